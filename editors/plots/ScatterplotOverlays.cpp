/*
 * Paints the temporary marks that lie over a scatterplot and formats the coordinate readouts. The
 * marks show the selection, its shifted or resized preview during a drag, a connection being
 * drawn, and highlighted rows. Positions and sizes are worked out from the nodes at paint time,
 * and the previews add the shared drag distance moveDx and moveDy in pixels without changing the
 * model. Highlighting takes two steps: setHighlightedIndexes stores the checked rows and their
 * buffer, and the draw functions later find the nodes for them. In a vertical container the x and
 * y mappings trade places.
 */
#include "editors/plots/ScatterplotEditor.h"
#include "editors/framework/core/DralUtilities.h"

#include <cmath>

using namespace scatterplot;

namespace
{
const juce::Colour markGrey = juce::Colours::grey.withAlpha(0.5f);

juce::Rectangle<float> boxAround(double cx, double cy, double w, double h)
{
    return {static_cast<float>(cx - w / 2.0), static_cast<float>(cy - h / 2.0),
            static_cast<float>(w), static_cast<float>(h)};
}

// Seven significant digits, so 1234.56789 reads 1234.568; very large or small values switch to
// exponent form.
juce::String coordinates(double x, double y)
{
    return juce::String::formatted("%.7g - %.7g", x, y);
}
} // namespace

void ScatterplotEditor::resized()
{
    if (markImagesForNewSize())
        setPlaceholder(visible);
}

void ScatterplotEditor::drawSelection(juce::Graphics& g)
{
    for (const Node* node : selectedNodes)
    {
        const juce::Point<int> c = nodeCentre(*node);
        const juce::Point<double> size = drawnSize(*node, 4.0, 4.0);
        if (culled(c, size.x, size.y))
            continue;
        g.setColour(markGrey);
        if (node->angle == 0.0)
        {
            const juce::Rectangle<float> box = boxAround(c.x, c.y, size.x, size.y);
            g.fillEllipse(box);
            // The 3 pixel line is centred on an outline 1 pixel outside the marker, so it reaches
            // from 0.5 pixels inside the edge to 2.5 outside and stands out around the fill.
            g.drawEllipse(box.expanded(1.0f), 3.0f);
        }
        else
        {
            const juce::Path path = nodeShape(c.toFloat(), size.x, size.y, node->angle);
            g.fillPath(path);
            g.strokePath(path, juce::PathStrokeType(3.0f));
        }
    }
    for (const Connection* connection : selectedConnections)
    {
        // Connections store rows and not nodes, so both ends are looked up at paint time. One
        // whose end is not in the model, such as target -1, is left out.
        const Node* source = ownModel.nodeAtRow(connection->sourceRow);
        const Node* target = ownModel.nodeAtRow(connection->targetRow);
        if (source == nullptr || target == nullptr)
            continue;
        g.setColour(connection->colour);
        const juce::Point<int> a = nodeCentre(*source);
        if (source != target)
        {
            // Two pixels more than the connection's own thickness, so a connection of thickness 1
            // is marked with a 3 pixel line.
            g.drawArrow({a.toFloat(), nodeCentre(*target).toFloat()},
                        static_cast<float>(connection->thickness + 2), 5.0f, 10.0f);
            continue;
        }
        // Source and target are the same node here, where a straight arrow would have no length,
        // so a loop is drawn.
        const juce::Point<double> size = loopSize(*source, false);
        const juce::PathStrokeType stroke(static_cast<float>(connection->thickness + 1));
        juce::Path outline;
        stroke.createStrokeWithArrowheads(outline, loopArc(a, size.x, size.y), 5.0f, 5.0f, 1.0f,
                                          1.0f);
        // The outline is stroked once more, which thickens it: thickness 1 gives a stroke of 2, an
        // outline 2 pixels wide, and about 4 pixels once its borders are stroked too.
        g.strokePath(outline, stroke);
    }
}

void ScatterplotEditor::drawScatterplotMovingSelection(juce::Graphics& g)
{
    if (moveDx == 0 && moveDy == 0)
        return;
    for (const Node* node : selectedNodes)
    {
        const juce::Point<int> c = nodeCentre(*node) + juce::Point<int>(moveDx, moveDy);
        const juce::Point<double> size = drawnSize(*node, 4.0, 4.0);
        // An unrotated marker uses the colour already set in g, so the caller has to choose it.
        // The rotated branch sets its own inside a saved state, which gives the next ellipse the
        // caller's colour back.
        if (node->angle == 0.0)
            g.fillEllipse(boxAround(c.x, c.y, size.x, size.y));
        else
        {
            const juce::Graphics::ScopedSaveState state(g);
            g.setColour(markGrey);
            g.fillPath(nodeShape(c.toFloat(), size.x, size.y, node->angle));
        }
    }
}

