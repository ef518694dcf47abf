/*
 * Checks how the wave editor turns presses, drags and keys into selection changes, sample edits
 * and messages to its listener. The first table drives SelectionDrag by itself. The other tests go
 * through a fixture editor in a set order: fill the fake samples, build the view with make, set a
 * selection if one is needed, then call the mouse or key handler directly. Results are read back
 * from the editor's selection and drag state, from the fake data's frames and counters, and from
 * the messages the listener recorded.
 */
#include "WaveFixture.h"

#include "editors/wave/WaveInteraction.h"

#include <string>

namespace
{
using WaveInteraction::SelectionDrag;

// One drag step: the state before it and, in the fields ending in 1, the mode and selection
// expected after it. What decides a case is d against last: a larger d means the mouse went right
// since the previous step, a smaller one left. With the press at 50, d = 5 puts the mouse at 55
// and d = -5 at 45.
struct DragCase
{
    int mode;
    int d;
    int last;
    bool extending;
    int start0, end0;
    int mode1, start1, end1;
};

class DragTable : public ::testing::TestWithParam<DragCase>
{
};

// Press at 50 over 100 frames, one frame per pixel.
TEST_P(DragTable, ModeAndMovingEnd)
{
    const DragCase& c = GetParam();
    SelectionDrag<int> drag;
    drag.mode = c.mode;
    drag.lastDistance = c.last;
    drag.extending = c.extending;
    int start = c.start0, end = c.end0;
    drag.drag(start, end, 50, c.d, 100, [](double p) { return p; });
    EXPECT_EQ(drag.mode, c.mode1);
    EXPECT_EQ(start, c.start1);
    EXPECT_EQ(end, c.end1);
    // The distance is stored even in mode 4, where mode and selection stay as they were.
    EXPECT_EQ(drag.lastDistance, c.d);
}

// The extending flag matters when the moving end passes the fixed one. From 40 to 60 in mode 0, d
// = 15 puts the mouse at 65, beyond the end, so the old end becomes the start: 60 to 65 in mode 2.
// Mode 2 with d = -15 mirrors this: 35 lies before 40, giving 35 to 40 in mode 1. At the limits,
// 50 + 80 = 130 is cut to 99 and 50 - 80 = -30 to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, DragTable,
    ::testing::Values(
        // growing to the right
        DragCase{3, 5, 2, false, 40, 60, 2, 40, 55}, DragCase{1, 5, 2, false, 40, 60, 0, 50, 60},
        DragCase{0, 5, 2, false, 40, 60, 2, 40, 55},
        DragCase{0, 15, 2, true, 40, 60, 2, 60, 65}, // crossed the end: start joins it
        DragCase{0, 5, 2, true, 40, 60, 0, 55, 60},
        // reversing while right of the press, or back at it
        DragCase{0, 5, 9, false, 40, 60, 1, 50, 60}, DragCase{2, 0, 9, false, 40, 60, 3, 40, 50},
        DragCase{3, 5, 9, true, 40, 60, 3, 40, 55},
        // left of the press, coming back
        DragCase{1, -3, -5, false, 40, 60, 0, 47, 60},
        DragCase{0, -15, -20, true, 10, 30, 2, 30, 35},
        // left of the press, going further left
        DragCase{0, -5, -3, true, 40, 60, 1, 45, 60}, DragCase{2, -5, -3, true, 40, 60, 3, 40, 45},
        DragCase{2, -15, -3, true, 40, 60, 1, 35, 40},
        DragCase{2, -5, -3, false, 50, 50, 1, 45, 50},
        DragCase{3, -5, -3, false, 40, 60, 1, 45, 60},
        DragCase{3, -15, -3, true, 40, 60, 1, 35, 40},
        // limits: the end at n - 1 (mode 2), the start at 0 (mode 1); mode 4 does nothing
        DragCase{2, 80, 0, false, 40, 60, 2, 40, 99}, DragCase{3, 80, 0, false, 40, 60, 2, 40, 99},
        DragCase{1, -80, -70, false, 40, 60, 1, 0, 60},
        DragCase{4, 5, 2, false, 40, 60, 4, 40, 60}));

