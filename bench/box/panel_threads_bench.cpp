// The list road on a second thread, paced by the clock, while the main thread
// refreshes and paints the panel every 40 ms, its painting thread stopped in the
// middle of a take for 20 ms once a run or not, against the same runs without
// painting, with the default history and with the longest, each list's time split
// into the box's own and what the system took; how long a whole frame
// holds the data lock over a long history; and a drag routed to the filter view up
// to its painted frame.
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
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace panel_threads_bench
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr double ListsPerSecond = 1000.0;
constexpr double RunSeconds = 2.0;
constexpr auto RefreshPeriod = std::chrono::milliseconds(40);
constexpr auto PainterStop = std::chrono::milliseconds(20);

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
        atom_setfloat(&list[i],
                      std::sin(0.002 * static_cast<double>(n) * static_cast<double>(i + 1)));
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

// The main thread's part in a run.
enum class Painter
{
    none,   // serves its queue and empties the outlets' record only
    paints, // refreshes and paints every 40 ms
    stopped // the same, stopped in the middle of a take for 20 ms once, a second in
};

// The painting thread stopped in the middle of its take of a frame, once armed.
std::atomic<vectorhistorySt*> stopBox{nullptr};
std::atomic<bool> stopArmed{false};
std::atomic<long> stopsMade{0};

// Context switches and page faults of this thread so far, and its CPU time.
struct Switches
{
    long voluntary = 0, involuntary = 0, faults = 0;
    double cpu = 0.0;
};
Switches switches()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {u.ru_nvcsw, u.ru_nivcsw, u.ru_minflt + u.ru_majflt, thread_seconds()};
}

// The tail of one kind of work on the list thread: each piece timed from its start to
// its end, in real time and in the thread's CPU time, with the switches between.
struct Tail
{
    double longest = 0.0; // µs
    // µs, the longest piece during which the thread stayed on the processor (no switch of
    // either kind): its own time, and what the machine took unseen (below).
    double longestKept = 0.0;
    double longestCpu = 0.0; // µs of the thread's CPU time, the longest piece's
    // µs, the most a piece kept on the processor lost besides its CPU time: taken by the
    // machine (interrupts) without a switch the thread sees.
    double keptUnseen = 0.0;
    long preempted = 0;          // pieces the system took the processor from (involuntary)
    long waited = 0;             // pieces that slept (a voluntary switch): a wait
    long faulted = 0;            // pieces that took a page fault
    long overMs = 0;             // pieces of more than 1 ms of CPU time
    double longestBlocked = 0.0; // µs, the longest piece that slept
    double cpu = 0.0;            // seconds of CPU time, all pieces

    void add(const Switches& before, const Switches& after, double took)
    {
        const double c = 1e6 * (after.cpu - before.cpu);
        cpu += after.cpu - before.cpu;
        longest = std::max(longest, took);
        longestCpu = std::max(longestCpu, c);
        const bool preempts = after.involuntary != before.involuntary;
        const bool sleeps = after.voluntary != before.voluntary;
        preempted += preempts ? 1 : 0;
        waited += sleeps ? 1 : 0;
        faulted += after.faults != before.faults ? 1 : 0;
        overMs += c > 1000.0 ? 1 : 0;
        if (!preempts && !sleeps)
        {
            longestKept = std::max(longestKept, took);
            keptUnseen = std::max(keptUnseen, took - c);
        }
        if (sleeps)
            longestBlocked = std::max(longestBlocked, took);
    }
    void merge(const Tail& o)
    {
        longest = std::max(longest, o.longest);
        longestKept = std::max(longestKept, o.longestKept);
        longestCpu = std::max(longestCpu, o.longestCpu);
        keptUnseen = std::max(keptUnseen, o.keptUnseen);
        longestBlocked = std::max(longestBlocked, o.longestBlocked);
        preempted += o.preempted;
        waited += o.waited;
        faulted += o.faulted;
        overMs += o.overMs;
        cpu += o.cpu;
    }
};

// Work of a fixed length that touches no memory: the time the machine takes from it is
// the machine's. Its rounds are set once to about a list's CPU time.
double fixed_work(long rounds)
{
    double a = 1.0;
    for (long i = 0; i < rounds; ++i)
    {
        a = a * 1.0000001 + 1e-9;
        benchmark::DoNotOptimize(a);
    }
    return a;
}
long probeRounds = 0;

