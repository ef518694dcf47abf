#pragma once

#include "editors/framework/core/DralEditor.h"

#include <cmath>

// The spline sampling walk as first described, kept as the baseline of the tests and the
// benchmark: for every sample, a copy of the whole path is flattened and its segments are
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