using Interaction = WaveFixture;

TEST_F(Interaction, PressAt300MovingRightEntersMode3ThenMode2)
{
    setSamples(std::vector<double>(1000, 0.0));
    make(1000, 100, 1000.0);
    // The press leaves 300, the pressed pixel, as the last drag distance, not 0. The first move of
    // 3 is smaller than that and counts as a reversal, which turns mode 2 into 3; the move to 5 is
    // larger than 3 and turns it back into 2. The end follows the mouse in both steps.
    editor->startDragging(300, 20, 0, 0, false, false);
    EXPECT_EQ(editor->getSelectionDragMode(), 2);
    EXPECT_EQ(editor->getLastDragDistance(), 300);
    EXPECT_TRUE(editor->isSelecting());
    editor->setSelectionRect(300, 20, 3, 0);
    EXPECT_EQ(editor->getSelectionDragMode(), 3);
    EXPECT_EQ(editor->getSelectionEnd(), 303);
    editor->setSelectionRect(300, 20, 5, 0);
    EXPECT_EQ(editor->getSelectionDragMode(), 2);
    EXPECT_EQ(editor->getSelectionStart(), 300);
    EXPECT_EQ(editor->getSelectionEnd(), 305);
    EXPECT_EQ(editor->getPasteCursor(), -1);
    editor->endSelecting();
    EXPECT_FALSE(editor->isSelecting());
    EXPECT_EQ(editor->getLastDragDistance(), -1);
}

// A selection, a press with or without shift, and the state expected from the press alone, before
// the mouse moves. A start0 and end0 of -1 mean no selection.
struct PressCase
{
    int start0, end0, press;
    bool shift;
    int start1, end1, mode;
    bool extending;
};

class PressTable : public WaveFixture, public ::testing::WithParamInterface<PressCase>
{
};

TEST_P(PressTable, ShiftMovesTheNearerEnd)
{
    const PressCase& c = GetParam();
    setSamples(std::vector<double>(1000, 0.0));
    make(1000, 100, 1000.0);
    // The selection has to be in place before the press, because with shift the press picks the
    // end to move from it. One frame lies under one pixel, so press serves as x and as a frame
    // number.
    editor->setSelection({c.start0, c.end0}, true);
    editor->startDragging(c.press, 10, 0, 0, c.shift, false);
    EXPECT_EQ(editor->getSelectionStart(), c.start1);
    EXPECT_EQ(editor->getSelectionEnd(), c.end1);
    EXPECT_EQ(editor->getSelectionDragMode(), c.mode);
    EXPECT_EQ(editor->isExtendingSelection(), c.extending);
}

// Without shift the selection collapses to the pressed frame. With shift the nearer end moves: 120
// is 20 from the start and 80 from the end, so the start moves and the mode is 0; 250 moves the
// end in mode 2. Shift without a selection collapses too, but in mode 0 and without the extending
// flag.
INSTANTIATE_TEST_SUITE_P(Table, PressTable,
                         ::testing::Values(PressCase{100, 200, 150, false, 150, 150, 2, false},
                                           PressCase{-1, -1, 150, true, 150, 150, 0, false},
                                           PressCase{100, 200, 50, true, 50, 200, 0, true},
                                           PressCase{100, 200, 250, true, 100, 250, 2, true},
                                           PressCase{100, 200, 120, true, 120, 200, 0, true},
                                           // exactly halfway: the end moves
                                           PressCase{100, 200, 150, true, 100, 150, 2, true}));

TEST_F(Interaction, VerticalContainerSelectsAlongY)
{
    setSamples(std::vector<double>(500, 0.0));
    make(100, 500, 500.0, true);
    editor->startDragging(10, 100, 0, 0, false, false);
    // The drag is 40 across and 50 down. With 500 frames over 500 pixels of height the 50 counts:
    // 100 + 50 = 150. Using x would give 10 to 50.
    editor->setSelectionRect(10, 100, 40, 50);
    EXPECT_EQ(editor->getSelectionStart(), 100);
    EXPECT_EQ(editor->getSelectionEnd(), 150);
}