void stop_painter(vectorhistorySt* box)
{
    if (box != stopBox.load() || !stopArmed.exchange(false))
        return;
    std::this_thread::sleep_for(PainterStop);
    stopsMade.fetch_add(1);
}

struct StreamRun
{
    long lists = 0;
    double p99 = 0.0; // µs from send to return, 99th percentile
    // µs of CPU time, 99.9th percentile: the box's own tail, which the machine's rare
    // thefts of milliseconds do not reach.
    double cpuP999 = 0.0;
    // Each list from its start to its return, its wait for the data lock included.
    Tail list;
    // The fixed work the list thread does after each list, untimed in the list's.
    Tail probe;
    bool inOrder = true;        // each list left the spectrum outlet once, before the next came in
    double cpuPerList = 0.0;    // seconds of the list thread's CPU time
    double worstLag = 0.0;      // µs behind the pace at the start of a list
    double longestWait = 0.0;   // µs waiting for the data lock at the start of a list
    double longestHeldUp = 0.0; // µs, the same where the lock was taken by another thread
    long contended = 0;         // lists that found the lock taken
    long frames = 0;            // refreshes the main thread ran
    long stops = 0;             // times the painting thread was stopped
};

// The load's lists at 1 kHz for 2 s from a second thread; the main thread refreshes and
// paints every 40 ms as `painter` says, else only serves its queue.
StreamRun stream(Painter painter, const Load& load)
{
    const bool painting = painter != Painter::none;
    MorvaneSt* x = make_box(painting ? "painted" : "unpainted", 1280, 800, load.attributes);
    auto* box = reinterpret_cast<object*>(x);
    host::paint(box);
    std::atomic<long> spectra{0};
    host::connect_outlet(box, 0, [&spectra](symbol*, long, atom*) { spectra.fetch_add(1); });
    std::vector<atom> list(static_cast<std::size_t>(load.streams));
    fill_history(x, load, list);
    host::run_main();
    // A full history is learnt before the run, as a panel that has been open a while.
    if (painting)
    {
        vectorhistory_set_dirty(&x->vh);
        vectorhistory_refresh(&x->vh);
        host::paint(box);
    }
    host::take_outlets();
    spectra.store(0);
    const long stopsBefore = stopsMade.load();
    stopBox.store(painter == Painter::stopped ? &x->vh : nullptr);

    StreamRun run;
    std::atomic<bool> done{false};
    const long total = static_cast<long>(ListsPerSecond * RunSeconds);
    std::vector<double> durations(static_cast<std::size_t>(total), 0.0);
    std::vector<double> cpuTimes(static_cast<std::size_t>(total), 0.0);
    const auto begin = Clock::now() + std::chrono::milliseconds(20);
    // Interned before the run: the host's symbol table is shared with the main thread.
    symbol* const listWord = gensym("list");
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
                const Switches before = switches();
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
                host::send(box, 0, listWord, load.streams, list.data());
                // From its start, the wait for the lock included.
                const double took = microseconds(Clock::now() - start);
                const Switches after = switches();
                durations[static_cast<std::size_t>(n)] = took;
                cpuTimes[static_cast<std::size_t>(n)] = 1e6 * (after.cpu - before.cpu);
                run.list.add(before, after, took);
                run.inOrder = run.inOrder && spectra.load() == n + 1;
                const Switches probeBefore = switches();
                const auto probeStart = Clock::now();
                benchmark::DoNotOptimize(fixed_work(probeRounds));
                const double probeTook = microseconds(Clock::now() - probeStart);
                run.probe.add(probeBefore, switches(), probeTook);
            }
            // The thread's, the fixed work's left out.
            run.cpuPerList =
                (thread_seconds() - cpuBegin - run.probe.cpu) / static_cast<double>(total);
            run.longestWait = waited;
            run.lists = spectra.load();
            done.store(true);
        });
    auto next = Clock::now();
    bool armed = false;
    while (!done.load())
    {
        next += RefreshPeriod;
        std::this_thread::sleep_until(next);
        // Once a run, a second in: the frame after this is taken stopped.
        if (painter == Painter::stopped && !armed && next >= begin + std::chrono::seconds(1))
        {
            stopArmed.store(true);
            armed = true;
        }
        host::run_main();
        // The test host records every outlet message; taken each frame, the record stays
        // small, and its growth costs the lists little, as no record costs them in a host.
        host::take_outlets();
        if (painting)
        {
            vectorhistory_set_dirty(&x->vh);
            vectorhistory_refresh(&x->vh);
            host::paint(box);
        }
        ++run.frames;
    }
    road.join();
    stopArmed.store(false);
    stopBox.store(nullptr);
    run.stops = stopsMade.load() - stopsBefore;
    const auto quantile = [total](std::vector<double>& v, double q)
    {
        std::sort(v.begin(), v.end());
        return v[std::min(static_cast<std::size_t>(q * static_cast<double>(total)), v.size() - 1)];
    };
    run.p99 = quantile(durations, 0.99);
    run.cpuP999 = quantile(cpuTimes, 0.999);
    host::run_main();
    host::take_outlets();
    host::free_box(box);
    return run;
}

