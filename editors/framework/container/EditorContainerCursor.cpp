/*
 * Moves, draws and hit-tests the container's play cursor, and tracks the region selected by
 * dragging along the time axis. The cursor setters store their value first and then rebuild the
 * offscreen and request a repaint, and painting later works from the stored fields. Moves and
 * visibility changes are also passed to the cursor listeners, which are linked to the container in
 * both directions so that either side can drop the link. A region drag begins with
 * startRegionSelection and continues with repeated setRegionSelection calls, each depending on the
 * edge, the extend flag and the length left by the call before. Drag steps and deselection are
 * reported to the container's listener as a "region" message.
 */
#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/container/EditorContainerWidgets.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"

#include <cstdint>

namespace
{
// Integer division drops the remainder: a size of 5 gives 2, and a size of 1 gives 0, so a
// one-pixel cursor is not shifted.
int half(int n)
{
    return n / 2;
}
} // namespace

// ---------------------------------------------------------------- play cursor

void EditorContainer::moveCursor(double time)
{
    // The time is stored even while the cursor is hidden, so showing it later places it at the
    // latest time. Listeners hear nothing about moves made while it is hidden.
    cursorTime = time;
    if (!cursorVisible)
        return;
    initCursorOffscreen();
    repaint();
    notifyCursorListeners(cursorTime);
}

void EditorContainer::moveCursor(double time, double value)
{
    cursorTime = time;
    cursorValue = value;
    if (!cursorVisible)
        return;
    initCursorOffscreen();
    repaint();
    // Only the two-argument callback fires here; the time-only cursorChanged is not called as
    // well.
    notifyCursorListeners(time, value);
}

void EditorContainer::setCursorVisible(int visible)
{
    // Only the value 1 shows the cursor; any other number, 2 or -1 included, hides it.
    cursorVisible = visible == 1;
    listener->setCursorVisible(cursorVisible);
    initCursorOffscreen();
    repaint();
    // The bool argument selects the visibility overload, not the one taking a time. There is no
    // check for an unchanged state, so listeners are called even when the value stays the same.
    notifyCursorListeners(cursorVisible);
}

void EditorContainer::setCursorSize(int size)
{
    // Zero and negative sizes become 1, so the drawing and the hit box keep some extent.
    cursorSize = size > 0 ? size : 1;
    if (cursorVisible)
    {
        initCursorOffscreen();
        repaint();
    }
}

void EditorContainer::setCursorShape(DralTypes::cursor_shape shape)
{
    cursorShape = shape;
    if (cursorVisible)
    {
        initCursorOffscreen();
        repaint();
    }
}

void EditorContainer::setCursorSelected(bool selected)
{
    cursorSelected = selected;
    if (cursorVisible)
    {
        initCursorOffscreen();
        repaint();
    }
}

CursorListener::~CursorListener()
{
    // Each removeCursorListener call also takes that container out of cursorSources, which is what
    // ends the loop. Without it the containers would keep pointers to a destroyed listener.
    while (!cursorSources.isEmpty())
        cursorSources.getLast()->removeCursorListener(this);
}

void EditorContainer::addCursorListener(CursorListener* l)
{
    if (l == nullptr)
        return;
    cursorListeners.add(l);
    // The back link is stored once per container, however often the listener is added, because the
    // destructor needs just one removal for each source.
    l->cursorSources.addIfNotAlreadyThere(this);
}

void EditorContainer::removeCursorListener(CursorListener* l)
{
    if (l == nullptr)
        return;
    // Clears every entry for this listener, so a single call undoes repeated additions. Both sides
    // must be updated together, or one would keep a stale pointer.
    cursorListeners.removeAllInstancesOf(l);
    l->cursorSources.removeAllInstancesOf(this);
}

void EditorContainer::notifyCursorListeners(double time)
{
    // The size is read again on every pass, so the index stays in range if a callback removes a
    // listener.
    for (int i = 0; i < cursorListeners.size(); ++i)
        cursorListeners.getUnchecked(i)->cursorChanged(time);
}

void EditorContainer::notifyCursorListeners(double time, double value)
{
    for (int i = 0; i < cursorListeners.size(); ++i)
        cursorListeners.getUnchecked(i)->cursorChanged(time, value);
}

void EditorContainer::notifyCursorListeners(bool visible)
{
    for (int i = 0; i < cursorListeners.size(); ++i)
        cursorListeners.getUnchecked(i)->cursorVisibilityChanged(visible);
}

