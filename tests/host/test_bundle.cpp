// A plug-in bundle for the host program's tests: class "echo" sends back what
// it gets and, after "later N", the word done from its clock.
#include "host/host_api.h"

namespace
{

// The object header stays first, so that a pointer to an Echo is also a pointer to its object.
struct Echo
{
    object ob;
    void* out;
    hostclock* clock;
};

hostclass* echo_class = nullptr;

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(f);
}

void* echo_new(symbol*, long, atom*)
{
    auto* x = static_cast<Echo*>(object_alloc(echo_class));
    x->out = outlet_new(x, "list");
    // Sends the selector "clock" with the single atom "done", whereas echo_list passes on the
    // selector it received.
    x->clock = clock_new(x, as_method(+[](Echo* e)
                                      {
                                          atom a;
                                          atom_setsym(&a, gensym("done"));
                                          outlet_list(e->out, gensym("clock"), 1, &a);
                                      }));
    return x;
}

void echo_free(Echo* x)
{
    // The clock's callback uses the Echo it was made with, so the clock must not outlive it.
    freeobject(x->clock);
    object_post(x, "freed");
}

void echo_list(Echo* x, symbol* s, long argc, atom* argv)
{
    outlet_list(x->out, s, argc, argv);
}

void echo_later(Echo* x, atom_long ms)
{
    clock_fdelay(x->clock, static_cast<double>(ms));
}

void echo_shout(Echo* x, symbol*, long, atom*)
{
    object_post(x, "shout");
}

} // namespace

int main()
{
    // Stored in echo_class before registration, because echo_new allocates from that pointer.
    echo_class = class_new("echo", as_method(echo_new), as_method(echo_free),
                           static_cast<long>(sizeof(Echo)), ARG_GIMME, 0);
    class_addmethod(echo_class, as_method(echo_list), "list", ARG_GIMME, 0);
    class_addmethod(echo_class, as_method(echo_later), "later", ARG_LONG, 0);
    class_addmethod(echo_class, as_method(echo_shout), "shout", ARG_GIMME, 0);
    class_register(gensym("box"), echo_class);
    // No instance is tied to loading or quitting, so both messages are posted with a null object
    // and the task ignores its argument.
    quittask_install(as_method(+[](void*) { object_post(nullptr, "echo quit"); }), nullptr);
    object_post(nullptr, "echo loaded");
    return 0;
}
