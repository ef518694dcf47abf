/*
 * Exercises the editor that shows several curves over shared times, either in lanes side by side
 * or superposed. A test fills the fake data with setMultiPoints, builds an editor with makeMulti
 * and drives it through setters, mouse calls, keys or value lists; the outcome is read from
 * getters, the fake data, the listener's reports or painted pixels. The lane mapping links
 * painting, hit tests, added points and the mouse text, so a change to it shows up in many tests.
 * Many tests close with expectCleanRecordUse on the data the editor worked on.
 */
#include "testing/editors/FakeCurveRecords.h"
#include "testing/editors/MalformedText.h"
#include "testing/images/ReferenceImages.h"
#include "tests/editors_curves/CurveFixture.h"

#include <cstdio>
#include <limits>

namespace
{
class Multibpf : public CurveFixture
{
protected:
    void SetUp() override
    {
        // The fixture's own setup runs first, and the layout is in place before a test makes its
        // editor.
        CurveFixture::SetUp();
        container.layout = DralTypes::layout_juxtaposed;
    }

    // Three curves of five points at times 0, 20, .. 80.
    void threeCurves()
    {
        // One row per point, one column per curve: data.frames[point][curve]. Curve 0 thus runs 10
        // .. 50 and curve 2 runs 30 .. 70.
        setMultiPoints({0, 20, 40, 60, 80},
                       {{10, 20, 30}, {20, 30, 40}, {30, 40, 50}, {40, 50, 60}, {50, 60, 70}});
    }

