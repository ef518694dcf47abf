/*
 * Holds the plain records for name-value, stream ID and signature data together with the functions
 * that work on them. What a SdifCreate function makes, the matching SdifKill function releases
 * along with everything it owns. Lookups and puts return pointers to entries that remain the
 * property of their table, so callers must not kill them. Signature tables have a fixed capacity
 * under SdifPutInSignatureTab and grow under SdifAddToSignatureTab.
 */
#pragma once

// Name-value tables, stream IDs and signature tables.

#include "sdif/sdif_base.h"
#include "sdif/sdif_list.h"

struct SdifNameValueSt
{
    // Both strings are copies owned by the pair and freed with it.
    char* Name;
    char* Value;
};

struct SdifNameValueTableSt
{
    // Owns the pairs; a key is the name including its terminating zero.
    SdifHashTableSt* Pairs;
    // Counts from 1 when set by SdifNameValuesLNewTable.
    int TableNumber;
    uint32_t StreamID;
};

struct SdifNameValuesLSt
{
    // Owns the tables. Elements can be null, so code walking the list has to check them.
    SdifListSt* Tables;
    // Null or a table held in Tables; it must be cleared when that table is dropped.
    SdifNameValueTableSt* Current;
    // Bucket count for the hash table of each table the list creates.
    int PairBuckets;
};

struct SdifStreamIDSt
{
    uint32_t SID;
    char* Source;
    char* TreeWay;
};

struct SdifStreamIDTableSt
{
    // Keyed by SID; owns its entries.
    SdifHashTableSt* Entries;
    uint32_t StreamID;
};

struct SdifSignatureTabSt
{
    uint32_t Capacity;
    // Number of leading slots of Tab in use, at most Capacity.
    uint32_t Count;
    SdifSignature* Tab;
};

constexpr uint32_t kSdifNameValueBuckets = 31;
// Stream ID of the name-value tables read from files or made for writing.
constexpr uint32_t kSdifNVTStreamID = 0xFFFFFFFD;

SdifNameValueSt* SdifCreateNameValue(const char* name, const char* value);
void SdifKillNameValue(SdifNameValueSt* pair);
const char* SdifNameValueGetName(const SdifNameValueSt* pair);
const char* SdifNameValueGetValue(const SdifNameValueSt* pair);

SdifNameValueTableSt* SdifCreateNameValueTable(uint32_t streamID, uint32_t bucketCount, int tableNumber);
void SdifKillNameValueTable(SdifNameValueTableSt* table);
int SdifNameValueTableGetNumTable(const SdifNameValueTableSt* table);
uint32_t SdifNameValueTableGetStreamID(const SdifNameValueTableSt* table);
SdifHashTableSt* SdifNameValueTableGetHashTable(const SdifNameValueTableSt* table);
// The pair stored under the name: the new one, or the one already there (the
// new one is then released).
SdifNameValueSt* SdifNameValueTablePutNV(SdifNameValueTableSt* table, const char* name, const char* value);
SdifNameValueSt* SdifNameValueTableGetNV(const SdifNameValueTableSt* table, const char* name);

SdifNameValuesLSt* SdifCreateNameValuesL(uint32_t bucketCount);
void SdifKillNameValuesL(SdifNameValuesLSt* list);
// Hands out the list itself, not a copy. Moving its cursor changes where SdifNameValuesLSetCurrNVT
// starts and which table SdifNameValuesLKillCurrNVT drops.
SdifListSt* SdifNameValueTableList(const SdifNameValuesLSt* list);
SdifNameValuesLSt* SdifNameValuesLNewTable(SdifNameValuesLSt* list, uint32_t streamID);
SdifNameValueTableSt* SdifNameValuesLSetCurrNVT(SdifNameValuesLSt* list, uint32_t tableNumber);
SdifNameValueSt* SdifNameValuesLGetCurrNVT(const SdifNameValuesLSt* list, const char* name);
SdifNameValueSt* SdifNameValuesLGet(const SdifNameValuesLSt* list, const char* name);
SdifNameValueSt* SdifNameValuesLPutCurrNVT(SdifNameValuesLSt* list, const char* name, const char* value);
SdifNameValueSt* SdifNameValuesLPutCurrNVTTranslate(SdifNameValuesLSt* list, const char* name, const char* value);
int SdifNameValuesLIsNotEmpty(const SdifNameValuesLSt* list);
// Drops the table at the cursor of Tables; a dropped current table leaves
// none current.
SdifNameValuesLSt* SdifNameValuesLKillCurrNVT(SdifNameValuesLSt* list);

