// writefilter with many descriptors open against the same write with none
// (beyond the program's own), in the same loop: knowing whether the target is
// the program's own output must not walk the descriptors.
//
// Goal: with 1,000 and with 10,000 more descriptors open, a write costs at
// most 1.2 x the write with none (the median ratio of thread CPU times).
#include "bench/box/bench_host.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// Descriptors open on the null device, as a program that holds many files.
class ManyDescriptors
{
public:
    explicit ManyDescriptors(long wanted) : count(wanted) {}
    ~ManyDescriptors() { close(); }
    bool open()
    {
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        for (long i = 0; i < count && null >= 0; ++i)
        {
            const int fd = ::fcntl(null, F_DUPFD_CLOEXEC, 0);
            if (fd < 0)
                break;
            held.push_back(fd);
        }
        if (null >= 0)
            ::close(null);
        return static_cast<long>(held.size()) == count;
    }
    void close()
    {
        for (const int fd : held)
            ::close(fd);
        held.clear();
    }

private:
    long count;
    std::vector<int> held;
};

void BM_WritefilterOverNoDescriptors(benchmark::State& state)
{
    start_bench_host();
    const long extra = state.range(0);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < static_cast<rlim_t>(extra + 256))
    {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(extra + 256));
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("files_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto* x = static_cast<MorvaneSt*>(newinstance(gensym("morvane"), 0, nullptr));
    const std::string message = "writefilter " + (folder / "env.txt").string();
    send(x, message);
    ManyDescriptors many(extra);
    std::vector<double> ratios;
    double noneCpu = 0.0;
    double manyCpu = 0.0;
    bool opened = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        many.close();
        state.ResumeTiming();
        const Timing none = timed([&] { send(x, message); });
        state.PauseTiming();
        opened = many.open() && opened;
        state.ResumeTiming();
        const Timing with = timed([&] { send(x, message); });
        ratios.push_back(with.cpu / none.cpu);
        noneCpu += none.cpu;
        manyCpu += with.cpu;
    }
    many.close();
    if (!opened)
        state.SkipWithError("the descriptors could not all be opened");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["none_ms"] = noneCpu / iterations * 1e3;
    state.counters["many_ms"] = manyCpu / iterations * 1e3;
    state.counters["over_none"] = median_of(ratios);
    // Failures said: none.
    state.counters["failures"] = static_cast<double>(host::take_console().size());
    object_free(x);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

BENCHMARK(BM_WritefilterOverNoDescriptors)->Arg(0)->Arg(1000)->Arg(10000)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace
