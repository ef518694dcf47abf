#include "editors/wave/WaveZoomCache.h"

#include "editors/framework/core/DralUtilities.h"

#include <algorithm>
#include <cmath>

namespace WaveZoom
{
namespace
{
int toInt(double v)
{
    return DralUtilities::saturateToInt(v);
}

// Cells a level may hold: the view's length times factor^level (computed in double so
// that it cannot overflow), as an int.
int viewCells(double length, int factor, int level)
{
    return toInt(length * std::pow(static_cast<double>(factor), level));
}
} // namespace

int levelFactor(double K0)
{
    const double p = std::trunc(((std::log(K0) / 0.6931471805599453) - 6.0 + 0.5) * 0.25);
    // Capped at 2^10 (reached only for views far beyond any data): f^3 finest cells per
    // coarse cell must stay an exact int.
    const double f = std::ldexp(1.0, static_cast<int>(std::min(10.0, std::max(-1.0, p))));
    return std::max(2, toInt(f));
}

LevelPlan planLevels(double K0, bool singlePrecision)
{
    LevelPlan plan;
    if (!std::isfinite(K0) || K0 < 1.0)
        return plan;
    plan.factor = levelFactor(K0);
    const double f = plan.factor;
    auto keep = [singlePrecision](double v)
    { return singlePrecision ? static_cast<double>(static_cast<float>(v)) : v; };
    plan.K[0] = keep(K0);
    plan.levelCount = 1;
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
    const int k = toInt(samplesPerPixel);
    if (plan.levelCount == 1 || k >= toInt(plan.K[0]))
        return 0;
    if (plan.levelCount == 2 || k > toInt(plan.K[1]))
        return 1;
    if (plan.levelCount == 3 || k > toInt(plan.K[2]))
        return 2;
    return 3;
}

void scan(const float* samples, int sampleCount, int stride, int start, int count, bool withMean,
          double* min, double* max, double* mean)
{
    *min = *max = *mean = 0.0;
    if (samples == nullptr || start < 0 || start >= sampleCount || count <= 0)
        return;
    const int end =
        static_cast<int>(std::min<long long>(sampleCount, static_cast<long long>(start) + count));
    const float* s = samples + static_cast<std::ptrdiff_t>(start) * stride;
    float lo = *s, hi = *s;
    double sum = 0.0;
    for (int i = start; i < end; ++i, s += stride)
    {
        const float x = *s;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        sum += static_cast<double>(x) * static_cast<double>(x);
    }
    *min = lo;
    *max = hi;
    *mean = withMean ? std::sqrt(sum / count) : 0.0;
}

void SingleWaveCache::build(const float* samples, int sampleCount, int stride, double length,
                            double farIndex, bool withMean)
{
    cachedSampleCount = sampleCount;
    // The far index stays a double: a short track in a long domain must not overflow.
    const double e = std::isfinite(farIndex) ? std::trunc(farIndex) : 0.0;
    const double K0 = std::max(static_cast<double>(sampleCount), e) / length;
    plan = planLevels(K0);
    if (plan.levelCount == 0)
    {
        plan.K[0] = 1.0;
        plan.finest = 1.0;
        return;
    }
    const int f = plan.factor;

    // Groups (level-0 cells) whose float position still lies inside the data, and the
    // position of the last one.
    int groups = 1;
    float lastPos = 0.0f;
    {
        float pos = 0.0f;
        const int cap = std::max(1, viewCells(length, f, 0));
        while (groups < cap)
        {
            pos = static_cast<float>(static_cast<double>(pos) + K0);
            if (!(static_cast<float>(sampleCount) > pos))
                break;
            lastPos = pos;
            ++groups;
        }
    }

    // Only the cells of groups that hold samples (the last group up to its last cell with
    // samples), and those a request at the last sample reaches; never more than the view's
    // length times factor^level.
    while (plan.levelCount > 0)
    {
        const int F = plan.levelCount - 1;
        const double KF = plan.K[static_cast<std::size_t>(F)];
        const double G = std::pow(static_cast<double>(f), F);
        const double inLast =
            std::max(0.0, std::ceil((sampleCount - static_cast<double>(lastPos)) / KF));
        const double finestNeeded = (groups - 1) * G + std::min(G, inLast + 1.0);
        int failed = -1;
        for (int l = 0; l <= F; ++l)
        {
            const double Kl = plan.K[static_cast<std::size_t>(l)];
            const int m = std::max(1, toInt(Kl + 0.5));
            const double reach = std::max(static_cast<double>(std::max(0, sampleCount - 1) / m),
                                          std::floor(static_cast<double>(sampleCount) / Kl + 0.5)) +
                                 2.0;
            const double holding =
                std::ceil(finestNeeded / std::pow(static_cast<double>(f), F - l));
            const int wanted = std::min(viewCells(length, f, l), toInt(std::max(holding, reach)));
            try
            {
                store.resize(l, std::max(1, wanted));
            }
            catch (const std::bad_alloc&)
            {
                failed = l;
                break;
            }
        }
        if (failed < 0)
            break;
        store.drop(failed);
        plan.levelCount = failed;
        if (failed > 0)
            plan.finest = plan.K[static_cast<std::size_t>(failed - 1)];
    }
    if (plan.levelCount == 0)
    {
        // Not even the coarsest level fits: no cache, every column is scanned.
        plan = LevelPlan();
        return;
    }
    for (int l = plan.levelCount; l < maxLevels; ++l)
        if (store.size(l) > 0)
            store.resize(l, 0);

    if (sampleCount <= 0 || samples == nullptr)
        return;

    const int F = plan.levelCount - 1;
    const double KF = plan.K[static_cast<std::size_t>(F)];
    const int B = toInt(KF);
    // Finest cells per group; beyond the stored cells only empty ones would follow.
    const int G = toInt(std::pow(static_cast<double>(f), F));
    const int finestCount = store.size(F);
    const Cell zero{0.0, 0.0, 0.0};

    float pos = 0.0f;
    for (int g = 0;; ++g)
    {
        const long long groupFirst = static_cast<long long>(g) * G;
        Cell* finest = store.cells(F);
        for (int j = 0; j < G; ++j)
        {
            const long long index = groupFirst + j;
            if (index >= finestCount)
                break;
            const int s = toInt(j * KF + static_cast<double>(pos));
            Cell c = zero;
            if (B > 0 && s < sampleCount)
            {
                const int end = static_cast<int>(
                    std::min<long long>(sampleCount, static_cast<long long>(s) + B));
                const float* p = samples + static_cast<std::ptrdiff_t>(s) * stride;
                float lo = *p, hi = *p;
                double sum = 0.0;
                for (int i = s; i < end; ++i, p += stride)
                {
                    const float x = *p;
                    lo = x < lo ? x : lo;
                    hi = x > hi ? x : hi;
                    sum += static_cast<double>(x) * static_cast<double>(x);
                }
                c.min = lo;
                c.max = hi;
                c.mean = withMean ? std::sqrt(sum / B) : 0.0;
            }
            finest[index] = c;
        }
        // Coarser levels of this group, each cell from its f finer cells; finer cells
        // past the stored ones lie past the data and count as 0, 0, 0.
        int span = G;
        for (int m = F - 1; m >= 0; --m)
        {
            span /= f;
            const int fineCount = store.size(m + 1);
            const Cell* fine = store.cells(m + 1);
            Cell* coarse = store.cells(m);
            const long long coarseFirst = groupFirst / (static_cast<long long>(G) / span);
            for (int c = 0; c < span; ++c)
            {
                const long long ci = coarseFirst + c;
                if (ci >= store.size(m))
                    break;
                Cell agg{resetMin, -resetMin, 0.0};
                double sum = 0.0;
                for (int k = 0; k < f; ++k)
                {
                    const long long fi = ci * f + k;
                    const Cell& x = fi < fineCount ? fine[fi] : zero;
                    agg.min = std::min(agg.min, x.min);
                    agg.max = std::max(agg.max, x.max);
                    sum += x.mean;
                }
                agg.mean = sum / f;
                coarse[ci] = agg;
            }
        }
        const int next = g + 1;
        pos = static_cast<float>(static_cast<double>(pos) + K0);
        if (!(static_cast<float>(sampleCount) > pos))
            break;
        if (F == 0 ? next >= store.size(0) : static_cast<long long>(next) * G >= finestCount)
            break;
    }
}

bool SingleWaveCache::needsRebuild(double samplesPerPixel, int sampleCount, int start) const
{
    const int l = chooseLevel(plan, samplesPerPixel);
    const int m = std::max(1, toInt(plan.K[static_cast<std::size_t>(l)] + 0.5));
    return sampleCount != cachedSampleCount || start / m >= store.size(l);
}

void SingleWaveCache::lookup(double samplesPerPixel, int start, int count, double* min, double* max,
                             double* mean)
{
    *min = *max = *mean = 0.0;
    const juce::ScopedTryLock tryLock(lock);
    if (!tryLock.isLocked() || plan.levelCount == 0)
        return;
    const int l = chooseLevel(plan, samplesPerPixel);
    const float Kl = static_cast<float>(plan.K[static_cast<std::size_t>(l)]);
    const int c = store.size(l);
    const int first = toInt(static_cast<double>(static_cast<float>(start) / Kl) + 0.5);
    if (first >= c || first < 0)
        return;
    const int last = toInt(
        static_cast<double>(static_cast<float>(static_cast<long long>(start) + count) / Kl) + 0.5);
    const Cell* cells = store.cells(l);
    double lo = cells[first].min, hi = cells[first].max, sum = cells[first].mean;
    if (first < last - 1)
    {
        const int end = std::min(last, c);
        for (int i = first + 1; i < end; ++i)
        {
            lo = std::min(lo, cells[i].min);
            hi = std::max(hi, cells[i].max);
            sum += cells[i].mean;
        }
        sum /= (last - first);
    }
    *min = lo;
    *max = hi;
    *mean = sum;
}
} // namespace WaveZoom