// Tells whether the cursor should span only this view. In the mixed juxtaposed layout the answer
// depends on the view's own group; in the other layouts it is the same for all views.
bool EditorContainer::isSuperposedLike(DralEditor* view)
{
    return isLayoutSuperposed() || isLayoutMixedSuperposed() ||
           (isLayoutMixedJuxtaposed() && isSuperposedGroup(view));
}

// Rebuilds the cursor's box from the stored time and value and tests the point against it. The
// first editor converts the time and the foremost one converts the value, and the view's position
// is then added.
bool EditorContainer::isMouseOnCursor(int x, int y, juce::Component* view)
{
    if (editors.isEmpty() || view == nullptr || !isCursorPlaced())
        return false;
    DralEditor* view0 = editors.getUnchecked(0);
    DralEditor* fore = foremostView();
    auto* asView = dynamic_cast<DralEditor*>(view);
    // A component that is not a DralEditor has no group to ask about, so only the layout as a
    // whole decides.
    const bool superposedLike = asView != nullptr
                                    ? isSuperposedLike(asView)
                                    : isLayoutSuperposed() || isLayoutMixedSuperposed();
    const int sb = margins().sb;
    // The cursor's pixel saturates when it is far off the view: its box is summed and
    // tested in 64 bits.
    const int64_t h2 = half(cursorSize);
    // Left and top edges are inside, right and bottom edges outside.
    auto boxContains = [x, y](int64_t left, int64_t top, int64_t w, int64_t h)
    { return x >= left && y >= top && x < left + w && y < top + h; };
    if (!isVertical())
    {
        // With cursor size 5, time pixel 100 and a view at x 10, left is 100 + 10 - 2 = 108. The
        // line box is one pixel wider than the size, so it covers x from 108 to 113.
        const int64_t left = int64_t{view0->editorGetX(cursorTime)} + view->getX() - h2;
        if (cursorShape == DralTypes::cursor_line)
        {
            const int top = superposedLike ? view->getY() : 0;
            return boxContains(left, top, cursorSize + 1, getHeight() - top - sb);
        }
        if (fore == nullptr)
            return false;
        return boxContains(left, int64_t{fore->editorGetY(cursorValue)} + view->getY() - h2,
                           cursorSize, cursorSize);
    }
    // In vertical orientation the axes trade places: time gives y and the value gives x.
    const int64_t top = int64_t{view0->editorGetY(cursorTime)} + view->getY() - h2;
    if (cursorShape == DralTypes::cursor_line)
        return boxContains(sb, top, superposedLike ? view->getWidth() : getWidth() - sb,
                           cursorSize + 1);
    if (fore == nullptr)
        return false;
    return boxContains(int64_t{fore->editorGetX(cursorValue)} + view->getX() - h2, top, cursorSize,
                       cursorSize);
}

void EditorContainer::paintOverChildren(juce::Graphics& g)
{
    // JUCE calls this after the child components have painted, so the cursor lands on top of the
    // editors. When the offscreen is enabled, nothing is drawn here.
    if (!cursorOffscreenEnabled)
        paintCursor(g);
}

