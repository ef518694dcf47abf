#include "editors/framework/widgets/ValueRulerLabels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Rounded to its decimals, the way the time rulers write their numbers: no trailing zeros,
// no trailing point, no "-0", no value cut to a neighbour's text.
TEST(ValueRulerText, DecimalsWithoutTrailingZerosAndNoNegativeZero)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {-0.0, 1, "0"},
        {0.25, 1, "0.3"},
        {0.5, 3, "0.5"},
        {-0.30000000000000004, 2, "-0.3"},
        {0.29999999999999993, 1, "0.3"},
        {100.0, 0, "100"},
        // A bound a rounding error past a whole number: no trailing point.
        {15.000000000000002, 1, "15"},
        {114.99999999999999, 1, "115"},
        // Neighbours a step of 0.01 apart read apart; a residue below 0 is 0.
        {0.04, 2, "0.04"},
        {-0.004, 2, "0"},
        {2e-7, 7, "0.0000002"},
        {123456789.0, 0, "123456789"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueRulerLabels::text(c.value, c.decimals), juce::String(c.text))
            << c.value << " to " << c.decimals;
    // Past what decimals write whole, the value's own text.
    EXPECT_EQ(ValueRulerLabels::text(1e20, 0), juce::String(1e20));
    EXPECT_EQ(ValueRulerLabels::text(3e-30, 31), juce::String(3e-30));
}

