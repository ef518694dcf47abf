#include "editors/framework/container/EditorContainer.h"

#include "editors/framework/widgets/EditorRangeRuler.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "editors/framework/container/EditorContainerWidgets.h"

#include <cmath>
#include <map>

namespace
{
// The layout is computed for a horizontal box; a vertical container turns every rectangle
// a quarter turn: (x, y, w, h) of the W' = H, H' = W box lands at (W - (y + h), x, h, w).
struct Placer
{
    bool vertical;
    int W;

    juce::Rectangle<int> map(int x, int y, int w, int h) const
    {
        if (!vertical)
            return {x, y, w, h};
        return {W - (y + h), x, h, w};
    }
    void place(juce::Component* c, int x, int y, int w, int h) const
    {
        if (c != nullptr)
            c->setBounds(map(x, y, w, h));
    }
};
} // namespace

// ---------------------------------------------------------------- painting

void EditorContainer::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColor);
}

bool EditorContainer::clearOffscreen(juce::Image& image, bool enabled)
{
    if (getWidth() <= 0 || getHeight() <= 0 || !enabled)
        return false;
    const juce::MessageManagerLock lock;
    const int w = static_cast<int>(static_cast<float>(getWidth()) * offscreenScale);
    const int h = static_cast<int>(static_cast<float>(getHeight()) * offscreenScale);
    if (image.isNull() || image.getWidth() != w || image.getHeight() != h)
        image = juce::Image(juce::Image::ARGB, juce::jmax(1, w), juce::jmax(1, h), true);
    image.clear(image.getBounds(), juce::Colours::transparentWhite);
    return true;
}

void EditorContainer::initCursorOffscreen()
{
    clearOffscreen(cursorOffscreen, cursorOffscreenEnabled);
}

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
            r = r.translated(tabbedContainer->getX(), tabbedContainer->getY());
            if (DralEditor* front = foremostView())
                frontOpaque = front->isOpaque();
        }
        g.reduceClipRegion(
            r.toFloat().transformedBy(juce::AffineTransform::scale(offscreenScale)).toNearestInt());
        if (!frontOpaque)
            view->drawHighlight(g, offscreenScale);
    }
}

