/*
 * Turns mouse events on an editor view into positions of the cursor: place converts a pixel to a
 * time and a value, has the tool listener move the cursor there, refreshes the container and tells
 * the output listener. Presses, drags and releases go straight to place, while hover events go
 * through follow, which places the cursor only if the container lets it follow the mouse. Events
 * from a component that is no editor are dropped.
 */
#include "editors/framework/tools/EditorTool.h"

CursorTool::CursorTool(DralContainer* c, EditorToolListener* l) : EditorTool(c, l, "cursor") {}

EditorTool* createCursorTool(DralContainer* container, EditorToolListener* listener)
{
    return new CursorTool(container, listener);
}

void CursorTool::follow(const juce::MouseEvent& e, DralTypes::mouse_interaction code)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    // A cursor that follows the hover is reported as dragged; code goes to the mouse report alone.
    if (container->getCursorFollowMouse())
        place(*v, e.x, e.y, DralTypes::mouse_drag);
    report(*v, code, e.x, e.y);
}

void CursorTool::mouseMove(const juce::MouseEvent& e)
{
    follow(e, DralTypes::mouse_move);
}
void CursorTool::mouseEnter(const juce::MouseEvent& e)
{
    follow(e, DralTypes::mouse_enter);
}
void CursorTool::mouseExit(const juce::MouseEvent& e)
{
    follow(e, DralTypes::mouse_exit);
}

void CursorTool::mouseDown(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    makeForemost(*v);
    const int px = e.getMouseDownX();
    const int py = e.getMouseDownY();
    place(*v, px, py, DralTypes::mouse_down);
    report(*v, DralTypes::mouse_down, px, py);
}

void CursorTool::place(DralEditor& v, int x, int y, DralTypes::mouse_interaction cursorCode)
{
    const double t = timeAt(v, x, y);
    const double value = valueAt(v, x, y);
    toolListener->moveCursor(t, value);
    container->refresh();
    if (auto* l = output())
        l->outputCursor(t, value, cursorCode);
    state = 3;
}

void CursorTool::mouseDrag(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    // mouseDown has no such test, so a press with Ctrl or the right button places the cursor and
    // the drag after it leaves it there.
    if (v == nullptr || DralModifiers::isCtrlOrRightButton(e.mods))
        return;
    place(*v, e.x, e.y, DralTypes::mouse_drag);
}

void CursorTool::mouseUp(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr || DralModifiers::isCtrlOrRightButton(e.mods))
        return;
    place(*v, e.x, e.y, DralTypes::mouse_up);
    report(*v, DralTypes::mouse_up, e.x, e.y);
}

void CursorTool::mouseDoubleClick(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    hideCursor();
    container->refresh();
    state = 3;
    report(*v, DralTypes::mouse_move, e.x, e.y);
}
