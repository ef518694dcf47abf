// The "displaywindow" message on a panel with real editors: the vector
// container's domain, the history view's bounds and the region selection.
#include "testing/editors/JuceAssertions.h"
#include "box/panel_region_scrollbar.h"
#include "tests/box/panel_fixture.h"

#include <cmath>
#include <functional>
#include <utility>

namespace boxtest
{
namespace
{

using DisplayWindow = PanelTest;

} // namespace

TEST_F(DisplayWindow, BoundsMinMaxRangeAndReset)
{
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(std::sin(i * 0.4)) + " 0.25"));
    h->advance(300);
    EditorContainer* v = vector();
    const double top = v->getRangeMax();
    ASSERT_GT(top, 20.0);

    struct Case
    {
        std::string message;
        double min;
        double max;
    };
    const Case cases[] = {
        {"displaywindow bounds 2 10", 2.0, 10.0},
        {"displaywindow bounds 10 2", 2.0, 10.0},
        {"displaywindow bounds -3 12", 0.0, 12.0},
        {"displaywindow min 3 5", 3.0, 8.0},           // the second value is a width
        {"displaywindow max " + std::to_string(top * 2), 3.0, top}, // held at the range maximum
        {"displaywindow min 4", 4.0, top},
        // Windows wholly past either end close up at that end.
        {"displaywindow bounds " + std::to_string(top + 10) + " " + std::to_string(top + 20), top, top},
        {"displaywindow bounds 3.4e38 1e308", top, top},
        {"displaywindow bounds -5 -2", 0.0, 0.0},
        {"displaywindow min -1 0.5", 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(send(x, c.message));
        host::run_main(); // the deferred message, before the next polling refresh
        EXPECT_NEAR(v->getDomainMin(), c.min, 1e-4) << c.message;
        EXPECT_NEAR(v->getDomainMax(), c.max, 1e-4) << c.message;
        EXPECT_NEAR(gui->getRegionScrollbarSelectionMin(), c.min, 1e-3) << c.message;
        EXPECT_NEAR(gui->getRegionScrollbarSelectionMax(), c.max, 1e-3) << c.message;
        // A window asked stays through new data; the whole extent follows it.
        EXPECT_EQ(v->getAutoDomainBounds(), c.min == 0.0 && c.max == top ? 1 : 0) << c.message;
    }

    ASSERT_TRUE(send(x, "displaywindow bounds 4 12"));
    host::run_main();
    ASSERT_TRUE(send(x, "displaywindow range 4"));
    host::run_main();
    EXPECT_NEAR(v->getDomainMax() - v->getDomainMin(), 4.0, 0.5);
    EXPECT_NEAR((v->getDomainMax() + v->getDomainMin()) / 2.0, 8.0, 0.5) << "the centre stays";

    // Reset: the whole extent again; the region selection stays where it was.
    const double regionMin = gui->getRegionScrollbarSelectionMin();
    ASSERT_TRUE(send(x, "displaywindow reset 0"));
    host::run_main();
    EXPECT_NEAR(v->getDomainMin(), 0.0, 1e-4);
    EXPECT_NEAR(v->getDomainMax(), top, 1e-3);
    EXPECT_EQ(v->getAutoDomainBounds(), 1);
    EXPECT_NEAR(gui->getRegionScrollbarSelectionMin(), regionMin, 1e-6);

    ASSERT_TRUE(send(x, "displaywindow sideways 3"));
    host::run_main();
    bool reported = false;
    for (const std::string& line : console())
        reported = reported || line.find("undefined displaywindow property 'sideways'") != std::string::npos;
    EXPECT_TRUE(reported);
}

