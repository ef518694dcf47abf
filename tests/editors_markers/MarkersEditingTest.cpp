/*
 * Exercises how the marker editor changes a track: moving, adding, deleting and stretching markers
 * by mouse, by key or by value lists from the host. A test fills fake data with markers, makes an
 * editor, sets a selection and calls the methods that a gesture or key would reach. The data logs
 * its edits and the listener keeps what the editor reports, so the two can be compared. In a drag,
 * dragSelection gives the offset and endMovingSelection carries it out. Data and listener belong
 * to the fixture, so loops reset them between cases.
 */
#include "tests/editors_markers/EditorTestHelpers.h"
#include "tests/editors_markers/MarkersFixture.h"

#include <string>
#include <vector>

namespace
{
class MarkersEditing : public MarkersFixture
{
protected:
    // n markers at 0, 10, 20, ...
    MarkersEditor& tenApart(Mode mode, int n = 10, _dralGuiInterfaceMarkers* record = nullptr)
    {
        // Refills the fixture's data before the editor is made, so a loop can call this once per
        // case. The vector flag follows the mode: markers are addressed by index when it is set
        // and by event handle otherwise.
        data.clear();
        data.vector = mode == Mode::index;
        for (int i = 0; i < n; ++i)
            data.add(10.0 * i);
        container.views.clear();
        return make(record);
    }

    // Adds to the selection in the order given: calls with 3 and then 4 leave {3, 4}.
    void select(MarkersEditor& e, Mode mode, std::initializer_list<int> positions)
    {
        selectAt(e, mode, positions);
    }

    std::vector<int> selection(MarkersEditor& e, Mode mode) { return selectedPositions(e, mode); }

    // Times in stored order, so a marker that moved past others shows up at its new place.
    std::vector<double> times() const
    {
        std::vector<double> t;
        for (const auto& m : data.markers)
            t.push_back(m->time);
        return t;
    }

    // The returned vector keeps the atoms alive while their address is passed to the editor.
    std::vector<EditorAtom> atoms(std::initializer_list<EditorAtom> list) { return list; }
};

using A = EditorAtom;

TEST_F(MarkersEditing, MovingTheSelectionMovesFromTheFarEndAndReportsOldIndexes)
{
    auto& e = tenApart(Mode::index, 6);
    select(e, Mode::index, {5, 2});
    e.dragSelection(0, 0, 10, 0, false, false);
    e.endMovingSelection();
    // Index 5 goes first: moving a later marker further back cannot shift the index of one still
    // waiting before it.
    EXPECT_EQ(data.edits, (std::vector<std::string>{"move 5", "move 2"}));
    ASSERT_EQ(listener.changedValues.size(), 1u);
    EXPECT_EQ(text(listener.changedValues[0]), "set 5 60 2 30");
    // Marker 5 goes from 50 to 60 and marker 2 from 20 to 30, where it lands behind the marker
    // already at 30. That makes its new index 3, although the report above still says 2.
    EXPECT_EQ(times(), (std::vector<double>{0, 10, 30, 30, 40, 60}));
    // The moved markers stay selected under their new indexes.
    EXPECT_EQ(selection(e, Mode::index), (std::vector<int>{5, 3}));
    EXPECT_FALSE(e.isMovingSelection());
    expectCleanRecordUse(data);
}

TEST_F(MarkersEditing, MovingInListModeReportsPositionsAfterTheMove)
{
    auto& e = tenApart(Mode::list, 6);
    select(e, Mode::list, {1});
    e.dragSelection(0, 0, 25, 0, false, false);
    e.endMovingSelection();
    ASSERT_EQ(listener.changedValues.size(), 1u);
    // The marker goes from 10 to 35, past those at 20 and 30, and so from position 1 to 3. In this
    // mode the report carries the new position, not the old one.
    EXPECT_EQ(text(listener.changedValues[0]), "set 3 35");
    EXPECT_EQ(selection(e, Mode::list), (std::vector<int>{3}));
    expectCleanRecordUse(data);
}

TEST_F(MarkersEditing, LongEditsAreSentAsSeveralCompleteLists)
{
    auto& e = tenApart(Mode::index, 600);
    // Domain and width are equal, so a drag of one pixel moves by one time unit, and the last
    // marker at 5990 is still in view.
    setDomain(0.0, 10000.0);
    e.setSize(10000, 50);
    for (int i = 0; i < 600; ++i)
        e.markerIndexSelect(i);
    listener.changedValues.clear();
    e.dragSelection(0, 0, 1, 0, false, false);
    e.endMovingSelection();
    // 600 index and time pairs with a header make 1201 atoms. A list holds at most 1024, which
    // leaves room for 511 whole pairs after the header, so two lists are needed.
    ASSERT_EQ(listener.changedValues.size(), 2u);
    size_t pairs = 0;
    for (const auto& list : listener.changedValues)
    {
        EXPECT_LE(list.size(), 1024u);
        EXPECT_EQ(list[0].text, "set");
        // Without the header the length must be even: a pair is not split between two lists.
        EXPECT_EQ((list.size() - 1) % 2, 0u);
        pairs += (list.size() - 1) / 2;
    }
    EXPECT_EQ(pairs, 600u);
    expectCleanRecordUse(data);

    // Deleting them: lists of ints with their own "delete" header.
    listener.changedValues.clear();
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::deleteKey)));
    ASSERT_EQ(listener.changedValues.size(), 1u);
    // A deletion needs one atom per marker, so 600 and the header fit into a single list.
    EXPECT_EQ(listener.changedValues[0].size(), 601u);
    EXPECT_EQ(data.size(), 0);
    expectCleanRecordUse(data);
}

