// Seeded random sequences of the box's messages. After every step the picture is the one of
// the same panel painted from nothing, and the one JUCE alone paints. At the end of a
// sequence of attributes, view texts and lists alone, it is the picture of a new box given
// the same messages in the same order, view texts with no refresh between them; and where
// the attributes all came first, the picture of a new box made with them and given the
// same view texts and lists.
#include "tests/box/panel_picture.h"

#include "box/view_text.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace boxtest
{
namespace
{

// Steps a sequence runs; the seeds run in CTest one test each.
constexpr int mixedSteps = 80;
constexpr int pureSteps = 30;

// Any message; attributes, view texts and lists alone; attributes first, then view texts
// and lists.
enum class Kind
{
    mixed,
    pure,
    made
};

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

    // Lists of the present length, or of a new one; of `atLeast` values at least.
    void lists(int atLeast = 1)
    {
        if (below(random, 5) == 0)
            length = 1 + below(random, 6);
        length = std::max(length, atLeast);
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

    // One sequence on a new box.
    void sequence(unsigned seed, Kind kind)
    {
        random.seed(seed * 3 + static_cast<unsigned>(kind));
        trail.clear();
        replay.clear();
        timedStep.clear();
        length = 1 + below(random, 4);
        n = 0;
        const auto& s = sizes[below(random, 5)];
        free(x);
        x = make(created);
        ASSERT_NE(x, nullptr);
        gui = panelOf(x);
        host::resize_box(box(), s[0], s[1]);
        settle(600);
        trail.push_back("box " + std::to_string(s[0]) + " " + std::to_string(s[1]));
        static const char* const names[] = {"mixed-", "pure-", "made-"};
        const std::string name = names[static_cast<int>(kind)] + std::to_string(seed);
        // The attributes of the first steps, for a box made with them: the last value
        // given to each.
        std::vector<std::string> firstAttributes;
        const int first = kind == Kind::made ? 1 + below(random, 6) : 0;
        const int count = first + (kind == Kind::mixed ? mixedSteps : pureSteps);
        for (int i = 0; i < count; ++i)
        {
            if (i < first)
            {
                // Given to the new box when it is made, not replayed. Not autobounds: with
                // it off, a view keeps the bounds it had when it went off.
                std::string text;
                do
                    text = pick(random, attributes);
                while (text.rfind("autobounds", 0) == 0);
                trail.push_back(text);
                EXPECT_TRUE(send(x, text)) << text;
                const std::string key = text.substr(0, text.find(' '));
                firstAttributes.erase(std::remove_if(firstAttributes.begin(), firstAttributes.end(),
                                                     [&key](const std::string& a)
                                                     { return a.substr(0, a.find(' ')) == key; }),
                                      firstAttributes.end());
                firstAttributes.push_back(text);
            }
            else
            {
                const int step = below(random, kind == Kind::mixed ? 4 : kind == Kind::pure ? 3 : 2);
                // The live box builds its filterbanks with the attributes at its next
                // rebuild, as the box made with them does at its first list: lists of
                // another length than the one a box starts with come first. They also come
                // before any view text, since a view made again for a new band count keeps
                // only its track's text.
                if (kind == Kind::made && i == first)
                    lists(2);
                else if (step == 0 || (step == 3 && n == 0))
                    lists();
                else if (step == 1 && kind != Kind::made)
                    attribute();
                else if (step == 3)
                    other();
                else
                    viewText();
            }
            ++stepsRun;
            if (!check(name + "-step-" + std::to_string(i)))
                return;
        }
        if (kind == Kind::mixed)
            return;
        std::vector<std::string> given = created;
        given.insert(given.end(), firstAttributes.begin(), firstAttributes.end());
        MorvaneSt* other = make(given, "other");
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

    const std::vector<std::string> created{"minfreq 2", "maxfreq 40"};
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
    for (Kind kind : {Kind::mixed, Kind::pure, Kind::made})
        sequence(seed, kind);
    RecordProperty("steps", stepsRun);
    std::cout << "seed " << seed << ": " << stepsRun << " steps\n";
    console();
}

INSTANTIATE_TEST_SUITE_P(Seeds, PictureDriver, ::testing::Range(1u, 17u));

} // namespace boxtest