SdifStreamIDSt* SdifCreateStreamID(uint32_t sid, const char* source, const char* treeWay);
void SdifKillStreamID(SdifStreamIDSt* entry);
uint32_t SdifStreamIDEntryGetSID(const SdifStreamIDSt* entry);
const char* SdifStreamIDEntryGetSource(const SdifStreamIDSt* entry);
const char* SdifStreamIDEntryGetTreeWay(const SdifStreamIDSt* entry);
SdifStreamIDTableSt* SdifCreateStreamIDTable(uint32_t bucketCount);
void SdifKillStreamIDTable(SdifStreamIDTableSt* table);
// The entry stored under the number: the new one, or the one already there.
SdifStreamIDSt* SdifStreamIDTablePutSID(SdifStreamIDTableSt* table, uint32_t sid, const char* source,
                                        const char* treeWay);
SdifStreamIDSt* SdifStreamIDTableGetSID(const SdifStreamIDTableSt* table, uint32_t sid);
uint32_t SdifStreamIDTableGetNbData(const SdifStreamIDTableSt* table);

SdifSignatureTabSt* SdifCreateSignatureTab(uint32_t capacity);
void SdifKillSignatureTab(SdifSignatureTabSt* table);
SdifSignature SdifGetFromSignatureTab(const SdifSignatureTabSt* table, int index);
// Growing can move Tab, so a pointer into the array must not be kept across this call.
SdifSignatureTabSt* SdifReAllocSignatureTab(SdifSignatureTabSt* table, uint32_t capacity);
SdifSignatureTabSt* SdifReInitSignatureTab(SdifSignatureTabSt* table, uint32_t capacity);

// Searched and filled for every matrix read: inline.
inline int SdifFindInSignatureTab(const SdifSignatureTabSt* table, SdifSignature signature)
{
    // Scans the filled slots in order; if a signature was put in twice, the first position is
    // returned.
    for (uint32_t i = 0; i < table->Count; ++i)
        if (table->Tab[i] == signature)
            return static_cast<int>(i);
    return -1;
}

// The signature itself serves as the true value and 0 as not found, so a search for signature 0
// gives 0 either way.
inline SdifSignature SdifIsInSignatureTab(const SdifSignatureTabSt* table, SdifSignature signature)
{
    return SdifFindInSignatureTab(table, signature) >= 0 ? signature : 0;
}

// Null, nothing stored, when the table is full.
inline SdifSignatureTabSt* SdifPutInSignatureTab(SdifSignatureTabSt* table, SdifSignature signature)
{
    if (table->Count >= table->Capacity)
        return nullptr;
    table->Tab[table->Count++] = signature;
    return table;
}

// Grows a full table by 16 slots: with Count and Capacity both 16, the next signature raises the
// capacity to 32. Null means the growth failed and nothing was added. Duplicates are not checked,
// so a caller wanting each signature once has to search first.
inline SdifSignatureTabSt* SdifAddToSignatureTab(SdifSignatureTabSt* table, SdifSignature signature)
{
    if (table->Count >= table->Capacity && !SdifReAllocSignatureTab(table, table->Count + 16))
        return nullptr;
    return SdifPutInSignatureTab(table, signature);
}
