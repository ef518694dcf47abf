/*
 * Creates the views of a container and arranges them in four layouts. Superposed gives each view a
 * tab, juxtaposed sets the views next to each other with split bars, mixed juxtaposed puts a
 * tabbed container among the juxtaposed views, and mixed superposed gathers those in one group
 * that has its own tab. The container owns the views in editors, while tabs and group only display
 * them. Appending, inserting, replacing and removing change editors first, because tab positions
 * and split bars are worked out from it. They finish with a new alignment of the extent, and
 * tabChangeBlocked is set where a tab change must not count as a choice of view.
 */
#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/container/EditorContainerWidgets.h"

#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"

// ---------------------------------------------------------------- creation

namespace
{
// The mixed layouts place only "superposed" and "juxtaposed" views; the container owns the
// views it was given, so one that belongs to neither group is freed instead of lost.
void deleteUnplaced(const juce::Array<DralEditor*>& views, const juce::Array<DralEditor*>& placed)
{
    // Remembers the views already deleted, so that a view listed twice is freed only once. The
    // checks compare addresses and never read a deleted view.
    juce::Array<DralEditor*> freed;
    for (DralEditor* view : views)
        if (view != nullptr && !placed.contains(view) && !freed.contains(view))
        {
            freed.add(view);
            view->deleteReplacements();
            delete view;
        }
}
} // namespace

// Finds the factory for the record's name and lets it build the editor. Null comes back in three
// cases: no record, a name without a known kind, and a kind without a factory. The second posts no
// error, so callers must check the result.
DralEditor* EditorContainer::createEditor(void* dataObject, void* dataHandle,
                                          _dral_guiInterface* record)
{
    static const char* const unsupported =
        "DralEditor error: this object doesen't support given gui interface";
    if (record == nullptr)
    {
        listener->postError(unsupported);
        return nullptr;
    }
    const juce::String name = record->name != nullptr ? juce::String(record->name) : juce::String();
    const juce::MessageManagerLock lock;
    const juce::String kind = EditorFactoryTable::kindOfRecordName(name);
    if (kind.isEmpty())
        return nullptr;
    DralEditorFactory factory = EditorFactoryTable::find(kind);
    if (factory == nullptr)
    {
        // The kind exists but no editor family providing it was linked in.
        listener->postError(unsupported);
        return nullptr;
    }
    return factory(dataObject, dataHandle, record, this, listener);
}

// Takes over a whole set of views according to the current layout; an unknown layout value is
// handled as superposed. The front index starts again at 0, and the final updateContainer lays out
// everything and aligns the domain window with the new views.
void EditorContainer::createMultiEditor(juce::Array<DralEditor*> views)
{
    const juce::MessageManagerLock lock;
    foremost = 0;
    switch (layout)
    {
    case DralTypes::layout_juxtaposed:
        createJuxtaposedMultiEditor(views);
        break;
    case DralTypes::layout_mixed_juxtaposed:
        createMixedJuxtaposedMultiEditor(views);
        break;
    case DralTypes::layout_mixed_superposed:
        createMixedSuperposedMultiEditor(views);
        break;
    case DralTypes::layout_superposed:
    default:
        createSuperposedMultiEditor(views);
        break;
    }
    updateContainer(true, false);
}

void EditorContainer::createSuperposedMultiEditor(juce::Array<DralEditor*> views)
{
    initTabbedContainer();
    tabNewViews(views, false);
}

void EditorContainer::createJuxtaposedMultiEditor(juce::Array<DralEditor*> views)
{
    for (DralEditor* view : views)
    {
        // A hidden view gets no parent here but still enters editors, so indexes count it too.
        if (view->isViewVisible())
            addAndMakeVisible(view);
        editors.add(view);
    }
    startJuxtaposedSizes();
}

