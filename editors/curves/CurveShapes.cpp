/*
 * Tests whether the pointer hits a curve's points and draws the curve as lines, peaks, steps or
 * envelope, together with previews of a dragged selection. CurvePoints hides whether points are
 * read by index or come from a list gathered for the visible part, and CurvePixelMap turns
 * positions and values into pixels for both orientations. A full drawing first narrows the points
 * with span, then goes through them once, joining points that share a pixel where merging applies,
 * and finally treats the last point separately. The lines and envelope shapes must call setCrowded
 * before drawing, as it decides whether markers appear.
 */
#include "editors/curves/CurveShapes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Values and positions are judged as the 32-bit floats they are stored as.
bool placeable(double v)
{
    return std::isfinite(static_cast<float>(v));
}

float F(int v)
{
    return static_cast<float>(v);
}

float F(double v)
{
    return static_cast<float>(v);
}
} // namespace

// The order matters: the hit tests below use 2 for peaks and 3 for steps, which are the indices of
// those words here.
const char* const bpfShapeWords[6] = {"bpf", "lines", "peaks", "steps", "envelope", "envelopebpf"};

// Tells whether pointer pixel md hits a point along the domain axis. d is the point's own pixel,
// and dNext, used for steps alone, is where the following point begins.
bool hitsAlongDomain(int shape, bool crowded, int md, int d, int dNext)
{
    switch (shape)
    {
    case 2:
        // Five pixels centred on the stick: for d = 100, pixels 98 to 102.
        return d - 2 <= md && md < d + 3;
    case 3:
        // The end is excluded, so the pixel where two steps meet belongs to the later one and not
        // to both.
        return d <= md && md < dNext;
    default:
    {
        // Matches what is drawn: with markers, 4 pixels either way, or 9 in total; once markers
        // are dropped, 1 either way.
        const int r = crowded ? 1 : 4;
        return d - r <= md && md <= d + r;
    }
    }
}

// The companion test along the value axis, where v is the value's pixel and zero the zero line's.
// A hit on a point needs both tests to agree.
bool hitsAcrossValues(int shape, bool crowded, bool vertical, int mv, int v, int zero, double y)
{
    if (shape == 2 || shape == 3)
    {
        // The bar between the zero line and the value (peaks: 2 pixels more each side).
        const int margin = shape == 2 ? 2 : 0;
        // For peaks in a horizontal container with a positive y, v = 40 and zero = 100 give a span
        // of 60 + 4 = 64 from 38, so pixels 38 to 101 hit. The sign of y picks the lower end
        // because positive values lie above zero there, but to its right in a vertical container.
        // A step whose value falls on the zero line has a span of 0 and is not hit.
        const int span = static_cast<int>(std::abs(static_cast<double>(v) - zero) + 2.0 * margin);
        const int low = (vertical ? (y > 0.0 ? zero : v) : (y > 0.0 ? v : zero)) - margin;
        return low <= mv && mv < low + span;
    }
    const int r = crowded ? 1 : 4;
    return v - r <= mv && mv <= v + r;
}

// ---------------------------------------------------------------- points

int CurvePoints::size() const
{
    // A gathered list takes precedence, so size and indices then refer to the list and not to the
    // whole record. Without a list or a size slot there are no points.
    if (listed != nullptr)
        return static_cast<int>(listed->size());
    return slots != nullptr && slots->get_size != nullptr ? slots->get_size(object, handle) : 0;
}

void CurvePoints::read(int i, double* x, double* y) const
{
    *x = 0.0;
    *y = 0.0;
    if (listed != nullptr)
    {
        // The index is not checked against the list, so i must lie between 0 and size() - 1.
        const juce::Point<double>& p = (*listed)[static_cast<size_t>(i)];
        *x = p.x;
        *y = p.y;
    }
    else if (slots != nullptr && slots->get_point != nullptr)
        slots->get_point(object, handle, curve, i, x, y);
}

