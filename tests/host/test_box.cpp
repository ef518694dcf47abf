/*
 * Defines and registers a box class whose instances record what the host does to them. Counters
 * and last-seen values sit in the TestBox struct next to the attribute fields, so they can be read
 * without asking the object. Setup builds the class, its methods and its attributes, and publishes
 * the class pointer that the constructor allocates from, so it has to run before a box is made.
 * Lists go straight back out of the outer outlets, while clock and deferred output both leave by
 * the middle one.
 */
#include "tests/host/test_box.h"

#include "host/runtime.h"

#include <string>
#include <thread>

hostclass* test_box_class = nullptr;

namespace
{

// The cast drops the signature, so nothing checks that a handler's parameters fit the argument
// types it is registered with. Lambdas are passed with a leading + because only a function
// pointer, not a closure object, can be cast this way.
template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(f);
}

void* test_new(symbol* /*name*/, long argc, atom* argv)
{
    auto* x = static_cast<TestBox*>(object_alloc(test_box_class));
    if (!x)
    {
        return nullptr;
    }
    dictionary* d = object_dictionaryarg(argc, argv);
    jbox_new(&x->header, 0, argc, argv);
    x->header.firstin = x;
    x->outlets[0] = outlet_new(x, "list");
    x->outlets[1] = outlet_new(x, "list");
    x->outlets[2] = outlet_new(x, "list");
    // The proxy is given the address of x->inlet, the field test_list reads to tell which inlet a
    // list came in by.
    x->proxy = proxy_new(x, 1, &x->inlet);
    // Assigned directly, so this default does not count in mode_sets. It comes before
    // attr_dictionary_process so that a mode given in the dictionary replaces it.
    x->mode = gensym("plain");
    x->clock = clock_new(x, as_method(+[](TestBox* b)
                                      {
                                          ++b->clock_fires;
                                          atom a;
                                          atom_setfloat(&a, host::now());
                                          outlet_list(b->outlets[1], nullptr, 1, &a);
                                      }));
    x->qelem = qelem_new(x, as_method(+[](TestBox* b) { ++b->qelem_runs; }));
    attr_dictionary_process(x, d);
    jbox_ready(&x->header);
    return x;
}

void test_free(TestBox* x)
{
    // The queue element and the clock were created with x as their argument, so they go before the
    // box is torn down.
    qelem_free(x->qelem);
    freeobject(x->clock);
    jgraphics_surface_destroy(x->surface);
    jbox_free(&x->header);
}

// Sends the inlet number out of the rightmost outlet, then the list out of the leftmost.
void test_list(TestBox* x, symbol* /*s*/, long argc, atom* argv)
{
    atom n;
    atom_setlong(&n, x->inlet);
    outlet_list(x->outlets[0], nullptr, 1, &n);
    outlet_list(x->outlets[2], nullptr, argc, argv);
}

void test_arm(TestBox* x, atom_long ms)
{
    clock_fdelay(x->clock, static_cast<double>(ms));
}

void test_later(TestBox* x, symbol* s, long argc, atom* argv)
{
    // The callback runs later from the host's queue, not inside this call. It ignores the symbol
    // and sends only the atoms.
    defer_low(x, as_method(+[](TestBox* b, symbol*, long n, atom* v) {
                  outlet_list(b->outlets[1], nullptr, n, v);
              }),
              s, argc, argv);
}

long test_set_mode(TestBox* x, void* /*attr*/, long argc, atom* argv)
{
    // Counts calls, not changes: two atoms or a number still raise mode_sets but leave mode as it
    // was.
    ++x->mode_sets;
    if (argc == 1 && atom_gettype(argv) == ARG_SYM)
    {
        x->mode = atom_getsym(argv);
    }
    return 0;
}

