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
// Room between an end label written level and its end.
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

std::vector<int> roundMults(double step, double span)
{
    std::vector<int> mults;
    if (!(std::isfinite(step) && step > 0.0))
        return {1};
    // Strides of 1, 2 or 5 times a power of ten that are whole numbers of steps, from one
    // step up to the first past the span.
    const double first = std::pow(10.0, std::floor(std::log10(step)));
    for (double power = first; mults.size() < 64 && std::isfinite(power); power *= 10.0)
        for (double m : {1.0, 2.0, 5.0})
        {
            const double n = m * power / step;
            const double whole = std::round(n);
            if (whole < 1.0 || std::abs(n - whole) > 1e-6 * whole || whole > 1e9)
                continue;
            const int mult = static_cast<int>(whole);
            if (!mults.empty() && mult <= mults.back())
                continue;
            mults.push_back(mult);
            if (!(step * mult <= span))
                return mults;
        }
    if (mults.empty())
        mults.push_back(1);
    return mults;
}

int labelStride(int extent, int a, double step)
{
    // The narrowest round stride whose ticks stand as far apart as a label takes.
    const std::vector<int> mults = roundMults(step, std::numeric_limits<double>::max());
    for (int mult : mults)
        if (static_cast<long long>(mult) * a >= extent)
            return mult;
    return a > 0 ? mults.back() : 1;
}

juce::String exponentText(double value, int digits)
{
    if (!std::isfinite(value) || value == 0.0)
        return text(value, 0);
    int e = static_cast<int>(std::floor(std::log10(std::abs(value))));
    double m = value / std::pow(10.0, e);
    // Rounding may carry the mantissa to 10.
    if (std::abs(std::round(m * std::pow(10.0, digits))) >= 10.0 * std::pow(10.0, digits))
    {
        ++e;
        m = value / std::pow(10.0, e);
    }
    return text(m, digits) + "e" + juce::String(e);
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
    // A tick whose label was left out for want of room stays short: long, it would read as
    // the nearest label's.
    if (std::find(layout.leftOut.begin(), layout.leftOut.end(), value) != layout.leftOut.end())
        return false;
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
    // The first value is a multiple of the stride at or below the position (a position a
    // rounding error short of one is that one), the others a stride apart from it: labels
    // stand on round numbers, not a stride from wherever the walk starts ("-5 1 5").
    const double k = pos / stride;
    const double whole = std::round(k);
    const double first = (std::abs(k - whole) < 1e-6 ? whole : std::floor(k)) * stride;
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
    const int extent = level ? r.width : r.height;
    // What a label may be off its value and still read as the value at its tick: the values
    // its own rows span.
    const double near = std::abs(r.viewMax - r.viewMin) / std::max(1, extent) * H;
    // Stacked, a bound wider than the room left of the ticks would run into them: it is
    // rounded to fewer decimals, down to the most that fit and still read its value, else
    // written with an exponent ("6e-4").
    auto boundText = [&](double v)
    {
        juce::String s = text(v, boundPlaces);
        if (level || textWidth(r.font, s) + r.margin + 2 <= r.size)
            return s;
        std::vector<juce::String> forms;
        for (int d = std::min(boundPlaces, 15) - 1; d >= 0; --d)
            forms.push_back(text(v, d));
        for (int d = 3; d >= 0; --d)
            forms.push_back(exponentText(v, d));
        for (const juce::String& f : forms)
            if (std::abs(f.getDoubleValue() - v) <= near &&
                textWidth(r.font, f) + r.margin + 2 <= r.size)
                return f;
        // None fits: the narrowest that reads the value.
        for (const juce::String& f : forms)
            if (std::abs(f.getDoubleValue() - v) <= near && textWidth(r.font, f) < textWidth(r.font, s))
                s = f;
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
    // A tick's label: level, centred on its tick; stacked, left of it and centred across it.
    // A label wider than the room left of the ticks does not fit: it is left out, never cut.
    auto fits = [&](const Label& l) { return level || l.box.getWidth() + r.margin <= r.size; };
    auto tickLabel = [&](double t)
    {
        const int q = r.pixel(t);
        const juce::String s = text(t, stridePlaces);
        const int w = textWidth(r.font, s);
        if (level)
            return label(t, s, q - w / 2, levelBaseline);
        return label(t, s, std::max(0, r.size - r.margin - w - 2), q + H / 2 - 2);
    };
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
        mult = labelStride(widest + gap, a, r.step);
    }
    // The stride's labels, each inside the image and apart from the ends and from the one
    // before. A label that would touch an end's is left out: beside an end that is not a
    // value of the stride it is no gap ("37.5  60 80"), beside one that is, it reads as a
    // value skipped ("140  180"). The stride fails where a label touches the one before (it
    // is too narrow), or where one of it is missing between two labels written, the ends
    // that are values of the stride among them.
    const bool minShown = ends == (showMax ? 2u : 1u);
    auto onStride = [&](double v, int candidate)
    {
        const double k = v / (r.step * candidate);
        return std::abs(k - std::round(k)) < 1e-6;
    };
    auto written = [&](int candidate, std::vector<Label>& labels, std::vector<double>& leftOut)
    {
        bool skipped = false, dropped = false, crowded = false;
        for (double t : stride(candidate))
        {
            if (!within(t) || !(r.viewMax > t) || t == r.viewMin)
                continue;
            Label l = tickLabel(t);
            // A label dropped after one written leaves a gap once another follows.
            const bool afterWritten =
                labels.size() > ends || (minShown && onStride(r.viewMin, candidate));
            if (!fits(l))
            {
                leftOut.push_back(t);
                dropped = dropped || afterWritten;
                continue;
            }
            bool clearOfEnds = inside(l);
            for (std::size_t e = 0; e < ends && clearOfEnds; ++e)
                clearOfEnds = apart(labels[e], l);
            const bool clearOfLast = labels.size() == ends || apart(labels.back(), l);
            if (clearOfEnds && clearOfLast)
            {
                skipped = skipped || dropped;
                labels.push_back(std::move(l));
                continue;
            }
            // Left out beside a label, its tick stays short: long, it would read as that
            // label's ("10|" for 20's tick just after "10").
            leftOut.push_back(t);
            crowded = crowded || clearOfEnds;
            dropped = dropped || afterWritten;
        }
        // Before the maximum's label.
        return !(skipped || crowded || (dropped && showMax && onStride(r.viewMax, candidate)));
    };
    // The narrowest round stride, from the one the labels' size asks, that leaves none
    // missing; where every stride leaves one out, the one the labels' size asks.
    std::vector<Label> labels;
    std::vector<double> leftOut;
    int chosen = 0;
    for (int candidate : roundMults(r.step, std::abs(r.viewMax - r.viewMin)))
    {
        if (candidate < mult)
            continue;
        labels = out.labels;
        leftOut.clear();
        if (written(candidate, labels, leftOut))
        {
            chosen = candidate;
            break;
        }
    }
    if (chosen == 0)
    {
        chosen = mult;
        labels = out.labels;
        leftOut.clear();
        written(mult, labels, leftOut);
    }
    out.mult = chosen;
    out.labels = std::move(labels);
    out.leftOut = std::move(leftOut);
    return out;
}
} // namespace ValueRulerLabels
