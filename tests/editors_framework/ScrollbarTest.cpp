/*
 * Drives an EditorDomainScrollbar through its range setters, mouse handlers and paint, and checks
 * the resulting range, the thumb's pixels and the calls it makes. FakeScrollOwner plays both the
 * owner that supplies extent and window and the listener that is told of moves and zooms, and it
 * writes those calls to a text log. The fixture puts a horizontal bar of 200 x 10 over the range 0
 * to 10, and most pixel figures below follow from that. Logs pile up across calls, so tests clear
 * them just before the step they judge.
 */
#include "editors/framework/widgets/EditorDomainScrollbar.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"

#include <gtest/gtest.h>

namespace scrollbar_test
{
namespace
{
// Flags to be joined with | into the modifiers of a mouse event; left stands for the held left
// button.
constexpr int shift = 1, alt = 4, command = 8, left = 16;

// The container as the scroll bar sees it. When following, a moved bar moves the window
// and the container answers with update(), as the real one does.
class FakeScrollOwner : public EditorDomainScrollbarOwner, public ScrollZoomListener
{
public:
    double rangeMin = 0.0, rangeMax = 10.0, visibleMin = 0.0, visibleRange = 10.0;
    juce::Colour background{juce::Colours::white};
    DralEditorListener* listener = nullptr;
    EditorDomainScrollbar* bar = nullptr;
    // Off by default, so that a moved bar gets no reply and the tests can look at the bar's own
    // doing alone.
    bool follow = false;
    juce::StringArray log;

    // Matches by prefix: "scrollBarMoved" counts moves to any position, while "scrollBarMoved 3"
    // would count a move to 3.5 as well.
    int count(const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& line : log)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

    ScrollZoomListener* getScrollZoomListener() override { return this; }
    double getRangeMin() override { return rangeMin; }
    double getRangeMax() override { return rangeMax; }
    // A negative minimum widens the range but a positive one does not narrow it: -2 to 10 gives
    // 12, and 5 to 10 gives 10.
    double getRange() override { return rangeMax - juce::jmin(rangeMin, 0.0); }
    double getVisibleMin() override { return visibleMin; }
    double getVisibleRange() override { return visibleRange; }
    juce::Colour getBackgroundColor() override { return background; }
    void setZooming(bool z, bool b) override
    {
        log.add("setZooming " + juce::String(int(z)) + " " + juce::String(int(b)));
    }
    void updateContainer(bool relayout, bool keep) override
    {
        log.add("updateContainer " + juce::String(int(relayout)) + " " + juce::String(int(keep)));
    }
    DralEditorListener* getDralListener() override { return listener; }

    void scrollBarMoved(double start) override
    {
        log.add("scrollBarMoved " + juce::String(start));
        if (follow && bar != nullptr)
        {
            // The window must move before update(), which reads it back from here; in the other
            // order the bar would take up the old position again.
            visibleMin = start;
            bar->update();
        }
    }
    void ZoomChanged(double z) override { log.add("ZoomChanged " + juce::String(z)); }
    void incrementXZoom(int steps) override { log.add("incrementXZoom " + juce::String(steps)); }
    void incrementXZoomFixedPoint(int steps, int pixel) override
    {
        log.add("incrementXZoomFixedPoint " + juce::String(steps) + " " + juce::String(pixel));
    }
    void setDefaultZoom(bool fit) override { log.add("setDefaultZoom " + juce::String(int(fit))); }
};

class Scrollbar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner.listener = &listener;
        bar = std::make_unique<EditorDomainScrollbar>(&owner, false);
        owner.bar = bar.get();
        bar->setSize(200, 10);
        // Building a bar can itself report a move, as the first test shows, so the log starts
        // empty for the test body.
        owner.log.clear();
    }
    // The pointer and the press share one position, so the event carries no drag distance.
    juce::MouseEvent press(int x, int y, int mods)
    {
        return makeMouseEvent(bar.get(), {float(x), float(y)}, {float(x), float(y)}, mods);
    }
    juce::MouseEvent dragTo(int fromX, int fromY, int x, int y, int mods = left)
    {
        return makeMouseEvent(bar.get(), {float(x), float(y)}, {float(fromX), float(fromY)}, mods,
                              true);
    }
    juce::Image render()
    {
        // The image starts out transparent, so the alpha of a pixel tells how strongly paint
        // covered it.
        juce::Image image(juce::Image::ARGB, bar->getWidth(), bar->getHeight(), true);
        juce::Graphics g(image);
        bar->paint(g);
        return image;
    }

