/*
 * Shows the value rulers of a container's views beside them and lets the user drag a view's value
 * bounds. Painting follows the layout: superposed and tabbed containers show the foremost view's
 * picture, juxtaposed views each get their own strip. A press selects the view and its index, each
 * drag event turns the pixel step since the previous one into new bounds for that index, and the
 * release clears this state. The container owns the bounds: the ruler sets them there, then has
 * the container refresh and repaint. In a vertical container the value axis runs along x,
 * otherwise along y.
 */
#include "editors/framework/widgets/EditorRangeRuler.h"
#include "editors/framework/core/DirectCanvas.h"

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"

#include <cmath>
#include <cstdint>

// The owner must not be null, since it is used at once to register the ruler. Buffering keeps the
// painted result as an image, so a change in the container shows only after a repaint() of the
// ruler.
EditorRangeRuler::EditorRangeRuler(EditorRangeRulerOwner* owner) : container(owner)
{
    setOpaque(false);
    setBufferedToImage(true);
    container->addEditorContainerListener(this);
}

// The delegated constructor runs first, while the parameter still owns the object. Moving the
// unique_ptr afterwards does not move the object itself, so the pointer in container stays valid.
EditorRangeRuler::EditorRangeRuler(std::unique_ptr<EditorRangeRulerOwner> owner)
    : EditorRangeRuler(owner.get())
{
    ownedAdapter = std::move(owner);
}

EditorRangeRuler::~EditorRangeRuler() = default;

void EditorRangeRuler::resized()
{
    repaint();
}

// Drops the buffered picture, which would otherwise go on showing the old views.
void EditorRangeRuler::containerChanged()
{
    repaint();
}

// ---------------------------------------------------------------- views under a point

DralEditor* EditorRangeRuler::getEditorByPosition(int x, int y)
{
    const auto& views = container->getEditors();
    const bool vertical = container->isVertical();
    if (container->isLayoutSuperposed())
    {
        // Superposed views share one area, so the point cannot tell them apart and the foremost is
        // taken. An index out of range, as in an empty container, gives null.
        const int f = container->getForemost();
        return f >= 0 && f < views.size() ? views.getUnchecked(f) : nullptr;
    }
    // Only the coordinate along the value axis tells the views apart: the ruler lies beside
    // them, so the other one is taken inside the member tested.
    auto probe = [&](juce::Component* c)
    {
        // In a vertical container a view at x 50 with width 100 is hit for x from 50 to 149,
        // whatever y is. The fixed coordinate lies one pixel inside the member, so one less than
        // two pixels deep that way is not hit.
        const juce::Rectangle<int> r = c->getBounds();
        return vertical ? r.contains(x, r.getY() + 1) : r.contains(r.getX() + 1, y);
    };
    if (container->isLayoutJuxtaposed())
    {
        for (DralEditor* view : views)
            if (probe(view))
                return view;
        return nullptr;
    }
    // In the remaining layouts the tabs are tried first and stand for their foremost view; after
    // them come the views of the mixed "juxtaposed" group. A point on neither gives null.
    if (auto* tabs = container->getTabbedContainer())
        if (tabs->isVisible() && probe(tabs))
        {
            const int f = container->getForemost();
            return f >= 0 && f < views.size() ? views.getUnchecked(f) : nullptr;
        }
    for (DralEditor* view : views)
        if (view->getMixedLayoutGroup() == "juxtaposed" && probe(view))
            return view;
    return nullptr;
}

// ---------------------------------------------------------------- painting

juce::Image EditorRangeRuler::imageOf(DralEditor* view)
{
    // A view the layout left no room is not painted, so its picture of an earlier size
    // is dropped here.
    if (view->getRangeRulerImage().isNull() || view->getWidth() < 1 || view->getHeight() < 1)
        view->createAndDrawRangeRulerBackground();
    return view->getRangeRulerImage();
}

// Draws a one pixel line across the whole ruler. The position is an x in a vertical container and
// a y otherwise, which lets callers work along the value axis alone.
void EditorRangeRuler::line(juce::Graphics& g, int at, juce::Colour c)
{
    g.setColour(c);
    if (container->isVertical())
        g.fillRect(at, 0, 1, getHeight());
    else
        g.fillRect(0, at, getWidth(), 1);
}

