/*
 * Turns the host's mouse and key input into JUCE events and delivers them to components or, for
 * views, to the current tool. A press records its target in pressedComponent, which drags,
 * releases, wheel turns and keys then address wherever the pointer is. Moves work from the hovered
 * slots and mouseOverToolbar, which remember what was entered so that it can be sent its exit
 * later. The mouse entry points return an int: for views it is mostly the tool's state, otherwise
 * a small code for how the input was taken. Each entry point also passes its modifiers to
 * checkModifiersChange, which reports the differences from the last call.
 */
#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/container/EditorContainerWidgets.h"
#include "editors/framework/core/DralRouting.h"
#include "editors/framework/widgets/EditorTabbedButtonBar.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"

#include <climits>

// The host never shows the container in a window: it sends points and modifier bits, and
// these entry points find the component under the point and call its handlers directly.
// Views never get the events themselves: the current tool does, as it listens to them.
// Each component says what it is (DralRouting.h); the class names play no part.

namespace
{
// The kind the routing gives a component. A view must really be an editor: the tool works
// on the event's component as one.
DralRouteKind routeKindOf(juce::Component* c)
{
    const DralRouteKind kind = dralRouteKindOf(c);
    if (kind == DralRouteKind::view && dynamic_cast<DralEditor*>(c) == nullptr)
        return DralRouteKind::other;
    return kind;
}

bool isRoutedView(juce::Component* c)
{
    return routeKindOf(c) == DralRouteKind::view;
}

juce::Point<int> at(int x, int y)
{
    return {x, y};
}
} // namespace

juce::Component* EditorContainer::getComponentAt(int x, int y)
{
    // As unsigned, a negative coordinate becomes huge (-1 turns into 4294967295), so one
    // comparison rejects points on both sides.
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(getWidth()) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(getHeight()) || !hitTest(x, y))
        return nullptr;
    // JUCE keeps the frontmost child last, so counting down lets the topmost component win where
    // several overlap. Each child is asked in its own coordinates.
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        juce::Component* child = getChildComponent(i);
        if (juce::Component* found = child->getComponentAt(x - child->getX(), y - child->getY()))
            return found;
    }
    return this;
}

juce::MouseEvent EditorContainer::makeEvent(juce::Component* target, int x, int y,
                                            juce::ModifierKeys mods, juce::Time eventTime,
                                            juce::Point<int> down, juce::Time downTime,
                                            bool dragged)
{
    // x, y and down arrive in container pixels and must be converted, because handlers read
    // positions relative to the event's component. The container stays in the event as the
    // original component.
    const juce::Point<float> position = target->getLocalPoint(this, at(x, y).toFloat());
    const juce::Point<float> downPosition = target->getLocalPoint(this, down.toFloat());
    return juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, target, this,
        eventTime, downPosition, downTime, 1, dragged);
}

int EditorContainer::toolState() const
{
    return currentToolListener != nullptr ? currentToolListener->getState() : 0;
}

// The state is read after the handler has run, so it reflects what the event did. With no tool the
// answer is 0.
int EditorContainer::toTool(const std::function<void(EditorTool&)>& handle)
{
    if (currentToolListener == nullptr)
        return 0;
    handle(*currentToolListener);
    return toolState();
}

// Gives a usable target for any point: outside the container, or where the hit test fails, the
// container itself stands in.
juce::Component* EditorContainer::componentAtOrSelf(int x, int y)
{
    juce::Component* c = getComponentAt(x, y);
    return c != nullptr ? c : this;
}

// ---------------------------------------------------------------- press, drag, release

