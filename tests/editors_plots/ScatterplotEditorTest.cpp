/*
 * Checks the scatter plot editor through direct calls, without mouse gestures: its configuration
 * text, column mapping, extents, display ranges, colours, buffers and axis steps. A test fills the
 * fake data, creates an editor with make(), changes a setting and reads the result back from the
 * editor or from the model it built. Rows written straight into the fake after that are announced
 * with objectChanged where the editor has to refresh a stored result.
 */
#include "editors/plots/PlotEditors.h"
#include "editors/plots/ScatterplotEditor.h"
#include "editors/framework/container/EditorFactoryTable.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakePlotRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/RecordUseCheck.h"

#include <gtest/gtest.h>

#include <memory>

using namespace scatterplot;

namespace
{
// Fixture whose columns a to e match none of the parameters' own names, so x, y and the rest start
// unmapped until a test maps them or renames the columns. View bounds are also left to the test.
class ScatterplotFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.listener = &listener;
        data.columnNames = {"a", "b", "c", "d", "e"};
        data.buffers = {&data};
    }

    ScatterplotEditor& make(int w = 100, int h = 50)
    {
        editor.reset(createScatterplotEditor(&data, nullptr, fakeScatterplotRecord(), &container,
                                             &listener));
        editor->setSize(w, h);
        container.views.add(editor.get());
        return *editor;
    }

    FakeContainer container;
    RecordingListener listener;
    FakePlotData data;
    // Destroyed before the members above it, which it holds pointers to.
    std::unique_ptr<ScatterplotEditor> editor;
};

TEST_F(ScatterplotFixture, RegistersUnderItsInterfaceName)
{
    registerPlotEditors();
    EXPECT_NE(EditorFactoryTable::find("scatterplot"), nullptr);
}

