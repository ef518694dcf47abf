/*
 * Stands in for the container around the editors in tests, with no real layout, scrolling or
 * drawing behind it. A test sets the public fields, hands the object to the code under test, and
 * then reads the log and the two counters. Getters mostly answer straight from the fields, while a
 * few give fixed answers. Some setters write a field back, some only log, and some do both, so a
 * call that appears in the log has not necessarily changed what the getters say.
 */
#pragma once

#include "editors/framework/core/DomainWindow.h"

#include <functional>

// A container of views that records the calls the framework makes on it. It answers as
// the container, the tool listener, the ruler owner, the tab owner and the split-bar owner;
// its domain window is made of the settings below.
class FakeContainer : public DralContainer,
                      public EditorToolListener,
                      public EditorDomainRulerOwner,
                      public TabbedContainerOwner,
                      public EditorResizerListener,
                      public DomainWindowHolder
{
public:
    // Settings the tests change directly.
    bool vertical = false;
    // The four layout questions below all compare against this one value, so setting it switches
    // them together and they cannot contradict each other.
    DralTypes::layout_type layout = DralTypes::layout_superposed;
    bool usePlaceholders = true;
    juce::Colour background{juce::Colours::white};
    // Null until a test sets it, and handed out as it is. The fake does not delete it, so the test
    // keeps it alive for as long as it is used.
    DralEditorListener* listener = nullptr;
    juce::MouseListener* tool = nullptr;
    bool cursorFollowMouse = false;
    bool rangeRulerVisible = false;
    int rangeRulerSize = 35;
    bool domainGridVisible = false;
    DralTypes::time_unit_type timeUnit = DralTypes::time_milliseconds;
    // Read by getRegionSelectionBounds(). The selection calls of the tool listener only log, so a
    // test that needs a changed region sets these itself.
    double regionStart = 0.0, regionEnd = 0.0;
    bool regionVisible = false;
    juce::Colour regionColour{juce::Colours::blue};
    // The visible part of the domain, while hMin and rangeMax further down are the ends of its
    // whole extent. By default the two coincide, from 0 to 1000.
    double domainMin = 0.0, domainMax = 1000.0;
    double zoom = 1.0;
    bool zooming = false;
    double rangeMax = 1000.0;
    double hMin = 0.0;
    bool rulerOnTop = false;
    int foremost = 0;
    bool mouseOnCursor = false;
    // Written by moveCursor() and read back by the cursor getters, so a moved cursor is seen by
    // later calls.
    double cursorTime = 0.0, cursorValue = 0.0;
    // Position in this array is the view's index; getIndexOfView() answers -1 for a component that
    // was not added. The components are not owned.
    juce::Array<juce::Component*> views;
    // Has to be filled by the test, one entry per view. While it is empty isViewVisible() is false
    // for every index, and setViewVisible() adds no entry.
    juce::Array<bool> viewVisible;
    juce::Colour viewForeground{juce::Colours::black};
    int barPosition = 100;

    // What happened, one line per call, e.g. "setForemost 0".
    juce::StringArray log;
    // The only trace of refresh(), which writes no log line; has("refresh") therefore does not
    // tell whether it was called.
    int refreshCount = 0;
    int containerRefreshCount = 0;
    // Kept in order of registration, and not notified by the fake itself: a test that wants a
    // listener called goes through this array.
    juce::Array<EditorContainerListener*> containerListeners;

    // Needs the whole line with its arguments, in the same case: after setForemost(0),
    // "setForemost 0" is found but "setForemost" is not. Use count() to match by name alone.
    bool has(const juce::String& entry) const { return log.contains(entry); }
    int count(const juce::String& prefix) const;
    void clearLog()
    {
        log.clear();
        // Only the records are reset. Settings changed by earlier calls, such as the cursor or the
        // foremost view, carry over to the next part of the test.
        refreshCount = containerRefreshCount = 0;
    }

    // DralContainer
    bool isVertical() override { return vertical; }
    bool isLayoutSuperposed() override { return layout == DralTypes::layout_superposed; }
    bool isLayoutJuxtaposed() override { return layout == DralTypes::layout_juxtaposed; }
    bool isLayoutMixedJuxtaposed() override { return layout == DralTypes::layout_mixed_juxtaposed; }
    bool isLayoutMixedSuperposed() override { return layout == DralTypes::layout_mixed_superposed; }
    bool getUsePlaceholders() override { return usePlaceholders; }
    juce::Colour getBackgroundColor() override { return background; }
    // Fixed: setOpacity() is logged but does not change this answer.
    float getOpacity() override { return 0.5f; }
    bool getOpacityProgressive() override { return false; }
    int getForemost() override { return foremost; }
    void setForemost(int view) override;
    void setViewVisible(int view, int visible) override;
    void setViewAllBuffersVisible(int view, int visible) override;
    int getIndexOfView(juce::Component* view) override { return views.indexOf(view); }
    void updateContainer(bool relayout, bool keepDomain) override;
    void setDomainBounds(double min, double max) override;
    void containerRefresh(int view, bool dirty, bool rebuild) override;
    void refresh() override { ++refreshCount; }
    DralEditorListener* getDralListener() override { return listener; }
    juce::MouseListener* getCurrentToolListener() override { return tool; }
    double toolInterval = 200.0;
    double getToolInterval() override { return toolInterval; }
    bool getCursorFollowMouse() override { return cursorFollowMouse; }
    // What createEditor answers (null when unset); the caller owns the editor.
    std::function<DralEditor*(void*, void*, _dral_guiInterface*)> editorMaker;
    DralEditor* createEditor(void* o, void* h, _dral_guiInterface* r) override
    {
        // Calling an empty std::function throws std::bad_function_call, so an unset maker is
        // tested for first and answers null.
        return editorMaker ? editorMaker(o, h, r) : nullptr;
    }
    bool isRangeRulerGridVisible() override { return false; }
    bool isRangeRulerVisible() override { return rangeRulerVisible; }
    int getRangeRulerSize() override { return rangeRulerSize; }
    bool isDomainRulerGridVisible() override { return domainGridVisible; }
    DralTypes::time_unit_type getDomainRulerTimeUnit() override { return timeUnit; }
    void getRegionSelectionBounds(double* start, double* end) override
    {
        *start = regionStart;
        *end = regionEnd;
    }
    juce::Colour getRegionSelectionColor() override { return regionColour; }
    bool getRegionSelectionVisible() override { return regionVisible; }
    // Agrees for every component, null included, since the argument is not looked at.
    bool doRegionSelection(juce::Component*) override { return true; }
    const DomainWindow& domainWindow() override;
    // Stores without logging, as setRangeMax() does. The effect is seen in the field or in the
    // next domainWindow(), not in the log; ZoomChanged() is the reverse, logged but not stored.
    void setZoom(double z) override { zoom = z; }
    void setRangeMax(double r) override { rangeMax = r; }

    // EditorToolListener
    void moveCursor(double time) override;
    void moveCursor(double time, double value) override;
    void setCursorSelected(bool selected) override;
    double getCursorTime() override { return cursorTime; }
    double getCursorValue() override { return cursorValue; }
    // Position and component are ignored: the test decides the answer through the field, whatever
    // the cursor time is.
    bool isMouseOnCursor(int, int, juce::Component*) override { return mouseOnCursor; }
    void setCursorVisible(int visible) override;
    void startRegionSelection(double time, bool extend) override;
    void setRegionSelection(double start, double end) override;
    void endSelectionRegion() override;
    void deselectRegion() override;
    void setZooming(bool isZoomingNow, bool notify) override;
    void scrollBarMoved(double start) override;
    void ZoomChanged(double z) override;
    void incrementXZoom(int steps) override;
    void incrementXZoomFixedPoint(int steps, int pixel) override;
    void setDefaultZoom(bool fitContent) override;

    // EditorDomainRulerOwner
    void addEditorContainerListener(EditorContainerListener* l) override
    {
        // Adds without looking for duplicates, so a listener registered twice is listed twice.
        containerListeners.add(l);
    }
    bool isDomainRulerOnTop() override { return rulerOnTop; }

    // TabbedContainerOwner
    bool isViewVisible(int view) override
    {
        // An index outside the array, such as -1 for no view, counts as not visible.
        return view >= 0 && view < viewVisible.size() && viewVisible[view];
    }
    void setSoloView(int view) override;
    juce::Colour getViewForegroundColor(int) override { return viewForeground; }
    void setOpacity(int view, float opacity) override;
    void currentTabChanged(int tab) override;
    void outputViewAtoms(int view, int count, EditorAtom* atoms) override;
    void removeTab(int tab) override;
    void appendNewTab() override;

    // EditorResizerListener
    int getBarCurrentPosition(EditorResizerBar*) override { return barPosition; }
    void setBarPosition(EditorResizerBar*, int position) override;
    void endResizing(EditorResizerBar*) override;
    void cursorChanged(juce::MouseCursor::StandardCursorType type) override;
    void resizerDoubleClicked(EditorResizerBar*) override;
};
