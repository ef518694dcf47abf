#include "box/panel_gui.h"

#include "box/box_juce.h"
#include "box/box_morvane.h"
#include "editors/curves/CurveEditors.h"
#include "editors/framework/core/DirectCanvas.h"
#include "editors/framework/core/LargePicture.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "editors/markers/MarkersEditor.h"
#include "editors/markers/MarkersEditors.h"
#include "editors/plots/PlotEditors.h"
#include "editors/table/MatrixEditor.h"
#include "editors/table/TableEditors.h"
#include "editors/wave/SonogramEditor.h"
#include "editors/wave/SpectraEditorBase.h"
#include "editors/wave/WaveEditor.h"
#include "editors/wave/WaveEditors.h"
#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_track.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace
{
constexpr int ResizerHeight = 6;
constexpr int ToolbarHeight = 13;
constexpr int MinContainerHeight = 10;
constexpr int TallPanel = 61;
constexpr auto FullChange = DralTypes::change_other;

// The tables and the markers list draw no value axis: they keep no automatic bounds.
bool hasValueAxis(DralEditor* e)
{
    return dynamic_cast<MatrixEditor*>(e) == nullptr && dynamic_cast<MarkersEditor*>(e) == nullptr;
}

// The box's change records reach the editors as their change types.
constexpr bool sameChange(VectorHistoryChange record, DralTypes::change_type type)
{
    return static_cast<int>(record) == static_cast<int>(type);
}
static_assert(sameChange(VECTORHISTORY_CHANGE_APPENDED, DralTypes::change_appended) &&
                  sameChange(VECTORHISTORY_CHANGE_INSERTED, DralTypes::change_inserted) &&
                  sameChange(VECTORHISTORY_CHANGE_REMOVED, DralTypes::change_removed) &&
                  sameChange(VECTORHISTORY_CHANGE_ALL, DralTypes::change_other),
              "change records numbered as the editors' change types");

SpectrumColour stored(const double* rgba)
{
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

juce::Colour colourOf(const SpectrumColour& c)
{
    auto byte = [](double v)
    { return static_cast<juce::uint8>(std::max(0.0, std::min(255.0, std::trunc(v * 255.0)))); };
    return juce::Colour(byte(c.red), byte(c.green), byte(c.blue),
                        static_cast<float>(std::max(0.0, std::min(1.0, c.alpha))));
}

// The containers paint straight into the panel's image, which is their buffer.
void paintDirect(EditorContainer* c)
{
    c->setBufferedToImage(false);
}

SpectrumColour spectrumColourOf(juce::Colour c)
{
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

// The track period in milliseconds; 0 for a track without a rate.
double trackPeriod(VostTrackSt* track)
{
    const double rate = track != nullptr ? vostTrack_getSampleRate(track) : 0.0;
    return rate > 0.0 && std::isfinite(rate) ? 1000.0 / rate : 0.0;
}
} // namespace

// ---- construction

class SpectrumGUI::RepaintRecorder : public juce::CachedComponentImage
{
public:
    // The panel is the top of its tree: nothing paints it through here.
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        all = true;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        if (!all)
            region.add(area);
        return true;
    }
    void releaseResources() override {}

    juce::RectangleList<int> region;
    bool all = true;
};

SpectrumGUI::SpectrumGUI(SpectrumGUIListener* guiListener, SpectrumDataOwner* owner,
                         unsigned regionIndex, juce::String regionInterface, juce::String text)
    : listener(guiListener), dataOwner(owner), regionTrackIndex(regionIndex),
      regionInterfaceName(std::move(regionInterface)), emptyText(std::move(text))
{
    setOpaque(false);
    // Never on screen: visible so that its children's repaints are not dropped.
    setVisible(true);
    regionScrollbar = std::make_unique<RegionScrollbarContainer>(this);
    addAndMakeVisible(regionScrollbar.get());
    repaints = new RepaintRecorder;
    setCachedComponentImage(repaints);
    vectorContainer = std::make_unique<EditorContainer>(this);
    paintDirect(vectorContainer.get());
    addAndMakeVisible(vectorContainer.get());
    historyContainer = std::make_unique<EditorContainer>(this);
    paintDirect(historyContainer.get());
    addAndMakeVisible(historyContainer.get());
    // The history's columns stand under the spectrum's bands whatever parts either shows.
    vectorContainer->alignViewsWith(historyContainer.get());
    resizerBar = std::make_unique<EditorResizerBar>(this, vectorContainer.get(),
                                                    historyContainer.get(), false);
    addAndMakeVisible(resizerBar.get());
    SpectrumGUI::setDefaultConfig();
    // The parts around the views as a new box asks them, until its box shows what it asks.
    showContainerParts(spectrum_display_defaults());
}

SpectrumGUI::~SpectrumGUI()
{
    for (juce::Component* c : {static_cast<juce::Component*>(regionScrollbar.get()),
                               static_cast<juce::Component*>(vectorContainer.get()),
                               static_cast<juce::Component*>(historyContainer.get()),
                               static_cast<juce::Component*>(toolbar.get())})
        if (c != nullptr)
            removeChildComponent(c);
    listener = nullptr;
    resizerBar.reset();
    regionScrollbar.reset();
    toolbar.reset();
    historyContainer.reset();
    vectorContainer.reset();
    // The editors are gone; their tracks may go now, and the frames' after them.
    releaseHeldTracks();
    regionTrack.store(nullptr);
}

VostContainerSt* SpectrumGUI::dataContainer() const
{
    return dataOwner != nullptr ? dataOwner->getVostContainer() : nullptr;
}

VostTrackSt* SpectrumGUI::dataTrack(int index) const
{
    // The list road replaces tracks of the table when a list's length
    // changes: the panel reads the table its frame listed.
    const Frame& frame = frames.read();
    if (frame.tableSize >= 0)
        return index >= 0 && index < frame.tableSize ? frame.tracks[static_cast<std::size_t>(index)]
                                                     : nullptr;
    VostContainerSt* c = dataContainer();
    if (c == nullptr || index < 0 || index >= c->numTracks)
        return nullptr;
    return vostContainer_getTrackByIndex(c, 0, index);
}

void SpectrumGUI::hold(VostTrackSt* track)
{
    if (track == nullptr)
        return;
    vostTrack_retain(track);
    heldTracks.push_back(track);
    relisted.fetch_add(1, std::memory_order_relaxed);
}

void SpectrumGUI::releaseHeldTracks()
{
    for (VostTrackSt* t : heldTracks)
        vostTrack_release(t);
    heldTracks.clear();
    relisted.fetch_add(1, std::memory_order_relaxed);
}

void SpectrumGUI::countEditors()
{
    numEditors.store((vectorContainer != nullptr ? vectorContainer->getNumEditors() : 0) +
                     (historyContainer != nullptr ? historyContainer->getNumEditors() : 0));
}

void SpectrumGUI::setBounds(int x, int y, int width, int height)
{
    const juce::MessageManagerLock lock;
    juce::Component::setBounds(x, y, width, height);
}

void SpectrumGUI::getPanelBounds(int* x, int* y, int* width, int* height) const
{
    *x = getX();
    *y = getY();
    *width = getWidth();
    *height = getHeight();
}

// ---- configuration

void SpectrumGUI::setDefaultConfig()
{
    setViewDefaults();
    // Views made anew show the window the old ones held.
    if (windowThroughRebuild && vectorContainer != nullptr && vectorContainer->hasEditors())
    {
        vectorContainer->setAutoDomainBoundsFlag(0);
        vectorContainer->setDomainBounds(windowThroughRebuild->min, windowThroughRebuild->max);
        historyFollowsDomain();
    }
}

void SpectrumGUI::setViewDefaults()
{
    // The parts around the views stay what the box asks of them (showContainerParts): the
    // containers outlive their views.
    if (regionScrollbar != nullptr)
        regionScrollbar->setDomainRulerVisible(false);
    if (EditorContainer* v = vectorContainer.get())
    {
        v->setDomainRulerShowJustBounds(true);
        v->setDomainRulerTimeUnitVisible(false);
        v->setUsePlaceholders(false);
        showVectorTool();
        v->setCursorVisible(0);
        v->setViewDrawBounds(-1, true);
        followData(0, DralTypes::autobounds_minmax);
        if (v->getNumEditors() >= 2)
        {
            v->setViewBounds(1, 0.0, 1.0);
            v->setForemost(1);
        }
        v->setAutoDomainBounds(1);
        // The band axis is the spectrum's and the envelope's, whichever of them is shown.
        v->setExtentOfHiddenViews(true);
    }
    if (EditorContainer* h = historyContainer.get())
    {
        h->setUsePlaceholders(false);
        h->setTool(DralTypes::tool_cursor);
        h->setCursorVisible(0);
        h->setViewDomainAlignGroup(-1, "");
        followData(1, DralTypes::autobounds_reminmax);
        h->setCursorShape(static_cast<DralTypes::cursor_shape>(1));
        h->setCursorVisible(1);
        h->setCursorSize(1);
        h->setCursorColor(juce::Colours::lightgrey);
        h->setCursorFollowMouse(0);
        h->setAutoDomainBounds(1);
    }
    if (resizerBar != nullptr)
        resizerBar->setColor(false, backgroundColour);
}

void SpectrumGUI::keepWindowThroughRebuild()
{
    EditorContainer* v = vectorContainer.get();
    // Views let go already (the container was emptied) kept theirs then.
    if (v == nullptr || !v->hasEditors())
        return;
    windowThroughRebuild.reset();
    if (v->getAutoDomainBounds() == 0)
        windowThroughRebuild = WindowBounds{v->getDomainMin(), v->getDomainMax()};
}

ContainerParts SpectrumGUI::partsOf(const EditorContainer& c, const SpectrumDisplay& asked) const
{
    ContainerParts p = c.getParts();
    p.indexChooserVisible = false;
    p.domainScrollbarVisible = false;
    // Not set (-1): the panel's own default, none.
    p.tabsVisible = asked.tabs > 0;
    p.toolbarVisibility = asked.viewToolbars < 0
                              ? DralTypes::toolbar_invisible
                              : static_cast<DralTypes::toolbar_visibility>(asked.viewToolbars);
    p.rangeRulerVisible = asked.rangeRuler != 0;
    if (&c == vectorContainer.get())
    {
        // The band axis's bounds under the strip; the spectrum's ruler goes with the strip,
        // at every layout.
        p.domainRulerSize = 10;
        p.domainRulerOnTop = true;
        p.domainRulerVisible = stripShown();
    }
    else
    {
        // The history's time runs down its side, its ruler writing its times level: as wide
        // as a value ruler, which does too.
        p.orientation = DralTypes::orientation_vertical;
        p.domainRulerSize = p.rangeRulerSize;
        p.domainRulerVisible = asked.domainRuler != 0;
        // Under the spectrum's value ruler, where no tool bar of the views is asked, the
        // column beside the history holds its time ruler (on its left); else the ruler
        // stands on its right.
        p.domainRulerOnTop = !(asked.rangeRuler != 0 && asked.viewToolbars <= 0);
    }
    return p;
}

void SpectrumGUI::showContainerParts(const SpectrumDisplay& asked)
{
    for (EditorContainer* c : {vectorContainer.get(), historyContainer.get()})
        if (c != nullptr)
            c->showParts(partsOf(*c, asked));
}

void SpectrumGUI::updateGuiConfig()
{
    updateRegionScrollbar();
    // The strip's new track came with no region: the window held through the rebuild is
    // marked on it again.
    if (windowThroughRebuild && regionScrollbarVisible && regionScrollbar != nullptr &&
        vectorContainer->hasEditors())
        regionScrollbar->getScrollbar()->setSelection(vectorContainer->getDomainMin(),
                                                      vectorContainer->getDomainMax());
    windowThroughRebuild.reset();
    updateColors();
    followData(0, DralTypes::autobounds_minmax);
    followData(1, DralTypes::autobounds_reminmax);
    // Those bounds are all the history's bands: its columns go back under the spectrum's.
    const juce::MessageManagerLock lock;
    historyFollowsAgain();
}

void SpectrumGUI::autoboundsChanged(void*, float min, float max)
{
    if (vectorContainer->getNumEditors() >= 2)
        vectorContainer->setViewBounds(1, static_cast<double>(min), static_cast<double>(max));
}

void SpectrumGUI::setToolbar(SpectrumBaseToolbar* newToolbar)
{
    if (toolbar != nullptr)
        removeChildComponent(toolbar.get());
    toolbar.reset(newToolbar);
    if (toolbar != nullptr)
        addAndMakeVisible(toolbar.get());
}

void SpectrumGUI::setBackgroundColor(juce::Colour c)
{
    backgroundColour = c;
    if (toolbar != nullptr)
        toolbar->setBackgroundColor(c);
    for (EditorContainer* container : {vectorContainer.get(), historyContainer.get()})
    {
        container->setColorShades(c);
        if (container->getNumEditors() > 0)
            container->setViewBackgroundColor(-1, c);
    }
    resizerBar->setColor(false, c);
    regionScrollbar->setBackgroundColor(c);
    refreshRegionScrollbar();
}

void SpectrumGUI::setVectorColor(juce::Colour c)
{
    vectorColour = c;
    if (toolbar != nullptr)
        toolbar->setComponentTextColor("vector", c);
    if (vectorContainer->getNumEditors() > 0)
        vectorContainer->setViewForegroundColor(0, c);
    if (vectorContainer->getNumEditors() >= 2)
        vectorContainer->setViewForegroundColor(1, c.withAlpha(0.3f));
    if (historyContainer->getNumEditors() > 0)
        historyContainer->setViewForegroundColor(-1, c);
    regionScrollbar->setForegroundColor(c);
    refreshRegionScrollbar();
}

void SpectrumGUI::updateColors()
{
    setBackgroundColor(backgroundColour);
    setVectorColor(vectorColour);
}

void SpectrumGUI::setVectorShape(juce::String shape)
{
    if (vectorContainer->getNumEditors() > 0)
        vectorContainer->setViewShape(-1, shape);
    // Bars stand where points stood half a column before: the history's columns follow.
    historyFollowsDomain();
}

void SpectrumGUI::setHistoryMode(juce::String mode)
{
    const juce::String c = mode == "colors" ? "rainbow" : mode == "grayscale" ? "fgcolor" : mode;
    if (historyContainer->getNumEditors() > 0)
        historyContainer->setViewColorMode(-1, juce::StringArray(c));
}

void SpectrumGUI::setFilterActive(bool on)
{
    filterActive = on;
    if (vectorContainer->getNumEditors() > 0)
        vectorContainer->setForemost(on ? 1 : 0);
    showVectorTool();
    if (vectorContainer->getNumEditors() >= 2)
        vectorContainer->setViewVisible(1, filterActive ? 1 : 0);
    if (toolbar != nullptr)
        if (FilteringToggleButton* b = toolbar->getFilterButton())
            b->setToggleState(filterActive, juce::dontSendNotification);
}

void SpectrumGUI::refreshRegionScrollbar()
{
    if (!regionScrollbarVisible || regionScrollbar == nullptr)
        return;
    // The copy of the last frame: the list road may be writing the track.
    const TrackSnapshotScope scope(copies());
    VostTrackSt* track = spectrum_painted_track(dataTrack(static_cast<int>(regionTrackIndex)));
    if (track == nullptr)
        return;
    regionScrollbar->refresh(vostTrack_getSamplePeriod(track), vostTrack_getEndTime(track));
    if (listener != nullptr)
        listener->forceRefresh();
}

void SpectrumGUI::checkIfEmpty()
{
    // The copies while a frame is prepared or painted.
    VostTrackSt* vector = spectrum_painted_track(dataTrack(0));
    VostTrackSt* history = spectrum_painted_track(dataTrack(1));
    const bool was = empty;
    empty = vector == nullptr || history == nullptr || (vector->size == 0 && history->size == 0);
    if (empty != was)
    {
        // The empty-state text comes or goes, and the envelope takes edits or none: no
        // point stays selected for keys to move where there is no axis.
        const juce::MessageManagerLock lock;
        if (empty)
            for (DralEditor* e : vectorContainer->getEditors())
                if (e != nullptr)
                    e->editorDeselectAll();
        showVectorTool();
        repaint();
    }
}

void SpectrumGUI::showVectorTool()
{
    // The envelope lies on the band axis the data gives: without data there is no axis to
    // draw it on, and it takes no edit.
    vectorContainer->setTool(filterActive && !empty ? filterTool : DralTypes::tool_lock);
}

int SpectrumGUI::measureEmptyText(int height)
{
    ++emptyFontMeasures;
    return juce::Font(static_cast<float>(height), juce::Font::plain).getStringWidth(emptyText);
}

juce::Rectangle<int> SpectrumGUI::emptyTextRoom() const
{
    // The room the lowest view keeps: the history's, or the spectrum's while the history
    // is hidden; the tool bars, rulers and tabs around it are not the text's. The panel
    // above its toolbar while no view has room.
    for (EditorContainer* c : {historyContainer.get(), vectorContainer.get()})
    {
        if (c == nullptr || !c->isVisible() || c->getHeight() < 1 || c->getNumEditors() < 1)
            continue;
        DralEditor* view = c->getEditor(juce::jlimit(0, c->getNumEditors() - 1, c->getForemost()));
        if (view == nullptr || !view->isVisible())
            continue;
        const juce::Rectangle<int> room = getLocalArea(view, view->getLocalBounds());
        if (!room.isEmpty())
            return room;
    }
    juce::Rectangle<int> panel = getLocalBounds();
    if (toolbar != nullptr && toolbar->isVisible())
        panel.removeFromBottom(ToolbarHeight);
    return panel;
}

void SpectrumGUI::initEmptyFont()
{
    // The text grows in steps of 2 px while it is narrower than its room less 20 px and
    // lower than the room; its width grows with the height, so the last step is found by
    // halving instead of one measure per step.
    emptyRoom = emptyTextRoom();
    const int W = emptyRoom.getWidth();
    const int H = emptyRoom.getHeight();
    const int first = 15;
    int steps = H > first ? (H - first + 1) / 2 : 0;
    int lo = 0;
    int hi = steps;
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (measureEmptyText(first + 2 * mid) < W - 20)
            lo = mid + 1;
        else
            hi = mid;
    }
    steps = lo;
    emptyFont.setHeight(static_cast<float>(first + 2 * steps));
}

