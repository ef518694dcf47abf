#include "sdif/sdif_error.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_list.h"

#include <cstring>

namespace
{
// Stored keys compare equal on at most `length` bytes, stopping at a zero byte.
bool charKeyEquals(const char* stored, const char* key, uint32_t length)
{
    return std::strncmp(stored, key, length) == 0;
}

SdifHashEntrySt* findInt4(const SdifHashTableSt* table, uint32_t key)
{
    for (SdifHashEntrySt* e = table->Buckets[key % table->BucketCount]; e; e = e->Next)
        if (e->Key.Int4 == key)
            return e;
    return nullptr;
}

SdifHashEntrySt* findChar(const SdifHashTableSt* table, const char* key, uint32_t length)
{
    const uint32_t bucket = SdifHashChar(key, length, table->BucketCount);
    for (SdifHashEntrySt* e = table->Buckets[bucket]; e; e = e->Next)
        if (charKeyEquals(e->Key.Char, key, length))
            return e;
    return nullptr;
}

void dropEntries(SdifHashTableSt* table)
{
    for (uint32_t b = 0; b < table->BucketCount; ++b)
    {
        SdifHashEntrySt* e = table->Buckets[b];
        while (e)
        {
            SdifHashEntrySt* next = e->Next;
            if (table->KeyKind == eSdifHashChar)
                SdifFree(e->Key.Char);
            if (table->ReleaseValue)
                table->ReleaseValue(e->Value);
            SdifFree(e);
            e = next;
        }
        table->Buckets[b] = nullptr;
    }
    table->EntryCount = 0;
}

// The first entry from bucket `from` upward, its bucket in `bucket`.
SdifHashEntrySt* firstEntryFrom(const SdifHashTableSt* table, uint32_t from, uint32_t* bucket)
{
    for (uint32_t b = from; b < table->BucketCount; ++b)
        if (table->Buckets[b])
        {
            *bucket = b;
            return table->Buckets[b];
        }
    *bucket = table->BucketCount;
    return nullptr;
}
} // namespace

SdifHashTableSt* SdifCreateHashTable(uint32_t bucketCount, int keyKind, SdifFreeFuncT releaseValue)
{
    if (bucketCount == 0)
        bucketCount = 1;
    auto* table = static_cast<SdifHashTableSt*>(SdifMalloc(sizeof(SdifHashTableSt)));
    if (!table)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "HashTable allocation");
        return nullptr;
    }
    table->Buckets = static_cast<SdifHashEntrySt**>(SdifCalloc(bucketCount, sizeof(SdifHashEntrySt*)));
    if (!table->Buckets)
    {
        SdifFree(table);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "HashTable allocation");
        return nullptr;
    }
    table->BucketCount = bucketCount;
    table->KeyKind = keyKind;
    table->ReleaseValue = releaseValue;
    table->EntryCount = 0;
    return table;
}

uint32_t SdifHashChar(const char* key, uint32_t length, uint32_t bucketCount)
{
    uint32_t h = 0;
    for (uint32_t i = 0; i < length; ++i)
    {
        // Bytes above 127 count as negative, as a signed char widens.
        const auto byte = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(key[i])));
        h = (h * 256u + byte) % bucketCount;
    }
    return h;
}

SdifHashTableSt* SdifHashTablePut(SdifHashTableSt* table, const void* key, int length, void* value)
{
    if (!table || !key)
        return nullptr;
    switch (table->KeyKind)
    {
    case eSdifHashChar:
        return SdifHashTablePutChar(table, static_cast<const char*>(key), length < 0 ? 0u : static_cast<uint32_t>(length),
                                    value);
    case eSdifHashInt4:
    {
        uint32_t k;
        std::memcpy(&k, key, sizeof k);
        return SdifHashTablePutInt4(table, k, value);
    }
    default:
        return nullptr;
    }
}

SdifHashTableSt* SdifHashTablePutChar(SdifHashTableSt* table, const char* key, uint32_t length, void* value)
{
    if (findChar(table, key, length))
        return table;
    auto* entry = static_cast<SdifHashEntrySt*>(SdifMalloc(sizeof(SdifHashEntrySt)));
    if (!entry)
        return table;
    char* copy = static_cast<char*>(SdifCalloc(length == 0 ? 1 : length, 1));
    if (!copy)
    {
        SdifFree(entry);
        return nullptr;
    }
    for (uint32_t i = 0; i < length; ++i)
    {
        copy[i] = key[i];
        if (key[i] == '\0')
            break;
    }
    const uint32_t bucket = SdifHashChar(key, length, table->BucketCount);
    entry->Key.Char = copy;
    entry->Value = value;
    entry->Next = table->Buckets[bucket];
    table->Buckets[bucket] = entry;
    ++table->EntryCount;
    return table;
}