int EditorContainer::setMouseDown(int x, int y, juce::ModifierKeys mods)
{
    // JUCE components may be used off the message thread only under this lock, and the handlers
    // called below work on components.
    const juce::MessageManagerLock lock;
    mouseDownTime = juce::Time::getCurrentTime();
    // The press point is kept as the origin for later drags, while lastMouseX and lastMouseY are
    // the running position that setMouseDragDelta adds to.
    mouseDownX = lastMouseX = x;
    mouseDownY = lastMouseY = y;
    juce::Component* target = componentAtOrSelf(x, y);
    // Stays set after the release, so wheel turns and keys go to the component pressed last.
    pressedComponent = target;
    checkModifiersChange(mods);
    const juce::MouseEvent e =
        makeEvent(target, x, y, mods, mouseDownTime, at(x, y), mouseDownTime, false);

    switch (routeKindOf(target))
    {
    case DralRouteKind::tabButton:
        // The tab is clicked on the press itself, with no wait for the release.
        if (auto* tab = dynamic_cast<EditorTabBarButton*>(target))
            tab->clicked(mods);
        return 1;
    case DralRouteKind::tabArrowButton:
        if (auto* arrow = dynamic_cast<TabBarArrowButton*>(target))
            arrow->setMousePressed(true);
        return 1;
    case DralRouteKind::view:
        if (currentToolListener != nullptr)
            currentToolListener->mouseDown(e);
        return 2;
    case DralRouteKind::deleteTabButton:
    case DralRouteKind::viewToolbar:
        // Its own handler, reported as a press on a view.
        target->mouseDown(e);
        return 2;
    default:
        target->mouseDown(e);
        return 1;
    }
}

int EditorContainer::dragTo(int x, int y, juce::ModifierKeys mods, juce::Time now)
{
    // The pressed component keeps the drag even when the pointer leaves it. Only when there is
    // none, or it is gone, does the point decide.
    juce::Component* target = pressedComponent.get();
    if (target == nullptr)
        target = componentAtOrSelf(x, y);
    // Carries the point and time of the press, so a handler can measure how far and how long the
    // drag has gone.
    const juce::MouseEvent e =
        makeEvent(target, x, y, mods, now, at(mouseDownX, mouseDownY), mouseDownTime, true);
    checkModifiersChange(mods);
    if (isRoutedView(target))
        return toTool([&](EditorTool& tool) { tool.mouseDrag(e); });
    target->mouseDrag(e);
    return 1;
}

int EditorContainer::setMouseDrag(int x, int y, juce::ModifierKeys mods)
{
    const juce::MessageManagerLock lock;
    return dragTo(x, y, mods, juce::Time::getCurrentTime());
}

int EditorContainer::setMouseDragDelta(int dx, int dy, juce::ModifierKeys mods)
{
    const juce::MessageManagerLock lock;
    const juce::Time now = juce::Time::getCurrentTime();
    // Deltas may come saturated: the sum is taken in 64 bits and held where
    // JUCE's coordinates reach.
    const int x = DralUtilities::limitPixel(static_cast<int64_t>(lastMouseX) + dx);
    const int y = DralUtilities::limitPixel(static_cast<int64_t>(lastMouseY) + dy);
    const int result = dragTo(x, y, mods, now);
    // The limited position is what gets stored. After a press at x = 100, deltas of 5 and -2 give
    // 105 and then 103; once a limit is reached, a delta the other way takes effect at once.
    lastMouseX = x;
    lastMouseY = y;
    return result;
}

int EditorContainer::setMouseUp(int x, int y, juce::ModifierKeys mods)
{
    const juce::MessageManagerLock lock;
    const juce::Time now = juce::Time::getCurrentTime();
    // Goes to the component that took the press, wherever the pointer was let go. If that is gone,
    // the container takes the release, with no search under the point as in dragTo.
    juce::Component* target = pressedComponent.get();
    if (target == nullptr)
        target = this;
    const juce::MouseEvent e = makeEvent(target, x, y, mods, now, at(x, y), mouseDownTime, true);
    checkModifiersChange(mods);
    const DralRouteKind kind = routeKindOf(target);
    if (kind == DralRouteKind::view)
        return toTool([&](EditorTool& tool) { tool.mouseUp(e); });
    if (kind == DralRouteKind::tabArrowButton)
    {
        if (auto* arrow = dynamic_cast<TabBarArrowButton*>(target))
            arrow->setMousePressed(false);
        return 1;
    }
    target->mouseUp(e);
    return 1;
}

