/*
 * Turns mouse and key input into changes of the selection and the score, and reports edits through
 * the container. A drag starts in startDragging, collects pixel offsets in dragSelection or a
 * rectangle in setSelectionRect, and takes effect in endMovingSelection or endSelecting. Changes
 * to existing notes go through writeSelection, which walks the selection with forEachSelected,
 * calls one slot of the record and sends index and value pairs. These edit methods take no lock
 * themselves, so endMovingSelection and keyPressed hold a RecordLock around them. The order of the
 * selection lists matters: the arrow keys continue from their first or last entry.
 */
#include "editors/markers/ScoreEditor.h"

#include "editors/markers/ChangedValuesMessage.h"

#include <algorithm>
#include <cmath>
#include <set>

// ---------------------------------------------------------------- helpers

void ScoreEditor::forEachSelected(const std::function<void(int, void*, const ScoreNote&)>& fn,
                                  bool backwards)
{
    if (isVectorMode())
    {
        // Indexes the data no longer holds are skipped, never read.
        const int n = sizeOf(dataObject);
        const juce::Array<int> list = selectedIndexes;
        for (int k = 0; k < list.size(); ++k)
        {
            const int i = list[backwards ? list.size() - 1 - k : k];
            if (i >= 0 && i < n)
                fn(i, nullptr, noteAt(dataObject, i));
        }
        return;
    }
    const juce::Array<void*> list = selectedEvents;
    for (void* e : list)
        fn(-1, e, eventNote(dataObject, e));
}

std::unordered_map<void*, int> ScoreEditor::eventPositions(void* object,
                                                           const juce::Array<void*>& events)
{
    std::unordered_map<void*, int> positions;
    if (events.isEmpty())
        return positions;
    // A set counts a repeated handle once; with the raw list a duplicate would keep the size test
    // from stopping the walk early. In a list A B C D with B and D wanted, the result is B at 1
    // and D at 3.
    const std::set<void*> wanted(events.begin(), events.end());
    ScoreNote n;
    int i = 0;
    for (void* e = firstEvent(object, n); e != nullptr && positions.size() < wanted.size();
         e = nextEvent(object, e, n), ++i)
        if (wanted.count(e) != 0)
            positions.emplace(e, i);
    return positions;
}

void ScoreEditor::notifyChanged(const juce::StringArray& header,
                                const juce::Array<EditorAtom>& entries, int atomsPerEntry)
{
    sendChangedValues(container, this, header, entries, atomsPerEntry, true);
}

// ---------------------------------------------------------------- selection

bool ScoreEditor::scoreIsSelectionEmpty()
{
    return isVectorMode() ? selectedIndexes.isEmpty() : selectedEvents.isEmpty();
}

void ScoreEditor::scoreIndexSelect(int index)
{
    selectedIndexes.addIfNotAlreadyThere(index);
}

void ScoreEditor::scoreSelect(void* event)
{
    if (event != nullptr)
        selectedEvents.addIfNotAlreadyThere(event);
}

void ScoreEditor::scoreSelectInsert(int position, void* event)
{
    if (event != nullptr && !selectedEvents.contains(event))
        selectedEvents.insert(position, event);
}

void ScoreEditor::scoreIndexSelectInsert(int position, int index)
{
    if (!selectedIndexes.contains(index))
        selectedIndexes.insert(position, index);
}

juce::Array<int> ScoreEditor::getSelection()
{
    if (isVectorMode())
        return selectedIndexes;
    juce::Array<int> list;
    {
        RecordLock lock(*this);
        for (const auto& [event, position] : eventPositions(dataObject, selectedEvents))
            list.add(position);
    }
    list.sort();
    return list;
}

