/*
 * Checks the editor that shows several waves at once, in lanes side by side or superposed. The
 * tests fill fake frames, indexed by sample and then by wave, size the editor with make and call
 * its mouse, key and paint handlers directly. Results come from the editor's state, the listener's
 * messages, painted pixels and a shared log of calls to the data record, which has to be cleared
 * before calls are counted afresh. Repeated checks of badIndexes and lockDepth cover access
 * outside the data and unpaired locks. The last tests use a real container and open an inner
 * editor for one wave.
 */
#include "MultiwaveFixture.h"

#include "editors/framework/container/EditorContainer.h"
#include "editors/wave/WaveEditor.h"
#include "editors/wave/WaveEditors.h"
#include "testing/editors/MalformedText.h"
#include "testing/images/ReferenceImages.h"
#include "testing/editors/StubEditor.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace multiwave_editor_test
{
namespace
{
// A wave made of these leaves no ink, so a zero line or the ink of a neighbouring wave can be
// looked at alone.
const double nan = std::numeric_limits<double>::quiet_NaN();

juce::KeyPress key(int code, int mods = 0, juce::juce_wchar c = 0)
{
    return juce::KeyPress(code, juce::ModifierKeys(mods), c);
}

constexpr int cmd = DralModifiers::commandBit;
constexpr int ctl = DralModifiers::controlBit;
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr int shf = juce::ModifierKeys::shiftModifier;

bool called(const juce::String& prefix)
{
    // Matches the start of a logged line, so a check can leave out trailing arguments such as the
    // values of an interpolate call.
    for (const auto& line : FakeMultiwaveRecord::calls())
        if (line.startsWith(prefix))
            return true;
    return false;
}

int callCount(const juce::String& prefix)
{
    int n = 0;
    for (const auto& line : FakeMultiwaveRecord::calls())
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

using Multiwave = MultiwaveFixture;

// ---------------------------------------------------------------- lanes

TEST_F(Multiwave, HorizontalLanesSplitTheHeightAndClicksFindTheirWave)
{
    // 100 / 3 gives lanes of 33 pixels and leaves one pixel over. The click at y 70 falls in lane
    // 70 / 33 = 2, while y 99 gives 3, for which there is no lane.
    setConstantWaves(3, 200, 0.5);
    make(200, 100, 200.0);
    const auto lanes = editor->drawnLanes();
    ASSERT_EQ(lanes.size(), 3u);
    const int offsets[] = {0, 33, 66};
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(lanes[k].wave, static_cast<int>(k));
        EXPECT_EQ(lanes[k].offset, offsets[k]);
        EXPECT_EQ(lanes[k].size, 33);
    }
    editor->startDragging(50, 70, 0, 0, false, false);
    EXPECT_EQ(editor->getForemostWave(), 2);
    // Wave 2 is foremost after the click above. Choosing 1 here makes it visible that the next
    // click, outside the lanes, changes nothing.
    editor->setViewForemost(1);
    editor->startDragging(50, 99, 0, 0, false, false); // lane index 3: past the lanes
    EXPECT_EQ(editor->getForemostWave(), 1);
    EXPECT_EQ(editor->getWaveIndexAtPoint(50, 99), -1);
    EXPECT_EQ(data.badIndexes, 0);
}

TEST_F(Multiwave, VerticalLanesStartAtTheRight)
{
    setConstantWaves(3, 200, 0.5);
    make(100, 200, 200.0, true);
    // Lanes count from the right: lane 0 starts at 2 * 33 = 66 and lane 2 at 0, so the click at x
    // 10 finds wave 2.
    const auto lanes = editor->drawnLanes();
    ASSERT_EQ(lanes.size(), 3u);
    EXPECT_EQ(lanes[0].offset, 66);
    EXPECT_EQ(lanes[1].offset, 33);
    EXPECT_EQ(lanes[2].offset, 0);
    editor->startDragging(10, 50, 0, 0, false, false);
    EXPECT_EQ(editor->getForemostWave(), 2);
}

TEST_F(Multiwave, VisibleIndexListOrdersTheLanes)
{
    setConstantWaves(3, 200, 0.5);
    make(200, 100, 200.0);
    // The list says which waves are shown and also in what order. Lane 0, which covers y 10, now
    // belongs to wave 2.
    editor->setVisibleIndexes(false, {2, 0});
    const auto lanes = editor->drawnLanes();
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].wave, 2);
    EXPECT_EQ(lanes[1].wave, 0);
    EXPECT_EQ(editor->getWaveIndexAtPoint(10, 10), 2);
}

TEST_F(Multiwave, OddLanesAreFramedAndSuperposedLanesCarryNoFrameNorName)
{
    setConstantWaves(3, 200, 0.5);
    make(200, 100, 200.0);
    // Drawn as points, a constant wave inks one row of its lane, well away from the lane edges
    // looked at here.
    editor->setShape("points");
    juce::Image image = paintLanes();
    EXPECT_TRUE(inked(image, 100, 33));  // lane 1's frame, top
    EXPECT_TRUE(inked(image, 100, 65));  // and bottom
    EXPECT_FALSE(inked(image, 100, 0));  // lane 0: no frame
    EXPECT_FALSE(inked(image, 100, 66)); // lane 2: no frame

    // Superposed: every wave over the whole view; only the samples (y 25) and the zero
    // line (y 50) are drawn, whatever the names flag says.
    editor->setDrawNames(true);
    editor->setViewLayout("superposed");
    image = paintLanes();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; x += 7)
        {
            // The bounds -1 to 1 spread over the full 100 pixels put 0.5 at y 25. In a lane of 33
            // pixels it would lie elsewhere, so these two rows also show that the waves no longer
            // split the height.
            if (y != 25 && y != 50)
            {
                ASSERT_FALSE(inked(image, x, y)) << x << ", " << y;
            }
        }
    EXPECT_TRUE(inked(image, 100, 25));
    EXPECT_TRUE(inked(image, 100, 50));
}

