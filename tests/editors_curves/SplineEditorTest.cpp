/*
 * Drives a spline editor with pixel clicks, drags, key presses and values, then checks the shared
 * point records, the selection and what the listener was told. Apart from the settings test, the
 * tests load points with setSplinePoints, act on the editor from makeSpline and read handles back
 * through first and second. A drag runs startDragging, dragSelection, endMovingSelection, and the
 * grab made by the first call decides what the second one moves. Tests that loop over cases empty
 * container.views before making the next editor.
 */
#include "tests/editors_curves/CurveFixture.h"

namespace
{
// A SplinePoint lists time, value, first handle x and y, then second handle x and y. The time is
// kept apart in data.times, so in a point's record column 0 is the value, columns 1 and 2 the
// first handle and columns 3 and 4 the second.
class SplineEditing : public CurveFixture
{
protected:
    // First and second control points of point i.
    juce::Point<double> first(int i) const { return {valueAt(i, 1), valueAt(i, 2)}; }
    juce::Point<double> second(int i) const { return {valueAt(i, 3), valueAt(i, 4)}; }

    // A curve at value 50 (pixel row 50) with handles 10 pixels either side of each point.
    void flatCurve()
    {
        // With makeSpline's default arguments a pixel column equals a time and a pixel row equals
        // 100 minus the value, so dragging down lowers a value: row 60 is value 40.
        setSplinePoints({{10, 50, 20, 50, 0, 50}, {50, 50, 60, 50, 40, 50}, {90, 50, 100, 50, 80, 50}});
    }
};
} // namespace

TEST_F(SplineEditing, ShapesModesAndConfigurationText)
{
    auto& e = makeSpline();
    EXPECT_EQ(e.getShape(), "spline");
    EXPECT_EQ(e.getMode(), "quadratic");
    e.setConfigByString("interface spline, bounds 0. 1., shape enveloperect");
    EXPECT_TRUE(e.setMode("cubiclocked"));
    // setMode returns true only when the mode changes, so repeating the current mode gives false,
    // as the unknown spelling "Cubic" does below.
    EXPECT_FALSE(e.setMode("cubiclocked"));
    e.setPointDiameter(7);
    EXPECT_EQ(e.getShapeIndex(), 3);
    EXPECT_EQ(e.getModeIndex(), 3);
    EXPECT_EQ(e.getMode(), "cubiclocked");
    EXPECT_EQ(e.getPointDiameter(), 7.0);
    EXPECT_EQ(e.getViewMin(), 0.0);
    EXPECT_EQ(e.getViewMax(), 1.0);
    const juce::String config = e.getConfigAsString();
    EXPECT_TRUE(config.startsWith("interface spline, "));
    EXPECT_TRUE(config.contains(", shape enveloperect"));
    // The mode is not part of the configuration text, although it was changed above.
    EXPECT_FALSE(config.contains("mode"));
    EXPECT_FALSE(e.setShape("Envelope"));
    EXPECT_FALSE(e.setMode("Cubic"));
    EXPECT_TRUE(e.setMode("quadraticlocked"));
    EXPECT_EQ(e.getModeIndex(), 2);
    EXPECT_FALSE(e.keyStateChanged(true));
    EXPECT_EQ(listener.count("postError"), 0);
}

