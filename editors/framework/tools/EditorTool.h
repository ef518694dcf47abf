#pragma once

#include "editors/framework/core/DralEditor.h"

// Base of the six mouse tools. The current tool is a mouse listener of every view; it
// turns JUCE mouse events into calls of the view's interaction operations.
class EditorTool : public juce::MouseListener
{
public:
    EditorTool(DralContainer* container, EditorToolListener* toolListener, juce::String name);
    ~EditorTool() override;

    juce::String getName() const { return name; }
    int getState() const { return state; }

protected:
    // The view of an event, or null when the event does not come from an editor.
    static DralEditor* viewOf(const juce::MouseEvent& e);
    // Domain value and data value of a pixel of the view.
    double timeAt(DralEditor& v, int x, int y) const;
    double valueAt(DralEditor& v, int x, int y) const;
    void report(DralEditor& v, DralTypes::mouse_interaction code, int x, int y);
    void makeForemost(DralEditor& v);
    // A press of the draw and edit tools: its view, made the foremost one (null when the
    // event comes from no editor), the press point and its modifiers; the state is reset.
    struct Press
    {
        DralEditor* view = nullptr;
        int x = 0, y = 0;
        bool shift = false, alt = false;
    };
    Press press(const juce::MouseEvent& e);
    // Press and drag steps the draw and edit tools share; points and distances from the event.
    static void startDrag(DralEditor& v, const juce::MouseEvent& e, bool shift, bool alt);
    static void moveSelection(DralEditor& v, const juce::MouseEvent& e);
    // A drag that moves the selection being moved, else draws when stroke: true when it did.
    static bool continueEdit(DralEditor& v, const juce::MouseEvent& e, bool stroke);
    // Ends a move of the selection and a stroke in progress: true when one was.
    static bool endEdit(DralEditor& v);
    // The last steps of a release: keyboard focus, refresh, the report.
    void finishRelease(DralEditor& v, const juce::MouseEvent& e);
    // A press that adds at the point; alt asks the view's own command-alt action instead.
    static void addAt(DralEditor& v, int x, int y, bool shift, bool alt);
    DralEditorListener* output() const;
    // Double click on the cursor: hides it and reports "cursor visible 0".
    void hideCursor();
    // Gives the keyboard focus to the event's component when it is on screen; a
    // panel painted off screen has no focus to give (its host routes the keys).
    static void takeKeyboardFocus(const juce::MouseEvent& e);
    // The mouse cursor of the event's component, told to a listener too.
    static void showMouseCursor(const juce::MouseEvent& e,
                                juce::MouseCursor::StandardCursorType cursor,
                                DralEditorListener* listener);

    EditorToolListener* toolListener;
    juce::String name;
    DralContainer* container;
    int state = 0;
};

class CursorTool : public EditorTool
{
public:
    CursorTool(DralContainer* c, EditorToolListener* l);
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    void follow(const juce::MouseEvent& e, DralTypes::mouse_interaction code);
    // Moves the cursor to a pixel of the view and reports it with the given code.
    void place(DralEditor& v, int x, int y, DralTypes::mouse_interaction cursorCode);
};

class DrawTool : public EditorTool
{
public:
    DrawTool(DralContainer* c, EditorToolListener* l);
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    void hover(const juce::MouseEvent& e, bool inside, DralTypes::mouse_interaction code);
};

class EditTool : public EditorTool
{
public:
    EditTool(DralContainer* c, EditorToolListener* l);
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    bool isCursorGrabbed() const { return cursorGrabbed; }

private:
    bool cursorGrabbed = false;
};

class RegionTool : public EditorTool
{
public:
    RegionTool(DralContainer* c, EditorToolListener* l);
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    // Events the tool only reports.
    void pass(const juce::MouseEvent& e, DralTypes::mouse_interaction code);
};

class ScrollZoomTool : public EditorTool
{
public:
    ScrollZoomTool(DralContainer* c, EditorToolListener* l);
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    void scroll(DralEditor& v, int along, bool shift);
    void decideDirection(const juce::MouseEvent& e, int dx, int dy);
    void setArray(juce::Array<int>& a, int index, int value);

    bool zooming = false;
    bool zoomAcross = false;
    bool directionDecided = false;
    int lastDistance = 0;
    int zoomAnchor = 0;
    int touchCount = 0;
    juce::Array<int> pressX, pressY, dragX, dragY;
};

class LockTool : public EditorTool
{
public:
    LockTool(DralContainer* c, EditorToolListener* l);
    void mouseDown(const juce::MouseEvent& e) override;
};

EditorTool* createCursorTool(DralContainer* container, EditorToolListener* listener);
EditorTool* createDrawTool(DralContainer* container, EditorToolListener* listener);
EditorTool* createEditTool(DralContainer* container, EditorToolListener* listener);
EditorTool* createRegionTool(DralContainer* container, EditorToolListener* listener);
EditorTool* createScrollZoomTool(DralContainer* container, EditorToolListener* listener);
EditorTool* createLockTool(DralContainer* container, EditorToolListener* listener);