    FakeScrollOwner owner;
    RecordingListener listener;
    // Declared last and so destroyed first, while the owner and the listener it uses are still
    // alive.
    std::unique_ptr<EditorDomainScrollbar> bar;
};

TEST_F(Scrollbar, StartsOnTheWholeExtentWithTheContainerAsListener)
{
    // A separate owner is needed because SetUp has already cleared what the fixture's bar logged
    // while it was built.
    FakeScrollOwner fresh;
    fresh.rangeMin = -2.0;
    fresh.rangeMax = 8.0;
    fresh.background = juce::Colours::green;
    EditorDomainScrollbar b(&fresh, true);
    EXPECT_EQ(b.getMinimum(), -2.0);
    EXPECT_EQ(b.getMaximum(), 8.0);
    EXPECT_EQ(b.getRangeStart(), -2.0);
    EXPECT_EQ(b.getRangeSize(), 8.0); // the size argument is the extent's end itself
    EXPECT_EQ(fresh.log, juce::StringArray({"scrollBarMoved -2"}));
    EXPECT_EQ(b.getNumListeners(), 1);
    EXPECT_EQ(b.getSingleStepSize(), 0.1);
    EXPECT_EQ(b.getScrollbarColor(), juce::Colours::green);
    EXPECT_FALSE(b.isScrollbarColourSet());
}

TEST_F(Scrollbar, RangeIsClampedIntoTheLimits)
{
    struct Case
    {
        double lo, hi, start, size;
        double expectedStart, expectedSize;
    };
    // The size is limited first and the start then has to leave room for it. With limits 0 to 10,
    // a start of 9 and a size of 2 the latest start is 10 - 2 = 8; a size of 20 shrinks to 10,
    // which leaves 0 as the sole start. A negative size becomes 0.
    const Case cases[] = {
        {0, 10, -5, 2, 0, 2},    {0, 10, 9, 2, 8, 2},   {-2, 10, 11, 2, 8, 2},
        {0, 10, 3, -1, 3, 0},    {0, 10, 0, 20, 0, 10}, {-2, 10, -5, 3, -2, 3},
        {0, 10, 4.5, 1, 4.5, 1},
    };
    for (const auto& c : cases)
    {
        // The limits go first, since setCurrentRange clamps against those in force at the time.
        bar->setRangeLimits(c.lo, c.hi);
        bar->setCurrentRange(c.start, c.size);
        EXPECT_EQ(bar->getRangeStart(), c.expectedStart) << c.lo << " " << c.start;
        EXPECT_EQ(bar->getRangeSize(), c.expectedSize) << c.lo << " " << c.start;
    }
}

TEST_F(Scrollbar, OnlyAChangeInSinglePrecisionTellsTheListeners)
{
    bar->setCurrentRange(2.0, 3.0);
    EXPECT_EQ(owner.log, juce::StringArray({"scrollBarMoved 2"}));
    bar->setCurrentRange(2.0, 3.0);
    // Rounded to a float this is exactly 2, so the range counts as unchanged and nobody is told.
    bar->setCurrentRange(2.0000000001, 3.0);
    EXPECT_EQ(owner.count("scrollBarMoved"), 1);

    // The wider limit must come before the large start, which would otherwise be clamped to the
    // old end of 10. A float holds 24 significant bits, so 16777217 is stored as its even
    // neighbour 16777216.
    bar->setRangeLimits(0.0, 1.0e9);
    bar->setCurrentRange(16777217.0, 10.0); // 2^24 + 1 ms
    EXPECT_EQ(bar->getRangeStart(), 16777216.0);
}

TEST_F(Scrollbar, ContainerReplyEndsTheExchange)
{
    owner.follow = true;
    // The reply must repeat the size the bar was given. With the default window of 10 it would
    // fill the extent and push the start back to 0 instead of ending the exchange.
    owner.visibleRange = 2.0;
    bar->setCurrentRange(5.0, 2.0);
    EXPECT_EQ(owner.log, juce::StringArray({"scrollBarMoved 5"}));
    EXPECT_EQ(bar->getRangeStart(), 5.0);
}

