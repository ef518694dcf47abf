// What the box shows of the parts around its views (rulers, tabs, the views' tool bars, the
// panel's toolbar) after the messages and attributes that set them: each row plays a short
// script on a live box; its picture is then the one of the same panel painted from nothing,
// and, where the script held attributes and lists alone, the one of a new box made with
// those attributes and given the same lists.
#include "tests/box/panel_picture.h"

#include "box/view_text.h"

#include "editors/framework/widgets/EditorDomainRuler.h"
#include "editors/framework/widgets/EditorRangeRuler.h"
#include "editors/framework/widgets/EditorToolbar.h"
#include "editors/framework/widgets/ValueRulerLabels.h"
#include "editors/framework/widgets/EditorTabbedButtonBar.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "editors/wave/SonogramEditor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>

namespace boxtest
{
namespace panel_picture_parts_test
{
namespace
{

class PartsPicture : public PanelPicture
{
protected:
    // A script's steps: "lists N L" sends N lists of L values; "sine F N" N lists of one
    // value, a sine of F Hz at 200 frames a second; "settle" gives the clocks
    // and the main queue 300 ms and paints; "idle" runs the main queue only (the
    // messages' own repaints); "keep" keeps the picture as it is now; any other step is a
    // message. After each "settle" and "idle", the picture is the one painted from nothing.
    void play(const std::string& name, const std::vector<std::string>& steps)
    {
        for (std::size_t at = 0; at < steps.size(); ++at)
        {
            const std::string& step = steps[at];
            std::istringstream words(step);
            std::string word;
            words >> word;
            if (word == "lists")
            {
                long count = 0;
                int length = 0;
                words >> count >> length;
                for (long i = 0; i < count; ++i, ++n)
                {
                    sendList(x, n, length);
                    given.push_back({n, length});
                }
                continue;
            }
            if (word == "sine")
            {
                double hertz = 0.0;
                int count = 0;
                words >> hertz >> count;
                sineLists(x, count, hertz);
                continue;
            }
            if (word == "keep")
                kept = picture();
            else if (word != "settle" && word != "idle")
                ASSERT_TRUE(send(x, step)) << step;
            else
            {
                if (word == "settle")
                    settle();
                else
                    h->idle();
                expectAsFromNothing(name + "-" + std::to_string(at));
            }
        }
    }

    // A press at the first point, drags through the others, a release at the last (box
    // pixels, the host's modifier bits: 16 the left button), then the clocks' time.
    void gesture(const std::vector<juce::Point<double>>& points, long mods = 16)
    {
        host::mouse(box(), "mousedown", points.front().x, points.front().y, mods);
        for (std::size_t i = 1; i < points.size(); ++i)
            host::mouse(box(), "mousedrag", points[i].x, points[i].y, mods);
        host::mouse(box(), "mouseup", points.back().x, points.back().y, mods);
        h->idle();
        settle();
    }

    // A new box at that size, settled: the first paint takes the size, the full redraw
    // after a resize follows.
    void fresh(int width, int height)
    {
        remake({}, width, height);
        settle();
        settle();
    }

    // A new box at that size given the messages, then lists; its name names them.
    std::string showWith(int width, int height, const std::vector<std::string>& messages,
                         int lists = 3)
    {
        std::string name = std::to_string(width) + "x" + std::to_string(height);
        for (const std::string& m : messages)
            name += " " + m;
        fresh(width, height);
        std::vector<std::string> steps(messages);
        steps.insert(steps.end(), {"lists " + std::to_string(lists) + " 3", "settle"});
        play(name, steps);
        return name;
    }

    // The strip's wave stands over the spectrum: a time of the band axis lies at the same x
    // in both, and the strip's ends stand over the spectrum's.
    void expectStripOverTheSpectrum(const std::string& name)
    {
        DralEditor* wave = gui->getRegionScrollbar()->getScrollbar()->getBackgroundEditor();
        DralEditor* spectrum = vector()->getEditor(0);
        ASSERT_NE(wave, nullptr) << name;
        ASSERT_NE(spectrum, nullptr) << name;
        auto xIn = [&](DralEditor* e, double t)
        { return e->editorGetX(t) + gui->getLocalPoint(e, juce::Point<int>()).x; };
        const double step = spectrum->getStep();
        for (double t : {0.0, 10.0 * step, 20.0 * step})
        {
            EXPECT_NEAR(xIn(wave, t), xIn(spectrum, t), 1.0 + std::abs(xIn(spectrum, step) - xIn(spectrum, 0.0)))
                << name << ": band time " << t;
        }
        const juce::Rectangle<int> s = gui->getLocalArea(spectrum, spectrum->getLocalBounds());
        const juce::Rectangle<int> w = gui->getLocalArea(wave, wave->getLocalBounds());
        EXPECT_EQ(w.getX(), s.getX()) << name;
        EXPECT_EQ(w.getRight(), s.getRight()) << name;
    }

