// Analysis setters at the frame rate's limits against building the filterbank
// the analysis then stands at, in the same loop: a taken value is measured
// from its filterbank's plan (the rebuild builds it), a refused one by a
// search of the values that stand; neither builds anything.
//
// Goal: a setter, taken or refused, costs at most 1.2 x one build of that
// filterbank (the median ratio of thread CPU times, page faults included).
#include "bench/box/bench_host.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <malloc.h>
#include <string>
#include <vector>

namespace
{

struct SetterCase
{
    const char* name;
    std::vector<std::string> before; // taken first, in this order
    const char* values[2];           // the setter's messages, in turn
    bool refused;
};

// The filterbanks are built (by the list) at values other than the setter's:
// no build finds the layout of another kept.
const SetterCase setterCases[] = {
    // At 1 MHz the lowest band's history passes the library's limit.
    {"refused framerate 1000000", {"list 0"}, {"framerate 1000000", "framerate 1000000"}, true},
    // The top frame rate with an analysis that stands there.
    {"taken framerate 1000000",
     {"framerate 4000", "maxfreq 2000", "minfreq 20", "list 0", "framerate 400000"},
     {"framerate 1000000", "framerate 400000"},
     false},
    // Long histories: a low band at a high frame rate.
    {"taken maxfreq at 400000",
     {"framerate 4000", "minfreq 2", "list 0", "framerate 400000"},
     {"maxfreq 1000", "maxfreq 999"},
     false},
};

// The filterbank of the box's analysis with the message's value, built in
// one step; a refused message leaves the analysis as it stands. Its delay is
// a step of a float longer than the box's: the same sizes, and no layout of
// the box's to share.
void build_standing(MorvaneSt* x, const std::string& message, bool refused)
{
    const WaveletDataContainer* d = morvane_data(x);
    double rate = d->getFrameRate();
    float fmin = d->frequencyMin;
    float fmax = d->frequencyMax;
    if (!refused)
    {
        const std::size_t space = message.find(' ');
        const std::string name = message.substr(0, space);
        const double value = std::stod(message.substr(space + 1));
        if (name == "framerate")
            rate = value;
        else if (name == "maxfreq")
            fmax = static_cast<float>(value);
        else if (name == "minfreq")
            fmin = static_cast<float>(value);
    }
    wavelet::Filterbank f(static_cast<float>(rate), fmax, fmax, d->bandsPerOctave);
    f.setAttribute<wavelet::Filterbank::Optimisation>("optimisation", d->getOptimisation());
    f.setAttribute<float>("omega0", d->omega0);
    f.setAttribute<float>("delay", std::nextafter(d->delay, 2.0f * d->delay + 1.0f));
    f.setAttribute<float>("frequency_min", fmin);
    benchmark::DoNotOptimize(f.streamBytes());
}

void BM_SetterOverBuild(benchmark::State& state)
{
    start_bench_host();
    // Large blocks always fresh from the system: a build pays for touching
    // its histories whatever the blocks freed before it, the setter's and the
    // reference's alike.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const SetterCase& c = setterCases[state.range(0)];
    state.SetLabel(c.name);
    auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
    for (const std::string& m : c.before)
        send(x, m);
    host::take_console();
    std::vector<double> ratios;
    double setterCpu = 0.0;
    double buildCpu = 0.0;
    long n = 0;
    for (auto _ : state)
    {
        const std::string message = c.values[n++ % 2];
        // The build first, and gone before the setter measures.
        const Timing build = timed([&] { build_standing(x, message, c.refused); });
        const Timing setter = timed([&] { send(x, message); });
        ratios.push_back(setter.cpu / build.cpu);
        setterCpu += setter.cpu;
        buildCpu += build.cpu;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["setter_ms"] = setterCpu / iterations * 1e3;
    state.counters["build_ms"] = buildCpu / iterations * 1e3;
    state.counters["over_build"] = median_of(ratios);
    // Refusals said: one per iteration where refused, none where taken.
    state.counters["refusals"] = static_cast<double>(host::take_console().size());
    object_free(x);
}

BENCHMARK(BM_SetterOverBuild)->DenseRange(0, 2)->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace
