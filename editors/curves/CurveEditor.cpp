/*
 * Edits a curve of points through a set of record function pointers, so that one body of code
 * serves several record kinds. A press either grabs points or starts a range selection; dragging
 * then only updates pixel offsets or range edges, and the release writes the moved points or turns
 * the range into selected indexes. The sorted index list, the selected range and the paste cursor
 * are shared by mouse, keys and value messages. Point access is grouped under a record lock, while
 * reports and most refreshes follow after it is released.
 */
#include "editors/curves/CurveEditor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- record access

namespace
{
// The slots both record kinds have, in the same form.
template <typename Record> CurvePointSlots commonSlots(Record* r)
{
    // A null record leaves the slots as constructed. The access methods below test a slot before
    // they call it, so a record may lack some of them.
    CurvePointSlots s;
    if (r == nullptr)
        return s;
    s.record = r;
    s.get_size = r->get_size;
    s.get_point = r->get_point;
    s.insert_point = r->insert_point;
    s.set_point = r->set_point;
    s.remove_points = r->remove_points;
    return s;
}
// The break-point records also list their points.
template <typename Record> CurvePointSlots breakPointSlots(Record* r)
{
    CurvePointSlots s = commonSlots(r);
    if (r != nullptr)
    {
        s.is_vector = r->is_vector;
        s.get_first_point = r->get_first_point;
        s.get_next_point = r->get_next_point;
    }
    return s;
}
} // namespace

CurvePointSlots CurvePointSlots::of(_dral_guiInterfaceBpf* r)
{
    return breakPointSlots(r);
}

CurvePointSlots CurvePointSlots::of(_dral_guiInterfaceMultibpf* r)
{
    return breakPointSlots(r);
}

CurvePointSlots CurvePointSlots::of(_dral_guiInterfaceSpline* r)
{
    return commonSlots(r);
}

// The scales are pixels per data unit, and a vertical view swaps the axis that carries the domain.
// Horizontally, 200 pixels over a domain range of 1000 give an xScale of 0.2.
CurvePixelMap::CurvePixelMap(bool isVertical, int w, int h, double dMin, double dRange,
                             double vMin, double vRange)
    : vertical(isVertical), width(w), height(h), domainMin(dMin), domainRange(dRange),
      viewMin(vMin), viewRange(vRange)
{
    const double wd = w, hd = h;
    xScale = vertical ? wd / viewRange : wd / domainRange;
    yScale = vertical ? hd / domainRange : hd / viewRange;
}

CurvePixelMap CurveEditor::pixelMap()
{
    return viewPixelMap();
}

CurvePixelMap CurveEditor::viewPixelMap()
{
    const bool vertical = container != nullptr && container->isVertical();
    return {vertical,
            getWidth(),
            getHeight(),
            container != nullptr ? container->getDomainMin() : 0.0,
            container != nullptr ? container->getDomainRange() : 0.0,
            viewMin,
            viewRange};
}

// Without a size slot the count is 0, which makes the index checks and loops of the callers find
// nothing.
int CurveEditor::pointCount(void* object)
{
    return slots.get_size != nullptr ? slots.get_size(object, dataHandle) : 0;
}

// Both outputs are zeroed first, so a record without a get_point slot gives (0, 0) and not
// leftover values.
void CurveEditor::readPoint(void* object, int curve, int index, double* x, double* y)
{
    *x = 0.0;
    *y = 0.0;
    if (slots.get_point != nullptr)
        slots.get_point(object, dataHandle, curve, index, x, y);
}

// The shorter forms fill in the curve that edits go to and then the editor's own object; a paint
// of another buffer passes its object instead.
void CurveEditor::readPoint(void* object, int index, double* x, double* y)
{
    readPoint(object, curveOfEdits(), index, x, y);
}

void CurveEditor::readPoint(int index, double* x, double* y)
{
    readPoint(dataObject, index, x, y);
}

double CurveEditor::pointTime(int index)
{
    double x = 0.0, y = 0.0;
    readPoint(index, &x, &y);
    return x;
}

// Answers true for NaN and both infinities, with a message if there is a listener. Only the time
// is tested, not the value.
bool CurveEditor::refusesTime(double x)
{
    if (std::isfinite(x))
        return false;
    if (listener != nullptr)
        listener->postError("Error: time is not finite");
    return true;
}

// False covers a missing slot as well as a refused time; moveSelection then leaves the point out
// of its report.
bool CurveEditor::writePoint(int curve, int index, double x, double y)
{
    if (slots.set_point == nullptr || refusesTime(x))
        return false;
    slots.set_point(dataObject, dataHandle, curve, index, x, y);
    return true;
}

// A refusal is -1. Callers also compare the point count before and after, since the record itself
// may decline to add a point.
int CurveEditor::insertPoint(int curve, double x, double y)
{
    if (slots.insert_point == nullptr || refusesTime(x))
        return -1;
    return slots.insert_point(dataObject, dataHandle, curve, x, y);
}

void CurveEditor::removePoints(int first, int count)
{
    if (slots.remove_points != nullptr)
        slots.remove_points(dataObject, dataHandle, first, count);
}

