// The box's refresh after one list, painted off screen and by the host, at
// several box sizes, over 1024 frames of history; the same against a full
// redraw and a fillAll; a box made large at once against a paint of that size;
// the memory a large panel takes; and a refresh with nothing to draw.
#include "bench/box/bench_host.h"

#include "box/panel_gui.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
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

// A morvane box of the given name, size and saved attributes, on the bench's host.
MorvaneSt* make_box(const char* name, int width, int height, std::vector<std::string> attributes)
{
    start_bench_host();
    host::BoxRequest request;
    request.name = name;
    request.classname = "morvane";
    request.width = width;
    request.height = height;
    request.attributes = std::move(attributes);
    return reinterpret_cast<MorvaneSt*>(host::create_box(request));
}

// A box of the given size whose history holds 1024 spectra, painted once.
MorvaneSt* full_box(int width, int height)
{
    MorvaneSt* x = make_box("bench", width, height, {"historysize 1024", "displayupdate 0"});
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
    // How much of the picture one list changes (over the first frames, untimed): what a
    // refresh must write however it goes about it.
    std::vector<juce::uint32> before;
    double changed = 0.0;
    int compared = 0;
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
        if (compared < 32 && x->vh.panel != nullptr)
        {
            state.PauseTiming();
            if (auto* gui = dynamic_cast<SpectrumGUI*>(x->vh.panel))
            {
                const juce::Image::BitmapData data(gui->getImage(), juce::Image::BitmapData::readOnly);
                const size_t count = static_cast<size_t>(data.width) * static_cast<size_t>(data.height);
                long differing = 0;
                if (before.size() == count)
                    for (int y = 0, k = 0; y < data.height; ++y)
                        for (int px = 0; px < data.width; ++px, ++k)
                            differing += before[static_cast<size_t>(k)] !=
                                         reinterpret_cast<const juce::uint32*>(data.getLinePointer(y))[px];
                if (before.size() == count)
                {
                    changed += static_cast<double>(differing) / static_cast<double>(count);
                    ++compared;
                }
                before.resize(count);
                for (int y = 0, k = 0; y < data.height; ++y)
                    for (int px = 0; px < data.width; ++px, ++k)
                        before[static_cast<size_t>(k)] =
                            reinterpret_cast<const juce::uint32*>(data.getLinePointer(y))[px];
            }
            state.ResumeTiming();
        }
    }
    state.counters["image moves"] = static_cast<double>(moved);
    state.counters["pixels changed %"] = compared > 0 ? 100.0 * changed / compared : 0.0;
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


// Every editor draws everything again (forceredraw) and every pixel of the
// image is painted again.
void full_redraw(MorvaneSt* x)
{
    if (x->vh.panel != nullptr)
        x->vh.panel->forceRedraw();
    if (auto* c = dynamic_cast<juce::Component*>(x->vh.panel))
    {
        const juce::MessageManagerLock lock;
        c->repaint();
    }
    vectorhistory_update_offscreen(&x->vh);
}

// In one run, alternating: a fillAll of an image of the panel's size, a full
// redraw of the panel, and a refresh after one new list. Medians of the
// rounds; the goals are read off the ratios (a full redraw at most 6.5 x a
// fillAll; a refresh after one list at most a quarter of a full redraw at
// 1280 x 800, at most 12 x a fillAll at 310 x 128).
void BM_PanelFrameRatios(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    MorvaneSt* x = full_box(width, height);
    auto* box = reinterpret_cast<object*>(x);
    FillAllReference fill(width - 2, height - 2);
    long n = 1024;
    Timings fills, fulls, refreshes;
    for (auto _ : state)
    {
        fills.add(fill.time());
        fulls.add(timed([x] { full_redraw(x); }));
        send_list(x, n++);
        host::take_outlets();
        refreshes.add(timed([x] { vectorhistory_refresh(&x->vh); }));
    }
    // In real time, and in the main thread's CPU time ("cpu"), which other
    // loads of a shared machine disturb less.
    for (const bool cpu : {false, true})
    {
        const std::string p = cpu ? "cpu " : "";
        const double f = median_of(cpu ? fills.cpu : fills.wall);
        const double full = median_of(cpu ? fulls.cpu : fulls.wall);
        const double one = median_of(cpu ? refreshes.cpu : refreshes.wall);
        state.counters[p + "fillAll us"] = 1e6 * f;
        state.counters[p + "full us"] = 1e6 * full;
        state.counters[p + "one list us"] = 1e6 * one;
        state.counters[p + "full/fillAll"] = f > 0.0 ? full / f : 0.0;
        state.counters[p + "one list/full"] = full > 0.0 ? one / full : 0.0;
        state.counters[p + "one list/fillAll"] = f > 0.0 ? one / f : 0.0;
    }
    host::run_main();
    host::free_box(box);
}
BENCHMARK(BM_PanelFrameRatios)
    ->Args({310, 128})
    ->Args({1280, 800})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