void collectListedPoints(const CurvePointSlots& slots, void* object, void* handle, int curve,
                         double start, double end, std::vector<juce::Point<double>>& out,
                         CurvePoints& points)
{
    // points keeps a pointer to out, so out has to outlive it and must not be refilled for another
    // curve while points is in use.
    out.clear();
    points.listed = &out;
    points.listedFirst = 0;
    points.listedReachesEnd = false;
    if (slots.get_first_point == nullptr || slots.get_size == nullptr)
        return;
    const int n = slots.get_size(object, handle);
    double x = 0.0, y = 0.0;
    void* point = slots.get_first_point(object, handle, curve, &x, &y);
    juce::Point<double> previous;
    bool havePrevious = false, started = false;
    int k = 0;
    for (; point != nullptr && k < n; ++k)
    {
        if (!started)
        {
            // Gathering starts at the first placeable position inside the view and also keeps the
            // point before it, so that a line entering from outside can be drawn. For positions 0
            // to 4 and a view from 1.5 to 2.5, out holds 1, 2 and 3, and listedFirst is 1.
            if (placeable(x) && x >= start)
            {
                started = true;
                points.listedFirst = havePrevious ? k - 1 : k;
                if (havePrevious)
                    out.push_back(previous);
            }
            else
            {
                previous = {x, y};
                havePrevious = true;
            }
        }
        // The point that started the gathering is stored here too, in the same pass. The first
        // point at or past the end is stored before leaving, as the far end of the last visible
        // line.
        if (started)
        {
            out.push_back({x, y});
            if (x >= end)
                break;
        }
        if (slots.get_next_point == nullptr)
            break;
        point = slots.get_next_point(object, handle, curve, point, &x, &y);
    }
    // Compares against the record's full count. In the example above 1 + 3 is 4 of 5 points, so
    // the end is not reached and the painter does not close the curve at point 3.
    points.listedReachesEnd =
        !out.empty() && points.listedFirst + static_cast<int>(out.size()) == n;
}

CurvePoints curvePointsOf(CurveEditor& editor, void* object, int curve,
                          std::vector<juce::Point<double>>* listedStore)
{
    // Points are read by index if listedStore is null. Otherwise the visible part is gathered into
    // it, and the store must live as long as the returned object, which points into it.
    CurvePoints points;
    points.slots = &editor.getSlots();
    points.object = object;
    points.handle = editor.getDataHandle();
    points.curve = curve;
    if (listedStore != nullptr)
    {
        const bool vertical =
            editor.getContainer() != nullptr && editor.getContainer()->isVertical();
        // The domain runs down the screen in a vertical container, so the visible part comes from
        // y there and from x otherwise.
        const double start = vertical ? editor.editorGetInvY(0) : editor.editorGetInvX(0);
        const double end = vertical ? editor.editorGetInvY(editor.getHeight())
                                    : editor.editorGetInvX(editor.getWidth());
        collectListedPoints(*points.slots, object, points.handle, curve, start, end, *listedStore,
                            points);
    }
    return points;
}

// ---------------------------------------------------------------- painter

CurveShapePainter::CurveShapePainter(CurveEditor& e, juce::Graphics& graphics,
                                     const CurvePixelMap& m, const CurvePoints& p,
                                     const CurveShapeStyle& s)
    : editor(e), g(graphics), map(m), points(p), style(s), mergeRuns(p.listed == nullptr),
      crowded(e.getPointsCrowded())
{
}

bool CurveShapePainter::selected(int i) const
{
    if (style.selection == nullptr)
        return false;
    // The selection is kept sorted.
    const int k = points.dataIndex(i);
    // With a gathered list, entry 0 is the record's point listedFirst. The selection is therefore
    // searched with the data index and not with i.
    return std::binary_search(style.selection->begin(), style.selection->end(), k);
}

// Sets the inclusive range of points to draw. A gathered list is already cut to the view and is
// used whole. For points read by index, the scan relies on positions that do not decrease.
void CurveShapePainter::span(int n, int& first, int& last)
{
    if (!mergeRuns)
    {
        first = 0;
        last = n - 1;
        return;
    }
    const bool vertical = map.vertical;
    const double a = vertical ? editor.editorGetInvY(0) : editor.editorGetInvX(0);
    const double b = vertical ? editor.editorGetInvY(map.height) : editor.editorGetInvX(map.width);
    // One upward scan finds both ends: the first point at or past the start, the first past
    // the end; one more point on each side is drawn.
    int i1 = -1, i2 = -1;
    // For positions 0 to 9 and a view from 3.5 to 6.2, i1 is 4 and i2 is 7, so points 3 to 8 are
    // drawn. Positions that cannot be placed are passed over, as they tell nothing about the view.
    // The last point needs no test, since it becomes the end by default.
    for (int i = 0; i <= n - 2; ++i)
    {
        double x = 0.0, y = 0.0;
        points.read(i, &x, &y);
        if (!placeable(x))
            continue;
        if (i1 < 0 && x >= a)
            i1 = i;
        if (x > b)
        {
            i2 = i;
            break;
        }
    }
    if (i1 < 0)
        i1 = 0;
    first = i1 > 0 ? i1 - 1 : 0;
    if (i2 < 0)
        i2 = n - 1;
    last = i2 < n - 1 ? i2 + 1 : i2;
}

