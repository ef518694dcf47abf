// Mouse and key events from the host: the panel is never a window, so the box
// hands it the host's events and it finds the component under the point.
#include "box/mouse_routing.h"
#include "box/panel_gui.h"

#include "box/panel_region_scrollbar.h"
#include "box/panel_toolbar.h"
#include "box/route_kinds.h"
#include "editors/framework/container/EditorContainer.h"
#include "editors/framework/core/DralRouting.h"
#include "editors/framework/widgets/EditorResizerBar.h"

#include <algorithm>
#include <cmath>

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
    if ((host & 128) != 0)
        flags |= juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier;
    return juce::ModifierKeys(flags);
}

long spectrum_juce_key_code(long host)
{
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
    if (host <= -2 && host >= -54)
        return special[-host - 2];
    return host;
}

namespace
{

using Kind = SpectrumRouteKind;

// The host's bits of the mouse buttons, and of command.
constexpr long hostButtons = 16 | 32 | 64 | 128;
constexpr long hostCommand = 1;

// What the part under the pointer declares: a part of the panel to the box, a
// split bar to the editors' routing.
Kind kindOf(juce::Component* c)
{
    if (const auto* part = dynamic_cast<const SpectrumRoutable*>(c))
        return part->getSpectrumRouteKind();
    return dralRouteKindOf(c) == DralRouteKind::resizerBar ? Kind::resizer : Kind::other;
}

} // namespace

juce::Component* SpectrumGUI::getComponentAt(int x, int y)
{
    if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight() || !hitTest(x, y))
        return nullptr;
    for (int i = getNumChildComponents() - 1; i >= 0; --i)
    {
        juce::Component* child = getChildComponent(i);
        const juce::Point<int> local = child->getLocalPoint(this, juce::Point<int>(x, y));
        if (juce::Component* c = child->getComponentAt(local))
            return c;
    }
    return this;
}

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

// A host mouse message as the panel routes it: where it is, what holds the
// press, and what each gesture does.
struct SpectrumGUI::MouseRoute
{
    SpectrumGUI& panel;
    const SpectrumMouseFlags& flags;
    juce::ModifierKeys mods;
    juce::Point<float> point;
    int ix;
    int iy;
    double dx;
    double dy;
    // Above the split bar: the vector container's side.
    bool vectorSide;
    EditorContainer* side;
    juce::Component* strip;
    // The part of the panel under the pointer, for the messages that look.
    juce::Component* part = nullptr;

    // Which parts a row of the table is for: a kind of part, no part at all,
    // or whatever is there (the message follows the press and looks at none).
    enum class Under
    {
        kind,
        nothing,
        anything
    };
    struct Gesture
    {
        SpectrumMouse what;
        Under under;
        Kind kind;
        bool (MouseRoute::*act)();
    };
    static const Gesture gestures[];

    // Messages for a part that has no row of its own go to the containers
    // (the row of Kind::other); with nothing under the pointer and no row,
    // nothing happens.
    bool route(SpectrumMouse what)
    {
        if (const Gesture* g = find(what, Under::anything, Kind::other))
        {
            bool changed = (this->*g->act)();
            // Released over the panel, the pointer is where the release is.
            juce::Component* under = panel.getComponentAt(ix, iy);
            if (what == SpectrumMouse::up && under != nullptr)
                changed = placePointer(under, nullptr) || changed;
            return changed;
        }
        part = panel.getComponentAt(ix, iy);
        const Gesture* g = part == nullptr ? find(what, Under::nothing, Kind::other)
                                           : find(what, Under::kind, kindOf(part));
        if (g == nullptr && part != nullptr)
            g = find(what, Under::kind, Kind::other);
        // A press, a wheel, a double click or an enter over the panel may come with no move
        // before it: the pointer is placed first, as that move would have placed it. The rows
        // for any other part give the event to the container on its side, which keeps its
        // hover.
        bool changed = false;
        if (part != nullptr && what != SpectrumMouse::move && what != SpectrumMouse::exit)
            changed = placePointer(part, g != nullptr && g->under == Under::kind &&
                                                 g->kind == Kind::other
                                             ? side
                                             : nullptr);
        changed = (g != nullptr && (this->*g->act)()) || changed;
        // A press remembers its part, for a release outside the panel.
        if (what == SpectrumMouse::down && part != nullptr)
            panel.pressedComponent = part;
        return changed;
    }

    static const Gesture* find(SpectrumMouse what, Under under, Kind kind);