// ---------------------------------------------------------------- keys

juce::KeyPress key(int code, int mods = 0, juce::juce_wchar c = 0)
{
    return juce::KeyPress(code, juce::ModifierKeys(mods), c);
}

constexpr int cmd = DralModifiers::commandBit;
constexpr int ctl = DralModifiers::controlBit;
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr int shf = juce::ModifierKeys::shiftModifier;

TEST_F(Interaction, AllTenKeysAreConsumedWhateverTheirModifiers)
{
    setSamples(std::vector<double>(100, 0.0));
    make(100, 50, 100.0);
    // The four arrows and the letters a, b, c, t, v and x make up the ten keys. The result must be
    // true even where a modifier gives the key nothing to do, because JUCE passes a key that was
    // not consumed on to the parent component.
    const int codes[] = {juce::KeyPress::leftKey, juce::KeyPress::rightKey, juce::KeyPress::upKey,
                         juce::KeyPress::downKey};
    for (int mods : {0, shf, alt, ctl, cmd, cmd | alt})
    {
        for (int code : codes)
            EXPECT_TRUE(editor->keyPressed(key(code, mods))) << code << " " << mods;
        for (char c : std::string("abctvxABCTVX"))
            EXPECT_TRUE(editor->keyPressed(key(c, mods, static_cast<juce::juce_wchar>(c))))
                << c << " " << mods;
        EXPECT_FALSE(editor->keyPressed(key('q', mods, 'q')));
        EXPECT_FALSE(editor->keyPressed(key(juce::KeyPress::homeKey, mods)));
    }
}

struct ArrowCase
{
    bool left;
    int mods;
    int start0, end0;
    int start1, end1;
};

class ArrowTable : public WaveFixture, public ::testing::WithParamInterface<ArrowCase>
{
};

// One frame per pixel: k = 1, or 5 with shift.
TEST_P(ArrowTable, MovesGrowsOrShrinksTheSelection)
{
    const ArrowCase& c = GetParam();
    setSamples(std::vector<double>(1000, 0.0));
    make(1000, 100, 1000.0);
    editor->setSelection({c.start0, c.end0}, true);
    EXPECT_TRUE(editor->keyPressed(
        key(c.left ? juce::KeyPress::leftKey : juce::KeyPress::rightKey, c.mods)));
    EXPECT_EQ(editor->getSelectionStart(), c.start1);
    EXPECT_EQ(editor->getSelectionEnd(), c.end1);
}

// A plain arrow moves the end on its own side outward, alt moves both ends, and control moves the
// opposite end inward. Left with alt and shift from 2 to 50 cuts the step of 5 down to 2, so the
// length of 48 survives. Right with control and shift from 100 to 103 would put the start at 105;
// it stops at 101, 2 before the end.
INSTANTIATE_TEST_SUITE_P(
    Table, ArrowTable,
    ::testing::Values(
        ArrowCase{true, 0, 100, 200, 99, 200}, ArrowCase{true, shf, 100, 200, 95, 200},
        ArrowCase{true, alt, 100, 200, 99, 199}, ArrowCase{true, alt | shf, 100, 200, 95, 195},
        ArrowCase{true, ctl, 100, 200, 100, 199},
        ArrowCase{true, ctl, 100, 102, 100, 102}, // kept 2 pixels apart
        ArrowCase{true, 0, 0, 50, 0, 50}, ArrowCase{true, alt | shf, 2, 50, 0, 48},
        ArrowCase{false, 0, 100, 200, 100, 201}, ArrowCase{false, shf, 100, 200, 100, 205},
        ArrowCase{false, alt, 100, 200, 101, 201}, ArrowCase{false, ctl, 100, 200, 101, 200},
        ArrowCase{false, ctl | shf, 100, 103, 101, 103}, ArrowCase{false, 0, 100, 999, 100, 999},
        ArrowCase{false, alt, 100, 998, 101, 999},
        // nothing without a selection, nothing with command
        ArrowCase{true, 0, 5, 5, 5, 5}, ArrowCase{true, cmd, 100, 200, 100, 200}));

