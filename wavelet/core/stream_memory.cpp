#include "wavelet/core/stream_memory.h"

#include <sys/mman.h>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace wavelet
{
namespace detail
{

namespace
{

constexpr std::size_t LARGE_PAGE = StreamMemory::LARGE_PAGE;
constexpr std::size_t REGION_BYTES = StreamMemory::REGION_BYTES;
constexpr std::size_t LARGEST_SHARED = REGION_BYTES / 2;
constexpr std::size_t BLOCK_ALIGNMENT = 64;

std::size_t roundUp(std::size_t bytes, std::size_t to)
{
    return (bytes + to - 1) / to * to;
}

} // namespace

// At the start of its own mapping (no allocation of the heap: the blocks of
// a run come and go without leaving any behind).
struct MemoryRegion
{
    std::size_t bytes = 0;  // the mapping's
    std::size_t used = 0;   // blocks are cut from here on
    std::size_t blocks = 0; // live blocks

    char* base() { return reinterpret_cast<char*>(this); }
};

constexpr std::size_t HEADER = (sizeof(MemoryRegion) + BLOCK_ALIGNMENT - 1) / BLOCK_ALIGNMENT *
                               BLOCK_ALIGNMENT;

namespace
{

// Blocks are cut from the current region in turn; a region is given back
// when its last block goes, except one empty region of the usual size, kept
// for the next blocks (a box rebuilding the same streams again pays no new
// pages).
class Regions
{
public:
    static Regions& instance()
    {
        // Never destroyed: filterbanks of static storage may outlive it.
        static Regions* regions = new Regions;
        return *regions;
    }

    // Under AddressSanitizer only the blocks' own bytes are addressable, so
    // that a read past a stream's histories is caught as it would be in
    // memory of its own.
    std::pair<char*, MemoryRegion*> cut(std::size_t bytes, std::size_t exact)
    {
        const std::pair<char*, MemoryRegion*> block = place(bytes);
        ASAN_UNPOISON_MEMORY_REGION(block.first, exact);
        return block;
    }

    std::pair<char*, MemoryRegion*> place(std::size_t bytes)
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (bytes > LARGEST_SHARED)
        {
            MemoryRegion* own = map(roundUp(HEADER + bytes, LARGE_PAGE));
            own->used = HEADER + bytes;
            own->blocks = 1;
            return {own->base() + HEADER, own};
        }
        if (current == nullptr || current->used + bytes > current->bytes)
        {
            // The current region keeps its blocks and goes with the last.
            if (spare != nullptr)
                current = std::exchange(spare, nullptr);
            else
                current = map(REGION_BYTES);
        }
        char* block = current->base() + current->used;
        current->used += bytes;
        ++current->blocks;
        return {block, current};
    }

    void giveBack(MemoryRegion* region, char* block, std::size_t bytes) noexcept
    {
        ASAN_POISON_MEMORY_REGION(block, bytes);
        const std::lock_guard<std::mutex> guard(lock);
        if (--region->blocks > 0)
            return;
        region->used = HEADER;
        if (region == current)
            return;
        if (spare == nullptr && region->bytes == REGION_BYTES)
            spare = region;
        else
            unmap(region);
    }

    std::size_t mappedBytes()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return mapped;
    }

private:
    // A region aligned to the large page, advised to take large pages.
    MemoryRegion* map(std::size_t bytes)
    {
        void* raw = mmap(nullptr, bytes + LARGE_PAGE, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        char* start = static_cast<char*>(raw);
        char* aligned = reinterpret_cast<char*>(
            roundUp(reinterpret_cast<std::uintptr_t>(start), LARGE_PAGE));
        if (aligned > start)
            munmap(start, static_cast<std::size_t>(aligned - start));
        if (aligned < start + LARGE_PAGE)
            munmap(aligned + bytes, static_cast<std::size_t>(start + LARGE_PAGE - aligned));
#ifdef MADV_HUGEPAGE
        madvise(aligned, bytes, MADV_HUGEPAGE); // a hint: small pages otherwise
#endif
        ASAN_POISON_MEMORY_REGION(aligned + HEADER, bytes - HEADER);
        auto* region = new (aligned) MemoryRegion;
        region->bytes = bytes;
        region->used = HEADER;
        mapped += bytes;
        return region;
    }

    void unmap(MemoryRegion* region) noexcept
    {
        const std::size_t bytes = region->bytes;
        ASAN_UNPOISON_MEMORY_REGION(region->base(), bytes);
        mapped -= bytes;
        munmap(region->base(), bytes);
    }

    std::mutex lock;
    MemoryRegion* current = nullptr;
    MemoryRegion* spare = nullptr;
    std::size_t mapped = 0;
};

} // namespace

StreamMemory::StreamMemory(std::size_t floats)
{
    if (floats == 0)
        return;
    if (floats > (~std::size_t{0} / 2) / sizeof(float))
        throw std::bad_alloc();
    const auto block = Regions::instance().cut(roundUp(floats * sizeof(float), BLOCK_ALIGNMENT),
                                               floats * sizeof(float));
    begin = reinterpret_cast<float*>(block.first);
    count = floats;
    region = block.second;
}

StreamMemory::~StreamMemory()
{
    release();
}

StreamMemory::StreamMemory(StreamMemory&& other) noexcept
    : begin(std::exchange(other.begin, nullptr)), count(std::exchange(other.count, 0)),
      region(std::exchange(other.region, nullptr))
{
}

StreamMemory& StreamMemory::operator=(StreamMemory&& other) noexcept
{
    if (this != &other)
    {
        release();
        begin = std::exchange(other.begin, nullptr);
        count = std::exchange(other.count, 0);
        region = std::exchange(other.region, nullptr);
    }
    return *this;
}

void StreamMemory::release() noexcept
{
    if (region != nullptr)
        Regions::instance().giveBack(region, reinterpret_cast<char*>(begin), count * sizeof(float));
    begin = nullptr;
    count = 0;
    region = nullptr;
}

std::size_t StreamMemory::mappedBytes()
{
    return Regions::instance().mappedBytes();
}

} // namespace detail
} // namespace wavelet
