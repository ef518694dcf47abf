/*
 * Declares a view that shows a set of break-point functions and the hooks through which its base
 * class drives it. The base asks the small protected overrides for facts such as which curve takes
 * edits or whether steps are selected by cover, while the drawMulti functions paint the object
 * through a shared lane painter. Layout, visibility, colour mode, shape and foremost curve are the
 * state on which painting, hit testing and rulers must agree. Lane positions and curve indexes are
 * different numbers: shownCurve turns the first into the second.
 */
#pragma once

#include "editors/curves/CurveShapes.h"
#include "editors/framework/core/DralRouting.h"

#include <vector>

// Several break-point functions that share their points' domain positions (the values of
// the frames of one track), superposed or each in its own lane. Edits work on the foremost
// curve; a command-double-click on a lane opens a break-point editor on that curve.
class MultibpfEditor : public CurveEditor, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::view; }
    MultibpfEditor(void* dataObject, void* dataHandle, _dral_guiInterfaceMultibpf* record,
                   DralContainer* container, DralEditorListener* listener);
    ~MultibpfEditor() override;

    // ---- juce::Component
    bool keyPressed(const juce::KeyPress& key) override;
    // Returning false leaves changes of key state unconsumed, so JUCE offers them to the parent
    // component.
    bool keyStateChanged(bool) override { return false; }
    void resized() override;

    // ---- DralEditor
    _dral_guiInterface* getInterface() override { return guiInterface; }
    void replaceInnerEditor(juce::Component* oldEditor, juce::Component* newEditor) override;
    void replaceObject(void* dataObject, _dral_guiInterface* record) override;
    void objectChanged(DralTypes::change_type change) override;
    // The two numbers are dropped: a change given with them is handled just like one without.
    void objectChanged(DralTypes::change_type change, int, int) override { objectChanged(change); }
    // No onset is kept here: a value passed in is ignored, and getDataOnset answers 0.
    void setDataOnset(int) override {}
    int getDataOnset() override { return 0; }
    juce::String getConfigAsString() override;
    void drawInfoBackground(juce::Graphics& g) override;
    void paintEditorForeground(juce::Graphics& g, void* dataObject) override;
    void paintEditorBackground(juce::Graphics& g) override;
    void backgroundColorChanged() override;
    void setColorMode(juce::StringArray words) override;
    juce::StringArray getColorMode() override;
    void setViewLayout(juce::String layout) override;
    juce::String getViewLayout() override;
    void setViewForemost(int curve) override;
    void setViewAutoBounds(DralTypes::autobounds_mode mode) override;
    bool setShape(juce::String word) override;
    juce::String getShape() override;
    void setDrawNames(bool v) override { drawNames = v; }
    bool getDrawNames() override { return drawNames; }
    void setVisibleIndexes(bool all, juce::Array<int> list) override;
    juce::Array<int> getVisibleIndexes() override { return visibleIndexes; }
    void setFontStyle(juce::Font::FontStyleFlags style) override;
    void setViewValues(int count, EditorAtom* atoms) override;
    void addViewValues(int count, EditorAtom* atoms) override;
    void addToLocation(int x, int y, bool shift) override;
    void deleteViewSelection() override;
    bool clickOnData(int x, int y) override;
    void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) override;
    void doubleClick(int x, int y, bool command, bool shift) override;
    void closeInnerEditor() override;
    DralEditor* getInnerEditor() override { return innerEditor; }
    bool getMovingCoordinates(double* t, double* v) override;

    // ---- lanes, colours and names
    // A curve's value bounds and lane; the range may be 0 only when no curve is shown.
    void getBpfBounds(void* object, int curve, double* low, double* range, int* laneOffset,
                      int* laneSize);
    // Takes a curve index, not a lane position; the result also depends on how many curves are
    // shown and on which one is foremost.
    juce::Colour getBpfColor(void* object, int curve);
    juce::String getVisibleIndexesAsString();
    void openEditorForBpf(int curve);
    void init_color_mode();
    // The curve of the lane under a mouse position (juxtaposed), clamped to the shown lanes;
    // -1 when no curve is shown.
    int curveUnderMouse(int x, int y);
    int multibpfGetPointAt(void* object, int curve, int x, int y, int* curveFound, double* pointX,
                           double* pointY);
    int getPointAt(int x, int y, double* pointX, double* pointY) override;

    // ---- painting
    void drawMultiBpfView(juce::Graphics& g, void* object, bool withPoints);
    void drawMultiPeeksView(juce::Graphics& g, void* object);
    void drawMultiStepsView(juce::Graphics& g, void* object);
    void drawMultiEnvelopeView(juce::Graphics& g, void* object, bool withPoints);
    void drawBpfNames(juce::Graphics& g, void* object, int curve, juce::Colour colour,
                      int laneOffset, int laneSize);
    void drawNanOrInfText(juce::Graphics& g, double value, int x, int y, bool rotated) override;
    void drawBpfViewSelection(juce::Graphics& g, void* object, bool withPoints);
    void drawPeeksViewSelection(juce::Graphics& g, void* object);
    void drawStepsViewSelection(juce::Graphics& g, void* object);
    void drawSingleViewInfoBackground(juce::Graphics& g, juce::Font font, int curve, int lane,
                                      int laneOffset, int laneSize, juce::String minText,
                                      int minWidth, juce::String maxText, int maxWidth,
                                      int fontHeight);

    // ---- keys
    void changeSelectionToLeft(bool shift);
    void changeSelectionToRight(bool shift);
    void moveSelectionToUp(bool shift);
    void moveSelectionToDown(bool shift);

    // ---- state read by the tests
    int getColorModeIndex() const { return colorMode; }
    bool isLayoutSuperposedView() const { return layoutSuperposed != 0; }
    bool getAllVisible() const { return allVisible; }
    int getForemostCurve() const { return viewForemost; }
    const juce::Image& getLaneImage() const { return laneImage; }
    int curveCount();

