/*
 * Checks creation, reference counts, copies, time look-ups and edits of tracks, mostly by
 * comparing the results with tables of expected values. Small helpers build tracks whose element i
 * holds the value i, so that a list of values shows which elements survived and where they went.
 * The tracks are evenly sampled, with one element per millisecond by default, or carry a time tag
 * per element. They sit in no container, so vostTrack_changed settles their size but leaves the
 * change flags set; tests that look at exact flags call vostTrack_changedSilently first.
 */
#include "trackdata/core/vost_track.h"

#include "test_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
struct TrackDeleter
{
    void operator()(VostTrackSt* t) const { vostTrack_delete(t); }
};
using TrackPtr = std::unique_ptr<VostTrackSt, TrackDeleter>;

// A maxSize of 0 gives the smallest capacity, 128, if the track has vectors.
TrackPtr make(int maxSize, int rows, int cols, int nonNum = 0, int tagged = 0, int varRows = 0)
{
    return TrackPtr(vostTrack_createEmpty(maxSize, rows, cols, nonNum, tagged, varRows));
}

// A 1 x 1 track whose element i holds value i (sampled) or tag tags[i].
TrackPtr withTags(const std::vector<double>& tags)
{
    TrackPtr t = make(0, 1, 1, 0, 1);
    vostTrack_append(t.get(), static_cast<int>(tags.size()));
    for (size_t i = 0; i < tags.size(); ++i)
    {
        // Written directly and not through vostTrack_setTimeTag, which would limit each tag to its
        // neighbours. The tests need odd lists such as repeated tags or one that is no number.
        t->timeTags[i] = tags[i];
        vostTrack_setMatrixElement(t.get(), static_cast<int>(i), 0, 0, static_cast<float>(i));
    }
    vostTrack_changed(t.get());
    return t;
}

// With offset 0 and period 1, element i lies at time i, so times and indices are the same numbers
// in the tests below.
TrackPtr sampled(int n)
{
    TrackPtr t = make(0, 1, 1);
    vostTrack_append(t.get(), n);
    for (int i = 0; i < n; ++i)
        vostTrack_setMatrixElement(t.get(), i, 0, 0, static_cast<float>(i));
    vostTrack_changed(t.get());
    return t;
}

// Reads up to size and not writtenSize, so appended elements are missing until the track has been
// settled.
std::vector<float> values(const VostTrackSt* t)
{
    std::vector<float> v;
    for (int i = 0; i < t->size; ++i)
        v.push_back(vostTrack_getMatrixElement(t, i, 0, 0));
    return v;
}

std::vector<double> tags(const VostTrackSt* t)
{
    return std::vector<double>(t->timeTags, t->timeTags + t->size);
}

TEST(TrackCreate, ShapesFromArguments)
{
    struct Case
    {
        int maxSize, rows, cols, nonNum, tagged, varRows;
        int expectMax, expectRows, expectCols;
        bool matrix, timeTags, items;
    };
    // A capacity of 10 is raised to 128, and 200 stays. Zero rows mean no matrix, and the 5
    // columns are dropped too. Without any vector the capacity is 0.
    const Case cases[] = {
        {10, 2, 3, 0, 0, 0, 128, 2, 3, true, false, false},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, false, false, false},
        {200, 0, 5, 0, 1, 0, 200, 0, 0, false, true, false},
        {500, 1, 36, 1, 0, 1, 500, 1, 36, true, false, true},
    };
    for (const Case& c : cases)
    {
        TrackPtr t = make(c.maxSize, c.rows, c.cols, c.nonNum, c.tagged, c.varRows);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->maxSize, c.expectMax);
        EXPECT_EQ(t->mxRows, c.expectRows);
        EXPECT_EQ(t->mxCols, c.expectCols);
        EXPECT_EQ(t->mxData != nullptr, c.matrix);
        EXPECT_EQ(t->timeTags != nullptr, c.timeTags);
        EXPECT_EQ(t->nonNumItems != nullptr, c.items);
        EXPECT_EQ(t->size, 0);
        EXPECT_DOUBLE_EQ(t->sampleRate, 1000.0);
        EXPECT_DOUBLE_EQ(t->samplePeriod, 1.0);
        EXPECT_DOUBLE_EQ(t->sampleOffset, 0.0);
        EXPECT_EQ(t->bufferIndex, -1);
    }
}

// Each round lets a different number of allocations through. Creation may then return null or a
// complete track, but nothing in between.
TEST(TrackCreate, FailsCleanlyOnAllocationFailureAndHugeShapes)
{
    for (long allowed = 0; allowed < 8; ++allowed)
    {
        AllocationFailure fail(allowed);
        TrackPtr t = make(100, 4, 4, 1, 1, 1);
        if (t != nullptr)
        {
            // If a track comes back, it must have the row counts it was asked for.
            EXPECT_NE(t->mxVarRows, nullptr);
        }
    }
    // 2^30 x 2^16 x 2^16 values are 2^62 floats, or 2^64 bytes. That wraps to 0 in 64 bits, so the
    // size has to be checked before it is multiplied out.
    EXPECT_EQ(make(1 << 30, 1 << 16, 1 << 16), nullptr);
}

