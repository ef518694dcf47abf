/*
 * Handles selecting, dragging, inserting and deleting the points and Bezier handles of a spline
 * that lives in an outside record. Handles are read and written through function pointers of the
 * record; a missing getter reads as (0, 0) and a missing setter is skipped. A handle gesture goes
 * through grabHandle, dragHandle and releaseHandle: the grab sets an index and a first/second
 * flag, the drag stores a pixel delta, and the release writes the record. The mode number adds 1
 * for cubic and 2 for locked, so 3 is both. Hit tests on points also depend on pointsCrowded,
 * which is set while the curve is painted.
 */
#include "editors/curves/SplineEditor.h"

#include <algorithm>
#include <array>

namespace
{
// The position in the array is the shape number that shapeWord() indexes with, so the order must
// not change.
const char* const shapeWords[] = {"spline", "envelope", "splinerect", "enveloperect"};
// Tested in this order; the value is the mode number.
const std::pair<const char*, int> modeWords[] = {
    {"quadratic", 0}, {"cubic", 1}, {"cubiclocked", 3}, {"quadraticlocked", 2}};
// Whether (time, value) lies within t pixels of the mouse along both axes; the domain axis is
// tested first, so most points need one mapping only.
bool inBox(const CurvePixelMap& m, double time, double value, int mx, int my, int t)
{
    // In a vertical view the time axis runs along y, so the two mouse coordinates swap roles. With
    // a point at pixel 50 and t = 6, positions 44 to 56 count as hits.
    const int md = m.vertical ? my : mx;
    const int d = m.domainPixel(time);
    if (md < d - t || md > d + t)
        return false;
    const int mv = m.vertical ? mx : my;
    const int v = m.valuePixel(value);
    return v - t <= mv && mv <= v + t;
}
} // namespace

SplineEditor* createSplineEditor(void* dataObject, void* dataHandle,
                                 _dral_guiInterfaceSpline* record, DralContainer* container,
                                 DralEditorListener* listener)
{
    // The caller receives a bare pointer from new and has to arrange for its deletion.
    return new SplineEditor(dataObject, dataHandle, record, container, listener);
}

SplineEditor::SplineEditor(void* object, void* handle, _dral_guiInterfaceSpline* record,
                           DralContainer* editorContainer, DralEditorListener* editorListener)
    : CurveEditor(object, handle, editorListener, editorContainer, CurvePointSlots::of(record)),
      guiInterface(record)
{
    // Derived from foregroundColor at half its alpha (0.8 gives 0.4), so foregroundColorChanged()
    // has to compute it again.
    handleColour = foregroundColor.withMultipliedAlpha(0.5f);
}

SplineEditor::~SplineEditor() = default;

void SplineEditor::replaceObject(void* object, _dral_guiInterface* record)
{
    // The cast relies on the caller passing a spline record. The slots are built from that record,
    // so both are switched before the base class runs; otherwise it would work on the new object
    // through the old record's functions.
    guiInterface = static_cast<_dral_guiInterfaceSpline*>(record);
    slots = CurvePointSlots::of(guiInterface);
    CurveEditor::replaceObject(object, record);
}

void SplineEditor::foregroundColorChanged()
{
    CurveEditor::foregroundColorChanged();
    handleColour = foregroundColor.withMultipliedAlpha(0.5f);
}

// ---------------------------------------------------------------- shape and mode

bool SplineEditor::setShape(juce::String word)
{
    // The 4 is the length of shapeWords and must grow with it.
    return setShapeByWord(shapeWords, 4, word);
}

juce::String SplineEditor::getShape()
{
    return shapeWord();
}

juce::String SplineEditor::shapeWord() const
{
    // Shape 0 and numbers out of range read as "spline", in line with shapeIsDefault().
    return shape >= 1 && shape <= 3 ? shapeWords[shape] : "spline";
}

bool SplineEditor::setMode(juce::String word)
{
    // The result tells whether the mode changed, not whether the word was known: setting "cubic"
    // twice gives true, then false. An unknown word leaves the mode as it is and also gives false.
    for (const auto& [text, value] : modeWords)
        if (word == text)
        {
            const bool changed = mode != value;
            mode = value;
            return changed;
        }
    return false;
}

juce::String SplineEditor::getMode()
{
    for (const auto& [text, value] : modeWords)
        if (mode == value)
            return text;
    return "quadratic";
}

// ---------------------------------------------------------------- record access

void SplineEditor::readFirst(void* object, int index, double* x, double* y)
{
    *x = *y = 0.0;
    // The reads take the object as a parameter because painting passes its own, while the writes
    // go to dataObject. Both outputs are zeroed first, so a record without this getter yields (0,
    // 0) and not stale values.
    if (guiInterface != nullptr && guiInterface->get_first_control_point != nullptr)
        guiInterface->get_first_control_point(object, dataHandle, dataOnset, index, x, y);
}

