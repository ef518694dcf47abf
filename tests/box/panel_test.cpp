/*
 * Checks the panel that shows a vector above its history: layout, split bar, empty-state text,
 * editors, colours, toolbar and track references. PanelTest cases use the panel inside a box;
 * attribute messages are checked at once, data and structure changes after h->advance or h->idle.
 * Other cases build a panel over a TracksOwner and read the calls a RecordingGuiListener noted as
 * strings. There a change travels in a fixed order: takeTrackChanges takes the records,
 * prepareFrame readies the copy, objectChanged lets the editors learn from it. Views hold
 * references on tracks, so a panel has to go before the owner of its tracks.
 */
#include "tests/box/panel_fixture.h"

#include "box/gui_interfaces.h"
#include "editors/framework/container/EditorFactoryTable.h"
#include "testing/editors/StubEditor.h"

#include <algorithm>

namespace boxtest
{

// A null or empty kind gives null without a lookup. Other kinds are looked up by their interned
// symbol, and one the box has no record for gives null too.
void* RecordingGuiListener::getGuiInterface(const char* kind)
{
    return kind != nullptr && kind[0] != '\0' ? spectrum_get_gui_interface(gensym(kind)) : nullptr;
}

// Makes n tracks of 16 frames at 50 frames a second, which is 20 ms a frame: the last frame starts
// at 15 * 20 = 300 ms. Named tracks are called t0, t1 and so on in the order of their index;
// unnamed ones get a null name, for which the panel makes up its own.
TracksOwner::TracksOwner(int n, int width, bool named) : container(vostContainer_new())
{
    for (int i = 0; i < n; ++i)
    {
        VostTrackSt* t = vostTrack_createEmpty(64, 1, width, 0, 0, 0);
        vostTrack_setSampleRate(t, 50.0);
        vostTrack_setSize(t, 16);
        // The container keeps the name's pointer: an interned one.
        const char* name = named ? gensym(("t" + std::to_string(i)).c_str())->name : nullptr;
        vostContainer_insertTrack(container, 0, -1, t, name);
    }
}

// Deletes the container with its tracks, so a panel over them must be destroyed first. The tests
// see to that by declaring the owner before the panel, or by resetting the panel in TearDown.
TracksOwner::~TracksOwner()
{
    vostContainer_delete(container);
}

namespace
{
// One expected layout: the height and the three flags that go in, then the tops and heights that
// must come out. A part that is not shown has -1 for its place, which is not compared.
struct Layout
{
    int H;
    bool toolbar, history, strip;
    int vy, vh, bar, hy, hh;
    bool toolbarShown;
    int ty;
    bool stripShown;
    int sh;
};

// First row traced: the strip takes 128 / 8 = 16, the toolbar 13 at the bottom from 115, the bar
// 6. The remaining 115 - 16 - 6 = 93 is split into 46 and 47, the odd pixel going to the history.
// At 61 the strip and toolbar still show, at 60 neither does, whatever the flags say. With the
// history hidden its height is 0, and the vector takes the room down to the bar.
const Layout layouts[] = {
    {128, true, true, true, 16, 46, 62, 68, 47, true, 115, true, 16},
    {126, true, true, true, 15, 46, 61, 67, 46, true, 113, true, 15},
    {61, true, true, true, 7, 17, 24, 30, 18, true, 48, true, 7},
    {60, true, true, true, 0, 27, 27, 33, 27, false, -1, false, -1},
    {128, true, false, true, 16, 93, 109, 115, 0, true, 115, true, 16},
    {128, false, true, true, 16, 53, 69, 75, 53, false, -1, true, 16},
    {128, true, true, false, 0, 54, 54, 60, 55, true, 115, false, -1},
    {60, false, false, false, 0, 54, 54, 60, 0, false, -1, false, -1},
};
} // namespace

TEST_F(PanelTest, LayoutFollowsHeightAndFlags)
{
    for (const Layout& l : layouts)
    {
        SCOPED_TRACE("H " + std::to_string(l.H) + " toolbar " + std::to_string(l.toolbar) +
                     " history " + std::to_string(l.history) + " strip " + std::to_string(l.strip));
        gui->setToolbarVisible(l.toolbar);
        gui->setRegionScrollbarVisible(l.strip);
        // -1 asks for the even split the table assumes.
        gui->setEditorSplit(-1.0f);
        if (gui->isHistoryVisible() != l.history)
            gui->setHistoryVisible(l.history);
        // Several rows in a row have height 128. JUCE does not call resized for unchanged bounds,
        // so there the flag setters must have laid out the panel themselves.
        gui->setBounds(0, 0, 310, l.H);
        EXPECT_EQ(vector()->getBounds(), juce::Rectangle<int>(0, l.vy, 310, l.vh));
        EXPECT_EQ(gui->getResizerBar()->getBounds(), juce::Rectangle<int>(0, l.bar, 310, 6));
        EXPECT_EQ(history()->getBounds(), juce::Rectangle<int>(0, l.hy, 310, l.hh));
        EXPECT_EQ(gui->getToolbar()->isVisible(), l.toolbarShown);
        if (l.toolbarShown)
        {
            EXPECT_EQ(gui->getToolbar()->getBounds(), juce::Rectangle<int>(0, l.ty, 310, 13));
        }
        EXPECT_EQ(gui->getRegionScrollbar()->isVisible(), l.stripShown);
        if (l.stripShown)
        {
            EXPECT_EQ(gui->getRegionScrollbar()->getBounds(), juce::Rectangle<int>(0, 0, 310, l.sh));
        }
        // The ruler goes with the strip and has the same height limit, 61.
        EXPECT_EQ(vector()->isDomainRulerVisible(), l.H >= 61 && l.strip);
    }
}

TEST_F(PanelTest, SplitBarDragsStopAtTheirLimits)
{
    gui->setBounds(0, 0, 310, 128);
    EditorResizerBar* bar = gui->getResizerBar();

    // Up beyond the top: the vector container keeps 10 pixels.
    gui->setBarPosition(bar, 0);
    // The split is the vector container's share of the whole panel height, not of the room left by
    // strip and toolbar. It is written to the box's display settings too, so the two must agree.
    EXPECT_FLOAT_EQ(gui->getEditorPercSize(), 10.0f / 128.0f);
    EXPECT_FLOAT_EQ(x->vh.display.split, 10.0f / 128.0f);
    EXPECT_EQ(vector()->getHeight(), 10);
    EXPECT_TRUE(gui->isHistoryVisible());

    // Down to 8 pixels of history: it keeps at least 10.
    gui->setEditorSplit(-1.0f);
    gui->setBarPosition(bar, 100);
    EXPECT_TRUE(gui->isHistoryVisible());
    EXPECT_GE(history()->getHeight(), 10);
    EXPECT_LE(history()->getHeight(), 11);
    // The history's 10 px end at the toolbar's top, 115, so it starts at 105 and the bar at 99.
    // Less the strip's 16, the vector container has 99 - 16 = 83.
    EXPECT_FLOAT_EQ(gui->getEditorPercSize(), 83.0f / 128.0f);

    // Below the bottom: the history goes and the split is even again.
    gui->setEditorSplit(-1.0f);
    gui->setBarPosition(bar, 200);
    EXPECT_FALSE(gui->isHistoryVisible());
    EXPECT_EQ(gui->getEditorPercSize(), -1.0f);
    EXPECT_EQ(x->vh.display.split, -1.0f);
    EXPECT_EQ(history()->getHeight(), 0);

    // Where it already is: nothing.
    const float before = gui->getEditorPercSize();
    gui->setBarPosition(bar, bar->getY());
    EXPECT_EQ(gui->getEditorPercSize(), before);
}

TEST_F(PanelTest, DoubleClickOnTheBarTogglesTheHistoryAndTellsTheBox)
{
    gui->setBounds(0, 0, 310, 128);
    // The double click changes the panel and the box's attribute together; both are read after
    // each click, so neither can lag behind the other.
    gui->resizerDoubleClicked(gui->getResizerBar());
    EXPECT_FALSE(gui->isHistoryVisible());
    EXPECT_EQ(attribute_number(x, "historyvisible"), 0.0);
    gui->resizerDoubleClicked(gui->getResizerBar());
    EXPECT_TRUE(gui->isHistoryVisible());
    EXPECT_EQ(attribute_number(x, "historyvisible"), 1.0);
}

namespace
{
// True as soon as one pixel is not fully transparent, so the image must start out cleared.
bool anyInk(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return true;
    return false;
}
} // namespace

TEST_F(PanelTest, EmptyStateTextAtSmallSizes)
{
    struct Case
    {
        int w, h;
        bool drawn;
    };
    // The text is left out only when the panel is both narrower than 99 and lower than 19: 99x10
    // passes by its width, 10x19 by its height, and 98x18 by neither.
    for (const Case& c : {Case{98, 18, false}, Case{99, 10, true}, Case{10, 19, true},
                          Case{310, 128, true}})
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        gui->setBounds(0, 0, c.w, c.h);
        ASSERT_TRUE(gui->isEmpty());
        // Drawn into a larger picture: the text may lie below a short panel.
        juce::Image image(juce::Image::ARGB, 400, 200, true);
        {
            juce::Graphics g(image);
            g.setOrigin(50, 50);
            gui->paintOverChildren(g);
        }
        EXPECT_EQ(anyInk(image), c.drawn);
    }
    ASSERT_TRUE(send(x, "list 0.5 0.25"));
    h->advance(130);
    EXPECT_FALSE(gui->isEmpty());
}