// With an exponent, the mantissa rounded to its digits; a mantissa that rounds to 10 carries
// into the exponent ("1e-3", never "10e-4").
TEST(ValueRulerText, ExponentCarriesARoundedMantissa)
{
    struct Case
    {
        double value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {0.000563, 0, "6e-4"},
        {-0.000356, 0, "-4e-4"},
        {0.00099996, 0, "1e-3"},
        {-0.00099996, 0, "-1e-3"},
        {0.0009996, 2, "1e-3"},
        {0.000996, 1, "1e-3"},
        {0.000994, 2, "9.94e-4"},
        {9.6, 0, "1e1"},
        {0.0, 2, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueRulerLabels::exponentText(c.value, c.digits), juce::String(c.text))
            << c.value << " to " << c.digits;
}

struct RulerCase
{
    const char* name;
    bool level;
    int size;   // the ruler's thickness
    int extent; // the view along the values: its width (level) or height (stacked)
    double min, max, step;
    int decimals; // of the stride's labels
    bool writesMax, writesMin; // the end labels written
    // The bounds' texts where a pixel's span is too wide to stand beside the ticks; none:
    // to a pixel's span.
    const char* maxText = nullptr;
    const char* minText = nullptr;
};

void PrintTo(const RulerCase& c, std::ostream* out)
{
    *out << c.name;
}

// A ruler as the editors set it up: beside a view of `extent` pixels along the values, the
// stride starting from a label's height per step at least.
ValueRulerLabels::Ruler rulerOf(bool level, int size, int extent, double min, double max, double step)
{
    ValueRulerLabels::Ruler r;
    r.level = level;
    r.size = size;
    r.width = level ? extent : 300;
    r.height = level ? 200 : extent;
    r.margin = size < 15 ? 3 : size / 5;
    r.viewMin = min;
    r.viewMax = max;
    r.start = min;
    r.step = step;
    const double scale = extent / (max - min);
    r.pixel = [=](double v)
    {
        const double p = (v - min) * scale;
        return static_cast<int>(std::floor((level ? p : extent - p) + 0.5));
    };
    const int a = std::abs(r.pixel(step) - r.pixel(0.0));
    r.mult = ValueRulerLabels::labelStride(static_cast<int>(r.font.getHeight()), a, step);
    return r;
}

class Rulers : public ::testing::TestWithParam<RulerCase>
{
protected:
    ValueRulerLabels::Ruler ruler() const
    {
        const RulerCase& c = GetParam();
        return rulerOf(c.level, c.size, c.extent, c.min, c.max, c.step);
    }
};

// What a user reads: every label whole inside the ruler, none touching another, each at its
// value's place, the bounds at the ends, and no label of the stride missing between two that
// are written.
TEST_P(Rulers, LabelsApartInsideAndNoneMissing)
{
    const RulerCase& c = GetParam();
    const ValueRulerLabels::Ruler r = ruler();
    const ValueRulerLabels::Layout layout = ValueRulerLabels::layout(r);
    const juce::Rectangle<int> image(0, 0, c.level ? c.extent : c.size, c.level ? c.size : c.extent);
    const auto& labels = layout.labels;
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        const auto& l = labels[i];
        EXPECT_TRUE(image.contains(l.box)) << l.text << " at " << l.box.toString();
        // Stacked, left of the ticks: a label over them is not whole.
        if (!c.level)
        {
            EXPECT_LE(l.box.getRight(), c.size - r.margin) << l.text << " at " << l.box.toString();
        }
        for (std::size_t j = i + 1; j < labels.size(); ++j)
        {
            // A blank line of two pixels at least between two labels.
            EXPECT_FALSE(l.box.expanded(c.level ? 2 : 0, c.level ? 0 : 2).intersects(labels[j].box))
                << l.text << " " << l.box.toString() << " and " << labels[j].text << " "
                << labels[j].box.toString();
        }
    }
    // The ends: the maximum first, then the minimum.
    // The stride's values to their step's decimals, the bounds to a pixel's span.
    EXPECT_EQ(ValueRulerLabels::strideDecimals(r), c.decimals);
    std::vector<double> ends;
    // What a label's rows span of the values: it reads the value at its tick within that.
    const double near = (c.max - c.min) / c.extent * static_cast<double>(r.font.getHeight());
    for (const auto& l : labels)
    {
        EXPECT_FALSE(l.text.contains("...") || l.text.contains(juce::CharPointer_UTF8("\xe2\x80\xa6")))
            << "a label cut: " << l.text;
        EXPECT_NEAR(l.text.getDoubleValue(), l.value, near) << l.text << " at the tick of " << l.value;
        if (l.value == c.max || l.value == c.min)
        {
            ends.push_back(l.value);
            const char* given = l.value == c.max ? c.maxText : c.minText;
            EXPECT_EQ(l.text, given != nullptr ? juce::String(given)
                                               : ValueRulerLabels::text(l.value, ValueRulerLabels::boundDecimals(r)));
        }
    }
    std::vector<double> expected;
    if (c.writesMax)
        expected.push_back(c.max);
    if (c.writesMin)
        expected.push_back(c.min);
    EXPECT_EQ(ends, expected);
    // Each stride label at its tick.
    for (const auto& l : labels)
    {
        if (l.value == c.max || l.value == c.min)
            continue;
        EXPECT_EQ(l.text, ValueRulerLabels::text(l.value, c.decimals));
        const double centre = c.level ? l.box.toDouble().getCentreX() : l.box.toDouble().getCentreY();
        EXPECT_NEAR(centre, r.pixel(l.value), c.level ? 1.0 : 3.0) << l.text;
    }
    // The stride is round (1, 2 or 5 times a power of ten) and every label between the ends
    // stands on a multiple of it; along the axis the written values of the stride, an end
    // among them when it is one, follow one another a stride apart.
    const double stride = c.step * layout.mult;
    const double mantissa = stride / std::pow(10.0, std::floor(std::log10(stride) + 1e-6));
    EXPECT_TRUE(std::abs(mantissa - 1.0) < 1e-6 || std::abs(mantissa - 2.0) < 1e-6 ||
                std::abs(mantissa - 5.0) < 1e-6)
        << "a stride of " << stride;
    std::vector<double> values;
    for (const auto& l : labels)
    {
        const double k = l.value / stride;
        const bool onStride = std::abs(k - std::round(k)) < 1e-6;
        if (l.value != c.max && l.value != c.min)
        {
            EXPECT_TRUE(onStride) << l.text << " is not on a multiple of " << stride;
        }
        if (onStride)
            values.push_back(l.value);
    }
    std::sort(values.begin(), values.end());
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_NEAR(values[i] - values[i - 1], stride, stride * 1e-6)
            << "between " << values[i - 1] << " and " << values[i];
    // Written level, the labels take their widths along the ruler: a stride of ticks leaves
    // room for the widest label of the ends and the steps in view, and the six pixels kept
    // between two labels, also where narrow labels between wide ones would fit closer (up to
    // the widest stride, six steps).
    if (c.level)
    {
        // The ends as they are written (to a pixel's span: "162.5" over steps of 20).
        const int boundDecimals = ValueRulerLabels::boundDecimals(r);
        std::vector<juce::String> inView{ValueRulerLabels::text(c.min, boundDecimals),
                                         ValueRulerLabels::text(c.max, boundDecimals)};
        for (double t : ValueRulerLabels::strideValues(r.start, c.min, c.max, c.step, 1, c.extent))
            if (c.min <= t && t <= c.max)
                inView.push_back(ValueRulerLabels::text(t, c.decimals));
        int widest = 0;
        std::string widestText;
        for (const juce::String& s : inView)
        {
            if (ValueRulerLabels::textWidth(r.font, s) > widest)
            {
                widest = ValueRulerLabels::textWidth(r.font, s);
                widestText = s.toStdString();
            }
        }
        const int a = r.pixel(c.step) - r.pixel(0.0);
        const std::vector<int> mults = ValueRulerLabels::roundMults(c.step, c.max - c.min);
        EXPECT_TRUE(layout.mult == mults.back() || layout.mult * a >= widest + 6)
            << "a stride of " << layout.mult << " steps of " << a << " pixels for \"" << widestText
            << "\", " << widest << " pixels wide";
    }
}

