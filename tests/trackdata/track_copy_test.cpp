// Copies that follow a track: after any writes and the notification that
// tells of them, an update shows exactly the track, copying only the front
// inserts where nothing else moved.
#include "trackdata/core/vost_track.h"

#include "test_values.h"
#include "trackdata/core/vost_result.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int Capacity = 200;
constexpr int Rows = 2;
constexpr int Cols = 3;

// A time-tagged label track with variable rows, listened to in a cell, as the
// box's tracks are.
struct Followed
{
    VostTrackSt* t = vostTrack_createEmpty(Capacity, Rows, Cols, VostNonNumLabel, 1, 1);
    VostTrackCopySt copy{};
    int serial = 0;

    Followed()
    {
        t->bufferIndex = 0;
        t->trackIndex = 0;
        vostTrack_addListener(t, this, [](void*, VostTrackSt*, int, int, int) {});
        vostTrackCopy_init(&copy);
    }
    ~Followed()
    {
        vostTrackCopy_free(&copy);
        vostTrack_delete(t);
    }

    // Element i written in place with values of its own.
    void write(int i)
    {
        ++serial;
        for (int v = 0; v < Rows * Cols; ++v)
            t->mxData[i * Rows * Cols + v] = static_cast<float>(serial * 100 + v);
        t->mxVarRows[i] = serial % (Rows + 1);
        t->timeTags[i] = i > 0 ? t->timeTags[i - 1] : -1000.0 + serial;
        t->nonNumItems[i] = const_cast<char*>(vostSymId(("e" + std::to_string(serial)).c_str()));
    }
    // n elements in front, written, as the box's history takes its spectra.
    void pushFront(int n)
    {
        const int added = vostTrack_insert(t, 0, n, 0.0);
        for (int i = 0; i < added; ++i)
            write(i);
        vostTrack_changed(t);
    }
    void fill(int n)
    {
        vostTrack_append(t, n);
        for (int i = 0; i < n; ++i)
            write(i);
        vostTrack_changed(t);
    }
    int update() { return vostTrackCopy_update(&copy, t); }
};

// The copy shows the track: its fields, and its elements from vectors of its own.
void expectShows(const VostTrackCopySt& copy, const VostTrackSt* t)
{
    const VostTrackSt& c = copy.track;
    ASSERT_EQ(c.size, t->size);
    EXPECT_EQ(c.maxSize, t->maxSize);
    EXPECT_EQ(c.sampleRate, t->sampleRate);
    EXPECT_EQ(c.sampleOffset, t->sampleOffset);
    EXPECT_EQ(c.ownsVectors, 0);
    EXPECT_EQ(c.listeners, nullptr);
    EXPECT_NE(c.mxData, t->mxData);
    const int values = t->mxRows * t->mxCols;
    for (int i = 0; i < t->size; ++i)
    {
        for (int v = 0; v < values; ++v)
            ASSERT_EQ(c.mxData[i * values + v], t->mxData[i * values + v]) << i << "," << v;
        ASSERT_EQ(c.mxVarRows[i], t->mxVarRows[i]) << i;
        ASSERT_EQ(c.timeTags[i], t->timeTags[i]) << i;
        ASSERT_EQ(c.nonNumItems[i], t->nonNumItems[i]) << i;
    }
}

struct Step
{
    const char* name;
    std::function<void(Followed&)> write;
    int expected; // 1: the front inserts only, 0: whole
};

} // namespace

