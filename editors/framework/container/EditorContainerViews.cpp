/*
 * Applies per-view settings across the views a container holds. Every setter takes an index that
 * addressed() turns into one view or all of them, forEachAddressed() runs the change on each, and
 * the index it reports back tells containerRefresh() what to refresh. The setters differ mainly in
 * what follows the change: a plain refresh through changeViews(), a container update through
 * viewDataChanged(), or a possible realignment of value bounds through valueBoundsChanged().
 * setViewProperty() chooses among the same routes from a property's declared kind of change. The
 * change must come before the refresh, because the later steps work from the views' new state.
 */
#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/container/EditorContainerWidgets.h"
#include "editors/framework/core/DralViewProperties.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"

// ---------------------------------------------------------------- addressing

juce::Array<DralEditor*> EditorContainer::addressed(int index, int& reported)
{
    // Any negative index means every view, and it is reported back unchanged. A non-negative index
    // past the end is clamped to the last view: with three views, index 9 gives view 2 and reports
    // 2. With no views, a non-negative index reports -1 and the list is empty.
    reported = index;
    if (index < 0)
        return editors;
    const int n = editors.size();
    reported = juce::jmin(index, n - 1);
    if (n == 0)
        return {};
    return {editors.getUnchecked(reported)};
}

// Runs the change on a copy of the view list, in container order, and returns the index that
// addressed() settled on. Pass that result to the refresh rather than the caller's index, which
// may lie past the last view.
int EditorContainer::forEachAddressed(int index, const std::function<void(DralEditor*)>& change)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        change(view);
    return reported;
}

void EditorContainer::changeViews(int index, bool rebuildImages,
                                  const std::function<void(DralEditor*)>& change)
{
    // The inner call is evaluated first, so all views have changed before the refresh starts. With
    // no views, the change never runs but the refresh is still requested.
    containerRefresh(forEachAddressed(index, change), true, rebuildImages);
}

namespace
{
// The start values of the value-bounds union, as the alignment has always used them.
constexpr double unionStartMin = 2147483647.0;
// The start values are deliberately inverted, with the minimum above the maximum, so the first
// view's bounds replace both as long as they lie within this range.
constexpr double unionStartMax = -2147483647.0;
} // namespace

// ---------------------------------------------------------------- colours and look

void EditorContainer::setViewForegroundColor(int index, juce::Colour c)
{
    changeViews(index, true, [&](DralEditor* view) { view->setForegroundColor(c); });
}

void EditorContainer::setViewBackgroundColor(int index, juce::Colour c)
{
    const int n = editors.size();
    // Returns before any refresh when there are no views, unlike the setters built on
    // changeViews().
    if (n == 0)
        return;
    int reported = 0;
    const auto views = addressed(index, reported);
    // Only addressing all views updates the selection colour, and only while it is automatic. It
    // derives from the container's own backgroundColor, not from c: a brightness of 0.8 or more is
    // darkened by 0.4, anything lower is brightened by 0.4.
    if (index < 0 && regionSelectionColorAuto)
        regionSelectionColor = backgroundColor.getBrightness() >= 0.8f
                                   ? backgroundColor.darker(0.4f)
                                   : backgroundColor.brighter(0.4f);
    for (DralEditor* view : views)
        view->setBackgroundColor(c);
    if (isLayoutSuperposed())
    {
        // In the superposed layout the view index serves directly as the tab index, and a negative
        // value is passed on when all views were addressed.
        if (tabbedContainer != nullptr)
            tabbedContainer->backgroundChanged(reported, c);
    }
    else if ((isLayoutMixedJuxtaposed() || isLayoutMixedSuperposed()) && reported >= 0 &&
             reported < n && isSuperposedGroup(editors.getUnchecked(reported)) &&
             tabbedContainer != nullptr)
    {
        // In a mixed layout only a view in a superposed group has a tab to recolour, so its tab
        // number is looked up with tabIndexOf() instead of reusing the view index. Addressing all
        // views skips this branch because reported is negative.
        tabbedContainer->backgroundChanged(tabIndexOf(editors.getUnchecked(reported)), c);
    }
    containerRefresh(reported, true, true);
    repaint();
}

void EditorContainer::setViewStaveColor(int index, juce::Colour c)
{
    const int reported = forEachAddressed(index, [&](DralEditor* view) { view->setStaveColor(c); });
    containerRefresh(reported, true, true);
    repaint();
}

