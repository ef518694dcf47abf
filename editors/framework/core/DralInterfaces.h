/*
 * Declares the abstract calls through which containers, views, rulers, scroll bars, tabs and tools
 * reach one another by base class. The owner interfaces answer questions about state and take
 * changes to it, while the listener interfaces mostly carry notifications. Several interfaces
 * repeat a signature, so a class that implements more than one of them answers with a single
 * override. A signature changed in one of them therefore has to change in the others, or that
 * class is left with two separate functions to override.
 */
#pragma once

#include "editors/framework/core/DralGuiInterface.h"
#include "editors/framework/core/DralTypes.h"

// These types appear below as pointers, so a declaration is enough; code that calls through one or
// converts it to a base class needs its full definition. DralEditorListener is defined further
// down, after its first use in DralContainer.
class DralEditor;
class EditorResizerBar;
class DralEditorListener;

// A component of the framework that is not an editor; needsRedraw is read by the host
// event routing after a mouse move.
class DralComponent : public juce::Component
{
public:
    bool needsRedraw = false;
};

class EditorContainerListener
{
public:
    virtual ~EditorContainerListener() = default;
    // The call carries no argument, so a listener learns what changed by asking the owner, for
    // example the EditorDomainRulerOwner it was added to.
    virtual void containerChanged() = 0;
};

// The domain window as the views, rulers and scroll bars read and move it: the data's
// extent (getHMin .. getRangeMax), the window in view, the zoom and the offset. Answered by
// DomainWindowHolder.
class DomainWindowOwner
{
public:
    virtual ~DomainWindowOwner() = default;
    virtual double getTransposition() = 0;
    virtual double getZoom() = 0;
    virtual void setZoom(double zoom) = 0;
    virtual bool isZooming() = 0;
    virtual double getRange() = 0;
    virtual double getRangeMax() = 0;
    virtual void setRangeMax(double rangeMax) = 0;
    virtual double getHMin() = 0;
    virtual double getDomainMin() = 0;
    virtual double getDomainMax() = 0;
    virtual double getDomainRange() = 0;
    virtual double getVisibleMin() = 0;
    virtual double getVisibleMax() = 0;
    virtual void setDomainBounds(double min, double max) = 0;
    // This call, setZooming and setDefaultZoom have the same signatures in EditorToolListener, so
    // an object that is both serves them with one override each.
    virtual void incrementXZoomFixedPoint(int steps, int pixel) = 0;
    virtual void setZooming(bool zooming, bool notify) = 0;
    virtual void setDefaultZoom(bool fitContent) = 0;
};