// The empty-state text fills the room the history's view keeps.
TEST_F(PanelTest, EmptyFontFitsWithFewMeasures)
{
    for (int height : {20, 128, 800, 2000})
    {
        SCOPED_TRACE(height);
        const int before = gui->getEmptyFontMeasures();
        gui->setBounds(0, 0, 1280, height);
        // The bound is the same for a panel 20 px high and one 2000 px high, so the search for the
        // size must not step through the sizes one after another as the loop below does.
        EXPECT_LE(gui->getEmptyFontMeasures() - before, 12);
        DralEditor* view = history()->getEditor(0);
        ASSERT_NE(view, nullptr);
        const juce::Rectangle<int> room = gui->getLocalArea(view, view->getLocalBounds());
        // The same height as growing it 2 px at a time.
        int expected = 15;
        while (juce::Font(static_cast<float>(expected)).getStringWidth("morvane") <
                   room.getWidth() - 20 &&
               expected < room.getHeight())
            expected += 2;
        EXPECT_EQ(static_cast<int>(gui->getEmptyFont().getHeight()), expected);
    }
}

TEST_F(PanelTest, EditorsOfTheBoxTracks)
{
    // vector, filter, weights above; the history below when its kind has an editor.
    ASSERT_EQ(vector()->getNumEditors(), 3);
    EXPECT_EQ(vector()->getEditor(0)->getDataObject(), track(0));
    EXPECT_EQ(vector()->getEditor(1)->getDataObject(), track(2));
    EXPECT_EQ(vector()->getEditor(2)->getDataObject(), track(3));
    EXPECT_EQ(vector()->getForemost(), 1);
    EXPECT_FALSE(vector()->getEditor(2)->isViewVisible()) << "weights hidden";
    // The history's kind can show it once it holds data: after the first list.
    ASSERT_TRUE(send(x, "list 0.5 0.25"));
    h->advance(130);
    // Whether a sonogram editor is registered depends on the build, so the counts below allow for
    // both. Without one the console must say so.
    const bool sonogram = EditorFactoryTable::find("sonogram") != nullptr;
    EXPECT_STREQ(x->vh.interfaces[1]->name, "sonogram");
    EXPECT_EQ(history()->getNumEditors(), sonogram ? 1 : 0);
    EXPECT_EQ(gui->getNumEditors(), sonogram ? 4 : 3);
    if (!sonogram)
    {
        const auto lines = console();
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l)
                               { return l.find("doesen't support") != std::string::npos; }),
                  lines.end());
    }
    // One reference per view, let go of when the views are cleared.
    settleFrames();
    int before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = track(i)->refCount;
    const int historyViews = history()->getNumEditors();
    vectorhistory_clear_tracks(&x->vh);
    settleFrames();
    EXPECT_EQ(track(0)->refCount, before[0] - 1);
    // Track 1 loses a reference only if it had a view; without a sonogram editor its count stays.
    EXPECT_EQ(track(1)->refCount, before[1] - historyViews);
    EXPECT_EQ(track(2)->refCount, before[2] - 1);
    EXPECT_EQ(track(3)->refCount, before[3] - 1);
    // The panel still names track 0 as the region's track after its views are gone.
    EXPECT_EQ(gui->getRegionTrack(), track(0));
}