TEST_F(Multiwave, ZeroLineOnlyWhenTheBoundsStraddleZero)
{
    setConstantWaves(1, 200, nan);
    make(200, 100, 200.0);
    float lo[] = {-1.0f}, hi[] = {1.0f};
    editor->setViewBounds(lo, hi, 1);
    EXPECT_TRUE(inked(paintLanes(), 100, 50));
    // Zero is now the edge of the range and no longer inside it, so the line has to go. The waves
    // are NaN, which leaves column 100 without any ink.
    lo[0] = 0.0f;
    editor->setViewBounds(lo, hi, 1);
    const juce::Image image = paintLanes();
    for (int y = 0; y < 100; ++y)
        ASSERT_FALSE(inked(image, 100, y)) << y;
}

// Lines and envelope lanes go through one lane picture: a wave far beyond its bounds leaves
// no ink outside its strip, and the picture is made once for a given size.
TEST_F(Multiwave, LinesAndEnvelopeLanesStayInTheirStrip)
{
    for (const char* shape : {"lines", "envelope"})
    {
        SCOPED_TRACE(shape);
        // The samples jump between 10 and -10 in a lane 33 pixels high, so strokes that were not
        // clipped would run far into the neighbours, which are NaN and draw nothing themselves.
        std::vector<double> wild(200);
        for (size_t i = 0; i < wild.size(); ++i)
            wild[i] = i % 2 == 0 ? 10.0 : -10.0;
        const std::vector<double> none(200, nan);
        setWaves({none, wild, none});
        make(200, 100, 200.0);
        editor->setShape(shape);
        const juce::Image withWave = paintLanes();
        // Comparing two juce::Image objects compares the pixel data they share, not the colours.
        // Equality below therefore means the same picture was used again. Holding it here also
        // keeps it alive, so a new picture cannot turn up at the same address and pass for the old
        // one.
        const juce::Image picture = editor->getLaneImage();
        // Frames and zero lines stay the same without the wave, so whatever differs between the
        // two images is ink of the wave in lane 1, rows 33 to 65.
        setWaves({none, none, none});
        const juce::Image without = paintLanes();
        EXPECT_TRUE(editor->getLaneImage() == picture) << "lane picture made again";
        bool inside = false;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
            {
                const bool differs = withWave.getPixelAt(x, y) != without.getPixelAt(x, y);
                if (y >= 33 && y < 66)
                    inside = inside || differs;
                else
                    ASSERT_FALSE(differs) << x << ", " << y;
            }
        EXPECT_TRUE(inside);
        editor->setSize(200, 130);
        paintLanes();
        EXPECT_FALSE(editor->getLaneImage() == picture) << "a new size needs a new picture";
    }
}

TEST_F(Multiwave, ShownWaveMissingAfterAShrinkKeepsItsLaneAndIsNotAskedFor)
{
    setConstantWaves(3, 50, 0.5);
    make(50, 90, 50.0);
    editor->setVisibleIndexes(false, {0, 2});
    // Waves 0 and 1 remain while the list still names 2. Its lane stays in the layout, but neither
    // its samples nor its name may be asked for; names are switched on next to cover the second of
    // these.
    setConstantWaves(2, 50, 0.5);
    editor->setDrawNames(true);
    paintLanes();
    EXPECT_EQ(data.badIndexes, 0);
    EXPECT_EQ(editor->drawnLanes().size(), 2u);
}

TEST_F(Multiwave, SuperposedHitTestFindsTheWaveWithinFourPixels)
{
    setWaves({std::vector<double>(200, 0.5), std::vector<double>(200, -0.5)});
    make(300, 100, 300.0); // samples 0 .. 199 under pixels 0 .. 199
    editor->setViewLayout("superposed");
    // The value 0.5 lies at y 25, so y 29 is 4 away and hits, while y 30 is 5 away and misses. For
    // -0.5 at y 75 the same distance reaches up to y 71.
    EXPECT_EQ(editor->getWaveIndexAtPoint(10, 29), 0); // wave 0 at y 25
    EXPECT_EQ(editor->getWaveIndexAtPoint(10, 30), -1);
    EXPECT_EQ(editor->getWaveIndexAtPoint(10, 71), 1); // wave 1 at y 75
    EXPECT_EQ(editor->getWaveIndexAtPoint(250, 25), -1); // past the samples
    EXPECT_EQ(data.badIndexes, 0);
}

TEST_F(Multiwave, RangeRulerMarksEachLane)
{
    setConstantWaves(3, 200, 0.5);
    container.rangeRulerVisible = true;
    make(200, 100, 200.0);
    editor->createAndDrawRangeRulerBackground();
    const juce::Image& ruler = editor->getRangeRulerImage();
    ASSERT_EQ(ruler.getWidth(), 35);
    ASSERT_EQ(ruler.getHeight(), 100);
    const juce::Colour separator = juce::Colours::white.darker(0.4f);
    // Taken from lane 1 between its edge at 33 and its zero line near 50, so no mark falsifies the
    // reference colour.
    const juce::Colour plain = ruler.getPixelAt(5, 40); // the ruler's fill inside a lane
    EXPECT_EQ(ruler.getPixelAt(5, 99).getARGB(), separator.getARGB()); // after lane 2
    // after lane 1, under lane 2's frame
    EXPECT_LT(ruler.getPixelAt(5, 66).getBrightness(), plain.getBrightness() - 0.1f);
    EXPECT_EQ(ruler.getPixelAt(5, 33).getARGB(), plain.getARGB()); // none after lane 0
    // The lanes start at 0, 33 and 66 and are 33 high, which puts their middles at 16.5, 49.5 and
    // 82.5, here rounded up.
    for (int y : {17, 50, 83}) // each lane's zero line (bounds -1 .. 1)
        EXPECT_NE(ruler.getPixelAt(5, y).getARGB(), plain.getARGB()) << y;
}

