/*
 * Reduces many waves to levels of blocks, each cell holding a minimum, maximum and mean, so that a
 * zoomed-out view is read from cells instead of raw samples. The build picks the block lengths,
 * sizes the levels, then takes one wave at a time from the feed and writes its cells interleaved
 * with those of the other waves. Lookups read that layout back under a try-lock, with the wave
 * count of the last build as the stride. The direct scan bypasses the cache but cuts its blocks by
 * the same rule.
 */
#include "editors/wave/MultiwaveZoomCache.h"

#include "editors/framework/core/DralUtilities.h"

#include <cmath>
#include <limits>

namespace WaveZoom
{
namespace
{
int toInt(double v)
{
    return DralUtilities::saturateToInt(v);
}

// The samples of a fractional block: from (int)s, those of d < K with s + d still inside.
void fractionalBlock(float s, double K, int sampleCount, int* first, int* count)
{
    *first = toInt(static_cast<double>(s));
    // With s = 2.5, K = 3.2 and 5 samples, 2.5 remain inside: min(4, 3) gives 3 samples, at
    // indices 2, 3 and 4. An s at or past the end gives a count of zero or less.
    const double inside = static_cast<double>(sampleCount) - static_cast<double>(s);
    *count = toInt(std::min(std::ceil(K), std::ceil(inside)));
}
} // namespace

void scanFractional(const float* samples, int sampleCount, int stride, float start, float count,
                    bool withMean, double* min, double* max, double* mean)
{
    Cell c{0.0, 0.0, 0.0};
    int first = 0, n = 0;
    fractionalBlock(start, count, sampleCount, &first, &n);
    if (samples != nullptr && count > 0.0f)
        c = blockCell(samples, sampleCount, stride, first, n, count, withMean);
    *min = c.min;
    *max = c.max;
    *mean = c.mean;
}

void MultiWaveCache::build(WaveFeed& feed, int waveCount, int sampleCount, double length,
                           double farIndex, bool withMean)
{
    cachedSampleCount = sampleCount;
    plan = LevelPlan();
    const double e = std::isfinite(farIndex) ? std::trunc(farIndex) : 0.0;
    const float K0 =
        static_cast<float>(std::max(static_cast<double>(sampleCount), e)) / static_cast<float>(length);
    // The negated test also rejects a NaN, and the finite test a zero length. At one sample per
    // pixel or fewer the plan stays reset.
    if (waveCount <= 0 || !(K0 > 1.0f) || !std::isfinite(K0))
        return;
    plan = planLevels(K0, true);
    const int W = std::min(waveCount, maxCachedWaves);
    const GroupSpan span = coveredGroups(sampleCount, K0, length, plan.factor);
    const bool sized = sizeLevels(
        plan, sampleCount, length, span,
        [&](int l, int n)
        {
            const auto entries = static_cast<std::size_t>(n) * static_cast<std::size_t>(W);
            // The store takes an int, so with 1024 waves a level of 2097152 cells is already
            // refused.
            if (entries > static_cast<std::size_t>(std::numeric_limits<int>::max()))
                throw std::bad_alloc();
            store.resize(l, static_cast<int>(entries));
            cells[static_cast<std::size_t>(l)] = n;
        },
        [this](int l)
        {
            if (store.size(l) > 0)
                store.drop(l);
            cells[static_cast<std::size_t>(l)] = 0;
        });
    // Doubles as the stride of every level and the bound for wave numbers in lookup, so it must
    // match the W used for sizing.
    waveEntries = sized ? W : 0;
    if (!sized)
    {
        plan = LevelPlan();
        return;
    }
    if (sampleCount <= 0)
        return;

    const double KF = plan.finest;
    for (int w = 0; w < W; ++w)
    {
        const float* samples = nullptr;
        int count = 0, stride = 0;
        feed.acquire(w, &samples, &count, &stride);
        // A longer wave is cut to the length the levels were sized for; a shorter one uses just
        // its own samples.
        const int n = std::min(count, sampleCount);
        double lo = resetMin, hi = -resetMin;
        if (samples != nullptr && n > 0)
        {
            buildGroups(
                plan, K0, n,
                [&](int j, float pos)
                {
                    const float s = static_cast<float>(j * KF + static_cast<double>(pos));
                    int first = 0, m = 0;
                    fractionalBlock(s, KF, n, &first, &m);
                    const Cell c = blockCell(samples, n, stride, first, m, KF, withMean);
                    // A block without samples still gets its cell, but must not widen the extremes
                    // reported for the wave.
                    if (m > 0 && first < n)
                    {
                        lo = std::min(lo, c.min);
                        hi = std::max(hi, c.max);
                    }
                    return c;
                },
                [&](int l, long long i) -> Cell& { return store.cells(l)[i * W + w]; },
                [this](int l) { return cells[static_cast<std::size_t>(l)]; });
        }
        feed.release();
        if (lo <= hi)
            feed.waveBuilt(w, lo, hi);
    }
}

bool MultiWaveCache::needsRebuild(double samplesPerPixel, int sampleCount, int start) const
{
    return rebuildNeeded(plan, samplesPerPixel, sampleCount, cachedSampleCount, start,
                         cells.data());
}

void MultiWaveCache::lookup(int wave, double samplesPerPixel, int start, int count, double* min,
                            double* max, double* mean)
{
    *min = *max = *mean = 0.0;
    // Never waits: while another thread holds the lock for a build, the caller gets zeros.
    const juce::ScopedTryLock tryLock(lock);
    // A wave past the cached ones reads 0 (it is drawn from scans when zoomed in).
    if (!tryLock.isLocked() || plan.levelCount == 0 || wave < 0 || wave >= waveEntries)
        return;
    // Widened so that i * W is not computed in int. With 3 waves, cell 2 of wave 1 is entry 2 * 3
    // + 1 = 7.
    const long long W = waveEntries;
    const Cell c = lookupCells(
        plan, samplesPerPixel, start, count,
        [this, W, wave](int l, int i) -> const Cell& { return store.cells(l)[i * W + wave]; },
        [this](int l) { return cellCount(l); });
    *min = c.min;
    *max = c.max;
    *mean = c.mean;
}

std::size_t MultiWaveCache::memoryBytes() const
{
    std::size_t bytes = 0;
    for (int l = 0; l < maxLevels; ++l)
        bytes += store.capacity(l) * sizeof(Cell);
    return bytes;
}
} // namespace WaveZoom
