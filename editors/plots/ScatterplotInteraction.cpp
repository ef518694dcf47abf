/*
 * Turns presses, drags, releases and the delete key into selection changes and edits of the data
 * object behind the plot. A press hit-tests connections before nodes and fills the gesture fields;
 * a drag only updates offsets or the pointer position; release writes the result through record
 * and then clears the gesture. Hit tests and rectangle selection walk the same list of buffer
 * models and share the loop geometry, in screen pixels. Freehand drawing is driven by a timer
 * instead, which adds a point at the latest pointer position on each handled tick. Changes to the
 * data are bracketed by lock_data and unlock_data.
 */
#include "editors/plots/ScatterplotEditor.h"
#include "editors/framework/core/DralUtilities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace scatterplot;

// Runs on the timer's own thread, so it touches no editor state and only posts a message. The
// pending flag set here is cleared by drawingTimerCallback; until then further ticks are dropped,
// so slow redraws cannot pile up a queue of messages.
void ScatterplotEditor::DrawingTimer::hiResTimerCallback()
{
    // One tick in flight at most; never waits for the message thread, so stopping the timer
    // from there cannot deadlock.
    if (pending.exchange(true))
        return;
    // The posted message can run after the editor is deleted. The safe pointer then yields null
    // and the tick is lost without harm, where a captured raw pointer would dangle.
    const juce::Component::SafePointer<ScatterplotEditor> target = editor;
    juce::MessageManager::callAsync([target] {
        if (ScatterplotEditor* e = target.getComponent())
            e->drawingTimerCallback();
    });
}

namespace
{
// Largest number of atoms sendLists puts in one list, counting the leading ones.
constexpr int listCapacity = 1024;

// Packs both coordinates into one word, so a reader gets x and y from the same event with a single
// load.
std::uint64_t packPosition(int x, int y)
{
    // Going through uint32 keeps a negative y from sign-extending over the x half: (-1, 2) becomes
    // 0xFFFFFFFF00000002.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32)
           | static_cast<std::uint32_t>(y);
}

// Reverses packPosition. The cast from uint32 back to int restores negative coordinates, so
// 0xFFFFFFFF becomes -1 again.
juce::Point<int> unpackPosition(std::uint64_t word)
{
    return {static_cast<int>(static_cast<std::uint32_t>(word >> 32)),
            static_cast<int>(static_cast<std::uint32_t>(word & 0xffffffffu))};
}

juce::Line<float> edgeLine(float x1, float y1, float x2, float y2) { return {x1, y1, x2, y2}; }

// The four edges of r as segments: top, left, right, bottom.
std::array<juce::Line<float>, 4> edgesOf(juce::Rectangle<int> r)
{
    const auto x = static_cast<float>(r.getX()), y = static_cast<float>(r.getY());
    const auto right = static_cast<float>(r.getRight()), bottom = static_cast<float>(r.getBottom());
    return {edgeLine(x, y, right, y), edgeLine(x, y, x, bottom), edgeLine(right, y, right, bottom),
            edgeLine(x, bottom, right, bottom)};
}

// Tests the outline against the border of r only. A path lying wholly inside r, or wholly around
// it, gives false, which is why the callers pair this with a point test.
bool crossesAnEdge(const juce::Path& path, juce::Rectangle<int> r)
{
    for (const auto& edge : edgesOf(r))
        if (path.intersectsLine(edge, 1.0f))
            return true;
    return false;
}

// Counts the right and bottom borders as inside, unlike juce::Rectangle::contains. For a rectangle
// at (0, 0) of size 10 by 10, the point (10, 10) is accepted here. A rectangle without area still
// contains its own corner.
bool containsClosed(juce::Rectangle<int> r, juce::Point<int> p)
{
    return p.x >= r.getX() && p.x <= r.getRight() && p.y >= r.getY() && p.y <= r.getBottom();
}
} // namespace

// ---- geometry shared by the hit tests and the overlays

