// The slowest rebuild of one stream that the box takes values for, and the slowest
// first list, searched over the corners of the accepted analysis values, each with the
// defaults beside it.
//
// A corner starts from a new box that ran a list of one stream, selects an
// optimisation, then pushes each analysis value in turn to the end of what the box
// takes with the others as they then stand (the end its refusal of a value past it
// names: the most bands per octave, the largest omega0, the longest or the shortest
// delay, the lowest minfreq, the highest maxfreq, the highest or the lowest frame
// rate), one of them first and the others after it in order. What the rebuild costs
// grows with the samples of the wavelets it sums (each band's window and the padding
// beside it: the windows with the delay and without decimation, the padding with
// omega0, both with the bands) and the memory the kernels take; what the first list
// adds, with the histories its sample fills (the steps of their low-pass filters, and
// the memory first touched). Every corner ends where one of those the box bounds
// stops it. Each corner is timed once, the slowest few again from a new box, and the
// slowest median counts. The box exposes no wavelet family: all are Morlet.
//
// Goal: the slowest accepted rebuild, and the slowest first list (its rebuild and its
// first sample), each at most 2 s of the thread's CPU time (`slowest_s`). Before the
// rebuild was bounded, `bandsperoctave 228`, `delay 0` and `omega0 9345000` were taken
// (some 37.6 billion samples, half an hour); before the fill was, `framerate 516900`,
// `maxfreq 34.2746`, `optimisation aggressive` and `bandsperoctave 243` made a first
// list of 8 s, and one of 16 streams of two minutes.
#include "bench/box/bench_host.h"
#include "box/box_limits.h"
#include "box/data_model.h"
#include "wavelet/wavelets/morlet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace slowest_rebuild_bench
{

// A push of an attribute to an end of what the box takes: a value past that end,
// whose refusal names the range, then the end named.
struct Push
{
    const char* attribute;
    const char* past; // a value past the end
    bool high;        // the high end of the range named, else the low
};

const Push pushes[] = {
    {"bandsperoctave", "1e9", true}, {"omega0", "1e30", true},     {"delay", "1e30", true},
    {"delay", "0", false},           {"minfreq", "0", false},      {"maxfreq", "1e30", true},
    {"framerate", "1e30", true},     {"framerate", "1e-9", false},
};
constexpr std::size_t PushCount = sizeof pushes / sizeof pushes[0];
const char* const optimisations[] = {"none", "standard", "agressive"};

std::string said()
{
    std::string text;
    for (const host::ConsoleLine& line : host::take_console())
        text += line.text + "\n";
    return text;
}

// An end of the range a refusal names: "<attribute> takes <low> to <high> with ...".
std::string namedEnd(const std::string& refusal, const char* attribute, bool high)
{
    const std::string takes = std::string(attribute) + " takes ";
    const std::size_t at = refusal.find(takes);
    if (at == std::string::npos)
        return {};
    const std::size_t low = at + takes.size();
    const std::size_t to = refusal.find(" to ", low);
    if (to == std::string::npos)
        return {};
    if (!high)
        return refusal.substr(low, to - low);
    const std::size_t from = to + 4;
    return refusal.substr(from, refusal.find(' ', from) - from);
}

struct Corner
{
    std::vector<std::string> messages; // what a new box is sent, after its first list
    std::string values;                // the analysis values it stands at
    std::uint64_t samples = 0;
    double cpu = 0.0;
    double wall = 0.0;
};

MorvaneSt* newBox()
{
    auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
    send(x, "list 0");
    return x;
}

// The analysis values of a box, and the samples its rebuild sums.
std::string valuesOf(MorvaneSt* x, std::uint64_t* samples)
{
    const AnalysisValues a = morvane_analysis_values(x);
    *samples = 0;
    try
    {
        wavelet::Filterbank::plannedStreamBytes(morvane_plan_prototype(a.rate, a.omega0, a.delay),
                                                a.frequencyMin, a.frequencyMax, a.bandsPerOctave,
                                                a.optimisation, nullptr, samples);
    }
    catch (const std::exception&)
    {
    }
    static const char* const levels[] = {"none", "standard", "agressive"};
    char text[256];
    std::snprintf(text, sizeof text,
                  "framerate %g bandsperoctave %g minfreq %g maxfreq %g omega0 %g delay %g "
                  "optimisation %s",
                  a.rate, static_cast<double>(a.bandsPerOctave),
                  static_cast<double>(a.frequencyMin), static_cast<double>(a.frequencyMax),
                  static_cast<double>(a.omega0), static_cast<double>(a.delay),
                  levels[static_cast<int>(a.optimisation) % 3]);
    return text;
}

// The corner of an optimisation and an order of pushes, found on a new box: the
// messages that reach it.
Corner findCorner(const char* optimisation, const std::vector<std::size_t>& order)
{
    Corner corner;
    MorvaneSt* x = newBox();
    corner.messages.push_back(std::string("optimisation ") + optimisation);
    send(x, corner.messages.back());
    said();
    for (const std::size_t p : order)
    {
        const Push& push = pushes[p];
        const std::string past = std::string(push.attribute) + " " + push.past;
        send(x, past);
        const std::string refusal = said();
        if (refusal.empty())
        {
            corner.messages.push_back(past);
            continue;
        }
        const std::string end = namedEnd(refusal, push.attribute, push.high);
        if (end.empty())
            continue;
        const std::string message = std::string(push.attribute) + " " + end;
        send(x, message);
        if (said().empty())
            corner.messages.push_back(message);
    }
    corner.values = valuesOf(x, &corner.samples);
    object_free(x);
    host::take_outlets();
    return corner;
}

// Every corner: each optimisation, each push first, the others after it in order or
// in reverse.
std::vector<Corner> allCorners()
{
    std::vector<Corner> corners;
    for (const char* optimisation : optimisations)
        for (std::size_t lead = 0; lead < PushCount; ++lead)
            for (const bool reversed : {false, true})
            {
                std::vector<std::size_t> order{lead};
                for (std::size_t k = 0; k < PushCount; ++k)
                {
                    const std::size_t p = reversed ? PushCount - 1 - k : k;
                    if (p != lead)
                        order.push_back(p);
                }
                corners.push_back(findCorner(optimisation, order));
            }
    return corners;
}

// What a corner's values cost, on a new box that ran a list of one stream at the
// defaults and then took them (true where every value was taken again).
using Cost = std::function<Timing(MorvaneSt*)>;

Timing costAt(const Corner& corner, const Cost& cost, bool* allTaken)
{
    MorvaneSt* x = newBox();
    for (const std::string& m : corner.messages)
        send(x, m);
    *allTaken = said().empty();
    const Timing t = cost(x);
    *allTaken = *allTaken && said().empty();
    object_free(x);
    host::take_outlets();
    return t;
}

// The corner that costs most: each timed once, the slowest few twice again, each from a
// new box; their medians rank them. False in *allTaken where a corner's values were
// refused from a new box.
Corner slowestCorner(std::vector<Corner>& corners, const Cost& cost, bool* allTaken)
{
    for (Corner& c : corners)
    {
        bool taken = false;
        const Timing t = costAt(c, cost, &taken);
        *allTaken = *allTaken && taken;
        c.cpu = t.cpu;
        c.wall = t.wall;
    }
    std::vector<Corner> top = corners;
    std::sort(top.begin(), top.end(), [](const Corner& a, const Corner& b) { return a.cpu > b.cpu; });
    top.resize(std::min<std::size_t>(top.size(), 4));
    for (Corner& c : top)
    {
        std::vector<double> cpu{c.cpu}, wall{c.wall};
        for (int i = 0; i < 2; ++i)
        {
            bool taken = false;
            const Timing t = costAt(c, cost, &taken);
            *allTaken = *allTaken && taken;
            cpu.push_back(t.cpu);
            wall.push_back(t.wall);
        }
        c.cpu = median_of(cpu);
        c.wall = median_of(wall);
    }
    return *std::max_element(top.begin(), top.end(),
                             [](const Corner& a, const Corner& b) { return a.cpu < b.cpu; });
}

// The same cost at the defaults, on a box whose filterbanks were built at other values:
// no layout of theirs is kept to share.
double atTheDefaults(const Cost& cost)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
    {
        MorvaneSt* x = newBox();
        send(x, "delay 1.6");
        send(x, "mode magnitude");
        send(x, "delay 1.5");
        times.push_back(cost(x).cpu);
        object_free(x);
        host::take_outlets();
    }
    return median_of(times);
}

