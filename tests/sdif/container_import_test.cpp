#include "container_test_support.h"

#include "testing/memory/address_space.h"
#include "testing/process/child_process.h"
#include "testing/sdif/heavy_files.h"
#include "testing/sdif/numbered_signature.h"
#include "sdif/sdif_container_internal.h"
#include "trackdata/core/vost_memory.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <malloc.h>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <thread>

namespace
{
const char* nameOf(VostContainerSt* c, int t)
{
    const char* n = vostContainer_getTrackName(c, t);
    return n != nullptr ? n : "";
}

VostTrackDescriptionSt* sdifDescription(VostTrackDescriptionSt* d)
{
    vostTrackDescription_init(d);
    d->trackName = vostSymId("SDIF");
    return d;
}

// The bound relative to the file alone, as files past 16 MB meet it: what
// the tests of its parts see in small files.
struct RelativeBound
{
    RelativeBound() { vostSdifSetStorageFloor(0); }
    ~RelativeBound() { vostSdifSetStorageFloor(-1); }
    RelativeBound(const RelativeBound&) = delete;
    RelativeBound& operator=(const RelativeBound&) = delete;
};

// A track of the container's own, which a failed read leaves as it was.
void addATrackOfItsOwn(VostContainerSt* c)
{
    VostTrackSt* mine = vostTrack_createEmpty(4, 1, 1, 0, 1, 0);
    vostContainer_addTrack(c, 0, mine, vostSymId("mine"));
    appendElement(mine, 1.0, {2.f});
}

std::vector<FrameIn> twoStreams()
{
    return {
        {"1FQ0", 1, 0.5, {{"1FQ0", 1, 2, {100.f, 0.5f}, ""}}},
        {"1TRC", 2, 0.5, {{"1TRC", 2, 2, {1.f, 2.f, 3.f, 4.f}, ""}}},
        {"1FQ0", 1, 1.0, {{"1FQ0", 1, 2, {200.f, 0.25f}, ""}}},
        {"1TRC", 2, 1.5, {{"1TRC", 1, 2, {5.f, 6.f}, ""}}},
    };
}
// Exports the container and reads the file back: the same tracks (with the
// room the import gives).
void expectExportReadsBack(VostContainerSt* c, const TempDir& dir, const std::string& label = "")
{
    const std::string out = dir.path("out.sdif");
    ASSERT_EQ(vostContainer_exportSDIF(c, -1, -1, out.c_str()), 0) << label;
    ScopedContainer back;
    ASSERT_EQ(vostContainer_importSDIF(back.get(), -1, -1, out.c_str(), nullptr, nullptr, 0), 0) << label;
    EXPECT_EQ(describe(back.get(), false, false), describe(c, false, false)) << label;
}
} // namespace

TEST(ContainerImportSdif, OneTrackPerKindNamedAndTimedInMs)
{
    TempDir dir;
    const std::string path = dir.path("two.sdif");
    ASSERT_TRUE(writeSdif(path, twoStreams()));
    ScopedContainer c;
    VostTrackDescriptionSt d;
    ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, sdifDescription(&d), 0), 0);
    vostTrackDescription_deinit(&d);
    ASSERT_EQ(c->numTracks, 2);
    EXPECT_STREQ(nameOf(c.get(), 0), "SDIF-1-1FQ0-1FQ0");
    EXPECT_STREQ(nameOf(c.get(), 1), "SDIF-2-1TRC-1TRC");
    VostTrackSt* fq0 = vostContainer_getTrackByIndex(c.get(), 0, 0);
    VostTrackSt* trc = vostContainer_getTrackByIndex(c.get(), 0, 1);
    ASSERT_EQ(fq0->size, 2);
    EXPECT_DOUBLE_EQ(fq0->timeTags[0], 500.0);
    EXPECT_DOUBLE_EQ(fq0->timeTags[1], 1000.0);
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(fq0, 1, 0, 0), 200.f);
    int id = 0;
    ASSERT_TRUE(vostTrack_getInfoInt(trc, vostSymId("SDIF.StreamId"), &id));
    EXPECT_EQ(id, 2);
    // 2 rows then 1: per-element row counts.
    ASSERT_NE(trc->mxVarRows, nullptr);
    EXPECT_EQ(trc->mxVarRows[0], 2);
    EXPECT_EQ(trc->mxVarRows[1], 1);
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(trc, 0, 1, 1), 4.f);
    // Predefined 1FQ0 columns reach the track index.
    EXPECT_GT(vostContainer_getTrackNumMxColNames(c.get(), 0), 0);
}

TEST(ContainerImportSdif, ResultCodes)
{
    TempDir dir;
    writeBytes(dir.path("short.sdif"), std::string("SDIF\0\0\0\x08\0\0\0\x03\0\0", 15));
    writeBytes(dir.path("other.sdif"), std::string("RIFF\0\0\0\x08\0\0\0\x03\0\0\0\x01", 16));
    ASSERT_TRUE(writeSdif(dir.path("nvt.sdif"), {}, {TableIn{{{"Author", "me"}}}}));
    struct Case
    {
        std::string file;
        int expected;
    } cases[] = {{"missing.sdif", -3}, {"short.sdif", -7}, {"other.sdif", -4}, {"nvt.sdif", -7}};
    for (const Case& k : cases)
    {
        ScopedContainer c;
        EXPECT_EQ(vostContainer_importSDIF(c.get(), -1, -1, dir.path(k.file).c_str(), nullptr, nullptr, 0), k.expected)
            << k.file;
        EXPECT_EQ(c->numTracks, 0) << k.file;
    }
}

TEST(ContainerImportSdif, TablesBeforeDataLabelsEmptyFramesAndBackwardTimes)
{
    TempDir dir;
    const std::string path = dir.path("mixed.sdif");
    std::vector<FrameIn> frames = {
        {"1FQ0", 1, 2.0, {{"1FQ0", 1, 1, {1.f}, ""}}},
        {"1FQ0", 1, 1.0, {}},                            // empty, and earlier: shifted
        {"1MRK", 3, 0.1, {{"1LAB", 1, 3, {}, "abc"}}},   // label without NUL
        {"1MRK", 3, 0.2, {{"1LAB", 1, 4, {}, std::string("de\0x", 4)}}},
        {"1FQ0", 1, 3.0, {{"1FQ0", 1, 1, {3.f}, ""}}},
    };
    // More empty frames than matrices: the track has room for both.
    for (int k = 0; k < 4; ++k)
        frames.push_back({"1FQ0", 1, 4.0 + k, {}});
    frames.push_back({"1FQ0", 1, 9.0, {{"1FQ0", 1, 1, {5.f}, ""}}});
    ASSERT_TRUE(writeSdif(path, frames, {TableIn{{{"Author", "me"}, {"SDIF.Hidden", "1"}, {"Count", "3"}}}}));
    ScopedContainer c;
    VostTrackDescriptionSt d;
    ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, sdifDescription(&d), 0), 0);
    vostTrackDescription_deinit(&d);
    ASSERT_EQ(c->numTracks, 3);
    EXPECT_STREQ(nameOf(c.get(), 0), "SDIF-NVT");
    VostTrackSt* table = vostContainer_getTrackByIndex(c.get(), 0, 0);
    const char* author = nullptr;
    EXPECT_TRUE(vostTrack_getInfoSymbol(table, vostSymId("Author"), &author));
    EXPECT_STREQ(author, "me");
    VostValSt v{};
    EXPECT_FALSE(vostTrack_getInfo(table, vostSymId("SDIF.Hidden"), &v));
    int count = 0;
    EXPECT_TRUE(vostTrack_getInfoInt(table, vostSymId("Count"), &count));
    EXPECT_EQ(count, 3);

    VostTrackSt* fq0 = vostContainer_getTrackByName(c.get(), 0, vostSymId("SDIF-1-1FQ0-1FQ0"));
    ASSERT_NE(fq0, nullptr);
    ASSERT_EQ(fq0->size, 8);
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(fq0, 7, 0, 0), 5.f);
    EXPECT_DOUBLE_EQ(fq0->timeTags[0], 2000.0);
    EXPECT_DOUBLE_EQ(fq0->timeTags[1], 2000.0); // 1 s after 2 s: shifted by 1000 ms
    EXPECT_DOUBLE_EQ(fq0->timeTags[2], 4000.0); // and so is every later time
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(fq0, 2, 0, 0), 3.f);

    VostTrackSt* labels = vostContainer_getTrackByName(c.get(), 0, vostSymId("SDIF-3-1MRK-1LAB"));
    ASSERT_NE(labels, nullptr);
    ASSERT_EQ(labels->size, 2);
    EXPECT_STREQ(vostTrack_getNonNumericSymbol(labels, 0), "abc");
    EXPECT_STREQ(vostTrack_getNonNumericSymbol(labels, 1), "de");
}

TEST(ContainerImportSdif, EmptyFramesJoinTheLastKindOfTheirStreamWhichKeepsItsNameAndColumns)
{
    TempDir dir;
    const std::string path = dir.path("empty.sdif");
    ASSERT_TRUE(writeSdif(path, {{"1FQ0", 1, 0.0, {{"1GAI", 1, 1, {3.f}, ""}}},
                                 {"1FQ0", 1, 0.5, {{"1FQ0", 1, 2, {1.f, 2.f}, ""}}},
                                 {"1FQ0", 1, 1.0, {}}}));
    ScopedContainer c;
    VostTrackDescriptionSt d;
    ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, sdifDescription(&d), 0), 0);
    vostTrackDescription_deinit(&d);
    ASSERT_EQ(c->numTracks, 2);
    EXPECT_STREQ(nameOf(c.get(), 0), "SDIF-1-1FQ0-1GAI");
    EXPECT_STREQ(nameOf(c.get(), 1), "SDIF-1-1FQ0-1FQ0");
    ASSERT_EQ(vostContainer_getTrackNumMxColNames(c.get(), 1), 4);
    EXPECT_STREQ(vostContainer_getTrackMxColName(c.get(), 1, 0), "Frequency");
    const VostTrackSt* fq0 = vostContainer_getTrackByIndex(c.get(), 0, 1);
    ASSERT_EQ(fq0->size, 2);
    EXPECT_DOUBLE_EQ(fq0->timeTags[1], 1000.0);
    EXPECT_EQ(vostContainer_getTrackByIndex(c.get(), 0, 0)->size, 1);
}

TEST(ContainerImportSdif, IntoOneTrackReplacingAndAppending)
{
    TempDir dir;
    const std::string path = dir.path("one.sdif");
    ASSERT_TRUE(writeSdif(path, {{"1FQ0", 1, 0.0, {{"1FQ0", 1, 2, {1.f, 2.f}, ""}}},
                                 {"1FQ0", 1, 0.1, {{"1FQ0", 1, 2, {3.f, 4.f}, ""}}}}));
    ScopedContainer c;
    VostTrackSt* t = vostTrack_createEmpty(10, 1, 1, 0, 1, 0);
    ASSERT_GE(vostContainer_addTrack(c.get(), 0, t, vostSymId("dest")), 0);
    appendElement(t, 5.0, {9.f});
    ASSERT_EQ(vostContainer_importSDIF(c.get(), 0, 0, path.c_str(), nullptr, nullptr, 0), 0);
    VostTrackSt* d = vostContainer_getTrackByIndex(c.get(), 0, 0);
    ASSERT_EQ(d->size, 2);
    EXPECT_EQ(d->mxCols, 2);
    EXPECT_DOUBLE_EQ(d->timeTags[1], 100.0);
    // Appending keeps what is there and goes on after its end.
    ASSERT_EQ(vostContainer_importSDIF(c.get(), 0, 0, path.c_str(), nullptr, nullptr, 1), 0);
    d = vostContainer_getTrackByIndex(c.get(), 0, 0);
    ASSERT_EQ(d->size, 4);
    EXPECT_DOUBLE_EQ(d->timeTags[2], 100.0);
    EXPECT_DOUBLE_EQ(d->timeTags[3], 200.0);
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(d, 3, 0, 1), 4.f);
}

TEST(ContainerImportSdif, EveryFrameAndMatrixIsAnElementOfTheTrackImportedInto)
{
    // Into one track (replacing it, or appended to it) the room was counted
    // from the kinds' matrices alone: a stream's empty frames beside its
    // matrices were dropped past it (one 2 x 3 frame and 500 empty ones gave
    // 128 elements), and so were matrices of no cells past the room their
    // kind was counted for, the import answering 0.
    struct Case
    {
        const char* what;
        std::vector<FrameIn> frames;
        int elements;
        double lastMs;
    };
    std::vector<FrameIn> emptyFrames{{"1FQ0", 1, 0.0, {{"1FQ0", 2, 3, {1, 2, 3, 4, 5, 6}, ""}}}};
    std::vector<FrameIn> noCells = emptyFrames, twoStreams = emptyFrames;
    for (int i = 1; i <= 500; ++i)
        emptyFrames.push_back({"1FQ0", 1, i * 0.01, {}});
    for (int i = 1; i <= 300; ++i)
        noCells.push_back({"1FQ0", 1, i * 0.01, {{"1FQ0", i % 2 == 0 ? 0u : 4u, i % 2 == 0 ? 5u : 0u, {}, ""}}});
    for (int i = 1; i <= 200; ++i)
    {
        twoStreams.push_back({"1FQ0", 1, i * 0.01, {}});
        twoStreams.push_back({"1TRC", 2, i * 0.01, i % 3 == 0 ? std::vector<MatrixIn>{}
                                                             : std::vector<MatrixIn>{{"1TRC", 1, 1, {7.f}, ""}}});
    }
    const Case cases[] = {
        {"a 2 x 3 frame and 500 empty frames of its stream", emptyFrames, 501, 5000.0},
        {"a 2 x 3 matrix and 300 of no cells of its kind", noCells, 301, 3000.0},
        {"two streams of frames, empty and not", twoStreams, 401, 2000.0},
    };
    for (const Case& k : cases)
    {
        // One track per kind: the same elements, in the tracks of their kinds.
        TempDir dir;
        const std::string path = dir.path("frames.sdif");
        ASSERT_TRUE(writeSdif(path, k.frames));
        ScopedContainer c;
        ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), 0) << k.what;
        int elements = 0;
        for (int t = 0; t < c->numTracks; ++t)
            elements += vostContainer_getTrackByIndex(c.get(), 0, t)->size;
        EXPECT_EQ(elements, k.elements) << k.what;
    }
    for (const Case& k : cases)
        for (const int append : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << k.what << (append ? ", appended" : ", replacing"));
            TempDir dir;
            const std::string path = dir.path("frames.sdif");
            ASSERT_TRUE(writeSdif(path, k.frames));
            ScopedContainer c;
            addATrackOfItsOwn(c.get());
            ASSERT_EQ(vostContainer_importSDIF(c.get(), 0, 0, path.c_str(), nullptr, nullptr, append), 0);
            const VostTrackSt* t = vostContainer_getTrackByIndex(c.get(), 0, 0);
            EXPECT_EQ(t->size, k.elements + append);
            if (t->size != k.elements + append)
                continue;
            // Appended after the track's end, 1 ms.
            EXPECT_DOUBLE_EQ(vostTrack_getTime(t, t->size - 1), k.lastMs + append);
            // Room for what the file holds, a fifth more: no more.
            EXPECT_LE(t->maxSize, static_cast<int>(std::ceil((k.elements + append) * 1.2)) + append);
        }
}

