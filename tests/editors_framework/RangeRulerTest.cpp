/*
 * Tests the ruler that moves and zooms the value range of the views next to it. Presses, drags and
 * releases go in through the container, and the effects are read from the stub views, the ruler's
 * own state and the listener's log. A press selects the view whose band it hits, the first drag
 * step selects moving or zooming, and a release ends the gesture. The log grows across calls, so
 * tests clear it before a step whose entries they want to judge alone.
 */
#include "tests/editors_framework/ContainerFixture.h"

#include "editors/framework/widgets/EditorRangeRuler.h"

namespace
{
const juce::ModifierKeys none;
const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);

// Two juxtaposed views beside a range ruler, driven through the host routing.
class RangeRuler : public ContainerFixture
{
protected:
    void SetUp() override
    {
        ContainerFixture::SetUp();
        // With the toolbar and the scrollbar out of the way the ruler covers the container's full
        // 122 rows from y 0, which the first test asserts.
        container->setToolbarVisible(DralTypes::toolbar_invisible);
        container->setDomainScrollbarVisible(false);
        container->setRangeRulerVisible(true);
        container->setSize(200, 122);
        container->setLayout(DralTypes::layout_juxtaposed, {});
        container->createMultiEditor(makeViews(2));
        for (int i = 0; i < 2; ++i)
        {
            stub(i)->setViewBounds(0.0, 1.0);
            stub(i)->init_v_range(true); // data 0 .. 1
        }
        ruler = container->getRangeRuler();
        listener.log.clear();
    }

    // Ten rows below the view's top edge. The ruler begins at y 0, so the same number serves the
    // container's mouse calls and the ruler's own lookup.
    int bandY(int view) { return container->getEditor(view)->getY() + 10; }

    void bounds(int view, double& lo, double& hi) { stub(view)->getViewBounds(&lo, &hi); }

    EditorRangeRuler* ruler = nullptr;
};

TEST_F(RangeRuler, PressPicksTheViewOfItsBand)
{
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->getBounds(), juce::Rectangle<int>(0, 0, 35, 122));
    EXPECT_EQ(ruler->getEditorByPosition(10, bandY(0)), container->getEditor(0));
    EXPECT_EQ(ruler->getEditorByPosition(10, bandY(1)), container->getEditor(1));
    // getBottom is the first row past the view, so it belongs to the gap between the bands as long
    // as the next view starts further down.
    const int gap = container->getEditor(0)->getBottom();
    ASSERT_LT(gap, container->getEditor(1)->getY());
    EXPECT_EQ(ruler->getEditorByPosition(10, gap), nullptr);

    EXPECT_EQ(container->setMouseDown(10, bandY(1), none), 1);
    EXPECT_EQ(ruler->getPressedViewIndex(), 1);
    EXPECT_EQ(container->getForemost(), 1);
    EXPECT_TRUE(listener.has("doAction unboundMouseDrag"));
}

TEST_F(RangeRuler, MixedLayoutsPickByTheBandToo)
{
    container->clearEditors(true);
    container->setLayout(DralTypes::layout_mixed_juxtaposed, {});
    container->createMultiEditor(
        {makeView("s"), makeView("j", 1000.0, "juxtaposed"), makeView("t")});
    container->setForemost(2);
    auto* tabs = container->getTabbedContainer();
    ASSERT_NE(tabs, nullptr);
    // The view is looked up by its layout group instead of its place in the creation list; index 2
    // is tried first and index 1 is the fallback.
    DralEditor* juxtaposed = container->getEditor(2)->getMixedLayoutGroup() == "juxtaposed"
                                 ? container->getEditor(2)
                                 : container->getEditor(1);
    // Beside the tabs: the foremost view; beside a juxtaposed view: that view.
    EXPECT_EQ(ruler->getEditorByPosition(10, tabs->getY() + 5),
              container->getEditor(container->getForemost()));
    EXPECT_EQ(ruler->getEditorByPosition(10, juxtaposed->getY() + 5), juxtaposed);
}

TEST_F(RangeRuler, PressBesideEveryBandDragsNothing)
{
    const int gap = container->getEditor(0)->getBottom();
    container->setMouseDown(10, gap, none);
    // The press decides: dragging on for 30 rows picks up no view on the way.
    container->setMouseDrag(10, gap + 30, none);
    EXPECT_EQ(listener.count("outputProperty"), 0);
    EXPECT_EQ(ruler->getPressedEditor(), nullptr);
}

