/*
 * Caches the coverage of small node shapes and blends them in colour into a layer that is drawn
 * over the target in one go. A pass runs begin, then find or add and put for the nodes, then
 * flush. The masks lie end to end in arena, stamps describes them, and slots is a hash table of
 * indexes into stamps. The dirty rectangle records which layer pixels hold something, so that
 * flush draws and clears no more than that.
 */
#include "editors/plots/ScatterplotStamps.h"
#include "editors/framework/core/LargePicture.h"

#include <algorithm>
#include <cstring>

namespace scatterplot
{
namespace
{
// Channels of one pixel lie side by side: x = 3, y = 2 in a two-channel mask 10 wide gives (2 * 10
// + 3) * 2 = 46. With x = 0 and y = height it gives the size of the whole mask.
std::size_t pixelIndex(int x, int y, int width, int channels)
{
    return static_cast<std::size_t>(y * width + x) * static_cast<std::size_t>(channels);
}

// As the renderer fills a solid colour over one pixel of an edge table.
void blendCoverage(juce::PixelARGB& dest, juce::PixelARGB colour, std::uint8_t coverage)
{
    if (coverage == 255)
        dest.blend(colour);
    else if (coverage != 0)
        dest.blend(colour, coverage);
}
} // namespace

bool NodeStamps::begin(juce::Graphics& g, juce::Rectangle<int> reach)
{
    auto& context = g.getInternalContext();
    if (context.isVectorDevice() || context.getPhysicalPixelScaleFactor() != 1.0f)
        return false;
    // On the first pass dirty is empty, so the null layerPixels is not touched.
    clearDirty(); // left by a pass that was not flushed: it belongs to another place
    clip = g.getClipBounds();
    layerArea = clip.getIntersection(reach);
    // The layer grows but does not shrink: 300 by 100 asked to hold 200 by 150 becomes 300 by 150.
    // layerPixels and layerStride belong to the current image and must be read again whenever it
    // is replaced.
    if (layer.getWidth() < layerArea.getWidth() || layer.getHeight() < layerArea.getHeight())
    {
        layer = newPicture(juce::Image::ARGB, std::max(layer.getWidth(), layerArea.getWidth()),
                           std::max(layer.getHeight(), layerArea.getHeight()));
        const juce::Image::BitmapData data(layer, juce::Image::BitmapData::readWrite);
        layerPixels = data.data;
        layerStride = data.lineStride;
    }
    return true;
}

const NodeStamps::Stamp* NodeStamps::find(const Look& look) const
{
    if (slots.empty())
        return nullptr;
    // The mask needs a power-of-two table, which grow ensures by starting at 64 and doubling. The
    // search ends because store keeps at least half of the slots empty.
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = slotOf(look);; i = (i + 1) & mask)
    {
        const int index = slots[i];
        if (index < 0)
            return nullptr;
        const Stamp& stamp = stamps[static_cast<std::size_t>(index)];
        if (stamp.look == look)
            return &stamp;
    }
}

bool NodeStamps::put(const Stamp& stamp, juce::Point<int> anchor, juce::Colour c0, juce::Colour c1)
{
    const juce::Rectangle<int> area = stamp.area + anchor;
    const juce::Rectangle<int> visible = area.getIntersection(clip);
    // Nothing to show counts as success, which also covers a look without any ink.
    if (visible.isEmpty())
        return true;
    if (!layerArea.contains(visible))
        return false;
    const juce::PixelARGB colours[2] = {c0.getPixelARGB(), c1.getPixelARGB()};
    const int channels = stamp.channels;
    const int columns = visible.getWidth();
    for (int y = visible.getY(); y < visible.getBottom(); ++y)
    {
        auto* dest = reinterpret_cast<juce::PixelARGB*>(
                         layerPixels + static_cast<std::ptrdiff_t>(y - layerArea.getY()) * layerStride)
                     + (visible.getX() - layerArea.getX());
        // Skips the rows and columns cut off by the clip: a stamp whose area starts at x = -3 in a
        // clip starting at 0 is read from column 3. The second channel is blended over the first,
        // pixel by pixel.
        const std::uint8_t* cover =
            arena.data() + stamp.offset
            + pixelIndex(visible.getX() - area.getX(), y - area.getY(), area.getWidth(), channels);
        for (int x = 0; x < columns; ++x, ++dest)
            for (int k = 0; k < channels; ++k)
                blendCoverage(*dest, colours[k], *cover++);
    }
    dirty = dirty.getUnion(visible - layerArea.getPosition());
    return true;
}

