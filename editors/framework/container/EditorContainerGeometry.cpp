/*
 * Places the parts and views of an editor container and carries changes of colour, front view and
 * data to them. A resize first settles the margins shared with the aligned containers, then
 * ContainerLayout turns them into bounds for the parts and bands for the views. Rulers, scrollbar
 * and tool bar are made the first time the layout grants them room. Data changes enter through
 * objectChanged, which informs the shown views and then follows the extent, the domain window and
 * the listeners. These paths share the list editors, the index foremost and the stored place
 * applied.
 */
#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/widgets/EditorDomainRuler.h"
#include "editors/framework/widgets/EditorRangeRuler.h"
#include "editors/framework/widgets/ValueRulerLabels.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "editors/framework/container/EditorContainerWidgets.h"
#include "editors/framework/core/LargePicture.h"

#include <cmath>

// ---------------------------------------------------------------- painting

void EditorContainer::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColor);
}

// Fits the image to the container at offscreenScale and wipes it to transparent. The products are
// cut, not rounded: a width of 101 at scale 1.5 gives 151 pixels. False means that nothing was
// touched, so the image may still be null or hold an older picture.
bool EditorContainer::clearOffscreen(juce::Image& image, bool enabled)
{
    if (getWidth() <= 0 || getHeight() <= 0 || !enabled)
        return false;
    const juce::MessageManagerLock lock;
    const int w = static_cast<int>(static_cast<float>(getWidth()) * offscreenScale);
    const int h = static_cast<int>(static_cast<float>(getHeight()) * offscreenScale);
    if (image.isNull() || image.getWidth() != w || image.getHeight() != h)
        image = newPicture(juce::Image::ARGB, juce::jmax(1, w), juce::jmax(1, h));
    image.clear(image.getBounds(), juce::Colours::transparentWhite);
    return true;
}

void EditorContainer::initCursorOffscreen()
{
    clearOffscreen(cursorOffscreen, cursorOffscreenEnabled);
}

// Redraws the highlight picture from the highlighted views. When the buffer is disabled or the
// container has no size, the early return leaves highlightPresent at its former value.
void EditorContainer::initHighlightOffscreen()
{
    if (!clearOffscreen(highlightOffscreen, highlightDisplayOptimized))
        return;
    juce::Graphics g(highlightOffscreen);
    bool frontOpaque = false;
    highlightPresent = false;
    for (DralEditor* view : editors)
    {
        if (!view->isHighlighted())
            continue;
        highlightPresent = true;
        auto r = view->getBoundsInParent();
        if (tabbedContainer != nullptr && view->getParentComponent() == tabbedContainer.get())
        {
            // Bounds of a view on a tab are relative to the tabbed container, so its offset is
            // added: a view at (0, 20) in a tabbed container at (30, 10) lies at (30, 30) here.
            r = r.translated(tabbedContainer->getX(), tabbedContainer->getY());
            if (DralEditor* front = foremostView())
                frontOpaque = front->isOpaque();
        }
        // The picture is offscreenScale times as large as the container, so the clip is scaled
        // with it: at scale 2, a corner at (30, 30) becomes (60, 60).
        g.reduceClipRegion(
            r.toFloat().transformedBy(juce::AffineTransform::scale(offscreenScale)).toNearestInt());
        if (!frontOpaque)
            view->drawHighlight(g, offscreenScale);
    }
}

void EditorContainer::setColorShades(juce::Colour c)
{
    backgroundColor = c;
    // A background of brightness 0.8 or more gets a darker selection and a dimmer one a brighter
    // selection, so that it stands out on both. With regionSelectionColorAuto false the selection
    // colour is left alone.
    if (regionSelectionColorAuto)
        regionSelectionColor = c.getBrightness() >= 0.8f ? c.darker(0.4f) : c.brighter(0.4f);
    for (DralEditor* view : editors)
        view->setBackgroundColor(c);
    if (tabbedContainer != nullptr)
        tabbedContainer->backgroundChanged(-1, c);
    if (domainScrollbar != nullptr)
        domainScrollbar->setScrollbarColor(true, c);
    if (indexChooser != nullptr)
        indexChooser->setIndexChooserBackgroundColor(c);
    for (auto& bar : splitBars)
        bar->setColor(true, c);
    repaint();
    containerRefresh(-1, true, true);
    repaint();
}

void EditorContainer::setOpacity(float o)
{
    if (o == opacity)
        return;
    // Negative values are stored as 0, but nothing limits the upper end here. The views receive
    // the limited value, not the argument.
    opacity = juce::jmax(0.0f, o);
    for (DralEditor* view : editors)
        view->setOpacity(opacity);
    containerRefresh(-1, false, true);
}

