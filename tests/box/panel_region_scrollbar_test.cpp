/*
 * Drives a RegionScrollbar with simulated mouse gestures and checks the region it marks, what it
 * tells its owner and what it paints. The gesture tests press, drag and release at pixel
 * positions, then compare the strip's edges and times with the reports the owner collected. The
 * scale set up in the fixture makes a pixel edge and a reported time the same number, so one
 * expected rectangle serves for both. Tests that start from an existing region mark it first and
 * drop the reports this made, so that only the gesture under test is counted.
 */
#include "box/gui_interfaces.h"
#include "box/panel_region_scrollbar.h"
#include "editors/framework/core/DralUtilities.h"
#include "tests/box/box_fixture.h"
#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_track.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace boxtest
{
namespace
{
struct Report
{
    double start, end, startIndex, endIndex;
};

// Keeps the strip's reports in the order they came, so a test can count them or look at the last
// one. It offers no editor listener.
class RecordingOwner : public RegionScrollbarOwner
{
public:
    DralEditorListener* getEditorListener() override { return nullptr; }
    void selectionChanged(double s, double e, double si, double ei) override
    {
        reports.push_back({s, e, si, ei});
    }
    std::vector<Report> reports;
};

// A strip 200 px wide over a wave of 200 frames, one per millisecond: pixel
// p is time p.
class Strip : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        container = vostContainer_new();
        VostTrackSt* t = vostTrack_createEmpty(256, 1, 1, 0, 0, 0);
        // 1000 frames a second and 200 frames make 200 ms, which the 200 px width shows at 1 px
        // per ms.
        vostTrack_setSampleRate(t, 1000.0);
        vostTrack_setSize(t, 200);
        vostContainer_addTrack(container, 0, t, "w");
        track = t;
        strip = std::make_unique<RegionScrollbar>(&owner);
        strip->setSize(200, 20);
        strip->setBackgroundObject(track, container, &spectrum_gui_interface_wave, 1.0, 0.0,
                                   200.0, "");
        // A fatal failure here keeps the test body from running on a strip that has nothing to
        // show.
        ASSERT_NE(strip->getBackgroundEditor(), nullptr);
    }
    void TearDown() override
    {
        // The strip shows the container's track, so it goes before the container does.
        strip.reset();
        vostContainer_delete(container);
        BoxTest::TearDown();
    }

    // A region marked by a drag from outside.
    void mark(int from, int to)
    {
        // Without this a press inside an old region would grab that region instead of starting a
        // new one.
        strip->setSelectionEmpty();
        strip->pressAt(from, 5);
        strip->dragTo(to, 5);
        strip->releaseAt();
        owner.reports.clear();
    }
    // Leaves the button down: the caller can check the state in mid-drag, go on with dragTo, and
    // calls releaseAt when it needs the end of the gesture.
    void drag(int pressX, int pressY, const std::vector<std::pair<int, int>>& moves)
    {
        strip->pressAt(pressX, pressY);
        for (auto [mx, my] : moves)
            strip->dragTo(mx, my);
    }
    // The region as it stands during a drag, built from the live edges; getSelectionRectangle is
    // compared after the release.
    juce::Rectangle<int> edges() const
    {
        return {strip->getLeftEdge(), 0, strip->getRightEdge() - strip->getLeftEdge(), 20};
    }

    RecordingOwner owner;
    VostContainerSt* container = nullptr;
    VostTrackSt* track = nullptr;
    std::unique_ptr<RegionScrollbar> strip;
};
} // namespace

TEST_F(Strip, ClickReportsTheWholeStripAndStaysEmpty)
{
    strip->pressAt(50, 5);
    strip->releaseAt();
    ASSERT_EQ(owner.reports.size(), 1u);
    // A click without a drag marks nothing, yet the owner hears of it, as the full range 0 .. 200.
    // The strip's own times stay at -1, the value for no region.
    EXPECT_DOUBLE_EQ(owner.reports[0].start, 0.0);
    EXPECT_DOUBLE_EQ(owner.reports[0].end, 200.0);
    EXPECT_TRUE(strip->isSelectionEmpty());
    EXPECT_EQ(strip->getStartTime(), -1.0);
    EXPECT_EQ(strip->getEndIndex(), -1);
}

TEST_F(Strip, DragFromOutsideMarksARegion)
{
    drag(100, 5, {{110, 5}});
    // One report for a press and one move: the press alone sends none.
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_DOUBLE_EQ(owner.reports[0].start, 100.0);
    EXPECT_DOUBLE_EQ(owner.reports[0].end, 110.0);
    strip->releaseAt();
    EXPECT_EQ(strip->getSelectionRectangle(), juce::Rectangle<int>(100, 0, 10, 20));
    EXPECT_FALSE(strip->isSelectionEmpty());
    // Leftward past the start moves the left edge, clamped to the strip.
    drag(50, 5, {{20, 5}, {-30, 5}});
    EXPECT_EQ(strip->getLeftEdge(), 0);
    EXPECT_EQ(strip->getRightEdge(), 50);
}

