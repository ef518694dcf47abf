#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/core/DralRecordCalls.h"

#include <array>
#include <cmath>

// The point slots that the break-point and spline records share (same signatures), read
// through one table so that selection, editing, range and ruler code is written once.
struct CurvePointSlots
{
    _dral_guiInterface* record = nullptr;
    int (*get_size)(void*, void*) = nullptr;
    void (*get_point)(void*, void*, int, int, double*, double*) = nullptr;
    int (*insert_point)(void*, void*, int, double, double) = nullptr;
    void (*set_point)(void*, void*, int, int, double, double) = nullptr;
    void (*remove_points)(void*, void*, int, int) = nullptr;
    // Break-point records only; null reads the points by index.
    int (*is_vector)(void*, void*) = nullptr;
    DralListSlot get_first_point = nullptr;
    DralListSlot get_next_point = nullptr;

    static CurvePointSlots of(_dral_guiInterfaceBpf* r);
    static CurvePointSlots of(_dral_guiInterfaceMultibpf* r);
    static CurvePointSlots of(_dral_guiInterfaceSpline* r);
};

// Whole-pixel mapping of the editor's axes, taken once per pass so that a scan over many
// points does not ask the container for its domain at every point. Gives the same pixels
// as DralEditor::editorGetX / editorGetY within +-farPixel.
struct CurvePixelMap
{
    bool vertical = false;
    int width = 0, height = 0;
    double domainMin = 0.0, domainRange = 0.0;
    double viewMin = 0.0, viewRange = 1.0;
    // Extent over range along each axis, divided once per pass (the same doubles the editor
    // computes per call, so the pixels are the same).
    double xScale = 0.0, yScale = 0.0;

    CurvePixelMap() = default;
    CurvePixelMap(bool isVertical, int w, int h, double dMin, double dRange, double vMin,
                  double vRange);

    // Positions far outside the view (infinite values among them) are held at this many
    // pixels, so that offsets, spans and mirror images of pixels stay within an int.
    static constexpr int farPixel = 1 << 29;

    // DralUtilities::roundPixel, inlined (hit tests map every point), within +-farPixel.
    static int round(double v)
    {
        v += 0.5;
        if (std::isnan(v))
            return 0;
        if (v >= farPixel)
            return farPixel;
        if (v <= -farPixel)
            return -farPixel;
        return static_cast<int>(v);
    }
    int x(double v) const // editorGetX
    {
        if (vertical)
            return round(xScale * (v - viewMin));
        if (domainRange == 0.0)
            return 0;
        return round(xScale * (v - domainMin));
    }
    int y(double v) const // editorGetY
    {
        if (vertical)
            return round(yScale * (v - domainMin));
        return round(height - yScale * (v - viewMin));
    }
    // Pixel of a (time, value) pair: axes exchanged in a vertical container.
    juce::Point<int> at(double time, double value) const
    {
        return vertical ? juce::Point<int>(valuePixel(value), domainPixel(time))
                        : juce::Point<int>(domainPixel(time), valuePixel(value));
    }
    int domainPixel(double time) const { return vertical ? y(time) : x(time); }
    int valuePixel(double value) const
    {
        if (!lane)
            return vertical ? x(value) : y(value);
        const double s = laneSize;
        if (vertical)
            return round(laneOffset + (value - laneLow) * s / laneRange);
        return laneOffset + round(s - (value - laneLow) * s / laneRange);
    }
    // The value of a pixel across a lane (the view's own mapping is the editor's).
    double laneValueOf(double pixel) const
    {
        const double s = laneSize;
        if (vertical)
            return laneLow + (pixel - laneOffset) / (s / laneRange);
        return laneLow + (s - pixel + laneOffset) / (s / laneRange);
    }
    int domainExtent() const { return vertical ? height : width; }
    int valueExtent() const { return vertical ? width : height; }
    // The strip of the value axis the curve is drawn in: the whole view, or its lane.
    int valueOrigin() const { return lane ? laneOffset : 0; }
    int valueSpan() const { return lane ? laneSize : valueExtent(); }
    // Where values that cannot be placed are drawn.
    int middle() const { return lane ? laneOffset + laneSize / 2 : valueExtent() / 2; }

