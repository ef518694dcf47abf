/*
 * Stands in for the listeners of an editor and keeps what it is told, so that a test can drive the
 * editor and then check the calls. The overrides write to one shared log, which keeps calls from
 * all three listener interfaces in a single order. A test reads it through has and count, or goes
 * to atoms and changedValues when it needs typed values. Nothing here clears these members, so
 * they grow until the test empties them.
 */
#pragma once

#include "editors/framework/core/DralInterfaces.h"

// Records every output of the editor library, one line per call.
class RecordingListener : public DralEditorListener,
                          public DralEditorAutoBoundsListener,
                          public DralEditorSelectionListener
{
public:
    juce::StringArray log;
    // The answer canAppendNewView gives; a test sets it before the editor asks.
    bool canAppend = false;
    std::vector<std::vector<EditorAtom>> atoms; // every outputAtoms list, in order
    std::vector<std::vector<EditorAtom>> changedValues; // every outputChangedValues report

    // Needs the whole line with its arguments, in the same case; count takes a prefix instead.
    bool has(const juce::String& entry) const { return log.contains(entry); }
    int count(const juce::String& prefix) const;

    void viewIndexChanged(int view) override;
    void outputObject(void*) override { log.add("outputObject"); }
    void outputProperty(int view, juce::String property) override;
    // Logs x, y, width and height in that order; the component and the string are dropped.
    void outputEditorSelection(juce::Component*, juce::Rectangle<double> r, juce::String) override
    {
        log.add("outputEditorSelection " + juce::String(r.getX()) + " " + juce::String(r.getY()) +
                " " + juce::String(r.getWidth()) + " " + juce::String(r.getHeight()));
    }
    void outputChangedValues(int view, int, EditorAtom*) override;
    void outputAtoms(int count, EditorAtom* list) override;
    void outputViewAtoms(int view, int count, EditorAtom* list) override;
    void outputMouse(DralTypes::mouse_interaction interaction, double time, double value) override;
    void outputRange() override { log.add("outputRange"); }
    void outputCursor(double time, double value, DralTypes::mouse_interaction i) override;
    void postError(juce::String message) override { log.add("postError " + message); }
    void doAction(juce::String action) override { log.add("doAction " + action); }
    void cursorChanged(juce::MouseCursor::StandardCursorType type) override;
    void setCursorVisible(bool visible) override;
    void changeEditorInterface(juce::Component*, void*, void*, juce::String newKind,
                               juce::String oldKind) override;
    void removeView(int view) override;
    void appendNewView() override { log.add("appendNewView"); }
    // A query rather than an output: it leaves no line in the log.
    bool canAppendNewView() override { return canAppend; }
    // The view, the range and the flag are not logged, so a test can tell that a copy was asked
    // for but not from where.
    void copyFromView(int, double, double, bool) override { log.add("copyFromView"); }
    void pasteToView(int, double, double, bool) override { log.add("pasteToView"); }
    void pasteAddBuffer() override { log.add("pasteAddBuffer"); }
    void pasteAddTrack() override { log.add("pasteAddTrack"); }
    void domainChanged(double min, double max) override;

    void autoboundsChanged(void*, float min, float max) override;
    void selectionByIndexChanged(int view, juce::Array<int> indexes) override;
    void selectionByEventChanged(int view, juce::Array<void*> events) override;
};