int EditorContainer::setMouseWheel(int x, int y, juce::ModifierKeys mods, double deltaX,
                                   double deltaY)
{
    const juce::MessageManagerLock lock;
    const juce::Time now = juce::Time::getCurrentTime();
    // The wheel acts on the component pressed last, not on the one under the pointer; x and y are
    // still converted to that component's pixels.
    juce::Component* target = pressedComponent.get();
    if (target == nullptr)
        target = this;
    const juce::MouseEvent e = makeEvent(target, x, y, mods, now, at(x, y), now, true);
    juce::MouseWheelDetails wheel;
    wheel.deltaX = static_cast<float>(deltaX);
    wheel.deltaY = static_cast<float>(deltaY);
    wheel.isReversed = false;
    wheel.isSmooth = true;
    wheel.isInertial = false;
    checkModifiersChange(mods);
    if (isRoutedView(target))
        return toTool([&](EditorTool& tool) { tool.mouseWheelMove(e, wheel); });
    target->mouseWheelMove(e, wheel);
    // A part's wheel handler scrolls or zooms what is shown; the container itself has none.
    return target != this ? 1 : 0;
}

int EditorContainer::setMouseDblClick(int x, int y, juce::ModifierKeys mods)
{
    const juce::MessageManagerLock lock;
    const juce::Time now = juce::Time::getCurrentTime();
    juce::Component* target = componentAtOrSelf(x, y);
    // A double click also chooses the component that later keys and wheel turns reach.
    pressedComponent = target;
    const juce::MouseEvent e = makeEvent(target, x, y, mods, now, at(x, y), now, true);
    checkModifiersChange(mods);
    if (isRoutedView(target))
        return toTool([&](EditorTool& tool) { tool.mouseDoubleClick(e); });
    target->mouseDoubleClick(e);
    // A part's double click fits bounds or resets the zoom; the container itself has none.
    return target != this ? 1 : 0;
}

int EditorContainer::setMouseEnter(int x, int y, juce::ModifierKeys mods)
{
    const juce::MessageManagerLock lock;
    const juce::Time now = juce::Time::getCurrentTime();
    juce::Component* target = componentAtOrSelf(x, y);
    const juce::MouseEvent e = makeEvent(target, x, y, mods, now, at(x, y), mouseDownTime, true);
    checkModifiersChange(mods);
    // What the pointer entered is hovered, as after a move onto it: the move or leave that
    // follows finds it and leaves it (a retractable bar opened by the enter closes again).
    switch (routeKindOf(target))
    {
    case DralRouteKind::view:
        hoveredEditor = target;
        return toTool([&](EditorTool& tool) { tool.mouseEnter(e); });
    case DralRouteKind::toolbar:
        mouseOverToolbar = true;
        target->mouseEnter(e);
        // The bar's enter handler must run first, since it may be what asks for the redraw.
        return toolbar != nullptr && toolbar->needsRedraw ? 1 : 0;
    case DralRouteKind::textField:
        hoveredTextField = target;
        break;
    case DralRouteKind::resizerBar:
        hoveredResizerBar = target;
        break;
    case DralRouteKind::rowsToolbar:
        hoveredRowsToolbar = target;
        break;
    case DralRouteKind::tabButton:
        hoveredTabButton = target;
        break;
    case DralRouteKind::deleteTabButton:
        hoveredDeleteTabButton = target;
        break;
    // Kinds without a slot of their own, such as arrow buttons, view tool bars and the container
    // itself, share this one.
    default:
        hoveredOtherComponent = target;
        break;
    }
    target->mouseEnter(e);
    return 0;
}

// ---------------------------------------------------------------- hovering

int EditorContainer::leaveView(juce::Component* target, int x, int y, juce::ModifierKeys mods,
                               juce::Time now, bool oldViewCoordinates)
{
    juce::Component* old = hoveredEditor.get();
    // -1 tells the caller that no view was hovered, which a tool state of 0 could not.
    if (old == nullptr)
        return -1;
    // Only the position changes space with this choice. The event's component is the old view
    // either way, so the tool knows which view was left.
    juce::Component* space = oldViewCoordinates ? old : target;
    const juce::Point<float> position = space->getLocalPoint(this, at(x, y).toFloat());
    const juce::MouseEvent e(
        juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, old, this, now,
        position, now, 1, true);
    // Cleared before the tool runs, so a call back into the container during the exit does not
    // leave the same view twice.
    hoveredEditor = nullptr;
    return toTool([&](EditorTool& tool) { tool.mouseExit(e); });
}