TEST_F(MarkersEditing, DeletingTheSelectionRemovesFromTheHighestIndex)
{
    for (Mode mode : {Mode::index, Mode::list})
    {
        SCOPED_TRACE(modeName(mode));
        // The listener outlives the editor of the first mode, so its lists are dropped before the
        // second.
        listener.changedValues.clear();
        auto& e = tenApart(mode);
        select(e, mode, {2, 7, 4});
        data.edits.clear();
        EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::deleteKey)));
        if (mode == Mode::index)
        {
            // Taking the highest index first keeps the remaining ones valid, although the
            // selection order was 2, 7, 4.
            EXPECT_EQ(data.edits, (std::vector<std::string>{"remove 7", "remove 4", "remove 2"}));
            ASSERT_EQ(listener.changedValues.size(), 1u);
            EXPECT_EQ(text(listener.changedValues[0]), "delete 7 4 2");
        }
        else
        {
            // Selection order; each entry is the event's position when it was removed.
            EXPECT_EQ(data.edits, (std::vector<std::string>{"remove 2", "remove 6", "remove 3"}));
            ASSERT_EQ(listener.changedValues.size(), 1u);
            // Removing 2 moves the marker at 7 down to 6; with both gone, the one at 4 sits at 3.
            EXPECT_EQ(text(listener.changedValues[0]), "delete 2 6 3");
        }
        EXPECT_EQ(times(), (std::vector<double>{0, 10, 30, 50, 60, 80, 90}));
        EXPECT_TRUE(e.markersIsSelectionEmpty());
        expectCleanRecordUse(data);
    }
}

TEST_F(MarkersEditing, HostDeleteListRemovesEachListedMarkerOnceFromTheHighest)
{
    struct Case
    {
        // The atoms hold bare indexes, without the "delete" header that the editor's own reports
        // carry.
        std::vector<A> listed;
        // The edits expected in the data, in order; empty when no listed index exists.
        std::vector<std::string> removed;
    };
    // Ten markers, 0 to 9.
    const Case cases[] = {
        {{A::fromInteger(5), A::fromInteger(2), A::fromInteger(5), A::fromInteger(-1),
          A::fromInteger(999), A::fromNumber(3.0)},
         {"remove 5", "remove 2"}},
        {{A::fromInteger(0)}, {"remove 0"}},
        {{A::fromInteger(0), A::fromInteger(9)}, {"remove 9", "remove 0"}},
        {{A::fromInteger(10), A::fromInteger(-1)}, {}},
    };
    // In the first case the second 5 has no further effect, -1 and 999 are out of range, and 3.0
    // is skipped because it is a float atom. Index 10 in the last case is one past the end.
    for (const Case& c : cases)
        for (Mode mode : {Mode::index, Mode::list})
        {
            SCOPED_TRACE(modeName(mode));
            SCOPED_TRACE(c.removed.size());
            auto& e = tenApart(mode);
            data.edits.clear();
            // A copy gives the call a writable array and leaves the case as it was for the second
            // mode.
            std::vector<A> list = c.listed;
            e.deleteViewValues(static_cast<int>(list.size()), list.data());
            EXPECT_EQ(data.edits, c.removed);
            EXPECT_EQ(data.size(), 10 - static_cast<int>(c.removed.size()));
            // Back at 0, so each exclusive section entered during the deletion was also left.
            EXPECT_EQ(data.exclusiveDepth, 0);
            expectCleanRecordUse(data);
        }
}

