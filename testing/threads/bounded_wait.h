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

// For loops that run while another thread makes progress: passed() only once
// the count it is given has stood still for the bound, so a loaded machine that
// runs both threads slowly never fails the loop, and a thread that stops does.
// for (...; (turn < 40 || road.lists() < 800) && !stall.passed(road.lists()); ...)
class Stall
{
public:
    explicit Stall(std::chrono::steady_clock::duration bound = waitBound) : limit(bound) {}
    bool passed(long progress)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!seen || progress != last)
        {
            seen = true;
            last = progress;
            since = now;
            stalled = false;
        }
        else if (now - since >= limit)
            stalled = true;
        return stalled;
    }
    // Whether the last passed() found the count standing still for the bound.
    bool passed() const { return stalled; }

private:
    std::chrono::steady_clock::duration limit;
    std::chrono::steady_clock::time_point since{};
    long last = 0;
    bool seen = false;
    bool stalled = false;
};

} // namespace morvane::testing
