/*
 * Tests a hash table that keeps insertion order and the interning of names into shared pointers,
 * and defines the guard that makes allocations fail on demand. Tests build tagged keys and values,
 * hand them to a table owned by a scoped holder, then compare return codes, counts and order with
 * what they expect. The tests of reads by index make the same changes to a plain vector and use it
 * as the reference. Allocation failure lasts as long as its guard lives, so the calls meant to
 * fail sit in blocks of their own. One test starts this program again as a child to compare hashes
 * between processes.
 */
#include "trackdata/core/vost_hash.h"
#include "trackdata/core/vost_memory.h"

#include "test_values.h"
#include "testing/sdif/one_hash_names.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Lets `count` allocations succeed and fails the ones after: 0 fails the very next one, 1 lets one
// through. Failing goes on until the guard is destroyed.
AllocationFailure::AllocationFailure(long count)
{
    vostMem_failAfter(count);
}

// The -1 lifts the limit, so that the code after the guard's block can allocate again, even when
// the block is left early.
AllocationFailure::~AllocationFailure()
{
    vostMem_failAfter(-1);
}

namespace
{
// Owns an initialised table for one scope. Copying is deleted because two holders of the same
// buckets would both release them.
struct Table
{
    explicit Table(int sizeClass = 1) { EXPECT_EQ(vostHash_init(&table, sizeClass), 1); }
    ~Table() { vostHash_deinit(&table); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    VostHashSt table;
};

// The keys in insertion order, walked entry by entry; by index the same.
std::vector<int> intKeysInOrder(const VostHashSt* table)
{
    // Reads the order in two ways, along the entry links and by rising index until a read returns
    // 0, and expects both to agree. Tests that call this therefore check the index reads as well.
    std::vector<int> keys;
    for (const VostHashEntrySt* e = vostHash_first(table); e != nullptr; e = vostHash_next(table, e))
        keys.push_back(e->key.value.i);
    std::vector<int> byIndex;
    VostValSt key, value;
    for (int n = 0; vostHash_getByIndex(table, n, &key, &value) != 0; ++n)
        byIndex.push_back(key.value.i);
    EXPECT_EQ(keys, byIndex);
    return keys;
}

// The threshold is three quarters of the size, rounded down: 1031 x 3 / 4 is 773.25, giving 773.
// Class 0 gives the same table as class 2.
TEST(HashInit, SizeClasses)
{
    struct Case
    {
        int sizeClass;
        uint32_t size;
        int32_t threshold;
    };
    for (const Case& c : {Case{1, 7, 5}, Case{2, 101, 75}, Case{3, 1031, 773}, Case{0, 101, 75}})
    {
        Table t(c.sizeClass);
        EXPECT_EQ(t.table.size, c.size) << c.sizeClass;
        EXPECT_EQ(t.table.threshold, c.threshold) << c.sizeClass;
        EXPECT_EQ(t.table.count, 0);
    }
}

// A table made this way already knows its size and threshold but has no bucket array, so look-ups
// and walks must cope with null buckets.
TEST(HashInit, AnEmptyTableGetsItsBucketsWithItsFirstEntry)
{
    VostHashSt t;
    vostHash_initEmpty(&t, 2);
    EXPECT_EQ(t.buckets, nullptr);
    EXPECT_EQ(t.size, 101u);
    EXPECT_EQ(t.threshold, 75);
    const VostValSt key = intVal(3), value = intVal(4);
    EXPECT_EQ(vostHash_get(&t, &key, nullptr), 0);
    EXPECT_EQ(vostHash_first(&t), nullptr);
    {
        // The first insert has to allocate the buckets. When that fails the table must stay empty
        // and usable, as the same insert just after the block shows.
        AllocationFailure fail(0);
        EXPECT_EQ(vostHash_insert(&t, &key, &value), VostFailed);
    }
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(vostHash_insert(&t, &key, &value), 0);
    ASSERT_NE(t.buckets, nullptr);
    VostValSt found{};
    EXPECT_EQ(vostHash_get(&t, &key, &found), 1);
    EXPECT_EQ(found.value.i, 4);
    vostHash_clear(&t);
    EXPECT_EQ(intKeysInOrder(&t), std::vector<int>{});
    vostHash_deinit(&t);
}

// Growth comes with the insert that brings the count up to the threshold. In class 1 the threshold
// is 5: four keys leave the size at 7, the fifth takes it to 17 and the threshold to 12. Entries
// move to other buckets then, yet the listing order and the values must stay as they were.
TEST(HashGrowth, GrowsAtThresholdAndKeepsInsertionOrder)
{
    struct Case
    {
        int sizeClass;
        int keysBefore; // keys that leave the size alone
        uint32_t grownSize;
        int32_t grownThreshold;
    };
    for (const Case& c : {Case{1, 4, 17, 12}, Case{2, 74, 127, 95}, Case{3, 772, 2053, 1539}})
    {
        Table t(c.sizeClass);
        const uint32_t initial = t.table.size;
        std::vector<int> keys;
        for (int k = 0; k < c.keysBefore; ++k)
        {
            // Falling keys, 1000, 993, 986 and on, make insertion order differ from sorted order,
            // so a table that sorted its keys would fail. The last key, -5, is not in this series,
            // since 1005 is no multiple of 7, so it is a new entry and not a replacement.
            keys.push_back(1000 - 7 * k);
            const VostValSt key = intVal(keys.back()), value = intVal(k);
            ASSERT_EQ(vostHash_insert(&t.table, &key, &value), 0);
        }
        EXPECT_EQ(t.table.size, initial);
        keys.push_back(-5);
        const VostValSt key = intVal(-5), value = intVal(c.keysBefore);
        ASSERT_EQ(vostHash_insert(&t.table, &key, &value), 0);
        EXPECT_EQ(t.table.size, c.grownSize);
        EXPECT_EQ(t.table.threshold, c.grownThreshold);
        EXPECT_EQ(intKeysInOrder(&t.table), keys);
        for (int k = 0; k < static_cast<int>(keys.size()); ++k)
        {
            VostValSt found{};
            const VostValSt probe = intVal(keys[static_cast<size_t>(k)]);
            ASSERT_EQ(vostHash_get(&t.table, &probe, &found), 1);
            EXPECT_EQ(found.value.i, k);
        }
    }
}

// Two inserts of equal keys leave one entry, of unequal keys two, so the count shows whether the
// table took the keys as equal.
TEST(HashKeys, EqualityFollowsTypeRules)
{
    struct Case
    {
        const char* what;
        VostValSt first;
        VostValSt second;
        int entries;
    };
    // Two separate strings with the same bytes at different addresses: only a comparison of the
    // bytes finds them equal.
    std::string a = "gui", b = "gui";
    const float nan = std::nanf("");
    const Case cases[] = {
        {"int 1 and float 1.0 are distinct", intVal(1), floatVal(1.0f), 2},
        {"NaN never equals NaN", floatVal(nan), floatVal(nan), 2},
        {"-0 equals +0", floatVal(-0.0f), floatVal(0.0f), 1},
        {"strings compare by bytes", strVal(a.c_str()), strVal(b.c_str()), 1},
        {"symbols compare by pointer", symVal("x"), symVal("x"), 1},
        {"every none equals every none", noneVal(), noneVal(), 1},
    };
    for (const Case& c : cases)
    {
        Table t;
        const VostValSt v = intVal(0);
        vostHash_insert(&t.table, &c.first, &v);
        vostHash_insert(&t.table, &c.second, &v);
        EXPECT_EQ(t.table.count, c.entries) << c.what;
    }
    // A NaN key can be stored but not looked up again, as it does not equal itself. A key of type
    // 3 does not equal itself either, so both inserts add an entry: one NaN and two of type 3 make
    // 3.
    Table t;
    const VostValSt key = floatVal(nan), v = intVal(1);
    vostHash_insert(&t.table, &key, &v);
    EXPECT_EQ(vostHash_get(&t.table, &key, nullptr), 0);
    VostValSt code3{};
    code3.type = 3;
    vostHash_insert(&t.table, &code3, &v);
    vostHash_insert(&t.table, &code3, &v);
    EXPECT_EQ(t.table.count, 3);
}

// Insert returns 1 when it replaces a value and 0 when it adds an entry. The replaced entry keeps
// its place: key 3 stays first and is not moved to the end.
TEST(HashInsert, ReplacingKeepsPlace)
{
    Table t;
    for (int k : {3, 1, 2})
    {
        const VostValSt key = intVal(k), value = intVal(k);
        vostHash_insert(&t.table, &key, &value);
    }
    const VostValSt key = intVal(3), value = intVal(30);
    EXPECT_EQ(vostHash_insert(&t.table, &key, &value), 1);
    EXPECT_EQ(intKeysInOrder(&t.table), (std::vector<int>{3, 1, 2}));
    VostValSt found{};
    EXPECT_EQ(vostHash_get(&t.table, &key, &found), 1);
    EXPECT_EQ(found.value.i, 30);
}

TEST(HashEdit, RemoveSetAtIndexApplyCopy)
{
    Table t;
    for (int k = 0; k < 6; ++k)
    {
        const VostValSt key = intVal(k);
        // Even keys get a none value, so removing by that value takes out 0, 2 and 4 and leaves 1,
        // 3 and 5.
        const VostValSt value = k % 2 == 0 ? noneVal() : intVal(k);
        vostHash_insert(&t.table, &key, &value);
    }
    const VostValSt none = noneVal();
    EXPECT_EQ(vostHash_removeValue(&t.table, &none), 3);
    EXPECT_EQ(intKeysInOrder(&t.table), (std::vector<int>{1, 3, 5}));

    // Re-keying entry 0 onto key 5 leaves one entry per key, in list order.
    const VostValSt five = intVal(5), value = intVal(50);
    // The entry at index 0 changes from key 1 to key 5 and the older entry for 5, at index 2,
    // goes. Two entries remain, so index 2 is now out of range and the next call returns 0.
    EXPECT_EQ(vostHash_setAtIndex(&t.table, 0, &five, &value), 1);
    EXPECT_EQ(intKeysInOrder(&t.table), (std::vector<int>{5, 3}));
    EXPECT_EQ(t.table.count, 2);
    EXPECT_EQ(vostHash_setAtIndex(&t.table, 2, &five, &value), 0);
    const VostValSt one = intVal(1);
    EXPECT_EQ(vostHash_get(&t.table, &one, nullptr), 0);

    // A callback that returns 0 stops the walk. This one returns 0 on its first call, since the
    // counter is then 1 and not below 1, so the second entry is not visited.
    int calls = 0;
    vostHash_apply(
        &t.table,
        [](VostHashSt*, VostValSt*, VostValSt*, void* data)
        { return ++*static_cast<int*>(data) < 1 ? 1 : 0; },
        &calls);
    EXPECT_EQ(calls, 1);
    // The callback may remove the entry it is given.
    vostHash_apply(
        &t.table,
        [](VostHashSt* table, VostValSt* key, VostValSt*, void*)
        { return vostHash_remove(table, key); },
        nullptr);
    // Removing a key that is there returns 1, which also tells the walk to go on, so both entries
    // are gone. The walk must not read the entry after the callback has freed it.
    EXPECT_EQ(t.table.count, 0);

    // Copying replaces the target's entries but keeps its larger bucket array: the 20 old keys go,
    // key 7 comes in, and the size stays as grown.
    Table grown, small;
    for (int k = 0; k < 20; ++k)
    {
        const VostValSt key = intVal(k);
        vostHash_insert(&grown.table, &key, &key);
    }
    const uint32_t grownSize = grown.table.size;
    const VostValSt key = intVal(7);
    vostHash_insert(&small.table, &key, &key);
    EXPECT_EQ(vostHash_copy(&grown.table, &small.table), 0);
    EXPECT_EQ(grown.table.size, grownSize);
    EXPECT_EQ(intKeysInOrder(&grown.table), (std::vector<int>{7}));
}

// Reads by index walk from where the last one ended: whatever changed the
// table between them, each read gives the entry at that place, for listings
// forwards, backwards, by pairs of cells and by jumps.
TEST(HashEdit, ReadsByIndexFollowEveryChange)
{
    Table t;
    std::vector<std::pair<int, int>> model; // keys and values in list order
    // The fixed seed gives the same sequence of changes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    int nextKey = 0;
    // A random index from 0 to n - 1. n must be above 0, as it is the divisor; callers check for
    // an empty model first.
    auto place = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Changes table and model alike: a known key gets the new value where it stands, a new key
    // goes to the end.
    auto insert = [&](int key, int value)
    {
        const VostValSt k = intVal(key), v = intVal(value);
        vostHash_insert(&t.table, &k, &v);
        auto at = std::find_if(model.begin(), model.end(), [&](auto& e) { return e.first == key; });
        if (at != model.end())
            at->second = value;
        else
            model.emplace_back(key, value);
    };
    // Takes the key from the model before erasing it there, because the table removes by key and
    // not by index.
    auto removeAt = [&](int n)
    {
        const VostValSt k = intVal(model[static_cast<size_t>(n)].first);
        EXPECT_EQ(vostHash_remove(&t.table, &k), 1);
        model.erase(model.begin() + n);
    };
    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"new keys",
         [&]
         {
             // nextKey only rises, so these keys are new to the table even after earlier ones were
             // removed. The values 0 to 39 stay clear of the -1 that marks replaced values.
             for (int i = 0; i < 40; ++i)
                 insert(nextKey++, i);
         }},
        {"a value replaced",
         [&]
         {
             if (!model.empty())
                 insert(model[static_cast<size_t>(place(static_cast<int>(model.size())))].first,
                        -1);
         }},
        {"the first removed",
         [&]
         {
             if (!model.empty())
                 removeAt(0);
         }},
        {"the last removed",
         [&]
         {
             if (!model.empty())
                 removeAt(static_cast<int>(model.size()) - 1);
         }},
        {"one in the middle removed",
         [&]
         {
             if (!model.empty())
                 removeAt(place(static_cast<int>(model.size())));
         }},
        {"re-keyed in place",
         [&]
         {
             if (model.empty())
                 return;
             const int n = place(static_cast<int>(model.size()));
             const VostValSt k = intVal(nextKey), v = intVal(5);
             EXPECT_EQ(vostHash_setAtIndex(&t.table, n, &k, &v), 1);
             model[static_cast<size_t>(n)] = {nextKey++, 5};
         }},
        {"re-keyed onto another's key",
         [&]
         {
             if (model.size() < 2)
                 return;
             const int n = place(static_cast<int>(model.size()));
             // Picks an index other than n by adding 1 to size - 1 and wrapping. With 5 entries
             // and n = 3 the sum runs from 4 to 7, which gives 4, 0, 1 or 2.
             const int other = (n + 1 + place(static_cast<int>(model.size()) - 1)) %
                               static_cast<int>(model.size());
             const int key = model[static_cast<size_t>(other)].first;
             const VostValSt k = intVal(key), v = intVal(9);
             EXPECT_EQ(vostHash_setAtIndex(&t.table, n, &k, &v), 1);
             // Write at n before erasing `other`: when `other` lies before n, the erase moves the
             // entry at n down by one and n would then point at the wrong one.
             model[static_cast<size_t>(n)] = {key, 9};
             model.erase(model.begin() + other);
         }},
        {"values removed",
         [&]
         {
             // The value -1 is given only by the change that replaces a value, so this removes the
             // entries replaced so far, which may be none or several scattered ones.
             const VostValSt v = intVal(-1);
             vostHash_removeValue(&t.table, &v);
             model.erase(
                 std::remove_if(model.begin(), model.end(), [](auto& e) { return e.second == -1; }),
                 model.end());
         }},
        {"cleared",
         [&]
         {
             vostHash_clear(&t.table);
             model.clear();
         }},
    };
    // Compares key and value at one index with the model. A failed ASSERT leaves only this lambda,
    // so the round carries on with its other reads.
    auto expectAt = [&](int n)
    {
        VostValSt key{}, value{};
        ASSERT_EQ(vostHash_getByIndex(&t.table, n, &key, &value), 1) << n;
        EXPECT_EQ(key.value.i, model[static_cast<size_t>(n)].first) << n;
        EXPECT_EQ(value.value.i, model[static_cast<size_t>(n)].second) << n;
    };
    for (int round = 0; round < 300; ++round)
    {
        // A change that finds too few entries does nothing; the reads after it are still checked
        // against the model.
        const Change& change =
            changes[static_cast<size_t>(place(static_cast<int>(changes.size())))];
        SCOPED_TRACE(change.name);
        // Read somewhere first, so that the change finds a place kept.
        if (!model.empty())
            expectAt(place(static_cast<int>(model.size())));
        change.apply();
        const int n = static_cast<int>(model.size());
        ASSERT_EQ(t.table.count, n);
        for (int i = 0; i < n; ++i)
            expectAt(i);
        for (int i = n - 1; i >= 0; --i)
            expectAt(i);
        for (int i = 0; i < n; ++i)
        {
            // Reading the same index twice running needs no step along the list, as when a listing
            // asks for the key and then the value of one row.
            expectAt(i);
            expectAt(i);
        }
        for (int i = 0; i < 20 && n > 0; ++i)
            expectAt(place(n));
        // One past the end and -1 must both return 0 and must not disturb the reads of the next
        // round. The value pointer may be null when only the key is wanted.
        VostValSt key{};
        EXPECT_EQ(vostHash_getByIndex(&t.table, n, &key, nullptr), 0);
        EXPECT_EQ(vostHash_getByIndex(&t.table, -1, &key, nullptr), 0);
    }
}