    long n = 0;
    std::vector<std::pair<long, int>> given;
    juce::Image kept;
};

// ---- scripts on a live box

struct PartsCase
{
    const char* name;
    int width;
    int height;
    std::vector<std::string> steps;
    // Attributes a new box is made with to show the same picture; none: no such box.
    std::vector<std::string> madeWith;
    bool sameAsMade;
    // The picture at the end is the one kept.
    bool unchanged;
};

void PrintTo(const PartsCase& c, std::ostream* out)
{
    *out << c.name;
}

class PartsCase_ : public PartsPicture, public ::testing::WithParamInterface<PartsCase>
{
};

const PartsCase partsCases[] = {
    // The domain ruler's default, set again, changes nothing; the ruler of the spectrum
    // shows with the region strip.
    {"DomainRulerDefault", 640, 360,
     {"lists 3 3", "settle", "keep", "domainruler_visible 0", "idle", "settle"},
     {"domainruler_visible 0"}, true, true},
    {"DomainRulerMessageDefault", 640, 360,
     {"lists 3 3", "settle", "keep", "domainruler visible 0", "idle", "settle"}, {}, false, true},
    {"DomainRulerShownThenHidden", 640, 360,
     {"lists 3 3", "settle", "keep", "domainruler_visible 1", "settle", "domainruler_visible 0",
      "settle"},
     {"domainruler_visible 0"}, true, true},
    // The tabs' "not set" is the default.
    {"TabsNotSet", 640, 360, {"lists 3 3", "settle", "keep", "tabs_visible -1", "idle", "settle"},
     {"tabs_visible -1"}, true, true},
    {"TabsShownThenNotSet", 640, 360,
     {"lists 3 3", "settle", "keep", "tabs_visible 1", "settle", "tabs_visible -1", "settle"},
     {"tabs_visible -1"}, true, true},
    // The spectrum's labels stand where a repaint puts them, whenever the refresh runs.
    {"TabsShownRepaintFirst", 640, 360, {"lists 3 3", "settle", "tabs_visible 1", "idle", "settle"},
     {"tabs_visible 1"}, true, false},
    {"TabsShownRefreshFirst", 640, 360, {"lists 3 3", "settle", "tabs_visible 1", "settle"},
     {"tabs_visible 1"}, true, false},
    {"ToolBarsShownRepaintFirst", 640, 360,
     {"lists 3 3", "settle", "toolbar_visible 1", "idle", "settle"}, {"toolbar_visible 1"}, true,
     false},
    {"ToolBarsShownRefreshFirst", 640, 360, {"lists 3 3", "settle", "toolbar_visible 1", "settle"},
     {"toolbar_visible 1"}, true, false},
    {"RangeRulersShownRepaintFirst", 640, 360,
     {"lists 3 3", "settle", "rangeruler_visible 1", "idle", "settle"}, {"rangeruler_visible 1"},
     true, false},
    {"RangeRulersShownRefreshFirst", 640, 360,
     {"lists 3 3", "settle", "rangeruler_visible 1", "settle"}, {"rangeruler_visible 1"}, true,
     false},
    // The views' tool bars hidden, as they are while not set: the history's time ruler stays
    // in the column under the spectrum's value ruler, and nothing moves.
    {"TimeRulerStaysAsToolBarsAreHidden640x360", 640, 360,
     {"domainruler_visible 1", "rangeruler_visible 1", "lists 3 3", "settle", "keep",
      "toolbar_visible 0", "idle", "settle"},
     {"domainruler_visible 1", "rangeruler_visible 1", "toolbar_visible 0"}, true, true},
    {"TimeRulerStaysAsToolBarsAreHidden310x128", 310, 128,
     {"domainruler_visible 1", "rangeruler_visible 1", "lists 3 3", "settle", "keep",
      "toolbar_visible 0", "idle", "settle"},
     {"domainruler_visible 1", "rangeruler_visible 1", "toolbar_visible 0"}, true, true},
    // A short box has no strip and no ruler, whatever rebuilds its views.
    {"ShortHistorySizeAfterLists", 120, 60, {"lists 5 3", "settle", "historysize 1", "settle"},
     {"historysize 1"}, true, false},
    {"ShortBandsPerOctave", 120, 60, {"settle", "bandsperoctave 2", "settle", "lists 5 3", "settle"},
     {"bandsperoctave 2"}, true, false},
    {"ShortFrameRate", 120, 60, {"settle", "framerate 1000", "settle", "lists 5 3", "settle"},
     {"framerate 1000"}, true, false},
    // A view the tool bars leave no room drops its value ruler's labels.
    {"ShortRangeRulersThenToolBars", 120, 60,
     {"rangeruler_visible 1", "settle", "toolbar_visible 1", "settle"},
     {"rangeruler_visible 1", "toolbar_visible 1"}, true, false},
    // The spectrum's samples summed for a window that shows the data narrow, not for the
    // window before.
    {"WideWindowAfterLists", 160, 90,
     {"framerate 1000", "rangeruler_visible 1", "lists 8 4", "settle", "displaywindow range 300",
      "idle", "settle"},
     {}, false, false},
    {"ShortClearThenMode", 120, 60,
     {"settle", "clear", "mode magnitude", "settle", "lists 5 3", "settle"}, {"mode magnitude"}, true,
     false},
};

TEST_P(PartsCase_, ShowsTheState)
{
    const PartsCase& c = GetParam();
    fresh(c.width, c.height);
    play(c.name, c.steps);
    if (HasFatalFailure())
        return;
    settle();
    const juce::Image live = picture();
    EXPECT_TRUE(samePicture(live, fromNothing(), std::string(c.name) + "-end"));
    if (c.unchanged)
    {
        EXPECT_TRUE(samePicture(live, kept, std::string(c.name) + "-kept"));
    }
    if (c.sameAsMade)
    {
        EXPECT_TRUE(samePicture(live, newBox(c.madeWith, given, c.width, c.height),
                                std::string(c.name) + "-made"));
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, PartsCase_, ::testing::ValuesIn(partsCases),
                         [](const ::testing::TestParamInfo<PartsCase>& p) { return std::string(p.param.name); });

// ---- attributes at creation, with the ones that rebuild the views

struct MadeCase
{
    std::string analysis;
    std::string part;
    bool partFirst;
    int lists;
};

void PrintTo(const MadeCase& c, std::ostream* out)
{
    *out << c.analysis << " " << c.part << (c.partFirst ? " part first" : "") << ", " << c.lists
         << " lists";
}

std::vector<MadeCase> madeCases()
{
    std::vector<MadeCase> cases;
    for (const char* analysis : {"framerate 1000", "historysize 600", "bandsperoctave 6"})
        for (const char* part : {"toolbar_visible 1", "tabs_visible 1", "domainruler_visible 1",
                                 "rangeruler_visible 1"})
            for (bool partFirst : {false, true})
                for (int lists : {0, 3})
                    cases.push_back({analysis, part, partFirst, lists});
    return cases;
}

class MadeCase_ : public PartsPicture, public ::testing::WithParamInterface<MadeCase>
{
};

// Every attribute given at creation holds, whatever others come with it and in whatever
// order: the new box shows what a box shows that was given them as messages, and the part
// is there.
TEST_P(MadeCase_, HoldsWhateverComesWithIt)
{
    const MadeCase& c = GetParam();
    const std::vector<std::string> attributes =
        c.partFirst ? std::vector<std::string>{c.part, c.analysis}
                    : std::vector<std::string>{c.analysis, c.part};
    fresh(640, 360);
    std::vector<std::string> steps;
    for (const std::string& a : attributes)
        steps.insert(steps.end(), {a, "settle"});
    if (c.lists > 0)
        steps.push_back("lists " + std::to_string(c.lists) + " 3");
    play("messages", steps);
    if (HasFatalFailure())
        return;
    settle();
    const juce::Image messages = picture();
    const juce::Image made = newBox(attributes, given, 640, 360);
    EXPECT_TRUE(samePicture(made, messages, "made"));
    const juce::Image without = newBox({c.analysis}, given, 640, 360);
    EXPECT_FALSE(pictureDifference(made, without).empty()) << "the part does not show";
    // And after a resize.
    auto* other = reinterpret_cast<MorvaneSt*>(h->create("morvane", 640, 360, attributes, "other"));
    ASSERT_NE(other, nullptr);
    for (const auto& [list, length] : given)
        sendList(other, list, length);
    settle(other);
    host::resize_box(boxOf(other), 500, 300);
    settle(other);
    host::resize_box(box(), 500, 300);
    settle();
    EXPECT_TRUE(samePicture(picture(other), picture(), "made-resized"));
    free(other);
}

INSTANTIATE_TEST_SUITE_P(Attributes, MadeCase_, ::testing::ValuesIn(madeCases()),
                         [](const ::testing::TestParamInfo<MadeCase>& p)
                         {
                             std::string name = p.param.analysis + "_" + p.param.part +
                                                (p.param.partFirst ? "_partfirst" : "") + "_" +
                                                std::to_string(p.param.lists);
                             for (char& ch : name)
                                 if (std::isalnum(static_cast<unsigned char>(ch)) == 0)
                                     ch = '_';
                             return name;
                         });

// ---- the toolbar names the analysis in use

struct NamingCase
{
    const char* name;
    std::vector<std::string> words;
    const char* mode;
    const char* optimisation;
};

void PrintTo(const NamingCase& c, std::ostream* out)
{
    *out << c.name;
}

class NamingCase_ : public PartsPicture, public ::testing::WithParamInterface<NamingCase>
{
protected:
    void expectNames(MorvaneSt* b, const std::string& how)
    {
        auto* bar = dynamic_cast<WaveletToolbar*>(panelOf(b)->getToolbar());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getFirstChooser()->getCurrentItemText(), GetParam().mode) << how;
        EXPECT_EQ(bar->getSecondChooser()->getCurrentItemText(), GetParam().optimisation) << how;
    }
};

const NamingCase namingCases[] = {
    {"OtherSpelling", {"optimisation agressive"}, "power", "aggressive"},
    // A word it does not know is refused: the optimisation in use stays.
    {"RefusedOptimisationWord", {"optimisation fast"}, "power", "standard"},
    {"OtherModeWord", {"mode magnitude", "mode loud"}, "power", "standard"},
    {"Both", {"mode magnitude", "optimisation agressive"}, "magnitude", "aggressive"},
};

TEST_P(NamingCase_, NamesTheAnalysisInUse)
{
    const NamingCase& c = GetParam();
    fresh(640, 360);
    std::vector<std::string> steps;
    for (const std::string& word : c.words)
        steps.insert(steps.end(), {word, "settle"});
    steps.push_back("lists 3 3");
    play(c.name, steps);
    settle();
    expectNames(x, "messages");
    expectAsFromNothing(std::string(c.name) + "-end");
    auto* other = reinterpret_cast<MorvaneSt*>(h->create("morvane", 640, 360, c.words, "other"));
    ASSERT_NE(other, nullptr);
    settle(other);
    expectNames(other, "made");
    free(other);
}

INSTANTIATE_TEST_SUITE_P(Messages, NamingCase_, ::testing::ValuesIn(namingCases),
                         [](const ::testing::TestParamInfo<NamingCase>& p) { return std::string(p.param.name); });

// ---- what a user reads in pictures that match their repaint

class Legible : public PartsPicture
{
};

// Every row of the panel is painted: none lets the window show between the history and
// the toolbar, whatever the height, on any background.
TEST_F(Legible, NoRowLeftUnpainted)
{
    for (const char* background : {"bgcolor default", "bgcolor 0 0 0 1"})
        for (int height : {62, 70, 80, 90, 100, 110, 128, 200, 300, 360, 400, 800})
        {
            fresh(320, height);
            play("rows", {background, "lists 3 3", "settle"});
            const juce::Image image = picture();
            SpectrumBaseToolbar* toolbar = gui->getToolbar();
            const int bottom = toolbar->isVisible() ? toolbar->getY() : image.getHeight();
            for (int py = 0; py < bottom; ++py)
            {
                int unpainted = 0;
                for (int px = 0; px < image.getWidth(); ++px)
                    unpainted += image.getPixelAt(px, py).getAlpha() == 0 ? 1 : 0;
                EXPECT_LT(unpainted, image.getWidth())
                    << background << ", height " << height << ": row " << py << " unpainted";
            }
        }
}

// The views' tool bars on short boxes: each part of a container has its own room (a tool bar
// left out where the views would keep less than it takes), the same whether the box was
// made with them or given them.
TEST_F(Legible, ToolBarsLeaveTheViewsTheirRoom)
{
    const std::pair<int, int> sizes[] = {{300, 66}, {300, 80}, {300, 90},  {300, 100},
                                         {300, 110}, {300, 128}, {300, 200}, {160, 90}};
    for (const auto& [width, height] : sizes)
    {
        const std::string name =
            "tool bars " + std::to_string(width) + "x" + std::to_string(height);
        auto* made = reinterpret_cast<MorvaneSt*>(
            h->create("morvane", width, height, {"toolbar_visible 1"}, "made"));
        ASSERT_NE(made, nullptr);
        fresh(width, height);
        given.clear();
        play(name, {"toolbar_visible 1", "lists 3 3", "settle"});
        for (const auto& [list, length] : given)
            sendList(made, list, length);
        settle(made);
        EXPECT_TRUE(samePicture(picture(made), picture(), name + "-made"));
        for (EditorContainer* c : {vector(), history()})
        {
            EditorToolbar* bar = c->getToolbar();
            if (bar == nullptr || !bar->isVisible())
                continue;
            DralEditor* view = c->getEditor(0);
            const juce::Rectangle<int> views = c->getLocalArea(view, view->getLocalBounds());
            const int across = c->isVertical() ? views.getWidth() : views.getHeight();
            EXPECT_GE(across, c->getToolbarSize()) << name << ": the views keep " << across;
            EXPECT_FALSE(bar->getBounds().intersects(views)) << name;
            if (EditorDomainRuler* ruler = c->getDomainRuler(); ruler != nullptr && ruler->isVisible())
            {
                EXPECT_FALSE(bar->getBounds().intersects(ruler->getBounds())) << name;
            }
        }
        free(made);
    }
}

// The toolbar's texts never run under the filter toggle, however narrow the box.
TEST_F(Legible, ToolbarControlsApart)
{
    for (int width : {120, 160, 200, 640})
    {
        fresh(width, 90);
        play("toolbar", {"mode magnitude", "optimisation aggressive", "lists 3 3", "settle"});
        auto* bar = dynamic_cast<WaveletToolbar*>(gui->getToolbar());
        ASSERT_NE(bar, nullptr);
        const juce::Rectangle<int> toggle = bar->getFilterButton()->getBounds();
        for (FilteringChooser* chooser : {bar->getFirstChooser(), bar->getSecondChooser()})
        {
            EXPECT_FALSE(chooser->getBounds().intersects(toggle))
                << width << ": " << chooser->getCurrentItemText() << " "
                << chooser->getBounds().toString() << " under the toggle " << toggle.toString();
        }
        EXPECT_FALSE(bar->getFirstChooser()->getBounds().intersects(bar->getSecondChooser()->getBounds()));
    }
}

// Each tab's label stands out from its tab, the hidden view's too.
TEST_F(Legible, TabLabels)
{
    for (const char* background : {"bgcolor default", "bgcolor 1 1 1 1", "bgcolor 0 0 0 1"})
    {
        fresh(640, 360);
        play("tabs", {background, "tabs_visible 1", "lists 3 3", "settle"});
        EditorTabbedContainer* tabs = vector()->getTabbedContainer();
        ASSERT_NE(tabs, nullptr);
        EditorTabbedButtonBar& bar = tabs->getTabbedButtonBar();
        ASSERT_EQ(bar.getNumTabs(), 3);
        const juce::Image image = picture();
        for (int i = 0; i < bar.getNumTabs(); ++i)
        {
            juce::Component* button = bar.getTabButton(i);
            ASSERT_NE(button, nullptr);
            // The label lies in the middle of the tab: its commonest colour is the tab's, its
            // most distant one the label's.
            const juce::Rectangle<int> area =
                gui->getLocalArea(button, button->getLocalBounds().reduced(button->getWidth() / 4, 5));
            ASSERT_FALSE(area.isEmpty());
            const AreaColours seen = areaColours(image, area);
            EXPECT_GE(seen.strongest, 3.0)
                << background << ": tab " << i << " on " << seen.ground.toString();
        }
    }
}

// The rulers write their bounds whole: the history's value ruler has labels, the
// spectrum's lowest label stands clear of the view's bottom edge.
TEST_F(Legible, RulersWriteTheirBounds)
{
    for (const char* window : {"displaywindow reset 0", "displaywindow 10 25"})
    {
        fresh(640, 360);
        play(window, {"domainruler_visible 1", "rangeruler_visible 1", "lists 3 3", "settle", window,
                      "settle"});
        const juce::Image image = picture();
        auto ink = [&](juce::Component* c, juce::Rectangle<int> area)
        {
            const juce::Rectangle<int> r = gui->getLocalArea(c, area);
            const juce::Colour ground = gui->getBackgroundColour();
            int count = 0;
            for (int py = r.getY(); py < r.getBottom(); ++py)
                for (int px = r.getX(); px < r.getRight(); ++px)
                    count += contrast(ground, image.getPixelAt(px, py)) > 2.0 ? 1 : 0;
            return count;
        };
        EditorRangeRuler* historyRuler = history()->getRangeRuler();
        ASSERT_TRUE(historyRuler->isVisible());
        // The band less its edge rows.
        const juce::Rectangle<int> band = historyRuler->getLocalBounds().withTrimmedBottom(3);
        EXPECT_GT(ink(historyRuler, band), 20) << window << ": the history's value ruler is blank";

        EditorContainer* v = vector();
        DralEditor* foremost = v->getEditor(v->getForemost());
        EditorRangeRuler* ruler = v->getRangeRuler();
        // The last row is the ruler's edge line; the label keeps off it.
        const int bottom = v->getLocalArea(foremost, foremost->getLocalBounds()).getBottom() - 2;
        const int size = v->getRangeRulerSize();
        const juce::Rectangle<int> lastRow(ruler->getX(), bottom, size - size / 5 - 1, 1);
        EXPECT_EQ(ink(v, lastRow), 0) << window << ": the lowest label reaches the bottom edge";
    }
}

// ---- the views before the parts around them, as a table

// Every part on, on small boxes: made with them or given them.
const char* const everyPart[] = {"toolbar_visible 1", "tabs_visible 1", "domainruler_visible 1",
                                 "rangeruler_visible 1"};

struct ViewsFirstCase
{
    const char* name;
    int width;
    int height;
    std::vector<std::string> attributes;
};

void PrintTo(const ViewsFirstCase& c, std::ostream* out)
{
    *out << c.name;
}

class ViewsFirst_ : public PartsPicture, public ::testing::WithParamInterface<ViewsFirstCase>
{
protected:
    // The rows of data a view keeps down the panel: the spectrum's values, the history's
    // frames.
    // Shown in the panel: it and every parent up to the panel.
    bool shown(const juce::Component* c) const
    {
        for (; c != nullptr && c != gui; c = c->getParentComponent())
            if (!c->isVisible())
                return false;
        return c == gui;
    }

    int rowsOf(EditorContainer* c)
    {
        DralEditor* view = c->getEditor(c->getForemost());
        if (view == nullptr || !shown(view))
            return 0;
        return gui->getLocalArea(view, view->getLocalBounds()).getHeight();
    }

