/*
 * Checks the window of the domain that a container shows, against the extent measured from its
 * views. Two stub views of length 1000 feed the extent; window, scroll and zoom calls change the
 * stored bounds, and the listeners report the result into one log. Zoom is the extent's range over
 * the window's width, and the transposition is the window's start with its sign turned, so the
 * tests check that these stay in step. Later tests cover windows asked for before the extent is
 * known, and zooming by dragging the ruler.
 */
#include "tests/editors_framework/ContainerFixture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Each test starts with two views, the whole extent shown and an empty log.
class ContainerDomain : public ContainerFixture
{
protected:
    void SetUp() override
    {
        ContainerFixture::SetUp();
        container->setToolbarVisible(DralTypes::toolbar_invisible);
        container->setSize(200, 100);
        container->createMultiEditor(makeViews(2));
        // The probe writes into the same log as the fixture's listener, so messages from both
        // appear in the order they were sent. It is attached once the views exist, and the log is
        // cleared after that.
        probe.attach(*container, listener.log);
        listener.log.clear();
    }

    ProbeContainerListener probe;
};

TEST_F(ContainerDomain, FirstAlignmentSpansTheWholeExtent)
{
    EXPECT_DOUBLE_EQ(container->getRangeMax(), 1000.0);
    EXPECT_DOUBLE_EQ(container->getDomainMin(), 0.0);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 1000.0);
    // Zoom 1 means that the window is as wide as the whole extent.
    EXPECT_DOUBLE_EQ(container->getZoom(), 1.0);
}

TEST_F(ContainerDomain, ExtentEndsSinglePrecisionCannotHoldBecomeDefault)
{
    // NaN and 1e39, which is above the largest float of about 3.4e38, cannot be held. A negative
    // end does fit a float, yet leads to the same default end of 1.1.
    for (double end : {std::nan(""), 1e39, -5.0})
    {
        stub(0)->extents[&data].length = end;
        stub(1)->extents[&data].length = end;
        container->alignEditors(true);
        EXPECT_DOUBLE_EQ(container->getRangeMax(), 1.1) << end;
        EXPECT_DOUBLE_EQ(container->getHMin(), 0.0);
    }
}

TEST_F(ContainerDomain, WindowChangeReportsInOrderOnce)
{
    // The flags are cleared first, so a dirty background seen in the callback can only come from
    // the window change below.
    for (int i = 0; i < 2; ++i)
        stub(i)->clearImageFlags();
    // The scroll bar follows and the views are redrawn before the container
    // listeners hear of the window.
    EditorDomainScrollbar* scrollbar = nullptr;
    // The scroll bar is found among the container's child components by its type.
    for (auto* child : container->getChildren())
        if (auto* s = dynamic_cast<EditorDomainScrollbar*>(child))
            scrollbar = s;
    ASSERT_NE(scrollbar, nullptr);
    bool dirtyAtChange = false;
    double scrollbarStartAtChange = -1.0;
    // Both values are recorded during the callback, because once setDomainBounds has returned, the
    // order of the updates can no longer be seen.
    probe.onChange = [&]
    {
        dirtyAtChange = stub(0)->isBackgroundImageDirty();
        scrollbarStartAtChange = scrollbar->getRangeStart();
    };
    container->setDomainBounds(100.0, 300.0);
    EXPECT_TRUE(dirtyAtChange);
    EXPECT_DOUBLE_EQ(scrollbarStartAtChange, 100.0);
    // Stops the test before the two indexed reads if fewer messages came.
    ASSERT_GE(listener.log.size(), 2);
    EXPECT_EQ(listener.log[0], "domainChanged 100 300");
    EXPECT_EQ(listener.log[1], "containerChanged");
    EXPECT_EQ(listener.count("domainChanged"), 1);
    // Apart from the one domainChanged, the log may hold only containerChanged messages; how many
    // there are is left open.
    EXPECT_EQ(listener.count("containerChanged"), listener.log.size() - 1);
    // The window from 100 to 300 is 200 wide in an extent of 1000, so the zoom is 1000 / 200 = 5,
    // and its start of 100 gives a transposition of -100.
    EXPECT_DOUBLE_EQ(container->getTransposition(), -100.0);
    EXPECT_DOUBLE_EQ(container->getZoom(), 5.0);

    listener.log.clear();
    // The first three calls ask for what is already there: the same bounds, the same start and the
    // same zoom of 5. Together with the two calls for the default zoom they may produce one
    // domainChanged in all.
    container->setDomainBounds(100.0, 300.0);
    container->scrollBarMoved(100.0);
    container->setZoom(5.0);
    container->setDefaultZoom(false);
    container->setDefaultZoom(false);
    EXPECT_EQ(listener.count("domainChanged"), 1);
    listener.log.clear();
    // With the default zoom already in place, the call is fully silent, without even a
    // containerChanged.
    container->setDefaultZoom(false);
    EXPECT_TRUE(listener.log.isEmpty());
}

