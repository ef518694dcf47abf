#include "sdif/sdif_internal.h"

#include <cstdlib>
#include <cstring>

namespace
{
thread_local SdifAllocStatsSt tStats{0, 0};
thread_local long tFailAfter = -1;

bool allocationAllowed()
{
    if (tFailAfter < 0)
        return true;
    if (tFailAfter == 0)
        return false;
    --tFailAfter;
    return true;
}
} // namespace

void* SdifMalloc(size_t bytes)
{
    if (!allocationAllowed())
        return nullptr;
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block)
        ++tStats.Allocations;
    return block;
}

void* SdifCalloc(size_t count, size_t bytes)
{
    if (!allocationAllowed())
        return nullptr;
    void* block = std::calloc(count == 0 ? 1 : count, bytes == 0 ? 1 : bytes);
    if (block)
        ++tStats.Allocations;
    return block;
}

void* SdifRealloc(void* block, size_t bytes)
{
    if (!allocationAllowed())
        return nullptr;
    void* grown = std::realloc(block, bytes == 0 ? 1 : bytes);
    if (grown && !block)
        ++tStats.Allocations;
    return grown;
}

void SdifFree(void* block)
{
    if (!block)
        return;
    ++tStats.Releases;
    std::free(block);
}

char* SdifStrDup(const char* text)
{
    if (!text)
        text = "";
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(SdifMalloc(length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

SdifAllocStatsSt SdifAllocStats()
{
    return tStats;
}

void SdifFailAllocationsAfter(long count)
{
    tFailAfter = count;
}