TEST_F(MarkersEditing, HostSetListSkipsMarkersThatAreNotThere)
{
    for (Mode mode : {Mode::index, Mode::list})
    {
        SCOPED_TRACE(modeName(mode));
        auto& e = tenApart(mode, 3);
        auto labels =
            atoms({A::fromText("label"), A::fromInteger(999), A::fromText("no"), A::fromInteger(-1),
                   A::fromText("no"), A::fromInteger(1), A::fromText("foo"), A::fromInteger(2)});
        // After the header the list is read as pairs of index and value. Here 999 and -1 name no
        // marker, and the closing 2 has no value, so marker 1 alone gets a label.
        e.setViewValues(static_cast<int>(labels.size()), labels.data());
        EXPECT_EQ(data.at(1)->label, "foo");
        EXPECT_EQ(data.at(0)->label, "");
        EXPECT_EQ(data.at(2)->label, "");

        auto durations =
            atoms({A::fromText("duration"), A::fromInteger(0), A::fromNumber(4.0),
                   A::fromInteger(3), A::fromNumber(1.0), A::fromInteger(2), A::fromInteger(7)});
        e.setViewValues(static_cast<int>(durations.size()), durations.data());
        EXPECT_EQ(data.at(0)->values[0], 4.0);
        // Index 3 is one past the last marker. The pair for marker 2 has an integer where a float
        // is needed, so its duration stays 0.
        EXPECT_EQ(data.at(2)->values[0], 0.0);

        auto moves =
            atoms({A::fromInteger(0), A::fromNumber(25.0), A::fromInteger(-4), A::fromNumber(1.0)});
        // A list without a leading word sets times: marker 0 goes to 25 and thereby to the end,
        // and -4 is skipped.
        e.setViewValues(static_cast<int>(moves.size()), moves.data());
        EXPECT_EQ(times(), (std::vector<double>{10, 20, 25}));

        // Each float adds a marker at that time; the integer 3 between them adds none.
        auto adds = atoms({A::fromNumber(5.0), A::fromInteger(3), A::fromNumber(50.0)});
        e.addViewValues(static_cast<int>(adds.size()), adds.data());
        EXPECT_EQ(times(), (std::vector<double>{5, 10, 20, 25, 50}));
        EXPECT_EQ(data.at(0)->values[2], -1.0); // cue
        // Changes that come from the host are not reported back to the listener.
        EXPECT_TRUE(listener.changedValues.empty());
        expectCleanRecordUse(data);
    }
}

TEST_F(MarkersEditing, Cue2WithoutItsSlotIsIgnored)
{
    auto& e = tenApart(Mode::index, 2, FakeMarkersRecords::boxLike());
    auto list = atoms({A::fromText("cue2"), A::fromInteger(0), A::fromNumber(3.0)});
    e.setViewValues(static_cast<int>(list.size()), list.data());
    // Still the -1 that a marker starts with: a record without the cue2 function leaves the value
    // alone.
    EXPECT_EQ(data.at(0)->values[3], -1.0);
    expectCleanRecordUse(data);
}

