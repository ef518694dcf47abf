/*
 * Keeps the tabs, the foremost view, the split bars and the juxtaposed shares in step with the
 * list of views. A tab change refreshes the tab contents, works out which view is foremost and
 * tells the listener. Dragging a bar resizes its two neighbours in pixels through setBarPosition,
 * and endResizing then measures the views to store their new shares. Changes to the split settings
 * recompute those shares through initJuxtaposedEditorsSizes before laying out again.
 */
#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/container/EditorContainerWidgets.h"

#include "editors/framework/widgets/EditorRangeRuler.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"

#include <vector>

namespace
{
EditorTabbedButtonBar::Orientation tabOrientation(int code)
{
    // The cast checks nothing, so the codes returned by tabSideCode must stay in line with the
    // values of this enumeration.
    return static_cast<EditorTabbedButtonBar::Orientation>(code);
}
} // namespace

// ---------------------------------------------------------------- tabbed container

int EditorContainer::tabSideCode(bool fresh)
{
    // A fresh container ignores tabsPosition. Its codes, 3 when vertical and 0 otherwise, equal
    // those given below for tabsPosition true; with false the later codes are 0 when vertical and
    // 2 otherwise.
    if (fresh)
        return isVertical() ? 3 : 0;
    if (isVertical())
        return parts.tabsPosition ? 3 : 0;
    return parts.tabsPosition ? 0 : 2;
}

void EditorContainer::showTabSide()
{
    if (tabbedContainer != nullptr)
        tabbedContainer->setOrientation(tabOrientation(tabSideCode(false)));
}

void EditorContainer::initTabbedContainer()
{
    // An existing container is emptied and kept, so split bars that hold it as their first
    // neighbour still point to a live component.
    if (tabbedContainer != nullptr)
    {
        // Counting down keeps the indexes still to be visited unchanged as tabs are removed.
        for (int i = tabbedContainer->getNumTabs(); --i >= 0;)
        {
            // Fetched before removeTab, since afterwards the index no longer leads to this
            // content. It must also leave the children, because refreshTabbedContainer adds the
            // contents of all tabs as children, not just the current one.
            juce::Component* content = tabbedContainer->getTabContentComponent(i);
            tabbedContainer->removeTab(i);
            if (content != nullptr)
                tabbedContainer->removeChildComponent(content);
        }
    }
    else
    {
        tabbedContainer =
            std::make_unique<EditorTabbedContainer>(this, tabOrientation(tabSideCode(true)));
    }
    tabbedContainer->setOpaque(false);
    tabbedContainer->setTabBarDepth(tabsDepth(margins()));
    tabbedContainer->setIndent(0);
    tabbedContainer->setOutline(backgroundColor, 0);
}

void EditorContainer::refreshTabbedContainer()
{
    if (tabbedContainer == nullptr || tabbedContainer->getNumTabs() == 0)
        return;
    const int current = tabbedContainer->getCurrentTabIndex();
    for (int i = 0; i < tabbedContainer->getNumTabs(); ++i)
    {
        juce::Component* content = tabbedContainer->getTabContentComponent(i);
        if (content == nullptr)
            continue;
        // Each content becomes a child so that views behind the current tab can stay on screen,
        // superposed.
        tabbedContainer->addChildComponent(content);
        auto* view = dynamic_cast<DralEditor*>(content);
        // The juxtaposed group is shown whichever tab is current. A view needs its own visible
        // flag, and must be current or allowed to stay behind: with tab 2 current, the view of tab
        // 0 remains shown unless it hides when not foremost. Other contents are hidden.
        bool show = content == juxtaposedGroup.get();
        if (view != nullptr)
            show = view->isViewVisible() && (i == current || !view->getHideWhenNotForemost());
        content->setVisible(show);
        if (view != nullptr && i != current)
            view->setForemost(false);
    }
    // Raised after the loop, so that it ends up above the children the loop has just added.
    juce::Component* front = tabbedContainer->getTabContentComponent(current);
    if (front != nullptr)
    {
        front->toFront(false);
        if (auto* view = dynamic_cast<DralEditor*>(front))
        {
            view->setForemost(true);
            // Choosing the tab of a hidden view reveals it. The loop above has just hidden the
            // component, so both the component and the view's own flag are set here.
            if (!view->isViewVisible())
            {
                view->setVisible(true);
                view->visible = true;
                view->setPlaceholder(true);
                view->resized();
            }
        }
    }
    tabbedContainer->refresh();
}

