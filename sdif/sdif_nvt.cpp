/*
 * Builds, fills and releases name-value tables, stream ID tables and signature tables for SDIF
 * data. Pairs sit in a hash table, such tables sit in a list, and the list's Current, set by
 * creating or selecting a table, is where its put and lookup shortcuts go. Hash tables and lists
 * are created with a kill function for their elements and so own them; an entry they did not take
 * has to be released by the function that made it. Putting under a key already in use returns the
 * existing entry unchanged. Failed allocations are reported through SDIF_ERROR.
 */
#include "sdif/sdif_error.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_nvt.h"

#include <cstring>

namespace
{
void killPairEntry(void* pair)
{
    SdifKillNameValue(static_cast<SdifNameValueSt*>(pair));
}

void killTableEntry(void* table)
{
    // A table that could not be made left a null element.
    if (table)
        SdifKillNameValueTable(static_cast<SdifNameValueTableSt*>(table));
}

void killStreamIDEntry(void* entry)
{
    SdifKillStreamID(static_cast<SdifStreamIDSt*>(entry));
}

// The terminating zero counts, so "abc" gives 4. Put and search must use the same length, or a
// stored name would not be found again.
uint32_t keyLength(const char* name)
{
    return static_cast<uint32_t>(std::strlen(name) + 1);
}

// Requires a capacity above table->Capacity, because the unsigned difference sizes the clearing
// below. On failure the table's fields are left as they were.
bool growSignatureTab(SdifSignatureTabSt* table, uint32_t capacity)
{
    auto* grown = static_cast<SdifSignature*>(SdifRealloc(table->Tab, sizeof(SdifSignature) * capacity));
    if (!grown)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "SignTab->Tab RE-allocation");
        return false;
    }
    // Has to run before Capacity is updated, as the old value marks where the added slots begin.
    // Growing from 16 to 32 clears slots 16 to 31 and keeps the first 16.
    std::memset(grown + table->Capacity, 0, sizeof(SdifSignature) * (capacity - table->Capacity));
    table->Tab = grown;
    table->Capacity = capacity;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Name-value pairs and tables

SdifNameValueSt* SdifCreateNameValue(const char* name, const char* value)
{
    auto* pair = static_cast<SdifNameValueSt*>(SdifMalloc(sizeof(SdifNameValueSt)));
    // Each allocation is tried only if the one before it succeeded, so a null valueCopy stands for
    // a failure at any of the three steps and one check covers them all.
    char* nameCopy = pair ? SdifStrDup(name) : nullptr;
    char* valueCopy = nameCopy ? SdifStrDup(value) : nullptr;
    if (!valueCopy)
    {
        SdifFree(nameCopy);
        SdifFree(pair);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "NameValue allocation");
        return nullptr;
    }
    pair->Name = nameCopy;
    pair->Value = valueCopy;
    return pair;
}

void SdifKillNameValue(SdifNameValueSt* pair)
{
    if (!pair)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "NameValue free");
        return;
    }
    SdifFree(pair->Name);
    SdifFree(pair->Value);
    SdifFree(pair);
}

const char* SdifNameValueGetName(const SdifNameValueSt* pair)
{
    return pair->Name;
}

const char* SdifNameValueGetValue(const SdifNameValueSt* pair)
{
    return pair->Value;
}

// The pairs belong to the hash table through killPairEntry. The number is stored as given; it is
// SdifNameValuesLNewTable that chooses it.
SdifNameValueTableSt* SdifCreateNameValueTable(uint32_t streamID, uint32_t bucketCount, int tableNumber)
{
    auto* table = static_cast<SdifNameValueTableSt*>(SdifMalloc(sizeof(SdifNameValueTableSt)));
    SdifHashTableSt* pairs = table ? SdifCreateHashTable(bucketCount, eSdifHashChar, killPairEntry) : nullptr;
    if (!pairs)
    {
        SdifFree(table);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "NameValueTable allocation");
        return nullptr;
    }
    table->Pairs = pairs;
    table->TableNumber = tableNumber;
    table->StreamID = streamID;
    return table;
}

void SdifKillNameValueTable(SdifNameValueTableSt* table)
{
    if (!table)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "NameValueTable free");
        return;
    }
    SdifKillHashTable(table->Pairs);
    SdifFree(table);
}

int SdifNameValueTableGetNumTable(const SdifNameValueTableSt* table)
{
    return table->TableNumber;
}

uint32_t SdifNameValueTableGetStreamID(const SdifNameValueTableSt* table)
{
    return table->StreamID;
}