// Draws nothing without a tabbed container or a valid foremost index, so the superposed layout
// needs the tabs here too.
void EditorRangeRuler::drawForemost(juce::Graphics& g)
{
    const auto& views = container->getEditors();
    const int f = container->getForemost();
    auto* tabs = container->getTabbedContainer();
    if (f < 0 || f >= views.size() || tabs == nullptr)
        return;
    DralEditor* v = views.getUnchecked(f);
    const juce::Image image = imageOf(v);
    // Beside the view where the layout put it: a tab bar asked but left out for want of
    // room takes none.
    const juce::Point<int> at = tabs->getPosition() + v->getPosition() - getPosition();
    const bool barShown = tabs->getTabBarDepth() > 0;
    // The closing lines come after the picture because one of them falls on its last row and would
    // be covered. For a view 100 high at y 20 they lie at 119 and 120.
    if (!container->isVertical())
    {
        const int y = at.y;
        if (barShown)
        {
            line(g, y - 1, edge);
            line(g, y, shadow);
        }
        DirectCanvas::drawImageAt(g, image, 0, y);
        line(g, y + v->getHeight() - 1, highlight);
        line(g, y + v->getHeight(), shadow);
        return;
    }
    const int x = at.x;
    if (barShown)
    {
        line(g, x + v->getWidth() + 1, highlight);
        line(g, x + v->getWidth(), shadow);
    }
    // Both lines at the left lie on the first two columns of the picture, so the picture has to be
    // drawn before them.
    DirectCanvas::drawImageAt(g, image, x, 0);
    line(g, x + 1, highlight);
    line(g, x, shadow);
}

// Draws one view's strip and its border lines. The offset i0 turns the view's position into a
// ruler position: a view at y 40 with an offset of 20 starts at 20. A view that is not visible
// loses its picture but keeps its lines.
void EditorRangeRuler::drawJuxtaposed(juce::Graphics& g, DralEditor* view, bool first, int i0)
{
    if (!container->isVertical())
    {
        const int top = view->getY() - i0;
        if (view->isViewVisible())
        {
            // The clip keeps a picture larger than its view off the neighbouring strips. The inner
            // block restores it before the border lines, which lie outside the view's own rows and
            // would be cut away.
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(0, top, getWidth(), view->getHeight());
            DirectCanvas::drawImageAt(g, imageOf(view), 0, top);
        }
        if (first)
        {
            line(g, top - 2, highlight);
            line(g, top - 1, shadow);
        }
        line(g, top + view->getHeight(), highlight);
        line(g, top + view->getHeight() + 1, shadow);
        return;
    }
    const int left = view->getX() - i0;
    if (view->isViewVisible())
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(left, 0, view->getWidth(), getHeight());
        DirectCanvas::drawImageAt(g, imageOf(view), left, 0);
    }
    // Each strip draws its left border, so the right one is added only for the first view.
    if (first)
    {
        line(g, left + view->getWidth() + 1, highlight);
        line(g, left + view->getWidth(), shadow);
    }
    line(g, left + 1, highlight);
    line(g, left, shadow);
}