void EditorContainer::setViewHighlightColor(int index, juce::Colour c)
{
    const int reported =
        forEachAddressed(index, [&](DralEditor* view) { view->highlightColor = c; });
    // The highlight offscreen is set up again after the colour is stored and before the refresh,
    // so that it is prepared with the new colour.
    initHighlightOffscreen();
    containerRefresh(reported, true, true);
    repaint();
}

// Only the exact word "index" selects mode 0. Every other string, including an empty one or
// different capitals, selects mode 1.
void EditorContainer::setViewHighlightMode(int index, juce::String mode)
{
    const int reported = forEachAddressed(index, [&](DralEditor* view)
                                          { view->setHighlightMode(mode == "index" ? 0 : 1); });
    initHighlightOffscreen();
    containerRefresh(reported, true, true);
    repaint();
}

void EditorContainer::setViewColorMode(int index, juce::StringArray words)
{
    changeViews(index, true, [&](DralEditor* view) { view->setColorMode(words); });
}

void EditorContainer::setViewColorPattern(int index, juce::Array<juce::Colour> colours,
                                          juce::StringArray names)
{
    changeViews(index, false, [&](DralEditor* view) { view->setColorPattern(colours, names); });
}

void EditorContainer::setViewColorGradientBounds(int index, juce::Colour from, juce::Colour to)
{
    changeViews(index, false, [&](DralEditor* view) { view->setColorGradientBounds(from, to); });
}

void EditorContainer::setViewForegroundColorGradient(int index, bool gradient)
{
    changeViews(index, false,
                [&](DralEditor* view) { view->setForegroundColorGradient(gradient); });
}

void EditorContainer::setViewOpacity(int index, float value)
{
    changeViews(index, false, [&](DralEditor* view) { view->setViewOpacity(value); });
}

void EditorContainer::setViewBuffersOpacity(int index, float value)
{
    // Values outside 0 to 1 are clamped here, so 1.7 becomes 1.0 and -0.2 becomes 0.0.
    // setViewOpacity() passes its value on as given.
    changeViews(index, false,
                [&](DralEditor* view)
                { view->setBuffersOpacity(juce::jlimit(0.0f, 1.0f, value)); });
}

void EditorContainer::setViewForemost(int index, int value)
{
    changeViews(index, false, [&](DralEditor* view) { view->setViewForemost(value); });
}

void EditorContainer::setViewLayout(int index, juce::String viewLayout)
{
    changeViews(index, false, [&](DralEditor* view) { view->setViewLayout(viewLayout); });
}

void EditorContainer::setViewMixedLayoutGroup(int index, juce::String group)
{
    // Group membership decides how the views are laid out, so it is set first; the split bars and
    // juxtaposed sizes are then redone before the mixed layout is applied.
    forEachAddressed(index, [&](DralEditor* view) { view->setMixedLayoutGroup(group); });
    initSplitBars();
    // Sizes computed for the old grouping are dropped before initJuxtaposedEditorsSizes() runs, so
    // they cannot carry over into the new layout.
    juxtaposedSizes.clear();
    initJuxtaposedEditorsSizes({});
    if (isLayoutMixedJuxtaposed())
        setMixedJuxtaposedLayout(juxtaposedSizes);
    else if (isLayoutMixedSuperposed())
        setMixedSuperposedLayout(juxtaposedSizes);
    resized();
}

void EditorContainer::setViewOrientation(int index, DralTypes::vieworientation_type o)
{
    changeViews(index, false, [&](DralEditor* view) { view->setViewOrientation(o); });
}

void EditorContainer::setViewShape(int index, juce::String shape)
{
    bool changed = false;
    // The setter call stands to the left of || on purpose. With the operands swapped, the first
    // view to report a change would short-circuit the rest, and they would never receive the
    // shape.
    const int reported = forEachAddressed(index, [&](DralEditor* view)
                                          { changed = view->setShape(shape) || changed; });
    if (changed)
        viewDataChanged(reported, false);
}

void EditorContainer::setViewMode(int index, juce::String mode)
{
    bool changed = false;
    const int reported = forEachAddressed(index, [&](DralEditor* view)
                                          { changed = view->setMode(mode) || changed; });
    // The container update is skipped when no addressed view reported a change, so setting the
    // current mode again costs only the setter calls.
    if (changed)
        viewDataChanged(reported, false);
}