TEST_F(Strip, GrabsByPressPosition)
{
    // The edge or region follows the distance dragged, not the pointer itself: 103 to 93 is -10,
    // so the left edge goes from 100 to 90 and the width from 30 to 40. An edge stops 3 px before
    // the other one (130 - 3 = 127), and a moved region keeps its 30 px at the ends of the strip
    // (200 - 30 = 170).
    struct Case
    {
        int press, to;
        juce::Rectangle<int> after;
    };
    // Region 100 .. 130: 3 px inside the left edge resizes it, 6 px moves the
    // region, 4 px from the right edge resizes that one; the limits hold.
    for (const Case& c : {Case{103, 93, {90, 0, 40, 20}}, Case{106, 116, {110, 0, 30, 20}},
                          Case{126, 131, {100, 0, 35, 20}}, Case{103, 160, {127, 0, 3, 20}},
                          Case{126, 90, {100, 0, 3, 20}}, Case{115, 300, {170, 0, 30, 20}},
                          Case{115, -50, {0, 0, 30, 20}}, Case{126, 250, {100, 0, 100, 20}}})
    {
        SCOPED_TRACE(std::to_string(c.press) + " to " + std::to_string(c.to));
        mark(100, 130);
        drag(c.press, 5, {{c.to, 5}});
        EXPECT_EQ(edges(), c.after);
        ASSERT_FALSE(owner.reports.empty());
        EXPECT_DOUBLE_EQ(owner.reports.back().start, c.after.getX());
        EXPECT_DOUBLE_EQ(owner.reports.back().end, c.after.getRight());
        strip->releaseAt();
        EXPECT_EQ(strip->getSelectionRectangle(), c.after);
    }
}

TEST_F(Strip, UpwardDragsNarrowThenEnterNarrowMode)
{
    mark(100, 130);
    // 3 px upward takes 3 px off each side: 100 .. 130 becomes 103 .. 127.
    drag(115, 10, {{115, 7}});
    EXPECT_EQ(edges(), juce::Rectangle<int>(103, 0, 24, 20));
    EXPECT_FALSE(strip->isNarrow());
    strip->dragTo(115, -5);
    ASSERT_TRUE(strip->isNarrow());
    // 103 .. 127 less 1/20 of 24 on each side, on pixels.
    EXPECT_DOUBLE_EQ(strip->getStartTime(), 104.0);
    // 24 / 20 is 1.2: 103 + 1.2 = 104.2 goes to 104, and 127 - 1.2 = 125.8 goes to 126.
    EXPECT_DOUBLE_EQ(strip->getEndTime(), 126.0);
    EXPECT_DOUBLE_EQ(owner.reports.back().start, 104.0);
    strip->dragTo(115, -6);
    EXPECT_LT(strip->getEndTime() - strip->getStartTime(), 22.0);
    strip->releaseAt();
    // After the release the rectangle is 5 px wide around the middle of the region, 113 .. 118.
    EXPECT_EQ(strip->getSelectionRectangle(), juce::Rectangle<int>(113, 0, 5, 20));

    // Downward drags widen it until the start comes back; then it is a region again.
    strip->pressAt(115, 5);
    // The bound on y ends the loop if narrow mode is never left; the check below then fails
    // instead of the test hanging.
    for (int y = 6; y < 40 && strip->isNarrow(); ++y)
        strip->dragTo(115, y);
    EXPECT_FALSE(strip->isNarrow());
    EXPECT_LE(strip->getStartTime(), 104.0);
    strip->releaseAt();
    EXPECT_FALSE(strip->isSelectionEmpty());
}

TEST_F(Strip, TheFirstMoveDecidesTheDirection)
{
    mark(100, 130);
    drag(115, 5, {{115, 9}});
    // 4 px downward adds 4 px on each side: 100 - 4 = 96 and 130 + 4 = 134, 38 px wide.
    EXPECT_EQ(edges(), juce::Rectangle<int>(96, 0, 38, 20));
    strip->dragTo(140, 9); // sideways now, still a vertical gesture
    EXPECT_EQ(edges(), juce::Rectangle<int>(96, 0, 38, 20));
}

TEST_F(Strip, DoubleClickInsideClearsAndReportsTheWhole)
{
    mark(100, 130);
    strip->doubleClickAt(50, 5);
    EXPECT_TRUE(owner.reports.empty()) << "outside the region";
    strip->doubleClickAt(115, 5);
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_DOUBLE_EQ(owner.reports[0].end, 200.0);
    EXPECT_TRUE(strip->isSelectionEmpty());
}

