#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/container/EditorContainerWidgets.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"

// ---------------------------------------------------------------- addressing

juce::Array<DralEditor*> EditorContainer::addressed(int index, int& reported)
{
    reported = index;
    if (index < 0)
        return editors;
    const int n = editors.size();
    reported = juce::jmin(index, n - 1);
    if (n == 0)
        return {};
    return {editors.getUnchecked(reported)};
}

namespace
{
// The start values of the value-bounds union, as the alignment has always used them.
constexpr double unionStartMin = 2147483647.0;
constexpr double unionStartMax = -2147483647.0;
} // namespace

// ---------------------------------------------------------------- colours and look

void EditorContainer::setViewForegroundColor(int index, juce::Colour c)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setForegroundColor(c);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewBackgroundColor(int index, juce::Colour c)
{
    const int n = editors.size();
    if (n == 0)
        return;
    int reported = 0;
    const auto views = addressed(index, reported);
    if (index < 0 && regionSelectionColorAuto)
        regionSelectionColor = backgroundColor.getBrightness() >= 0.8f
                                   ? backgroundColor.darker(0.4f)
                                   : backgroundColor.brighter(0.4f);
    for (DralEditor* view : views)
        view->setBackgroundColor(c);
    if (isLayoutSuperposed())
    {
        if (tabbedContainer != nullptr)
            tabbedContainer->backgroundChanged(reported, c);
    }
    else if ((isLayoutMixedJuxtaposed() || isLayoutMixedSuperposed()) && reported >= 0 &&
             reported < n && isSuperposedGroup(editors.getUnchecked(reported)) &&
             tabbedContainer != nullptr)
    {
        tabbedContainer->backgroundChanged(tabIndexOf(editors.getUnchecked(reported)), c);
    }
    containerRefresh(reported, true, true);
    repaint();
}

void EditorContainer::setViewStaveColor(int index, juce::Colour c)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setStaveColor(c);
    containerRefresh(reported, true, true);
    repaint();
}

void EditorContainer::setViewHighlightColor(int index, juce::Colour c)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->highlightColor = c;
    initHighlightOffscreen();
    containerRefresh(reported, true, true);
    repaint();
}

void EditorContainer::setViewHighlightMode(int index, juce::String mode)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setHighlightMode(mode == "index" ? 0 : 1);
    initHighlightOffscreen();
    containerRefresh(reported, true, true);
    repaint();
}