// A label of the stride left out (too wide for the room left of the ticks, or touching an
// end's label) leaves its tick short: long, it would read as a label's that is not its own
// ("10|" for 20's tick a pixel after "10"). Every long tick has its own label.
TEST_P(Rulers, TicksOfLabelsLeftOutStayShort)
{
    const RulerCase& c = GetParam();
    const ValueRulerLabels::Ruler r = ruler();
    const ValueRulerLabels::Layout layout = ValueRulerLabels::layout(r);
    for (double t : ValueRulerLabels::strideValues(r.start, c.min, c.max, c.step, layout.mult, c.extent))
    {
        if (!(c.min < t && t < c.max))
            continue;
        const bool written = std::any_of(layout.labels.begin(), layout.labels.end(),
                                          [t](const ValueRulerLabels::Label& l) { return l.value == t; });
        EXPECT_EQ(ValueRulerLabels::tickClear(layout, t, r.pixel(t), c.level), written)
            << ValueRulerLabels::text(t, c.decimals) << (written ? " is written, its tick short"
                                                                 : " is left out, its tick long");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rulers,
    ::testing::Values(
        // The band ruler above the history of a 310x128 box, on the whole axis and on an axis
        // that ends on its stride.
        RulerCase{"LevelWhole218", true, 35, 218, 0.0, 175.0, 20.0, 0, true, true},
        RulerCase{"LevelEndOnTheStride218", true, 35, 218, 0.0, 180.0, 20.0, 0, true, true},
        RulerCase{"LevelEndOnTheStride548", true, 35, 548, 0.0, 180.0, 20.0, 0, true, true},
        RulerCase{"LevelWindow", true, 35, 160, 20.0, 120.0, 20.0, 0, true, true},
        RulerCase{"LevelFractions", true, 35, 120, 0.0, 1.0, 0.1, 1, true, true},
        // Wide labels and narrow ones by turns ("0.5", "1", "1.5"; "-1.5", "-1", "-0.5"):
        // a stride of two steps would fit the narrow ones, not the widest.
        RulerCase{"LevelWidthsByTurns", true, 35, 54, 0.0, 3.0, 0.5, 1, true, true},
        RulerCase{"LevelWidthsByTurnsAcrossZero", true, 35, 88, -2.0, 2.0, 0.5, 1, true, true},
        // An end wider than every label of the steps ("162.5" over "160"): the stride leaves
        // room for it too.
        RulerCase{"LevelEndWiderThanTheSteps", true, 35, 211, 0.0, 162.5, 20.0, 0, true, true},
        // Too narrow for both ends: the maximum alone; then only the minimum fits.
        RulerCase{"LevelNarrow", true, 35, 30, 0.0, 175.0, 20.0, 0, true, false},
        RulerCase{"LevelNarrower", true, 35, 12, 0.0, 175.0, 20.0, 0, false, true},
        // The value ruler beside the spectrum: tall, short, shorter than two lines, one line.
        RulerCase{"StackedTall", false, 35, 200, 0.0, 1.0, 0.1, 1, true, true},
        RulerCase{"Stacked40", false, 35, 40, 0.0, 1.0, 0.1, 1, true, true},
        RulerCase{"Stacked24", false, 35, 24, 0.0, 1.0, 0.1, 1, true, true},
        RulerCase{"Stacked18", false, 35, 18, 0.0, 1.0, 0.1, 1, true, false},
        RulerCase{"Stacked12", false, 35, 12, 0.0, 1.0, 0.1, 1, true, false},
        RulerCase{"Stacked6", false, 35, 6, 0.0, 1.0, 0.1, 1, false, false},
        RulerCase{"StackedAcrossZero", false, 35, 90, -1.0, 1.0, 0.1, 1, true, true},
        // A value axis zoomed to a small span below zero: a pixel's span ("-0.0472") is wider
        // than the room left of the ticks, the bounds are rounded to what fits.
        RulerCase{"StackedZoomedBelowZero", false, 35, 35, -0.0733, -0.0472, 0.01, 2, true, true,
                  "-0.05", "-0.07"},
        // The spectrum's tiny powers (a 44.1 kHz analysis), after a drag across its ruler and
        // after forceredraw: every figure of the stride is too wide for the ruler, and so
        // are the bounds to their decimals ("0.001" for 0.00056 and "0" for 0.00021 do not
        // read the value at their ticks).
        RulerCase{"StackedTooWideAfterADrag", false, 35, 109, -0.0003559805139, 0.0005628784865,
                  static_cast<double>(0.0001f), 5, true, true, "6e-4", "-4e-4"},
        RulerCase{"StackedTooWideRefitted", false, 35, 109, 1.957584459e-07, 0.0002067022142,
                  static_cast<double>(0.0001f), 5, true, true, "2e-4", "0"},
        // Windows whose ends are off the stride: labels on round numbers between them.
        RulerCase{"LevelWindowOffTheStride", true, 35, 500, 100.0, 112.5, 2.0, 0, true, true},
        RulerCase{"LevelWindowOffTheStrideNarrow", true, 35, 90, -5.0, 5.0, 1.0, 0, true, true},
        RulerCase{"LevelWindowQuarters", true, 35, 500, 96.25, 106.25, 1.0, 0, true, true},
        RulerCase{"LevelWindowEighths", true, 35, 500, 37.5, 162.5, 20.0, 0, true, true},
        // Labels left out beside an end's: "20" beside "10", "-4" and "4" beside "-5" and
        // "5", "7" beside "7.3", "20" below "22.1".
        RulerCase{"LevelBesideTheMinimum", true, 35, 200, 10.0, 110.0, 20.0, 0, true, true},
        RulerCase{"LevelBesideBothEnds", true, 35, 150, -5.0, 5.0, 1.0, 0, true, true},
        RulerCase{"LevelBesideTheMaximum", true, 35, 445, 0.5, 7.3, 1.0, 0, true, true},
        RulerCase{"StackedBesideTheMaximum", false, 35, 100, 0.0, 22.1, 2.0, 0, true, true}),
    [](const ::testing::TestParamInfo<RulerCase>& p) { return std::string(p.param.name); });

// What a ruler writes, along its values, where the room allows: the narrowest round stride
// whose labels stand apart from one another. A label of the stride that would touch an end's
// is left out without widening the stride, unless that end is itself a value of the stride
// (then the one left out reads as a value skipped: "140  180").
struct TextsCase
{
    const char* name;
    bool level;
    int size, extent;
    double min, max, step;
    std::vector<std::string> texts; // along the values
};

void PrintTo(const TextsCase& c, std::ostream* out)
{
    *out << c.name;
}

class RulerTexts : public ::testing::TestWithParam<TextsCase>
{
};

TEST_P(RulerTexts, AsDenseAsTheRoomAllows)
{
    const TextsCase& c = GetParam();
    const ValueRulerLabels::Layout layout =
        ValueRulerLabels::layout(rulerOf(c.level, c.size, c.extent, c.min, c.max, c.step));
    std::vector<ValueRulerLabels::Label> labels = layout.labels;
    std::sort(labels.begin(), labels.end(), [](const auto& p, const auto& q) { return p.value < q.value; });
    std::string written, expected;
    for (const auto& l : labels)
        written += (written.empty() ? "" : " ") + l.text.toStdString();
    for (const std::string& t : c.texts)
        expected += (expected.empty() ? "" : " ") + t;
    EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RulerTexts,
    ::testing::Values(
        // The history's band ruler in a window of 37.5 to 162.5 bands, 600 and 500 pixels
        // wide: "40" would touch "37.5", "160" "162.5"; the labels between stay.
        TextsCase{"BandWindow600", true, 35, 600, 37.5, 162.5, 20.0,
                  {"37.5", "60", "80", "100", "120", "140", "162.5"}},
        TextsCase{"BandWindow500", true, 35, 500, 37.5, 162.5, 20.0,
                  {"37.5", "60", "80", "100", "120", "140", "162.5"}},
        // An end on the stride: the label before it stays, or the stride widens.
        TextsCase{"BandEndOnTheStride218", true, 35, 218, 0.0, 180.0, 20.0, {"0", "100", "180"}},
        // The stride leaves room for the widest label of the steps and both ends: steps of 26
        // pixels hold "160", not "162.5".
        TextsCase{"BandEndWiderThanTheSteps", true, 35, 211, 0.0, 162.5, 20.0, {"0", "100", "162.5"}},
        // The spectrum's ruler with the filter off in a 310x128 box: "20" would touch "22.1".
        TextsCase{"SpectrumFilterOff", false, 35, 40, 0.0, 22.1, 2.0, {"0", "10", "22.1"}},
        // Steps of 22.6 pixels: "100" and "120" would stand 6 pixels apart at most, and
        // "160" would touch "175"; the stride leaves room for the widest label.
        TextsCase{"BandWhole198", true, 35, 198, 0.0, 175.0, 20.0, {"0", "100", "175"}},
        // A ruler too narrow for three figures: every step's "100" to "160" would be missing
        // between "80" and "180", which is on the stride; the next round stride leaves none
        // out between two labels written.
        TextsCase{"NarrowStacked132", false, 20, 132, 0.0, 180.0, 20.0, {"0", "180"}}),
    [](const ::testing::TestParamInfo<TextsCase>& p) { return std::string(p.param.name); });

// A major tick under a label that is not its own would be read as that label's: level, under
// the label's width; stacked, beside its height.
TEST(ValueRulerTicks, ClearOfEveryLabelButItsOwn)
{
    ValueRulerLabels::Layout layout;
    ValueRulerLabels::Label ten, sixteen;
    ten.value = 10.0;
    ten.box = {3, 20, 11, 9};
    sixteen.value = 16.0;
    sixteen.box = {24, 20, 11, 9};
    layout.labels = {ten, sixteen};
    // A label of the stride left out for want of room: its tick, clear of every label
    // written, stays short all the same.
    layout.leftOut = {30.0};
    struct Case
    {
        double value;
        int pixel;
        bool level, clear;
    };
    for (const Case& c : {Case{12.0, 8, true, false}, Case{16.0, 29, true, true},
                          Case{10.0, 3, true, true}, Case{20.0, 45, true, true},
                          Case{14.0, 14, true, true}, Case{14.0, 13, true, false},
                          Case{12.0, 24, false, false}, Case{12.0, 8, false, true},
                          // On the first pixel of a neighbour's label (its first column,
                          // its first row): under it.
                          Case{20.0, 24, true, false}, Case{18.0, 20, false, false},
                          Case{18.0, 19, false, true},
                          Case{30.0, 60, false, false}, Case{30.0, 60, true, false}})
        EXPECT_EQ(ValueRulerLabels::tickClear(layout, c.value, c.pixel, c.level), c.clear)
            << c.value << " at " << c.pixel << (c.level ? " level" : " stacked");
}

// The stride's walk: from the multiple of the stride at or below the start (also a start a
// rounding error short of one), a stride apart, up to the end included, from just below the
// view however far below it the start lies.
TEST(ValueRulerStride, OnMultiplesOfTheStride)
{
    const double tenth = static_cast<double>(0.1f);
    struct Case
    {
        double start, vmin, vmax, step;
        int mult;
        std::vector<double> values;
    };
    for (const Case& c :
         {Case{0.0, 0.0, 100.0, 20.0, 2, {0.0, 40.0, 80.0}},
          Case{0.0, 0.0, 80.0, 20.0, 2, {0.0, 40.0, 80.0}},
          Case{-2.5, 0.0, 175.0, 20.0, 5, {-100.0, 0.0, 100.0}},
          Case{-0.97, 0.0, 1000.0, 100.0, 2, {-200.0, 0.0, 200.0, 400.0, 600.0, 800.0, 1000.0}},
          Case{-1.0, -1.0, 1.0, tenth, 5, {-1.0, -0.5, 0.0, 0.5, 1.0}},
          Case{-1e6, 0.0, 0.3, tenth, 1, {-0.2, -0.1, 0.0, 0.1, 0.2, 0.3}},
          // A walk from the data's start below a window: on the stride's multiples, not a
          // stride from the start ("-5 1 5", "97 99 101").
          Case{-1.0, -5.0, 5.0, 1.0, 5, {-5.0, 0.0, 5.0}},
          Case{-1.0, 96.25, 106.25, 1.0, 2, {92.0, 94.0, 96.0, 98.0, 100.0, 102.0, 104.0, 106.0}},
          Case{0.0, 0.0, 1.0, 0.0, 1, {}}})
    {
        const std::vector<double> got =
            ValueRulerLabels::strideValues(c.start, c.vmin, c.vmax, c.step, c.mult, 200);
        ASSERT_EQ(got.size(), c.values.size()) << c.start << " " << c.step << " " << c.vmin;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.values[i], 1e-6) << c.start << " " << c.step << " " << i;
    }
}