    // Paints the foreground alone on a transparent image, so a pixel with alpha above 0 was drawn
    // by the editor. The painter is handed the data directly, hence the lock around it, which must
    // be released before returning.
    juce::Image foreground(MultibpfEditor& e)
    {
        juce::Image image(juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g(image);
        auto* record = e.getInterface();
        record->lock_data(&data, &owner, 0);
        e.paintEditorForeground(g, &data);
        record->unlock_data(&data, &owner);
        return image;
    }

    // The atom's type matters as well as its value: ValueListsAddressOneCurve expects a curve
    // index given as D(1) to be refused where I(1) is taken.
    static EditorAtom I(int v) { return EditorAtom::fromInteger(v); }
    static EditorAtom D(double v) { return EditorAtom::fromNumber(v); }
};

const juce::ModifierKeys commandKey(DralModifiers::commandBit);
} // namespace

TEST_F(Multibpf, DefaultsWriteNoConfigurationItems)
{
    threeCurves();
    auto& e = makeMulti();
    EXPECT_EQ(e.getVisibleIndexes(), juce::Array<int>({0, 1, 2}));
    EXPECT_TRUE(e.getAllVisible());
    EXPECT_EQ(e.getColorMode(), juce::StringArray("fgcolor"));
    EXPECT_EQ(e.getViewLayout(), "juxtaposed");
    EXPECT_EQ(e.getViewName(), "multibpf");
    // Items at their default are left out. The keys searched for below carry the leading comma and
    // space of an item, so the same word elsewhere in the text does not count.
    const juce::String config = e.getConfigAsString();
    EXPECT_TRUE(config.startsWith("interface multibpf, ")) << config;
    for (const char* key :
         {", shape", ", thickness", ", layout", ", opacity", ", foremost", ", colormode",
          ", showcolnames", ", visibleindices", ", fontsize", ", fontstyle"})
        EXPECT_FALSE(config.contains(key)) << key;
    // The value range spans every curve.
    EXPECT_DOUBLE_EQ(e.getDataMin(), 10.0);
    // The minimum comes from curve 0 at time 0 and the maximum from curve 2 at time 80, so a range
    // taken from one curve alone fails.
    EXPECT_DOUBLE_EQ(e.getDataMax(), 70.0);
    expectCleanRecordUse(data);
}

TEST_F(Multibpf, ConfigurationItemsComeInTheirOrder)
{
    threeCurves();
    auto& e = makeMulti();
    e.setShape("steps");
    e.setVisibleIndexes(false, {0, 2});
    EXPECT_TRUE(e.getConfigAsString().endsWith(", shape steps, visibleindices 0 2"));
    // The visible indexes were set before the thickness, yet they come out after showcolnames: the
    // order of the text is fixed and does not follow the order of the calls.
    e.setLineThickness(2);
    e.setViewLayout("superposed");
    e.setViewOpacity(0.5f);
    e.setViewForemost(2);
    e.setColorMode({"gradient"});
    e.setDrawNames(true);
    e.setFontSize(12);
    e.setFontStyle(juce::Font::bold);
    EXPECT_TRUE(e.getConfigAsString().endsWith(
        ", shape steps, thickness 2, layout superposed, opacity 0.5, foremost 2, colormode "
        "gradient, showcolnames 1, visibleindices 0 2, fontsize 12, fontstyle 1"))
        << e.getConfigAsString();
}

TEST_F(Multibpf, ViewPropertiesKeepTheirValueOnBadWords)
{
    threeCurves();
    auto& e = makeMulti();
    struct Case
    {
        juce::StringArray words;
        const char* expected;
    };
    // One editor goes through the rows, so their order matters: "Rainbow" and the empty list
    // expect the mode left by the first row. Two rows show second spellings, all_colors and
    // fore_color, and the last shows that a further word is ignored.
    const Case cases[] = {
        {{"all_colors"}, "rainbow"},    {{"Rainbow"}, "rainbow"}, {{}, "rainbow"},
        {{"fore_color"}, "fgcolor"},    {{"pattern"}, "pattern"}, {{"foreshades"}, "foreshades"},
        {{"gradient", "x"}, "gradient"}};
    for (const auto& c : cases)
    {
        e.setColorMode(c.words);
        EXPECT_EQ(e.getColorMode(), juce::StringArray(c.expected)) << c.words.joinIntoString(",");
    }
    e.setViewLayout("Superposed");
    EXPECT_EQ(e.getViewLayout(), "juxtaposed");
    EXPECT_FALSE(e.setShape("Steps"));
    EXPECT_EQ(e.getShape(), "bpf");
    // Three curves have the indexes 0 .. 2, so 3 is refused and the foremost curve stays 0.
    e.setViewForemost(3);
    EXPECT_EQ(e.getForemostCurve(), 0);
    e.setViewForemost(2);
    EXPECT_TRUE(e.getConfigAsString().contains(", foremost 2"));
    // Negative, repeated and too large indexes drop out while the given order stays, which leaves
    // 2, 0. A list with nothing valid in it, such as {5}, changes nothing instead of hiding the
    // curves.
    e.setVisibleIndexes(false, {2, -1, 2, 7, 0});
    EXPECT_EQ(e.getVisibleIndexes(), juce::Array<int>({2, 0}));
    e.setVisibleIndexes(false, {5});
    EXPECT_EQ(e.getVisibleIndexes(), juce::Array<int>({2, 0}));
    EXPECT_TRUE(e.getConfigAsString().contains(", visibleindices 2 0"));
    e.setVisibleIndexes(true, {});
    EXPECT_EQ(e.getVisibleIndexes(), juce::Array<int>({0, 1, 2}));
}

TEST_F(Multibpf, ColourModes)
{
    threeCurves();
    auto& e = makeMulti();
    e.setViewOpacity(0.5f);
    e.setColorMode({"rainbow"});
    // Curve c of three gets the hue 1 - c / 3. Hue 1.0 is the same red as hue 0.
    const float hues[] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    for (int c = 0; c < 3; ++c)
    {
        const juce::Colour colour = e.getBpfColor(&data, c);
        EXPECT_NEAR(juce::Colour(hues[c], 1.0f, 1.0f, 1.0f).getRed(), colour.getRed(), 1) << c;
        EXPECT_NEAR(juce::Colour(hues[c], 1.0f, 1.0f, 1.0f).getGreen(), colour.getGreen(), 1) << c;
        // The foremost curve keeps its alpha, the others take the view opacity.
        EXPECT_NEAR(colour.getFloatAlpha(), c == 0 ? 0.9f : 0.45f, 0.01f) << c;
    }
    e.setForegroundColor(juce::Colours::black);
    e.setColorMode({"foreshades"});
    EXPECT_NEAR(e.getBpfColor(&data, 0).getFloatAlpha(), 1.0f, 0.01f);
    // The shade of curve 2 is 1 - 0.6 = 0.4, and the view opacity halves it to 0.2 because the
    // curve is not foremost.
    EXPECT_NEAR(e.getBpfColor(&data, 2).getFloatAlpha(), (1.0f - 0.6f) * 0.5f, 0.01f);
    // Curve 1 has weight 0.5, which the opacity turns into 0.25. Curve 2 has no weight in the list
    // and falls to the floor 0.03, giving 0.015; the tolerance 0.01 still tells that from 0.
    e.setWeights({1.0, 0.5});
    EXPECT_NEAR(e.getBpfColor(&data, 1).getFloatAlpha(), 0.25f, 0.01f);
    EXPECT_NEAR(e.getBpfColor(&data, 2).getFloatAlpha(), 0.015f, 0.01f); // at least 0.03 * 0.5
    e.setColorPattern({juce::Colours::red, juce::Colours::blue}, {"red", "blue"});
    e.setColorMode({"pattern"});
    EXPECT_EQ(e.getBpfColor(&data, 0), juce::Colours::red);
    // Two colours for three curves: curve 2 wraps around to the first. Its alpha is set to 1
    // before comparing, since a curve behind the foremost takes the view opacity.
    EXPECT_EQ(e.getBpfColor(&data, 2).withAlpha(1.0f), juce::Colours::red);
    e.setColorMode({"gradient"});
    e.setColorGradientBounds(juce::Colours::black, juce::Colours::white);
    EXPECT_EQ(e.getBpfColor(&data, 0), juce::Colours::black);
}

TEST_F(Multibpf, LanesByCurveAndLayout)
{
    threeCurves();
    struct Case
    {
        bool vertical, superposed;
        juce::Array<int> visible; // empty: all
        int curve, offset, size;
    };
    // Three lanes in 100 pixels are 33 wide. Vertical lanes count from the right, so curve 1
    // starts at 100 - 2 * 33 = 34 and curve 0 at 67. The place in the visible list decides the
    // lane, not the index: with {2, 0} curve 2 comes first. A hidden curve has place -1, hence
    // offset -50.
    const Case cases[] = {
        {false, false, {}, 1, 33, 33},    {true, false, {}, 1, 34, 33},
        {false, true, {}, 1, 0, 100},     {false, false, {0, 2}, 1, -50, 50},
        {false, false, {2, 0}, 2, 0, 50}, {true, false, {}, 0, 67, 33},
    };
    for (const auto& c : cases)
    {
        container.vertical = c.vertical;
        auto& e = makeMulti();
        e.setViewLayout(c.superposed ? "superposed" : "juxtaposed");
        e.setVisibleIndexes(c.visible.isEmpty(), c.visible);
        double low = 0.0, range = 0.0;
        int offset = 0, size = 0;
        e.getBpfBounds(&data, c.curve, &low, &range, &offset, &size);
        EXPECT_EQ(offset, c.offset) << c.curve << c.vertical;
        EXPECT_EQ(size, c.size) << c.curve << c.vertical;
        EXPECT_DOUBLE_EQ(low, 0.0);
        EXPECT_DOUBLE_EQ(range, 100.0);
    }
    // With automatic bounds each curve maps its own minimum and maximum; a flat curve
    // takes range 1.
    setMultiPoints({0, 50}, {{5, 7}, {15, 7}});
    auto& e = makeMulti();
    // Curve 0 holds 5 and 15, so it maps from 5 over a range of 10. Curve 1 is flat at 7, and a
    // range of 0 could not be divided by when placing its values.
    e.setViewAutoBounds(DralTypes::autobounds_minmax);
    double low = 0.0, range = 0.0;
    int offset = 0, size = 0;
    e.getBpfBounds(&data, 0, &low, &range, &offset, &size);
    EXPECT_DOUBLE_EQ(low, 5.0);
    EXPECT_DOUBLE_EQ(range, 10.0);
    e.getBpfBounds(&data, 1, &low, &range, &offset, &size);
    EXPECT_DOUBLE_EQ(low, 7.0);
    EXPECT_DOUBLE_EQ(range, 1.0);
}

// Odd juxtaposed lanes carry a stripe; each lane draws its curve in its own colour and
// value mapping; juxtaposed bpf lanes go through one lane image.
TEST_F(Multibpf, LanePaintingStripesColoursAndImage)
{
    setMultiPoints({10, 90}, {{50, 50, 50}, {50, 50, 50}});
    // Height 99 splits into three lanes of exactly 33 rows, so no remainder blurs the rows
    // computed below.
    auto& e = makeMulti(100, 99, 0, 100);
    e.setColorMode({"rainbow"});
    e.setShape("lines");
    e.setBackgroundColor(juce::Colours::white);
    juce::Image image = foreground(e);
    // Curve c at value 50: the middle of lane c (33 pixels each).
    for (int c = 0; c < 3; ++c)
    {
        // Scales the row for the full height down to one lane: a row of 49 becomes 49 * 33 / 99 =
        // 16, which is row 82 in lane 2.
        const int y = c * 33 + e.editorGetY(50) * 33 / 99;
        juce::Colour ink = image.getPixelAt(50, y);
        // Rounding may put the thin line one row higher, so a faint pixel sends the look-up there.
        if (ink.getAlpha() < 100)
            ink = image.getPixelAt(50, y - 1);
        const juce::Colour expected = e.getBpfColor(&data, c);
        EXPECT_NEAR(ink.getHue(), expected.getHue(), 0.05f) << c;
    }
    // The stripe of lane 1 frames it: its top row is shaded, lane 0's is not.
    EXPECT_GT(image.getPixelAt(5, 33).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(5, 1).getAlpha(), 0);
    ASSERT_TRUE(e.getLaneImage().isValid());
    EXPECT_EQ(e.getLaneImage().getBounds(), juce::Rectangle<int>(0, 0, 100, 33));
    // The lane image is kept while its size holds.
    const juce::Image kept = e.getLaneImage();
    foreground(e);
    // Comparing two juce::Image objects asks whether they share the same pixel data, not whether
    // they look alike, so a lane image made anew would fail even with equal content.
    EXPECT_TRUE(e.getLaneImage() == kept);

    // Hidden curves are not drawn; with none shown nothing is drawn at all.
    e.setVisibleIndexes(false, {2});
    // With a single visible curve its lane fills the whole height, so editorGetY needs no scaling
    // here.
    image = foreground(e);
    EXPECT_GT(image.getPixelAt(50, e.editorGetY(50)).getAlpha(), 100);
    setMultiPoints({}, {});
    e.objectChanged(DralTypes::change_reset);
    image = foreground(e);
    for (int y = 0; y < 99; ++y)
        ASSERT_EQ(image.getPixelAt(50, y).getAlpha(), 0) << y;
    expectCleanRecordUse(data);
}

TEST_F(Multibpf, EveryShapePaintsInLanesOfBothOrientations)
{
    for (bool vertical : {false, true})
        for (const char* shape : {"bpf", "lines", "peaks", "steps", "envelope", "envelopebpf"})
        {
            container.vertical = vertical;
            // The four points between 40 and 40.6 crowd onto about one pixel, and one of them is
            // NaN for curve 0. Runs of dense points and values that cannot be placed are thus
            // painted in each shape.
            setMultiPoints({10, 40, 40.2, 40.4, 40.6, 90},
                           {{20, 80},
                            {30, 70},
                            {90, 10},
                            {10, 90},
                            {std::numeric_limits<double>::quiet_NaN(), 50},
                            {60, 40}});
            auto& e = makeMulti(100, 100, 0, 100);
            e.setShape(shape);
            e.setSelection({0, 5}, false);
            const juce::Image image = foreground(e);
            // Counts solid pixels per lane of 50. Vertical lanes start at the right edge, so 99 -
            // x replaces y: x = 99 belongs to lane 0 and x = 0 to lane 1.
            int inked[2] = {0, 0};
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x)
                    if (image.getPixelAt(x, y).getAlpha() > 128)
                        ++inked[(vertical ? 99 - x : y) < 50 ? 0 : 1];
            EXPECT_GT(inked[0], 10) << shape << vertical;
            EXPECT_GT(inked[1], 10) << shape << vertical;
            expectCleanRecordUse(data);

            // The point-list variant reaches every point too.
            FakeCurveRecords::listSteps = 0;
            auto& listed = makeMulti(100, 100, 0, 100, FakeCurveRecords::listedMultibpf());
            listed.setShape(shape);
            foreground(listed);
            // Six points in two curves make 12 steps, the least a full walk of both lists needs.
            EXPECT_GE(FakeCurveRecords::listSteps, 12) << shape;
            expectCleanRecordUse(data);
        }
}