TEST(ContainerImportSdif, EmptyFramesAreCountedOnceInTheRoom)
{
    // A stream of frames holding a 1TRC and a 1GAI matrix, and empty frames
    // between them: the empty frames land in the track of its last kind
    // (1GAI), which alone has room for them. Every kind's track had room
    // for every frame of the stream again, empty or not (the 1TRC track
    // room for 840 elements where it holds 200), and the file was charged
    // for it.
    const int matrices = 200, empty = 300;
    std::vector<FrameIn> frames;
    for (int i = 0; i < matrices + empty; ++i)
        frames.push_back(i % 5 < 2 ? FrameIn{"1TRC", 1, i * 0.01, {{"1TRC", 1, 2, {1, 2}, ""}, {"1GAI", 1, 1, {3}, ""}}}
                                   : FrameIn{"1TRC", 1, i * 0.01, {}});
    // A stream of empty frames alone.
    for (int i = 0; i < empty; ++i)
        frames.push_back({"1MRK", 2, 10.0 + i * 0.01, {}});
    TempDir dir;
    const std::string path = dir.path("frames.sdif");
    ASSERT_TRUE(writeSdif(path, frames));
    struct Kind
    {
        const char* name;
        int size, maxSize;
    };
    // A fifth more than each holds.
    const Kind kinds[] = {{"SDIF-1-1TRC-1TRC", matrices, 240},
                          {"SDIF-1-1TRC-1GAI", matrices + empty, 600},
                          {"SDIF-2-1MRK", empty, 360}};
    ScopedContainer c;
    VostTrackDescriptionSt description;
    ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, sdifDescription(&description), 0), 0);
    vostTrackDescription_deinit(&description);
    ASSERT_EQ(c->numTracks, 3);
    for (const Kind& k : kinds)
    {
        SCOPED_TRACE(k.name);
        const int t = vostContainer_getTrackIndexByName(c.get(), vostSymId(k.name));
        ASSERT_GE(t, 0);
        const VostTrackSt* track = vostContainer_getTrackByIndex(c.get(), 0, t);
        EXPECT_EQ(track->size, k.size);
        EXPECT_EQ(track->maxSize, k.maxSize);
    }
    // Into one track: every matrix and every empty frame once.
    ScopedContainer one;
    addATrackOfItsOwn(one.get());
    ASSERT_EQ(vostContainer_importSDIF(one.get(), 0, 0, path.c_str(), nullptr, nullptr, 0), 0);
    const VostTrackSt* track = vostContainer_getTrackByIndex(one.get(), 0, 0);
    EXPECT_EQ(track->size, 2 * matrices + 2 * empty);
    EXPECT_EQ(track->maxSize, 1200);
}

TEST(ContainerImportSdif, FewerColumnsStoredValueByValue)
{
    TempDir dir;
    const std::string path = dir.path("cols.sdif");
    ASSERT_TRUE(writeSdif(path, {{"1FQ0", 1, 0.0, {{"1FQ0", 2, 3, {1, 2, 3, 4, 5, 6}, ""}}},
                                 {"1FQ0", 1, 1.0, {{"1FQ0", 1, 2, {9, 10}, ""}}}}));
    ScopedContainer c;
    ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), 0);
    VostTrackSt* t = vostContainer_getTrackByIndex(c.get(), 0, 0);
    ASSERT_EQ(t->size, 2);
    EXPECT_EQ(t->mxCols, 3);
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(t, 0, 1, 2), 6.f);
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(t, 1, 0, 0), 9.f);
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(t, 1, 0, 1), 10.f);
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(t, 1, 0, 2), 0.f);
    EXPECT_EQ(t->mxVarRows[1], 1);
}

TEST(ContainerImportSdif, FramesAtTimesNoTrackCanHoldAreSkippedSpansNoTrackCanHoldFail)
{
    // A frame whose time is not finite in ms is left out (the others are
    // imported); a file whose times would make a track's span overflow is
    // refused whole and the container stays as it was. Times that are taken
    // never go back within a track.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<size_t> unchecked = {SIZE_MAX};
    struct Case
    {
        const char* what;
        std::vector<double> seconds; // frames of stream 1, in file order
        bool empty;                  // frames without matrices
        int expected[2];             // one track per kind (appended), into track 0
        std::vector<size_t> kept;    // frames imported, when their times are unshifted
    } cases[] = {
        {"not a number", {0.0, nan, 1.0}, false, {0, 0}, {0, 2}},
        {"-DBL_MAX s is -inf ms", {-DBL_MAX, 0.0}, false, {0, 0}, {1}},
        {"-inf ms after earlier frames of the track", {0.0, 1.0, -DBL_MAX, 2.0}, false, {0, 0}, {0, 1, 3}},
        {"-inf ms after earlier frames of the track, empty frames", {0.0, 1.0, -DBL_MAX, 2.0}, true, {0, 0},
         {0, 1, 3}},
        {"1e306 s is inf ms", {0.0, 1e306}, true, {0, 0}, {0}},
        {"infinite seconds between finite ones", {0.0, inf, 1.0, -inf}, false, {0, 0}, {0, 2}},
        {"not a number at the start", {nan}, true, {-7, 0}, {}},
        {"no finite time at all", {nan, inf, -inf}, false, {-7, 0}, {}},
        {"span past the largest double", {-1.5e305, 0.0, 1.5e305}, false, {-8, -8}, {}},
        {"span past the largest double, empty frames", {-1.5e305, 1.5e305}, true, {-8, -8}, {}},
        {"backward time shifts past the largest double", {1.5e305, -1.5e305}, false, {-8, -8}, {}},
        {"largest finite span", {-0.8e305, 0.0, 0.8e305}, false, {0, 0}, {0, 1, 2}},
        {"backward jump far larger than the times", {0.5, -5.5e303, 1.0}, false, {0, 0}, unchecked},
        {"backward jump far larger than the times, empty frames", {0.5, -5.5e303}, true, {0, 0}, unchecked},
    };
    for (const Case& k : cases)
        for (int mode = 0; mode < 2; ++mode)
        {
            TempDir dir;
            const std::string path = dir.path("times.sdif");
            std::vector<FrameIn> frames;
            for (size_t i = 0; i < k.seconds.size(); ++i)
                frames.push_back(k.empty ? FrameIn{"1FQ0", 1, k.seconds[i], {}}
                                         : FrameIn{"1FQ0", 1, k.seconds[i],
                                                   {{"1FQ0", 1, 1, {static_cast<float>(i + 1)}, ""}}});
            ASSERT_TRUE(writeSdif(path, frames));
            ScopedContainer c;
            VostTrackSt* mine = vostTrack_createEmpty(10, 1, 1, 0, 1, 0);
            vostContainer_addTrack(c.get(), 0, mine, vostSymId("mine"));
            appendElement(mine, 1.0, {2.f});
            const std::string before = describe(c.get());
            const std::string label = std::string(k.what) + (mode == 0 ? " (track per kind)" : " (into track 0)");
            const int result = mode == 0 ? vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 1)
                                         : vostContainer_importSDIF(c.get(), 0, 0, path.c_str(), nullptr, nullptr, 0);
            EXPECT_EQ(result, k.expected[mode]) << label;
            if (result != 0)
            {
                EXPECT_EQ(describe(c.get()), before) << label;
                continue;
            }
            for (int b = 0; b < c->numBuffers; ++b)
                for (int t = 0; t < c->numTracks; ++t)
                {
                    const VostTrackSt* x = vostContainer_getTrackByIndex(c.get(), b, t);
                    if (x != nullptr && x->timeTags != nullptr && x->size > 0)
                    {
                        EXPECT_TRUE(std::isfinite(x->timeTags[x->size - 1] - x->timeTags[0])) << label;
                        for (int e = 1; e < x->size; ++e)
                            EXPECT_LE(x->timeTags[e - 1], x->timeTags[e]) << label << " element " << e;
                    }
                }
            if (k.kept == unchecked)
                continue;
            // The imported track: in a buffer of its own beside "mine", or in its place.
            const VostTrackSt* x =
                mode == 0 ? vostContainer_getTrackByIndex(c.get(), 1, 1) : vostContainer_getTrackByIndex(c.get(), 0, 0);
            ASSERT_NE(x, nullptr) << label;
            ASSERT_EQ(x->size, static_cast<int>(k.kept.size())) << label;
            for (size_t e = 0; e < k.kept.size(); ++e)
            {
                EXPECT_EQ(x->timeTags[e], k.seconds[k.kept[e]] * 1000.0) << label << " element " << e;
                if (!k.empty)
                {
                    EXPECT_EQ(vostTrack_getMatrixElement(x, static_cast<int>(e), 0, 0),
                              static_cast<float>(k.kept[e] + 1))
                        << label << " element " << e;
                }
            }
        }
}

TEST(ContainerImportSdif, LastFrameLongerThanTheFileKeepsItsWholeMatrix)
{
    TempDir dir;
    const std::string path = dir.path("long.sdif");
    ASSERT_TRUE(writeSdif(path, {{"1FQ0", 1, 0.0, {{"1FQ0", 1, 1, {1.f}, ""}}},
                                 {"1FQ0", 1, 1.0, {{"1FQ0", 1, 1, {2.f}, ""}}}}));
    std::string bytes = readBytes(path);
    // The last frame (24 bytes of header, 24 of matrix) claims 1000 bytes.
    const size_t size = bytes.size() - 48 + 4;
    bytes.replace(size, 4, std::string("\0\0\x03\xE8", 4));
    writeBytes(path, bytes);
    ScopedContainer c;
    ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), 0);
    const VostTrackSt* t = vostContainer_getTrackByIndex(c.get(), 0, 0);
    ASSERT_EQ(t->size, 2);
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(t, 1, 0, 0), 2.f);
}

TEST(ContainerSdifRoundTrip, KindsTheTypeTextCannotCarryAreLeftOut)
{
    // Each file: a good 1FQ0 kind, then frames or matrices of one odd
    // signature. The odd kind is not imported; what is imported exports
    // and reads back the same.
    struct Case
    {
        const char* what;
        std::string frame;
        std::string matrix;
    } cases[] = {
        {"frame with a control byte", "1FQ\x01", "1FQ0"},
        {"frame with a reserved character", "1F;0", "1FQ0"},
        {"frame with a NUL byte", std::string("1F\0Q", 4), "1FQ0"},
        {"frame with a blank", "1F Q", "1FQ0"},
        {"frame of a 1IDS chunk among the data", "1IDS", "1IDS"},
        {"frame of a 1TYP chunk among the data", "1TYP", "1TYP"},
        {"frame of a 1NVT chunk among the data", "1NVT", "1NVT"},
        {"matrix with a control byte", "1FQ0", "1FQ\x7F"},
        {"matrix with a reserved character", "1FQ0", "{FQ0"},
        {"matrix of NUL bytes", "1FQ0", std::string("\0\0\0\0", 4)},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        const std::string path = dir.path("odd.sdif");
        std::vector<FrameIn> frames = {{"1FQ0", 1, 0.0, {{"1FQ0", 1, 1, {1.f}, ""}}},
                                       {"1FQ0", 2, 0.5, {{"1FQ0", 1, 1, {2.f}, ""}}}};
        // The odd signatures go in raw: the helper takes texts up to NUL.
        ASSERT_TRUE(writeSdif(path, frames));
        std::string bytes = readBytes(path);
        // The second frame (stream 2) is the last 48 bytes: header, then matrix.
        bytes.replace(bytes.size() - 48, 4, k.frame);
        bytes.replace(bytes.size() - 24, 4, k.matrix);
        writeBytes(path, bytes);
        ScopedContainer c;
        ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), 0) << k.what;
        ASSERT_EQ(c->numTracks, 1) << k.what;
        int stream = 0;
        EXPECT_TRUE(vostTrack_getInfoInt(vostContainer_getTrackByIndex(c.get(), 0, 0), vostSymId("SDIF.StreamId"),
                                         &stream));
        EXPECT_EQ(stream, 1) << k.what;
        expectExportReadsBack(c.get(), dir, k.what);
    }
}

TEST(ContainerSdifRoundTrip, MatrixWithoutANameReadsBackWithoutOne)
{
    // The export names a component it has no name for "unnamed"; that is
    // no name when read back.
    TempDir dir;
    ScopedContainer c;
    VostTrackSt* t = vostTrack_createEmpty(2, 1, 1, 0, 1, 0);
    setInt(t, "SDIF.StreamId", 4);
    setSym(t, "SDIF.FrameSignature", "XFRM");
    setSym(t, "SDIF.MatrixSignature", "XMAT");
    appendElement(t, 0.0, {1.f});
    vostContainer_addTrack(c.get(), 0, t, nullptr);
    expectExportReadsBack(c.get(), dir);
}

TEST(ContainerSdifRoundTrip, TabInANameValueReadsAsTheExportWritesIt)
{
    TempDir dir;
    const std::string path = dir.path("tab.sdif");
    ASSERT_TRUE(writeSdif(path, {{"1FQ0", 1, 0.0, {{"1FQ0", 1, 1, {1.f}, ""}}}},
                          {TableIn{{{"Author", "a\tb\t"}, {"Count", "\t3"}}}}));
    ScopedContainer c;
    ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), 0);
    const char* author = nullptr;
    ASSERT_TRUE(vostTrack_getInfoSymbol(vostContainer_getTrackByIndex(c.get(), 0, 0), vostSymId("Author"), &author));
    EXPECT_STREQ(author, "a b ");
    expectExportReadsBack(c.get(), dir);
}

TEST(ContainerSdifRoundTrip, NameValueKeysOfEveryValueTypeAreWrittenAsTheyReadBack)
{
    // Tabs and line feeds in keys become blanks whatever the value's type:
    // a key with a tab must not split into another key and value.
    TempDir dir;
    ScopedContainer c;
    VostTrackSt* table = vostTrack_createEmpty(0, 0, 0, 0, 0, 0);
    setSym(table, "SDIF.FrameSignature", "1NVT");
    setInt(table, "n\tm", 5);
    setSym(table, "s\nt", "a\tb");
    VostValSt f{};
    f.type = VostValFloat;
    f.value.f = 2.5f;
    vostTrack_setInfo(table, vostSymId("f\tg\n"), &f);
    vostContainer_addTrack(c.get(), 0, table, vostSymId("table"));
    VostTrackSt* data = vostTrack_createEmpty(2, 1, 1, 0, 1, 0);
    setSym(data, "SDIF.FrameSignature", "1FQ0");
    appendElement(data, 0.0, {1.f});
    vostContainer_addTrack(c.get(), 0, data, vostSymId("data"));
    const std::string out = dir.path("keys.sdif");
    ASSERT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), 0);
    ScopedContainer back;
    ASSERT_EQ(vostContainer_importSDIF(back.get(), -1, -1, out.c_str(), nullptr, nullptr, 0), 0);
    const VostTrackSt* read = vostContainer_getTrackByIndex(back.get(), 0, 0);
    ASSERT_NE(read, nullptr);
    int n = 0;
    EXPECT_TRUE(vostTrack_getInfoInt(read, vostSymId("n m"), &n));
    EXPECT_EQ(n, 5);
    const char* text = nullptr;
    EXPECT_TRUE(vostTrack_getInfoSymbol(read, vostSymId("s t"), &text));
    EXPECT_STREQ(text, "a b");
    VostValSt got{};
    ASSERT_TRUE(vostTrack_getInfo(read, vostSymId("f g "), &got));
    EXPECT_EQ(got.type, VostValFloat);
    EXPECT_EQ(got.value.f, 2.5f);
    EXPECT_FALSE(vostTrack_getInfo(read, vostSymId("n"), &got));
    EXPECT_FALSE(vostTrack_getInfo(read, vostSymId("f"), &got));
}

