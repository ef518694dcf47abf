// Seeded random sequences of the box's messages, attributes and gestures. After every step
// the picture is the one of the same panel painted from nothing, and the one JUCE alone
// paints; and a refresh that finds nothing new changes nothing, so that no picture depends
// on when a refresh runs; after some lists and some new sizes the picture is taken at once,
// before any refresh. The pointer leaves the box also at points inside it, rests on what
// lights under it (tool-bar icons with their names, tabs, handles) and drags on every ruler
// shown. At the end of a sequence of attributes, view texts and lists alone, it is the
// picture of a new box given the same messages in the same order, view texts with no
// refresh between them; and where the attributes all came first, the picture of a new box
// made with them and given the same view texts and lists.
//
// MORVANE_PICTURE_SEEDS=1-200 runs those seeds instead of the ones CTest runs;
// MORVANE_PICTURE_SCRIPT=<file> plays the steps printed after a difference (Script/*);
// MORVANE_PICTURE_PIXEL=1 also makes the box a pixel wider and gives its width back after
// every step with nothing pending, and asks for the same picture. Not a check CTest runs: the
// pointer resting where a move that left the region strip did nothing else, or over a tab just
// clicked, lights what is under it at that new layout.
#include "tests/box/panel_picture_steps.h"

#include "box/view_text.h"
#include "editors/framework/widgets/EditorTabbedButtonBar.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "editors/framework/widgets/EditorRangeRuler.h"
#include "editors/framework/widgets/EditorToolbar.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace boxtest
{
namespace panel_picture_driver_test
{
namespace
{

// Steps a sequence runs; the seeds run in CTest one test each.
constexpr int mixedSteps = 80;
constexpr int pureSteps = 30;

template <typename T, std::size_t N> const T& pick(std::mt19937& random, const T (&list)[N])
{
    return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

int below(std::mt19937& random, int n)
{
    return std::uniform_int_distribution<int>(0, n - 1)(random);
}

double between(std::mt19937& random, double a, double b)
{
    return std::uniform_real_distribution<double>(a, b)(random);
}


// Attributes with values a user sets, the view switches among them; the analysis is kept
// small so that rebuilds are cheap.
const char* const attributes[] = {
    "bandsperoctave 2", "bandsperoctave 3", "bandsperoctave 6", "minfreq 3", "minfreq 8",
    "maxfreq 30",       "maxfreq 50",       "omega0 4",         "delay 0.8",  "optimisation none",
    "optimisation agressive", "optimisation standard", "mode magnitude", "mode power",
    "historysize 1",    "historysize 8",    "historysize 30",   "historysize 128",
    "framerate 50",     "framerate 100",    "framerate 1000",   "bgcolor 0 0 0 1",
    "bgcolor 1 1 1 1",  "bgcolor 0.2 0.1 0.4 1", "bgcolor 255 255 0", "bgcolor red",
    "bgcolor default",  "vectorcolor 1 0.5 0 1", "vectorcolor yellow", "vectorcolor default",
    "shape points",     "shape lines",      "shape envelope",   "historymode grayscale",
    "historymode colors", "autobounds 0",   "autobounds 1",     "autobounds 2",
    "autobounds 3",     "autobounds 4",     "historyvisible 0", "historyvisible 1",
    "editorPercSize 0.3", "editorPercSize 0.8", "editorPercSize -1", "toolbar 0", "toolbar 1",
    "scrollbar 0",      "scrollbar 1",      "tabs_visible 0",   "tabs_visible 1",
    "toolbar_visible 0", "toolbar_visible 1", "toolbar_visible 2", "toolbar_visible retractable",
    "domainruler_visible 0", "domainruler_visible 1", "rangeruler_visible 0",
    "rangeruler_visible 1", "displayupdate 40", "displayupdate 200", "vectorsize 12"};

// View texts a user writes, by view (0 the spectrum, 1 the history, 2 the filter).
const char* const viewTexts[] = {
    "fgcolor 255 0 0",  "bgcolor 0 40 0",  "opacity 0.5",      "opacity 1",
    "shape points",     "shape lines",     "bounds 0 2",       "bounds -1 1",
    "autobounds 1",     "autobounds 0",    "thickness 2",      "thickness 1",
    "showdomain 1",     "showdomain 0",    "colormode fgcolor", "colormode rainbow",
    "depth 0 0.5",      "visible 0",       "visible 1",        "fontsize 14"};

// Every form of the display window, inside the data, past either end and wider than it,
// and the spectrum's ruler.
const char* const windows[] = {
    "displaywindow 40 120",         "displaywindow 90 20",          "displaywindow bounds 0 60",
    "displaywindow bounds -50 30",  "displaywindow min 20",         "displaywindow min 30 25",
    "displaywindow min -20 50",     "displaywindow max 90",         "displaywindow max 400",
    "displaywindow range 50",       "displaywindow range 10",       "displaywindow range 300",
    "displaywindow center 80 40",   "displaywindow center 6",       "displaywindow center -30 60",
    "displaywindow center 170 100", "displaywindow center 80",      "displaywindow reset 0",
    "domainruler visible 1",        "domainruler visible 0"};

// Box sizes, down to the smallest that shows the panel's parts and below the height that
// shows the strip and the toolbar.
const int sizes[][2] = {{310, 128}, {400, 300}, {640, 360}, {300, 80}, {500, 200},
                        {200, 400}, {120, 60},  {150, 62},  {200, 63}, {160, 90},
                        {40, 20},   {48, 20},   {60, 30},   {100, 20}, {101, 21}, {80, 40}};

// Keys: escape, delete, backspace and the four arrows, with none, command, shift or both.
const long keyCodes[] = {-3, -6, -7, -9, -10, -11, -12, -11, -12};
const long keyModifiers[] = {0, Command, Shift, Command | Shift};

class PictureDriver : public PictureSteps, public ::testing::WithParamInterface<unsigned>
{
protected:
    static std::string xy(juce::Point<double> p)
    {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }

    // Now and then time passes, a refresh or none, before what comes next.
    void maybeTime()
    {
        if (below(random, 3) != 0)
            return;
        add("  (" + std::to_string(static_cast<int>(between(random, 1.0, 260.0))) + " ms)");
    }

    // Lists of the present length, or of a new one; of `atLeast` values at least. In mixed
    // sequences time may pass between them.
    void lists(int atLeast = 1, bool timedBetween = false)
    {
        if (below(random, 5) == 0)
            length = 1 + below(random, 6);
        length = std::max(length, atLeast);
        const int count = 1 + below(random, 12);
        const std::string these = std::to_string(count) + " lists of " + std::to_string(length);
        if (timedBetween && count > 1 && below(random, 2) == 0)
        {
            const int split = 1 + below(random, count - 1);
            const int ms = static_cast<int>(between(random, 1.0, 200.0));
            add(std::to_string(split) + " lists of " + std::to_string(length) + ", " +
                std::to_string(ms) + " ms, " + std::to_string(count - split) + " lists");
            return;
        }
        // Now and then the picture is taken at once, before the refresh learns them.
        add(these + (timedBetween && below(random, 4) == 0 ? " at once" : ""));
    }

    void viewText()
    {
        const int view = below(random, 3);
        std::string text = pick(random, viewTexts);
        if (below(random, 3) == 0)
            text += std::string(", ") + pick(random, viewTexts);
        add("view " + std::to_string(view) + ": " + text);
    }

    // A press, drags in `steps` to `to`, a release.
    void gesture(const std::string& name, juce::Point<double> from, juce::Point<double> to,
                 long mods, int steps = 3)
    {
        add(name + " " + xy(from) + " to " + xy(to) + " mods " + std::to_string(mods) + " in " +
            std::to_string(steps));
    }

    void doubleClick(const std::string& name, juce::Point<double> p)
    {
        add(name + " double click " + xy(p));
    }

    void wheel(juce::Point<double> p, long mods, double by)
    {
        add("wheel " + xy(p) + " mods " + std::to_string(mods) + " by " + std::to_string(static_cast<int>(by)));
    }

    // A point of a component at shares of its size.
    juce::Point<double> in(juce::Component* c, double fx, double fy)
    {
        return at(c, static_cast<int>(c->getWidth() * fx),
                                static_cast<int>(c->getHeight() * fy));
    }

    // On the strip: a new region, a move or an edge of the region there, a vertical drag
    // inside it, a click, a double-click inside it.
    void stripGesture()
    {
        RegionScrollbarContainer* strip = gui->getRegionScrollbar();
        RegionScrollbar* bar = strip->getScrollbar();
        const juce::Rectangle<int> region = bar->getSelectionRectangle();
        const bool marked = !bar->isSelectionEmpty() && region.getWidth() > 0;
        auto inRegion = [&](double share)
        {
            return at(bar, region.getX() + static_cast<int>(region.getWidth() * share),
                                    bar->getHeight() / 2);
        };
        switch (below(random, 6))
        {
        case 0:
            gesture("strip drag", in(strip, between(random, 0, 1), 0.5),
                    in(strip, between(random, 0, 1), 0.5), Left);
            return;
        case 1:
        {
            // Inside the region: the middle moves it, its ends move an edge.
            static const double shares[] = {0.02, 0.5, 0.98};
            const double share = pick(random, shares);
            const auto from = marked ? inRegion(share) : in(strip, 0.5, 0.5);
            gesture("strip region drag", from, from + juce::Point<double>(below(random, 81) - 40, 0),
                    Left);
            return;
        }
        case 2:
        {
            // Up narrows the region, down widens it.
            const auto from = marked ? inRegion(0.5) : in(strip, between(random, 0, 1), 0.5);
            gesture("strip vertical drag", from, from + juce::Point<double>(0, below(random, 61) - 30),
                    Left, 1 + below(random, 4));
            return;
        }
        case 3:
        {
            const auto p = in(strip, between(random, 0, 1), 0.5);
            gesture("strip click", p, p, Left, 0);
            return;
        }
        default:
            doubleClick("strip", marked ? inRegion(between(random, 0, 1)) : in(strip, between(random, 0, 1), 0.5));
            return;
        }
    }

    // On the envelope: a point added, a press and drag beside or on the points (with shift,
    // and shift and option), a click, a double-click.
    void envelopeGesture()
    {
        EditorContainer* v = vector();
        const auto p = in(v, between(random, 0.05, 0.95), between(random, 0.15, 0.85));
        const auto to = in(v, between(random, 0.05, 0.95), between(random, 0.15, 0.85));
        switch (below(random, 6))
        {
        case 0:
            gesture("envelope add", p, p, Command | Left, 0);
            return;
        case 1:
            gesture("envelope drag", p, to, Left);
            return;
        case 2:
            gesture("envelope shift drag", p, to, Shift | Left);
            return;
        case 3:
            gesture("envelope axis drag", p, to, Shift | Option | Left);
            return;
        case 4:
            gesture("envelope click", p, p, Left, 0);
            return;
        default:
            doubleClick("envelope", p);
            return;
        }
    }

    // On a ruler shown: the spectrum's band ruler under the strip, either container's value
    // ruler (the history's counts the bands), the history's time ruler. Across zooms, along
    // scrolls; a double-click shows the whole extent or fits the values.
    void rulerGesture()
    {
        std::vector<juce::Component*> rulers;
        for (EditorContainer* c : {vector(), history()})
            for (juce::Component* r : {static_cast<juce::Component*>(c->getDomainRuler()),
                                       static_cast<juce::Component*>(c->getRangeRuler())})
                if (r != nullptr && r->isVisible() && r->getParentComponent() == c &&
                    !r->getBounds().isEmpty() && !c->getBounds().isEmpty())
                    rulers.push_back(r);
        if (rulers.empty())
            return;
        juce::Component* ruler =
            rulers[static_cast<std::size_t>(below(random, static_cast<int>(rulers.size())))];
        const auto p = in(ruler, between(random, 0.05, 0.95), between(random, 0.2, 0.8));
        if (below(random, 4) == 0)
        {
            doubleClick("ruler", p);
            return;
        }
        const bool across = below(random, 2) == 0;
        const double by = below(random, 61) - 30;
        gesture(across ? "ruler vertical drag" : "ruler horizontal drag", p,
                p + (across ? juce::Point<double>(0, by) : juce::Point<double>(by, 0)), Left,
                1 + below(random, 4));
    }

    // The pointer onto what lights under it: a tool bar's icon (its name shows), a tab, a
    // retractable bar's handle; it comes by a move or into the box there.
    void hoverPart()
    {
        std::vector<juce::Point<double>> points;
        for (EditorContainer* c : {vector(), history()})
        {
            if (EditorToolbar* bar = c->getToolbar(); bar != nullptr && bar->isVisible() &&
                                                      bar->getParentComponent() == c &&
                                                      !bar->getBounds().isEmpty())
            {
                points.push_back(in(bar, 0.5, 0.5));
                const int icon = below(random, 6 + bar->getInterfaceCount());
                const juce::Rectangle<int> r = bar->getIconBounds(icon);
                if (bar->getLocalBounds().contains(r.getCentre()))
                    points.push_back(at(bar, r.getCentreX(), r.getCentreY()));
            }
            if (EditorTabbedContainer* tabs = c->getTabbedContainer();
                tabs != nullptr && c->isTabsVisible() && tabs->isVisible() &&
                tabs->getTabbedButtonBar().getNumTabs() > 0)
            {
                EditorTabbedButtonBar& bar = tabs->getTabbedButtonBar();
                if (juce::Component* tab = bar.getTabButton(below(random, bar.getNumTabs())))
                    points.push_back(in(tab, between(random, 0.2, 0.8), 0.5));
            }
        }
        if (points.empty())
            return;
        const auto p =
            points[static_cast<std::size_t>(below(random, static_cast<int>(points.size())))];
        add((below(random, 3) == 0 ? "enter " : "move ") + xy(p) + " mods 0");
    }

    // A click on a tab of either container, with a modifier or none, when tabs show.
    void tabClick()
    {
        for (EditorContainer* c : {vector(), history()})
            if (EditorTabbedContainer* tabs = c->getTabbedContainer();
                tabs != nullptr && c->isTabsVisible() && tabs->isVisible() &&
                tabs->getTabbedButtonBar().getNumTabs() > 0)
            {
                EditorTabbedButtonBar& bar = tabs->getTabbedButtonBar();
                juce::Component* tab = bar.getTabButton(below(random, bar.getNumTabs()));
                if (tab == nullptr || below(random, 2) == 0)
                    continue;
                static const long mods[] = {0, Command, Shift, Option, Command | Shift};
                const auto p = in(tab, between(random, 0.2, 0.8), 0.5);
                gesture("tab click", p, p, Left | pick(random, mods), 0);
                return;
            }
    }

    // A step the new box is not given (only mixed sequences take them).
    void other()
    {
        switch (below(random, 20))
        {
        case 0:
        case 1:
            add(pick(random, windows));
            return;
        case 2:
        case 3:
            stripGesture();
            return;
        case 4:
        {
            static const char* const messages[] = {"forceredraw", "clear", "reset",
                                                   "displayupdate 0", "displayupdate 120"};
            add(pick(random, messages));
        }
            return;
        case 5:
        {
            // A new size, its picture now and then taken at once, before any refresh.
            const auto& s = sizes[below(random, static_cast<int>(std::size(sizes)))];
            add("resize " + std::to_string(s[0]) + " " + std::to_string(s[1]) +
                (below(random, 2) == 0 ? " at once" : ""));
            return;
        }
        case 6:
            if (SpectrumBaseToolbar* t = gui->getToolbar(); t != nullptr && t->isVisible())
                add("filter toggle");
            return;
        case 7:
            if (auto* t = dynamic_cast<ChooserToolbar*>(gui->getToolbar()); t != nullptr && t->isVisible())
                add(below(random, 2) == 0 ? "mode chooser" : "optimisation chooser");
            return;
        case 8:
        {
            // The split bar, up or down, or a double-click on it.
            EditorResizerBar* bar = gui->getResizerBar();
            const auto on = at(bar, bar->getWidth() / 2, bar->getHeight() / 2);
            if (below(random, 4) == 0)
                doubleClick("split bar", on);
            else
                gesture("split drag", on, on + juce::Point<double>(0, below(random, 61) - 30), Left, 2);
            return;
        }
        case 9:
        case 10:
            envelopeGesture();
            return;
        case 11:
        {
            // Escape, delete, backspace and the four arrows, with modifiers or none.
            const long code = pick(random, keyCodes);
            const long mods = pick(random, keyModifiers);
            add("key " + std::to_string(code) + " mods " + std::to_string(mods));
            return;
        }
        case 12:
            rulerGesture();
            return;
        case 13:
        {
            // A press on the history view (its cursor), or a wheel over a view.
            const bool onHistory = below(random, 2) == 0;
            EditorContainer* c = onHistory ? history() : vector();
            const auto p = in(c, between(random, 0.1, 0.9), between(random, 0.2, 0.8));
            if (below(random, 2) == 0)
                wheel(p, pick(random, keyModifiers), below(random, 2) == 0 ? 1.0 : -1.0);
            else
                gesture(onHistory ? "history press" : "spectrum press", p,
                        p + juce::Point<double>(8, 3), Left, 1);
            return;
        }
        case 14:
            add("envelope written and read");
            return;
        case 15:
        {
            // The pointer anywhere over the box or just off it, coming into it or leaving it
            // (the host may give a leave a point inside the box).
            const juce::Point<double> p(between(random, -3.0, size.first + 3.0),
                                        between(random, -3.0, size.second + 3.0));
            const long mods = below(random, 3) == 0 ? Command : 0;
            static const char* const ways[] = {"move ", "move ", "leave ", "enter "};
            add(pick(random, ways) + xy(p) + " mods " + std::to_string(mods));
            return;
        }
        case 16:
            // The strip hidden while lists come and refreshes run, then shown again.
            add("scrollbar 0");
            add("  " + std::to_string(1 + below(random, 6)) + " lists of " + std::to_string(length));
            add("  (" + std::to_string(static_cast<int>(between(random, 1.0, 260.0))) + " ms)");
            add("  scrollbar 1");
            return;
        case 17:
            tabClick();
            return;
        case 18:
            hoverPart();
            return;
        default:
        {
            // Hovering, with command (the envelope marks the point under the pointer) or not.
            EditorContainer* v = vector();
            const auto p = in(v, between(random, 0.05, 0.95), between(random, 0.1, 0.9));
            const long mods = below(random, 2) == 0 ? Command : 0;
            add("move " + xy(p) + " mods " + std::to_string(mods));
            return;
        }
        }
    }

    // One sequence on a new box.
    void sequence(unsigned seed, Kind k)
    {
        random.seed(seed * 3 + static_cast<unsigned>(k));
        length = 1 + below(random, 4);
        const auto& s = sizes[below(random, static_cast<int>(std::size(sizes)))];
        static const char* const names[] = {"mixed", "pure", "made"};
        const std::string kindName = names[static_cast<int>(k)];
        begin(kindName + " box " + std::to_string(s[0]) + " " + std::to_string(s[1]));
        if (HasFatalFailure())
            return;
        const std::string name = kindName + "-" + std::to_string(seed);
        // The attributes of the first steps, for a box made with them. Not autobounds: with
        // it off, a view keeps the bounds it had when it went off.
        const int first = kind == Kind::made ? 1 + below(random, 8) : 0;
        const int count = first + (kind == Kind::mixed ? mixedSteps : pureSteps);
        for (int i = 0; i < count; ++i)
        {
            if (i < first)
            {
                std::string text;
                do
                    text = pick(random, attributes);
                while (text.rfind("autobounds", 0) == 0);
                add("made with " + text);
            }
            else
            {
                const int step = below(random, kind == Kind::mixed ? 5 : kind == Kind::pure ? 3 : 2);
                // The live box builds its filterbanks with the attributes at its next
                // rebuild, as the box made with them does at its first list: lists of
                // another length than the one a box starts with come first. They also come
                // before any view text, since a view made again for a new band count keeps
                // only its track's text.
                if (kind == Kind::made && i == first)
                    lists(2);
                else if (step == 0 || (step >= 3 && n == 0))
                    lists(1, kind == Kind::mixed);
                else if (step == 1 && kind != Kind::made)
                    add(pick(random, attributes));
                else if (step >= 3)
                    other();
                else
                    viewText();
                if (kind == Kind::mixed)
                    maybeTime();
            }
            if (!check(name + "-step-" + std::to_string(i)))
                return;
        }
        if (sameAsNewBox(name))
            ++sequencesPassed;
    }

    std::mt19937 random;
    int length = 2;
    int sequencesPassed = 0;
};

// The seeds CTest runs, or those MORVANE_PICTURE_SEEDS names ("7", "1-200").
std::vector<unsigned> seeds()
{
    unsigned first = 1, last = 16;
    if (const char* e = std::getenv("MORVANE_PICTURE_SEEDS"))
    {
        char dash = 0;
        std::istringstream in(e);
        in >> first;
        last = in >> dash >> last ? last : first;
    }
    std::vector<unsigned> s;
    for (unsigned seed = first; seed <= last; ++seed)
        s.push_back(seed);
    return s;
}

std::vector<std::string> scripts()
{
    const char* e = std::getenv("MORVANE_PICTURE_SCRIPT");
    return e != nullptr ? std::vector<std::string>{e} : std::vector<std::string>{};
}

class PictureScript : public PictureSteps, public ::testing::WithParamInterface<std::string>
{
};

} // namespace

TEST_P(PictureDriver, EveryStepShowsTheState)
{
    const unsigned seed = GetParam();
    for (Kind k : {Kind::mixed, Kind::pure, Kind::made})
        sequence(seed, k);
    RecordProperty("steps", stepsRun);
    std::cout << "seed " << seed << ": " << stepsRun << " steps, " << sequencesPassed
              << " of 3 sequences whole\n";
    console();
}

INSTANTIATE_TEST_SUITE_P(Seeds, PictureDriver, ::testing::ValuesIn(seeds()));

namespace
{
// Every attribute a box may be made with, at a value other than its default.
const char* const madeWith[] = {
    "framerate 1000",      "vectorsize 12",       "displayupdate 200",     "bgcolor 0 0 0 1",
    "vectorcolor yellow",  "shape points",        "historymode grayscale", "historysize 8",
    "autobounds 4",        "historyvisible 0",    "editorPercSize 0.3",    "toolbar 0",
    "scrollbar 0",         "bandsperoctave 6",    "minfreq 3",             "maxfreq 30",
    "omega0 4",            "delay 0.8",           "optimisation none",     "mode magnitude",
    "tabs_visible 1",      "toolbar_visible 1",   "domainruler_visible 1", "rangeruler_visible 1"};

// One test per first attribute, each made with every other after it: a process each
// under the sanitizers costs more than the pairs it would check.
class AttributePairs : public PanelPicture, public ::testing::WithParamInterface<const char*>
{
protected:
    void checkPair(const char* first, const char* second, const std::string& tag)
    {
        const std::vector<std::string> both{first, second};
        constexpr int width = 160, height = 90;
        auto* made = reinterpret_cast<MorvaneSt*>(
            h->create("morvane", width, height, both, "made-" + tag));
        auto* sent =
            reinterpret_cast<MorvaneSt*>(h->create("morvane", width, height, {}, "sent-" + tag));
        ASSERT_NE(made, nullptr);
        ASSERT_NE(sent, nullptr);
        for (const std::string& message : both)
            ASSERT_TRUE(send(sent, message));
        h->idle();
        for (MorvaneSt* b : {made, sent})
        {
            sendList(b, 1, 3);
            settle(b);
        }
        EXPECT_TRUE(samePicture(picture(made), picture(sent), "pair-made"));
        for (const std::string& message : both)
        {
            const std::string name = message.substr(0, message.find(' '));
            EXPECT_EQ(host::atoms_text(attribute_value(made, name.c_str())),
                      host::atoms_text(attribute_value(sent, name.c_str())))
                << name;
        }
        free(made);
        free(sent);
    }
};
} // namespace

// Two attributes a box is made with, in this order, stand as the same two sent to a new box
// as messages before its first list.
TEST_P(AttributePairs, MadeWithThemAsSentThem)
{
    const char* first = GetParam();
    int n = 0;
    for (const char* second : madeWith)
    {
        if (second == first)
            continue;
        SCOPED_TRACE(std::string(first) + ", " + second);
        checkPair(first, second, std::to_string(n++));
    }
}

INSTANTIATE_TEST_SUITE_P(Saved, AttributePairs, ::testing::ValuesIn(madeWith));

// The steps of a file, as the driver prints them (their common indentation is dropped).
TEST_P(PictureScript, EveryStepShowsTheState)
{
    std::ifstream file(GetParam());
    ASSERT_TRUE(file) << GetParam();
    std::vector<std::string> lines;
    std::size_t indent = std::string::npos;
    for (std::string line; std::getline(file, line);)
        if (line.find_first_not_of(' ') != std::string::npos)
        {
            lines.push_back(line);
            indent = std::min(indent, line.find_first_not_of(' '));
        }
    ASSERT_FALSE(lines.empty());
    begin(lines[0].substr(indent));
    if (HasFatalFailure())
        return;
    int step = 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
    {
        const std::string line = lines[i].substr(indent);
        add(line);
        const bool last = i + 1 == lines.size() || lines[i + 1][indent] != ' ';
        if (last && !check("script-step-" + std::to_string(step++)))
            return;
    }
    sameAsNewBox("script");
    console();
}

INSTANTIATE_TEST_SUITE_P(Script, PictureScript, ::testing::ValuesIn(scripts()));
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PictureScript);

} // namespace panel_picture_driver_test
} // namespace boxtest