// The time comes from the ordinary conversion. In a lane the value is then replaced, because the
// lane has its own value scale along the value axis.
void CurveEditor::dataAt(const CurvePixelMap& m, int px, int py, double* time, double* value)
{
    dataAt(px, py, time, value);
    if (m.lane)
        *value = m.laneValueOf(m.vertical ? px : py);
}

// In a vertical view time runs along y and the value along x, so the two conversions change
// places.
void CurveEditor::dataAt(int px, int py, double* time, double* value)
{
    if (container != nullptr && container->isVertical())
    {
        *time = editorGetInvY(py);
        *value = editorGetInvX(px);
    }
    else
    {
        *time = editorGetInvX(px);
        *value = editorGetInvY(py);
    }
}

double CurveEditor::domainPositionOfPixel(int x, int y)
{
    return container != nullptr && container->isVertical() ? editorGetInvY(y) : editorGetInvX(x);
}

// ---------------------------------------------------------------- life cycle

CurveEditor::CurveEditor(void* object, void* handle, DralEditorListener* editorListener,
                         DralContainer* editorContainer, const CurvePointSlots& pointSlots,
                         bool fitRanges)
    : DralEditor(object, handle, editorListener, editorContainer), slots(pointSlots)
{
    const juce::Colour bg =
        container != nullptr ? container->getBackgroundColor() : juce::Colours::white;
    lightShade = bg.brighter(0.2f);
    darkShade = bg.darker(0.2f);
    if (container != nullptr)
        opacity = container->getOpacity();
    // The base adds the container's current tool as mouse listener.
    if (fitRanges)
    {
        DralEditor::initOriginalLength(true);
        DralEditor::init_v_range(true, DralTypes::autobounds_minmax);
    }
    // The name is copied from the record the slots were taken from; without a record or a name it
    // stays empty.
    interfaceName = slots.record != nullptr && slots.record->name != nullptr
                        ? juce::String(slots.record->name)
                        : juce::String();
    viewName = interfaceName;
}

CurveEditor::~CurveEditor() = default;

// The length is renewed here because objectChanged does that only for change_reset, and the call
// below passes change_other.
void CurveEditor::replaceObject(void* object, _dral_guiInterface* record)
{
    dataObject = object;
    // The derived editor swaps its own record first; the common slots follow from it.
    juce::ignoreUnused(record);
    DralEditor::initOriginalLength(true);
    objectChanged(DralTypes::change_other);
}

// A reset renews the length before the value range is fitted. The ruler is redrawn only when
// automatic bounds are on, since only then can new data shift the range.
void CurveEditor::objectChanged(DralTypes::change_type change)
{
    backgroundImageDirty = true;
    if (change == DralTypes::change_reset)
        DralEditor::initOriginalLength(true);
    DralEditor::init_v_range(true, autoboundsMode);
    if (autoboundsMode != DralTypes::autobounds_off)
        createAndDrawRangeRulerBackground();
    repaint();
}

void CurveEditor::resized()
{
    if (markImagesForNewSize())
        setPlaceholder(visible);
}

// The answer tells whether the shape changed: it is false for an unknown word, which leaves the
// shape as it was, and also for the word of the current shape.
bool CurveEditor::setShapeByWord(const char* const* words, int count, const juce::String& word)
{
    for (int i = 0; i < count; ++i)
        if (word == words[i])
        {
            const bool changed = shape != i;
            shape = i;
            return changed;
        }
    return false;
}

// Writes the comma-separated form of a view text, key first. Default shape and a thickness of 1
// are left out, so a plain curve gives only its interface and the basic part.
juce::String CurveEditor::getConfigAsString()
{
    juce::String s = "interface " + kindWord() + ", " + getBasicConfigAsString();
    if (!shapeIsDefault())
        s << ", shape " << shapeWord();
    if (lineThickness != 1)
        s << ", thickness " << juce::String(lineThickness);
    return s;
}

// The contrast colour is chosen against background and foreground together, so a change of either
// one has to compute it again.
void CurveEditor::backgroundColorChanged()
{
    lightShade = backgroundColor.brighter(0.2f);
    darkShade = backgroundColor.darker(0.2f);
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
}

void CurveEditor::foregroundColorChanged()
{
    contrastColor = juce::Colour::contrasting(backgroundColor, foregroundColor);
}

// Fits the range once without touching autoboundsMode; the next data change goes back to the
// stored mode.
void CurveEditor::setViewBoundsToContent()
{
    DralEditor::init_v_range(true, DralTypes::autobounds_minmax);
}

void CurveEditor::setViewAutoBounds(DralTypes::autobounds_mode mode)
{
    autoboundsMode = mode;
    DralEditor::init_v_range(true, mode);
}

// ---------------------------------------------------------------- selection

void CurveEditor::addSelected(int index)
{
    // Keeps the list free of duplicates and in rising order. updateSelectionRect, removeSelection
    // and the arrow keys rely on getFirst being the lowest index and getLast the highest.
    if (index < 0 || selection.contains(index))
        return;
    selection.addUsingDefaultSort(index);
}

