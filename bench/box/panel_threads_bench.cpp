// The list road on a second thread, paced by the clock, while the main thread
// refreshes and paints the panel every 40 ms, against the same run without
// painting, with the default history and with the longest; how long a frame
// holds the data lock for its copy of a long history; and a drag routed to
// the filter view up to its painted frame.
#include "bench/box/bench_host.h"

#include "box/panel_gui.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr double ListsPerSecond = 1000.0;
constexpr double RunSeconds = 2.0;
constexpr auto RefreshPeriod = std::chrono::milliseconds(40);

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

MorvaneSt* make_box(const char* name, int width, int height,
                    const std::vector<std::string>& attributes = {})
{
    start_bench_host();
    host::BoxRequest request;
    request.name = name;
    request.classname = "morvane";
    request.width = width;
    request.height = height;
    request.attributes = {"framerate 1000", "displayupdate 0"};
    request.attributes.insert(request.attributes.end(), attributes.begin(), attributes.end());
    return reinterpret_cast<MorvaneSt*>(host::create_box(request));
}

// What the list road carries: streams a list, the box's attributes, and the
// lists that fill the history before the run.
struct Load
{
    int streams = 64;
    std::vector<std::string> attributes;
    long history = 0;
};

void set_list(std::vector<atom>& list, long n)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        atom_setfloat(&list[i], std::sin(0.002 * static_cast<double>(n) * static_cast<double>(i + 1)));
}

// The first list of the load's length builds the filterbanks; the lists
// after it fill the history.
void fill_history(MorvaneSt* x, const Load& load, std::vector<atom>& list)
{
    for (atom& a : list)
        atom_setfloat(&a, 0.0);
    morvane_listMethod(x, nullptr, load.streams, list.data());
    for (long n = 1; n < load.history; ++n)
    {
        set_list(list, -n);
        morvane_listMethod(x, nullptr, load.streams, list.data());
    }
}

struct StreamRun
{
    long lists = 0;
    double p99 = 0.0;         // µs from send to return, 99th percentile
    double longest = 0.0;     // µs, the longest once the slowest 0.2 % are set aside
    bool inOrder = true;      // each list left the spectrum outlet once, before the next came in
    double cpuPerList = 0.0;  // seconds of the list thread's CPU time
    double worstLag = 0.0;    // µs behind the pace at the start of a list
    double longestWait = 0.0; // µs waiting for the data lock at the start of a list
    double longestHeldUp = 0.0; // µs, the same where the lock was taken by another thread
    long contended = 0;         // lists that found the lock taken
    long frames = 0;          // refreshes the main thread ran
};