void EditorContainer::setSplitColor(bool flag, juce::Colour c)
{
    for (auto& bar : splitBars)
        bar->setColor(flag, c);
    repaint();
}

juce::Colour EditorContainer::getDomainScrollbarColor()
{
    return domainScrollbar != nullptr ? domainScrollbar->getScrollbarColor() : getBackgroundColor();
}

// ---------------------------------------------------------------- layout

ContainerLayout::Sizes EditorContainer::ownSizes() const
{
    // Collects what this container asks for, without deciding whether there is room. The padding
    // is left out on purpose: it belongs to the column and layoutAt adds it.
    ContainerLayout::Sizes z;
    z.width = getWidth();
    z.height = getHeight();
    z.vertical = parts.orientation == DralTypes::orientation_vertical;
    z.toolbarShown = toolbarCounts();
    z.toolbarSide = parts.toolbarPosition;
    z.toolbarExtent = toolbarExtent();
    z.toolbarGivesWay = parts.toolbarVisibility == DralTypes::toolbar_visible;
    z.chooserShown = indexChooserCounts();
    z.chooserSide = parts.indexChooserPosition;
    z.chooserSize = parts.indexChooserSize;
    z.rangeRulerVisible = parts.rangeRulerVisible;
    z.rangeRulerSize = parts.rangeRulerSize;
    z.scrollbarVisible = parts.domainScrollbarVisible;
    z.scrollbarSize = parts.domainScrollbarSize;
    z.domainRulerVisible = parts.domainRulerVisible;
    z.domainRulerOnTop = parts.domainRulerOnTop;
    z.domainRulerSize = parts.domainRulerSize;
    z.tabsShown = parts.tabsVisible && tabsInViewsArea();
    z.tabsOnTop = parts.tabsPosition;
    z.tabsSize = parts.tabsSize;
    return z;
}

// Computes the column from the sizes and bounds of this container and those aligned with it. This
// one goes in first, which is why front() is its own place. Nothing is stored, so alignViews can
// compare the result with applied.
ContainerLayout::Place EditorContainer::place() const
{
    std::vector<ContainerLayout::ColumnSizes> members{{ownSizes(), getBounds()}};
    for (const EditorContainer* other : alignedWith)
        members.push_back({other->ownSizes(), other->getBounds()});
    return ContainerLayout::column(members).front();
}

ContainerLayout EditorContainer::layoutAt(const ContainerLayout::Place& at) const
{
    ContainerLayout::Sizes z = ownSizes();
    z.padding = at.padding;
    return ContainerLayout(z, at.margins);
}

bool EditorContainer::tabsInViewsArea() const
{
    return tabbedContainer != nullptr &&
           (layout == DralTypes::layout_superposed || layout == DralTypes::layout_mixed_superposed);
}

// Inside the views area the depth is what the layout granted, which may differ from the size asked
// for; elsewhere the asked size counts as it is.
int EditorContainer::tabsDepth(const Margins& m) const
{
    if (!parts.tabsVisible)
        return 0;
    return tabsInViewsArea() ? m.tabs : parts.tabsSize;
}

// Uses a fresh place() instead of applied, so the insets already reflect a change that resized()
// has not carried out yet.
juce::BorderSize<int> EditorContainer::getViewInsets() const
{
    return ContainerLayout(ownSizes(), place().margins).contentInsets();
}

// Enters the link on both sides, but only for this pair: aligning a second container with a third
// does not link the first to the third. A null, identical or already linked container is ignored.
// One resized() is enough, since alignViews lays out the other container if its place moved.
void EditorContainer::alignViewsWith(EditorContainer* other)
{
    if (other == nullptr || other == this || alignedWith.contains(other))
        return;
    alignedWith.add(other);
    other->alignedWith.add(this);
    resized();
}

void EditorContainer::alignViews()
{
    // What this container shows follows the others of its column too, and theirs this one's.
    const ContainerLayout::Place own = place();
    // A new place moves the views for good: they draw at their new size.
    if (own != applied)
        drawViewsAnew();
    // Must be stored before the loop. The resized() of another container runs its own alignViews,
    // which compares this container's place with applied; with the old value still there it would
    // call back into this one.
    applied = own;
    for (EditorContainer* other : alignedWith)
    {
        // Its own layout aligns it, to the same column: this one's place stays.
        if (other->place() != other->applied && !other->getBounds().isEmpty())
        {
            other->resized();
            other->drawViewsAnew();
        }
    }
}

EditorContainer::Margins EditorContainer::margins() const
{
    return place().margins;
}