TEST(HashEdit, AReadNearTheLastOneAfterARemovalFindsItsOwnEntry)
{
    // A read by index walks from the entry the last read reached. An entry
    // removed on or before it moves the places after it down: reads near the
    // last one (not from index 0 first) find their own entries, never the one
    // a place off nor the entry freed.
    using Model = std::vector<int>; // keys in list order; each value is its key
    struct Case
    {
        const char* what;
        int read;
        std::function<void(VostHashSt*, Model&)> remove;
    };
    // Each key equals its index at first, so in these cases removing at 10 takes out key 10 and
    // index 10 then holds key 11.
    const auto removeAt = [](VostHashSt* table, Model& model, int n)
    {
        const VostValSt k = intVal(model[static_cast<size_t>(n)]);
        EXPECT_EQ(vostHash_remove(table, &k), 1);
        model.erase(model.begin() + n);
    };
    const Case cases[] = {
        {"the entry read removed", 10, [&](VostHashSt* t, Model& m) { removeAt(t, m, 10); }},
        {"one before it removed", 10, [&](VostHashSt* t, Model& m) { removeAt(t, m, 3); }},
        {"the one just before it removed", 10, [&](VostHashSt* t, Model& m) { removeAt(t, m, 9); }},
        {"one after it removed", 10, [&](VostHashSt* t, Model& m) { removeAt(t, m, 15); }},
        {"the last entry read, then removed", 29, [&](VostHashSt* t, Model& m) { removeAt(t, m, 29); }},
        {"values removed, the entry read among them", 10,
         [](VostHashSt* t, Model& m)
         {
             for (int key : {4, 10})
             {
                 // Giving keys 4 and 10 the value -1 leaves them in place; removing by value then
                 // takes out two entries in one call, one before the place read and the one read
                 // itself.
                 const VostValSt k = intVal(key), v = intVal(-1);
                 vostHash_insert(t, &k, &v);
             }
             const VostValSt v = intVal(-1);
             EXPECT_EQ(vostHash_removeValue(t, &v), 2);
             m.erase(std::remove_if(m.begin(), m.end(), [](int key) { return key == 4 || key == 10; }), m.end());
         }},
        {"an index given another's key, which goes", 10,
         [](VostHashSt* t, Model& m)
         {
             // Index 12 takes key 4 and the old entry for 4, at index 4, is dropped. The places
             // after it move down by one: the entry read at 10 is now at 9, and the re-keyed one
             // is at 11.
             const VostValSt k = intVal(4), v = intVal(4);
             EXPECT_EQ(vostHash_setAtIndex(t, 12, &k, &v), 1);
             m[12] = 4;
             m.erase(m.begin() + 4);
         }},
    };
    for (const Case& c : cases)
    {
        Table t(2);
        Model model;
        for (int key = 0; key < 30; ++key)
        {
            const VostValSt k = intVal(key), v = intVal(key);
            vostHash_insert(&t.table, &k, &v);
            model.push_back(key);
        }
        VostValSt key{}, value{};
        ASSERT_EQ(vostHash_getByIndex(&t.table, c.read, &key, &value), 1) << c.what;
        c.remove(&t.table, model);
        ASSERT_EQ(t.table.count, static_cast<int>(model.size())) << c.what;
        // The first read that is in range starts from the place kept over the removal, so step 0
        // comes first. After the last of 30 entries is removed, indexes 29, 30 and 31 are out of
        // range and only 28 and 27 are read.
        for (int step : {0, -1, 1, -2, 2})
        {
            const int n = c.read + step;
            if (n < 0 || n >= static_cast<int>(model.size()))
                continue;
            ASSERT_EQ(vostHash_getByIndex(&t.table, n, &key, &value), 1) << c.what << " " << n;
            EXPECT_EQ(key.value.i, model[static_cast<size_t>(n)]) << c.what << " index " << n;
            EXPECT_EQ(value.value.i, model[static_cast<size_t>(n)]) << c.what << " index " << n;
        }
    }
}

