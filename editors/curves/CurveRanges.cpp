/*
 * Works out a curve's length and value range from its points, chooses the spacing of the value
 * ruler's ticks, and draws the ruler and its grid. Points are read under a RecordLock, by index or
 * by walking the record's point list, whichever readsByIndex reports. getRangeValueSteps serves
 * both drawInfoBackground and drawRangeRulerGrid, so ruler and grid rest on the same tick step. It
 * depends on the current view range and pixel mapping, so the steps are computed anew for each
 * drawing.
 */
#include "editors/curves/CurveEditor.h"
#include "editors/framework/core/DralUtilities.h"
#include "editors/framework/widgets/ValueRulerLabels.h"

#include <cmath>

namespace
{
// Visits the points of a record that lists them (is_vector 0) through its point iteration,
// at most count of them, so that a list that never ends cannot hold the editor.
template <typename F>
void walkPointList(const CurvePointSlots& s, void* object, void* handle, int onset, int count,
                   F&& visit)
{
    // Without get_first_point nothing is visited, and without get_next_point the visit ends after
    // one point. Callers must therefore cope with seeing no point at all, even when count is
    // positive.
    if (s.get_first_point == nullptr)
        return;
    double x = 0.0, y = 0.0;
    void* point = s.get_first_point(object, handle, onset, &x, &y);
    for (int i = 0; point != nullptr && i < count; ++i)
    {
        visit(x, y);
        if (s.get_next_point == nullptr)
            return;
        point = s.get_next_point(object, handle, onset, point, &x, &y);
    }
}

// A record that has no is_vector slot counts as readable by index.
bool readsByIndex(const CurvePointSlots& s, void* object, void* handle)
{
    return s.is_vector == nullptr || s.is_vector(object, handle) != 0;
}

using ValueRulerLabels::textWidth;

// Draws text turned a quarter clockwise. The text starts at height ty and runs down by width, and
// its box reaches from tx leftwards by the font height, so tx is the right edge.
void drawRotated(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                 juce::Colour colour, float width, float tx, float ty)
{
    auto layout = DralEditor::getTextLayout(text, font, colour, width);
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(
        juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi).translated(tx, ty));
    layout.draw(g, {0.0f, 0.0f, width, font.getHeight()});
}

// Loops over ruler values stop once adding a step no longer changes the value (a huge
// value plus a small step), and never run more than this many times.
constexpr int maxRulerSteps = 100000;
} // namespace

// ---------------------------------------------------------------- extent and range

void CurveEditor::initOriginalLength(bool lock, void* object, double* length, double* start)
{
    RecordLock guard(*this, object);
    juce::ignoreUnused(lock); // every record call here is made under the lock
    const int n = rangeCurveCount(object) > 0 ? pointCount(object) : 0;
    if (n <= 0)
    {
        *length = 1.0;
        *start = 0.0;
        return;
    }
    // The last and first usable positions are searched from their own ends, so the scans stop
    // early on ordinary data. Positions NaN, 0.5, 3, infinity give first 0.5 and last 3, hence
    // length 3 and start 0. Positions -2, 1, 4 give length 4 and start -2: the length is the last
    // position itself, not the distance from the start.
    bool haveLast = false, haveFirst = false;
    double last = 0.0, first = 0.0;
    const int curve = extentCurve();
    if (readsByIndex(slots, object, dataHandle))
    {
        double y = 0.0;
        for (int i = n - 1; i >= 0 && !haveLast; --i)
        {
            readPoint(object, curve, i, &last, &y);
            haveLast = DralUtilities::finiteAsFloat(last);
        }
        for (int i = 0; i < n && !haveFirst; ++i)
        {
            readPoint(object, curve, i, &first, &y);
            haveFirst = DralUtilities::finiteAsFloat(first);
        }
    }
    else
    {
        // A list can be walked forwards only, so one pass keeps the first usable position and
        // overwrites the last one until the walk ends.
        walkPointList(slots, object, dataHandle, curve, n,
                      [&](double x, double)
                      {
                          if (!DralUtilities::finiteAsFloat(x))
                              return;
                          if (!haveFirst)
                              first = x;
                          haveFirst = true;
                          last = x;
                          haveLast = true;
                      });
    }
    // A curve without a finite position keeps the extent of an empty one.
    *length = haveLast && last > 0.0 ? last : 1.0;
    *start = haveFirst ? std::min(0.0, first) : 0.0;
}

