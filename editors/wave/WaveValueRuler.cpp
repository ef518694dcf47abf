/*
 * Turns a view's value range into round tick values and paints them as a ruler beside the view or
 * as grid lines across it. For the ruler, stepsOf derives step, margin and start value, layoutOf
 * passes them to ValueRulerLabels, and drawRuler paints the background, the labels, the end ticks
 * and edge, then the ticks. The grid takes its lines from gridValues, which applies tickStep to
 * the whole span. Where vertical is set, values run along x, so ticks are vertical lines and the
 * view's width is the extent.
 */
#include "editors/wave/WaveValueRuler.h"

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

using ValueRulerLabels::labelStride;
} // namespace

double tickStep(double D)
{
    double e = 1.0;
    if (!finite(D))
        return 1.0;
    // Finds the power of ten below D, then takes a fifth of it when D holds fewer than five, so
    // that ticks do not get too sparse: 70 keeps 10, while 30 turns 10 into 2.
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
        // 0.1f widened to double is slightly more than 0.1, so 0.5 gives about 0.1 and 0.05 about
        // 0.01. For a tiny D the product can underflow to 0, which ends the loop and makes the
        // return line answer 1.
        const double tenth = static_cast<double>(0.1f);
        e = tenth;
        while (D / e < 1.0 && e > 0.0)
            e *= tenth;
    }
    return e > 0.0 ? e : 1.0;
}

namespace
{
// The tick step and the labels' stride and decimals, as the view's span and the font give them.
struct Steps
{
    double S = 1.0;
    int mult = 1;
    int margin = 3;
    double start = 0.0;
    bool finiteBounds = false;
};

Steps stepsOf(const RulerInput& in)
{
    Steps s;
    const double vmin = in.viewMin, vmax = in.viewMax;
    double D = in.viewSpan;
    // Around zero the larger side sets the step instead of the span: a view from -1 to 1 gets
    // tickStep(1), about 0.1.
    if (vmin < 0.0 && vmax > 0.0)
        D = std::max(-vmin, vmax);
    s.S = tickStep(D);
    const int H = static_cast<int>(in.font.getHeight());
    // Pixels per step. The subtraction is reversed when values run along y, where larger values
    // lie at smaller pixels.
    const int a = in.vertical ? in.axis.pixel(s.S) - in.axis.pixel(0.0)
                              : in.axis.pixel(0.0) - in.axis.pixel(s.S);
    s.mult = labelStride(H, a, s.S);
    s.margin = in.rulerSize < 15 ? 3 : in.rulerSize / 5;
    s.start = std::min(in.dataMin, vmin);
    s.finiteBounds = finite(vmin) && finite(vmax) && finite(s.start) && finite(s.S);
    return s;
}

ValueRulerLabels::Layout layoutOf(const RulerInput& in, const Steps& s)
{
    ValueRulerLabels::Ruler r;
    r.level = in.vertical;
    r.size = in.rulerSize;
    r.width = in.width;
    r.height = in.height;
    r.margin = s.margin;
    r.viewMin = in.viewMin;
    r.viewMax = in.viewMax;
    r.start = s.start;
    r.step = s.S;
    r.mult = s.mult;
    r.font = in.font;
    // The callback captures its own copy of the axis, so it does not refer back to in.
    const WaveAxes::ValueAxis axis = in.axis;
    r.pixel = [axis](double v) { return axis.pixel(v); };
    return ValueRulerLabels::layout(r);
}
} // namespace

ValueRulerLabels::Layout layoutRuler(const RulerInput& in)
{
    if (in.frameCount <= 0)
        return {};
    return layoutOf(in, stepsOf(in));
}

