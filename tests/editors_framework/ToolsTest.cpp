/*
 * Feeds made-up mouse events to the six editor tools and checks what each one asks of its
 * surroundings. A tool receives an event for a view, turns pixels into time and value, and then
 * calls the container, the view or the listener. Each of these fakes writes its calls to a string
 * log, which the tests compare with literal text. The container also serves as the tools' own
 * listener. Logs add up during a test, so many tests clear them before the step they want to look
 * at.
 */
#include "editors/framework/tools/EditorTool.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/StubEditor.h"

#include <gtest/gtest.h>

namespace tools_test
{
namespace
{
// Raw juce::ModifierKeys bits, combined with | to describe the keys and mouse button of an event.
constexpr int shift = 1, ctrl = 2, alt = 4, command = 8, left = 16, right = 32;

// The view is 100 x 50 pixels and shows 0 to 1000 ms across and the values 0 to 10 upwards. One
// pixel is therefore 10 ms or 0.2 in value: the point (10, 20) is time 100 and value 6, and (50,
// 25) is time 500 and value 5.
class Tools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.listener = &listener;
        container.domainMin = 0.0;
        container.domainMax = 1000.0;
        container.rangeMax = 2000.0;
        editor =
            std::make_unique<StubEditor>(&data, &owner, FakeRecords::bpf(), &listener, &container);
        editor->setSize(100, 50);
        editor->setViewBounds(0.0, 10.0);
        // Added ahead of the editor so that the editor has index 1. "setForemost 1" then proves
        // that the tool looked up the right view and did not just take the first.
        container.views.add(other = new juce::Component());
        container.views.add(editor.get());
        // Drops whatever the sizing and setting up above may have recorded, so tests start from an
        // empty call list.
        editor->calls.clear();
    }
    // This component is held by a raw pointer and has to be deleted by hand. The editor is freed
    // by its unique_ptr, and being declared last it goes before the objects that it was given.
    void TearDown() override { delete other; }

    // A negative downX or downY means that the press was at the current point. A press at negative
    // coordinates can therefore not be expressed here.
    juce::MouseEvent at(int x, int y, int mods = left, int downX = -1, int downY = -1,
                        bool dragged = false)
    {
        return makeMouseEvent(editor.get(), {float(x), float(y)},
                              {float(downX < 0 ? x : downX), float(downY < 0 ? y : downY)}, mods,
                              dragged);
    }

    FakeContainer container;
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    juce::Component* other = nullptr;
    std::unique_ptr<StubEditor> editor;
};

// The table is indexed by the tool number, so it must follow the order of the enum from edit to
// lock. A new tool starts in state 0, and the caller owns what a factory returns.
TEST_F(Tools, FactoriesFollowToolNumbers)
{
    using Factory = EditorTool* (*)(DralContainer*, EditorToolListener*);
    const Factory byNumber[] = {createEditTool,   createDrawTool,   createScrollZoomTool,
                                createCursorTool, createRegionTool, createLockTool};
    const char* names[] = {"edit", "draw", "scrollzoom", "cursor", "region", "lock"};
    for (int n = DralTypes::tool_edit; n <= DralTypes::tool_lock; ++n)
    {
        std::unique_ptr<EditorTool> tool(byNumber[n](&container, &container));
        EXPECT_EQ(tool->getName(), names[n]);
        EXPECT_EQ(tool->getState(), 0);
    }
}

// JUCE gives command and control the same bit on Windows and Linux. These helpers must tell bit 8
// from bit 2 on every platform, and must treat the right button like a control press.
TEST_F(Tools, ModifierHelperSeparatesCommandAndControl)
{
    EXPECT_TRUE(DralModifiers::isCommandDown(juce::ModifierKeys(command)));
    EXPECT_FALSE(DralModifiers::isCtrlDown(juce::ModifierKeys(command)));
    EXPECT_TRUE(DralModifiers::isCtrlDown(juce::ModifierKeys(ctrl)));
    EXPECT_FALSE(DralModifiers::isCommandDown(juce::ModifierKeys(ctrl)));
    EXPECT_TRUE(DralModifiers::isCtrlOrRightButton(juce::ModifierKeys(right)));
}