// Storage from 32 MiB on is asked to be backed by huge pages: around that size
// (and with ends off the 2 MiB grid) a new track must still read blank and
// keep what is written at its first and last elements.
TEST(TrackCreate, LargeStorageStartsBlankAndKeepsBothEnds)
{
    constexpr int kElementFloats = 64 * 4;
    // 256 floats take 1024 bytes, so 32 MiB hold exactly 32768 elements. The sizes tried are one
    // below, equal, one above, and 2047 above, which ends 1 KiB short of the next 2 MiB step.
    constexpr int kThresholdElements = (32 << 20) / (kElementFloats * 4);
    for (const int maxSize : {kThresholdElements - 1, kThresholdElements, kThresholdElements + 1,
                              kThresholdElements + 2047})
    {
        TrackPtr t = make(maxSize, 64, 4, 0, 1, 1);
        ASSERT_NE(t, nullptr) << maxSize;
        const int last = maxSize - 1;
        EXPECT_EQ(t->mxData[0], 0.0f) << maxSize;
        // The very last float of the matrix: row 63, column 3 of the last element.
        EXPECT_EQ(t->mxData[static_cast<size_t>(last) * kElementFloats + kElementFloats - 1], 0.0f)
            << maxSize;
        EXPECT_EQ(t->timeTags[last], 0.0) << maxSize;
        EXPECT_EQ(t->mxVarRows[last], 0) << maxSize;
        ASSERT_EQ(vostTrack_append(t.get(), maxSize), maxSize);
        vostTrack_setMatrixElement(t.get(), 0, 0, 0, 1.5f);
        vostTrack_setMatrixElement(t.get(), last, 63, 3, 2.5f);
        EXPECT_EQ(vostTrack_getMatrixElement(t.get(), 0, 0, 0), 1.5f) << maxSize;
        EXPECT_EQ(vostTrack_getMatrixElement(t.get(), last, 63, 3), 2.5f) << maxSize;
        // Looks at the middle too, which the two writes must not have touched.
        EXPECT_EQ(vostTrack_getMatrixElement(t.get(), last / 2, 31, 2), 0.0f) << maxSize;
    }
}

// A new track starts at 0 references. Two retains and two releases bring it back to 0, and that
// frees it.
TEST(TrackRefCount, LastReleaseFrees)
{
    VostTrackSt* t = vostTrack_createEmpty(0, 1, 1, 0, 0, 0);
    vostTrack_retain(t);
    vostTrack_retain(t);
    vostTrack_release(t);
    EXPECT_EQ(t->refCount, 1);
    vostTrack_release(t); // freed; the sanitizer build catches a leak or a double free
    VostTrackSt* fresh = vostTrack_createEmpty(0, 1, 1, 0, 0, 0);
    // A release without a retain takes the count to -1 and does not free the track, so it is still
    // readable and has to be deleted by hand.
    vostTrack_release(fresh);
    EXPECT_EQ(fresh->refCount, -1);
    vostTrack_delete(fresh);
}

TEST(TrackClone, KindsAndConversions)
{
    // Same columns, no tags and no items in both; only the rows (2 and 7) and the capacity differ.
    TrackPtr a = make(0, 2, 3), b = make(500, 7, 3);
    EXPECT_EQ(vostTrack_checkKind(a.get(), b.get()), 1) << "rows and capacity are not the kind";
    TrackPtr c = make(0, 2, 4), d = make(0, 2, 3, 0, 1);
    EXPECT_EQ(vostTrack_checkKind(a.get(), c.get()), 0);
    EXPECT_EQ(vostTrack_checkKind(a.get(), d.get()), 0);
    EXPECT_EQ(vostTrack_checkKind(a.get(), nullptr), 0);

    vostTrack_append(a.get(), 2);
    // The number encodes its place as 100 x element + 10 x row + column + 1. Element 1, row 1,
    // column 2 holds 113, and no written value is 0.
    for (int i = 0; i < 2; ++i)
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 3; ++col)
                vostTrack_setMatrixElement(a.get(), i, r, col,
                                           static_cast<float>(100 * i + 10 * r + col + 1));
    vostTrack_changed(a.get());
    vostTrack_setSampleRate(a.get(), 44100.0);

    TrackPtr wider(vostTrack_cloneModified(a.get(), a->maxSize, 1, 5, 0, 0, 0));
    ASSERT_NE(wider, nullptr);
    EXPECT_EQ(wider->size, 2);
    EXPECT_EQ(wider->mxRows, 1);
    // Row 0 of element 1: its three old columns, followed by two zero columns.
    const float expected[] = {101, 102, 103, 0, 0};
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(vostTrack_getMatrixElement(wider.get(), 1, 0, col), expected[col]);
    EXPECT_DOUBLE_EQ(wider->sampleRate, 44100.0);

    TrackPtr copy(vostTrack_clone(a.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->size, 2);
    EXPECT_EQ(vostTrack_getMatrixElement(copy.get(), 1, 1, 2), 113.0f);
    // A copy starts without references and outside a container.
    EXPECT_EQ(copy->refCount, 0);
    EXPECT_EQ(copy->bufferIndex, -1);

    TrackPtr empty(vostTrack_cloneEmpty(a.get()));
    EXPECT_EQ(empty->size, 0);
    EXPECT_EQ(empty->maxSize, a->maxSize);

    // Two labels per element: the clone keeps each element's first.
    TrackPtr labels = make(0, 0, 0, 1 | (2 << 16));
    // The type argument holds the type in its low 16 bits and the items per element above them: 1
    // | (2 << 16) is two labels each.
    EXPECT_EQ(labels->nonNumItemsPerElement, 2);
    vostTrack_append(labels.get(), 2);
    const char* items[] = {"a", "b", "c", "d"};
    for (int k = 0; k < 4; ++k)
        labels->nonNumItems[k] = const_cast<char*>(vostSymId(items[k]));
    vostTrack_changed(labels.get());
    TrackPtr single(vostTrack_clone(labels.get()));
    EXPECT_EQ(single->nonNumItemsPerElement, 1);
    EXPECT_EQ(single->nonNumItems[0], vostSymId("a"));
    // Element 0 has a and b, element 1 has c and d; keeping the first of each leaves a and c.
    EXPECT_EQ(single->nonNumItems[1], vostSymId("c"));
}

