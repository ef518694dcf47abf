#pragma once

#include "editors/framework/container/ContainerLayout.h"
#include "editors/framework/container/ContainerParts.h"
#include "editors/framework/core/DomainWindow.h"
#include "editors/framework/core/DralEditor.h"
#include "editors/framework/core/WindowAsk.h"
#include "editors/framework/widgets/DralIndexChooser.h"
#include "editors/framework/widgets/EditorDomainRuler.h"
#include "editors/framework/widgets/EditorResizerBar.h"
#include "editors/framework/tools/EditorTool.h"

#include <functional>
#include <memory>
#include <vector>

class EditorDomainScrollbar;
class EditorRangeRuler;
class EditorTabbedContainer;
class EditorToolbar;
struct DralPropertyValue;
struct DralViewProperty;

class EditorContainer;

// Told when the play cursor of a container moves or shows. A listener deleted while
// registered takes itself off its containers.
class CursorListener
{
public:
    CursorListener() = default;
    // A copy is registered nowhere.
    CursorListener(const CursorListener&) {}
    CursorListener& operator=(const CursorListener&) { return *this; }
    virtual ~CursorListener();
    virtual void cursorChanged(double time) = 0;
    virtual void cursorChanged(double time, double value) = 0;
    virtual void cursorVisibilityChanged(bool visible) = 0;

private:
    friend class EditorContainer;
    juce::Array<EditorContainer*> cursorSources;
};