void ScoreEditor::setSelection(juce::Array<int> list, bool asRanges)
{
    RecordLock lock(*this);
    const bool vector = isVectorMode();
    juce::Array<void*> events;
    int n = 0;
    if (vector)
    {
        n = sizeOf(dataObject);
    }
    else
    {
        ScoreNote note;
        for (void* e = firstEvent(dataObject, note); e != nullptr;
             e = nextEvent(dataObject, e, note))
            events.add(e);
        n = events.size();
    }
    // Every later operation expects each note once and only notes that exist.
    std::set<int> chosen;
    if (asRanges)
    {
        // Pairs name a first and a last note, both included, and an unpaired last value is
        // ignored: 2 4 6 6 selects 2, 3, 4 and 6. Both ends are cut to the existing notes, so with
        // 5 notes the pair 3 9 selects 3 and 4.
        for (int k = 0; k + 1 < list.size(); k += 2)
        {
            const int from = std::max(list[k], 0);
            const int to = std::min(list[k + 1], n - 1);
            for (int i = from; i <= to; ++i)
                chosen.insert(i);
        }
    }
    else
    {
        for (int i : list)
            if (i >= 0 && i < n)
                chosen.insert(i);
    }
    selectedIndexes.clearQuick();
    selectedEvents.clearQuick();
    for (int i : chosen)
    {
        if (vector)
            selectedIndexes.add(i);
        else
            selectedEvents.add(events[i]);
    }
    backgroundImageDirty = true;
    repaint();
}

// Spans the start times of the first and last entries in selection order; durations are left out
// and the height is 0. Starts of 100 and 400 give x 100 and width 300, which keyPressed hands to
// the listener for a paste.
juce::Rectangle<double> ScoreEditor::getSelectionBounds()
{
    RecordLock lock(*this);
    double first = 0.0;
    double last = 0.0;
    if (isVectorMode())
    {
        const int n = sizeOf(dataObject);
        if (selectedIndexes.isEmpty() || selectedIndexes.getFirst() < 0 ||
            selectedIndexes.getFirst() >= n)
            return {};
        first = last = noteAt(dataObject, selectedIndexes.getFirst()).time;
        const int l = selectedIndexes.getLast();
        if (l != selectedIndexes.getFirst() && l >= 0 && l < n)
            last = noteAt(dataObject, l).time;
    }
    else
    {
        if (selectedEvents.isEmpty())
            return {};
        first = eventNote(dataObject, selectedEvents.getFirst()).time;
        last = eventNote(dataObject, selectedEvents.getLast()).time;
    }
    return {first, 0.0, last - first, 0.0};
}

void ScoreEditor::editorSelectAll()
{
    RecordLock lock(*this);
    if (isVectorMode())
    {
        selectedIndexes.clearQuick();
        const int n = sizeOf(dataObject);
        for (int i = 0; i < n; ++i)
            selectedIndexes.add(i);
        return;
    }
    selectedEvents.clearQuick();
    ScoreNote note;
    for (void* e = firstEvent(dataObject, note); e != nullptr; e = nextEvent(dataObject, e, note))
        selectedEvents.add(e);
}

void ScoreEditor::editorDeselectAll()
{
    // Clears both lists in either mode, and leaves locking and redrawing to the caller.
    selectedIndexes.clearQuick();
    selectedEvents.clearQuick();
}

// ---------------------------------------------------------------- hit tests

namespace
{
bool hits(int tp, int pp, int a, int b, int q)
{
    // Allows two pixels of tolerance on both axes: a note from 100 to 150 at pitch pixel 51 is hit
    // from 98 to 152 and from 49 to 53. The 64-bit sums keep positions near the int limits from
    // overflowing.
    return int64_t{a} - 2 <= tp && tp <= int64_t{b} + 2 && int64_t{q} - 2 <= pp &&
           pp <= int64_t{q} + 2;
}
} // namespace

int ScoreEditor::scoreGetIndexAt(void* object, int x, int y)
{
    const bool v = vertical();
    const int tp = v ? y : x;
    const int pp = v ? x : y;
    const int n = sizeOf(object);
    for (int i = 0; i < n; ++i)
    {
        const ScoreNote m = noteAt(object, i);
        if (hits(tp, pp, timePos(m.time), timePos(m.time + m.duration), pitchPos(m.pitch)))
            return i;
    }
    return -1;
}