TEST(HashEdit, AListingByIndexWalksEachEntryAboutOnce)
{
    // Reads by index in order walk on from the entry the last read reached:
    // a listing of n entries takes about n steps along the list, as do a
    // listing backwards and one reading each entry twice. Walked from an end
    // each time, a listing took n x n / 4 steps (40.9 s for the 100,000
    // entries of a track's information).
    constexpr int n = 20000;
    // Class 2 starts at 101 buckets and grows on the way to 20000 entries. The steps counted below
    // are those along the list, which do not depend on the buckets.
    Table t(2);
    for (int key = 0; key < n; ++key)
    {
        const VostValSt k = intVal(key), v = intVal(key);
        vostHash_insert(&t.table, &k, &v);
    }
    struct Case
    {
        const char* what;
        std::function<int(int)> index; // the i-th read
        int reads;
    };
    const Case cases[] = {
        {"in order", [](int i) { return i; }, n},
        {"backwards", [](int i) { return n - 1 - i; }, n},
        {"each entry twice", [](int i) { return i / 2; }, 2 * n},
        {"from the middle out to the end, then from the start", [](int i) { return (i + n / 2) % n; }, n},
    };
    for (const Case& c : cases)
    {
        VostValSt key{};
        // The first read may walk from wherever the listing before left off.
        ASSERT_EQ(vostHash_getByIndex(&t.table, c.index(0), &key, nullptr), 1) << c.what;
        // The counter takes no table and only its increase matters here, so it is read after the
        // first read has moved to the start of the listing.
        const uint64_t before = vostHash_indexSteps();
        for (int i = 0; i < c.reads; ++i)
        {
            ASSERT_EQ(vostHash_getByIndex(&t.table, c.index(i), &key, nullptr), 1) << c.what;
            ASSERT_EQ(key.value.i, c.index(i)) << c.what;
        }
        // The bound of 40000 leaves room for one walk across the whole list. The listing from the
        // middle takes 9999 steps to the end, at most 19999 back to the start and 9999 more, 39997
        // in all. Walking from the nearer end each time would take about 100 million.
        EXPECT_LE(vostHash_indexSteps() - before, uint64_t{2} * n) << c.what;
    }
}

