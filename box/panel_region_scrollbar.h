// The overview strip at the top of the panel: an editor of a whole track drawn
// once into an image, with a region the user marks on top of it. The strip is
// the container of its one, unzoomed background editor.
#pragma once

#include "box/route_kinds.h"
#include "editors/framework/core/DomainWindow.h"
#include "editors/framework/core/DralEditor.h"
#include "editors/framework/widgets/EditorDomainRuler.h"

#include <memory>

// Both classes below hold this interface as a raw pointer, so the implementing object has to stay
// alive for as long as either of them may call it. The virtual destructor lets an implementation
// be deleted through this type.
class RegionScrollbarOwner
{
public:
    virtual ~RegionScrollbarOwner() = default;
    virtual DralEditorListener* getEditorListener() = 0;
    // The indexes travel as doubles although the strip stores them as ints, so an implementation
    // that needs whole indexes has to convert them back.
    virtual void selectionChanged(double startTime, double endTime, double startIndex,
                                  double endIndex) = 0;
};

// The marked region is held in three forms at once: pixel edges, times and indexes, with the drawn
// rectangle beside them. A change to one form has to be carried into the others, or the getters
// describe different regions.
class RegionScrollbar : public DralComponent,
                        public DralContainer,
                        public DomainWindowHolder,
                        public SpectrumRoutable
{
public:
    explicit RegionScrollbar(RegionScrollbarOwner* owner);
    ~RegionScrollbar() override;
    SpectrumRouteKind getSpectrumRouteKind() const override { return SpectrumRouteKind::region; }

    void setBackgroundObject(void* track, void* handle, _dral_guiInterface* record, double step,
                             double offset, double duration, juce::String config);
    void setSelection(double startTime, double endTime);
    void setSelectionEmpty();
    void setDuration(double step, double duration);
    void notifySelectionChanged(int left, int right);
    // The test is one-sided: with the selection starting at x = 100, every x up to 105 passes, 0
    // included. A caller that wants just the edge has to bound the other side itself.
    bool mouseOnLeftResizeArea(int x) const { return x <= selection.getX() + 5; }
    // This mirrors the left test and is just as open towards the right. In a selection from 100 to
    // 108 the two areas overlap from 103 to 105, so there the order in which a caller asks decides
    // which edge is taken.
    bool mouseOnRightResizeArea(int x) const { return x >= selection.getRight() - 5; }

    void paint(juce::Graphics& g) override;
    void paintRegionScrollbar(juce::Graphics& g);
    void initBackgroundOffscreen();
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    // Pixel entry points of the handlers, shared with the host's routing.
    void pressAt(int x, int y);
    void dragTo(int x, int y);
    void releaseAt();
    void moveTo(int x);
    void doubleClickAt(int x, int y);

    void setBackgroundColour(juce::Colour c);
    void setForegroundColour(juce::Colour c);
    // Stores the colour without asking for a repaint, so a change shows at the next paint that
    // happens for some other reason.
    void setSelectionColour(juce::Colour c) { selectionColour = c; }
    juce::Colour getSelectionColour() const { return selectionColour; }
    // The strip keeps ownership. The result is null while no editor is set, and a pointer kept by
    // a caller goes stale once the strip replaces or drops its editor.
    DralEditor* getBackgroundEditor() const { return backgroundEditor.get(); }
    // Length of the background editor's domain, 1 without one.
    double getEditorDomainLength() const;

    bool isSelectionEmpty() const { return empty; }
    bool isNarrow() const { return narrow; }
    double getStartTime() const { return startTime; }
    double getEndTime() const { return endTime; }
    int getStartIndex() const { return startIndex; }
    int getEndIndex() const { return endIndex; }
    int getLeftEdge() const { return leftEdge; }
    int getRightEdge() const { return rightEdge; }
    juce::Rectangle<int> getSelectionRectangle() const { return selection; }
    bool isResizeCursorShown() const { return resizeCursor; }
    // The duration has no field of its own: it is the upper extent of the inherited window, so
    // whatever moves that extent also changes what this returns.
    double getDuration() const { return window.extentMax; }
    bool needsImageRedraw() const { return needsRedraw; }
    // Hands out a reference to the member, not a copy, so it must not be used beyond the life of
    // the strip.
    const juce::Image& getBackgroundImage() const { return backgroundImage; }

    // ---- DralContainer: one fixed view over [0, duration], unzoomed
    bool isVertical() override { return false; }
    // Of the four layout questions just this one is answered with true; the other three have to
    // stay false so that the answers agree on a single layout.
    bool isLayoutSuperposed() override { return true; }
    bool isLayoutJuxtaposed() override { return false; }
    bool isLayoutMixedJuxtaposed() override { return false; }
    bool isLayoutMixedSuperposed() override { return false; }
    bool getUsePlaceholders() override { return false; }
    // This answer to the container interface is separate from the backgroundColour field, which
    // starts as white. Setting the strip's background colour does not alter what is returned here.
    juce::Colour getBackgroundColor() override { return juce::Colours::transparentWhite; }
    float getOpacity() override { return 1.0f; }
    bool getOpacityProgressive() override { return false; }
    int getForemost() override { return 0; }
    void setForemost(int) override {}
    void setViewVisible(int, int) override {}
    void setViewAllBuffersVisible(int, int) override {}
    // With a single view there is nothing to search: the answer is 0 for whatever component is
    // passed, so it cannot serve as a test of membership.
    int getIndexOfView(juce::Component*) override { return 0; }
    void updateContainer(bool, bool) override {}
    void containerRefresh(int, bool, bool) override {}
    void refresh() override {}
    // No listener is offered through this interface, so code that asks its container for one has
    // to cope with null. The owner has its own getEditorListener for that purpose.
    DralEditorListener* getDralListener() override { return nullptr; }
    juce::MouseListener* getCurrentToolListener() override { return nullptr; }
    double getToolInterval() override { return 0.0; }
    bool getCursorFollowMouse() override { return false; }
    // Editors are not made through the container interface here: the request yields null, and the
    // one editor is the member the strip owns.
    DralEditor* createEditor(void*, void*, _dral_guiInterface*) override { return nullptr; }
    bool isRangeRulerGridVisible() override { return false; }
    bool isRangeRulerVisible() override { return false; }
    int getRangeRulerSize() override { return 0; }
    bool isDomainRulerGridVisible() override { return false; }
    DralTypes::time_unit_type getDomainRulerTimeUnit() override { return DralTypes::time_seconds; }
    void getRegionSelectionBounds(double* start, double* end) override;
    juce::Colour getRegionSelectionColor() override { return juce::Colours::white; }
    bool getRegionSelectionVisible() override { return false; }
    bool doRegionSelection(juce::Component*) override { return false; }

private:
    void report();
    void reportWhole();
    void clearTimesAndIndexes();
    void edgesFromTimes();
    // The edges and the drawn selection where the region's times put them.
    void placeSelection();
    void timesFromEdges();
    void snapTimes();
    void scaleTimes(double factor);
    void setCursorShown(bool resize);

    RegionScrollbarOwner* owner;
    juce::Image backgroundImage;
    bool needsRedraw = false;
    juce::Colour backgroundColour{juce::Colours::white};
    juce::Colour foregroundColour{juce::Colours::transparentBlack};
    juce::Colour selectionColour{juce::Colours::lightblue};
    std::unique_ptr<DralEditor> backgroundEditor;
    // -1 stands for no position, as it does for the times and indexes below; 0 would be a real
    // place on the strip.
    int leftEdge = -1, rightEdge = -1;
    double startTime = -1.0, endTime = -1.0;
    int startIndex = -1, endIndex = -1;
    // Starts with no width and outside the strip, so nothing of it can show before a region is
    // placed.
    juce::Rectangle<int> selection{-1, -1, 0, 0};
    bool moving = false, resizingLeft = false, resizingRight = false;
    bool directionDecided = false, verticalDrag = false;
    int lastX = -1, lastY = -1;
    // Emptiness is a flag of its own, not derived from the -1 values, so code that clears or sets
    // the region has to keep both in step.
    bool empty = true;
    bool narrow = false;
    double narrowStart = -1.0, narrowEnd = -1.0;
    bool resizeCursor = false;
    bool drawDomainBounds = false;
};