void CurveShapePainter::setCrowded(int first, int last)
{
    // Markers are dropped once the visible points are closer than a marker.
    const int divisor = mergeRuns ? last - first + 1 : points.size() + 1;
    // With a marker size of 5 and an extent of 400, 100 visible points leave 4 pixels each and
    // keep their markers; 200 points leave 2 and lose them.
    crowded = style.markerSize - 1.0 > static_cast<double>(map.domainExtent() / divisor);
    // The result is kept in the editor as well, where the next painter's constructor picks it up
    // as its starting value.
    editor.setPointsCrowded(crowded);
}

// Writes the word for a value without a pixel at the middle of the value axis, next to the curve.
// shift moves it further off, to clear a thick line.
void CurveShapePainter::valueText(double value, int domain, int shift)
{
    const int middle = map.middle();
    if (map.vertical)
        editor.drawNanOrInfText(g, value, middle + 2 + shift, domain, true);
    else
        editor.drawNanOrInfText(g, value, domain, middle - 2 - shift, false);
}

void CurveShapePainter::marker(P at, double diameter, bool ring)
{
    // Centres the marker on its pixel: a diameter of 5 starts 2 pixels before it and ends 3 after.
    // The ring around a selected point is 4 pixels wider and starts 2 pixels earlier, so it stays
    // concentric.
    const int d = static_cast<int>(diameter - 1.0) / 2;
    g.fillEllipse(F(at.x - d), F(at.y - d), F(diameter), F(diameter));
    if (ring)
        g.drawEllipse(F(at.x - d - 2), F(at.y - d - 2), F(diameter + 4.0), F(diameter + 4.0), 1.0f);
}

void CurveShapePainter::disc(P at, int diameter)
{
    g.fillEllipse(F(at.x - diameter / 2), F(at.y - diameter / 2), F(diameter), F(diameter));
}

void CurveShapePainter::lineAlongValues(int domain, int a, int b)
{
    // JUCE draws these lines only from the smaller end to the larger.
    const float lo = F(std::min(a, b)), hi = F(std::max(a, b));
    if (map.vertical)
        g.drawHorizontalLine(domain, lo, hi);
    else
        g.drawVerticalLine(domain, lo, hi);
}

juce::Rectangle<float> CurveShapePainter::bar(float d0, float d1, int v0, int v1) const
{
    // Both pairs may come in either order. Sorting them keeps width and height from going negative
    // when a value lies below zero or a dragged step passes its neighbour.
    const float dl = std::min(d0, d1), dh = std::max(d0, d1);
    const float vl = F(std::min(v0, v1)), vh = F(std::max(v0, v1));
    return map.vertical ? juce::Rectangle<float>(vl, dl, vh - vl, dh - dl)
                        : juce::Rectangle<float>(dl, vl, dh - dl, vh - vl);
}

// ---------------------------------------------------------------- bpf and lines

void CurveShapePainter::drawBpfPoint(bool withPoints, bool isSelected, double x0, double y0,
                                     double x1, double y1)
{
    // Draws the first point of a segment and the line to the second, but not the second point
    // itself. Consecutive calls thus draw a shared point once, and the callers have to add the
    // curve's last point.
    const int t = std::max(1, style.thickness);
    // No line is possible without both positions. A first point that has a position still gets its
    // marker or its word, so it does not vanish because of its neighbour.
    if (!placeable(x0) || !placeable(x1))
    {
        if (withPoints && !crowded && placeable(x0))
        {
            const int d = map.domainPixel(x0);
            if (!placeable(y0))
                valueText(y0, d, 0);
            else
                marker(screen(d, map.valuePixel(y0)), style.markerSize, isSelected);
        }
        return;
    }
    // Markers grow with the line so they still stand out from it: size 5 with thickness 3 gives 7.
    const double diameter = t == 1 ? style.markerSize : std::trunc(style.markerSize + t - 1);
    const int d0 = map.domainPixel(x0);
    const bool startFinite = placeable(y0);
    // A first value without a pixel is marked by its word, and the line then starts from the
    // middle of the value axis.
    int v0 = map.middle();
    if (startFinite)
        v0 = map.valuePixel(y0);
    else
        valueText(y0, d0, t == 1 ? 0 : t / 2);
    // The start gets a marker, or else a disc that rounds the joint of a thick line. In a lane the
    // disc appears from thickness 4 on, and not where crowding alone removed the marker; elsewhere
    // it appears from thickness 2.
    const P start = screen(d0, v0);
    if (startFinite && withPoints && !crowded)
        marker(start, diameter, isSelected);
    else if (style.lane ? t >= 4 && !(startFinite && withPoints && crowded) : t > 1)
        disc(start, t); // thick segments meet without corners
    const P end = screen(map.domainPixel(x1), placeable(y1) ? map.valuePixel(y1) : map.middle());
    if (t == 1)
        g.drawLine(F(start.x), F(start.y), F(end.x), F(end.y));
    else
        g.drawLine(F(start.x), F(start.y), F(end.x), F(end.y), F(t));
}

