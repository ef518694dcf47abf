/*
 * Keeps a list of content components in step with the tabs of a bar and shows the current one
 * beside it. A tab's index is also the index of its content, so adding, removing and clearing go
 * through both lists. On a tab change the bar has the container refresh, which swaps the attached
 * content, and then the owner is given the new index. Contents are held by safe pointers; those
 * marked by a property are deleted here, and the rest stay with whoever made them.
 */
#include "editors/framework/widgets/EditorTabbedContainer.h"

// ---------------------------------------------------------------- EditorTabCompButtonBar

EditorTabCompButtonBar::EditorTabCompButtonBar(EditorTabbedContainer* c, TabbedContainerOwner* o,
                                               Orientation side)
    : EditorTabbedButtonBar(o, side), container(c)
{
}

void EditorTabCompButtonBar::currentTabChanged(int index, const juce::String& name)
{
    // The refresh comes first so that the new content is attached and sized when the owner hears
    // of the change. In the other order the owner would still find the old panel.
    container->refresh();
    container->currentTabChanged(index, name);
}

void EditorTabCompButtonBar::popupMenuClickOnTab(int index, const juce::String& name)
{
    container->popupMenuClickOnTab(index, name);
}

EditorTabBarButton* EditorTabCompButtonBar::createTabButton(const juce::String& name, int index)
{
    return container->createTabButton(name, index);
}

// ---------------------------------------------------------------- EditorTabbedContainer

const juce::Identifier& EditorTabbedContainer::deleteByTabCompProperty()
{
    static const juce::Identifier id("deleteByTabComp_");
    return id;
}

bool EditorTabbedContainer::deletedOnRemoval(juce::Component* c)
{
    // A property that was not set reads as an empty var, which converts to false, so an unmarked
    // component is kept. The null test covers contents already deleted elsewhere.
    return c != nullptr && bool(c->getProperties()[deleteByTabCompProperty()]);
}

EditorTabbedContainer::EditorTabbedContainer(TabbedContainerOwner* o,
                                             EditorTabbedButtonBar::Orientation side)
    : owner(o)
{
    tabs = std::make_unique<EditorTabCompButtonBar>(this, o, side);
    addAndMakeVisible(tabs.get());
}

EditorTabbedContainer::~EditorTabbedContainer()
{
    // If deleting one view takes another with it, the safe pointer to the second reads null and is
    // skipped, so nothing is deleted twice.
    for (auto& c : contents)
        if (deletedOnRemoval(c.getComponent()))
            delete c.getComponent();
    contents.clear();
    tabs.reset();
}

void EditorTabbedContainer::currentTabChanged(int index, const juce::String&)
{
    if (owner != nullptr)
        owner->currentTabChanged(index);
}

void EditorTabbedContainer::popupMenuClickOnTab(int, const juce::String&) {}

EditorTabBarButton* EditorTabbedContainer::createTabButton(const juce::String& name, int index)
{
    return new EditorTabBarButton(name, tabs.get(), index);
}

void EditorTabbedContainer::addTab(const juce::String& name, juce::Colour colour,
                                   juce::Component* content, bool deleteWhenRemoved,
                                   int insertIndex)
{
    // A negative index or one past the end appends: with three contents, 3, 7 and -1 all put the
    // new one at index 3. A null content is stored too, because the tab needs its slot for later
    // indices to match.
    if (insertIndex < 0 || insertIndex > contents.size())
        contents.add(content);
    else
        contents.insert(insertIndex, content);
    // Written even when false, so that a mark left by an earlier use does not get the component
    // deleted here.
    if (content != nullptr)
        content->getProperties().set(deleteByTabCompProperty(), deleteWhenRemoved);
    // The content is in its slot before the bar learns of the tab, because a selection made during
    // this call would run refresh, which looks the content up.
    tabs->addTab(name, colour, insertIndex);
}

void EditorTabbedContainer::removeTab(int index)
{
    if (index >= 0 && index < contents.size())
    {
        juce::Component* c = contents[index].getComponent();
        if (deletedOnRemoval(c))
        {
            if (c == panel.getComponent())
                panel = nullptr;
            delete c;
        }
        // Done before the bar drops its tab, so a refresh set off by the bar finds later contents
        // at their new indices: of A, B and C, removing 1 leaves C at 1.
        contents.remove(index);
    }
    tabs->removeTab(index);
}