// Passes the caller's result through and raises only a 0: with a retractable bar 0 becomes 1,
// while a tool state of 2 stays 2.
int EditorContainer::leaveToolbar(const juce::MouseEvent& e, int result)
{
    if (!mouseOverToolbar)
        return result;
    // Where the pointer now is, in the bar's own pixels: it tells the bar it is off it.
    if (toolbar != nullptr)
        toolbar->mouseExit(e.getEventRelativeTo(toolbar.get()));
    mouseOverToolbar = false;
    if (result == 0 && ((toolbar != nullptr && toolbar->needsRedraw) ||
                        parts.toolbarVisibility == DralTypes::toolbar_retractable))
        result = 1;
    return result;
}

// The flags choose which kinds are left. A caller passes false for the kind it has just entered,
// or the new component would get its exit at once. The answer is 1 if at least one was left.
int EditorContainer::leaveOthers(const juce::MouseEvent& e, bool textField, bool resizer,
                                 bool rowsToolbar, bool tabButton)
{
    int result = 0;
    auto leave = [&](juce::WeakReference<juce::Component>& slot, bool wanted)
    {
        if (!wanted)
            return;
        if (juce::Component* c = slot.get())
        {
            // Emptied before the handler is called, so the exit is sent once even if the handler
            // leads back here.
            slot = nullptr;
            c->mouseExit(e);
            result = 1;
        }
    };
    leave(hoveredTextField, textField);
    leave(hoveredResizerBar, resizer);
    leave(hoveredRowsToolbar, rowsToolbar);
    leave(hoveredTabButton, tabButton);
    return result;
}

