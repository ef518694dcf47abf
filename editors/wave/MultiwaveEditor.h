#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/core/DralRouting.h"
#include "editors/wave/MultiwaveZoomCache.h"
#include "editors/wave/WaveInteraction.h"
#include "editors/wave/WaveRenderers.h"

#include <vector>

// Shows the waves of one sampled track (the cells of its sample matrices) over one sample
// axis, each in a lane of its own or all superposed, with its own value range and colour;
// edits the foremost wave with the keys and the command key, and opens a single-wave
// editor on a lane with a command double-click.
class MultiwaveEditor : public DralEditor, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    using DralEditor::getSelection;
    using DralEditor::init_v_range;
    using DralEditor::initOriginalLength;
    using DralEditor::objectChanged;
    using DralEditor::setSelection;
    using DralEditor::setViewBounds;

    class ArrowKeysTimer : public juce::Timer
    {
    public:
        explicit ArrowKeysTimer(MultiwaveEditor* e) : editor(e) {}
        void timerCallback() override { editor->arrowKeysTimerCallback(); }

    private:
        MultiwaveEditor* editor;
    };

    // The value range of each wave's lane (mean unused).
    struct MinMaxMeanValue
    {
        std::vector<double> min, max, mean;
        int size = 0;
        // Resizes to w entries at the reset values when w differs from size.
        void setSize(int w);
    };

    enum Shape
    {
        shapeLines = 0,
        shapePoints = 1,
        shapePeaks = 2,
        shapeZeroPeaks = 3,
        shapeEnvelope = 4
    };
    enum ColorMode
    {
        modeRainbow = 0,
        modeForeground = 1,
        modePattern = 2,
        modeForeshades = 3,
        modeGradient = 4
    };
    enum Layout
    {
        layoutJuxtaposed = 0,
        layoutSuperposed = 1
    };

    // One lane: its place across the domain axis.
    struct Lane
    {
        int wave = -1;
        int index = 0;
        int offset = 0;
        int size = 0;
    };

    MultiwaveEditor(void* dataObject, void* dataHandle, _dralGuiInterfaceMultiwave* record,
                    DralContainer* container, DralEditorListener* listener);
    ~MultiwaveEditor() override;

    // ---- juce::Component
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool) override { return false; }
    void resized() override;

    // ---- DralEditor
    _dral_guiInterface* getInterface() override { return record; }
    void replaceInnerEditor(juce::Component* oldEditor, juce::Component* newEditor) override;
    void replaceObject(void* dataObject, _dral_guiInterface* record) override;
    void objectChanged(DralTypes::change_type change) override;
    void objectChanged(DralTypes::change_type change, int start, int end) override;
    void setDataOnset(int) override {}
    int getDataOnset() override { return 0; }
    juce::String getConfigAsString() override;
    void drawInfoBackground(juce::Graphics& g) override;
    void paintEditorForeground(juce::Graphics& g, void* dataObject) override;
    void paintEditorBackground(juce::Graphics& g) override;
    void backgroundColorChanged() override;
    void foregroundColorChanged() override;
    void setColorMode(juce::StringArray words) override;
    juce::StringArray getColorMode() override;
    void setViewLayout(juce::String word) override;
    juce::String getViewLayout() override;
    void setViewForemost(int wave) override;
    void setViewMin(double value) override;
    void setViewMax(double value) override;
    void setViewBounds(double min, double max) override;
    void setViewBounds(float* mins, float* maxs, int count) override;
    void setViewBoundsToContent() override;
    void setViewAutoBounds(DralTypes::autobounds_mode mode) override;
    bool setShape(juce::String word) override;
    juce::String getShape() override;
    void setStep(double value) override;
    void setOffset(double value) override;
    void setDrawMean(bool value) override { drawMean = value; }
    bool getDrawMean() override { return drawMean; }
    void setDrawNames(bool value) override { drawNames = value; }
    bool getDrawNames() override { return drawNames; }
    void setVisibleIndexes(bool all, juce::Array<int> list) override;
    juce::Array<int> getVisibleIndexes() override { return visibleIndexes; }
    juce::Array<int> getSelection() override;
    void setSelection(juce::Array<int> selection, bool pairs) override;
    bool selectionAsRange() override { return true; }
    juce::Rectangle<double> getSelectionBounds() override;
    void setSelectionBounds(double time, double duration) override;
    void deleteViewSelection() override;
    void editorDeselectAll() override;
    void editorSelectAll() override;
    void hidePasteCursor() override { pasteCursor = -2147483647; }
    void setFontStyle(juce::Font::FontStyleFlags style) override;
    double editorGetInvXIndex(double pixel) override;
    void addToLocation(int x, int y, bool shift) override;
    void commandAltInteraction(int, int, bool) override {}
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void setSelectionRect(int x, int y, int dx, int dy) override;
    void dragSelection(int, int, int, int, bool, bool) override {}
    void dragWithCommand(int downX, int downY, int dx, int dy) override;
    void endSelecting() override;
    void endSelectingRegion() override { selectingRegion = false; }
    void endMovingSelection() override {}
    bool isChangingPosition() override { return changingPosition; }
    bool changePosition(int x, int y, bool on) override;
    void doubleClick(int x, int y, bool command, bool shift) override;
    void mouseExitFromEditor(int, int, bool) override {}
    void closeInnerEditor() override;
    DralEditor* getInnerEditor() override { return innerEditor; }
    void initOriginalLength(bool lock, void* dataObject, double* end, double* start) override;
    void init_v_range(bool lock, void* dataObject, double* min, double* max) override;
    void init_v_range(bool lock, DralTypes::autobounds_mode mode) override;

    // ---- own operations
    void initColorMode();
    juce::Colour getWaveColor(void* dataObject, int wave);
    void drawWaveNames(juce::Graphics& g, void* dataObject, int wave, juce::Colour waveColour,
                       juce::Colour laneBackground, int laneOffset, int laneSize);
    void update_v_range(bool lock, int start, int end);
    void drawSingleViewInfoBackground(juce::Graphics& g, juce::Font font, int wave, int lane,
                                      int offset, int size, juce::String lo, int wlo,
                                      juce::String hi, int whi, int h);
    int getWaveIndexAtPoint(int x, int y);
    void openEditorForWave(int wave);
    juce::String getVisibleIndexesAsString();
    void paintMultiwaveSelection(juce::Graphics& g);
    juce::String getDrawingValueString();
    juce::String getMovingCoordinatesString();
    void incrementSelection(int pixels);
    void updateLengthAndZoomToKeepDomain();
    void arrowKeysTimerCallback();

    // ---- lane loops and per-lane renderers
    void drawMultiLinesView(juce::Graphics& g, void* dataObject);
    void drawMultiPointsView(juce::Graphics& g, void* dataObject);
    void drawMultiPeaksView(juce::Graphics& g, void* dataObject);
    void drawMultiZeroPeaksView(juce::Graphics& g, void* dataObject);
    void drawMultiEnvelopeView(juce::Graphics& g, void* dataObject);
    void drawLinesView(juce::Graphics& g, void* dataObject, int wave, int lane, int laneOffset,
                       int laneSize);
    void drawPointsView(juce::Graphics& g, void* dataObject, int wave, int lane, int laneOffset,
                        int laneSize);
    void drawPeaksView(juce::Graphics& g, void* dataObject, int wave, int lane, int laneOffset,
                       int laneSize);
    void drawZeroPeaksView(juce::Graphics& g, void* dataObject, int wave, int lane,
                           int laneOffset, int laneSize);
    void drawEnvelopeView(juce::Graphics& g, void* dataObject, int wave, int lane, int laneOffset,
                          int laneSize);

    // ---- zoom cache
    void initZoomCache(bool lockData, bool updateWaveBounds);
    void deleteZoomCache();
    void getMinMaxMeanInRange(void* dataObject, int wave, double samplesPerPixel, float* samples,
                              int sampleCount, int stride, int start, int count, int reserved,
                              double* min, double* max, double* mean);
    void getMinMaxMeanFromCache(int wave, double samplesPerPixel, int start, int count,
                                double* min, double* max, double* mean);
    void get_min_max_mean_in_range(float* samples, int sampleCount, int stride, float start,
                                   float count, int reserved, double* min, double* max,
                                   double* mean);
    WaveZoom::MultiWaveCache& getZoomCache() { return cache; }

    // ---- state read by the tests and the host
    // The shown waves in lane order, and the lanes as drawn (float geometry) or as hit
    // (integer geometry).
    juce::Array<int> shownWaves();
    std::vector<Lane> drawnLanes();
    Lane hitLane(int position);
    int getSelectionStart() const { return selectionStart; }
    int getSelectionEnd() const { return selectionEnd; }
    int getForemostWave() const { return viewForemost; }
    int getPasteCursor() const { return pasteCursor; }
    bool isMovingByKeys() const { return keyBurst.isMoving(); }
    bool isArrowKeysTimerRunning() const { return keyBurst.isRunning(); }
    bool isFlatData() const { return flatData; }
    bool areAllVisible() const { return allVisible; }
    int getLayoutValue() const { return layout; }
    int getColorModeValue() const { return colorMode; }
    int getShapeValue() const { return shape; }
    const MinMaxMeanValue& getWaveBounds() const { return waveBounds; }
    juce::Colour getRulerZeroLineColour() const { return rulerZeroLineColour; }
    const juce::Image& getLaneImage() const { return laneImage; }
    double getStep() const { return step; }

