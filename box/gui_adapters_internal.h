#pragma once

// Shared by the box's record adapters: tracks seen as strided sample runs.

#include "box/data_snapshot.h"
#include "box/gui_interfaces.h"
#include "trackdata/core/vost_track.h"

#include <algorithm>
#include <cfloat>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace spectrum_gui
{
// While a frame is painted, the copy of the track taken under the data lock.
inline VostTrackSt* trackOf(void* object)
{
    return spectrum_painted_track(static_cast<VostTrackSt*>(object));
}

inline long long valuesPerElement(const VostTrackSt* t)
{
    return static_cast<long long>(t->mxRows) * t->mxCols;
}

// One value position of every element: sample i lies at base[i * stride].
// `size` is 0 when the track has no data or the position lies outside the
// element, so every walk over it reads and writes nothing.
struct SampleRun
{
    float* base = nullptr;
    long long stride = 1;
    int size = 0;

    float& at(int i) const { return base[i * stride]; }
    bool contains(long long i) const { return i >= 0 && i < size; }
};

inline SampleRun sampleRun(const VostTrackSt* t, int position)
{
    SampleRun run;
    const long long values = valuesPerElement(t);
    if (!t->mxData || position < 0 || position >= values || t->size <= 0)
        return run;
    run.base = t->mxData + position;
    run.stride = values;
    run.size = t->size;
    return run;
}

// Smallest and largest of p[0 .. n - 1], n >= 1, starting from p[0]: a
// value replaces the current one only when it compares smaller (larger), so
// a NaN never wins (unless it is the first).
inline void minMaxOfContiguous(const float* p, int n, float& lo, float& hi)
{
    float l = p[0];
    float h = l;
    int i = 1;
#if defined(__SSE2__)
    // minps(v, l) is exactly "v < l ? v : l", lane by lane.
    if (n >= 9)
    {
        __m128 l0 = _mm_set1_ps(l), l1 = l0, h0 = l0, h1 = l0;
        for (; i + 8 <= n; i += 8)
        {
            const __m128 a = _mm_loadu_ps(p + i);
            const __m128 b = _mm_loadu_ps(p + i + 4);
            l0 = _mm_min_ps(a, l0);
            l1 = _mm_min_ps(b, l1);
            h0 = _mm_max_ps(a, h0);
            h1 = _mm_max_ps(b, h1);
        }
        alignas(16) float lows[8];
        alignas(16) float highs[8];
        _mm_store_ps(lows, l0);
        _mm_store_ps(lows + 4, l1);
        _mm_store_ps(highs, h0);
        _mm_store_ps(highs + 4, h1);
        for (int k = 0; k < 8; ++k)
        {
            l = lows[k] < l ? lows[k] : l;
            h = highs[k] > h ? highs[k] : h;
        }
    }
#endif
    for (; i < n; ++i)
    {
        const float v = p[i];
        l = v < l ? v : l;
        h = v > h ? v : h;
    }
    lo = l;
    hi = h;
}

// Smallest and largest of run[first .. last]; the range must be inside.
inline void minMaxOf(const SampleRun& run, int first, int last, float& lo, float& hi)
{
    if (run.stride == 1)
    {
        minMaxOfContiguous(run.base + first, last - first + 1, lo, hi);
        return;
    }
    float l = run.at(first);
    float h = l;
    for (int i = first + 1; i <= last; ++i)
    {
        const float v = run.at(i);
        l = v < l ? v : l;
        h = v > h ? v : h;
    }
    lo = l;
    hi = h;
}

// The smallest value of run[first .. last] above `lo` and the largest below
// `hi` (FLT_MAX and -FLT_MAX when there is none).
inline void secondMinMaxOf(const SampleRun& run, int first, int last, float lo, float hi,
                           double& secondMin, double& secondMax)
{
    float second0 = FLT_MAX;
    float second1 = -FLT_MAX;
    auto visit = [&](float v) {
        second0 = lo < v && v < second0 ? v : second0;
        second1 = second1 < v && v < hi ? v : second1;
    };
    int i = first;
#if defined(__SSE2__)
    if (run.stride == 1 && last - first >= 16)
    {
        // Four independent lanes of candidates keep the select chains short.
        const __m128 low = _mm_set1_ps(lo);
        const __m128 high = _mm_set1_ps(hi);
        __m128 s0[4];
        __m128 s1[4];
        for (int k = 0; k < 4; ++k)
        {
            s0[k] = _mm_set1_ps(FLT_MAX);
            s1[k] = _mm_set1_ps(-FLT_MAX);
        }
        for (; i + 16 <= last + 1; i += 16)
        {
            for (int k = 0; k < 4; ++k)
            {
                const __m128 v = _mm_loadu_ps(run.base + i + 4 * k);
                const __m128 take0 = _mm_and_ps(_mm_cmplt_ps(low, v), _mm_cmplt_ps(v, s0[k]));
                const __m128 take1 = _mm_and_ps(_mm_cmplt_ps(s1[k], v), _mm_cmplt_ps(v, high));
                s0[k] = _mm_or_ps(_mm_and_ps(take0, v), _mm_andnot_ps(take0, s0[k]));
                s1[k] = _mm_or_ps(_mm_and_ps(take1, v), _mm_andnot_ps(take1, s1[k]));
            }
        }
        // A lane's candidates count for their own side only: the other side's
        // start values are no values of the run.
        alignas(16) float lows[4];
        alignas(16) float highs[4];
        for (int k = 0; k < 4; ++k)
        {
            _mm_store_ps(lows, s0[k]);
            _mm_store_ps(highs, s1[k]);
            for (int j = 0; j < 4; ++j)
            {
                second0 = lows[j] < second0 ? lows[j] : second0;
                second1 = highs[j] > second1 ? highs[j] : second1;
            }
        }
    }
#endif
    for (; i <= last; ++i)
        visit(run.at(i));
    secondMin = static_cast<double>(second0);
    secondMax = static_cast<double>(second1);
}

inline double largestFloat() { return static_cast<double>(FLT_MAX); }

// Domain extent of a track of frames: the last time tag (0 when empty), or
// the frame count when the track has no time tags.
inline double framesDuration(const VostTrackSt* t)
{
    if (!t->timeTags)
        return t->size;
    return t->size > 0 ? t->timeTags[t->size - 1] : 0.0;
}

// The head every record shares; `name` and `second_name` are the kind's
// interned text.
template <typename Record>
void fillHead(Record& r, const char* kind)
{
    symbol* s = gensym(kind);
    r.name = s->name;
    r.second_name = s->name;
    r.get_possible_interfaces = spectrum_get_possible_interfaces;
    r.lock_data = spectrum_lock_data;
    r.unlock_data = spectrum_unlock_data;
    r.get_default_config = spectrum_empty_default_config;
}

// The container's column name for a value position, else "<prefix> %d"
// interned.
const char* curveName(const VostTrackSt* track, int n, const char* prefix);
} // namespace spectrum_gui