TEST(TrackCopy, EachWriteIsCopiedInPartOrWhole)
{
    const Step steps[] = {
        {"front insert, as a history takes a spectrum", [](Followed& f) { f.pushFront(1); }, 1},
        {"several front inserts between two updates",
         [](Followed& f)
         {
             for (int k = 0; k < 7; ++k)
                 f.pushFront(k % 3 + 1);
         },
         1},
        {"a full history drops its oldest as it takes the newest",
         [](Followed& f)
         {
             vostTrack_remove(f.t, f.t->size - 1, 1, 0.0);
             f.pushFront(1);
         },
         1},
        {"removal at the end", [](Followed& f)
         {
             vostTrack_remove(f.t, f.t->size - 3, 3, 0.0);
             vostTrack_changed(f.t);
         },
         1},
        {"shrinking", [](Followed& f)
         {
             vostTrack_setSize(f.t, f.t->size - 2);
             vostTrack_changed(f.t);
         },
         1},
        {"insert in the middle",
         [](Followed& f)
         {
             vostTrack_insert(f.t, 5, 2, 0.0);
             f.write(5);
             f.write(6);
             vostTrack_changed(f.t);
         },
         0},
        {"front insert that shifts the later tags",
         [](Followed& f)
         {
             vostTrack_insert(f.t, 0, 1, 2.5);
             f.write(0);
             vostTrack_changed(f.t);
         },
         0},
        {"removal before the end", [](Followed& f)
         {
             vostTrack_remove(f.t, 3, 2, 0.0);
             vostTrack_changed(f.t);
         },
         0},
        {"append", [](Followed& f)
         {
             vostTrack_append(f.t, 2);
             f.write(f.t->writtenSize - 1);
             vostTrack_changed(f.t);
         },
         0},
        {"move", [](Followed& f)
         {
             vostTrack_move(f.t, 2, 8, 3, 0.0);
             vostTrack_changed(f.t);
         },
         0},
        {"an old element written in place", [](Followed& f)
         {
             f.write(f.t->size / 2);
             vostTrack_changed(f.t);
         },
         0},
        {"a matrix element, told as changed elements",
         [](Followed& f)
         {
             vostTrack_setMatrixElement(f.t, 4, 1, 2, -7.0f);
             vostTrack_changedElements(f.t, 4, 1);
         },
         0},
        {"a label set and told silently", [](Followed& f)
         {
             vostTrack_setLabel(f.t, 2, vostSymId("relabelled"));
             vostTrack_changedSilently(f.t);
         },
         0},
        // A tagged track is rewritten as emptied, then grown from nothing.
        {"rewrite", [](Followed& f)
         {
             vostTrack_rewrite(f.t, 30);
             for (int i = 0; i < 30; ++i)
                 f.write(i);
             vostTrack_changed(f.t);
         },
         1},
        // Fields of the record, which every update copies.
        {"sample rate and information", [](Followed& f)
         {
             vostTrack_setSampleRate(f.t, 250.0);
             const VostValSt v = vostIntVal(3);
             vostTrack_setInfo(f.t, vostSymId("k"), &v);
             vostTrack_changed(f.t);
         },
         1},
        {"front inserts past the room in front of the copy",
         [](Followed& f) { f.pushFront(60); }, 0},
        {"clear", [](Followed& f)
         {
             vostTrack_clear(f.t);
             vostTrack_changed(f.t);
         },
         1},
        // Through the record, with no write function and no notification yet: the copy
        // holds nothing of the elements the counts now take in.
        {"counts raised through the record",
         [](Followed& f)
         {
             for (int i = f.t->size; i < f.t->size + 3; ++i)
                 f.write(i);
             f.t->size = f.t->writtenSize = f.t->size + 3;
         },
         0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        Followed f;
        f.fill(40);
        ASSERT_EQ(f.update(), 0) << "a first update copies the whole track";
        expectShows(f.copy, f.t);
        step.write(f);
        EXPECT_EQ(f.update(), step.expected);
        expectShows(f.copy, f.t);
        // And on from there.
        f.pushFront(2);
        EXPECT_EQ(f.update(), 1);
        expectShows(f.copy, f.t);
    }
}

TEST(TrackCopy, AnotherTrackIsCopiedWhole)
{
    Followed f;
    f.fill(20);
    ASSERT_EQ(f.update(), 0);
    Followed g;
    g.fill(10);
    EXPECT_EQ(vostTrackCopy_update(&f.copy, g.t), 0);
    expectShows(f.copy, g.t);
    // A track made where a freed one lay has a serial of its own.
    g.pushFront(1);
    g.t->serial = f.t->serial + 1000;
    EXPECT_EQ(vostTrackCopy_update(&f.copy, g.t), 0);
    expectShows(f.copy, g.t);
}

// A track made where a followed one was freed, of the same layout and given as many front
// inserts, is another track: wherever the allocator puts it, the copy is made to remember
// its address as the freed one's (a sanitizer's allocator never hands a block back soon).
TEST(TrackCopy, ATrackMadeWhereAFreedOneLayIsCopiedWhole)
{
    Followed f;
    f.fill(40);
    ASSERT_EQ(f.update(), 0);
    vostTrack_delete(f.t);
    f.t = vostTrack_createEmpty(Capacity, Rows, Cols, VostNonNumLabel, 1, 1);
    f.copy.source = f.t;
    f.fill(40);
    EXPECT_EQ(f.update(), 0);
    expectShows(f.copy, f.t);
}

// Front inserts and drops at the end over many times the track's capacity,
// with room made in front of the copy between updates as the panel does.
TEST(TrackCopy, AHistoryRunsOnFrontInsertsAndRoomMadeBetweenUpdates)
{
    std::mt19937 random(7);
    Followed f;
    f.fill(Capacity);
    ASSERT_EQ(f.update(), 0);
    int parts = 0;
    for (int frame = 0; frame < 400; ++frame)
    {
        SCOPED_TRACE(frame);
        const int lists = std::uniform_int_distribution<int>(0, 9)(random);
        for (int k = 0; k < lists; ++k)
        {
            vostTrack_remove(f.t, f.t->size - 1, 1, 0.0);
            f.pushFront(1);
        }
        parts += f.update() == 1 ? 1 : 0;
        expectShows(f.copy, f.t);
        vostTrackCopy_makeRoom(&f.copy);
        expectShows(f.copy, f.t);
    }
    EXPECT_EQ(parts, 400) << "every update copied the front inserts only";
}

TEST(TrackCopy, UpdatesInPartAllocateNothingAndAFailedOneShowsNoElements)
{
    Followed f;
    f.fill(50);
    ASSERT_EQ(f.update(), 0);
    f.pushFront(3);
    {
        const AllocationFailure none(0);
        EXPECT_EQ(f.update(), 1);
    }
    expectShows(f.copy, f.t);
    // A larger track needs larger vectors.
    VostTrackSt* large = vostTrack_createEmpty(Capacity * 4, Rows, Cols, VostNonNumLabel, 1, 1);
    vostTrack_append(large, 5);
    vostTrack_changedSilently(large);
    {
        const AllocationFailure none(0);
        EXPECT_EQ(vostTrackCopy_update(&f.copy, large), VostFailed);
    }
    EXPECT_EQ(f.copy.track.size, 0);
    EXPECT_EQ(f.copy.track.mxData, nullptr);
    EXPECT_EQ(vostTrackCopy_update(&f.copy, large), 0);
    expectShows(f.copy, large);
    vostTrack_delete(large);
}

// Every field of the track record reaches the copy, a field added later too:
// the copy's own vectors and the fields that keep it from freeing, growing or
// notifying are the only ones that differ.
TEST(TrackCopy, EveryFieldOfTheRecordIsCopied)
{
    struct Range
    {
        std::size_t offset, size;
    };
#define FIELD(name) Range{offsetof(VostTrackSt, name), sizeof(VostTrackSt::name)}
    // What the update reads to copy the elements: kept valid.
    const Range read[] = {FIELD(mxRows),       FIELD(mxCols),     FIELD(mxData),
                          FIELD(mxVarRows),    FIELD(nonNumType), FIELD(nonNumItems),
                          FIELD(nonNumItemsPerElement), FIELD(timeTags), FIELD(maxSize),
                          FIELD(size),         FIELD(ownsVectors), FIELD(serial),
                          FIELD(frontInserts), FIELD(edits)};
    // What the copy sets its own way.
    const Range own[] = {FIELD(mxData),    FIELD(mxVarRows), FIELD(timeTags),
                         FIELD(nonNumItems), FIELD(headRoom), FIELD(headReserve),
                         FIELD(ownsVectors), FIELD(listeners), FIELD(silent)};
#undef FIELD
    auto inside = [](std::size_t byte, const auto& ranges)
    {
        for (const Range& r : ranges)
            if (byte >= r.offset && byte < r.offset + r.size)
                return true;
        return false;
    };
    Followed f;
    f.fill(12);
    VostTrackSt kept;
    std::memcpy(&kept, f.t, sizeof kept);
    // Every other byte of the record, padding and fields yet to come included,
    // gets a value of its own.
    auto* bytes = reinterpret_cast<unsigned char*>(f.t);
    for (std::size_t b = 0; b < sizeof(VostTrackSt); ++b)
        if (!inside(b, read))
            bytes[b] = static_cast<unsigned char>(0x5A ^ (b * 7));
    ASSERT_EQ(f.update(), 0);
    const auto* copied = reinterpret_cast<const unsigned char*>(&f.copy.track);
    int differing = 0;
    for (std::size_t b = 0; b < sizeof(VostTrackSt); ++b)
        if (!inside(b, own) && copied[b] != bytes[b])
        {
            ++differing;
            ADD_FAILURE() << "byte " << b << " of the record was not copied";
        }
    EXPECT_EQ(differing, 0);
    std::memcpy(f.t, &kept, sizeof kept);
}

// The box's spectrum: a sampled track rewritten in place with every list.
TEST(TrackCopy, ASampledTrackRewrittenInPlaceIsCopiedWhole)
{
    VostTrackSt* t = vostTrack_createEmpty(64, 1, 1, 0, 0, 0);
    VostTrackCopySt copy;
    vostTrackCopy_init(&copy);
    for (int list = 0; list < 3; ++list)
    {
        vostTrack_rewrite(t, 40);
        for (int i = 0; i < 40; ++i)
            t->mxData[i] = static_cast<float>(list * 100 + i);
        vostTrack_changed(t);
        EXPECT_EQ(vostTrackCopy_update(&copy, t), 0);
        ASSERT_EQ(copy.track.size, 40);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(copy.track.mxData[i], t->mxData[i]) << list << "," << i;
    }
    vostTrackCopy_free(&copy);
    vostTrack_delete(t);
}

// Copies are also taken outside a paint, which makes no room after them: front inserts
// copied by several updates, then room made, keep their values (an empty track's first
// spectrum among them).
TEST(TrackCopy, RoomMadeAfterSeveralUpdatesKeepsTheirInserts)
{
    for (int start : {0, 1, 50})
        for (int updates : {1, 2, 3})
        {
            SCOPED_TRACE(std::to_string(start) + " elements, " + std::to_string(updates) +
                         " updates");
            Followed f;
            if (start > 0)
                f.fill(start);
            ASSERT_EQ(f.update(), 0);
            for (int u = 0; u < updates; ++u)
            {
                f.pushFront(1 + u);
                ASSERT_EQ(f.update(), 1);
            }
            vostTrackCopy_makeRoom(&f.copy);
            expectShows(f.copy, f.t);
            f.pushFront(2);
            ASSERT_EQ(f.update(), 1);
            vostTrackCopy_makeRoom(&f.copy);
            expectShows(f.copy, f.t);
        }
}

// Writes handed over by the thread that made them: a copy that takes a sampled history's
// front inserts and a spectrum's rewrite from what was handed over, making room when the
// free slots run out (its reader's room making, or the write itself), shows the tracks
// exactly as a copy updated from them does; a copy that cannot take them says so and
// stays as it was.
TEST(TrackCopy, WritesHandedOverShowTheTrackAsAnUpdateWould)
{
    constexpr int Bands = 5;
    VostTrackSt* history = vostTrack_createEmpty(40, 1, Bands, 0, 0, 0);
    VostTrackSt* spectrum = vostTrack_createEmpty(Bands, 1, 1, 0, 0, 0);
    VostTrackCopySt handed[2], updated[2];
    for (VostTrackCopySt* c : {handed, handed + 1, updated, updated + 1})
        vostTrackCopy_init(c);
    auto expectSame = [](const VostTrackCopySt& a, const VostTrackCopySt& b)
    {
        ASSERT_EQ(a.track.size, b.track.size);
        EXPECT_EQ(a.track.writtenSize, b.track.writtenSize);
        EXPECT_EQ(a.track.frontInserts, b.track.frontInserts);
        EXPECT_EQ(a.track.edits, b.track.edits);
        const int values = a.track.size * a.track.mxRows * a.track.mxCols;
        for (int i = 0; i < values; ++i)
            ASSERT_EQ(a.track.mxData[i], b.track.mxData[i]) << i;
    };
    ASSERT_EQ(vostTrackCopy_update(handed, history), 0);
    ASSERT_EQ(vostTrackCopy_update(handed + 1, spectrum), 0);
    float frame[Bands];
    for (int list = 0; list < 300; ++list)
    {
        SCOPED_TRACE(list);
        for (int b = 0; b < Bands; ++b)
            frame[b] = static_cast<float>(list * 10 + b);
        // The list road's writes: the spectrum rewritten, the history's oldest out when
        // full and the newest in at the front.
        vostTrack_rewrite(spectrum, Bands);
        std::memcpy(spectrum->mxData, frame, sizeof frame);
        vostTrack_changed(spectrum);
        if (history->size == history->maxSize)
            vostTrack_remove(history, history->size - 1, 1, 0.0);
        vostTrack_insert(history, 0, 1, 0.0);
        std::memcpy(history->mxData, frame, sizeof frame);
        vostTrack_changed(history);

        // Out of free slots in front: the copy's reader makes them, now and then.
        if (handed[0].room == 0 && list % 2 == 0)
            vostTrackCopy_makeRoom(handed);
        ASSERT_EQ(vostTrackCopy_takeWrites(handed, frame, 1, 1, history->size,
                                           history->frontInserts, history->edits),
                  1);
        ASSERT_EQ(vostTrackCopy_takeWrites(handed + 1, frame, Bands, 0, Bands,
                                           spectrum->frontInserts, spectrum->edits),
                  1);
        vostTrackCopy_update(updated, history);
        vostTrackCopy_update(updated + 1, spectrum);
        expectSame(handed[0], updated[0]);
        expectSame(handed[1], updated[1]);
    }
    // More new elements at the front than free slots there (a small track written whole,
    // the newest of several lists): what stays moves back first.
    for (const int count : {handed[0].room + 1, history->maxSize / 2, history->maxSize})
    {
        SCOPED_TRACE(count);
        std::vector<float> newest(static_cast<std::size_t>(count) * Bands);
        for (int e = 0; e < count; ++e)
        {
            if (history->size == history->maxSize)
                vostTrack_remove(history, history->size - 1, 1, 0.0);
            vostTrack_insert(history, 0, 1, 0.0);
            for (int b = 0; b < Bands; ++b)
                history->mxData[b] = static_cast<float>(1000 * count + 10 * e + b);
            vostTrack_changed(history);
        }
        std::copy(history->mxData, history->mxData + newest.size(), newest.begin());
        ASSERT_GT(count, handed[0].room);
        ASSERT_EQ(vostTrackCopy_takeWrites(handed, newest.data(), count, 1, history->size,
                                           history->frontInserts, history->edits),
                  1);
        vostTrackCopy_update(updated, history);
        expectSame(handed[0], updated[0]);
    }
    // More than the copy can take: refused, nothing changed.
    const VostTrackSt before = handed[0].track;
    const int room = handed[0].room;
    EXPECT_EQ(vostTrackCopy_takeWrites(handed, frame, history->size + 1, 1, history->size,
                                       history->frontInserts + history->size + 1, history->edits),
              0);
    const std::vector<float> many(static_cast<std::size_t>(handed[1].track.maxSize) + 1, 1.0f);
    EXPECT_EQ(vostTrackCopy_takeWrites(handed + 1, many.data(), static_cast<int>(many.size()), 0,
                                       static_cast<int>(many.size()), 0, 0),
              0);
    EXPECT_EQ(handed[0].room, room);
    EXPECT_EQ(std::memcmp(&before, &handed[0].track, sizeof before), 0);
    // A track with time tags, rows per element and items is not taken so.
    Followed tagged;
    tagged.fill(3);
    ASSERT_EQ(tagged.update(), 0);
    EXPECT_EQ(vostTrackCopy_takeWrites(&tagged.copy, frame, 1, 1, 4, 1, 0), 0);
    for (VostTrackCopySt* c : {handed, handed + 1, updated, updated + 1})
        vostTrackCopy_free(c);
    vostTrack_delete(history);
    vostTrack_delete(spectrum);
}
