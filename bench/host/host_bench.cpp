// The host program's list road behind boxes that came and went: a source whose
// cords led into boxes since freed sends each list as fast as one that never
// had them (the cords go with their box). Freeing a box costs what its own cords
// and attachments cost, however many boxes live: the time a box to free a patch
// stays the same from a thousand boxes to sixteen thousand. A clock fires as
// soon among sixteen thousand armed clocks as among ten (each box has some).
#include "host/runtime.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

struct Source
{
    object ob;
    void* outlet;
};

hostclass* source_class = nullptr;
hostclass* sink_class = nullptr;

void classes_setup()
{
    source_class = class_new(
        "benchsource",
        reinterpret_cast<method>(+[](symbol*, long, atom*) -> void*
                                 {
                                     auto* x = static_cast<Source*>(object_alloc(source_class));
                                     x->outlet = outlet_new(x, "list");
                                     return x;
                                 }),
        nullptr, static_cast<long>(sizeof(Source)), ARG_GIMME, 0);
    class_addmethod(source_class,
                    reinterpret_cast<method>(+[](Source* x, symbol* s, long argc, atom* argv)
                                             { outlet_list(x->outlet, s, argc, argv); }),
                    "list", ARG_GIMME, 0);
    class_register(gensym("box"), source_class);
    sink_class = class_new(
        "benchsink",
        reinterpret_cast<method>(+[](symbol*, long, atom*) { return object_alloc(sink_class); }),
        nullptr, static_cast<long>(sizeof(object)), ARG_GIMME, 0);
    class_addmethod(sink_class, reinterpret_cast<method>(+[](object*, symbol*, long, atom*) {}),
                    "list", ARG_GIMME, 0);
    class_register(gensym("box"), sink_class);
}

object* make(const char* name, const char* classname)
{
    host::BoxRequest r;
    r.name = name;
    r.classname = classname;
    r.width = 10;
    r.height = 10;
    return host::create_box(r);
}

// A list of 16 floats through a source with one live cord, after state.range(0)
// boxes were each made behind it, connected and freed.
void BM_ListPastFreedBoxes(benchmark::State& state)
{
    host::start(host::Mode::Deterministic);
    host::run_setup_once(classes_setup);
    object* source = make("a", "benchsource");
    for (long n = 0; n < state.range(0); ++n)
    {
        object* gone = make("b", "benchsink");
        host::connect(source, 0, gone, 0);
        host::free_box(gone);
    }
    object* sink = make("c", "benchsink");
    host::connect(source, 0, sink, 0);
    std::vector<atom> list(16);
    for (std::size_t i = 0; i < list.size(); ++i)
        atom_setfloat(&list[i], 0.1 * static_cast<double>(i));
    long sent = 0;
    for (auto _ : state)
    {
        host::send(source, 0, gensym("list"), static_cast<long>(list.size()), list.data());
        // The record, taken as the program's listener would print it.
        if (++sent % 1000 == 0)
        {
            state.PauseTiming();
            host::take_outlets();
            state.ResumeTiming();
        }
    }
    host::stop();
}
BENCHMARK(BM_ListPastFreedBoxes)->Arg(0)->Arg(16000)->Unit(benchmark::kMicrosecond);

// Frees a patch of state.range(0) boxes as the program does when it ends, the last
// made first. Each box has a cord into it from one source and one from the box
// made before it, and is attached to its view and to itself, as a UI box is once
// painted. "per_box" is the time a box: compare it across the counts.
void BM_FreeBoxes(benchmark::State& state)
{
    host::start(host::Mode::Deterministic);
    host::run_setup_once(classes_setup);
    object* source = make("a", "benchsource");
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<object*> boxes;
    boxes.reserve(count);
    for (auto _ : state)
    {
        state.PauseTiming();
        boxes.clear();
        for (std::size_t n = 0; n < count; ++n)
        {
            object* box = make(("b" + std::to_string(n)).c_str(), "benchsource");
            host::connect(source, 0, box, 0);
            if (!boxes.empty())
                host::connect(boxes.back(), 0, box, 0);
            object_attach_byptr(box, host::box_view(box));
            object_attach_byptr(box, box);
            boxes.push_back(box);
        }
        state.ResumeTiming();
        for (auto box = boxes.rbegin(); box != boxes.rend(); ++box)
            host::free_box(*box);
    }
    state.counters["per_box"] = benchmark::Counter(static_cast<double>(count),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
    host::stop();
}
BENCHMARK(BM_FreeBoxes)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// One clock that fires every millisecond and arms itself again, among
// state.range(0) clocks armed far ahead: the time of one firing.
void BM_ClockAmongMany(benchmark::State& state)
{
    host::start(host::Mode::Deterministic);
    std::vector<hostclock*> idle;
    for (long n = 0; n < state.range(0); ++n)
    {
        idle.push_back(clock_new(nullptr, reinterpret_cast<method>(+[](void*) {})));
        clock_fdelay(idle.back(), 1e9 + static_cast<double>(n));
    }
    struct Ticking
    {
        hostclock* clock = nullptr;
        long fires = 0;
    } ticking;
    ticking.clock = clock_new(&ticking, reinterpret_cast<method>(+[](Ticking* t)
                                                                 {
                                                                     ++t->fires;
                                                                     clock_fdelay(t->clock, 1);
                                                                 }));
    clock_fdelay(ticking.clock, 1);
    for (auto _ : state)
        host::advance(1);
    if (ticking.fires != static_cast<long>(state.iterations()))
        state.SkipWithError("the clock did not fire once a millisecond");
    freeobject(ticking.clock);
    for (hostclock* c : idle)
        freeobject(c);
    host::stop();
}
BENCHMARK(BM_ClockAmongMany)->Arg(10)->Arg(16000)->Unit(benchmark::kMicrosecond);

} // namespace
