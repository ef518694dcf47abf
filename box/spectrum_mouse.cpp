// Mouse and key events from the host: the panel is never a window, so the box
// hands it the host's events and it finds the component under the point.
#include "box/spectrum_gui.h"
#include "box/spectrum_mouse.h"

#include "box/region_scrollbar.h"
#include "box/spectrum_toolbar.h"
#include "editors/framework/container/EditorContainer.h"
#include "editors/framework/core/DralRouting.h"
#include "editors/framework/widgets/EditorResizerBar.h"

#include <algorithm>
#include <cmath>

// Each host bit is tested and mapped by itself because the two layouts differ: host 1 becomes raw
// 8, while host 8 becomes alt. So host 17 (1 + 16) comes out as command plus left button, and
// passing the number straight through would mix up the keys.
juce::ModifierKeys spectrum_juce_modifiers(long host)
{
    // Raw 8 is command on every system (JUCE folds it into ctrl off the Mac);
    // the editors read that bit.
    constexpr int command = 8;
    int flags = 0;
    if ((host & 1) != 0)
        flags |= command;
    if ((host & 2) != 0)
        flags |= juce::ModifierKeys::shiftModifier;
    if ((host & 4) != 0)
        flags |= juce::ModifierKeys::ctrlModifier;
    if ((host & 8) != 0)
        flags |= juce::ModifierKeys::altModifier;
    if ((host & 16) != 0)
        flags |= juce::ModifierKeys::leftButtonModifier;
    if ((host & 32) != 0)
        flags |= juce::ModifierKeys::rightButtonModifier;
    if ((host & 64) != 0)
        flags |= juce::ModifierKeys::middleButtonModifier;
    // One host bit sets two flags here, so the result reads as a right press with ctrl held even
    // when host bits 4 and 32 are clear.
    if ((host & 128) != 0)
        flags |= juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier;
    return juce::ModifierKeys(flags);
}

// Codes from -2 down to -54 stand for named keys; any other code passes through unchanged.
long spectrum_juce_key_code(long host)
{
    // The order is the host's numbering, so an entry may not be moved, dropped or inserted without
    // shifting every key after it. The table has 53 entries, matching the range tested below.
    static const int special[] = {
        juce::KeyPress::spaceKey,     juce::KeyPress::escapeKey,
        juce::KeyPress::returnKey,    juce::KeyPress::tabKey,
        juce::KeyPress::deleteKey,    juce::KeyPress::backspaceKey,
        juce::KeyPress::insertKey,    juce::KeyPress::upKey,
        juce::KeyPress::downKey,      juce::KeyPress::leftKey,
        juce::KeyPress::rightKey,     juce::KeyPress::pageUpKey,
        juce::KeyPress::pageDownKey,  juce::KeyPress::homeKey,
        juce::KeyPress::endKey,       juce::KeyPress::F1Key,
        juce::KeyPress::F2Key,        juce::KeyPress::F3Key,
        juce::KeyPress::F4Key,        juce::KeyPress::F5Key,
        juce::KeyPress::F6Key,        juce::KeyPress::F7Key,
        juce::KeyPress::F8Key,        juce::KeyPress::F9Key,
        juce::KeyPress::F10Key,       juce::KeyPress::F11Key,
        juce::KeyPress::F12Key,       juce::KeyPress::F13Key,
        juce::KeyPress::F14Key,       juce::KeyPress::F15Key,
        juce::KeyPress::F16Key,       juce::KeyPress::numberPad0,
        juce::KeyPress::numberPad1,   juce::KeyPress::numberPad2,
        juce::KeyPress::numberPad3,   juce::KeyPress::numberPad4,
        juce::KeyPress::numberPad5,   juce::KeyPress::numberPad6,
        juce::KeyPress::numberPad7,   juce::KeyPress::numberPad8,
        juce::KeyPress::numberPad9,   juce::KeyPress::numberPadAdd,
        juce::KeyPress::numberPadSubtract, juce::KeyPress::numberPadMultiply,
        juce::KeyPress::numberPadDivide,   juce::KeyPress::numberPadSeparator,
        juce::KeyPress::numberPadDecimalPoint, juce::KeyPress::numberPadEquals,
        juce::KeyPress::numberPadDelete, juce::KeyPress::playKey,
        juce::KeyPress::stopKey,      juce::KeyPress::fastForwardKey,
        juce::KeyPress::rewindKey};
    // Code -2 gives index 0, the space key; -17 gives index 15, F1; -54 gives index 52, the last
    // entry. The range and the table's length must change together.
    if (host <= -2 && host >= -54)
        return special[-host - 2];
    return host;
}

