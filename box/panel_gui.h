// The box's panel: region scroll bar, vector and history editor containers, a
// split bar and the toolbar, painted off screen into the box.
#pragma once

#include "box/box_framework.h"
#include "box/data_model.h"
#include "box/data_snapshot.h"
#include "box/panel_interface.h"
#include "box/panel_region_scrollbar.h"
#include "box/panel_toolbar.h"
#include "editors/framework/container/EditorContainer.h"

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// Tests only, null in the box: where set and answering true, the frame read takes none of
// the logged writes it is given, as a frame whose copies cannot take them.
extern bool (*spectrum_writes_refused)();

class WaveletGuiListener;
struct MorvaneSt;

class SpectrumGUI : public juce::Component,
                    public DralEditorListener,
                    public RegionScrollbarOwner,
                    public juce::Button::Listener,
                    public DralEditorAutoBoundsListener,
                    public EditorResizerListener,
                    public SpectrumPanel
{
public:
    SpectrumGUI(SpectrumGUIListener* listener, SpectrumDataOwner* owner, unsigned regionTrackIndex,
                juce::String regionInterfaceName, juce::String emptyText);
    ~SpectrumGUI() override;

    // ---- juce::Component
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    using juce::Component::setBounds;
    void setBounds(int x, int y, int width, int height) override;
    void getPanelBounds(int* x, int* y, int* width, int* height) const override;

    // ---- configuration
    // The views' defaults, then the window the views made anew hold.
    void setDefaultConfig() final;
    virtual void setViewDefaults();
    void updateGuiConfig() override;
    virtual void synchToToolbarState() {}
    void autoboundsChanged(void* editor, float min, float max) override;
    DralEditorListener* getEditorListener() override { return this; }
    void selectionChanged(double min, double max, double minIndex, double maxIndex) override;

    void setToolbar(SpectrumBaseToolbar* toolbar);
    void setBackgroundColor(juce::Colour c);
    void setVectorColor(juce::Colour c);
    void updateColors();
    void setVectorShape(juce::String shape);
    void setHistoryMode(juce::String mode);
    void setFilterActive(bool on);
    void refreshRegionScrollbar() override;
    void checkIfEmpty();
    // The spectrum's views take the filter's tool while filtering is on and the data gives
    // the band axis; else none.
    void showVectorTool();
    void initEmptyFont();
    void updateRegionScrollbar();
    // Points the strip at the table's track of the frame taken (the table as it stands
    // before any frame) when it changed; true when it did.
    bool followRegionTrack();
    // The strip's background from its track.
    void showRegionTrack();

    // ---- EditorResizerListener
    int getBarCurrentPosition(EditorResizerBar* bar) override;
    void setBarPosition(EditorResizerBar* bar, int y) override;
    void endResizing(EditorResizerBar* bar) override;
    void resizerDoubleClicked(EditorResizerBar* bar) override;

    // ---- DralEditorListener
    void viewIndexChanged(int) override {}
    void outputObject(void*) override {}
    void outputProperty(int view, juce::String property) override;
    void outputEditorSelection(juce::Component*, juce::Rectangle<double>, juce::String) override {}
    void outputChangedValues(int, int, EditorAtom*) override {}
    void outputAtoms(int, EditorAtom*) override {}
    void outputViewAtoms(int, int, EditorAtom*) override {}
    void outputMouse(DralTypes::mouse_interaction, double, double) override {}
    void outputRange() override {}
    void outputCursor(double, double, DralTypes::mouse_interaction) override {}
    void postError(juce::String text) override;
    void doAction(juce::String action) override;
    void cursorChanged(juce::MouseCursor::StandardCursorType type) override;
    void setCursorVisible(bool) override {}
    void changeEditorInterface(juce::Component* editor, void* track, void* container,
                               juce::String newKind, juce::String oldKind) override;
    void removeView(int) override {}
    void appendNewView() override {}
    bool canAppendNewView() override { return false; }
    void copyFromView(int, double, double, bool) override {}
    void pasteToView(int, double, double, bool) override {}
    void pasteAddBuffer() override {}
    void pasteAddTrack() override {}
    void domainChanged(double, double) override;

    // ---- editors and region selection
    void getAllTracks(int* count, void** tracks, int capacity);
    void createMultiEditors(juce::StringArray interfaceNames);
    void setViewName(DralEditor* editor, juce::String name, EditorContainer* container, int index);
    void setEditorName(DralEditor* editor, VostContainerSt* container, EditorContainer* editors,
                       int track, int index);
    void replaceEditor(int track, VostTrackSt* data);
    void changeEditorInterfaceDelayed(juce::Component* editor, void* track, void* container,
                                      juce::String newKind, juce::String oldKind);
    void objectChanged(DralTypes::change_type type);
    void notifyEditorContainerListeners();
    void redraw();
    EditorContainer* getContainerAndIndex(int view, int* index);
    DralEditor* getEditor(int view);
    void setForemost(int view);
    bool isRegionScrollbarSelectionEmpty();
    double getRegionScrollbarSelectionMin();
    double getRegionScrollbarSelectionMax();
    int getRegionScrollbarSelectionMinIndex();
    int getRegionScrollbarSelectionMaxIndex();
    void updateDomainBounds();
    // The history view shows the bands the spectrum shows, column under band: those of its
    // window (domain values), the whole extent as any window.
    void historyFollowsDomain();
    // The history's value ruler counts its columns as the band axis does.
    void measureHistoryBands();
    // Where the history's columns lie on the band axis: each one's width, and where the
    // first one starts.
    struct HistoryColumns
    {
        double width;
        double start;
    };
    HistoryColumns historyColumns() const;
    void historyFollowsWindow(double min, double max);
    // After the history's automatic bounds took all its bands again.
    void historyFollowsAgain();

    // ---- SpectrumPanel
    int getNumEditors() const override { return numEditors.load(); }
    int getRegionTrackIndex() const override { return static_cast<int>(regionTrackIndex); }
    void show(const SpectrumDisplay& asked, const SpectrumDisplay::Rows& given) override;
    // Whether the panel and its containers show the parts the box asks (what the views keep
    // of their own aside), read from them.
    bool showsParts(const SpectrumDisplay& asked) const;
    void setFrameRate(double rate);
    SpectrumColour getDefaultBackgroundColor() const override;
    SpectrumColour getDefaultVectorColor() const override;
    void setAutoBounds(int mode);
    void setHistoryVisible(bool visible);
    void setToolbarVisible(bool visible);
    void setRegionScrollbarVisible(bool visible);
    void setEditorSplit(float split);
    // The toolbar's mode and optimisation choosers show the word; the toolbar is laid out
    // again.
    void showMode(const char* word);
    void showOptimisation(const char* word);
    void forceRedraw() override;
    bool roomToDraw() override;
    void roomShort() override { roomFound.reset(); }
    // Whether the spectrum's views show data: what the last refresh found in the tracks.
    bool hasVectorData() const;
    void askWindow(const WindowAsk& ask) override;
    void redrawViews() override;
    int takeAllTracks(VostTrackSt** tracks, int capacity) override;
    bool alreadyInited() override;
    void replaceEditors() override;
    void updateContainer(bool relayout) override;
    void clear() override;
    void createMultiEditors(int count, const char* const* kinds) override;
    void trackNameChanged(int track) override;
    void publishFrame(const FrameChanges& changes) override;
    bool takeFrame() override;
    bool takeFrameChanges(FrameChanges* marks, void (*midway)(void*) = nullptr,
                          void* context = nullptr) override;
    void takeTrackChanges() override;
    bool objectChanged() override;
    void showWindowAfterChanges(bool extentChanged) override;
    void prepareFrame() override;
    const TrackSnapshot* frameCopies() const override { return &frames.read().copies; }
    bool render(SpectrumPixels* pixels) override;
    bool routeMouse(SpectrumMouse what, double x, double y, long modifiers, double dx, double dy,
                    const SpectrumMouseFlags& flags) override;
    bool routeKey(long code, long modifiers, long character) override;
    bool pointerRestsOnMovedParts(double* x, double* y, long* modifiers) override;
    bool sampleEnvelope(int count, double end, std::vector<float>& samples) override;
    const char* getViewInterface(int view) override;
    void changeViewInterface(int view, const char* kind, const char* current) override;
    int applyViewProperty(int view, const char* key, int count,
                          const SpectrumViewValue* values) override;
    // The deepest component under a panel pixel; null outside the panel.
    juce::Component* getComponentAt(int x, int y);
    // The part holding a press, until its release; null without one.
    juce::Component* getPressedComponent() const { return pressedComponent.getComponent(); }

    // ---- state read by the box and the tests
    EditorContainer* getVectorContainer() const { return vectorContainer.get(); }
    EditorContainer* getHistoryContainer() const { return historyContainer.get(); }
    RegionScrollbarContainer* getRegionScrollbar() const { return regionScrollbar.get(); }
    EditorResizerBar* getResizerBar() const { return resizerBar.get(); }
    SpectrumBaseToolbar* getToolbar() const { return toolbar.get(); }
    bool isEmpty() const { return empty; }
    bool isHistoryVisible() const { return historyVisible; }
    bool isFilterActive() const { return filterActive; }
    float getEditorPercSize() const { return editorPercSize; }
    const juce::Font& getEmptyFont() const { return emptyFont; }
    int getEmptyFontMeasures() const { return emptyFontMeasures; }
    juce::Colour getBackgroundColour() const { return backgroundColour; }
    juce::Colour getVectorColour() const { return vectorColour; }
    const juce::Image& getImage() const { return image; }
    // The area the next render paints again (the whole panel after a new size).
    juce::RectangleList<int> getPendingRepaint() const;
    // A part asked to be painted again since the last render.
    bool hasPendingRepaint() const;
    int getImageAllocations() const { return imageAllocations; }
    // What the last render painted, around it (empty when it painted nothing).
    juce::Rectangle<int> getLastPainted() const { return lastPainted; }
    // Whole frames handed over so far (the rest of the hand-overs are logged writes).
    unsigned long long getWholeFrames() const { return wholeFrames.load(std::memory_order_relaxed); }
    VostTrackSt* getRegionTrack() const { return regionTrack.load(std::memory_order_relaxed); }
    SpectrumGUIListener* getGuiListener() const { return listener; }

protected:
    SpectrumGUIListener* listener;
    std::unique_ptr<EditorContainer> vectorContainer;
    std::unique_ptr<EditorContainer> historyContainer;
    std::unique_ptr<SpectrumBaseToolbar> toolbar;
    std::unique_ptr<RegionScrollbarContainer> regionScrollbar;
    std::unique_ptr<EditorResizerBar> resizerBar;
    SpectrumDataOwner* dataOwner;
    juce::Time pressTime;
    int pressX = 0, pressY = 0;
    // The part the last press went to, until its release: the region strip, the split bar, a
    // control, a part of either container. Drags and the release follow it.
    juce::Component::SafePointer<juce::Component> pressedComponent;
    // Where the pointer rests, and what lay under it, where, when it was last routed. A
    // press holds it (not known), where it was placed (x, y).
    struct Resting
    {
        bool known = false;
        bool placed = false;
        double x = 0.0, y = 0.0;
        long modifiers = 0;
        juce::Component::SafePointer<juce::Component> under;
        juce::Point<int> at;
    };
    Resting resting;
    // What lies under the resting point now, and where in it.
    std::pair<juce::Component*, juce::Point<int>> underRestingPoint();
    // One host message at a panel point, and where the pointer then rests.
    bool routeAt(SpectrumMouse what, double x, double y, long modifiers, double dx, double dy,
                 const SpectrumMouseFlags& flags);
    float editorPercSize = -1.0f;
    unsigned regionTrackIndex;
    juce::String regionInterfaceName;
    bool empty = true;
    DralTypes::tool_name filterTool = DralTypes::tool_draw;
    bool filterActive = true;
    bool historyVisible = true;
    bool regionScrollbarVisible = true;
    bool toolbarVisible = true;
    juce::String emptyText;
    juce::Font emptyFont{15.0f, juce::Font::plain};
    juce::Colour backgroundColour{juce::Colours::white};
    juce::Colour vectorColour;
    juce::Colour defaultBackgroundColour{juce::Colours::darkgrey};
    juce::Colour defaultVectorColour{juce::Colours::white};
    // The frame rate the views' band axis is measured for.
    double frameRate = 44100.0;
    // The window the spectrum's views held while they are made anew (from clear() or
    // replaceEditors() to updateGuiConfig()), when they held one.
    std::optional<WindowBounds> windowThroughRebuild;
    // The extent the views' window last followed.
    WindowBounds extentFollowed;
    // How each view's value axis follows its data (by view number), whichever interface
    // shows it: kept here for the interfaces without a value axis, which keep no mode.
    std::array<DralTypes::autobounds_mode, 4> viewAutoBounds{};
    // The view's value axis follows its data as `mode` says, whichever interface shows it.
    void followData(int view, DralTypes::autobounds_mode mode);

private:
    // The history and the strip after the spectrum's container showed windows asked.
    void followWindow(const WindowAsks::Shown& shown);
    // Before the views are made anew: the window they hold, if any, is kept for the new ones.
    void keepWindowThroughRebuild();
    // The parts a container shows: the panel's own for it, with what the box asks.
    ContainerParts partsOf(const EditorContainer& c, const SpectrumDisplay& asked) const;
    void showContainerParts(const SpectrumDisplay& asked);
    // The panel's own parts, laid out once when one of them changed.
    void showPanelParts(bool history, bool toolbarShown, bool strip, float split);
    // One host mouse message on its way through the panel, with the gesture
    // table that routes it.
    struct MouseRoute;
    juce::MouseEvent madeEvent(juce::Component* target, juce::Point<float> panelPoint,
                               juce::ModifierKeys mods, juce::Time eventTime,
                               juce::Point<float> downPanelPoint, juce::Time downTime,
                               bool dragged);
    VostContainerSt* dataContainer() const;
    // A track of buffer 0 as the last frame found it (the table as it stands
    // before any frame), or null.
    VostTrackSt* dataTrack(int index) const;
    // One reference to a track a view now shows.
    void hold(VostTrackSt* track);
    void releaseHeldTracks();
    void countEditors();
    void setEditorStep(DralEditor* editor, VostTrackSt* track);
    // False where the system gave no memory for the new editor: the view keeps the one it
    // has, and the box says so.
    bool swapInterface(juce::Component* editor, void* track, void* container,
                       const juce::String& newKind, const juce::String& oldKind);
    // After a view took another interface: the box refreshes its window and paints.
    void interfaceSwapped();
    int measureEmptyText(int height);
    bool showsEmptyText() const;
    // Where the empty-state text stands: the room the lowest view keeps (panel pixels).
    juce::Rectangle<int> emptyTextRoom() const;
    // The empty-state text's left end on its baseline.
    juce::Point<int> emptyTextOrigin() const;
    // The strip shows, and the spectrum's ruler under it: the layout decides both.
    bool stripShown() const;
    // The strip stands over the spectrum's band axis, which the parts around the views
    // move.
    void placeStrip();
    // Every view draws its whole picture at its next paint, at the size it then has: a
    // part shown or hidden resizes the views for good, unlike a drag of the size.
    void drawViewsAnew();

    std::vector<VostTrackSt*> heldTracks;
    // The track the strip shows: written on the main thread, listed in every frame by its
    // writers, which hold it while they list it.
    std::atomic<VostTrackSt*> regionTrack{nullptr};
    std::atomic<int> numEditors{0};
    // What the tree asked to repaint since the last render: the panel is
    // never on screen, so its children's repaints end here.
    class RepaintRecorder;
    RepaintRecorder* repaints = nullptr;
    juce::RectangleList<int> painting;
    // Where every component of the tree stood at the last render: off
    // screen, JUCE repaints nothing when a child moves or is resized.
    struct Placement
    {
        const juce::Component* component;
        juce::Rectangle<int> bounds;
        bool operator==(const Placement& o) const
        {
            return component == o.component && bounds == o.bounds;
        }
    };
    void place(const juce::Component& parent, std::vector<Placement>& out) const;
    // Components that cover their bounds say so, so that nothing under them
    // is painted (nor cleared) only to be covered.
    void markOpaqueLayers();
    // Takes out of `region` what opaque components cover, each within its parents (`origin`:
    // the parent's position in the panel).
    static void subtractOpaque(const juce::Component& parent, juce::Point<int> origin,
                               juce::Rectangle<int> within, juce::RectangleList<int>& region);
    juce::RectangleList<int> clearing;
    bool layoutMoved();
    std::vector<Placement> placed, placing;
    // The frame read, the spare its writers fill and the log of their writes.
    FrameHandover frames;
    // The writers' side (data lock held). The tracks listed for a frame, the container's
    // first, by index, kept so that frames allocate nothing; the table's tracks with their
    // fields and counts as last handed over; the place of the last hand-over in the order
    // of writes, and the logged ones since the last whole frame.
    struct Handed
    {
        VostTrackSt* track = nullptr;
        unsigned long long serial = 0;
        int edits = 0, frontInserts = 0, size = 0, maxSize = 0, rows = 0, cols = 0;
        double sampleRate = 0.0, samplePeriod = 0.0, sampleOffset = 0.0;
        int infoCount = 0;
        // The same track with the same layout and fields beyond its elements.
        bool sameFields(const VostTrackSt* t) const
        {
            return t == track && t->serial == serial && t->maxSize == maxSize &&
                   t->mxRows == rows && t->mxCols == cols && t->sampleRate == sampleRate &&
                   t->samplePeriod == samplePeriod && t->sampleOffset == sampleOffset &&
                   t->info.count == infoCount;
        }
        // The same counts of its elements.
        bool sameCounts(const VostTrackSt* t) const
        {
            return t->edits == edits && t->frontInserts == frontInserts && t->size == size;
        }
    };
    std::vector<VostTrackSt*> listing;
    Handed handed[FrameViews];
    unsigned long long handedOrder = 0;
    long long loggedValues = 0;
    std::atomic<unsigned long long> wholeFrames{0};
    // Lists the tracks a frame shows in `listing`; the table's count.
    int listTracks();
    // Whether the tracks listed as last handed over stand (the table's count in `*table`).
    bool listingStands(int* table);
    // Counts the changes of the views' and the strip's tracks.
    std::atomic<unsigned> relisted{0};
    unsigned handedRelisted = ~0u;
    int handedTable = -1;
    // The writes of the hold to the table's tracks (as last handed over) since
    // the last hand-over, their values counted in `*values`; `*loggable` where copies can
    // take them without the tracks (else a whole frame is handed over).
    int movedWrites(const FrameChanges& told, int table, LoggedWrite* writes, long long* values,
                    bool* loggable);
    // Hands the writes over, logged or in a whole frame (`whole`: a whole frame).
    void handOver(const FrameChanges& changes, bool whole);
    // Logs them in the order `order`; false where the log has no room.
    bool logWrites(const FrameChanges& told, unsigned long long order, LoggedWrite* writes,
                   int count, long long values);
    void remember(int index, VostTrackSt* track);
    // The reader's side. Change types of the tracks (vector, history, filter, weights)
    // taken with the frames and logged writes, and their marks, for objectChanged.
    FrameChanges taken{};
    FrameChanges keptMarks{};
    void absorb(FrameChanges& changes);
    // Takes logged writes into the copies of the frame read; false where they do not fit
    // it (a whole frame is asked for).
    bool applyWrites(Frame& frame, const LoggedWrites& logged);
    // Whole frames asked for by the reader (its count), and the asks the last whole frame
    // answered (the writers').
    std::atomic<unsigned> wholeAsks{0};
    unsigned wholeAnswered = 0;
    // The copies of the frame read.
    const TrackSnapshot* copies() const { return &frames.read().copies; }
    juce::Image image;
    int imageAllocations = 0;
    // The size the room to draw was last found at (none: to be probed), and the pixels of
    // the largest size the views' pictures were drawn at.
    std::optional<juce::Point<int>> roomFound;
    std::size_t drawnPixels = 0;
    juce::Rectangle<int> lastPainted;
    int emptyFontMeasures = 0;
    // The room the empty-state font was fitted to.
    juce::Rectangle<int> emptyRoom;
};

class VectorHistoryDataGUI : public SpectrumGUI, public CursorListener
{
public:
    VectorHistoryDataGUI(SpectrumGUIListener* listener, SpectrumDataOwner* owner,
                         unsigned regionTrackIndex, juce::String regionInterfaceName,
                         juce::String emptyText);

    void buttonClicked(juce::Button*) override {}
    void buttonStateChanged(juce::Button*) override {}
    using SpectrumGUI::cursorChanged;
    void cursorChanged(double time) override;
    void cursorChanged(double time, double value) override;
    void cursorVisibilityChanged(bool shown) override;
};

class WaveletDataGUI : public VectorHistoryDataGUI, public FilteringChooserListener
{
public:
    WaveletDataGUI(WaveletGuiListener* listener, SpectrumDataOwner* owner);

    void setViewDefaults() override;
    void autoboundsChanged(void*, float, float) override {}
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button*) override {}
    void itemChanged(juce::Component* chooser, juce::String item, int index) override;

private:
    MorvaneSt* box;
};

// The panel a morvane box makes for itself.
SpectrumPanel* morvane_make_panel(MorvaneSt* box, SpectrumGUIListener* listener,
                                  SpectrumDataOwner* data);
