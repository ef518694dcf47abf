#include "WaveFixture.h"

#include "editors/wave/WaveValueRuler.h"
#include "testing/images/WrittenText.h"

#include <algorithm>
#include <limits>

namespace
{
struct StepCase
{
    double D;
    double S;
};

class TickStep : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(TickStep, OneOrTwoTimesAPowerOfTen)
{
    EXPECT_DOUBLE_EQ(WaveValueRuler::tickStep(GetParam().D), GetParam().S) << GetParam().D;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TickStep,
    ::testing::Values(StepCase{2.0, 0.2}, StepCase{50.0, 10.0}, StepCase{1000.0, 100.0},
                      StepCase{0.5, static_cast<double>(0.1f)},
                      StepCase{1.0, static_cast<double>(0.1f)},
                      StepCase{0.05, static_cast<double>(0.1f) * static_cast<double>(0.1f)},
                      StepCase{0.0, 1.0}, StepCase{-3.0, 1.0},
                      StepCase{std::numeric_limits<double>::infinity(), 1.0},
                      StepCase{std::numeric_limits<double>::quiet_NaN(), 1.0}));

TEST(TickLabel, DecimalsWithoutTrailingZerosAndNoNegativeZero)
{
    EXPECT_EQ(WaveValueRuler::tickLabel(-0.0, 1), "0");
    EXPECT_EQ(WaveValueRuler::tickLabel(0.25, 1), "0.2");
    EXPECT_EQ(WaveValueRuler::tickLabel(0.5, 3), "0.5");
    EXPECT_EQ(WaveValueRuler::tickLabel(-0.30000000000000004, 2), "-0.3");
    EXPECT_EQ(WaveValueRuler::tickLabel(100.0, 0), "100");
}

TEST(ValueGrid, FromTheMinimumUpTruncatedToTheStep)
{
    // Span 2.03: e = 0.2; 0 comes twice (h = -0.03 and h = 0.17 both truncate to 0).
    const std::vector<double> v = WaveValueRuler::gridValues(-1.03, 1.0, 2.03, 200);
    ASSERT_GE(v.size(), 6u);
    EXPECT_NEAR(v[0], -0.8, 1e-12);
    EXPECT_NEAR(v[3], -0.2, 1e-12);
    EXPECT_EQ(std::count(v.begin(), v.end(), 0.0), 2);
    EXPECT_LT(v.back(), 1.0);
}

TEST(ValueGrid, EndsForInfiniteBoundsAndStalledSteps)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(WaveValueRuler::gridValues(0.0, inf, inf, 100).empty());
    EXPECT_TRUE(WaveValueRuler::gridValues(std::nan(""), 1.0, 1.0, 100).empty());
    // h + e == h: the step no longer moves.
    EXPECT_LE(WaveValueRuler::gridValues(1e17, 1e17 + 8.0, 8.0, 100).size(), 1u);
    // Bounds far beyond float but finite: bounded by the pixels.
    EXPECT_LE(WaveValueRuler::gridValues(0.0, 1e39, 1e39, 100).size(), 400u);
}

using Ruler = WaveFixture;

// As the framework does: the image cleared with the background, then the ruler drawn.
juce::Image rulerImage(WaveEditor& editor, int w, int h)
{
    editor.setOpacity(1.0f); // an opaque ruler: its pixels are the colours drawn
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), editor.getBackgroundColor());
    juce::Graphics g(image);
    editor.drawInfoBackground(g);
    return image;
}

TEST_F(Ruler, HorizontalEdgeTicksAndLabels)
{
    setSamples(noise(100));
    make(300, 200, 100.0);
    editor->setViewBounds(-1.0, 1.0);
    container.rangeRulerSize = 35;
    const juce::Image image = rulerImage(*editor, 35, 200);
    // Edge in the background darker(0.2): #D4D4D4 on white.
    EXPECT_EQ(image.getPixelAt(34, 55).getARGB(), 0xFFD4D4D4u);
    // Major ticks are 35 / 5 = 7 pixels long, at the step's pixels.
    const int q = editor->editorGetY(0.0);
    for (int x = 28; x < 34; ++x)
        EXPECT_EQ(image.getPixelAt(x, q).getARGB(), 0xFF000000u) << x;
    // End ticks at the top and bottom rows.
    EXPECT_EQ(image.getPixelAt(30, 0).getARGB(), 0xFF000000u);
    EXPECT_EQ(image.getPixelAt(30, 199).getARGB(), 0xFF000000u);
    // Minor ticks: 2 pixels.
    // Steps of 0.1 are 10 pixels apart: minor ticks every third of a step.
    const int minor = editor->editorGetY(static_cast<double>(0.1f) / 3.0);
    EXPECT_TRUE(isInk(image.getPixelAt(33, minor)));
    EXPECT_FALSE(isInk(image.getPixelAt(31, minor)));
    // Labels sit left of the ticks.
    int labelInk = 0;
    for (int y = q - 8; y < q + 8; ++y)
        for (int x = 0; x < 26; ++x)
            labelInk += isInk(image.getPixelAt(x, y)) ? 1 : 0;
    EXPECT_GT(labelInk, 0);
}

