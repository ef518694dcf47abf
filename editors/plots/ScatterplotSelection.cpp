/*
 * Keeps the scatterplot's selection and finds the node under a pixel. Rows given from outside are
 * turned into nodes of ownModel, and selected nodes are turned back into sorted rows. The
 * rubber-band rectangle is held in pixels and converted to model values on request. Hit testing
 * goes through the buffers in searchOrder and rejects nodes by cheap distance checks before it
 * builds a shape.
 */
#include "editors/plots/ScatterplotEditor.h"

#include <algorithm>
#include <cmath>

using namespace scatterplot;

juce::Array<int> ScatterplotEditor::getSelection()
{
    juce::Array<int> rows;
    for (const Node* node : selectedNodes)
        rows.add(node->row);
    // selectedNodes holds the order of selection, so the rows need sorting.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ScatterplotEditor::setSelection(juce::Array<int> rows, bool asRanges)
{
    if (asRanges)
        return;
    // Replaces the selected nodes but leaves selectedConnections alone. Rows out of range or
    // without a node are skipped, and a repeated row counts once.
    selectedNodes.clearQuick();
    for (int row : rows)
        if (row >= 0 && row < ownModel.nodes.size())
            if (Node* node = ownModel.nodeAtRow(row))
                selectedNodes.addIfNotAlreadyThere(node);
}

void ScatterplotEditor::editorSelectAll()
{
    for (Node* node : ownModel.nodes)
        selectedNodes.addIfNotAlreadyThere(node);
    for (Connection* connection : ownModel.connections)
        selectedConnections.addIfNotAlreadyThere(connection);
}

void ScatterplotEditor::editorDeselectAll()
{
    selectedNodes.clearQuick();
    selectedConnections.clearQuick();
}

void ScatterplotEditor::setSelectionRect(int x, int y, int dx, int dy)
{
    // Dragging left or up gives negative sizes, so the corner is moved instead: x = 50 with dx =
    // -20 becomes x = 30, width 20.
    selectionRect = {x + std::min(dx, 0), y + std::min(dy, 0), std::abs(dx), std::abs(dy)};
}

juce::Rectangle<double> ScatterplotEditor::getSelectionBounds()
{
    const juce::Rectangle<int>& r = selectionRect;
    if (container->isVertical())
    {
        // In a vertical container the model's x runs along the pixel y axis, so the axes swap
        // here, as they do in the hit test.
        const double top = editorGetInvY(r.getY()), left = editorGetInvX(r.getX());
        return {top, left, editorGetInvY(r.getBottom()) - top, editorGetInvX(r.getRight()) - left};
    }
    const double left = editorGetInvX(r.getX()), top = editorGetInvY(r.getY());
    return {left, top, editorGetInvX(r.getRight()) - left, editorGetInvY(r.getBottom()) - top};
}

ScatterplotEditor::Node* ScatterplotEditor::scatterplotGetNodeAtInBuffer(int x, int y,
                                                                         const BufferModel& model)
{
    const juce::Point<float> point(static_cast<float>(x), static_cast<float>(y));
    const juce::Point<int> origin = pixelOrigin();
    const bool vertical = container->isVertical();
    // Nodes without sizes all reach as far as the default size: the values along the
    // horizontal pixel axis that can come that close (a pixel more for rounding) reject most
    // of them without mapping anything.
    const bool sizesApply = fixedWidth || fixedHeight;
    // Half the diagonal of the default box plus one pixel: 6 by 8 gives 10 / 2 + 1 = 6.
    const double defaultReach =
        std::sqrt(std::pow(std::max(parameters.defaults[fixedwidth], 4.0), 2.0)
                  + std::pow(std::max(parameters.defaults[fixedheight], 4.0), 2.0))
            / 2.0
        + 1.0;
    const double a = editorGetInvX(x - defaultReach - 1.0), b = editorGetInvX(x + defaultReach + 1.0);
    // The axis may map pixels to rising or falling values, so the two ends are put in order first.
    const double low = std::min(a, b), high = std::max(a, b);
    // Runs from the back, so of overlapping nodes the one later in the model is found.
    for (int i = model.nodes.size(); --i >= 0;)
    {
        Node* node = model.nodes.getUnchecked(i);
        if (!sizesApply && node->width == 0.0 && node->height == 0.0)
        {
            const double v = vertical ? node->y : node->x;
            if (v < low || v > high)
                continue;
        }
        const juce::Point<double> size = nodePixelSize(*node, origin, vertical);
        double w = size.x, h = size.y;
        // A size missing on both sides takes the defaults, and one missing on one side copies the
        // other: 10 by 0 is tested as 10 by 10. Both sides are then raised to at least 4 pixels.
        if (w == 0.0 && h == 0.0)
        {
            w = parameters.defaults[fixedwidth];
            h = parameters.defaults[fixedheight];
        }
        else if (w == 0.0)
            w = h;
        else if (h == 0.0)
            h = w;
        w = std::max(w, 4.0);
        h = std::max(h, 4.0);
        // Cheap reject first, one axis at a time: the circle around any rotation of the box,
        // widened by the tolerance.
        const double reach = std::sqrt(w * w + h * h) / 2.0 + 1.0;
        const int cx = editorGetX(vertical ? node->y : node->x);
        if (std::abs(x - cx) > reach)
            continue;
        const juce::Point<int> c(cx, editorGetY(vertical ? node->x : node->y));
        if (std::abs(y - c.y) > reach)
            continue;
        const juce::Path path = nodeShape(c.toFloat(), w, h, node->angle);
        if (path.contains(point, 1.0f))
            return node;
    }
    return nullptr;
}

ScatterplotEditor::Node* ScatterplotEditor::scatterplotGetNodeAt(int x, int y)
{
    // The first buffer with a hit wins, even if a later one also has a node there.
    for (const BufferModel* model : searchOrder())
        if (Node* node = scatterplotGetNodeAtInBuffer(x, y, *model))
            return node;
    return nullptr;
}
