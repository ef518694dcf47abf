#include "editors/framework/core/LargePicture.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

juce::Image newPicture(juce::Image::PixelFormat format, int width, int height)
{
    // Cleared by the allocator, which hands out blocks this large untouched.
    juce::Image picture(format, width, height, true, juce::SoftwareImageType());
    // JUCE leaves a picture it had no memory for without pixels, and would draw there.
    if (juce::Image::BitmapData(picture, juce::Image::BitmapData::readOnly).data == nullptr)
        throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    constexpr std::size_t LargeBytes = std::size_t{32} << 20;
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
    const std::size_t bytes =
        static_cast<std::size_t>(pixels.lineStride) * static_cast<std::size_t>(pixels.height);
    const auto start = reinterpret_cast<std::uintptr_t>(pixels.data);
    const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(HugePage - 1);
    if (bytes >= LargeBytes && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
    return picture;
}