void* ScoreEditor::scoreGetEventAt(void* object, int x, int y)
{
    const bool v = vertical();
    const int tp = v ? y : x;
    const int pp = v ? x : y;
    ScoreNote m;
    for (void* e = firstEvent(object, m); e != nullptr; e = nextEvent(object, e, m))
        if (hits(tp, pp, timePos(m.time), timePos(m.time + m.duration), pitchPos(m.pitch)))
            return e;
    return nullptr;
}

// Turns the corners into times and pitches and adds the notes found to the selection. What was
// selected before stays, as startDragging has already cleared it unless shift was held.
void ScoreEditor::scoreSelectInRect(juce::Rectangle<int> rect)
{
    double t1 = 0.0;
    double t2 = 0.0;
    double p1 = 0.0;
    double p2 = 0.0;
    if (vertical())
    {
        t1 = std::trunc(invTime(rect.getY()));
        t2 = std::trunc(invTime(rect.getBottom()));
        p1 = invPitch(rect.getX());
        p2 = invPitch(rect.getRight());
    }
    else
    {
        t1 = invTime(rect.getX());
        t2 = invTime(rect.getRight());
        p1 = clampToView(std::trunc(invPitch(rect.getBottom())));
        p2 = clampToView(std::trunc(invPitch(rect.getY())));
    }
    if (p2 < p1)
        std::swap(p1, p2);
    // The time test asks for overlap, the pitch test for containment, with the limits included: a
    // note from 100 to 150 is still taken by a rectangle that starts at time 150.
    auto inside = [&](const ScoreNote& m)
    { return m.time <= t2 && m.time + m.duration >= t1 && m.pitch >= p1 && m.pitch <= p2; };
    if (isVectorMode())
    {
        const int n = sizeOf(dataObject);
        ScoreNote first;
        const int f = getFirstVisibleIndex(dataObject, &first);
        const int l = getLastVisibleIndex(dataObject);
        for (int i = f; i <= l && i < n; ++i)
            if (inside(noteAt(dataObject, i)))
                scoreIndexSelect(i);
        return;
    }
    ScoreNote m;
    void* e = getFirstVisibleEvent(dataObject, &m);
    void* z = getNextAfterLastVisibleEvent(dataObject);
    // m must already hold the first visible event's values here, since it is tested before
    // nextEvent fills it again.
    for (; e != nullptr && e != z; e = nextEvent(dataObject, e, m))
        if (inside(m))
            scoreSelect(e);
}

// ---------------------------------------------------------------- mouse

void ScoreEditor::startDragging(int x, int y, int dx, int dy, bool shift, bool)
{
    axisDecided = false;
    {
        RecordLock lock(*this);
        const bool vector = isVectorMode();
        const int index = vector ? scoreGetIndexAt(dataObject, x, y) : -1;
        void* event = vector ? nullptr : scoreGetEventAt(dataObject, x, y);
        if (index >= 0 || event != nullptr)
        {
            const bool selected =
                vector ? selectedIndexes.contains(index) : selectedEvents.contains(event);
            if (!shift)
            {
                // Pressing a note that is already selected keeps the whole selection, so several
                // notes can be dragged together; pressing another note replaces it.
                if (!selected)
                    editorDeselectAll();
                if (vector)
                    scoreIndexSelect(index);
                else
                    scoreSelect(event);
                movingSelection = true;
            }
            else if (selected)
            {
                // Shift on a selected note takes it out and starts no move. Depending on the mode,
                // index is -1 or event is null, so one of the two removals has nothing to find.
                selectedIndexes.removeAllInstancesOf(index);
                selectedEvents.removeAllInstancesOf(event);
            }
            else
            {
                if (vector)
                    scoreIndexSelect(index);
                else
                    scoreSelect(event);
                movingSelection = true;
            }
        }
        else
        {
            if (!shift)
                editorDeselectAll();
            // A press beside the notes starts a selection rectangle; with shift, the notes it
            // catches join those already selected.
            selecting = true;
            setSelectionRect(x, y, dx, dy);
        }
    }
    markStaleAndRefresh();
}

