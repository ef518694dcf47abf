// A box made with an analysis attribute at a costly value, against a box made without it
// and given the same value as a message (a list after both where the case says so): the
// first must check and build no more than the second.
//
// Each box is made in a child process of its own, so that its peak memory is its own: the
// child's CPU time, its page faults and the growth of its resident memory at its peak.
// Goal: at most 1.2 x the messages' box in each (the medians of the ratios of one run).
#include "bench/box/bench_host.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

struct CreationCase
{
    const char* attribute;
    bool list;
};

const CreationCase creationCases[] = {
    {"framerate 50000", false},  {"framerate 50000", true}, {"bandsperoctave 48", false},
    {"minfreq 0.01", false},     {"maxfreq 100", false},    {"omega0 40", false},
    {"delay 20", false},
};

struct Cost
{
    double cpu = 0.0;    // seconds
    double faults = 0.0; // minor and major page faults
    double peak = 0.0;   // kB of resident memory over the child's start
};

long resident_kb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A child forked from this threaded program can hang on a lock another thread held at the
// fork: it gets this long, then it is killed and the case reports no figure.
constexpr int childTimeoutMs = 120000;

// Makes the box in a child: with the attribute saved in its dictionary, or sent to it.
// Returns false when the child gave no figure in time.
bool in_child(const CreationCase& c, bool made, Cost& cost)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const long base = resident_kb();
        const double c0 = thread_seconds();
        host::BoxRequest request;
        request.classname = "morvane";
        request.name = "box";
        request.width = 310;
        request.height = 128;
        if (made)
            request.attributes.push_back(c.attribute);
        auto* x = reinterpret_cast<MorvaneSt*>(host::create_box(request));
        if (!made)
            send(x, c.attribute);
        if (c.list)
            send(x, "list 0.5");
        cost.cpu = thread_seconds() - c0;
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        cost.faults = static_cast<double>((after.ru_minflt - before.ru_minflt) +
                                          (after.ru_majflt - before.ru_majflt));
        cost.peak = static_cast<double>(after.ru_maxrss - base);
        if (write(fds[1], &cost, sizeof cost) != static_cast<ssize_t>(sizeof cost))
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    const bool answered = pid > 0 && poll(&ready, 1, childTimeoutMs) == 1 &&
                          read(fds[0], &cost, sizeof cost) == static_cast<ssize_t>(sizeof cost);
    close(fds[0]);
    if (pid > 0)
    {
        if (!answered)
            kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return answered;
}

void BM_MadeWithOverSent(benchmark::State& state)
{
    start_bench_host();
    const CreationCase& c = creationCases[state.range(0)];
    state.SetLabel(std::string(c.attribute) + (c.list ? ", a list" : ""));
    std::vector<double> cpu, faults, peak;
    double madeMs = 0.0, sentMs = 0.0;
    for (auto _ : state)
    {
        Cost sent, made;
        if (!in_child(c, false, sent) || !in_child(c, true, made))
        {
            state.SkipWithError("a child gave no figure in time");
            break;
        }
        cpu.push_back(made.cpu / sent.cpu);
        faults.push_back(made.faults / sent.faults);
        peak.push_back(made.peak / std::max(sent.peak, 1.0));
        madeMs += made.cpu * 1e3;
        sentMs += sent.cpu * 1e3;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["made_ms"] = madeMs / n;
    state.counters["sent_ms"] = sentMs / n;
    state.counters["cpu_ratio"] = median_of(cpu);
    state.counters["faults_ratio"] = median_of(faults);
    state.counters["peak_ratio"] = median_of(peak);
}

BENCHMARK(BM_MadeWithOverSent)
    ->DenseRange(0, static_cast<int>(std::size(creationCases)) - 1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