TEST_F(Multibpf, MouseMakesTheLaneUnderItForemost)
{
    setMultiPoints({20, 60}, {{50, 50}, {50, 50}});
    auto& e = makeMulti(100, 100, 0, 100);
    // Row 70 lies in lane 1, which spans 50 .. 99. Column 5 is away from the points at 20 and 60,
    // so the press starts a selection rather than a move and is ended with endSelecting.
    e.startDragging(5, 70, 0, 0, false, false);
    e.endSelecting();
    EXPECT_EQ(e.getForemostCurve(), 1);
    e.startDragging(5, 30, 0, 0, false, false);
    e.endSelecting();
    EXPECT_EQ(e.getForemostCurve(), 0);

    // Superposed: only a hit on another curve's point changes it; the lowest index wins.
    setMultiPoints({20, 20, 60}, {{10, 80, 0, 0}, {10, 80, 0, 0}, {50, 50, 0, 0}});
    auto& s = makeMulti(100, 100, 0, 100);
    s.setViewLayout("superposed");
    // The foremost curve is still 0 although it is now hidden; the press on an empty spot below
    // must leave it so.
    s.setVisibleIndexes(false, {1, 3});
    s.startDragging(5, 5, 0, 0, false, false);
    s.endSelecting();
    EXPECT_EQ(s.getForemostCurve(), 0);
    // Points 0 and 1 both lie at time 20 with value 80 on curve 1. The press finds both, and the
    // selection {0} shows that the lower one is taken.
    const int x = s.editorGetX(20), y = s.editorGetY(80);
    s.startDragging(x, y, 0, 0, false, false);
    EXPECT_EQ(s.getForemostCurve(), 1);
    EXPECT_EQ(s.getSelection(), juce::Array<int>({0}));
    s.endMovingSelection();
    // Curve 0 is not shown: its point at (20, 10) is never hit.
    EXPECT_FALSE(s.clickOnData(s.editorGetX(20), s.editorGetY(10)));
    EXPECT_TRUE(s.clickOnData(x, y));
    expectCleanRecordUse(data);
}