TEST(ContainerSdifRoundTrip, ImportExportImportChangesNothing)
{
    // Each file imported (one track per kind, named), exported and imported
    // again: the same tracks, information, elements and values.
    using Frames = std::vector<FrameIn>;
    struct Case
    {
        const char* what;
        Frames frames;
        std::vector<TableIn> tables;
    } cases[] = {
        {"name-value keys holding line breaks",
         {{"1FQ0", 1, 0.0, {{"1FQ0", 1, 1, {1.f}, ""}}}},
         {TableIn{{{"a\nb", "text"}, {"c\n", "3"}, {"\nd", "2.5"}, {"e\rf", "x"}}}}},
        {"a kind of matrices without values beside another kind in its stream",
         {{"1FQ0", 1, 0.0, {{"1FQ0", 1, 1, {1.f}, ""}}},
          {"1FQ0", 1, 0.5, {{"XZER", 0, 0, {}, ""}}},
          {"1FQ0", 1, 1.0, {{"1FQ0", 1, 1, {2.f}, ""}, {"XZER", 0, 0, {}, ""}}}},
         {}},
        {"a kind of rows without columns beside another kind in its stream",
         {{"1FQ0", 1, 0.0, {{"XZER", 3, 0, {}, ""}}},
          {"1FQ0", 1, 0.5, {{"1FQ0", 1, 1, {1.f}, ""}}},
          {"1FQ0", 1, 1.0, {{"XZER", 2, 0, {}, ""}}}},
         {}},
        {"empty labels beside values in their stream",
         {{"1MRK", 3, 0.0, {{"1LAB", 1, 2, {}, "ab"}}},
          {"1MRK", 3, 0.5, {{"1LAB", 1, 0, {}, ""}}},
          {"1MRK", 3, 1.0, {{"1FQ0", 1, 1, {4.f}, ""}}},
          {"1MRK", 3, 1.5, {{"1LAB", 1, 0, {}, ""}, {"1FQ0", 1, 1, {5.f}, ""}}}},
         {}},
        {"a kind of matrices without values alone in its stream, of its frame's signature",
         {{"1GAI", 4, 0.0, {{"1GAI", 0, 0, {}, ""}}}, {"1GAI", 4, 1.0, {{"1GAI", 0, 0, {}, ""}}}},
         {}},
        {"frames without matrices beside two kinds in their stream",
         {{"1FQ0", 1, 0.0, {{"1GAI", 1, 1, {3.f}, ""}}},
          {"1FQ0", 1, 0.25, {{"1FQ0", 1, 1, {1.f}, ""}}},
          {"1FQ0", 1, 0.5, {}},
          {"1FQ0", 1, 1.0, {}}},
         {}},
        {"frames that never hold a matrix", {{"1MRK", 2, 0.0, {}}, {"1MRK", 2, 0.25, {}}}, {}},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        const std::string path = dir.path("in.sdif");
        ASSERT_TRUE(writeSdif(path, k.frames, k.tables)) << k.what;
        VostTrackDescriptionSt d;
        sdifDescription(&d);
        ScopedContainer c, back;
        const std::string out = dir.path("out.sdif");
        EXPECT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, &d, 0), 0) << k.what;
        EXPECT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), 0) << k.what;
        EXPECT_EQ(vostContainer_importSDIF(back.get(), -1, -1, out.c_str(), nullptr, &d, 0), 0) << k.what;
        vostTrackDescription_deinit(&d);
        EXPECT_EQ(describe(back.get(), false, false), describe(c.get(), false, false)) << k.what;
    }
}

TEST(ContainerSdifRoundTrip, StreamIdsKeepAllThirtyTwoBits)
{
    TempDir dir;
    const std::string path = dir.path("ids.sdif");
    ASSERT_TRUE(writeSdif(path, {{"1FQ0", 0x7FFFFFFFu, 0.0, {{"1FQ0", 1, 1, {1.f}, ""}}},
                                 {"1FQ0", 0x80000000u, 0.0, {{"1FQ0", 1, 1, {2.f}, ""}}},
                                 {"1FQ0", 0xFFFFFFFEu, 0.5, {{"1FQ0", 1, 1, {3.f}, ""}}},
                                 {"1FQ0", 0xFFFFFFFFu, 1.0, {{"1FQ0", 1, 2, {4.f, 5.f}, ""}}},
                                 {"1MRK", 0xFFFFFFFFu, 1.5, {}}}));
    ScopedContainer c;
    VostTrackDescriptionSt d;
    ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, sdifDescription(&d), 0), 0);
    vostTrackDescription_deinit(&d);
    ASSERT_EQ(c->numTracks, 5);
    EXPECT_STREQ(nameOf(c.get(), 1), "SDIF-2147483648-1FQ0-1FQ0");
    EXPECT_STREQ(nameOf(c.get(), 4), "SDIF-4294967295-1MRK");
    const std::string out = dir.path("out.sdif");
    ASSERT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), 0);
    EXPECT_EQ(listFrames(out), listFrames(path));
    // A track without a stream still takes the first free one.
    VostTrackSt* extra = vostTrack_createEmpty(2, 1, 1, 0, 1, 0);
    setSym(extra, "SDIF.FrameSignature", "1GAI");
    appendElement(extra, 2000.0, {6.f});
    vostContainer_addTrack(c.get(), 0, extra, vostSymId("extra"));
    ASSERT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), 0);
    EXPECT_NE(listFrames(out).find("F 1GAI id 0 t 2 n 1"), std::string::npos) << listFrames(out);
}

TEST(ContainerSdifExport, TracksTheExportCannotWriteAreLeftOutWithAMessage)
{
    // A track whose signatures cannot be written, or that has nothing its
    // identity carries, is left out with a message in the export's record;
    // one without times, values or labels was left out without one.
    TempDir dir;
    const std::string out = dir.path("out.sdif");
    const std::string unwritable = "leaving out track 0 of buffer 0: its SDIF signatures cannot be written";
    struct Case
    {
        const char* what;
        int rows, cols, labels, timeTags;
        std::vector<std::pair<const char*, const char*>> identity;
        std::string message;
        // The stream the other track takes: a track left out once its stream
        // was found (for want of time tags) holds the first number.
        int stream = 0;
    };
    const Case cases[] = {
        {"a frame signature of a reserved character", 1, 1, 0, 1, {{"SDIF.FrameSignature", "1F;0"}}, unwritable},
        {"a frame signature of a control character", 1, 1, 0, 1, {{"SDIF.FrameSignature", "1F\x01Q"}}, unwritable},
        {"the frame signature of a type chunk", 1, 1, 0, 1, {{"SDIF.FrameSignature", "1TYP"}}, unwritable},
        {"the frame signature of a stream chunk", 1, 1, 0, 1, {{"SDIF.FrameSignature", "1IDS"}}, unwritable},
        {"a frame signature of five characters", 1, 1, 0, 1, {{"SDIF.FrameSignature", "1FQ00"}}, unwritable},
        {"a matrix signature of a reserved character", 1, 1, 0, 1, {{"SDIF.MatrixSignature", "1F:0"}}, unwritable},
        {"a matrix signature of a blank", 1, 1, 0, 1, {{"SDIF.MatrixSignature", "1F Q"}}, unwritable},
        {"a matrix signature of three characters", 1, 1, 0, 1, {{"SDIF.MatrixSignature", "1FQ"}}, unwritable},
        {"no times, values or labels", 1, 0, 0, 0, {},
         "leaving out track 0 of buffer 0: it has no times, values or labels"},
        {"labels without time tags under another signature", 0, 0, 1, 0, {},
         "leaving out track 0 of buffer 0: without time tags, it has nothing its matrix signature 1FQ0 carries", 1},
        {"values without time tags under the signature of labels", 1, 1, 0, 0, {{"SDIF.MatrixSignature", "1LAB"}},
         "leaving out track 0 of buffer 0: without time tags, it has nothing its matrix signature 1LAB carries", 1},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        ScopedContainer c;
        VostTrackSt* odd = vostTrack_createEmpty(2, k.rows, k.cols, k.labels, k.timeTags, 0);
        setSym(odd, "SDIF.FrameSignature", "1FQ0");
        for (const auto& entry : k.identity)
            setSym(odd, entry.first, entry.second);
        appendElement(odd, 0.0, std::vector<float>(static_cast<size_t>(odd->mxRows * odd->mxCols), 1.f), -1,
                      k.labels ? "a label" : nullptr);
        vostContainer_addTrack(c.get(), 0, odd, vostSymId("odd"));
        // Alone: nothing is written.
        EXPECT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), -7);
        EXPECT_EQ(vostSdifLastExportNotes().Count, 1);
        EXPECT_EQ(std::string(vostSdifLastExportNotes().Last), k.message);
        VostTrackSt* good = vostTrack_createEmpty(2, 1, 1, 0, 1, 0);
        setSym(good, "SDIF.FrameSignature", "1GAI");
        appendElement(good, 0.0, {2.f});
        vostContainer_addTrack(c.get(), 0, good, vostSymId("good"));
        ASSERT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), 0);
        EXPECT_EQ(listFrames(out), "F 1GAI id " + std::to_string(k.stream) + " t 0 n 1\n  M 1GAI 1x1: 2\n");
        EXPECT_EQ(vostSdifLastExportNotes().Count, 1);
        EXPECT_EQ(std::string(vostSdifLastExportNotes().Last), k.message);
    }
}

TEST(ContainerImportSdif, TwoMatrixKindsInOneFrameGoToTheirOwnTracks)
{
    // Frames of one stream holding 1TRC and 1GAI matrices in either order,
    // sometimes one of them alone: every matrix lands in its kind's track.
    struct Case
    {
        const char* what;
        std::vector<std::vector<const char*>> frames; // matrix signatures per frame
    } cases[] = {
        {"both, same order", {{"1TRC", "1GAI"}, {"1TRC", "1GAI"}, {"1TRC", "1GAI"}}},
        {"both, order changing", {{"1TRC", "1GAI"}, {"1GAI", "1TRC"}, {"1TRC", "1GAI"}}},
        {"second kind first seen later", {{"1TRC"}, {"1TRC", "1GAI"}, {"1GAI", "1TRC"}}},
        {"kinds alternating alone", {{"1GAI"}, {"1TRC"}, {"1GAI"}, {"1TRC", "1GAI"}}},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        const std::string path = dir.path("two.sdif");
        std::vector<FrameIn> frames;
        std::map<std::string, std::vector<float>> expected;
        float value = 1.f;
        for (size_t f = 0; f < k.frames.size(); ++f)
        {
            FrameIn frame{"1TRC", 5, 0.25 * static_cast<double>(f), {}};
            for (const char* m : k.frames[f])
            {
                frame.matrices.push_back({m, 1, 1, {value}, ""});
                expected[m].push_back(value);
                value += 1.f;
            }
            frames.push_back(frame);
        }
        ASSERT_TRUE(writeSdif(path, frames));
        for (int mode = 0; mode < 2; ++mode)
        {
            ScopedContainer c;
            VostTrackDescriptionSt d;
            ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), mode == 0 ? nullptr : "/1GAI",
                                               sdifDescription(&d), 0),
                      0)
                << k.what;
            vostTrackDescription_deinit(&d);
            for (const char* m : {"1TRC", "1GAI"})
            {
                if (mode == 1 && std::strcmp(m, "1TRC") == 0)
                    continue;
                const std::string name = mode == 0 ? std::string("SDIF-5-1TRC-") + m : "SDIF";
                const VostTrackSt* t = vostContainer_getTrackByName(c.get(), 0, vostSymId(name.c_str()));
                ASSERT_NE(t, nullptr) << k.what << " " << name;
                std::vector<float> got;
                for (int e = 0; e < t->size; ++e)
                    got.push_back(vostTrack_getMatrixElement(t, e, 0, 0));
                EXPECT_EQ(got, expected[m]) << k.what << " " << name;
            }
            EXPECT_EQ(c->numTracks, mode == 0 ? 2 : 1) << k.what;
        }
    }
}

TEST(ContainerSdifRoundTrip, ExportOfImportKeepsTheFrames)
{
    TempDir dir;
    const std::string path = dir.path("in.sdif");
    std::vector<FrameIn> frames = twoStreams();
    frames.push_back({"1MRK", 7, 2.0, {{"1LAB", 1, 5, {}, "hello"}}});
    frames.push_back({"1MRK", 7, 2.5, {{"1LAB", 1, 2, {}, "hi"}}});
    ASSERT_TRUE(writeSdif(path, frames));
    ScopedContainer c;
    ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), 0);
    const std::string out = dir.path("out.sdif");
    ASSERT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), 0);
    EXPECT_EQ(listFrames(out), listFrames(path));
}

TEST(ContainerSdifExport, StreamsSharedFramesAndCodes)
{
    TempDir dir;
    ScopedContainer c;
    const std::string out = dir.path("e.sdif");
    EXPECT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), -7);
    VostTrackSt* a = vostTrack_createEmpty(8, 1, 2, 0, 1, 0);
    VostTrackSt* g = vostTrack_createEmpty(8, 1, 1, 0, 1, 0);
    VostTrackSt* plain = vostTrack_createEmpty(8, 1, 1, 0, 1, 0);
    for (VostTrackSt* t : {a, g})
    {
        setInt(t, "SDIF.StreamId", 1);
        setSym(t, "SDIF.FrameSignature", "1TRC");
    }
    setSym(a, "SDIF.MatrixSignature", "1TRC");
    setSym(g, "SDIF.MatrixSignature", "1GAI");
    appendElement(a, 0.0, {1, 2});
    appendElement(a, 10.0, {3, 4});
    appendElement(g, 0.0, {5});
    appendElement(plain, 0.0, {6});
    vostContainer_addTrack(c.get(), 0, a, nullptr);
    vostContainer_addTrack(c.get(), 0, g, nullptr);
    vostContainer_addTrack(c.get(), 0, plain, nullptr); // no SDIF identity: skipped
    EXPECT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, dir.path("nodir/x.sdif").c_str()), -3);
    ASSERT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), 0);
    EXPECT_EQ(listFrames(out), "F 1TRC id 1 t 0 n 2\n  M 1TRC 1x2: 1 2\n  M 1GAI 1x1: 5\n"
                               "F 1TRC id 1 t 0.01 n 1\n  M 1TRC 1x2: 3 4\n");
}

