/*
 * Paints the toolbar's tool and interface icons as vector shapes and hands each back as an image.
 * pictures() lists what can be painted; draw() takes one of its rows, uses the subject to look up
 * one or two layers, and paints them in order. The painters work on a shared grid of 24 by 24
 * units with y running down, and know neither the pixel size nor the orientation: draw() supplies
 * both through a transform. The layer tables are indexed by enum value, so their row order has to
 * follow the enums. Nothing mutable is kept between calls.
 */
#include "editors/framework/widgets/ToolbarArtwork.h"

#include <cmath>
#include <functional>
#include <iterator>

namespace ToolbarArtwork
{
// In a row, the first flag tells whether the subject is a tool or an interface kind, the second
// whether the picture is for a vertical container, and the last two numbers are pixel width and
// height. Sizes are spelled out row by row, not derived: markers goes from 69 x 70 to 70 x 69 when
// vertical, while the lock stays 87 x 85.
const std::vector<Picture>& pictures()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<Picture> list = {
        {"edit_tool.png", true, DralTypes::tool_edit, false, 50, 50},
        {"edit_tool_v.png", true, DralTypes::tool_edit, true, 50, 50},
        {"draw_tool.png", true, DralTypes::tool_draw, false, 50, 50},
        {"draw_tool_v.png", true, DralTypes::tool_draw, true, 50, 50},
        {"scroll_zoom_tool.png", true, DralTypes::tool_scrollzoom, false, 82, 82},
        {"cursor_tool.png", true, DralTypes::tool_cursor, false, 91, 91},
        {"cursor_tool_v.png", true, DralTypes::tool_cursor, true, 91, 91},
        {"region_tool.png", true, DralTypes::tool_region, false, 87, 85},
        {"lock_tool.png", true, DralTypes::tool_lock, false, 87, 85},
        {"lock_tool_v.png", true, DralTypes::tool_lock, true, 87, 85},
        {"bpf.png", false, DralTypes::bpf, false, 50, 50},
        {"bpf_v.png", false, DralTypes::bpf, true, 50, 50},
        {"info.png", false, DralTypes::info, false, 87, 89},
        {"info_v.png", false, DralTypes::info, true, 89, 87},
        {"markers.png", false, DralTypes::markers, false, 69, 70},
        {"markers_v.png", false, DralTypes::markers, true, 70, 69},
        {"matrix.png", false, DralTypes::matrix, false, 96, 95},
        {"multibpf.png", false, DralTypes::multibpf, false, 50, 50},
        {"multibpf_v.png", false, DralTypes::multibpf, true, 50, 50},
        {"multiwave.png", false, DralTypes::multiwave, false, 108, 106},
        {"multiwave_v.png", false, DralTypes::multiwave, true, 106, 108},
        {"pixels.png", false, DralTypes::pixels, false, 100, 100},
        {"pixels_v.png", false, DralTypes::pixels, true, 100, 100},
        {"scatterplot.png", false, DralTypes::scatterplot, false, 50, 50},
        {"scatterplot_v.png", false, DralTypes::scatterplot, true, 50, 50},
        {"score.png", false, DralTypes::score, false, 24, 24},
        {"score_v.png", false, DralTypes::score, true, 24, 24},
        {"sonogram.png", false, DralTypes::sonogram, false, 100, 100},
        {"sonogram_v.png", false, DralTypes::sonogram, true, 100, 100},
        {"spline.png", false, DralTypes::spline, false, 147, 146},
        {"spline_v.png", false, DralTypes::spline, true, 146, 147},
        {"summary.png", false, DralTypes::summary, false, 87, 85},
        {"summary_v.png", false, DralTypes::summary, true, 85, 87},
        {"traces.png", false, DralTypes::traces, false, 50, 50},
        {"traces_v.png", false, DralTypes::traces, true, 50, 50},
        {"wave.png", false, DralTypes::wave, false, 110, 109},
        {"wave_v.png", false, DralTypes::wave, true, 109, 110},
    };
    return list;
}

