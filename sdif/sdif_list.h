#pragma once

// Generic containers of the SDIF library: chained hash tables with text or
// 32-bit keys, and singly linked lists whose nodes come from a per-thread
// stock of preallocated blocks.

#include <cstddef>
#include <cstdint>

using SdifFreeFuncT = void (*)(void*);

// ---------------------------------------------------------------------------
// Hash tables

enum SdifHashKeyKindET : int
{
    eSdifHashChar = 0,
    eSdifHashInt4 = 1
};

struct SdifHashEntrySt
{
    // Next entry of the same bucket, in the order iteration hands them out.
    SdifHashEntrySt* Next;
    union
    {
        char* Char;
        uint32_t Int4;
    } Key;
    void* Value;
    // Next entry of the same look-up slot, and the key's look-up hash.
    SdifHashEntrySt* SlotNext;
    uint32_t Hash;
};

// The buckets, fixed at creation, give the order of iteration (what writers
// put out and callers copy); look-ups go through slots that grow with the
// entries, so that a table of any size costs a short walk per put or search.
struct SdifHashTableSt
{
    SdifHashEntrySt** Buckets;
    uint32_t BucketCount;
    int KeyKind;
    SdifFreeFuncT ReleaseValue;
    uint32_t EntryCount;
    SdifHashEntrySt** Slots;
    uint32_t SlotCount; // a power of two
    // Int4 tables: the last entry of each bucket, and the entries ordered by
    // (bucket, key) once a key arrived below the last of its bucket.
    SdifHashEntrySt** Tails;
    void* Ordered;
};

struct SdifHashTableIteratorSt
{
    SdifHashTableSt* Table;
    uint32_t BucketIndex;
    SdifHashEntrySt* Entry;
};

SdifHashTableSt* SdifCreateHashTable(uint32_t bucketCount, int keyKind, SdifFreeFuncT releaseValue);
SdifHashTableSt* SdifHashTablePut(SdifHashTableSt* table, const void* key, int length, void* value);
SdifHashTableSt* SdifHashTablePutChar(SdifHashTableSt* table, const char* key, uint32_t length,
                                      void* value);
SdifHashTableSt* SdifHashTablePutInt4(SdifHashTableSt* table, uint32_t key, void* value);
void* SdifHashTableSearch(const SdifHashTableSt* table, const void* key, int length);
void* SdifHashTableSearchChar(const SdifHashTableSt* table, const char* key, uint32_t length);
void* SdifHashTableSearchInt4(const SdifHashTableSt* table, uint32_t key);
uint32_t SdifHashChar(const char* key, uint32_t length, uint32_t bucketCount);
uint32_t SdifHashTableGetNbData(const SdifHashTableSt* table);
// Null for an empty bucket or an index beyond the table.
void* SdifHashTableGetData(const SdifHashTableSt* table, uint32_t bucketIndex);
void SdifMakeEmptyHashTable(SdifHashTableSt* table);
void SdifKillHashTable(SdifHashTableSt* table);
// Entries looked at by this thread's puts and searches so far: what the
// tables cost, for tests.
uint64_t SdifHashProbeCount();

SdifHashTableIteratorSt* SdifCreateHashTableIterator(SdifHashTableSt* table);
int SdifHashTableIteratorInitLoop(SdifHashTableIteratorSt* iterator, SdifHashTableSt* table);
int SdifHashTableIteratorIsNext(const SdifHashTableIteratorSt* iterator);
void* SdifHashTableIteratorGetNext(SdifHashTableIteratorSt* iterator);
void SdifKillHashTableIterator(SdifHashTableIteratorSt* iterator);

// ---------------------------------------------------------------------------
// Lists and their node stock

struct SdifListNodeSt
{
    SdifListNodeSt* Next;
    void* Data;
};

struct SdifListSt
{
    SdifListNodeSt* First;
    SdifListNodeSt* Last;
    SdifListNodeSt* Cursor;
    SdifFreeFuncT ReleaseData;
    uint32_t Count;
};

struct SdifListNStockSt
{
    SdifListNodeSt* Blocks;
    int BlockSize;
    int BlockCount;
    int UsedInBlock;
    SdifListNodeSt* Trash;
    // Stock generation the trash belongs to: a library stop frees blocks
    // that other threads' trash may still point into.
    uint32_t Generation;
};

// One per thread: the ring of signature texts and the node stock.
struct SdifGlobalsSt
{
    char SignatureTexts[8][5];
    int SignatureIndex;
    SdifListNStockSt Stock;
};

constexpr int kSdifListNodeBlockSize = 1024;

SdifListSt* SdifCreateList(SdifFreeFuncT releaseData);
void SdifKillList(SdifListSt* list);
SdifListSt* SdifMakeEmptyList(SdifListSt* list);
// Both return null, list unchanged, when no node can be had (error 22).
SdifListSt* SdifListPutTail(SdifListSt* list, void* data);
SdifListSt* SdifListPutHead(SdifListSt* list, void* data);
SdifListSt* SdifListConcat(SdifListSt* list, SdifListSt* second);
SdifListSt* SdifKillListHead(SdifListSt* list);
SdifListSt* SdifKillListCurr(SdifListSt* list);
void* SdifListGetHead(SdifListSt* list);
void* SdifListGetTail(const SdifListSt* list);
void* SdifListGetCurr(const SdifListSt* list);
int SdifListInitLoop(SdifListSt* list);
int SdifListIsNext(const SdifListSt* list);
void* SdifListGetNext(SdifListSt* list);
int SdifListIsEmpty(const SdifListSt* list);
uint32_t SdifListGetNbData(const SdifListSt* list);

SdifListNodeSt* SdifCreateListNode(SdifListNodeSt* next, void* data);
SdifListNodeSt* SdifKillListNode(SdifListNodeSt* node, SdifFreeFuncT releaseData);
SdifListNStockSt* SdifListNodeStock();
void SdifInitListNStock(SdifListNStockSt* stock, int blockSize);
void SdifInitListNodeStock(int blockSize);
SdifListNodeSt* SdifNewStock(SdifListNStockSt* stock);
SdifListNodeSt* SdifGetNewNodeFromTrash(SdifListNStockSt* stock);
SdifListNodeSt* SdifPutNodeInTrash(SdifListNStockSt* stock, SdifListNodeSt* node);
SdifListNodeSt* SdifGetNewNodeFromStock(SdifListNStockSt* stock);
SdifListNodeSt* SdifGetNewNode(SdifListNStockSt* stock);
SdifListNodeSt* SdifKillListNStock(SdifListNodeSt* block);
void SdifListNStockMakeEmpty(SdifListNStockSt* stock);
void SdifDrainListNodeStock();

// Per-thread record.
void SdifCreateThreadKeys();
SdifGlobalsSt* GetSdifGlobals();
void FreeGlobals(void* globals);
