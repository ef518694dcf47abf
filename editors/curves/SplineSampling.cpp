#include "editors/curves/SplineEditor.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cmath>
#include <numeric>
#include <vector>

namespace
{

// One segment of the curve in data coordinates (time, value), as a cubic Bezier: a
// quadratic one is raised to the cubic that draws the same curve.
struct Segment
{
    std::array<double, 4> x{}, y{};
    // Each axis over its largest magnitude: a point of the segment, a mean of these, stays
    // within the data's range, and finding a time works on numbers near 1 whatever their
    // scale.
    std::array<double, 4> nx{}, ny{};
    double xScale = 1.0, yScale = 1.0;
    // The stretches of the parameter along which the time only rises or only falls, at
    // most three, in the curve's order: their ends and the times there.
    std::size_t pieces = 0;
    std::array<double, 4> s{};
    std::array<double, 4> xs{};
    double lo = 0.0, hi = 0.0; // the times the segment covers

    static double at(const std::array<double, 4>& p, double t)
    {
        const double u = 1.0 - t;
        return u * u * u * p[0] + 3.0 * u * u * t * p[1] + 3.0 * u * t * t * p[2] +
               t * t * t * p[3];
    }

    // The derivative of the times over their scale.
    double slope(double t) const
    {
        const double u = 1.0 - t;
        return 3.0 * (u * u * (nx[1] - nx[0]) + 2.0 * u * t * (nx[2] - nx[1]) +
                      t * t * (nx[3] - nx[2]));
    }

    // False for a segment that cannot be placed (a coordinate not finite).
    bool prepare()
    {
        double largestX = 0.0, largestY = 0.0;
        for (std::size_t k = 0; k < 4; ++k)
        {
            if (!std::isfinite(x[k]) || !std::isfinite(y[k]))
                return false;
            largestX = std::max(largestX, std::fabs(x[k]));
            largestY = std::max(largestY, std::fabs(y[k]));
        }
        xScale = largestX > 0.0 ? largestX : 1.0;
        yScale = largestY > 0.0 ? largestY : 1.0;
        for (std::size_t k = 0; k < 4; ++k)
        {
            nx[k] = x[k] / xScale;
            ny[k] = y[k] / yScale;
        }
        // Where the time turns: the roots of the derivative, in Bernstein form
        // (1-t)^2 d0 + 2(1-t)t d1 + t^2 d2.
        const double d0 = nx[1] - nx[0], d1 = nx[2] - nx[1], d2 = nx[3] - nx[2];
        const double a = d0 - 2.0 * d1 + d2, b = 2.0 * (d1 - d0), c = d0;
        std::array<double, 2> turns{};
        std::size_t count = 0;
        auto keep = [&turns, &count](double t)
        {
            if (t > 0.0 && t < 1.0)
                turns[count++] = t;
        };
        if (std::fabs(a) <= 1e-12 * (std::fabs(b) + std::fabs(c)))
        {
            if (b != 0.0)
                keep(-c / b);
        }
        else
        {
            const double disc = b * b - 4.0 * a * c;
            // The form that loses no digits to cancellation; b and c both 0 leave the
            // one root 0, no turn inside.
            const double q = -0.5 * (b + std::copysign(std::sqrt(std::max(disc, 0.0)), b));
            if (disc >= 0.0 && q != 0.0)
            {
                keep(q / a);
                keep(c / q);
            }
        }
        if (count == 2 && turns[0] > turns[1])
            std::swap(turns[0], turns[1]);
        s[0] = 0.0;
        pieces = 0;
        for (std::size_t k = 0; k < count; ++k)
            if (turns[k] > s[pieces])
                s[++pieces] = turns[k];
        s[++pieces] = 1.0;
        for (std::size_t k = 0; k <= pieces; ++k)
            xs[k] = k == 0 ? x[0] : k == pieces ? x[3] : at(nx, s[k]) * xScale;
        lo = *std::min_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(pieces + 1));
        hi = *std::max_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(pieces + 1));
        return true;
    }

    // The value where the segment first reaches time t; false when it does not.
    bool valueAt(double t, double* value) const
    {
        for (std::size_t k = 0; k < pieces; ++k)
        {
            const double xa = xs[k], xb = xs[k + 1];
            if (t < std::min(xa, xb) || t > std::max(xa, xb))
                continue;
            double a = s[k], b = s[k + 1];
            const bool rising = xb >= xa;
            const double target = t / xScale;
            const double na = xa / xScale, nb = xb / xScale;
            // Newton's steps from where the chord meets the time, kept inside the stretch
            // that still holds the time, which halves where a step would leave it.
            double u = nb != na ? a + (b - a) * std::clamp((target - na) / (nb - na), 0.0, 1.0) : a;
            for (int i = 0; i < 100; ++i)
            {
                const double f = at(nx, u) - target;
                if (f == 0.0)
                    break;
                ((f < 0.0) == rising ? a : b) = u;
                double next = u - f / slope(u);
                if (!(next > a && next < b))
                    next = 0.5 * (a + b);
                if (next == u || next <= a || next >= b)
                    break;
                u = next;
            }
            *value = at(ny, u) * yScale;
            return true;
        }
        return false;
    }
};

} // namespace

juce::Array<float> SplineEditor::getSamples(int n, bool invX)
{
    const int size = pointCount();
    if (size < 1)
        return {};
    return getSamples(n, invX, pointTime(0), pointTime(size - 1));
}

