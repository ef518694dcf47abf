#include "editors/plots/ScatterplotEditor.h"

#include <algorithm>
#include <cmath>

using namespace scatterplot;

juce::Array<int> ScatterplotEditor::getSelection()
{
    juce::Array<int> rows;
    for (const Node* node : selectedNodes)
        rows.add(node->row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ScatterplotEditor::setSelection(juce::Array<int> rows, bool asRanges)
{
    if (asRanges)
        return;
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
    selectionRect = {x + std::min(dx, 0), y + std::min(dy, 0), std::abs(dx), std::abs(dy)};
}

juce::Rectangle<double> ScatterplotEditor::getSelectionBounds()
{
    const juce::Rectangle<int>& r = selectionRect;
    if (container->isVertical())
    {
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
    const bool vertical = container->isVertical();
    const juce::Point<int> origin = pixelOrigin();
    for (int i = model.nodes.size(); --i >= 0;)
    {
        Node* node = model.nodes.getUnchecked(i);
        const juce::Point<int> c = nodeCentre(*node);
        const juce::Point<double> size = nodePixelSize(*node, origin);
        double w = size.x, h = size.y;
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
        // Cheap reject first: the circle around any rotation of the box, widened by the
        // tolerance.
        const double reach = std::hypot(w, h) / 2.0 + 1.0;
        if (std::abs(x - c.x) > reach || std::abs(y - c.y) > reach)
            continue;
        juce::Path path;
        path.addEllipse(static_cast<float>(c.x - w / 2.0), static_cast<float>(c.y - h / 2.0),
                        static_cast<float>(w), static_cast<float>(h));
        const double a = node->angle + (vertical ? 0.5 : 0.0);
        if (a != 0.0)
            path.applyTransform(juce::AffineTransform::rotation(
                static_cast<float>(-a), static_cast<float>(c.x), static_cast<float>(c.y)));
        if (path.contains(point, 1.0f))
            return node;
    }
    return nullptr;
}

ScatterplotEditor::Node* ScatterplotEditor::scatterplotGetNodeAt(int x, int y)
{
    if (Node* node = scatterplotGetNodeAtInBuffer(x, y, ownModel))
        return node;
    if (!allBuffersVisible)
        return nullptr;
    for (int i : shownBufferIndexes())
    {
        void* object = record->get_buffer(dataObject, dataHandle, i);
        if (object == nullptr || object == dataObject)
            continue;
        if (const BufferModel* model = getBufferModel(object))
            if (Node* node = scatterplotGetNodeAtInBuffer(x, y, *model))
                return node;
    }
    return nullptr;
}
