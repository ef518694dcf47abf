#include "trackdata/core/vost_memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{
std::atomic<long> allocationsLeft{-1};
// The failing allocation is the only one: later ones are let through.
std::atomic<bool> failOnce{false};
thread_local unsigned long failures = 0;

void* counted(void* block)
{
    if (block == nullptr)
        ++failures;
    return block;
}

bool allocationAllowed()
{
    long left = allocationsLeft.load(std::memory_order_relaxed);
    while (left >= 0)
    {
        if (left == 0)
        {
            if (failOnce.load(std::memory_order_relaxed) &&
                allocationsLeft.compare_exchange_strong(left, -1, std::memory_order_relaxed))
                failOnce.store(false, std::memory_order_relaxed);
            return false;
        }
        if (allocationsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return true;
    }
    return true;
}

// Blocks from this size on are mappings of their own (the C library's
// largest threshold for that), never part of the heap.
constexpr std::size_t kLargeBlockBytes = std::size_t{32} << 20;
constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

// A large track's pages are first touched as it fills; where the kernel has
// transparent huge pages, asking for them turns 512 page faults into one
// (the faults cost more than the data they bring on virtual machines).
void adviseHugePages(void* block, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    if (block == nullptr || bytes < kLargeBlockBytes)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePageBytes - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}
} // namespace

void* vostMem_alloc(std::size_t bytes)
{
    return counted(allocationAllowed() ? std::malloc(bytes == 0 ? 1 : bytes) : nullptr);
}

void* vostMem_calloc(std::size_t count, std::size_t bytes)
{
    if (!allocationAllowed())
        return counted(nullptr);
    if (count == 0 || bytes == 0)
        return counted(std::calloc(1, 1));
    void* block = std::calloc(count, bytes);
    if (block != nullptr && count <= std::numeric_limits<std::size_t>::max() / bytes)
        adviseHugePages(block, count * bytes);
    return counted(block);
}

void* vostMem_realloc(void* block, std::size_t bytes)
{
    return counted(allocationAllowed() ? std::realloc(block, bytes == 0 ? 1 : bytes) : nullptr);
}

unsigned long vostMem_failures()
{
    return failures;
}

void vostMem_free(void* block)
{
    std::free(block);
}

void vostMem_failAfter(long count)
{
    failOnce.store(false, std::memory_order_relaxed);
    allocationsLeft.store(count < 0 ? -1 : count, std::memory_order_relaxed);
}

void vostMem_failOnlyAfter(long count)
{
    failOnce.store(count >= 0, std::memory_order_relaxed);
    allocationsLeft.store(count < 0 ? -1 : count, std::memory_order_relaxed);
}

std::mutex& vostGlobalMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool vostMem_checkedSize(std::size_t a, std::size_t b, std::size_t c, std::size_t* out)
{
    const std::size_t maxValue = std::numeric_limits<std::size_t>::max();
    if (b != 0 && a > maxValue / b)
        return false;
    const std::size_t ab = a * b;
    if (c != 0 && ab > maxValue / c)
        return false;
    *out = ab * c;
    return true;
}