// Fits one range around the values of the curves that rangeCurve names, so curves sharing a view
// get a common scale. Without points, or without a usable value, the result is 0 to 1.
void CurveEditor::init_v_range(bool lock, void* object, double* min, double* max)
{
    RecordLock guard(*this, object);
    juce::ignoreUnused(lock);
    const int n = pointCount(object);
    if (n <= 0)
    {
        *min = 0.0;
        *max = 1.0;
        return;
    }
    double lo = 100000000.0, hi = -100000000.0;
    bool seen = false;
    auto visit = [&](double, double y)
    {
        // NaN is always left out, as it would compare false and say nothing about the range.
        // Infinite values are left out only where rangeSkipsInfinities is set; elsewhere they
        // stretch the range to infinity.
        if (std::isnan(y) || (rangeSkipsInfinities && !DralUtilities::finiteAsFloat(y)))
            return;
        seen = true;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    };
    const int curves = rangeCurveCount(object);
    const bool byIndex = readsByIndex(slots, object, dataHandle);
    for (int k = 0; k < curves; ++k)
    {
        const int curve = rangeCurve(k);
        if (byIndex)
        {
            for (int i = 0; i < n; ++i)
            {
                double x = 0.0, y = 0.0;
                readPoint(object, curve, i, &x, &y);
                visit(x, y);
            }
        }
        else
        {
            walkPointList(slots, object, dataHandle, curve, n, visit);
        }
    }
    if (!seen)
    {
        // No value to fit (all NaN, or an empty point list): the range of an empty curve.
        *min = 0.0;
        *max = 1.0;
        return;
    }
    // A constant curve would give a range of zero height, so the upper end is raised: values that
    // are all 5 give 5 to 6.
    if (lo == hi)
        hi += 1.0;
    *min = lo;
    *max = hi;
}

// Makes the last point's position the new domain length and then sets the zoom so that this
// position stays on the pixel it had before. Does nothing without a container or without points.
void CurveEditor::updateLengthAndZoomToKeepDomain()
{
    if (container == nullptr)
        return;
    double x = 0.0;
    {
        // The lock is held just for reading the point. The container calls below run after it has
        // been released.
        RecordLock lock(*this);
        const int n = pointCount();
        if (n <= 0)
            return;
        x = pointTime(n - 1);
    }
    const CurvePixelMap m = pixelMap();
    // The pixel has to be taken before the length and the container's maximum change, since it
    // records where the point stands under the old mapping.
    const int p = m.domainPixel(x);
    const double old = domainLength;
    domainLength = x;
    // The container's maximum grows when this curve becomes longer than it. It also follows the
    // curve, even downwards, if it was equal to the curve's old length.
    if (x > container->getRangeMax() || container->getRangeMax() == old)
        container->setRangeMax(x);
    const double t = container->getTransposition() + x;
    const double extent = m.domainExtent();
    if (t != 0.0 && extent > 0.0)
    {
        // Solves for the zoom that puts t on pixel p. With a maximum of 10, t = 5, p = 200 and an
        // extent of 400, the zoom is 10 * 200 / (5 * 400) = 1.
        const double zoom = container->getRangeMax() * p / (t * extent);
        // A NaN or infinite result leaves the old zoom in place.
        if (std::isfinite(zoom))
            container->setZoom(zoom);
    }
    container->updateContainer(false, true);
}

// ---------------------------------------------------------------- ticks

void CurveEditor::getRangeValueSteps(double* tickStep, int* labelEvery, double* subStep,
                                     int* subDivisions)
{
    double span = viewRange;
    // With zero inside the view, the larger side decides rather than the whole range: a view from
    // -3 to 8 is measured as 8.
    if (viewMin < 0.0 && 0.0 < viewMax)
        span = std::max(-viewMin, viewMax);
    double s = 1.0;
    if (!(span > 0.0))
        s = 1.0;
    else if (span > 1.0)
    {
        s = 1.0;
        // Finds the largest power of ten below the span, then divides it by five if fewer than
        // five ticks would fit. A span of 70 gives ticks of 10; a span of 30 first gives 10, just
        // three ticks, and so ends at 2. An infinite span drives s to infinity, where the quotient
        // turns NaN and ends the loop; the check further down then resets s to 1.
        while (span / s > 1.0)
            s *= 10.0;
        s /= 10.0;
        if (span / s < 5.0)
            s /= 5.0;
        if (s == 0.0)
            s = 1.0;
    }
    else
    {
        const double tenth = static_cast<double>(0.1f);
        s = tenth;
        // Goes down by tenths until at least one tick fits in the span: 0.03 starts at 0.1 and
        // stops at about 0.01. The test on s ends the loop if the step underflows to zero.
        while (span / s < 1.0 && s > 0.0)
            s *= tenth;
    }
    if (!(s > 0.0) || !std::isfinite(s))
        s = 1.0;
    *tickStep = s;

    const CurvePixelMap m = pixelMap();
    // Pixels from value 0 to v, counted so that larger values give larger distances in both
    // orientations, although y grows downwards on the screen.
    auto distance = [&m](double v) { return m.vertical ? m.x(v) - m.x(0.0) : m.y(0.0) - m.y(v); };
    const int d = distance(s);
    const int h = static_cast<int>(textFont.getHeight());
    *labelEvery = ValueRulerLabels::labelStride(h, d, s);

    *subStep = s / 2.0;
    *subDivisions = 2;
    // Takes the finest division whose marks stand more than 2 pixels apart. A tick 20 pixels long
    // rejects ten parts, which are 2 pixels each, and takes five parts of 4. If none qualifies,
    // the halves set above remain.
    for (int parts : {10, 5, 3})
        if (distance(s / parts) > 2)
        {
            *subStep = s / parts;
            *subDivisions = parts;
            break;
        }
}