TEST_F(Multibpf, HitRegionsByShape)
{
    setMultiPoints({20, 60}, {{30}, {-20}});
    struct Case
    {
        const char* shape;
        double t, v;
        bool hit;
    };
    // One value unit is one pixel here. A bpf point is hit up to 4 pixels away on either axis, a
    // peak up to 2 pixels beside its stick and between zero and its value. Steps are hit inside
    // the bar: time 40 belongs to the step from 20 to 60, and time 80 to the last one, which runs
    // on to the edge.
    const Case cases[] = {
        {"bpf", 20, 30, true},    {"bpf", 24, 34, true},     {"bpf", 25, 30, false},
        {"peaks", 20, 10, true},  {"peaks", 22, 5, true},    {"peaks", 23, 5, false},
        {"peaks", 60, -10, true}, {"peaks", 60, 10, false},  {"steps", 40, 10, true},
        {"steps", 80, -10, true}, {"steps", 40, -10, false}, {"envelope", 60, -20, true},
    };
    for (const auto& c : cases)
    {
        auto& e = makeMulti(100, 100, -50, 50);
        e.setShape(c.shape);
        EXPECT_EQ(e.clickOnData(e.editorGetX(c.t), e.editorGetY(c.v)), c.hit)
            << c.shape << " " << c.t << " " << c.v;
    }
}

