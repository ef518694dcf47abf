/*
 * Checks the scatterplot's parameter table and the arithmetic behind its rulers and grid, without
 * creating an editor. Parameters ties each parameter to a column name, a column index, a default
 * and a range; values pass through the range to become sizes, hues, opacities or integers. The
 * second group covers computeRangeSteps, which picks tick, label and subdivision spacing for a
 * view, and rangeGridValues, which lists the values to draw and has to end even when the numbers
 * are huge.
 */
#include "editors/plots/ScatterplotParameters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace scatterplot;

namespace
{
TEST(ScatterplotParameters, DefaultsNameEveryParameterAndMapXAndY)
{
    const Parameters p;
    EXPECT_EQ(p.columnNamesAsString(),
              "x y width height fixedwidth fixedheight angle edgecolor edgeopacity fillcolor "
              "fillopacity type labeltext labelxoffset labelyoffset labelposition labelcolor "
              "labelopacity labelfontsize labelfontstyle connectionstyle connectioncolor "
              "connectionopacity connectionthickness connectionheadsize connectionweight");
    EXPECT_TRUE(p.columnNamesAreDefault());
    EXPECT_EQ(p.columnIndex[x], 0);
    EXPECT_EQ(p.columnIndex[y], 1);
    // Relies on the enumeration order: x and y come first and every later parameter starts without
    // a column.
    for (int k = width; k < numParameters; ++k)
        EXPECT_EQ(p.columnIndex[k], -1) << parameterName(k);
    EXPECT_EQ(p.defaults[fixedwidth], 4.0);
    EXPECT_EQ(p.defaults[labelfontsize], 12.0);
    EXPECT_EQ(p.defaults[fillcolor], -3.4028234663852886e38);

    struct Display
    {
        int parameter;
        bool on;
        double min, max;
    };
    // Rows marked false have no display range, and their limits then read 0 and 0.
    const Display table[] = {{angle, true, 0, 2},          {edgeopacity, true, 0, 1},
                             {type, true, 0, 13},           {labelposition, true, 0, 8},
                             {labelfontsize, true, 8, 72},  {labelfontstyle, true, 0, 3},
                             {connectionstyle, true, 0, 3}, {fixedwidth, false, 0, 0},
                             {edgecolor, false, 0, 0},      {connectionthickness, false, 0, 0}};
    for (const auto& row : table)
    {
        SCOPED_TRACE(parameterName(row.parameter));
        EXPECT_EQ(p.ranges[row.parameter].hasDisplayRange, row.on);
        EXPECT_EQ(p.ranges[row.parameter].displayMin, row.min);
        EXPECT_EQ(p.ranges[row.parameter].displayMax, row.max);
        EXPECT_FALSE(p.ranges[row.parameter].hasDataRange);
    }
}

TEST(ScatterplotParameters, ColumnIndexRule)
{
    // Mapped are indexes from 0 upwards and the special values -2 to -6. -1 means no column, and
    // anything below -6 is rejected too.
    const std::pair<int, bool> table[] = {{0, true},  {7, true},   {-1, false}, {-2, true},
                                          {-6, true}, {-7, false}, {-100, false}};
    for (const auto& [index, mapped] : table)
        EXPECT_EQ(isMappedIndex(index), mapped) << index;
}

TEST(ScatterplotParameters, ColumnNamesWithIndexesAreCutToTheLastColumn)
{
    Parameters p;
    // Set beforehand to show that parameters beyond the end of the lists are left alone.
    p.columnIndex[angle] = 3;
    // With 5 columns the last index is 4, so 99 becomes 4 while 2 stays. Height has no entry in
    // the lists and keeps its default name.
    p.setColumnNames({"a", "-", "-"}, {7, 2, 99}, 5);
    EXPECT_EQ(p.columnName[x], "a");
    EXPECT_EQ(p.columnIndex[y], 2);
    EXPECT_EQ(p.columnIndex[width], 4);
    EXPECT_EQ(p.columnName[height], "height");
    EXPECT_EQ(p.columnIndex[angle], 3);

    // A shorter index list gives index 0; negative indexes stay.
    p.setColumnNames({"-", "-"}, {-3}, 5);
    EXPECT_EQ(p.columnIndex[x], -3);
    EXPECT_EQ(p.columnIndex[y], 0);
}

TEST(ScatterplotParameters, EmptyListsUnmapEverything)
{
    Parameters p;
    // Two empty lists are a special case: a short list leaves the remaining parameters untouched,
    // but empty ones reset all of them to "-" and -1.
    p.setColumnNames({}, {}, 5);
    juce::StringArray dashes;
    for (int k = 0; k < numParameters; ++k)
    {
        dashes.add("-");
        EXPECT_EQ(p.columnIndex[k], -1);
    }
    EXPECT_EQ(p.columnNamesAsString(), dashes.joinIntoString(" "));
    EXPECT_FALSE(p.columnNamesAreDefault());
}

TEST(ScatterplotParameters, IndexMappingIsWrittenOnlyForRealColumns)
{
    Parameters p;
    // A "-" name with a column index of 0 or more is written as that number. -2 counts as mapped,
    // yet has no column number to show and is written as "-".
    p.setColumnNames({"-"}, {3}, 10);
    EXPECT_TRUE(p.columnNamesAsString().startsWith("3 y width"));
    p.setColumnNames({"-"}, {-2}, 10);
    EXPECT_TRUE(p.columnNamesAsString().startsWith("- y width"));
}

TEST(ScatterplotParameters, DisplayAndDataRangesKeepMinimumBelowMaximum)
{
    Parameters p;
    // A range that is entirely negative comes out as 0 to 1.
    p.setDisplayRange(fixedwidth, -5, -2);
    EXPECT_EQ(p.ranges[fixedwidth].displayMin, 0.0);
    EXPECT_EQ(p.ranges[fixedwidth].displayMax, 1.0);
    // A maximum below the minimum is raised to it, so 3 and 1 give 3 to 3. The data range below
    // follows the same rule with 5 and 2.
    p.setDisplayRange(angle, 3, 1);
    EXPECT_EQ(p.ranges[angle].displayMin, 3.0);
    EXPECT_EQ(p.ranges[angle].displayMax, 3.0);
    p.setDataRange(type, 5, 2);
    EXPECT_TRUE(p.ranges[type].hasDataRange);
    EXPECT_EQ(p.ranges[type].dataMin, 5.0);
    EXPECT_EQ(p.ranges[type].dataMax, 5.0);
}

TEST(ScatterplotParameters, RangedLookupByColumnTakesTheFirstInRangedOrder)
{
    Parameters p;
    // Both parameters share column 4. Angle is found although it was assigned second, because the
    // search follows the ranged order.
    p.columnIndex[labelxoffset] = 4;
    p.columnIndex[angle] = 4;
    EXPECT_EQ(p.findRanged(4, ""), angle);
    EXPECT_EQ(p.findRanged(9, "angle"), -1); // by column: the name is not consulted
    // The name counts when the column is -1. It is compared with the current column name, so a
    // renamed parameter is found under its new name.
    EXPECT_EQ(p.findRanged(-1, "labelxoffset"), labelxoffset);
    p.columnName[type] = "kind";
    EXPECT_EQ(p.findRanged(-1, "kind"), type);
    EXPECT_EQ(p.findRanged(-1, "x"), -1); // not ranged
    EXPECT_EQ(p.findByName("kind"), type);
    EXPECT_EQ(p.findByName("nothing"), -1);
}

TEST(ScatterplotParameters, ValueMappingClampsThenScalesTheValueItself)
{
    Parameters p;
    p.columnIndex[angle] = 2;
    p.ranges[angle].boundsMin = 10.0;
    p.ranges[angle].boundsMax = 20.0;
    p.setDisplayRange(angle, 0.0, 1.0);
    // The value is divided by the width of the bounds without subtracting their minimum first: 15
    // / (20 - 10) * (1 - 0) = 1.5.
    EXPECT_DOUBLE_EQ(p.mapValue(angle, 15.0), 1.5); // not (15 - 10) / 10
    p.setDataRange(angle, 12.0, 14.0);
    // The data range limits the value but does not change the divisor: 15 is cut to 14, and 14 /
    // 10 = 1.4. Likewise 0 is raised to 12 and gives 1.2.
    EXPECT_DOUBLE_EQ(p.mapValue(angle, 15.0), 1.4);
    EXPECT_DOUBLE_EQ(p.mapValue(angle, 0.0), 1.2);
}

TEST(ScatterplotParameters, HueRunsFromRedAtTheMaximumToBlueAtTheMinimum)
{
    Parameters p;
    p.ranges[fillcolor].boundsMin = 0.0;
    p.ranges[fillcolor].boundsMax = 10.0;
    EXPECT_DOUBLE_EQ(p.hueOf(fillcolor, 0.0), 0.7799999713897705);
    EXPECT_DOUBLE_EQ(p.hueOf(fillcolor, 10.0), 0.0);
    // The tolerance is needed because a colour stores alpha in 8 bits, so 0.9 becomes 229 / 255 or
    // 230 / 255.
    EXPECT_NEAR(p.colourOf(fillcolor, 10.0).getFloatAlpha(), 0.9f, 0.01f);

    // Equal bounds: no division by zero, the minimum's hue.
    p.ranges[fillcolor].boundsMax = 0.0;
    EXPECT_DOUBLE_EQ(p.hueOf(fillcolor, 0.0), 0.7799999713897705);
    // Equal bounds leave nothing to scale by, so the value comes back unchanged, even beyond
    // angle's display range of 0 to 2.
    p.ranges[angle].boundsMin = p.ranges[angle].boundsMax = 3.0;
    EXPECT_DOUBLE_EQ(p.mapValue(angle, 3.0), 3.0);

    // With a display range the mapped value is the hue.
    p.ranges[fillcolor].boundsMax = 10.0;
    p.setDisplayRange(fillcolor, 0.0, 0.5);
    // 4 / 10 * 0.5 = 0.2, and the direction is not reversed as it is without a display range.
    EXPECT_DOUBLE_EQ(p.hueOf(fillcolor, 4.0), 0.2);
}

TEST(ScatterplotParameters, OpacityAndIntegersAreLimitedAndTruncated)
{
    Parameters p;
    // Without a display range the value is not scaled, so the limits 0 and 1 are tested on their
    // own.
    p.ranges[edgeopacity].hasDisplayRange = false;
    EXPECT_EQ(p.opacityOf(edgeopacity, 3.0), 1.0f);
    EXPECT_EQ(p.opacityOf(edgeopacity, -3.0), 0.0f);
    p.ranges[type].hasDisplayRange = false;
    EXPECT_EQ(p.intOf(type, 2.9), 2);
    // Truncation goes towards zero; rounding down would give -3.
    EXPECT_EQ(p.intOf(type, -2.9), -2);
    // 1e300 does not fit into an int, and converting it directly would be undefined behaviour, so
    // 0 is returned instead.
    EXPECT_EQ(p.intOf(type, 1e300), 0);
}

TEST(ScatterplotRangeSteps, StepFollowsTheViewRange)
{
    struct Case
    {
        double min, max, step;
    };
    const Case table[] = {{0, 50, 10},   {0, 40, 2},  {0, 10, 1},
                          {0, 10.5, 2},  {0, 1, 0.10000000149011612},
                          {-30, 20, 2},  {0, 0, 1},   {5, 5, 1}};
    // Ten pixels per unit for every case. The step depends on more than the width of the view: 0
    // to 50 gives 10, while -30 to 20 is equally wide and gives 2.
    const auto distance = [](double v) { return v * 10.0; };
    for (const auto& c : table)
        EXPECT_DOUBLE_EQ(computeRangeSteps(c.min, c.max, distance, 10).step, c.step)
            << c.min << " .. " << c.max;
    EXPECT_NEAR(computeRangeSteps(0, 0.05, distance, 10).step, 0.01, 1e-9);
    // An infinite view falls back to step 1, as an empty one does, so the step stays finite and
    // above zero.
    EXPECT_EQ(computeRangeSteps(0, std::numeric_limits<double>::infinity(), distance, 10).step,
              1.0);
}

TEST(ScatterplotRangeSteps, LabelsAndSubdivisionsFollowThePixelsPerStep)
{
    struct Case
    {
        double pixelsPerStep;
        int labelEvery, subDivisions;
    };
    const Case table[] = {{10, 1, 3}, {4, 4, 2}, {2, 6, 2}, {6, 2, 2},
                          {40, 1, 10}, {9, 2, 3}, {15, 1, 5}};
    // The view stays the same and only the pixels per step vary. Labels end up at least 10 pixels
    // apart: at 2 pixels per step every sixth is labelled (12 pixels), at 9 every second (18
    // pixels).
    for (const auto& c : table)
    {
        // View 0 .. 50: step 10.
        const auto distance = [&c](double v) { return v / 10.0 * c.pixelsPerStep; };
        const RangeSteps steps = computeRangeSteps(0, 50, distance, 10);
        EXPECT_EQ(steps.labelEvery, c.labelEvery) << c.pixelsPerStep;
        EXPECT_EQ(steps.subDivisions, c.subDivisions) << c.pixelsPerStep;
        EXPECT_DOUBLE_EQ(steps.subStep, 10.0 / c.subDivisions);
    }
}

TEST(ScatterplotRangeSteps, GridValuesEndOnHugeValues)
{
    // Values are 2 * 2 = 4 apart and start at the multiple of 4 at or below the minimum, so the
    // first one, -4, lies before the view.
    const juce::Array<double> normal = rangeGridValues(-3.0, 10.0, 2.0, 2, 1000);
    EXPECT_EQ(normal, juce::Array<double>({-4.0, 0.0, 4.0, 8.0}));

    // Adding a step to 1e10 in steps of 0.1 soon stops changing the value.
    const juce::Array<double> huge = rangeGridValues(1e10, 1e10 + 1, 0.1, 1, 1000);
    EXPECT_LE(huge.size(), 1000);
    EXPECT_GE(huge.size(), 1);
    // 1e300 + 1e-10 is 1e300 again in a double. The loop must notice that the value no longer
    // moves, or it would repeat it up to the limit.
    const juce::Array<double> stuck = rangeGridValues(1e300, 1e301, 1e-10, 1, 1000);
    EXPECT_LE(stuck.size(), 1);
    // A billion values would fit the range; the last argument cuts the list at 50.
    EXPECT_EQ(rangeGridValues(0.0, 1e9, 1.0, 1, 50).size(), 50);
}
} // namespace