juce::Point<double> ScatterplotEditor::drawnSize(const Node& node, double bothW, double bothH)
{
    const juce::Point<double> size = nodePixelSize(node);
    double w = size.x, h = size.y;
    if (w == 0.0 && h == 0.0)
        return {bothW, bothH};
    if (w == 0.0)
        w = h;
    else if (h == 0.0)
        h = w;
    return {w, h};
}

// True when the bounding box of a shape centred on c shows no pixel in the component. The
// comparisons are strict, so a box that just touches a border is culled: with c.x = -5 and w = 10,
// left is -10 and left + wi is 0, which is not greater than 0. An empty box or an empty component
// is culled too.
bool ScatterplotEditor::culled(juce::Point<int> c, double w, double h)
{
    const int width = getWidth(), height = getHeight();
    const int left = DralUtilities::truncateOrZero(c.x - w / 2.0),
              top = DralUtilities::truncateOrZero(c.y - h / 2.0);
    const int wi = DralUtilities::truncateOrZero(w), hi = DralUtilities::truncateOrZero(h);
    return !(top < height && left < width && left + wi > 0 && top + hi > 0 && wi > 0 && hi > 0
             && width > 0 && height > 0);
}

juce::Path ScatterplotEditor::nodeShape(juce::Point<float> c, double w, double h, double angle)
{
    juce::Path path;
    path.addEllipse(static_cast<float>(static_cast<double>(c.x) - w / 2.0),
                    static_cast<float>(static_cast<double>(c.y) - h / 2.0), static_cast<float>(w),
                    static_cast<float>(h));
    // The rotation is about c, so the centre stays put. The angle is in radians and negated below
    // because a positive JUCE rotation turns clockwise on a screen whose y axis points down.
    const double a = angle + (container->isVertical() ? 0.5 : 0.0);
    if (angle != 0.0)
        path.applyTransform(juce::AffineTransform::rotation(static_cast<float>(-a), c.x, c.y));
    return path;
}

// Three quarters of an ellipse, up and to the left of the node. JUCE measures arc angles clockwise
// from twelve o'clock, so pi to 2.5 pi runs from the bottom over the left and top to the right,
// leaving the gap towards the node. For c = (100, 100) and sizes of 40, the centre is (70, 70),
// the radii are 20 and the arc goes from (70, 90) to (90, 70).
juce::Path ScatterplotEditor::loopArc(juce::Point<int> c, double sh, double sv)
{
    juce::Path arc;
    const float pi = juce::MathConstants<float>::pi;
    arc.addArc(static_cast<float>(c.x - 0.75 * sh), static_cast<float>(c.y - 0.75 * sv),
               static_cast<float>(0.5 * sh), static_cast<float>(0.5 * sv), pi, 2.5f * pi, true);
    return arc;
}

// Measures a data size in pixels as the distance between its position and that of 0, which cancels
// the axis offset; the absolute value copes with a reversed axis. In a vertical plot the node's
// width runs along screen y, so the two dimensions and their fixed sizes swap places.
juce::Point<double> ScatterplotEditor::loopSize(const Node& node, bool withFixedSizes)
{
    const bool vertical = container->isVertical();
    double sh = std::abs(static_cast<double>(editorGetX(vertical ? node.height : node.width)
                                             - editorGetX(0.0)));
    double sv = std::abs(static_cast<double>(editorGetY(vertical ? node.width : node.height)
                                             - editorGetY(0.0)));
    if (withFixedSizes && fixedWidth)
        (vertical ? sv : sh) = shapeFixedSize(node.width, fixedwidth);
    if (withFixedSizes && fixedHeight)
        (vertical ? sh : sv) = shapeFixedSize(node.height, fixedheight);
    return {sh, sv};
}

// The editor's own model comes first, so its elements win when several buffers overlap under the
// pointer. The own data object is skipped in the loop, otherwise it would be searched twice.
juce::Array<const BufferModel*> ScatterplotEditor::searchOrder()
{
    juce::Array<const BufferModel*> models;
    models.add(&ownModel);
    if (!allBuffersVisible)
        return models;
    for (int i : shownBufferIndexes())
    {
        void* object = record->get_buffer(dataObject, dataHandle, i);
        if (object == nullptr || object == dataObject)
            continue;
        if (const BufferModel* model = getBufferModel(object))
            models.add(model);
    }
    return models;
}

