/*
 * Drives the traces editor through presses, drags, column changes and painting, and checks the
 * results in the frame data, the selection state, the configuration text and single pixels. A test
 * fills the data first, then builds the editor on it, then sets the value bounds, because the
 * editor has already looked up its columns by the time it is built. Width over range gives pixels
 * per frame and height over bounds gives pixels per value, so the expected numbers follow by
 * division. Edits run from a press through drag steps to endMovingSelection and are then read back
 * from the data. Counters in the fake data show locks still held and indexes out of range.
 */
#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/wave/TracesEditor.h"
#include "editors/wave/WaveEditors.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeSpectra.h"
#include "testing/editors/JuceAssertions.h"
#include "testing/editors/RecordingListener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace traces_editor_test
{
namespace
{
class TracesFixture : public ::testing::Test
{
protected:
    FakeContainer container;
    RecordingListener listener;
    FakeSpectra data;
    // Being the last member, it is destroyed first, while the container, listener and data whose
    // addresses it was given still exist.
    std::unique_ptr<TracesEditor> editor;

    void SetUp() override
    {
        container.listener = &listener;
        container.layout = DralTypes::layout_juxtaposed;
    }

    // traces rows per frame, named columns, value v(frame, trace, column).
    template <typename F>
    void setFrames(int frames, int traces, std::vector<std::string> names, F v)
    {
        data.rows = traces;
        // The count has to be taken before the next line moves names away, since a moved-from
        // vector has no dependable size.
        data.columns = static_cast<int>(names.size());
        data.columnNames = std::move(names);
        data.fill(frames, v);
    }

    // Builds a fresh editor whose view runs from 0 to range across the width with a step of 1, so
    // w / range is the number of pixels per frame: 100 over 10.0 gives 10. Call setFrames first. A
    // second call in the same test replaces the editor, so references from an earlier call dangle.
    TracesEditor& make(int w, int h, double range, bool vertical = false,
                       _dral_guiInterfaceTraces* record = FakeSpectraRecords::traces())
    {
        container.vertical = vertical;
        container.domainMin = 0.0;
        container.domainMax = range;
        container.rangeMax = range;
        container.zoom = 1.0;
        editor = std::make_unique<TracesEditor>(&data, nullptr, record, &container, &listener);
        // The list holds plain pointers, and the assignment above has just destroyed any earlier
        // editor, so its entry must go before the container is used again.
        container.views.clear();
        container.views.add(editor.get());
        container.viewVisible.add(true);
        editor->setStep(1.0);
        editor->setSize(w, h);
        return *editor;
    }

    // Paints the foreground onto opaque white, the one colour that inked() takes for blank. The
    // lock count is raised around the call so that the painting runs as if its caller already held
    // the data lock.
    juce::Image paintData()
    {
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        image.clear(image.getBounds(), juce::Colours::white);
        juce::Graphics g(image);
        data.lockDepth++;
        editor->paintEditorForeground(g, &data);
        data.lockDepth--;
        return image;
    }
};

// Compares with exact opaque white, so even a faint anti-aliased edge counts as ink.
bool inked(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB() != 0xffffffffu;
}

// Ink on the pixel or the ones above and below it (anti-aliased lines).
bool inkedNear(const juce::Image& image, int x, int y)
{
    return inked(image, x, y - 1) || inked(image, x, y) || inked(image, x, y + 1);
}
} // namespace

// ---------------------------------------------------------------- hit test and moving

TEST_F(TracesFixture, TraceIsHitStrictlyInsideItsThickness)
{
    // Value 5 with thickness 2 covers 4 to 6, and bounds of 0 to 10 over 100 pixels make a pixel
    // 0.1. Row 41 is 5.9 and hits; row 40 is exactly 6, the edge, and misses. Column 50 is 50 x 3
    // / 100 = 1.5, which falls in frame 1.
    setFrames(3, 1, {"value", "thickness"}, [](int, int, int c) { return c == 0 ? 5.0 : 2.0; });
    make(100, 100, 3.0);
    editor->setViewBounds(0.0, 10.0);
    double t1 = -1, t2 = -1;
    EXPECT_EQ(editor->getTraceAt(&data, 50, 41, &t1, &t2), 1); // value 5.9
    EXPECT_EQ(t1, 1.0);
    EXPECT_EQ(t2, 1.0);
    EXPECT_EQ(editor->getTraceAt(&data, 50, 40, &t1, &t2), -1); // value 6
    // Without a thickness column nothing is ever hit, not even the value itself.
    editor->setParameterColumnNames({"value"}, {});
    EXPECT_EQ(editor->getThicknessColumn(), -1);
    EXPECT_EQ(editor->getTraceAt(&data, 50, 50, &t1, &t2), -1);
    // Hits and misses alike must have given back any lock they took.
    EXPECT_EQ(data.lockDepth, 0);
}

TEST_F(TracesFixture, ColourDragStepFollowsTheDepthWidth)
{
    setFrames(3, 1, {"value", "color", "thickness"},
              [](int, int, int c) { return c == 0 ? 5.0 : (c == 1 ? 20.0 : 2.0); });
    make(100, 100, 3.0);
    editor->setViewBounds(0.0, 10.0);
    struct Case
    {
        double width, step;
    };
    // The steps 0.01f and 0.1f are floats widened to double, and they differ from 0.01 and 0.1 by
    // far more than EXPECT_DOUBLE_EQ tolerates. A step computed in double would fail here.
    for (const Case& c : {Case{5, 0.01f}, Case{50, 0.1f}, Case{500, 1}, Case{5000, 10}})
    {
        editor->setDepth({0.0, c.width});
        EXPECT_DOUBLE_EQ(editor->colourDragStep(), c.step) << c.width;
    }
    editor->setDepth({0.0, 50.0});
    // The last argument picks the column the drag changes: true takes the colour, false the
    // thickness. The press must land on a trace, here value 5 at row 50, or no frame is grabbed
    // and the drag has nothing to change.
    editor->commandAltInteraction(50, 50, true);
    ASSERT_EQ(editor->getGrabbedFrame(), 1);
    editor->dragSelection(50, 50, 0, 10, false, false);
    // Ending the move lets go of the frame, which is why getGrabbedFrame() is back at -1 below.
    editor->endMovingSelection();
    EXPECT_FLOAT_EQ(data.at(1, 0, 1), 19.0f); // 10 pixels x 0.1
    EXPECT_FLOAT_EQ(data.at(0, 0, 1), 20.0f);
    EXPECT_FLOAT_EQ(data.at(1, 0, 0), 5.0f);
    EXPECT_EQ(editor->getGrabbedFrame(), -1);
}

TEST_F(TracesFixture, ValueAndThicknessDragsOfIndexedFrames)
{
    setFrames(3, 1, {"value", "thickness"}, [](int, int, int c) { return c == 0 ? 5.0 : 2.0; });
    make(100, 100, 3.0);
    editor->setViewBounds(0.0, 10.0);
    // The vertical offsets of the drag steps count from this press and not from the step before.
    // With 0.1 per pixel, -10 and then -20 give 5 + 2 = 7; adding both in full would give 8.
    editor->startDragging(50, 50, 0, 0, false, false);
    editor->dragSelection(50, 50, 0, -10, false, false); // 10 pixels up: +1
    editor->dragSelection(50, 50, 0, -20, false, false); // the next step adds one more
    editor->endMovingSelection();
    EXPECT_FLOAT_EQ(data.at(1, 0, 0), 7.0f);
    EXPECT_FLOAT_EQ(data.at(0, 0, 0), 5.0f);
    // A thickness drag moves the lower edge (value 6): 10 pixels up brings it down to 5.
    editor->commandAltInteraction(50, 30, false);
    // Thickness is spread evenly around the value, now 7. The lower edge going from 6 to 5 takes
    // the half width from 1 to 2, so the column grows from 2 to 4, twice the distance dragged, and
    // the value itself stays put.
    editor->dragSelection(50, 30, 0, -10, false, false);
    EXPECT_FLOAT_EQ(data.at(1, 0, 1), 4.0f);
    EXPECT_FLOAT_EQ(data.at(1, 0, 0), 7.0f);
}

TEST_F(TracesFixture, SelectionEndStopsAtTheLastFrame)
{
    // No thickness column exists here, so the press cannot hit a trace and starts a selection
    // instead of a move.
    setFrames(10, 1, {"value"}, [](int, int, int) { return 0.0; });
    make(100, 100, 10.0);
    editor->setViewBounds(0.0, 10.0);
    editor->startDragging(35, 10, 0, 0, false, false);
    EXPECT_EQ(editor->getSelectionDragMode(), WaveInteraction::dragEndCeiling);
    // At 10 pixels per frame the rectangle from 35 to 65 reads as 3.5 to 6.5. The wider one below
    // would end at 23.5 and is held at 9, the index of the last of the ten frames.
    editor->setSelectionRect(35, 10, 30, 0);
    EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), 6.5);
    editor->setSelectionRect(35, 10, 200, 0);
    EXPECT_DOUBLE_EQ(editor->getSelectionStart(), 3.5);
    EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), 9.0);
    editor->endSelecting();
    // While dragging, the ends keep their fractions; the finished selection is given in whole
    // frames, with 3.5 taken down to 3.
    EXPECT_EQ(editor->getSelection(), juce::Array<int>({3, 9}));
}