TEST_F(Scrollbar, UpdatesReadTheContainer)
{
    owner.rangeMin = 0.0;
    owner.rangeMax = 20.0;
    owner.visibleMin = 4.0;
    owner.visibleRange = 6.0;
    bar->updateToListeners(false); // the whole extent
    EXPECT_EQ(bar->getMaximum(), 20.0);
    EXPECT_EQ(bar->getRangeStart(), 0.0);
    EXPECT_EQ(bar->getRangeSize(), 20.0);
    bar->updateToListeners(true); // the visible window
    EXPECT_EQ(bar->getRangeStart(), 4.0);
    EXPECT_EQ(bar->getRangeSize(), 6.0);

    owner.rangeMax = 30.0;
    owner.visibleMin = 1.0;
    owner.visibleRange = 50.0; // wider than the extent: limited to getRange()
    bar->update();
    EXPECT_EQ(bar->getMaximum(), 30.0);
    EXPECT_EQ(bar->getRangeStart(), 0.0); // no room left beside a 30-wide window
    EXPECT_EQ(bar->getRangeSize(), 30.0);

    bar->setCurrentRange(10.0, 5.0);
    // Three steps of 0.1 move the start from 10 to 10.3, which is kept in single precision, hence
    // the float literal in the comparison.
    bar->moveScrollbarInSteps(3);
    EXPECT_DOUBLE_EQ(bar->getRangeStart(), double(10.3f));
    // A page is the size of the window: one page back from 10.3 is 10.3 - 5 = 5.3. The tolerance
    // covers the single precision rounding.
    bar->moveScrollbarInPages(-1);
    EXPECT_NEAR(bar->getRangeStart(), 5.3, 1e-5);
}

TEST_F(Scrollbar, ThumbShowsTheWindowInsideTheExtent)
{
    // The thumb takes size / 10 of the 200 pixels, but at least 20, and its start is spread over
    // the pixels left free. For start 2.5 and size 5 the thumb is 100 and begins at 2.5 / 5 * 100
    // = 50. For start 9 and size 1 it is 20 and begins at 9 / 9 * 180 = 180. A size of 0.1 would
    // give 2 pixels and is raised to 20.
    struct Case
    {
        double start, size;
        int thumbStart, thumbSize;
    };
    // 200 x 10 over [0, 10]: the smallest thumb is 20.
    const Case cases[] = {
        {0, 10, 0, 200}, {2.5, 5, 50, 100}, {0, 0.1, 0, 20}, {9, 1, 180, 20}, {5, 0, 90, 20}};
    for (const auto& c : cases)
    {
        bar->setCurrentRange(c.start, c.size);
        EXPECT_EQ(bar->getThumbStart(), c.thumbStart) << c.start << " " << c.size;
        EXPECT_EQ(bar->getThumbSize(), c.thumbSize) << c.start << " " << c.size;
    }
    EXPECT_EQ(bar->getMinimumThumbSize(), 20);

    // The same figures with width and height swapped: a vertical bar measures its thumb along the
    // height.
    EditorDomainScrollbar vertical(&owner, true);
    vertical.setSize(10, 200);
    vertical.setCurrentRange(2.5, 5.0);
    EXPECT_EQ(vertical.getThumbAreaSize(), 200);
    EXPECT_EQ(vertical.getThumbStart(), 50);
    EXPECT_EQ(vertical.getThumbSize(), 100);
}

TEST_F(Scrollbar, ShortBarHasNoThumbAndDrawsOnlyItsBackground)
{
    bar->setSize(51, 10); // shorter than 2 * 10 + 32
    // Without room for a thumb the area collapses to nothing at the middle of the bar: 51 / 2 =
    // 25.
    EXPECT_EQ(bar->getThumbAreaStart(), 25);
    EXPECT_EQ(bar->getThumbAreaSize(), 0);
    const juce::Image image = render();
    // The middle looks like the edge, so no thumb was painted over the background.
    EXPECT_EQ(image.getPixelAt(0, 5), image.getPixelAt(25, 5));
    EXPECT_EQ(image.getPixelAt(25, 5).getAlpha(), juce::Colours::white.withAlpha(0.55f).getAlpha());
    bar->setSize(52, 10);
    EXPECT_EQ(bar->getThumbAreaSize(), 52);
}

