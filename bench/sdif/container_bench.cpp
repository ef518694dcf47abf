// The container's SDIF import against two raw SdifReadFile passes over the same
// file (100 k frames of 1 x 4 float4 on 1 and 100 streams), the import of
// 100 k frames of 64 x 4 float4 (frames per second), and the SDIF
// export and container file write and read of 1 stream x 1 M elements and
// 1,000 x 1,000: compare the cost per frame (items per second).

#include "sdif/sdif.h"
#include "sdif/sdif_container.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Each path carries a tag, which keeps the cases within a run apart, and the process id, which
// keeps runs at the same time from overwriting each other's files. The ending is .sdif even for
// the files that vostContainer_export writes.
std::string benchPath(const std::string& tag)
{
    // On Linux /dev/shm is held in memory, so the disk stays out of the timings; /tmp serves where
    // it is missing or not writable.
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/sdif-container-bench-" + tag + "-" + std::to_string(getpid()) + ".sdif";
}

// 100 k frames of rows x 4 float4 on `streams` streams, made once per shape.
// Files made for the run, removed at its end.
struct BenchFiles
{
    std::string paths[3];
    // Runs at normal program exit, as the one instance is a function's static. Shapes that no
    // benchmark asked for still have an empty path and are skipped.
    ~BenchFiles()
    {
        for (const std::string& path : paths)
            if (!path.empty())
                std::remove(path.c_str());
    }
};

const std::string& importFile(int streams, int rows = 1)
{
    static BenchFiles files;
    // Any row count other than 1 takes slot 2, one stream slot 0, more streams slot 1. So {1, 64}
    // lands in slot 2 and {100, 1} in slot 1. The exact counts are not part of the choice: a
    // further shape needs a slot of its own, or it would be handed the file of an earlier one.
    std::string& path = files.paths[rows != 1 ? 2 : streams == 1 ? 0 : 1];
    if (!path.empty())
        return path;
    path = benchPath("import" + std::to_string(streams) + "x" + std::to_string(rows));
    SdifGenInitCond(nullptr);
    SdifSetExitFunc(nullptr);
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifWriteFile);
    SdifFWriteGeneralHeader(file);
    SdifFWriteAllASCIIChunks(file);
    std::vector<float> values(static_cast<size_t>(rows) * 4);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i + 1);
    // Frames go round the streams in turn, 1 ms apart, so times only rise through the file. With
    // 100 streams frame 250 is on stream 50 at 0.25 s, and each stream gets 1,000 frames.
    for (int f = 0; f < 100000; ++f)
        SdifFWriteFrameAndOneMatrix(file, SdifStringToSignature("1TRC"), static_cast<uint32_t>(f % streams),
                                    f * 0.001, SdifStringToSignature("1TRC"), eSdifFloat4,
                                    static_cast<uint32_t>(rows), 4, values.data());
    SdifFClose(file);
    return path;
}

// Arguments: streams, rows of 4 float4; items per second are frames per second.
void BM_ImportSdif(benchmark::State& state)
{
    // Fetched ahead of the loop, so that writing the file on first use is not timed.
    const std::string& path = importFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        // Every iteration fills a new container, and its release is inside the timed part too.
        VostContainerSt c{};
        vostContainer_init(&c);
        if (vostContainer_importSDIF(&c, -1, -1, path.c_str(), nullptr, nullptr, 0) != 0)
            state.SkipWithError("import failed");
        vostContainer_deinit(&c);
    }
    // Must match the number of frames importFile writes.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ImportSdif)->Args({1, 1})->Args({100, 1})->Args({1, 64})->Unit(benchmark::kMillisecond);