// The load's lists at 1 kHz for 2 s from a second thread; the main thread
// refreshes and paints every 40 ms when asked to, else only serves its queue.
StreamRun stream(bool painting, const Load& load)
{
    MorvaneSt* x = make_box(painting ? "painted" : "unpainted", 1280, 800, load.attributes);
    auto* box = reinterpret_cast<object*>(x);
    host::paint(box);
    std::atomic<long> spectra{0};
    host::connect_outlet(box, 0, [&spectra](symbol*, long, atom*) { spectra.fetch_add(1); });
    std::vector<atom> list(static_cast<std::size_t>(load.streams));
    fill_history(x, load, list);
    host::run_main();
    // A full history is learnt before the run, as a panel that has been open a while.
    if (painting && load.history > 1)
    {
        vectorhistory_refresh(&x->vh);
        host::paint(box);
    }
    host::take_outlets();
    spectra.store(0);

    StreamRun run;
    std::atomic<bool> done{false};
    const long total = static_cast<long>(ListsPerSecond * RunSeconds);
    std::vector<double> durations(static_cast<std::size_t>(total), 0.0);
    const auto begin = Clock::now() + std::chrono::milliseconds(20);
    std::thread road(
        [&]
        {
            const double cpuBegin = thread_seconds();
            double waited = 0.0;
            for (long n = 0; n < total; ++n)
            {
                const auto due =
                    begin +
                    std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(static_cast<double>(n) / ListsPerSecond));
                std::this_thread::sleep_until(due);
                const auto start = Clock::now();
                run.worstLag = std::max(run.worstLag, microseconds(start - due));
                // How long the list would wait for the data lock now; a wait
                // is counted as held up by the lock only where the lock was
                // taken (the rest is the thread's own time off the processor).
                const bool free = critical_tryenter(x->vh.datalock) == 0;
                if (!free)
                    vectorhistory_enter_for_list(x->vh.datalock);
                const auto entered = Clock::now();
                critical_exit(x->vh.datalock);
                waited = std::max(waited, microseconds(entered - start));
                if (!free)
                {
                    ++run.contended;
                    run.longestHeldUp = std::max(run.longestHeldUp, microseconds(entered - start));
                }
                set_list(list, n);
                host::send(box, 0, gensym("list"), load.streams, list.data());
                // From its start, the wait for the lock included.
                durations[static_cast<std::size_t>(n)] = microseconds(Clock::now() - start);
                run.inOrder = run.inOrder && spectra.load() == n + 1;
            }
            run.cpuPerList = (thread_seconds() - cpuBegin) / static_cast<double>(total);
            run.longestWait = waited;
            run.lists = spectra.load();
            done.store(true);
        });
    auto next = Clock::now();
    while (!done.load())
    {
        next += RefreshPeriod;
        std::this_thread::sleep_until(next);
        host::run_main();
        if (painting)
        {
            vectorhistory_refresh(&x->vh);
            host::paint(box);
        }
        ++run.frames;
    }
    road.join();
    std::sort(durations.begin(), durations.end());
    auto at = [&](double share)
    {
        const auto i = static_cast<std::size_t>(share * static_cast<double>(durations.size()));
        return durations[std::min(i, durations.size() - 1)];
    };
    run.p99 = at(0.99);
    run.longest = at(0.998);
    host::run_main();
    host::take_outlets();
    host::free_box(box);
    return run;
}

// The run of median CPU time per list among several, with the median list
// times of all runs; lags and waits are the worst of all.
StreamRun median(std::vector<StreamRun> runs)
{
    std::vector<double> p99s, longests;
    for (const StreamRun& r : runs)
    {
        p99s.push_back(r.p99);
        longests.push_back(r.longest);
    }
    std::sort(runs.begin(), runs.end(),
              [](const StreamRun& a, const StreamRun& b) { return a.cpuPerList < b.cpuPerList; });
    StreamRun m = runs[runs.size() / 2];
    m.p99 = median_of(p99s);
    m.longest = median_of(longests);
    for (const StreamRun& r : runs)
    {
        m.inOrder = m.inOrder && r.inOrder;
        m.lists = std::min(m.lists, r.lists);
        m.worstLag = std::max(m.worstLag, r.worstLag);
        m.longestWait = std::max(m.longestWait, r.longestWait);
        m.longestHeldUp = std::max(m.longestHeldUp, r.longestHeldUp);
        m.contended = std::max(m.contended, r.contended);
    }
    return m;
}

void report(benchmark::State& state, const char* prefix, const StreamRun& r)
{
    const std::string p(prefix);
    state.counters[p + " lists"] = static_cast<double>(r.lists);
    state.counters[p + " in order"] = r.inOrder ? 1.0 : 0.0;
    state.counters[p + " cpu us/list"] = 1e6 * r.cpuPerList;
    state.counters[p + " p99 us"] = r.p99;
    state.counters[p + " longest us"] = r.longest;
    state.counters[p + " worst lag us"] = r.worstLag;
    state.counters[p + " lock wait us"] = r.longestWait;
    state.counters[p + " lock taken wait us"] = r.longestHeldUp;
    state.counters[p + " lock taken lists"] = static_cast<double>(r.contended);
    state.counters[p + " frames"] = static_cast<double>(r.frames);
}