TEST_F(Scrollbar, GripLinesFromSeventeenPixels)
{
    bar->setSize(200, 8); // smallest thumb 16
    struct Case
    {
        double size;
        int thumb;
        bool grips;
    };
    // One pixel of the 200 stands for 0.05 of the range, so 0.8 gives 16 pixels and 0.85 gives 17,
    // the first length that carries grips.
    const Case cases[] = {{0.8, 16, false}, {0.85, 17, true}};
    for (const auto& c : cases)
    {
        bar->setCurrentRange(0.0, c.size);
        // The pixel positions below hold just for this thumb length, so another length must stop
        // the test here.
        ASSERT_EQ(bar->getThumbSize(), c.thumb);
        const juce::Image image = render();
        // Grips at 4, 8 and 12 (c = 8); pixel 10 is plain thumb.
        EXPECT_EQ(image.getPixelAt(8, 4) != image.getPixelAt(10, 4), c.grips) << c.thumb;
        EXPECT_EQ(image.getPixelAt(12, 4) != image.getPixelAt(10, 4), c.grips) << c.thumb;
    }
}

TEST_F(Scrollbar, PressedThumbIsDrawnStronger)
{
    // Puts the thumb at pixels 50 to 149: x = 60 lies on it, 150 is the first pixel past it.
    bar->setCurrentRange(2.5, 5.0);
    const juce::Colour idle = render().getPixelAt(60, 1);
    bar->mouseDown(press(60, 5, left));
    const juce::Colour held = render().getPixelAt(60, 1);
    EXPECT_GT(held.getAlpha(), idle.getAlpha());
    bar->mouseUp(press(60, 5, left));
    EXPECT_EQ(render().getPixelAt(60, 1), idle);
    EXPECT_EQ(render().getPixelAt(150, 1), render().getPixelAt(190, 1)); // beside the thumb
}

TEST_F(Scrollbar, ColourFollowsTheContainerWhenAsked)
{
    bar->setScrollbarColor(false, juce::Colours::red);
    EXPECT_TRUE(bar->isScrollbarColourSet());
    EXPECT_EQ(bar->getScrollbarColor(), juce::Colours::red);
    bar->setScrollbarColor(true, juce::Colours::red);
    // Changed after the call on purpose: the bar has to ask the container when the colour is
    // wanted, not keep a copy from the time it was told to follow.
    owner.background = juce::Colours::blue;
    EXPECT_EQ(bar->getScrollbarColor(), juce::Colours::blue);
}

TEST_F(Scrollbar, DraggingTheThumbScrollsAndAPressBesideItDoesNotPage)
{
    bar->setCurrentRange(0.0, 5.0); // thumb 0..100
    owner.log.clear();
    bar->mouseDown(press(150, 5, left)); // beside the thumb
    EXPECT_EQ(bar->getRangeStart(), 0.0);
    EXPECT_TRUE(bar->isThumbDragging());
    bar->mouseDrag(dragTo(150, 5, 170, 5)); // 20 px of 100 free pixels: 1 of 5 free units
    EXPECT_EQ(bar->getRangeStart(), 1.0);
    EXPECT_TRUE(listener.has("outputRange"));
    // 250 pixels from the press would mean 12.5 units, but the start stops at 10 - 5 = 5.
    bar->mouseDrag(dragTo(150, 5, 400, 5));
    EXPECT_EQ(bar->getRangeStart(), 5.0);
    // The release carries no button, and it also resets the container's zoom flags.
    bar->mouseUp(press(400, 5, 0));
    EXPECT_FALSE(bar->isThumbDragging());
    EXPECT_TRUE(owner.log.contains("setZooming 0 0"));

    bar->setCurrentRange(0.0, 10.0); // the thumb fills the bar: nothing to drag
    bar->mouseDown(press(50, 5, left));
    EXPECT_FALSE(bar->isThumbDragging());
    bar->mouseDrag(dragTo(50, 5, 90, 5));
    EXPECT_EQ(bar->getRangeStart(), 0.0);
}

