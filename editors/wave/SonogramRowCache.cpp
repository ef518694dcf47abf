#include "editors/wave/SonogramRowCache.h"

#include <algorithm>
#include <cstring>

bool SonogramRowCache::Look::operator==(const Look& o) const
{
    return across == o.across && vertical == o.vertical && size == o.size &&
           viewMin == o.viewMin && viewMax == o.viewMax && dataMax == o.dataMax &&
           depthLow == o.depthLow && depthHigh == o.depthHigh && colourMode == o.colourMode &&
           opacity == o.opacity && background == o.background && foreground == o.foreground;
}

void SonogramRowCache::sync(const Look& newLook, const float* block, int newFrames, int size)
{
    const size_t n = static_cast<size_t>(size);
    const bool sameLook = hasLook && look == newLook;
    // The shift k by which the old block reappears: new frame k + i is old frame i.
    int shift = -1;
    if (sameLook && block != nullptr && frames > 0)
        for (int k = 0; k < newFrames; ++k)
        {
            const int overlap = std::min(frames, newFrames - k);
            const float* moved = block + static_cast<size_t>(k) * n;
            if (std::memcmp(moved, values.data(), n * sizeof(float)) == 0 &&
                std::memcmp(moved, values.data(), static_cast<size_t>(overlap) * n * sizeof(float)) == 0)
            {
                shift = k;
                break;
            }
        }
    look = newLook;
    hasLook = true;

    const size_t slots = std::max(slotOf.size(), static_cast<size_t>(newFrames));
    if (pixels.size() < slots * static_cast<size_t>(look.across))
        pixels.resize(slots * static_cast<size_t>(look.across));
    if (valid.size() < slots)
    {
        for (size_t s = slotOf.size(); s < slots; ++s)
            slotOf.push_back(static_cast<int>(s));
        valid.resize(slots, 0);
    }
    if (shift < 0)
    {
        std::fill(valid.begin(), valid.end(), 0);
        for (size_t s = 0; s < slots; ++s)
            slotOf[s] = static_cast<int>(s);
    }
    else
    {
        // Moved frames keep their slots; the others take the slots left over.
        const int overlap = std::min(frames, newFrames - shift);
        used.assign(slots, 0);
        for (int i = 0; i < overlap; ++i)
            used[static_cast<size_t>(slotOf[static_cast<size_t>(i)])] = 1;
        spare.clear();
        for (size_t s = 0; s < slots; ++s)
            if (!used[s])
                spare.push_back(static_cast<int>(s));
        // Shift the map in place: from the end when moving towards later frames.
        std::vector<int>& map = slotOf;
        if (shift > 0)
            std::memmove(map.data() + shift, map.data(), static_cast<size_t>(overlap) * sizeof(int));
        size_t next = 0;
        for (int i = 0; i < static_cast<int>(slots); ++i)
            if (i < shift || i >= shift + overlap)
            {
                const int s = spare[next++];
                map[static_cast<size_t>(i)] = s;
                valid[static_cast<size_t>(s)] = 0;
            }
    }
    frames = newFrames;
    const size_t count = static_cast<size_t>(newFrames) * n;
    if (values.size() < count)
        values.resize(count);
    if (block != nullptr && count > 0)
        std::memcpy(values.data(), block, count * sizeof(float));
}

juce::Image& SonogramRowCache::canvas(int w, int h, bool clear)
{
    if (!clear)
        return image;
    if (!image.isValid() || image.getWidth() != w || image.getHeight() != h)
        image = juce::Image(juce::Image::ARGB, std::max(w, 1), std::max(h, 1), true);
    else
        image.clear(image.getBounds());
    return image;
}

void SonogramRowCache::paste(juce::Image& target, juce::Rectangle<int> area,
                             const juce::PixelARGB* line, int a0, int a1, bool blend)
{
    area = area.getIntersection(target.getBounds());
    const int length = look.vertical ? area.getHeight() : area.getWidth();
    a0 = std::max(a0, 0);
    a1 = std::min(a1, length);
    if (a0 >= a1)
        return;
    const int across = std::min(look.across, look.vertical ? area.getWidth() : area.getHeight());
    juce::Image::BitmapData data(target, area.getX(), area.getY(), area.getWidth(),
                                 area.getHeight(),
                                 blend ? juce::Image::BitmapData::readWrite
                                       : juce::Image::BitmapData::writeOnly);
    if (target.getFormat() == juce::Image::RGB)
    {
        pasteOpaque(data, line, a0, a1, across);
        return;
    }
    for (int t = a0; t < a1; ++t)
    {
        if (!blend && look.vertical)
        {
            std::memcpy(data.getLinePointer(t), line, static_cast<size_t>(across) * sizeof(juce::PixelARGB));
            continue;
        }
        // Along the line: pixels of one image row (vertical) or of one column.
        juce::uint8* p = look.vertical ? data.getLinePointer(t) : data.getPixelPointer(t, 0);
        const int step = look.vertical ? data.pixelStride : data.lineStride;
        for (int k = 0; k < across; ++k, p += step)
        {
            auto* d = reinterpret_cast<juce::PixelARGB*>(p);
            const juce::PixelARGB src = line[k];
            const juce::uint8 alpha = src.getAlpha();
            if (!blend || alpha == 255)
                *d = src;
            else if (alpha != 0)
                d->blend(src);
        }
    }
}

void SonogramRowCache::pasteOpaque(const juce::Image::BitmapData& data, const juce::PixelARGB* line,
                                   int a0, int a1, int across)
{
    // A picture without alpha: translucent pixels blend over what it holds.
    for (int t = a0; t < a1; ++t)
    {
        juce::uint8* p = look.vertical ? data.getLinePointer(t) : data.getPixelPointer(t, 0);
        const int step = look.vertical ? data.pixelStride : data.lineStride;
        for (int k = 0; k < across; ++k, p += step)
        {
            auto* d = reinterpret_cast<juce::PixelRGB*>(p);
            const juce::PixelARGB src = line[k];
            const juce::uint8 alpha = src.getAlpha();
            if (alpha == 255)
                d->set(src);
            else if (alpha != 0)
                d->blend(src);
        }
    }
}
