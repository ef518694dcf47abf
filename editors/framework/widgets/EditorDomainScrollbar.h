/*
 * Holds the state of a scroll bar in two kinds of units: the full extent and the visible window as
 * doubles in domain values, the thumb and its track as whole pixels. The bar knows its container
 * only through the abstract owner interface, from which it can ask the extent, the visible window
 * and the background colour. Several ScrollZoomListener objects can be registered beside the
 * owner. Thumb dragging and zoom dragging are tracked by separate flags.
 */
#pragma once

#include "editors/framework/core/DralInterfaces.h"

#include <memory>

// What the domain scroll bar reads of its editor container.
class EditorDomainScrollbarOwner
{
public:
    // Virtual because the bar can hold an adapter through a unique_ptr to this base, and deleting
    // it that way must reach the adapter's own destructor.
    virtual ~EditorDomainScrollbarOwner() = default;
    virtual ScrollZoomListener* getScrollZoomListener() = 0;
    virtual double getRangeMin() = 0;
    virtual double getRangeMax() = 0;
    virtual double getRange() = 0;
    virtual double getVisibleMin() = 0;
    virtual double getVisibleRange() = 0;
    virtual juce::Colour getBackgroundColor() = 0;
    virtual void setZooming(bool zooming, bool bounds) = 0;
    virtual void updateContainer(bool relayout, bool keepDomain) = 0;
    virtual DralEditorListener* getDralListener() = 0;
};

// The scroll bar of a container's domain axis: the thumb shows the visible window inside
// the full extent. Drag scrolls, command-drag zooms, the wheel scrolls.
class EditorDomainScrollbar : public DralComponent
{
public:
    EditorDomainScrollbar(EditorDomainScrollbarOwner* owner, bool vertical);
    // The same, keeping the owner (an adapter made for this bar).
    EditorDomainScrollbar(std::unique_ptr<EditorDomainScrollbarOwner> owner, bool vertical);
    ~EditorDomainScrollbar() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void setCurrentRange(double start, double size);
    // Moves the window without resizing it: with a stored size of 3, a new start of 5 asks for the
    // window 5 to 8. Before a size has been set it passes 0.
    void setCurrentRangeStart(double start) { setCurrentRange(start, rangeSize); }
    void setRangeLimits(double lo, double hi);
    void update();
    void updateCurrentRange();
    void updateToListeners(bool visibleOnly);
    // Stores the step as given, with no check for zero or a negative value and no repaint.
    void setSingleStepSize(double step) { singleStepSize = step; }
    void moveScrollbarInSteps(int n);
    void moveScrollbarInPages(int n);
    int getMinimumThumbSize() const;
    void setOrientation(bool vertical);
    juce::Colour getScrollbarColor();
    void setScrollbarColor(bool useContainer, juce::Colour c);
    // Adds without looking for duplicates, so a listener added twice is held twice; removeListener
    // then drops both entries. The pointers are not owned, so a listener has to be removed before
    // it is destroyed.
    void addListener(ScrollZoomListener* l) { listeners.add(l); }
    void removeListener(ScrollZoomListener* l) { listeners.removeAllInstancesOf(l); }
    void clearListeners() { listeners.clear(); }
    // The parameters vertical, thumbStart and thumbSize hide the fields of the same names inside
    // the body.
    void drawEditorScrollbar(juce::Graphics& g, EditorDomainScrollbar& bar, int x, int y, int w,
                             int h, bool vertical, int thumbStart, int thumbSize, bool mouseDown);

    // State read by the container's reports and the tests.
    double getMinimum() const { return minimum; }
    double getMaximum() const { return maximum; }
    double getRangeStart() const { return rangeStart; }
    double getRangeSize() const { return rangeSize; }
    double getSingleStepSize() const { return singleStepSize; }
    int getThumbAreaStart() const { return thumbAreaStart; }
    int getThumbAreaSize() const { return thumbAreaSize; }
    int getThumbStart() const { return thumbStart; }
    int getThumbSize() const { return thumbSize; }
    bool isVertical() const { return vertical; }
    bool isZoomDragging() const { return zoomDragging; }
    bool isThumbDragging() const { return isDraggingThumb; }
    bool isScrollbarColourSet() const { return scrollbarColourSet; }
    int getNumListeners() const { return listeners.size(); }

private:
    void updateThumbPosition();
    void outputRange();

    // A plain pointer that does not keep the owner alive; ownedAdapter is the member that can.
    EditorDomainScrollbarOwner* container;
    std::unique_ptr<EditorDomainScrollbarOwner> ownedAdapter;
    // Extent and window both start empty, so a division by either size has to allow for zero until
    // real limits arrive.
    double minimum = 0.0, maximum = 0.0;
    double rangeStart = 0.0, rangeSize = 0.0;
    double singleStepSize = 0.1;
    double dragStartRangeStart = 0.0;
    int thumbAreaStart = 0, thumbAreaSize = 0;
    int thumbStart = 0, thumbSize = 0;
    int dragStartPosition = 0;
    // Has no default value here, so every constructor must set it.
    bool vertical;
    bool isDraggingThumb = false;
    juce::Array<ScrollZoomListener*> listeners;
    bool zoomDragging = false;
    int lastZoomDelta = 0;
    bool zoomAcross = false;
    bool zoomDirectionChosen = false;
    juce::Colour scrollbarColour;
    bool useContainerColour = false;
    bool scrollbarColourSet = false;
    // A button is down on the bar (the host calls the handlers without a mouse source).
    bool pressed = false;
};