    juce::MouseEvent event(juce::Component* target, juce::Time time, juce::Time downTime,
                           bool dragged = false) const
    {
        return panel.madeEvent(target, point, mods, time, point, downTime, dragged);
    }
    // Times of the last press that the panel delivered itself.
    juce::MouseEvent pressEvent(juce::Component* target, bool dragged = false) const
    {
        return event(target, panel.pressTime, panel.pressTime, dragged);
    }
    juce::MouseEvent nowEvent(juce::Component* target) const
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return event(target, now, now);
    }
    // A drag or release of a held press: now, from where the press was.
    juce::MouseEvent heldEvent(juce::Component* target, bool dragged) const
    {
        const juce::Point<float> pressPoint(static_cast<float>(panel.pressX),
                                            static_cast<float>(panel.pressY));
        return panel.madeEvent(target, point, mods, juce::Time::getCurrentTime(), pressPoint,
                               panel.pressTime, dragged);
    }
    juce::Point<int> local(juce::Component* c) const
    {
        return c->getLocalPoint(&panel, point).toInt();
    }
    int clampedY(int ly) const { return juce::jlimit(0, panel.vectorContainer->getHeight(), ly); }
    void recordPress()
    {
        panel.pressX = ix;
        panel.pressY = iy;
        panel.pressTime = juce::Time::getCurrentTime();
    }
    // The press is held by the part it went to: its drags and its release follow it.
    bool held(const juce::Component* c) const
    {
        return c != nullptr && panel.pressedComponent.getComponent() == c;
    }
    // The container a press went into, or none.
    EditorContainer* holder() const
    {
        juce::Component* p = panel.pressedComponent.getComponent();
        for (EditorContainer* c : {panel.vectorContainer.get(), panel.historyContainer.get()})
            if (p != nullptr && (c == p || c->isParentOf(p)))
                return c;
        return nullptr;
    }

    bool nothing() { return false; }

    // ---- presses
    bool pressControl()
    {
        part->mouseDown(pressEvent(part));
        return false;
    }
    bool pressToolbar()
    {
        recordPress();
        panel.toolbar->mouseDown(pressEvent(panel.toolbar.get()));
        return true;
    }
    bool pressResizer()
    {
        recordPress();
        panel.resizerBar->mouseDown(pressEvent(panel.resizerBar.get()));
        return true;
    }
    bool pressRegion()
    {
        *flags.regionHovered = 1;
        recordPress();
        strip->mouseDown(pressEvent(strip));
        return true;
    }
    bool pressContainer()
    {
        const juce::Point<int> p = local(side);
        if (!vectorSide)
            side->setCursorVisible(1);
        return side->setMouseDown(p.x, p.y, mods) != 0;
    }

    // ---- what follows a press
    // The vector container holds its press's drags and release inside it, y held within its
    // height; without a press they go to the side under the pointer.
    bool dragIn(EditorContainer* c)
    {
        const juce::Point<int> p = local(c);
        const int y = c == panel.vectorContainer.get() ? clampedY(p.y) : p.y;
        return c->setMouseDrag(p.x, y, mods) != 0;
    }
    bool releaseIn(EditorContainer* c)
    {
        const juce::Point<int> p = local(c);
        if (c == panel.historyContainer.get())
        {
            c->setCursorVisible(0);
            return c->setMouseUp(p.x, p.y, mods) != 0;
        }
        return c->setMouseUp(p.x, clampedY(p.y), mods) != 0;
    }
    bool drag()
    {
        if (held(strip))
        {
            strip->mouseDrag(heldEvent(strip, false));
            return true;
        }
        if (held(panel.resizerBar.get()))
        {
            panel.resizerBar->mouseDrag(heldEvent(panel.resizerBar.get(), true));
            return true;
        }
        EditorContainer* c = holder();
        return dragIn(c != nullptr ? c : side);
    }
    bool release()
    {
        juce::Component* pressed = panel.pressedComponent.getComponent();
        panel.pressedComponent = nullptr;
        if (pressed != nullptr && pressed == strip)
        {
            strip->mouseUp(heldEvent(strip, false));
            return true;
        }
        // A press a container took is released there wherever the pointer is now (over the
        // split bar, a tool bar), so that the view ends its selection or edit.
        for (EditorContainer* c : {panel.vectorContainer.get(), panel.historyContainer.get()})
            if (pressed != nullptr && (c == pressed || c->isParentOf(pressed)))
                return releaseIn(c);
        juce::Component* c = panel.getComponentAt(ix, iy);
        if (c == nullptr)
            c = pressed;
        if (c == nullptr)
            return false;
        const Kind kind = kindOf(c);
        if (kind == Kind::chooser || kind == Kind::toggle || kind == Kind::resizer)
        {
            c->mouseUp(pressEvent(c));
            return true;
        }
        return releaseIn(side);
    }
    // The deltas go to the container that holds the press.
    bool dragDelta()
    {
        EditorContainer* c = holder();
        if (c == nullptr)
            c = panel.historyContainer.get();
        return c->setMouseDragDelta(ix, iy, mods) != 0;
    }

    // ---- hovering
    // The containers other than `keep` hear that the pointer left them: a part lit under
    // it (a tab, a tool-bar icon, a retractable tool bar) goes out. The point they hear is
    // off them: the host may name where the pointer was last seen, inside a view, and a view
    // takes an exit inside it for a move onto a part of its own, keeping its readout.
    bool leaveOthers(const EditorContainer* keep)
    {
        bool changed = false;
        for (EditorContainer* c : {panel.vectorContainer.get(), panel.historyContainer.get()})
            if (c != keep && c != nullptr)
            {
                juce::Point<int> p = local(c);
                if (c->getLocalBounds().contains(p))
                    p = {-1, -1};
                changed = c->setMouseExit(p.x, p.y, mods) != 0 || changed;
            }
        return changed;
    }
    bool enterControl()
    {
        part->mouseEnter(pressEvent(part));
        return true;
    }
    bool enterRegion()
    {
        part->mouseEnter(nowEvent(part));
        *flags.regionHovered = 1;
        return true;
    }
    bool enterContainer()
    {
        const juce::Point<int> p = local(side);
        return side->setMouseEnter(p.x, p.y, mods) != 0;
    }
    // Off the box, wherever the host says the pointer was, or over what lights nothing (the
    // corner beside the strip, the box's frame): nothing of the panel stays hovered (a tab or
    // an icon lit, a retractable bar open, the split bar or the strip).
    bool leaveBox() { return placePointer(nullptr, nullptr); }
    // The pointer is over `under`, for an event `taker` gets (none: the container `under` is
    // in, if any): everything else hears that it left, as a move there tells it: a view's
    // readout of the point under the pointer goes, a tab or an icon goes out.
    bool placePointer(juce::Component* under, EditorContainer* taker)
    {
        auto over = [under](const juce::Component* c)
        { return under != nullptr && c != nullptr && (c == under || c->isParentOf(under)); };
        EditorContainer* keep = taker;
        for (EditorContainer* c : {panel.vectorContainer.get(), panel.historyContainer.get()})
            if (keep == nullptr && over(c))
                keep = c;
        bool changed = leaveOthers(keep);
        if (*flags.resizerHovered != 0 && !over(panel.resizerBar.get()))
        {
            panel.resizerBar->mouseExit(pressEvent(panel.resizerBar.get()));
            *flags.resizerHovered = 0;
            changed = true;
        }
        if (*flags.regionHovered != 0 && strip != nullptr && !over(strip))
        {
            strip->mouseExit(nowEvent(strip));
            *flags.regionHovered = 0;
            changed = true;
        }
        return changed;
    }
    // The first move onto the split bar enters it.
    bool moveOnResizer()
    {
        leaveOthers(nullptr);
        if (*flags.resizerHovered == 0)
        {
            panel.resizerBar->mouseEnter(pressEvent(part));
            *flags.resizerHovered = 1;
        }
        else
            part->mouseMove(pressEvent(part));
        return true;
    }
    bool moveOnRegion()
    {
        leaveOthers(nullptr);
        part->mouseMove(nowEvent(part));
        *flags.regionHovered = 1;
        return true;
    }
    // Leaving the region strip is all that move does; leaving the split bar
    // goes on to the containers.
    bool moveOnContainer()
    {
        if (*flags.regionHovered != 0)
        {
            if (strip != nullptr)
                strip->mouseExit(nowEvent(strip));
            *flags.regionHovered = 0;
            return false;
        }
        bool left = false;
        if (*flags.resizerHovered != 0)
        {
            panel.resizerBar->mouseExit(pressEvent(part));
            *flags.resizerHovered = 0;
            left = true;
        }
        left = leaveOthers(side) || left;
        const juce::Point<int> p = local(side);
        return side->setMouseMove(p.x, p.y, mods) != 0 || left;
    }

    // ---- wheel and double click
    bool wheelRegion()
    {
        juce::MouseWheelDetails wheel;
        wheel.deltaX = static_cast<float>(dx);
        wheel.deltaY = static_cast<float>(dy);
        wheel.isReversed = false;
        wheel.isSmooth = true;
        wheel.isInertial = false;
        part->mouseWheelMove(nowEvent(part), wheel);
        return true;
    }
    bool wheelContainer()
    {
        const juce::Point<int> p = local(side);
        return side->setMouseWheel(p.x, p.y, mods, dx, dy) != 0;
    }
    bool doubleClickControl()
    {
        part->mouseDoubleClick(pressEvent(part));
        return true;
    }
    bool doubleClickRegion()
    {
        panel.pressTime = juce::Time::getCurrentTime();
        part->mouseDoubleClick(pressEvent(part));
        return true;
    }
    bool doubleClickContainer()
    {
        const juce::Point<int> p = local(side);
        return side->setMouseDblClick(p.x, p.y, mods) != 0;
    }
};

