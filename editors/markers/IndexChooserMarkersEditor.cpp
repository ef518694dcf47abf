/*
 * Narrows the markers editor to picking one marker and previewing where a drag would put it. A
 * press selects the marker under the pointer and arms the move; while the inherited move offset is
 * non-zero, the drawing method shows a shifted copy of the marker and a mark at the landing place.
 * Both handle index mode and list mode and read the record under its lock. Nothing here changes
 * the data.
 */
#include "editors/markers/IndexChooserMarkersEditor.h"

#include <algorithm>

IndexChooserMarkersEditor::IndexChooserMarkersEditor(void* object, void* handle,
                                                     _dralGuiInterfaceBufferChooserMarkers* r,
                                                     DralContainer* editorContainer,
                                                     DralEditorListener* editorListener)
    // The markers editor reads no slot past set_offset but the inspector's, which this
    // editor never asks for.
    : MarkersEditor(object, handle, static_cast<_dralGuiInterfaceMarkers*>(r), editorContainer,
                    editorListener),
      dropMarkColour(juce::Colour(200, 0, 0).withAlpha(0.2f))
{
}

IndexChooserMarkersEditor*
createIndexChooserMarkersEditor(void* object, void* handle,
                                _dralGuiInterfaceBufferChooserMarkers* record,
                                DralContainer* container, DralEditorListener* listener)
{
    return new IndexChooserMarkersEditor(object, handle, record, container, listener);
}

void IndexChooserMarkersEditor::startDragging(int x, int y, int, int, bool, bool)
{
    {
        // The inner block releases the lock before refreshChain, so the redraw request is not made
        // while the data is held.
        RecordLock lock(*this, dataObject);
        const int p = pressPosition(x, y);
        if (isVectorMode())
        {
            const int i = markersGetIndexAt(dataObject, p);
            if (i >= 0)
            {
                movingMarkerIndex = i;
                // A marker that is already selected keeps the rest of the selection; pressing an
                // unselected one replaces it. A press on empty space changes nothing.
                if (!markerIndexIsSelected(i))
                    editorDeselectAll();
                markerIndexSelect(i);
                markersSetMovingSelection(true);
                rebuildWhileMoving = true;
            }
        }
        else if (void* e = markersGetEventAt(dataObject, p))
        {
            movingEvent = e;
            if (!markersIsSelected(e))
                editorDeselectAll();
            markersSelect(e);
            markersSetMovingSelection(true);
        }
    }
    refreshChain();
}

void IndexChooserMarkersEditor::markersDrawSolidSelection(juce::Graphics& g)
{
    const int d = vertical() ? moveOffsetY : moveOffsetX;
    // Without an offset there is no drag to show, and the preview is defined for a single marker
    // only.
    if (d == 0 || markersGetSelectionSize() != 1)
        return;
    const bool vector = isVectorMode();
    const juce::Colour colour = vector ? foregroundColor.withAlpha(0.3f) : selectionColour;
    RecordLock lock(*this, dataObject);
    MarkerValues v;
    if (vector)
    {
        // The data may have shrunk since the press, so the index is checked again under the lock.
        if (selectedIndexes.getFirst() >= sizeOf(dataObject))
            return;
        readMarker(dataObject, selectedIndexes.getFirst(), v);
    }
    else
    {
        eventValues(dataObject, selectedEvents.getFirst(), v);
    }
    // With the time at pixel 100, the duration ending at 140, the offset at 90 and d at 30, s is
    // 130, e is 170 and o is 120. The copy then spans 120 to 170.
    const int s = pos(v.time) + d;
    const int e = v.duration > 0.0 ? pos(v.time + v.duration) + d : s;
    const int o = v.offset != 0.0 ? pos(v.time + v.offset) + d : s;
    const int lo = std::min(s, o);
    const int hi = std::max(e, o);
    // Leaves 4 pixels free on each side: a strip 60 pixels across gives an extent of 52.
    const float extent = static_cast<float>(across() - 8);
    g.setColour(colour);
    fillRoundedSpan(g, static_cast<float>(lo), 4.0f, static_cast<float>(hi == lo ? 1 : hi - lo),
                    extent);

    // The landing place is probed at the middle of the copy. A span from 120 to 170 has half 25,
    // so both directions probe pixel 145.
    const int half = (hi - lo) / 2;
    double landing = 0.0;
    if (vector)
    {
        int i = markersGetIndexAt(dataObject, d < 0 ? lo + half : hi - half);
        // Past the outer markers the nearest end counts: the first marker when dragging back, the
        // last when dragging forward.
        if (i < 0)
            i = d < 0 ? 0 : sizeOf(dataObject) - 1;
        if (i < 0)
            return;
        landing = timeAt(dataObject, i);
    }
    else
    {
        void* found = markersGetEventAt(dataObject, d < 0 ? lo + half : hi - half);
        if (found != nullptr)
        {
            MarkerValues f;
            eventValues(dataObject, found, f);
            landing = f.time;
        }
        else
        {
            MarkerValues f;
            // List mode has no index for the ends, so the record is asked for them. Without an
            // answer the copy stays and no mark is drawn.
            auto ends = d < 0 ? record->get_first_event : record->get_last_event;
            if (ends == nullptr || ends(dataObject, dataHandle, &f.time, &f.duration, &f.offset,
                                        &f.cue, &f.cue2, &f.label) == nullptr)
                return;
            landing = f.time;
        }
    }
    // Centres the 12-pixel mark on the landing marker's time: pixel 200 gives 194 to 206.
    const float at = static_cast<float>(pos(landing) - 6);
    // The copy's colour is still set here, so the red drop colour below blends over it.
    fillRoundedSpan(g, at, 4.0f, 12.0f, extent);
    g.setColour(dropMarkColour);
    fillRoundedSpan(g, at, 4.0f, 12.0f, extent);
}