TEST_F(PanelTest, ColoursHistoryModeAndFilter)
{
    gui->setVectorColor(juce::Colours::orange);
    EXPECT_EQ(vector()->getEditor(0)->getForegroundColor(), juce::Colours::orange);
    // The filter's envelope follows the vector's colour, but at 0.3 opacity.
    EXPECT_EQ(vector()->getEditor(1)->getForegroundColor(), juce::Colours::orange.withAlpha(0.3f));
    gui->setBackgroundColor(juce::Colours::navy);
    EXPECT_EQ(vector()->getEditor(0)->getBackgroundColor(), juce::Colours::navy);
    if (history()->getNumEditors() > 0)
    {
        EXPECT_EQ(history()->getEditor(0)->getForegroundColor(), juce::Colours::orange);
        // The box's mode words are not the editor's: "grayscale" becomes "fgcolor", and "colors"
        // becomes "rainbow".
        for (auto [mode, expected] : {std::pair{"grayscale", "fgcolor"}, std::pair{"colors", "rainbow"}})
        {
            gui->setHistoryMode(juce::String(mode));
            EXPECT_EQ(history()->getEditor(0)->getColorMode(), juce::StringArray(expected)) << mode;
        }
    }
    // With data: the envelope takes edits only on the band axis the data gives.
    ASSERT_TRUE(send(x, "list 0.5"));
    h->advance(300);
    // Switching the filter off must change four things together: its view hides, the vector's view
    // comes to the front, the tool is locked and the toolbar button goes up. Switching it on again
    // must undo all four.
    gui->setFilterActive(false);
    EXPECT_FALSE(vector()->getEditor(1)->isViewVisible());
    EXPECT_EQ(vector()->getForemost(), 0);
    EXPECT_EQ(vector()->getCurrentToolName(), DralTypes::tool_lock);
    EXPECT_FALSE(gui->getToolbar()->getFilterButton()->getToggleState());
    gui->setFilterActive(true);
    EXPECT_TRUE(vector()->getEditor(1)->isViewVisible());
    EXPECT_EQ(vector()->getForemost(), 1);
    EXPECT_EQ(vector()->getCurrentToolName(), DralTypes::tool_edit);
    EXPECT_TRUE(gui->getToolbar()->getFilterButton()->getToggleState());
}

