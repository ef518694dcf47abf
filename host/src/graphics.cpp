// UI boxes, patcher views and drawing onto their canvases.
#include "host/src/internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

using namespace host::detail;

// Paints boxes in software onto 32-bit premultiplied ARGB canvases, one canvas per patcher view. A
// redraw request goes through a queue element to redraw_task, which calls paint_box_now for the
// views listed in the box's Instance; the host can also paint at once through paint. paint_box_now
// sizes and clears the canvas, resets the view's graphics context and calls the class's paint
// method, which fetches that context from the view and builds paths, fills, strokes, text or
// images with it. Path calls that run out of memory mark the context as starved, and the view then
// ends up blank instead of half drawn.
struct jsurface
{
    // Not copied: the memory has to stay valid until the surface is destroyed, when freefn, if
    // given, is called with it.
    unsigned char* data = nullptr;
    long width = 0;
    long height = 0;
    // Bytes from the start of one row to the next, at least width * 4; rows may carry padding, so
    // a row is found by stride and not by width.
    long stride = 0;
    surface_free_fn freefn = nullptr;
    void* freearg = nullptr;
};

namespace
{

struct Point
{
    double x, y;
};

struct SubPath
{
    std::vector<Point> points;
    // Makes a stroke join the last point back to the first. A fill joins them either way.
    bool closed = false;
};

} // namespace

struct jgraphics
{
    // Borrowed from the View that holds it, so freeing the context leaves the canvas alone.
    host::Canvas* canvas = nullptr;
    // Kept as the caller gave it, neither limited nor premultiplied; premultiplied() does both
    // when something is drawn.
    double r = 0, g = 0, b = 0, a = 1;
    double line_width = 1;
    // Gathers subpaths until a fill or stroke uses them up. Its last point is also where the next
    // text starts.
    std::vector<SubPath> path;
    // A drawing call of this paint the system gave no memory for: the view is left blank.
    bool starved = false;
};

namespace
{

// Placeholder glyphs: one block per visible character.
constexpr double kGlyphAdvance = 6;
// The line height reported to callers; the block drawn for a glyph is only kGlyphInkHeight rows
// tall.
constexpr double kGlyphHeight = 10;
constexpr int kGlyphInkWidth = 5;
constexpr int kGlyphInkHeight = 7;

// Packs a colour as 0xAARRGGBB with the colour channels scaled by alpha. Red 1 at alpha 0.5 gives
// 127.5, rounded to 128, for both alpha and red: 0x80800000.
std::uint32_t premultiplied(double r, double g, double b, double a)
{
    // NaN counts as 0.
    auto unit = [](double v) { return v > 0 ? std::min(v, 1.0) : 0.0; };
    auto channel = [&unit](double v)
    { return static_cast<std::uint32_t>(std::lround(unit(v) * 255.0)); };
    const double alpha = unit(a);
    return channel(alpha) << 24 | channel(r * alpha) << 16 | channel(g * alpha) << 8 |
           channel(b * alpha);
}

// Source-over of premultiplied pixels.
std::uint32_t over(std::uint32_t src, std::uint32_t dst)
{
    // Both pixels must already be premultiplied. With 0x80800000 over opaque white, inv is 127 and
    // each white channel keeps (255 * 127 + 127) / 255 = 127, so the result is 0xFFFF7F7F.
    const std::uint32_t sa = src >> 24;
    const std::uint32_t inv = 255 - sa;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const std::uint32_t s = (src >> shift) & 0xFF;
        const std::uint32_t d = (dst >> shift) & 0xFF;
        // Adding 127 rounds the division to nearest. The limit of 255 keeps a channel from
        // carrying into the one above it when a source colour exceeds its alpha.
        const std::uint32_t v = std::min<std::uint32_t>(255, s + (d * inv + 127) / 255);
        out |= v << shift;
    }
    return out;
}

// A pixel coordinate limited to [lo, hi]; coordinates may be anything a plug-in draws with.
int pixel(double v, int lo, int hi)
{
    // Saturating first keeps the conversion to int defined for huge values; NaN becomes 0 and is
    // then limited like any other value. lo must not exceed hi.
    return std::clamp(saturate<int>(v), lo, hi);
}

// The largest side of a view's canvas, as the host program allows for boxes.
constexpr int kMaxViewSide = 16384;

int view_side(double size)
{
    // Rounds up so that a fractional size still fits: 100.2 gives 101. Negative and NaN sizes give
    // 0, which makes an empty canvas.
    return pixel(std::ceil(size), 0, kMaxViewSide);
}

bool is_ui(object* box)
{
    // Guards the casts from object to jbox: only classes that went through jbox_initclass have the
    // flag set.
    return box && box->cls && class_data(box->cls)->ui;
}

