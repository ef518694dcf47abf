#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scatterplot
{
// What one drawn node or marker looks like apart from its colours and its place: a few whole
// numbers to which the drawing code gives meaning.
struct Look
{
    std::int32_t kind = 0;
    std::int32_t a = 0, b = 0, c = 0, d = 0, e = 0;

    bool operator==(const Look& o) const
    {
        return kind == o.kind && a == o.a && b == o.b && c == o.c && d == o.d && e == o.e;
    }
};

// Node looks drawn once as coverage masks (one or two colour channels, drawn in white) and
// stamped in each node's own colours into a layer, which then goes over the target in one
// image draw. Drawing a path costs its edge table and allocations on every node; a stamp is a
// few dozen pixel blends. Stamps sit on whole pixels, as node boxes and markers do.
//
// The cache is bounded in looks and in bytes and starts afresh when either is reached. Once it
// holds the looks of a frame, drawing that frame again allocates nothing here.
class NodeStamps
{
public:
    static constexpr int maxLooks = 4096;
    static constexpr std::size_t maxBytes = std::size_t{4} << 20;
    // Looks wider or higher than this are drawn as paths.
    static constexpr int maxSide = 64;

    struct Stamp
    {
        Look look;
        juce::Rectangle<int> area; // inked pixels, relative to the anchor
        int channels = 0;
        std::size_t offset = 0; // of the coverage in the arena, channels interleaved
    };

    // Starts a pass over g that stamps inside reach (in g's coordinates) at most. False when g
    // cannot take stamps (a vector device or a scaled context): the caller draws paths.
    bool begin(juce::Graphics& g, juce::Rectangle<int> reach);

    // A stamp found or added stays valid until the next add.
    const Stamp* find(const Look& look) const;

    // Draws a new look: paint(g, channel) draws each channel with the anchor at (0, 0), inside
    // bounds, in white or another opaque colour (only the coverage is kept). Null when bounds
    // exceed maxSide.
    template <typename Paint>
    const Stamp* add(const Look& look, juce::Rectangle<int> bounds, int channels, Paint&& paint)
    {
        if (!prepareMask(bounds, channels))
            return nullptr;
        {
            juce::Graphics g(scratch);
            for (int k = 0; k < channels; ++k)
            {
                const juce::Graphics::ScopedSaveState state(g);
                g.reduceClipRegion(0, k * bounds.getHeight(), bounds.getWidth(),
                                   bounds.getHeight());
                g.setOrigin(-bounds.getX(), k * bounds.getHeight() - bounds.getY());
                g.setColour(juce::Colours::white);
                paint(g, k);
            }
        }
        return store(look, bounds, channels);
    }

    // Stamps at anchor in c0 (and c1 for the second channel). False when the stamp reaches
    // past the layer inside the clip: the caller flushes and draws that one as paths.
    bool put(const Stamp& stamp, juce::Point<int> anchor, juce::Colour c0, juce::Colour c1);

    // Draws what the layer holds over g and empties the layer.
    void flush(juce::Graphics& g);

    int size() const { return static_cast<int>(stamps.size()); }
    std::size_t bytes() const { return arena.size(); }
    // Looks drawn since construction.
    int looksDrawn() const { return drawn; }

private:
    bool prepareMask(juce::Rectangle<int> bounds, int channels);
    const Stamp* store(const Look& look, juce::Rectangle<int> bounds, int channels);
    void clear();
    void clearDirty();
    std::size_t slotOf(const Look& look) const;
    void grow();

    // Open addressing, linear probing: indexes into stamps, -1 for an empty slot.
    std::vector<int> slots;
    std::vector<Stamp> stamps;
    std::vector<std::uint8_t> arena;
    juce::Image scratch; // single channel: the masks are drawn here first
    int drawn = 0;

    juce::Image layer; // premultiplied ARGB, transparent outside `dirty`
    std::uint8_t* layerPixels = nullptr;
    int layerStride = 0;
    juce::Rectangle<int> clip, layerArea; // in the pass's coordinates
    juce::Rectangle<int> dirty;           // in the layer's pixels
};
} // namespace scatterplot