TEST_F(ContainerDomain, ZoomStepsScaleAndStopAtTheFloor)
{
    // From zoom 1 a step of 50 gives 1.1. The start stays at 0 and the end becomes 1000 / 1.1,
    // about 909.09.
    container->incrementXZoom(50);
    EXPECT_DOUBLE_EQ(container->getZoom(), 1.1);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 1000.0 / 1.1);
    EXPECT_DOUBLE_EQ(container->getDomainMin(), 0.0);

    container->incrementXZoom(-100000);
    // The floor is the float nearest to 0.01, widened to double, which is why the literal is not a
    // plain 0.01. The comparison is exact, and asking for zoom 0 ends on the same floor.
    EXPECT_EQ(container->getZoom(), 0.009999999776482582);
    container->setZoom(0.0);
    EXPECT_EQ(container->getZoom(), 0.009999999776482582);
}

TEST_F(ContainerDomain, FixedPointZoomKeepsTheValueUnderThePixel)
{
    const double before = container->getEditor(0)->editorGetInvX(50.0);
    container->incrementXZoomFixedPoint(100, 50);
    // The window comes back through the scroll bar's single-precision values.
    const double tolerance =
        std::abs(before) * 4.0 * static_cast<double>(std::numeric_limits<float>::epsilon()) + 1e-9;
    EXPECT_NEAR(container->getEditor(0)->editorGetInvX(50.0), before, tolerance);
    // The zoom itself does not go through the float rounding and is compared as a double: a step
    // of 100 from zoom 1 gives 1.2.
    EXPECT_DOUBLE_EQ(container->getZoom(), 1.2);
}

TEST_F(ContainerDomain, ScrollMovesTheWindowKeepingItsWidth)
{
    container->setDomainBounds(0.0, 200.0);
    listener.log.clear();
    container->scrollBarMoved(300.0);
    // The window was 200 wide, so a new start of 300 puts the end at 500.
    EXPECT_DOUBLE_EQ(container->getDomainMin(), 300.0);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 500.0);
    EXPECT_TRUE(listener.has("domainChanged 300 500"));
}

TEST_F(ContainerDomain, CentreWithoutViewsIsAroundMinusOne)
{
    container->clearEditors(false);
    container->setDomainCenter(-1.0, -1.0);
    // The window is one unit wide around -1, so it runs from -1 - 0.5 to -1 + 0.5.
    EXPECT_DOUBLE_EQ(container->getDomainMin(), -1.5);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), -0.5);
}

TEST_F(ContainerDomain, RangeCountsANegativeStart)
{
    container->clearEditors(false);
    container->setRangeMax(10.0);
    EXPECT_DOUBLE_EQ(container->getRange(), 10.0);
}

