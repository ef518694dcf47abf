#pragma once

#include "editors/framework/core/DralEditor.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// The spline sampling walk as first described, kept as the baseline of the benchmark: for
// every sample, a copy of the whole path in whole pixels is flattened and its segments are
// tested in order against the sample line (horizontal containers).
inline juce::Array<float> referenceSplineSamples(DralEditor& e, _dral_guiInterfaceSpline* r,
                                                 bool cubic, int n, bool invX, double from,
                                                 double to)
{
    juce::Array<float> out;
    void* o = e.getDataObject();
    void* h = e.getDataHandle();
    const int onset = e.getDataOnset();
    const int size = r->get_size(o, h);
    if (n <= 0 || size < 1)
        return out;
    auto X = [&e](double v) { return static_cast<float>(e.editorGetX(v)); };
    auto Y = [&e](double v) { return static_cast<float>(e.editorGetY(v)); };
    juce::Path path;
    double x = 0, y = 0, cx = 0, cy = 0, sx = 0, sy = 0;
    r->get_point(o, h, onset, 0, &x, &y);
    r->get_first_control_point(o, h, onset, 0, &cx, &cy);
    path.startNewSubPath(X(x), Y(y));
    for (int i = 1; i < size; ++i)
    {
        r->get_point(o, h, onset, i, &x, &y);
        if (cubic)
        {
            r->get_second_control_point(o, h, onset, i, &sx, &sy);
            path.cubicTo(X(cx), Y(cy), X(sx), Y(sy), X(x), Y(y));
        }
        else
            path.quadraticTo(X(cx), Y(cy), X(x), Y(y));
        r->get_first_control_point(o, h, onset, i, &cx, &cy);
    }
    const int startPix = e.editorGetX(from);
    const int endPix = e.editorGetX(to);
    double step = static_cast<double>(endPix - startPix);
    if (n >= 2)
        step /= (n - 1);
    for (int i = 0; i < n; ++i)
    {
        const int px = static_cast<int>(std::trunc(i * step + startPix));
        const juce::Line<float> line(static_cast<float>(px), 0.0f, static_cast<float>(px),
                                     static_cast<float>(e.getHeight() - 10));
        const juce::Path copy(path);
        juce::PathFlatteningIterator it(copy);
        juce::Point<float> p;
        bool found = false;
        while (!found && it.next())
            found = line.intersects(juce::Line<float>(it.x1, it.y1, it.x2, it.y2), p);
        if (found)
        {
            if (invX)
                out.add(static_cast<float>(e.editorGetInvX(p.x)));
            out.add(static_cast<float>(e.editorGetInvY(p.y)));
        }
        else
        {
            if (invX)
                out.add(static_cast<float>(e.editorGetInvX(px)));
            out.add(0.0f);
        }
    }
    return out;
}

// A point of a spline with its two control points, in data coordinates.
struct SplineNode
{
    double x, y, c1x, c1y, c2x, c2y;
};

// The curve through the nodes, as the tests see it: each segment (quadratic through the
// first control point of its start, or cubic through that and the second control point of
// its end) cut into `steps` straight pieces, in the curve's order, as (time, value) pairs.
inline std::vector<std::pair<double, double>> splinePolyline(const std::vector<SplineNode>& nodes,
                                                             bool cubic, int steps = 512)
{
    std::vector<std::pair<double, double>> line;
    if (nodes.empty())
        return line;
    line.emplace_back(nodes[0].x, nodes[0].y);
    for (std::size_t i = 1; i < nodes.size(); ++i)
    {
        const SplineNode& a = nodes[i - 1];
        const SplineNode& b = nodes[i];
        for (int k = 1; k <= steps; ++k)
        {
            const double t = static_cast<double>(k) / steps, u = 1.0 - t;
            if (cubic)
                line.emplace_back(
                    u * u * u * a.x + 3 * u * u * t * a.c1x + 3 * u * t * t * b.c2x + t * t * t * b.x,
                    u * u * u * a.y + 3 * u * u * t * a.c1y + 3 * u * t * t * b.c2y + t * t * t * b.y);
            else
                line.emplace_back(u * u * a.x + 2 * u * t * a.c1x + t * t * b.x,
                                  u * u * a.y + 2 * u * t * a.c1y + t * t * b.y);
        }
    }
    return line;
}

// The value where the polyline first reaches time t (within `slack` of a piece's end);
// false where it never does.
inline bool polylineValueAt(const std::vector<std::pair<double, double>>& line, double t,
                            double* value, double slack = 0.0)
{
    for (std::size_t k = 0; k < line.size(); ++k)
    {
        const auto& [x0, y0] = line[k];
        if (std::fabs(x0 - t) <= slack)
        {
            *value = y0;
            return true;
        }
        if (k + 1 == line.size())
            break;
        const auto& [x1, y1] = line[k + 1];
        if ((x0 < t && t < x1) || (x1 < t && t < x0))
        {
            *value = y0 + (y1 - y0) * (t - x0) / (x1 - x0);
            return true;
        }
    }
    return false;
}

// The lowest and highest value of the polyline over the times lo to hi; false where it has
// none there.
inline bool polylineRange(const std::vector<std::pair<double, double>>& line, double lo, double hi,
                          double* low, double* high)
{
    bool any = false;
    auto take = [&](double v)
    {
        *low = any ? std::min(*low, v) : v;
        *high = any ? std::max(*high, v) : v;
        any = true;
    };
    for (std::size_t k = 0; k < line.size(); ++k)
    {
        const auto& [x0, y0] = line[k];
        if (x0 >= lo && x0 <= hi)
            take(y0);
        if (k + 1 == line.size())
            break;
        const auto& [x1, y1] = line[k + 1];
        for (double edge : {lo, hi})
            if ((x0 < edge && edge < x1) || (x1 < edge && edge < x0))
                take(y0 + (y1 - y0) * (edge - x0) / (x1 - x0));
    }
    return any;
}
