/*
 * Keeps key-to-value tables in which each entry sits in two structures: a bucket chain for lookup
 * by hash, and a doubly linked list that keeps insertion order for iteration and access by index.
 * Insertion finds or appends an entry and grows the buckets when they fill; removal takes it out
 * of both structures before freeing it. Keys and values are copied as plain structs, so text
 * behind a string key stays the caller's and must outlive the entry. A table needs one of the init
 * calls first. Interning, built on the same table, takes the global mutex; the other operations
 * take no lock.
 */
#include "trackdata/core/vost_hash.h"

#include "trackdata/core/vost_memory.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <exception>
#include <random>

namespace
{
const uint32_t growthSequence[] = {
    7,     17,    31,    67,     127,    257,    521,     1031,    2053,    4099,    8191,
    16411, 32771, 65537, 131071, 262147, 524287, 1048583, 2097169, 4194319, 8388617, 16777259};
const uint32_t lastGrowthSize = 33554467;

// Rounds down: 7 buckets give 5, 101 give 75, 1031 give 773. Reaching the threshold triggers
// growth, so the fifth entry of a 7-bucket table moves it to 17 buckets.
int32_t thresholdOf(uint32_t size)
{
    return static_cast<int32_t>(static_cast<double>(size) * 0.75);
}

// The three lowest bits of an aligned address are mostly zero and would leave buckets unused, so
// they are dropped: 0x1008 becomes 0x201.
uint32_t hashPointer(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) & 0xffffffffu) >> 3;
}

// SipHash-1-3: every byte moves every bit (names that differ only in a
// number at their end spread), and without the key no one can choose names
// of one value.
struct SipKey
{
    uint64_t k0, k1;
};

// Made once, at the first hash, and kept until the program ends. Hashes therefore agree within one
// run but not between runs, and must not be stored in files.
const SipKey& sipKey()
{
    static const SipKey key = []
    {
        // Both the construction of the device and a draw from it may throw; either way leads to
        // the fallback key.
        try
        {
            std::random_device device;
            auto word = [&] { return uint64_t{device()} << 32 | device(); };
            const uint64_t k0 = word();
            return SipKey{k0, word()};
        }
        catch (const std::exception&)
        {
            // No source of entropy: the clock and where the program lies
            // (randomised at each start) still differ from run to run.
            const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
            static const char here = 0;
            const auto where = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&here));
            return SipKey{now ^ 0x9e3779b97f4a7c15ull, where * 0xff51afd7ed558ccdull ^ now};
        }
    }();
    return key;
}

// b must lie between 1 and 63, since shifting a 64-bit value by 64 is undefined.
inline uint64_t rotl(uint64_t x, int b)
{
    return (x << b) | (x >> (64 - b));
}

