/*
 * Declares an editor that draws several waves of one track over a shared index axis and passes
 * edits on to a record of host callbacks. Painting, hit testing and editing lean on the same
 * state: the foremost wave, the visible indexes, the layout and the value bounds per wave. The
 * multi-wave draw methods walk the lanes and use the same renderers as the methods for a single
 * lane. Those renderers get their block statistics from the zoom cache, which has to match the
 * current sample count before lanes are drawn.
 */
#pragma once

#include "editors/framework/core/DralLanes.h"
#include "editors/framework/core/DralRouting.h"
#include "editors/wave/MultiwaveZoomCache.h"
#include "editors/wave/SampledEditor.h"
#include "editors/wave/WaveRenderers.h"

#include <vector>

// Shows the waves of one sampled track (the cells of its sample matrices) over one sample
// axis, each in a lane of its own or all superposed, with its own value range and colour;
// edits the foremost wave with the keys and the command key, and opens a single-wave
// editor on a lane with a command double-click.
class MultiwaveEditor : public SampledEditor, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    using DralEditor::init_v_range;
    using DralEditor::objectChanged;
    using DralEditor::setViewBounds;
    using SampledEditor::initOriginalLength;

    // The value range of each wave's lane (mean unused).
    struct MinMaxMeanValue
    {
        std::vector<double> min, max, mean;
        int size = 0;
        // Resizes to w entries at the reset values when w differs from size.
        void setSize(int w);
    };

    // The values are taken from DralLanes, so a mode kept here as a plain int means the same
    // there, and renumbering in DralLanes carries over.
    enum ColorMode
    {
        modeRainbow = DralLanes::colorRainbow,
        modeForeground = DralLanes::colorForeground,
        modePattern = DralLanes::colorPattern,
        modeForeshades = DralLanes::colorForeshades,
        modeGradient = DralLanes::colorGradient
    };
    // Juxtaposed lanes share the extent across the domain axis, superposed waves each get all of
    // it. With 3 waves on 300 pixels that is 100 pixels each against 300 each.
    enum Layout
    {
        layoutJuxtaposed = 0,
        layoutSuperposed = 1
    };

    // One lane: its place across the domain axis.
    struct Lane
    {
        // Wave numbers start at 0, so a lane that was never filled in cannot be taken for a real
        // wave.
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
    void resized() override;

    // ---- DralEditor
    _dral_guiInterface* getInterface() override { return record; }
    void replaceInnerEditor(juce::Component* oldEditor, juce::Component* newEditor) override;
    void replaceObject(void* dataObject, _dral_guiInterface* record) override;
    void objectChanged(DralTypes::change_type change) override;
    void objectChanged(DralTypes::change_type change, int start, int end) override;
    // The data always starts at 0 here: a new onset is dropped and the getter keeps answering 0.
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
    void setDrawNames(bool value) override { drawNames = value; }
    bool getDrawNames() override { return drawNames; }
    void setVisibleIndexes(bool all, juce::Array<int> list) override;
    juce::Array<int> getVisibleIndexes() override { return visibleIndexes; }
    void deleteViewSelection() override;
    void setFontStyle(juce::Font::FontStyleFlags style) override;
    double editorGetInvXIndex(double pixel) override;
    void addToLocation(int x, int y, bool shift) override;
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    // Takes the press point and the distance moved since then, not the current point; the two are
    // added to find where the stroke has got to.
    void dragWithCommand(int downX, int downY, int dx, int dy) override;
    void doubleClick(int x, int y, bool command, bool shift) override;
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
    // The sign follows the screen: negative pixels mean up or left. Pixels are turned into a value
    // first, so the size of the step depends on the current value scale.
    void incrementSelection(int pixels);

    // ---- lane loops and per-lane renderers
    void drawMultiLinesView(juce::Graphics& g, void* dataObject);
    void drawMultiPointsView(juce::Graphics& g, void* dataObject);
    void drawMultiPeaksView(juce::Graphics& g, void* dataObject);
    void drawMultiZeroPeaksView(juce::Graphics& g, void* dataObject);
    void drawMultiEnvelopeView(juce::Graphics& g, void* dataObject);
    // The wave is the number asked of the record, while the lane is its position among the shown
    // waves. With waves 4 and 7 visible, wave 7 has lane 1, and the lane's parity decides its
    // shading.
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
    // The samples passed in belong to the wave named beside them; the block source hands over the
    // pointer and stride that drawLane got from the record.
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
    int getForemostWave() const { return viewForemost; }
    bool isFlatData() const { return flatData; }
    bool areAllVisible() const { return allVisible; }
    int getLayoutValue() const { return layout; }
    int getColorModeValue() const { return colorMode; }
    const MinMaxMeanValue& getWaveBounds() const { return waveBounds; }
    juce::Colour getRulerZeroLineColour() const { return rulerZeroLineColour; }
    const juce::Image& getLaneImage() const { return laneImage; }

private:
    int extentAcross();
    int waveCount();
    // Pass false inside lock and unlock, as the deleting and incrementing code does, and true when
    // the count has to take the lock itself.
    int sampleCount(bool withLock) { return frameCount(withLock); }
    int frameCount(bool withLock) override;
    // Lets the base class ask for pixels through the same conversion as the selection keys use
    // here.
    int indexPixel(double index) override { return pix(index); }
    WaveAxes::IndexAxis indexAxis();
    int pix(double index);
    int invX(double pixel);
    // When true, the background is filled with zero alpha, so that whatever lies beneath stays
    // visible.
    bool superposedLike();
    // The editing methods call this after unlock, so the report is not sent while they hold the
    // data lock.
    void reportChange(int wave, int start, int end);
    // Callers use the minimum as the base and the absolute difference as the span, so the span is
    // not negative even when the two bounds are swapped.
    void boundsOf(int wave, double* min, double* max) const;
    void resetWaveBounds(int count);
    void setEveryWaveBounds(double min, double max);
    void remmBounds(int wave, int first, int bound, double* bottom, double* top);
    juce::Colour laneBackgroundFor(int lane);

    // The body of this template stands in the painting source, so it can be used from there alone.
    // The flag sends juxtaposed lanes through laneImage instead of straight to the target.
    template <typename Draw> void laneLoop(juce::Graphics& g, void* object, bool throughImage,
                                           Draw draw);
    // The draw argument is called at most once, with the graphics, a filled input and the wave's
    // colour. It is not called for a missing wave or one without samples.
    template <typename Draw> void drawLane(juce::Graphics& g, void* object, int wave, int lane,
                                           int laneOffset, int laneSize, Draw draw);

    friend class MultiwaveBlockSource;
    friend class MultiwaveFeed;

    // Drawing and editing check this pointer and the optional callback before a call, so a null
    // entry turns that one operation off and leaves the rest working.
    _dralGuiInterfaceMultiwave* record;
    juce::Colour rulerZeroLineColour;
    // Lanes too low for this font use a shrunken copy; the member keeps its size for the next
    // lane.
    juce::Font namesFont{10.0f, juce::Font::italic};
    juce::Font statusFont{10.0f, juce::Font::italic};
    bool drawNames = false;
    bool flatData = true;
    int colorMode = modeForeground;
    int layout = layoutJuxtaposed;
    // While this is true the visible list is not consulted and lane numbers equal wave numbers.
    // When false, lanes follow the order of the list, which may name waves that no longer exist.
    bool allVisible = true;
    MinMaxMeanValue waveBounds;
    // Its cached sample count is compared with the current one in paint, and a difference leads to
    // a new cache before the waves are drawn.
    WaveZoom::MultiWaveCache cache;
    bool cacheUpdatesBounds = false;
    juce::Image laneImage; // the lines and envelope lanes, kept between paints
};

DralEditor* createMultiwaveEditor(void* dataObject, void* dataHandle,
                                  _dralGuiInterfaceMultiwave* record, DralContainer* container,
                                  DralEditorListener* listener);
