/*
 * Declares a scroll bar for use inside an editor's view, together with its arrow buttons and the
 * two listener interfaces that carry their events. The bar keeps its limits and visible window as
 * doubles and its thumb geometry as whole pixels along its length. Each button holds a reference
 * to the bar that owns it, so the buttons live no longer than the bar. Listeners are held as plain
 * pointers and belong to their creators.
 */
#pragma once

#include "editors/framework/core/DralEditor.h"

#include <memory>
#include <vector>

class ViewScrollBar;

class ViewScrollBarListener
{
public:
    virtual ~ViewScrollBarListener() = default;
    // The sender is passed along, so one listener can serve several bars and tell them apart.
    virtual void scrollBarMoved(ViewScrollBar* bar, double newRangeStart) = 0;
};

class ViewScrollBarButtonListener
{
public:
    virtual ~ViewScrollBarButtonListener() = default;
    virtual void viewScrollbarButtonClicked(juce::Component* button) = 0;
};

// An arrow at one end of a ViewScrollBar: one step per press, then repeated steps while held.
class ViewScrollBarButton : public juce::Component, public juce::Timer
{
public:
    // direction: 0 up, 1 right, 2 down, 3 left
    ViewScrollBarButton(int direction, ViewScrollBar& owner);
    ~ViewScrollBarButton() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    void setDirection(int d) { direction = d; }
    int getDirection() const { return direction; }
    bool isPressed() const { return pressed; }
    int getRepeatInterval() const { return repeatInterval; }
    // Stores a borrowed pointer: the array does not delete its listeners.
    void addButtonListener(ViewScrollBarButtonListener* l);

private:
    void step();

    int direction;
    bool pressed = false;
    int repeatInterval = 100;
    juce::Array<ViewScrollBarButtonListener*> buttonListeners;
    // A reference cannot be reseated or null, so the bar must outlive the button; holding the
    // buttons in the bar's unique_ptr members ensures this.
    ViewScrollBar& owner;
};

// A scroll bar placed inside an editor's view, over a range of doubles.
class ViewScrollBar : public juce::Component, public juce::Timer, public ViewScrollBarButtonListener
{
public:
    ViewScrollBar(DralEditor* owner, bool vertical, bool buttonsVisible);
    ~ViewScrollBar() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    // The interface method is pure virtual, so an override is needed for the bar to be
    // instantiable; the notification itself changes nothing here.
    void viewScrollbarButtonClicked(juce::Component*) override {}
    void timerCallback() override;

    void setButtonVisibility(bool visible);
    void setRangeLimits(double start, double end);
    void setCurrentRange(double start, double size);
    // Moves the window without resizing it, through setCurrentRange, so both setters share one
    // path.
    void setCurrentRangeStart(double start) { setCurrentRange(start, visibleSize); }
    void setSingleStepSize(double s) { singleStepSize = s; }
    void moveScrollbarInSteps(int n);
    void moveScrollbarInPages(int n);
    void scrollToTop();
    void scrollToBottom();
    void setButtonRepeatSpeed(int initial, int repeat, int minimum);
    void addListener(ViewScrollBarListener* l);
    void removeListener(ViewScrollBarListener* l);
    void callListeners();
    void setOrientation(bool vertical);
    void setAutoHide(bool hide);
    void updateThumbPosition();

    static int getMinimumScrollbarThumbSize(ViewScrollBar& bar);
    static int getScrollbarButtonSize(ViewScrollBar& bar);
    static void drawScrollbar(juce::Graphics& g, ViewScrollBar& bar, int x, int y, int width,
                              int height, bool vertical, int thumbStart, int thumbSize,
                              bool mouseOver, bool mouseDown);

    DralEditor* getOwner() const { return owner; }
    double getLimitStart() const { return limitStart; }
    double getLimitEnd() const { return limitEnd; }
    double getCurrentRangeStart() const { return visibleStart; }
    double getCurrentRangeSize() const { return visibleSize; }
    double getSingleStepSize() const { return singleStepSize; }
    int getThumbAreaStart() const { return thumbAreaStart; }
    int getThumbAreaSize() const { return thumbAreaSize; }
    int getThumbStart() const { return thumbStart; }
    int getThumbSize() const { return thumbSize; }
    bool isVertical() const { return vertical; }
    bool isDraggingThumb() const { return draggingThumb; }
    bool isPressed() const { return pressed; }
    int getRepeatInterval() const { return repeatInterval; }
    // The button pointers are borrowed from the bar and are null while no button has been created.
    ViewScrollBarButton* getUpButton() const { return upButton.get(); }
    ViewScrollBarButton* getDownButton() const { return downButton.get(); }

private:
    int positionOf(const juce::MouseEvent& e) const;
    // The shorter side counts as the thickness whatever the orientation: 15 by 200 and 200 by 15
    // both give 15.
    int breadth() const { return juce::jmin(getWidth(), getHeight()); }

    DralEditor* owner;
    // With these defaults the window covers 0 to 0.1 of a 0 to 1 range, so the last full window
    // starts at 0.9, nine single steps from the start.
    double limitStart = 0.0, limitEnd = 1.0;
    double visibleStart = 0.0, visibleSize = 0.1;
    double singleStepSize = 0.1;
    double dragStartValue = 0.0;
    int thumbAreaStart = 0, thumbAreaSize = 0;
    int thumbStart = 0, thumbSize = 0;
    int dragStartPosition = 0, lastMousePosition = 0;
    int initialDelay = 100, repeatDelay = 50, minimumDelay = 10;
    bool vertical;
    bool draggingThumb = false;
    bool autoHide = true;
    bool pressed = false;
    int repeatInterval = 100;
    // Members are destroyed before the juce::Component base, so the buttons go while the bar is
    // still a valid parent component.
    std::unique_ptr<ViewScrollBarButton> upButton, downButton;
    // The address order permits a binary search when a listener is added or removed; code that
    // inserts here must preserve it.
    std::vector<ViewScrollBarListener*> listeners; // ascending by address, no duplicates
};
