#pragma once

#include "editors/wave/WaveZoomCache.h"

// The zoom cache of the multi-wave editor: the single-wave cache's levels, each cell holding
// one minimum, maximum and root mean square per wave ([cell][wave] in one contiguous array
// per level). Block lengths are kept in single precision and blocks are fractional.
namespace WaveZoom
{
constexpr int maxCachedWaves = 1024;

// Where the build finds the samples of each wave.
class WaveFeed
{
public:
    virtual ~WaveFeed() = default;
    // The samples of wave w (released by release() before the next wave).
    virtual void acquire(int wave, const float** samples, int* count, int* stride) = 0;
    virtual void release() = 0;
    // Wave w built: the smallest minimum and the largest maximum of its cells holding
    // samples (not called for a wave without samples).
    virtual void waveBuilt(int, double, double) {}
};

class MultiWaveCache
{
public:
    LevelPlan plan;
    LevelStore<Cell> store; // level l: cells(l) * waves() entries
    int cachedSampleCount = 0;
    juce::CriticalSection lock; // only ever try-entered

    void resetPlan() { plan = LevelPlan(); }
    // Builds the levels for waveCount waves of sampleCount samples in a view length pixels
    // long whose far end lies at sample index farIndex. Call with the lock held.
    void build(WaveFeed& feed, int waveCount, int sampleCount, double length, double farIndex,
               bool withMean);
    void lookup(int wave, double samplesPerPixel, int start, int count, double* min, double* max,
                double* mean);
    bool needsRebuild(double samplesPerPixel, int sampleCount, int start) const;
    int levelCount() const { return plan.levelCount; }
    int cellCount(int level) const { return cells[static_cast<std::size_t>(level)]; }
    // Entries per cell (waves cached by the last build).
    int waves() const { return waveEntries; }
    // Bytes the levels hold (reserved storage).
    std::size_t memoryBytes() const;

private:
    std::array<int, maxLevels> cells{{0, 0, 0, 0}};
    int waveEntries = 0;
};

// Minimum, maximum and root mean square of the samples start, start + 1 ... (count of them,
// fractional: sample (int)(start + d) for d = 0, 1 ... while d < count), cut at the end of
// the data; the root mean square divides by count.
void scanFractional(const float* samples, int sampleCount, int stride, float start, float count,
                    bool withMean, double* min, double* max, double* mean);
} // namespace WaveZoom
