/*
 * Declares a bar that reports drags to a listener and holds the two components it separates only
 * as plain pointers, without owning them. It is also a DralRoutable, so its mouse handlers can be
 * called by routed events as well as by JUCE.
 */
#pragma once

#include "editors/framework/core/DralInterfaces.h"
#include "editors/framework/core/DralRouting.h"

// Split bar between two components; its listener moves them.
class EditorResizerBar : public juce::Component, public DralRoutable
{
public:
    EditorResizerBar(EditorResizerListener* listener, juce::Component* first,
                     juce::Component* second, bool vertical);
    ~EditorResizerBar() override;

    void setColor(bool fillOnlyWhenActive, juce::Colour colour);
    void setOrientation(bool vertical);
    // Stores the flag without a repaint, so it shows at the next one. It matters only while
    // fillOnlyWhenActive is set.
    void setHighlight(bool value) { highlight = value; }

    juce::Component* getFirst() const { return first; }
    juce::Component* getSecond() const { return second; }
    bool isVertical() const { return vertical; }
    bool isActive() const { return active; }
    DralRouteKind getRouteKind() const override { return DralRouteKind::resizerBar; }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    void setActive(bool on);

    EditorResizerListener* listener;
    juce::Component* first;
    juce::Component* second;
    // Bar position in the listener's terms at the last press, the base for each drag.
    int pressPosition = 0;
    bool vertical;
    bool highlight = true;
    bool fillOnlyWhenActive = true;
    bool active = false;
    juce::Colour colour{0x190000ffu};
};
