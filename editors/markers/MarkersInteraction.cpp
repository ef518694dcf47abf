/*
 * Turns keys and mouse gestures into selections and edits of the markers. A press decides the
 * gesture and records it in flags: on a marker it selects and prepares a move, on empty ground it
 * starts a time band. The drag then updates the band or a pixel offset and leaves the record
 * alone, while painting previews the result. The release applies the offset or selects what the
 * band covers, and clears the flags for the next press. Records come in two kinds, addressed by
 * index in vector mode and by event pointer otherwise, so most steps exist twice.
 */
#include "editors/markers/MarkersEditor.h"

#include <cmath>

// ---------------------------------------------------------------- keys

bool MarkersEditor::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys m = key.getModifiers();
    const bool command = DralModifiers::isCommandDown(m);
    const bool shift = DralModifiers::isShiftDown(m);
    const int code = key.getKeyCode();
    // Without a container there is no listener and the view index is -1; the paste below checks
    // the listener before using either.
    DralEditorListener* l = container != nullptr ? container->getDralListener() : nullptr;
    const int view = container != nullptr ? container->getIndexOfView(this) : -1;

    if (inspector != nullptr && inspector->isVisible())
    {
        // The frame takes the keys while it shows; it handles none, space hides it.
        if (code != juce::KeyPress::spaceKey)
            return inspector->keyPressed(key);
        if (inspectorShown)
            hideInspector();
        return false;
    }
    if (code == juce::KeyPress::spaceKey)
    {
        // The inspector opens for exactly one selected marker. With none or several, space does
        // nothing but is still consumed.
        if (markersGetSelectionSize() == 1)
        {
            if (!inspectorShown && getMarkersInspector() != nullptr)
            {
                inspectorShown = true;
                showInspector();
            }
            resized();
        }
        return true;
    }
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (!markersIsSelectionEmpty())
        {
            RecordLock lock(*this, dataObject);
            deleteViewSelection();
        }
        return true;
    }
    // Just the arrows along the time axis step through markers. The other two are consumed below
    // without effect.
    const bool decrement = code == (vertical() ? juce::KeyPress::upKey : juce::KeyPress::leftKey);
    const bool increment =
        code == (vertical() ? juce::KeyPress::downKey : juce::KeyPress::rightKey);
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey ||
        code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if ((decrement || increment) && !markersIsSelectionEmpty())
        {
            if (decrement)
                decrementSelectionWithKey(key);
            else
                incrementSelectionWithKey(key);
            refreshChain();
        }
        return true;
    }
    // Shared shortcuts get the first chance, so the paste below sees a v that they did not take.
    const int letter = shortcutLetter(key);
    if (handleSharedShortcut(letter, m, l, view))
        return true;
    if (letter != 'v')
        return false;
    if (command)
    {
        const juce::Rectangle<double> bounds = getSelectionBounds();
        // The size is taken before the paste so that a change can be noticed after it. A paste
        // into an empty record leaves length and zoom alone, since before is 0.
        const int before = sizeOf(dataObject);
        if (l != nullptr)
            l->pasteToView(view, bounds.getX(), bounds.getWidth(), shift);
        if (before != 0 && sizeOf(dataObject) != before)
            updateLengthAndZoomToKeepDomain();
        // The refresh runs even when the size is unchanged, as a paste may alter markers without
        // adding one.
        refreshChain();
    }
    return true;
}

void MarkersEditor::decrementSelectionWithKey(const juce::KeyPress& key)
{
    const juce::ModifierKeys m = key.getModifiers();
    const bool shift = DralModifiers::isShiftDown(m);
    // With command the arrow edits markers instead of stepping the selection. The step is in
    // pixels, the unit endMovingSelection passes to the same methods: 1, or 5 with shift.
    if (DralModifiers::isCommandDown(m))
    {
        // This lock is released by hand, so a return added before unlockData would leave the
        // record locked.
        lockExclusive();
        if (DralModifiers::isAltDown(m))
            markersChangeDurationInSelection(shift ? -5 : -1);
        else
            markersMoveSelection(shift ? -5 : -1);
        unlockData();
    }
    else if (isVectorMode())
    {
        // Read before editorDeselectAll, which empties the list. The first selected index is the
        // starting point: from 3 a plain arrow selects 2, and at 0 it stays at 0.
        const int f = selectedIndexes.isEmpty() ? 0 : selectedIndexes.getFirst();
        if (!shift)
        {
            editorDeselectAll();
            markerIndexSelect(f < 1 ? 0 : f - 1);
        }
        else if (f > 0)
        {
            // The new index goes to the front, because getFirst supplies the start of the next
            // step: a selection of 3, 4 becomes 2, 3, 4, and the next press adds 1.
            markerIndexSelectInsert(0, f - 1);
        }
    }
    else
    {
        void* c = selectedEvents.isEmpty() ? nullptr : selectedEvents.getFirst();
        void* p = nullptr;
        if (c != nullptr && record != nullptr && record->get_prev_event != nullptr)
        {
            MarkerValues v;
            p = record->get_prev_event(dataObject, dataHandle, c, &v.time, &v.duration, &v.offset,
                                       &v.cue, &v.cue2, &v.label);
        }
        if (!shift)
        {
            editorDeselectAll();
            // At the first event, or when the record offers no way back, the current event is
            // selected again, so a plain arrow does not lose the selection.
            if (void* s = p != nullptr ? p : c)
                markersSelect(s);
        }
        else if (p != nullptr)
        {
            markersSelectInsert(0, p);
        }
    }
    updateSelectionRect();
}

