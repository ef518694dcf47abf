/*
 * Shows or hides the views of a container and keeps the state of its play cursor and selected
 * region. A change to the views ends in a container refresh, after the layout is set up again
 * where visibility was set. The cursor and region methods mainly store values, and several of them
 * then redraw.
 */
#include "editors/framework/EditorContainer.h"

// ---------------------------------------------------------------- view visibility

void EditorContainer::setViewVisible(int index, int visible)
{
    const bool show = visible != 0;
    const int n = editors.size();
    auto apply = [&](DralEditor* view, bool single)
    {
        if (view->visible != show)
        {
            view->visible = show;
            view->setPlaceholder(show);
            view->resized();
        }
        if (single)
        {
            const bool juxtaposedMember =
                isLayoutJuxtaposed() || ((isLayoutMixedJuxtaposed() || isLayoutMixedSuperposed()) &&
                                         isJuxtaposedGroup(view));
            // A hidden view stays on as a component while placeholders are in use or while it is
            // not juxtaposed, so only a juxtaposed view without a placeholder is taken off.
            view->setVisible(show || usePlaceholders || !juxtaposedMember);
        }
        else
        {
            view->setVisible(show || usePlaceholders || !isLayoutJuxtaposed());
        }
    };
    // An index past the end means the last view: with 3 views, 7 becomes 2, and a superposed
    // layout reports that clamped index. A negative index applies to every view and is reported
    // unchanged.
    int reported = index;
    if (index < 0)
        for (DralEditor* view : editors)
            apply(view, false);
    else if (n > 0)
        apply(editors.getUnchecked(reported = juce::jmin(index, n - 1)), true);

    // The stored sizes belong to the previous set of visible views, so they go before the empty
    // list below asks for new ones.
    juxtaposedSizes.clear();
    if (isLayoutSuperposed())
    {
        refreshTabbedContainer();
        containerRefresh(reported, true, true);
        return;
    }
    if (!isLayoutJuxtaposed())
        refreshTabbedContainer();
    initSplitBars();
    initJuxtaposedEditorsSizes({});
    updateContainer(true, false);
    containerRefresh(-1, true, true);
}

void EditorContainer::setViewAllBuffersVisible(int index, int visible)
{
    const int n = editors.size();
    if (index < 0)
        for (DralEditor* view : editors)
            view->setAllBuffersVisible(visible != 0);
    else if (n > 0)
        editors.getUnchecked(juce::jmin(index, n - 1))->setAllBuffersVisible(visible != 0);
    containerRefresh(-1, true, true);
}

// ---------------------------------------------------------------- play cursor and region
// Only what the tools and views read back: the values are stored and the container redrawn.

void EditorContainer::moveCursor(double time)
{
    cursorTime = time;
    if (cursorVisible)
    {
        initCursorOffscreen();
        repaint();
    }
}

void EditorContainer::moveCursor(double time, double value)
{
    cursorTime = time;
    cursorValue = value;
    if (cursorVisible)
    {
        initCursorOffscreen();
        repaint();
    }
}

void EditorContainer::setCursorSelected(bool selected)
{
    cursorSelected = selected;
    repaint();
}

bool EditorContainer::isMouseOnCursor(int, int, juce::Component*)
{
    return false;
}

void EditorContainer::setCursorVisible(int visible)
{
    // Only 1 shows the cursor; another nonzero value, such as 2, hides it.
    cursorVisible = visible == 1;
    listener->setCursorVisible(cursorVisible);
    initCursorOffscreen();
    repaint();
}

void EditorContainer::startRegionSelection(double time, bool extend)
{
    regionExtending = extend;
    // Extending keeps the bounds already stored, while a fresh selection starts with both ends at
    // the given time.
    if (!extend)
        regionSelectionStart = regionSelectionEnd = time;
    regionSelected = true;
}

void EditorContainer::setRegionSelection(double start, double end)
{
    regionSelectionStart = start;
    regionSelectionEnd = end;
    regionSelected = true;
    containerRefresh(-1, false, false);
}

void EditorContainer::endSelectionRegion()
{
    regionExtending = false;
    regionDragEdge = 4;
}

void EditorContainer::deselectRegion()
{
    regionSelected = false;
    regionSelectionStart = regionSelectionEnd = 0.0;
    containerRefresh(-1, false, false);
}

void EditorContainer::getRegionSelectionBounds(double* start, double* end)
{
    *start = regionSelectionStart;
    *end = regionSelectionEnd;
}

bool EditorContainer::doRegionSelection(juce::Component*)
{
    // The component passed in plays no part in the answer.
    return regionSelected && regionSelectionVisible;
}
