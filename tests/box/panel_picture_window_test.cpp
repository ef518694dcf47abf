// What the box shows after the display window moves, a region or a selection goes, or
// the strip is dragged: each row brings a box to a state that once left an old picture
// behind, or showed the history beside the spectrum's window, and checks the picture.
#include "box/view_text.h"
#include "tests/box/panel_picture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace boxtest
{
namespace
{

constexpr double Pi = 3.14159265358979323846;

class WindowCases : public PanelPicture
{
public:
    // The message's own repaint, then the picture against the panel painted from nothing;
    // then a refresh with nothing new, which changes nothing.
    void expectSettledPicture(const std::string& name)
    {
        h->idle();
        const juce::Image now = picture();
        EXPECT_TRUE(samePicture(now, fromNothing(), name));
        vectorhistory_set_dirty(&x->vh);
        settle();
        EXPECT_TRUE(samePicture(picture(), now, name + "-refresh"));
    }

    // 5. Every display window form, inside the data and partly outside it, at two sizes:
    // the history shows the spectrum's window, column under band (each band's point inside
    // its column, as on the whole axis), at once and after a refresh, and its picture is the
    // one painted from nothing.
    void windowFormsShowTheSpectrumsWindow()
    {
        struct Form
        {
            const char* message;
            int width, height;
            double hertz = 10.0;
        };
        const Form forms[] = {
            {"displaywindow center 6", 640, 360},
            {"displaywindow center 80 40", 640, 360},
            {"displaywindow range 60", 640, 360},
            {"displaywindow range 300", 640, 360},
            {"displaywindow center 160 90", 640, 360},
            {"displaywindow center 32", 810, 611},
            {"displaywindow 40 120", 640, 360},
            {"displaywindow 25 100", 640, 360, 5.0},
            {"displaywindow bounds 12.5 97.5", 640, 360},
            {"displaywindow min 30 50", 640, 360},
            {"displaywindow max 70", 640, 360},
        };
        for (const char* strip : {"scrollbar 1", "scrollbar 0"})
            for (const Form& f : forms)
            {
                const std::string name = std::string(f.message) + " " + strip;
                SCOPED_TRACE(name);
                remake({strip}, f.width, f.height);
                sineLists(x, 300, f.hertz);
                settle();
                // The whole axis first, as the page has it.
                expectHistoryUnderSpectrum(picture(), name + "-whole");
                ASSERT_TRUE(send(x, f.message));
                expectSettledPicture(name);
                expectHistoryUnderSpectrum(picture(), name);
                // More lists: the window stays, the history under it.
                sineLists(x, 20, f.hertz);
                settle();
                expectAsFromNothing(name + "-lists");
                expectHistoryUnderSpectrum(picture(), name + "-lists");
            }
    }

    // 6. A selection made on the spectrum's views and gone by a double-click leaves no
    // mark: a range dragged, a click, points selected with shift.
    void deselectionLeavesNoMark()
    {
        remake({}, 640, 360);
        withLists();
        EditorContainer* v = vector();
        const auto a = at(v, v->getWidth() / 5, v->getHeight() / 2);
        const auto b = at(v, v->getWidth() * 4 / 5, v->getHeight() / 2);
        const auto middle = at(v, v->getWidth() / 2, v->getHeight() / 3);

        host::mouse(box(), "mousedown", a.x, a.y, 16);
        for (int i = 1; i <= 4; ++i)
            host::mouse(box(), "mousedrag", a.x + (b.x - a.x) * i / 4.0, a.y, 16);
        host::mouse(box(), "mouseup", b.x, b.y, 16);
        settle();
        expectAsFromNothing("range-selected");
        host::mouse(box(), "mousedoubleclick", middle.x, middle.y, 16);
        settle();
        expectAsFromNothing("range-deselected");

        host::mouse(box(), "mousedown", middle.x, middle.y, 16);
        host::mouse(box(), "mouseup", middle.x, middle.y, 16);
        settle();
        host::mouse(box(), "mousedoubleclick", middle.x, middle.y, 16);
        settle();
        expectAsFromNothing("click-deselected");

        // Points on the envelope, selected by a drag through them, then by a shift-drag.
        for (int i = 1; i <= 4; ++i)
        {
            const auto p = at(v, v->getWidth() * i / 5, v->getHeight() * (i % 2 == 0 ? 1 : 2) / 3);
            host::mouse(box(), "mousedown", p.x, p.y, 1 | 16);
            host::mouse(box(), "mouseup", p.x, p.y, 1 | 16);
            h->idle();
        }
        settle();
        DralEditor* envelope = v->getEditor(1);
        ASSERT_NE(envelope, nullptr);
        const auto from = at(v, v->getWidth() / 10, v->getHeight() / 2);
        const auto to = at(v, v->getWidth() * 9 / 10, v->getHeight() / 2);
        for (const long mods : {16L, 2L | 16L})
        {
            const std::string name = mods == 16L ? "points" : "points-shift";
            host::mouse(box(), "mousedown", from.x, from.y, mods);
            for (int i = 1; i <= 4; ++i)
                host::mouse(box(), "mousedrag", from.x + (to.x - from.x) * i / 4.0, from.y, mods);
            host::mouse(box(), "mouseup", to.x, to.y, mods);
            settle();
            EXPECT_GE(envelope->getSelection().size(), 3) << name;
            expectAsFromNothing(name + "-selected");
            host::mouse(box(), "mousedoubleclick", middle.x, middle.y, 16);
            settle();
            EXPECT_TRUE(envelope->getSelection().isEmpty()) << name;
            expectAsFromNothing(name + "-deselected");
        }
    }

    // 5. A window or a region given up again: the picture of a box never given one. (The
    // strip keeps its region through a reset: there it is hidden.)
    void windowGoneShowsEveryBand()
    {
        std::vector<std::pair<long, int>> lists;
        for (long n = 0; n < 40; ++n)
            lists.push_back({n, 3});
        auto stripClick = [this](double where, const char* message)
        {
            RegionScrollbarContainer* strip = gui->getRegionScrollbar();
            const auto p = at(strip, static_cast<int>(strip->getWidth() * where), strip->getHeight() / 2);
            if (std::string(message) == "mousedown")
            {
                host::mouse(box(), "mousedown", p.x, p.y, 16);
                host::mouse(box(), "mouseup", p.x, p.y, 16);
            }
            else
                host::mouse(box(), message, p.x, p.y, 16);
            h->idle();
        };
        auto twice = [this](const char* first, const char* second)
        {
            ASSERT_TRUE(send(x, first));
            h->idle();
            ASSERT_TRUE(send(x, second));
        };
        struct Undo
        {
            const char* name;
            const char* strip;
            std::function<void()> play;
        };
        const Undo undos[] = {
            {"region-click", "scrollbar 1", [&] { dragInStrip(0.3, 0.65); settle(); stripClick(0.9, "mousedown"); }},
            {"region-double-click", "scrollbar 1",
             [&] { dragInStrip(0.3, 0.65); settle(); stripClick(0.5, "mousedoubleclick"); }},
            {"bounds-whole", "scrollbar 0", [&] { twice("displaywindow 40 120", "displaywindow 0 175"); }},
            {"bounds-reset", "scrollbar 0", [&] { twice("displaywindow 40 120", "displaywindow reset 0"); }},
            {"center-reset", "scrollbar 0", [&] { twice("displaywindow center 6", "displaywindow reset 0"); }},
            {"range-reset", "scrollbar 1", [&] { twice("displaywindow range 300", "displaywindow reset 0"); }},
        };
        for (const Undo& u : undos)
        {
            remake({u.strip});
            withLists();
            u.play();
            h->idle();
            settle();
            EXPECT_TRUE(samePicture(picture(), newBox({u.strip}, lists), std::string("gone-") + u.name));
        }
    }

    // 8. A drag up or down on the ruler under the strip keeps the domain within the data;
    // the picture is the one painted from nothing, and the release keeps it.
    void verticalRulerDragKeepsTheDomain()
    {
        for (const double to : {18.0, 60.0})
        {
            remake({}, 640, 360);
            withLists();
            const double top = vector()->getRangeMax();
            host::mouse(box(), "mousedown", 20, 48, 16);
            host::mouse(box(), "mousedrag", 20, to, 16);
            h->idle();
            const std::string name = "ruler-vertical-drag-" + std::to_string(static_cast<int>(to));
            EXPECT_GE(vector()->getDomainMin(), 0.0) << name;
            EXPECT_LE(vector()->getDomainMax(), top) << name;
            const juce::Image dragged = picture();
            EXPECT_TRUE(samePicture(dragged, fromNothing(), name));
            host::mouse(box(), "mouseup", 20, to, 16);
            h->idle();
            settle();
            // Upward the domain stays the whole extent: the release and the refresh that
            // follows change nothing.
            if (to < 48)
            {
                EXPECT_TRUE(samePicture(picture(), dragged, name + "-released"));
            }
        }
    }

    // 10. A window given to an empty box: its picture is the one painted from nothing, and
    // a refresh changes nothing, whenever it runs.
    void windowOnAnEmptyBox()
    {
        for (const char* window : {"displaywindow 20 23", "displaywindow min 9 22",
                                   "displaywindow center 6", "displaywindow range 30"})
        {
            remake({"autobounds 3", "minfreq 1"}, 640, 360);
            settle(600);
            ASSERT_TRUE(send(x, window));
            h->idle();
            const std::string name = std::string("empty-") + window;
            const juce::Image now = picture();
            EXPECT_TRUE(samePicture(now, fromNothing(), name));
            vectorhistory_set_dirty(&x->vh);
            settle();
            EXPECT_TRUE(samePicture(picture(), now, name + "-refresh"));
        }
    }

    // 11. Keys, a hidden strip, a first list and a new frame rate on a tall box with many
    // bands: the same picture, the one painted from nothing, whenever the refreshes run.
    void keysStripAndFrameRateOnATallBox()
    {
        juce::Image first;
        for (double wait : {0.0, 20.0, 130.0, 300.0})
        {
            // A higher lowest band than the default keeps the analysis cheap.
            remake({"bandsperoctave 24", "minfreq 2"}, 200, 400);
            settle(600);
            for (const char* message : {"displaywindow min 9 22", "key down", "key up", "scrollbar 0"})
            {
                if (std::string(message) == "key down")
                    host::key(box(), -10, 1, 0);
                else if (std::string(message) == "key up")
                    host::key(box(), -9, 1, 0);
                else
                    ASSERT_TRUE(send(x, message));
                h->advance(wait);
            }
            sendList(x, 0, 8);
            h->advance(wait);
            ASSERT_TRUE(send(x, "framerate 8000"));
            h->idle();
            settle();
            const std::string name = "tall-box-" + std::to_string(static_cast<int>(wait));
            expectAsFromNothing(name);
            if (first.isNull())
                first = picture();
            else
                EXPECT_TRUE(samePicture(picture(), first, name + "-against-0"));
        }
    }

    // Windows asked before the first list show, once it comes, what the same asks show sent
    // to a box that has its data: every word with and without its optional number, the -1
    // forms, two and three asks on one another and reset, the strip's region with them; both
    // pictures are the ones painted from nothing. Where a row gives the window, it is the one
    // the views show (a width of 0 or less is 1).
    void windowBeforeTheFirstList()
    {
        struct Row
        {
            std::vector<const char*> messages;
            double min = -1.0, max = -1.0;
        };
        const Row rows[] = {
            {{"displaywindow 50 100"}},
            {{"displaywindow bounds 50 100"}},
            {{"displaywindow bounds 100 50"}},
            {{"displaywindow bounds 50"}},
            {{"displaywindow bounds -3 200"}},
            {{"displaywindow min 50"}},
            {{"displaywindow min 50 50"}},
            {{"displaywindow min 200"}},
            {{"displaywindow max 100"}},
            {{"displaywindow max 300"}},
            {{"displaywindow center 100 40"}},
            {{"displaywindow center 40"}},
            {{"displaywindow center -1 40"}},
            {{"displaywindow center 100 -1"}},
            {{"displaywindow center -1 -1"}},
            {{"displaywindow center 100 0"}, 99.5, 100.5},
            {{"displaywindow range 20"}},
            {{"displaywindow range -1"}},
            {{"displaywindow range 0"}},
            {{"displaywindow reset 0"}},
            {{"displaywindow min 50 30", "displaywindow center 100"}, 85.0, 115.0},
            {{"displaywindow center 40 10", "displaywindow center 50 20"}, 40.0, 60.0},
            {{"displaywindow center 50 0", "displaywindow max 80"}, 49.5, 80.0},
            {{"displaywindow min 10", "displaywindow max 30"}, 10.0, 30.0},
            {{"displaywindow max 130", "displaywindow min 60"}},
            {{"displaywindow center 100 40", "displaywindow max 150"}},
            {{"displaywindow center 100 40", "displaywindow min 70"}},
            {{"displaywindow range 30", "displaywindow center 60"}},
            {{"displaywindow center 60", "displaywindow range 30"}, 45.0, 75.0},
            {{"displaywindow bounds 50 300", "displaywindow center 100"}},
            {{"displaywindow max 30", "displaywindow range 10"}},
            {{"displaywindow center -1 50", "displaywindow min 100"}},
            {{"displaywindow 40 80", "displaywindow reset 0"}},
            {{"displaywindow 40 80", "displaywindow reset 0", "displaywindow max 90"}},
            {{"displaywindow range 30", "displaywindow min 100", "displaywindow center -1 10"}},
            {{"displaywindow min 20 40", "displaywindow range 10", "displaywindow max 120"}},
            {{"displaywindow center 100", "displaywindow center -1 20", "displaywindow bounds 10"}},
            {{"displaywindow reset 0", "displaywindow range 50", "displaywindow reset 0"}},
        };
        auto shown = [this](MorvaneSt* b)
        {
            EditorContainer* v = panelOf(b)->getVectorContainer();
            RegionScrollbar* strip = panelOf(b)->getRegionScrollbar()->getScrollbar();
            std::ostringstream out;
            out << "window " << v->getDomainMin() << " .. " << v->getDomainMax() << ", follows the data "
                << v->getAutoDomainBounds() << ", region ";
            if (strip->isSelectionEmpty())
                out << "none";
            else
                out << strip->getStartTime() << " .. " << strip->getEndTime();
            return out.str();
        };
        for (const Row& row : rows)
        {
            std::string name = "before-lists";
            for (const char* m : row.messages)
                name += std::string(" ") + m;
            SCOPED_TRACE(name);
            remake({}, 640, 360);
            settle();
            for (const char* m : row.messages)
            {
                ASSERT_TRUE(send(x, m));
                h->idle();
            }
            EXPECT_TRUE(console().empty());
            sineLists(x, 300, 10.0);
            settle();
            settle();
            MorvaneSt* after = make({}, "other");
            host::resize_box(boxOf(after), 640, 360);
            settle(after);
            sineLists(after, 300, 10.0);
            settle(after);
            for (const char* m : row.messages)
            {
                ASSERT_TRUE(send(after, m));
                h->idle();
            }
            settle(after);
            EXPECT_EQ(shown(x), shown(after));
            if (row.min >= 0.0)
            {
                EXPECT_DOUBLE_EQ(vector()->getDomainMin(), row.min);
                EXPECT_DOUBLE_EQ(vector()->getDomainMax(), row.max);
            }
            EXPECT_TRUE(samePicture(picture(), picture(after), name));
            // Each the same state painted from nothing.
            EXPECT_TRUE(samePicture(picture(), fromNothing(), name + "-from-nothing"));
            EXPECT_TRUE(samePicture(picture(after), fromNothing(after), name + "-after-lists-from-nothing"));
            free(after);
        }
    }

    // Hidden by a view text or by a command-click on its tab, the spectrum still gives the
    // band axis: the strip with the band ruler under it, and the window the envelope is drawn
    // over, are those of a box whose spectrum is shown.
    void hiddenSpectrumKeepsTheBandAxis()
    {
        struct Hide
        {
            const char* name;
            std::vector<std::string> attributes;
            std::function<void()> hide;
        };
        const Hide hides[] = {
            {"by a view text", {},
             [this] { vectorhistory_set_view_config_from_string(&x->vh, 0, gensym("visible 0")); }},
            {"by its tab", {"tabs_visible 1"},
             [this]
             {
                 host::mouse(box(), "mousedown", 24, 65, 17);
                 host::mouse(box(), "mouseup", 24, 65, 17);
             }},
        };
        for (const Hide& hide : hides)
        {
            SCOPED_TRACE(hide.name);
            remake(hide.attributes, 640, 360);
            withLists(12, 3);
            hide.hide();
            h->idle();
            settle();
            ASSERT_FALSE(vector()->getEditor(0)->isViewVisible()) << "the spectrum is shown";
            MorvaneSt* shown = reinterpret_cast<MorvaneSt*>(
                h->create("morvane", 640, 360, hide.attributes, "shown"));
            ASSERT_NE(shown, nullptr);
            for (long n = 0; n < 12; ++n)
                sendList(shown, n, 3);
            settle(shown);
            EditorContainer* other = panelOf(shown)->getVectorContainer();
            EXPECT_DOUBLE_EQ(vector()->getRangeMax(), other->getRangeMax());
            EXPECT_DOUBLE_EQ(vector()->getDomainMin(), other->getDomainMin());
            EXPECT_DOUBLE_EQ(vector()->getDomainMax(), other->getDomainMax());
            // The strip and the ruler of the band axis under it.
            const juce::Rectangle<int> strip =
                gui->getRegionScrollbar()->getBounds().getUnion(
                    gui->getLocalArea(vector()->getDomainRuler(),
                                      vector()->getDomainRuler()->getLocalBounds()));
            ASSERT_GT(strip.getHeight(), 20);
            EXPECT_TRUE(samePicture(picture().getClippedImage(strip),
                                    picture(shown).getClippedImage(strip),
                                    std::string("hidden-spectrum-axis ") + hide.name));
            free(shown);
        }
    }

    // The box makes its views anew when its container is emptied and filled again (a
    // container notice, as a file read into it would give): over the same tracks the views
    // show what they showed, every track learned anew, the whole axis or a window.
    void viewsMadeAnewLearnEveryTrack()
    {
        struct Window
        {
            const char* name;
            std::function<void()> set;
        };
        const Window windows[] = {
            {"the whole axis", [] {}},
            {"a window", [this] { ASSERT_TRUE(send(x, "displaywindow 25 60")); }},
        };
        for (const Window& w : windows)
        {
            SCOPED_TRACE(w.name);
            remake({"rangeruler_visible 1"}, 640, 360);
            withLists(20, 3);
            w.set();
            h->idle();
            settle();
            const juce::Image before = picture();
            VostContainerSt* c = morvane_data(x)->getVostContainer();
            vectorhistory_container_callback(&x->vh, c, 0, -1, VostContainerCleared, 0, nullptr);
            h->idle();
            ASSERT_EQ(gui->getNumEditors(), 0) << "the views were not let go";
            vectorhistory_container_callback(&x->vh, c, 0, -1, VostContainerChanged, 0, nullptr);
            h->idle();
            settle();
            settle();
            ASSERT_EQ(gui->getNumEditors(), 4);
            EXPECT_TRUE(samePicture(picture(), before, std::string("made-anew ") + w.name));
        }
        // The first lists and a new history size in one turn: the views replaced before they
        // learned the lists.
        for (const int lists : {1, 3})
        {
            SCOPED_TRACE(lists);
            remake({"rangeruler_visible 1"}, 640, 360);
            settle();
            for (long n = 0; n < lists; ++n)
                sendList(x, n, 3);
            ASSERT_TRUE(send(x, "historysize 64"));
            h->idle();
            settle();
            settle();
            std::vector<std::pair<long, int>> given;
            for (long n = 0; n < lists; ++n)
                given.push_back({n, 3});
            EXPECT_TRUE(samePicture(picture(), newBox({"rangeruler_visible 1", "historysize 64"}, given, 640, 360),
                                    "made-anew-first-lists-" + std::to_string(lists)));
        }
    }
};

using WindowCase = PlayedCase<WindowCases>;

class WindowCase_ : public WindowCases, public ::testing::WithParamInterface<WindowCase>
{
};

const WindowCase windowCases[] = {
    {"WindowFormsShowTheSpectrumsWindow", &WindowCases::windowFormsShowTheSpectrumsWindow},
    {"WindowGoneShowsEveryBand", &WindowCases::windowGoneShowsEveryBand},
    {"DeselectionLeavesNoMark", &WindowCases::deselectionLeavesNoMark},
    {"VerticalRulerDragKeepsTheDomain", &WindowCases::verticalRulerDragKeepsTheDomain},
    {"WindowOnAnEmptyBox", &WindowCases::windowOnAnEmptyBox},
    {"KeysStripAndFrameRateOnATallBox", &WindowCases::keysStripAndFrameRateOnATallBox},
    {"WindowBeforeTheFirstList", &WindowCases::windowBeforeTheFirstList},
    {"HiddenSpectrumKeepsTheBandAxis", &WindowCases::hiddenSpectrumKeepsTheBandAxis},
    {"ViewsMadeAnewLearnEveryTrack", &WindowCases::viewsMadeAnewLearnEveryTrack},
};

} // namespace

TEST_P(WindowCase_, ShowsTheState)
{
    (this->*GetParam().play)();
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowCase_, ::testing::ValuesIn(windowCases),
                         ::testing::PrintToStringParamName());

} // namespace boxtest
