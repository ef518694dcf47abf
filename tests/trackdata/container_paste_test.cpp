/*
 * Pastes a stretch of one track over a stretch of another and compares the resulting elements,
 * offsets and time tags. The helpers build sampled or time-tagged tracks of single values, and the
 * fixture supplies an empty target and source container for each test. A paste takes out the
 * elements of the target span, puts in the chosen part of the clip and shifts what follows by the
 * difference in length. The clip stays with the caller, which deletes it afterwards. Because a
 * paste may put another track into the cell, tests look the track up again through targetTrack.
 * Refused pastes return 0 and leave the target's values alone.
 */
#include "trackdata/core/vost_container.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A sampled one-value track at 1000 Hz whose element i holds first + i.
VostTrackSt* sampled(int size, int maxSize, float first)
{
    // size must not exceed maxSize, since the loop below writes size values straight into mxData.
    // At 1000 Hz one element lasts 1 ms, so times in the tests read as element indices when the
    // offset is 0.
    VostTrackSt* t = vostTrack_createEmpty(maxSize, 1, 1, 0, 0, 0);
    vostTrack_setSampleRate(t, 1000.0);
    vostTrack_append(t, size);
    for (int i = 0; i < size; ++i)
        t->mxData[i] = first + static_cast<float>(i);
    vostTrack_changed(t);
    return t;
}

VostTrackSt* tagged(const std::vector<double>& tags, const std::vector<float>& values)
{
    // The fifth argument asks for time tags, which makes this a different kind of track from the
    // sampled one. Both vectors need the same length, at most 16.
    VostTrackSt* t = vostTrack_createEmpty(16, 1, 1, 0, 1, 0);
    vostTrack_append(t, static_cast<int>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i)
    {
        t->timeTags[i] = tags[i];
        t->mxData[i] = values[i];
    }
    vostTrack_changed(t);
    return t;
}

std::vector<float> valuesOf(const VostTrackSt* t)
{
    // Reads size floats, which is right only for tracks with one value per element.
    return std::vector<float>(t->mxData, t->mxData + t->size);
}

struct Containers : ::testing::Test
{
    void SetUp() override
    {
        target = vostContainer_new();
        source = vostContainer_new();
    }
    void TearDown() override
    {
        vostContainer_delete(target);
        vostContainer_delete(source);
    }
    VostTrackSt* targetTrack(int buffer = 0, int index = 0) const
    {
        return vostContainer_getTrackByIndex(target, buffer, index);
    }
    VostContainerSt* target = nullptr;
    VostContainerSt* source = nullptr;
};
} // namespace

TEST_F(Containers, PasteIntoSampledTrackGrowsItByReplacement)
{
    // 100 ms of source over the first 50 ms of 200 elements: 50 more elements,
    // more than the track holds, so a bigger clone takes the cell.
    ASSERT_EQ(vostContainer_addTrack(target, 0, sampled(200, 200, 0.0f), vostSymId("a")), 0);
    VostTrackSt* clip = sampled(100, 100, 1000.0f);
    VostTrackSt* old = targetTrack();
    // Keeps the replaced track alive, so that its detached state can be read after the paste; the
    // release further down gives this reference up.
    vostTrack_retain(old);

    EXPECT_EQ(vostContainer_pasteTrackSegment(target, 0, 0, clip, 1, 0.0, 50.0, 0.0, 100.0), 250);
    VostTrackSt* now = targetTrack();
    EXPECT_NE(now, old);
    EXPECT_EQ(old->bufferIndex, -1);
    EXPECT_EQ(now->maxSize, 250);
    ASSERT_EQ(now->size, 250);
    for (int i = 0; i < 100; ++i)
        EXPECT_FLOAT_EQ(now->mxData[i], 1000.0f + static_cast<float>(i)) << i;
    // Element 100 is the first one behind the replaced span and held 50, hence i - 50; the last
    // one, 249, holds 199.
    for (int i = 100; i < 250; ++i)
        EXPECT_FLOAT_EQ(now->mxData[i], static_cast<float>(i - 50)) << i;
    EXPECT_DOUBLE_EQ(now->sampleOffset, 0.0);
    vostTrack_release(old);
    vostTrack_delete(clip);
}

