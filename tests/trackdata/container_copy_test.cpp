/*
 * Checks that _vostContainer_transfer moves whole tracks from one container into another, and that
 * vostContainer_copy and vostContainer_copyTracks duplicate them instead. The grid helper builds
 * both sides, and a table of calls then checks the return code and the target's new shape. A
 * successful transfer leaves the source without tracks and a refused one leaves the target's shape
 * as it was, but the test deletes both containers either way. The later tests follow names, buffer
 * information and track data to the receiving side.
 */
#include "trackdata/core/vost_container.h"

#include "test_containers.h"
#include "test_values.h"

#include <gtest/gtest.h>

namespace
{
// A container of `buffers` x `tracks` one-column tracks named t0, t1, ...
VostContainerSt* grid(int buffers, int tracks, int columns = 1, const char* prefix = "t")
{
    VostContainerSt* c = vostContainer_new();
    for (int t = 0; t < tracks; ++t)
    {
        const std::string name = prefix + std::to_string(t);
        vostContainer_addTrack(c, 0, vostTrack_createEmpty(4, 1, columns, 0, 0, 0),
                               vostSymId(name.c_str()));
    }
    // Tracks go into buffer 0 only, so this call must come after the loop: it fills the further
    // buffers with tracks of the same kinds.
    vostContainer_setNumBuffers(c, buffers);
    return c;
}
} // namespace

TEST(ContainerTransfer, DecisionTable)
{
    struct Case
    {
        const char* what;
        int targetBuffers, targetTracks;
        int sourceBuffers, sourceTracks, sourceColumns;
        const char* sourcePrefix;
        int buffer, index, insert;
        int result, buffers, tracks;
    };
    // With insert 0 the source replaces or merges; with insert 1 it adds buffers or tracks, and
    // the other dimension has to match. Appending a 2 x 1 source to a 2 x 2 target gives 2 x 3,
    // while a 1 x 1 source is refused with -4. An empty target takes the source's shape, so 2 x 2
    // into 1 x 0 gives 2 buffers, not 3.
    const Case cases[] = {
        {"replace cell", 2, 2, 1, 1, 1, "s", 1, 1, 0, 0, 2, 2},
        {"merge by name", 2, 2, 1, 2, 1, "t", 0, -1, 0, 0, 2, 2},
        {"merge new names", 2, 2, 1, 1, 1, "s", 5, -1, 0, 0, 2, 3},
        {"take all", 2, 2, 3, 1, 1, "s", -1, -1, 0, 0, 3, 1},
        {"no buffer, index", 2, 2, 1, 1, 1, "s", -1, 0, 0, -2, 2, 2},
        {"insert buffers", 2, 2, 1, 2, 1, "s", 0, -1, 1, 0, 3, 2},
        {"insert buffers, misfit", 2, 2, 1, 3, 1, "s", 0, -1, 1, -4, 2, 2},
        {"append tracks", 2, 2, 2, 1, 1, "s", -1, 0, 1, 0, 2, 3},
        {"append tracks, misfit", 2, 2, 1, 1, 1, "s", -1, 0, 1, -4, 2, 2},
        {"insert both", 2, 2, 1, 2, 1, "s", 0, 0, 1, -2, 2, 2},
        {"auto: same kind", 2, 3, 1, 3, 1, "s", -1, -1, 1, 0, 3, 3},
        {"auto: count differs", 2, 2, 2, 1, 1, "s", -1, -1, 1, 0, 2, 3},
        {"auto: kind differs, names", 1, 2, 1, 2, 3, "t", -1, -1, 1, 0, 1, 2},
        {"auto: count differs, misfit", 2, 2, 1, 1, 1, "s", -1, -1, 1, -4, 2, 2},
        {"into empty target", 1, 0, 2, 2, 1, "s", 0, -1, 1, 0, 2, 2},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        VostContainerSt* target = grid(k.targetBuffers, k.targetTracks);
        VostContainerSt* source =
            grid(k.sourceBuffers, k.sourceTracks, k.sourceColumns, k.sourcePrefix);
        // Fetched before the call, because a successful transfer empties the source and the track
        // could no longer be looked up there.
        VostTrackSt* first = vostContainer_getTrackByIndex(source, 0, 0);
        EXPECT_EQ(_vostContainer_transfer(target, source, k.buffer, k.index, k.insert), k.result);
        EXPECT_EQ(target->numBuffers, k.buffers);
        EXPECT_EQ(target->numTracks, k.tracks);
        expectGridAttached(target);
        if (k.result == 0)
        {
            EXPECT_EQ(source->numTracks, 0);
            // The source's first track now sits somewhere in the target.
            EXPECT_EQ(first->container, target);
        }
        else
            expectGridAttached(source);
        vostContainer_delete(source);
        vostContainer_delete(target);
    }
}

