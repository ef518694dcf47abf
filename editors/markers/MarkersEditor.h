#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/core/DralRecordCalls.h"
#include "editors/framework/core/DralRouting.h"

#include <functional>
#include <memory>

// The values of one marker as the record writes them; absent ones read as below.
struct MarkerValues
{
    double time = 0.0;
    double duration = 0.0;
    double offset = 0.0;
    double cue = -1.0;
    double cue2 = -1.0;
    const char* label = nullptr;

    // Extent on the time axis: a negative offset reaches before the time.
    double start() const { return offset < 0.0 ? time + offset : time; }
    double end() const { return time + (duration > offset ? duration : offset); }
};

// A track of markers along the container's time axis, read and written only through its
// markers record. Index mode (is_vector non-zero) keeps its selection as indexes, list mode
// as event handles; the mode is asked at every call.
class MarkersEditor : public DralEditor, public DralEditorSelectionListener, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    static constexpr double hiddenPasteCursor = -2147483647.0;

    MarkersEditor(void* dataObject, void* dataHandle, _dralGuiInterfaceMarkers* record,
                  DralContainer* container, DralEditorListener* listener);
    ~MarkersEditor() override;

    using DralEditor::drawHighlight;
    using DralEditor::getSelection;
    using DralEditor::init_v_range;
    using DralEditor::initOriginalLength;
    using DralEditor::objectChanged;
    using DralEditor::setSelection;

    // ---- juce::Component
    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyStateChanged(bool) override { return false; }

    // ---- DralEditor
    _dral_guiInterface* getInterface() override { return record; }
    void replaceObject(void* dataObject, _dral_guiInterface* record) override;
    void reset() override;
    void objectChanged(DralTypes::change_type change) override;
    void objectChanged(DralTypes::change_type change, int, int) override { objectChanged(change); }
    void setDataOnset(int) override {}
    int getDataOnset() override { return 0; }
    juce::String getConfigAsString() override;
    void drawInfoBackground(juce::Graphics& g) override;
    void drawHighlight(juce::Graphics& g) override { drawHighlight(g, 1.0f); }
    void drawHighlight(juce::Graphics& g, float scale) override;
    void paintEditorForeground(juce::Graphics& g, void* object) override;
    void paintEditorBackground(juce::Graphics& g) override;
    void backgroundColorChanged() override;
    void foregroundColorChanged() override;
    bool setShape(juce::String shape) override;
    juce::String getShape() override { return shape == 1 ? "solid" : "slight"; }
    void setHighlightedIndexes(juce::Array<int> indexes, int buffer) override;
    bool isHighlighted() override { return !highlightedIndexes.isEmpty(); }
    void setParameterColumnNames(juce::StringArray names, juce::Array<int> indexes) override;
    void setParameterColumn(juce::String column, int index, juce::String name) override;
    juce::Array<int> getParameterColumnIndexes() override;
    juce::StringArray getParameterColumnNames() override { return columnNames; }
    juce::Array<int> getSelection() override;
    void setSelection(juce::Array<int> list, bool asRanges) override;
    juce::Rectangle<double> getSelectionBounds() override;
    void setSelectionBounds(double start, double width) override;
    void deleteViewSelection() override;
    void setViewValues(int count, EditorAtom* atoms) override;
    void addViewValues(int count, EditorAtom* atoms) override;
    void deleteViewValues(int count, EditorAtom* atoms) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void editorDeselectAll() override;
    void editorSelectAll() override;
    void hidePasteCursor() override { pasteCursor = hiddenPasteCursor; }
    void setFontSize(int size) override;
    void setFontStyle(juce::Font::FontStyleFlags style) override;

    // Mouse hooks: the tools drive the editing through these.
    void addToLocation(int x, int y, bool shift) override;
    void commandAltInteraction(int x, int y, bool shift) override;
    bool clickOnData(int x, int y) override;
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void setSelectionRect(int x, int y, int dx, int dy) override;
    void dragSelection(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void dragWithCommand(int, int, int, int) override {}
    void endSelecting() override;
    void endSelectingRegion() override { selectingRegion = false; }
    void endMovingSelection() override;
    bool isChangingPosition() override { return changingPosition; }
    bool changePosition(int x, int y, bool on) override;
    void doubleClick(int x, int y, bool shift, bool alt) override;
    void mouseExitFromEditor(int, int, bool) override {}
    void closeInnerEditor() override {}

    void initOriginalLength(bool lock, void* object, double* end, double* start) override;
    // Markers have no value range: the outputs stay as they are.
    void init_v_range(bool, void*, double*, double*) override {}

    class MarkersInspector;

    // ---- operations added by this editor
    // The table of marker values, made on first call when the record offers one; else null.
    virtual MarkersInspector* getMarkersInspector();
    virtual juce::String getDraggingCoordinatesString();
    virtual juce::String getMovingCoordinatesString();
    virtual void markersDrawSolidSelection(juce::Graphics& g);
    virtual void markersDrawSelectedDurationChange(juce::Graphics& g);
    virtual void markersDrawSelectedOffsetChange(juce::Graphics& g);
    virtual void markersDrawSlightHighlight(juce::Graphics& g, float scale);
    virtual void markersDrawSolidHighlight(juce::Graphics& g, float scale);
    virtual void updateSelectionRect();
    void selectionByIndexChanged(int count, juce::Array<int> list) override;
    void selectionByEventChanged(int, juce::Array<void*>) override {}

    // ---- editing (the caller holds the data lock)
    void markersMoveSelection(int distance);
    void markersChangeDurationInSelection(int distance);
    void markersChangeOffsetInSelection(int distance);
    void updateLengthAndZoomToKeepDomain();
    void updateZoomToNewLength(int pixel, double newEnd);
    void decrementSelectionWithKey(const juce::KeyPress& key);
    void incrementSelectionWithKey(const juce::KeyPress& key);
    int getSelectionDragEdge() const { return selectionDragEdge; }
    bool isExtendingSelection() const { return extendingSelection; }
    bool isChangingDuration() const { return changingDuration; }
    bool isChangingOffset() const { return changingOffset; }
    int getMovingMarkerIndex() const { return movingMarkerIndex; }
    void* getMovingEvent() const { return movingEvent; }

    // ---- inspector
    MarkersInspector* createMarkersInspector(void* obj, void* h, _dral_guiInterface* record);
    void setInspectorVisible(bool visible);
    void setInspectorRelativeSize(double size);
    double getInspectorRelativeSize() const { return inspectorRelativeSize; }
    bool isInspectorShown() const { return inspectorShown; }

    // ---- columns
    void init_column_indexes(bool lock);
    bool isParameterColumnNamesDefault();
    juce::String getParameterColumnNamesAsString() { return columnNames.joinIntoString(" "); }

    // ---- access (obj: the data object read, the own one or another buffer's)
    bool isVectorMode() { return isVectorMode(dataObject); }
    bool isVectorMode(void* obj);
    int getFirstVisibleIndex(void* obj, double* time);
    int getLastVisibleIndex(void* obj, double* time = nullptr);
    void* getFirstVisibleEvent(void* obj, MarkerValues* values);
    void* getNextAfterLastVisibleEvent(void* obj);
    int markersGetIndexByTime(void* obj, double time);
    int markersGetIndexAt(void* obj, int pixel);
    void* markersGetEventAt(void* obj, int pixel);
    bool isOnMarker(void* obj, int x, int y);
    int getIndexOf(void* obj, void* event);
    void* getEventByIndex(void* obj, int index);

    // ---- selection
    void markerIndexSelect(int index);
    void markerIndexSelectInsert(int position, int index);
    void markerIndexDeselect(int index);
    bool markerIndexIsSelected(int index) { return selectedIndexes.contains(index); }
    void markersSelect(void* event);
    void markersSelectInsert(int position, void* event);
    void markersDeselect(void* event);
    bool markersIsSelected(void* event) { return selectedEvents.contains(event); }
    bool markersIsSelectionEmpty();
    int markersGetSelectionSize();
    bool isLastMarkerSelected();
    void markersSelectInRange(double start, double end);
    void getFirstSelectedMarker(double* time, double* cue, double* cue2, const char** label);
    void markersSetMovingSelection(bool moving) { movingSelection = moving; }

    // ---- drawing
    void drawMarkersAsVector(juce::Graphics& g, void* object);
    void drawMarkersAsList(juce::Graphics& g, void* object);
    void drawSolidMarkersAsVector(juce::Graphics& g, void* object);
    void drawSolidMarkersAsList(juce::Graphics& g, void* object);
    void drawSlightMarkersAsVector(juce::Graphics& g, void* object);
    void drawSlightMarkersAsList(juce::Graphics& g, void* object);
    void markersDrawSelection(juce::Graphics& g);
    void markersDrawSlightSelection(juce::Graphics& g);
    double editorGetFX(double t);
    double editorGetFY(double t);
    int getMarkerTextWidth(const juce::String& text);

    // ---- state read by the tests and the host
    _dralGuiInterfaceMarkers* getMarkersRecord() const { return record; }
    int getShapeIndex() const { return shape; }
    const juce::Array<int>& getSelectedIndexes() const { return selectedIndexes; }
    const juce::Array<void*>& getSelectedEvents() const { return selectedEvents; }
    const juce::Array<int>& getHighlightedIndexes() const { return highlightedIndexes; }
    double getSelectionStart() const { return selectionStart; }
    double getSelectionEnd() const { return selectionEnd; }
    double getPasteCursor() const { return pasteCursor; }
    juce::Font getMarkersFont() const { return markersFont; }
    juce::StringArray getDefaultColumnNames() const { return defaultColumnNames; }
    juce::Colour getSelectionBandColour() const { return selectionBandColour; }
    juce::Colour getSelectionColour() const { return selectionColour; }
    juce::Colour getMarkerFillColour() const { return markerFillColour; }
    juce::Colour getFaintFillColour() const { return faintFillColour; }
    juce::Colour getMidFillColour() const { return midFillColour; }
    juce::Colour getContrastColour() const { return contrastColor; }
    juce::Colour getLightEdgeColour() const { return lightEdgeColour; }
    juce::Colour getDarkEdgeColour() const { return darkEdgeColour; }

protected:
    enum Column
    {
        durationColumn = 0,
        offsetColumn,
        cueColumn,
        cue2Column,
        labelColumn,
        columnCount
    };
    enum class BoxRule
    {
        point,
        overlap
    };
    // How one drawer writes its texts.
    struct TextSettings
    {
        int firstRowTop;
        BoxRule labelRule;
        BoxRule cueRule;
        int firstColumn;
        bool skipEmptyLabel;
    };
    // The shared lock on `object` (the edited one or another buffer).
    struct RecordLock : DralRecordLock
    {
        RecordLock(MarkersEditor& e, void* o);
    };

    // Guarded record calls: a missing slot reads as no markers and writes nothing.
    int sizeOf(void* obj);
    double timeAt(void* obj, int index);
    void* readMarker(void* obj, int index, MarkerValues& v);
    void* firstEvent(void* obj, MarkerValues& v);
    void* nextEvent(void* obj, void* event, MarkerValues& v);
    void eventValues(void* obj, void* event, MarkerValues& v);
    // Index of the first marker at or after `time` among 0 .. count - 1 (count when none);
    // markers are in time order, so this is a bisection.
    // (Searching from `from` on: the indexes before it are known to be earlier.)
    int firstIndexAtOrAfter(void* obj, double time, int count, int from = 0);
    int firstIndexAfter(void* obj, double time, int count);

    bool vertical();
    int pos(double t) { return vertical() ? editorGetY(t) : editorGetX(t); }
    double fpos(double t) { return vertical() ? editorGetFY(t) : editorGetFX(t); }
    double timeAtPixel(double p) { return vertical() ? editorGetInvY(p) : editorGetInvX(p); }
    int farPixel() { return vertical() ? getHeight() : getWidth(); }
    // The pixel of a marker's own line: one that rounds onto the far edge (a marker at the
    // very end of the view) is drawn on the last pixel, as one at the very start is drawn
    // on the first.
    int markerPos(double t)
    {
        const int p = pos(t);
        const int far = farPixel();
        return p == far && far > 0 ? far - 1 : p;
    }
    int across() { return vertical() ? getWidth() : getHeight(); }
    bool isSelectedIn(void* object, int index, void* event);

    // Geometry told along the time axis (a) and across it (b), exchanged when vertical; a
    // negative extent is filled as the span between its edges.
    void fillSpan(juce::Graphics& g, int a, int b, int length, int extent);
    void fillRoundedSpan(juce::Graphics& g, float a, float b, float length, float extent);
    void outlineRoundedSpan(juce::Graphics& g, float a, float b, float length, float extent);
    void timeLine(juce::Graphics& g, float p, float from, float to, float thickness);
    void dashedTimeLine(juce::Graphics& g, int p, float from, float to);

    // The drawing walks: the visible markers with a neighbour on each side.
    void walkVisibleIndexes(void* object,
                            const std::function<void(int, const MarkerValues&)>& draw);
    void walkVisibleEvents(void* object,
                           const std::function<void(void*, const MarkerValues&)>& draw);
    void drawSolidMarker(juce::Graphics& g, const MarkerValues& m, bool selected,
                         const TextSettings& texts, int& textEnd);
    void drawSlightMarker(juce::Graphics& g, const MarkerValues& m, bool selected, bool unrounded,
                          const TextSettings& texts, int& textEnd);
    void drawMarkerTexts(juce::Graphics& g, const MarkerValues& m, bool selected, int bodyLength,
                         const TextSettings& s, int& textEnd);
    TextSettings slightTextSettings(bool vectorDrawer);
    // Highlight placed at (cx, cy) along and across the time axis' origin.
    void paintHighlight(juce::Graphics& g, float scale, int cx, int cy, bool solid);
    // The selected markers' time, duration and offset, in list order.
    juce::Array<MarkerValues> selectedMarkerValues();
    // Drops selected and highlighted markers the data no longer holds.
    void dropStaleSelection(bool objectReplaced);
    void notifySelection();
    // Sends header + entries to the listener, split into lists of at most 1024 atoms that
    // each repeat the header.
    void notifyChanged(const juce::StringArray& header, const juce::Array<EditorAtom>& entries,
                       int atomsPerEntry);
    // A marker's values in either mode (event null in index mode).
    void readSelected(int index, void* event, MarkerValues& v);
    // Durations (offset false) or offsets of the selection moved by a pixel distance.
    void changeLengthsInSelection(int distance, bool offsets);
    // Pixel of the press along the time axis.
    int pressPosition(int x, int y) { return vertical() ? y : x; }
    void lockExclusive();
    void unlockData();

    juce::Colour lightEdgeColour, darkEdgeColour, selectionBandColour, selectionColour,
        markerFillColour, faintFillColour, midFillColour;
    _dralGuiInterfaceMarkers* record;
    int shape = 0;
    juce::Array<void*> selectedEvents;
    juce::Array<int> selectedIndexes;
    int columnIndexes[columnCount] = {-1, -1, -1, -1, -1};
    juce::StringArray columnNames;
    juce::StringArray defaultColumnNames;
    int selectionDragEdge = 4;
    bool extendingSelection = false;
    int lastBandDistance = -1;
    double selectionStart = 0.0, selectionEnd = 0.0;
    double pasteCursor = hiddenPasteCursor;
    int moveOffsetX = 0, moveOffsetY = 0;
    juce::Font markersFont;
    bool changingPosition = false;
    bool changingDuration = false, changingOffset = false;
    int pointerX = -1, pointerY = -1;
    int movingMarkerIndex = -1;
    void* movingEvent = nullptr;
    bool rebuildWhileMoving = false;
    juce::Array<int> highlightedIndexes;
    std::unique_ptr<MarkersInspector> inspector;
    double inspectorRelativeSize = 0.5;
    bool inspectorShown = false;

    // Shows the inspector when one can be made, with the editor's selection.
    void showInspector();
    void hideInspector();
};

