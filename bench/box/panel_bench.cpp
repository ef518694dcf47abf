// The box's refresh after one list, painted off screen and by the host, at
// several box sizes, over 1024 frames of history; and a refresh with nothing
// to draw.
#include "bench/box/bench_host.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{


void send_list(MorvaneSt* x, long n)
{
    atom list[2];
    atom_setfloat(list, std::sin(0.05 * static_cast<double>(n)));
    atom_setfloat(list + 1, std::sin(0.31 * static_cast<double>(n)));
    morvane_listMethod(x, nullptr, 2, list);
}

// A box of the given size whose history holds 1024 spectra, painted once.
MorvaneSt* full_box(int width, int height)
{
    start_bench_host();
    host::BoxRequest request;
    request.name = "bench";
    request.classname = "morvane";
    request.width = width;
    request.height = height;
    request.attributes = {"historysize 1024", "displayupdate 0"};
    auto* x = reinterpret_cast<MorvaneSt*>(host::create_box(request));
    for (long n = 0; n < 1024; ++n)
        send_list(x, n);
    host::run_main();
    host::paint(reinterpret_cast<object*>(x));
    host::take_outlets();
    return x;
}

// withHostPaint: the host's drawing of the surface into its view is timed too.
void refresh_after_one_list(benchmark::State& state, bool withHostPaint)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    MorvaneSt* x = full_box(width, height);
    auto* box = reinterpret_cast<object*>(x);
    long n = 1024;
    void* pixels = nullptr;
    long moved = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        send_list(x, n++);
        host::take_outlets();
        state.ResumeTiming();
        vectorhistory_refresh(&x->vh);
        if (withHostPaint)
            host::paint(box);
        void* now = x->vh.surface != nullptr ? jgraphics_image_surface_get_data(x->vh.surface) : nullptr;
        if (pixels != nullptr && now != pixels)
            ++moved;
        pixels = now;
    }
    state.counters["image moves"] = static_cast<double>(moved);
    state.counters["editors"] = x->vh.panel != nullptr ? x->vh.panel->getNumEditors() : 0;
    host::run_main();
    host::free_box(box);
}

// Change records, objectChanged and the off-screen render.
void BM_RefreshAfterOneList(benchmark::State& state)
{
    refresh_after_one_list(state, false);
}
BENCHMARK(BM_RefreshAfterOneList)
    ->Args({310, 128})
    ->Args({640, 480})
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

// The same, then the host's paint of the box.
void BM_RefreshAndHostPaint(benchmark::State& state)
{
    refresh_after_one_list(state, true);
}
BENCHMARK(BM_RefreshAndHostPaint)
    ->Args({310, 128})
    ->Args({640, 480})
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

// One polling period of an idle box: the clock, the refresh queue element and
// the main loop's turn, with nothing to draw.
void BM_IdleRefresh(benchmark::State& state)
{
    MorvaneSt* x = full_box(1280, 800);
    object_attr_setfloat(x, gensym("displayupdate"), 120.0);
    auto* view = host::box_view(reinterpret_cast<object*>(x));
    host::advance(1000, [] { host::run_main(); });
    const long paints = host::view_paint_count(view);
    for (auto _ : state)
    {
        host::advance(120, [] { host::run_main(); });
        host::run_main();
    }
    state.counters["paints"] = static_cast<double>(host::view_paint_count(view) - paints);
    host::free_box(reinterpret_cast<object*>(x));
}
BENCHMARK(BM_IdleRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