TEST(TrackClone, Segments)
{
    TrackPtr s = sampled(10);
    TrackPtr segment(vostTrack_cloneSegment(s.get(), 2.0, 3.0));
    // From 2.0 to 5.0 with both ends included, so a duration of 3 gives four elements.
    EXPECT_EQ(values(segment.get()), (std::vector<float>{2, 3, 4, 5}));

    TrackPtr t = withTags({0, 10, 20, 30});
    TrackPtr tagged(vostTrack_cloneSegment(t.get(), 5.0, 20.0));
    EXPECT_EQ(values(tagged.get()), (std::vector<float>{1, 2}));
    // The range runs from 5 to 25 and holds the tags 10 and 20; tags in the copy are counted from
    // its start, so they become 5 and 15.
    EXPECT_EQ(tags(tagged.get()), (std::vector<double>{5, 15}));

    // Adding this start and this duration would give a stop at 0 and keep only the first element.
    // The pair has to be understood as the whole track.
    TrackPtr whole(vostTrack_cloneSegment(t.get(), -DBL_MAX, DBL_MAX));
    EXPECT_EQ(whole->size, 4);
    // Starts after the last tag, 30, so the copy is empty but still a valid track.
    TrackPtr none(vostTrack_cloneSegment(t.get(), 31.0, 5.0));
    EXPECT_EQ(none->size, 0);
}

TEST(TrackTime, LookupsOnSampledTracks)
{
    TrackPtr t = sampled(10);
    struct Case
    {
        double time;
        int current, next, nearest;
    };
    // current is the last element at or before the time, or -1 before the first. next is the first
    // at or after it, and 10, one past the end, when there is none. nearest stays inside the track
    // and goes to the later one on a tie, as 2.5 to 3 shows.
    const Case cases[] = {
        {-1.0, -1, 0, 0}, {0.0, 0, 0, 0},  {2.5, 2, 3, 3},
        {9.0, 9, 9, 9},   {9.7, 9, 10, 9}, {50.0, 9, 10, 9},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vostTrack_getCurrentIndex(t.get(), -1, c.time), c.current) << c.time;
        EXPECT_EQ(vostTrack_getNextIndex(t.get(), -1, c.time), c.next) << c.time;
        EXPECT_EQ(vostTrack_getNearestIndex(t.get(), -1, c.time), c.nearest) << c.time;
    }
    double fraction = -1;
    EXPECT_EQ(vostTrack_getInterIndex(t.get(), -1, &fraction, 3.25), 3);
    EXPECT_NEAR(fraction, 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(vostTrack_getEndTime(t.get()), 9.0);
    // -1 stands for the last element here, and an index past the end is not found, whereas
    // clipping moves both kinds to the nearest end.
    EXPECT_EQ(vostTrack_checkIndex(t.get(), -1), 9);
    EXPECT_EQ(vostTrack_checkIndex(t.get(), 10), VostNotFound);
    EXPECT_EQ(vostTrack_clipIndex(t.get(), 99), 9);
    EXPECT_EQ(vostTrack_clipIndex(t.get(), -99), 0);
    TrackPtr empty = make(0, 1, 1);
    // With nothing to find, the index passed in comes back unchanged.
    EXPECT_EQ(vostTrack_getNearestIndex(empty.get(), 7, 3.0), 7);
    EXPECT_EQ(vostTrack_checkIndex(empty.get(), 0), VostNotFound);
}

TEST(TrackTime, LookupsOnTaggedTracksDoNotDependOnTheHint)
{
    TrackPtr t = withTags({0, 10, 20, 20, 30, 40});
    struct Case
    {
        double time;
        int current, next, nearest;
    };
    // Elements 2 and 3 share the tag 20. At that time current gives the later, 3, and next the
    // earlier, 2. At 12 the nearest is element 1, being 2 away and not 8.
    const Case cases[] = {
        {-5, -1, 0, 0}, {0, 0, 0, 0},  {5, 0, 1, 1},  {12, 1, 2, 1},
        {20, 3, 2, 3},  {39, 4, 5, 5}, {40, 5, 6, 5}, {99, 5, 6, 5},
    };
    // The hint only says where a search may start; -1 and 100 lie outside the six elements and
    // must not change an answer.
    for (const Case& c : cases)
        for (int hint : {-1, 0, 3, 5, 100})
        {
            EXPECT_EQ(vostTrack_getCurrentIndex(t.get(), hint, c.time), c.current) << c.time;
            EXPECT_EQ(vostTrack_getNextIndex(t.get(), hint, c.time), c.next) << c.time;
            EXPECT_EQ(vostTrack_getNearestIndex(t.get(), hint, c.time), c.nearest) << c.time;
        }
    TrackPtr two = withTags({0, 10});
    EXPECT_EQ(vostTrack_getNearestIndex(two.get(), -1, 5.0), 1) << "ties go to the later";
    double fraction = 0;
    EXPECT_EQ(vostTrack_getInterIndex(two.get(), -1, &fraction, 2.5), 0);
    EXPECT_DOUBLE_EQ(fraction, 0.25);
}