// With data an end asked alone keeps the other where the views show it, whatever moved the
// window since an earlier ask: a zoom or a drag, not the end that ask gave.
TEST_F(DisplayWindow, AnEndAskedKeepsTheOtherWhereItIsShown)
{
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(std::sin(i * 0.4)) + " 0.25"));
    h->advance(300);
    EditorContainer* v = vector();
    auto boxPoint = [this](juce::Component* c, double fx, double fy)
    {
        const juce::Point<int> p = gui->getLocalPoint(
            c, juce::Point<int>(static_cast<int>(c->getWidth() * fx), static_cast<int>(c->getHeight() * fy)));
        return juce::Point<double>(p.x + 1.0, p.y + 1.0);
    };
    object* box = reinterpret_cast<object*>(x);
    struct Gesture
    {
        const char* name;
        std::function<void()> play;
    };
    const Gesture gestures[] = {
        {"a zoom by a drag down the band ruler",
         [&]
         {
             EditorDomainRuler* ruler = v->getDomainRuler();
             const auto a = boxPoint(ruler, 0.6, 0.5);
             host::mouse(box, "mousedown", a.x, a.y, 16);
             host::mouse(box, "mousedrag", a.x, a.y + 15.0, 16);
             host::mouse(box, "mouseup", a.x, a.y + 15.0, 16);
         }},
        {"a drag of the strip's region",
         [&]
         {
             RegionScrollbarContainer* strip = gui->getRegionScrollbar();
             const auto a = boxPoint(strip, 0.7, 0.5), b = boxPoint(strip, 0.55, 0.5);
             host::mouse(box, "mousedown", a.x, a.y, 16);
             host::mouse(box, "mousedrag", b.x, b.y, 16);
             host::mouse(box, "mouseup", b.x, b.y, 16);
         }},
    };
    for (const auto& [other, asked] : {std::pair{"min 10", "max 30"}, std::pair{"max 100", "min 2"}})
        for (const Gesture& g : gestures)
        {
            SCOPED_TRACE(std::string(other) + ", " + g.name + ", " + asked);
            ASSERT_TRUE(send(x, "displaywindow reset 0"));
            h->advance(300);
            ASSERT_TRUE(send(x, std::string("displaywindow ") + other));
            h->advance(300);
            g.play();
            h->advance(300);
            const double min = v->getDomainMin(), max = v->getDomainMax();
            const bool minAsked = std::string(other).rfind("min", 0) == 0;
            ASSERT_TRUE(minAsked ? min != 10.0 : max != 100.0)
                << "the window did not move: " << min << " .. " << max;
            ASSERT_TRUE(send(x, std::string("displaywindow ") + asked));
            h->advance(300);
            EXPECT_NEAR(v->getDomainMin(), minAsked ? min : 2.0, 1e-3);
            EXPECT_NEAR(v->getDomainMax(), minAsked ? 30.0 : max, 1e-3);
        }
    EXPECT_TRUE(console().empty());
}

// Before the first list a word displaywindow does not know is refused as it is with data.
TEST_F(DisplayWindow, UnknownWordRefusedBeforeTheData)
{
    ASSERT_TRUE(send(x, "displaywindow sideways 3"));
    host::run_main();
    EXPECT_EQ(console(), std::vector<std::string>{
                             "morvane: error: undefined displaywindow property 'sideways': "
                             "displaywindow sideways 3 refused: no property of that name; "
                             "displaywindow takes min, max, bounds, center, range or reset and the "
                             "numbers it takes, or numbers alone (as bounds)"});
}

// Windows from the whole double range down to a few denormal-sized units, in a
// row, with a region selected on the sonogram: every paint hands JUCE only
// rectangles it takes (in a debug build a JUCE assertion would be logged).
TEST_F(DisplayWindow, ExtremeWindowsInARowPaintWithinJuceCoordinates)
{
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(std::sin(i * 0.4)) + " 0.25"));
    h->advance(300);
    gui->getEditor(1)->setSelectionBounds(2.0, 6.0);
    JuceAssertionWatch watch;
    for (const char* window : {"-1e308 1e308", "5 1", "0 0", "0 0.01", "1e-300 2e-300"})
    {
        SCOPED_TRACE(window);
        ASSERT_TRUE(send(x, std::string("displaywindow ") + window));
        host::run_main();
        h->paint(reinterpret_cast<object*>(x));
        const std::vector<std::string> failures = watch.failures();
        ASSERT_TRUE(failures.empty()) << failures.front();
    }
}

} // namespace boxtest

