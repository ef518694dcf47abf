// A list of a new length through the box: the rebuild of its filterbanks, one
// per stream, and the first frame through them, at the box's defaults, from a
// box that ran lists of one stream (two, for the rebuild for one stream).
// Against it, in the same run: each stream's history memory allocated and
// zeroed on its own, as every rebuild did before the streams shared memory
// (the reference), and a steady list of the same length (the update loops).
//
// Page faults are counted exactly (getrusage); times are thread CPU times.
// Before the streams shared memory a rebuild took 72 page faults a stream
// (144 for a single stream: the template's history and the stream's) and
// 1.1 to 1.4 times the reference's time (2 to 3 for a single stream). Goal:
// at most a tenth of those page faults, and of the reference's time at most
// a third of that. What no layout of the histories avoids is the system's
// zeroing of their new pages, which the reference pays as well: with many
// streams (1.2 GB for 4096) that is most of what is left. The floor column
// is that alone: as many bytes fresh from the system in large pages, each
// small page touched once.
#include "bench/box/bench_host.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

long minor_faults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void send_list(MorvaneSt* x, std::vector<atom>& list, long n)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        atom_setfloat(&list[i], std::sin(0.01 * static_cast<double>(n) * static_cast<double>(i + 1)));
    morvane_listMethod(x, nullptr, static_cast<long>(list.size()), list.data());
}

struct Measure
{
    double cpu = 0.0;
    long faults = 0;
};

template <typename F> Measure measured(F&& f)
{
    const long before = minor_faults();
    const Timing t = timed(f);
    return {t.cpu, minor_faults() - before};
}

void BM_RebuildForNewLength(benchmark::State& state)
{
    start_bench_host();
    // Blocks of the reference always fresh from the system, as a new list
    // length's histories are: no block freed before serves again.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const auto streams = static_cast<std::size_t>(state.range(0));
    std::vector<double> rebuildCpu, referenceCpu, floorCpu, steadyCpu, ratios;
    long rebuildFaults = 0;
    long referenceFaults = 0;
    std::size_t streamBytes = 0;
    for (auto _ : state)
    {
        auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
        std::vector<atom> before(streams == 1 ? 2 : 1);
        for (long n = 0; n < 8; ++n)
            send_list(x, before, n);
        std::vector<atom> list(streams);
        const Measure rebuild = measured([&] { send_list(x, list, 8); });
        streamBytes = morvane_data(x)->getFilterBanks().front().streamBytes();
        const Measure steady = measured([&] { send_list(x, list, 9); });

        const Measure reference = measured(
            [&]
            {
                std::vector<std::vector<float>> histories;
                histories.reserve(streams);
                for (std::size_t s = 0; s < streams; ++s)
                    histories.emplace_back(streamBytes / sizeof(float), 0.0f);
                benchmark::DoNotOptimize(histories.data());
            });
        const Measure floor = measured(
            [&]
            {
                constexpr std::size_t large = std::size_t{2} << 20;
                const std::size_t bytes = streamBytes * streams;
                void* raw = mmap(nullptr, bytes + large, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (raw == MAP_FAILED)
                    return;
                auto* at = reinterpret_cast<char*>(
                    (reinterpret_cast<std::uintptr_t>(raw) + large - 1) / large * large);
                madvise(at, bytes, MADV_HUGEPAGE);
                for (std::size_t i = 0; i < bytes; i += 4096)
                    at[i] = 1;
                benchmark::DoNotOptimize(at);
                munmap(raw, bytes + large);
            });
        object_free(x);
        host::take_outlets();
        const double perStream = static_cast<double>(streams);
        rebuildCpu.push_back(rebuild.cpu / perStream);
        referenceCpu.push_back(reference.cpu / perStream);
        floorCpu.push_back(floor.cpu / perStream);
        steadyCpu.push_back(steady.cpu / perStream);
        ratios.push_back(rebuild.cpu / reference.cpu);
        rebuildFaults += rebuild.faults;
        referenceFaults += reference.faults;
    }
    const double count = static_cast<double>(state.iterations()) * static_cast<double>(streams);
    state.counters["rebuild_ms"] = median_of(rebuildCpu) * 1e3;
    state.counters["reference_ms"] = median_of(referenceCpu) * 1e3;
    state.counters["floor_ms"] = median_of(floorCpu) * 1e3;
    state.counters["steady_us"] = median_of(steadyCpu) * 1e6;
    state.counters["rebuild/reference"] = median_of(ratios);
    state.counters["faults"] = static_cast<double>(rebuildFaults) / count;
    state.counters["reference_faults"] = static_cast<double>(referenceFaults) / count;
    state.counters["stream_KB"] = static_cast<double>(streamBytes) / 1024.0;
}

// Per stream: times in ms (steady in us), faults a stream.
BENCHMARK(BM_RebuildForNewLength)->Arg(1)->Arg(64)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildForNewLength)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first list of a box at the lowest minfreq it takes, 0.00003869 at the other
// defaults: one stream of some 710 MB of history, whose first sample fills every
// decimated history through its low-pass filter (two filter steps a sample of history).
// Against it, in the same run, a new box's first list at the defaults. Thread CPU
// times (page faults included) and the page faults of each.
void BM_FirstListAtTheLowestMinfreq(benchmark::State& state)
{
    start_bench_host();
    std::vector<double> setter, lowest, defaults;
    long faults = 0;
    long defaultFaults = 0;
    std::size_t streamBytes = 0;
    for (auto _ : state)
    {
        std::vector<atom> list(1);
        auto* plain = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
        const Measure first = measured([&] { send_list(plain, list, 0); });
        object_free(plain);

        auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
        setter.push_back(timed([x] { send(x, "minfreq 0.00003869"); }).cpu);
        const Measure low = measured([&] { send_list(x, list, 0); });
        streamBytes = morvane_data(x)->getFilterBanks().front().streamBytes();
        object_free(x);
        host::take_outlets();
        lowest.push_back(low.cpu);
        defaults.push_back(first.cpu);
        faults += low.faults;
        defaultFaults += first.faults;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["setter_s"] = median_of(setter);
    state.counters["first_list_s"] = median_of(lowest);
    state.counters["default_first_list_ms"] = median_of(defaults) * 1e3;
    state.counters["over_default"] = median_of(lowest) / median_of(defaults);
    state.counters["faults"] = static_cast<double>(faults) / iterations;
    state.counters["default_faults"] = static_cast<double>(defaultFaults) / iterations;
    state.counters["stream_MB"] = static_cast<double>(streamBytes) / 1e6;
    if (!host::take_console().empty())
        state.SkipWithError("the box refused a message");
}
BENCHMARK(BM_FirstListAtTheLowestMinfreq)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