// At 10 pixels per frame the presses fall on frames 12 and 18. In a selection from 10 to 20 the
// first is nearer the start and the second nearer the end, and the other end must not move.
TEST_F(TracesFixture, ShiftPressOnEmptySpaceMovesTheNearerEnd)
{
    setFrames(40, 1, {"value"}, [](int, int, int) { return 0.0; });
    make(400, 100, 40.0);
    editor->setViewBounds(0.0, 10.0);
    for (auto [pixel, start, end] : {std::tuple{120, 12.0, 20.0}, std::tuple{180, 10.0, 18.0}})
    {
        // Set again on each pass, because the shift press of the pass before has changed the
        // selection.
        editor->setSelection({10, 20}, true);
        editor->startDragging(pixel, 10, 0, 0, true, false);
        EXPECT_DOUBLE_EQ(editor->getSelectionStart(), start) << pixel;
        EXPECT_DOUBLE_EQ(editor->getSelectionEnd(), end) << pixel;
    }
}

// Each moved trace lands in its own row, found by its identity in every frame.
TEST_F(TracesFixture, MovedTimeTaggedTracesWriteTheirOwnRows)
{
    // Frame 1 holds the two traces in the other order.
    setFrames(4, 2, {"value", "thickness", "Index"},
              [](int f, int r, int c)
              {
                  // Frame 1 therefore stores id 1 (value 7) in row 0 and id 0 (value 3) in row 1.
                  // Code that matched traces by row would write 4 over the 7 and 8 over the 3.
                  const int id = f == 1 ? 1 - r : r;
                  if (c == 2)
                      return static_cast<double>(id);
                  if (c == 1)
                      return 2.0;
                  return id == 0 ? 2.0 + f : 8.0 - f;
              });
    // With times given, a frame is found by its time and holds until the next one: pixel 50 is
    // time 5, which belongs to frame 0. The selection further down is in times as well, and its
    // end at 20 leaves out the frame that starts there.
    data.times = {0.0, 10.0, 20.0, 30.0};
    make(300, 100, 30.0);
    editor->setViewBounds(0.0, 10.0);
    ASSERT_EQ(editor->getIndexColumn(), 2);
    editor->startDragging(50, 80, 0, 0, false, false); // trace 0 at value 2 in frame 0
    ASSERT_EQ(editor->getGrabbedFrame(), 0);
    editor->setSelection({0, 20}, true); // frames 0 and 1
    // The press was on trace 0 alone, yet the drag moves both traces in the selected frames by +1.
    // The selection is made after the press, so this step must use the selection as it stands now.
    editor->dragSelection(50, 80, 0, -10, false, false);
    editor->endMovingSelection();
    EXPECT_FLOAT_EQ(data.at(0, 0, 0), 3.0f); // id 0, was 2
    EXPECT_FLOAT_EQ(data.at(0, 1, 0), 9.0f); // id 1, was 8
    EXPECT_FLOAT_EQ(data.at(1, 0, 0), 8.0f); // id 1, was 7
    EXPECT_FLOAT_EQ(data.at(1, 1, 0), 4.0f); // id 0, was 3
    EXPECT_FLOAT_EQ(data.at(2, 0, 0), 4.0f); // outside the selection
    // Moving values must leave the frame times as they were.
    EXPECT_EQ(data.times, (std::vector<double>{0.0, 10.0, 20.0, 30.0}));
    EXPECT_EQ(data.badIndexes, 0);
}