void EditorContainer::setViewColorMode(int index, juce::StringArray words)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setColorMode(words);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewColorPattern(int index, juce::Array<juce::Colour> colours,
                                          juce::StringArray names)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setColorPattern(colours, names);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewColorGradientBounds(int index, juce::Colour from, juce::Colour to)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setColorGradientBounds(from, to);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewForegroundColorGradient(int index, bool gradient)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setForegroundColorGradient(gradient);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewOpacity(int index, float value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setViewOpacity(value);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewBuffersOpacity(int index, float value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setBuffersOpacity(juce::jlimit(0.0f, 1.0f, value));
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewForemost(int index, int value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setViewForemost(value);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewLayout(int index, juce::String viewLayout)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setViewLayout(viewLayout);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewMixedLayoutGroup(int index, juce::String group)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setMixedLayoutGroup(group);
    initSplitBars();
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
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setViewOrientation(o);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewShape(int index, juce::String shape)
{
    int reported = 0;
    bool changed = false;
    for (DralEditor* view : addressed(index, reported))
        changed = view->setShape(shape) || changed;
    if (!changed)
        return;
    updateContainer(false, true);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewMode(int index, juce::String mode)
{
    int reported = 0;
    bool changed = false;
    for (DralEditor* view : addressed(index, reported))
        changed = view->setMode(mode) || changed;
    if (!changed)
        return;
    updateContainer(false, true);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewLineThickness(int index, int value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setLineThickness(value);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewPointDiameter(int index, double value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setPointDiameter(value);
    containerRefresh(reported, true, false);
}

// ---------------------------------------------------------------- buffers and indexes

void EditorContainer::redrawViewCompletely(DralEditor* view)
{
    view->refreshWalk();
}

void EditorContainer::setViewForemostVisibleBuffer(int index, int buffer)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
    {
        // A record that cannot count its buffers offers none to bring forward.
        _dral_guiInterface* record = view->getInterface();
        const int m = record != nullptr && record->get_num_buffers != nullptr
                          ? record->get_num_buffers(view->getDataObject(), view->getDataHandle())
                          : 0;
        view->setForemostVisibleBuffer(buffer >= m ? m - 1 : (buffer < 0 ? -1 : buffer));
        redrawViewCompletely(view);
    }
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewVisibleBufferIndices(int index, bool all, juce::Array<int> list)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setVisibleBufferIndices(all, list);
    updateContainer(false, true);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewInactiveBufferIndices(int index, bool all, juce::Array<int> list)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setInactiveBufferIndices(all, list);
    updateContainer(false, true);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewVisibleIndexes(int index, bool all, juce::Array<int> list)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setVisibleIndexes(all, list);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewWeights(int index, juce::Array<double> values)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setWeights(values);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewHighlightedIndexes(int index, juce::Array<int> list, int mode)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setHighlightedIndexes(list, mode);
    initHighlightOffscreen();
}

// ---------------------------------------------------------------- parameters

void EditorContainer::setViewParameterColumnNames(int index, juce::StringArray names,
                                                  juce::Array<int> columns)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setParameterColumnNames(names, columns);
    updateContainer(false, true);
    initHighlightOffscreen();
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewParameterColumn(int index, juce::String name, int column,
                                             juce::String kind)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setParameterColumn(name, column, kind);
    updateContainer(false, zoom != 1.0 || rangeMin != 0.0);
    initHighlightOffscreen();
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewParameterDefault(int index, juce::String name, double value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setParameterDefault(name, value);
    updateContainer(false, true);
    initHighlightOffscreen();
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewParameterDataRange(int index, int column, juce::String name, double lo,
                                                double hi)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setParameterDataRange(column, name, lo, hi);
    updateContainer(false, true);
    initHighlightOffscreen();
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewParameterDisplayRange(int index, int column, juce::String name,
                                                   double lo, double hi)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setParameterDisplayRange(column, name, lo, hi);
    updateContainer(false, true);
    initHighlightOffscreen();
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewParameterAutoDisplayRange(int index, int column, juce::String name,
                                                       DralTypes::param_autorange_mode mode)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setParameterAutoDisplayRange(column, name, mode);
    updateContainer(false, true);
    containerRefresh(reported, true, false);
}

// ---------------------------------------------------------------- links and selection

void EditorContainer::setViewLinkedViewIndex(int index, int linked)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setLinkedViewIndex(linked);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewLinkedViewName(int index, juce::String name)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setLinkedViewName(name);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewSelection(int index, juce::Array<int> selection, bool notify)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setSelection(selection, notify);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewSelection(int index, juce::Array<int> selection, bool notify,
                                       juce::String name)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setSelection(selection, notify, name);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewSelectionBounds(int index, double from, double to)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setSelectionBounds(from, to);
    containerRefresh(reported, true, false);
}

// ---------------------------------------------------------------- step and offset

void EditorContainer::setViewStep(int index, double value)
{
    const bool keep = domainMin != rangeMin || domainMax != rangeMax;
    if (index >= 0)
    {
        if (editors.isEmpty())
            return;
        DralEditor* view = editors.getUnchecked(juce::jmin(index, editors.size() - 1));
        if (view->step == value)
            return;
        view->setStep(value);
    }
    else
    {
        for (DralEditor* view : editors)
            view->setStep(value);
    }
    updateContainer(false, keep);
    containerRefresh(-1, true, false);
}

void EditorContainer::setViewOffset(int index, double value)
{
    const bool keep = domainMin != rangeMin || domainMax != rangeMax;
    if (index >= 0)
    {
        if (editors.isEmpty())
            return;
        DralEditor* view = editors.getUnchecked(juce::jmin(index, editors.size() - 1));
        if (view->offset == value)
            return;
        view->setOffset(value);
    }
    else
    {
        for (DralEditor* view : editors)
            view->setOffset(value);
    }
    updateContainer(false, keep);
    containerRefresh(-1, true, false);
}

// ---------------------------------------------------------------- value bounds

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
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setViewMin(value);
    valueBoundsChanged(reported, true);
}

void EditorContainer::setViewMax(int index, double value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setViewMax(value);
    valueBoundsChanged(reported, true);
}

void EditorContainer::setViewBounds(int index, double a, double b)
{
    const double lo = juce::jmin(a, b);
    const double hi = a == b ? a + 1.0 : juce::jmax(a, b);
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setViewBounds(lo, hi);
    valueBoundsChanged(reported, true);
}

void EditorContainer::setViewBoundsToContent(int index)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setViewBoundsToContent();
    valueBoundsChanged(reported, true);
}

void EditorContainer::setViewBoundsDefault(int index)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setViewBoundsDefault();
    valueBoundsChanged(reported, false);
}

void EditorContainer::setAlignViewBounds(int value)
{
    viewBoundsAligned = value;
    if (value == 1)
        unionViewBounds();
    containerRefresh(-1, true, true);
}

void EditorContainer::viewBoundsToContent(int index)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setViewBoundsToContent();
    initHighlightOffscreen();
}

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
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
    {
        view->setViewAutoBounds(mode);
        if (l != nullptr && !view->getAutoBoundsListeners().contains(l))
            view->addAutoBoundsListener(l);
    }
    containerRefresh(-1, true, true);
}

