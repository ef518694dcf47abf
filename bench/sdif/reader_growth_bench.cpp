// Each SDIF reader at two sizes ten times apart, through the container's SDIF
// import (as a file handed to the box or the editors is read), reported as
// the ratio of the larger input's time to the smaller's, both measured in the
// same run: about 10 for a reader whose time follows its input, 100 for one
// that grows with its square. Readers: a name-value table of n pairs, a type
// declaration of one token of n bytes, n matrix types with a frame type of as
// many components, one frame on each of n streams, eight frames on each of
// n streams (what the storage bound takes of so many streams), and a
// name-value table of n names that the unseeded 32-bit text hash sends to
// one value.

#include "bench/sdif/bench_folder.h"
#include "sdif/sdif.h"
#include "sdif/sdif_container.h"
#include "sdif/sdif_frame_io.h"
#include "testing/bench/growth_ratio.h"
#include "testing/sdif/numbered_signature.h"
#include "testing/sdif/one_hash_names.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
SdifSignature sig(const char* text)
{
    return SdifStringToSignature(text);
}

enum Reader
{
    NameValueTable,
    TypeToken,
    TypeDeclarations,
    Streams,
    StreamsOfEightFrames,
    NamesOfOneHash
};

// Up to 32,768 names of one hash.
const std::vector<std::string>& oneHashNames()
{
    static const std::vector<std::string> names = one_hash::names(15);
    return names;
}

// A file of n of the reader's entries, then one data frame.
void writeFile(const std::string& path, Reader reader, int n)
{
    SdifGenInitCond(nullptr);
    SdifSetExitFunc(nullptr);
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifWriteFile);
    if (reader == NameValueTable)
    {
        SdifNameValuesLNewTable(file->NameValues, kSdifNVTStreamID);
        for (int i = 0; i < n; ++i)
            SdifNameValuesLPutCurrNVT(file->NameValues, ("name" + std::to_string(i)).c_str(),
                                      ("value " + std::to_string(i)).c_str());
    }
    if (reader == NamesOfOneHash)
    {
        SdifNameValuesLNewTable(file->NameValues, kSdifNVTStreamID);
        for (int i = 0; i < n; ++i)
            SdifNameValuesLPutCurrNVT(file->NameValues, oneHashNames()[static_cast<size_t>(i)].c_str(),
                                      ("value " + std::to_string(i)).c_str());
    }
    SdifFWriteGeneralHeader(file);
    SdifFWriteAllASCIIChunks(file);
    std::string types;
    if (reader == TypeToken)
        types = "1MTD XONE {a}\n" + std::string(static_cast<size_t>(n), 'Z') + "\n";
    else if (reader == TypeDeclarations)
    {
        for (int i = 0; i < n; ++i)
            types += "1MTD " + numberedSignature(i) + " {value}\n";
        types += "1FTD YFRM {\n";
        for (int i = 0; i < n; ++i)
            types += "  " + numberedSignature(i) + " part" + std::to_string(i) + ";\n";
        types += "}\n";
    }
    if (!types.empty())
        SdifFWriteTextFrame(file, sig("1TYP"), 0xFFFFFFFEu, 0.0, sig("1TYP"), types.c_str(),
                            static_cast<uint32_t>(types.size() + 1));
    const float value = 1.f;
    const int streams = reader == Streams || reader == StreamsOfEightFrames ? n : 1;
    const int rounds = reader == StreamsOfEightFrames ? 8 : 1;
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < streams; ++i)
            SdifFWriteFrameAndOneMatrix(file, sig("1TRC"), static_cast<uint32_t>(i), round + i * 0.001,
                                        sig("1TRC"), eSdifFloat4, 1, 1, &value);
    SdifFClose(file);
    sdif_bench::settle(path);
}

// The two files of a reader, made once, removed at the end of the run.
struct Files
{
    std::map<std::pair<int, int>, std::string> paths;
    ~Files()
    {
        for (const auto& entry : paths)
            std::remove(entry.second.c_str());
    }
    const std::string& of(Reader reader, int n)
    {
        std::string& path = paths[{reader, n}];
        if (path.empty())
        {
            path = sdif_bench::path("growth-" + std::to_string(reader) + "-" + std::to_string(n),
                                    ".sdif");
            writeFile(path, reader, n);
        }
        return path;
    }
};

Files& files()
{
    static Files made;
    return made;
}

// Caches emptied of what the last read left, as for a file opened among other
// work: the smaller input, read again and again, would otherwise be read from
// caches that the larger does not fit in.
void evictCaches()
{
    static std::vector<char> other(size_t{64} << 20);
    for (size_t i = 0; i < other.size(); i += 64)
        other[i] = static_cast<char>(other[i] + 1);
    benchmark::ClobberMemory();
}

// The import's seconds, its answer out.
double importSeconds(const std::string& path, int* answer = nullptr)
{
    evictCaches();
    VostTrackDescriptionSt description;
    vostTrackDescription_init(&description);
    description.trackName = vostSymId("SDIF");
    VostContainerSt c{};
    vostContainer_init(&c);
    const growth::Stopwatch watch;
    const int result = vostContainer_importSDIF(&c, -1, -1, path.c_str(), nullptr, &description, 0);
    const double took = watch.seconds();
    if (answer != nullptr)
        *answer = result;
    vostContainer_deinit(&c);
    vostTrackDescription_deinit(&description);
    return took;
}

// Argument: the smaller size.
void BM_ReaderGrowth(benchmark::State& state, Reader reader)
{
    const int n = static_cast<int>(state.range(0));
    const std::string& small = files().of(reader, n);
    const std::string& large = files().of(reader, 10 * n);
    // A file the storage bound refuses (-7) would time the refusal, not the
    // reader (the long token is a file the reader ends in error).
    for (const std::string* path : {&small, &large})
    {
        int answer = 0;
        importSeconds(*path, &answer);
        if (answer == -7)
        {
            state.SkipWithError(("the storage bound refused " + *path).c_str());
            return;
        }
    }
    growth::measureRatio(state, [&](bool larger) { return importSeconds(larger ? large : small); });
}
} // namespace

BENCHMARK_CAPTURE(BM_ReaderGrowth, NameValueTable, NameValueTable)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderGrowth, TypeToken, TypeToken)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderGrowth, TypeDeclarations, TypeDeclarations)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderGrowth, Streams, Streams)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderGrowth, StreamsOfEightFrames, StreamsOfEightFrames)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderGrowth, NamesOfOneHash, NamesOfOneHash)
    ->Arg(2048)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