TEST_F(TracesFixture, ColumnsOutsideTheFrameReadZeroAndAreNeverWritten)
{
    setFrames(4, 2, {"value", "color", "thickness"}, [](int, int, int) { return 1.0; });
    make(100, 100, 4.0);
    editor->setViewBounds(-5.0, 5.0);
    // Taken before the press, so the comparison at the end covers the press as well as both drags.
    const std::vector<float> before = data.values;
    // The grab has to come before the columns are switched. Afterwards no trace can be hit, and
    // the drags below would pass without reaching the code that writes.
    editor->startDragging(50, 40, 0, 0, false, false); // the trace at value 1, frame 2
    ASSERT_EQ(editor->getGrabbedFrame(), 2);
    // Columns named by index from a view text, beyond the frame.
    editor->setParameterColumnNames({"-", "-", "-"}, {7, 9, 11});
    EXPECT_EQ(editor->getParameterColumnIndexes(), juce::Array<int>({7, 9, 11}));
    EXPECT_EQ(editor->getDataMin(), 0.0); // the neutral range of a missing column
    EXPECT_EQ(editor->getDataMax(), 1.0);
    paintData();
    double t1 = 0, t2 = 0;
    // Row 50 is value 0, just what a missing column reads as. The thickness reads as 0 too, so the
    // strict test of the edges leaves nothing to hit.
    EXPECT_EQ(editor->getTraceAt(&data, 50, 50, &t1, &t2), -1);
    editor->setSelection({-3, 12}, true); // frames clamp to the track
    editor->dragSelection(50, 40, 0, 10, false, false);
    editor->commandAltInteraction(50, 40, true); // still grabbed: now a colour drag
    editor->dragSelection(50, 40, 0, 10, false, false);
    editor->endMovingSelection();
    EXPECT_EQ(data.values, before);
    EXPECT_EQ(data.badIndexes, 0);
}