void ScoreEditor::setSelectionRect(int x, int y, int w, int h)
{
    // A drag to the left or up has negative extents and is turned into a rectangle with positive
    // ones: x 50 and w -20 give x 30 and width 20. The absolute value is taken in 64 bits, as the
    // negation of the smallest int does not fit in an int.
    selectionRect = juce::Rectangle<int>(x + std::min(w, 0), y + std::min(h, 0),
                                         DralUtilities::clampToInt(std::abs(int64_t{w})),
                                         DralUtilities::clampToInt(std::abs(int64_t{h})));
    repaint();
}

void ScoreEditor::endSelecting()
{
    {
        RecordLock lock(*this);
        scoreSelectInRect(selectionRect);
    }
    selecting = false;
    markStaleAndRefresh();
}

void ScoreEditor::dragSelection(int, int, int dx, int dy, bool, bool)
{
    if (durationMode)
    {
        dragAxis = vertical() ? 0 : 1;
    }
    else if (!axisDecided)
    {
        // The first movement decides for the whole drag: 5 across and 3 down chooses x, and a tie
        // chooses y. The other offset stays 0, so a drag changes time or pitch but not both.
        dragAxis = std::abs(int64_t{dy}) < std::abs(int64_t{dx}) ? 1 : 0;
        axisDecided = true;
    }
    moveOffsetX = dragAxis == 1 ? dx : 0;
    moveOffsetY = dragAxis == 1 ? 0 : dy;
    repaint();
}

void ScoreEditor::endMovingSelection()
{
    {
        RecordLock lock(*this);
        // The offsets are read here, so they are reset after the writes. A press without movement
        // leaves them 0, and both methods then return without a write or a message.
        if (durationMode)
            scoreChangeDurationForSelection(vertical() ? moveOffsetY : moveOffsetX);
        else
            scoreMoveSelection(moveOffsetX, moveOffsetY);
    }
    movingSelection = false;
    axisDecided = false;
    durationMode = false;
    dragAxis = -1;
    moveOffsetX = moveOffsetY = 0;
    markStaleAndRefresh();
}

// Adds a note of duration 100 at the pressed point, enlarges the domain if the note ends past the
// old length, and sets movingSelection so that the same press can go on to drag the note. The
// message goes out after the lock is released.
void ScoreEditor::addToLocation(int x, int y, bool keep)
{
    if (record == nullptr || record->add == nullptr)
        return;
    const bool v = vertical();
    const int press = v ? y : x;
    const double t = invTime(press);
    double p = invPitch(v ? x : y);
    if (!v)
        p = clampToView(std::trunc(p));
    const double pitch = static_cast<double>(DralUtilities::saturateToInt(p));

    // Stays -1 if the record does not write an index; the message then carries -1.
    int index = -1;
    double end = 0.0;
    {
        RecordLock lock(*this);
        end = durationOf(dataObject);
        if (!keep)
            editorDeselectAll();
        void* event = record->add(dataObject, dataHandle, &index, t, pitch, 100.0);
        if (!isVectorMode())
            scoreSelect(event);
        else if (index >= 0)
            scoreIndexSelect(index);
    }

    if (t + 100.0 > end)
    {
        domainLength = t + 100.0;
        if (container != nullptr)
        {
            // The range has to grow before the zoom is computed from it. With extent 400, range
            // 1000, zoom 0.5 and transposition 0, a press at 240 means time 1200; the range
            // maximum becomes 1300 and the zoom 1300 * 240 / (1200 * 400) = 0.65, which puts time
            // 1200 back on pixel 240.
            if (t > container->getRangeMax())
                container->setRangeMax(t + 100.0);
            // Keeps t under the press; at the domain start or without extent there is no
            // such zoom and the zoom stays.
            const double denominator =
                (container->getTransposition() + t) * static_cast<double>(timeExtent());
            if (denominator != 0.0)
            {
                const double zoom = container->getRangeMax() * press / denominator;
                if (std::isfinite(zoom) && zoom > 0.0)
                    container->setZoom(zoom);
            }
            container->updateContainer(false, false);
        }
    }

    movingSelection = true;
    markStaleAndRefresh();
    notifyChanged(
        {"add"},
        {EditorAtom::fromInteger(index), EditorAtom::fromNumber(t), EditorAtom::fromNumber(pitch)},
        3);
}