// Superposed views enter editors before the juxtaposed ones, whatever their order in the argument.
// Given juxtaposed, superposed, juxtaposed, the superposed view gets index 0 and the others 1 and
// 2.
void EditorContainer::createMixedJuxtaposedMultiEditor(juce::Array<DralEditor*> views)
{
    if (!views.isEmpty())
    {
        if (getNumSuperposedEditors(views) > 0)
        {
            initTabbedContainer();
            tabNewViews(views, true);
        }
        for (DralEditor* view : views)
            if (isJuxtaposedGroup(view))
            {
                addAndMakeVisible(view);
                editors.add(view);
            }
        // Has to follow both passes: before them, views still waiting for their place would be
        // missing from editors and would be deleted.
        deleteUnplaced(views, editors);
    }
    startJuxtaposedSizes();
}

// Superposed views get their tabs first and the group's tab is appended last. With two superposed
// views and three juxtaposed ones there are three tabs, the third holding the group.
void EditorContainer::createMixedSuperposedMultiEditor(juce::Array<DralEditor*> views)
{
    const int superposed = getNumSuperposedEditors(views);
    ensureJuxtaposedGroup();
    // JUCE only detaches the children here and deletes none of them, so views of an earlier
    // arrangement stay valid.
    juxtaposedGroup->removeAllChildren();
    initTabbedContainer();
    if (superposed > 0)
        tabNewViews(views, true);
    // Without a view outside the superposed group there is nothing to gather, so the group gets no
    // tab. An empty list ends here as well, as 0 equals 0.
    if (superposed == views.size())
        return;
    int juxtaposed = 0;
    for (DralEditor* view : views)
        if (isJuxtaposedGroup(view))
        {
            juxtaposedGroup->addAndMakeVisible(view);
            editors.add(view);
            ++juxtaposed;
        }
    deleteUnplaced(views, editors);
    if (juxtaposed == 0)
        return;
    startJuxtaposedSizes();
    addJuxtaposedTab();
}

// ---------------------------------------------------------------- helpers

// Takes new views (or only the superposed group) into the editors, each on a tab, the first
// one in front.
void EditorContainer::tabNewViews(const juce::Array<DralEditor*>& views, bool superposedOnly)
{
    // Each view enters editors and gets its tab in the same step, so both follow the same order.
    // The tabbed container must exist already.
    for (DralEditor* view : views)
        if (!superposedOnly || isSuperposedGroup(view))
        {
            editors.add(view);
            addTabFor(view, view->viewName, backgroundColor, -1);
        }
    if (tabbedContainer->getNumTabs() > 0)
        tabbedContainer->setCurrentTabIndex(0);
    addAndMakeVisible(tabbedContainer.get());
    refreshTabbedContainer();
}

// Fresh split bars and sizes: earlier sizes belonged to other views.
void EditorContainer::startJuxtaposedSizes()
{
    // Works from editors, so callers fill that list first.
    initSplitBars();
    juxtaposedSizes.clear();
    initJuxtaposedEditorsSizes({});
}

// front: the view to bring forward before the tabs refresh, -1 for none.
void EditorContainer::tabNewView(DralEditor* view, int position, int front)
{
    // The view gets its bounds before its tab, and the tabbed container is shown before a view is
    // brought forward in it. A position of -1 appends the tab.
    ensureTabbedContainer();
    placeInTabArea(view, false);
    addTabFor(view, view->viewName, backgroundColor, position);
    addAndMakeVisible(tabbedContainer.get());
    if (front >= 0)
        setForemost(front);
    refreshTabbedContainer();
}

// The view must already be in editors, as the split bars are rebuilt and the room is shared out
// anew for the whole list.
void EditorContainer::juxtaposeNewView(DralEditor* view)
{
    addAndMakeVisible(view);
    rebuildSplitBars();
    initJuxtaposedEditorsSizes({});
}

// The group's tab needs the tabbed container, which an empty container may not have yet.
void EditorContainer::groupNewView(DralEditor* view)
{
    // Both containers must exist before the view is added: the group takes the view as a child,
    // and the group itself becomes the content of a tab. If that tab is there already,
    // addJuxtaposedTab leaves it as it is.
    ensureTabbedContainer();
    ensureJuxtaposedGroup();
    juxtaposedGroup->addAndMakeVisible(view);
    addJuxtaposedTab();
    rebuildSplitBars();
    initJuxtaposedEditorsSizes({});
}