void EditorContainer::paintCursor(juce::Graphics& g)
{
    if (!cursorVisible || editors.isEmpty() || !isCursorPlaced())
        return;
    DralEditor* view0 = editors.getUnchecked(0);
    DralEditor* fore = foremostView();
    const float scale = offscreenScale;
    // Saturating: pixel sums reach it in 64 bits when the cursor is far off the view.
    auto sc = [scale](int64_t v)
    { return DralUtilities::saturateToInt(static_cast<double>(static_cast<float>(v) * scale)); };
    // As laid out: offsets from the container's edges, the blank padding included.
    const Margins& m = applied.margins;
    const juce::BorderSize<int>& padding = applied.padding;
    const int padLeft = padding.getLeft(), padTop = padding.getTop();
    // The editors' pixel positions do not include what is laid out beside them, so this offset is
    // added. With a left padding of 4, rr of 20 and the other terms zero, lc is 24.
    const int lc = padLeft + m.rr + m.Tb(2) + m.I(2);
    const int tabsLeft = parts.tabsPosition ? 0 : tabsDepth(m);
    const int s = sc(cursorSize);
    // The normal colour has two roles: it fills the unselected cursor and draws the thin line of
    // the selected one.
    const juce::Colour fill = cursorSelected ? cursorColorBright : cursorColor;
    const juce::Colour line = cursorSelected ? cursorColor : cursorColorDark;
    const bool mixed = isLayoutMixedJuxtaposed() || isLayoutMixedSuperposed();

    if (!isVertical())
    {
        int top = 0;
        if (mixed)
            top = getNumSuperposedEditors() > 0 ? parts.tabsSize : 0;
        else if (isLayoutSuperposed())
            top = view0->getY();
        top += padTop + m.dTop + m.Tb(0) + m.I(0);
        const int64_t atX = int64_t{view0->editorGetX(cursorTime)} + lc + tabsLeft;
        // A cursor outside the first editor is skipped, not clamped to its edge. The test runs on
        // the 64-bit sum, so narrowing to int happens only for a position within range. With lc
        // 24, the editor at x 0, width 200 and no tab offset, 24 to 224 is drawn and 225 is not.
        if (atX < view0->getX() + lc || atX > view0->getX() + lc + view0->getWidth())
            return;
        const int x = static_cast<int>(atX);
        int h = view0->getHeight();
        // Superposed editors share one area, so the first editor's height is enough. Otherwise the
        // line crosses the stacked editors, and its height is the container's minus the bands
        // above and below. The comparisons with position_bottom rely on the order of that enum's
        // values.
        if (!isLayoutSuperposed())
        {
            h = getHeight() - padding.getTopAndBottom() - m.sb -
                m.dTop - m.dBottom -
                (m.toolbarShown && parts.toolbarPosition <= DralTypes::position_bottom ? m.T : 0) -
                (m.chooserShown && parts.indexChooserPosition <= DralTypes::position_bottom
                     ? parts.indexChooserSize
                     : 0) -
                (mixed ? parts.tabsSize : 0);
        }
        if (cursorShape == DralTypes::cursor_line)
        {
            g.setColour(fill);
            // The band is centred on the thin line: size 5 at x 100, unscaled, fills 98 to 102
            // with the line at 100.
            g.fillRect(sc(x - half(cursorSize)), sc(top), s, sc(h));
            g.setColour(line);
            g.drawVerticalLine(sc(x), static_cast<float>(sc(top)), static_cast<float>(sc(top + h)));
            return;
        }
        // The dot shapes need the foremost editor to convert the value. Without one, or with one
        // of no area, the accompanying lines are left out too.
        if (fore == nullptr || fore->getWidth() <= 0 || fore->getHeight() <= 0)
            return;
        const int px = fore->editorGetX(cursorTime);
        const int py = fore->editorGetY(cursorValue);
        const int tp = padTop + m.dTop + m.Tb(0) + m.I(0);
        if (!(top < py && py < fore->getHeight()))
            return;
        g.setColour(fill);
        g.fillEllipse(static_cast<float>(sc(int64_t{px} + lc - half(cursorSize))),
                      static_cast<float>(sc(py + tp + fore->getY() - half(cursorSize))),
                      static_cast<float>(s), static_cast<float>(s));
        if (cursorShape == DralTypes::cursor_dot_and_line)
        {
            g.setColour(line);
            g.drawHorizontalLine(sc(py + tp + fore->getY()), static_cast<float>(sc(lc)),
                                 static_cast<float>(sc(lc + fore->getWidth())));
            g.drawVerticalLine(sc(x), static_cast<float>(sc(top)), static_cast<float>(sc(top + h)));
        }
        return;
    }

    const int left = padLeft + m.sb + m.dBottom + m.Tb(1) + m.I(1);
    const int along = padTop + m.rr + m.Tb(2) + m.I(2);
    const int64_t atY = int64_t{view0->editorGetY(cursorTime)} + along + tabsLeft;
    // Same inclusive visibility test as in the horizontal case, applied to y and the first
    // editor's height.
    if (atY < view0->getY() + along || atY > view0->getY() + along + view0->getHeight())
        return;
    const int y = static_cast<int>(atY);
    const int w = isSuperposedLike(view0)
                      ? view0->getWidth()
                      : getWidth() - left - padding.getRight() - m.Tb(0) - m.I(0) - m.dTop;
    if (cursorShape == DralTypes::cursor_line)
    {
        g.setColour(fill);
        g.fillRect(sc(left), sc(y - half(cursorSize)), sc(w), s);
        g.setColour(line);
        g.drawHorizontalLine(sc(y), static_cast<float>(sc(left)), static_cast<float>(sc(left + w)));
        return;
    }
    if (fore == nullptr || fore->getWidth() <= 0 || fore->getHeight() <= 0)
        return;
    const int px = fore->editorGetX(cursorValue);
    const int py = fore->editorGetY(cursorTime);
    if (!(left < px && px < fore->getWidth()))
        return;
    const int across = padLeft + m.dTop + m.Tb(0) + m.I(0);
    g.setColour(fill);
    g.fillEllipse(static_cast<float>(sc(px + across - half(cursorSize))),
                  static_cast<float>(sc(int64_t{py} + along + fore->getY() - half(cursorSize))),
                  static_cast<float>(s), static_cast<float>(s));
    // The dot is already filled at this point, so the crossing lines are drawn over it.
    if (cursorShape == DralTypes::cursor_dot_and_line)
    {
        g.setColour(line);
        const int top = along + fore->getY();
        g.drawVerticalLine(sc(px + across), static_cast<float>(sc(top)),
                           static_cast<float>(sc(top + fore->getHeight())));
        g.drawHorizontalLine(sc(y), static_cast<float>(sc(left)), static_cast<float>(sc(left + w)));
    }
}