void CurveShapePainter::runExtremes(int start, int count, double* lo, double* hi)
{
    // A NaN value compares false and is passed over, unless it comes first.
    const int n = points.size();
    *lo = *hi = 0.0;
    // Both results are already 0 at this point, so an empty run reads as a flat one on the zero
    // line.
    if (count <= 0 || start >= n)
        return;
    double x = 0.0;
    points.read(start, &x, hi);
    *lo = *hi;
    // count is a number of segments, so one more point than that is read: start 4 with count 3
    // covers points 4 to 7. The second condition stops at the end of the data.
    for (int k = 1; k <= count && start + k < n; ++k)
    {
        double y = 0.0;
        points.read(start + k, &x, &y);
        if (y > *hi)
            *hi = y;
        if (y < *lo)
            *lo = y;
    }
}

void CurveShapePainter::drawRunBar(int start, int count, int pixel)
{
    double lo = 0.0, hi = 0.0;
    runExtremes(start, count, &lo, &hi);
    // One line from the highest to the lowest value covers the same pixels as the run's separate
    // segments would, since they share a single column.
    int ph = map.valuePixel(hi), pl = map.valuePixel(lo);
    if (style.lane)
    {
        // Values that cannot be placed reach the lane's edge on their side.
        const int top = map.laneOffset, bottom = map.laneOffset + map.laneSize;
        if (!placeable(hi))
            ph = map.vertical ? bottom : top;
        if (!placeable(lo))
            pl = map.vertical ? top : bottom;
    }
    lineAlongValues(pixel, ph, pl);
}

// Goes through the visible segments and collects those that begin and end on the same pixel. Dense
// data thus costs one line per pixel instead of one per segment.
void CurveShapePainter::drawBpf(bool withPoints)
{
    const int n = points.size();
    if (n <= 0)
        return;
    int first = 0, last = 0;
    span(n, first, last);
    setCrowded(first, last);
    g.setColour(style.colour);

    int runStart = -1, runLength = 0, runPixel = 0;
    auto flush = [&]
    {
        // Five points on one pixel make four segments and become one bar from their lowest to
        // their highest value. One or two segments are drawn normally, which keeps their markers.
        if (runLength >= 3)
            drawRunBar(runStart, runLength, runPixel);
        else
            for (int j = 0; j < runLength; ++j)
            {
                double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
                points.read(runStart + j, &a, &b);
                points.read(runStart + j + 1, &c, &d);
                drawBpfPoint(withPoints, selected(runStart + j), a, b, c, d);
            }
        runLength = 0;
    };
    double x0 = 0.0, y0 = 0.0;
    points.read(first, &x0, &y0);
    for (int i = first; i < last; ++i)
    {
        double x1 = 0.0, y1 = 0.0;
        points.read(i + 1, &x1, &y1);
        const bool placed = placeable(x0) && placeable(x1);
        const int p0 = placed ? map.domainPixel(x0) : 0;
        // A run cannot mix two pixels: moving to another pixel takes a segment whose ends differ,
        // and that segment goes to the branch below and closes the run.
        if (placed && mergeRuns && p0 == map.domainPixel(x1))
        {
            if (runLength == 0)
            {
                runStart = i;
                runPixel = p0;
            }
            ++runLength;
        }
        else
        {
            // The run is drawn before the segment that leaves it, which keeps the drawing in the
            // order of the points.
            flush();
            drawBpfPoint(withPoints, selected(i), x0, y0, x1, y1);
        }
        x0 = x1;
        y0 = y1;
    }
    // A run that lasts to the final visible segment has no leaving segment to close it.
    flush();

    // The last point: the pass drew only the first point of each segment.
    if (last != n - 1 || !points.endsData())
        return;
    double x = 0.0, y = 0.0;
    points.read(n - 1, &x, &y);
    if (!placeable(x))
        return;
    // A thin curve writes the word for an unplaceable last value whether or not it shows points. A
    // thick one without points just gets a round end.
    const int t = std::max(1, style.thickness);
    const int d = map.domainPixel(x);
    if (t == 1)
    {
        if (!placeable(y))
            valueText(y, d, 0);
        else if (withPoints && !crowded)
            marker(screen(d, map.valuePixel(y)), style.markerSize, selected(n - 1));
    }
    else if (!withPoints)
    {
        if (placeable(y))
            disc(screen(d, map.valuePixel(y)), t); // end cap
    }
    else if (!crowded)
    {
        if (!placeable(y))
            valueText(y, d, t / 2);
        else
            marker(screen(d, map.valuePixel(y)), std::trunc(style.markerSize + t - 1),
                   selected(n - 1));
    }
}

// ---------------------------------------------------------------- peaks