void* test_notify(TestBox* x, symbol* s, symbol* msg, void* sender, void* data)
{
    ++x->notifications;
    x->last_notification = msg;
    if (msg == gensym("attr_modified"))
    {
        // For this message data is taken as the attribute object and asked for its name. Other
        // messages leave last_attribute at its earlier value.
        x->last_attribute =
            static_cast<symbol*>(object_method_imp(data, gensym("getname"), nullptr, nullptr));
    }
    return reinterpret_cast<void*>(jbox_notify(&x->header, s, msg, sender, data));
}

void test_assist(TestBox* /*x*/, void* /*b*/, long io, long index, char* text)
{
    if (io == ASSIST_INLET || io == ASSIST_OUTLET)
    {
        const std::string t = (io == ASSIST_INLET ? "inlet " : "outlet ") + std::to_string(index);
        strncpy_zero(text, t.c_str(), ASSIST_TEXT_MAX);
    }
}

void test_paint(TestBox* x, object* view)
{
    ++x->paints;
    x->paint_thread = std::hash<std::thread::id>()(std::this_thread::get_id());
    jgraphics* g = patcherview_get_jgraphics(view);
    rect r;
    // Only the width and height are used, since drawing starts at 0, 0 whatever the box's
    // position. The outline comes last so that it lies over the surface.
    jbox_get_rect_for_view(&x->header.ob, view, &r);
    if (x->surface)
    {
        jgraphics_image_surface_draw(g, x->surface, rect{0, 0, r.width, r.height},
                                     rect{0, 0, r.width, r.height});
    }
    jgraphics_set_source_rgba(g, 0.5, 0.5, 0.5, 1);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_stroke(g);
}

void setup()
{
    hostclass* c = class_new("hosttest", as_method(test_new), as_method(test_free),
                             static_cast<long>(sizeof(TestBox)), ARG_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(test_list), "list", ARG_GIMME, 0);
    class_addmethod(c, as_method(test_arm), "arm", ARG_LONG, 0);
    class_addmethod(c, as_method(test_later), "later", ARG_GIMME, 0);
    class_addmethod(c, as_method(test_notify), "notify", ARG_CANT, 0);
    class_addmethod(c, as_method(test_paint), "paint", ARG_CANT, 0);
    class_addmethod(c, as_method(test_assist), "assist", ARG_CANT, 0);
    // Attributes are tied to fields by byte offset, so each type name must match its field's size:
    // "float64" on the float gain would cover 8 bytes where the field has 4.
    class_addattr(c, attr_offset_new("count", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(TestBox, count))));
    class_addattr(c, attr_offset_new("gain", gensym("float32"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(TestBox, gain))));
    class_addattr(c, attr_offset_new("rate", gensym("float64"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(TestBox, rate))));
    class_addattr(c, attr_offset_new("mode", gensym("symbol"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(TestBox, mode))));
    // Looks the attribute up by name, so it must follow the class_addattr for "mode". From here
    // on, setting it goes through test_set_mode.
    object_method_imp(class_attr_get(c, gensym("mode")), gensym("setmethod"), gensym("set"),
                      reinterpret_cast<void*>(test_set_mode));
    class_attr_addattr_format(c, "mode", "label", gensym("symbol"), 0, "s",
                              gensym_tr("Output Mode"));
    class_attr_addattr_parse(c, "mode", "style", gensym("symbol"), 0, "enum");
    class_attr_addattr_parse(c, "mode", "enumvals", gensym("symbol"), 0, "plain fancy");
    class_attr_addattr_parse(c, "mode", "order", gensym("long"), 0, "\"206\"");
    // The count of 4 must match the length of TestBox::colour.
    class_addattr(c, attr_offset_array_new("colour", gensym("float64"), 4, 0, nullptr,
                                           reinterpret_cast<method>(jgraphics_attr_setrgba), 0,
                                           static_cast<long>(offsetof(TestBox, colour))));
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0,
                             "0. 0. 310. 128.");
    class_register(gensym("box"), c);
    test_box_class = c;
}

} // namespace

void test_box_setup()
{
    host::run_setup_once(setup);
}