// Returns (data x, data y) whatever the orientation: in a vertical plot data x is read from the
// screen's y and data y from its x.
juce::Point<double> ScatterplotEditor::dataPointAt(int px, int py)
{
    if (container->isVertical())
        return {editorGetInvY(py), editorGetInvX(px)};
    return {editorGetInvX(px), editorGetInvY(py)};
}

// Converts the tool interval to a value that startTimer accepts. The negated comparison also
// catches NaN, and the upper limit keeps the cast to int in range: 0.4 gives 1, 16.7 gives 16 and
// 2e9 gives 1000000000.
int ScatterplotEditor::toolIntervalMs()
{
    const double interval = container->getToolInterval();
    // JUCE's timers need a whole millisecond at least.
    if (!(interval >= 1.0))
        return 1;
    return interval < 1.0e9 ? static_cast<int>(interval) : 1000000000;
}

// ---- connection hit test and rectangle selection

ScatterplotEditor::Connection* ScatterplotEditor::scatterplotGetConnectionAtInBuffer(
    int x, int y, const BufferModel& model)
{
    const juce::Point<float> point(static_cast<float>(x), static_cast<float>(y));
    // The first connection closer than 4 pixels wins, in the model's order, not the nearest one. A
    // connection whose source or target row has no node is passed over.
    for (Connection* connection : model.connections)
    {
        const Node* source = model.nodeAtRow(connection->sourceRow);
        const Node* target = model.nodeAtRow(connection->targetRow);
        if (source == nullptr || target == nullptr)
            continue;
        const juce::Point<int> a = nodeCentre(*source);
        if (source == target)
        {
            const juce::Point<double> size = loopSize(*source, false);
            juce::Point<float> nearest;
            loopArc(a, size.x, size.y).getNearestPoint(point, nearest);
            if (point.getDistanceFrom(nearest) < 4.0f)
                return connection;
            continue;
        }
        const juce::Point<int> b = nodeCentre(*target);
        // The distance below is measured to an infinite line, so this box, 4 pixels larger than
        // the segment on each side, rejects points far beyond its ends.
        if (x < std::min(a.x, b.x) - 4 || x > std::max(a.x, b.x) + 4 || y < std::min(a.y, b.y) - 4
            || y > std::max(a.y, b.y) + 4)
            continue;
        double d;
        // Two different nodes can share a centre. They take this branch, which keeps the division
        // by the segment's length further down from being a division by zero.
        if (a.x == b.x)
            d = std::abs(x - a.x);
        else if (a.y == b.y)
            d = std::abs(y - a.y);
        else
        {
            const double dx = b.x - a.x, dy = b.y - a.y;
            // Cross product divided by length gives the perpendicular distance. For a = (0, 0), b
            // = (30, 40) and the point (15, 25) it is |600 - 750| / 50 = 3, a hit.
            d = std::abs(dy * (x - a.x) - dx * (y - a.y)) / std::hypot(dx, dy);
        }
        if (d < 4.0)
            return connection;
    }
    return nullptr;
}

ScatterplotEditor::Connection* ScatterplotEditor::scatterplotGetConnectionAt(int x, int y)
{
    for (const BufferModel* model : searchOrder())
        if (Connection* connection = scatterplotGetConnectionAtInBuffer(x, y, *model))
            return connection;
    return nullptr;
}

// Null is ignored, so a lookup result can be passed straight in, and a node is listed once at
// most. That matters when moving or deleting, where each entry leads to an edit.
void ScatterplotEditor::scatterplotSelectNode(Node* node)
{
    if (node != nullptr)
        selectedNodes.addIfNotAlreadyThere(node);
}

void ScatterplotEditor::scatterplotSelectConnection(Connection* connection)
{
    if (connection != nullptr)
        selectedConnections.addIfNotAlreadyThere(connection);
}

