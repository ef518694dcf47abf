// A program of three cases for the ThreadSanitizer build (juce_threads_test.cpp
// runs it): JUCE's life with its timer thread and a MessageManagerLock taken off
// the message thread, which reports nothing; and two races placed on purpose,
// one on data written under a MessageManagerLock, one on an event freed after
// another thread waited on it, which are reported.
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

// Each case is a function of its own, named in the reports.
namespace
{

// Far past what a busy machine takes: a case that makes no progress ends here.
constexpr auto Bound = std::chrono::seconds(120);

// Serves the message thread's queue until done() holds; false past the bound.
template <class Done>
bool dispatchUntil(Done done)
{
    const auto limit = std::chrono::steady_clock::now() + Bound;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return true;
}

template <class Done>
bool spinUntil(Done done)
{
    const auto limit = std::chrono::steady_clock::now() + Bound;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

struct Ticks : juce::Timer
{
    std::atomic<int> count{0};
    void timerCallback() override { ++count; }
};

// JUCE's timer thread runs and waits on its events, a thread takes the message
// thread's lock, and JUCE shuts down, freeing the timer thread's events.
[[gnu::noinline]] int lifeOfJuce()
{
    auto juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    {
        Ticks ticks;
        ticks.startTimer(1);
        if (!dispatchUntil([&] { return ticks.count.load() >= 5; }))
            return 3;
        ticks.stopTimer();
    }
    std::atomic<bool> locked{false};
    std::thread taker(
        [&]
        {
            const juce::MessageManagerLock lock;
            locked = true;
        });
    const bool served = dispatchUntil([&] { return locked.load(); });
    taker.join();
    juce.reset();
    return served ? 0 : 3;
}

// Written under a MessageManagerLock by one thread, then by another that takes no
// lock and is ordered after it by a relaxed flag alone.
int underTheLock = 0;

[[gnu::noinline]] int raceUnderAMessageManagerLock()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::atomic<int> stage{0};
    std::thread unlocked(
        [&]
        {
            spinUntil([&] { return stage.load(std::memory_order_relaxed) == 1; });
            underTheLock = 2;
            stage.store(2, std::memory_order_relaxed);
        });
    std::thread locking(
        [&]
        {
            {
                const juce::MessageManagerLock lock;
                underTheLock = 1;
            }
            stage.store(1, std::memory_order_relaxed);
        });
    const bool done = dispatchUntil([&] { return stage.load(std::memory_order_relaxed) == 2; });
    locking.join();
    unlocked.join();
    // Read, so that neither write is left out.
    return done && underTheLock == 2 ? 0 : 3;
}

// An event freed once a thread waited on it, ordered by a relaxed flag alone.
[[gnu::noinline]] int raceOnAnEventWaitedOn()
{
    auto* event = new juce::WaitableEvent();
    std::atomic<bool> waited{false};
    std::thread waiter(
        [&]
        {
            event->wait(1);
            waited.store(true, std::memory_order_relaxed);
        });
    const bool done = spinUntil([&] { return waited.load(std::memory_order_relaxed); });
    delete event;
    waiter.join();
    return done ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    const char* which = argc == 2 ? argv[1] : "";
    if (std::strcmp(which, "life") == 0)
        return lifeOfJuce();
    if (std::strcmp(which, "lock") == 0)
        return raceUnderAMessageManagerLock();
    if (std::strcmp(which, "event") == 0)
        return raceOnAnEventWaitedOn();
    std::fprintf(stderr, "usage: juce_race_probe life|lock|event\n");
    return 2;
}
