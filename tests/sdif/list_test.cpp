/*
 * Drives the SDIF library's hash tables, lists and node stock, and pins down their iteration
 * order, cursor movement, release of data and behaviour when memory runs out. Payloads are small
 * integers cast to pointers, so a container's contents can be flattened into a vector and compared
 * with a literal. Error handling is checked through the reports the recorder collects, and failed
 * allocations are forced by a FailAllocations object confined to a small scope. The release
 * counter is shared by the tests that use it, so they set it to zero before they count.
 */
#include "sdif_test_support.h"
#include "testing/sdif/one_hash_names.h"
#include "testing/sdif/one_slot_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{
int gReleased = 0;
// Ignores its argument because the payloads are integers in pointer form; passing them to a real
// deallocator would be invalid.
void countRelease(void*)
{
    ++gReleased;
}

// Returns the data in the order the table hands it out, without sorting, since that order is what
// the callers check. The iterator is a separate object and has to be killed here.
std::vector<intptr_t> iterate(SdifHashTableSt* table)
{
    std::vector<intptr_t> values;
    SdifHashTableIteratorSt* it = SdifCreateHashTableIterator(table);
    while (SdifHashTableIteratorIsNext(it))
        values.push_back(reinterpret_cast<intptr_t>(SdifHashTableIteratorGetNext(it)));
    SdifKillHashTableIterator(it);
    return values;
}

// Follows the node links directly instead of calling SdifListGetNext, so the list's own cursor
// stays where it was. KillCurrentNode depends on this: it looks at the contents first and at the
// cursor afterwards.
std::vector<intptr_t> elements(const SdifListSt* list)
{
    std::vector<intptr_t> out;
    for (const SdifListNodeSt* n = list->First; n; n = n->Next)
        out.push_back(reinterpret_cast<intptr_t>(n->Data));
    return out;
}

// Zero becomes a null pointer, which is also what a failed search returns. Tests that must tell a
// stored value from a missing one therefore store nonzero numbers.
void* value(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

// Appends in the order given, so listOf({1, 2}) has 1 at its head. The caller has to kill the
// list.
SdifListSt* listOf(std::initializer_list<intptr_t> values, SdifFreeFuncT release = nullptr)
{
    SdifListSt* list = SdifCreateList(release);
    for (intptr_t v : values)
        SdifListPutTail(list, value(v));
    return list;
}

// Blocks allocated and not yet released. Both counters are converted to signed before the
// subtraction, so a surplus of releases would show as a negative number instead of wrapping.
int64_t liveAllocations()
{
    const SdifAllocStatsSt s = SdifAllocStats();
    return static_cast<int64_t>(s.Allocations) - static_cast<int64_t>(s.Releases);
}
} // namespace

