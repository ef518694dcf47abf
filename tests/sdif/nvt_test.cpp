/*
 * Exercises the library's small lookup containers: hash tables of name/value pairs, a list of such
 * tables, stream ID tables and signature tables. The tests build them through the C functions,
 * check return values and public fields, and release them. The list has two positions, which some
 * tests drive apart: list->Current, used by puts and current-table lookups, and the cursor of the
 * underlying SdifListSt, used by searching and dropping. Errors arrive in a shared recorder, so a
 * test expecting silence ends by finding it empty, and one provoking errors compares codes or
 * texts in order.
 */
#include "sdif_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A failed lookup becomes the text "(none)", so a string comparison shows a mismatch instead of
// reading through a null pair.
const char* valueOf(const SdifNameValueSt* pair)
{
    return pair ? SdifNameValueGetValue(pair) : "(none)";
}

// A list of `count` tables, each holding "n" = its number and "t<number>".
SdifNameValuesLSt* tables(int count)
{
    SdifNameValuesLSt* list = SdifCreateNameValuesL(kSdifNameValueBuckets);
    for (int i = 1; i <= count; ++i)
    {
        // The new table becomes current, so both puts below land in it, and after the loop the
        // last table is the current one. With a count of 3, table 2 holds n = 2 and t2 = 2.
        SdifNameValuesLNewTable(list, kSdifNVTStreamID);
        const std::string number = std::to_string(i);
        SdifNameValuesLPutCurrNVT(list, "n", number.c_str());
        SdifNameValuesLPutCurrNVT(list, ("t" + number).c_str(), number.c_str());
    }
    return list;
}
} // namespace

