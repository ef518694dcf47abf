#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/core/DralRouting.h"
#include "editors/plots/ScatterplotModel.h"
#include "editors/plots/ScatterplotStamps.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>

// Rows of a track drawn as a scatter plot: every row a node whose position, size, colours,
// label and connections come from 26 parameters mapped to data columns.
class ScatterplotEditor : public DralEditor, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    using Node = scatterplot::Node;
    using Connection = scatterplot::Connection;
    class DrawingTimer;

    ScatterplotEditor(void* object, void* handle, _dral_guiInterfaceScatterplot* record,
                      DralContainer* container, DralEditorListener* listener);
    ~ScatterplotEditor() override;

    _dral_guiInterface* getInterface() override { return record; }
    void replaceObject(void* object, _dral_guiInterface* record) override;
    void objectChanged(DralTypes::change_type change) override;
    void objectChanged(DralTypes::change_type change, int, int) override { objectChanged(change); }
    void setDataOnset(int onset) override { dataOnset = onset; }
    int getDataOnset() override { return dataOnset; }
    juce::String getConfigAsString() override;
    void drawInfoBackground(juce::Graphics& g) override;
    void paint(juce::Graphics& g) override;
    void paintEditorForeground(juce::Graphics& g, void* object) override;
    void paintEditorBackground(juce::Graphics& g) override;
    void backgroundColorChanged() override;
    void foregroundColorChanged() override;
    void setViewBoundsToContent() override;
    void setViewAutoBounds(DralTypes::autobounds_mode mode) override;

    // ---- parameters
    void setParameterColumnNames(juce::StringArray names, juce::Array<int> indexes) override;
    void setParameterColumn(juce::String parameter, int index, juce::String columnName) override;
    void setParameterDefault(juce::String name, double value) override;
    juce::Array<int> getParameterColumnIndexes() override;
    juce::StringArray getParameterColumnNames() override;
    void setParameterDataRange(int column, juce::String name, double min, double max) override;
    void setParameterDisplayRange(int column, juce::String name, double min, double max) override;
    void getParameterDisplayRange(int column, juce::String name, double* min, double* max) override;
    bool hasParameterDisplayRange(int column, juce::String name) override;
    int getNumParametersWithDisplayRange() override;
    void setParameterAutoDisplayRange(int column, juce::String name,
                                      DralTypes::param_autorange_mode mode) override;
    int getNumParametersWithAutoDisplayRange() override;
    bool hasParameterAutoDisplayRange(int column, juce::String name) override;
    void setLinkedViewName(juce::String name) override;
    void setLinkedViewIndex(int index) override;
    void setAllBuffersVisible(bool visible) override;
    void setViewValues(int, EditorAtom*) override {}
    void addViewValues(int, EditorAtom*) override {}
    void deleteViewValues(int, EditorAtom*) override {}
    bool isParameterColumnNamesDefault() const { return parameters.columnNamesAreDefault(); }
    juce::String getParameterColumnNamesAsString() const
    {
        return parameters.columnNamesAsString();
    }

    // ---- selection
    using DralEditor::getSelection;
    using DralEditor::setSelection;
    juce::Array<int> getSelection() override;
    void setSelection(juce::Array<int> rows, bool asRanges) override;
    juce::Rectangle<double> getSelectionBounds() override;
    void setSelectionBounds(double, double) override {}
    void editorDeselectAll() override;
    void editorSelectAll() override;
    void hidePasteCursor() override {}
    void setSelectionRect(int x, int y, int dx, int dy) override;
    Node* scatterplotGetNodeAt(int x, int y);
    Node* scatterplotGetNodeAtInBuffer(int x, int y, const scatterplot::BufferModel& model);
    const juce::Array<Node*>& getSelectedNodes() const { return selectedNodes; }
    const juce::Array<Connection*>& getSelectedConnections() const { return selectedConnections; }

    Connection* scatterplotGetConnectionAt(int x, int y);
    Connection* scatterplotGetConnectionAtInBuffer(int x, int y,
                                                   const scatterplot::BufferModel& model);
    void scatterplotSelectNode(Node* node);
    void scatterplotSelectConnection(Connection* connection);
    void scatterplotSelectInRect(juce::Rectangle<int> r);
    void scatterplotSelectInRectByBuffer(juce::Rectangle<int> r,
                                         const scatterplot::BufferModel& model);

    // ---- mouse and keys
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool) override { return false; }
    void deleteViewSelection() override;
    void addToLocation(int x, int y, bool keepSelection) override;
    void commandAltInteraction(int x, int y, bool) override;
    bool clickOnData(int x, int y) override;
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    bool isMovingSelection() override { return movingSelection || connectionDrag; }
    bool isDrawing() override { return drawingActive.load(); }
    void dragSelection(int x, int y, int dx, int dy, bool, bool) override;
    void dragWithCommand(int x, int y, int dx, int dy) override;
    void endSelecting() override;
    void endSelectingRegion() override { selectingRegion = false; }
    void endMovingSelection() override;
    void endDrawing() override;
    bool isChangingPosition() override { return changingPosition; }
    bool changePosition(int x, int y, bool on) override;
    void doubleClick(int, int, bool, bool) override {}
    void mouseExitFromEditor(int, int, bool) override {}
    void closeInnerEditor() override {}
    // One tick of the mouse drawing; runs on the message thread.
    void drawingTimerCallback();
    void scatterplotMoveSelection(int dx, int dy);
    bool isChangingSize() const { return sizeChange; }
    bool isDraggingConnection() const { return connectionDrag; }
    const Node* getPressedNode() const { return pressedNode; }
    juce::Point<int> getMoveDistance() const { return {moveDx, moveDy}; }
    juce::Rectangle<int> getSelectionRect() const { return selectionRect; }
    DrawingTimer* getDrawingTimer() const { return drawingTimer.get(); }

    // ---- overlays
    void resized() override;
    void drawSelection(juce::Graphics& g);
    void drawScatterplotMovingSelection(juce::Graphics& g);
    void drawScatterplotSelectedDiametreChange(juce::Graphics& g);
    void drawScatterplotMovingConnection(juce::Graphics& g);
    juce::String getDraggingCoordinatesString();
    juce::String getMovingCoordinatesString();
    void setHighlightedIndexes(juce::Array<int> rows, int bufferIndex) override;
    bool isHighlighted() override { return !highlightedRows.isEmpty(); }
    void drawHighlight(juce::Graphics& g) override { drawHighlight(g, 1.0f); }
    void drawHighlight(juce::Graphics& g, float scale) override;
    const juce::Array<int>& getHighlightedRows() const { return highlightedRows; }

    // ---- extents
    void initOriginalLength(bool lock, void* object, double* end, double* start) override;
    void init_v_range(bool lock, void* object, double* min, double* max) override;
    void init_v_range(bool lock, DralTypes::autobounds_mode mode) override;
    using DralEditor::initOriginalLength;
    using DralEditor::init_v_range;

    // ---- drawing
    enum scatterplot_marker_type
    {
        marker_none, marker_plus, marker_circle, marker_star, marker_point, marker_cross,
        marker_square, marker_diamond, marker_chevron_up, marker_chevron_down,
        marker_chevron_right, marker_chevron_left, marker_pentagram, marker_hexagram
    };
    void drawScatterplotView(juce::Graphics& g, const scatterplot::BufferModel& model);
    void drawMarkerType(juce::Graphics& g, double x, double y, scatterplot_marker_type type);
    // Nodes and markers are stamped from pre-drawn looks where the target allows; off, every
    // one is drawn as paths (the picture the stamps are held to).
    void setNodeStamping(bool on) { nodeStamping = on; }
    const scatterplot::NodeStamps& getNodeStamps() const { return stamps; }
    void drawScatterplotPointLine(juce::Graphics& g, const Connection* connection,
                                  const scatterplot::BufferModel& model);
    void drawScatterplotPointLabel(juce::Graphics& g, int index, int x, int y, const Node* node);
    void drawRangeRulerGrid(juce::Graphics& g);
    // Decimals of the ruler labels: as many as still widen the probe's text and fit.
    int rulerDecimals(double probe, int rulerSize, int tick);
    // Baseline start of a label in a horizontal container, by label position.
    static juce::Point<int> labelAnchor(int position, int px, int py, int tw, int t);

    // ---- model
    void init_column_indexes(bool lock);
    void buildScatterplotModel();
    void appendPointToModel();
    void updateColorsInScatterplotModel();
    void updateFontsInScatterplotModel();
    void updateDefaultColors();
    void initParametersBounds(bool lock);
    void initColorParametersBounds(bool lock);
    void initFontsParametersBounds(bool lock);
    void updateParametersDisplayRange();
    void getRangeValueSteps(double* step, int* labelEvery, double* subStep, int* subDivisions);

    // ---- state read by tests and the drawing
    const scatterplot::Parameters& getParameters() const { return parameters; }
    const scatterplot::BufferModel& getOwnModel() const { return ownModel; }
    const scatterplot::BufferModel* getBufferModel(void* object) const;
    const juce::Array<void*>& getBufferList() const { return bufferList; }
    bool areConnectionsEnabled() const { return connectionsEnabled; }
    bool usesFixedWidth() const { return fixedWidth; }
    bool usesFixedHeight() const { return fixedHeight; }
    juce::Colour getDefaultEdgeColour() const { return defaultEdge; }
    juce::Colour getDefaultFillColour() const { return defaultFill; }
    juce::Colour getDefaultLabelColour() const { return defaultLabel; }
    juce::Colour getDefaultConnectionColour() const { return defaultConnection; }