TEST_F(Containers, PasteIntoSampledTrackCases)
{
    // Target: 10 elements 0..9 at 1000 Hz from offset 0; source clip 100, 101.
    struct Case
    {
        const char* what;
        double time, duration;
        int durationFlag;
        double sourceDuration;
        std::vector<float> expected;
    };
    // In the second case four elements, 3 to 6, make way for two, so 7 follows 101 and the track
    // shrinks to 8. In the third the flag is 0 and the source duration 0, yet both clip elements
    // arrive in place of element 8. In the last the end is at 10 and the paste at 12, so two zeros
    // fill the gap.
    const Case cases[] = {
        {"inside, same length", 3.0, 2.0, 1, 2.0, {0, 1, 2, 100, 101, 5, 6, 7, 8, 9}},
        {"inside, shorter span", 3.0, 4.0, 1, 2.0, {0, 1, 2, 100, 101, 7, 8, 9}},
        {"whole source without duration", 8.0, 1.0, 0, 0.0, {0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 9}},
        {"past the end leaves a gap",
         12.0,
         0.0,
         1,
         2.0,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 100, 101}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // Each case starts from a fresh 0..9 track. Its room of 32 is more than the longest
        // expected result, 14 elements.
        vostContainer_removeAllTracks(target);
        vostContainer_addTrack(target, 0, sampled(10, 32, 0.0f), vostSymId("a"));
        VostTrackSt* clip = sampled(2, 2, 100.0f);
        vostContainer_pasteTrackSegment(target, 0, 0, clip, k.durationFlag, k.time, k.duration, 0.0,
                                        k.sourceDuration);
        EXPECT_EQ(valuesOf(targetTrack()), k.expected);
        vostTrack_delete(clip);
    }
}

TEST_F(Containers, PasteBeforeTheOffsetMovesTheOffset)
{
    VostTrackSt* t = sampled(4, 16, 0.0f);
    vostTrack_setSampleOffset(t, 10.0);
    vostContainer_addTrack(target, 0, t, vostSymId("a"));
    VostTrackSt* clip = sampled(2, 2, 100.0f);
    // The paste begins 2 ms ahead of the offset, so two zero elements first cover 8 and 9 ms. The
    // span of 0 ms removes nothing, so the two clip elements are inserted in front of those zeros:
    // 2 + 2 + 4 gives 8 elements.
    vostContainer_pasteTrackSegment(target, 0, 0, clip, 1, 8.0, 0.0, 0.0, 2.0);
    EXPECT_EQ(valuesOf(targetTrack()), (std::vector<float>{100, 101, 0, 0, 0, 1, 2, 3}));
    EXPECT_DOUBLE_EQ(targetTrack()->sampleOffset, 8.0);
    vostTrack_delete(clip);
}

TEST_F(Containers, PasteIntoTimeTaggedTrack)
{
    // The span 10..30 ms (three elements) becomes a 5 ms clip of two; the
    // later element moves back by 15 ms.
    vostContainer_addTrack(target, 0, tagged({0, 10, 20, 30, 40}, {0, 1, 2, 3, 4}), vostSymId("a"));
    VostTrackSt* clip = tagged({0, 5}, {100, 101});
    vostContainer_pasteTrackSegment(target, 0, 0, clip, 1, 10.0, 20.0, 0.0, 5.0);
    const VostTrackSt* t = targetTrack();
    EXPECT_EQ(valuesOf(t), (std::vector<float>{0, 100, 101, 4}));
    EXPECT_EQ(std::vector<double>(t->timeTags, t->timeTags + t->size),
              (std::vector<double>{0, 10, 15, 25}));

    // Longer than the span: elements are inserted, the later ones move on.
    vostContainer_pasteTrackSegment(target, 0, 0, clip, 1, 10.0, 0.0, 0.0, 5.0);
    EXPECT_EQ(valuesOf(t), (std::vector<float>{0, 100, 101, 101, 4}));
    EXPECT_EQ(std::vector<double>(t->timeTags, t->timeTags + t->size),
              (std::vector<double>{0, 10, 15, 20, 30}));
    vostTrack_delete(clip);
}

