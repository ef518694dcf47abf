// The hand-over of the lists' writes to the panel on its rare roads: more lists than the
// log holds behind a painter held in its take, writes logged right after a whole frame,
// the log's wrap, how few whole frames a steady run hands over, a whole frame handed over
// during a take, a frame that cannot take the writes logged, and lists right after
// `readfilter`.
#include "tests/box/host_program.h"
#include "tests/box/panel_picture.h"

#include <cmath>
#include <functional>
#include <string>

namespace boxtest
{
namespace
{

// Where set, what the painting thread's take lets in, in the middle of it; with
// `inRefreshOnly`, of a refresh's take only (a refresh clears the box's mark before it
// takes), not of a gesture's read or learning of the frame.
std::function<void()> inTake;
bool inRefreshOnly = false;

void runInTake(vectorhistorySt* box)
{
    if (inTake && (!inRefreshOnly || (box->inFrame != 0 && box->dirty.load() == 0)))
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
        spectrum_writes_refused = nullptr;
        inTake = nullptr;
        inRefreshOnly = false;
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

    // What a file read or a rebuild leaves for the hand-over: the tracks rewritten (the
    // envelope's with time tags) in one hold of the data lock, which hands over a whole
    // frame and sets no queue element.
    void tracksRewritten()
    {
        VectorHistoryDataLock lock(&x->vh);
        morvane_data(x)->clear();
    }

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

namespace panel_handover_test
{
// The panel whose frame refuses the writes logged, as one whose copies cannot take them,
// until a whole frame is handed over; then no more.
const SpectrumGUI* refusing = nullptr;
unsigned long long refusingSince = 0;
int refused = 0;

bool refuseWrites()
{
    if (refusing == nullptr || refusing->getWholeFrames() != refusingSince)
        return false;
    ++refused;
    return true;
}
} // namespace panel_handover_test

// A whole frame handed over while a refresh takes the changes of its frame (after the take
// of the frame) shows at that refresh, not the next: with writes logged before it, one of
// which the painter is taking, or none; and so do the lists logged after it, in the same
// take. With `displayupdate 0` the refresh is a mouse use's, and no other comes until the
// next one.
TEST_F(Handover, AWholeFrameHandedOverDuringTheTakeShowsAtThatRefresh)
{
    for (const bool frozen : {false, true})
        for (const bool logged : {false, true})
            for (const long after : {0L, 1L, 4L})
            {
                SCOPED_TRACE(std::string(frozen ? "displayupdate 0" : "polling") +
                             (logged ? ", writes logged before" : ", none logged") + ", " +
                             std::to_string(after) + " lists logged after it");
                remake({});
                sent = 0;
                lists(20);
                settle();
                if (frozen)
                {
                    ASSERT_TRUE(send(x, "displayupdate 0"));
                    settle();
                }
                if (logged)
                    lists(3);
                const long beforeWhole = sent;
                const unsigned long long before = wholes();
                unsigned long long whole = 0;
                inTake = [&]
                {
                    tracksRewritten();
                    whole = wholes();
                    lists(after);
                };
                inRefreshOnly = true;
                // Marked: the press learns the frame before its refresh, which clears the mark.
                vectorhistory_set_dirty(&x->vh);
                // A press alone: with its release, a click is two mouse uses.
                const auto pressed = at(gui->getHistoryContainer(), 20, 20);
                if (frozen)
                {
                    host::mouse(box(), "mousedown", pressed.x, pressed.y, 16);
                    h->idle();
                }
                else
                    refresh();
                ASSERT_EQ(inTake, nullptr) << "the painter never took a frame";
                inRefreshOnly = false;
                ASSERT_GT(whole, before) << "no whole frame was handed over";
                EXPECT_EQ(wholes(), whole) << "the lists after it were not logged";
                EXPECT_EQ(track(1)->size, after);
                EXPECT_TRUE(copiesAreTheTracks());
                const juce::Image shown = picture();
                if (frozen)
                {
                    host::mouse(box(), "mouseup", pressed.x, pressed.y, 16);
                    h->idle();
                }
                // As a new box given the same.
                MorvaneSt* twin = make({}, "twin");
                ASSERT_NE(twin, nullptr);
                for (long n = 0; n < beforeWhole; ++n)
                    list(twin, n);
                {
                    VectorHistoryDataLock lock(&twin->vh);
                    morvane_data(twin)->clear();
                }
                for (long n = beforeWhole; n < sent; ++n)
                    list(twin, n);
                settle(twin);
                EXPECT_TRUE(samePicture(shown, picture(twin), "whole-in-take"));
                free(twin);
            }
}

// A frame that cannot take the writes logged next (made so here, until a whole frame comes)
// asks for a whole frame: the main loop's next turn hands one over, without waiting for a
// list to answer (none may come), and the picture then shows every list; every refresh
// after shows the lists before it, past the log's room. The refresh itself never holds the
// data lock.
TEST_F(Handover, AWholeFrameAskedForIsHandedOverByTheNextTurnOfTheMainLoop)
{
    lists(5);
    settle();
    spectrum_writes_refused = panel_handover_test::refuseWrites;
    panel_handover_test::refusing = gui;
    panel_handover_test::refusingSince = wholes();
    panel_handover_test::refused = 0;
    lists(3);
    refresh();
    EXPECT_GT(panel_handover_test::refused, 0) << "the frame was never given writes to take";
    EXPECT_EQ(wholes(), panel_handover_test::refusingSince) << "the refresh handed one over";
    h->idle();
    EXPECT_GT(wholes(), panel_handover_test::refusingSince) << "no whole frame was handed over";
    EXPECT_TRUE(copiesAreTheTracks()) << "after the turn of the main loop";
    const unsigned long long before = wholes();
    for (long round = 0; sent < 3 * FrameLog::Entries; ++round)
    {
        lists(1 + round % 37);
        refresh();
        ASSERT_TRUE(copiesAreTheTracks()) << "after " << sent << " lists";
    }
    EXPECT_LE(wholes() - before, static_cast<unsigned long long>(sent / 200))
        << "the lists after it were not logged";
    spectrum_writes_refused = nullptr;
    panel_handover_test::refusing = nullptr;
    expectAsATwin({}, "asked-for-whole");
}

// Lists right after `readfilter`, whose envelope's weights (half as many as the bands)
// are written whole in a hold of their own: the next refresh shows them, with or without
// a list after them, at 64 bands and past, where the weights outnumber the free slots in
// front of the frame's copy of their track.
TEST_F(Handover, ListsRightAfterReadfilterShowAtAnyNumberOfBands)
{
    const ScratchFolder folder("handover_readfilter");
    const std::string read = "readfilter " + page_envelope(folder, "one.txt");
    struct Case
    {
        const char* name;
        std::vector<std::string> attributes;
        int bands;
    };
    const Case cases[] = {
        {"64 bands", {"bandsperoctave 8", "minfreq 0.19"}, 64},
        {"65 bands", {"bandsperoctave 8", "minfreq 0.18"}, 65},
        {"66 bands", {"bandsperoctave 8", "minfreq 0.16"}, 66},
        {"72 bands", {"bandsperoctave 8"}, 72},
        {"143 bands", {"bandsperoctave 16"}, 143},
    };
    for (const Case& c : cases)
        for (const long after : {1L, 50L})
        {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(after) + " lists after");
            remake(c.attributes);
            sent = 0;
            // 200 lists in 200 ms: the main loop turns, the polling refreshes.
            for (long i = 0; i < 200; ++i)
            {
                list(x, sent++);
                if (i % 10 == 9)
                    h->advance(10.0);
            }
            ASSERT_EQ(track(0)->size, c.bands);
            ASSERT_TRUE(send(x, read));
            ASSERT_EQ(track(3)->size, c.bands / 2) << "the envelope gave no weights";
            lists(after);
            refresh();
            EXPECT_TRUE(copiesAreTheTracks());
            settle(700.0);
            ASSERT_TRUE(send(x, "forceredraw"));
            h->idle();
            // As a new box given the same, the main loop turning between the read and the
            // lists after it.
            MorvaneSt* twin = make(c.attributes, "twin");
            ASSERT_NE(twin, nullptr);
            for (long n = 0; n < sent - after; ++n)
                list(twin, n);
            ASSERT_TRUE(send(twin, read));
            settle(twin);
            for (long n = sent - after; n < sent; ++n)
                list(twin, n);
            settle(twin);
            EXPECT_TRUE(samePicture(picture(), picture(twin), "after-readfilter"));
            free(twin);
        }
}

} // namespace
} // namespace boxtest
