/*
 * Checks the multiwave zoom cache, which summarises waves into cells of minimum, maximum and root
 * mean square at several levels. A feed backed by plain vectors supplies pseudo-random waves,
 * build reads them, and the tests compare the planned levels, the cell contents and the storage
 * with values worked out here. The sample count divided by the length gives K0, the number of
 * samples in a level 0 cell.
 */
#include "editors/wave/MultiwaveZoomCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace multiwave_cache_test
{
namespace
{
// Planar waves: wave w is one float block, stride 1.
struct VectorFeed : WaveZoom::WaveFeed
{
    std::vector<std::vector<float>> waves;
    int released = 0;
    std::vector<std::pair<double, double>> built;

    void acquire(int wave, const float** samples, int* count, int* stride) override
    {
        // The pointer goes into the feed's own vector, so waves has to stay unchanged until the
        // matching release.
        const auto& w = waves[static_cast<size_t>(wave)];
        *samples = w.data();
        *count = static_cast<int>(w.size());
        *stride = 1;
    }
    void release() override { ++released; }
    void waveBuilt(int wave, double min, double max) override
    {
        // Grows on demand, so a range is stored under its wave number whatever order the waves are
        // reported in.
        if (static_cast<int>(built.size()) <= wave)
            built.resize(static_cast<size_t>(wave) + 1);
        built[static_cast<size_t>(wave)] = {min, max};
    }
};

VectorFeed feedOf(int waves, int n)
{
    VectorFeed f;
    for (int w = 0; w < waves; ++w)
    {
        std::vector<float> v(static_cast<size_t>(n));
        unsigned s = 7u + static_cast<unsigned>(w);
        for (auto& x : v)
        {
            // Unsigned arithmetic wraps, which keeps this step well defined, and the fixed seed
            // repeats the same data in each run. The shifted value divided by 2^24 lies in 0 to 1,
            // then in -1 to 1, and is scaled by w + 1: wave 2 spans -3 to 3, so mixing up waves
            // shows.
            s = s * 1664525u + 1013904223u;
            x = static_cast<float>(static_cast<double>(s >> 8) / (1u << 24) * 2.0 - 1.0) *
                static_cast<float>(w + 1);
        }
        f.waves.push_back(v);
    }
    return f;
}

struct PlanCase
{
    int n;
    double length;
    int levels;
    double K1;
};

class MultiwavePlan : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P(MultiwavePlan, LevelsInSinglePrecision)
{
    const PlanCase c = GetParam();
    VectorFeed f = feedOf(2, c.n);
    WaveZoom::MultiWaveCache cache;
    cache.build(f, 2, c.n, c.length, 0.0, true);
    EXPECT_EQ(cache.levelCount(), c.levels);
    if (c.levels > 1)
    {
        // A plan kept in double would miss this value: 10007 / 37 is not exact in float, and the
        // comparison tolerates no more than a few units in the last place of a double.
        EXPECT_DOUBLE_EQ(cache.plan.K[1], c.K1);
    }
    // One release for each of the two waves when a cache is built, and none when there is no
    // cache.
    EXPECT_EQ(f.released, c.levels > 0 ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultiwavePlan,
    ::testing::Values(PlanCase{100, 200.0, 0, 0.0},   // K0 0.5: no cache
                      PlanCase{200, 200.0, 0, 0.0},   // K0 1: no cache either
                      PlanCase{25600, 100.0, 1, 0.0}, // K0 256: one level
                      PlanCase{25700, 100.0, 2, 128.5},
                      // K0 = 10007 / 37 in float; K1 = K0 / 2 in float
                      PlanCase{10007, 37.0, 2,
                               static_cast<double>(static_cast<float>(10007.0f / 37.0f) / 2.0f)}));

// Fractional finest cells against a brute-force pass: the first sample at (int)s, further
// ones while d < K, the root mean square over K itself.
TEST(MultiwaveCache, FractionalCellsMatchABruteForcePass)
{
    const int n = 10007;
    const double L = 37.0;
    VectorFeed f = feedOf(3, n);
    WaveZoom::MultiWaveCache cache;
    cache.build(f, 3, n, L, 0.0, true);
    ASSERT_EQ(cache.levelCount(), 2);
    const float K0 = static_cast<float>(n) / static_cast<float>(L);
    const double K1 = cache.plan.K[1];
    float pos = 0.0f;
    int checked = 0;
    for (int g = 0; g < cache.cellCount(0); ++g)
    {
        // Level 1 halves the level 0 cell here: two cells of K1 = 135.23 samples start at pos and
        // at pos + K1.
        for (int j = 0; j < 2; ++j)
        {
            const float s = static_cast<float>(j * K1 + static_cast<double>(pos));
            const int first = static_cast<int>(s);
            // The second half of the last cell may start past the samples.
            if (first >= n)
                continue;
            for (int w = 0; w < 3; ++w)
            {
                const auto& v = f.waves[static_cast<size_t>(w)];
                double lo = v[static_cast<size_t>(first)], hi = lo, sum = 0.0;
                // With K1 = 135.23, d runs from 0 to 135, so up to 136 samples enter the sum, yet
                // the mean below divides by 135.23.
                for (int d = 0; d < K1 && s + static_cast<float>(d) < static_cast<float>(n); ++d)
                {
                    const double x = v[static_cast<size_t>(static_cast<int>(s + static_cast<float>(d)))];
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                    sum += x * x;
                }
                double mn = 0, mx = 0, mean = 0;
                // A request of exactly this cell at level 1.
                cache.lookup(w, K1, first, static_cast<int>(K1), &mn, &mx, &mean);
                EXPECT_DOUBLE_EQ(mn, lo) << g << " " << j << " " << w;
                EXPECT_DOUBLE_EQ(mx, hi) << g << " " << j << " " << w;
                EXPECT_NEAR(mean, std::sqrt(sum / K1), 1e-9) << g << " " << j << " " << w;
                ++checked;
            }
        }
        // Rounded to float after each step, so the rounding builds up from cell to cell.
        // Multiplying g by K0 would give slightly different starts.
        pos = static_cast<float>(static_cast<double>(pos) + static_cast<double>(K0));
    }
    // Guards against a loop that skipped its checks: 37 cells, two halves and three waves offer
    // about 222.
    EXPECT_GT(checked, 60);
    // The build reports each wave's range: here the range of its samples.
    ASSERT_EQ(f.built.size(), 3u);
    for (int w = 0; w < 3; ++w)
    {
        const auto& v = f.waves[static_cast<size_t>(w)];
        EXPECT_DOUBLE_EQ(f.built[static_cast<size_t>(w)].first, *std::min_element(v.begin(), v.end()));
        EXPECT_DOUBLE_EQ(f.built[static_cast<size_t>(w)].second, *std::max_element(v.begin(), v.end()));
    }
}

TEST(MultiwaveCache, WavesPastTheLimitReadZero)
{
    const int W = 1500, n = 3000;
    VectorFeed f = feedOf(W, n);
    WaveZoom::MultiWaveCache cache;
    cache.build(f, W, n, 10.0, 0.0, true);
    ASSERT_EQ(cache.levelCount(), 2);
    EXPECT_EQ(cache.waves(), WaveZoom::maxCachedWaves);
    EXPECT_EQ(f.released, WaveZoom::maxCachedWaves);
    double mn = 0, mx = 0, mean = 0;
    cache.lookup(1023, 300.0, 0, 300, &mn, &mx, &mean);
    EXPECT_NE(mx, 0.0);
    // The variables still hold the result for wave 1023, so a zero maximum here means that lookup
    // wrote it.
    cache.lookup(1024, 300.0, 0, 300, &mn, &mx, &mean);
    EXPECT_EQ(mn, 0.0);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(mean, 0.0);
}

TEST(MultiwaveCache, StorageIsReusedAcrossBuilds)
{
    VectorFeed f = feedOf(4, 200000);
    WaveZoom::MultiWaveCache cache;
    cache.build(f, 4, 200000, 600.0, 0.0, true);
    cache.build(f, 4, 200000, 300.0, 0.0, true);
    const std::size_t both = cache.memoryBytes();
    const auto* level0 = cache.store.cells(0);
    // Wide, then narrow again: storage only grows, and a size seen before reuses it.
    cache.build(f, 4, 200000, 600.0, 0.0, true);
    cache.build(f, 4, 200000, 300.0, 0.0, true);
    EXPECT_EQ(cache.memoryBytes(), both);
    EXPECT_EQ(cache.store.cells(0), level0);
    // A failed allocation lowers the level count instead of failing the build.
    cache.store.cellBudget = static_cast<std::size_t>(cache.cellCount(1)) * 4 - 1;
    // The budget is one cell short of level 1 for the four waves, so level 0 alone remains.
    cache.build(f, 4, 200000, 300.0, 0.0, true);
    EXPECT_EQ(cache.levelCount(), 1);
}
} // namespace
} // namespace multiwave_cache_test