void blend(host::Canvas& c, int x, int y, std::uint32_t colour)
{
    // Tested before the index is formed, since a negative x would otherwise land in another row or
    // before the buffer.
    if (x < 0 || y < 0 || x >= c.width || y >= c.height)
    {
        return;
    }
    auto& p = c.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) +
                       static_cast<std::size_t>(x)];
    p = over(colour, p);
}

// Pixels of the canvas marked for one paint, kept to the box around them:
// a thin stroke or a small fill costs its own size, not the canvas's.
struct Mask
{
    int x0 = 0, y0 = 0, width = 0, height = 0;
    // One byte per pixel, row by row. It is declared after width and height because its size is
    // computed from them during construction.
    std::vector<std::uint8_t> bits;

    // Pixels x0 .. x1 - 1, y0 .. y1 - 1, already limited to the canvas.
    Mask(int left, int top, int right, int bottom)
        : x0(left), y0(top), width(std::max(0, right - left)), height(std::max(0, bottom - top)),
          bits(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0)
    {
    }
    // Takes canvas coordinates and does no range check: x must lie in x0 .. x0 + width - 1, and y
    // likewise.
    void set(int x, int y)
    {
        bits[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x - x0)] = 1;
    }
};

// Blends each marked pixel once, so a translucent colour doesn't build up where spans of the same
// fill overlap.
void paint_mask(jgraphics* g, const Mask& mask)
{
    host::Canvas& c = *g->canvas;
    const std::uint32_t colour = premultiplied(g->r, g->g, g->b, g->a);
    for (int y = 0; y < mask.height; ++y)
    {
        for (int x = 0; x < mask.width; ++x)
        {
            if (mask.bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.width) +
                          static_cast<std::size_t>(x)])
            {
                blend(c, mask.x0 + x, mask.y0 + y, colour);
            }
        }
    }
}

// The canvas pixels a path's points reach.
Mask path_mask(const jgraphics* g)
{
    const host::Canvas& c = *g->canvas;
    double lx = 0, ly = 0, hx = -1, hy = -1;
    bool any = false;
    for (const SubPath& sp : g->path)
    {
        for (const Point& p : sp.points)
        {
            // A point that is NaN widens nothing.
            if (std::isnan(p.x) || std::isnan(p.y))
            {
                continue;
            }
            // The first usable point sets all four limits; starting from the initial values
            // instead would pull the box towards the origin.
            lx = any ? std::min(lx, p.x) : p.x;
            ly = any ? std::min(ly, p.y) : p.y;
            hx = any ? std::max(hx, p.x) : p.x;
            hy = any ? std::max(hy, p.y) : p.y;
            any = true;
        }
    }
    if (!any)
    {
        return Mask(0, 0, 0, 0);
    }
    // Leaves a margin of a pixel around the points, with right and bottom exclusive: points from 2
    // to 5 give left 1 and right 7, so columns 1 to 6.
    return Mask(pixel(std::floor(lx) - 1, 0, c.width), pixel(std::floor(ly) - 1, 0, c.height),
                pixel(std::ceil(hx) + 2, 0, c.width), pixel(std::ceil(hy) + 2, 0, c.height));
}

// Runs a drawing call of a paint; one the system gives no memory for starves the paint
// (the view is left blank and said so) and drops its path, never throwing back to the
// box that draws.
template <typename Draw> void drawing(jgraphics* g, Draw&& draw)
{
    // After one failure the rest of the paint's path, fill, stroke and text calls do nothing, so
    // no later call draws on top of an incomplete picture.
    if (!g || g->starved)
    {
        return;
    }
    try
    {
        draw();
    }
    catch (const std::bad_alloc&)
    {
        g->starved = true;
        // Swapping with an empty vector gives the memory back, which clear() need not do, and
        // needs no allocation itself.
        std::vector<SubPath>().swap(g->path);
    }
}

// Leaves a view of the box blank until it is painted again, and says so once; a text the
// system has no memory for either is left unsaid.
void leave_blank(object* box, View* v)
{
    // The size goes to 0 together with the pixels, because drawing code trusts width and height to
    // match the buffer.
    std::vector<std::uint32_t>().swap(v->canvas.pixels);
    v->canvas.width = 0;
    v->canvas.height = 0;
    if (v->blankSaid)
    {
        return;
    }
    // Set before the message is built, so a message that fails for lack of memory isn't tried
    // again on every redraw. paint_box_now clears it after a complete paint.
    v->blankSaid = true;
    try
    {
        object_error(nullptr, "a view of box %s not painted: out of memory",
                     host::console_text(host::box_name(box)).c_str());
    }
    catch (const std::bad_alloc&)
    {
    }
}