TEST_F(PanelTest, AttributesReachThePanel)
{
    // The components are floats from 0 to 1, so 1. becomes 255 in the JUCE colour.
    ASSERT_TRUE(send(x, "vectorcolor 1. 0. 0."));
    EXPECT_EQ(vector()->getEditor(0)->getForegroundColor(), juce::Colour(255, 0, 0));
    ASSERT_TRUE(send(x, "mode magnitude"));
    auto* bar = dynamic_cast<ChooserToolbar*>(gui->getToolbar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getFirstChooser()->getCurrentItemText(), "magnitude");
    ASSERT_TRUE(send(x, "historyvisible 0"));
    EXPECT_FALSE(gui->isHistoryVisible());
}

TEST_F(PanelTest, ToolbarChoicesSetTheBoxAttributes)
{
    auto* bar = dynamic_cast<ChooserToolbar*>(gui->getToolbar());
    ASSERT_NE(bar, nullptr);
    // The opposite way to the test above: the panel is called as its toolbar would call it, and
    // the box's attributes must follow.
    gui->itemChanged(bar->getFirstChooser(), "magnitude", 1);
    EXPECT_EQ(attribute_word(x, "mode"), "magnitude");
    gui->itemChanged(bar->getSecondChooser(), "none", 0);
    EXPECT_EQ(attribute_word(x, "optimisation"), "none");
    // The handler flips the panel's own filter state, so a second call for the same button brings
    // the filter back.
    gui->buttonClicked(bar->getFilterButton());
    EXPECT_FALSE(gui->isFilterActive());
    EXPECT_FALSE(x->vh.display.filter);
    gui->buttonClicked(bar->getFilterButton());
    EXPECT_TRUE(gui->isFilterActive());
}