void ScoreEditor::commandAltInteraction(int x, int y, bool keep)
{
    bool onNote = false;
    {
        RecordLock lock(*this);
        onNote = isVectorMode() ? scoreGetIndexAt(dataObject, x, y) >= 0
                                : scoreGetEventAt(dataObject, x, y) != nullptr;
    }
    if (onNote)
    {
        // Set before startDragging, which leaves the mode alone. The lock has ended because
        // startDragging takes its own.
        durationMode = true;
        startDragging(x, y, 0, 0, keep, true);
        return;
    }
    addToLocation(x, y, keep);
    // A drag that follows now sets the length of the new note and does not move it.
    durationMode = true;
    updateBackgroundOffscreens();
    markStaleAndRefresh();
}

// ---------------------------------------------------------------- edits

namespace
{
// The index a message reports: the note's index, or the event's position.
int positionIn(const std::unordered_map<void*, int>& positions, int index, void* event)
{
    if (event == nullptr)
        return index;
    const auto found = positions.find(event);
    return found != positions.end() ? found->second : -1;
}

int clampPitch(double p)
{
    return static_cast<int>(std::max(0.0, std::min(127.0, std::trunc(p))));
}
} // namespace

void ScoreEditor::writeSelection(const juce::StringArray& header, ScoreWriteSlot slot,
                                 bool backwards,
                                 const std::function<double(const ScoreNote&)>& value)
{
    // Positions are taken before the first write, because a changed time may move an event within
    // the list; the message therefore names the places from before the edit.
    const auto positions = isVectorMode() ? std::unordered_map<void*, int>()
                                          : eventPositions(dataObject, selectedEvents);
    juce::Array<EditorAtom> entries;
    forEachSelected(
        [&](int index, void* event, const ScoreNote& note)
        {
            const double v = value(note);
            if (slot != nullptr)
                slot(dataObject, dataHandle, event, index, v);
            entries.add(EditorAtom::fromInteger(positionIn(positions, index, event)));
            entries.add(EditorAtom::fromNumber(v));
        },
        backwards);
    notifyChanged(header, entries, 2);
}

// Moves the selected notes by a pixel offset along one axis. A time offset wins and leaves the
// pitch alone; dragSelection and keyPressed set one of the two to 0.
void ScoreEditor::scoreMoveSelection(int dx, int dy)
{
    if ((dx == 0 && dy == 0) || record == nullptr)
        return;
    const bool v = vertical();
    const int timeOffset = v ? dy : dx;
    const int pitchOffset = v ? dx : dy;
    if (timeOffset != 0)
    {
        writeSelection({"set"}, record->move, true,
                       [&](const ScoreNote& n)
                       {
                           // The offset is applied in pixels and converted back: at 0.5 pixels per
                           // unit and transposition 0, time 100 is pixel 50, and 10 pixels more
                           // give time 120.
                           const double t = invTime(int64_t{timePos(n.time)} + timeOffset);
                           return v ? std::trunc(t) : t;
                       });
        return;
    }
    // The first note goes where the drag puts it; the others follow by as many semitones.
    bool first = true;
    int shift = 0;
    writeSelection({"set", "pitch"}, record->set_pitch, false,
                   [&](const ScoreNote& n)
                   {
                       if (!first)
                           return static_cast<double>(clampPitch(n.pitch + shift));
                       // With a horizontal piano roll up to 127, pitch 60 lies at y 219; a drag of
                       // -12 gives y 207 and pitch 64, so shift becomes 4. A second note at 67
                       // then goes to 71, and one at 125 stops at 127.
                       first = false;
                       double p = std::trunc(invPitch(int64_t{pitchPos(n.pitch)} + pitchOffset));
                       p = clampToView(p);
                       const int pitch = clampPitch(p);
                       shift = DralUtilities::saturateToInt(pitch - n.pitch);
                       return static_cast<double>(pitch);
                   });
}