SdifHashTableSt* SdifNameValueTableGetHashTable(const SdifNameValueTableSt* table)
{
    return table->Pairs;
}

// Finds or adds. A name already stored keeps its value: with "a" stored as "1", putting "a" as "2"
// returns the pair that holds "1" and allocates nothing.
SdifNameValueSt* SdifNameValueTablePutNV(SdifNameValueTableSt* table, const char* name, const char* value)
{
    if (!table || !name)
        return nullptr;
    if (SdifNameValueSt* taken = SdifNameValueTableGetNV(table, name))
        return taken;
    SdifHeldBoundEntry(eSdifHeldPair);
    SdifNameValueSt* pair = SdifCreateNameValue(name, value);
    if (!pair)
        return nullptr;
    // The entry count tells whether the hash table took the pair. If it has not moved, the pair
    // still belongs to this function and would leak unless killed here.
    const uint32_t before = table->Pairs->EntryCount;
    SdifHashTablePutChar(table->Pairs, name, keyLength(name), pair);
    if (table->Pairs->EntryCount == before)
    {
        SdifKillNameValue(pair);
        return nullptr;
    }
    return pair;
}

// A null table finds nothing, which lets the list functions pass on a null Current or a null list
// element without a check of their own.
SdifNameValueSt* SdifNameValueTableGetNV(const SdifNameValueTableSt* table, const char* name)
{
    if (!table || !name)
        return nullptr;
    return static_cast<SdifNameValueSt*>(SdifHashTableSearchChar(table->Pairs, name, keyLength(name)));
}

// ---------------------------------------------------------------------------
// Lists of tables

SdifNameValuesLSt* SdifCreateNameValuesL(uint32_t bucketCount)
{
    auto* list = static_cast<SdifNameValuesLSt*>(SdifMalloc(sizeof(SdifNameValuesLSt)));
    SdifListSt* tables = list ? SdifCreateList(killTableEntry) : nullptr;
    if (!tables)
    {
        SdifFree(list);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "NameValues List allocation");
        return nullptr;
    }
    list->Tables = tables;
    // Until a table is created or selected, puts and lookups on the current table return null.
    list->Current = nullptr;
    list->PairBuckets = static_cast<int>(bucketCount);
    return list;
}

// Current is not freed separately, since it points at a table that the list releases.
void SdifKillNameValuesL(SdifNameValuesLSt* list)
{
    if (!list)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "NameValues List free");
        return;
    }
    SdifKillList(list->Tables);
    SdifFree(list);
}

SdifListSt* SdifNameValueTableList(const SdifNameValuesLSt* list)
{
    return list->Tables;
}

// Appends an empty table, makes it current and returns the list, not the table. If the table could
// not be allocated, a null element takes its place and Current becomes null, so callers should
// look at Current before relying on it.
SdifNameValuesLSt* SdifNameValuesLNewTable(SdifNameValuesLSt* list, uint32_t streamID)
{
    // Numbers start at 1 and follow the element count, null elements included: with two elements
    // in the list, the next table is number 3.
    const auto number = static_cast<int>(SdifListGetNbData(list->Tables) + 1);
    SdifNameValueTableSt* table =
        SdifCreateNameValueTable(streamID, static_cast<uint32_t>(list->PairBuckets), number);
    if (!SdifListPutTail(list->Tables, table))
    {
        if (table)
            SdifKillNameValueTable(table);
        list->Current = nullptr;
        return nullptr;
    }
    list->Current = table;
    return list;
}

// Selects by TableNumber, not by position. A number above the element count is an error and leaves
// no table current.
SdifNameValueTableSt* SdifNameValuesLSetCurrNVT(SdifNameValuesLSt* list, uint32_t tableNumber)
{
    if (tableNumber > SdifListGetNbData(list->Tables))
    {
        SDIF_ERROR(nullptr, eSdifArrayPosition, "SdifNameValuesLSetCurrNVT: name table size exeeded");
        list->Current = nullptr;
        return nullptr;
    }
    SdifListSt* tables = list->Tables;
    SdifListNodeSt* node = tables->First;
    // The search resumes at the cursor if the table there has a number no higher than the wanted
    // one, and otherwise starts from the first node. With the cursor on table 3, a search for 5
    // begins there and a search for 2 begins at the front.
    if (tables->Cursor)
    {
        const auto* atCursor = static_cast<const SdifNameValueTableSt*>(tables->Cursor->Data);
        if (atCursor && static_cast<uint32_t>(atCursor->TableNumber) <= tableNumber)
            node = tables->Cursor;
    }
    for (; node; node = node->Next)
    {
        // The cursor follows the search and stays on the table found, which makes that table the
        // one SdifNameValuesLKillCurrNVT drops.
        tables->Cursor = node;
        auto* table = static_cast<SdifNameValueTableSt*>(node->Data);
        if (table && static_cast<uint32_t>(table->TableNumber) == tableNumber)
        {
            list->Current = table;
            return table;
        }
    }
    return list->Current;
}