void ScatterplotEditor::drawScatterplotSelectedDiametreChange(juce::Graphics& g)
{
    if (!parameters.mapped(width) && !parameters.mapped(height))
        return;
    // The drag distances swap when the container is vertical. A 10 by 6 marker dragged by 3 across
    // and -2 down becomes 13 by 4 normally and 8 by 9 when vertical. A side of zero shows as 4
    // pixels and ignores the drag.
    const bool vertical = container->isVertical();
    for (const Node* node : selectedNodes)
    {
        const juce::Point<int> c = nodeCentre(*node);
        const juce::Point<double> size = nodePixelSize(*node);
        const double w = size.x == 0.0 ? 4.0 : size.x + (vertical ? moveDy : moveDx);
        const double h = size.y == 0.0 ? 4.0 : size.y + (vertical ? moveDx : moveDy);
        if (node->angle == 0.0)
            g.fillEllipse(boxAround(c.x, c.y, w, h));
        else
        {
            const juce::Graphics::ScopedSaveState state(g);
            g.setColour(markGrey);
            g.fillPath(nodeShape(c.toFloat(), w, h, node->angle));
        }
    }
}

void ScatterplotEditor::drawScatterplotMovingConnection(juce::Graphics& g)
{
    if (sourceNode == nullptr)
        return;
    const juce::Point<int> a = nodeCentre(*sourceNode);
    // The free end of the arrow: the centre of the source, plus the press offset, plus the drag so
    // far.
    const double ex = a.x + pressOffsetX + moveDx, ey = a.y + pressOffsetY + moveDy;
    if (const Node* target = scatterplotGetNodeAt(DralUtilities::truncateOrZero(ex),
                                                  DralUtilities::truncateOrZero(ey)))
    {
        // Data sizes only: fixed sizes and zero sizes as they are.
        const bool vertical = container->isVertical();
        const auto xMap = [&](double v) { return vertical ? editorGetY(v) : editorGetX(v); };
        const auto yMap = [&](double v) { return vertical ? editorGetX(v) : editorGetY(v); };
        const juce::Point<int> c = nodeCentre(*target);
        // A length in pixels is the distance between the mapped size and mapped zero. The absolute
        // value is needed because pixels may fall as data values rise.
        g.fillEllipse(boxAround(c.x, c.y, std::abs(xMap(target->width) - xMap(0.0)),
                                std::abs(yMap(target->height) - yMap(0.0))));
    }
    // Drawn whether or not a target was hit, and after its ellipse, so the arrow stays on top.
    g.drawArrow({a.toFloat(), {static_cast<float>(ex), static_cast<float>(ey)}}, 1.0f, 5.0f,
                10.0f);
}

juce::String ScatterplotEditor::getDraggingCoordinatesString()
{
    if (pressedNode == nullptr)
        return {};
    // The drag is in pixels, so the node's data position is mapped to pixels, shifted and mapped
    // back. When vertical, data x runs along the screen's y axis and therefore takes moveDy; the
    // text still gives x first.
    if (container->isVertical())
        return coordinates(editorGetInvY(editorGetY(pressedNode->x) + moveDy),
                           editorGetInvX(editorGetX(pressedNode->y) + moveDx));
    return coordinates(editorGetInvX(editorGetX(pressedNode->x) + moveDx),
                       editorGetInvY(editorGetY(pressedNode->y) + moveDy));
}

juce::String ScatterplotEditor::getMovingCoordinatesString()
{
    return coordinates(editorGetInvX(readoutX), editorGetInvY(readoutY));
}

void ScatterplotEditor::setHighlightedIndexes(juce::Array<int> rows, int bufferIndex)
{
    void* object = record->get_buffer(dataObject, dataHandle, bufferIndex);
    // A buffer without an object counts as having no rows, so the loop below keeps none and the
    // old highlight is cleared.
    const int count = object != nullptr ? record->get_num_points(object, dataHandle) : 0;
    highlightedBuffer = bufferIndex;
    highlightedRows.clearQuick();
    // Rows outside the data and repeats are dropped: with 10 points, 3, 3, -1 and 12 leave only 3.
    // A repeat would paint the translucent mark twice and make it darker.
    for (int row : rows)
        if (row >= 0 && row < count)
            highlightedRows.addIfNotAlreadyThere(row);
}

