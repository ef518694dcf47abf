#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <vector>

// The colours of a sonogram's frames, each kept with a copy of the values it was made from.
// A frame's line is laid as spans (one a bin, or one a pixel line where bins are averaged)
// that fall in the same places for every frame of a look, so a frame keeps one colour a span
// rather than a line of pixels: no more than its own values take, whatever the view's width.
// Frames keep their colours while they lie within the paint's reach. When the block comes
// back shifted by whole frames (a history that grows at its head and drops its oldest
// frame), frames that only moved are not coloured again, whether the last paint showed them
// or not (where frames outnumber pixel lines, the lines show other frames after each new
// one). Nothing is allocated per paint once the storage has grown to what the view reaches.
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

    // One frame's colours, one per span, and whether its line has no translucent pixel.
    struct Line
    {
        const juce::PixelARGB* colours = nullptr;
        bool opaque = false;
    };

    // Begins a paint of the block (frames x look.size values, valid until the paint ends)
    // that asks for frames first .. last.
    void sync(const Look& look, const float* values, int frames, int first, int last);
    // The line of frame f. render(span) colours it anew: span(from, to, colour) for each
    // span, in the order they are laid (later ones over earlier ones), the same places for
    // every frame.
    template <typename Render> Line row(int f, Render render)
    {
        const size_t bytes = static_cast<size_t>(look.size) * sizeof(float);
        const float* source = block + static_cast<size_t>(f) * static_cast<size_t>(look.size);
        const bool within = f >= first && f <= last;
        if (within)
        {
            const int slot = slotOf[static_cast<size_t>(f - first)];
            if (slot >= 0 && std::memcmp(valuesOf(slot), source, bytes) == 0)
                return lineOf(slot);
        }
        made.clear();
        render([this](int from, int to, juce::Colour c) { made.push_back({from, to, c.getPixelARGB()}); });
        ++rendered;
        return keep(within ? f - first : -1, source);
    }
    // The canvas the lines are laid on, w x h, cleared when asked; (0, 0, false) gives it as
    // it is.
    juce::Image& canvas(int w, int h, bool clear = true);
    // Lays a line over the time pixels a0 .. a1 - 1 of the canvas.
    void paste(Line line, int a0, int a1)
    {
        paste(image, image.getBounds(), line.colours, a0, a1, false);
    }
    // The view lies at `area` of the target; a line that is not opaque is blended over what
    // lies there.
    void paste(juce::Image& target, juce::Rectangle<int> area, Line line, int a0, int a1)
    {
        paste(target, area, line.colours, a0, a1, !line.opaque);
    }

    int renderedRows() const { return rendered; }
    // Frames whose colours are kept.
    int keptRows() const { return slots - static_cast<int>(freeSlots.size()); }
    // Bytes held for the kept frames and their map.
    size_t storedBytes() const
    {
        return colours.size() * sizeof(juce::PixelARGB) + values.size() * sizeof(float) +
               opaque.size() + (slotOf.size() + shifted.size()) * sizeof(int);
    }

private:
    struct Span
    {
        int from, to;
        juce::PixelARGB colour;
    };
    // Pixels from .. to - 1 across the line, coloured by span `span` (-1: none, clear).
    struct Run
    {
        int from, to, span;
    };
    Line keep(long at, const float* source);
    bool sameSpans() const;
    void layOut();
    int takeSlot();
    juce::PixelARGB* coloursOf(int slot)
    {
        return colours.data() + static_cast<size_t>(slot) * spanCount;
    }
    float* valuesOf(int slot)
    {
        return values.data() + static_cast<size_t>(slot) * static_cast<size_t>(look.size);
    }
    Line lineOf(int slot)
    {
        return {coloursOf(slot), covered && opaque[static_cast<size_t>(slot)] != 0};
    }
    void paste(juce::Image& target, juce::Rectangle<int> area, const juce::PixelARGB* line, int a0,
               int a1, bool blend);

    Look look;
    bool hasLook = false;
    const float* block = nullptr;
    int frames = 0, first = 0, last = -1;
    // Where the spans fall (from the first frame coloured in this look), as runs of pixels.
    std::vector<Span> spans, made;
    std::vector<Run> runs;
    std::vector<int> owners;   // span laid last on each pixel, while laying out
    std::vector<char> showing; // spans that colour a pixel
    size_t spanCount = 0;
    bool laidOut = false, covered = false;
    // The kept frames' slots by frame - first (-1: none), and the storage of the slots.
    std::vector<int> slotOf, shifted;
    int slots = 0;
    std::vector<juce::PixelARGB> colours, loose;
    std::vector<float> values;
    std::vector<char> opaque;
    std::vector<int> freeSlots;
    juce::Image image;
    int rendered = 0;
};