double segment_distance(Point p, Point a, Point b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Position of the nearest point along the segment, 0 at a and 1 at b. When both ends coincide,
    // t stays 0 and the division by zero is avoided.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    // Keeps the nearest point on the segment. For a (0,0), b (10,0) and p (13,4), t falls from 1.3
    // to 1 and the distance is 5, measured from the end b.
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x;
    const double ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Hands the pixels back through freefn before the record goes. s must not be null;
// jgraphics_surface_destroy checks that.
void surface_free(jsurface* s)
{
    if (s->freefn)
    {
        s->freefn(s->data, s->freearg);
    }
    delete s;
}

void destroy_view(object* o)
{
    // Valid because ob is the first member of View, so both share an address.
    auto* v = reinterpret_cast<View*>(o);
    if (v->box)
    {
        if (Instance* inst = instance(v->box))
        {
            auto& views = inst->views;
            // The box's list holds plain pointers, so the view has to leave it before it is
            // deleted, or a later redraw would paint freed memory.
            views.erase(std::remove(views.begin(), views.end(), v), views.end());
        }
    }
    graphics_free(v->graphics);
    delete v;
}

// A redraw paints the box in every view that shows it.
void redraw_task(void* x)
{
    auto* box = static_cast<object*>(x);
    Instance* inst = instance(box);
    std::vector<View*> views;
    try
    {
        // Paints from a copy, so a paint method that adds or removes a view can't invalidate the
        // loop's iterators. Only copying a real list can run out of memory, which is why the
        // handler may use inst without a check.
        views = inst ? inst->views : std::vector<View*>{};
    }
    catch (const std::bad_alloc&)
    {
        // No memory to list them: none is painted now, and none shows an old picture.
        for (View* v : inst->views)
        {
            leave_blank(box, v);
        }
        return;
    }
    for (View* v : views)
    {
        paint_box_now(box, v);
    }
}

long rect_setter(void* x, void* attr, long argc, atom* argv)
{
    auto* a = static_cast<Attribute*>(attr);
    // Refuses a short list before anything is written, so the rectangle is never half updated.
    // Atoms beyond the fourth are ignored.
    if (argc < 4)
    {
        return 1;
    }
    for (long i = 0; i < 4; ++i)
    {
        const double v = atom_getfloat(argv + i);
        // Stores each value as a double at the attribute's byte offset in the object. With 8-byte
        // doubles, i = 2 writes the width 16 bytes past that offset.
        std::memcpy(static_cast<char*>(x) + a->offset + i * static_cast<long>(sizeof(double)), &v,
                    sizeof v);
    }
    return 0;
}

// Sets a box's rectangle attribute from four floats.
long set_rect_attr(object* box, const char* name, const rect* r)
{
    if (!box || !r)
    {
        return 1;
    }
    atom a[4];
    atom_setfloat(a, r->x);
    atom_setfloat(a + 1, r->y);
    atom_setfloat(a + 2, r->width);
    atom_setfloat(a + 3, r->height);
    // Goes through the named attribute instead of writing the field; the order x, y, width, height
    // matches what rect_setter stores.
    return object_attr_setvalueof(box, gensym(name), 4, a);
}

} // namespace

namespace host::detail
{

jgraphics* graphics_for(host::Canvas* canvas)
{
    auto* g = new jgraphics;
    g->canvas = canvas;
    return g;
}

void graphics_free(jgraphics* g)
{
    delete g;
}

View* new_view_record(int width, int height)
{
    // Freed whole where the system gives no memory for its pixels.
    auto v = std::make_unique<View>();
    // The same name and function are passed wherever an object is tested for being a view, and the
    // test compares the resulting class pointers.
    v->ob.cls = internal_class("patcherview", destroy_view);
    // Limited before the pixel count is computed, so a buffer holds at most 16384 * 16384 pixels,
    // which is 1 GiB.
    v->canvas.width = std::clamp(width, 0, kMaxViewSide);
    v->canvas.height = std::clamp(height, 0, kMaxViewSide);
    v->canvas.pixels.assign(
        static_cast<std::size_t>(v->canvas.width) * static_cast<std::size_t>(v->canvas.height), 0u);
    // The context keeps the address of the canvas inside the record. That address stays good after
    // release(), since the View itself doesn't move.
    v->graphics = graphics_for(&v->canvas);
    return v.release();
}

void show_box(object* box, View* v)
{
    Instance* inst = instance(box);
    if (!inst || !v)
    {
        return;
    }
    // destroy_view uses this link to find the list that the view has to be taken off.
    v->box = box;
    // Added at the end, so the view shown first stays at the front, where box_view looks for it.
    inst->views.push_back(v);
}

void paint_box_now(object* box, View* v)
{
    // Only a UI box starts with the header that holds its rectangle.
    if (!is_ui(box) || !v)
    {
        return;
    }
    auto* b = reinterpret_cast<jbox*>(box);
    // The rectangle is read at every paint, so a resized box gets a canvas of its new size the
    // next time it is painted.
    const int w = view_side(b->patching_rect.width);
    const int h = view_side(b->patching_rect.height);
    try
    {
        // Makes every pixel transparent. Width and height are updated only once this has
        // succeeded, so they don't describe a buffer that was never made.
        v->canvas.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0u);
    }
    catch (const std::bad_alloc&)
    {
        // A view the system gives no memory for shows nothing until it is painted again.
        leave_blank(box, v);
        return;
    }
    v->canvas.width = w;
    v->canvas.height = h;
    // Every paint starts from a fresh context: opaque black, line width 1, no path.
    *v->graphics = jgraphics{};
    // The reset also cleared the canvas pointer, and fills, strokes, text and images do nothing
    // without it.
    v->graphics->canvas = &v->canvas;
    // Counted before the paint method runs, so a paint that ends blank counts too.
    ++v->paints;
    bool starved = false;
    try
    {
        if (method fn = host::find_method(box->cls, "paint"))
        {
            // The view is passed as a plain object; the box gets its context from it with
            // patcherview_get_jgraphics. A class without a paint method leaves the canvas
            // transparent.
            reinterpret_cast<paint_method>(fn)(box, &v->ob);
        }
    }
    catch (const std::bad_alloc&)
    {
        // Covers memory failures thrown by the box's own paint code; those inside path calls were
        // caught by drawing() and show up in graphics->starved.
        starved = true;
    }
    // A paint cut short is no picture: the view is left blank.
    if (starved || v->graphics->starved)
    {
        v->graphics->starved = false;
        std::vector<SubPath>().swap(v->graphics->path);
        leave_blank(box, v);
        return;
    }
    v->blankSaid = false;
}

} // namespace host::detail

