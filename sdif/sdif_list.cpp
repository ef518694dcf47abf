/*
 * Singly linked lists whose nodes come from a per-thread stock of blocks instead of single
 * allocations. Creating a node tries the thread's trash of released nodes first, then the newest
 * block, then a fresh block; killing a node puts it in the trash of the thread that kills it. When
 * a thread ends, its blocks and trash move to shared orphan chains under a mutex, from which other
 * threads can reuse the trash. A generation counter, raised when blocks are freed, makes each
 * thread drop trash that may point into them. A list carries its own cursor for iteration and does
 * no locking.
 */
#include "sdif/sdif_error.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_list.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace
{
pthread_key_t tGlobalsKey;
pthread_once_t gKeyOnce = PTHREAD_ONCE_INIT;

// Blocks and trash of ended threads: lists made there may outlive them.
std::mutex gOrphanMutex;
// Chained through slot 0 of each block, like a thread's own blocks; guarded by gOrphanMutex.
SdifListNodeSt* gOrphanBlocks = nullptr;
int gOrphanBlockCount = 0;
SdifListNodeSt* gOrphanTrash = nullptr;
// Lets node creation skip the mutex while no orphan trash has been announced.
std::atomic<bool> gOrphanTrashAvailable{false};
// Generation gOrphanTrash belongs to; when it differs from gStockGeneration, that chain must not
// be reused.
uint32_t gOrphanTrashGeneration = 0;
// Bumped whenever node blocks are freed while other threads may live on.
std::atomic<uint32_t> gStockGeneration{0};

// A trash made before blocks were freed may point into them: drop it (its
// nodes in blocks still held are only lost until their thread ends).
SdifListNStockSt* freshStock(SdifListNStockSt* stock)
{
    if (stock)
    {
        const uint32_t generation = gStockGeneration.load(std::memory_order_acquire);
        // With stock generation 3 and global generation 4, blocks were freed since this trash was
        // last checked, so the whole chain goes.
        if (stock->Generation != generation)
        {
            stock->Trash = nullptr;
            stock->Generation = generation;
        }
    }
    return stock;
}

// Run through pthread_once. FreeGlobals becomes the key's destructor, so pthreads calls it at the
// exit of a thread that has a record.
void createKey()
{
    pthread_key_create(&tGlobalsKey, FreeGlobals);
}

// The block must not be null, as its slot 0 is read at once. The walk is linear in the number of
// blocks.
SdifListNodeSt* lastBlockOf(SdifListNodeSt* block)
{
    while (block[0].Next)
        block = block[0].Next;
    return block;
}

SdifListNodeSt* lastNodeOf(SdifListNodeSt* node)
{
    while (node->Next)
        node = node->Next;
    return node;
}

// Takes over the trash of ended threads; only on the slow path, when the
// newest block is used up.
void adoptOrphanTrash(SdifListNStockSt* stock)
{
    if (!gOrphanTrashAvailable.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(gOrphanMutex);
    if (gOrphanTrashGeneration != gStockGeneration.load(std::memory_order_acquire))
        gOrphanTrash = nullptr;
    if (!gOrphanTrash)
        return;
    // The stock's own trash is hung behind the orphans before the head is replaced, so neither
    // chain is lost.
    lastNodeOf(gOrphanTrash)->Next = stock->Trash;
    stock->Trash = gOrphanTrash;
    gOrphanTrash = nullptr;
    gOrphanTrashAvailable.store(false, std::memory_order_release);
}
} // namespace

// ---------------------------------------------------------------------------
// Per-thread record

void SdifCreateThreadKeys()
{
    pthread_once(&gKeyOnce, createKey);
}

// The record is made on a thread's first call and found again through the key. Null means that it
// could not be allocated; callers have to cope with that.
SdifGlobalsSt* GetSdifGlobals()
{
    SdifCreateThreadKeys();
    auto* globals = static_cast<SdifGlobalsSt*>(pthread_getspecific(tGlobalsKey));
    if (globals)
        return globals;
    // Not through SdifCalloc: the per-thread record is no allocation a
    // caller could count on or fail.
    globals = static_cast<SdifGlobalsSt*>(std::calloc(1, sizeof(SdifGlobalsSt)));
    if (!globals)
        return nullptr;
    SdifInitListNStock(&globals->Stock, kSdifListNodeBlockSize);
    pthread_setspecific(tGlobalsKey, globals);
    return globals;
}

// Hands the thread's blocks to the orphans rather than freeing them, since lists used by other
// threads may still hold their nodes. Only the record itself is freed.
void FreeGlobals(void* record)
{
    auto* globals = static_cast<SdifGlobalsSt*>(record);
    if (!globals)
        return;
    SdifListNStockSt& stock = globals->Stock;
    // Stale trash has to go before it is spliced into the shared chain, where other threads would
    // reuse it.
    freshStock(&stock);
    if (stock.Blocks || stock.Trash)
    {
        std::lock_guard<std::mutex> lock(gOrphanMutex);
        const uint32_t generation = gStockGeneration.load(std::memory_order_acquire);
        // Orphan trash of an older generation is dropped first, because the chain carries a single
        // generation for all its nodes.
        if (gOrphanTrashGeneration != generation)
            gOrphanTrash = nullptr;
        gOrphanTrashGeneration = generation;
        if (stock.Blocks)
        {
            // The last block of this thread links to the old orphans, then the head moves: blocks
            // A, B joined to orphans C give A, B, C.
            lastBlockOf(stock.Blocks)[0].Next = gOrphanBlocks;
            gOrphanBlocks = stock.Blocks;
            gOrphanBlockCount += stock.BlockCount;
        }
        if (stock.Trash)
        {
            lastNodeOf(stock.Trash)->Next = gOrphanTrash;
            gOrphanTrash = stock.Trash;
            gOrphanTrashAvailable.store(true, std::memory_order_release);
        }
    }
    std::free(globals);
}

// No list may still hold a node from an orphaned block when this runs. Raising the generation
// makes the living threads discard trash that could point into the freed blocks.
void SdifFreeOrphanedListNodes()
{
    std::lock_guard<std::mutex> lock(gOrphanMutex);
    while (gOrphanBlocks)
        gOrphanBlocks = SdifKillListNStock(gOrphanBlocks);
    gOrphanBlockCount = 0;
    gOrphanTrash = nullptr;
    gOrphanTrashAvailable.store(false, std::memory_order_release);
    gStockGeneration.fetch_add(1, std::memory_order_acq_rel);
}

int SdifOrphanedListNodeBlocks()
{
    std::lock_guard<std::mutex> lock(gOrphanMutex);
    return gOrphanBlockCount;
}

// ---------------------------------------------------------------------------
// Node stock

SdifListNStockSt* SdifListNodeStock()
{
    SdifGlobalsSt* globals = GetSdifGlobals();
    return globals ? &globals->Stock : nullptr;
}

// Overwrites the fields without freeing anything, so the stock must not own blocks. Sizes below 2
// fall back to the default, because slot 0 of a block is its link and a single slot would leave no
// node to give out.
void SdifInitListNStock(SdifListNStockSt* stock, int blockSize)
{
    stock->BlockSize = blockSize < 2 ? kSdifListNodeBlockSize : blockSize;
    stock->Blocks = nullptr;
    stock->BlockCount = 0;
    stock->UsedInBlock = 0;
    stock->Trash = nullptr;
    stock->Generation = gStockGeneration.load(std::memory_order_acquire);
}

// Sets the block size for the calling thread only, and has no effect once its stock holds blocks
// or trash.
void SdifInitListNodeStock(int blockSize)
{
    SdifListNStockSt* stock = SdifListNodeStock();
    // A stock that already supplies nodes keeps them: lists may hold them.
    if (stock && !stock->Blocks && !stock->Trash)
        SdifInitListNStock(stock, blockSize);
}

SdifListNodeSt* SdifNewStock(SdifListNStockSt* stock)
{
    auto* block = static_cast<SdifListNodeSt*>(
        SdifCalloc(static_cast<size_t>(stock->BlockSize), sizeof(SdifListNodeSt)));
    if (!block)
        return nullptr;
    block[0].Next = stock->Blocks;
    stock->Blocks = block;
    ++stock->BlockCount;
    // Slot 0 holds the link to the older block, so nodes start at slot 1 and a block of 1024 slots
    // supplies 1023 nodes.
    stock->UsedInBlock = 1;
    return block;
}

SdifListNodeSt* SdifGetNewNodeFromTrash(SdifListNStockSt* stock)
{
    SdifListNodeSt* node = stock->Trash;
    if (node)
        stock->Trash = node->Next;
    return node;
}

SdifListNodeSt* SdifPutNodeInTrash(SdifListNStockSt* stock, SdifListNodeSt* node)
{
    // Overwrites the node's link, so a caller still walking a list must read Next beforehand.
    node->Next = stock->Trash;
    stock->Trash = node;
    return node;
}

SdifListNodeSt* SdifGetNewNodeFromStock(SdifListNStockSt* stock)
{
    // With a block size of 4, slots 1, 2 and 3 are given out; the fourth request finds UsedInBlock
    // at 4 and takes a new block.
    if (stock->BlockCount == 0 || stock->UsedInBlock >= stock->BlockSize)
        if (!SdifNewStock(stock))
            return nullptr;
    return &stock->Blocks[stock->UsedInBlock++];
}

SdifListNodeSt* SdifGetNewNode(SdifListNStockSt* stock)
{
    if (!stock)
        return nullptr;
    if (stock->Trash)
        return SdifGetNewNodeFromTrash(stock);
    return SdifGetNewNodeFromStock(stock);
}

SdifListNodeSt* SdifKillListNStock(SdifListNodeSt* block)
{
    // The link lies inside the block, so it is read before the block is freed.
    SdifListNodeSt* previous = block[0].Next;
    SdifFree(block);
    return previous;
}

// Frees the blocks whether or not their nodes are in use, so lists holding such nodes must be
// emptied first. Nodes may also sit in the trash of other threads, hence the new generation.
void SdifListNStockMakeEmpty(SdifListNStockSt* stock)
{
    while (stock->Blocks)
        stock->Blocks = SdifKillListNStock(stock->Blocks);
    stock->Trash = nullptr;
    stock->BlockCount = 0;
    stock->UsedInBlock = 0;
    gStockGeneration.fetch_add(1, std::memory_order_acq_rel);
    stock->Generation = gStockGeneration.load(std::memory_order_acquire);
}

void SdifDrainListNodeStock()
{
    if (SdifListNStockSt* stock = SdifListNodeStock())
        SdifListNStockMakeEmpty(stock);
}

SdifListNodeSt* SdifCreateListNode(SdifListNodeSt* next, void* data)
{
    SdifListNStockSt* stock = freshStock(SdifListNodeStock());
    // Orphans are sought only when the next step would otherwise allocate a block; this keeps the
    // mutex off the usual path.
    if (stock && !stock->Trash &&
        (stock->BlockCount == 0 || stock->UsedInBlock >= stock->BlockSize))
        adoptOrphanTrash(stock);
    SdifListNodeSt* node = SdifGetNewNode(stock);
    if (!node)
        return nullptr;
    node->Next = next;
    node->Data = data;
    return node;
}

// Returns the successor, so that a caller can empty a chain in a loop. The node goes to the
// calling thread's trash, even if another thread's block supplied it.
SdifListNodeSt* SdifKillListNode(SdifListNodeSt* node, SdifFreeFuncT releaseData)
{
    if (releaseData)
        releaseData(node->Data);
    SdifListNodeSt* next = node->Next;
    node->Data = nullptr;
    if (SdifListNStockSt* stock = freshStock(SdifListNodeStock()))
        SdifPutNodeInTrash(stock, node);
    return next;
}

// ---------------------------------------------------------------------------
// Lists

SdifListSt* SdifCreateList(SdifFreeFuncT releaseData)
{
    auto* list = static_cast<SdifListSt*>(SdifMalloc(sizeof(SdifListSt)));
    if (!list)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "List allocation");
        return nullptr;
    }
    list->First = list->Last = list->Cursor = nullptr;
    list->ReleaseData = releaseData;
    list->Count = 0;
    return list;
}

