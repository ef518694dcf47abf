/*
 * Supplies what surrounds the drawing of the data: the time-axis mapping, the record's lock, the
 * ruler colours and the layering of a view that may be stacked with others. A paint runs
 * paintLayers first, which refreshes and draws the cached picture, then the editor's own
 * selection, then paintOverlays. Whether the opacity layer belongs to the picture or is filled at
 * each paint follows from paintsOpaqueLayer, and the choice made when the picture was started is
 * kept in pictureOverOpaqueLayer. The container may be null and is tested before use.
 */
#include "editors/wave/SpectraEditorBase.h"
#include "editors/framework/core/DirectCanvas.h"

#include <cmath>

juce::Colour SpectraEditorBase::rainbow(double top, double span, double v, float alpha)
{
    // The hue span as held in single precision.
    double hue = (top - v) * (static_cast<double>(0.78f) / span);
    // A zero span makes the quotient infinite or NaN, which is no hue, so such values fall back to
    // red.
    if (!std::isfinite(hue))
        hue = 0.0;
    return juce::Colour(static_cast<float>(hue), 1.0f, 1.0f, alpha);
}

SpectraEditorBase::SpectraEditorBase(void* object, void* handle, DralEditorListener* l,
                                     DralContainer* c)
    : DralEditor(object, handle, l, c)
{
    brightColour = backgroundColor.brighter(0.2f).withAlpha(0.5f);
    darkColour = backgroundColor.darker(0.2f);
    depthLayerCount = 1;
    if (container != nullptr)
        opacity = container->getOpacity();
}

WaveAxes::IndexAxis SpectraEditorBase::indexAxis()
{
    WaveAxes::IndexAxis a;
    a.length = timeLength();
    a.step = step;
    a.offset = offset;
    // Without a container the zoom, range and transposition keep the defaults of IndexAxis.
    if (container != nullptr)
    {
        a.zoom = container->getZoom();
        a.range = container->getRange();
        a.transposition = container->getTransposition();
    }
    return a;
}

void SpectraEditorBase::lockData(bool really)
{
    _dral_guiInterface* r = getInterface();
    // Both hooks are optional. Callers must pass the same flag to lockData and unlockData, or the
    // record's lock and unlock calls no longer pair up.
    if (really && r != nullptr && r->lock_data != nullptr)
        r->lock_data(dataObject, dataHandle, 0);
}

void SpectraEditorBase::unlockData(bool really)
{
    _dral_guiInterface* r = getInterface();
    if (really && r != nullptr && r->unlock_data != nullptr)
        r->unlock_data(dataObject, dataHandle);
}

void SpectraEditorBase::refreshOutermost()
{
    if (auto* c = getLastInnerEditor()->getContainer())
        c->refresh();
}

void SpectraEditorBase::resetRulerColours()
{
    brightColour = backgroundColor.brighter(0.2f);
    darkColour = backgroundColor.darker(0.2f);
}

void SpectraEditorBase::resized()
{
    // A view without area leaves the cached picture as it is, so it can be reused if the old size
    // comes back.
    if (getWidth() < 1 || getHeight() < 1)
        return;
    if (backgroundImage.isValid() &&
        (backgroundImage.getWidth() != getWidth() || backgroundImage.getHeight() != getHeight()))
    {
        opacityImageDirty = true;
        backgroundImageDirty = true;
    }
    setPlaceholder(visible);
}

void SpectraEditorBase::paintEditorBackground(juce::Graphics& g)
{
    g.fillAll(isSuperposedView() ? backgroundColor.withAlpha(0.0f) : backgroundColor);
}

void SpectraEditorBase::drawInfoBackground(juce::Graphics& g)
{
    g.fillAll(backgroundColor.getFloatAlpha() > opacity ? backgroundColor.withAlpha(opacity)
                                                        : backgroundColor);
    const juce::Rectangle<int> clip = g.getClipBounds();
    const int w = clip.getWidth();
    const int h = clip.getHeight();
    if (vertical())
    {
        g.setColour(darkColour);
        g.drawHorizontalLine(h - 1, 0.0f, static_cast<float>(w));
        g.setColour(brightColour);
        g.drawHorizontalLine(h, 0.0f, static_cast<float>(w));
    }
    else
    {
        g.setColour(darkColour);
        g.drawVerticalLine(w - 1, 0.0f, static_cast<float>(h));
        g.setColour(brightColour);
        g.drawVerticalLine(w, 0.0f, static_cast<float>(h));
    }
}

bool SpectraEditorBase::underOthers()
{
    // Being covered needs a superposed, non-progressive container in which another view is
    // foremost. Such a view skips its opacity layer in paintLayers.
    return container != nullptr && isSuperposedView() && !container->getOpacityProgressive() &&
           container->getIndexOfView(this) != container->getForemost();
}

bool SpectraEditorBase::paintsOpaqueLayer()
{
    return !underOthers() && backgroundColor.isOpaque() && opacity >= 1.0f;
}

juce::Image::PixelFormat SpectraEditorBase::backgroundImageFormat()
{
    return paintsOpaqueLayer() ? juce::Image::RGB : juce::Image::ARGB;
}

juce::Colour SpectraEditorBase::backgroundImageBase()
{
    // Recorded here and not asked again later, because opacity or the foremost view may change
    // while the picture is still in use.
    pictureOverOpaqueLayer = paintsOpaqueLayer();
    return pictureOverOpaqueLayer ? backgroundColor : DralEditor::backgroundImageBase();
}

void SpectraEditorBase::paintLayers(juce::Graphics& g)
{
    // The refresh comes before the test below, since it may replace the picture being tested.
    // During a selection a dirty but valid picture is reused, which keeps each drag step cheap.
    if (!backgroundImage.isValid() || (backgroundImageDirty && !selecting))
        updateBackgroundOffscreens();
    // The opacity layer is one colour: filled, not kept as a picture, or
    // already under the cached one when it is opaque.
    const bool inPicture = backgroundImage.isValid() && backgroundImage.getWidth() == getWidth() &&
                           backgroundImage.getHeight() == getHeight() && pictureOverOpaqueLayer;
    if (!underOthers() && !inPicture)
        paintOpacityBackground(g);
    if (backgroundImage.isValid())
        DirectCanvas::drawImageAt(g, backgroundImage, 0, 0);
}

void SpectraEditorBase::paintOverlays(juce::Graphics& g)
{
    if (container == nullptr)
        return;
    if (!container->isLayoutSuperposed() && container->isForemostSelectionVisible() &&
        container->getIndexOfView(this) == container->getForemost())
    {
        g.setColour(backgroundColor.contrasting(0.2f));
        g.drawRect(getLocalBounds(), 2);
    }
    // Drawn after the frame, so the region selection lies on top of it.
    if (container->doRegionSelection(this))
        drawRegionSelection(g);
}