// Hosts the views of one panel with their rulers, domain scroll bar, toolbar, tabs, split
// bars and mouse tools, and keeps the shared domain window of the views.
class EditorContainer : public juce::Component,
                        public DralContainer,
                        public ScrollZoomListener,
                        public EditorToolListener,
                        public EditorResizerListener,
                        public TabbedContainerOwner,
                        public EditorDomainRulerOwner,
                        public DomainWindowHolder
{
public:
    explicit EditorContainer(DralEditorListener* listener);
    ~EditorContainer() override;

    // ---- juce::Component
    void mouseDown(const juce::MouseEvent&) override {}
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // ---- construction and widgets
    void InitContainer();
    void initRangeRuler();
    void initEditorDomainRuler();
    void InitToolbar();
    void createDomainScrollbar();
    void removeDomainScrollbar();
    // Made by the registered chooser factory; none without one.
    void InitIndexChooser();
    void InitTools();
    void deleteEditorsAndReplacements();
    void notifyEditorContainerListeners();

    // ---- tools
    void setTool(DralTypes::tool_name tool);
    juce::MouseListener* getCurrentToolListener() override { return currentToolListener; }
    EditorTool* getCurrentTool() { return currentToolListener; }
    DralTypes::tool_name getCurrentToolName() const { return currentTool; }
    double getToolInterval() override { return toolInterval; }
    void setToolInterval(double interval) { toolInterval = interval; }
    DralEditor* getCurrentEditor();

    // ---- images
    juce::Image getInterfaceImage(DralTypes::interface_name name);
    juce::Image getToolImage(DralTypes::tool_name tool);
    void InitToolbarImages();
    int getContainerTextWidth(juce::String text, juce::Font font);

    // ---- part properties
    void setCursorColor(juce::Colour colour);
    void setDomainScrollbarColor(bool useColour, juce::Colour colour);
    void setDomainScrollbarVisible(bool visible);
    void setDomainScrollbarSize(int size);
    void setRangeRulerVisible(bool visible);
    void setRangeRulerSize(int size);
    void setRangeRulerGridVisible(bool visible);
    void setDomainRulerVisible(bool visible);
    void setDomainRulerPosition(bool onTop);
    void setDomainRulerTimeUnit(DralTypes::time_unit_type unit);
    void setDomainRulerGridVisible(bool visible);
    void setDomainRulerShowJustBounds(bool justBounds);
    void setDomainRulerSize(int size);
    void setDomainRulerForegroundColor(juce::Colour c);
    void setDomainRulerBackgroundColor(juce::Colour c);
    void setDomainRulerDashesVisible(bool visible);
    void setDomainRulerTimeUnitVisible(bool visible);
    void setIndexChooserVisible(bool visible);
    void setIndexChooserPosition(DralTypes::position_type position);
    void setIndexChooserSize(int size);
    void setIndexChooserShape(DralTypes::indexchooser_shape shape);
    void setIndexChooserListener(IndexChooserListener* chooserListener);
    void setIndexChooserRange(int first, int count);
    void setIndexChooserForegroundColor(juce::Colour c);
    void setIndexChooserBackgroundColor(juce::Colour c);
    juce::Colour getIndexChooserBackground() const;
    juce::Colour getIndexChooserForeground() const;
    void refreshIndexChooser();
    void setBuffersSummaryVisible(juce::Component* editor, bool visible);
    void setBuffersInfoVisible(juce::Component* editor, bool visible);
    void setToolbarVisible(DralTypes::toolbar_visibility visibility);
    void setToolbarPosition(DralTypes::position_type position);
    void setToolbarSize(int size);
    void setToolbarBackgroundColor(juce::Colour c);
    void setUsePlaceholders(bool use);
    // Collapses or opens a retractable toolbar; the toolbar calls it on mouse exit and enter.
    void setToolbarRetracted(bool retracted);
    // The parts around the views: the ones shown, and another value shown whole. Each part
    // that differs is shown; when one that takes room changed, the container lays itself out
    // once and its views draw their whole picture at their new size. A tool bar set open or
    // retractable starts open or collapsed.
    const ContainerParts& getParts() const { return parts; }
    void showParts(const ContainerParts& asked);
    // Every view draws its whole picture at its next paint, at the size it then has.
    void drawViewsAnew();
    // Every view draws its pictures again, now, from what it holds.
    void redrawViews();
    bool isToolbarRetracted() const { return parts.toolbarRetractable; }
    DralTypes::toolbar_visibility getToolbarVisibility() const { return parts.toolbarVisibility; }
    DralTypes::position_type getToolbarPosition() const { return parts.toolbarPosition; }

    // ---- editor creation and layouts
    DralEditor* createEditor(void* dataObject, void* dataHandle,
                             _dral_guiInterface* record) override;
    void createMultiEditor(juce::Array<DralEditor*> views);
    void createSuperposedMultiEditor(juce::Array<DralEditor*> views);
    void createJuxtaposedMultiEditor(juce::Array<DralEditor*> views);
    void createMixedJuxtaposedMultiEditor(juce::Array<DralEditor*> views);
    void createMixedSuperposedMultiEditor(juce::Array<DralEditor*> views);
    void appendEditor(DralEditor* view, bool notify);
    void insertEditor(int index, DralEditor* view);
    void replaceEditor(int index, DralEditor* oldView, DralEditor* newView);
    void removeEditor(juce::Component* view, bool notify);
    void changeViewName(int index, juce::String name);
    void setViewName(int index, juce::String name);
    void clearEditors(bool refresh);
    void clearEditorsExceptedIndex(int keep, bool refresh);
    void setLayout(DralTypes::layout_type layout, juce::Array<float> sizes);
    void setMixedJuxtaposedLayout(juce::Array<float> sizes);
    void setMixedSuperposedLayout(juce::Array<float> sizes);
    void setOrientation(DralTypes::orientation_type orientation);
    int getNumSuperposedEditors();
    int getNumSuperposedEditors(juce::Array<DralEditor*> views);
    int getNumJuxtaposedVisibleEditors();

    // ---- tabs, juxtaposed sizes and split bars
    void initTabbedContainer();
    void refreshTabbedContainer();
    void currentTabChanged(int tabIndex) override;
    void removeTab(int index) override;
    void appendNewTab() override;
    void setOpacity(int index, float opacity) override;
    void setSoloView(int index) override;
    void initJuxtaposedEditorsSizes(juce::Array<float> sizes);
    void findJuxtaposedEditorsSizes();
    int getEditorsVisibleSize();
    void initSplitBars();
    void removeSplitBars();
    void addSplitBars();
    void clearSplitBars();
    int getBarCurrentPosition(EditorResizerBar* bar) override;
    void setBarPosition(EditorResizerBar* bar, int position) override;
    void endResizing(EditorResizerBar* bar) override;
    void resizerDoubleClicked(EditorResizerBar*) override {}
    void cursorChanged(juce::MouseCursor::StandardCursorType type) override;
    void outputSplit();
    void setTabsBarBackgroundColor(juce::Colour c);
    void setTabsVisible(bool visible);
    void setTabsSize(int size);
    void setTabsPosition(bool position);
    void setSplit(juce::Array<float> sizes);
    void setSplitVisible(bool visible);
    void setSplitSize(int size);
    void setSplitHighlight(bool highlight);

    // ---- geometry and painting
    void initCursorOffscreen();
    void initHighlightOffscreen();
    juce::Image getCursorOffscreen() { return cursorOffscreen; }
    juce::Image getHighlightOffscreen() { return highlightOffscreen; }
    void setColorShades(juce::Colour c);
    void setOpacity(float o);
    void setSplitColor(bool flag, juce::Colour c);
    juce::Colour getDomainScrollbarColor();
    void setForemost(int view) override;
    void setForemost(DralEditor* view);
    int getForemost() override { return foremost; }
    juce::String getOrientation() { return isVertical() ? "vertical" : "horizontal"; }
    void objectChanged(int view, DralTypes::change_type change);
    void updateContainer(bool relayout, bool keepDomain) override;
    bool hasEditors() { return !editors.isEmpty(); }
    void* getEditorObject(int index);
    int getIndexOfView(juce::Component* c) override;
    DralEditor* getFirstSuperposedEditor();

    // ---- domain, zoom and scroll
    bool alignEditors(bool keepDomain);
    void setDomainBounds(double min, double max) override;
    void setDomainCenter(double center, double range);
    // Windows asked of the domain, resolved in order from the window shown on the extent
    // and shown: a window other than the whole extent then stays through changes of the
    // data (auto domain bounds off) until the next ask.
    WindowAsks::Shown showWindowAsks(const WindowAsks& asks);
    // A window asked before the views measure the extent it is resolved on (their data has
    // not come): held, after those held before it, until showHeldWindowAsks.
    void holdWindowAsk(const WindowAsk& ask) { heldWindowAsks.add(ask); }
    bool holdsWindowAsks() const { return !heldWindowAsks.empty(); }
    // The asks held, shown as if they were asked now; nothing is held after.
    WindowAsks::Shown showHeldWindowAsks();
    // The asks held go unshown (the extent was measured anew).
    void dropHeldWindowAsks() { heldWindowAsks.clear(); }
    void setDomain(double min, double max);
    void setDomainMin(double x);
    void setDomainMax(double x);
    void scrollBarMoved(double start) override;
    void incrementXZoom(int steps) override;
    void incrementXZoomFixedPoint(int steps, int pixel) override;
    void setZoom(double z) override;
    void setDefaultZoom(bool fitContent) override;
    void setZooming(bool isZoomingNow, bool bounds) override;
    void ZoomChanged(double) override;
    void containerRefresh(int view, bool redrawBackground, bool redrawRangeRuler) override;
    double getRangeMin() { return window.extentStart(); }
    void setRangeMax(double x) override { window.extentMax = x; }
    double getVisibleMin() override;
    double getVisibleMax() override;
    double getVisibleRange();
    void getHorizontalRange(double* min, double* max);
    bool isForemost(DralEditor* view);
    void alignViewBounds();
    void updateDomainScrollbar(bool flag);
    void refreshDomainScrollbar();
    // Value bounds of the addressed views (negative: all) around a centre; -1 picks the value
    // at the middle pixel of the value axis, a range of -1 the visible value range.
    void setViewCenter(int index, double center, double range);

    // ---- queries
    bool isLayoutSuperposed() override { return layout == DralTypes::layout_superposed; }
    bool isLayoutJuxtaposed() override { return layout == DralTypes::layout_juxtaposed; }
    bool isLayoutMixedJuxtaposed() override { return layout == DralTypes::layout_mixed_juxtaposed; }
    bool isLayoutMixedSuperposed() override { return layout == DralTypes::layout_mixed_superposed; }
    DralTypes::layout_type getLayout() const { return layout; }
    bool isVertical() override { return parts.orientation == DralTypes::orientation_vertical; }
    bool getUsePlaceholders() override { return usePlaceholders; }
    float getOpacity() override { return opacity; }
    bool getOpacityProgressive() override { return opacityProgressive; }
    juce::Colour getBackgroundColor() override { return backgroundColor; }
    juce::Colour getRegionSelectionColor() override { return regionSelectionColor; }
    bool getRegionSelectionVisible() override { return regionSelectionVisible; }
    bool isRangeRulerVisible() override { return parts.rangeRulerVisible; }
    bool isRangeRulerShown() override;
    int getViewBoundsIndent(bool maximum) override;
    int getRangeRulerSize() override { return parts.rangeRulerSize; }
    bool isRangeRulerGridVisible() override { return parts.rangeRulerGridVisible; }
    DralTypes::time_unit_type getDomainRulerTimeUnit() override
    {
        return parts.domainRulerTimeUnit;
    }
    bool isDomainRulerGridVisible() override { return parts.domainRulerGridVisible; }
    bool isDomainRulerOnTop() override { return parts.domainRulerOnTop; }
    double getCursorTime() override { return cursorTime; }
    // The cursor time of a cursor that was never placed: such a cursor is neither drawn
    // nor grabbed.
    static constexpr double unplacedCursorTime = -1.0;
    bool isCursorPlaced() const { return cursorTime != unplacedCursorTime; }
    double getCursorValue() override { return cursorValue; }
    bool getCursorFollowMouse() override { return cursorFollowMouse; }
    void setForemostSelectionVisible(bool v) override { foremostSelectionVisible = v; }
    bool isForemostSelectionVisible() override { return foremostSelectionVisible; }
    bool isHighlightDisplayOptimized() override { return highlightDisplayOptimized; }
    DralEditorListener* getDralListener() override { return listener; }
    void outputViewAtoms(int view, int count, EditorAtom* atoms) override;
    void refresh() override { repaint(); }
    void addEditorContainerListener(EditorContainerListener* l) override;
    bool isViewVisible(int index) override;
    juce::Colour getViewForegroundColor(int index) override;

    // ---- per-view settings; a negative index addresses every view, others are clamped
    void setViewVisible(int index, int visible) override;
    void setViewAllBuffersVisible(int index, int visible) override;
    void setViewForegroundColor(int index, juce::Colour c);
    void setViewBackgroundColor(int index, juce::Colour c);
    void setViewStaveColor(int index, juce::Colour c);
    void setViewHighlightColor(int index, juce::Colour c);
    void setViewHighlightMode(int index, juce::String mode);
    void setViewColorMode(int index, juce::StringArray words);
    void setViewColorPattern(int index, juce::Array<juce::Colour> colours, juce::StringArray names);
    void setViewColorGradientBounds(int index, juce::Colour from, juce::Colour to);
    void setViewForegroundColorGradient(int index, bool gradient);
    void setViewOpacity(int index, float value);
    void setViewBuffersOpacity(int index, float value);
    void setViewForemost(int index, int value);
    void setViewLayout(int index, juce::String viewLayout);
    void setViewMixedLayoutGroup(int index, juce::String group);
    void setViewOrientation(int index, DralTypes::vieworientation_type o);
    void setViewShape(int index, juce::String shape);
    void setViewMode(int index, juce::String mode);
    void setViewLineThickness(int index, int value);
    void setViewPointDiameter(int index, double value);
    void setViewForemostVisibleBuffer(int index, int buffer);
    void setViewVisibleBufferIndices(int index, bool all, juce::Array<int> list);
    void setViewInactiveBufferIndices(int index, bool all, juce::Array<int> list);
    void setViewVisibleIndexes(int index, bool all, juce::Array<int> list);
    void setViewWeights(int index, juce::Array<double> values);
    void setViewHighlightedIndexes(int index, juce::Array<int> list, int mode);
    void setViewParameterColumnNames(int index, juce::StringArray names, juce::Array<int> columns);
    void setViewParameterColumn(int index, juce::String name, int column, juce::String kind);
    void setViewParameterDefault(int index, juce::String name, double value);
    void setViewParameterDataRange(int index, int column, juce::String name, double lo, double hi);
    void setViewParameterDisplayRange(int index, int column, juce::String name, double lo,
                                      double hi);
    void setViewParameterAutoDisplayRange(int index, int column, juce::String name,
                                          DralTypes::param_autorange_mode mode);
    void setViewLinkedViewIndex(int index, int linked);
    void setViewLinkedViewName(int index, juce::String name);
    void setViewSelection(int index, juce::Array<int> selection, bool notify);
    void setViewSelection(int index, juce::Array<int> selection, bool notify, juce::String name);
    void setViewSelectionBounds(int index, double from, double to);
    void setViewStep(int index, double value);
    void setViewOffset(int index, double value);
    void setViewMin(int index, double value);
    void setViewMax(int index, double value);
    void setViewBounds(int index, double a, double b);
    void setViewBoundsToContent(int index);
    void setViewBoundsDefault(int index);
    void setViewAutoBounds(int index, DralTypes::autobounds_mode mode);
    void setViewAutoBounds(int index, DralTypes::autobounds_mode mode,
                           DralEditorAutoBoundsListener* l);
    void setViewDepth(int index, juce::Array<double> values);
    void setViewDrawMean(int index, bool value);
    void setViewFontSize(int index, int size);
    void setViewFontStyle(int index, juce::Font::FontStyleFlags style);
    void setViewDrawNames(int index, bool value);
    void setViewDrawViewName(int index, bool value);
    void setViewDrawDomainBounds(int index, bool value);
    void setViewDrawBounds(int index, bool value);
    void setViewHeaderVisible(int index, DralTypes::header_visibility v);
    void setViewHeaderFontStyle(int index, juce::Font::FontStyleFlags style);
    void setViewHeaderBackgroundColor(int index, juce::Colour c);
    void setViewHeaderForegroundColor(int index, juce::Colour c);
    void setViewHeaderBorderColor(int index, juce::Colour c);
    void setViewGridVisible(int index, int visible);
    void setViewGridColor(int index, juce::Colour c);
    void setViewDomainAlignGroup(int index, juce::String name);
    void setViewHideWhenNotForemost(int index, int value);
    void setViewValues(int index, int count, EditorAtom* atoms);
    void addViewValues(int index, int count, EditorAtom* atoms);
    void deleteViewValues(int index, int count, EditorAtom* atoms);
    void setViewScrollbarsVisible(int index, bool visible);
    void setViewToolbarVisible(int index, DralTypes::toolbar_visibility v);
    // One row of the view-property table with its values read, on the addressed views.
    void setViewProperty(int index, const DralViewProperty& property,
                         const DralPropertyValue& value);
    void setAlignViewBounds(int value);
    void setAutoDomainBounds(int value);
    void viewBoundsToContent(int index);
    void getCurrentMaxViewBounds(double* min, double* max);
    juce::String getTabName(int index);

    // ---- play cursor and region selection
    void addCursorListener(CursorListener* l);
    void removeCursorListener(CursorListener* l);
    void moveCursor(double time) override;
    void moveCursor(double time, double value) override;
    void setCursorSelected(bool selected) override;
    bool isMouseOnCursor(int x, int y, juce::Component* view) override;
    void setCursorVisible(int visible) override;
    void setCursorSize(int size);
    void setCursorShape(DralTypes::cursor_shape shape);
    void setCursorFollowMouse(int follow) { cursorFollowMouse = follow == 1; }
    void notifyCursorListeners(double time);
    void notifyCursorListeners(double time, double value);
    void notifyCursorListeners(bool visible);
    void paintCursor(juce::Graphics& g);
    void startRegionSelection(double time, bool extend) override;
    void setRegionSelection(double anchor, double current) override;
    void endSelectionRegion() override;
    void deselectRegion() override;
    bool isRegionSelected() const { return regionSelected; }
    void getRegionSelectionBounds(double* start, double* end) override;
    void setRegionSelectionBounds(double start, double end);
    void setRegionSelectionColor(bool automatic, juce::Colour c);
    void setRegionSelectionVisible(int visible);
    bool doRegionSelection(juce::Component* view) override;

    // ---- host events: points in container pixels, the host's modifiers
    int setMouseDown(int x, int y, juce::ModifierKeys mods);
    int setMouseDrag(int x, int y, juce::ModifierKeys mods);
    int setMouseDragDelta(int dx, int dy, juce::ModifierKeys mods);
    int setMouseUp(int x, int y, juce::ModifierKeys mods);
    int setMouseEnter(int x, int y, juce::ModifierKeys mods);
    int setMouseMove(int x, int y, juce::ModifierKeys mods);
    int setMouseExit(int x, int y, juce::ModifierKeys mods);
    int setMouseWheel(int x, int y, juce::ModifierKeys mods, double deltaX, double deltaY);
    int setMouseDblClick(int x, int y, juce::ModifierKeys mods);
    bool setKeyPressed(long keyCode, long character, juce::ModifierKeys mods);
    // Hit test that works on a container never put on screen.
    using juce::Component::getComponentAt;
    juce::Component* getComponentAt(int x, int y);
    void checkModifiersChange(juce::ModifierKeys mods);
    void outputKey(bool isModifier, DralTypes::modifier_key key, int keyCode, bool down);
    void setKeyOutput(int value) { keyOutput = value; }

    // ---- changed-property reports: keys of the settings that differ from their defaults
    juce::StringArray getChangedContainerProperties();
    juce::StringArray getChangedDomainScrollbarProperties();
    juce::StringArray getChangedTabsProperties();
    juce::StringArray getChangedRulerProperties();

    // ---- views edge to edge with other containers of the same parent, one above another:
    // each leaves blank beside its views what the others' parts take there.
    void alignViewsWith(EditorContainer* other);
    // How far its views lie from its edges for the parts it shows, blank padding aside.
    juce::BorderSize<int> getViewInsets() const;
    juce::BorderSize<int> getPadding() const { return applied.padding; }

    // ---- state read by the widgets and the tests
    int getNumEditors() const { return editors.size(); }
    DralEditor* getEditor(int index) const { return editors[index]; }
    const juce::Array<DralEditor*>& getEditors() const { return editors; }
    EditorTabbedContainer* getTabbedContainer() const { return tabbedContainer.get(); }
    EditorToolbar* getToolbar() const { return toolbar.get(); }
    EditorDomainScrollbar* getDomainScrollbar() const { return domainScrollbar.get(); }
    EditorDomainRuler* getDomainRuler() const { return domainRuler.get(); }
    EditorRangeRuler* getRangeRuler() const { return rangeRuler.get(); }
    juce::Component* getJuxtaposedGroup() const { return juxtaposedGroup.get(); }
    int getNumSplitBars() const { return static_cast<int>(splitBars.size()); }
    EditorResizerBar* getSplitBar(int index) const;
    const juce::Array<float>& getJuxtaposedSizes() const { return juxtaposedSizes; }
    const juce::Array<float>& getRequestedJuxtaposedSizes() const
    {
        return requestedJuxtaposedSizes;
    }
    const juce::Array<EditorContainerListener*>& getContainerListeners() const
    {
        return containerListeners;
    }
    bool isDomainScrollbarVisible() const { return parts.domainScrollbarVisible; }
    int getDomainScrollbarSize() const { return parts.domainScrollbarSize; }
    bool isDomainRulerVisible() const { return parts.domainRulerVisible; }
    int getDomainRulerSize() const { return parts.domainRulerSize; }
    bool isTabsVisible() const { return parts.tabsVisible; }
    int getTabsSize() const { return parts.tabsSize; }
    bool getTabsPosition() const { return parts.tabsPosition; }
    int getToolbarSize() const { return parts.toolbarSize; }
    int getSplitSize() const { return splitSize; }
    bool isSplitVisible() const { return splitVisible; }
    bool isIndexChooserVisible() const { return parts.indexChooserVisible; }
    // The chooser exists and is shown: what every offset of the layout follows.
    bool isIndexChooserShown() const { return indexChooserCounts(); }
    DralIndexChooser* getIndexChooser() const { return indexChooser.get(); }
    bool isBuffersSummaryVisible() const { return buffersSummaryVisible; }
    bool isBuffersInfoVisible() const { return buffersInfoVisible; }
    juce::Component* getBuffersSummaryEditor() const { return buffersSummaryEditor.getComponent(); }
    juce::Component* getBuffersInfoEditor() const { return buffersInfoEditor.getComponent(); }
    int getIndexChooserSize() const { return parts.indexChooserSize; }
    DralTypes::position_type getIndexChooserPosition() const { return parts.indexChooserPosition; }
    bool isCursorVisible() const { return cursorVisible; }
    int getCursorSize() const { return cursorSize; }
    DralTypes::cursor_shape getCursorShape() const { return cursorShape; }
    bool isCursorSelected() const { return cursorSelected; }
    int getRegionDragEdge() const { return regionDragEdge; }
    bool isRegionExtending() const { return regionExtending; }
    bool isRegionSelectionColorAuto() const { return regionSelectionColorAuto; }
    juce::Component* getPressedComponent() const { return pressedComponent.get(); }
    juce::Component* getHoveredEditor() const { return hoveredEditor.get(); }
    bool isMouseOverToolbar() const { return mouseOverToolbar; }
    juce::Colour getCursorColor() const { return cursorColor; }
    juce::Colour getCursorColorDark() const { return cursorColorDark; }
    juce::Colour getCursorColorBright() const { return cursorColorBright; }
    bool isZoomingBounds() const { return zoomingBounds; }
    int getViewBoundsAligned() const { return viewBoundsAligned; }
    void setViewBoundsAlignedFlag(int v) { viewBoundsAligned = v; }
    int getAutoDomainBounds() const { return autoDomainBounds; }
    void setAutoDomainBoundsFlag(int v) { autoDomainBounds = v; }
    // Whether the views of the foremost view's group give the domain's extent also while
    // hidden: an axis that one view's data measures stays whichever views are shown.
    bool getExtentOfHiddenViews() const { return extentOfHiddenViews; }
    void setExtentOfHiddenViews(bool v) { extentOfHiddenViews = v; }

private:
    // One part written into the value and shown.
    template <typename T> void showPart(T ContainerParts::*member, T value)
    {
        ContainerParts p = parts;
        p.*member = value;
        showParts(p);
    }
    // Tab of a view, or of the juxtaposed group; -1 when none.
    int tabIndexOf(juce::Component* content);
    void addTabFor(juce::Component* content, const juce::String& name, juce::Colour colour,
                   int position);
    void removeTabAt(int tabIndex);
    void placeInTabArea(DralEditor* view, bool useTabbedContainerSize);
    void placeToolbarRelative();
    void deleteTabbedContainer();
    void ensureTabbedContainer();
    void ensureJuxtaposedGroup();
    juce::Component* splitParent();
    void rebuildSplitBars();
    bool groupHoldsViews();
    void reapplyJuxtaposedSizes();
    void addJuxtaposedTab();
    void removeJuxtaposedTab();
    void tabNewViews(const juce::Array<DralEditor*>& views, bool superposedOnly);
    void startJuxtaposedSizes();
    void tabNewView(DralEditor* view, int position, int front);
    void juxtaposeNewView(DralEditor* view);
    void groupNewView(DralEditor* view);
    int untabView(DralEditor* view);
    void tabReplacement(DralEditor* view, int position);
    void leaveJuxtaposedGroup(juce::Component* view);
    void untabRemovedView(juce::Component* view, bool lastTab);
    void refreshBuffersEditor();
    juce::String relayoutTabName(DralEditor* view);
    juce::Colour relayoutTabColour(DralEditor* view);
    int superposedBefore(int index);
    int tabSideCode(bool fresh);
    // The tab bar on the side its rule gives.
    void showTabSide();
    bool isShown(DralEditor* view);
    bool isSuperposedGroup(DralEditor* view) { return view->getMixedLayoutGroup() == "superposed"; }
    bool isJuxtaposedGroup(DralEditor* view) { return view->getMixedLayoutGroup() == "juxtaposed"; }
    // The foremost view, or null when the index names none.
    DralEditor* foremostView();
    void unionViewBounds();
    void notifyDomain(double min, double max);
    void scrollbarUpdate();
    void offscreens();
    void deactivateView(int index);
    void reportForemost();
    // Per-view addressing: the views an index names and the index reported on.
    juce::Array<DralEditor*> addressed(int index, int& reported);
    // Applies a change to the addressed views; returns the index reported on.
    int forEachAddressed(int index, const std::function<void(DralEditor*)>& change);
    // The same, then refreshes the reported view (or all) with dirty backgrounds.
    void changeViews(int index, bool rebuildImages, const std::function<void(DralEditor*)>& change);
    void valueBoundsChanged(int reported, bool highlight);
    // After a change to what the views show of their data: relayout keeping the domain.
    void viewDataChanged(int reported, bool highlight);
    // The step or offset of the addressed views, then a relayout.
    void setViewDomainMapping(int index, double value, double DralEditor::*field,
                              void (DralEditor::*set)(double));
    void redrawViewCompletely(DralEditor* view);
    bool isSuperposedLike(DralEditor* view);
    // Host events.
    juce::MouseEvent makeEvent(juce::Component* target, int x, int y, juce::ModifierKeys mods,
                               juce::Time eventTime, juce::Point<int> down, juce::Time downTime,
                               bool dragged);
    int dragTo(int x, int y, juce::ModifierKeys mods, juce::Time now);
    int leaveView(juce::Component* target, int x, int y, juce::ModifierKeys mods, juce::Time now,
                  bool oldViewCoordinates);
    int leaveToolbar(const juce::MouseEvent& e, int result);
    int leaveOthers(const juce::MouseEvent& e, bool textField, bool resizer, bool rowsToolbar,
                    bool tabButton);
    int toolState() const;
    // Sizes a container-sized picture (at the offscreen scale) and clears it; false when
    // disabled or the container has no size.
    bool clearOffscreen(juce::Image& image, bool enabled);
    // Shows or removes a side editor (buffers summary or info) held in a slot.
    void setSideEditorVisible(juce::Component::SafePointer<juce::Component>& slot, bool& shown,
                              juce::Component* editor, bool visible);
    // Makes the chooser when missing and a factory is registered; true when there is one.
    bool ensureIndexChooser();
    // Closes the chooser's open buffers table, if any.
    void closeBuffersTables();
    // Sets the domain window and tells the listener.
    void moveDomainWindow(double min, double max);
    // After the domain window moved: scroll bar, offscreen pictures, views.
    void domainWindowMoved();
    // Hands an event of a routed view to the current tool; its state, or 0 without a tool.
    int toTool(const std::function<void(EditorTool&)>& handle);
    // The component under a point of the container, or the container itself.
    juce::Component* componentAtOrSelf(int x, int y);
    float placeholderSize() const { return usePlaceholders ? 10.0f : 0.0f; }
    bool toolbarCounts() const { return parts.toolbarVisibility > 0; }
    bool indexChooserCounts() const { return indexChooser != nullptr && parts.indexChooserVisible; }
    int toolbarExtent() const { return parts.toolbarRetractable ? 5 : parts.toolbarSize; }
    // The place of this container in its column; lays out again the others of the column
    // whose place changes.
    void alignViews();
    // Extents of the widgets around the views, shared by the layout and the cursor painting.
    using Margins = ContainerLayout::Margins;
    // What it asks to show around its views, its size, no padding.
    ContainerLayout::Sizes ownSizes() const;
    // What shows and the padding, alone or in the column of the containers it aligns with.
    ContainerLayout::Place place() const;
    ContainerLayout layoutAt(const ContainerLayout::Place& at) const;
    Margins margins() const;
    // The tab bar's depth as laid out: 0 hidden or given way.
    int tabsDepth(const Margins& m) const;
    // The tab bar lies in the views' area, where it takes room from the views.
    bool tabsInViewsArea() const;

    bool tabChangeBlocked = false;
    bool foremostSelectionVisible = true;
    juce::Array<EditorContainer*> alignedWith;
    // The place its last layout applied.
    ContainerLayout::Place applied{};
    juce::Array<EditorContainerListener*> containerListeners;
    juce::Array<CursorListener*> cursorListeners;
    bool mouseOverToolbar = false;
    juce::WeakReference<juce::Component> pressedComponent, hoveredEditor, hoveredTextField,
        hoveredResizerBar, hoveredRowsToolbar, hoveredTabButton, hoveredDeleteTabButton,
        hoveredOtherComponent;
    juce::Time mouseDownTime;
    int mouseDownX = 0, mouseDownY = 0;
    int lastMouseX = 0, lastMouseY = 0;
    bool cursorOffscreenEnabled = false;
    bool highlightDisplayOptimized = false;
    float offscreenScale = 1.0f;
    int foremost = 0;
    DralEditorListener* listener;
    juce::Array<DralEditor*> editors;
    // What it shows around its views; the layout reads it.
    ContainerParts parts = ContainerParts::defaults();
    std::unique_ptr<EditorDomainScrollbar> domainScrollbar;
    std::unique_ptr<juce::Component> juxtaposedGroup;
    std::unique_ptr<EditorRangeRuler> rangeRuler;
    std::unique_ptr<EditorDomainRuler> domainRuler;
    std::unique_ptr<DralIndexChooser> indexChooser;
    std::unique_ptr<EditorTabbedContainer> tabbedContainer;
    std::unique_ptr<EditorToolbar> toolbar;
    int splitSize = 2;
    bool splitVisible = true;
    std::vector<std::unique_ptr<EditorResizerBar>> splitBars;
    juce::Array<float> juxtaposedSizes;
    juce::Array<float> requestedJuxtaposedSizes;
    DralTypes::layout_type layout = DralTypes::layout_superposed;
    bool usePlaceholders = true;
    float opacity = 0.0f;
    bool opacityProgressive = false;
    juce::Colour backgroundColor{juce::Colours::white};
    juce::Font font{10.0f, juce::Font::italic};
    double cursorTime = unplacedCursorTime;
    double cursorValue = 0.0;
    bool cursorVisible = true;
    bool cursorFollowMouse = false;
    bool cursorSelected = false;
    int cursorSize = 3;
    juce::Colour cursorColor{juce::Colours::red}, cursorColorDark, cursorColorBright;
    DralTypes::cursor_shape cursorShape = DralTypes::cursor_line;
    juce::Image cursorOffscreen, highlightOffscreen;
    bool highlightPresent = false;
    bool regionSelectionColorAuto = true;
    juce::Colour regionSelectionColor{juce::Colours::black};
    double regionSelectionStart = 0.0, regionSelectionEnd = 0.0;
    bool regionSelected = false;
    bool regionSelectionVisible = true;
    int regionDragEdge = 4;
    double regionSelectionLength = 0.0;
    bool regionExtending = false;
    bool zoomingBounds = false;
    int viewBoundsAligned = 0;
    int autoDomainBounds = 0;
    WindowAsks heldWindowAsks;
    bool extentOfHiddenViews = false;
    int keyOutput = 0;
    juce::ModifierKeys lastModifiers;
    DralTypes::tool_name currentTool = DralTypes::tool_edit;
    double toolInterval = 200.0;
    EditorTool* currentToolListener = nullptr;
    std::unique_ptr<EditorTool> editTool, drawTool, scrollZoomTool, regionTool, cursorTool,
        lockTool;
    bool buffersSummaryVisible = false;
    // Owned by the chooser, which may delete them: held weakly.
    juce::Component::SafePointer<juce::Component> buffersSummaryEditor;
    bool buffersInfoVisible = false;
    juce::Component::SafePointer<juce::Component> buffersInfoEditor;

    JUCE_DECLARE_NON_COPYABLE(EditorContainer)
};
