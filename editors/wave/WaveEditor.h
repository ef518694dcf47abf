#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/core/DralRouting.h"
#include "editors/wave/WaveInteraction.h"
#include "editors/wave/WaveRenderers.h"
#include "editors/wave/WaveZoomCache.h"

// Shows one column of a sampled track as a waveform against the container's time axis;
// selects, nudges and resizes a range of frames, raises or lowers the selected values and
// draws straight lines into the data with the command key.
class WaveEditor : public DralEditor, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    using DralEditor::getSelection;
    using DralEditor::init_v_range;
    using DralEditor::initOriginalLength;
    using DralEditor::objectChanged;
    using DralEditor::setSelection;

    // One zoom-cache cell.
    using MinMaxMeanValue = WaveZoom::Cell;

    class ArrowKeysTimer : public juce::Timer
    {
    public:
        explicit ArrowKeysTimer(WaveEditor* e) : editor(e) {}
        void timerCallback() override { editor->arrowKeysTimerCallback(); }

    private:
        WaveEditor* editor;
    };

    enum Shape
    {
        shapeLines = 0,
        shapePoints = 1,
        shapePeaks = 2,
        shapeZeroPeaks = 3,
        shapeEnvelope = 4
    };

    WaveEditor(void* dataObject, void* dataHandle, _dralGuiInterfaceWave* record,
               DralContainer* container, DralEditorListener* listener);
    ~WaveEditor() override;

    // ---- juce::Component
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool) override { return false; }
    void resized() override;

    // ---- DralEditor
    _dral_guiInterface* getInterface() override { return record; }
    void replaceObject(void* dataObject, _dral_guiInterface* record) override;
    void objectChanged(DralTypes::change_type change) override;
    void objectChanged(DralTypes::change_type change, int first, int count) override;
    void setDataOnset(int column) override { dataOnset = column; }
    int getDataOnset() override { return dataOnset; }
    juce::String getConfigAsString() override;
    void drawInfoBackground(juce::Graphics& g) override;
    void paintEditorForeground(juce::Graphics& g, void* dataObject) override;
    void paintEditorBackground(juce::Graphics& g) override;
    void backgroundColorChanged() override;
    void foregroundColorChanged() override;
    void setViewBoundsToContent() override;
    void setViewAutoBounds(DralTypes::autobounds_mode mode) override;
    bool setShape(juce::String word) override;
    juce::String getShape() override;
    void setStep(double value) override;
    void setOffset(double value) override;
    void setDrawMean(bool value) override { drawMean = value; }
    bool getDrawMean() override { return drawMean; }
    juce::Array<int> getSelection() override;
    void setSelection(juce::Array<int> selection, bool pair) override;
    bool selectionAsRange() override { return true; }
    juce::Rectangle<double> getSelectionBounds() override;
    void setSelectionBounds(double time, double duration) override;
    void deleteViewSelection() override;
    void editorDeselectAll() override;
    void editorSelectAll() override;
    void hidePasteCursor() override { pasteCursor = -2147483647; }
    double editorGetInvXIndex(double pixel) override;
    void addToLocation(int x, int y, bool alt) override;
    void commandAltInteraction(int, int, bool) override {}
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void setSelectionRect(int x, int y, int dx, int dy) override;
    void dragSelection(int, int, int, int, bool, bool) override {}
    void dragWithCommand(int downX, int downY, int dx, int dy) override;
    void endSelecting() override;
    void endSelectingRegion() override { selectingRegion = false; }
    void endMovingSelection() override {}
    bool isChangingPosition() override { return changingPosition; }
    bool changePosition(int x, int y, bool flag) override;
    void doubleClick(int x, int y, bool command, bool shift) override;
    void mouseExitFromEditor(int, int, bool) override {}
    void closeInnerEditor() override {}
    void initOriginalLength(bool lock, void* dataObject, double* end, double* start) override;
    void init_v_range(bool lock, void* dataObject, double* low, double* high) override;

    // ---- own operations
    void paintWaveSelection(juce::Graphics& g);
    int editorGetXFromIndex(double index);
    juce::String getDrawingValueString();
    juce::String getMovingCoordinatesString();
    void updateLengthAndZoomToKeepDomain();
    void arrowKeysTimerCallback();
    void update_v_range(bool lock, int first, int count);
    void drawRangeRulerGrid(juce::Graphics& g);

    // ---- renderers (the shape's own)
    void drawLinesView(juce::Graphics& g, void* dataObject);
    void drawPointsView(juce::Graphics& g, void* dataObject);
    void drawPeaksView(juce::Graphics& g, void* dataObject);
    void drawZeroPeaksView(juce::Graphics& g, void* dataObject);
    void drawEnvelopeView(juce::Graphics& g, void* dataObject);

    // ---- zoom cache
    void initZoomCache(bool lockData);
    void deleteZoomCache();
    void getMinMaxMeanInRange(void* dataObject, double samplesPerPixel, float* samples,
                              int sampleCount, int stride, int start, int count, int reserved,
                              double* min, double* max, double* mean);
    void getMinMaxMeanFromCache(double samplesPerPixel, int start, int count, double* min,
                                double* max, double* mean);
    void get_min_max_mean_in_range(float* samples, int sampleCount, int stride, int start,
                                   int count, int reserved, double* min, double* max, double* mean);
    WaveZoom::SingleWaveCache& getZoomCache() { return cache; }

    // ---- state read by the tests and the host
    int getSelectionStart() const { return selectionStart; }
    int getSelectionEnd() const { return selectionEnd; }
    int getSelectionDragMode() const { return drag.mode; }
    bool isExtendingSelection() const { return drag.extending; }
    int getLastDragDistance() const { return drag.lastDistance; }
    bool isMovingByKeys() const { return keyBurst.isMoving(); }
    bool isArrowKeysTimerRunning() const { return keyBurst.isRunning(); }
    int getPasteCursor() const { return pasteCursor; }
    bool areBoundsProvisional() const { return boundsProvisional; }
    int getShapeValue() const { return shape; }
    juce::Colour getRulerEdgeColour() const { return rulerEdgeColour; }
    juce::Colour getZeroLineColour() const { return zeroLineColour; }
    juce::Colour getMeanFillColour() const { return meanFillColour; }
    juce::Colour getMeanOutlineColour() const { return meanOutlineColour; }
    double getStep() const { return step; }
    double getOffset() const { return offset; }
    // A view drawn again for every new frame is painted straight into the
    // target, without a cached picture of its own: the picture would only add
    // a clear and a blend of the view's whole size to every frame.
    void setPaintedDirect(bool on);
    bool isPaintedDirect() const { return paintedDirect; }

