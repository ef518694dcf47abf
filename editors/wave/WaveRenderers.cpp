#include "editors/wave/WaveRenderers.h"

#include "editors/wave/WaveZoomCache.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace WaveRender
{
namespace
{
using WaveAxes::finite;

float F(int v)
{
    return static_cast<float>(v);
}

struct Stats
{
    double min = 0.0, max = 0.0, mean = 0.0;
};

Stats query(const Input& in, double K, int start, int n)
{
    Stats s;
    if (in.blocks != nullptr)
        in.blocks->blockStats(K, start, n, &s.min, &s.max, &s.mean);
    else
        WaveZoom::scan(in.samples, in.count, in.stride, start, n, true, &s.min, &s.max, &s.mean);
    return s;
}

// What every renderer derives first: the axes and the visible index range.
struct Walk
{
    const WaveAxes::IndexAxis& ax;
    const WaveAxes::ValueAxis& va;
    bool vertical;
    int n;
    WaveAxes::WalkRange r;

    Walk(const Input& in, double marginBefore, double marginAfter, bool align = true)
        : ax(in.domain), va(in.values), vertical(in.vertical()), n(in.count),
          r(WaveAxes::visibleRange(in.domain, in.count, marginBefore, marginAfter, align,
                                   in.laneRules))
    {
    }
};

// Point on screen from a position along the domain axis and one across it.
juce::Point<float> at(bool vertical, float along, float across)
{
    return vertical ? juce::Point<float>(across, along) : juce::Point<float>(along, across);
}

// A closed four-point piece, always added in the same turning direction so that pieces
// sharing one path add up under non-zero winding.
void addQuad(juce::Path& p, bool vertical, float a0, float outer0, float a1, float outer1,
             float inner1, float inner0)
{
    p.startNewSubPath(at(vertical, a0, outer0));
    p.lineTo(at(vertical, a1, outer1));
    p.lineTo(at(vertical, a1, inner1));
    p.lineTo(at(vertical, a0, inner0));
    p.closeSubPath();
}

// The one-pixel line from (a0, e) to (a1, e) as the piece it covers.
void addFlatLine(juce::Path& p, bool vertical, float a0, float a1, float e)
{
    const float o = vertical ? 0.5f : -0.5f; // toward the outer (maximum) side
    addQuad(p, vertical, a0, e + o, a1, e + o, e - o, e - o);
}

// A one-pixel-thick segment as a filled piece; all segments of a path turn the same way
// (a rotation of one rectangle), so they add up like the strokes of the pieces would.
void addSegment(juce::Path& p, bool vertical, float a0, float e0, float a1, float e1)
{
    const auto s = at(vertical, a0, e0), e = at(vertical, a1, e1);
    if (s != e)
        p.addLineSegment(juce::Line<float>(s, e), 1.0f);
}

// The one-pixel line across the value axis at domain position a, from e0 to e1.
void addAcross(juce::RectangleList<float>& list, bool vertical, float a, float e0, float e1)
{
    const float lo = std::min(e0, e1), len = std::abs(e1 - e0);
    if (len > 0.0f)
        list.addWithoutMerging(vertical ? juce::Rectangle<float>(lo, a - 0.5f, len, 1.0f)
                                        : juce::Rectangle<float>(a - 0.5f, lo, 1.0f, len));
}

// Larger values lie toward smaller y in a horizontal container and larger x in a vertical one.
int outerOf(bool vertical, int a, int b)
{
    return vertical ? std::max(a, b) : std::min(a, b);
}
int innerOf(bool vertical, int a, int b)
{
    return vertical ? std::min(a, b) : std::max(a, b);
}
} // namespace

void drawSelection(juce::Graphics& g, const WaveAxes::IndexAxis& axis, bool vertical, int across,
                   int start, int end, int pasteCursor, juce::Colour contrast)
{
    if (!axis.usable())
        return; // no finite position to draw at
    if (start != end)
    {
        const int a = axis.pixel(start);
        const int b = axis.pixel(static_cast<double>(end) + 1.0);
        const int lo = std::min(a, b), len = std::abs(b - a);
        g.setColour(contrast.withAlpha(0.3f));
        if (vertical)
            g.fillRect(0, lo, across, len);
        else
            g.fillRect(lo, 0, len, across);
    }
    else if (pasteCursor >= 0)
    {
        const int p = axis.pixel(pasteCursor);
        g.setColour(contrast);
        if (vertical)
            g.drawHorizontalLine(p, 0.0f, static_cast<float>(across));
        else
            g.drawVerticalLine(p, 0.0f, static_cast<float>(across));
    }
}

// ---------------------------------------------------------------- lines

void drawLines(juce::Graphics& g, const Input& in, const LinesStyle& style)
{
    if (!in.drawable())
        return;
    const Walk w(in, 1.0, 1.0);
    const auto& ax = w.ax;
    const auto& va = w.va;
    const bool vertical = w.vertical;
    const int n = w.n;
    const WaveAxes::WalkRange& r = w.r;
    const double first = r.first, last = r.last, K = r.K;
    const int x0 = ax.pixel(r.unaligned);
    const int x1 = ax.pixel(last);
    const int t = in.thickness;
    g.setColour(in.foreground);

    if (K <= 2.0)
    {
        bool drawn = false;
        float xe = 0.0f, ye = 0.0f;
        for (int i = WaveAxes::trunc(first); i < last && i < n - 1; ++i)
        {
            const float a = in.sample(i);
            const float b = in.sample(i + 1);
            if (!std::isfinite(a) || !std::isfinite(b))
                continue;
            const float p0 = F(ax.pixel(i)), p1 = F(ax.pixel(i + 1));
            const float v0 = F(va.pixel(a)), v1 = F(va.pixel(b));
            const juce::Point<float> s = at(vertical, p0, v0);
            const juce::Point<float> e = at(vertical, p1, v1);
            if (t == 1)
                g.drawLine(s.x, s.y, e.x, e.y);
            else
            {
                g.drawLine(s.x, s.y, e.x, e.y, static_cast<float>(t));
                g.fillEllipse(s.x - F(t / 2), s.y - F(t / 2), F(t), F(t));
            }
            drawn = true;
            xe = e.x;
            ye = e.y;
        }
        if (drawn && style.trailingPiece && !vertical && t == 1)
        {
            if (last < n - 1)
            {
                const float v = in.sample(WaveAxes::trunc(last + 1.0));
                if (std::isfinite(v))
                    g.drawLine(xe, ye, F(ax.pixel(last + 1.0)), F(va.pixel(v)));
            }
            else
                g.drawLine(xe, ye, F(WaveAxes::trunc(static_cast<double>(xe) + K)), ye);
        }
        return;
    }

    const double vmax = va.min + va.span;
    const bool band = style.drawMean && va.min < 0.0 && 0.0 < vmax && K > style.bandAbove;
    const bool thick = t != 1 && K <= style.thickAbove;
    const int h = t / 2;

    // Edges drawn at the previous column and the previous block's own edges.
    int prevOuter = 0, prevInner = 0, rawOuter = 0, rawInner = 0;
    int bandOuter = 0, bandInner = 0, rawBandOuter = 0, rawBandInner = 0;
    juce::Path signal, bandFill, bandOutline;
    juce::RectangleList<float> bandSides; // the outline's sides across the value axis
    int lastOutlined = std::numeric_limits<int>::min();

    auto pre = [&](int start, int count)
    {
        const Stats s = query(in, K, start, count);
        if (DralUtilities::finiteAsFloat(s.min) && DralUtilities::finiteAsFloat(s.max) &&
            DralUtilities::finiteAsFloat(s.mean))
        {
            prevOuter = rawOuter = va.pixel(s.max);
            prevInner = rawInner = va.pixel(s.min);
            bandOuter = rawBandOuter = va.pixel(s.mean);
            bandInner = rawBandInner = va.pixel(-s.mean);
        }
    };
    auto column = [&](int v, int start, int count)
    {
        const Stats s = query(in, K, start, count);
        if (!DralUtilities::finiteAsFloat(s.min) || !DralUtilities::finiteAsFloat(s.max) ||
            !DralUtilities::finiteAsFloat(s.mean))
            return;
        const int yMax = va.pixel(s.max), yMin = va.pixel(s.min);
        const int outer = outerOf(vertical, rawOuter, yMax);
        const int inner = innerOf(vertical, rawInner, yMin);
        const float a0 = F(v - 1), a1 = F(v);
        if (thick)
        {
            if (vertical)
                g.drawHorizontalLine(v, F(inner), F(outer));
            else
                g.drawVerticalLine(v, F(outer), F(inner));
            const auto po = at(vertical, a0, F(prevOuter)), o = at(vertical, a1, F(outer));
            const auto pi = at(vertical, a0, F(prevInner)), i = at(vertical, a1, F(inner));
            g.drawLine(po.x, po.y, o.x, o.y, F(t));
            g.drawLine(pi.x, pi.y, i.x, i.y, F(t));
            g.fillEllipse(po.x - F(h), po.y - F(h), F(t), F(t));
            g.fillEllipse(pi.x - F(h), pi.y - F(h), F(t), F(t));
        }
        else
        {
            if (prevOuter == prevInner && outer == inner)
                addFlatLine(signal, vertical, a0, a1, F(outer));
            else
                addQuad(signal, vertical, a0, F(prevOuter), a1, F(outer), F(inner), F(prevInner));
            if (band)
            {
                const int yPlus = va.pixel(s.mean), yMinus = va.pixel(-s.mean);
                const int mo = outerOf(vertical, rawBandOuter, yPlus);
                const int mi = innerOf(vertical, rawBandInner, yMinus);
                if (bandOuter == bandInner && mo == mi)
                    addFlatLine(bandFill, vertical, a0, a1, F(mo));
                else
                {
                    addQuad(bandFill, vertical, a0, F(bandOuter), a1, F(mo), F(mi), F(bandInner));
                    // The piece's outline: its left side is the previous piece's right side
                    // unless the previous column drew no piece.
                    addSegment(bandOutline, vertical, a0, F(bandOuter), a1, F(mo));
                    addSegment(bandOutline, vertical, a1, F(mi), a0, F(bandInner));
                    addAcross(bandSides, vertical, a1, F(mo), F(mi));
                    if (lastOutlined != v - 1)
                        addAcross(bandSides, vertical, a0, F(bandOuter), F(bandInner));
                    lastOutlined = v;
                }
                bandOuter = mo;
                bandInner = mi;
                rawBandOuter = yPlus;
                rawBandInner = yMinus;
            }
        }
        prevOuter = outer;
        prevInner = inner;
        rawOuter = yMax;
        rawInner = yMin;
    };
    auto closing = [&](int v, int start, int count)
    {
        if (count >= 1)
            column(v, start, count);
    };
    WaveAxes::walkBlocks(first, last, K, n, x0, x1, true, pre, column, closing);

    // One fill per colour: the pieces of a colour never cancel (same turning direction).
    if (!signal.isEmpty())
        g.fillPath(signal);
    if (band && !bandFill.isEmpty())
    {
        g.setColour(style.meanFill);
        g.fillPath(bandFill);
        g.setColour(style.meanOutline);
        g.fillPath(bandOutline);
        g.fillRectList(bandSides);
        g.setColour(in.foreground);
    }
}

// ---------------------------------------------------------------- points, peaks, zero peaks

namespace
{
enum class Shape
{
    points,
    peaks,
    zeropeaks
};

// A stroke along the value axis at domain pixel q, between value pixels a and b.
void valueStroke(juce::Graphics& g, bool vertical, int q, int a, int b)
{
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (vertical)
        g.drawHorizontalLine(q, F(lo), F(hi));
    else
        g.drawVerticalLine(q, F(lo), F(hi));
}

// A bar of the domain pixels p0 .. p1 between value pixels a and b.
void valueBar(juce::Graphics& g, bool vertical, int p0, int p1, int a, int b)
{
    const int lo = std::min(a, b), len = std::abs(a - b);
    if (vertical)
        g.fillRect(juce::Rectangle<int>(lo, p0, len, p1 - p0));
    else
        g.fillRect(juce::Rectangle<int>(p0, lo, p1 - p0, len));
}

void drawDashes(juce::Graphics& g, const Input& in, Shape shape)
{
    if (!in.drawable())
        return;
    const bool lanes = in.laneRules;
    double before = shape == Shape::peaks && in.vertical() ? 0.0 : 1.0;
    double after = 0.0;
    if (lanes)
    {
        before = shape != Shape::points && in.vertical() ? 0.0 : 1.0;
        after = shape == Shape::points && !in.vertical() ? 1.0 : 0.0;
    }
    const Walk w(in, before, after, !lanes);
    const auto& ax = w.ax;
    const auto& va = w.va;
    const bool vertical = w.vertical;
    const int n = w.n;
    const double first = w.r.first, last = w.r.last, K = w.r.K;
    const int T = in.thickness;
    const int base = va.baseEdge();
    const int z = va.pixel(0.0);
    const int along = vertical ? in.height : in.width;
    g.setColour(in.foreground);

    // The value's far end of a bar or stroke: the base edge (peaks) or the zero line.
    const int from = shape == Shape::peaks ? base : z;

    if (shape != Shape::points && K < 1.0)
    {
        if (K == 0.0)
        {
            const float s0 = in.sample(0);
            if (std::isfinite(s0))
                valueBar(g, vertical, 0, along, from, va.pixel(s0));
            return;
        }
        for (int i = WaveAxes::trunc(first); i <= last && i < n; ++i)
        {
            const float s = in.sample(i);
            if (std::isfinite(s))
                valueBar(g, vertical, ax.pixel(i), ax.pixel(i + 1), from, va.pixel(s));
        }
        return;
    }
    if (K <= 1.5)
    {
        // The lanes stop one sample earlier.
        for (int i = WaveAxes::trunc(first); (lanes ? i < last : i <= last) && i < n; ++i)
        {
            const float s = in.sample(i);
            if (!std::isfinite(s))
                continue;
            const int u = va.pixel(s);
            const int p0 = ax.pixel(i), p1 = ax.pixel(i + 1);
            if (shape == Shape::points)
            {
                if (T == 1)
                {
                    if (vertical)
                        g.drawVerticalLine(u, F(p0), F(p1));
                    else
                        g.drawHorizontalLine(u, F(p0), F(p1));
                }
                else
                {
                    const auto a = at(vertical, F(p0), F(u)), b = at(vertical, F(p1), F(u));
                    g.drawLine(a.x, a.y, b.x, b.y, F(T));
                }
            }
            else
                valueStroke(g, vertical, p0, from, u);
        }
        return;
    }

    const int x0 = ax.pixel(first), x1 = ax.pixel(last);
    auto column = [&](int v, int start, int count)
    {
        const Stats s = query(in, K, start, count);
        if (shape == Shape::points)
        {
            for (double value : {s.max, s.min})
            {
                if (!finite(value))
                    continue;
                const int u = va.pixel(value);
                if (T == 1)
                {
                    if (vertical)
                        g.drawVerticalLine(u, F(v), F(v + 1));
                    else if (lanes)
                        g.drawHorizontalLine(u, F(v), F(v + 1));
                    else
                        g.drawLine(F(v), F(u), F(v + 1), F(u));
                }
                else
                {
                    const auto a = at(vertical, F(v), F(u)), b = at(vertical, F(v + 1), F(u));
                    g.drawLine(a.x, a.y, b.x, b.y, F(T));
                }
            }
            return;
        }
        double e = s.max;
        if (shape == Shape::zeropeaks && std::abs(s.max) < std::abs(s.min))
            e = s.min;
        if (DralUtilities::finiteAsFloat(e))
            valueStroke(g, vertical, v, from, va.pixel(e));
    };
    auto closing = [&](int v, int start, int count)
    {
        if (count <= 0)
            return;
        const Shape skipped = lanes ? Shape::zeropeaks : Shape::peaks;
        if (shape == skipped && !vertical && v >= x1)
            return;
        column(v, start, count);
    };
    WaveAxes::walkBlocks(
        first, last, K, n, x0, x1, false, [](int, int) {}, column, closing);
}
} // namespace

void drawPoints(juce::Graphics& g, const Input& in)
{
    drawDashes(g, in, Shape::points);
}

void drawPeaks(juce::Graphics& g, const Input& in)
{
    drawDashes(g, in, Shape::peaks);
}

void drawZeroPeaks(juce::Graphics& g, const Input& in)
{
    drawDashes(g, in, Shape::zeropeaks);
}

// ---------------------------------------------------------------- envelope

void drawEnvelope(juce::Graphics& g, const Input& in)
{
    if (!in.drawable())
        return;
    const Walk w(in, 1.0, 1.0);
    const auto& ax = w.ax;
    const auto& va = w.va;
    const bool vertical = w.vertical;
    const int n = w.n;
    const double first = w.r.first, last = w.r.last, K = w.r.K;
    const int base = va.baseEdge();
    const juce::Colour bandColour = in.foreground.withAlpha(in.foreground.getFloatAlpha() * 0.6f);

    auto piece = [&](float a0, int v0, float a1, int v1)
    {
        juce::Path p;
        p.startNewSubPath(at(vertical, a0, F(v0)));
        p.lineTo(at(vertical, a1, F(v1)));
        p.lineTo(at(vertical, a1, F(base)));
        p.lineTo(at(vertical, a0, F(base)));
        p.closeSubPath();
        g.setColour(bandColour);
        g.fillPath(p);
        g.setColour(in.foreground);
        const auto s = at(vertical, a0, F(v0)), e = at(vertical, a1, F(v1));
        g.drawLine(s.x, s.y, e.x, e.y);
    };

    if (K <= 2.0)
    {
        for (int i = WaveAxes::trunc(first); i < last && i + 1 < n; ++i)
        {
            const float a = in.sample(i), b = in.sample(i + 1);
            if (std::isfinite(a) && std::isfinite(b))
                piece(F(ax.pixel(i)), va.pixel(a), F(ax.pixel(i + 1)), va.pixel(b));
        }
        return;
    }

    const int x0 = ax.pixel(first), x1 = ax.pixel(last);
    int raw = base;
    auto counts = [](const Stats& s)
    { return DralUtilities::finiteAsFloat(s.min) && DralUtilities::finiteAsFloat(s.max); };
    auto pre = [&](int start, int count)
    {
        const Stats s = query(in, K, start, count);
        if (counts(s))
            raw = va.pixel(s.max);
    };
    int drawn = 0;
    bool started = false;
    auto column = [&](int v, int start, int count)
    {
        if (!started)
        {
            drawn = raw;
            started = true;
        }
        const Stats s = query(in, K, start, count);
        if (!counts(s))
            return;
        const int cur = va.pixel(s.max);
        const int top = outerOf(vertical, raw, cur);
        piece(F(v - 1), drawn, F(v), top);
        drawn = top;
        raw = cur;
    };
    auto closing = [&](int v, int start, int count)
    {
        if (count > 0)
            column(v, start, count);
    };
    WaveAxes::walkBlocks(first, last, K, n, x0, x1, true, pre, column, closing);
}
} // namespace WaveRender
