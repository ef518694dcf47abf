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
} // namespace