TEST_F(SplineEditing, AddingAPointPlacesItsHandlesAndShortensItsNeighbours)
{
    struct Case
    {
        const char* name;
        std::vector<SplinePoint> before;
        double time;
        int index;
        std::vector<double> firstTimes, secondTimes; // after the insertion
    };
    // New handles sit halfway to the neighbours: 20 between 10 and 30 gets 15 and 25, and the next
    // point's second handle goes from 30 to 25. Where a neighbour is missing, the other handle is
    // mirrored: 30 after 10 gets 20 and 40. The previous point's first handle keeps 12 in "after
    // the last", but moves from 0 to 5 in "second point", where that point was alone.
    const Case cases[] = {
        {"between", {{0, 50, 5, 50, 0, 50}, {10, 50, 15, 50, 5, 50}, {30, 50, 30, 50, 30, 50}},
         20, 2, {5, 15, 25, 30}, {0, 5, 15, 25}},
        {"before the first", {{10, 50, 18, 50, 2, 50}, {20, 50, 20, 50, 20, 50}}, 0, 0,
         {5, 15, 20}, {-5, 5, 20}},
        {"into an empty curve", {}, 40, 0, {40}, {40}},
        {"after the last", {{0, 50, 0, 50, 0, 50}, {10, 50, 12, 50, 5, 50}}, 30, 2,
         {0, 12, 40}, {0, 5, 20}},
        {"second point", {{0, 50, 0, 50, 0, 50}}, 10, 1, {5, 15}, {0, 5}},
    };
    for (const auto& c : cases)
    {
        setSplinePoints(c.before);
        auto& e = makeSpline();
        e.addToLocation(static_cast<int>(c.time), 60, false);
        EXPECT_EQ(e.getDraggedPointIndex(), c.index) << c.name;
        ASSERT_EQ(data.size(), static_cast<int>(c.firstTimes.size())) << c.name;
        for (int i = 0; i < data.size(); ++i)
        {
            EXPECT_EQ(first(i).x, c.firstTimes[static_cast<size_t>(i)]) << c.name << " " << i;
            EXPECT_EQ(second(i).x, c.secondTimes[static_cast<size_t>(i)]) << c.name << " " << i;
        }
        // The new point's handles are flat, at its value.
        EXPECT_EQ(first(c.index).y, 40.0) << c.name;
        EXPECT_EQ(second(c.index).y, 40.0) << c.name;
        EXPECT_EQ(lastReport(), "add " + juce::String(c.time) + " 40") << c.name;
        // addToLocation leaves the new point being dragged, so the gesture has to be ended.
        e.endMovingSelection();
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

TEST_F(SplineEditing, AFailedInsertionAddsNothing)
{
    flatCurve();
    // The curve already holds three points, so the insertion has no room.
    data.capacity = 3;
    auto& e = makeSpline();
    e.setSelection({1}, false);
    // Taken after the editor is made and the selection set, so that only writes by addToLocation
    // can change the count.
    const int writes = data.writes;
    e.addToLocation(30, 30, false);
    EXPECT_EQ(data.size(), 3);
    EXPECT_EQ(data.writes, writes); // no control point written
    EXPECT_EQ(e.getSelection(), juce::Array<int>({1}));
    EXPECT_FALSE(e.isMovingSelection());
    EXPECT_TRUE(listener.changedValues.empty());
    expectCleanRecordUse(data);
}

TEST_F(SplineEditing, HandlesAreFoundBeforePointsAndSecondOnesOnlyWhenCubic)
{
    setSplinePoints({{20, 50, 22, 50, 18, 50}, {60, 50, 80, 50, 40, 50}});
    auto& e = makeSpline();
    double x = 0, y = 0;
    EXPECT_EQ(e.splineGetFirstControlPointAt(22, 50, &x, &y), 0);
    EXPECT_EQ(e.splineGetSecondControlPointAt(40, 50, &x, &y), -1); // quadratic
    e.setMode("cubic");
    EXPECT_EQ(e.splineGetSecondControlPointAt(40, 50, &x, &y), 1);
    EXPECT_EQ(e.splineGetPointAt(25, 45, &x, &y), 0);
    // Crowding shrinks the area in which a point is hit: 5 pixels off in both directions was a hit
    // before, now 1 pixel off hits and 2 miss. It stays on for the rest of the test.
    e.setPointsCrowded(true);
    EXPECT_EQ(e.splineGetPointAt(21, 50, &x, &y), 0);
    EXPECT_EQ(e.splineGetPointAt(22, 50, &x, &y), -1);
    EXPECT_TRUE(e.clickOnData(40, 50));
    EXPECT_FALSE(e.clickOnData(40, 20));

    e.startDragging(22, 50, 0, 0, false, false);
    EXPECT_EQ(e.getSelectedControlPointIndex(), 0);
    EXPECT_TRUE(e.isMovingFirstControlPoint());
    EXPECT_TRUE(e.isMovingSelection());
    // Grabbing a handle counts as moving the selection, yet no point is dragged.
    EXPECT_EQ(e.getDraggedPointIndex(), -1);
    e.editorDeselectAll();
    EXPECT_FALSE(e.isControlPointGrabbed());
    EXPECT_FALSE(e.isMovingFirstControlPoint());
    EXPECT_EQ(data.badIndexes, 0);
}

TEST_F(SplineEditing, ControlPointDragsByMode)
{
    struct Case
    {
        const char* mode;
        int dx, dy;
        juce::Point<double> firstAfter, secondAfter;
    };
    // The drag starts on point 1's first handle at (60, 50). Moving by 5, 10 gives (65, 40), and
    // mirroring that through (50, 50) gives (35, 60). In quadraticlocked the x is held between the
    // point and the next one: 60 + 50 = 110 becomes 90, and 60 - 30 = 30 becomes 50.
    const Case cases[] = {
        {"cubic", 5, 10, {65, 40}, {40, 50}},
        {"cubiclocked", 5, 10, {65, 40}, {35, 60}}, // the mirror image through the point
        {"quadratic", 50, 0, {110, 50}, {40, 50}},
        {"quadraticlocked", 50, 0, {90, 50}, {40, 50}}, // stops at the next point
        {"quadraticlocked", -30, 0, {50, 50}, {40, 50}}, // and at its own point
    };
    for (const auto& c : cases)
    {
        flatCurve();
        auto& e = makeSpline();
        e.setMode(c.mode);
        e.startDragging(60, 50, 0, 0, false, false);
        ASSERT_TRUE(e.isControlPointGrabbed()) << c.mode;
        e.dragSelection(60, 50, c.dx, c.dy, false, false);
        e.endMovingSelection();
        EXPECT_EQ(first(1), c.firstAfter) << c.mode << " " << c.dx;
        EXPECT_EQ(second(1), c.secondAfter) << c.mode << " " << c.dx;
        EXPECT_FALSE(e.isControlPointGrabbed());
        // Moving a handle must leave the points' own times alone.
        EXPECT_EQ(data.times, (std::vector<double>{10, 50, 90}));
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

TEST_F(SplineEditing, MovedPointsTakeTheirHandlesOnlyWhenCubicLocked)
{
    // The point goes from 50 to 58 in both modes. In cubic its handles stay at 60 and 40; in
    // cubiclocked they shift by the same 8, to 68 and 48.
    for (const auto& [mode, handleShift] : {std::pair{"cubic", 0.0}, std::pair{"cubiclocked", 8.0}})
    {
        flatCurve();
        auto& e = makeSpline();
        e.setMode(mode);
        e.startDragging(50, 50, 0, 0, false, false);
        ASSERT_EQ(e.getDraggedPointIndex(), 1) << mode;
        e.dragSelection(50, 50, 8, 0, false, false);
        e.endMovingSelection();
        EXPECT_EQ(data.times[1], 58.0);
        EXPECT_EQ(first(1).x, 60.0 + handleShift) << mode;
        EXPECT_EQ(second(1).x, 40.0 + handleShift) << mode;
        EXPECT_EQ(lastReport(), "set 1 58 50");
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

TEST_F(SplineEditing, DeleteRemovesTheGrabbedHandlesPoint)
{
    flatCurve();
    auto& e = makeSpline();
    e.startDragging(60, 50, 0, 0, false, false);
    e.endMovingSelection(); // no movement: the grab stays
    ASSERT_TRUE(e.isControlPointGrabbed());
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(data.times, (std::vector<double>{10, 90}));
    EXPECT_EQ(lastReport(), "delete 1");
    EXPECT_FALSE(e.isControlPointGrabbed());

    // Neither a selection nor a grab: the key is used, nothing goes.
    listener.changedValues.clear();
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::deleteKey)));
    EXPECT_EQ(data.size(), 2);
    EXPECT_TRUE(listener.changedValues.empty());

    // A grab whose point went away removes nothing.
    flatCurve();
    // Second handles can be grabbed only in a cubic mode, and (80, 50) is point 2's second handle.
    e.setMode("cubic");
    e.startDragging(80, 50, 0, 0, false, false);
    ASSERT_EQ(e.getSelectedControlPointIndex(), 2);
    // Shrinks both parallel arrays behind the editor's back, leaving its grabbed index 2 past the
    // end. The key must still be used and the grab dropped, with no point deleted or reported.
    data.frames.resize(2);
    data.times.resize(2);
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::deleteKey)));
    EXPECT_EQ(data.size(), 2);
    EXPECT_TRUE(listener.changedValues.empty());
    EXPECT_FALSE(e.isControlPointGrabbed());
    expectCleanRecordUse(data);
}

TEST_F(SplineEditing, AddedValuesGetTheirFirstHandleOnThePoint)
{
    flatCurve();
    auto& e = makeSpline();
    // The pair is a time and a value. Time 30 falls between 10 and 50, so the new point becomes
    // index 1.
    EditorAtom add[] = {EditorAtom::fromNumber(30), EditorAtom::fromNumber(70)};
    e.addViewValues(2, add);
    ASSERT_EQ(data.size(), 4);
    EXPECT_EQ(first(1), juce::Point<double>(30, 70));
    // Unlike a point added with the pointer, this one gets no halfway handles: its second handle
    // stays at zero.
    EXPECT_EQ(second(1), juce::Point<double>(0, 0));
    expectCleanRecordUse(data);
}
