/*
 * Declares the strip of tabs and the small components it is built from: tab buttons with a delete
 * cross, scroll arrows with a repeat timer, and the shadow behind the front tab. The bar holds its
 * parts by unique_ptr, while tabs, crosses, timers and the shadow keep plain pointers back, so a
 * part must not outlive what it points to. Names, colours, drawn labels and buttons sit in
 * separate lists read by tab index and have to change together. Clicks reach the bar as a
 * Button::Listener, and its virtual methods let a subclass supply the drawing, the buttons and the
 * reaction to a tab change.
 */
#pragma once

#include "editors/framework/core/DralInterfaces.h"
#include "editors/framework/core/DralRouting.h"

#include <memory>
#include <vector>

class EditorTabbedButtonBar;
class EditorTabBarButton;
class TabBarArrowButton;

// The cross shown over a tab while command and alt are held; a press removes the view.
class DeleteTabButton : public juce::Component, public DralRoutable
{
public:
    explicit DeleteTabButton(EditorTabBarButton* tab);
    // Code that holds just a DralRoutable can tell a cross from a tab or an arrow by this answer,
    // so the value has to stay distinct for each of the three classes.
    DralRouteKind getRouteKind() const override { return DralRouteKind::deleteTabButton; }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    bool isHovered() const { return hovered; }

private:
    // Not owned: the tab holds its cross by unique_ptr in deleteCross, so the cross goes no later
    // than the tab it points to.
    EditorTabBarButton* tab;
    bool hovered = false;
};

// One tab of the bar.
class EditorTabBarButton : public juce::Button, public DralRoutable
{
public:
    EditorTabBarButton(const juce::String& name, EditorTabbedButtonBar* bar, int index);
    ~EditorTabBarButton() override;
    DralRouteKind getRouteKind() const override { return DralRouteKind::tabButton; }

    using juce::Button::clicked;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    // Takes a point local to the tab. JUCE asks this before it sends the mouse here, and a false
    // answer lets the point fall through to what lies behind, which matters where neighbouring
    // tabs overlap.
    bool hitTest(int x, int y) override;
    void resized() override;
    // Public: the container's host routing calls it without a mouse event.
    void clicked(const juce::ModifierKeys& modifiers) override;

    virtual int getTabButtonBestWidth(int index, const juce::String& text, int depth,
                                      juce::Button& button);
    virtual int getBestTabLength(int depth);

    juce::Colour getTabBackgroundColor();
    bool isForemostTab();
    int getIndex() const { return index; }
    // The index is the tab's place in the bar and no lasting identity: inserting, removing or
    // moving a tab shifts others, whose indices then have to be renewed.
    void setIndex(int i) { index = i; }
    int getOverlapPixels() const { return overlapPixels; }
    void setOverlapPixels(int pixels) { overlapPixels = pixels; }
    EditorTabbedButtonBar* getBar() const { return bar; }
    DeleteTabButton* getDeleteCross() const { return deleteCross.get(); }
    bool isDeleteCrossVisible() const { return deleteCrossVisible; }
    void showDeleteCross();
    void hideDeleteCross();

protected:
    void paintButton(juce::Graphics& g, bool over, bool down) override;

private:
    // The tab less the space around its face, on every side but the content side.
    juce::Rectangle<int> faceArea() const;

    EditorTabbedButtonBar* bar;
    int index;
    int overlapPixels = 0;
    bool deleteCrossVisible = false;
    std::unique_ptr<DeleteTabButton> deleteCross;
};

// Drives the repeat of a held arrow.
class ScrollButtonTimer : public juce::Timer
{
public:
    explicit ScrollButtonTimer(TabBarArrowButton* a) : arrow(a) {}
    void timerCallback() override;

private:
    // The arrow owns this timer through repeatTimer, so a plain pointer is enough here.
    TabBarArrowButton* arrow;
};