TEST(ContainerSdifExport, ColumnNamesMadeReadable)
{
    TempDir dir;
    ScopedContainer c;
    VostTrackSt* t = vostTrack_createEmpty(4, 1, 5, 0, 1, 0);
    setInt(t, "SDIF.StreamId", 0);
    setSym(t, "SDIF.FrameSignature", "XFRM");
    setSym(t, "SDIF.MatrixSignature", "XMAT");
    setSym(t, "SDIF.MatrixName", "my matrix;1");
    appendElement(t, 0.0, {1, 2, 3, 4, 5});
    const int index = vostContainer_addTrack(c.get(), 0, t, vostSymId("x"));
    const char* names[] = {"a b", "x;y", "x;y", nullptr, nullptr};
    vostContainer_setTrackNumMxColNames(c.get(), index, 5);
    for (int k = 0; k < 5; ++k)
        vostContainer_setTrackMxColName(c.get(), index, k, names[k] != nullptr ? vostSymId(names[k]) : nullptr);
    const std::string out = dir.path("cols.sdif");
    ASSERT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), 0);
    ScopedContainer back;
    ASSERT_EQ(vostContainer_importSDIF(back.get(), -1, -1, out.c_str(), nullptr, nullptr, 0), 0);
    ASSERT_EQ(vostContainer_getTrackNumMxColNames(back.get(), 0), 5);
    const char* expected[] = {"a_b", "x_y", "x_y_2", nullptr, nullptr};
    for (int k = 0; k < 5; ++k)
    {
        const char* got = vostContainer_getTrackMxColName(back.get(), 0, k);
        if (expected[k] == nullptr)
            EXPECT_EQ(got, nullptr) << k;
        else
            EXPECT_STREQ(got, expected[k]) << k;
    }
    const char* matrixName = nullptr;
    ASSERT_TRUE(vostTrack_getInfoSymbol(vostContainer_getTrackByIndex(back.get(), 0, 0), vostSymId("SDIF.MatrixName"),
                                        &matrixName));
    EXPECT_STREQ(matrixName, "my_matrix_1");
}

TEST(ContainerSdifExport, WideFrameOfRepeatedNamesRoundTrips)
{
    // 16,000 columns: most unnamed, repeated names, and a name that the
    // suffix of another would also make.
    TempDir dir;
    ScopedContainer c;
    const int cols = 16000;
    VostTrackSt* t = vostTrack_createEmpty(1, 1, cols, 0, 1, 0);
    setSym(t, "SDIF.FrameSignature", "XWID");
    std::vector<float> values(cols);
    for (int k = 0; k < cols; ++k)
        values[static_cast<size_t>(k)] = static_cast<float>(k + 1);
    appendElement(t, 0.0, values);
    const int index = vostContainer_addTrack(c.get(), 0, t, vostSymId("wide"));
    vostContainer_setTrackNumMxColNames(c.get(), index, cols);
    auto given = [](int k) -> const char*
    {
        if (k == 0 || k == 5)
            return "g";
        if (k % 100 == 1)
            return "f";
        if (k == 2)
            return "f_4";
        return nullptr;
    };
    for (int k = 0; k < cols; ++k)
        vostContainer_setTrackMxColName(c.get(), index, k,
                                        given(k) != nullptr ? vostSymId(given(k)) : nullptr);
    const std::string out = dir.path("wide.sdif");
    ASSERT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), 0);
    ScopedContainer back;
    ASSERT_EQ(vostContainer_importSDIF(back.get(), -1, -1, out.c_str(), nullptr, nullptr, 0), 0);
    ASSERT_EQ(vostContainer_getTrackNumMxColNames(back.get(), 0), cols);
    const VostTrackSt* read = vostContainer_getTrackByIndex(back.get(), 0, 0);
    ASSERT_EQ(read->mxCols, cols);
    std::set<std::string> seen;
    for (int k = 0; k < cols; ++k)
    {
        EXPECT_EQ(vostTrack_getMatrixElement(read, 0, 0, k), values[static_cast<size_t>(k)]) << k;
        const char* name = vostContainer_getTrackMxColName(back.get(), 0, k);
        if (given(k) == nullptr)
        {
            EXPECT_EQ(name, nullptr) << k;
            continue;
        }
        ASSERT_NE(name, nullptr) << k;
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
    // First come, first served; later repeats take the next free suffix.
    const std::pair<int, const char*> expected[] = {
        {0, "g"}, {1, "f"}, {2, "f_4"}, {5, "g_2"}, {101, "f_2"}, {201, "f_3"}, {301, "f_5"}};
    for (const auto& e : expected)
        EXPECT_STREQ(vostContainer_getTrackMxColName(back.get(), 0, e.first), e.second) << e.first;
}

TEST(ContainerSdifImport, CutAtEveryOffsetIsWholeFramesOrUnchanged)
{
    TempDir dir;
    const std::string path = dir.path("whole.sdif");
    ASSERT_TRUE(writeSdif(path, twoStreams(), {TableIn{{{"Author", "me"}}}}));
    const std::string bytes = readBytes(path);
    const std::string cut = dir.path("cut.sdif");
    for (int mode = 0; mode < 2; ++mode)
        for (size_t n = 0; n < bytes.size(); ++n)
        {
            writeBytes(cut, bytes.substr(0, n));
            ScopedContainer c;
            VostTrackSt* t = vostTrack_createEmpty(10, 1, 2, 0, 1, 0);
            vostContainer_addTrack(c.get(), 0, t, vostSymId("keep"));
            appendElement(t, 1.0, {1, 2});
            const std::string before = describe(c.get());
            const int result = mode == 0 ? vostContainer_importSDIF(c.get(), -1, -1, cut.c_str(), nullptr, nullptr, 1)
                                         : vostContainer_importSDIF(c.get(), 0, 0, cut.c_str(), nullptr, nullptr, 0);
            if (result != 0)
            {
                EXPECT_EQ(describe(c.get()), before) << "mode " << mode << " cut " << n;
                continue;
            }
            // Success only with whole frames: every element has its values.
            for (int b = 0; b < c->numBuffers; ++b)
                for (int k = 0; k < c->numTracks; ++k)
                {
                    const VostTrackSt* x = vostContainer_getTrackByIndex(c.get(), b, k);
                    for (int e = 0; x != nullptr && x->mxData != nullptr && e < x->size; ++e)
                        EXPECT_NE(vostTrack_getMatrixElement(x, e, 0, 0), 0.f) << "mode " << mode << " cut " << n;
                }
        }
}

TEST(ContainerImportSdif, ManyStreamsKindsAndTablesCostAFewVisitsEach)
{
    // Each track made, named and placed costs a few visits of the import's
    // query nodes and tables, however many tracks came before it.
    constexpr int n = 2000;
    std::vector<std::string> signatures;
    for (int i = 0; i < n; ++i)
        signatures.push_back(numberedSignature(i));
    struct Case
    {
        const char* what;
        std::vector<FrameIn> frames;
        std::vector<TableIn> tables;
        int tracks;
        std::string first, last;
        bool containerFile = false;
    };
    std::vector<Case> cases(5);
    cases[0] = {"a kind per stream", {}, {}, n, "SDIF-0-1TRC-1TRC", "SDIF-1999-1TRC-1TRC"};
    cases[1] = {"a kind per matrix signature of one stream", {}, {}, n, "SDIF-1-XFRM-X000",
                "SDIF-1-XFRM-" + signatures[n - 1]};
    cases[2] = {
        "frames without matrices on every stream", {}, {}, n, "SDIF-0-1TRC", "SDIF-1999-1TRC"};
    cases[3] = {"name-value tables",
                {{"1TRC", 0, 0.0, {{"1TRC", 1, 1, {1.f}, ""}}}},
                {},
                n + 1,
                "SDIF-NVT-1",
                "SDIF-0-1TRC-1TRC"};
    // Each track table of a later buffer takes the kind of the index's track
    // in the lowest buffer, here none.
    cases[4] = {
        "container file of many buffers, the first without its track",
        {},
        {{{{"Vost.Container.Version", "1.5"}, {"Vost.Container.NumBuffers", std::to_string(n)}}}},
        1,
        "",
        "",
        true};
    for (int b = 0; b < n; ++b)
        cases[4].tables.push_back({{{"Vost.Buffer.Index", std::to_string(b)}}});
    for (int b = n - 1; b > 0; --b)
        cases[4].tables.push_back(
            {{{"Vost.Track.BufferIndex", std::to_string(b)}, {"Vost.Track.Index", "0"}}});
    // Eight frames a kind: a file of so many kinds pays for their tracks.
    for (int round = 0; round < 8; ++round)
        for (int i = 0; i < n; ++i)
        {
            const double t = round + i * 0.0001;
            cases[0].frames.push_back({"1TRC", static_cast<uint32_t>(i), t, {{"1TRC", 1, 1, {1.f}, ""}}});
            cases[1].frames.push_back(
                {"XFRM", 1, t, {{signatures[static_cast<size_t>(i)].c_str(), 1, 1, {1.f}, ""}}});
            cases[2].frames.push_back({"1TRC", static_cast<uint32_t>(i), t, {}});
        }
    for (int i = 0; i < n; ++i)
        cases[3].tables.push_back({{{"Author", "a" + std::to_string(i)}}});
    for (const Case& k : cases)
    {
        TempDir dir;
        const std::string path = dir.path("many.sdif");
        ASSERT_TRUE(writeSdif(path, k.frames, k.tables)) << k.what;
        ScopedContainer c;
        VostTrackDescriptionSt d;
        const uint64_t before = vostSdifVisits();
        EXPECT_EQ(k.containerFile ? vostContainer_import(c.get(), -1, -1, path.c_str(), nullptr, 0)
                                  : vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr,
                                                             sdifDescription(&d), 0),
                  0)
            << k.what;
        if (!k.containerFile)
            vostTrackDescription_deinit(&d);
        EXPECT_LE(vostSdifVisits() - before, uint64_t{16} * n) << k.what;
        ASSERT_EQ(c->numTracks, k.tracks) << k.what;
        EXPECT_EQ(c->numBuffers, k.containerFile ? n : 1) << k.what;
        EXPECT_EQ(nameOf(c.get(), 0), k.first) << k.what;
        EXPECT_EQ(nameOf(c.get(), k.tracks - 1), k.last) << k.what;
    }
}

TEST(ContainerSdifImport, SmallFilesThatClaimMuchAreRefusedWhileWideDataIsTaken)
{
    const RelativeBound relative;
    // What a read stores follows what the file holds. A file of 1,624 bytes
    // whose 1TRC kind holds 31 matrices of 1 x 1 and 3 of 0 x 500,000 once
    // made a track of 41 elements of 500,000 values (82 MB, and as much
    // again in each export of it), refused: matrices of no rows hold
    // nothing, and now make elements of no rows in a track of one column. A
    // container file's track table may reserve room, but its frames cannot
    // fill elements of a shape they do not hold.
    using P = std::vector<std::pair<std::string, std::string>>;
    auto containerTables = [](P track)
    {
        P t = {{"Vost.Track.BufferIndex", "0"},
               {"Vost.Track.Index", "0"},
               {"Vost.Track.TimeTags", "1"}};
        t.insert(t.end(), track.begin(), track.end());
        return std::vector<TableIn>{TableIn{{{"Vost.Container.Version", "1.5"}}},
                                    TableIn{{{"Vost.Buffer.Index", "0"}}}, TableIn{t}};
    };
    enum Reader
    {
        TrackPerKind,
        IntoTrackZero,
        ContainerFile
    };
    struct Case
    {
        const char* what;
        Reader reader;
        std::vector<FrameIn> frames;
        std::vector<TableIn> tables;
        size_t fileSize; // 0: any
        int expected;
        int elements = 3;
        int cols = 0; // 0: any
    };
    std::vector<FrameIn> widened, wide, emptyFrames, fewFrames;
    for (int i = 0; i < 31; ++i)
        widened.push_back({"1TRC", 0, i * 0.01, {{"1TRC", 1, 1, {1.f}, ""}}});
    for (int i = 0; i < 3; ++i)
        widened.push_back({"1TRC", 0, 1.0 + i, {{"1TRC", 0, 500000, {}, ""}}});
    for (int i = 0; i < 3; ++i)
        wide.push_back(
            {"1TRC", 0, i * 0.01, {{"1TRC", 1, 65536, std::vector<float>(65536, 1.f), ""}}});
    for (int i = 0; i < 60; ++i)
        emptyFrames.push_back({"M000", 0, i * 0.01, {}});
    for (int i = 0; i < 3; ++i)
        fewFrames.push_back({"M000", 0, i * 0.01, {{"M000", 1, 1, {2.f}, ""}}});
    const Case cases[] = {
        {"wide empty matrices in a kind of small ones", TrackPerKind, widened, {}, 1624, 0, 34, 1},
        {"the same into track 0", IntoTrackZero, widened, {}, 1624, 0, 34, 1},
        {"a wide kind whose matrices hold their values", TrackPerKind, wide, {}, 0, 0},
        {"a track table of 500 x 500 filled by empty frames", ContainerFile, emptyFrames,
         containerTables({{"Vost.Track.MxRows", "500"},
                          {"Vost.Track.MxCols", "500"},
                          {"Vost.Track.MaxSize", "60"}}),
         0, -8},
        {"a track table reserving room its frames do not fill", ContainerFile, fewFrames,
         containerTables({{"Vost.Track.MxRows", "1"},
                          {"Vost.Track.MxCols", "1"},
                          {"Vost.Track.MaxSize", "300"}}),
         0, 0},
        {"a track table reserving more room than 16 times the file", ContainerFile, fewFrames,
         containerTables({{"Vost.Track.MxRows", "1"},
                          {"Vost.Track.MxCols", "1"},
                          {"Vost.Track.MaxSize", "1000000"}}),
         0, -8},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        const std::string path = dir.path("claims.sdif");
        ASSERT_TRUE(writeSdif(path, k.frames, k.tables)) << k.what;
        if (k.fileSize != 0)
        {
            EXPECT_EQ(readBytes(path).size(), k.fileSize) << k.what;
        }
        ScopedContainer c;
        addATrackOfItsOwn(c.get());
        const std::string before = describe(c.get());
        const int result =
            k.reader == TrackPerKind
                ? vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0)
            : k.reader == IntoTrackZero
                ? vostContainer_importSDIF(c.get(), 0, 0, path.c_str(), nullptr, nullptr, 0)
                : vostContainer_import(c.get(), -1, -1, path.c_str(), nullptr, 0);
        EXPECT_EQ(result, k.expected) << k.what;
        if (result != 0)
        {
            EXPECT_EQ(describe(c.get()), before) << k.what;
            continue;
        }
        const VostTrackSt* t = vostContainer_getTrackByIndex(c.get(), 0, 0);
        ASSERT_NE(t, nullptr) << k.what;
        EXPECT_EQ(t->size, k.elements) << k.what;
        if (k.cols != 0)
        {
            EXPECT_EQ(t->mxCols, k.cols) << k.what;
        }
        EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(t, 2, 0, t->mxCols - 1),
                        k.reader == ContainerFile ? 2.f : 1.f)
            << k.what;
    }
}

