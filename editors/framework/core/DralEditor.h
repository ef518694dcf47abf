#pragma once

#include "editors/framework/core/DralInterfaces.h"
#include "editors/framework/core/DralUtilities.h"

#include <memory>

// Abstract base of every data editor. An editor reaches its data only through its
// gui-interface record, with its data object and data handle as the first two arguments.
// Subclasses that override one of an overloaded set (initOriginalLength, init_v_range,
// objectChanged, getSelection, ...) bring the others in with a using-declaration.
class DralEditor : public juce::Component
{
public:
    // The strip shown in place of a hidden view.
    class EditorPlaceholder : public juce::Component
    {
    public:
        EditorPlaceholder(DralEditor* owner, DralContainer* container);
        ~EditorPlaceholder() override;
        void updateColors();
        void paint(juce::Graphics& g) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;

        juce::Colour getBackground() const { return background; }
        juce::Colour getForeground() const { return foreground; }

    private:
        DralEditor* owner;
        DralContainer* container;
        juce::Font font;
        juce::Colour background, foreground, lightBevel, darkBevel;
    };

    DralEditor(void* dataObject, void* dataHandle, DralEditorListener* listener,
               DralContainer* container);
    ~DralEditor() override;

    // ---- view configuration text
    void setConfigByString(juce::String config);
    void setPropertyByString(juce::String item);
    juce::String getBasicConfigAsString();
    void setPlaceholder(bool visible);
    void setReplacement(juce::Component* component, juce::String name);
    void deleteReplacements();
    void layoutChanged(DralTypes::layout_type layout);
    void changeInterface(juce::String kind);

    // ---- drawing aids
    void createAndDrawRangeRulerBackground();
    void updateBackgroundOffscreens();
    void updateOpacityOffscreen();
    void paintOpacityBackground(juce::Graphics& g);
    void drawRegionSelection(juce::Graphics& g);
    void drawViewName(juce::Graphics& g);
    void drawViewBounds(juce::Graphics& g);
    // Whether drawViewBounds writes anything: asked, in front, and no value ruler shown.
    bool writesViewBounds();
    // Where a level view's maximum label, written in its top-left corner, ends along the
    // top; 0 when the view writes none there.
    int viewBoundsCornerEnd();
    // A readout of the pointer's place (or of a selection) along the top of a level view:
    // a label's gap past the corner label, or past the corner itself where none is written
    // (a point of the data at the view's maximum shows there), on a ground of the view's
    // colour that covers its text alone, so that no curve crosses its figures. Its left
    // edge, and the room it has up to the view's right edge.
    int cornerReadoutLeft();
    int cornerReadoutRoom() { return getWidth() - cornerReadoutLeft(); }
    // Writes a readout in g's colour: nothing in a vertical container, nor a text wider than
    // cornerReadoutRoom() (it is never cut).
    void drawCornerReadout(juce::Graphics& g, const juce::Font& readoutFont,
                           const juce::String& text);
    // The place t and value v under a pixel of the view, as they fit its readout's room.
    juce::String fittedViewCoordinates(double t, double v, const juce::Font& readoutFont);
    // A place and a value as a readout writes them whole: "37.33333 - 0.1818182".
    static juce::String coordinatesText(double t, double v);
    // A readout of a point as it fits in `room` pixels of `font`: whole ("37.33333 - 0.1818182"),
    // or in fewer figures, down to what a pixel of the view (`tSpan`, `vSpan` of the values)
    // tells apart ("37 - 0.2"); empty where not even that fits.
    static juce::String fittedCoordinates(double t, double v, double tSpan, double vSpan,
                                          const juce::Font& font, int room);
    void drawViewDomainBounds(juce::Graphics& g);
    void drawDomainRulerGrid(juce::Graphics& g);
    static juce::TextLayout getTextLayout(juce::String text, juce::Font font, juce::Colour colour,
                                          float width);

    // ---- listeners
    void addAutoBoundsListener(DralEditorAutoBoundsListener* l);
    void removeAutoBoundsListener(DralEditorAutoBoundsListener* l);
    const juce::Array<DralEditorAutoBoundsListener*>& getAutoBoundsListeners() const
    {
        return autoBoundsListeners;
    }
    void addSelectionListener(DralEditorSelectionListener* l) { selectionListeners.add(l); }
    void removeSelectionListener(DralEditorSelectionListener* l);
    void notifySelectionListenersByIndex(int view, juce::Array<int> indexes);
    void notifySelectionListenersByEvent(int view, juce::Array<void*> events);