protected:
    juce::String kindWord() const override { return "multibpf"; }
    juce::String shapeWord() const override;
    // Shape numbers as the painters read them: 1 is bpf without points, 2 peaks, 3 steps, 4
    // envelope, 5 envelope with points; 0 and anything else is bpf with points.
    bool shapeIsDefault() const override { return shape == 0; }
    bool selectsCoveringSteps() const override { return shape == 3; }
    int curveOfEdits() override;
    CurvePixelMap pixelMap() override;
    int reportHead(EditorAtom* atoms, const char* word) override;
    int rangeCurveCount(void* object) override;
    int rangeCurve(int k) override { return k; }
    // The curves share their points' domain positions, so curve 0 can stand for the whole set.
    int extentCurve() override { return 0; }
    void drawSelectionOverlay(juce::Graphics& g) override;
    bool showsOpacityImage() override { return innerEditor == nullptr; }

private:
    struct Lane
    {
        int curve, offset, size;
    };
    // Selects the painter call in drawLane. It also decides whether a juxtaposed lane goes through
    // laneImage, which bpf and envelope do and peaks and steps do not.
    enum class LaneShape
    {
        bpf,
        peaks,
        steps,
        envelope
    };
    int curveCount(void* object);
    // Number of lanes when juxtaposed. drawLanes divides the view's extent by it and returns early
    // when it is below 1.
    int shownCount(void* object);
    // The position must lie below shownCount. With visibleIndexes {4, 1}, position 0 gives curve
    // 4. The result still needs isCurve, since the list can name a curve that the object does not
    // have.
    int shownCurve(int position) { return allVisible ? position : visibleIndexes[position]; }
    // Tests against the object passed in, because painters can be handed an object other than
    // dataObject.
    bool isCurve(void* object, int curve) { return curve >= 0 && curve < curveCount(object); }
    // Used for the move previews; drawLane builds its own map from the offset and size that
    // drawLanes computes.
    CurvePixelMap laneMap(void* object, int curve);
    // The lanes of the painters (floating-point lane sizes).
    void drawLanes(juce::Graphics& g, void* object, LaneShape laneShape, bool withPoints);
    // The lane number is the position on screen and sets the framing of odd lanes. laneOffset is 0
    // when g draws into laneImage, so it must not be taken as a position in the component.
    void drawLane(juce::Graphics& g, void* object, int curve, int lane, int laneOffset,
                  int laneSize, LaneShape laneShape, bool withPoints);
    void drawPreviews(juce::Graphics& g, void* object, LaneShape laneShape, bool withPoints);
    void domainMove(int delta);
    void moveAcrossValues(bool larger, bool shift);
    void stepForemost(int direction);

    // Its get_bpf_name and get_min_max_values entries can be null and are tested before use.
    _dral_guiInterfaceMultibpf* guiInterface;
    juce::Colour zeroLineColour;
    juce::Font namesFont;
    float pointMarkerSize = 5.0f;
    // The number is the place in this list counted from 0, so the default is the plain foreground
    // colour.
    int colorMode = 1; // rainbow, fgcolor, pattern, foreshades, gradient
    // Read as a flag: 0 gives each shown curve its own lane, any other value lays the curves over
    // the full extent.
    int layoutSuperposed = 0;
    // While true, visibleIndexes is not consulted by shownCurve or for the colour spread.
    bool allVisible = true;
    bool drawNames = false;
    // Scratch picture reused from lane to lane and from paint to paint. It must be cleared before
    // each lane, and it is replaced when the lane size changes.
    juce::Image laneImage;
    // Handed to curvePointsOf while a lane is painted if slots.is_vector answers 0. It is shared
    // by the lanes, so its content belongs to the lane being painted.
    std::vector<juce::Point<double>> listedPoints;
};

MultibpfEditor* createMultibpfEditor(void* dataObject, void* dataHandle,
                                     _dral_guiInterfaceMultibpf* record, DralContainer* container,
                                     DralEditorListener* listener);