    // A lane of the multi-curve editor: values from low over range fill the pixels from
    // offset over size across the value axis; range is never 0.
    CurvePixelMap withLane(double low, double range, int offset, int size) const
    {
        CurvePixelMap m = *this;
        m.lane = true;
        m.laneLow = low;
        m.laneRange = range != 0.0 ? range : 1.0;
        m.laneOffset = offset;
        m.laneSize = size;
        return m;
    }

    bool lane = false;
    double laneLow = 0.0, laneRange = 1.0;
    int laneOffset = 0, laneSize = 0;
};

// What the break-point and spline editors have in common: the selection and its interval,
// the paste cursor, adding, grabbing and moving points, range drags, keys, value lists,
// the domain extent and value range, the range ruler and the painting frame.
class CurveEditor : public DralEditor
{
public:
    static constexpr double hiddenPasteCursor = -2147483647.0;
    static constexpr int reportCapacity = 1024;

    // fitRanges false leaves the first extent and range to the derived editor (whose
    // curves the base cannot see yet).
    CurveEditor(void* dataObject, void* dataHandle, DralEditorListener* listener,
                DralContainer* container, const CurvePointSlots& slots, bool fitRanges = true);
    ~CurveEditor() override;

    using DralEditor::getSelection;
    using DralEditor::initOriginalLength;
    using DralEditor::init_v_range;
    using DralEditor::objectChanged;
    using DralEditor::setSelection;

    // ---- juce::Component
    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

    // ---- DralEditor
    void replaceObject(void* dataObject, _dral_guiInterface* record) override;
    void objectChanged(DralTypes::change_type change) override;
    void objectChanged(DralTypes::change_type change, int, int) override { objectChanged(change); }
    void setDataOnset(int onset) override { dataOnset = onset; }
    int getDataOnset() override { return dataOnset; }
    juce::String getConfigAsString() override;
    void drawInfoBackground(juce::Graphics& g) override;
    void paintEditorBackground(juce::Graphics& g) override;
    void backgroundColorChanged() override;
    void foregroundColorChanged() override;
    void setViewBoundsToContent() override;
    void setViewAutoBounds(DralTypes::autobounds_mode mode) override;
    DralTypes::autobounds_mode getViewAutoBounds() override { return autoboundsMode; }

    juce::Array<int> getSelection() override { return selection; }
    void setSelection(juce::Array<int> indexes, bool asRanges) override;
    juce::Rectangle<double> getSelectionBounds() override;
    void setSelectionBounds(double start, double width) override;
    void deleteViewSelection() override;
    void editorDeselectAll() override;
    void editorSelectAll() override;
    void hidePasteCursor() override { pasteCursor = hiddenPasteCursor; }

    void setViewValues(int count, EditorAtom* atoms) override;
    void addViewValues(int count, EditorAtom* atoms) override;
    void deleteViewValues(int count, EditorAtom* atoms) override;

    void addToLocation(int x, int y, bool shift) override;
    void commandAltInteraction(int, int, bool) override {}
    bool clickOnData(int x, int y) override;
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void setSelectionRect(int downX, int downY, int dragX, int dragY) override;
    void dragSelection(int downX, int downY, int dragX, int dragY, bool shift, bool alt) override;
    void dragWithCommand(int, int, int, int) override {}
    void endSelecting() override;
    void endSelectingRegion() override { selectingRegion = false; }
    void endMovingSelection() override;
    bool isChangingPosition() override { return changingPosition; }
    bool changePosition(int x, int y, bool changing) override;
    void doubleClick(int x, int y, bool command, bool shift) override;
    void mouseExitFromEditor(int, int, bool) override {}
    void closeInnerEditor() override {}