    // ---- virtual operations
    virtual _dral_guiInterface* getInterface() = 0;
    virtual void replaceInnerEditor(juce::Component* oldEditor, juce::Component* newEditor);
    virtual void replaceObject(void* dataObject, _dral_guiInterface* record) = 0;
    virtual void reset() {}
    virtual void objectChanged(DralTypes::change_type change) = 0;
    virtual void objectChanged(DralTypes::change_type change, int from, int to) = 0;
    virtual void setDataOnset(int onset) = 0;
    virtual int getDataOnset() = 0;
    virtual juce::String getConfigAsString() { return getBasicConfigAsString(); }
    virtual void drawInfoBackground(juce::Graphics& g) = 0;
    virtual void drawHighlight(juce::Graphics&) {}
    virtual void drawHighlight(juce::Graphics&, float) {}
    virtual void paintEditor(juce::Graphics& g);
    virtual void paintEditorForeground(juce::Graphics& g, void* dataObject) = 0;
    virtual void paintEditorBackground(juce::Graphics& g) = 0;
    // What the cached picture starts from before paintEditor: transparent, or
    // the opaque layer a view paints under it anyway.
    virtual juce::Colour backgroundImageBase() { return juce::Colours::white.withAlpha(0.0f); }
    // The cached picture's pixel format: a picture with no translucent pixel
    // may be kept without alpha, which is copied, not blended, when drawn.
    virtual juce::Image::PixelFormat backgroundImageFormat() { return juce::Image::ARGB; }
    virtual void setBackgroundColor(juce::Colour c);
    virtual void backgroundColorChanged() = 0;
    virtual void setForegroundColor(juce::Colour c);
    virtual void foregroundColorChanged() = 0;
    virtual void setStaveColor(juce::Colour c);
    virtual void setColorMode(juce::StringArray words) { colorMode = words; }
    virtual void setColorPattern(juce::Array<juce::Colour> colours, juce::StringArray names);
    virtual juce::StringArray getColorPatternNames() { return colorPatternNames; }
    virtual juce::StringArray getColorMode() { return colorMode; }
    virtual void setColorGradientBounds(juce::Colour from, juce::Colour to);
    virtual void setForegroundColorGradient(bool) {}
    virtual bool getForegroundColorGradient() { return false; }
    virtual void setViewLayout(juce::String layout) { viewLayout = layout; }
    virtual juce::String getViewLayout() { return viewLayout; }
    virtual void setMixedLayoutGroup(juce::String group);
    virtual juce::String getMixedLayoutGroup() { return mixedLayoutGroup; }
    virtual void setOpacity(float value);
    virtual void setViewOpacity(float value);
    virtual void setForemost(bool value);
    virtual void setViewForemost(int index) { viewForemost = index; }
    virtual void setViewMin(double value);
    virtual void setViewMax(double value);
    virtual void setViewBounds(double min, double max);
    virtual void setViewBounds(float*, float*, int) {}
    virtual void setViewBoundsToContent() {}
    virtual void setViewBoundsDefault() {}
    virtual void setViewAutoBounds(DralTypes::autobounds_mode) {}
    virtual DralTypes::autobounds_mode getViewAutoBounds() { return autoboundsMode; }
    virtual void getViewBounds(double* min, double* max);
    virtual void setDepth(juce::Array<double> values);
    virtual bool setShape(juce::String) { return false; }
    virtual juce::String getShape() { return {}; }
    virtual bool setMode(juce::String) { return false; }
    virtual juce::String getMode() { return {}; }
    virtual void setLineThickness(int value);
    virtual void setPointDiameter(double value);
    virtual void setStep(double value) { step = value; }
    virtual void setOffset(double value) { offset = value; }
    virtual void setDrawMean(bool) {}
    virtual bool getDrawMean() { return false; }
    virtual void setDrawNames(bool) {}
    virtual bool getDrawNames() { return false; }
    virtual void setDrawViewName(bool v) { drawViewNameFlag = v; }
    virtual bool getDrawViewName() { return drawViewNameFlag; }
    virtual void setDrawViewDomainBounds(bool v) { drawViewDomainBoundsFlag = v; }
    virtual bool getDrawViewDomainBounds() { return drawViewDomainBoundsFlag; }
    virtual void setDrawViewBounds(bool v) { drawViewBoundsFlag = v; }
    virtual bool getDrawViewBounds() { return drawViewBoundsFlag; }
    virtual void setVisibleIndexes(bool, juce::Array<int>) {}
    virtual void setHighlightedIndexes(juce::Array<int>, int) {}
    virtual bool isHighlighted() { return false; }
    virtual bool isOpaque() { return false; }
    virtual void setWeights(juce::Array<double> values);
    virtual juce::Array<float> getSamples(int, bool) { return {}; }
    virtual juce::Array<float> getSamples(int, bool, double, double) { return {}; }
    virtual juce::Array<int> getVisibleIndexes() { return visibleIndexes; }
    virtual void setParameterColumnNames(juce::StringArray, juce::Array<int>) {}
    virtual void setParameterColumn(juce::String, int, juce::String) {}
    virtual void setParameterDefault(juce::String, double) {}
    virtual juce::Array<int> getParameterColumnIndexes() { return visibleIndexes; }
    virtual juce::StringArray getParameterColumnNames() { return parameterColumnNames; }
    virtual void setParameterDataRange(int, juce::String, double, double) {}
    virtual void setParameterDisplayRange(int, juce::String, double, double) {}
    virtual void getParameterDisplayRange(int, juce::String, double*, double*) {}
    virtual bool hasParameterDisplayRange(int, juce::String) { return false; }
    virtual int getNumParametersWithDisplayRange() { return 0; }
    virtual void setParameterAutoDisplayRange(int, juce::String, DralTypes::param_autorange_mode) {}
    virtual int getNumParametersWithAutoDisplayRange() { return 0; }
    virtual bool hasParameterAutoDisplayRange(int, juce::String) { return false; }
    virtual void setViewName(juce::String name);
    virtual juce::String getViewName() { return viewName; }
    virtual void setLinkedViewName(juce::String name) { linkedViewName = name; }
    virtual juce::String getLinkedViewName() { return linkedViewName; }
    virtual void setLinkedViewIndex(int index) { linkedViewIndex = index; }
    virtual int getLinkedViewIndex() { return linkedViewIndex; }
    virtual juce::Array<int> getSelection() = 0;
    virtual juce::Array<int> getSelection(juce::String) { return getSelection(); }
    virtual void setSelection(juce::Array<int> selection, bool notify) = 0;
    virtual void setSelection(juce::Array<int> selection, bool notify, juce::String)
    {
        setSelection(selection, notify);
    }
    virtual bool selectionAsRange() { return false; }
    virtual juce::Rectangle<double> getSelectionBounds() = 0;
    virtual void setSelectionBounds(double from, double to) = 0;
    virtual void deleteViewSelection() = 0;
    virtual void editorDeselectAll() = 0;
    virtual void editorSelectAll() = 0;
    virtual void hidePasteCursor() = 0;
    virtual void setHeaderVisible(DralTypes::header_visibility) {}
    virtual DralTypes::header_visibility getHeaderVisible() { return DralTypes::header_none; }
    virtual void setHeaderFontStyle(juce::Font::FontStyleFlags) {}
    virtual juce::Font::FontStyleFlags getHeaderFontStyle() { return juce::Font::italic; }
    virtual void setHeaderBackgroundColor(juce::Colour) {}
    virtual juce::Colour getHeaderBackgroundColor() { return juce::Colours::white; }
    virtual void setHeaderForegroundColor(juce::Colour) {}
    virtual juce::Colour getHeaderForegroundColor() { return juce::Colours::black; }
    virtual void setHeaderBorderColor(juce::Colour) {}
    virtual juce::Colour getHeaderBorderColor() { return juce::Colours::white; }
    virtual void setGridVisible(bool) {}
    virtual bool getGridVisible() { return false; }
    virtual void setGridColor(juce::Colour) {}
    virtual juce::Colour getGridColor() { return juce::Colours::white; }
    virtual void setScrollbarsVisible(bool) {}
    virtual bool getScrollbarsVisible() { return false; }
    virtual void setToolbarVisible(DralTypes::toolbar_visibility) {}
    virtual DralTypes::toolbar_visibility getToolbarVisible()
    {
        return DralTypes::toolbar_invisible;
    }
    virtual int getColumnHeaderHeight() { return -1; }
    virtual void setColumnHeaderHeigh(int) {}
    virtual void setFontSize(int size);
    virtual int getFontSize() { return fontSize; }
    virtual void setFontStyle(juce::Font::FontStyleFlags style) { fontStyle = style; }
    virtual juce::Font::FontStyleFlags getFontStyle() { return fontStyle; }
    virtual void setAllBuffersVisible(bool value);
    virtual juce::Array<int> getVisibleBufferIndices() { return visibleBuffers; }
    virtual void setVisibleBufferIndices(bool all, juce::Array<int> list);
    virtual juce::Array<int> getInactiveBufferIndices() { return inactiveBuffers; }
    virtual void setInactiveBufferIndices(bool all, juce::Array<int> list);
    virtual void setHideWhenNotForemost(bool v) { hideWhenNotForemost = v; }
    virtual bool getHideWhenNotForemost() { return hideWhenNotForemost; }
    virtual void setViewValues(int, EditorAtom*) {}
    virtual void addViewValues(int, EditorAtom*) {}
    virtual void deleteViewValues(int, EditorAtom*) {}
    virtual DralEditor* getParentEditor() { return parentEditor; }
    virtual void setParentEditor(DralEditor* parent) { parentEditor = parent; }
    virtual int editorGetX(double value);
    virtual int editorGetY(double value);
    virtual double editorGetInvX(double pixel);
    virtual double editorGetInvY(double pixel);
    virtual double editorGetInvXIndex(double) { return -1.0; }
    virtual void addToLocation(int x, int y, bool alt) = 0;
    virtual void commandAltInteraction(int x, int y, bool shift) = 0;
    virtual bool clickOnData(int, int) { return false; }
    virtual void startDragging(int x, int y, int dx, int dy, bool shift, bool alt) = 0;
    virtual bool isSelecting() { return selecting; }
    virtual bool isSelectingRegion() { return selectingRegion; }
    virtual bool isMovingSelection() { return movingSelection; }
    virtual bool isDrawing() { return drawing; }
    virtual void setSelectingRegion(bool v) { selectingRegion = v; }
    virtual void setSelectionRect(int x, int y, int dx, int dy) = 0;
    virtual void dragSelection(int downX, int downY, int dx, int dy, bool shift, bool alt) = 0;
    virtual void dragWithCommand(int downX, int downY, int dx, int dy) = 0;
    virtual void endSelecting() = 0;
    virtual void endSelectingRegion() = 0;
    virtual void endMovingSelection() = 0;
    virtual void endDrawing() { drawing = false; }
    virtual bool isChangingPosition() = 0;
    virtual bool changePosition(int, int, bool) { return false; }
    virtual void doubleClick(int x, int y, bool command, bool shift) = 0;
    virtual void mouseExitFromEditor(int x, int y, bool flag) = 0;
    virtual void closeInnerEditor() = 0;
    virtual DralEditor* getInnerEditor() { return nullptr; }
    virtual void initOriginalLength(bool reset, void* dataObject, double* length,
                                    double* start) = 0;
    virtual void initOriginalLength(bool reset);
    virtual void init_v_range(bool reset, void* dataObject, double* min, double* max) = 0;
    virtual void init_v_range(bool reset, DralTypes::autobounds_mode mode);
    virtual void init_v_range(bool reset) { init_v_range(reset, autoboundsMode); }
    virtual void exportAsPostScript(juce::Graphics& g);