void EditorContainer::currentTabChanged(int tabIndex)
{
    // While this flag is set, tab changes have no effect on the foremost view and the listener
    // hears nothing.
    if (tabChangeBlocked)
        return;
    // Handled apart because the limit used below, size - 1, would be -1 for an empty list.
    if (editors.isEmpty())
    {
        foremost = 0;
    }
    else
    {
        refreshTabbedContainer();
        // In this layout a tab number need not be a view number, so the view is looked up by its
        // content.
        if (layout == DralTypes::layout_mixed_juxtaposed)
        {
            foremost = getIndexOfView(tabbedContainer != nullptr
                                          ? tabbedContainer->getTabContentComponent(tabIndex)
                                          : nullptr);
        }
        else if (layout == DralTypes::layout_mixed_superposed)
        {
            juce::Component* content = tabbedContainer != nullptr
                                           ? tabbedContainer->getTabContentComponent(tabIndex)
                                           : nullptr;
            if (content != nullptr && content == juxtaposedGroup.get())
            {
                // The group is no view itself, so its first child that is one becomes foremost.
                // Split bars are children of the group too and are passed over, as they have no
                // view index. Zero stays if no view is found.
                foremost = 0;
                for (auto* child : juxtaposedGroup->getChildren())
                    if (getIndexOfView(child) >= 0)
                    {
                        foremost = getIndexOfView(child);
                        break;
                    }
            }
            else if (content != nullptr)
                foremost = getIndexOfView(content);
        }
        else
        {
            // Here tabs and views share the same numbering.
            foremost = tabIndex;
        }
        // No current tab (-1) or a content that is no view: keep a view index.
        foremost = juce::jlimit(0, editors.size() - 1, foremost);
        // Told after the index has been brought into range: with 3 views, -1 becomes 0 and 3
        // becomes 2.
        listener->outputProperty(-1, "foremost");
        listener->viewIndexChanged(foremost);
    }
    containerRefresh(-1, false, false);
}

// Removes nothing itself: the request goes to the listener, as it does in appendNewTab.
void EditorContainer::removeTab(int index)
{
    listener->removeView(index);
}

void EditorContainer::appendNewTab()
{
    listener->appendNewView();
}

void EditorContainer::setOpacity(int index, float value)
{
    // Index 0 is left out along with those out of range, so the first view keeps its opacity.
    if (index >= 1 && index < editors.size())
        editors.getUnchecked(index)->setOpacity(value);
}

void EditorContainer::setSoloView(int index)
{
    for (int i = 0; i < editors.size(); ++i)
    {
        DralEditor* view = editors.getUnchecked(i);
        // Only views whose state differs are touched. With views 0, 1 and 2 visible, soloing 1
        // hides 0 and 2 and leaves 1 as it is.
        if (i == index && !view->isViewVisible())
        {
            view->visible = true;
            view->setPlaceholder(true);
            view->resized();
        }
        else if (i != index && view->isViewVisible())
        {
            view->visible = false;
            view->setPlaceholder(false);
            view->resized();
        }
    }
    // The old shares described another set of visible views, so the new ones are worked out from
    // an empty list.
    juxtaposedSizes.clear();
    setForemost(index);
    if (isLayoutJuxtaposed())
    {
        initJuxtaposedEditorsSizes(juxtaposedSizes);
        updateContainer(true, false);
    }
    else
    {
        refreshTabbedContainer();
    }
    containerRefresh(-1, true, true);
}