namespace
{

// For each pixel row, finds where the edges of all subpaths cross the row's centre line, sorts
// these positions and marks the pixels between each pair. Subpaths share one list, so a rectangle
// inside another leaves a hole.
void fill_path(jgraphics* g)
{
    if (!g || !g->canvas)
    {
        return;
    }
    Mask mask = path_mask(g);
    // Even-odd rule at pixel centres; rows outside the path's box cross nothing.
    std::vector<double> crossings;
    for (int y = mask.y0; y < mask.y0 + mask.height; ++y)
    {
        const double cy = y + 0.5;
        crossings.clear();
        for (const SubPath& sp : g->path)
        {
            const std::size_t n = sp.points.size();
            for (std::size_t i = 0; n > 1 && i < n; ++i)
            {
                const Point a = sp.points[i];
                // The wrap to point 0 adds the closing edge, so open subpaths are filled as if
                // closed.
                const Point b = sp.points[(i + 1) % n];
                // One end counts as on the line and the other must be beyond it, so a corner lying
                // exactly on cy isn't counted twice by the edges that pass through it. Horizontal
                // edges fail both tests, which keeps the division below away from zero.
                if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy))
                {
                    const double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
                    // NaN has no order to sort by.
                    if (!std::isnan(x))
                    {
                        crossings.push_back(x);
                    }
                }
            }
        }
        std::sort(crossings.begin(), crossings.end());
        // Stops before a last crossing without a partner, which can remain when a NaN was left
        // out.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
        {
            // Picks the pixels whose centre lies between the crossings: from 1 to 4, ceil(0.5) = 1
            // and ceil(3.5) = 4, so columns 1, 2 and 3. Shapes that share an edge therefore don't
            // both claim a column.
            const int from = pixel(std::ceil(crossings[i] - 0.5), mask.x0, mask.x0 + mask.width);
            const int to = pixel(std::ceil(crossings[i + 1] - 0.5), mask.x0, mask.x0 + mask.width);
            for (int x = from; x < to; ++x)
            {
                mask.set(x, y);
            }
        }
    }
    paint_mask(g, mask);
    // Filling uses the path up; a box that wants an outline as well has to build the path again
    // before stroking.
    g->path.clear();
}