// Returns the tab the view had, -1 when none.
int EditorContainer::untabView(DralEditor* view)
{
    // The index is read before the tab goes, because afterwards it can't be found. The caller can
    // hand it to tabReplacement, which puts the new view in the same spot.
    const int t = tabIndexOf(view);
    removeTabAt(t);
    if (tabbedContainer != nullptr)
        tabbedContainer->removeChildComponent(view);
    return t;
}

// A replacement takes the tabbed container's size, which may differ from the container's.
void EditorContainer::tabReplacement(DralEditor* view, int position)
{
    // Unlike tabNewView, this does not add the tabbed container to its parent, so callers that may
    // have just created it must do that themselves.
    ensureTabbedContainer();
    placeInTabArea(view, true);
    addTabFor(view, view->viewName, backgroundColor, position);
    refreshTabbedContainer();
}

// The group's tab goes with its last view.
void EditorContainer::leaveJuxtaposedGroup(juce::Component* view)
{
    if (juxtaposedGroup == nullptr)
        return;
    juxtaposedGroup->removeChildComponent(view);
    // A group that still holds a view keeps its tab; an empty one would leave a tab with nothing
    // on it.
    if (!groupHoldsViews() && tabIndexOf(juxtaposedGroup.get()) >= 0)
    {
        removeTabAt(tabIndexOf(juxtaposedGroup.get()));
        refreshTabbedContainer();
    }
}

// With its last tab gone the tabbed container leaves the container.
void EditorContainer::untabRemovedView(juce::Component* view, bool lastTab)
{
    // Callers check that there is a tabbed container. They also decide lastTab before the tab is
    // removed, since the number of tabs changes here.
    removeTabAt(lastTab ? 0 : tabIndexOf(view));
    tabbedContainer->removeChildComponent(view);
    if (lastTab)
        removeChildComponent(tabbedContainer.get());
    else
        refreshTabbedContainer();
}

void EditorContainer::ensureTabbedContainer()
{
    if (tabbedContainer == nullptr)
        initTabbedContainer();
}

void EditorContainer::ensureJuxtaposedGroup()
{
    if (juxtaposedGroup == nullptr)
        juxtaposedGroup = std::make_unique<juce::Component>();
}

// Leaves the top strip to the tabs: in an area of 400 by 300 with tabs 20 deep the view gets 0,
// 20, 400, 280.
void EditorContainer::placeInTabArea(DralEditor* view, bool useTabbedContainerSize)
{
    const int t = tabsDepth(margins());
    int w = getWidth(), h = getHeight();
    if (useTabbedContainerSize && tabbedContainer != nullptr)
    {
        w = tabbedContainer->getWidth();
        h = tabbedContainer->getHeight();
    }
    view->setBounds(0, t, w, h - t);
}

void EditorContainer::addTabFor(juce::Component* content, const juce::String& name,
                                juce::Colour colour, int position)
{
    // The false tells JUCE not to delete the content with its tab. The container deletes the views
    // itself, so true would free them twice.
    tabbedContainer->addTab(name, colour, content, false, position);
}

int EditorContainer::tabIndexOf(juce::Component* content)
{
    return tabbedContainer != nullptr ? tabbedContainer->getIndexOfTabContentComponent(content)
                                      : -1;
}

// Ignores an index out of range, so the -1 that tabIndexOf gives for content without a tab can be
// passed straight on.
void EditorContainer::removeTabAt(int tabIndex)
{
    if (tabbedContainer != nullptr && tabIndex >= 0 && tabIndex < tabbedContainer->getNumTabs())
        tabbedContainer->removeTab(tabIndex);
}

// Does nothing when the group already has a tab, so it may be called after each added view. The
// tabbed container must exist. Afterwards the first tab is in front, which is the group's own only
// if there is no other.
void EditorContainer::addJuxtaposedTab()
{
    ensureJuxtaposedGroup();
    if (tabIndexOf(juxtaposedGroup.get()) >= 0)
        return;
    addTabFor(juxtaposedGroup.get(), "[juxtaposed]", backgroundColor, -1);
    tabbedContainer->setCurrentTabIndex(0);
    refreshTabbedContainer();
}