    // ---- state read by the container, the tools and the tests
    void* getDataObject() const { return dataObject; }
    void* getDataHandle() const { return dataHandle; }
    DralContainer* getContainer() const { return container; }
    DralEditorListener* getListener() const { return listener; }
    double getViewMin() const { return viewMin; }
    double getViewMax() const { return viewMax; }
    double getViewRange() const { return viewRange; }
    double getDataMin() const { return dataMin; }
    double getDataMax() const { return dataMax; }
    double getDomainLength() const { return domainLength; }
    double getDomainStart() const { return domainStart; }
    double getStep() const { return step; }
    double getOffset() const { return offset; }
    int getLineThickness() const { return lineThickness; }
    double getPointDiameter() const { return pointDiameter; }
    float getViewOpacity() const { return viewOpacity; }
    float getOpacityValue() const { return opacity; }
    bool isForemostView() const { return foremost; }
    bool isViewVisible() const { return visible; }
    bool getAllBuffersVisible() const { return allBuffersVisible; }
    bool getAllBufferIndices() const { return allBufferIndices; }
    juce::String getDomainAlignGroup() const { return domainAlignGroup; }
    void setDomainAlignGroup(juce::String group) { domainAlignGroup = group; }
    juce::String getInterfaceName() const { return interfaceName; }
    // The caption an inner editor's title bar shows.
    void setInterfaceName(const juce::String& name) { interfaceName = name; }
    juce::Colour getBackgroundColor() const { return backgroundColor; }
    juce::Colour getForegroundColor() const { return foregroundColor; }
    juce::Colour getFixedBackground() const { return fixedBackground; }
    juce::Colour getFixedForeground() const { return fixedForeground; }
    bool hasFixedColors() const { return fixedColors; }
    juce::Colour getStaveColor() const { return staveColor; }
    juce::Colour getGradientStart() const { return gradientStart; }
    juce::Colour getGradientEnd() const { return gradientEnd; }
    juce::Array<double> getDepthMinima() const { return depthMinima; }
    juce::Array<double> getDepthMaxima() const { return depthMaxima; }
    juce::Array<double> getWeights() const { return weights; }
    juce::Font getViewFont() const { return font; }
    EditorPlaceholder* getPlaceholder() const { return placeholder.get(); }
    juce::Component* getInnerBar() const { return innerBar.get(); }
    const juce::Image& getBackgroundImage() const { return backgroundImage; }
    const juce::Image& getOpacityImage() const { return opacityImage; }
    const juce::Image& getRangeRulerImage() const { return rangeRulerImage; }
    const juce::Image& getBufferScratchImage() const { return bufferScratch; }
    bool isBackgroundImageDirty() const { return backgroundImageDirty; }
    bool isOpacityImageDirty() const { return opacityImageDirty; }
    bool isRedrawPending() const { return redrawPending; }
    void setRedrawPending(bool v) { redrawPending = v; }
    void setBuffersOpacity(float v) { buffersOpacity = v; }
    float getBuffersOpacity() const { return buffersOpacity; }
    void setForemostVisibleBuffer(int b) { foremostVisibleBuffer = b; }
    int getForemostVisibleBuffer() const { return foremostVisibleBuffer; }
    void setHighlightMode(int m) { highlightMode = m; }
    int getHighlightMode() const { return highlightMode; }
    void setViewOrientation(DralTypes::vieworientation_type o) { viewOrientation = o; }
    juce::StringArray getReplacementNames() const { return replacementNames; }
    juce::Array<juce::Component*> getReplacementComponents() const { return replacementComponents; }
    // The last editor of the inner-editor chain (this one when none is open).
    DralEditor* getLastInnerEditor();
    // Whether the container shows this view among superposed ones.
    bool isSuperposedView();

protected:
    // The container writes a few view members directly (visible flag, stored view name),
    // and so do the view-property setters.
    friend class EditorContainer;
    friend struct DralViewPropertyAccess;