TEST_F(MarkersEditing, LengthChangesKeepDurationsNonNegativeButNotOffsets)
{
    auto& e = tenApart(Mode::index, 3);
    select(e, Mode::index, {1});
    // The arguments after the key code are command, shift and alt. Shortening a duration of 0 by
    // one pixel would make it negative, so it stops at 0 and is still reported.
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::leftKey, true, false, true)));
    EXPECT_EQ(data.at(1)->values[0], 0.0);
    EXPECT_EQ(text(listener.changedValues.back()), "set duration 1 0");
    // With shift the step is five pixels instead of one, so the duration goes from 0 to 5.
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::rightKey, true, true, true)));
    EXPECT_EQ(data.at(1)->values[0], 5.0);
    // An offset may go below zero, unlike a duration.
    e.markersChangeOffsetInSelection(-3);
    EXPECT_EQ(data.at(1)->values[1], -3.0);
    EXPECT_EQ(text(listener.changedValues.back()), "set offset 1 -3");
    EXPECT_EQ(data.badLocks, 0);
}

TEST_F(MarkersEditing, CommandPressAddsASelectedMarkerThatTheDragMoves)
{
    auto& e = tenApart(Mode::index, 2);
    // Selected beforehand to show that the new marker replaces the selection instead of joining
    // it.
    e.markerIndexSelect(0);
    e.addToLocation(33, 5, false);
    ASSERT_EQ(data.size(), 3);
    const FakeMarker& m = *data.at(2);
    EXPECT_EQ(m.time, 33.0);
    // The new marker starts with zeros except for cue and cue2, where it holds -1.
    EXPECT_EQ(m.values, (std::vector<double>{0, 0, -1, -1, 0}));
    EXPECT_EQ(m.label, "");
    EXPECT_EQ(selection(e, Mode::index), (std::vector<int>{2}));
    EXPECT_TRUE(e.isMovingSelection());
    ASSERT_EQ(listener.changedValues.size(), 1u);
    EXPECT_EQ(text(listener.changedValues[0]), "add 33");
    // The new last marker keeps the end of the track in view.
    EXPECT_EQ(container.rangeMax, 100.0);

    // No further press is needed: adding has already set the moving state, and the drag takes the
    // marker from 33 to 37.
    e.dragSelection(0, 0, 4, 0, false, false);
    e.endMovingSelection();
    EXPECT_EQ(data.at(2)->time, 37.0);
    expectCleanRecordUse(data);
}

TEST_F(MarkersEditing, RefusedAddSendsNothingAndSelectsTheExistingMarker)
{
    auto& e = tenApart(Mode::index, 3);
    // The data now turns down a marker this close to an existing one, and there is one at 10.
    data.refuseWithin = 0.001;
    e.addToLocation(10, 5, false);
    EXPECT_EQ(data.size(), 3);
    EXPECT_EQ(selection(e, Mode::index), (std::vector<int>{1}));
    EXPECT_TRUE(listener.changedValues.empty());
    // The existing marker takes the place of the refused one, so a drag that follows would move
    // it.
    EXPECT_TRUE(e.isMovingSelection());
    expectCleanRecordUse(data);
}

TEST_F(MarkersEditing, CommandAltPressPicksDurationOrOffset)
{
    // Offset mapped to column 0: a shift press still stretches the offset.
    data.columnNames = {"offset", "duration", "cue", "cue2", "label"};
    auto& e = tenApart(Mode::index, 3);
    // The last argument is the shift state: true picks the offset, false the duration.
    e.commandAltInteraction(10, 5, true);
    EXPECT_TRUE(e.isChangingOffset());
    EXPECT_FALSE(e.isChangingDuration());
    e.dragSelection(0, 0, -4, 0, false, false);
    e.endMovingSelection();
    // The drag of -4 went into the offset, in column 0 here, and left the marker's time alone.
    EXPECT_EQ(data.at(1)->values[0], -4.0);
    EXPECT_EQ(data.at(1)->time, 10.0);
    EXPECT_FALSE(e.isChangingOffset());

    // The press hits the marker at 20, so nothing is added; without a drag the release just ends
    // the state.
    e.commandAltInteraction(20, 5, false);
    EXPECT_TRUE(e.isChangingDuration());
    e.endMovingSelection();

    // Beside the markers: a new marker whose duration the drag sets.
    e.commandAltInteraction(50, 5, false);
    EXPECT_EQ(data.size(), 4);
    EXPECT_TRUE(e.isChangingDuration());
    e.dragSelection(0, 0, 6, 0, false, false);
    e.endMovingSelection();
    EXPECT_EQ(data.at(3)->time, 50.0);
    // Duration is column 1 under the names set above, and the drag of 6 sets it from 0.
    EXPECT_EQ(data.at(3)->values[1], 6.0);
    expectCleanRecordUse(data);
}