// Joins the strip and its ruler in one component and answers the ruler's questions as its owner.
// It is a window holder in its own right, separate from the strip, which is one too.
class RegionScrollbarContainer : public juce::Component,
                                 public EditorDomainRulerOwner,
                                 public DomainWindowHolder,
                                 public SpectrumRoutable
{
public:
    explicit RegionScrollbarContainer(RegionScrollbarOwner* owner);
    ~RegionScrollbarContainer() override;
    SpectrumRouteKind getSpectrumRouteKind() const override
    {
        return SpectrumRouteKind::regionContainer;
    }

    void resized() override;
    void paint(juce::Graphics& g) override;
    void setBackgroundColor(juce::Colour c);
    void setForegroundColor(juce::Colour c);
    void setDomainRulerVisible(bool visible);
    // The strip and its ruler stand over the band axis of the views under them: this far
    // from the container's left and right sides.
    void setBandAxis(int left, int right);
    juce::BorderSize<int> getBandAxis() const { return axis; }
    bool isDomainRulerVisible() const { return rulerVisible; }
    void refresh(double step, double duration);
    // Both getters lend a pointer; the container goes on owning the strip and the ruler.
    RegionScrollbar* getScrollbar() const { return strip.get(); }
    EditorDomainRuler* getRuler() const { return ruler.get(); }

    // ---- EditorDomainRulerOwner: the whole of the strip's editor, unzoomed
    const DomainWindow& domainWindow() override;
    bool isVertical() override { return false; }
    juce::Colour getBackgroundColor() override { return juce::Colours::white; }
    void containerRefresh(int, bool, bool) override {}
    DralEditorListener* getDralListener() override;
    void addEditorContainerListener(EditorContainerListener*) override {}
    bool isDomainRulerOnTop() override { return false; }
    // This overload without arguments comes from the ruler owner interface and does nothing. The
    // one taking step and duration is a different method, so dropping the arguments at a call
    // silently drops the update.
    void refresh() override {}

private:
    // Members are destroyed in reverse order of declaration, so unless they are reset earlier the
    // ruler goes before the strip. Keep that order if the ruler comes to depend on the strip.
    std::unique_ptr<RegionScrollbar> strip;
    std::unique_ptr<EditorDomainRuler> ruler;
    RegionScrollbarOwner* owner;
    bool rulerVisible = true;
    // A default border is zero on all sides, so the strip and ruler have no inset until
    // setBandAxis gives one.
    juce::BorderSize<int> axis;
    juce::Colour background{juce::Colours::white};
};

// The factory kind the strip uses for a record name: its own tests, in order;
// empty when none matches ("fvec" among them).
juce::String regionScrollbarEditorKind(const juce::String& recordName);