// Adds whatever touches r to the current selection and removes nothing. A node counts when its
// centre is inside or its outline crosses the border, so a rectangle drawn inside a large node but
// off its centre does not pick it.
void ScatterplotEditor::scatterplotSelectInRectByBuffer(juce::Rectangle<int> r,
                                                        const BufferModel& model)
{
    // Used only for the coarse test on nodes. A selection rectangle of zero width or height
    // intersects nothing in JUCE, and the extra 2 pixels per side give it an area; the final
    // decision is still made with r itself.
    const juce::Rectangle<int> reach = r.expanded(2);
    for (Node* node : model.nodes)
    {
        const juce::Point<int> c = nodeCentre(*node);
        if (r.contains(c))
        {
            scatterplotSelectNode(node);
            continue;
        }
        const juce::Point<double> size = nodePixelSize(*node);
        // Nodes without a size stay selectable by their edge as if they were 4 pixels across.
        const double w = size.x == 0.0 ? 4.0 : size.x, h = size.y == 0.0 ? 4.0 : size.y;
        const juce::Rectangle<double> box(c.x - w / 2.0, c.y - h / 2.0, w, h);
        if (!box.intersects(reach.toDouble()))
            continue;
        juce::Path ellipse;
        ellipse.addEllipse(box.toFloat());
        if (crossesAnEdge(ellipse, r))
            scatterplotSelectNode(node);
    }
    for (Connection* connection : model.connections)
    {
        const Node* source = model.nodeAtRow(connection->sourceRow);
        const Node* target = model.nodeAtRow(connection->targetRow);
        if (source == nullptr || target == nullptr)
            continue;
        const juce::Point<int> a = nodeCentre(*source);
        if (source == target)
        {
            const juce::Point<double> size = loopSize(*source, true);
            // A loop entirely inside r crosses no border, so one point has to stand for it. The
            // upper left corner of the node's box lies within the loop's bounds: for a node at
            // (100, 100) of size 40 it is (80, 80), while the arc spans 50 to 90.
            const juce::Point<int> corner(DralUtilities::truncateOrZero(a.x - size.x / 2.0),
                                          DralUtilities::truncateOrZero(a.y - size.y / 2.0));
            if (containsClosed(r, corner) || crossesAnEdge(loopArc(a, size.x, size.y), r))
                scatterplotSelectConnection(connection);
            continue;
        }
        const juce::Point<int> b = nodeCentre(*target);
        // The end points catch a connection that lies inside r, and the edges catch one that
        // passes through with both ends outside.
        bool hit = containsClosed(r, a) || containsClosed(r, b);
        const juce::Line<float> line(a.toFloat(), b.toFloat());
        for (const auto& edge : edgesOf(r))
            hit = hit || line.intersects(edge);
        if (hit)
            scatterplotSelectConnection(connection);
    }
}

void ScatterplotEditor::scatterplotSelectInRect(juce::Rectangle<int> r)
{
    for (const BufferModel* model : searchOrder())
        scatterplotSelectInRectByBuffer(r, *model);
}

// ---- press, drag and release

void ScatterplotEditor::resetGesture()
{
    // Ends a move, resize or connection drag. It leaves the selection, the selection rectangle and
    // the drawing flags alone; endSelecting and endDrawing take care of the latter two.
    movingSelection = false;
    moveDx = moveDy = 0;
    axisLock = axisDecided = false;
    sizeChange = false;
    connectionDrag = false;
    sourceNode = pressedNode = nullptr;
    pressOffsetX = pressOffsetY = 0.0;
}

// A pure query under the data lock: it reports whether a connection or node is hit without
// altering the selection.
bool ScatterplotEditor::clickOnData(int x, int y)
{
    record->lock_data(dataObject, dataHandle, 0);
    const bool found = scatterplotGetConnectionAt(x, y) != nullptr
                       || scatterplotGetNodeAt(x, y) != nullptr;
    record->unlock_data(dataObject, dataHandle);
    return found;
}

