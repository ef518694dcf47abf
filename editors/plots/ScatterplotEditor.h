#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/plots/ScatterplotModel.h"

#include <memory>
#include <unordered_map>

// Rows of a track drawn as a scatter plot: every row a node whose position, size, colours,
// label and connections come from 26 parameters mapped to data columns.
class ScatterplotEditor : public DralEditor
{
public:
    using Node = scatterplot::Node;
    using Connection = scatterplot::Connection;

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

    // ---- mouse (not built yet: they change nothing)
    void deleteViewSelection() override {}
    void addToLocation(int, int, bool) override {}
    void commandAltInteraction(int, int, bool) override {}
    void startDragging(int, int, int, int, bool, bool) override {}
    void dragSelection(int, int, int, int, bool, bool) override {}
    void dragWithCommand(int, int, int, int) override {}
    void endSelecting() override {}
    void endSelectingRegion() override { selectingRegion = false; }
    void endMovingSelection() override {}
    bool isChangingPosition() override { return false; }
    void doubleClick(int, int, bool, bool) override {}
    void mouseExitFromEditor(int, int, bool) override {}
    void closeInnerEditor() override {}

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
    juce::Point<double> nodePixelSize(const Node& node, juce::Point<int> origin);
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
    juce::Array<Node*> highlightedNodes;
    juce::Rectangle<int> selectionRect;
};

ScatterplotEditor* createScatterplotEditor(void* object, void* handle,
                                           _dral_guiInterfaceScatterplot* record,
                                           DralContainer* container,
                                           DralEditorListener* listener);
