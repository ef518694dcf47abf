#include "trackdata/core/vost_memory.h"

#include <atomic>
#include <cstdlib>
#include <limits>

namespace
{
std::atomic<long> allocationsLeft{-1};

bool allocationAllowed()
{
    long left = allocationsLeft.load(std::memory_order_relaxed);
    while (left >= 0)
    {
        if (left == 0)
            return false;
        if (allocationsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return true;
    }
    return true;
}
} // namespace

void* vostMem_alloc(std::size_t bytes)
{
    if (!allocationAllowed())
        return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* vostMem_calloc(std::size_t count, std::size_t bytes)
{
    if (!allocationAllowed())
        return nullptr;
    if (count == 0 || bytes == 0)
        return std::calloc(1, 1);
    return std::calloc(count, bytes);
}

void* vostMem_realloc(void* block, std::size_t bytes)
{
    if (!allocationAllowed())
        return nullptr;
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void vostMem_free(void* block)
{
    std::free(block);
}

void vostMem_failAfter(long count)
{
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