void EditorContainer::setColorShades(juce::Colour c)
{
    backgroundColor = c;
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

EditorContainer::Margins EditorContainer::margins() const
{
    Margins m{};
    m.T = toolbarExtent();
    m.toolbarShown = toolbarCounts();
    m.chooserShown = indexChooserCounts();
    m.rr = rangeRulerVisible ? rangeRulerSize : 0;
    m.sb = domainScrollbarVisible ? domainScrollbarSize : 0;
    m.dTop = domainRulerVisible && domainRulerOnTop ? domainRulerSize : 0;
    m.dBottom = domainRulerVisible && !domainRulerOnTop ? domainRulerSize : 0;
    m.toolbarSide = toolbarPosition;
    m.chooserSide = indexChooserPosition;
    m.chooserSize = indexChooserSize;
    return m;
}

void EditorContainer::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    const bool vertical = isVertical();
    const Placer placer{vertical, W};
    // The horizontal box in which everything is computed.
    const int bw = vertical ? H : W;
    const int bh = vertical ? W : H;

    // A chooser to show is made first, so that every inset below counts it.
    if (indexChooserVisible && indexChooser == nullptr && ensureIndexChooser())
        addAndMakeVisible(indexChooser.get());

    const Margins m = margins();
    const int left = m.rr + m.Tb(2) + m.I(2);
    const int right = m.Tb(3) + m.I(3);
    const int bottom = m.Tb(1) + m.I(1);
    const int top = m.Tb(0) + m.I(0);
    const int cx = left;
    const int cy = top + m.dTop;
    const int cw = bw - left - right;
    const int ch = bh - cy - bottom - m.sb - m.dBottom;

    if (m.chooserShown)
    {
        const int s = indexChooserSize;
        switch (indexChooserPosition)
        {
        case DralTypes::position_top:
            placer.place(indexChooser.get(), 0, 0, bw, s);
            break;
        case DralTypes::position_bottom:
            placer.place(indexChooser.get(), 0, bh - s, bw, s);
            break;
        case DralTypes::position_left:
            placer.place(indexChooser.get(), 0, 0, s, bh);
            break;
        case DralTypes::position_right:
            placer.place(indexChooser.get(), bw - s, 0, s, bh);
            break;
        default:
            indexChooser->setBounds(0, 0, 0, 0);
            break;
        }
    }

    // Buffers editor of the buffer chooser.
    if (buffersSummaryVisible && buffersSummaryEditor != nullptr)
        placer.place(buffersSummaryEditor.getComponent(), m.I(2), m.I(0), bw - m.I(2) - m.I(3),
                     bh - m.I(0) - m.I(1));
    else if (buffersInfoVisible && buffersInfoEditor != nullptr)
        placer.place(buffersInfoEditor.getComponent(), m.I(2), m.I(0), bw - m.I(2) - m.I(3),
                     bh - m.I(0) - m.I(1) - (vertical ? 0 : 1));

    if (m.toolbarShown)
    {
        if (toolbar == nullptr)
        {
            toolbar.reset(createEditorToolbar(this, true));
            placeToolbarRelative();
            addAndMakeVisible(toolbar.get());
        }
        switch (toolbarPosition)
        {
        case DralTypes::position_top:
            placer.place(toolbar.get(), m.rr + m.I(2), m.I(0), bw - m.rr - m.I(2) - m.I(3), m.T);
            break;
        case DralTypes::position_bottom:
            placer.place(toolbar.get(), m.rr + m.I(2), bh - m.T - m.I(1),
                         bw - m.rr - m.I(2) - m.I(3), m.T);
            break;
        case DralTypes::position_left:
            placer.place(toolbar.get(), m.I(2), m.I(0), m.T, bh - m.I(0) - m.I(1));
            break;
        case DralTypes::position_right:
        default:
            placer.place(toolbar.get(), bw - m.T - m.I(3), m.I(0), m.T, bh - m.I(0) - m.I(1));
            break;
        }
    }

    if (rangeRulerVisible)
    {
        if (rangeRuler == nullptr)
        {
            rangeRuler.reset(createRangeRuler(this));
            addAndMakeVisible(rangeRuler.get());
        }
        placer.place(rangeRuler.get(), m.Tb(2) + m.I(2), m.I(0), rangeRulerSize,
                     bh - m.I(0) - m.I(1));
    }

    if (domainScrollbarVisible)
    {
        if (domainScrollbar == nullptr)
        {
            domainScrollbar.reset(createEditorDomainScrollbar(this, vertical));
            domainScrollbar->updateToListeners(false);
            addAndMakeVisible(domainScrollbar.get());
        }
        placer.place(domainScrollbar.get(), left, bh - bottom - domainScrollbarSize, cw,
                     domainScrollbarSize);
    }

    if (domainRulerVisible)
    {
        if (domainRuler == nullptr)
        {
            domainRuler.reset(createEditorDomainRuler(this));
            addAndMakeVisible(domainRuler.get());
            addEditorContainerListener(domainRuler.get());
        }
        if (domainRulerOnTop)
            placer.place(domainRuler.get(), left, top, cw, domainRulerSize);
        else
            placer.place(domainRuler.get(), left, bh - bottom - m.sb - domainRulerSize, cw,
                         domainRulerSize);
    }

    if (layout != DralTypes::layout_superposed &&
        (juxtaposedSizes.isEmpty() || domainRulerVisible || m.toolbarShown ||
         domainScrollbarVisible || m.chooserShown))
        initJuxtaposedEditorsSizes(requestedJuxtaposedSizes.isEmpty() ? juxtaposedSizes
                                                                      : requestedJuxtaposedSizes);

    const int gap = splitVisible ? splitSize : 0;
    auto f = [this](int k)
    { return k >= 0 && k < juxtaposedSizes.size() ? double(juxtaposedSizes[k]) : 0.0; };
    // Rectangles of the members in the horizontal box, for the split bars.
    std::map<juce::Component*, juce::Rectangle<int>> boxRects;
    auto placeMember = [&](juce::Component* c, int x, int y, int w, int h)
    {
        boxRects[c] = {x, y, w, h};
        placer.place(c, x, y, w, h);
    };
    // Stacks the juxtaposed group's views in bands k (from y down) up to the limit.
    auto stackJuxtaposed = [&](int k, double y, int limit)
    {
        for (DralEditor* view : editors)
        {
            if (!isJuxtaposedGroup(view) || k >= limit)
                continue;
            const int band = static_cast<int>(f(k) * bh);
            placeMember(view, cx, static_cast<int>(y), cw, band);
            y += band + gap;
            ++k;
        }
    };

    switch (layout)
    {
    case DralTypes::layout_superposed:
        if (tabbedContainer != nullptr)
        {
            placer.place(tabbedContainer.get(), cx, cy, cw, ch);
            tabbedContainer->resized();
        }
        break;
    case DralTypes::layout_juxtaposed:
    {
        double y = cy;
        for (int i = 0; i < editors.size(); ++i)
        {
            DralEditor* view = editors.getUnchecked(i);
            const double band = f(i) * bh;
            const int before = view->getHeight();
            placeMember(view, cx, static_cast<int>(y), cw, static_cast<int>(band));
            if (!vertical && view->getHeight() != before)
            {
                view->setRedrawPending(true);
                view->objectChanged(DralTypes::change_other);
            }
            if (band > 0.0)
                y += band + gap;
        }
        break;
    }
    case DralTypes::layout_mixed_juxtaposed:
    {
        const int superposed = getNumSuperposedEditors();
        const int j = editors.size() - superposed;
        int k = 0;
        double y = cy;
        if (j == 0)
        {
            if (tabbedContainer != nullptr)
                placeMember(tabbedContainer.get(), cx, cy, cw, ch);
        }
        else if (superposed > 0 && tabbedContainer != nullptr)
        {
            placeMember(tabbedContainer.get(), cx, cy, cw, static_cast<int>(f(0) * bh));
            y = cy + f(0) * bh + gap;
            k = 1;
        }
        stackJuxtaposed(k, y, j + (superposed > 0 ? 1 : 0));
        break;
    }
    case DralTypes::layout_mixed_superposed:
    {
        if (tabbedContainer != nullptr)
            placer.place(tabbedContainer.get(), cx, cy, cw, ch);
        stackJuxtaposed(0, 0.0, editors.size() - getNumSuperposedEditors());
        break;
    }
    default:
        break;
    }

    if (layout != DralTypes::layout_superposed && splitVisible)
        for (auto& bar : splitBars)
        {
            auto it = boxRects.find(bar->getFirst());
            if (it != boxRects.end())
                placer.place(bar.get(), cx, it->second.getBottom(), cw, gap);
        }

    initCursorOffscreen();
    initHighlightOffscreen();
    containerRefresh(-1, false, false);
}

// ---------------------------------------------------------------- foremost view

void EditorContainer::deactivateView(int index)
{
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
    return view->isViewVisible() && !(view->getHideWhenNotForemost() && !view->isForemostView());
}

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
        DralEditor* v = editors.getUnchecked(juce::jmin(view, editors.size() - 1));
        if (!isShown(v))
            return;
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
    if (viewBoundsAligned == 1)
        unionViewBounds();
    if (autoDomainBounds == 1 && alignEditors(false))
        notifyEditorContainerListeners();
}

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

int EditorContainer::getIndexOfView(juce::Component* c)
{
    for (int i = 0; i < editors.size(); ++i)
        if (editors.getUnchecked(i) == c)
            return i;
    return -1;
}

DralEditor* EditorContainer::getFirstSuperposedEditor()
{
    for (int i = editors.size(); --i >= 0;)
        if (isSuperposedGroup(editors.getUnchecked(i)))
            return editors.getUnchecked(i);
    return nullptr;
}
