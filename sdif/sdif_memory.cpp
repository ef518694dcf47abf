#include "sdif/sdif_internal.h"
#include "sdif/sdif_list.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace
{
thread_local SdifAllocStatsSt tStats{0, 0};
thread_local long tFailAfter = -1;
thread_local SdifHeldBoundSt* tBound = nullptr;

bool allocationAllowed()
{
    if (tFailAfter < 0)
        return true;
    if (tFailAfter == 0)
        return false;
    --tFailAfter;
    return true;
}

// The block's bytes as the allocator holds them: what it can use and its head.
int64_t heldBytes(void* block)
{
    return block ? static_cast<int64_t>(malloc_usable_size(block) + sizeof(size_t)) : 0;
}

// Whether the bound leaves room for `more` bytes; a refusal is remembered.
bool boundAllows(uint64_t more)
{
    SdifHeldBoundSt* bound = tBound;
    if (!bound)
        return true;
    const uint64_t held = bound->Held > 0 ? static_cast<uint64_t>(bound->Held) : 0;
    const uint64_t used = *bound->Used;
    const uint64_t budget = *bound->Budget;
    if (used <= budget && held <= budget - used && more <= budget - used - held)
        return true;
    bound->Refused = 1;
    return false;
}

// The system gave no block: said to the bound, whose reader stops.
void exhausted()
{
    if (tBound)
        tBound->Exhausted = 1;
}

void holdChange(int64_t bytes)
{
    if (tBound)
        tBound->Held += bytes;
}

uint64_t blockBytesOf(size_t count, size_t bytes)
{
    const size_t each = bytes == 0 ? 1 : bytes;
    const size_t n = count == 0 ? 1 : count;
    return n > SIZE_MAX / each ? UINT64_MAX : SdifBlockBytes(n * each);
}
} // namespace

int64_t SdifHeldBytesOf(const void* block)
{
    return heldBytes(const_cast<void*>(block));
}

uint64_t SdifBlockBytes(uint64_t bytes)
{
    // A head of one word, rounded up to 16 bytes, 32 at least.
    if (bytes > UINT64_MAX - 32)
        return UINT64_MAX;
    const uint64_t block = (bytes + sizeof(size_t) + 15) & ~uint64_t{15};
    return block < 32 ? 32 : block;
}

void* SdifMalloc(size_t bytes)
{
    if (tBound && !boundAllows(blockBytesOf(1, bytes)))
        return nullptr;
    void* block = allocationAllowed() ? std::malloc(bytes == 0 ? 1 : bytes) : nullptr;
    if (!block)
        exhausted();
    else
    {
        ++tStats.Allocations;
        if (tBound)
            holdChange(heldBytes(block));
    }
    return block;
}

void* SdifCalloc(size_t count, size_t bytes)
{
    if (tBound && !boundAllows(blockBytesOf(count, bytes)))
        return nullptr;
    void* block = allocationAllowed() ? std::calloc(count == 0 ? 1 : count, bytes == 0 ? 1 : bytes) : nullptr;
    if (!block)
        exhausted();
    else
    {
        ++tStats.Allocations;
        if (tBound)
            holdChange(heldBytes(block));
    }
    return block;
}

void* SdifRealloc(void* block, size_t bytes)
{
    // A block that grows may be copied: the old one is held until then.
    const int64_t before = tBound ? heldBytes(block) : 0;
    const uint64_t after = tBound ? blockBytesOf(1, bytes) : 0;
    if (after > static_cast<uint64_t>(before) && !boundAllows(after))
        return nullptr;
    void* grown = allocationAllowed() ? std::realloc(block, bytes == 0 ? 1 : bytes) : nullptr;
    if (!grown)
        exhausted();
    if (grown && !block)
        ++tStats.Allocations;
    if (grown && tBound)
        holdChange(heldBytes(grown) - before);
    return grown;
}

void SdifFree(void* block)
{
    if (!block)
        return;
    ++tStats.Releases;
    if (tBound)
        holdChange(-heldBytes(block));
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

SdifHeldBoundSt* SdifSetHeldBound(SdifHeldBoundSt* bound)
{
    SdifHeldBoundSt* before = tBound;
    tBound = bound;
    return before;
}

int SdifHeldBoundRefused()
{
    return tBound && (tBound->Refused || tBound->Exhausted);
}

int SdifHeldBoundQuiet()
{
    return SdifHeldBoundRefused();
}

void SdifHeldBoundEntry(SdifHeldEntryET entry)
{
    SdifHeldBoundSt* bound = tBound;
    if (!bound || entry < 0 || entry >= eSdifHeldEntryKinds)
        return;
    const uint64_t allowance = bound->Allowance[entry];
    *bound->Budget = *bound->Budget > UINT64_MAX - allowance ? UINT64_MAX : *bound->Budget + allowance;
}

uint64_t SdifHeldEntryBytes(SdifHeldEntryET entry)
{
    // A name or value of up to 15 characters.
    const uint64_t text = SdifBlockBytes(16);
    switch (entry)
    {
    case eSdifHeldPair:
        return SdifBlockBytes(sizeof(SdifNameValueSt)) + 2 * text + SdifHashEntryBytes(eSdifHashChar);
    case eSdifHeldStreamID:
        return SdifBlockBytes(sizeof(SdifStreamIDSt)) + 2 * text + SdifHashEntryBytes(eSdifHashInt4);
    case eSdifHeldMatrixType:
        // With the least index of its columns' names.
        return SdifBlockBytes(sizeof(SdifMatrixTypeSt)) + SdifBlockBytes(sizeof(SdifListSt)) +
               SdifHashEntryBytes(eSdifHashInt4) + SdifBlockBytes(16 * sizeof(SdifColumnDefSt*));
    case eSdifHeldFrameType:
        // Its components by signature, by name and in order (four slots).
        return SdifBlockBytes(sizeof(SdifFrameTypeSt)) + SdifHashTableBytes(kSdifComponentBuckets, eSdifHashInt4) +
               SdifHashTableBytes(1, eSdifHashChar) + SdifBlockBytes(4 * sizeof(SdifComponentSt*)) +
               SdifHashEntryBytes(eSdifHashInt4);
    case eSdifHeldColumn:
        // Its node, and six slots of the index of names while it doubles
        // (kept at least twice as large as the columns).
        return SdifBlockBytes(sizeof(SdifColumnDefSt)) + text + sizeof(SdifListNodeSt) +
               6 * sizeof(SdifColumnDefSt*);
    case eSdifHeldComponent:
        // In the tables by signature and by name, and three slots of those
        // in order while they double.
        return SdifBlockBytes(sizeof(SdifComponentSt)) + text + SdifHashEntryBytes(eSdifHashInt4) +
               SdifHashEntryBytes(eSdifHashChar) + 3 * sizeof(SdifComponentSt*);
    default:
        return 0;
    }
}
