/*
 * Drives a score view through presses, drags and keys and checks three results: the edits made to
 * the notes, the messages sent to the listener, and the selection left behind. A gesture starts
 * with startDragging, addToLocation or commandAltInteraction, goes on with dragSelection or
 * setSelectionRect, and takes effect at endMovingSelection or endSelecting. Most tests run in
 * index and list mode over the same table, since the two may differ only in the order of moves.
 * Notes, edits and messages live in the fixture and pile up, so a case clears those it compares
 * before it builds its view.
 */
#include "editors/framework/container/EditorContainer.h"
#include "editors/markers/MarkersEditors.h"
#include "tests/editors_markers/EditorTestHelpers.h"
#include "tests/editors_markers/ScoreFixture.h"

#include <string>
#include <vector>

namespace
{
// Piano roll with the default range: pitch p lies at y = (127 - p) x 3 + 18; two time
// units a pixel.
class ScoreEditing : public ScoreFixture
{
protected:
    // Notes at 0, 200, 400, ... lasting 100 (x 0, 100, 200, ..., 50 pixels long).
    ScoreEditor& spaced(ScoreMode mode, std::vector<double> pitches, int w = 500, int h = 420)
    {
        // Adds to the notes already there, so callers in a loop empty data.notes first. The notes
        // must be in place before the view is made.
        for (size_t k = 0; k < pitches.size(); ++k)
            data.add(200.0 * static_cast<double>(k), pitches[k], 100.0);
        return make(mode, w, h);
    }

    // A point on note k (10 pixels after its start, on its pitch line).
    juce::Point<int> on(ScoreEditor& e, int k)
    {
        // Asks the view for the coordinates, so the point also holds after a move. Note 1 at pitch
        // 62 gives x = 110 and y = (127 - 62) x 3 + 18 = 213; a note is 50 pixels long, so 10 lies
        // well inside it.
        const FakeNote* n = data.at(k);
        return {e.editorGetX(n->time) + 10, e.editorGetY(n->pitch)};
    }

    // Lists are separated by a bar, so an edit sent in two parts does not read like one sent
    // whole.
    std::string messages() const
    {
        std::string s;
        for (const auto& m : listener.changedValues)
            s += (s.empty() ? "" : " | ") + text(m);
        return s;
    }

    std::string selection(const ScoreEditor& e) const
    {
        std::string s;
        for (int p : selectedPositions(e))
            s += (s.empty() ? "" : " ") + std::to_string(p);
        return s;
    }
};

constexpr ScoreMode modes[] = {ScoreMode::index, ScoreMode::list};
} // namespace