TEST(SdifHash, CharKeysHashWithTheirZeroByte)
{
    struct Case
    {
        const char* key;
        uint32_t length;
        uint32_t buckets;
        uint32_t bucket;
    };
    // The lengths count the zero byte, hence 2 for "a". A length of 0 gives bucket 0 whatever the
    // text, and so does a single bucket. The last case expects byte 0xff to enter the hash as
    // 4294967295, not as 255: the first gives bucket 3 of 31, the second would give 7.
    const Case cases[] = {
        {"a", 2, 31, 1}, {"Author", 7, 31, 24}, {"anything", 0, 31, 0}, {"a", 2, 1, 0}, {"\xff", 1, 31, 4294967295u % 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdifHashChar(c.key, c.length, c.buckets), c.bucket) << c.key;
}

TEST(SdifHash, CharKeysCompareUpToTheirZeroByte)
{
    // A key ends at its zero byte: a search that passes more bytes (a name in
    // a larger buffer) finds it, one that differs before the end does not.
    SdifHashTableSt* table = SdifCreateHashTable(31, eSdifHashChar, nullptr);
    ASSERT_EQ(SdifHashTablePutChar(table, "Author", 7, value(1)), table);
    // The array holds a zero byte in the middle, and sizeof covers the text behind it as well as
    // the final zero byte.
    const char longer[] = "Author\0junk that follows";
    const char padded[64] = "Author";
    struct Case
    {
        const char* what;
        const char* key;
        uint32_t length;
        // 0 stands for "not found" and is turned into a null pointer in the checks.
        intptr_t found;
    };
    const Case cases[] = {
        {"the key as put", "Author", 7, 1},
        {"bytes after the zero byte", longer, sizeof longer, 1},
        {"zero bytes after the key", padded, sizeof padded, 1},
        {"a prefix", "Auth", 5, 0},
        {"a longer name", "Authors", 8, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SdifHashTableSearchChar(table, c.key, c.length), c.found != 0 ? value(c.found) : nullptr)
            << c.what;
        // The general search, which takes an untyped key and a signed length, must agree with the
        // char search on each case.
        EXPECT_EQ(SdifHashTableSearch(table, c.key, static_cast<int>(c.length)),
                  c.found != 0 ? value(c.found) : nullptr)
            << c.what;
    }
    // A put of the same name in a larger buffer finds the key there.
    EXPECT_EQ(SdifHashTablePutChar(table, longer, sizeof longer, value(2)), table);
    // Still one entry: the second put matched the stored key and did not add "Author" again under
    // a longer length.
    EXPECT_EQ(SdifHashTableGetNbData(table), 1u);
    SdifKillHashTable(table);
}

TEST(SdifHash, IterationOrder)
{
    // One bucket of char keys: newest first.
    SdifHashTableSt* chars = SdifCreateHashTable(1, eSdifHashChar, nullptr);
    for (intptr_t v : {1, 2, 3})
    {
        // This string dies at the end of each turn, so the table has to work from its own copy of
        // the key.
        const std::string key = "k" + std::to_string(v);
        SdifHashTablePut(chars, key.c_str(), static_cast<int>(key.size() + 1), value(v));
    }
    EXPECT_EQ(iterate(chars), (std::vector<intptr_t>{3, 2, 1}));
    SdifKillHashTable(chars);

    // Int4 keys: bucket by bucket, ascending inside each.
    struct Case
    {
        uint32_t buckets;
        std::vector<uint32_t> keys;
        std::vector<intptr_t> order;
    };
    // With 3 buckets a key goes to key % 3: bucket 0 holds 3 and 6, bucket 1 holds 1 and 4, bucket
    // 2 holds 2 and 5. Read bucket by bucket this gives 3, 6, 1, 4, 2, 5, although the keys arrive
    // from 6 down to 1.
    const Case cases[] = {
        {1, {5, 1, 3, 4}, {1, 3, 4, 5}},
        {3, {6, 5, 4, 3, 2, 1}, {3, 6, 1, 4, 2, 5}},
    };
    for (const Case& c : cases)
    {
        SdifHashTableSt* ints = SdifCreateHashTable(c.buckets, eSdifHashInt4, nullptr);
        for (uint32_t k : c.keys)
            SdifHashTablePutInt4(ints, k, value(k));
        EXPECT_EQ(iterate(ints), c.order) << c.buckets;
        SdifKillHashTable(ints);
    }
}

TEST(SdifHash, TablesOfAnySizeKeepTheirOrderAndCostAShortWalkPerPutOrSearch)
{
    // Tables far larger than their buckets: iteration stays bucket by bucket
    // (char keys newest first, int4 keys ascending), and every put and search
    // looks at a few entries, whatever the order the keys arrive in, and
    // whatever the names or numbers (a file can hold names and numbers that
    // a fixed hash sends to one value).
    enum Arrival
    {
        Ascending,
        Descending,
        Scattered,
        OneSlot
    };
    struct Case
    {
        const char* what;
        int kind;
        uint32_t buckets;
        Arrival arrival;
        // Only matters for char keys: it takes the names from one_hash::names instead of building
        // "name0", "name1" and so on.
        bool oneHash = false;
    };
    const Case cases[] = {
        {"name-value table", eSdifHashChar, 31, Ascending},
        {"name-value table of names of one unseeded hash", eSdifHashChar, 31, Ascending, true},
        {"char keys in one bucket", eSdifHashChar, 1, Scattered},
        {"stream IDs in one bucket, ascending", eSdifHashInt4, 1, Ascending},
        {"stream IDs in one bucket, descending", eSdifHashInt4, 1, Descending},
        {"types, scattered", eSdifHashInt4, 127, Scattered},
        {"components, descending", eSdifHashInt4, 13, Descending},
        {"stream IDs of one fixed slot", eSdifHashInt4, 1, OneSlot},
        {"types of one fixed slot", eSdifHashInt4, 127, OneSlot},
    };
    constexpr uint32_t n = 20000;
    for (const Case& c : cases)
    {
        std::vector<uint32_t> keys(n);
        static const std::vector<uint32_t> oneSlot = one_slot::numbers(n);
        // The keys of a case must all differ, because the test later expects exactly n entries.
        // The scattered formula ensures that: 100003 is prime, so i * 7919 repeats no remainder
        // for i below 100003. The largest product, 19999 * 7919 = 158372081, fits in 32 bits.
        for (uint32_t i = 0; i < n; ++i)
            keys[i] = c.arrival == Ascending    ? i
                      : c.arrival == Descending ? n - i
                      : c.arrival == OneSlot    ? oneSlot[i]
                                                : (i * 7919u) % 100003u;
        static const std::vector<std::string> oneHashNames = one_hash::names(15);
        // With oneHash the key is an index into the list of names, so that list needs at least n
        // entries; its case arrives ascending and uses the indexes 0 to 19999.
        auto text = [&](uint32_t k) { return c.oneHash ? oneHashNames[k] : "name" + std::to_string(k); };
        SdifHashTableSt* table = SdifCreateHashTable(c.buckets, c.kind, nullptr);
        // The probe counter keeps running across tables, so only the difference from this point
        // says anything about the current case.
        const uint64_t before = SdifHashProbeCount();
        // Each key twice: the second put keeps the first value.
        for (uint32_t round = 0; round < 2; ++round)
            for (uint32_t i = 0; i < n; ++i)
            {
                const std::string name = text(keys[i]);
                // Numbers differ between the rounds: key 0 of the order gets 1 in the first round
                // and 20001 in the second. A search that returns i + 1 thus proves that the first
                // value stayed. Adding 1 keeps the value from being null.
                void* v = value(static_cast<intptr_t>(round * n + i + 1));
                if (c.kind == eSdifHashChar)
                    SdifHashTablePutChar(table, name.c_str(),
                                         static_cast<uint32_t>(name.size() + 1), v);
                else
                    SdifHashTablePutInt4(table, keys[i], v);
            }
        // Collected in one flag so that a broken table gives one failure per case instead of up to
        // 20000.
        bool allFound = true;
        for (uint32_t i = 0; i < n; ++i)
        {
            const std::string name = text(keys[i]);
            void* found = c.kind == eSdifHashChar
                              ? SdifHashTableSearchChar(table, name.c_str(),
                                                        static_cast<uint32_t>(name.size() + 1))
                              : SdifHashTableSearchInt4(table, keys[i]);
            allFound = allFound && found == value(i + 1);
        }
        // Two rounds of puts and one of searches make 3 * n operations, each allowed 4 probes on
        // average: 240000 in total. A plain walk through a single bucket of 20000 entries would
        // need hundreds of millions.
        EXPECT_LE(SdifHashProbeCount() - before, uint64_t{3} * 4 * n) << c.what;
        EXPECT_TRUE(allFound) << c.what;
        EXPECT_EQ(SdifHashTableGetNbData(table), n) << c.what;

        // The order a table of fixed buckets hands out, worked out apart.
        std::vector<std::pair<uint64_t, intptr_t>> expected;
        for (uint32_t i = 0; i < n; ++i)
        {
            const std::string name = text(keys[i]);
            const uint64_t bucket =
                c.kind == eSdifHashChar
                    ? SdifHashChar(name.c_str(), static_cast<uint32_t>(name.size() + 1), c.buckets)
                    : keys[i] % c.buckets;
            // Char keys must come out newest first, so a later arrival gets a smaller number: the
            // last key gets 1 and the first gets 20000. Int4 keys sort by their own value.
            const uint64_t within = c.kind == eSdifHashChar ? n - i : keys[i];
            // The bucket fills the upper 32 bits and the rank inside it the lower ones, so a plain
            // sort orders by bucket first. Both parts fit, as the rank is at most a 32-bit key.
            expected.push_back({bucket << 32 | within, static_cast<intptr_t>(i + 1)});
        }
        std::sort(expected.begin(), expected.end());
        std::vector<intptr_t> order;
        for (const auto& e : expected)
            order.push_back(e.second);
        EXPECT_EQ(iterate(table), order) << c.what;
        if (c.kind == eSdifHashInt4)
        {
            // Bucket 0 must yield the entry that iteration yields first. For descending keys in 13
            // buckets that is key 13, the smallest multiple of 13, which arrived at i = 19987 and
            // carries 19988.
            EXPECT_EQ(SdifHashTableGetData(table, 0), value(order[0])) << c.what;
        }
        SdifKillHashTable(table);
    }
}

TEST(SdifHash, DuplicatePutKeepsTheFirstValueAndReleasesNothing)
{
    gReleased = 0;
    SdifHashTableSt* chars = SdifCreateHashTable(31, eSdifHashChar, countRelease);
    EXPECT_EQ(SdifHashTablePutChar(chars, "Author", 7, value(1)), chars);
    EXPECT_EQ(SdifHashTablePutChar(chars, "Author", 7, value(2)), chars);
    EXPECT_EQ(SdifHashTableGetNbData(chars), 1u);
    EXPECT_EQ(SdifHashTableSearchChar(chars, "Author", 7), value(1));
    EXPECT_EQ(SdifHashTableSearch(chars, "Author", 7), value(1));
    // The refused value 2 is not passed to the release function either, so it remains the caller's
    // to deal with.
    EXPECT_EQ(gReleased, 0);

    // Bytes above 127 land in the same bucket for put and search.
    SdifHashTablePutChar(chars, "\xc3\xa9t\xc3\xa9", 6, value(3));
    EXPECT_EQ(SdifHashTableSearchChar(chars, "\xc3\xa9t\xc3\xa9", 6), value(3));
    EXPECT_EQ(SdifHashTableSearchChar(chars, "Autho", 6), nullptr);

    SdifHashTableSt* ints = SdifCreateHashTable(13, eSdifHashInt4, countRelease);
    const uint32_t key = 0xFFFFFFFD;
    // The general put takes the address of an int4 key. The length of 0 has no influence for this
    // kind, as the key is still stored and found.
    SdifHashTablePut(ints, &key, 0, value(7));
    SdifHashTablePut(ints, &key, 0, value(8));
    EXPECT_EQ(SdifHashTableGetNbData(ints), 1u);
    EXPECT_EQ(SdifHashTableSearch(ints, &key, 0), value(7));
    EXPECT_EQ(gReleased, 0);

    SdifMakeEmptyHashTable(chars);
    // Two entries were stored, "Author" and the accented name, and each is released once. The
    // emptied table can be filled again, as the next put shows.
    EXPECT_EQ(gReleased, 2);
    EXPECT_EQ(SdifHashTableGetNbData(chars), 0u);
    EXPECT_TRUE(iterate(chars).empty());
    SdifHashTablePutChar(chars, "again", 6, value(9));
    EXPECT_EQ(SdifHashTableSearchChar(chars, "again", 6), value(9));
    SdifKillHashTable(chars);
    SdifKillHashTable(ints);
    // The two from emptying, plus "again" and the single int4 entry.
    EXPECT_EQ(gReleased, 4);
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifHash, GetDataOfABucket)
{
    SdifHashTableSt* ints = SdifCreateHashTable(3, eSdifHashInt4, nullptr);
    SdifHashTablePutInt4(ints, 4, value(40));
    SdifHashTablePutInt4(ints, 1, value(10));
    // Keys 4 and 1 both fall into bucket 1 of 3. The smaller key stands first, so its 10 is
    // returned although it was put second.
    EXPECT_EQ(SdifHashTableGetData(ints, 1), value(10));
    EXPECT_EQ(SdifHashTableGetData(ints, 0), nullptr);
    // Index 3 lies just past the last bucket and gives null, the same answer as the empty bucket
    // 0.
    EXPECT_EQ(SdifHashTableGetData(ints, 3), nullptr);
    SdifKillHashTable(ints);
}

TEST(SdifHash, UnknownKeyKindStoresNothing)
{
    SdifHashTableSt* odd = SdifCreateHashTable(3, 7, nullptr);
    const uint32_t key = 1;
    // A put that stores gives back the table; null here tells the caller that the key kind was not
    // accepted.
    EXPECT_EQ(SdifHashTablePut(odd, &key, 4, value(1)), nullptr);
    EXPECT_EQ(SdifHashTableSearch(odd, &key, 4), nullptr);
    EXPECT_EQ(SdifHashTableGetNbData(odd), 0u);
    SdifKillHashTable(odd);
}

TEST(SdifHash, AllocationFailures)
{
    SdifHashTableSt* chars = SdifCreateHashTable(31, eSdifHashChar, nullptr);
    const int64_t before = liveAllocations();
    {
        // The entry is made, its key copy fails: the entry goes too.
        FailAllocations fail(1);
        EXPECT_EQ(SdifHashTablePutChar(chars, "name", 5, value(1)), nullptr);
    }
    // The balance must return to its earlier value, otherwise the entry made before the failed key
    // copy would have leaked.
    EXPECT_EQ(liveAllocations(), before);
    {
        FailAllocations fail(0);
        // When the entry itself cannot be allocated the put gives back the table, unlike the null
        // after a failed key copy. The count checked below shows that nothing was stored.
        EXPECT_EQ(SdifHashTablePutChar(chars, "name", 5, value(1)), chars);
        EXPECT_EQ(SdifCreateHashTable(3, eSdifHashInt4, nullptr), nullptr);
    }
    EXPECT_EQ(SdifHashTableGetNbData(chars), 0u);
    // Three calls failed but only one report exists: creating a table reports the failure, while
    // the two puts stay silent.
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifAllocationFailed});
    EXPECT_NE(recorder::reports()[0].message.find("'HashTable allocation'"), std::string::npos);
    SdifKillHashTable(chars);

    SdifKillHashTable(nullptr);
    // Has to be an ASSERT, because the next lines index the second report.
    ASSERT_EQ(recorder::reports().size(), 2u);
    EXPECT_EQ(recorder::reports()[1].code, eSdifFreeNull);
    EXPECT_NE(recorder::reports()[1].message.find("'HashTable free'"), std::string::npos);
}

