/*
 * Applies edits to the markers through the optional function slots of a record, then reports or
 * shows the outcome. A marker is addressed in one of two ways: in vector mode by its index with a
 * null event, otherwise by its event pointer with index -1. Edits of the selection turn a pixel
 * distance into times, call the slot and send the changed values. Value lists are checked atom by
 * atom and end in a container refresh instead. The domain and zoom are recomputed from the end of
 * the last marker.
 */
#include "editors/markers/MarkersEditor.h"

#include "editors/markers/ChangedValuesMessage.h"

#include <algorithm>
#include <set>

// ---------------------------------------------------------------- notifications

void MarkersEditor::notifyChanged(const juce::StringArray& header,
                                  const juce::Array<EditorAtom>& entries, int atomsPerEntry)
{
    // atomsPerEntry is the number of consecutive atoms for one marker. The edits below pass 2 for
    // index and value pairs, so 4, 1.5, 2, 0.5 covers markers 4 and 2, and they pass 1 when only
    // positions are sent.
    sendChangedValues(container, this, header, entries, atomsPerEntry, false);
}

// Pair this with unlockData. The two slots are tested separately, so a record that leaves
// lock_data empty is edited without a lock.
void MarkersEditor::lockExclusive()
{
    if (record != nullptr && record->lock_data != nullptr)
        record->lock_data(dataObject, dataHandle, 1);
}

void MarkersEditor::unlockData()
{
    if (record != nullptr && record->unlock_data != nullptr)
        record->unlock_data(dataObject, dataHandle);
}

// A non-null event takes precedence and index is then ignored, which is why callers holding an
// event can pass -1.
void MarkersEditor::readSelected(int index, void* event, MarkerValues& v)
{
    if (event != nullptr)
        eventValues(dataObject, event, v);
    else
        readMarker(dataObject, index, v);
}

// ---------------------------------------------------------------- editing

void MarkersEditor::markersMoveSelection(int distance)
{
    // Without a distance or a move slot no message goes out; only the selection rectangle is
    // updated.
    if (distance == 0 || record == nullptr || record->move == nullptr)
    {
        updateSelectionRect();
        return;
    }
    juce::Array<EditorAtom> entries;
    auto* const cols = columnIndexes;
    if (isVectorMode())
    {
        juce::Array<int> order = selectedIndexes;
        std::sort(order.begin(), order.end());
        // Moving towards the end goes from the last marker back, so the indexes still
        // to move are not shifted by the ones already moved.
        if (distance > 0)
            std::reverse(order.begin(), order.end());
        juce::Array<int> moved;
        // With 2 and 5 selected, a move towards the end handles 5 and then 2, and a move towards
        // the start handles 2 and then 5. The size is read again for each marker, and indexes past
        // the end are skipped.
        for (int i : order)
        {
            if (i >= sizeOf(dataObject))
                continue;
            const double t = timeAtPixel(pos(timeAt(dataObject, i)) + distance);
            const int now = record->move(dataObject, dataHandle, nullptr, i, cols[durationColumn],
                                         cols[offsetColumn], t, cols[cueColumn], cols[cue2Column]);
            entries.add(EditorAtom::fromInteger(i));
            entries.add(EditorAtom::fromNumber(t));
            moved.addIfNotAlreadyThere(now);
        }
        // After reordering, the old indexes may name other markers, so the selection is rebuilt
        // from the indexes that move returned. An index returned twice is selected once.
        editorDeselectAll();
        for (int i : moved)
            markerIndexSelect(i);
    }
    else
    {
        // The selection holds event pointers here and is not rebuilt, so this branch relies on a
        // moved event keeping its pointer. The reported index is looked up after the move and is
        // therefore the new position.
        for (void* e : selectedEvents)
        {
            MarkerValues v;
            eventValues(dataObject, e, v);
            const double t = timeAtPixel(pos(v.time) + distance);
            record->move(dataObject, dataHandle, e, -1, cols[durationColumn], cols[offsetColumn], t,
                         cols[cueColumn], cols[cue2Column]);
            entries.add(EditorAtom::fromInteger(getIndexOf(dataObject, e)));
            entries.add(EditorAtom::fromNumber(t));
        }
    }
    notifyChanged({"set"}, entries, 2);
    updateSelectionRect();
}