// Runs of one kind: the longest list and wait of all, medians of the rest.
StreamRun of_all(std::vector<StreamRun> runs)
{
    std::vector<double> p99s, cpus, cpuP999s;
    for (const StreamRun& r : runs)
    {
        p99s.push_back(r.p99);
        cpuP999s.push_back(r.cpuP999);
        cpus.push_back(r.cpuPerList);
    }
    StreamRun m;
    m.lists = runs.front().lists;
    m.p99 = median_of(p99s);
    m.cpuP999 = *std::max_element(cpuP999s.begin(), cpuP999s.end());
    m.cpuPerList = median_of(cpus);
    for (const StreamRun& r : runs)
    {
        m.inOrder = m.inOrder && r.inOrder;
        m.lists = std::min(m.lists, r.lists);
        m.list.merge(r.list);
        m.probe.merge(r.probe);
        m.worstLag = std::max(m.worstLag, r.worstLag);
        m.longestWait = std::max(m.longestWait, r.longestWait);
        m.longestHeldUp = std::max(m.longestHeldUp, r.longestHeldUp);
        m.contended = std::max(m.contended, r.contended);
        m.frames += r.frames;
        m.stops += r.stops;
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
    state.counters[p + " cpu p99.9 us"] = r.cpuP999;
    for (const auto& [of, t] : {std::pair{"", &r.list}, std::pair{" fixed", &r.probe}})
    {
        const std::string q = p + of;
        state.counters[q + " longest us"] = t->longest;
        state.counters[q + " longest kept us"] = t->longestKept;
        state.counters[q + " longest cpu us"] = t->longestCpu;
        state.counters[q + " kept unseen us"] = t->keptUnseen;
        state.counters[q + " longest slept us"] = t->longestBlocked;
        state.counters[q + " preempted lists"] = static_cast<double>(t->preempted);
        state.counters[q + " waited lists"] = static_cast<double>(t->waited);
        state.counters[q + " faulted lists"] = static_cast<double>(t->faulted);
        state.counters[q + " cpu over 1 ms lists"] = static_cast<double>(t->overMs);
    }
    state.counters[p + " worst lag us"] = r.worstLag;
    state.counters[p + " lock wait us"] = r.longestWait;
    state.counters[p + " lock taken wait us"] = r.longestHeldUp;
    state.counters[p + " lock taken lists"] = static_cast<double>(r.contended);
    state.counters[p + " frames"] = static_cast<double>(r.frames);
}

// The fixed work's rounds: as long as the median list's CPU time, without painting.
void calibrate_fixed_work(const Load& load)
{
    MorvaneSt* x = make_box("calibrated", 1280, 800, load.attributes);
    std::vector<atom> list(static_cast<std::size_t>(load.streams));
    fill_history(x, load, list);
    constexpr long Rounds = 20000;
    std::vector<double> lists, works;
    for (long n = 0; n < 200; ++n)
    {
        set_list(list, n);
        const double c0 = thread_seconds();
        morvane_listMethod(x, nullptr, load.streams, list.data());
        const double c1 = thread_seconds();
        benchmark::DoNotOptimize(fixed_work(Rounds));
        const double c2 = thread_seconds();
        lists.push_back(c1 - c0);
        works.push_back(c2 - c1);
    }
    host::run_main();
    host::take_outlets();
    host::free_box(reinterpret_cast<object*>(x));
    const double work = median_of(works);
    probeRounds = work > 0.0 ? std::lround(Rounds * median_of(lists) / work) : Rounds;
}

// The tail: runs of the three kinds follow one another, `runs` of each, so that the
// machine's drifts touch all alike. Each run's longest list while painting, and while
// painting with the painter stopped for 20 ms in the middle of a take, is compared with
// the longest of the run without painting next to it, in three measures: the longest list
// (send to return, its wait for the data lock included: "added"), the longest list the
// thread spent on the processor throughout ("kept added": no switch, voluntary or not) and
// the longest list's CPU time ("cpu added"). Goal: at most 0.1 ms above it in every run
// ("... added us" is the worst run; "... runs over" counts those past 0.1 ms), judged on
// the box's own cost, "kept" and "cpu", with no list that waits ("waited lists": a
// voluntary switch) nor one that finds the data lock taken ("lock taken"). The longest
// list of all ("added") is reported too: the system takes the processor from the list
// thread now and then, for milliseconds, painting or not ("preempted lists").
// On a virtual machine the host may also stop the thread's processor without a switch
// the thread sees, and the time counts as the thread's CPU time: after each list the
// thread does a fixed work as long as a list's CPU time, which touches no memory
// ("fixed ..."): its longest kept and CPU times, and its pieces of more than 1 ms of CPU
// time ("cpu over 1 ms lists"), are what the machine alone adds to a list's in the same
// runs. What the machine's rare thefts do not reach, the 99.9th
// percentile of the lists' CPU times ("cpu p99.9"), shows the box's own tail apart from
// them. The fixed work's runs compared alike ("... fixed kept added us", "... fixed cpu
// runs over") show how far runs differ where the box has no part. Every list passes in
// order.
void streams_while_painting(benchmark::State& state, const Load& load, int runs)
{
    std::vector<StreamRun> plainRuns, paintedRuns, stoppedRuns;
    calibrate_fixed_work(load);
    vectorhistory_taking_frame = stop_painter;
    for (auto _ : state)
        for (int i = 0; i < runs; ++i)
        {
            plainRuns.push_back(stream(Painter::none, load));
            paintedRuns.push_back(stream(Painter::paints, load));
            stoppedRuns.push_back(stream(Painter::stopped, load));
        }
    vectorhistory_taking_frame = nullptr;
    struct Measure
    {
        const char* name;
        double (*of)(const StreamRun&);
    };
    const Measure measures[] = {
        {"", [](const StreamRun& r) { return r.list.longest; }},
        {" kept", [](const StreamRun& r) { return r.list.longestKept; }},
        {" cpu", [](const StreamRun& r) { return r.list.longestCpu; }},
        {" cpu p99.9", [](const StreamRun& r) { return r.cpuP999; }},
        {" fixed kept", [](const StreamRun& r) { return r.probe.longestKept; }},
        {" fixed cpu", [](const StreamRun& r) { return r.probe.longestCpu; }}};
    for (const Measure& m : measures)
        for (const auto& [kind, kindRuns] :
             {std::pair{"painted", &paintedRuns}, std::pair{"stopped", &stoppedRuns}})
        {
            double added = -1e9;
            long over = 0;
            for (std::size_t i = 0; i < plainRuns.size(); ++i)
            {
                const double d = m.of((*kindRuns)[i]) - m.of(plainRuns[i]);
                added = std::max(added, d);
                over += d > 100.0 ? 1 : 0;
            }
            const std::string p = std::string(kind) + m.name;
            state.counters[p + " added us"] = added;
            state.counters[p + " runs over"] = static_cast<double>(over);
        }
    const StreamRun plain = of_all(plainRuns), painted = of_all(paintedRuns),
                    stopped = of_all(stoppedRuns);
    report(state, "plain", plain);
    report(state, "painted", painted);
    report(state, "stopped", stopped);
    state.counters["runs"] = static_cast<double>(plainRuns.size());
    state.counters["stopped stops"] = static_cast<double>(stopped.stops);
    state.counters["cpu ratio"] =
        plain.cpuPerList > 0.0 ? painted.cpuPerList / plain.cpuPerList : 0.0;
    const long total = static_cast<long>(ListsPerSecond * RunSeconds);
    for (const StreamRun* r : {&plain, &painted, &stopped})
        if (r->lists != total || !r->inOrder)
            state.SkipWithError("lists were lost or out of order");
    if (stopped.stops != static_cast<long>(stoppedRuns.size()))
        state.SkipWithError("the painter was not stopped once a run");
}

// 64 streams over the default history, 20 runs of each kind.
void BM_StreamsWhilePainting(benchmark::State& state)
{
    streams_while_painting(state, Load{}, 20);
}
BENCHMARK(BM_StreamsWhilePainting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Two streams at 48 bands per octave over a full history of frames.
Load long_history(long frames)
{
    return Load{2, {"historysize " + std::to_string(frames), "bandsperoctave 48"}, frames};
}

// Over a full history of 65536 frames, 3 runs of each kind: what a list hands over and a
// refresh paints must not grow with the history.
void BM_StreamsWhilePaintingLongHistory(benchmark::State& state)
{
    streams_while_painting(state, long_history(state.range(0)), 3);
}
BENCHMARK(BM_StreamsWhilePaintingLongHistory)
    ->Arg(65536)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// How long a whole frame (what a writer other than a list hands over: a rebuild, a
// reset, an edit) holds the data lock for its copy of the tracks over a full history of
// 65536 frames, with 40 lists between frames (1 kHz painted at 25 frames a second). The
// reference, timed in the same run: one copy of the history's spectra (memcpy). Goal: the
// hold stays a small share of it, in microseconds whatever the history size.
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

// Where the panel was while the history filled and while the lists are timed.
enum class PanelAway
{
    never,       // takes and paints a frame every 40 lists throughout, as an open panel
    whileFilled, // away while the history filled (a closed window), then as an open panel
    always       // never takes a frame (displayupdate 0, nothing redrawn)
};

// The list road alone on one thread over a full history of 65536 frames, with the panel
// taking a frame every 40 lists or not: each list's CPU time, 20000 lists (more than a
// quarter of the history, the room the history and its copies keep in front). The
// reference, timed in the same run: one copy of the history's spectra (memcpy). Goal: no
// list's cost grows with the history ("longest/history copy" far below 1, "lists over
// 1 ms" 0). A list that moves or copies the whole history shows here without the
// machine's noise of the threaded runs.
void BM_ListCostOverLongHistory(benchmark::State& state)
{
    const auto away = static_cast<PanelAway>(state.range(0));
    const Load load = long_history(65536);
    // The list road's cost does not depend on the box's size; a small box paints fast.
    MorvaneSt* x = make_box("long", 310, 128, load.attributes);
    auto* box = reinterpret_cast<object*>(x);
    host::paint(box);
    std::vector<atom> list(static_cast<std::size_t>(load.streams));
    long n = 0;
    const auto frame = [&]
    {
        vectorhistory_set_dirty(&x->vh);
        vectorhistory_refresh(&x->vh);
        host::take_outlets();
    };
    const auto send = [&](bool panel)
    {
        set_list(list, n);
        morvane_listMethod(x, nullptr, load.streams, list.data());
        if (++n % 40 == 0)
        {
            if (panel)
                frame();
            else
                host::take_outlets();
        }
    };
    while (n < load.history)
        send(away == PanelAway::never);
    if (away == PanelAway::whileFilled)
        frame();
    constexpr std::size_t Lists = 20000;
    std::vector<double> cpu(Lists);
    for (auto _ : state)
        for (double& c : cpu)
        {
            const double c0 = thread_seconds();
            send(away != PanelAway::always);
            c = 1e6 * (thread_seconds() - c0);
        }
    VostTrackSt* history = morvane_data(x)->historyTrack().getTrack();
    const std::size_t bytes = static_cast<std::size_t>(history->size) *
                              static_cast<std::size_t>(history->mxRows * history->mxCols) *
                              sizeof(float);
    std::vector<char> reference(bytes);
    std::vector<double> copies;
    for (int k = 0; k < 5; ++k)
    {
        const double c0 = thread_seconds();
        std::memcpy(reference.data(), history->mxData, bytes);
        benchmark::DoNotOptimize(reference.data());
        copies.push_back(1e6 * (thread_seconds() - c0));
    }
    const double copy = median_of(copies);
    const double longest = *std::max_element(cpu.begin(), cpu.end());
    state.counters["list median us"] = median_of(cpu);
    state.counters["list longest us"] = longest;
    state.counters["lists over 1 ms"] = static_cast<double>(
        std::count_if(cpu.begin(), cpu.end(), [](double c) { return c > 1000.0; }));
    state.counters["history copy us"] = copy;
    state.counters["longest/history copy"] = copy > 0.0 ? longest / copy : 0.0;
    host::run_main();
    host::take_outlets();
    host::free_box(box);
}
BENCHMARK(BM_ListCostOverLongHistory)
    ->Arg(static_cast<int>(PanelAway::never))
    ->Arg(static_cast<int>(PanelAway::whileFilled))
    ->Arg(static_cast<int>(PanelAway::always))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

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
} // namespace panel_threads_bench