void ScatterplotEditor::drawHighlight(juce::Graphics& g, float scale)
{
    // The container draws each view into its own image with the clip at the view's place.
    drawHighlightAt(g, scale, g.getClipBounds().getTopLeft());
}

void ScatterplotEditor::drawHighlightAt(juce::Graphics& g, float scale, juce::Point<int> origin)
{
    const juce::Colour colour = backgroundColor.overlaidWith(highlightColor).withAlpha(0.8f);
    const BufferModel* model = &ownModel;
    if (allBuffersVisible)
    {
        void* object = record->get_buffer(dataObject, dataHandle, highlightedBuffer);
        // Null for the editor's own object as well as for a missing one; in both cases the marks
        // use ownModel.
        const BufferModel* other = object != nullptr && object != dataObject
                                       ? getBufferModel(object)
                                       : nullptr;
        if (other != nullptr)
            model = other;
        // Fades what is already painted by laying the background over it, then draws the
        // highlighted buffer again on top. This has to come before the marks, or they would be
        // faded too.
        if (highlightMode == 1)
        {
            g.setColour(backgroundColor.withAlpha(buffersOpacity));
            g.fillRect(g.getClipBounds());
            if (other != nullptr)
                drawScatterplotView(g, *other);
        }
    }
    // Set only now, because the fading and redrawing above change the colour of g.
    g.setColour(colour);
    const bool vertical = container->isVertical();
    for (int row : highlightedRows)
    {
        const Node* node = model->nodeAtRow(row);
        if (node == nullptr)
            continue;
        juce::Point<int> c = nodeCentre(*node);
        const juce::Point<double> pixels = nodePixelSize(*node);
        double w = pixels.x, h = pixels.y;
        // Both sides zero take the fixed sizes; a single missing side copies the other, so 0 by 8
        // is marked as 8 by 8.
        if (w == 0.0 && h == 0.0)
        {
            w = parameters.defaults[fixedwidth];
            h = parameters.defaults[fixedheight];
        }
        else if (w <= 0.0)
            w = h;
        else if (h <= 0.0)
            h = w;
        // Only the vertical layout is shifted before the culling test. The other one is tested at
        // its unscaled place and gets origin and scale afterwards.
        if (vertical)
            c += origin;
        if (culled(c, w, h))
            continue;
        if (vertical)
        {
            if (node->angle == 0.0)
            {
                const juce::Rectangle<float> box = boxAround(c.x, c.y, w, h);
                g.fillEllipse(box);
                g.drawEllipse(box.expanded(1.0f), 3.0f);
            }
            else
            {
                const juce::Path path = nodeShape(c.toFloat(), w, h, node->angle);
                g.fillPath(path);
                g.strokePath(path, juce::PathStrokeType(3.0f));
            }
            continue;
        }
        // The scale applies to the position inside the view and not to origin. With origin 10,
        // centre 101 and scale 0.5 the result is 60.5, cut to 60.
        const int cx = DralUtilities::truncateOrZero(origin.x + c.x * static_cast<double>(scale));
        const int cy = DralUtilities::truncateOrZero(origin.y + c.y * static_cast<double>(scale));
        const int ws = DralUtilities::truncateOrZero(w * static_cast<double>(scale)),
                  hs = DralUtilities::truncateOrZero(h * static_cast<double>(scale));
        // ws / 2 is an integer division: a width of 7 at centre 60 starts at 57.
        const juce::Rectangle<float> box(static_cast<float>(cx - ws / 2), static_cast<float>(cy - hs / 2),
                                         static_cast<float>(ws), static_cast<float>(hs));
        if (node->angle == 0.0)
        {
            g.fillEllipse(box);
            g.drawEllipse(box.expanded(1.0f), 3.0f);
        }
        else
        {
            juce::Path path;
            path.addEllipse(box);
            // JUCE turns clockwise for positive radians, as y points down, so the minus sign makes
            // a positive angle turn anticlockwise on screen.
            path.applyTransform(juce::AffineTransform::rotation(
                static_cast<float>(-node->angle), static_cast<float>(cx), static_cast<float>(cy)));
            g.fillPath(path);
            g.strokePath(path, juce::PathStrokeType(3.0f));
        }
    }
}