bool SpectrumGUI::showsEmptyText() const
{
    return empty && (getWidth() > 98 || getHeight() > 18);
}

juce::Point<int> SpectrumGUI::emptyTextOrigin() const
{
    // Centred across its room, its baseline a third of its height above the room's bottom.
    const int H = emptyRoom.getHeight();
    const float fh = emptyFont.getHeight();
    const float a = fh / 3.0f;
    const float b = (static_cast<float>(H) - fh) * 0.5f;
    const float c = b > a ? a : b;
    const int y = emptyRoom.getY() + static_cast<int>(static_cast<float>(H) - c - 2.0f);
    return {emptyRoom.getX() + (emptyRoom.getWidth() - emptyFont.getStringWidth(emptyText)) / 2, y};
}

void SpectrumGUI::paintOverChildren(juce::Graphics& g)
{
    if (!showsEmptyText())
        return;
    // The parts around the views move without the panel's own layout.
    if (emptyTextRoom() != emptyRoom)
        initEmptyFont();
    const juce::Point<int> at = emptyTextOrigin();
    // In the view's room alone: a room lower than the text cuts it there, not a part.
    const juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(emptyRoom);
    g.setFont(emptyFont);
    g.setColour(backgroundColour.contrasting(0.2f).withAlpha(0.3f));
    g.drawSingleLineText(emptyText, at.x, at.y, juce::Justification::left);
}