TEST(SdifList, TraversalAndCursor)
{
    SdifListSt* empty = SdifCreateList(nullptr);
    EXPECT_EQ(SdifListInitLoop(empty), 0);
    EXPECT_EQ(SdifListIsNext(empty), 0);
    EXPECT_EQ(SdifListGetNext(empty), nullptr);
    EXPECT_EQ(SdifListGetHead(empty), nullptr);
    EXPECT_EQ(SdifListGetTail(empty), nullptr);
    EXPECT_EQ(SdifListIsEmpty(empty), 1);
    SdifKillList(empty);

    SdifListSt* one = listOf({7});
    EXPECT_EQ(SdifListInitLoop(one), 1);
    EXPECT_EQ(SdifListIsNext(one), 1);
    EXPECT_EQ(SdifListGetNext(one), value(7));
    EXPECT_EQ(SdifListIsNext(one), 0);
    // Stepping through the empty list reported nothing. Only a step past the tail of a list with
    // nodes does, as the next call shows.
    EXPECT_TRUE(recorder::reports().empty());
    EXPECT_EQ(SdifListGetNext(one), nullptr);
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifArrayPosition});
    EXPECT_NE(recorder::reports()[0].message.find("ListGetNext error, current node is the tail"), std::string::npos);
    // The failed step leaves the cursor on the tail.
    EXPECT_EQ(SdifListGetCurr(one), value(7));
    SdifKillList(one);

    SdifListSt* three = listOf({1, 2, 3});
    SdifListPutHead(three, value(0));
    EXPECT_EQ(elements(three), (std::vector<intptr_t>{0, 1, 2, 3}));
    EXPECT_EQ(SdifListGetNbData(three), 4u);
    EXPECT_EQ(SdifListGetTail(three), value(3));
    EXPECT_EQ(SdifListGetCurr(three), nullptr);
    EXPECT_EQ(SdifListGetHead(three), value(0));
    // GetHead also places the cursor on the head, so the next step gives 1. GetTail moves nothing:
    // the cursor is still on 1 after it.
    EXPECT_EQ(SdifListGetNext(three), value(1));
    EXPECT_EQ(SdifListGetTail(three), value(3));
    EXPECT_EQ(SdifListGetCurr(three), value(1));
    SdifKillList(three);

    SdifListSt* headFirst = SdifCreateList(nullptr);
    SdifListPutHead(headFirst, value(5));
    // A put at the head of an empty list has to set the tail as well, or the following put at the
    // tail would have no node to link to.
    EXPECT_EQ(SdifListGetTail(headFirst), value(5));
    SdifListPutTail(headFirst, value(6));
    EXPECT_EQ(elements(headFirst), (std::vector<intptr_t>{5, 6}));
    SdifKillList(headFirst);
}

