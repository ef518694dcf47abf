// Whole files: 64 MiB of float4 in 1 × 4096 matrices written with
// SdifFWriteFrameAndOneMatrix and read with SdifReadFile (compare with
// BM_Memcpy of the same 64 MiB in this run), frames of rows × 4 float4 read
// beside memcpy and plain fread of the same bytes, tiny 1 × 1 frames,
// and SdifQuery over 1 to 10,000 streams.

#include "sdif/sdif.h"
#include "sdif/sdif_internal.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr size_t kColumns = 4096;
constexpr size_t kBigFrames = (size_t{64} << 20) / (kColumns * sizeof(float));

std::string benchPath(const char* tag)
{
    // tmpfs keeps the file in the page cache.
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/sdif-files-bench-" + tag + "-" + std::to_string(getpid()) +
           ".sdif";
}

struct Quiet
{
    Quiet()
    {
        SdifGenInitCond(nullptr);
        SdifSetExitFunc(nullptr);
    }
};

void writeFrames(const std::string& path, size_t frames, size_t columns, uint32_t streams,
                 uint32_t rows = 1)
{
    static Quiet quiet;
    std::vector<float> values(columns * rows, 0.5f);
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifWriteFile);
    SdifFWriteGeneralHeader(file);
    SdifFWriteAllASCIIChunks(file);
    for (size_t i = 0; i < frames; ++i)
        SdifFWriteFrameAndOneMatrix(file, SdifStringToSignature("1TRC"),
                                    static_cast<uint32_t>(i % streams),
                                    static_cast<double>(i) * 0.01, SdifStringToSignature("1TRC"),
                                    eSdifFloat4, rows, static_cast<uint32_t>(columns), values.data());
    SdifFClose(file);
}

int touchValues(SdifFileSt* file, int, void* sum)
{
    *static_cast<float*>(sum) += static_cast<const float*>(SdifFCurrMatrixDataPointer(file))[0];
    return 1;
}

// A file made once per shape and removed at exit.
struct CachedFile
{
    CachedFile(const char* tag, size_t frames, size_t columns, uint32_t streams, uint32_t rows = 1)
        : path(benchPath(tag))
    {
        writeFrames(path, frames, columns, streams, rows);
    }
    ~CachedFile() { std::remove(path.c_str()); }
    CachedFile(const CachedFile&) = delete;
    CachedFile& operator=(const CachedFile&) = delete;
    std::string path;
};

void BM_SdifFileWrite64MiB(benchmark::State& state)
{
    const std::string path = benchPath("write");
    for (auto _ : state)
        writeFrames(path, kBigFrames, kColumns, 1);
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(static_cast<size_t>(state.iterations()) *
                                                 kBigFrames * kColumns * sizeof(float)));
}

void BM_SdifReadFile64MiB(benchmark::State& state)
{
    static CachedFile file("read", kBigFrames, kColumns, 1);
    float sum = 0;
    const SdifAllocStatsSt before = SdifAllocStats();
    for (auto _ : state)
        benchmark::DoNotOptimize(SdifReadFilePath(file.path.c_str(), nullptr, nullptr, nullptr,
                                                  touchValues, nullptr, &sum));
    const SdifAllocStatsSt after = SdifAllocStats();
    state.SetBytesProcessed(static_cast<int64_t>(static_cast<size_t>(state.iterations()) *
                                                 kBigFrames * kColumns * sizeof(float)));
    state.counters["allocs/frame"] =
        static_cast<double>(after.Allocations - before.Allocations) /
        static_cast<double>(static_cast<size_t>(state.iterations()) * kBigFrames);
}

// CPU seconds of this thread, kernel time included, as the benchmark counts
// them: the machine may be shared.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Seconds of one memcpy of `bytes` between two fresh blocks, the least of five.
double memcpySeconds(size_t bytes)
{
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes, 0);
    double best = 1e9;
    for (int run = 0; run < 5; ++run)
    {
        const double start = threadSeconds();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        best = std::min(best, threadSeconds() - start);
    }
    benchmark::DoNotOptimize(to.data());
    return best;
}