// The lowest label, the view's minimum, is written whole above the view's bottom edge: the
// last row holds the end tick and nothing of the label.
TEST_F(Ruler, LowestLabelStandsClearOfTheBottomEdge)
{
    struct Bounds
    {
        double min, max;
        int height;
    };
    setSamples(noise(100));
    for (const Bounds b : {Bounds{-1.0, 1.0, 200}, Bounds{0.0, 100.0, 120}, Bounds{-0.5, 0.25, 61},
                           Bounds{10.0, 20.0, 90}, Bounds{-3000.0, 8000.0, 300}})
    {
        SCOPED_TRACE(b.min);
        make(300, b.height, 100.0);
        editor->setViewBounds(b.min, b.max);
        container.rangeRulerSize = 35;
        const juce::Image image = rulerImage(*editor, 35, b.height);
        // Left of the ticks (35 / 5 = 7 pixels long) and the pixel before them.
        const int labels = 35 - 7 - 1;
        int above = 0, last = 0;
        for (int x = 0; x < labels; ++x)
        {
            for (int y = b.height - 14; y < b.height - 1; ++y)
                above += isInk(image.getPixelAt(x, y)) ? 1 : 0;
            last += isInk(image.getPixelAt(x, b.height - 1)) ? 1 : 0;
        }
        EXPECT_GT(above, 0) << "no lowest label";
        EXPECT_EQ(last, 0) << "the lowest label reaches the bottom edge";
    }
}

// In a vertical container the ruler lies above the view, values running to the right: its
// labels are written level, the maximum at the right end, the others centred on their
// ticks and clear of the end labels.
TEST_F(Ruler, VerticalLabelsAreWrittenLevel)
{
    setSamples(noise(100));
    make(300, 200, 100.0, true);
    editor->setViewBounds(0.0, 1000.0);
    container.rangeRulerSize = 35;
    const juce::Image image = rulerImage(*editor, 300, 35);
    const juce::Font font(10.0f, juce::Font::italic);
    const auto last = findWritten(image, image.getBounds(), "1000", font);
    ASSERT_TRUE(last.has_value()) << "the maximum is not written level";
    EXPECT_GE(last->getRight(), 296);
    const auto inner = findWritten(image, image.getBounds(), "400", font);
    ASSERT_TRUE(inner.has_value()) << "400 is not written level";
    EXPECT_NEAR(inner->getCentreX(), editor->editorGetX(400.0), 2.0);
    EXPECT_FALSE(inner->intersects(*last));
    // 900 would run into the maximum's label.
    EXPECT_FALSE(findWritten(image, image.getBounds(), "900", font).has_value());
    // Above the ticks of the bottom edge.
    EXPECT_LE(inner->getBottom(), 35 - 35 / 5);
}

// Level labels are spaced by the wider of the end labels: where the ends differ in width
// (0 and 10000), the labels between them stand apart, each a run of ink of its own no wider
// than the widest label, at either end's width.
TEST_F(Ruler, VerticalLabelsKeepApartWhateverTheirEnds)
{
    setSamples(noise(100));
    const juce::Font font(10.0f, juce::Font::italic);
    for (const auto& [min, max] : {std::pair{0.0, 10000.0}, std::pair{-10000.0, 0.0}})
    {
        SCOPED_TRACE(max);
        make(200, 200, 100.0, true);
        editor->setViewBounds(min, max);
        container.rangeRulerSize = 35;
        const juce::Image image = rulerImage(*editor, 200, 35);
        const int widest = juce::jmax(font.getStringWidth(juce::String(static_cast<int>(min))),
                                      font.getStringWidth(juce::String(static_cast<int>(max))));
        // Runs of columns with ink above the ticks, a gap of up to two blank columns kept
        // inside a run (between two figures of a label).
        std::vector<juce::Range<int>> runs;
        int blank = 0;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            bool ink = false;
            for (int y = 0; y < 35 - 35 / 5 && !ink; ++y)
                ink = isInk(image.getPixelAt(x, y));
            if (!ink)
            {
                ++blank;
                continue;
            }
            if (runs.empty() || blank > 2)
                runs.push_back({x, x + 1});
            else
                runs.back().setEnd(x + 1);
            blank = 0;
        }
        EXPECT_GE(runs.size(), 3u) << "no label between the ends";
        for (const juce::Range<int>& r : runs)
            EXPECT_LE(r.getLength(), widest + 2) << "labels run into each other at " << r.getStart();
    }
}

