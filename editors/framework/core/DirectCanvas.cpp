/*
 * Lays cached pictures straight onto the pixels of a software-rendered image and hands the work
 * back to JUCE when the drawing state does not allow that. The free functions look for a
 * DirectCanvasRenderer behind the Graphics, and the renderer then checks clip, transform, opacity
 * and pixel formats on JUCE's own state stack. A refusal comes before any pixel is written, so the
 * fallback can draw the whole picture. Each outcome except a refused region adds to a counter that
 * roadsTaken reads.
 */
#include "editors/framework/core/DirectCanvas.h"

#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

DirectCanvasRenderer::DirectCanvasRenderer(const juce::Image& target)
    : juce::LowLevelGraphicsSoftwareRenderer(target)
{
}

void DirectCanvasRenderer::fillRect(const juce::Rectangle<int>& r, bool replaceExistingContents)
{
    const juce::FillType& fill = stack->fillType;
    // A transparent fill that replaces the contents must still run, because it clears the pixels;
    // only the blending kind can be skipped.
    if (!replaceExistingContents && fill.isColour() && fill.colour.getPixelARGB().getNativeARGB() == 0)
        return;
    juce::LowLevelGraphicsSoftwareRenderer::fillRect(r, replaceExistingContents);
}

// The pointer refers into the current saved state, so it is good only until the clip or the state
// changes. A clip held as an edge table fails the cast and gives null, as does a missing clip.
const juce::RectangleList<int>* DirectCanvasRenderer::wholePixelClip() const
{
    using State = juce::RenderingHelpers::SoftwareRendererSavedState;
    using Rectangles = State::RectangleListRegionType;
    const State& state = *stack;
    const auto* rectangles = dynamic_cast<const Rectangles*>(state.clip.get());
    return rectangles != nullptr && state.transform.isOnlyTranslated ? &rectangles->clip : nullptr;
}