    void initOriginalLength(bool lock, void* object, double* length, double* start) override;
    void init_v_range(bool lock, void* object, double* min, double* max) override;

    // ---- operations the break-point and spline editors share (one body for both)
    void updateSelectionRect();
    void selectInRange(double from, double to);
    void getMinMaxValuePixInSelection(double* maxPixel, double* minPixel);
    void selectionGetMinXDistance(double* after, double* before);
    void clipMovingDeltaXY(int dx, int dy);
    void moveSelection(int dx, int dy);
    void updateLengthAndZoomToKeepDomain();
    void getRangeValueSteps(double* tickStep, int* labelEvery, double* subStep, int* subDivisions);
    void drawRangeRulerGrid(juce::Graphics& g);
    void drawZeroLine(juce::Graphics& g);
    virtual void drawNanOrInfText(juce::Graphics& g, double value, int x, int y, bool rotated);
    juce::String getDraggingCoordinatesString();
    juce::String getMovingCoordinatesString();
    // Where a drag puts the dragged point, and the point under the pointer; false for none.
    bool getDraggingCoordinates(double* t, double* v);
    virtual bool getMovingCoordinates(double* t, double* v);
    // The point under a pixel position (the highest index wins), -1 for none.
    virtual int getPointAt(int x, int y, double* pointX, double* pointY) = 0;

    // ---- state read by the tests and the painters
    double getSelectionStart() const { return selectionStart; }
    double getSelectionEnd() const { return selectionEnd; }
    double getPasteCursor() const { return pasteCursor; }
    int getDraggedPointIndex() const { return draggedPointIndex; }
    int getMoveDeltaX() const { return moveDeltaX; }
    int getMoveDeltaY() const { return moveDeltaY; }
    double getRoomAfter() const { return roomAfter; }
    double getRoomBefore() const { return roomBefore; }
    bool getPointsCrowded() const { return pointsCrowded; }
    void setPointsCrowded(bool v) { pointsCrowded = v; }
    int getShapeIndex() const { return shape; }
    int getEdgeState() const { return edgeState; }
    const CurvePointSlots& getSlots() const { return slots; }
    // The pixels of the edited curve: the view's, or the lane of the multi-curve editor's
    // foremost curve.
    virtual CurvePixelMap pixelMap();
    CurvePixelMap viewPixelMap();
    // The curve argument of the record calls that read and edit points.
    virtual int curveOfEdits() { return dataOnset; }

protected:
    // Holds the record's shared lock for a scope (the lock must be re-entrant).
    struct RecordLock : DralRecordLock
    {
        RecordLock(CurveEditor& e, void* o) : DralRecordLock(e.slots.record, o, e.dataHandle) {}
        explicit RecordLock(CurveEditor& e) : RecordLock(e, e.dataObject) {}
    };

    // Guarded record calls: a missing slot reads as an empty curve and writes nothing.
    int pointCount(void* object);
    int pointCount() { return pointCount(dataObject); }
    void readPoint(int index, double* x, double* y);
    void readPoint(void* object, int index, double* x, double* y);
    void readPoint(void* object, int curve, int index, double* x, double* y);
    double pointTime(int index);
    // A point whose time is not finite is refused with an error to the listener (the
    // records keep times as track time tags, which every time look-up orders by): the
    // write answers false, the insertion -1.
    bool writePoint(int index, double x, double y)
    {
        return writePoint(curveOfEdits(), index, x, y);
    }
    bool writePoint(int curve, int index, double x, double y);
    int insertPoint(double x, double y) { return insertPoint(curveOfEdits(), x, y); }
    int insertPoint(int curve, double x, double y);
    bool refusesTime(double x);
    void removePoints(int first, int count);
    bool isValidIndex(int index, int size) const { return index >= 0 && index < size; }

