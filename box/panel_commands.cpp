// The display window.
#include "box/panel_gui.h"

#include "box/panel_region_scrollbar.h"
#include "editors/framework/container/EditorContainer.h"

#include <algorithm>
#include <cstring>

namespace
{

bool is(const char* word, const char* name)
{
    return word != nullptr && std::strcmp(word, name) == 0;
}

} // namespace

int SpectrumGUI::setDisplayWindow(const char* property, long count, const double* values,
                                  double* min, double* max)
{
    EditorContainer* v = vectorContainer.get();
    EditorContainer* h = historyContainer.get();
    auto report = [&]()
    {
        if (min != nullptr)
            *min = v->getDomainMin();
        if (max != nullptr)
            *max = v->getDomainMax();
    };
    // The container would give any other window up to the whole extent at
    // its next change; the refresh keeps it instead.
    auto hold = [&]()
    {
        v->setAutoDomainBoundsFlag(v->getDomainMin() == v->getRangeMin() &&
                                           v->getDomainMax() == v->getRangeMax()
                                       ? 1
                                       : 0);
    };
    auto followRegion = [&]()
    {
        if (regionScrollbarVisible && regionScrollbar != nullptr &&
            regionScrollbar->getScrollbar() != nullptr)
            regionScrollbar->getScrollbar()->setSelection(v->getDomainMin(), v->getDomainMax());
    };
    if (is(property, "min") || is(property, "max") || is(property, "bounds"))
    {
        if (count < 1)
            return -1;
        const double curMin = static_cast<float>(v->getDomainMin());
        const double curMax = static_cast<float>(v->getDomainMax());
        double lo = values[0];
        double hi = curMax;
        if (is(property, "min"))
            hi = count >= 2 ? lo + values[1] : curMax; // the second value is a width
        else if (is(property, "max"))
        {
            lo = curMin;
            hi = values[0];
        }
        else if (count >= 2)
            hi = values[1];
        const juce::MessageManagerLock lock;
        // Both ends within 0 .. the range maximum: a window wholly past either
        // end would come out reversed, and the region strip with it.
        const double rangeMax = std::max(v->getRangeMax(), 0.0);
        const double top = std::max(std::min(std::max(lo, hi), rangeMax), 0.0);
        const double bottom = std::min(std::max(std::min(lo, hi), 0.0), top);
        v->setDomainBounds(bottom, top);
        followRegion();
        hold();
        historyFollowsDomain();
        report();
        return 1;
    }
    if (is(property, "center") || is(property, "range"))
    {
        if (count < 1)
            return -1;
        const bool center = is(property, "center");
        const double c = center ? values[0] : -1.0;
        // Widths are taken as 32-bit floats; -1 keeps the present one.
        const double r =
            center ? (count >= 2 ? static_cast<double>(static_cast<float>(values[1])) : -1.0)
                   : static_cast<double>(static_cast<float>(values[0]));
        const juce::MessageManagerLock lock;
        // The window may reach past the data: the history shows the same bands, blank
        // where the spectrum has none.
        v->setDomainCenter(c, r);
        followRegion();
        hold();
        historyFollowsDomain();
        report();
        return 1;
    }
    if (is(property, "reset"))
    {
        if (listener != nullptr)
            listener->setDisplayWindow(0.0, 0.0);
        const juce::MessageManagerLock lock;
        for (EditorContainer* c : {v, h})
        {
            const double wasMin = c->getDomainMin(), wasMax = c->getDomainMax();
            c->alignEditors(false);
            c->setDefaultZoom(false);
            // The realignment moved the window already: the views show the whole extent.
            if (c->getDomainMin() != wasMin || c->getDomainMax() != wasMax)
                c->containerRefresh(-1, true, false);
        }
        v->setAutoDomainBoundsFlag(1);
        historyFollowsDomain();
        report();
        return 1;
    }
    return 0;
}
