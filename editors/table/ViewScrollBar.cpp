/*
 * Implements a scroll bar with optional arrow buttons that keeps a visible range within limits and
 * reports moves to its listeners. Arrows, page clicks, thumb drags, the wheel and the keys all end
 * in setCurrentRange, which clamps the request, moves the thumb and calls the listeners, but only
 * if the range changed. The range is held as doubles in the caller's units, while thumbStart and
 * thumbSize are pixels that updateThumbPosition derives from it. That step relies on the track
 * geometry set in resized. The bar and its buttons each repeat a held press with their own timer,
 * whose interval shrinks down to a floor.
 */
#include "editors/table/ViewScrollBar.h"

#include <algorithm>
#include <cmath>

namespace
{
// The longer first wait keeps a plain click from repeating.
constexpr int firstRepeatMs = 400;
constexpr int startRepeatMs = 100;
constexpr int fastestRepeatMs = 10;

// Takes off 2 ms per tick down to the floor: 100 becomes 98, and after 45 ticks the interval stays
// at 10.
int nextRepeat(int interval)
{
    return juce::jmax(interval - 2, fastestRepeatMs);
}
} // namespace

// ---------------------------------------------------------------- ViewScrollBarButton

ViewScrollBarButton::ViewScrollBarButton(int dir, ViewScrollBar& bar) : direction(dir), owner(bar)
{
    // Together these two calls keep a click on an arrow from moving the keyboard focus.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

ViewScrollBarButton::~ViewScrollBarButton()
{
    stopTimer();
}

void ViewScrollBarButton::addButtonListener(ViewScrollBarButtonListener* l)
{
    if (l != nullptr)
        buttonListeners.addIfNotAlreadyThere(l);
}

// Directions 1 (right) and 2 (down) move forward, 0 (up) and 3 (left) move back. A step beyond a
// limit is clamped by the owner's setCurrentRange.
void ViewScrollBarButton::step()
{
    const double sign = (direction == 1 || direction == 2) ? 1.0 : -1.0;
    owner.setCurrentRange(owner.getCurrentRangeStart() + sign * owner.getSingleStepSize(),
                          owner.getCurrentRangeSize());
}

void ViewScrollBarButton::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    repeatInterval = startRepeatMs;
    repaint();
    step();
    // step() may reach listeners that run code of their own, so pressed is tested again; if it was
    // cleared meanwhile, the timer isn't started.
    if (pressed)
        startTimer(firstRepeatMs);
}

// The timer is left running; its next tick finds pressed false and stops without another step.
void ViewScrollBarButton::mouseUp(const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void ViewScrollBarButton::timerCallback()
{
    if (!pressed)
    {
        stopTimer();
        return;
    }
    step();
    repeatInterval = nextRepeat(repeatInterval);
    // Started again because a running timer would keep its old interval.
    startTimer(repeatInterval);
}

void ViewScrollBarButton::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    juce::Colour background = juce::Colours::white;
    // The last inner editor decides the colour, its fixed background taking precedence over the
    // ordinary one. Without an owner the background stays white.
    if (DralEditor* editor = owner.getOwner())
    {
        DralEditor* last = editor->getLastInnerEditor();
        background = last->hasFixedColors() ? last->getFixedBackground() : last->getBackgroundColor();
    }
    g.fillAll(background);

    juce::Path arrow;
    // The corners are fractions of the button's size, so the arrow scales with it; the default
    // case is direction 3, pointing left.
    switch (direction)
    {
    case 0:
        arrow.addTriangle(0.5f * w, 0.2f * h, 0.1f * w, 0.7f * h, 0.9f * w, 0.7f * h);
        break;
    case 1:
        arrow.addTriangle(0.8f * w, 0.5f * h, 0.3f * w, 0.1f * h, 0.3f * w, 0.9f * h);
        break;
    case 2:
        arrow.addTriangle(0.5f * w, 0.8f * h, 0.1f * w, 0.3f * h, 0.9f * w, 0.3f * h);
        break;
    default:
        arrow.addTriangle(0.2f * w, 0.5f * h, 0.7f * w, 0.1f * h, 0.7f * w, 0.9f * h);
        break;
    }
    g.setColour(pressed ? juce::Colours::white.contrasting(0.2f) : juce::Colours::white);
    g.fillPath(arrow);
    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x80)));
    g.strokePath(arrow, juce::PathStrokeType(0.5f));
}

// ---------------------------------------------------------------- ViewScrollBar