TEST(SdifList, KillCurrentNode)
{
    struct Case
    {
        int steps; // GetNext calls before the kill
        std::vector<intptr_t> left;
        intptr_t cursorAfter; // 0: none
        intptr_t nextAfter;   // 0: no next
        intptr_t last;
    };
    // Killing a node moves the cursor back to the one before it, so the loop goes on with the node
    // after the gap. In the second row two steps reach 2; its removal leaves the cursor on 1, and
    // the next step gives 3. Killing the head leaves no cursor, and the next step starts at the
    // new head, 2.
    const Case cases[] = {
        {1, {2, 3, 4}, 0, 2, 4},
        {2, {1, 3, 4}, 1, 3, 4},
        {3, {1, 2, 4}, 2, 4, 4},
        {4, {1, 2, 3}, 3, 0, 3},
    };
    for (const Case& c : cases)
    {
        gReleased = 0;
        SdifListSt* list = listOf({1, 2, 3, 4}, countRelease);
        SdifListInitLoop(list);
        for (int i = 0; i < c.steps; ++i)
            SdifListGetNext(list);
        EXPECT_EQ(SdifKillListCurr(list), list);
        // Only the killed node is released at this point; the other three go with the list, after
        // the check.
        EXPECT_EQ(gReleased, 1);
        EXPECT_EQ(elements(list), c.left) << c.steps;
        EXPECT_EQ(SdifListGetNbData(list), 3u);
        EXPECT_EQ(SdifListGetTail(list), value(c.last));
        EXPECT_EQ(SdifListGetCurr(list), c.cursorAfter ? value(c.cursorAfter) : nullptr);
        if (c.nextAfter)
        {
            ASSERT_EQ(SdifListIsNext(list), 1);
            EXPECT_EQ(SdifListGetNext(list), value(c.nextAfter)) << c.steps;
        }
        else
            EXPECT_EQ(SdifListIsNext(list), 0);
        SdifKillList(list);
    }

    SdifListSt* single = listOf({9});
    // GetHead sets the cursor without SdifListInitLoop, which gives the kill a current node to
    // work on.
    SdifListGetHead(single);
    SdifKillListCurr(single);
    EXPECT_EQ(SdifListIsEmpty(single), 1);
    EXPECT_EQ(SdifListGetTail(single), nullptr);
    EXPECT_EQ(SdifListIsNext(single), 0);
    SdifListPutTail(single, value(1));
    EXPECT_EQ(elements(single), std::vector<intptr_t>{1});
    SdifKillList(single);
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifList, ErrorsOfReleases)
{
    SdifListSt* list = SdifCreateList(nullptr);
    EXPECT_EQ(SdifKillListCurr(list), nullptr);
    EXPECT_EQ(SdifKillListHead(list), nullptr);
    SdifKillList(list);
    SdifKillList(nullptr);
    const std::vector<Report> r = recorder::reports();
    // Four calls but three reports: killing an empty list is no error, killing a null one is. The
    // closing quote in 'KillList' keeps that text from matching the two longer names.
    ASSERT_EQ(r.size(), 3u);
    const char* texts[] = {"'KillListCurr'", "'KillListHead'", "'KillList'"};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(r[i].code, eSdifFreeNull);
        EXPECT_NE(r[i].message.find(texts[i]), std::string::npos) << r[i].message;
    }
}