TEST_F(ScatterplotFixture, ConstructionBuildsTheModelAndNamesTheView)
{
    data.addRow({1, 2, 0, 0, 0});
    data.addRow({3, 4, 0, 0, 0});
    ScatterplotEditor& e = make();
    EXPECT_EQ(e.getInterfaceName(), "scatterplot");
    EXPECT_EQ(e.getViewName(), "scatterplot");
    ASSERT_EQ(e.getOwnModel().nodes.size(), 2);
    // Default column names "x" and "y" are not among the data's: both unmapped.
    EXPECT_EQ(e.getParameterColumnIndexes()[0], -1);
    EXPECT_EQ(e.getConfigAsString(), "interface scatterplot, " + e.getBasicConfigAsString());
    // With no default fill hue set, the fill falls back to the foreground colour.
    EXPECT_EQ(e.getDefaultFillColour(), e.getForegroundColor());
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotFixture, ColumnNamesMapByNameAndByIndex)
{
    data.addRow({1, 2, 3, 4, 5});
    ScatterplotEditor& e = make();
    // A name wins over its index: "a" gives x column 0 and the 7 is ignored. A "-" hands over to
    // the index, so y gets 2, and the 99 for width is limited to 4, the last of five columns.
    e.setParameterColumnNames({"a", "-", "-"}, {7, 2, 99});
    const juce::Array<int> indexes = e.getParameterColumnIndexes();
    EXPECT_EQ(indexes[x], 0);
    EXPECT_EQ(indexes[y], 2);
    EXPECT_EQ(indexes[width], 4);
    EXPECT_EQ(e.getOwnModel().nodes[0]->y, 3.0);
    // The text keeps "a" for the parameter mapped by name, writes numbers for those mapped by
    // index, with the limited 4 instead of 99, and gives unmapped parameters their own names.
    EXPECT_TRUE(e.getConfigAsString().endsWith(
        ", paramcols a 2 4 height fixedwidth fixedheight angle edgecolor edgeopacity fillcolor "
        "fillopacity type labeltext labelxoffset labelyoffset labelposition labelcolor "
        "labelopacity labelfontsize labelfontstyle connectionstyle connectioncolor "
        "connectionopacity connectionthickness connectionheadsize connectionweight"));

    // An empty name means mapping by index, and is stored as "-".
    e.setParameterColumn("height", 3, "");
    EXPECT_EQ(e.getParameterColumnIndexes()[height], 3);
    EXPECT_EQ(e.getParameterColumnNames()[height], "-");
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotFixture, LinkedViewNameIsWrittenBeforeItsIndex)
{
    data.views["other"] = 2;
    ScatterplotEditor& e = make();
    e.setLinkedViewIndex(4);
    EXPECT_TRUE(e.getConfigAsString().endsWith(", linkedviewid 4"));
    // The name is looked up in data.views and its 2 replaces the 4 set before, but the
    // configuration text keeps the name and not the number.
    e.setLinkedViewName("other");
    EXPECT_EQ(e.getLinkedViewIndex(), 2);
    EXPECT_TRUE(e.getConfigAsString().endsWith(", linkedviewid other"));
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotFixture, ExtentsOfEmptyAndFlatData)
{
    ScatterplotEditor& e = make();
    double end = 0, start = 0, min = 0, max = 0;
    // Takes the end before the start, while init_v_range takes the minimum first. Without rows
    // both extents are 0 to 1.
    e.initOriginalLength(true, &data, &end, &start);
    e.init_v_range(true, &data, &min, &max);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 1.0);
    EXPECT_EQ(min, 0.0);
    EXPECT_EQ(max, 1.0);

    data.addRow({-5, 3, 0, 0, 0});
    data.addRow({-2, 3, 0, 0, 0});
    // Column a holds -5 and -2: the start follows the smaller value, but the end stays at 1, as
    // for empty data, and does not drop to -2. Column b is 3 in both rows, so its maximum is
    // raised to 4 to keep the range from being empty.
    e.setParameterColumnNames({"a", "b", "c", "d"}, {});
    e.initOriginalLength(true, &data, &end, &start);
    e.init_v_range(true, &data, &min, &max);
    EXPECT_EQ(start, -5.0);
    EXPECT_EQ(end, 1.0);
    EXPECT_EQ(min, 3.0);
    EXPECT_EQ(max, 4.0);
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotFixture, FixedSizeExtentsWithoutPixelsCountNoSize)
{
    data.addRow({0, 0, 0, 0, 8});
    data.addRow({10, 5, 0, 0, 8});
    // Renamed before make(), so that x and y are found under their default names and only the size
    // column has to be mapped.
    data.columnNames = {"x", "y", "c", "d", "size"};
    ScatterplotEditor& e = make(0, 0);
    e.setParameterColumn("fixedwidth", 0, "size");
    ASSERT_TRUE(e.usesFixedWidth());
    double end = 0, start = 0;
    e.initOriginalLength(true, &data, &end, &start);
    EXPECT_EQ(start, 0.0); // no pixels: no extent
    EXPECT_EQ(end, 10.0);

    // 100 pixels over 10 units: the 8-pixel size rescaled by the display range (none) is
    // 0.8 units, half at each end.
    e.setSize(100, 50);
    e.initOriginalLength(true, &data, &end, &start);
    EXPECT_DOUBLE_EQ(start, -0.4);
    EXPECT_DOUBLE_EQ(end, 10.4);
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotFixture, DisplayRangeByColumnChangesTheFirstRangedParameter)
{
    data.addRow({0, 0, 0, 0, 1});
    ScatterplotEditor& e = make();
    e.setParameterColumn("labelxoffset", 4, "");
    e.setParameterColumn("angle", 4, "");
    // Column 4 now serves two parameters. The range goes to angle, which comes before labelxoffset
    // in the parameter order, although labelxoffset was mapped first.
    e.setParameterDisplayRange(4, "", 0, 1);
    double min = -1, max = -1;
    e.getParameterDisplayRange(-1, "angle", &min, &max);
    EXPECT_EQ(max, 1.0);
    EXPECT_FALSE(e.hasParameterDisplayRange(-1, "labelxoffset"));
    EXPECT_EQ(e.getNumParametersWithDisplayRange(), 1);
}