// The list holds single indexes or, with asRanges, pairs of first and last index, both included.
// An odd index at the end of a range list is ignored.
void CurveEditor::setSelection(juce::Array<int> indexes, bool asRanges)
{
    selection.clearQuick();
    if (!asRanges)
    {
        for (int i : indexes)
            addSelected(i);
    }
    else
    {
        int size = 0;
        {
            RecordLock lock(*this);
            size = pointCount();
        }
        // Ranges are clamped to the points first: a range to 2^31 - 1 must not fill memory.
        for (int p = 0; p + 1 < indexes.size(); p += 2)
        {
            // With 5 points the range 3 to 2147483647 becomes 3 to 4. The order of a pair is
            // judged on the given numbers, so a reversed pair is skipped.
            const int first = std::max(indexes[p], 0);
            const int last = std::min(indexes[p + 1], size - 1);
            if (indexes[p] > indexes[p + 1])
                continue;
            for (int i = first; i <= last; ++i)
                addSelected(i);
        }
    }
    repaint();
}

// Only x and width carry meaning, as domain start and length. With no range the paste cursor is
// given with width 0, and with neither an empty rectangle.
juce::Rectangle<double> CurveEditor::getSelectionBounds()
{
    if (selectionStart != selectionEnd)
        return {selectionStart, 0.0, selectionEnd - selectionStart, 0.0};
    if (pasteCursor > hiddenPasteCursor)
        return {pasteCursor, 0.0, 0.0, 0.0};
    return {};
}

// A positive width selects the points inside it, while a width of 0 only places the paste cursor.
void CurveEditor::setSelectionBounds(double start, double width)
{
    selectionStart = start;
    selectionEnd = start + width;
    if (width > 0.0)
        selectInRange(start, start + width);
    else
        pasteCursor = start;
}

void CurveEditor::editorSelectAll()
{
    // The extent runs from its start to its end: its width is the end minus the start.
    setSelectionBounds(domainStart, domainLength - domainStart);
}

// The paste cursor is not touched here; callers that want it gone hide it themselves.
void CurveEditor::editorDeselectAll()
{
    // Selected points are marked in the kept picture of the points: it is drawn again.
    if (!selection.isEmpty())
        backgroundImageDirty = true;
    selection.clearQuick();
    selectionStart = selectionEnd = 0.0;
}

void CurveEditor::selectInRange(double from, double to)
{
    RecordLock lock(*this);
    const int n = pointCount();
    if (n <= 0)
        return;
    selection.clearQuick();
    // With points at 0, 10 and 20 and a range from 12 to 15, a step view selects index 1, whose
    // step covers 12; other shapes select nothing.
    const bool steps = selectsCoveringSteps();
    // Each time is read once and handed on from next to x. Adding without a sort is enough,
    // because i only rises.
    double x = pointTime(0);
    for (int i = 0; i < n; ++i)
    {
        const bool hasNext = i + 1 < n;
        const double next = hasNext ? pointTime(i + 1) : 0.0;
        // A step covers the interval's start from the point before it.
        if ((from <= x && x <= to) || (steps && hasNext && x < from && from <= next))
            selection.add(i);
        x = next;
    }
}

// Sets the range to span the first to the last selected point. A single point gives a range of
// width 0, and a first index that no longer exists collapses the range to 0.
void CurveEditor::updateSelectionRect()
{
    if (selection.isEmpty())
    {
        selectionStart = selectionEnd = 0.0;
        return;
    }
    RecordLock lock(*this);
    const int n = pointCount();
    const int first = selection.getFirst();
    const int last = selection.getLast();
    if (!isValidIndex(first, n))
    {
        selectionStart = selectionEnd = 0.0;
        return;
    }
    selectionStart = pointTime(first);
    selectionEnd = isValidIndex(last, n) && last != first ? pointTime(last) : selectionStart;
}

// Finds the outermost pixels of the selected points, counted from the origin of their strip. The
// start values are deliberately reversed, 0 for the maximum and the full span for the minimum, so
// that the first valid point replaces them; without one they leave the whole span free.
void CurveEditor::getMinMaxValuePixInSelection(double* maxPixel, double* minPixel)
{
    const CurvePixelMap m = pixelMap();
    *maxPixel = 0.0;
    *minPixel = m.valueSpan();
    RecordLock lock(*this);
    const int n = pointCount();
    for (int k : selection)
    {
        if (!isValidIndex(k, n))
            continue;
        double x = 0.0, y = 0.0;
        readPoint(k, &x, &y);
        const double p = m.valuePixel(y) - m.valueOrigin();
        *maxPixel = std::max(*maxPixel, p);
        *minPixel = std::min(*minPixel, p);
    }
}

// Measures how far the selection can move each way before a point meets an unselected neighbour or
// the edge. With points at pixels 10, 30 and 60 and index 1 selected, before is 20 and after is
// 30. A selected neighbour sets no limit, as it moves along.
void CurveEditor::selectionGetMinXDistance(double* after, double* before)
{
    const CurvePixelMap m = pixelMap();
    const double extent = m.domainExtent();
    *after = *before = extent;
    RecordLock lock(*this);
    const int n = pointCount();
    for (int k : selection)
    {
        if (!isValidIndex(k, n))
            continue;
        const int p = m.domainPixel(pointTime(k));
        if (k == 0)
            *before = std::min(*before, static_cast<double>(p));
        else if (!selection.contains(k - 1))
            *before = std::min(*before, static_cast<double>(p - m.domainPixel(pointTime(k - 1))));
        if (k == n - 1)
            *after = std::min(*after, extent - p);
        else if (!selection.contains(k + 1))
            *after = std::min(*after, static_cast<double>(m.domainPixel(pointTime(k + 1)) - p));
    }
}

