/*
 * Drives a scroll bar by hand, with no table or window around it, and checks the range it ends up
 * with. Tests set limits and a visible part, then feed mouse, wheel, key or timer calls and
 * compare start, size, thumb geometry and painted pixels. Timer callbacks are called straight from
 * the tests, so repeats need no waiting. Several case tables run on one bar without resetting it,
 * so the order of their rows matters.
 */
#include "TableFixture.h"

#include <cmath>
#include <limits>

namespace
{
struct MoveLog : ViewScrollBarListener
{
    juce::Array<double> starts;
    // Works as a flag: the bar that is left is the one passed to the call, not this pointer.
    ViewScrollBar* removeOnCall = nullptr;
    void scrollBarMoved(ViewScrollBar* bar, double start) override
    {
        starts.add(start);
        if (removeOnCall != nullptr)
            bar->removeListener(this);
    }
};

// A vertical bar of 10 x 200 with buttons over 0 .. 1000.
struct BarFixture : ::testing::Test
{
    void SetUp() override
    {
        bar.setBounds(0, 0, 10, 200);
        bar.setRangeLimits(0.0, 1000.0);
        bar.setCurrentRange(0.0, 100.0);
        // Added last, so that the moves made by the setup stay out of the log.
        bar.addListener(&moves);
    }
    ViewScrollBar bar{nullptr, true, true};
    MoveLog moves;
};

juce::MouseWheelDetails wheel(float dy)
{
    juce::MouseWheelDetails w{};
    w.deltaY = dy;
    return w;
}
} // namespace

TEST_F(BarFixture, RangeIsConstrainedToTheLimits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A part that overruns keeps its size and moves back: 950 + 100 passes 1000, so the start
    // becomes 900. A NaN or infinite argument leaves the range as it was, so the last four rows
    // expect the 200 and 0 set by the row before them and would fail if moved up.
    struct Case
    {
        double start, size, expectStart, expectSize;
    } cases[] = {
        {50.0, 100.0, 50.0, 100.0},   {950.0, 100.0, 900.0, 100.0}, {-5.0, 100.0, 0.0, 100.0},
        {300.0, 5000.0, 0.0, 1000.0}, {200.0, -3.0, 200.0, 0.0},    {nan, 100.0, 200.0, 0.0},
        {inf, 10.0, 200.0, 0.0},      {100.0, inf, 200.0, 0.0},     {100.0, nan, 200.0, 0.0},
    };
    for (const auto& c : cases)
    {
        bar.setCurrentRange(c.start, c.size);
        EXPECT_EQ(bar.getCurrentRangeStart(), c.expectStart) << c.start << " " << c.size;
        EXPECT_EQ(bar.getCurrentRangeSize(), c.expectSize) << c.start << " " << c.size;
        EXPECT_TRUE(std::isfinite(bar.getCurrentRangeStart()));
    }
}

// The second call with 300 changes nothing and is not reported. The leaving listener removes
// itself while 400 is announced, yet the other one must still hear both 400 and 500.
TEST_F(BarFixture, ListenersHearEachChangeOnceAndMayLeaveDuringTheCall)
{
    bar.setCurrentRange(300.0, 100.0);
    bar.setCurrentRange(300.0, 100.0);
    EXPECT_EQ(moves.starts, juce::Array<double>(300.0));

    MoveLog leaving;
    leaving.removeOnCall = &bar;
    bar.addListener(&leaving);
    bar.addListener(&leaving); // no duplicate
    bar.addListener(nullptr);
    bar.setCurrentRangeStart(400.0);
    bar.setCurrentRangeStart(500.0);
    EXPECT_EQ(leaving.starts, juce::Array<double>(400.0));
    EXPECT_EQ(moves.starts, juce::Array<double>(300.0, 400.0, 500.0));
}

