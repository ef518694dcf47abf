// The labels a value ruler writes beside a view: the view's bounds at the ruler's ends and
// the values of a stride of tick steps between them. The value rulers of the editor families
// (waves, sonograms, curves) draw their ticks their own way and their labels through this.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace ValueRulerLabels
{
// Room between two labels written on one line, so that they read as two: a ruler's, a
// view's corner label and what is written beside it.
constexpr int levelGap = 6;

struct Label
{
    double value = 0.0;
    juce::String text;
    int x = 0, baseline = 0;
    // The ink of its figures, which stand on the baseline.
    juce::Rectangle<int> box;
};

struct Ruler
{
    // Written level along a ruler above the view, values running to the right; else stacked
    // in a ruler left of the view, values running up.
    bool level = false;
    int size = 0;               // the ruler's thickness
    int width = 0, height = 0;  // the view's size
    int margin = 3;             // the length of the major ticks
    double viewMin = 0.0, viewMax = 1.0;
    double start = 0.0;         // where the stride's walk starts, at most the view's minimum
    double step = 1.0;          // the tick step
    int mult = 1;               // the stride the labels' size asks, in steps (labelStride)
    juce::Font font{10.0f, juce::Font::italic};
    std::function<int(double)> pixel; // a value's pixel along the ruler
};

struct Layout
{
    int mult = 1; // the stride the labels take, which the major ticks follow
    std::vector<Label> labels; // the ends first (the maximum, then the minimum), then the stride's
    // Values of the stride whose labels are not written (too wide for the ruler, or touching
    // another label): their ticks stay short.
    std::vector<double> leftOut;
};

// Each label lies inside the ruler's image and stands apart from the others along the value
// axis: the maximum is written where it fits, the minimum where it also stands apart from the
// maximum, and a stride label where it stands apart from both ends and from the one before.
// Level labels take their widths along the ruler: the stride leaves room for the widest of
// its labels and both ends. The stride is round (1, 2 or 5 times a power of ten) and its
// labels stand on its multiples: the narrowest, from the one that room asks, whose labels
// stand apart from one another. A label that would touch an end's is left out without
// widening it ("37.5  60 80 ... 140  162.5"), unless that end is a value of the stride; a
// label of the stride left out between two written ones (an end that is a value of the
// stride among them) reads as a value skipped ("140  180"): the stride widens, to the next
// round one, until none is; where every stride leaves one out, the first stays. A stacked
// label too wide for the room left of the ticks is left out; a bound too wide is written in
// fewer figures that still read its value. Every label of the stride left out is in
// `leftOut`, its tick short.
Layout layout(const Ruler& ruler);

// The values a stride of `mult` steps visits from `start` up to `vmax` (included, within a
// rounding error): the multiple of the stride at or below the start, then a stride apart;
// strides before the one below `vmin` are skipped at once, and the turns are bounded by the
// pixels along the ruler (extent).
std::vector<double> strideValues(double start, double vmin, double vmax, double step, int mult,
                                 int extent);

// The strides, in steps of `step`, that are 1, 2 or 5 times a power of ten, narrowest first,
// up to the first wider than `span`.
std::vector<int> roundMults(double step, double span);

// The narrowest of those strides whose ticks, `a` pixels a step, stand `extent` pixels apart.
int labelStride(int extent, int a, double step);

// The label of a value rounded to that many decimals, without trailing zeros or point; -0 is
// 0. Past what decimals write whole (more than 15, or 1e15 and beyond), JUCE's text of it.
juce::String text(double value, int decimals);
// The same with an exponent and that many decimals: 0.000563 to 0 is "6e-4".
juce::String exponentText(double value, int digits);

// The decimals of the labels, as every ruler writes its numbers: the bounds to the values a
// pixel of the view spans (a stacked ruler's to fewer where that is wider than the room
// beside its ticks), the stride's values to the step they are multiples of.
int boundDecimals(const Ruler& ruler);
int strideDecimals(const Ruler& ruler);

// Whether a major tick of `value` at `pixel` along the ruler stands clear of every label
// written but its own: under another label it would be read as that label's tick.
bool tickClear(const Layout& layout, double value, int pixel, bool level);

// Text widths are measured under the message-manager lock (re-entrant).
int textWidth(const juce::Font& font, const juce::String& text);
} // namespace ValueRulerLabels
