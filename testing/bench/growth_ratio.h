#pragma once

// A work at two sizes ten times apart, timed in the same run: reports the
// time of the larger over that of the smaller, about 10 for a work whose
// time follows its input, 100 for one that grows with its square.

#include <benchmark/benchmark.h>

#include <climits>
#include <ctime>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace growth
{
// CPU seconds of the calling thread: on a shared machine the time the work
// took, not the time others took meanwhile.
inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The calling thread's CPU seconds since it was made.
class Stopwatch
{
public:
    Stopwatch() : start(threadSeconds()) {}
    double seconds() const { return threadSeconds() - start; }

private:
    double start;
};

// run(false) and run(true) do the smaller and the larger work and answer the
// seconds it took (what is made for it excluded). Each iteration does the
// smaller ten times and the larger once, after one of each that is not
// counted (names interned, the heap grown, as for every later work).
// Benchmarks using it take UseManualTime().
template <typename Run> void measureRatio(benchmark::State& state, Run run)
{
#if defined(__GLIBC__)
    // Memory freed stays with the process, as in one that has run for a
    // while: the uncounted runs grow the heap once, and the counted ones do
    // not pay the system for fresh pages again (on a virtual machine a page
    // fault costs more than the data it brings, and only the larger work's
    // blocks are large enough to be handed back).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
    run(false);
    run(true);
    double smallTotal = 0.0, largeTotal = 0.0;
    for (auto _ : state)
    {
        double smallTime = 0.0;
        for (int k = 0; k < 10; ++k)
            smallTime += run(false);
        const double largeTime = run(true);
        state.SetIterationTime(smallTime + largeTime);
        smallTotal += smallTime / 10;
        largeTotal += largeTime;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["small_ms"] = 1000.0 * smallTotal / iterations;
    state.counters["large_ms"] = 1000.0 * largeTotal / iterations;
    state.counters["ratio"] = smallTotal > 0 ? largeTotal / smallTotal : 0.0;
}
} // namespace growth