TEST_F(Strip, SelectionSetFromOutside)
{
    // A selection of no length counts as empty, not as a region 0 px wide.
    strip->setSelection(2.0, 2.0);
    EXPECT_TRUE(strip->isSelectionEmpty());
    strip->setSelection(20.0, 60.0);
    EXPECT_FALSE(strip->isSelectionEmpty());
    EXPECT_EQ(strip->getSelectionRectangle(), juce::Rectangle<int>(20, 0, 40, 20));
    // A selection set by a call is not reported back, so an owner may set it without being called
    // in turn.
    EXPECT_TRUE(owner.reports.empty());
    // A new layout keeps the times and moves the edges.
    strip->setSize(400, 20);
    // At 400 px a millisecond takes 2 px: 20 .. 60 lands on 40 .. 120.
    EXPECT_EQ(strip->getSelectionRectangle(), juce::Rectangle<int>(40, 0, 80, 20));
}

// A region far off the strip's track (a display window at 1e308) keeps its
// edges where JUCE's int rectangles reach: painting the strip inside a larger
// picture touches nothing outside the strip.
TEST_F(Strip, FarSelectionsPaintOnlyWithinTheStrip)
{
    // Beyond the huge values, one case straddles the largest 32-bit int, 2147483647, and the last
    // has no length.
    const struct
    {
        double start, end;
    } cases[] = {{1e300, 2e300}, {150.0, 1e308}, {-1e308, 1e308}, {-1e308, 50.0},
                 {2147483000.0, 2147484000.0}, {1e12, 1e12}};
    const juce::Colour paper = juce::Colours::green;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.start) + " " + juce::String(c.end));
        strip->setSelection(c.start, c.end);
        for (int edge : {strip->getLeftEdge(), strip->getRightEdge()})
            EXPECT_LE(std::llabs(edge), DralUtilities::pixelLimit);
        juce::Image picture(juce::Image::ARGB, 260, 40, false);
        picture.clear(picture.getBounds(), paper);
        {
            juce::Graphics g(picture);
            // The clip is given in the picture's coordinates, so it has to come before the origin
            // moves to the strip's corner.
            g.reduceClipRegion(30, 10, 200, 20);
            g.setOrigin(30, 10);
            strip->paint(g);
        }
        // Counts changed pixels in the margin around the strip: 30 px left and right, 10 px above
        // and below.
        int touched = 0;
        for (int py = 0; py < 40; ++py)
            for (int px = 0; px < 260; ++px)
                if (!juce::Rectangle<int>(30, 10, 200, 20).contains(px, py) &&
                    picture.getPixelAt(px, py) != paper)
                    ++touched;
        EXPECT_EQ(touched, 0);
    }
}

TEST_F(Strip, KindsWithoutAStripEditor)
{
    // A copy of the wave record under another name: the strip picks its editor by the name, so
    // this one gets none.
    _dralGuiInterfaceWave fvec = spectrum_gui_interface_wave;
    fvec.name = "fvec";
    strip->setBackgroundObject(track, container, &fvec, 1.0, 0.0, 200.0, "");
    EXPECT_EQ(strip->getBackgroundEditor(), nullptr);
    strip->pressAt(50, 5);
    strip->dragTo(80, 5);
    strip->releaseAt();
    EXPECT_TRUE(owner.reports.empty());
    EXPECT_EQ(regionScrollbarEditorKind("markers"), "markers");
    // The kind is found inside a longer name, and "multiwave" wins over the "wave" it contains.
    EXPECT_EQ(regionScrollbarEditorKind("mymultiwave"), "multiwave");
    EXPECT_EQ(regionScrollbarEditorKind("wavelet"), "wave");
    EXPECT_EQ(regionScrollbarEditorKind("spline"), "");
}

TEST_F(Strip, CursorAtTheEdges)
{
    mark(100, 130);
    // 102 and 127 lie 2 and 3 px inside the edges, within reach of a resize; 115 is the middle,
    // where a press moves the region.
    strip->moveTo(102);
    EXPECT_TRUE(strip->isResizeCursorShown());
    strip->moveTo(115);
    EXPECT_FALSE(strip->isResizeCursorShown());
    strip->moveTo(127);
    EXPECT_TRUE(strip->isResizeCursorShown());
}

TEST_F(Strip, PaintsTheRegionOverTheImage)
{
    strip->setBackgroundColour(juce::Colours::black);
    mark(100, 130);
    juce::Image image(juce::Image::ARGB, 200, 20, true);
    {
        juce::Graphics g(image);
        strip->paint(g);
    }
    const juce::Colour outside = image.getPixelAt(50, 10);
    const juce::Colour inside = image.getPixelAt(115, 10);
    // 101 lies just inside the left edge at 100, so it samples the edge marking and not the plain
    // region.
    const juce::Colour edge = image.getPixelAt(101, 10);
    EXPECT_NE(inside, outside);
    EXPECT_GT(edge.getBrightness(), inside.getBrightness()) << "the edges are drawn twice";
}

} // namespace boxtest
