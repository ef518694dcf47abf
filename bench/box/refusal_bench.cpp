// A list's wait for the data lock while the box refuses a value, against the
// refusal's own time in the same run: lists come from a second thread while
// the main thread sends a value that the box refuses, for want of memory
// (under a limit of the address space, where the box probes what the system
// gives for the values it names) or past the history bound (a search of the
// values that stand); neither builds a filterbank.
//
// Each iteration: lists alone a while, then a refusal while lists go on. The
// figures: the refusal's time, the longest list begun during it (its wait for
// the data lock included; of the refusals during which one began), a list's
// time while nothing is refused, all medians.
// Goal: a list never waits for a refusal: the longest list begun during one
// takes about what a list alone takes, a small share of the refusal's time
// (list_over_refusal under 0.1; a list that waits for the refusal gives about 1).
#include "bench/box/bench_host.h"
#include "testing/memory/address_space.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

struct RefusalCase
{
    const char* name;
    std::vector<std::string> before; // taken first, in this order
    const char* message;             // refused
    double headroom;                 // bytes of address space beyond those in use; 0: no limit
};

const RefusalCase refusalCases[] = {
    // Streams of some 710 MB where one fits, not its copy for the second stream.
    {"for want of memory", {"list 1 2"}, "minfreq 0.00003869", 1e9},
    {"past the history bound", {"list 1 2", "bandsperoctave 48"}, "minfreq 0.0001", 0.0},
};

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_ListWaitWhileAValueIsRefused(benchmark::State& state)
{
    start_bench_host();
    const RefusalCase& c = refusalCases[state.range(0)];
    state.SetLabel(c.name);
    auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
    auto* box = reinterpret_cast<object*>(x);
    for (const std::string& m : c.before)
        send(x, m);
    host::take_console();
    host::take_outlets();

    std::atomic<bool> stop{false};
    std::atomic<bool> refusing{false};
    // The longest list, in ns, of those begun while a value was refused.
    std::atomic<long long> longestDuring{0};
    std::atomic<long> listsDuring{0};
    std::vector<double> alone; // ms of the lists begun while nothing was refused
    std::thread road(
        [&]
        {
            atom values[2];
            for (long n = 0; !stop.load(); ++n)
            {
                const bool during = refusing.load();
                atom_setfloat(values, static_cast<double>(n % 7) * 0.1);
                atom_setfloat(values + 1, static_cast<double>(n % 5) * 0.2);
                const auto start = Clock::now();
                host::send(box, 0, gensym("list"), 2, values);
                const auto took = Clock::now() - start;
                if (during)
                {
                    listsDuring.fetch_add(1);
                    const long long ns =
                        std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
                    long long seen = longestDuring.load();
                    while (ns > seen && !longestDuring.compare_exchange_weak(seen, ns))
                    {
                    }
                }
                else if (!refusing.load())
                    alone.push_back(milliseconds(took));
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });

    rlimit kept{};
    getrlimit(RLIMIT_AS, &kept);
    std::vector<double> refusals, longest, ratios;
    long said = 0;
    for (auto _ : state)
    {
        // Lists alone a while, then as many as come while the value is refused.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        longestDuring.store(0);
        const long before = listsDuring.load();
        if (c.headroom > 0.0)
        {
            rlimit held = kept;
            held.rlim_cur = static_cast<rlim_t>(testing_memory::addressSpaceInUse() + c.headroom);
            setrlimit(RLIMIT_AS, &held);
        }
        refusing.store(true);
        const auto start = Clock::now();
        send(x, c.message);
        const double refusal = milliseconds(Clock::now() - start);
        refusing.store(false);
        setrlimit(RLIMIT_AS, &kept);
        // The lists begun during the refusal end, at the latest, soon after it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double list = static_cast<double>(longestDuring.load()) / 1e6;
        refusals.push_back(refusal);
        // Only where a list began during the refusal: the thread may have been off
        // the processor all along.
        if (listsDuring.load() > before)
        {
            longest.push_back(list);
            ratios.push_back(list / refusal);
        }
        said += static_cast<long>(host::take_console().size());
        host::take_outlets();
    }
    stop.store(true);
    road.join();
    state.counters["refusal_ms"] = median_of(refusals);
    state.counters["list_during_ms"] = median_of(longest);
    state.counters["list_alone_ms"] = median_of(alone);
    state.counters["list_over_refusal"] = median_of(ratios);
    state.counters["lists_during"] =
        static_cast<double>(listsDuring.load()) / static_cast<double>(state.iterations());
    // Refusals during which a list began, of those sent.
    state.counters["refusals_met"] = static_cast<double>(longest.size());
    // One refusal said for each value sent.
    state.counters["refusals"] = static_cast<double>(said);
    host::take_outlets();
    object_free(x);
}

BENCHMARK(BM_ListWaitWhileAValueIsRefused)
    ->DenseRange(0, 1)
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