ViewScrollBar::ViewScrollBar(DralEditor* editor, bool isVertical, bool buttonsVisible)
    : owner(editor), vertical(isVertical)
{
    // Creates the buttons, so it has to run before the listeners are added to them below.
    setButtonVisibility(buttonsVisible);
    setRepaintsOnMouseActivity(true);
    setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
    pressed = false;
    repeatInterval = startRepeatMs;
    if (upButton != nullptr)
        upButton->addButtonListener(this);
    if (downButton != nullptr)
        downButton->addButtonListener(this);
}

ViewScrollBar::~ViewScrollBar()
{
    stopTimer();
    // The buttons hold a reference to this bar and are therefore deleted while it is still whole.
    upButton.reset();
    downButton.reset();
    listeners.clear();
}

void ViewScrollBar::setButtonVisibility(bool visible)
{
    upButton.reset();
    downButton.reset();
    if (visible)
    {
        upButton = std::make_unique<ViewScrollBarButton>(vertical ? 0 : 3, *this);
        downButton = std::make_unique<ViewScrollBarButton>(vertical ? 2 : 1, *this);
        addAndMakeVisible(upButton.get());
        addAndMakeVisible(downButton.get());
    }
    updateThumbPosition();
}

// Limits that aren't finite are refused and the old ones stay. The current range is then clamped
// again: with 60 to 80 visible, new limits of 0 to 50 give a start of 30 and keep the size of 20.
void ViewScrollBar::setRangeLimits(double start, double end)
{
    if (!std::isfinite(start) || !std::isfinite(end))
        return;
    limitStart = start;
    limitEnd = end;
    setCurrentRange(visibleStart, visibleSize);
    // Still needed, because setCurrentRange returns early when the range itself is unchanged,
    // although the thumb's share of the track may differ under the new limits.
    updateThumbPosition();
}

void ViewScrollBar::setCurrentRange(double start, double size)
{
    // A non-finite request would poison the range for good.
    if (!std::isfinite(start) || !std::isfinite(size))
        return;
    const double length = juce::jmax(0.0, limitEnd - limitStart);
    // The size is settled first because the highest allowed start depends on it. With limits 0 to
    // 100, start 95 and size 20 become start 80.
    const double newSize = size < 0.0 ? 0.0 : juce::jmin(size, length);
    const double newStart = start < limitStart ? limitStart : juce::jmin(start, limitEnd - newSize);
    // This also ends the recursion when a listener sets the very range it has just been told
    // about.
    if (newStart == visibleStart && newSize == visibleSize)
        return;
    visibleStart = newStart;
    visibleSize = newSize;
    updateThumbPosition();
    // Called last, so a listener that reads the bar or moves it again finds the range and the
    // thumb up to date.
    callListeners();
}

void ViewScrollBar::moveScrollbarInSteps(int n)
{
    setCurrentRange(visibleStart + n * singleStepSize, visibleSize);
}

// A page is the visible size, so with an empty visible part this doesn't move; a negative n goes
// back.
void ViewScrollBar::moveScrollbarInPages(int n)
{
    setCurrentRange(visibleStart + n * visibleSize, visibleSize);
}

void ViewScrollBar::scrollToTop()
{
    setCurrentRange(limitStart, visibleSize);
}

void ViewScrollBar::scrollToBottom()
{
    setCurrentRange(limitEnd - visibleSize, visibleSize);
}

void ViewScrollBar::setButtonRepeatSpeed(int initial, int repeat, int minimum)
{
    initialDelay = initial;
    repeatDelay = repeat;
    minimumDelay = minimum;
}

// Keeps the list sorted by address, which the binary search here and in removeListener requires.
// Duplicates are ignored, and the call order doesn't follow the order of registration.
void ViewScrollBar::addListener(ViewScrollBarListener* l)
{
    if (l == nullptr)
        return;
    auto it = std::lower_bound(listeners.begin(), listeners.end(), l, std::less<>());
    if (it == listeners.end() || *it != l)
        listeners.insert(it, l);
}

void ViewScrollBar::removeListener(ViewScrollBarListener* l)
{
    auto it = std::lower_bound(listeners.begin(), listeners.end(), l, std::less<>());
    if (it != listeners.end() && *it == l)
        listeners.erase(it);
}

void ViewScrollBar::callListeners()
{
    // From the last to the first; a listener may remove itself or others meanwhile.
    int i = static_cast<int>(listeners.size()) - 1;
    while (i >= 0)
    {
        // visibleStart is read anew for each call, so if one listener moves the bar, those after
        // it receive the newer value.
        listeners[static_cast<size_t>(i)]->scrollBarMoved(this, visibleStart);
        // Capped by the present size: if the callback at i = 4 leaves two listeners, the next
        // index is min(3, 1) = 1. An emptied list gives -1 and ends the loop.
        i = juce::jmin(i - 1, static_cast<int>(listeners.size()) - 1);
    }
}