// ---------------------------------------------------------------- region selection

void EditorContainer::startRegionSelection(double t, bool extend)
{
    // Clearing the length makes the first setRegionSelection of the drag compare against zero
    // instead of the previous drag's length.
    regionExtending = false;
    regionSelectionLength = 0.0;
    double& S = regionSelectionStart;
    // regionDragEdge tells which end a drag moves: 0 and 1 stand for the start, 2 and 3 for the
    // end. The values 1 and 3 are set while the drag heads left, and 0 and 2 return when it turns
    // right again.
    double& N = regionSelectionEnd;
    if (extend)
    {
        // An empty region has nothing to extend, so a new one begins at t.
        if (S == N)
        {
            S = N = t;
            regionDragEdge = 0;
        }
        else
        {
            regionExtending = true;
            if (t < S)
            {
                S = t;
                regionDragEdge = 0;
            }
            else if (t > N)
            {
                N = t;
                regionDragEdge = 2;
            }
            else if (DralUtilities::saturateToInt(N - t) > DralUtilities::saturateToInt(t - S))
            {
                S = t;
                regionDragEdge = 0;
            }
            else
            {
                N = t;
                regionDragEdge = 2;
            }
        }
    }
    else
    {
        // Deselecting first sends a "region" message with zero bounds before the new region
        // begins.
        if (regionSelected)
            deselectRegion();
        S = N = t;
        regionDragEdge = 2;
    }
    regionSelected = true;
}