TEST(SdifNameValues, PairsAndTables)
{
    SdifNameValueTableSt* table = SdifCreateNameValueTable(kSdifNVTStreamID, kSdifNameValueBuckets, 1);
    SdifNameValueSt* first = SdifNameValueTablePutNV(table, "Author", "me");
    ASSERT_NE(first, nullptr);
    // A taken name keeps its pair; the new one is released.
    const int64_t live = static_cast<int64_t>(SdifAllocStats().Allocations - SdifAllocStats().Releases);
    EXPECT_EQ(SdifNameValueTablePutNV(table, "Author", "you"), first);
    // Compared as a balance because the put may allocate and release in between; only the number
    // of blocks still held must not change.
    EXPECT_EQ(static_cast<int64_t>(SdifAllocStats().Allocations - SdifAllocStats().Releases), live);
    EXPECT_STREQ(valueOf(SdifNameValueTableGetNV(table, "Author")), "me");
    // Names are compared with their case, so this lookup misses.
    EXPECT_EQ(SdifNameValueTableGetNV(table, "author"), nullptr);
    EXPECT_STREQ(SdifNameValueGetName(first), "Author");
    EXPECT_EQ(SdifNameValueTableGetNumTable(table), 1);
    EXPECT_EQ(SdifNameValueTableGetStreamID(table), kSdifNVTStreamID);
    EXPECT_EQ(SdifHashTableGetNbData(SdifNameValueTableGetHashTable(table)), 1u);
    SdifKillNameValueTable(table);
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifNameValues, ListLookupsAndTranslation)
{
    SdifNameValuesLSt* list = SdifCreateNameValuesL(kSdifNameValueBuckets);
    EXPECT_EQ(SdifNameValuesLIsNotEmpty(list), 0);
    // Without a table there is no current one, so a put and a current-table lookup both answer
    // null and report nothing.
    EXPECT_EQ(SdifNameValuesLPutCurrNVT(list, "a", "b"), nullptr);
    EXPECT_EQ(SdifNameValuesLGetCurrNVT(list, "a"), nullptr);
    SdifNameValuesLNewTable(list, kSdifNVTStreamID);
    // A table without pairs does not count as content: the list stays empty until something is
    // put.
    EXPECT_EQ(SdifNameValuesLIsNotEmpty(list), 0);
    SdifNameValuesLPutCurrNVT(list, "both", "first");
    SdifNameValuesLNewTable(list, 7);
    // Tables are numbered from 1 in order of creation, whatever stream ID they carry.
    EXPECT_EQ(list->Current->TableNumber, 2);
    EXPECT_EQ(list->Current->StreamID, 7u);
    SdifNameValuesLPutCurrNVT(list, "both", "second");
    SdifNameValuesLPutCurrNVT(list, "only2", "x");
    EXPECT_EQ(SdifNameValuesLIsNotEmpty(list), 1);
    // The lookup over the whole list goes through the tables in order and the first hit wins, so
    // table 1 answers for "both" although table 2 is current.
    EXPECT_STREQ(valueOf(SdifNameValuesLGet(list, "both")), "first");
    EXPECT_STREQ(valueOf(SdifNameValuesLGet(list, "only2")), "x");
    EXPECT_EQ(SdifNameValuesLGet(list, "none"), nullptr);
    EXPECT_STREQ(valueOf(SdifNameValuesLGetCurrNVT(list, "both")), "second");

    // Tab and newline become spaces in name and value alike, since in the text form of a table a
    // tab parts name from value and a newline ends the pair. The carriage return is left as it is.
    SdifNameValueSt* translated = SdifNameValuesLPutCurrNVTTranslate(list, "na\tme", "a\tb\nc\rd");
    ASSERT_NE(translated, nullptr);
    EXPECT_STREQ(SdifNameValueGetName(translated), "na me");
    EXPECT_STREQ(SdifNameValueGetValue(translated), "a b c\rd");
    SdifKillNameValuesL(list);
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifNameValues, MakingATableCurrent)
{
    SdifNameValuesLSt* list = tables(3);
    SdifListSt* all = SdifNameValueTableList(list);
    // Cursor on table 3: the search for 2 starts again from the first.
    SdifListInitLoop(all);
    for (int i = 0; i < 3; ++i)
        SdifListGetNext(all);
    EXPECT_EQ(SdifNameValuesLSetCurrNVT(list, 2)->TableNumber, 2);
    EXPECT_STREQ(valueOf(SdifNameValuesLGetCurrNVT(list, "n")), "2");
    // Besides setting Current, the search leaves the list cursor on the table it found, which is
    // where the next search begins.
    EXPECT_EQ(SdifListGetCurr(all), list->Current);
    // From the cursor forward.
    EXPECT_EQ(SdifNameValuesLSetCurrNVT(list, 3)->TableNumber, 3);
    // No table 0: the current one stays.
    EXPECT_EQ(SdifNameValuesLSetCurrNVT(list, 0)->TableNumber, 3);
    EXPECT_TRUE(recorder::reports().empty());
    // A number past the last table, unlike 0 above, clears Current and reports an error, which is
    // why silence is checked just before.
    EXPECT_EQ(SdifNameValuesLSetCurrNVT(list, 4), nullptr);
    EXPECT_EQ(list->Current, nullptr);
    ASSERT_EQ(recorder::codes(), std::vector<int>{eSdifArrayPosition});
    EXPECT_NE(recorder::reports()[0].message.find("SdifNameValuesLSetCurrNVT: name table size exeeded"),
              std::string::npos);
    EXPECT_EQ(SdifNameValuesLPutCurrNVT(list, "x", "y"), nullptr);
    SdifKillNameValuesL(list);
}

// SdifNameValuesLKillCurrNVT drops the table under the list cursor, not list->Current. The case
// {2, 3, false} makes table 3 current, puts the cursor on table 2 and expects tables 1 and 3 to
// remain with 3 still current. Current becomes null where both positions name the same table, so
// it does not keep the address of a released one.
TEST(SdifNameValues, DroppingTheTableAtTheCursor)
{
    struct Case
    {
        uint32_t cursorOn;
        uint32_t current;
        bool currentDropped;
    };
    const Case cases[] = {{2, 2, true}, {2, 3, false}, {1, 1, true}, {3, 1, false}};
    for (const Case& c : cases)
    {
        SdifNameValuesLSt* list = tables(3);
        // Current is set before the cursor is placed, because making a table current moves the
        // cursor too.
        SdifNameValuesLSetCurrNVT(list, c.current);
        SdifListSt* all = SdifNameValueTableList(list);
        SdifListInitLoop(all);
        for (uint32_t i = 0; i < c.cursorOn; ++i)
            SdifListGetNext(all);
        // Kept for comparing addresses only; where the current table is dropped, the expected
        // value is null instead.
        SdifNameValueTableSt* current = list->Current;
        EXPECT_EQ(SdifNameValuesLKillCurrNVT(list), list);
        EXPECT_EQ(SdifListGetNbData(all), 2u);
        EXPECT_EQ(list->Current, c.currentDropped ? nullptr : current) << c.cursorOn << " " << c.current;
        // The table names of the two left.
        std::vector<std::string> left;
        for (const SdifListNodeSt* n = all->First; n; n = n->Next)
            left.push_back(valueOf(SdifNameValueTableGetNV(static_cast<SdifNameValueTableSt*>(n->Data), "n")));
        // Two tables left, with the cursor's number not among them, means that exactly that one
        // went.
        EXPECT_EQ(std::find(left.begin(), left.end(), std::to_string(c.cursorOn)), left.end());
        SdifKillNameValuesL(list);
    }
    EXPECT_TRUE(recorder::reports().empty());
}

