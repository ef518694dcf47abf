// Typed readers and writers on 64 MiB of float4 and float8 through a file in
// the page cache, beside memcpy of the same bytes and an in-place swap.

#include "bench/sdif/bench_folder.h"
#include "sdif/sdif.h"
#include "sdif/sdif_internal.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// 64 MiB is 67,108,864 bytes, a multiple of both widths: 16,777,216 float4 or 8,388,608 float8
// with no remainder.
constexpr size_t kBytes = size_t{64} << 20;

// A file record over a read-write file of kBytes, filled once.
class CacheFile
{
public:
    CacheFile()
        : path_(sdif_bench::path("typed", ".bin")), stream_(std::fopen(path_.c_str(), "wb+"))
    {
        file_ = SdifFCreateOnStream(stream_, path_.c_str(), eSdifReadWriteFile);
        // Filled to its full length here, so that a read benchmark run without the write ones
        // still finds kBytes to read.
        std::vector<unsigned char> fill(kBytes, 0x3F);
        std::fwrite(fill.data(), 1, fill.size(), stream_);
        // Hands stdio's buffered bytes to the system first, since settle is given only the path
        // and not the stream.
        std::fflush(stream_);
        sdif_bench::settle(path_);
    }
    ~CacheFile()
    {
        // The record goes first, while the stream it was created on is still open.
        SdifFKillOnStream(file_);
        std::fclose(stream_);
        std::remove(path_.c_str());
    }
    // A copy would close the same stream and remove the same file a second time.
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;

    SdifFileSt* file() const { return file_; }
    FILE* stream() const { return stream_; }

private:
    // Declared before stream_, whose initializer opens this path: members are initialized in
    // declaration order.
    std::string path_;
    FILE* stream_;
    SdifFileSt* file_;
};

CacheFile& cacheFile()
{
    // Made on the first call, so a run of only the memcpy or swap benchmarks writes no file.
    static CacheFile file;
    return file;
}

template <typename T>
std::vector<T> values()
{
    std::vector<T> v(kBytes / sizeof(T));
    // Repeats every 1000 elements from 0 to 499.5, all exact in float4: element 1001 is 0.5.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<T>(i % 1000) * static_cast<T>(0.5);
    return v;
}

template <typename T, size_t (*Write)(const T*, size_t, SdifFileSt*)>
void BM_Write(benchmark::State& state)
{
    CacheFile& cache = cacheFile();
    const std::vector<T> v = values<T>();
    for (auto _ : state)
    {
        // Each iteration overwrites the same kBytes; without this the file would grow by 64 MiB a
        // time.
        std::rewind(cache.stream());
        benchmark::DoNotOptimize(Write(v.data(), v.size(), cache.file()));
        // Counts the tail still in stdio's buffer as part of the write.
        std::fflush(cache.stream());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

template <typename T, size_t (*Read)(T*, size_t, SdifFileSt*)>
void BM_Read(benchmark::State& state)
{
    CacheFile& cache = cacheFile();
    std::vector<T> v(kBytes / sizeof(T));
    for (auto _ : state)
    {
        // Without this the second iteration would start at the end of the file and read nothing.
        std::rewind(cache.stream());
        benchmark::DoNotOptimize(Read(v.data(), v.size(), cache.file()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<unsigned char> from(kBytes, 1);
    // Filling the target touches its pages before the timed loop, which then pays no first-touch
    // faults.
    std::vector<unsigned char> to(kBytes, 0);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

// Width must be the element size Swap works on, as it turns kBytes into a count: 16,777,216
// elements at 4, 8,388,608 at 8.
template <void (*Swap)(void*, size_t), size_t Width>
void BM_SwapInPlace(benchmark::State& state)
{
    std::vector<unsigned char> block(kBytes, 1);
    for (auto _ : state)
    {
        Swap(block.data(), kBytes / Width);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}
} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapInPlace<SdifSwap4, 4>)->Name("BM_SwapInPlace/float4")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapInPlace<SdifSwap8, 8>)->Name("BM_SwapInPlace/float8")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write<SdifFloat4, SdiffWriteFloat4>)->Name("BM_SdiffWriteFloat4")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write<SdifFloat8, SdiffWriteFloat8>)->Name("BM_SdiffWriteFloat8")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read<SdifFloat4, SdiffReadFloat4>)->Name("BM_SdiffReadFloat4")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read<SdifFloat8, SdiffReadFloat8>)->Name("BM_SdiffReadFloat8")->Unit(benchmark::kMillisecond);