// The value axis is y in a horizontal container and x in a vertical one.
TEST_F(ContainerDomain, ViewCentreUsesTheValueAxisInBothOrientations)
{
    for (auto orientation : {DralTypes::orientation_horizontal, DralTypes::orientation_vertical})
    {
        container->setOrientation(orientation);
        // The same value bounds are set on both views again for each orientation, because the end
        // of the previous pass has changed those of the first view.
        for (int i = 0; i < 2; ++i)
            container->getEditor(i)->setViewBounds(-10.0, 30.0);
        // Centre and range as the first view shows them across the container's value axis.
        DralEditor* first = container->getEditor(0);
        const bool vertical = orientation == DralTypes::orientation_vertical;
        // The number of pixels across the value axis, which is the container's width when it is
        // vertical and its height when it is horizontal.
        const int length = vertical ? container->getWidth() : container->getHeight();
        auto at = [&](double p)
        { return vertical ? first->editorGetInvX(p) : first->editorGetInvY(p); };
        // The absolute value is needed because values may fall as pixels grow, in which case the
        // difference between the far end and pixel 0 is negative.
        const double range = std::abs(at(length) - at(0));
        const double expectedLo = at(length / 2) - 0.5 * range;
        // An index of -1 reaches both views, and -1 for centre and range takes the ones that the
        // first view shows, as worked out above.
        container->setViewCenter(-1, -1.0, -1.0);
        for (int i = 0; i < 2; ++i)
        {
            double lo = 0.0, hi = 0.0;
            container->getEditor(i)->getViewBounds(&lo, &hi);
            EXPECT_NEAR(lo, expectedLo, 1e-9) << orientation;
            EXPECT_NEAR(hi, expectedLo + range, 1e-9) << orientation;
            // Values, not domain times: the window stays around the former bounds.
            EXPECT_LT(lo, 10.0);
            EXPECT_GT(hi, 10.0);
            EXPECT_LT(hi - lo, 100.0);
        }
        // With an index and real numbers one view is set: centre 100 and range 4 give 98 to 102.
        container->setViewCenter(0, 100.0, 4.0);
        double lo = 0.0, hi = 0.0;
        container->getEditor(0)->getViewBounds(&lo, &hi);
        EXPECT_DOUBLE_EQ(lo, 98.0);
        EXPECT_DOUBLE_EQ(hi, 102.0);
    }
}

TEST_F(ContainerDomain, HiddenViewChangeDoesNothing)
{
    // Hiding the view may itself log messages or call the stub, so both records are cleared before
    // the change is sent.
    container->setViewVisible(1, 0);
    listener.log.clear();
    stub(1)->calls.clear();
    container->objectChanged(1, DralTypes::change_other);
    EXPECT_TRUE(stub(1)->calls.isEmpty());
    EXPECT_TRUE(listener.log.isEmpty());
}

TEST_F(ContainerDomain, ResetChangeRealignsTheWindow)
{
    container->setDomainBounds(100.0, 200.0);
    // An insertion leaves the window where it is, while a reset goes back to the whole extent of 0
    // to 1000.
    container->objectChanged(-1, DralTypes::change_inserted);
    EXPECT_DOUBLE_EQ(container->getDomainMin(), 100.0);
    container->objectChanged(-1, DralTypes::change_reset);
    EXPECT_DOUBLE_EQ(container->getDomainMin(), 0.0);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 1000.0);
}
} // namespace

namespace
{
TEST_F(ContainerDomain, AlignWithoutViewsChangesNothing)
{
    container->clearEditors(false);
    // Bounds can be set even with no views, which gives the alignment a window that it could
    // wrongly replace.
    container->setDomainBounds(10.0, 20.0);
    const double rangeMax = container->getRangeMax(), rangeMin = container->getHMin();
    listener.log.clear();
    EXPECT_FALSE(container->alignEditors(false));
    EXPECT_DOUBLE_EQ(container->getDomainMin(), 10.0);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 20.0);
    EXPECT_DOUBLE_EQ(container->getRangeMax(), rangeMax);
    EXPECT_DOUBLE_EQ(container->getHMin(), rangeMin);
    EXPECT_TRUE(listener.log.isEmpty());
}

// A named group starts its extent from 0; an empty one takes the foremost view's own start.
TEST_F(ContainerDomain, ExtentStartDependsOnTheAlignGroup)
{
    // One start value in one group, with the expected start and range of the extent.
    struct Case
    {
        const char* group;
        double start, rangeMin, range;
    };
    // In a named group a start of 100 still gives an extent from 0 with a range of 1000. A start
    // of -2 lies below 0 and is kept, so the range becomes 1000 + 2 = 1002.
    for (const Case& c : {Case{"time", 100.0, 0.0, 1000.0}, Case{"", 100.0, 100.0, 1000.0},
                          Case{"time", -2.0, -2.0, 1002.0}})
    {
        // Both views get the same group and start, so the result does not depend on which of them
        // is foremost.
        for (int i = 0; i < 2; ++i)
        {
            stub(i)->setDomainAlignGroup(c.group);
            stub(i)->extents[&data].start = c.start;
        }
        container->alignEditors(true);
        EXPECT_DOUBLE_EQ(container->getHMin(), c.rangeMin) << c.group << " " << c.start;
        EXPECT_DOUBLE_EQ(container->getRange(), c.range) << c.group << " " << c.start;
        // The two getters differ for a positive start: where getHMin gives 100, getRangeMin gives
        // 0. For -2 they agree.
        EXPECT_DOUBLE_EQ(container->getRangeMin(), juce::jmin(c.rangeMin, 0.0));
    }
}

