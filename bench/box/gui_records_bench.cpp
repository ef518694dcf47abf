// Range statistics the editors ask for on every repaint, over a history of
// 8192 spectra of 36 bands and a wave of 8192 samples.

#include "box/gui_interfaces.h"

#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_track.h"

#include <benchmark/benchmark.h>

#include <random>
#include <utility>

namespace
{
// Builds a container holding one track of random values and keeps it for the life of a benchmark.
// Construction happens before the timed loop, so only the statistics calls are measured. The
// destructor deletes the container alone and leaves the track pointer untouched.
struct History
{
    VostContainerSt* container = vostContainer_new();
    VostTrackSt* track = nullptr;

    History(int frames, int bands)
    {
        spectrum_install_interfaces();
        track = vostTrack_createEmpty(frames, 1, bands, 0, 0, 0);
        vostContainer_addTrack(container, 0, track, "history");
        // The frames are appended before any value is written, since the loop below fills mxData
        // for all of them.
        vostTrack_append(track, frames);
        vostTrack_changedSilently(track);
        // The fixed seed gives each benchmark of the same size the same values, so their times can
        // be compared.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        // Counts in long long, so that the product of frames and bands is not formed in int: 8192
        // x 36 is 294912 values.
        for (long long i = 0; i < static_cast<long long>(frames) * bands; ++i)
            track->mxData[i] = value(random);
    }
    ~History() { vostContainer_delete(container); }
};

auto& sono() { return spectrum_gui_interface_sonogram; }

void SonogramMinMax(benchmark::State& state)
{
    History h(8192, 36);
    double lo = 0;
    double hi = 0;
    for (auto _ : state)
    {
        sono().get_min_max(h.track, h.container, 0, 0, &lo, &hi);
        benchmark::DoNotOptimize(lo + hi);
    }
    // One call counts as 294912 items, so the rate reads as values scanned per second and can be
    // set against the wave's, which counts 8192 a call.
    state.SetItemsProcessed(state.iterations() * 8192 * 36);
}
BENCHMARK(SonogramMinMax);

void SonogramTwoMinMax(benchmark::State& state)
{
    History h(8192, 36);
    double s0 = 0;
    double s1 = 0;
    double lo = 0;
    double hi = 0;
    for (auto _ : state)
    {
        sono().get_two_min_max(h.track, h.container, 0, 0, &s0, &s1, &lo, &hi);
        benchmark::DoNotOptimize(s0 + s1 + lo + hi);
    }
    state.SetItemsProcessed(state.iterations() * 8192 * 36);
}
BENCHMARK(SonogramTwoMinMax);

void SonogramMeanStddev(benchmark::State& state)
{
    History h(8192, 36);
    double mean = 0;
    double sd = 0;
    for (auto _ : state)
    {
        sono().get_mean_stddev(h.track, h.container, &mean, &sd);
        benchmark::DoNotOptimize(mean + sd);
    }
    state.SetItemsProcessed(state.iterations() * 8192 * 36);
}
BENCHMARK(SonogramMeanStddev);

void WaveMinMax(benchmark::State& state)
{
    // A single band makes the track one column, one value per frame.
    History h(8192, 1);
    double lo = 0;
    double hi = 0;
    for (auto _ : state)
    {
        spectrum_gui_interface_wave.get_min_max_values(h.track, h.container, 0, 0, 0, &lo, &hi);
        benchmark::DoNotOptimize(lo + hi);
    }
    state.SetItemsProcessed(state.iterations() * 8192);
}
BENCHMARK(WaveMinMax);
} // namespace

namespace
{
// Following every partial of a frame to the next, as the traces editor does
// while painting: the time per partial should not grow with the partials.
void FollowPartials(benchmark::State& state)
{
    const int partials = static_cast<int>(state.range(0));
    const int frames = 64;
    spectrum_install_interfaces();
    VostContainerSt* container = vostContainer_new();
    VostTrackSt* track = vostTrack_createEmpty(frames, partials, 4, 0, 1, 0);
    vostContainer_addTrack(container, 0, track, "traces");
    // The names follow the order in which row[0] to row[3] are written below.
    const char* names[] = {"value", "colour", "thickness", "Index"};
    vostContainer_setTrackMxColNames(container, track->trackIndex, names, 4);
    vostTrack_append(track, frames);
    vostTrack_changedSilently(track);
    for (int f = 0; f < frames; ++f)
    {
        track->timeTags[f] = 10.0 * f;
        for (int p = 0; p < partials; ++p)
        {
            // Rows run partial by partial within a frame, four floats each: with 16 partials,
            // frame 2 and partial 3 start at (2 x 16 + 3) x 4 = 140.
            float* row = track->mxData + (static_cast<long long>(f) * partials + p) * 4;
            row[0] = static_cast<float>(100 + p);
            row[1] = 0.5f;
            row[2] = 1.0f;
            // Partial p carries the same index in every frame, so each one has a counterpart in
            // the next frame.
            row[3] = static_cast<float>(p);
        }
    }
    auto& r = spectrum_gui_interface_traces;
    int valueColumn = 0;
    int colourColumn = 0;
    int thicknessColumn = 0;
    int indexColumn = 0;
    // Both start null and are passed by address to get_column_indexes; get_trace then takes them
    // by value.
    void* lookup = nullptr;
    void* record = nullptr;
    r.get_column_indexes(track, container, "value", "colour", "thickness", &valueColumn,
                         &colourColumn, &thicknessColumn, &indexColumn, &lookup, &record);
    double out[8];
    int frame = 0;
    for (auto _ : state)
    {
        int found = 0;
        for (int p = 0; p < partials; ++p)
            found += r.get_trace(track, container, frame, p, indexColumn, valueColumn,
                                 colourColumn, thicknessColumn, &out[0], &out[1], &out[2],
                                 &out[3], &out[4], &out[5], &out[6], &out[7], lookup, record);
        benchmark::DoNotOptimize(found);
        // The two trade places after each frame: what get_trace took as record here, it takes as
        // lookup for the next.
        std::swap(lookup, record);
        // With 64 frames this cycles through 0 to 62, so the frame after the current one always
        // exists.
        frame = (frame + 1) % (frames - 1);
    }
    // Counted per partial, so a cost that grows with the partials shows as a falling rate from 16
    // to 256.
    state.SetItemsProcessed(state.iterations() * partials);
    // After the swaps either pointer may hold either table, so both are released, and before the
    // container these calls take is deleted.
    r.release_hashtable(track, container, lookup);
    r.release_hashtable(track, container, record);
    vostContainer_delete(container);
}
BENCHMARK(FollowPartials)->Arg(16)->Arg(64)->Arg(256);
} // namespace