void MarkersEditor::changeLengthsInSelection(int distance, bool offsets)
{
    // A null record and an empty slot both give a null setter, so the single test below covers the
    // two cases.
    auto setter = offsets             ? record != nullptr ? record->set_offset : nullptr
                  : record != nullptr ? record->set_duration
                                      : nullptr;
    if (distance == 0 || setter == nullptr)
    {
        updateSelectionRect();
        return;
    }
    const int column = columnIndexes[offsets ? offsetColumn : durationColumn];
    juce::Array<EditorAtom> entries;
    auto change = [&](int index, void* event, int position)
    {
        MarkerValues v;
        readSelected(index, event, v);
        const double length = offsets ? v.offset : v.duration;
        // The end point is shifted in pixels and its distance from the marker's time becomes the
        // new length. At 100 pixels per time unit, time 2 and length 1 put the end at pixel 300; a
        // distance of 50 gives 3.5 - 2 = 1.5. A distance of -150 gives -0.5, which an offset keeps
        // and a duration raises to 0.
        double value = timeAtPixel(pos(v.time + length) + distance) - v.time;
        if (!offsets)
            value = std::max(0.0, value);
        setter(dataObject, dataHandle, event, event != nullptr ? -1 : index, column, value);
        // position is the index to report; it is separate from index because event callers pass -1
        // there.
        entries.add(EditorAtom::fromInteger(position));
        entries.add(EditorAtom::fromNumber(value));
    };
    if (isVectorMode())
    {
        const int n = sizeOf(dataObject);
        for (int k = selectedIndexes.size(); --k >= 0;)
            if (const int i = selectedIndexes[k]; i < n)
                change(i, nullptr, i);
    }
    else
    {
        for (void* e : selectedEvents)
            change(-1, e, getIndexOf(dataObject, e));
    }
    notifyChanged({"set", offsets ? "offset" : "duration"}, entries, 2);
    updateSelectionRect();
}

void MarkersEditor::markersChangeDurationInSelection(int distance)
{
    changeLengthsInSelection(distance, false);
}

void MarkersEditor::markersChangeOffsetInSelection(int distance)
{
    changeLengthsInSelection(distance, true);
}

void MarkersEditor::deleteViewSelection()
{
    juce::Array<EditorAtom> entries;
    if (record != nullptr && record->remove != nullptr)
    {
        if (isVectorMode())
        {
            juce::Array<int> order = selectedIndexes;
            // Removing from the highest index down leaves the remaining ones valid: with 1 and 3
            // selected, removing 3 does not shift 1.
            std::sort(order.begin(), order.end(), std::greater<int>());
            for (int i : order)
            {
                if (i >= sizeOf(dataObject))
                    continue;
                record->remove(dataObject, dataHandle, nullptr, i);
                entries.add(EditorAtom::fromInteger(i));
            }
        }
        else
        {
            // Each removal can shift the events still to come: events at 1 and 3, removed in that
            // order, are reported as 1 and 2.
            for (void* e : selectedEvents)
            {
                // The position the event had just before its removal.
                entries.add(EditorAtom::fromInteger(getIndexOf(dataObject, e)));
                record->remove(dataObject, dataHandle, e, -1);
            }
        }
    }
    // The selection must not outlive the removal, since its indexes or pointers would no longer
    // name the same markers.
    if (isVectorMode())
        selectedIndexes.clear();
    else
        selectedEvents.clear();
    updateSelectionRect();
    refreshChain();
    notifyChanged({"delete"}, entries, 1);
}

// ---------------------------------------------------------------- host value lists

