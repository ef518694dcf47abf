/*
 * Chooses what a drag means when the button goes down and carries that choice to the release: move
 * the cursor, add data, select or move data, or select a region of the domain. The cursor grab is
 * kept here in cursorGrabbed, the other gestures in the view's own flags, and mouseDrag and
 * mouseUp both test these in one order. state tells the kind of the last gesture: 3 for the
 * cursor, 2 for data, 1 for a selection, a region or a hovered position, 0 for none.
 */
#include "editors/framework/tools/EditorTool.h"

EditTool::EditTool(DralContainer* c, EditorToolListener* l) : EditorTool(c, l, "edit") {}

EditorTool* createEditTool(DralContainer* container, EditorToolListener* listener)
{
    return new EditTool(container, listener);
}

void EditTool::mouseMove(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    bool changed = false;
    // Hovering changes positions only with Command down; without it, the view is passed false, and
    // only if a change is still under way.
    if (DralModifiers::isCommandDown(e.mods))
        changed = v->changePosition(e.x, e.y, true);
    else if (v->isChangingPosition())
        changed = v->changePosition(e.x, e.y, false);
    if (changed)
        state = 1;
    report(*v, DralTypes::mouse_move, e.x, e.y);
}

void EditTool::mouseEnter(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    if (DralModifiers::isCommandDown(e.mods) && v->changePosition(e.x, e.y, true))
        state = 1;
    report(*v, DralTypes::mouse_enter, e.x, e.y);
}

void EditTool::mouseExit(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    // changePosition is called only if a change is under way and the pointer is really outside the
    // component; an exit event whose point still lies inside goes to mouseExitFromEditor.
    state = 0;
    // A plain bounds test: Component::contains answers false in a tree without a peer,
    // which is how the host's views live.
    if (!v->isChangingPosition() || e.eventComponent->getLocalBounds().contains(e.getPosition()))
        v->mouseExitFromEditor(e.x, e.y, false);
    else if (v->changePosition(e.x, e.y, false))
        state = 1;
    report(*v, DralTypes::mouse_exit, e.x, e.y);
}

void EditTool::mouseDown(const juce::MouseEvent& e)
{
    const Press p = press(e);
    DralEditor* v = p.view;
    if (v == nullptr)
        return;
    const int px = p.x, py = p.y;
    const bool shift = p.shift, alt = p.alt;
    if (toolListener->isMouseOnCursor(px, py, e.eventComponent))
    {
        toolListener->setCursorSelected(true);
        cursorGrabbed = true;
        if (auto* l = output())
            l->outputCursor(toolListener->getCursorTime(), toolListener->getCursorValue(),
                            DralTypes::mouse_down);
        state = 3;
    }
    else if (DralModifiers::isCommandDown(e.mods))
    {
        addAt(*v, px, py, shift, alt);
        state = 2;
    }
    else if (shift || !alt)
    {
        // Reached without Alt, or with Shift and Alt together; Alt alone goes on to the region
        // branch below, where shift is therefore false.
        toolListener->deselectRegion();
        startDrag(*v, e, shift, alt);
        if (auto* l = output())
            l->outputEditorSelection(v, v->getSelectionBounds(), juce::String());
        state = 2;
    }
    else
    {
        v->editorDeselectAll();
        v->hidePasteCursor();
        // Both sides must be told: the listener takes the start time, and the view's flag is what
        // makes later drags and the release take the region branch.
        toolListener->startRegionSelection(timeAt(*v, px, py), shift);
        v->setSelectingRegion(true);
        state = 1;
    }
    container->refresh();
    report(*v, DralTypes::mouse_down, px, py);
}

void EditTool::mouseDrag(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    const int px = e.getMouseDownX();
    const int py = e.getMouseDownY();
    const int dx = e.getDistanceFromDragStartX();
    const int dy = e.getDistanceFromDragStartY();
    // The grab outranks the view's flags, so a drag that began on the cursor keeps moving it
    // whatever the pointer passes over.
    if (cursorGrabbed)
    {
        const double t = timeAt(*v, e.x, e.y);
        const double y = valueAt(*v, e.x, e.y);
        toolListener->moveCursor(t, y);
        if (auto* l = output())
            l->outputCursor(t, y, DralTypes::mouse_drag);
        state = 3;
    }
    else if (v->isSelecting())
    {
        v->setSelectionRect(px, py, dx, dy);
        state = 1;
    }
    else if (v->isSelectingRegion())
    {
        toolListener->setRegionSelection(timeAt(*v, px, py), timeAt(*v, e.x, e.y));
        state = 1;
    }
    else if (continueEdit(*v, e, DralModifiers::isCommandDown(e.mods)))
        state = 2;
    container->refresh();
    report(*v, DralTypes::mouse_drag, e.x, e.y);
}

void EditTool::mouseUp(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    if (cursorGrabbed)
    {
        toolListener->setCursorSelected(false);
        // Left set, the flag would send the next drag to the cursor whatever was pressed.
        cursorGrabbed = false;
        EditorAtom atoms[] = {EditorAtom::fromText("cursor"),
                              EditorAtom::fromNumber(toolListener->getCursorTime())};
        if (auto* l = output())
            l->outputAtoms(2, atoms);
        state = 3;
    }
    else if (v->isSelecting())
    {
        v->endSelecting();
        if (auto* l = output())
            l->outputEditorSelection(v, v->getSelectionBounds(), juce::String());
        state = 1;
    }
    else if (v->isSelectingRegion())
    {
        toolListener->endSelectionRegion();
        v->endSelectingRegion();
        state = 1;
    }
    else if (endEdit(*v))
        state = 2;
    finishRelease(*v, e);
}

void EditTool::mouseDoubleClick(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    if (toolListener->isMouseOnCursor(e.x, e.y, e.eventComponent))
    {
        hideCursor();
        cursorGrabbed = false;
        state = 3;
    }
    else
    {
        v->doubleClick(e.x, e.y, DralModifiers::isCommandDown(e.mods),
                       DralModifiers::isShiftDown(e.mods));
        state = 2;
    }
    report(*v, DralTypes::mouse_double_click, e.x, e.y);
}