// With a single bucket the entries share one place, so finding each depends on comparing numbers
// and not on the hash. They are put out of order and include the largest 32-bit value.
TEST(SdifStreamIDs, OneBucketFindsEveryEntry)
{
    SdifStreamIDTableSt* table = SdifCreateStreamIDTable(1);
    EXPECT_EQ(table->StreamID, 0xFFFFFFFEu);
    for (uint32_t id : {5u, 1u, 0xFFFFFFFFu, 3u})
        SdifStreamIDTablePutSID(table, id, ("src" + std::to_string(id)).c_str(), "a/b");
    EXPECT_EQ(SdifStreamIDTableGetNbData(table), 4u);
    for (uint32_t id : {5u, 1u, 0xFFFFFFFFu, 3u})
    {
        const SdifStreamIDSt* e = SdifStreamIDTableGetSID(table, id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(SdifStreamIDEntryGetSID(e), id);
        EXPECT_EQ(SdifStreamIDEntryGetSource(e), "src" + std::to_string(id));
        EXPECT_STREQ(SdifStreamIDEntryGetTreeWay(e), "a/b");
    }
    EXPECT_EQ(SdifStreamIDTableGetSID(table, 2), nullptr);
    // A taken number keeps its entry.
    SdifStreamIDSt* first = SdifStreamIDTableGetSID(table, 5);
    EXPECT_EQ(SdifStreamIDTablePutSID(table, 5, "other", "x"), first);
    EXPECT_STREQ(SdifStreamIDEntryGetSource(first), "src5");
    EXPECT_EQ(SdifStreamIDTableGetNbData(table), 4u);
    SdifKillStreamIDTable(table);
    EXPECT_TRUE(recorder::reports().empty());
}

// Put and Add differ on a full table: Put refuses and leaves it as it is, while Add enlarges it,
// here from 16 to 32, and stores the signature at index 16.
TEST(SdifSignatureTabs, FixedAndGrowing)
{
    SdifSignatureTabSt* tab = SdifCreateSignatureTab(16);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(SdifPutInSignatureTab(tab, 100 + i), tab);
    // Full: nothing stored.
    EXPECT_EQ(SdifPutInSignatureTab(tab, 999), nullptr);
    EXPECT_EQ(tab->Count, 16u);
    EXPECT_EQ(SdifIsInSignatureTab(tab, 999), 0u);
    EXPECT_EQ(SdifAddToSignatureTab(tab, 999), tab);
    EXPECT_EQ(tab->Capacity, 32u);
    EXPECT_EQ(tab->Count, 17u);
    EXPECT_EQ(SdifFindInSignatureTab(tab, 999), 16);
    EXPECT_EQ(SdifFindInSignatureTab(tab, 5), -1);
    // A hit gives the signature itself and a miss gives 0, whereas the find function answers with
    // an index or -1.
    EXPECT_EQ(SdifIsInSignatureTab(tab, 103), 103u);
    EXPECT_EQ(SdifGetFromSignatureTab(tab, 0), 100u);
    // Indexes outside 0 to Count - 1 give 0; with 17 entries, 17 is the first one past the end.
    EXPECT_EQ(SdifGetFromSignatureTab(tab, -1), 0u);
    EXPECT_EQ(SdifGetFromSignatureTab(tab, 17), 0u);
    EXPECT_EQ(tab->Tab[17], 0u);

    // A request below the present capacity succeeds without shrinking anything.
    EXPECT_EQ(SdifReAllocSignatureTab(tab, 8), tab);
    EXPECT_EQ(tab->Capacity, 32u);
    // Reinitialising grows the table and also forgets its contents, so signatures stored earlier
    // are no longer found.
    EXPECT_EQ(SdifReInitSignatureTab(tab, 40), tab);
    EXPECT_EQ(tab->Capacity, 40u);
    EXPECT_EQ(tab->Count, 0u);
    EXPECT_EQ(tab->Tab[0], 0u);
    EXPECT_EQ(SdifFindInSignatureTab(tab, 100), -1);
    {
        // The inner scope ends the forced failure before the table is looked at again. A failed
        // enlargement returns null, yet the table keeps its capacity of 40 and is still the
        // caller's to release.
        FailAllocations fail(0);
        EXPECT_EQ(SdifReAllocSignatureTab(tab, 100), nullptr);
    }
    EXPECT_EQ(tab->Capacity, 40u);
    // One report for the whole test: a full Put and reads out of range are answered by their
    // return values alone.
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifAllocationFailed});
    SdifKillSignatureTab(tab);
}