// What each host message does to each kind of part under the pointer.
const SpectrumGUI::MouseRoute::Gesture SpectrumGUI::MouseRoute::gestures[] = {
    // A press, its drags and its release go where the press went.
    {SpectrumMouse::down, Under::kind, Kind::chooser, &MouseRoute::pressControl},
    {SpectrumMouse::down, Under::kind, Kind::toggle, &MouseRoute::pressControl},
    {SpectrumMouse::down, Under::kind, Kind::toolbar, &MouseRoute::pressToolbar},
    {SpectrumMouse::down, Under::kind, Kind::resizer, &MouseRoute::pressResizer},
    {SpectrumMouse::down, Under::kind, Kind::regionContainer, &MouseRoute::nothing},
    {SpectrumMouse::down, Under::kind, Kind::region, &MouseRoute::pressRegion},
    {SpectrumMouse::down, Under::kind, Kind::other, &MouseRoute::pressContainer},
    {SpectrumMouse::drag, Under::anything, Kind::other, &MouseRoute::drag},
    {SpectrumMouse::up, Under::anything, Kind::other, &MouseRoute::release},
    {SpectrumMouse::dragDelta, Under::anything, Kind::other, &MouseRoute::dragDelta},
    // Hovering.
    {SpectrumMouse::enter, Under::kind, Kind::resizer, &MouseRoute::enterControl},
    {SpectrumMouse::enter, Under::kind, Kind::regionContainer, &MouseRoute::nothing},
    {SpectrumMouse::enter, Under::kind, Kind::region, &MouseRoute::enterRegion},
    {SpectrumMouse::enter, Under::kind, Kind::other, &MouseRoute::enterContainer},
    // Entered on the box's frame: over no part, as a move there.
    {SpectrumMouse::enter, Under::nothing, Kind::other, &MouseRoute::leaveBox},
    {SpectrumMouse::exit, Under::anything, Kind::other, &MouseRoute::leaveBox},
    {SpectrumMouse::move, Under::kind, Kind::resizer, &MouseRoute::moveOnResizer},
    {SpectrumMouse::move, Under::kind, Kind::regionContainer, &MouseRoute::leaveBox},
    {SpectrumMouse::move, Under::nothing, Kind::other, &MouseRoute::leaveBox},
    {SpectrumMouse::move, Under::kind, Kind::region, &MouseRoute::moveOnRegion},
    {SpectrumMouse::move, Under::kind, Kind::other, &MouseRoute::moveOnContainer},
    // Wheel and double click.
    {SpectrumMouse::wheel, Under::kind, Kind::regionContainer, &MouseRoute::nothing},
    {SpectrumMouse::wheel, Under::kind, Kind::region, &MouseRoute::wheelRegion},
    {SpectrumMouse::wheel, Under::kind, Kind::other, &MouseRoute::wheelContainer},
    {SpectrumMouse::doubleClick, Under::kind, Kind::regionContainer, &MouseRoute::nothing},
    {SpectrumMouse::doubleClick, Under::kind, Kind::resizer, &MouseRoute::doubleClickControl},
    {SpectrumMouse::doubleClick, Under::kind, Kind::region, &MouseRoute::doubleClickRegion},
    {SpectrumMouse::doubleClick, Under::kind, Kind::other, &MouseRoute::doubleClickContainer},
};