private:
    // Paints the view's picture into g without caching it; false when the
    // cached picture serves (all buffers shown, a selection being drawn).
    bool paintDirect(juce::Graphics& g);
    // The domain length along which the view lies: height in a vertical container.
    double viewLength();
    WaveAxes::IndexAxis indexAxis();
    WaveAxes::ValueAxis valueAxis();
    bool vertical();
    int frameCount(bool lock);
    bool liesUnderOthers();
    DralEditorListener* reportListener();
    int viewIndex();
    void reportChange(int first, int last);
    void lock();
    void unlock();
    // Renderer input for the data object; fills samples through get_ptr (released by the caller).
    WaveRender::Input renderInput(void* object);
    // Axis position of a point: x, or y in a vertical container.
    int along(int x, int y) { return vertical() ? y : x; }
    void onSelectionKey(bool left, int k, bool alt, bool ctrl);
    void onValueKey(int k);
    void twoMinMaxBounds(void* object, int first, int count, double* low, double* high);
    juce::Colour zeroLineFrom(juce::Colour background) const;

    friend class WaveBlockSource;

    _dralGuiInterfaceWave* record;
    juce::Colour rulerEdgeColour, zeroLineColour, meanOutlineColour, meanFillColour;
    bool drawMean = true;
    bool paintedDirect = false;
    bool directZoomCacheValid = false;
    bool pictureForemost = false;
    bool boundsProvisional = true;
    int dataOnset = 0;
    int selectionStart = -1, selectionEnd = -1;
    WaveInteraction::SelectionDrag<int> drag;
    WaveInteraction::KeyBurst keyBurst;
    int shape = shapeLines;
    juce::Point<int> lastDrawPosition;
    bool changingPosition = false;
    juce::Point<int> mousePosition{-1, -1};
    int pasteCursor = -1;
    WaveZoom::SingleWaveCache cache;
};

DralEditor* createWaveEditor(void* dataObject, void* dataHandle, _dralGuiInterfaceWave* record,
                             DralContainer* container, DralEditorListener* listener);