void MarkersEditor::incrementSelectionWithKey(const juce::KeyPress& key)
{
    const juce::ModifierKeys m = key.getModifiers();
    const bool shift = DralModifiers::isShiftDown(m);
    if (DralModifiers::isCommandDown(m))
    {
        RecordLock lock(*this, dataObject);
        if (DralModifiers::isAltDown(m))
            markersChangeDurationInSelection(shift ? 5 : 1);
        else
            markersMoveSelection(shift ? 5 : 1);
    }
    else if (isVectorMode())
    {
        const int n = sizeOf(dataObject);
        // Mirror of the decrement: the last selected index is the starting point. Among 5 markers,
        // a last index of 2 leads to 3, while 4 is the end and stays.
        const int l = selectedIndexes.isEmpty() ? 0 : selectedIndexes.getLast();
        if (!shift)
        {
            editorDeselectAll();
            markerIndexSelect(l >= n - 1 ? n - 1 : l + 1);
        }
        else if (l < n - 1)
        {
            markerIndexSelect(l + 1);
        }
    }
    else
    {
        void* l = selectedEvents.isEmpty() ? nullptr : selectedEvents.getLast();
        MarkerValues v;
        void* x = l != nullptr ? nextEvent(dataObject, l, v) : nullptr;
        if (!shift)
        {
            editorDeselectAll();
            if (void* s = x != nullptr ? x : l)
                markersSelect(s);
        }
        else if (x != nullptr)
        {
            // Added through markersSelect rather than the insert used when stepping back, so that
            // getLast finds it on the next press.
            markersSelect(x);
        }
    }
    updateSelectionRect();
}

// ---------------------------------------------------------------- mouse hooks

void MarkersEditor::addToLocation(int x, int y, bool shift)
{
    const double t = timeAtPixel(pressPosition(x, y));
    if (!shift)
        editorDeselectAll();
    if (record == nullptr || record->add == nullptr)
        return;
    // These defaults survive if the record does not fill them in: an index of -1 never counts as
    // last.
    int index = -1;
    void* event = nullptr;
    bool grew = false;
    bool last = false;
    {
        // The sizes on both sides of the call and the call itself share one lock, so the
        // comparison sees this insertion alone. The lock ends before selection, layout and
        // notification.
        RecordLock lock(*this, dataObject);
        const int before = sizeOf(dataObject);
        auto* const cols = columnIndexes;
        // The new marker starts with an empty label, no duration and no offset. The negative
        // values mean no cue, in line with drawMarkerTexts, which writes a cue from zero upward.
        event = record->add(dataObject, dataHandle, "", &index, cols[durationColumn],
                            cols[offsetColumn], t, 0.0f, 0.0f, -1.0f, -1.0f, cols[cueColumn],
                            cols[cue2Column]);
        const int after = sizeOf(dataObject);
        grew = after > before;
        last = index >= 0 && index == after - 1;
    }
    // A refused marker answers the existing one's index: that one is selected, so a drag
    // that follows moves it.
    if (isVectorMode())
    {
        markerIndexSelect(index);
        movingMarkerIndex = index;
    }
    else if (event != nullptr)
    {
        markersSelect(event);
        movingEvent = event;
    }
    // A marker at the end can change the length of the data, so the domain is adjusted.
    if (last)
        updateLengthAndZoomToKeepDomain();
    movingSelection = true;
    // A refused marker does not change the size and is therefore not announced.
    if (grew)
        notifyChanged({"add"}, {EditorAtom::fromNumber(t)}, 1);
    refreshChain();
}