bool SpectrumGUI::stripShown() const
{
    return getHeight() >= TallPanel && regionScrollbarVisible;
}

void SpectrumGUI::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    const bool tall = H >= TallPanel;
    const int S = stripShown() ? H / 8 : 0;
    const int T = tall && toolbar != nullptr && toolbarVisible ? ToolbarHeight : 0;
    const int rest = H - ResizerHeight - S - T;
    int v = rest;
    if (historyVisible && editorPercSize < 0.0f)
        v = rest / 2;
    else if (historyVisible)
        // A share past the room left would put the spectrum's foot under the toolbar.
        v = std::min(rest, static_cast<int>(editorPercSize * static_cast<float>(H)));
    // The history takes what the spectrum leaves, the pixel an odd rest or a share's
    // fraction leaves too: no row of the panel stays unpainted above the toolbar.
    const int hh = historyVisible ? std::max(0, rest - v) : 0;
    if (vectorContainer != nullptr)
    {
        vectorContainer->setBounds(0, S, W, v);
        ContainerParts p = vectorContainer->getParts();
        p.domainRulerVisible = stripShown();
        vectorContainer->showParts(p);
    }
    if (resizerBar != nullptr)
        resizerBar->setBounds(0, S + v, W, ResizerHeight);
    if (historyContainer != nullptr)
        historyContainer->setBounds(0, S + v + ResizerHeight, W, hh);
    if (toolbar != nullptr)
    {
        toolbar->setVisible(tall && toolbarVisible);
        if (tall)
            toolbar->setBounds(0, H - T, W, T);
    }
    if (regionScrollbar != nullptr)
    {
        regionScrollbar->setVisible(stripShown());
        if (tall)
            regionScrollbar->setBounds(0, 0, W, S);
    }
    placeStrip();
    // In the room the views now keep.
    initEmptyFont();
    // Laid out for good, also at once after a new size of the box: the views draw at their
    // new size, not their old pictures stretched.
    drawViewsAnew();
}

void SpectrumGUI::placeStrip()
{
    EditorContainer* v = vectorContainer.get();
    if (regionScrollbar == nullptr || v == nullptr)
        return;
    // The views' area of the spectrum's container, in the panel.
    const juce::BorderSize<int> pad = v->getPadding();
    const juce::BorderSize<int> in = v->getViewInsets();
    const int left = v->getX() + pad.getLeft() + in.getLeft();
    const int right = getWidth() - (v->getRight() - pad.getRight() - in.getRight());
    // Views with no width: the strip keeps the panel's.
    if (left + right >= getWidth())
        regionScrollbar->setBandAxis(0, 0);
    else
        regionScrollbar->setBandAxis(left, right);
}

// ---- split bar

int SpectrumGUI::getBarCurrentPosition(EditorResizerBar* bar)
{
    return bar != nullptr ? bar->getY() : 0;
}

void SpectrumGUI::setBarPosition(EditorResizerBar* bar, int y)
{
    if (bar == nullptr)
        return;
    const int Vh = vectorContainer->getHeight();
    const int Hh = historyContainer->getHeight();
    int d = bar->getY() - y;
    bool shown = historyVisible;
    if (Vh - d < MinContainerHeight)
    {
        d = Vh - MinContainerHeight;
        shown = true;
    }
    else if (Hh + d <= 0)
        shown = false;
    else if (Hh + d < MinContainerHeight)
    {
        d = MinContainerHeight - Hh;
        shown = true;
    }
    if (d == 0)
        return;
    // The box's split: the panel shows it as the box asks.
    if (listener != nullptr)
        listener->editorContainerResized(
            shown ? static_cast<float>(Vh - d) / static_cast<float>(getHeight()) : -1.0f);
}

void SpectrumGUI::drawViewsAnew()
{
    for (EditorContainer* c : {vectorContainer.get(), historyContainer.get()})
        c->drawViewsAnew();
}

void SpectrumGUI::endResizing(EditorResizerBar*)
{
    // The size has settled: views that stretched their old picture while it
    // changed (superposed views are not told by the layout) draw anew.
    drawViewsAnew();
    forceRedraw();
    for (EditorContainer* c : {vectorContainer.get(), historyContainer.get()})
        c->containerRefresh(-1, false, false);
    repaint();
}

void SpectrumGUI::resizerDoubleClicked(EditorResizerBar*)
{
    // The box's historyvisible: the panel shows it as the box asks.
    if (listener != nullptr)
        listener->historyVisibilityChanged(!historyVisible);
}

// ---- listener operations

void SpectrumGUI::postError(juce::String text)
{
    if (listener != nullptr)
        listener->postString(text.toRawUTF8());
}

void SpectrumGUI::doAction(juce::String action)
{
    if (listener == nullptr)
        return;
    if (action == "help")
        listener->openHelpPatch();
    else if (action == "refresh")
        listener->refresh();
}

void SpectrumGUI::cursorChanged(juce::MouseCursor::StandardCursorType type)
{
    if (listener != nullptr)
        listener->setCursor(static_cast<int>(type));
}

// ---- editors

void SpectrumGUI::getAllTracks(int* count, void** tracks, int capacity)
{
    int n = 0;
    for (EditorContainer* c : {vectorContainer.get(), historyContainer.get()})
        for (int i = c->getNumEditors() - 1; i >= 0; --i)
            if (DralEditor* e = c->getEditor(i))
            {
                if (n < capacity && tracks != nullptr)
                    tracks[n] = e->getDataObject();
                ++n;
            }
    if (count != nullptr)
        *count = std::min(n, std::max(capacity, 0));
}

int SpectrumGUI::takeAllTracks(VostTrackSt** tracks, int capacity)
{
    const int n = std::min(static_cast<int>(heldTracks.size()), std::max(capacity, 0));
    for (int i = 0; i < n; ++i)
        tracks[i] = heldTracks[static_cast<std::size_t>(i)];
    // References the caller cannot take stay ours, released now.
    for (std::size_t i = static_cast<std::size_t>(n); i < heldTracks.size(); ++i)
        vostTrack_release(heldTracks[i]);
    heldTracks.clear();
    relisted.fetch_add(1, std::memory_order_relaxed);
    return n;
}

void SpectrumGUI::setViewName(DralEditor* editor, juce::String name, EditorContainer* container,
                              int index)
{
    if (editor != nullptr)
        editor->setViewName(name);
    if (container != nullptr)
        container->setViewName(index, name);
}

void SpectrumGUI::setEditorName(DralEditor* editor, VostContainerSt* container,
                                EditorContainer* editors, int track, int index)
{
    const char* name = container != nullptr ? vostContainer_getTrackName(container, track) : nullptr;
    const juce::String text = name != nullptr && name[0] != '\0'
                                  ? DralUtilities::textFromUTF8(name)
                                  : "[" + juce::String(track + 1) + "]";
    setViewName(editor, text, editors, index);
}

void SpectrumGUI::setEditorStep(DralEditor* editor, VostTrackSt* track)
{
    const double period = trackPeriod(track);
    if (editor != nullptr && period > 0.0)
        editor->setStep(period);
}

void SpectrumGUI::createMultiEditors(int count, const char* const* kinds)
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add(kinds != nullptr ? DralUtilities::textFromUTF8(kinds[i]) : juce::String());
    createMultiEditors(names);
}

void SpectrumGUI::createMultiEditors(juce::StringArray interfaceNames)
{
    VostContainerSt* D = dataContainer();
    const int n = D != nullptr ? D->numTracks : 0;
    if (n < 2)
    {
        postError("Wrong number of tracks creating SpectrumGui!");
        return;
    }
    auto make = [&](EditorContainer* container, int track, juce::Array<DralEditor*>& views)
    {
        VostTrackSt* t = vostContainer_getTrackByIndex(D, 0, track);
        if (t == nullptr || listener == nullptr)
            return;
        auto* record = static_cast<_dral_guiInterface*>(
            listener->getGuiInterface(interfaceNames[track].toRawUTF8()));
        listener->addListenerToTrack(t);
        // A kind without an editor leaves no view behind.
        DralEditor* editor = container->createEditor(t, D, record);
        if (editor == nullptr)
            return;
        hold(t);
        views.add(editor);
        setEditorName(editor, D, container, track, views.size() - 1);
        setEditorStep(editor, t);
    };
    juce::Array<DralEditor*> vectorViews;
    make(vectorContainer.get(), 0, vectorViews);
    if (n >= 3)
        make(vectorContainer.get(), 2, vectorViews);
    if (n >= 4)
        make(vectorContainer.get(), 3, vectorViews);
    vectorContainer->createMultiEditor(vectorViews);
    // The names were given before the views existed in the container.
    for (int i = 0; i < vectorViews.size(); ++i)
        vectorContainer->setViewName(i, vectorViews[i]->getViewName());
    if (n >= 3 && vectorContainer->getNumEditors() >= 2)
        vectorContainer->setForemost(1);
    juce::Array<DralEditor*> historyViews;
    make(historyContainer.get(), 1, historyViews);
    historyContainer->createMultiEditor(historyViews);
    for (int i = 0; i < historyViews.size(); ++i)
        historyContainer->setViewName(i, historyViews[i]->getViewName());
    countEditors();
}

