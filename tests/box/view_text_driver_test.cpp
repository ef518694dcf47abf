// Random view texts, display windows, frame rates, mouse drags and keys against
// the real panel, painted after every step, over fixed seeds. Nothing may crash,
// and in a debug build no JUCE assertion may fail on the way.
#include "box/view_text.h"
#include "testing/editors/JuceAssertions.h"
#include "tests/box/panel_fixture.h"

#include <cmath>
#include <random>
#include <string>
#include <thread>

namespace boxtest
{
namespace view_text_driver_test
{
namespace
{

// viewText pairs these with values blindly, so a key often gets the wrong kind or number of
// values; "interface" among them can also swap a view's editor in the middle of a run.
const char* const keys[] = {
    "fgcolor",   "bgcolor",    "colormode",      "opacity",     "layout",       "foremost",
    "visibleindices", "paramcols", "highlight",  "colorgradient", "selection",   "shape",
    "mode",      "thickness",  "pointdiam",      "min",         "max",          "bounds",
    "autobounds", "center",    "range",          "depth",       "showmean",     "showdomain",
    "showcolnames", "fontsize", "fontstyle",     "header",      "grid",         "scrollbars",
    "toolbar",   "visible",    "hidenotforemost", "set",        "add",          "delete",
    "interface", "config"};
const char* const words[] = {"red",     "lines",    "points",     "steps",  "bpf",
                             "peaks",   "envelope", "juxtaposed", "superposed", "wave",
                             "multiwave", "sonogram", "traces",   "spline", "multibpf",
                             "gradient", "rainbow", "grayscale",  "all",    "x"};
// Spelled as text so that the receiving code does the conversion. Among them are the ends of the
// 32-bit integers, values such as 1e308 that overflow a float, and 1e-300 with 2e-300, which
// differ as doubles but both become zero as floats.
const char* const numbers[] = {"0",    "1",      "-1",     "2",        "3",         "7",
                               "16",   "255",    "100000", "2147483647", "-2147483648", "0.5",
                               "0.01", "-0.5",   "1e-300", "2e-300",   "1e308",     "-1e308",
                               "3.4e38", "-3.4e38", "nan", "-inf",     "inf",       "1e30"};
const char* const windowWords[] = {"bounds", "min", "max", "range", "reset", "center"};
const char* const mouseMessages[] = {"mousedown", "mousedrag", "mouseup", "mousemove",
                                     "mouseenter", "mouseleave", "mousedoubleclick"};
const long modifiers[] = {0, 1, 2, 16, 1 | 16, 2 | 16, 1 | 8 | 16, 2 | 8 | 16, 1 | 2 | 16};
// Positions at or beyond the ends of a 32-bit int; 1e30 has no int value at all, so a plain cast
// of it would be undefined.
const double farCoordinates[] = {-1e9, 1e9, 2147483647.0, -2147483648.0, 1e30, -1e30};
// Host key codes: the special keys from -2 (space) on, then characters.
const long keyCodes[] = {-2, -3, -4, -6, -7, -9, -10, -11, -12, -13, -14, -15, -16,
                         'a', 'b', 'c', 't', 'v', 'x', 'z', '+', '-'};

// N is deduced from the array, so a list can grow without a count to update. The distribution
// includes both ends, hence N - 1.
template <typename T, std::size_t N> const T& pick(std::mt19937& random, const T (&list)[N])
{
    return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

// Gives 0 to n - 1. n must be at least 1, since the distribution requires its lower end not to
// exceed its upper one.
int below(std::mt19937& random, int n)
{
    return std::uniform_int_distribution<int>(0, n - 1)(random);
}

std::string value(std::mt19937& random)
{
    return below(random, 4) == 0 ? pick(random, words) : pick(random, numbers);
}

// Builds one to three items, as the loop also runs for item 0, each with zero to four values, for
// example "min 2 nan, shape". The text is thus never empty.
std::string viewText(std::mt19937& random)
{
    std::string text;
    for (int item = below(random, 3); item >= 0; --item)
    {
        if (!text.empty())
            text += ", ";
        text += pick(random, keys);
        for (int n = below(random, 5); n > 0; --n)
            text += " " + value(random);
    }
    return text;
}

double coordinate(std::mt19937& random, int extent)
{
    // One draw in eight is far away; the others reach five units past either edge, so for a width
    // of 310 they lie between -5 and 315.
    if (below(random, 8) == 0)
        return pick(random, farCoordinates);
    return std::uniform_real_distribution<double>(-5.0, extent + 5.0)(random);
}

class ViewTextDriver : public PanelTest
{
protected:
    // One random step; the text of what it did, for the failure message.
    std::string step(std::mt19937& random)
    {
        object* box = reinterpret_cast<object*>(x);
        const int width = 310, height = 128;
        // View texts and mouse messages each take two of the nine numbers and so come up twice as
        // often as each other kind of step.
        switch (below(random, 9))
        {
        case 0:
        case 1:
        {
            // Views 0 to 3 have editors in the default box; 4 is drawn too, to cover an index past
            // the last one.
            const int view = below(random, 5);
            const std::string text = viewText(random);
            vectorhistory_set_view_config_from_string(&x->vh, view, gensym(text.c_str()));
            return "view " + std::to_string(view) + ": " + text;
        }
        case 2:
        {
            std::string text = "displaywindow";
            if (below(random, 2) == 0)
                text += std::string(" ") + pick(random, windowWords);
            // One to three numbers follow, with or without a leading word, as in "displaywindow
            // range 7 nan".
            for (int n = below(random, 3); n >= 0; --n)
                text += std::string(" ") + pick(random, numbers);
            send(x, text);
            return text;
        }
        case 3:
        {
            const std::string text = std::string("framerate ") + pick(random, numbers);
            send(x, text);
            return text;
        }
        case 4:
        {
            std::string text = "list";
            // One to three finite values, so a list can differ in width from the two-value lists
            // that filled the box.
            for (int n = 1 + below(random, 3); n > 0; --n)
                text += " " + std::to_string(std::uniform_real_distribution<double>(-2.0, 2.0)(random));
            send(x, text);
            return text;
        }
        case 5:
        case 6:
        {
            // Messages are drawn independently of one another, so a drag or a release may arrive
            // without a press before it.
            const char* message = pick(random, mouseMessages);
            const double px = coordinate(random, width), py = coordinate(random, height);
            const long m = pick(random, modifiers);
            host::mouse(box, message, px, py, m);
            return std::string(message) + " " + std::to_string(px) + " " + std::to_string(py) +
                   " " + std::to_string(m);
        }
        case 7:
        {
            // One delta in four is extreme; the others are whole numbers from -20 to 20.
            const double dx = below(random, 4) == 0 ? pick(random, farCoordinates) : below(random, 41) - 20;
            const double dy = below(random, 4) == 0 ? pick(random, farCoordinates) : below(random, 41) - 20;
            const long m = pick(random, modifiers);
            if (below(random, 3) == 0)
            {
                // Divided by ten, the ordinary deltas become wheel movements from -2.0 to 2.0 in
                // steps of a tenth.
                host::mousewheel(box, coordinate(random, width), coordinate(random, height), m,
                                 dx / 10.0, dy / 10.0);
                return "mousewheel " + std::to_string(dx) + " " + std::to_string(dy);
            }
            host::mousedragdelta(box, dx, dy, m);
            return "mousedragdelta " + std::to_string(dx) + " " + std::to_string(dy);
        }
        default:
        {
            const long code = pick(random, keyCodes);
            // Keys share the mouse's modifier list but without bit 16: a drawn 1 | 16 arrives as
            // 1.
            const long m = pick(random, modifiers) & ~16L;
            // The negative special codes stand for no character, so they pass 0 as the last
            // argument; 'a' passes its own code.
            host::key(box, code, m, code > 0 ? code : 0);
            return "key " + std::to_string(code) + " " + std::to_string(m);
        }
        }
    }
};

TEST_F(ViewTextDriver, RandomTextsAndEventsLeaveNoAssertion)
{
    for (unsigned seed = 1; seed <= 10; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A fresh box for each seed, with data in every view. A short
        // analysis keeps the rebuilds that lists and frame rates cause cheap:
        // the panel is what runs here.
        free(x);
        // The new box must go into the fixture's x, because step() sends its events there.
        x = make({"minfreq 5"});
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(send(x, list_text({std::sin(0.3 * i), 0.5 * std::cos(0.1 * i)})));
        h->advance(200);
        // The seed fixes the engine's output, but the distributions' algorithms are left to the
        // standard library, so a seed may give other steps with another library.
        std::mt19937 random(seed);
        std::vector<std::string> steps;
        // Created after the box is made and filled, so that only assertions from the steps below
        // count against the seed.
        JuceAssertionWatch watch;
        for (int n = 0; n < 80; ++n)
        {
            steps.push_back(step(random));
            h->advance(10);
            // The panel paints itself whether or not the step asked for it.
            vectorhistory_update_offscreen(&x->vh);
            // Stopping at the first failure makes the last line of the trail the step that led to
            // it.
            if (!watch.failures().empty())
                break;
        }
        const std::vector<std::string> failures = watch.failures();
        std::string trail;
        for (const std::string& s : steps)
            trail += "  " + s + "\n";
        // The streamed operands are evaluated only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(failures.empty()) << failures.front() << " after\n" << trail;
        // Refused texts may post errors, which are no failure here; taking them keeps them out of
        // the next seed's console.
        console();
    }
}

// The watch the driver counts on: in a debug build it sees the assertions of
// every thread made while it lives, and a later watch does not see them again.
TEST(JuceAssertionWatchTest, SeesAssertionsOfAnyThread)
{
    JuceAssertionWatch watch;
    jassertfalse;
    // Joined at once, so the second assertion has been raised before the failures are read.
    std::thread([] { jassertfalse; }).join();
    // Where the watch is not active the same test expects none, so it holds in builds without
    // assertions too.
    const std::size_t expected = JuceAssertionWatch::active() ? 2u : 0u;
    const std::vector<std::string> failures = watch.failures();
    ASSERT_EQ(failures.size(), expected);
    for (const std::string& line : failures)
        EXPECT_NE(line.find("view_text_driver_test.cpp"), std::string::npos) << line;
    // A second watch starts empty although the first one is still alive and holds its failures.
    EXPECT_TRUE(JuceAssertionWatch().failures().empty());
    std::cerr << "text that is no assertion\n";
    EXPECT_EQ(watch.failures().size(), expected);
}

} // namespace
} // namespace view_text_driver_test
} // namespace boxtest