TEST_F(ContainerDomain, KeptWindowReportsOnlyTheExtentChange)
{
    for (int i = 0; i < 2; ++i)
        stub(i)->extents[&data].length = 2000.0;
    // The result tells whether the extent changed: true for the step from 1000 to 2000, false when
    // the same alignment is asked again. The window keeps its end at 1000 and no domainChanged is
    // sent.
    EXPECT_TRUE(container->alignEditors(true));
    EXPECT_FALSE(container->alignEditors(true));
    EXPECT_DOUBLE_EQ(container->getRangeMax(), 2000.0);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 1000.0);
    EXPECT_EQ(listener.count("domainChanged"), 0);
}

// A window kept through a new extent (a longer or shorter track, a shape of peaks taking a
// frame more) is the one the views draw: their zoom is counted on the extent, so the value
// at the view's middle stays the window's middle.
TEST_F(ContainerDomain, KeptWindowIsTheOneTheViewsDraw)
{
    container->setDomainBounds(100.0, 300.0);
    // With the window fixed at 200 units the zoom has to follow the extent: 2000 / 200 = 10, then
    // 800 / 200 = 4, then 1000 / 200 = 5.
    for (const double length : {2000.0, 800.0, 1000.0})
    {
        for (int i = 0; i < 2; ++i)
            stub(i)->extents[&data].length = length;
        container->alignEditors(true);
        EXPECT_DOUBLE_EQ(container->getDomainMin(), 100.0) << length;
        EXPECT_DOUBLE_EQ(container->getDomainMax(), 300.0) << length;
        // The views' scale, zoom times their length over the extent, is their length over
        // the window.
        EXPECT_DOUBLE_EQ(container->getZoom() / container->getRange(), 1.0 / 200.0) << length;
        EXPECT_DOUBLE_EQ(container->getTransposition(), -100.0) << length;
    }
}

// Windows asked before the views measure their extent are held, in order, moving nothing;
// shown on the extent measured since, they give what they would have given asked then. A
// window asked stays through new data, the whole extent follows it again.
TEST_F(ContainerDomain, WindowsAskedAreHeldUntilShownOnTheExtent)
{
    // Builds one request from a word and its numbers. The read has to return 1, and an empty list
    // of numbers is passed with a count of 0.
    auto asked = [](const char* word, std::vector<double> values)
    {
        WindowAsk a;
        EXPECT_EQ(WindowAsk::read(word, static_cast<int>(values.size()), values.data(), &a), 1);
        return a;
    };
    container->holdWindowAsk(asked("min", {100.0, 200.0}));
    container->holdWindowAsk(asked("center", {400.0}));
    EXPECT_TRUE(container->holdsWindowAsks());
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 1000.0);
    EXPECT_EQ(listener.count("domainChanged"), 0);

    // The extent shrinks between asking and showing, so the result tells whether the requests are
    // worked out on the new extent or on the old one.
    for (int i = 0; i < 2; ++i)
        stub(i)->extents[&data].length = 500.0;
    container->alignEditors(false);
    listener.log.clear();
    const WindowAsks::Shown shown = container->showHeldWindowAsks();
    // min 100 200 gives 100 to 300 of 0 to 500; the centre keeps its width.
    EXPECT_EQ(shown.window, (WindowBounds{300.0, 500.0}));
    EXPECT_TRUE(shown.asked);
    EXPECT_EQ(shown.lastAsked, (WindowBounds{300.0, 500.0}));
    EXPECT_DOUBLE_EQ(container->getDomainMin(), 300.0);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 500.0);
    // Two requests are applied but one change is reported, so listeners never hear of the
    // intermediate window from 100 to 300.
    EXPECT_EQ(listener.count("domainChanged"), 1);
    // A window that was asked for turns the automatic bounds off; asking for the whole extent
    // further down turns them on again.
    EXPECT_EQ(container->getAutoDomainBounds(), 0);
    EXPECT_FALSE(container->holdsWindowAsks());

    // Nothing held: nothing moves, the window asked stays held.
    listener.log.clear();
    EXPECT_EQ(container->showHeldWindowAsks().window, (WindowBounds{300.0, 500.0}));
    EXPECT_EQ(listener.count("domainChanged"), 0);
    EXPECT_EQ(container->getAutoDomainBounds(), 0);

    // A list built by the caller is shown directly, without being held in the container first.
    WindowAsks whole;
    whole.add(asked("reset", {}));
    EXPECT_TRUE(container->showWindowAsks(whole).whole);
    EXPECT_DOUBLE_EQ(container->getDomainMin(), 0.0);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 500.0);
    EXPECT_EQ(container->getAutoDomainBounds(), 1);

    container->holdWindowAsk(asked("bounds", {10.0, 20.0}));
    // Once dropped, the request has no effect on the next show: the end stays at 500 instead of
    // moving to 20.
    container->dropHeldWindowAsks();
    EXPECT_FALSE(container->holdsWindowAsks());
    container->showHeldWindowAsks();
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 500.0);
}