void EditorContainer::removeJuxtaposedTab()
{
    if (juxtaposedGroup == nullptr || tabbedContainer == nullptr)
        return;
    const int t = tabIndexOf(juxtaposedGroup.get());
    if (t >= 0)
        removeTabAt(t);
    tabbedContainer->removeChildComponent(juxtaposedGroup.get());
}

// Split bars live in the group too; only views count.
bool EditorContainer::groupHoldsViews()
{
    if (juxtaposedGroup == nullptr)
        return false;
    // The cast tells views from split bars; without it, a group with only bars left would still
    // seem in use and keep its tab.
    for (auto* child : juxtaposedGroup->getChildren())
        if (dynamic_cast<DralEditor*>(child) != nullptr)
            return true;
    return false;
}

// Bars are tied to particular views, which resized() uses to find the band each belongs to. They
// are therefore made anew when the set of views changes.
void EditorContainer::rebuildSplitBars()
{
    removeSplitBars();
    initSplitBars();
}

// Turns an index in editors into a tab position for the mixed layouts. With superposed,
// juxtaposed, superposed, juxtaposed, index 3 gives 2. The view at the index itself is not
// counted, so it may already be in the list.
int EditorContainer::superposedBefore(int index)
{
    int n = 0;
    for (int i = 0; i < index && i < editors.size(); ++i)
        if (isSuperposedGroup(editors.getUnchecked(i)))
            ++n;
    return n;
}

// The name reported by the view wins, and the viewName field serves only when that is empty.
juce::String EditorContainer::relayoutTabName(DralEditor* view)
{
    const juce::String name = view->getViewName();
    return name.isNotEmpty() ? name : view->viewName;
}

// The colour comes from the innermost editor, and its fixed background goes before the general one
// when its colours are fixed.
juce::Colour EditorContainer::relayoutTabColour(DralEditor* view)
{
    DralEditor* last = view->getLastInnerEditor();
    return last->hasFixedColors() ? last->getFixedBackground() : last->getBackgroundColor();
}

int EditorContainer::getNumSuperposedEditors()
{
    return getNumSuperposedEditors(editors);
}

int EditorContainer::getNumSuperposedEditors(juce::Array<DralEditor*> views)
{
    int n = 0;
    for (DralEditor* view : views)
        if (isSuperposedGroup(view))
            ++n;
    return n;
}

int EditorContainer::getNumJuxtaposedVisibleEditors()
{
    int n = 0;
    for (DralEditor* view : editors)
        if (isJuxtaposedGroup(view) && view->isVisible())
            ++n;
    return n;
}

// ---------------------------------------------------------------- single views

void EditorContainer::appendEditor(DralEditor* view, bool notify)
{
    editors.add(view);
    switch (layout)
    {
    case DralTypes::layout_juxtaposed:
        juxtaposeNewView(view);
        break;
    case DralTypes::layout_mixed_juxtaposed:
        if (isSuperposedGroup(view))
            tabNewView(view, -1, -1);
        else
            juxtaposeNewView(view);
        break;
    case DralTypes::layout_mixed_superposed:
        if (isSuperposedGroup(view))
        {
            // Superposed views keep their tabs before the group's.
            const int group = juxtaposedGroup != nullptr ? tabIndexOf(juxtaposedGroup.get()) : -1;
            tabNewView(view, group > 0 ? group : -1, -1);
        }
        else
        {
            groupNewView(view);
        }
        break;
    case DralTypes::layout_superposed:
    default:
        tabNewView(view, -1, -1);
        break;
    }
    updateContainer(notify, false);
}