struct SipState
{
    uint64_t v0, v1, v2, v3;
    void round()
    {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    // The word goes in on both sides of a single mixing round, the 1 of SipHash-1-3.
    void absorb(uint64_t m)
    {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

// Absorbs whole 8-byte words, then one closing word with the 0 to 7 bytes left over and the
// length. For 11 bytes, bytes 0 to 7 make the first word; bytes 8 to 10 fill the low 24 bits of
// the second, and 11 goes in its top byte.
uint64_t sipHash13(const unsigned char* bytes, std::size_t n)
{
    const SipKey& key = sipKey();
    SipState s{key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull, key.k0 ^ 0x6c7967656e657261ull,
               key.k1 ^ 0x7465646279746573ull};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        // Built from the highest byte down, so bytes[i] ends up lowest on any machine and no
        // unaligned word is read.
        uint64_t m = 0;
        for (int b = 7; b >= 0; --b)
            m = m << 8 | bytes[i + static_cast<std::size_t>(b)];
        s.absorb(m);
    }
    // The length, modulo 256, keeps inputs apart that differ only in trailing zero bytes. This
    // word is absorbed even when no bytes are left over.
    uint64_t last = static_cast<uint64_t>(n) << 56;
    for (std::size_t b = 0; i + b < n; ++b)
        last |= uint64_t{bytes[i + b]} << (8 * b);
    s.absorb(last);
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// SIZE_MAX sets no bound, so the text must end in a zero byte. The upper half is folded into the
// lower so that all 64 bits count in the bucket choice.
uint32_t hashString(const char* s)
{
    const uint64_t h = vostHash_text(s, SIZE_MAX);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// The type is not mixed in: integer 2 and float 2.5 both hash to 2 and share a chain, where
// vostVal_equal tells them apart. Any change here must still give equal keys equal hashes, or
// lookups miss them.
uint32_t hashKey(const VostValSt* key)
{
    switch (key->type)
    {
    case VostValInt:
        return static_cast<uint32_t>(key->value.i);
    case VostValFloat:
    {
        const double d = static_cast<double>(key->value.f);
        // Converting a double outside the int64_t range is undefined. The negated test also
        // catches NaN, for which both comparisons are false; all such keys share hash 0.
        if (!(d > -9.2e18 && d < 9.2e18))
            return 0;
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)) & 0xffffffffu);
    }
    case VostValSymbol:
        return hashPointer(key->value.s);
    case VostValObject:
        return hashPointer(key->value.p);
    case VostValString:
        return key->value.s != nullptr ? hashString(key->value.s) : 0;
    default:
        return 0;
    }
}

// Head and tail are sentinels inside the table that point at each other when it is empty, so
// linking and unlinking need no null checks. As entries point back at them, a table in use cannot
// be copied or moved byte by byte.
void emptyList(VostHashSt* table)
{
    std::memset(&table->head, 0, sizeof table->head);
    std::memset(&table->tail, 0, sizeof table->tail);
    table->head.listNext = &table->tail;
    table->tail.listPrev = &table->head;
    table->cursor = nullptr;
    table->cursorIndex = 0;
}

// Returns the slot itself, so callers can change the first link. The buckets must exist and size
// must not be zero.
VostHashEntrySt** chainOf(const VostHashSt* table, const VostValSt* key)
{
    return &table->buckets[hashKey(key) % table->size];
}

VostHashEntrySt* find(const VostHashSt* table, const VostValSt* key)
{
    // An initialised table may still have no buckets; this test comes before chainOf would use
    // them.
    if (table->count == 0 || table->buckets == nullptr || table->size == 0)
        return nullptr;
    for (VostHashEntrySt* e = *chainOf(table, key); e != nullptr; e = e->chainNext)
        if (vostVal_equal(&e->key, key))
            return e;
    return nullptr;
}

// Must run while the entry still has the key it was filed under, since that key picks the chain.
// Walking the links rather than the entries treats the first entry like the others.
void unlinkFromChain(VostHashSt* table, VostHashEntrySt* entry)
{
    VostHashEntrySt** link = chainOf(table, &entry->key);
    while (*link != nullptr && *link != entry)
        link = &(*link)->chainNext;
    if (*link == entry)
        *link = entry->chainNext;
    entry->chainNext = nullptr;
}

void appendToChain(VostHashSt* table, VostHashEntrySt* entry)
{
    VostHashEntrySt** link = chainOf(table, &entry->key);
    while (*link != nullptr)
        link = &(*link)->chainNext;
    entry->chainNext = nullptr;
    *link = entry;
}

void unlinkFromList(VostHashEntrySt* entry)
{
    entry->listPrev->listNext = entry->listNext;
    entry->listNext->listPrev = entry->listPrev;
}

// A failed growth keeps the old buckets; the next insertion tries again.
void grow(VostHashSt* table)
{
    uint32_t newSize = lastGrowthSize;
    // Takes the first size above the present one, so a table begun with 101 buckets goes on to
    // 127.
    for (uint32_t candidate : growthSequence)
        if (candidate > table->size)
        {
            newSize = candidate;
            break;
        }
    auto** newBuckets =
        static_cast<VostHashEntrySt**>(vostMem_calloc(newSize, sizeof(VostHashEntrySt*)));
    if (newBuckets == nullptr)
        return;
    for (uint32_t b = 0; b < table->size; ++b)
    {
        VostHashEntrySt* e = table->buckets[b];
        while (e != nullptr)
        {
            // Saved first, because chainNext is about to be overwritten. Entries are relinked, not
            // reallocated: pointers to them and their list order survive growth.
            VostHashEntrySt* next = e->chainNext;
            VostHashEntrySt** head = &newBuckets[hashKey(&e->key) % newSize];
            e->chainNext = *head;
            *head = e;
            e = next;
        }
    }
    vostMem_free(table->buckets);
    table->buckets = newBuckets;
    table->size = newSize;
    table->threshold = thresholdOf(newSize);
}

// Adds an entry known not to be present. 0, or -1 when it cannot be allocated.
int addEntry(VostHashSt* table, const VostValSt* key, const VostValSt* value)
{
    auto* entry = static_cast<VostHashEntrySt*>(vostMem_calloc(1, sizeof(VostHashEntrySt)));
    if (entry == nullptr)
        return VostFailed;
    entry->key = *key;
    entry->value = *value;
    appendToChain(table, entry);
    entry->listPrev = table->tail.listPrev;
    entry->listNext = &table->tail;
    table->tail.listPrev->listNext = entry;
    table->tail.listPrev = entry;
    ++table->count;
    // Growth comes after the entry is linked, so the insertion succeeds even if the larger array
    // cannot be allocated.
    if (table->count >= table->threshold)
        grow(table);
    return 0;
}

void removeEntry(VostHashSt* table, VostHashEntrySt* entry)
{
    // The places after it move down.
    table->cursor = nullptr;
    unlinkFromChain(table, entry);
    unlinkFromList(entry);
    vostMem_free(entry);
    --table->count;
}

// Counts the list steps of index lookups on this thread, over all tables together.
thread_local uint64_t tIndexSteps = 0;

// Entry n of the list, walked from the nearest of the head, the tail and the
// last entry reached, which it becomes: a listing by index walks once.
VostHashEntrySt* entryAt(const VostHashSt* table, int n)
{
    if (n < 0 || n >= table->count)
        return nullptr;
    VostHashEntrySt* e = table->head.listNext;
    int at = 0;
    // With 10 entries and n = 7, the tail is 2 steps away and the head 7, so the walk starts at
    // the tail. A cursor left at 6 would then win with 1 step.
    if (table->count - 1 - n < n)
    {
        e = table->tail.listPrev;
        at = table->count - 1;
    }
    if (table->cursor != nullptr &&
        std::abs(static_cast<long long>(table->cursorIndex) - n) < std::abs(static_cast<long long>(at) - n))
    {
        e = table->cursor;
        at = table->cursorIndex;
    }
    tIndexSteps += static_cast<uint64_t>(std::abs(static_cast<long long>(at) - n));
    for (; at < n; ++at)
        e = e->listNext;
    for (; at > n; --at)
        e = e->listPrev;
    // Written even through a const table, so threads that share a table must not look up by index
    // at the same time without a lock. Appending leaves the cursor valid; removal clears it.
    table->cursor = e;
    table->cursorIndex = n;
    return e;
}

bool usable(const VostHashSt* table)
{
    return table != nullptr && table->buckets != nullptr && table->size != 0;
}

// The bucket array of a table made by vostHash_initEmpty, at its first entry.
bool assureBuckets(VostHashSt* table)
{
    // Size 0 marks a table that was deinitialised or whose init failed; insertion into it is
    // refused.
    if (table == nullptr || table->size == 0)
        return false;
    if (table->buckets == nullptr)
        table->buckets =
            static_cast<VostHashEntrySt**>(vostMem_calloc(table->size, sizeof(VostHashEntrySt*)));
    return table->buckets != nullptr;
}

bool isEnd(const VostHashSt* table, const VostHashEntrySt* e)
{
    return e == nullptr || e == &table->tail;
}

enum class SetOp
{
    Intersect,
    Match,
    Mismatch
};

// Walks the smaller table and looks each key up in the larger; a key held by one table alone is
// not counted, even as a mismatch. With a = {x:1, y:2} and b = {x:1, y:3, z:4}, intersect gives 2,
// match 1 and mismatch 1. Results are added to what `out` already holds, and stay there if a later
// insertion fails.
int setOperation(const VostHashSt* a, const VostHashSt* b, VostHashSt* out, SetOp op)
{
    if (a == nullptr || b == nullptr)
        return 0;
    const VostHashSt* small = b->count < a->count ? b : a;
    const VostHashSt* large = small == a ? b : a;
    if (small->count == 0)
        return 0;
    int result = 0;
    for (const VostHashEntrySt* e = vostHash_first(small); e != nullptr; e = vostHash_next(small, e))
    {
        const VostHashEntrySt* other = find(large, &e->key);
        if (other == nullptr)
            continue;
        // The walk may have swapped the tables; this restores which value is whose, as `out`
        // receives the value from `a`.
        const VostValSt* valueInA = small == a ? &e->value : &other->value;
        const VostValSt* valueInB = small == a ? &other->value : &e->value;
        bool counted = true;
        if (op == SetOp::Match)
            counted = vostVal_equal(valueInA, valueInB) != 0;
        else if (op == SetOp::Mismatch)
            counted = vostVal_equal(valueInA, valueInB) == 0;
        if (!counted)
            continue;
        ++result;
        if (out != nullptr && vostHash_insert(out, &e->key, valueInA) < 0)
            return VostFailed;
    }
    return result;
}

// Any class other than 1 or 3 gets 101 buckets.
uint32_t sizeOfClass(int sizeClass)
{
    return sizeClass == 1 ? 7u : sizeClass == 3 ? 1031u : 101u;
}

// Process-wide interning table; guarded by the global mutex.
VostHashSt vostSymbolTable;
bool vostSymbolTableInitalized = false;
} // namespace