TEST_F(ContainerDomain, ZoomStepOfZeroStillRefitsTheEnd)
{
    container->setDomainBounds(0.0, 200.0); // zoom 5
    // This widens the window but leaves the zoom at 5, so the two no longer agree. A step of zero
    // then refits the end to 1000 / 5 = 200, and a second one finds nothing to change.
    container->setDomain(0.0, 300.0);
    listener.log.clear();
    container->incrementXZoom(0);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 200.0);
    EXPECT_EQ(listener.log[0], "domainChanged 0 200");
    listener.log.clear();
    container->incrementXZoom(0);
    EXPECT_EQ(listener.count("domainChanged"), 0);
}

TEST_F(ContainerDomain, ScrollToTheCurrentStartOrWithoutViewsDoesNothing)
{
    container->setDomainBounds(100.0, 300.0);
    listener.log.clear();
    container->scrollBarMoved(100.0);
    EXPECT_TRUE(listener.log.isEmpty());
    container->clearEditors(false);
    // Read after the views are cleared, so that the comparison covers the scroll call alone.
    const double transposition = container->getTransposition();
    listener.log.clear();
    // The position differs from the current start, so the silence here comes from having no views
    // and not from an unchanged position.
    container->scrollBarMoved(500.0);
    EXPECT_TRUE(listener.log.isEmpty());
    EXPECT_DOUBLE_EQ(container->getTransposition(), transposition);
}

TEST_F(ContainerDomain, RefreshWithoutViewsStillTellsTheListeners)
{
    container->clearEditors(false);
    listener.log.clear();
    // Index 0 has no view behind it, yet the listeners are told once.
    container->containerRefresh(0, true, true);
    EXPECT_EQ(listener.log, juce::StringArray({"containerChanged"}));
}

// Insertions and removals leave the extent to the caller; other changes realign it.
TEST_F(ContainerDomain, OnlyOtherChangesRealignTheExtent)
{
    // The views are made longer first, so it can be told from the extent's end whether an
    // alignment took place: 1000 means no and 2000 means yes.
    for (int i = 0; i < 2; ++i)
        stub(i)->extents[&data].length = 2000.0;
    for (auto change : {DralTypes::change_inserted, DralTypes::change_removed})
    {
        container->objectChanged(-1, change);
        EXPECT_DOUBLE_EQ(container->getRangeMax(), 1000.0) << change;
    }
    container->objectChanged(-1, DralTypes::change_other);
    EXPECT_DOUBLE_EQ(container->getRangeMax(), 2000.0);
}

TEST_F(ContainerDomain, ForemostPastTheLastViewDoesNothing)
{
    container->setForemost(1);
    listener.log.clear();
    // The valid indices are 0 and 1. The one just past the end and the negative one are both
    // ignored, without a message.
    container->setForemost(2);
    container->setForemost(-1);
    EXPECT_EQ(container->getForemost(), 1);
    EXPECT_TRUE(listener.log.isEmpty());
}

