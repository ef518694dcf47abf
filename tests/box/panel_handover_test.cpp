// The hand-over of the lists' writes to the panel on its rare roads: more lists than the
// log holds behind a painter held in its take, writes logged right after a whole frame,
// the log's wrap, and how few whole frames a steady run hands over.
#include "tests/box/panel_picture.h"

#include <cmath>
#include <functional>
#include <string>

namespace boxtest
{
namespace
{

// Where set, what the painting thread's take lets in, in the middle of it.
std::function<void()> inTake;

void runInTake(vectorhistorySt*)
{
    if (inTake)
    {
        // Once: the lists it sends may mark the box for another refresh.
        std::function<void()> once = std::move(inTake);
        inTake = nullptr;
        once();
    }
}

class Handover : public PanelPicture
{
protected:
    void SetUp() override
    {
        PanelPicture::SetUp();
        vectorhistory_taking_frame = runInTake;
    }
    void TearDown() override
    {
        vectorhistory_taking_frame = nullptr;
        inTake = nullptr;
        PanelPicture::TearDown();
    }

    static constexpr int Streams = 3;

    void list(MorvaneSt* b, long n)
    {
        atom values[Streams];
        for (int i = 0; i < Streams; ++i)
            atom_setfloat(values + i, std::sin(0.09 * static_cast<double>(n) * (i + 1)) +
                                          0.3 * std::cos(0.013 * static_cast<double>(n)));
        morvane_listMethod(b, nullptr, Streams, values);
    }
    void lists(long count)
    {
        for (long i = 0; i < count; ++i)
            list(x, sent++);
    }

    // The refresh a period of the polling clock runs.
    void refresh()
    {
        vectorhistory_refresh(&x->vh);
        h->outlets();
    }

    unsigned long long wholes() const { return gui->getWholeFrames(); }

    // The frame the panel paints from holds the tracks, value for value.
    ::testing::AssertionResult copiesAreTheTracks()
    {
        const TrackSnapshot* copies = gui->frameCopies();
        for (int t = 0; t < 2; ++t)
        {
            VostTrackSt* live = track(t);
            const VostTrackSt* copy = copies->find(live);
            if (copy == live)
                return ::testing::AssertionFailure() << "track " << t << " has no copy";
            if (copy->size != live->size)
                return ::testing::AssertionFailure()
                       << "track " << t << ": " << copy->size << " elements against "
                       << live->size;
            const long values = static_cast<long>(live->size) * live->mxRows * live->mxCols;
            for (long i = 0; i < values; ++i)
                if (copy->mxData[i] != live->mxData[i])
                    return ::testing::AssertionFailure()
                           << "track " << t << " differs at value " << i;
        }
        return ::testing::AssertionSuccess();
    }

    // A new box given every list sent, settled, shows the same picture; so does the panel
    // painted from nothing.
    void expectAsATwin(const std::vector<std::string>& attributes, const std::string& name)
    {
        MorvaneSt* twin = make(attributes, "twin");
        ASSERT_NE(twin, nullptr);
        for (long n = 0; n < sent; ++n)
            list(twin, n);
        settle(twin);
        settle();
        EXPECT_TRUE(samePicture(picture(), picture(twin), name));
        EXPECT_TRUE(samePicture(picture(), fromNothing(), name + "-from-nothing"));
        free(twin);
    }