void MarkersEditor::commandAltInteraction(int x, int y, bool shift)
{
    bool hit = false;
    {
        // The lock ends with this block; startDragging takes its own.
        RecordLock lock(*this, dataObject);
        hit = isOnMarker(dataObject, x, y);
    }
    if (hit)
    {
        if (!shift)
            changingDuration = true;
        else if (columnIndexes[offsetColumn] >= 0)
            // Any mapped offset column counts, column 0 included.
            changingOffset = true;
        startDragging(x, y, 0, 0, shift, true);
        return;
    }
    addToLocation(x, y, shift);
    // addToLocation has prepared a move; this flag turns it into a duration change, as
    // endMovingSelection tests it first. The drag so stretches the marker just placed.
    changingDuration = true;
    // While movingSelection is set, paint puts off rebuilding a dirty picture, so the new marker
    // is drawn into it here.
    updateBackgroundOffscreens();
    refreshChain();
}

bool MarkersEditor::clickOnData(int x, int y)
{
    RecordLock lock(*this, dataObject);
    return isOnMarker(dataObject, x, y);
}

void MarkersEditor::startDragging(int x, int y, int, int, bool shift, bool)
{
    const int p = pressPosition(x, y);
    bool hit = false;
    {
        RecordLock lock(*this, dataObject);
        if (isVectorMode())
        {
            const int m = markersGetIndexAt(dataObject, p);
            if (m >= 0)
            {
                hit = true;
                movingMarkerIndex = m;
                const bool selected = markerIndexIsSelected(m);
                // Without shift, a press on an unselected marker replaces the selection, while a
                // press on a selected one keeps the group so that it can be dragged together. With
                // shift the press toggles, and a marker taken out of the selection starts no move.
                if (!shift)
                {
                    if (!selected)
                        editorDeselectAll();
                    markerIndexSelect(m);
                    movingSelection = true;
                }
                else if (!selected)
                {
                    markerIndexSelect(m);
                    movingSelection = true;
                }
                else
                {
                    markerIndexDeselect(m);
                }
                // Lets paint rebuild the background although a move is prepared, so the changed
                // selection shows at once. dragSelection clears it again when the pointer moves.
                rebuildWhileMoving = true;
            }
        }
        else if (void* e = markersGetEventAt(dataObject, p))
        {
            hit = true;
            movingEvent = e;
            const bool selected = markersIsSelected(e);
            if (!shift)
            {
                if (!selected)
                    editorDeselectAll();
                markersSelect(e);
                movingSelection = true;
            }
            else if (!selected)
            {
                markersSelect(e);
                movingSelection = true;
            }
            else
            {
                markersDeselect(e);
            }
        }
    }
    if (!hit)
    {
        const double t = timeAtPixel(p);
        extendingSelection = false;
        selecting = true;
        lastBandDistance = 0;
        pasteCursor = t;
        // A plain press starts an empty band at t with its end as the moving edge.
        if (!shift)
        {
            editorDeselectAll();
            selectionStart = selectionEnd = t;
            selectionDragEdge = 2;
        }
        else if (selectionStart != selectionEnd)
        {
            extendingSelection = true;
            const double s = selectionStart, e = selectionEnd;
            // Shift moves the nearer edge of an existing band, by whole time units, and a tie goes
            // to the end. For a band from 2 to 10, a press at 5 compares 3 with 5 and moves the
            // start, while a press at 6 compares 4 with 4 and moves the end.
            if (t < s || (t <= e && static_cast<int>(t - s) < static_cast<int>(e - t)))
            {
                selectionStart = t;
                selectionDragEdge = 0;
            }
            else
            {
                selectionEnd = t;
                selectionDragEdge = 2;
            }
        }
        else
        {
            selectionStart = selectionEnd = t;
            selectionDragEdge = 0;
            pasteCursor = hiddenPasteCursor;
        }
    }
    refreshChain();
}

