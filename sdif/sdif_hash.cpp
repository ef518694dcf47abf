/*
 * Implements hash tables keyed by strings or 32-bit integers, in which each entry sits in two
 * chains at once. The bucket chains, fixed in number, own the entries and set the order of
 * iteration: newest first for strings, ascending for integers. The slot chains serve look-ups only
 * and are rebuilt from the buckets when the slots double. A put searches the slots first, links a
 * new entry into its bucket, then into its slot, counts it and lets the slots grow. Iterators walk
 * the bucket chains and hold plain pointers into the table.
 */
#include "sdif/sdif_error.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_list.h"
#include "trackdata/core/vost_hash.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>

namespace
{
// Nodes from the library's own allocation, like every block a table holds.
template <typename T> struct LibraryAllocator
{
    using value_type = T;
    LibraryAllocator() = default;
    // The map rebinds its allocator to its own node type, which needs this conversion; there is no
    // state to carry over.
    template <typename U> LibraryAllocator(const LibraryAllocator<U>&) {}
    T* allocate(size_t n)
    {
        // A count whose product with sizeof(T) would wrap is treated as a failed allocation, not
        // as a small block.
        void* block = n <= SIZE_MAX / sizeof(T) ? SdifMalloc(n * sizeof(T)) : nullptr;
        // Containers expect a throw, not null; makeOrdered and linkInt4 catch it and turn it into
        // a return value.
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { SdifFree(block); }
    // Any instance can release what another allocated, since all of them go to SdifMalloc and
    // SdifFree.
    template <typename U> bool operator==(const LibraryAllocator<U>&) const { return true; }
    template <typename U> bool operator!=(const LibraryAllocator<U>&) const { return false; }
};

// Int4 entries by (bucket, key): where a key below the last of its bucket
// goes in the bucket's ascending chain.
using OrderedEntries = std::map<uint64_t, SdifHashEntrySt*, std::less<uint64_t>,
                                LibraryAllocator<std::pair<const uint64_t, SdifHashEntrySt*>>>;

// Entries looked at by this thread. Nothing here resets it, so measure a piece of work by the
// difference between two readings.
thread_local uint64_t tProbes = 0;

// Must be a power of two: slotOf masks with the count less one, and doubling keeps the property.
constexpr uint32_t kFirstSlotCount = 8;

uint32_t folded(uint64_t hash)
{
    // Mixes the upper half into the lower, so that all 64 bits affect the 32 that are kept.
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// Seeded, for both kinds of keys: names and numbers a file holds (stream
// numbers, signatures) cannot be chosen to share a slot. A char key hashes
// what it compares on: its bytes up to its zero byte or its length.
uint32_t charHash(const char* key, uint32_t length)
{
    return folded(vostHash_text(key, length));
}

uint32_t int4Hash(uint32_t key)
{
    return folded(vostHash_bytes(&key, sizeof key));
}

// The mask keeps only low bits, so the high half is folded in first. With 8 slots, hash 0x00030005
// becomes 0x00030006 and lands in slot 6, not 5.
uint32_t slotOf(uint32_t hash, uint32_t slotCount)
{
    return (hash ^ (hash >> 16)) & (slotCount - 1);
}

// Null until an int4 key first arrives out of order; a char table never gets one.
OrderedEntries* orderedOf(const SdifHashTableSt* table)
{
    return static_cast<OrderedEntries*>(table->Ordered);
}

// The bucket fills the high 32 bits, so the map sorts by bucket first and by key within it: bucket
// 2, key 5 gives 0x0000000200000005.
uint64_t orderKey(uint32_t bucket, uint32_t key)
{
    return uint64_t{bucket} << 32 | key;
}

// The entry of the key's slot that `same` takes for the key.
template <typename Same> SdifHashEntrySt* findInSlot(const SdifHashTableSt* table, uint32_t hash, Same same)
{
    for (SdifHashEntrySt* e = table->Slots[slotOf(hash, table->SlotCount)]; e; e = e->SlotNext)
    {
        // Counted before the comparison, so entries that do not match count too.
        ++tProbes;
        // The full hash is compared first; entries that merely share the slot are passed over
        // without looking at their keys.
        if (e->Hash == hash && same(e))
            return e;
    }
    return nullptr;
}

SdifHashEntrySt* findInt4(const SdifHashTableSt* table, uint32_t key, uint32_t hash)
{
    return findInSlot(table, hash, [key](const SdifHashEntrySt* e) { return e->Key.Int4 == key; });
}

// Stored keys compare equal on at most `length` bytes, stopping at a zero byte.
SdifHashEntrySt* findChar(const SdifHashTableSt* table, const char* key, uint32_t length,
                          uint32_t hash)
{
    return findInSlot(table, hash,
                      [key, length](const SdifHashEntrySt* e) { return std::strncmp(e->Key.Char, key, length) == 0; });
}

// Puts the entry at the head of its slot's chain. Its Hash must already be set, and the caller
// must have checked that the key is not there yet.
void putInSlot(SdifHashTableSt* table, SdifHashEntrySt* entry)
{
    SdifHashEntrySt** slot = &table->Slots[slotOf(entry->Hash, table->SlotCount)];
    entry->SlotNext = *slot;
    *slot = entry;
}

// Twice the slots once there are more entries than slots. A table whose
// slots cannot grow keeps working on those it has.
void growSlots(SdifHashTableSt* table)
{
    // EntryCount already includes the new entry, so the ninth entry takes 8 slots to 16. The
    // second test stops before the doubled count would wrap in 32 bits.
    if (table->EntryCount <= table->SlotCount || table->SlotCount > UINT32_MAX / 2)
        return;
    const uint32_t count = table->SlotCount * 2;
    auto* slots = static_cast<SdifHashEntrySt**>(SdifCalloc(count, sizeof(SdifHashEntrySt*)));
    if (!slots)
        return;
    // The old array can go before the new one is filled, because the bucket chains still reach
    // every entry.
    SdifFree(table->Slots);
    table->Slots = slots;
    table->SlotCount = count;
    // Walks by Next while putInSlot rewrites only SlotNext, so the walk is not disturbed. An entry
    // not yet linked into its bucket would be lost from the slots here.
    for (uint32_t b = 0; b < table->BucketCount; ++b)
        for (SdifHashEntrySt* e = table->Buckets[b]; e; e = e->Next)
            putInSlot(table, e);
}

// Builds the map from the chains as they stand. Buckets are visited in ascending order and each
// chain ascends, so the end is the right hint for every insertion.
OrderedEntries* makeOrdered(SdifHashTableSt* table)
{
    try
    {
        auto ordered = std::make_unique<OrderedEntries>();
        for (uint32_t b = 0; b < table->BucketCount; ++b)
            for (SdifHashEntrySt* e = table->Buckets[b]; e; e = e->Next)
                ordered->emplace_hint(ordered->end(), orderKey(b, e->Key.Int4), e);
        // Handed over only when complete: if a node cannot be allocated, the partial map is
        // destroyed, Ordered stays null and a later key can try again.
        table->Ordered = ordered.release();
        return orderedOf(table);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// Links an int4 entry into its bucket after every key not greater than its
// own: at the tail while keys arrive in ascending order, else after its
// predecessor in the ordered entries. False, nothing linked, when the
// ordered entries cannot take it.
bool linkInt4(SdifHashTableSt* table, SdifHashEntrySt* entry)
{
    const uint32_t key = entry->Key.Int4;
    // BucketCount is at least 1, which SdifCreateHashTable ensures, so the remainder is defined.
    const uint32_t bucket = key % table->BucketCount;
    SdifHashEntrySt* tail = table->Tails[bucket];
    OrderedEntries* ordered = orderedOf(table);
    // The map is built only when a key falls below the last of its bucket. With 4 buckets, keys 1
    // and 9 are appended to bucket 1 without one; key 5 then needs it.
    if (!ordered && tail && tail->Key.Int4 > key && !(ordered = makeOrdered(table)))
        return false;
    // Without a map the key belongs at the end, so the link to fill is the tail's Next, or the
    // bucket head when the bucket is empty.
    SdifHashEntrySt** link = tail ? &tail->Next : &table->Buckets[bucket];
    // Once the map exists, every new key must enter it, ascending ones included, or later
    // predecessor searches would miss entries.
    if (ordered)
    {
        const uint64_t at = orderKey(bucket, key);
        auto after = ordered->lower_bound(at);
        SdifHashEntrySt* before = nullptr;
        // The preceding map entry may belong to a lower bucket, hence the check of the high half.
        // If it does, the new key is the smallest of its bucket and goes at the head.
        if (after != ordered->begin() && (std::prev(after)->first >> 32) == bucket)
            before = std::prev(after)->second;
        link = before ? &before->Next : &table->Buckets[bucket];
        try
        {
            // The map takes the entry before the chain changes, so a failure here leaves both as
            // they were.
            ordered->emplace_hint(after, at, entry);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }
    // Splices the entry in at the chosen link: for key 5 in a chain of 1 and 9, the link is that
    // of 1 and the chain becomes 1, 5, 9.
    entry->Next = *link;
    *link = entry;
    // With nothing after it, the entry is the new tail, which the next ascending key relies on.
    if (!entry->Next)
        table->Tails[bucket] = entry;
    return true;
}

// Releases all entries but keeps the bucket, slot and tail arrays, so the table can be filled
// again.
void dropEntries(SdifHashTableSt* table)
{
    for (uint32_t b = 0; b < table->BucketCount; ++b)
    {
        SdifHashEntrySt* e = table->Buckets[b];
        while (e)
        {
            // Read before the entry is freed, since the link lives inside it.
            SdifHashEntrySt* next = e->Next;
            // Only char keys own a separate block; an int4 key lies in the entry itself.
            if (table->KeyKind == eSdifHashChar)
                SdifFree(e->Key.Char);
            // Without a release function the values are left to whoever put them in.
            if (table->ReleaseValue)
                table->ReleaseValue(e->Value);
            SdifFree(e);
            e = next;
        }
        table->Buckets[b] = nullptr;
        // Tails exist only for int4 tables.
        if (table->Tails)
            table->Tails[b] = nullptr;
    }
    // The slots still point at freed entries, so they must be cleared before the next look-up.
    // Their number stays as grown.
    std::memset(table->Slots, 0, sizeof(SdifHashEntrySt*) * table->SlotCount);
    // The map object came from new, not from SdifMalloc; deleting it releases its nodes, not the
    // entries they pointed to.
    delete orderedOf(table);
    table->Ordered = nullptr;
    table->EntryCount = 0;
}

// The first entry from bucket `from` upward, its bucket in `bucket`.
SdifHashEntrySt* firstEntryFrom(const SdifHashTableSt* table, uint32_t from, uint32_t* bucket)
{
    // A start at or beyond BucketCount finds nothing and leaves `bucket` at BucketCount, which is
    // how a walk ends.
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
    // Keys are reduced modulo the bucket count, so zero is raised to one.
    if (bucketCount == 0)
        bucketCount = 1;
    auto* table = static_cast<SdifHashTableSt*>(SdifCalloc(1, sizeof(SdifHashTableSt)));
    if (table)
    {
        table->Buckets =
            static_cast<SdifHashEntrySt**>(SdifCalloc(bucketCount, sizeof(SdifHashEntrySt*)));
        // Each array is requested only if the one before it was obtained, so the single test below
        // covers every failure.
        table->Slots = table->Buckets ? static_cast<SdifHashEntrySt**>(
                                            SdifCalloc(kFirstSlotCount, sizeof(SdifHashEntrySt*)))
                                      : nullptr;
        if (table->Slots && keyKind == eSdifHashInt4)
            table->Tails =
                static_cast<SdifHashEntrySt**>(SdifCalloc(bucketCount, sizeof(SdifHashEntrySt*)));
    }
    if (!table || !table->Slots || (keyKind == eSdifHashInt4 && !table->Tails))
    {
        // Tails need no release here: on each path to this point they were either not requested or
        // not obtained.
        if (table)
        {
            SdifFree(table->Buckets);
            SdifFree(table->Slots);
            SdifFree(table);
        }
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "HashTable allocation");
        return nullptr;
    }
    table->BucketCount = bucketCount;
    table->KeyKind = keyKind;
    table->ReleaseValue = releaseValue;
    table->EntryCount = 0;
    table->SlotCount = kFirstSlotCount;
    table->Ordered = nullptr;
    return table;
}

// Reads the bytes as digits in base 256 and reduces at each step; bucketCount must not be zero.
// For "ab" and 10 buckets, 97 gives 7, then 7 * 256 + 98 = 1890 gives bucket 0.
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

// Chooses by the table's key kind. A negative length counts as 0 for char keys, and the length is
// ignored for int4 keys.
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
        // Copied bytewise, so the key need not be aligned; four bytes must be readable there.
        std::memcpy(&k, key, sizeof k);
        return SdifHashTablePutInt4(table, k, value);
    }
    default:
        return nullptr;
    }
}

SdifHashTableSt* SdifHashTablePutChar(SdifHashTableSt* table, const char* key, uint32_t length, void* value)
{
    const uint32_t hash = charHash(key, length);
    // A key already present keeps its first value; the value passed now is neither stored nor
    // released.
    if (findChar(table, key, length, hash))
        return table;
    auto* entry = static_cast<SdifHashEntrySt*>(SdifMalloc(sizeof(SdifHashEntrySt)));
    if (!entry)
        return table;
    // At least one byte, so an empty key still gets a block, holding a zero byte. No terminator is
    // added beyond `length`.
    char* copy = static_cast<char*>(SdifCalloc(length == 0 ? 1 : length, 1));
    if (!copy)
    {
        SdifFree(entry);
        return nullptr;
    }
    for (uint32_t i = 0; i < length; ++i)
    {
        copy[i] = key[i];
        // The rest of the copy is already zero from SdifCalloc.
        if (key[i] == '\0')
            break;
    }
    // Newest first in its bucket.
    const uint32_t bucket = SdifHashChar(key, length, table->BucketCount);
    entry->Key.Char = copy;
    entry->Value = value;
    entry->Hash = hash;
    entry->Next = table->Buckets[bucket];
    table->Buckets[bucket] = entry;
    // Needs Hash set above, and has to follow the bucket link because growSlots collects entries
    // from the buckets.
    putInSlot(table, entry);
    ++table->EntryCount;
    growSlots(table);
    return table;
}

SdifHashTableSt* SdifHashTablePutInt4(SdifHashTableSt* table, uint32_t key, void* value)
{
    const uint32_t hash = int4Hash(key);
    // Besides keeping the first value, this check keeps keys unique, which the ordered map relies
    // on.
    if (findInt4(table, key, hash))
        return table;
    auto* entry = static_cast<SdifHashEntrySt*>(SdifMalloc(sizeof(SdifHashEntrySt)));
    if (!entry)
        return table;
    entry->Key.Int4 = key;
    entry->Value = value;
    entry->Hash = hash;
    if (!linkInt4(table, entry))
    {
        // The entry is in no chain yet, so freeing it is enough; the value stays with the caller.
        SdifFree(entry);
        return table;
    }
    putInSlot(table, entry);
    ++table->EntryCount;
    growSlots(table);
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

// Null means the key is absent or that its stored value is null; the result alone does not tell
// which.
void* SdifHashTableSearchChar(const SdifHashTableSt* table, const char* key, uint32_t length)
{
    SdifHashEntrySt* e = findChar(table, key, length, charHash(key, length));
    return e ? e->Value : nullptr;
}

void* SdifHashTableSearchInt4(const SdifHashTableSt* table, uint32_t key)
{
    SdifHashEntrySt* e = findInt4(table, key, int4Hash(key));
    return e ? e->Value : nullptr;
}

// Unlike the generic put and search, this requires a non-null table.
uint32_t SdifHashTableGetNbData(const SdifHashTableSt* table)
{
    return table->EntryCount;
}

// Gives only the first value of the bucket: the newest for char keys, the one with the smallest
// key for int4 keys.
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
    // Has to come first, since it walks the buckets and clears the slots that are freed next.
    dropEntries(table);
    SdifFree(table->Buckets);
    SdifFree(table->Slots);
    SdifFree(table->Tails);
    SdifFree(table);
}

uint64_t SdifHashEntryBytes(int keyKind)
{
    // Three slots an entry while they double (the old ones go once the new
    // are filled); a tree node holds its colour, three links and its value.
    uint64_t bytes = SdifBlockBytes(sizeof(SdifHashEntrySt)) + 3 * sizeof(SdifHashEntrySt*);
    // A char entry adds the block of its key copy, an int4 entry its possible map node, counted
    // even though ascending keys need none.
    if (keyKind == eSdifHashChar)
        bytes += SdifBlockBytes(16);
    else
        bytes += SdifBlockBytes(4 * sizeof(void*) + sizeof(OrderedEntries::value_type));
    return bytes;
}

uint64_t SdifHashTableBytes(uint32_t bucketCount, int keyKind)
{
    // Raises zero buckets to one as SdifCreateHashTable does, so the figure matches the table
    // really made.
    const uint64_t buckets = SdifBlockBytes(uint64_t{bucketCount == 0 ? 1 : bucketCount} * sizeof(SdifHashEntrySt*));
    return SdifBlockBytes(sizeof(SdifHashTableSt)) + buckets + SdifBlockBytes(kFirstSlotCount * sizeof(SdifHashEntrySt*)) +
           (keyKind == eSdifHashInt4 ? buckets : 0);
}

uint64_t SdifHashProbeCount()
{
    return tProbes;
}

void SdifCountHashProbe()
{
    ++tProbes;
}

// The iterator refers to the table without owning it, and is already placed on the first entry
// when returned.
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

// Can be called again to restart or to switch tables. Returns whether there is an entry; a null
// table gives an empty walk.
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

// Entry is always the one to be returned next, so the iterator steps on before the value goes out.
// Emptying the table during a walk leaves it pointing at a freed entry. A stored null looks like
// the end here, so test with SdifHashTableIteratorIsNext.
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