// An index outside the list, including one equal to its size, appends the view, and index is then
// corrected to where it really landed.
void EditorContainer::insertEditor(int index, DralEditor* view)
{
    if (index < 0 || index >= editors.size())
    {
        editors.add(view);
        index = editors.size() - 1;
    }
    else
    {
        editors.insert(index, view);
    }
    const bool tabbed = layout == DralTypes::layout_superposed ||
                        (layout != DralTypes::layout_juxtaposed && isSuperposedGroup(view));
    if (tabbed)
        tabNewView(view, layout == DralTypes::layout_superposed ? index : superposedBefore(index),
                   index);
    else if (layout == DralTypes::layout_juxtaposed || layout == DralTypes::layout_mixed_juxtaposed)
        juxtaposeNewView(view);
    else
        groupNewView(view);
    updateContainer(true, false);
}

// Puts newView in the slot of oldView and gives it the matching tab, group place or split bars.
// The old view is only detached here, not deleted, so that remains with the caller. With an index
// of 0 or more newView must not be null, as it is used without a check.
void EditorContainer::replaceEditor(int index, DralEditor* oldView, DralEditor* newView)
{
    if (index < 0)
    {
        // No slot to put it in; the container owns the new view, so it must not leak.
        if (newView != nullptr && newView != oldView && !editors.contains(newView))
        {
            newView->deleteReplacements();
            delete newView;
        }
        return;
    }
    if (index >= editors.size())
        editors.add(newView);
    else
        editors.set(index, newView);

    switch (layout)
    {
    case DralTypes::layout_juxtaposed:
        removeChildComponent(oldView);
        addAndMakeVisible(newView);
        rebuildSplitBars();
        break;
    case DralTypes::layout_mixed_juxtaposed:
    {
        // A tabbed view takes the old one's tab, or the place among the superposed views.
        int position = -1;
        // The two views may belong to different groups, so taking out the old one and putting in
        // the new one are decided separately. The tab position is fixed in the first step, while
        // it can still be found.
        if (isSuperposedGroup(oldView))
        {
            position = untabView(oldView);
        }
        else
        {
            removeChildComponent(oldView);
            position = superposedBefore(index);
            if (isSuperposedGroup(newView))
            {
                ensureTabbedContainer();
                if (tabbedContainer->getParentComponent() != this)
                    addAndMakeVisible(tabbedContainer.get());
            }
        }
        if (isSuperposedGroup(newView))
        {
            tabReplacement(newView, position);
            setForemost(position);
        }
        else
        {
            addAndMakeVisible(newView);
            rebuildSplitBars();
        }
        break;
    }
    case DralTypes::layout_mixed_superposed:
    {
        int position = -1;
        if (isSuperposedGroup(oldView))
        {
            position = untabView(oldView);
        }
        else
        {
            leaveJuxtaposedGroup(oldView);
            position = superposedBefore(index);
        }
        if (isSuperposedGroup(newView))
        {
            tabReplacement(newView, position);
            setForemost(index);
        }
        else
        {
            ensureJuxtaposedGroup();
            juxtaposedGroup->addAndMakeVisible(newView);
            ensureTabbedContainer();
            addJuxtaposedTab();
            rebuildSplitBars();
        }
        break;
    }
    case DralTypes::layout_superposed:
    default:
    {
        ensureTabbedContainer();
        // Taking out and adding a tab can change the current one. With the changes blocked, the
        // index remembered here survives and is set again once the new tab is in place.
        tabChangeBlocked = true;
        const int remembered = foremost;
        removeTabAt(index);
        tabbedContainer->removeChildComponent(oldView);
        tabReplacement(newView, index);
        setForemost(remembered);
        tabChangeBlocked = false;
        break;
    }
    }

    // A window that follows the extent takes the new view's, as it does the data's.
    const double shownMin = window.min, shownMax = window.max;
    alignEditors(autoDomainBounds != 1);
    if (window.min != shownMin || window.max != shownMax)
        domainWindowMoved();
    if (viewBoundsAligned == 1 && !editors.isEmpty())
        unionViewBounds();
    resized();
    // A view without a domain length, such as one with no data yet, leaves the scrollbar as it
    // was.
    if (newView->getLastInnerEditor()->getDomainLength() > 0.0)
        updateDomainScrollbar(true);
    refreshBuffersEditor();
    notifyEditorContainerListeners();
}

