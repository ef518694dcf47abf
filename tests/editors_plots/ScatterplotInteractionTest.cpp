/*
 * Drives the scatter plot through press, drag and release, and checks the selection, the writes
 * that reach the fake data and the lists sent to the listener. A gesture opens with startDragging,
 * commandAltInteraction or addToLocation, may be changed by dragSelection, and is written out by
 * endMovingSelection; a rubber band closes with endSelecting and drawing with endDrawing. Pointer
 * positions are mostly converted from node positions by the editor itself, so that they land on
 * the nodes. One test sends mouse events through EditTool instead of calling the editor directly.
 */
#include "editors/framework/tools/EditorTool.h"
#include "testing/editors/RecordUseCheck.h"
#include "tests/editors_plots/PlotFixture.h"

using namespace scatterplot;

namespace
{
// Bits for the mods argument of event(), joined with |. A press or drag with the main button has
// to include left.
constexpr int shift = 1, alt = 4, command = 8, left = 16;

class ScatterplotInteractionFixture : public PlotFixture
{
protected:
    // Rows at the given data positions, sizes 0 (drawn and hit as 4 x 4 ellipses).
    ScatterplotEditor& withRows(std::initializer_list<juce::Point<double>> points)
    {
        for (const auto& p : points)
            data.addRow({p.x, p.y, 0, 0, 0});
        return make();
    }

    // Pixel position of a node in the editor's own model, so make() must have run. It passes x to
    // editorGetX, which fits only a horizontal container; a vertical one needs the two values
    // swapped.
    juce::Point<int> at(int row) const
    {
        const Node* node = editor->getOwnModel().nodes[row];
        return {editor->editorGetX(node->x), editor->editorGetY(node->y)};
    }

    // Leaving out down gives a plain press at p. A negative down.x is the mark for that, so a drag
    // cannot start left of the editor.
    juce::MouseEvent event(juce::Point<int> p, int mods, juce::Point<int> down = {-1, -1})
    {
        const bool dragged = down.x >= 0;
        if (!dragged)
            down = p;
        return makeMouseEvent(editor.get(), p.toFloat(), down.toFloat(), mods, dragged);
    }