// Values of different types are unequal, even integer 1 and float 1.0. Symbols compare by address,
// which works for pointers from vostSymId; strings compare by content, and a null string equals
// only another null one.
int vostVal_equal(const VostValSt* a, const VostValSt* b)
{
    if (a->type != b->type)
        return 0;
    switch (a->type)
    {
    case VostValNone:
        return 1;
    case VostValInt:
        return static_cast<double>(a->value.i) == static_cast<double>(b->value.i);
    case VostValFloat:
        return static_cast<double>(a->value.f) == static_cast<double>(b->value.f);
    case VostValSymbol:
        return a->value.s == b->value.s;
    case VostValString:
        if (a->value.s == nullptr || b->value.s == nullptr)
            return a->value.s == b->value.s;
        return std::strcmp(a->value.s, b->value.s) == 0;
    case VostValObject:
        return a->value.p == b->value.p;
    default:
        return 0;
    }
}

const VostHashEntrySt* vostHash_first(const VostHashSt* table)
{
    if (table == nullptr || table->head.listNext == nullptr || table->head.listNext == &table->tail)
        return nullptr;
    return table->head.listNext;
}

// Reads the link out of `entry`, so a caller that removes entries while iterating must fetch the
// next one before the removal.
const VostHashEntrySt* vostHash_next(const VostHashSt* table, const VostHashEntrySt* entry)
{
    return entry == nullptr || isEnd(table, entry->listNext) ? nullptr : entry->listNext;
}

