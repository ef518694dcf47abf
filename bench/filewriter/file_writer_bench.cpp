// The file writer's cost per file and per megabyte, beside the same bytes
// written with plain stdio in the same run (fopen, fwrite, fclose: no aside,
// no rename, nothing kept safe): the counter "ratio" is the writer's time over
// that reference. Per file: a small text replacing a file of the same name,
// or making a new one; per megabyte: 16 MiB replacing a file. Times are the
// thread's CPU time, the system's share included, so that others' work on a
// shared machine counts less. MORVANE_BENCH_DIR chooses the folder (else
// /var/tmp where it is no tmpfs, as a user's files are on a disk).

#include "filewriter/file_writer.h"
#include "testing/bench/growth_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{
const std::string& folder()
{
    static const std::string chosen = []
    {
        const char* given = std::getenv("MORVANE_BENCH_DIR");
        std::string base = given != nullptr && given[0] != '\0' && access(given, W_OK) == 0 ? given : "";
        if (base.empty())
        {
            struct statfs info = {};
            base = statfs("/var/tmp", &info) == 0 && info.f_type != 0x01021994 && access("/var/tmp", W_OK) == 0
                       ? "/var/tmp"
                       : "/tmp";
        }
        const std::string made = base + "/morvane-writer-bench-" + std::to_string(getpid());
        mkdir(made.c_str(), 0700);
        static const std::string removed = made;
        std::atexit([] { rmdir(removed.c_str()); });
        return made;
    }();
    return chosen;
}

bool write_plain(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool write_kept(const std::string& path, const std::string& text)
{
    FileWriter writer;
    FILE* stream = writer.open(path.c_str()) ? writer.stream() : nullptr;
    return stream != nullptr && std::fwrite(text.data(), 1, text.size(), stream) == text.size() && writer.commit();
}

// Times `count` writes of `text` by each way, alternating; new files are
// removed before each write (not timed).
void compare(benchmark::State& state, const std::string& text, int count, bool fresh)
{
    const std::string plain = folder() + "/plain.txt";
    const std::string kept = folder() + "/kept.txt";
    write_plain(plain, text);
    write_kept(kept, text);
    double plainTotal = 0.0;
    double keptTotal = 0.0;
    for (auto _ : state)
    {
        double plainTime = 0.0;
        double keptTime = 0.0;
        for (int k = 0; k < count; ++k)
        {
            if (fresh)
                unlink(plain.c_str());
            growth::Stopwatch p;
            const bool plainWritten = write_plain(plain, text);
            plainTime += p.seconds();
            if (fresh)
                unlink(kept.c_str());
            growth::Stopwatch w;
            const bool keptWritten = write_kept(kept, text);
            keptTime += w.seconds();
            if (!plainWritten || !keptWritten)
            {
                state.SkipWithError("a write failed");
                return;
            }
        }
        state.SetIterationTime(keptTime);
        plainTotal += plainTime;
        keptTotal += keptTime;
    }
    unlink(plain.c_str());
    unlink(kept.c_str());
    const double writes = static_cast<double>(state.iterations()) * count;
    const double megabytes = static_cast<double>(text.size()) / (1 << 20);
    state.counters["us_per_file"] = 1e6 * keptTotal / writes;
    state.counters["reference_us"] = 1e6 * plainTotal / writes;
    state.counters["MB_per_s"] = keptTotal > 0 ? megabytes * writes / keptTotal : 0.0;
    state.counters["ratio"] = plainTotal > 0 ? keptTotal / plainTotal : 0.0;
}

void BM_WriterPerFileReplaced(benchmark::State& state)
{
    compare(state, std::string(200, 'x') + "\n", 100, false);
}

void BM_WriterPerFileNew(benchmark::State& state)
{
    compare(state, std::string(200, 'x') + "\n", 100, true);
}

void BM_WriterPerMegabyte(benchmark::State& state)
{
    std::string text(16 << 20, 'x');
    for (std::size_t i = 60; i < text.size(); i += 61)
        text[i] = '\n';
    compare(state, text, 1, false);
}
} // namespace

BENCHMARK(BM_WriterPerFileReplaced)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_WriterPerFileNew)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_WriterPerMegabyte)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
