// How long the box takes to accept or refuse an analysis value, whatever the
// other values hold: the values whose filterbanks are the costliest to build
// (long padding runs of a large omega0 under a tiny delay, long windows without
// decimation, at the bound on the samples a rebuild sums; the most bands, the
// largest history) and refusals that search the values that stand.
//
// Goal: every check, taken or refused, costs at most a few milliseconds of the
// thread's CPU (the slowest of each row, `slowest_ms`, in the same run), and a refusal
// that searches values lying in many pieces at most a tenth of a second: warm, and as
// the first check of a new process, whose heap has not yet grown
// (`BM_ValueCheckInNewProcess`, the slowest rows).
#include "bench/box/bench_host.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

// Set in a process this benchmark starts: the pipe it writes its figure to.
constexpr const char* ChildFigure = "MORVANE_VALUE_CHECK_FIGURE";

// A child that gives no figure in this long is killed and the row reports none.
constexpr int newProcessTimeoutMs = 120000;

// The row's first check in this process: the thread's CPU seconds, written to `fd`.
void checkInThisProcess(const CheckCase& c, int fd)
{
    start_bench_host();
    auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
    for (const std::string& m : c.before)
        send(x, m);
    host::take_console();
    const double cpu = timed([&] { send(x, c.values[0]); }).cpu;
    const bool refused = !host::take_console().empty();
    const double figure = refused == c.refused ? cpu : -1.0;
    if (write(fd, &figure, sizeof figure) != static_cast<ssize_t>(sizeof figure))
        std::_Exit(1);
    object_free(x);
}

// The row run again as a new process of this program (this benchmark alone, told where
// to write): the figure it gives, or a negative one where it gave none in time or the
// check did not end as the row says.
double checkInNewProcess(int row)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1.0;
    const std::string filter = "--benchmark_filter=^BM_ValueCheckInNewProcess/" +
                               std::to_string(row) + "/";
    const std::string figureFd = std::to_string(fds[1]);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        setenv(ChildFigure, figureFd.c_str(), 1);
        // Its own table is not this run's.
        if (FILE* quiet = std::freopen("/dev/null", "w", stdout))
            static_cast<void>(quiet);
        execl("/proc/self/exe", "box_bench", filter.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(fds[1]);
    double figure = -1.0;
    pollfd ready{fds[0], POLLIN, 0};
    const bool answered = pid > 0 && poll(&ready, 1, newProcessTimeoutMs) == 1 &&
                          read(fds[0], &figure, sizeof figure) ==
                              static_cast<ssize_t>(sizeof figure);
    close(fds[0]);
    if (pid > 0)
    {
        if (!answered)
            kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return answered ? figure : -1.0;
}

// The slowest checks, each the first in a new process: what a host's main thread pays
// for the first refusal after it starts, its heap grown for it alone.
void BM_ValueCheckInNewProcess(benchmark::State& state)
{
    const auto row = static_cast<int>(state.range(0));
    const CheckCase& c = checkCases[row];
    if (const char* fd = std::getenv(ChildFigure))
    {
        checkInThisProcess(c, std::atoi(fd));
        for (auto _ : state)
        {
        }
        return;
    }
    state.SetLabel(c.name);
    std::vector<double> cpu;
    for (auto _ : state)
    {
        const double figure = checkInNewProcess(row);
        if (figure < 0.0)
        {
            state.SkipWithError("a new process gave no figure, or its check did not end as the "
                                "row says");
            return;
        }
        cpu.push_back(figure);
    }
    state.counters["check_ms"] = median_of(cpu) * 1e3;
    state.counters["slowest_ms"] = *std::max_element(cpu.begin(), cpu.end()) * 1e3;
}

BENCHMARK(BM_ValueCheckInNewProcess)
    ->Arg(7)
    ->Arg(11)
    ->Arg(12)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