private:
    bool isSuperposedLike();
    juce::Point<int> nodeCentre(const Node& node);
    juce::Point<double> nodePixelSize(const Node& node);
    // The same with the pixel positions of 0 along x and y given (hot loops).
    juce::Point<double> nodePixelSize(const Node& node, juce::Point<int> origin, bool vertical);
    juce::Point<int> pixelOrigin();
    double shapeFixedSize(double size, int parameter) const;
    scatterplot::ReadContext readContext() const;
    juce::Array<int> shownBufferIndexes();
    // Applies a per-buffer refresh to the shown buffers' models, then to the own model.
    void refreshModels(void (*refresh)(const scatterplot::ReadContext&, void*,
                                       scatterplot::BufferModel&));
    void boundsOver(bool lock, const juce::Array<int>& list);
    void refreshAfterParameterChange();
    void groupRefresh(int parameter);
    bool applyAutoRange(int parameter);
    // Extent of x (alongX) or y over the object's rows, widened by half a node at each end;
    // false when the object has no rows.
    bool axisExtent(bool lock, void* object, bool alongX, double* low, double* high);
    // A size at one end of an extent in data units; pixelSpan is the axis length in pixels.
    double extentSize(double size, int parameter, double pixelSpan, double span) const;

    juce::Colour lightShade, darkShade;
    juce::Font textFont{10.0f, juce::Font::plain};
    juce::Font labelFont{10.0f, juce::Font::plain};
    _dral_guiInterfaceScatterplot* record;
    bool connectionsEnabled = false;
    int dataOnset = 0;
    scatterplot::Parameters parameters;
    bool fixedWidth = false, fixedHeight = false;
    juce::Colour defaultEdge, defaultFill, defaultLabel, defaultConnection;
    scatterplot::BufferModel ownModel;
    std::unordered_map<void*, std::unique_ptr<scatterplot::BufferModel>> bufferModels;
    juce::Array<void*> bufferList;
    juce::Array<Node*> selectedNodes;
    juce::Array<Connection*> selectedConnections;
    juce::Rectangle<int> selectionRect;

    // Interaction state
    int moveDx = 0, moveDy = 0;
    Node* pressedNode = nullptr;
    bool sizeChange = false, axisLock = false, axisDecided = false;
    int lockedAxis = -1;
    bool connectionDrag = false;
    Node* sourceNode = nullptr;
    double pressOffsetX = 0.0, pressOffsetY = 0.0;
    bool changingPosition = false;
    int readoutX = -1, readoutY = -1;
    juce::Array<int> highlightedRows;
    int highlightedBuffer = -1;
    // Written on the message thread; atomics so a tick never reads a torn value.
    std::atomic<bool> drawingActive{false};
    std::atomic<std::uint64_t> drawingPosition{0};
    std::unique_ptr<DrawingTimer> drawingTimer;
    scatterplot::NodeStamps stamps;
    bool nodeStamping = true;

    void requestRedraw() { refreshChain(); }
    // Highlight marks with the view's top left at origin.
    void drawHighlightAt(juce::Graphics& g, float scale, juce::Point<int> origin);
    void resetGesture();
    int toolIntervalMs();
    // Data point of a view pixel (domain along x, values along y, swapped when vertical).
    juce::Point<double> dataPointAt(int x, int y);
    // Node pixel size with zero sizes replaced: both 0 -> (bothW, bothH), one 0 -> the other.
    juce::Point<double> drawnSize(const Node& node, double bothW, double bothH);
    bool culled(juce::Point<int> centre, double w, double h);
    juce::Path nodeShape(juce::Point<float> centre, double w, double h, double angle);
    // Channel 0 of a drawn node is its fill, channel 1 its edge, in the current colour; a
    // turned node is turned by -angle about pivot.
    static void paintNodeShape(juce::Graphics& g, juce::Rectangle<float> box, bool turned,
                               double angle, juce::Point<float> pivot, int channel);
    // A marker in the current colour.
    void paintMarkerShape(juce::Graphics& g, double x, double y, int type);
    // False when the node or marker has to be drawn as paths.
    bool stampNode(juce::Point<int> anchor, juce::Point<int> centre, double w, double h,
                   bool turned, double angle, juce::Colour fill, juce::Colour edge);
    bool stampMarker(juce::Point<int> centre, int type, bool vertical);
    juce::Path loopArc(juce::Point<int> centre, double sh, double sv);
    // Pixel sizes of a loop's arc from the data sizes (drawn fixed sizes when asked).
    juce::Point<double> loopSize(const Node& node, bool withFixedSizes);
    const scatterplot::BufferModel* modelOfBuffer(int bufferIndex) const;
    // Own model first, then in all-buffers mode the other shown buffers' models.
    juce::Array<const scatterplot::BufferModel*> searchOrder();
    // Sends items to the host after head in lists of at most 1024 atoms, never splitting
    // an entry of perEntry atoms.
    void sendLists(const juce::Array<EditorAtom>& head, const juce::Array<EditorAtom>& items,
                   int perEntry);
};

// Fires on its own thread and only posts the tick: the tick runs on the message thread, the
// only thread that touches the record, the models, the selections and the components.
class ScatterplotEditor::DrawingTimer : public juce::HighResolutionTimer
{
public:
    explicit DrawingTimer(ScatterplotEditor& owner) : editor(&owner) {}
    ~DrawingTimer() override { stopTimer(); }
    void hiResTimerCallback() override;

    std::atomic<bool> pending{false};

private:
    const juce::Component::SafePointer<ScatterplotEditor> editor; // made on the message thread
};

ScatterplotEditor* createScatterplotEditor(void* object, void* handle,
                                           _dral_guiInterfaceScatterplot* record,
                                           DralContainer* container,
                                           DralEditorListener* listener);
