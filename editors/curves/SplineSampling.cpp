#include "editors/curves/SplineEditor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <vector>

juce::Array<float> SplineEditor::getSamples(int n, bool invX)
{
    const int size = pointCount();
    if (size < 1)
        return {};
    return getSamples(n, invX, pointTime(0), pointTime(size - 1));
}

// The curve is flattened once; each flattened segment is tested only against the sample
// columns inside its span along the domain axis, in path order, so the first crossing along
// the curve wins for every column, as a walk of the whole path per sample would find.
juce::Array<float> SplineEditor::getSamples(int n, bool invX, double from, double to)
{
    juce::Array<float> out;
    if (n <= 0 || (invX && n > INT_MAX / 2))
        return out;
    const int size = pointCount();
    if (size < 1)
        return out;

    const CurvePixelMap m = pixelMap();
    // Sampling runs along the domain axis (u) and across it from the high-value edge (w),
    // the painters' axes: vertical containers are sampled along their rows.
    const int valueExtent = m.valueExtent();
    const bool usable = valueExtent >= 11 && m.domainExtent() >= 1 && m.viewRange != 0.0 &&
                        std::isfinite(m.viewRange) && m.domainRange != 0.0 &&
                        std::isfinite(m.domainRange);
    auto uw = [&m, valueExtent](double time, double value)
    {
        if (!m.vertical)
            return juce::Point<float>(static_cast<float>(m.x(time)), static_cast<float>(m.y(value)));
        return juce::Point<float>(static_cast<float>(m.y(time)),
                                  static_cast<float>(valueExtent - m.x(value)));
    };
    auto timeOf = [this, &m](double u) { return m.vertical ? editorGetInvY(u) : editorGetInvX(u); };
    auto valueOf = [this, &m, valueExtent](double w)
    { return m.vertical ? editorGetInvX(valueExtent - w) : editorGetInvY(w); };
    auto linearTime = [n, from, to](int i)
    { return n < 2 ? from : from + (to - from) * i / (n - 1); };

    const int startPix = m.domainPixel(from);
    const int endPix = m.domainPixel(to);
    double columnStep = static_cast<double>(endPix) - static_cast<double>(startPix);
    if (n >= 2)
        columnStep /= (n - 1);

    out.ensureStorageAllocated(invX ? 2 * n : n);
    auto append = [&out, invX](double x, double y)
    {
        if (invX)
            out.add(static_cast<float>(x));
        out.add(static_cast<float>(y));
    };
    if (!usable)
    {
        for (int i = 0; i < n; ++i)
            append(linearTime(i), 0.0);
        return out;
    }

    // Sample columns: monotonic in i, so the distinct ones come sorted.
    std::vector<int> column(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        column[static_cast<size_t>(i)] =
            DralUtilities::saturateToInt(std::trunc(static_cast<double>(i) * columnStep + startPix));
    std::vector<int> columns(column);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    const size_t count = columns.size();

    juce::Path path;
    {
        double x = 0.0, y = 0.0, cx = 0.0, cy = 0.0;
        readPoint(0, &x, &y);
        readFirst(dataObject, 0, &cx, &cy);
        path.startNewSubPath(uw(x, y));
        const bool cubic = isCubic();
        for (int i = 1; i < size; ++i)
        {
            readPoint(i, &x, &y);
            const juce::Point<float> control1 = uw(cx, cy);
            if (cubic)
            {
                double sx = 0.0, sy = 0.0;
                readSecond(dataObject, i, &sx, &sy);
                path.cubicTo(control1, uw(sx, sy), uw(x, y));
            }
            else
                path.quadraticTo(control1, uw(x, y));
            readFirst(dataObject, i, &cx, &cy);
        }
    }

    std::vector<juce::Point<float>> hit(count);
    std::vector<char> found(count, 0);
    // Next column not yet found, path-compressed, so found columns are skipped at once.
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
    const float lineEnd = static_cast<float>(valueExtent - 10);
    size_t remaining = count;
    juce::PathFlatteningIterator it(path);
    while (remaining > 0 && it.next())
    {
        const juce::Line<float> segment(it.x1, it.y1, it.x2, it.y2);
        const float lo = std::min(it.x1, it.x2);
        const float hi = std::max(it.x1, it.x2);
        // A little beyond the span: the intersection test rounds in float.
        const float margin = 1.0f + (std::abs(lo) + std::abs(hi)) * 1.0e-6f;
        const double first = std::floor(static_cast<double>(lo - margin));
        const double last = static_cast<double>(hi + margin);
        size_t j = static_cast<size_t>(
            std::lower_bound(columns.begin(), columns.end(), first) - columns.begin());
        for (j = open(j); j < count && columns[j] <= last; j = open(j + 1))
        {
            const float px = static_cast<float>(columns[j]);
            juce::Point<float> p;
            if (juce::Line<float>(px, 0.0f, px, lineEnd).intersects(segment, p))
            {
                hit[j] = p;
                found[j] = 1;
                nextOpen[j] = j + 1;
                --remaining;
            }
        }
    }

    for (int i = 0; i < n; ++i)
    {
        const int c = column[static_cast<size_t>(i)];
        const size_t j = static_cast<size_t>(
            std::lower_bound(columns.begin(), columns.end(), c) - columns.begin());
        double x = 0.0, y = 0.0;
        if (found[j] != 0)
        {
            x = timeOf(hit[j].x);
            y = valueOf(hit[j].y);
        }
        else
            x = timeOf(c);
        // Never hand out a NaN or an infinity: a weight made from it would poison the sum.
        if (!std::isfinite(static_cast<float>(x)))
            x = linearTime(i);
        if (!std::isfinite(static_cast<float>(y)))
            y = 0.0;
        append(x, y);
    }
    return out;
}