// 32 MiB of values in frames of rows × 4 float4 read with SdifReadFile; the
// counter of_memcpy is the reading speed over that of memcpy of the file's
// bytes, measured in the same run.
// Seconds of reading a whole file into a block with plain fread in 1 MiB
// pieces, the least of five.
double wholeFreadSeconds(const std::string& path, size_t bytes)
{
    std::vector<unsigned char> to(bytes + 1, 0);
    double best = 1e9;
    for (int run = 0; run < 5; ++run)
    {
        const double start = threadSeconds();
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t done = 0;
        while (f != nullptr && done < bytes)
        {
            const size_t got = std::fread(to.data() + done, 1, std::min<size_t>(size_t{1} << 20, bytes - done), f);
            if (got == 0)
                break;
            done += got;
        }
        if (f != nullptr)
            std::fclose(f);
        benchmark::ClobberMemory();
        best = std::min(best, threadSeconds() - start);
    }
    return best;
}

// A file of frames of rows × 4 float4 holding 32 MiB of values, with its
// size and the time of one memcpy of that many bytes; made once per shape.
struct RowsFile
{
    explicit RowsFile(uint32_t rows)
        : frames((size_t{32} << 20) / (size_t{rows} * 4 * sizeof(float))),
          file(rows == 64 ? "rows64" : "rows8", frames, 4, 1, rows)
    {
        struct stat info
        {
        };
        bytes = stat(file.path.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
        copySeconds = memcpySeconds(bytes);
        freadSeconds = wholeFreadSeconds(file.path, bytes);
    }
    size_t frames;
    CachedFile file;
    size_t bytes = 0;
    double copySeconds = 0;
    double freadSeconds = 0;
};

// Frames read with SdifReadFile; the counters are the reading speed over that
// of memcpy of the file's bytes (of_memcpy) and of a plain fread of the whole
// file (of_fread), both measured in the same run, all in CPU time.
void BM_SdifReadFramesOfRowsBy4(benchmark::State& state)
{
    static RowsFile by64(64);
    static RowsFile by8(8);
    const RowsFile& shape = state.range(0) == 64 ? by64 : by8;
    float sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SdifReadFilePath(shape.file.path.c_str(), nullptr, nullptr, nullptr,
                                                  touchValues, nullptr, &sum));
    const auto n = static_cast<size_t>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(n * shape.bytes));
    state.SetItemsProcessed(static_cast<int64_t>(n * shape.frames));
    // Divided by the elapsed time: memcpy time over reading time.
    state.counters["of_memcpy"] =
        benchmark::Counter(shape.copySeconds * static_cast<double>(n), benchmark::Counter::kIsRate);
    state.counters["of_fread"] =
        benchmark::Counter(shape.freadSeconds * static_cast<double>(n), benchmark::Counter::kIsRate);
}

void BM_SdifTinyFramesWrite(benchmark::State& state)
{
    const size_t frames = 1 << 20;
    const std::string path = benchPath("tiny-write");
    for (auto _ : state)
        writeFrames(path, frames, 1, 1);
    std::remove(path.c_str());
    state.SetItemsProcessed(static_cast<int64_t>(static_cast<size_t>(state.iterations()) * frames));
}

void BM_SdifTinyFramesRead(benchmark::State& state)
{
    const size_t frames = 1 << 20;
    static CachedFile file("tiny", frames, 1, 1);
    float sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SdifReadFilePath(file.path.c_str(), nullptr, nullptr, nullptr,
                                                  touchValues, nullptr, &sum));
    state.SetItemsProcessed(static_cast<int64_t>(static_cast<size_t>(state.iterations()) * frames));
}

void BM_SdifQueryStreams(benchmark::State& state)
{
    const size_t frames = 100000;
    const auto streams = static_cast<uint32_t>(state.range(0));
    CachedFile file("query", frames, 1, streams);
    SdifQueryTreeSt* tree = SdifCreateQueryTree(0);
    for (auto _ : state)
    {
        SdifInitQueryTree(tree);
        benchmark::DoNotOptimize(SdifQueryPath(file.path.c_str(), nullptr, tree));
    }
    SdifFreeQueryTree(tree);
    state.SetItemsProcessed(static_cast<int64_t>(static_cast<size_t>(state.iterations()) * frames));
}
} // namespace

BENCHMARK(BM_SdifFileWrite64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifReadFile64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifReadFramesOfRowsBy4)->Arg(64)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifTinyFramesWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifTinyFramesRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifQueryStreams)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