namespace boxtest
{

// A window asked stays where it is through the views given their tracks again and through
// views made anew, marked in the strip; a window that follows the data (none asked, or a
// reset) still follows it after.
TEST_F(DisplayWindow, AWindowAskedStaysThroughViewsMadeAgain)
{
    auto lists = [this]
    {
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(send(x, "list " + std::to_string(std::sin(i * 0.4)) + " 0.25"));
        h->advance(300);
    };
    struct Rebuild
    {
        const char* name;
        bool anew;
    };
    for (const char* window : {"displaywindow 10 30", "displaywindow center 40 20", "displaywindow reset 0"})
        for (const Rebuild& r : {Rebuild{"views given their tracks again", false},
                                 Rebuild{"views made anew", true}})
        {
            SCOPED_TRACE(std::string(window) + ", " + r.name);
            lists();
            ASSERT_TRUE(send(x, window));
            h->advance(300);
            EditorContainer* v = vector();
            const double min = v->getDomainMin(), max = v->getDomainMax();
            const int follows = v->getAutoDomainBounds();
            if (r.anew)
                vectorhistory_clear_tracks(&x->vh);
            vostContainer_callListeners(container(), VostContainerChanged, 0, -1, 0, nullptr);
            h->advance(300);
            lists();
            EXPECT_EQ(v->getDomainMin(), min);
            EXPECT_EQ(v->getDomainMax(), max);
            EXPECT_EQ(v->getAutoDomainBounds(), follows);
            if (follows == 0)
            {
                EXPECT_DOUBLE_EQ(gui->getRegionScrollbarSelectionMin(), min);
                EXPECT_DOUBLE_EQ(gui->getRegionScrollbarSelectionMax(), max);
            }
            else
            {
                EXPECT_EQ(min, v->getRangeMin());
                EXPECT_EQ(max, v->getRangeMax());
            }
        }
    EXPECT_TRUE(console().empty());
}

// A new frame rate measures the band axis anew: windows asked before the data on the old
// measure go, those asked after the rate wait for the data.
TEST_F(DisplayWindow, ANewFrameRateBeforeTheDataShowsTheWholeAxis)
{
    struct Order
    {
        std::vector<const char*> messages;
        bool whole;
    };
    const Order orders[] = {
        {{"displaywindow 10 20", "framerate 100"}, true},
        {{"displaywindow range 5", "displaywindow min 3", "framerate 100"}, true},
        {{"framerate 100", "displaywindow 10 20"}, false},
    };
    for (const Order& o : orders)
    {
        free(x);
        x = make();
        gui = dynamic_cast<WaveletDataGUI*>(x->vh.panel);
        ASSERT_NE(gui, nullptr);
        h->advance(300);
        std::string name;
        for (const char* m : o.messages)
        {
            name += std::string(m) + "; ";
            ASSERT_TRUE(send(x, m));
            h->idle();
        }
        SCOPED_TRACE(name);
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(send(x, "list " + std::to_string(std::sin(i * 0.4)) + " 0.25"));
        h->advance(300);
        EditorContainer* v = vector();
        ASSERT_GT(v->getRangeMax(), 20.0);
        EXPECT_EQ(v->getDomainMin(), o.whole ? v->getRangeMin() : 10.0);
        EXPECT_EQ(v->getDomainMax(), o.whole ? v->getRangeMax() : 20.0);
        EXPECT_EQ(v->getAutoDomainBounds(), o.whole ? 1 : 0);
        EXPECT_TRUE(console().empty());
    }
}

} // namespace boxtest
