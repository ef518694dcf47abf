// The "displaywindow" message on a panel with real editors: the vector
// container's domain, the history view's bounds and the region selection.
#include "testing/editors/JuceAssertions.h"
#include "tests/box/panel_fixture.h"

#include <cmath>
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
        EXPECT_NEAR(x->vh.displayWindow[0], c.min, 1e-4) << c.message;
        EXPECT_NEAR(x->vh.displayWindow[1], c.max, 1e-4) << c.message;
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
    EXPECT_EQ(x->vh.displayWindow[0], 0.0);
    EXPECT_EQ(x->vh.displayWindow[1], 0.0);
    EXPECT_NEAR(gui->getRegionScrollbarSelectionMin(), regionMin, 1e-6);

    ASSERT_TRUE(send(x, "displaywindow sideways 3"));
    host::run_main();
    bool reported = false;
    for (const std::string& line : console())
        reported = reported || line.find("undefined displaywindow property 'sideways'") != std::string::npos;
    EXPECT_TRUE(reported);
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