    static juce::String head(const std::vector<EditorAtom>& list) { return list.front().text; }
};

TEST_F(ScatterplotInteractionFixture, ConnectionHitWithinThreePixelsOfTheSegment)
{
    for (const auto& p : {juce::Point<double>(20, 25), {80, 25}, {20, 5}, {60, 45}})
        data.addRow({p.x, p.y, 0, 0, 0});
    data.addRow({90, 5, 20, 20, 0}); // linked to itself below
    make();
    data.numLinks = 1;
    data.connections[0] = {{1, {}}};
    data.connections[2] = {{3, {}}};
    data.connections[4] = {{4, {}}};
    editor->setParameterColumnNames({"x", "y", "w", "h"}, {});
    // The links were added after make(); with a linked view set, the model has them, in row order:
    // 0 to 1, 2 to 3 and 4 to itself.
    editor->setLinkedViewIndex(0);
    ASSERT_EQ(editor->getOwnModel().connections.size(), 3);
    // Fetched after the last setting, because a rebuild replaces the connection objects and would
    // leave these pointers dangling.
    const Connection* flat = editor->getOwnModel().connections[0];
    const Connection* slanted = editor->getOwnModel().connections[1];
    const Connection* loop = editor->getOwnModel().connections[2];
    // The loop: three quarters of a circle of radius 5 around the node box's top-left corner.
    const juce::Point<int> corner = at(4) - juce::Point<int>(10, 10);

    const juce::Point<int> a = at(0), c = at(2), d = at(3);
    // Unit normal of the slanted segment.
    const juce::Point<double> dir = (d - c).toDouble() / (d - c).toDouble().getDistanceFromOrigin();
    const juce::Point<double> normal(-dir.y, dir.x);
    // Walks along the slanted line from its start, then sideways, and rounds to whole pixels. The
    // rounding shifts the distance: 20 along and 2.6 across on this 45 degree line become the
    // offset (16, -12), which is 4 / sqrt(2) or about 2.83 pixels from the line and still a hit.
    const auto off = [&](double along, double across) {
        const juce::Point<double> p = c.toDouble() + dir * along + normal * across;
        return juce::Point<int>(juce::roundToInt(p.x), juce::roundToInt(p.y));
    };
    struct Case
    {
        const char* what;
        juce::Point<int> point;
        const Connection* expected;
    };
    // Past the end of a segment the distance counts to its end point and not to the line carried
    // on, so 5 pixels beyond is a miss. The loop is hit on its arc only: its centre is a full
    // radius of 5 away.
    const Case cases[] = {
        {"3 px above the flat line", {50, a.y - 3}, flat},
        {"4 px below the flat line", {50, a.y + 4}, nullptr},
        {"5 px beyond its end", {at(1).x + 5, a.y}, nullptr},
        {"on the slanted line", off(20.0, 0.0), slanted},
        {"3 px off the slanted line", off(20.0, 2.6), slanted},
        {"5 px off the slanted line", off(20.0, 5.0), nullptr},
        {"on the loop's arc", corner - juce::Point<int>(0, 5), loop},
        {"the loop's centre", corner, nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(editor->scatterplotGetConnectionAt(k.point.x, k.point.y), k.expected) << k.what;
}

TEST_F(ScatterplotInteractionFixture, PressSelectsTogglesAndStartsTheRightGesture)
{
    ScatterplotEditor& e = withRows({{20, 25}, {50, 25}, {80, 25}});
    // The last two arguments are the shift key and the request for a connection drag. A plain
    // press on an unselected node selects it alone and opens a move, which has to be ended before
    // the next press.
    e.startDragging(at(0).x, at(0).y, 0, 0, false, false);
    EXPECT_EQ(e.getSelection(), juce::Array<int>({0}));
    EXPECT_TRUE(e.isMovingSelection());
    EXPECT_EQ(e.getPressedNode()->row, 0);
    e.endMovingSelection();
    EXPECT_FALSE(e.isMovingSelection());

    e.startDragging(at(1).x, at(1).y, 0, 0, true, false); // shift adds and moves
    EXPECT_EQ(e.getSelection(), juce::Array<int>({0, 1}));
    EXPECT_TRUE(e.isMovingSelection());
    e.endMovingSelection();
    // This press only takes row 0 out of the selection. It opens no move, so there is none to end
    // before the rubber band starts.
    e.startDragging(at(0).x, at(0).y, 0, 0, true, false); // shift on a selected one removes it
    EXPECT_EQ(e.getSelection(), juce::Array<int>({1}));
    EXPECT_FALSE(e.isMovingSelection());

    e.startDragging(5, 5, 20, 30, false, false); // empty space: rubber band
    EXPECT_TRUE(e.isSelecting());
    EXPECT_TRUE(e.getSelection().isEmpty());
    // Spans x 10 to 60, which takes in the nodes at 20 and 50 and leaves out the one at 80.
    e.setSelectionRect(10, at(0).y - 10, 50, 20);
    e.endSelecting();
    EXPECT_FALSE(e.isSelecting());
    EXPECT_EQ(e.getSelection(), juce::Array<int>({0, 1}));
    // Only the edge of the 4 x 4 ellipse inside: still selected.
    e.editorDeselectAll();
    // The node's centre is at x 80 and its ellipse reaches to 82, so a rectangle starting at 81
    // misses the centre but touches the shape.
    e.setSelectionRect(at(2).x + 1, at(2).y - 10, 10, 20);
    e.endSelecting();
    EXPECT_EQ(e.getSelection(), juce::Array<int>({2}));
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotInteractionFixture, ShiftAltLocksTheMoveToTheFirstDraggedAxis)
{
    withRows({{20, 25}, {50, 25}});
    EditTool tool(&container, &container);
    const juce::Point<int> p = at(0);
    tool.mouseDown(event(p, left | shift | alt));
    ASSERT_TRUE(editor->isMovingSelection());
    // The first drag is wider than high, 10 against 3, so the move is locked to the horizontal
    // axis and the 3 is dropped.
    tool.mouseDrag(event(p + juce::Point<int>(10, 3), left | shift | alt, p));
    EXPECT_EQ(editor->getMoveDistance(), juce::Point<int>(10, 0));
    // Now the vertical distance is far larger, but the lock chosen by the first drag holds: only
    // the 2 across counts.
    tool.mouseDrag(event(p + juce::Point<int>(2, 30), left | shift | alt, p));
    EXPECT_EQ(editor->getMoveDistance(), juce::Point<int>(2, 0));
    tool.mouseUp(event(p + juce::Point<int>(2, 30), left | shift | alt, p));
    EXPECT_FALSE(editor->isMovingSelection());

    ASSERT_EQ(listener.changedValues.size(), 1u);
    const auto& list = listener.changedValues[0];
    // The word "set", the row, the new x and the new y.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(head(list), "set");
    EXPECT_EQ(list[1].integer, 0);
    EXPECT_DOUBLE_EQ(list[2].number, editor->editorGetInvX(p.x + 2));
    // y did not move but is written all the same, converted back from its pixel. The expected
    // value therefore takes the same way and is not simply 25.
    EXPECT_DOUBLE_EQ(list[3].number, editor->editorGetInvY(p.y));
    EXPECT_DOUBLE_EQ(data.rows[0][1], editor->editorGetInvY(p.y));
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotInteractionFixture, PlainMovesWriteEachNodeOrNothing)
{
    ScatterplotEditor& e = withRows({{20, 25}, {50, 25}, {80, 25}});
    e.editorSelectAll();
    // Pressing a node that is already selected keeps the whole selection, so all three nodes would
    // move together.
    e.startDragging(at(1).x, at(1).y, 0, 0, false, false);
    e.endMovingSelection(); // no distance: no data call, no list
    EXPECT_EQ(data.callsOf("set_values"), 0);
    EXPECT_TRUE(listener.changedValues.empty());

    container.vertical = true; // a drag downwards changes x, to the right y
    const Node* node = e.getOwnModel().nodes[1];
    const double x = node->x, y = node->y;
    // In a vertical container editorGetX takes the y value and editorGetY the x value, so the
    // press point is built with the two swapped.
    e.startDragging(e.editorGetX(y), e.editorGetY(x), 0, 0, false, false);
    e.dragSelection(0, 0, 0, 6, false, false);
    e.endMovingSelection();
    ASSERT_EQ(listener.changedValues.size(), 1u);
    // One word, then row, x and y for each of the three selected nodes.
    EXPECT_EQ(listener.changedValues[0].size(), 1u + 3u * 3u);
    EXPECT_DOUBLE_EQ(data.rows[1][0], e.editorGetInvY(e.editorGetY(x) + 6));
    EXPECT_DOUBLE_EQ(data.rows[1][1], e.editorGetInvX(e.editorGetX(y)));
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotInteractionFixture, SizeChangesWriteOnlyMappedSizeColumns)
{
    data.addRow({50, 25, 10, 6, 0});
    ScatterplotEditor& e = make();
    // Height keeps its own name, which is not among the columns, and so stays unmapped.
    e.setParameterColumnNames({"x", "y", "w"}, {}); // height not mapped
    const juce::Point<int> p = at(0);
    e.commandAltInteraction(p.x, p.y, false);
    ASSERT_TRUE(e.isChangingSize());
    // At one pixel per unit the 4 pixels across turn the width of 10 into 14. The 4 pixels down
    // would change the height, but with no column to write to they produce no call.
    e.dragSelection(0, 0, 4, 4, false, false);
    e.endMovingSelection();
    ASSERT_EQ(data.writes.size(), 1u);
    EXPECT_EQ(data.writes[0].slot, "set_value");
    EXPECT_EQ(data.writes[0].column, 2);
    EXPECT_DOUBLE_EQ(data.writes[0].value, 14.0);
    EXPECT_TRUE(listener.changedValues.empty());
    EXPECT_FALSE(e.isChangingSize());
    expectCleanRecordUse(data);

    // No size parameter mapped: no size change starts.
    e.setParameterColumnNames({"x", "y", "-", "-"}, {0, 1, -1, -1});
    e.commandAltInteraction(at(0).x, at(0).y, false);
    EXPECT_FALSE(e.isChangingSize());
    EXPECT_FALSE(e.isMovingSelection());
}

TEST_F(ScatterplotInteractionFixture, ConnectionDragRelinksToTheNodeUnderTheRelease)
{
    withRows({{20, 25}, {50, 25}});
    data.numLinks = 1;
    editor->setLinkedViewIndex(0);
    ASSERT_TRUE(editor->areConnectionsEnabled());
    const juce::Point<int> p = at(0);
    // One pixel right of the centre is still inside the 4 by 4 ellipse. The last argument turns
    // the press into a connection drag, during which isMovingSelection() is true as well.
    editor->startDragging(p.x + 1, p.y, 0, 0, false, true);
    ASSERT_TRUE(editor->isDraggingConnection());
    EXPECT_TRUE(editor->isMovingSelection());
    editor->endMovingSelection(); // no drag: the row is linked to itself
    editor->startDragging(p.x + 1, p.y, 0, 0, false, true);
    // The distance is that between the two centres, so the release keeps the one pixel offset and
    // still lands inside the second node.
    editor->dragSelection(0, 0, at(1).x - p.x, 0, false, false);
    editor->endMovingSelection();
    ASSERT_EQ(data.writes.size(), 2u);
    EXPECT_EQ(data.writes[0].slot, "relink_connection");
    // For this slot, row is the source and column holds the target row: 0 for the release without
    // a drag, 1 for the second one.
    EXPECT_EQ(data.writes[0].row, 0);
    EXPECT_EQ(data.writes[0].column, 0);
    EXPECT_EQ(data.writes[1].column, 1);
    EXPECT_TRUE(listener.changedValues.empty());
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotInteractionFixture, AddingAPointSelectsItAndDrawsOrMovesOn)
{
    ScatterplotEditor& e = withRows({{20, 25}});
    // Selected beforehand to show that the added point replaces the selection and does not join
    // it.
    e.setSelection({0}, false);
    e.addToLocation(60, 10, false);
    ASSERT_EQ(data.numPoints(), 2);
    EXPECT_DOUBLE_EQ(data.rows[1][0], e.editorGetInvX(60));
    EXPECT_DOUBLE_EQ(data.rows[1][1], e.editorGetInvY(10));
    ASSERT_EQ(listener.changedValues.size(), 1u);
    EXPECT_EQ(head(listener.changedValues[0]), "add");
    EXPECT_EQ(e.getSelection(), juce::Array<int>({1}));
    EXPECT_TRUE(e.isDrawing()); // tool interval 200
    e.endDrawing();
    EXPECT_FALSE(e.isDrawing());

    // With a tool interval of 0 the added point is not followed by drawing. It becomes the pressed
    // node of a move, which is why the test ends one.
    container.toolInterval = 0.0;
    e.addToLocation(80, 40, false);
    EXPECT_EQ(e.getSelection(), juce::Array<int>({2}));
    EXPECT_FALSE(e.isDrawing());
    ASSERT_NE(e.getPressedNode(), nullptr);
    EXPECT_EQ(e.getPressedNode()->row, 2);
    e.endMovingSelection();

    // Without an x column there is nowhere to put a point.
    e.setParameterColumnNames({"-", "y"}, {-1, 1});
    e.addToLocation(30, 30, false);
    EXPECT_EQ(data.numPoints(), 3);
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotInteractionFixture, DeletingInAllBuffersModeCallsEveryBuffer)
{
    FakePlotData other1, other2;
    other1.columnNames = other2.columnNames = data.columnNames;
    other1.addRow({30, 40, 0, 0, 0});
    other1.addRow({10, 40, 0, 0, 0});
    other2.addRow({30, 20, 0, 0, 0});
    other2.addRow({70, 20, 0, 0, 0});
    other1.bufferIndex = 1;
    other2.bufferIndex = 2;
    // All three share one list, so each buffer can reach the others.
    data.buffers = other1.buffers = other2.buffers = {&data, &other1, &other2};
    ScatterplotEditor& e = withRows({{20, 25}, {50, 25}});
    e.setAllBuffersVisible(true);
    const auto* model2 = e.getBufferModel(&other2);
    ASSERT_NE(model2, nullptr);
    // Row 1 of the third buffer. Pressed with shift, it joins row 1 of the editor's own buffer, so
    // that the selection spans two buffers.
    const juce::Point<int> p(e.editorGetX(70.0), e.editorGetY(20.0));
    e.setSelection({1}, false);
    e.startDragging(p.x, p.y, 0, 0, true, false);
    ASSERT_EQ(e.getSelectedNodes().size(), 2);
    e.endMovingSelection();
    listener.changedValues.clear();

    EXPECT_TRUE(e.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    // The second buffer is called too, with an empty row list, although nothing in it is selected.
    // The listener hears only of buffers 0 and 2, where a row goes.
    EXPECT_EQ(data.removedBuffers, std::vector<int>({0, 1, 2}));
    EXPECT_EQ(data.removedRows, std::vector<std::vector<int>>({{1}, {}, {1}}));
    ASSERT_EQ(listener.changedValues.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
    {
        const auto& list = listener.changedValues[k];
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[0].text, "buffer");
        EXPECT_EQ(list[1].integer, k == 0 ? 0 : 2);
        EXPECT_EQ(list[2].text, "delete");
        EXPECT_EQ(list[3].integer, 1);
    }
    EXPECT_TRUE(e.getSelectedNodes().isEmpty());

    // Nothing selected: the key is taken, nothing is deleted.
    data.removedRows.clear();
    EXPECT_TRUE(e.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_TRUE(data.removedRows.empty());
    EXPECT_FALSE(e.keyPressed(juce::KeyPress('a')));
}

TEST_F(ScatterplotInteractionFixture, LongListsAreSplitButEveryNodeIsWritten)
{
    for (int r = 0; r < 1100; ++r)
        data.addRow({double(10 + r % 80), double(5 + r % 40), 0, 0, 0});
    ScatterplotEditor& e = make();
    e.editorSelectAll();
    // Rows 80 apart share a position, so the press may meet any of several nodes. All are
    // selected, so the whole selection moves in each case.
    e.startDragging(at(0).x, at(0).y, 0, 0, false, false);
    e.dragSelection(0, 0, 1, 0, false, false);
    e.endMovingSelection();
    EXPECT_EQ(data.callsOf("set_values"), 1100);
    std::vector<size_t> sizes;
    for (const auto& list : listener.changedValues)
    {
        sizes.push_back(list.size());
        EXPECT_EQ(head(list), "set");
    }
    // A list holds at most 1024 atoms: the word and three per node make 341 nodes. Three full
    // lists cover 1023 nodes, and the last 77 need 1 + 231 = 232 atoms.
    EXPECT_EQ(sizes, std::vector<size_t>({1024, 1024, 1024, 1 + 3 * (1100 - 3 * 341)}));

    listener.changedValues.clear();
    e.editorSelectAll();
    e.deleteViewSelection();
    // The data gets all rows in a single call; only the listener's lists are split. A delete takes
    // one atom per row, so the first list ends at row 1022 and the second starts at 1023.
    ASSERT_EQ(data.removedRows.size(), 1u);
    EXPECT_EQ(data.removedRows[0].size(), 1100u);
    ASSERT_EQ(listener.changedValues.size(), 2u);
    EXPECT_EQ(listener.changedValues[0].size(), 1024u);
    EXPECT_EQ(listener.changedValues[1].size(), 1u + 1100u - 1023u);
    EXPECT_EQ(listener.changedValues[1][1].integer, 1023);
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotInteractionFixture, ARebuildThatRemovesThePressedNodeEndsTheGesture)
{
    ScatterplotEditor& e = withRows({{20, 25}, {50, 25}, {80, 25}});
    e.startDragging(at(2).x, at(2).y, 0, 0, false, false);
    e.dragSelection(0, 0, 5, 0, false, false);
    e.objectChanged(DralTypes::change_type(5)); // the row stays: the move goes on
    ASSERT_NE(e.getPressedNode(), nullptr);
    // The rebuild made new nodes, so the pressed node must be the new one at the same row and not
    // a pointer to the old.
    EXPECT_TRUE(e.getOwnModel().nodes.contains(const_cast<Node*>(e.getPressedNode())));
    EXPECT_TRUE(e.isMovingSelection());

    // Rows and connections are cut together, since the fake keeps one connection entry per row.
    data.rows.resize(2);
    data.connections.resize(2);
    e.objectChanged(DralTypes::change_type(5));
    EXPECT_EQ(e.getPressedNode(), nullptr);
    EXPECT_FALSE(e.isMovingSelection());
    // A late release after the gesture has ended must write nothing, and painting must cope with
    // having no pressed node.
    e.endMovingSelection();
    EXPECT_EQ(data.callsOf("set_values"), 0);
    juce::Image image(juce::Image::ARGB, 100, 50, true);
    juce::Graphics g(image);
    e.paint(g);
}

TEST_F(ScatterplotInteractionFixture, PositionReadoutFollowsThePointer)
{
    ScatterplotEditor& e = withRows({{20, 25}});
    EXPECT_FALSE(e.isChangingPosition());
    // The last argument switches the readout: true shows it, false ends it.
    EXPECT_TRUE(e.changePosition(30, 20, true));
    EXPECT_TRUE(e.isChangingPosition());
    EXPECT_EQ(e.getMovingCoordinatesString(),
              juce::String::formatted("%.7g - %.7g", e.editorGetInvX(30), e.editorGetInvY(20)));
    e.changePosition(30, 20, false);
    EXPECT_FALSE(e.isChangingPosition());
    // Key state changes are left to others and not taken by the editor.
    EXPECT_FALSE(e.keyStateChanged(true));
}
} // namespace