bool SpectrumGUI::alreadyInited()
{
    return vectorContainer->hasEditors() && historyContainer->hasEditors();
}

void SpectrumGUI::replaceEditors()
{
    roomFound.reset();
    keepWindowThroughRebuild();
    const juce::MessageManagerLock lock;
    VostContainerSt* D = dataContainer();
    const int n = D != nullptr ? D->numTracks : 0;
    // Every view, the weights included, so that each view's reference is
    // taken again after the box let go of them.
    for (int i = 0; i < n && i < 4; ++i)
    {
        int index = -1;
        EditorContainer* c = getContainerAndIndex(i, &index);
        VostTrackSt* t = vostContainer_getTrackByIndex(D, 0, i);
        if (c == nullptr || index >= c->getNumEditors() || t == nullptr)
            continue;
        hold(t);
        if (listener != nullptr)
            listener->addListenerToTrack(t);
        replaceEditor(i, t);
    }
}

void SpectrumGUI::replaceEditor(int track, VostTrackSt* data)
{
    if (track > 3)
        return;
    int index = -1;
    EditorContainer* c = getContainerAndIndex(track, &index);
    if (c == nullptr || index >= c->getNumEditors())
        return;
    DralEditor* editor = c->getEditor(index);
    if (editor == nullptr)
        return;
    // The editor shown and every other the view's interface changes made
    // (each knows all the others).
    editor->replaceObject(data, editor->getInterface());
    for (juce::Component* r : editor->getReplacementComponents())
        if (auto* other = dynamic_cast<DralEditor*>(r))
            other->replaceObject(data, other->getInterface());
    setEditorName(editor, dataContainer(), c, track, index);
    setEditorStep(editor, data);
    editor->setOffset(vostTrack_getSampleOffset(data));
    editor->setDrawMean(false);
}

void SpectrumGUI::clear()
{
    roomFound.reset();
    keepWindowThroughRebuild();
    const juce::MessageManagerLock lock;
    for (EditorContainer* c : {vectorContainer.get(), historyContainer.get()})
    {
        c->clearEditors(false);
        c->removeDomainScrollbar();
    }
    countEditors();
}

void SpectrumGUI::updateContainer(bool relayout)
{
    const juce::MessageManagerLock lock;
    vectorContainer->updateContainer(relayout, true);
    historyContainer->updateContainer(relayout, true);
}

void SpectrumGUI::changeEditorInterface(juce::Component* editor, void* track, void* container,
                                        juce::String newKind, juce::String oldKind)
{
    if (swapInterface(editor, track, container, newKind, oldKind))
        interfaceSwapped();
}

void SpectrumGUI::changeEditorInterfaceDelayed(juce::Component* editor, void* track,
                                               void* container, juce::String newKind,
                                               juce::String oldKind)
{
    if (swapInterface(editor, track, container, newKind, oldKind))
        interfaceSwapped();
}

void SpectrumGUI::followData(int view, DralTypes::autobounds_mode mode)
{
    viewAutoBounds[static_cast<std::size_t>(view)] = mode;
    int index = -1;
    EditorContainer* c = getContainerAndIndex(view, &index);
    // The spectrum's bounds are followed by the panel.
    if (c != nullptr && index < c->getNumEditors())
        c->setViewAutoBounds(index, mode, view == 0 ? this : nullptr);
}

void SpectrumGUI::interfaceSwapped()
{
    if (listener == nullptr)
        return;
    // The new view's extent is its own (a table's rows, a sonogram's columns): the window,
    // the band axis and the history follow it at the refresh, as after new data.
    listener->forceRefresh();
    listener->refresh();
}

bool SpectrumGUI::swapInterface(juce::Component* editor, void* track, void* container,
                                const juce::String& newKind, const juce::String& oldKind)
{
    auto* E = dynamic_cast<DralEditor*>(editor);
    if (E == nullptr)
        return true;
    const juce::String name = E->getViewName();
    EditorContainer* inUse = vectorContainer.get();
    int index = inUse->getIndexOfView(E);
    if (index < 0)
    {
        inUse = historyContainer.get();
        index = inUse->getIndexOfView(E);
    }
    DralEditor* R = nullptr;
    const juce::StringArray names = E->getReplacementNames();
    const int known = names.indexOf(newKind);
    if (known >= 0)
        R = dynamic_cast<DralEditor*>(E->getReplacementComponents()[known]);
    if (R == nullptr)
    {
        void* record = listener != nullptr ? listener->getGuiInterface(newKind.toRawUTF8()) : nullptr;
        // An editor made takes typefaces, glyphs and its parts (JUCE draws into what it had
        // no memory for), and its pictures at the view's size: made where the system gives
        // their room, else the view keeps the editor it has.
        const auto viewPixels = static_cast<std::size_t>(std::max(0, E->getWidth())) *
                                static_cast<std::size_t>(std::max(0, E->getHeight()));
        try
        {
            if (!morvane_room_to_draw(getWidth(), getHeight(), viewPixels))
                throw std::bad_alloc();
            R = inUse->createEditor(track, container, static_cast<_dral_guiInterface*>(record));
        }
        catch (const std::bad_alloc&)
        {
            roomFound.reset();
            if (listener != nullptr)
                listener->postRefusal((newKind + " interface not made: out of memory").toRawUTF8());
            return false;
        }
        // No editor of that kind: nothing to swap.
        if (R == nullptr)
            return true;
        // Every editor of the view knows every other, so that whichever is
        // shown deletes them all when the view goes.
        E->setReplacement(R, newKind);
        R->setReplacement(E, oldKind);
        const juce::Array<juce::Component*> others = E->getReplacementComponents();
        for (int i = 0; i < names.size(); ++i)
            if (names[i] != newKind && names[i] != oldKind)
            {
                R->setReplacement(others[i], names[i]);
                if (auto* other = dynamic_cast<DralEditor*>(others[i]))
                    other->setReplacement(R, newKind);
            }
    }
    // The new editor's parts are drawn for the first time at the next paint.
    roomFound.reset();
    if (index < 0)
    {
        if (DralEditor* parent = E->getParentEditor())
            parent->replaceInnerEditor(E, R);
        return true;
    }
    // The step and offset first: the container aligns its extent on the view it takes.
    R->setStep(E->getStep());
    R->setOffset(E->getOffset());
    inUse->replaceEditor(index, E, R);
    if (name.isNotEmpty())
        inUse->setViewName(index, name);
    inUse->setViewSelection(index, E->getSelection(), E->selectionAsRange());
    // How the value axis follows the data is the view's, whichever interface shows it: the
    // new one fits it to every later list and forceredraw as the one before did (a table
    // or a markers list has no value axis and keeps no mode: the view's stays here), and
    // tells whoever followed that one's bounds.
    int view = -1;
    for (int v = 0; v < 4 && view < 0; ++v)
    {
        int at = -1;
        if (getContainerAndIndex(v, &at) == inUse && at == index)
            view = v;
    }
    if (view >= 0)
    {
        if (hasValueAxis(E))
            viewAutoBounds[static_cast<std::size_t>(view)] = E->getViewAutoBounds();
        R->setViewAutoBounds(viewAutoBounds[static_cast<std::size_t>(view)]);
    }
    for (DralEditorAutoBoundsListener* l : E->getAutoBoundsListeners())
        R->addAutoBoundsListener(l);
    R->objectChanged(FullChange);
    // Its bounds fitted to its data: the history's columns go back under the spectrum's
    // bands, as after new data.
    if (inUse == historyContainer.get())
        historyFollowsAgain();
    return true;
}

void SpectrumGUI::takeTrackChanges()
{
    if (listener == nullptr)
        return;
    // One record per track the views show.
    const int tracks = std::min(numEditors.load(), VECTORHISTORY_MAX_TRACKS);
    for (int view = 0; view < tracks; ++view)
    {
        // The latest record stands, as it does in the listener.
        const int type = listener->getTrackChangeType(view);
        if (type != 0)
            taken.types[view] = type;
        listener->resetTrackChange(view);
    }
}

bool SpectrumGUI::objectChanged()
{
    // The editors read the copy taken with the change records.
    const TrackSnapshotScope scope(copies());
    checkIfEmpty();
    int types[VECTORHISTORY_MAX_TRACKS];
    std::copy(std::begin(taken.types), std::end(taken.types), types);
    taken = FrameChanges{};
    const int t0 = types[0], t1 = types[1];
    if (vectorContainer == nullptr || historyContainer == nullptr)
        return false;
    const juce::MessageManagerLock lock;
    bool changed = false;
    if (t0 >= 1 && vectorContainer->getNumEditors() > 0)
    {
        vectorContainer->objectChanged(0, static_cast<DralTypes::change_type>(t0));
        changed = vectorContainer->alignEditors(true);
    }
    // The tracks after the history (the envelope, its weights) are the spectrum
    // container's next views.
    for (int track = 2; track < VECTORHISTORY_MAX_TRACKS; ++track)
        if (types[track] > 0 && vectorContainer->getNumEditors() >= track)
            vectorContainer->objectChanged(track - 1, static_cast<DralTypes::change_type>(types[track]));
    if (t1 > 0 && historyContainer->getNumEditors() > 0)
    {
        historyContainer->objectChanged(0, static_cast<DralTypes::change_type>(t1));
        if (!changed)
            changed = historyContainer->alignEditors(true);
        historyFollowsAgain();
    }
    return changed;
}

void SpectrumGUI::objectChanged(DralTypes::change_type type)
{
    if (vectorContainer == nullptr || historyContainer == nullptr)
        return;
    const juce::MessageManagerLock lock;
    vectorContainer->objectChanged(-1, type);
    historyContainer->objectChanged(-1, type);
}