TEST(SdifList, KillHeadAndConcat)
{
    SdifListSt* list = listOf({1});
    SdifKillListHead(list);
    // Removing the only node must clear both ends, since a remaining Last would point at a
    // released node.
    EXPECT_EQ(list->Last, nullptr);
    EXPECT_EQ(list->First, nullptr);
    SdifKillList(list);

    SdifListSt* a = listOf({1, 2});
    SdifListSt* b = listOf({3, 4});
    // Concat gives a its own nodes for b's data, so b keeps its elements and the two tails differ.
    // It uses b's cursor for the walk, which is why that cursor ends on 4.
    EXPECT_EQ(SdifListConcat(a, b), a);
    EXPECT_EQ(elements(a), (std::vector<intptr_t>{1, 2, 3, 4}));
    EXPECT_EQ(elements(b), (std::vector<intptr_t>{3, 4}));
    EXPECT_NE(a->Last, b->Last);
    EXPECT_EQ(SdifListGetCurr(b), value(4));
    // Appending a list to itself must stop after the elements it had at the start; following the
    // growing tail would never end.
    EXPECT_EQ(SdifListConcat(b, b), b);
    EXPECT_EQ(elements(b), (std::vector<intptr_t>{3, 4, 3, 4}));
    SdifMakeEmptyList(a);
    EXPECT_EQ(SdifListGetNbData(a), 0u);
    EXPECT_EQ(SdifListIsEmpty(a), 1);
    SdifKillList(a);
    SdifKillList(b);
}