void SplineEditor::readSecond(void* object, int index, double* x, double* y)
{
    *x = *y = 0.0;
    if (guiInterface != nullptr && guiInterface->get_second_control_point != nullptr)
        guiInterface->get_second_control_point(object, dataHandle, dataOnset, index, x, y);
}

void SplineEditor::writeFirst(int index, double x, double y)
{
    if (guiInterface != nullptr && guiInterface->set_first_control_point != nullptr)
        guiInterface->set_first_control_point(dataObject, dataHandle, dataOnset, index, x, y);
}

void SplineEditor::writeSecond(int index, double x, double y)
{
    if (guiInterface != nullptr && guiInterface->set_second_control_point != nullptr)
        guiInterface->set_second_control_point(dataObject, dataHandle, dataOnset, index, x, y);
}

// Collects a point and both its control points in three separate reads. It neither checks the
// index nor takes a lock, so callers validate the index first.
SplineEditor::Node SplineEditor::readNode(void* object, int index)
{
    Node n;
    readPoint(object, index, &n.x, &n.y);
    readFirst(object, index, &n.c1x, &n.c1y);
    readSecond(object, index, &n.c2x, &n.c2y);
    return n;
}

// ---------------------------------------------------------------- hit tests

int SplineEditor::controlPointAt(bool first, int mx, int my, double* cx, double* cy)
{
    const int n = pointCount();
    // Second control points shape nothing in the quadratic modes: not drawn, not grabbed.
    if (!first && !isCubic())
        return -1;
    const CurvePixelMap m = pixelMap();
    const int t = static_cast<int>(pointDiameter);
    // A first control point shapes the segment after its point and a second one the segment
    // before, so the last point has no first handle and point 0 no second. With n = 4 the ranges
    // are 0 to 2 and 1 to 3; with n = 0 the loop does not run.
    const int lowest = first ? 0 : 1;
    const int highest = first ? n - 2 : n - 1;
    // Counting down lets the higher index win where handles overlap. The outputs are written on a
    // hit only.
    for (int i = highest; i >= lowest; --i)
    {
        double x = 0.0, y = 0.0;
        if (first)
            readFirst(dataObject, i, &x, &y);
        else
            readSecond(dataObject, i, &x, &y);
        if (inBox(m, x, y, mx, my, t))
        {
            *cx = x;
            *cy = y;
            return i;
        }
    }
    return -1;
}

int SplineEditor::splineGetFirstControlPointAt(int x, int y, double* cx, double* cy)
{
    return controlPointAt(true, x, y, cx, cy);
}

int SplineEditor::splineGetSecondControlPointAt(int x, int y, double* cx, double* cy)
{
    return controlPointAt(false, x, y, cx, cy);
}

int SplineEditor::splineGetPointAt(int mx, int my, double* px, double* py)
{
    const int n = pointCount();
    const CurvePixelMap m = pixelMap();
    // When drawCurve() found the points too dense for markers, the tolerance shrinks to one pixel,
    // so that neighbours can still be told apart.
    const int t = pointsCrowded ? 1 : static_cast<int>(pointDiameter);
    for (int i = n - 1; i >= 0; --i)
    {
        double x = 0.0, y = 0.0;
        readPoint(i, &x, &y);
        if (inBox(m, x, y, mx, my, t))
        {
            *px = x;
            *py = y;
            return i;
        }
    }
    return -1;
}

bool SplineEditor::clickOnData(int x, int y)
{
    RecordLock lock(*this);
    double cx = 0.0, cy = 0.0;
    return splineGetFirstControlPointAt(x, y, &cx, &cy) >= 0 ||
           splineGetSecondControlPointAt(x, y, &cx, &cy) >= 0 ||
           splineGetPointAt(x, y, &cx, &cy) >= 0;
}

// ---------------------------------------------------------------- grabbing control points

void SplineEditor::clearGrab()
{
    // Index and flags are reset together because isControlPointGrabbed() needs both, while
    // deleteViewSelection() looks at the index alone.
    selectedControlPointIndex = -1;
    movingFirstControlPoint = movingSecondControlPoint = false;
}

void SplineEditor::editorDeselectAll()
{
    CurveEditor::editorDeselectAll();
    clearGrab();
}