TEST_F(BarFixture, ThumbFollowsTheRangeAndKeepsItsMinimumSize)
{
    // Buttons of breadth + 2 = 12 at each end: the track runs from 12 over 176 pixels.
    EXPECT_EQ(bar.getThumbAreaStart(), 12);
    EXPECT_EQ(bar.getThumbAreaSize(), 176);
    EXPECT_EQ(bar.getThumbSize(), 20); // 17.6 raised to 2 x breadth
    EXPECT_EQ(bar.getThumbStart(), 12);
    // A track of 176 less a thumb of 20 leaves 156 pixels of travel, and 900 is the last start for
    // a part of 100 in 1000.
    bar.setCurrentRangeStart(900.0);
    EXPECT_EQ(bar.getThumbStart(), 12 + 156);
    bar.setCurrentRange(0.0, 500.0);
    EXPECT_EQ(bar.getThumbSize(), 88);
    EXPECT_EQ(bar.getDownButton()->getBounds(), juce::Rectangle<int>(0, 188, 10, 12));
}

TEST_F(BarFixture, WholeRangeVisibleHidesTheBarUnlessAutoHideIsOff)
{
    EXPECT_TRUE(bar.isVisible());
    bar.setCurrentRange(0.0, 1000.0);
    EXPECT_FALSE(bar.isVisible());
    bar.setAutoHide(false);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.getThumbSize(), bar.getThumbAreaSize());
}

TEST_F(BarFixture, ShortBarHasNoTrackAndItsEndButtonAtTheMiddle)
{
    bar.setBounds(0, 0, 10, 51); // below 2 x 10 + 32
    EXPECT_EQ(bar.getThumbAreaSize(), 0);
    EXPECT_EQ(bar.getDownButton()->getY(), 25);
    juce::Image image(juce::Image::ARGB, 10, 51, true);
    {
        juce::Graphics g(image);
        // A direct paint() call leaves out the child buttons, so pixels found here belong to the
        // track or the thumb.
        bar.paint(g);
    }
    for (int y = 0; y < 51; ++y)
        ASSERT_EQ(image.getPixelAt(5, y).getAlpha(), 0) << y;
    bar.setBounds(0, 0, 10, 52);
    EXPECT_GT(bar.getThumbAreaSize(), 0);
    juce::Image drawn(juce::Image::ARGB, 10, 52, true);
    {
        juce::Graphics g(drawn);
        bar.paint(g);
    }
    EXPECT_GT(drawn.getPixelAt(5, 26).getAlpha(), 0);
}

// At y = 180 the press lands on the track below the thumb. It moves one page, 0 to 100, and starts
// a 400 ms timer. The rows fit a tenth of the page count per tick, capped at 10: 50 pages give 5,
// 10 000 give 10.
TEST_F(BarFixture, TrackPressPagesThenRepeatsFasterByPagesPerTick)
{
    struct Case
    {
        double limit, size, expectedAfterTick;
    } cases[] = {
        {1000000.0, 100.0, 100.0 + 10 * 100.0}, // 10 000 pages: 10 a tick
        {5000.0, 100.0, 100.0 + 5 * 100.0},     // 50 pages: 5 a tick
        {1000.0, 100.0, 200.0},                 // 10 pages: one a tick
    };
    for (const auto& c : cases)
    {
        bar.setRangeLimits(0.0, c.limit);
        bar.setCurrentRange(0.0, c.size);
        bar.mouseDown(eventAt(&bar, 5, 180));
        EXPECT_EQ(bar.getCurrentRangeStart(), 100.0);
        EXPECT_EQ(bar.getTimerInterval(), 400);
        bar.timerCallback();
        EXPECT_EQ(bar.getCurrentRangeStart(), c.expectedAfterTick) << c.limit;
        bar.mouseUp(eventAt(&bar, 5, 180));
        EXPECT_FALSE(bar.isTimerRunning());
    }
}

TEST_F(BarFixture, RepeatStartsAt400ThenShortensBy2DownTo10)
{
    // The limit is huge so that 50 ticks of paging leave the thumb near the top, well short of the
    // pointer at y = 185.
    bar.setRangeLimits(0.0, 1.0e9);
    bar.setCurrentRange(0.0, 10.0);
    bar.mouseDown(eventAt(&bar, 5, 185));
    EXPECT_EQ(bar.getTimerInterval(), 400);
    juce::Array<int> intervals;
    for (int i = 0; i < 50; ++i)
    {
        bar.timerCallback();
        intervals.add(bar.getTimerInterval());
    }
    // After the first wait, entry n is 98 - 2n, which reaches 10 at n = 44 and is held there.
    EXPECT_EQ(intervals[0], 98);
    EXPECT_EQ(intervals[1], 96);
    EXPECT_EQ(intervals[44], 10);
    EXPECT_EQ(intervals[49], 10);
    bar.mouseUp(eventAt(&bar, 5, 185));

    // The arrow buttons repeat alike.
    ViewScrollBarButton& down = *bar.getDownButton();
    const double before = bar.getCurrentRangeStart();
    down.mouseDown(eventAt(&down, 5, 5));
    EXPECT_EQ(bar.getCurrentRangeStart(), before + bar.getSingleStepSize());
    EXPECT_EQ(down.getTimerInterval(), 400);
    down.timerCallback();
    EXPECT_EQ(down.getTimerInterval(), 98);
    down.timerCallback();
    EXPECT_EQ(down.getTimerInterval(), 96);
    down.mouseUp(eventAt(&down, 5, 5));
    down.timerCallback();
    EXPECT_FALSE(down.isTimerRunning());
}