// Tags whose span exceeds the largest double (a valid file can hold such times)
// leave no proportional guess; every look-up still lands inside the track.
TEST(TrackTime, LookupsOnTagsSpanningMoreThanTheLargestDouble)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<double> tags;
        double time;
        int current, next, nearest, inter;
        double fraction;
    };
    // 1.5e308 - (-1.5e308) is beyond the largest double and becomes infinite, so a fraction from
    // the plain difference would be lost. At 1e308 the expected one is 2.5e308 / 3e308, about
    // 0.833.
    const Case cases[] = {
        {{-1.5e308, 1.5e308}, 1e308, 0, 1, 1, 0, 2.5 / 3.0},
        {{-1.5e308, 1.5e308}, 0.0, 0, 1, 1, 0, 0.5},
        {{-1.5e308, 1.5e308}, -1.5e308, 0, 0, 0, 0, 0.0},
        {{-1.5e308, 1.5e308}, 1.5e308, 1, 2, 1, 1, 0.0},
        {{-1e308, -1, 0, 1, 1e308}, -9e307, 0, 1, 0, 0, 0.1},
        // Exactly on an inner tag: that tag's element.
        {{-1e308, -1, 0, 1, 1e308}, -1.0, 1, 1, 1, 1, 0.0},
        {{-1e308, -1, 0, 1, 1e308}, 0.0, 2, 2, 2, 2, 0.0},
        {{-1e308, -1, 0, 1, 1e308}, 1.0, 3, 3, 3, 3, 0.0},
        {{-1e308, -1, 0, 1, 1e308}, 0.25, 2, 3, 2, 2, 0.25},
        {{-1e308, -1, 0, 1, 1e308}, 2e307, 3, 4, 3, 3, 0.2},
        {{-1e308, -1, 0, 1, 1e308}, DBL_MAX, 4, 5, 4, 4, 0.0},
        // A last tag that is no number gives no guess either.
        {{0, 10, nan}, 5.0, 0, 1, 1, 0, 0.5},
    };
    for (const Case& c : cases)
        for (int hint : {-1, 0, 1, 100})
        {
            SCOPED_TRACE(testing::Message() << c.tags.front() << " .. " << c.tags.back() << " at "
                                            << c.time << " hint " << hint);
            TrackPtr t = withTags(c.tags);
            EXPECT_EQ(vostTrack_getCurrentIndex(t.get(), hint, c.time), c.current);
            EXPECT_EQ(vostTrack_getNextIndex(t.get(), hint, c.time), c.next);
            EXPECT_EQ(vostTrack_getNearestIndex(t.get(), hint, c.time), c.nearest);
            double fraction = -1.0;
            // An exact hit gives that element with fraction 0, and so does a time past the last
            // tag.
            EXPECT_EQ(vostTrack_getInterIndex(t.get(), hint, &fraction, c.time), c.inter);
            EXPECT_NEAR(fraction, c.fraction, 1e-12);
        }
}

TEST(TrackSampleProperties, Minimums)
{
    TrackPtr t = make(0, 1, 1);
    vostTrack_setSampleRate(t.get(), 0.0);
    EXPECT_DOUBLE_EQ(t->sampleRate, vostTrackMinSampleRate);
    // At the lowest rate one period lasts longer than a day; periods are in milliseconds, and a
    // day has 86400000.
    EXPECT_GT(t->samplePeriod, 86400000.0);
    EXPECT_TRUE(t->changeFlags & VostTrackSamplePropertiesChanged);
    vostTrack_setSamplePeriod(t.get(), -1.0);
    EXPECT_DOUBLE_EQ(t->samplePeriod, vostTrackMinSamplePeriod);
    // This track is sampled, so its end follows from offset, period and size, and the call must
    // leave the offset alone.
    vostTrack_setEndTime(t.get(), 5.0);
    EXPECT_DOUBLE_EQ(t->sampleOffset, 0.0) << "end time is for tagged tracks";
    TrackPtr tagged = make(0, 1, 1, 0, 1);
    // The opposite case: a tagged track has no offset to set, and the refused call flags no
    // change.
    vostTrack_setSampleOffset(tagged.get(), 5.0);
    EXPECT_EQ(tagged->changeFlags, 0);
    // The end time may be set without any element; asking for the offset still gives 0.
    vostTrack_setEndTime(tagged.get(), 50.0);
    EXPECT_DOUBLE_EQ(vostTrack_getEndTime(tagged.get()), 50.0);
    EXPECT_DOUBLE_EQ(vostTrack_getSampleOffset(tagged.get()), 0.0);
}

TEST(TrackWrites, AppendInsertAndTheChangeRecord)
{
    TrackPtr t = make(0, 1, 1);
    vostTrack_append(t.get(), 126);
    vostTrack_changed(t.get());
    // 126 of 128 are taken, so two of the five fit.
    EXPECT_EQ(vostTrack_append(t.get(), 5), 2);
    EXPECT_EQ(t->size, 126);
    EXPECT_EQ(t->writtenSize, 128);
    // size still says 126, but the limit counts written elements, so no room is left.
    EXPECT_EQ(vostTrack_append(t.get(), 1), 0);

    TrackPtr tagged = withTags({1, 2});
    EXPECT_EQ(vostTrack_insert(tagged.get(), 0, 3, 10.0), 3);
    // The offset moves the elements behind the insert, 1 and 2 to 11 and 12, while the new ones
    // are tagged 0.
    EXPECT_EQ(tags(tagged.get()), (std::vector<double>{0, 0, 0, 11, 12}));
    EXPECT_EQ(values(tagged.get()), (std::vector<float>{0, 0, 0, 0, 1}));
    // Masked because the appended flag from withTags is still set.
    EXPECT_EQ(tagged->changeFlags & VostTrackElementsInserted, VostTrackElementsInserted);
    // A negative index appends: the change starts at 5, behind the five elements present.
    EXPECT_EQ(vostTrack_insert(tagged.get(), -1, 2, 0.0), 2);
    EXPECT_EQ(tagged->changeStart, 5);
    EXPECT_EQ(tagged->size, 5) << "an append waits for the notification";
}

