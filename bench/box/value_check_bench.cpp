// How long the box takes to accept or refuse an analysis value, whatever the
// other values hold: the values whose filterbanks are the costliest to build
// (long padding runs of a large omega0 under a tiny delay, long windows without
// decimation, at the bound on the samples a rebuild sums; the most bands, the
// largest history) and refusals that search the values that stand.
//
// Goal: every check, taken or refused, costs at most a few milliseconds of the
// thread's CPU (the slowest of each row, `slowest_ms`, in the same run).
#include "bench/box/bench_host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

struct CheckCase
{
    const char* name;
    std::vector<std::string> before; // sent first, in this order
    const char* values[2];           // the checked messages, in turn: each a new value
    bool refused;
};

const CheckCase checkCases[] = {
    // At the bound on the samples a rebuild sums: some 39,000 of padding a band.
    {"taken omega0 19740 after bandsperoctave 12 and delay 7.77e-5",
     {"list 0", "bandsperoctave 12", "delay 7.77e-5"},
     {"omega0 19740", "omega0 19739"},
     false},
    // Each band would sum some 2 million samples of padding around a window of 140.
    {"refused omega0 1000001 after bandsperoctave 12 and delay 7.77e-5",
     {"list 0", "bandsperoctave 12", "delay 7.77e-5"},
     {"omega0 1000001", "omega0 1000002"},
     true},
    {"taken omega0 44100 after delay 0.0001",
     {"list 0", "delay 0.0001"},
     {"omega0 44100", "omega0 44101"},
     false},
    // Some 4.2 million kernel taps over the bands, at the bound.
    {"taken delay 162.2 without decimation",
     {"list 0", "optimisation none"},
     {"delay 162.2", "delay 162.1"},
     false},
    // Some 26 million.
    {"refused delay 1000 without decimation",
     {"list 0", "optimisation none"},
     {"delay 1000", "delay 1001"},
     true},
    // A stream of some 710 MB of history.
    {"taken framerate 516900", {"list 0"}, {"framerate 516900", "framerate 516800"}, false},
    {"taken bandsperoctave 228", {"list 0"}, {"bandsperoctave 228", "bandsperoctave 227"}, false},
    {"refused minfreq past the history bound",
     {"list 0", "bandsperoctave 48"},
     {"minfreq 0.0001", "minfreq 0.00011"},
     true},
    {"refused delay past the library's sizes", {"list 0"}, {"delay 1e9", "delay 2e9"}, true},
    {"refused omega0 1e30 after delay 0.0001",
     {"list 0", "delay 0.0001"},
     {"omega0 1e30", "omega0 2e30"},
     true},
    // The values omega0 takes are not one interval: the search proves the stretch
    // around the present value range by range, past islands of refused values.
    {"refused omega0 10000000 among islands",
     {"list 0", "minfreq 40", "framerate 1000000", "maxfreq 354000", "bandsperoctave 55",
      "delay 7.71", "minfreq 327050"},
     {"omega0 10000000", "omega0 20000000"},
     true},
    // The slowest refusal found: frame rates whose bands are decimated by thousands,
    // each range of them loose where the factors move.
    {"refused framerate 1000000 at 225 bands an octave decimated by thousands",
     {"list 0", "optimisation aggressive", "framerate 194701", "bandsperoctave 225",
      "maxfreq 7.67573881", "delay 0.0570562966", "minfreq 0.0139662009", "omega0 38.9213486"},
     {"framerate 1000000", "framerate 2000000"},
     true},
    // 2048 bands in a thousandth of an octave, 14 streams, at the library's sizes: the
    // search's ranges are small near the value, and it stops after as many as it may.
    {"refused omega0 1e30 at 9011000 bands an octave",
     {"list 0", "minfreq 0.234563038", "maxfreq 0.2346", "bandsperoctave 9011000",
      "delay 152.53157", "list 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
     {"omega0 1e30", "omega0 2e30"},
     true},
};

void BM_ValueCheck(benchmark::State& state)
{
    start_bench_host();
    const CheckCase& c = checkCases[state.range(0)];
    state.SetLabel(c.name);
    auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
    for (const std::string& m : c.before)
        send(x, m);
    host::take_console();
    std::vector<double> cpu;
    long n = 0;
    std::size_t said = 0;
    for (auto _ : state)
    {
        const std::string message = c.values[n++ % 2];
        cpu.push_back(timed([&] { send(x, message); }).cpu);
        said += host::take_console().size();
    }
    state.counters["check_ms"] = median_of(cpu) * 1e3;
    state.counters["slowest_ms"] = *std::max_element(cpu.begin(), cpu.end()) * 1e3;
    // One refusal a check where refused, none where taken.
    state.counters["refusals"] = static_cast<double>(said);
    if ((said != 0) != c.refused)
        state.SkipWithError("the check did not end as the row says");
    object_free(x);
}

BENCHMARK(BM_ValueCheck)
    ->DenseRange(0, static_cast<int>(sizeof checkCases / sizeof checkCases[0]) - 1)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

} // namespace