// ---------------------------------------------------------------- reports

void CurveEditor::sendReport(EditorAtom* atoms, int count)
{
    // The container supplies both the listener and the view's number, so an editor without one
    // sends nothing.
    if (container == nullptr)
        return;
    if (DralEditorListener* l = container->getDralListener())
        l->outputChangedValues(container->getIndexOfView(this), count, atoms);
}

// Deletes from the highest index down, so each removal leaves the remaining selected indexes
// valid. A selection of 2 and 5 removes 5, then 2, and reports "delete 5 2". The caller's array
// must hold reportCapacity atoms; beyond that, points are still removed but not listed.
int CurveEditor::removeSelection(EditorAtom* atoms)
{
    atoms[0] = EditorAtom::fromText("delete");
    int count = 1;
    {
        RecordLock lock(*this);
        for (int s = selection.size(); --s >= 0;)
        {
            const int k = selection.getUnchecked(s);
            // Kept across data changes, an index may no longer name a point.
            if (!isValidIndex(k, pointCount()))
                continue;
            removePoints(k, 1);
            if (count < reportCapacity)
                atoms[count++] = EditorAtom::fromInteger(k);
        }
    }
    selection.clearQuick();
    return count;
}

// The selection is emptied before objectChanged, and the report is sent last, once the view has
// been refreshed and the lock released.
void CurveEditor::deleteViewSelection()
{
    std::array<EditorAtom, reportCapacity> atoms;
    const int count = removeSelection(atoms.data());
    objectChanged(DralTypes::change_other);
    if (container != nullptr)
        container->refresh();
    sendReport(atoms.data(), count);
}

// ---------------------------------------------------------------- value lists

void CurveEditor::setValueTriples(int curve, int first, int count, EditorAtom* atoms)
{
    {
        RecordLock lock(*this);
        // A triple is an integer index and two floating numbers. One with other types or an index
        // outside the points is skipped as a whole, and since i still advances by 3, the following
        // triples stay aligned. An incomplete rest is ignored.
        for (int i = first; i + 2 < count; i += 3)
        {
            const EditorAtom& a = atoms[i];
            if (a.type != EditorAtom::typeInteger || atoms[i + 1].type != EditorAtom::typeNumber ||
                atoms[i + 2].type != EditorAtom::typeNumber)
                continue;
            if (!isValidIndex(a.integer, pointCount()))
                continue;
            writePoint(curve, a.integer, atoms[i + 1].number, atoms[i + 2].number);
        }
    }
    if (container != nullptr)
        container->refresh();
}

// Adds points from pairs of time and value, both of floating type; other pairs are skipped and an
// incomplete last pair is ignored.
void CurveEditor::addValuePairs(int curve, int first, int count, EditorAtom* atoms)
{
    {
        RecordLock lock(*this);
        for (int i = first; i + 1 < count; i += 2)
        {
            if (atoms[i].type != EditorAtom::typeNumber ||
                atoms[i + 1].type != EditorAtom::typeNumber)
                continue;
            const int before = pointCount();
            const int index = insertPoint(curve, atoms[i].number, atoms[i + 1].number);
            const int after = pointCount();
            // Only an insertion that returned a usable index and raised the count is followed up.
            if (index >= 0 && after > before && index < after)
                afterValueInserted(index, atoms[i].number, atoms[i + 1].number);
        }
    }
    if (container != nullptr)
        container->refresh();
}

void CurveEditor::setViewValues(int count, EditorAtom* atoms)
{
    setValueTriples(curveOfEdits(), 0, count, atoms);
}

void CurveEditor::addViewValues(int count, EditorAtom* atoms)
{
    addValuePairs(curveOfEdits(), 0, count, atoms);
}

// Returns the next free position in atoms. A head longer than the one word tells moveSelection
// that a curve is named in it.
int CurveEditor::reportHead(EditorAtom* atoms, const char* word)
{
    atoms[0] = EditorAtom::fromText(word);
    return 1;
}

void CurveEditor::deleteViewValues(int count, EditorAtom* atoms)
{
    // Duplicates must go: after sorting, 2, 2, 3 would be split into the runs 2 to 3 and 2, and
    // the second call would remove a point nobody named.
    juce::Array<int> indexes;
    for (int i = 0; i < count; ++i)
        if (atoms[i].type == EditorAtom::typeInteger && atoms[i].integer >= 0)
            indexes.addIfNotAlreadyThere(atoms[i].integer);
    indexes.sort();
    {
        RecordLock lock(*this);
        const int n = pointCount();
        // One call per run of consecutive indexes, highest run first, so that the lower
        // runs keep their indexes; indexes beyond the points are dropped.
        int end = indexes.size();
        while (end > 0 && indexes[end - 1] >= n)
            --end;
        while (end > 0)
        {
            // Grows the run downwards. The indexes 7, 2, 3 become 2, 3, 7 and lead to two calls:
            // one point at 7, then two points from 2.
            int start = end - 1;
            while (start > 0 && indexes[start - 1] == indexes[start] - 1)
                --start;
            removePoints(indexes[start], end - start);
            end = start;
        }
    }
    // The selected indexes may now name other points, so the selection is dropped.
    editorDeselectAll();
    if (container != nullptr)
        container->refresh();
}

