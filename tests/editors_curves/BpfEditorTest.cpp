/*
 * Drives a bpf editor through its public calls and checks the selection, the edited data and the
 * messages that come out. The usual path is that setBpfPoints fills the fixture's data, makeBpf
 * builds a view on it, the test sends keys, atoms or mouse steps, and the results are read back
 * through times(), valueAt(), lastReport() or the listener's log. Mouse edits have a fixed order:
 * startDragging or addToLocation, then dragSelection or setSelectionRect, then the matching end
 * call. Most tests finish with expectCleanRecordUse, which has to come last so that it covers the
 * calls made before it.
 */
#include "tests/editors_curves/CurveFixture.h"

#include <climits>
#include <limits>

namespace
{
// Joins the indexes with single spaces in the order they are stored, so a comparison checks order
// and duplicates as well as content. An empty selection becomes "".
juce::String list(const juce::Array<int>& a)
{
    juce::StringArray s;
    for (int v : a)
        s.add(juce::String(v));
    return s.joinIntoString(" ");
}

// Adds nothing to CurveFixture; it only gives these tests a suite name of their own, and the
// unnamed namespace keeps the class local to this file.
class BpfEditing : public CurveFixture
{
};
} // namespace

// ---------------------------------------------------------------- configuration

TEST_F(BpfEditing, ShapeWordsAreExactAndConfigWritesOnlyWhatDiffers)
{
    auto& e = makeBpf();
    EXPECT_EQ(e.getInterfaceName(), "bpf");
    EXPECT_EQ(e.getViewName(), "bpf");
    // Shape and thickness still have their defaults here, so neither may appear in the config
    // text.
    EXPECT_FALSE(e.getConfigAsString().contains(", shape"));
    EXPECT_FALSE(e.getConfigAsString().contains(", thickness"));
    EXPECT_TRUE(e.getConfigAsString().startsWith("interface bpf, "));
    // The return value tells whether the shape changed: a word in the wrong case is refused, and
    // setting the current shape again also gives false.
    EXPECT_FALSE(e.setShape("Steps"));
    EXPECT_TRUE(e.setShape("steps"));
    EXPECT_FALSE(e.setShape("steps"));
    EXPECT_EQ(e.getShape(), "steps");
    e.setLineThickness(2);
    EXPECT_TRUE(e.getConfigAsString().endsWith(", shape steps, thickness 2"));
}

TEST_F(BpfEditing, KeyStateChangesArePostedAndNotUsed)
{
    auto& e = makeBpf();
    EXPECT_FALSE(e.keyStateChanged(true));
    EXPECT_FALSE(e.keyStateChanged(false));
    // The text has to match the posted message letter for letter, including its spelling. Two
    // calls, one for key down and one for key up, give two posts.
    EXPECT_EQ(listener.count("postError keyStarteChanged"), 2);
}

// ---------------------------------------------------------------- selection

TEST_F(BpfEditing, SetSelectionListsAndRanges)
{
    setBpfPoints({{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}, {60, 6}, {70, 7},
                  {80, 8}, {90, 9}});
    auto& e = makeBpf();
    struct Case
    {
        // With ranges set, the numbers are read as pairs of first and last index, both inclusive;
        // otherwise each number is one index.
        juce::Array<int> in;
        bool ranges;
        const char* expected;
    };
    // A plain list comes out sorted and without duplicates, so 7 3 3 gives "3 7". In 2 4 9 8 5 the
    // pair 2 4 selects 2 to 4, the reversed pair 9 8 selects nothing and the unpaired 5 is
    // dropped. Overlapping ranges, as in the last case, still list an index once.
    const Case cases[] = {
        {{7, 3, 3}, false, "3 7"},
        {{2, 4, 9, 8, 5}, true, "2 3 4"},
        {{5}, true, ""},
        // Ranges are clamped to the points before they are expanded.
        {{8, INT_MAX}, true, "8 9"},
        {{INT_MIN, 1}, true, "0 1"},
        {{0, INT_MAX, 3, 4}, true, "0 1 2 3 4 5 6 7 8 9"},
    };
    for (const auto& c : cases)
    {
        e.setSelection(c.in, c.ranges);
        EXPECT_EQ(list(e.getSelection()), c.expected) << list(c.in);
    }
    expectCleanRecordUse(data);
}

