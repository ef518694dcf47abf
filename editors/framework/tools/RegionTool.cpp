/*
 * Selects a region of the domain by dragging: the press gives the start time, each drag sets the
 * region between the press and the pointer, and the release ends it. Progress is noted twice, by
 * the tool listener and by the view's isSelectingRegion flag, so starting and ending tell both.
 * Hover and double click events are only reported.
 */
#include "editors/framework/tools/EditorTool.h"

RegionTool::RegionTool(DralContainer* c, EditorToolListener* l) : EditorTool(c, l, "region") {}

EditorTool* createRegionTool(DralContainer* container, EditorToolListener* listener)
{
    return new RegionTool(container, listener);
}

void RegionTool::pass(const juce::MouseEvent& e, DralTypes::mouse_interaction code)
{
    if (DralEditor* v = viewOf(e))
    {
        state = 0;
        report(*v, code, e.x, e.y);
    }
}

void RegionTool::mouseMove(const juce::MouseEvent& e)
{
    pass(e, DralTypes::mouse_move);
}

void RegionTool::mouseEnter(const juce::MouseEvent& e)
{
    pass(e, DralTypes::mouse_enter);
}

void RegionTool::mouseExit(const juce::MouseEvent& e)
{
    pass(e, DralTypes::mouse_exit);
}

void RegionTool::mouseDown(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    makeForemost(*v);
    const int px = e.getMouseDownX();
    const int py = e.getMouseDownY();
    toolListener->startRegionSelection(timeAt(*v, px, py), DralModifiers::isShiftDown(e.mods));
    v->setSelectingRegion(true);
    // The arrows point along the domain axis. mouseUp puts the normal cursor back through the same
    // listener, the view's own and not output().
    showMouseCursor(e,
                    container->isVertical() ? juce::MouseCursor::UpDownResizeCursor
                                            : juce::MouseCursor::LeftRightResizeCursor,
                    v->getListener());
    container->refresh();
    state = 1;
    report(*v, DralTypes::mouse_down, px, py);
}

void RegionTool::mouseDrag(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr || !v->isSelectingRegion())
        return;
    // The start time is computed anew from the press pixel on each drag, not kept from mouseDown.
    toolListener->setRegionSelection(timeAt(*v, e.getMouseDownX(), e.getMouseDownY()),
                                     timeAt(*v, e.x, e.y));
    container->refresh();
    state = 1;
    report(*v, DralTypes::mouse_drag, e.x, e.y);
}

void RegionTool::mouseUp(const juce::MouseEvent& e)
{
    DralEditor* v = viewOf(e);
    if (v == nullptr)
        return;
    // Without a region in progress the release is still refreshed and reported, but the mouse
    // cursor and state stay as they are.
    if (v->isSelectingRegion())
    {
        toolListener->endSelectionRegion();
        v->endSelectingRegion();
        showMouseCursor(e, juce::MouseCursor::NormalCursor, v->getListener());
        state = 1;
    }
    container->refresh();
    report(*v, DralTypes::mouse_up, e.x, e.y);
}

void RegionTool::mouseDoubleClick(const juce::MouseEvent& e)
{
    pass(e, DralTypes::mouse_double_click);
}