TEST(SdifStock, BlocksSupplyOneNodeLessThanTheirSize)
{
    SdifListNStockSt stock;
    SdifInitListNStock(&stock, kSdifListNodeBlockSize);
    std::vector<SdifListNodeSt*> nodes;
    // The first slot of a block is never handed out; it links to the previous block. A block of
    // 1024 therefore supplies 1023 nodes, beginning at index 1, and UsedInBlock counts the link
    // slot too.
    for (int i = 0; i < 1023; ++i)
        nodes.push_back(SdifGetNewNode(&stock));
    EXPECT_EQ(stock.BlockCount, 1);
    EXPECT_EQ(stock.UsedInBlock, 1024);
    EXPECT_EQ(nodes.front(), &stock.Blocks[1]);
    // Blocks points at the newest block, so the first one is remembered here to check the link
    // once a second exists.
    SdifListNodeSt* firstBlock = stock.Blocks;
    nodes.push_back(SdifGetNewNode(&stock));
    EXPECT_EQ(stock.BlockCount, 2);
    // The link slot and the one node just handed out.
    EXPECT_EQ(stock.UsedInBlock, 2);
    EXPECT_EQ(nodes.back(), &stock.Blocks[1]);
    EXPECT_EQ(stock.Blocks[0].Next, firstBlock);

    // Released nodes come back first.
    SdifPutNodeInTrash(&stock, nodes[10]);
    EXPECT_EQ(SdifGetNewNode(&stock), nodes[10]);
    EXPECT_EQ(stock.Trash, nullptr);

    // Releases both blocks, which leaves the pointers in nodes dangling. The block size is kept.
    SdifListNStockMakeEmpty(&stock);
    EXPECT_EQ(stock.Blocks, nullptr);
    EXPECT_EQ(stock.BlockCount, 0);
    EXPECT_EQ(stock.UsedInBlock, 0);
    EXPECT_EQ(stock.BlockSize, kSdifListNodeBlockSize);
}