void EditorContainer::setViewLineThickness(int index, int value)
{
    changeViews(index, false, [&](DralEditor* view) { view->setLineThickness(value); });
}

void EditorContainer::setViewPointDiameter(int index, double value)
{
    changeViews(index, false, [&](DralEditor* view) { view->setPointDiameter(value); });
}

// ---------------------------------------------------------------- buffers and indexes

void EditorContainer::redrawViewCompletely(DralEditor* view)
{
    view->refreshWalk();
}

void EditorContainer::setViewForemostVisibleBuffer(int index, int buffer)
{
    changeViews(index, false,
                [&](DralEditor* view)
                {
                    // A record that cannot count its buffers offers none to bring forward.
                    _dral_guiInterface* record = view->getInterface();
                    // The count is read separately for each view, because views may have different
                    // records and data. A missing record or a missing get_num_buffers counts as
                    // zero buffers.
                    const int m =
                        record != nullptr && record->get_num_buffers != nullptr
                            ? record->get_num_buffers(view->getDataObject(), view->getDataHandle())
                            : 0;
                    // Limits the choice to -1 through m - 1. With four buffers, 7 becomes 3 and -5
                    // becomes -1; with none, every non-negative request becomes -1.
                    view->setForemostVisibleBuffer(buffer >= m ? m - 1
                                                               : (buffer < 0 ? -1 : buffer));
                    redrawViewCompletely(view);
                });
}

void EditorContainer::setViewVisibleBufferIndices(int index, bool all, juce::Array<int> list)
{
    // Which buffers are visible counts as a data change, so the container is updated before the
    // refresh. The highlight offscreen is left as it is.
    viewDataChanged(forEachAddressed(index, [&](DralEditor* view)
                                     { view->setVisibleBufferIndices(all, list); }),
                    false);
}

void EditorContainer::setViewInactiveBufferIndices(int index, bool all, juce::Array<int> list)
{
    viewDataChanged(forEachAddressed(index, [&](DralEditor* view)
                                     { view->setInactiveBufferIndices(all, list); }),
                    false);
}

void EditorContainer::setViewVisibleIndexes(int index, bool all, juce::Array<int> list)
{
    changeViews(index, false, [&](DralEditor* view) { view->setVisibleIndexes(all, list); });
}

void EditorContainer::setViewWeights(int index, juce::Array<double> values)
{
    changeViews(index, false, [&](DralEditor* view) { view->setWeights(values); });
}

void EditorContainer::setViewHighlightedIndexes(int index, juce::Array<int> list, int mode)
{
    // Highlighted indexes affect only the highlight offscreen, so it is set up again without
    // requesting a container refresh.
    forEachAddressed(index, [&](DralEditor* view) { view->setHighlightedIndexes(list, mode); });
    initHighlightOffscreen();
}

// ---------------------------------------------------------------- parameters

void EditorContainer::setViewParameterColumnNames(int index, juce::StringArray names,
                                                  juce::Array<int> columns)
{
    viewDataChanged(forEachAddressed(index, [&](DralEditor* view)
                                     { view->setParameterColumnNames(names, columns); }),
                    true);
}