void ViewScrollBar::setOrientation(bool isVertical)
{
    if (vertical == isVertical)
        return;
    vertical = isVertical;
    if (upButton != nullptr)
        upButton->setDirection(vertical ? 0 : 3);
    if (downButton != nullptr)
        downButton->setDirection(vertical ? 2 : 1);
    updateThumbPosition();
}

void ViewScrollBar::setAutoHide(bool hide)
{
    autoHide = hide;
    updateThumbPosition();
}

int ViewScrollBar::getMinimumScrollbarThumbSize(ViewScrollBar& bar)
{
    return 2 * bar.breadth();
}

// The 2 is added to the bar's extent across its direction; resized still caps the result at half
// the length.
int ViewScrollBar::getScrollbarButtonSize(ViewScrollBar& bar)
{
    return (bar.vertical ? bar.getWidth() : bar.getHeight()) + 2;
}

// The thumb relates to the track as the visible part does to the whole range, and the remaining
// track is spread over the remaining range. For a track of 200 pixels starting at 20, limits 0 to
// 1000 and 100 visible from 450, the size is 20 and the start 20 + 180 * 450 / 900 = 110, provided
// the minimum size is no larger.
void ViewScrollBar::updateThumbPosition()
{
    const double length = limitEnd - limitStart;
    const int minimum = getMinimumScrollbarThumbSize(*this);
    // An empty range fills the track and avoids a division by zero.
    int size = length > 0.0 ? DralUtilities::saturateToInt(thumbAreaSize * visibleSize / length)
                            : thumbAreaSize;
    // Stops one pixel short of the track so that the thumb can still move: a minimum of 30 on a
    // track of 25 gives 24.
    if (size < minimum)
        size = juce::jmin(minimum, thumbAreaSize - 1);
    if (size > thumbAreaSize)
        size = thumbAreaSize;
    int start = thumbAreaStart;
    // When everything is visible the thumb stays at the start of the track, and the divisor can't
    // be zero.
    if (length > visibleSize)
        start += DralUtilities::saturateToInt((thumbAreaSize - size) * (visibleStart - limitStart) /
                                              (length - visibleSize));

    // With autoHide the bar shows only while there is something to scroll.
    setVisible(!autoHide || (length > visibleSize && visibleSize > 0.0));

    if (start != thumbStart || size != thumbSize)
    {
        // Spans the old and the new thumb plus a margin, so nothing of the old one remains. It
        // must be worked out before the two fields are overwritten.
        const int from = juce::jmin(start, thumbStart) - 4;
        const int to = juce::jmax(start + size, thumbStart + thumbSize) + 8;
        if (vertical)
            repaint(0, from, getWidth(), to - from);
        else
            repaint(from, 0, to - from, getHeight());
        thumbStart = start;
        thumbSize = size;
    }
}

// Splits the length into button, track and button. A vertical bar 16 wide and 300 long has buttons
// of 18 and a track of 264 from 18, if it passes the length test. A shorter one gets an empty
// track at its middle, where paint draws nothing.
void ViewScrollBar::resized()
{
    const int length = vertical ? getHeight() : getWidth();
    // Half the length is the cap, so the two buttons can't overlap on a short bar.
    const int buttonSize =
        upButton != nullptr ? juce::jmin(getScrollbarButtonSize(*this), length / 2) : 0;
    if (length >= 2 * breadth() + 32)
    {
        thumbAreaStart = buttonSize;
        thumbAreaSize = length - 2 * buttonSize;
    }
    else
    {
        thumbAreaStart = length / 2;
        thumbAreaSize = 0;
    }
    if (upButton != nullptr && downButton != nullptr)
    {
        const int end = thumbAreaStart + thumbAreaSize;
        if (vertical)
        {
            upButton->setBounds(0, 0, getWidth(), buttonSize);
            downButton->setBounds(0, end, getWidth(), buttonSize);
        }
        else
        {
            upButton->setBounds(0, 0, buttonSize, getHeight());
            downButton->setBounds(end, 0, buttonSize, getHeight());
        }
    }
    // Comes last because it reads the track start and size set above.
    updateThumbPosition();
}