TEST(HashSets, IntersectMatchMismatch)
{
    Table a, b, out;
    for (int k = 0; k < 5; ++k)
    {
        const VostValSt key = intVal(k), value = intVal(k);
        vostHash_insert(&a.table, &key, &value);
    }
    for (int k : {1, 3, 9})
    {
        const VostValSt key = intVal(k), value = intVal(k == 3 ? 33 : k);
        vostHash_insert(&b.table, &key, &value);
    }
    // Keys 1 and 3 are in both tables. Key 1 has equal values and is the one match; key 3 has 3
    // against 33 and is the one mismatch. Key 9, only in b, counts for neither.
    EXPECT_EQ(vostHash_intersect(&a.table, &b.table, &out.table), 2);
    VostValSt found{};
    const VostValSt three = intVal(3);
    ASSERT_EQ(vostHash_get(&out.table, &three, &found), 1);
    EXPECT_EQ(found.value.i, 3) << "b is smaller, yet a's values go out";
    EXPECT_EQ(vostHash_match(&a.table, &b.table, nullptr), 1);
    EXPECT_EQ(vostHash_mismatch(&a.table, &b.table, nullptr), 1);
    Table empty;
    EXPECT_EQ(vostHash_intersect(&a.table, &empty.table, nullptr), 0);
}

