/*
 * Declares a view editor that draws matrix frames as traces and lets the user select and drag
 * them. Host calls set the column mapping, colour mode, shape and depth range, and the drawing
 * methods take their column choice and colours from that state. Indexed tracks are read through a
 * Block with bounds, while time-tagged frames have their own drawing and summary methods.
 * Selection bounds and drag state are members, so they carry over from startDragging() through
 * dragSelection() to endMovingSelection().
 */
#pragma once

#include "editors/framework/core/DralRouting.h"
#include "editors/wave/SpectraEditorBase.h"
#include "editors/wave/WaveInteraction.h"

// Shows a track whose frames are small matrices (one row per trace, one column per field)
// as lines that follow each trace from frame to frame: the "value" column across the time
// axis, the "color" column through the depth range, the "thickness" column as a band. Selects
// a range of frames and drags the traces in it (values, colours or thicknesses).
class TracesEditor : public SpectraEditorBase, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    using DralEditor::getSelection;
    using DralEditor::init_v_range;
    using DralEditor::initOriginalLength;
    using DralEditor::objectChanged;
    using DralEditor::setSelection;

    enum ColourMode
    {
        colourRainbow = 0,
        colourForeground = 1,
        colourFadingRainbow = 2
    };
    // getShape() compares with shapeSteps alone, so a further shape added here would be reported
    // as "lines" until that method is extended.
    enum Shape
    {
        shapeSteps = 0,
        shapeLines = 1
    };

    TracesEditor(void* dataObject, void* dataHandle, _dral_guiInterfaceTraces* record,
                 DralContainer* container, DralEditorListener* listener);
    ~TracesEditor() override;

    // ---- juce::Component
    void paint(juce::Graphics& g) override;

    // ---- DralEditor
    _dral_guiInterface* getInterface() override { return record; }
    // The incoming record has the base interface type while the member is a
    // _dral_guiInterfaceTraces pointer, so storing it takes a downcast and the caller must pass a
    // record of the traces kind.
    void replaceObject(void* dataObject, _dral_guiInterface* record) override;
    // An overload declared here would hide the base class overloads of the same name; the
    // using-declarations at the top of the class keep them callable on a TracesEditor.
    void objectChanged(DralTypes::change_type change) override;
    void objectChanged(DralTypes::change_type change, int first, int count) override;
    // The onset is ignored and getDataOnset() answers 0, so setting an onset does not shift the
    // traces.
    void setDataOnset(int) override {}
    int getDataOnset() override { return 0; }
    juce::String getConfigAsString() override;
    void paintEditorForeground(juce::Graphics& g, void* dataObject) override;
    void backgroundColorChanged() override;
    void foregroundColorChanged() override;
    void setColorMode(juce::StringArray words) override;
    juce::StringArray getColorMode() override;
    // Stores the flag and nothing more: no repaint is requested from here.
    void setForegroundColorGradient(bool value) override { gradient = value; }
    bool getForegroundColorGradient() override { return gradient; }
    void setViewAutoBounds(DralTypes::autobounds_mode mode) override;
    void setDepth(juce::Array<double> values) override;
    bool setShape(juce::String word) override;
    juce::String getShape() override { return shape == shapeSteps ? "steps" : "lines"; }
    void setStep(double value) override;
    void setOffset(double value) override;
    void setParameterColumnNames(juce::StringArray names, juce::Array<int> indexes) override;
    void setParameterColumn(juce::String parameter, int index, juce::String name) override;
    // The order value, colour, thickness matches getParameterColumnNames(), so a caller can pair
    // the two arrays by position. With the member defaults the result is {0, -1, -1}, where -1
    // stands for an unassigned column. The index column is not reported.
    juce::Array<int> getParameterColumnIndexes() override
    {
        return {valueColumn, colourColumn, thicknessColumn};
    }
    juce::StringArray getParameterColumnNames() override
    {
        return {names[0], names[1], names[2]};
    }
    void setParameterDisplayRange(int column, juce::String name, double a, double b) override;
    void getParameterDisplayRange(int column, juce::String name, double* min,
                                  double* max) override;
    bool hasParameterDisplayRange(int column, juce::String name) override;
    int getNumParametersWithDisplayRange() override { return 1; }
    juce::Array<int> getSelection() override;
    void setSelection(juce::Array<int> selection, bool pair) override;
    bool selectionAsRange() override { return true; }
    juce::Rectangle<double> getSelectionBounds() override;
    void setSelectionBounds(double x, double width) override;
    void deleteViewSelection() override {}
    // Puts both bounds back to their initial -1.0, which marks the absence of a selection. Drag
    // state and the grabbed frame are left as they are.
    void editorDeselectAll() override { selectionStart = selectionEnd = -1.0; }
    void editorSelectAll() override {}
    void hidePasteCursor() override {}
    void addToLocation(int, int, bool) override {}
    void commandAltInteraction(int x, int y, bool colour) override;
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void setSelectionRect(int x, int y, int w, int h) override;
    void dragSelection(int x, int y, int w, int h, bool shift, bool alt) override;
    void dragWithCommand(int, int, int, int) override {}
    void endSelecting() override;
    void endSelectingRegion() override { selectingRegion = false; }
    void endMovingSelection() override;
    bool isChangingPosition() override { return false; }
    void doubleClick(int, int, bool, bool) override {}
    void mouseExitFromEditor(int, int, bool) override {}
    void closeInnerEditor() override {}
    void initOriginalLength(bool lock, void* dataObject, double* length, double* start) override;
    void init_v_range(bool lock, void* dataObject, double* min, double* max) override;

    // ---- own operations
    void init_column_indexes(bool lock);
    // Goes through setColorMode() with a one-word list, so the default is set along the same path
    // as a mode chosen by the host.
    void init_color_mode() { setColorMode(juce::StringArray("rainbow")); }
    juce::Colour traces_valuecolor(double value);
    void draw_steps_trace(juce::Graphics& g, double t0, double t1, double value, double colour,
                          double thickness);
    // Takes value, colour and thickness at both ends because each may change between two frames; a
    // step holds one value from t0 to t1 and needs just one of each.
    void draw_lines_trace(juce::Graphics& g, double t0, double t1, double val0, double val1,
                          double c0, double c1, double w0, double w1);
    void paintTracesSelection(juce::Graphics& g);
    juce::String getParameterColumnNamesAsString() const;
    int getTraceAt(void* object, int x, int y, double* out0, double* out1);
    int getIndexByTime(void* object, double t);
    double getPreviousTraceTime(double t);
    double getNextTraceTime(double t);
    int getLastVisibleIndex(void* object);

    // ---- state read by the tests and the host
    int getValueColumn() const { return valueColumn; }
    int getColourColumn() const { return colourColumn; }
    int getThicknessColumn() const { return thicknessColumn; }
    int getIndexColumn() const { return indexColumn; }
    double getSelectionStart() const { return selectionStart; }
    double getSelectionEnd() const { return selectionEnd; }
    int getSelectionDragMode() const { return drag.mode; }
    int getGrabbedFrame() const { return grabbedFrame; }
    bool isDepthAutomatic() const { return depthAutomatic; }
    // Without a depth range this and depthHigh() both give 0.0, so code that divides by their
    // difference must handle a zero width.
    double depthLow() const { return depthMinima.isEmpty() ? 0.0 : depthMinima[0]; }
    double depthHigh() const { return depthMaxima.isEmpty() ? 0.0 : depthMaxima[0]; }
    // The value step of a colour drag for the current depth width.
    double colourDragStep() const;