void MarkersEditor::setSelectionRect(int x, int y, int dx, int dy)
{
    // selectionDragEdge says which edge follows the pointer: 0 and 1 mean the start, 2 and 3 the
    // end. Within each pair the value tells whether the pointer still moves the way it did or has
    // turned back, judged by comparing d with the distance of the previous call. The cases below
    // first update that state, then the last block writes the edge.
    const int d = vertical() ? dy : dx;
    const int press = pressPosition(x, y);
    const double pressTime = timeAtPixel(press);
    const double pointer = timeAtPixel(press + d);
    double& s = selectionStart;
    double& t = selectionEnd;
    int& e = selectionDragEdge;
    const bool x_ = extendingSelection;
    const int p = lastBandDistance;

    // Moving right, away from the press. After a plain press, distances of 10, 5 and 8 take the
    // edge from 2 to 3 and back to 2, with the end at the pointer throughout.
    if (d > 0 && d >= p)
    {
        if (e == 3)
            e = 2;
        else if (e == 1)
            e = 0;
        else if (e == 0)
        {
            if (!x_)
                e = 2;
            else if (pointer > t)
                s = t, e = 2;
        }
    }
    else if (d == 0 || (d > 0 && d < p))
    {
        if (e == 0)
            e = 1;
        else if (e == 2)
            e = 3;
        else if (e == 3 && x_ && s > pointer)
            t = s, e = 1;
    }
    else if (d < 0 && d > p)
    {
        if (e == 0 && x_ && pointer > t)
            s = t, e = 2;
        else if (e == 1)
            e = 0;
    }
    else if (d < 0 && d <= p)
    {
        bool lastRow = true;
        if (e == 0 && x_)
            e = 1, lastRow = false;
        else if (e == 2 && x_)
            e = 3;
        if (lastRow)
        {
            // A band still empty when the pointer goes left gets its start as the moving edge.
            // After a plain press, a first distance of -4 sets edge 1 and puts the start at the
            // pointer, with the end left at the press.
            if (s == t)
                e = 1;
            else if (e == 3)
            {
                if (!x_)
                    e = 1;
                else if (s > pointer)
                    t = s, e = 1;
            }
        }
    }
    lastBandDistance = d;

    if (d >= 0)
    {
        if (e == 0 || e == 1)
            s = x_ ? pointer : pressTime;
        else if (e == 2 || e == 3)
            t = pointer;
    }
    else
    {
        if (e == 0 || e == 1)
            s = pointer;
        else if (e == 2 || e == 3)
            t = x_ ? pointer : pressTime;
    }
    pasteCursor = hiddenPasteCursor;
    DralEditor* outer = getLastInnerEditor();
    if (outer->getContainer() != nullptr)
        outer->getContainer()->refresh();
}

void MarkersEditor::dragSelection(int, int, int dx, int dy, bool, bool)
{
    // The offset is kept in pixels and is not applied before endMovingSelection; until then paint
    // draws the selected markers shifted by it.
    moveOffsetX = dx;
    moveOffsetY = dy;
    rebuildWhileMoving = false;
}

void MarkersEditor::endSelecting()
{
    {
        RecordLock lock(*this, dataObject);
        markersSelectInRange(selectionStart, selectionEnd);
    }
    // Cleared before the refresh, since paint keeps the old background picture while a band is
    // being drawn.
    selecting = false;
    lastBandDistance = -1;
    rebuildWhileMoving = false;
    refreshChain();
}

void MarkersEditor::endMovingSelection()
{
    // A click without movement leaves the record untouched and just resets the flags.
    if (moveOffsetX != 0 || moveOffsetY != 0)
    {
        // Asked before and after the edit: the last marker may have moved inward, or another may
        // have become the last. Either can change the length.
        const bool wasLast = isLastMarkerSelected();
        const int o = vertical() ? moveOffsetY : moveOffsetX;
        bool isLast = false;
        {
            RecordLock lock(*this, dataObject);
            if (changingDuration)
                markersChangeDurationInSelection(o);
            else if (changingOffset)
                markersChangeOffsetInSelection(o);
            else
                markersMoveSelection(o);
            isLast = isLastMarkerSelected();
        }
        if (wasLast || isLast)
            updateLengthAndZoomToKeepDomain();
        updateSelectionRect();
        refreshChain();
    }
    movingSelection = false;
    changingDuration = changingOffset = rebuildWhileMoving = false;
    // A leftover offset would be applied again by the next press that is released without a drag.
    moveOffsetX = moveOffsetY = 0;
    movingMarkerIndex = -1;
    movingEvent = nullptr;
}

bool MarkersEditor::changePosition(int x, int y, bool on)
{
    changingPosition = on;
    pointerX = x;
    pointerY = y;
    repaint();
    return true;
}

void MarkersEditor::doubleClick(int x, int y, bool, bool)
{
    // The selection is cleared first and the hit marker selected before the inspector opens,
    // because showInspector hands the current selection to the table. A miss leaves nothing
    // selected.
    editorDeselectAll();
    const int p = pressPosition(x, y);
    bool hit = false;
    if (isVectorMode())
    {
        const int m = markersGetIndexAt(dataObject, p);
        if (m >= 0)
            markerIndexSelect(m);
        hit = m >= 0;
    }
    else if (void* e = markersGetEventAt(dataObject, p))
    {
        markersSelect(e);
        hit = true;
    }
    if (hit)
    {
        if (!inspectorShown && getMarkersInspector() != nullptr)
        {
            inspectorShown = true;
            showInspector();
        }
        resized();
    }
    pasteCursor = hiddenPasteCursor;
}