TEST_F(Containers, PasteOfAOneElementClipTaggedZero)
{
    // A segment clone starts at tag 0; a clip of one element must arrive too.
    vostContainer_addTrack(target, 0, tagged({0, 10, 20}, {0, 1, 2}), vostSymId("a"));
    VostTrackSt* whole = tagged({0, 10, 20}, {7, 8, 9});
    VostTrackSt* clip = vostTrack_cloneSegment(whole, 10.0, 0.0);
    ASSERT_EQ(clip->size, 1);
    // The clip's only element replaces the one tagged 10, and as both lengths are 0 no later tag
    // moves.
    vostContainer_pasteTrackSegment(target, 0, 0, clip, 1, 10.0, 0.0, 0.0, 0.0);
    const VostTrackSt* t = targetTrack();
    EXPECT_EQ(valuesOf(t), (std::vector<float>{0, 8, 2}));
    EXPECT_EQ(std::vector<double>(t->timeTags, t->timeTags + t->size),
              (std::vector<double>{0, 10, 20}));
    vostTrack_delete(clip);
    vostTrack_delete(whole);
}

TEST_F(Containers, PasteRefusals)
{
    vostContainer_addTrack(target, 0, sampled(4, 8, 0.0f), vostSymId("a"));
    VostTrackSt* clip = sampled(2, 2, 100.0f);
    VostTrackSt* otherKind = tagged({0}, {1});
    struct Case
    {
        const char* what;
        int index;
        const VostTrackSt* source;
    };
    // The target track is sampled, so the time-tagged clip counts as another kind. The last entry
    // passes the target's own track as the source.
    const Case cases[] = {
        {"bad index", 1, clip},       {"negative index", -1, clip},      {"no source", 0, nullptr},
        {"other kind", 0, otherKind}, {"into itself", 0, targetTrack()},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(
            vostContainer_pasteTrackSegment(target, 0, k.index, k.source, 1, 0.0, 2.0, 0.0, 2.0), 0)
            << k.what;
        EXPECT_EQ(valuesOf(targetTrack()), (std::vector<float>{0, 1, 2, 3})) << k.what;
    }
    vostTrack_delete(clip);
    vostTrack_delete(otherKind);
}

TEST_F(Containers, PasteBufferSegment)
{
    for (VostContainerSt* c : {target, source})
    {
        const float first = c == target ? 0.0f : 100.0f;
        vostContainer_addTrack(c, 0, sampled(4, 8, first), vostSymId("a"));
        vostContainer_addTrack(c, 0, sampled(4, 8, first + 10.0f), vostSymId("b"));
    }
    // The result counts the tracks pasted, paired by index. Element 1 of each target track is
    // replaced by element 0 of its partner in the source.
    EXPECT_EQ(vostContainer_pasteBufferSegment(target, 0, source, 0, 1.0, 1.0, 0.0, 1.0), 2);
    EXPECT_EQ(valuesOf(targetTrack(0, 0)), (std::vector<float>{0, 100, 2, 3}));
    EXPECT_EQ(valuesOf(targetTrack(0, 1)), (std::vector<float>{10, 110, 12, 13}));

    // A buffer pasted into itself would read what it rewrites.
    EXPECT_EQ(vostContainer_pasteBufferSegment(target, 0, target, 0, 0.0, 1.0, 2.0, 1.0), 0);
    // A buffer index out of range is refused on either side, here 1 in the target and then -1 in
    // the source.
    EXPECT_EQ(vostContainer_pasteBufferSegment(target, 1, source, 0, 0.0, 1.0, 0.0, 1.0), 0);
    EXPECT_EQ(vostContainer_pasteBufferSegment(target, 0, source, -1, 0.0, 1.0, 0.0, 1.0), 0);
    // Adding under the existing name b replaces that track, so the second pair now differs in kind
    // while the first still matches.
    vostContainer_addTrack(source, 0, tagged({0}, {1}), vostSymId("b"));
    EXPECT_EQ(vostContainer_pasteBufferSegment(target, 0, source, 0, 0.0, 1.0, 0.0, 1.0), 0);
    // A third track makes the track counts differ as well.
    vostContainer_addTrack(source, 0, sampled(1, 1, 0.0f), vostSymId("c"));
    EXPECT_EQ(vostContainer_pasteBufferSegment(target, 0, source, 0, 0.0, 1.0, 0.0, 1.0), 0);
    // Track a matched its partner in the kind mismatch above, and a paste would have put 100 into
    // element 0. The 0 there shows that nothing is written unless all pairs fit.
    EXPECT_EQ(valuesOf(targetTrack(0, 0)), (std::vector<float>{0, 100, 2, 3}));
}