TEST(TrackWrites, RemoveRunsThroughTheEnd)
{
    struct Case
    {
        int index, count;
        std::vector<float> left;
        int removed;
    };
    // A count running past the end is cut, and index 10, just behind the last element, removes
    // nothing. With a negative index the count is not shortened: -3 and 5 remove elements 0 to 4.
    // INT_MIN would overflow if it were subtracted from the size.
    const Case cases[] = {
        {5, 100, {0, 1, 2, 3, 4}, 5},
        {9, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1},
        {2, 3, {0, 1, 5, 6, 7, 8, 9}, 3},
        {0, 10, {}, 10},
        {10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
        {3, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
        // A negative index starts at the first element; the count is limited to
        // the elements there are.
        {-5, 100, {}, 10},
        {-3, 5, {5, 6, 7, 8, 9}, 5},
        {-1, 11, {}, 10},
        {INT_MIN, INT_MAX, {}, 10},
    };
    for (const Case& c : cases)
    {
        TrackPtr t = sampled(10);
        // A mark past the written elements, which no removal may touch.
        vostTrack_setMatrixElement(t.get(), 10, 0, 0, 42.0f);
        EXPECT_EQ(vostTrack_remove(t.get(), c.index, c.count, 0.0), c.removed) << c.index;
        EXPECT_EQ(values(t.get()), c.left) << c.index << " " << c.count;
        EXPECT_EQ(vostTrack_getMatrixElement(t.get(), 10, 0, 0), 42.0f) << c.index;
        // Vacated elements are blank for the next append.
        if (c.removed > 0)
        {
            // Any removal from ten elements vacates slot 9, which lies past the new size but is
            // still within the capacity.
            EXPECT_EQ(vostTrack_getMatrixElement(t.get(), 9, 0, 0), 0.0f);
            // The record holds the index after it was raised to 0, not the one passed in.
            EXPECT_EQ(t->changeStart, std::max(c.index, 0)) << c.index;
            EXPECT_EQ(t->changeCount, c.removed) << c.index;
        }
    }
}

TEST(TrackWrites, TimeIntervalsAndRepeatedTimes)
{
    TrackPtr t = withTags({0, 0, 0, 5, 5, 7});
    // The first element of each run stays: the values 0, 3 and 5 remain, and three repeats go.
    EXPECT_EQ(vostTrack_removeRepeatedTimes(t.get()), 3);
    EXPECT_EQ(tags(t.get()), (std::vector<double>{0, 5, 7}));
    EXPECT_EQ(values(t.get()), (std::vector<float>{0, 3, 5}));
    EXPECT_TRUE(t->changeFlags & VostTrackElementsChanged);

    TrackPtr interval = withTags({0, 10, 20, 30, 40});
    EXPECT_EQ(vostTrack_removeTimeInterval(interval.get(), 10.0, 20.0), 2);
    // Tags 10 and 20 go, while 30, at the end of the interval, stays. What follows moves forward
    // by the duration, so 30 and 40 become 10 and 20.
    EXPECT_EQ(tags(interval.get()), (std::vector<double>{0, 10, 20}));

    TrackPtr s = sampled(10);
    // Here too the end is not included: 2, 3 and 4 go, and 5 stays.
    EXPECT_EQ(vostTrack_removeTimeInterval(s.get(), 2.0, 3.0), 3);
    EXPECT_EQ(values(s.get()), (std::vector<float>{0, 1, 5, 6, 7, 8, 9}));
}

TEST(TrackWrites, TimeIntervalRoundingToOneIndexRemovesThatElement)
{
    struct Case
    {
        const char* what;
        bool tagged;
        double time, duration;
        std::vector<float> left;
        std::vector<double> leftTags;
    };
    // Both ends of each interval lead to the same index, yet one element is removed. 2.6 and 2.9
    // both round to 3. From 15 to 17 there is no tag, so the following element, 20, goes, and 30
    // and 40 move back by 2 to 28 and 38.
    const Case cases[] = {
        {"sampled, both ends round to 3", false, 3.0, 0.2, {0, 1, 2, 4, 5, 6, 7, 8, 9}, {}},
        {"sampled, from below to just above", false, 2.6, 0.3, {0, 1, 2, 4, 5, 6, 7, 8, 9}, {}},
        {"sampled, no duration", false, 7.0, 0.0, {0, 1, 2, 3, 4, 5, 6, 8, 9}, {}},
        {"tagged, inside one gap", true, 15.0, 2.0, {0, 1, 3, 4}, {0, 10, 28, 38}},
        {"tagged, exactly on a tag", true, 10.0, 0.0, {0, 2, 3, 4}, {0, 20, 30, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TrackPtr t = c.tagged ? withTags({0, 10, 20, 30, 40}) : sampled(10);
        EXPECT_EQ(vostTrack_removeTimeInterval(t.get(), c.time, c.duration), 1);
        EXPECT_EQ(values(t.get()), c.left);
        if (c.tagged)
        {
            EXPECT_EQ(tags(t.get()), c.leftTags);
        }
    }
}

TEST(TrackWrites, BlankSpaceMoveSizeClear)
{
    TrackPtr tagged = withTags({0, 10, 20});
    vostTrack_insertBlankSpace(tagged.get(), 5.0, 100.0);
    // A tagged track needs no new elements for a gap: the tags after 5 just move by 100.
    EXPECT_EQ(tags(tagged.get()), (std::vector<double>{0, 110, 120}));

    TrackPtr s = sampled(4);
    // A sampled track has to fill the gap with elements, two blank ones for 2 ms, placed before
    // element 1.
    EXPECT_EQ(vostTrack_insertBlankSpace(s.get(), 1.0, 2.0), 2);
    EXPECT_EQ(values(s.get()), (std::vector<float>{0, 0, 0, 1, 2, 3}));

    TrackPtr m = sampled(6);
    EXPECT_EQ(vostTrack_move(m.get(), 0, 3, 2, 0.0), 2);
    // Elements 3 and 4 overwrite 0 and 1, and their old places are blanked. A move changes no size
    // and closes no gap.
    EXPECT_EQ(values(m.get()), (std::vector<float>{3, 4, 2, 0, 0, 5}));
    TrackPtr overlap = sampled(6);
    EXPECT_EQ(vostTrack_move(overlap.get(), 1, 0, 4, 0.0), 4);
    // The ranges overlap, so only slot 0, which is not also a target, is blanked.
    EXPECT_EQ(values(overlap.get()), (std::vector<float>{0, 0, 1, 2, 3, 5}));

    TrackPtr sized = sampled(3);
    // Limited to the capacity above and to 0 below.
    EXPECT_EQ(vostTrack_setSize(sized.get(), 1000), 128);
    EXPECT_EQ(vostTrack_setSize(sized.get(), -3), 0);
    EXPECT_EQ(sized->changeFlags & VostTrackElementsRemoved, VostTrackElementsRemoved);
    // The record shows the last change, the removal of the 128 elements.
    EXPECT_EQ(sized->changeCount, 128);
    TrackPtr cleared = sampled(3);
    EXPECT_EQ(vostTrack_clear(cleared.get()), 3);
    EXPECT_EQ(cleared->size, 0);
}

// Every vector of a moved element arrives whole, whichever way the ranges overlap.
TEST(TrackWrites, MovesKeepEveryMovedElement)
{
    struct Case
    {
        const char* what;
        int to, from, count;
        std::vector<float> after; // element values; 0 for a cleared source
    };
    // In the first case elements 3 to 6 go to 1 to 4, and only 5 and 6 are blanked, being sources
    // that are not targets. Copying in the wrong direction would overwrite elements before they
    // had been read, which is why both directions are tried.
    const Case cases[] = {
        {"toward the start, overlapping", 1, 3, 4, {0, 3, 4, 5, 6, 0, 0, 7}},
        {"toward the start by one", 2, 3, 5, {0, 1, 3, 4, 5, 6, 7, 0}},
        {"toward the end, overlapping", 3, 1, 4, {0, 0, 0, 1, 2, 3, 4, 7}},
        {"apart", 0, 5, 2, {5, 6, 2, 3, 4, 0, 0, 7}},
    };
    static const char* const labels[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TrackPtr t = make(0, 2, 1, 1, 1, 1);
        vostTrack_append(t.get(), 8);
        for (int i = 0; i < 8; ++i)
        {
            vostTrack_setMatrixElement(t.get(), i, 0, 0, static_cast<float>(i));
            // The second row gets other numbers than the first, so a move that carried only the
            // first row would be noticed.
            vostTrack_setMatrixElement(t.get(), i, 1, 0, static_cast<float>(10 * i));
            t->mxVarRows[i] = i % 2 + 1;
            t->timeTags[i] = 10.0 * i;
            vostTrack_setLabel(t.get(), i, labels[i]);
        }
        vostTrack_changed(t.get());
        EXPECT_EQ(vostTrack_move(t.get(), c.to, c.from, c.count, 0.0), c.count);
        EXPECT_EQ(values(t.get()), c.after);
        for (int k = 0; k < c.count; ++k)
        {
            const int at = c.to + k;
            const int was = c.from + k;
            EXPECT_EQ(vostTrack_getMatrixElement(t.get(), at, 1, 0), static_cast<float>(10 * was))
                << at;
            EXPECT_EQ(t->mxVarRows[at], was % 2 + 1) << at;
            EXPECT_EQ(t->timeTags[at], 10.0 * was) << at;
            // Compares addresses: the label is stored as the pointer that was given, and the move
            // carries it along.
            EXPECT_EQ(t->nonNumItems[at], labels[was]) << at;
        }
    }
}

TEST(TrackWrites, TimeTagsStayOrdered)
{
    struct Case
    {
        double requested, stored;
    };
    // Element 3 lies between the tags 20 and 40, so 50 is lowered to 40, 5 is raised to 20, and 25
    // is stored as it is.
    for (const Case& c : {Case{50, 40}, Case{5, 20}, Case{25, 25}})
    {
        TrackPtr t = withTags({0, 10, 20, 30, 40});
        vostTrack_setTimeTag(t.get(), 3, c.requested);
        EXPECT_DOUBLE_EQ(t->timeTags[3], c.stored);
    }
}

TEST(TrackWrites, SetSegmentFromSampledAndTaggedSources)
{
    TrackPtr dest = sampled(6);
    TrackPtr source = sampled(3);
    for (int i = 0; i < 3; ++i)
        vostTrack_setMatrixElement(source.get(), i, 0, 0, static_cast<float>(10 + i));
    // Offset -2 ms: two blank elements, then the source.
    EXPECT_EQ(vostTrack_setSegment(dest.get(), 1, 4, source.get(), 2.0), 2);
    // Four places from index 1 are written: two blank, then 10 and 11. The source's 12 no longer
    // fits, and element 5 is untouched. The result counts only the two copied elements.
    EXPECT_EQ(values(dest.get()), (std::vector<float>{0, 0, 0, 10, 11, 5}));

    TrackPtr tagged = withTags({0, 10});
    TrackPtr taggedSource = withTags({-5, 5, 15});
    // The source element tagged -5 is skipped; 5 and 15 are stored from index 1 as 105 and 115,
    // replacing the old tag 10.
    EXPECT_EQ(vostTrack_setSegment(tagged.get(), 1, 5, taggedSource.get(), 100.0), 2);
    EXPECT_EQ(tags(tagged.get()), (std::vector<double>{0, 105, 115}));
    TrackPtr otherKind = make(0, 1, 2);
    // The source has two columns and the destination one, so the kinds differ and the call gives
    // back the count it was passed.
    EXPECT_EQ(vostTrack_setSegment(dest.get(), 0, 7, otherKind.get(), 0.0), 7);
}

TEST(TrackClone, SegmentBoundaries)
{
    struct Case
    {
        const char* what;
        bool tagged;
        double start, duration;
        std::vector<float> values;
    };
    // The stop is start plus duration and belongs to the segment: 2 + 7 includes 9, and -5 + 5
    // still includes element 0. On tagged tracks a stop of 20 includes the tag 20, and -20 + 10
    // ends before the first tag.
    const Case cases[] = {
        {"sampled times map to exact indices", false, 2.0, 7.0, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"sampled start before the offset", false, -5.0, 6.0, {0, 1}},
        {"sampled stop at the offset", false, -5.0, 5.0, {0}},
        {"tagged start at the last tag keeps that element", true, 30.0, 5.0, {3}},
        {"tagged stop at a tag includes it", true, 0.0, 20.0, {0, 1, 2}},
        {"tagged stop before the first tag", true, -20.0, 10.0, {}},
    };
    for (const Case& c : cases)
    {
        TrackPtr source = c.tagged ? withTags({0, 10, 20, 30}) : sampled(20);
        TrackPtr segment(vostTrack_cloneSegment(source.get(), c.start, c.duration));
        ASSERT_NE(segment, nullptr) << c.what;
        EXPECT_EQ(values(segment.get()), c.values) << c.what;
    }
}

TEST(TrackClone, ModifiedCloneConvertsTiming)
{
    TrackPtr s = sampled(3);
    vostTrack_setSampleRate(s.get(), 500.0);
    vostTrack_setSampleOffset(s.get(), 5.0);
    TrackPtr tagged(vostTrack_cloneModified(s.get(), 128, 1, 1, 0, 1, 0));
    ASSERT_NE(tagged, nullptr);
    // 500 samples per second are 2 ms apart, so from offset 5 the elements become 5, 7 and 9.
    EXPECT_EQ(tags(tagged.get()), (std::vector<double>{5, 7, 9}));
    // On a tagged track this field holds the end time, not an offset.
    EXPECT_DOUBLE_EQ(tagged->sampleOffset, 9.0) << "stored end time";
    EXPECT_DOUBLE_EQ(tagged->samplePeriod, 2.0);

    TrackPtr t = withTags({4, 8});
    vostTrack_setEndTime(t.get(), 20.0);
    TrackPtr back(vostTrack_cloneModified(t.get(), 128, 2, 1, 0, 0, 0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->timeTags, nullptr);
    // The end time of 20 must not turn into an offset when the tags are dropped.
    EXPECT_DOUBLE_EQ(back->sampleOffset, 0.0);
    EXPECT_EQ(back->size, 2);
    EXPECT_EQ(vostTrack_getMatrixElement(back.get(), 1, 0, 0), 1.0f);
    EXPECT_EQ(vostTrack_getMatrixElement(back.get(), 1, 1, 0), 0.0f) << "added row is zero";
    EXPECT_TRUE(back->changeFlags & VostTrackSamplePropertiesChanged);
}

TEST(TrackTime, InterIndexOnEmptyTracks)
{
    struct Case
    {
        bool tagged;
        double time;
        int index;
        bool fractionSet;
    };
    // An empty sampled track still computes an answer: -1 for a later time, 0 for an earlier one,
    // with fraction 0. An empty tagged track returns the hint.
    for (const Case& c :
         {Case{false, 5.0, -1, true}, Case{false, -5.0, 0, true}, Case{true, 5.0, 7, false}})
    {
        TrackPtr t = make(0, 1, 1, 0, c.tagged ? 1 : 0);
        // 42 is no possible fraction, so finding it afterwards proves that nothing was written.
        double fraction = 42.0;
        EXPECT_EQ(vostTrack_getInterIndex(t.get(), 7, &fraction, c.time), c.index) << c.time;
        EXPECT_EQ(fraction, c.fractionSet ? 0.0 : 42.0) << c.time;
    }
}

TEST(TrackWrites, BlankSpaceLeavesOneFreeElement)
{
    struct Case
    {
        int size;
        double time, duration;
        int inserted, changeStart, flags;
    };
    const int both = VostTrackElementsInserted | VostTrackElementsAppended;
    // Of the two free elements at size 126 only one is used, and at 127 none. A time after the
    // end, or before the start, adds the blank elements at the end and sets both flags.
    const Case cases[] = {
        {126, 1.0, 5.0, 1, 1, VostTrackElementsInserted},
        {127, 1.0, 5.0, 0, 0, 0},
        {4, 10.0, 2.0, 2, 4, both},
        {4, -3.0, 2.0, 2, 4, both},
    };
    for (const Case& c : cases)
    {
        TrackPtr t = sampled(c.size);
        // Removes the appended flag left by the helper; otherwise the flags could not be compared
        // exactly.
        vostTrack_changedSilently(t.get());
        EXPECT_EQ(vostTrack_insertBlankSpace(t.get(), c.time, c.duration), c.inserted) << c.size;
        // Blank elements added at the end are counted in writtenSize first, so size would not show
        // them here.
        EXPECT_EQ(t->writtenSize, c.size + c.inserted) << c.size;
        EXPECT_EQ(t->changeFlags, c.flags) << c.size;
        if (c.inserted > 0)
        {
            EXPECT_EQ(t->changeStart, c.changeStart) << c.size;
            EXPECT_EQ(t->changeCount, c.inserted) << c.size;
        }
    }
}

TEST(TrackWrites, MoveWithTimeOffsetClampsBetweenNeighbours)
{
    struct Case
    {
        int to, from;
        double offset;
        std::vector<double> tags;
        std::vector<float> values;
    };
    // Moving tag 0 by 100 to slot 4 is limited to 50, the tag behind it. 40 - 25 = 15 fits between
    // 0 and 20, and the vacated slot 4 takes 30 from its predecessor. With offset 0 no tag is
    // adjusted, so 40 stands before 20 and also remains in slot 4.
    const Case cases[] = {
        {4, 0, 100.0, {0, 10, 20, 30, 50, 50}, {0, 1, 2, 3, 0, 5}},
        {1, 4, -25.0, {0, 15, 20, 30, 30, 50}, {0, 4, 2, 3, 0, 5}},
        {1, 4, 0.0, {0, 40, 20, 30, 40, 50}, {0, 4, 2, 3, 0, 5}},
    };
    for (const Case& c : cases)
    {
        TrackPtr t = withTags({0, 10, 20, 30, 40, 50});
        vostTrack_changedSilently(t.get());
        EXPECT_EQ(vostTrack_move(t.get(), c.to, c.from, 1, c.offset), 1);
        EXPECT_EQ(tags(t.get()), c.tags) << c.offset;
        EXPECT_EQ(values(t.get()), c.values) << c.offset;
        EXPECT_EQ(t->changeFlags, 0) << "a move records nothing";
    }
}

TEST(TrackWrites, SetSegmentCopiesAnElementTaggedZero)
{
    struct Case
    {
        std::vector<double> source;
        int copied;
        std::vector<double> tags;
    };
    // Only elements with negative tags are skipped; one tagged exactly 0 is copied and becomes
    // 100. With -5 and -1 nothing is left to copy, and the destination keeps its single element.
    const Case cases[] = {
        {{0}, 1, {0, 100}},
        {{-5, 0}, 1, {0, 100}},
        {{-5, -1}, 0, {0}},
        {{0, 5}, 2, {0, 100, 105}},
    };
    for (const Case& c : cases)
    {
        TrackPtr dest = withTags({0});
        TrackPtr source = withTags(c.source);
        // Index 1 is just behind the only element, so a copied element makes the track grow.
        EXPECT_EQ(vostTrack_setSegment(dest.get(), 1, 5, source.get(), 100.0), c.copied);
        EXPECT_EQ(tags(dest.get()), c.tags);
    }
}

TEST(TrackMatrix, VariableRows)
{
    TrackPtr t = make(0, 4, 2, 0, 0, 1);
    vostTrack_append(t.get(), 1);
    // Written while row 1 is not yet counted; raising the count below must blank it, so that no
    // old value shows up in a newly counted row.
    vostTrack_setMatrixElement(t.get(), 0, 1, 1, 5.0f);
    int* rows = vostTrack_assureMatrixRows(t.get(), 0, 2, 1);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[0], 2);
    EXPECT_EQ(vostTrack_getMatrixElement(t.get(), 0, 1, 1), 0.0f);
    vostTrack_assureMatrixRows(t.get(), 0, 1, 1);
    // rows points at the track's own counter, so reading it again shows what the second call did.
    EXPECT_EQ(rows[0], 2) << "never lowered";
    TrackPtr fixed = make(0, 4, 2);
    EXPECT_EQ(vostTrack_assureMatrixRows(fixed.get(), 0, 2, 1), nullptr);
    _vostTrack_allocMatrixVarRows(fixed.get());
    ASSERT_NE(fixed->mxVarRows, nullptr);
    // A track that gets row counts later has them set to its fixed 4 rows for the whole capacity,
    // including elements not yet written.
    EXPECT_EQ(fixed->mxVarRows[127], 4);
    TrackPtr none = make(0, 0, 0, 1);
    // Without a matrix there is no place to write to, and the call reports that with null.
    EXPECT_EQ(vostTrack_setMatrixElement(none.get(), 0, 0, 0, 1.0f), nullptr);
}
} // namespace