TEST_F(Multibpf, AddAndMoveStayInTheLane)
{
    setMultiPoints({0, 50, 100}, {{0, 0}, {5, 5}, {10, 10}});
    auto& e = makeMulti(100, 200, 0, 10);
    // Lane 1 spans 100 .. 199: 25 pixels below its top lies 7.5.
    e.addToLocation(30, 125, false);
    EXPECT_EQ(e.getForemostCurve(), 1);
    ASSERT_EQ(data.size(), 4);
    // Time 30 falls between 0 and 50, so the new point gets index 1. Its value is 10 - 25 * 0.1 =
    // 7.5, as a lane of 100 pixels covers 10 units.
    EXPECT_DOUBLE_EQ(data.frames[1][1], 7.5);
    EXPECT_EQ(lastReport(), "add 1 30 7.5");
    EXPECT_EQ(e.getSelection(), juce::Array<int>({1}));
    ASSERT_TRUE(e.isMovingSelection());
    // Up by 50 pixels from 25 below the top: clipped to 25.
    e.dragSelection(30, 125, 0, -50, false, false);
    // Just 25 pixels remain up to the top of lane 1. Without the limit the value would pass the
    // lane's maximum: 7.5 + 5 instead of 7.5 + 2.5 = 10.
    EXPECT_EQ(e.getMoveDeltaY(), -25);
    e.endMovingSelection();
    EXPECT_DOUBLE_EQ(data.frames[1][1], 10.0);
    EXPECT_TRUE(lastReport().startsWith("set 1 1 30 10"));
    expectCleanRecordUse(data);
}

// A command-click ends as a press on the new point: without shift it is the
// selection and moves with the drag; with shift the press takes it out again.
TEST_F(Multibpf, AddingEndsWithAPressOnTheNewPoint)
{
    struct Case
    {
        bool shift;
        juce::Array<int> selection;
        bool moving;
    };
    // Points 2 and 5 are selected beforehand. The new point takes index 3, so the old 5 must
    // become 6 while 2 stays. A selection left unshifted would name the wrong point.
    const Case cases[] = {
        {false, {3}, true},
        {true, {2, 6}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shift ? "shift" : "plain");
        setMultiPoints({0, 20, 40, 60, 80, 100}, {{1}, {2}, {3}, {4}, {5}, {6}});
        // Reports of the previous row would otherwise still be in the list when lastReport is
        // read.
        listener.changedValues.clear();
        auto& e = makeMulti(100, 100, 0, 10);
        e.setSelection({2, 5}, false);
        e.addToLocation(e.editorGetX(50.0), 50, c.shift);
        ASSERT_EQ(data.size(), 7);
        EXPECT_DOUBLE_EQ(data.times[3], 50.0);
        EXPECT_TRUE(lastReport().startsWith("add 0 50")) << lastReport();
        EXPECT_EQ(e.getSelection(), c.selection);
        EXPECT_EQ(e.isMovingSelection(), c.moving);
        expectCleanRecordUse(data);
    }
}