// Scrolls the tabs while held: once at once, again after 500 ms, then every 140 ms.
class TabBarArrowButton : public juce::ArrowButton, public DralRoutable
{
public:
    TabBarArrowButton(DralEditorListener* listener, bool increment, const juce::String& name,
                      float direction, juce::Colour colour);
    ~TabBarArrowButton() override;
    DralRouteKind getRouteKind() const override { return DralRouteKind::tabArrowButton; }

    using juce::ArrowButton::clicked;
    // Declaring this form alone would hide the inherited one that takes modifier keys, so the
    // using line above keeps both callable.
    void clicked() override;
    void buttonStateChanged() override;
    void scrollButtonTimerCallback();
    void setMousePressed(bool pressed);

    // Who hears the clicks made by the repeat and by setMousePressed.
    void setClickListener(juce::Button::Listener* l) { clickListener = l; }
    bool isIncrement() const { return increment; }
    bool isMousePressed() const { return mousePressed; }
    int getRepeatInterval() const { return repeatInterval; }
    ScrollButtonTimer* getRepeatTimer() const { return repeatTimer.get(); }

private:
    // A synchronous click: the host repaints right after the press.
    void performClick();

    std::unique_ptr<ScrollButtonTimer> repeatTimer;
    int repeatInterval = 150;
    DralEditorListener* listener;
    // Null until setClickListener is called, and not owned: whoever registers has to outlive the
    // arrow or set it back to null.
    juce::Button::Listener* clickListener = nullptr;
    bool increment;
    bool mousePressed = false;
};

// The shadow just behind the front tab.
class TabAreaBehindFrontButtonComponent : public juce::Component
{
public:
    explicit TabAreaBehindFrontButtonComponent(EditorTabbedButtonBar* bar);
    void paint(juce::Graphics& g) override;
    // The inherited enablementChanged does nothing, so without this the shadow would keep its old
    // look after being enabled or disabled.
    void enablementChanged() override { repaint(); }

private:
    EditorTabbedButtonBar* bar;
};