int EditorContainer::setMouseMove(int x, int y, juce::ModifierKeys mods)
{
    const juce::MessageManagerLock lock;
    const juce::Time now = juce::Time::getCurrentTime();
    juce::Component* target = componentAtOrSelf(x, y);
    checkModifiersChange(mods);
    const juce::MouseEvent e = makeEvent(target, x, y, mods, now, at(x, y), now, true);
    const DralRouteKind kind = routeKindOf(target);
    // Exit handlers of other components run before some of the calls on target and could delete
    // it; this reference turns null in that case.
    const juce::WeakReference<juce::Component> alive(target);
    int result = 0;
    auto leaveViewInto = [&](bool oldViewCoordinates)
    {
        // A view left quietly does not undo what the part entered asked for.
        const int state = leaveView(target, x, y, mods, now, oldViewCoordinates);
        if (state > 0)
            result = state;
    };
    auto leaveRest = [&](bool textField, bool resizer, bool rowsToolbar, bool tabButton)
    {
        if (leaveOthers(e, textField, resizer, rowsToolbar, tabButton) != 0)
            result = 1;
    };

    if (kind == DralRouteKind::toolbar)
    {
        juce::Component* bar = toolbar != nullptr ? toolbar.get() : target;
        bool entered = false;
        if (!mouseOverToolbar)
        {
            mouseOverToolbar = true;
            bar->mouseEnter(e);
            entered = true;
        }
        bar->mouseMove(e);
        const bool redraw = toolbar != nullptr && toolbar->needsRedraw;
        // Arriving on the bar counts as a change even if the bar asks for no redraw; later moves
        // count only when it does.
        result = redraw || entered ? 1 : 0;
        // The exits come last and can replace the result: a tool state of 3 from the view left
        // becomes the answer, and turns into 1 if one of the other slots is left as well.
        leaveViewInto(false);
        leaveRest(true, true, true, true);
        return result;
    }
    if (kind == DralRouteKind::rowsToolbar)
    {
        // Only the arrival is passed on. Further moves over it return 0 until one of the other
        // branches empties the slot through leaveOthers.
        if (hoveredRowsToolbar.get() != nullptr)
            return 0;
        hoveredRowsToolbar = target;
        target->mouseEnter(e);
        return 1;
    }
    if (kind == DralRouteKind::view)
    {
        // Holds the tool's state after the enter, so it is not lost when the move that follows
        // yields 0: enter 2 and move 0 return 2.
        int previous = 0;
        if (hoveredEditor.get() != target)
        {
            // The old view is left before the new one is entered, so the tool sees exit, then
            // enter, then move. The state after the exit is not used.
            leaveView(target, x, y, mods, now, false);
            hoveredEditor = target;
            if (currentToolListener != nullptr)
                currentToolListener->mouseEnter(e);
            previous = toolState();
        }
        if (currentToolListener != nullptr)
            currentToolListener->mouseMove(e);
        const int state = toolState();
        result = state != 0 ? state : previous;
        result = leaveToolbar(e, result);
        leaveRest(true, true, true, true);
        return result;
    }
    // An empty slot means arrival: the target gets mouseEnter and the result is 1. A filled one
    // means the pointer was already there: mouseMove and 0.
    auto hoverSlot = [&](juce::WeakReference<juce::Component>& slot)
    {
        if (slot.get() != nullptr)
        {
            target->mouseMove(e);
            result = 0;
        }
        else
        {
            slot = target;
            target->mouseEnter(e);
            result = 1;
        }
    };
    if (kind == DralRouteKind::textField)
    {
        hoverSlot(hoveredTextField);
        result = leaveToolbar(e, result);
        leaveViewInto(false);
        // The first flag is false because hoverSlot has just filled that slot.
        leaveRest(false, true, true, true);
        return result;
    }
    if (kind == DralRouteKind::resizerBar)
    {
        hoverSlot(hoveredResizerBar);
        result = leaveToolbar(e, result);
        leaveViewInto(false);
        leaveRest(true, false, true, true);
        return result;
    }
    if (kind == DralRouteKind::tabButton)
    {
        // Tabs lie side by side, so the pointer can pass straight from one to the next. Comparing
        // components, not just testing for a filled slot, lets the old tab get its exit before the
        // new one is entered.
        juce::Component* old = hoveredTabButton.get();
        if (old == target)
        {
            target->mouseMove(e);
        }
        else
        {
            if (old != nullptr)
                old->mouseExit(e);
            hoveredTabButton = target;
            if (alive.get() != nullptr)
                target->mouseEnter(e);
        }
        // The pointer is back on a tab, so a delete button it was on is left here; leaveOthers
        // does not handle that slot.
        if (juce::Component* cross = hoveredDeleteTabButton.get())
        {
            hoveredDeleteTabButton = nullptr;
            cross->mouseExit(e);
        }
        // The returned value is not needed, as a move over a tab answers at least 1 anyway.
        leaveToolbar(e, 1);
        result = 1;
        leaveViewInto(false);
        leaveRest(true, false, true, false);
        return result;
    }
    // Nothing else is left here, so a tab hovered before stays hovered while the pointer is on its
    // delete button.
    if (kind == DralRouteKind::deleteTabButton)
    {
        if (hoveredDeleteTabButton.get() != nullptr)
        {
            target->mouseMove(e);
        }
        else
        {
            hoveredDeleteTabButton = target;
            target->mouseEnter(e);
        }
        return 2;
    }
    // The remaining kinds, the container's bare area among them, are told apart by component: the
    // old one gets its exit, then the new one its enter.
    if (hoveredOtherComponent.get() != target)
    {
        if (juce::Component* old = hoveredOtherComponent.get())
            old->mouseExit(e);
        hoveredOtherComponent = target;
        if (alive.get() != nullptr)
            target->mouseEnter(e);
    }
    if (alive.get() != nullptr)
        target->mouseMove(e);
    result = leaveToolbar(e, 0);
    // Here the tool gets the exit position in the old view's own pixels, while the other branches
    // give it in the target's.
    leaveViewInto(true);
    leaveRest(true, true, true, true);
    return result;
}

