/*
 * Scrolls or zooms the visible window by dragging. mouseDown picks the mode: a plain drag or a
 * single touch scrolls, while Command or a second touch turns zooming on. When zooming,
 * decideDirection fixes the axis of the gesture until mouseUp. lastDistance holds the distance
 * already applied, so that each drag event passes on just the new part.
 */
#include "editors/framework/tools/EditorTool.h"

#include <cmath>

ScrollZoomTool::ScrollZoomTool(DralContainer* c, EditorToolListener* l)
    : EditorTool(c, l, "scrollzoom")
{
}

EditorTool* createScrollZoomTool(DralContainer* container, EditorToolListener* listener)
{
    return new ScrollZoomTool(container, listener);
}

void ScrollZoomTool::setArray(juce::Array<int>& a, int index, int value)
{
    if (index < 0)
        return;
    // The padding with zeros keeps value at its index: JUCE's set appends when the index is past
    // the end, so index 2 in an empty array would land at 0.
    while (a.size() <= index)
        a.add(0);
    a.set(index, value);
}

void ScrollZoomTool::mouseDown(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    makeForemost(*v);
    zooming = false;
    const bool vertical = container->isVertical();
    if (e.source.isTouch())
    {
        const int index = e.source.getIndex();
        setArray(pressX, index, e.getMouseDownX());
        setArray(pressY, index, e.getMouseDownY());
        ++touchCount;
        // zooming is cleared on each press from a view but touchCount lasts until a release, so
        // the second finger finds 1, makes it 2 and turns zooming on.
        if (touchCount >= 2)
        {
            zooming = true;
            toolListener->setZooming(true, false);
        }
    }
    else if (DralModifiers::isCommandDown(e.mods))
    {
        zooming = true;
        toolListener->setZooming(true, false);
        zoomAnchor = vertical ? e.getMouseDownY() : e.getMouseDownX();
    }
    else
    {
        showMouseCursor(e, juce::MouseCursor::DraggingHandCursor, output());
    }
    state = 1;
}

void ScrollZoomTool::scroll(DralEditor& v, int along, bool tenfold)
{
    const int delta = (along - lastDistance) * (tenfold ? 10 : 1);
    lastDistance = along;
    const double pixels = std::abs(delta);
    const bool vertical = container->isVertical();
    double h = vertical ? v.editorGetInvY(pixels) - v.editorGetInvY(0.0)
                        : v.editorGetInvX(pixels) - v.editorGetInvX(0.0);
    // A drag towards larger pixels moves the window back, but not below 0.0: with a visible min of
    // 3 and h of 8, -5 becomes 0.
    if (delta > 0)
    {
        toolListener->scrollBarMoved(juce::jmax(container->getVisibleMin() - h, 0.0));
    }
    else
    {
        const double room = container->getRangeMax() - container->getVisibleMax();
        // The window stops at the end of the range: with a range max of 100, a visible max of 95
        // and h of 8, 103 is too far and h becomes 5.
        if (container->getVisibleMax() + h > container->getRangeMax())
            h = room;
        toolListener->scrollBarMoved(container->getVisibleMin() + h);
    }
}

void ScrollZoomTool::decideDirection(const juce::MouseEvent& e, int dx, int dy)
{
    // Equal dx and dy, as at 0 and 0, settle nothing yet. In a horizontal container, dx 2 and dy
    // -9 make zoomAcross true and show the up-down cursor.
    if (directionDecided || dx == dy)
        return;
    const bool vertical = container->isVertical();
    zoomAcross = vertical ? std::abs(dx) > std::abs(dy) : std::abs(dy) > std::abs(dx);
    directionDecided = true;
    const bool upDown = vertical ? !zoomAcross : zoomAcross;
    showMouseCursor(e,
                    upDown ? juce::MouseCursor::UpDownResizeCursor
                           : juce::MouseCursor::LeftRightResizeCursor,
                    output());
}

void ScrollZoomTool::mouseDrag(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    const bool vertical = container->isVertical();
    const int dx = e.getDistanceFromDragStartX();
    const int dy = e.getDistanceFromDragStartY();
    const bool shift = DralModifiers::isShiftDown(e.mods);
    if (!zooming)
    {
        scroll(*v, vertical ? dy : dx, shift);
    }
    else if (!e.source.isTouch())
    {
        decideDirection(e, dx, dy);
        if (directionDecided)
        {
            const int f = shift ? 10 : 1;
            if (zoomAcross)
            {
                const int c = vertical ? dx : dy;
                // The sign is turned so that a drag towards smaller pixels counts as positive:
                // from lastDistance 0 to c -4 the step is 4, or 40 with Shift.
                toolListener->incrementXZoomFixedPoint((lastDistance - c) * f, zoomAnchor);
                lastDistance = c;
            }
            else
            {
                const int c = vertical ? dy : dx;
                toolListener->incrementXZoom((c - lastDistance) * f);
                lastDistance = c;
            }
        }
    }
    else
    {
        const int index = e.source.getIndex();
        setArray(dragX, index, dx);
        setArray(dragY, index, dy);
        decideDirection(e, dx, dy);
        // Only the finger whose index is touchCount - 1 steers, so two fingers moving together are
        // not counted twice.
        if (directionDecided && index == touchCount - 1)
        {
            const bool many = touchCount > 2;
            if (zoomAcross)
            {
                const int c = vertical ? dx : dy;
                toolListener->incrementXZoomFixedPoint((lastDistance - c) * (many ? 10 : 1),
                                                       pressX[index]);
                lastDistance = c;
            }
            else
            {
                // Along the domain axis touches scroll instead of zooming, ten times as far with
                // three or more.
                scroll(*v, vertical ? dy : dx, many);
            }
        }
    }
    if (auto* l = output())
        l->outputRange();
    state = 1;
}

void ScrollZoomTool::mouseUp(const juce::MouseEvent& e)
{
    if (viewOf(e) == nullptr)
        return;
    // JUCE counts drag distances from the press, so lastDistance must be back at 0 or the next
    // gesture would start with a jump.
    zooming = zoomAcross = directionDecided = false;
    lastDistance = zoomAnchor = touchCount = 0;
    container->refresh();
    showMouseCursor(e, juce::MouseCursor::NormalCursor, output());
    container->refresh();
    state = 1;
}

void ScrollZoomTool::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (viewOf(e) == nullptr)
        return;
    // A double click with neither touch nor Command is ignored and leaves state as it was.
    if (!(e.source.isTouch() || DralModifiers::isCommandDown(e.mods)))
        return;
    state = 0;
    toolListener->setDefaultZoom(DralModifiers::isAltDown(e.mods));
    if (auto* l = output())
        l->outputRange();
    state = 1;
}