// The tab strip of a tabbed container. Views are reached only through the owner.
class EditorTabbedButtonBar : public juce::Component,
                              public juce::ChangeBroadcaster,
                              public juce::Button::Listener
{
public:
    // The side of the container the tabs lie on. isHorizontal names the first two values, so a
    // value added here counts as vertical until it is added there as well.
    enum Orientation
    {
        TabsAtTop = 0,
        TabsAtBottom,
        TabsAtLeft,
        TabsAtRight
    };

    EditorTabbedButtonBar(TabbedContainerOwner* owner, Orientation orientation);
    ~EditorTabbedButtonBar() override;

    virtual int getTabButtonOverlap(int depth);
    virtual int getTabButtonSpaceAroundImage();
    virtual void createTabButtonShape(juce::Path& p, int w, int h, int index,
                                      const juce::String& text, juce::Button& button, Orientation o,
                                      bool over, bool down, bool front);
    virtual void drawTabButton(juce::Graphics& g, int w, int h, juce::Colour colour, int index,
                               const juce::String& text, juce::Button& button, Orientation o,
                               bool over, bool down, bool front);
    virtual void fillTabButtonShape(juce::Graphics& g, const juce::Path& p, juce::Colour colour,
                                    int index, const juce::String& text, juce::Button& button,
                                    Orientation o, bool over, bool down, bool front);
    virtual void drawTabButtonText(juce::Graphics& g, int x, int y, int w, int h,
                                   juce::Colour colour, int index, const juce::String& text,
                                   juce::Button& button, Orientation o, bool over, bool down,
                                   bool front);
    // Virtual so that a container's bar can swap the shown content before it passes the change on.
    virtual void currentTabChanged(int index, const juce::String& name);
    virtual void popupMenuClickOnTab(int index, const juce::String& name);
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button*) override {}
    // The container's version returns a button made with new, and the bar keeps its tabs by
    // unique_ptr, so an override must not return a button that something else owns.
    virtual EditorTabBarButton* createTabButton(const juce::String& name, int index);
    void resized() override;

    void addTab(const juce::String& name, juce::Colour colour, int insertIndex);
    void removeTab(int index);
    void moveTab(int from, int to);
    void setTabName(int index, const juce::String& name);
    void clearTabs();
    void setCurrentTabIndex(int index, bool sendChange);
    int getCurrentTabIndex() const { return currentTab; }
    juce::String getCurrentTabName() const;
    void refresh();
    EditorTabBarButton* getTabButton(int index) const;
    // The names alone give the count of tabs. If another list missed an insert or a removal, an
    // index within this count could fall outside that list.
    int getNumTabs() const { return tabNames.size(); }
    // Returns a copy, which a caller may keep while tabs come and go but which does not follow
    // later renames.
    juce::StringArray getTabNames() const { return tabNames; }
    juce::Colour getTabBackgroundColour(int index) const;
    void setTabBackgroundColour(int index, juce::Colour colour);
    // The labels show their views' colours and visibility: a change to them since a label
    // was drawn draws the bar again.
    void viewsChanged();
    void setOrientation(Orientation o);
    Orientation getOrientation() const { return orientation; }
    bool isHorizontal() const { return orientation == TabsAtTop || orientation == TabsAtBottom; }
    TabbedContainerOwner* getOwner() const { return owner; }

    TabBarArrowButton* createTabBarExtrasButton(bool increment, bool horizontal);
    juce::DrawableButton* createAddTabButton();

    juce::DrawableButton* getAddTabButton() const { return addTabButton.get(); }
    TabBarArrowButton* getIncrementArrow() const { return incrementArrow.get(); }
    TabBarArrowButton* getDecrementArrow() const { return decrementArrow.get(); }
    TabAreaBehindFrontButtonComponent* getBehindFrontComponent() const { return behindFront.get(); }
    int getFirstVisibleTab() const { return firstVisibleTab; }
    int getLastVisibleTab() const { return lastVisibleTab; }
    int getVisibleTabCount() const { return visibleTabCount; }
    bool isFillingForward() const { return fillForward; }

private:
    // The extent across the tabs, where length() is the extent along them. A bar 400 wide and 30
    // high at the top has depth 30 and length 400; one 30 wide and 400 high at the left has the
    // same two values, so a layout can be written once for both directions.
    int depth() const { return isHorizontal() ? getHeight() : getWidth(); }
    int length() const { return isHorizontal() ? getWidth() : getHeight(); }
    void applyToggleStates();
    void deleteArrows();
    void ensureArrows();
    void placeArrows();

    Orientation orientation;
    juce::StringArray tabNames;
    juce::Array<juce::Colour> tabColours;
    // What each label was drawn from: its view's colour and visibility.
    struct DrawnLabel
    {
        juce::Colour colour;
        bool viewVisible = true;
    };
    // Has to be compared with the views' present state by tab index, so it needs the same inserts,
    // removals and moves as the names.
    std::vector<DrawnLabel> drawnLabels;
    std::vector<std::unique_ptr<EditorTabBarButton>> tabButtons;
    // -1 stands for no current tab, as before the first selection, so the range has to be tested
    // before this is used as an index.
    int currentTab = -1;
    std::unique_ptr<TabAreaBehindFrontButtonComponent> behindFront;
    std::unique_ptr<juce::DrawableButton> addTabButton;
    // Empty until made, so getIncrementArrow and getDecrementArrow can return null.
    std::unique_ptr<TabBarArrowButton> incrementArrow, decrementArrow;
    int firstVisibleTab = 0, lastVisibleTab = 0;
    int visibleTabCount = 0;
    bool fillForward = true;
    // Not owned. The container that passes it on allows for null, so it has to be tested before
    // use.
    TabbedContainerOwner* owner;
};