// ---------------------------------------------------------------- juxtaposed sizes

int EditorContainer::getEditorsVisibleSize()
{
    // Counts the views flagged visible; despite the name it is no length in pixels.
    int n = 0;
    for (DralEditor* view : editors)
        if (view->isViewVisible())
            ++n;
    return n;
}

void EditorContainer::findJuxtaposedEditorsSizes()
{
    // Each view gets a share of the whole container, so a view 400 wide in a vertical container
    // 1000 wide gives 0.4. Hidden views get an entry too, which keeps share i with view i. Bars
    // and margins are part of the length, so the sum can be below 1.
    juxtaposedSizes.clear();
    const float length = static_cast<float>(isVertical() ? getWidth() : getHeight());
    for (DralEditor* view : editors)
        juxtaposedSizes.add(
            static_cast<float>(isVertical() ? view->getWidth() : view->getHeight()) / length);
}

void EditorContainer::initJuxtaposedEditorsSizes(juce::Array<float> sizes)
{
    // The sizes come in by value because callers pass juxtaposedSizes itself, which is replaced at
    // the end. The three lists filled below hold one entry per view, in view order.
    ContainerLayout::ShareInputs in;
    in.layout = layout;
    for (DralEditor* view : editors)
    {
        in.viewVisible.push_back(view->isViewVisible());
        in.componentVisible.push_back(view->isVisible());
        in.juxtaposedGroup.push_back(isJuxtaposedGroup(view));
    }
    in.superposed = getNumSuperposedEditors();
    in.placeholder = placeholderSize();
    in.splitBars = static_cast<int>(splitBars.size());
    // Hidden bars take no room, whatever splitSize says.
    in.gap = splitVisible ? splitSize : 0;
    in.toolbarReserved = parts.toolbarVisibility != DralTypes::toolbar_invisible;
    const ContainerLayout box = layoutAt(place());
    in.tabsSize = tabsDepth(box.margins());
    in.tabsVisible = in.tabsSize > 0;
    in.tabsOnTop = parts.tabsPosition;
    // The current shares and the requested ones both go in, and both are replaced by the result
    // once the call is done.
    ContainerLayout::Shares shares =
        box.juxtaposedShares(in, sizes, {juxtaposedSizes, requestedJuxtaposedSizes});
    juxtaposedSizes = std::move(shares.shares);
    requestedJuxtaposedSizes = std::move(shares.requested);
}

// ---------------------------------------------------------------- split bars

juce::Component* EditorContainer::splitParent()
{
    // A bar needs the same parent as the views it divides, since setBarPosition mixes their
    // bounds, which are relative to the parent.
    if (layout == DralTypes::layout_mixed_superposed && juxtaposedGroup != nullptr)
        return juxtaposedGroup.get();
    return this;
}

void EditorContainer::initSplitBars()
{
    // Destroying a bar also takes it out of its parent component.
    while (!splitBars.empty())
        splitBars.pop_back();
    if (editors.isEmpty())
        return;
    const bool vertical = isVertical();
    if (layout == DralTypes::layout_juxtaposed)
    {
        DralEditor* previous = nullptr;
        for (DralEditor* view : editors)
        {
            // Without placeholders a hidden view is skipped and its neighbours are joined: with
            // views 0, 1 and 2 and view 1 hidden, one bar stands between 0 and 2.
            if (!usePlaceholders && !view->isViewVisible())
                continue;
            if (previous != nullptr)
            {
                splitBars.push_back(
                    std::make_unique<EditorResizerBar>(this, previous, view, vertical));
                addAndMakeVisible(splitBars.back().get());
            }
            previous = view;
        }
        return;
    }
    if (layout == DralTypes::layout_superposed || getNumSuperposedEditors() == editors.size())
        return;
    juce::Component* parent = splitParent();
    // The tabs count as the first neighbour when there are superposed views. Three juxtaposed
    // views then get three bars, otherwise two.
    juce::Component* previous = getNumSuperposedEditors() > 0 ? tabbedContainer.get() : nullptr;
    for (DralEditor* view : editors)
    {
        if (!usePlaceholders && !view->isViewVisible())
            continue;
        if (!isJuxtaposedGroup(view))
            continue;
        if (previous != nullptr)
        {
            splitBars.push_back(std::make_unique<EditorResizerBar>(this, previous, view, vertical));
            parent->addAndMakeVisible(splitBars.back().get());
        }
        previous = view;
    }
}

