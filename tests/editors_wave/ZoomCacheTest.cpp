#include "WaveFixture.h"

#include "editors/wave/WaveZoomCache.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <thread>

namespace
{
std::vector<float> floats(int n, unsigned seed = 7)
{
    std::vector<float> out;
    for (double v : noise(n, seed))
        out.push_back(static_cast<float>(v));
    return out;
}

struct Brute
{
    double min, max, rms;
};

Brute brute(const std::vector<float>& s, int start, int count, int divisor)
{
    Brute b{DBL_MAX, -DBL_MAX, 0.0};
    double sum = 0.0;
    for (int i = start; i < std::min<int>(start + count, static_cast<int>(s.size())); ++i)
    {
        b.min = std::min(b.min, static_cast<double>(s[static_cast<size_t>(i)]));
        b.max = std::max(b.max, static_cast<double>(s[static_cast<size_t>(i)]));
        sum += static_cast<double>(s[static_cast<size_t>(i)]) *
               static_cast<double>(s[static_cast<size_t>(i)]);
    }
    b.rms = std::sqrt(sum / divisor);
    return b;
}

struct PlanCase
{
    int n;
    double length;
    double farIndex;
    int levels;
    int factor;
    std::vector<double> K;
};

class ZoomPlan : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P(ZoomPlan, LevelsFactorAndBlockLengths)
{
    const PlanCase& c = GetParam();
    std::vector<float> samples(static_cast<size_t>(c.n), 0.5f);
    WaveZoom::SingleWaveCache cache;
    cache.build(samples.data(), c.n, 1, c.length, c.farIndex, true);
    EXPECT_EQ(cache.levelCount(), c.levels);
    if (c.levels > 0)
    {
        EXPECT_EQ(cache.plan.factor, c.factor);
    }
    for (size_t l = 0; l < c.K.size(); ++l)
        EXPECT_DOUBLE_EQ(cache.plan.K[l], c.K[l]) << "level " << l;
    if (c.levels > 0)
    {
        EXPECT_DOUBLE_EQ(cache.plan.finest, c.K.back());
    }
    EXPECT_EQ(cache.cachedSampleCount, c.n);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZoomPlan,
    ::testing::Values(
        // 100 samples over 200 pixels: half a sample per pixel, no cache.
        PlanCase{100, 200.0, 99.0, 0, 2, {}},
        // K0 = 256 exactly: one level (refined only above 256).
        PlanCase{25600, 100.0, 0.0, 1, 2, {256.0}},
        // K0 = 257: two levels, f 2.
        PlanCase{25700, 100.0, 0.0, 2, 2, {257.0, 128.5}},
        // The view reaching far past a short track sets K0 = 1e6: f 8, four levels.
        PlanCase{1000, 100.0, 1e8, 4, 8, {1e6, 125000.0, 15625.0, 1953.125}},
        // The same data shown exactly.
        PlanCase{1000000, 1.0, 0.0, 4, 8, {1e6, 125000.0, 15625.0, 1953.125}},
        // log2 K0 from 13.5 on: f 4.
        PlanCase{16384 * 2, 2.0, 0.0, 4, 4, {16384.0, 4096.0, 1024.0, 256.0}}));

TEST(ZoomCache, ShortTrackInLongDomainAllocatesOnlyCellsNearTheSamples)
{
    // K0 = 1e10 gives f = 64: the view would ask for L * f^3 = 26 million finest cells,
    // and the far index does not fit an int.
    std::vector<float> samples = floats(1000);
    WaveZoom::SingleWaveCache cache;
    cache.build(samples.data(), 1000, 1, 100.0, 1e12, true);
    ASSERT_EQ(cache.levelCount(), 4);
    EXPECT_EQ(cache.plan.factor, 64);
    for (int l = 0; l < 4; ++l)
        EXPECT_LE(cache.cellCount(l), 8) << "level " << l;
    // A request at the last sample is answered without a rebuild.
    EXPECT_FALSE(cache.needsRebuild(cache.plan.K[0], 1000, 999));
    double mn = 0, mx = 0, mean = 0;
    cache.lookup(cache.plan.K[0], 0, 999, &mn, &mx, &mean);
    const Brute b = brute(samples, 0, 1000, 1);
    // The level-0 cell also holds the empty cells past the data (0, 0, 0).
    EXPECT_DOUBLE_EQ(mn, std::min(b.min, 0.0));
    EXPECT_DOUBLE_EQ(mx, std::max(b.max, 0.0));
}

struct LookupCase
{
    double samplesPerPixel;
    int level;
    int block; // samples per cell of that level
};

class ZoomLookup : public ::testing::TestWithParam<LookupCase>
{
};

// K0 = 2048 over 600 pixels: levels of 2048, 1024, 512 and 256 samples per cell.
TEST_P(ZoomLookup, CellsMatchBruteForce)
{
    const LookupCase& c = GetParam();
    const int n = 2048 * 600;
    const std::vector<float> s = floats(n);
    WaveZoom::SingleWaveCache cache;
    cache.build(s.data(), n, 1, 600.0, 0.0, true);
    ASSERT_EQ(cache.levelCount(), 4);
    ASSERT_EQ(WaveZoom::chooseLevel(cache.plan, c.samplesPerPixel), c.level);

    for (int cell : {0, 1, 17, 599 * 2048 / c.block})
        for (int cells : {1, 3})
        {
            double mn = 0, mx = 0, mean = 0;
            const int start = cell * c.block;
            cache.lookup(c.samplesPerPixel, start, cells * c.block, &mn, &mx, &mean);
            const Brute b = brute(s, start, cells * c.block, 1);
            EXPECT_DOUBLE_EQ(mn, b.min) << cell;
            EXPECT_DOUBLE_EQ(mx, b.max) << cell;
            // A cell's mean is the mean of its 256-sample root mean squares; a lookup
            // divides the sum of its cells' means by their number.
            double sum = 0.0;
            const int finest = cells * c.block / 256;
            for (int k = 0; k < finest; ++k)
                sum += brute(s, start + k * 256, 256, 256).rms;
            EXPECT_NEAR(mean, sum / finest, 1e-12) << cell;
        }

    // A view starting exactly at the end of the level's cells (or rounding to it) reads no
    // cell and asks for a rebuild; one sample earlier is inside.
    const int cells = cache.cellCount(c.level);
    ASSERT_EQ(cells, 600 * 2048 / c.block);
    for (int start : {cells * c.block, cells * c.block - c.block / 2})
    {
        double mn = 1, mx = 1, mean = 1;
        cache.lookup(c.samplesPerPixel, start, c.block, &mn, &mx, &mean);
        EXPECT_EQ(mn, 0.0) << start;
        EXPECT_EQ(mx, 0.0) << start;
        EXPECT_EQ(mean, 0.0) << start;
    }
    EXPECT_TRUE(cache.needsRebuild(c.samplesPerPixel, n, cells * c.block));
    EXPECT_FALSE(cache.needsRebuild(c.samplesPerPixel, n, cells * c.block - 1));
}

INSTANTIATE_TEST_SUITE_P(Table, ZoomLookup,
                         ::testing::Values(LookupCase{2048.0, 0, 2048}, LookupCase{5000.0, 0, 2048},
                                           LookupCase{1500.0, 1, 1024},
                                           // k = (int)K1 exactly takes the finer level.
                                           LookupCase{1024.0, 2, 512}, LookupCase{600.0, 2, 512},
                                           LookupCase{300.0, 3, 256}));

TEST(ZoomCache, CutBlocksDivideByTheirFullLength)
{
    // One level of 100 samples per cell (the view reaches to 1100); the last cell holds
    // 50 samples.
    const std::vector<float> s = floats(1050);
    WaveZoom::SingleWaveCache cache;
    cache.build(s.data(), 1050, 1, 11.0, 1100.0, true);
    ASSERT_EQ(cache.levelCount(), 1);
    double mn = 0, mx = 0, mean = 0;
    cache.lookup(100.0, 1000, 50, &mn, &mx, &mean);
    const Brute b = brute(s, 1000, 50, 100);
    EXPECT_DOUBLE_EQ(mn, b.min);
    EXPECT_DOUBLE_EQ(mx, b.max);
    EXPECT_NEAR(mean, b.rms, 1e-12);
}

TEST(ZoomCache, ScanMatchesBruteForceAndDividesByCount)
{
    const std::vector<float> s = floats(300);
    struct Case
    {
        int start, count;
    } cases[] = {{0, 1}, {10, 37}, {280, 50}, {299, 1}};
    for (const auto& c : cases)
    {
        double mn = 0, mx = 0, mean = 0;
        WaveZoom::scan(s.data(), 300, 1, c.start, c.count, true, &mn, &mx, &mean);
        const Brute b = brute(s, c.start, c.count, c.count);
        EXPECT_DOUBLE_EQ(mn, b.min);
        EXPECT_DOUBLE_EQ(mx, b.max);
        EXPECT_NEAR(mean, b.rms, 1e-12);
    }
    double mn = 1, mx = 1, mean = 1;
    WaveZoom::scan(s.data(), 300, 1, 300, 5, true, &mn, &mx, &mean);
    EXPECT_EQ(mn, 0.0);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(mean, 0.0);
    WaveZoom::scan(s.data(), 300, 1, 5, 20, false, &mn, &mx, &mean);
    EXPECT_EQ(mean, 0.0);
}

TEST(ZoomCache, MeansAreZeroWithDrawMeanOff)
{
    const std::vector<float> s = floats(25700);
    WaveZoom::SingleWaveCache cache;
    cache.build(s.data(), 25700, 1, 100.0, 0.0, false);
    for (int l = 0; l < cache.levelCount(); ++l)
        for (int i = 0; i < cache.cellCount(l); ++i)
            EXPECT_EQ(cache.store.cells(l)[i].mean, 0.0);
}

TEST(ZoomCache, BusyLockAnswersZeros)
{
    const std::vector<float> s = floats(25700);
    WaveZoom::SingleWaveCache cache;
    cache.build(s.data(), 25700, 1, 100.0, 0.0, true);
    std::atomic<bool> held{false}, done{false};
    std::thread other(
        [&]
        {
            const juce::ScopedLock lock(cache.lock);
            held = true;
            while (!done)
                std::this_thread::yield();
        });
    while (!held)
        std::this_thread::yield();
    double mn = 1, mx = 1, mean = 1;
    cache.lookup(300.0, 0, 300, &mn, &mx, &mean);
    done = true;
    other.join();
    EXPECT_EQ(mn, 0.0);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(mean, 0.0);
    cache.lookup(300.0, 0, 300, &mn, &mx, &mean);
    EXPECT_NE(mx, 0.0);
}

TEST(ZoomCache, FailedAllocationOfAFinerLevelLowersTheLevelCount)
{
    const std::vector<float> s = floats(2048 * 600);
    WaveZoom::SingleWaveCache cache;
    cache.store.cellBudget = 1500; // levels of 600 and 1200 cells fit, 2400 does not
    cache.build(s.data(), 2048 * 600, 1, 600.0, 0.0, true);
    EXPECT_EQ(cache.levelCount(), 2);
    EXPECT_DOUBLE_EQ(cache.plan.finest, 1024.0);
    EXPECT_EQ(cache.cellCount(2), 0);
    double mn = 0, mx = 0, mean = 0;
    cache.lookup(1024.0, 1024 * 5, 1024, &mn, &mx, &mean);
    const Brute b = brute(s, 1024 * 5, 1024, 1);
    EXPECT_DOUBLE_EQ(mn, b.min);
    EXPECT_DOUBLE_EQ(mx, b.max);

    cache.store.cellBudget = 100; // not even level 0: no cache
    cache.build(s.data(), 2048 * 600, 1, 600.0, 0.0, true);
    EXPECT_EQ(cache.levelCount(), 0);
}

TEST(ZoomCache, RebuildsAtTheSameSizeReuseTheirStorage)
{
    const std::vector<float> s = floats(2048 * 600);
    WaveZoom::SingleWaveCache cache;
    cache.build(s.data(), 2048 * 600, 1, 600.0, 0.0, true);
    const WaveZoom::Cell* before = cache.store.cells(3);
    cache.build(s.data(), 2048 * 600, 1, 600.0, 0.0, true);
    EXPECT_EQ(cache.store.cells(3), before);
    // A shorter view needs fewer cells: the storage is kept.
    cache.build(s.data(), 2048 * 300, 1, 300.0, 0.0, true);
    cache.build(s.data(), 2048 * 600, 1, 600.0, 0.0, true);
    EXPECT_EQ(cache.store.cells(3), before);
}

// ---------------------------------------------------------------- through the editor

using EditorCache = WaveFixture;

TEST_F(EditorCache, RequestPastTheCellsRebuildsOnceThenAnswersZeros)
{
    setSamples(std::vector<double>(25700, 0.25));
    make(100, 50, 25700.0);
    editor->initZoomCache(true);
    ASSERT_EQ(editor->getZoomCache().levelCount(), 2);
    float dummy = 0.0f;
    double mn = 1, mx = 1, mean = 1;
    data.lockDepth++;
    editor->getMinMaxMeanInRange(&data, 300.0, &dummy, 25700, 1, 10000000, 300, 0, &mn, &mx, &mean);
    data.lockDepth--;
    EXPECT_EQ(mn, 0.0);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(editor->getZoomCache().levelCount(), 2);
}

TEST_F(EditorCache, OtherBuffersAreScannedNotCached)
{
    setSamples(std::vector<double>(25700, 0.25));
    make(100, 50, 25700.0);
    editor->initZoomCache(true);
    float other[4] = {1.0f, -2.0f, 3.0f, 0.5f};
    double mn = 0, mx = 0, mean = 0;
    FakeData otherData;
    editor->getMinMaxMeanInRange(&otherData, 300.0, other, 4, 1, 0, 4, 0, &mn, &mx, &mean);
    EXPECT_EQ(mn, -2.0);
    EXPECT_EQ(mx, 3.0);
}
} // namespace
