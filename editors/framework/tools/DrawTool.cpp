/*
 * Edits data with the mouse: a press on data starts a drag, a press elsewhere adds at that point,
 * and later drags move the selection or draw. The tool does not remember which of these began; the
 * view does, and continueEdit and endEdit ask it on each drag and release. state becomes 1 when a
 * hover changes a position and 2 on an edit.
 */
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
    // An exit passes inside as false, and the view may still answer that a position changed, so
    // state can be 1 after leaving.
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
    const Press p = press(e);
    if (p.view == nullptr)
        return;
    if (p.view->clickOnData(p.x, p.y))
        startDrag(*p.view, e, p.shift, p.alt);
    else
        addAt(*p.view, p.x, p.y, p.shift, p.alt);
    state = 2;
    container->refresh();
    report(*p.view, DralTypes::mouse_down, p.x, p.y);
}

void DrawTool::mouseDrag(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = 0;
    // stroke is true here, so a drag draws whenever no selection is being moved, with no modifier
    // needed.
    continueEdit(*v, e, true);
    container->refresh();
    report(*v, DralTypes::mouse_drag, e.x, e.y);
    state = 2;
}

void DrawTool::mouseUp(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    state = endEdit(*v) ? 2 : 0;
    finishRelease(*v, e);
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