TEST_F(BpfEditing, SelectionBoundsAndPasteCursor)
{
    setBpfPoints({{0, 0}, {10, 1}});
    auto& e = makeBpf();
    e.setSelection({1}, false);
    // A width of zero leaves a position without extent at time 10. It counts as bounds until
    // hidePasteCursor resets them to an empty rectangle.
    e.setSelectionBounds(10, 0);
    EXPECT_EQ(list(e.getSelection()), "1");
    EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>(10, 0, 0, 0));
    e.hidePasteCursor();
    EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>());
    e.setSelectionBounds(5, 10);
    // The rectangle carries the start in x and the length in width, with y and height zero. The
    // range 5 to 15 contains the point at 10 but not the one at 0, hence index 1 alone.
    EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>(5, 0, 10, 0));
    EXPECT_EQ(list(e.getSelection()), "1");
}

TEST_F(BpfEditing, SelectAllCoversPointsBeforeZero)
{
    setBpfPoints({{-3, 1}, {2, 2}, {8, 3}});
    auto& e = makeBpf();
    EXPECT_EQ(e.getDomainStart(), -3.0);
    // The domain length is the time of the last point, not the distance from the first one, which
    // would be 11. The width of the selection bounds below is that distance: 8 - (-3) = 11.
    EXPECT_EQ(e.getDomainLength(), 8.0);
    e.editorSelectAll();
    EXPECT_EQ(list(e.getSelection()), "0 1 2");
    EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>(-3, 0, 11, 0));
}

// In the steps shape a point's value holds until the next point, so a range that begins between
// two points also takes the point before it. For 15 to 25, bpf selects only point 2 at 20, while
// steps adds point 1, whose step runs from 10 to 20. At start 0 there is no earlier step to add.
TEST_F(BpfEditing, StepsSelectTheStepCoveringTheStart)
{
    struct Case
    {
        const char* shape;
        double start, width;
        const char* selected;
    };
    // Points at 0, 10, 20 and 30.
    const Case cases[] = {
        {"bpf", 15, 10, "2"},
        {"steps", 15, 10, "1 2"},
        // A range starting exactly on a point also takes the step ending there.
        {"bpf", 10, 15, "1 2"},
        {"steps", 10, 15, "0 1 2"},
        {"steps", 0, 10, "0 1"},
        {"steps", 30, 5, "2 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.shape) + " " + juce::String(c.start));
        setBpfPoints({{0, 1}, {10, 1}, {20, 1}, {30, 1}});
        auto& e = makeBpf();
        e.setShape(c.shape);
        e.setSelectionBounds(c.start, c.width);
        EXPECT_EQ(list(e.getSelection()), c.selected);
        // Empties the container before the next round builds its view; e must not be used after
        // this.
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

// ---------------------------------------------------------------- deleting and value lists

TEST_F(BpfEditing, DeleteRemovesFromTheTopAndReports)
{
    setBpfPoints({{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}});
    auto& e = makeBpf();
    e.setSelection({1, 4}, false);
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::deleteKey)));
    EXPECT_EQ(times(), (std::vector<double>{0, 20, 30}));
    // The report names the highest index first. Removing 1 before 4 would shift the later points
    // down, and index 4 would no longer mean the point at 40.
    EXPECT_EQ(lastReport(), "delete 4 1");
    EXPECT_TRUE(e.getSelection().isEmpty());
    expectCleanRecordUse(data);
}