// Marks the pixels whose centre lies within half the line width of a segment, which gives round
// ends and joints, then blends each one once.
void stroke_path(jgraphics* g)
{
    if (!g || !g->canvas)
    {
        return;
    }
    host::Canvas& c = *g->canvas;
    // At least half a pixel, so a width of 0 still shows. At half 0.5, a line from (0,2) to (4,2)
    // reaches centres 1.5 and 2.5 and paints rows 1 and 2, columns 0 to 3.
    const double half = std::max(0.5, g->line_width / 2);
    // The pixels the segments reach, each painted once however many reach it.
    std::vector<std::size_t> marked;
    for (const SubPath& sp : g->path)
    {
        const std::size_t n = sp.points.size();
        // An open subpath has one segment fewer than points. The test for n > 0 keeps the unsigned
        // subtraction from wrapping.
        const std::size_t segments = sp.closed ? n : (n > 0 ? n - 1 : 0);
        for (std::size_t i = 0; i < segments; ++i)
        {
            const Point a = sp.points[i];
            const Point b = sp.points[(i + 1) % n];
            const int x0 = pixel(std::floor(std::min(a.x, b.x) - half), 0, c.width);
            // The upper limits are inclusive and may drop to -1, so a segment wholly left of or
            // above the canvas leaves the loops empty instead of touching column or row 0.
            const int x1 = pixel(std::ceil(std::max(a.x, b.x) + half), -1, c.width - 1);
            const int y0 = pixel(std::floor(std::min(a.y, b.y) - half), 0, c.height);
            const int y1 = pixel(std::ceil(std::max(a.y, b.y) + half), -1, c.height - 1);
            for (int y = y0; y <= y1; ++y)
            {
                for (int x = x0; x <= x1; ++x)
                {
                    if (segment_distance(Point{x + 0.5, y + 0.5}, a, b) <= half)
                    {
                        marked.push_back(static_cast<std::size_t>(y) *
                                             static_cast<std::size_t>(c.width) +
                                         static_cast<std::size_t>(x));
                    }
                }
            }
        }
    }
    // Neighbouring segments both reach the pixels at their joint. Without dropping the repeats, a
    // translucent line would be darker there.
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    const std::uint32_t colour = premultiplied(g->r, g->g, g->b, g->a);
    for (const std::size_t i : marked)
    {
        c.pixels[i] = over(colour, c.pixels[i]);
    }
    g->path.clear();
}

void show_text_at(jgraphics* g, const char* text)
{
    if (!g || !g->canvas || !text)
    {
        return;
    }
    Point at{0, 0};
    if (!g->path.empty() && !g->path.back().points.empty())
    {
        // Text starts at the last point of the path, as left by move_to, line_to or earlier text,
        // or at 0, 0 when there is none.
        at = g->path.back().points.back();
    }
    const std::uint32_t colour = premultiplied(g->r, g->g, g->b, g->a);
    host::Canvas& c = *g->canvas;
    const double baseline = std::floor(at.y);
    // The blocks stand on the baseline: text at y = 20 fills rows 13 to 19.
    const int top = pixel(baseline - kGlyphInkHeight, 0, c.height);
    const int bottom = pixel(baseline, 0, c.height);
    for (std::size_t i = 0; text[i] != '\0'; ++i)
    {
        // Whitespace leaves a gap but still takes its advance, because positions come from the
        // index i. The cast matters, as isspace is undefined for negative char values.
        if (std::isspace(static_cast<unsigned char>(text[i])))
        {
            continue;
        }
        // Steps by byte, so a character of several UTF-8 bytes draws several blocks. From x = 10
        // the second block starts at 16.
        const double left = std::floor(at.x + static_cast<double>(i) * kGlyphAdvance);
        const int x0 = pixel(left, 0, c.width);
        const int x1 = pixel(left + kGlyphInkWidth, 0, c.width);
        for (int y = top; y < bottom; ++y)
        {
            for (int x = x0; x < x1; ++x)
            {
                blend(c, x, y, colour);
            }
        }
    }
    const double end = at.x + static_cast<double>(std::strlen(text)) * kGlyphAdvance;
    // Leaves the pen after the text so that another call continues there: two characters from x =
    // 10 end at 22. A single point adds nothing to a fill or stroke.
    g->path.push_back(SubPath{{Point{end, at.y}}, false});
}

} // namespace

