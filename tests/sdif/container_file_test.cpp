#include "container_test_support.h"

#include "sdif/sdif_container_internal.h"
#include "testing/paths/TestPaths.h"
#include "testing/sdif/reference_container_reader.h"
#include "trackdata/core/vost_track_internal.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/resource.h>

namespace
{
// 2 buffers x 6 track indices of every kind.
void fill(VostContainerSt* c)
{
    VostTrackSt* grid = vostTrack_createEmpty(16, 2, 3, 0, 1, 0);
    VostTrackSt* var = vostTrack_createEmpty(16, 4, 2, 0, 1, 1);
    VostTrackSt* labels = vostTrack_createEmpty(16, 0, 0, 1, 1, 0);
    VostTrackSt* sampled = vostTrack_createEmpty(16, 1, 1, 0, 0, 0);
    VostTrackSt* times = vostTrack_createEmpty(16, 0, 0, 0, 1, 0);
    VostTrackSt* sampledLabels = vostTrack_createEmpty(16, 0, 0, 1, 0, 0);
    vostTrack_setSampleRate(sampledLabels, 10.0);
    vostTrack_setSampleRate(sampled, 44100.0);
    vostTrack_setSampleOffset(sampled, 12.345678901234);
    appendElement(grid, 1.0, {1, 2, 3, 4, 5, 6});
    appendElement(grid, 2.5, {7, 8, 9, 10, 11, 12});
    appendElement(var, 0.0, {1, 2, 3, 4, 5, 6, 7, 8}, 4);
    appendElement(var, 3.0, {9, 10}, 1);
    appendElement(labels, 0.0, {}, -1, "first label");
    appendElement(labels, 1.0, {}, -1, nullptr);
    appendElement(labels, 2.0, {}, -1, "third");
    for (int k = 0; k < 3; ++k)
        appendElement(sampled, 0.0, {static_cast<float>(k) + 0.5f});
    appendElement(sampledLabels, 0.0, {}, -1, "a");
    appendElement(sampledLabels, 0.0, {}, -1, nullptr);
    appendElement(sampledLabels, 0.0, {}, -1, "c");
    appendElement(times, 0.125, {});
    appendElement(times, 7.0, {});
    setSym(grid, "Comment", "tab\there\nline");
    setInt(grid, "Count", 42);
    VostValSt f{};
    f.type = VostValFloat;
    f.value.f = 0.1f;
    vostTrack_setInfo(var, vostSymId("Gain"), &f);
    vostContainer_addTrack(c, 0, grid, vostSymId("grid track"));
    vostContainer_addTrack(c, 0, var, vostSymId("var"));
    vostContainer_addTrack(c, 0, labels, vostSymId("labels"));
    vostContainer_addTrack(c, 0, sampled, vostSymId("sampled"));
    vostContainer_addTrack(c, 0, times, vostSymId("times"));
    vostContainer_addTrack(c, 0, sampledLabels, vostSymId("sampled labels"));
    vostContainer_setTrackNumMxColNames(c, 0, 3);
    vostContainer_setTrackMxColName(c, 0, 0, vostSymId("freq"));
    vostContainer_setTrackMxColName(c, 0, 2, vostSymId("amp"));
    vostContainer_setBufferName(c, 0, vostSymId("first"));
    const int b = vostContainer_appendBuffer(c, vostSymId("second"));
    VostValSt v{};
    v.type = VostValSymbol;
    v.value.s = vostSymId("value");
    vostContainer_setBufferInfo(c, b, vostSymId("Key"), &v);
    appendElement(vostContainer_getTrackByIndex(c, b, 0), 4.0, {6, 5, 4, 3, 2, 1});
}

// The container written at `path`: this reader reads it back cell by cell,
// and any reader of the format takes every element, value and label of it.
void expectEveryReaderReadsBack(VostContainerSt* c, const std::string& path)
{
    ScopedContainer back;
    ASSERT_EQ(vostContainer_import(back.get(), -1, -1, path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(firstDifference(describe(back.get(), false), describe(c, false)), "");
    ScopedContainer any;
    testing_sdif::ReferenceReadSt read;
    ASSERT_EQ(testing_sdif::readContainerFileAsAnyReader(any.get(), path, &read), 0);
    EXPECT_EQ(testing_sdif::differenceForAnyReader(c, any.get()), "");
}

// Writes the container to `path`, and every reader reads it back.
void expectEveryReaderReadsItBack(VostContainerSt* c, const std::string& path)
{
    ASSERT_EQ(vostContainer_export(c, -1, -1, path.c_str()), 0);
    expectEveryReaderReadsBack(c, path);
}

std::string containerFileWithTables(const std::vector<TableIn>& tables, const TempDir& dir,
                                    const std::vector<FrameIn>& frames = {})
{
    const std::string path = dir.path("tables.sdif");
    writeSdif(path, frames, tables);
    return path;
}
} // namespace

TEST(ContainerFile, RoundTripKeepsEverything)
{
    TempDir dir;
    ScopedContainer c;
    fill(c.get());
    const std::string path = dir.path("c.vost");
    ASSERT_EQ(vostContainer_export(c.get(), -1, -1, path.c_str()), 0);
    ScopedContainer back;
    ASSERT_EQ(vostContainer_import(back.get(), -1, -1, path.c_str(), nullptr, 0), 0);
    // A text's tabs and line feeds too.
    EXPECT_EQ(describe(back.get(), false), describe(c.get(), false));
}

// The reader's buffer follows the file's size, in pages up to 256 KiB: files about
// those steps read back element for element.
TEST(ContainerFile, FilesAboutTheReadBufferStepsReadBackWhole)
{
    TempDir dir;
    const std::string path = dir.path("steps.vost");
    size_t largest = 0;
    for (int elements : {1, 3, 4, 5, 7, 8, 9, 250, 254, 255, 256, 257, 258, 262})
    {
        ScopedContainer c;
        VostTrackSt* t = vostTrack_createEmpty(elements, 1, 250, 0, 1, 0);
        vostContainer_addTrack(c.get(), 0, t, vostSymId("steps"));
        for (int e = 0; e < elements; ++e)
            appendElement(t, e, std::vector<float>(250, static_cast<float>(e) + 0.5f));
        ASSERT_EQ(vostContainer_export(c.get(), -1, -1, path.c_str()), 0) << elements;
        largest = std::max(largest, readBytes(path).size());
        ScopedContainer back;
        ASSERT_EQ(vostContainer_import(back.get(), -1, -1, path.c_str(), nullptr, 0), 0) << elements;
        EXPECT_EQ(describe(back.get(), false, false), describe(c.get(), false, false)) << elements;
    }
    EXPECT_GT(largest, size_t{256} << 10);
}

TEST(ContainerFile, TwelveHundredIndicesWriteAThousand)
{
    TempDir dir;
    ScopedContainer c;
    for (int k = 0; k < 1200; ++k)
        vostContainer_addTrack(c.get(), 0, vostTrack_createEmpty(1, 1, 1, 0, 1, 0), nullptr);
    appendElement(vostContainer_getTrackByIndex(c.get(), 0, 999), 3.0, {9});
    const std::string path = dir.path("many.vost");
    ASSERT_EQ(vostContainer_export(c.get(), -1, -1, path.c_str()), 0);
    ScopedContainer back;
    ASSERT_EQ(vostContainer_import(back.get(), -1, -1, path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(back->numTracks, 1000);
    const VostTrackSt* t = vostContainer_getTrackByIndex(back.get(), 0, 999);
    ASSERT_EQ(t->size, 1);
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(t, 0, 0, 0), 9.f);
}

TEST(ContainerFile, ElementsAtTheEdgesOfTimeReadBackOrTheWriteIsRefused)
{
    // An element at the greatest double or at infinity, and every element
    // after a NaN time, was left out of the file while the write answered 0
    // (the writers took a time not below the greatest double for a track's
    // end); one at minus infinity was written and left out by the reader,
    // and so were elements spanning more than the greatest double. Each
    // element is written and read back (any reader of the format takes it
    // at the time its frame's seconds give), or the write is refused in one
    // line, -9, nothing written: a time no track can hold (not finite),
    // times or their frames' seconds spanning more than the greatest double,
    // and a time-tagged track's times going back (its reader takes them in
    // order). The SDIF export the same, its import taking every element back
    // at its time: 5 3 4 were written (0) and came back 5 5 6, as the import
    // moves a time going back and every later one.
    const double top = DBL_MAX, inf = HUGE_VAL, nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<double> times;
        const char* refused;     // why the container file is not written ("": written)
        const char* sdifRefused; // why the SDIF export is not
    };
    const Case cases[] = {
        {"the greatest double last", {0, 1, top}, "", ""},
        // Any reader takes a frame without matrices as an element only when
        // later than the one before: the first frame goes below the greatest
        // double's for the second.
        {"the greatest double twice", {0, top, top}, "", ""},
        {"the greatest double three times", {top, top, top}, "", ""},
        {"the lowest double first", {-top, 0, 1}, "", ""},
        {"a span of the greatest double", {-1, top}, "", ""},
        {"infinity last", {0, 1, inf}, "has an element at inf ms, a time no track can hold",
         "has an element at inf ms, a time no track can hold"},
        {"minus infinity first", {-inf, 0, 1}, "has an element at -inf ms, a time no track can hold",
         "has an element at -inf ms, a time no track can hold"},
        {"a NaN among them", {0, nan, 2}, "has an element at nan ms, a time no track can hold",
         "has an element at nan ms, a time no track can hold"},
        {"a span past the greatest double", {-1.5e308, 0, 1.5e308},
         "spans -1.5e+308 to 1.5e+308 ms, more than a track can hold",
         "spans -1.5e+308 to 1.5e+308 ms, more than a track can hold"},
        // Each time's ms and the span finite, the frames' seconds read back
        // as ms that span more than the greatest double.
        {"a span whose seconds span past the greatest double", {-8.939227798735207e+307, 9.03770354988795e+307},
         "spans -8.939227798735207e+307 to 9.03770354988795e+307 ms, more than a track can hold",
         "spans -8.939227798735207e+307 to 9.03770354988795e+307 ms, more than a track can hold"},
        {"times going back", {5, 3, 4}, "has an element at 3 ms after one at 5 ms: its times go back",
         "has an element at 3 ms after one at 5 ms: its times go back"},
        {"times going back to the first", {1, 0}, "has an element at 0 ms after one at 1 ms: its times go back",
         "has an element at 0 ms after one at 1 ms: its times go back"},
        // Each time as it reads back, never two that look the same.
        {"times going back in the seventh figure", {1.0000001, 1},
         "has an element at 1 ms after one at 1.0000001 ms: its times go back",
         "has an element at 1 ms after one at 1.0000001 ms: its times go back"},
        {"times going back in a double's last figure", {0.30000000000000004, 0.3},
         "has an element at 0.3 ms after one at 0.30000000000000004 ms: its times go back",
         "has an element at 0.3 ms after one at 0.30000000000000004 ms: its times go back"},
    };
    struct Kind
    {
        const char* what;
        int rows, cols, labels;
        const char* frame;  // its SDIF identity
        const char* matrix; // (none: frames without matrices)
    };
    const Kind kinds[] = {{"values", 1, 2, 0, "XVAL", "XVAL"},
                          {"times alone", 0, 0, 0, "XMRK", ""},
                          {"labels", 0, 0, 1, "XLAB", "1LAB"},
                          {"values and labels", 2, 1, 1, "XVAL", "XVAL"}};
    for (const Case& k : cases)
        for (const Kind& kind : kinds)
        {
            SCOPED_TRACE(std::string(k.what) + ", " + kind.what);
            TempDir dir;
            ScopedContainer c;
            const int n = static_cast<int>(k.times.size());
            VostTrackSt* track = vostTrack_createEmpty(n, kind.rows, kind.cols, kind.labels, 1, 0);
            for (int e = 0; e < n; ++e)
            {
                std::vector<float> values(static_cast<size_t>(kind.rows * kind.cols), static_cast<float>(e) + 0.5f);
                appendElement(track, k.times[static_cast<size_t>(e)], values, -1,
                              kind.labels ? ("L" + std::to_string(e)).c_str() : nullptr);
            }
            vostContainer_addTrack(c.get(), 0, track, vostSymId("edge"));
            // The container file.
            const std::string path = dir.path("edge.vost");
            writeBytes(path, "kept");
            {
                const SaidLines said;
                const int result = vostContainer_export(c.get(), -1, -1, path.c_str());
                if (k.refused[0] == '\0')
                {
                    ASSERT_EQ(result, 0);
                    EXPECT_EQ(said.text(), "");
                    expectEveryReaderReadsBack(c.get(), path);
                }
                else
                {
                    EXPECT_EQ(result, -9);
                    EXPECT_EQ(said.text(), "Vost container error: writing " + path + ": track 0 of buffer 0 " +
                                               k.refused + ": no file was written\n");
                    EXPECT_EQ(readBytes(path), "kept");
                    EXPECT_EQ(dir.entries(), 1);
                }
            }
            // The SDIF export: a track of values and labels writes its values alone.
            if (kind.rows > 0 && kind.labels)
                continue;
            setInt(track, "SDIF.StreamId", 3);
            setSym(track, "SDIF.FrameSignature", kind.frame);
            if (kind.matrix[0] != '\0')
                setSym(track, "SDIF.MatrixSignature", kind.matrix);
            const std::string sdif = dir.path("edge.sdif");
            writeBytes(sdif, "kept");
            const SaidLines said;
            const int result = vostContainer_exportSDIF(c.get(), -1, -1, sdif.c_str());
            if (k.sdifRefused[0] != '\0')
            {
                EXPECT_EQ(result, -9);
                EXPECT_EQ(said.text(), "Vost SDIF error: writing " + sdif + ": track 0 of buffer 0 " +
                                           k.sdifRefused + ": no file was written\n");
                EXPECT_EQ(readBytes(sdif), "kept");
                EXPECT_EQ(dir.entries(), 2); // edge.vost beside, whether written or kept
                continue;
            }
            ASSERT_EQ(result, 0);
            EXPECT_EQ(said.text(), "");
            ScopedContainer back;
            ASSERT_EQ(vostContainer_importSDIF(back.get(), -1, -1, sdif.c_str(), nullptr, nullptr, 0), 0);
            ASSERT_EQ(back->numTracks, 1);
            const VostTrackSt* read = vostContainer_getTrackByIndex(back.get(), 0, 0);
            ASSERT_EQ(read->size, n);
            for (int e = 0; e < n; ++e)
            {
                // As their seconds give them.
                const double time = k.times[static_cast<size_t>(e)];
                EXPECT_LE(std::fabs(vostTrack_getTime(read, e) - time), 1e-15 * std::fabs(time) + 1e-12) << e;
                if (kind.rows > 0)
                {
                    EXPECT_EQ(vostTrack_getMatrixElement(read, e, 0, 1), static_cast<float>(e) + 0.5f) << e;
                }
                if (kind.labels)
                {
                    EXPECT_STREQ(vostTrack_getNonNumericSymbol(read, e), ("L" + std::to_string(e)).c_str()) << e;
                }
            }
        }
}

TEST(ContainerFile, ManyElementsOfOneTimeAtTheGreatestDoubleReadBackOrTheWriteIsRefused)
{
    // Any reader takes a frame without matrices as an element only when
    // later than the one before, and near the greatest double a frame's
    // seconds have few later ms: of 200 time tags there (or empty labels)
    // 65 were read back by any reader while the write answered 0. Frames of
    // matrices carry as many as there are; frames without are refused past
    // what they can keep apart.
    const double top = DBL_MAX;
    struct Case
    {
        const char* what;
        int rows, cols, labels;
        const char* label; // of each element
        int n;
        bool written;
    };
    const Case cases[] = {
        {"60 time tags", 0, 0, 0, nullptr, 60, true},
        {"200 time tags", 0, 0, 0, nullptr, 200, false},
        {"200 empty labels", 0, 0, 1, "", 200, false},
        {"200 labels", 0, 0, 1, "L", 200, true},
        {"200 values", 1, 1, 0, nullptr, 200, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        TempDir dir;
        ScopedContainer c;
        VostTrackSt* track = vostTrack_createEmpty(k.n, k.rows, k.cols, k.labels, 1, 0);
        for (int e = 0; e < k.n; ++e)
            appendElement(track, top, std::vector<float>(static_cast<size_t>(k.rows * k.cols), 1.f), -1, k.label);
        vostContainer_addTrack(c.get(), 0, track, vostSymId("top"));
        const std::string path = dir.path("top.vost");
        writeBytes(path, "kept");
        const SaidLines said;
        const int result = vostContainer_export(c.get(), -1, -1, path.c_str());
        if (!k.written)
        {
            EXPECT_EQ(result, -9);
            EXPECT_EQ(said.text(), "Vost container error: writing " + path +
                                       ": track 0 of buffer 0 has more elements at 1.7976931348623157e+308 ms than "
                                       "frames so near the greatest double can keep apart: no file was written\n");
            EXPECT_EQ(readBytes(path), "kept");
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(said.text(), "");
        expectEveryReaderReadsBack(c.get(), path);
    }
}

TEST(ContainerFile, AReadContainerIsWrittenBack)
{
    // A track without time tags whose sample times pass the greatest double
    // (a table of another writer: an offset near it, a period of 10^307 ms)
    // was read with elements at infinity, which no track can hold: its
    // writer then refused it. Frames past that are left out, as frames of
    // times beyond what a track can hold are.
    using P = std::vector<std::pair<std::string, std::string>>;
    TempDir dir;
    const std::string path = dir.path("far.vost");
    std::vector<FrameIn> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back({"M000", 0, 1.7e305, {{"M000", 1, 1, {static_cast<float>(i)}, ""}}});
    ASSERT_TRUE(writeSdif(path, frames,
                          {TableIn{P{{"Vost.Container.Version", "1.5"}}}, TableIn{P{{"Vost.Buffer.Index", "0"}}},
                           TableIn{P{{"Vost.Track.BufferIndex", "0"},
                                     {"Vost.Track.Index", "0"},
                                     {"Vost.Track.TimeTags", "0"},
                                     {"Vost.Track.SampleRate", "1e-304"},
                                     {"Vost.Track.SampleOffset", "1.7e308"}}}}));
    ScopedContainer read;
    ASSERT_EQ(vostContainer_import(read.get(), -1, -1, path.c_str(), nullptr, 0), 0);
    const VostTrackSt* track = vostContainer_getTrackByIndex(read.get(), 0, 0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->size, 1);
    const std::string again = dir.path("again.vost");
    ASSERT_EQ(vostContainer_export(read.get(), -1, -1, again.c_str()), 0);
    ScopedContainer back;
    ASSERT_EQ(vostContainer_import(back.get(), -1, -1, again.c_str(), nullptr, 0), 0);
    EXPECT_EQ(describe(back.get()), describe(read.get()));
}

TEST(ContainerFile, HostileTablesGiveMinusEightAndChangeNothing)
{
    using P = std::vector<std::pair<std::string, std::string>>;
    const P header = {{"Vost.Container.Version", "1.5"}};
    auto with = [&](P extra)
    {
        P p = header;
        p.insert(p.end(), extra.begin(), extra.end());
        return TableIn{p};
    };
    const TableIn buffer{{{"Vost.Buffer.Index", "0"}}};
    auto track = [](P extra)
    {
        P p = {{"Vost.Track.BufferIndex", "0"}, {"Vost.Track.Index", "0"}};
        p.insert(p.end(), extra.begin(), extra.end());
        return TableIn{p};
    };
    // Frames of stream 0 holding 2 x 2 matrices: a track table of no rows or
    // no columns cannot hold their values, and reading it would drop them all.
    std::vector<FrameIn> twoByTwo;
    for (int i = 0; i < 3; ++i)
        twoByTwo.push_back({"M000", 0, i * 0.5, {{"M000", 2, 2, {1, 2, 3, 4}, ""}}});
    auto shaped = [&](const char* rows, const char* cols)
    { return track({{"Vost.Track.TimeTags", "1"}, {"Vost.Track.MxRows", rows}, {"Vost.Track.MxCols", cols}}); };
    // A refusal (-8) is said in one line, with its reason: they read alike
    // ("not a container file", "too big" and a broken table gave -8 and no
    // word).
    struct Case
    {
        const char* what;
        std::vector<TableIn> tables;
        int expected;
        std::vector<FrameIn> frames = {};
        const char* reason = "";
    } cases[] = {
        {"no version", {TableIn{{{"Vost.Container.NumBuffers", "1"}}}, buffer, track({})}, -8, {},
         "not a container file"},
        {"zero buffers", {with({{"Vost.Container.NumBuffers", "0"}}), buffer, track({})}, -8, {}, "0 buffers of 1"},
        {"negative tracks", {with({{"Vost.Container.NumTracks", "-1"}}), buffer, track({})}, -8, {}, "of -1 tracks"},
        {"1001 tracks", {with({{"Vost.Container.NumTracks", "1001"}}), buffer, track({})}, -8, {}, "of 1001 tracks"},
        {"grid beyond tables", {with({{"Vost.Container.NumBuffers", "100000"}, {"Vost.Container.NumTracks", "1000"}}), buffer, track({})}, -8, {},
         "100000 buffers of 1000 tracks, which its 3 tables cannot describe"},
        {"negative rows", {with({}), buffer, track({{"Vost.Track.MxRows", "-2"}})}, -8, {}, "-2 x 1 values"},
        {"negative size", {with({}), buffer, track({{"Vost.Track.MaxSize", "-5"}})}, -8, {}, "describes no track"},
        {"huge storage", {with({}), buffer, track({{"Vost.Track.MaxSize", "2000000000"}, {"Vost.Track.MxCols", "1000"}})}, -8, {},
         "its tracks would need more than the 268435456 bytes a file of its size may reserve"},
        {"an SDIF file of frames alone", {}, -8, twoByTwo, "not a container file (it has no name-value table)"},
        {"no track table", {with({}), buffer}, -7},
        {"no rows for its frames' values", {with({}), buffer, shaped("0", "2")}, -8, twoByTwo,
         "a matrix of 2 x 2 in track 0 of buffer 0, whose table gives it no values"},
        {"no columns for its frames' values", {with({}), buffer, shaped("2", "0")}, -8, twoByTwo, "a matrix of 2 x 2"},
        {"neither rows nor columns for its frames' values", {with({}), buffer, shaped("0", "0")}, -8, twoByTwo,
         "a matrix of 2 x 2"},
        {"its frames' own shape", {with({}), buffer, shaped("2", "2")}, 0, twoByTwo},
        {"valid", {with({}), buffer, track({{"Vost.Track.SampleRate", "nan"}})}, 0},
    };
    TempDir dir;
    for (const Case& k : cases)
    {
        const std::string path = containerFileWithTables(k.tables, dir, k.frames);
        ScopedContainer c;
        vostContainer_addTrack(c.get(), 0, vostTrack_createEmpty(4, 1, 1, 0, 1, 0), vostSymId("mine"));
        const std::string before = describe(c.get());
        const SaidLines said;
        EXPECT_EQ(vostContainer_import(c.get(), -1, -1, path.c_str(), nullptr, 0), k.expected) << k.what;
        const std::string text = said.text();
        if (k.expected == -8)
        {
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << k.what << ": " << text;
            EXPECT_EQ(text.rfind("Vost container error: reading " + path + ": ", 0), 0u) << k.what << ": " << text;
            EXPECT_NE(text.find(k.reason), std::string::npos) << k.what << ": " << text;
            EXPECT_NE(text.find(": nothing was changed\n"), std::string::npos) << k.what << ": " << text;
        }
        else
            EXPECT_EQ(text, "") << k.what;
        if (k.expected != 0)
            EXPECT_EQ(describe(c.get()), before) << k.what;
        else
        {
            const VostTrackSt* t = vostContainer_getTrackByIndex(c.get(), 0, 0);
            EXPECT_EQ(t->sampleRate, 1000.0) << k.what;
            EXPECT_EQ(t->size, static_cast<int>(k.frames.size())) << k.what;
        }
    }
    ScopedContainer c;
    EXPECT_EQ(vostContainer_import(c.get(), -1, -1, dir.path("missing").c_str(), nullptr, 0), -4);
}

TEST(ContainerFile, CutAtEveryOffsetIsWholeFramesOrUnchanged)
{
    TempDir dir;
    ScopedContainer source;
    fill(source.get());
    const std::string path = dir.path("whole.vost");
    ASSERT_EQ(vostContainer_export(source.get(), -1, -1, path.c_str()), 0);
    const std::string bytes = readBytes(path);
    const std::string cut = dir.path("cut.vost");
    size_t successes = 0;
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        writeBytes(cut, bytes.substr(0, n));
        ScopedContainer c;
        vostContainer_addTrack(c.get(), 0, vostTrack_createEmpty(4, 1, 1, 0, 1, 0), vostSymId("mine"));
        const std::string before = describe(c.get());
        const SaidLines said;
        const int result = vostContainer_import(c.get(), -1, -1, cut.c_str(), nullptr, 0);
        const std::string text = said.text();
        if (result != 0)
        {
            EXPECT_EQ(describe(c.get()), before) << "cut " << n;
            // A refusal says why in one line (one too short to be SDIF is -4),
            // after the library's notices of what it could not read.
            size_t lines = 0;
            for (size_t at = text.find("Vost container error: reading "); at != std::string::npos;
                 at = text.find("Vost container error: reading ", at + 1))
                ++lines;
            EXPECT_EQ(lines, result == -8 ? 1u : 0u) << "cut " << n << ": " << text;
        }
        else
            ++successes;
    }
    EXPECT_GT(successes, 0u);
}

TEST(ContainerFile, WriteFailureKeepsTheOldFile)
{
    TempDir dir;
    ScopedContainer c;
    VostTrackSt* big = vostTrack_createEmpty(4096, 1, 256, 0, 1, 0);
    vostContainer_addTrack(c.get(), 0, big, nullptr);
    for (int e = 0; e < 4096; ++e)
        appendElement(big, e, std::vector<float>(256, 1.f));
    const std::string path = dir.path("old.vost");
    writeBytes(path, "old contents");
    // Files beyond 64 KiB cannot be written: every write past it fails.
    struct sigaction ignore
    {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{}, small{};
    getrlimit(RLIMIT_FSIZE, &old);
    small = old;
    small.rlim_cur = 65536;
    setrlimit(RLIMIT_FSIZE, &small);
    const int container = vostContainer_export(c.get(), -1, -1, path.c_str());
    const int sdif = vostContainer_exportSDIF(c.get(), -1, -1, path.c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(container, -9);
    EXPECT_EQ(sdif, -7); // no SDIF identity: nothing to write
    EXPECT_EQ(readBytes(path), "old contents");
    setInt(big, "SDIF.StreamId", 0);
    setSym(big, "SDIF.FrameSignature", "XBIG");
    setrlimit(RLIMIT_FSIZE, &small);
    sigaction(SIGXFSZ, &ignore, &previous);
    const int sdifAgain = vostContainer_exportSDIF(c.get(), -1, -1, path.c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(sdifAgain, -9);
    EXPECT_EQ(readBytes(path), "old contents");
    // Nothing is left beside the target.
    EXPECT_EQ(dir.entries(), 1);
}

TEST(ContainerFile, WhatTheWriterWritesItsReaderReadsOrTheWriteIsRefused)
{
    // A track of one element and room for 128 (as vostTrack_createEmpty
    // makes it): from 524,284 columns on, its room passes what the reader
    // reserves for a file of its size. Such files were written (0) and read
    // back as -8 without a word.
    struct Case
    {
        int cols;
        int written;
    };
    const Case cases[] = {{524283, 0}, {524284, -9}, {600000, -9}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.cols);
        TempDir dir;
        ScopedContainer c;
        VostTrackSt* wide = vostTrack_createEmpty(0, 1, k.cols, 0, 1, 0);
        ASSERT_NE(wide, nullptr);
        std::vector<float> values(static_cast<size_t>(k.cols));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(i % 1000);
        appendElement(wide, 1.0, values);
        vostContainer_addTrack(c.get(), 0, wide, vostSymId("wide"));
        const std::string path = dir.path("wide.vost");
        writeBytes(path, "kept");
        const SaidLines said;
        const int result = vostContainer_export(c.get(), -1, -1, path.c_str());
        ASSERT_EQ(result, k.written);
        const std::string text = said.text();
        if (result != 0)
        {
            EXPECT_EQ(readBytes(path), "kept");
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
            EXPECT_NE(text.find("no file was written"), std::string::npos) << text;
            EXPECT_EQ(dir.entries(), 1);
            continue;
        }
        EXPECT_EQ(text, "");
        ScopedContainer back;
        ASSERT_EQ(vostContainer_import(back.get(), -1, -1, path.c_str(), nullptr, 0), 0);
        const VostTrackSt* read = vostContainer_getTrackByIndex(back.get(), 0, 0);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->mxCols, k.cols);
        EXPECT_EQ(read->maxSize, wide->maxSize);
        ASSERT_EQ(read->size, 1);
        EXPECT_EQ(std::memcmp(read->mxData, wide->mxData, sizeof(float) * static_cast<size_t>(k.cols)), 0);
    }
}

TEST(ContainerFile, EveryElementReadsBackWithItsLabelTimeAndValues)
{
    // Element times go into the file in seconds: where ms -> s -> ms does not
    // come back to the same double, the label matrix of a frame landed an ulp
    // past its element, as an element of its own, and every later label and
    // value moved one place (the last fell off); time tags came back an ulp
    // off. Elements without values were lost: equal times of a track without
    // a matrix, and all of a 1 x 0 track without labels or tags.
    // Any other reader of the format, which knows only the tables and the
    // frames, takes every element, value and label too, times as the frames'
    // seconds give them: where a time-tagged track without values kept its
    // times with a matrix of its exact time in each frame, such a reader
    // dropped the element (or refused the file, as this library's reader of
    // before did); in a track of one column it took that time for the
    // element's value; a frame without a matrix at the time of the one before
    // was no element to it, nor was a label a step later than its element.
    struct Case
    {
        const char* what;
        int rows, cols;
        bool labels, timeTags;
        double rate, offset;
        std::vector<double> times; // one element each (time-tagged tracks)
        int elements;              // of a track without time tags
    };
    std::vector<double> sampleTimes, equalAndAdjacent;
    for (int e = 0; e < 3000; ++e)
        sampleTimes.push_back(e * (1000.0 / 44100.0));
    // 2007 and 2008 ms do not survive seconds; their neighbours do.
    for (const double t : {0.0, 2007.0, std::nextafter(2007.0, 0.0), 2007.0, 2008.0, 2008.0, 2009.0})
        equalAndAdjacent.push_back(t);
    std::sort(equalAndAdjacent.begin(), equalAndAdjacent.end());
    const Case cases[] = {
        {"labels on 1 x 1 values at 1 kHz", 1, 1, true, false, 1000.0, 0.0, {}, 3000},
        {"labels on 1 x 1 values at 100 Hz", 1, 1, true, false, 100.0, 0.0, {}, 3000},
        {"labels on 1 x 1 values at 200 Hz", 1, 1, true, false, 200.0, 0.0, {}, 3000},
        {"labels on 1 x 1 values at 44.1 kHz", 1, 1, true, false, 44100.0, 0.0, {}, 3000},
        {"labels on 2 x 3 values from an offset seconds do not carry", 2, 3, true, false, 10.0, 2007.0, {}, 50},
        {"labels without values from an offset seconds do not carry", 0, 0, true, false, 10.0, 2007.0, {}, 50},
        {"values from an offset seconds do not carry", 1, 2, false, false, 10.0, 2007.0, {}, 50},
        {"time tags of 44.1 kHz samples with labels and values", 1, 1, true, true, 1000.0, 0.0, sampleTimes, 0},
        {"equal and adjacent times with labels and values", 2, 2, true, true, 1000.0, 0.0, equalAndAdjacent, 0},
        {"equal and adjacent times without values", 0, 0, false, true, 1000.0, 0.0, equalAndAdjacent, 0},
        {"equal and adjacent times with labels alone", 0, 0, true, true, 1000.0, 0.0, equalAndAdjacent, 0},
        {"times 0 5 5 9 without values", 0, 0, false, true, 1000.0, 0.0, {0, 5, 5, 9}, 0},
        {"times 0 5 5 9 of a 1 x 0 track", 1, 0, false, true, 1000.0, 0.0, {0, 5, 5, 9}, 0},
        {"a 1 x 0 track without labels or tags", 1, 0, false, false, 1000.0, 0.0, {}, 4},
        {"a 0 x 3 track without labels or tags", 0, 3, false, false, 20.0, 2007.0, {}, 7},
        {"a 1 x 0 track of labels without tags", 1, 0, true, false, 1000.0, 0.0, {}, 4},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        TempDir dir;
        ScopedContainer c;
        const int n = k.timeTags ? static_cast<int>(k.times.size()) : k.elements;
        VostTrackSt* track = vostTrack_createEmpty(n, k.rows, k.cols, k.labels ? 1 : 0, k.timeTags ? 1 : 0, 0);
        ASSERT_NE(track, nullptr);
        vostTrack_setSampleRate(track, k.rate);
        vostTrack_setSampleOffset(track, k.offset);
        for (int e = 0; e < n; ++e)
        {
            std::vector<float> values(static_cast<size_t>(track->mxRows * track->mxCols));
            for (size_t v = 0; v < values.size(); ++v)
                values[v] = static_cast<float>(e) + 0.25f * static_cast<float>(v);
            // Every third label empty.
            const std::string label = e % 3 == 2 ? "" : "L" + std::to_string(e);
            appendElement(track, k.timeTags ? k.times[static_cast<size_t>(e)] : 0.0, values, -1,
                          k.labels ? label.c_str() : nullptr);
        }
        vostContainer_addTrack(c.get(), 0, track, vostSymId("track"));
        expectEveryReaderReadsItBack(c.get(), dir.path("elements.vost"));
    }
}

namespace
{
// What a random container holds beside its tracks' usual times.
struct RandomExtras
{
    // Elements at the greatest and lowest doubles, infinities, NaN times,
    // spans past the greatest double, times going back; sample offsets at
    // the greatest and lowest doubles.
    bool edgeTimes = false;
    // Information of tracks and buffers whose keys and texts hold tabs,
    // line feeds, blanks and backslashes, keys alike but for them among them.
    bool information = false;
};

// A key or a text of those pieces, after a letter (no number, no reserved
// key): a few pieces make keys alike but for a tab or a line feed.
std::string randomText(std::mt19937& random)
{
    static const char* const pieces[] = {"\t", "\n", " ", "\\", "a", "b", "\\t", "  "};
    std::string text = random() % 2 == 0 ? "k" : "key";
    for (int n = static_cast<int>(random() % 4); n > 0; --n)
        text += pieces[random() % 8];
    return text;
}

void addRandomInformation(std::mt19937& random, const std::function<void(const char*, const VostValSt&)>& set)
{
    for (int n = static_cast<int>(random() % 6); n > 0; --n)
    {
        VostValSt v{};
        switch (random() % 4)
        {
        case 0:
            v.type = VostValInt;
            v.value.i = static_cast<int>(random() % 2000) - 1000;
            break;
        case 1:
            v.type = VostValFloat;
            v.value.f = static_cast<float>(random() % 1000) / 8.f;
            break;
        default:
            v.type = VostValSymbol;
            v.value.s = vostSymId(("v" + randomText(random)).c_str());
        }
        set(vostSymId(randomText(random).c_str()), v);
    }
}

// A random container: 1 to 3 buffers of 1 to 5 track indices of every kind
// (values of up to 3 x 3 with 1 x 0 and 0 x N among them, varying rows,
// labels, time tags or samples at varied rates and offsets), named or not,
// with equal times, times that seconds do not carry, empty labels.
void fillAtRandom(VostContainerSt* c, std::mt19937& random, const RandomExtras& extras = {})
{
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto uniform = [&random](double low, double high)
    { return std::uniform_real_distribution<double>(low, high)(random); };
    const double rates[] = {1000.0, 100.0, 200.0, 44100.0, 48000.0, 22050.0, 1.0, 0.5, 12.5};
    const int buffers = 1 + pick(3), indices = 1 + pick(5);
    for (int b = 1; b < buffers; ++b)
        vostContainer_appendBuffer(c, pick(2) == 0 ? nullptr : vostSymId(("buffer " + std::to_string(b)).c_str()));
    for (int t = 0; t < indices; ++t)
    {
        const int rows = pick(4), cols = pick(4);
        const bool labels = pick(2) == 0, tagged = pick(2) == 0, varRows = pick(3) == 0;
        const double rate = pick(4) == 0 ? uniform(0.1, 1e5) : rates[pick(9)];
        for (int b = 0; b < buffers; ++b)
        {
            int n = pick(5) == 0 ? 0 : pick(40);
            VostTrackSt* track = vostTrack_createEmpty(n + pick(3), rows, cols, labels ? 1 : 0, tagged ? 1 : 0,
                                                       varRows ? 1 : 0);
            ASSERT_NE(track, nullptr);
            // A track of no values, labels or times has no room at all.
            n = std::min(n, track->maxSize);
            vostTrack_setSampleRate(track, rate);
            vostTrack_setSampleOffset(track, pick(3) == 0 ? 0.0 : pick(2) == 0 ? 2007.0 : uniform(-1e4, 1e4));
            double time = pick(2) == 0 ? 0.0 : uniform(-1e3, 1e4);
            for (int e = 0; e < n; ++e)
            {
                std::vector<float> values(static_cast<size_t>(track->mxRows * track->mxCols));
                for (float& v : values)
                    v = static_cast<float>(uniform(-1e6, 1e6));
                const std::string label = pick(3) == 0 ? "" : pick(2) == 0 ? "L" + std::to_string(e) : "a label";
                appendElement(track, time, values, track->mxRows > 0 ? pick(track->mxRows + 1) : -1,
                              labels ? label.c_str() : nullptr);
                switch (pick(5))
                {
                case 0: // equal
                    break;
                case 1: // the next double
                    time = std::nextafter(time, HUGE_VAL);
                    break;
                case 2: // a whole ms, which seconds may not carry
                    time = std::floor(time) + 1.0 + pick(3000);
                    break;
                default:
                    time += uniform(0.0, 50.0);
                }
            }
            if (extras.edgeTimes && track->timeTags != nullptr && n > 0)
            {
                double* tags = track->timeTags;
                switch (pick(32))
                {
                case 0:
                    tags[n - 1] = DBL_MAX;
                    break;
                case 1: // equal at the greatest double
                    tags[n - 1] = DBL_MAX;
                    tags[std::max(n - 2, 0)] = DBL_MAX;
                    break;
                case 2:
                    tags[0] = -DBL_MAX;
                    break;
                case 3:
                    tags[n - 1] = HUGE_VAL;
                    break;
                case 4:
                    tags[0] = -HUGE_VAL;
                    break;
                case 5:
                    tags[n / 2] = std::numeric_limits<double>::quiet_NaN();
                    break;
                case 6:
                    tags[0] = -1.5e308;
                    tags[n - 1] = 1.5e308;
                    break;
                case 7:
                    tags[n / 2] = tags[n - 1] - 1.0;
                    break;
                default:
                    break;
                }
            }
            else if (extras.edgeTimes && pick(16) == 0)
                vostTrack_setSampleOffset(track, pick(2) == 0 ? DBL_MAX : -DBL_MAX);
            if (extras.information)
                addRandomInformation(random, [track](const char* key, const VostValSt& value)
                                     { vostTrack_setInfo(track, key, &value); });
            if (b == 0)
                vostContainer_addTrack(c, 0, track,
                                       pick(2) == 0 ? nullptr : vostSymId(("track " + std::to_string(t)).c_str()));
            else
            {
                ASSERT_GE(vostContainer_replaceTrack(c, b, t, track, 0), 0);
            }
        }
        // Column names travel with values (written as type declarations carry them).
        if (rows > 0 && cols > 0 && pick(2) == 0)
        {
            vostContainer_setTrackNumMxColNames(c, t, cols);
            for (int k = 0; k < cols; ++k)
                vostContainer_setTrackMxColName(c, t, k, vostSymId(("column" + std::to_string(k)).c_str()));
        }
    }
    if (extras.information)
        for (int b = 0; b < buffers; ++b)
            addRandomInformation(random, [c, b](const char* key, const VostValSt& value)
                                 { vostContainer_setBufferInfo(c, b, key, &value); });
}
} // namespace

TEST(ContainerFile, RandomContainersReadBackCellByCell)
{
    // 250 random containers written as container files and read back: the
    // same buffers, indices, names and tracks, element for element; and any
    // reader of the format takes every element, value and label of them.
    std::mt19937 random(87);
    TempDir dir;
    const std::string path = dir.path("random.vost");
    for (int round = 0; round < 250; ++round)
    {
        SCOPED_TRACE(round);
        ScopedContainer c;
        fillAtRandom(c.get(), random);
        expectEveryReaderReadsItBack(c.get(), path);
    }
}

namespace
{
// Whether a track holds elements its reader could not take all back, as
// this test sees it: frames carry them (values, labels or time tags), and a
// time is not finite, or a time-tagged track's times go back or span more
// than the greatest double.
bool holdsTimesNoTrackHolds(const VostTrackSt* track)
{
    if (track->mxData == nullptr && track->nonNumType != VostNonNumLabel && track->timeTags == nullptr)
        return false;
    double least = 0.0, most = 0.0;
    for (int e = 0; e < track->size; ++e)
    {
        const double t = vostTrack_getTime(track, e);
        if (!std::isfinite(t))
            return true;
        if (track->timeTags != nullptr && e > 0 && t < vostTrack_getTime(track, e - 1))
            return true;
        least = e == 0 ? t : std::min(least, t);
        most = e == 0 ? t : std::max(most, t);
        if (track->timeTags != nullptr && !std::isfinite(most - least))
            return true;
    }
    return false;
}

// The ways a container read differs from the one written, of "kinds",
// "names", "information", "sizes", "times", "values" and "labels" (none when
// the same): for this reader exactly (times, values and labels bit for bit,
// information in any order); for any reader of the format as the tables
// and frames carry them (names and information as tables carry them, times
// within a few parts in 10^12, a track's rows as its elements have them,
// and elements only of tracks frames carry).
std::set<std::string> differencesOf(const VostContainerSt* written, const VostContainerSt* read, bool anyReader)
{
    std::set<std::string> found;
    auto name = [anyReader](const char* n)
    { return anyReader ? testing_sdif::asTablesCarry(n) : std::string(n != nullptr ? n : "<none>"); };
    auto info = [anyReader](const VostHashSt* i)
    { return anyReader ? testing_sdif::infoAsTablesCarry(i) : testing_sdif::infoText(i); };
    if (read->numBuffers != written->numBuffers || read->numTracks != written->numTracks)
        return {"kinds"};
    for (int t = 0; t < written->numTracks; ++t)
    {
        if (name(vostContainer_getTrackName(read, t)) != name(vostContainer_getTrackName(written, t)))
            found.insert("names");
        const int columns = anyReader ? 0 : vostContainer_getTrackNumMxColNames(written, t);
        for (int k = 0; k < columns; ++k)
            if (name(vostContainer_getTrackMxColName(read, t, k)) !=
                name(vostContainer_getTrackMxColName(written, t, k)))
                found.insert("names");
    }
    for (int b = 0; b < written->numBuffers; ++b)
    {
        if (name(vostContainer_getBufferName(read, b)) != name(vostContainer_getBufferName(written, b)))
            found.insert("names");
        if (info(vostContainer_getBufferInfoTable(read, b)) != info(vostContainer_getBufferInfoTable(written, b)))
            found.insert("information");
        for (int t = 0; t < written->numTracks; ++t)
        {
            const VostTrackSt* w = vostContainer_getTrackByIndex(written, b, t);
            const VostTrackSt* r = vostContainer_getTrackByIndex(read, b, t);
            if (w == nullptr || r == nullptr)
            {
                found.insert("sizes");
                continue;
            }
            const bool carried = !anyReader || testing_sdif::framesCarryElements(w);
            const double wo = vostTrack_getSampleOffset(w), ro = vostTrack_getSampleOffset(r);
            if (r->mxCols != w->mxCols || (r->mxData == nullptr) != (w->mxData == nullptr) ||
                r->nonNumType != w->nonNumType || (r->timeTags == nullptr) != (w->timeTags == nullptr) ||
                (carried && r->maxSize != w->maxSize) || r->sampleRate != w->sampleRate ||
                (!anyReader && (r->mxRows != w->mxRows || (r->mxVarRows == nullptr) != (w->mxVarRows == nullptr) ||
                                std::memcmp(&ro, &wo, sizeof(double)) != 0)))
                found.insert("kinds");
            if (info(&r->info) != info(&w->info))
                found.insert("information");
            if (!carried)
                continue;
            if (r->size != w->size)
            {
                found.insert("sizes");
                continue;
            }
            for (int e = 0; e < w->size; ++e)
            {
                const double rt = vostTrack_getTime(r, e), wt = vostTrack_getTime(w, e);
                if (anyReader ? !(std::fabs(rt - wt) <= 4e-12 * std::max(1.0, std::fabs(wt)))
                              : std::memcmp(&rt, &wt, sizeof(double)) != 0)
                    found.insert("times");
                auto rowsOf = [e](const VostTrackSt* k)
                { return k->mxVarRows != nullptr ? std::min(k->mxVarRows[e], k->mxRows) : k->mxRows; };
                const int rows = rowsOf(w);
                if (w->mxData != nullptr &&
                    (rowsOf(r) != rows ||
                     std::memcmp(r->mxData + static_cast<std::ptrdiff_t>(e) * r->mxRows * r->mxCols,
                                 w->mxData + static_cast<std::ptrdiff_t>(e) * w->mxRows * w->mxCols,
                                 static_cast<size_t>(rows) * static_cast<size_t>(w->mxCols) * sizeof(float)) != 0))
                    found.insert("values");
                // No label and an empty one alike.
                auto label = [e](const VostTrackSt* k)
                {
                    const char* l = vostTrack_getNonNumericSymbol(k, e);
                    return std::string(l != nullptr ? l : "");
                };
                if (w->nonNumType == VostNonNumLabel && label(r) != label(w))
                    found.insert("labels");
            }
        }
    }
    return found;
}
} // namespace

TEST(ContainerFile, RandomContainersAtTheEdgesOfTimeWithInformationReadBack)
{
    // 250 random containers whose tracks hold elements at the greatest and
    // lowest doubles, at infinities, after NaN times, spanning more than the
    // greatest double or going back, and information whose keys and texts
    // hold tabs and line feeds, keys alike but for them among them: each is
    // written and read back by this reader exactly, and by any reader of the
    // format as the tables and frames carry it; or, holding times no track
    // can hold, its write is refused in one line, the target as it was.
    std::mt19937 random(106);
    TempDir dir;
    const std::string path = dir.path("edges.vost");
    int refused = 0, written = 0;
    // Entries of the information written, those the tables carry changed,
    // and those of keys the tables carry alike.
    int entries = 0, changed = 0, alike = 0;
    auto countEntries = [&](const VostHashSt* info)
    {
        std::map<std::string, int> carried;
        for (const VostHashEntrySt* e = vostHash_first(info); e != nullptr; e = vostHash_next(info, e))
        {
            const std::string key = e->key.value.s;
            const std::string text = e->value.type == VostValSymbol ? e->value.value.s : "";
            ++entries;
            changed +=
                key.find_first_of("\t\n") != std::string::npos || text.find_first_of("\t\n") != std::string::npos;
            ++carried[testing_sdif::asTablesCarry(key.c_str())];
        }
        for (const auto& k : carried)
            alike += k.second > 1 ? k.second : 0;
    };
    // Containers read back differing in each way, by each reader.
    std::map<std::string, int> ours, anyReader;
    for (int round = 0; round < 250; ++round)
    {
        SCOPED_TRACE(round);
        ScopedContainer c;
        RandomExtras extras;
        extras.edgeTimes = true;
        extras.information = true;
        fillAtRandom(c.get(), random, extras);
        bool refusable = false;
        for (int b = 0; b < c->numBuffers; ++b)
            for (int t = 0; t < c->numTracks; ++t)
                refusable = refusable || holdsTimesNoTrackHolds(vostContainer_getTrackByIndex(c.get(), b, t));
        writeBytes(path, "kept");
        const SaidLines said;
        const int result = vostContainer_export(c.get(), -1, -1, path.c_str());
        const std::string text = said.text();
        if (result != 0)
        {
            ++refused;
            EXPECT_TRUE(refusable);
            EXPECT_EQ(result, -9);
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
            EXPECT_NE(text.find(": no file was written\n"), std::string::npos) << text;
            EXPECT_EQ(readBytes(path), "kept");
            continue;
        }
        ++written;
        for (int b = 0; b < c->numBuffers; ++b)
        {
            countEntries(vostContainer_getBufferInfoTable(c.get(), b));
            for (int t = 0; t < c->numTracks; ++t)
                countEntries(&vostContainer_getTrackByIndex(c.get(), b, t)->info);
        }
        EXPECT_FALSE(refusable);
        EXPECT_EQ(text, "");
        ScopedContainer back;
        ASSERT_EQ(vostContainer_import(back.get(), -1, -1, path.c_str(), nullptr, 0), 0);
        const std::set<std::string> mine = differencesOf(c.get(), back.get(), false);
        EXPECT_TRUE(mine.empty()) << *mine.begin();
        for (const std::string& way : mine)
            ++ours[way];
        ScopedContainer any;
        testing_sdif::ReferenceReadSt read;
        ASSERT_EQ(testing_sdif::readContainerFileAsAnyReader(any.get(), path, &read), 0);
        EXPECT_EQ(testing_sdif::differenceForAnyReader(c.get(), any.get()), "");
        const std::set<std::string> theirs = differencesOf(c.get(), any.get(), true);
        EXPECT_TRUE(theirs.empty()) << *theirs.begin();
        for (const std::string& way : theirs)
            ++anyReader[way];
    }
    auto figure = [](const std::map<std::string, int>& counts)
    {
        std::string out;
        for (const auto& k : counts)
            out += " " + k.first + " " + std::to_string(k.second);
        return out.empty() ? std::string(" no difference") : out;
    };
    std::printf("written %d (information: %d entries, %d changed by the tables, %d of keys alike), refused %d; "
                "this reader:%s; any reader:%s\n",
                written, entries, changed, alike, refused, figure(ours).c_str(), figure(anyReader).c_str());
    EXPECT_GT(refused, 0);
    EXPECT_GT(written, 0);
}

TEST(ContainerFile, TheWriterRefusesWhatItsReaderRefusesAndNothingElse)
{
    // The writer reckons what reading its file back reserves, as the reader
    // does: every written track's room, and for a cell without a track the
    // empty copy the reader makes of its index's track; against 16 times the
    // file, and never less than the floor. Left out of the reckoning, a wide
    // track in one buffer and none in another was written, then refused by
    // its own reader; reckoned against the floor alone, a container above it
    // was refused though its reader takes it. The elements a table's size
    // makes for a track whose elements no frame carries are reckoned too.
    // Here the floor is lowered, so that small containers meet it.
    struct Floor
    {
        explicit Floor(int64_t bytes) { vostSdifSetStorageFloor(bytes); }
        ~Floor() { vostSdifSetStorageFloor(-1); }
        Floor(const Floor&) = delete;
        Floor& operator=(const Floor&) = delete;
    };
    struct Case
    {
        const char* what;
        int64_t floor;
        bool emptyCell; // the track in buffer 1, none in buffer 0
        int fewest, most; // elements of 1 x 100, from the fewest to the most
        int refused, written; // how many of them
        int step = 1;
        bool bare = false; // elements of 1 x 0 without labels or time tags instead
    };
    const Case cases[] = {
        // Room for 128 elements of 1 x 100 once fits in 16 times a file of 4
        // of them, twice in one of 14.
        {"a track in one buffer, none in the other", 0, true, 1, 20, 13, 7},
        {"a track alone", 0, false, 1, 20, 3, 17},
        // Reserving 82 kB, above the floor, and within 16 times the file.
        {"a container above the floor", 64 << 10, false, 200, 200, 0, 1},
        {"a container above the floor with a cell without a track", 64 << 10, true, 200, 200, 0, 1},
        // A byte each, in a file of their track's table alone.
        {"elements no frame carries", 0, false, 1000, 20000, 13, 7, 1000, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        const Floor floor(k.floor);
        int refused = 0, written = 0;
        for (int n = k.fewest; n <= k.most; n += k.step)
        {
            SCOPED_TRACE(n);
            TempDir dir;
            ScopedContainer c;
            VostTrackSt* track = vostTrack_createEmpty(n, 1, k.bare ? 0 : 100, 0, k.bare ? 0 : 1, 0);
            if (k.bare)
            {
                ASSERT_EQ(vostTrack_append(track, n), n);
                vostTrack_changedSilently(track);
            }
            for (int e = 0; e < n && !k.bare; ++e)
                appendElement(track, e, std::vector<float>(100, static_cast<float>(e)));
            if (k.emptyCell)
            {
                ASSERT_EQ(_vostContainer_redimension(c.get(), 2, 1), 0);
                _vostContainer_setTrack(c.get(), 1, 0, track);
            }
            else
                vostContainer_addTrack(c.get(), 0, track, nullptr);
            const std::string path = dir.path("c.vost");
            const SaidLines said;
            const int result = vostContainer_export(c.get(), -1, -1, path.c_str());
            ASSERT_TRUE(result == 0 || result == -9) << result;
            if (result != 0)
            {
                ++refused;
                EXPECT_NE(said.text().find("would need"), std::string::npos) << said.text();
                continue;
            }
            ++written;
            ScopedContainer back;
            ASSERT_EQ(vostContainer_import(back.get(), -1, -1, path.c_str(), nullptr, 0), 0) << said.text();
            const VostTrackSt* read = vostContainer_getTrackByIndex(back.get(), k.emptyCell ? 1 : 0, 0);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->size, n);
            if (!k.bare)
            {
                EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(read, n - 1, 0, 99), static_cast<float>(n - 1));
            }
        }
        EXPECT_EQ(refused, k.refused);
        EXPECT_EQ(written, k.written);
    }
}

TEST(ContainerFile, ATrackOfMoreValuesAnElementThanTheReaderTakesIsRefusedForThat)
{
    // 2^26 values an element is the most a container file's track may have:
    // the writer refuses a track of more, and says so (not that its room
    // would pass what the file may reserve); the reader refuses a table of
    // more, and says so.
    TempDir dir;
    ScopedContainer c;
    // One element's room, which nothing touches; of one column, so that
    // its matrix type is small.
    VostTrackSt* wide = vostTrackCreateWithRoom(1, (1 << 26) + 1, 1, 0, 1, 0, 1);
    ASSERT_NE(wide, nullptr);
    vostContainer_addTrack(c.get(), 0, wide, vostSymId("wide"));
    const std::string path = dir.path("wide.vost");
    writeBytes(path, "kept");
    const SaidLines said;
    EXPECT_EQ(vostContainer_export(c.get(), -1, -1, path.c_str()), -9);
    EXPECT_EQ(said.text(), "Vost container error: writing " + path +
                               ": a track has more than 67108864 values an element, more than the reader takes: no "
                               "file was written\n");
    EXPECT_EQ(readBytes(path), "kept");
    // A file with such a table, as a writer before it wrote them.
    const std::string table = dir.path("table.vost");
    ASSERT_TRUE(writeSdif(table, {},
                          {TableIn{{{"Vost.Container.Version", "1.5"}}}, TableIn{{{"Vost.Buffer.Index", "0"}}},
                           TableIn{{{"Vost.Track.BufferIndex", "0"},
                                    {"Vost.Track.Index", "0"},
                                    {"Vost.Track.MxRows", "8193"},
                                    {"Vost.Track.MxCols", "8192"},
                                    {"Vost.Track.MaxSize", "0"}}}}));
    const SaidLines read;
    ScopedContainer back;
    EXPECT_EQ(vostContainer_import(back.get(), -1, -1, table.c_str(), nullptr, 0), -8);
    EXPECT_EQ(read.text(), "Vost container error: reading " + table +
                               ": track 0 of buffer 0 has 8193 x 8192 values an element, more than 67108864: nothing "
                               "was changed\n");
}

namespace
{
// What tests/sdif/earlier/exact_times.vost holds: as the writer before
// wrote it, each frame holding its element's exact time where the frame's
// seconds do not give it back.
void fillExactTimes(VostContainerSt* c)
{
    std::vector<double> times = {0.0, 2007.0, std::nextafter(2007.0, 0.0), 2007.0, 2008.0, 2008.0, 2009.0};
    std::sort(times.begin(), times.end());
    struct Kind
    {
        const char* name;
        int rows, cols, labels;
    };
    const Kind kinds[] = {{"times", 0, 0, 0}, {"labelled values", 1, 1, 1}, {"labels", 0, 0, 1}, {"wide values", 2, 2, 1}};
    for (const Kind& k : kinds)
    {
        VostTrackSt* track = vostTrack_createEmpty(static_cast<int>(times.size()), k.rows, k.cols, k.labels, 1, 0);
        for (size_t e = 0; e < times.size(); ++e)
        {
            std::vector<float> values;
            for (int v = 0; v < k.rows * k.cols; ++v)
                values.push_back(static_cast<float>(e) + 0.25f * static_cast<float>(v));
            const std::string label = e % 3 == 2 ? "" : "L" + std::to_string(e);
            appendElement(track, times[e], values, -1, k.labels ? label.c_str() : nullptr);
        }
        vostContainer_addTrack(c, 0, track, vostSymId(k.name));
    }
}
} // namespace

TEST(ContainerFile, FilesOfTheWriterBeforeReadAsTheyDid)
{
    // Its exact times, in the frames of every kind of track, come back.
    ScopedContainer written;
    fillExactTimes(written.get());
    const std::string path = std::string(MORVANE_SDIF_EARLIER) + "/exact_times.vost";
    ScopedContainer back;
    ASSERT_EQ(vostContainer_import(back.get(), -1, -1, path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(firstDifference(describe(back.get(), false), describe(written.get(), false)), "");
}

TEST(ContainerFile, ExactTimesThatWouldBreakTheirTrackArePassedBy)
{
    // A track's times never go back and a track without time tags has none:
    // an exact time that would break that (in the frame of its element, as
    // the writer before wrote it, or in the frame of a track's exact times
    // after its elements) is passed by, the times as the frames give them.
    // Taken without the checks, a time in a track without time tags was
    // written through a null vector, and one earlier than the element
    // before made the track's times run backwards.
    using P = std::vector<std::pair<std::string, std::string>>;
    auto tables = [](const char* timeTags, const char* size, const char* rows = "1")
    {
        return std::vector<TableIn>{
            TableIn{P{{"Vost.Container.Version", "1.5"}}},
            TableIn{P{{"Vost.Buffer.Index", "0"}}},
            TableIn{P{{"Vost.Track.BufferIndex", "0"},
                      {"Vost.Track.Index", "0"},
                      {"Vost.Track.TimeTags", timeTags},
                      {"Vost.Track.MxRows", rows},
                      {"Vost.Track.MxCols", rows},
                      {"Vost.Track.MaxSize", "8"},
                      {"Vost.Track.Size", size}}}};
    };
    const double seconds = 2.007;
    // 2007 ms written as 2.007 s reads back as this: the frames' time.
    const double framed = seconds * 1000.0;
    ASSERT_NE(framed, 2007.0);
    ASSERT_EQ(2007.0 / 1000.0, seconds);
    auto value = [](float v) { return MatrixIn{"M000", 1, 1, {v}, ""}; };
    auto exact = [](double ms) { return MatrixIn{"XTIM", 1, 1, {}, "", {ms}}; };
    // The frame of exact times of track 0 in a file of one buffer.
    auto times = [&](std::vector<double> rows)
    {
        return FrameIn{"XETM", 10000, seconds, {{"XETM", static_cast<uint32_t>(rows.size() / 2), 2, {}, "", rows}}};
    };
    struct Case
    {
        const char* what;
        std::vector<TableIn> tables;
        std::vector<FrameIn> frames;
        std::vector<double> expected; // element times (a track without time tags: its sample times)
    };
    const Case cases[] = {
        {"exact times in their frames", tables("1", "2"),
         {{"M000", 0, seconds, {value(1), exact(2007.0)}}, {"M000", 0, seconds, {value(2), exact(2007.0)}}},
         {2007.0, 2007.0}},
        {"an exact time in its frame, earlier than the element before", tables("1", "2"),
         {{"M000", 0, seconds, {value(1)}}, {"M000", 0, seconds, {value(2), exact(2007.0)}}}, {framed, framed}},
        {"an exact time in the frame of a track without time tags", tables("0", "1"),
         {{"M000", 0, 0.0, {value(1), exact(0.0)}}}, {0.0}},
        {"exact times after the elements", tables("1", "2"),
         {{"M000", 0, seconds, {value(1)}}, {"M000", 0, seconds, {value(2)}}, times({0, 2007.0, 1, 2007.0})},
         {2007.0, 2007.0}},
        {"an exact time after the elements earlier than the element before", tables("1", "2"),
         {{"M000", 0, seconds, {value(1)}}, {"M000", 0, seconds, {value(2)}}, times({1, 2007.0})},
         {framed, framed}},
        // Hostile: an element named twice.
        {"exact times naming an element twice", tables("1", "2"),
         {{"M000", 0, seconds, {value(1)}}, {"M000", 0, seconds, {value(2)}}, times({0, 2007.0, 0, 2007.0})},
         {framed, framed}},
        {"exact times after the elements, out of order", tables("1", "2"),
         {{"M000", 0, seconds, {value(1)}}, {"M000", 0, seconds, {value(2)}}, times({1, 2007.0, 0, 2007.0})},
         {framed, framed}},
        {"exact times of an element the track does not have", tables("1", "2"),
         {{"M000", 0, seconds, {value(1)}}, {"M000", 0, seconds, {value(2)}}, times({2, 2007.0})}, {framed, framed}},
        {"exact times of a track that holds fewer elements than written", tables("1", "3"),
         {{"M000", 0, seconds, {value(1)}}, {"M000", 0, seconds, {value(2)}}, times({0, 2007.0, 1, 2007.0})},
         {framed, framed}},
        {"exact times not finite", tables("1", "2"),
         {{"M000", 0, seconds, {value(1)}}, {"M000", 0, seconds, {value(2)}}, times({1, HUGE_VAL})},
         {framed, framed}},
        {"exact times of a track without time tags", tables("0", "1"),
         {{"M000", 0, 0.0, {value(1)}}, times({0, 0.5})}, {0.0}},
        // Not (element, time) rows: a cell past a row was read as the
        // library's bad value, 4294967295 ms.
        {"exact times in one column", tables("1", "2"),
         {{"M000", 0, seconds, {value(1)}},
          {"M000", 0, seconds, {value(2)}},
          {"XETM", 10000, seconds, {{"XETM", 2, 1, {}, "", {0, 1}}}}},
         {framed, framed}},
        {"exact times as text", tables("1", "2"),
         {{"M000", 0, seconds, {value(1)}},
          {"M000", 0, seconds, {value(2)}},
          {"XETM", 10000, seconds, {{"XETM", 1, 2, {}, std::string("\0\5", 2)}}}},
         {framed, framed}},
        // Once: many such frames for a long track would take time growing
        // with their product.
        {"exact times given twice", tables("1", "2"),
         {{"M000", 0, seconds, {value(1)}},
          {"M000", 0, seconds, {value(2)}},
          times({0, 2007.0, 1, 2007.0}),
          times({0, std::nextafter(2007.0, 0.0)})},
         {2007.0, 2007.0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const std::string path = dir.path("times.vost");
        ASSERT_TRUE(writeSdif(path, k.frames, k.tables));
        ScopedContainer back;
        ASSERT_EQ(vostContainer_import(back.get(), -1, -1, path.c_str(), nullptr, 0), 0);
        const VostTrackSt* track = vostContainer_getTrackByIndex(back.get(), 0, 0);
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(track->size, static_cast<int>(k.expected.size()));
        for (int e = 0; e < track->size; ++e)
        {
            EXPECT_EQ(vostTrack_getTime(track, e), k.expected[static_cast<size_t>(e)]) << e;
            EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(track, e, 0, 0), static_cast<float>(e + 1)) << e;
        }
    }
}

TEST(ContainerFile, NamesKeepTheirTabsAndLineFeeds)
{
    // The tables carry names with tabs and line feeds as blanks: track and
    // buffer names came back changed, without a word. A changed name is
    // also written as it is, escaped, under a key other readers pass by:
    // this reader takes it back, any other reads the blanks as before.
    const char* const names[] = {"tab\there", "line\nfeed", "both\t\nand \\t", "a backslash \\ and\ta tab",
                                 "\\n\t", "no change \\t"};
    TempDir dir;
    ScopedContainer c;
    int index = 0;
    for (const char* name : names)
    {
        VostTrackSt* track = vostTrack_createEmpty(4, 1, 1, 0, 1, 0);
        appendElement(track, 1.0, {2.f});
        vostContainer_addTrack(c.get(), 0, track, vostSymId(name));
        if (index++ > 0)
            vostContainer_appendBuffer(c.get(), vostSymId(name));
    }
    vostContainer_setBufferName(c.get(), 0, vostSymId(names[0]));
    const std::string path = dir.path("names.vost");
    expectEveryReaderReadsItBack(c.get(), path);
    ScopedContainer any;
    testing_sdif::ReferenceReadSt read;
    ASSERT_EQ(testing_sdif::readContainerFileAsAnyReader(any.get(), path, &read), 0);
    EXPECT_STREQ(vostContainer_getTrackName(any.get(), 0), "tab here");
    // A name the tables carry as it is writes nothing more.
    EXPECT_EQ(readBytes(path).find("no change \\\\t"), std::string::npos);

    // An escaped name that is not the name the tables carry (or no escape)
    // is passed by: the name as they carry it.
    using P = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        const char* what;
        const char* escaped;
        const char* name;
    };
    const Case cases[] = {
        {"the escape of the name", "a\\tb", "a\tb"},
        {"the escape of another name", "a\\tc", "a b"},
        {"no escape", "a\\qb", "a b"},
        {"a backslash at the end", "a b\\", "a b"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        const std::string file = dir.path("escaped.vost");
        ASSERT_TRUE(writeSdif(file, {},
                              {TableIn{P{{"Vost.Container.Version", "1.5"}}},
                               TableIn{P{{"Vost.Buffer.Index", "0"}, {"Vost.Buffer.Name", "a b"},
                                         {"Vost.Buffer.EscapedName", k.escaped}}},
                               TableIn{P{{"Vost.Track.BufferIndex", "0"},
                                         {"Vost.Track.Index", "0"},
                                         {"Vost.Track.Name", "a b"},
                                         {"Vost.Track.EscapedName", k.escaped}}}}));
        ScopedContainer named;
        ASSERT_EQ(vostContainer_import(named.get(), -1, -1, file.c_str(), nullptr, 0), 0);
        EXPECT_STREQ(vostContainer_getTrackName(named.get(), 0), k.name);
        EXPECT_STREQ(vostContainer_getBufferName(named.get(), 0), k.name);
        // Neither key is information.
        EXPECT_EQ(testing_sdif::infoText(vostContainer_getBufferInfoTable(named.get(), 0)), "");
    }
}

TEST(ContainerFile, InformationKeepsItsTabsLineFeedsAndKeysAlike)
{
    // The tables carry keys and texts with tabs and line feeds as blanks,
    // and of keys alike but for them one: track and buffer information came
    // back changed, an entry lost, without a word. An entry the tables would
    // change, or whose key they carry alike another's, is also written as it
    // is, escaped, under a key other readers pass by: this reader takes it
    // back, any other reads the entries as the tables carry them.
    struct Entry
    {
        const char* key;
        VostValSt value;
    };
    auto text = [](const char* t) { return vostSymbolVal(vostSymId(t)); };
    const Entry entries[] = {
        {"tab\there", text("a value")},
        {"tab here", text("another")},
        {"tab\nhere", vostIntVal(7)},
        {"line\nfeed", vostFloatVal(0.25f)},
        {"text", text("with\ttab and\nline")},
        {"plain", text("plain")},
        {"\\t as written", text("back\\slash\t")},
        // A text of a tab is no number.
        {"numeral", text("\t12")},
        {"tab\there\t", text("x")},
        // An empty key.
        {"", text("empty\tkey")},
    };
    TempDir dir;
    ScopedContainer c;
    VostTrackSt* track = vostTrack_createEmpty(4, 1, 1, 0, 1, 0);
    appendElement(track, 1.0, {2.f});
    vostContainer_addTrack(c.get(), 0, track, vostSymId("informed"));
    vostContainer_appendBuffer(c.get(), vostSymId("second"));
    for (const Entry& e : entries)
    {
        vostTrack_setInfo(track, vostSymId(e.key), &e.value);
        vostContainer_setBufferInfo(c.get(), 1, vostSymId(e.key), &e.value);
    }
    const std::string path = dir.path("information.vost");
    ASSERT_EQ(vostContainer_export(c.get(), -1, -1, path.c_str()), 0);
    ScopedContainer back;
    ASSERT_EQ(vostContainer_import(back.get(), -1, -1, path.c_str(), nullptr, 0), 0);
    const VostTrackSt* read = vostContainer_getTrackByIndex(back.get(), 0, 0);
    EXPECT_EQ(testing_sdif::infoText(&read->info), testing_sdif::infoText(&track->info));
    EXPECT_EQ(testing_sdif::infoText(vostContainer_getBufferInfoTable(back.get(), 1)),
              testing_sdif::infoText(vostContainer_getBufferInfoTable(c.get(), 1)));
    const char* numeral = nullptr;
    EXPECT_TRUE(vostTrack_getInfoSymbol(read, vostSymId("numeral"), &numeral));
    ScopedContainer any;
    testing_sdif::ReferenceReadSt anyRead;
    ASSERT_EQ(testing_sdif::readContainerFileAsAnyReader(any.get(), path, &anyRead), 0);
    EXPECT_EQ(testing_sdif::differenceForAnyReader(c.get(), any.get()), "");
    const char* carried = nullptr;
    EXPECT_TRUE(
        vostTrack_getInfoSymbol(vostContainer_getTrackByIndex(any.get(), 0, 0), vostSymId("tab here"), &carried));
    EXPECT_STREQ(carried, "a value");
    // Information the tables carry as it is writes nothing more.
    {
        ScopedContainer plain;
        VostTrackSt* t = vostTrack_createEmpty(4, 1, 1, 0, 1, 0);
        setSym(t, "plain", "text");
        setInt(t, "number", 3);
        vostContainer_addTrack(plain.get(), 0, t, nullptr);
        const std::string file = dir.path("plain.vost");
        ASSERT_EQ(vostContainer_export(plain.get(), -1, -1, file.c_str()), 0);
        EXPECT_EQ(readBytes(file).find("Vost.Info."), std::string::npos);
    }

    // Exact entries of a table another program changed: taken while the
    // table carries their key with one of their texts, else passed by, the
    // entries as the table carries them.
    using P = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        const char* what;
        P pairs;
        const char* expected; // the track's information (testing_sdif::infoText)
    };
    const Case cases[] = {
        {"the entry as it was", {{"a b", "x y"}, {"Vost.Info.a\\tb", "x\\ty"}}, " a\tb=sx\ty"},
        {"two keys alike", {{"a b", "1"}, {"Vost.Info.a\\tb", "1"}, {"Vost.Info.a b", "2"}}, " a\tb=n1 a b=n2"},
        {"its key not carried", {{"a c", "x y"}, {"Vost.Info.a\\tb", "x\\ty"}}, " a c=sx y"},
        {"its text changed", {{"a b", "x z"}, {"Vost.Info.a\\tb", "x\\ty"}}, " a b=sx z"},
        {"no escape", {{"a b", "x y"}, {"Vost.Info.a\\qb", "x\\ty"}}, " a b=sx y"},
        {"a text of no escape", {{"a b", "x y"}, {"Vost.Info.a\\tb", "x\\"}}, " a b=sx y"},
        {"a reserved key", {{"Vost.x", "1"}, {"Vost.Info.Vost.x", "1"}}, ""},
        {"an empty key", {{"", "1"}, {"Vost.Info.", "1"}}, " =n1"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        const std::string file = dir.path("changed.vost");
        P pairs = {{"Vost.Track.BufferIndex", "0"}, {"Vost.Track.Index", "0"}};
        pairs.insert(pairs.end(), k.pairs.begin(), k.pairs.end());
        ASSERT_TRUE(writeSdif(file, {},
                              {TableIn{P{{"Vost.Container.Version", "1.5"}}}, TableIn{P{{"Vost.Buffer.Index", "0"}}},
                               TableIn{pairs}}));
        ScopedContainer changed;
        ASSERT_EQ(vostContainer_import(changed.get(), -1, -1, file.c_str(), nullptr, 0), 0);
        EXPECT_EQ(testing_sdif::infoText(&vostContainer_getTrackByIndex(changed.get(), 0, 0)->info), k.expected);
    }
}

TEST(ContainerFile, InformationOfAKeyCarriedManyTimesCostsAVisitAnEntry)
{
    // A table of another program may carry a key many times, its names
    // alike but for line feeds, beside as many exact entries of that key: the
    // exact entries were given again for each of its pairs (a table of 2 x
    // 4,000 such pairs, 340 kB, took seconds). Each entry is given once.
    using P = std::vector<std::pair<std::string, std::string>>;
    TempDir dir;
    for (const int n : {16, 256})
    {
        SCOPED_TRACE(n);
        P pairs = {{"Vost.Track.BufferIndex", "0"}, {"Vost.Track.Index", "0"}};
        for (int i = 0; i < n; ++i)
        {
            // "a a a ...": blanks or line feeds in the name, blanks or tabs in the exact key.
            std::string name, key;
            for (int bit = 0; bit < 8; ++bit)
            {
                name += (i >> bit) & 1 ? "a\n" : "a ";
                key += (i >> bit) & 1 ? "a\\t" : "a ";
            }
            pairs.push_back({name, "x"});
            pairs.push_back({"Vost.Info." + key, "x"});
        }
        const std::string path = dir.path("carried.vost");
        ASSERT_TRUE(writeSdif(path, {},
                              {TableIn{P{{"Vost.Container.Version", "1.5"}}}, TableIn{P{{"Vost.Buffer.Index", "0"}}},
                               TableIn{pairs}}));
        ScopedContainer c;
        const uint64_t before = vostSdifVisits();
        ASSERT_EQ(vostContainer_import(c.get(), -1, -1, path.c_str(), nullptr, 0), 0);
        EXPECT_LE(vostSdifVisits() - before, uint64_t{4} * static_cast<uint64_t>(n) + 16);
        // The exact entries, "a a a ..." among them.
        const VostTrackSt* track = vostContainer_getTrackByIndex(c.get(), 0, 0);
        ASSERT_NE(track, nullptr);
        int entries = 0;
        for (const VostHashEntrySt* e = vostHash_first(&track->info); e != nullptr; e = vostHash_next(&track->info, e))
            entries += std::strcmp(e->key.value.s, "FileName") != 0;
        EXPECT_EQ(entries, n);
        const char* text = nullptr;
        EXPECT_TRUE(vostTrack_getInfoSymbol(track, vostSymId("a\ta a a a a a a "), &text));
        EXPECT_STREQ(text, "x");
    }
}