// Stops at a zero byte or at `length`, whichever comes first, so a bounded text needs no
// terminator. Null gives 0.
uint64_t vostHash_text(const char* text, std::size_t length)
{
    if (text == nullptr)
        return 0;
    return vostHash_bytes(text, strnlen(text, length));
}

uint64_t vostHash_bytes(const void* bytes, std::size_t length)
{
    return sipHash13(static_cast<const unsigned char*>(bytes), length);
}

// Overwrites the fields without freeing anything, so a table that holds entries must be
// deinitialised first. The bucket array waits for the first insertion.
void vostHash_initEmpty(VostHashSt* table, int sizeClass)
{
    const uint32_t size = sizeOfClass(sizeClass);
    table->count = 0;
    emptyList(table);
    table->buckets = nullptr;
    table->size = size;
    table->threshold = thresholdOf(size);
}

// Returns 1 on success and 0 on failure, where insertion uses VostFailed. Zeroing the size after a
// failure makes later insertions fail too, until the table is initialised again.
int vostHash_init(VostHashSt* table, int sizeClass)
{
    vostHash_initEmpty(table, sizeClass);
    if (!assureBuckets(table))
    {
        table->size = 0;
        table->threshold = 0;
        return 0;
    }
    return 1;
}

// Keeps the bucket array at its grown size, so refilling need not grow it again. Text that keys or
// values point to is not freed.
void vostHash_clear(VostHashSt* table)
{
    if (table == nullptr || table->head.listNext == nullptr)
        return;
    VostHashEntrySt* e = table->head.listNext;
    while (e != &table->tail)
    {
        VostHashEntrySt* next = e->listNext;
        vostMem_free(e);
        e = next;
    }
    emptyList(table);
    if (table->buckets != nullptr)
        std::memset(table->buckets, 0, table->size * sizeof(VostHashEntrySt*));
    table->count = 0;
}