extern "C"
{

    void jbox_initclass(hostclass* c, long /*flags*/)
    {
        if (!c)
        {
            return;
        }
        // From here on is_ui accepts objects of the class and casts them to jbox, so the class's
        // struct must begin with a jbox.
        class_data(c)->ui = true;
        for (const char* name : {"patching_rect", "presentation_rect"})
        {
            // An offset from the start of the object, which rect_setter adds to the object's
            // address.
            const long offset = std::strcmp(name, "patching_rect") == 0
                                    ? static_cast<long>(offsetof(jbox, patching_rect))
                                    : static_cast<long>(offsetof(jbox, presentation_rect));
            class_addattr(c,
                          attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr,
                                                reinterpret_cast<method>(rect_setter), 0, offset));
        }
    }

    long jbox_new(jbox* b, long /*flags*/, long argc, atom* argv)
    {
        if (!b)
        {
            return 1;
        }
        // The rectangle comes from the saved dictionary if it holds one, else from the class's
        // default, else from these values.
        rect r{0, 0, 100, 100};
        std::vector<atom> values = host::class_subattribute(b->ob.cls, "patching_rect", "default");
        long count = static_cast<long>(values.size());
        // Points into values, which therefore has to live until the rectangle has been read.
        atom* given = values.data();
        if (dictionary* d = object_dictionaryarg(argc, argv))
        {
            long n = 0;
            atom* saved = nullptr;
            if (dictionary_getatoms(d, gensym("patching_rect"), &n, &saved) == 0)
            {
                count = n;
                given = saved;
            }
        }
        if (count >= 4)
        {
            r = rect{atom_getfloat(given), atom_getfloat(given + 1), atom_getfloat(given + 2),
                     atom_getfloat(given + 3)};
        }
        b->patching_rect = r;
        b->presentation_rect = r;
        if (Instance* inst = instance(b))
        {
            // Keeps one queue element per box, even if this runs again for the same object.
            if (!inst->redraw)
            {
                inst->redraw = qelem_new(b, reinterpret_cast<method>(redraw_task));
            }
        }
        return 0;
    }

    void jbox_ready(jbox* b)
    {
        if (Instance* inst = instance(b))
        {
            inst->ready = true;
        }
    }

    void jbox_free(jbox* b)
    {
        if (Instance* inst = instance(b))
        {
            if (inst->redraw)
            {
                // The element carries the box as its argument, so it has to go before the box
                // does. Clearing the pointer makes a second call harmless.
                qelem_free(inst->redraw);
                inst->redraw = nullptr;
            }
        }
    }

    void jbox_redraw(jbox* b)
    {
        if (Instance* inst = instance(b))
        {
            // Doesn't paint here: the queue element later runs redraw_task, which paints every
            // view of the box.
            qelem_set(inst->redraw);
        }
    }

    long jbox_notify(jbox* /*b*/, symbol* /*s*/, symbol* /*msg*/, void* /*sender*/, void* /*data*/)
    {
        return 0;
    }

    // Gives the patching rectangle whichever view is asked about. On failure it returns 1 and
    // leaves r untouched.
    long jbox_get_rect_for_view(object* box, object* /*patcherview*/, rect* r)
    {
        if (!is_ui(box) || !r)
        {
            return 1;
        }
        *r = reinterpret_cast<jbox*>(box)->patching_rect;
        return 0;
    }

    long jbox_set_patching_rect(object* box, const rect* r)
    {
        return set_rect_attr(box, "patching_rect", r);
    }

    long jbox_set_presentation_rect(object* box, const rect* r)
    {
        return set_rect_attr(box, "presentation_rect", r);
    }

    jgraphics* patcherview_get_jgraphics(object* patcherview)
    {
        // The class is compared before the cast, so any other kind of object gives null instead of
        // being read as a View.
        if (!patcherview || patcherview->cls != internal_class("patcherview", destroy_view))
        {
            return nullptr;
        }
        return reinterpret_cast<View*>(patcherview)->graphics;
    }

    long patcherview_get_locked(object* patcherview)
    {
        if (!patcherview || patcherview->cls != internal_class("patcherview", destroy_view))
        {
            return 0;
        }
        return reinterpret_cast<View*>(patcherview)->locked ? 1 : 0;
    }

    void jmouse_setcursor(object* patcherview, object* /*box*/, long cursortype)
    {
        if (patcherview && patcherview->cls == internal_class("patcherview", destroy_view))
        {
            reinterpret_cast<View*>(patcherview)->cursor = cursortype;
        }
    }

    jsurface* jgraphics_image_surface_create_for_data(unsigned char* data, long format, long width,
                                                      long height, long stride,
                                                      surface_free_fn freefn, void* freearg)
    {
        // Rows must hold 4 bytes a pixel, so a width of 10 needs a stride of at least 40. On a
        // null return freefn hasn't been called, and the data still belongs to the caller.
        if (!data || format != JGRAPHICS_FORMAT_ARGB32 || width < 0 || height < 0 ||
            stride < width * 4)
        {
            return nullptr;
        }
        auto* s = new (std::nothrow) jsurface;
        if (!s)
        {
            return nullptr;
        }
        s->data = data;
        s->width = width;
        s->height = height;
        s->stride = stride;
        s->freefn = freefn;
        s->freearg = freearg;
        return s;
    }

    unsigned char* jgraphics_image_surface_get_data(jsurface* s)
    {
        return s ? s->data : nullptr;
    }
    long jgraphics_image_surface_get_width(jsurface* s)
    {
        return s ? s->width : 0;
    }
    long jgraphics_image_surface_get_height(jsurface* s)
    {
        return s ? s->height : 0;
    }

    void jgraphics_surface_destroy(jsurface* s)
    {
        if (s)
        {
            surface_free(s);
        }
    }

    // Draws the src part of a surface into dst, taking for each canvas pixel the one source pixel
    // under its centre, without smoothing. Source pixels are used as premultiplied values, and the
    // current colour and path play no part.
    void jgraphics_image_surface_draw(jgraphics* g, jsurface* s, rect src, rect dst)
    {
        if (!g || !s || !g->canvas || dst.width <= 0 || dst.height <= 0)
        {
            return;
        }
        host::Canvas& c = *g->canvas;
        // Source pixels per canvas pixel; the early return for an empty dst keeps the division
        // from zero.
        const double sx = src.width / dst.width;
        const double sy = src.height / dst.height;
        const int x0 = pixel(std::floor(dst.x), 0, c.width);
        const int y0 = pixel(std::floor(dst.y), 0, c.height);
        const int x1 = pixel(std::ceil(dst.x + dst.width), 0, c.width);
        const int y1 = pixel(std::ceil(dst.y + dst.height), 0, c.height);
        // Unscaled at whole pixels (how boxes draw their images): each canvas
        // pixel takes the source pixel a fixed distance away, and opaque or
        // empty source pixels need no arithmetic.
        const bool whole = sx == 1.0 && sy == 1.0 && dst.x == std::floor(dst.x) &&
                           dst.y == std::floor(dst.y) && src.x == std::floor(src.x) &&
                           src.y == std::floor(src.y) && std::abs(src.x - dst.x) < 1e9 &&
                           std::abs(src.y - dst.y) < 1e9;
        // The limit of 1e9 on the distances keeps the casts to long below in range even where long
        // has 32 bits.
        if (whole)
        {
            // Added to a canvas column to get its source column: with src.x = 4 and dst.x = 10, dx
            // is -6 and column 10 reads column 4.
            const long dx = static_cast<long>(src.x - dst.x);
            const long dy = static_cast<long>(src.y - dst.y);
            for (int y = y0; y < y1; ++y)
            {
                const long py = y + dy;
                const double v = static_cast<double>(py) + 0.5;
                if (py < 0 || py >= s->height || v < src.y || v >= src.y + src.height)
                {
                    continue;
                }
                // Canvas columns whose source column lies in the surface and the source rectangle.
                // Saturated: a source rectangle may lie far off with its destination.
                const auto ddx = static_cast<double>(dx);
                // Continuing that example with a width of 8 and a surface 16 wide, from is max(10,
                // 6, 10) = 10 and to is min(18, 22, 18) = 18. Settling the range here spares the
                // loop a test for each pixel.
                const long from = std::max<long>({x0, -dx, saturate<long>(src.x - ddx)});
                const long to = std::min<long>(
                    {x1, s->width - dx, saturate<long>(std::ceil(src.x + src.width - 0.5) - ddx)});
                const unsigned char* row = s->data + py * s->stride;
                std::uint32_t* out = c.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width);
                const auto at = [&](long x)
                {
                    std::uint32_t p = 0;
                    // Copied byte by byte into the integer because the caller's data need not be
                    // aligned for 32-bit reads.
                    std::memcpy(&p, row + (x + dx) * 4, sizeof p);
                    return p;
                };
                for (long x = from; x < to;)
                {
                    // A run of opaque pixels is copied at once.
                    long end = x;
                    while (end < to && (at(end) >> 24) == 255)
                    {
                        ++end;
                    }
                    if (end > x)
                    {
                        std::memcpy(out + x, row + (x + dx) * 4,
                                    static_cast<std::size_t>(end - x) * sizeof(std::uint32_t));
                        x = end;
                        continue;
                    }
                    const std::uint32_t p = at(x);
                    // Blending an all-zero pixel would give back the canvas pixel unchanged, so
                    // skipping it loses nothing.
                    if (p != 0)
                    {
                        out[x] = over(p, out[x]);
                    }
                    ++x;
                }
            }
            return;
        }
        for (int y = y0; y < y1; ++y)
        {
            // Maps the centre of the canvas row into the source. At a scale of 2 with both
            // rectangles at 0, row 0 gives 0.5 * 2 = 1 and reads source row 1.
            const double v = src.y + (y + 0.5 - dst.y) * sy;
            const long py = saturate<long>(std::floor(v));
            // Checks both the surface and the source rectangle, since the rectangle may reach past
            // the surface.
            if (py < 0 || py >= s->height || v < src.y || v >= src.y + src.height)
            {
                continue;
            }
            for (int x = x0; x < x1; ++x)
            {
                const double u = src.x + (x + 0.5 - dst.x) * sx;
                const long px = saturate<long>(std::floor(u));
                if (px < 0 || px >= s->width || u < src.x || u >= src.x + src.width)
                {
                    continue;
                }
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, s->data + py * s->stride + px * 4, sizeof pixel);
                blend(c, x, y, pixel);
            }
        }
    }

    void jgraphics_set_source_rgba(jgraphics* g, double r, double gr, double b, double a)
    {
        if (g)
        {
            // The colour is read when something is drawn, so one set after building a path still
            // applies to its fill.
            g->r = r;
            g->g = gr;
            g->b = b;
            g->a = a;
        }
    }

    void jgraphics_set_line_width(jgraphics* g, double width)
    {
        if (g)
        {
            // The argument order matters: with 0.0 first, a NaN width compares false and gives 0.
            g->line_width = std::max(0.0, width);
        }
    }

    void jgraphics_new_path(jgraphics* g)
    {
        if (g)
        {
            // Also forgets the text position, so text shown next starts at 0, 0 unless a move_to
            // comes first.
            g->path.clear();
        }
    }

    void jgraphics_move_to(jgraphics* g, double x, double y)
    {
        drawing(g, [&] { g->path.push_back(SubPath{{Point{x, y}}, false}); });
    }

    void jgraphics_line_to(jgraphics* g, double x, double y)
    {
        drawing(g,
                [&]
                {
                    // With no open subpath to extend, as after a rectangle, the point only starts
                    // a new one and no line is drawn to it.
                    if (g->path.empty() || g->path.back().closed)
                    {
                        g->path.push_back(SubPath{{Point{x, y}}, false});
                        return;
                    }
                    g->path.back().points.push_back(Point{x, y});
                });
    }

    void jgraphics_rectangle(jgraphics* g, double x, double y, double w, double h)
    {
        drawing(
            g,
            [&] {
                g->path.push_back(SubPath{{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, true});
            });
    }

    void jgraphics_fill(jgraphics* g)
    {
        drawing(g, [&] { fill_path(g); });
    }

    void jgraphics_stroke(jgraphics* g)
    {
        drawing(g, [&] { stroke_path(g); });
    }

    void jgraphics_text_measure(jgraphics* /*g*/, const char* text, double* width, double* height)
    {
        // Counts bytes and uses the same advance as show_text_at, so the measured width equals how
        // far the pen moves.
        const double n = text ? static_cast<double>(std::strlen(text)) : 0.0;
        if (width)
        {
            *width = n * kGlyphAdvance;
        }
        if (height)
        {
            *height = kGlyphHeight;
        }
    }

    void jgraphics_show_text(jgraphics* g, const char* text)
    {
        drawing(g, [&] { show_text_at(g, text); });
    }

    long jgraphics_attr_setrgba(void* x, void* attr, long argc, atom* argv)
    {
        auto* a = static_cast<Attribute*>(attr);
        if (!x || !a || argc < 3)
        {
            return 1;
        }
        // Alpha stays 1 when only three values are given. All four doubles are written, so the
        // field at the attribute's offset must have room for them.
        double values[4] = {0, 0, 0, 1};
        for (long i = 0; i < std::min(argc, 4L); ++i)
        {
            values[i] = atom_getfloat(argv + i);
        }
        std::memcpy(static_cast<char*>(x) + a->offset, values, sizeof values);
        return 0;
    }
}