TEST(SdifNameValues, AllocationFailuresAndReleases)
{
    {
        // The argument is the number of allocations let through before they fail. 0 stops each
        // function at its first one; 1, further down, lets the signature table itself through and
        // fails its Tab array.
        FailAllocations fail(0);
        EXPECT_EQ(SdifCreateNameValue("a", "b"), nullptr);
        EXPECT_EQ(SdifCreateNameValueTable(1, 31, 1), nullptr);
        EXPECT_EQ(SdifCreateNameValuesL(31), nullptr);
        EXPECT_EQ(SdifCreateStreamID(1, "a", "b"), nullptr);
        EXPECT_EQ(SdifCreateStreamIDTable(1), nullptr);
        EXPECT_EQ(SdifCreateSignatureTab(16), nullptr);
    }
    {
        FailAllocations fail(1);
        EXPECT_EQ(SdifCreateSignatureTab(16), nullptr);
    }
    SdifKillNameValue(nullptr);
    SdifKillNameValueTable(nullptr);
    SdifKillNameValuesL(nullptr);
    SdifKillStreamID(nullptr);
    SdifKillStreamIDTable(nullptr);
    // Texts are compared in call order, seven failed allocations and then five null releases, so
    // moving a call above means moving its line here.
    EXPECT_EQ(reportTexts(), (std::vector<std::string>{
                         "--> Attempt to allocate memory : 'NameValue allocation'\n\n",
                         "--> Attempt to allocate memory : 'NameValueTable allocation'\n\n",
                         "--> Attempt to allocate memory : 'NameValues List allocation'\n\n",
                         "--> Attempt to allocate memory : 'StreamID allocation'\n\n",
                         "--> Attempt to allocate memory : 'StreamIDTable allocation'\n\n",
                         "--> Attempt to allocate memory : 'NewSignTab'\n\n",
                         "--> Attempt to allocate memory : 'NewSignTab->Tab'\n\n",
                         "--> Attempt to free a NULL pointer : 'NameValue free'\n\n",
                         "--> Attempt to free a NULL pointer : 'NameValueTable free'\n\n",
                         "--> Attempt to free a NULL pointer : 'NameValues List free'\n\n",
                         "--> Attempt to free a NULL pointer : 'StreamID free'\n\n",
                         "--> Attempt to free a NULL pointer : 'StreamIDTable free'\n\n",
                     }));

    // A new table that cannot be made leaves a null element and no current
    // table; later lookups pass over it.
    SdifNameValuesLSt* list = tables(1);
    // Drops the twelve texts checked above, so that the last comparison sees only what follows.
    recorder::clear();
    {
        FailAllocations fail(0);
        SdifNameValuesLNewTable(list, kSdifNVTStreamID);
    }
    EXPECT_EQ(list->Current, nullptr);
    EXPECT_EQ(SdifListGetNbData(list->Tables), 2u);
    EXPECT_STREQ(valueOf(SdifNameValuesLGet(list, "t1")), "1");
    // The second element is null and has no number to match. Unlike the search for table 4 among
    // three, this adds no report, as the single code at the end shows.
    EXPECT_EQ(SdifNameValuesLSetCurrNVT(list, 2), nullptr);
    EXPECT_EQ(SdifNameValuesLSetCurrNVT(list, 1)->TableNumber, 1);
    // Releasing the list passes over the null element without reporting a null pointer.
    SdifKillNameValuesL(list);
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifAllocationFailed});
}
