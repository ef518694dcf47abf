/*
 * Applies a new set of part settings to the container by comparing it with the stored set and
 * touching the widgets whose rows differ. If a changed row can move things, the views are laid out
 * and marked for redrawing; a container refresh and repaint then end any real change.
 */
#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/container/EditorContainerWidgets.h"
#include "editors/framework/widgets/EditorRangeRuler.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"

// Sets a flag on each view and draws nothing itself, unlike redrawViews, which calls drawAnew at
// once.
void EditorContainer::drawViewsAnew()
{
    for (DralEditor* view : editors)
        view->setRedrawPending(true);
}

void EditorContainer::redrawViews()
{
    for (DralEditor* view : editors)
        view->drawAnew();
}

void EditorContainer::showParts(const ContainerParts& asked)
{
    ContainerParts next = asked;
    // A change of visibility overrides the asked retractable flag, so asking for toolbar_visible
    // with retractable true stores false. This comes before the comparison so that the derived
    // flag counts as a change too.
    if (next.toolbarVisibility != parts.toolbarVisibility)
    {
        if (next.toolbarVisibility == DralTypes::toolbar_visible)
            next.toolbarRetractable = false;
        else if (next.toolbarVisibility == DralTypes::toolbar_retractable)
            next.toolbarRetractable = true;
    }
    const FieldRows::RowSet changed = FieldRows::difference(ContainerParts::rows(), parts, next);
    if (changed.none())
        return;
    // Stored before any widget is updated, because showTabSide reads its values from parts and not
    // from next.
    parts = next;
    auto did = [&changed](auto member) { return ContainerParts::changed(changed, member); };
    // A part shown joins the children, a part hidden leaves them (and stops listening).
    auto showChild = [this](juce::Component* c, bool shown)
    {
        if (c == nullptr)
            return;
        if (shown)
            addAndMakeVisible(c);
        else
            removeChildComponent(c);
    };

    if (did(&ContainerParts::toolbarVisibility))
        showChild(toolbar.get(), parts.toolbarVisibility > DralTypes::toolbar_invisible);
    // The buffers tables are closed while the chooser is still a child, before it is taken out.
    if (did(&ContainerParts::indexChooserVisible) && indexChooser != nullptr)
    {
        if (!parts.indexChooserVisible)
            closeBuffersTables();
        showChild(indexChooser.get(), parts.indexChooserVisible);
    }
    // Position, size and shape reach the chooser even while it is hidden, so it is up to date when
    // shown.
    if (indexChooser != nullptr)
    {
        if (did(&ContainerParts::indexChooserPosition))
            indexChooser->setPosition(parts.indexChooserPosition);
        if (did(&ContainerParts::indexChooserSize))
            indexChooser->setSize(parts.indexChooserSize);
        if (did(&ContainerParts::indexChooserShape))
            indexChooser->setShape(parts.indexChooserShape);
    }
    if (did(&ContainerParts::rangeRulerVisible))
        showChild(rangeRuler.get(), parts.rangeRulerVisible);
    if (did(&ContainerParts::domainRulerVisible) && domainRuler != nullptr)
    {
        showChild(domainRuler.get(), parts.domainRulerVisible);
        if (parts.domainRulerVisible)
            addEditorContainerListener(domainRuler.get());
        else
            containerListeners.removeAllInstancesOf(domainRuler.get());
    }
    if (did(&ContainerParts::domainRulerTimeUnit) && domainRuler != nullptr)
        domainRuler->setDomainRulerTimeUnit(parts.domainRulerTimeUnit);
    if (did(&ContainerParts::domainScrollbarVisible))
        showChild(domainScrollbar.get(), parts.domainScrollbarVisible);
    if ((did(&ContainerParts::tabsVisible) || did(&ContainerParts::tabsSize)) &&
        tabbedContainer != nullptr)
        tabbedContainer->setTabBarDepth(tabsDepth(margins()));
    // Both settings decide the side, see tabSideCode.
    if (did(&ContainerParts::tabsPosition) || did(&ContainerParts::orientation))
        showTabSide();
    if (did(&ContainerParts::orientation))
    {
        if (domainScrollbar != nullptr)
            domainScrollbar->setOrientation(isVertical());
        for (auto& bar : splitBars)
            bar->setOrientation(isVertical());
        for (DralEditor* view : editors)
            view->createAndDrawRangeRulerBackground();
    }

    // A change that moves nothing skips this block. The juxtaposed sizes are reapplied before
    // resized() lays out the children.
    if ((changed & FieldRows::moving(ContainerParts::rows())).any())
    {
        reapplyJuxtaposedSizes();
        resized();
        // Laid out for good: not the old pictures stretched.
        drawViewsAnew();
        if (parts.rangeRulerVisible && rangeRuler != nullptr)
            rangeRuler->repaint();
    }
    containerRefresh(-1, true, true);
    repaint();
}
