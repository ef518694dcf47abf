/*
 * Keeps the domain window, the part of the domain extent on show, and brings the views in step
 * with it. Most changes take one path: `window` is altered, notifyDomain reports the bounds to the
 * listener, then the overlays and views are redrawn, often through domainWindowMoved. Where pixels
 * must become domain values, the first view in `editors` converts them, so those methods depend on
 * that view's layout. Value bounds belong to the views instead and are set by unionViewBounds and
 * setViewCenter. containerRefresh is the common last step of a redraw.
 */
#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/container/EditorContainerWidgets.h"

#include "editors/framework/widgets/EditorTabbedContainer.h"

#include <cmath>
#include <utility>

// ---------------------------------------------------------------- common steps

void EditorContainer::notifyDomain(double min, double max)
{
    listener->domainChanged(min, max);
}

// Reports min and max as they were asked for and leaves the redraw to the caller; setDomain adds
// none either.
void EditorContainer::moveDomainWindow(double min, double max)
{
    window.moveTo(min, max);
    notifyDomain(min, max);
}

// The overlays are rebuilt for the new window before the views are redrawn. The range rulers are
// left alone, since a domain move does not change the value axis.
void EditorContainer::domainWindowMoved()
{
    scrollbarUpdate();
    offscreens();
    containerRefresh(-1, true, false);
}

void EditorContainer::scrollbarUpdate()
{
    if (domainScrollbar != nullptr && parts.domainScrollbarVisible)
        domainScrollbar->update();
}

void EditorContainer::offscreens()
{
    initHighlightOffscreen();
    if (cursorVisible)
        initCursorOffscreen();
}

void EditorContainer::unionViewBounds()
{
    // The start values are inverted so that the first view's bounds replace both. Views showing
    // 0..5 and -2..3 all end up with -2..5.
    double lo = 2147483647.0, hi = -2147483647.0;
    double a = lo, b = hi;
    for (DralEditor* view : editors)
    {
        view->getViewBounds(&a, &b);
        lo = juce::jmin(a, lo);
        hi = juce::jmax(b, hi);
    }
    for (DralEditor* view : editors)
        view->setViewBounds(lo, hi);
}

// ---------------------------------------------------------------- extent and window

bool EditorContainer::alignEditors(bool keepDomain)
{
    // The foremost view picks the rule: with no align group its own extent counts alone, otherwise
    // the extents of views in the same group are merged.
    DralEditor* front = foremostView();
    if (front == nullptr)
        return false;
    const juce::String group = front->getDomainAlignGroup();
    double min = 0.0, max = 0.0;
    if (group.isEmpty())
    {
        front->initOriginalLength(true);
        DralEditor* last = front->getLastInnerEditor();
        min = last->getDomainStart();
        // getDomainLength serves as the end of the extent here, not as a distance from its start.
        max = last->getDomainLength();
    }
    else
    {
        for (DralEditor* view : editors)
        {
            if ((!isShown(view) && !extentOfHiddenViews) || view->getDomainAlignGroup() != group)
                continue;
            view->initOriginalLength(true);
            DralEditor* last = view->getLastInnerEditor();
            const double end = last->getDomainLength();
            const double start = last->getDomainStart();
            // Both limits began at 0, so a group's extent takes in 0: views spanning 10..50 and
            // 20..80 give 0..80, and one that starts at -5 lowers the start to -5.
            if (end > max)
                max = end;
            if (min > start)
                min = start;
        }
    }
    const bool extentEndChanged = window.setExtent(min, max, keepDomain);
    if (!keepDomain)
        notifyDomain(window.min, window.max);
    else if (extentEndChanged && window.range > 0.0)
        // The views draw with a zoom counted on the extent: the window kept stays theirs.
        window.frame(window.min, window.max);
    return extentEndChanged;
}

void EditorContainer::setDomainBounds(double min, double max)
{
    // A false answer ends the call before the listener hears of it or anything is redrawn.
    if (!window.showBounds(min, max))
        return;
    notifyDomain(min, max);
    domainWindowMoved();
}

// Exactly -1 asks for the value now shown: the middle pixel for the center, the whole visible span
// for the range. Any other range of 0 or less becomes 1, and so does -1 when there is no view to
// measure. Center 10 with range 4 gives 8..12.
void EditorContainer::setDomainCenter(double center, double range)
{
    DralEditor* first = editors.isEmpty() ? nullptr : editors.getUnchecked(0);
    const bool vertical = isVertical();
    const int length = vertical ? getHeight() : getWidth();
    auto at = [first, vertical](double pixel)
    { return vertical ? first->editorGetInvY(pixel) : first->editorGetInvX(pixel); };
    if (center == -1.0 && first != nullptr)
        center = at(length / 2);
    if (range == -1.0 && first != nullptr)
        range = at(length) - at(0);
    else if (range <= 0.0)
        range = 1.0;
    const double start = center - 0.5 * range;
    setDomainBounds(start, start + range);
}

