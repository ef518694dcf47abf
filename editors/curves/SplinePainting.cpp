/*
 * Paints the curve, its points and handles, and the previews shown during a gesture. drawCurve()
 * limits itself to the points around the view and strokes either one path for the whole curve or,
 * for envelopes, one filled path per segment. It also sets pointsCrowded, which the hit test in
 * splineGetPointAt() reads later. The previews add the pending moveDeltaX and moveDeltaY to mapped
 * pixel positions and leave the record unchanged, so they must follow the same locking rules as
 * the code that finally writes the move.
 */
#include "editors/curves/SplineEditor.h"
#include "editors/framework/core/DralUtilities.h"

#include <cmath>

namespace
{
juce::Point<float> toFloat(juce::Point<int> p)
{
    return p.toFloat();
}

// Top-left corner offset of a shape of size s centred on a whole pixel.
int cornerOffset(double s)
{
    // The fraction is dropped before the integer division: size 7 gives 3, 6 gives 2 and 5 gives
    // 2.
    return static_cast<int>(s - 1.0) / 2;
}
} // namespace

void SplineEditor::paintEditorForeground(juce::Graphics& g, void* object)
{
    // Shapes 2 and 3 use square handles and 1 and 3 are envelopes; a number outside 1 to 3 draws
    // as a plain spline with circles.
    const bool circle = shape < 2 || shape > 3;
    const bool envelope = shape == 1 || shape == 3;
    drawCurve(g, object, envelope, circle);
}

void SplineEditor::drawPointMarker(juce::Graphics& g, juce::Point<int> p, bool selected,
                                   float alpha)
{
    const double d = pointDiameter;
    const int o = cornerOffset(d);
    const float fd = static_cast<float>(d);
    g.setColour(foregroundColor.withAlpha(alpha));
    g.fillEllipse(static_cast<float>(p.x - o), static_cast<float>(p.y - o), fd, fd);
    // Starting 2 pixels further out and adding 4 to the diameter keeps the ring concentric with
    // the dot.
    if (selected)
        g.drawEllipse(static_cast<float>(p.x - o - 2), static_cast<float>(p.y - o - 2), fd + 4.0f,
                      fd + 4.0f, 1.0f);
}

void SplineEditor::drawHandle(juce::Graphics& g, juce::Point<int> point, juce::Point<int> handle,
                              bool circle, bool grabbed, bool keepColour)
{
    // Previews pass true to keep the colour and opacity already set on g, which handleColour would
    // replace.
    if (!keepColour)
        g.setColour(handleColour);
    const double s = circle ? circleHandleDiameter : squareHandleSize;
    const int o = cornerOffset(s);
    const float fs = static_cast<float>(s);
    const float hx = static_cast<float>(handle.x - o), hy = static_cast<float>(handle.y - o);
    if (circle)
    {
        g.fillEllipse(hx, hy, fs, fs);
        if (grabbed)
            g.drawEllipse(hx - 2.0f, hy - 2.0f, fs + 4.0f, fs + 4.0f, 1.0f);
    }
    else
    {
        g.fillRect(hx, hy, fs, fs);
        if (grabbed)
            g.drawRect(hx - 2.0f, hy - 2.0f, fs + 4.0f, fs + 4.0f, 1.0f);
    }
    g.drawLine(juce::Line<float>(toFloat(point), toFloat(handle)), 1.0f);
}