TEST_F(TracesFixture, ColumnByIndexWithoutAColumnCount)
{
    setFrames(2, 1, {"value", "color", "thickness"}, [](int, int, int) { return 0.0; });
    // With no column count from the record, index 5 cannot be checked and is kept as given. The
    // editor built next has a count, so the same call ends at the last column, 2.
    make(100, 100, 2.0, false, FakeSpectraRecords::traces(false));
    editor->setParameterColumn("value", 5, "");
    EXPECT_EQ(editor->getValueColumn(), 5);
    make(100, 100, 2.0);
    editor->setParameterColumn("value", 5, "");
    EXPECT_EQ(editor->getValueColumn(), 2);
    // A name that is found wins over the index passed with it: "thickness" gives column 2 although
    // the index says 0.
    editor->setParameterColumn("color", 0, "thickness");
    EXPECT_EQ(editor->getColourColumn(), 2);
    // An unknown parameter name changes none of the three columns. The "-" below stands for the
    // value column, which was set by index without a name.
    editor->setParameterColumn("weight", 1, "");
    EXPECT_EQ(editor->getParameterColumnNames(), juce::StringArray({"-", "thickness", "thickness"}));
}

// ---------------------------------------------------------------- drawing

TEST_F(TracesFixture, TwoFramesPerPixelSwitchToOneSummaryPerPixel)
{
    // Values alternate 0 and 10: frame by frame, steps never touch value 5; a summary's
    // envelope and mean cross it.
    setFrames(300, 1, {"value"}, [](int f, int, int) { return f % 2 == 0 ? 0.0 : 10.0; });
    // Over 100 pixels these ranges make 1.975 and 1.985 frames per pixel, so the test pins the
    // switch to a narrow gap just short of 2.
    for (auto [range, summary] : {std::pair{197.5, false}, std::pair{198.5, true}})
    {
        make(100, 100, range);
        editor->setShape("steps");
        editor->setViewBounds(0.0, 10.0);
        EXPECT_EQ(inked(paintData(), 50, 50), summary) << range;
    }
}

