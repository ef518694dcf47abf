#pragma once

#include "editors/framework/core/DralInterfaces.h"

#include <memory>

class EditorTabbedContainer;

// What the range ruler reads and changes of its editor container.
class EditorRangeRulerOwner
{
public:
    virtual ~EditorRangeRulerOwner() = default;
    virtual const juce::Array<DralEditor*>& getEditors() = 0;
    virtual bool isVertical() = 0;
    virtual bool isLayoutSuperposed() = 0;
    virtual bool isLayoutJuxtaposed() = 0;
    virtual int getForemost() = 0;
    virtual void setForemost(DralEditor* view) = 0;
    virtual int getIndexOfView(juce::Component* view) = 0;
    virtual EditorTabbedContainer* getTabbedContainer() = 0;
    virtual bool isIndexChooserVisible() = 0;
    virtual DralTypes::position_type getIndexChooserPosition() = 0;
    virtual int getIndexChooserSize() = 0;
    virtual juce::Colour getBackgroundColor() = 0;
    virtual void setViewBounds(int view, double min, double max) = 0;
    virtual void setViewBoundsToContent(int view) = 0;
    virtual void containerRefresh(int view, bool backgroundsDirty, bool rebuildImages) = 0;
    virtual void refresh() = 0;
    virtual void repaintContainer() = 0;
    virtual DralEditorListener* getDralListener() = 0;
    virtual void addEditorContainerListener(EditorContainerListener* listener) = 0;
};

// Value ruler beside the views of a container: shows each shown view's range-ruler image;
// a drag moves or zooms a view's value bounds, a double click fits them to the data.
class EditorRangeRuler : public DralComponent, public EditorContainerListener
{
public:
    // Registers itself as a listener of the owner.
    explicit EditorRangeRuler(EditorRangeRulerOwner* owner);
    // The same, keeping the owner (an adapter made for this ruler).
    explicit EditorRangeRuler(std::unique_ptr<EditorRangeRulerOwner> owner);
    ~EditorRangeRuler() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void containerChanged() override;

    // The view under a ruler point, or null.
    DralEditor* getEditorByPosition(int x, int y);

    DralEditor* getPressedEditor() const { return pressedEditor; }
    int getPressedViewIndex() const { return pressedViewIndex; }
    bool isZoomMode() const { return zoomMode; }

private:
    void drawJuxtaposed(juce::Graphics& g, DralEditor* view, bool first, int offset);
    void drawForemost(juce::Graphics& g);
    void line(juce::Graphics& g, int at, juce::Colour c);
    juce::Image imageOf(DralEditor* view);

    EditorRangeRulerOwner* container;
    std::unique_ptr<EditorRangeRulerOwner> ownedAdapter;
    DralEditor* pressedEditor = nullptr;
    int pressedViewIndex = -1;
    bool zoomMode = false;
    int lastDragX = 0, lastDragY = 0;
    bool dragModeChosen = false;
    juce::Colour edge, shadow, highlight;
};