void ScoreEditor::scoreIncrementPitchInSelection(int n)
{
    if (record == nullptr)
        return;
    // The limit is the visible pitch range, not 0 to 127, so the note stays in view: with a
    // maximum of 71, a note at 71 does not rise.
    writeSelection({"set", "pitch"}, record->set_pitch, false,
                   [&](const ScoreNote& note) { return clampToView(note.pitch + n); });
}

void ScoreEditor::scoreIncrementDurationInSelection(int n)
{
    if (record == nullptr)
        return;
    // n counts pixels. Transposition shifts both the pixel of time 0 and the time of pixel 0, so
    // both are subtracted: at 0.5 pixels per unit and transposition -40, duration 100 is 30 -
    // (-20) = 50 pixels, 55 with n = 5, and 150 - 40 = 110 units. The result is at least 10.
    const int origin = timePos(0.0);
    const double zeroTime = invTime(0);
    writeSelection({"set", "duration"}, record->set_duration, false,
                   [&](const ScoreNote& note)
                   {
                       const int length =
                           DralUtilities::clampToInt(int64_t{timePos(note.duration)} + n - origin);
                       return std::max(10.0, std::trunc(invTime(length) - zeroTime));
                   });
}

void ScoreEditor::scoreChangeDurationForSelection(int n)
{
    if (n == 0 || record == nullptr)
        return;
    const bool v = vertical();
    writeSelection({"set", "duration"}, record->set_duration, true,
                   [&](const ScoreNote& note)
                   {
                       // Moves the end of the note and keeps its start. At 0.5 pixels per unit, a
                       // note at 200 with duration 100 ends at pixel 150; n = -60 puts the end at
                       // time 180, before the start, and the duration becomes the minimum of 1.
                       const int end = DralUtilities::clampToInt(
                           int64_t{timePos(note.time + note.duration)} + n);
                       const double newEnd = v ? std::trunc(invTime(end)) : invTime(end);
                       return std::max(1.0, newEnd - note.time);
                   });
}

void ScoreEditor::deleteViewSelection()
{
    juce::Array<EditorAtom> entries;
    if (isVectorMode())
    {
        // Highest index first, each once, so that every removal names the note that was
        // selected whatever the order of the list.
        const int n = sizeOf(dataObject);
        // With 2 and 5 selected, removing 2 first would make 5 name the old 6.
        std::set<int, std::greater<int>> indexes;
        for (int i : selectedIndexes)
            if (i >= 0 && i < n)
                indexes.insert(i);
        for (int i : indexes)
        {
            if (record != nullptr && record->remove != nullptr)
                record->remove(dataObject, dataHandle, nullptr, i);
            entries.add(EditorAtom::fromInteger(i));
        }
    }
    else
    {
        // Positions are counted before the removals; the last position first, so each is
        // also the event's position when it goes.
        std::vector<std::pair<int, void*>> order;
        for (const auto& [event, position] : eventPositions(dataObject, selectedEvents))
            order.emplace_back(position, event);
        std::sort(order.begin(), order.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [position, event] : order)
        {
            if (record != nullptr && record->remove != nullptr)
                record->remove(dataObject, dataHandle, event, -1);
            entries.add(EditorAtom::fromInteger(position));
        }
    }
    // The selection goes before the refresh, as its indexes and handles name removed notes.
    editorDeselectAll();
    refreshChain();
    notifyChanged({"delete"}, entries, 1);
}

// ---------------------------------------------------------------- keys

void ScoreEditor::selectPrevious(bool shift)
{
    if (isVectorMode())
    {
        const int i = selectedIndexes.getFirst();
        if (shift)
        {
            // Inserted in front, so repeated presses with shift go on from the new first note.
            if (i > 0)
                scoreIndexSelectInsert(0, i - 1);
            return;
        }
        editorDeselectAll();
        scoreIndexSelect(i > 0 ? i - 1 : 0);
        return;
    }
    void* e = selectedEvents.getFirst();
    ScoreNote n;
    void* q = prevEvent(dataObject, e, n);
    if (shift)
    {
        if (q != nullptr)
            scoreSelectInsert(0, q);
        return;
    }
    editorDeselectAll();
    scoreSelect(q != nullptr ? q : e);
}