    // Marks the backgrounds of the inner-editor chain dirty; returns its last editor.
    DralEditor* markChainDirty();
    // Its pictures drawn again from what it holds, whole, at its next paint: its data and
    // bounds stay as they are.
    void drawAnew();
    // The same, then asks the last editor's container to refresh.
    void refreshChain();
    // refreshChain that also marks the last editor's opacity image dirty and redraws its
    // range-ruler band.
    void refreshWalk();
    juce::Colour chainBackground();
    // Shows inner, the editor of one lane (its index), over this one under bar, with this
    // editor's background, value bounds and shape; the container lays them out anew.
    void showInnerEditor(DralEditor* inner, const juce::String& caption, int index,
                         juce::Component* bar);
    // Deletes an inner editor that was closed, and the editors it was swapped with: a
    // replaced inner editor is kept among its replacement's alternatives, not deleted.
    static void deleteInnerEditor(DralEditor* inner);
    // The data objects of all-buffers mode, null buffers skipped.
    juce::Array<void*> collectBuffers();
    // How many buffers all-buffers mode names: every buffer of the object, or the listed ones.
    int designatedBufferCount();
    bool bufferEntryValid(int entry, int count) const { return entry >= 1 && entry <= count; }
    // For resized(): marks the offscreen images dirty when their size no longer matches.
    // False when the view has no area, so there is nothing to lay out.
    bool markImagesForNewSize();
    // The frame that marks the foremost view among views laid out side by side.
    void paintForemostFrame(juce::Graphics& g);
    // The letter a key stands for, in lower case: its character, else its key code.
    static int shortcutLetter(const juce::KeyPress& key);
    // The command shortcuts the editors share: a selects all, alt+b / alt+t paste as a new
    // buffer / track, c / x copy / cut the selection bounds of `view` through `out`. True
    // when the letter is one of these, whatever the modifiers: the key is then consumed.
    bool handleSharedShortcut(int letter, const juce::ModifierKeys& mods, DralEditorListener* out,
                              int view);