private:
    bool vertical();
    int extentAcross();
    double viewLength();
    int waveCount();
    int sampleCount(bool lock);
    void lock();
    void unlock();
    WaveAxes::IndexAxis indexAxis();
    int pix(double index);
    int invX(double pixel);
    int along(int x, int y) { return vertical() ? y : x; }
    bool superposedLike();
    DralEditorListener* reportListener();
    int viewIndex();
    void reportChange(int wave, int start, int end);
    void boundsOf(int wave, double* min, double* max) const;
    void resetWaveBounds(int count);
    void setEveryWaveBounds(double min, double max);
    void remmBounds(int wave, int first, int bound, double* bottom, double* top);
    juce::Colour laneBackgroundFor(int lane);
    void onSelectionKey(bool back, int k, bool alt, bool ctrl);
    void chooseForemostByKey(bool next);

    template <typename Draw> void laneLoop(juce::Graphics& g, void* object, bool throughImage,
                                           Draw draw);
    template <typename Draw> void drawLane(juce::Graphics& g, void* object, int wave, int lane,
                                           int laneOffset, int laneSize, Draw draw);

    friend class MultiwaveBlockSource;
    friend class MultiwaveFeed;

    _dralGuiInterfaceMultiwave* record;
    juce::Colour rulerZeroLineColour;
    juce::Font namesFont{10.0f, juce::Font::italic};
    juce::Font statusFont{10.0f, juce::Font::italic};
    bool drawMean = true;
    bool drawNames = false;
    bool flatData = true;
    int selectionStart = -1, selectionEnd = -1;
    WaveInteraction::SelectionDrag<int> drag;
    WaveInteraction::KeyBurst keyBurst;
    int pasteCursor = -1;
    int colorMode = modeForeground;
    int layout = layoutJuxtaposed;
    int shape = shapeLines;
    juce::Point<int> drawingPoint, drawingStart;
    bool changingPosition = false;
    juce::Point<int> mousePosition{-1, -1};
    bool allVisible = true;
    MinMaxMeanValue waveBounds;
    WaveZoom::MultiWaveCache cache;
    bool cacheUpdatesBounds = false;
    juce::Image laneImage; // the lines and envelope lanes, kept between paints
};

DralEditor* createMultiwaveEditor(void* dataObject, void* dataHandle,
                                  _dralGuiInterfaceMultiwave* record, DralContainer* container,
                                  DralEditorListener* listener);