SdifNameValueSt* SdifNameValuesLGetCurrNVT(const SdifNameValuesLSt* list, const char* name)
{
    return SdifNameValueTableGetNV(list->Current, name);
}

// Goes through the tables in list order whichever is current, so the earliest table holding the
// name wins.
SdifNameValueSt* SdifNameValuesLGet(const SdifNameValuesLSt* list, const char* name)
{
    for (const SdifListNodeSt* node = list->Tables->First; node; node = node->Next)
        if (SdifNameValueSt* pair = SdifNameValueTableGetNV(static_cast<SdifNameValueTableSt*>(node->Data), name))
            return pair;
    return nullptr;
}

SdifNameValueSt* SdifNameValuesLPutCurrNVT(SdifNameValuesLSt* list, const char* name, const char* value)
{
    return SdifNameValueTablePutNV(list->Current, name, value);
}

// Translation runs on private copies and leaves the caller's strings alone. A stored pair has
// further copies of its own, made by SdifCreateNameValue, so both buffers are freed here whatever
// the put returned.
SdifNameValueSt* SdifNameValuesLPutCurrNVTTranslate(SdifNameValuesLSt* list, const char* name, const char* value)
{
    char* nameCopy = SdifStrDup(name);
    char* valueCopy = nameCopy ? SdifStrDup(value) : nullptr;
    SdifNameValueSt* pair = nullptr;
    if (valueCopy)
        pair = SdifNameValuesLPutCurrNVT(list, SdifStringToNV(nameCopy), SdifStringToNV(valueCopy));
    else
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "NameValue allocation");
    SdifFree(nameCopy);
    SdifFree(valueCopy);
    return pair;
}

// Looks for pairs, not tables: a list whose tables are all empty counts as empty.
int SdifNameValuesLIsNotEmpty(const SdifNameValuesLSt* list)
{
    for (const SdifListNodeSt* node = list->Tables->First; node; node = node->Next)
    {
        const auto* table = static_cast<const SdifNameValueTableSt*>(node->Data);
        if (table && table->Pairs->EntryCount > 0)
            return 1;
    }
    return 0;
}

SdifNameValuesLSt* SdifNameValuesLKillCurrNVT(SdifNameValuesLSt* list)
{
    // Compared before the removal, because the node under the cursor is gone afterwards. If
    // Current were not cleared in that case, it would point at a released table.
    const SdifListNodeSt* cursor = list->Tables->Cursor;
    const bool droppingCurrent = cursor && cursor->Data == list->Current;
    if (!SdifKillListCurr(list->Tables))
        return nullptr;
    if (droppingCurrent)
        list->Current = nullptr;
    return list;
}

// ---------------------------------------------------------------------------
// Stream IDs

SdifStreamIDSt* SdifCreateStreamID(uint32_t sid, const char* source, const char* treeWay)
{
    auto* entry = static_cast<SdifStreamIDSt*>(SdifMalloc(sizeof(SdifStreamIDSt)));
    char* sourceCopy = entry ? SdifStrDup(source) : nullptr;
    char* treeWayCopy = sourceCopy ? SdifStrDup(treeWay) : nullptr;
    if (!treeWayCopy)
    {
        SdifFree(sourceCopy);
        SdifFree(entry);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "StreamID allocation");
        return nullptr;
    }
    entry->SID = sid;
    entry->Source = sourceCopy;
    entry->TreeWay = treeWayCopy;
    return entry;
}

void SdifKillStreamID(SdifStreamIDSt* entry)
{
    if (!entry)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "StreamID free");
        return;
    }
    SdifFree(entry->Source);
    SdifFree(entry->TreeWay);
    SdifFree(entry);
}

uint32_t SdifStreamIDEntryGetSID(const SdifStreamIDSt* entry)
{
    return entry->SID;
}

const char* SdifStreamIDEntryGetSource(const SdifStreamIDSt* entry)
{
    return entry->Source;
}

