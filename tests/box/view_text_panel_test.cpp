// View texts on a panel with real editors: items reach the views, and
// "interface" items and "gui" information swap a view's editor.
#include "box/view_text.h"
#include "testing/editors/MalformedText.h"
#include "tests/box/panel_fixture.h"

#include <algorithm>
#include <vector>

namespace boxtest
{
namespace
{

class ViewTextPanel : public PanelTest
{
protected:
    void apply(int view, const char* text)
    {
        vectorhistory_set_view_config_from_string(&x->vh, view, gensym(text));
    }
    std::string kind(int view)
    {
        DralEditor* e = gui->getEditor(view);
        return e != nullptr && e->getInterface() != nullptr ? e->getInterface()->name : "";
    }
};

TEST_F(ViewTextPanel, ItemsReachTheViews)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(0.1 * i) + " 0.5"));
    h->idle();
    // The tracks' own texts were applied when the editors were built.
    ASSERT_NE(gui->getEditor(3), nullptr);
    EXPECT_FALSE(gui->getEditor(3)->isViewVisible());

    apply(2, "autobounds 0, bounds 0.25 0.75");
    DralEditor* filter = gui->getEditor(2);
    ASSERT_NE(filter, nullptr);
    EXPECT_DOUBLE_EQ(filter->getViewMin(), 0.25);
    EXPECT_DOUBLE_EQ(filter->getViewMax(), 0.75);
    // "min 2.5" keeps its fraction, a width follows as a second number.
    apply(2, "min 2.5 1.");
    EXPECT_DOUBLE_EQ(filter->getViewMin(), 2.5);
    EXPECT_DOUBLE_EQ(filter->getViewMax(), 3.5);
    apply(3, "visible 1");
    EXPECT_TRUE(gui->getEditor(3)->isViewVisible());
}

// Editors kept aside by interface changes know one another and follow the
// view to the track that replaces its own (a new band count reshapes the
// tracks), also the one swapped back to, which came before the others.
TEST_F(ViewTextPanel, EditorsKeptAsideFollowANewTrack)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(0.1 * i) + " 0.5"));
    h->idle();
    for (const char* text : {"interface matrix", "interface sonogram", "interface multiwave",
                             "interface wave"})
        apply(0, text);
    ASSERT_EQ(kind(0), "wave");
    VostTrackSt* before = track(0);
    ASSERT_TRUE(send(x, "bandsperoctave 6"));
    ASSERT_TRUE(send(x, "list 0.1 0.2 0.3"));
    h->idle();
    ASSERT_NE(track(0), before) << "the tracks were not reshaped";
    std::vector<DralEditor*> alternatives{gui->getEditor(0)};
    for (std::size_t i = 0; i < alternatives.size(); ++i)
        for (juce::Component* r : alternatives[i]->getReplacementComponents())
            if (auto* e = dynamic_cast<DralEditor*>(r))
                if (std::find(alternatives.begin(), alternatives.end(), e) == alternatives.end())
                    alternatives.push_back(e);
    ASSERT_EQ(alternatives.size(), 4u);
    for (DralEditor* e : alternatives)
    {
        EXPECT_EQ(e->getDataObject(), track(0)) << e->getInterface()->name;
        // Each knows the others: whichever is shown deletes them all.
        EXPECT_EQ(e->getReplacementComponents().size(), 3) << e->getInterface()->name;
    }
    // Each of them shows the new track when swapped in.
    for (const char* text : {"interface matrix", "interface sonogram", "interface multiwave"})
    {
        apply(0, text);
        EXPECT_EQ(gui->getEditor(0)->getDataObject(), track(0)) << text;
    }
}

TEST_F(ViewTextPanel, InterfaceItemsSwapTheEditor)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(0.1 * i) + " 0.5"));
    h->idle();
    DralEditor* wave = gui->getEditor(3);
    ASSERT_EQ(kind(3), "wave");

    apply(3, "interface multiwave");
    EXPECT_EQ(kind(3), "multiwave");
    EXPECT_NE(gui->getEditor(3), wave);
    // Back again: the editor kept aside returns.
    apply(3, "interface wave");
    EXPECT_EQ(gui->getEditor(3), wave);

    // A kind the track cannot show keeps the editor.
    console();
    apply(0, "interface spline");
    EXPECT_EQ(kind(0), "wave");
    const std::vector<std::string> posted = console();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].find("track doesn't support spline interface"), std::string::npos);
}

TEST_F(ViewTextPanel, GuiInformationSwapsTheEditor)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(0.1 * i) + " 0.5"));
    h->idle();
    OvuTrackReference& weights = morvane_data(x)->weightsTrack();
    weights.setTrackInfo("gui", "interface multiwave, visible 1", true);
    EXPECT_EQ(kind(3), "wave");
    h->idle();
    EXPECT_EQ(kind(3), "multiwave");
    EXPECT_TRUE(gui->getEditor(3)->isViewVisible());

    // An interface name alone acts at once on the main thread.
    weights.setTrackInfo("gui", "wave", true);
    EXPECT_EQ(kind(3), "wave");
    // Painting after the swaps reaches no deleted editor.
    h->advance(300);
    EXPECT_EQ(kind(3), "wave");
}

// Track names, view texts and a track's "gui" text come from files and messages: whatever
// their bytes, the views get checked text.
TEST_F(ViewTextPanel, OutsideTextsAreReadAsCheckedUtf8)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(0.1 * i) + " 0.5"));
    h->idle();
    for (const MalformedText& c : malformedTexts())
    {
        SCOPED_TRACE(c.what);
        apply(0, ("colormode " + c.bytes).c_str());
        EXPECT_EQ(gui->getEditor(0)->getColorMode(), juce::StringArray(c.text)) << "view text";

        TracksOwner owner(4, 1, true);
        // The container keeps the name's pointer: the bytes past the zero stay behind it.
        ASSERT_EQ(vostContainer_setTrackName(owner.container, 0, c.c_str()), 0);
        VostValSt guiText{};
        guiText.type = VostValSymbol;
        guiText.value.s = vostSymId(("domainalign " + c.bytes).c_str());
        vostTrack_setInfo(vostContainer_getTrackByIndex(owner.container, 0, 0), vostSymId("gui"),
                          &guiText);
        RecordingGuiListener listener;
        VectorHistoryDataGUI panel(&listener, &owner, 0, "wave", "x");
        const char* kinds[] = {"wave", "wave", "wave", "wave"};
        panel.createMultiEditors(4, kinds);
        EXPECT_EQ(panel.getVectorContainer()->getEditor(0)->getViewName(), c.text) << "track name";
        panel.setRegionScrollbarVisible(true);
        panel.updateRegionScrollbar();
        const DralEditor* strip = panel.getRegionScrollbar()->getScrollbar()->getBackgroundEditor();
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->getDomainAlignGroup(), c.text) << "region track's gui text";
    }
}

} // namespace
} // namespace boxtest