TEST_F(Multiwave, PartialChangesWidenTheBounds)
{
    setWaves({{0, 1, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}});
    make(100, 100, 4.0);
    editor->addAutoBoundsListener(&listener);
    editor->setViewAutoBounds(DralTypes::autobounds_minmax);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 1.0);
    // Written straight into the data, so the editor learns of it through objectChanged, which
    // names samples 3 to 3. Wave 0 then reaches 5, wave 1 keeps its 0.5, and the overall maximum
    // follows the larger of the two.
    data.frames[3][0] = 5.0;
    editor->objectChanged(DralTypes::change_other, 3, 3);
    EXPECT_DOUBLE_EQ(editor->getWaveBounds().max[0], 5.0);
    EXPECT_DOUBLE_EQ(editor->getWaveBounds().max[1], 0.5);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), 5.0);
    EXPECT_DOUBLE_EQ(editor->getDataMax(), 5.0);
    data.frames[2][1] = std::nan("");
    editor->objectChanged(DralTypes::change_other, 2, 2); // NaN widens nothing
    EXPECT_DOUBLE_EQ(editor->getWaveBounds().max[1], 0.5);
    EXPECT_DOUBLE_EQ(editor->getWaveBounds().min[1], 0.0);
    EXPECT_EQ(data.badIndexes, 0);
}

TEST_F(Multiwave, ReplacingTheDataResetsAnOverlongVisibleList)
{
    setConstantWaves(3, 20, 0.0);
    make(100, 100, 20.0);
    editor->setVisibleIndexes(false, {2, 1, 0});
    FakeData other;
    for (int i = 0; i < 20; ++i)
        other.frames.push_back({0.0, 1.0});
    // The list has three entries but the new data has two waves, so the list is dropped and both
    // waves are shown in their natural order.
    editor->replaceObject(&other, FakeMultiwaveRecord::record());
    EXPECT_TRUE(editor->areAllVisible());
    EXPECT_EQ(editor->getVisibleIndexes(), juce::Array<int>({0, 1}));
    EXPECT_EQ(editor->getWaveBounds().size, 2);
    EXPECT_EQ(other.badIndexes, 0);
    // The local other dies at the end of this test, while the editor belongs to the fixture and
    // would outlive the data it refers to. It has to go first.
    editor.reset();
}

// ---------------------------------------------------------------- colours

TEST_F(Multiwave, RainbowForeshadesAndViewOpacity)
{
    setConstantWaves(4, 10, 0.0);
    make(100, 100, 10.0);
    editor->setColorMode(juce::StringArray("rainbow"));
    // With four waves the hue steps backwards by a quarter turn each time: 0, 270, 180 and 90
    // degrees. The alpha of 230 is about 0.9 of 255.
    const juce::uint8 rgb[4][3] = {{0xFF, 0, 0}, {0x80, 0, 0xFF}, {0, 0xFF, 0xFF}, {0x80, 0xFF, 0}};
    for (int w = 0; w < 4; ++w)
    {
        const juce::Colour c = editor->getWaveColor(&data, w);
        EXPECT_NEAR(c.getRed(), rgb[w][0], 1) << w;
        EXPECT_NEAR(c.getGreen(), rgb[w][1], 1) << w;
        EXPECT_NEAR(c.getBlue(), rgb[w][2], 1) << w;
        EXPECT_EQ(c.getAlpha(), 230) << w;
    }
    editor->setColorMode(juce::StringArray("foreshades"));
    // The alpha falls by 0.9 / 4 = 0.225 per wave, so the last of the four still has 0.325 and
    // does not vanish.
    const float shades[] = {1.0f, 0.775f, 0.55f, 0.325f};
    for (int w = 0; w < 4; ++w)
        EXPECT_NEAR(editor->getWaveColor(&data, w).getFloatAlpha(), shades[w], 0.005f) << w;
    // Weights above 1 are held at full alpha; a wave without weight keeps a trace.
    editor->setWeights({2.0, 0.5});
    EXPECT_FLOAT_EQ(editor->getWaveColor(&data, 0).getFloatAlpha(), 1.0f);
    EXPECT_NEAR(editor->getWaveColor(&data, 1).getFloatAlpha(), 0.5f, 0.005f);
    EXPECT_NEAR(editor->getWaveColor(&data, 3).getFloatAlpha(), 0.03f, 0.005f);
    // The weights take over the alpha but leave the name of the colour mode alone.
    EXPECT_EQ(editor->getColorMode()[0], "foreshades");

    editor->setColorMode(juce::StringArray("fgcolor"));
    editor->setViewForemost(1);
    // Opacity has no effect while the waves lie side by side. Once they are superposed it applies
    // to waves 0 and 2, and the foremost wave 1 stays opaque.
    editor->setViewOpacity(0.5f);
    for (int w = 0; w < 3; ++w)
        EXPECT_FLOAT_EQ(editor->getWaveColor(&data, w).getFloatAlpha(), 1.0f) << "juxtaposed";
    editor->setViewLayout("superposed");
    EXPECT_NEAR(editor->getWaveColor(&data, 0).getFloatAlpha(), 0.5f, 0.005f);
    EXPECT_FLOAT_EQ(editor->getWaveColor(&data, 1).getFloatAlpha(), 1.0f);
    EXPECT_NEAR(editor->getWaveColor(&data, 2).getFloatAlpha(), 0.5f, 0.005f);
}

// ---------------------------------------------------------------- bounds

struct BoundsCase
{
    // Also becomes part of the test's name, so it may hold letters, digits and underscores and has
    // to be unique in the table.
    const char* name;
    DralTypes::autobounds_mode mode;
    std::vector<std::vector<double>> waves;
    // Kept apart from the overall range because the two can differ. For the flat wave of 3s the
    // wave itself keeps 3 to 3, while the overall range becomes 2 to 4 so that it has a height. A
    // wave of nothing but NaN falls back to -1 to 1.
    std::vector<std::pair<double, double>> bounds; // per wave
    double low, high;                              // overall
};

class MultiwaveBounds : public MultiwaveFixture, public ::testing::WithParamInterface<BoundsCase>
{
};

