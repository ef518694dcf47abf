// The host program's list road behind boxes that came and went: a source whose
// cords led into boxes since freed sends each list as fast as one that never
// had them (the cords go with their box).
#include "host/runtime.h"

#include <benchmark/benchmark.h>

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

} // namespace
