#pragma once

#include "editors/framework/core/DralRouting.h"
#include "editors/wave/SonogramRowCache.h"
#include "editors/wave/SpectraEditorBase.h"
#include "editors/wave/WaveInteraction.h"

#include <functional>

// Shows a track of spectra as a sonogram: time along the container's domain axis, the bins
// of each frame across it, each bin in a colour that encodes its value. Offers a time-range
// selection and a cursor line; edits nothing.
class SonogramEditor : public SpectraEditorBase, public DralRoutable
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
        colourForeground = 1
    };

    SonogramEditor(void* dataObject, void* dataHandle, _dral_guiInterfaceSono* record,
                   DralContainer* container, DralEditorListener* listener);
    ~SonogramEditor() override = default;

    // ---- juce::Component
    void paint(juce::Graphics& g) override;

    // ---- DralEditor
    _dral_guiInterface* getInterface() override { return record; }
    void replaceObject(void* dataObject, _dral_guiInterface* record) override;
    void objectChanged(DralTypes::change_type change) override;
    void objectChanged(DralTypes::change_type change, int first, int count) override;
    void setDataOnset(int) override {}
    int getDataOnset() override { return 0; }
    juce::String getConfigAsString() override;
    void paintEditorForeground(juce::Graphics& g, void* dataObject) override;
    void drawInfoBackground(juce::Graphics& g) override;
    void backgroundColorChanged() override;
    void foregroundColorChanged() override;
    void setColorMode(juce::StringArray words) override;
    juce::StringArray getColorMode() override;
    void setViewBoundsToContent() override { init_depth_range(true); }
    void setViewAutoBounds(DralTypes::autobounds_mode mode) override;
    void setDepth(juce::Array<double> values) override;
    void setStep(double value) override;
    void setOffset(double value) override;
    bool isOpaque() override { return true; }
    juce::Array<int> getParameterColumnIndexes() override { return {-1}; }
    juce::StringArray getParameterColumnNames() override { return {"color"}; }
    void setParameterDisplayRange(int, juce::String name, double min, double max) override;
    void getParameterDisplayRange(int, juce::String name, double* min, double* max) override;
    bool hasParameterDisplayRange(int, juce::String name) override { return name == "color"; }
    int getNumParametersWithDisplayRange() override { return 1; }
    void setParameterAutoDisplayRange(int, juce::String name,
                                      DralTypes::param_autorange_mode mode) override;
    int getNumParametersWithAutoDisplayRange() override { return colourAutoMode > 0 ? 1 : 0; }
    bool hasParameterAutoDisplayRange(int, juce::String name) override
    {
        return name == "color" && colourAutoMode != 0;
    }
    juce::Array<int> getSelection() override;
    void setSelection(juce::Array<int> selection, bool pair) override;
    bool selectionAsRange() override { return true; }
    juce::Rectangle<double> getSelectionBounds() override;
    void setSelectionBounds(double x, double width) override;
    void deleteViewSelection() override {}
    void editorDeselectAll() override;
    void editorSelectAll() override;
    void hidePasteCursor() override { cursorPosition = -2147483647.0; }
    void addToLocation(int, int, bool) override {}
    void commandAltInteraction(int, int, bool) override {}
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void setSelectionRect(int x, int y, int w, int h) override;
    void dragSelection(int, int, int, int, bool, bool) override {}
    void dragWithCommand(int, int, int, int) override {}
    void endSelecting() override;
    void endSelectingRegion() override { selectingRegion = false; }
    void endMovingSelection() override {}
    bool isChangingPosition() override { return false; }
    void doubleClick(int x, int y, bool command, bool shift) override;
    void mouseExitFromEditor(int, int, bool) override {}
    void closeInnerEditor() override {}
    void initOriginalLength(bool lock, void* dataObject, double* length, double* start) override;
    void init_v_range(bool lock, void* dataObject, double* min, double* max) override;

    // ---- own operations
    void init_color_mode();
    void init_depth_range(bool lock);
    void update_depth_range(bool lock, int first, int count);
    juce::Colour sonogram_valuecolor(double value);
    void spectro_draw_monodimensional_fmat(juce::Graphics& g, int a0, int a1, long long start,
                                           int size, long long total, const float* values);
    void spectro_draw_bidimensional_fmat(juce::Graphics& g, int a0, int a1, int rows,
                                         int columns, const float* values);
    // Frame handles; compared with the record's get_null answer only.
    void* getFirstVisible(void* object, double* time, double* duration, int* size, int* dims,
                          float** values);
    void* getNextAfterLastVisible(void* object);
    void paintSonogramSelection(juce::Graphics& g);
    double getNextEventTime(double t);
    void* trackGetEventAt(void* object, int pixel, int other, double* time, double* duration);

    // Indexed frames are drawn from each frame's cached colours (on by default); off, bin by
    // bin.
    void setRowCacheEnabled(bool on) { rowCacheEnabled = on; }
    int getRenderedRowCount() const { return rowCache.renderedRows(); }
    // Frames whose colours the cache keeps, and the bytes it holds for them.
    int getKeptRowCount() const { return rowCache.keptRows(); }
    size_t getRowCacheBytes() const { return rowCache.storedBytes(); }
    // Every cached line goes: the next paint makes each again from its frame.
    void dropCachedLines() { rowCache = SonogramRowCache(); }
    // Whether paint covers every pixel of the view with opaque bins (so nothing under the
    // view shows): indexed frames from cached lines, opaque, over both axes.
    bool paintsEveryPixel() override;

    // What the value ruler writes for the bins: bin i at i * perBin + atFirst (its lower edge),
    // so that it counts as the axis the bins belong to does; 1 and 0, bins as such.
    void setBinMeasure(double perBin, double atFirst);
    double getBinStep() const { return binStep; }
    double getBinOffset() const { return binOffset; }

    // ---- state read by the tests and the host
    double getSelectionStart() const { return selectionStart; }
    double getSelectionEnd() const { return selectionEnd; }
    double getCursorPosition() const { return cursorPosition; }
    int getSelectionDragMode() const { return drag.mode; }
    bool isExtendingSelection() const { return drag.extending; }
    int getColourModeValue() const { return colourMode; }
    bool isDepthAutomatic() const { return depthAutomatic; }
    double depthLow() const { return depthMinima.isEmpty() ? 0.0 : depthMinima[0]; }
    double depthHigh() const { return depthMaxima.isEmpty() ? 0.0 : depthMaxima[0]; }