// The base is virtual so that an object which is also an EditorDomainRulerOwner holds one domain
// window, not two, and converts to DomainWindowOwner without ambiguity. It also lets a sibling
// base that derives virtually from DomainWindowOwner supply those overrides for the whole object.
// The way back down from DomainWindowOwner needs dynamic_cast, since static_cast cannot pass a
// virtual base.
class DralContainer : public virtual DomainWindowOwner
{
public:
    virtual ~DralContainer() = default;
    virtual bool isVertical() = 0;
    virtual bool isLayoutSuperposed() = 0;
    virtual bool isLayoutJuxtaposed() = 0;
    virtual bool isLayoutMixedJuxtaposed() = 0;
    virtual bool isLayoutMixedSuperposed() = 0;
    virtual bool getUsePlaceholders() = 0;
    virtual juce::Colour getBackgroundColor() = 0;
    virtual float getOpacity() = 0;
    virtual bool getOpacityProgressive() = 0;
    virtual int getForemost() = 0;
    virtual void setForemost(int view) = 0;
    virtual void setViewVisible(int view, int visible) = 0;
    virtual void setViewAllBuffersVisible(int view, int visible) = 0;
    virtual int getIndexOfView(juce::Component* view) = 0;
    virtual void updateContainer(bool relayout, bool keepDomain) = 0;
    // The two flags are both bool, here and in containerRefresh, so swapped arguments compile
    // without a warning.
    virtual void containerRefresh(int view, bool backgroundsDirty, bool rebuildImages) = 0;
    virtual void refresh() = 0;
    // Not pure, so a container without an optimized highlight can leave it out.
    virtual bool isHighlightDisplayOptimized() { return false; }
    virtual DralEditorListener* getDralListener() = 0;
    // Handed out as a plain juce::MouseListener, so a view can pass its mouse events on without
    // knowing which tool is current.
    virtual juce::MouseListener* getCurrentToolListener() = 0;
    virtual double getToolInterval() = 0;
    virtual bool getCursorFollowMouse() = 0;
    // Object, handle and record belong together: they are the same three that DralRecordLock and
    // the other guarded record calls take.
    virtual DralEditor* createEditor(void* dataObject, void* dataHandle,
                                     _dral_guiInterface* record) = 0;
    virtual bool isRangeRulerGridVisible() = 0;
    // isRangeRulerShown falls back on this answer, so a container whose ruler can give way
    // overrides that call and keeps this one for what was asked.
    virtual bool isRangeRulerVisible() = 0;
    // Asked and given room: a ruler asked may give way to the views.
    virtual bool isRangeRulerShown() { return isRangeRulerVisible(); }
    virtual int getRangeRulerSize() = 0;
    virtual bool isDomainRulerGridVisible() = 0;
    virtual DralTypes::time_unit_type getDomainRulerTimeUnit() = 0;
    // How far along the domain axis, from the views' start, a view writes its maximum (else
    // its minimum): clear of a label the container's domain ruler writes at that start, for
    // the bound on the ruler's side; 0 for the other, which meets no label there.
    virtual int getViewBoundsIndent(bool) { return 0; }
    // Both ends come back through the pointers, so the caller supplies two doubles.
    virtual void getRegionSelectionBounds(double* start, double* end) = 0;
    virtual juce::Colour getRegionSelectionColor() = 0;
    virtual bool getRegionSelectionVisible() = 0;
    virtual bool doRegionSelection(juce::Component* view) = 0;
    // The defaults go together: the setter ignores its argument and the getter answers true. A
    // container that overrides only the setter would still report the selection as visible.
    virtual void setForemostSelectionVisible(bool) {}
    virtual bool isForemostSelectionVisible() { return true; }
};

// Five calls repeat DralContainer's signatures (orientation, background, the two refreshes and the
// listener), so a container that is also the ruler's owner writes each of them once.
class EditorDomainRulerOwner : public virtual DomainWindowOwner
{
public:
    virtual ~EditorDomainRulerOwner() = default;
    virtual bool isVertical() = 0;
    virtual juce::Colour getBackgroundColor() = 0;
    virtual void containerRefresh(int view, bool backgroundsDirty, bool rebuildImages) = 0;
    virtual DralEditorListener* getDralListener() = 0;
    virtual void addEditorContainerListener(EditorContainerListener* listener) = 0;
    virtual bool isDomainRulerOnTop() = 0;
    virtual void refresh() = 0;
};

// All five calls recur in EditorToolListener with the same signatures, so one object can stand
// behind both a scroll bar and a tool.
class ScrollZoomListener
{
public:
    virtual ~ScrollZoomListener() = default;
    virtual void scrollBarMoved(double start) = 0;
    virtual void ZoomChanged(double zoom) = 0;
    virtual void incrementXZoom(int steps) = 0;
    virtual void incrementXZoomFixedPoint(int steps, int pixel) = 0;
    virtual void setDefaultZoom(bool fitContent) = 0;
};

class EditorToolListener
{
public:
    virtual ~EditorToolListener() = default;
    virtual void moveCursor(double time) = 0;
    // A class that overrides only one moveCursor hides the other from calls made through its own
    // type; a using declaration brings it back.
    virtual void moveCursor(double time, double value) = 0;
    virtual void setCursorSelected(bool selected) = 0;
    virtual double getCursorTime() = 0;
    virtual double getCursorValue() = 0;
    virtual bool isMouseOnCursor(int x, int y, juce::Component* view) = 0;
    // Takes an int, while DralEditorListener::setCursorVisible takes a bool. The two are different
    // functions, and a class that implements both interfaces has to override each.
    virtual void setCursorVisible(int visible) = 0;
    virtual void startRegionSelection(double time, bool extend) = 0;
    virtual void setRegionSelection(double start, double end) = 0;
    virtual void endSelectionRegion() = 0;
    virtual void deselectRegion() = 0;
    virtual void setZooming(bool zooming, bool notify) = 0;
    virtual void scrollBarMoved(double start) = 0;
    virtual void ZoomChanged(double zoom) = 0;
    virtual void incrementXZoom(int steps) = 0;
    virtual void incrementXZoomFixedPoint(int steps, int pixel) = 0;
    virtual void setDefaultZoom(bool fitContent) = 0;
};

