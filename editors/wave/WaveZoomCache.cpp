/*
 * Condenses a sampled signal into levels of minimum, maximum and root mean square cells, and
 * answers pixel columns from them. A build plans the samples per cell of each level, works out how
 * many cells the data needs, allocates them, scans the samples into the finest level and
 * aggregates upward from there. A lookup picks a level by samples per pixel and merges its cells.
 * Callers ask needsRebuild, call build with the lock held when it says so, then look up; plan and
 * store must change together, since the plan's K values give the stored cells their meaning.
 */
#include "editors/wave/WaveZoomCache.h"
#include "editors/wave/WaveAxes.h"

#include "editors/framework/core/DralUtilities.h"

#include <algorithm>
#include <cmath>

namespace WaveZoom
{
namespace
{
// Cells a level may hold: the view's length times factor^level (computed in double so
// that it cannot overflow), as an int.
int viewCells(double length, int factor, int level)
{
    return WaveAxes::trunc(length * std::pow(static_cast<double>(factor), level));
}
} // namespace

int levelFactor(double K0)
{
    // The constant is ln 2, so this is a quarter of log2(K0) - 5.5, cut to a whole exponent. K0 =
    // 65536 gives (16 - 5.5) / 4 = 2.625, hence 2 and a factor of 4. Small K0 values end at the
    // minimum factor of 2.
    const double p = std::trunc(((std::log(K0) / 0.6931471805599453) - 6.0 + 0.5) * 0.25);
    // Capped at 2^10 (reached only for views far beyond any data): f^3 finest cells per
    // coarse cell must stay an exact int.
    const double f = std::ldexp(1.0, static_cast<int>(std::min(10.0, std::max(-1.0, p))));
    return std::max(2, WaveAxes::trunc(f));
}

LevelPlan planLevels(double K0, bool singlePrecision)
{
    LevelPlan plan;
    // An empty plan, with levelCount 0, means no cache: below one sample per pixel there is
    // nothing to condense.
    if (!std::isfinite(K0) || K0 < 1.0)
        return plan;
    plan.factor = levelFactor(K0);
    const double f = plan.factor;
    auto keep = [singlePrecision](double v)
    { return singlePrecision ? static_cast<double>(static_cast<float>(v)) : v; };
    plan.K[0] = keep(K0);
    plan.levelCount = 1;
    // Refines until a level's cells hold at most 256 samples or four levels exist. K0 = 1000 has
    // factor 2 and gives 1000, 500 and 250, so three levels.
    for (int l = 1; l < maxLevels && plan.K[static_cast<std::size_t>(l - 1)] > refineAbove; ++l)
    {
        plan.K[static_cast<std::size_t>(l)] = keep(plan.K[static_cast<std::size_t>(l - 1)] / f);
        plan.levelCount = l + 1;
    }
    plan.finest = plan.K[static_cast<std::size_t>(plan.levelCount - 1)];
    return plan;
}

int chooseLevel(const LevelPlan& plan, double samplesPerPixel)
{
    // Picks the coarsest level whose cells are smaller than the request; only level 0 also accepts
    // an equal size. With 1000, 500 and 250, a request of 600 takes level 1 and one of 500 takes
    // level 2. The last level answers whatever is left, even requests below its own cell size.
    const int k = WaveAxes::trunc(samplesPerPixel);
    if (plan.levelCount == 1 || k >= WaveAxes::trunc(plan.K[0]))
        return 0;
    if (plan.levelCount == 2 || k > WaveAxes::trunc(plan.K[1]))
        return 1;
    if (plan.levelCount == 3 || k > WaveAxes::trunc(plan.K[2]))
        return 2;
    return 3;
}

void scan(const float* samples, int sampleCount, int stride, int start, int count, bool withMean,
          double* min, double* max, double* mean)
{
    // Null samples answer 0, 0, 0, so the outputs are written in either case.
    Cell c{0.0, 0.0, 0.0};
    if (samples != nullptr)
        c = blockCell(samples, sampleCount, stride, start, count, count, withMean);
    *min = c.min;
    *max = c.max;
    *mean = c.mean;
}

Cell blockCell(const float* samples, int sampleCount, int stride, int first, int count,
               double divisor, bool withMean)
{
    Cell c{0.0, 0.0, 0.0};
    if (count <= 0 || first < 0 || first >= sampleCount || !(divisor > 0.0))
        return c;
    // The sum is made in 64 bits, so first + count cannot overflow before it is cut to the data.
    const int end =
        static_cast<int>(std::min<long long>(sampleCount, static_cast<long long>(first) + count));
    // Seeding both extremes with the first sample avoids sentinel values. A later NaN fails both
    // comparisons and leaves them unchanged, though it does reach the sum.
    const float* p = samples + static_cast<std::ptrdiff_t>(first) * stride;
    float lo = *p, hi = *p;
    double sum = 0.0;
    for (int i = first; i < end; ++i, p += stride)
    {
        const float x = *p;
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
        sum += static_cast<double>(x) * static_cast<double>(x);
    }
    c.min = lo;
    c.max = hi;
    // Samples 3 and 4 with divisor 2 give sqrt(25 / 2), about 3.54. For a block of 4 cut to these
    // two, the divisor stays 4 and the result is 2.5.
    c.mean = withMean ? std::sqrt(sum / divisor) : 0.0;
    return c;
}

// Steps a float position by K0 exactly as buildGroups does, rounding included; if one changes, the
// other must too, or the cells allocated no longer match the groups filled. 1000 samples with K0 =
// 400 visit 0, 400 and 800: three groups, lastPos 800. The cap also ends the loop when a large
// float position no longer moves.
GroupSpan coveredGroups(int sampleCount, double K0, double length, int factor)
{
    GroupSpan span;
    float pos = 0.0f;
    const int cap = std::max(1, viewCells(length, factor, 0));
    while (span.groups < cap)
    {
        pos = static_cast<float>(static_cast<double>(pos) + K0);
        if (!(static_cast<float>(sampleCount) > pos))
            break;
        span.lastPos = pos;
        ++span.groups;
    }
    return span;
}

int wantedCells(const LevelPlan& plan, int level, int sampleCount, double length,
                const GroupSpan& span)
{
    const int f = plan.factor;
    const int F = plan.levelCount - 1;
    const double KF = plan.K[static_cast<std::size_t>(F)];
    const double G = std::pow(static_cast<double>(f), F);
    // Finest cells with samples in the last group; one spare is added below, up to a full group.
    // For 2600 samples, K of 1000, 500, 250 and factor 2, the last of 3 groups starts at 2000 and
    // has ceil(600 / 250) = 3, so 2 * 4 + min(4, 3 + 1) = 12 are needed.
    const double inLast =
        std::max(0.0, std::ceil((sampleCount - static_cast<double>(span.lastPos)) / KF));
    const double finestNeeded = (span.groups - 1) * G + std::min(G, inLast + 1.0);
    const double Kl = plan.K[static_cast<std::size_t>(level)];
    const int m = std::max(1, WaveAxes::trunc(Kl + 0.5));
    // Covers both ways a sample becomes a cell index: the integer division in rebuildNeeded and
    // the rounding in lookupCells. The 2 turns the highest index into a count with one to spare.
    const double reach = std::max(static_cast<double>(std::max(0, sampleCount - 1) / m),
                                  std::floor(static_cast<double>(sampleCount) / Kl + 0.5)) +
                         2.0;
    const double holding = std::ceil(finestNeeded / std::pow(static_cast<double>(f), F - level));
    return std::min(viewCells(length, f, level), WaveAxes::trunc(std::max(holding, reach)));
}

void SingleWaveCache::build(const float* samples, int sampleCount, int stride, double length,
                            double farIndex, bool withMean)
{
    cachedSampleCount = sampleCount;
    // The far index stays a double: a short track in a long domain must not overflow.
    const double e = std::isfinite(farIndex) ? std::trunc(farIndex) : 0.0;
    // The view may reach past the data, so the longer of the two sets the samples per pixel.
    const double K0 = std::max(static_cast<double>(sampleCount), e) / length;
    plan = planLevels(K0);
    if (plan.levelCount == 0)
    {
        plan.K[0] = 1.0;
        plan.finest = 1.0;
        return;
    }
    const int f = plan.factor;

    const GroupSpan span = coveredGroups(sampleCount, K0, length, f);
    // May lower plan.levelCount and plan.finest when memory runs out, so the finest cell size is
    // read only after this.
    const bool sized = sizeLevels(
        plan, sampleCount, length, span, [this](int l, int cells) { store.resize(l, cells); },
        [this](int l)
        {
            if (store.size(l) > 0)
                store.drop(l);
        });
    if (!sized)
    {
        // Not even the coarsest level fits: no cache, every column is scanned.
        plan = LevelPlan();
        return;
    }

    if (sampleCount <= 0 || samples == nullptr)
        return;

    const double KF = plan.finest;
    const int B = WaveAxes::trunc(KF);
    buildGroups(
        plan, K0, sampleCount,
        [&](int j, float pos)
        {
            // Each start is computed from the fractional cell size, so truncation does not add up:
            // with KF = 250.5, cell 2 of the first group starts at 501, not 500.
            const int s = WaveAxes::trunc(j * KF + static_cast<double>(pos));
            return blockCell(samples, sampleCount, stride, s, B, B, withMean);
        },
        [this](int l, long long i) -> Cell& { return store.cells(l)[i]; },
        [this](int l) { return store.size(l); });
}

bool rebuildNeeded(const LevelPlan& plan, double samplesPerPixel, int sampleCount,
                   int cachedSampleCount, int start, const int* cellsPerLevel)
{
    const int l = chooseLevel(plan, samplesPerPixel);
    // Must round K the same way as wantedCells, which sizes the levels so that a start inside the
    // data passes this test unless the view's cell limit cuts them.
    const int m = std::max(1, WaveAxes::trunc(plan.K[static_cast<std::size_t>(l)] + 0.5));
    return sampleCount != cachedSampleCount || start / m >= cellsPerLevel[l];
}

bool SingleWaveCache::needsRebuild(double samplesPerPixel, int sampleCount, int start) const
{
    // One count per possible level, because rebuildNeeded indexes the array with the level it
    // chooses. The lock is not taken here.
    const int counts[maxLevels] = {store.size(0), store.size(1), store.size(2), store.size(3)};
    return rebuildNeeded(plan, samplesPerPixel, sampleCount, cachedSampleCount, start, counts);
}

void SingleWaveCache::lookup(double samplesPerPixel, int start, int count, double* min, double* max,
                             double* mean)
{
    *min = *max = *mean = 0.0;
    // Never waits: while another thread holds the lock, the zeros set above are the answer.
    const juce::ScopedTryLock tryLock(lock);
    if (!tryLock.isLocked() || plan.levelCount == 0)
        return;
    const Cell c = lookupCells(
        plan, samplesPerPixel, start, count,
        [this](int l, int i) -> const Cell& { return store.cells(l)[i]; },
        [this](int l) { return store.size(l); });
    *min = c.min;
    *max = c.max;
    *mean = c.mean;
}
} // namespace WaveZoom