// What createMultiEditors must give for a number of tracks. Track 1 goes to the history and the
// others to the vector container, so 4 tracks make 3 views and 1. With the filter's track there,
// from 3 tracks on, view 1 is foremost.
struct MultiCase
{
    int tracks;
    bool named;
    int vectorViews, historyViews;
    const char* firstName;
    int foremost;
};

class MultiEditors : public BoxTest, public ::testing::WithParamInterface<MultiCase>
{
};

TEST_P(MultiEditors, ViewsNamesAndForemost)
{
    const MultiCase& c = GetParam();
    TracksOwner owner(c.tracks, 1, c.named);
    RecordingGuiListener listener;
    VectorHistoryDataGUI panel(&listener, &owner, 0, "wave", "x");
    const char* kinds[] = {"wave", "wave", "wave", "wave"};
    panel.createMultiEditors(c.tracks, kinds);
    EXPECT_EQ(panel.getVectorContainer()->getNumEditors(), c.vectorViews);
    EXPECT_EQ(panel.getHistoryContainer()->getNumEditors(), c.historyViews);
    EXPECT_EQ(panel.getNumEditors(), c.vectorViews + c.historyViews);
    if (c.vectorViews > 0)
    {
        EXPECT_EQ(panel.getVectorContainer()->getEditor(0)->getViewName(), c.firstName);
        EXPECT_EQ(panel.getVectorContainer()->getForemost(), c.foremost);
        // 50 frames a second make a step of 1000 / 50 = 20 ms.
        EXPECT_DOUBLE_EQ(panel.getVectorContainer()->getEditor(0)->getStep(), 20.0);
    }
    if (c.vectorViews >= 2)
    {
        // View 1 shows the track of index 2, as index 1 is in the history. Unnamed tracks are
        // numbered from 1 by their place in the container, hence "[3]".
        EXPECT_EQ(panel.getVectorContainer()->getEditor(1)->getViewName(), c.named ? "t2" : "[3]");
    }
    if (c.tracks < 2)
    {
        // Fewer than two tracks cannot fill both containers: no view is made and the listener is
        // told.
        EXPECT_EQ(listener.calls.back(), "post Wrong number of tracks creating SpectrumGui!");
    }

    // getAllTracks: each container from its last view to its first, vector first.
    void* tracks[8] = {};
    int count = 0;
    // With 4 tracks the order is t3, t2, t0 from the vector container, then t1 from the history.
    panel.getAllTracks(&count, tracks, 8);
    EXPECT_EQ(count, c.vectorViews + c.historyViews);
    for (int i = 0; i < c.vectorViews; ++i)
        EXPECT_EQ(tracks[i], panel.getVectorContainer()->getEditor(c.vectorViews - 1 - i)->getDataObject());
    // A short array is never written past its end.
    void* one[2] = {nullptr, &count};
    panel.getAllTracks(&count, one, 1);
    EXPECT_EQ(one[1], &count);
    // The count is what was written, not what there is: 1 for a panel with views, 0 for the
    // one-track case.
    EXPECT_EQ(count, std::min(1, c.vectorViews + c.historyViews));
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiEditors,
                         ::testing::Values(MultiCase{1, true, 0, 0, "", 0},
                                           MultiCase{2, true, 1, 1, "t0", 0},
                                           MultiCase{3, false, 2, 1, "[1]", 1},
                                           MultiCase{4, true, 3, 1, "t0", 1}));