// ---------------------------------------------------------------- ruler and grid

void CurveEditor::drawInfoBackground(juce::Graphics& g)
{
    const juce::Colour bg = backgroundColor;
    g.fillAll(bg.getFloatAlpha() > opacity ? bg.withAlpha(opacity) : bg);
    {
        // An empty curve gets the background but no ruler. The lock is needed for the count alone,
        // as the drawing below uses the editor's own values.
        RecordLock lock(*this);
        if (pointCount() <= 0)
            return;
    }
    if (container == nullptr)
        return;
    const bool vertical = container->isVertical();
    g.setFont(textFont);
    const double start = std::min(dataMin, viewMin);
    double tick = 1.0, subStep = 0.5;
    int labelEvery = 1, subDivisions = 2;
    getRangeValueSteps(&tick, &labelEvery, &subStep, &subDivisions);
    const int h = static_cast<int>(textFont.getHeight());
    const int R = container->getRangeRulerSize();
    // Long ticks run from T = R - margin to the ruler's edge at R. A ruler of 40 pixels gets a
    // margin of 8, so ticks from 32 to 40; below 15 pixels the margin is fixed at 3.
    const int margin = R >= 15 ? R / 5 : 3;
    const int W = getWidth();
    const int H = getHeight();

    // The labels, and beside the view their places: apart, each inside the ruler, their
    // stride possibly widened.
    ValueRulerLabels::Ruler ruler;
    ruler.level = vertical;
    ruler.size = R;
    ruler.width = W;
    ruler.height = H;
    ruler.margin = margin;
    ruler.viewMin = viewMin;
    ruler.viewMax = viewMax;
    ruler.start = start;
    ruler.step = tick;
    ruler.mult = labelEvery;
    ruler.font = textFont;
    ruler.pixel = [this](double v) { return editorGetY(v); };
    const int strideDecimals = ValueRulerLabels::strideDecimals(ruler);

    const int T = R - margin;
    const float fT = static_cast<float>(T), fR = static_cast<float>(R);
    const juce::Colour fg = foregroundColor;
    g.setColour(fg);
    ValueRulerLabels::Layout labels;
    labels.mult = labelEvery;
    if (!vertical)
    {
        // The layout may widen the label stride. It replaces labels.mult, which the tick loop
        // below reads as its stride, so ticks and labels stay in step.
        labels = ValueRulerLabels::layout(ruler);
        for (const ValueRulerLabels::Label& l : labels.labels)
            g.drawSingleLineText(l.text, l.x, l.baseline, juce::Justification::left);
        g.drawHorizontalLine(H - 1, fT, fR);
        g.drawHorizontalLine(0, fT, fR);
        const float clipW = static_cast<float>(g.getClipBounds().getWidth());
        g.setColour(darkShade);
        g.drawLine(clipW - 1.0f, 0.0f, fR - 1.0f, static_cast<float>(H));
        g.setColour(lightShade);
        g.drawLine(clipW, 0.0f, fR, static_cast<float>(H));
    }
    else
    {
        const int boundDecimals = ValueRulerLabels::boundDecimals(ruler);
        const juce::String minText = ValueRulerLabels::text(viewMin, boundDecimals);
        const juce::String maxText = ValueRulerLabels::text(viewMax, boundDecimals);
        const int minW = textWidth(textFont, minText);
        const int maxW = textWidth(textFont, maxText);
        // The turned text is placed to end at T, where the long ticks begin. Text longer than that
        // starts at the ruler's top instead of above it.
        drawRotated(g, minText, textFont, fg, static_cast<float>(minW), static_cast<float>(h + 1),
                    static_cast<float>(std::max(0, T - minW)));
        g.setColour(fg);
        g.drawVerticalLine(W - 1, fT, fR);
        drawRotated(g, maxText, textFont, fg, static_cast<float>(maxW),
                    static_cast<float>(W + 2 - h / 2), static_cast<float>(std::max(0, T - maxW)));
        g.setColour(fg);
        g.drawVerticalLine(0, fT, fR);
        const int clipH = g.getClipBounds().getHeight();
        g.setColour(darkShade);
        g.drawHorizontalLine(clipH - 1, 0.0f, static_cast<float>(W));
        g.setColour(lightShade);
        g.drawHorizontalLine(clipH, 0.0f, static_cast<float>(W));
    }

    g.setColour(fg);
    const int every = labels.mult;
    const int extent = vertical ? W : H;
    for (double v : ValueRulerLabels::strideValues(start, viewMin, viewMax, tick, every, extent))
    {
        // A value equal to viewMax gets no tick here, because the view's ends already have their
        // own lines.
        if (!(viewMax > v))
            break;
        if (viewMin <= v)
        {
            const int p = vertical ? editorGetX(v) : editorGetY(v);
            // Turned labels along a vertical container's ruler, clear of its end labels; one
            // too long for the ruler is left out, its tick short.
            bool written = true;
            // Keeps a label at least a text height away from both ends, where the minimum and
            // maximum are written. With h = 12 and an extent of 200, p has to lie between 18 and
            // 182, both excluded.
            if (vertical && p - h / 2 > h && p + h / 2 < extent - h)
            {
                const juce::String label = ValueRulerLabels::text(v, strideDecimals);
                const int lw = textWidth(textFont, label) + 2;
                written = lw + margin <= R;
                if (written)
                {
                    drawRotated(g, label, textFont, fg, static_cast<float>(lw),
                                static_cast<float>(p + h / 2),
                                static_cast<float>(std::max(0, T - lw)));
                    g.setColour(fg);
                }
            }
            // A tick under another label than its own is drawn short.
            const float from =
                vertical ? (written ? fT : fR - 2.0f)
                         : (ValueRulerLabels::tickClear(labels, v, p, false) ? fT : fR - 2.0f);
            if (!vertical)
                g.drawHorizontalLine(p, from, fR);
            else
                g.drawVerticalLine(p, from, fR);
        }
        // The values can begin below the view, as they count from the lower of dataMin and
        // viewMin. A stride lying wholly below the view is skipped, while one that reaches into it
        // still draws its small marks.
        if (v + every * tick + subDivisions * subStep > viewMin)
            for (int j = 0; j < every; ++j)
                for (int k = 0; k <= subDivisions; ++k)
                {
                    // Small marks cover the whole stride, including the ticks that carry no label.
                    // With a tick of 10 and a sub-step of 2, j = 1 and k = 3 give v + 16.
                    const double m = v + j * tick + k * subStep;
                    if (!vertical)
                        g.drawHorizontalLine(editorGetY(m), fR - 2.0f, fR);
                    else
                        g.drawVerticalLine(editorGetX(m), fR - 2.0f, fR);
                }
    }
}

