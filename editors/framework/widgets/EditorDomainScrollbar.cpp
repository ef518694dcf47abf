/*
 * Shows and moves a window, given by rangeStart and rangeSize, within the limits minimum and
 * maximum, all in the container's domain units. Thumb drags, the wheel, steps, pages and updates
 * from the container all go through setCurrentRange, which clamps the window, recomputes the thumb
 * and tells the listeners. The thumb's pixels are derived from that window in updateThumbPosition,
 * within the area that resized lays out. With the command key held, a drag zooms through the
 * listeners instead of scrolling.
 */
#include "editors/framework/widgets/EditorDomainScrollbar.h"

#include "editors/framework/core/DralUtilities.h"

#include <cmath>
#include <cstdint>

EditorDomainScrollbar::EditorDomainScrollbar(EditorDomainScrollbarOwner* owner, bool v)
    : container(owner), vertical(v)
{
    // Added before the setCurrentRange calls below, so this listener can be notified while the
    // constructor is still running.
    if (auto* l = container->getScrollZoomListener())
        listeners.add(l);
    scrollbarColour = container->getBackgroundColor();
    setOpaque(false);
    setRepaintsOnMouseActivity(true);
    minimum = container->getRangeMin();
    maximum = container->getRangeMax();
    setCurrentRange(rangeStart, rangeSize);
    updateThumbPosition();
    // The second argument is a size: with limits of 100 and 500, the 500 is cut to the span of 400
    // and the bar starts out covering everything.
    setCurrentRange(container->getRangeMin(), container->getRangeMax());
}

// The delegated constructor only borrows the pointer. Moving the adapter into ownedAdapter
// afterwards keeps its address, so container stays valid for the life of the bar.
EditorDomainScrollbar::EditorDomainScrollbar(std::unique_ptr<EditorDomainScrollbarOwner> owner,
                                             bool v)
    : EditorDomainScrollbar(owner.get(), v)
{
    ownedAdapter = std::move(owner);
}

EditorDomainScrollbar::~EditorDomainScrollbar() = default;

// Clamps size first and start second, since the highest start allowed depends on the size. A
// negative size counts as 0.
void EditorDomainScrollbar::setCurrentRange(double start, double size)
{
    const float span = float(maximum - minimum);
    const float newSize = size < 0.0 ? 0.0f : juce::jmin(span, float(size));
    const double upper = (minimum < 0.0 ? maximum - minimum : maximum) - double(newSize);
    float newStart =
        float(start) < float(minimum) ? float(minimum) : juce::jmin(float(upper), float(start));
    // With a negative minimum, upper is looser than the last valid start: limits of -100 and 100
    // with size 50 give 150. A start of 120 passes it and is brought back to 50 here.
    if (double(newStart + newSize) > maximum)
        newStart = float(maximum - double(newSize));
    // Compared as floats, so a change too small for a float is not reported. This also ends the
    // recursion when a listener answers with the same window, which is why the new values are
    // stored before the listeners are called.
    if (float(rangeSize) == newSize && float(rangeStart) == newStart)
        return;
    rangeStart = double(newStart);
    rangeSize = double(newSize);
    updateThumbPosition();
    // A listener may change the list (or reply with update()): iterate over a copy.
    const auto current = listeners;
    for (auto* l : current)
        l->scrollBarMoved(rangeStart);
}

void EditorDomainScrollbar::setRangeLimits(double lo, double hi)
{
    if (lo == minimum && hi == maximum)
        return;
    minimum = lo;
    maximum = hi;
    setCurrentRange(rangeStart, rangeSize);
    // setCurrentRange returns early when the window survives the new limits unchanged, yet the
    // thumb's share of the bar is different, so it is recomputed here.
    updateThumbPosition();
}

// The limits are refreshed first because setCurrentRange clamps the window against them.
void EditorDomainScrollbar::update()
{
    maximum = container->getRangeMax();
    minimum = container->getRangeMin();
    updateCurrentRange();
}