bool EditorContainer::isRangeRulerShown()
{
    return parts.rangeRulerVisible && margins().rr > 0;
}

// Only the side next to the domain ruler gets an indent: the maximum when the ruler is on top, the
// minimum when it is below. With a start label 12 pixels long the result is 12 plus the gap; with
// no label it is 0.
int EditorContainer::getViewBoundsIndent(bool maximum)
{
    // A bound under the domain ruler's start label would read as one scale with it ("0"
    // over "1"): it stands a label's gap past it. The bound on the other side meets no label.
    constexpr int gap = ValueRulerLabels::levelGap;
    const Margins m = margins();
    if (domainRuler == nullptr || !parts.domainRulerVisible || m.dTop + m.dBottom == 0 ||
        maximum != (m.dTop > 0))
        return 0;
    const int extent = domainRuler->getStartLabelExtent();
    return extent > 0 ? extent + gap : 0;
}

// Runs in a fixed order: chooser, shared place, box, parts, views, split bars, offscreen pictures.
// The box is built from applied, so alignViews has to come before it. Parts are created here on
// demand, and later calls only move them or change their visibility.
void EditorContainer::resized()
{
    const bool vertical = isVertical();

    // A chooser to show is made first, so that every inset below counts it.
    if (parts.indexChooserVisible && indexChooser == nullptr && ensureIndexChooser())
        addAndMakeVisible(indexChooser.get());
    alignViews();

    const ContainerLayout box = layoutAt(applied);
    const Margins& m = box.margins();

    if (m.chooserShown)
        indexChooser->setBounds(box.chooser());

    // Buffers editor of the buffer chooser.
    if (buffersSummaryVisible && buffersSummaryEditor != nullptr)
        buffersSummaryEditor->setBounds(box.buffersSummary());
    else if (buffersInfoVisible && buffersInfoEditor != nullptr)
        buffersInfoEditor->setBounds(box.buffersInfo());

    if (m.toolbarShown)
    {
        if (toolbar == nullptr)
        {
            toolbar.reset(createEditorToolbar(this, true));
            placeToolbarRelative();
            addAndMakeVisible(toolbar.get());
        }
        toolbar->setBounds(box.toolbar());
    }
    // A tool bar the layout leaves out for want of room.
    if (toolbar != nullptr && toolbarCounts())
        toolbar->setVisible(m.toolbarShown);
    // The parts that give way to the views.
    if (rangeRuler != nullptr && parts.rangeRulerVisible)
        rangeRuler->setVisible(m.rr > 0);
    if (domainScrollbar != nullptr && parts.domainScrollbarVisible)
        domainScrollbar->setVisible(m.sb > 0);
    if (domainRuler != nullptr && parts.domainRulerVisible)
        domainRuler->setVisible(m.dTop + m.dBottom > 0);
    if (tabbedContainer != nullptr)
        tabbedContainer->setTabBarDepth(tabsDepth(m));

    if (m.rr > 0)
    {
        if (rangeRuler == nullptr)
        {
            rangeRuler.reset(createRangeRuler(this));
            addAndMakeVisible(rangeRuler.get());
        }
        rangeRuler->setBounds(box.rangeRuler());
    }

    if (m.sb > 0)
    {
        if (domainScrollbar == nullptr)
        {
            domainScrollbar.reset(createEditorDomainScrollbar(this, vertical));
            domainScrollbar->updateToListeners(false);
            addAndMakeVisible(domainScrollbar.get());
        }
        domainScrollbar->setBounds(box.domainScrollbar());
    }

    if (m.dTop + m.dBottom > 0)
    {
        if (domainRuler == nullptr)
        {
            domainRuler.reset(createEditorDomainRuler(this));
            addAndMakeVisible(domainRuler.get());
            // Registered once, together with the creation, so later resizes do not add the ruler
            // as a listener again.
            addEditorContainerListener(domainRuler.get());
        }
        domainRuler->setBounds(box.domainRuler());
    }

    // Shares are worked out again when there are none or when one of these parts takes room from
    // the views. The requested sizes go before the current ones, so each resize starts from the
    // same request.
    if (layout != DralTypes::layout_superposed &&
        (juxtaposedSizes.isEmpty() || m.dTop + m.dBottom > 0 || m.toolbarShown || m.sb > 0 ||
         m.chooserShown))
        initJuxtaposedEditorsSizes(requestedJuxtaposedSizes.isEmpty() ? juxtaposedSizes
                                                                      : requestedJuxtaposedSizes);

    ContainerLayout::Views views;
    views.layout = layout;
    for (DralEditor* view : editors)
        views.juxtaposedGroup.push_back(isJuxtaposedGroup(view));
    views.superposed = layout == DralTypes::layout_mixed_juxtaposed ||
                               layout == DralTypes::layout_mixed_superposed
                           ? getNumSuperposedEditors()
                           : 0;
    views.hasTabs = tabbedContainer != nullptr;
    views.shares = juxtaposedSizes;
    views.gap = splitVisible ? splitSize : 0;
    const std::vector<ContainerLayout::Band> bands = box.bands(views);
    // A negative view number in a band stands for the tabbed container; other numbers are indexes
    // into editors.
    auto member = [this](const ContainerLayout::Band& band) -> juce::Component*
    {
        if (band.view < 0)
            return tabbedContainer.get();
        return editors.getUnchecked(band.view);
    };
    for (const ContainerLayout::Band& band : bands)
    {
        if (band.view < 0)
        {
            tabbedContainer->setBounds(band.bounds);
            // JUCE calls resized() from setBounds only when the size changes. The explicit call
            // lays out the tabs even when the container kept its size.
            if (layout == DralTypes::layout_superposed)
                tabbedContainer->resized();
            continue;
        }
        DralEditor* view = editors.getUnchecked(band.view);
        // The old height is read before setBounds so that a view is redrawn only if its height
        // really changed, not on every layout pass.
        const int before = view->getHeight();
        view->setBounds(band.bounds);
        if (layout == DralTypes::layout_juxtaposed && !vertical && view->getHeight() != before)
        {
            view->setRedrawPending(true);
            view->objectChanged(DralTypes::change_other);
        }
    }

    if (layout != DralTypes::layout_superposed && splitVisible)
        for (auto& bar : splitBars)
        {
            // Below the last band of the bar's first member.
            for (auto band = bands.rbegin(); band != bands.rend(); ++band)
                if (band->splits && member(*band) == bar->getFirst())
                {
                    bar->setBounds(box.splitBarBelow(*band, views.gap));
                    break;
                }
        }

    // Both pictures come after the layout because they take the container's size, and the
    // highlight also takes the new bounds of the views.
    initCursorOffscreen();
    initHighlightOffscreen();
    containerRefresh(-1, false, false);
}