    DralTypes::autobounds_mode autoboundsMode = DralTypes::autobounds_off;
    int fontSize = 10;
    juce::Font::FontStyleFlags fontStyle = juce::Font::plain;
    void* dataObject;
    void* dataHandle;
    double step = 1.0;
    double offset = 0.0;
    int lineThickness = 1;
    double pointDiameter = 5.0;
    float opacity = 0.0f;
    juce::StringArray colorMode;
    juce::String viewLayout;
    juce::String mixedLayoutGroup{"superposed"};
    float viewOpacity = 1.0f;
    double viewMin = -1.0, viewMax = 1.0;
    double viewRange = 2.0;
    double dataMin = -1.0, dataMax = 1.0;
    int viewForemost = 0;
    juce::Array<double> depthMinima, depthMaxima;
    int depthLayerCount = 0;
    double domainLength = 1.0;
    double domainStart = 0.0;
    bool foremost = false;
    bool visible = true;
    bool drawViewNameFlag = false, drawViewDomainBoundsFlag = false, drawViewBoundsFlag = false;
    bool allBuffersVisible = false;
    float buffersOpacity = 0.0f;
    int foremostVisibleBuffer = -1;
    bool allBufferIndices = true;
    juce::String domainAlignGroup{"time"};
    int highlightMode = 0;
    DralTypes::vieworientation_type viewOrientation = DralTypes::vieworientation_default;
    juce::Colour highlightColor{juce::Colours::yellowgreen};
    juce::Colour backgroundColor;
    juce::Colour foregroundColor{juce::Colours::black};
    juce::Colour contrastColor;
    juce::Colour staveColor;
    juce::Colour fixedBackground{juce::Colours::white};
    juce::Colour fixedForeground{juce::Colours::black};
    juce::Array<juce::Colour> colorPattern;
    juce::Colour gradientStart, gradientEnd;
    juce::StringArray colorPatternNames;
    juce::Colour otherBuffersColor{juce::Colours::lightgrey};
    bool useOtherBuffersColor = false;
    juce::String interfaceName;
    juce::String viewName;
    DralEditorListener* listener;
    DralContainer* container;
    juce::Font font{10.0f, juce::Font::italic};
    DralEditor* innerEditor = nullptr;
    std::unique_ptr<juce::Component> innerBar;
    std::unique_ptr<EditorPlaceholder> placeholder;
    juce::Image rangeRulerImage;
    bool rangeRulerImageDirty = true;
    juce::Image opacityImage;
    bool opacityImageDirty = true;
    juce::Image backgroundImage;
    bool backgroundImageDirty = true;
    juce::Image bufferScratch; // all-buffers mode: each other buffer is drawn through it
    bool selecting = false, selectingRegion = false, movingSelection = false, drawing = false;
    int linkedViewIndex = -1;
    juce::String linkedViewName;
    juce::Array<double> weights;
    juce::Array<DralEditorAutoBoundsListener*> autoBoundsListeners;
    bool redrawPending = false;
    bool fixedColors = false;
    juce::Array<int> visibleIndexes;
    juce::StringArray parameterColumnNames;
    juce::Array<DralEditorSelectionListener*> selectionListeners;
    juce::Array<int> visibleBuffers;
    juce::Array<int> inactiveBuffers;
    bool hideWhenNotForemost = false;
    DralEditor* parentEditor = nullptr;
    juce::StringArray replacementNames;
    juce::Array<juce::Component*> replacementComponents;
};