    // Each part that shows down the panel beside the views of a container takes no more
    // rows than the views keep.
    void expectViewsFirst(EditorContainer* c, const std::string& where)
    {
        const int rows = rowsOf(c);
        EXPECT_GT(rows, 0) << where << ": the views keep no row of data";
        std::vector<std::pair<std::string, juce::Component*>> parts{
            {"tool bar", c->getToolbar()},
            {"value ruler", c->getRangeRuler()},
            {"domain ruler", c->getDomainRuler()}};
        for (const auto& [name, part] : parts)
        {
            if (part == nullptr || !shown(part))
                continue;
            const juce::Rectangle<int> r = gui->getLocalArea(part, part->getLocalBounds());
            // A strip beside the views (not across the container's width) takes no rows.
            const bool across = r.getWidth() > c->getWidth() / 2;
            if (across)
            {
                EXPECT_GE(rows, r.getHeight()) << where << ": the " << name << " " << r.toString()
                                               << " takes more rows than the views keep";
            }
        }
        if (EditorTabbedContainer* tabs = c->getTabbedContainer(); tabs != nullptr && !c->isVertical())
        {
            EXPECT_GE(rows, tabs->getTabBarDepth())
                << where << ": the tabs take more rows than the views keep";
        }
    }
};

const ViewsFirstCase viewsFirstCases[] = {
    {"EveryPart160x90", 160, 90, {std::begin(everyPart), std::end(everyPart)}},
    {"EveryPart300x66", 300, 66, {std::begin(everyPart), std::end(everyPart)}},
    {"EveryPart310x128", 310, 128, {std::begin(everyPart), std::end(everyPart)}},
    {"TabsAndRulers160x90", 160, 90,
     {"tabs_visible 1", "domainruler_visible 1", "rangeruler_visible 1"}},
    {"RetractableBarAndTabs160x90", 160, 90, {"toolbar_visible 2", "tabs_visible 1"}},
    // Tabs asked on boxes too low for their bar.
    {"TabsAndRangeRuler300x66", 300, 66, {"tabs_visible 1", "rangeruler_visible 1"}},
    {"EveryPart1200x80", 1200, 80, {std::begin(everyPart), std::end(everyPart)}},
    {"EveryPart640x360", 640, 360, {std::begin(everyPart), std::end(everyPart)}},
};

// The parts around the views give way before the views lose their rows of data, the same
// whether the box was made with them or given them.
TEST_P(ViewsFirst_, PartsGiveWay)
{
    const ViewsFirstCase& c = GetParam();
    fresh(c.width, c.height);
    std::vector<std::string> steps;
    for (const std::string& a : c.attributes)
        steps.insert(steps.end(), {a, "settle"});
    steps.push_back("lists 3 3");
    steps.push_back("settle");
    play(c.name, steps);
    if (HasFatalFailure())
        return;
    expectViewsFirst(vector(), "the spectrum");
    expectViewsFirst(history(), "the history");
    EXPECT_TRUE(samePicture(picture(), newBox(c.attributes, given, c.width, c.height), "made"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ViewsFirst_, ::testing::ValuesIn(viewsFirstCases),
                         [](const ::testing::TestParamInfo<ViewsFirstCase>& p)
                         { return std::string(p.param.name); });

// ---- the strip over the spectrum it drives

// The strip's wave stands over the spectrum: a time of the band axis lies at the same x in
// both, also where the parts around the views inset the views.
TEST_F(PartsPicture, StripOverTheSpectrum)
{
    const std::vector<std::vector<std::string>> cases{
        {"rangeruler_visible 1"},
        {"rangeruler_visible 1", "domainruler_visible 1"},
        {std::begin(everyPart), std::end(everyPart)},
        {}};
    for (const auto& attributes : cases)
        for (const auto& [width, height] : {std::pair{640, 360}, std::pair{1280, 800}})
        {
            const std::string name = showWith(width, height, attributes, 8);
            if (HasFatalFailure())
                return;
            expectStripOverTheSpectrum(name);
        }
}

// ---- what a short box keeps

// 62 pixels or less: neither strip nor toolbar; from 63 both, the views keeping rows of
// data with every part on.
TEST_F(PartsPicture, ShortBoxesKeepTheViews)
{
    for (int height : {40, 62, 63, 66, 70, 80})
    {
        const std::string name =
            showWith(300, height, {std::begin(everyPart), std::end(everyPart)});
        if (HasFatalFailure())
            return;
        const bool tall = height > 62;
        EXPECT_EQ(gui->getToolbar()->isVisible(), tall) << name;
        EXPECT_EQ(gui->getRegionScrollbar()->isVisible(), tall) << name;
        for (EditorContainer* c : {vector(), history()})
        {
            DralEditor* view = c->getEditor(c->getForemost());
            ASSERT_NE(view, nullptr) << name;
            EXPECT_GT(gui->getLocalArea(view, view->getLocalBounds()).getHeight(), 0)
                << name << ": a view keeps no row of data";
        }
    }
}

// ---- the column under the value ruler

// With the value ruler on, the column under it beside the history holds the history's
// time ruler, the views' tool bars not set or hidden; no column beside the views stays empty.
TEST_F(PartsPicture, TimeRulerInTheColumnUnderTheValueRuler)
{
    const std::vector<std::vector<std::string>> parts{
        {"rangeruler_visible 1", "domainruler_visible 1"},
        {"rangeruler_visible 1", "domainruler_visible 1", "toolbar_visible 0"}};
    for (const auto& attributes : parts)
        for (const auto& [width, height] :
             {std::pair{640, 360}, std::pair{310, 128}, std::pair{1280, 800}})
        {
            const std::string name = showWith(width, height, attributes);
            if (HasFatalFailure())
                return;
            EditorRangeRuler* values = vector()->getRangeRuler();
            EditorDomainRuler* times = history()->getDomainRuler();
            ASSERT_TRUE(values != nullptr && values->isVisible()) << name;
            ASSERT_TRUE(times != nullptr && times->isVisible()) << name;
            const juce::Rectangle<int> column = gui->getLocalArea(values, values->getLocalBounds());
            const juce::Rectangle<int> ruler = gui->getLocalArea(times, times->getLocalBounds());
            EXPECT_EQ(ruler.getX(), column.getX())
                << name << ": the time ruler " << ruler.toString();
            EXPECT_EQ(ruler.getRight(), column.getRight())
                << name << ": the time ruler " << ruler.toString();
            // Nothing pads the views on the other side.
            DralEditor* spectrum = vector()->getEditor(0);
            DralEditor* sonogram = history()->getEditor(0);
            EXPECT_EQ(gui->getLocalArea(spectrum, spectrum->getLocalBounds()).getRight(),
                      gui->getWidth())
                << name;
            EXPECT_EQ(gui->getLocalArea(sonogram, sonogram->getLocalBounds()).getRight(),
                      gui->getWidth())
                << name;
        }
}

// ---- the bounds written once

// Where a value ruler shows the bounds, the view's own bound labels give way to it.
TEST_F(PartsPicture, BoundsWrittenOnce)
{
    // Where the value ruler is asked but gives way to the views, the view writes its bounds.
    struct Case
    {
        int width, height;
        std::vector<std::string> steps;
        bool ruler;
        bool labels;
    };
    const Case cases[] = {
        {640, 360, {"rangeruler_visible 1"}, true, false},
        {310, 128, {"rangeruler_visible 1"}, true, false},
        {160, 90, {"rangeruler_visible 1"}, true, false},
        {640, 360, {}, false, true},
        {60, 200, {"rangeruler_visible 1"}, false, true},
    };
    for (const Case& c : cases)
    {
        const std::string name = showWith(c.width, c.height, c.steps);
        if (HasFatalFailure())
            return;
        EditorContainer* v = vector();
        EXPECT_EQ(v->getRangeRuler() != nullptr && v->getRangeRuler()->isVisible(), c.ruler)
            << name;
        DralEditor* front = v->getEditor(v->getForemost());
        ASSERT_NE(front, nullptr) << name;
        juce::Image labels(juce::Image::ARGB, std::max(1, front->getWidth()),
                           std::max(1, front->getHeight()), true);
        {
            const juce::MessageManagerLock lock;
            juce::Graphics g(labels);
            front->drawViewBounds(g);
        }
        int ink = 0;
        for (int py = 0; py < labels.getHeight(); ++py)
            for (int px = 0; px < labels.getWidth(); ++px)
                ink += labels.getPixelAt(px, py).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ(ink > 0, c.labels) << name << ": " << ink << " pixels of bound labels";
    }
    // The ruler gives way and comes back as the box is resized: the views' pictures follow.
    showWith(640, 360, {"rangeruler_visible 1"});
    for (const auto& [width, height] : {std::pair{60, 200}, std::pair{640, 360}})
    {
        host::resize_box(box(), width, height);
        settle();
        expectAsFromNothing("resized to " + std::to_string(width) + "x" + std::to_string(height));
    }
}

// ---- parts shown whole or not at all

// The views' tool bars show whole icons only; a retractable bar's handle stays clear of the
// tabs; a tab longer than its bar is shortened to it.
TEST_F(PartsPicture, PartsShowWhole)
{
    struct Case
    {
        int width, height;
        std::vector<std::string> attributes;
    };
    const Case cases[] = {
        {640, 360, {std::begin(everyPart), std::end(everyPart)}},
        {1280, 800, {std::begin(everyPart), std::end(everyPart)}},
        {310, 128, {std::begin(everyPart), std::end(everyPart)}},
        {160, 90, {"toolbar_visible 2", "tabs_visible 1"}},
        {160, 90, {std::begin(everyPart), std::end(everyPart)}},
        {300, 66, {std::begin(everyPart), std::end(everyPart)}},
    };
    for (const Case& c : cases)
    {
        const std::string name = showWith(c.width, c.height, c.attributes);
        if (HasFatalFailure())
            return;
        const juce::Image image = picture();
        for (EditorContainer* container : {vector(), history()})
        {
            EditorToolbar* bar = container->getToolbar();
            const bool barShown = bar != nullptr && bar->isVisible() && bar->getParentComponent() != nullptr;
            if (barShown && !container->isToolbarRetracted())
            {
                // A part of an icon past the strip's end would show as more than the
                // strip's ground there.
                const juce::Rectangle<int> strip = bar->getLocalBounds().reduced(1);
                EXPECT_TRUE(bar->getLocalBounds().contains(bar->getIconBounds(0)))
                    << name << ": a tool bar " << bar->getBounds().toString() << " without an icon";
                const int icons = 6 + 16;
                for (int i = 0; i < icons; ++i)
                {
                    const juce::Rectangle<int> icon = bar->getIconBounds(i);
                    if (strip.contains(icon) || !strip.intersects(icon))
                        continue;
                    const juce::Rectangle<int> cut =
                        gui->getLocalArea(bar, icon.getIntersection(strip));
                    const AreaColours seen = areaColours(image, cut);
                    EXPECT_LT(seen.strongest, 1.2)
                        << name << ": icon " << i << " cut at " << cut.toString();
                }
            }
            EditorTabbedContainer* tabs = container->getTabbedContainer();
            if (tabs == nullptr || tabs->getTabBarDepth() == 0)
                continue;
            EditorTabbedButtonBar& tabBar = tabs->getTabbedButtonBar();
            const juce::Rectangle<int> along = gui->getLocalArea(&tabBar, tabBar.getLocalBounds());
            for (int i = 0; i < tabBar.getNumTabs(); ++i)
            {
                juce::Component* button = tabBar.getTabButton(i);
                if (button == nullptr || !button->isVisible())
                    continue;
                const juce::Rectangle<int> r = gui->getLocalArea(button, button->getLocalBounds());
                EXPECT_TRUE(along.contains(r))
                    << name << ": tab " << i << " " << r.toString() << " past its bar " << along.toString();
                if (barShown)
                {
                    EXPECT_FALSE(gui->getLocalArea(bar, bar->getLocalBounds()).intersects(r))
                        << name << ": the tool bar over tab " << i;
                }
            }
        }
    }
}

// ---- what a user reads of the band axis and the spectrum's bounds, as a table

class Reading : public PartsPicture
{
public:
    // Where the spectrum has a value of the band axis, in panel pixels.
    double xOfTime(double t)
    {
        DralEditor* spectrum = vector()->getEditor(0);
        return spectrum->editorGetX(t) + gui->getLocalPoint(spectrum, juce::Point<int>()).x;
    }

    // The values of the band axis the history's band ruler writes, each where the spectrum
    // has it (whole numbers probed in steps of 5, or of 1 in a narrow window), in order.
    // Where `onPlace`, a text found off its place is taken for a part of a neighbour's ("23"
    // across "20" and "25") and not counted, rather than failed.
    std::vector<int> bandRulerValues(const juce::Image& image, bool onPlace = false)
    {
        EditorRangeRuler* ruler = history()->getRangeRuler();
        const juce::Rectangle<int> area = gui->getLocalArea(ruler, ruler->getLocalBounds());
        const double lo = vector()->getDomainMin(), hi = vector()->getDomainMax();
        const int probe = hi - lo > 40.0 ? 5 : 1;
        std::vector<int> written;
        for (int t = probe * static_cast<int>(std::ceil(lo / probe)); t <= hi; t += probe)
        {
            // The whole part of an end that is not whole is that end's label ("112" of "112.5").
            if ((t != lo && std::abs(t - lo) < 1.0) || (t != hi && std::abs(t - hi) < 1.0))
                continue;
            // Where the label would stand: the ends from their ends inward, the others centred
            // on their places (a close neighbour such as 120 for 130 is not taken for it).
            const juce::String text(t);
            const int w = labelFont.getStringWidth(text);
            const double place = xOfTime(t);
            const int p = juce::roundToInt(place);
            const juce::Rectangle<int> near = area.getIntersection(
                {t == lo ? p : t == hi ? p - w - 6 : p - w / 2 - 3, area.getY(), w + 7, area.getHeight()});
            if (const auto at = findWritten(image, near, text, labelFont))
            {
                const double from = t == lo ? at->getX() - 3.0 : t == hi ? at->getRight() + 3.0
                                                                          : at->getCentreX();
                if (onPlace && std::abs(from - place) > 2.0)
                    continue;
                written.push_back(t);
                EXPECT_NEAR(from, place, 2.0) << text << " is written at " << at->toString()
                                              << ", the spectrum has it at " << place;
            }
        }
        return written;
    }

    // One place of the band axis, one number: the history's band ruler writes, level, each
    // value over the place the spectrum has it, and ends on the number the strip's ruler
    // ends on.
    void bandRulersCountAsTheStrip()
    {
        EditorRangeRuler* ruler = history()->getRangeRuler();
        ASSERT_NE(ruler, nullptr);
        ASSERT_TRUE(ruler->isVisible());
        const juce::Image image = picture();
        const std::vector<int> written = bandRulerValues(image);
        EXPECT_GE(written.size(), 3u) << "the history's band ruler writes too little to read";
        const int end = juce::roundToInt(vector()->getDomainMax());
        EXPECT_TRUE(!written.empty() && written.back() == end)
            << "the history's band ruler does not end on " << end << ", as the strip's does";
    }

    // No value of the band ruler's stride is left out between two written ones, its end among
    // them ("140  180" reads as a skipped 160).
    // The values the band ruler writes between its ends (lo, hi, in its own measure).
    void innerBandLabels(std::vector<int>& inner, double& lo, double& hi, bool onPlace)
    {
        auto* sonogram = dynamic_cast<SonogramEditor*>(history()->getEditor(0));
        ASSERT_NE(sonogram, nullptr);
        ASSERT_TRUE(history()->getRangeRuler()->isVisible());
        sonogram->getViewBounds(&lo, &hi);
        lo = lo * sonogram->getBinStep() + sonogram->getBinOffset();
        hi = hi * sonogram->getBinStep() + sonogram->getBinOffset();
        for (int t : bandRulerValues(picture(), onPlace))
            if (t > lo + 0.5 && t < hi - 0.5)
                inner.push_back(t);
    }

    void bandRulerSkipsNone()
    {
        std::vector<int> inner;
        double lo = 0.0, hi = 0.0;
        innerBandLabels(inner, lo, hi, false);
        if (HasFatalFailure())
            return;
        ASSERT_GE(inner.size(), 1u);
        if (inner.size() < 2)
            return;
        const double d = inner[1] - inner[0];
        for (std::size_t i = 1; i < inner.size(); ++i)
            EXPECT_EQ(inner[i] - inner[i - 1], d) << "between " << inner[i - 1] << " and " << inner[i];
        // An end a whole number of strides away stands one stride away.
        for (const double gap : {inner.front() - lo, hi - inner.back()})
        {
            const double strides = gap / d;
            if (std::abs(strides - std::round(strides)) < 1e-6)
            {
                EXPECT_EQ(std::round(strides), 1.0)
                    << "a label of the stride is missing before the end, " << gap << " away";
            }
        }
    }

    // Between its ends the band ruler writes round numbers: multiples of a stride of 1, 2 or
    // 5 times a power of ten, a stride apart ("100 104 110 112.5" and "-5 1 5" read as values
    // skipped or off the scale).
    void bandLabelsOnRoundNumbers()
    {
        std::vector<int> inner;
        double lo = 0.0, hi = 0.0;
        innerBandLabels(inner, lo, hi, true);
        if (HasFatalFailure())
            return;
        std::ostringstream read;
        for (int t : inner)
            read << " " << t;
        ASSERT_GE(inner.size(), 1u) << "between " << lo << " and " << hi << ":" << read.str();
        if (inner.size() == 1)
        {
            // One label between the ends: a multiple of half the power of ten below the span.
            int half = 1;
            while (half * 10 <= hi - lo)
                half *= 10;
            half = half >= 10 ? half / 2 : 1;
            EXPECT_EQ(inner.front() % half, 0) << "between " << lo << " and " << hi << ":" << read.str();
            return;
        }
        const int d = inner[1] - inner[0];
        int power = 1;
        while (power * 10 <= d)
            power *= 10;
        EXPECT_TRUE(d == power || d == 2 * power || d == 5 * power)
            << "a stride of " << d << ":" << read.str();
        for (std::size_t i = 0; i < inner.size(); ++i)
        {
            EXPECT_EQ(inner[i] % d, 0) << inner[i] << " is off the stride:" << read.str();
            if (i > 0)
            {
                EXPECT_EQ(inner[i] - inner[i - 1], d) << read.str();
            }
        }
    }

    // The history's time ruler writes every label it draws level, and its unit whole.
    void timeRulerWritesLevel()
    {
        EditorDomainRuler* ruler = history()->getDomainRuler();
        ASSERT_NE(ruler, nullptr);
        ASSERT_TRUE(ruler->isVisible());
        const juce::Image image = picture();
        const juce::Rectangle<int> area = gui->getLocalArea(ruler, ruler->getLocalBounds());
        const auto& labels = ruler->getDrawnLabels();
        ASSERT_GE(labels.size(), 2);
        for (const auto& [text, pixel] : labels)
        {
            const auto at = findWritten(image, area, text, labelFont);
            ASSERT_TRUE(at.has_value()) << "the time ruler does not write " << text << " level";
            EXPECT_NEAR(at->getCentreY() - area.getY(), pixel, 2.0) << text;
        }
        EXPECT_TRUE(
            findWritten(image, area, "ms", juce::Font(8.0f, juce::Font::italic)).has_value())
            << "the time ruler's unit is not written whole";
    }

    // The history's view stands under the spectrum's, edge for edge, and its columns fill it.
    void columnsUnderBands()
    {
        DralEditor* spectrum = vector()->getEditor(0);
        DralEditor* sonogram = history()->getEditor(0);
        ASSERT_NE(spectrum, nullptr);
        ASSERT_NE(sonogram, nullptr);
        const juce::Rectangle<int> s = gui->getLocalArea(spectrum, spectrum->getLocalBounds());
        const juce::Rectangle<int> r = gui->getLocalArea(sonogram, sonogram->getLocalBounds());
        EXPECT_EQ(r.getX(), s.getX())
            << "the history " << r.toString() << ", the spectrum " << s.toString();
        EXPECT_EQ(r.getRight(), s.getRight())
            << "the history " << r.toString() << ", the spectrum " << s.toString();
        const juce::Image image = picture();
        const int y = r.getCentreY();
        int first = -1, last = -1;
        for (int px = 0; px < image.getWidth(); ++px)
            if (image.getPixelAt(px, y).getSaturation() >= 0.5f)
            {
                first = first < 0 ? px : first;
                last = px;
            }
        EXPECT_EQ(first, s.getX()) << "the columns start at " << first;
        EXPECT_EQ(last, s.getRight() - 1) << "the columns end at " << last;
    }

    // The view in front writes its bounds apart, each whole (read from the labels alone: the
    // spectrum's line may cross them in the picture).
    void spectrumWritesItsBounds()
    {
        EditorContainer* v = vector();
        expectBoundLabelsApart(v->getEditor(v->getForemost()), "the view in front");
    }

    // A pixel apart from the ground, as a reader sees ink (faint labels included).
    static bool inked(juce::Colour c, juce::Colour ground)
    {
        return std::max({std::abs(c.getRed() - ground.getRed()),
                         std::abs(c.getGreen() - ground.getGreen()),
                         std::abs(c.getBlue() - ground.getBlue())}) > 10;
    }

    // The box of what was drawn on a transparent image.
    static juce::Rectangle<int> drawnInk(const juce::Image& image, int from = 0, int to = -1)
    {
        juce::Rectangle<int> ink;
        for (int py = from; py < (to < 0 ? image.getHeight() : to); ++py)
            for (int px = 0; px < image.getWidth(); ++px)
                if (image.getPixelAt(px, py).getAlpha() > 0)
                    ink = ink.isEmpty() ? juce::Rectangle<int>(px, py, 1, 1) : ink.getUnion({px, py, 1, 1});
        return ink;
    }

    // The texts a value may be written as: rounded to 0 to 8 decimals, without trailing zeros
    // or point.
    static std::vector<juce::String> writtenForms(double v)
    {
        std::vector<juce::String> forms;
        for (int d = 0; d <= 8; ++d)
        {
            std::ostringstream out;
            out << std::fixed << std::setprecision(d) << v;
            std::string t = out.str();
            if (t.find('.') != std::string::npos)
            {
                while (t.back() == '0')
                    t.pop_back();
                if (t.back() == '.')
                    t.pop_back();
            }
            if (t == "-0")
                t = "0";
            if (std::find(forms.begin(), forms.end(), juce::String(t)) == forms.end())
                forms.push_back(t);
        }
        // With an exponent, as a bound too wide for its ruler is written ("6e-4").
        for (int d = 3; d >= 0; --d)
            forms.push_back(ValueRulerLabels::exponentText(v, d));
        return forms;
    }

    // Of the texts, the one written whole in the area with nothing written right after it on
    // its rows (a trailing point, one more figure), and where; none when no text is.
    std::optional<std::pair<juce::String, juce::Rectangle<int>>>
    readWritten(const juce::Image& image, juce::Rectangle<int> area,
                const std::vector<juce::String>& texts, const juce::Font& font)
    {
        area = area.getIntersection(image.getBounds());
        const juce::Colour ground = areaColours(image, area).ground;
        for (const juce::String& text : texts)
        {
            const auto box = findWritten(image, area, text, font);
            if (!box)
                continue;
            bool after = false;
            for (int py = box->getY(); py < box->getBottom(); ++py)
                for (int px = box->getRight(); px < std::min(box->getRight() + 3, area.getRight()); ++px)
                    after = after || inked(image.getPixelAt(px, py), ground);
            if (!after)
                return std::make_pair(text, *box);
        }
        return std::nullopt;
    }

    // The boxes of ink in those rows between two columns, runs of ink columns at least
    // `blank` blank columns apart, from the left.
    static std::vector<juce::Rectangle<int>> inkRuns(const juce::Image& image, int top, int bottom,
                                                     int left, int right, juce::Colour ground,
                                                     int blank)
    {
        std::vector<juce::Rectangle<int>> runs;
        int lastInk = -1000;
        for (int px = left; px < right; ++px)
        {
            int first = -1, last = -1;
            for (int py = top; py < bottom; ++py)
                if (inked(image.getPixelAt(px, py), ground))
                {
                    first = first < 0 ? py : first;
                    last = py;
                }
            if (first < 0)
                continue;
            const juce::Rectangle<int> column(px, first, 1, last - first + 1);
            if (!runs.empty() && px - lastInk <= blank)
                runs.back() = runs.back().getUnion(column);
            else
                runs.push_back(column);
            lastInk = px;
        }
        return runs;
    }

    // The spectrum's value ruler beside the view in front, and the column left of its ticks
    // over the view's rows, where its labels stand.
    struct LabelColumn
    {
        juce::Rectangle<int> view, ruler, band;
        int size = 0;
        DralEditor* front = nullptr;
    };
    void valueRulerColumn(LabelColumn& out)
    {
        EditorContainer* v = vector();
        EditorRangeRuler* ruler = v->getRangeRuler();
        ASSERT_NE(ruler, nullptr);
        ASSERT_TRUE(ruler->isVisible());
        out.front = v->getEditor(v->getForemost());
        ASSERT_NE(out.front, nullptr);
        out.view = gui->getLocalArea(out.front, out.front->getLocalBounds());
        out.ruler = gui->getLocalArea(ruler, ruler->getLocalBounds());
        out.size = v->getRangeRulerSize();
        out.band = {out.ruler.getX(), out.view.getY(),
                    out.size - (out.size < 15 ? 3 : out.size / 5) - 1, out.view.getHeight()};
    }

    // The lines of ink down a column: rows with ink (a row across the whole column is one of
    // the ruler's lines), rows at most `join` apart in one line.
    static std::vector<std::pair<int, int>> inkLines(const juce::Image& image, juce::Rectangle<int> band,
                                                     juce::Colour ground, int join)
    {
        std::vector<std::pair<int, int>> lines;
        for (int py = band.getY(); py < band.getBottom(); ++py)
        {
            int count = 0;
            for (int px = band.getX(); px < band.getRight(); ++px)
                count += inked(image.getPixelAt(px, py), ground) ? 1 : 0;
            if (count == 0 || count >= band.getWidth() * 4 / 5)
                continue;
            if (!lines.empty() && py - lines.back().second <= join)
                lines.back().second = py;
            else
                lines.push_back({py, py});
        }
        return lines;
    }

    // Every label of the history's band ruler stands over its own tick: under a label of the
    // stride, one long tick at its middle; under a label of an end, none (its tick is the
    // end's).
    void bandRulerLabelsOverTheirTicks()
    {
        EditorRangeRuler* ruler = history()->getRangeRuler();
        ASSERT_NE(ruler, nullptr);
        ASSERT_TRUE(ruler->isVisible());
        DralEditor* sonogram = history()->getEditor(0);
        const juce::Image image = picture();
        const juce::Rectangle<int> area = gui->getLocalArea(ruler, ruler->getLocalBounds());
        const juce::Rectangle<int> view = gui->getLocalArea(sonogram, sonogram->getLocalBounds());
        const int size = history()->getRangeRulerSize();
        const int margin = size < 15 ? 3 : size / 5;
        // The labels stand above the ticks; the short ticks take the last two rows.
        const int labelsBottom = area.getY() + size - margin;
        const int tickRow = area.getY() + size - margin + 1;
        const juce::Colour ground = areaColours(image, area).ground;
        // Inside the lines that frame the view's band.
        const std::vector<juce::Rectangle<int>> labels = inkRuns(
            image, area.getY(), labelsBottom, view.getX() + 2, view.getRight() - 2, ground, 3);
        ASSERT_GE(labels.size(), 2u) << "the band ruler writes too little to read";
        for (const juce::Rectangle<int>& label : labels)
        {
            std::vector<int> ticks;
            for (int px = label.getX(); px < label.getRight(); ++px)
                if (inked(image.getPixelAt(px, tickRow), ground))
                    ticks.push_back(px);
            const bool end = label.getX() - view.getX() <= 4 || view.getRight() - label.getRight() <= 4;
            std::ostringstream under;
            for (int px : ticks)
                under << " " << px;
            if (end)
            {
                EXPECT_TRUE(ticks.empty()) << "a long tick under the end label " << label.toString()
                                           << ", at" << under.str();
            }
            else
            {
                EXPECT_EQ(ticks.size(), 1u) << "under the label " << label.toString() << ", long ticks at"
                                            << under.str();
                if (!ticks.empty())
                {
                    EXPECT_NEAR(ticks.front(), label.getCentreX(), 2.0)
                        << "the label " << label.toString() << " stands off its tick";
                }
            }
        }
        // And no long tick between the ends stands under no label: a value whose label is
        // left out keeps its tick short ("10|" reads as the end label's tick).
        for (int px = view.getX() + 2; px < view.getRight() - 2; ++px)
            if (inked(image.getPixelAt(px, tickRow), ground))
            {
                const bool under = std::any_of(labels.begin(), labels.end(), [px](const juce::Rectangle<int>& l)
                                               { return l.getX() <= px && px < l.getRight(); });
                EXPECT_TRUE(under) << "a long tick at " << px << " under no label";
            }
    }

    // Every long tick of the spectrum's value ruler between the view's ends stands beside a
    // label, across its rows: a value whose label is left out keeps its tick short (a row
    // over the bottom "0", it reads as that label's).
    void valueRulerLongTicksBesideTheirLabels()
    {
        auto* bar = dynamic_cast<WaveletToolbar*>(gui->getToolbar());
        ASSERT_NE(bar, nullptr);
        // The filter off: the spectrum in front.
        click(bar->getFilterButton());
        settle();
        LabelColumn c;
        valueRulerColumn(c);
        if (HasFatalFailure())
            return;
        const juce::Image image = picture();
        const juce::Colour ground = areaColours(image, c.band).ground;
        const int margin = c.size < 15 ? 3 : c.size / 5;
        // Long ticks reach from the labels' side of the ticks, short ones only the last two
        // columns.
        const int tickX = c.ruler.getX() + c.size - margin + 1;
        const std::vector<std::pair<int, int>> labels = inkLines(image, c.band, ground, 1);
        ASSERT_GE(labels.size(), 2u) << "the value ruler writes too little to read";
        for (int py = c.view.getY() + 2; py < c.view.getBottom() - 2; ++py)
        {
            if (!inked(image.getPixelAt(tickX, py), ground))
                continue;
            // One of the ruler's lines across it.
            int across = 0;
            for (int px = c.band.getX(); px < c.band.getRight(); ++px)
                across += inked(image.getPixelAt(px, py), ground) ? 1 : 0;
            if (across >= c.band.getWidth() * 4 / 5)
                continue;
            const bool beside = std::any_of(labels.begin(), labels.end(), [py](const std::pair<int, int>& l)
                                            { return l.first <= py && py <= l.second; });
            EXPECT_TRUE(beside) << "a long tick at row " << py << " beside no label";
        }
    }

    // A drag along the history's band ruler moves the window; the ruler's ends then read,
    // whole, as the strip's ends over them do, a pixel's span from the window's ends at most.
    void bandRulerEndsAfterADrag()
    {
        EditorRangeRuler* ruler = history()->getRangeRuler();
        ASSERT_NE(ruler, nullptr);
        ASSERT_TRUE(ruler->isVisible());
        const int y = ruler->getHeight() / 2;
        const int x0 = ruler->getWidth() / 2;
        gesture({at(ruler, x0, y), at(ruler, x0 + 9, y), at(ruler, x0 + 23, y)});
        const juce::Image image = picture();
        DralEditor* sonogram = history()->getEditor(0);
        const juce::Rectangle<int> view = gui->getLocalArea(sonogram, sonogram->getLocalBounds());
        const juce::Rectangle<int> band = gui->getLocalArea(ruler, ruler->getLocalBounds());
        EditorDomainRuler* strip = vector()->getDomainRuler();
        ASSERT_TRUE(strip != nullptr && strip->isVisible());
        const juce::Rectangle<int> stripArea = gui->getLocalArea(strip, strip->getLocalBounds());
        const double lo = vector()->getDomainMin(), hi = vector()->getDomainMax();
        const double pixel = (hi - lo) / std::max(1, view.getWidth());
        const int half = view.getWidth() / 2;
        for (const auto& [value, left] : {std::pair{lo, true}, std::pair{hi, false}})
        {
            const juce::Rectangle<int> end(left ? view.getX() : view.getRight() - half, band.getY(), half,
                                           band.getHeight());
            const juce::Rectangle<int> stripEnd(left ? view.getX() : view.getRight() - half,
                                                stripArea.getY(), half, stripArea.getHeight());
            const auto written = readWritten(image, end, writtenForms(value), labelFont);
            ASSERT_TRUE(written.has_value())
                << value << " is not written whole at the band ruler's end " << end.toString();
            EXPECT_NEAR(written->first.getDoubleValue(), value, pixel) << written->first;
            const auto stripWritten =
                readWritten(image, stripEnd, writtenForms(value), juce::Font(10.0f));
            ASSERT_TRUE(stripWritten.has_value()) << value << " under the strip";
            EXPECT_EQ(written->first, stripWritten->first)
                << "the band ruler and the strip write one end two ways";
        }
    }

    // The value ruler's labels read apart: no two of them alike, none ending in a point (a
    // figure cut, "0." for 0.04), each bound written whole a pixel's span from the view's.
    void valueRulerReadsApart()
    {
        LabelColumn c;
        valueRulerColumn(c);
        if (HasFatalFailure())
            return;
        const juce::Rectangle<int> view = c.view, r = c.ruler, band = c.band;
        const int size = c.size;
        DralEditor* front = c.front;
        const juce::Image image = picture();
        const juce::Colour ground = areaColours(image, band).ground;
        // Lines of ink down the band, a blank row apart at least.
        const std::vector<std::pair<int, int>> lines = inkLines(image, band, ground, 1);
        ASSERT_GE(lines.size(), 2u) << "the value ruler writes too little to read";
        std::vector<std::string> seen;
        for (const auto& [top, bottom] : lines)
        {
            const std::vector<juce::Rectangle<int>> glyphs =
                inkRuns(image, top, bottom + 1, band.getX(), band.getRight(), ground, 1);
            ASSERT_FALSE(glyphs.empty());
            EXPECT_LT(glyphs.back().getY(), bottom - 1)
                << "a label ends in a point, rows " << top << " .. " << bottom;
            // The label's ink, as text: two alike read as one value written twice.
            const juce::Rectangle<int> ink = glyphs.front().getUnion(glyphs.back());
            std::string shape;
            for (int py = top; py <= bottom; ++py)
                for (int px = ink.getX(); px < ink.getRight(); ++px)
                    shape += inked(image.getPixelAt(px, py), ground) ? '#' : '.';
            EXPECT_EQ(std::count(seen.begin(), seen.end(), shape), 0)
                << "two labels alike, rows " << top << " .. " << bottom;
            seen.push_back(shape);
        }
        double lo = 0.0, hi = 0.0;
        front->getViewBounds(&lo, &hi);
        const double pixel = (hi - lo) / std::max(1, view.getHeight());
        const int line = static_cast<int>(labelFont.getHeight()) + 2;
        for (const auto& [value, top] : {std::pair{hi, true}, std::pair{lo, false}})
        {
            // A bound wider than the room left of the ticks runs into them.
            const juce::Rectangle<int> end(r.getX(), top ? view.getY() : view.getBottom() - line,
                                           size - 2, line);
            const auto written = readWritten(image, end, writtenForms(value), labelFont);
            ASSERT_TRUE(written.has_value()) << value << " is not written whole in " << end.toString();
            // Written with an exponent, it reads the value within the rows of its label.
            const double near = written->first.containsChar('e') ? pixel * static_cast<double>(labelFont.getHeight()) : pixel;
            EXPECT_NEAR(written->first.getDoubleValue(), value, near) << written->first;
        }
    }

    // A 44.1 kHz analysis gives tiny powers: after a drag across the spectrum's value ruler
    // and after forceredraw, which fits the axis to the data again, the ruler writes its
    // bounds whole, each reading its value, and no label cut ("...").
    void valueRulerReadsTinyPowers()
    {
        // The filter off: the spectrum in front.
        gesture({{290, 121}});
        for (const char* m : {"framerate 400", "framerate 44100", "editorPercSize 0.95",
                              "list 0.00229901 2.48447"})
            ASSERT_TRUE(send(x, m)) << m;
        settle();
        // The host's modifier bits: 32 the right button.
        host::mouse(box(), "mousedown", 10, 82, 32);
        host::mouse(box(), "mousedrag", 307, 82, 32);
        host::mouse(box(), "mouseup", 10, 82, 32);
        h->idle();
        settle(700.0);
        {
            SCOPED_TRACE("after the drag");
            valueRulerReadsApart();
        }
        expectAsFromNothing("tiny-powers-dragged");
        ASSERT_TRUE(send(x, "forceredraw"));
        settle(700.0);
        SCOPED_TRACE("after forceredraw");
        valueRulerReadsApart();
    }

    // With filtering off the spectrum is in front; a drag with the right button across its
    // value ruler zooms the value axis.
    void valueRulerAfterAZoom()
    {
        auto* bar = dynamic_cast<WaveletToolbar*>(gui->getToolbar());
        ASSERT_NE(bar, nullptr);
        click(bar->getFilterButton());
        settle();
        EditorRangeRuler* ruler = vector()->getRangeRuler();
        ASSERT_NE(ruler, nullptr);
        ASSERT_TRUE(ruler->isVisible());
        DralEditor* front = vector()->getEditor(vector()->getForemost());
        const int y = ruler->getLocalPoint(front, juce::Point<int>(0, front->getHeight() / 2)).y;
        const int x0 = ruler->getWidth() / 3;
        // The host's modifier bits: 32 the right button.
        gesture({at(ruler, x0, y), at(ruler, x0 + 10, y + 1), at(ruler, x0 + 25, y + 2),
                 at(ruler, x0 + 45, y + 3)},
                32);
        valueRulerReadsApart();
    }

    // The labels of the strip's ruler and of the view in front stand apart: the view writes
    // its bounds past the strip's start label, not under it (a "0" over a "1" reads as one
    // scale), whole, and no point of the envelope covers them.
    // Where the view writes its bounds: the maximum past the strip's start label, the
    // minimum by its corner; the maximum's ink in the panel, and the picture.
    void viewBoundsPlaced(juce::Rectangle<int>& maxInk, juce::Image& picture_)
    {
        EditorContainer* v = vector();
        EditorDomainRuler* strip = v->getDomainRuler();
        ASSERT_TRUE(strip != nullptr && strip->isVisible());
        DralEditor* front = v->getEditor(v->getForemost());
        ASSERT_NE(front, nullptr);
        const juce::Image image = picture();
        picture_ = image;
        const juce::Rectangle<int> stripArea = gui->getLocalArea(strip, strip->getLocalBounds());
        const juce::Rectangle<int> view = gui->getLocalArea(front, front->getLocalBounds());
        const juce::Colour ground = areaColours(image, stripArea).ground;
        const std::vector<juce::Rectangle<int>> stripLabels =
            inkRuns(image, stripArea.getY(), stripArea.getBottom() - 1, stripArea.getX(),
                    stripArea.getX() + stripArea.getWidth() / 2, ground, 3);
        ASSERT_FALSE(stripLabels.empty()) << "the strip's start is not written";
        const juce::Rectangle<int> start = stripLabels.front();
        // The view's own labels, alone.
        juce::Image labels(juce::Image::ARGB, std::max(1, front->getWidth()), std::max(1, front->getHeight()),
                           true);
        {
            const juce::MessageManagerLock lock;
            juce::Graphics g(labels);
            front->drawViewBounds(g);
        }
        const int line = static_cast<int>(labelFont.getHeight()) + 2;
        // The maximum, on the view's top line, meets the strip's start label: it stands past it.
        juce::Rectangle<int> ink = drawnInk(labels, 0, line);
        ASSERT_FALSE(ink.isEmpty()) << "the view writes no bound";
        ink += view.getPosition();
        EXPECT_GE(ink.getX() - start.getRight(), 3)
            << "the view's bounds " << ink.toString() << " under the strip's start " << start.toString();
        // The minimum, on its bottom line, meets no label: it stays by its corner, off the
        // curve's foot.
        if (front->getHeight() >= 3 * line)
        {
            const juce::Rectangle<int> low = drawnInk(labels, front->getHeight() - line, front->getHeight());
            ASSERT_FALSE(low.isEmpty()) << "the view writes no minimum";
            EXPECT_LE(low.getX(), 4) << "the view's minimum stands at " << low.toString()
                                     << " of the view, not by its corner";
        }
        maxInk = ink;
    }

    // The view's bounds placed as above, where a narrow box's curve may cross its maximum.
    void viewBoundsByTheirCorners()
    {
        juce::Rectangle<int> ink;
        juce::Image image;
        viewBoundsPlaced(ink, image);
    }

    void viewLabelsApartFromTheStrip()
    {
        juce::Rectangle<int> ink;
        juce::Image image;
        viewBoundsPlaced(ink, image);
        if (HasFatalFailure())
            return;
        const int line = static_cast<int>(labelFont.getHeight()) + 2;
        EditorContainer* v = vector();
        DralEditor* front = v->getEditor(v->getForemost());
        const juce::Rectangle<int> view = gui->getLocalArea(front, front->getLocalBounds());
        double lo = 0.0, hi = 0.0;
        front->getViewBounds(&lo, &hi);
        EXPECT_TRUE(findWritten(image, {ink.getX() - 2, view.getY(), ink.getWidth() + 4, line},
                                juce::String(hi), labelFont)
                        .has_value())
            << hi << " is not written whole in the picture";
    }

    // The value ruler stands beside the view in front, whatever parts gave way: level with
    // the view's top rows it writes the maximum, level with its bottom rows the minimum
    // where the view is tall enough for both; where the ruler gave way itself, the view
    // writes its bounds in its corner.
    void valueRulerBesideItsView()
    {
        EditorContainer* v = vector();
        DralEditor* front = v->getEditor(v->getForemost());
        ASSERT_NE(front, nullptr);
        const juce::Rectangle<int> view = gui->getLocalArea(front, front->getLocalBounds());
        ASSERT_FALSE(view.isEmpty());
        EditorRangeRuler* ruler = v->getRangeRuler();
        if (ruler == nullptr || !ruler->isVisible())
        {
            expectBoundLabelsApart(front, "the view in front");
            return;
        }
        double lo = 0.0, hi = 0.0;
        front->getViewBounds(&lo, &hi);
        const juce::Image image = picture();
        const juce::Rectangle<int> column = gui->getLocalArea(ruler, ruler->getLocalBounds());
        const int line = static_cast<int>(labelFont.getHeight()) + 2;
        const juce::Rectangle<int> top(column.getX(), view.getY(), column.getWidth(), line);
        EXPECT_TRUE(findWritten(image, top, juce::String(hi), labelFont).has_value())
            << "the value ruler does not write " << hi << " level with the view's top, "
            << top.toString() << " beside the view " << view.toString();
        if (view.getHeight() >= 2 * line)
        {
            const juce::Rectangle<int> bottom(column.getX(), view.getBottom() - line,
                                              column.getWidth(), line);
            EXPECT_TRUE(findWritten(image, bottom, juce::String(lo), labelFont).has_value())
                << "the value ruler does not write " << lo << " level with the view's bottom, "
                << bottom.toString() << " beside the view " << view.toString();
        }
    }

    // The spectrum's value ruler writes its labels whole, apart and inside the view's band:
    // through the column left of its ticks, the rows with ink run in lines one figure high,
    // two blank rows at least between two, none cut by the band's ends, each a label whole.
    void valueRulerLabelsApart()
    {
        LabelColumn c;
        valueRulerColumn(c);
        if (HasFatalFailure())
            return;
        const juce::Rectangle<int> view = c.view, band = c.band;
        const juce::Image image = picture();
        // Ink: a colour apart from the ground (the filter's labels are drawn faint); a row
        // across the whole band is one of the ruler's lines along the view's edges.
        const juce::Colour ground = areaColours(image, band).ground;
        // Rows of one figure's ink.
        juce::Path outline;
        {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText(labelFont, "0123456789", 0.0f, 0.0f);
            glyphs.createPath(outline);
        }
        const int figureRows = static_cast<int>(std::ceil(outline.getBounds().getHeight())) + 1;
        // Lines of ink, a single blank row joining two.
        const std::vector<std::pair<int, int>> lines = inkLines(image, band, ground, 2);
        for (const auto& [top, bottom] : lines)
        {
            const std::string where = std::to_string(top) + " .. " + std::to_string(bottom) +
                                      " in the view's rows " + std::to_string(view.getY()) + " .. " +
                                      std::to_string(view.getBottom() - 1);
            EXPECT_LE(bottom - top + 1, figureRows) << "labels on top of each other: rows " << where;
            EXPECT_GT(top, view.getY()) << "a label cut by the view's top: rows " << where;
            EXPECT_LT(bottom, view.getBottom() - 1) << "a label cut by the view's bottom: rows " << where;
            // A label whole: one of the ruler's figures (the view's bounds 0 to 1 in tenths).
            const juce::Rectangle<int> line(band.getX(), top - 1, band.getWidth(), bottom - top + 3);
            bool whole = false;
            for (const char* figure : {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8",
                                       "0.9", "1"})
                whole = whole || findWritten(image, line, figure, labelFont).has_value();
            EXPECT_TRUE(whole) << "no whole label in rows " << where;
        }
    }

    // The view keeps the spectrum's band points each at the middle of its history column.
    void pointsInTheMiddleOfTheirColumns() { expectHistoryUnderSpectrum(picture(), "columns"); }

    // The strip's wave over the spectrum's view, end over end.
    void stripOverTheSpectrum() { expectStripOverTheSpectrum("the strip"); }

    // The toolbar's words on a narrow box: each one shown is written whole before the toggle,
    // and nothing of one that gave way (its arrow, a dot of it) is left between them.
    void toolbarWordsWhole()
    {
        auto* bar = dynamic_cast<WaveletToolbar*>(gui->getToolbar());
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        const juce::Image image = picture();
        const juce::Rectangle<int> barArea = gui->getLocalArea(bar, bar->getLocalBounds());
        FilteringToggleButton* toggle = bar->getFilterButton();
        const juce::Rectangle<int> toggleArea = gui->getLocalArea(toggle, toggle->getLocalBounds());
        int end = barArea.getX() + 2;
        for (FilteringChooser* c : {bar->getFirstChooser(), bar->getSecondChooser()})
        {
            if (!c->isVisible())
                continue;
            const juce::Rectangle<int> area = gui->getLocalArea(c, c->getLocalBounds());
            EXPECT_LE(area.getRight(), toggleArea.getX()) << c->getCurrentItemText();
            EXPECT_TRUE(findWritten(image, area, c->getCurrentItemText(), c->chooserFont()).has_value())
                << "\"" << c->getCurrentItemText() << "\" is not written whole in " << area.toString();
            end = std::max(end, area.getRight());
        }
        const juce::Rectangle<int> between(end, barArea.getY() + 2, toggleArea.getX() - end,
                                           barArea.getHeight() - 3);
        if (!between.isEmpty())
        {
            EXPECT_LT(areaColours(image, between).strongest, 1.2)
                << "something is drawn between the words and the toggle, " << between.toString();
        }
    }

    // An empty box writes its name whole in the room the history's view keeps, not over the
    // parts around it.
    void emptyTextInTheViewsRoom()
    {
        ASSERT_TRUE(gui->isEmpty());
        DralEditor* view = history()->getEditor(0);
        ASSERT_NE(view, nullptr);
        const juce::Rectangle<int> room = gui->getLocalArea(view, view->getLocalBounds());
        // The text alone, as the panel draws it over its parts.
        juce::Image text(juce::Image::ARGB, gui->getWidth(), gui->getHeight(), true);
        {
            const juce::MessageManagerLock lock;
            juce::Graphics g(text);
            gui->paintOverChildren(g);
        }
        const juce::Rectangle<int> ink = drawnInk(text);
        ASSERT_FALSE(ink.isEmpty()) << "no text on the empty box";
        EXPECT_TRUE(room.contains(ink)) << "the text " << ink.toString() << ", the history's view "
                                        << room.toString();
        EXPECT_TRUE(findWritten(text, ink.expanded(3), "morvane", gui->getEmptyFont()).has_value())
            << "the text is not written whole";
    }

    const juce::Font labelFont{10.0f, juce::Font::italic};
};

struct ReadsCase
{
    const char* name;
    int width;
    int height;
    std::vector<std::string> steps;
    void (Reading::*check)();
};

void PrintTo(const ReadsCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadsCase_ : public Reading, public ::testing::WithParamInterface<ReadsCase>
{
};

// The steps after every part around the views is shown, as the attributes show them.
std::vector<std::string> withEveryPart(std::vector<std::string> steps)
{
    steps.insert(steps.begin(), {"toolbar_visible 1", "tabs_visible 1", "domainruler_visible 1",
                                 "rangeruler_visible 1"});
    return steps;
}

const ReadsCase readsCases[] = {
    {"BandRulersInOneUnitInAWindow",
     640,
     360,
     {"domainruler_visible 1", "rangeruler_visible 1", "lists 3 3", "settle", "displaywindow 10 25",
      "settle"},
     &Reading::bandRulersCountAsTheStrip},
    {"BandRulersInOneUnitWhole",
     640,
     360,
     {"domainruler_visible 1", "rangeruler_visible 1", "lists 3 3", "settle"},
     &Reading::bandRulersCountAsTheStrip},
    {"TimeRulerLabelsLevel",
     640,
     360,
     {"domainruler_visible 1", "lists 60 3", "settle"},
     &Reading::timeRulerWritesLevel},
    {"TimeRulerLabelsLevelWithEveryPart",
     640,
     360,
     {"tabs_visible 1", "domainruler_visible 1", "rangeruler_visible 1", "lists 60 3", "settle"},
     &Reading::timeRulerWritesLevel},
    {"ColumnsUnderBandsWithTabs",
     640,
     360,
     {"tabs_visible 1", "lists 3 3", "settle"},
     &Reading::columnsUnderBands},
    {"ColumnsUnderBandsWithTheTimeRuler",
     640,
     360,
     {"domainruler_visible 1", "lists 3 3", "settle"},
     &Reading::columnsUnderBands},
    {"ColumnsUnderBandsWithRangeRulers",
     640,
     360,
     {"rangeruler_visible 1", "lists 3 3", "settle"},
     &Reading::columnsUnderBands},
    {"ColumnsUnderBandsWithToolBars",
     640,
     360,
     {"toolbar_visible 1", "lists 3 3", "settle"},
     &Reading::columnsUnderBands},
    {"ColumnsUnderBandsPartsShownAfterLists",
     640,
     360,
     {"lists 3 3", "settle", "tabs_visible 1", "idle", "domainruler_visible 1", "settle"},
     &Reading::columnsUnderBands},
    {"ColumnsUnderBandsEveryPartInAWindow",
     640,
     360,
     {"tabs_visible 1", "domainruler_visible 1", "rangeruler_visible 1", "toolbar_visible 1",
      "lists 3 3", "settle", "displaywindow 10 25", "settle"},
     &Reading::columnsUnderBands},
    {"ColumnsUnderBandsSmallBox",
     310,
     128,
     {"tabs_visible 1", "domainruler_visible 1", "lists 3 3", "settle"},
     &Reading::columnsUnderBands},
    // Narrow boxes with every part on: the parts beside either view give way as the one
    // rule says, the history's columns still under the spectrum's bands, the strip over both.
    {"ColumnsUnderBands100x400EveryPart", 100, 400, withEveryPart({"lists 60 8", "settle"}),
     &Reading::columnsUnderBands},
    {"ColumnsUnderBands120x400EveryPart", 120, 400, withEveryPart({"lists 60 8", "settle"}),
     &Reading::columnsUnderBands},
    {"ColumnsUnderBands130x400EveryPart", 130, 400, withEveryPart({"lists 60 8", "settle"}),
     &Reading::columnsUnderBands},
    {"ColumnsUnderBands160x90EveryPart", 160, 90, withEveryPart({"lists 60 8", "settle"}),
     &Reading::columnsUnderBands},
    {"PointsMidColumn120x400EveryPart", 120, 400, withEveryPart({"sine 8 300", "settle"}),
     &Reading::pointsInTheMiddleOfTheirColumns},
    {"PointsMidColumn100x400EveryPart", 100, 400, withEveryPart({"sine 8 300", "settle"}),
     &Reading::pointsInTheMiddleOfTheirColumns},
    {"StripOverTheSpectrum100x400EveryPart", 100, 400, withEveryPart({"lists 60 8", "settle"}),
     &Reading::stripOverTheSpectrum},
    {"StripOverTheSpectrum120x400EveryPart", 120, 400, withEveryPart({"lists 60 8", "settle"}),
     &Reading::stripOverTheSpectrum},
    // What a user reads at the sizes where it went wrong, with every part around the views
    // on or a value ruler alone. One place of the band axis, one number; each band's point at
    // the middle of its history column (of its bar with peaks), a sine's band at either end
    // of the axis, in a window and in a small box.
    {"BandRulersInOneUnit310x200", 310, 200, {"rangeruler_visible 1", "lists 600 8", "settle"},
     &Reading::bandRulersCountAsTheStrip},
    {"PointsMidColumnBand2", 640, 360, {"sine 35.3553 300", "settle"},
     &Reading::pointsInTheMiddleOfTheirColumns},
    {"PointsMidColumnBand9EveryPart", 640, 360, withEveryPart({"sine 10.5112 300", "settle"}),
     &Reading::pointsInTheMiddleOfTheirColumns},
    {"PointsMidColumnInAWindow", 640, 360,
     {"sine 10.5112 300", "settle", "displaywindow 25 100", "settle"},
     &Reading::pointsInTheMiddleOfTheirColumns},
    {"PointsMidColumnPeaks", 640, 360, {"shape peaks", "sine 10.5112 300", "settle"},
     &Reading::pointsInTheMiddleOfTheirColumns},
    {"PointsMidColumn1280x800", 1280, 800, {"sine 35.3553 300", "settle"},
     &Reading::pointsInTheMiddleOfTheirColumns},
    // Labels apart, whole and inside their part; no value skipped on the band ruler.
    {"ValueRulerLabels300x66", 300, 66, {"rangeruler_visible 1", "lists 600 8", "settle"},
     &Reading::valueRulerLabelsApart},
    {"ValueRulerLabels310x128", 310, 128, withEveryPart({"lists 600 8", "settle"}),
     &Reading::valueRulerLabelsApart},
    {"ValueRulerLabels160x90", 160, 90, {"rangeruler_visible 1", "lists 600 8", "settle"},
     &Reading::valueRulerLabelsApart},
    {"ValueRulerLabels640x360", 640, 360, withEveryPart({"lists 600 8", "settle"}),
     &Reading::valueRulerLabelsApart},
    {"CornerLabels310x128", 310, 128,
     {"toolbar_visible 1", "tabs_visible 1", "domainruler_visible 1", "lists 600 8", "settle"},
     &Reading::spectrumWritesItsBounds},
    {"BandRulerSkipsNone310x200", 310, 200, {"rangeruler_visible 1", "lists 600 8", "settle"},
     &Reading::bandRulerSkipsNone},
    {"BandRulerSkipsNone640x360", 640, 360, withEveryPart({"lists 600 8", "settle"}),
     &Reading::bandRulerSkipsNone},
    // The value ruler beside its view where the tab bar asked gives way, as messages.
    {"ValueRulerBesideItsView310x128", 310, 128, withEveryPart({"lists 600 8", "settle"}),
     &Reading::valueRulerBesideItsView},
    {"ValueRulerBesideItsView160x90", 160, 90, withEveryPart({"lists 600 8", "settle"}),
     &Reading::valueRulerBesideItsView},
    {"ValueRulerBesideItsView300x66", 300, 66, withEveryPart({"lists 600 8", "settle"}),
     &Reading::valueRulerBesideItsView},
    {"ValueRulerBesideItsView300x66NoHistory", 300, 66,
     {"historyvisible 0", "tabs_visible 1", "rangeruler_visible 1", "lists 600 8", "settle"},
     &Reading::valueRulerBesideItsView},
    {"ValueRulerBesideItsView1200x80", 1200, 80, withEveryPart({"lists 600 8", "settle"}),
     &Reading::valueRulerBesideItsView},
    {"ValueRulerBesideItsViewTabsShown640x360", 640, 360, withEveryPart({"lists 600 8", "settle"}),
     &Reading::valueRulerBesideItsView},
    // Each label over its own tick, whole, as the strip writes the same number.
    {"BandRulerOverItsTicks120x400InAWindow", 120, 400,
     {"domainruler_visible 1", "rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 10 25",
      "settle"},
     &Reading::bandRulerLabelsOverTheirTicks},
    {"BandRulerOverItsTicks120x400EveryPart", 120, 400, withEveryPart({"lists 600 8", "settle"}),
     &Reading::bandRulerLabelsOverTheirTicks},
    {"BandRulerOverItsTicks640x360InAWindow", 640, 360,
     {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 10 25", "settle"},
     &Reading::bandRulerLabelsOverTheirTicks},
    // Values whose labels are left out beside an end's: their ticks short.
    {"BandRulerOverItsTicks230x200From10To110", 230, 200,
     {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 10 110", "settle"},
     &Reading::bandRulerLabelsOverTheirTicks},
    {"BandRulerOverItsTicks200x200From10To110", 200, 200,
     {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 10 110", "settle"},
     &Reading::bandRulerLabelsOverTheirTicks},
    {"BandRulerOverItsTicks450x300FromAHalfTo7Point3", 450, 300,
     {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 0.5 7.3", "settle"},
     &Reading::bandRulerLabelsOverTheirTicks},
    {"ValueRulerTicks120x415EveryPart", 120, 415, withEveryPart({"lists 3 3", "settle"}),
     &Reading::valueRulerLongTicksBesideTheirLabels},
    {"ValueRulerTicks310x425EveryPart", 310, 425, withEveryPart({"lists 3 3", "settle"}),
     &Reading::valueRulerLongTicksBesideTheirLabels},
    {"ValueRulerTicks640x413EveryPart", 640, 413, withEveryPart({"lists 3 3", "settle"}),
     &Reading::valueRulerLongTicksBesideTheirLabels},
    // Band labels on round numbers in windows whose ends are off the stride.
    {"BandLabelsOnRoundNumbers640x360From100", 640, 360,
     {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 100 112.5", "settle"},
     &Reading::bandLabelsOnRoundNumbers},
    {"BandLabelsOnRoundNumbers640x360From96", 640, 360,
     {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 96.25 106.25", "settle"},
     &Reading::bandLabelsOnRoundNumbers},
    {"BandLabelsOnRoundNumbers640x360From37", 640, 360,
     {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 37.5 162.5", "settle"},
     &Reading::bandLabelsOnRoundNumbers},
    {"BandLabelsOnRoundNumbers120x400AroundZero", 120, 400,
     {"domainruler_visible 1", "rangeruler_visible 1", "lists 600 8", "settle",
      "displaywindow center 0 10", "settle"},
     &Reading::bandLabelsOnRoundNumbers},
    {"BandLabelsOnRoundNumbers130x400From10", 130, 400,
     {"domainruler_visible 1", "rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 10 25",
      "settle"},
     &Reading::bandLabelsOnRoundNumbers},
    {"BandRulerEndsAfterADrag640x360", 640, 360,
     {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 10 110", "settle"},
     &Reading::bandRulerEndsAfterADrag},
    {"BandRulerEndsAfterADrag310x200", 310, 200,
     {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 10 110", "settle"},
     &Reading::bandRulerEndsAfterADrag},
    {"ValueRulerReadsTinyPowers310x128", 310, 128, {"shape zeropeaks", "rangeruler_visible 1", "settle"},
     &Reading::valueRulerReadsTinyPowers},
    {"ValueRulerAfterAZoom310x128", 310, 128,
     {"rangeruler_visible 1", "mode magnitude", "lists 50 8", "settle"},
     &Reading::valueRulerAfterAZoom},
    {"ValueRulerAfterAZoom640x360", 640, 360,
     {"rangeruler_visible 1", "mode magnitude", "lists 50 8", "settle"},
     &Reading::valueRulerAfterAZoom},
    // The strip's labels and the view's apart, at the defaults and in a window.
    {"ViewLabelsApartFromTheStrip1200x80", 1200, 80, {"lists 600 8", "settle"},
     &Reading::viewLabelsApartFromTheStrip},
    {"ViewLabelsApartFromTheStrip640x360", 640, 360, {"lists 600 8", "settle"},
     &Reading::viewLabelsApartFromTheStrip},
    {"ViewLabelsApartFromTheStrip310x128", 310, 128, {"lists 600 8", "settle"},
     &Reading::viewLabelsApartFromTheStrip},
    // Narrow boxes at the defaults: the lower bound by its corner, off the curve.
    {"ViewBoundsByTheirCorners100x400", 100, 400, {"lists 600 8", "settle"},
     &Reading::viewBoundsByTheirCorners},
    {"ViewBoundsByTheirCorners120x400", 120, 400, {"lists 600 8", "settle"},
     &Reading::viewBoundsByTheirCorners},
    {"ViewBoundsByTheirCorners130x400", 130, 400, {"lists 600 8", "settle"},
     &Reading::viewBoundsByTheirCorners},
    {"ViewLabelsApartFromTheStripInAWindow", 1200, 80,
     {"lists 600 8", "settle", "displaywindow 20 120", "settle"},
     &Reading::viewLabelsApartFromTheStrip},
    // The toolbar's words on narrow boxes.
    {"ToolbarWordsWhole100", 100, 128, {"lists 3 8", "settle"}, &Reading::toolbarWordsWhole},
    {"ToolbarWordsWhole140Long", 140, 128,
     {"mode magnitude", "optimisation aggressive", "lists 3 8", "settle"},
     &Reading::toolbarWordsWhole},
    {"ToolbarWordsWhole640", 640, 128, {"lists 3 8", "settle"}, &Reading::toolbarWordsWhole},
    // An empty box's name in the history's room.
    {"EmptyTextInTheRoom640x360", 640, 360, withEveryPart({"settle"}), &Reading::emptyTextInTheViewsRoom},
    {"EmptyTextInTheRoom1280x800", 1280, 800, withEveryPart({"settle"}),
     &Reading::emptyTextInTheViewsRoom},
    {"EmptyTextInTheRoomDefaults", 310, 128, {"settle"}, &Reading::emptyTextInTheViewsRoom},
    {"SpectrumBoundsIn300x80", 300, 80, {"lists 3 3", "settle"}, &Reading::spectrumWritesItsBounds},
    {"SpectrumBoundsIn160x90", 160, 90, {"lists 3 3", "settle"}, &Reading::spectrumWritesItsBounds},
    {"SpectrumBoundsIn310x128",
     310,
     128,
     {"lists 3 3", "settle"},
     &Reading::spectrumWritesItsBounds},
};

TEST_P(ReadsCase_, ReadsRight)
{
    const ReadsCase& c = GetParam();
    fresh(c.width, c.height);
    play(c.name, c.steps);
    if (HasFatalFailure())
        return;
    settle();
    (this->*c.check)();
    expectAsFromNothing(std::string(c.name) + "-end");
}

INSTANTIATE_TEST_SUITE_P(Messages, ReadsCase_, ::testing::ValuesIn(readsCases),
                         [](const ::testing::TestParamInfo<ReadsCase>& p)
                         { return std::string(p.param.name); });

// The band ruler as dense as its room allows: the narrowest round stride whose labels stand
// apart, a label that would touch an end's left out without widening the stride ("37.5 100
// 162.5" across 600 pixels read as values skipped where "60 80 ... 140" fit).
struct BandTextsCase
{
    const char* name;
    int width, height;
    std::vector<std::string> steps;
    std::vector<int> inner; // the values written between the ends
};

void PrintTo(const BandTextsCase& c, std::ostream* out)
{
    *out << c.name;
}

class BandTexts : public Reading, public ::testing::WithParamInterface<BandTextsCase>
{
};

TEST_P(BandTexts, AsDenseAsTheRoomAllows)
{
    const BandTextsCase& c = GetParam();
    fresh(c.width, c.height);
    play(c.name, c.steps);
    if (HasFatalFailure())
        return;
    settle();
    std::vector<int> inner;
    double lo = 0.0, hi = 0.0;
    innerBandLabels(inner, lo, hi, true);
    EXPECT_EQ(inner, c.inner) << "between " << lo << " and " << hi;
    expectAsFromNothing(std::string(c.name) + "-end");
}

INSTANTIATE_TEST_SUITE_P(
    Messages, BandTexts,
    ::testing::Values(
        BandTextsCase{"Window37To162At640x360", 640, 360,
                      {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 37.5 162.5", "settle"},
                      {60, 80, 100, 120, 140}},
        BandTextsCase{"Window37To162At1280x800", 1280, 800,
                      withEveryPart({"lists 600 8", "settle", "displaywindow 37.5 162.5", "settle"}),
                      {60, 80, 100, 120, 140}},
        // "10  110" where "20 40 60 80" fit.
        BandTextsCase{"Window10To110At310x200", 310, 200,
                      {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 10 110", "settle"},
                      {20, 40, 60, 80}},
        // The page's examples. The tick step of a span of 12.5 is 2: the strides a whole
        // number of steps are 2, 10, 20, never 5; where the step's labels do not fit, "110"
        // would touch "112.5", and the bounds alone are written.
        BandTextsCase{"Window100To112_5At310x200", 310, 200,
                      {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 100 112.5", "settle"},
                      {102, 104, 106, 108, 110}},
        BandTextsCase{"Window100To112_5At240x200", 240, 200,
                      {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow 100 112.5", "settle"},
                      {}},
        BandTextsCase{"CentreAt0Width10At100x200", 100, 200,
                      {"rangeruler_visible 1", "lists 600 8", "settle", "displaywindow center 0 10", "settle"},
                      {0}}),
    [](const ::testing::TestParamInfo<BandTextsCase>& p) { return std::string(p.param.name); });

// At every width a box can have, with every part on: the history's view stands under the
// spectrum's, edge for edge, and the strip over both.
TEST_F(Reading, ViewsShareTheirEdgesAtEveryWidth)
{
    for (int width = 24; width <= 200; ++width)
    {
        const std::string name = std::to_string(width) + "x400";
        fresh(width, 400);
        play(name, withEveryPart({"lists 3 8", "settle"}));
        if (HasFatalFailure())
            return;
        DralEditor* spectrum = vector()->getEditor(0);
        DralEditor* sonogram = history()->getEditor(0);
        ASSERT_NE(spectrum, nullptr) << name;
        ASSERT_NE(sonogram, nullptr) << name;
        const juce::Rectangle<int> s = gui->getLocalArea(spectrum, spectrum->getLocalBounds());
        const juce::Rectangle<int> r = gui->getLocalArea(sonogram, sonogram->getLocalBounds());
        ASSERT_GT(s.getWidth(), 0) << name << ": the spectrum " << s.toString();
        EXPECT_EQ(r.getX(), s.getX())
            << name << ": the history " << r.toString() << ", the spectrum " << s.toString();
        EXPECT_EQ(r.getRight(), s.getRight())
            << name << ": the history " << r.toString() << ", the spectrum " << s.toString();
        expectStripOverTheSpectrum(name + ", the strip");
    }
}

// Widening a box never narrows its views: with every part on, a part beside them comes in
// only where the views keep the width they had a pixel narrower; and at every width the
// history's columns fill its view, edge to edge, under the spectrum's (the last column one
// the view cuts into, where the bands outnumber the pixels).
TEST_F(Reading, WideningNeverNarrowsTheViews)
{
    for (int height : {400, 128})
    {
        int before = 0;
        for (int width = 24; width <= 260; ++width)
        {
            const std::string name = std::to_string(width) + "x" + std::to_string(height);
            fresh(width, height);
            play(name, withEveryPart({"lists 60 8", "settle"}));
            if (HasFatalFailure())
                return;
            DralEditor* spectrum = vector()->getEditor(0);
            ASSERT_NE(spectrum, nullptr) << name;
            EXPECT_GE(spectrum->getWidth(), before) << name << ": a pixel narrower, " << before;
            before = spectrum->getWidth();
            // No more room blank than the widest part to come (35), past the parts beside
            // the views (the value and time rulers, the history's tabs, the frame).
            EXPECT_GE(spectrum->getWidth(), width - 2 - 35 - 35 - 20 - 35) << name;
            if (height == 400 && width >= 60)
            {
                SCOPED_TRACE(name);
                columnsUnderBands();
            }
        }
    }
}

// A view's text that redraws one tab: the bar, whose tabs overlap and cast a gradient
// shadow, is painted whole, as from nothing.
TEST_F(PartsPicture, TabsRedrawnWhole)
{
    fresh(310, 128);
    play("tabs", {"bgcolor 255 255 0", "tabs_visible 1", "settle"});
    vectorhistory_set_view_config_from_string(&x->vh, 0, gensym("opacity 0.5, visible 1"));
    h->idle();
    settle();
    expectAsFromNothing("tabs-redrawn");
}

// A region in the strip narrowed by an upward drag to a grip: drawn at the middle of its
// times, as after a resize, also when new frames lengthen the strip.
TEST_F(PartsPicture, NarrowedRegionStaysAtItsTimes)
{
    fresh(200, 400);
    play("narrow", {"lists 10 1", "settle"});
    gesture({{100, 25}, {112, 25}, {124, 25}, {136, 25}});
    expectAsFromNothing("narrow-region");
    gesture({{118, 25}, {118, 14}, {118, 3}});
    expectAsFromNothing("narrow-grip");
    // New frames lengthen the strip: the grip stays at its times.
    play("narrow-lists", {"lists 2 1", "settle"});
}

// A click in a region that begins before the strip's start (a window centred near the first
// band) leaves the region within the strip, marked as a new layout marks it.
TEST_F(PartsPicture, ClickInARegionPastTheStripStart)
{
    fresh(300, 80);
    play("region-start", {"lists 1 3", "domainruler visible 1", "settle"});
    gesture({{177, 7}, {200, 7}, {242, 7}});
    RegionScrollbar* strip = gui->getRegionScrollbar()->getScrollbar();
    play("region-start-window", {"displaywindow center 20", "settle"});
    ASSERT_FALSE(strip->isSelectionEmpty());
    ASSERT_LT(strip->getStartTime(), 0.0);
    gesture({at(strip, 12, strip->getHeight() / 2)});
    EXPECT_FALSE(strip->isSelectionEmpty());
    const juce::Image clicked = picture();
    for (const int width : {301, 300})
    {
        host::resize_box(box(), width, 80);
        settle();
    }
    settle();
    EXPECT_TRUE(samePicture(clicked, picture(), "region-start-clicked"));
}

// A point added to the envelope changes its weights, which the weights view shows at once,
// as from nothing (a small box, the split at the bottom, after a selecting drag).
TEST_F(PartsPicture, WeightsFollowAnEnvelopeEdit)
{
    fresh(120, 60);
    play("weights", {"tabs_visible 1", "settle"});
    // The host's modifier bits: 16 the left button, 2 shift, 1 command.
    gesture({{60, 30}, {60, 44}, {60, 58}}, 16);
    gesture({{101, 10}, {104, 17}, {108, 23}, {112, 30}}, 18);
    gesture({{29, 32}}, 17);
    expectAsFromNothing("weights-edited");
}

// A tab lit under the pointer: the box paints it, whole, and puts it back when the pointer
// moves on to a view, with or without command held.
TEST_F(PartsPicture, TabHoverIsPainted)
{
    // The host's modifier bits: none, command.
    for (long mods : {0L, 1L})
    {
        fresh(640, 360);
        play("hover", {"tabs_visible 1", "lists 3 3", "settle"});
        EditorTabbedButtonBar& bar = vector()->getTabbedContainer()->getTabbedButtonBar();
        EditorTabBarButton* tab = bar.getTabButton(1);
        EditorTabBarButton* next = bar.getTabButton(2);
        ASSERT_NE(tab, nullptr);
        ASSERT_NE(next, nullptr);
        auto hover = [&](juce::Point<double> p)
        {
            host::mouse(box(), "mousemove", p.x, p.y, mods);
            h->idle();
            settle();
        };
        // A click on the next tab first: the pointer comes to this one from a pressed tab.
        gesture({at(next, next->getWidth() - 4, next->getHeight() / 2)});
        // And over a view: the pointer leaves it for the tab.
        DralEditor* view = vector()->getEditor(0);
        const juce::Point<double> off = at(view, view->getWidth() / 2, view->getHeight() / 2);
        hover(off);
        const juce::Image before = picture();
        hover(at(tab, tab->getWidth() / 2, tab->getHeight() / 2));
        ASSERT_TRUE(tab->isOver());
        EXPECT_FALSE(samePicture(picture(), before, "hover-on"))
            << "mods " << mods << ": the lit tab is not shown";
        expectAsFromNothing("hover-on");
        hover(off);
        EXPECT_FALSE(tab->isOver());
        expectAsFromNothing("hover-off");
    }
}

// The readout of the point under a command-held pointer over the view in front (the
// envelope's, or the spectrum's with its tab clicked) and the view's own corner label (its
// maximum, written where no value ruler shows) never share pixels: the readout starts a
// label's gap past the label ("82.01411" written over "1" reads "821D1411", "106 - 0.5"
// beside "1" "1106"), and where no label is written, a gap past the view's corner, which
// keeps what it shows (the envelope's first point, at its maximum, shows a quarter of its
// mark there). It stands on a ground of the view's colour that covers its text alone: no
// curve crosses its figures ("7 - 0.7" reads "- .7" where the spectrum's peaks cross it,
// "1052?3?4 - 10.34831" the spectrum's readout over its label), and what the view shows
// around it stays, where the whole readout does not fit too (it is written in fewer
// figures, never cut).
// What a case expects of a part of the picture.
enum class Seen
{
    no,
    yes,
    // As the size has it: a value ruler asked gives way on a narrow box, a readout shows
    // where its fewest figures fit.
    either
};

struct ReadoutCase
{
    int width, height;
    std::vector<std::string> messages;
    // The spectrum in front, its tab clicked; else the envelope.
    bool spectrum;
    // The view writes its corner label.
    Seen label;
    // A readout shows: beside the spectrum's long maximum ("0.0223907") on a narrow view,
    // not even its fewest figures fit.
    Seen readout;
    // The view's corner shows a mark of its data (the envelope's first point), which the
    // readout keeps.
    bool corner;
};

class Readout : public PartsPicture
{
protected:
    void expectInTheCorner(const ReadoutCase& c)
    {
        std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) +
                           (c.spectrum ? "-spectrum" : "-envelope");
        for (const std::string& m : c.messages)
            name += "-" + m.substr(0, m.find(' '));
        SCOPED_TRACE(name);
        if (c.spectrum)
        {
            // The tabs show whole on a large box: the spectrum's is clicked there, then the
            // box takes its size.
            fresh(640, 360);
            std::vector<std::string> steps(c.messages);
            steps.insert(steps.end(), {"tabs_visible 1", "lists 3 3", "settle"});
            play("readout-" + name, steps);
            EditorTabBarButton* tab =
                vector()->getTabbedContainer()->getTabbedButtonBar().getTabButton(0);
            ASSERT_NE(tab, nullptr);
            ASSERT_EQ(tab->getButtonText(), "vector");
            gesture({at(tab, tab->getWidth() / 2, tab->getHeight() / 2)});
            host::resize_box(box(), c.width, c.height);
            h->idle();
            settle();
            settle();
            ASSERT_EQ(vector()->getForemost(), 0) << "the spectrum is not in front";
        }
        else
        {
            fresh(c.width, c.height);
            std::vector<std::string> steps(c.messages);
            steps.insert(steps.end(), {"lists 3 3", "settle"});
            play("readout-" + name, steps);
        }
        EditorContainer* v = vector();
        DralEditor* view = v->getEditor(v->getForemost());
        ASSERT_NE(view, nullptr);
        const juce::Rectangle<int> area = gui->getLocalArea(view, view->getLocalBounds());
        // Over the curve's first band, where its readout is short enough for the smallest
        // views.
        const juce::Point<int> local(view->getWidth() / 8, view->getHeight() / 2);
        const juce::Point<double> p = at(view, local.x, local.y);
        // A move from the region strip only leaves it (the tab's click may rest there once
        // the box took its size): the pointer comes to the view first.
        host::mouse(box(), "mousemove", p.x, p.y, 0);
        host::mouse(box(), "mousemove", p.x, p.y, 1);
        h->idle();
        settle();
        ASSERT_TRUE(view->isChangingPosition());
        expectAsFromNothing("readout-" + name + "-shown");
        const juce::Image withReadout = fromNothing();
        // The same view with the readout gone, then with its bound labels left out too.
        {
            const juce::MessageManagerLock lock;
            view->changePosition(local.x, local.y, false);
        }
        const juce::Image withoutReadout = fromNothing();
        {
            const juce::MessageManagerLock lock;
            view->setDrawViewBounds(false);
        }
        const juce::Image bare = fromNothing();
        {
            const juce::MessageManagerLock lock;
            view->setDrawViewBounds(true);
        }
        const juce::Colour ground = areaColours(bare, area).ground;
        // The label's ink, and the box of the readout's, its ground with it.
        juce::Rectangle<int> label, readout;
        auto add = [](juce::Rectangle<int>& r, int px, int py)
        { r = r.isEmpty() ? juce::Rectangle<int>(px, py, 1, 1) : r.getUnion({px, py, 1, 1}); };
        for (int py = area.getY(); py < area.getBottom(); ++py)
            for (int px = area.getX(); px < area.getRight(); ++px)
            {
                if (withoutReadout.getPixelAt(px, py) != bare.getPixelAt(px, py) &&
                    py < area.getY() + 12)
                    add(label, px, py);
                if (withReadout.getPixelAt(px, py) != withoutReadout.getPixelAt(px, py))
                    add(readout, px, py);
            }
        if (c.label != Seen::either)
        {
            EXPECT_EQ(!label.isEmpty(), c.label == Seen::yes)
                << "the corner label " << label.toString();
        }
        if (c.readout != Seen::either)
        {
            EXPECT_EQ(!readout.isEmpty(), c.readout == Seen::yes)
                << "the readout " << readout.toString() << " beside the label "
                << label.toString() << " in the view " << area.toString();
        }
        if (!readout.isEmpty())
        {
            if (!label.isEmpty())
            {
                // A label's gap apart, the ground a pixel before the first figure.
                EXPECT_GE(readout.getX() - label.getRight(), ValueRulerLabels::levelGap - 2)
                    << "the readout " << readout.toString() << " stands too near the label "
                    << label.toString();
            }
            else
            {
                // A gap past the corner, no more: it does not move for a label not written.
                EXPECT_GE(readout.getX() - area.getX(), ValueRulerLabels::levelGap - 1)
                    << "the readout " << readout.toString() << " stands in the corner";
                EXPECT_LE(readout.getX() - area.getX(), ValueRulerLabels::levelGap + 2)
                    << "the readout " << readout.toString() << " moved for a label not written";
            }
            // Its ground covers what the view shows under its text (the curves), and no more
            // than a line of text. The spectrum's curve is of the figures' colour: a pixel of
            // it may keep its colour under a figure's ink, whole or as faint at its edge.
            const juce::Colour ink = view->getForegroundColor();
            auto curve = [&](juce::Colour pixel)
            {
                const int apart = std::max({std::abs(pixel.getRed() - ground.getRed()),
                                            std::abs(pixel.getGreen() - ground.getGreen()),
                                            std::abs(pixel.getBlue() - ground.getBlue())});
                return pixel != ink && apart >= 24;
            };
            int showsThrough = 0;
            juce::Point<int> first;
            for (int py = readout.getY(); py < readout.getBottom(); ++py)
                for (int px = readout.getX(); px < readout.getRight(); ++px)
                {
                    const juce::Colour was = withoutReadout.getPixelAt(px, py);
                    if (curve(was) && withReadout.getPixelAt(px, py) == was &&
                        showsThrough++ == 0)
                        first = {px, py};
                }
            EXPECT_EQ(showsThrough, 0)
                << "the readout " << readout.toString() << " leaves " << showsThrough
                << " pixels of the curves among its figures, the first at " << first.toString()
                << " " << withoutReadout.getPixelAt(first.x, first.y).toDisplayString(true)
                << " (ink " << ink.toDisplayString(true) << ")";
            EXPECT_LE(readout.getHeight(), 10) << "the readout " << readout.toString();
            // Whole inside the view, beside its right edge at most.
            EXPECT_LE(readout.getRight(), area.getRight() - 1)
                << "the readout " << readout.toString();
        }
        // The corner keeps what the view shows there, over the readout's rows.
        const juce::Rectangle<int> corner(area.getX(), area.getY(), 4, 12);
        int cornerInk = 0, cornerCovered = 0;
        for (int py = corner.getY(); py < corner.getBottom(); ++py)
            for (int px = corner.getX(); px < corner.getRight(); ++px)
            {
                cornerInk += withoutReadout.getPixelAt(px, py) != ground;
                cornerCovered +=
                    withReadout.getPixelAt(px, py) != withoutReadout.getPixelAt(px, py);
            }
        EXPECT_EQ(cornerCovered, 0) << "the readout covers " << cornerCovered
                                    << " pixels of the view's corner " << corner.toString();
        if (c.corner)
        {
            EXPECT_GT(cornerInk, 0) << "the view's corner shows nothing to keep";
        }
        if (HasFailure())
            writePictures(withReadout, withoutReadout, "readout-corner-" + name);
    }
};

const std::vector<std::string> everyPartOn(std::begin(everyPart), std::end(everyPart));

std::vector<std::string> everyPartWindowed()
{
    std::vector<std::string> m(everyPartOn);
    m.push_back("displaywindow 100 112.5");
    return m;
}

TEST_F(Readout, EnvelopeClearOfTheCornerLabel)
{
    const Seen no = Seen::no, yes = Seen::yes;
    const ReadoutCase cases[] = {
        {48, 20, {}, false, no, yes, false},
        {50, 40, {}, false, yes, yes, false},
        {60, 30, {}, false, yes, yes, false},
        {160, 90, {}, false, yes, yes, false},
        {120, 400, {}, false, yes, yes, false},
        {640, 360, {}, false, yes, yes, false},
        {1280, 800, {}, false, yes, yes, false},
        {120, 80, {"displaywindow 100 112.5"}, false, yes, yes, false},
        // A value ruler shown: the view writes no label of its own, and its corner shows
        // the envelope's first point (not in the window of bands 100 to 112.5).
        {640, 360, {"rangeruler_visible 1"}, false, no, yes, true},
        {200, 80, everyPartWindowed(), false, no, yes, false},
        {160, 90, everyPartOn, false, no, yes, true},
        {640, 360, everyPartOn, false, no, yes, true},
        {1280, 800, everyPartOn, false, no, yes, true}};
    for (const ReadoutCase& c : cases)
        expectInTheCorner(c);
}

TEST_F(Readout, SpectrumClearOfTheCornerLabel)
{
    const Seen no = Seen::no, yes = Seen::yes, either = Seen::either;
    std::vector<ReadoutCase> cases = {
        {120, 80, {}, true, yes, no, false},     {50, 40, {}, true, yes, no, false},
        {60, 30, {}, true, yes, no, false},      {120, 400, {}, true, yes, no, false},
        {160, 90, {}, true, yes, yes, false},    {640, 360, {}, true, yes, yes, false},
        {1280, 800, {}, true, yes, yes, false},  {120, 80, everyPartOn, true, no, no, false},
        {160, 90, everyPartOn, true, no, yes, false},
        {1280, 800, everyPartOn, true, no, yes, false}};
    // A value ruler asked, over sizes where it shows and where it gives way.
    for (const int width : {60, 80, 100, 120, 140, 160, 240, 310, 640})
        for (const int height : {30, 40, 80, 128, 360})
            cases.push_back({width, height, {"rangeruler_visible 1"}, true, either,
                             width >= 160 ? yes : either, false});
    for (const ReadoutCase& c : cases)
        expectInTheCorner(c);
}

// The bounds of the band axis under the region strip stand a label's gap apart, or the end
// alone where both do not fit ("100" written over "112.5" reads "10012.5"); the view's
// corner label then keeps to its corner. Every width from 100 to 160 is tried: the start
// comes in at one width of them, where the room is a gap and no more.
TEST_F(PartsPicture, BoundsUnderTheStripStandApart)
{
    std::vector<int> widths;
    for (int width = 100; width <= 160; ++width)
        widths.push_back(width);
    widths.push_back(640);
    for (const int width : widths)
    {
        std::vector<std::string> messages(std::begin(everyPart), std::end(everyPart));
        messages.push_back("displaywindow 100 112.5");
        const std::string name = showWith(width, 80, messages);
        if (HasFatalFailure())
            return;
        EditorDomainRuler* ruler = vector()->getDomainRuler();
        ASSERT_NE(ruler, nullptr) << name;
        ASSERT_TRUE(ruler->isVisible()) << name;
        const auto labels = ruler->getDrawnLabels();
        ASSERT_GE(labels.size(), 1) << name;
        ASSERT_LE(labels.size(), 2) << name;
        EXPECT_EQ(labels.getLast().first, "112.5") << name << ": the end is always written";
        const int endX = labels.getLast().second;
        EXPECT_EQ(ruler->getStartLabelExtent() > 0, labels.size() == 2) << name;
        // No ink left of the end's label but the start's, a label's gap before it (the
        // ruler's edge line, its last row, aside).
        const juce::Image image = ruler->getOffscreen();
        const juce::Colour ground = image.getPixelAt(endX - 1, 0);
        int lastInk = -1;
        for (int px = 0; px < endX; ++px)
            for (int py = 0; py + 1 < image.getHeight(); ++py)
                if (image.getPixelAt(px, py) != ground)
                    lastInk = px;
        if (labels.size() == 2)
        {
            EXPECT_EQ(labels.getFirst().first, "100") << name;
            EXPECT_GE(endX - 1 - lastInk, ValueRulerLabels::levelGap - 1)
                << name << ": the bounds' labels touch";
        }
        else
        {
            EXPECT_EQ(lastInk, -1) << name << ": ink before the end's label";
        }
    }
}

} // namespace
} // namespace panel_picture_parts_test
} // namespace boxtest
