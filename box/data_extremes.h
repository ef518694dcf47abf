// The extremes of a frame track's values kept as frames come in front and
// leave at the end, so that bounds that follow the data cost what changed,
// not the whole history, at each refresh.
#pragma once

#include "trackdata/core/vost_track.h"

#include <cfloat>
#include <cmath>
#include <vector>

// The smallest and largest of some values and, next to them, the smallest
// above the smallest and the largest below the largest (FLT_MAX and -FLT_MAX
// when there is none, and never a value beyond them). NaN values are left
// out. Merging is associative, so a tree of them answers for any union.
struct ValueExtremes
{
    float low = INFINITY;
    float aboveLow = FLT_MAX;
    float high = -INFINITY;
    float belowHigh = -FLT_MAX;

    void take(float v)
    {
        if (v < low)
        {
            aboveLow = low < aboveLow ? low : aboveLow;
            low = v;
        }
        else if (low < v && v < aboveLow)
            aboveLow = v;
        if (v > high)
        {
            belowHigh = high > belowHigh ? high : belowHigh;
            high = v;
        }
        else if (high > v && v > belowHigh)
            belowHigh = v;
    }

    void merge(const ValueExtremes& o)
    {
        if (low == o.low)
            aboveLow = o.aboveLow < aboveLow ? o.aboveLow : aboveLow;
        else if (low < o.low)
            aboveLow = o.low < aboveLow ? o.low : aboveLow;
        else
        {
            aboveLow = low < o.aboveLow ? low : o.aboveLow;
            low = o.low;
        }
        if (high == o.high)
            belowHigh = o.belowHigh > belowHigh ? o.belowHigh : belowHigh;
        else if (high > o.high)
            belowHigh = o.high > belowHigh ? o.high : belowHigh;
        else
        {
            belowHigh = high > o.belowHigh ? high : o.belowHigh;
            high = o.high;
        }
    }

    static ValueExtremes of(const float* values, long long n)
    {
        ValueExtremes e;
        for (long long i = 0; i < n; ++i)
            e.take(values[i]);
        return e;
    }
};

// The extremes of every value of a track's elements, brought up to the track
// by follow: the elements inserted at the front since the last call are
// read, those past the end dropped, and after any other change (or another
// track) every element is read again. A tree over the elements, in slots
// that an element keeps from its insert to its drop, gives the whole at its
// root. Not for two threads at once; it allocates only when the track grows
// past what it held or another track comes.
class FollowedExtremes
{
public:
    // False when memory ran out: nothing is kept, the caller reads the track.
    bool follow(const VostTrackSt* track);
    const ValueExtremes& all() const { return nodes[1]; }

private:
    bool rebuild(const VostTrackSt* track);
    bool grow(long long elements);
    unsigned slotOf(long long index) const
    {
        return (static_cast<unsigned>(frontInserts) - 1u - static_cast<unsigned>(index)) &
               (leaves - 1u);
    }
    void setLeaf(long long index, const ValueExtremes& e) { nodes[leaves + slotOf(index)] = e; }
    void mergeUp(unsigned node)
    {
        nodes[node] = nodes[2 * node];
        nodes[node].merge(nodes[2 * node + 1]);
    }

    std::vector<ValueExtremes> nodes;
    unsigned leaves = 0;
    bool valid = false;
    unsigned long long serial = 0;
    int edits = 0;
    int frontInserts = 0;
    int size = 0;
    int mxRows = 0;
    int mxCols = 0;
};