    // Domain position and value of a pixel position, axes exchanged when vertical; values
    // across a lane through the lane.
    void dataAt(int px, int py, double* time, double* value);
    void dataAt(const CurvePixelMap& m, int px, int py, double* time, double* value);

    // Value lists from atom `first` on: (index, x, y) triples set points, (x, y) pairs
    // insert points, of one curve.
    void setValueTriples(int curve, int first, int count, EditorAtom* atoms);
    void addValuePairs(int curve, int first, int count, EditorAtom* atoms);
    // The first atoms of an edit report ("add", "set"); returns how many were written.
    virtual int reportHead(EditorAtom* atoms, const char* word);
    // addToLocation's insertion, under the record lock: the new point selected (the
    // selection shifted over it with shift); its index, or -1 when refused.
    int insertAtMouse(int x, int y, bool shift, double* t, double* v);
    void reportAdded(double t, double v);
    // deleteViewSelection's removal: the selected points removed, the selection emptied,
    // the "delete" report written into atoms (reportCapacity of them); its atom count.
    int removeSelection(EditorAtom* atoms);
    // The curves whose values the value range spans, and the one whose ends give the extent.
    virtual int rangeCurveCount(void*) { return 1; }
    virtual int rangeCurve(int) { return dataOnset; }
    virtual int extentCurve() { return dataOnset; }

    // Per-editor differences.
    // The shape whose word is listed at its number (exact comparison); true when it changed.
    bool setShapeByWord(const char* const* words, int count, const juce::String& word);
    virtual juce::String kindWord() const = 0;
    virtual juce::String shapeWord() const = 0;
    virtual bool shapeIsDefault() const = 0;
    virtual bool selectsCoveringSteps() const { return false; }
    virtual bool hasDeletableSelection() { return !selection.isEmpty(); }
    // Spline hooks: handles grabbed at mouse-down, dragged, released; control points placed
    // after an insertion, moved with a point.
    virtual bool grabHandle(int, int, bool) { return false; }
    virtual bool dragHandle(int, int) { return false; }
    virtual bool releaseHandle() { return false; }
    virtual void pointInserted(int, double, double, int) {}
    virtual void pointMoved(int, int, int, const CurvePixelMap&) {}
    virtual void afterValueInserted(int, double, double) {}
    // The layer drawn over the cached image while dragging or reading positions.
    virtual void paintGestureOverlay(juce::Graphics& g);
    virtual void drawSelectionOverlay(juce::Graphics&) {}
    // Whether paint shows the opacity image (the multi-curve editor hides it under an open
    // inner editor).
    virtual bool showsOpacityImage() { return true; }
    void drawCoordinateText(juce::Graphics& g, double t, double v);

    void sendReport(EditorAtom* atoms, int count);
    void startMoveOfSelection(int grabbedIndex);
    void pressOnPoints(int x, int y, bool shift);
    void addSelected(int index);
    bool selectionContains(int index) const { return selection.contains(index); }
    double domainPositionOfPixel(int x, int y);
    void resetMoveState();

    CurvePointSlots slots;
    juce::Colour lightShade, darkShade;
    juce::Font textFont{10.0f, juce::Font::italic};
    juce::Array<int> selection;
    int dataOnset = 0;
    int edgeState = 4;
    bool extendingRange = false;
    int lastDragDistance = -1;
    int draggedPointIndex = -1;
    double selectionStart = 0.0, selectionEnd = 0.0;
    int moveDeltaX = 0, moveDeltaY = 0;
    double selectionMinValuePixel = 0.0, selectionMaxValuePixel = 0.0;
    double roomAfter = 0.0, roomBefore = 0.0;
    bool changingPosition = false;
    int mousePositionX = -1, mousePositionY = -1;
    bool axisLockRequested = false, axisLockDecided = false;
    int lockedAxis = -1;
    int shape = 0;
    double pasteCursor = hiddenPasteCursor;
    bool pointsCrowded = false;
    // Infinite values stay out of the value range (NaN always does).
    bool rangeSkipsInfinities = false;
};