TEST_P(MultiwaveBounds, PerWaveAndOverallRanges)
{
    const BoundsCase& c = GetParam();
    setWaves(c.waves);
    make(100, 100, 10.0);
    editor->setViewAutoBounds(c.mode);
    const auto& b = editor->getWaveBounds();
    for (size_t w = 0; w < c.bounds.size(); ++w)
    {
        EXPECT_DOUBLE_EQ(b.min[w], c.bounds[w].first) << w;
        EXPECT_DOUBLE_EQ(b.max[w], c.bounds[w].second) << w;
    }
    EXPECT_DOUBLE_EQ(editor->getDataMin(), c.low);
    EXPECT_DOUBLE_EQ(editor->getDataMax(), c.high);
    EXPECT_DOUBLE_EQ(editor->getViewMin(), c.low);
    EXPECT_DOUBLE_EQ(editor->getViewMax(), c.high);
    EXPECT_EQ(data.badIndexes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MultiwaveBounds,
    ::testing::Values(
        BoundsCase{"minmax", DralTypes::autobounds_minmax, {{0, 1, 0.5}, {5, 5, 5}},
                   {{0, 1}, {5, 5}}, 0, 5},
        // 100 lies farther from 2 than the inner spread |2 - 1|: dropped; 0 is kept.
        BoundsCase{"reminmax", DralTypes::autobounds_reminmax, {{0, 1, 2, 100}}, {{0, 2}}, 0, 2},
        BoundsCase{"nan", DralTypes::autobounds_minmax, {{nan, nan}}, {{-1, 1}}, -1, 1},
        BoundsCase{"mainminmax", DralTypes::autobounds_mainminmax, {{0, 1}, {5, 6}},
                   {{0, 6}, {0, 6}}, 0, 6},
        // one value: widened by one either side, waiting for more data
        BoundsCase{"flat", DralTypes::autobounds_minmax, {{3, 3}}, {{3, 3}}, 2, 4}),
    [](const ::testing::TestParamInfo<BoundsCase>& param) { return std::string(param.param.name); });

TEST_F(Multiwave, ViewBoundsReachEveryWaveWhenAutoboundsAreOff)
{
    setWaves({{0, 1}, {5, 6}});
    make(100, 100, 10.0);
    // One pair of bounds has to reach both waves, although their data spans 0 to 1 and 5 to 6.
    editor->setViewBounds(-3.0, 3.0);
    const auto& b = editor->getWaveBounds();
    EXPECT_DOUBLE_EQ(b.min[1], -3.0);
    EXPECT_DOUBLE_EQ(b.max[0], 3.0);
}

// ---------------------------------------------------------------- keys

struct KeyCase
{
    int code, mods;
    // The step is one sample, or 5 with shift. Control pulls in the end opposite to the arrow, so
    // right with control takes 10 to 20 to 11 to 20; alt shifts both ends and keeps the length of
    // 10.
    int start, end; // from the selection 10 .. 20
};

class MultiwaveKeys : public MultiwaveFixture, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(MultiwaveKeys, MoveTheSelectionOneSamplePerPixel)
{
    const KeyCase& c = GetParam();
    setConstantWaves(2, 200, 0.0);
    make(200, 100, 200.0);
    editor->setSelection({10, 20}, true);
    EXPECT_TRUE(editor->keyPressed(key(c.code, c.mods)));
    EXPECT_EQ(editor->getSelectionStart(), c.start);
    EXPECT_EQ(editor->getSelectionEnd(), c.end);
    EXPECT_TRUE(editor->isMovingByKeys());
    EXPECT_TRUE(editor->isArrowKeysTimerRunning());
}

INSTANTIATE_TEST_SUITE_P(Arrows, MultiwaveKeys,
                         ::testing::Values(KeyCase{juce::KeyPress::rightKey, 0, 10, 21},
                                           KeyCase{juce::KeyPress::rightKey, shf, 10, 25},
                                           KeyCase{juce::KeyPress::rightKey, ctl, 11, 20},
                                           KeyCase{juce::KeyPress::rightKey, alt, 11, 21},
                                           KeyCase{juce::KeyPress::leftKey, 0, 9, 20},
                                           KeyCase{juce::KeyPress::leftKey, alt, 9, 19},
                                           KeyCase{juce::KeyPress::leftKey, ctl, 10, 19}));

TEST_F(Multiwave, ArrowsStopAtTheDataEdgesAndNeedASelection)
{
    setConstantWaves(1, 200, 0.0);
    make(200, 100, 200.0);
    // 199 is the last of the 200 samples, so the end cannot grow. With alt the start must stay at
    // 195 as well, otherwise the selection would shrink against the edge.
    editor->setSelection({195, 199}, true);
    editor->keyPressed(key(juce::KeyPress::rightKey));
    EXPECT_EQ(editor->getSelectionEnd(), 199);
    editor->keyPressed(key(juce::KeyPress::rightKey, alt));
    EXPECT_EQ(editor->getSelectionStart(), 195);
    EXPECT_EQ(editor->getSelectionEnd(), 199);
    editor->setSelection({0, 5}, true);
    editor->keyPressed(key(juce::KeyPress::leftKey));
    EXPECT_EQ(editor->getSelectionStart(), 0);
    // Several pixels per sample: one sample per key all the same.
    make(200, 100, 20.0);
    // 20 samples over 200 pixels make one pixel a tenth of a sample. The step therefore has a
    // floor of one sample; a tenth would leave a selection of whole samples where it was.
    editor->setSelection({5, 10}, true);
    editor->keyPressed(key(juce::KeyPress::rightKey));
    EXPECT_EQ(editor->getSelectionEnd(), 11);
    editor->keyPressed(key(juce::KeyPress::rightKey, ctl));
    EXPECT_EQ(editor->getSelectionStart(), 6);

    editor->editorDeselectAll();
    // The key is still consumed without a selection, and -1, -1 must not be moved to something
    // that looks like a real range.
    EXPECT_TRUE(editor->keyPressed(key(juce::KeyPress::rightKey)));
    EXPECT_EQ(editor->getSelectionStart(), -1);
    EXPECT_EQ(editor->getSelectionEnd(), -1);
}

TEST_F(Multiwave, OneRefreshHalfASecondAfterTheBurst)
{
    setConstantWaves(1, 200, 0.0);
    make(200, 100, 200.0);
    editor->setSelection({10, 20}, true);
    for (int i = 0; i < 3; ++i)
        editor->keyPressed(key(juce::KeyPress::rightKey));
    EXPECT_EQ(listener.count("doAction refresh"), 0);
    // Called by hand, so the test does not have to wait for the timer. The three keys above share
    // this one refresh.
    editor->arrowKeysTimerCallback();
    EXPECT_EQ(listener.count("doAction refresh"), 1);
    EXPECT_FALSE(editor->isMovingByKeys());
    EXPECT_FALSE(editor->isArrowKeysTimerRunning());
}

TEST_F(Multiwave, CrossKeysWalkTheVisibleList)
{
    setConstantWaves(4, 20, 0.0);
    make(200, 100, 20.0);
    // The order of the list counts, not the wave numbers: down goes from 3 to 1 and then stays at
    // the end of the list, and up returns to 3.
    editor->setVisibleIndexes(false, {3, 1});
    editor->setViewForemost(3);
    EXPECT_TRUE(editor->keyPressed(key(juce::KeyPress::downKey)));
    EXPECT_EQ(editor->getForemostWave(), 1);
    editor->keyPressed(key(juce::KeyPress::downKey));
    EXPECT_EQ(editor->getForemostWave(), 1);
    editor->keyPressed(key(juce::KeyPress::upKey));
    EXPECT_EQ(editor->getForemostWave(), 3);
    EXPECT_GT(container.containerRefreshCount, 0);

    make(100, 200, 20.0, true); // vertical: left is the next wave
    editor->keyPressed(key(juce::KeyPress::leftKey));
    EXPECT_EQ(editor->getForemostWave(), 1);
    editor->keyPressed(key(juce::KeyPress::rightKey));
    EXPECT_EQ(editor->getForemostWave(), 0);
}

TEST_F(Multiwave, CommandCrossKeysChangeTheForemostWaveInsideTheData)
{
    setConstantWaves(2, 200, 0.0);
    make(200, 100, 200.0);
    editor->setSelection({10, 20}, true);
    // The pixel is measured on the whole height of 100, not on a lane's 50, so it is worth 0.02
    // and not 0.04. The log gives the wave, the first and last sample and the amount.
    editor->keyPressed(key(juce::KeyPress::upKey, cmd)); // one pixel: 2 / 100
    ASSERT_EQ(callCount("increment"), 1);
    EXPECT_TRUE(called("increment 0 10 20 0.02"));
    EXPECT_NEAR(data.frames[10][0], 0.02, 1e-6);
    EXPECT_NEAR(data.frames[20][0], 0.02, 1e-6);
    EXPECT_EQ(data.frames[21][0], 0.0);
    EXPECT_EQ(data.frames[15][1], 0.0);
    ASSERT_FALSE(listener.changedValues.empty());
    // The message names the wave ahead of the sample range, which the single wave editor has no
    // need for. Its four parts are the word set, the wave, the first and the last sample.
    const auto& report = listener.changedValues.back();
    ASSERT_EQ(report.size(), 4u);
    EXPECT_EQ(report[0].text, "set");
    EXPECT_EQ(report[1].integer, 0);
    EXPECT_EQ(report[2].integer, 10);
    EXPECT_EQ(report[3].integer, 20);
    editor->keyPressed(key(juce::KeyPress::downKey, cmd | shf)); // five pixels down
    EXPECT_NEAR(data.frames[10][0], 0.02 - 0.1, 1e-6);

    // Outside the data: an empty selection writes nothing; select-all (end n) is cut to n - 1.
    FakeMultiwaveRecord::calls().clear();
    editor->editorDeselectAll();
    editor->keyPressed(key(juce::KeyPress::upKey, cmd));
    EXPECT_EQ(callCount("increment"), 0);
    editor->keyPressed(key('a', cmd));
    EXPECT_EQ(editor->getSelectionEnd(), 200);
    editor->keyPressed(key(juce::KeyPress::upKey, cmd));
    // The last sample is inclusive in this call, so the select-all end of 200 has to become 199.
    // The amount is left out of the prefix.
    EXPECT_TRUE(called("increment 0 0 199"));

    // A foremost wave gone after a shrink is not edited.
    editor->setViewForemost(1);
    setConstantWaves(1, 200, 0.0);
    FakeMultiwaveRecord::calls().clear();
    editor->keyPressed(key(juce::KeyPress::upKey, cmd));
    EXPECT_EQ(callCount("increment"), 0);
    EXPECT_EQ(data.badIndexes, 0);
    EXPECT_EQ(data.lockDepth, 0);
}

TEST_F(Multiwave, VerticalCommandCrossKeysAddAValueDistance)
{
    setConstantWaves(1, 200, 0.0);
    make(100, 200, 200.0, true); // values across 100 px for a span of 2; domain 1 per pixel
    editor->setSelection({10, 20}, true);
    // In a vertical view values run across the width, so 2 / 100 = 0.02 is right. A step along the
    // domain would have added 1.
    editor->keyPressed(key(juce::KeyPress::rightKey, cmd));
    EXPECT_TRUE(called("increment 0 10 20 0.02"));
    EXPECT_NEAR(data.frames[15][0], 0.02, 1e-6);
}

// ---------------------------------------------------------------- drawing and deleting

TEST_F(Multiwave, CommandStrokeDrawsALineIntoTheForemostWaveOfItsLane)
{
    setConstantWaves(2, 200, 0.0);
    make(200, 100, 200.0);
    editor->addToLocation(20, 60, false); // lane 1: wave 1 becomes foremost
    EXPECT_EQ(editor->getForemostWave(), 1);
    // Cleared after the click, so the single interpolate expected below belongs to the drag.
    FakeMultiwaveRecord::calls().clear();
    editor->dragWithCommand(20, 60, -10, 30); // back to (10, 90)
    ASSERT_EQ(callCount("interpolate"), 1);
    // The samples are given in rising order although the stroke runs from 20 back to 10, and the
    // values have to be swapped along with them. In lane 1, y 60 is 1 - 10 / 25 = 0.6 for sample
    // 20 and y 90 is 1 - 40 / 25 = -0.6 for sample 10.
    EXPECT_TRUE(called("interpolate 1 10 20 "));
    // lane 1: y 50 .. 100 maps 1 .. -1
    EXPECT_NEAR(data.frames[10][1], -0.6, 1e-6);
    EXPECT_NEAR(data.frames[15][1], 0.0, 1e-6);
    EXPECT_NEAR(data.frames[20][1], 0.6, 1e-6);
    EXPECT_EQ(data.frames[9][1], 0.0);
    EXPECT_EQ(data.frames[21][1], 0.0);
    EXPECT_EQ(data.frames[15][0], 0.0);
    const auto& report = listener.changedValues.back();
    EXPECT_EQ(report[1].integer, 1);
    EXPECT_EQ(report[2].integer, 10);
    EXPECT_EQ(report[3].integer, 20);
}

TEST_F(Multiwave, VerticalStrokeMapsXThroughTheLane)
{
    setConstantWaves(1, 200, 0.0);
    make(100, 200, 200.0, true);
    // The sample comes from y and the value from x: x 70 gives -1 + 70 / 50 = 0.4 at sample 20.
    editor->addToLocation(70, 20, false);
    editor->dragWithCommand(70, 20, -40, -10); // to (30, 10)
    EXPECT_NEAR(data.frames[10][0], -0.4, 1e-6); // x 30 of 100 over -1 .. 1
    EXPECT_NEAR(data.frames[20][0], 0.4, 1e-6);
    EXPECT_NEAR(data.frames[15][0], 0.0, 1e-6);
}

TEST_F(Multiwave, StrokesWithoutALaneWriteNothing)
{
    // More waves than pixels across: lanes of size 0.
    setConstantWaves(300, 20, 0.0);
    make(20, 100, 20.0);
    // 100 pixels shared by 300 waves give 0 in whole pixels. Mapping a position through such a
    // lane would divide by its size, which is how a NaN or an infinity could get into the data.
    editor->addToLocation(5, 50, false);
    editor->dragWithCommand(5, 50, 5, 10);
    EXPECT_EQ(callCount("interpolate"), 0);

    // The foremost wave is not among the shown ones.
    setConstantWaves(3, 20, 0.0);
    make(20, 100, 20.0);
    editor->setVisibleIndexes(false, {0});
    editor->setViewForemost(1);
    // There is no click first, because a click in lane 0 would make wave 0 foremost and the case
    // would be lost.
    editor->dragWithCommand(5, 50, 5, 10);
    EXPECT_EQ(callCount("interpolate"), 0);
    for (const auto& frame : data.frames)
        for (double v : frame)
            ASSERT_FALSE(std::isnan(v));
    EXPECT_EQ(data.badIndexes, 0);
}

TEST_F(Multiwave, DeleteRemovesOnlyExistingSamples)
{
    setConstantWaves(3, 200, 1.0);
    make(200, 100, 200.0);
    editor->deleteViewSelection(); // empty selection (-1, -1)
    EXPECT_EQ(callCount("delete_interval"), 0);
    editor->editorSelectAll();
    editor->deleteViewSelection();
    // The end is exclusive in this call, so it is limited to the sample count of 200, whereas
    // increment stops at 199. No wave is named, as the samples go from all the waves together.
    EXPECT_TRUE(called("delete_interval 0 200"));
    EXPECT_EQ(data.frames[199][2], 0.0);
    editor->setSelection({150, 400}, true);
    FakeMultiwaveRecord::calls().clear();
    editor->deleteViewSelection();
    // The selected end of 400 is cut to 200. The log was cleared just before, so the line cannot
    // come from the first delete.
    EXPECT_TRUE(called("delete_interval 150 200"));
    EXPECT_EQ(data.badIndexes, 0);
    EXPECT_EQ(data.lockDepth, 0);
}

// ---------------------------------------------------------------- shape, length, text

TEST_F(Multiwave, ShapesAndDomainLength)
{
    setConstantWaves(2, 10, 0.0);
    make(100, 100, 10.0);
    // Lines join ten samples across nine gaps, so the domain is 9 long. Peaks give each sample a
    // width of its own, which makes it 10.
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 9.0);
    // An unknown shape is refused and the one in use is kept.
    EXPECT_FALSE(editor->setShape("steps"));
    EXPECT_EQ(editor->getShape(), "lines");
    EXPECT_TRUE(editor->setShape("peaks"));
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 10.0);

    setWaves({});
    make(100, 100, 10.0);
    // n - 1 would be -1 without samples. The length is held at 1 so that positions can still be
    // mapped.
    EXPECT_DOUBLE_EQ(editor->getDomainLength(), 1.0);
    paintLanes(); // nothing to draw, nothing asked out of range
    EXPECT_EQ(data.badIndexes, 0);
}

