/*
 * Holds the steps the mouse tools share: finding the view behind an event, turning its pixels into
 * time and value, telling the output listener, and starting, continuing and ending an edit in the
 * view. The output listener may be null and is asked of the container anew for each message. The
 * base class deletes none of the objects it points to.
 */
#include "editors/framework/tools/EditorTool.h"

EditorTool::EditorTool(DralContainer* c, EditorToolListener* l, juce::String toolName)
    : toolListener(l), name(std::move(toolName)), container(c)
{
}

EditorTool::~EditorTool() = default;

DralEditor* EditorTool::viewOf(const juce::MouseEvent& e)
{
    return dynamic_cast<DralEditor*>(e.eventComponent);
}

// The domain runs along x, or along y when the container is vertical, and valueAt takes the other
// axis. For pixel (10, 200), a horizontal container reads time from 10 and value from 200; a
// vertical one reads time from 200 and value from 10.
double EditorTool::timeAt(DralEditor& v, int x, int y) const
{
    return container->isVertical() ? v.editorGetInvY(y) : v.editorGetInvX(x);
}

double EditorTool::valueAt(DralEditor& v, int x, int y) const
{
    return container->isVertical() ? v.editorGetInvX(x) : v.editorGetInvY(y);
}

DralEditorListener* EditorTool::output() const
{
    return container->getDralListener();
}

void EditorTool::report(DralEditor& v, DralTypes::mouse_interaction code, int x, int y)
{
    if (auto* l = output())
        l->outputMouse(code, timeAt(v, x, y), valueAt(v, x, y));
}

void EditorTool::hideCursor()
{
    toolListener->setCursorSelected(false);
    toolListener->setCursorVisible(0);
    EditorAtom atoms[] = {EditorAtom::fromText("cursor"), EditorAtom::fromText("visible"),
                          EditorAtom::fromInteger(0)};
    if (auto* l = output())
        l->outputAtoms(3, atoms);
}

void EditorTool::showMouseCursor(const juce::MouseEvent& e,
                                 juce::MouseCursor::StandardCursorType cursor,
                                 DralEditorListener* listener)
{
    e.eventComponent->setMouseCursor(cursor);
    if (listener != nullptr)
        listener->cursorChanged(cursor);
}

void EditorTool::takeKeyboardFocus(const juce::MouseEvent& e)
{
    if (e.eventComponent->isShowing())
        e.eventComponent->grabKeyboardFocus();
}

void EditorTool::makeForemost(DralEditor& v)
{
    container->setForemost(container->getIndexOfView(&v));
}

EditorTool::Press EditorTool::press(const juce::MouseEvent& e)
{
    Press p;
    p.view = viewOf(e);
    // An event from no editor leaves state and the foremost view as they were; callers must test
    // view before using the rest.
    if (p.view == nullptr)
        return p;
    state = 0;
    makeForemost(*p.view);
    p.x = e.getMouseDownX();
    p.y = e.getMouseDownY();
    p.shift = DralModifiers::isShiftDown(e.mods);
    p.alt = DralModifiers::isAltDown(e.mods);
    return p;
}

void EditorTool::startDrag(DralEditor& v, const juce::MouseEvent& e, bool shift, bool alt)
{
    v.startDragging(e.getMouseDownX(), e.getMouseDownY(), e.getDistanceFromDragStartX(),
                    e.getDistanceFromDragStartY(), shift, alt);
}

void EditorTool::moveSelection(DralEditor& v, const juce::MouseEvent& e)
{
    v.dragSelection(e.getMouseDownX(), e.getMouseDownY(), e.getDistanceFromDragStartX(),
                    e.getDistanceFromDragStartY(), DralModifiers::isShiftDown(e.mods),
                    DralModifiers::isAltDown(e.mods));
}

// A move in progress wins over stroke, so pressing Command halfway through a move does not start
// drawing. Distances count from the press point, not from the last event.
bool EditorTool::continueEdit(DralEditor& v, const juce::MouseEvent& e, bool stroke)
{
    if (v.isMovingSelection())
        moveSelection(v, e);
    else if (stroke)
        v.dragWithCommand(e.getMouseDownX(), e.getMouseDownY(), e.getDistanceFromDragStartX(),
                          e.getDistanceFromDragStartY());
    else
        return false;
    return true;
}

bool EditorTool::endEdit(DralEditor& v)
{
    bool ended = false;
    if (v.isDrawing())
    {
        v.endDrawing();
        ended = true;
    }
    // A separate test, not an else: a view that is both drawing and moving its selection has both
    // ended.
    if (v.isMovingSelection())
    {
        v.endMovingSelection();
        ended = true;
    }
    return ended;
}

void EditorTool::finishRelease(DralEditor& v, const juce::MouseEvent& e)
{
    takeKeyboardFocus(e);
    container->refresh();
    report(v, DralTypes::mouse_up, e.x, e.y);
}

void EditorTool::addAt(DralEditor& v, int x, int y, bool shift, bool alt)
{
    if (alt)
        v.commandAltInteraction(x, y, shift);
    else
        v.addToLocation(x, y, shift);
}