void SpectrumGUI::notifyEditorContainerListeners()
{
    vectorContainer->notifyEditorContainerListeners();
    historyContainer->notifyEditorContainerListeners();
}

void SpectrumGUI::redraw()
{
    const juce::MessageManagerLock lock;
    repaint();
}

EditorContainer* SpectrumGUI::getContainerAndIndex(int view, int* index)
{
    static const int placement[4][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 2}};
    if (view < 0 || view > 3)
    {
        if (index != nullptr)
            *index = -1;
        return nullptr;
    }
    if (index != nullptr)
        *index = placement[view][1];
    return placement[view][0] == 0 ? vectorContainer.get() : historyContainer.get();
}

DralEditor* SpectrumGUI::getEditor(int view)
{
    int index = -1;
    EditorContainer* c = getContainerAndIndex(view, &index);
    return c != nullptr && index < c->getNumEditors() ? c->getEditor(index) : nullptr;
}

void SpectrumGUI::setForemost(int view)
{
    int index = -1;
    EditorContainer* c = getContainerAndIndex(view, &index);
    if (c == nullptr)
        return;
    const juce::MessageManagerLock lock;
    c->setForemost(index);
}

void SpectrumGUI::setFrameRate(double rate)
{
    if (!(rate > 0.0))
        return;
    frameRate = rate;
    const double step = 1000.0 / rate;
    for (EditorContainer* c : {vectorContainer.get(), historyContainer.get()})
        for (DralEditor* e : c->getEditors())
            if (e != nullptr)
                e->setStep(step);
    for (EditorContainer* c : {vectorContainer.get(), historyContainer.get()})
    {
        c->updateContainer(false, false);
        c->containerRefresh(-1, true, false);
    }
    // The band axis is measured anew and shown whole: a window or a region on the old
    // measure goes, also one asked before the data, and the history shows every band with
    // the spectrum.
    vectorContainer->dropHeldWindowAsks();
    vectorContainer->setAutoDomainBoundsFlag(1);
    if (regionScrollbar != nullptr && !regionScrollbar->getScrollbar()->isSelectionEmpty())
    {
        regionScrollbar->getScrollbar()->setSelectionEmpty();
        regionScrollbar->getScrollbar()->repaint();
    }
    historyFollowsDomain();
}

void SpectrumGUI::setHistoryVisible(bool visible)
{
    showPanelParts(visible, toolbarVisible, regionScrollbarVisible, editorPercSize);
}

void SpectrumGUI::setRegionScrollbarVisible(bool visible)
{
    showPanelParts(historyVisible, toolbarVisible, visible, editorPercSize);
}

void SpectrumGUI::setToolbarVisible(bool visible)
{
    showPanelParts(historyVisible, visible, regionScrollbarVisible, editorPercSize);
}

void SpectrumGUI::showPanelParts(bool history, bool bar, bool strip, float split)
{
    if (history == historyVisible && bar == toolbarVisible && strip == regionScrollbarVisible &&
        split == editorPercSize)
        return;
    const bool barChanged = bar != toolbarVisible;
    const bool stripAgain = strip && !regionScrollbarVisible;
    historyVisible = history;
    toolbarVisible = bar;
    regionScrollbarVisible = strip;
    editorPercSize = split;
    resized();
    if (barChanged && toolbar != nullptr)
        toolbar->resized();
    // Laid out for good: the views draw anew, as after a drag of the split bar.
    endResizing(resizerBar.get());
    // Hidden, the strip learned no frame: shown again, it draws the frames there are.
    if (stripAgain)
        refreshRegionScrollbar();
}

void SpectrumGUI::updateRegionScrollbar()
{
    if (!regionScrollbarVisible || regionScrollbar == nullptr)
        return;
    // Before any frame the table stands still; after, the frame follows it.
    if (frames.read().tableSize >= 0 || !followRegionTrack())
        showRegionTrack();
}

bool SpectrumGUI::followRegionTrack()
{
    VostTrackSt* T = dataTrack(static_cast<int>(regionTrackIndex));
    if (T == nullptr || T == regionTrack.load(std::memory_order_relaxed) ||
        regionScrollbar == nullptr)
        return false;
    // No reference of the strip's own: every frame lists the track the strip shows, and the
    // frame read holds it. The writers list the new one from now on and let go of the old
    // one once no frame lists it.
    regionTrack.store(T, std::memory_order_release);
    relisted.fetch_add(1, std::memory_order_release);
    showRegionTrack();
    return true;
}

void SpectrumGUI::showRegionTrack()
{
    // The strip reads the copy of the last frame.
    const TrackSnapshotScope scope(copies());
    VostTrackSt* T = regionTrack.load(std::memory_order_relaxed);
    if (T == nullptr)
        return;
    RegionScrollbar* strip = regionScrollbar->getScrollbar();
    const VostTrackSt* read = spectrum_painted_track(T);
    const char* gui = nullptr;
    if (vostTrack_getInfoSymbol(read, vostSymId("gui"), &gui) == 0 || gui == nullptr)
        gui = "";
    void* record =
        listener != nullptr ? listener->getGuiInterface(regionInterfaceName.toRawUTF8()) : nullptr;
    strip->setBackgroundObject(T, dataContainer(), static_cast<_dral_guiInterface*>(record),
                               vostTrack_getSamplePeriod(read), vostTrack_getSampleOffset(read),
                               vostTrack_getEndTime(read), DralUtilities::textFromUTF8(gui));
    regionScrollbar->setForegroundColor(vectorColour);
    refreshRegionScrollbar();
    if (listener != nullptr)
        listener->forceRefresh();
}

void SpectrumGUI::selectionChanged(double min, double max, double, double)
{
    EditorContainer* v = vectorContainer.get();
    // Compared with the domain as it was: the whole extent selected already moves it there.
    const double wasMin = v->getDomainMin(), wasMax = v->getDomainMax();
    v->setAutoDomainBounds(min == v->getRangeMin() && max == v->getRangeMax() ? 1 : 0);
    const double lo = std::max(0.0, min);
    const double hi = std::min(max, v->getRangeMax());
    if (lo == wasMin && hi == wasMax)
        return;
    v->setDomainBounds(lo, hi);
    // The bands the spectrum shows, not the strip's pixel indexes: column under band.
    historyFollowsDomain();
    if (listener != nullptr)
        listener->forceRefresh();
}

bool SpectrumGUI::isRegionScrollbarSelectionEmpty()
{
    if (!regionScrollbarVisible || regionScrollbar == nullptr)
        return true;
    return regionScrollbar->getScrollbar()->isSelectionEmpty();
}

double SpectrumGUI::getRegionScrollbarSelectionMin()
{
    if (!regionScrollbarVisible || regionScrollbar == nullptr)
        return -1.0;
    return regionScrollbar->getScrollbar()->getStartTime();
}

double SpectrumGUI::getRegionScrollbarSelectionMax()
{
    if (!regionScrollbarVisible || regionScrollbar == nullptr)
        return -1.0;
    return regionScrollbar->getScrollbar()->getEndTime();
}

int SpectrumGUI::getRegionScrollbarSelectionMinIndex()
{
    if (!regionScrollbarVisible || regionScrollbar == nullptr)
        return -1;
    return regionScrollbar->getScrollbar()->getStartIndex();
}

int SpectrumGUI::getRegionScrollbarSelectionMaxIndex()
{
    if (!regionScrollbarVisible || regionScrollbar == nullptr)
        return -1;
    return regionScrollbar->getScrollbar()->getEndIndex();
}

void SpectrumGUI::updateDomainBounds()
{
    vectorContainer->alignEditors(false);
    vectorContainer->setDomainBounds(vectorContainer->getRangeMin(), vectorContainer->getRangeMax());
    if (historyContainer->getNumEditors() > 0)
        historyContainer->setViewBounds(-1, vectorContainer->getRangeMin(),
                                        vectorContainer->getRangeMax());
}

// ---- the box's side

void SpectrumGUI::show(const SpectrumDisplay& asked, const SpectrumDisplay::Rows& given)
{
    auto giving = [&given](auto member) { return SpectrumDisplay::holds(given, member); };
    auto word = [](const symbol* w) { return DralUtilities::textFromUTF8(w->name); };
    // The band axis measured anew is shown whole.
    if (asked.frameRate != frameRate)
        setFrameRate(asked.frameRate);
    const juce::Colour background = colourOf(stored(asked.background));
    if (background != backgroundColour)
        setBackgroundColor(background);
    const juce::Colour vector = colourOf(stored(asked.vector));
    if (vector != vectorColour)
        setVectorColor(vector);
    if (giving(&SpectrumDisplay::shape))
        setVectorShape(word(asked.shape));
    if (giving(&SpectrumDisplay::historyMode))
        setHistoryMode(word(asked.historyMode));
    if (giving(&SpectrumDisplay::autobounds))
        setAutoBounds(static_cast<int>(asked.autobounds));
    showPanelParts(asked.historyVisible != 0, asked.toolbar != 0, asked.strip != 0, asked.split);
    showContainerParts(asked);
    placeStrip();
    if (auto* t = dynamic_cast<ChooserToolbar*>(toolbar.get()))
    {
        if (asked.modeShown != nullptr &&
            t->getFirstChooser()->getCurrentItemText() != asked.modeShown->name)
            showMode(asked.modeShown->name);
        if (asked.optimisationShown != nullptr &&
            t->getSecondChooser()->getCurrentItemText() != asked.optimisationShown->name)
            showOptimisation(asked.optimisationShown->name);
    }
    if (giving(&SpectrumDisplay::filter))
        setFilterActive(asked.filter);
}