// A box of the default size, painted, then given a patching_rect with sides of the given
// length, as a script line gives it: the time until its picture is made at that size (the
// rectangle's notification, then the full redraw the rebound clock brings), against a paint
// of that size in the same run: an image of the panel's size, new, filled once. Then the
// host's paint of the box at that size, the box's part of a snapshot (the host program's
// :snapshot then writes the canvas as PNG). Real time, and the page faults of each: at
// these sizes the new pages are most of the cost.
long minor_faults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void BM_RectangleToALargeSide(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    Timing reference, picture, snapshot;
    long referenceFaults = 0, pictureFaults = 0, snapshotFaults = 0;
    for (auto _ : state)
    {
        MorvaneSt* x = make_box("large", 310, 128, {});
        auto* box = reinterpret_cast<object*>(x);
        for (long n = 0; n < 64; ++n)
            send_list(x, n);
        host::advance(260, [] { host::run_main(); });
        host::paint(box);
        long before = minor_faults();
        reference = timed(
            [side]
            {
                juce::Image image(juce::Image::ARGB, side - 2, side - 2, true,
                                  juce::SoftwareImageType());
                juce::Graphics g(image);
                g.fillAll(juce::Colour(74, 79, 77));
            });
        referenceFaults = minor_faults() - before;
        atom r[4];
        atom_setfloat(r, 0.0);
        atom_setfloat(r + 1, 0.0);
        atom_setfloat(r + 2, side);
        atom_setfloat(r + 3, side);
        before = minor_faults();
        picture = timed(
            [box, &r]
            {
                object_attr_setvalueof(box, gensym("patching_rect"), 4, r);
                host::advance(260, [] { host::run_main(); });
            });
        pictureFaults = minor_faults() - before;
        before = minor_faults();
        snapshot = timed([box] { benchmark::DoNotOptimize(host::paint(box).pixels.data()); });
        snapshotFaults = minor_faults() - before;
        host::take_outlets();
        host::free_box(box);
    }
    state.counters["paint s"] = reference.wall;
    state.counters["picture s"] = picture.wall;
    state.counters["picture/paint"] = reference.wall > 0.0 ? picture.wall / reference.wall : 0.0;
    state.counters["paint faults"] = static_cast<double>(referenceFaults);
    state.counters["picture faults"] = static_cast<double>(pictureFaults);
    state.counters["snapshot s"] = snapshot.wall;
    state.counters["snapshot/paint"] = reference.wall > 0.0 ? snapshot.wall / reference.wall : 0.0;
    state.counters["snapshot faults"] = static_cast<double>(snapshotFaults);
}
BENCHMARK(BM_RectangleToALargeSide)->Arg(4096)->Arg(16384)->Iterations(1)->Unit(benchmark::kSecond);

long resident_kilobytes()
{
    long kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr)
            if (std::strncmp(line, "VmRSS:", 6) == 0)
                kb = std::atol(line + 6);
        std::fclose(f);
    }
    return kb;
}

// What the heap has handed out and not taken back: unlike the resident size, not
// lowered by pages that an earlier box freed.
double heap_megabytes()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// What a box adds to the process's resident memory once it has painted, taken
// its lists, refreshed and been drawn by the host: lists 0 leaves the default
// history with four lists, else the history holds that many frames, full, and
// the panel has refreshed after each of the last 128 (every frame has passed
// under the view's pixel lines).
struct PanelMemory
{
    double added = 0.0;   // MB resident
    double heap = 0.0;    // MB in use on the heap
    double history = 0.0; // MB of the history track's values (one float a band a frame)
};

PanelMemory panel_memory(int side, long lists)
{
    start_bench_host();
    const long before = resident_kilobytes();
    const double heap = heap_megabytes();
    std::vector<std::string> attributes{"displayupdate 0"};
    if (lists > 0)
        attributes.push_back("historysize " + std::to_string(lists));
    MorvaneSt* x = make_box("large", side, side, attributes);
    auto* box = reinterpret_cast<object*>(x);
    host::paint(box);
    const long count = lists > 0 ? lists : 4;
    constexpr long Refreshed = 128;
    for (long n = 0; n < count; ++n)
    {
        send_list(x, n);
        if (lists > 0 && n >= count - Refreshed)
        {
            host::run_main();
            host::take_outlets();
            vectorhistory_refresh(&x->vh);
        }
    }
    host::take_outlets();
    vectorhistory_refresh(&x->vh);
    full_redraw(x);
    host::paint(box);
    PanelMemory m;
    m.added = static_cast<double>(resident_kilobytes() - before) / 1024.0;
    m.heap = heap_megabytes() - heap;
    if (morvane_data(x) != nullptr)
        m.history = static_cast<double>(morvane_data(x)->getVectorSize()) *
                    static_cast<double>(lists) * sizeof(float) / (1024.0 * 1024.0);
    host::run_main();
    host::free_box(box);
    return m;
}