namespace host
{

object* box_view(object* box)
{
    Instance* inst = detail::instance(box);
    // Null when the box has no instance record or isn't shown in a view; otherwise the view that
    // was added first.
    return inst && !inst->views.empty() ? &inst->views.front()->ob : nullptr;
}

std::vector<object*> box_views(object* box)
{
    std::vector<object*> views;
    if (Instance* inst = detail::instance(box))
    {
        for (View* v : inst->views)
        {
            views.push_back(&v->ob);
        }
    }
    return views;
}

object* add_box_view(object* box)
{
    if (!is_ui(box) || !detail::instance(box))
    {
        return nullptr;
    }
    auto* b = reinterpret_cast<jbox*>(box);
    // The new canvas is transparent; the box appears on it only after a paint or redraw.
    View* v = new_view_record(view_side(b->patching_rect.width), view_side(b->patching_rect.height));
    show_box(box, v);
    return &v->ob;
}

const Canvas& view_canvas(object* view)
{
    // Needs a real view, as nothing is checked here. The reference is to the live canvas, so the
    // next paint changes what it shows.
    return reinterpret_cast<View*>(view)->canvas;
}

void set_view_locked(object* view, bool locked)
{
    if (view)
    {
        reinterpret_cast<View*>(view)->locked = locked;
    }
}

long view_cursor(object* view)
{
    return view ? reinterpret_cast<View*>(view)->cursor : 0;
}

long view_paint_count(object* view)
{
    return view ? reinterpret_cast<View*>(view)->paints : 0;
}

const Canvas& paint(object* box)
{
    return paint(box, box_view(box));
}

const Canvas& paint(object* box, object* view)
{
    if (!is_ui(box) || !view || view->cls != internal_class("patcherview", destroy_view))
    {
        // Static so that the returned reference stays valid after the call; callers see a canvas
        // of size 0.
        static const Canvas none;
        return none;
    }
    // Paints at once, without going through the redraw queue, so the returned canvas already holds
    // the result.
    paint_box_now(box, reinterpret_cast<View*>(view));
    return view_canvas(view);
}

bool is_ui_box(object* box)
{
    return is_ui(box);
}

void resize_box(object* box, double width, double height)
{
    if (!is_ui(box))
    {
        return;
    }
    // Works on a copy of the whole rectangle, so the box keeps its position while its size
    // changes.
    rect r = reinterpret_cast<jbox*>(box)->patching_rect;
    r.width = width;
    r.height = height;
    jbox_set_patching_rect(box, &r);
    // Sent after the rectangle is set, so whoever handles it finds the new size in place.
    object_notify(box, gensym("endtransaction"), nullptr);
}

} // namespace host