void CurveShapePainter::drawColumn(int start, int count, int pixel)
{
    double lo = 0.0, hi = 0.0;
    runExtremes(start, count, &lo, &hi);
    // runExtremes yields NaN if the run's first value is NaN, and such a group is left undrawn.
    if (std::isnan(hi) || std::isnan(lo))
        return;
    // From the group's values to the zero line.
    const int a = map.valuePixel(std::max(hi, 0.0));
    // Including zero makes the column start from the zero line. Values from 2 to 5 reach from 0 to
    // 5, while values from -1 to 3 cover both sides. If both ends fall on one pixel there is
    // nothing to draw.
    const int b = map.valuePixel(std::min(lo, 0.0));
    if (a != b)
        lineAlongValues(pixel, a, b);
}

void CurveShapePainter::drawStick(int i, int domain, double y)
{
    const int base = map.valuePixel(0.0);
    int v = map.middle();
    // A value without a pixel still gets a stick, from the zero line to the middle of the axis,
    // with its word beside it.
    if (placeable(y))
        v = map.valuePixel(y);
    else
        valueText(y, domain, 0);
    lineAlongValues(domain, base, v);
    if (!selected(i))
        return;
    g.setColour(style.markColour);
    // The mark exceeds the stick by one pixel at either end: base 100 and v = 40 give 39 to 101.
    const float lo = F(std::min(v, base) - 1), len = F(std::abs(base - v) + 2);
    if (map.vertical)
        g.fillRoundedRectangle(lo, F(domain - 1), len, 3.0f, 2.0f);
    else
        g.fillRoundedRectangle(F(domain - 1), lo, 3.0f, len, 2.0f);
    // The sticks that follow rely on the curve's colour being set, so it is restored after the
    // mark.
    g.setColour(style.colour);
}

void CurveShapePainter::drawPeaks()
{
    const int n = points.size();
    if (n <= 0)
        return;
    int start = 0, stop = 0;
    span(n, start, stop);
    g.setColour(style.colour);
    // Merging is limited to lanes whose points are read by index.
    if (!(style.lane && mergeRuns))
    {
        // A single curve draws every stick.
        for (int i = start; i <= stop; ++i)
        {
            double x = 0.0, y = 0.0;
            points.read(i, &x, &y);
            if (placeable(x))
                drawStick(i, map.domainPixel(x), y);
        }
        return;
    }
    bool open = false;
    int runStart = 0, count = 0, runPixel = 0;
    for (int i = start; i <= stop; ++i)
    {
        double x = 0.0, y = 0.0;
        points.read(i, &x, &y);
        if (!placeable(x))
        {
            if (open)
                drawColumn(runStart, count, runPixel);
            open = false;
            continue;
        }
        const int d = map.domainPixel(x);
        bool nextDifferent = true;
        if (i + 1 < n)
        {
            double nx = 0.0, ny = 0.0;
            points.read(i + 1, &nx, &ny);
            // A following point without a position ends the group just as one on another pixel
            // does.
            nextDifferent = !placeable(nx) || map.domainPixel(nx) != d;
        }
        if (!open)
        {
            open = true;
            runStart = i;
            count = 0;
            runPixel = d;
        }
        // count rises for each point that shares its pixel with the next. Points 3, 4 and 5 on one
        // pixel reach count 2, and at point 5 drawColumn(3, 2) covers the three of them. A point
        // alone on its pixel has count 0 and is drawn as a stick, which can show a selection mark.
        if (!nextDifferent)
        {
            ++count;
            continue;
        }
        if (count > 0)
            drawColumn(runStart, count, d);
        else
            drawStick(i, d, y);
        open = false;
    }
    // The group stays open if the point after stop shares its pixel, because the loop ends before
    // reaching that point.
    if (open)
        drawColumn(runStart, count, runPixel);
}

// ---------------------------------------------------------------- steps

void CurveShapePainter::drawStep(bool isSelected, double x0, double y0, double x1)
{
    // A step holds its value y0 from its own position to the next point's, so the next value is
    // not needed here.
    const int a = map.domainPixel(x0), b = map.domainPixel(x1);
    const int w = b - a;
    const int middle = map.middle();
    int p = middle;
    // Without a pixel for the value, the step is filled between the zero line and the middle, and
    // its word stands 6 pixels after its start.
    if (placeable(y0))
        p = map.valuePixel(y0);
    else if (map.vertical)
        editor.drawNanOrInfText(g, y0, middle + 2, a + 6, true);
    else
        editor.drawNanOrInfText(g, y0, a + 6, middle - 2, false);
    const int zero = map.valuePixel(0.0);
    // A step at most one pixel wide would vanish or blur as a rectangle, so it is drawn as a
    // single line.
    if (w > 1)
    {
        const juce::Rectangle<float> r = bar(F(a), F(b), p, zero);
        g.fillRect(r);
        if (isSelected)
        {
            g.setColour(style.markColour);
            g.fillRoundedRectangle(r.expanded(1.0f), 2.0f);
            g.setColour(style.colour);
        }
    }
    else
        lineAlongValues(a, p, zero); // one pixel wide: no mark
}

