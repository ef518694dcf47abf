#pragma once

#include "editors/framework/widgets/EditorTabbedButtonBar.h"

class EditorTabbedContainer;

// The bar of a tabbed container: tab changes refresh the shown content first.
class EditorTabCompButtonBar : public EditorTabbedButtonBar
{
public:
    EditorTabCompButtonBar(EditorTabbedContainer* container, TabbedContainerOwner* owner,
                           Orientation side);

    void currentTabChanged(int index, const juce::String& name) override;
    void popupMenuClickOnTab(int index, const juce::String& name) override;
    EditorTabBarButton* createTabButton(const juce::String& name, int index) override;

private:
    EditorTabbedContainer* container;
};

// One content component per tab; shows the current one beside the bar.
class EditorTabbedContainer : public juce::Component
{
public:
    EditorTabbedContainer(TabbedContainerOwner* owner, EditorTabbedButtonBar::Orientation o);
    ~EditorTabbedContainer() override;

    virtual void currentTabChanged(int index, const juce::String& name);
    virtual void popupMenuClickOnTab(int index, const juce::String& name);
    virtual EditorTabBarButton* createTabButton(const juce::String& name, int index);

    void addTab(const juce::String& name, juce::Colour colour, juce::Component* content,
                bool deleteWhenRemoved, int insertIndex);
    void removeTab(int index);
    void clearTabs();
    void setTabName(int index, const juce::String& name);
    juce::StringArray getTabNames() const;
    int getNumTabs() const;
    juce::Component* getTabContentComponent(int index) const;
    int getIndexOfTabContentComponent(juce::Component* c) const;
    juce::Colour getTabBackgroundColour(int index) const;
    void setTabBackgroundColour(int index, juce::Colour colour);
    void setCurrentTabIndex(int index);
    int getCurrentTabIndex() const;
    juce::String getCurrentTabName() const;
    bool isSelected(juce::Component* c) const { return c != nullptr && c == panel.getComponent(); }
    TabbedContainerOwner* getTabbedContainerOwner() const { return owner; }

    void setTabBarDepth(int depth);
    int getTabBarDepth() const { return tabDepth; }
    void setOrientation(EditorTabbedButtonBar::Orientation o);
    EditorTabbedButtonBar::Orientation getOrientation() const;
    void setOutline(juce::Colour colour, int thickness);
    juce::Colour getOutlineColour() const { return outlineColour; }
    int getOutlineThickness() const { return outlineThickness; }
    void setIndent(int indent) { edgeIndent = indent; }
    int getIndent() const { return edgeIndent; }

    void backgroundChanged(int index, juce::Colour colour);
    void opacityChanged();
    void refresh();
    void changeCallback(int index, const juce::String& name);

    EditorTabbedButtonBar& getTabbedButtonBar() const { return *tabs; }
    juce::Component* getCurrentContentComponent() const { return panel.getComponent(); }
    int getNumContentComponents() const { return contents.size(); }

    void resized() override;
    void paint(juce::Graphics& g) override;
    // Where the content lies from the edges: the bar on its side, the outline and indent.
    juce::BorderSize<int> contentInsets() const { return contentInsets(tabDepth); }
    // With a bar of that depth.
    juce::BorderSize<int> contentInsets(int depth) const;
    // Whether paint covers every pixel of the bounds with opaque colour (no
    // tab bar beside the content, an opaque tab background and outline).
    bool coversItsBounds() const;

    // The content property that marks components deleted on removal.
    static const juce::Identifier& deleteByTabCompProperty();

private:
    juce::Rectangle<int> barBounds() const;
    static bool deletedOnRemoval(juce::Component* c);

    std::unique_ptr<EditorTabCompButtonBar> tabs;
    // Safe pointers: a view deleted by its owner reads as null here.
    juce::Array<juce::Component::SafePointer<juce::Component>> contents;
    juce::Component::SafePointer<juce::Component> panel;
    int tabDepth = 30;
    juce::Colour outlineColour{juce::Colours::grey};
    int outlineThickness = 1;
    int edgeIndent = 0;
    TabbedContainerOwner* owner;
};