TEST_F(Ruler, NarrowRulerHasThreePixelTicks)
{
    setSamples(noise(100));
    make(300, 200, 100.0);
    editor->setViewBounds(-1.0, 1.0);
    container.rangeRulerSize = 12;
    const juce::Image image = rulerImage(*editor, 12, 200);
    const int q = editor->editorGetY(0.0);
    EXPECT_TRUE(isInk(image.getPixelAt(9, q)));
    EXPECT_FALSE(isInk(image.getPixelAt(8, q)));
}

TEST_F(Ruler, EmptyTrackIsOnlyTheBackground)
{
    setSamples({});
    make(300, 200, 100.0);
    const juce::Image image = rulerImage(*editor, 35, 200);
    const juce::Colour back = image.getPixelAt(0, 0);
    EXPECT_GT(back.getBrightness(), 0.99f);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 35; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getARGB(), back.getARGB()) << x << " " << y;
}

struct LoopCase
{
    const char* what;
    bool vertical;
    int width, height, rulerSize;
    double min, max, dataMin;
};

class RulerLoops : public WaveFixture, public ::testing::WithParamInterface<LoopCase>
{
};

// Each case used to loop for ever; the ruler and the grid must come back.
TEST_P(RulerLoops, End)
{
    const LoopCase& c = GetParam();
    setSamples(noise(100));
    make(c.width, c.height, 100.0, c.vertical);
    container.rangeRulerSize = c.rulerSize;
    container.grid = true;
    container.rangeRulerVisible = true;
    WaveValueRuler::RulerInput in;
    in.axis.vertical = c.vertical;
    in.axis.extent = c.vertical ? c.width : c.height;
    in.axis.min = c.min;
    in.axis.span = std::abs(c.max - c.min);
    in.vertical = c.vertical;
    in.rulerSize = c.rulerSize;
    in.width = c.width;
    in.height = c.height;
    in.viewMin = c.min;
    in.viewMax = c.max;
    in.viewSpan = std::abs(c.max - c.min);
    in.dataMin = c.dataMin;
    in.frameCount = 100;
    in.background = juce::Colours::white;
    in.foreground = juce::Colours::black;
    in.edge = juce::Colours::grey;
    juce::Image image(juce::Image::ARGB, c.vertical ? c.width : c.rulerSize,
                      c.vertical ? c.rulerSize : c.height, true);
    juce::Graphics g(image);
    WaveValueRuler::drawRuler(g, in);
    WaveValueRuler::drawGrid(g, in.axis, c.min, c.max, in.viewSpan, c.width, c.height,
                             juce::Colours::red);
    // And through the editor, with the same bounds.
    editor->setViewBounds(c.min, c.max);
    paintAll();
    SUCCEED() << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RulerLoops,
    ::testing::Values(LoopCase{"bounds 0 1e39", false, 200, 100, 35, 0.0, 1e39, 0.0},
                      LoopCase{"infinite maximum", false, 200, 100, 35, 0.0,
                               std::numeric_limits<double>::infinity(), 0.0},
                      LoopCase{"infinite minimum", false, 200, 100, 35,
                               -std::numeric_limits<double>::infinity(), 1.0, 0.0},
                      LoopCase{"stalled step", false, 200, 100, 35, 1e17, 1e17 + 64.0, 1e17},
                      LoopCase{"data far below the view", false, 200, 100, 35, 0.0, 1.0, -1e30},
                      LoopCase{"vertical narrower than its ruler", true, 20, 300, 35, -1.0, 1.0,
                               -1.0},
                      LoopCase{"vertical, tiny values", true, 20, 300, 60, 0.000012345, 0.000012355,
                               0.000012345}));

TEST_F(Ruler, GridLinesAcrossTheViewInTheContrastOfTheBackground)
{
    setSamples({});
    make(200, 100, 100.0);
    container.grid = true;
    editor->setViewBounds(-1.0, 1.0);
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    juce::Graphics g(image);
    editor->drawRangeRulerGrid(g);
    const juce::Colour line = juce::Colours::white.contrasting(0.2f);
    const std::vector<double> lines = WaveValueRuler::gridValues(-1.0, 1.0, 2.0, 100);
    ASSERT_GE(lines.size(), 8u);
    const int row = editor->editorGetY(lines[7]);
    EXPECT_EQ(image.getPixelAt(50, row).getARGB(), line.getARGB());
    EXPECT_EQ(image.getPixelAt(50, row + 3).getAlpha(), 0);
    // Under others and not foremost: no grid.
    container.foremost = 1;
    juce::Image hidden(juce::Image::ARGB, 200, 100, true);
    juce::Graphics g2(hidden);
    editor->drawRangeRulerGrid(g2);
    EXPECT_EQ(hidden.getPixelAt(50, row).getAlpha(), 0);
}
} // namespace
