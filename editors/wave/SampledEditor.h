#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/wave/WaveAxes.h"
#include "editors/wave/WaveInteraction.h"

// What the single-wave and the multi-wave editor share: a range selection of frames along
// the domain axis (mouse drags, arrow keys, the shortcut letters), the shape words, the
// frame period and offset, the stroke of the command key and the domain kept after a
// paste. Each editor answers its frame count and the pixel of a frame index.
class SampledEditor : public DralEditor
{
public:
    using DralEditor::getSelection;
    using DralEditor::initOriginalLength;
    using DralEditor::setSelection;

    class ArrowKeysTimer : public juce::Timer
    {
    public:
        explicit ArrowKeysTimer(SampledEditor* e) : editor(e) {}
        void timerCallback() override { editor->arrowKeysTimerCallback(); }

    private:
        SampledEditor* editor;
    };

    enum Shape
    {
        shapeLines = 0,
        shapePoints = 1,
        shapePeaks = 2,
        shapeZeroPeaks = 3,
        shapeEnvelope = 4
    };

    // name: the record's kind name (may be null).
    SampledEditor(void* dataObject, void* dataHandle, const char* name, DralContainer* container,
                  DralEditorListener* listener);
    ~SampledEditor() override;

    // ---- DralEditor
    bool keyStateChanged(bool) override { return false; }
    bool setShape(juce::String word) override;
    juce::String getShape() override;
    void setStep(double value) override;
    void setOffset(double value) override;
    void setDrawMean(bool value) override { drawMean = value; }
    bool getDrawMean() override { return drawMean; }
    juce::Array<int> getSelection() override;
    void setSelection(juce::Array<int> selection, bool pairs) override;
    bool selectionAsRange() override { return true; }
    juce::Rectangle<double> getSelectionBounds() override;
    void setSelectionBounds(double time, double duration) override;
    void editorDeselectAll() override;
    void editorSelectAll() override;
    void hidePasteCursor() override { pasteCursor = -2147483647; }
    void commandAltInteraction(int, int, bool) override {}
    void setSelectionRect(int x, int y, int dx, int dy) override;
    void dragSelection(int, int, int, int, bool, bool) override {}
    void endSelecting() override;
    void endSelectingRegion() override { selectingRegion = false; }
    void endMovingSelection() override {}
    bool isChangingPosition() override { return changingPosition; }
    bool changePosition(int x, int y, bool on) override;
    void mouseExitFromEditor(int, int, bool) override {}

    // ---- own operations
    juce::String getDrawingValueString();
    juce::String getMovingCoordinatesString();
    void updateLengthAndZoomToKeepDomain();
    void arrowKeysTimerCallback();

    // ---- state read by the tests and the host
    int getSelectionStart() const { return selectionStart; }
    int getSelectionEnd() const { return selectionEnd; }
    int getSelectionDragMode() const { return drag.mode; }
    bool isExtendingSelection() const { return drag.extending; }
    int getLastDragDistance() const { return drag.lastDistance; }
    bool isMovingByKeys() const { return keyBurst.isMoving(); }
    bool isArrowKeysTimerRunning() const { return keyBurst.isRunning(); }
    int getPasteCursor() const { return pasteCursor; }
    int getShapeValue() const { return shape; }
    double getStep() const { return step; }
    double getOffset() const { return offset; }

protected:
    // The frames of the data object, read under the data lock when asked.
    virtual int frameCount(bool withLock) = 0;
    // The domain-axis pixel of a frame index.
    virtual int indexPixel(double index) = 0;

    bool vertical();
    // The domain length along which the view lies: height in a vertical container.
    double viewLength();
    // Axis position of a point: x, or y in a vertical container.
    int along(int x, int y) { return vertical() ? y : x; }
    DralEditorListener* reportListener();
    int viewIndex();
    // The zero line over a background: a shade of it, mostly transparent.
    static juce::Colour zeroLineFrom(juce::Colour background);

    // The domain end of n frames; peaks take one more frame. An empty track ends at the
    // offset (clampEmpty) or a frame before it; an end not past 0 becomes 1.
    void frameDomain(int n, bool clampEmpty, double* end, double* start) const;
    // ", shape peaks, thickness 2": the ones off their defaults.
    juce::String shapeConfigText();
    // A press at (x, y): starts a selection drag, or extends the selection with shift.
    void pressSelection(int x, int y, bool shift);
    // A key and its modifiers; k is the pixel step, 5 with shift.
    struct Keys
    {
        int code = 0, k = 1;
        bool command = false, alt = false, ctrl = false, shift = false;
    };
    static Keys keysOf(const juce::KeyPress& key);
    // An arrow key along the domain axis edits a selection without the command key (see
    // WaveInteraction::SelectionKeys): true when it did; the caller refreshes.
    bool selectionKey(const Keys& keys, bool back, bool atLeastOneFrame);
    // The shortcut letters; selecting all repaints the view.
    bool shortcutKey(const juce::KeyPress& key);

    // The stroke of the command key from the last drawn point to current, in domain order:
    // its two ends and the frames first .. last of n it covers.
    struct Stroke
    {
        juce::Point<int> from, to;
        int first = 0, last = 0;
    };
    Stroke strokeTo(juce::Point<int> current, int n);
    // Refresh through the outermost editor's container.
    void refreshOutermost();
    // What lies over the data: the foremost view's frame, the status text of a selection,
    // a stroke or a move (horizontal views only), and the region selection.
    void paintOverlays(juce::Graphics& g, const juce::Font& statusFont,
                       juce::Justification statusPlace);
    // The status text of a horizontal view: over its top left, cut to the view.
    virtual void paintStatus(juce::Graphics& g, const juce::Font& statusFont,
                             juce::Justification statusPlace);
    // The data lock, without exclusivity.
    void lock();
    void unlock();

    bool drawMean = true;
    int selectionStart = -1, selectionEnd = -1;
    WaveInteraction::SelectionDrag<int> drag;
    WaveInteraction::KeyBurst keyBurst;
    int shape = shapeLines;
    int pasteCursor = -1;
    juce::Point<int> drawPoint; // the last point of a command stroke
    bool changingPosition = false;
    juce::Point<int> mousePosition{-1, -1};
};
