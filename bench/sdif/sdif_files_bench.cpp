// Whole files: 64 MiB of float4 in 1 × 4096 matrices written with
// SdifFWriteFrameAndOneMatrix and read with SdifReadFile (compare with
// BM_Memcpy of the same 64 MiB in this run), tiny 1 × 1 frames, and
// SdifQuery over 1 to 10,000 streams.

#include "sdif/sdif.h"
#include "sdif/sdif_internal.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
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

void writeFrames(const std::string& path, size_t frames, size_t columns, uint32_t streams)
{
    static Quiet quiet;
    std::vector<float> values(columns, 0.5f);
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifWriteFile);
    SdifFWriteGeneralHeader(file);
    SdifFWriteAllASCIIChunks(file);
    for (size_t i = 0; i < frames; ++i)
        SdifFWriteFrameAndOneMatrix(file, SdifStringToSignature("1TRC"),
                                    static_cast<uint32_t>(i % streams),
                                    static_cast<double>(i) * 0.01, SdifStringToSignature("1TRC"),
                                    eSdifFloat4, 1, static_cast<uint32_t>(columns), values.data());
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
    CachedFile(const char* tag, size_t frames, size_t columns, uint32_t streams)
        : path(benchPath(tag))
    {
        writeFrames(path, frames, columns, streams);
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
BENCHMARK(BM_SdifTinyFramesWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifTinyFramesRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifQueryStreams)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
