/*
 * Applies single operations to a DomainWindow, a value holding an extent, a window on it, a zoom
 * and an offset, and compares the whole result with exact numbers. W builds both the starting and
 * the expected window, and a table pairs them with the operation and the answer it must give. One
 * test walks that table; the other checks the readings that leave a window as it is: its extent,
 * the conversions between values and pixels, and the window made from a length alone.
 */
#include "editors/framework/core/DomainWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

// How a failing case prints its windows.
void PrintTo(const DomainWindow& w, std::ostream* os)
{
    *os << "extent [" << w.extentMin << ", " << w.extentMax << "] window [" << w.min << ", "
        << w.max << "] length " << w.range << " zoom " << w.zoom << " offset " << w.transposition;
}

namespace domain_window_test
{
namespace
{
// A window written as extent [lo, hi], window [min, max] (length |max - min|), zoom, offset.
DomainWindow W(double lo, double hi, double min, double max, double zoom, double offset)
{
    DomainWindow w;
    w.extentMin = lo;
    w.extentMax = hi;
    // moveTo fills in the length along with the two ends. Zoom and offset are written separately,
    // so a row can start from values that do not agree with the window and show whether an
    // operation recomputes them.
    w.moveTo(min, max);
    w.zoom = zoom;
    w.transposition = offset;
    return w;
}

// The answer is checked apart from the window because the two can disagree: a new extent of 50 to
// 1000 moves the extent's start, yet setExtent answers false as the end stayed at 1000.
struct WindowCase
{
    const char* name;
    DomainWindow in;
    // Operations that return nothing are wrapped to answer true, so in those rows only the window
    // tells anything.
    std::function<bool(DomainWindow&)> operation;
    DomainWindow out;
    bool answer;
};

// Values the windows are compared with exactly: each is the container's own arithmetic.
const double floorZoom = static_cast<double>(0.01f);
// Ten steps of 1/500 make 1.02. The sum is spelled out because the comparison is exact and a
// literal could differ in the last bit.
const double step10 = 1.0 + 10 * (1.0 / 500.0);

// Where zoom and offset are recomputed, zoom is the extent over the length and offset is minus the
// start: 100 to 600 in 1000 gives 1000 / 500 = 2 and -100. A start of 900 with length 200 would
// end at 1100, so it stops at 800. Zooming from the start at 4 leaves 1000 / 4 = 250, hence 100 to
// 350. Widening at zoom 2 over an extent of 1200 gives 600 about the centre 500, hence 200 to 800.
const WindowCase windowCases[] = {
    {"move sets the length from the ends", W(0, 1000, 0, 1000, 1, 0),
     [](DomainWindow& w) { w.moveTo(300, 100); return true; }, W(0, 1000, 300, 100, 1, 0), true},
    {"extent spans the window unzoomed", W(0, 1000, 200, 400, 5, -200),
     [](DomainWindow& w) { return w.setExtent(-10, 500, false); },
     W(-10, 500, -10, 500, 1, 10), true},
    {"extent kept window", W(0, 1000, 200, 400, 5, -200),
     [](DomainWindow& w) { return w.setExtent(-10, 500, true); },
     W(-10, 500, 200, 400, 5, -200), true},
    {"same extent end answers unchanged", W(0, 1000, 200, 400, 5, -200),
     [](DomainWindow& w) { return w.setExtent(50, 1000, true); },
     W(50, 1000, 200, 400, 5, -200), false},
    {"extent end NaN becomes 1.1", W(0, 1000, 0, 1000, 1, 0),
     [](DomainWindow& w) { return w.setExtent(0, std::nan(""), true); },
     W(0, 1.1, 0, 1000, 1, 0), true},
    {"extent end beyond single precision becomes 1.1", W(0, 1000, 0, 1000, 1, 0),
     [](DomainWindow& w) { return w.setExtent(1e39, 1e39, true); },
     W(0, 1.1, 0, 1000, 1, 0), true},
    {"extent end not above 0 becomes 1.1", W(0, 1000, 0, 1000, 1, 0),
     [](DomainWindow& w) { return w.setExtent(-5, -5, false); },
     W(-5, 1.1, -5, 1.1, 1, 5), true},
    {"bounds set offset and zoom", W(0, 1000, 0, 1000, 1, 0),
     [](DomainWindow& w) { return w.showBounds(100, 600); }, W(0, 1000, 100, 600, 2, -100),
     true},
    {"same bounds leave a changed zoom", W(0, 1000, 100, 600, 7, 0),
     [](DomainWindow& w) { return w.showBounds(100, 600); }, W(0, 1000, 100, 600, 7, 0),
     false},
    {"frame recomputes the same bounds", W(0, 1000, 100, 600, 7, 0),
     [](DomainWindow& w) { w.frame(100, 600); return true; }, W(0, 1000, 100, 600, 2, -100),
     true},
    {"empty bounds give an infinite zoom", W(0, 1000, 0, 1000, 1, 0),
     [](DomainWindow& w) { w.frame(5, 5); return true; },
     W(0, 1000, 5, 5, std::numeric_limits<double>::infinity(), -5), true},
    {"start keeps the length", W(0, 1000, 100, 300, 5, -100),
     [](DomainWindow& w) { return w.setStart(400); }, W(0, 1000, 400, 600, 5, -400), true},
    {"start stops where the window meets the extent's end", W(0, 1000, 100, 300, 5, -100),
     [](DomainWindow& w) { return w.setStart(900); }, W(0, 1000, 800, 1000, 5, -800), true},
    {"same start answers unchanged", W(0, 1000, 100, 300, 5, -100),
     [](DomainWindow& w) { return w.setStart(100); }, W(0, 1000, 100, 300, 5, -100), false},
    {"end moves the zoom with the offset", W(0, 1000, 100, 300, 5, -100),
     [](DomainWindow& w) { return w.setEnd(600); }, W(0, 1000, 100, 600, 2, -100), true},
    {"same end answers unchanged", W(0, 1000, 100, 300, 5, -100),
     [](DomainWindow& w) { return w.setEnd(300); }, W(0, 1000, 100, 300, 5, -100), false},
    {"scroll keeps the length", W(0, 1000, 100, 300, 5, -100),
     [](DomainWindow& w) { return w.scrollTo(250); }, W(0, 1000, 250, 450, 5, -250), true},
    {"scroll to the window's start sets the offset alone", W(0, 1000, 100, 300, 5, 0),
     [](DomainWindow& w) { return w.scrollTo(100); }, W(0, 1000, 100, 300, 5, -100), false},
    {"zoom", W(0, 1000, 0, 500, 2, 0), [](DomainWindow& w) { return w.setZoom(4); },
     W(0, 1000, 0, 500, 4, 0), true},
    {"zoom stops at its floor", W(0, 1000, 0, 500, 2, 0),
     [](DomainWindow& w) { return w.setZoom(0); }, W(0, 1000, 0, 500, floorZoom, 0), true},
    {"NaN zoom becomes the floor", W(0, 1000, 0, 500, 2, 0),
     [](DomainWindow& w) { return w.setZoom(std::nan("")); },
     W(0, 1000, 0, 500, floorZoom, 0), true},
    {"same zoom answers unchanged", W(0, 1000, 0, 500, 2, 0),
     [](DomainWindow& w) { return w.setZoom(2); }, W(0, 1000, 0, 500, 2, 0), false},
    {"zoom steps are 1/500 of the zoom", W(0, 1000, 0, 1000, 1, 0),
     [](DomainWindow& w) { w.stepZoom(10); return true; }, W(0, 1000, 0, 1000, step10, 0),
     true},
    {"zoom steps stop at the floor", W(0, 1000, 0, 1000, 1, 0),
     [](DomainWindow& w) { w.stepZoom(-100000); return true; },
     W(0, 1000, 0, 1000, floorZoom, 0), true},
    {"a zoom below the floor is raised", W(0, 1000, 0, 1000, 0.001, 0),
     [](DomainWindow& w) { w.keepZoomAboveFloor(); return true; },
     W(0, 1000, 0, 1000, floorZoom, 0), true},
    {"zoom from the start", W(0, 1000, 100, 1100, 4, -100),
     [](DomainWindow& w) { return w.zoomFromStart(); }, W(0, 1000, 100, 350, 4, -100), true},
    {"zoom from the start already there", W(0, 1000, 100, 350, 4, -100),
     [](DomainWindow& w) { return w.zoomFromStart(); }, W(0, 1000, 100, 350, 4, -100), false},
    {"widen about the centre counts the extent's start", W(-200, 1000, 400, 600, 2, -400),
     [](DomainWindow& w) { w.widenToZoom(); return true; }, W(-200, 1000, 200, 800, 2, -400),
     true},
    {"slide moves the offset with the window", W(0, 1000, 200, 400, 5, 0),
     [](DomainWindow& w) { w.slide(50); return true; }, W(0, 1000, 150, 350, 5, -150), true},
    {"fit spans the extent unzoomed", W(-100, 1000, 200, 400, 5, -200),
     [](DomainWindow& w) { return w.fit(); }, W(-100, 1000, -100, 1000, 1, 100), true},
    {"fit when unzoomed leaves the window", W(0, 1000, 200, 400, 1, -200),
     [](DomainWindow& w) { return w.fit(); }, W(0, 1000, 200, 400, 1, -200), false},
};

// Every field counts in the comparison, so a row also catches an operation that touches something
// it should leave alone.
TEST(DomainWindowTest, OperationsMoveTheWindowAsTheContainerDoes)
{
    for (const WindowCase& c : windowCases)
    {
        // The table is constant and holds the starting window, so the operation works on a copy.
        DomainWindow w = c.in;
        const bool answer = c.operation(w);
        // On a mismatch googletest prints both windows through PrintTo above, and the name tells
        // which row failed.
        EXPECT_EQ(w, c.out) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
    }
}

TEST(DomainWindowTest, ExtentAndPixelReadings)
{
    struct Reading
    {
        DomainWindow w;
        double extent, extentStart;
    };
    // Only a start below 0 lengthens the extent: -200 to 1000 reads as 1200 from -200, while 300
    // to 1000 still reads as 1000 from 0. A NaN start is taken as 0 too.
    const Reading readings[] = {
        {W(0, 1000, 0, 1000, 1, 0), 1000, 0},
        {W(-200, 1000, 0, 1000, 1, 0), 1200, -200},
        {W(300, 1000, 0, 1000, 1, 0), 1000, 0},
        {W(std::nan(""), 1000, 0, 1000, 1, 0), 1000, 0},
    };
    for (const Reading& r : readings)
    {
        EXPECT_EQ(r.w.extent(), r.extent) << r.w.extentMin;
        EXPECT_EQ(r.w.extentStart(), r.extentStart) << r.w.extentMin;
    }

    // Over a 200-pixel view of [100, 600]: 2.5 domain units a pixel, rounded as (int)(p + 0.5).
    const DomainWindow w = W(0, 1000, 100, 600, 2, -100);
    struct Pixel
    {
        double value;
        int pixel;
    };
    // 101.24 lies 0.496 pixels in, and adding 0.5 stays below 1; 101.3 lies 0.52 in and reaches 1.
    // Value 0 lies at -40, and -39.5 cut towards zero gives -39, so rounding is not symmetric left
    // of the view.
    for (const Pixel& p : {Pixel{100, 0}, Pixel{600, 200}, Pixel{101.24, 0}, Pixel{101.3, 1},
                           Pixel{350, 100}, Pixel{0, -39}})
        EXPECT_EQ(w.pixelOf(p.value, 200), p.pixel) << p.value;
    // The way back does no rounding: pixel -40 gives exactly 0, although 0 itself maps to pixel
    // -39.
    for (double pixel : {0.0, 1.0, 100.0, 200.0, -40.0})
        EXPECT_DOUBLE_EQ(w.valueAt(pixel, 200), 100 + pixel * 2.5) << pixel;
    // An empty window maps every value to the first pixel.
    EXPECT_EQ(W(0, 1000, 5, 5, 1, 0).pixelOf(300, 200), 0);

    // A length alone gives an extent and a window that both run from 0 to it, at zoom 1 and offset
    // 0.
    const DomainWindow whole = DomainWindow::whole(42.0);
    EXPECT_EQ(whole, W(0, 42, 0, 42, 1, 0));
    // A negative length is kept as it is, not made positive.
    EXPECT_EQ(DomainWindow::whole(-3.0).range, -3.0);
}
} // namespace
} // namespace domain_window_test