void EditorDomainScrollbar::updateCurrentRange()
{
    setCurrentRange(container->getVisibleMin(),
                    juce::jmin(container->getRange(), container->getVisibleRange()));
}

void EditorDomainScrollbar::updateToListeners(bool visibleOnly)
{
    // All four values are read before setCurrentRange can reach a listener, so one that moves the
    // container cannot mix old and new values here.
    const double rangeMax = container->getRangeMax();
    const double rangeMin = container->getRangeMin();
    const double visibleMin = container->getVisibleMin();
    const double visibleRange = container->getVisibleRange();
    if (rangeMin != minimum || rangeMax != maximum)
    {
        minimum = rangeMin;
        maximum = rangeMax;
        setCurrentRange(rangeStart, rangeSize);
        updateThumbPosition();
    }
    if (visibleOnly)
        setCurrentRange(visibleMin, visibleRange);
    else
        setCurrentRange(rangeMin, std::abs(rangeMax - rangeMin));
}

void EditorDomainScrollbar::moveScrollbarInSteps(int n)
{
    setCurrentRange(rangeStart + n * singleStepSize, rangeSize);
}

void EditorDomainScrollbar::moveScrollbarInPages(int n)
{
    setCurrentRange(rangeStart + n * rangeSize, rangeSize);
}

// Twice the bar's thickness: a bar 12 pixels wide never counts a thumb below 24 as large enough.
int EditorDomainScrollbar::getMinimumThumbSize() const
{
    return 2 * juce::jmin(getWidth(), getHeight());
}

void EditorDomainScrollbar::setOrientation(bool v)
{
    if (v == vertical)
        return;
    vertical = v;
    updateThumbPosition();
}

juce::Colour EditorDomainScrollbar::getScrollbarColor()
{
    return useContainerColour ? container->getBackgroundColor() : scrollbarColour;
}

void EditorDomainScrollbar::setScrollbarColor(bool useContainer, juce::Colour c)
{
    useContainerColour = useContainer;
    scrollbarColour = c;
    scrollbarColourSet = true;
}

void EditorDomainScrollbar::resized()
{
    const int length = vertical ? getHeight() : getWidth();
    // A bar 12 pixels thick needs a length of 24 + 32 = 56. A shorter one gets an empty thumb
    // area, for which paint fills just the background.
    if (length < getMinimumThumbSize() + 32)
    {
        thumbAreaStart = length / 2;
        thumbAreaSize = 0;
    }
    else
    {
        thumbAreaStart = 0;
        thumbAreaSize = length;
    }
    updateThumbPosition();
}

// The thumb's length is the window's share of the limits and its start the share of the free
// travel. An area of 200 with limits 0 to 1000 and a window of 250 at 500 gives a length of 50 and
// a start of 150 * 500 / 750 = 100. Using the free travel lets a thumb enlarged to its minimum
// still reach both ends.
void EditorDomainScrollbar::updateThumbPosition()
{
    const double extent = maximum - minimum;
    int newSize = maximum > minimum
                      ? DralUtilities::saturateToInt(thumbAreaSize * rangeSize / extent)
                      : thumbAreaSize;
    if (newSize < getMinimumThumbSize())
        newSize = juce::jmin(getMinimumThumbSize(), thumbAreaSize - 1);
    newSize = juce::jmin(newSize, thumbAreaSize);
    int newStart = thumbAreaStart;
    if (extent > rangeSize)
        newStart = DralUtilities::clampToInt(
            int64_t{thumbAreaStart} +
            DralUtilities::saturateToInt((thumbAreaSize - newSize) * (rangeStart - minimum) /
                                         (extent - rangeSize)));
    if (newStart == thumbStart && newSize == thumbSize)
        return;
    // Only the strip covering the old and new thumb is repainted, so this must run before the
    // fields are overwritten. A thumb going from 10..30 to 20..40 repaints from 6 over 42 pixels,
    // a margin of 4 before and 8 after.
    const int m = juce::jmin(thumbStart, newStart);
    const int from = m < 4 ? 0 : m - 4;
    const int length = juce::jmax(thumbStart + thumbSize, newStart + newSize) - m + 12;
    if (vertical)
        repaint(0, from, getWidth(), length);
    else
        repaint(from, 0, length, getHeight());
    thumbStart = newStart;
    thumbSize = newSize;
}