using NoEditor = BoxTest;

// The views close up when a track gets none: t2 is missing, so view 1 shows t3. From then on a
// view's number in the container does not tell the track's index.
TEST_F(NoEditor, AKindWithoutAnEditorLeavesNoView)
{
    TracksOwner owner(4, 1, true);
    RecordingGuiListener listener;
    VectorHistoryDataGUI panel(&listener, &owner, 0, "wave", "x");
    // The box registers no "pixels" record: the container gets none to build from.
    const char* kinds[] = {"wave", "wave", "pixels", "wave"};
    panel.createMultiEditors(4, kinds);
    EditorContainer* v = panel.getVectorContainer();
    ASSERT_EQ(v->getNumEditors(), 2);
    EXPECT_EQ(v->getEditor(0)->getViewName(), "t0");
    EXPECT_EQ(v->getEditor(1)->getViewName(), "t3");
    EXPECT_EQ(v->getEditor(1)->getDataObject(), vostContainer_getTrackByIndex(owner.container, 0, 3));
    EXPECT_NE(std::find(listener.calls.begin(), listener.calls.end(),
                        "post DralEditor error: this object doesen't support given gui interface"),
              listener.calls.end());
    // No reference is kept for the track without a view.
    VostTrackSt* t2 = vostContainer_getTrackByIndex(owner.container, 0, 2);
    // The one reference left is the container's own.
    EXPECT_EQ(t2->refCount, 1);
}

TEST_F(PanelTest, ContainerAndIndexOfEveryViewNumber)
{
    struct Case
    {
        int view;
        EditorContainer* container;
        int index;
    };
    // The panel's numbering puts the history second: 0 is vector view 0, 1 is the history, and
    // from 2 on number n is vector view n - 1. Numbers outside the range give null and -1.
    for (const Case& c : {Case{0, vector(), 0}, Case{1, history(), 0}, Case{2, vector(), 1},
                          Case{3, vector(), 2}, Case{4, nullptr, -1}, Case{-1, nullptr, -1}})
    {
        // 99 is no valid answer, so a call that leaves the index unwritten shows up, also for the
        // numbers that have no view.
        int index = 99;
        EXPECT_EQ(gui->getContainerAndIndex(c.view, &index), c.container) << c.view;
        EXPECT_EQ(index, c.index) << c.view;
    }
    EXPECT_EQ(gui->getEditor(3), vector()->getEditor(2));
    EXPECT_EQ(gui->getEditor(4), nullptr);
}

namespace
{
// Has the signature of a table factory. StubEditor takes the listener before the container, so the
// last two arguments change places.
DralEditor* makeStub(void* object, void* handle, _dral_guiInterface* record, DralContainer* c,
                     DralEditorListener* l)
{
    return new StubEditor(object, handle, record, l, c);
}

// Installs a stub factory for a kind while alive, restoring the one before.
struct StubKind
{
    // The old factory is looked up before add puts the stub in its place. The table is shared by
    // all tests, so the destructor has to leave it as it was.
    explicit StubKind(const char* k) : kind(k), before(EditorFactoryTable::find(k))
    {
        EditorFactoryTable::add(kind, makeStub);
    }
    ~StubKind()
    {
        // A kind that had no factory is removed again, not left with a null one, so that find goes
        // on reporting it as unknown.
        if (before != nullptr)
            EditorFactoryTable::add(kind, before);
        else
            EditorFactoryTable::remove(kind);
    }
    juce::String kind;
    DralEditorFactory before;
};
} // namespace