// A deletion is reported before the container refreshes the views, in the
// multi-curve editor; the break-point editor reports after its refresh.
TEST_F(Multibpf, DeletionReportsComeBeforeTheRefresh)
{
    // Notes how many refreshes the container had counted when a report arrived, then hands the
    // report on to the base class, which keeps changedValues filled for the later checks.
    struct Order : RecordingListener
    {
        FakeContainer* c = nullptr;
        std::vector<int> refreshes; // the container's refreshes at each report
        void outputChangedValues(int view, int n, EditorAtom* report) override
        {
            refreshes.push_back(c->refreshCount);
            RecordingListener::outputChangedValues(view, n, report);
        }
    };
    Order order;
    order.c = &container;
    container.listener = &order;
    setMultiPoints({0, 20, 40, 60}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    auto& multiCurve = makeMulti();
    multiCurve.setSelection({1, 3}, false);
    // The counts expected below start from here: 0 means the report came before any refresh, 1
    // that it came after the first.
    container.clearLog();
    multiCurve.deleteViewSelection();
    ASSERT_EQ(order.refreshes, std::vector<int>({0}));
    EXPECT_GE(container.refreshCount, 1);
    ASSERT_EQ(order.changedValues.size(), 1u);
    // The higher index is listed first. Deleting 3 before 1 keeps both indexes right, whereas
    // removing 1 first would shift point 3 to place 2.
    EXPECT_EQ(order.changedValues[0].size(), 3u); // "delete", 3, 1
    EXPECT_EQ(data.size(), 2);
    EXPECT_TRUE(multiCurve.getSelection().isEmpty());

    setBpfPoints({{0, 1}, {20, 2}, {40, 3}});
    auto& single = makeBpf();
    single.setSelection({1}, false);
    container.clearLog();
    order.refreshes.clear();
    single.deleteViewSelection();
    EXPECT_EQ(order.refreshes, std::vector<int>({1}));
    // The local listener dies at the end of this test, so the container must point back to the
    // fixture's own before that.
    container.listener = &listener;
}

TEST_F(Multibpf, InsertionsThatFailChangeNothing)
{
    static _dral_guiInterfaceMultibpf refusing = *FakeRecords::multibpf();
    // An index of -1 says that no point was inserted. The editor must then stop before reporting,
    // shifting the selection or pressing on a new point.
    refusing.insert_point = [](void*, void*, int, double, double) { return -1; };
    setMultiPoints({0, 50}, {{0}, {5}});
    auto& e = makeMulti(100, 100, 0, 10, &refusing);
    e.setSelection({0}, false);
    e.addToLocation(30, 30, true);
    EXPECT_EQ(e.getSelection(), juce::Array<int>({0}));
    EXPECT_TRUE(listener.changedValues.empty());
    EXPECT_FALSE(e.isMovingSelection());
}

TEST_F(Multibpf, ValueListsAddressOneCurve)
{
    threeCurves();
    auto& e = makeMulti();
    // The list reads curve, point, time, value. Time belongs to the point and is shared by the
    // curves; the value goes to curve 1 alone.
    EditorAtom set[] = {I(1), I(3), D(2.0), D(0.5)};
    e.setViewValues(4, set);
    EXPECT_DOUBLE_EQ(data.times[3], 2.0);
    EXPECT_DOUBLE_EQ(data.frames[3][1], 0.5);
    // Three ways to name no curve: a number that is not an integer atom, an index past the last
    // curve, and a negative one. The data must keep what the first call wrote.
    EditorAtom notCurve[] = {D(1), I(3), D(9.0), D(9.0)};
    e.setViewValues(4, notCurve);
    EditorAtom missing[] = {I(5), I(3), D(9.0), D(9.0)};
    e.setViewValues(4, missing);
    EditorAtom addMissing[] = {I(-1), D(9.0), D(9.0)};
    e.addViewValues(3, addMissing);
    EXPECT_DOUBLE_EQ(data.frames[3][1], 0.5);
    EXPECT_EQ(data.size(), 5);
    // The call passes a count of 3, so the fourth atom lies outside the list. Time 30 falls
    // between 20 and 40, which puts the point at index 2, with value 1 on curve 2.
    EditorAtom add[] = {I(2), D(30.0), D(1.0), D(7.0)};
    e.addViewValues(3, add);
    ASSERT_EQ(data.size(), 6);
    EXPECT_DOUBLE_EQ(data.frames[2][2], 1.0);
    // A deletion names points and no curve: both atoms are point indexes, and six points become
    // four.
    EditorAtom remove[] = {I(5), I(4)};
    e.deleteViewValues(2, remove);
    EXPECT_EQ(data.size(), 4);
    expectCleanRecordUse(data);
}

TEST_F(Multibpf, KeysWalkPointsAndCurves)
{
    threeCurves();
    auto& e = makeMulti();
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::rightKey)));
    EXPECT_EQ(e.getSelection(), juce::Array<int>({0}));
    e.editorDeselectAll();
    e.keyPressed(key(juce::KeyPress::leftKey));
    EXPECT_EQ(e.getSelection(), juce::Array<int>({4}));
    // The third press has no further lane to go to and stays on curve 2 instead of wrapping around
    // to 0.
    for (int expected : {1, 2, 2})
    {
        e.keyPressed(key(juce::KeyPress::downKey));
        EXPECT_EQ(e.getForemostCurve(), expected);
    }
    e.keyPressed(key(juce::KeyPress::upKey));
    EXPECT_EQ(e.getForemostCurve(), 1);
    // Command-right moves the selection along the domain by one pixel.
    e.setSelection({2}, false);
    e.keyPressed(key(juce::KeyPress::rightKey, true));
    EXPECT_DOUBLE_EQ(data.times[2], 41.0);
    // Command-up moves the foremost curve's value towards the lane's top.
    const double before = data.frames[2][1];
    e.keyPressed(key(juce::KeyPress::upKey, true));
    EXPECT_GT(data.frames[2][1], before);
    // Curve 0 shares the moved point but is not foremost, so its value at that point must stay.
    EXPECT_DOUBLE_EQ(data.frames[2][0], 30.0);
    // Vertical views walk the lanes with left (next) and right (previous).
    container.vertical = true;
    e.keyPressed(key(juce::KeyPress::leftKey));
    EXPECT_EQ(e.getForemostCurve(), 2);
    e.keyPressed(key(juce::KeyPress::rightKey));
    EXPECT_EQ(e.getForemostCurve(), 1);
    expectCleanRecordUse(data);
}

// Indexes that no longer name points are held back from the record, also in the previews
// that run over hidden curves.
TEST_F(Multibpf, StaleIndexesAndMissingCurvesReachNoRecord)
{
    threeCurves();
    auto& e = makeMulti(100, 99, 0, 100);
    e.setVisibleIndexes(false, {0});
    const int x = e.editorGetX(20), y = e.editorGetY(20);
    // There are five points, so index 9 names none. It stays in the selection through the drag,
    // the previews, the key move and the deletion, and each of these must skip it.
    e.setSelection({1, 9}, false);
    e.startDragging(x, y, 0, 0, false, false);
    ASSERT_TRUE(e.isMovingSelection());
    e.dragSelection(x, y, 3, 0, false, false);
    // Painted between the start and the end of the move, because the previews appear just while a
    // selection is being dragged.
    for (const char* shape : {"bpf", "peaks", "steps"})
    {
        e.setShape(shape);
        juce::Image image(juce::Image::ARGB, 100, 99, true);
        juce::Graphics g(image);
        e.paint(g);
    }
    e.endMovingSelection();
    e.keyPressed(key(juce::KeyPress::rightKey, true));
    e.keyPressed(key(juce::KeyPress::deleteKey));
    expectCleanRecordUse(data);

    // No curve at all: a click selects, inserts and opens nothing.
    setMultiPoints({0, 50}, {{}, {}});
    // The two points have no curve values. A lane height divided by the number of curves would
    // divide by zero here, so the mouse calls must give up before they look for a lane.
    auto& none = makeMulti();
    none.addToLocation(30, 30, false);
    none.startDragging(30, 30, 0, 0, false, false);
    none.doubleClick(30, 30, true, false);
    EXPECT_EQ(data.size(), 2);
    EXPECT_FALSE(none.isSelecting());
    EXPECT_EQ(none.getInnerEditor(), nullptr);
    expectCleanRecordUse(data);
}