// A shared key counts either as a match or as a mismatch, depending on its values. The
// intersection looks at keys alone and so is 1 in every case.
TEST(HashSets, ValueEqualityDecidesMatchOrMismatch)
{
    struct Case
    {
        const char* what;
        VostValSt inA, inB;
        int match, mismatch;
    };
    std::string a = "gui", b = "gui";
    VostValSt code3{};
    code3.type = 3;
    const float nan = std::nanf("");
    const Case cases[] = {
        {"equal ints", intVal(4), intVal(4), 1, 0},
        {"int and float of one number differ in type", intVal(1), floatVal(1.0f), 0, 1},
        {"two none values are equal", noneVal(), noneVal(), 1, 0},
        {"code 3 never equals", code3, code3, 0, 1},
        {"NaN never equals", floatVal(nan), floatVal(nan), 0, 1},
        {"strings by bytes", strVal(a.c_str()), strVal(b.c_str()), 1, 0},
        {"symbols by pointer", symVal("p"), symVal("q"), 0, 1},
    };
    for (const Case& c : cases)
    {
        Table ta, tb, out;
        // The second key is only in a and must not count as a mismatch, though b has no equal
        // value for it.
        const VostValSt key = symVal("k"), onlyInA = symVal("a-only");
        vostHash_insert(&ta.table, &key, &c.inA);
        vostHash_insert(&ta.table, &onlyInA, &c.inA);
        vostHash_insert(&tb.table, &key, &c.inB);
        EXPECT_EQ(vostHash_intersect(&ta.table, &tb.table, nullptr), 1) << c.what;
        EXPECT_EQ(vostHash_match(&ta.table, &tb.table, nullptr), c.match) << c.what;
        EXPECT_EQ(vostHash_mismatch(&ta.table, &tb.table, &out.table), c.mismatch) << c.what;
        VostValSt found{};
        EXPECT_EQ(vostHash_get(&out.table, &key, &found), c.mismatch) << c.what;
        if (c.mismatch != 0)
        {
            EXPECT_EQ(found.type, c.inA.type) << c.what << ": a's value goes out";
        }
    }
}