TEST_F(Interaction, OneRefreshPerBurstOfArrowKeys)
{
    setSamples(std::vector<double>(1000, 0.0));
    make(1000, 100, 1000.0);
    editor->keyPressed(key(juce::KeyPress::leftKey)); // no selection: no burst
    EXPECT_FALSE(editor->isArrowKeysTimerRunning());
    EXPECT_FALSE(editor->isMovingByKeys());

    editor->setSelection({100, 200}, true);
    editor->keyPressed(key(juce::KeyPress::leftKey));
    editor->keyPressed(key(juce::KeyPress::rightKey, shf));
    editor->keyPressed(key(juce::KeyPress::leftKey, alt));
    EXPECT_TRUE(editor->isMovingByKeys());
    EXPECT_TRUE(editor->isArrowKeysTimerRunning());
    // Each key redraws the container at once, but the listener's refresh waits for the keys to
    // pause.
    EXPECT_EQ(listener.count("doAction refresh"), 0);
    EXPECT_GE(container.refreshCount, 3);
    // Called by hand instead of waiting for the timer. It ends the burst and sends the one
    // refresh.
    editor->arrowKeysTimerCallback();
    EXPECT_FALSE(editor->isMovingByKeys());
    EXPECT_FALSE(editor->isArrowKeysTimerRunning());
    EXPECT_EQ(listener.count("doAction refresh"), 1);
}

// A selection and the frames it should change inside the data. Over ten frames, -4 to 3 leaves 0
// to 3, while 12 to 20 leaves 12 to 9, which is empty.
struct ValueKeyCase
{
    int start, end;
    bool up;
    int first, last; // frames changed; first > last: none
};

class ValueKeys : public WaveFixture, public ::testing::WithParamInterface<ValueKeyCase>
{
};

TEST_P(ValueKeys, IncrementOnlyTheFramesInsideTheData)
{
    const ValueKeyCase& c = GetParam();
    setSamples(std::vector<double>(10, 0.0));
    make(100, 200, 10.0); // span 2 over 200 pixels: one pixel is 0.01
    editor->setSelection({c.start, c.end}, true);
    // Shift makes the step five pixels: 5 * 0.01 = 0.05, added for up and subtracted for down.
    EXPECT_TRUE(
        editor->keyPressed(key(c.up ? juce::KeyPress::upKey : juce::KeyPress::downKey, cmd | shf)));
    for (int i = 0; i < 10; ++i)
    {
        const double expected = i >= c.first && i <= c.last ? (c.up ? 0.05 : -0.05) : 0.0;
        EXPECT_NEAR(data.frames[static_cast<size_t>(i)][0], expected, 1e-6) << i;
    }
    EXPECT_EQ(data.writes, c.first <= c.last ? 1 : 0);
    EXPECT_EQ(data.badIndexes, 0);
    EXPECT_EQ(data.lockDepth, 0);
    // The listener is told once even when nothing was written, and the message holds the selection
    // as set, not the cut range: for -4 to 3 it says -4 and 3.
    ASSERT_EQ(listener.changedValues.size(), 1u);
    const auto& atoms = listener.changedValues[0];
    ASSERT_EQ(atoms.size(), 3u);
    EXPECT_EQ(atoms[0].text, "set");
    EXPECT_EQ(atoms[1].integer, c.start);
    EXPECT_EQ(atoms[2].integer, c.end);
    EXPECT_TRUE(editor->isBackgroundImageDirty());
}

INSTANTIATE_TEST_SUITE_P(Table, ValueKeys,
                         ::testing::Values(ValueKeyCase{2, 5, true, 2, 5},
                                           ValueKeyCase{2, 5, false, 2, 5},
                                           ValueKeyCase{0, 10, true, 0, 9}, // select all
                                           ValueKeyCase{-4, 3, true, 0, 3},
                                           ValueKeyCase{12, 20, true, 12, 9},
                                           ValueKeyCase{-1, -1, true, 0, -1}));

