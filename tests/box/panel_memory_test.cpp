// The panel where the system gives no room to draw: a picture not drawn says so once and
// comes back whole with the memory, a paint refused makes the next one whole, the
// refreshes after a shortage draw only what changed, in room known until something moves
// it, a view given an interface there is no room for keeps the one it has, and a picture
// JUCE gave no pixels is refused.
#include "tests/box/child_process.h"
#include "tests/box/panel_picture.h"

#include "box/box_juce.h"
#include "box/view_text.h"
#include "editors/framework/core/LargePicture.h"
#include "editors/framework/widgets/EditorToolbar.h"
#include "testing/memory/address_space.h"

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace boxtest
{

class PanelMemory : public PanelPicture
{
protected:
    // While `shortOf` holds, the system gives no room to draw a panel at least
    // `shortFrom` pixels wide; every probe of the room is counted.
    static bool shortOf;
    static int shortFrom;
    static int probes;
    static bool roomRefused(int width, int)
    {
        ++probes;
        return shortOf && width >= shortFrom;
    }

    void SetUp() override
    {
        PanelPicture::SetUp();
        shortOf = false;
        shortFrom = 0;
        probes = 0;
        morvane_room_refused = &PanelMemory::roomRefused;
    }
    void TearDown() override
    {
        morvane_room_refused = nullptr;
        PanelPicture::TearDown();
    }

    // The lists 0 to n - 1 sent to the box, of `length` values each.
    std::vector<std::pair<long, int>> listsUpTo(long n, int length) const
    {
        std::vector<std::pair<long, int>> lists;
        for (long i = 0; i < n; ++i)
            lists.emplace_back(i, length);
        return lists;
    }

    // The refresh a period of the polling clock runs, and the host's paint.
    void refresh()
    {
        vectorhistory_refresh(&x->vh);
        h->paint(box());
        h->outlets();
    }

    const std::vector<std::string> said{"morvane: error: picture not drawn: out of memory"};
};

bool PanelMemory::shortOf = false;
int PanelMemory::shortFrom = 0;
int PanelMemory::probes = 0;

// A new size the system gives no room to draw at (where it still has room to draw the
// old one): the picture is not drawn, said once over the refreshes and paints that
// follow; with the memory back, the next refresh draws the box whole at its size, without
// a list. Lists after it draw as on a new box.
TEST_F(PanelMemory, APictureNotDrawnComesBackWholeWithTheMemory)
{
    remake({}, 640, 360);
    withLists(30, 3);
    long n = 30;
    console();
    shortOf = true;
    shortFrom = 690;
    host::resize_box(box(), 700, 420);
    for (int i = 0; i < 3; ++i)
    {
        sendList(x, n++, 3);
        settle();
    }
    EXPECT_EQ(console(), said);
    shortOf = false;
    // The polling refresh, no list and no paint of the host's own.
    h->advance(130);
    EXPECT_EQ(gui->getWidth(), 698);
    EXPECT_EQ(gui->getHeight(), 418);
    expectAsFromNothing("memory back");
    for (int i = 0; i < 5; ++i)
        sendList(x, n++, 3);
    settle();
    EXPECT_TRUE(console().empty());
    const juce::Image live = picture();
    EXPECT_TRUE(samePicture(live, newBox({}, listsUpTo(n, 3), 700, 420), "lists after"));
}

// A paint refused before JUCE draws, of a panel laid out anew at another size (its picture
// made at that size, every part of it to be painted): the next paint draws the panel
// whole. Lists after it draw as on a new box.
TEST_F(PanelMemory, ARefusedPaintMakesTheNextPaintWhole)
{
    remake({}, 640, 360);
    withLists(30, 3);
    long n = 30;
    console();
    {
        VectorHistoryDataLock lock(&x->vh);
        gui->setBounds(1, 1, 700, 400);
    }
    shortOf = true;
    vectorhistory_update_offscreen(&x->vh);
    EXPECT_EQ(console(), said);
    shortOf = false;
    vectorhistory_update_offscreen(&x->vh);
    ASSERT_EQ(picture().getWidth(), 700);
    expectAsFromNothing("the next paint");
    // The box's own size again, and lists.
    for (int i = 0; i < 5; ++i)
        sendList(x, n++, 3);
    settle();
    const juce::Image live = picture();
    EXPECT_TRUE(samePicture(live, newBox({}, listsUpTo(n, 3), 640, 360), "lists after"));
}

// The room to draw is known from one probe until the size, the layout or a view's
// interface changes, or a paint is refused: a list's refresh or a forced redraw probes
// nothing. After a shortage the next refresh draws the panel whole once, and the refreshes
// then draw only what changed again: nothing where nothing changed.
TEST_F(PanelMemory, AfterAShortageRefreshesDrawWhatChangedInRoomKnown)
{
    remake({}, 640, 360);
    withLists(30, 3);
    long n = 30;
    console();
    probes = 0;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool probed; // the room probed for it
    };
    const Step steps[] = {
        {"a list", [&] { sendList(x, n++, 3); }, false},
        {"a forced redraw", [&] { ASSERT_TRUE(send(x, "forceredraw")); }, false},
        {"a new size", [&] { host::resize_box(box(), 660, 380); }, true},
        {"a part shown", [&] { ASSERT_TRUE(send(x, "toolbar_visible 1")); }, true},
        {"the history's interface",
         [&]
         { vectorhistory_set_view_config_from_string(&x->vh, 1, gensym("interface multiwave")); },
         true},
        {"a list after them", [&] { sendList(x, n++, 3); }, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        probes = 0;
        step.act();
        h->idle();
        vectorhistory_set_dirty(&x->vh);
        refresh();
        EXPECT_EQ(probes > 0, step.probed) << probes << " probes";
    }
    EXPECT_TRUE(console().empty());

    // A refresh the system gives no room for.
    gui->roomShort();
    shortOf = true;
    sendList(x, n++, 3);
    vectorhistory_set_dirty(&x->vh);
    refresh();
    EXPECT_EQ(console(), said);
    shortOf = false;
    // The next draws whole, in room probed.
    probes = 0;
    vectorhistory_set_dirty(&x->vh);
    refresh();
    EXPECT_GT(probes, 0);
    expectAsFromNothing("the refresh after");
    // Then a list's refresh draws the views it changed, without the tool bar, and one with
    // nothing new draws nothing, in the room known.
    probes = 0;
    sendList(x, n++, 3);
    vectorhistory_set_dirty(&x->vh);
    refresh();
    EXPECT_FALSE(gui->getLastPainted().isEmpty());
    EXPECT_FALSE(gui->getLastPainted().contains(gui->getToolbar()->getBoundsInParent()));
    vectorhistory_set_dirty(&x->vh);
    refresh();
    EXPECT_TRUE(gui->getLastPainted().isEmpty()) << gui->getLastPainted().toString();
    EXPECT_EQ(probes, 0);
    EXPECT_TRUE(console().empty());
}

// A view given another interface (a click on its tool bar's button, a view text, its
// track's "gui" information) where the system gives no room for the new editor keeps the
// one it has, said so; lists after it draw as on a new box given them. With the memory
// back, the same change gives the view the interface.
TEST_F(PanelMemory, AnInterfaceTheSystemHasNoRoomForKeepsTheViewItHad)
{
    struct Row
    {
        const char* what;
        int view;
        bool history; // the history's bar, else the spectrum's
        enum Means
        {
            Click,
            ViewText,
            GuiInformation
        } means;
    };
    const Row rows[] = {
        {"the spectrum's tool bar", 0, false, Row::Click},
        {"the history's tool bar", 1, true, Row::Click},
        {"a view text", 0, false, Row::ViewText},
        {"the track's gui information", 1, true, Row::GuiInformation},
    };
    const std::vector<std::string> attributes{"toolbar_visible 1", "editorPercSize 0.2"};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        remake(attributes, 480, 540);
        filterAs(x, false);
        withLists(30, 2);
        long n = 30;
        console();
        const std::string had = gui->getViewInterface(row.view);
        std::optional<juce::Point<double>> pressed;
        auto change = [&]
        {
            switch (row.means)
            {
            case Row::Click:
            {
                EditorContainer* part = row.history ? history() : vector();
                EditorToolbar* bar = part->getToolbar();
                ASSERT_NE(bar, nullptr);
                constexpr int tools = 6;
                for (int k = 0; k < bar->getInterfaceCount(); ++k)
                    if (bar->getInterfaceName(k) == "matrix")
                        pressed = at(bar, bar->getIconBounds(tools + k).getCentreX(),
                                     bar->getIconBounds(tools + k).getCentreY());
                ASSERT_TRUE(pressed.has_value());
                host::mouse(box(), "mousedown", pressed->x, pressed->y, 16);
                host::mouse(box(), "mouseup", pressed->x, pressed->y, 16);
                break;
            }
            case Row::ViewText:
                vectorhistory_set_view_config_from_string(&x->vh, row.view,
                                                          gensym("interface matrix"));
                break;
            case Row::GuiInformation:
                morvane_data(x)->historyTrack().setTrackInfo("gui", "matrix", true);
                break;
            }
        };
        shortOf = true;
        change();
        shortOf = false;
        h->idle();
        EXPECT_EQ(console(), std::vector<std::string>{
                                 "morvane: error: matrix interface not made: out of memory"});
        EXPECT_EQ(gui->getViewInterface(row.view), had);
        for (int i = 0; i < 5; ++i)
            sendList(x, n++, 2);
        settle();
        auto* other =
            reinterpret_cast<MorvaneSt*>(h->create("morvane", 480, 540, attributes, "other"));
        ASSERT_NE(other, nullptr);
        filterAs(other, false);
        for (const auto& [i, length] : listsUpTo(n, 2))
            sendList(other, i, length);
        settle(other);
        // The pointer rests where the click left it, on both.
        if (pressed.has_value())
            host::mouse(boxOf(other), "mousemove", pressed->x, pressed->y, 0);
        h->idle();
        settle(other);
        const juce::Image live = picture();
        EXPECT_TRUE(samePicture(live, fromNothing(other), std::string("kept, ") + row.what));
        free(other);
        // The memory back: the same change is taken.
        change();
        h->idle();
        EXPECT_TRUE(console().empty());
        EXPECT_STREQ(gui->getViewInterface(row.view), "matrix");
    }
}

// Under a limit of the address space a picture the system gives no memory for, which JUCE
// leaves without pixels, is refused, never handed on to be drawn into.
TEST_F(PanelMemory, APictureJuceGaveNoPixelsIsRefused)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need the address space this holds back";
#else
    const std::vector<std::string> outcome = in_child(
        [] { return std::string(); },
        []
        {
            std::vector<std::string> lines;
            // 64 MB of pixels past the 16 MB the process may still take.
            testing_memory::limitAddressSpaceGrowth(16e6);
            const juce::Image plain(juce::Image::ARGB, 4096, 4096, true, juce::SoftwareImageType());
            lines.push_back(
                juce::Image::BitmapData(plain, juce::Image::BitmapData::readOnly).data == nullptr
                    ? "JUCE gave no pixels"
                    : "JUCE gave pixels");
            try
            {
                const juce::Image picture = newPicture(juce::Image::ARGB, 4096, 4096);
                lines.push_back("a picture made");
            }
            catch (const std::bad_alloc&)
            {
                lines.push_back("refused");
            }
            return lines;
        });
    EXPECT_EQ(outcome, (std::vector<std::string>{"JUCE gave no pixels", "refused"}));
#endif
}

} // namespace boxtest
