/*
 * Turns listener callbacks into lines of text that a test can compare: the callback's name, then
 * the arguments it keeps, separated by spaces. Every callback here appends one line to log, so the
 * order of the lines is the order of the calls. Two of them also copy their atom lists, because
 * the text alone loses the atoms' types.
 */
#include "testing/editors/RecordingListener.h"

namespace
{
juce::String atomText(const EditorAtom& a)
{
    switch (a.type)
    {
    case EditorAtom::typeNumber:
        return juce::String(a.number);
    case EditorAtom::typeInteger:
        return juce::String(a.integer);
    case EditorAtom::typeText:
        return a.text;
    default:
        return "?";
    }
}
// Puts a space before each atom, so the result can follow a name directly: integer 3 and text "a"
// give " 3 a". A count of zero gives an empty string.
juce::String atomsText(int count, const EditorAtom* list)
{
    juce::String s;
    for (int i = 0; i < count; ++i)
        s << " " << atomText(list[i]);
    return s;
}
} // namespace

// A prefix can match more than one view: "removeView 1" also counts "removeView 12".
int RecordingListener::count(const juce::String& prefix) const
{
    int n = 0;
    for (const auto& line : log)
        if (line.startsWith(prefix))
            ++n;
    return n;
}

void RecordingListener::viewIndexChanged(int view)
{
    log.add("viewIndexChanged " + juce::String(view));
}
void RecordingListener::outputProperty(int view, juce::String property)
{
    log.add("outputProperty " + juce::String(view) + " " + property);
}
// The line is logged even for a null or empty list, but then no list is kept, so changedValues can
// hold fewer entries than the log has reports.
void RecordingListener::outputChangedValues(int view, int count, EditorAtom* list)
{
    if (list != nullptr && count > 0)
        changedValues.emplace_back(list, list + count);
    log.add("outputChangedValues " + juce::String(view));
}
// Keeps a list for each call, even an empty one, so entry n of atoms belongs to the nth
// "outputAtoms" line. The list must hold count atoms.
void RecordingListener::outputAtoms(int count, EditorAtom* list)
{
    atoms.emplace_back(list, list + count);
    log.add("outputAtoms" + atomsText(count, list));
}
void RecordingListener::outputViewAtoms(int view, int count, EditorAtom* list)
{
    log.add("outputViewAtoms " + juce::String(view) + atomsText(count, list));
}
// The interaction is logged as its enum number, so expected lines depend on the enumerator values.
void RecordingListener::outputMouse(DralTypes::mouse_interaction interaction, double time,
                                    double value)
{
    log.add("outputMouse " + juce::String(int(interaction)) + " " + juce::String(time) + " " +
            juce::String(value));
}
void RecordingListener::outputCursor(double time, double value, DralTypes::mouse_interaction i)
{
    log.add("outputCursor " + juce::String(time) + " " + juce::String(value) + " " +
            juce::String(int(i)));
}
void RecordingListener::cursorChanged(juce::MouseCursor::StandardCursorType type)
{
    log.add("cursorChanged " + juce::String(int(type)));
}
void RecordingListener::setCursorVisible(bool visible)
{
    log.add("setCursorVisible " + juce::String(int(visible)));
}
// The new kind comes before the old one, and the component and both pointers are left out of the
// line.
void RecordingListener::changeEditorInterface(juce::Component*, void*, void*, juce::String newKind,
                                              juce::String oldKind)
{
    log.add("changeEditorInterface " + newKind + " " + oldKind);
}
void RecordingListener::removeView(int view)
{
    log.add("removeView " + juce::String(view));
}
void RecordingListener::domainChanged(double min, double max)
{
    log.add("domainChanged " + juce::String(min) + " " + juce::String(max));
}
void RecordingListener::autoboundsChanged(void*, float min, float max)
{
    log.add("autoboundsChanged " + juce::String(min) + " " + juce::String(max));
}
// View 0 with indexes 2 and 5 gives "selectionByIndexChanged 0 2 5"; an empty selection leaves
// just the name and the view.
void RecordingListener::selectionByIndexChanged(int view, juce::Array<int> indexes)
{
    juce::String s = "selectionByIndexChanged " + juce::String(view);
    for (int i : indexes)
        s << " " << i;
    log.add(s);
}
// Logs how many events are selected, not which ones: three events in view 0 give
// "selectionByEventChanged 0 3".
void RecordingListener::selectionByEventChanged(int view, juce::Array<void*> events)
{
    log.add("selectionByEventChanged " + juce::String(view) + " " + juce::String(events.size()));
}