// The fraction is dropped towards zero and the low 32 bits are kept: -3e9 becomes 4294967296 -
// 3000000000 = 1294967296. NaN and values far too large, such as 1e30, hash to 0 instead of going
// through an undefined conversion.
TEST(HashKeys, FloatKeysHashByTheirTruncatedValue)
{
    struct Case
    {
        float key;
        uint32_t hash;
    };
    const Case cases[] = {
        {2.9f, 2u},          {-2.9f, static_cast<uint32_t>(-2)},
        {3e9f, 3000000000u}, {-3e9f, 1294967296u},
        {1e30f, 0u},         {std::nanf(""), 0u},
    };
    for (const Case& c : cases)
    {
        Table t;
        const VostValSt key = floatVal(c.key), value = intVal(1);
        ASSERT_EQ(vostHash_insert(&t.table, &key, &value), 0);
        // The table holds a single entry, so the bucket that the expected hash selects is filled
        // only if the key was hashed to it. For 3e9 that is 3000000000 % 7 = 4.
        EXPECT_NE(t.table.buckets[c.hash % t.table.size], nullptr) << c.key;
    }
}

TEST(HashKeys, TextKeysSpreadOverTheBucketsWhateverTheNames)
{
    // Names read from files (name-value pairs, import keys) often differ only
    // in a number at their end, and a file can hold names chosen to share a
    // hash; each still finds its entry in a short chain.
    struct Case
    {
        const char* what;
        std::string (*make)(int);
    };
    const Case cases[] = {
        {"a number after a name", [](int i) { return "name" + std::to_string(i); }},
        {"a number inside a key", [](int i) { return "SDIF-" + std::to_string(i) + "-1TRC-1TRC"; }},
        {"a number after a long name",
         [](int i) { return std::string(40, 'x') + std::to_string(i); }},
        // Names a file can hold that a fixed 32-bit hash sends to one value.
        {"names of one unseeded hash",
         [](int i)
         {
             // Static, so that the list is made once and not on each of the 30000 calls. It must
             // hold at least 30000 names, as i runs up to 29999.
             static const std::vector<std::string> names = one_hash::names(15);
             return names[static_cast<size_t>(i)];
         }},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> names;
        for (int i = 0; i < 30000; ++i)
            names.push_back(c.make(i));
        Table t(2);
        for (const std::string& name : names)
        {
            // The key points into the strings of `names`, which is complete before the first
            // insert, so no later growth of the vector moves them.
            VostValSt key{};
            key.type = VostValString;
            key.value.s = name.c_str();
            vostHash_insert(&t.table, &key, &key);
        }
        size_t longest = 0;
        // Measures the chains in the buckets themselves, as the time of a look-up follows their
        // length. With fewer entries than buckets a good spread keeps chains far below 12, while
        // names sharing one hash would all hang in one.
        for (uint32_t b = 0; b < t.table.size; ++b)
        {
            size_t length = 0;
            for (const VostHashEntrySt* e = t.table.buckets[b]; e != nullptr; e = e->chainNext)
                ++length;
            longest = std::max(longest, length);
        }
        EXPECT_LE(longest, 12u) << c.what;
    }
}