// The fields are reset only after the loop, so the release function must not use the list: First
// still points to a node already recycled. The list itself stays usable.
SdifListSt* SdifMakeEmptyList(SdifListSt* list)
{
    SdifListNodeSt* node = list->First;
    while (node)
        node = SdifKillListNode(node, list->ReleaseData);
    list->First = list->Last = list->Cursor = nullptr;
    list->Count = 0;
    return list;
}

void SdifKillList(SdifListSt* list)
{
    if (!list)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "KillList");
        return;
    }
    SdifMakeEmptyList(list);
    SdifFree(list);
}

SdifListSt* SdifListPutTail(SdifListSt* list, void* data)
{
    SdifListNodeSt* node = SdifCreateListNode(nullptr, data);
    if (!node)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "ListNode allocation");
        return nullptr;
    }
    if (list->Last)
        list->Last->Next = node;
    else
        list->First = node;
    // Last moves only after the old tail was linked to the node; in an empty list the node becomes
    // First as well.
    list->Last = node;
    ++list->Count;
    return list;
}

SdifListSt* SdifListPutHead(SdifListSt* list, void* data)
{
    SdifListNodeSt* node = SdifCreateListNode(list->First, data);
    if (!node)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "ListNode allocation");
        return nullptr;
    }
    list->First = node;
    // Only an empty list has no Last; its first node is both ends.
    if (!list->Last)
        list->Last = node;
    ++list->Count;
    return list;
}