void EditorContainer::setAutoDomainBounds(int value)
{
    autoDomainBounds = value;
    if (value != 0)
        alignEditors(false);
}

// ---------------------------------------------------------------- drawing options

void EditorContainer::setViewDepth(int index, juce::Array<double> values)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setDepth(values);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewDrawMean(int index, bool value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setDrawMean(value);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewFontSize(int index, int size)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setFontSize(size);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewFontStyle(int index, juce::Font::FontStyleFlags style)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setFontStyle(style);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewDrawNames(int index, bool value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setDrawNames(value);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewDrawViewName(int index, bool value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setDrawViewName(value);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewDrawDomainBounds(int index, bool value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setDrawViewDomainBounds(value);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewDrawBounds(int index, bool value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setDrawViewBounds(value);
    containerRefresh(reported, true, false);
}

void EditorContainer::setViewHeaderVisible(int index, DralTypes::header_visibility v)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setHeaderVisible(v);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewHeaderFontStyle(int index, juce::Font::FontStyleFlags style)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setHeaderFontStyle(style);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewHeaderBackgroundColor(int index, juce::Colour c)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setHeaderBackgroundColor(c);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewHeaderForegroundColor(int index, juce::Colour c)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setHeaderForegroundColor(c);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewHeaderBorderColor(int index, juce::Colour c)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setHeaderBorderColor(c);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewGridVisible(int index, int visible)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setGridVisible(visible == 1);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewGridColor(int index, juce::Colour c)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setGridColor(c);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewValues(int index, int count, EditorAtom* atoms)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setViewValues(count, atoms);
    containerRefresh(reported, true, true);
}

void EditorContainer::addViewValues(int index, int count, EditorAtom* atoms)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->addViewValues(count, atoms);
    containerRefresh(reported, true, true);
}

void EditorContainer::deleteViewValues(int index, int count, EditorAtom* atoms)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->deleteViewValues(count, atoms);
    containerRefresh(reported, true, true);
}

void EditorContainer::setViewScrollbarsVisible(int index, bool visible)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setScrollbarsVisible(visible);
}

void EditorContainer::setViewToolbarVisible(int index, DralTypes::toolbar_visibility v)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setToolbarVisible(v);
}

// ---------------------------------------------------------------- visibility and groups

void EditorContainer::setViewVisible(int index, int visible)
{
    const bool show = visible != 0;
    int reported = 0;
    const auto views = addressed(index, reported);
    for (DralEditor* view : views)
    {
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
            view->setVisible(show || usePlaceholders || !juxtaposedMember);
        }
        else
        {
            view->setVisible(show || usePlaceholders || !isLayoutJuxtaposed());
        }
    }

    juxtaposedSizes.clear();
    if (isLayoutSuperposed())
    {
        refreshTabbedContainer();
        containerRefresh(reported, true, true);
        return;
    }
    if (!isLayoutJuxtaposed() && tabbedContainer != nullptr)
        refreshTabbedContainer();
    initSplitBars();
    initJuxtaposedEditorsSizes({});
    updateContainer(true, false);
    containerRefresh(-1, true, true);
}

void EditorContainer::setViewAllBuffersVisible(int index, int visible)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setAllBuffersVisible(visible != 0);
    containerRefresh(-1, true, true);
}

void EditorContainer::setViewDomainAlignGroup(int index, juce::String name)
{
    if (editors.isEmpty())
        return;
    int reported = 0;
    bool changed = false;
    for (DralEditor* view : addressed(index, reported))
        if (view->getDomainAlignGroup() != name)
        {
            view->setDomainAlignGroup(name);
            changed = true;
        }
    if (!changed)
        return;
    updateContainer(true, false);
    containerRefresh(-1, true, true);
}

void EditorContainer::setViewHideWhenNotForemost(int index, int value)
{
    int reported = 0;
    for (DralEditor* view : addressed(index, reported))
        view->setHideWhenNotForemost(value != 0);
    if (isLayoutJuxtaposed())
        return;
    refreshTabbedContainer();
    containerRefresh(reported, true, true);
}

juce::String EditorContainer::getTabName(int index)
{
    if (tabbedContainer == nullptr || editors.size() <= 1)
        return {};
    const juce::StringArray names = tabbedContainer->getTabNames();
    return index >= 0 && index < names.size() ? names[index] : juce::String();
}