bool SpectrumGUI::showsParts(const SpectrumDisplay& asked) const
{
    auto* t = dynamic_cast<const ChooserToolbar*>(toolbar.get());
    return asked.frameRate == frameRate && colourOf(stored(asked.background)) == backgroundColour &&
           colourOf(stored(asked.vector)) == vectorColour &&
           historyVisible == (asked.historyVisible != 0) &&
           toolbarVisible == (asked.toolbar != 0) && regionScrollbarVisible == (asked.strip != 0) &&
           editorPercSize == asked.split &&
           vectorContainer->getParts() == partsOf(*vectorContainer, asked) &&
           historyContainer->getParts() == partsOf(*historyContainer, asked) &&
           (t == nullptr ||
            (t->getFirstChooser()->getCurrentItemText() == asked.modeShown->name &&
             t->getSecondChooser()->getCurrentItemText() == asked.optimisationShown->name)) &&
           filterActive == asked.filter;
}

SpectrumColour SpectrumGUI::getDefaultBackgroundColor() const
{
    return spectrumColourOf(defaultBackgroundColour);
}

SpectrumColour SpectrumGUI::getDefaultVectorColor() const
{
    return spectrumColourOf(defaultVectorColour);
}

void SpectrumGUI::setAutoBounds(int mode)
{
    const auto m = static_cast<DralTypes::autobounds_mode>(mode);
    followData(0, m);
    followData(1, m);
}

void SpectrumGUI::setEditorSplit(float split)
{
    showPanelParts(historyVisible, toolbarVisible, regionScrollbarVisible, split);
}

void SpectrumGUI::showMode(const char* word)
{
    if (auto* t = dynamic_cast<ChooserToolbar*>(toolbar.get()))
    {
        t->getFirstChooser()->setCurrentItemByName(DralUtilities::textFromUTF8(word));
        t->resized();
        // The word may change where the chooser keeps its width: it shows the new one.
        t->getFirstChooser()->repaint();
    }
}

void SpectrumGUI::showOptimisation(const char* word)
{
    if (auto* t = dynamic_cast<ChooserToolbar*>(toolbar.get()))
    {
        t->getSecondChooser()->setCurrentItemByName(DralUtilities::textFromUTF8(word));
        t->resized();
        // The word may change where the chooser keeps its width: it shows the new one.
        t->getSecondChooser()->repaint();
    }
}

void SpectrumGUI::redrawViews()
{
    const juce::MessageManagerLock lock;
    for (EditorContainer* c : {vectorContainer.get(), historyContainer.get()})
        if (c != nullptr)
            c->redrawViews();
}

void SpectrumGUI::forceRedraw()
{
    objectChanged(FullChange);
    const juce::MessageManagerLock lock;
    historyFollowsAgain();
}

bool SpectrumGUI::hasVectorData() const
{
    // An empty view has an extent of its own (0 to 1): data is what the last refresh
    // found in the tracks.
    return !empty && vectorContainer != nullptr && vectorContainer->getRangeMax() > 0.0;
}

void SpectrumGUI::trackNameChanged(int track)
{
    int index = -1;
    EditorContainer* c = getContainerAndIndex(track, &index);
    if (c == nullptr || index >= c->getNumEditors())
        return;
    setEditorName(c->getEditor(index), dataContainer(), c, track, index);
}

void SpectrumGUI::domainChanged(double min, double max)
{
    // Either container's: the history follows the spectrum's window when that is the one
    // told (a ruler, a wheel, new data), not the history's own time axis.
    EditorContainer* v = vectorContainer.get();
    if (v != nullptr && min == v->getDomainMin() && max == v->getDomainMax())
        historyFollowsDomain();
}

void SpectrumGUI::outputProperty(int, juce::String property)
{
    // The history's band axis is the spectrum's: its value ruler moved by the pointer moves
    // the spectrum's window, which the history, the strip and the rulers then follow.
    if (property != "bounds" || historyContainer->getNumEditors() == 0 ||
        vectorContainer->getNumEditors() == 0)
        return;
    double lo = 0.0, hi = 0.0;
    historyContainer->getEditor(0)->getViewBounds(&lo, &hi);
    // Counted in columns, as historyFollowsWindow gives them.
    const HistoryColumns columns = historyColumns();
    const double min = columns.start + lo * columns.width;
    const double max = columns.start + hi * columns.width;
    EditorContainer* v = vectorContainer.get();
    if (min == v->getDomainMin() && max == v->getDomainMax())
        return;
    v->setDomainBounds(min, max);
    // A region marked in the strip is the window the refresh keeps: it moves with it.
    if (!isRegionScrollbarSelectionEmpty())
        regionScrollbar->getScrollbar()->setSelection(v->getDomainMin(), v->getDomainMax());
    if (listener != nullptr)
        listener->forceRefresh();
}

void SpectrumGUI::historyFollowsDomain()
{
    EditorContainer* v = vectorContainer.get();
    if (v == nullptr || historyContainer == nullptr || v->getNumEditors() == 0 ||
        historyContainer->getNumEditors() == 0)
        return;
    measureHistoryBands();
    const double lo = v->getDomainMin(), hi = v->getDomainMax();
    // The whole extent as any window: the columns stand where the spectrum's bands do, so
    // the ruler above the history counts as the strip's.
    historyFollowsWindow(lo, hi);
}

SpectrumGUI::HistoryColumns SpectrumGUI::historyColumns() const
{
    // A column a band period wide, centred on its band's point; where the spectrum draws each
    // band as a bar from its point to the next (peaks), the column is that bar. So every
    // point stands at the same place in its column, the first and the last included.
    const DralEditor* spectrum = vectorContainer->getEditor(0);
    const double step = spectrum->getStep() > 0.0 ? spectrum->getStep() : 1.0;
    const auto* sampled = dynamic_cast<const SampledEditor*>(spectrum);
    const int shape = sampled != nullptr ? sampled->getShapeValue() : SampledEditor::shapeLines;
    const bool bars = shape == SampledEditor::shapePeaks || shape == SampledEditor::shapeZeroPeaks;
    return {step, spectrum->getOffset() - (bars ? 0.0 : step / 2.0)};
}

void SpectrumGUI::measureHistoryBands()
{
    // The history's ruler counts its columns in the band axis's measure, as the strip's ruler
    // and the page do.
    const HistoryColumns columns = historyColumns();
    if (auto* sonogram = dynamic_cast<SonogramEditor*>(historyContainer->getEditor(0)))
        sonogram->setBinMeasure(columns.width, columns.start);
}

void SpectrumGUI::historyFollowsAgain()
{
    // The history's automatic bounds took all its bands again with its data.
    if (historyContainer->getNumEditors() > 0 &&
        historyContainer->getEditor(0)->getViewAutoBounds() != DralTypes::autobounds_off)
        historyFollowsDomain();
}

void SpectrumGUI::historyFollowsWindow(double min, double max)
{
    if (historyContainer->getNumEditors() == 0 || vectorContainer->getNumEditors() == 0)
        return;
    // Only a sonogram lays the bands across: another interface's value axis is its own,
    // whether the window moved before or after it came.
    if (dynamic_cast<SonogramEditor*>(historyContainer->getEditor(0)) == nullptr)
        return;
    // Counted in columns, fractions kept: each column lies under its band, also where the
    // window starts or ends between two bands or past the data.
    const HistoryColumns columns = historyColumns();
    historyContainer->setViewBounds(-1, (min - columns.start) / columns.width,
                                    (max - columns.start) / columns.width);
}

void SpectrumGUI::remember(int index, VostTrackSt* t)
{
    Handed& h = handed[index];
    h.track = t;
    if (t == nullptr)
        return;
    h.serial = t->serial;
    h.edits = t->edits;
    h.frontInserts = t->frontInserts;
    h.size = t->size;
    h.maxSize = t->maxSize;
    h.rows = t->mxRows;
    h.cols = t->mxCols;
    h.sampleRate = t->sampleRate;
    h.samplePeriod = t->samplePeriod;
    h.sampleOffset = t->sampleOffset;
    h.infoCount = t->info.count;
}

bool SpectrumGUI::listingStands(int* table)
{
    if (relisted.load(std::memory_order_acquire) != handedRelisted)
        return false;
    VostContainerSt* c = dataContainer();
    const int n = c != nullptr ? c->numTracks : 0;
    if (n != handedTable || n > FrameViews)
        return false;
    // The first buffer's row of the grid, read in place: this runs once per list.
    VostTrackSt* const* row = n > 0 && c->numBuffers > 0 ? c->tracks : nullptr;
    for (int i = 0; i < n; ++i)
        if ((row != nullptr ? row[i] : nullptr) != handed[i].track)
            return false;
    *table = n;
    return true;
}

int SpectrumGUI::listTracks()
{
    // Every track a view, a replaced view or the region strip may read, each once: the
    // views' tracks are mostly the table's.
    listing.clear();
    if (VostContainerSt* c = dataContainer())
        for (int i = 0; i < c->numTracks; ++i)
            listing.push_back(vostContainer_getTrackByIndex(c, 0, i));
    const int table = static_cast<int>(listing.size());
    auto add = [this](VostTrackSt* t)
    {
        if (t != nullptr && std::find(listing.begin(), listing.end(), t) == listing.end())
            listing.push_back(t);
    };
    for (VostTrackSt* t : heldTracks)
        add(t);
    add(regionTrack.load(std::memory_order_acquire));
    return table;
}

namespace
{
// The most values of a track's elements logged whole (a spectrum's, an envelope's
// weights): a longer track is handed over in a whole frame.
constexpr long long WholeLogged = 8192;
// A whole frame once this many values were logged since the last keeps the spare near the
// tracks: the next whole frame copies no more than that of a long history.
constexpr long long LoggedBetweenWhole = 1 << 16;
} // namespace