// Decides what the coming drag means. Shift toggles the pressed element in the selection; without
// it, pressing an unselected element replaces the selection, while pressing a selected one keeps
// the rest so that a group can be moved together.
void ScatterplotEditor::startDragging(int x, int y, int dx, int dy, bool shift, bool alt)
{
    axisLock = shift && alt;
    if (Connection* connection = scatterplotGetConnectionAt(x, y))
    {
        if (shift && selectedConnections.contains(connection))
            selectedConnections.removeFirstMatchingValue(connection);
        else
        {
            if (!shift && !selectedConnections.contains(connection))
                editorDeselectAll();
            scatterplotSelectConnection(connection);
        }
    }
    else if (Node* node = scatterplotGetNodeAt(x, y))
    {
        if (shift)
        {
            // Removing a node with shift starts no move, so a drag that follows does not shift the
            // remaining nodes.
            if (selectedNodes.contains(node))
                selectedNodes.removeFirstMatchingValue(node);
            else
            {
                scatterplotSelectNode(node);
                movingSelection = true;
                pressedNode = node;
            }
        }
        else
        {
            if (!selectedNodes.contains(node))
                editorDeselectAll();
            scatterplotSelectNode(node);
            if (alt && connectionsEnabled)
            {
                connectionDrag = true;
                sourceNode = node;
                const juce::Point<int> c = nodeCentre(*node);
                // Remembers where in the node the press landed, so that release can be located
                // from the centre. With centre (100, 50), press (103, 48) and drag (40, 10),
                // scatterplotMoveSelection looks for a target at (143, 58).
                pressOffsetX = x - c.x;
                pressOffsetY = y - c.y;
            }
            else
            {
                movingSelection = true;
                pressedNode = node;
            }
        }
    }
    else
    {
        if (!shift)
            editorDeselectAll();
        selecting = true;
        setSelectionRect(x, y, dx, dy);
    }
    requestRedraw();
}

// Starts a resize if the node under the pointer takes some size from a mapped column. sizeChange
// makes scatterplotMoveSelection write sizes instead of positions on release.
void ScatterplotEditor::commandAltInteraction(int x, int y, bool)
{
    Node* node = scatterplotGetNodeAt(x, y);
    if (node != nullptr
        && (parameters.mapped(width) || parameters.mapped(height) || parameters.mapped(fixedwidth)
            || parameters.mapped(fixedheight)))
    {
        sizeChange = true;
        if (!selectedNodes.contains(node))
            editorDeselectAll();
        scatterplotSelectNode(node);
        movingSelection = true;
        pressedNode = node;
    }
    requestRedraw();
}

// Records the offset only; the data is not written until endMovingSelection. dx and dy replace the
// earlier values, so they must be totals since the press, not steps.
void ScatterplotEditor::dragSelection(int, int, int dx, int dy, bool, bool)
{
    if (!axisLock)
    {
        moveDx = dx;
        moveDy = dy;
        return;
    }
    if (!axisDecided)
    {
        // The axis is chosen on the first drag event and kept until resetGesture. A first offset
        // of (5, -2) locks to horizontal, so a later (6, 30) moves by (6, 0); a tie goes to
        // vertical.
        lockedAxis = std::abs(dy) < std::abs(dx) ? 1 : 0;
        axisDecided = true;
    }
    moveDx = lockedAxis == 1 ? dx : 0;
    moveDy = lockedAxis == 1 ? 0 : dy;
}

void ScatterplotEditor::endSelecting()
{
    record->lock_data(dataObject, dataHandle, 0);
    scatterplotSelectInRect(selectionRect);
    record->unlock_data(dataObject, dataHandle);
    selecting = false;
    requestRedraw();
}

void ScatterplotEditor::endMovingSelection()
{
    // The reset must follow the move, which still reads connectionDrag, sizeChange and sourceNode.
    scatterplotMoveSelection(moveDx, moveDy);
    resetGesture();
    requestRedraw();
}

