#pragma once

#include "editors/framework/core/DralRouting.h"
#include "editors/wave/SampledEditor.h"
#include "editors/wave/WaveRenderers.h"
#include "editors/wave/WaveZoomCache.h"

// Shows one column of a sampled track as a waveform against the container's time axis;
// selects, nudges and resizes a range of frames, raises or lowers the selected values and
// draws straight lines into the data with the command key.
class WaveEditor : public SampledEditor, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    using DralEditor::init_v_range;
    using DralEditor::objectChanged;
    using SampledEditor::initOriginalLength;

    // One zoom-cache cell.
    using MinMaxMeanValue = WaveZoom::Cell;

    WaveEditor(void* dataObject, void* dataHandle, _dralGuiInterfaceWave* record,
               DralContainer* container, DralEditorListener* listener);
    ~WaveEditor() override;

    // ---- juce::Component
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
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
    void deleteViewSelection() override;
    double editorGetInvXIndex(double pixel) override;
    void addToLocation(int x, int y, bool alt) override;
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void dragWithCommand(int downX, int downY, int dx, int dy) override;
    void doubleClick(int x, int y, bool command, bool shift) override;
    void closeInnerEditor() override {}
    void initOriginalLength(bool lock, void* dataObject, double* end, double* start) override;
    void init_v_range(bool lock, void* dataObject, double* low, double* high) override;

    // ---- own operations
    void paintWaveSelection(juce::Graphics& g);
    // The status text as the view's corner readout (see DralEditor::drawCornerReadout): a
    // selection's frames whole or not at all, a stroke's or the pointer's place and value
    // in as many figures as fit.
    void paintStatus(juce::Graphics& g, const juce::Font& statusFont,
                     juce::Justification statusPlace) override;
    int editorGetXFromIndex(double index);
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
    bool areBoundsProvisional() const { return boundsProvisional; }
    juce::Colour getRulerEdgeColour() const { return rulerEdgeColour; }
    juce::Colour getZeroLineColour() const { return zeroLineColour; }
    juce::Colour getMeanFillColour() const { return meanFillColour; }
    juce::Colour getMeanOutlineColour() const { return meanOutlineColour; }
    // A view drawn again for every new frame is painted straight into the
    // target, without a cached picture of its own: the picture would only add
    // a clear and a blend of the view's whole size to every frame.
    void setPaintedDirect(bool on);
    bool isPaintedDirect() const { return paintedDirect; }

private:
    // Paints the view's picture into g without caching it; false when the
    // cached picture serves (all buffers shown, a selection being drawn).
    bool paintDirect(juce::Graphics& g);
    WaveAxes::IndexAxis indexAxis();
    WaveAxes::ValueAxis valueAxis();
    bool liesUnderOthers();
    void reportChange(int first, int last);
    int frameCount(bool withLock) override;
    int indexPixel(double index) override { return editorGetXFromIndex(index); }
    // Renderer input for the data object; fills samples through get_ptr (released by the caller).
    WaveRender::Input renderInput(void* object);
    void onValueKey(int k);
    void twoMinMaxBounds(void* object, int first, int count, double* low, double* high);

    friend class WaveBlockSource;

    _dralGuiInterfaceWave* record;
    juce::Colour rulerEdgeColour, zeroLineColour, meanOutlineColour, meanFillColour;
    bool paintedDirect = false;
    bool directZoomCacheValid = false;
    bool pictureForemost = false;
    bool boundsProvisional = true;
    int dataOnset = 0;
    WaveZoom::SingleWaveCache cache;
    // The view length and far index the zoom cache was built for: its levels depend on
    // them, so a picture drawn through a cache of another window would depend on history.
    double cacheLength = 0.0;
    double cacheFarIndex = 0.0;
    bool zoomCacheOfAnotherWindow();
};

DralEditor* createWaveEditor(void* dataObject, void* dataHandle, _dralGuiInterfaceWave* record,
                             DralContainer* container, DralEditorListener* listener);