void MarkersEditor::setViewValues(int count, EditorAtom* atoms)
{
    // Two layouts are accepted. A leading name is followed by index and value pairs, so
    // "duration", 2, 0.5 sets the duration of marker 2; without a name the pairs are index and
    // time, so 2, 3.0 moves marker 2.
    if (record == nullptr || atoms == nullptr || count <= 0)
        return;
    RecordLock lock(*this, dataObject);
    const bool vector = isVectorMode();
    const int n = sizeOf(dataObject);
    // Host lists carry any number: a marker that is not there is skipped.
    auto target = [&](int i, void*& event) -> bool
    {
        event = nullptr;
        if (i < 0 || i >= n)
            return false;
        if (!vector)
            event = getEventByIndex(dataObject, i);
        return vector || event != nullptr;
    };
    auto* const cols = columnIndexes;
    if (atoms[0].type == EditorAtom::typeText)
    {
        const juce::String name = atoms[0].text;
        if (name == "label")
        {
            // Pairs start after the name, and the k + 1 bound drops an index left without a value
            // at the end. A pair of the wrong types is skipped and later pairs still apply.
            for (int k = 1; k + 1 < count; k += 2)
            {
                void* e = nullptr;
                if (atoms[k].type != EditorAtom::typeInteger ||
                    atoms[k + 1].type != EditorAtom::typeText || record->set_label == nullptr ||
                    !target(atoms[k].integer, e))
                    continue;
                // The text pointer belongs to the atom's string and is valid only while that
                // string exists unchanged.
                record->set_label(dataObject, dataHandle, e, vector ? atoms[k].integer : -1,
                                  atoms[k + 1].text.toRawUTF8());
            }
        }
        else
        {
            // Each name picks a setter together with its column, and the two must stay matched.
            // The setters share one signature, so one loop serves them all.
            void (*setter)(void*, void*, void*, int, int, double) = nullptr;
            int column = -1;
            if (name == "duration")
                setter = record->set_duration, column = cols[durationColumn];
            else if (name == "offset")
                setter = record->set_offset, column = cols[offsetColumn];
            else if (name == "cue")
                setter = record->set_cue, column = cols[cueColumn];
            else if (name == "cue2")
                setter = record->set_cue2, column = cols[cue2Column];
            // An unknown name, or a slot the record leaves empty, changes nothing.
            if (setter != nullptr)
                for (int k = 1; k + 1 < count; k += 2)
                {
                    void* e = nullptr;
                    if (atoms[k].type != EditorAtom::typeInteger ||
                        atoms[k + 1].type != EditorAtom::typeNumber || !target(atoms[k].integer, e))
                        continue;
                    setter(dataObject, dataHandle, e, vector ? atoms[k].integer : -1, column,
                           atoms[k + 1].number);
                }
        }
    }
    else if (record->move != nullptr)
    {
        // Pairs start at 0 here because there is no name. The time must be a number atom; an
        // integer atom in its place skips the pair.
        for (int k = 0; k + 1 < count; k += 2)
        {
            void* e = nullptr;
            if (atoms[k].type == EditorAtom::typeInteger &&
                atoms[k + 1].type == EditorAtom::typeNumber && target(atoms[k].integer, e))
                record->move(dataObject, dataHandle, e, vector ? atoms[k].integer : -1,
                             cols[durationColumn], cols[offsetColumn], atoms[k + 1].number,
                             cols[cueColumn], cols[cue2Column]);
        }
    }
    if (container != nullptr)
        container->refresh();
}

void MarkersEditor::addViewValues(int count, EditorAtom* atoms)
{
    if (record == nullptr || record->add == nullptr || atoms == nullptr)
        return;
    {
        // The inner block ends the scope of the lock before the container is refreshed.
        RecordLock lock(*this, dataObject);
        auto* const cols = columnIndexes;
        for (int k = 0; k < count; ++k)
        {
            // Only number atoms are taken as times, so 1.0, a text and 2.5 add two markers.
            if (atoms[k].type != EditorAtom::typeNumber)
                continue;
            // Set back to -1 for each marker, so no index written by the previous add carries
            // over.
            int index = -1;
            record->add(dataObject, dataHandle, "", &index, cols[durationColumn],
                        cols[offsetColumn], atoms[k].number, 0.0f, 0.0f, -1.0f, -1.0f,
                        cols[cueColumn], cols[cue2Column]);
        }
    }
    if (container != nullptr)
        container->refresh();
}