TEST_F(Multiwave, ConfigTextWritesChangedItemsInOrder)
{
    setConstantWaves(3, 10, 0.0);
    make(100, 100, 10.0);
    const juce::String plain = editor->getConfigAsString();
    EXPECT_TRUE(plain.startsWith("interface multiwave, ")) << plain;
    // Items that still have their default value are left out of the text.
    EXPECT_FALSE(plain.contains("shape")) << plain;

    editor->setShape("peaks");
    editor->setLineThickness(2);
    editor->setViewLayout("superposed");
    editor->setViewOpacity(0.5f);
    editor->setViewForemost(2);
    editor->setColorMode(juce::StringArray("rainbow"));
    editor->setDrawNames(true);
    editor->setVisibleIndexes(false, {2, 0});
    editor->setDrawMean(false);
    editor->setFontSize(12);
    editor->setFontStyle(juce::Font::bold);
    const juce::String text = editor->getConfigAsString();
    // Comparing the whole tail fixes the order of the items and also shows that nothing else gets
    // in between or after them.
    EXPECT_TRUE(text.endsWith(", shape peaks, thickness 2, layout superposed, opacity 0.5, "
                              "foremost 2, colormode rainbow, showcolnames 1, visibleindices 2 0, "
                              "showmean 0, fontsize 12, fontstyle 1"))
        << text;
}