// ---------------------------------------------------------------- foremost view

void EditorContainer::deactivateView(int index)
{
    // An index out of range is ignored, so a caller may pass an old foremost that no longer names
    // a view.
    if (index < 0 || index >= editors.size())
        return;
    DralEditor* view = editors.getUnchecked(index);
    view->setForemost(false);
    view->editorDeselectAll();
    view->hidePasteCursor();
}

void EditorContainer::reportForemost()
{
    listener->outputProperty(-1, "foremost");
    listener->viewIndexChanged(foremost);
    containerRefresh(-1, false, true);
}

// Brings the view at the index to the front, through its tab where it has one. In the superposed
// layout, and when a mixed layout must switch to another tab, it returns after the tab call,
// without deactivating or reporting here. Otherwise it does both itself: with foremost 0 and a
// call for 2 in the juxtaposed layout, view 0 is deactivated, view 2 activated and the change
// reported.
void EditorContainer::setForemost(int i)
{
    if (i < 0 || i >= editors.size())
        return;
    const int old = foremost;
    foremost = i;
    DralEditor* view = editors.getUnchecked(i);
    if (layout == DralTypes::layout_superposed)
    {
        if (tabbedContainer != nullptr)
            tabbedContainer->setCurrentTabIndex(i);
        return;
    }
    if (layout != DralTypes::layout_juxtaposed)
    {
        if (isSuperposedGroup(view))
        {
            if (tabbedContainer == nullptr)
                return;
            const int tab = tabIndexOf(view);
            if (tab != tabbedContainer->getCurrentTabIndex())
            {
                tabbedContainer->setCurrentTabIndex(tab);
                return;
            }
        }
        else if (old != i && layout == DralTypes::layout_mixed_superposed &&
                 juxtaposedGroup != nullptr && tabIndexOf(juxtaposedGroup.get()) >= 0)
        {
            tabbedContainer->setCurrentTabIndex(tabIndexOf(juxtaposedGroup.get()));
            // The tab change chose the group's first view; the asked view stays foremost.
            foremost = i;
        }
    }
    if (old == i)
        return;
    deactivateView(old);
    view->setForemost(true);
    reportForemost();
}

// Moves the activation without touching the tabs. Null and unknown views give index -1 and are
// ignored, as is the view already in front.
void EditorContainer::setForemost(DralEditor* view)
{
    const int index = view != nullptr ? getIndexOfView(view) : -1;
    if (index < 0 || index == foremost)
        return;
    deactivateView(foremost);
    foremost = index;
    view->setForemost(true);
    reportForemost();
}