TEST_F(Multibpf, AllNaNCurvesGiveTheUnitRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The single infinity counts no more than the NaN values do, so nothing is left to span a
    // range and 0 .. 1 is used.
    setMultiPoints({0, 50}, {{nan, nan}, {nan, std::numeric_limits<double>::infinity()}});
    auto& e = makeMulti();
    EXPECT_DOUBLE_EQ(e.getDataMin(), 0.0);
    EXPECT_DOUBLE_EQ(e.getDataMax(), 1.0);
}

TEST_F(Multibpf, MouseTextReadsTheLaneUnderTheMouse)
{
    setMultiPoints({0, 100}, {{0, 0}, {10, 10}});
    auto& e = makeMulti(100, 100, 0, 10);
    e.changePosition(40, 25, true); // lane 0 spans 0 .. 49
    EXPECT_EQ(e.getMovingCoordinatesString(), "40 - 5");
    // Row 75 is 25 rows into lane 1, and 10 - 25 * 0.2 = 5 as in lane 0. Without taking off the
    // lane's offset of 50 the value would be wrong.
    e.changePosition(40, 75, true);
    EXPECT_EQ(e.getMovingCoordinatesString(), "40 - 5");
}

namespace
{
// What the record below answers for names and captions.
const std::string* outsideBytes = nullptr;
// The record's slots are plain function pointers, so the lambdas put into them cannot capture.
// What they need is passed through these file-level pointers.
void (*plainGetBpf)(void*, void*, int, void**, _dral_guiInterface**, char**) = nullptr;
} // namespace

TEST_F(Multibpf, OutsideTextsAreReadAsCheckedUtf8)
{
    _dral_guiInterfaceMultibpf record = *FakeRecords::multibpf();
    // Saved before the slot is overwritten; read afterwards, it would make the replacement call
    // itself.
    plainGetBpf = record.get_bpf;
    record.get_bpf_name = [](void*, void*, int) -> const char* { return outsideBytes->c_str(); };
    record.get_bpf =
        [](void* o, void* h, int curve, void** object, _dral_guiInterface** r, char** title)
    {
        // The plain version runs first to fill in the object and its record, and the caption it
        // wrote is then replaced. In the reverse order it would overwrite the bytes under test.
        plainGetBpf(o, h, curve, object, r, title);
        std::snprintf(*title, 1024, "%s", outsideBytes->c_str());
    };
    threeCurves();
    const auto paintNames = [&](const std::string& name)
    {
        // Stores an address and no copy, so the string handed in must live as long as the record
        // may be asked for a name.
        outsideBytes = &name;
        container.views.clear();
        auto& e = makeMulti(200, 120, 0, 100, &record);
        e.setDrawNames(true);
        return foreground(e);
    };
    for (const MalformedText& c : malformedTexts())
    {
        SCOPED_TRACE(c.what);
        const juce::Image names = paintNames(c.bytes);
        // Opened before the second picture is made, while the current editor still reads the raw
        // bytes.
        multi->openEditorForBpf(1);
        ASSERT_NE(multi->getInnerEditor(), nullptr);
        EXPECT_EQ(multi->getInnerEditor()->getViewName(), c.text) << "caption";
        const std::string text = c.text.toStdString();
        // The picture painted from the raw bytes must equal, pixel for pixel, the one painted from
        // the expected text.
        EXPECT_EQ(compareImages(names, paintNames(text), 0).pixels, 0) << "names";
    }
}

