#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/framework/core/DralRouting.h"

#include <memory>

// What the toolbar reads and drives of its editor container.
class EditorToolbarOwner
{
public:
    virtual ~EditorToolbarOwner() = default;
    // The component that holds the strip and its tooltip; relaid out on retract and open.
    virtual juce::Component* getToolbarParent() = 0;
    virtual bool isVertical() = 0;
    virtual DralEditor* getCurrentEditor() = 0;
    virtual void addEditorContainerListener(EditorContainerListener* listener) = 0;
    virtual DralTypes::position_type getToolbarPosition() = 0;
    virtual DralTypes::toolbar_visibility getToolbarVisibility() = 0;
    virtual bool isToolbarRetracted() = 0;
    // Opens or collapses the strip and lays the owner out for it.
    virtual void setToolbarRetracted(bool retracted) = 0;
    virtual DralTypes::tool_name getCurrentToolName() = 0;
    virtual void setTool(DralTypes::tool_name tool) = 0;
    virtual juce::Image getInterfaceImage(DralTypes::interface_name name) = 0;
    virtual juce::Image getToolImage(DralTypes::tool_name tool) = 0;
    virtual DralEditorListener* getDralListener() = 0;
};

// The small box that names the icon under the mouse.
class EditorTooltip : public juce::Component
{
public:
    EditorTooltip();
    ~EditorTooltip() override;

    void paint(juce::Graphics& g) override;

    void setText(const juce::String& t) { text = t; }
    juce::String getText() const { return text; }
    void setVertical(bool v) { vertical = v; }
    bool isVertical() const { return vertical; }
    juce::Font getFont() const { return font; }
    void setFont(const juce::Font& f) { font = f; }
    void setColours(juce::Colour background, juce::Colour foreground)
    {
        backgroundColour = background;
        textColour = foreground;
    }

private:
    juce::String text;
    juce::Colour backgroundColour{juce::Colours::black};
    juce::Colour textColour{juce::Colours::white};
    juce::Font font{15.0f, juce::Font::plain};
    bool vertical = false;
};

// The icon strip of an editor container: the six tools, then the interfaces in which the
// current view's data can be shown.
class EditorToolbar : public DralComponent, public EditorContainerListener, public DralRoutable
{
public:
    static constexpr int maxInterfaces = 256;

    EditorToolbar(EditorToolbarOwner* owner, bool showTools);
    // The same, keeping the owner (an adapter made for this toolbar).
    EditorToolbar(std::unique_ptr<EditorToolbarOwner> owner, bool showTools);
    ~EditorToolbar() override;
    DralRouteKind getRouteKind() const override { return DralRouteKind::toolbar; }

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    // The pointer left the container, wherever it was last seen (on the strip too): nothing
    // stays lit, the tooltip goes, a retractable strip collapses.
    void pointerLeft();
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void containerChanged() override;

    void updateToEditor(DralEditor* editor);
    int getToolsLength();
    void setToolbarBackgroundColor(juce::Colour c);
    juce::Colour getToolbarBackgroundColor() const { return backgroundColour; }
    juce::String getTooltip();
    int getCurrentInterfaceIndex();
    juce::Image getImageForInterface(const char* name);
    int getImageSelectedIndex(int x, int y);
    void showTooltip();

    // State read by the container and the tests.
    EditorTooltip* getTooltipComponent() const { return tooltip.get(); }
    DralEditor* getCurrentEditor() const { return currentEditor; }
    int getInterfaceCount() const { return interfaceCount; }
    juce::String getInterfaceName(int k) const;
    juce::String getSecondName(int k) const;
    int getHoveredIndex() const { return hoveredIndex; }
    bool isMouseOver() const { return mouseOver; }
    bool isDragging() const { return dragging; }
    bool isOverflowing() const { return overflowing; }
    int getScrollOffset() const { return scrollOffset; }
    const juce::Image& getBackgroundImage() const { return backgroundImage; }
    // Where icon i (0-5 tools, then the interfaces) is drawn.
    juce::Rectangle<int> getIconBounds(int i);
    // The icon runs past the end the strip is laid out towards.
    bool cutAtFarEnd(juce::Rectangle<int> icon);

private:
    // Off the strip: unlit and its tooltip gone; a retractable strip collapses either way.
    void leave(bool off);
    void initBackgroundOffscreen();
    void paintToolbar(juce::Graphics& g);
    bool isStripVertical();
    bool isRightToLeft();
    int thickness();
    int lengthAlong();
    int pitch() { return thickness() - 5; }
    int separatorPosition();
    void updateOverflowing();
    // How far the icons are scrolled back from where they stand unscrolled, for a scroll
    // offset, and the offset for such a distance.
    int scrolledBack(int offset);
    int offsetFor(int back);
    // The stop nearest `back` among those that show whole icons, up to the farthest one.
    int wholeStop(int back);

    EditorToolbarOwner* container;
    std::unique_ptr<EditorToolbarOwner> ownedAdapter;
    juce::Colour backgroundColour{juce::Colours::lightgrey.withAlpha(0.5f)};
    DralEditor* currentEditor = nullptr;
    void* currentObject = nullptr;
    juce::String currentInterfaceName;
    juce::Component* parent;
    int interfaceCount = 0;
    const char* interfaceNames[maxInterfaces] = {};
    const char* secondNames[maxInterfaces] = {};
    bool mouseOver = false;
    int hoveredIndex = -1;
    juce::Image backgroundImage;
    std::unique_ptr<EditorTooltip> tooltip;
    bool showTools;
    bool dragging = false;
    bool overflowing = false;
    int scrollOffset = 0;
    int scrollOffsetAtPress = 0;
    // The scroll the last drag set: the strip shows it as far as the icons overflow at its
    // length, so that a length given back gives the scroll back.
    int scrollAsked = 0;
    // Whether the picture in backgroundImage is of the strip collapsed.
    bool pictureRetracted = false;
};
