#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/core/DralRecordCalls.h"
#include "editors/framework/core/DralRouting.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>

// The values of one note as the record writes them.
struct ScoreNote
{
    double time = 0.0;
    double pitch = 0.0;
    double duration = 0.0;
};

// Note events (time, pitch, duration) drawn as a piano roll or on staves, read and written
// only through the score record. An index-addressed record (is_vector non-zero) keeps its
// selection as indexes, an event list as event handles; the mode is asked at every call.
class ScoreEditor : public DralEditor, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    ScoreEditor(void* dataObject, void* dataHandle, _dralGuiInterfaceScore* record,
                DralContainer* container, DralEditorListener* listener);
    ~ScoreEditor() override;

    using DralEditor::editorGetInvX;
    using DralEditor::getSelection;
    using DralEditor::init_v_range;
    using DralEditor::initOriginalLength;
    using DralEditor::objectChanged;
    using DralEditor::setSelection;

    // ---- juce::Component
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool) override { return false; }
    void resized() override;

    // ---- DralEditor
    _dral_guiInterface* getInterface() override { return record; }
    void replaceObject(void* dataObject, _dral_guiInterface* record) override;
    void objectChanged(DralTypes::change_type change) override;
    void objectChanged(DralTypes::change_type change, int, int) override { objectChanged(change); }
    void setDataOnset(int) override {}
    int getDataOnset() override { return 0; }
    juce::String getConfigAsString() override;
    void drawInfoBackground(juce::Graphics& g) override;
    void paintEditorForeground(juce::Graphics& g, void* object) override;
    void paintEditorBackground(juce::Graphics& g) override;
    void backgroundColorChanged() override;
    void foregroundColorChanged() override;
    void setStaveColor(juce::Colour c) override;
    void setViewBoundsToContent() override;
    void setViewBoundsDefault() override;
    void setViewAutoBounds(DralTypes::autobounds_mode mode) override;
    bool setShape(juce::String shape) override;
    juce::String getShape() override { return shape == 1 ? "staves" : "pianoroll"; }
    bool isOpaque() override { return true; }
    juce::Array<int> getSelection() override;
    void setSelection(juce::Array<int> list, bool asRanges) override;
    juce::Rectangle<double> getSelectionBounds() override;
    void setSelectionBounds(double, double) override {}
    void deleteViewSelection() override;
    void editorDeselectAll() override;
    void editorSelectAll() override;
    void hidePasteCursor() override {}
    int editorGetX(double value) override;
    int editorGetY(double value) override;
    void addToLocation(int x, int y, bool keep) override;
    void commandAltInteraction(int x, int y, bool keep) override;
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void setSelectionRect(int x, int y, int dx, int dy) override;
    void dragSelection(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void dragWithCommand(int, int, int, int) override {}
    void endSelecting() override;
    void endSelectingRegion() override { selectingRegion = false; }
    void endMovingSelection() override;
    bool isChangingPosition() override { return false; }
    void doubleClick(int, int, bool, bool) override {}
    void mouseExitFromEditor(int, int, bool) override {}
    void closeInnerEditor() override {}
    void initOriginalLength(bool lock, void* object, double* length, double* start) override;
    // The pitch range is the view bounds: nothing to read.
    void init_v_range(bool, void*, double*, double*) override {}

    // ---- model
    void loadScoreFont();
    int getMaximumPitchInScore();
    int getMinimumPitchInScore();
    // Inverse time (horizontal) or inverse pitch (vertical) of a pixel.
    double editorGetInvX(float x);
    // Inverse pitch (horizontal) or inverse time (vertical) of a pixel.
    double getInvY(float y);
    // Staff offset of a pitch: 4 pixels per staff step, 28 per octave.
    static int staffOffset(double pitch);
    // -1 flat, 1 sharp, 0 none, for the pitch class of (int)pitch.
    static int accidentalOf(double pitch);
    int topAdjustment();

    // ---- selection
    bool isVectorMode();
    void scoreIndexSelect(int index);
    void scoreSelect(void* event);
    void scoreSelectInsert(int position, void* event);
    void scoreIndexSelectInsert(int position, int index);
    bool scoreIsSelectionEmpty();
    int scoreGetIndexAt(void* object, int x, int y);
    void* scoreGetEventAt(void* object, int x, int y);
    void scoreSelectInRect(juce::Rectangle<int> rect);

    // ---- editing (the caller holds the data lock)
    void scoreMoveSelection(int dx, int dy);
    void scoreIncrementPitchInSelection(int n);
    void scoreIncrementDurationInSelection(int n);
    void scoreChangeDurationForSelection(int n);

    // ---- visible range
    int getFirstVisibleIndex(void* object, ScoreNote* note);
    int getLastVisibleIndex(void* object);
    void* getFirstVisibleEvent(void* object, ScoreNote* note);
    void* getNextAfterLastVisibleEvent(void* object);

    // ---- state read by the tests and the host
    _dralGuiInterfaceScore* getScoreRecord() const { return record; }
    const juce::Array<int>& getSelectedIndexes() const { return selectedIndexes; }
    const juce::Array<void*>& getSelectedEvents() const { return selectedEvents; }
    juce::Rectangle<int> getSelectionRect() const { return selectionRect; }
    int getMoveOffsetX() const { return moveOffsetX; }
    int getMoveOffsetY() const { return moveOffsetY; }
    int getDragAxis() const { return dragAxis; }
    bool isDurationMode() const { return durationMode; }
    bool doBoundsFollowContent() const { return boundsFollowContent; }
    juce::Colour getLightStaveColour() const { return lightStaveColour; }
    juce::Colour getContrastColour() const { return contrastColor; }
    const juce::Font& getNotationFont() const { return notationFont; }
    const juce::Image& getStavesImage() const { return stavesImage; }
    const juce::Image& getPianorollImage() const { return pianorollImage; }

protected:
    // The shared lock on the edited object.
    struct RecordLock : DralRecordLock
    {
        explicit RecordLock(ScoreEditor& editor);
    };

    // Guarded record calls: a missing slot reads as no notes and writes nothing.
    bool isVectorMode(void* object);
    int sizeOf(void* object);
    double durationOf(void* object);
    ScoreNote noteAt(void* object, int index);
    void* firstEvent(void* object, ScoreNote& note);
    void* nextEvent(void* object, void* event, ScoreNote& note);
    void* prevEvent(void* object, void* event, ScoreNote& note);
    ScoreNote eventNote(void* object, void* event);
    // Calls fn(index, event, note) for every selected note that exists, in list order, or
    // backwards from the last to the first of an index list (events stay in list order).
    void forEachSelected(const std::function<void(int, void*, const ScoreNote&)>& fn,
                         bool backwards = false);

    bool vertical();
    int timePos(double t) { return vertical() ? editorGetY(t) : editorGetX(t); }
    int pitchPos(double p) { return vertical() ? editorGetX(p) : editorGetY(p); }
    double invTime(int64_t pixel);
    // A pitch within the view's range; inverted bounds (an empty score fitted to content)
    // give the minimum.
    double clampToView(double p) const { return std::max(viewMin, std::min(viewMax, p)); }
    double invPitch(int64_t pixel);
    int timeExtent() { return vertical() ? getHeight() : getWidth(); }
    void markStaleAndRefresh() { refreshChain(); }
    // Sends header + entries in lists of at most 1024 atoms that each repeat the header.
    void notifyChanged(const juce::StringArray& header, const juce::Array<EditorAtom>& entries,
                       int atomsPerEntry);
    using ScoreWriteSlot = void (*)(void*, void*, void*, int, double);
    // Writes value(note) to every selected note through the slot and reports the (index,
    // value) pairs under the header; backwards as forEachSelected.
    void writeSelection(const juce::StringArray& header, ScoreWriteSlot slot, bool backwards,
                        const std::function<double(const ScoreNote&)>& value);
    // Positions of the listed events along the event list (absent ones are left out).
    std::unordered_map<void*, int> eventPositions(void* object, const juce::Array<void*>& events);
    void selectPrevious(bool shift);
    void selectNext(bool shift);

    // ---- drawing
    void createAndDrawStavesBackgroundImages();
    void createAndDrawPianorollBackgroundImages();
    bool prepareShapeImage(juce::Image& image);
    void drawStavesBackground(juce::Graphics& g);
    void drawPianorollBackground(juce::Graphics& g);
    void drawStavesInfoBackground(juce::Graphics& g);
    void drawPianorollInfoBackground(juce::Graphics& g);
    void fillRulerBackground(juce::Graphics& g);
    void drawBlackStaff(juce::Graphics& g, int a, int from, int to, int adjust, int clef,
                        bool withClef);
    void drawGrayStaff(juce::Graphics& g, int a, int from, int to, int adjust, bool withBars);
    void drawStaffRows(juce::Graphics& g, int from, int to, bool inRuler);
    // A one-pixel line across the view at a pitch-axis position, from `from` to `to` along
    // the time axis.
    void pitchLine(juce::Graphics& g, int64_t position, int64_t from, int64_t to);
    // A one-pixel line along the pitch axis at a time-axis position.
    void barLine(juce::Graphics& g, int64_t position, int64_t from, int64_t to);
    void drawScoreAsVector(juce::Graphics& g, void* object);
    void drawScoreAsList(juce::Graphics& g, void* object);
    void drawNote(juce::Graphics& g, const ScoreNote& n, bool selected);
    void scoreDrawSelection(juce::Graphics& g);
    void scoreDrawSelectedDurationChange(juce::Graphics& g);
    // The outline of every selected note, moved by the offsets or lengthened by them.
    void drawSelectionOutlines(juce::Graphics& g, bool lengthened);

    juce::Colour lightStaveColour;
    _dralGuiInterfaceScore* record;
    juce::Array<void*> selectedEvents;
    juce::Array<int> selectedIndexes;
    juce::Rectangle<int> selectionRect;
    int moveOffsetX = 0;
    int moveOffsetY = 0;
    bool axisDecided = false;
    int dragAxis = -1;
    bool durationMode = false;
    int shape = 0;
    bool boundsFollowContent = false;
    juce::Image stavesImage;
    juce::Image pianorollImage;
    juce::Font notationFont;
};

// A new score editor; the caller owns it.
ScoreEditor* createScoreEditor(void* object, void* data, _dralGuiInterfaceScore* record,
                               DralContainer* container, DralEditorListener* listener);