bool SplineEditor::grabHandle(int x, int y, bool shift)
{
    double cx = 0.0, cy = 0.0;
    // First control points are tried before second ones, so the first wins where the two lie on
    // top of each other.
    for (bool first : {true, false})
    {
        const int k = controlPointAt(first, x, y, &cx, &cy);
        if (k < 0)
            continue;
        // This has to come before the index is set, since editorDeselectAll() ends in clearGrab()
        // and would wipe the new grab.
        editorDeselectAll();
        selectedControlPointIndex = k;
        movingFirstControlPoint = first;
        movingSecondControlPoint = !first;
        movingSelection = true;
        return true;
    }
    // A plain press beside the handles ends a grab left from an earlier click, so that the
    // drag that follows moves what the press picked.
    if (!shift)
        clearGrab();
    return false;
}

bool SplineEditor::dragHandle(int dx, int dy)
{
    if (!isControlPointGrabbed())
        return false;
    // Modes 2 and 3 are the locked ones and limit the delta to the neighbouring points. The record
    // stays untouched during the drag; the overlay shows the pending move.
    if ((mode & 2) != 0)
        splineClipMovingControlDeltaXY(dx, dy);
    else
    {
        moveDeltaX = dx;
        moveDeltaY = dy;
    }
    return true;
}

bool SplineEditor::releaseHandle()
{
    if (!isControlPointGrabbed())
        return false;
    {
        // The delta gathered by the drag is written here in one go. The grab is cleared
        // afterwards, since the move still needs its index and flags.
        RecordLock lock(*this);
        splineMoveSelectedControlPoint(moveDeltaX, moveDeltaY);
    }
    clearGrab();
    return true;
}

void SplineEditor::splineClipMovingControlDeltaXY(int dx, int dy)
{
    const CurvePixelMap m = pixelMap();
    if (m.vertical)
        return;
    RecordLock lock(*this);
    const int n = pointCount();
    const int k = selectedControlPointIndex;
    if (!isValidIndex(k, n))
        return;
    const Node node = readNode(dataObject, k);
    const int p = m.x(node.x);
    if (movingFirstControlPoint)
    {
        const int c = m.x(node.c1x);
        const int next = k + 1 < n ? m.x(pointTime(k + 1)) : m.width;
        // A first control point may travel between its own point and the next one, or the view's
        // right edge after the last point. With p = 100, c = 120 and next = 180, dx = -50 becomes
        // -20 and dx = 90 becomes 60.
        moveDeltaX = c + dx < p ? p - c : c + dx > next ? next - c : dx;
    }
    else
    {
        const int c = m.x(node.c2x);
        const int previous = k >= 1 ? m.x(pointTime(k - 1)) : 0;
        // The same limit mirrored: a second control point stays between the previous point, or
        // pixel 0, and its own point.
        moveDeltaX = c + dx > p ? p - c : c + dx < previous ? previous - c : dx;
    }
    moveDeltaY = dy;
}

void SplineEditor::splineMoveSelectedControlPoint(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    {
        RecordLock lock(*this);
        const int k = selectedControlPointIndex;
        if (!isValidIndex(k, pointCount()))
            return;
        const CurvePixelMap m = pixelMap();
        const Node node = readNode(dataObject, k);
        const juce::Point<int> p = m.at(node.x, node.y);
        const bool first = movingFirstControlPoint;
        const juce::Point<int> moved =
            m.at(first ? node.c1x : node.c2x, first ? node.c1y : node.c2y) + juce::Point<int>(dx, dy);
        double t = 0.0, v = 0.0;
        // The move is added in pixels and then mapped back to data, so the result lands on the
        // position the preview showed.
        dataAt(moved.x, moved.y, &t, &v);
        if (first)
            writeFirst(k, t, v);
        else
            writeSecond(k, t, v);
        if (mode == 3)
        {
            // Mode 3 keeps the opposite handle point-symmetric about the point, measured in
            // pixels. With p at (100, 50) and the handle moved to (130, 40), the other one goes to
            // (70, 60).
            const juce::Point<int> mirror = p * 2 - moved;
            dataAt(mirror.x, mirror.y, &t, &v);
            if (first)
                writeSecond(k, t, v);
            else
                writeFirst(k, t, v);
        }
    }
    refreshChain();
}

void SplineEditor::pointMoved(int k, int dx, int dy, const CurvePixelMap& m)
{
    // Control points are absolute, so they stay behind when their point moves. Mode 3 shifts both
    // by the same pixel delta to keep the shape around the point.
    if (mode != 3)
        return;
    const Node node = readNode(dataObject, k);
    double t = 0.0, v = 0.0;
    const juce::Point<int> d(dx, dy);
    const juce::Point<int> c1 = m.at(node.c1x, node.c1y) + d;
    dataAt(c1.x, c1.y, &t, &v);
    writeFirst(k, t, v);
    const juce::Point<int> c2 = m.at(node.c2x, node.c2y) + d;
    dataAt(c2.x, c2.y, &t, &v);
    writeSecond(k, t, v);
}

