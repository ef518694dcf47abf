// Whole files: 64 MiB of float4 in 1 × 4096 matrices written with
// SdifFWriteFrameAndOneMatrix and read with SdifReadFile (compare with
// BM_Memcpy of the same 64 MiB in this run), frames of rows × 4 float4 read
// beside memcpy and a plain read() of the same bytes, tiny 1 × 1 frames,
// and SdifQuery over 1 to 10,000 streams.

#include "bench/sdif/bench_folder.h"
#include "sdif/sdif.h"
#include "sdif/sdif_internal.h"
#include "testing/bench/growth_ratio.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return sdif_bench::path(std::string("files-") + tag, ".sdif");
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
        sdif_bench::settle(path);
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

using growth::threadSeconds;

// Reads the whole file with plain read() in pieces of the SDIF reader's
// buffer into one block: the page cache's own cost of handing out the
// file's bytes. The bytes read.
size_t plainRead(const std::string& path, std::vector<unsigned char>& piece)
{
    const int fd = open(path.c_str(), O_RDONLY);
    size_t done = 0;
    ssize_t got = 0;
    while (fd >= 0 && (got = read(fd, piece.data(), piece.size())) > 0)
        done += static_cast<size_t>(got);
    if (fd >= 0)
        close(fd);
    benchmark::ClobberMemory();
    return done;
}

// A file of frames of rows × 4 float4 holding 32 MiB of values, in the page
// cache, and the blocks of its size that the memcpy reference copies between.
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
        from.assign(bytes, 1);
        to.assign(bytes, 0);
        piece.assign(size_t{256} << 10, 0);
    }
    size_t frames;
    CachedFile file;
    size_t bytes = 0;
    std::vector<unsigned char> from, to, piece;
};

// Frames read with SdifReadFile from a file in the page cache. Each
// iteration also times, on the same thread, a memcpy of as many bytes as the
// file holds between two blocks of that size (of_memcpy: memcpy time over
// reading time) and a plain read() of the file (of_read), so that both
// ratios come from the same run and the same moments of a shared machine.
// The iteration time is the reading's CPU time.
void BM_SdifReadFramesOfRowsBy4(benchmark::State& state)
{
    static RowsFile by64(64);
    static RowsFile by8(8);
    RowsFile& shape = state.range(0) == 64 ? by64 : by8;
    float sum = 0;
    double readSeconds = 0, copySeconds = 0, plainSeconds = 0;
    for (auto _ : state)
    {
        const double start = threadSeconds();
        benchmark::DoNotOptimize(SdifReadFilePath(shape.file.path.c_str(), nullptr, nullptr, nullptr,
                                                  touchValues, nullptr, &sum));
        const double read = threadSeconds();
        std::memcpy(shape.to.data(), shape.from.data(), shape.bytes);
        benchmark::ClobberMemory();
        const double copied = threadSeconds();
        benchmark::DoNotOptimize(plainRead(shape.file.path, shape.piece));
        const double plain = threadSeconds();
        state.SetIterationTime(read - start);
        readSeconds += read - start;
        copySeconds += copied - read;
        plainSeconds += plain - copied;
    }
    const auto n = static_cast<size_t>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(n * shape.bytes));
    state.SetItemsProcessed(static_cast<int64_t>(n * shape.frames));
    state.counters["of_memcpy"] = readSeconds > 0 ? copySeconds / readSeconds : 0;
    state.counters["of_read"] = readSeconds > 0 ? plainSeconds / readSeconds : 0;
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
BENCHMARK(BM_SdifReadFramesOfRowsBy4)
    ->Arg(64)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifTinyFramesWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifTinyFramesRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdifQueryStreams)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