// ---------------------------------------------------------------- mouse

void CurveEditor::resetMoveState()
{
    const CurvePixelMap m = pixelMap();
    movingSelection = false;
    // No point is being dragged; getDraggingCoordinates answers false for this index.
    draggedPointIndex = -1;
    selectionMaxValuePixel = 0.0;
    selectionMinValuePixel = m.valueExtent();
    roomAfter = roomBefore = m.domainExtent();
    moveDeltaX = moveDeltaY = 0;
    axisLockRequested = axisLockDecided = false;
}

// The limits are measured once, at the press. They hold for the whole drag because the points are
// not written before the release.
void CurveEditor::startMoveOfSelection(int grabbedIndex)
{
    movingSelection = true;
    draggedPointIndex = grabbedIndex;
    getMinMaxValuePixInSelection(&selectionMaxValuePixel, &selectionMinValuePixel);
    selectionGetMinXDistance(&roomAfter, &roomBefore);
}

bool CurveEditor::clickOnData(int x, int y)
{
    RecordLock lock(*this);
    double px = 0.0, py = 0.0;
    return getPointAt(x, y, &px, &py) >= 0;
}

// The caller holds the record lock, so the counts before and after the insertion belong together.
// Returns the new index, or -1 with the selection unchanged.
int CurveEditor::insertAtMouse(int x, int y, bool shift, double* t, double* v)
{
    dataAt(pixelMap(), x, y, t, v);
    const int before = pointCount();
    const int i = insertPoint(*t, *v);
    const int n = pointCount();
    // A refused insertion (negative index, or no new point) changes nothing.
    if (!(i >= 0 && n > before && i < n))
        return -1;
    // With shift the old selection is kept, and its indexes from i on are raised before i itself
    // is added. Inserting at 2 with 1 and 3 selected gives 1 and 4, then 1, 2 and 4.
    if (!shift)
        editorDeselectAll();
    else
        for (int& k : selection)
            if (k >= i)
                ++k;
    addSelected(i);
    pointInserted(i, *t, *v, n);
    updateSelectionRect();
    // A new last point can lengthen the curve, so the length is brought up to date.
    if (i == n - 1)
        updateLengthAndZoomToKeepDomain();
    return i;
}

void CurveEditor::reportAdded(double t, double v)
{
    EditorAtom atoms[4];
    int count = reportHead(atoms, "add");
    atoms[count++] = EditorAtom::fromNumber(t);
    atoms[count++] = EditorAtom::fromNumber(v);
    sendReport(atoms, count);
}

// The new point is grabbed at once, so the same press can go on to drag it. Redrawing and
// reporting wait until the lock is released.
void CurveEditor::addToLocation(int x, int y, bool shift)
{
    double t = 0.0, v = 0.0;
    int i = -1;
    {
        RecordLock lock(*this);
        i = insertAtMouse(x, y, shift, &t, &v);
        if (i >= 0)
            startMoveOfSelection(i);
    }
    axisLockRequested = false;
    if (i >= 0)
    {
        objectChanged(DralTypes::change_other);
        reportAdded(t, v);
    }
    if (container != nullptr)
        container->refresh();
}

// A press beside the points starts or extends a range; a press on a point grabs it, or with shift
// adds it to or takes it from the selection. The caller holds the record lock.
void CurveEditor::pressOnPoints(int x, int y, bool shift)
{
    double hx = 0.0, hy = 0.0;
    const int i = getPointAt(x, y, &hx, &hy);
    if (i < 0)
    {
        extendingRange = false;
        selecting = true;
        lastDragDistance = 0;
        const double v = domainPositionOfPixel(x, y);
        pasteCursor = v;
        // Shift with an existing range keeps it and moves one edge to the mouse. In edgeState, 0
        // and 1 mean that the start edge is being dragged, 2 and 3 the end edge.
        if (shift && selectionStart != selectionEnd)
        {
            extendingRange = true;
            if (v < selectionStart)
            {
                selectionStart = v;
                edgeState = 0;
            }
            else if (v > selectionEnd)
            {
                selectionEnd = v;
                edgeState = 2;
            }
            else if (std::trunc(selectionEnd - v) > std::trunc(v - selectionStart))
            {
                // Inside the range the nearer edge moves: for a range of 10 to 50 and a press at
                // 20, the end is 30 away and the start 10, so the start goes to 20.
                selectionStart = v;
                edgeState = 0;
            }
            else
            {
                selectionEnd = v;
                edgeState = 2;
            }
        }
        else if (shift)
        {
            selectionStart = selectionEnd = v;
            edgeState = 0;
            hidePasteCursor();
        }
        else
        {
            editorDeselectAll();
            selectionStart = selectionEnd = v;
            edgeState = 2;
        }
        return;
    }
    if (shift)
    {
        // Shift on a selected point only takes it out of the selection; no move begins.
        if (selection.contains(i))
        {
            selection.removeFirstMatchingValue(i);
            updateSelectionRect();
            return;
        }
        // The range is stretched over the new point and the points between are taken in: with 1
        // selected and times in rising order, shift on 4 selects 1 to 4.
        addSelected(i);
        updateSelectionRect();
        startMoveOfSelection(i);
        selectInRange(selectionStart, selectionEnd);
        return;
    }
    // A point outside the selection replaces it. A point already selected keeps the group, so that
    // all of it can be dragged.
    if (!selection.contains(i))
    {
        selection.clearQuick();
        addSelected(i);
        updateSelectionRect();
    }
    startMoveOfSelection(i);
    pasteCursor = hx;
}