// The plain component is not a view, so the event must end inside the tool, with nothing sent to
// the container or to the listener.
TEST_F(Tools, ToolsIgnoreEventsOfOtherComponents)
{
    std::unique_ptr<EditorTool> tool(createEditTool(&container, &container));
    juce::Component plain;
    tool->mouseDown(makeMouseEvent(&plain, {1, 1}, {1, 1}, left));
    EXPECT_TRUE(container.log.isEmpty());
    EXPECT_TRUE(listener.log.isEmpty());
}

// The last number of outputCursor tells the phase: 0 for the press, 2 while dragging and 1 for the
// release. outputMouse begins with its own event code, 0 for a press and 1 for a release, and is
// not sent during a drag.
TEST_F(Tools, CursorToolPlacesCursorAndIgnoresRightDrag)
{
    CursorTool tool(&container, &container);
    tool.mouseDown(at(50, 25));
    EXPECT_TRUE(container.has("setForemost 1"));
    EXPECT_TRUE(container.has("moveCursor 500 5"));
    EXPECT_TRUE(listener.has("outputCursor 500 5 0"));
    EXPECT_TRUE(listener.has("outputMouse 0 500 5"));
    EXPECT_EQ(tool.getState(), 3);

    container.clearLog();
    listener.log.clear();
    // After a valid press, drags with the right button or with control held are dropped, and so is
    // a release of the right button. The left drag that follows still works, so the dropped events
    // did not end the gesture.
    tool.mouseDrag(at(60, 25, right, 50, 25, true));
    tool.mouseDrag(at(60, 25, left | ctrl, 50, 25, true));
    tool.mouseUp(at(60, 25, right, 50, 25, true));
    EXPECT_TRUE(container.log.isEmpty());
    EXPECT_TRUE(listener.log.isEmpty());

    tool.mouseDrag(at(60, 25, left, 50, 25, true));
    EXPECT_TRUE(listener.has("outputCursor 600 5 2"));
    EXPECT_EQ(listener.count("outputMouse"), 0);
    tool.mouseUp(at(70, 25, left, 50, 25, true));
    EXPECT_TRUE(listener.has("outputCursor 700 5 1"));
    EXPECT_TRUE(listener.has("outputMouse 1 700 5"));

    tool.mouseDoubleClick(at(70, 25));
    EXPECT_TRUE(listener.has("outputAtoms cursor visible 0"));
    EXPECT_TRUE(container.has("setCursorVisible 0"));
}

// Without cursorFollowMouse a move leaves the cursor and the state alone. With it, the same move
// puts the cursor at 20 * 10 = 200 and is reported with phase 2, like a drag.
TEST_F(Tools, CursorToolFollowsMouseOnlyWhenAsked)
{
    CursorTool tool(&container, &container);
    tool.mouseMove(at(20, 25));
    EXPECT_EQ(container.count("moveCursor"), 0);
    EXPECT_EQ(tool.getState(), 0);
    container.cursorFollowMouse = true;
    tool.mouseMove(at(20, 25));
    EXPECT_TRUE(listener.has("outputCursor 200 5 2"));
    EXPECT_EQ(tool.getState(), 3);
    EXPECT_TRUE(listener.has("outputMouse 3 200 5"));
}