TEST_F(MarkersEditing, EmptyTrackKeepsItsDomain)
{
    auto& e = tenApart(Mode::index, 0);
    // With no markers there is no length to work from, so zoom and range must come out unchanged.
    e.updateLengthAndZoomToKeepDomain();
    EXPECT_EQ(container.zoom, 1.0);
    EXPECT_EQ(container.rangeMax, 100.0);
    expectCleanRecordUse(data);
}

TEST_F(MarkersEditing, PressingAMarkerSelectsItOrTogglesWithShift)
{
    for (Mode mode : {Mode::index, Mode::list})
    {
        SCOPED_TRACE(modeName(mode));
        auto& e = tenApart(mode, 5);
        select(e, mode, {1});
        // x 30 is the marker at index 3; a plain press on an unselected marker drops the former
        // selection.
        e.startDragging(30, 5, 0, 0, false, false);
        EXPECT_EQ(selection(e, mode), (std::vector<int>{3}));
        EXPECT_TRUE(e.isMovingSelection());
        e.endMovingSelection();
        e.startDragging(10, 5, 0, 0, true, false);
        EXPECT_EQ(selection(e, mode), (std::vector<int>{3, 1}));
        e.endMovingSelection();
        // Marker 3 is already selected, so the shift press takes it out again.
        e.startDragging(30, 5, 0, 0, true, false);
        EXPECT_EQ(selection(e, mode), (std::vector<int>{1}));
        EXPECT_TRUE(e.clickOnData(10, 5));
        // 15 lies between the markers at 10 and 20 and hits neither.
        EXPECT_FALSE(e.clickOnData(15, 5));
        e.doubleClick(40, 5, false, false);
        EXPECT_EQ(selection(e, mode), (std::vector<int>{4}));
        expectCleanRecordUse(data);
    }
}

struct BandCase
{
    const char* name;
    bool shift;
    double intervalStart, intervalEnd; // before the press (equal: none)
    int press;
    // Offsets from the press, not from the previous step: press 20 with {10, 5} ends at 25.
    std::vector<int> drags;
    // In the rows below, 0 and 1 go with the start of the interval and 2 and 3 with its end. 1 and
    // 2 mean that the edge last moved outwards, 0 and 3 that it moved back inwards; a press
    // without a move gives 3.
    int edge;
    double start, end;
};

TEST_F(MarkersEditing, RubberBandMovesTheDraggedEdge)
{
    // With shift, the edge nearer to the press jumps to the pointer and the other stays fixed.
    // Press 30 in 20 to 60 picks the start; a drag of 40 takes it to 70, past the fixed end, so
    // the interval becomes 60 to 70 and the end is now the dragged edge.
    const BandCase cases[] = {
        {"plain forward", false, 0, 0, 20, {10}, 2, 20, 30},
        {"plain forward then back a little", false, 0, 0, 20, {10, 5}, 3, 20, 25},
        {"plain backward", false, 0, 0, 20, {-10}, 1, 10, 20},
        {"plain backward then forward a little", false, 0, 0, 20, {-10, -5}, 0, 15, 20},
        {"plain no move", false, 0, 0, 20, {0}, 3, 20, 20},
        {"shift near start, inside", true, 20, 60, 30, {10}, 0, 40, 60},
        {"shift near start, past the end", true, 20, 60, 30, {40}, 2, 60, 70},
        {"shift near end, backward", true, 20, 60, 50, {-10}, 3, 20, 40},
        {"shift near end, before the start", true, 20, 60, 50, {-10, -40}, 1, 10, 20},
        {"shift past the end", true, 20, 60, 70, {5}, 2, 20, 75},
        {"shift before the start", true, 20, 60, 10, {-5}, 1, 5, 60},
        {"shift without interval", true, 0, 0, 20, {10}, 2, 20, 30},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty track, so that the press cannot hit a marker and starts a band.
        auto& e = tenApart(Mode::index, 0);
        if (c.intervalEnd > c.intervalStart)
            e.setSelectionBounds(c.intervalStart, c.intervalEnd - c.intervalStart);
        e.startDragging(c.press, 5, 0, 0, c.shift, false);
        EXPECT_TRUE(e.isSelecting());
        for (int d : c.drags)
            e.setSelectionRect(c.press, 5, d, 0);
        EXPECT_EQ(e.getSelectionDragEdge(), c.edge);
        EXPECT_EQ(e.getSelectionStart(), c.start);
        EXPECT_EQ(e.getSelectionEnd(), c.end);
        EXPECT_EQ(e.getPasteCursor(), MarkersEditor::hiddenPasteCursor);
    }
}