void CurveShapePainter::drawSteps()
{
    const int n = points.size();
    if (n <= 0)
        return;
    int first = 0, last = 0;
    span(n, first, last);
    g.setColour(style.colour);
    auto stepOf = [&](int i)
    {
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        points.read(i, &x0, &y0);
        points.read(i + 1, &x1, &y1);
        drawStep(selected(i), x0, y0, x1);
    };
    // A group of points on one column: one by one while few (horizontal), else one column
    // line and the step leaving the group.
    auto closeGroup = [&](int s, int run, int column, int i)
    {
        // run counts the segments that stay on the column, and i is the point whose step leaves
        // it. Points 7 to 10 on one pixel give run 3 and i = 10: one column covers the four
        // values, then step 10 is drawn. In a horizontal container one or two segments are still
        // drawn step by step.
        if (!map.vertical && run <= 2)
        {
            // Stops before the last point, since stepOf also reads the point after k.
            for (int k = s; k <= i && k < n - 1; ++k)
                stepOf(k);
            return;
        }
        drawColumn(s, run, column);
        if (i < n - 1)
            stepOf(i);
    };
    int run = 0, runStart = -1, runColumn = 0;
    for (int i = first; i < last; ++i)
    {
        // While a run is open, s is its first point; otherwise the segment stands alone and s is
        // i.
        const int s = runStart >= 0 ? runStart : i;
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        points.read(i, &x0, &y0);
        points.read(i + 1, &x1, &y1);
        if (!placeable(x0) || !placeable(x1))
        {
            run = 0;
            runStart = -1;
            continue;
        }
        const int a = map.domainPixel(x0), b = map.domainPixel(x1);
        if (!style.lane && map.vertical && !placeable(y0))
            editor.drawNanOrInfText(g, y0, map.middle() + 2, a + 6, true);
        if (mergeRuns && a == b)
        {
            ++run;
            runStart = s;
            runColumn = a;
            continue;
        }
        if (run == 0)
            drawStep(selected(i), x0, y0, x1);
        else
            closeGroup(s, run, a, i);
        run = 0;
        runStart = -1;
    }
    // A run may last to the end of the visible points. If that is also the end of the data,
    // closeGroup draws no leaving step, and the code below draws the last one.
    if (runStart >= 0)
        closeGroup(runStart, run, runColumn, last);

    if (last != n - 1 || !points.endsData())
        return;
    // The last step runs to the far edge.
    double x = 0.0, y = 0.0;
    // Reached only with the curve's real last point: when the visible part stops earlier, the step
    // after it lies outside the view.
    points.read(n - 1, &x, &y);
    if (!placeable(x))
        return;
    const int a = map.domainPixel(x);
    const int middle = map.middle();
    int p = middle;
    if (placeable(y))
        p = map.valuePixel(y);
    else if (map.vertical)
        editor.drawNanOrInfText(g, y, middle + 2, a + 6, true);
    else
        editor.drawNanOrInfText(g, y, a + 6, middle - 2, false);
    const int zero = map.valuePixel(0.0);
    const int far = map.domainExtent();
    // Nothing is filled if the last point lies at or beyond the far edge.
    if (far > a)
        g.fillRect(bar(F(a), F(far), p, zero));
    if (!selected(n - 1))
        return;
    g.setColour(style.markColour);
    const float lo = F(std::min(p, zero)), hi = F(std::max(p, zero));
    // Grown by one pixel but not beyond the far edge.
    if (map.vertical)
        g.fillRoundedRectangle(lo - 1.0f, F(a - 1), hi - lo + 1.0f, F(far - a + 2), 2.0f);
    else
        g.fillRoundedRectangle(F(a - 1), lo - 1.0f, F(far - a + 1), hi - lo + 2.0f, 2.0f);
}

// ---------------------------------------------------------------- envelope

void CurveShapePainter::fillSegment(double x0, double y0, double x1, double y1)
{
    if (!placeable(x0) || !placeable(x1))
        return;
    // Values that cannot be placed fill to the middle of the view.
    const int middle = map.valueExtent() / 2;
    const float d0 = F(map.domainPixel(x0)), d1 = F(map.domainPixel(x1));
    const float w0 = F(placeable(y0) ? map.valuePixel(y0) : middle);
    const float w1 = F(placeable(y1) ? map.valuePixel(y1) : middle);
    juce::Path path;
    // The area is closed against the edge of the view and not against the zero line: the left edge
    // in a vertical container, the bottom in a horizontal one.
    if (map.vertical)
    {
        path.startNewSubPath(w0, d0);
        path.lineTo(w1, d1);
        path.lineTo(0.0f, d1);
        path.lineTo(0.0f, d0);
    }
    else
    {
        const float bottom = F(map.height);
        path.startNewSubPath(d0, w0);
        path.lineTo(d1, w1);
        path.lineTo(d1, bottom);
        path.lineTo(d0, bottom);
    }
    path.closeSubPath();
    g.fillPath(path);
}

