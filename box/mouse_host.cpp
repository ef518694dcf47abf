// The host's mouse and key messages: the panel is drawn at (1, 1) inside the
// box's border, so box pixels are shifted by that border before the panel
// routes them.
#include "box/box_framework.h"
#include "box/box_methods.h"

#include <new>

namespace
{

constexpr double Border = 1.0;

SpectrumMouseFlags flags_of(vectorhistorySt* x)
{
    SpectrumMouseFlags f;
    f.resizerHovered = &x->resizerHovered;
    f.regionHovered = &x->regionHovered;
    return f;
}

void route(vectorhistorySt* x, SpectrumMouse what, double px, double py, long modifiers,
           double dx = 0.0, double dy = 0.0)
{
    if (x->panel == nullptr || !vectorhistory_on_main_thread())
        return;
    // A gesture acts on the views with the data that came before it: a value axis it sets
    // stays until data or a message after it changes it, whenever the refresh runs. Hovering
    // changes no view's data.
    if (what != SpectrumMouse::enter && what != SpectrumMouse::exit && what != SpectrumMouse::move)
        vectorhistory_learn(x);
    // The editors read and write their tracks (and re-lay out) while the list
    // road may be writing them.
    VectorHistoryDataLock lock(x);
    if (x->panel->routeMouse(what, px, py, modifiers, dx, dy, flags_of(x)))
        qelem_set(x->qelemMouseRepaint);
}

// The host's message: one the system gives no memory for is cut short and said so, never
// thrown back to the host.
void from_host(vectorhistorySt* x, const char* message, SpectrumMouse what, double px, double py,
               long modifiers, double dx = 0.0, double dy = 0.0)
{
    try
    {
        route(x, what, px, py, modifiers, dx, dy);
    }
    catch (const std::bad_alloc&)
    {
        vectorhistory_cut_short(x, message);
    }
}

void mousedown(vectorhistorySt* x, object*, double px, double py, long m)
{
    from_host(x, "mousedown", SpectrumMouse::down, px - Border, py - Border, m);
}

void mousedrag(vectorhistorySt* x, object*, double px, double py, long m)
{
    from_host(x, "mousedrag", SpectrumMouse::drag, px - Border, py - Border, m);
}

void mouseup(vectorhistorySt* x, object*, double px, double py, long m)
{
    from_host(x, "mouseup", SpectrumMouse::up, px - Border, py - Border, m);
}

void mouseenter(vectorhistorySt* x, object*, double px, double py, long m)
{
    from_host(x, "mouseenter", SpectrumMouse::enter, px - Border, py - Border, m);
}

void mouseexit(vectorhistorySt* x, object*, double px, double py, long m)
{
    from_host(x, "mouseleave", SpectrumMouse::exit, px - Border, py - Border, m);
}

void mousemove(vectorhistorySt* x, object*, double px, double py, long m)
{
    from_host(x, "mousemove", SpectrumMouse::move, px - Border, py - Border, m);
}

void mousewheel(vectorhistorySt* x, object*, double px, double py, long m, double dx, double dy)
{
    from_host(x, "mousewheel", SpectrumMouse::wheel, px - Border, py - Border, m, dx, dy);
}

void dblclick(vectorhistorySt* x, object*, double px, double py, long m)
{
    from_host(x, "mousedoubleclick", SpectrumMouse::doubleClick, px - Border, py - Border, m);
}

// The two values are a delta, not a point: no border shift.
void mousedragdelta(vectorhistorySt* x, object*, double dx, double dy, long m)
{
    from_host(x, "mousedragdelta", SpectrumMouse::dragDelta, dx, dy, m);
}

long key(vectorhistorySt* x, object*, long code, long m, long character)
{
    if (x->panel == nullptr || !vectorhistory_on_main_thread())
        return 0;
    try
    {
        vectorhistory_learn(x);
        VectorHistoryDataLock lock(x);
        if (x->panel->routeKey(code, m, character))
            qelem_set(x->qelemMouseRepaint);
    }
    catch (const std::bad_alloc&)
    {
        vectorhistory_cut_short(x, "key");
    }
    return 0;
}

} // namespace

void vectorhistory_follow_pointer(vectorhistorySt* x)
{
    double px = 0.0, py = 0.0;
    long m = 0;
    if (x->panel != nullptr && vectorhistory_on_main_thread() &&
        x->panel->pointerRestsOnMovedParts(&px, &py, &m))
        route(x, SpectrumMouse::move, px, py, m);
}

void vectorhistory_mouse_class_init(hostclass* c)
{
    class_addmethod(c, as_method(mousedown), "mousedown", ARG_CANT, 0);
    class_addmethod(c, as_method(mousedrag), "mousedrag", ARG_CANT, 0);
    class_addmethod(c, as_method(mouseup), "mouseup", ARG_CANT, 0);
    class_addmethod(c, as_method(mouseenter), "mouseenter", ARG_CANT, 0);
    class_addmethod(c, as_method(mouseexit), "mouseleave", ARG_CANT, 0);
    class_addmethod(c, as_method(mousemove), "mousemove", ARG_CANT, 0);
    class_addmethod(c, as_method(mousewheel), "mousewheel", ARG_CANT, 0);
    class_addmethod(c, as_method(dblclick), "mousedoubleclick", ARG_CANT, 0);
    class_addmethod(c, as_method(mousedragdelta), "mousedragdelta", ARG_CANT, 0);
    class_addmethod(c, as_method(key), "key", ARG_CANT, 0);
}