void ViewScrollBar::paint(juce::Graphics& g)
{
    if (thumbAreaSize <= 0)
        return;
    // On a track this short only the slot is drawn; mouseDown uses the same test to refuse a drag.
    const int shown = thumbAreaSize > 2 * breadth() ? thumbSize : 0;
    if (vertical)
        drawScrollbar(g, *this, 0, thumbAreaStart, getWidth(), thumbAreaSize, true, thumbStart,
                      shown, false, false);
    else
        drawScrollbar(g, *this, thumbAreaStart, 0, thumbAreaSize, getHeight(), false, thumbStart,
                      shown, false, false);
}

// Paints in layers: the slot with two gradients, the white thumb, a shade on one half of it and a
// thin outline. The gradient points differ only across the bar, so the shading is even along its
// length.
void ViewScrollBar::drawScrollbar(juce::Graphics& g, ViewScrollBar&, int xi, int yi, int wi,
                                  int hi, bool isVertical, int thumbStartPx, int thumbSizePx, bool,
                                  bool)
{
    const float x = static_cast<float>(xi), y = static_cast<float>(yi);
    const float w = static_cast<float>(wi), h = static_cast<float>(hi);
    g.fillAll(juce::Colours::transparentBlack);

    const float slotIndent = juce::jmin(w, h) > 15.0f ? 1.0f : 0.0f;
    const float thumbIndent = slotIndent + 1.0f;
    const float ts = static_cast<float>(thumbStartPx), tsz = static_cast<float>(thumbSizePx);

    juce::Path slot;
    const float slotBreadth = isVertical ? w - 2.0f * slotIndent : h - 2.0f * slotIndent;
    slot.addRoundedRectangle(x + slotIndent, y + slotIndent, w - 2.0f * slotIndent,
                             h - 2.0f * slotIndent, slotBreadth * 0.5f);

    juce::Path thumb;
    // Without a thumb the path stays empty, and the fills and the stroke below draw nothing.
    if (thumbSizePx > 0)
    {
        if (isVertical)
            thumb.addRoundedRectangle(x + thumbIndent, ts + thumbIndent, w - 2.0f * thumbIndent,
                                      tsz - 2.0f * thumbIndent, (w - 2.0f * thumbIndent) * 0.5f);
        else
            thumb.addRoundedRectangle(ts + thumbIndent, y + thumbIndent, tsz - 2.0f * thumbIndent,
                                      h - 2.0f * thumbIndent, (h - 2.0f * thumbIndent) * 0.5f);
    }

    const juce::Colour thumbColour = juce::Colours::white;
    const juce::Colour trackA =
        thumbColour.overlaidWith(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x44)));
    const juce::Colour trackB =
        thumbColour.overlaidWith(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x19)));

    juce::Point<float> p1 = isVertical ? juce::Point<float>(x, 0.0f) : juce::Point<float>(0.0f, y);
    juce::Point<float> p2 = isVertical ? juce::Point<float>(x + 0.7f * w, 0.0f)
                                       : juce::Point<float>(0.0f, y + 0.7f * h);
    g.setGradientFill(juce::ColourGradient(trackA, p1, trackB, p2, false));
    g.fillPath(slot);

    // These two points also serve the thumb's shade further down.
    p1 = isVertical ? juce::Point<float>(x + 0.6f * w, 0.0f) : juce::Point<float>(0.0f, y + 0.6f * h);
    p2 = isVertical ? juce::Point<float>(x + w, 0.0f) : juce::Point<float>(0.0f, y + h);
    g.setGradientFill(juce::ColourGradient(juce::Colours::transparentBlack, p1,
                                           juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x19)),
                                           p2, false));
    g.fillPath(slot);

    g.setColour(thumbColour);
    g.fillPath(thumb);

    {
        // Restores the clip region at the closing brace, so the outline afterwards goes round the
        // whole thumb.
        juce::Graphics::ScopedSaveState state(g);
        if (isVertical)
            g.reduceClipRegion(xi + wi / 2, yi, wi, hi);
        else
            g.reduceClipRegion(xi, yi + hi / 2, wi, hi);
        g.setGradientFill(juce::ColourGradient(
            juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x10)), p1,
            juce::Colours::transparentBlack, p2, false));
        g.fillPath(thumb);
    }

    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x4c)));
    g.strokePath(thumb, juce::PathStrokeType(0.4f));
}

int ViewScrollBar::positionOf(const juce::MouseEvent& e) const
{
    return vertical ? e.getPosition().y : e.getPosition().x;
}