class EditorResizerListener
{
public:
    virtual ~EditorResizerListener() = default;
    // The bar is an argument of each position call, so one listener can serve several bars and
    // tell them apart by pointer.
    virtual int getBarCurrentPosition(EditorResizerBar* bar) = 0;
    virtual void setBarPosition(EditorResizerBar* bar, int position) = 0;
    virtual void endResizing(EditorResizerBar* bar) = 0;
    virtual void cursorChanged(juce::MouseCursor::StandardCursorType type) = 0;
    virtual void resizerDoubleClicked(EditorResizerBar* bar) = 0;
};

// Views and tabs are both addressed by plain int, so the compiler cannot catch a view index passed
// where a tab index is expected; the parameter names tell which one a call takes.
class TabbedContainerOwner
{
public:
    virtual ~TabbedContainerOwner() = default;
    virtual bool isViewVisible(int view) = 0;
    virtual void setViewVisible(int view, int visible) = 0;
    virtual void setSoloView(int view) = 0;
    virtual bool isVertical() = 0;
    virtual juce::Colour getBackgroundColor() = 0;
    virtual juce::Colour getViewForegroundColor(int view) = 0;
    virtual float getOpacity() = 0;
    virtual void setOpacity(int view, float opacity) = 0;
    virtual void currentTabChanged(int tab) = 0;
    // Same signature as DralEditorListener::outputViewAtoms. The array travels as a bare pointer,
    // so count has to match the atoms it points to.
    virtual void outputViewAtoms(int view, int count, EditorAtom* atoms) = 0;
    virtual void removeTab(int tab) = 0;
    virtual void appendNewTab() = 0;
    virtual DralEditorListener* getDralListener() = 0;
};

class DralEditorListener
{
public:
    virtual ~DralEditorListener() = default;
    virtual void viewIndexChanged(int view) = 0;
    virtual void outputObject(void* object) = 0;
    virtual void outputProperty(int view, juce::String property) = 0;
    virtual void outputEditorSelection(juce::Component* editor, juce::Rectangle<double> bounds,
                                       juce::String name) = 0;
    virtual void outputChangedValues(int view, int count, EditorAtom* atoms) = 0;
    virtual void outputAtoms(int count, EditorAtom* atoms) = 0;
    virtual void outputViewAtoms(int view, int count, EditorAtom* atoms) = 0;
    virtual void outputMouse(DralTypes::mouse_interaction interaction, double time,
                             double value) = 0;
    virtual void outputRange() = 0;
    // The interaction comes last here but first in outputMouse.
    virtual void outputCursor(double time, double value,
                              DralTypes::mouse_interaction interaction) = 0;
    virtual void postError(juce::String message) = 0;
    virtual void doAction(juce::String action) = 0;
    virtual void cursorChanged(juce::MouseCursor::StandardCursorType type) = 0;
    virtual void setCursorVisible(bool visible) = 0;
    // The new kind comes before the old one; both are strings, so a swapped pair still compiles.
    virtual void changeEditorInterface(juce::Component* editor, void* dataObject, void* dataHandle,
                                       juce::String newKind, juce::String oldKind) = 0;
    virtual void removeView(int view) = 0;
    virtual void appendNewView() = 0;
    virtual bool canAppendNewView() = 0;
    virtual void copyFromView(int view, double from, double to, bool all) = 0;
    virtual void pasteToView(int view, double from, double to, bool all) = 0;
    virtual void pasteAddBuffer() = 0;
    virtual void pasteAddTrack() = 0;
    virtual void domainChanged(double min, double max) = 0;
};

class DralEditorAutoBoundsListener
{
public:
    virtual ~DralEditorAutoBoundsListener() = default;
    // The bounds are float while the domain window works in double, so large values are rounded:
    // 16777217 arrives as 16777216. The editor comes as void* and has to be cast back to the very
    // pointer type it was converted from.
    virtual void autoboundsChanged(void* editor, float min, float max) = 0;
};

class DralEditorSelectionListener
{
public:
    virtual ~DralEditorSelectionListener() = default;
    // The array is passed by value, so the receiver can keep or reorder its own copy.
    virtual void selectionByIndexChanged(int view, juce::Array<int> indexes) = 0;
    // Here the copy holds only pointers; the events themselves are not copied.
    virtual void selectionByEventChanged(int view, juce::Array<void*> events) = 0;
};