TEST_F(MarkersEditing, BandSelectsOnReleaseAndAPlainClickLeavesThePasteCursor)
{
    auto& e = tenApart(Mode::index, 10);
    e.startDragging(15, 5, 0, 0, false, false);
    e.setSelectionRect(15, 5, 20, 0);
    // Releasing the band from 15 to 35 picks the markers at 20 and 30.
    e.endSelecting();
    EXPECT_FALSE(e.isSelecting());
    EXPECT_EQ(selection(e, Mode::index), (std::vector<int>{2, 3}));

    e.startDragging(45, 5, 0, 0, false, false);
    // A release without a drag leaves an empty band: the two selected markers are dropped and the
    // cursor stays at the press.
    e.endSelecting();
    EXPECT_TRUE(e.markersIsSelectionEmpty());
    EXPECT_EQ(e.getPasteCursor(), 45.0);
    expectCleanRecordUse(data);
}

struct KeyCase
{
    const char* name;
    Mode mode;
    int code;
    bool command, shift, alt;
    // Positions in selection order. Shift with left puts the new marker in front, {2, 3}; shift
    // with right puts it behind, {3, 4}.
    std::vector<int> before, after;
    bool handled;
    // With "", none of the paste, copy and refresh calls checked at the end of the loop may
    // appear.
    const char* logged; // a listener call expected, or ""
};

