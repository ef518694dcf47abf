#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <vector>

// The zoom cache of the sampled-data editors: up to four levels of cells, each cell the
// minimum, maximum and root mean square of a fixed block of samples, so that a pixel
// column of a zoomed-out view costs a few cell reads instead of a scan.
namespace WaveZoom
{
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