TEST(ContainerTransfer, InsertedBuffersKnowTheirIndex)
{
    VostContainerSt* target = grid(2, 2);
    VostContainerSt* source = grid(1, 2);
    vostContainer_setBufferName(source, 0, vostSymId("take"));
    // Both sides have two tracks of the same kind, so with buffer and index at -1 the source's one
    // buffer is appended as buffer 2.
    ASSERT_EQ(_vostContainer_transfer(target, source, -1, -1, 1), 0);
    ASSERT_EQ(target->numBuffers, 3);
    EXPECT_EQ(vostContainer_getTrackByIndex(target, 2, 1)->bufferIndex, 2);
    EXPECT_EQ(vostContainer_getBufferName(target, 2), vostSymId("take"));
    vostContainer_delete(source);
    vostContainer_delete(target);
}

TEST(ContainerCopy, CopiesAreIndependent)
{
    VostContainerSt* source = grid(2, 3);
    const VostValSt v = intVal(7);
    vostContainer_setBufferInfo(source, 1, vostSymId("k"), &v);
    // The list of column names is given its length first, so that column 0 exists when it is
    // named.
    vostContainer_setTrackNumMxColNames(source, 2, 1);
    vostContainer_setTrackMxColName(source, 2, 0, vostSymId("col"));
    VostContainerSt* copy = vostContainer_new();
    ASSERT_EQ(vostContainer_copy(copy, source), 1);
    expectGridAttached(copy);
    // EXPECT_EQ compares the pointers here, which works because vostSymId gives the same pointer
    // for equal text.
    EXPECT_EQ(vostContainer_getTrackName(copy, 2), vostSymId("t2"));
    EXPECT_EQ(vostContainer_getTrackMxColName(copy, 2, 0), vostSymId("col"));
    int value = 0;
    EXPECT_TRUE(vostContainer_getBufferInfoInt(copy, vostSymId("k"), &value, 1));
    EXPECT_EQ(value, 7);
    // Changes the copy's track and information, then reads the source again: shared tracks or a
    // shared table would show up there.
    vostTrack_append(vostContainer_getTrackByIndex(copy, 0, 0), 1);
    const VostValSt w = intVal(8);
    vostContainer_setBufferInfo(copy, 1, vostSymId("k"), &w);
    EXPECT_EQ(vostContainer_getTrackByIndex(source, 0, 0)->writtenSize, 0);
    EXPECT_TRUE(vostContainer_getBufferInfoInt(source, vostSymId("k"), &value, 1));
    EXPECT_EQ(value, 7);
    vostContainer_delete(source);
    vostContainer_delete(copy);

    VostContainerSt* three = grid(1, 3);
    VostContainerSt* part = grid(1, 1);
    // Five tracks are asked for from index 1, but only t1 and t2 remain in a container of three,
    // so the result is 2.
    EXPECT_EQ(vostContainer_copyTracks(part, three, 0, 1, 5), 2);
    EXPECT_EQ(part->numTracks, 2);
    EXPECT_EQ(vostContainer_getTrackName(part, 0), vostSymId("t1"));
    // Buffer 1 does not exist in a container with one buffer, so nothing is copied.
    EXPECT_EQ(vostContainer_copyTracks(part, three, 1, 0, 1), 0);
    vostContainer_delete(three);
    vostContainer_delete(part);
}