// Goals: every list passes in order; the longest list while painting (send
// to return, the slowest 0.2 % set aside) is at most 1 ms longer than
// without painting, its 99th percentile the same, and no list waits more than
// 1 ms for the data lock; the list thread's CPU time per list is unchanged.
// The two kinds of run alternate, three of each, so that the machine's
// drifts touch both; medians of each kind are compared, the lags and waits
// are the worst of all runs.
void streams_while_painting(benchmark::State& state, const Load& load)
{
    constexpr int Pairs = 3;
    StreamRun plain, painted;
    for (auto _ : state)
    {
        std::vector<StreamRun> plainRuns, paintedRuns;
        for (int i = 0; i < Pairs; ++i)
        {
            plainRuns.push_back(stream(false, load));
            paintedRuns.push_back(stream(true, load));
        }
        plain = median(plainRuns);
        painted = median(paintedRuns);
    }
    report(state, "plain", plain);
    report(state, "painted", painted);
    state.counters["cpu ratio"] =
        plain.cpuPerList > 0.0 ? painted.cpuPerList / plain.cpuPerList : 0.0;
    state.counters["longest added us"] = painted.longest - plain.longest;
    state.counters["p99 ratio"] = plain.p99 > 0.0 ? painted.p99 / plain.p99 : 0.0;
    const long total = static_cast<long>(ListsPerSecond * RunSeconds);
    if (plain.lists != total || !plain.inOrder || painted.lists != total || !painted.inOrder)
        state.SkipWithError("lists were lost or out of order");
}

// 64 streams over the default history.
void BM_StreamsWhilePainting(benchmark::State& state)
{
    streams_while_painting(state, Load{});
}
BENCHMARK(BM_StreamsWhilePainting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Two streams at 48 bands per octave over a full history of frames.
Load long_history(long frames)
{
    return Load{2, {"historysize " + std::to_string(frames), "bandsperoctave 48"}, frames};
}

// Over a full history of 65536 frames: what a refresh holds and paints must
// not grow with the history.
void BM_StreamsWhilePaintingLongHistory(benchmark::State& state)
{
    streams_while_painting(state, long_history(state.range(0)));
}
BENCHMARK(BM_StreamsWhilePaintingLongHistory)
    ->Arg(65536)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// How long a frame holds the data lock for its copy of the tracks over a
// full history of 65536 frames, with 40 lists between frames (1 kHz painted
// at 25 frames a second). The reference, timed in the same run: one copy of
// the history's spectra (memcpy). Goal: the hold stays a small share of it,
// in microseconds whatever the history size.
void BM_FrameCopyHoldLongHistory(benchmark::State& state)
{
    const Load load = long_history(state.range(0));
    MorvaneSt* x = make_box("hold", 1280, 800, load.attributes);
    auto* box = reinterpret_cast<object*>(x);
    std::vector<atom> list(static_cast<std::size_t>(load.streams));
    fill_history(x, load, list);
    host::run_main();
    vectorhistory_refresh(&x->vh);
    host::paint(box);
    host::take_outlets();
    VostTrackSt* history = morvane_data(x)->historyTrack().getTrack();
    const std::size_t bytes = static_cast<std::size_t>(history->size) *
                              static_cast<std::size_t>(history->mxRows * history->mxCols) *
                              sizeof(float);
    std::vector<char> reference(bytes);
    std::vector<double> holds, copies;
    long n = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < 40; ++k, ++n)
        {
            set_list(list, n);
            morvane_listMethod(x, nullptr, load.streams, list.data());
        }
        const auto t0 = Clock::now();
        {
            VectorHistoryDataLock lock(&x->vh);
            x->vh.panel->prepareFrame();
        }
        const auto t1 = Clock::now();
        // The frame is painted, and the copies make room, as a refresh does.
        vectorhistory_set_dirty(&x->vh);
        vectorhistory_refresh(&x->vh);
        const auto t2 = Clock::now();
        std::memcpy(reference.data(), history->mxData, bytes);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(reference.data());
        holds.push_back(microseconds(t1 - t0));
        copies.push_back(microseconds(t3 - t2));
    }
    const double copy = median_of(copies);
    state.counters["hold median us"] = median_of(holds);
    state.counters["hold longest us"] = *std::max_element(holds.begin(), holds.end());
    state.counters["history copy us"] = copy;
    state.counters["hold/history copy"] = copy > 0.0 ? median_of(holds) / copy : 0.0;
    host::take_outlets();
    host::free_box(box);
}
BENCHMARK(BM_FrameCopyHoldLongHistory)->Arg(65536)->Iterations(200)->Unit(benchmark::kMicrosecond);