namespace
{
using P = juce::Point<float>;

// One palette for all pictures.
const juce::Colour ink{0xff26303a};
const juce::Colour grey{0xff8d99a6};
const juce::Colour paper{0xffffffff};
// Light fill that sits behind ink: the region's shading, the lens and the table's header row.
const juce::Colour tint{0xffb9d3f3};
const juce::Colour blue{0xff2c6bd0};
const juce::Colour orange{0xffe67e14};
const juce::Colour green{0xff2a9a55};
const juce::Colour red{0xffd83b2d};
const juce::Colour wood{0xfff3d29e};

// Two weights, in grid units: lines (curves, traces, ticks, glyph strokes) and rules
// (frames, grids, staff lines, edges of filled shapes).
constexpr float line = 2.0f;
// Widths are in grid units, so they grow with the picture: a rule is one pixel at a side of 24 and
// about 4.6 pixels at a side of 110.
constexpr float rule = 1.0f;

constexpr float pi = juce::MathConstants<float>::pi;

// Cold to hot, as the sonogram and pixels editors colour their values.
juce::Colour heat(float v)
{
    // Seven stops make six intervals; the factor 6 and the limit 5 below depend on that count and
    // must change with it.
    static const juce::Colour stops[] = {juce::Colour(0xff1d2a6b), juce::Colour(0xff2c62b8),
                                         juce::Colour(0xff2fa6c4), juce::Colour(0xff6cc46a),
                                         juce::Colour(0xfff2d13a), juce::Colour(0xfff08a24),
                                         juce::Colour(0xffd8402f)};
    // Clamping matters: the sonogram adds its floor to a peak and can pass 1. Its column 7, row 4
    // gives about 0.997 + 0.03.
    const float x = juce::jlimit(0.0f, 1.0f, v) * 6.0f;
    // The limit keeps k + 1 inside the array. A value of 1 gives x = 6, which would otherwise
    // select stop 6 and read a seventh that does not exist; with k = 5 the fraction is 1 and the
    // last stop comes out.
    const int k = juce::jmin(5, static_cast<int>(x));
    // The fraction of x blends the two neighbours: 0.45 gives x = 2.7, so 70% of the way from stop
    // 2 to stop 3.
    return stops[k].interpolatedWith(stops[k + 1], x - static_cast<float>(k));
}

// Joins the points in list order and leaves the path open. An empty list gives an empty path.
juce::Path polyline(std::initializer_list<P> points)
{
    juce::Path p;
    bool first = true;
    for (const P& q : points)
    {
        // The first point has to open the sub-path: a JUCE path that begins with lineTo starts
        // from the origin, which would add a stray line from the corner.
        if (first)
            p.startNewSubPath(q);
        else
            p.lineTo(q);
        first = false;
    }
    return p;
}

juce::Path polygon(std::initializer_list<P> points)
{
    juce::Path p = polyline(points);
    // Filling closes a shape anyway, but stroking does not: without this the outlines of the
    // pencil and the pointer would lack their last edge and its mitred corner.
    p.closeSubPath();
    return p;
}

// y(x) sampled finely from x0 to x1.
juce::Path curve(float x0, float x1, const std::function<float(float)>& y)
{
    juce::Path p;
    p.startNewSubPath(x0, y(x0));
    // Steps of a quarter unit are about half a pixel at a side of 50 and just over one at 110. The
    // strict test leaves the end to the line after the loop, which lands exactly on x1 even when
    // the span is not a multiple of the step.
    for (float x = x0 + 0.25f; x < x1; x += 0.25f)
        p.lineTo(x, y(x));
    p.lineTo(x1, y(x1));
    return p;
}

// The default rounded cap reaches half the width past each end point. Callers that need a line to
// stop exactly at its coordinates pass butt; square also overshoots by half the width. Note that
// the cap comes before the joint here, the reverse of juce::PathStrokeType.
void stroke(juce::Graphics& g, const juce::Path& p, juce::Colour c, float width,
            juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded,
            juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved)
{
    g.setColour(c);
    g.strokePath(p, juce::PathStrokeType(width, joint, cap));
}

void fill(juce::Graphics& g, const juce::Path& p, juce::Colour c)
{
    g.setColour(c);
    g.fillPath(p);
}

void dot(juce::Graphics& g, P centre, float radius, juce::Colour c)
{
    g.setColour(c);
    g.fillEllipse(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

void bar(juce::Graphics& g, float x, float y, float w, float h, juce::Colour c)
{
    g.setColour(c);
    // The float rectangle keeps positions such as 11.25; the fillRect that takes four numbers
    // works in ints and would cut the fraction off before the grid is scaled.
    g.fillRect(juce::Rectangle<float>(x, y, w, h));
}

// ---------------------------------------------------------------- tools

// A four-way move cross around a selected point's square handle.
void editTool(juce::Graphics& g)
{
    // Both shafts run one unit under the arrowheads painted next, the head's base being at 6 and
    // the shaft's end at 5, so no seam shows between them.
    stroke(g, polyline({{12.0f, 5.0f}, {12.0f, 19.0f}}), ink, line, juce::PathStrokeType::butt);
    stroke(g, polyline({{5.0f, 12.0f}, {19.0f, 12.0f}}), ink, line, juce::PathStrokeType::butt);
    fill(g, polygon({{12.0f, 1.0f}, {16.0f, 6.0f}, {8.0f, 6.0f}}), ink);
    fill(g, polygon({{12.0f, 23.0f}, {8.0f, 18.0f}, {16.0f, 18.0f}}), ink);
    fill(g, polygon({{1.0f, 12.0f}, {6.0f, 8.0f}, {6.0f, 16.0f}}), ink);
    fill(g, polygon({{23.0f, 12.0f}, {18.0f, 16.0f}, {18.0f, 8.0f}}), ink);
    bar(g, 8.0f, 8.0f, 8.0f, 8.0f, ink);
    // Inset by one unit on each side, which leaves the ink square beneath as the handle's border.
    bar(g, 9.0f, 9.0f, 6.0f, 6.0f, blue);
}

// A pencil, its lead at the bottom left.
void drawTool(juce::Graphics& g)
{
    // Drawn along +x from the lead's point, then laid on the diagonal.
    const auto onDiagonal = juce::AffineTransform::rotation(-pi / 4.0f).translated(3.0f, 21.0f);
    // Takes its path by value, so the transform changes a copy. The negative angle turns +x up and
    // to the right, and the lead's point at 0, 0 lands on 3, 21.
    auto shape = [&onDiagonal](juce::Path p)
    {
        p.applyTransform(onDiagonal);
        return p;
    };
    const float half = 3.5f;
    const juce::Path outline = shape(polygon({{0.0f, 0.0f},
                                              {6.0f, -half},
                                              {22.0f, -half},
                                              {23.0f, -half + 1.0f},
                                              {23.0f, half - 1.0f},
                                              {22.0f, half},
                                              {6.0f, half}}));
    // The whole body is filled first and the parts are laid over it; the outline is stroked last
    // so that its edge covers the borders of every part.
    fill(g, outline, orange);
    fill(g, shape(polygon({{0.0f, 0.0f}, {6.0f, -half}, {6.0f, half}})), wood);
    // The lead has to follow the cone's slope: the cone is 3.5 wide to each side at 6, so at 2.4
    // it is 3.5 * 2.4 / 6 = 1.4.
    fill(g, shape(polygon({{0.0f, 0.0f}, {2.4f, -1.4f}, {2.4f, 1.4f}})), ink);
    juce::Path ferrule;
    ferrule.addRectangle(17.0f, -half, 2.0f, 2.0f * half);
    fill(g, shape(ferrule), grey);
    juce::Path eraser;
    eraser.addRoundedRectangle(19.0f, -half, 4.0f, 2.0f * half, 1.0f);
    fill(g, shape(eraser), red);
    stroke(g, outline, ink, rule, juce::PathStrokeType::butt, juce::PathStrokeType::mitered);
}

// A magnifier with a plus in its lens.
void scrollZoomTool(juce::Graphics& g)
{
    // Painted before the lens because its round cap reaches into it: the line starts about 7.1
    // units from the lens centre and the cap goes 2 units further in, where the disc and the ring
    // then cover it.
    stroke(g, polyline({{15.0f, 15.0f}, {20.5f, 20.5f}}), ink, 4.0f);
    dot(g, {10.0f, 10.0f}, 6.5f, tint);
    juce::Path ring;
    ring.addEllipse(3.5f, 3.5f, 13.0f, 13.0f);
    stroke(g, ring, ink, line);
    stroke(g, polyline({{6.5f, 10.0f}, {13.5f, 10.0f}}), ink, line, juce::PathStrokeType::butt);
    stroke(g, polyline({{10.0f, 6.5f}, {10.0f, 13.5f}}), ink, line, juce::PathStrokeType::butt);
}

// The play cursor, a line across the domain with its head.
void cursorLine(juce::Graphics& g)
{
    // Stands at x = 7 and covers 6 to 8. In a vertical picture this layer is turned and the line
    // lies at y = 7 instead, which is why the pointer is a layer of its own that stays upright.
    stroke(g, polyline({{7.0f, 3.0f}, {7.0f, 22.0f}}), red, line, juce::PathStrokeType::butt);
    fill(g, polygon({{3.0f, 2.0f}, {11.0f, 2.0f}, {7.0f, 7.0f}}), red);
}

// The mouse pointer that places it.
void pointer(juce::Graphics& g)
{
    juce::Path arrow = polygon({{0.0f, 0.0f},
                                {0.0f, 14.5f},
                                {3.6f, 11.2f},
                                {6.2f, 16.8f},
                                {8.8f, 15.6f},
                                {6.2f, 10.2f},
                                {10.8f, 10.2f}});
    // Its tip beside the line whether the line stands or lies.
    arrow.applyTransform(juce::AffineTransform::scale(0.85f).translated(10.0f, 8.5f));
    // A halo that parts the pointer from what lies under it. Stroked before the fill, which hides
    // its inner half and leaves one unit of white outside the arrow.
    stroke(g, arrow, paper, line, juce::PathStrokeType::butt, juce::PathStrokeType::mitered);
    fill(g, arrow, ink);
}

// A shaded stretch of the domain between brackets.
void regionTool(juce::Graphics& g)
{
    bar(g, 5.0f, 3.0f, 14.0f, 18.0f, tint);
    const auto square = juce::PathStrokeType::square;
    // The brackets follow the edges of the shaded bar. Their square caps add one unit, so the arms
    // drawn to 9 and from 15 end at 10 and 14.
    stroke(g, polyline({{9.0f, 3.0f}, {5.0f, 3.0f}, {5.0f, 21.0f}, {9.0f, 21.0f}}), ink, line,
           square, juce::PathStrokeType::mitered);
    stroke(g, polyline({{15.0f, 3.0f}, {19.0f, 3.0f}, {19.0f, 21.0f}, {15.0f, 21.0f}}), ink, line,
           square, juce::PathStrokeType::mitered);
}

// A padlock.
void lockTool(juce::Graphics& g)
{
    juce::Path shackle;
    shackle.startNewSubPath(8.0f, 12.0f);
    shackle.lineTo(8.0f, 8.0f);
    // JUCE measures arc angles clockwise from twelve o'clock: -pi/2 is the point 8, 8 where the
    // left leg ends and pi/2 is 16, 8 where the right leg begins, so the shackle stays one
    // continuous path.
    shackle.addCentredArc(12.0f, 8.0f, 4.0f, 4.0f, 0.0f, -pi / 2.0f, pi / 2.0f);
    shackle.lineTo(16.0f, 12.0f);
    stroke(g, shackle, ink, line, juce::PathStrokeType::butt);
    g.setColour(ink);
    // Starts at 11 and so hides the ends of the shackle's legs, which run down to 12.
    g.fillRoundedRectangle(5.0f, 11.0f, 14.0f, 10.0f, 1.5f);
    dot(g, {12.0f, 15.0f}, 1.6f, paper);
    bar(g, 11.25f, 15.0f, 1.5f, 3.5f, paper);
}

// ---------------------------------------------------------------- interface kinds

// The white view every kind is drawn in.
void panel(juce::Graphics& g)
{
    // Fills 1 to 23; the one-unit frame centred on 1.5 covers the rim and leaves 2 to 22 for the
    // contents. The painters below keep their bars and cells within that range.
    g.setColour(paper);
    g.fillRoundedRectangle(1.0f, 1.0f, 22.0f, 22.0f, 2.0f);
    g.setColour(grey);
    g.drawRoundedRectangle(1.5f, 1.5f, 21.0f, 21.0f, 1.5f, rule);
}

void wave(juce::Graphics& g)
{
    bar(g, 2.0f, 12.0f, 20.0f, 1.0f, grey);
    stroke(g,
           curve(3.0f, 21.0f,
                 [](float x)
                 {
                     const float t = (x - 3.0f) / 18.0f;
                     // Rises over the first fifth of the width, then falls towards 0.4. At x =
                     // 4.75, a quarter period in, t is about 0.097 and the envelope 0.46, so the
                     // curve stands near y = 8.8. The largest swing stays below 8 units, inside
                     // the panel.
                     const float envelope = juce::jmin(1.0f, t * 5.0f) * (1.0f - 0.6f * t);
                     return 12.5f - 8.0f * envelope * std::sin(2.0f * pi * (x - 3.0f) / 7.0f);
                 }),
           blue, line);
}

// Channels in lanes, one above the other.
void multiwave(juce::Graphics& g)
{
    bar(g, 2.0f, 8.0f, 20.0f, 1.0f, grey);
    bar(g, 2.0f, 15.0f, 20.0f, 1.0f, grey);
    const struct
    {
        float centre, period, phase;
    } lanes[] = {{5.0f, 7.0f, 0.0f}, {12.0f, 5.5f, 1.0f}, {19.0f, 8.0f, 2.0f}};
    // Each swing of 1.8 plus half the line width takes 2.8 units to either side of the centre: 2.2
    // to 7.8 in the first lane, just clear of the divider at 8. A larger amplitude or a thicker
    // line would run into it.
    for (const auto& lane : lanes)
        stroke(g,
               curve(3.5f, 20.5f,
                     [&lane](float x) {
                         return lane.centre -
                                1.8f * std::sin(2.0f * pi * (x - 3.5f) / lane.period + lane.phase);
                     }),
               blue, line);
}

// Time along, frequency up: a rising tone and its octave over a cold floor.
void sonogram(juce::Graphics& g)
{
    for (int column = 0; column < 10; ++column)
        for (int row = 0; row < 10; ++row)
        {
            const float f = static_cast<float>(row);
            // The tone climbs from row 1.5 to 4.65 across the ten columns and its octave, at twice
            // that, from 3 to 9.3, near the top row.
            const float f0 = 1.5f + 0.35f * static_cast<float>(column);
            const float fundamental = std::exp(-(f - f0) * (f - f0) / 0.9f);
            const float octave = 0.7f * std::exp(-(f - 2.0f * f0) * (f - 2.0f * f0) / 1.2f);
            // A fixed speckle from 0 to 0.12 computed from the cell's position, so the picture
            // comes out the same each time.
            const float floor = 0.12f * static_cast<float>((column * 7 + row * 3) % 5) / 4.0f;
            // Rows count upwards while y runs down: row 0 covers 20 to 22 and row 9 covers 2 to 4.
            // The cells touch and fill the panel's inside exactly.
            bar(g, 2.0f + 2.0f * static_cast<float>(column), 20.0f - 2.0f * f, 2.0f, 2.0f,
                heat(juce::jmax(fundamental, octave) + floor));
        }
}

// Partials: harmonics gliding up together, each starting and ending at its own time.
void traces(juce::Graphics& g)
{
    const struct
    {
        float from, to;
        juce::Colour colour;
    } partials[] = {{3.0f, 21.0f, red},
                    {3.0f, 18.0f, orange},
                    {6.0f, 21.0f, green},
                    {4.0f, 15.0f, blue},
                    {9.0f, 20.0f, ink}};
    for (int k = 0; k < 5; ++k)
    {
        const float harmonic = static_cast<float>(k + 1);
        const auto& p = partials[k];
        stroke(g,
               curve(p.from, p.to,
                     [harmonic](float x)
                     { return 22.5f - harmonic * (3.1f + 0.025f * (x - 3.0f)); }),
               p.colour, line, juce::PathStrokeType::butt);
    }
}

// The dots go over the line, in a darker shade of its colour, so that they stay visible on it.
void breakpoints(juce::Graphics& g, std::initializer_list<P> points, juce::Colour colour)
{
    stroke(g, polyline(points), colour, line);
    for (const P& p : points)
        dot(g, p, 2.0f, colour.darker(0.5f));
}

void bpf(juce::Graphics& g)
{
    breakpoints(g, {{4.0f, 12.0f}, {8.0f, 5.0f}, {12.0f, 18.0f}, {16.0f, 8.0f}, {20.0f, 14.0f}},
                blue);
}

void multibpf(juce::Graphics& g)
{
    breakpoints(g, {{4.0f, 7.0f}, {10.0f, 16.0f}, {15.0f, 10.0f}, {20.0f, 18.0f}}, orange);
    breakpoints(g, {{4.0f, 18.0f}, {9.0f, 9.0f}, {14.0f, 15.0f}, {20.0f, 5.0f}}, blue);
}

// A smooth curve through its knots, the middle one showing its tangent handles.
void spline(juce::Graphics& g)
{
    juce::Path p;
    p.startNewSubPath(3.5f, 18.0f);
    // The control points 8, 7 and 16, 13 lie on one straight line through the knot 12, 10, which
    // keeps the curve smooth there. The handles drawn below lie on that same line, so moving a
    // control point means moving them too.
    p.cubicTo(5.0f, 10.0f, 8.0f, 7.0f, 12.0f, 10.0f);
    p.cubicTo(16.0f, 13.0f, 18.0f, 10.0f, 20.5f, 5.0f);
    stroke(g, p, blue, line);
    stroke(g, polyline({{7.0f, 6.25f}, {17.0f, 13.75f}}), orange, rule);
    for (const P& h : {P{7.0f, 6.25f}, P{17.0f, 13.75f}})
        bar(g, h.x - 1.5f, h.y - 1.5f, 3.0f, 3.0f, orange);
    for (const P& k : {P{3.5f, 18.0f}, P{12.0f, 10.0f}, P{20.5f, 5.0f}})
        dot(g, k, 2.0f, ink);
}

// Cells of a table under a header row.
void matrix(juce::Graphics& g)
{
    bar(g, 2.0f, 2.0f, 20.0f, 5.0f, tint);
    // The rules leave three rows of cells 4 units high under the header, and the two uprights
    // leave three columns 6 units wide.
    for (const float y : {7.0f, 12.0f, 17.0f})
        bar(g, 2.0f, y, 20.0f, 1.0f, ink);
    for (const float x : {8.0f, 15.0f})
        bar(g, x, 2.0f, 1.0f, 20.0f, ink);
}

// A page of the data's properties: names and values under an info badge.
void info(juce::Graphics& g)
{
    dot(g, {7.0f, 7.0f}, 4.0f, blue);
    dot(g, {7.0f, 4.75f}, 1.0f, paper);
    bar(g, 6.25f, 6.5f, 1.5f, 4.0f, paper);
    bar(g, 13.0f, 6.0f, 7.0f, 2.0f, ink);
    for (const float y : {13.0f, 16.0f, 19.0f})
    {
        bar(g, 4.0f, y, 5.0f, 2.0f, ink);
        bar(g, 11.0f, y, 9.0f, 2.0f, grey);
    }
}

// The tracks of a container, one row each, under a sum.
void summary(juce::Graphics& g)
{
    stroke(g, polyline({{11.0f, 4.0f}, {4.0f, 4.0f}, {8.0f, 8.5f}, {4.0f, 13.0f}, {11.0f, 13.0f}}),
           ink, line, juce::PathStrokeType::butt, juce::PathStrokeType::mitered);
    bar(g, 14.0f, 5.0f, 6.0f, 2.0f, grey);
    bar(g, 14.0f, 10.0f, 6.0f, 2.0f, grey);
    const juce::Colour swatches[] = {blue, orange, green};
    for (int k = 0; k < 2; ++k)
    {
        // Rows start at 15.5 and 19, so the second ends at 21, one unit short of the frame.
        const float y = 15.5f + 3.5f * static_cast<float>(k);
        bar(g, 4.0f, y, 2.0f, 2.0f, swatches[k]);
        bar(g, 8.0f, y, 12.0f, 2.0f, grey);
    }
}

// Markers: ticks at their times, each flagged.
void markers(juce::Graphics& g)
{
    for (const float x : {5.0f, 11.0f, 16.0f})
    {
        stroke(g, polyline({{x, 3.0f}, {x, 21.0f}}), ink, line, juce::PathStrokeType::butt);
        // Attached to the tick's right edge, x + 1. The last flag's tip reaches 22, the inner edge
        // of the frame; the tips of the others are overlaid by the next tick, painted after them.
        fill(g, polygon({{x + 1.0f, 3.0f}, {x + 6.0f, 5.5f}, {x + 1.0f, 8.0f}}), orange);
    }
}

// Notes on a staff.
void score(juce::Graphics& g)
{
    for (int k = 0; k < 5; ++k)
        bar(g, 3.0f, 6.0f + 3.0f * static_cast<float>(k), 18.0f, 1.0f, ink);
    // A low note with its stem up, a high one with its stem down.
    const struct
    {
        float x, y;
        bool stemUp;
    } notes[] = {{7.5f, 15.5f, true}, {15.5f, 9.5f, false}};
    for (const auto& n : notes)
    {
        juce::Path head;
        head.addEllipse(-2.5f, -1.8f, 5.0f, 3.6f);
        // The head is built around the origin so that it tilts about its own centre before it is
        // moved. Its y of 15.5 or 9.5 is the middle of a staff line.
        head.applyTransform(juce::AffineTransform::rotation(-0.35f).translated(n.x, n.y));
        fill(g, head, ink);
        if (n.stemUp)
            bar(g, n.x + 1.5f, n.y - 9.0f, 1.0f, 9.0f, ink);
        else
            bar(g, n.x - 2.5f, n.y, 1.0f, 9.0f, ink);
    }
}

// A matrix as coloured cells.
void pixels(juce::Graphics& g)
{
    const float values[4][4] = {{0.0f, 0.15f, 0.45f, 0.7f},
                                {0.15f, 0.3f, 0.7f, 0.95f},
                                {0.45f, 0.7f, 1.0f, 0.75f},
                                {0.7f, 0.95f, 0.75f, 0.4f}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            g.setColour(heat(values[row][column]));
            // A pitch of 5 with cells of 4 lets one unit of the panel show between neighbours.
            g.fillRect(juce::Rectangle<float>(2.0f + 5.0f * static_cast<float>(column),
                                              2.0f + 5.0f * static_cast<float>(row), 4.0f, 4.0f));
        }
}

// Points scattered in two clouds.
void scatterplot(juce::Graphics& g)
{
    for (const P& p : {P{4.5f, 5.0f}, P{8.0f, 4.5f}, P{6.0f, 8.0f}, P{10.0f, 7.5f}, P{4.5f, 11.5f},
                       P{8.5f, 11.0f}, P{12.0f, 4.5f}})
        dot(g, p, 1.75f, orange);
    for (const P& p : {P{15.0f, 13.5f}, P{19.0f, 12.5f}, P{13.0f, 17.0f}, P{17.0f, 16.5f},
                       P{19.5f, 19.5f}, P{15.5f, 20.0f}, P{11.0f, 19.5f}})
        dot(g, p, 1.75f, blue);
}

// A part of a picture, and whether a vertical container turns it: views and the play cursor
// turn with the domain axis; signs (pencil, padlock, handle, magnifier, the mouse pointer)
// and the table forms, whose editor is never turned, stay upright.
struct Layer
{
    void (*paint)(juce::Graphics&);
    bool turns;
};

// Layers are painted in this order, the second over the first: the panel goes under its contents,
// the play cursor under the pointer.
struct Drawing
{
    Layer first, second; // second.paint may be null
};

// By DralTypes::tool_name.
const Drawing toolDrawings[] = {
    {{editTool, false}, {}},       {{drawTool, false}, {}},
    {{scrollZoomTool, false}, {}}, {{cursorLine, true}, {pointer, false}},
    {{regionTool, true}, {}},      {{lockTool, false}, {}}};

// By DralTypes::interface_name.
const Drawing kindDrawings[] = {
    {{panel, true}, {bpf, true}},      {{panel, false}, {info, false}},
    {{panel, true}, {markers, true}},  {{panel, false}, {matrix, false}},
    {{panel, true}, {multibpf, true}}, {{panel, true}, {multiwave, true}},
    {{panel, true}, {pixels, true}},   {{panel, true}, {scatterplot, true}},
    {{panel, true}, {score, true}},    {{panel, true}, {sonogram, true}},
    {{panel, true}, {spline, true}},   {{panel, false}, {summary, false}},
    {{panel, true}, {traces, true}},   {{panel, true}, {wave, true}}};

// These catch a row missing after an enum grows at its end, but not rows in the wrong order, which
// would silently paint another subject's picture.
static_assert(std::size(toolDrawings) == DralTypes::tool_lock + 1);
static_assert(std::size(kindDrawings) == DralTypes::wave + 1);

// 24 units across the longer side of a w x h box, centred: at a side of 24 pixels every
// unit is a pixel.
juce::AffineTransform gridIn(float w, float h)
{
    // On a box that is not square the grid overhangs the shorter side evenly. At 87 x 85 the scale
    // is 3.625 and the shift -1 pixel vertically, so a strip one pixel high is cut off at top and
    // bottom, outside the panel, which starts one unit in.
    const float scale = juce::jmax(w, h) / 24.0f;
    return juce::AffineTransform::scale(scale).translated((w - 24.0f * scale) / 2.0f,
                                                          (h - 24.0f * scale) / 2.0f);
}
} // namespace

// The subject is used as an index without a range check, so it must be a valid value of the enum
// that the tool flag selects.
juce::Image draw(const Picture& picture)
{
    // Cleared to transparent, so whatever is behind the icon shows around the tools and at the
    // panel's rounded corners.
    juce::Image image(juce::Image::ARGB, picture.width, picture.height, true);
    juce::Graphics g(image);
    const float w = static_cast<float>(picture.width);
    const float h = static_cast<float>(picture.height);
    const juce::AffineTransform upright = gridIn(w, h);
    // Drawn upright in the turned box, then a quarter turn clockwise: the domain runs down.
    const juce::AffineTransform turned = gridIn(h, w).followedBy(
        juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi).translated(w, 0.0f));
    // Both tables count from zero, so the subject alone does not tell which one is meant; the flag
    // does.
    const Drawing& drawing =
        picture.tool ? toolDrawings[picture.subject] : kindDrawings[picture.subject];
    for (const Layer& layer : {drawing.first, drawing.second})
    {
        if (layer.paint == nullptr)
            continue;
        // addTransform adds to the transform already set, so without restoring the state after
        // each layer the second would be scaled twice.
        const juce::Graphics::ScopedSaveState state(g);
        g.addTransform(picture.vertical && layer.turns ? turned : upright);
        layer.paint(g);
    }
    return image;
}
} // namespace ToolbarArtwork