// Detaches the bars but keeps them alive, so addSplitBars can put them back. Each bar is asked for
// its parent, so this works even if splitParent would now answer differently.
void EditorContainer::removeSplitBars()
{
    for (auto& bar : splitBars)
        if (auto* parent = bar->getParentComponent())
            parent->removeChildComponent(bar.get());
}

void EditorContainer::addSplitBars()
{
    juce::Component* parent = splitParent();
    for (auto& bar : splitBars)
        parent->addAndMakeVisible(bar.get());
}

void EditorContainer::clearSplitBars()
{
    removeSplitBars();
    while (!splitBars.empty())
        splitBars.pop_back();
}

int EditorContainer::getBarCurrentPosition(EditorResizerBar* bar)
{
    return isVertical() ? bar->getX() : bar->getY();
}

void EditorContainer::setBarPosition(EditorResizerBar* bar, int position)
{
    juce::Component* first = bar->getFirst();
    juce::Component* second = bar->getSecond();
    if (first == nullptr || second == nullptr)
        return;
    const bool firstIsTabs = first == tabbedContainer.get();
    auto* firstView = dynamic_cast<DralEditor*>(first);
    auto* secondView = dynamic_cast<DralEditor*>(second);
    // The tabs are no view, so these checks are skipped for them; markRedraw returns early in that
    // case for the same reason.
    if (!firstIsTabs && (firstView == nullptr || secondView == nullptr ||
                         !firstView->isViewVisible() || !secondView->isViewVisible()))
        return;
    const auto b = bar->getBounds();
    const auto f = first->getBounds();
    const auto s = second->getBounds();
    auto markRedraw = [&]
    {
        if (firstIsTabs)
            return;
        firstView->setRedrawPending(true);
        secondView->setRedrawPending(true);
    };
    // Here the first neighbour lies to the right of the bar and the second to the left. Moving the
    // bar from 300 to 250 gives d = 50: the first starts 50 further left and grows by 50, the
    // second loses 50.
    if (isVertical())
    {
        int d = b.getX() - position;
        int barX = position;
        // Neither neighbour may go below 10 pixels. If the first is 40 wide and d is -35, it would
        // be left with 5, so d becomes -30 and the width 10.
        if (f.getWidth() + d <= 9)
        {
            d = 10 - f.getWidth();
            barX = f.getX() - d;
        }
        else if (s.getWidth() - d <= 9)
        {
            d = s.getWidth() - 10;
            barX = s.getX() + 10;
        }
        // Marked before the bounds change, because setBounds can call resized() on the view
        // straight away.
        markRedraw();
        first->setBounds(f.getX() - d, f.getY(), f.getWidth() + d, f.getHeight());
        bar->setBounds(barX, b.getY(), b.getWidth(), b.getHeight());
        second->setBounds(s.getX(), s.getY(), s.getWidth() - d, s.getHeight());
    }
    else
    {
        // Here the first neighbour is above the bar and the second below, so the signs are
        // reversed. Moving from 200 to 170 gives d = 30: the first loses 30 and the second starts
        // 30 higher and grows by 30.
        int d = b.getY() - position;
        int barY = position;
        if (f.getHeight() - d <= 9)
        {
            d = f.getHeight() - 10;
            barY = f.getY() + 10;
        }
        else if (s.getHeight() + d <= 9)
        {
            d = 10 - s.getHeight();
            barY = s.getY() + s.getHeight() - 10;
        }
        markRedraw();
        first->setBounds(f.getX(), f.getY(), f.getWidth(), f.getHeight() - d);
        second->setBounds(s.getX(), s.getY() - d, s.getWidth(), s.getHeight() + d);
        bar->setBounds(b.getX(), barY, b.getWidth(), b.getHeight());
    }
    // The stored shares are not updated during a drag; endResizing does that.
    containerRefresh(-1, false, false);
    repaint();
}