namespace
{
// n streams of `frames` frames, each of `matrices` matrices of `values`
// numbers (none: empty matrices), of signatures X000, X001, ... when more
// than one, else 1TRC; no matrix at all when `matrices` is 0.
std::vector<FrameIn> streamsOf(int n, int frames, int values = 1, int matrices = 1)
{
    std::vector<FrameIn> out;
    static std::vector<std::string> signatures;
    for (int m = static_cast<int>(signatures.size()); m < matrices; ++m)
        signatures.push_back(numberedSignature(m));
    for (int round = 0; round < frames; ++round)
        for (int i = 0; i < n; ++i)
        {
            FrameIn frame{"1TRC", static_cast<uint32_t>(i), round + i * 1e-5, {}};
            for (int m = 0; m < matrices; ++m)
                frame.matrices.push_back({matrices > 1 ? signatures[static_cast<size_t>(m)].c_str() : "1TRC",
                                          values > 0 ? 1u : 0u, static_cast<uint32_t>(values),
                                          std::vector<float>(static_cast<size_t>(values), 1.f), ""});
            out.push_back(frame);
        }
    return out;
}

[[maybe_unused]] std::vector<FrameIn> streamsOfOneNumber(int n, int frames)
{
    return streamsOf(n, frames);
}

std::vector<TableIn> tablesOfOnePair(int n)
{
    std::vector<TableIn> tables;
    for (int i = 0; i < n; ++i)
        tables.push_back({{{"Author", "a" + std::to_string(i)}}});
    return tables;
}

// One name-value table of n pairs named by numbers, each of the value
// "true" (a million: 11.9 MB).
std::vector<TableIn> tableOfPairs(int n)
{
    TableIn table;
    for (int i = 0; i < n; ++i)
        table.pairs.push_back({std::to_string(i), "true"});
    return {table};
}

// Declarations as a 1TYP chunk carries them: a matrix type XCOL of n columns
// named by numbers (a million: 7.9 MB).
ChunkIn wideType(int n)
{
    std::string text = "1MTD XCOL {";
    for (int c = 0; c < n; ++c)
        text += (c > 0 ? ", " : "") + std::to_string(c);
    return {"1TYP", text + "}\n"};
}

// n streams of a frame of a 1 x 1 matrix of type XCOL.
std::vector<FrameIn> streamsOfWideType(int n)
{
    std::vector<FrameIn> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"1TRC", static_cast<uint32_t>(i), 0.0, {{"XCOL", 1, 1, {1.f}, ""}}});
    return out;
}

// n matrix types of a column and a frame type of a component of each.
ChunkIn typesOfAColumn(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "1MTD " + numberedSignature(i) + " {v}\n";
    text += "1FTD YFRM {\n";
    for (int i = 0; i < n; ++i)
        text += numberedSignature(i) + " p" + std::to_string(i) + ";\n";
    return {"1TYP", text + "}\n"};
}

// n frame types of no component.
ChunkIn frameTypes(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "1FTD " + numberedSignature(i) + " {}\n";
    return {"1TYP", text};
}

// n stream IDs as short as they can be written.
ChunkIn shortStreamIds(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::to_string(i) + " :;";
    return {"1IDS", text};
}

// What a file holds: frames, name-value tables and chunks of declarations.
struct FileIn
{
    std::vector<FrameIn> frames{};
    std::vector<TableIn> tables{};
    std::vector<ChunkIn> chunks{};
    bool write(const std::string& path) const { return writeSdif(path, frames, tables, chunks); }
};
} // namespace

TEST(ContainerSdifImport, FilesWhoseKindsHoldTheirDataImportWithATrackEach)
{
    // Each kind of data and each name-value table brings the allowance of
    // what its track costs however small, and each entry of the file's
    // declarations (a name-value pair, a stream ID, a type, a column, a
    // component) that of what it costs, so a file whose kinds hold what they
    // declare imports however small its kinds and entries are: 1,382
    // one-frame streams of three numbers (77 kB) were refused, 1,381
    // imported; a table of 30,000 short pairs and 30,000 types were refused
    // too.
    struct Case
    {
        const char* what;
        FileIn file;
        int tracks;
    };
    const Case cases[] = {
        {"1,382 streams of a frame of three numbers", {streamsOf(1382, 1, 3)}, 1382},
        {"20,000 streams of a frame of one number", {streamsOf(20000, 1)}, 20000},
        {"20,000 streams of eight frames of one number", {streamsOf(20000, 8)}, 20000},
        {"500 streams of one frame (the bound's first mebibyte)", {streamsOf(500, 1)}, 500},
        {"2,000 streams of frames without matrices", {streamsOf(2000, 1, 1, 0)}, 2000},
        {"500 streams of a frame of 16 empty matrices", {streamsOf(500, 1, 0, 16)}, 8000},
        {"5,000 name-value tables of a pair and a stream", {streamsOf(1, 1), tablesOfOnePair(5000)}, 5001},
        {"a name-value table of 100,000 pairs and a stream", {streamsOf(1, 1), tableOfPairs(100000)}, 2},
        {"a type of 100,000 columns that a kind uses", {streamsOfWideType(1), {}, {wideType(100000)}}, 1},
        {"30,000 matrix types of a column, a frame type of a component of each",
         {streamsOf(1, 1), {}, {typesOfAColumn(30000)}},
         1},
        {"20,000 frame types", {streamsOf(1, 1), {}, {frameTypes(20000)}}, 1},
        {"100,000 short stream IDs", {streamsOf(1, 1), {}, {shortStreamIds(100000)}}, 1},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        const std::string path = dir.path("streams.sdif");
        ASSERT_TRUE(k.file.write(path)) << k.what;
        ScopedContainer c;
        EXPECT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), 0) << k.what;
        EXPECT_EQ(c->numTracks, k.tracks) << k.what;
    }
}

namespace
{
// A file's other kinds and declarations, and a greedy kind on stream
// 1,000,000: 100 frames of a 1 x 1 matrix but one of `rows` rows, so that
// each of its 120 elements gets that many rows.
struct GreedyFile
{
    FileIn others;
    int rows;
    static constexpr int frames = 100;

    bool write(const std::string& path) const
    {
        FileIn all = others;
        for (int f = 0; f < frames; ++f)
        {
            const uint32_t n = f == 0 ? static_cast<uint32_t>(rows) : 1u;
            all.frames.push_back({"1TRC", 1000000, f * 0.01, {{"1TRC", n, 1, std::vector<float>(n, 1.f), ""}}});
        }
        return all.write(path);
    }
    // What the greedy kind's elements take of the import's room.
    static uint64_t elementBytes(int rows)
    {
        const int room = (frames * 12 + 9) / 10;
        return vostSdifTrackBytes(room, rows, 1, 0, 1, 1, 1) - vostSdifTrackBytes(0, 0, 0, 0, 0, 0, 1);
    }
};

// The greedy file whose greedy kind takes the file's share of the bound
// (1 MiB + 16 times its size) and `beyond` bytes more: written at the rows
// that come closest (the size follows the rows).
GreedyFile greedyFile(const std::string& path, const FileIn& others, int64_t beyond)
{
    GreedyFile file{others, 1};
    const auto perRow = static_cast<int64_t>(GreedyFile::elementBytes(2) - GreedyFile::elementBytes(1));
    for (int step = 0; step < 4; ++step)
    {
        file.write(path);
        const auto share = static_cast<int64_t>(vostSdifStorageBudget(static_cast<int64_t>(readBytes(path).size())));
        const int64_t missing = share + beyond - static_cast<int64_t>(GreedyFile::elementBytes(file.rows));
        file.rows = static_cast<int>(std::max<int64_t>(1, file.rows + missing / perRow));
    }
    file.write(path);
    return file;
}
} // namespace

TEST(ContainerSdifImport, EachKindAndTablePaysItsTrackFromItsOwnAllowance)
{
    const RelativeBound relative;
    // A kind's or a table's allowance pays for its own track, counted and
    // placed, and an entry's of the file's declarations for what the library
    // and the import hold of it: what the kinds hold beyond that comes from
    // the file's share (1 MiB and 16 times the file). A kind that takes
    // nearly all that share imports beside 2,000 streams (less 512 kB: the
    // query tree's first room, for 2,048 nodes, is held from the share), a
    // table of 20,000 pairs or a type of 20,000 columns (less 1 MiB there:
    // the text of the declarations is held from the share while it is read); one that would
    // also take a twentieth of what the others' allowances are for is
    // refused (their tracks and entries leave less than that over; a tenth
    // for columns, whose index of names keeps two to four slots a column at
    // rest), and the container is left as it was. A column's allowance pays
    // for its name in one track index: a type of many columns named by many
    // kinds is paid for by the file's share.
    const auto allowances = [](int n, uint64_t each, uint64_t part) { return static_cast<int64_t>(each / part) * n; };
    const uint64_t kind = vostSdifKindAllowance();
    const uint64_t pair = vostSdifEntryAllowance(eSdifHeldPair);
    const uint64_t column = vostSdifEntryAllowance(eSdifHeldColumn);
    const int64_t lessHalf = -(int64_t{512} << 10);
    const int64_t lessOne = -(int64_t{1} << 20);
    const FileIn streams{streamsOf(2000, 1)};
    const FileIn tables{{}, tablesOfOnePair(2000)};
    const FileIn pairs{streamsOf(1, 1), tableOfPairs(20000)};
    const FileIn columns{streamsOfWideType(1), {}, {wideType(20000)}};
    struct Case
    {
        const char* what;
        std::function<bool(const std::string&)> write;
        int expected;
        int tracks;
        // What is left over is less than the margin only in the blocks the
        // allocator makes (the sanitizers' are smaller).
        bool blocks = false;
    };
    const auto greedy = [](const FileIn& others, int64_t beyond)
    {
        return [others, beyond](const std::string& path)
        { return greedyFile(path, others, beyond).rows > 1000; };
    };
    const Case cases[] = {
        {"2,000 streams and a kind taking the file's share less 512 kB", greedy(streams, lessHalf), 0, 2001},
        {"2,000 streams and a kind taking a twentieth of their allowances more",
         greedy(streams, allowances(2000, kind, 20)), -7, 0},
        {"2,000 tables and a kind taking a twentieth of their allowances more",
         greedy(tables, allowances(2000, kind + pair, 20)), -7, 0},
        {"a table of 20,000 pairs and a kind taking the file's share less 1 MiB", greedy(pairs, lessOne), 0, 3},
        {"a table of 20,000 pairs and a kind taking a twentieth of their allowances more",
         greedy(pairs, allowances(20000, pair, 20)), -7, 0, true},
        {"a type of 20,000 columns and a kind taking the file's share less 1 MiB", greedy(columns, lessOne), 0, 2},
        {"a type of 20,000 columns and a kind taking a tenth of their allowances more",
         greedy(columns, allowances(20000, column, 10)), -7, 0, true},
        {"a type of 20,000 columns named by 4 kinds",
         [](const std::string& path) { return FileIn{streamsOfWideType(4), {}, {wideType(20000)}}.write(path); },
         0, 4},
        {"a type of 20,000 columns named by 100 kinds",
         [](const std::string& path) { return FileIn{streamsOfWideType(100), {}, {wideType(20000)}}.write(path); },
         -7, 0},
    };
    for (const Case& k : cases)
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        if (k.blocks)
            continue;
#endif
        TempDir dir;
        const std::string path = dir.path("greedy.sdif");
        ASSERT_TRUE(k.write(path)) << k.what;
        ScopedContainer c;
        addATrackOfItsOwn(c.get());
        const std::string before = describe(c.get());
        EXPECT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), k.expected)
            << k.what;
        if (k.expected != 0)
            EXPECT_EQ(describe(c.get()), before) << k.what;
        else
            EXPECT_EQ(c->numTracks, k.tracks) << k.what;
    }
}

// A path that names no regular file is refused at once, the container as it was: the
// import opens its file twice and bounds what it holds by the file's size, and opening
// a FIFO without a writer, or again once its writer has gone, would wait for ever. The
// imports run on a thread of their own; one still at work after half a minute (they
// take milliseconds, a busy machine's pauses included) is let go by a writer opening
// the FIFO and going, as often as it waits, and the test says it waited.
TEST(ContainerSdifImport, PathsOfNoRegularFileAreRefusedWithoutWaiting)
{
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Held by the importing thread too, which a wait that is never let go would outlive.
    struct State
    {
        ScopedContainer c;
        std::string before;
        std::vector<std::string> lines;
        std::promise<void> done;
    };
    const auto state = std::make_shared<State>();
    addATrackOfItsOwn(state->c.get());
    state->before = describe(state->c.get());
    std::future<void> done = state->done.get_future();
    std::thread importer(
        [state, fifo]
        {
            VostContainerSt* c = state->c.get();
            state->lines.push_back(
                "sdif " + std::to_string(vostContainer_importSDIF(c, -1, -1, fifo.c_str(), nullptr, nullptr, 0)));
            state->lines.push_back("container " +
                                   std::to_string(vostContainer_import(c, -1, -1, fifo.c_str(), nullptr, 0)));
            state->lines.push_back(describe(c) == state->before ? "unchanged" : "changed");
            state->done.set_value();
        });
    const bool waited = done.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
    for (int letGo = 0; letGo < 100 && done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
         ++letGo)
    {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    {
        importer.detach();
        FAIL() << "an import waits on the FIFO, and was not let go by a writer";
    }
    importer.join();
    EXPECT_FALSE(waited) << "an import waited on the FIFO until a writer came";
    EXPECT_EQ(state->lines, (std::vector<std::string>{"sdif -3", "container -4", "unchanged"}));
}

TEST(ContainerSdifImport, WhatTheImportPassHoldsIsChargedWhole)
{
    // Beside the tracks made before it, the import pass holds the counting
    // pass's query tree (room for 2,048 nodes and their index, 180 kB, however
    // few the kinds), its own reading (the file's record and a read buffer no
    // larger than the file, some 60 kB here), the matrix it reads and each
    // distinct label it interns: a kind that takes the file's share less what
    // they need is refused (-7, also when the library reports the block it
    // could not make), the container as it was; with room for them the file
    // imports. The tree's first room was charged to no pass: a kind alone
    // taking the share less 128 kB, more than the reading needs but less than
    // the tree and the reading, imported.
    const RelativeBound relative;
    const int64_t kB = 1024;
    // A kind of one frame of a matrix of 250,000 values, read in the import pass.
    FileIn wide;
    wide.frames.push_back({"XBIG", 7, 0.0, {{"XBIG", 1, 250000, std::vector<float>(250000, 3.f), ""}}});
    const auto wideTrack = static_cast<int64_t>(vostSdifTrackBytes(2, 1, 250000, 0, 1, 0, 1));
    // 200 labels of 2,000 characters, each its own.
    static int round = 0;
    ++round;
    FileIn labels;
    int64_t names = 0;
    for (int i = 0; i < 200; ++i)
    {
        std::string text = "round " + std::to_string(round) + " label " + std::to_string(i) + " ";
        text.resize(2000, 'x');
        names += static_cast<int64_t>(vostSdifInternedBytes(text.c_str()));
        labels.frames.push_back({"1LAB", 8, i * 0.01, {{"1LAB", 1, 2000, {}, text}}});
    }
    const auto labelTrack = static_cast<int64_t>(vostSdifTrackBytes(240, 0, 0, 1, 1, 0, 1));
    struct Case
    {
        const char* what;
        FileIn others;
        int64_t beyond;
        int expected;
    };
    const Case cases[] = {
        {"a kind alone taking the file's share less 128 kB", {}, -128 * kB, -7},
        {"a kind alone taking the file's share less 384 kB", {}, -384 * kB, 0},
        {"a matrix of 250,000 values and a kind leaving 512 kB for reading it", wide,
         -(wideTrack + 512 * kB + 512 * kB), -7},
        {"a matrix of 250,000 values and a kind leaving 2.5 MB for reading it", wide,
         -(wideTrack + 512 * kB + 2560 * kB), 0},
        {"200 labels of their own and a kind leaving half their names' bytes", labels,
         -(labelTrack + 512 * kB + names / 2), -7},
        {"200 labels of their own and a kind leaving twice their names' bytes", labels,
         -(labelTrack + 512 * kB + 2 * names), 0},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        const std::string path = dir.path("greedy.sdif");
        ASSERT_GT(greedyFile(path, k.others, k.beyond).rows, 1000) << k.what;
        ScopedContainer c;
        addATrackOfItsOwn(c.get());
        const std::string before = describe(c.get());
        const SaidLines said;
        EXPECT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), k.expected)
            << k.what;
        const std::string text = said.text();
        if (k.expected != 0)
        {
            EXPECT_EQ(describe(c.get()), before) << k.what;
            // Refused for the bound, whether the import or the library met
            // it (the library then reports a block it could not make): not
            // memory the system did not give.
            EXPECT_EQ(text.rfind("Vost SDIF error: reading " + path + ": it would hold more than the ", 0), 0u)
                << k.what << ": " << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << k.what << ": " << text;
        }
        else
            EXPECT_EQ(c->numTracks, static_cast<int>(k.others.frames.empty() ? 1 : 2)) << k.what;
    }
}