namespace
{

using Kind = SpectrumRouteKind;

// What the part under the pointer declares: a part of the panel to the box, a
// split bar to the editors' routing.
Kind kindOf(juce::Component* c)
{
    // The part's own declaration wins; the editors' routing is asked only about components that
    // are not SpectrumRoutable.
    if (const auto* part = dynamic_cast<const SpectrumRoutable*>(c))
        return part->getSpectrumRouteKind();
    return dralRouteKindOf(c) == DralRouteKind::resizerBar ? Kind::resizer : Kind::other;
}

} // namespace

// Finds the deepest component under a panel point, or null when the point is off the panel. Unlike
// JUCE's own search it does not ask whether the panel itself is visible; the children are still
// asked by JUCE's rules.
juce::Component* SpectrumGUI::getComponentAt(int x, int y)
{
    // The right and bottom edges are outside: on a panel 400 wide, x = 399 is on it and x = 400 is
    // not.
    if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight() || !hitTest(x, y))
        return nullptr;
    // JUCE keeps the front child last, so counting down lets the front one win where children
    // overlap.
    for (int i = getNumChildComponents() - 1; i >= 0; --i)
    {
        juce::Component* child = getChildComponent(i);
        const juce::Point<int> local = child->getLocalPoint(this, juce::Point<int>(x, y));
        if (juce::Component* c = child->getComponentAt(local))
            return c;
    }
    // No child took the point, so it belongs to the panel itself and not to nobody; null is kept
    // for points off the panel.
    return this;
}

// Builds a JUCE event by hand. Both points come in panel coordinates and are turned into the
// target's: for a target at (0, 300), panel point (10, 305) becomes (10, 5). The click count is 1
// in every event made here, double clicks included, so a receiver cannot tell them apart by it.
juce::MouseEvent SpectrumGUI::madeEvent(juce::Component* target, juce::Point<float> panelPoint,
                                        juce::ModifierKeys mods, juce::Time eventTime,
                                        juce::Point<float> downPanelPoint, juce::Time downTime,
                                        bool dragged)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(),
                            target->getLocalPoint(this, panelPoint), mods, 1.0f,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, target, this, eventTime,
                            target->getLocalPoint(this, downPanelPoint), downTime, 1, dragged);
}