// Shows which target a press goes to. A press on the cursor grabs it; otherwise command adds data,
// or with alt starts the command-alt action. Alt alone starts a region, while alt with shift drags
// the data as a plain press does.
TEST_F(Tools, EditToolPressDispatch)
{
    struct Case
    {
        int mods;
        bool onCursor;
        const char* call; // on the view, or on the container when prefixed by "c:"
        int state;
    };
    const Case cases[] = {
        {left, true, "c:setCursorSelected 1", 3},
        {left | command, false, "addToLocation 10 20 0", 2},
        {left | command | alt | shift, false, "commandAltInteraction 10 20 1", 2},
        {left, false, "startDragging 10 20 0 0 0 0", 2},
        {left | alt | shift, false, "startDragging 10 20 0 0 1 1", 2},
        {left | alt, false, "c:startRegionSelection 100 0", 1},
    };
    for (const auto& c : cases)
    {
        // A new tool for each case, so that neither the state nor a grabbed cursor is carried over
        // from the case before.
        EditTool tool(&container, &container);
        container.clearLog();
        editor->calls.clear();
        container.mouseOnCursor = c.onCursor;
        tool.mouseDown(at(10, 20, c.mods));
        const juce::String call(c.call);
        if (call.startsWith("c:"))
            EXPECT_TRUE(container.has(call.substring(2))) << c.call;
        else
            EXPECT_TRUE(editor->calls.contains(call)) << c.call;
        EXPECT_EQ(tool.getState(), c.state) << c.call;
    }
    // The alt press also starts a region on the view.
    EXPECT_TRUE(editor->calls.contains("setSelectingRegion 1"));
    // The calls are cleared at the start of each pass, so these last checks see only the final
    // case. The alt press has to stay last in the table.
    EXPECT_TRUE(editor->calls.contains("editorDeselectAll"));
}

// Grabbing reports the time where the cursor already stands, 123, and not the time under the
// pointer, 100. Only the drag moves it: 30 pixels give 300 and y = 20 gives 6.
TEST_F(Tools, EditToolDragsGrabbedCursorAndReleasesWithTime)
{
    EditTool tool(&container, &container);
    container.mouseOnCursor = true;
    container.cursorTime = 123.0;
    tool.mouseDown(at(10, 20));
    EXPECT_TRUE(tool.isCursorGrabbed());
    EXPECT_TRUE(listener.has("outputCursor 123 0 0"));
    tool.mouseDrag(at(30, 20, left, 10, 20, true));
    EXPECT_TRUE(container.has("moveCursor 300 6"));
    tool.mouseUp(at(30, 20, left, 10, 20, true));
    EXPECT_FALSE(tool.isCursorGrabbed());
    // Stops the test here if nothing was sent, because back() on an empty vector is undefined. The
    // size check below guards the two element accesses in the same way.
    ASSERT_FALSE(listener.atoms.empty());
    const auto& last = listener.atoms.back();
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].text, "cursor");
    EXPECT_EQ(last[1].type, EditorAtom::typeNumber);
    EXPECT_DOUBLE_EQ(last[1].number, 300.0);
}

// The gesture in progress is read from the view's flags, so the test sets them directly and needs
// no press first. From (10, 20) to (15, 17) the distance is 5, -3, and the region runs from 100 to
// 150. The release then calls the end method that belongs to the flag.
TEST_F(Tools, EditToolDragAndReleaseFollowViewState)
{
    struct Case
    {
        bool selecting, region, moving, drawing;
        int mods;
        const char* dragCall;
        const char* upCall;
    };
    const Case cases[] = {
        {true, false, false, false, left, "setSelectionRect 10 20 5 -3", "endSelecting"},
        {false, true, false, false, left, "c:setRegionSelection 100 150", "endSelectingRegion"},
        {false, false, true, false, left | shift, "dragSelection 10 20 5 -3 1 0",
         "endMovingSelection"},
        {false, false, false, true, left | command, "dragWithCommand 10 20 5 -3", "endDrawing"},
    };
    for (const auto& c : cases)
    {
        EditTool tool(&container, &container);
        container.clearLog();
        editor->calls.clear();
        editor->setFlags(c.selecting, c.region, c.moving, c.drawing);
        tool.mouseDrag(at(15, 17, c.mods, 10, 20, true));
        const juce::String drag(c.dragCall);
        if (drag.startsWith("c:"))
            EXPECT_TRUE(container.has(drag.substring(2))) << c.dragCall;
        else
            EXPECT_TRUE(editor->calls.contains(drag)) << c.dragCall;
        tool.mouseUp(at(15, 17, c.mods, 10, 20, true));
        EXPECT_TRUE(editor->calls.contains(c.upCall)) << c.upCall;
    }
}

