/*
 * Checks the functions that turn rows into nodes and connections, without an editor. Names are
 * first resolved to column indexes, then the bounds of the ranged columns are collected, and the
 * build reads the rows with both results; lookUp() and build() wrap these steps. A test that
 * changes a column name therefore calls lookUp() before it builds or refreshes. The fake counts
 * calls and locks, which shows that rows are read under a lock and that unneeded questions are not
 * asked.
 */
#include "editors/plots/ScatterplotModel.h"
#include "testing/editors/FakePlotRecords.h"
#include "testing/editors/MalformedText.h"

#include <gtest/gtest.h>

using namespace scatterplot;

namespace
{
struct ModelFixture : ::testing::Test
{
    FakePlotData data;
    Parameters parameters;
    ReadContext context;
    BufferModel model;

    ModelFixture()
    {
        data.columnNames = {"x", "y", "w", "h", "v"};
        context.record = fakeScatterplotRecord();
        // A pointer and not a copy: what a test changes in parameters takes effect at the next
        // build.
        context.parameters = &parameters;
        context.edgeColour = context.fillColour = context.labelColour =
            context.connectionColour = juce::Colours::darkgreen;
    }

    // The 3 is the buffer index that nodes and connections are expected to carry.
    void build() { buildBufferModel(context, &data, model, 3); }
    // Resolves names before collecting bounds, because the bounds are read through the column
    // indexes. The lock argument reaches only the name lookup.
    void lookUp(bool lock = true)
    {
        lookUpColumns(context.record, &data, nullptr, parameters, context.linkedView, lock);
        juce::Array<int> ranged;
        for (int k = 0; k < numParameters; ++k)
            if (isRanged(k))
                ranged.add(k);
        accumulateBounds(context.record, &data, nullptr, parameters, ranged, true);
    }
};

TEST_F(ModelFixture, AnObjectWithoutRowsIsAskedOnlyItsSize)
{
    build();
    EXPECT_EQ(model.nodes.size(), 0);
    // One call under one lock, which is released again: no geometry, colours or labels are
    // requested.
    EXPECT_EQ(data.calls.size(), 1u);
    EXPECT_EQ(data.callsOf("get_num_points"), 1);
    EXPECT_EQ(data.lockCount, 1);
    EXPECT_EQ(data.lockDepth, 0);
}

TEST_F(ModelFixture, NodesStandAtTheirRowsWithTheirPositions)
{
    for (int r = 0; r < 50; ++r)
        data.addRow({r * 1.5, -r * 2.0, 0, 0, 0});
    build();
    ASSERT_EQ(model.nodes.size(), 50);
    for (int r = 0; r < 50; ++r)
    {
        ASSERT_EQ(model.nodes[r]->row, r);
        EXPECT_EQ(model.nodeAtRow(r), model.nodes[r]);
        EXPECT_EQ(model.nodes[r]->x, r * 1.5);
        EXPECT_EQ(model.nodes[r]->y, -r * 2.0);
        EXPECT_EQ(model.nodes[r]->bufferIndex, 3);
    }
    EXPECT_EQ(model.nodeAtRow(50), nullptr);
    EXPECT_EQ(data.unlockedReads, 0);
    EXPECT_EQ(data.badRows, 0);
    // Reading must not take the exclusive lock.
    EXPECT_EQ(data.exclusiveLocks, 0);
    EXPECT_EQ(data.lockDepth, 0);

    // A rebuild replaces the whole model.
    data.rows.resize(10);
    build();
    EXPECT_EQ(model.nodes.size(), 10);
    EXPECT_EQ(model.nodeAtRow(20), nullptr);
}

TEST_F(ModelFixture, NegativeSizesTakeTheOtherOrTheDefaults)
{
    struct Case
    {
        double w, h, nodeW, nodeH;
    };
    // A negative size takes the other one, so (-1, 3) gives 3 by 3 and (5, -2) gives 5 by 5. With
    // both negative the node gets 0 by 0. A zero is a valid size and is kept.
    const Case table[] = {{-1, -1, 0, 0}, {-1, 3, 3, 3}, {5, -2, 5, 5}, {0, 0, 0, 0}, {2, 7, 2, 7}};
    for (const auto& c : table)
        data.addRow({0, 0, c.w, c.h, 0});
    parameters.columnName[width] = "w";
    parameters.columnName[height] = "h";
    lookUp();
    build();
    for (int r = 0; r < model.nodes.size(); ++r)
    {
        EXPECT_EQ(model.nodes[r]->width, table[r].nodeW) << r;
        EXPECT_EQ(model.nodes[r]->height, table[r].nodeH) << r;
    }

    // Unmapped sizes: the fixed-size defaults.
    parameters.columnName[width] = "width";
    parameters.columnName[height] = "height";
    // Needed again, because changing a name does not by itself change the index that the build
    // uses.
    lookUp();
    build();
    EXPECT_EQ(model.nodes[0]->width, 4.0);
    EXPECT_EQ(model.nodes[0]->height, 4.0);
}

TEST_F(ModelFixture, UnmappedColoursUseTheDefaultsWithoutAskingTheRecord)
{
    data.addRow({0, 0, 0, 0, 0});
    parameters.defaults[fillopacity] = 0.5;
    build();
    EXPECT_EQ(data.callsOf("get_point_colors"), 0);
    EXPECT_EQ(model.nodes[0]->edgeColour, juce::Colours::darkgreen);
    // The default opacity becomes the alpha of the default fill colour.
    EXPECT_EQ(model.nodes[0]->fillColour, juce::Colours::darkgreen.withAlpha(0.5f));
}

TEST_F(ModelFixture, MappedColoursAndOpacitiesComeFromTheColumns)
{
    data.addRow({0, 0, 0, 0, 0});
    data.addRow({0, 0, 0, 0, 10});
    parameters.columnName[fillcolor] = "v";
    parameters.columnName[edgeopacity] = "w";
    lookUp();
    EXPECT_EQ(parameters.ranges[fillcolor].boundsMin, 0.0);
    EXPECT_EQ(parameters.ranges[fillcolor].boundsMax, 10.0);
    build();
    EXPECT_EQ(data.callsOf("get_point_colors"), 2);
    // Hue runs against the value: the column's minimum 0 gets maxHue and its maximum 10 gets hue
    // 0.
    EXPECT_EQ(model.nodes[0]->fillColour,
              juce::Colour(static_cast<float>(maxHue), 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(model.nodes[1]->fillColour, juce::Colour(0.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(model.nodes[0]->edgeColour.getAlpha(), 0); // mapped opacity 0
}

TEST_F(ModelFixture, AConstantColumnHasBoundsWidenedByAHalf)
{
    data.addRow({0, 0, 0, 0, 7});
    data.addRow({1, 0, 0, 0, 7});
    // The indexes are set directly, so no name lookup is needed here.
    parameters.columnIndex[angle] = 4;
    parameters.columnIndex[type] = 4;
    accumulateBounds(context.record, &data, nullptr, parameters, {angle, type, edgecolor}, true);
    // Both rows hold 7, so the bounds become 7 - 0.5 and 7 + 0.5, which keeps the range from
    // having no width.
    EXPECT_EQ(parameters.ranges[angle].boundsMin, 6.5);
    EXPECT_EQ(parameters.ranges[angle].boundsMax, 7.5);
    EXPECT_EQ(parameters.ranges[edgecolor].boundsMin, 0.0); // unmapped: untouched

    // A null buffer in the list is passed over.
    updateBoundsOver(context.record, {nullptr, &data}, nullptr, parameters, type);
    EXPECT_EQ(parameters.ranges[type].boundsMin, 6.5);
    EXPECT_EQ(parameters.ranges[type].boundsMax, 7.5);
}

TEST_F(ModelFixture, ColumnLookupKeepsIndexMappedParametersAndPassesSpecialIndexes)
{
    data.specialColumns["index"] = -3;
    // "index" is resolved to the special column -3, while "-" makes y keep its index 4. A negative
    // index alone thus does not mean unmapped; that is -1, as width shows, whose name matches no
    // column.
    parameters.setColumnNames({"index", "-"}, {0, 4}, 5);
    parameters.columnName[angle] = "v";
    lookUp();
    EXPECT_EQ(parameters.columnIndex[x], -3);
    EXPECT_TRUE(parameters.mapped(x));
    EXPECT_EQ(parameters.columnIndex[y], 4);
    EXPECT_EQ(parameters.columnIndex[angle], 4);
    EXPECT_EQ(parameters.columnIndex[width], -1);
    // There is no linked view, so the connection columns are not looked up.
    EXPECT_EQ(data.callsOf("get_connection_column_indexes"), 0);
    EXPECT_EQ(data.lockDepth, 0);
}

TEST_F(ModelFixture, ConnectionsAreReadFromTheLinkedViewOnly)
{
    for (int r = 0; r < 3; ++r)
        data.addRow({double(r), 0, 0, 0, 0});
    // Each entry is a target row followed by the values of the connection columns, in the order of
    // connectionColumnNames.
    data.connections[0] = {{1, {2.0, 3.0}}, {2, {1.0, 0.5}}};
    data.connections[2] = {{0, {}}};
    data.numLinks = 1;
    data.connectionColumnNames = {"connectionstyle", "connectionopacity"};

    build(); // no linked view
    EXPECT_EQ(model.connections.size(), 0);
    EXPECT_EQ(data.callsOf("get_num_connections"), 0);

    context.linkedView = 0;
    lookUp();
    // These indexes count within the connection columns, not within the columns of the data.
    EXPECT_EQ(parameters.columnIndex[connectionstyle], 0);
    EXPECT_EQ(parameters.columnIndex[connectionopacity], 1);
    build();
    ASSERT_EQ(model.connections.size(), 3);
    ASSERT_EQ(model.nodes[0]->outgoing.size(), 2);
    const Connection& first = *model.nodes[0]->outgoing[0];
    EXPECT_EQ(first.targetRow, 1);
    EXPECT_EQ(first.sourceRow, 0);
    EXPECT_EQ(first.bufferIndex, 3);
    // Thickness, head size and weight have no connection column and so get the defaults.
    EXPECT_EQ(first.thickness, 1); // default
    EXPECT_EQ(first.headSize, 10.0);
    EXPECT_EQ(first.weight, 1.0);
    EXPECT_EQ(model.nodes[2]->outgoing[0]->targetRow, 0);

    // Connections disabled: the connection columns fall unmapped.
    data.numLinks = 0;
    lookUp();
    EXPECT_EQ(parameters.columnIndex[connectionstyle], -1);
}

TEST_F(ModelFixture, LabelsCopyTheTextAndTakeTheFontSize)
{
    data.addRow({0, 0, 0, 0, 20}, "first");
    data.addRow({0, 0, 0, 0, 30}, "second");
    data.labels.resize(1); // the second row answers a null text
    // Mapping labeltext is what makes the build read labels. Their text comes from the labels
    // passed to addRow, not from the values of column x.
    parameters.columnName[labeltext] = "x";
    lookUp();
    parameters.defaults[labelfontsize] = 16.0;
    build();
    EXPECT_EQ(model.nodes[0]->labelText, "first");
    EXPECT_EQ(model.nodes[1]->labelText, "");
    EXPECT_EQ(model.nodes[0]->labelFont.getHeight(), 16.0f);

    // The refresh measures labels 12 high whatever the default.
    refreshFonts(context, &data, model);
    EXPECT_EQ(model.nodes[0]->labelFont.getHeight(), 12.0f);

    parameters.columnName[labelfontstyle] = "w";
    data.rows[0][2] = 1;
    data.rows[1][2] = 2;
    lookUp();
    // Without a display range the column values 1 and 2 give bold and italic.
    parameters.ranges[labelfontstyle].hasDisplayRange = false;
    build();
    EXPECT_TRUE(model.nodes[0]->labelFont.isBold());
    EXPECT_TRUE(model.nodes[1]->labelFont.isItalic());
    EXPECT_EQ(data.lockDepth, 0);
}

TEST_F(ModelFixture, LabelsAreReadAsCheckedUtf8)
{
    parameters.columnName[labeltext] = "x";
    for (const MalformedText& c : malformedTexts())
    {
        SCOPED_TRACE(c.what);
        // Rows and labels are cleared together, so that row 0 is matched with the text of this
        // case and not an earlier one.
        data.rows.clear();
        data.labels.clear();
        data.addRow({0, 0, 0, 0, 20}, c.bytes);
        lookUp();
        build();
        ASSERT_EQ(model.nodes.size(), 1);
        EXPECT_EQ(model.nodes[0]->labelText, c.text);
    }
}

TEST_F(ModelFixture, ColourRefreshUpdatesNodesInPlace)
{
    data.addRow({0, 0, 0, 0, 0});
    data.addRow({0, 0, 0, 0, 10});
    build();
    Node* before = model.nodes[0];
    parameters.columnName[edgecolor] = "v";
    // Also supplies the bounds 0 to 10 that the hues are computed from.
    lookUp();
    refreshColours(context, &data, model);
    EXPECT_EQ(model.nodes[0], before);
    EXPECT_EQ(model.nodes[1]->edgeColour.getHue(), 0.0f);
    // The colour is stored in 8-bit channels, so its hue comes back only approximately.
    EXPECT_NEAR(model.nodes[0]->edgeColour.getHue(), 0.78f, 0.01f);
}

TEST_F(ModelFixture, AppendingReadsOnlyTheLastRow)
{
    data.addRow({1, 1, 0, 0, 0});
    build();
    data.addRow({2, 5, 0, 0, 0});
    // Drops the calls of the first build, so that the count below covers the append alone.
    data.clearCalls();
    EXPECT_TRUE(appendLastRow(context, &data, model, 3));
    ASSERT_EQ(model.nodes.size(), 2);
    EXPECT_EQ(model.nodeAtRow(1)->y, 5.0);
    EXPECT_EQ(data.callsOf("get_point_geometry"), 1);
    data.rows.clear();
    // With no last row to read, the call reports false and leaves the model as it was, even though
    // its nodes no longer have rows.
    EXPECT_FALSE(appendLastRow(context, &data, model, 3));
    EXPECT_EQ(model.nodes.size(), 2);
}

TEST_F(ModelFixture, ConnectionKeysSurviveARebuild)
{
    for (int r = 0; r < 3; ++r)
        data.addRow({double(r), 0, 0, 0, 0});
    data.connections[1] = {{2, {}}, {0, {}}, {2, {}}};
    data.numLinks = 1;
    context.linkedView = 0;
    build();
    // Taken before the rebuild, which replaces the connection it describes. Row 1 links to 2, 0
    // and 2 again; the ordinal counts links with the same source and target from 0, so the last
    // one gets 1.
    const ConnectionKey key = keyOf(model, *model.nodes[1]->outgoing[2]);
    EXPECT_EQ(key.ordinal, 1);
    build();
    EXPECT_EQ(findConnection(model, key), model.nodes[1]->outgoing[2]);
    data.connections[1].pop_back();
    build();
    // Only one link from row 1 to row 2 is left, with ordinal 0. The key must find nothing and not
    // settle for that one.
    EXPECT_EQ(findConnection(model, key), nullptr);
}
} // namespace