int EditorContainer::setMouseExit(int x, int y, juce::ModifierKeys mods)
{
    const juce::MessageManagerLock lock;
    const juce::Time now = juce::Time::getCurrentTime();
    checkModifiersChange(mods);
    int result = 0;
    // Each receiver needs an event of its own, because the position is relative to the component
    // that gets it.
    auto eventFor = [&](juce::Component* receiver)
    { return makeEvent(receiver, x, y, mods, now, at(x, y), now, true); };
    // Off the container, even where the host last saw the pointer on the tool bar.
    if (mouseOverToolbar && toolbar != nullptr)
    {
        toolbar->pointerLeft();
        mouseOverToolbar = false;
        result = 1;
    }
    if (juce::Component* view = hoveredEditor.get())
    {
        hoveredEditor = nullptr;
        if (currentToolListener != nullptr)
            currentToolListener->mouseExit(eventFor(view));
        // Read after the exit, so it is the state the tool was left in.
        result = toolState();
    }
    for (auto* slot : {&hoveredResizerBar, &hoveredRowsToolbar, &hoveredTabButton})
        if (juce::Component* c = slot->get())
        {
            *slot = nullptr;
            c->mouseExit(eventFor(c));
            result = 1;
        }
    // This exit leaves the result as it is; only the tool bar, the view and the slots in the loop
    // above affect it.
    if (juce::Component* other = hoveredOtherComponent.get())
    {
        hoveredOtherComponent = nullptr;
        other->mouseExit(eventFor(other));
    }
    return result;
}

// ---------------------------------------------------------------- keys

bool EditorContainer::setKeyPressed(long keyCode, long character, juce::ModifierKeys mods)
{
    const juce::MessageManagerLock lock;
    // long may have 64 bits. A plain cast could turn 4294967305 into 9, the tab key; limiting
    // gives INT_MAX instead.
    const int code = static_cast<int>(juce::jlimit<long>(INT_MIN, INT_MAX, keyCode));
    const bool cycles = isLayoutSuperposed() || isLayoutMixedSuperposed() ||
                        (isLayoutMixedJuxtaposed() && tabbedContainer != nullptr);
    // Shift+Tab is taken by the container where views share the space, and the pressed component
    // does not see it. The step wraps round: with three views the foremost goes 0, 1, 2, then 0
    // again.
    if (code == juce::KeyPress::tabKey && DralModifiers::isShiftDown(mods) && cycles)
    {
        const int f = getForemost();
        setForemost(f < editors.size() - 1 ? f + 1 : 0);
    }
    else if (juce::Component* target = pressedComponent.get())
    {
        target->keyPressed(juce::KeyPress(code, mods, static_cast<juce::juce_wchar>(character)));
    }
    // Modifier changes are reported before the key, so a listener knows what is held when the key
    // arrives.
    checkModifiersChange(mods);
    outputKey(false, DralTypes::modifier_command, code, true);
    // The key counts as handled even if no component took it.
    return true;
}

void EditorContainer::checkModifiersChange(juce::ModifierKeys mods)
{
    if (keyOutput != 0)
    {
        // The order must match the values of DralTypes::modifier_key and the names in outputKey,
        // because the index is cast to that type. A change at index 3 is reported as "shift".
        const bool before[4] = {
            DralModifiers::isCommandDown(lastModifiers), DralModifiers::isCtrlDown(lastModifiers),
            DralModifiers::isAltDown(lastModifiers), DralModifiers::isShiftDown(lastModifiers)};
        const bool now[4] = {DralModifiers::isCommandDown(mods), DralModifiers::isCtrlDown(mods),
                             DralModifiers::isAltDown(mods), DralModifiers::isShiftDown(mods)};
        for (int key = 0; key < 4; ++key)
            if (before[key] != now[key])
                outputKey(true, static_cast<DralTypes::modifier_key>(key), -1, now[key]);
    }
    // Updated even while key output is off, so switching it on does not report changes that
    // happened before.
    lastModifiers = mods;
}

void EditorContainer::outputKey(bool isModifier, DralTypes::modifier_key key, int keyCode,
                                bool down)
{
    if (keyOutput == 0)
        return;
    EditorAtom atoms[3];
    atoms[0] = EditorAtom::fromText("key");
    if (!isModifier)
    {
        // An ordinary key sends two atoms, such as "key 65", and ignores the key and down
        // arguments. A modifier sends three, such as "key shift down".
        atoms[1] = EditorAtom::fromNumber(keyCode);
        listener->outputAtoms(2, atoms);
        return;
    }
    static const char* const names[] = {"command", "control", "alt", "shift"};
    atoms[1] = EditorAtom::fromText(key >= 0 && key < 4 ? names[key] : "");
    atoms[2] = EditorAtom::fromText(down ? "down" : "up");
    listener->outputAtoms(3, atoms);
}