// Copies the data pointers into new nodes, so both lists then refer to the same data; if both have
// a release function, it would run twice on each item. If a node cannot be had, the items appended
// so far stay.
SdifListSt* SdifListConcat(SdifListSt* list, SdifListSt* second)
{
    // Counted, so that a list appended to itself stops at its old end.
    SdifListNodeSt* node = second->First;
    for (uint32_t n = second->Count; n > 0 && node; --n, node = node->Next)
        if (!SdifListPutTail(list, node->Data))
            return nullptr;
    if (second->Last)
        second->Cursor = second->Last;
    return list;
}

SdifListSt* SdifKillListHead(SdifListSt* list)
{
    SdifListNodeSt* head = list->First;
    if (!head)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "KillListHead");
        return nullptr;
    }
    list->First = head->Next;
    if (list->Last == head)
        list->Last = nullptr;
    // A null cursor makes the next SdifListGetNext start at the new head, which is the successor
    // of the node removed.
    if (list->Cursor == head)
        list->Cursor = nullptr;
    SdifKillListNode(head, list->ReleaseData);
    --list->Count;
    return list;
}

// Drops the node under the cursor. A singly linked node does not know its predecessor, so the list
// is searched from the head. In A, B, C with the cursor on B, A is linked to C and the cursor goes
// back to A, so the next SdifListGetNext gives C.
SdifListSt* SdifKillListCurr(SdifListSt* list)
{
    SdifListNodeSt* current = list->Cursor;
    if (!current)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "KillListCurr");
        return nullptr;
    }
    if (current == list->First)
        return SdifKillListHead(list);
    SdifListNodeSt* previous = list->First;
    while (previous && previous->Next != current)
        previous = previous->Next;
    // The cursor's node is not in this list; nothing has been changed yet.
    if (!previous)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "KillListCurr");
        return nullptr;
    }
    previous->Next = current->Next;
    if (list->Last == current)
        list->Last = previous;
    // The next GetNext then hands out the dropped node's successor.
    list->Cursor = previous;
    SdifKillListNode(current, list->ReleaseData);
    --list->Count;
    return list;
}