TEST_F(Multibpf, InnerEditorOpensReplacesAndCloses)
{
    setMultiPoints({0, 50}, {{1, 2}, {3, 4}});
    auto& e = makeMulti(100, 100, 0, 10);
    e.setShape("steps");
    // Superposed: a command-double-click opens nothing.
    e.setViewLayout("superposed");
    e.doubleClick(50, 70, true, false);
    EXPECT_EQ(e.getInnerEditor(), nullptr);
    e.setViewLayout("juxtaposed");
    // Row 70 lies in the second lane of 50 rows, so curve 1 is opened; row 20 further down opens
    // curve 0. The data onset of the inner editor tells which one it shows.
    e.doubleClick(50, 70, true, false);
    auto* inner = dynamic_cast<BpfEditor*>(e.getInnerEditor());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getViewName(), "bpf 1");
    EXPECT_EQ(inner->getDataOnset(), 1);
    EXPECT_EQ(inner->getShape(), "steps");
    // The bar takes the top 15 rows and the inner editor the remaining 85.
    EXPECT_EQ(inner->getBounds(), juce::Rectangle<int>(0, 15, 100, 85));
    ASSERT_NE(e.getInnerBar(), nullptr);
    EXPECT_EQ(e.getInnerBar()->getBounds(), juce::Rectangle<int>(0, 0, 100, 15));
    // Data changes go to the inner editor; the outer one draws no curve.
    EXPECT_EQ(foreground(e).getPixelAt(50, 80).getAlpha(), 0);

    // Opening another closes the first.
    juce::Component::SafePointer<juce::Component> first(inner);
    e.doubleClick(50, 20, true, false);
    EXPECT_EQ(first.getComponent(), nullptr);
    ASSERT_NE(e.getInnerEditor(), nullptr);
    EXPECT_EQ(e.getInnerEditor()->getDataOnset(), 0);

    // A replaced editor stays among its replacement's alternatives, as the box's
    // interface swap links them, and can be swapped back in after the messages ran;
    // both go at close.
    auto* original = e.getInnerEditor();
    juce::Component::SafePointer<juce::Component> replaced(original);
    auto* replacement = container.createEditor(&data, &owner, FakeRecords::bpf());
    // The two editors name each other before the swap, so either can be found from the one on
    // display, both for swapping back and for deleting the pair at close.
    original->setReplacement(replacement, "bpf");
    replacement->setReplacement(original, "multibpf");
    juce::Component::SafePointer<juce::Component> replacing(replacement);
    e.replaceInnerEditor(original, replacement);
    EXPECT_EQ(e.getInnerEditor(), replacement);
    EXPECT_EQ(replacement->getViewName(), "bpf 0");
    EXPECT_NE(replaced.getComponent(), nullptr);
    EXPECT_EQ(replaced->getParentComponent(), nullptr);
    // Lets pending messages run for 20 milliseconds. A deletion of the replaced editor that was
    // merely postponed would happen here and fail the next check.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_NE(replaced.getComponent(), nullptr);
    e.replaceInnerEditor(replacement, original);
    EXPECT_EQ(e.getInnerEditor(), original);
    EXPECT_EQ(original->getParentComponent(), &e);
    e.closeInnerEditor();
    EXPECT_EQ(replaced.getComponent(), nullptr);
    EXPECT_EQ(replacing.getComponent(), nullptr);
    EXPECT_EQ(e.getInnerEditor(), nullptr);
    EXPECT_EQ(e.getInnerBar(), nullptr);

    // A vertical view at x = 0 opens the last lane's curve, not one past it.
    container.vertical = true;
    // Measured from the right edge, x = 0 is 100 pixels in, and 100 / 50 = 2 is one past the last
    // lane, so the lane has to be limited to 1.
    e.doubleClick(0, 50, true, false);
    ASSERT_NE(e.getInnerEditor(), nullptr);
    EXPECT_EQ(e.getInnerEditor()->getDataOnset(), 1);
    juce::Component::SafePointer<juce::Component> open(e.getInnerEditor());
    // Destroys the outer editor with its inner one still open, which must go along with it. The
    // reference e is dead from here on.
    multi.reset();
    EXPECT_EQ(open.getComponent(), nullptr);
    expectCleanRecordUse(data);
}

// The range ruler has one section per lane: odd lanes shaded, labels in each.
TEST_F(Multibpf, RangeRulerHasASectionPerLane)
{
    container.rangeRulerVisible = true;
    container.background = juce::Colours::white;
    setMultiPoints({0, 50}, {{0, 10}, {100, 20}});
    auto& e = makeMulti(100, 100, 0, 100);
    e.setBackgroundColor(juce::Colours::white);
    e.createAndDrawRangeRulerBackground();
    const juce::Image& ruler = e.getRangeRulerImage();
    ASSERT_EQ(ruler.getBounds(), juce::Rectangle<int>(0, 0, 35, 100));
    // Lane 1 (rows 50 .. 99) is shaded, lane 0 is not.
    EXPECT_GE(ruler.getPixelAt(2, 30).getRed(), 253);
    // Rows 30 and 70 lie well away from the labels at the lane ends, so these pixels show the bare
    // background of their lanes.
    EXPECT_LT(ruler.getPixelAt(2, 70).getRed(), 250);
    // Returns the number of dark pixels in the given rows, not the number of rows. The brightness
    // limit 0.3 leaves out the light shading of odd lanes.
    auto inkedRows = [&ruler](int from, int to)
    {
        int n = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < 30; ++x)
                n += ruler.getPixelAt(x, y).getBrightness() < 0.3f;
        return n;
    };
    // Each lane carries its two labels.
    EXPECT_GT(inkedRows(0, 12), 5);
    // Labels sit within 12 rows of a lane's ends, so the rows checked are 0 .. 11 and 38 .. 49 for
    // lane 0, and 50 .. 61 and 88 .. 99 for lane 1. A ruler with one section for the full height
    // would leave the middle ones empty.
    EXPECT_GT(inkedRows(38, 50), 5);
    EXPECT_GT(inkedRows(50, 62), 5);
    EXPECT_GT(inkedRows(88, 100), 5);
    expectCleanRecordUse(data);
}