SdifHashTableSt* SdifHashTablePutInt4(SdifHashTableSt* table, uint32_t key, void* value)
{
    if (findInt4(table, key))
        return table;
    auto* entry = static_cast<SdifHashEntrySt*>(SdifMalloc(sizeof(SdifHashEntrySt)));
    if (!entry)
        return table;
    entry->Key.Int4 = key;
    entry->Value = value;
    ++table->EntryCount;
    // Chains keep their keys in ascending order.
    SdifHashEntrySt** link = &table->Buckets[key % table->BucketCount];
    while (*link && (*link)->Key.Int4 <= key)
        link = &(*link)->Next;
    entry->Next = *link;
    *link = entry;
    return table;
}

void* SdifHashTableSearch(const SdifHashTableSt* table, const void* key, int length)
{
    if (!table || !key)
        return nullptr;
    if (table->KeyKind == eSdifHashInt4)
    {
        uint32_t k;
        std::memcpy(&k, key, sizeof k);
        return SdifHashTableSearchInt4(table, k);
    }
    if (table->KeyKind == eSdifHashChar)
        return SdifHashTableSearchChar(table, static_cast<const char*>(key),
                                       length < 0 ? 0u : static_cast<uint32_t>(length));
    return nullptr;
}

void* SdifHashTableSearchChar(const SdifHashTableSt* table, const char* key, uint32_t length)
{
    SdifHashEntrySt* e = findChar(table, key, length);
    return e ? e->Value : nullptr;
}

void* SdifHashTableSearchInt4(const SdifHashTableSt* table, uint32_t key)
{
    SdifHashEntrySt* e = findInt4(table, key);
    return e ? e->Value : nullptr;
}

uint32_t SdifHashTableGetNbData(const SdifHashTableSt* table)
{
    return table->EntryCount;
}

void* SdifHashTableGetData(const SdifHashTableSt* table, uint32_t bucketIndex)
{
    if (!table || bucketIndex >= table->BucketCount || !table->Buckets[bucketIndex])
        return nullptr;
    return table->Buckets[bucketIndex]->Value;
}

void SdifMakeEmptyHashTable(SdifHashTableSt* table)
{
    if (table)
        dropEntries(table);
}

void SdifKillHashTable(SdifHashTableSt* table)
{
    if (!table)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "HashTable free");
        return;
    }
    dropEntries(table);
    SdifFree(table->Buckets);
    SdifFree(table);
}

SdifHashTableIteratorSt* SdifCreateHashTableIterator(SdifHashTableSt* table)
{
    auto* iterator = static_cast<SdifHashTableIteratorSt*>(SdifMalloc(sizeof(SdifHashTableIteratorSt)));
    if (!iterator)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "HashTableIterator allocation");
        return nullptr;
    }
    SdifHashTableIteratorInitLoop(iterator, table);
    return iterator;
}

int SdifHashTableIteratorInitLoop(SdifHashTableIteratorSt* iterator, SdifHashTableSt* table)
{
    iterator->Table = table;
    iterator->BucketIndex = 0;
    iterator->Entry = table ? firstEntryFrom(table, 0, &iterator->BucketIndex) : nullptr;
    return iterator->Entry != nullptr;
}

int SdifHashTableIteratorIsNext(const SdifHashTableIteratorSt* iterator)
{
    return iterator->Entry != nullptr;
}

void* SdifHashTableIteratorGetNext(SdifHashTableIteratorSt* iterator)
{
    SdifHashEntrySt* entry = iterator->Entry;
    if (!entry)
        return nullptr;
    if (entry->Next)
        iterator->Entry = entry->Next;
    else
        iterator->Entry = firstEntryFrom(iterator->Table, iterator->BucketIndex + 1, &iterator->BucketIndex);
    return entry->Value;
}

void SdifKillHashTableIterator(SdifHashTableIteratorSt* iterator)
{
    SdifFree(iterator);
}