// Also moves the cursor to the head, so a following SdifListGetNext gives the second item.
// SdifListGetTail leaves the cursor alone.
void* SdifListGetHead(SdifListSt* list)
{
    if (!list->First)
        return nullptr;
    list->Cursor = list->First;
    return list->First->Data;
}

void* SdifListGetTail(const SdifListSt* list)
{
    return list->Last ? list->Last->Data : nullptr;
}

void* SdifListGetCurr(const SdifListSt* list)
{
    return list->Cursor ? list->Cursor->Data : nullptr;
}

// A null cursor stands for the position before the head. The result tells whether there is
// anything to loop over.
int SdifListInitLoop(SdifListSt* list)
{
    list->Cursor = nullptr;
    return list->First != nullptr;
}

// True before the first item too, as the cursor is null then and Last is not.
int SdifListIsNext(const SdifListSt* list)
{
    return list->First != nullptr && list->Cursor != list->Last;
}

// Advances first, then returns the data there. At the tail it reports an error and leaves the
// cursor in place, so loops ask SdifListIsNext first. A null result can also be a stored null.
void* SdifListGetNext(SdifListSt* list)
{
    if (!list->First)
        return nullptr;
    if (!list->Cursor)
        list->Cursor = list->First;
    else if (!list->Cursor->Next)
    {
        SDIF_ERROR(nullptr, eSdifArrayPosition, "ListGetNext error, current node is the tail");
        return nullptr;
    }
    else
        list->Cursor = list->Cursor->Next;
    return list->Cursor->Data;
}

int SdifListIsEmpty(const SdifListSt* list)
{
    return list->First == nullptr;
}

uint32_t SdifListGetNbData(const SdifListSt* list)
{
    return list->Count;
}