TEST_F(Scrollbar, CommandDragZoomsAlongOrAcross)
{
    // The expected amounts count from the previous event, not from the press: 55 and then 58 give
    // 5 and then 3. With shift they are ten times as large, so the 2 pixels from 58 to 60 give 20.
    struct Step
    {
        int x, y, mods;
        const char* expected;
    };
    // The modifiers at the press choose the mode for the whole drag. In the second case alt is
    // missing from the steps, yet they still zoom by vertical movement around the pressed pixel
    // 50: from y = 5 down to 9 gives -4, back up to 7 gives 2.
    struct Case
    {
        int pressMods;
        const char* zooming;
        std::vector<Step> steps;
    };
    // Horizontal bar pressed at (50, 5).
    const Case cases[] = {
        {command,
         "setZooming 1 0",
         {{55, 5, command, "incrementXZoom 5"},
          {58, 6, command, "incrementXZoom 3"},
          {60, 5, command | shift, "incrementXZoom 20"}}},
        {command | alt,
         "setZooming 1 1",
         {{51, 9, command, "incrementXZoomFixedPoint -4 50"},
          {60, 7, command, "incrementXZoomFixedPoint 2 50"}}},
    };
    for (const auto& c : cases)
    {
        owner.log.clear();
        bar->mouseDown(press(50, 5, c.pressMods | left));
        EXPECT_TRUE(bar->isZoomDragging());
        EXPECT_EQ(owner.log, juce::StringArray({c.zooming}));
        for (const auto& s : c.steps)
        {
            owner.log.clear();
            listener.log.clear();
            bar->mouseDrag(dragTo(50, 5, s.x, s.y, s.mods | left));
            EXPECT_TRUE(owner.log.contains(s.expected)) << s.expected;
            EXPECT_TRUE(listener.has("outputRange"));
        }
        bar->mouseUp(press(50, 5, 0));
        EXPECT_FALSE(bar->isZoomDragging());
    }
}

TEST_F(Scrollbar, CommandDoubleClickRestoresTheDefaultZoom)
{
    // The zoom has to be set before updateContainer lays things out with it, and the log
    // comparison checks that order. Alt turns the argument of setDefaultZoom from 0 to 1.
    const std::pair<int, juce::StringArray> cases[] = {
        {0, {}},
        {command, {"setDefaultZoom 0", "updateContainer 0 0"}},
        {command | alt, {"setDefaultZoom 1", "updateContainer 0 0"}},
    };
    for (const auto& [mods, expected] : cases)
    {
        owner.log.clear();
        listener.log.clear();
        bar->mouseDoubleClick(press(20, 5, mods));
        EXPECT_EQ(owner.log, expected) << mods;
        EXPECT_EQ(listener.has("outputRange"), mods != 0);
    }
}

TEST_F(Scrollbar, WheelScrollsByAtLeastOneStep)
{
    struct Case
    {
        float deltaY;
        double expectedStart;
    };
    // A delta of 1 is worth ten steps of 0.1, so -0.3 moves by 0.3. A delta of 0.05 would be half
    // a step and is raised to a full one, while 0 moves nothing, though the host is still told.
    const Case cases[] = {{0.05f, 4.9f}, {-0.3f, 5.3f}, {0.0f, 5.0f}, {1.0f, 4.0f}};
    for (const auto& c : cases)
    {
        bar->setCurrentRange(5.0, 2.0);
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = c.deltaY;
        listener.log.clear();
        bar->mouseWheelMove(press(20, 5, 0), wheel);
        EXPECT_NEAR(bar->getRangeStart(), c.expectedStart, 1e-6) << c.deltaY;
        EXPECT_TRUE(listener.has("outputRange"));
    }
}

TEST_F(Scrollbar, ExtraListenersAreToldToo)
{
    FakeScrollOwner other;
    bar->addListener(&other);
    // Registering twice is allowed and makes the listener hear each move twice; the one removal
    // below drops both entries.
    bar->addListener(&other);
    bar->setCurrentRange(3.0, 1.0);
    EXPECT_EQ(other.count("scrollBarMoved 3"), 2);
    bar->removeListener(&other);
    bar->setCurrentRange(4.0, 1.0);
    EXPECT_EQ(other.count("scrollBarMoved 4"), 0);
    EXPECT_EQ(owner.count("scrollBarMoved"), 2);
    // This drops the owner too, which was registered when the bar was built, so its count stays at
    // 2.
    bar->clearListeners();
    bar->setCurrentRange(5.0, 1.0);
    EXPECT_EQ(owner.count("scrollBarMoved"), 2);
}
} // namespace
} // namespace scrollbar_test