// Takes the view out of the list and its parent without deleting it, so ownership goes to the
// caller. The list changes first: the rebuilt split bars and shares must no longer include the
// view.
void EditorContainer::removeEditor(juce::Component* view, bool notify)
{
    const int index = getIndexOfView(view);
    if (index >= 0)
        editors.remove(index);
    auto* editor = dynamic_cast<DralEditor*>(view);
    const bool superposedView = editor != nullptr && isSuperposedGroup(editor);

    switch (layout)
    {
    case DralTypes::layout_juxtaposed:
    case DralTypes::layout_mixed_juxtaposed:
    case DralTypes::layout_mixed_superposed:
        if (layout != DralTypes::layout_juxtaposed && superposedView)
        {
            if (tabbedContainer != nullptr)
                untabRemovedView(view, tabbedContainer->getNumTabs() == 1);
        }
        else
        {
            if (layout == DralTypes::layout_mixed_superposed)
                leaveJuxtaposedGroup(view);
            else
                removeChildComponent(view);
            rebuildSplitBars();
            // With no view left there is nothing to share the room between.
            if (!editors.isEmpty())
                initJuxtaposedEditorsSizes({});
        }
        break;
    case DralTypes::layout_superposed:
    default:
        if (tabbedContainer != nullptr)
            untabRemovedView(view, editors.isEmpty());
        break;
    }
    // An index that fell off the end goes back to 0: with three views and foremost 2, removing one
    // leaves two, and 2 is no longer valid.
    if (foremost >= editors.size())
        foremost = 0;
    updateContainer(notify, false);
}

// Renames the tab and the view but leaves the viewName field alone; changeViewName sets that as
// well. In the mixed layouts the tab has to be looked up, since tab and view indexes differ there.
void EditorContainer::setViewName(int index, juce::String name)
{
    if (index < 0 || index >= editors.size())
        return;
    DralEditor* view = editors.getUnchecked(index);
    if (layout == DralTypes::layout_superposed || layout == DralTypes::layout_juxtaposed)
    {
        if (tabbedContainer != nullptr)
            tabbedContainer->setTabName(index, name);
    }
    else if (isSuperposedGroup(view))
    {
        const int t = tabIndexOf(view);
        if (t >= 0)
            tabbedContainer->setTabName(t, name);
    }
    view->setViewName(name);
    containerRefresh(index, true, true);
}

void EditorContainer::changeViewName(int index, juce::String name)
{
    if (index < 0 || index >= editors.size())
        return;
    DralEditor* view = editors.getUnchecked(index);
    // This field labels new tabs and stands in when the view reports no name, so it has to change
    // along with the displayed name.
    view->viewName = name;
    view->setViewName(name);
    setViewName(index, name);
}

// ---------------------------------------------------------------- clearing

void EditorContainer::deleteTabbedContainer()
{
    if (tabbedContainer == nullptr)
        return;
    tabbedContainer->setVisible(false);
    removeChildComponent(tabbedContainer.get());
    // Its tabs may still report a change while it goes.
    const bool blocked = tabChangeBlocked;
    tabChangeBlocked = true;
    tabbedContainer.reset();
    tabChangeBlocked = blocked;
}

// Removes views from their parents first, then deletes the tabbed container, and only then the
// views. In this order neither the tabs nor the group are left holding a deleted view.
void EditorContainer::clearEditors(bool refresh)
{
    const juce::MessageManagerLock lock;
    if (layout == DralTypes::layout_juxtaposed || editors.size() == 1)
    {
        for (int i = editors.size(); --i >= 0;)
            removeChildComponent(editors.getUnchecked(i));
    }
    else if (layout == DralTypes::layout_mixed_juxtaposed)
    {
        for (int i = editors.size(); --i >= 0;)
            if (isJuxtaposedGroup(editors.getUnchecked(i)))
                removeChildComponent(editors.getUnchecked(i));
    }
    else if (layout == DralTypes::layout_mixed_superposed)
    {
        for (int i = editors.size(); --i >= 0;)
            if (isJuxtaposedGroup(editors.getUnchecked(i)) && juxtaposedGroup != nullptr)
                juxtaposedGroup->removeChildComponent(editors.getUnchecked(i));
        if (tabbedContainer != nullptr && juxtaposedGroup != nullptr &&
            tabIndexOf(juxtaposedGroup.get()) >= 0)
        {
            removeTabAt(tabIndexOf(juxtaposedGroup.get()));
            tabbedContainer->removeChildComponent(juxtaposedGroup.get());
        }
    }
    deleteTabbedContainer();
    deleteEditorsAndReplacements();
    foremost = 0;
    clearSplitBars();
    InitContainer();
    if (refresh)
        containerRefresh(-1, false, false);
}