TEST_F(ScatterplotFixture, AutomaticDisplayRangeFollowsTheColumn)
{
    data.addRow({0, 0, 0, 0, 2});
    data.addRow({0, 0, 0, 0, 9});
    ScatterplotEditor& e = make();
    // An index of -1 with a name addresses the parameter itself and not a column. Mode 0 gives
    // type the range 0 to 13 even though no column is mapped to it yet.
    e.setParameterAutoDisplayRange(-1, "type", DralTypes::param_autorange_mode(0));
    double min = -1, max = -1;
    e.getParameterDisplayRange(-1, "type", &min, &max);
    EXPECT_EQ(min, 0.0);
    EXPECT_EQ(max, 13.0);

    e.setParameterAutoDisplayRange(-1, "fillcolor", DralTypes::param_autorange_mode(1));
    e.getParameterDisplayRange(-1, "fillcolor", &min, &max);
    EXPECT_EQ(min, 0.0); // unmapped: the bounds of a new editor
    EXPECT_EQ(max, 0.0);

    e.setParameterColumn("type", 4, "");
    // Mode 1 takes the smallest and largest value of the mapped column, here 2 and 9. Setting type
    // a second time does not count it twice: the total of 2 is type and fillcolor.
    e.setParameterAutoDisplayRange(-1, "type", DralTypes::param_autorange_mode(1));
    e.getParameterDisplayRange(-1, "type", &min, &max);
    EXPECT_EQ(min, 2.0);
    EXPECT_EQ(max, 9.0);
    EXPECT_EQ(e.getNumParametersWithAutoDisplayRange(), 2);

    // A data change follows the new extent.
    data.rows[1][4] = 20;
    e.objectChanged(DralTypes::change_type(5));
    e.getParameterDisplayRange(-1, "type", &min, &max);
    EXPECT_EQ(max, 20.0);
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotFixture, ColourDefaultsFollowTheForegroundOrTheirHue)
{
    data.addRow({0, 0, 0, 0, 0});
    ScatterplotEditor& e = make();
    // The 0.5 is a hue at full saturation and brightness. The getter answers it with alpha 0.9
    // while the node is drawn with alpha 1, so the two colours are not equal.
    e.setParameterDefault("fillcolor", 0.5);
    EXPECT_EQ(e.getDefaultFillColour(), juce::Colour(0.5f, 1.0f, 1.0f, 0.9f));
    EXPECT_EQ(e.getOwnModel().nodes[0]->fillColour, juce::Colour(0.5f, 1.0f, 1.0f, 1.0f));

    // No edge hue is set, so the edge follows the new foreground, and the existing model is
    // recoloured as well.
    e.setForegroundColor(juce::Colours::red);
    EXPECT_EQ(e.getDefaultEdgeColour(), juce::Colours::red);
    EXPECT_EQ(e.getOwnModel().nodes[0]->edgeColour, juce::Colours::red);
}

TEST_F(ScatterplotFixture, AllBuffersBuildOneModelPerBuffer)
{
    FakePlotData second;
    second.columnNames = data.columnNames;
    second.addRow({7, 7, 0, 0, 0});
    // The null entry is skipped but keeps its place: two buffers are listed, and the second one's
    // nodes carry index 2, not 1.
    data.buffers = {&data, nullptr, &second};
    data.addRow({1, 1, 0, 0, 0});
    ScatterplotEditor& e = make();
    e.setAllBuffersVisible(true);
    ASSERT_EQ(e.getBufferList().size(), 2);
    ASSERT_NE(e.getBufferModel(&second), nullptr);
    EXPECT_EQ(e.getBufferModel(&second)->nodes[0]->bufferIndex, 2);
    EXPECT_EQ(e.getOwnModel().nodes.size(), 1);
    EXPECT_EQ(second.lockDepth, 0);
    expectCleanRecordUse(data);
}

TEST_F(ScatterplotFixture, RangeStepsUseThePixelsOfTheValueAxis)
{
    // Width and height differ so that the axes cannot be mixed up unnoticed: 50 units over the
    // height are one pixel each, over the width they would be two.
    ScatterplotEditor& e = make(100, 50);
    e.setViewBounds(0.0, 50.0);
    double step = 0, subStep = 0;
    int labelEvery = 0, subDivisions = 0;
    e.getRangeValueSteps(&step, &labelEvery, &subStep, &subDivisions);
    EXPECT_EQ(step, 10.0);
    EXPECT_EQ(labelEvery, 1);
    EXPECT_EQ(subDivisions, 3);
}
} // namespace