TEST_F(Interaction, ValueKeysInAVerticalContainerAddAValueNotADomainDistance)
{
    setSamples(std::vector<double>(10, 0.0));
    make(200, 100, 10.0, true); // values along x: one pixel is 0.01
    // The domain has 10 frames over 100 pixels, so a domain pixel would be 0.1. Expecting 0.01
    // tells a value step from a domain step.
    editor->setSelection({0, 9}, true);
    editor->keyPressed(key(juce::KeyPress::upKey, cmd));
    EXPECT_NEAR(data.frames[4][0], 0.01, 1e-6);
    editor->keyPressed(key(juce::KeyPress::downKey, cmd | shf));
    EXPECT_NEAR(data.frames[4][0], -0.04, 1e-6);
}

TEST_F(Interaction, SelectAllAndClipboardKeysReachTheListener)
{
    setSamples(std::vector<double>(10, 0.0));
    make(100, 50, 10.0);
    // Select all puts the end at 10, the frame count, one past the last frame. Code that writes
    // frames has to cut it, as the value keys do.
    editor->keyPressed(key('A', cmd, 'A'));
    EXPECT_EQ(editor->getSelectionStart(), 0);
    EXPECT_EQ(editor->getSelectionEnd(), 10);
    EXPECT_EQ(listener.count("doAction refresh"), 1);
    editor->keyPressed(key('c', cmd, 'c'));
    editor->keyPressed(key('x', cmd, 'x'));
    editor->keyPressed(key('v', cmd, 'v'));
    editor->keyPressed(key('b', cmd | alt, 'b'));
    editor->keyPressed(key('t', cmd | alt, 't'));
    editor->keyPressed(key('b', cmd, 'b')); // needs alt too
    // Cut copies before it removes, so c and x together give two.
    EXPECT_EQ(listener.count("copyFromView"), 2);
    EXPECT_EQ(listener.count("pasteToView"), 1);
    EXPECT_EQ(listener.count("pasteAddBuffer"), 1);
    EXPECT_EQ(listener.count("pasteAddTrack"), 1);
}

// ---------------------------------------------------------------- drawing with the command key

struct DrawCase
{
    const char* what;
    // The stroke runs from (x0, y0) to (x1, y1) in pixels. The frames it should write are given in
    // rising order whatever its direction, with from belonging to first and to belonging to last.
    int x0, y0, x1, y1;
    int first, last;
    double from, to;
};

class CommandDrawing : public WaveFixture, public ::testing::WithParamInterface<DrawCase>
{
};

// 100 frames over 100 pixels; values -1 .. 1 over 200 pixels (y 0 is 1, y 200 is -1).
TEST_P(CommandDrawing, DrawsAStraightLineFromTheLastPoint)
{
    const DrawCase& c = GetParam();
    setSamples(std::vector<double>(100, 0.0));
    make(100, 200, 100.0);
    // The click writes the first point and leaves it as the start of the stroke. Its write and
    // message are cleared next, so the counts below belong to the drag alone.
    editor->addToLocation(c.x0, c.y0, false);
    data.writes = 0;
    listener.changedValues.clear();
    editor->dragWithCommand(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0);
    for (int i = c.first; i <= c.last; ++i)
    {
        // When the stroke falls on a single frame, t stays 0 to avoid dividing by zero and from is
        // expected. In the table that is the value at the stroke's left pixel: from (400, 0) to
        // (120, 100), frame 99 gets 0.0, taken from x 120.
        const double t = c.last == c.first ? 0.0 : double(i - c.first) / (c.last - c.first);
        EXPECT_NEAR(data.frames[static_cast<size_t>(i)][0], c.from + t * (c.to - c.from), 1e-6)
            << c.what << " " << i;
    }
    EXPECT_EQ(data.writes, 1);
    EXPECT_EQ(data.badIndexes, 0);
    ASSERT_EQ(listener.changedValues.size(), 1u);
    // Unlike the value keys, drawing reports the cut range: a stroke from 90 to 150 says 90 and
    // 99.
    EXPECT_EQ(listener.changedValues[0][1].integer, c.first);
    EXPECT_EQ(listener.changedValues[0][2].integer, c.last);
}