void EditorContainer::endResizing(EditorResizerBar* bar)
{
    // The pixel sizes left by the drag become the stored shares, so later layouts start from them.
    findJuxtaposedEditorsSizes();
    outputSplit();
    if (bar->getFirst() != tabbedContainer.get())
        if (auto* first = dynamic_cast<DralEditor*>(bar->getFirst()))
            if (first->isViewVisible())
                first->objectChanged(DralTypes::change_other);
    if (auto* second = dynamic_cast<DralEditor*>(bar->getSecond()))
        if (second->isViewVisible())
            second->objectChanged(DralTypes::change_other);
    containerRefresh(-1, false, false);
    repaint();
}

void EditorContainer::cursorChanged(juce::MouseCursor::StandardCursorType type)
{
    listener->cursorChanged(type);
}

void EditorContainer::outputSplit()
{
    constexpr int capacity = 1024;
    std::vector<EditorAtom> atoms(capacity);
    atoms[0] = EditorAtom::fromText("split");
    // Slot 0 holds the word, which leaves room for 1023 sizes. Views 400, 300 and 200 wide in a
    // vertical container give four atoms: split 400 300 200. These are pixels, not shares, and
    // hidden views are included.
    const int reported = juce::jmin(editors.size(), capacity - 1);
    for (int i = 0; i < reported; ++i)
    {
        DralEditor* view = editors.getUnchecked(i);
        atoms[static_cast<size_t>(i + 1)] =
            EditorAtom::fromInteger(isVertical() ? view->getWidth() : view->getHeight());
    }
    listener->outputAtoms(reported + 1, atoms.data());
}

// ---------------------------------------------------------------- setters

void EditorContainer::setTabsBarBackgroundColor(juce::Colour c)
{
    // The tabbed container is given this colour in initTabbedContainer; here it is stored and a
    // repaint asked for.
    backgroundColor = c;
    repaint();
}

void EditorContainer::setTabsVisible(bool visible)
{
    showPart(&ContainerParts::tabsVisible, visible);
}

void EditorContainer::setTabsSize(int size)
{
    showPart(&ContainerParts::tabsSize, size);
}

void EditorContainer::setTabsPosition(bool position)
{
    showPart(&ContainerParts::tabsPosition, position);
}

void EditorContainer::setSplit(juce::Array<float> sizes)
{
    // The given sizes are not stored as they stand but pass through juxtaposedShares first.
    initJuxtaposedEditorsSizes(sizes);
    resized();
}

void EditorContainer::setSplitVisible(bool visible)
{
    if (!isLayoutJuxtaposed() || visible == splitVisible)
        return;
    // Set before the shares are recomputed, since the gap between views depends on it.
    splitVisible = visible;
    if (visible)
        addSplitBars();
    else
        removeSplitBars();
    initJuxtaposedEditorsSizes(juxtaposedSizes);
    resized();
}

void EditorContainer::setSplitSize(int size)
{
    // Kept in any layout, so a juxtaposed one chosen later finds it.
    splitSize = size;
    if (!isLayoutJuxtaposed())
        return;
    initJuxtaposedEditorsSizes(juxtaposedSizes);
    resized();
}

void EditorContainer::setSplitHighlight(bool highlight)
{
    for (auto& bar : splitBars)
        bar->setHighlight(highlight);
    repaint();
}
