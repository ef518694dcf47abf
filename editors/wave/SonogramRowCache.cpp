/*
 * Keeps the colours made for each frame between paints and writes them as pixels into an image. A
 * paint starts with sync, which fixes the look and the range of frames and moves the kept slots to
 * where their frames now lie. The header's row then returns a kept line if the frame's values
 * still match byte for byte, or renders spans into made and passes them to keep. Pasting reads the
 * runs built by layOut, so it has to follow a row call in the same look. Storage is addressed by
 * slot, with strides taken from look.size and spanCount, so a change of either empties the slots.
 */
#include "editors/wave/SonogramRowCache.h"
#include "editors/framework/core/LargePicture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// Doubles are compared exactly, so a NaN in a range makes a look differ even from itself and every
// paint then colours afresh.
bool SonogramRowCache::Look::operator==(const Look& o) const
{
    return across == o.across && vertical == o.vertical && size == o.size &&
           viewMin == o.viewMin && viewMax == o.viewMax && dataMax == o.dataMax &&
           depthLow == o.depthLow && depthHigh == o.depthHigh && colourMode == o.colourMode &&
           opacity == o.opacity && background == o.background && foreground == o.foreground;
}

void SonogramRowCache::sync(const Look& newLook, const float* frameValues, int newFrames,
                            int newFirst, int newLast)
{
    const bool sameLook = hasLook && look == newLook;
    // slotOf is still indexed from the previous first frame, which is needed below after first has
    // been overwritten.
    const long long oldFirst = first;
    look = newLook;
    hasLook = true;
    block = frameValues;
    frames = newFrames;
    first = newFirst;
    // An empty request gives last = first - 1 and a window of 0, where a smaller last would turn
    // into a huge size_t.
    last = std::max(newLast, newFirst - 1);
    const size_t window = static_cast<size_t>(last - first + 1);
    if (!sameLook || frameValues == nullptr)
    {
        // Other places or colours: every frame is coloured again.
        laidOut = false;
        slots = 0;
        freeSlots.clear();
        slotOf.assign(window, -1);
        return;
    }
    // The shift k by which the kept frames reappear (new frame i + k is old frame i): the
    // first kept frame's values found again, and the last one's where it is still there.
    // Each frame is checked against its values when asked for, so a wrong guess costs
    // only colouring.
    const size_t n = static_cast<size_t>(look.size);
    long long lo = -1, hi = -1;
    for (size_t j = 0; j < slotOf.size(); ++j)
        if (slotOf[j] >= 0)
        {
            hi = static_cast<long long>(j);
            if (lo < 0)
                lo = hi;
        }
    // Tells whether kept entry j reappears k frames later; a place past the block's end counts as
    // a match, since that frame has dropped out. With 5 frames kept from 0 and one new at the
    // head, k = 1 puts entry 0 at frame 1 and entry 4 at 5, which passes.
    auto sameAt = [&](long long j, long long k)
    {
        const long long f = oldFirst + j + k;
        return f >= frames ||
               std::memcmp(frameValues + static_cast<size_t>(f) * n,
                           valuesOf(slotOf[static_cast<size_t>(j)]), n * sizeof(float)) == 0;
    };
    long long shift = -1;
    // The smallest k that fits wins, and only shifts towards higher indexes are tried. If none
    // fits, shift stays -1 and every slot is freed below.
    if (lo >= 0)
        for (long long k = 0; oldFirst + lo + k < frames; ++k)
            if (sameAt(lo, k) && sameAt(hi, k))
            {
                shift = k;
                break;
            }
    // Kept frames move to their new places; those the paint cannot reach are let go.
    shifted.assign(window, -1);
    for (size_t j = 0; j < slotOf.size(); ++j)
    {
        const int slot = slotOf[j];
        if (slot < 0)
            continue;
        const long long f = shift < 0 ? -1 : oldFirst + static_cast<long long>(j) + shift;
        if (f >= first && f <= last)
            shifted[static_cast<size_t>(f - first)] = slot;
        else
            freeSlots.push_back(slot);
    }
    slotOf.swap(shifted);
}

SonogramRowCache::Line SonogramRowCache::keep(long at, const float* source)
{
    // This has to come before a slot is taken, because layOut sets the spanCount that slots are
    // addressed by and empties slotOf.
    if (!laidOut || !sameSpans())
        layOut();
    juce::PixelARGB* out = nullptr;
    int slot = -1;
    if (at >= 0)
    {
        int& kept = slotOf[static_cast<size_t>(at)];
        if (kept < 0)
            kept = takeSlot();
        slot = kept;
        // The address is taken after takeSlot, which may move the storage. For the same reason a
        // returned line holds only until the next row call.
        out = coloursOf(slot);
        std::memcpy(valuesOf(slot), source, static_cast<size_t>(look.size) * sizeof(float));
    }
    else
    {
        // A frame out of the paint's reach is coloured without being kept.
        loose.resize(spanCount);
        out = loose.data();
    }
    bool solid = true;
    for (size_t i = 0; i < spanCount; ++i)
    {
        out[i] = made[i].colour;
        // A translucent span that later spans hide completely does not stop the line from being
        // opaque.
        solid = solid && (showing[i] == 0 || out[i].getAlpha() == 255);
    }
    if (slot < 0)
        return {out, covered && solid};
    opaque[static_cast<size_t>(slot)] = solid ? 1 : 0;
    return lineOf(slot);
}

