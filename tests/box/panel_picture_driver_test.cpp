// Seeded random sequences of the box's messages. After every step the picture is the one of
// the same panel painted from nothing, and the one JUCE alone paints; at the end of a
// sequence of attributes, view texts and lists alone, it is the picture of a new box given
// the same messages in the same order, view texts with no refresh between them.
#include "tests/box/panel_picture.h"

#include "box/view_text.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace boxtest
{
namespace
{

// Steps a sequence runs; the seeds run in CTest one test each.
constexpr int mixedSteps = 40;
constexpr int pureSteps = 20;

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

// Attributes with values a user sets; the analysis is kept small so that rebuilds are cheap.
const char* const attributes[] = {
    "bandsperoctave 2", "bandsperoctave 3", "bandsperoctave 6", "minfreq 3", "minfreq 8",
    "maxfreq 30",       "maxfreq 50",       "omega0 4",         "delay 0.8",  "optimisation none",
    "optimisation agressive", "optimisation standard", "mode magnitude", "mode power",
    "historysize 8",    "historysize 30",   "historysize 128",  "framerate 50",
    "framerate 100",    "framerate 1000",   "bgcolor 0 0 0 1",  "bgcolor 1 1 1 1",
    "bgcolor 0.2 0.1 0.4 1", "bgcolor default", "vectorcolor 1 0.5 0 1", "vectorcolor default",
    "shape points",     "shape lines",      "shape envelope",   "historymode grayscale",
    "historymode colors", "autobounds 0",   "autobounds 1",     "autobounds 2",
    "historyvisible 0", "historyvisible 1", "editorPercSize 0.3", "editorPercSize -1",
    "toolbar 0",        "toolbar 1",        "scrollbar 0",      "scrollbar 1"};

// View texts a user writes, by view (0 the spectrum, 1 the history, 2 the filter).
const char* const viewTexts[] = {
    "fgcolor 255 0 0",  "bgcolor 0 40 0",  "opacity 0.5",      "opacity 1",
    "shape points",     "shape lines",     "bounds 0 2",       "bounds -1 1",
    "autobounds 1",     "autobounds 0",    "thickness 2",      "thickness 1",
    "showdomain 1",     "showdomain 0",    "colormode fgcolor", "colormode rainbow",
    "depth 0 0.5",      "visible 0",       "visible 1",        "fontsize 14"};

const char* const windows[] = {"displaywindow 40 120", "displaywindow bounds 0 60",
                               "displaywindow min 20", "displaywindow max 90",
                               "displaywindow range 50", "displaywindow center 80 40",
                               "displaywindow reset 0"};

const int sizes[][2] = {{310, 128}, {400, 300}, {640, 360}, {300, 80}, {500, 200}};

class PictureDriver : public PanelPicture, public ::testing::WithParamInterface<unsigned>
{
protected:
    // A message given to the live box now and to the new box at the end.
    // `timed`: the new box is given time after it too.
    void both(const std::string& what, const std::function<void(MorvaneSt*)>& message,
              bool timed = false)
    {
        trail.push_back(what);
        message(x);
        replay.push_back(message);
        timedStep.push_back(timed);
    }

    void lists()
    {
        if (below(random, 5) == 0)
            length = 1 + below(random, 6);
        const int count = 1 + below(random, 12);
        const long first = n;
        const int l = length;
        n += count;
        both(std::to_string(count) + " lists of " + std::to_string(l),
             [this, first, count, l](MorvaneSt* b)
             {
                 for (long i = first; i < first + count; ++i)
                     sendList(b, i, l);
             },
             true);
    }

    void attribute()
    {
        const std::string text = pick(random, attributes);
        both(text, [this, text](MorvaneSt* b) { EXPECT_TRUE(send(b, text)) << text; }, true);
    }

    void viewText()
    {
        const int view = below(random, 3);
        std::string text = pick(random, viewTexts);
        if (below(random, 3) == 0)
            text += std::string(", ") + pick(random, viewTexts);
        both("view " + std::to_string(view) + ": " + text,
             [view, text](MorvaneSt* b)
             { vectorhistory_set_view_config_from_string(&b->vh, view, gensym(text.c_str())); });
    }

    // A step the new box is not given (only mixed sequences take them).
    void other()
    {
        switch (below(random, 9))
        {
        case 0:
        {
            const std::string text = pick(random, windows);
            trail.push_back(text);
            EXPECT_TRUE(send(x, text));
            return;
        }
        case 1:
        {
            const double from = between(random, 0.0, 1.0), to = between(random, 0.0, 1.0);
            trail.push_back("strip drag " + std::to_string(from) + " " + std::to_string(to));
            dragInStrip(from, to);
            return;
        }
        case 2:
        {
            RegionScrollbarContainer* strip = gui->getRegionScrollbar();
            const auto p = at(strip, static_cast<int>(strip->getWidth() * between(random, 0, 1)),
                              strip->getHeight() / 2);
            const bool twice = below(random, 3) == 0;
            trail.push_back(std::string(twice ? "strip double click " : "strip click ") +
                            std::to_string(p.x));
            host::mouse(box(), "mousedown", p.x, p.y, 16);
            host::mouse(box(), "mouseup", p.x, p.y, 16);
            if (twice)
                host::mouse(box(), "mousedoubleclick", p.x, p.y, 16);
            h->idle();
            return;
        }
        case 3:
            trail.push_back("forceredraw");
            EXPECT_TRUE(send(x, "forceredraw"));
            return;
        case 4:
        {
            const auto& s = sizes[below(random, 5)];
            trail.push_back("resize " + std::to_string(s[0]) + " " + std::to_string(s[1]));
            host::resize_box(box(), s[0], s[1]);
            h->idle();
            // Past the full redraw that follows a change of size.
            h->advance(300);
            return;
        }
        case 5:
            if (SpectrumBaseToolbar* t = gui->getToolbar(); t != nullptr && t->isVisible())
            {
                trail.push_back("filter toggle");
                click(t->getFilterButton());
            }
            return;
        case 6:
            if (auto* t = dynamic_cast<ChooserToolbar*>(gui->getToolbar());
                t != nullptr && t->isVisible())
            {
                const bool mode = below(random, 2) == 0;
                trail.push_back(mode ? "mode chooser" : "optimisation chooser");
                click(mode ? t->getFirstChooser() : t->getSecondChooser());
            }
            return;
        case 7:
        {
            // The split bar, up or down.
            EditorResizerBar* bar = gui->getResizerBar();
            const auto on = at(bar, bar->getWidth() / 2, bar->getHeight() / 2);
            const double by = static_cast<double>(below(random, 41) - 20);
            trail.push_back("split drag " + std::to_string(by));
            host::mouse(box(), "mousedown", on.x, on.y, 16);
            host::mouse(box(), "mousedrag", on.x, on.y + by / 2, 16);
            host::mouse(box(), "mousedrag", on.x, on.y + by, 16);
            host::mouse(box(), "mouseup", on.x, on.y + by, 16);
            h->idle();
            return;
        }
        default:
        {
            // A press on the history view (its cursor) or a drag on the filter envelope.
            const bool history = below(random, 2) == 0;
            EditorContainer* c = history ? this->history() : vector();
            const auto from = at(c, static_cast<int>(c->getWidth() * between(random, 0.1, 0.9)),
                                 static_cast<int>(c->getHeight() * between(random, 0.2, 0.8)));
            const long mods = history ? 16 : 1 | 16;
            trail.push_back(std::string(history ? "history press " : "envelope drag ") +
                            std::to_string(from.x) + " " + std::to_string(from.y));
            host::mouse(box(), "mousedown", from.x, from.y, mods);
            host::mouse(box(), "mousedrag", from.x + 8, from.y + 3, mods);
            host::mouse(box(), "mouseup", from.x + 8, from.y + 3, mods);
            h->idle();
            return;
        }
        }
    }

    // Past the polling refresh, so the frame holds every list sent, and past the refresh of
    // a full redraw that came due meanwhile (250 ms after a new size); then the host's paint.
    void settled(MorvaneSt* b)
    {
        h->advance(130);
        for (int wait = 0; b->vh.dirty.load() != 0 && wait < 50; ++wait)
            h->advance(20);
        h->paint(boxOf(b));
    }

    std::string steps() const
    {
        std::string s;
        for (const std::string& t : trail)
            s += "  " + t + "\n";
        return s;
    }

    // The picture after the step, against the same panel painted from nothing and by
    // JUCE alone; false (and the pictures written) when they differ.
    bool check(const std::string& name)
    {
        settled(x);
        const juce::Image live = picture();
        ::testing::AssertionResult plain = samePicture(live, plainPaint(x), name + "-plain");
        ::testing::AssertionResult nothing = samePicture(live, fromNothing(), name);
        EXPECT_TRUE(plain) << "after\n" << steps();
        EXPECT_TRUE(nothing) << "after\n" << steps();
        return plain && nothing;
    }

    // One sequence on a new box; `pure`: attributes, view texts and lists only.
    void sequence(unsigned seed, bool pure)
    {
        random.seed(seed * 2 + (pure ? 1 : 0));
        trail.clear();
        replay.clear();
        timedStep.clear();
        length = 1 + below(random, 4);
        n = 0;
        const auto& s = sizes[below(random, 5)];
        free(x);
        x = make({"minfreq 2", "maxfreq 40"});
        ASSERT_NE(x, nullptr);
        gui = panelOf(x);
        host::resize_box(box(), s[0], s[1]);
        settle(600);
        trail.push_back("box " + std::to_string(s[0]) + " " + std::to_string(s[1]));
        const std::string name = std::string(pure ? "pure-" : "mixed-") + std::to_string(seed);
        const int count = pure ? pureSteps : mixedSteps;
        for (int i = 0; i < count; ++i)
        {
            const int kind = below(random, pure ? 3 : 4);
            if (kind == 0 || (kind == 3 && n == 0))
                lists();
            else if (kind == 1)
                attribute();
            else if (kind == 2)
                viewText();
            else
                other();
            ++stepsRun;
            if (!check(name + "-step-" + std::to_string(i)))
                return;
        }
        if (!pure)
            return;
        MorvaneSt* other = make({"minfreq 2", "maxfreq 40"}, "other");
        ASSERT_NE(other, nullptr);
        host::resize_box(boxOf(other), s[0], s[1]);
        settle(other, 600);
        // The main queue served between messages, as the host does. Time passes after
        // lists and attributes (the views take new data, or are made again, at the refresh
        // that follows, and a view's automatic bounds then follow its data), none after
        // view texts: they come one after the other with no refresh between them.
        for (std::size_t i = 0; i < replay.size(); ++i)
        {
            replay[i](other);
            h->idle();
            if (timedStep[i])
                settled(other);
        }
        // Its first paint, the full redraw 250 ms later, its refresh.
        settle(other, 600);
        settled(other);
        settled(x);
        EXPECT_TRUE(samePicture(picture(), picture(other), name + "-new-box"))
            << "after\n" << steps();
        free(other);
    }

    std::mt19937 random;
    std::vector<std::string> trail;
    std::vector<std::function<void(MorvaneSt*)>> replay;
    std::vector<bool> timedStep;
    int length = 2;
    long n = 0;
    int stepsRun = 0;
};

} // namespace

TEST_P(PictureDriver, EveryStepShowsTheState)
{
    const unsigned seed = GetParam();
    sequence(seed, false);
    sequence(seed, true);
    RecordProperty("steps", stepsRun);
    std::cout << "seed " << seed << ": " << stepsRun << " steps\n";
    console();
}

INSTANTIATE_TEST_SUITE_P(Seeds, PictureDriver, ::testing::Range(1u, 17u));

} // namespace boxtest