TEST_F(BpfEditing, StaleIndexesNeverReachTheRecord)
{
    setBpfPoints({{0, 0}, {10, 1}, {20, 2}});
    auto& e = makeBpf();
    // Index 7 does not exist even now, and index 1 stops existing below, so both ways of being out
    // of range are covered.
    e.setSelection({1, 7}, false);
    // Selections survive data changes: drop the last two points behind the editor's back.
    data.frames.resize(1);
    // Times and frames run in parallel, one entry per point, so they have to shrink together.
    data.times.resize(1);
    e.objectChanged(DralTypes::change_removed);
    // From here to deleteViewSelection, each call works on the selection while only point 0 is
    // left. The results of the two measuring calls are not compared; what counts is that nothing
    // outside the data is touched, which the last line of the test checks.
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::rightKey, true)));
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::upKey, true)));
    e.updateSelectionRect();
    double after = 0, before = 0;
    e.selectionGetMinXDistance(&after, &before);
    e.deleteViewSelection();
    EXPECT_EQ(data.size(), 1);
    // The deletion is still reported, but with no index behind it, because none of the selected
    // points exists.
    EXPECT_EQ(lastReport(), "delete");
    // A grabbed point that went away.
    setBpfPoints({{0, 0}, {50, 50}});
    // Pixel 50, 50 is time 50 and value 50, so this grabs point 1, which is then removed in the
    // middle of the drag.
    e.startDragging(50, 50, 0, 0, false, false);
    EXPECT_EQ(e.getDraggedPointIndex(), 1);
    data.frames.resize(1);
    data.times.resize(1);
    // With the grabbed point gone there are no coordinates to show, so the text is empty. The drag
    // and its end must then leave the one remaining point alone.
    EXPECT_EQ(e.getDraggingCoordinatesString(), "");
    e.dragSelection(50, 50, 5, 5, false, false);
    e.endMovingSelection();
    EXPECT_EQ(data.size(), 1);
    expectCleanRecordUse(data);
}

TEST_F(BpfEditing, ValueListsSkipBadAtomsAndIndexes)
{
    setBpfPoints({{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}, {60, 6}, {70, 7}});
    auto& e = makeBpf();
    // The atoms are read in threes as index, time and value. The first group moves point 1 to time
    // 11 and value -1. The second is skipped because its index is a number atom and not an
    // integer, the third because 99 is out of range, and the final 2 begins a group that is never
    // completed.
    EditorAtom set[] = {EditorAtom::fromInteger(1), EditorAtom::fromNumber(11),
                        EditorAtom::fromNumber(-1), EditorAtom::fromNumber(2),
                        EditorAtom::fromNumber(3), EditorAtom::fromNumber(4),
                        EditorAtom::fromInteger(99), EditorAtom::fromNumber(3),
                        EditorAtom::fromNumber(4), EditorAtom::fromInteger(2)};
    e.setViewValues(10, set);
    EXPECT_EQ(data.times[1], 11.0);
    EXPECT_EQ(valueAt(1), -1.0);

    // Points to add come as pairs of time and value. Only 15 9 goes in: the next pair has an
    // integer atom as its time, and the last 5 has no partner. That makes 8 + 1 = 9 points.
    EditorAtom add[] = {EditorAtom::fromNumber(15), EditorAtom::fromNumber(9),
                        EditorAtom::fromInteger(1), EditorAtom::fromNumber(2),
                        EditorAtom::fromNumber(5)};
    e.addViewValues(5, add);
    EXPECT_EQ(data.size(), 9);

    e.setSelection({0}, false);
    // Indexes refer to the points as they are before the deletion, whatever their order in the
    // list. The times are then 0 11 15 20 30 40 50 60 70, so 1, 5, 6 and 7 remove 11, 40, 50 and
    // 60. The negative index, the text and 40 are skipped.
    EditorAtom del[] = {EditorAtom::fromInteger(7), EditorAtom::fromInteger(5),
                        EditorAtom::fromInteger(6), EditorAtom::fromInteger(-2),
                        EditorAtom::fromText("x"), EditorAtom::fromInteger(1),
                        EditorAtom::fromInteger(40)};
    e.deleteViewValues(7, del);
    EXPECT_EQ(times(), (std::vector<double>{0, 15, 20, 30, 70}));
    // The selection is emptied although the selected point 0 was not among those deleted.
    EXPECT_TRUE(e.getSelection().isEmpty());
    expectCleanRecordUse(data);
}

