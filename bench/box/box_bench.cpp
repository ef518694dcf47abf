// Lists through the box against bare updates of the same filterbanks, and the
// history's insert at the front.
//
// Goal: a list through the box costs at most 1.65 x the bare filterbank
// updates with one stream, and at most 1.15 x with 8 streams or more (the
// median ratio of BM_BoxOverBare's runs, box and bare measured in the same
// loop). A list hands its writes over to the panel as it leaves, so that it
// never waits for the painter: about 0.2 us a list, most of one stream's margin.
#include "bench/box/bench_host.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{


std::vector<float> samples(int streams, long n)
{
    std::vector<float> s(static_cast<std::size_t>(streams));
    for (int i = 0; i < streams; ++i)
        s[static_cast<std::size_t>(i)] =
            static_cast<float>(std::sin(0.01 * static_cast<double>(n) * (i + 1)));
    return s;
}

// After its first list, a box settles as in a host: the main loop's work and a refresh,
// whose views listen to the tracks the list built (else the lists measured would skip
// handing their writes to the panel).
void settle(MorvaneSt* x)
{
    host::run_main();
    vectorhistory_refresh(&x->vh);
}

// A box made by class name without the host's recorders on its outlets.
void BM_BoxList(benchmark::State& state)
{
    start_bench_host();
    const int streams = static_cast<int>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
    object_attr_setfloat(x, gensym("framerate"), rate);
    std::vector<atom> list(static_cast<std::size_t>(streams));
    // The first list of this length builds the filterbanks.
    for (atom& a : list)
        atom_setfloat(&a, 0.0);
    morvane_listMethod(x, nullptr, streams, list.data());
    settle(x);
    long n = 0;
    for (auto _ : state)
    {
        const std::vector<float> s = samples(streams, n++);
        for (int i = 0; i < streams; ++i)
            atom_setfloat(&list[static_cast<std::size_t>(i)], static_cast<double>(s[static_cast<std::size_t>(i)]));
        morvane_listMethod(x, nullptr, streams, list.data());
    }
    state.counters["lists/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["bands"] = static_cast<double>(morvane_data(x)->getVectorSize());
    object_free(x);
}

// The box's own filterbanks updated alone, one sample per stream per frame.
void BM_BareUpdate(benchmark::State& state)
{
    start_bench_host();
    const int streams = static_cast<int>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
    object_attr_setfloat(x, gensym("framerate"), rate);
    std::vector<atom> list(static_cast<std::size_t>(streams));
    for (atom& a : list)
        atom_setfloat(&a, 0.0);
    morvane_listMethod(x, nullptr, streams, list.data());
    std::vector<wavelet::Filterbank>& banks = morvane_data(x)->getFilterBanks();
    long n = 0;
    for (auto _ : state)
    {
        const std::vector<float> s = samples(streams, n++);
        for (int i = 0; i < streams; ++i)
            banks[static_cast<std::size_t>(i)].update(s[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(banks.front().norms.data());
    }
    state.counters["lists/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    object_free(x);
}

// Both in one loop, alternating, so that both see the same machine: a list
// through one box, then bare updates of a twin box's filterbanks with the
// same samples. Reports each mean and the ratio.
void BM_BoxOverBare(benchmark::State& state)
{
    start_bench_host();
    const int streams = static_cast<int>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    MorvaneSt* boxes[2];
    std::vector<atom> list(static_cast<std::size_t>(streams));
    for (MorvaneSt*& x : boxes)
    {
        x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
        object_attr_setfloat(x, gensym("framerate"), rate);
        for (atom& a : list)
            atom_setfloat(&a, 0.0);
        morvane_listMethod(x, nullptr, streams, list.data());
        settle(x);
    }
    std::vector<wavelet::Filterbank>& banks = morvane_data(boxes[1])->getFilterBanks();
    using clock = std::chrono::steady_clock;
    clock::duration inBox{};
    clock::duration bare{};
    long n = 0;
    for (auto _ : state)
    {
        const std::vector<float> s = samples(streams, n++);
        for (int i = 0; i < streams; ++i)
            atom_setfloat(&list[static_cast<std::size_t>(i)], static_cast<double>(s[static_cast<std::size_t>(i)]));
        const auto t0 = clock::now();
        morvane_listMethod(boxes[0], nullptr, streams, list.data());
        const auto t1 = clock::now();
        for (int i = 0; i < streams; ++i)
            banks[static_cast<std::size_t>(i)].update(s[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(banks.front().norms.data());
        const auto t2 = clock::now();
        inBox += t1 - t0;
        bare += t2 - t1;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double boxNs = std::chrono::duration<double, std::nano>(inBox).count() / iterations;
    const double bareNs = std::chrono::duration<double, std::nano>(bare).count() / iterations;
    state.counters["box_ns"] = boxNs;
    state.counters["bare_ns"] = bareNs;
    state.counters["ratio"] = boxNs / bareNs;
    // The share of one core that the box takes at this frame rate.
    state.counters["core_share"] = boxNs * 1e-9 * rate;
    for (MorvaneSt* x : boxes)
        object_free(x);
}

void list_args(benchmark::internal::Benchmark* b)
{
    for (int rate : {200, 1000})
        for (int streams : {1, 8, 64, 512})
            b->Args({streams, rate});
}

BENCHMARK(BM_BoxList)->Apply(list_args);
BENCHMARK(BM_BareUpdate)->Apply(list_args);
// Three runs: the goal takes the median ratio, the machine being noisy.
BENCHMARK(BM_BoxOverBare)->Apply(list_args)->Repetitions(3);

// The box's history step: the oldest spectrum out, the newest in at the front.
void BM_HistoryInsert(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    constexpr int Bands = 36;
    OvuContainer container;
    container.insertTrack("history", frames, false, false, Bands, 1, nullptr, false);
    OvuTrackReference history(&container, 0, "history");
    std::vector<float> spectrum(Bands, 0.5f);
    for (int i = 0; i < frames; ++i)
        history.insertSampledFrames(0, spectrum.data(), Bands, 1);
    for (auto _ : state)
    {
        history.remove(static_cast<unsigned>(history.getSize() - 1), 1, false);
        history.insertSampledFrames(0, spectrum.data(), Bands, 1);
    }
    state.counters["size"] = history.getSize();
}

BENCHMARK(BM_HistoryInsert)->Arg(128)->Arg(1024)->Arg(8192);

// Keeps the box-over-bare ratio of each run, the median where there are several.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> ratios;
    // The setters' cost over one build of their filterbank (setter_bench.cpp).
    std::map<std::string, double> overBuild;
    // The slowest accepted rebuild of one stream, and the slowest first list (after a
    // rebuild and after a reset), in s (slowest_rebuild_bench.cpp).
    std::map<std::string, double> slowest;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& r : runs)
        {
            if (r.run_name.str().find("SlowestAccepted") != std::string::npos)
                for (const char* counter : {"slowest_s", "slowest_after_reset_s"})
                {
                    const auto found = r.counters.find(counter);
                    if (found != r.counters.end())
                        slowest[r.run_name.str() + " " + counter] = found->second.value;
                }
            const auto over = r.counters.find("over_build");
            if (over != r.counters.end())
                overBuild[r.run_name.str() + " (" + r.report_label + ")"] = over->second.value;
            const auto ratio = r.counters.find("ratio");
            if (ratio == r.counters.end())
                continue;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                ratios[r.run_name.str()] = ratio->second.value;
            else if (r.run_type != Run::RT_Aggregate && r.repetitions <= 1)
                ratios[r.run_name.str()] = ratio->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool all = true;
    for (const auto& [name, ratio] : reporter.ratios)
    {
        // BM_BoxOverBare/<streams>/<rate>
        const std::size_t slash = name.find('/');
        const int streams = std::atoi(name.c_str() + slash + 1);
        const double limit = streams == 1 ? 1.65 : streams >= 8 ? 1.15 : 0.0;
        if (limit == 0.0)
            continue;
        const bool ok = ratio <= limit;
        all = all && ok;
        std::printf("%s  %s: box / bare = %.2f (<= %.2f)\n", ok ? "goal met   " : "goal MISSED",
                    name.c_str(), ratio, limit);
    }
    for (const auto& [name, over] : reporter.overBuild)
    {
        const bool ok = over <= 1.2;
        all = all && ok;
        std::printf("%s  %s: setter / build = %.2f (<= 1.2)\n", ok ? "goal met   " : "goal MISSED",
                    name.c_str(), over);
    }
    for (const auto& [name, seconds] : reporter.slowest)
    {
        const bool ok = seconds <= 2.0;
        all = all && ok;
        std::printf("%s  %s = %.2f s (<= 2)\n", ok ? "goal met   " : "goal MISSED", name.c_str(),
                    seconds);
    }
    if (!reporter.ratios.empty() || !reporter.overBuild.empty() || !reporter.slowest.empty())
        std::printf(all ? "all goals met\n" : "some goals missed\n");
    benchmark::Shutdown();
    return 0;
}
