#include "editors/framework/widgets/ValueRulerLabels.h"

#include "editors/framework/core/DralUtilities.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ValueRulerLabels
{
namespace
{
// Room between two labels written level, and between an end label and its end.
constexpr int levelGap = 6;
constexpr int levelEdge = 3;
// Room between two labels stacked.
constexpr int stackGap = 2;

// The rows a figure's ink takes above its baseline, and from it down.
struct Ink
{
    int above = 0;
    int below = 1;
};

Ink figureInk(const juce::Font& font)
{
    const juce::MessageManagerLock lock;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, "0123456789.-+e", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath(outline);
    const juce::Rectangle<float> r = outline.getBounds();
    return {static_cast<int>(std::ceil(-r.getY())),
            std::max(1, static_cast<int>(std::ceil(r.getBottom())))};
}
} // namespace

int labelStride(int extent, int a)
{
    if (extent > 4 * a)
        return 6;
    if (extent > 2 * a)
        return 4;
    if (extent > a)
        return 2;
    return 1;
}

juce::String text(double value, int decimals)
{
    constexpr int mostDecimals = 15;
    const juce::String s = decimals <= mostDecimals
                               ? DralUtilities::getRoundedValueString(value, decimals)
                               : juce::String();
    if (s.isNotEmpty())
        return s;
    return juce::String(value == 0.0 ? 0.0 : value);
}

int boundDecimals(const Ruler& r)
{
    const int extent = r.level ? r.width : r.height;
    return DralUtilities::getDecimalsFor((r.viewMax - r.viewMin) / std::max(1, extent));
}

int strideDecimals(const Ruler& r)
{
    return DralUtilities::getDecimalsFor(r.step);
}

bool tickClear(const Layout& layout, double value, int pixel, bool level)
{
    for (const Label& l : layout.labels)
    {
        if (l.value == value)
            continue;
        const int from = level ? l.box.getX() : l.box.getY();
        const int to = level ? l.box.getRight() : l.box.getBottom();
        if (pixel >= from && pixel < to)
            return false;
    }
    return true;
}

int textWidth(const juce::Font& font, const juce::String& s)
{
    const juce::MessageManagerLock lock;
    return font.getStringWidth(s);
}

std::vector<double> strideValues(double start, double vmin, double vmax, double step, int mult,
                                 int extent)
{
    std::vector<double> values;
    const double stride = step * mult;
    if (!(std::isfinite(start) && std::isfinite(vmin) && std::isfinite(vmax) &&
          std::isfinite(stride) && stride > 0.0))
        return values;
    double pos = start;
    if (pos < vmin - stride)
    {
        const double skip = std::floor((vmin - pos) / stride) - 1.0;
        if (skip > 0.0 && std::isfinite(skip))
            pos += skip * stride;
    }
    const int maxTurns = std::max(64, 4 * extent);
    // The first value is the start's step (truncated toward zero, but a position a rounding
    // error short of a step is that step), the others a stride apart from it: labels at
    // 100, 300, 500 for a start just below 0 would read as skips.
    const double k = pos / step;
    const double whole = std::round(k);
    const double first = (std::abs(k - whole) < 1e-6 ? whole : std::trunc(k)) * step;
    const double last = vmax + std::abs(step) * 1e-6;
    double t = first;
    for (int turn = 0; last >= t && turn < maxTurns; ++turn)
    {
        values.push_back(t);
        const double next = first + (turn + 1) * stride;
        if (!(next > t))
            break; // the stride no longer moves the value
        t = next;
    }
    return values;
}

Layout layout(const Ruler& r)
{
    Layout out;
    out.mult = r.mult;
    const bool level = r.level;
    const int H = static_cast<int>(r.font.getHeight());
    const Ink ink = figureInk(r.font);
    auto label = [&](double value, const juce::String& s, int x, int baseline)
    {
        Label l;
        l.value = value;
        l.text = s;
        l.x = x;
        l.baseline = baseline;
        l.box = {x, baseline - ink.above, textWidth(r.font, s), ink.above + ink.below};
        return l;
    };
    const int gap = level ? levelGap : stackGap;
    auto apart = [&](const Label& p, const Label& q)
    {
        return level ? p.box.getRight() + gap <= q.box.getX() || q.box.getRight() + gap <= p.box.getX()
                     : p.box.getBottom() + gap <= q.box.getY() ||
                           q.box.getBottom() + gap <= p.box.getY();
    };
    const juce::Rectangle<int> image(0, 0, level ? r.width : r.size, level ? r.size : r.height);
    auto inside = [&](const Label& l) { return image.contains(l.box); };

    // The ends: level, the minimum from the left end and the maximum up to the right end,
    // above the ticks; stacked, left of the ticks, the maximum at the top and the minimum two
    // pixels above the bottom edge (a round figure reaches a little below its baseline, which
    // the view's edge would cut).
    const int levelBaseline = r.size - r.margin - 2;
    const int boundPlaces = boundDecimals(r);
    // Stacked, a bound wider than the room left of the ticks would run into them: it is
    // rounded to fewer decimals, down to the most that fit.
    auto boundText = [&](double v)
    {
        juce::String s = text(v, boundPlaces);
        if (!level)
            for (int d = std::min(boundPlaces, 15) - 1;
                 d >= 0 && textWidth(r.font, s) + r.margin + 2 > r.size; --d)
                s = text(v, d);
        return s;
    };
    const juce::String minText = boundText(r.viewMin);
    const juce::String maxText = boundText(r.viewMax);
    const int wMin = textWidth(r.font, minText), wMax = textWidth(r.font, maxText);
    const Label maxLabel =
        level ? label(r.viewMax, maxText, r.width - levelEdge - wMax, levelBaseline)
              : label(r.viewMax, maxText, std::max(0, r.size - r.margin - wMax - 2), H - 2);
    const Label minLabel =
        level ? label(r.viewMin, minText, levelEdge, levelBaseline)
              : label(r.viewMin, minText, std::max(0, r.size - r.margin - wMin - 2), r.height - 2);
    const bool showMax = inside(maxLabel);
    if (showMax)
        out.labels.push_back(maxLabel);
    if (inside(minLabel) && (!showMax || apart(maxLabel, minLabel)))
        out.labels.push_back(minLabel);
    const std::size_t ends = out.labels.size();
    if (!(std::isfinite(r.viewMin) && std::isfinite(r.viewMax) && std::isfinite(r.start) &&
          std::isfinite(r.step) && r.pixel))
        return out;

    const int stridePlaces = strideDecimals(r);
    // A tick's label: level, centred on its tick; stacked, left of it and centred across it,
    // dots where the figure is wider than the ruler.
    auto tickLabel = [&](double t)
    {
        const int q = r.pixel(t);
        juce::String s = text(t, stridePlaces);
        int w = textWidth(r.font, s);
        if (level)
            return label(t, s, q - w / 2, levelBaseline);
        if (w + r.margin > r.size)
        {
            s = "...";
            w = textWidth(r.font, s);
        }
        return label(t, s, std::max(0, r.size - r.margin - w - 2), q + H / 2 - 2);
    };
    const int extent = level ? r.width : r.height;
    auto within = [&](double t) { return r.viewMin <= t && t <= r.viewMax; };
    auto stride = [&](int mult)
    { return strideValues(r.start, r.viewMin, r.viewMax, r.step, mult, extent); };

    int mult = r.mult;
    if (level)
    {
        const int a = r.pixel(r.step) - r.pixel(0.0);
        int widest = std::max(wMin, wMax);
        for (double t : stride(1))
            if (within(t))
                widest = std::max(widest, tickLabel(t).box.getWidth());
        mult = labelStride(widest + gap, a);
    }
    // The stride's labels, each inside the image and apart from the ends and from the one
    // before; and whether one of the stride is missing between two labels written (the ends
    // count as written), which a reader would take for a label left out.
    const bool minShown = ends == (showMax ? 2u : 1u);
    auto written = [&](int candidate, std::vector<Label>& labels)
    {
        bool skipped = false, dropped = false;
        for (double t : stride(candidate))
        {
            if (!within(t) || !(r.viewMax > t) || t == r.viewMin)
                continue;
            Label l = tickLabel(t);
            bool shown = inside(l) && (labels.size() == ends || apart(labels.back(), l));
            for (std::size_t e = 0; e < ends && shown; ++e)
                shown = apart(labels[e], l);
            // A label dropped after one written leaves a gap once another follows.
            const bool afterWritten = labels.size() > ends || minShown;
            if (shown)
            {
                skipped = skipped || dropped;
                labels.push_back(std::move(l));
            }
            else if (afterWritten)
                dropped = true;
        }
        // Before the maximum's label.
        return !(skipped || (dropped && showMax));
    };
    // The narrowest stride, from the one the labels' size asks, that leaves none missing;
    // where every stride leaves one out, the one the labels' size asks.
    std::vector<Label> labels;
    int chosen = 0;
    for (int candidate : {1, 2, 3, 4, 6})
    {
        if (candidate < mult)
            continue;
        labels = out.labels;
        if (written(candidate, labels))
        {
            chosen = candidate;
            break;
        }
    }
    if (chosen == 0)
    {
        chosen = mult;
        labels = out.labels;
        written(mult, labels);
    }
    out.mult = chosen;
    out.labels = std::move(labels);
    return out;
}
} // namespace ValueRulerLabels
