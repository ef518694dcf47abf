// Waits of the threaded tests. Each ends: when what it waits for comes, or
// after a bound far above any scheduling of a working program and well short
// of CTest's timeout, so that a fault fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace morvane::testing
{

inline constexpr std::chrono::seconds waitBound{60};

// Spins (giving way to other threads) until done() holds; false if the bound
// passed first.
template <class Done>
bool waitUntil(Done done, std::chrono::steady_clock::duration bound = waitBound)
{
    const auto limit = std::chrono::steady_clock::now() + bound;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= limit)
            return done();
        std::this_thread::yield();
    }
    return true;
}

// The same on a condition variable: the lock is held on return either way.
template <class Done>
bool waitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Done done,
               std::chrono::steady_clock::duration bound = waitBound)
{
    return changed.wait_for(lock, bound, done);
}

// For loops that run until another thread has made some progress:
// for (...; (turn < 40 || road.lists() < 800) && !deadline.passed(); ...)
class Deadline
{
public:
    explicit Deadline(std::chrono::steady_clock::duration bound = waitBound)
        : limit(std::chrono::steady_clock::now() + bound)
    {
    }
    bool passed() const { return std::chrono::steady_clock::now() >= limit; }

private:
    std::chrono::steady_clock::time_point limit;
};

} // namespace morvane::testing
