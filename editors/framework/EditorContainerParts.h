#pragma once

// The toolbar and the domain scroll bar are widgets of their own. While one of them is not
// yet part of the library, the container builds against a minimal stand-in that draws
// nothing and answers nothing; the real widget replaces it as soon as its header exists.

#include "editors/framework/DralInterfaces.h"

class EditorContainer;

#if __has_include("editors/framework/EditorToolbar.h")
#include "editors/framework/EditorToolbar.h"
#else
class EditorToolbar : public DralComponent, public EditorContainerListener
{
public:
    void containerChanged() override {}
    void setToolbarBackgroundColor(juce::Colour c) { background = c; }
    juce::Colour getToolbarBackgroundColor() const { return background; }

private:
    juce::Colour background{juce::Colours::lightgrey.withAlpha(0.5f)};
};

inline EditorToolbar* createEditorToolbar(EditorContainer*, bool)
{
    return new EditorToolbar();
}
#endif

#if __has_include("editors/framework/EditorDomainScrollbar.h")
#include "editors/framework/EditorDomainScrollbar.h"
#else
class EditorDomainScrollbar : public DralComponent
{
public:
    void update() {}
    void updateToListeners(bool) {}
    void setOrientation(bool) {}
    void setScrollbarColor(bool, juce::Colour c) { colour = c; }
    juce::Colour getScrollbarColor() const { return colour; }

private:
    juce::Colour colour;
};

inline EditorDomainScrollbar* createEditorDomainScrollbar(EditorContainer*, bool)
{
    return new EditorDomainScrollbar();
}
#endif