void EditorRangeRuler::paint(juce::Graphics& g)
{
    // The three line colours are derived from the background on every paint and must be set before
    // the draw helpers, which read them from the fields. Alpha is forced to 1 so that the lines
    // stay solid over a translucent background.
    const juce::Colour b = container->getBackgroundColor();
    edge = b.brighter(0.4f).withAlpha(1.0f);
    shadow = b.darker(0.4f).withAlpha(1.0f);
    highlight = b.brighter(0.6f).withAlpha(1.0f);
    g.fillAll(b);
    const auto& views = container->getEditors();
    const bool vertical = container->isVertical();
    const bool chooser = container->isIndexChooserVisible();
    const bool chooserOnTop =
        chooser && container->getIndexChooserPosition() == DralTypes::position_top;
    // A visible index chooser shifts the strips by its size: at any position in a vertical
    // container, but only at the top in a horizontal one.
    const int juxtaposedOffset = vertical ? (chooser ? container->getIndexChooserSize() : 0)
                                          : (chooserOnTop ? container->getIndexChooserSize() : 0);

    if (!views.isEmpty())
    {
        if (container->isLayoutSuperposed())
        {
            drawForemost(g);
        }
        else if (container->isLayoutJuxtaposed())
        {
            for (int i = 0; i < views.size(); ++i)
                drawJuxtaposed(g, views.getUnchecked(i), i == 0, juxtaposedOffset);
        }
        else if (container->getTabbedContainer() != nullptr)
        {
            drawForemost(g);
        }
    }
    // The mixed juxtaposed members of a vertical container sit at their own place.
    const int memberOffset = vertical && !container->isLayoutJuxtaposed() ? 0 : juxtaposedOffset;
    for (int i = 0; i < views.size(); ++i)
    {
        DralEditor* view = views.getUnchecked(i);
        if (view->getMixedLayoutGroup() == "juxtaposed")
            drawJuxtaposed(g, view, i == 0, memberOffset);
    }

    if (!vertical)
    {
        g.setColour(edge);
        g.fillRect(getWidth(), 0, 1, getHeight());
        g.setColour(shadow);
        g.fillRect(getWidth() - 1, 0, 1, getHeight());
    }
    else
    {
        g.setColour(edge);
        g.fillRect(0, getHeight(), getWidth(), 1);
        g.setColour(shadow);
        g.fillRect(0, getHeight() - 1, getWidth(), 1);
    }
}

// ---------------------------------------------------------------- mouse

void EditorRangeRuler::mouseDown(const juce::MouseEvent& e)
{
    // When no view is hit, pressedEditor stays null and the drag handler returns at once. The
    // index is looked up here and reused by every drag step.
    zoomMode = false;
    pressedEditor = getEditorByPosition(e.x, e.y);
    if (pressedEditor == nullptr)
        return;
    pressedViewIndex = container->getIndexOfView(pressedEditor);
    container->setForemost(pressedEditor);
    dragModeChosen = false;
    if (auto* l = container->getDralListener())
        l->doAction("unboundMouseDrag");
}