TEST_F(MarkersEditing, KeysTable)
{
    using K = juce::KeyPress;
    // Handled and effective are different things here: a bare letter such as 'a' or 'c' returns
    // true and changes nothing, and so does an arrow at the end of the track. The paste calls on
    // 'b' and 't' need alt besides command. 'q' is the one key that is left to others.
    const KeyCase cases[] = {
        {"left", Mode::index, K::leftKey, false, false, false, {3}, {2}, true, ""},
        {"left list", Mode::list, K::leftKey, false, false, false, {3}, {2}, true, ""},
        {"shift left", Mode::index, K::leftKey, false, true, false, {3}, {2, 3}, true, ""},
        {"shift left list", Mode::list, K::leftKey, false, true, false, {3}, {2, 3}, true, ""},
        {"left at 0", Mode::index, K::leftKey, false, false, false, {0}, {0}, true, ""},
        {"left at 0 list", Mode::list, K::leftKey, false, false, false, {0}, {0}, true, ""},
        {"right", Mode::index, K::rightKey, false, false, false, {3}, {4}, true, ""},
        {"shift right", Mode::list, K::rightKey, false, true, false, {3}, {3, 4}, true, ""},
        {"right at end", Mode::index, K::rightKey, false, false, false, {9}, {9}, true, ""},
        {"shift right at end", Mode::index, K::rightKey, false, true, false, {9}, {9}, true, ""},
        {"right at end list", Mode::list, K::rightKey, false, false, false, {9}, {9}, true, ""},
        {"up horizontal", Mode::index, K::upKey, false, false, false, {3}, {3}, true, ""},
        {"left empty", Mode::index, K::leftKey, false, false, false, {}, {}, true, ""},
        {"command right",
         Mode::index,
         K::rightKey,
         true,
         false,
         false,
         {3},
         {3},
         true,
         "outputChangedValues 0"},
        {"delete",
         Mode::index,
         K::deleteKey,
         false,
         false,
         false,
         {3},
         {},
         true,
         "outputChangedValues 0"},
        {"backspace empty", Mode::index, K::backspaceKey, false, false, false, {}, {}, true, ""},
        {"space one", Mode::index, K::spaceKey, false, false, false, {3}, {3}, true, ""},
        {"space two", Mode::index, K::spaceKey, false, false, false, {3, 4}, {3, 4}, true, ""},
        {"a", Mode::index, 'a', false, false, false, {3}, {3}, true, ""},
        {"command a",
         Mode::index,
         'a',
         true,
         false,
         false,
         {},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         true,
         "doAction refresh"},
        {"command b", Mode::index, 'b', true, false, false, {}, {}, true, ""},
        {"command alt b", Mode::index, 'b', true, false, true, {}, {}, true, "pasteAddBuffer"},
        {"c", Mode::index, 'c', false, false, false, {}, {}, true, ""},
        {"command c", Mode::index, 'c', true, false, false, {}, {}, true, "copyFromView"},
        {"command x", Mode::index, 'x', true, false, false, {}, {}, true, "copyFromView"},
        {"command t", Mode::index, 't', true, false, false, {}, {}, true, ""},
        {"command alt t", Mode::index, 't', true, false, true, {}, {}, true, "pasteAddTrack"},
        {"v", Mode::index, 'v', false, false, false, {}, {}, true, ""},
        {"command v", Mode::index, 'v', true, true, false, {}, {}, true, "pasteToView"},
        {"other", Mode::index, 'q', true, false, false, {}, {}, false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        listener.log.clear();
        auto& e = tenApart(c.mode);
        for (int p : c.before)
            select(e, c.mode, {p});
        // Making the editor and its selection may log calls too, and what counts is what the key
        // causes.
        listener.log.clear();
        EXPECT_EQ(e.keyPressed(key(c.code, c.command, c.shift, c.alt)), c.handled);
        EXPECT_EQ(selection(e, c.mode), c.after);
        const juce::String logged(c.logged);
        if (logged.isNotEmpty())
        {
            EXPECT_TRUE(listener.log.contains(logged)) << listener.log.joinIntoString("|");
        }
        for (const char* call :
             {"pasteAddBuffer", "pasteAddTrack", "copyFromView", "pasteToView", "doAction refresh"})
        {
            // The other calls must be absent, which catches a key that triggers a neighbouring
            // command.
            if (logged != call)
            {
                EXPECT_FALSE(listener.log.contains(call)) << call;
            }
        }
        expectCleanRecordUse(data);
    }
}

TEST_F(MarkersEditing, CommandArrowsMoveByOneOrFivePixels)
{
    const struct
    {
        bool shift;
        int code;
        double time;
    } cases[] = {{false, juce::KeyPress::rightKey, 31},
                 {true, juce::KeyPress::rightKey, 35},
                 {false, juce::KeyPress::leftKey, 29},
                 {true, juce::KeyPress::leftKey, 25}};
    for (const auto& c : cases)
    {
        auto& e = tenApart(Mode::index);
        // The marker starts at 30, so the expected times are 30 plus or minus 1, or 5 with shift.
        e.markerIndexSelect(3);
        EXPECT_TRUE(e.keyPressed(key(c.code, true, c.shift)));
        EXPECT_EQ(data.at(3)->time, c.time);
        EXPECT_EQ(data.badLocks, 0);
        expectCleanRecordUse(data);
    }
}

TEST_F(MarkersEditing, VerticalContainerUsesUpAndDown)
{
    container.vertical = true;
    auto& e = tenApart(Mode::index);
    // Time runs along the height now, so 100 pixels cover the domain as the width did before.
    e.setSize(50, 100);
    e.markerIndexSelect(3);
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::downKey)));
    EXPECT_EQ(selection(e, Mode::index), (std::vector<int>{4}));
    // Left lies across the time axis here: the key is accepted, but the selection stays.
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::leftKey)));
    EXPECT_EQ(selection(e, Mode::index), (std::vector<int>{4}));
    EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::upKey)));
    EXPECT_EQ(selection(e, Mode::index), (std::vector<int>{3}));
}
} // namespace
