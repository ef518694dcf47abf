#pragma once

#include "editors/framework/core/DralEditor.h"
#include "editors/wave/WaveAxes.h"

// What the sonogram and traces editors share: frames along the container's time axis (y
// in a vertical container), cached background and opacity layers, the range-ruler band.
class SpectraEditorBase : public DralEditor
{
public:
    SpectraEditorBase(void* dataObject, void* dataHandle, DralEditorListener* listener,
                      DralContainer* container);

    void resized() override;
    void paintEditorBackground(juce::Graphics& g) override;
    void drawInfoBackground(juce::Graphics& g) override;
    double editorGetInvXIndex(double pixel) override { return indexAxis().indexAt(pixel); }
    int editorGetXFromIndex(double index) { return indexAxis().pixel(index); }

    // Pixel along the time axis of a domain value, and back. Pixels are held
    // where JUCE's drawing reaches: far views draw off the image, not at INT_MAX.
    int timePixel(double value)
    {
        return DralUtilities::limitPixel(vertical() ? editorGetY(value) : editorGetX(value));
    }
    double timeValue(double pixel)
    {
        return vertical() ? editorGetInvY(pixel) : editorGetInvX(pixel);
    }
    // Pixel across the time axis of a value, and back.
    int valuePixel(double value)
    {
        return DralUtilities::limitPixel(vertical() ? editorGetX(value) : editorGetY(value));
    }
    double valueAt(double pixel) { return vertical() ? editorGetInvX(pixel) : editorGetInvY(pixel); }

    // Whether paint starts with an opaque layer over the whole view (the
    // opacity layer of a view not under others), so that nothing under it shows.
    bool paintsOpaqueLayer();
    // Whether paint covers every pixel with opaque colours whatever lies under the view.
    virtual bool paintsEveryPixel() { return false; }
    // The opaque opacity layer goes into the cached picture, which then
    // covers the view alone.
    juce::Colour backgroundImageBase() override;
    // Over the opaque layer the picture has no alpha to keep.
    juce::Image::PixelFormat backgroundImageFormat() override;

    // The rainbow of the depth range: hue 0 (red) at top, 0.78 at top - span.
    static juce::Colour rainbow(double top, double span, double v, float alpha);

protected:
    bool vertical() { return container != nullptr && container->isVertical(); }
    bool underOthers();
    int along(int x, int y) { return vertical() ? y : x; }
    // Length of the time axis in pixels.
    int timeLength() { return vertical() ? getHeight() : getWidth(); }
    WaveAxes::IndexAxis indexAxis();
    // The record's lock, taken only when asked for.
    void lockData(bool really);
    void unlockData(bool really);
    void refreshOutermost();
    void resetRulerColours();
    // Steps of paint before the selection: the cached layers brought up to date and drawn.
    void paintLayers(juce::Graphics& g);
    // Steps of paint after it: the foremost frame and the region selection.
    void paintOverlays(juce::Graphics& g);

    juce::Colour brightColour, darkColour;
    // The cached picture was started from the opaque opacity layer.
    bool pictureOverOpaqueLayer = false;
};