TEST_F(RangeRuler, FirstStepChoosesTheMode)
{
    struct Case
    {
        int dx, dy;
        bool zoom;
        juce::MouseCursor::StandardCursorType cursor;
    };
    // The larger axis of the first step wins: 3 across and 10 down moves the range, 10 across and
    // 3 down zooms it.
    for (const Case& c : {Case{3, 10, false, juce::MouseCursor::DraggingHandCursor},
                          Case{10, 3, true, juce::MouseCursor::UpDownResizeCursor}})
    {
        listener.log.clear();
        stub(0)->setViewBounds(0.2, 0.7); // zoomed in: a move has room
        const int y = bandY(0) + 20;
        container->setMouseDown(10, y, none);
        container->setMouseDrag(10 + c.dx, y + c.dy, none);
        EXPECT_EQ(ruler->isZoomMode(), c.zoom) << c.dx;
        // Index 1 fixes the order as well: exactly one entry logged since the clear above comes
        // before the cursor change.
        EXPECT_EQ(listener.log[1], "cursorChanged " + juce::String(int(c.cursor))) << c.dx;
        EXPECT_TRUE(listener.has("outputProperty 0 bounds")) << c.dx;
        container->setMouseUp(10, y, none);
        EXPECT_TRUE(listener.has("doAction infiniteMouseDrag"));
    }
}

TEST_F(RangeRuler, ModeSwitchesOnlyPastFivePixels)
{
    const int y = bandY(0) + 20;
    container->setMouseDown(10, y, none);
    container->setMouseDrag(20, y + 3, none); // zoom
    ASSERT_TRUE(ruler->isZoomMode());
    // The threshold is measured from the previous drag, not from the press: 8 - 3 = 5 rows keeps
    // the zoom, although the pointer is 8 rows from the press. The next step, 14 - 8 = 6,
    // switches.
    container->setMouseDrag(20, y + 8, none); // along 5: stays
    EXPECT_TRUE(ruler->isZoomMode());
    container->setMouseDrag(20, y + 14, none); // along 6: moves
    EXPECT_FALSE(ruler->isZoomMode());
}

TEST_F(RangeRuler, ZoomStepsCountTenfoldWithShift)
{
    double lo = 0.0, hi = 0.0;
    const int y = bandY(0) + 20;
    container->setMouseDown(10, y, none);
    container->setMouseDrag(20, y, none);
    bounds(0, lo, hi);
    const double plain = hi - lo;
    container->setMouseUp(20, y, none);

    // Back to the starting range, so that both zooms begin from the same span.
    stub(0)->setViewBounds(0.0, 1.0);
    container->setMouseDown(10, y, shift);
    container->setMouseDrag(11, y, shift);
    bounds(0, lo, hi);
    // Ten pixels in, from each end, either way.
    EXPECT_NEAR(hi - lo, plain, 0.05);
    // Without this the comparison above would also hold if neither drag had zoomed, with both
    // spans at 1.
    EXPECT_LT(hi - lo, 1.0);
}

TEST_F(RangeRuler, MovesKeepDataInsideAndReportOnlyChanges)
{
    const int y = bandY(0) + 20;
    double lo = 0.0, hi = 0.0;

    stub(0)->setViewBounds(0.2, 0.7);
    container->setMouseDown(10, y, none);
    container->setMouseDrag(10, y + 10, none); // down: values go up
    bounds(0, lo, hi);
    EXPECT_GT(lo, 0.2);
    // A move shifts both ends alike, so the span of 0.7 - 0.2 stays 0.5.
    EXPECT_NEAR(hi - lo, 0.5, 1e-9);
    EXPECT_TRUE(listener.has("outputProperty 0 bounds"));
    container->setMouseUp(10, y, none);

    // Zoomed in and already below the data: the lower bound stays, so nothing is reported.
    listener.log.clear();
    // The data starts at 0 and the range already reaches 0.2 below it; dragging up would lower the
    // values further, so both ends must stay exactly where they are.
    stub(0)->setViewBounds(-0.2, 0.3);
    container->setMouseDown(10, y, none);
    container->setMouseDrag(10, y - 10, none);
    bounds(0, lo, hi);
    EXPECT_DOUBLE_EQ(lo, -0.2);
    EXPECT_DOUBLE_EQ(hi, 0.3);
    EXPECT_EQ(listener.count("outputProperty"), 0);
}