// A box of 4096 x 4096 with the default history.
void BM_PanelMemory(benchmark::State& state)
{
    PanelMemory m;
    for (auto _ : state)
        m = panel_memory(static_cast<int>(state.range(0)), 0);
    state.counters["added MB"] = m.added;
    state.counters["heap MB"] = m.heap;
}
BENCHMARK(BM_PanelMemory)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same with a full history of the given frames: what the panel adds
// beyond the history's own values ("history MB") should not grow with it
// (against 1024 frames in the same run).
void BM_PanelMemoryFullHistory(benchmark::State& state)
{
    PanelMemory m;
    for (auto _ : state)
        m = panel_memory(static_cast<int>(state.range(0)), state.range(1));
    state.counters["added MB"] = m.added;
    state.counters["heap MB"] = m.heap;
    state.counters["history MB"] = m.history;
}
BENCHMARK(BM_PanelMemoryFullHistory)
    ->Args({4096, 65536})
    ->Args({4096, 1024})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// What a whole frame holds the data lock for after one list (painting holds it
// never; a writer other than a list hands over a whole frame): the change records
// and the copy of the tracks, for a history of the given frames and bands per
// octave, full.
void BM_LockedPartOfARefresh(benchmark::State& state)
{
    const long frames = state.range(0);
    const long bands = state.range(1);
    MorvaneSt* x = make_box("held", 640, 360,
                            {"historysize " + std::to_string(frames),
                             "bandsperoctave " + std::to_string(bands), "displayupdate 0"});
    for (long n = 0; n < frames; ++n)
        send_list(x, n);
    host::take_outlets();
    vectorhistory_refresh(&x->vh);
    long n = frames;
    for (auto _ : state)
    {
        state.PauseTiming();
        send_list(x, n++);
        host::take_outlets();
        state.ResumeTiming();
        {
            VectorHistoryDataLock lock(&x->vh);
            x->vh.panel->takeTrackChanges();
            x->vh.panel->prepareFrame();
        }
        state.PauseTiming();
        // The rest of the refresh, so that the next list finds the panel as it would.
        vectorhistory_set_dirty(&x->vh);
        vectorhistory_refresh(&x->vh);
        state.ResumeTiming();
    }
    state.counters["floats"] = static_cast<double>(
        x->vh.panel != nullptr && morvane_data(x) != nullptr ? morvane_data(x)->getVectorSize() : 0) *
        static_cast<double>(frames);
    host::run_main();
    host::free_box(reinterpret_cast<object*>(x));
}
BENCHMARK(BM_LockedPartOfARefresh)
    ->Args({1024, 4})
    ->Args({4096, 24})
    ->Unit(benchmark::kMicrosecond);

// A box at 24 bands an octave whose history of the given frames is full,
// refreshed once.
MorvaneSt* long_history_box(long frames)
{
    MorvaneSt* x = make_box("history", 1280, 800,
                            {"historysize " + std::to_string(frames), "bandsperoctave 24",
                             "displayupdate 0"});
    for (long n = 0; n < frames; ++n)
        send_list(x, n);
    host::run_main();
    host::take_outlets();
    vectorhistory_refresh(&x->vh);
    host::paint(reinterpret_cast<object*>(x));
    return x;
}

// A refresh after one list over a full history of 655 frames and over one of
// 65536, alternating, in one run; the history view's bounds follow the data
// (its default). Medians in real time and in the main thread's CPU time; the
// goal is read off "long/short": about 1, whatever the history's length.
void BM_RefreshOverHistoryLength(benchmark::State& state)
{
    MorvaneSt* shortBox = long_history_box(655);
    MorvaneSt* longBox = long_history_box(65536);
    long n = 65536;
    Timings shorts, longs;
    for (auto _ : state)
        for (MorvaneSt* x : {shortBox, longBox})
        {
            send_list(x, n++);
            host::take_outlets();
            (x == shortBox ? shorts : longs).add(timed([x] { vectorhistory_refresh(&x->vh); }));
        }
    for (const bool cpu : {false, true})
    {
        const std::string p = cpu ? "cpu " : "";
        const double s = median_of(cpu ? shorts.cpu : shorts.wall);
        const double l = median_of(cpu ? longs.cpu : longs.wall);
        state.counters[p + "655 ms"] = 1e3 * s;
        state.counters[p + "65536 ms"] = 1e3 * l;
        state.counters[p + "long/short"] = s > 0.0 ? l / s : 0.0;
    }
    host::run_main();
    host::free_box(reinterpret_cast<object*>(shortBox));
    host::free_box(reinterpret_cast<object*>(longBox));
}
BENCHMARK(BM_RefreshOverHistoryLength)->Iterations(40)->Unit(benchmark::kMillisecond);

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
