#pragma once

#include "editors/framework/core/DralUtilities.h"

#include <cmath>

// Pixel maps and walks shared by the renderers of the sampled-data editors. Everything is
// computed in doubles; pixels are whole by adding 0.5 and truncating toward zero.
namespace WaveAxes
{
// Pixel coordinates handed to juce::Graphics stay well inside what its edge tables can
// hold; a huge (but finite) value lands just outside any image instead of overflowing.
constexpr double pixelLimit = DralUtilities::pixelLimit;

inline int wholePixel(double v)
{
    if (std::isnan(v))
        return 0;
    return DralUtilities::roundPixel(v < -pixelLimit ? -pixelLimit
                                                     : (v > pixelLimit ? pixelLimit : v));
}

inline int trunc(double v)
{
    return DralUtilities::saturateToInt(v);
}

inline bool finite(double v)
{
    return std::isfinite(v);
}

// Sample index <-> pixel along the domain axis: the pixel of index i is
// zoom * (length / range) * (transposition + i * step + offset).
struct IndexAxis
{
    double zoom = 1.0;
    double length = 0.0; // view extent along the domain axis, pixels
    double range = 1.0;
    double transposition = 0.0;
    double step = 1.0;
    double offset = 0.0;

    double position(double index) const
    {
        return zoom * (length / range) * (transposition + index * step + offset);
    }
    int pixel(double index) const { return wholePixel(position(index)); }
    double indexAt(double q) const
    {
        return (q / (length / range) / zoom - transposition - offset) / step;
    }
    // A zero or infinite scale or step maps nothing to a usable pixel.
    bool usable() const
    {
        const double scale = zoom * (length / range);
        return finite(scale) && scale > 0.0 && finite(step) && step != 0.0 &&
               finite(transposition) && finite(offset) && finite(indexAt(0.0)) &&
               finite(indexAt(length));
    }
};

// Value -> pixel across the domain axis. Horizontal containers put the maximum at the top
// (y = extent - extent / span * (v - min)); vertical ones at the right (x = extent / span *
// (v - min)). origin shifts the axis (a lane of a multi-lane view).
struct ValueAxis
{
    bool vertical = false;
    double extent = 0.0; // height (horizontal container) or width (vertical container)
    double min = -1.0;
    double span = 2.0;
    double origin = 0.0;

    double position(double v) const
    {
        return vertical ? origin + extent / span * (v - min)
                        : origin + extent - extent / span * (v - min);
    }
    int pixel(double v) const { return wholePixel(position(v)); }
    bool usable() const
    {
        return span != 0.0 && finite(extent / span) && finite(min) && finite(origin);
    }
    // The base edge of bars and envelopes: the bottom, or the left.
    int baseEdge() const { return vertical ? wholePixel(origin) : wholePixel(origin + extent); }
};

// The visible index range of one render call. marginBefore and marginAfter widen it by
// whole samples; first is then aligned to the block grid so that block borders stay on
// the same samples while the view scrolls.
struct WalkRange
{
    double first = 0.0;     // aligned
    double unaligned = 0.0; // before the alignment
    double last = 0.0;
    double K = 0.0; // samples per pixel
};

// singlePrecisionK keeps K as the lane renderers keep it; align false leaves first
// unaligned (their points, peaks and zero peaks).
inline WalkRange visibleRange(const IndexAxis& axis, int count, double marginBefore,
                              double marginAfter, bool align = true, bool singlePrecisionK = false)
{
    WalkRange r;
    const double a = axis.indexAt(0.0);
    const double b = axis.indexAt(axis.length);
    r.first = std::max(0.0, a - marginBefore);
    const double c = b + marginAfter < count ? b + marginAfter : count - 1.0;
    r.last = std::max(0.0, c);
    r.unaligned = r.first;
    int d = std::abs(axis.pixel(r.last) - axis.pixel(r.first));
    if (d == 0)
        d = 1;
    r.K = singlePrecisionK ? static_cast<double>(std::abs(static_cast<float>(r.last - r.first) /
                                                          static_cast<float>(d)))
                           : std::abs((r.last - r.first) / d);
    if (align && r.K > 0.0)
        r.first = r.first - std::trunc(r.first - std::trunc(r.first / r.K) * r.K);
    return r;
}

// One pixel column's block of samples per step: a running real position advances by K and
// each border is rounded, so a column holds K samples on average. The last sample of the
// data never belongs to a block: the closing block stops one sample before the end.
struct BlockWalk
{
    double K;
    int count;
    double position;
    int start;
    int end; // one past the block

    BlockWalk(double first, double samplesPerPixel, int sampleCount)
        : K(samplesPerPixel), count(sampleCount), position(first), start(trunc(first)),
          end(trunc(first + samplesPerPixel + 0.5))
    {
    }
    void advance()
    {
        start = end;
        position += K;
        end = trunc(position + K + 0.5);
    }
    bool closing() const { return end >= count; }
    int size() const { return closing() ? count - 1 - start : end - start; }
};

// Walks the columns x0 .. x1. column(v, start, n) draws one block; closing(v, start, n)
// the closing block (n may be 0 or less). With preRoll, the block under first is read
// first through pre(start, n) when it ends at or before last, and the columns then begin
// with the next block. Returns the number of columns visited.
template <typename Pre, typename Column, typename Closing>
int walkBlocks(double first, double last, double K, int count, int x0, int x1, bool preRoll,
               Pre pre, Column column, Closing closing)
{
    BlockWalk w(first, K, count);
    if (preRoll && last >= w.end)
    {
        pre(w.start, w.end - w.start);
        w.advance();
    }
    if (x0 > x1)
        return 0;
    int visited = 0;
    for (int v = x0;; ++v)
    {
        ++visited;
        if (w.closing())
        {
            closing(v, w.start, w.size());
            break;
        }
        column(v, w.start, w.end - w.start);
        w.advance();
        if (v >= x1)
            break;
    }
    return visited;
}
} // namespace WaveAxes