const SpectrumGUI::MouseRoute::Gesture* SpectrumGUI::MouseRoute::find(SpectrumMouse what,
                                                                    Under under, Kind kind)
{
    for (const Gesture& g : gestures)
        if (g.what == what && g.under == under && (under != Under::kind || g.kind == kind))
            return &g;
    return nullptr;
}

bool SpectrumGUI::routeMouse(SpectrumMouse what, double boxX, double boxY, long modifiers,
                             double dx, double dy, const SpectrumMouseFlags& boxFlags)
{
    // Pixels far off the panel are held where JUCE's coordinates (and int) reach.
    auto limited = [](double v)
    {
        const double far = DralUtilities::pixelLimit;
        return std::isnan(v) ? 0.0 : std::max(-far, std::min(v, far));
    };
    const double x = limited(boxX);
    const double y = limited(boxY);
    // A press or an enter over the panel may come with no move to its point before it, and a
    // release may come where the press was not: the pointer is moved there first (after the
    // release, which the press holds), as the host would have moved it, by a move that shows
    // what a press or a release shows (no command: no readout). What lights or shows under
    // the pointer (a readout, an icon, a tab, a retractable bar) then follows where it rests,
    // never the keys of a move elsewhere, however old, and the pointer routed again after a
    // layout shows the same; a release off the panel (a drag that left the box) puts out what
    // the press lit, as a move there would. A wheel or a double click leaves the pointer where
    // it rests.
    const long placingKeys = modifiers & ~(hostButtons | hostCommand);
    const bool overPanel = getComponentAt(static_cast<int>(x), static_cast<int>(y)) != nullptr;
    const bool elsewhere = !(resting.placed && resting.x == x && resting.y == y);
    const bool arrives = what == SpectrumMouse::down || what == SpectrumMouse::enter;
    bool changed = false;
    if (arrives && overPanel && elsewhere)
        changed = routeAt(SpectrumMouse::move, x, y, placingKeys, 0.0, 0.0, boxFlags);
    changed = routeAt(what, x, y, modifiers, dx, dy, boxFlags) || changed;
    if (what == SpectrumMouse::up && elsewhere)
        changed = routeAt(SpectrumMouse::move, x, y, placingKeys, 0.0, 0.0, boxFlags) || changed;
    // A part may ask for a repaint of its own (a button's hover) where the route sees none.
    return changed || hasPendingRepaint();
}

