#include "editors/framework/tools/EditorTool.h"

DrawTool::DrawTool(DralContainer* c, EditorToolListener* l) : EditorTool(c, l, "draw") {}

EditorTool* createDrawTool(DralContainer* container, EditorToolListener* listener)
{
    return new DrawTool(container, listener);
}

void DrawTool::hover(const juce::MouseEvent& e, bool inside, DralTypes::mouse_interaction code)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    if (v->changePosition(e.x, e.y, inside))
        state = 1;
    report(*v, code, e.x, e.y);
}

void DrawTool::mouseMove(const juce::MouseEvent& e)
{
    hover(e, true, DralTypes::mouse_move);
}
void DrawTool::mouseEnter(const juce::MouseEvent& e)
{
    hover(e, true, DralTypes::mouse_enter);
}
void DrawTool::mouseExit(const juce::MouseEvent& e)
{
    hover(e, false, DralTypes::mouse_exit);
}

void DrawTool::mouseDown(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    makeForemost(*v);
    const int px = e.getMouseDownX();
    const int py = e.getMouseDownY();
    const bool shift = DralModifiers::isShiftDown(e.mods);
    const bool alt = DralModifiers::isAltDown(e.mods);
    if (v->clickOnData(px, py))
        startDrag(*v, e, shift, alt);
    else
        addAt(*v, px, py, shift, alt);
    state = 2;
    container->refresh();
    report(*v, DralTypes::mouse_down, px, py);
}

void DrawTool::mouseDrag(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    if (v->isMovingSelection())
        moveSelection(*v, e);
    else
        v->dragWithCommand(e.getMouseDownX(), e.getMouseDownY(), e.getDistanceFromDragStartX(),
                           e.getDistanceFromDragStartY());
    container->refresh();
    report(*v, DralTypes::mouse_drag, e.x, e.y);
    state = 2;
}

void DrawTool::mouseUp(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    if (v->isDrawing())
    {
        v->endDrawing();
        state = 2;
    }
    if (v->isMovingSelection())
    {
        v->endMovingSelection();
        state = 2;
    }
    takeKeyboardFocus(e);
    container->refresh();
    report(*v, DralTypes::mouse_up, e.x, e.y);
}

void DrawTool::mouseDoubleClick(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    const int px = e.getMouseDownX();
    const int py = e.getMouseDownY();
    if (v->clickOnData(px, py))
    {
        v->doubleClick(px, py, DralModifiers::isCommandDown(e.mods),
                       DralModifiers::isShiftDown(e.mods));
        state = 2;
    }
}