TEST_F(TracesFixture, PixelSummaryShowsEveryTrace)
{
    // Four frames fall on each pixel, so summaries are drawn. The blank row at value 5 shows that
    // the traces are summed up separately; one envelope over both would fill the space from 2 to
    // 8.
    setFrames(400, 2, {"value"}, [](int, int r, int) { return r == 0 ? 2.0 : 8.0; });
    make(100, 100, 400.0);
    editor->setViewBounds(0.0, 10.0);
    const juce::Image image = paintData();
    EXPECT_TRUE(inked(image, 50, 80));
    EXPECT_TRUE(inked(image, 50, 20));
    EXPECT_FALSE(inked(image, 50, 50));
}

TEST_F(TracesFixture, PixelSummaryEnvelopeInAVerticalContainer)
{
    setFrames(400, 1, {"value"}, [](int f, int, int) { return f % 2 == 0 ? 2.0 : 8.0; });
    // In a vertical container the values run along x, so 2 to 8 covers columns 20 to 80 whichever
    // way the axis points, and column 95 stays blank.
    make(100, 100, 400.0, true);
    editor->setViewBounds(0.0, 10.0);
    const juce::Image image = paintData();
    EXPECT_TRUE(inked(image, 50, 50)); // value 5 lies between the minimum and the maximum
    EXPECT_FALSE(inked(image, 95, 50));
}

TEST_F(TracesFixture, MoreThanTwoCollapsedTimeTaggedFramesDrawOneSegment)
{
    struct Case
    {
        std::vector<double> times;
        std::vector<double> values;
        bool oneSegment;
    };
    // At 10 pixels per time unit the frames up to 0.03 all fall within the first pixel. Three of
    // them follow the opening frame in the first case and two in the second, which is not enough
    // to be drawn as one segment.
    const Case cases[] = {
        {{0.0, 0.01, 0.02, 0.03, 10.0}, {0, 50, 50, 50, 100}, true},
        {{0.0, 0.01, 0.02, 10.0}, {0, 50, 50, 100}, false},
    };
    for (const Case& c : cases)
    {
        const auto values = c.values;
        setFrames(static_cast<int>(values.size()), 1, {"value"},
                  [&values](int f, int, int) { return values[static_cast<size_t>(f)]; });
        data.times = c.times;
        make(200, 100, 20.0);
        editor->setViewBounds(0.0, 100.0);
        const juce::Image image = paintData();
        // The run drawn as one segment passes value 50 at t = 5; frame by frame, the last
        // segment runs from 50 to 100 and passes 75 there.
        EXPECT_EQ(inkedNear(image, 50, 50), c.oneSegment) << c.times.size();
        // Row 25 is value 75, inked in both cases: the segment for the whole run is drawn in
        // addition to the last frame's own segment, not in its place.
        EXPECT_TRUE(inkedNear(image, 50, 25)) << c.times.size();
        EXPECT_EQ(data.badIndexes, 0);
    }
}

