// View texts on a panel with real editors: items reach the views, and
// "interface" items and "gui" information swap a view's editor.
#include "box/view_text.h"
#include "tests/box/panel_fixture.h"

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

} // namespace
} // namespace boxtest
