#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// A software renderer whose target pixels a paint may reach: where the drawing is only
// moved by whole pixels, at full opacity and clipped by rectangles, a cached picture is
// laid on the target row by row instead of through JUCE's edge tables, which blend every
// pixel by way of strides they cannot know in advance. The pixels are those JUCE's
// drawImageAt gives; a Graphics on any other context draws through JUCE.
class DirectCanvasRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit DirectCanvasRenderer(const juce::Image& target);

    // A fill with a fully transparent colour blends nothing: it is not walked pixel by pixel.
    void fillRect(const juce::Rectangle<int>& r, bool replaceExistingContents) override;

    // Draws an ARGB or RGB image at (x, y) of the current origin, as drawImageAt would.
    // False when the current state is not one the rows can be laid in (nothing drawn).
    bool drawImageAt(const juce::Image& image, int x, int y);

    // Where the pixels of `local` (current coordinates) lie in the target, when every one of
    // them may be written straight: moved by whole pixels, inside the clip and the target.
    bool regionFor(juce::Rectangle<int> local, juce::Image& target, juce::Rectangle<int>& area) const;

private:
    // The clip, in target pixels, when it is made of rectangles and the drawing is only moved
    // by whole pixels; else null.
    const juce::RectangleList<int>* wholePixelClip() const;
};

namespace DirectCanvas
{
// drawImageAt(image, x, y), by rows when g is on a DirectCanvasRenderer that allows it.
void drawImageAt(juce::Graphics& g, const juce::Image& image, int x, int y);
// The target pixels of `local`, when g is on a DirectCanvasRenderer that lets them be written.
bool regionFor(juce::Graphics& g, juce::Rectangle<int> local, juce::Image& target,
               juce::Rectangle<int>& area);

// What the painting through these two took since the process started: pictures laid by
// rows, pictures left to JUCE, and regions given to be written straight. A JUCE change
// that still compiles but keeps the rows from the renderer's state shows here.
struct Roads
{
    std::uint64_t rowPictures = 0;
    std::uint64_t jucePictures = 0;
    std::uint64_t straightRegions = 0;
};
Roads roadsTaken();

// One row: src laid over dst as JUCE blends premultiplied ARGB (an opaque pixel is copied,
// a fully transparent one leaves dst as it is).
void blendRow(juce::PixelARGB* dst, const juce::PixelARGB* src, int width);
void copyRow(juce::PixelARGB* dst, const juce::PixelRGB* src, int width);
} // namespace DirectCanvas