// ---------------------------------------------------------------- insertion and deletion

void SplineEditor::afterValueInserted(int index, double time, double value)
{
    // Starts the first handle on the point itself, with no length.
    writeFirst(index, time, value);
}

void SplineEditor::pointInserted(int c, double t, double v, int n)
{
    // Handles of point i at distance h: first control point at x_i + h, second at x_i - h;
    // values as given, or kept.
    auto setHandles = [this](int i, double h, const double* value)
    {
        const Node node = readNode(dataObject, i);
        writeFirst(i, node.x + h, value != nullptr ? *value : node.c1y);
        writeSecond(i, node.x - h, value != nullptr ? *value : node.c2y);
    };
    auto setFirstTime = [this](int i, double time)
    {
        double x = 0.0, y = 0.0;
        readFirst(dataObject, i, &x, &y);
        writeFirst(i, time, y);
    };
    auto setSecondTime = [this](int i, double time)
    {
        double x = 0.0, y = 0.0;
        readSecond(dataObject, i, &x, &y);
        writeSecond(i, time, y);
    };

    // Both handles start on the point, which is the final state for a lone point and a defined
    // base for the cases below.
    writeFirst(c, t, v);
    writeSecond(c, t, v);
    if (n < 2)
        return;
    if (c > 0 && c < n - 1)
    {
        const double xp = pointTime(c - 1);
        const double xn = pointTime(c + 1);
        // Half the distance to the nearer neighbour keeps both handles inside their segments. With
        // neighbours at 0 and 10 and t = 4, d is 2 and the handles sit at 2 and 6.
        const double d = std::min(t - xp, xn - t) / 2.0;
        setHandles(c, d, &v);
        if (c >= 2)
        {
            const double dp = (t - xp) / 2.0;
            double sx = 0.0, sy = 0.0;
            readSecond(dataObject, c - 1, &sx, &sy);
            // The new point shortened the segment before it. If the neighbour's second handle
            // reaches back further than half the new gap, both its handles are pulled in to that
            // distance, with their values kept.
            if (sx < xp - dp)
                setHandles(c - 1, dp, nullptr);
        }
        else
            setFirstTime(0, t - d);
        if (c < n - 2)
        {
            const double dn = (xn - t) / 2.0;
            double fx = 0.0, fy = 0.0;
            readFirst(dataObject, c + 1, &fx, &fy);
            if (fx > xn + dn)
                setHandles(c + 1, dn, nullptr);
        }
        else
            setSecondTime(c + 1, t + d);
    }
    else if (c == 0)
    {
        const double x1 = pointTime(1);
        // With two points, both inner handles end up at the middle of the segment: t + d and x1 -
        // d are the same time.
        const double d = (x1 - t) / 2.0;
        setHandles(0, d, &v);
        if (n >= 3)
        {
            double fx = 0.0, fy = 0.0;
            readFirst(dataObject, 1, &fx, &fy);
            if (fx > x1 + d)
                setHandles(1, d, nullptr);
        }
        else
            setSecondTime(1, x1 - d);
    }
    else // the new last point
    {
        const double xp = pointTime(c - 1);
        const double d = (t - xp) / 2.0;
        setHandles(c, d, &v);
        if (c >= 2)
        {
            double sx = 0.0, sy = 0.0;
            readSecond(dataObject, c - 1, &sx, &sy);
            if (sx < xp - d)
                setHandles(c - 1, d, nullptr);
        }
        else
            setFirstTime(0, xp + d);
    }
}

void SplineEditor::deleteViewSelection()
{
    if (selectedControlPointIndex < 0)
    {
        CurveEditor::deleteViewSelection();
        return;
    }
    // Kept in a local because clearGrab() resets the member before the report is sent. Deleting
    // with a grabbed handle removes the whole point that owns it.
    const int k = selectedControlPointIndex;
    bool removed = false;
    {
        RecordLock lock(*this);
        // A grab kept across data changes may no longer name a point: nothing goes then.
        if (isValidIndex(k, pointCount()))
        {
            removePoints(k, 1);
            removed = true;
        }
    }
    clearGrab();
    if (!removed)
    {
        repaint();
        return;
    }
    // Listeners, container and report are told after the removal is complete, and not at all when
    // the index was stale.
    objectChanged(DralTypes::change_other);
    if (container != nullptr)
        container->refresh();
    EditorAtom atoms[] = {EditorAtom::fromText("delete"), EditorAtom::fromInteger(k)};
    sendReport(atoms, 2);
}