WindowAsks::Shown EditorContainer::showWindowAsks(const WindowAsks& asks)
{
    const WindowBounds extent{window.extentStart(), window.extentMax};
    const WindowAsks::Shown shown = asks.resolve({window.min, window.max}, extent);
    setDomainBounds(shown.window.min, shown.window.max);
    // Records whether the resolved window equals the whole extent: 1 if so, 0 if it shows only a
    // part.
    autoDomainBounds = shown.window == extent ? 1 : 0;
    return shown;
}

WindowAsks::Shown EditorContainer::showHeldWindowAsks()
{
    if (heldWindowAsks.empty())
        return {{window.min, window.max}, false, {}, false};
    // The asks are taken out before they are shown, so they apply once, even if the listener calls
    // back in here. The clear is needed because a moved-from object need not be empty.
    const WindowAsks asks = std::move(heldWindowAsks);
    heldWindowAsks.clear();
    return showWindowAsks(asks);
}

void EditorContainer::setDomain(double min, double max)
{
    moveDomainWindow(min, max);
}

void EditorContainer::setDomainMin(double x)
{
    if (!window.setStart(x))
        return;
    notifyDomain(window.min, window.max);
    scrollbarUpdate();
    initHighlightOffscreen();
    containerRefresh(-1, true, false);
}

void EditorContainer::setDomainMax(double x)
{
    if (!window.setEnd(x))
        return;
    notifyDomain(window.min, window.max);
    scrollbarUpdate();
    initHighlightOffscreen();
    containerRefresh(-1, true, false);
}

void EditorContainer::scrollBarMoved(double start)
{
    // transposition is the negated start: with -25 held, a report of 25 is already in place and
    // goes no further.
    if (window.transposition == -start || editors.isEmpty())
        return;
    if (!window.scrollTo(start))
        return;
    notifyDomain(window.min, window.max);
    domainWindowMoved();
    repaint();
}

// ---------------------------------------------------------------- zoom

void EditorContainer::incrementXZoom(int steps)
{
    window.stepZoom(steps);
    if (!window.zoomFromStart())
        return;
    notifyDomain(window.min, window.max);
    domainWindowMoved();
    repaint();
}

void EditorContainer::incrementXZoomFixedPoint(int steps, int pixel)
{
    if (editors.isEmpty())
        return;
    DralEditor* first = editors.getUnchecked(0);
    auto at = [this, first](double p)
    { return isVertical() ? first->editorGetInvY(p) : first->editorGetInvX(p); };
    // Holds the value under the pixel still. If the pixel showed 40 before the zoom and 45 after
    // it, the drift s is 5 and slide takes it back out. The listener hears the widened window
    // before the second measurement, then the final one.
    const double before = at(pixel);
    window.stepZoom(steps);
    window.widenToZoom();
    notifyDomain(window.min, window.max);

    const double s = at(pixel) - before;
    window.slide(s);
    notifyDomain(window.min, window.max);
    domainWindowMoved();
    repaint();

    // The value bounds follow by the same drift, but only where the view does not set them itself.
    // Bounds 0..10 with s = 2 become -2..12, while a negative s narrows them. Landing exactly on
    // the view's own limit on either side cancels the change.
    if (!zoomingBounds)
        return;
    DralEditor* view = foremostView();
    if (view == nullptr || view->getViewAutoBounds() != DralTypes::autobounds_off)
        return;
    double lo = 0.0, hi = 1.0;
    view->getViewBounds(&lo, &hi);
    if (lo - s == view->getViewMin() || hi + s == view->getViewMax())
        return;
    view->setViewBounds(lo - s, hi + s);
    containerRefresh(-1, true, true);
    repaint();
}

void EditorContainer::setZoom(double z)
{
    if (!window.setZoom(z))
        return;
    offscreens();
    containerRefresh(-1, true, false);
}

void EditorContainer::setDefaultZoom(bool fitContent)
{
    if (window.fit())
    {
        notifyDomain(window.min, window.max);
        domainWindowMoved();
        repaint();
    }
    // Runs even when the window already fitted, and touches only a view whose automatic bounds are
    // off.
    if (fitContent)
        if (DralEditor* view = foremostView())
            if (view->getViewAutoBounds() == DralTypes::autobounds_off)
                view->setViewBoundsToContent();
}

void EditorContainer::setZooming(bool isZoomingNow, bool bounds)
{
    window.zooming = isZoomingNow;
    // Read by incrementXZoomFixedPoint, which changes value bounds only while this is set.
    zoomingBounds = bounds;
    containerRefresh(-1, true, false);
    repaint();
}

