// The log of the lists' writes between the thread that holds the data lock and the
// painting thread: room, letting go at a whole frame, the entries a reader holds, and the
// changes of entries let go of unread; then a writer and a reader on two threads.
#include "box/data_snapshot.h"
#include "testing/threads/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

// Logs one entry of `values` floats, each the entry's order and place; false without room.
bool logOne(FrameLog& log, unsigned long long order, long long values, int view = 0)
{
    unsigned long long at = 0;
    LoggedWrites* e = log.reserve(values, &at);
    if (e == nullptr)
        return false;
    e->order = order;
    e->told = FrameChanges{};
    e->told.types[view] = 1;
    e->told.at[view] = order;
    e->count = 1;
    e->writes[0] = LoggedWrite{nullptr, 1, 1, 1, 0, 0, at};
    float* v = log.valuesAt(at);
    for (long long i = 0; i < values; ++i)
        v[i] = static_cast<float>(order % 4096) + static_cast<float>(i) / 65536.0f;
    log.commit();
    return true;
}

// An entry is whole: its values are those its writer wrote for its order.
bool whole(const FrameLog& log, const LoggedWrites& e, long long values)
{
    const float* v = log.valuesAt(e.writes[0].values);
    for (long long i = 0; i < values; ++i)
        if (v[i] != static_cast<float>(e.order % 4096) + static_cast<float>(i) / 65536.0f)
            return false;
    return true;
}

TEST(FrameLog, RoomComesBackWhenTakenOrLetGoOf)
{
    FrameLog log;
    unsigned long long order = 0;
    while (logOne(log, order, 4))
        ++order;
    EXPECT_EQ(order, static_cast<unsigned long long>(FrameLog::Entries)) << "entries' room";
    // The reader takes two: two more.
    EXPECT_FALSE(log.beginTaking());
    log.pop();
    log.pop();
    log.endTaking();
    EXPECT_TRUE(logOne(log, order++, 4));
    EXPECT_TRUE(logOne(log, order++, 4));
    EXPECT_FALSE(logOne(log, order, 4));
    // A whole frame lets go of every entry: the log is empty for the writer, and the reader
    // learns that it skipped some.
    log.letGo();
    EXPECT_TRUE(logOne(log, order++, 4));
    EXPECT_TRUE(log.beginTaking());
    ASSERT_NE(log.oldest(), nullptr);
    EXPECT_EQ(log.oldest()->order, order - 1);
    log.pop();
    EXPECT_EQ(log.oldest(), nullptr);
    log.endTaking();
}

TEST(FrameLog, ValuesKeepTheirRoomTooAndLieInOnePiece)
{
    FrameLog log;
    const long long values = FrameLog::StoreSize / 3 + 1;
    EXPECT_TRUE(logOne(log, 0, values));
    EXPECT_TRUE(logOne(log, 1, values));
    EXPECT_FALSE(logOne(log, 2, values)) << "a third would not fit before the end";
    log.beginTaking();
    log.pop();
    log.endTaking();
    // The end of the store is left over: the third lies at its start, whole.
    EXPECT_TRUE(logOne(log, 2, values));
    log.beginTaking();
    for (unsigned long long o : {1ull, 2ull})
    {
        const LoggedWrites* e = log.oldest();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->order, o);
        EXPECT_TRUE(whole(log, *e, values)) << o;
        log.pop();
    }
    log.endTaking();
    EXPECT_FALSE(logOne(log, 3, FrameLog::StoreSize + 1));
}

// What a taking reader holds stays whole: a whole frame handed over meanwhile lets go of
// the rest, not of the entries from the one it reads on.
TEST(FrameLog, AReaderTakingHoldsItsEntriesThroughAWholeFrame)
{
    FrameLog log;
    unsigned long long order = 0;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(logOne(log, order++, 8));
    log.beginTaking();
    log.pop(); // reads on from entry 1
    log.letGo();
    long long logged = 0;
    while (logOne(log, order, 8))
    {
        ++order;
        ++logged;
    }
    EXPECT_EQ(logged, FrameLog::Entries - 9) << "room only past the entries held";
    for (unsigned long long o = 1; o < 10; ++o)
    {
        const LoggedWrites* e = log.oldest();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->order, o);
        EXPECT_TRUE(whole(log, *e, 8));
        log.pop();
    }
    log.endTaking();
}

// The changes of the entries let go of that the reader did not take are told with the
// whole frame; those it took are not needed (and tell nothing new).
TEST(FrameLog, TheChangesOfEntriesLetGoOfUnreadAreTold)
{
    FrameLog log;
    for (int view = 0; view < 4; ++view)
        ASSERT_TRUE(logOne(log, static_cast<unsigned long long>(view), 2, view));
    log.beginTaking();
    log.pop();
    log.endTaking();
    FrameChanges told{};
    log.untakenChanges(&told);
    EXPECT_EQ(told.types[0], 0) << "taken";
    for (int view = 1; view < 4; ++view)
        EXPECT_EQ(told.types[view], 1) << view;
    log.letGo();
    ASSERT_TRUE(logOne(log, 4, 2, 4));
    told.clear();
    log.untakenChanges(&told);
    for (int view = 0; view < 4; ++view)
        EXPECT_EQ(told.types[view], 0) << "let go of before: " << view;
    EXPECT_EQ(told.types[4], 1);
}

// One writer logging and letting go at random, one reader taking at its own pace: every
// entry read is whole, in order, and none is read twice (ThreadSanitizer sees any entry or
// value the writer writes over while the reader reads it).
TEST(FrameLog, AWriterAndAReaderOnTwoThreads)
{
    FrameLog log;
    constexpr unsigned long long Orders = 200000;
    std::atomic<bool> done{false};
    std::atomic<unsigned long long> letGoOf{0};
    std::thread writer(
        [&]
        {
            unsigned long long seed = 12345;
            for (unsigned long long order = 0; order < Orders; ++order)
            {
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                const long long values = 1 + static_cast<long long>((seed >> 33) % 300);
                // A log without room hands over a whole frame instead; now and then one
                // comes anyway.
                if (!logOne(log, order, values) || (seed >> 20) % 97 == 0)
                {
                    log.letGo();
                    letGoOf.fetch_add(1, std::memory_order_relaxed);
                }
            }
            done.store(true, std::memory_order_release);
        });
    unsigned long long read = 0, last = 0;
    bool any = false, inOrder = true, allWhole = true;
    morvane::testing::Stall stall;
    for (;;)
    {
        const bool over = done.load(std::memory_order_acquire);
        log.beginTaking();
        while (const LoggedWrites* e = log.oldest())
        {
            inOrder = inOrder && (!any || e->order > last);
            allWhole = allWhole &&
                       whole(log, *e, static_cast<long long>(e->valuesEnd - e->valuesBegin));
            last = e->order;
            any = true;
            ++read;
            log.pop();
        }
        log.endTaking();
        if (over || stall.passed(static_cast<long>(read)))
            break;
        std::this_thread::yield();
    }
    writer.join();
    EXPECT_FALSE(stall.passed());
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(allWhole);
    EXPECT_GT(read, 0u);
    EXPECT_GT(letGoOf.load(), 0u);
}

} // namespace