TEST_F(TracesFixture, EventListsDrawAndSelectNothing)
{
    setFrames(3, 1, {"value", "thickness"}, [](int, int, int c) { return c == 0 ? 5.0 : 2.0; });
    // A copy, so that the change to is_vector does not reach the record other tests use. It is
    // static because the fixture's editor, which was given its address, is destroyed only after
    // the test body has ended.
    static _dral_guiInterfaceTraces events = *FakeSpectraRecords::traces();
    events.is_vector = [](void*, void*) -> int { return 0; };
    make(100, 100, 3.0, false, &events);
    editor->setViewBounds(0.0, 10.0);
    const juce::Image image = paintData();
    EXPECT_FALSE(inked(image, 50, 50));
    // The same press on the same values grabs frame 1 in the drag tests above; here the changed
    // is_vector alone must prevent it.
    editor->startDragging(50, 50, 0, 0, false, false);
    editor->setSelectionRect(50, 50, 20, 0);
    EXPECT_EQ(editor->getSelectionStart(), -1.0);
    EXPECT_EQ(editor->getGrabbedFrame(), -1);
}

// ---------------------------------------------------------------- colours and text

TEST_F(TracesFixture, ColourModes)
{
    setFrames(2, 1, {"value"}, [](int, int, int) { return 0.0; });
    make(10, 10, 2.0);
    // In the starting mode the hue falls from 0.78 at the low end of the depth to 0 at the high
    // end, with a fixed alpha of 0.9.
    editor->setDepth({10.0, 20.0});
    EXPECT_EQ(editor->traces_valuecolor(20.0).getHue(), 0.0f);
    EXPECT_NEAR(editor->traces_valuecolor(10.0).getHue(), 0.78f, 0.005f);
    EXPECT_NEAR(editor->traces_valuecolor(10.0).getFloatAlpha(), 0.9f, 0.005f);
    // In this mode the alpha carries the value: 15 lies halfway from 10 to 20 and gives 0.5, and
    // 25 lies beyond the end and is held at full opacity.
    editor->setColorMode(juce::StringArray("fgcolor"));
    EXPECT_NEAR(editor->traces_valuecolor(15.0).getFloatAlpha(), 0.5f, 0.005f);
    EXPECT_EQ(editor->traces_valuecolor(10.0).getAlpha(), 0);
    EXPECT_EQ(editor->traces_valuecolor(25.0).getAlpha(), 255);
    editor->setDepth({3.0, 3.0}); // an empty depth: no division by zero
    EXPECT_EQ(editor->traces_valuecolor(3.0).getAlpha(), 0);
}

TEST_F(TracesFixture, ConfigurationText)
{
    setFrames(2, 1, {"value", "color", "thickness"}, [](int, int, int) { return 0.0; });
    make(10, 10, 2.0);
    const juce::String basic = "interface traces, " + editor->getBasicConfigAsString();
    EXPECT_EQ(editor->getConfigAsString(), basic);
    EXPECT_EQ(editor->getParameterColumnIndexes(), juce::Array<int>({0, 1, 2}));
    // True is returned for a real change only: the repeat and the unknown word both give false.
    EXPECT_TRUE(editor->setShape("steps"));
    EXPECT_FALSE(editor->setShape("steps"));
    EXPECT_FALSE(editor->setShape("dots"));
    editor->setColorMode(juce::StringArray("faderainbow"));
    editor->setForegroundColorGradient(true);
    // The shape was set before the colour mode but is written after it, so the order of the text
    // is fixed and does not follow the calls.
    EXPECT_EQ(editor->getConfigAsString(),
              basic + ", colormode faderainbow, shape steps, fgcolorgradient 1");
    // A list shorter than the three parameters clears the rest to -1. The text writes names only,
    // so column 2, given by index, appears as "-".
    editor->setParameterColumnNames({"-"}, {2});
    EXPECT_EQ(editor->getParameterColumnIndexes(), juce::Array<int>({2, -1, -1}));
    EXPECT_TRUE(editor->getConfigAsString().contains(", paramcols - - -"));
    // The maximum lies below the minimum and is raised to it, giving an empty depth of 10 to 10
    // and not a reversed one.
    editor->setParameterDisplayRange(-1, "color", 10.0, 5.0);
    EXPECT_TRUE(editor->getConfigAsString().endsWith(", depth 10 10"));
}