// With a size of 0 a page is 0 long, so neither press nor tick moves the start. The finite check
// catches a start spoiled by dividing by that size.
TEST_F(BarFixture, PagingWithAnEmptyVisiblePartMovesNothing)
{
    bar.setCurrentRange(200.0, 0.0);
    bar.mouseDown(eventAt(&bar, 5, 185));
    bar.timerCallback();
    EXPECT_EQ(bar.getCurrentRangeStart(), 200.0);
    EXPECT_TRUE(std::isfinite(bar.getCurrentRangeStart()));
    bar.mouseUp(eventAt(&bar, 5, 185));
}

TEST_F(BarFixture, ThumbDragMovesInProportion)
{
    bar.mouseDown(eventAt(&bar, 5, 20)); // on the thumb (12 .. 32)
    EXPECT_TRUE(bar.isDraggingThumb());
    // The second point is where the button went down, so the drag distance is 98 - 20 = 78.
    auto drag = makeMouseEvent(&bar, {5.0f, 98.0f}, {5.0f, 20.0f}, 0, true);
    bar.mouseDrag(drag);
    // 78 pixels of 156 travel over 900 units
    EXPECT_DOUBLE_EQ(bar.getCurrentRangeStart(), 450.0);
}

TEST_F(BarFixture, WheelMovesAtLeastOneStepTowardsTheStartForPositiveDeltas)
{
    bar.setSingleStepSize(10.0);
    bar.setCurrentRangeStart(500.0);
    // Each row starts where the one before ended. 0.05 would move less than a step and is raised
    // to 10, 0.5 moves five steps from 490 to 440, and a delta of 0 moves nothing.
    struct Case
    {
        float delta;
        double expected;
    } cases[] = {{0.05f, 490.0}, {0.5f, 440.0}, {-0.5f, 490.0}, {0.0f, 490.0}};
    for (const auto& c : cases)
    {
        bar.mouseWheelMove(eventAt(&bar, 5, 5), wheel(c.delta));
        EXPECT_NEAR(bar.getCurrentRangeStart(), c.expected, 1e-9) << c.delta;
    }
}

TEST_F(BarFixture, KeysMoveTheRangeOnlyWhileTheBarIsVisible)
{
    bar.setSingleStepSize(10.0);
    // The rows carry on from one another. Page keys move by the visible 100, and the end key stops
    // at 1000 - 100 = 900. Shift is held for these keys to show that it does not block them.
    struct Case
    {
        int key;
        double expected;
    } cases[] = {{juce::KeyPress::downKey, 510.0},  {juce::KeyPress::upKey, 500.0},
                 {juce::KeyPress::rightKey, 510.0}, {juce::KeyPress::leftKey, 500.0},
                 {juce::KeyPress::pageDownKey, 600.0}, {juce::KeyPress::pageUpKey, 500.0},
                 {juce::KeyPress::endKey, 900.0},   {juce::KeyPress::homeKey, 0.0}};
    bar.setCurrentRangeStart(500.0);
    for (const auto& c : cases)
    {
        EXPECT_TRUE(bar.keyPressed(juce::KeyPress(c.key, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_EQ(bar.getCurrentRangeStart(), c.expected) << c.key;
    }
    EXPECT_FALSE(bar.keyPressed(juce::KeyPress('a')));
    bar.setVisible(false);
    EXPECT_FALSE(bar.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(bar.getCurrentRangeStart(), 0.0);
}