void vostHash_deinit(VostHashSt* table)
{
    if (table == nullptr)
        return;
    vostHash_clear(table);
    vostMem_free(table->buckets);
    table->buckets = nullptr;
    table->size = 0;
    table->threshold = 0;
}

// Returns 0 for a new key and 1 for one already present, whose entry keeps its old key and its
// place in the order and takes the new value.
int vostHash_insert(VostHashSt* table, const VostValSt* key, const VostValSt* value)
{
    if (!assureBuckets(table))
        return VostFailed;
    if (VostHashEntrySt* e = find(table, key))
    {
        e->value = *value;
        return 1;
    }
    return addEntry(table, key, value);
}

// valueOut may be null to test for presence alone; it is left untouched when the key is missing.
int vostHash_get(const VostHashSt* table, const VostValSt* key, VostValSt* valueOut)
{
    if (table == nullptr || table->count == 0)
        return 0;
    const VostHashEntrySt* e = find(table, key);
    if (e == nullptr)
        return 0;
    if (valueOut != nullptr)
        *valueOut = e->value;
    return 1;
}

int vostHash_getByIndex(const VostHashSt* table, int n, VostValSt* keyOut, VostValSt* valueOut)
{
    if (table == nullptr)
        return 0;
    const VostHashEntrySt* e = entryAt(table, n);
    if (e == nullptr)
        return 0;
    if (keyOut != nullptr)
        *keyOut = e->key;
    if (valueOut != nullptr)
        *valueOut = e->value;
    return 1;
}

uint64_t vostHash_indexSteps()
{
    return tIndexSteps;
}

// Gives the entry at place n a new key and value without moving it in the list. Removing a clash
// in front of it shifts it down: with keys a, b, c, setting place 2 to key a leaves b, a, and the
// entry is now at place 1.
int vostHash_setAtIndex(VostHashSt* table, int n, const VostValSt* key, const VostValSt* value)
{
    if (!usable(table))
        return 0;
    VostHashEntrySt* entry = entryAt(table, n);
    if (entry == nullptr)
        return 0;
    // Another entry under the new key goes: one entry per key.
    VostHashEntrySt* clash = find(table, key);
    if (clash != nullptr && clash != entry)
        removeEntry(table, clash);
    // The order matters: the old key finds the chain to leave, the new key the chain to join.
    unlinkFromChain(table, entry);
    entry->key = *key;
    entry->value = *value;
    appendToChain(table, entry);
    return 1;
}