void CurveEditor::drawRangeRulerGrid(juce::Graphics& g)
{
    if (container == nullptr || !container->isRangeRulerGridVisible())
        return;
    const bool layered = container->isLayoutSuperposed() ||
                         (container->isLayoutMixedJuxtaposed() && mixedLayoutGroup == "superposed") ||
                         container->isLayoutMixedSuperposed();
    // Views lying on top of one another would cross their grids, so just the foremost one draws
    // its own.
    if (layered && container->getIndexOfView(this) != container->getForemost())
        return;
    double tick = 1.0, subStep = 0.5;
    int labelEvery = 1, subDivisions = 2;
    getRangeValueSteps(&tick, &labelEvery, &subStep, &subDivisions);
    g.setColour(chainBackground().contrasting(0.2f));
    const bool vertical = container->isVertical();
    double a = viewMin + tick;
    // Snaps to a multiple of the tick, so the lines do not depend on where the view begins. With
    // viewMin 3, tick 2 and labelEvery 1, a runs through 5, 7, 9 and the lines fall on 4, 6, 8.
    double v = std::trunc(a / tick) * tick;
    for (int guard = 0; guard < maxRulerSteps && viewMax > v; ++guard)
    {
        if (!vertical)
            g.drawHorizontalLine(editorGetY(v), 0.0f, static_cast<float>(getWidth()));
        else
            g.drawVerticalLine(editorGetX(v), 0.0f, static_cast<float>(getHeight()));
        const double previous = a;
        a += labelEvery * tick;
        if (!(a > previous))
            break;
        v = std::trunc(a / tick) * tick;
    }
}