    long sent = 0;
};

// The painter held in its take while more lists come than the log has entries: the writer
// hands over whole frames, and when the painter goes on, its frame holds every row.
TEST_F(Handover, MoreListsThanTheLogHoldsBehindAHeldPainter)
{
    const std::vector<std::string> attributes = {"historysize 2000"};
    remake(attributes);
    lists(10);
    settle();
    const unsigned long long before = wholes();
    inTake = [this] { lists(FrameLog::Entries + 476); };
    // Held in the middle of taking a logged list.
    lists(1);
    refresh();
    ASSERT_EQ(inTake, nullptr) << "the painter never took a frame";
    EXPECT_GT(wholes(), before) << "the log never ran out of room";
    refresh();
    EXPECT_EQ(track(1)->size, sent);
    EXPECT_TRUE(copiesAreTheTracks());
    expectAsATwin(attributes, "held-painter");
}

// Writes logged right after a whole frame, in a steady run and while the painter takes its
// frame: the next refresh shows them.
TEST_F(Handover, WritesLoggedRightAfterAWholeFrameShow)
{
    for (const bool inItsTake : {false, true})
    {
        SCOPED_TRACE(inItsTake ? "in the painter's take" : "steady");
        remake({});
        sent = 0;
        lists(5);
        settle();
        // Lists until one hands over a whole frame (a steady run's, after the room the log
        // keeps between whole frames), then two more.
        auto untilWhole = [this, inItsTake]
        {
            const unsigned long long before = wholes();
            for (long i = 0; i < 100000 && wholes() == before; ++i)
            {
                lists(1);
                // The painter refreshes between lists, unless it is held in its take.
                if (i % 20 == 19 && !inItsTake)
                    refresh();
            }
            ASSERT_GT(wholes(), before);
            const unsigned long long whole = wholes();
            lists(2);
            EXPECT_EQ(wholes(), whole) << "the lists after it were not logged";
        };
        if (inItsTake)
        {
            bool ran = false;
            inTake = [&]
            {
                untilWhole();
                ran = true;
            };
            // A list logged before: the painter is held in the middle of taking it, and
            // takes the whole frame when it goes on.
            lists(1);
            refresh();
            ASSERT_TRUE(ran);
        }
        else
            untilWhole();
        refresh();
        EXPECT_TRUE(copiesAreTheTracks());
        expectAsATwin({}, inItsTake ? "logged-after-whole-in-take" : "logged-after-whole");
    }
}

// Lists long and many enough for the log's entries and its values' store to wrap several
// times, refreshed at uneven times: every frame holds the tracks.
TEST_F(Handover, TheLogWrapsWithoutLosingAWrite)
{
    const std::vector<std::string> attributes = {"bandsperoctave 48", "historysize 300"};
    remake(attributes);
    lists(3);
    settle();
    const long values = static_cast<long>(track(1)->mxRows) * track(1)->mxCols;
    ASSERT_GT(values, 100) << "too few values a list to wrap the store";
    const long total = 6 * FrameLog::Entries;
    for (long round = 0; sent < total; ++round)
    {
        lists(1 + round % 17);
        refresh();
        ASSERT_TRUE(copiesAreTheTracks()) << "after " << sent << " lists";
    }
    expectAsATwin(attributes, "log-wrapped");
}

// A steady run refreshed every 40 lists (a 40 ms period at 1 kHz) logs its writes: whole
// frames come only once the log's values since the last one fill its room, a handful.
TEST_F(Handover, ASteadyRunHandsOverFewWholeFrames)
{
    lists(3);
    settle();
    const unsigned long long before = wholes();
    constexpr long Lists = 4000;
    for (long i = 0; i < Lists / 40; ++i)
    {
        lists(40);
        refresh();
    }
    EXPECT_LE(wholes() - before, static_cast<unsigned long long>(Lists / 200));
    EXPECT_TRUE(copiesAreTheTracks());
}

// The painter held in the middle of its take with logged lists still to read, while the
// writer hands over a whole frame and logs more lists than the log has entries: when the
// painter goes on, its frame holds the tracks.
TEST_F(Handover, AWholeFrameAndMoreListsBehindAPainterHeldWithWritesToRead)
{
    lists(5);
    settle();
    lists(300);
    const unsigned long long before = wholes();
    inTake = [this, before]
    {
        for (long i = 0; i < 100000 && wholes() == before; ++i)
            lists(1);
        lists(FrameLog::Entries + 100);
    };
    refresh();
    ASSERT_EQ(inTake, nullptr);
    refresh();
    EXPECT_TRUE(copiesAreTheTracks());
    expectAsATwin({}, "held-reader-kept");
}

// No refresh at all (`displayupdate 0`, the painter idle): a whole frame lets go of the
// writes logged before it, so the lists after it are logged again instead of each handing
// over a whole frame; the refresh that comes at last shows them all.
TEST_F(Handover, ListsWithNoRefreshHandOverFewWholeFrames)
{
    ASSERT_TRUE(send(x, "displayupdate 0"));
    lists(3);
    settle();
    const unsigned long long before = wholes();
    constexpr long Lists = 4000;
    lists(Lists);
    EXPECT_LE(wholes() - before, static_cast<unsigned long long>(Lists / 200));
    vectorhistory_set_dirty(&x->vh);
    refresh();
    EXPECT_TRUE(copiesAreTheTracks());
}

} // namespace
} // namespace boxtest
