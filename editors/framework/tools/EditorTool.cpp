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

void EditorTool::makeForemost(DralEditor& v)
{
    container->setForemost(container->getIndexOfView(&v));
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

void EditorTool::addAt(DralEditor& v, int x, int y, bool shift, bool alt)
{
    if (alt)
        v.commandAltInteraction(x, y, shift);
    else
        v.addToLocation(x, y, shift);
}