// The sanitizers reserve address space of their own: no run under them
// measures it.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace
{
// A file of what `fill` puts into the tables of its declarations, and one
// frame of a 1 x 1 matrix of that signature.
template <typename Fill> bool writeDeclared(const std::string& path, const char* matrix, Fill fill)
{
    SdifGenInitCond(nullptr);
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifWriteFile);
    if (file == nullptr)
        return false;
    fill(file);
    SdifFWriteGeneralHeader(file);
    SdifFWriteAllASCIIChunks(file);
    const float value = 1.f;
    SdifFWriteFrameAndOneMatrix(file, sig("1TRC"), 1, 0.0, sig(matrix), eSdifFloat4, 1, 1, &value);
    SdifFClose(file);
    return true;
}

// A matrix type XCOL of n columns, which the frame's matrix has.
bool writeWideType(const std::string& path, int n)
{
    return writeDeclared(path, "XCOL",
                         [n](SdifFileSt* file)
                         {
                             SdifMatrixTypeSt* type = SdifCreateMatrixType(sig("XCOL"), nullptr);
                             for (int c = 0; c < n; ++c)
                                 SdifMatrixTypeInsertTailColumnDef(type, ("c" + std::to_string(c)).c_str());
                             SdifPutMatrixType(file->MatrixTypesTable, type);
                         });
}

// A 1IDS table of n stream numbers.
bool writeStreamIds(const std::string& path, int n)
{
    return writeDeclared(path, "1TRC",
                         [n](SdifFileSt* file)
                         {
                             for (int i = 0; i < n; ++i)
                                 SdifStreamIDTablePutSID(file->StreamIDsTable, static_cast<uint32_t>(i), "source",
                                                         "a:b");
                         });
}

using testing_memory::addressSpaceInUse;

// What makes this program the child of importWithin: the room in bytes,
// the descriptor to answer on, the bound's floor, what to read and the
// file's path.
constexpr const char* kImportWithin = "MORVANE_SDIF_IMPORT_WITHIN";

// The child: the reader's answer written to the descriptor, and whether the
// container it read into changed, in an address space that may grow by the
// room, then the end of the program.
[[noreturn]] void importAsChild(const char* asked)
{
    double room = 0.0;
    int answer = -1;
    long long floor = -1;
    char reader[16] = "";
    int used = 0;
    if (std::sscanf(asked, "%lf %d %lld %15s %n", &room, &answer, &floor, reader, &used) < 4)
        _exit(3);
    vostSdifSetStorageFloor(floor);
    // The library started first, and the heap's free blocks taken as room
    // already there: neither is the import's.
    vostSdifStart();
    ScopedContainer c;
    addATrackOfItsOwn(c.get());
    std::string before = describe(c.get());
    before.reserve(before.size() * 2 + 4096);
    malloc_trim(0);
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(addressSpaceInUse() + room - static_cast<double>(mallinfo2().fordblks));
    setrlimit(RLIMIT_AS, &limit);
    std::string result = "threw";
    try
    {
        const int code = std::strcmp(reader, "container") == 0
                             ? vostContainer_import(c.get(), -1, -1, asked + used, nullptr, 0)
                             : vostContainer_importSDIF(c.get(), -1, -1, asked + used, nullptr, nullptr, 0);
        result = std::to_string(code);
        limit.rlim_cur = RLIM_INFINITY;
        setrlimit(RLIMIT_AS, &limit);
        if (code != 0)
            result += describe(c.get()) == before ? " unchanged" : " changed";
    }
    catch (...)
    {
    }
    _exit(write(answer, result.data(), result.size()) < 0 ? 2 : 0);
}

// How a run of importWithin ended: the answer, and the lines it wrote on
// standard error.
struct ChildRun
{
    std::string answer;
    int errorLines;
};

// The reader's answer in a new run of this program (its heap as a process
// starts, not as the tests before left it) whose address space may grow by
// `room` bytes, or a text saying how that run ended; bounded by a minute.
// The floor of the bound: -1 the library's own.
ChildRun readWithin(const std::string& path, double room, long long floor = 0, const char* reader = "sdif")
{
    int out[2];
    if (pipe(out) != 0)
        return {"no pipe", 0};
    char asked[128];
    std::snprintf(asked, sizeof asked, "%.0f %d %lld %s ", room, out[1], floor, reader);
    const std::string variable = std::string(kImportWithin) + "=" + asked + path;
    std::vector<char*> environment{const_cast<char*>(variable.c_str())};
    // The child runs the one case it is named, whichever part of its suite this run is
    // (GoogleTest's shards would leave it none to run).
    const auto inherited = [](const char* e)
    {
        for (const char* own : {kImportWithin, "GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX="})
            if (std::strncmp(e, own, std::strlen(own)) == 0)
                return false;
        return true;
    };
    for (char** e = environ; *e != nullptr; ++e)
        if (inherited(*e))
            environment.push_back(*e);
    environment.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=ContainerSdifImport.WhatAnImportHoldsStaysWithinItsBound";
    char* arguments[] = {self, filter, nullptr};
    const std::string said = path + ".said";
    const pid_t child = fork();
    if (child < 0)
        return {"no child", 0};
    if (child == 0)
    {
        close(out[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        const int errors = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(quiet, 1);
        dup2(errors, 2);
        execve(self, arguments, environment.data());
        _exit(127);
    }
    close(out[1]);
    std::string result;
    pollfd wait{out[0], POLLIN, 0};
    char buffer[64];
    for (ssize_t n = 1; n > 0 && poll(&wait, 1, 60000) == 1;)
        if ((n = read(out[0], buffer, sizeof buffer)) > 0)
            result.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 1000 && !(ended = waitpid(child, &status, WNOHANG) == child); ++waited)
        usleep(10000);
    if (!ended)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        result = "did not end within a minute";
    }
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                     : "ended with status " + std::to_string(WEXITSTATUS(status));
    const std::string text = readBytes(said);
    std::remove(said.c_str());
    return {result, static_cast<int>(std::count(text.begin(), text.end(), '\n'))};
}

std::string importWithin(const std::string& path, double room)
{
    return readWithin(path, room).answer;
}
} // namespace
#endif

TEST(ContainerImportSdif, ARefusalIsSaidWholeUnderALongPath)
{
    // The readers' refusals were formatted into 1024 bytes: under a path of
    // some 1,300 the reason and "nothing was changed" were cut off.
    TempDir dir;
    const std::string folder = dir.deepFolder();
    ASSERT_FALSE(folder.empty());
    // A file the SDIF import would hold too much of, and no container file
    // (no name-value table): each reader refuses it.
    const std::string path = folder + "/greedy.sdif";
    ASSERT_GT(greedyFile(path, {}, -128 * 1024).rows, 1000);
    struct Reader
    {
        const char* name;
        std::function<int(VostContainerSt*, const char*)> read;
        const char* said;
    };
    const Reader readers[] = {
        {"the SDIF import",
         [](VostContainerSt* c, const char* p) { return vostContainer_importSDIF(c, -1, -1, p, nullptr, nullptr, 0); },
         "Vost SDIF"},
        {"the container file", [](VostContainerSt* c, const char* p) { return vostContainer_import(c, -1, -1, p, nullptr, 0); },
         "Vost container"},
    };
    for (const Reader& r : readers)
    {
        SCOPED_TRACE(r.name);
        ScopedContainer c;
        const SaidLines said;
        EXPECT_LT(r.read(c.get(), path.c_str()), 0);
        EXPECT_EQ(c->numTracks, 0);
        const std::string text = said.text();
        const std::string head = std::string(r.said) + " error: reading " + path + ": ";
        const std::string tail = ": nothing was changed\n";
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        ASSERT_GT(text.size(), head.size() + tail.size()) << text;
        EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
        EXPECT_EQ(text.compare(text.size() - tail.size(), tail.size(), tail), 0) << text;
    }
}

TEST(ContainerSdifImport, WhatAnImportHoldsStaysWithinItsBound)
{
    // 1 MiB, 16 times the file, an allowance for each kind and table, and
    // one for each entry of the file's declarations: an import holds no more
    // at any time, counting pass included (one of 100,000 streams of 16
    // empty matrices held twice its bound while it counted), and name-value
    // tables, their pairs and the columns of type declarations count (a
    // million pairs took three times the bound before they were charged). In
    // a new run of the program whose address space may grow by the bound and
    // an eighth more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    if (const char* asked = std::getenv(kImportWithin))
        importAsChild(asked);
    const RelativeBound relative;
    // What the bound allows beside the file's share: kinds and tables, and
    // entries of each kind of the file's declarations.
    struct Allowed
    {
        int kinds;
        std::map<SdifHeldEntryET, int> entries;
    };
    struct Case
    {
        const char* what;
        std::function<bool(const std::string&)> write;
        Allowed allowed;
        int expected;
    };
    const Case cases[] = {
        {"2,000 streams of a frame of 16 empty matrices",
         [](const std::string& path) { return writeSdif(path, streamsOf(2000, 1, 0, 16)); }, {32000, {}}, 0},
        {"10,000 name-value tables of a pair",
         [](const std::string& path) { return writeSdif(path, streamsOf(1, 1), tablesOfOnePair(10000)); },
         {10001, {{eSdifHeldPair, 10000}}}, 0},
        {"a name-value table of 100,000 pairs",
         [](const std::string& path)
         {
             TableIn table;
             for (int i = 0; i < 100000; ++i)
                 table.pairs.push_back({std::to_string(i), "v"});
             return writeSdif(path, streamsOf(1, 1), {table});
         },
         {2, {{eSdifHeldPair, 100000}}}, 0},
        {"a type of 100,000 columns that a kind uses",
         [](const std::string& path) { return writeWideType(path, 100000); },
         {1, {{eSdifHeldMatrixType, 1}, {eSdifHeldColumn, 100000}}}, 0},
        {"a 1IDS of 50,000 stream numbers", [](const std::string& path) { return writeStreamIds(path, 50000); },
         {1, {{eSdifHeldStreamID, 50000}}}, 0},
        {"30,000 matrix types of a column, a frame type of a component of each",
         [](const std::string& path) { return FileIn{streamsOf(1, 1), {}, {typesOfAColumn(30000)}}.write(path); },
         {1,
          {{eSdifHeldMatrixType, 30000},
           {eSdifHeldColumn, 30000},
           {eSdifHeldFrameType, 1},
           {eSdifHeldComponent, 30000}}},
         0},
        {"20,000 frame types",
         [](const std::string& path) { return FileIn{streamsOf(1, 1), {}, {frameTypes(20000)}}.write(path); },
         {1, {{eSdifHeldFrameType, 20000}}}, 0},
        {"100,000 short stream IDs",
         [](const std::string& path) { return FileIn{streamsOf(1, 1), {}, {shortStreamIds(100000)}}.write(path); },
         {1, {{eSdifHeldStreamID, 100000}}}, 0},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        const std::string path = dir.path("held.sdif");
        ASSERT_TRUE(k.write(path)) << k.what;
        double bound = static_cast<double>(vostSdifStorageBudget(static_cast<int64_t>(readBytes(path).size()))) +
                       static_cast<double>(vostSdifKindAllowance()) * k.allowed.kinds;
        for (const auto& [entry, count] : k.allowed.entries)
            bound += static_cast<double>(vostSdifEntryAllowance(entry)) * count;
        EXPECT_EQ(importWithin(path, bound * 9 / 8), std::to_string(k.expected)) << k.what;
    }
#endif
}

TEST(ContainerSdifImport, AStreamOfFewNumbersHoldsLittle)
{
    // What an imported stream of eight numbers holds once read, about 1 kB:
    // its track (record of 472 bytes, information of four entries, room for
    // ten elements), its column names, its cells of the container; no more
    // than the import charges for it. It held 3.6 kB when every track had
    // room for 128 elements and the buckets of a label table.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep no such count";
#else
    constexpr int n = 20000;
    TempDir dir;
    const std::string path = dir.path("streams.sdif");
    ASSERT_TRUE(writeSdif(path, streamsOfOneNumber(n, 8)));
    // The names of a first import stay interned: measured on a second one.
    {
        ScopedContainer first;
        ASSERT_EQ(vostContainer_importSDIF(first.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), 0);
    }
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    ScopedContainer c;
    ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), 0);
    ASSERT_EQ(c->numTracks, n);
    EXPECT_EQ(vostContainer_getTrackByIndex(c.get(), 0, 0)->maxSize, 10); // 8 x 1.2, rounded up
    const double perStream = static_cast<double>(mallinfo2().uordblks - before) / n;
    EXPECT_LE(perStream, 1280.0);
    EXPECT_LE(perStream, static_cast<double>(vostSdifTrackBytes(10, 1, 1, 0, 1, 0, 1) + kVostSdifKindBytes));
#endif
}