TEST_F(TracesFixture, TraceTablesAreReleased)
{
    setFrames(2, 1, {"value", "Index"}, [](int, int, int) { return 0.0; });
    make(10, 10, 2.0);
    EXPECT_EQ(data.tablesAlive, 2);
    // The count must stay at two after the columns change; a higher one would mean that replaced
    // tables were not handed back.
    editor->setParameterColumnNames({"value"}, {});
    EXPECT_EQ(data.tablesAlive, 2);
    editor.reset();
    EXPECT_EQ(data.tablesAlive, 0);
}

TEST_F(TracesFixture, RegisteredUnderItsKind)
{
    // Must run before the lookup, which is by kind name.
    registerWaveEditors();
    DralEditorFactory factory = EditorFactoryTable::find("traces");
    ASSERT_NE(factory, nullptr);
    setFrames(2, 1, {"value"}, [](int, int, int) { return 0.0; });
    std::unique_ptr<DralEditor> made(
        factory(&data, nullptr, FakeSpectraRecords::traces(), &container, &listener));
    EXPECT_NE(dynamic_cast<TracesEditor*>(made.get()), nullptr);
    EXPECT_EQ(made->getViewName(), "traces");
}

// ---------------------------------------------------------------- far views

// Value bounds far from the data put every trace millions of pixels away: the
// segments reach JUCE held within its coordinates, not at the int limits.
TEST_F(TracesFixture, FarBoundsDrawWithinJuceCoordinates)
{
    struct Case
    {
        const char* name;
        double min, max;
        const char* shape;
    };
    // Near 3.4e38 neighbouring doubles lie far more than 0.5 apart, so the first two cases have
    // equal bounds and an empty span. The last has a span so small that dividing by it sends
    // ordinary values far beyond the range of int.
    const Case cases[] = {
        {"lines far below", 3.4e38, 3.4e38 + 0.5, "lines"},
        {"steps far below", 3.4e38, 3.4e38 + 0.5, "steps"},
        {"lines far above", -3.4e38, -3.0e38, "lines"},
        {"lines of a tiny span", 0.0, 1e-300, "lines"},
    };
    setFrames(6, 2, {"value", "color", "thickness"},
              [](int f, int t, int c) { return c == 0 ? 0.2 * f + t : c == 2 ? 0.5 : 0.1; });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& e = make(60, 40, 6.0);
        e.setShape(c.shape);
        ASSERT_EQ(e.getShape(), c.shape);
        e.setViewBounds(c.min, c.max);
        // Created after the editor is set up, so it watches just the painting and the valuePixel()
        // call.
        JuceAssertionWatch watch;
        paintData();
        EXPECT_LE(std::abs(e.valuePixel(0.5)), DralUtilities::pixelLimit);
        const std::vector<std::string> failures = watch.failures();
        // The streamed message is evaluated only when the check fails, and then the list is not
        // empty, so front() is valid.
        EXPECT_TRUE(failures.empty()) << failures.front();
    }
}

} // namespace traces_editor_test
