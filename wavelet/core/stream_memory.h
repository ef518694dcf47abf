#pragma once

// The sample memory of filterbank streams. Every stream's histories take a
// block of it; blocks are cut one after another from large regions shared by
// the whole process, paged in large pages where the system allows, so that the
// streams of a new list length, copied one after another, lie side by side
// and their first touch costs a page fault per large page rather than per
// small one. A block's contents are unspecified until written.

#include <cstddef>

namespace wavelet
{
namespace detail
{

struct MemoryRegion;

class StreamMemory
{
public:
    // Regions of a few large pages: a stream of the box's defaults takes some
    // 290 kB, so a region holds dozens and leaves little of itself unused.
    // Blocks above half a region take a region of their own. One empty region
    // stays mapped for the next blocks.
    static constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;
    static constexpr std::size_t REGION_BYTES = 4 * LARGE_PAGE;

    StreamMemory() = default;
    // A block of `floats` floats; throws std::bad_alloc when the system has
    // none to give.
    explicit StreamMemory(std::size_t floats);
    ~StreamMemory();
    StreamMemory(StreamMemory&& other) noexcept;
    StreamMemory& operator=(StreamMemory&& other) noexcept;
    StreamMemory(const StreamMemory&) = delete;
    StreamMemory& operator=(const StreamMemory&) = delete;

    float* data() const { return begin; }
    std::size_t size() const { return count; }

    // Bytes the process holds mapped for stream memory (tests).
    static std::size_t mappedBytes();

private:
    void release() noexcept;

    float* begin = nullptr;
    std::size_t count = 0;
    MemoryRegion* region = nullptr;
};

} // namespace detail
} // namespace wavelet