void EditorContainer::setViewParameterColumn(int index, juce::String name, int column,
                                             juce::String kind)
{
    const int reported = forEachAddressed(index, [&](DralEditor* view)
                                          { view->setParameterColumn(name, column, kind); });
    // Unlike viewDataChanged(), which always passes true here, this passes true only if the window
    // is zoomed or the extent starts somewhere other than 0. With zoom 1.0 and extentMin 0.0 the
    // flag is false. The update has to follow the column change, since the column can alter the
    // data the container measures.
    updateContainer(false, window.zoom != 1.0 || window.extentMin != 0.0);
    initHighlightOffscreen();
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewParameterDefault(int index, juce::String name, double value)
{
    viewDataChanged(
        forEachAddressed(index, [&](DralEditor* view) { view->setParameterDefault(name, value); }),
        true);
}

void EditorContainer::setViewParameterDataRange(int index, int column, juce::String name, double lo,
                                                double hi)
{
    viewDataChanged(forEachAddressed(index, [&](DralEditor* view)
                                     { view->setParameterDataRange(column, name, lo, hi); }),
                    true);
}

void EditorContainer::setViewParameterDisplayRange(int index, int column, juce::String name,
                                                   double lo, double hi)
{
    viewDataChanged(forEachAddressed(index, [&](DralEditor* view)
                                     { view->setParameterDisplayRange(column, name, lo, hi); }),
                    true);
}

void EditorContainer::setViewParameterAutoDisplayRange(int index, int column, juce::String name,
                                                       DralTypes::param_autorange_mode mode)
{
    // Unlike the explicit display range setter, this does not set up the highlight offscreen
    // again.
    viewDataChanged(forEachAddressed(index, [&](DralEditor* view)
                                     { view->setParameterAutoDisplayRange(column, name, mode); }),
                    false);
}

// ---------------------------------------------------------------- links and selection

void EditorContainer::setViewLinkedViewIndex(int index, int linked)
{
    changeViews(index, false, [&](DralEditor* view) { view->setLinkedViewIndex(linked); });
}

void EditorContainer::setViewLinkedViewName(int index, juce::String name)
{
    changeViews(index, false, [&](DralEditor* view) { view->setLinkedViewName(name); });
}

void EditorContainer::setViewSelection(int index, juce::Array<int> selection, bool notify)
{
    changeViews(index, false, [&](DralEditor* view) { view->setSelection(selection, notify); });
}

void EditorContainer::setViewSelection(int index, juce::Array<int> selection, bool notify,
                                       juce::String name)
{
    changeViews(index, false,
                [&](DralEditor* view) { view->setSelection(selection, notify, name); });
}

void EditorContainer::setViewSelectionBounds(int index, double from, double to)
{
    changeViews(index, false, [&](DralEditor* view) { view->setSelectionBounds(from, to); });
}

// ---------------------------------------------------------------- step and offset

void EditorContainer::setViewDomainMapping(int index, double value, double DralEditor::*field,
                                           void (DralEditor::*set)(double))
{
    // Shared by setViewStep() and setViewOffset(), which pass the field to compare and the setter
    // to call. Whether the window shows less than the full extent must be read before the setters
    // and updateContainer() run, since they can change the values compared. A window of 10 to 20
    // in an extent of 0 to 100 gives keep = true; a window equal to the extent gives false.
    const bool keep = window.min != window.extentMin || window.max != window.extentMax;
    // One view is left alone (no relayout) when the value is already its own.
    if (index >= 0 &&
        (editors.isEmpty() ||
         editors.getUnchecked(juce::jmin(index, editors.size() - 1))->*field == value))
        return;
    // When all views are addressed there is no early return, so the setters run even if every view
    // already has this value.
    forEachAddressed(index, [&](DralEditor* view) { (view->*set)(value); });
    updateContainer(false, keep);
    // Refreshes with -1 even if one view changed, because a new step or offset can alter the
    // domain that the views share.
    containerRefresh(-1, true, false);
}

void EditorContainer::setViewStep(int index, double value)
{
    setViewDomainMapping(index, value, &DralEditor::step, &DralEditor::setStep);
}

void EditorContainer::setViewOffset(int index, double value)
{
    setViewDomainMapping(index, value, &DralEditor::offset, &DralEditor::setOffset);
}

// ---------------------------------------------------------------- value bounds

void EditorContainer::viewDataChanged(int reported, bool highlight)
{
    // The container is updated first, so both the highlight offscreen and the refresh work from
    // the new data state.
    updateContainer(false, true);
    if (highlight)
        initHighlightOffscreen();
    containerRefresh(reported, true, false);
}

// Common ending for the value bounds setters. Alignment applies only when viewBoundsAligned is
// exactly 1; changing one view may then move the bounds of the others, so the refresh uses -1
// instead of the reported view.
void EditorContainer::valueBoundsChanged(int reported, bool highlight)
{
    if (viewBoundsAligned == 1)
    {
        unionViewBounds();
        if (highlight)
            initHighlightOffscreen();
        containerRefresh(-1, true, true);
        return;
    }
    if (highlight)
        initHighlightOffscreen();
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewMin(int index, double value)
{
    valueBoundsChanged(forEachAddressed(index, [&](DralEditor* view) { view->setViewMin(value); }),
                       true);
}

void EditorContainer::setViewMax(int index, double value)
{
    valueBoundsChanged(forEachAddressed(index, [&](DralEditor* view) { view->setViewMax(value); }),
                       true);
}

void EditorContainer::setViewBounds(int index, double a, double b)
{
    double lo = 0.0;
    double hi = 0.0;
    // The two ends pass through orderedBounds() once, before the loop, so every addressed view
    // receives the same lo and hi.
    DralViewProperties::orderedBounds(a, b, &lo, &hi);
    valueBoundsChanged(
        forEachAddressed(index, [&](DralEditor* view) { view->setViewBounds(lo, hi); }), true);
}

void EditorContainer::setViewBoundsToContent(int index)
{
    valueBoundsChanged(
        forEachAddressed(index, [&](DralEditor* view) { view->setViewBoundsToContent(); }), true);
}

void EditorContainer::setViewBoundsDefault(int index)
{
    valueBoundsChanged(
        forEachAddressed(index, [&](DralEditor* view) { view->setViewBoundsDefault(); }), false);
}

// Only the value 1 aligns the views at once and keeps later bounds changes aligned. Other values
// are stored and end that realignment, but nothing here puts back the bounds the views had before.
void EditorContainer::setAlignViewBounds(int value)
{
    viewBoundsAligned = value;
    if (value == 1)
        unionViewBounds();
    containerRefresh(-1, true, true);
}

// Unlike setViewBoundsToContent(), this neither realigns the views nor requests a refresh; it only
// fits the bounds and sets up the highlight offscreen again.
void EditorContainer::viewBoundsToContent(int index)
{
    forEachAddressed(index, [&](DralEditor* view) { view->setViewBoundsToContent(); });
    initHighlightOffscreen();
}

// Takes the union of all views' bounds: views at 0 to 5 and -2 to 3 give -2 to 5. Both pointers
// are written without a check, so they must not be null. With no views the inverted start values
// are returned, which callers can recognise by min being greater than max.
void EditorContainer::getCurrentMaxViewBounds(double* min, double* max)
{
    *min = unionStartMin;
    *max = unionStartMax;
    for (DralEditor* view : editors)
    {
        double lo = 0.0, hi = 0.0;
        view->getViewBounds(&lo, &hi);
        *min = juce::jmin(*min, lo);
        *max = juce::jmax(*max, hi);
    }
}

void EditorContainer::setViewAutoBounds(int index, DralTypes::autobounds_mode mode)
{
    setViewAutoBounds(index, mode, nullptr);
}

void EditorContainer::setViewAutoBounds(int index, DralTypes::autobounds_mode mode,
                                        DralEditorAutoBoundsListener* l)
{
    forEachAddressed(index,
                     [&](DralEditor* view)
                     {
                         view->setViewAutoBounds(mode);
                         // The listener is optional, and the contains() test stops repeated calls
                         // from registering it twice on the same view. It is added after the mode
                         // is set.
                         if (l != nullptr && !view->getAutoBoundsListeners().contains(l))
                             view->addAutoBoundsListener(l);
                     });
    containerRefresh(-1, true, true);
}

void EditorContainer::setAutoDomainBounds(int value)
{
    autoDomainBounds = value;
    if (value == 0)
        return;
    // The window limits are saved so that the test after alignEditors() can tell whether the
    // alignment moved them. Without the saved pair, domainWindowMoved() would have to run every
    // time.
    const double min = window.min, max = window.max;
    alignEditors(false);
    // The window took the whole extent: the views and bars show it.
    if (window.min != min || window.max != max)
        domainWindowMoved();
}

// ---------------------------------------------------------------- drawing options

void EditorContainer::setViewDepth(int index, juce::Array<double> values)
{
    changeViews(index, true, [&](DralEditor* view) { view->setDepth(values); });
}

void EditorContainer::setViewDrawMean(int index, bool value)
{
    changeViews(index, false, [&](DralEditor* view) { view->setDrawMean(value); });
}

void EditorContainer::setViewFontSize(int index, int size)
{
    changeViews(index, false, [&](DralEditor* view) { view->setFontSize(size); });
}

void EditorContainer::setViewFontStyle(int index, juce::Font::FontStyleFlags style)
{
    changeViews(index, true, [&](DralEditor* view) { view->setFontStyle(style); });
}

void EditorContainer::setViewDrawNames(int index, bool value)
{
    changeViews(index, false, [&](DralEditor* view) { view->setDrawNames(value); });
}

void EditorContainer::setViewDrawViewName(int index, bool value)
{
    changeViews(index, false, [&](DralEditor* view) { view->setDrawViewName(value); });
}

void EditorContainer::setViewDrawDomainBounds(int index, bool value)
{
    changeViews(index, false, [&](DralEditor* view) { view->setDrawViewDomainBounds(value); });
}

void EditorContainer::setViewDrawBounds(int index, bool value)
{
    changeViews(index, false, [&](DralEditor* view) { view->setDrawViewBounds(value); });
}

void EditorContainer::setViewHeaderVisible(int index, DralTypes::header_visibility v)
{
    changeViews(index, true, [&](DralEditor* view) { view->setHeaderVisible(v); });
}

void EditorContainer::setViewHeaderFontStyle(int index, juce::Font::FontStyleFlags style)
{
    changeViews(index, true, [&](DralEditor* view) { view->setHeaderFontStyle(style); });
}

void EditorContainer::setViewHeaderBackgroundColor(int index, juce::Colour c)
{
    changeViews(index, true, [&](DralEditor* view) { view->setHeaderBackgroundColor(c); });
}

void EditorContainer::setViewHeaderForegroundColor(int index, juce::Colour c)
{
    changeViews(index, true, [&](DralEditor* view) { view->setHeaderForegroundColor(c); });
}

void EditorContainer::setViewHeaderBorderColor(int index, juce::Colour c)
{
    changeViews(index, true, [&](DralEditor* view) { view->setHeaderBorderColor(c); });
}

// Only the value 1 shows the grid; every other integer hides it, unlike the visibility setters
// further down, which treat any non-zero value as true.
void EditorContainer::setViewGridVisible(int index, int visible)
{
    changeViews(index, true, [&](DralEditor* view) { view->setGridVisible(visible == 1); });
}

void EditorContainer::setViewGridColor(int index, juce::Colour c)
{
    changeViews(index, true, [&](DralEditor* view) { view->setGridColor(c); });
}

void EditorContainer::setViewValues(int index, int count, EditorAtom* atoms)
{
    changeViews(index, true, [&](DralEditor* view) { view->setViewValues(count, atoms); });
}

void EditorContainer::addViewValues(int index, int count, EditorAtom* atoms)
{
    changeViews(index, true, [&](DralEditor* view) { view->addViewValues(count, atoms); });
}

void EditorContainer::deleteViewValues(int index, int count, EditorAtom* atoms)
{
    changeViews(index, true, [&](DralEditor* view) { view->deleteViewValues(count, atoms); });
}

void EditorContainer::setViewScrollbarsVisible(int index, bool visible)
{
    // The scrollbar and toolbar setters call the views only and request no container refresh.
    forEachAddressed(index, [&](DralEditor* view) { view->setScrollbarsVisible(visible); });
}

void EditorContainer::setViewToolbarVisible(int index, DralTypes::toolbar_visibility v)
{
    forEachAddressed(index, [&](DralEditor* view) { view->setToolbarVisible(v); });
}

// ---------------------------------------------------------------- a row of the property table

void EditorContainer::setViewProperty(int index, const DralViewProperty& property,
                                      const DralPropertyValue& value)
{
    // The lambda captures property and value by reference, which is sound because it is used only
    // before this method returns.
    auto set = [&](DralEditor* view) { property.set(*view, value); };
    // There is no default case, so a DralViewChange value without a case here would leave the
    // property unset without any notice. A new kind of change therefore needs its own case.
    switch (property.change)
    {
    case DralViewChange::none:
        forEachAddressed(index, set);
        return;
    case DralViewChange::redraw:
        changeViews(index, false, set);
        return;
    case DralViewChange::rebuild:
        changeViews(index, true, set);
        return;
    case DralViewChange::data:
        viewDataChanged(forEachAddressed(index, set), false);
        return;
    case DralViewChange::dataAndHighlight:
        viewDataChanged(forEachAddressed(index, set), true);
        return;
    case DralViewChange::dataIfChanged:
    {
        bool changed = false;
        // As in setViewShape(), the setter comes before || so that every addressed view is set
        // even after one has reported a change.
        const int reported = forEachAddressed(index, [&](DralEditor* view)
                                              { changed = property.set(*view, value) || changed; });
        if (changed)
            viewDataChanged(reported, false);
        return;
    }
    case DralViewChange::valueBounds:
        valueBoundsChanged(forEachAddressed(index, set), true);
        return;
    case DralViewChange::everyView:
        forEachAddressed(index, set);
        containerRefresh(-1, true, true);
        return;
    case DralViewChange::highlight:
        forEachAddressed(index, set);
        initHighlightOffscreen();
        return;
    case DralViewChange::highlightColour:
    {
        const int reported = forEachAddressed(index, set);
        initHighlightOffscreen();
        containerRefresh(reported, true, true);
        repaint();
        return;
    }
    // From here on the cases bypass property.set() and hand over to dedicated container methods,
    // because these changes also involve tabs, layout or other container state.
    case DralViewChange::background:
        setViewBackgroundColor(index, value.colour);
        return;
    case DralViewChange::visibility:
        setViewVisible(index, value.integer);
        return;
    case DralViewChange::solo:
        setSoloView(index);
        return;
    case DralViewChange::centre:
        setViewCenter(index, value.a, value.b);
        return;
    case DralViewChange::foremostOnly:
        setViewHideWhenNotForemost(index, value.integer);
        return;
    }
}

// ---------------------------------------------------------------- visibility and groups

void EditorContainer::setViewVisible(int index, int visible)
{
    const bool show = visible != 0;
    int reported = 0;
    const auto views = addressed(index, reported);
    for (DralEditor* view : views)
    {
        // The view's own flag and relayout are handled only on a real change, while the component
        // visibility below is applied each time because it also depends on the layout and on
        // placeholders.
        if (view->visible != show)
        {
            view->visible = show;
            view->setPlaceholder(show);
            view->resized();
        }
        if (index >= 0)
        {
            const bool juxtaposedMember =
                isLayoutJuxtaposed() || ((isLayoutMixedJuxtaposed() || isLayoutMixedSuperposed()) &&
                                         isJuxtaposedGroup(view));
            // The component itself is hidden only if the view is off, placeholders are not used
            // and the view is juxtaposed. A switched-off view in a superposed group therefore
            // stays visible as a component.
            view->setVisible(show || usePlaceholders || !juxtaposedMember);
        }
        else
        {
            view->setVisible(show || usePlaceholders || !isLayoutJuxtaposed());
        }
    }

    // Sizes are discarded in every layout, even before the early return for superposed views,
    // because they were worked out for the previous set of visible views.
    juxtaposedSizes.clear();
    if (isLayoutSuperposed())
    {
        refreshTabbedContainer();
        containerRefresh(reported, true, true);
        return;
    }
    if (!isLayoutJuxtaposed() && tabbedContainer != nullptr)
        refreshTabbedContainer();
    // Showing or hiding one view changes the space left for its neighbours, so split bars and
    // sizes are redone before the container update, and the refresh then uses -1.
    initSplitBars();
    initJuxtaposedEditorsSizes({});
    updateContainer(true, false);
    containerRefresh(-1, true, true);
}

void EditorContainer::setViewAllBuffersVisible(int index, int visible)
{
    forEachAddressed(index, [&](DralEditor* view) { view->setAllBuffersVisible(visible != 0); });
    containerRefresh(-1, true, true);
}

void EditorContainer::setViewDomainAlignGroup(int index, juce::String name)
{
    if (editors.isEmpty())
        return;
    bool changed = false;
    forEachAddressed(index,
                     [&](DralEditor* view)
                     {
                         // This return leaves only the lambda, so the loop moves on to the next
                         // view. If all addressed views are already in the group, changed stays
                         // false and no update follows.
                         if (view->getDomainAlignGroup() == name)
                             return;
                         view->setDomainAlignGroup(name);
                         changed = true;
                     });
    if (!changed)
        return;
    updateContainer(true, false);
    containerRefresh(-1, true, true);
}

void EditorContainer::setViewHideWhenNotForemost(int index, int value)
{
    const int reported = forEachAddressed(index, [&](DralEditor* view)
                                          { view->setHideWhenNotForemost(value != 0); });
    // The setting is stored on the views in every layout, but the purely juxtaposed layout needs
    // no tab or container refresh for it.
    if (isLayoutJuxtaposed())
        return;
    refreshTabbedContainer();
    containerRefresh(reported, true, true);
}

juce::String EditorContainer::getTabName(int index)
{
    // Gives an empty string without a tabbed container, with fewer than two views, or for an index
    // outside the tab names. The index counts tabs, and unlike in addressed() it is not clamped.
    if (tabbedContainer == nullptr || editors.size() <= 1)
        return {};
    const juce::StringArray names = tabbedContainer->getTabNames();
    return index >= 0 && index < names.size() ? names[index] : juce::String();
}