// Pressing beside data adds to it, with the last number showing shift, and pressing on data starts
// a drag. Alt alone leads to the command-alt action here, where the edit tool needs command as
// well. The expected strings all differ, so the call list can grow without one check meeting
// another's entry.
TEST_F(Tools, DrawToolAddsOrDragsData)
{
    DrawTool tool(&container, &container);
    tool.mouseDown(at(10, 20, left | shift));
    EXPECT_TRUE(editor->calls.contains("addToLocation 10 20 1"));
    tool.mouseDown(at(10, 20, left | alt));
    EXPECT_TRUE(editor->calls.contains("commandAltInteraction 10 20 0"));
    editor->clickOnDataAnswer = true;
    tool.mouseDown(at(10, 20, left));
    EXPECT_TRUE(editor->calls.contains("startDragging 10 20 0 0 0 0"));
    EXPECT_EQ(tool.getState(), 2);
    tool.mouseDrag(at(12, 20, left, 10, 20, true));
    EXPECT_TRUE(editor->calls.contains("dragWithCommand 10 20 2 0"));
    tool.mouseDoubleClick(at(10, 20, left | command));
    EXPECT_TRUE(editor->calls.contains("doubleClick 10 20 1 0"));
    editor->changePositionAnswer = true;
    // Leaving the view still asks it for a position change. As the view answers true, the tool's
    // state becomes 1.
    tool.mouseExit(at(10, 20));
    EXPECT_TRUE(editor->calls.contains("changePosition 10 20 0"));
    EXPECT_EQ(tool.getState(), 1);
    EXPECT_TRUE(listener.has("outputMouse 5 100 6"));
}

// A drag that was not preceded by a press does nothing. After a press at 10 pixels the region
// keeps 100 as its fixed end while the other end follows the pointer to 300. The mouse cursor
// changes on the press and goes back to normal on release.
TEST_F(Tools, RegionToolNeedsAPressBeforeDragging)
{
    RegionTool tool(&container, &container);
    tool.mouseDrag(at(30, 10, left, 10, 10, true));
    EXPECT_TRUE(container.log.isEmpty());
    EXPECT_TRUE(listener.log.isEmpty());

    tool.mouseDown(at(10, 10, left | shift));
    EXPECT_TRUE(container.has("startRegionSelection 100 1"));
    EXPECT_TRUE(listener.has("cursorChanged " +
                             juce::String(int(juce::MouseCursor::LeftRightResizeCursor))));
    tool.mouseDrag(at(30, 10, left, 10, 10, true));
    EXPECT_TRUE(container.has("setRegionSelection 100 300"));
    tool.mouseUp(at(30, 10, left, 10, 10, true));
    EXPECT_TRUE(container.has("endSelectionRegion"));
    EXPECT_TRUE(
        listener.has("cursorChanged " + juce::String(int(juce::MouseCursor::NormalCursor))));
}