int SpectrumGUI::movedWrites(const FrameChanges& told, int table, LoggedWrite* writes,
                             long long* values, bool* loggable)
{
    int count = 0;
    *values = 0;
    *loggable = !told.fields;
    for (int v = table; v < FrameViews; ++v)
        *loggable = *loggable && told.types[v] == 0;
    // The views' tracks tell every write; those of no view are read.
    const int listened = std::min(numEditors.load(std::memory_order_relaxed), table);
    for (int i = 0; i < table; ++i)
    {
        const Handed& h = handed[i];
        VostTrackSt* t = h.track;
        if (t == nullptr || (i < listened && told.types[i] == 0))
            continue;
        const bool sameFields = h.sameFields(t);
        if (sameFields && h.sameCounts(t))
        {
            // A change told without moving the counts (information, sample properties,
            // values in place) is handed over whole.
            *loggable = *loggable && told.types[i] == 0;
            continue;
        }
        LoggedWrite& w = writes[count++];
        w.track = t;
        w.size = t->size;
        w.frontInserts = t->frontInserts;
        w.edits = t->edits;
        // Elements written, nothing else: the same track of the same layout and fields.
        if (!*loggable || !sameFields || t->mxData == nullptr || t->mxVarRows != nullptr ||
            t->timeTags != nullptr || t->nonNumItems != nullptr)
        {
            *loggable = false;
            continue;
        }
        const long long width = static_cast<long long>(t->mxRows) * t->mxCols;
        const unsigned inserted = static_cast<unsigned>(t->frontInserts) -
                                  static_cast<unsigned>(h.frontInserts);
        if (t->edits == h.edits && inserted >= 1 && inserted <= static_cast<unsigned>(t->size) &&
            t->size <= h.size + static_cast<long long>(inserted))
        {
            w.front = 1;
            w.count = static_cast<int>(inserted);
        }
        else
        {
            w.front = 0;
            w.count = t->size;
            *loggable = *loggable && width * t->size <= WholeLogged;
        }
        *values += width * w.count;
    }
    return count;
}

bool SpectrumGUI::logWrites(const FrameChanges& told, unsigned long long order,
                            LoggedWrite* writes, int count, long long values)
{
    unsigned long long at = 0;
    FrameLog& log = frames.log();
    LoggedWrites* entry = log.reserve(values, &at);
    if (entry == nullptr)
        return false;
    entry->order = order;
    entry->told = told;
    entry->count = count;
    for (int k = 0; k < count; ++k)
    {
        LoggedWrite& w = writes[k];
        const long long n = static_cast<long long>(w.track->mxRows) * w.track->mxCols * w.count;
        w.values = at;
        std::copy(w.track->mxData, w.track->mxData + n, log.valuesAt(at));
        at += static_cast<unsigned long long>(n);
        entry->writes[k] = w;
    }
    log.commit();
    loggedValues += values;
    return true;
}

void SpectrumGUI::publishFrame(const FrameChanges& changes)
{
    handOver(changes, false);
}

void SpectrumGUI::handOver(const FrameChanges& changes, bool whole)
{
    // The reader's asks for a whole frame that no whole frame answered yet.
    const unsigned asks = wholeAsks.load(std::memory_order_acquire);
    whole = whole || asks != wholeAnswered;
    // The tracks listed as last handed over stand, unless the table, the views' or the
    // strip's tracks changed since.
    int table = 0;
    const bool stands = listingStands(&table);
    LoggedWrite writes[FrameViews];
    int count = 0;
    long long values = 0;
    bool loggable = false;
    if (stands)
    {
        count = movedWrites(changes, table, writes, &values, &loggable);
        // Nothing written, told or listed anew: nothing to hand over.
        if (count == 0 && !changes.any() && !whole)
            return;
    }
    const unsigned long long order = ++handedOrder;
    FrameChanges told = changes;
    told.stamp(order);
    if (stands && loggable && loggedValues < LoggedBetweenWhole && !whole &&
        logWrites(told, order, writes, count, values))
    {
        // Only the counts moved: the fields were found the same.
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < table; ++i)
                if (handed[i].track == writes[k].track)
                {
                    Handed& h = handed[i];
                    h.edits = writes[k].edits;
                    h.frontInserts = writes[k].frontInserts;
                    h.size = writes[k].size;
                }
        return;
    }
    // A whole frame: the writes logged before it are needless.
    const unsigned relistedNow = relisted.load(std::memory_order_acquire);
    table = listTracks();
    loggedValues = 0;
    wholeAnswered = asks;
    frames.publish(
        [&](Frame& frame)
        {
            frame.take(listing, table);
            frame.changes.merge(told);
            frames.log().untakenChanges(&frame.changes);
            frame.order = order;
        });
    frames.log().letGo();
    wholeFrames.store(wholeFrames.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    handedTable = table;
    handedRelisted = relistedNow;
    for (int i = 0; i < FrameViews; ++i)
        remember(i, i < table ? listing[static_cast<std::size_t>(i)] : nullptr);
}

bool SpectrumGUI::takeFrame()
{
    return frames.take();
}

void SpectrumGUI::absorb(FrameChanges& changes)
{
    const int tracks = std::min(numEditors.load(), VECTORHISTORY_MAX_TRACKS);
    // The box's records of the views told are taken with them.
    for (int view = 0; view < tracks; ++view)
        if (changes.types[view] != 0 && listener != nullptr)
            listener->resetTrackChange(view);
    taken.merge(changes);
    keptMarks.geometry = keptMarks.geometry || changes.geometry;
    keptMarks.region = keptMarks.region || changes.region;
    changes.clear();
}

bool (*spectrum_writes_refused)() = nullptr;

bool SpectrumGUI::applyWrites(Frame& frame, const LoggedWrites& logged)
{
    if (spectrum_writes_refused != nullptr && spectrum_writes_refused())
        return false;
    const FrameLog& log = frames.log();
    for (int k = 0; k < logged.count; ++k)
    {
        const LoggedWrite& w = logged.writes[k];
        VostTrackCopySt* copy = frame.copies.followed(w.track, w.front != 0);
        if (copy == nullptr)
            return false;
        // Out of free slots in front: the frame read is this thread's to move.
        if (w.front != 0 && w.count > copy->room)
            vostTrackCopy_makeRoom(copy);
        if (vostTrackCopy_takeWrites(copy, log.valuesAt(w.values), w.count, w.front, w.size,
                                     w.frontInserts, w.edits) == 0)
            return false;
    }
    return true;
}

bool SpectrumGUI::takeFrameChanges(FrameChanges* marks, void (*midway)(void*), void* context)
{
    Frame* frame = &frames.read();
    absorb(frame->changes);
    FrameLog& log = frames.log();
    log.beginTaking();
    // A whole frame handed over since the frame was taken holds every write before it,
    // also those let go of since the last take.
    if (frames.take())
    {
        frame = &frames.read();
        absorb(frame->changes);
    }
    bool paused = false;
    bool asked = false;
    // Twice at most: a whole frame handed over while the first pass took the writes is
    // taken then, with the writes logged after it.
    for (int pass = 0; pass < 2 && !asked; ++pass)
    {
        while (const LoggedWrites* logged = log.oldest())
        {
            if (logged->order > frame->order + 1)
            {
                // A whole frame was handed over between: it is the spare, newer.
                if (!frames.take())
                    break;
                frame = &frames.read();
                absorb(frame->changes);
                continue;
            }
            if (logged->order == frame->order + 1)
            {
                if (!applyWrites(*frame, *logged))
                {
                    // A frame these writes do not fit: the next hand-over is a whole frame.
                    wholeAsks.store(wholeAsks.load(std::memory_order_relaxed) + 1,
                                    std::memory_order_release);
                    asked = true;
                    break;
                }
                frame->order = logged->order;
            }
            FrameChanges told = logged->told;
            absorb(told);
            // Midway: the writes taken are not let go of yet.
            if (!paused && midway != nullptr)
            {
                paused = true;
                midway(context);
            }
            log.pop();
        }
        if (!paused && midway != nullptr)
        {
            paused = true;
            midway(context);
        }
        if (asked || !frames.take())
            break;
        frame = &frames.read();
        absorb(frame->changes);
    }
    log.endTaking();
    if (marks != nullptr)
    {
        marks->geometry = marks->geometry || keptMarks.geometry;
        marks->region = marks->region || keptMarks.region;
        keptMarks.geometry = keptMarks.region = false;
    }
    followRegionTrack();
    return asked;
}

void SpectrumGUI::prepareFrame()
{
    // Whole: writes may have gone untold.
    handOver(FrameChanges{}, true);
    takeFrame();
    takeFrameChanges(nullptr);
}

juce::RectangleList<int> SpectrumGUI::getPendingRepaint() const
{
    if (repaints == nullptr || repaints->all || !image.isValid() ||
        image.getWidth() != getWidth() || image.getHeight() != getHeight())
        return juce::RectangleList<int>(getLocalBounds());
    juce::RectangleList<int> r(repaints->region);
    r.clipTo(getLocalBounds());
    return r;
}

bool SpectrumGUI::hasPendingRepaint() const
{
    return repaints == nullptr || repaints->all || !repaints->region.isEmpty() ||
           !image.isValid() || image.getWidth() != getWidth() || image.getHeight() != getHeight();
}

void SpectrumGUI::place(const juce::Component& parent, std::vector<Placement>& out) const
{
    for (const juce::Component* c : parent.getChildren())
        if (c->isVisible())
        {
            out.push_back({c, c->getBounds()});
            place(*c, out);
        }
}