TEST_F(BpfEditing, DeleteListsNameOnlyPointsThatExist)
{
    struct Case
    {
        std::vector<int> listed;
        std::vector<double> left;
    };
    // Five points: index 5 is the point count, one past the last.
    // clang-format off
    const Case cases[] = {
        {{5}, {0, 10, 20, 30, 40}},
        {{4, 5}, {0, 10, 20, 30}},
        {{5, 3, 4}, {0, 10, 20}},
        {{0, 5, 6}, {10, 20, 30, 40}},
        {{0, 1, 2, 3, 4, 5}, {}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.listed));
        setBpfPoints({{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}});
        auto& e = makeBpf();
        std::vector<EditorAtom> atoms;
        for (int i : c.listed)
            atoms.push_back(EditorAtom::fromInteger(i));
        e.deleteViewValues(static_cast<int>(atoms.size()), atoms.data());
        EXPECT_EQ(times(), c.left);
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

// Times of the records are track time tags in ms: one that is no number or infinite
// would break every time look-up on the track, so it never reaches the record.
TEST_F(BpfEditing, PointsWithTimesThatAreNotFiniteAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        bool add;
        std::vector<EditorAtom> atoms;
        std::vector<double> times;
        // How many times the refusal must be posted, which is once for each point with a bad time.
        int errors;
    };
    // clang-format off
    using A = EditorAtom;
    // A refused point does not end the list: after -inf the pair 15 5 is still added, and after
    // the NaN for point 1, point 2 still moves to 25. Times of -1e308 and 1e308 are accepted
    // although their difference overflows a double, so the test for being finite has to look at
    // the time itself and not at a distance.
    const Case cases[] = {
        {"add inf", true, {A::fromNumber(inf), A::fromNumber(5)}, {0, 10, 20}, 1},
        {"add -inf then 15", true,
         {A::fromNumber(-inf), A::fromNumber(5), A::fromNumber(15), A::fromNumber(5)},
         {0, 10, 15, 20}, 1},
        {"add NaN", true, {A::fromNumber(nan), A::fromNumber(5)}, {0, 10, 20}, 1},
        {"add far apart but finite", true,
         {A::fromNumber(-1e308), A::fromNumber(5), A::fromNumber(1e308), A::fromNumber(5)},
         {-1e308, 0, 10, 20, 1e308}, 0},
        {"set inf", false, {A::fromInteger(1), A::fromNumber(inf), A::fromNumber(5)}, {0, 10, 20}, 1},
        {"set NaN, then a good one", false,
         {A::fromInteger(1), A::fromNumber(nan), A::fromNumber(5), A::fromInteger(2),
          A::fromNumber(25), A::fromNumber(5)},
         {0, 10, 25}, 1},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        setBpfPoints({{0, 0}, {10, 1}, {20, 2}});
        auto& e = makeBpf();
        // Cleared in each round so that the error count belongs to this case alone.
        listener.log.clear();
        std::vector<EditorAtom> atoms = c.atoms;
        if (c.add)
            e.addViewValues(static_cast<int>(atoms.size()), atoms.data());
        else
            e.setViewValues(static_cast<int>(atoms.size()), atoms.data());
        EXPECT_EQ(times(), c.times);
        EXPECT_EQ(listener.count("postError Error: time is not finite"), c.errors);
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

// ---------------------------------------------------------------- keys

TEST_F(BpfEditing, ArrowKeysWalkAndMoveTheSelection)
{
    setBpfPoints({{10, 10}, {20, 20}, {30, 30}});
    auto& e = makeBpf();
    struct Case
    {
        juce::Array<int> before;
        juce::KeyPress press;
        const char* after;
    };
    // A plain arrow replaces the selection with the neighbouring point, while the second flag of
    // key adds the neighbour to it. At the first or last point the selection stays as it is, and
    // the key still counts as handled.
    const Case cases[] = {
        {{0}, key(juce::KeyPress::leftKey), "0"},
        {{0}, key(juce::KeyPress::leftKey, false, true), "0"},
        {{1}, key(juce::KeyPress::leftKey, false, true), "0 1"},
        {{2}, key(juce::KeyPress::rightKey), "2"},
        {{0}, key(juce::KeyPress::rightKey), "1"},
        {{0, 1}, key(juce::KeyPress::rightKey, false, true), "0 1 2"},
    };
    for (const auto& c : cases)
    {
        e.setSelection(c.before, false);
        EXPECT_TRUE(e.keyPressed(c.press));
        EXPECT_EQ(list(e.getSelection()), c.after);
    }
    // Command-up stops at the top: point 2 at pixel 3 from the top moves by 3, not 5.
    setBpfPoints({{10, 10}, {20, 97}});
    e.setSelection({1}, false);
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::upKey, true, true)));
    EXPECT_EQ(valueAt(1), 100.0);
    // After "set" the report lists index, time and value for each moved point. The value went from
    // 97 to 100 and the time stayed at 20.
    EXPECT_EQ(lastReport(), "set 1 20 100");
    // Command-right moves the points right, highest index first.
    e.setSelection({0, 1}, false);
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::rightKey, true)));
    EXPECT_EQ(lastReport(), "set 1 21 100 0 11 10");
    e.setSelection({}, false);
    // With nothing selected there is nothing to move, yet the key is still reported as handled.
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::downKey, true)));
    expectCleanRecordUse(data);
}