// Sends one host event to the part that should have it and returns whether that part took it or
// reported a change. What must last between calls is held in the press members and in the caller's
// flags, which are written through the pointers in boxFlags, so those must all be valid.
bool SpectrumGUI::routeMouse(SpectrumMouse what, double boxX, double boxY, long modifiers,
                             double dx, double dy, const SpectrumMouseFlags& boxFlags)
{
    // Pixels far off the panel are held where JUCE's coordinates (and int) reach.
    auto limited = [](double v)
    {
        const double far = DralUtilities::pixelLimit;
        // NaN needs its own test, since turning it into an int below would be undefined.
        return std::isnan(v) ? 0.0 : std::max(-far, std::min(v, far));
    };
    const double x = limited(boxX);
    const double y = limited(boxY);
    const juce::ModifierKeys mods = spectrum_juce_modifiers(modifiers);
    const juce::Point<float> point(static_cast<float>(x), static_cast<float>(y));
    // The cast cuts toward zero, so x = -0.4 becomes 0 and still counts as on the panel, while
    // point keeps the fraction.
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    // Read before the switch, so it is the press recorded by an earlier call; drags and releases
    // measure from it.
    const juce::Point<float> pressPoint(static_cast<float>(pressX), static_cast<float>(pressY));
    auto event = [&](juce::Component* target, juce::Time time, juce::Time downTime,
                     bool dragged = false)
    { return madeEvent(target, point, mods, time, point, downTime, dragged); };
    // The press position equals the current one, so the receiver sees no distance moved. Both
    // times are pressTime, which is why recordPress has to run before this where a new press is to
    // be timed.
    auto pressEvent = [&](juce::Component* target, bool dragged = false)
    { return event(target, pressTime, pressTime, dragged); };
    auto nowEvent = [&](juce::Component* target)
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return event(target, now, now);
    };
    juce::Component* strip = regionScrollbar != nullptr ? regionScrollbar->getScrollbar() : nullptr;
    // Rows above the bar's top belong to the vector container and the rest to the history
    // container: with the bar at 300, row 299 is vector and row 300 is history. Without a bar
    // everything is vector.
    const bool vectorSide = resizerBar == nullptr || iy < resizerBar->getY();
    EditorContainer* side = vectorSide ? vectorContainer.get() : historyContainer.get();
    auto local = [&](juce::Component* c) { return c->getLocalPoint(this, point).toInt(); };
    // A held drag can run below or above the vector container, so its y is kept within 0 and the
    // height, both included: with height 300, y = 340 becomes 300. The x is left as it is.
    auto clampedY = [&](int ly)
    { return juce::jlimit(0, vectorContainer->getHeight(), ly); };
    auto recordPress = [&]()
    {
        pressX = ix;
        pressY = iy;
        pressTime = juce::Time::getCurrentTime();
    };

    switch (what)
    {
    case SpectrumMouse::down:
    {
        // A press off the panel returns before any press state is touched.
        juce::Component* c = getComponentAt(ix, iy);
        if (c == nullptr)
            return false;
        bool changed = false;
        switch (kindOf(c))
        {
        // These get the press but leave the result false; their release is what reports a change.
        case Kind::chooser:
        case Kind::toggle: c->mouseDown(pressEvent(c)); break;
        case Kind::toolbar:
            recordPress();
            toolbar->mouseDown(pressEvent(toolbar.get()));
            changed = true;
            break;
        case Kind::resizer:
            recordPress();
            *boxFlags.resizerPressed = 1;
            // The flag set above keeps later drags with the bar, even once the pointer has run
            // ahead of it.
            resizerBar->mouseDown(pressEvent(resizerBar.get()));
            changed = true;
            break;
        case Kind::regionContainer: break;
        case Kind::region:
            *boxFlags.regionHovered = 1;
            // From here to the release the strip owns the mouse, wherever the pointer goes.
            regionPressed = true;
            recordPress();
            strip->mouseDown(pressEvent(strip));
            changed = true;
            break;
        case Kind::other:
        {
            const juce::Point<int> p = local(side);
            if (!vectorSide)
                side->setCursorVisible(1);
            // The vector container holds the press only if it reports a change; otherwise the side
            // under the pointer decides where each drag goes.
            changed = side->setMouseDown(p.x, p.y, mods) != 0;
            if (vectorSide && changed)
                *boxFlags.vectorPressed = 1;
            break;
        }
        }
        // Remembered so that a release off the panel still has a receiver.
        pressedComponent = c;
        return changed;
    }
    // No component is looked up here, so a drag goes on when the pointer leaves the panel. The
    // order of the tests is the order of ownership: strip, bar, then the containers.
    case SpectrumMouse::drag:
    {
        const juce::Time now = juce::Time::getCurrentTime();
        if (regionPressed && strip != nullptr)
        {
            strip->mouseDrag(madeEvent(strip, point, mods, now, pressPoint, pressTime, false));
            return true;
        }
        if (*boxFlags.resizerPressed != 0)
        {
            // Both points are converted with the bar's present position, so their difference stays
            // true while the bar moves: a press at y = 300 and a pointer at y = 320 give 20.
            resizerBar->mouseDrag(
                madeEvent(resizerBar.get(), point, mods, now, pressPoint, pressTime, true));
            return true;
        }
        if (*boxFlags.vectorPressed != 0 || vectorSide)
        {
            const juce::Point<int> p = local(vectorContainer.get());
            return vectorContainer->setMouseDrag(p.x, clampedY(p.y), mods) != 0;
        }
        const juce::Point<int> p = local(historyContainer.get());
        return historyContainer->setMouseDrag(p.x, p.y, mods) != 0;
    }
    case SpectrumMouse::up:
    {
        // A press held by the strip ends here, before any lookup; the hold is released even if the
        // strip is gone by then.
        if (regionPressed)
        {
            if (strip != nullptr)
            {
                const juce::Time now = juce::Time::getCurrentTime();
                strip->mouseUp(madeEvent(strip, point, mods, now, pressPoint, pressTime, false));
            }
            regionPressed = false;
            return true;
        }
        juce::Component* c = getComponentAt(ix, iy);
        // Lets a chooser pressed on the panel and released outside it still get its mouseUp and
        // not stay pressed.
        if (c == nullptr)
            c = pressedComponent.getComponent();
        bool changed = false;
        // With nothing under the pointer and nothing remembered, the release reaches nobody, but
        // the flags below are still cleared.
        if (c != nullptr)
        {
            const Kind kind = kindOf(c);
            if (kind == Kind::chooser || kind == Kind::toggle || kind == Kind::resizer)
            {
                c->mouseUp(pressEvent(c));
                changed = true;
            }
            else if (*boxFlags.vectorPressed != 0 || vectorSide)
            {
                *boxFlags.vectorPressed = 0;
                const juce::Point<int> p = local(vectorContainer.get());
                changed = vectorContainer->setMouseUp(p.x, clampedY(p.y), mods) != 0;
            }
            else
            {
                // Undoes the setCursorVisible(1) made by a press on the history side.
                historyContainer->setCursorVisible(0);
                const juce::Point<int> p = local(historyContainer.get());
                changed = historyContainer->setMouseUp(p.x, p.y, mods) != 0;
            }
        }
        *boxFlags.resizerPressed = 0;
        *boxFlags.vectorPressed = 0;
        pressedComponent = nullptr;
        return changed;
    }
    case SpectrumMouse::enter:
    {
        juce::Component* c = getComponentAt(ix, iy);
        if (c == nullptr)
            return false;
        switch (kindOf(c))
        {
        case Kind::resizer: c->mouseEnter(pressEvent(c)); return true;
        case Kind::regionContainer: return false;
        case Kind::region:
            // Raising the flag after this lets the first move off the strip know that it owes the
            // strip a mouseExit.
            c->mouseEnter(nowEvent(c));
            *boxFlags.regionHovered = 1;
            return true;
        default:
        {
            const juce::Point<int> p = local(side);
            return side->setMouseEnter(p.x, p.y, mods) != 0;
        }
        }
    }
    case SpectrumMouse::exit:
    {
        juce::Component* c = getComponentAt(ix, iy);
        if (c == nullptr)
        {
            // Off the panel there is no component to ask, so the flag alone tells whether the bar
            // still has to be told that the pointer left.
            if (*boxFlags.resizerHovered == 0)
                return false;
            resizerBar->mouseExit(pressEvent(resizerBar.get()));
            *boxFlags.resizerHovered = 0;
            return true;
        }
        switch (kindOf(c))
        {
        case Kind::resizer: c->mouseExit(pressEvent(c)); return true;
        case Kind::regionContainer: return false;
        case Kind::region: c->mouseExit(nowEvent(c)); return true;
        default:
            if (vectorSide)
            {
                const juce::Point<int> p = local(vectorContainer.get());
                return vectorContainer->setMouseExit(p.x, p.y, mods) != 0;
            }
            // The lookup returns the deepest component, so this holds only where no child of the
            // history container covers the point. The vector side has no such test.
            if (c == historyContainer.get())
            {
                const juce::Point<int> p = local(historyContainer.get());
                return historyContainer->setMouseExit(p.x, p.y, mods) != 0;
            }
            return false;
        }
    }
    // Moves also make up the enter and exit calls: the hover flags tell where the last move was,
    // and a change of part is worked out from them.
    case SpectrumMouse::move:
    {
        juce::Component* c = getComponentAt(ix, iy);
        if (c == nullptr)
            return false;
        switch (kindOf(c))
        {
        case Kind::resizer:
            // The first move onto the bar becomes a mouseEnter, and only the following ones are
            // moves.
            if (*boxFlags.resizerHovered == 0)
            {
                resizerBar->mouseEnter(pressEvent(c));
                *boxFlags.resizerHovered = 1;
            }
            else
                c->mouseMove(pressEvent(c));
            return true;
        case Kind::regionContainer: return false;
        case Kind::region:
            c->mouseMove(nowEvent(c));
            *boxFlags.regionHovered = 1;
            return true;
        default:
        {
            // The move that leaves the strip is spent on its mouseExit; the container hears only
            // from the next one.
            if (*boxFlags.regionHovered != 0)
            {
                if (strip != nullptr)
                    strip->mouseExit(nowEvent(strip));
                *boxFlags.regionHovered = 0;
                return false;
            }
            bool left = false;
            if (*boxFlags.resizerHovered != 0)
            {
                resizerBar->mouseExit(pressEvent(c));
                *boxFlags.resizerHovered = 0;
                // Leaving the bar counts as a change even when the container reports none.
                left = true;
            }
            const juce::Point<int> p = local(side);
            return side->setMouseMove(p.x, p.y, mods) != 0 || left;
        }
        }
    }
    case SpectrumMouse::wheel:
    {
        juce::Component* c = getComponentAt(ix, iy);
        if (c == nullptr)
            return false;
        const Kind kind = kindOf(c);
        if (kind == Kind::regionContainer)
            return false;
        if (kind == Kind::region)
        {
            // The strip is a JUCE component and takes the deltas as wheel details; the containers
            // below take dx and dy as plain numbers.
            juce::MouseWheelDetails wheel;
            wheel.deltaX = static_cast<float>(dx);
            wheel.deltaY = static_cast<float>(dy);
            wheel.isReversed = false;
            wheel.isSmooth = true;
            wheel.isInertial = false;
            c->mouseWheelMove(nowEvent(c), wheel);
            return true;
        }
        const juce::Point<int> p = local(side);
        return side->setMouseWheel(p.x, p.y, mods, dx, dy) != 0;
    }
    case SpectrumMouse::doubleClick:
    {
        juce::Component* c = getComponentAt(ix, iy);
        if (c == nullptr)
            return false;
        switch (kindOf(c))
        {
        case Kind::regionContainer: return false;
        case Kind::resizer: c->mouseDoubleClick(pressEvent(c)); return true;
        case Kind::region:
            // Renewed first because pressEvent stamps the event with it, so the double click
            // carries the present time and not that of an older press.
            pressTime = juce::Time::getCurrentTime();
            c->mouseDoubleClick(pressEvent(c));
            return true;
        default:
        {
            const juce::Point<int> p = local(side);
            return side->setMouseDblClick(p.x, p.y, mods) != 0;
        }
        }
    }
    case SpectrumMouse::dragDelta:
    {
        // The deltas go to the container that holds the press.
        EditorContainer* holder =
            *boxFlags.vectorPressed != 0 ? vectorContainer.get() : historyContainer.get();
        // Here ix and iy are distances, not a position, so they are not converted to the
        // container's coordinates and the pointer's side is not consulted. They are cut to whole
        // pixels: a delta of 0.9 arrives as 0.
        return holder->setMouseDragDelta(ix, iy, mods) != 0;
    }
    }
    // Every listed case returns by itself, so only a value outside them gets here.
    return false;
}

// The vector container is asked first, and the history container sees only the keys that the first
// did not take. The character is passed on untranslated, unlike the code and the modifiers.
bool SpectrumGUI::routeKey(long code, long modifiers, long character)
{
    const long key = spectrum_juce_key_code(code);
    const juce::ModifierKeys mods = spectrum_juce_modifiers(modifiers);
    if (vectorContainer->setKeyPressed(key, character, mods))
        return true;
    return historyContainer->setKeyPressed(key, character, mods);
}