// A drag on the filter view with command held (the edit tool draws), routed
// by the host's mouse message, up to the painted frame of the box. Goals: the
// box's share (the route and the refresh after it) at most 6.5 x a fillAll of
// the panel's image, the host's paint of the surface at most 3 x.
void BM_RoutedDragToPaintedFrame(benchmark::State& state)
{
    MorvaneSt* x = make_box("drag", 1280, 800);
    auto* box = reinterpret_cast<object*>(x);
    atom list[8];
    for (long n = 0; n < 200; ++n)
    {
        for (int i = 0; i < 8; ++i)
            atom_setfloat(list + i, std::sin(0.05 * static_cast<double>(n) * (i + 1)));
        morvane_listMethod(x, nullptr, 8, list);
    }
    host::run_main();
    host::paint(box);
    host::take_outlets();
    auto* gui = dynamic_cast<WaveletDataGUI*>(x->vh.panel);
    if (gui == nullptr)
    {
        state.SkipWithError("no panel");
        return;
    }
    EditorContainer* v = gui->getVectorContainer();
    // Box pixels: the panel is drawn inside a one-pixel border.
    const juce::Point<int> p =
        gui->getLocalPoint(v, juce::Point<int>(v->getWidth() / 2, v->getHeight() / 2));
    const double bx = p.x + 1.0, by = p.y + 1.0;
    constexpr long Draw = 1 | 16;
    host::mouse(box, "mousedown", bx, by, Draw);
    host::run_main();
    long n = 0;
    Clock::duration routed{}, refreshed{}, painted{};
    FillAllReference fill(1278, 798);
    Timings fills, shares, paints;
    for (auto _ : state)
    {
        fills.add(fill.time());
        const double dy = (n++ % 2 == 0) ? -40.0 : 40.0;
        const auto t0 = Clock::now();
        const double c0 = thread_seconds();
        host::mouse(box, "mousedrag", bx + 3.0, by + dy, Draw);
        const auto t1 = Clock::now();
        host::run_main(); // the repaint after the mouse: refresh and off-screen render
        const auto t2 = Clock::now();
        const double c2 = thread_seconds();
        host::paint(box);
        const auto t3 = Clock::now();
        const double c3 = thread_seconds();
        routed += t1 - t0;
        refreshed += t2 - t1;
        painted += t3 - t2;
        shares.add({std::chrono::duration<double>(t2 - t0).count(), c2 - c0});
        paints.add({std::chrono::duration<double>(t3 - t2).count(), c3 - c2});
    }
    // In real time, and in the main thread's CPU time ("cpu").
    for (const bool cpu : {false, true})
    {
        const std::string prefix = cpu ? "cpu " : "";
        const double f = median_of(cpu ? fills.cpu : fills.wall);
        state.counters[prefix + "fillAll us"] = 1e6 * f;
        state.counters[prefix + "box share/fillAll"] =
            f > 0.0 ? median_of(cpu ? shares.cpu : shares.wall) / f : 0.0;
        state.counters[prefix + "host paint/fillAll"] =
            f > 0.0 ? median_of(cpu ? paints.cpu : paints.wall) / f : 0.0;
    }
    const double count = static_cast<double>(std::max<long>(1, n));
    state.counters["route us"] = microseconds(routed) / count;
    state.counters["refresh us"] = microseconds(refreshed) / count;
    state.counters["host paint us"] = microseconds(painted) / count;
    host::mouse(box, "mouseup", bx + 3.0, by, Draw);
    host::run_main();
    host::take_outlets();
    host::free_box(box);
}
BENCHMARK(BM_RoutedDragToPaintedFrame)->Unit(benchmark::kMicrosecond);

} // namespace