private:
    int frameCount();
    bool isVectorTrack(void* object);
    void* nullFrame(void* object);
    // The automatic depth mode: minmax, then reminmax, then meanstddev.
    int depthMode() const;
    void setDepthPair(double low, double high);
    // The spans of one frame's bins across the time axis: span(from, to, colour).
    template <typename Span>
    void binSpans(long long start, int size, long long total, const float* values, Span&& span);
    // View bounds that reach past the data (a window partly outside it).
    bool boundsPastData() const;
    // The values the bins show across the view, from lo to hi.
    void valueWindow(double* lo, double* hi);
    SonogramRowCache::Look currentLook(int size);
    // The frames drawn along the time axis and the pixels [from, to) their lines take: one
    // line a frame, or one frame a pixel (strided) when frames outnumber pixels.
    struct TimeLines
    {
        int first = 0, last = -1;
        double fpp = 0.0;
        bool strided = false;
        int from = 0, to = 0;
    };
    TimeLines timeLines(int frames);
    // The cached lines go straight into the target when they cover the view.
    bool paintRowsDirect(juce::Graphics& g);
    // Whether paint draws texts or grid lines over the lines.
    bool drawsOverLines();

    _dral_guiInterfaceSono* record;
    juce::Colour foregroundAlpha;
    int colourMode = colourRainbow;
    bool depthAutomatic = true;
    int colourAutoMode = 0;
    double selectionStart = -1.0, selectionEnd = -1.0;
    WaveInteraction::SelectionDrag<double> drag;
    double cursorPosition = -1.0;
    bool rowCacheEnabled = true;
    double binStep = 1.0, binOffset = 0.0;
    juce::Image* directTarget = nullptr;
    juce::Rectangle<int> directArea; // where the view lies in directTarget (empty: all of it)
    bool pictureBehind = false;      // lines went to the target, not into the picture
    SonogramRowCache rowCache;
};

DralEditor* createSonogramEditor(void* dataObject, void* dataHandle,
                                 _dral_guiInterfaceSono* record, DralContainer* container,
                                 DralEditorListener* listener);