// A handle under the mouse goes before the points. Both are tried under one lock, and the refresh
// follows after it.
void CurveEditor::startDragging(int x, int y, int, int, bool shift, bool alt)
{
    axisLockRequested = shift && alt;
    {
        RecordLock lock(*this);
        if (!grabHandle(x, y, shift))
            pressOnPoints(x, y, shift);
    }
    refreshChain();
}

// Moves the range edge named by edgeState to the mouse, given the press position and the distance
// dragged since. Only the domain axis counts. States 1 and 3 are the start and end edge while the
// mouse is on its way back; the state passes to the other edge when the dragged one crosses it.
void CurveEditor::setSelectionRect(int downX, int downY, int dragX, int dragY)
{
    const bool vertical = container != nullptr && container->isVertical();
    const int s = vertical ? downY : downX;
    const int d = vertical ? dragY : dragX;
    auto D = [this, vertical](int p) { return vertical ? editorGetInvY(p) : editorGetInvX(p); };
    bool back = false;
    if (d >= 0)
    {
        const bool growing = d > 0 && lastDragDistance <= d;
        lastDragDistance = d;
        const double c = D(s + d);
        if (growing)
        {
            if (edgeState == 3)
                edgeState = 2;
            else if (edgeState == 1)
                edgeState = 0;
            else if (edgeState == 0)
            {
                if (!extendingRange)
                    edgeState = 2;
                else if (c > selectionEnd)
                {
                    // The dragged start has passed the end, so the old end becomes the fixed
                    // start. With a range of 10 to 50 and the mouse at 60, this leaves 50 as
                    // start, and the lines below set the end to 60.
                    edgeState = 2;
                    selectionStart = selectionEnd;
                }
            }
        }
        else
        {
            if (edgeState == 0)
                edgeState = 1;
            else if (edgeState == 2)
                edgeState = 3;
            else if (edgeState == 3 && extendingRange && selectionStart > c)
            {
                edgeState = 1;
                selectionEnd = selectionStart;
            }
        }
    }
    else
    {
        const int p = lastDragDistance;
        lastDragDistance = d;
        const double c = D(s + d);
        back = true;
        // The mouse is still before the press position but moving forwards again.
        if (d > p)
        {
            if (edgeState == 0 && extendingRange && c > selectionEnd)
            {
                edgeState = 2;
                selectionStart = selectionEnd;
            }
            else if (edgeState == 1)
                edgeState = 0;
        }
        else if (edgeState == 0 && extendingRange)
        {
            edgeState = 1;
        }
        else
        {
            if (edgeState == 2 && extendingRange)
                edgeState = 3;
            // A range without width dragged backwards grows from its start edge, with the press
            // position as its end.
            if (selectionStart == selectionEnd)
                edgeState = 1;
            else if (edgeState == 3)
            {
                if (!extendingRange)
                    edgeState = 1;
                else if (selectionStart > c)
                {
                    edgeState = 1;
                    selectionEnd = selectionStart;
                }
            }
        }
    }
    // One of the two is the press position, the other the mouse. When a range is extended, the
    // edge follows the mouse, which is hi going forwards and lo going backwards; otherwise the
    // start takes lo and the end hi, so the press position stays one end.
    const double lo = D(std::min(s, s + d));
    const double hi = D(std::max(s, s + d));
    if (edgeState == 0 || edgeState == 1)
        selectionStart = extendingRange && !back ? hi : lo;
    else if (edgeState == 2 || edgeState == 3)
        selectionEnd = extendingRange && back ? lo : hi;
    hidePasteCursor();
    DralEditor* last = getLastInnerEditor();
    if (last->getContainer() != nullptr)
        last->getContainer()->refresh();
}

// Points inside the dragged range become selected only now; during the drag only the range moved.
void CurveEditor::endSelecting()
{
    selectInRange(selectionStart, selectionEnd);
    selecting = false;
    lastDragDistance = -1;
    refreshChain();
}