bool DirectCanvasRenderer::drawImageAt(const juce::Image& image, int x, int y)
{
    const auto& state = *stack;
    // JUCE takes the opacity of an image from the alpha of the fill colour, hence the tests on
    // fillType here and below.
    if (state.clip == nullptr || state.fillType.colour.isTransparent())
        return true; // JUCE draws nothing either
    const juce::RectangleList<int>* clipRectangles = wholePixelClip();
    if (clipRectangles == nullptr || state.fillType.colour.getAlpha() != 255 || !image.isValid())
        return false;
    // The copy is a second handle on the same pixels, so writing through it changes the canvas.
    juce::Image target = state.image;
    const juce::Image::PixelFormat format = image.getFormat();
    if (target.getFormat() != juce::Image::ARGB ||
        (format != juce::Image::ARGB && format != juce::Image::RGB))
        return false;

    const juce::Point<int> at = state.transform.offset + juce::Point<int>(x, y);
    // Cutting the area to the target bounds keeps every row pointer inside the image. A picture
    // placed at x = -3 starts at target column 0, and subtracting at.x below makes the source
    // start at its column 3.
    const juce::Rectangle<int> area =
        juce::Rectangle<int>(at.x, at.y, image.getWidth(), image.getHeight())
            .getIntersection(target.getBounds());
    // A picture wholly outside the target counts as drawn; false would send it through JUCE for
    // nothing.
    if (area.isEmpty())
        return true;
    const juce::Image::BitmapData dst(target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src(image, juce::Image::BitmapData::readOnly);
    for (const juce::Rectangle<int>& clip : *clipRectangles)
    {
        const juce::Rectangle<int> r = clip.getIntersection(area);
        for (int row = r.getY(); row < r.getBottom(); ++row)
        {
            auto* d = reinterpret_cast<juce::PixelARGB*>(dst.getPixelPointer(r.getX(), row));
            const juce::uint8* s = src.getPixelPointer(r.getX() - at.x, row - at.y);
            if (format == juce::Image::ARGB)
                DirectCanvas::blendRow(d, reinterpret_cast<const juce::PixelARGB*>(s), r.getWidth());
            else
                DirectCanvas::copyRow(d, reinterpret_cast<const juce::PixelRGB*>(s), r.getWidth());
        }
    }
    return true;
}

bool DirectCanvasRenderer::regionFor(juce::Rectangle<int> local, juce::Image& target,
                                     juce::Rectangle<int>& area) const
{
    const juce::RectangleList<int>* clipRectangles = wholePixelClip();
    if (clipRectangles == nullptr || local.isEmpty())
        return false;
    const juce::Rectangle<int> moved = local + stack->transform.offset;
    // All or nothing: a region that is only partly visible is refused, since the caller will write
    // every pixel of it without clipping. With the origin at (40, 10), a local area at (0, 0) of
    // 100 by 20 becomes (40, 10) with the same size.
    if (!stack->image.getBounds().contains(moved) || !clipRectangles->containsRectangle(moved))
        return false;
    target = stack->image;
    area = moved;
    return true;
}

namespace DirectCanvas
{

namespace
{
// Relaxed atomics are enough because the counts order no other data. Three separate loads may
// therefore mix moments when painting goes on in another thread.
std::atomic<std::uint64_t> rowPictures{0}, jucePictures{0}, straightRegions{0};

void count(std::atomic<std::uint64_t>& road)
{
    road.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

Roads roadsTaken()
{
    Roads r;
    r.rowPictures = rowPictures.load(std::memory_order_relaxed);
    r.jucePictures = jucePictures.load(std::memory_order_relaxed);
    r.straightRegions = straightRegions.load(std::memory_order_relaxed);
    return r;
}

bool regionFor(juce::Graphics& g, juce::Rectangle<int> local, juce::Image& target,
               juce::Rectangle<int>& area)
{
    const auto* direct = dynamic_cast<const DirectCanvasRenderer*>(&g.getInternalContext());
    if (direct == nullptr || !direct->regionFor(local, target, area))
        return false;
    count(straightRegions);
    return true;
}

void drawImageAt(juce::Graphics& g, const juce::Image& image, int x, int y)
{
    auto* direct = dynamic_cast<DirectCanvasRenderer*>(&g.getInternalContext());
    if (direct != nullptr && direct->drawImageAt(image, x, y))
    {
        count(rowPictures);
        return;
    }
    count(jucePictures);
    g.drawImageAt(image, x, y);
}

void blendRow(juce::PixelARGB* dst, const juce::PixelARGB* src, int width)
{
    int k = 0;
#if defined(__SSE2__)
    // JUCE's blend channel by channel: min(255, s + ((d * (256 - sa)) >> 8)), four pixels at
    // a time in 16-bit lanes; an opaque pixel comes out as itself, an empty one leaves d.
    const __m128i zero = _mm_setzero_si128();
    // The factor is 256 - alpha rather than 255 - alpha, so an empty source keeps d exactly: (d *
    // 256) >> 8 = d.
    const __m128i full = _mm_set1_epi16(256);
    for (; k + 4 <= width; k += 4)
    {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        // Four wholly empty pixels need neither a read nor a write of the target.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(s, zero)) == 0xffff)
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
        auto half = [&](__m128i s16, __m128i d16)
        {
            // Each pixel's alpha across its four lanes.
            constexpr int a = juce::PixelARGB::indexA;
            __m128i alpha = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(a, a, a, a));
            alpha = _mm_shufflehi_epi16(alpha, _MM_SHUFFLE(a, a, a, a));
            // The largest product, 255 * 256 = 65280, still fits an unsigned 16-bit lane, so the
            // low half and a logical shift lose nothing. With s = 100, alpha = 128 and d = 200,
            // kept is (200 * 128) >> 8 = 100 and the sum is 200.
            const __m128i kept = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, alpha)), 8);
            return _mm_add_epi16(s16, kept);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        // Packing with unsigned saturation supplies the min(255, ...) of the formula.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_packus_epi16(lo, hi));
    }
#endif
    // Takes the last zero to three pixels, or the whole row when SSE2 is not available.
    for (; k < width; ++k)
        dst[k].blend(src[k]);
}

void copyRow(juce::PixelARGB* dst, const juce::PixelRGB* src, int width)
{
    // An RGB pixel blends as alpha 255, which leaves (d * 1) >> 8 = 0 of the target, so this
    // copies the colour and sets the target's alpha to 255.
    for (int k = 0; k < width; ++k)
        dst[k].blend(src[k]);
}

} // namespace DirectCanvas