TEST_F(ScoreEditing, PressSelectsAndStartsAMove)
{
    // A plain press on a selected note keeps the whole group so that it can be dragged, while one
    // on an unselected note replaces it. Shift toggles the note, and taking a note out starts no
    // move. Beside the notes a rubber band starts, and shift decides whether the old selection
    // survives.
    const struct
    {
        std::vector<int> before;
        int note; // -1: beside every note
        bool shift;
        const char* after;
        bool moving;
        bool selecting;
    } cases[] = {
        {{1, 2}, 0, false, "0", true, false}, {{1, 2}, 1, false, "1 2", true, false},
        {{1, 2}, 1, true, "2", false, false}, {{1}, 3, true, "1 3", true, false},
        {{1}, -1, false, "", false, true},    {{1}, -1, true, "1", false, true},
    };
    for (ScoreMode mode : modes)
        for (const auto& c : cases)
        {
            data.notes.clear();
            auto& e = spaced(mode, {60, 62, 64, 65});
            // Each call adds to the selection, which builds up {1, 2} note by note.
            for (int p : c.before)
                selectAt(e, {p});
            // The free point is at time 920, after the last note ends at 700, and near pitch 123,
            // far above them all.
            const juce::Point<int> at = c.note >= 0 ? on(e, c.note) : juce::Point<int>(460, 30);
            container.clearLog();
            e.startDragging(at.x, at.y, 0, 0, c.shift, false);
            EXPECT_EQ(selection(e), c.after) << modeName(mode) << " note " << c.note;
            EXPECT_EQ(e.isMovingSelection(), c.moving) << modeName(mode) << " note " << c.note;
            EXPECT_EQ(e.isSelecting(), c.selecting) << modeName(mode) << " note " << c.note;
            // One press asks for one repaint, even where it changes the selection and starts a
            // move.
            EXPECT_EQ(container.refreshCount, 1);
            EXPECT_TRUE(e.isBackgroundImageDirty());
        }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, RubberBandSelectsTheNotesItMeets)
{
    // The band x 90 .. 260 (times 180 .. 520), y 195 .. 220 (pitches 59 .. 68) meets notes 1
    // and 2; note 0 ends before it, note 3 starts after it.
    const struct
    {
        // The second band is drawn from the opposite corner with negative sizes and has to end as
        // the same rectangle. All four notes lie within its height, so time alone decides which
        // are taken.
        int x, y, dx, dy;
    } bands[] = {{90, 195, 170, 25}, {260, 220, -170, -25}};
    for (ScoreMode mode : modes)
        for (const auto& b : bands)
        {
            data.notes.clear();
            auto& e = spaced(mode, {60, 62, 64, 65});
            e.startDragging(b.x, b.y, 0, 0, false, false);
            ASSERT_TRUE(e.isSelecting());
            e.setSelectionRect(b.x, b.y, b.dx, b.dy);
            EXPECT_EQ(e.getSelectionRect(), juce::Rectangle<int>(90, 195, 170, 25));
            e.endSelecting();
            EXPECT_FALSE(e.isSelecting());
            EXPECT_EQ(selection(e), "1 2") << modeName(mode) << " " << b.dx;
            EXPECT_EQ(e.getSelection(), juce::Array<int>({1, 2}));
        }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, DragKeepsTheAxisOfItsFirstStep)
{
    // The larger distance of the first step picks the axis, 1 for time and 0 for pitch; the sign
    // does not matter (-8 beats 3) and a tie goes to pitch. Distances count from the press and
    // replace each other: 10 followed by 3 gives an offset of 3, not 13.
    const struct
    {
        int dx1, dy1, dx2, dy2;
        int offsetX, offsetY, axis;
    } cases[] = {
        {10, 2, 3, 40, 3, 0, 1},
        {2, 10, 40, 3, 0, 3, 0},
        {5, 5, 9, 1, 0, 1, 0},
        {-8, 3, -2, -30, -2, 0, 1},
    };
    for (const auto& c : cases)
    {
        data.notes.clear();
        auto& e = spaced(ScoreMode::index, {60, 62});
        const auto at = on(e, 0);
        e.startDragging(at.x, at.y, 0, 0, false, false);
        e.dragSelection(at.x, at.y, c.dx1, c.dy1, false, false);
        e.dragSelection(at.x, at.y, c.dx2, c.dy2, false, false);
        EXPECT_EQ(e.getMoveOffsetX(), c.offsetX) << c.dx1 << "," << c.dy1;
        EXPECT_EQ(e.getMoveOffsetY(), c.offsetY) << c.dx1 << "," << c.dy1;
        EXPECT_EQ(e.getDragAxis(), c.axis);
        e.endMovingSelection();
        // Without this reset the next drag would inherit the axis instead of choosing its own.
        EXPECT_EQ(e.getDragAxis(), -1);
        EXPECT_EQ(e.getMoveOffsetX(), 0);
        EXPECT_FALSE(e.isMovingSelection());
    }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, DraggingMovesInTimeOrTransposes)
{
    // Three pixels are a semitone. The pitches 60, 126 and 1 are chosen so that one step runs into
    // both limits: 126 + 2 stops at 127 and 1 - 3 at 0, while the other notes still get the full
    // step.
    const struct
    {
        int dx, dy;
        const char* indexEdits;
        const char* listEdits;
        const char* indexMessage;
        const char* listMessage;
    } cases[] = {
        // Up 6 pixels: the first note 60 -> 62, the others by 2 semitones, within 0 .. 127.
        {0, -6, "pitch 0 62, pitch 1 127, pitch 2 3", "pitch 0 62, pitch 1 127, pitch 2 3",
         "set pitch 0 62 1 127 2 3", "set pitch 0 62 1 127 2 3"},
        // Down 9: 60 -> 57, 126 -> 123, 1 -> 0.
        {0, 9, "pitch 0 57, pitch 1 123, pitch 2 0", "pitch 0 57, pitch 1 123, pitch 2 0",
         "set pitch 0 57 1 123 2 0", "set pitch 0 57 1 123 2 0"},
        // Right 10 pixels, 20 time units: index lists go from the last to the first.
        {10, 0, "move 2 420, move 1 220, move 0 20", "move 0 20, move 1 220, move 2 420",
         "set 2 420 1 220 0 20", "set 0 20 1 220 2 420"},
    };
    for (ScoreMode mode : modes)
        for (const auto& c : cases)
        {
            data.notes.clear();
            data.edits.clear();
            listener.changedValues.clear();
            auto& e = spaced(mode, {60, 126, 1});
            // The press below lands on a selected note, so all three stay selected and move
            // together.
            selectAt(e, {0, 1, 2});
            const auto at = on(e, 0);
            e.startDragging(at.x, at.y, 0, 0, false, false);
            e.dragSelection(at.x, at.y, c.dx, c.dy, false, false);
            e.endMovingSelection();
            const bool index = mode == ScoreMode::index;
            EXPECT_EQ(edits(), index ? c.indexEdits : c.listEdits) << modeName(mode);
            EXPECT_EQ(messages(), index ? c.indexMessage : c.listMessage) << modeName(mode);
            // A shift of 20 against a spacing of 200 lets no note overtake another, so the
            // positions are the same after the move.
            EXPECT_EQ(selection(e), "0 1 2");
        }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, CommandClickAddsANoteAndWidensTheDomain)
{
    // The new note lasts 100 time units, and the domain grows only if its end lies outside. At 10
    // units a pixel, x = 500 is 5000 and the note ends at 5100; the zoom becomes 5100 / 4000 =
    // 1.275, which puts 5000 at pixel 500 again. The container's range grows to hold the note but
    // does not shrink: a domain of 100 leaves it at 4000.
    const struct
    {
        double duration;
        double domainMin;
        int width;
        int x;
        double length;   // domain length afterwards
        double rangeMax; // container's afterwards
        double zoom;
        const char* message;
    } cases[] = {
        // At 5000 in a 4000 score: domain 5100, t kept under the press.
        {4000.0, 0.0, 400, 500, 5100.0, 5100.0, 1.275, "add 0 5000 60"},
        // Inside the score: nothing to widen.
        {4000.0, 0.0, 400, 100, 4000.0, 4000.0, 1.0, "add 0 1000 60"},
        // At the domain start (t = 0, or t = the domain minimum) there is no zoom keeping t
        // under the press: the zoom stays.
        {0.0, 0.0, 400, 0, 100.0, 4000.0, 1.0, "add 0 0 60"},
        {0.0, 100.0, 400, 0, 200.0, 4000.0, 1.0, "add 0 100 60"},
        // No extent: every pixel is the domain start.
        {0.0, 100.0, 0, 30, 200.0, 4000.0, 1.0, "add 0 100 60"},
    };
    for (ScoreMode mode : modes)
        for (const auto& c : cases)
        {
            data.notes.clear();
            data.duration = c.duration;
            // An earlier case may have widened the range and changed the zoom of the shared
            // container, so all four values are set again before the view is made.
            container.domainMin = c.domainMin;
            container.domainMax = 4000.0;
            container.rangeMax = 4000.0;
            container.zoom = 1.0;
            listener.changedValues.clear();
            auto& e = make(mode, c.width);
            container.clearLog();
            e.addToLocation(c.x, e.editorGetY(60.0), false);
            EXPECT_EQ(e.getDomainLength(), c.length) << modeName(mode) << " x " << c.x;
            EXPECT_EQ(container.rangeMax, c.rangeMax) << modeName(mode) << " x " << c.x;
            EXPECT_NEAR(container.zoom, c.zoom, 1e-12) << modeName(mode) << " x " << c.x;
            // The container is told to lay itself out again exactly when the length has changed.
            EXPECT_EQ(container.has("updateContainer 0 0"), c.length != c.duration);
            EXPECT_EQ(messages(), c.message) << modeName(mode);
            ASSERT_EQ(data.size(), 1);
            EXPECT_EQ(data.at(0)->duration, 100.0);
            EXPECT_EQ(selection(e), "0");
            // The new note is selected and already held, so the same gesture can go on to drag it.
            EXPECT_TRUE(e.isMovingSelection());
        }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, CommandAltLengthensNotesNeverBelowOne)
{
    for (ScoreMode mode : modes)
    {
        data.notes.clear();
        data.edits.clear();
        auto& e = spaced(mode, {60, 62});
        const auto at = on(e, 1);
        // On a note this starts a change of length: the drag below then alters the end and leaves
        // start and pitch alone.
        e.commandAltInteraction(at.x, at.y, false);
        EXPECT_TRUE(e.isDurationMode());
        // A vertical distance of 30 would pick the pitch axis in an ordinary drag. Here 7 pixels
        // are 14 time units, and 100 becomes 114.
        e.dragSelection(at.x, at.y, 7, 30, false, false); // the time axis, whatever the drag
        EXPECT_EQ(e.getMoveOffsetX(), 7);
        EXPECT_EQ(e.getMoveOffsetY(), 0);
        e.endMovingSelection();
        EXPECT_EQ(edits(), "duration 1 114") << modeName(mode);
        EXPECT_FALSE(e.isDurationMode());

        data.edits.clear();
        e.commandAltInteraction(at.x, at.y, false);
        // 400 pixels back are 800 time units, far more than the 114 the note lasts, so the length
        // stops at 1. The press point is still on the note because its start has not moved.
        e.dragSelection(at.x, at.y, -400, 0, false, false);
        e.endMovingSelection();
        EXPECT_EQ(edits(), "duration 1 1") << modeName(mode);

        // Beside the notes: a new note, lengthened by the drag that follows.
        data.edits.clear();
        e.commandAltInteraction(450, e.editorGetY(70.0), false);
        EXPECT_TRUE(e.isDurationMode());
        EXPECT_TRUE(e.isMovingSelection());
        EXPECT_EQ(edits(), "add 900 70 100") << modeName(mode);
    }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, DeletingRemovesFromTheHighestIndex)
{
    // The same three notes in different orders of selection. Removing 2 first would turn 5 into 4
    // and 7 into 6, so the indexes are worked off from the top whatever order they were chosen in.
    const struct
    {
        std::vector<int> selected;
    } cases[] = {{{2, 5, 7}}, {{7, 2, 5}}, {{5, 7, 2}}};
    for (ScoreMode mode : modes)
        for (const auto& c : cases)
        {
            data.notes.clear();
            data.edits.clear();
            listener.changedValues.clear();
            auto& e = spaced(mode, {60, 61, 62, 63, 64, 65, 66, 67, 68});
            for (int p : c.selected)
                selectAt(e, {p});
            container.clearLog();
            EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::deleteKey)));
            EXPECT_EQ(edits(), "remove 7, remove 5, remove 2") << modeName(mode);
            EXPECT_EQ(messages(), "delete 7 5 2") << modeName(mode);
            std::vector<double> left;
            // The remaining pitches show that the right notes went: 62, 65 and 67 are missing.
            for (int k = 0; k < data.size(); ++k)
                left.push_back(data.at(k)->pitch);
            EXPECT_EQ(left, (std::vector<double>{60, 61, 63, 64, 66, 68})) << modeName(mode);
            EXPECT_EQ(selection(e), "");
            // Three notes removed still mean a single repaint.
            EXPECT_EQ(container.refreshCount, 1);
        }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, SetSelectionKeepsEachNoteOnce)
{
    // Eight notes: indexes 0 .. 7, once each, ascending; others dropped.
    const struct
    {
        std::vector<int> list;
        bool ranges;
        const char* selected;
    } cases[] = {
        {{5, 1, 1, 99, -3, 7}, false, "1 5 7"},
        {{2, 4, 6, 3, 7}, true, "2 3 4"},
        {{-5, 1, 6, 1000}, true, "0 1 6 7"},
        {{3, 5, 4, 6}, true, "3 4 5 6"},
        {{4}, true, ""},
        {{}, false, ""},
        {{8, 2147483647, -2147483647 - 1}, false, ""},
        {{-2147483647 - 1, 2147483647}, true, "0 1 2 3 4 5 6 7"},
    };
    for (ScoreMode mode : modes)
        for (const auto& c : cases)
        {
            data.notes.clear();
            data.edits.clear();
            auto& e = spaced(mode, {60, 61, 62, 63, 64, 65, 66, 67});
            e.setSelection(juce::Array<int>(c.list.data(), static_cast<int>(c.list.size())),
                           c.ranges);
            EXPECT_EQ(selection(e), c.selected) << modeName(mode) << " " << c.list.size();
            const juce::Array<int> got = e.getSelection();
            std::string s;
            for (int i : got)
                s += (s.empty() ? "" : " ") + std::to_string(i);
            EXPECT_EQ(s, c.selected) << modeName(mode);
            // What follows removes each note once.
            const int before = data.size();
            e.keyPressed(key(juce::KeyPress::deleteKey));
            // A note held twice in the selection would show here as a count that does not match
            // the notes removed.
            EXPECT_EQ(before - data.size(), static_cast<int>(got.size()));
        }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, DataChangesDropSelectedNotesThatAreGone)
{
    for (ScoreMode mode : modes)
    {
        data.notes.clear();
        data.edits.clear();
        auto& e = spaced(mode, {60, 61, 62, 63, 64, 65});
        selectAt(e, {1, 4, 5});
        // The owner removes the last three notes and tells the view.
        data.notes.resize(3);
        e.objectChanged(DralTypes::change_other);
        EXPECT_EQ(selection(e), "1") << modeName(mode);
        EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::upKey, true)));
        // Exactly one edit: an entry left over for a removed note would add another or reach a
        // note that no longer exists.
        EXPECT_EQ(edits(), "pitch 1 62") << modeName(mode);
        EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::deleteKey)));
        EXPECT_EQ(data.size(), 2);
    }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, LongEditsGoOutAsSeveralCompleteLists)
{
    // Enough notes to pass the limit of 1024 entries in one list, words at the front included.
    std::vector<double> pitches(1500, 60.0);
    for (ScoreMode mode : modes)
    {
        data.notes.clear();
        listener.changedValues.clear();
        auto& e = spaced(mode, pitches, 500, 420);
        e.setSelection({0, 599}, true);
        {
            const auto at = on(e, 0);
            e.startDragging(at.x, at.y, 0, 0, false, false);
            // Three pixels up are one semitone, so each selected note yields one pair of index and
            // pitch.
            e.dragSelection(at.x, at.y, 0, -3, false, false);
            e.endMovingSelection();
        }
        // 600 notes transposed: 511 pairs, then 89.
        ASSERT_EQ(listener.changedValues.size(), 2u) << modeName(mode);
        // 2 + 2 x 511 = 1024 fills the list. A pair is not split between lists, and the second
        // repeats the words at the front so that it can be read without the first.
        EXPECT_EQ(listener.changedValues[0].size(), 2u + 2 * 511);
        EXPECT_EQ(listener.changedValues[1].size(), 2u + 2 * 89);
        for (const auto& list : listener.changedValues)
            EXPECT_EQ(text({list[0], list[1]}), "set pitch");

        listener.changedValues.clear();
        e.setSelection({0, 1499}, true);
        e.keyPressed(key(juce::KeyPress::deleteKey));
        // 1500 notes deleted: 1023 indexes, then 477.
        ASSERT_EQ(listener.changedValues.size(), 2u) << modeName(mode);
        EXPECT_EQ(listener.changedValues[0].size(), 1024u);
        EXPECT_EQ(listener.changedValues[1].size(), 1u + 477);
        EXPECT_EQ(text({listener.changedValues[1][0]}), "delete");
        // The descending order carries on across the lists, 1499 .. 477 and then 476 .. 0, so the
        // indexes of the second are still right once the first has been carried out.
        EXPECT_EQ(listener.changedValues[0][1].integer, 1499);
        EXPECT_EQ(listener.changedValues[1].back().integer, 0);
        EXPECT_EQ(data.size(), 0);
    }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, Keys)
{
    // Five notes at 0, 200, ... 800 with pitches 60 .. 64; note 2 selected.
    const struct
    {
        int code;
        bool command, shift, alt, vertical;
        bool handled;
        const char* selected;
        const char* edits;
        const char* log;
    } cases[] = {
        {juce::KeyPress::leftKey, false, false, false, false, true, "1", "", ""},
        {juce::KeyPress::rightKey, false, false, false, false, true, "3", "", ""},
        {juce::KeyPress::leftKey, false, true, false, false, true, "1 2", "", ""},
        {juce::KeyPress::rightKey, false, true, false, false, true, "2 3", "", ""},
        {juce::KeyPress::upKey, false, false, false, false, true, "2", "", ""},
        {juce::KeyPress::upKey, true, false, false, false, true, "2", "pitch 2 63", ""},
        {juce::KeyPress::downKey, true, true, false, false, true, "2", "pitch 2 60", ""},
        {juce::KeyPress::rightKey, true, false, false, false, true, "2", "move 2 402", ""},
        {juce::KeyPress::leftKey, true, true, false, false, true, "2", "move 2 390", ""},
        {juce::KeyPress::rightKey, true, false, true, false, true, "2", "duration 2 102", ""},
        {juce::KeyPress::leftKey, true, true, true, false, true, "2", "duration 2 90", ""},
        {juce::KeyPress::downKey, false, false, false, true, true, "3", "", ""},
        {juce::KeyPress::upKey, false, true, false, true, true, "1 2", "", ""},
        {juce::KeyPress::leftKey, false, false, false, true, true, "2", "", ""},
        {juce::KeyPress::leftKey, true, false, false, true, true, "2", "pitch 2 61", ""},
        {juce::KeyPress::rightKey, true, true, false, true, true, "2", "pitch 2 64", ""},
        {juce::KeyPress::upKey, true, false, false, true, true, "2", "move 2 397", ""},
        {juce::KeyPress::downKey, true, false, true, true, true, "2", "duration 2 102", ""},
        {juce::KeyPress::deleteKey, false, false, false, false, true, "", "remove 2", ""},
        {juce::KeyPress::backspaceKey, true, false, false, false, true, "", "remove 2", ""},
        {'a', true, false, false, false, true, "0 1 2 3 4", "", "doAction refresh"},
        {'a', false, false, false, false, true, "2", "", ""},
        {'c', true, false, false, false, true, "2", "", "copyFromView"},
        {'x', true, false, false, false, true, "2", "", "copyFromView"},
        {'v', true, false, false, false, true, "2", "", "pasteToView"},
        {'b', true, false, true, false, true, "2", "", "pasteAddBuffer"},
        {'b', true, false, false, false, true, "2", "", ""},
        {'t', true, false, true, false, true, "2", "", "pasteAddTrack"},
        {'q', true, false, false, false, false, "2", "", ""},
        {juce::KeyPress::spaceKey, false, false, false, false, false, "2", "", ""},
    };
    for (ScoreMode mode : modes)
        for (const auto& c : cases)
        {
            // Set before the view is built, as each row chooses its own direction.
            container.vertical = c.vertical;
            data.notes.clear();
            data.edits.clear();
            auto& e = spaced(mode, {60, 61, 62, 63, 64});
            selectAt(e, {2});
            // Selecting the note may have been logged, and only the calls made by the key belong
            // in the comparison.
            listener.log.clear();
            const bool handled = e.keyPressed(key(c.code, c.command, c.shift, c.alt));
            const std::string what = std::string(modeName(mode)) + " key " +
                                     std::to_string(c.code) + (c.command ? " cmd" : "") +
                                     (c.shift ? " shift" : "") + (c.alt ? " alt" : "") +
                                     (c.vertical ? " vertical" : "");
            EXPECT_EQ(handled, c.handled) << what;
            EXPECT_EQ(selection(e), c.selected) << what;
            EXPECT_EQ(edits(), c.edits) << what;
            juce::StringArray log;
            for (const auto& line : listener.log)
                if (!line.startsWith("outputChangedValues"))
                    log.add(line);
            EXPECT_EQ(log.joinIntoString(", ").toStdString(), c.log) << what;
        }
    container.vertical = false;
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, KeysAtTheEdgesAndOnAnEmptySelection)
{
    for (ScoreMode mode : modes)
    {
        data.notes.clear();
        data.edits.clear();
        auto& e = spaced(mode, {60, 61, 62});
        // Nothing selected: arrows do nothing but are handled.
        EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::rightKey, true)));
        EXPECT_TRUE(e.keyPressed(key(juce::KeyPress::leftKey)));
        EXPECT_EQ(edits(), "");
        EXPECT_EQ(selection(e), "");
        selectAt(e, {0});
        // At the first note there is nothing before it to add, and the plain arrow neither wraps
        // round to the last note nor empties the selection. The last note is held in the same way
        // below.
        e.keyPressed(key(juce::KeyPress::leftKey, false, true));
        EXPECT_EQ(selection(e), "0") << modeName(mode);
        e.keyPressed(key(juce::KeyPress::leftKey));
        EXPECT_EQ(selection(e), "0") << modeName(mode);
        e.editorDeselectAll();
        selectAt(e, {2});
        e.keyPressed(key(juce::KeyPress::rightKey, false, true));
        EXPECT_EQ(selection(e), "2") << modeName(mode);
        e.keyPressed(key(juce::KeyPress::rightKey));
        EXPECT_EQ(selection(e), "2") << modeName(mode);
        // Lengthening by keys never goes below 10; transposing stays in the view's range.
        data.at(2)->duration = 12.0;
        e.keyPressed(key(juce::KeyPress::leftKey, true, true, true));
        EXPECT_EQ(edits(), "duration 2 10") << modeName(mode);
        data.edits.clear();
        e.setViewBounds(0.0, 63.0);
        // Two semitones up from 62 would be 64, which the upper bound of 63 cuts short.
        e.keyPressed(key(juce::KeyPress::upKey, true, true));
        EXPECT_EQ(edits(), "pitch 2 63") << modeName(mode);
    }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, SelectionBounds)
{
    for (ScoreMode mode : modes)
    {
        data.notes.clear();
        auto& e = spaced(mode, {60, 61, 62, 63});
        EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>());
        selectAt(e, {1, 3});
        // The width runs from the first start to the last start, 200 to 600; the 100 units the
        // last note lasts are not counted. A single note therefore gives a width of 0.
        EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>(200.0, 0.0, 400.0, 0.0));
        // Selecting adds to what is there, so notes 1 and 3 have to be dropped first.
        e.editorDeselectAll();
        selectAt(e, {2});
        EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>(400.0, 0.0, 0.0, 0.0));
        e.editorSelectAll();
        EXPECT_EQ(selection(e), "0 1 2 3");
    }
    expectCleanRecordUse(data);
}

TEST_F(ScoreEditing, ContainerCreatesTheRegisteredKind)
{
    // Has to come before createEditor, which finds the score view among the registered kinds.
    registerMarkersEditors();
    data.add(0.0, 60.0);
    EditorContainer realContainer(&listener);
    // Declared after the container, so the view is destroyed while the container still exists.
    std::unique_ptr<DralEditor> view(
        realContainer.createEditor(&data, nullptr, FakeScoreRecords::full()));
    auto* score = dynamic_cast<ScoreEditor*>(view.get());
    // Stops the test here if another kind of view came back, as the checks below go through the
    // pointer.
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getViewName(), "score");
    EXPECT_EQ(score->getShape(), "pianoroll");
}
