#include "editors/wave/WaveValueRuler.h"

#include "editors/framework/core/DralUtilities.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace WaveValueRuler
{
namespace
{
using WaveAxes::finite;

float F(int v)
{
    return static_cast<float>(v);
}

// Text widths are measured under the message-manager lock (re-entrant here).
int textWidth(const juce::Font& font, const juce::String& text)
{
    const juce::MessageManagerLock lock;
    return font.getStringWidth(text);
}

juce::String integerPart(const juce::String& text)
{
    return text.contains(".") ? text.upToFirstOccurrenceOf(".", false, false) : text;
}

// Labels every 1, 2, 4 or 6 steps of a pixels, for labels that take extent pixels along
// the ruler.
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

// Room between two labels written level along a vertical container's ruler, and between
// an end label and its end.
constexpr int levelGap = 6;
constexpr int levelEdge = 3;
} // namespace

double tickStep(double D)
{
    double e = 1.0;
    if (!finite(D))
        return 1.0;
    if (D > 1.0)
    {
        e = 10.0;
        while (D / e > 1.0 && finite(e))
            e *= 10.0;
        e /= 10.0;
        if (D / e < 5.0)
            e /= 5.0;
        if (e == 0.0)
            e = 1.0;
    }
    else if (D > 0.0)
    {
        const double tenth = static_cast<double>(0.1f);
        e = tenth;
        while (D / e < 1.0 && e > 0.0)
            e *= tenth;
    }
    return e > 0.0 ? e : 1.0;
}

juce::String tickLabel(double value, int decimals)
{
    // A step that lands on zero from below is -0: it is labelled 0.
    return DralUtilities::formatDecimalString(juce::String(value == 0.0 ? 0.0 : value), decimals,
                                              true);
}

int labelDecimals(const RulerInput& in, double P, double S, int mult)
{
    juce::ignoreUnused(S, mult);
    const int m = in.rulerSize < 15 ? 3 : in.rulerSize / 5;
    const juce::String text(P);
    int w = textWidth(in.font, integerPart(text));
    int decimals = 0;
    if (!(in.rulerSize > w + m + 4))
        return 0;
    // Each added decimal must fit; the search ends at the first one refused (a refused
    // decimal would be tried again for ever), and a text has only so many digits.
    for (int guard = 0; guard < 40; ++guard)
    {
        const juce::String t = DralUtilities::formatDecimalString(text, decimals + 1, false);
        const int wt = textWidth(in.font, t);
        if (wt <= w)
            break;
        const bool fits = in.vertical ? in.width > wt + m + 4 : in.rulerSize > wt + m + 4;
        if (!fits)
            break;
        ++decimals;
        w = wt;
        if (!(in.rulerSize > wt + m + 4))
            break;
    }
    return decimals;
}

void drawRuler(juce::Graphics& g, const RulerInput& in)
{
    juce::Colour back = in.background;
    if (back.getFloatAlpha() > in.opacity)
        back = back.withAlpha(in.opacity);
    g.fillAll(back);
    if (in.frameCount <= 0)
        return;

    const bool vertical = in.vertical;
    const int size = in.rulerSize;
    const int width = in.width, height = in.height;
    g.setFont(in.font);
    const int H = static_cast<int>(in.font.getHeight());
    const int m = size < 15 ? 3 : size / 5;
    const double vmin = in.viewMin, vmax = in.viewMax;
    auto px = [&](double v) { return in.axis.pixel(v); };

    double D = in.viewSpan;
    if (vmin < 0.0 && vmax > 0.0)
        D = std::max(-vmin, vmax);
    const double S = tickStep(D);

    const int a = vertical ? px(S) - px(0.0) : px(0.0) - px(S);
    int mult = labelStride(H, a);

    int c = 2;
    double sub = S / 2.0;
    for (int divisions : {10, 5, 3})
    {
        const double d = S / divisions;
        const int size2 = vertical ? px(d) - px(0.0) : px(0.0) - px(d);
        if (size2 > 2)
        {
            c = divisions;
            sub = d;
            break;
        }
    }

    const double start = std::min(in.dataMin, vmin);
    const bool finiteBounds = finite(vmin) && finite(vmax) && finite(start) && finite(S);
    const int decimals = finiteBounds ? labelDecimals(in, start + 2.0 * S * mult, S, mult) : 0;

    const juce::String minText =
        DralUtilities::formatDecimalString(juce::String(vmin), decimals, true);
    const juce::String maxText =
        DralUtilities::formatDecimalString(juce::String(vmax), decimals, true);
    const int wMin = textWidth(in.font, minText);
    const int wMax = textWidth(in.font, maxText);
    // Written level along a vertical container's ruler, a label takes its width along it:
    // the end labels are the widest.
    if (vertical)
        mult = labelStride(std::max(wMin, wMax) + levelGap, a);
    // Their baseline above the ticks; the end labels clear of the lines the range ruler
    // draws along the view's edges.
    const int levelBaseline = size - m - 2;
    const int minEnd = levelEdge + wMin + levelGap, maxStart = width - levelEdge - wMax - levelGap;

    g.setColour(in.foreground);
    if (!vertical)
    {
        // Its baseline two pixels up, as the view's own minimum: a round figure reaches a
        // little below the baseline, which the view's bottom edge would cut.
        g.drawSingleLineText(minText, size - m - wMin - 2, height - 2, juce::Justification::left);
        g.drawHorizontalLine(height - 1, F(size - m), F(size));
        g.drawSingleLineText(maxText, std::max(0, size - m - wMax - 2), H - 2,
                             juce::Justification::left);
        g.drawHorizontalLine(0, F(size - m), F(size));
        g.setColour(in.edge);
        g.drawVerticalLine(size - 1, 0.0f, F(height));
    }
    else
    {
        // Level, the minimum from the left end, the maximum up to the right end.
        g.drawSingleLineText(minText, levelEdge, levelBaseline, juce::Justification::left);
        g.drawVerticalLine(0, F(size - m), F(size));
        g.drawSingleLineText(maxText, width - levelEdge - wMax, levelBaseline,
                             juce::Justification::left);
        g.drawVerticalLine(width - 1, F(size - m), F(size));
        g.setColour(in.edge);
        g.drawHorizontalLine(size - 1, 0.0f, F(width));
    }
    g.setColour(in.foreground);

    if (!finiteBounds)
        return;
    const double stride = S * mult;
    double pos = start;
    // Start one stride below the view: earlier steps draw nothing, and a data minimum far
    // below the view must not cost one turn per step.
    if (pos < vmin - stride)
    {
        const double skip = std::floor((vmin - pos) / stride) - 1.0;
        if (skip > 0.0 && finite(skip))
            pos += skip * stride;
    }
    const int extent = vertical ? width : height;
    const int maxTurns = std::max(64, 4 * extent);
    double t = std::trunc(pos / S) * S;
    for (int turn = 0; vmax > t && turn < maxTurns; ++turn)
    {
        if (vmin <= t && t <= vmax)
        {
            const int q = px(t);
            if (vertical)
            {
                // Centred on its tick, clear of the end labels.
                const juce::String text = tickLabel(t, decimals);
                const int w = textWidth(in.font, text);
                const int x = q - w / 2;
                if (x >= minEnd && x + w <= maxStart)
                    g.drawSingleLineText(text, x, levelBaseline, juce::Justification::left);
            }
            else if (q - H / 2 > H && q + H / 2 < height - H)
            {
                juce::String text = tickLabel(t, decimals);
                int w = textWidth(in.font, text);
                if (w + m > size)
                {
                    text = "...";
                    w = textWidth(in.font, text);
                }
                g.drawSingleLineText(text, std::max(0, size - m - w - 2), q + H / 2 - 2,
                                     juce::Justification::left);
            }
            if (vertical)
                g.drawVerticalLine(q, F(size - m), F(size));
            else
                g.drawHorizontalLine(q, F(size - m), F(size));
        }
        if (t + stride + c * sub > vmin)
            for (int i = 0; i < mult; ++i)
                for (int j = 0; j <= c; ++j)
                {
                    const int q = px(t + i * S + j * sub);
                    if (vertical)
                        g.drawVerticalLine(q, F(size - 2), F(size));
                    else
                        g.drawHorizontalLine(q, F(size - 2), F(size));
                }
        const double next = pos + stride;
        if (!(next > pos))
            break; // the step no longer moves the position
        pos = next;
        t = std::trunc(pos / S) * S;
    }
}

std::vector<double> gridValues(double viewMin, double viewMax, double viewSpan, int extent)
{
    std::vector<double> values;
    if (!finite(viewMin) || !finite(viewMax) || !finite(viewSpan))
        return values;
    const double e = tickStep(viewSpan);
    const int maxLines = std::max(64, 4 * extent);
    double h = viewMin + e;
    for (int k = 0; k < maxLines; ++k)
    {
        const double v = std::trunc(h / e) * e;
        if (!(v < viewMax))
            break;
        values.push_back(v);
        const double next = h + e;
        if (!(next > h))
            break;
        h = next;
    }
    return values;
}

void drawGrid(juce::Graphics& g, const WaveAxes::ValueAxis& axis, double viewMin, double viewMax,
              double viewSpan, int width, int height, juce::Colour colour)
{
    if (!axis.usable())
        return;
    g.setColour(colour);
    const bool vertical = axis.vertical;
    for (double v : gridValues(viewMin, viewMax, viewSpan, vertical ? width : height))
    {
        if (vertical)
            g.drawVerticalLine(axis.pixel(v), 0.0f, F(height));
        else
            g.drawHorizontalLine(axis.pixel(v), 0.0f, F(width));
    }
}
} // namespace WaveValueRuler
