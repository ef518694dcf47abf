#pragma once

#include "editors/framework/core/DralUtilities.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <new>
#include <cstddef>
#include <vector>

// The zoom cache of the sampled-data editors: up to four levels of cells, each cell the
// minimum, maximum and root mean square of a fixed block of samples, so that a pixel
// column of a zoomed-out view costs a few cell reads instead of a scan.
namespace WaveZoom
{
namespace DralRound
{
inline int toInt(double v)
{
    return DralUtilities::saturateToInt(v);
}
} // namespace DralRound

constexpr double resetMin = 3.4028234663852886e38; // FLT_MAX held as a double
constexpr int maxLevels = 4;
// A level is refined while its cells hold more than this many samples.
constexpr double refineAbove = 256.0;

struct Cell
{
    double min = resetMin;
    double max = -resetMin;
    double mean = 0.0;
};

// Samples per cell of each level, coarsest first: K(l+1) = K(l) / factor.
struct LevelPlan
{
    int levelCount = 0;
    int factor = 2;
    std::array<double, maxLevels> K{{1.0, 1.0, 1.0, 1.0}};
    double finest = 1.0;
};

// The factor grows with K0 so that four levels reach from the whole view down to about
// 256 samples per cell. singlePrecision keeps each K in float (the multi-lane cache).
LevelPlan planLevels(double K0, bool singlePrecision = false);
int levelFactor(double K0);
// The level that answers a request of samplesPerPixel (truncated) samples per pixel.
int chooseLevel(const LevelPlan& plan, double samplesPerPixel);

// Cell storage: one contiguous array per level. Arrays are reused across builds (their
// storage only grows); a build sizes each level to the cells it uses and resets them in
// place. Allocation beyond cellBudget cells per level throws std::bad_alloc, like a
// failed allocation (tests lower the budget to see the fallback).
template <typename CellType> class LevelStore
{
public:
    std::size_t cellBudget = static_cast<std::size_t>(-1);

    int size(int level) const { return static_cast<int>(at(level).size()); }
    CellType* cells(int level) { return levels[static_cast<std::size_t>(level)].data(); }
    const CellType* cells(int level) const { return at(level).data(); }

    // Sizes the level to count cells, all at the reset value.
    void resize(int level, int count, const CellType& reset = CellType())
    {
        auto& v = levels[static_cast<std::size_t>(level)];
        const auto n = static_cast<std::size_t>(count < 0 ? 0 : count);
        if (n > cellBudget)
            throw std::bad_alloc();
        v.assign(n, reset);
    }
    void drop(int level) { levels[static_cast<std::size_t>(level)].clear(); }
    void release()
    {
        for (auto& v : levels)
            std::vector<CellType>().swap(v);
    }
    // The storage reserved by each level (for the tests of reuse).
    std::size_t capacity(int level) const { return at(level).capacity(); }

private:
    const std::vector<CellType>& at(int level) const
    {
        return levels[static_cast<std::size_t>(level)];
    }

    std::array<std::vector<CellType>, maxLevels> levels;
};

// The groups (level-0 cells) a build covers: those whose float position still lies inside
// the data, at most the view's cells; lastPos is the position of the last one.
struct GroupSpan
{
    int groups = 1;
    float lastPos = 0.0f;
};
GroupSpan coveredGroups(int sampleCount, double K0, double length, int factor);

// The cells level holds in a build: those of the covered groups that hold samples (the last
// group up to its last cell with samples), and those a request at the last sample reaches;
// never more than the view's length times factor^level.
int wantedCells(const LevelPlan& plan, int level, int sampleCount, double length,
                const GroupSpan& span);

// Sizes every level of plan through resize(level, cells), which throws std::bad_alloc when
// the level cannot be allocated; a failed level is dropped (drop(level)) and lowers the level
// count. Levels past the count are emptied. False when not even level 0 fits.
template <typename Resize, typename Drop>
bool sizeLevels(LevelPlan& plan, int sampleCount, double length, const GroupSpan& span,
                Resize resize, Drop drop)
{
    while (plan.levelCount > 0)
    {
        int failed = -1;
        for (int l = 0; l < plan.levelCount; ++l)
        {
            try
            {
                resize(l, std::max(1, wantedCells(plan, l, sampleCount, length, span)));
            }
            catch (const std::bad_alloc&)
            {
                failed = l;
                break;
            }
        }
        if (failed < 0)
            break;
        drop(failed);
        plan.levelCount = failed;
        if (failed > 0)
            plan.finest = plan.K[static_cast<std::size_t>(failed - 1)];
    }
    if (plan.levelCount == 0)
        return false;
    for (int l = plan.levelCount; l < maxLevels; ++l)
        drop(l);
    return true;
}

// The cell of count samples from first, cut at the end of the data; the root mean square
// divides by divisor. No samples (or no divisor): 0, 0, 0.
Cell blockCell(const float* samples, int sampleCount, int stride, int first, int count,
               double divisor, bool withMean);

// Fills the finest level group by group (one group per level-0 cell; finest(j, pos) answers
// cell j of the group at float position pos) and aggregates each group into the coarser
// levels: min of mins, max of maxes, mean of means. at(level, index) is a stored cell,
// cells(level) the level's cell count; finer cells past the stored ones lie past the data
// and count as 0, 0, 0.
template <typename Finest, typename At, typename Count>
void buildGroups(const LevelPlan& plan, double K0, int sampleCount, Finest finest, At at,
                 Count cells)
{
    const int f = plan.factor;
    const int F = plan.levelCount - 1;
    int G = 1; // finest cells per group
    for (int l = 0; l < F; ++l)
        G *= f;
    const int finestCount = cells(F);
    const Cell zero{0.0, 0.0, 0.0};
    float pos = 0.0f;
    for (int g = 0;; ++g)
    {
        const long long groupFirst = static_cast<long long>(g) * G;
        for (int j = 0; j < G && groupFirst + j < finestCount; ++j)
            at(F, groupFirst + j) = finest(j, pos);
        int span = G;
        for (int m = F - 1; m >= 0; --m)
        {
            span /= f;
            const int fineCount = cells(m + 1);
            const int coarseCount = cells(m);
            const long long coarseFirst = groupFirst / (static_cast<long long>(G) / span);
            for (int c = 0; c < span && coarseFirst + c < coarseCount; ++c)
            {
                const long long ci = coarseFirst + c;
                Cell agg{resetMin, -resetMin, 0.0};
                double sum = 0.0;
                for (int k = 0; k < f; ++k)
                {
                    const long long fi = ci * f + k;
                    const Cell& x = fi < fineCount ? at(m + 1, fi) : zero;
                    agg.min = std::min(agg.min, x.min);
                    agg.max = std::max(agg.max, x.max);
                    sum += x.mean;
                }
                agg.mean = sum / f;
                at(m, ci) = agg;
            }
        }
        const int next = g + 1;
        pos = static_cast<float>(static_cast<double>(pos) + K0);
        if (!(static_cast<float>(sampleCount) > pos))
            break;
        if (F == 0 ? next >= cells(0) : static_cast<long long>(next) * G >= finestCount)
            break;
    }
}

// The cells covering count samples from start, at the level chosen for samplesPerPixel:
// at(level, index) a stored cell, cells(level) the level's count. 0, 0, 0 when the first
// cell lies outside the level. The mean divides by the cells asked for, also when cut.
template <typename At, typename Count>
Cell lookupCells(const LevelPlan& plan, double samplesPerPixel, int start, int count, At at,
                 Count cells)
{
    const int l = chooseLevel(plan, samplesPerPixel);
    const float Kl = static_cast<float>(plan.K[static_cast<std::size_t>(l)]);
    const int c = cells(l);
    const int first =
        DralRound::toInt(static_cast<double>(static_cast<float>(start) / Kl) + 0.5);
    if (first >= c || first < 0)
        return Cell{0.0, 0.0, 0.0};
    const int last = DralRound::toInt(
        static_cast<double>(static_cast<float>(static_cast<long long>(start) + count) / Kl) + 0.5);
    Cell r = at(l, first);
    if (first < last - 1)
    {
        double sum = r.mean;
        const int end = std::min(last, c);
        for (int i = first + 1; i < end; ++i)
        {
            const Cell& x = at(l, i);
            r.min = std::min(r.min, x.min);
            r.max = std::max(r.max, x.max);
            sum += x.mean;
        }
        r.mean = sum / (last - first);
    }
    return r;
}

// Whether a request must rebuild first: the sample count changed or start lies past the
// chosen level's cells.
bool rebuildNeeded(const LevelPlan& plan, double samplesPerPixel, int sampleCount,
                   int cachedSampleCount, int start, const int* cellsPerLevel);

// Minimum, maximum and root mean square of count samples from start (stride floats apart),
// cut at the end of the data; the root mean square divides by count, also when cut.
void scan(const float* samples, int sampleCount, int stride, int start, int count, bool withMean,
          double* min, double* max, double* mean);

// The cache of one wave.
class SingleWaveCache
{
public:
    LevelPlan plan;
    LevelStore<Cell> store;
    int cachedSampleCount = 0;
    juce::CriticalSection lock; // only ever try-entered

    // Empties the plan (no levels); storage is kept.
    void resetPlan() { plan = LevelPlan(); }
    // Builds the levels for the samples of a view length pixels long whose far end lies at
    // sample index farIndex. Call with the lock held.
    void build(const float* samples, int sampleCount, int stride, double length, double farIndex,
               bool withMean);
    // The cells covering count samples from start, at the level chosen for samplesPerPixel.
    // Answers 0, 0, 0 when the lock is busy or the cells lie outside the cache.
    void lookup(double samplesPerPixel, int start, int count, double* min, double* max,
                double* mean);
    // Whether a request must rebuild first (sample count changed or start past the cells).
    bool needsRebuild(double samplesPerPixel, int sampleCount, int start) const;
    int levelCount() const { return plan.levelCount; }
    int cellCount(int level) const { return store.size(level); }
};
} // namespace WaveZoom