void EditorContainer::ZoomChanged(double)
{
    containerRefresh(-1, true, false);
}

// ---------------------------------------------------------------- redraw

void EditorContainer::containerRefresh(int view, bool redrawBackground, bool redrawRangeRuler)
{
    auto redraw = [&](DralEditor* v)
    {
        if (!isShown(v))
            return;
        DralEditor* e = v;
        if (redrawBackground)
            e->backgroundImageDirty = true;
        // Walks down to the innermost editor, marking each level on the way. The ruler and the
        // refresh below then apply to that last one.
        while (e->innerEditor != nullptr)
        {
            e = e->innerEditor;
            if (redrawBackground)
                e->backgroundImageDirty = true;
        }
        if (redrawRangeRuler && getWidth() > 0 && getHeight() > 0)
        {
            e->opacityImageDirty = true;
            e->createAndDrawRangeRulerBackground();
        }
        if (e->container != nullptr)
            e->container->refresh();
    };
    // A negative index means all views. One past the end redraws no view, yet the tab bar, repaint
    // and listeners still get their turn.
    if (view < 0)
    {
        for (DralEditor* v : editors)
            redraw(v);
    }
    else if (view < editors.size())
    {
        redraw(editors.getUnchecked(view));
    }
    if (tabbedContainer != nullptr)
        tabbedContainer->getTabbedButtonBar().viewsChanged();
    repaint();
    notifyEditorContainerListeners();
}

// ---------------------------------------------------------------- queries

double EditorContainer::getVisibleMin()
{
    if (editors.isEmpty())
        return 0.0;
    DralEditor* first = editors.getUnchecked(0);
    // Pixels convert only once the container and the view have a size; until then the window's own
    // bound is the answer.
    if (getWidth() > 0 && getHeight() > 0 && first->getWidth() > 0 && first->getHeight() > 0)
        return isVertical() ? first->editorGetInvY(0.0) : first->editorGetInvX(0.0);
    return window.min;
}

double EditorContainer::getVisibleMax()
{
    if (editors.isEmpty())
        return 0.0;
    DralEditor* first = editors.getUnchecked(0);
    if (getWidth() > 0 && getHeight() > 0 && first->getWidth() > 0 && first->getHeight() > 0)
        return isVertical() ? first->editorGetInvY(getHeight()) : first->editorGetInvX(getWidth());
    return window.max;
}

// Without views both ends are 0, and so is the range.
double EditorContainer::getVisibleRange()
{
    return getVisibleMax() - getVisibleMin();
}

void EditorContainer::getHorizontalRange(double* min, double* max)
{
    *min = window.min;
    *max = window.max;
}

bool EditorContainer::isForemost(DralEditor* view)
{
    // With no tabs, every view counts as foremost.
    return tabbedContainer == nullptr || tabbedContainer->isSelected(view);
}

void EditorContainer::alignViewBounds()
{
    unionViewBounds();
}

void EditorContainer::updateDomainScrollbar(bool flag)
{
    if (editors.isEmpty())
    {
        removeDomainScrollbar();
        return;
    }
    if (domainScrollbar != nullptr && parts.domainScrollbarVisible)
        domainScrollbar->updateToListeners(flag);
}

void EditorContainer::refreshDomainScrollbar()
{
    scrollbarUpdate();
}

// ---------------------------------------------------------------- value bounds about a centre

void EditorContainer::setViewCenter(int index, double center, double range)
{
    const int n = editors.size();
    const bool vertical = isVertical();
    // The value axis runs along y in a horizontal container and along x in a vertical one.
    const int length = vertical ? getWidth() : getHeight();
    auto at = [vertical](DralEditor* v, double pixel)
    { return vertical ? v->editorGetInvX(pixel) : v->editorGetInvY(pixel); };
    // center and range are captured by reference: a -1 is worked out from the first view handled,
    // and that result then serves the others too.
    auto centre = [&](DralEditor* v)
    {
        if (center == -1.0)
            center = at(v, length / 2);
        if (range == -1.0)
            range = std::abs(at(v, length) - at(v, 0));
        const double lo = center - 0.5 * range;
        v->setViewBounds(lo, lo + range);
    };
    int reported = index;
    if (index < 0)
        for (DralEditor* v : editors)
            centre(v);
    else if (n > 0)
        centre(editors.getUnchecked(reported = juce::jmin(index, n - 1)));

    // Aligned views take the union afterwards, so the result can be wider than asked: 4..6 beside
    // a view at 0..10 gives 0..10 for both.
    if (viewBoundsAligned == 1)
    {
        unionViewBounds();
        containerRefresh(-1, true, true);
    }
    else
    {
        containerRefresh(reported, true, true);
    }
}