void CurveEditor::dragSelection(int, int, int dragX, int dragY, bool shift, bool alt)
{
    if (dragHandle(dragX, dragY))
        return;
    const bool both = shift && alt;
    // Shift and alt may be pressed or let go in mid-drag. Letting go frees both axes, and pressing
    // again makes the choice of axis afresh.
    if (axisLockRequested && !both)
        axisLockRequested = axisLockDecided = false;
    else if (!axisLockRequested && both)
    {
        axisLockRequested = true;
        axisLockDecided = false;
    }
    if (axisLockRequested)
    {
        if (!axisLockDecided)
        {
            // The longer distance wins: 12 across and 5 down keep the horizontal movement. Equal
            // distances keep the vertical one.
            lockedAxis = std::abs(dragY) < std::abs(dragX) ? 1 : 0;
            axisLockDecided = true;
        }
        if (lockedAxis == 1)
            dragY = 0;
        else
            dragX = 0;
    }
    clipMovingDeltaXY(dragX, dragY);
}

// Limits the wanted offsets to the room measured at the press and only stores them. The previews
// and endMovingSelection work with the stored values.
void CurveEditor::clipMovingDeltaXY(int dx, int dy)
{
    const CurvePixelMap m = pixelMap();
    const bool vertical = m.vertical;
    // The selected points stay inside the strip of their curve.
    const int span = m.valueSpan();
    // With a roomBefore of 20, a drag of -35 gives -20, so the selection stops at the pixel of its
    // unselected neighbour.
    auto clipDomain = [this](int d)
    {
        if (d < 0)
            return roomBefore + d < 0 ? -static_cast<int>(roomBefore) : d;
        if (d > 0)
            return roomAfter - d < 0 ? static_cast<int>(roomAfter) : d;
        return 0;
    };
    // With a largest pixel of 90 in a span of 100, a drag of 15 gives 10. The outermost points set
    // the limit, so the selection keeps its form.
    auto clipValue = [this](int d, int far)
    {
        if (d < 0)
            return selectionMinValuePixel + d < 0 ? -static_cast<int>(selectionMinValuePixel) : d;
        if (d > 0)
            return selectionMaxValuePixel + d > far
                       ? static_cast<int>(far - selectionMaxValuePixel)
                       : d;
        return 0;
    };
    if (!vertical)
    {
        moveDeltaX = clipDomain(dx);
        moveDeltaY = clipValue(dy, span);
    }
    else
    {
        moveDeltaY = clipDomain(dy);
        moveDeltaX = clipValue(dx, span);
    }
}

// Shifts the selected points by whole pixels and reports the written ones. The caller holds the
// record lock and does the clipping; this method applies the distance as it is.
void CurveEditor::moveSelection(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    const CurvePixelMap m = pixelMap();
    const bool towardsStart = m.vertical ? dy < 0 : dx < 0;
    std::array<EditorAtom, reportCapacity> atoms;
    const int head = reportHead(atoms.data(), "set");
    int count = head;
    bool moved = false;
    const int n = pointCount();
    const int s = selection.size();
    for (int j = 0; j < s; ++j)
    {
        // The point leading the movement is written first: 2 and 3 moved forwards are written as
        // 3, then 2. That way no point is placed beyond a selected neighbour that has yet to move.
        const int k = selection.getUnchecked(towardsStart ? j : s - 1 - j);
        if (!isValidIndex(k, n))
            continue;
        double x = 0.0, y = 0.0;
        readPoint(k, &x, &y);
        const juce::Point<int> p = m.at(x, y);
        double nx = 0.0, ny = 0.0;
        dataAt(m, p.x + dx, p.y + dy, &nx, &ny);
        if (!writePoint(k, nx, ny))
            continue;
        pointMoved(k, dx, dy, m);
        moved = true;
        // The report takes whole triples only. When it is full, the remaining points are still
        // moved but no longer listed.
        if (count + 3 <= reportCapacity)
        {
            atoms[static_cast<size_t>(count++)] = EditorAtom::fromInteger(k);
            atoms[static_cast<size_t>(count++)] = EditorAtom::fromNumber(nx);
            atoms[static_cast<size_t>(count++)] = EditorAtom::fromNumber(ny);
        }
    }
    // A report naming the curve goes out even when no point moved.
    if (moved || head > 1)
        sendReport(atoms.data(), count);
}

void CurveEditor::endMovingSelection()
{
    if (moveDeltaX != 0 || moveDeltaY != 0)
    {
        // A handle that was dragged consumes the offsets itself; the selected points move only if
        // there was none.
        if (!releaseHandle())
        {
            bool lastMoved = false;
            {
                RecordLock lock(*this);
                moveSelection(moveDeltaX, moveDeltaY);
                // Asked under the lock but used after it: a moved last point can change the length
                // of the curve.
                lastMoved = selection.contains(pointCount() - 1);
            }
            if (lastMoved)
                updateLengthAndZoomToKeepDomain();
            updateSelectionRect();
        }
        refreshChain();
    }
    // Runs after a plain click too, so no grabbed point or old offset is left for the next press.
    resetMoveState();
}

bool CurveEditor::changePosition(int x, int y, bool changing)
{
    changingPosition = changing;
    mousePositionX = x;
    mousePositionY = y;
    repaint();
    return true;
}