void SpectrumGUI::markOpaqueLayers()
{
    for (EditorContainer* c : {vectorContainer.get(), historyContainer.get()})
    {
        if (c == nullptr)
            continue;
        // A container fills its bounds with its background before its children.
        c->setOpaque(c->getBackgroundColor().isOpaque());
        if (EditorTabbedContainer* tabs = c->getTabbedContainer())
            tabs->setOpaque(tabs->coversItsBounds());
        for (int i = 0; i < c->getNumEditors(); ++i)
            if (auto* view = dynamic_cast<SpectraEditorBase*>(c->getEditor(i)))
                view->setOpaque(view->paintsOpaqueLayer() || view->paintsEveryPixel());
    }
    // The spectrum changes with every list: its view keeps no picture.
    if (vectorContainer != nullptr && vectorContainer->getNumEditors() > 0)
        if (auto* wave = dynamic_cast<WaveEditor*>(vectorContainer->getEditor(0)))
            wave->setPaintedDirect(true);
}

void SpectrumGUI::subtractOpaque(const juce::Component& parent, juce::Point<int> origin,
                                 juce::Rectangle<int> within, juce::RectangleList<int>& region)
{
    for (const juce::Component* c : parent.getChildren())
    {
        if (!c->isVisible() || c->getAlpha() < 1.0f || c->isTransformed())
            continue;
        const juce::Rectangle<int> r = (c->getBounds() + origin).getIntersection(within);
        if (r.isEmpty())
            continue;
        if (c->isOpaque())
            region.subtract(r);
        else
            subtractOpaque(*c, origin + c->getPosition(), r, region);
    }
}

namespace
{
std::size_t pictureArea(juce::Point<int> size)
{
    return static_cast<std::size_t>(std::max(0, size.x)) *
           static_cast<std::size_t>(std::max(0, size.y));
}
} // namespace

bool SpectrumGUI::roomToDraw()
{
    const juce::Point<int> size(getWidth(), getHeight());
    if (roomFound == size)
        return true;
    // The views' pictures made larger than they ever were take the pixels they grow by;
    // those of a size they were drawn at are made again in the room those left, which the
    // system's allocator keeps.
    const std::size_t pixels = pictureArea(size);
    if (!morvane_room_to_draw(size.x, size.y, pixels > drawnPixels ? pixels - drawnPixels : 0))
        return false;
    roomFound = size;
    return true;
}

bool SpectrumGUI::layoutMoved()
{
    placing.clear();
    place(*this, placing);
    const bool moved = placing != placed;
    placed.swap(placing);
    return moved;
}

bool SpectrumGUI::render(SpectrumPixels* pixels)
{
    const int w = getWidth();
    const int h = getHeight();
    if (w < 1 || h < 1 || pixels == nullptr)
        return false;
    const juce::MessageManagerLock lock;
    // The editors read the copies of the frame taken.
    const TrackSnapshotScope scope(copies());
    if (!image.isValid() || image.getWidth() != w || image.getHeight() != h)
    {
        // Pixels that stay put while the size does: the host's surface wraps them.
        image = newPicture(juce::Image::ARGB, w, h);
        ++imageAllocations;
        repaints->all = true;
    }
    // A change of these asks for a repaint of the component, before the paint.
    markOpaqueLayers();
    // A view whose own picture is out of date is painted again, whatever marked it so.
    for (EditorContainer* c : {vectorContainer.get(), historyContainer.get()})
        for (int i = 0; c != nullptr && i < c->getNumEditors(); ++i)
            if (DralEditor* view = c->getEditor(i); view->isBackgroundImageDirty())
                view->repaint();
    // Views rebuilt or laid out again since move the band axis.
    placeStrip();
    // A new layout: the views' pictures may be made again in this paint, in room probed.
    if (layoutMoved())
    {
        repaints->all = true;
        roomFound.reset();
    }
    // The empty-state text lies over every part: a clip through its letters smooths
    // their edges there a unit apart from a whole paint, so it is painted whole.
    if (!repaints->all && showsEmptyText() && !repaints->region.isEmpty())
        repaints->all = true;
    // What is asked for during this paint is left for the next one.
    const bool all = repaints->all;
    painting.swapWith(repaints->region);
    repaints->region.clear();
    repaints->all = false;
    if (all)
    {
        painting.clear();
        painting.add(getLocalBounds());
    }
    painting.clipTo(getLocalBounds());
    lastPainted = {};
    // JUCE draws into the edge tables, glyphs and typefaces it had no memory for: a paint
    // runs where the system gives their room, and that of the views' pictures made again.
    if (!painting.isEmpty() && !roomToDraw())
    {
        repaints->all = true;
        throw std::bad_alloc();
    }
    if (!painting.isEmpty())
    {
        // A paint the system gives no memory for (std::bad_alloc) leaves the picture part
        // drawn: the next paints it whole, in room probed again.
        struct WholeUnlessDone
        {
            bool& all;
            std::optional<juce::Point<int>>& room;
            bool done = false;
            ~WholeUnlessDone()
            {
                if (done)
                    return;
                all = true;
                room.reset();
            }
        } whole{repaints->all, roomFound};
        // The rest of the image keeps what a full paint gave it.
        DirectCanvasRenderer renderer(image);
        juce::Graphics g(renderer);
        if (!all)
            g.reduceClipRegion(painting);
        clearing = painting;
        subtractOpaque(*this, {}, getLocalBounds(), clearing);
        for (const juce::Rectangle<int>& r : clearing)
            image.clear(r, juce::Colours::transparentBlack);
        clearing.clear();
        paintEntireComponent(g, true);
        whole.done = true;
        lastPainted = painting.getBounds();
        drawnPixels = std::max(drawnPixels, pictureArea({w, h}));
    }
    painting.clear();
    // The next frames' front inserts find room in the copies.
    frames.read().copies.makeRoom();
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    pixels->data = data.data;
    pixels->width = w;
    pixels->height = h;
    pixels->stride = data.lineStride;
    return true;
}

// ---- VectorHistoryDataGUI

VectorHistoryDataGUI::VectorHistoryDataGUI(SpectrumGUIListener* guiListener,
                                           SpectrumDataOwner* owner, unsigned regionIndex,
                                           juce::String regionInterface, juce::String text)
    : SpectrumGUI(guiListener, owner, regionIndex, std::move(regionInterface), std::move(text))
{
    defaultBackgroundColour = juce::Colour(74, 79, 77);
    defaultVectorColour = juce::Colour(205, 229, 232);
    SpectrumGUI::setBackgroundColor(defaultBackgroundColour);
    SpectrumGUI::setVectorColor(defaultVectorColour);
    followData(0, DralTypes::autobounds_minmax);
    vectorContainer->setTool(DralTypes::tool_lock);
    vectorContainer->setForemostSelectionVisible(false);
    followData(1, DralTypes::autobounds_minmax);
    historyContainer->setTool(DralTypes::tool_lock);
    historyContainer->setForemostSelectionVisible(false);
    historyContainer->addCursorListener(this);
    updateRegionScrollbar();
    regionScrollbar->getScrollbar()->setSelectionColour(juce::Colour(205, 229, 232));
}

void VectorHistoryDataGUI::cursorChanged(double time)
{
    if (listener == nullptr)
        return;
    listener->cursorPositionChanged(time);
    listener->forceRefresh();
}

void VectorHistoryDataGUI::cursorChanged(double time, double)
{
    cursorChanged(time);
}

void VectorHistoryDataGUI::cursorVisibilityChanged(bool shown)
{
    if (listener == nullptr)
        return;
    listener->cursorVisibilityChanged(shown);
    listener->forceRefresh();
}

// ---- WaveletDataGUI

WaveletDataGUI::WaveletDataGUI(WaveletGuiListener* guiListener, SpectrumDataOwner* owner)
    : VectorHistoryDataGUI(guiListener, owner, 0, "wave", "morvane"),
      box(guiListener != nullptr ? guiListener->getBox() : nullptr)
{
    setToolbar(new WaveletToolbar(this, this));
    filterTool = DralTypes::tool_edit;
}

void WaveletDataGUI::setViewDefaults()
{
    SpectrumGUI::setViewDefaults();
    if (vectorContainer->getNumEditors() >= 3)
    {
        vectorContainer->setViewVisible(2, 0);
        // The weights, never shown, measure no part of the band axis.
        vectorContainer->setViewDomainAlignGroup(2, "weights");
    }
}

void WaveletDataGUI::buttonClicked(juce::Button* button)
{
    if (listener == nullptr)
        return;
    if (toolbar != nullptr && button == toolbar->getFilterButton())
        listener->setFilterActive(!filterActive);
    listener->forceRefresh();
}

void WaveletDataGUI::itemChanged(juce::Component* chooser, juce::String item, int)
{
    auto* t = dynamic_cast<ChooserToolbar*>(toolbar.get());
    if (t == nullptr || box == nullptr)
        return;
    const char* attribute = chooser == t->getFirstChooser()    ? "mode"
                            : chooser == t->getSecondChooser() ? "optimisation"
                                                               : nullptr;
    if (attribute == nullptr)
        return;
    // The chooser shows its next word: the box names the analysis it then uses (a word it
    // refuses leaves the one in use), at the latest at the refresh that follows.
    object_attr_setsym(box, gensym(attribute), gensym(item.toRawUTF8()));
    if (listener != nullptr)
        listener->forceRefresh();
}

SpectrumPanel* morvane_make_panel(MorvaneSt* box, SpectrumGUIListener* listener,
                                  SpectrumDataOwner* data)
{
    (void)box;
    return new WaveletDataGUI(static_cast<WaveletGuiListener*>(listener), data);
}

MorvanePanelFactory morvane_default_panel_factory()
{
    return morvane_make_panel;
}

void morvane_register_editors()
{
    registerWaveEditors();
    registerCurveEditors();
    registerTableEditors();
    registerMarkersEditors();
    registerPlotEditors();
}
