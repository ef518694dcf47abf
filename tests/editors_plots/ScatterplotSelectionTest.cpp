/*
 * Checks which nodes and connections of a scatterplot are selected, and which node lies under a
 * pixel. Selection is set by row or by selecting everything, and must survive a rebuild of the
 * model, which replaces the node and connection objects. Hit tests use the drawn size and angle of
 * a node, so those tests map the width and height columns first.
 */
#include "tests/editors_plots/PlotFixture.h"

using namespace scatterplot;

namespace
{
using ScatterplotSelectionFixture = PlotFixture;

TEST_F(ScatterplotSelectionFixture, SetSelectionSkipsRowsWithoutNodes)
{
    for (int r = 0; r < 8; ++r)
        data.addRow({double(r * 10), 10, 0, 0, 0});
    ScatterplotEditor& e = make();
    // -1 and 99 have no node and the second 5 is a duplicate. The result is in row order, not in
    // the order given.
    e.setSelection({5, -1, 99, 2, 5}, false);
    EXPECT_EQ(e.getSelection(), juce::Array<int>({2, 5}));
    e.setSelection({1}, true); // ranges: ignored
    EXPECT_EQ(e.getSelection(), juce::Array<int>({2, 5}));
    e.editorSelectAll();
    EXPECT_EQ(e.getSelection().size(), 8);
    e.editorDeselectAll();
    EXPECT_TRUE(e.getSelection().isEmpty());
}

TEST_F(ScatterplotSelectionFixture, ARebuildKeepsTheSelectedRowsThatRemain)
{
    for (int r = 0; r < 8; ++r)
        data.addRow({double(r * 10), 10, 0, 0, 0});
    data.connections[1] = {{6, {}}};
    data.numLinks = 1;
    ScatterplotEditor& e = make();
    e.setLinkedViewIndex(0);
    e.editorSelectAll();
    ASSERT_EQ(e.getSelectedConnections().size(), 1);
    e.setSelection({7, 1, 4}, false);
    // Row 7 disappears with the resize, so only 1 and 4 of the selected rows remain. The
    // connections are cut to the same length to stay parallel to the rows.
    data.rows.resize(5);
    data.connections.resize(5);
    data.connections[1].clear();
    e.objectChanged(DralTypes::change_type(5));
    EXPECT_EQ(e.getSelection(), juce::Array<int>({1, 4}));
    // The selection must point into the rebuilt model; a pointer kept from before would refer to a
    // node that is no longer part of it.
    for (const Node* node : e.getSelectedNodes())
        EXPECT_TRUE(e.getOwnModel().nodes.contains(const_cast<Node*>(node)));
    EXPECT_TRUE(e.getSelectedConnections().isEmpty()); // the connection is gone

    data.connections[1] = {{3, {}}};
    e.objectChanged(DralTypes::change_type(5));
    e.editorSelectAll();
    // Rebuilds with the connection still present: it stays selected, but as the new model's
    // object.
    e.objectChanged(DralTypes::change_type(5));
    ASSERT_EQ(e.getSelectedConnections().size(), 1);
    EXPECT_TRUE(e.getOwnModel().connections.contains(e.getSelectedConnections()[0]));
}

TEST_F(ScatterplotSelectionFixture, OverlappingNodesHitTheHigherRow)
{
    data.addRow({50, 25, 10, 10, 0});
    data.addRow({52, 25, 10, 10, 0});
    ScatterplotEditor& e = make();
    e.setParameterColumnNames({"x", "y", "w", "h"}, {});
    const int y = e.editorGetY(25.0);
    ASSERT_NE(e.scatterplotGetNodeAt(51, y), nullptr);
    // The nodes span about 45 to 55 and 47 to 57. Pixel 51 is inside both and the higher row wins,
    // while 46 is inside the first alone.
    EXPECT_EQ(e.scatterplotGetNodeAt(51, y)->row, 1);
    EXPECT_EQ(e.scatterplotGetNodeAt(46, y)->row, 0);
    EXPECT_EQ(e.scatterplotGetNodeAt(80, y), nullptr);
}

TEST_F(ScatterplotSelectionFixture, RotatedNodesAreHitAlongTheirTurnedShape)
{
    data.addRow({50, 25, 30, 4, 0});
    ScatterplotEditor& e = make();
    e.setParameterColumnNames({"x", "y", "w", "h"}, {});
    const int y = e.editorGetY(25.0);
    // Pixel 62 is 12 from the centre, within half the width of 15, whereas 12 pixels up is far
    // beyond half the height of 2.
    EXPECT_NE(e.scatterplotGetNodeAt(62, y), nullptr); // lying: 30 wide
    EXPECT_EQ(e.scatterplotGetNodeAt(50, y - 12), nullptr);

    // The angle is in radians. A quarter turn swaps the two results above.
    e.setParameterDefault("angle", juce::MathConstants<double>::halfPi);
    ASSERT_DOUBLE_EQ(e.getOwnModel().nodes[0]->angle, juce::MathConstants<double>::halfPi);
    EXPECT_NE(e.scatterplotGetNodeAt(50, y - 12), nullptr); // turned upright
    EXPECT_EQ(e.scatterplotGetNodeAt(62, y), nullptr);
}

TEST_F(ScatterplotSelectionFixture, SelectionBoundsWithNegativeHeight)
{
    ScatterplotEditor& e = make();
    // A negative size means the drag went left and up from (60, 40), so the left edge is 60 - 20 =
    // 40 and the width comes out positive.
    e.setSelectionRect(60, 40, -20, -30);
    const juce::Rectangle<double> b = e.getSelectionBounds();
    EXPECT_DOUBLE_EQ(b.getX(), e.editorGetInvX(40));
    EXPECT_DOUBLE_EQ(b.getWidth(), e.editorGetInvX(60) - e.editorGetInvX(40));
    EXPECT_LE(b.getHeight(), 0.0); // values grow upwards
}
} // namespace