bool SpectrumGUI::routeAt(SpectrumMouse what, double x, double y, long modifiers, double dx,
                          double dy, const SpectrumMouseFlags& boxFlags)
{
    const int iy = static_cast<int>(y);
    const bool vectorSide = resizerBar == nullptr || iy < resizerBar->getY();
    MouseRoute r{*this,
                 boxFlags,
                 spectrum_juce_modifiers(modifiers),
                 juce::Point<float>(static_cast<float>(x), static_cast<float>(y)),
                 static_cast<int>(x),
                 iy,
                 dx,
                 dy,
                 vectorSide,
                 vectorSide ? vectorContainer.get() : historyContainer.get(),
                 regionScrollbar != nullptr ? regionScrollbar->getScrollbar() : nullptr};
    const bool changed = r.route(what);
    // The pointer rests where it entered, moved or was released; a press holds it. It is
    // routed again with the keys of the enter or move that placed it: a release where the
    // press was shows nothing a move with its keys would (a command release, no readout).
    switch (what)
    {
    case SpectrumMouse::enter:
    case SpectrumMouse::move:
    case SpectrumMouse::up:
    {
        resting.known = true;
        resting.placed = true;
        resting.x = x;
        resting.y = y;
        if (what != SpectrumMouse::up)
            resting.modifiers = modifiers & ~hostButtons;
        const auto [under, at] = underRestingPoint();
        resting.under = under;
        resting.at = at;
        break;
    }
    case SpectrumMouse::wheel:
    case SpectrumMouse::doubleClick:
        break;
    default:
        resting.known = false;
        break;
    }
    return changed;
}

std::pair<juce::Component*, juce::Point<int>> SpectrumGUI::underRestingPoint()
{
    const juce::Point<float> p(static_cast<float>(resting.x), static_cast<float>(resting.y));
    juce::Component* c =
        getComponentAt(static_cast<int>(resting.x), static_cast<int>(resting.y));
    return {c, c != nullptr ? c->getLocalPoint(this, p).toInt() : juce::Point<int>()};
}

bool SpectrumGUI::pointerRestsOnMovedParts(double* x, double* y, long* modifiers)
{
    if (!resting.known)
        return false;
    const auto [under, at] = underRestingPoint();
    if (under == resting.under.getComponent() && at == resting.at)
        return false;
    *x = resting.x;
    *y = resting.y;
    *modifiers = resting.modifiers;
    return true;
}

bool SpectrumGUI::routeKey(long code, long modifiers, long character)
{
    const long key = spectrum_juce_key_code(code);
    const juce::ModifierKeys mods = spectrum_juce_modifiers(modifiers);
    if (vectorContainer->setKeyPressed(key, character, mods))
        return true;
    return historyContainer->setKeyPressed(key, character, mods) || hasPendingRepaint();
}