void EditorTabbedContainer::clearTabs()
{
    // An unmarked content outlives this call, so it is detached first; otherwise it would stay a
    // visible child of a container without tabs.
    if (auto* p = panel.getComponent())
    {
        p->setVisible(false);
        removeChildComponent(p);
        panel = nullptr;
    }
    tabs->clearTabs();
    for (auto& c : contents)
        if (deletedOnRemoval(c.getComponent()))
            delete c.getComponent();
    contents.clear();
}

void EditorTabbedContainer::setTabName(int index, const juce::String& name)
{
    tabs->setTabName(index, name);
}

juce::StringArray EditorTabbedContainer::getTabNames() const
{
    return tabs->getTabNames();
}

int EditorTabbedContainer::getNumTabs() const
{
    return tabs->getNumTabs();
}

juce::Component* EditorTabbedContainer::getTabContentComponent(int index) const
{
    if (index < 0 || index >= contents.size())
        return nullptr;
    return contents[index].getComponent();
}

int EditorTabbedContainer::getIndexOfTabContentComponent(juce::Component* c) const
{
    // Bounded by both lists, as their lengths differ for a moment while a tab is added or removed.
    // A null c matches the first slot that is empty or whose view was deleted.
    for (int i = 0; i < tabs->getNumTabs(); ++i)
        if (i < contents.size() && contents[i].getComponent() == c)
            return i;
    return -1;
}

juce::Colour EditorTabbedContainer::getTabBackgroundColour(int index) const
{
    return tabs->getTabBackgroundColour(index);
}

void EditorTabbedContainer::setTabBackgroundColour(int index, juce::Colour colour)
{
    tabs->setTabBackgroundColour(index, colour);
    // paint fills the area with the current tab's colour alone, so another tab's colour makes no
    // difference to it.
    if (index == getCurrentTabIndex())
        repaint();
}

void EditorTabbedContainer::setCurrentTabIndex(int index)
{
    tabs->setCurrentTabIndex(index, true);
}

int EditorTabbedContainer::getCurrentTabIndex() const
{
    return tabs->getCurrentTabIndex();
}

juce::String EditorTabbedContainer::getCurrentTabName() const
{
    return tabs->getCurrentTabName();
}

void EditorTabbedContainer::setTabBarDepth(int depth)
{
    if (depth == tabDepth)
        return;
    tabDepth = depth;
    resized();
}

void EditorTabbedContainer::setOrientation(EditorTabbedButtonBar::Orientation o)
{
    // The bar is turned first, since resized reads the orientation back from it to place bar and
    // contents.
    tabs->setOrientation(o);
    resized();
}

EditorTabbedButtonBar::Orientation EditorTabbedContainer::getOrientation() const
{
    return tabs->getOrientation();
}

void EditorTabbedContainer::setOutline(juce::Colour colour, int thickness)
{
    outlineColour = colour;
    outlineThickness = thickness;
    repaint();
}

void EditorTabbedContainer::backgroundChanged(int index, juce::Colour colour)
{
    opacityChanged();
    if (index >= 0)
    {
        setTabBackgroundColour(index, colour);
    }
    else
    {
        for (int i = 0; i < tabs->getNumTabs(); ++i)
            setTabBackgroundColour(i, colour);
    }
    outlineColour = colour;
    // With no thickness paint draws no outline, whatever its colour.
    outlineThickness = 0;
    repaint();
}

void EditorTabbedContainer::opacityChanged()
{
    // Hands the owner its present opacity again so that it is applied to the tab that is current
    // now.
    if (owner != nullptr)
        owner->setOpacity(getCurrentTabIndex(), owner->getOpacity());
}

void EditorTabbedContainer::refresh()
{
    // Taken out even when the same content is about to be shown again, which keeps refresh to one
    // attached content at a time. If the current tab has no content, panel stays null.
    if (auto* old = panel.getComponent())
    {
        old->setVisible(false);
        removeChildComponent(old);
    }
    panel = nullptr;
    const int current = getCurrentTabIndex();
    if (current >= 0 && current < tabs->getNumTabs())
    {
        if (auto* content = getTabContentComponent(current))
        {
            panel = content;
            addAndMakeVisible(content);
            content->toFront(false);
            repaint();
        }
    }
    tabs->refresh();
    // Runs last so that the panel just attached gets its bounds in this same call.
    resized();
}