void BM_TwoRawReadPasses(benchmark::State& state)
{
    const std::string& path = importFile(static_cast<int>(state.range(0)));
    // In the SDIF library a callback's nonzero result means go on into what was just opened, and
    // zero means skip it. So `frame` enters every frame, while `count` passes over the matrix's
    // data.
    auto frame = [](SdifFileSt*, void*) { return 1; };
    auto count = [](SdifFileSt*, int, void*) { return 0; };
    auto data = [](SdifFileSt*, int, void*) { return 1; };
    for (auto _ : state)
    {
        // This pass stops at the matrix headers; the next has no matrix callback and reads the
        // values as well.
        benchmark::DoNotOptimize(SdifReadFilePath(path.c_str(), nullptr, frame, count, nullptr, nullptr, nullptr));
        benchmark::DoNotOptimize(SdifReadFilePath(path.c_str(), nullptr, frame, nullptr, data, nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_TwoRawReadPasses)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// tracks x elements of 1 x 1 values, each track a stream of its own.
VostContainerSt* container(int tracks, int elements)
{
    static VostContainerSt shapes[2];
    static bool made[2] = {false, false};
    const int k = tracks == 1 ? 0 : 1;
    VostContainerSt* c = &shapes[k];
    if (made[k])
        return c;
    made[k] = true;
    vostContainer_init(c);
    for (int t = 0; t < tracks; ++t)
    {
        VostTrackSt* track = vostTrack_createEmpty(elements, 1, 1, 0, 1, 0);
        // The elements have to be appended before the loop below stores into their time tags and
        // values.
        vostTrack_append(track, elements);
        vostTrack_changedSilently(track);
        for (int e = 0; e < elements; ++e)
        {
            track->timeTags[e] = e;
            track->mxData[e] = static_cast<float>(e);
        }
        VostValSt v{};
        v.type = VostValInt;
        v.value.i = t;
        vostTrack_setInfo(track, vostSymId("SDIF.StreamId"), &v);
        // The type says which member of value counts, so both are set again before the second use.
        v.type = VostValSymbol;
        v.value.s = vostSymId("1TRC");
        vostTrack_setInfo(track, vostSymId("SDIF.FrameSignature"), &v);
        vostContainer_addTrack(c, 0, track, nullptr);
    }
    return c;
}

void shape(benchmark::State& state, int* tracks, int* elements)
{
    *tracks = static_cast<int>(state.range(0));
    *elements = static_cast<int>(state.range(1));
}

void BM_ExportSdif(benchmark::State& state)
{
    int tracks = 0, elements = 0;
    shape(state, &tracks, &elements);
    VostContainerSt* c = container(tracks, elements);
    const std::string path = benchPath("export");
    for (auto _ : state)
        if (vostContainer_exportSDIF(c, -1, -1, path.c_str()) != 0)
            state.SkipWithError("export failed");
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * tracks * elements);
}
// Both shapes hold 1,000,000 elements, so a difference in items per second comes from how they are
// split into tracks.
BENCHMARK(BM_ExportSdif)->Args({1, 1000000})->Args({1000, 1000})->Unit(benchmark::kMillisecond);

// One element of 1 x columns values without column names: the cost per column
// (items per second) stays the same as the columns grow.
void BM_ExportSdifWideFrame(benchmark::State& state)
{
    const int columns = static_cast<int>(state.range(0));
    VostContainerSt c{};
    vostContainer_init(&c);
    VostTrackSt* track = vostTrack_createEmpty(1, 1, columns, 0, 1, 0);
    vostTrack_append(track, 1);
    vostTrack_changedSilently(track);
    track->timeTags[0] = 0.0;
    VostValSt v{};
    v.type = VostValSymbol;
    v.value.s = vostSymId("XWID");
    vostTrack_setInfo(track, vostSymId("SDIF.FrameSignature"), &v);
    vostContainer_addTrack(&c, 0, track, nullptr);
    const std::string path = benchPath("wide");
    for (auto _ : state)
        if (vostContainer_exportSDIF(&c, -1, -1, path.c_str()) != 0)
            state.SkipWithError("export failed");
    std::remove(path.c_str());
    vostContainer_deinit(&c);
    // One iteration counts as `columns` items. If the cost per column grew in step with the
    // columns, the rate at 16,000 would be a sixteenth of that at 1,000.
    state.SetItemsProcessed(state.iterations() * columns);
}
BENCHMARK(BM_ExportSdifWideFrame)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_ContainerFileWrite(benchmark::State& state)
{
    int tracks = 0, elements = 0;
    shape(state, &tracks, &elements);
    VostContainerSt* c = container(tracks, elements);
    const std::string path = benchPath("write");
    for (auto _ : state)
        if (vostContainer_export(c, -1, -1, path.c_str()) != 0)
            state.SkipWithError("write failed");
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * tracks * elements);
}
BENCHMARK(BM_ContainerFileWrite)->Args({1, 1000000})->Args({1000, 1000})->Unit(benchmark::kMillisecond);

void BM_ContainerFileRead(benchmark::State& state)
{
    int tracks = 0, elements = 0;
    shape(state, &tracks, &elements);
    VostContainerSt* c = container(tracks, elements);
    const std::string path = benchPath("read");
    // Written once ahead of the loop, so only reading it back is timed.
    vostContainer_export(c, -1, -1, path.c_str());
    for (auto _ : state)
    {
        // A new container each time keeps the shared one out of the import; its release is timed
        // along with the read.
        VostContainerSt back{};
        vostContainer_init(&back);
        if (vostContainer_import(&back, -1, -1, path.c_str(), nullptr, 0) != 0)
            state.SkipWithError("read failed");
        vostContainer_deinit(&back);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * tracks * elements);
}
BENCHMARK(BM_ContainerFileRead)->Args({1, 1000000})->Args({1000, 1000})->Unit(benchmark::kMillisecond);
} // namespace