TEST_F(Multiwave, InvalidVisibleIndexesKeepTheList)
{
    setConstantWaves(3, 10, 0.0);
    make(100, 100, 10.0);
    editor->setVisibleIndexes(false, {7, -1});
    // Both entries are out of range and dropped, which leaves the former three waves. The call
    // still counts as a choice of waves, so the all-visible state ends and the configuration text
    // spells the list out.
    EXPECT_FALSE(editor->areAllVisible());
    EXPECT_EQ(editor->getVisibleIndexes(), juce::Array<int>({0, 1, 2}));
    EXPECT_TRUE(editor->getConfigAsString().endsWith(", visibleindices 0 1 2"));
    // Three waves exist, so 5 is ignored and wave 0 stays foremost.
    editor->setViewForemost(5);
    EXPECT_EQ(editor->getForemostWave(), 0);
}

// ---------------------------------------------------------------- painting

TEST_F(Multiwave, FullPaintWithRulerInBothOrientationsStaysInTheData)
{
    for (bool vertical : {false, true})
    {
        for (const char* shape : {"lines", "points", "peaks", "zeropeaks", "envelope"})
        {
            SCOPED_TRACE(shape);
            std::vector<std::vector<double>> waves(3, std::vector<double>(5000));
            for (size_t w = 0; w < 3; ++w)
                for (size_t i = 0; i < 5000; ++i)
                    waves[w][i] = std::sin(static_cast<double>(i) * 0.01 * static_cast<double>(w + 1));
            setWaves(waves);
            container.rangeRulerVisible = true;
            // Width and height change places for the vertical view, so the domain runs along the
            // 300 pixel side both times. 5000 samples over at most 300 pixels are more than 16 per
            // pixel, enough for a zoom cache to be built.
            make(vertical ? 120 : 300, vertical ? 300 : 120, 5000.0, vertical);
            editor->setShape(shape);
            editor->setDrawNames(true);
            editor->setViewAutoBounds(DralTypes::autobounds_minmax);
            juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            juce::Graphics g(image);
            editor->paint(g);
            EXPECT_TRUE(editor->getRangeRulerImage().isValid());
            EXPECT_GT(editor->getZoomCache().levelCount(), 0);
            EXPECT_EQ(data.badIndexes, 0);
            EXPECT_EQ(data.lockDepth, 0);
            // Looks for one painted dark pixel and stops there. It shows that something was drawn,
            // while the counters above show that the drawing kept to the data.
            bool ink = false;
            for (int y = 0; y < image.getHeight() && !ink; ++y)
                for (int x = 0; x < image.getWidth() && !ink; ++x)
                    ink = image.getPixelAt(x, y).getAlpha() > 0 &&
                          image.getPixelAt(x, y).getBrightness() < 0.5f;
            EXPECT_TRUE(ink);
        }
    }
}