// Moves one end of the region for a drag from a to b, choosing the end from regionDragEdge and
// from whether the pointer turned back since the last call.
void EditorContainer::setRegionSelection(double a, double b)
{
    const double d = b - a;
    // Algebraically this is b again, apart from rounding.
    const double p = d + a;
    const double previous = regionSelectionLength;
    // True when the drag has moved right since the previous call; for a positive length, standing
    // still counts as well. Starting at 2, dragging to 5 gives length 3 and edge 2, going back to
    // 4 gives false and edge 3, and going on to 6 gives true and edge 2.
    const bool R = (d > 0.0 && d >= previous) || (d < 0.0 && d > previous);
    regionSelected = true;
    regionSelectionLength = d;
    const bool E = regionExtending;
    int& e = regionDragEdge;
    double& S = regionSelectionStart;
    double& N = regionSelectionEnd;
    // Taken before either end changes, because an empty region dragged leftwards has to move its
    // start. Starting at 5 and dragging to 3 sets edge 1 and leaves 3 to 5.
    const bool collapsed = S == N;
    // The start is never stored left of zero on the rows that move it leftwards.
    auto startAt = [&S](double x) { S = x < 0.0 ? 0.0 : x; };
    auto flipToStart = [&](double x)
    {
        e = 1;
        startAt(x);
    };

    if (d < 0.0)
    {
        if (R)
        {
            if (e == 0)
            {
                if (E && p > N)
                {
                    S = N;
                    e = 2;
                    N = p;
                }
                else
                {
                    S = p;
                }
            }
            else if (e == 1)
            {
                e = 0;
                S = p;
            }
            else if (e == 2 || e == 3)
            {
                N = E ? p : b;
            }
            else
            {
                S = p;
                N = b;
            }
        }
        else if (e == 0)
        {
            if (E || collapsed)
                flipToStart(p);
            else
                S = p;
        }
        else if (e == 2 && !E)
        {
            if (collapsed)
                flipToStart(p);
            else
                N = b;
        }
        else if ((e == 2 || e == 3) && E)
        {
            e = 3;
            if (collapsed)
            {
                flipToStart(p);
            }
            else if (S > p)
            {
                // The end was dragged left past the start, so the old start becomes the end.
                // Extending 10 to 20 with a click at 18 and then dragging to 7 gives 7 to 10.
                N = S;
                flipToStart(p);
            }
            else
            {
                N = p;
            }
        }
        else if (e == 3)
        {
            flipToStart(p);
        }
        else if (e == 1)
        {
            startAt(p);
        }
        else if (collapsed)
        {
            flipToStart(p);
        }
        else
        {
            S = p;
            N = b;
        }
    }
    else if (R)
    {
        if (e == 3)
        {
            e = 2;
            N = b;
        }
        else if (e == 1)
        {
            e = 0;
            S = E ? b : a;
        }
        else if (e == 0 && !E)
        {
            e = 2;
            N = b;
        }
        else if (e == 0)
        {
            // The start was dragged right past the end, so the ends swap roles. Extending 10 to 20
            // with a click at 12 and then dragging to 23 gives 20 to 23 with edge 2.
            if (b > N)
            {
                S = N;
                e = 2;
                N = b;
            }
            else
            {
                S = b;
            }
        }
        else if (e == 2)
        {
            N = b;
        }
        else
        {
            S = a;
            N = b;
        }
    }
    else if (e == 0)
    {
        flipToStart(E ? b : a);
    }
    else if (e == 3)
    {
        if (E && S > b)
        {
            N = S;
            flipToStart(b);
        }
        else
        {
            N = b;
        }
    }
    else if (e == 2)
    {
        e = 3;
        N = b;
    }
    else if (e == 1)
    {
        startAt(E ? b : a);
    }
    else
    {
        S = a;
        N = b;
    }
    // Runs on every step, so the listener receives the bounds throughout the drag and not just
    // when it finishes.
    endSelectionRegion();
    repaint();
}

void EditorContainer::endSelectionRegion()
{
    EditorAtom atoms[3] = {EditorAtom::fromText("region"),
                           EditorAtom::fromNumber(regionSelectionStart),
                           EditorAtom::fromNumber(regionSelectionEnd)};
    listener->outputAtoms(3, atoms);
}

void EditorContainer::deselectRegion()
{
    // Returning early avoids sending a second zero message when nothing is selected.
    if (!regionSelected)
        return;
    regionSelected = false;
    regionSelectionStart = regionSelectionEnd = 0.0;
    endSelectionRegion();
}

// Both pointers are written without a check. After deselectRegion both bounds read zero.
void EditorContainer::getRegionSelectionBounds(double* start, double* end)
{
    *start = regionSelectionStart;
    *end = regionSelectionEnd;
}

// Stores the bounds as given, without sorting or clamping them, and sends no "region" message. The
// length is updated too, since setRegionSelection compares against it.
void EditorContainer::setRegionSelectionBounds(double start, double end)
{
    regionSelectionStart = start;
    regionSelectionEnd = end;
    regionSelectionLength = end - start;
    regionSelected = true;
    repaint();
}

void EditorContainer::setRegionSelectionColor(bool automatic, juce::Colour c)
{
    regionSelectionColorAuto = automatic;
    regionSelectionColor = c;
    repaint();
}

void EditorContainer::setRegionSelectionVisible(int visible)
{
    // The flag is compared as 0 or 1, so passing 2 while visible gets past this check and repaints
    // with the flag unchanged.
    if (visible == static_cast<int>(regionSelectionVisible))
        return;
    regionSelectionVisible = visible != 0;
    repaint();
}

bool EditorContainer::doRegionSelection(juce::Component* view)
{
    auto* asView = dynamic_cast<DralEditor*>(view);
    const bool tabbed =
        isLayoutSuperposed() || ((isLayoutMixedJuxtaposed() || isLayoutMixedSuperposed()) &&
                                 asView != nullptr && isSuperposedGroup(asView));
    if (!tabbed || tabbedContainer == nullptr)
        return regionSelected;
    // Superposed views share a tabbed area, so only the view tabbedContainer reports as selected
    // takes the region. Without tabs, the region applies to whichever view is asked about.
    return regionSelected && tabbedContainer->isSelected(view);
}