TEST_F(BpfEditing, LetterKeys)
{
    setBpfPoints({{10, 10}, {20, 20}});
    auto& e = makeBpf();
    // Without the command flag the letter is consumed but selects nothing; with it, the same
    // letter selects all points.
    EXPECT_TRUE(e.keyPressed(key('a', false, false, false, 'a')));
    EXPECT_TRUE(e.getSelection().isEmpty());
    EXPECT_TRUE(e.keyPressed(key('a', true, false, false, 'a')));
    EXPECT_EQ(list(e.getSelection()), "0 1");
    EXPECT_TRUE(listener.has("doAction refresh"));
    EXPECT_TRUE(e.keyPressed(key('c', true, false, false, 'c')));
    EXPECT_TRUE(e.keyPressed(key('v', true, false, false, 'v')));
    EXPECT_TRUE(e.keyPressed(key('b', true, false, true, 'b')));
    EXPECT_TRUE(e.keyPressed(key('t', true, false, true, 't')));
    EXPECT_TRUE(listener.has("copyFromView"));
    EXPECT_TRUE(listener.has("pasteToView"));
    EXPECT_TRUE(listener.has("pasteAddBuffer"));
    EXPECT_TRUE(listener.has("pasteAddTrack"));
    // An unassigned command letter returns false, which leaves the key to other handlers.
    EXPECT_FALSE(e.keyPressed(key('q', true, false, false, 'q')));
    expectCleanRecordUse(data);
}

// ---------------------------------------------------------------- hit test

TEST_F(BpfEditing, HitTestByShape)
{
    // Pixels equal data: x to the right, value upwards from the bottom (y = 100 - value).
    setBpfPoints({{10, 50}, {12, 50}, {40, 0}, {70, 30}, {90, -20}});
    // In this view the points lie at pixels (10, 0), (12, 0), (40, 50), (70, 20) and (90, 70).
    auto& e = makeBpf(100, 100, -50, 50);
    // With view -50 .. 50: value v is at pixel 50 - v; zero at 50.
    struct Case
    {
        const char* shape;
        bool crowded;
        // Mouse position in pixels; the expected index is -1 where nothing is hit.
        int x, y;
        int expected;
    };
    // In the peaks and steps shapes the area between the zero line and the value counts as well.
    // Point 3 covers pixels 20 to 50 vertically, so y = 30 hits it; as a step it also reaches from
    // x = 70 to the next point at 90, which is why x = 75 hits.
    const Case cases[] = {
        {"bpf", false, 11, 0, 1},   // both within 4: the higher index wins
        {"bpf", false, 6, 0, 0},    // 4 left of point 0
        {"bpf", false, 5, 0, -1},
        {"bpf", true, 10, 2, -1},   // crowded points: 1 pixel only
        {"bpf", true, 13, 1, 1},
        {"peaks", false, 38, 48, 2}, // value 0: a 4-pixel bar around the zero line
        {"peaks", false, 42, 51, 2},
        {"peaks", false, 43, 50, -1},
        {"peaks", false, 40, 52, -1},
        {"peaks", false, 70, 30, 3}, // inside the bar from zero up to 30
        {"peaks", false, 90, 71, 4}, // below zero down to -20
        {"steps", false, 75, 30, 3},
        {"steps", false, 45, 50, -1}, // value exactly 0 cannot be hit
        {"steps", false, 95, 60, 4}, // last step runs to the view's edge
    };
    for (const auto& c : cases)
    {
        // One view serves all cases, so both settings have to be written each time or they would
        // carry over from the case before.
        e.setShape(c.shape);
        e.setPointsCrowded(c.crowded);
        double px = 0, py = 0;
        EXPECT_EQ(e.bpfGetPointAt(c.x, c.y, &px, &py), c.expected)
            << c.shape << " " << c.x << "," << c.y;
    }
}