// ---------------------------------------------------------------- inner editor

struct ContainerSetup
{
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    // Declared after the listener, data and owner and thus destroyed before them, since the
    // editors inside still refer to all three.
    std::unique_ptr<EditorContainer> container;
    // Owned by the container. It stays null when the created editor is of another type, which the
    // tests check before they use it.
    MultiwaveEditor* editor = nullptr;

    ContainerSetup()
    {
        // Has to come before createEditor, which is expected to find the multiwave editor for this
        // record.
        registerWaveEditors();
        FakeMultiwaveRecord::calls().clear();
        for (int i = 0; i < 300; ++i)
            data.frames.push_back({std::sin(i * 0.1), std::cos(i * 0.1), 0.5 * std::sin(i * 0.05)});
        container = std::make_unique<EditorContainer>(&listener);
        container->setToolbarVisible(DralTypes::toolbar_invisible);
        container->setDomainScrollbarVisible(false);
        container->setSize(300, 200);
        DralEditor* e = container->createEditor(&data, &owner, FakeMultiwaveRecord::record());
        editor = dynamic_cast<MultiwaveEditor*>(e);
        if (editor == nullptr)
            return;
        editor->setStep(1.0);
        container->createMultiEditor({e});
        container->alignEditors(false);
    }
};

bool anyInk(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                return true;
    return false;
}

juce::Image lanesOf(MultiwaveEditor& editor, FakeData& data)
{
    // Starts out transparent, so anyInk finds just what the paint call adds.
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g(image);
    // Stands for the lock a caller holds around painting. The count is put back afterwards, so
    // later checks for a depth of 0 still work.
    data.lockDepth++;
    editor.paintEditorForeground(g, &data);
    data.lockDepth--;
    return image;
}

namespace
{
// What the record below answers for names and captions.
const std::string* outsideBytes = nullptr;
// Kept outside the test because the record holds plain function pointers. A lambda converts to one
// only if it captures nothing, so what it needs has to be within reach by name.
void (*plainGetWave)(void*, void*, int, void**, _dral_guiInterface**, char**) = nullptr;
} // namespace

