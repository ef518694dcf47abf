/*
 * Answers a press by making its view the foremost one and setting state to 1; other mouse events
 * have no handler here.
 */
#include "editors/framework/tools/EditorTool.h"

LockTool::LockTool(DralContainer* c, EditorToolListener* l) : EditorTool(c, l, "lock") {}

EditorTool* createLockTool(DralContainer* container, EditorToolListener* listener)
{
    return new LockTool(container, listener);
}

void LockTool::mouseDown(const juce::MouseEvent& e)
{
    if (DralEditor* v = viewOf(e))
    {
        makeForemost(*v);
        state = 1;
    }
}