// ---------------------------------------------------------------- mouse

TEST_F(BpfEditing, AddingAPointSelectsAndGrabsIt)
{
    setBpfPoints({{10, 10}, {30, 30}, {50, 50}, {70, 70}});
    auto& e = makeBpf();
    e.setSelection({1, 2}, false);
    e.addToLocation(40, 60, true); // time 40, value 40: index 2
    // The point that had index 2 becomes 3 when the new one is inserted before it. The old
    // selection is kept, renumbered and joined by the new point.
    EXPECT_EQ(list(e.getSelection()), "1 2 3");
    EXPECT_TRUE(e.isMovingSelection());
    EXPECT_EQ(e.getDraggedPointIndex(), 2);
    EXPECT_EQ(lastReport(), "add 40 40");
    EXPECT_EQ(e.getSelectionStart(), 30.0);
    EXPECT_EQ(e.getSelectionEnd(), 50.0);
    // The point is already grabbed, so the drag follows without a startDragging. All three
    // selected points move by 3: 30, 40 and 50 become 33, 43 and 53.
    e.dragSelection(40, 60, 3, -2, false, false);
    e.endMovingSelection();
    EXPECT_EQ(times(), (std::vector<double>{10, 33, 43, 53, 70}));
    EXPECT_FALSE(e.isMovingSelection());
    expectCleanRecordUse(data);
}

TEST_F(BpfEditing, AFailedInsertionChangesNothing)
{
    setBpfPoints({{10, 10}, {30, 30}});
    struct Case
    {
        const char* name;
        // A plain function pointer, which the lambdas below can convert to only because they
        // capture nothing.
        int (*insert)(void*, void*, int, double, double);
    };
    // Failure shows either as a negative result or as a plausible index without a new point in the
    // data. The second case means that the returned index alone does not prove an insertion.
    const Case cases[] = {
        {"negative", [](void*, void*, int, double, double) { return -1; }},
        {"no new point", [](void*, void*, int, double, double) { return 1; }},
    };
    for (const auto& c : cases)
    {
        // Static, so the address handed to the view stays valid after the round ends. The record
        // is copied afresh in each round before its insert function is replaced.
        static _dral_guiInterfaceBpf record;
        record = *FakeRecords::bpf();
        record.insert_point = c.insert;
        auto& e = makeBpf(100, 100, 0, 100, &record);
        e.setSelection({0}, false);
        // Cleared after the selection is set, so that only what addToLocation sends is counted.
        listener.changedValues.clear();
        e.addToLocation(20, 80, false);
        EXPECT_EQ(list(e.getSelection()), "0") << c.name;
        EXPECT_FALSE(e.isMovingSelection()) << c.name;
        // -1 means that no point is grabbed.
        EXPECT_EQ(e.getDraggedPointIndex(), -1) << c.name;
        EXPECT_TRUE(listener.changedValues.empty()) << c.name;
        EXPECT_EQ(data.size(), 2);
        container.views.clear();
    }
}

TEST_F(BpfEditing, MoveRoomAndClipping)
{
    setBpfPoints({{10, 50}, {20, 50}, {30, 50}});
    auto& e = makeBpf();
    e.startDragging(20, 50, 0, 0, false, false);
    // The room on either side is the distance to the neighbouring points at 10 and 30. A drag of
    // 25 is therefore cut to 10, which puts the point on the time of its neighbour but not beyond
    // it.
    EXPECT_EQ(e.getRoomBefore(), 10.0);
    EXPECT_EQ(e.getRoomAfter(), 10.0);
    e.dragSelection(20, 50, 25, 0, false, false);
    EXPECT_EQ(e.getMoveDeltaX(), 10);
    e.endMovingSelection();
    e.setSelection({1, 2}, false);
    e.startDragging(30, 50, 0, 0, false, false);
    // Beyond the last selected point there is no neighbour, so the room runs to the edge of the
    // view: 100 - 30 = 70.
    EXPECT_EQ(e.getRoomAfter(), 70.0);
    e.endMovingSelection();

    setBpfPoints({{6, 50}, {20, 50}});
    e.startDragging(6, 50, 0, 0, false, false);
    e.dragSelection(6, 50, -20, 0, false, false);
    // No point lies before time 6, so the left edge at 0 limits the move to -6.
    EXPECT_EQ(e.getMoveDeltaX(), -6);
    // Offsets count from where the drag began, not from the previous call. An x offset of 0
    // therefore brings the point back to time 6, and upwards it can rise only 50 pixels, from
    // value 50 to 100.
    e.dragSelection(6, 50, 0, -80, false, false);
    EXPECT_EQ(e.getMoveDeltaY(), -50);
    e.endMovingSelection();
    EXPECT_EQ(data.times[0], 6.0);
    EXPECT_EQ(valueAt(0), 100.0);
    expectCleanRecordUse(data);
}