// The curve is sampled itself, in data coordinates, where each sample lies along the domain:
// at a column of the view's pixels, or evenly from `from` to `to` when the view has no pixels
// to place them on. The view's height, its value bounds and the pixels of the points play no
// part. Each segment is tested only against the positions inside the times it covers, in the
// curve's order, so the first crossing along the curve wins for every position.
juce::Array<float> SplineEditor::getSamples(int n, bool invX, double from, double to)
{
    juce::Array<float> out;
    if (n <= 0 || (invX && n > INT_MAX / 2))
        return out;
    const int size = pointCount();
    if (size < 1)
        return out;

    const CurvePixelMap m = pixelMap();
    const bool pixels = m.domainExtent() >= 1 && m.domainRange != 0.0 &&
                        std::isfinite(m.domainRange) && std::isfinite(m.domainMin);
    auto timeOf = [this, &m](double u) { return m.vertical ? editorGetInvY(u) : editorGetInvX(u); };
    auto linearTime = [n, from, to](int i)
    { return n < 2 ? from : from + (to - from) * i / (n - 1); };

    // The segments, in the curve's order.
    std::vector<Segment> segments;
    segments.reserve(static_cast<size_t>(size - 1));
    {
        double x0 = 0.0, y0 = 0.0, cx = 0.0, cy = 0.0;
        readPoint(0, &x0, &y0);
        readFirst(dataObject, 0, &cx, &cy);
        const bool cubic = isCubic();
        for (int i = 1; i < size; ++i)
        {
            double x1 = 0.0, y1 = 0.0;
            readPoint(i, &x1, &y1);
            Segment g;
            if (cubic)
            {
                double sx = 0.0, sy = 0.0;
                readSecond(dataObject, i, &sx, &sy);
                g.x = {x0, cx, sx, x1};
                g.y = {y0, cy, sy, y1};
            }
            else
            {
                g.x = {x0, x0 + 2.0 / 3.0 * (cx - x0), x1 + 2.0 / 3.0 * (cx - x1), x1};
                g.y = {y0, y0 + 2.0 / 3.0 * (cy - y0), y1 + 2.0 / 3.0 * (cy - y1), y1};
            }
            if (g.prepare())
                segments.push_back(g);
            x0 = x1;
            y0 = y1;
            readFirst(dataObject, i, &cx, &cy);
        }
    }
    double spanLo = 0.0, spanHi = 0.0;
    for (size_t k = 0; k < segments.size(); ++k)
    {
        spanLo = k == 0 ? segments[k].lo : std::min(spanLo, segments[k].lo);
        spanHi = k == 0 ? segments[k].hi : std::max(spanHi, segments[k].hi);
    }

    // The time of each sample; a column holding an end of the curve samples that end.
    std::vector<double> time(static_cast<size_t>(n));
    if (pixels)
    {
        const int startPix = m.domainPixel(from);
        const int endPix = m.domainPixel(to);
        double columnStep = static_cast<double>(endPix) - static_cast<double>(startPix);
        if (n >= 2)
            columnStep /= (n - 1);
        const int spanStart = std::min(m.domainPixel(spanLo), m.domainPixel(spanHi));
        const int spanEnd = std::max(m.domainPixel(spanLo), m.domainPixel(spanHi));
        for (int i = 0; i < n; ++i)
        {
            const int c = DralUtilities::saturateToInt(
                std::trunc(static_cast<double>(i) * columnStep + startPix));
            double t = timeOf(c);
            if (!segments.empty() && c >= spanStart && c <= spanEnd)
                t = std::clamp(t, spanLo, spanHi);
            time[static_cast<size_t>(i)] = t;
        }
    }
    else
        for (int i = 0; i < n; ++i)
            time[static_cast<size_t>(i)] = linearTime(i);

    // Distinct times, ascending, each evaluated once.
    std::vector<double> times(time);
    times.erase(std::remove_if(times.begin(), times.end(),
                               [](double t) { return std::isnan(t); }),
                times.end());
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    const size_t count = times.size();
    std::vector<double> value(count, 0.0);
    std::vector<char> found(count, 0);
    // Next time not yet found, path-compressed, so found times are skipped at once.
    std::vector<size_t> nextOpen(count + 1);
    std::iota(nextOpen.begin(), nextOpen.end(), size_t{0});
    auto open = [&nextOpen](size_t j)
    {
        size_t r = j;
        while (nextOpen[r] != r)
            r = nextOpen[r];
        while (nextOpen[j] != r)
        {
            const size_t following = nextOpen[j];
            nextOpen[j] = r;
            j = following;
        }
        return r;
    };
    size_t remaining = count;
    for (size_t k = 0; k < segments.size() && remaining > 0; ++k)
    {
        const Segment& g = segments[k];
        size_t j = static_cast<size_t>(std::lower_bound(times.begin(), times.end(), g.lo) -
                                       times.begin());
        for (j = open(j); j < count && times[j] <= g.hi; j = open(j + 1))
        {
            double v = 0.0;
            if (!g.valueAt(times[j], &v))
                continue; // cannot happen inside [lo, hi]; left for a later segment
            value[j] = v;
            found[j] = 1;
            nextOpen[j] = j + 1;
            --remaining;
        }
    }

    out.ensureStorageAllocated(invX ? 2 * n : n);
    for (int i = 0; i < n; ++i)
    {
        double x = time[static_cast<size_t>(i)];
        double y = 0.0;
        if (!std::isnan(x))
        {
            const size_t j = static_cast<size_t>(
                std::lower_bound(times.begin(), times.end(), x) - times.begin());
            if (found[j] != 0)
                y = value[j];
        }
        // Never hand out a NaN or an infinity: a weight made from it would poison the sum.
        if (!std::isfinite(static_cast<float>(x)))
            x = linearTime(i);
        if (!std::isfinite(static_cast<float>(x)))
            x = 0.0;
        if (!std::isfinite(static_cast<float>(y)))
            y = 0.0;
        if (invX)
            out.add(static_cast<float>(x));
        out.add(static_cast<float>(y));
    }
    return out;
}
