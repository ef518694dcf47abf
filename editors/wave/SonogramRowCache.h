#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

// The coloured pixel line of every frame of a sonogram, kept with a copy of the values it
// was made from. When the block comes back shifted by whole frames (a history that grows at
// its head and drops its oldest frame), the lines of the frames that only moved are kept.
// Storage grows with the frame count and the view size only: nothing is allocated per frame.
class SonogramRowCache
{
public:
    // Everything a line depends on besides the frame's own values.
    struct Look
    {
        int across = 0; // pixels across the time axis
        bool vertical = false;
        int size = 0;
        // depthLow: the bottom of the depth, or its span where the colours read only that.
        double viewMin = 0, viewMax = 0, dataMax = 0, depthLow = 0, depthHigh = 0;
        int colourMode = 0;
        float opacity = 1.0f;
        juce::uint32 background = 0, foreground = 0;
        bool operator==(const Look& o) const;
    };

    // Brings the cache in step with the block (frames x size values).
    void sync(const Look& look, const float* values, int frames, int size);
    // The line of frame f; render(out) fills it (across pixels, cleared) when not cached.
    template <typename Render> const juce::PixelARGB* row(int f, Render render)
    {
        const int slot = slotOf[static_cast<size_t>(f)];
        juce::PixelARGB* p = pixels.data() + static_cast<size_t>(slot) * static_cast<size_t>(look.across);
        if (!valid[static_cast<size_t>(slot)])
        {
            std::fill(p, p + look.across, juce::PixelARGB(0, 0, 0, 0));
            render(p);
            valid[static_cast<size_t>(slot)] =
                std::all_of(p, p + look.across, [](juce::PixelARGB c) { return c.getAlpha() == 255; })
                    ? opaqueLine
                    : 1;
            ++rendered;
        }
        return p;
    }
    // The canvas the lines are laid on, w x h, cleared when asked; (0, 0, false) gives it as
    // it is.
    juce::Image& canvas(int w, int h, bool clear = true);
    // Lays a line over the time pixels a0 .. a1 - 1 of the canvas, or of a picture that
    // already holds a background (the line is then blended over it).
    void paste(const juce::PixelARGB* line, int a0, int a1)
    {
        paste(image, image.getBounds(), line, a0, a1, false);
    }
    // The view lies at `area` of the target.
    void paste(juce::Image& target, juce::Rectangle<int> area, const juce::PixelARGB* line, int a0,
               int a1, bool blend);
    // Opaque lines are copied whatever lies under them.
    void paste(juce::Image& target, juce::Rectangle<int> area, int f, const juce::PixelARGB* line,
               int a0, int a1)
    {
        paste(target, area, line, a0, a1, !isOpaque(f));
    }

    int renderedRows() const { return rendered; }
    // Whether the line of frame f (made by row) has no translucent pixel.
    bool isOpaque(int f) const { return valid[static_cast<size_t>(slotOf[static_cast<size_t>(f)])] == opaqueLine; }

private:
    static constexpr char opaqueLine = 2; // valid, every pixel opaque
    void pasteOpaque(const juce::Image::BitmapData& data, const juce::PixelARGB* line, int a0,
                     int a1, int across);

    Look look;
    bool hasLook = false;
    std::vector<float> values;
    int frames = 0;
    std::vector<juce::PixelARGB> pixels;
    std::vector<int> slotOf;
    std::vector<char> valid;
    std::vector<int> spare;
    std::vector<char> used;
    juce::Image image;
    int rendered = 0;
};