TEST(SdifStock, ListPutAndKillAllocateNothingInSteadyState)
{
    SdifListSt* list = SdifCreateList(nullptr);
    // One cycle needs more nodes than a block supplies and removes them in three ways: at the
    // cursor, at the head and by emptying. It ends with an empty list, so the next cycle starts
    // from the same state.
    auto cycle = [list] {
        for (intptr_t i = 1; i <= 5000; ++i)
            SdifListPutTail(list, value(i));
        SdifListInitLoop(list);
        SdifListGetNext(list);
        SdifListGetNext(list);
        SdifKillListCurr(list);
        SdifKillListHead(list);
        SdifMakeEmptyList(list);
    };
    // The first cycle may allocate blocks, so it runs before the counters are read. Later cycles
    // must live on returned nodes, without giving memory back either.
    cycle();
    const SdifAllocStatsSt before = SdifAllocStats();
    for (int round = 0; round < 5; ++round)
        cycle();
    const SdifAllocStatsSt after = SdifAllocStats();
    EXPECT_EQ(after.Allocations, before.Allocations);
    EXPECT_EQ(after.Releases, before.Releases);
    SdifKillList(list);
}

TEST(SdifStock, PutWithoutANewBlockLeavesTheListUnchanged)
{
    // A fresh thread, so that its stock runs out on a known put.
    std::thread([] {
        SdifListSt* list = SdifCreateList(nullptr);
        SdifListNStockSt* stock = SdifListNodeStock();
        for (intptr_t i = 1;; ++i)
        {
            // Mirrors the two sources of a node: the trash, and an unused slot in the current
            // block. If neither has one, the next put needs an allocation.
            const bool exhausted = !stock->Trash && (stock->BlockCount == 0 || stock->UsedInBlock >= stock->BlockSize);
            if (!exhausted)
            {
                SdifListPutTail(list, value(i));
                continue;
            }
            const uint32_t count = list->Count;
            SdifListNodeSt* last = list->Last;
            SdifListSt* result;
            {
                // Limited to this one put, so that the checks below run with allocation working
                // again.
                FailAllocations fail(0);
                result = SdifListPutTail(list, value(i));
            }
            if (result)
                continue; // took over the trash of an ended thread
            EXPECT_EQ(list->Count, count);
            EXPECT_EQ(list->Last, last);
            // Read before the second forced failure, so that exactly one report is expected.
            EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifAllocationFailed});
            {
                FailAllocations fail(0);
                EXPECT_EQ(SdifListPutHead(list, value(i)), nullptr);
            }
            EXPECT_EQ(list->Count, count);
            break;
        }
        SdifKillList(list);
    }).join();
}
