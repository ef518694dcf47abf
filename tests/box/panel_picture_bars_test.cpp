// The views' own tool bars: every button of the spectrum's and the history's bar, from every
// other interface, and the same changes by view text, at the sizes where the buttons show.
// The picture after each is the one of a new box brought to the same state and painted from
// nothing.
#include "tests/box/panel_picture.h"

#include "box/view_text.h"
#include "editors/framework/widgets/EditorToolbar.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace boxtest
{
namespace
{

// The host's modifier bits.
constexpr long Command = 1, Left = 16;

// The view in front of a tool bar, and the interfaces its track can be shown in, its own
// first.
struct Bar
{
    const char* name;
    int view;    // the view's number: 0 the spectrum, 1 the history, 2 the envelope
    bool filter; // filtering on: the envelope is in front of the spectrum's part
    std::vector<const char*> kinds;
};

const Bar spectrumBar{"spectrum", 0, false,
                      {"wave", "multiwave", "matrix", "traces", "sonogram", "info", "summary"}};
const Bar envelopeBar{"envelope", 2, true,
                      {"spline", "bpf", "multibpf", "matrix", "markers", "traces", "sonogram",
                       "info", "summary"}};
const Bar historyBar{"history", 1, true,
                     {"sonogram", "wave", "multiwave", "matrix", "traces", "info", "summary"}};

struct BarChange
{
    const Bar* bar;
    const char* from;
    const char* to;
    bool click;  // a click on the bar's button; else a view text "interface ..."
    bool frozen; // `displayupdate 0`: no refresh comes by itself
    int width, height;
};

void PrintTo(const BarChange& c, std::ostream* out)
{
    *out << c.bar->name << " " << c.from << " to " << c.to << (c.click ? " by click" : " by view text")
         << (c.frozen ? " frozen" : "") << " at " << c.width << "x" << c.height;
}

// Every interface from every other, on each bar, by the means given at one size: the rows
// that end in the same state share the new box.
std::vector<BarChange> barChanges(std::initializer_list<bool> clicks, bool frozen, int w, int h)
{
    std::vector<BarChange> cases;
    for (const bool click : clicks)
        for (const Bar* bar : {&historyBar, &spectrumBar, &envelopeBar})
            for (const char* to : bar->kinds)
                for (const char* from : bar->kinds)
                    if (std::string(from) != to)
                        cases.push_back({bar, from, to, click, frozen, w, h});
    return cases;
}

// The interfaces that draw the data as curves over a value axis.
bool isCurve(const std::string& kind)
{
    return kind == "wave" || kind == "multiwave" || kind == "traces";
}

std::string rowName(const BarChange& c)
{
    return std::string(c.bar->name) + "_" + c.from + "_" + c.to + (c.click ? "_click" : "_text") +
           (c.frozen ? "_frozen_" : "_") + std::to_string(c.width) + "x" + std::to_string(c.height);
}

std::string caseName(const ::testing::TestParamInfo<BarChange>& info)
{
    return rowName(info.param);
}

class BarChange_ : public PanelPicture, public ::testing::WithParamInterface<BarChange>
{
protected:
    // The pictures kept go before JUCE does.
    static void TearDownTestSuite() { freshPictures.clear(); }

    const std::vector<std::string> attributes{"toolbar_visible 1"};

    static EditorContainer* partOf(WaveletDataGUI* panel, const Bar& bar)
    {
        return bar.view == 1 ? panel->getHistoryContainer() : panel->getVectorContainer();
    }

    // The bar dragged along (command held, so that the press picks nothing) by `distance`.
    void dragBar(MorvaneSt* b, EditorToolbar* bar, int distance)
    {
        if (distance == 0)
            return;
        WaveletDataGUI* panel = panelOf(b);
        const bool vertical = bar->getHeight() > bar->getWidth();
        const juce::Point<int> from = bar->getLocalBounds().getCentre();
        const juce::Point<int> to = vertical ? from.translated(0, distance) : from.translated(distance, 0);
        const auto a = atIn(panel, bar, from), z = atIn(panel, bar, to);
        host::mouse(boxOf(b), "mousedown", a.x, a.y, Command | Left);
        for (int step = 1; step <= 4; ++step)
            host::mouse(boxOf(b), "mousedrag", a.x + (z.x - a.x) * step / 4.0,
                        a.y + (z.y - a.y) * step / 4.0, Command | Left);
        host::mouse(boxOf(b), "mouseup", z.x, z.y, Command | Left);
        h->idle();
    }

    // The middle of the button for `kind` on a box's bar, dragged into view where the bar
    // is too short for it; false where it cannot be.
    bool buttonOf(MorvaneSt* b, const char* kind, juce::Point<double>* p)
    {
        WaveletDataGUI* panel = panelOf(b);
        EditorToolbar* bar = partOf(panel, *GetParam().bar)->getToolbar();
        if (bar == nullptr || !bar->isVisible())
            return false;
        constexpr int tools = 6;
        for (int k = 0; k < bar->getInterfaceCount(); ++k)
            if (bar->getInterfaceName(k) == kind)
            {
                juce::Rectangle<int> r = bar->getIconBounds(tools + k);
                if (!bar->getLocalBounds().contains(r))
                {
                    const bool vertical = bar->getHeight() > bar->getWidth();
                    const juce::Point<int> middle = bar->getLocalBounds().getCentre();
                    dragBar(b, bar, vertical ? middle.y - r.getCentreY() : middle.x - r.getCentreX());
                    r = bar->getIconBounds(tools + k);
                }
                if (!bar->getLocalBounds().contains(r))
                    return false;
                *p = atIn(panel, bar, r.getCentre());
                return true;
            }
        return false;
    }

    // The interface of the bar's view changed on a box, as the row says: the pointer rests
    // where a click left it.
    void change(MorvaneSt* b, const char* kind)
    {
        const BarChange& c = GetParam();
        // The view shows it already.
        if (panelOf(b)->getViewInterface(c.bar->view) == std::string(kind))
            return;
        if (c.click)
        {
            juce::Point<double> p;
            ASSERT_TRUE(buttonOf(b, kind, &p)) << "no button for " << kind;
            host::mouse(boxOf(b), "mousedown", p.x, p.y, Left);
            host::mouse(boxOf(b), "mouseup", p.x, p.y, Left);
            pointer = p;
        }
        else
            vectorhistory_set_view_config_from_string(
                &b->vh, c.bar->view, gensym((std::string("interface ") + kind).c_str()));
        // The main queue runs; no time passes.
        h->idle();
    }

    // The row's lists: the first ones, those after the change from the view's own
    // interface, and those after the last change, louder than all before them, so that a
    // value axis that does not follow the data cuts them.
    static constexpr long firstCount = 30, laterCount = 35, afterCount = 40;
    void lists(MorvaneSt* b, long from, long to)
    {
        for (long n = from; n < to; ++n)
        {
            if (n < laterCount)
                sendList(b, n, 2);
            else
                sendLoudList(b, n);
        }
        settle(b);
    }

    // The state the row ends in: the interface, the means, the size, the bar's scroll and
    // where the pointer rests.
    std::string finalState() const
    {
        const BarChange& c = GetParam();
        EditorToolbar* live = partOf(gui, *c.bar)->getToolbar();
        std::string key = std::string(c.bar->name) + " " + c.to + (c.click ? " click " : " text ") +
                          std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                          std::to_string(live != nullptr ? live->getScrollOffset() : 0);
        if (pointer.has_value())
            key += " " + pointer->toString().toStdString();
        return key;
    }

    // The pictures of that state painted from nothing, before the lists after the last
    // change and after them: a new box brought there, or the one of an earlier row that
    // ended in the same state (the rows into an interface from every other end in one, or
    // a few where the bar was dragged to its buttons).
    struct Fresh
    {
        juce::Image beforeLater, after;
    };
    const Fresh& freshBox(const std::string& state)
    {
        auto found = freshPictures.find(state);
        if (found == freshPictures.end())
            found = freshPictures.emplace(state, newBoxBroughtThere()).first;
        return found->second;
    }

    // A new box made at the size and given the interface the row ends in first, straight
    // from the view's own, by the row's means, then every list; the bar scrolled as the
    // live one is and the pointer resting where it rests: its pictures painted from nothing.
    // It is never frozen.
    Fresh newBoxBroughtThere()
    {
        const BarChange& c = GetParam();
        auto* other = reinterpret_cast<MorvaneSt*>(
            h->create("morvane", c.width, c.height, attributes, "fresh"));
        EXPECT_NE(other, nullptr);
        if (other == nullptr)
            return {};
        filterAs(other, c.bar->filter);
        const std::optional<juce::Point<double>> rest = pointer;
        change(other, c.to);
        pointer = rest;
        WaveletDataGUI* panel = panelOf(other);
        EXPECT_STREQ(panel->getViewInterface(c.bar->view), c.to);
        for (long n = 0; n < laterCount; ++n)
            sendList(other, n, 2);
        EditorToolbar* live = partOf(gui, *c.bar)->getToolbar();
        EditorToolbar* bar = partOf(panel, *c.bar)->getToolbar();
        if (live != nullptr && bar != nullptr)
        {
            dragBar(other, bar, live->getScrollOffset() - bar->getScrollOffset());
            EXPECT_EQ(bar->getScrollOffset(), live->getScrollOffset());
        }
        if (pointer.has_value())
            host::mouse(boxOf(other), "mousemove", pointer->x, pointer->y, 0);
        h->idle();
        settle(other);
        Fresh p;
        p.beforeLater = fromNothing(other);
        lists(other, laterCount, afterCount);
        p.after = fromNothing(other);
        free(other);
        return p;
    }

    std::optional<juce::Point<double>> pointer;
    static std::map<std::string, Fresh> freshPictures;
};

std::map<std::string, BarChange_::Fresh> BarChange_::freshPictures;

// The view's interface changed from another than its own: the picture at once (the main
// queue ran, no time passed: a view text refreshes the box as a click does, a frozen box
// included) is the one of a new box given the interface first and the same lists after it,
// painted from nothing; so is it after the refresh that brings more lists (a frozen box
// draws them at forceredraw), which the view's value axis follows whichever interface shows
// it, and after a layout at another size and back. A view keeps nothing of the interface
// before (the history's time window, the sonogram's columns under the spectrum's bands, a
// table's scroll bars as a layout gives them).
TEST_P(BarChange_, ThePictureIsANewBoxBroughtThere)
{
    const BarChange& c = GetParam();
    const std::string name = "bar-" + rowName(c);
    // Made at its size, as the new box is.
    free(x);
    x = reinterpret_cast<MorvaneSt*>(h->create("morvane", c.width, c.height, attributes, "box"));
    ASSERT_NE(x, nullptr);
    gui = panelOf(x);
    filterAs(x, c.bar->filter);
    if (c.frozen)
    {
        ASSERT_TRUE(send(x, "displayupdate 0"));
        settle();
    }
    lists(x, 0, firstCount);
    ASSERT_STREQ(gui->getViewInterface(c.bar->view), c.bar->kinds.front());
    // Time passes after a change (none where the view shows `from` already).
    if (std::string(c.from) != c.bar->kinds.front())
    {
        change(x, c.from);
        settle();
    }
    ASSERT_STREQ(gui->getViewInterface(c.bar->view), c.from);
    lists(x, firstCount, laterCount);
    change(x, c.to);
    ASSERT_STREQ(gui->getViewInterface(c.bar->view), c.to);
    // At once: the main queue ran, no refresh came by itself. The box's own picture is
    // compared where it stands; a copy only where a new box is made first, whose clocks
    // are the live box's too.
    h->paint(box());
    const std::string state = finalState();
    if (freshPictures.count(state) == 0)
    {
        const juce::Image atOnce = picture();
        EXPECT_TRUE(samePicture(atOnce, freshBox(state).beforeLater, name + "-at-once"));
    }
    else
        EXPECT_TRUE(samePicture(gui->getImage(), freshBox(state).beforeLater, name + "-at-once"));
    const Fresh& expected = freshBox(state);
    // After the refresh that brings more lists; a frozen box keeps its picture until
    // forceredraw draws them.
    lists(x, laterCount, afterCount);
    if (c.frozen)
    {
        EXPECT_TRUE(samePicture(gui->getImage(), expected.beforeLater, name + "-refreshed-frozen"));
        ASSERT_TRUE(send(x, "forceredraw"));
        settle();
    }
    EXPECT_TRUE(samePicture(gui->getImage(), expected.after, name + "-refreshed"));
    // The spectrum's and the history's curves fit their views (a new box cuts them alike
    // where they do not): their value axes follow the data.
    if (c.bar != &envelopeBar && isCurve(c.to))
    {
        EXPECT_TRUE(axisHoldsData(gui->getEditor(c.bar->view))) << name;
    }
    // Laid out again at another size and back.
    host::resize_box(box(), c.width + 10, c.height);
    settle();
    host::resize_box(box(), c.width, c.height);
    settle();
    EXPECT_TRUE(samePicture(gui->getImage(), expected.after, name + "-resized"));
}

// By click where the buttons show (on a box 160x90 the views' tool bars give way), by view
// text at every size, and on a frozen box. Each its own suite: a process of its own in the
// test runs.
INSTANTIATE_TEST_SUITE_P(Click120x400, BarChange_,
                         ::testing::ValuesIn(barChanges({true}, false, 120, 400)), caseName);
INSTANTIATE_TEST_SUITE_P(Click640x360, BarChange_,
                         ::testing::ValuesIn(barChanges({true}, false, 640, 360)), caseName);
INSTANTIATE_TEST_SUITE_P(Click1280x800, BarChange_,
                         ::testing::ValuesIn(barChanges({true}, false, 1280, 800)), caseName);
INSTANTIATE_TEST_SUITE_P(Text120x400, BarChange_,
                         ::testing::ValuesIn(barChanges({false}, false, 120, 400)), caseName);
INSTANTIATE_TEST_SUITE_P(Text160x90, BarChange_,
                         ::testing::ValuesIn(barChanges({false}, false, 160, 90)), caseName);
INSTANTIATE_TEST_SUITE_P(Text640x360, BarChange_,
                         ::testing::ValuesIn(barChanges({false}, false, 640, 360)), caseName);
INSTANTIATE_TEST_SUITE_P(Text1280x800, BarChange_,
                         ::testing::ValuesIn(barChanges({false}, false, 1280, 800)), caseName);
INSTANTIATE_TEST_SUITE_P(Frozen640x360, BarChange_,
                         ::testing::ValuesIn(barChanges({true, false}, true, 640, 360)), caseName);

} // namespace
} // namespace boxtest
