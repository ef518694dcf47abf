/*
 * Exercises a track description from setup through reading to the track built from it. Tests write
 * its fields directly or append column names, then read them through getters that return 0 for an
 * unset value. Reading also leaves an asked flag in the description, which the check function
 * reports, so the order of reads and checks matters here.
 */
#include "trackdata/core/vost_track_description.h"

#include "test_values.h"

#include <gtest/gtest.h>

namespace
{
// Ties init and deinit to a scope. Copying is deleted because two holders of one record would both
// deinit it; the tests copy with vostTrackDescription_copy instead.
struct Description
{
    // EXPECT rather than ASSERT: a fatal assertion returns from its function, which a constructor
    // does not allow.
    Description() { EXPECT_EQ(vostTrackDescription_init(&d), 1); }
    ~Description() { vostTrackDescription_deinit(&d); }
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;
    VostTrackDescriptionSt d;
};

TEST(TrackDescription, FreshDescriptionMakesADefaultTrack)
{
    Description desc;
    VostTrackSt* t = vostTrack_createFromDescription(&desc.d);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mxRows, 1);
    EXPECT_EQ(t->mxCols, 1);
    EXPECT_EQ(t->maxSize, 128);
    EXPECT_EQ(t->timeTags, nullptr);
    EXPECT_DOUBLE_EQ(t->sampleRate, 1000.0);
    vostTrack_delete(t);
    // A null description is accepted and gives the default capacity too.
    VostTrackSt* fromNull = vostTrack_createFromDescription(nullptr);
    EXPECT_EQ(fromNull->maxSize, 128);
    vostTrack_delete(fromNull);
}

TEST(TrackDescription, GettersApplyTheShapeRules)
{
    struct Case
    {
        int maxSize, rows, cols;
        int getMax, getRows, getCols; // -1: not set
    };
    // A zero dimension beside a positive one reads as 1, so 0 by 4 becomes 1 by 4, while 0 by 0
    // stays. With rows at -1, a maximum of 10 reads as 128.
    const Case cases[] = {
        {-1, 0, 4, -1, 1, 4},
        {10, -1, 2, 128, -1, 2},
        {10, 0, 0, 10, 0, 0},
        {500, 3, 0, 500, 3, 1},
    };
    for (const Case& c : cases)
    {
        Description desc;
        desc.d.maxSize = c.maxSize;
        desc.d.mxRows = c.rows;
        desc.d.mxCols = c.cols;
        int value = -7;
        EXPECT_EQ(vostTrackDescription_getInt(&desc.d, VostPropMaxSize, &value),
                  c.getMax >= 0 ? 1 : 0);
        if (c.getMax >= 0)
        {
            EXPECT_EQ(value, c.getMax);
        }
        EXPECT_EQ(vostTrackDescription_getInt(&desc.d, VostPropMxRows, &value),
                  c.getRows >= 0 ? 1 : 0);
        if (c.getRows >= 0)
        {
            EXPECT_EQ(value, c.getRows);
        }
        EXPECT_EQ(vostTrackDescription_getInt(&desc.d, VostPropMxCols, &value), 1);
        EXPECT_EQ(value, c.getCols);
    }
    // Creation applies the same rule as the getters.
    Description desc;
    desc.d.mxRows = 0;
    desc.d.mxCols = 4;
    VostTrackSt* t = vostTrack_createFromDescription(&desc.d);
    EXPECT_EQ(t->mxRows, 1);
    EXPECT_EQ(t->mxCols, 4);
    vostTrack_delete(t);
}

