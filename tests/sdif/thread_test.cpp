/*
 * Checks that types, lists, signature texts, hooks and error counts work across threads. List
 * nodes come from a stock kept per thread, so several tests build on one thread, let it end, and
 * then read or release on others; every hand-over goes through a join, which orders the accesses.
 * SharedTypes holds a predefined and a derived level of types, and readTypes walks through both.
 * The last two tests run four threads at once and check the exact number of reports that reach the
 * shared recorder.
 */
#include "sdif_test_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Types as a predefined-types record holds them, with a derived level.
struct SharedTypes
{
    SdifHashTableSt* matrices = nullptr;
    SdifHashTableSt* frames = nullptr;
    SdifHashTableSt* derivedMatrices = nullptr;
    SdifHashTableSt* derivedFrames = nullptr;

    // Fills the predefined level first, because the derived types are created from entries looked
    // up in it.
    void make()
    {
        matrices = SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillMatrixTypeEntry);
        frames = SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillFrameTypeEntry);
        SdifCreatePredefinedTypes(matrices, frames);
        derivedMatrices = SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillMatrixTypeEntry);
        derivedFrames = SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillFrameTypeEntry);
        // The put returns the type now held by the table, and the column is added to that one. The
        // derived 1FOF thereby gets an eighth column while the predefined one keeps seven.
        SdifMatrixTypeSt* fof =
            SdifPutMatrixType(derivedMatrices, SdifCreateMatrixType(sig("1FOF"), SdifGetMatrixType(matrices, sig("1FOF"))));
        SdifMatrixTypeInsertTailColumnDef(fof, "Extra");
        SdifFrameTypeSt* fob =
            SdifPutFrameType(derivedFrames, SdifCreateFrameType(sig("1FOB"), SdifGetFrameType(frames, sig("1FOB"))));
        SdifFrameTypePutComponent(fob, sig("1GAI"), "Gain");
    }
    void release()
    {
        // Derived types first: they point into the predefined ones.
        SdifKillHashTable(derivedMatrices);
        SdifKillHashTable(derivedFrames);
        SdifKillHashTable(matrices);
        SdifKillHashTable(frames);
    }
};

// Reads every column and component by name and number; false on a mismatch.
bool readTypes(const SharedTypes& types)
{
    const SdifMatrixTypeSt* fof = SdifGetMatrixType(types.derivedMatrices, sig("1FOF"));
    const SdifFrameTypeSt* fob = SdifGetFrameType(types.derivedFrames, sig("1FOB"));
    // The first seven names come from the predefined type and Extra from the derived one, so both
    // lists are walked.
    const char* names[] = {"Frequency", "Amplitude", "BandWidth", "Tex", "DebAtt", "Atten", "Phase", "Extra"};
    for (int n = 1; n <= 8; ++n)
    {
        const char* name = SdifMatrixTypeGetColumnName(fof, n);
        // Looks up in both directions: number to name, and name back to the same number.
        if (!name || std::strcmp(name, names[n - 1]) != 0 || SdifMatrixTypeGetNumColumnDef(fof, names[n - 1]) != n)
            return false;
    }
    const char* components[] = {"PitchModeHit", "Formants", "FormantsChannels", "Gain"};
    for (int n = 1; n <= 4; ++n)
    {
        const SdifComponentSt* c = SdifFrameTypeGetNthComponent(fob, n);
        // By number, by name and by matrix signature the very same component must come back, not
        // just an equal one.
        if (!c || std::strcmp(c->Name, components[n - 1]) != 0 || SdifFrameTypeGetComponent(fob, c->Name) != c ||
            SdifFrameTypeGetComponent_MtrxS(fob, c->MatrixSignature) != c)
            return false;
    }
    return true;
}
} // namespace