const char* SdifStreamIDEntryGetTreeWay(const SdifStreamIDSt* entry)
{
    return entry->TreeWay;
}

SdifStreamIDTableSt* SdifCreateStreamIDTable(uint32_t bucketCount)
{
    auto* table = static_cast<SdifStreamIDTableSt*>(SdifMalloc(sizeof(SdifStreamIDTableSt)));
    SdifHashTableSt* entries = table ? SdifCreateHashTable(bucketCount, eSdifHashInt4, killStreamIDEntry) : nullptr;
    if (!entries)
    {
        SdifFree(table);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "StreamIDTable allocation");
        return nullptr;
    }
    table->Entries = entries;
    table->StreamID = 0xFFFFFFFEu;
    return table;
}

void SdifKillStreamIDTable(SdifStreamIDTableSt* table)
{
    if (!table)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "StreamIDTable free");
        return;
    }
    SdifKillHashTable(table->Entries);
    SdifFree(table);
}

// Finds or adds by number. When sid is taken, source and treeWay are ignored and nothing is
// allocated. Unlike the name-value put, this needs a non-null table.
SdifStreamIDSt* SdifStreamIDTablePutSID(SdifStreamIDTableSt* table, uint32_t sid, const char* source,
                                        const char* treeWay)
{
    if (SdifStreamIDSt* taken = SdifStreamIDTableGetSID(table, sid))
        return taken;
    SdifHeldBoundEntry(eSdifHeldStreamID);
    SdifStreamIDSt* entry = SdifCreateStreamID(sid, source, treeWay);
    if (!entry)
        return nullptr;
    // As with pairs, an unchanged count means the entry was not taken and is still owned here.
    const uint32_t before = table->Entries->EntryCount;
    SdifHashTablePutInt4(table->Entries, sid, entry);
    if (table->Entries->EntryCount == before)
    {
        SdifKillStreamID(entry);
        return nullptr;
    }
    return entry;
}

SdifStreamIDSt* SdifStreamIDTableGetSID(const SdifStreamIDTableSt* table, uint32_t sid)
{
    return static_cast<SdifStreamIDSt*>(SdifHashTableSearchInt4(table->Entries, sid));
}

uint32_t SdifStreamIDTableGetNbData(const SdifStreamIDTableSt* table)
{
    return SdifHashTableGetNbData(table->Entries);
}

// ---------------------------------------------------------------------------
// Signature tables

SdifSignatureTabSt* SdifCreateSignatureTab(uint32_t capacity)
{
    auto* table = static_cast<SdifSignatureTabSt*>(SdifMalloc(sizeof(SdifSignatureTabSt)));
    if (!table)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "NewSignTab");
        return nullptr;
    }
    // The array is a block of its own, so it can be reallocated while pointers to the table stay
    // valid.
    table->Tab = static_cast<SdifSignature*>(SdifCalloc(capacity, sizeof(SdifSignature)));
    if (!table->Tab)
    {
        SdifFree(table);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "NewSignTab->Tab");
        return nullptr;
    }
    table->Capacity = capacity;
    table->Count = 0;
    return table;
}

void SdifKillSignatureTab(SdifSignatureTabSt* table)
{
    if (!table)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "SignTab free");
        return;
    }
    SdifFree(table->Tab);
    SdifFree(table);
}

// Only the filled slots can be read. With Count 3, index 2 is the last valid one; index 3 or -1
// gives 0, even if the capacity is larger.
SdifSignature SdifGetFromSignatureTab(const SdifSignatureTabSt* table, int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= table->Count)
        return 0;
    return table->Tab[index];
}

// Never shrinks: a capacity at or below the present one succeeds and changes nothing. Count and
// the stored signatures are kept.
SdifSignatureTabSt* SdifReAllocSignatureTab(SdifSignatureTabSt* table, uint32_t capacity)
{
    if (capacity > table->Capacity && !growSignatureTab(table, capacity))
        return nullptr;
    return table;
}

// Empties the table for reuse with room for at least capacity signatures. If growing fails, the
// old contents stay.
SdifSignatureTabSt* SdifReInitSignatureTab(SdifSignatureTabSt* table, uint32_t capacity)
{
    if (!SdifReAllocSignatureTab(table, capacity))
        return nullptr;
    // A table larger than capacity keeps old values in its later slots, but with Count at 0 the
    // lookups do not reach them.
    std::memset(table->Tab, 0, sizeof(SdifSignature) * capacity);
    table->Count = 0;
    return table;
}