void ScoreEditor::selectNext(bool shift)
{
    if (isVectorMode())
    {
        const int i = selectedIndexes.getLast();
        const int n = sizeOf(dataObject);
        if (shift)
        {
            if (i < n - 1)
                scoreIndexSelect(i + 1);
            return;
        }
        editorDeselectAll();
        // An index left over from a longer score is brought back to the last note; with n = 0
        // nothing is selected.
        if (n > 0)
            scoreIndexSelect(std::min(i + 1, n - 1));
        return;
    }
    void* e = selectedEvents.getLast();
    ScoreNote n;
    void* q = nextEvent(dataObject, e, n);
    if (shift)
    {
        if (q != nullptr)
            scoreSelect(q);
        return;
    }
    editorDeselectAll();
    scoreSelect(q != nullptr ? q : e);
}

// Returns true for the keys it consumes, which include delete and the arrows even if nothing is
// selected. Arrows along the time axis select the neighbouring note; with command they move the
// selection, and with command and alt they change its length. Arrows across that axis change the
// pitch with command and otherwise do nothing. Shift extends the selection or enlarges the step.
bool ScoreEditor::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys m = key.getModifiers();
    const bool command = DralModifiers::isCommandDown(m);
    const bool alt = DralModifiers::isAltDown(m);
    const bool shift = DralModifiers::isShiftDown(m);
    const int code = key.getKeyCode();
    const int view = container != nullptr ? container->getIndexOfView(this) : -1;

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (!scoreIsSelectionEmpty())
        {
            RecordLock lock(*this);
            deleteViewSelection();
        }
        return true;
    }
    const bool left = code == juce::KeyPress::leftKey;
    const bool right = code == juce::KeyPress::rightKey;
    const bool up = code == juce::KeyPress::upKey;
    const bool down = code == juce::KeyPress::downKey;
    if (left || right || up || down)
    {
        if (scoreIsSelectionEmpty())
            return true;
        const bool v = vertical();
        {
            RecordLock lock(*this);
            if (command)
            {
                // Pixels along the time axis, while pitchStep counts semitones.
                const int lengthStep = shift ? 5 : 1;
                const int pitchStep = shift ? 2 : 1;
                if (!v && (left || right))
                {
                    const int sign = left ? -1 : 1;
                    if (alt)
                        scoreIncrementDurationInSelection(sign * lengthStep);
                    else
                        scoreMoveSelection(sign * lengthStep, 0);
                }
                else if (!v)
                {
                    scoreIncrementPitchInSelection((up ? 1 : -1) * pitchStep);
                }
                else if (left || right)
                {
                    // In a vertical container x grows with the pitch and y with time, so left
                    // lowers the pitch and up, in the branch below, means earlier or shorter.
                    scoreIncrementPitchInSelection((left ? -1 : 1) * pitchStep);
                }
                else
                {
                    const int sign = up ? -1 : 1;
                    if (alt)
                        scoreIncrementDurationInSelection(sign * lengthStep);
                    else
                        scoreMoveSelection(0, sign * lengthStep);
                }
            }
            else if (!v ? (left || right) : (up || down))
            {
                if (left || up)
                    selectPrevious(shift);
                else
                    selectNext(shift);
            }
        }
        markStaleAndRefresh();
        return true;
    }

    // Shared shortcuts come first; of the remaining letters v alone is handled here. Without
    // command it is consumed but nothing is pasted.
    const int letter = shortcutLetter(key);
    if (handleSharedShortcut(letter, m, listener, view))
        return true;
    if (letter != 'v')
        return false;
    if (command)
    {
        const auto bounds = getSelectionBounds();
        if (listener != nullptr)
            listener->pasteToView(view, bounds.getX(), bounds.getWidth(), shift);
        markStaleAndRefresh();
    }
    return true;
}