namespace
{
// Hashes of a few texts and numbers as this process keys them, one a line.
std::string keyedHashes()
{
    // Three texts and three numbers make six lines, the number the caller counts to tell a full
    // answer from a cut or empty one.
    std::string out;
    for (const char* text : {"name", "SDIF-1-1TRC-1TRC", ""})
        out += std::to_string(vostHash_text(text, SIZE_MAX)) + "\n";
    for (const uint32_t number : {0u, 1u, 2654435769u})
        out += std::to_string(vostHash_bytes(&number, sizeof number)) + "\n";
    return out;
}

// What this test program, run again on one test with `variable` set to a
// file, writes into that file; empty when it did not end within a minute.
std::string runAgain(const char* test, const char* variable)
{
    // A writable array, as mkstemp puts the real name over the X's. Only the name is needed, so
    // the descriptor is closed at once and the child opens the file itself.
    char path[] = "/tmp/hash-test-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "";
    close(fd);
    // Both strings are built before the fork, so the child allocates nothing between fork and
    // execve.
    const std::string filter = std::string("--gtest_filter=") + test;
    const std::string setting = std::string(variable) + "=" + path;
    const pid_t child = fork();
    if (child == 0)
    {
        // Sends the child's output and errors to /dev/null, so that its test report does not mix
        // with this one.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        char* const argv[] = {const_cast<char*>("hash_test"), const_cast<char*>(filter.c_str()), nullptr};
        // The child's environment is this one setting, so Google Test options set for this run,
        // such as a repeat count, do not reach it.
        char* const envp[] = {const_cast<char*>(setting.c_str()), nullptr};
        execve("/proc/self/exe", argv, envp);
        // Reached only when execve fails. _exit leaves without running the exit handlers or
        // writing out the buffers copied from the parent.
        _exit(127);
    }
    bool ended = false;
    // 6000 waits of 10 ms make the minute. The test for child > 0 matters when fork failed:
    // waitpid with -1 would wait for any child at all.
    for (int waited = 0; child > 0 && waited < 6000 && !ended; ++waited)
    {
        int status = 0;
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            usleep(10000);
    }
    if (child > 0 && !ended)
    {
        // After the kill a blocking wait collects the child, so that no zombie is left and nothing
        // writes to the file while it is read.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::string written;
    if (FILE* f = std::fopen(path, "rb"))
    {
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            written.append(buffer, n);
        std::fclose(f);
    }
    std::remove(path);
    // What a child stopped by force had written may be cut short, so it is dropped.
    return ended ? written : "";
}
} // namespace

TEST(HashKeys, TheTextAndBytesHashIsKeyedAnewInEachProcess)
{
    // A key fixed in the program would let a file hold names and numbers
    // chosen to share a chain, as with no key at all.
    if (const char* out = std::getenv("VOST_HASH_KEYS_OUT"))
    {
        if (FILE* f = std::fopen(out, "wb"))
        {
            const std::string hashes = keyedHashes();
            std::fwrite(hashes.data(), 1, hashes.size(), f);
            std::fclose(f);
        }
        return;
    }
    const std::string own = keyedHashes();
    std::vector<std::string> others;
    for (int run = 0; run < 2; ++run)
    {
        // The name passed here must stay the same as this test's own. After a rename of the test
        // alone the filter would match nothing, the file would stay empty, and the count of six
        // lines would fail.
        others.push_back(runAgain("HashKeys.TheTextAndBytesHashIsKeyedAnewInEachProcess", "VOST_HASH_KEYS_OUT"));
        ASSERT_EQ(std::count(others.back().begin(), others.back().end(), '\n'), 6) << others.back();
    }
    EXPECT_NE(others[0], own);
    EXPECT_NE(others[1], own);
    EXPECT_NE(others[0], others[1]);
}

// Makes allocations fail at chosen points and checks the return value and that the table is still
// whole: init reports 0, while insert, copy and intersect report VostFailed.
TEST(HashFailures, AllocationFailuresAreReported)
{
    VostHashSt t;
    {
        AllocationFailure fail(0);
        EXPECT_EQ(vostHash_init(&t, 1), 0);
    }
    Table table;
    const VostValSt key = intVal(1);
    {
        AllocationFailure fail(0);
        EXPECT_EQ(vostHash_insert(&table.table, &key, &key), VostFailed);
    }
    EXPECT_EQ(table.table.count, 0);
    EXPECT_EQ(vostHash_get(&table.table, &key, nullptr), 0);

    // A failed growth keeps every entry reachable.
    for (int k = 0; k < 4; ++k)
    {
        const VostValSt kk = intVal(k);
        vostHash_insert(&table.table, &kk, &kk);
    }
    {
        // Four entries are in, so this fifth reaches the threshold of 5 and asks for 17 buckets.
        // The insert still succeeds, as the entry itself was stored; the table stays at 7 buckets
        // and its chains just get longer.
        AllocationFailure fail(1); // the entry, not the bigger bucket array
        const VostValSt kk = intVal(4);
        EXPECT_EQ(vostHash_insert(&table.table, &kk, &kk), 0);
    }
    EXPECT_EQ(table.table.size, 7u);
    for (int k = 0; k < 5; ++k)
    {
        const VostValSt kk = intVal(k);
        EXPECT_EQ(vostHash_get(&table.table, &kk, nullptr), 1);
    }
    Table copy;
    {
        // Two allocations succeed and then the copy fails partway. The limit is used up by then,
        // so the intersect after it fails as well.
        AllocationFailure fail(2);
        EXPECT_EQ(vostHash_copy(&copy.table, &table.table), VostFailed);
        EXPECT_EQ(vostHash_intersect(&table.table, &table.table, &copy.table), VostFailed);
    }
    // A fresh name on every run, so the test holds under --gtest_repeat.
    static int run = 0;
    const std::string fresh = "a name never interned before " + std::to_string(run++);
    {
        // A failed interning returns null and must leave nothing half entered: the same name is
        // interned properly once memory is back.
        AllocationFailure fail(0);
        EXPECT_EQ(vostSymId(fresh.c_str()), nullptr);
    }
    EXPECT_STREQ(vostSymId(fresh.c_str()), fresh.c_str());
}

// Equal text gives the same pointer whatever address it came from, and that pointer is not the
// caller's buffer, so the caller may change or free its own. Case counts: "gui" and "gUi" are two
// symbols.
TEST(Symbols, InterningByContent)
{
    char first[] = "gui";
    std::string second = "gui";
    EXPECT_EQ(vostSymId(first), vostSymId(second.c_str()));
    EXPECT_NE(vostSymId(first), static_cast<const char*>(first));
    const char* empty = vostSymId("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(vostSymId(""), empty);
    EXPECT_NE(vostSymId("gui"), vostSymId("gUi"));
}

TEST(Symbols, ConcurrentInterningGivesOnePointerPerName)
{
    const int names = 500;
    // All slots are made before the threads start. Each thread writes only its own row, so the
    // results need no lock and only the interning itself is contended.
    std::vector<std::vector<const char*>> seen(4, std::vector<const char*>(names));
    std::vector<std::thread> threads;
    for (size_t th = 0; th < seen.size(); ++th)
        threads.emplace_back(
            [&, th]
            {
                for (int k = 0; k < names; ++k)
                    seen[th][static_cast<size_t>(k)] =
                        vostSymId(("concurrent-" + std::to_string(k)).c_str());
            });
    for (auto& thread : threads)
        thread.join();
    // The vectors hold pointers, so this compares addresses and not text: four threads racing for
    // the same 500 names must have been given the same pointer for each.
    for (size_t th = 1; th < seen.size(); ++th)
        EXPECT_EQ(seen[th], seen[0]);
}
} // namespace
