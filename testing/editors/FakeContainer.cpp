/*
 * Turns calls on the fake into text lines in the log, made of the method's name and its arguments
 * separated by spaces, which tests then look up with has() or count(). A few methods also store
 * what they are given, such as the foremost view, the domain ends and the cursor, so that later
 * getters answer with it. Many others only log and leave the settings as the test made them. The
 * domain window is refilled from the settings whenever it is asked for.
 */
#include "testing/editors/FakeContainer.h"

namespace
{
juce::String num(double v)
{
    return juce::String(v);
}
} // namespace

// Matches the start of a line, so a name that begins another name counts both: "incrementXZoom"
// also finds the "incrementXZoomFixedPoint" lines. A trailing space in the prefix keeps them
// apart.
int FakeContainer::count(const juce::String& prefix) const
{
    int n = 0;
    for (const auto& line : log)
        if (line.startsWith(prefix))
            ++n;
    return n;
}

void FakeContainer::setForemost(int view)
{
    foremost = view;
    log.add("setForemost " + juce::String(view));
}

void FakeContainer::setViewVisible(int view, int visible)
{
    // juce::Array::set appends when the index is past the end, so the bounds test keeps a wrong
    // index from adding a view. The call is logged even then.
    if (view >= 0 && view < viewVisible.size())
        viewVisible.set(view, visible != 0);
    log.add("setViewVisible " + juce::String(view) + " " + juce::String(visible));
}

void FakeContainer::setViewAllBuffersVisible(int view, int visible)
{
    log.add("setViewAllBuffersVisible " + juce::String(view) + " " + juce::String(visible));
}

void FakeContainer::updateContainer(bool relayout, bool keepDomain)
{
    log.add("updateContainer " + juce::String(int(relayout)) + " " + juce::String(int(keepDomain)));
}

// Each call refills and returns the same window object. A reference kept from earlier shows a
// changed setting only after the next call.
const DomainWindow& FakeContainer::domainWindow()
{
    // Offset and length follow the ends the tests set.
    window.extentMin = hMin;
    window.extentMax = rangeMax;
    window.moveTo(domainMin, domainMax);
    // The negated start of the domain: with domainMin 250 it is -250.
    window.transposition = -domainMin;
    window.zoom = zoom;
    window.zooming = zooming;
    return window;
}

void FakeContainer::setDomainBounds(double min, double max)
{
    // Stored as given, with no ordering or clamping, and picked up by the next domainWindow().
    domainMin = min;
    domainMax = max;
    log.add("setDomainBounds " + num(min) + " " + num(max));
}

void FakeContainer::containerRefresh(int view, bool dirty, bool rebuild)
{
    ++containerRefreshCount;
    log.add("containerRefresh " + juce::String(view) + " " + juce::String(int(dirty)) + " " +
            juce::String(int(rebuild)));
}

void FakeContainer::moveCursor(double time)
{
    cursorTime = time;
    log.add("moveCursor " + num(time));
}

// Logs under the same name as the form with time only, so count("moveCursor") adds up both. That
// other form leaves cursorValue as it was.
void FakeContainer::moveCursor(double time, double value)
{
    cursorTime = time;
    cursorValue = value;
    log.add("moveCursor " + num(time) + " " + num(value));
}

void FakeContainer::setCursorSelected(bool selected)
{
    log.add("setCursorSelected " + juce::String(int(selected)));
}

void FakeContainer::setCursorVisible(int visible)
{
    log.add("setCursorVisible " + juce::String(visible));
}

void FakeContainer::startRegionSelection(double time, bool extend)
{
    log.add("startRegionSelection " + num(time) + " " + juce::String(int(extend)));
}

void FakeContainer::setRegionSelection(double start, double end)
{
    log.add("setRegionSelection " + num(start) + " " + num(end));
}

void FakeContainer::endSelectionRegion()
{
    log.add("endSelectionRegion");
}
void FakeContainer::deselectRegion()
{
    log.add("deselectRegion");
}

// Only logs: the zooming field, and with it the domain window, keeps what the test set.
void FakeContainer::setZooming(bool isZoomingNow, bool notify)
{
    log.add("setZooming " + juce::String(int(isZoomingNow)) + " " + juce::String(int(notify)));
}

void FakeContainer::scrollBarMoved(double start)
{
    log.add("scrollBarMoved " + num(start));
}
void FakeContainer::ZoomChanged(double z)
{
    log.add("ZoomChanged " + num(z));
}
void FakeContainer::incrementXZoom(int steps)
{
    log.add("incrementXZoom " + juce::String(steps));
}
void FakeContainer::incrementXZoomFixedPoint(int steps, int pixel)
{
    log.add("incrementXZoomFixedPoint " + juce::String(steps) + " " + juce::String(pixel));
}
void FakeContainer::setDefaultZoom(bool fitContent)
{
    log.add("setDefaultZoom " + juce::String(int(fitContent)));
}
void FakeContainer::setSoloView(int view)
{
    log.add("setSoloView " + juce::String(view));
}
void FakeContainer::setOpacity(int view, float opacity)
{
    log.add("setOpacity " + juce::String(view) + " " + juce::String(opacity));
}
void FakeContainer::currentTabChanged(int tab)
{
    log.add("currentTabChanged " + juce::String(tab));
}
void FakeContainer::outputViewAtoms(int view, int count, EditorAtom* atoms)
{
    juce::String line = "outputViewAtoms " + juce::String(view);
    // Text atoms are written as their text and every other type through its integer field: view 1
    // with the word a and the integer 3 gives "outputViewAtoms 1 a 3". With a count of 0 the atoms
    // are not read.
    for (int i = 0; i < count; ++i)
        line << " "
             << (atoms[i].type == EditorAtom::typeText ? atoms[i].text
                                                       : juce::String(atoms[i].integer));
    log.add(line);
}
void FakeContainer::removeTab(int tab)
{
    log.add("removeTab " + juce::String(tab));
}
void FakeContainer::appendNewTab()
{
    log.add("appendNewTab");
}
// The bar is not told apart in the log, and barPosition stays unchanged, so
// getBarCurrentPosition() goes on answering the test's value.
void FakeContainer::setBarPosition(EditorResizerBar*, int position)
{
    log.add("setBarPosition " + juce::String(position));
}
void FakeContainer::endResizing(EditorResizerBar*)
{
    log.add("endResizing");
}
void FakeContainer::cursorChanged(juce::MouseCursor::StandardCursorType type)
{
    // The cursor type is logged as its enumerator's number, so an expected line has to be built
    // with the same int conversion.
    log.add("cursorChanged " + juce::String(int(type)));
}
void FakeContainer::resizerDoubleClicked(EditorResizerBar*)
{
    log.add("resizerDoubleClicked");
}
