/*
 * Checks the arithmetic that maps audio samples to pixel columns for a wave view. An axis gives
 * the view's length, range, scroll and zoom; visibleRange() turns it into a sample span and K, the
 * samples per column; walkBlocks() then steps through blocks of K samples and hands them to
 * callbacks. Tests record those calls and compare them with borders worked out by hand.
 */
#include "editors/wave/WaveAxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using WaveAxes::IndexAxis;

IndexAxis axis(double length, double range, double transposition = 0.0, double zoom = 1.0)
{
    IndexAxis a;
    a.length = length;
    a.range = range;
    a.transposition = transposition;
    a.zoom = zoom;
    return a;
}

struct RangeCase
{
    double transposition; // scrolls the view
    double first, last, K;
};

class VisibleRange : public ::testing::TestWithParam<RangeCase>
{
};

// 1000 samples, 100 pixels showing 1000 frames: 10 samples per pixel; one sample of margin.
TEST_P(VisibleRange, AlignsTheFirstSampleToTheBlockGrid)
{
    const RangeCase& c = GetParam();
    const WaveAxes::WalkRange r =
        WaveAxes::visibleRange(axis(100.0, 1000.0, c.transposition), 100000, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(r.first, c.first);
    EXPECT_DOUBLE_EQ(r.last, c.last);
    EXPECT_NEAR(r.K, c.K, 1e-9);
}

// K comes from the span before alignment: (1039 - 37) / 100 = 10.02. In the third row the first
// sample is 40, still below the next border trunc(4 K) + 1 = 41, so it also falls back to 31 and
// the blocks do not shift while scrolling.
INSTANTIATE_TEST_SUITE_P(
    Table, VisibleRange,
    ::testing::Values(RangeCase{0.0, 0.0, 1001.0, 10.01},
                      // scrolled by 38 frames: first 37, aligned to the border trunc(3 K) + 1 = 31
                      RangeCase{-38.0, 31.0, 1039.0, 10.02},
                      // a fraction of a block further: the same border
                      RangeCase{-41.0, 31.0, 1042.0, 10.02}));

TEST(VisibleRange, StopsAtTheLastSample)
{
    const WaveAxes::WalkRange r = WaveAxes::visibleRange(axis(100.0, 1000.0), 500, 1.0, 1.0);
    // The view would reach sample 1001, but of 500 samples the last index is 499.
    EXPECT_DOUBLE_EQ(r.last, 499.0);
}

TEST(BlockWalk, ColumnsHoldKSamplesAndTheClosingBlockLeavesTheLastSampleOut)
{
    std::vector<std::string> blocks;
    // Blocks alternate between 3 and 2 samples because 2.5 k is rounded. The last one would hold
    // 23 and 24 but closes with one sample, and it still counts among the 10 visited.
    const int visited = WaveAxes::walkBlocks(
        0.0, 24.0, 2.5, 25, 0, 20, false, [](int, int) {},
        [&](int v, int start, int n) {
            blocks.push_back(std::to_string(v) + ":" + std::to_string(start) + "+" +
                             std::to_string(n));
        },
        [&](int v, int start, int n)
        {
            blocks.push_back(std::to_string(v) + ":" + std::to_string(start) + "+" +
                             std::to_string(n) + " closing");
        });
    // Borders at r(2.5 k): 0 3 5 8 10 13 15 18 20 23 25.
    const std::vector<std::string> expected{"0:0+3",  "1:3+2",         "2:5+3",  "3:8+2",
                                            "4:10+3", "5:13+2",        "6:15+3", "7:18+2",
                                            "8:20+3", "9:23+1 closing"};
    EXPECT_EQ(blocks, expected);
    EXPECT_EQ(visited, 10);
}

TEST(BlockWalk, PreRollReadsTheFirstBlockBeforeTheColumns)
{
    std::vector<int> pre, starts;
    WaveAxes::walkBlocks(
        0.0, 100.0, 4.0, 1000, 5, 7, true,
        [&](int start, int n) {
            pre = {start, n};
        },
        [&](int, int start, int) { starts.push_back(start); }, [](int, int, int) {});
    // The block at 0 goes to the pre-roll, so the three columns 5 to 7 start at 4, 8 and 12.
    EXPECT_EQ(pre, (std::vector<int>{0, 4}));
    EXPECT_EQ(starts, (std::vector<int>{4, 8, 12}));
    // No pre-roll when the view ends inside the first block.
    pre.clear();
    starts.clear();
    WaveAxes::walkBlocks(
        0.0, 2.0, 4.0, 1000, 0, 0, true,
        [&](int start, int n) {
            pre = {start, n};
        },
        [&](int, int start, int) { starts.push_back(start); }, [](int, int, int) {});
    EXPECT_TRUE(pre.empty());
    EXPECT_EQ(starts, (std::vector<int>{0}));
}

TEST(IndexAxis, UnusableMapsAreRecognised)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(axis(100.0, 1000.0).usable());
    EXPECT_FALSE(axis(100.0, 0.0).usable());
    EXPECT_FALSE(axis(0.0, 1000.0).usable());
    EXPECT_FALSE(axis(100.0, 1000.0, 0.0, std::nan("")).usable());
    EXPECT_FALSE(axis(100.0, 1000.0, 0.0, inf).usable());
    EXPECT_FALSE(axis(100.0, 1000.0, inf).usable());
    IndexAxis a = axis(100.0, 1000.0);
    a.step = 0.0;
    EXPECT_FALSE(a.usable());
    // Pixels stay inside what an edge table holds.
    a = axis(100.0, 1000.0, 0.0, 1e300);
    // A zoom of 1e300 would put the pixel far outside the int range; the result is held within
    // 4194304, or 2 to the power 22, on either side.
    EXPECT_LE(a.pixel(5.0), 4194304);
    EXPECT_GE(a.pixel(-5.0), -4194304);
}
} // namespace