void EditorTabbedContainer::changeCallback(int index, const juce::String& name)
{
    refresh();
    currentTabChanged(index, name);
}

juce::Rectangle<int> EditorTabbedContainer::barBounds() const
{
    const int w = getWidth(), h = getHeight();
    switch (getOrientation())
    {
    case EditorTabbedButtonBar::TabsAtBottom:
        return {0, h - tabDepth, w, tabDepth};
    case EditorTabbedButtonBar::TabsAtLeft:
        return {0, 0, tabDepth, h};
    case EditorTabbedButtonBar::TabsAtRight:
        return {w - tabDepth, 0, tabDepth, h};
    case EditorTabbedButtonBar::TabsAtTop:
    default:
        return {0, 0, w, tabDepth};
    }
}

juce::BorderSize<int> EditorTabbedContainer::contentInsets(int depth) const
{
    const int side = outlineThickness + edgeIndent;
    // The outline is left out on this side, because paint draws that edge under the bar. With tabs
    // at the top, depth 30, outline 1 and no indent, the insets are 30 at the top and 1 elsewhere:
    // a container of 400 by 300 gives its content 398 by 269 at (1, 30).
    const int barSide = edgeIndent + depth;
    juce::BorderSize<int> inset(side);
    switch (getOrientation())
    {
    case EditorTabbedButtonBar::TabsAtTop:
        inset.setTop(barSide);
        break;
    case EditorTabbedButtonBar::TabsAtBottom:
        inset.setBottom(barSide);
        break;
    case EditorTabbedButtonBar::TabsAtLeft:
        inset.setLeft(barSide);
        break;
    case EditorTabbedButtonBar::TabsAtRight:
        inset.setRight(barSide);
        break;
    }
    return inset;
}

void EditorTabbedContainer::resized()
{
    tabs->setBounds(barBounds());
    const juce::Rectangle<int> area = contentInsets().subtractedFrom(getLocalBounds());
    for (auto& c : contents)
        if (auto* content = c.getComponent())
            content->setBounds(area);
}

bool EditorTabbedContainer::coversItsBounds() const
{
    // A bar of some depth rules this out, since paint leaves the bar's strip unfilled.
    return tabDepth == 0 && getTabBackgroundColour(getCurrentTabIndex()).isOpaque() &&
           (outlineThickness <= 0 || outlineColour.isOpaque());
}

void EditorTabbedContainer::paint(juce::Graphics& g)
{
    juce::Rectangle<int> area = getLocalBounds();
    switch (getOrientation())
    {
    case EditorTabbedButtonBar::TabsAtTop:
        area.removeFromTop(tabDepth);
        break;
    case EditorTabbedButtonBar::TabsAtBottom:
        area.removeFromBottom(tabDepth);
        break;
    case EditorTabbedButtonBar::TabsAtLeft:
        area.removeFromLeft(tabDepth);
        break;
    case EditorTabbedButtonBar::TabsAtRight:
        area.removeFromRight(tabDepth);
        break;
    }
    {
        // The clip lasts for this block alone. It stops fillAll at the bar, but the outline below
        // reaches one pixel past the area and would lose that edge to it.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(area);
        g.fillAll(tabs->getTabBackgroundColour(getCurrentTabIndex()));
    }
    if (outlineThickness > 0)
    {
        // Moves the edge beside the bar one pixel under it. With tabs at the top and depth 30 the
        // frame begins on row 29, where the bar, a child painted after its parent, draws over it.
        switch (getOrientation())
        {
        case EditorTabbedButtonBar::TabsAtTop:
            area.setTop(area.getY() - 1);
            break;
        case EditorTabbedButtonBar::TabsAtBottom:
            area.setBottom(area.getBottom() + 1);
            break;
        case EditorTabbedButtonBar::TabsAtLeft:
            area.setLeft(area.getX() - 1);
            break;
        case EditorTabbedButtonBar::TabsAtRight:
            area.setRight(area.getRight() + 1);
            break;
        }
        g.setColour(outlineColour);
        g.drawRect(area, outlineThickness);
    }
}