void SplineEditor::drawCurve(juce::Graphics& g, void* object, bool envelope, bool circleHandles)
{
    drawZeroLine(g);
    const int n = pointCount(object);
    if (n < 1)
        return;
    const CurvePixelMap m = pixelMap();
    const double left = m.vertical ? editorGetInvY(0) : editorGetInvX(0);
    const double right = m.vertical ? editorGetInvY(m.height) : editorGetInvX(m.width);
    int firstVisible = -1, lastVisible = -1;
    // The search relies on times in ascending order and stops at the first point right of the
    // view. Times that are not finite are skipped, as they cannot be compared with the edges. The
    // last point is not examined, because it is the fallback for lastVisible.
    for (int k = 0; k < n - 1 && lastVisible < 0; ++k)
    {
        double x = 0.0, y = 0.0;
        readPoint(object, k, &x, &y);
        if (!DralUtilities::finiteAsFloat(x))
            continue;
        if (firstVisible < 0 && x >= left)
            firstVisible = k;
        if (x > right)
            lastVisible = k;
    }
    // With no match, drawing starts at point 0, which covers more than needed but drops no
    // segment.
    if (firstVisible < 0)
        firstVisible = 0;
    if (lastVisible < 0)
        lastVisible = n - 1;
    // One more point is taken on either side so that segments crossing the edge are drawn. With
    // times 0, 10, 20, 30, 40, 50 and a view from 12 to 28, the visible indices are 2 and 3 and
    // the drawn range is 1 to 4.
    const int first = std::max(firstVisible - 1, 0);
    const int last = lastVisible < n - 1 ? lastVisible + 1 : lastVisible;
    // Compares the marker size with the room per drawn point: diameter 6, 200 pixels and 50 points
    // give 5 > 4, so markers are left out.
    pointsCrowded = pointDiameter - 1.0 > m.domainExtent() / (last - first + 1);

    // The selection holds indices into dataObject, so its rings would be meaningless on another
    // object's points.
    const bool own = object == dataObject;
    const bool cubic = isCubic();
    const juce::Colour fg = foregroundColor;
    const juce::Colour fill = fg.withAlpha(fg.getFloatAlpha() * 0.6f);
    const float valueEdge = static_cast<float>(m.valueExtent());

    auto drawPoint = [&](int i, const Node& node)
    {
        const juce::Point<int> p = m.at(node.x, node.y);
        if (!pointsCrowded)
            drawPointMarker(g, p, own && selection.contains(i), fg.getFloatAlpha());
        const bool grabbedHere = i == selectedControlPointIndex;
        const bool isFirst = i == 0;
        const bool isLast = i == n - 1;
        // The end points lack the handle that would belong to a segment outside the curve,
        // matching the ranges in controlPointAt().
        if (!isLast)
            drawHandle(g, p, m.at(node.c1x, node.c1y), circleHandles,
                       grabbedHere && movingFirstControlPoint);
        if (cubic && !isFirst)
            drawHandle(g, p, m.at(node.c2x, node.c2y), circleHandles,
                       grabbedHere && movingSecondControlPoint);
        // drawHandle() leaves its own colour set on g, so the foreground is put back here.
        g.setColour(fg);
    };

    if (envelope)
    {
        Node a = readNode(object, first);
        for (int i = first; i < last; ++i)
        {
            const Node b = readNode(object, i + 1);
            // A segment needs two ends with finite times; otherwise it is left out and the loop
            // goes on with the next pair.
            if (DralUtilities::finiteAsFloat(a.x) && DralUtilities::finiteAsFloat(b.x))
            {
                auto at = [&](double t, double v)
                {
                    // The quadratic envelope shows values it cannot place at mid-height.
                    if (!cubic && !DralUtilities::finiteAsFloat(v))
                        return m.vertical
                                   ? juce::Point<float>(valueEdge / 2.0f,
                                                        static_cast<float>(m.y(t)))
                                   : juce::Point<float>(static_cast<float>(m.x(t)),
                                                        valueEdge / 2.0f);
                    return toFloat(m.at(t, v));
                };
                juce::Path path;
                const juce::Point<float> p0 = at(a.x, a.y), p1 = at(b.x, b.y);
                path.startNewSubPath(p0);
                if (cubic)
                    path.cubicTo(toFloat(m.at(a.c1x, a.c1y)), toFloat(m.at(b.c2x, b.c2y)), p1);
                else
                    path.quadraticTo(toFloat(m.at(a.c1x, a.c1y)), p1);
                g.setColour(fg);
                // Stroked while the path is still open, so that the sides and the base added for
                // the fill get no outline.
                g.strokePath(path, juce::PathStrokeType(1.0f));
                // Closed down to the low-value edge of the view.
                if (m.vertical)
                {
                    path.lineTo(0.0f, p1.y);
                    path.lineTo(0.0f, p0.y);
                }
                else
                {
                    path.lineTo(p1.x, valueEdge);
                    path.lineTo(p0.x, valueEdge);
                }
                path.closeSubPath();
                g.setColour(fill);
                g.fillPath(path);
            }
            drawPoint(i, a);
            // The end of one segment is the start of the next, which saves reading the node again.
            a = b;
        }
        // The loop draws the start point of a segment, so the curve's last point is still missing.
        // In the quadratic modes it has no handle and gets a marker alone, which a horizontal view
        // omits when the value is not finite.
        if (last == n - 1)
        {
            if (cubic)
                drawPoint(last, a);
            else if (!pointsCrowded && (m.vertical || DralUtilities::finiteAsFloat(a.y)))
                drawPointMarker(g, m.at(a.x, a.y), own && selection.contains(last), 0.8f);
        }
        return;
    }

    juce::Path path;
    Node a = readNode(object, first);
    path.startNewSubPath(toFloat(m.at(a.x, a.y)));
    drawPoint(first, a);
    for (int i = first + 1; i <= last; ++i)
    {
        const Node b = readNode(object, i);
        const juce::Point<float> p1 = toFloat(m.at(b.x, b.y));
        if (cubic)
            path.cubicTo(toFloat(m.at(a.c1x, a.c1y)), toFloat(m.at(b.c2x, b.c2y)), p1);
        else
            path.quadraticTo(toFloat(m.at(a.c1x, a.c1y)), p1);
        drawPoint(i, b);
        a = b;
    }
    g.setColour(fg);
    // Stroking after the loop puts the curve on top of the markers and handles.
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

// ---------------------------------------------------------------- previews

void SplineEditor::drawMovePreview(juce::Graphics& g, void* object, bool drawPoints,
                                   bool circleHandles)
{
    const int n = pointCount(object);
    if (n < 1 || selection.isEmpty())
        return;
    const CurvePixelMap m = pixelMap();
    const juce::Point<int> D(moveDeltaX, moveDeltaY);
    const bool cubic = isCubic();
    // Handles follow their point in mode 3 alone, as in pointMoved(). Mode 2 limits handle drags
    // but leaves handles in place when a point moves.
    const bool locked = mode == 3;
    auto moved = [&](int i) { return selection.contains(i); };
    // Whether the delta applies is decided per point, so a segment between a selected and an
    // unselected point stretches, while one between two selected points shows both ends shifted.
    auto pointPixel = [&](int i, const Node& node)
    { return m.at(node.x, node.y) + (moved(i) ? D : juce::Point<int>()); };
    auto firstPixel = [&](int i, const Node& node)
    { return m.at(node.c1x, node.c1y) + (locked && moved(i) ? D : juce::Point<int>()); };
    auto secondPixel = [&](int i, const Node& node)
    { return m.at(node.c2x, node.c2y) + (locked && moved(i) ? D : juce::Point<int>()); };

    for (int t : selection)
    {
        // Selected indices may exceed the number of points in this object, so they are checked
        // before reading.
        if (t < 0 || t >= n)
            continue;
        const Node node = readNode(object, t);
        const juce::Point<int> p = pointPixel(t, node);
        if (drawPoints)
        {
            const int o = cornerOffset(pointDiameter);
            const float fd = static_cast<float>(pointDiameter);
            g.fillEllipse(static_cast<float>(p.x - o), static_cast<float>(p.y - o), fd, fd);
            g.drawEllipse(static_cast<float>(p.x - o - 2), static_cast<float>(p.y - o - 2),
                          fd + 4.0f, fd + 4.0f, 1.0f);
        }
        auto handle = [&](juce::Point<int> h)
        {
            // Handles that travel along are drawn in full at their new place; those that stay put
            // need just a new line from the moved point.
            if (locked)
                drawHandle(g, p, h, circleHandles, false, true);
            else
                g.drawLine(juce::Line<float>(toFloat(p), toFloat(h)), 1.0f);
        };
        if (t != n - 1)
            handle(firstPixel(t, node));
        if (cubic && t != 0)
            handle(secondPixel(t, node));

        juce::Path path;
        auto segment = [&](int i, const Node& a, const Node& b)
        {
            path.startNewSubPath(toFloat(pointPixel(i, a)));
            if (cubic)
                path.cubicTo(toFloat(firstPixel(i, a)), toFloat(secondPixel(i + 1, b)),
                             toFloat(pointPixel(i + 1, b)));
            else
                path.quadraticTo(toFloat(firstPixel(i, a)), toFloat(pointPixel(i + 1, b)));
        };
        if (t > 0)
            segment(t - 1, readNode(object, t - 1), node);
        if (t < n - 1)
            segment(t, node, readNode(object, t + 1));
        g.strokePath(path, juce::PathStrokeType(1.0f));
    }
}

void SplineEditor::drawSplineMovingControlPoint(juce::Graphics& g, void* object)
{
    const int n = pointCount(object);
    const int k = selectedControlPointIndex;
    // The grabbed index is checked again because the data may have shrunk since the press.
    if (!isValidIndex(k, n))
        return;
    const CurvePixelMap m = pixelMap();
    const juce::Point<int> D(moveDeltaX, moveDeltaY);
    const bool circle = shape < 2 || shape > 3;
    const Node node = readNode(object, k);
    const juce::Point<int> P = m.at(node.x, node.y);
    const bool cubic = isCubic();
    // The quadratic modes shape segments with first control points only.
    const bool first = !cubic || movingFirstControlPoint;
    const juce::Point<int> H = (first ? m.at(node.c1x, node.c1y) : m.at(node.c2x, node.c2y)) + D;
    drawHandle(g, P, H, circle, true, true);

    juce::Path path;
    if (!cubic)
    {
        // Without a following point the curve ends at P itself, which avoids reading past the last
        // index.
        juce::Point<int> next = P;
        if (k < n - 1)
        {
            double x = 0.0, y = 0.0;
            readPoint(object, k + 1, &x, &y);
            next = m.at(x, y);
        }
        path.startNewSubPath(toFloat(P));
        path.quadraticTo(toFloat(H), toFloat(next));
        g.strokePath(path, juce::PathStrokeType(1.0f));
        return;
    }
    // Draws the segment that starts at the grabbed point, with c1 standing in for the stored first
    // control point; before() does the same for the segment that ends there.
    auto after = [&](juce::Point<int> c1)
    {
        if (k >= n - 1)
            return;
        const Node b = readNode(object, k + 1);
        path.startNewSubPath(toFloat(P));
        path.cubicTo(toFloat(c1), toFloat(m.at(b.c2x, b.c2y)), toFloat(m.at(b.x, b.y)));
    };
    auto before = [&](juce::Point<int> c2)
    {
        if (k < 1)
            return;
        const Node a = readNode(object, k - 1);
        path.startNewSubPath(toFloat(m.at(a.x, a.y)));
        path.cubicTo(toFloat(m.at(a.c1x, a.c1y)), toFloat(c2), toFloat(P));
    };
    if (first)
        after(H);
    else
        before(H);
    // The other handle mirrors the dragged one, so both adjoining segments change. P = (100, 50)
    // and H = (130, 40) give M = (70, 60), the position splineMoveSelectedControlPoint() computes
    // on release.
    if (mode == 3)
    {
        const juce::Point<int> M = P * 2 - H;
        drawHandle(g, P, M, circle, false, true);
        if (first)
            before(M);
        else
            after(M);
    }
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

void SplineEditor::paintGestureOverlay(juce::Graphics& g)
{
    // This test has to come first, because grabHandle() sets movingSelection too and a handle drag
    // would otherwise be shown as a point move.
    if (isControlPointGrabbed())
    {
        RecordLock lock(*this);
        drawSplineMovingControlPoint(g, dataObject);
    }
    else if (movingSelection)
    {
        RecordLock lock(*this);
        double t = 0.0, v = 0.0;
        if (getDraggingCoordinates(&t, &v))
            drawCoordinateText(g, t, v);
        // Set after the coordinate text so that it affects the preview, which draws with the
        // colour found on g.
        g.setOpacity(0.5f);
        drawMovePreview(g, dataObject, true, shape < 2 || shape > 3);
    }
    else if (changingPosition)
    {
        double t = 0.0, v = 0.0;
        if (getMovingCoordinates(&t, &v))
            drawCoordinateText(g, t, v);
    }
}