// Moving the pointer right goes back in time. Ten pixels are 100 ms, so the start goes from 500 to
// 400; with shift the step is ten times larger, and 500 - 1000 is held at 0. In the last case 1450
// ms are visible out of 2000, so the start may not pass 550 although the drag asks for 600.
TEST_F(Tools, ScrollZoomScrollsWithinTheRange)
{
    struct Case
    {
        double visibleMin, visibleMax;
        int dx, mods;
        const char* expected;
    };
    const Case cases[] = {
        {500.0, 1500.0, 10, left, "scrollBarMoved 400"},       // 10 px = 100 ms back
        {500.0, 1500.0, 10, left | shift, "scrollBarMoved 0"}, // ten times: clamped at 0
        {500.0, 1500.0, -10, left, "scrollBarMoved 600"},      // forward
        {500.0, 1950.0, -10, left, "scrollBarMoved 550"},      // forward up to the end
    };
    for (const auto& c : cases)
    {
        ScrollZoomTool tool(&container, &container);
        container.clearLog();
        container.domainMin = c.visibleMin;
        container.domainMax = c.visibleMax;
        // Pixels of the view still map 1000 ms onto 100 px.
        container.domainMax = c.visibleMax;
        const double range = container.getDomainRange();
        // Keeps 10 ms per pixel for each visible range: 1000 ms give 100 pixels and 1450 ms give
        // 145.
        editor->setSize(static_cast<int>(range / 10.0), 50);
        tool.mouseDown(at(50, 10, c.mods));
        tool.mouseDrag(at(50 + c.dx, 10, c.mods, 50, 10, true));
        EXPECT_TRUE(container.has(c.expected))
            << c.expected << " got " << container.log.joinIntoString("|");
    }
    // The listener's log is not cleared between cases, so this holds as soon as one of them has
    // reported a range.
    EXPECT_TRUE(listener.has("outputRange"));
}

// The larger of the two distances picks the kind of zoom. Moving 1 across and 4 down zooms by -4
// about the pressed column, 40. Moving 3 across and 1 down zooms along the axis, and shift makes
// that ten times as much, 30.
TEST_F(Tools, ScrollZoomCommandDragZoomsByDirection)
{
    ScrollZoomTool tool(&container, &container);
    tool.mouseDown(at(40, 10, left | command));
    EXPECT_TRUE(container.has("setZooming 1 0"));
    tool.mouseDrag(at(41, 14, left | command, 40, 10, true));
    EXPECT_TRUE(container.has("incrementXZoomFixedPoint -4 40"));
    tool.mouseUp(at(41, 14, left, 40, 10, true));

    container.clearLog();
    tool.mouseDown(at(40, 10, left | command | shift));
    tool.mouseDrag(at(43, 11, left | command | shift, 40, 10, true));
    EXPECT_TRUE(container.has("incrementXZoom 30"));

    container.clearLog();
    tool.mouseDoubleClick(at(40, 10, left));
    // A double click without modifiers leaves the zoom as it is; it is reset here by one with
    // command and alt held.
    EXPECT_TRUE(container.log.isEmpty());
    tool.mouseDoubleClick(at(40, 10, left | command | alt));
    EXPECT_TRUE(container.has("setDefaultZoom 1"));
}