void EditorDomainScrollbar::paint(juce::Graphics& g)
{
    if (thumbAreaSize <= 0)
    {
        // Too short for a thumb: only the background.
        g.fillAll(getScrollbarColor().withAlpha(0.55f));
        return;
    }
    // Where the area has no room beyond the minimum thumb, no thumb is drawn, and mouseDown does
    // not start a thumb drag either.
    const int drawnSize = thumbAreaSize > getMinimumThumbSize() ? thumbSize : 0;
    if (vertical)
        drawEditorScrollbar(g, *this, 0, thumbAreaStart, getWidth(), thumbAreaSize, true,
                            thumbStart, drawnSize, pressed);
    else
        drawEditorScrollbar(g, *this, thumbAreaStart, 0, thumbAreaSize, getHeight(), false,
                            thumbStart, drawnSize, pressed);
}

void EditorDomainScrollbar::drawEditorScrollbar(juce::Graphics& g, EditorDomainScrollbar& bar,
                                                int x, int y, int w, int h, bool isVertical,
                                                int start, int size, bool mouseDown)
{
    g.fillAll(bar.getScrollbarColor().withAlpha(0.55f));
    if (size <= 0)
        return;
    const juce::Colour thumb = bar.findColour(juce::ScrollBar::thumbColourId);

    // A groove along the middle, about 30 percent of the thickness: a bar 12 wide gets it at 4
    // with a width of 4.
    g.setColour(thumb.withAlpha(mouseDown ? 0.4f : 0.15f));
    if (isVertical)
        g.fillRect(x + int(0.35 * w + 0.5), y, int(0.3 * w + 0.5), h);
    else
        g.fillRect(x, y + int(0.35 * h + 0.5), w, int(0.3 * h + 0.5));

    const juce::Rectangle<int> r = isVertical ? juce::Rectangle<int>(x, start, w, size)
                                              : juce::Rectangle<int>(start, y, size, h);
    g.setColour(thumb.withAlpha(mouseDown ? 0.95f : 0.7f));
    g.fillRect(r);
    g.setColour(juce::Colours::black.withAlpha(mouseDown ? 0.7f : 0.5f));
    g.drawRect(r, 1);

    // Three pairs of a dark and a light line form the grip, spanning from c - 5 to c + 4. A thumb
    // of 17 has c at 8, so they run from 3 to 12 and stay inside it.
    if (size >= 17)
    {
        const int c = start + size / 2;
        const float thick = float(isVertical ? w : h);
        const float from = 0.2f * thick, to = 0.8f * thick;
        for (const int p : {c + 4, c, c - 4})
        {
            g.setColour(juce::Colours::black.withAlpha(0.15f));
            if (isVertical)
                g.fillRect(juce::Rectangle<float>(float(x) + from, float(p), to - from, 1.0f));
            else
                g.fillRect(juce::Rectangle<float>(float(p), float(y) + from, 1.0f, to - from));
            g.setColour(juce::Colours::white.withAlpha(0.15f));
            if (isVertical)
                g.fillRect(juce::Rectangle<float>(float(x) + from, float(p - 1), to - from, 1.0f));
            else
                g.fillRect(juce::Rectangle<float>(float(p - 1), float(y) + from, 1.0f, to - from));
        }
    }
}

void EditorDomainScrollbar::outputRange()
{
    if (auto* l = container->getDralListener())
        l->outputRange();
}