void EditorContainer::clearEditorsExceptedIndex(int keep, bool refresh)
{
    const juce::MessageManagerLock lock;
    // Kept as a pointer because indexes shift while views are removed. An index out of range gives
    // null, and then the loop below spares no view.
    DralEditor* kept = keep >= 0 && keep < editors.size() ? editors.getUnchecked(keep) : nullptr;
    if (layout == DralTypes::layout_juxtaposed || editors.size() == 1)
    {
        for (int i = editors.size(); --i >= 0;)
            if (i != keep)
                removeChildComponent(editors.getUnchecked(i));
    }
    else if (layout == DralTypes::layout_mixed_juxtaposed)
    {
        for (int i = editors.size(); --i >= 0;)
            if (i != keep && isJuxtaposedGroup(editors.getUnchecked(i)))
                removeChildComponent(editors.getUnchecked(i));
    }
    else if (layout == DralTypes::layout_mixed_superposed && juxtaposedGroup != nullptr)
    {
        for (int i = editors.size(); --i >= 0;)
            if (i != keep && isJuxtaposedGroup(editors.getUnchecked(i)))
                juxtaposedGroup->removeChildComponent(editors.getUnchecked(i));
        if (!groupHoldsViews() && tabIndexOf(juxtaposedGroup.get()) >= 0)
        {
            removeTabAt(tabIndexOf(juxtaposedGroup.get()));
            tabbedContainer->removeChildComponent(juxtaposedGroup.get());
        }
    }
    if (editors.size() >= 2)
    {
        // Runs backwards so that removing an entry does not move those still to be visited.
        for (int i = editors.size(); --i >= 0;)
        {
            DralEditor* view = editors.getUnchecked(i);
            if (view == kept)
                continue;
            editors.remove(i);
            const int t = tabIndexOf(view);
            if (t >= 0)
            {
                // A deleted view must not stay the content of a tab.
                tabChangeBlocked = true;
                removeTabAt(t);
                tabChangeBlocked = false;
            }
            view->deleteReplacements();
            delete view;
        }
    }
    // With four views, foremost 2 and the last one kept, the list shrinks to one entry and the
    // front index returns to 0.
    if (foremost >= editors.size())
        foremost = 0;
    clearSplitBars();
    InitContainer();
    if (refresh)
        containerRefresh(-1, false, false);
}

// ---------------------------------------------------------------- layouts

void EditorContainer::setLayout(DralTypes::layout_type newLayout, juce::Array<float> sizes)
{
    bool relayout = true;
    if (newLayout == layout)
    {
        if (newLayout == DralTypes::layout_juxtaposed && !sizes.isEmpty())
            initJuxtaposedEditorsSizes(sizes);
        else
            relayout = false;
    }
    else
    {
        const DralTypes::layout_type previous = layout;
        // Set before the views move, because helpers such as tabsInViewsArea read it and must see
        // the new layout.
        layout = newLayout;
        juxtaposedSizes.clear();
        if (editors.isEmpty())
        {
            relayout = false;
        }
        else
        {
            // The group's tab is dropped while its tabbed container is still the old one; the
            // cases below may delete or renew that container.
            if (previous == DralTypes::layout_mixed_superposed)
                removeJuxtaposedTab();
            switch (newLayout)
            {
            case DralTypes::layout_mixed_superposed:
                setMixedSuperposedLayout(sizes);
                break;
            case DralTypes::layout_mixed_juxtaposed:
                setMixedJuxtaposedLayout(sizes);
                break;
            case DralTypes::layout_juxtaposed:
                deleteTabbedContainer();
                for (DralEditor* view : editors)
                    addAndMakeVisible(view);
                initSplitBars();
                initJuxtaposedEditorsSizes(sizes);
                break;
            case DralTypes::layout_superposed:
            default:
                initTabbedContainer();
                clearSplitBars();
                for (DralEditor* view : editors)
                {
                    removeChildComponent(view);
                    addTabFor(view, relayoutTabName(view), relayoutTabColour(view), -1);
                }
                addAndMakeVisible(tabbedContainer.get());
                refreshTabbedContainer();
                // Each view has its tab in the order of editors, so the view index serves as tab
                // index and the same view stays in front.
                tabbedContainer->setCurrentTabIndex(foremost);
                break;
            }
        }
    }
    if (relayout)
    {
        resized();
        containerRefresh(-1, true, true);
    }
    // Runs in all cases, even when the layout did not change, so views must put up with being told
    // the same layout again.
    for (DralEditor* view : editors)
        view->layoutChanged(layout);
}

