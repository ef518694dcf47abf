// The display window: the spectrum's container holds it, the history and the strip follow.
#include "box/panel_gui.h"

#include "box/panel_region_scrollbar.h"
#include "editors/framework/container/EditorContainer.h"

void SpectrumGUI::askWindow(const WindowAsk& ask)
{
    EditorContainer* v = vectorContainer.get();
    if (v == nullptr)
        return;
    // Before the data the band axis is not measured: the ask waits for it, after those
    // before it.
    if (!hasVectorData())
    {
        v->holdWindowAsk(ask);
        return;
    }
    WindowAsks asks;
    asks.add(ask);
    const juce::MessageManagerLock lock;
    followWindow(v->showWindowAsks(asks));
}

void SpectrumGUI::followWindow(const WindowAsks::Shown& shown)
{
    EditorContainer* h = historyContainer.get();
    // The whole axis shows the history's whole time too; the strip keeps its region.
    if (shown.whole)
    {
        const double wasMin = h->getDomainMin(), wasMax = h->getDomainMax();
        h->alignEditors(false);
        h->setDefaultZoom(false);
        if (h->getDomainMin() != wasMin || h->getDomainMax() != wasMax)
            h->containerRefresh(-1, true, false);
    }
    if (shown.asked && regionScrollbarVisible && regionScrollbar != nullptr &&
        regionScrollbar->getScrollbar() != nullptr)
        regionScrollbar->getScrollbar()->setSelection(shown.lastAsked.min, shown.lastAsked.max);
    historyFollowsDomain();
}

void SpectrumGUI::showWindowAfterChanges(bool extentChanged)
{
    const TrackSnapshotScope scope(copies());
    EditorContainer* v = vectorContainer.get();
    if (v == nullptr)
        return;
    // On a new extent the views show a region marked in the strip, or, when no window was
    // asked, all of it, however it came (new data, a new shape, a view hidden).
    const WindowBounds extent{v->getRangeMin(), v->getRangeMax()};
    const bool newExtent = extentChanged || extent != extentFollowed;
    extentFollowed = extent;
    WindowBounds shown{v->getDomainMin(), v->getDomainMax()};
    if (!isRegionScrollbarSelectionEmpty())
        shown = {getRegionScrollbarSelectionMin(), getRegionScrollbarSelectionMax()};
    else if (v->getAutoDomainBounds() == 1)
        shown = extent;
    if (newExtent && shown.min != shown.max &&
        (shown.min != v->getDomainMin() || shown.max != v->getDomainMax()))
    {
        const juce::MessageManagerLock lock;
        v->setDomainBounds(shown.min, shown.max);
        notifyEditorContainerListeners();
    }
    // Windows asked before the data are shown on it as if asked now.
    if (v->holdsWindowAsks() && hasVectorData())
    {
        const juce::MessageManagerLock lock;
        followWindow(v->showHeldWindowAsks());
    }
}