// Sends items to the host in lists that each repeat head, without splitting an entry. items must
// hold whole entries of perEntry atoms. With a head of 1 and 3 atoms per entry, (1024 - 1) / 3 =
// 341 entries fit, so 400 moved nodes go out as lists of 341 and 59. Without a host or items
// nothing is sent.
void ScatterplotEditor::sendLists(const juce::Array<EditorAtom>& head,
                                  const juce::Array<EditorAtom>& items, int perEntry)
{
    DralEditorListener* host = container->getDralListener();
    if (host == nullptr || items.isEmpty())
        return;
    const int view = container->getIndexOfView(this);
    const int entriesPerList = (listCapacity - head.size()) / perEntry;
    std::array<EditorAtom, listCapacity> list;
    for (int start = 0; start < items.size(); start += entriesPerList * perEntry)
    {
        int count = 0;
        for (const EditorAtom& atom : head)
            list[static_cast<size_t>(count++)] = atom;
        const int end = std::min(items.size(), start + entriesPerList * perEntry);
        for (int i = start; i < end; ++i)
            list[static_cast<size_t>(count++)] = items.getReference(i);
        host->outputChangedValues(view, count, list.data());
    }
}

// Applies a finished drag in one of three ways: relink a connection, resize the selected nodes or
// move them. The offset is in screen pixels and is added in pixel space before converting back, so
// nodes shift by the same distance on screen even where the axis is not linear.
void ScatterplotEditor::scatterplotMoveSelection(int dx, int dy)
{
    const bool vertical = container->isVertical();
    if (connectionDrag)
    {
        if (sourceNode == nullptr)
            return;
        const juce::Point<int> c = nodeCentre(*sourceNode);
        Node* target = scatterplotGetNodeAt(DralUtilities::truncateOrZero(c.x + pressOffsetX + dx),
                                            DralUtilities::truncateOrZero(c.y + pressOffsetY + dy));
        // Releasing over empty space leaves the connections as they are.
        if (target == nullptr)
            return;
        record->lock_data(dataObject, dataHandle, 0);
        record->relink_connection(dataObject, dataHandle, sourceNode->row, target->row);
        record->unlock_data(dataObject, dataHandle);
        return;
    }
    if (dx == 0 && dy == 0)
        return;
    const int xColumn = parameters.columnIndex[x], yColumn = parameters.columnIndex[y];
    if (sizeChange)
    {
        // A column that is not mapped is never written (fixed sizes are pixel sizes).
        const bool writeWidth = !fixedWidth && parameters.mapped(width);
        const bool writeHeight = !fixedHeight && parameters.mapped(height);
        for (const Node* node : selectedNodes)
        {
            double newWidth, newHeight;
            if (!vertical)
            {
                const double wpx = std::abs(editorGetX(node->width) - editorGetX(0.0));
                const double hpx = std::abs(editorGetY(node->height) - editorGetY(0.0));
                // The new size is the distance in data units from the centre to a point one old
                // size plus the drag away. At 2 pixels per unit with x = 10 and width = 5, that is
                // 20 + 10 + 6 = 36 pixels for dx = 6, or 18 units, giving a width of 8. The
                // absolute value keeps the size positive when the drag passes the centre.
                newWidth = std::abs(editorGetInvX(editorGetX(node->x) + wpx + dx) - node->x);
                newHeight = std::abs(editorGetInvY(editorGetY(node->y) + hpx + dy) - node->y);
            }
            else
            {
                // In a vertical plot the width lies along screen y, so it follows dy and the
                // height follows dx.
                const double wpx = std::abs(editorGetY(node->width) - editorGetY(0.0));
                const double hpx = std::abs(editorGetX(node->height) - editorGetX(0.0));
                newWidth = std::abs(editorGetInvY(editorGetY(node->x) + wpx + dy) - node->x);
                newHeight = std::abs(editorGetInvX(editorGetX(node->y) + hpx + dx) - node->y);
            }
            record->lock_data(dataObject, dataHandle, 0);
            if (writeWidth)
                record->set_value(dataObject, dataHandle, node->row, node->bufferIndex,
                                  parameters.columnIndex[width], newWidth);
            if (writeHeight)
                record->set_value(dataObject, dataHandle, node->row, node->bufferIndex,
                                  parameters.columnIndex[height], newHeight);
            record->unlock_data(dataObject, dataHandle);
        }
        return;
    }
    const bool writeX = parameters.mapped(x), writeY = parameters.mapped(y);
    if (!writeX && !writeY)
        return;
    juce::Array<EditorAtom> items;
    record->lock_data(dataObject, dataHandle, 0);
    for (const Node* node : selectedNodes)
    {
        double newX, newY;
        if (!vertical)
        {
            newX = editorGetInvX(editorGetX(node->x) + dx);
            newY = editorGetInvY(editorGetY(node->y) + dy);
        }
        else
        {
            newX = editorGetInvY(editorGetY(node->x) + dy);
            newY = editorGetInvX(editorGetX(node->y) + dx);
        }
        if (writeX && writeY)
            record->set_values(dataObject, dataHandle, node->row, node->bufferIndex, xColumn,
                               yColumn, newX, newY);
        else
            record->set_value(dataObject, dataHandle, node->row, node->bufferIndex,
                              writeX ? xColumn : yColumn, writeX ? newX : newY);
        // Three atoms per node, row then x then y, matching the perEntry of 3 passed to sendLists.
        // The host is called only after the data is unlocked.
        items.add(EditorAtom::fromInteger(node->row));
        items.add(EditorAtom::fromNumber(newX));
        items.add(EditorAtom::fromNumber(newY));
    }
    record->unlock_data(dataObject, dataHandle);
    sendLists({EditorAtom::fromText("set")}, items, 3);
}