// Compares the whole container log, so the single "setForemost 1" also proves that the drag,
// release and double click add nothing.
TEST_F(Tools, LockToolOnlyMakesForemost)
{
    LockTool tool(&container, &container);
    editor->calls.clear();
    tool.mouseDown(at(10, 10, left | command | alt));
    tool.mouseDrag(at(20, 10, left, 10, 10, true));
    tool.mouseUp(at(20, 10));
    tool.mouseDoubleClick(at(20, 10));
    EXPECT_EQ(container.log, juce::StringArray({"setForemost 1"}));
    EXPECT_TRUE(editor->calls.isEmpty());
    EXPECT_TRUE(listener.log.isEmpty());
    EXPECT_EQ(tool.getState(), 1);
}
// A move asks the view when command is held or when a position change is already going on; an
// enter asks only for command. Leaving asks only if the pointer is really outside while positions
// are changing: x = 150 is beyond the 100-pixel view, x = 10 is not. State 1 follows when the view
// agrees to a change.
TEST_F(Tools, EditToolHoverAsksForPositionChanges)
{
    enum Kind
    {
        move,
        enter,
        exit
    };
    struct Case
    {
        Kind kind;
        int x, mods;
        bool changing, answer;
        const char* call; // nullptr: the view is not asked
        int state, code;
    };
    const Case cases[] = {
        {move, 10, left | command, false, true, "changePosition 10 20 1", 1, 3},
        {move, 10, left, true, false, "changePosition 10 20 0", 0, 3},
        {move, 10, left, false, true, nullptr, 0, 3},
        {enter, 10, left | command, false, true, "changePosition 10 20 1", 1, 4},
        {enter, 10, left, true, true, nullptr, 0, 4},
        {exit, 10, left, false, true, "mouseExitFromEditor 10 20 0", 0, 5},
        // Still inside the view while changing position: the view is left normally.
        {exit, 10, left, true, true, "mouseExitFromEditor 10 20 0", 0, 5},
        {exit, 150, left, true, true, "changePosition 150 20 0", 1, 5},
    };
    for (const auto& c : cases)
    {
        EditTool tool(&container, &container);
        editor->calls.clear();
        listener.log.clear();
        editor->changingPosition = c.changing;
        editor->changePositionAnswer = c.answer;
        const auto e = at(c.x, 20, c.mods);
        if (c.kind == move)
            tool.mouseMove(e);
        else if (c.kind == enter)
            tool.mouseEnter(e);
        else
            tool.mouseExit(e);
        const juce::String label = juce::String(int(c.kind)) + " " + juce::String(c.x) + " " +
                                   juce::String(c.mods) + " " + juce::String(int(c.changing));
        // Compares the complete list, so that an additional call to the view would fail as well.
        if (c.call != nullptr)
            EXPECT_EQ(editor->calls, juce::StringArray({c.call})) << label;
        else
            EXPECT_TRUE(editor->calls.isEmpty()) << label;
        EXPECT_EQ(tool.getState(), c.state) << label;
        // Whatever the view answers, exactly one mouse report is sent: code 3 for a move, 4 for an
        // enter and 5 for an exit.
        ASSERT_EQ(listener.log.size(), 1) << label;
        EXPECT_TRUE(listener.log[0].startsWith("outputMouse " + juce::String(c.code) + " "))
            << label;
    }
}

// The cursor comes before the view: when the pointer is on it, a double click hides it and the
// view hears nothing, even with command held. Elsewhere the double click is passed on together
// with the modifiers.
TEST_F(Tools, EditToolDoubleClickHidesCursorOrPassesToView)
{
    EditTool tool(&container, &container);
    editor->calls.clear();
    container.mouseOnCursor = true;
    tool.mouseDoubleClick(at(10, 20, left | command));
    EXPECT_TRUE(container.has("setCursorVisible 0"));
    EXPECT_TRUE(listener.has("outputAtoms cursor visible 0"));
    EXPECT_TRUE(editor->calls.isEmpty());
    EXPECT_EQ(tool.getState(), 3);

    container.mouseOnCursor = false;
    tool.mouseDoubleClick(at(10, 20, left | command));
    EXPECT_TRUE(editor->calls.contains("doubleClick 10 20 1 0"));
    EXPECT_EQ(tool.getState(), 2);
    EXPECT_TRUE(listener.has("outputMouse 6 100 6"));
}

TEST_F(Tools, EditToolPressOnDataReportsTheSelection)
{
    EditTool tool(&container, &container);
    tool.mouseDown(at(10, 20));
    EXPECT_TRUE(container.has("deselectRegion"));
    EXPECT_TRUE(listener.has("outputEditorSelection 1 2 3 4"));
    EXPECT_TRUE(listener.has("outputMouse 0 100 6"));
}

