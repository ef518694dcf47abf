/*
 * Checks the container as a grid of tracks, addressed by buffer and track index, together with the
 * names, column names and information that belong to those indices. Most tests change the grid by
 * adding, inserting, moving or removing, then call expectGridAttached and look up known track
 * pointers to see where they ended up. Operations that reshape a track put a modified clone into
 * its cell, so pointers taken earlier may be detached and only stay readable if they were
 * retained. A track that was stored belongs to the container, while one that was refused or never
 * added must be deleted by the test.
 */
#include "trackdata/core/vost_container.h"

#include "test_containers.h"
#include "test_values.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace
{
VostTrackSt* newTrack(int cols = 1, int tagged = 0)
{
    // Tests below count on a size of 0 giving room for 128 elements, and on the default rate of
    // one element per millisecond.
    return vostTrack_createEmpty(0, 1, cols, 0, tagged, 0);
}

// The names come back as symbol pointers, with null for an unnamed track, so comparing two such
// vectors compares identities and not text.
std::vector<const char*> trackNames(const VostContainerSt* c)
{
    std::vector<const char*> names;
    for (int t = 0; t < c->numTracks; ++t)
        names.push_back(vostContainer_getTrackName(c, t));
    return names;
}

TEST(ContainerRecord, NewContainer)
{
    Container k;
    EXPECT_EQ(k.c->numBuffers, 1);
    EXPECT_EQ(k.c->numTracks, 0);
    // The information table exists from the start and is empty, so it can be read before anything
    // was set.
    ASSERT_NE(vostContainer_getBufferInfoTable(k.c, 0), nullptr);
    EXPECT_EQ(vostContainer_getBufferInfoTable(k.c, 0)->count, 0);
    EXPECT_EQ(vostContainer_getTrackByIndex(k.c, 0, 0), nullptr);
    EXPECT_EQ(vostContainer_getBufferName(k.c, 0), nullptr);
    EXPECT_EQ(vostContainer_lockExclusive(k.c), k.c);
}

TEST(ContainerRecord, ClearDetachesAndReleasesEveryTrack)
{
    Container k;
    std::vector<VostTrackSt*> tracks;
    for (int t = 0; t < 2; ++t)
        vostContainer_addTrack(k.c, 0, newTrack(), vostSymId(t == 0 ? "a" : "b"));
    vostContainer_setNumBuffers(k.c, 3);
    for (int b = 0; b < 3; ++b)
        for (int t = 0; t < 2; ++t)
        {
            VostTrackSt* track = vostContainer_getTrackByIndex(k.c, b, t);
            vostTrack_retain(track); // keep it alive to look at it
            tracks.push_back(track);
        }
    // These column names belong to track index 0. The last check of the test makes sure that they
    // do not pass to a new track which takes index 0 after the clear.
    vostContainer_setTrackNumMxColNames(k.c, 0, 3);
    EXPECT_EQ(vostContainer_clear(k.c), 1);
    EXPECT_EQ(k.c->numBuffers, 1);
    EXPECT_EQ(k.c->numTracks, 0);
    for (VostTrackSt* track : tracks)
    {
        // The container's reference is gone and the one taken above is left. A second release by
        // the container would have freed the track.
        EXPECT_EQ(track->refCount, 1) << "released once";
        EXPECT_EQ(track->bufferIndex, -1);
        EXPECT_EQ(track->container, nullptr);
        vostTrack_release(track);
    }
    EXPECT_EQ(vostContainer_addTrack(k.c, 0, newTrack(), nullptr), 0);
    EXPECT_EQ(vostContainer_getTrackNumMxColNames(k.c, 0), 0);
}

TEST(ContainerGrid, ReLayoutKeepsPositionsWhenBuffersAndTracksChange)
{
    Container k;
    VostTrackSt* first = newTrack(3);
    vostContainer_addTrack(k.c, 0, first, vostSymId("a"));
    vostContainer_addTrack(k.c, 0, newTrack(2), vostSymId("b"));
    // The new buffers receive clones of the same kind and dimensions, not empty cells.
    EXPECT_EQ(vostContainer_setNumBuffers(k.c, 3), 3);
    expectGridAttached(k.c);
    VostTrackSt* clone = vostContainer_getTrackByIndex(k.c, 2, 0);
    EXPECT_EQ(vostTrack_checkKind(clone, first), 1);
    EXPECT_EQ(clone->mxCols, 3);

    // Pointers are listed buffer by buffer, so the track at buffer b and index t is before[2 * b +
    // t] for as long as this list is used, even when the grid itself has another width.
    std::vector<VostTrackSt*> before;
    for (int b = 0; b < 3; ++b)
        for (int t = 0; t < 2; ++t)
            before.push_back(vostContainer_getTrackByIndex(k.c, b, t));
    // A third track index widens each buffer from 2 to 3 cells. The tracks already there must keep
    // their buffer and index, and the other buffers need a track of their own in the new column.
    vostContainer_addTrack(k.c, 1, newTrack(4), vostSymId("c"));
    expectGridAttached(k.c);
    for (int b = 0; b < 3; ++b)
        for (int t = 0; t < 2; ++t)
            EXPECT_EQ(vostContainer_getTrackByIndex(k.c, b, t),
                      before[static_cast<size_t>(2 * b + t)]);

    EXPECT_EQ(vostContainer_removeTrack(k.c, 0), 0);
    expectGridAttached(k.c);
    EXPECT_EQ(trackNames(k.c), (std::vector<const char*>{vostSymId("b"), vostSymId("c")}));
    // Index 0 was removed, so the former index 1 of buffer 2 moved down: 2 * 2 + 1 = 5.
    EXPECT_EQ(vostContainer_getTrackByIndex(k.c, 2, 0), before[5]);

    // Index 9 is beyond the end and is taken as the last buffer, 2, which is also the value
    // returned.
    EXPECT_EQ(vostContainer_removeBuffer(k.c, 9), 2);
    EXPECT_EQ(k.c->numBuffers, 2);
    expectGridAttached(k.c);
    // Lookups limit the buffer index in the same way: 99 means the last buffer, now 1, and -5
    // means buffer 0. At track index 0 these hold the former entries 2 * 1 + 1 = 3 and 1.
    EXPECT_EQ(vostContainer_getTrackByIndex(k.c, 99, 0), before[3]);
    EXPECT_EQ(vostContainer_getTrackByIndex(k.c, -5, 0), before[1]);

    // Many buffers grow the grid past its first 256 cells.
    EXPECT_EQ(vostContainer_setNumBuffers(k.c, 200), 200);
    EXPECT_GE(k.c->gridCapacity, 400);
    expectGridAttached(k.c);
    EXPECT_EQ(vostContainer_setNumBuffers(k.c, 1), 1);
    expectGridAttached(k.c);
}

TEST(ContainerGrid, ArraysGrowByAFactor)
{
    // Track indices and buffers added one at a time: each array of the
    // container is made anew a few times in all (a fixed step makes it anew,
    // and copies it whole, every few entries), and every track stays in its
    // cell in order.
    constexpr int n = 20000;
    struct Array
    {
        const char* what;
        int32_t (*room)(const VostContainerSt*);
    };
    // The order matters to the checks at the end, which pick arrays by position: the first three
    // grow with track indices, while positions 0, 3 and 4 grow with buffers.
    const Array arrays[] = {
        {"grid", [](const VostContainerSt* c) { return c->gridCapacity; }},
        {"track names", [](const VostContainerSt* c) { return c->trackNames.allocated; }},
        {"column-name lists", [](const VostContainerSt* c) { return c->trackColNamesAllocated; }},
        {"buffer names", [](const VostContainerSt* c) { return c->bufferNames.allocated; }},
        {"buffer information", [](const VostContainerSt* c) { return c->bufferInfoAllocated; }},
    };
    // One container grows only in track indices and the other only in buffers, so the growth of
    // each array can be counted for one cause at a time.
    Container tracks, buffers;
    std::vector<VostTrackSt*> added;
    std::vector<int> grownTracks(std::size(arrays)), grownBuffers(std::size(arrays));
    auto watch = [&](const VostContainerSt* c, std::vector<int>& grown, std::vector<int32_t>& last)
    {
        for (size_t k = 0; k < std::size(arrays); ++k)
        {
            const int32_t room = arrays[k].room(c);
            // A changed capacity counts as one growth. The last values start at 0, so the first
            // allocation seen is counted too.
            grown[k] += room != last[k] ? 1 : 0;
            last[k] = room;
        }
    };
    std::vector<int32_t> lastTracks(std::size(arrays)), lastBuffers(std::size(arrays));
    for (int t = 0; t < n; ++t)
    {
        added.push_back(vostTrack_createEmpty(0, 0, 0, 0, 0, 0));
        // Tracks without a name are appended, so the returned index must equal the loop counter.
        ASSERT_EQ(vostContainer_addTrack(tracks.c, 0, added.back(), nullptr), t);
        watch(tracks.c, grownTracks, lastTracks);
    }
    // One track index gives each appended buffer a cell, which the last loop uses to check the
    // order.
    vostContainer_addTrack(buffers.c, 0, newTrack(), vostSymId("only"));
    for (int b = 1; b < n; ++b)
    {
        ASSERT_EQ(vostContainer_appendBuffer(buffers.c, nullptr), b);
        watch(buffers.c, grownBuffers, lastBuffers);
    }
    // The limit of 32 leaves room for factors below two: doubling from 1 passes 20000 after 15
    // steps, whereas a fixed step of 256 would need 79.
    for (size_t k = 0; k < std::size(arrays); ++k)
    {
        if (k < 3)
        {
            EXPECT_LE(grownTracks[k], 32) << arrays[k].what;
        }
        if (k != 1 && k != 2)
        {
            EXPECT_LE(grownBuffers[k], 32) << arrays[k].what;
        }
    }
    for (int t = 0; t < n; ++t)
    {
        ASSERT_EQ(vostContainer_getTrackByIndex(tracks.c, 0, t), added[static_cast<size_t>(t)]) << t;
        EXPECT_EQ(added[static_cast<size_t>(t)]->trackIndex, t);
    }
    for (int b = 0; b < n; ++b)
        ASSERT_EQ(vostContainer_getTrackByIndex(buffers.c, b, 0)->bufferIndex, b) << b;
}

TEST(ContainerGrid, RedimensionWithEmptyCells)
{
    Container k;
    // Unlike vostContainer_setNumBuffers, this call leaves new cells empty, so the test fills them
    // one by one.
    _vostContainer_redimension(k.c, 2, 3);
    VostTrackSt* cells[2][3];
    for (int b = 0; b < 2; ++b)
        for (int t = 0; t < 3; ++t)
        {
            cells[b][t] = newTrack();
            EXPECT_EQ(_vostContainer_setTrack(k.c, b, t, cells[b][t]), 0);
        }
    // Buffer 2 lies outside a grid of two buffers. Here the index is refused and not limited to
    // the last buffer, as it is in lookups.
    EXPECT_EQ(_vostContainer_setTrack(k.c, 2, 0, cells[0][0]), VostBadArguments);
    // Going from 3 to 4 tracks per buffer must carry each track to the same buffer and index; the
    // added column stays null.
    EXPECT_EQ(_vostContainer_redimension(k.c, 2, 4), 0);
    for (int b = 0; b < 2; ++b)
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(vostContainer_getTrackByIndex(k.c, b, t), cells[b][t]);
    EXPECT_EQ(vostContainer_getTrackByIndex(k.c, 1, 3), nullptr);
}

TEST(ContainerListeners, NewestFirstAndSelfRemoval)
{
    Container k;
    struct Listener
    {
        std::vector<int>* order;
        int id;
    };
    std::vector<int> order;
    Listener a{&order, 1}, b{&order, 2};
    // The lambda captures nothing, so it reaches the shared order vector through the object
    // pointer. The same pointer identifies the listener when it is removed.
    auto callback = [](void* object, VostContainerSt* c, int, int, VostContainerListenerSubjectE,
                       int, VostValSt*)
    {
        auto* l = static_cast<Listener*>(object);
        l->order->push_back(l->id);
        // The second listener removes itself while the container is still calling its listeners,
        // and the first one must be reached all the same.
        if (l->id == 2)
            vostContainer_removeListener(c, l);
    };
    vostContainer_addListener(k.c, &a, callback);
    vostContainer_addListener(k.c, &b, callback);
    vostContainer_callListeners(k.c, VostContainerChanged, -1, -1, 0, nullptr);
    vostContainer_callListeners(k.c, VostContainerChanged, -1, -1, 0, nullptr);
    // The first call runs 2 and then 1, as the newest comes first; the second call finds only 1.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 1}));
}

TEST(ContainerBuffers, InsertMoveCopyRemoveAndNames)
{
    Container k;
    EXPECT_EQ(vostContainer_insertBuffer(k.c, 0, nullptr), VostFailed) << "no track indices";
    vostContainer_addTrack(k.c, 0, newTrack(), vostSymId("t"));
    const VostValSt one = intVal(1);
    vostContainer_setBufferName(k.c, 0, vostSymId("b0"));
    vostContainer_setBufferInfo(k.c, 0, vostSymId("take"), &one);
    EXPECT_EQ(vostContainer_appendBuffer(k.c, vostSymId("b1")), 1);
    VostTrackSt* formerFirst = vostContainer_getTrackByIndex(k.c, 0, 0);
    vostTrack_append(formerFirst, 3);
    vostTrack_changed(formerFirst);

    // The name b1 already belongs to the last buffer, so the new buffer goes in without a name and
    // the call still succeeds. The old first buffer moves to index 1 with its track and
    // information.
    EXPECT_EQ(vostContainer_insertBuffer(k.c, 0, vostSymId("b1")), 0);
    expectGridAttached(k.c);
    EXPECT_EQ(vostContainer_getBufferName(k.c, 0), nullptr) << "name taken elsewhere";
    EXPECT_EQ(vostContainer_getTrackByIndex(k.c, 1, 0), formerFirst);
    EXPECT_EQ(vostContainer_getTrackByIndex(k.c, 0, 0)->size, 0);
    EXPECT_EQ(vostContainer_getBufferInfoTable(k.c, 0)->count, 0);
    int take = 0;
    EXPECT_EQ(vostContainer_getBufferInfoInt(k.c, vostSymId("take"), &take, 1), 1);
    // Index 7 is past the end, so the buffer is appended as index 3. The order is now unnamed, b0,
    // b1, unnamed.
    EXPECT_EQ(vostContainer_insertBuffer(k.c, 7, nullptr), 3);

    // The buffer's name, track and information travel together: b0 goes from 1 to 3, and the two
    // behind it move down by one.
    EXPECT_EQ(vostContainer_moveBuffer(k.c, 1, 3), 1);
    expectGridAttached(k.c);
    EXPECT_EQ(vostContainer_getBufferIndexByName(k.c, vostSymId("b0")), 3);
    EXPECT_EQ(vostContainer_getTrackByIndex(k.c, 3, 0), formerFirst);
    EXPECT_EQ(vostContainer_getBufferInfoInt(k.c, vostSymId("take"), &take, 3), 1);

    // Copies the contents of buffer 3 over buffer 0. The data arrives in a different track object,
    // and the name stays with buffer 3, as the refused rename below shows.
    EXPECT_EQ(vostContainer_copyBuffer(k.c, 3, 0), 3);
    expectGridAttached(k.c);
    EXPECT_EQ(vostContainer_getTrackByIndex(k.c, 0, 0)->size, 3);
    EXPECT_NE(vostContainer_getTrackByIndex(k.c, 0, 0), formerFirst);

    EXPECT_EQ(vostContainer_setBufferName(k.c, 0, vostSymId("b0")), VostFailed);
    // A buffer may be given the name it already has; only a name held by another buffer is
    // refused.
    EXPECT_EQ(vostContainer_setBufferName(k.c, 3, vostSymId("b0")), 3);
    EXPECT_EQ(vostContainer_setBufferName(k.c, 4, vostSymId("x")), VostFailed);
    EXPECT_EQ(vostContainer_removeBuffer(k.c, 3), 3);
    expectGridAttached(k.c);
    EXPECT_EQ(vostContainer_getBufferIndexByName(k.c, vostSymId("b0")), VostNotFound);
    while (k.c->numBuffers > 1)
        vostContainer_removeBuffer(k.c, 0);
    // Removing the last remaining buffer also drops the track indices, so the container has no
    // tracks afterwards.
    EXPECT_EQ(vostContainer_removeBuffer(k.c, 0), 0);
    EXPECT_EQ(k.c->numTracks, 0);
}

TEST(ContainerBuffers, OnlyOrAppendDescriptionsAndInfo)
{
    Container k;
    // Without tracks, buffer 0 counts as unused and is handed out; once it holds a track, a new
    // buffer is appended.
    EXPECT_EQ(vostContainer_getOnlyOrAppendBuffer(k.c), 0);
    vostContainer_addTrack(k.c, 0, newTrack(), nullptr);
    EXPECT_EQ(vostContainer_getOnlyOrAppendBuffer(k.c), 1);

    VostBufferDescriptionSt description;
    ASSERT_EQ(vostBufferDescription_init(&description), 1);
    description.name = vostSymId("imported");
    const VostValSt level = floatVal(2.7f), tag = symVal("x");
    const VostValSt levelKey = symVal("level"), tagKey = symVal("tag");
    vostHash_insert(&description.info, &levelKey, &level);
    vostHash_insert(&description.info, &tagKey, &tag);
    vostContainer_setBufferFromDescription(k.c, 1, &description);
    // The description is released before the checks below, so the container must not depend on its
    // table.
    vostBufferDescription_deinit(&description);

    EXPECT_EQ(vostContainer_getBufferName(k.c, 1), vostSymId("imported"));
    int i = 0;
    double d = 0;
    const char* s = nullptr;
    EXPECT_EQ(vostContainer_getBufferInfoInt(k.c, vostSymId("level"), &i, 1), 1);
    // Reading the float 2.7 as an int cuts it to 2, while the symbol stored under tag is not
    // converted and gives 0.
    EXPECT_EQ(i, 2);
    EXPECT_EQ(vostContainer_getBufferInfoFloat(k.c, vostSymId("level"), &d, 1), 1);
    EXPECT_EQ(vostContainer_getBufferInfoInt(k.c, vostSymId("tag"), &i, 1), 0);
    EXPECT_EQ(vostContainer_getBufferInfoSymbol(k.c, vostSymId("tag"), &s, 1), 1);
    // Buffer 5 does not exist, and this lookup fails instead of falling back to the last buffer as
    // track lookups do.
    EXPECT_EQ(vostContainer_getBufferInfo(k.c, vostSymId("tag"), nullptr, 5), 0);
    const char* key = nullptr;
    // Entries keep their order of insertion, so index 1 is tag. Null is accepted for a value that
    // is not wanted.
    EXPECT_EQ(vostContainer_getBufferInfoAtIndex(k.c, 1, &key, nullptr, 1), 1);
    EXPECT_EQ(key, vostSymId("tag"));
    // Overwrites entry 0, key included, so level becomes gain and no third entry appears.
    vostContainer_setBufferInfoAtIndex(k.c, 1, 0, vostSymId("gain"), &level);
    EXPECT_EQ(vostContainer_getBufferInfoFloat(k.c, vostSymId("gain"), &d, 1), 1);
    // A null value removes the entry. Only tag is left, which gives the count of 1.
    vostContainer_setBufferInfo(k.c, 1, vostSymId("gain"), nullptr);
    EXPECT_EQ(vostContainer_getBufferInfoTable(k.c, 1)->count, 1);
    vostContainer_clearBufferInfo(k.c, 1);
    EXPECT_EQ(vostContainer_getBufferInfoTable(k.c, 1)->count, 0);

    VostTrackSt* t = vostContainer_getTrackByIndex(k.c, 0, 0);
    vostTrack_append(t, 11);
    vostTrack_changed(t);
    // Eleven elements lie at 0 to 10 ms, and the duration reaches to the last of them, hence 10
    // and not 11.
    EXPECT_DOUBLE_EQ(vostContainer_getBufferDuration(k.c), 10.0);
}

TEST(ContainerTracks, AddInsertMoveRemoveAndNames)
{
    Container k;
    vostContainer_appendBuffer(k.c, nullptr);
    // Index 5 is limited to the end of the track list, which is still empty, so the track lands at
    // 0.
    EXPECT_EQ(vostContainer_insertTrack(k.c, 0, 5, newTrack(), vostSymId("a")), 0);
    EXPECT_EQ(vostContainer_addTrack(k.c, 0, newTrack(), vostSymId("b")), 1);
    vostContainer_setTrackMxColNames(k.c, 1, nullptr, 2);
    vostContainer_setTrackMxColName(k.c, 1, 1, vostSymId("hz"));
    // Inserting, unlike adding, does not replace a track of the same name. The name a is already
    // in use, so the new track stays unnamed, and the column names of b move with it from index 1
    // to 2.
    EXPECT_EQ(vostContainer_insertTrack(k.c, 1, 0, newTrack(), vostSymId("a")), 0);
    expectGridAttached(k.c);
    EXPECT_EQ(trackNames(k.c), (std::vector<const char*>{nullptr, vostSymId("a"), vostSymId("b")}));
    EXPECT_EQ(vostContainer_getTrackNumMxColNames(k.c, 0), 0);
    EXPECT_EQ(vostContainer_getTrackMxColIndexByName(k.c, 2, vostSymId("hz")), 1);

    // The order becomes b, unnamed, a. Track b takes its column names along to index 0.
    EXPECT_EQ(vostContainer_moveTrack(k.c, 2, 0), 0);
    expectGridAttached(k.c);
    EXPECT_EQ(vostContainer_getTrackName(k.c, 0), vostSymId("b"));
    EXPECT_EQ(vostContainer_getTrackMxColName(k.c, 0, 1), vostSymId("hz"));
    EXPECT_EQ(vostContainer_setTrackName(k.c, 1, vostSymId("b")), VostFailed);
    EXPECT_EQ(vostContainer_setTrackName(k.c, 1, vostSymId("n")), 1);
    EXPECT_EQ(vostContainer_getTrackByName(k.c, 1, vostSymId("n")),
              vostContainer_getTrackByIndex(k.c, 1, 1));

    vostContainer_addTrack(k.c, 0, newTrack(), nullptr);
    // Four tracks are present, so a count of 10 from index 1 is cut to the three that follow.
    // After that index 1 no longer exists, and the next removal fails.
    EXPECT_EQ(vostContainer_removeTracks(k.c, 1, 10), 1);
    expectGridAttached(k.c);
    EXPECT_EQ(k.c->numTracks, 1);
    EXPECT_EQ(vostContainer_removeTracks(k.c, 1, 1), VostFailed);
    EXPECT_EQ(vostContainer_removeAllTracks(k.c), 1);
    // Removing the tracks keeps both buffers, whereas vostContainer_clear goes back to one.
    EXPECT_EQ(k.c->numBuffers, 2);
    EXPECT_EQ(vostContainer_addTrack(k.c, 0, newTrack(), nullptr), 0);
    // Index 0 belonged to b, which had two column names; a new track there must not inherit them.
    EXPECT_EQ(vostContainer_getTrackNumMxColNames(k.c, 0), 0);

    VostTrackSt* probe = newTrack(1);
    EXPECT_EQ(vostContainer_getTrackIndexOfSameKind(k.c, probe), 0);
    // Without a name the search goes by kind. With a name that is not found it does not fall back
    // to the kind, although index 0 would match.
    EXPECT_EQ(vostContainer_getTrackIndexOfSameNameOrKind(k.c, probe, nullptr), 0);
    EXPECT_EQ(vostContainer_getTrackIndexOfSameNameOrKind(k.c, probe, vostSymId("zz")),
              VostNotFound);
    // The probe was only compared and never stored, so the test still owns it.
    vostTrack_delete(probe);
}

TEST(ContainerTracks, AddingByNameReplacesAndConformsOtherBuffers)
{
    Container k;
    vostContainer_addTrack(k.c, 0, newTrack(), vostSymId("env"));
    vostContainer_appendBuffer(k.c, nullptr);
    VostTrackSt* other = vostContainer_getTrackByIndex(k.c, 1, 0);
    vostTrack_append(other, 2);
    vostTrack_changed(other);
    VostTrackSt* tagged = newTrack(1, 1);
    // The name env exists, so the new track replaces the one at index 0. Tracks at one index must
    // share a kind across buffers, so the sampled track in buffer 1 has to become time-tagged too.
    EXPECT_EQ(vostContainer_addTrack(k.c, 0, tagged, vostSymId("env")), 0);
    expectGridAttached(k.c);
    EXPECT_EQ(vostContainer_getTrackByIndex(k.c, 0, 0), tagged);
    // Looked up again, because the conversion may have put a different track into the cell than
    // the one in other.
    VostTrackSt* conformed = vostContainer_getTrackByIndex(k.c, 1, 0);
    EXPECT_NE(conformed->timeTags, nullptr);
    EXPECT_EQ(conformed->size, 2) << "keeps its own data";

    VostTrackSt* otherKind = newTrack(2);
    EXPECT_EQ(vostContainer_replaceTrack(k.c, 0, 0, otherKind, 1), VostFailed);
    expectGridAttached(k.c);
    EXPECT_EQ(otherKind->bufferIndex, -1) << "not stored: still the caller's";
    vostTrack_delete(otherKind);
}

TEST(ContainerTracks, ReplacingOperationsPutAModifiedClone)
{
    Container k;
    VostTrackSt* original = newTrack(3);
    vostContainer_addTrack(k.c, 0, original, nullptr);
    vostTrack_append(original, 5);
    for (int i = 0; i < 5; ++i)
        vostTrack_setMatrixElement(original, i, 0, 2, static_cast<float>(i));
    vostTrack_changed(original);
    // Keeps the original readable after it is replaced. Its count of 1 below shows that the
    // container gave up its own reference.
    vostTrack_retain(original);

    // Dimensions of -1 keep the present ones, so nothing changes and the same track comes back.
    EXPECT_EQ(vostContainer_setTrackMxDimensions(k.c, 0, 0, -1, -1), original);
    VostTrackSt* reshaped = vostContainer_setTrackMxDimensions(k.c, 0, 0, 2, 3);
    ASSERT_NE(reshaped, nullptr);
    EXPECT_NE(reshaped, original);
    EXPECT_EQ(original->bufferIndex, -1);
    EXPECT_EQ(original->refCount, 1);
    vostTrack_release(original);
    expectGridAttached(k.c);
    EXPECT_EQ(reshaped->mxRows, 2);
    // Values are kept by row and column, even though each element grew from 3 to 6 values.
    EXPECT_EQ(vostTrack_getMatrixElement(reshaped, 4, 0, 2), 4.0f);
    EXPECT_EQ(reshaped->changeFlags, 0);

    struct Case
    {
        const char* what;
        VostTrackSt* (*apply)(VostContainerSt*);
        int maxSize, rows, cols;
        bool tagged;
    };
    // Each case works on the track left by the one before. The dimensions 2 x 3 therefore hold
    // until the third case sets 1 x 5, and the last one still expects the maximum size of 400. The
    // five elements must survive each step.
    const Case cases[] = {
        {"same max size still clones",
         [](VostContainerSt* c) { return vostContainer_setTrackMaxSize(c, 0, 0, 128); }, 128, 2, 3,
         false},
        {"bigger", [](VostContainerSt* c) { return vostContainer_setTrackMaxSize(c, 0, 0, 300); },
         300, 2, 3, false},
        {"both",
         [](VostContainerSt* c)
         { return vostContainer_setTrackMaxSizeAndMxDimensions(c, 0, 0, 400, 1, 5); },
         400, 1, 5, false},
        {"time tags",
         [](VostContainerSt* c) { return vostContainer_setTrackTimeTagged(c, 0, 0, 1); }, 400, 1, 5,
         true},
    };
    for (const Case& c : cases)
    {
        VostTrackSt* before = vostContainer_getTrackByIndex(k.c, 0, 0);
        VostTrackSt* after = c.apply(k.c);
        ASSERT_NE(after, nullptr) << c.what;
        EXPECT_NE(after, before) << c.what;
        EXPECT_EQ(vostContainer_getTrackByIndex(k.c, 0, 0), after) << c.what;
        EXPECT_EQ(after->maxSize, c.maxSize) << c.what;
        EXPECT_EQ(after->mxRows, c.rows) << c.what;
        EXPECT_EQ(after->mxCols, c.cols) << c.what;
        EXPECT_EQ(after->timeTags != nullptr, c.tagged) << c.what;
        EXPECT_EQ(after->size, 5) << c.what;
        expectGridAttached(k.c);
    }
    VostTrackSt* current = vostContainer_getTrackByIndex(k.c, 0, 0);
    // Asking for the state the track already has returns it unchanged, both here and in the full
    // request below: 400 elements, 1 x 5, time-tagged.
    EXPECT_EQ(vostContainer_setTrackTimeTagged(k.c, 0, 0, 1), current);
    EXPECT_EQ(vostContainer_modifyTrack(k.c, 0, 0, 400, 1, 5, 0, 1, 0), current);
    // Track index 3 does not exist, and the failure is reported as null.
    EXPECT_EQ(vostContainer_setTrackMaxSize(k.c, 0, 3, 10), nullptr);

    Container small;
    VostTrackSt* five = newTrack();
    vostContainer_addTrack(small.c, 0, five, nullptr);
    vostTrack_append(five, 5);
    vostTrack_changed(five);
    VostTrackSt* cropped = vostContainer_cropTrack(small.c, 0, 0, 0.5);
    EXPECT_EQ(cropped->size, 3);
}

TEST(ContainerTracks, InsertBlankToTrackGrowsWhenFull)
{
    Container k;
    VostTrackSt* t = newTrack();
    vostContainer_addTrack(k.c, 0, t, nullptr);
    // At one element per millisecond a blank of 5 ms needs 5 elements. 126 + 5 = 131 exceeds the
    // room of 128, so a clone with exactly that much room replaces the track.
    vostTrack_append(t, 126);
    vostTrack_changed(t);
    VostTrackSt* grown = vostContainer_insertBlankToTrack(k.c, 0, 0, 10.0, 5.0);
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, t);
    EXPECT_EQ(grown->maxSize, 131);
    EXPECT_EQ(grown->size, 131);
    expectGridAttached(k.c);
}
} // namespace