void drawRuler(juce::Graphics& g, const RulerInput& in)
{
    // opacity is an upper limit: a background that is already more transparent keeps its own
    // alpha.
    juce::Colour back = in.background;
    if (back.getFloatAlpha() > in.opacity)
        back = back.withAlpha(in.opacity);
    g.fillAll(back);
    if (in.frameCount <= 0)
        return;

    const bool vertical = in.vertical;
    const int size = in.rulerSize;
    const int width = in.width, height = in.height;
    const Steps steps = stepsOf(in);
    const ValueRulerLabels::Layout layout = layoutOf(in, steps);
    const int m = steps.margin;
    const double vmin = in.viewMin, vmax = in.viewMax;
    auto px = [&](double v) { return in.axis.pixel(v); };

    g.setFont(in.font);
    g.setColour(in.foreground);
    for (const ValueRulerLabels::Label& l : layout.labels)
        g.drawSingleLineText(l.text, l.x, l.baseline, juce::Justification::left);
    // The end ticks, and the edge facing the view.
    if (!vertical)
    {
        g.drawHorizontalLine(height - 1, F(size - m), F(size));
        g.drawHorizontalLine(0, F(size - m), F(size));
        g.setColour(in.edge);
        g.drawVerticalLine(size - 1, 0.0f, F(height));
    }
    else
    {
        g.drawVerticalLine(0, F(size - m), F(size));
        g.drawVerticalLine(width - 1, F(size - m), F(size));
        g.setColour(in.edge);
        g.drawHorizontalLine(size - 1, 0.0f, F(width));
    }
    g.setColour(in.foreground);
    if (!steps.finiteBounds)
        return;

    const double S = steps.S;
    int c = 2;
    double sub = S / 2.0;
    // Takes the finest division whose parts are more than 2 pixels long, otherwise halves. A step
    // of 40 pixels is cut into 10 parts of about 4; at 20 pixels tenths are too tight and fifths
    // are used.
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
    // A major tick at each value of the labels' stride, minor ones at every step's parts.
    const int mult = layout.mult;
    const double stride = S * mult;
    for (double t : ValueRulerLabels::strideValues(steps.start, vmin, vmax, S, mult,
                                                   vertical ? width : height))
    {
        if (!(vmax > t))
            break;
        // The start value can be a data minimum below the view, so t may lie before vmin. Such a
        // value gets no major tick, but its minor ticks may still reach into the view.
        if (vmin <= t)
        {
            // A tick under another label than its own is drawn short.
            const int q = px(t);
            const int from =
                ValueRulerLabels::tickClear(layout, t, q, vertical) ? size - m : size - 2;
            if (vertical)
                g.drawVerticalLine(q, F(from), F(size));
            else
                g.drawHorizontalLine(q, F(from), F(size));
        }
        // Skips the minor ticks of strides that end well below the view. c * sub equals one step,
        // which leaves a step of slack.
        if (t + stride + c * sub > vmin)
            for (int i = 0; i < mult; ++i)
                for (int j = 0; j <= c; ++j)
                {
                    // j includes c, so the last part of one step falls on the first of the next.
                    // With S = 10, mult = 2 and c = 5, the ticks run from t to t + 20 in steps of
                    // 2.
                    const int q = px(t + i * S + j * sub);
                    if (vertical)
                        g.drawVerticalLine(q, F(size - 2), F(size));
                    else
                        g.drawHorizontalLine(q, F(size - 2), F(size));
                }
    }
}

std::vector<double> gridValues(double viewMin, double viewMax, double viewSpan, int extent)
{
    std::vector<double> values;
    if (!finite(viewMin) || !finite(viewMax) || !finite(viewSpan))
        return values;
    const double e = tickStep(viewSpan);
    // Limits the work when the span passed in is far smaller than the distance between the bounds.
    const int maxLines = std::max(64, 4 * extent);
    double h = viewMin + e;
    for (int k = 0; k < maxLines; ++k)
    {
        // Snaps h to a multiple of the step. From viewMin 3 with span 20 the step is 2, h starts
        // at 5 and the lines are 4, 6, 8 and so on up to 22.
        const double v = std::trunc(h / e) * e;
        if (!(v < viewMax))
            break;
        values.push_back(v);
        // When the step is too small to change h in double precision, further rounds would repeat
        // the same value.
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