TEST_F(PanelTest, InterfaceChangeThereAndBackReusesTheEditor)
{
    // Stands at the top so that the stub factory lasts until the final swap.
    StubKind stub("multiwave");
    DralEditor* wave = vector()->getEditor(0);
    // Values set by hand, to show that the replacement takes over the step, offset and name of the
    // editor it stands in for.
    wave->setStep(7.0);
    wave->setOffset(3.0);
    const juce::String name = wave->getViewName();
    // The second round runs the delayed call on editors that have already been swapped once. The
    // names must still list the other kind just once.
    for (bool delayed : {false, true})
    {
        SCOPED_TRACE(delayed);
        if (delayed)
            gui->changeEditorInterfaceDelayed(wave, track(0), container(), "multiwave", "wave");
        else
            gui->changeEditorInterface(wave, track(0), container(), "multiwave", "wave");
        DralEditor* multi = vector()->getEditor(0);
        ASSERT_NE(multi, wave);
        EXPECT_DOUBLE_EQ(multi->getStep(), 7.0);
        EXPECT_DOUBLE_EQ(multi->getOffset(), 3.0);
        EXPECT_EQ(multi->getViewName(), name);
        gui->changeEditorInterface(multi, track(0), container(), "wave", "multiwave");
        // The same pointer, not an equal editor: each of the two keeps the other as its
        // replacement, so changing back builds nothing new.
        EXPECT_EQ(vector()->getEditor(0), wave);
        EXPECT_EQ(wave->getReplacementNames(), juce::StringArray("multiwave"));
        EXPECT_EQ(multi->getReplacementNames(), juce::StringArray("wave"));
        EXPECT_EQ(multi->getReplacementComponents()[0], wave);
    }
    // A kind without an editor swaps nothing.
    gui->changeEditorInterface(wave, track(0), container(), "pixels", "wave");
    EXPECT_EQ(vector()->getEditor(0), wave);
}

// A panel over four wave tracks of its own; the box's class set-up starts JUCE.
class PanelAlone : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        panel = std::make_unique<VectorHistoryDataGUI>(&listener, &owner, 0, "wave", "x");
        // The history as the box shows it: a sonogram, whose columns follow the window.
        const char* kinds[] = {"wave", "sonogram", "wave", "wave"};
        panel->createMultiEditors(4, kinds);
        // Building the panel calls the listener too; those calls would spoil the exact lists the
        // tests compare.
        listener.calls.clear();
    }
    void TearDown() override
    {
        // The panel's views let go of their tracks while the owner's container still exists.
        panel.reset();
        BoxTest::TearDown();
    }

    TracksOwner owner{4, 1, true};
    RecordingGuiListener listener;
    std::unique_ptr<VectorHistoryDataGUI> panel;
};

TEST_F(PanelAlone, ObjectChangedLearnsTheTakenChangeRecords)
{
    vostTrack_setSize(vostContainer_getTrackByIndex(owner.container, 0, 0), 32);
    // Makes the listener report a change for track 0 only; the take still goes through the records
    // of all four tracks.
    listener.types[0] = 5;
    panel->takeTrackChanges();
    // One record per track: the spectrum, the history, the envelope and its weights.
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"reset 0", "reset 1", "reset 2", "reset 3"}));
    // The order matters: the copy is made after the records are taken, and objectChanged then
    // works from that copy.
    panel->prepareFrame();
    panel->objectChanged();
    // The extent ends at the start of the last frame: 31 * 20 = 620 ms for 32 frames, where the 16
    // frames before gave 300.
    EXPECT_DOUBLE_EQ(panel->getVectorContainer()->getRangeMax(), 31 * 20.0) << "the extent grew: 32 frames";
    listener.calls.clear();
    EXPECT_FALSE(panel->objectChanged()) << "nothing changed";
    EXPECT_TRUE(listener.calls.empty()) << "the records are left to the next take";
    EXPECT_FALSE(panel->isEmpty());
}

