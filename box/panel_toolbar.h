// The panel's bottom toolbar: two text choosers and a filter toggle, drawn by
// hand. The controls tell the box's mouse routing what they are.
#pragma once

#include "box/route_kinds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>

class FilteringChooserListener
{
public:
    virtual void itemChanged(juce::Component* chooser, juce::String item, int index) = 0;

protected:
    virtual ~FilteringChooserListener() = default;
};

// A text that steps to its next item on each press.
class FilteringChooser : public juce::Component, public SpectrumRoutable
{
public:
    explicit FilteringChooser(juce::StringArray items);
    SpectrumRouteKind getSpectrumRouteKind() const override { return SpectrumRouteKind::chooser; }

    void setItems(juce::StringArray items);
    void setCurrentItem(int index);
    void setCurrentItemByName(const juce::String& name);
    int getCurrentItem() const { return current; }
    juce::String getCurrentItemText() const { return items[current]; }
    const juce::StringArray& getItems() const { return items; }
    int getMaxItemLength();
    void changeWidthToFitText();
    void setTextColor(juce::Colour c);
    juce::Colour getTextColor() const { return textColour; }
    bool isPressed() const { return pressed; }

    // Kept in address order, each once; told from the last to the first.
    void addChooserListener(FilteringChooserListener* l);
    std::vector<FilteringChooserListener*> getChooserListeners() const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    juce::Font chooserFont() const;

private:
    int textWidth(const juce::String& text) const;

    juce::Colour textColour{juce::Colours::black};
    juce::StringArray items;
    int itemCount = 0;
    int maxItemWidth = 0;
    int current = 0;
    std::set<FilteringChooserListener*> listeners;
    bool fitToWidest = false;
    bool pressed = false;
};

// A toggle drawn as a glass sphere or a tick box, then its text.
class FilteringToggleButton : public juce::ToggleButton, public SpectrumRoutable
{
public:
    FilteringToggleButton(const juce::String& text, bool sphereStyle);
    SpectrumRouteKind getSpectrumRouteKind() const override { return SpectrumRouteKind::toggle; }

    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void drawTickBox(juce::Graphics& g, float x, float y, float w, float h, bool ticked,
                     bool enabled, bool mouseOver, bool held);
    static void drawGlassSphere(juce::Graphics& g, float x, float y, float diameter,
                                const juce::Colour& colour, float outlineThickness);
    void changeWidthToFitText();
    void setTextColor(juce::Colour c);
    juce::Colour getTextColor() const { return textColour; }
    bool isSphereStyle() const { return sphere; }

private:
    bool sphere;
    // Black, as the choosers' texts (the look and feel's white vanishes on a white box).
    juce::Colour textColour{juce::Colours::black};
};

// A text toggle, struck through while off.
class FilteringToggleTextButton : public juce::ToggleButton
{
public:
    explicit FilteringToggleTextButton(const juce::String& label) : juce::ToggleButton(label) {}
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void changeWidthToFitText();
    void setTextColor(juce::Colour c) { textColour = c; }

private:
    juce::Colour textColour{juce::Colours::black};
};

class SpectrumBaseToolbar : public juce::Component,
                            public juce::Button::Listener,
                            public FilteringChooserListener
{
public:
    virtual void setBackgroundColor(juce::Colour c) = 0;
    virtual void setComponentTextColor(const juce::String& name, juce::Colour c) = 0;
    virtual FilteringToggleButton* getFilterButton() = 0;
    void buttonClicked(juce::Button*) override {}
    void buttonStateChanged(juce::Button*) override {}
    void itemChanged(juce::Component*, juce::String, int) override {}
};

// Two choosers and the filter toggle; the names address their text colours.
class ChooserToolbar : public SpectrumBaseToolbar
{
public:
    ChooserToolbar(juce::Button::Listener* buttonListener, FilteringChooserListener* chooserListener,
                   juce::StringArray names, juce::StringArray firstItems,
                   juce::StringArray secondItems);
    ~ChooserToolbar() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override {}
    bool keyPressed(const juce::KeyPress&) override { return true; }
    bool keyStateChanged(bool) override { return false; }

    // The texts are black where that stands out from the toolbar's ground by 4.5:1, else white.
    void setBackgroundColor(juce::Colour c) override;
    juce::Colour getBackgroundColor() const { return backgroundColour; }
    // The toolbar's ground: its background under a light grey veil.
    juce::Colour getGroundColour() const;
    juce::Colour getTextColour() const;
    void setComponentTextColor(const juce::String& name, juce::Colour c) override;
    FilteringToggleButton* getFilterButton() override { return toggle.get(); }
    void itemChanged(juce::Component*, juce::String, int) override { resized(); }

    FilteringChooser* getFirstChooser() const { return first.get(); }
    FilteringChooser* getSecondChooser() const { return second.get(); }

private:
    juce::Colour backgroundColour{juce::Colours::white};
    std::unique_ptr<FilteringChooser> first;
    std::unique_ptr<FilteringChooser> second;
    std::unique_ptr<FilteringToggleButton> toggle;
    juce::StringArray controlNames;
};

// The morvane box's toolbar: output mode, optimisation, filter.
class WaveletToolbar : public ChooserToolbar
{
public:
    WaveletToolbar(juce::Button::Listener* buttonListener, FilteringChooserListener* chooserListener);
};

// The same family's FFT toolbar.
class SpectrumToolbar : public ChooserToolbar, public SpectrumRoutable
{
public:
    SpectrumToolbar(juce::Button::Listener* buttonListener, FilteringChooserListener* chooserListener);
    SpectrumRouteKind getSpectrumRouteKind() const override { return SpectrumRouteKind::toolbar; }
};
