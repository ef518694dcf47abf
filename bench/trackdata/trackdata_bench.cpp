#include "testing/bench/growth_ratio.h"
#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_hash.h"
#include "trackdata/core/vost_track.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
const int bands = 36;

// One spectrum frame appended to a sampled track, as the box's vector track.
void BM_AppendFrame(benchmark::State& state)
{
    VostTrackSt* track = vostTrack_createEmpty(4096, 1, bands, 0, 0, 0);
    track->bufferIndex = 0;
    track->trackIndex = 0;
    float frame[bands];
    for (int c = 0; c < bands; ++c)
        frame[c] = static_cast<float>(c);
    for (auto _ : state)
    {
        if (track->writtenSize == track->maxSize)
        {
            vostTrack_clear(track);
            vostTrack_changedSilently(track);
        }
        const int at = track->writtenSize;
        vostTrack_append(track, 1);
        for (int c = 0; c < bands; ++c)
            vostTrack_setMatrixElement(track, at, 0, c, frame[c]);
        vostTrack_changed(track);
    }
    state.SetItemsProcessed(state.iterations());
    vostTrack_delete(track);
}
BENCHMARK(BM_AppendFrame);

// A frame inserted at the head of a full history, the oldest frame dropped, as
// the box does for every list. The head reserve keeps the cost flat: 8192
// frames should take no more than 1.5 times what 128 take.
void BM_InsertAtHead(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    VostTrackSt* track = vostTrack_createEmpty(frames, 1, bands, 0, 0, 0);
    track->bufferIndex = 0;
    track->trackIndex = 0;
    vostTrack_setSize(track, frames);
    vostTrack_changedSilently(track);
    for (auto _ : state)
    {
        vostTrack_remove(track, track->writtenSize - 1, 1, 0.0);
        vostTrack_insert(track, 0, 1, 0.0);
        for (int c = 0; c < bands; ++c)
            vostTrack_setMatrixElement(track, 0, 0, c, 1.0f);
        vostTrack_changed(track);
    }
    state.SetItemsProcessed(state.iterations());
    vostTrack_delete(track);
}
BENCHMARK(BM_InsertAtHead)->Arg(128)->Arg(1024)->Arg(8192);

void BM_SymbolLookup(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int k = 0; k < 1000; ++k)
        names.push_back("symbol-" + std::to_string(k));
    for (const std::string& name : names)
        vostSymId(name.c_str());
    size_t k = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(vostSymId(names[k].c_str()));
        k = (k + 1) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SymbolLookup);

enum Growth
{
    Tracks,
    Buffers
};

// Track indices (tracks without vectors, added without names) or buffers
// (appended one at a time to a container of one track index) added to an
// empty container, at n and 10 n: the time should follow the count, as
// every import of a file of many kinds adds its tracks this way.
double growSeconds(Growth what, int n)
{
    VostContainerSt c{};
    vostContainer_init(&c);
    std::vector<VostTrackSt*> tracks;
    for (int i = 0; i < (what == Tracks ? n : 1); ++i)
        tracks.push_back(vostTrack_createEmpty(0, 0, 0, 0, 0, 0));
    const growth::Stopwatch watch;
    for (VostTrackSt* track : tracks)
        vostContainer_addTrack(&c, 0, track, nullptr);
    for (int b = 1; what == Buffers && b < n; ++b)
        vostContainer_appendBuffer(&c, nullptr);
    const double took = watch.seconds();
    vostContainer_deinit(&c);
    return took;
}

// Argument: the smaller count.
void BM_ContainerGrowth(benchmark::State& state, Growth what)
{
    const int n = static_cast<int>(state.range(0));
    growth::measureRatio(state, [&](bool larger) { return growSeconds(what, larger ? 10 * n : n); });
}
BENCHMARK_CAPTURE(BM_ContainerGrowth, Tracks, Tracks)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContainerGrowth, Buffers, Buffers)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

enum InfoTable
{
    TrackInfo,
    BufferInfo
};

// n entries of a track's info table (or of buffer 0's) listed by index, as a
// table of them is read row after row, against the walk in insertion order
// over the same table in the same run ("by index/in order": about 1).
void BM_InfoListedByIndex(benchmark::State& state, InfoTable which)
{
    const int n = static_cast<int>(state.range(0));
    VostContainerSt c{};
    vostContainer_init(&c);
    VostTrackSt* track = vostTrack_createEmpty(0, 0, 0, 0, 0, 0);
    vostContainer_addTrack(&c, vostContainer_appendBuffer(&c, nullptr), track, nullptr);
    for (int i = 0; i < n; ++i)
    {
        const char* key = vostSymId(("entry " + std::to_string(i)).c_str());
        VostValSt value{};
        value.type = VostValInt;
        value.value.i = i;
        if (which == TrackInfo)
            vostTrack_setInfo(track, key, &value);
        else
            vostContainer_setBufferInfo(&c, 0, key, &value);
    }
    const VostHashSt* table = which == TrackInfo ? &track->info : vostContainer_getBufferInfoTable(&c, 0);
    double byIndex = 0.0, inOrder = 0.0;
    long long sum = 0;
    for (auto _ : state)
    {
        growth::Stopwatch watch;
        for (int i = 0; i < n; ++i)
        {
            const char* key = nullptr;
            VostValSt value{};
            if (which == TrackInfo)
                vostTrack_getInfoAtIndex(track, i, &key, &value);
            else
                vostContainer_getBufferInfoAtIndex(&c, i, &key, &value, 0);
            sum += value.value.i;
        }
        byIndex = watch.seconds();
        watch = growth::Stopwatch();
        for (const VostHashEntrySt* e = vostHash_first(table); e != nullptr; e = vostHash_next(table, e))
            sum += e->value.value.i;
        inOrder = watch.seconds();
        state.SetIterationTime(byIndex);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["by index s"] = byIndex;
    state.counters["in order s"] = inOrder;
    state.counters["by index/in order"] = inOrder > 0.0 ? byIndex / inOrder : 0.0;
    vostContainer_deinit(&c);
}
BENCHMARK_CAPTURE(BM_InfoListedByIndex, Track, TrackInfo)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InfoListedByIndex, Buffer, BufferInfo)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