void MarkersEditor::deleteViewValues(int count, EditorAtom* atoms)
{
    if (record == nullptr || atoms == nullptr)
        return;
    // The set drops duplicates and sorts, so walking it backwards gives descending indexes: 1, 3,
    // 3 removes 3 and then 1. Deleting a repeated index twice would also take the marker that slid
    // into its place.
    std::set<int> listed;
    for (int k = 0; k < count; ++k)
        if (atoms[k].type == EditorAtom::typeInteger && atoms[k].integer >= 0)
            listed.insert(atoms[k].integer);
    // Nothing between here and unlockData returns early; keep it so, or the data stays locked.
    lockExclusive();
    if (record->remove != nullptr)
    {
        const bool vector = isVectorMode();
        const int n = sizeOf(dataObject);
        // List positions are resolved before any removal shifts them.
        juce::Array<void*> events;
        if (!vector)
            for (auto it = listed.rbegin(); it != listed.rend(); ++it)
                if (*it < n)
                    events.add(getEventByIndex(dataObject, *it));
        // k stays in step with the walk because both loops skip the same indexes against the same
        // n. A null event is passed over, but still advances k.
        int k = 0;
        for (auto it = listed.rbegin(); it != listed.rend(); ++it)
        {
            if (*it >= n)
                continue;
            if (vector)
                record->remove(dataObject, dataHandle, nullptr, *it);
            else if (void* e = events[k++])
                record->remove(dataObject, dataHandle, e, -1);
        }
    }
    unlockData();
    if (container != nullptr)
        container->refresh();
}

// ---------------------------------------------------------------- domain

void MarkersEditor::updateLengthAndZoomToKeepDomain()
{
    if (container == nullptr)
        return;
    // Taken before the domain fields are overwritten, to tell below whether the range ended
    // exactly where the domain did.
    const double previousEnd = domainStart + domainLength;
    double end = 0.0;
    int px = 0;
    {
        RecordLock lock(*this, dataObject);
        const int n = sizeOf(dataObject);
        // Nothing to keep in view when the track is empty.
        if (n == 0)
            return;
        MarkerValues last;
        readMarker(dataObject, n - 1, last);
        end = last.time + last.duration;
        // The pixel is read before the range and domain change, because the new zoom is computed
        // from it.
        px = pos(end);
        // The range grows when the markers pass it, and follows them both ways if it matched the
        // previous end. With both at 10, a new end of 8 shrinks it to 8; a range of 20 stays at
        // 20.
        if (end > container->getRangeMax() || container->getRangeMax() == previousEnd)
            container->setRangeMax(end);
        double first = 0.0;
        if (isVectorMode())
            first = timeAt(dataObject, 0);
        else
        {
            MarkerValues v;
            if (firstEvent(dataObject, v) != nullptr)
                first = v.time;
        }
        // The domain starts at zero unless the first marker is negative. A first time of -2 and an
        // end of 10 give start -2 and length 12; a first time of 3 gives start 0 and length 10.
        domainStart = first <= 0.0 ? first : 0.0;
        domainLength = end - domainStart;
    }
    // Runs after setRangeMax, since the zoom formula reads the updated range.
    updateZoomToNewLength(px, end);
    container->updateContainer(false, true);
}

void MarkersEditor::updateZoomToNewLength(int pixel, double newEnd)
{
    if (container == nullptr)
        return;
    // With transposition 0, newEnd 10, farPixel 500, range 20 and pixel 250, z is 5000 and the
    // zoom is 20 * 250 / 5000 = 1.
    const double z = (container->getTransposition() + newEnd) * farPixel();
    // A zero z would divide by zero, so the current zoom is kept.
    if (z != 0.0)
        container->setZoom(container->getRangeMax() * pixel / z);
}