TEST(SdifThreads, TypesMadeOnAnEndedThreadServeOthers)
{
    // Tests run earlier in the process may have left orphaned blocks, so the check below adds to
    // this count.
    const int orphansBefore = SdifOrphanedListNodeBlocks();
    SharedTypes types;
    int makerBlocks = 0;
    std::thread([&types, &makerBlocks] {
        types.make();
        // Has to be asked on the maker's own thread, as each thread sees its own stock.
        makerBlocks = SdifListNodeStock()->BlockCount;
    }).join();
    // The maker's node blocks outlive it.
    EXPECT_EQ(SdifOrphanedListNodeBlocks(), orphansBefore + makerBlocks);

    std::vector<std::thread> readers;
    // One int per thread: the elements are separate objects, so no lock is needed. A vector<bool>
    // packs its bits and neighbouring writes would race.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&types, &ok, t] {
            int good = 1;
            for (int round = 0; round < 300; ++round)
                good &= readTypes(types) ? 1 : 0;
            ok[static_cast<size_t>(t)] = good;
        });
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
    // Released on yet another thread, neither the one that made the types nor one that read them.
    std::thread([&types] { types.release(); }).join();
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifThreads, ListsMadeOnAnEndedThreadAreReadAndReleasedElsewhere)
{
    SdifListSt* list = nullptr;
    std::thread([&list] {
        // Without a release function, since the entries are integers dressed as pointers. They
        // start at 1 because 0 would be a null entry.
        list = SdifCreateList(nullptr);
        for (intptr_t i = 1; i <= 3000; ++i)
            SdifListPutTail(list, reinterpret_cast<void*>(i));
    }).join();

    intptr_t sum = 0;
    SdifListInitLoop(list);
    while (SdifListIsNext(list))
        sum += reinterpret_cast<intptr_t>(SdifListGetNext(list));
    EXPECT_EQ(sum, 3000 * 3001 / 2);
    // Adds and removes a node on this thread in a list whose nodes came from another, before a
    // third thread releases it.
    SdifListPutTail(list, reinterpret_cast<void*>(intptr_t{1}));
    SdifKillListHead(list);
    std::thread([list] { SdifKillList(list); }).join();

    // Nodes released on an ended thread are handed out again.
    std::thread([] {
        SdifListSt* own = SdifCreateList(nullptr);
        for (intptr_t i = 1; i <= 2000; ++i)
            SdifListPutTail(own, reinterpret_cast<void*>(i));
        SdifKillList(own);
    }).join();
    std::thread([] {
        SdifListSt* reuse = SdifCreateList(nullptr);
        // Taken after the list itself is created, so only nodes count. The 1500 nodes are fewer
        // than the 2000 just released, and no new memory should be needed.
        const uint64_t before = SdifAllocStats().Allocations;
        for (intptr_t i = 1; i <= 1500; ++i)
            SdifListPutTail(reuse, reinterpret_cast<void*>(i));
        EXPECT_EQ(SdifAllocStats().Allocations, before);
        EXPECT_EQ(SdifListGetNbData(reuse), 1500u);
        SdifKillList(reuse);
    }).join();
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifThreads, SignatureTextsAndHooksPerThread)
{
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&ok, t] {
            int good = 1;
            // Adding t << 16 changes the second character and i % 10 the last: thread 2 at i = 7
            // uses "T2A7". No two threads share a signature, so a text overwritten by another
            // thread would be noticed.
            const SdifSignature base = sig("T0A0") + (static_cast<SdifSignature>(t) << 16);
            for (int i = 0; i < 2000; ++i)
            {
                const SdifSignature s = base + static_cast<SdifSignature>(i % 10);
                const char* text = SdifSignatureToString(s);
                good &= sig(text) == s ? 1 : 0;
                // Hooks are set while other threads report.
                SdifSetErrorFunc(recorder::recordingHook);
                SdifSetWarningFunc(recorder::recordingWarningHook);
                if (i % 100 == 0)
                    SDIF_ERRORF(nullptr, eSdifBadType, "%s", text);
            }
            ok[static_cast<size_t>(t)] = good;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
    // 2000 rounds with a report in every hundredth give 20 per thread, 80 for the four.
    EXPECT_EQ(recorder::reports().size(), 80u);
}

TEST(SdifThreads, FileReportsOnSeveralThreads)
{
    std::vector<std::thread> threads;
    std::vector<uint32_t> counts(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&counts, t] {
            TempFile temp;
            // With a current frame header set, each report on this record also describes the
            // frame, which the message check below looks for.
            temp.file()->CurrFramH = SdifCreateFrameHeader(sig("1TRC"), 16, 0, static_cast<uint32_t>(t), 0.0);
            for (int i = 0; i < 200; ++i)
                SDIF_ERROR(temp.file(), eSdifSyntaxError, "x");
            // The syntax errors are counted under eSdifWarning. Each thread has its own record, so
            // each count is exactly 200.
            counts[static_cast<size_t>(t)] = SdifFNumErrors(temp.file(), eSdifWarning);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counts, std::vector<uint32_t>(4, 200));
    size_t withFrame = 0;
    for (const Report& r : recorder::reports())
        withFrame += r.message.find("FramH : 1TRC") != std::string::npos ? 1u : 0u;
    // 4 threads with 200 reports each, none lost and none without its frame.
    EXPECT_EQ(withFrame, 800u);
}
