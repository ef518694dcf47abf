// The copy of the tracks a frame is painted from: once the history is copied,
// a frame copies only the spectra the lists added since the last one, and
// shows the tracks exactly.
#include "tests/box/panel_fixture.h"

#include <cmath>

namespace boxtest
{
namespace
{

using FrameCopies = PanelTest;

void lists(MorvaneSt* x, int count, int streams, int from)
{
    atom values[4];
    for (int n = from; n < from + count; ++n)
    {
        for (int i = 0; i < streams; ++i)
            atom_setfloat(values + i, std::sin(0.05 * (n + 7 * i)));
        morvane_listMethod(x, nullptr, streams, values);
    }
}

// The copies of the newest frame the writes handed over, taken as a refresh takes it;
// every track as the copy shows it.
const TrackSnapshot* frame(MorvaneSt* x)
{
    x->vh.panel->takeFrame();
    x->vh.panel->takeFrameChanges(nullptr);
    return x->vh.panel->frameCopies();
}

void expectCopied(const TrackSnapshot* copies, VostTrackSt* live)
{
    VostTrackSt* copy = copies->find(live);
    ASSERT_NE(copy, live);
    ASSERT_EQ(copy->size, live->size);
    const int values = live->mxRows * live->mxCols;
    for (int i = 0; i < live->size * values; ++i)
        ASSERT_EQ(copy->mxData[i], live->mxData[i]) << i;
}

TEST_F(FrameCopies, AFrameCopiesTheNewSpectraOnly)
{
    ASSERT_TRUE(send(x, "historysize 40"));
    lists(x, 2, 3, 0); // the filterbanks, the tracks of their size
    h->idle();
    const TrackSnapshot* copies = frame(x);
    ASSERT_NE(copies, nullptr);
    int from = 2;
    // Past the history's bound and around the room kept in front of its copy.
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        lists(x, round % 4 + 1, 3, from);
        from += round % 4 + 1;
        copies = frame(x);
        EXPECT_TRUE(copies->copiedInPart(track(1)));
        expectCopied(copies, track(0));
        expectCopied(copies, track(1));
        vectorhistory_set_dirty(&x->vh);
        vectorhistory_refresh(&x->vh);
    }
    // Another history size makes a new history track, copied whole.
    VostTrackSt* before = track(1);
    ASSERT_TRUE(send(x, "historysize 50"));
    ASSERT_NE(track(1), before);
    copies = frame(x);
    EXPECT_FALSE(copies->copiedInPart(track(1)));
    expectCopied(copies, track(1));
}

} // namespace
} // namespace boxtest
