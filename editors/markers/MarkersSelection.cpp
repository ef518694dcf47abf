/*
 * Finds the markers in view and the marker under a press, and keeps the selection of markers and
 * of a time interval. In vector mode markers are addressed by index and found by bisection;
 * otherwise they are events, walked with firstEvent and nextEvent. That mode also decides whether
 * selectedIndexes or selectedEvents holds the selection. Selecting or deselecting one marker edits
 * the list, recomputes the interval and then notifies, so listeners read an interval that matches
 * the list. setSelection and setSelectionBounds do not call the selection listeners themselves.
 */
#include "editors/markers/MarkersEditor.h"

#include <algorithm>
#include <memory>

// ---------------------------------------------------------------- visible range

int MarkersEditor::firstIndexAtOrAfter(void* obj, double time, int count, int from)
{
    // Lower bound over from .. count - 1: with times 1, 3, 3, 7 and time 3 the result is 1, the
    // first of the equal ones. The result is count when all are earlier.
    int lo = from, hi = count;
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (timeAt(obj, mid) < time)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int MarkersEditor::firstIndexAfter(void* obj, double time, int count)
{
    // Upper bound: the <= steps past equal times, so 1, 3, 3, 7 and time 3 give 3.
    int lo = 0, hi = count;
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (timeAt(obj, mid) <= time)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The searches are bounded by the count of the object they read (another buffer's in
// all-buffers drawing), and bisect: index-mode markers are in time order.
int MarkersEditor::getFirstVisibleIndex(void* obj, double* time)
{
    const int n = sizeOf(obj);
    const double x0 = timeAtPixel(0.0);
    if (n < 2)
    {
        *time = x0;
        return 0;
    }
    // The last marker is left out of the search, so n - 1 means that all the others lie before the
    // view. Otherwise the result is one marker before the view's start: with times 2, 4, 6, 8 and
    // x0 = 4.5, i is 2 and the result is 1, with *time = 4.
    const int i = firstIndexAtOrAfter(obj, x0, n - 1);
    if (i == n - 1)
    {
        // Every marker but the last lies before the view.
        *time = timeAt(obj, n - 2);
        return 0;
    }
    if (i > 0)
    {
        *time = timeAt(obj, i - 1);
        return i - 1;
    }
    *time = timeAt(obj, 0);
    return 0;
}

// Returns an inclusive bound, one past the first marker that starts after the view: with times 1,
// 2, 6, 9, 12, no offsets and x1 = 5, that marker is 2 and the result 3. An empty object gives -1.
// Unlike in getFirstVisibleIndex, time may be null.
int MarkersEditor::getLastVisibleIndex(void* obj, double* time)
{
    const int n = sizeOf(obj);
    if (n < 2)
        return n - 1;
    const double x1 = timeAtPixel(farPixel());
    // A marker starts at or before its time: none before the first one timed after the
    // view's end starts after it; from there, step over the ones a negative offset brings in.
    MarkerValues v;
    for (int i = firstIndexAfter(obj, x1, n - 1); i <= n - 2; ++i)
    {
        readMarker(obj, i, v);
        if (v.start() > x1)
        {
            if (time != nullptr)
                *time = v.time;
            return i + 1;
        }
    }
    if (time != nullptr)
        *time = timeAt(obj, n - 2);
    return n - 1;
}

// Returns the last event of the leading run that ends before the view, or the first event if that
// one already reaches it. With ends 2, 4, 6 and x0 = 5 this is the event ending at 4. values may
// be null.
void* MarkersEditor::getFirstVisibleEvent(void* obj, MarkerValues* values)
{
    const double x0 = timeAtPixel(0.0);
    MarkerValues v;
    void* e = firstEvent(obj, v);
    if (e != nullptr && v.end() < x0)
    {
        MarkerValues nv;
        for (void* n = nextEvent(obj, e, nv); n != nullptr && nv.end() < x0;
             n = nextEvent(obj, n, nv))
        {
            e = n;
            v = nv;
        }
    }
    if (e != nullptr && values != nullptr)
        *values = v;
    return e;
}

// Gives the exclusive end for a walk over the visible events; null means walk to the end of the
// list. The first event is never tested, so a non-null result always comes after it.
void* MarkersEditor::getNextAfterLastVisibleEvent(void* obj)
{
    // A marker that rounds onto the far edge (one at the view's very end) is still in view:
    // it is drawn on the last pixel.
    const double x1 = timeAtPixel(farPixel() + 0.5);
    MarkerValues v;
    void* e = firstEvent(obj, v);
    if (e == nullptr)
        return nullptr;
    for (void* n = nextEvent(obj, e, v); n != nullptr; n = nextEvent(obj, n, v))
        if (v.start() >= x1)
            return n;
    return nullptr;
}

int MarkersEditor::markersGetIndexByTime(void* obj, double time)
{
    if (isVectorMode(obj))
    {
        const int n = sizeOf(obj);
        const int i = firstIndexAtOrAfter(obj, time, n);
        // Times must match exactly; among equal ones the lowest index wins.
        return i < n && timeAt(obj, i) == time ? i : -1;
    }
    MarkerValues v;
    int position = 0;
    for (void* e = firstEvent(obj, v); e != nullptr; e = nextEvent(obj, e, v), ++position)
    {
        if (v.time == time)
            return position;
        // Relies on the events being in time order: no later one can match.
        if (v.time > time)
            return -1;
    }
    return -1;
}

// ---------------------------------------------------------------- hit tests

int MarkersEditor::markersGetIndexAt(void* obj, int pixel)
{
    const double p = pixel > 0 ? pixel - 1 : pixel;
    const double tp = timeAtPixel(p);
    double firstTime = 0.0;
    RecordLock lock(*this, obj);
    const int n = sizeOf(obj);
    if (n == 0)
        return -1;
    const int lo = getFirstVisibleIndex(obj, &firstTime);
    const int hi = getLastVisibleIndex(obj);
    // The tolerance is three pixels expressed as time: at 2 time units per pixel it is 6, so a
    // press at 200 reaches a plain marker at 205.
    const double tol = timeAtPixel(3.0) - timeAtPixel(0.0);

    // The candidate is the last marker of lo .. hi timed before the press (or marker 0);
    // the walk down from hi finds it, and so does a bisection over the ordered times.
    const int j = firstIndexAtOrAfter(obj, tp, hi + 1, lo);
    int c = j - 1;
    MarkerValues cv, fv;
    // None of lo .. hi before the press: marker 0, or for a press before the view the
    // marker before lo, read as itself.
    if (c < lo)
        c = lo == 0 ? 0 : lo - 1;
    readMarker(obj, c, cv);
    if (c == hi)
    {
        fv.time = firstTime;
        fv.duration = -1.0;
        fv.offset = -1.0;
    }
    else
    {
        readMarker(obj, c + 1, fv);
    }

    // The marker before the press is tried first and wins over a nearer following one: with a
    // tolerance of 6 and a press at 200, plain markers at 198 and 201 give the one at 198. Its
    // reach to the right is the longer of duration and offset.
    if (cv.time < tp + tol && cv.time + std::max(cv.duration, cv.offset) > tp - tol)
        return c;
    // The following marker exists only below the count.
    if (c + 1 >= n)
        return -1;
    if (fv.time <= tp + tol && fv.time + fv.duration >= tp - tol)
        return c + 1;
    // A negative offset extends the following marker to the left, so a press between its offset
    // end and its time belongs to it.
    if (fv.offset < 0.0 && fv.time > tp && tp > fv.time + fv.offset)
        return c + 1;
    return -1;
}

void* MarkersEditor::markersGetEventAt(void* obj, int pixel)
{
    const double p = pixel > 0 ? pixel - 1 : pixel;
    const double tp = timeAtPixel(p);
    const double tol = timeAtPixel(2.0) - timeAtPixel(0.0);
    MarkerValues ev, nv;
    void* e = firstEvent(obj, ev);
    if (e == nullptr)
        return nullptr;
    void* n = nullptr;
    for (;;)
    {
        n = nextEvent(obj, e, nv);
        if (n == nullptr)
            return nullptr;
        if (nv.time >= tp)
            break;
        e = n;
        ev = nv;
    }
    // Here the following event is tried first, the reverse of markersGetIndexAt, and the tolerance
    // is two pixels.
    if (tp + tol > nv.time)
        return n;
    if (nv.offset < 0.0 && tp + tol > nv.time + nv.offset)
        return n;
    if (ev.time < tp + tol && ev.time + std::max(ev.duration, ev.offset) > tp - tol)
        return e;
    return nullptr;
}

bool MarkersEditor::isOnMarker(void* obj, int x, int y)
{
    // markersGetEventAt takes no lock of its own, so its walk depends on this one;
    // markersGetIndexAt locks again inside it.
    RecordLock lock(*this, obj);
    const int position = vertical() ? y : x;
    if (isVectorMode(obj))
        return markersGetIndexAt(obj, position) >= 0;
    return markersGetEventAt(obj, position) != nullptr;
}

// An event that is not in the list gives the number of events, not -1; callers must check the
// result against the count.
int MarkersEditor::getIndexOf(void* obj, void* event)
{
    if (isVectorMode(obj))
        return -1;
    MarkerValues v;
    int position = 0;
    for (void* e = firstEvent(obj, v); e != nullptr; e = nextEvent(obj, e, v), ++position)
        if (e == event)
            return position;
    return position;
}

void* MarkersEditor::getEventByIndex(void* obj, int index)
{
    if (isVectorMode(obj) || index < 0)
        return nullptr;
    MarkerValues v;
    void* e = firstEvent(obj, v);
    for (int i = 0; i < index && e != nullptr; ++i)
        e = nextEvent(obj, e, v);
    return e;
}

// ---------------------------------------------------------------- single markers

void MarkersEditor::notifySelection()
{
    // Only the list of the current mode is reported.
    if (isVectorMode())
        notifySelectionListenersByIndex(selectedIndexes.size(), selectedIndexes);
    else
        notifySelectionListenersByEvent(selectedEvents.size(), selectedEvents);
}

void MarkersEditor::markerIndexSelect(int index)
{
    markerIndexSelectInsert(-1, index);
}

// A negative position appends, as juce::Array::insert defines it. The place matters, because
// updateSelectionRect and getFirstSelectedMarker take the first entry in list order, not the
// earliest marker. A negative or already selected index changes nothing and notifies nobody.
void MarkersEditor::markerIndexSelectInsert(int position, int index)
{
    if (index < 0 || selectedIndexes.contains(index))
        return;
    selectedIndexes.insert(position, index);
    updateSelectionRect();
    notifySelectionListenersByIndex(selectedIndexes.size(), selectedIndexes);
}

void MarkersEditor::markerIndexDeselect(int index)
{
    if (!selectedIndexes.contains(index))
        return;
    // Must come before updateSelectionRect, which reads the list and resets the interval once it
    // is empty.
    selectedIndexes.removeFirstMatchingValue(index);
    updateSelectionRect();
    notifySelectionListenersByIndex(selectedIndexes.size(), selectedIndexes);
}

void MarkersEditor::markersSelect(void* event)
{
    markersSelectInsert(-1, event);
}

void MarkersEditor::markersSelectInsert(int position, void* event)
{
    if (selectedEvents.contains(event))
        return;
    selectedEvents.insert(position, event);
    updateSelectionRect();
    notifySelectionListenersByEvent(selectedEvents.size(), selectedEvents);
}

void MarkersEditor::markersDeselect(void* event)
{
    if (!selectedEvents.contains(event))
        return;
    selectedEvents.removeFirstMatchingValue(event);
    updateSelectionRect();
    notifySelectionListenersByEvent(selectedEvents.size(), selectedEvents);
}

bool MarkersEditor::markersIsSelectionEmpty()
{
    return isVectorMode() ? selectedIndexes.isEmpty() : selectedEvents.isEmpty();
}

int MarkersEditor::markersGetSelectionSize()
{
    return isVectorMode() ? selectedIndexes.size() : selectedEvents.size();
}

bool MarkersEditor::isLastMarkerSelected()
{
    const int n = sizeOf(dataObject);
    // Keeps n - 1 from becoming -1 in the read below.
    if (n == 0)
        return false;
    if (isVectorMode())
        return selectedIndexes.contains(n - 1);
    MarkerValues v;
    // For events, readMarker returns the event itself, which is what selectedEvents holds.
    return selectedEvents.contains(readMarker(dataObject, n - 1, v));
}

// Notifies even if nothing was selected. pasteCursor stays, so getSelectionBounds can still return
// it afterwards.
void MarkersEditor::editorDeselectAll()
{
    selectionStart = selectionEnd = 0.0;
    if (isVectorMode())
    {
        selectedIndexes.clear();
        notifySelectionListenersByIndex(0, {});
    }
    else
    {
        selectedEvents.clear();
        notifySelectionListenersByEvent(0, {});
    }
}

// ---------------------------------------------------------------- intervals

void MarkersEditor::setSelectionBounds(double start, double width)
{
    selectionStart = start;
    selectionEnd = start + width;
    // An empty interval only places the paste cursor: start 4 and width 0 leave both ends at 4,
    // and the selected markers are untouched.
    if (width <= 0.0)
    {
        pasteCursor = start;
        return;
    }
    // Held for the whole walk, since markersSelectInRange does not lock.
    RecordLock lock(*this, dataObject);
    markersSelectInRange(start, start + width);
}

void MarkersEditor::markersSelectInRange(double a, double b)
{
    MarkerValues v;
    if (isVectorMode())
    {
        const int n = sizeOf(dataObject);
        for (int i = 0; i < n; ++i)
        {
            readMarker(dataObject, i, v);
            // Touching is enough: a marker spanning 2 to 5 is selected by the interval 5 to 8.
            // Matches are added to the existing selection, which is not cleared.
            if (a <= v.end() && v.start() <= b)
                selectedIndexes.addIfNotAlreadyThere(i);
        }
        return;
    }
    // The stop event itself is excluded; when it is null the walk runs to the end of the list.
    void* stop = getNextAfterLastVisibleEvent(dataObject);
    for (void* e = getFirstVisibleEvent(dataObject, &v); e != nullptr && e != stop;
         e = nextEvent(dataObject, e, v))
        if (a <= v.end() && v.start() <= b)
            selectedEvents.addIfNotAlreadyThere(e);
}

void MarkersEditor::editorSelectAll()
{
    setSelectionBounds(domainStart, domainLength - domainStart);
}

juce::Rectangle<double> MarkersEditor::getSelectionBounds()
{
    // A real interval takes precedence over the paste cursor. Only x and width carry meaning.
    if (selectionStart != selectionEnd)
        return {selectionStart, 0.0, selectionEnd - selectionStart, 0.0};
    if (pasteCursor > hiddenPasteCursor)
        return {pasteCursor, 0.0, 0.0, 0.0};
    return {};
}

// Derives the interval from the first and last entries in list order, without searching for the
// earliest or latest marker.
void MarkersEditor::updateSelectionRect()
{
    if (markersIsSelectionEmpty())
    {
        selectionStart = selectionEnd = 0.0;
        return;
    }
    RecordLock lock(*this, dataObject);
    const int n = sizeOf(dataObject);
    MarkerValues v;
    // The end counts a positive duration but no offset.
    auto endOf = [](const MarkerValues& m)
    { return m.duration > 0.0 ? m.time + m.duration : m.time; };
    if (isVectorMode())
    {
        const int f = selectedIndexes.getFirst();
        const int l = selectedIndexes.getLast();
        if (f < 0 || f >= n)
        {
            selectionStart = selectionEnd = 0.0;
            return;
        }
        readMarker(dataObject, f, v);
        selectionStart = v.start();
        selectionEnd = selectionStart;
        // With one selected index the interval stays empty. With indexes 1 and 3 it runs from the
        // start of marker 1 to the end of marker 3.
        if (l != f && l >= 0 && l < n)
        {
            readMarker(dataObject, l, v);
            selectionEnd = endOf(v);
        }
        return;
    }
    if (n == 0)
    {
        selectionStart = selectionEnd = 0.0;
        return;
    }
    eventValues(dataObject, selectedEvents.getFirst(), v);
    selectionStart = v.start();
    if (n >= 2)
    {
        eventValues(dataObject, selectedEvents.getLast(), v);
        selectionEnd = endOf(v);
    }
    else
    {
        selectionEnd = 0.0;
    }
}

// ---------------------------------------------------------------- lists

juce::Array<int> MarkersEditor::getSelection()
{
    if (isVectorMode())
        return selectedIndexes;
    juce::Array<int> positions;
    RecordLock lock(*this, dataObject);
    for (void* e : selectedEvents)
        positions.add(getIndexOf(dataObject, e));
    // selectedEvents is in selection order, so the positions are sorted; vector mode returns its
    // list as it stands.
    positions.sort();
    return positions;
}

// Replaces the selection; entries out of range or repeated are dropped. With asRanges the list is
// read as pairs of inclusive first and last positions.
void MarkersEditor::setSelection(juce::Array<int> list, bool asRanges)
{
    {
        RecordLock lock(*this, dataObject);
        const int n = sizeOf(dataObject);
        const bool vector = isVectorMode();
        juce::Array<void*> events;
        if (!vector)
        {
            MarkerValues v;
            // The events are gathered once, so that take can look up a position without walking
            // the list from its start each time.
            for (void* e = firstEvent(dataObject, v); e != nullptr && events.size() < n;
                 e = nextEvent(dataObject, e, v))
                events.add(e);
        }
        juce::Array<int> indexes;
        auto take = [&](int i)
        {
            if (vector)
            {
                if (i >= 0 && i < n)
                    indexes.addIfNotAlreadyThere(i);
            }
            else if (i >= 0 && i < events.size())
            {
                void* e = events[i];
                if (!selectedEvents.contains(e))
                    selectedEvents.add(e);
            }
        };
        if (!vector)
            selectedEvents.clear();
        if (!asRanges)
        {
            for (int i : list)
                take(i);
        }
        else
        {
            // Ranges are clamped to the markers: a range to 2^31 - 1 must not spin.
            for (int k = 0; k + 1 < list.size(); k += 2)
            {
                // With 9 markers, the list 2, 4, 7, 100 selects 2, 3, 4, 7 and 8. An unpaired last
                // entry is ignored, and a reversed pair selects nothing.
                const int a = std::max(list[k], 0);
                const int b = std::min(list[k + 1], vector ? n - 1 : events.size() - 1);
                for (int i = a; i <= b; ++i)
                    take(i);
            }
        }
        if (vector)
        {
            indexes.sort();
            selectedIndexes = indexes;
        }
    }
    // Runs after the inner block has ended, so this method's lock is already released.
    markChainDirty();
    repaint();
}

// The outputs get their defaults first, so every early return leaves them set and *label is never
// null. All four pointers must be valid. The label pointer is passed on without copying the text.
void MarkersEditor::getFirstSelectedMarker(double* time, double* cue, double* cue2,
                                           const char** label)
{
    *time = 0.0;
    *cue = -1.0;
    *cue2 = -1.0;
    *label = "";
    if (markersIsSelectionEmpty())
        return;
    const int n = sizeOf(dataObject);
    const int i = isVectorMode() ? selectedIndexes.getFirst()
                                 : getIndexOf(dataObject, selectedEvents.getFirst());
    if (i < 0 || i >= n)
        return;
    MarkerValues v;
    readMarker(dataObject, i, v);
    *time = v.time;
    *cue = v.cue;
    *cue2 = v.cue2;
    *label = v.label != nullptr ? v.label : "";
}

void MarkersEditor::setHighlightedIndexes(juce::Array<int> indexes, int buffer)
{
    // A data owner without buffers highlights in its own data.
    void* o = dataObject;
    if (record != nullptr && record->get_buffer != nullptr)
        o = record->get_buffer(dataObject, dataHandle, buffer);
    // A null buffer counts as empty, which leaves nothing highlighted.
    const int n = o != nullptr ? sizeOf(o) : 0;
    highlightedIndexes.clear();
    for (int i : indexes)
        if (i >= 0 && i < n)
            highlightedIndexes.addIfNotAlreadyThere(i);
}

void MarkersEditor::selectionByIndexChanged(int, juce::Array<int> list)
{
    setSelection(list, false);
    repaint();
}

// Markers drawn from another object never show as selected, even where their index matches. A
// non-null event decides which list is asked.
bool MarkersEditor::isSelectedIn(void* object, int index, void* event)
{
    if (object != dataObject)
        return false;
    return event != nullptr ? selectedEvents.contains(event) : selectedIndexes.contains(index);
}