// Draws like drawBpf with a filled area beneath the lines. A run on one pixel is replaced by a
// single segment from its first point to its largest value.
void CurveShapePainter::drawEnvelope(bool withPoints)
{
    const int n = points.size();
    if (n < 1)
        return;
    const juce::Colour c = style.colour;
    // The area is 60 percent as opaque as the curve's own colour: an alpha of 0.5 becomes 0.3.
    const juce::Colour fill = c.withAlpha(c.getFloatAlpha() * 0.6f);
    // The point list draws lines and points only, in the curve's colour.
    const bool filled = mergeRuns;
    // In a lane, lines and points scale with the curve's alpha, so a faint curve stays faint. A
    // single curve uses a fixed 0.8 instead.
    const juce::Colour pointColour =
        !filled ? c : (style.lane ? c.withAlpha(c.getFloatAlpha() * 0.8f) : c.withAlpha(0.8f));
    int start = 0, stop = 0;
    span(n, start, stop);
    setCrowded(start, stop);

    auto segment = [&](bool isSelected, double x0, double y0, double x1, double y1)
    {
        if (filled)
        {
            // The fill comes first so that the line and its marker lie on top of it. The colour
            // has to be set again for each, because the two parts alternate.
            g.setColour(fill);
            fillSegment(x0, y0, x1, y1);
        }
        g.setColour(pointColour);
        drawBpfPoint(withPoints, isSelected, x0, y0, x1, y1);
    };
    bool open = false;
    int runStart = 0;
    double firstX = 0.0, firstY = 0.0, largest = 0.0;
    double x0 = 0.0, y0 = 0.0;
    points.read(start, &x0, &y0);
    for (int i = start; i < stop; ++i)
    {
        double x1 = 0.0, y1 = 0.0;
        points.read(i + 1, &x1, &y1);
        if (!placeable(x0) || !placeable(x1))
            segment(selected(i), x0, y0, x1, y1); // neither opens nor closes a run
        else if (mergeRuns && map.domainPixel(x0) == map.domainPixel(x1))
        {
            // The first point is kept separately, as its value starts the replacing segment while
            // largest supplies its end.
            if (!open)
            {
                open = true;
                runStart = i;
                firstX = x0;
                firstY = y0;
                largest = y0;
            }
            else if (y0 > largest)
                largest = y0;
        }
        else
        {
            // Values 2, 7 and 3 on one pixel give a segment from 2 to 7. The 3 is not compared,
            // but the leaving segment drawn next starts from it, so the outline continues
            // correctly.
            if (open)
            {
                // A lane's run ends at the next pixel's first point.
                segment(selected(runStart), firstX, firstY, style.lane ? x1 : x0, largest);
                open = false;
            }
            segment(selected(i), x0, y0, x1, y1);
        }
        // On the final pass a run that is still open has no leaving segment, so it is drawn here.
        if (i + 1 == stop && open)
        {
            segment(selected(runStart), firstX, firstY, style.lane ? x1 : x0, largest);
            open = false;
        }
        x0 = x1;
        y0 = y1;
    }

    if (stop != n - 1 || !points.endsData())
        return;
    double x = 0.0, y = 0.0;
    points.read(n - 1, &x, &y);
    if (!placeable(x))
        return;
    const int d = map.domainPixel(x);
    // An unplaceable last value gets its word even when points are hidden or crowded.
    if (!placeable(y))
    {
        valueText(y, d, 0);
        return;
    }
    if (!withPoints || crowded)
        return;
    g.setColour(pointColour);
    const P at = screen(d, map.valuePixel(y));
    const int r = static_cast<int>(style.markerSize - 1.0) / 2;
    const float size = F(style.markerSize);
    g.fillEllipse(F(at.x - r), F(at.y - r), size, size);
    if (selected(n - 1))
        g.drawEllipse(F(at.x - r - 2), F(at.y - r - 2), size + 4.0f, size + 4.0f, 1.0f);
}

// ---------------------------------------------------------------- previews