// Detaches all views, then gives the superposed ones tabs and adds the others directly to the
// container.
void EditorContainer::setMixedJuxtaposedLayout(juce::Array<float> sizes)
{
    int superposed = 0;
    if (!editors.isEmpty())
    {
        superposed = getNumSuperposedEditors();
        for (DralEditor* view : editors)
            removeChildComponent(view);
        if (superposed > 0)
        {
            initTabbedContainer();
            clearSplitBars();
            for (DralEditor* view : editors)
                if (isSuperposedGroup(view))
                    addTabFor(view, relayoutTabName(view), relayoutTabColour(view), -1);
            addAndMakeVisible(tabbedContainer.get());
            refreshTabbedContainer();
            // The first tab would otherwise decide what is seen; a superposed front view is
            // brought forward again. A juxtaposed one has no tab, so the tabs stay as they are.
            DralEditor* front = foremostView();
            if (front != nullptr && isSuperposedGroup(front) && tabIndexOf(front) >= 0)
                tabbedContainer->setCurrentTabIndex(tabIndexOf(front));
        }
    }
    // Without superposed views there would be no tab to show, so the tabbed container goes instead
    // of taking up a band.
    if (editors.isEmpty() || superposed == 0)
        deleteTabbedContainer();
    for (DralEditor* view : editors)
        if (isJuxtaposedGroup(view))
            addAndMakeVisible(view);
    initSplitBars();
    initJuxtaposedEditorsSizes(sizes);
}

// The superposed views get their tabs first, and the juxtaposed ones then move into the group. Its
// tab is appended at the end, after the tabs of the single views.
void EditorContainer::setMixedSuperposedLayout(juce::Array<float> sizes)
{
    const int superposed = getNumSuperposedEditors();
    ensureJuxtaposedGroup();
    juxtaposedGroup->removeAllChildren();
    for (DralEditor* view : editors)
        removeChildComponent(view);
    initTabbedContainer();
    clearSplitBars();
    if (superposed > 0)
    {
        for (int i = 0; i < editors.size(); ++i)
        {
            DralEditor* view = editors.getUnchecked(i);
            if (isSuperposedGroup(view))
            {
                addTabFor(view, relayoutTabName(view), relayoutTabColour(view), -1);
                foremost = i;
            }
        }
        tabbedContainer->setCurrentTabIndex(0);
    }
    addAndMakeVisible(tabbedContainer.get());
    refreshTabbedContainer();
    for (DralEditor* view : editors)
        if (isJuxtaposedGroup(view))
            juxtaposedGroup->addAndMakeVisible(view);
    // Split bars share the group with the views, so they are made once the views are in it. The
    // sizes follow, and the group is put on its tab only when it is complete.
    initSplitBars();
    initJuxtaposedEditorsSizes(sizes);
    addJuxtaposedTab();
}

// Orientation is one of the fields of parts, so it goes through showPart, with the member pointer
// naming the field.
void EditorContainer::setOrientation(DralTypes::orientation_type newOrientation)
{
    showPart(&ContainerParts::orientation, newOrientation);
}
