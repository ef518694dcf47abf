#pragma once

#include "editors/framework/core/DralInterfaces.h"

class EditorContainer;

// Value ruler beside the views of a container: shows each shown view's range-ruler image;
// a drag moves or zooms a view's value bounds, a double click fits them to the data.
class EditorRangeRuler : public DralComponent, public EditorContainerListener
{
public:
    explicit EditorRangeRuler(EditorContainer* container);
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

    EditorContainer* container;
    DralEditor* pressedEditor = nullptr;
    int pressedViewIndex = -1;
    bool zoomMode = false;
    int lastDragX = 0, lastDragY = 0;
    bool dragModeChosen = false;
    juce::Colour edge, shadow, highlight;
};

// The ruler registers itself as a listener of the container.
EditorRangeRuler* createRangeRuler(EditorContainer* container);