TEST_F(BpfEditing, AxisLockDecidesOnTheFirstDrag)
{
    setBpfPoints({{10, 50}, {50, 50}, {90, 50}});
    auto& e = makeBpf();
    struct Case
    {
        int dx, dy;
        int mx, my;
    };
    // The larger offset of the first drag picks the axis, and the other one is held at 0: 7, 3
    // moves only in x and 3, 7 only in y.
    for (const Case& c : {Case{7, 3, 7, 0}, Case{3, 7, 0, 7}})
    {
        setBpfPoints({{10, 50}, {50, 50}, {90, 50}});
        e.startDragging(50, 50, 0, 0, true, true);
        e.dragSelection(50, 50, c.dx, c.dy, true, true);
        EXPECT_EQ(e.getMoveDeltaX(), c.mx);
        EXPECT_EQ(e.getMoveDeltaY(), c.my);
        e.dragSelection(50, 50, 9, 9, true, false); // alt released: free again
        EXPECT_EQ(e.getMoveDeltaX(), 9);
        EXPECT_EQ(e.getMoveDeltaY(), 9);
        e.endMovingSelection();
        // Needed before the next round: a shift-click on a point that is still selected would
        // remove it from the selection instead of grabbing it.
        e.editorDeselectAll();
    }
}

TEST_F(BpfEditing, RangeDragFollowsTheEdges)
{
    setBpfPoints({{10, 50}, {90, 50}});
    auto& e = makeBpf(200, 100); // domain pixel p is time p / 2
    // There is no point at time 50, so the press starts a range and not a move.
    e.startDragging(100, 10, 0, 0, false, false);
    ASSERT_TRUE(e.isSelecting());
    e.setSelectionRect(100, 10, 50, 0);
    EXPECT_EQ(e.getSelectionStart(), 50.0);
    EXPECT_EQ(e.getSelectionEnd(), 75.0);
    // To the left, the range is still empty at an offset of -20 and opens at -21, where the start
    // becomes (100 - 21) / 2 = 39.5.
    e.setSelectionRect(100, 10, -20, 0);
    EXPECT_EQ(e.getSelectionStart(), 50.0);
    EXPECT_EQ(e.getSelectionEnd(), 50.0);
    e.setSelectionRect(100, 10, -21, 0);
    EXPECT_EQ(e.getSelectionStart(), 39.5);
    EXPECT_EQ(e.getSelectionEnd(), 50.0);
    e.endSelecting();
    EXPECT_FALSE(e.isSelecting());

    // Shift-click inside an interval moves the nearer end (ties: the end).
    e.setSelectionBounds(10, 40);
    // The range is 10 to 50 and pixel 40 is time 20, which is 10 from the start and 30 from the
    // end, so the start moves.
    e.startDragging(40, 10, 0, 0, true, false);
    EXPECT_EQ(e.getSelectionStart(), 20.0);
    e.endSelecting();
    // Restores the range that the first click changed. Pixel 60 is time 30, 20 away from both
    // ends, so the tie moves the end.
    e.setSelectionBounds(10, 40);
    e.startDragging(60, 10, 0, 0, true, false);
    EXPECT_EQ(e.getSelectionEnd(), 30.0);
    e.endSelecting();
    expectCleanRecordUse(data);
}