TEST_F(RangeRuler, DoubleClickFitsEveryViewAfterTheRelease)
{
    // The host delivers the double click after the release of the second click.
    container->setMouseDown(10, bandY(1), none);
    container->setMouseUp(10, bandY(1), none);
    listener.log.clear();
    EXPECT_EQ(container->setMouseDblClick(10, bandY(1), none), 1);
    EXPECT_TRUE(stub(0)->calls.contains("setViewBoundsToContent"));
    EXPECT_TRUE(stub(1)->calls.contains("setViewBoundsToContent"));
    // One entry with -1 in place of a view index covers the fit of both views.
    EXPECT_TRUE(listener.has("outputProperty -1 bounds"));

    stub(0)->calls.clear();
    listener.log.clear();
    container->setMouseDblClick(10, container->getEditor(0)->getBottom(), none);
    EXPECT_FALSE(stub(0)->calls.contains("setViewBoundsToContent"));
    EXPECT_EQ(listener.count("outputProperty"), 0);
}

TEST_F(RangeRuler, PaintsEachShownViewsImageInItsBand)
{
    container->setColorShades(juce::Colours::grey);
    // Cleared to transparent, so a pixel that is never painted can't pass for green.
    juce::Image image(juce::Image::ARGB, ruler->getWidth(), ruler->getHeight(), true);
    {
        // The inner scope destroys the Graphics before the pixels are read, so its drawing has
        // reached the image.
        juce::Graphics g(image);
        ruler->paintEntireComponent(g, false);
    }
    // The stub paints its range-ruler image green; the separators frame each band.
    const int y0 = container->getEditor(0)->getY() + 10;
    EXPECT_EQ(image.getPixelAt(10, y0), juce::Colours::green);
    const int bottom = container->getEditor(0)->getBottom();
    const juce::Colour b = container->getBackgroundColor();
    EXPECT_EQ(image.getPixelAt(10, bottom), b.brighter(0.6f).withAlpha(1.0f));
    EXPECT_EQ(image.getPixelAt(10, bottom + 1), b.darker(0.4f).withAlpha(1.0f));

    container->setViewVisible(1, 0);
    juce::Image hidden(juce::Image::ARGB, ruler->getWidth(), ruler->getHeight(), true);
    {
        juce::Graphics g(hidden);
        ruler->paintEntireComponent(g, false);
    }
    EXPECT_NE(hidden.getPixelAt(10, container->getEditor(1)->getY() + 5), juce::Colours::green);
}
// Superposed views under tabs: the ruler paints the view in front beside it, on the rows the
// layout gave it, also where the tab bar asked gives way for want of room.
TEST_F(RangeRuler, PaintsTheViewInFrontBesideItWhereverTheTabsStand)
{
    container->setLayout(DralTypes::layout_superposed, {});
    container->setTabsVisible(true);
    container->setColorShades(juce::Colours::grey);
    // Tall enough for the tab bar, then too low for it.
    for (const int height : {122, 30})
    {
        container->setSize(200, height);
        DralEditor* front = container->getEditor(container->getForemost());
        ASSERT_NE(front, nullptr);
        // Under tabs the view's own y may be relative to another parent, so its origin is
        // converted into the ruler's coordinates.
        const int top = ruler->getLocalPoint(front, juce::Point<int>()).y;
        const bool barShown = container->getTabbedContainer()->getTabBarDepth() > 0;
        EXPECT_EQ(barShown, height == 122);
        juce::Image image(juce::Image::ARGB, ruler->getWidth(), ruler->getHeight(), true);
        {
            juce::Graphics g(image);
            ruler->paintEntireComponent(g, false);
        }
        // The stub paints its range-ruler image green: from the view's first row to its last.
        EXPECT_EQ(image.getPixelAt(10, top + 1), juce::Colours::green) << height;
        EXPECT_EQ(image.getPixelAt(10, top + front->getHeight() - 3), juce::Colours::green)
            << height;
        // Row top - 2 lies inside the image only if something stands above the view; a view at the
        // very top has no such row to check.
        if (top > 2)
        {
            EXPECT_NE(image.getPixelAt(10, top - 2), juce::Colours::green) << height;
        }
    }
}
} // namespace