TEST(TrackDescription, AskedAndCheck)
{
    Description desc;
    desc.d.maxSize = 500;
    int value = 0;
    // The read sets the flag checked next; its value is not needed.
    vostTrackDescription_getInt(&desc.d, VostPropMaxSize, &value);
    EXPECT_EQ(vostTrackDescription_check(&desc.d, VostPropMaxSize), 1);
    // Size was never read, yet passes while unset. Once set to 3 and still unread, it gives 0.
    EXPECT_EQ(vostTrackDescription_check(&desc.d, VostPropSize), 1);
    desc.d.size = 3;
    EXPECT_EQ(vostTrackDescription_check(&desc.d, VostPropSize), 0);
    EXPECT_EQ(vostTrackDescription_check(&desc.d, 16), 0);
    EXPECT_EQ(vostTrackDescription_check(nullptr, VostPropMaxSize), 0);

    // Zero means unset for property 12 but is a real value for property 13.
    desc.d.property12 = 0;
    desc.d.property13 = 0;
    EXPECT_EQ(vostTrackDescription_getSize(&desc.d, VostPropInt12), 0);
    EXPECT_EQ(vostTrackDescription_getSize(&desc.d, VostPropInt13), 1);
    EXPECT_EQ(vostTrackDescription_getInt(&desc.d, VostPropInt13, &value), 1);
    EXPECT_EQ(vostTrackDescription_getInt(nullptr, VostPropMaxSize, &value), 0);
    double rate = 0;
    EXPECT_EQ(vostTrackDescription_getFloat(&desc.d, VostPropSampleRate, &rate), 0);
    EXPECT_EQ(vostTrackDescription_check(&desc.d, VostPropSampleRate), 1);

    vostTrackDescription_reset(&desc.d);
    EXPECT_EQ(desc.d.maxSize, -1);
    EXPECT_EQ(desc.d.asked[VostPropMaxSize], 0);
}

TEST(TrackDescription, ColumnNamesGrowAndCopy)
{
    Description desc;
    for (int k = 0; k < 33; ++k)
        EXPECT_EQ(vostTrackDescription_appendMxColName(&desc.d, vostSymId("col")), k + 1);
    // Capacity 64 at 33 names leaves 31 free slots, so the appends below reach 64 without
    // allocating; the 65th must grow and returns 0.
    EXPECT_EQ(desc.d.mxColNamesCapacity, 64);
    void* names = nullptr;
    EXPECT_EQ(vostTrackDescription_getPtr(&desc.d, VostPropMxColNames, &names), 33);
    {
        AllocationFailure fail(0);
        for (int k = 33; k < 64; ++k)
            vostTrackDescription_appendMxColName(&desc.d, vostSymId("col"));
        EXPECT_EQ(vostTrackDescription_appendMxColName(&desc.d, vostSymId("dropped")), 0);
    }
    EXPECT_EQ(vostTrackDescription_getSize(&desc.d, VostPropMxColNames), 64)
        << "stored names are kept";

    const VostValSt one = intVal(1);
    const VostValSt key = symVal("gui");
    vostHash_insert(&desc.d.info, &key, &one);
    desc.d.trackName = vostSymId("vector");
    desc.d.timeTagged = 1;
    desc.d.endTime = 25.0;
    desc.d.size = 4;
    Description copy;
    vostTrackDescription_copy(&copy.d, &desc.d);
    EXPECT_EQ(copy.d.mxColNamesCount, 64);
    EXPECT_EQ(copy.d.info.count, 1);
    void* name = nullptr;
    EXPECT_EQ(vostTrackDescription_getPtr(&copy.d, VostPropTrackName, &name), 1);
    EXPECT_EQ(name, vostSymId("vector"));

    VostTrackSt* t = vostTrack_createFromDescription(&copy.d);
    EXPECT_NE(t->timeTags, nullptr);
    EXPECT_EQ(t->size, 4);
    EXPECT_DOUBLE_EQ(t->sampleOffset, 25.0);
    EXPECT_EQ(t->info.count, 1);
    // The four initial elements are not recorded as a change.
    EXPECT_EQ(t->changeStart, 0);
    EXPECT_EQ(t->changeCount, 0);
    EXPECT_EQ(vostTrackDescription_check(&copy.d, VostPropEndTime), 1);
    // Names were read from the source description only, before the copy.
    EXPECT_EQ(vostTrackDescription_check(&copy.d, VostPropMxColNames), 1)
        << "asked flags travel with a copy";
    EXPECT_EQ(vostTrackDescription_check(&copy.d, VostPropTrackName), 1);
    Description unread;
    vostTrackDescription_appendMxColName(&unread.d, vostSymId("hz"));
    EXPECT_EQ(vostTrackDescription_check(&unread.d, VostPropMxColNames), 0)
        << "column names are the importer's";
    vostTrack_delete(t);
}
} // namespace