// Strides are 1, 2 or 5 times a power of ten, whole numbers of steps: with steps of 2, every
// 5 (10), never every 2 (4); the narrowest whose ticks stand a label apart.
TEST(ValueRulerStride, RoundStridesOnly)
{
    const double tenth = static_cast<double>(0.1f);
    EXPECT_EQ(ValueRulerLabels::roundMults(1.0, 100.0), (std::vector<int>{1, 2, 5, 10, 20, 50, 100, 200}));
    EXPECT_EQ(ValueRulerLabels::roundMults(2.0, 100.0), (std::vector<int>{1, 5, 10, 25, 50, 100}));
    EXPECT_EQ(ValueRulerLabels::roundMults(tenth, 1.0), (std::vector<int>{1, 2, 5, 10}));
    EXPECT_EQ(ValueRulerLabels::roundMults(0.0, 1.0), (std::vector<int>{1}));
    struct Case
    {
        int extent, a;
        double step;
        int mult;
    };
    for (const Case& c : {Case{10, 12, 1.0, 1}, Case{10, 6, 1.0, 2}, Case{10, 4, 1.0, 5},
                          Case{10, 4, 2.0, 5}, Case{10, 1, 1.0, 10}, Case{10, 0, 1.0, 1}})
        EXPECT_EQ(ValueRulerLabels::labelStride(c.extent, c.a, c.step), c.mult)
            << c.extent << " over steps of " << c.a << " px";
}
} // namespace