// Here time runs along y. The height of 50 pixels shows 500 ms, still 10 ms per pixel, so y = 20
// is 200, and x = 50 of 100 is the value 5. The region tool's resize cursor turns with the axis.
TEST_F(Tools, VerticalContainerTakesTimeFromYAndValueFromX)
{
    container.vertical = true;
    container.domainMax = 500.0; // 500 ms over 50 px
    CursorTool cursor(&container, &container);
    cursor.mouseDown(at(50, 20));
    EXPECT_TRUE(container.has("moveCursor 200 5"));
    EXPECT_TRUE(listener.has("outputMouse 0 200 5"));

    RegionTool region(&container, &container);
    listener.log.clear();
    region.mouseDown(at(50, 10));
    EXPECT_TRUE(container.has("startRegionSelection 100 0"));
    EXPECT_TRUE(
        listener.has("cursorChanged " + juce::String(int(juce::MouseCursor::UpDownResizeCursor))));
    region.mouseDrag(at(80, 30, left, 50, 10, true));
    EXPECT_TRUE(container.has("setRegionSelection 100 300"));

    ScrollZoomTool zoom(&container, &container);
    zoom.mouseDown(at(40, 10, left | command));
    // The distance is 4 across and 1 along the time axis, so it is a fixed-point zoom again. Its
    // centre is now the pressed y, 10, and not x.
    zoom.mouseDrag(at(44, 11, left | command, 40, 10, true));
    // Mostly across the vertical domain axis: zoom about the press row.
    EXPECT_TRUE(container.has("incrementXZoomFixedPoint -4 10"));
}

// With both flags set, one release ends the stroke first and the move second; comparing whole
// lists checks that order. The second release finds no flag set, so it calls nothing and the state
// returns to 0.
TEST_F(Tools, DrawToolReleaseEndsStrokeAndMove)
{
    DrawTool tool(&container, &container);
    editor->setFlags(false, false, true, true);
    tool.mouseUp(at(10, 20));
    EXPECT_EQ(editor->calls, juce::StringArray({"endDrawing", "endMovingSelection"}));
    EXPECT_EQ(tool.getState(), 2);
    EXPECT_TRUE(listener.has("outputMouse 1 100 6"));

    editor->calls.clear();
    tool.mouseUp(at(10, 20));
    EXPECT_TRUE(editor->calls.isEmpty());
    EXPECT_EQ(tool.getState(), 0);

    // With only a selection being moved, the drag goes to dragSelection with the distance 4, 0 and
    // the alt flag.
    editor->setFlags(false, false, true, false);
    tool.mouseDrag(at(14, 20, left | alt, 10, 20, true));
    EXPECT_TRUE(editor->calls.contains("dragSelection 10 20 4 0 0 1"));
}

// Only a report with code 6 comes from a double click. The region, the view and the state are left
// as they were.
TEST_F(Tools, RegionToolDoubleClickOnlyReports)
{
    RegionTool tool(&container, &container);
    tool.mouseDoubleClick(at(10, 20));
    EXPECT_TRUE(container.log.isEmpty());
    EXPECT_TRUE(editor->calls.isEmpty());
    EXPECT_EQ(listener.log, juce::StringArray({"outputMouse 6 100 6"}));
    EXPECT_EQ(tool.getState(), 0);
}

// A release has to end the zoom completely. The next press without command scrolls, and its
// distance starts from zero: 3 pixels are 30 ms, so 500 becomes 470. If the 5 pixels of the zoom
// were still counted, it would be 420.
TEST_F(Tools, ScrollZoomReleaseEndsTheGesture)
{
    ScrollZoomTool tool(&container, &container);
    container.domainMin = 500.0;
    container.domainMax = 1500.0;
    tool.mouseDown(at(40, 10, left | command));
    tool.mouseDrag(at(45, 10, left | command, 40, 10, true));
    EXPECT_TRUE(container.has("incrementXZoom 5"));
    tool.mouseUp(at(45, 10, left, 40, 10, true));
    EXPECT_TRUE(
        listener.has("cursorChanged " + juce::String(int(juce::MouseCursor::NormalCursor))));

    // The next plain press scrolls, from a fresh distance.
    container.clearLog();
    tool.mouseDown(at(40, 10));
    EXPECT_TRUE(
        listener.has("cursorChanged " + juce::String(int(juce::MouseCursor::DraggingHandCursor))));
    tool.mouseDrag(at(43, 10, left, 40, 10, true));
    EXPECT_EQ(container.count("incrementXZoom"), 0);
    EXPECT_TRUE(container.has("scrollBarMoved 470"));
}
} // namespace
} // namespace tools_test