// The marker values as a table in the lower part of the markers editor, under a drag bar.
// The table is the editor the container makes for the record's inspector record; the two
// share their selection.
class MarkersEditor::MarkersInspector : public juce::Component, public DralEditorSelectionListener
{
public:
    // The drag bar: sets the inspector's height; a double click hides it. The container
    // hands host mouse events to it rather than to the current tool.
    class InspectorToolbar : public juce::Component, public DralRoutable
    {
    public:
        explicit InspectorToolbar(MarkersInspector* owner);
        DralRouteKind getRouteKind() const override { return DralRouteKind::viewToolbar; }
        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;

    private:
        MarkersInspector* inspector;
        int dragStart = 0;
    };

    MarkersInspector(DralEditor* table, MarkersEditor* owner);
    ~MarkersInspector() override;
    void resized() override;
    void selectionByIndexChanged(int count, juce::Array<int> list) override;
    void selectionByEventChanged(int, juce::Array<void*>) override {}

    MarkersEditor* getOwner() const { return owner; }
    DralEditor* getTableEditor() const { return tableEditor.get(); }
    InspectorToolbar* getToolbar() const { return toolbar.get(); }

private:
    MarkersEditor* owner;
    std::unique_ptr<DralEditor> tableEditor;
    std::unique_ptr<InspectorToolbar> toolbar;
};

// A new markers editor; the caller owns it.
MarkersEditor* createMarkersEditor(void* dataObject, void* dataHandle,
                                   _dralGuiInterfaceMarkers* record, DralContainer* container,
                                   DralEditorListener* listener);