// A y maps to 1 - y / 100, so the rightward stroke goes from 0.0 to 1.0 and frame 20, halfway,
// gets 0.5. The y values -100 and 400 are held at 1 and -1.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandDrawing,
    ::testing::Values(DrawCase{"rightward", 10, 100, 30, 0, 10, 30, 0.0, 1.0},
                      DrawCase{"leftward", 30, 0, 10, 100, 10, 30, 0.0, 1.0},
                      DrawCase{"limited to the view bounds", 10, -100, 20, 400, 10, 20, 1.0, -1.0},
                      DrawCase{"past the end", 90, 100, 150, 100, 90, 99, 0.0, 0.0},
                      DrawCase{"before the start", -20, 50, 5, 50, 0, 5, 0.5, 0.5},
                      // Both ends past the last frame: the last frame alone.
                      DrawCase{"starting past the end", 150, 100, 160, 50, 99, 99, 0.0, 0.5},
                      DrawCase{"starting one past the last", 100, 100, 130, 50, 99, 99, 0.0, 0.5},
                      DrawCase{"leftward past the end", 400, 0, 120, 100, 99, 99, 0.0, 1.0}));

TEST_F(Interaction, CommandClickSetsTheFrameUnderTheMouse)
{
    setSamples(std::vector<double>(100, 0.0));
    make(100, 200, 100.0);
    editor->addToLocation(42, 50, false);
    EXPECT_NEAR(data.frames[42][0], 0.5, 1e-6);
    EXPECT_TRUE(editor->isDrawing());
}

TEST_F(Interaction, CommandDrawingInAVerticalContainerTakesFramesFromY)
{
    setSamples(std::vector<double>(100, 0.0));
    make(200, 100, 100.0, true); // values along x: x 150 is 0.5
    editor->addToLocation(150, 42, false);
    EXPECT_NEAR(data.frames[42][0], 0.5, 1e-6);
}

TEST_F(Interaction, CommandDrawingOnAnEmptyTrackWritesNothing)
{
    setSamples({});
    make(100, 200, 100.0);
    // With no frames there is no last frame to cut to, so click and drag both have to stop before
    // writing.
    editor->addToLocation(10, 50, false);
    editor->dragWithCommand(10, 50, 30, 0);
    EXPECT_EQ(data.writes, 0);
    EXPECT_EQ(data.badIndexes, 0);
}

// The count in removed is taken after the end is limited to the data, and the end is exclusive: 2
// to 5 removes 3 frames, 3 to 40 removes 10 - 3 = 7.
struct DeleteCase
{
    int start, end;
    bool called;
    int removed;
};

class DeleteSelection : public WaveFixture, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeleteSelection, OnlyForAStartInsideBeforeTheEnd)
{
    const DeleteCase& c = GetParam();
    // Each frame holds its own index, so a value found after the delete names the frame that moved
    // there.
    std::vector<double> v;
    for (int i = 0; i < 10; ++i)
        v.push_back(i);
    setSamples(v);
    make(100, 50, 10.0);
    editor->setSelection({c.start, c.end}, true);
    editor->deleteViewSelection();
    EXPECT_EQ(data.writes, c.called ? 1 : 0);
    EXPECT_EQ(data.badIndexes, 0);
    // Later frames close the gap and zeros fill the tail: after deleting 2 to 5, frame 2 holds 5
    // and frame 9 holds 0. Checking real deletes alone also keeps a start of -1 from being used as
    // an index.
    if (c.called)
    {
        EXPECT_EQ(data.frames[static_cast<size_t>(c.start)][0],
                  c.start + c.removed < 10 ? c.start + c.removed : 0.0);
        EXPECT_EQ(data.frames[9][0], 0.0);
    }
    EXPECT_EQ(editor->getSelectionStart(), c.start);
    // Refused deletes are expected to send their one change message as well.
    ASSERT_EQ(listener.changedValues.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, DeleteSelection,
                         ::testing::Values(DeleteCase{2, 5, true, 3}, DeleteCase{-1, 3, false, 0},
                                           DeleteCase{5, 5, false, 0}, DeleteCase{6, 2, false, 0},
                                           DeleteCase{3, 40, true, 7}));
} // namespace