void report(benchmark::State& state, const std::vector<Corner>& corners, const Corner& slowest,
            double defaults, bool allTaken)
{
    std::uint64_t most = 0;
    for (const Corner& c : corners)
        most = std::max(most, c.samples);
    state.counters["slowest_s"] = slowest.cpu;
    state.counters["slowest_wall_s"] = slowest.wall;
    state.counters["slowest_samples"] = static_cast<double>(slowest.samples);
    state.counters["most_samples"] = static_cast<double>(most);
    state.counters["defaults_ms"] = defaults * 1e3;
    state.counters["corners"] = static_cast<double>(corners.size());
    state.SetLabel(slowest.values);
    if (!allTaken)
        state.SkipWithError("a corner's values were refused from a new box");
}

// A rebuild: a `mode` change.
Timing rebuild(MorvaneSt* x)
{
    return timed([x] { send(x, "mode magnitude"); });
}

// A first list: the rebuild, then the first sample of its stream, which fills the
// histories.
Timing firstList(MorvaneSt* x)
{
    return timed(
        [x]
        {
            send(x, "mode magnitude");
            send(x, "list 0.5");
        });
}

void BM_SlowestAcceptedRebuild(benchmark::State& state)
{
    start_bench_host();
    std::vector<Corner> corners = allCorners();
    bool allTaken = true;
    Corner slowest;
    double defaults = 0.0;
    for (auto _ : state)
    {
        slowest = slowestCorner(corners, rebuild, &allTaken);
        defaults = atTheDefaults(rebuild);
    }
    report(state, corners, slowest, defaults, allTaken);
}
BENCHMARK(BM_SlowestAcceptedRebuild)->Iterations(1)->Unit(benchmark::kSecond);

// The first list after a rebuild, and after a `reset` (which fills again).
void BM_SlowestAcceptedFirstList(benchmark::State& state)
{
    start_bench_host();
    std::vector<Corner> corners = allCorners();
    bool allTaken = true;
    Corner slowest;
    Corner slowestReset;
    double defaults = 0.0;
    const Cost afterReset = [](MorvaneSt* x)
    {
        send(x, "mode magnitude");
        send(x, "list 0.5");
        return timed(
            [x]
            {
                send(x, "reset");
                send(x, "list 0.25");
            });
    };
    for (auto _ : state)
    {
        slowest = slowestCorner(corners, firstList, &allTaken);
        slowestReset = slowestCorner(corners, afterReset, &allTaken);
        defaults = atTheDefaults(firstList);
    }
    report(state, corners, slowest, defaults, allTaken);
    state.counters["slowest_after_reset_s"] = slowestReset.cpu;
}
BENCHMARK(BM_SlowestAcceptedFirstList)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace slowest_rebuild_bench