bool SonogramRowCache::sameSpans() const
{
    if (made.size() != spanCount)
        return false;
    for (size_t i = 0; i < spanCount; ++i)
        if (made[i].from != spans[i].from || made[i].to != spans[i].to)
            return false;
    return true;
}

// Turns overlapping spans into runs that split 0 .. across - 1 without gaps or overlaps. With
// across 6, spans 0-4 and 3-6 give owners 0 0 0 1 1 1, hence runs 0-3 and 3-6; pixels no span
// reaches form a run with owner -1 and clear covered.
void SonogramRowCache::layOut()
{
    spans = made;
    spanCount = made.size();
    const int across = std::max(look.across, 0);
    owners.assign(static_cast<size_t>(across), -1);
    for (size_t i = 0; i < spanCount; ++i)
        for (int k = std::max(spans[i].from, 0); k < std::min(spans[i].to, across); ++k)
            owners[static_cast<size_t>(k)] = static_cast<int>(i);
    runs.clear();
    showing.assign(spanCount, 0);
    covered = true;
    for (int k = 0; k < across;)
    {
        const int owner = owners[static_cast<size_t>(k)];
        int end = k + 1;
        while (end < across && owners[static_cast<size_t>(end)] == owner)
            ++end;
        runs.push_back({k, end, owner});
        if (owner < 0)
            covered = false;
        else
            showing[static_cast<size_t>(owner)] = 1;
        k = end;
    }
    laidOut = true;
    // Colours kept for other places are of no use.
    slots = 0;
    freeSlots.clear();
    std::fill(slotOf.begin(), slotOf.end(), -1);
}

// Freed slots are reused before the storage grows. The vectors never shrink here, so slots can
// restart at 0 without allocating again.
int SonogramRowCache::takeSlot()
{
    if (!freeSlots.empty())
    {
        const int slot = freeSlots.back();
        freeSlots.pop_back();
        return slot;
    }
    const int slot = slots++;
    const size_t count = static_cast<size_t>(slots);
    if (colours.size() < count * spanCount)
        colours.resize(count * spanCount);
    if (values.size() < count * static_cast<size_t>(look.size))
        values.resize(count * static_cast<size_t>(look.size));
    if (opaque.size() < count)
        opaque.resize(count);
    return slot;
}

juce::Image& SonogramRowCache::canvas(int w, int h, bool clear)
{
    // Without clearing, w and h are ignored.
    if (!clear)
        return image;
    if (!image.isValid() || image.getWidth() != w || image.getHeight() != h)
        image = newPicture(juce::Image::ARGB, std::max(w, 1), std::max(h, 1));
    else
        image.clear(image.getBounds());
    return image;
}

void SonogramRowCache::paste(juce::Image& target, juce::Rectangle<int> area,
                             const juce::PixelARGB* line, int a0, int a1, bool blend)
{
    area = area.getIntersection(target.getBounds());
    // In a vertical look time runs down the image and the bins run along its rows; otherwise time
    // runs along x.
    const int length = look.vertical ? area.getHeight() : area.getWidth();
    a0 = std::max(a0, 0);
    a1 = std::min(a1, length);
    if (a0 >= a1 || line == nullptr)
        return;
    const int across = std::min(look.across, look.vertical ? area.getWidth() : area.getHeight());
    juce::Image::BitmapData data(target, area.getX(), area.getY(), area.getWidth(),
                                 area.getHeight(),
                                 blend ? juce::Image::BitmapData::readWrite
                                       : juce::Image::BitmapData::writeOnly);
    // A picture without alpha: translucent pixels blend over what it holds.
    const bool rgb = target.getFormat() == juce::Image::RGB;
    // Along the line: pixels of one image row (vertical) or of one column.
    const int step = look.vertical ? data.pixelStride : data.lineStride;
    for (int t = a0; t < a1; ++t)
    {
        juce::uint8* start = look.vertical ? data.getLinePointer(t) : data.getPixelPointer(t, 0);
        for (const Run& run : runs)
        {
            // Runs are in ascending order, so the rest lie outside too.
            if (run.from >= across)
                break;
            const int count = std::min(run.to, across) - run.from;
            // Pixels without a span get a clear source: blending leaves the target as it was,
            // while plain writing to ARGB erases it.
            const juce::PixelARGB src = run.span >= 0 ? line[run.span] : juce::PixelARGB(0, 0, 0, 0);
            const juce::uint8 alpha = src.getAlpha();
            juce::uint8* p = start + static_cast<std::ptrdiff_t>(run.from) * step;
            // Any format other than RGB is written as ARGB.
            if (rgb)
            {
                if (alpha == 255)
                    for (int k = 0; k < count; ++k, p += step)
                        reinterpret_cast<juce::PixelRGB*>(p)->set(src);
                else if (alpha != 0)
                    for (int k = 0; k < count; ++k, p += step)
                        reinterpret_cast<juce::PixelRGB*>(p)->blend(src);
            }
            else if (!blend || alpha == 255)
            {
                // Only in a vertical look are a run's pixels adjacent in memory; otherwise each
                // step goes down one image row.
                if (look.vertical)
                    std::fill_n(reinterpret_cast<juce::PixelARGB*>(p), count, src);
                else
                    for (int k = 0; k < count; ++k, p += step)
                        *reinterpret_cast<juce::PixelARGB*>(p) = src;
            }
            else if (alpha != 0)
                for (int k = 0; k < count; ++k, p += step)
                    reinterpret_cast<juce::PixelARGB*>(p)->blend(src);
        }
    }
}