void CurveEditor::doubleClick(int, int, bool, bool)
{
    editorDeselectAll();
    hidePasteCursor();
    // The selection's band, and its marks in the picture of the points, go too.
    refreshChain();
}

// Tells where the grabbed point would land. It uses the same pixel map and rounding as
// moveSelection, so the text shown during a drag agrees with what the release writes.
bool CurveEditor::getDraggingCoordinates(double* t, double* v)
{
    RecordLock lock(*this);
    if (!isValidIndex(draggedPointIndex, pointCount()))
        return false;
    double x = 0.0, y = 0.0;
    readPoint(draggedPointIndex, &x, &y);
    const CurvePixelMap m = pixelMap();
    const juce::Point<int> p = m.at(x, y);
    dataAt(m, p.x + moveDeltaX, p.y + moveDeltaY, t, v);
    return true;
}

bool CurveEditor::getMovingCoordinates(double* t, double* v)
{
    *t = editorGetInvX(mousePositionX);
    *v = editorGetInvY(mousePositionY);
    return true;
}

juce::String CurveEditor::getDraggingCoordinatesString()
{
    double t = 0.0, v = 0.0;
    return getDraggingCoordinates(&t, &v) ? coordinatesText(t, v) : juce::String();
}

juce::String CurveEditor::getMovingCoordinatesString()
{
    double t = 0.0, v = 0.0;
    return getMovingCoordinates(&t, &v) ? coordinatesText(t, v) : juce::String();
}

// ---------------------------------------------------------------- keys

bool CurveEditor::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const bool command = DralModifiers::isCommandDown(mods);
    const bool shift = DralModifiers::isShiftDown(mods);
    const int code = key.getKeyCode();

    // The key counts as handled even when nothing can be deleted, so it is not passed on to the
    // parent.
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (hasDeletableSelection())
            deleteViewSelection();
        return true;
    }
    const bool left = code == juce::KeyPress::leftKey;
    const bool right = code == juce::KeyPress::rightKey;
    const bool up = code == juce::KeyPress::upKey;
    const bool down = code == juce::KeyPress::downKey;
    if (left || right || up || down)
    {
        if (selection.isEmpty())
            return true;
        // Command with left or right moves the points by 1 pixel, or by 5 with shift; without
        // command these keys change what is selected.
        if ((left || right) && command)
        {
            const int dx = (left ? -1 : 1) * (shift ? 5 : 1);
            {
                RecordLock lock(*this);
                moveSelection(dx, 0);
            }
            updateSelectionRect();
        }
        else if (left && !command)
        {
            // From a selection of 3 and 4, left selects 2 alone, while shift and left give 2, 3
            // and 4. At index 0 the selection stays at the first point.
            const int i = selection.getFirst();
            if (shift)
            {
                if (i > 0)
                    addSelected(i - 1);
            }
            else
            {
                selection.clearQuick();
                addSelected(std::max(i - 1, 0));
            }
            updateSelectionRect();
        }
        else if (right && !command)
        {
            const int j = selection.getLast();
            int n = 0;
            {
                RecordLock lock(*this);
                n = pointCount();
            }
            if (shift)
            {
                if (j < n - 1)
                    addSelected(j + 1);
            }
            else
            {
                selection.clearQuick();
                // Stops at the last point. With no points left this passes -1, which addSelected
                // refuses.
                addSelected(j >= n - 1 ? n - 1 : j + 1);
            }
            updateSelectionRect();
        }
        else if (command)
        {
            double maxPixel = 0.0, minPixel = 0.0;
            getMinMaxValuePixInSelection(&maxPixel, &minPixel);
            // Pixels grow downwards, so up is negative. The step is shortened at the edge: with
            // the topmost point at pixel 3, shift and up give -3 in place of -5.
            const int keyStep = (up ? -1 : 1) * (shift ? 5 : 1);
            int dy = 0;
            if (up)
                dy = minPixel + keyStep >= 0 ? keyStep : -static_cast<int>(minPixel);
            else
                dy = maxPixel + keyStep <= getHeight() ? keyStep
                                                    : static_cast<int>(getHeight() - maxPixel);
            {
                RecordLock lock(*this);
                moveSelection(0, dy);
            }
            updateSelectionRect();
        }
        refreshChain();
        return true;
    }

    DralEditorListener* out = listener;
    const int view = container != nullptr ? container->getIndexOfView(this) : -1;
    const int c = shortcutLetter(key);
    if (handleSharedShortcut(c, mods, out, view))
        return true;
    // False lets JUCE offer an unused key to the parent component.
    if (c != 'v')
        return false;
    if (command)
    {
        const juce::Rectangle<double> bounds = getSelectionBounds();
        // The count is taken before and after the paste, each under its own lock, and the listener
        // is called with no lock held. A different count means that points came in, and the length
        // is renewed; a view that was empty before is left as it is.
        int n = 0;
        {
            RecordLock lock(*this);
            n = pointCount();
        }
        if (out != nullptr)
            out->pasteToView(view, bounds.getX(), bounds.getWidth(), shift);
        int now = 0;
        {
            RecordLock lock(*this);
            now = pointCount();
        }
        if (n != 0 && now != n)
            updateLengthAndZoomToKeepDomain();
    }
    return true;
}