void NodeStamps::flush(juce::Graphics& g)
{
    if (dirty.isEmpty())
        return;
    {
        const juce::Graphics::ScopedSaveState state(g);
        // drawImage uses the current opacity, so it is set to full inside the saved state.
        g.setOpacity(1.0f);
        g.drawImage(layer, layerArea.getX() + dirty.getX(), layerArea.getY() + dirty.getY(),
                    dirty.getWidth(), dirty.getHeight(), dirty.getX(), dirty.getY(),
                    dirty.getWidth(), dirty.getHeight());
    }
    clearDirty();
}

void NodeStamps::clearDirty()
{
    const auto rowBytes = static_cast<std::size_t>(dirty.getWidth()) * sizeof(juce::PixelARGB);
    for (int y = dirty.getY(); y < dirty.getBottom(); ++y)
        std::memset(layerPixels + static_cast<std::ptrdiff_t>(y) * layerStride
                        + static_cast<std::ptrdiff_t>(dirty.getX()) * 4,
                    0, rowBytes);
    dirty = {};
}

bool NodeStamps::prepareMask(juce::Rectangle<int> bounds, int channels)
{
    // The scratch image is 64 wide and 128 high, with the second channel below the first, so
    // larger bounds or a third channel would not fit.
    if (bounds.isEmpty() || bounds.getWidth() > maxSide || bounds.getHeight() > maxSide
        || channels < 1 || channels > 2)
        return false;
    if (!scratch.isValid())
        scratch = newPicture(juce::Image::SingleChannel, maxSide, 2 * maxSide);
    const juce::Image::BitmapData mask(scratch, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < channels * bounds.getHeight(); ++y)
        std::memset(mask.getLinePointer(y), 0, static_cast<std::size_t>(bounds.getWidth()));
    return true;
}

const NodeStamps::Stamp* NodeStamps::store(const Look& look, juce::Rectangle<int> bounds,
                                           int channels)
{
    const juce::Image::BitmapData mask(scratch, juce::Image::BitmapData::readOnly);
    const int w = bounds.getWidth(), h = bounds.getHeight();
    const auto at = [&](int x, int y, int k) { return mask.getLinePointer(y + k * h)[x]; };
    // Only the inked pixels are kept.
    int left = w, top = h, right = -1, bottom = -1;
    for (int k = 0; k < channels; ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y, k) != 0)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
    // A mask without ink gets an empty area and is still stored, so find knows the look next time.
    const juce::Rectangle<int> inked =
        right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1,
                                                                  bottom - top + 1);
    const std::size_t need = pixelIndex(0, inked.getHeight(), inked.getWidth(), channels);
    // Clearing must come before the offset is taken from arena.size(). It also ends the validity
    // of stamps handed out earlier.
    if (stamps.size() >= static_cast<std::size_t>(maxLooks) || arena.size() + need > maxBytes)
        clear();
    // Must come before slotOf, whose result depends on the table size. With 64 slots the 33rd
    // stamp makes the table double.
    if (slots.size() < 2 * (stamps.size() + 1))
        grow();

    Stamp stamp;
    stamp.look = look;
    stamp.area = inked + bounds.getPosition();
    stamp.channels = channels;
    stamp.offset = arena.size();
    for (int y = inked.getY(); y < inked.getBottom(); ++y)
        for (int x = inked.getX(); x < inked.getRight(); ++x)
            for (int k = 0; k < channels; ++k)
                arena.push_back(at(x, y, k));

    // Does not check whether the look is already held: a second equal one takes a further slot,
    // and find keeps giving the earlier one.
    const std::size_t slotMask = slots.size() - 1;
    std::size_t i = slotOf(look);
    while (slots[i] >= 0)
        i = (i + 1) & slotMask;
    slots[i] = static_cast<int>(stamps.size());
    stamps.push_back(stamp);
    ++drawn;
    return &stamps.back();
}

void NodeStamps::clear()
{
    stamps.clear();
    arena.clear();
    std::fill(slots.begin(), slots.end(), -1);
}

std::size_t NodeStamps::slotOf(const Look& look) const
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::int32_t v : {look.kind, look.a, look.b, look.c, look.d, look.e})
        h = (h ^ static_cast<std::uint32_t>(v)) * 0x100000001b3ull;
    // Folds the upper half into the lower, because the low bits alone pick the slot. The table
    // must not be empty here.
    h ^= h >> 32;
    return static_cast<std::size_t>(h) & (slots.size() - 1);
}

void NodeStamps::grow()
{
    // The indexes in the table stay the same, but their slots depend on the table size, so the
    // stamps are entered again.
    slots.assign(std::max<std::size_t>(64, slots.size() * 2), -1);
    const std::size_t slotMask = slots.size() - 1;
    for (std::size_t n = 0; n < stamps.size(); ++n)
    {
        std::size_t i = slotOf(stamps[n].look);
        while (slots[i] >= 0)
            i = (i + 1) & slotMask;
        slots[i] = static_cast<int>(n);
    }
}
} // namespace scatterplot