// ---------------------------------------------------------------- changes

bool EditorContainer::isShown(DralEditor* view)
{
    // A view may be visible and still not count as shown: one that hides when not foremost counts
    // only while it is in front.
    return view->isViewVisible() && !(view->getHideWhenNotForemost() && !view->isForemostView());
}

// Tells the shown views first and then brings the surroundings in line. A negative index means all
// views, and one past the end is limited to the last: 7 with three views becomes 2.
void EditorContainer::objectChanged(int view, DralTypes::change_type change)
{
    if (view < 0)
    {
        for (DralEditor* v : editors)
            if (isShown(v))
                v->objectChanged(change);
    }
    else if (!editors.isEmpty())
    {
        // A hidden view is not drawn, but its data may move the extent that the shown
        // views, rulers and bars follow.
        DralEditor* v = editors.getUnchecked(juce::jmin(view, editors.size() - 1));
        if (isShown(v))
            v->objectChanged(change);
    }

    // Rulers and bars follow a new extent; otherwise only the views changed,
    // and they repaint themselves.
    bool everything = true;
    if (change == DralTypes::change_reset)
    {
        updateContainer(true, false);
    }
    else if (change != DralTypes::change_inserted && change != DralTypes::change_removed)
    {
        // The domain window is kept here. If the extent changed, the shown views are told a second
        // time, because they were first drawn against the old extent.
        const bool extentChanged = alignEditors(true);
        updateDomainScrollbar(true);
        if (extentChanged)
            for (DralEditor* v : editors)
                if (isShown(v))
                    v->objectChanged(change);
        everything = extentChanged;
    }
    if (everything)
        repaint();
    else
        for (DralEditor* v : editors)
            if (isShown(v))
                v->repaint();
    // The views' value bounds follow their data: the value ruler keeps its own picture of
    // them.
    if (parts.rangeRulerVisible && rangeRuler != nullptr)
        rangeRuler->repaint();
    if (viewBoundsAligned == 1)
        unionViewBounds();
    if (autoDomainBounds == 1)
    {
        // The window takes the extent: when it moves (also with the extent unchanged, from
        // a window off it), every view, bar and ruler shows the new one.
        const double min = window.min, max = window.max;
        const bool extentChanged = alignEditors(false);
        if (window.min != min || window.max != max)
            domainWindowMoved();
        else if (extentChanged)
            notifyEditorContainerListeners();
    }
}

// Common last step after the set of views or their data changed. Extent and value bounds come
// before the layout and the scrollbar, and the listeners come last, so they read the finished
// state. With relayout false the bounds of the parts stay as they are.
void EditorContainer::updateContainer(bool relayout, bool keepDomain)
{
    alignEditors(keepDomain);
    if (viewBoundsAligned == 1)
        unionViewBounds();
    if (relayout)
        resized();
    if (!keepDomain)
        updateDomainScrollbar(false);
    refreshBuffersEditor();
    if (indexChooserCounts())
        indexChooser->refresh();
    repaint();
    notifyEditorContainerListeners();
}

// The buffers editor lists the views' buffers, so it follows every change of the views.
void EditorContainer::refreshBuffersEditor()
{
    if (buffersSummaryVisible)
    {
        // The cast gives null when the component is gone or is no DralEditor, and then nothing is
        // refreshed.
        if (auto* summary = dynamic_cast<DralEditor*>(buffersSummaryEditor.getComponent()))
            summary->objectChanged(DralTypes::change_other);
    }
    else if (buffersInfoVisible)
    {
        if (auto* info = dynamic_cast<DralEditor*>(buffersInfoEditor.getComponent()))
            info->objectChanged(DralTypes::change_other);
    }
}

void* EditorContainer::getEditorObject(int index)
{
    return index >= 0 && index < editors.size() ? editors.getUnchecked(index)->getDataObject()
                                                : nullptr;
}

// Compares addresses only, so any component may be passed; null or a foreign one gives -1.
int EditorContainer::getIndexOfView(juce::Component* c)
{
    for (int i = 0; i < editors.size(); ++i)
        if (editors.getUnchecked(i) == c)
            return i;
    return -1;
}

// The search runs from the end of editors: with superposed views at 0 and 2 it returns the one at
// 2. Null means that there is none.
DralEditor* EditorContainer::getFirstSuperposedEditor()
{
    for (int i = editors.size(); --i >= 0;)
        if (isSuperposedGroup(editors.getUnchecked(i)))
            return editors.getUnchecked(i);
    return nullptr;
}
