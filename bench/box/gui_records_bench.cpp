// Range statistics the editors ask for on every repaint, over a history of
// 8192 spectra of 36 bands and a wave of 8192 samples.

#include "box/gui_interfaces.h"

#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_track.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
struct History
{
    VostContainerSt* container = vostContainer_new();
    VostTrackSt* track = nullptr;

    History(int frames, int bands)
    {
        spectrum_install_interfaces();
        track = vostTrack_createEmpty(frames, 1, bands, 0, 0, 0);
        vostContainer_addTrack(container, 0, track, "history");
        vostTrack_append(track, frames);
        vostTrack_changedSilently(track);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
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