// ---- adding and drawing points

void ScatterplotEditor::addToLocation(int px, int py, bool keepSelection)
{
    if (!keepSelection)
        editorDeselectAll();
    // add_point needs both columns: without them there is no place to put the point.
    if (!parameters.mapped(x) || !parameters.mapped(y))
    {
        container->refresh();
        return;
    }
    record->lock_data(dataObject, dataHandle, 0);
    const juce::Point<double> point = dataPointAt(px, py);
    record->add_point(dataObject, dataHandle, parameters.columnIndex[x], parameters.columnIndex[y],
                      point.x, point.y);
    record->unlock_data(dataObject, dataHandle);
    sendLists({EditorAtom::fromText("add")},
              {EditorAtom::fromNumber(point.x), EditorAtom::fromNumber(point.y)}, 2);
    objectChanged(DralTypes::change_type(5));
    // The last node of the own model is taken to be the new point, so this has to come after
    // objectChanged. An empty model yields null, which the selection ignores.
    scatterplotSelectNode(ownModel.nodes.getLast());
    // A positive tool interval turns the press into freehand drawing; otherwise it continues as an
    // ordinary drag from the same spot.
    if (container->getToolInterval() > 0.0)
    {
        drawing = true;
        drawingActive = true;
    }
    else
        startDragging(px, py, 0, 0, keepSelection, false);
    container->refresh();
}

void ScatterplotEditor::dragWithCommand(int px, int py, int dx, int dy)
{
    drawing = true;
    drawingActive = true;
    // Only the position is published here. The points are added by the timer ticks, so their
    // number depends on the interval and not on how many drag events arrive.
    drawingPosition = packPosition(px + dx, py + dy);
    if (drawingTimer == nullptr)
        drawingTimer = std::make_unique<DrawingTimer>(*this);
    // Restarting resets the countdown: a timer restarted on every drag event never fires.
    const int interval = toolIntervalMs();
    // A stopped timer reports an interval of 0 while toolIntervalMs returns at least 1, so this
    // test also starts the timer on the first drag of a gesture.
    if (drawingTimer->getTimerInterval() != interval)
        drawingTimer->startTimer(interval);
}

// Stopping the timer does not recall a message already posted; clearing drawingActive makes that
// late tick add nothing.
void ScatterplotEditor::endDrawing()
{
    drawing = false;
    drawingActive = false;
    if (drawingTimer != nullptr)
        drawingTimer->stopTimer();
}