void CurveShapePainter::drawBpfPreview(bool withPoints, int dx, int dy, bool valueMoves)
{
    const int n = points.size();
    if (n <= 0 || style.selection == nullptr)
        return;
    // The drag arrives in screen pixels and is split into a part along the domain and a part along
    // the values. The latter is dropped if values must not change. Points are read unmoved and
    // shifted in pixels just for the drawing.
    const int dd = map.vertical ? dy : dx;
    const int dv = valueMoves ? (map.vertical ? dx : dy) : 0;
    // Where a point is drawn, moved or not; false for a position that cannot be placed.
    auto place = [&](int i, bool moved, P& at)
    {
        double x = 0.0, y = 0.0;
        points.read(i, &x, &y);
        if (!placeable(x))
            return false;
        const int d = map.domainPixel(x) + (moved ? dd : 0);
        at = placeable(y) ? screen(d, map.valuePixel(y) + (moved ? dv : 0))
                          : screen(moved ? d : map.domainPixel(x), map.middle());
        return true;
    };
    for (int s : *style.selection)
    {
        // Selection entries without a matching point are passed over, so the reads below stay in
        // range.
        if (s < 0 || s >= n)
            continue;
        double x = 0.0, y = 0.0;
        points.read(s, &x, &y);
        if (!placeable(x))
            continue;
        const bool valueFinite = placeable(y);
        const int d = map.domainPixel(x) + dd;
        const P dragged = screen(d, valueFinite ? map.valuePixel(y) + dv : map.middle());
        P other;
        if (valueFinite)
        {
            if (withPoints)
            {
                g.fillEllipse(F(dragged.x - 2), F(dragged.y - 2), 5.0f, 5.0f);
                g.drawEllipse(F(dragged.x - 4), F(dragged.y - 4), 9.0f, 9.0f, 1.0f);
            }
            // The line from the previous point is drawn here only if that point is not selected,
            // because a selected one draws it itself as its following line. With 3 and 4 selected,
            // point 3 draws 2-3 and 3-4, and point 4 adds 4-5.
            if (s > 0 && !selected(s - 1) && place(s - 1, false, other))
                g.drawLine(F(other.x), F(other.y), F(dragged.x), F(dragged.y));
        }
        // A selected next point is placed with the same shift, so the line between two dragged
        // points keeps its shape. An unselected one stays where it is.
        if (s < n - 1 && place(s + 1, selected(s + 1), other))
            g.drawLine(F(dragged.x), F(dragged.y), F(other.x), F(other.y));
    }
}

void CurveShapePainter::drawPeaksPreview(int dx, int dy, bool valueMoves)
{
    const int n = points.size();
    if (n <= 0 || style.selection == nullptr)
        return;
    const int dd = map.vertical ? dy : dx;
    const int dv = valueMoves ? (map.vertical ? dx : dy) : 0;
    const int base = map.valuePixel(0.0);
    for (int s : *style.selection)
    {
        if (s < 0 || s >= n)
            continue;
        double x = 0.0, y = 0.0;
        points.read(s, &x, &y);
        const int d = map.domainPixel(x) + dd;
        const int v = map.valuePixel(y) + dv;
        // The same outline as the selection mark in drawStick, shifted by the drag. The base stays
        // on the zero line, so only the value end follows dv.
        const float lo = F(std::min(v, base) - 1), len = F(std::abs(base - v) + 2);
        if (map.vertical)
            g.fillRoundedRectangle(lo, F(d - 1), len, 3.0f, 2.0f);
        else
            g.fillRoundedRectangle(F(d - 1), lo, 3.0f, len, 2.0f);
    }
}

void CurveShapePainter::drawStepsPreview(int dx, int dy, bool valueMoves)
{
    const int n = points.size();
    if (n <= 0 || style.selection == nullptr || style.selection->isEmpty())
        return;
    const int dd = map.vertical ? dy : dx;
    const int dv = valueMoves ? (map.vertical ? dx : dy) : 0;
    const int zero = map.valuePixel(0.0);
    for (int s : *style.selection)
    {
        if (s < 0 || s >= n)
            continue;
        double x = 0.0, y = 0.0;
        points.read(s, &x, &y);
        if (!placeable(x))
            continue;
        const int start = map.domainPixel(x) + dd;
        const int value = placeable(y) ? map.valuePixel(y) + dv : map.middle();
        // The last step reaches to the far edge, as it does in drawSteps, however far its start is
        // dragged.
        int end = map.domainExtent();
        if (s < n - 1)
        {
            double nx = 0.0, ny = 0.0;
            points.read(s + 1, &nx, &ny);
            if (!placeable(nx))
                continue;
            // The step ends where the next point is drawn. A step from 100 to 150 dragged by 10
            // ends at 150 if the next point stays, and at 160 if it is dragged too.
            end = map.domainPixel(nx) + (selected(s + 1) ? dd : 0);
        }
        // A step dragged past an unmoved next point has its start after its end. bar sorts the
        // two, so it still gets a proper rectangle.
        g.fillRect(bar(F(start), F(end), value, zero));
    }
}