// A press beside the thumb moves one page towards it and starts the repeat, while a press on it
// prepares a drag. The position and the range start are recorded before anything moves, as
// mouseDrag measures from them.
void ViewScrollBar::mouseDown(const juce::MouseEvent& e)
{
    draggingThumb = false;
    const int position = positionOf(e);
    dragStartPosition = lastMousePosition = position;
    dragStartValue = visibleStart;
    pressed = true;
    repeatInterval = startRepeatMs;
    if (position < thumbStart)
    {
        setCurrentRange(visibleStart - visibleSize, visibleSize);
        startTimer(firstRepeatMs);
    }
    else if (position >= thumbStart + thumbSize)
    {
        setCurrentRange(visibleStart + visibleSize, visibleSize);
        startTimer(firstRepeatMs);
    }
    else
    {
        // Requiring a track longer than the thumb gives mouseDrag a divisor above zero at the time
        // of the press.
        draggingThumb = thumbAreaSize > 2 * breadth() && thumbAreaSize > thumbSize;
    }
}

void ViewScrollBar::mouseDrag(const juce::MouseEvent& e)
{
    const int position = positionOf(e);
    if (draggingThumb)
    {
        const double travel = static_cast<double>(thumbAreaSize - thumbSize);
        // Reckoned from the press and not from the previous event, so rounding doesn't add up.
        // With a track of 200, a thumb of 20, a range of 1000 and 100 visible, 18 pixels move it
        // by 18 * 900 / 180 = 90.
        setCurrentRange(dragStartValue + (position - dragStartPosition) *
                                             ((limitEnd - limitStart) - visibleSize) / travel,
                        visibleSize);
    }
    else
    {
        // Lets the repeat in timerCallback follow the pointer while the button is held.
        lastMousePosition = position;
    }
}

void ViewScrollBar::mouseUp(const juce::MouseEvent&)
{
    draggingThumb = false;
    pressed = false;
    repeatInterval = startRepeatMs;
    stopTimer();
    repaint();
}

// A turn counts ten steps per unit of delta but at least one: 0.3 gives 3, and 0.05 gives 1
// instead of 0.5. A positive delta moves towards the lower limit, and zero on the bar's own axis
// changes nothing.
void ViewScrollBar::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const double d = static_cast<double>(vertical ? wheel.deltaY : wheel.deltaX);
    double increment = 0.0;
    if (d < 0.0)
        increment = juce::jmin(10.0 * d, -1.0);
    else if (d > 0.0)
        increment = juce::jmax(10.0 * d, 1.0);
    setCurrentRange(visibleStart - increment * singleStepSize, visibleSize);
}

void ViewScrollBar::timerCallback()
{
    if (!pressed)
    {
        stopTimer();
        return;
    }
    // An empty visible part gives no page to move by.
    if (visibleSize > 0.0)
    {
        // Long ranges are crossed in bigger jumps: 5 pages give 1 page per tick, 50 give 5, 500
        // give 5 and 5000 give 5.
        const double pages = (limitEnd - limitStart) / visibleSize;
        double perTick = pages / 100.0;
        if (pages / 10.0 <= 1.0)
            perTick = 1.0;
        else if (pages / 100.0 <= 1.0)
            perTick = pages / 10.0;
        else if (pages / 1000.0 >= 1.0)
            perTick = pages / 1000.0;
        // Once the thumb has reached the pointer neither branch applies and the movement pauses,
        // but the timer runs on and resumes it if the pointer moves further away.
        if (lastMousePosition < thumbStart)
            setCurrentRange(visibleStart - perTick * visibleSize, visibleSize);
        else if (lastMousePosition > thumbStart + thumbSize)
            setCurrentRange(visibleStart + perTick * visibleSize, visibleSize);
    }
    repeatInterval = nextRepeat(repeatInterval);
    startTimer(repeatInterval);
}

// A recognised key returns true even at a limit where nothing moves, so it counts as used. Both
// arrow pairs work in either orientation, and a hidden bar takes no keys.
bool ViewScrollBar::keyPressed(const juce::KeyPress& key)
{
    if (!isVisible())
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
        setCurrentRange(visibleStart - singleStepSize, visibleSize);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
        setCurrentRange(visibleStart + singleStepSize, visibleSize);
    else if (code == juce::KeyPress::pageUpKey)
        setCurrentRange(visibleStart - visibleSize, visibleSize);
    else if (code == juce::KeyPress::pageDownKey)
        setCurrentRange(visibleStart + visibleSize, visibleSize);
    else if (code == juce::KeyPress::homeKey)
        setCurrentRange(limitStart, visibleSize);
    else if (code == juce::KeyPress::endKey)
        setCurrentRange(limitEnd - visibleSize, visibleSize);
    else
        return false;
    return true;
}