TEST_F(ContainerDomain, WindowStartStopsShortOfTheExtentEndAndKeepsTheZoom)
{
    container->setDomainBounds(0.0, 200.0);
    listener.log.clear();
    // The window is 200 wide, so a start of 900 would end at 1100, past the extent. The start
    // stops at 1000 - 200 = 800, and the width and the zoom are kept.
    container->setDomainMin(900.0);
    EXPECT_DOUBLE_EQ(container->getDomainMin(), 800.0);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 1000.0);
    EXPECT_DOUBLE_EQ(container->getTransposition(), -800.0);
    EXPECT_DOUBLE_EQ(container->getZoom(), 5.0);
    EXPECT_EQ(listener.log[0], "domainChanged 800 1000");
    listener.log.clear();
    // The window already starts there, so nothing is sent.
    container->setDomainMin(800.0);
    EXPECT_TRUE(listener.log.isEmpty());
}

TEST_F(ContainerDomain, WindowEndKeepsTheStartAndRederivesTheZoom)
{
    container->setDomainBounds(100.0, 300.0);
    listener.log.clear();
    // Here the start is kept instead of the width: 100 to 600 is 500 wide, which gives a zoom of
    // 1000 / 500 = 2.
    container->setDomainMax(600.0);
    EXPECT_DOUBLE_EQ(container->getDomainMin(), 100.0);
    EXPECT_DOUBLE_EQ(container->getTransposition(), -100.0);
    EXPECT_DOUBLE_EQ(container->getZoom(), 2.0);
    EXPECT_EQ(listener.log[0], "domainChanged 100 600");
}

TEST_F(ContainerDomain, VisibleWindowOfAnEmptyContainerIsTheStoredOne)
{
    container->setDomainBounds(100.0, 300.0);
    // Without any pixels the visible window cannot be worked out from the view, so the stored
    // bounds are given. Once the views are gone as well, both ends are 0.
    container->setSize(0, 0);
    EXPECT_DOUBLE_EQ(container->getVisibleMin(), 100.0);
    EXPECT_DOUBLE_EQ(container->getVisibleMax(), 300.0);
    EXPECT_DOUBLE_EQ(container->getVisibleRange(), 200.0);
    container->clearEditors(false);
    EXPECT_DOUBLE_EQ(container->getVisibleMin(), 0.0);
    EXPECT_DOUBLE_EQ(container->getVisibleMax(), 0.0);
}

// A drag across the domain ruler that zooms out past the whole extent shows the whole
// extent, never more, wherever it was pressed and however long its steps; the zoom in
// that comes first is undone.
TEST_F(ContainerDomain, RulerZoomOutStopsAtTheWholeExtent)
{
    container->setDomainRulerVisible(true);
    EditorDomainRuler* ruler = container->getDomainRuler();
    ASSERT_NE(ruler, nullptr);
    ASSERT_TRUE(ruler->isVisible());
    // A drag away from the views zooms out.
    const int out = container->isDomainRulerOnTop() ? -1 : 1;
    // One drag on the ruler: where it is pressed, how far each step goes and whether shift is
    // held.
    struct Drag
    {
        int pressX; // ruler pixels
        int step;   // pixels per drag step
        bool shift; // ten times each step
    };
    for (const Drag d : {Drag{20, 4, false}, Drag{100, 30, false}, Drag{180, 1, true}})
    {
        SCOPED_TRACE(d.pressX);
        // Each pass begins at zoom 1, where the previous one ended. A small zoom in leaves a
        // little to undo, so the drag soon reaches the limit.
        container->incrementXZoomFixedPoint(5, d.pressX);
        ASSERT_GT(container->getZoom(), 1.0);
        const juce::ModifierKeys mods(d.shift ? juce::ModifierKeys::shiftModifier : 0);
        // The press is given in ruler pixels, but the mouse calls take container coordinates.
        const juce::Point<int> press =
            container->getLocalPoint(ruler, juce::Point<int>(d.pressX, ruler->getHeight() / 2));
        container->setMouseDown(press.x, press.y, mods);
        for (int i = 1; i <= 3; ++i)
        {
            // The position is counted from the press, not from the previous step: with a step of
            // 30 the drag is at 30, 60 and 90 pixels.
            container->setMouseDrag(press.x, press.y + out * i * d.step, mods);
            EXPECT_GE(container->getZoom(), 1.0) << "step " << i;
        }
        container->setMouseUp(press.x, press.y + out * 3 * d.step, mods);
        // Compared exactly, without any tolerance: the drag must end on the whole extent itself,
        // not just close to it.
        EXPECT_EQ(container->getZoom(), 1.0);
        EXPECT_EQ(container->getDomainMin(), 0.0);
        EXPECT_EQ(container->getDomainMax(), 1000.0);
    }
}
} // namespace