void ScatterplotEditor::drawingTimerCallback()
{
    // Must happen before the early return, otherwise the flag would stay set and
    // hiResTimerCallback would post no further ticks.
    if (drawingTimer != nullptr)
        drawingTimer->pending = false;
    if (!drawingActive)
        return; // the gesture ended while this tick was on its way
    if (parameters.mapped(x) && parameters.mapped(y))
    {
        const juce::Point<int> at = unpackPosition(drawingPosition.load());
        record->lock_data(dataObject, dataHandle, 0);
        const juce::Point<double> point = dataPointAt(at.x, at.y);
        record->add_point(dataObject, dataHandle, parameters.columnIndex[x],
                          parameters.columnIndex[y], point.x, point.y);
        record->unlock_data(dataObject, dataHandle);
    }
    backgroundImageDirty = true;
    selectedNodes.clearQuick();
    appendPointToModel();
    repaint();
    if (listener != nullptr)
        listener->doAction("refresh");
    container->refresh();
    const int interval = toolIntervalMs();
    // Picks up an interval changed during the stroke. drawingActive is tested again because the
    // refresh calls above run outside code that may have ended the gesture.
    if (drawingActive && drawingTimer != nullptr && drawingTimer->getTimerInterval() != interval)
        drawingTimer->startTimer(interval);
}

// ---- deleting, keys and the readout

void ScatterplotEditor::deleteViewSelection()
{
    // Connections go first: they are identified by the rows of their two nodes, and those rows are
    // taken from the model as it was before points are removed.
    if (!selectedConnections.isEmpty())
    {
        record->lock_data(dataObject, dataHandle, 0);
        for (const Connection* connection : selectedConnections)
            record->remove_connections(dataObject, dataHandle, connection->sourceRow,
                                       connection->targetRow, connection->bufferIndex);
        record->unlock_data(dataObject, dataHandle);
        selectedConnections.clearQuick();
    }
    if (!selectedNodes.isEmpty() && allBuffersVisible)
    {
        const int buffers = record->get_num_buffers(dataObject, dataHandle);
        for (int b = 0; b < buffers; ++b)
        {
            juce::Array<int> rows;
            juce::Array<EditorAtom> items;
            // Rows are meaningful only within their buffer, so they are grouped and removed one
            // buffer at a time. A buffer without selected nodes passes a count of 0, and sendLists
            // drops its empty list.
            for (const Node* node : selectedNodes)
                if (node->bufferIndex == b)
                {
                    rows.add(node->row);
                    items.add(EditorAtom::fromInteger(node->row));
                }
            record->lock_data(dataObject, dataHandle, 0);
            record->remove_points(dataObject, dataHandle, rows.size(), rows.getRawDataPointer(), b);
            record->unlock_data(dataObject, dataHandle);
            sendLists({EditorAtom::fromText("buffer"), EditorAtom::fromInteger(b),
                       EditorAtom::fromText("delete")},
                      items, 1);
        }
        selectedNodes.clearQuick();
    }
    else if (!selectedNodes.isEmpty())
    {
        juce::Array<int> rows;
        juce::Array<EditorAtom> items;
        for (const Node* node : selectedNodes)
        {
            rows.add(node->row);
            items.add(EditorAtom::fromInteger(node->row));
        }
        // The rows are copied out before this, as the selection holds pointers to nodes. It is
        // emptied before objectChanged so that no pointer outlasts a change of the model.
        selectedNodes.clearQuick();
        record->lock_data(dataObject, dataHandle, 0);
        record->remove_points(dataObject, dataHandle, rows.size(), rows.getRawDataPointer(), -1);
        record->unlock_data(dataObject, dataHandle);
        sendLists({EditorAtom::fromText("delete")}, items, 1);
    }
    objectChanged(DralTypes::change_type(5));
    container->refresh();
}

// Delete and backspace are consumed even with nothing selected, so they do not travel on to a
// parent component; other keys do.
bool ScatterplotEditor::keyPressed(const juce::KeyPress& key)
{
    if (!key.isKeyCode(juce::KeyPress::deleteKey) && !key.isKeyCode(juce::KeyPress::backspaceKey))
        return false;
    if (!selectedNodes.isEmpty() || !selectedConnections.isEmpty())
        deleteViewSelection();
    return true;
}

bool ScatterplotEditor::changePosition(int px, int py, bool on)
{
    changingPosition = on;
    readoutX = px;
    readoutY = py;
    repaint();
    return true;
}