int vostHash_remove(VostHashSt* table, const VostValSt* key)
{
    if (table == nullptr)
        return 0;
    VostHashEntrySt* e = find(table, key);
    if (e == nullptr)
        return 0;
    removeEntry(table, e);
    return 1;
}

int vostHash_removeValue(VostHashSt* table, const VostValSt* value)
{
    if (table == nullptr || table->count == 0)
        return 0;
    int removed = 0;
    VostHashEntrySt* e = table->head.listNext;
    while (e != &table->tail)
    {
        // Taken before the removal, which frees e.
        VostHashEntrySt* next = e->listNext;
        if (vostVal_equal(&e->value, value))
        {
            removeEntry(table, e);
            ++removed;
        }
        e = next;
    }
    return removed;
}

void vostHash_apply(VostHashSt* table, VostHashApplyFn fn, void* userData)
{
    if (table == nullptr || fn == nullptr || table->count == 0)
        return;
    VostHashEntrySt* e = table->head.listNext;
    while (e != &table->tail)
    {
        // Fetched before the call, so fn may remove the entry it is given; it must not remove the
        // one after it. A return of 0 from fn ends the walk.
        VostHashEntrySt* next = e->listNext;
        if (fn(table, &e->key, &e->value, userData) == 0)
            return;
        e = next;
    }
}

int vostHash_copy(VostHashSt* dst, const VostHashSt* src)
{
    // Checked before clearing, which would otherwise empty the source as well.
    if (dst == src)
        return 0;
    vostHash_clear(dst);
    return vostHash_insertFromHash(dst, src);
}

// For keys in both tables the value from src wins, while the entry keeps its place in dst. After a
// failure dst holds what was inserted so far.
int vostHash_insertFromHash(VostHashSt* dst, const VostHashSt* src)
{
    if (src == nullptr || src->count == 0 || dst == src)
        return 0;
    for (const VostHashEntrySt* e = vostHash_first(src); e != nullptr; e = vostHash_next(src, e))
        if (vostHash_insert(dst, &e->key, &e->value) < 0)
            return VostFailed;
    return 0;
}

int vostHash_intersect(const VostHashSt* a, const VostHashSt* b, VostHashSt* out)
{
    return setOperation(a, b, out, SetOp::Intersect);
}

int vostHash_match(const VostHashSt* a, const VostHashSt* b, VostHashSt* out)
{
    return setOperation(a, b, out, SetOp::Match);
}

int vostHash_mismatch(const VostHashSt* a, const VostHashSt* b, VostHashSt* out)
{
    return setOperation(a, b, out, SetOp::Mismatch);
}

// Returns one address per distinct text, so symbols can be compared as pointers. The text is
// copied at its first use and the copy stays in the table. Null comes back for a null string or a
// failed allocation.
const char* vostSymId(const char* string)
{
    if (string == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(vostGlobalMutex());
    if (!vostSymbolTableInitalized)
    {
        if (vostHash_init(&vostSymbolTable, 2) == 0)
            return nullptr;
        // Set only after a successful init, so a failed one is tried again at the next call.
        vostSymbolTableInitalized = true;
    }
    VostValSt key;
    key.type = VostValString;
    key.value.s = string;
    for (const VostHashEntrySt* e = *chainOf(&vostSymbolTable, &key); e != nullptr;
         e = e->chainNext)
        if (e->key.type == VostValString && std::strcmp(e->key.value.s, string) == 0)
            return e->key.value.s;

    const std::size_t length = std::strlen(string);
    auto* copy = static_cast<char*>(vostMem_alloc(length + 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, string, length + 1);
    // The search used the caller's pointer; the stored key must use the copy, since the caller's
    // text may not last.
    key.value.s = copy;
    VostValSt value;
    value.type = VostValSymbol;
    value.value.s = copy;
    // The search above found no such text and the lock is still held, so the entry can be added
    // without looking again.
    if (addEntry(&vostSymbolTable, &key, &value) < 0)
    {
        vostMem_free(copy);
        return nullptr;
    }
    return copy;
}