void EditorRangeRuler::mouseDrag(const juce::MouseEvent& e)
{
    if (pressedEditor == nullptr)
        return;
    DralEditorListener* l = container->getDralListener();
    const bool vertical = container->isVertical();
    // JUCE gives the distance from the press, while the code needs the step since the last event.
    // The subtraction is last minus current, so the sign is reversed: going from 10 to 13 gives
    // -3.
    const int dx = e.getDistanceFromDragStartX();
    const int dy = e.getDistanceFromDragStartY();
    const int stepX = lastDragX - dx;
    const int stepY = lastDragY - dy;
    const int along = std::abs(vertical ? stepX : stepY);
    const int across = std::abs(vertical ? stepY : stepX);

    // The first drag event picks the mode: motion mostly across the value axis zooms, motion along
    // it or a tie scrolls. In a horizontal container a first step of 2 in x and 1 in y starts a
    // zoom.
    if (!dragModeChosen)
    {
        zoomMode = along < across;
        const auto dragCursor = !zoomMode  ? juce::MouseCursor::DraggingHandCursor
                                : vertical ? juce::MouseCursor::LeftRightResizeCursor
                                           : juce::MouseCursor::UpDownResizeCursor;
        setMouseCursor(dragCursor);
        if (l != nullptr)
            l->cursorChanged(dragCursor);
        dragModeChosen = true;
    }
    else if (zoomMode && along >= across && along > 5)
    {
        zoomMode = false;
    }
    else if (!zoomMode && across >= along && across > 5)
    {
        zoomMode = true;
    }

    int h = zoomMode ? (vertical ? stepY : stepX) : (vertical ? stepX : stepY);
    // Stored before any early return below, so a step that changes nothing is not added to the
    // next one.
    lastDragX = dx;
    lastDragY = dy;
    if (DralModifiers::isShiftDown(e.mods))
        h *= 10;

    DralEditor* v = pressedEditor;
    double lo = 0.0, hi = 1.0;
    v->getViewBounds(&lo, &hi);
    auto pixel = [&](double value)
    { return vertical ? v->editorGetX(value) : v->editorGetY(value); };
    // Pixel plus step in 64 bits: a degenerate view range saturates the pixels.
    auto inv = [&](int64_t p)
    {
        const double at = static_cast<double>(p);
        return vertical ? v->editorGetInvX(at) : v->editorGetInvY(at);
    };
    // The bounds are turned into pixels, shifted there and turned back, so a step follows the
    // view's own scale.
    const int pLo = pixel(lo);
    const int pHi = pixel(hi);
    double lower = 0.0, upper = 0.0;
    if (zoomMode)
    {
        // Zooming moves the two ends by opposite amounts. With pLo 200, pHi 0 and h 5 they become
        // 205 and -5, a wider window; with h -5 they become 195 and 5, a narrower one.
        lower = inv(int64_t{pLo} + h);
        upper = inv(int64_t{pHi} - h);
    }
    else
    {
        // Scrolling moves both ends by the same pixels; d is the resulting width, which the
        // corrections below keep.
        const double a = inv(int64_t{pLo} + h);
        const double c = inv(int64_t{pHi} + h);
        const double d = c - a;
        const double dataMin = v->getDataMin();
        const double dataMax = v->getDataMax();
        const float ratio = static_cast<float>((dataMax - dataMin) / (hi - lo));
        lower = a;
        upper = c;
        // Below 1 the data is smaller than the window, so the data is kept inside the window
        // instead of the reverse. With data 4 to 6, a window moved down to -5 to 5 would cut the
        // top off and becomes -4 to 6; one moved up to 5 to 15 becomes 4 to 14.
        if (ratio < 1.0f)
        {
            if ((h > 0 && !vertical) || (h < 0 && vertical))
            {
                if (dataMax > c)
                {
                    lower = dataMax - d;
                    upper = dataMax;
                }
            }
            else if (a > dataMin)
            {
                lower = dataMin;
                upper = dataMin + d;
            }
        }
        else if (a < dataMin)
        {
            lower = lo > dataMin ? dataMin : lo;
            upper = lower + d;
        }
        else if (c > dataMax)
        {
            upper = dataMax > hi ? dataMax : hi;
            lower = upper - d;
        }
    }
    // Nothing is sent or refreshed if either end equals its old value exactly, as when the scroll
    // is held at the data's end.
    if (lower == lo || upper == hi)
        return;
    // The new bounds must be in the container before the listener is told and the pictures are
    // rebuilt from them.
    container->setViewBounds(pressedViewIndex, lower, upper);
    repaint();
    if (l != nullptr)
        l->outputProperty(pressedViewIndex, "bounds");
    container->containerRefresh(-1, true, true);
    container->repaintContainer();
}

void EditorRangeRuler::mouseUp(const juce::MouseEvent&)
{
    pressedEditor = nullptr;
    pressedViewIndex = -1;
    zoomMode = false;
    dragModeChosen = false;
    // Without this reset the next drag would start from the old distance: after a drag ending at
    // 40, a first move of 2 would count as a step of 38.
    lastDragX = lastDragY = 0;
    container->refresh();
    DralEditorListener* l = container->getDralListener();
    if (l != nullptr)
        l->doAction("infiniteMouseDrag");
    setMouseCursor(juce::MouseCursor::NormalCursor);
    if (l != nullptr)
        l->cursorChanged(juce::MouseCursor::NormalCursor);
    container->refresh();
}

void EditorRangeRuler::mouseDoubleClick(const juce::MouseEvent& e)
{
    // The hit test is only a guard against a double click beside the views; the calls below use
    // the stored index, not this view.
    pressedEditor = getEditorByPosition(e.x, e.y);
    if (pressedEditor == nullptr)
        return;
    // The stored index: after the release of the second click it is -1, so every view is
    // fitted to its content.
    container->setViewBoundsToContent(pressedViewIndex);
    repaint();
    if (auto* l = container->getDralListener())
        l->outputProperty(pressedViewIndex, "bounds");
    container->containerRefresh(-1, true, true);
    container->repaintContainer();
}