private:
    // The summary of frames k .. k + fpp - 1 of one trace.
    struct Summary
    {
        double min = 0.0, max = 0.0, mean = 0.0, colour = 0.0;
        bool finite() const;
    };
    // The value block of an indexed track, read with its bounds.
    struct Block
    {
        // A plain pointer that the Block does not free; copies of a Block share the same memory.
        const float* values = nullptr;
        // size is the stride from frame to frame and columns the stride from trace to trace. With
        // size 12 and columns 3 a frame holds 4 traces, and frame 2, trace 1, column 2 lies at 2 *
        // 12 + 1 * 3 + 2 = 29.
        int frames = 0, size = 0, columns = 0;
        // values[f * size + k * columns + column]; 0 outside the frame, the trace or the row.
        double at(int frame, int trace, int column) const;
        // Rejects -1, so an unassigned colour or thickness column can be tested without a separate
        // check. A default Block has 0 columns and rejects every index.
        bool hasColumn(int column) const { return column >= 0 && column < columns; }
        // Gives a pointer to non-const float, so unlike at() it lets a caller change an element in
        // place.
        float* cell(int frame, int trace, int column) const;
    };
    // Block has no destructor, so letting one go out of scope releases nothing; releaseBlock() has
    // to be called explicitly with the same object.
    Block readBlock(void* object);
    void releaseBlock(void* object);
    bool timeTagged(void* object);
    // Frames reached by index or time; not an event list (is_vector 0).
    bool indexable(void* object);
    int frameCount(void* object);
    int traceCount(void* object);
    void releaseTables();
    void columnsChanged();
    void depthFromColourColumn(bool lock);
    bool displayRangeApplies(int column, const juce::String& name) const;
    // fpp is fractional because frames rarely divide evenly over pixels: 1000 frames across 400
    // pixels give 2.5 per pixel.
    Summary summarise(const Block& block, int k, double fpp, int trace);
    void draw_traces_interval_for_pixel(juce::Graphics& g, int x, double fpp, int k,
                                        const Block& block);
    void drawFrame(juce::Graphics& g, void* object, int frame, int n);
    void drawTimeTaggedTracesForInterval(juce::Graphics& g, void* object, int first, int count);
    void drawTraceSegment(juce::Graphics& g, double t0, double t1, double val0, double val1,
                          double c0, double c1, double w0, double w1);
    Summary getTimeTaggedMinMaxMeanValues(void* object, int first, int count, int trace);
    // The array parameter is really a pointer, so the compiler does not check its size; pass room
    // for 8 doubles.
    int getTrace(void* object, int frame, int trace, double out[8]);
    // Line along the value axis at time pixel a, between value pixels b0 and b1.
    void valueLine(juce::Graphics& g, int a, int b0, int b1);
    void segment(juce::Graphics& g, int a0, int b0, int a1, int b1);
    // Fill between time pixels a0 .. a1 and value pixels e0 .. e1.
    void band(juce::Graphics& g, int a0, int a1, int e0, int e1);
    double clampToDepth(double v) const;

    _dral_guiInterfaceTraces* record;
    int colourMode = colourRainbow;
    int shape = shapeLines;
    bool depthAutomatic = true;
    bool gradient = false;
    // Only the value column is assigned from the start; -1 in the others means that no column is
    // mapped.
    int valueColumn = 0, colourColumn = -1, thicknessColumn = -1, indexColumn = -1;
    juce::String names[3] = {"value", "color", "thickness"};
    // Kept apart from names, which can be changed, so the original words stay available. Being
    // const, this member also rules out assigning one editor to another.
    const juce::String defaultNames[3] = {"value", "color", "thickness"};
    // Raw pointers that no member destructor frees; they start null so that unset tables can be
    // told apart.
    void* tables[2] = {nullptr, nullptr};
    // Held as doubles, while getSelection() returns integers and so cannot carry a fractional
    // bound.
    double selectionStart = -1.0, selectionEnd = -1.0;
    WaveInteraction::SelectionDrag<double> drag;
    int grabbedFrame = -1;
    int pressX = -1, pressY = -1;
    bool colourDrag = false, thicknessDrag = false;
};

// Takes the constructor's arguments in the same order and returns the base type, so callers need
// not know the concrete class.
DralEditor* createTracesEditor(void* dataObject, void* dataHandle,
                               _dral_guiInterfaceTraces* record, DralContainer* container,
                               DralEditorListener* listener);