TEST(ContainerImportSdif, NamesTheContainerHasAreFilled)
{
    // A named kind whose name a track index of the container has goes into
    // that index (into the buffer read to): no second index of that name.
    TempDir dir;
    const std::string first = dir.path("first.sdif"), second = dir.path("second.sdif");
    ASSERT_TRUE(writeSdif(first, twoStreams()));
    std::vector<FrameIn> later = twoStreams();
    for (FrameIn& f : later)
        for (MatrixIn& m : f.matrices)
            for (float& v : m.values)
                v += 1000.f;
    ASSERT_TRUE(writeSdif(second, later));
    struct Case
    {
        const char* what;
        int buffer;
        int append;
        bool withOtherTrack;
        int buffers;
        int tracks;
        int earlierBuffer; // where the first file went
        int filledBuffer;  // where the second went
    };
    const Case cases[] = {
        {"into buffer 0 again", 0, 0, false, 1, 2, 0, 0},
        {"into buffer 0 beside a track of another name", 0, 0, true, 1, 3, 0, 0},
        {"appended as a new buffer", -1, 1, false, 2, 2, 0, 1},
        {"appended beside a track of another name", -1, 1, true, 3, 3, 1, 2},
    };
    for (const Case& k : cases)
    {
        ScopedContainer c;
        if (k.withOtherTrack)
        {
            VostTrackSt* mine = vostTrack_createEmpty(4, 1, 2, 0, 1, 0);
            vostContainer_addTrack(c.get(), 0, mine, vostSymId("mine"));
        }
        VostTrackDescriptionSt d;
        ASSERT_EQ(
            vostContainer_importSDIF(c.get(), k.buffer, -1, first.c_str(), nullptr, sdifDescription(&d), k.append), 0)
            << k.what;
        ASSERT_EQ(vostContainer_importSDIF(c.get(), k.buffer, -1, second.c_str(), nullptr, &d, k.append), 0)
            << k.what;
        vostTrackDescription_deinit(&d);
        EXPECT_EQ(c->numBuffers, k.buffers) << k.what;
        ASSERT_EQ(c->numTracks, k.tracks) << k.what;
        std::set<std::string> names;
        for (int t = 0; t < c->numTracks; ++t)
            EXPECT_TRUE(names.insert(nameOf(c.get(), t)).second) << k.what << ": " << nameOf(c.get(), t) << " twice";
        const int fq0 = vostContainer_getTrackIndexByName(c.get(), vostSymId("SDIF-1-1FQ0-1FQ0"));
        const int trc = vostContainer_getTrackIndexByName(c.get(), vostSymId("SDIF-2-1TRC-1TRC"));
        ASSERT_GE(fq0, 0) << k.what;
        ASSERT_GE(trc, 0) << k.what;
        const VostTrackSt* filled = vostContainer_getTrackByIndex(c.get(), k.filledBuffer, fq0);
        ASSERT_EQ(filled->size, 2) << k.what;
        EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(filled, 1, 0, 0), 1200.f) << k.what;
        EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(vostContainer_getTrackByIndex(c.get(), k.filledBuffer, trc), 0, 1, 1),
                        1004.f)
            << k.what;
        if (k.earlierBuffer != k.filledBuffer)
        {
            EXPECT_FLOAT_EQ(
                vostTrack_getMatrixElement(vostContainer_getTrackByIndex(c.get(), k.earlierBuffer, fq0), 1, 0, 0),
                200.f)
                << k.what;
        }
    }
}

TEST(ContainerImportSdif, TablesNamedAlikeShareTheirIndexAndTablesNamedApartDoNot)
{
    // Tables whose "TableName" values differ only past 500 characters name
    // two tracks, each holding its own pairs; tables of one name share its
    // index, the later one in it (and the one it put out is released once).
    const std::string common(600, 'n');
    struct Case
    {
        const char* what;
        std::string first, second;
        std::vector<const char*> held; // by the table tracks, in index order
    };
    const Case cases[] = {
        {"names that differ past 500 characters", common + "1", common + "2", {"first", "second"}},
        {"one name", "same", "same", {"second"}},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        const std::string in = dir.path("tables.sdif");
        ASSERT_TRUE(writeSdif(in, {{"1TRC", 0, 0.0, {{"1TRC", 1, 1, {1.f}, ""}}}},
                              {TableIn{{{"TableName", k.first}, {"Which", "first"}}},
                               TableIn{{{"TableName", k.second}, {"Which", "second"}}}}))
            << k.what;
        ScopedContainer c;
        VostTrackDescriptionSt d;
        vostTrackDescription_init(&d);
        d.trackName = vostSymId("SDIF");
        ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, in.c_str(), nullptr, &d, 0), 0) << k.what;
        vostTrackDescription_deinit(&d);
        ASSERT_EQ(c->numTracks, static_cast<int>(k.held.size()) + 1) << k.what;
        for (size_t t = 0; t < k.held.size(); ++t)
        {
            const std::string name = "SDIF-NVT-" + (t == 0 ? k.first : k.second);
            EXPECT_EQ(vostContainer_getTrackIndexByName(c.get(), vostSymId(name.c_str())), static_cast<int>(t))
                << k.what;
            const VostTrackSt* track = vostContainer_getTrackByIndex(c.get(), 0, static_cast<int>(t));
            EXPECT_EQ(track->refCount, 1) << k.what;
            const char* value = nullptr;
            ASSERT_TRUE(vostTrack_getInfoSymbol(track, vostSymId("Which"), &value)) << k.what;
            EXPECT_STREQ(value, k.held[t]) << k.what;
        }
    }
}

TEST(ContainerSdifImport, PartialsWhoseRowsVaryImportBelowTheFloor)
{
    // Analysis programs write partials whose count varies from frame to
    // frame, and every element of a kind's track gets its most rows: 1.0 MB
    // of 1TRC frames, one of 200 rows then 5,000 of 10, take 19 MB, past
    // 1 MiB and 16 times the file, and were refused (-7), as were 400 and
    // 1,000 rows. Whatever the file's size, an import that needs less than
    // the floor of 256 MiB imports; past it, the bound relative to the file
    // holds.
    struct Case
    {
        const char* what;
        uint32_t firstRows;
        int expected;
    };
    const Case cases[] = {
        {"a first frame of 100 rows", 100, 0},
        {"a first frame of 200 rows (19 MB)", 200, 0},
        {"a first frame of 400 rows (38 MB)", 400, 0},
        {"a first frame of 1,000 rows (96 MB)", 1000, 0},
        {"a first frame of 12,000 rows (1.2 GB)", 12000, -7},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        const std::string path = dir.path("partials.sdif");
        ASSERT_TRUE(testing_sdif::partials(k.firstRows, 5000, 10).save(path)) << k.what;
        ScopedContainer c;
        addATrackOfItsOwn(c.get());
        const std::string before = describe(c.get());
        EXPECT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), k.expected)
            << k.what;
        if (k.expected != 0)
        {
            EXPECT_EQ(describe(c.get()), before) << k.what;
            continue;
        }
        ASSERT_EQ(c->numTracks, 1) << k.what;
        const VostTrackSt* t = vostContainer_getTrackByIndex(c.get(), 0, 0);
        ASSERT_EQ(t->size, 5001) << k.what;
        EXPECT_EQ(t->mxRows, static_cast<int>(k.firstRows)) << k.what;
        ASSERT_NE(t->mxVarRows, nullptr) << k.what;
        EXPECT_EQ(t->mxVarRows[0], static_cast<int>(k.firstRows)) << k.what;
        EXPECT_EQ(t->mxVarRows[5000], 10) << k.what;
        EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(t, 0, static_cast<int>(k.firstRows) - 1, 1),
                        100.f * static_cast<float>(k.firstRows))
            << k.what;
        EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(t, 5000, 9, 1), 1000.f) << k.what;
        EXPECT_DOUBLE_EQ(vostTrack_getTime(t, 5000), 50000.0) << k.what;
    }
}

TEST(ContainerSdifImport, MemoryTheSystemDoesNotGiveFailsTheReadInOneLine)
{
    // Files that the bound takes but that this process has no room for, read
    // in a new run whose address space may grow by 100 MB: 300,000 kinds of
    // empty matrices (12 MB), 18,750 streams of 16 of them (5.3 MB), 10,000
    // name-value tables of every one-byte name with empty values (3 MB).
    // They ended the program with an uncaught std::bad_alloc, after up to
    // 63,389 lines of the library's allocation errors. The read answers its
    // code, the container as it was, and one line says why.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    struct Case
    {
        const char* what;
        testing_sdif::SdifBytes file;
        const char* reader;
        const char* expected;
    };
    const Case cases[] = {
        {"300,000 kinds of an empty matrix", testing_sdif::kindsOfEmptyMatrices(300000, 1), "sdif", "-7 unchanged"},
        {"18,750 streams of 16 kinds of empty matrices", testing_sdif::kindsOfEmptyMatrices(18750, 16), "sdif",
         "-7 unchanged"},
        {"10,000 tables of every one-byte name", testing_sdif::tablesOfOneByteNames(10000), "sdif", "-7 unchanged"},
        {"10,000 tables of every one-byte name read as a container file", testing_sdif::tablesOfOneByteNames(10000),
         "container", "-8 unchanged"},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        const std::string path = dir.path("heavy.sdif");
        ASSERT_TRUE(k.file.save(path)) << k.what;
        const ChildRun run = readWithin(path, 100e6, -1, k.reader);
        EXPECT_EQ(run.answer, k.expected) << k.what;
        EXPECT_EQ(run.errorLines, 1) << k.what;
    }
#endif
}

namespace
{
// Which allocations fail while it lives, from the n-th (from 0): that of
// the library and every later one, that of the track-data library and every
// later one, or that one of the track-data library alone (a failure that no
// return code reports, only the count).
enum class Failing
{
    Library,
    TrackData,
    OnceInTrackData
};

class AllocationsFailFrom
{
public:
    AllocationsFailFrom(Failing failing, long n)
    {
        switch (failing)
        {
        case Failing::Library:
            SdifFailAllocationsAfter(n);
            break;
        case Failing::TrackData:
            vostMem_failAfter(n);
            break;
        case Failing::OnceInTrackData:
            vostMem_failOnlyAfter(n);
            break;
        }
    }
    ~AllocationsFailFrom()
    {
        SdifFailAllocationsAfter(-1);
        vostMem_failAfter(-1);
    }
    AllocationsFailFrom(const AllocationsFailFrom&) = delete;
    AllocationsFailFrom& operator=(const AllocationsFailFrom&) = delete;
};
} // namespace

TEST(ContainerSdifImport, AllocationsRefusedFailReadsAndWritesAsAWhole)
{
    // Whichever allocation of the library or of the track-data library the
    // system refuses, a read answers success with everything read, or its
    // code with the container as it was; a write answers success with the
    // whole file, or -9 with the target as it was; a failure is said in one
    // line. A name-value pair, a table or a track's information that could
    // not be made was left out and the read or write answered 0.
    TempDir dir;
    const std::string source = dir.path("source.sdif");
    ASSERT_TRUE(writeSdif(source, twoStreams(), {{{{"Author", "someone"}, {"TableName", "t"}}}}));
    ScopedContainer whole;
    VostTrackDescriptionSt description;
    ASSERT_EQ(vostContainer_importSDIF(whole.get(), -1, -1, source.c_str(), nullptr, sdifDescription(&description),
                                       0),
              0);
    const std::string read = describe(whole.get());
    const std::string container = dir.path("whole.vost");
    ASSERT_EQ(vostContainer_export(whole.get(), -1, -1, container.c_str()), 0);
    // What each written file reads back as, written whole.
    const std::string cleanSdif = dir.path("clean.sdif");
    ASSERT_EQ(vostContainer_exportSDIF(whole.get(), -1, -1, cleanSdif.c_str()), 0);
    std::string readBack[2];
    {
        ScopedContainer sdif, file;
        ASSERT_EQ(vostContainer_importSDIF(sdif.get(), -1, -1, cleanSdif.c_str(), nullptr, &description, 0), 0);
        ASSERT_EQ(vostContainer_import(file.get(), -1, -1, container.c_str(), nullptr, 0), 0);
        readBack[0] = describe(sdif.get(), false, false);
        readBack[1] = describe(file.get(), false, false);
    }
    const std::string target = dir.path("target.sdif");
    writeBytes(target, "kept");
    enum Operation
    {
        ImportSdif,
        ReadContainer,
        ExportSdif,
        WriteContainer,
        // Into a container that holds tracks, one of them named as a track
        // the import brings (replaced by name): into buffer 0, and appended.
        ImportSdifIntoBuffer,
        ImportSdifAppended,
        // Everything into its track 0, replacing it, and appended to it.
        ImportSdifIntoTrack,
        ImportSdifAppendedToTrack
    };
    ASSERT_GE(whole.get()->numTracks, 2);
    const char* takenName = vostContainer_getTrackName(whole.get(), whole.get()->numTracks - 1);
    ASSERT_NE(takenName, nullptr);
    auto prepare = [&](VostContainerSt* c, Operation operation)
    {
        addATrackOfItsOwn(c);
        if (operation != ImportSdifIntoBuffer && operation != ImportSdifAppended)
            return;
        VostTrackSt* named = vostTrack_createEmpty(4, 1, 2, 0, 1, 0);
        vostContainer_addTrack(c, 0, named, takenName);
        vostContainer_setTrackNumMxColNames(c, 1, 2);
        vostContainer_setTrackMxColName(c, 1, 1, vostSymId("its own"));
        appendElement(named, 3.0, {7.f, 8.f});
    };
    auto run = [&](VostContainerSt* c, Operation operation)
    {
        switch (operation)
        {
        case ImportSdif:
            return vostContainer_importSDIF(c, -1, -1, source.c_str(), nullptr, &description, 0);
        case ReadContainer:
            return vostContainer_import(c, -1, -1, container.c_str(), nullptr, 0);
        case ExportSdif:
            return vostContainer_exportSDIF(whole.get(), -1, -1, target.c_str());
        case WriteContainer:
            return vostContainer_export(whole.get(), -1, -1, target.c_str());
        case ImportSdifIntoBuffer:
            return vostContainer_importSDIF(c, 0, -1, source.c_str(), nullptr, &description, 0);
        case ImportSdifAppended:
            return vostContainer_importSDIF(c, -1, -1, source.c_str(), nullptr, &description, 1);
        case ImportSdifIntoTrack:
            return vostContainer_importSDIF(c, 0, 0, source.c_str(), nullptr, &description, 0);
        case ImportSdifAppendedToTrack:
            return vostContainer_importSDIF(c, 0, 0, source.c_str(), nullptr, &description, 1);
        }
        return -1;
    };
    // What the reads into a container that holds tracks make, memory given.
    std::map<Operation, std::string> imported;
    for (const Operation operation : {ImportSdif, ReadContainer, ImportSdifIntoBuffer, ImportSdifAppended,
                                      ImportSdifIntoTrack, ImportSdifAppendedToTrack})
    {
        ScopedContainer c;
        prepare(c.get(), operation);
        ASSERT_EQ(run(c.get(), operation), 0) << operation;
        imported[operation] = describe(c.get());
        EXPECT_EQ(imported[operation].find("its own"), std::string::npos) << imported[operation];
    }
    for (const Operation operation : {ImportSdif, ReadContainer, ExportSdif, WriteContainer, ImportSdifIntoBuffer,
                                      ImportSdifAppended, ImportSdifIntoTrack, ImportSdifAppendedToTrack})
        for (const Failing failing : {Failing::Library, Failing::TrackData, Failing::OnceInTrackData})
        {
            const bool reading = operation != ExportSdif && operation != WriteContainer;
            const bool importing = reading && operation != ReadContainer;
            int failures = 0;
            // Until an operation needs no more than the allocations let through.
            for (long n = 0; n < 100000; ++n)
            {
                SCOPED_TRACE(testing::Message() << "operation " << operation << " failing "
                                                << static_cast<int>(failing) << " allocation " << n);
                ScopedContainer c;
                prepare(c.get(), operation);
                const std::string before = describe(c.get());
                const SaidLines said;
                int result = 0;
                const unsigned long failuresBefore = vostMem_failures();
                {
                    const AllocationsFailFrom refusing(failing, n);
                    result = run(c.get(), operation);
                }
                // A failure of one allocation alone: the later n are tried too.
                const bool failedOnce = failing == Failing::OnceInTrackData && vostMem_failures() != failuresBefore;
                const std::string text = said.text();
                if (result == 0)
                {
                    if (reading)
                        EXPECT_EQ(describe(c.get()), imported[operation]);
                    else if (!reading)
                    {
                        ScopedContainer back;
                        const int again =
                            operation == ExportSdif
                                ? vostContainer_importSDIF(back.get(), -1, -1, target.c_str(), nullptr,
                                                           &description, 0)
                                : vostContainer_import(back.get(), -1, -1, target.c_str(), nullptr, 0);
                        ASSERT_EQ(again, 0);
                        EXPECT_EQ(describe(back.get(), false, false), readBack[operation == ExportSdif ? 0 : 1]);
                        writeBytes(target, "kept");
                    }
                    EXPECT_EQ(text, "");
                    if (failedOnce)
                        continue;
                    break;
                }
                ++failures;
                EXPECT_EQ(result, reading ? (importing ? -7 : -8) : -9);
                if (reading)
                    EXPECT_EQ(describe(c.get()), before);
                else
                    EXPECT_EQ(readBytes(target), "kept");
                EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
                EXPECT_NE(text.find("out of memory"), std::string::npos) << text;
            }
            // A write takes nothing of the track-data library.
            if (failing == Failing::Library || reading)
            {
                EXPECT_GT(failures, 0) << operation;
            }
        }
    vostTrackDescription_deinit(&description);
}