// The editors learn from the copy taken with the records: a track written
// after the copy is not seen until the next one.
TEST_F(PanelAlone, ObjectChangedReadsTheCopyNotTheTracks)
{
    VostTrackSt* vector = vostContainer_getTrackByIndex(owner.container, 0, 0);
    vostTrack_setSize(vector, 32);
    listener.types[0] = 5;
    panel->takeTrackChanges();
    panel->prepareFrame();
    vostTrack_setSize(vector, 64); // after the copy
    panel->objectChanged();
    // 620 ms, still from the 32 frames copied; reading the track itself would give 63 * 20 = 1260.
    EXPECT_DOUBLE_EQ(panel->getVectorContainer()->getRangeMax(), 31 * 20.0);
    // The later write counts only after a change is reported and the take, copy and objectChanged
    // have run once more.
    listener.types[0] = 5;
    panel->takeTrackChanges();
    panel->prepareFrame();
    panel->objectChanged();
    EXPECT_DOUBLE_EQ(panel->getVectorContainer()->getRangeMax(), 63 * 20.0);
}

TEST_F(PanelAlone, SelectionChangedSetsTheDomain)
{
    EditorContainer* v = panel->getVectorContainer();
    v->alignEditors(false);
    const double top = v->getRangeMax();
    // The extent must be longer than 100 ms, or the window set below would be the whole of it and
    // not a part.
    ASSERT_GT(top, 100.0);
    listener.calls.clear();
    panel->selectionChanged(-10.0, 100.0, 0.0, 5.0);
    // The start of -10 is cut to the beginning of the extent. A window that covers only a part
    // turns the automatic bounds off.
    EXPECT_EQ(v->getDomainMin(), 0.0);
    EXPECT_EQ(v->getDomainMax(), 100.0);
    EXPECT_EQ(v->getAutoDomainBounds(), 0);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"forceRefresh"});
    // The window ends at band 5's point, the middle of its column.
    EXPECT_EQ(panel->getHistoryContainer()->getEditor(0)->getViewMax(), 5.5);
    listener.calls.clear();
    // -10 was cut to 0 before, so this is the window already shown, and no refresh may be asked
    // for.
    panel->selectionChanged(0.0, 100.0, 0.0, 5.0);
    EXPECT_TRUE(listener.calls.empty()) << "the same domain";
    panel->selectionChanged(v->getRangeMin(), top, 0.0, 15.0);
    // Choosing everything turns the automatic bounds on again, instead of leaving a fixed window
    // of the same size.
    EXPECT_EQ(v->getAutoDomainBounds(), 1) << "the whole extent";
}

TEST_F(PanelTest, TrackReferencesBalanceAcrossRebuildsAndClears)
{
    settleFrames();
    const int before[4] = {track(0)->refCount, track(1)->refCount, track(2)->refCount,
                           track(3)->refCount};
    // A structure change rebuilds the editors.
    vostContainer_callListeners(container(), VostContainerChanged, 0, -1, 0, nullptr);
    // The rebuild is checked after the idle run; the new views must hold as many references as the
    // old ones did.
    h->idle();
    settleFrames();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(track(i)->refCount, before[i]) << i;
    // A reshape replaces the tracks: the old ones lose the views' references.
    VostTrackSt* old = track(0);
    // Our own reference keeps the old track alive, so that its count can still be read after the
    // box has let it go.
    vostTrack_retain(old);
    ASSERT_TRUE(send(x, "list 1 2 3"));
    ASSERT_TRUE(send(x, "bandsperoctave 6"));
    ASSERT_TRUE(send(x, "list 1 2 3"));
    h->advance(200);
    settleFrames();
    // Checked only if the reshape did put another track in place; a track that stayed is still
    // held by the box and its view.
    if (track(0) != old)
    {
        EXPECT_EQ(old->refCount, 1) << "only ours is left";
    }
    vostTrack_release(old);
    // Clearing lets go of every view's reference.
    vostContainer_callListeners(container(), VostContainerCleared, 0, -1, 0, nullptr);
    h->idle();
    settleFrames();
    EXPECT_EQ(gui->getNumEditors(), 0);
    // Compared with the count from the start: after rebuild and reshape the filter's track must be
    // short of just the one view that was cleared.
    EXPECT_EQ(track(2)->refCount, before[2] - 1);
}

} // namespace boxtest