TEST_F(BpfEditing, ShiftClicksToggleAndExtend)
{
    setBpfPoints({{10, 50}, {20, 50}, {30, 50}, {40, 50}});
    auto& e = makeBpf();
    e.setSelection({0}, false);
    e.updateSelectionRect();
    // A shift-click on an unselected point takes the points in between as well, here point 1, and
    // grabs the selection. That move has to be ended before the next click.
    e.startDragging(30, 50, 0, 0, true, false);
    EXPECT_EQ(list(e.getSelection()), "0 1 2");
    e.endMovingSelection();
    // A shift-click on a selected point only takes it out of the selection; no move starts.
    e.startDragging(20, 50, 0, 0, true, false);
    EXPECT_FALSE(e.isMovingSelection());
    EXPECT_EQ(list(e.getSelection()), "0 2");
    expectCleanRecordUse(data);
}

TEST_F(BpfEditing, VerticalContainersExchangeTheAxes)
{
    container.vertical = true; // domain top to bottom, values left to right
    setBpfPoints({{10, 20}, {30, 70}, {60, 40}});
    auto& e = makeBpf();
    // The first coordinate is now the value and the second the time, so 70, 30 hits point 1 while
    // the exchanged pair hits nothing.
    EXPECT_TRUE(e.clickOnData(70, 30));
    EXPECT_FALSE(e.clickOnData(30, 70));
    e.startDragging(70, 30, 0, 0, false, false);
    // Room is measured along the domain whatever the orientation: 30 - 10 = 20 before and 60 - 30
    // = 30 after.
    EXPECT_EQ(e.getRoomBefore(), 20.0);
    EXPECT_EQ(e.getRoomAfter(), 30.0);
    e.dragSelection(70, 30, 5, 50, false, false); // the domain move stops at the next point
    // The deltas stay in screen axes. Here x carries the value change of 5, and y carries the time
    // change, cut from 50 to 30.
    EXPECT_EQ(e.getMoveDeltaX(), 5);
    EXPECT_EQ(e.getMoveDeltaY(), 30);
    e.endMovingSelection();
    EXPECT_EQ(data.times[1], 60.0);
    EXPECT_EQ(valueAt(1), 75.0);
    // Range drags run down the domain axis.
    e.startDragging(5, 80, 0, 0, false, false);
    // Only the y offset counts for the range here: from 80 by 15 to 95.
    e.setSelectionRect(5, 80, 0, 15);
    EXPECT_EQ(e.getSelectionStart(), 80.0);
    EXPECT_EQ(e.getSelectionEnd(), 95.0);
    e.endSelecting();
    expectCleanRecordUse(data);
}

TEST_F(BpfEditing, ReplacedObjectsAreReadAfresh)
{
    setBpfPoints({{10, 1}, {20, 2}});
    auto& e = makeBpf();
    FakeData other;
    other.times = {-5.0, 40.0};
    other.frames = {{3.0}, {9.0}};
    e.replaceObject(&other, FakeRecords::bpf());
    EXPECT_EQ(e.getDataObject(), &other);
    // Start, length and value limits must all come from the new object. As above, the length is
    // the last time, 40, and not the span of 45.
    EXPECT_EQ(e.getDomainStart(), -5.0);
    EXPECT_EQ(e.getDomainLength(), 40.0);
    EXPECT_EQ(e.getDataMin(), 3.0);
    EXPECT_EQ(e.getDataMax(), 9.0);
    // The replacement has a counter of its own, which must stay at zero too.
    EXPECT_EQ(other.unlockedAccesses, 0);
}

TEST_F(BpfEditing, InfiniteValuesAreHitTestedAndMovedSafely)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const char* shape : {"bpf", "peaks", "steps"})
    {
        // Two infinite values and one that is finite but far outside the view, so that pixel
        // positions are worked out from extremes in each shape.
        setBpfPoints({{10, inf}, {50, -inf}, {90, 1e300}});
        auto& e = makeBpf();
        e.setShape(shape);
        EXPECT_FALSE(e.clickOnData(50, 50)) << shape;
        e.setSelection({0, 1, 2}, false);
        e.setSelectionBounds(-1e308, 1e308);
        EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::upKey, true)));
        EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::rightKey, true)));
        // Painting goes to an off-screen image whose pixels are not compared; the test only asks
        // that drawing such values runs to its end.
        juce::Image image(juce::Image::ARGB, 100, 100, true);
        juce::Graphics g(image);
        e.paint(g);
        container.views.clear();
    }
    expectCleanRecordUse(data);
}