void EditorDomainScrollbar::mouseDown(const juce::MouseEvent& e)
{
    pressed = true;
    zoomDragging = false;
    isDraggingThumb = false;
    // Serves the thumb drag as its origin and the zoom across the bar as the point that stays put.
    dragStartPosition = vertical ? e.y : e.x;
    const bool commandDown = DralModifiers::isCommandDown(e.mods);
    if (commandDown && DralModifiers::isAltDown(e.mods))
    {
        zoomDragging = true;
        container->setZooming(true, true);
    }
    else if (commandDown)
    {
        zoomDragging = true;
        container->setZooming(true, false);
    }
    else
    {
        // The drag is computed from this start each time, so clamping at a limit does not shift
        // the thumb against the pointer.
        dragStartRangeStart = rangeStart;
        isDraggingThumb = thumbAreaSize > getMinimumThumbSize() && thumbAreaSize > thumbSize;
    }
}

void EditorDomainScrollbar::mouseDrag(const juce::MouseEvent& e)
{
    if (zoomDragging)
    {
        const int dx = e.getDistanceFromDragStartX();
        const int dy = e.getDistanceFromDragStartY();
        // The direction is chosen once, at the first event whose two distances differ, and holds
        // until mouseUp.
        if (!zoomDirectionChosen && dx != dy)
        {
            zoomAcross = vertical ? std::abs(dx) > std::abs(dy) : std::abs(dy) > std::abs(dx);
            zoomDirectionChosen = true;
        }
        const int m = DralModifiers::isShiftDown(e.mods) ? 10 : 1;
        const auto current = listeners;
        if (zoomAcross)
        {
            const int d = vertical ? dx : dy;
            for (auto* l : current)
                l->incrementXZoomFixedPoint((lastZoomDelta - d) * m, dragStartPosition);
            // Listeners receive increments, so the distance already passed on is remembered.
            lastZoomDelta = d;
        }
        else
        {
            const int d = vertical ? dy : dx;
            for (auto* l : current)
                l->incrementXZoom((d - lastZoomDelta) * m);
            lastZoomDelta = d;
            updateCurrentRange();
        }
        outputRange();
        return;
    }
    // Without free travel there is nothing to drag, and the division below would be by zero.
    if (!isDraggingThumb || thumbAreaSize - thumbSize <= 0)
        return;
    const int p = vertical ? e.y : e.x;
    // Inverts the mapping in updateThumbPosition: with 150 pixels of travel for 750 units, 15
    // pixels move the window by 75.
    setCurrentRange(dragStartRangeStart + (p - dragStartPosition) *
                                              ((maximum - minimum) - rangeSize) /
                                              (thumbAreaSize - thumbSize),
                    rangeSize);
    outputRange();
}

// If the zoom direction and distance were kept, the next zoom would begin along the old axis and
// jump by the old amount.
void EditorDomainScrollbar::mouseUp(const juce::MouseEvent&)
{
    pressed = false;
    zoomDragging = false;
    container->setZooming(false, false);
    lastZoomDelta = 0;
    isDraggingThumb = false;
    zoomAcross = false;
    zoomDirectionChosen = false;
    dragStartPosition = 0;
    repaint();
}

void EditorDomainScrollbar::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!DralModifiers::isCommandDown(e.mods))
        return;
    const bool fitContent = DralModifiers::isAltDown(e.mods);
    const auto current = listeners;
    // The zoom is set before updateCurrentRange, which reads the container's visible range anew.
    for (auto* l : current)
        l->setDefaultZoom(fitContent);
    updateCurrentRange();
    container->updateContainer(false, false);
    outputRange();
}

// A movement of the wheel counts for at least one step: a delta of 0.05 becomes 1 and 0.3 becomes
// 3. A positive delta moves toward the start, and a delta of 0 leaves the window alone.
void EditorDomainScrollbar::mouseWheelMove(const juce::MouseEvent&,
                                           const juce::MouseWheelDetails& wheel)
{
    double d = double(wheel.deltaY);
    if (d < 0.0)
        d = juce::jmin(10.0 * d, -1.0);
    else if (d > 0.0)
        d = juce::jmax(10.0 * d, 1.0);
    setCurrentRange(rangeStart - d * singleStepSize, rangeSize);
    outputRange();
}