TEST(ContainerSdifImport, MatricesOfNoCellsMakeNoStorage)
{
    // A 0-row header of 2,293,768 columns (a file of 188 bytes of the round
    // trip's corpus) made its kind's track that wide: its import and two
    // exports took 16 s and 463 MB. A matrix of no rows, or of no columns,
    // holds nothing: its kind's track has the shape of the matrices that
    // hold values, the empty one an element of no rows.
    struct Case
    {
        const char* what;
        uint32_t rows, cols;
    };
    const Case cases[] = {{"no rows, 2,293,768 columns", 0, 2293768}, {"no columns, 2,293,768 rows", 2293768, 0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const std::string path = dir.path("empty.sdif");
        ASSERT_TRUE(writeSdif(path, {{"1FQ0", 1, 0.5, {{"1FQ0", 1, 3, {1.f, 2.f, 3.f}, ""}}},
                                     {"1FQ0", 1, 1.0, {{"1FQ0", k.rows, k.cols, {}, ""}}}}));
        ScopedContainer c;
        ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), 0);
        ASSERT_EQ(c.get()->numTracks, 1);
        const VostTrackSt* track = vostContainer_getTrackByIndex(c.get(), 0, 0);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->mxRows, 1);
        EXPECT_EQ(track->mxCols, 3);
        ASSERT_EQ(track->size, 2);
        ASSERT_NE(track->mxVarRows, nullptr);
        EXPECT_EQ(track->mxVarRows[0], 1);
        EXPECT_EQ(track->mxVarRows[1], 0);
        // What the exports write stays of the file's size, and reads back.
        expectExportReadsBack(c.get(), dir);
        const std::string out = dir.path("out.sdif"), file = dir.path("c.vost");
        ASSERT_EQ(vostContainer_export(c.get(), -1, -1, file.c_str()), 0);
        EXPECT_LT(readBytes(out).size(), 1024u);
        EXPECT_LT(readBytes(file).size(), 4096u);
    }
}

namespace
{
// n frames of a 1 x 1 matrix of one byte, 48 bytes each; or, of `floats`
// values, of a 1 x floats matrix of float4 (64 bytes each for 8).
bool writeOneByteFrames(const std::string& path, int n, int floats = 0)
{
    SdifGenInitCond(nullptr);
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifWriteFile);
    if (file == nullptr)
        return false;
    SdifFWriteGeneralHeader(file);
    SdifFWriteAllASCIIChunks(file);
    const int8_t value = 7;
    const std::vector<float> values(static_cast<size_t>(floats), 7.f);
    for (int i = 0; i < n; ++i)
        if (floats > 0)
            SdifFWriteFrameAndOneMatrix(file, sig("1TRC"), 1, i * 0.001, sig("1TRC"), eSdifFloat4, 1,
                                        static_cast<uint32_t>(floats), values.data());
        else
            SdifFWriteFrameAndOneMatrix(file, sig("1TRC"), 1, i * 0.001, sig("1TRC"), eSdifInt1, 1, 1, &value);
    SdifFClose(file);
    return true;
}
} // namespace

TEST(ContainerSdifImport, WhatAnImportMakesIsChargedAndARefusalSaid)
{
    // Appended to a track of 100 x 1000, frames of one 1 x 1 matrix of one
    // byte were charged at their own shape and copied at the track's: 48 kB
    // held 462 MiB, answer 0. The copy of the track is what is charged,
    // with the elements it keeps and the file's; past the bound the import
    // is refused (-7), said in one line, the container as it was. The room
    // of the copy beyond them was charged as if the file filled it: one
    // frame of 64 bytes appended to a track of 1 x 1,000,000 (10 elements)
    // was refused as 128 elements of 4 MB (floor 256 MiB).
    struct Case
    {
        const char* what;
        int frames;
        int floats; // values of each frame's matrix, float4 (0: one byte)
        int rows, cols, elements;
        bool append;
        bool relative; // the bound of the file alone, without the floor
        int expected;
    };
    const Case cases[] = {
        {"48 kB appended to a track of 100 x 1000", 1000, 0, 100, 1000, 1, true, false, -7},
        {"48 kB appended to a track of 1 x 1", 1000, 0, 1, 1, 1, true, false, 0},
        {"48 kB into a track of 100 x 1000, replacing it", 1000, 0, 100, 1000, 1, false, false, 0},
        {"10 frames appended to a track of 100 x 1000, the bound of the file alone", 10, 0, 100, 1000, 1, true, true,
         -7},
        {"10 frames appended to a track of 8 x 8, the bound of the file alone", 10, 0, 8, 8, 1, true, true, 0},
        // The copy keeps 10,000 elements of 264 bytes: past 1 MiB and 16
        // times the file, though the file's one element is not.
        {"1 frame appended to a track of 8 x 8 holding 10,000 elements, the bound of the file alone", 1, 0, 8, 8,
         10000, true, true, -7},
        {"1 frame appended to a track of 8 x 8 holding 3,000 elements, the bound of the file alone", 1, 0, 8, 8, 3000,
         true, true, 0},
        {"10 frames into a track of 100 x 1000, replacing it, the bound of the file alone", 10, 0, 100, 1000, 1,
         false, true, 0},
        // 44 MB and 80 MB; 440 MB and 1.24 GB are past 256 MiB.
        {"1 frame of 64 bytes appended to a track of 1 x 1,000,000", 1, 8, 1, 1000000, 10, true, false, 0},
        {"10 frames of 64 bytes appended to a track of 1 x 1,000,000", 10, 8, 1, 1000000, 10, true, false, 0},
        {"100 frames of 64 bytes appended to a track of 1 x 1,000,000", 100, 8, 1, 1000000, 10, true, false, -7},
        {"300 frames of 64 bytes appended to a track of 1 x 1,000,000", 300, 8, 1, 1000000, 10, true, false, -7},
        // Of the file's shape: one element of 4 MB.
        {"a frame of 1 x 1,000,000 values into a track, replacing it", 1, 1000000, 1, 1, 1, false, false, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const std::string path = dir.path("bytes.sdif");
        ASSERT_TRUE(writeOneByteFrames(path, k.frames, k.floats));
        vostSdifSetStorageFloor(k.relative ? 0 : -1);
        ScopedContainer c;
        VostTrackSt* track = vostTrack_createEmpty(k.elements, k.rows, k.cols, 0, 1, 0);
        ASSERT_NE(track, nullptr);
        vostContainer_addTrack(c.get(), 0, track, vostSymId("wide"));
        for (int e = 0; e < k.elements; ++e)
            appendElement(track, 1.0 + e, {2.f});
        // The track in the cell and what it holds (the text of millions of
        // values would take seconds).
        auto state = [&c]()
        {
            const VostTrackSt* t = vostContainer_getTrackByIndex(c.get(), 0, 0);
            const auto values = static_cast<size_t>(t->size) * static_cast<size_t>(t->mxRows * t->mxCols);
            return std::to_string(reinterpret_cast<uintptr_t>(t)) + " " + std::to_string(t->size) + " " +
                   std::to_string(t->maxSize) + " " +
                   std::to_string(std::hash<std::string_view>()(
                       std::string_view(reinterpret_cast<const char*>(t->mxData), values * sizeof(float)))) +
                   " " + vostContainer_getTrackName(c.get(), 0);
        };
        const std::string before = state();
        const SaidLines said;
        const int result = vostContainer_importSDIF(c.get(), 0, 0, path.c_str(), nullptr, nullptr, k.append ? 1 : 0);
        vostSdifSetStorageFloor(-1);
        EXPECT_EQ(result, k.expected);
        const std::string text = said.text();
        if (result != 0)
        {
            EXPECT_EQ(state(), before);
            EXPECT_EQ(text.rfind("Vost SDIF error: reading " + path + ": it would hold more than the ", 0), 0u) << text;
            EXPECT_NE(text.find(" bytes a file of its size may: nothing was changed\n"), std::string::npos) << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
            continue;
        }
        EXPECT_EQ(text, "");
        const VostTrackSt* read = vostContainer_getTrackByIndex(c.get(), 0, 0);
        ASSERT_EQ(read->size, k.frames + (k.append ? k.elements : 0));
        EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(read, read->size - 1, 0, 0), 7.f);
        EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(read, read->size - 1, 0, std::max(k.floats, 1) - 1), 7.f);
        if (k.append)
        {
            EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(read, k.elements - 1, 0, 0), 2.f);
        }
    }
}

TEST(ContainerSdifImport, WhatTheSystemRefusesIsSaidAsMemory)
{
    // The bound charges what the import makes for the file; the room a copy
    // of a track keeps beyond that is the system's to give: where it is not
    // given (here an address space that grows by 200 MB at most), the import
    // fails as out of memory (-7), said so in one line, the container as it
    // was, not as a file too big for its size.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    struct Case
    {
        const char* what;
        int frames;
        int floats;
        bool append;
    };
    const Case cases[] = {
        // A copy of 128 elements of 4 MB, 44 MB of it filled.
        {"a frame of 64 bytes appended to a track of 1 x 1,000,000", 1, 8, true},
        // A track of 128 elements of 4 MB, one filled.
        {"a frame of 1 x 1,000,000 values into a track, replacing it", 1, 1000000, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const std::string path = dir.path("frames.sdif");
        ASSERT_TRUE(writeOneByteFrames(path, k.frames, k.floats));
        const std::vector<std::string> said = testproc::in_child(
            [] { return std::string(); },
            [&]
            {
                vostSdifStart();
                ScopedContainer c;
                VostTrackSt* track = vostTrack_createEmpty(10, 1, 1000000, 0, 1, 0);
                vostContainer_addTrack(c.get(), 0, track, vostSymId("wide"));
                for (int e = 0; e < 10; ++e)
                    appendElement(track, e, {2.f});
                rlimit limit{};
                getrlimit(RLIMIT_AS, &limit);
                limit.rlim_cur = static_cast<rlim_t>(addressSpaceInUse() + 200e6);
                setrlimit(RLIMIT_AS, &limit);
                const SaidLines lines;
                const int result =
                    vostContainer_importSDIF(c.get(), 0, 0, path.c_str(), nullptr, nullptr, k.append ? 1 : 0);
                const VostTrackSt* after = vostContainer_getTrackByIndex(c.get(), 0, 0);
                std::string text = lines.text();
                std::replace(text.begin(), text.end(), '\n', '|');
                return std::vector<std::string>{std::to_string(result), text,
                                                after == track && after->size == 10 ? "unchanged" : "changed"};
            },
            60);
        EXPECT_EQ(said, (std::vector<std::string>{
                            "-7", "Vost SDIF error: out of memory reading " + path + ": nothing was changed|",
                            "unchanged"}));
    }
#endif
}

TEST(ContainerSdifImport, AboveTheFloorTheBoundIsSixteenTimesTheFile)
{
    // One frame of 500,000 values and empty frames of its stream: each empty
    // frame (24 bytes) makes an element of 2 MB. 11 frames (room for 14
    // elements, 28 MB, and what reading the matrix holds) import from a file
    // of 2 MB within 1 MiB and 16 times the file; 12 are just past it and
    // refused (32 times the file would take them). The room counted every
    // frame of the stream for its empty frames, the one of the matrix again:
    // 11 frames were refused.
    const RelativeBound relative;
    struct Case
    {
        int frames;
        int expected;
    };
    const Case cases[] = {{11, 0}, {12, -7}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.frames);
        TempDir dir;
        std::vector<FrameIn> frames = {{"1TRC", 1, 0.0, {{"1TRC", 1, 500000, std::vector<float>(500000, 1.f), ""}}}};
        for (int i = 1; i < k.frames; ++i)
            frames.push_back({"1TRC", 1, i * 0.01, {}});
        const std::string path = dir.path("wide.sdif");
        ASSERT_TRUE(writeSdif(path, frames));
        EXPECT_LT(readBytes(path).size(), 2001000u);
        ScopedContainer c;
        addATrackOfItsOwn(c.get());
        const std::string before = describe(c.get());
        ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), k.expected);
        if (k.expected != 0)
        {
            EXPECT_EQ(describe(c.get()), before);
            continue;
        }
        const VostTrackSt* track = vostContainer_getTrackByIndex(c.get(), 0, 0);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->size, k.frames);
        EXPECT_EQ(track->mxCols, 500000);
    }
}

// A block larger than any the system gives, for failures of the calling
// thread: the sanitizers' allocators answer null for it too.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

TEST(ContainerSdifImport, AllocationsFailingOnAnotherThreadFailNoReadOrWrite)
{
    // The count of failed allocations that the reads and writes watch is
    // this thread's: another thread's failures (a huge block refused while
    // an import runs) are none of theirs.
    TempDir dir;
    const std::string source = dir.path("source.sdif");
    ASSERT_TRUE(writeSdif(source, twoStreams(), {{{{"Author", "someone"}, {"TableName", "t"}}}}));
    ScopedContainer whole;
    ASSERT_EQ(vostContainer_importSDIF(whole.get(), -1, -1, source.c_str(), nullptr, nullptr, 0), 0);
    const std::string read = describe(whole.get());
    std::atomic<bool> done{false};
    std::atomic<long> refused{0};
    std::thread other(
        [&]
        {
            volatile std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
            while (!done.load())
            {
                void* block = vostMem_alloc(huge);
                if (block == nullptr)
                    ++refused;
                vostMem_free(block);
            }
        });
    // Bounded: the other thread's first failure comes at once.
    for (int wait = 0; wait < 5000 && refused.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string sdif = dir.path("out.sdif"), file = dir.path("out.vost");
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE(round);
        const unsigned long mine = vostMem_failures();
        ScopedContainer c;
        EXPECT_EQ(vostContainer_importSDIF(c.get(), -1, -1, source.c_str(), nullptr, nullptr, 0), 0);
        EXPECT_EQ(describe(c.get()), read);
        EXPECT_EQ(vostContainer_exportSDIF(whole.get(), -1, -1, sdif.c_str()), 0);
        EXPECT_EQ(vostContainer_export(whole.get(), -1, -1, file.c_str()), 0);
        ScopedContainer back;
        EXPECT_EQ(vostContainer_import(back.get(), -1, -1, file.c_str(), nullptr, 0), 0);
        EXPECT_EQ(vostMem_failures(), mine);
    }
    done.store(true);
    other.join();
    EXPECT_GT(refused.load(), 0);
}