TEST_F(Multiwave, OutsideTextsAreReadAsCheckedUtf8)
{
    // A copy, so that replacing two of its functions leaves the shared record as it was for other
    // tests.
    _dralGuiInterfaceMultiwave record = *FakeMultiwaveRecord::record();
    plainGetWave = record.get_wave;
    record.get_wave_name = [](void*, void*, int) -> const char* { return outsideBytes->c_str(); };
    record.get_wave =
        [](void* o, void* h, int wave, void** object, _dral_guiInterface** r, char** title)
    {
        // The ordinary function fills in the object and its record first. The title is written
        // over it afterwards, cut to 255 bytes and a terminator.
        plainGetWave(o, h, wave, object, r, title);
        std::snprintf(*title, 256, "%s", outsideBytes->c_str());
    };
    container.editorMaker = [this](void* o, void* h, _dral_guiInterface* r)
    { return new StubEditor(o, h, r, &listener, &container); };
    setConstantWaves(2, 200, 0.5);
    const auto paintNames = [&](const std::string& name)
    {
        // Keeps the address and not a copy, so the string has to outlive the painting. A new
        // editor is then built for each text, which keeps results of the previous one out of the
        // picture.
        outsideBytes = &name;
        editor = std::make_unique<MultiwaveEditor>(&data, &owner, &record, &container, &listener);
        editor->setSize(200, 100);
        editor->setDrawNames(true);
        return paintLanes();
    };
    for (const MalformedText& c : malformedTexts())
    {
        SCOPED_TRACE(c.what);
        // Set before the editors are made, because the alignment group is read back right after
        // construction.
        owner.defaultConfig = "domainalign " + c.bytes;
        EXPECT_EQ(WaveEditor(&data, &owner, FakeRecords::wave(), &container, &listener)
                      .getDomainAlignGroup(),
                  c.text)
            << "wave configuration text";
        const juce::Image names = paintNames(c.bytes);
        EXPECT_EQ(editor->getDomainAlignGroup(), c.text) << "multiwave configuration text";
        editor->openEditorForWave(1);
        ASSERT_NE(editor->getInnerEditor(), nullptr);
        EXPECT_EQ(editor->getInnerEditor()->getViewName(), c.text) << "caption";
        const std::string text = c.text.toStdString();
        // Painted names cannot be read back as text. The picture made from the raw bytes is
        // therefore compared with one made from the expected text, and not one pixel may differ.
        EXPECT_EQ(compareImages(names, paintNames(text), 0).pixels, 0) << "names";
    }
    // The editor still points to the local record, so it has to go before the record does.
    editor.reset();
}

TEST(MultiwaveInContainer, CommandDoubleClickOpensAnEditorForTheLaneWave)
{
    ContainerSetup s;
    ASSERT_NE(s.editor, nullptr);
    MultiwaveEditor& mw = *s.editor;
    const int laneSize = mw.getHeight() / 3;
    const int y = 2 * laneSize + laneSize / 2; // lane 2

    mw.doubleClick(10, y, false, false); // no command: only clears
    EXPECT_EQ(mw.getInnerEditor(), nullptr);
    EXPECT_EQ(mw.getPasteCursor(), -1);

    mw.doubleClick(10, y, true, false);
    auto* inner = dynamic_cast<WaveEditor*>(mw.getInnerEditor());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getViewName(), "wave 2");
    // The samples of one frame hold one value per wave, and the onset matches the place of wave 2
    // among them.
    EXPECT_EQ(inner->getDataOnset(), 2);
    EXPECT_EQ(inner->getParentEditor(), &mw);
    ASSERT_NE(mw.getInnerBar(), nullptr);
    // The bar takes the top 15 pixels and the inner editor the rest, so together they cover the
    // lanes completely.
    EXPECT_EQ(mw.getInnerBar()->getHeight(), 15);
    EXPECT_EQ(inner->getY(), 15);
    EXPECT_EQ(inner->getHeight(), mw.getHeight() - 15);
    EXPECT_FALSE(anyInk(lanesOf(mw, s.data))) << "lanes hidden under the inner editor";

    // Changes reach the inner editor.
    juce::Image image(juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g(image);
        // Painting clears the inner editor's dirty flag. Without this step a flag left from
        // opening it would let the check after objectChanged pass by itself.
        s.container->paintEntireComponent(g, true);
    }
    EXPECT_FALSE(inner->isBackgroundImageDirty());
    mw.objectChanged(DralTypes::change_other);
    EXPECT_TRUE(inner->isBackgroundImageDirty());

    mw.closeInnerEditor();
    EXPECT_EQ(mw.getInnerEditor(), nullptr);
    EXPECT_EQ(mw.getInnerBar(), nullptr);
    EXPECT_TRUE(anyInk(lanesOf(mw, s.data)));

    // Superposed: a command double-click opens nothing.
    mw.setViewLayout("superposed");
    // The same point and the command key opened an editor before, so the layout alone makes the
    // difference.
    mw.doubleClick(10, y, true, false);
    EXPECT_EQ(mw.getInnerEditor(), nullptr);
    EXPECT_EQ(s.data.lockDepth, 0);
    EXPECT_EQ(s.data.badIndexes, 0);
}

// The box swaps an inner editor's kind by linking the two as each other's alternatives;
// the one swapped out is kept there, swapped back in later, and goes with the other at close.
TEST(MultiwaveInContainer, SwappedInnerEditorsGoTogetherAtClose)
{
    ContainerSetup s;
    ASSERT_NE(s.editor, nullptr);
    MultiwaveEditor& mw = *s.editor;
    // A sixth of the height is the middle of the first of three lanes, so the editor opens for
    // wave 0.
    mw.doubleClick(10, mw.getHeight() / 6, true, false);
    DralEditor* original = mw.getInnerEditor();
    ASSERT_NE(original, nullptr);
    DralEditor* replacement = s.container->createEditor(&s.data, &s.owner, FakeMultiwaveRecord::record());
    ASSERT_NE(replacement, nullptr);
    // Linked in both directions before the first swap, so that whichever of the two is showing at
    // close leads to the other and neither is left behind.
    original->setReplacement(replacement, "multiwave");
    replacement->setReplacement(original, "wave");
    // A SafePointer turns null when its component is deleted, so the end of the test can ask about
    // both editors without touching freed memory.
    juce::Component::SafePointer<juce::Component> first(original), second(replacement);

    mw.replaceInnerEditor(original, replacement);
    EXPECT_EQ(mw.getInnerEditor(), replacement);
    // Swapped out means detached from its parent but still alive, since the same object is swapped
    // back in next.
    EXPECT_EQ(original->getParentComponent(), nullptr);
    mw.replaceInnerEditor(replacement, original);
    EXPECT_EQ(mw.getInnerEditor(), original);
    EXPECT_NE(second.getComponent(), nullptr);

    mw.closeInnerEditor();
    EXPECT_EQ(first.getComponent(), nullptr);
    EXPECT_EQ(second.getComponent(), nullptr);
}
} // namespace
} // namespace multiwave_editor_test
