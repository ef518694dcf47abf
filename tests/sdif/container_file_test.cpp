#include "container_test_support.h"

#include <algorithm>
#include <csignal>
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
    std::string expected = describe(c.get(), false);
    // TAB and LF travel as blanks.
    const std::string from = "Comment=stab\there\nline", to = "Comment=stab here line";
    for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from))
        expected.replace(at, from.size(), to);
    EXPECT_EQ(describe(back.get(), false), expected);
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

TEST(ContainerFile, TimesBeyondAFiniteSpanAreSkipped)
{
    // Elements whose times would make the track's span overflow are left
    // out, with and without matrix data.
    TempDir dir;
    ScopedContainer c;
    VostTrackSt* data = vostTrack_createEmpty(8, 1, 1, 0, 1, 0);
    VostTrackSt* times = vostTrack_createEmpty(8, 0, 0, 0, 1, 0);
    for (VostTrackSt* t : {data, times})
    {
        appendElement(t, -1.5e308, t == data ? std::vector<float>{1} : std::vector<float>{});
        appendElement(t, 0.0, t == data ? std::vector<float>{2} : std::vector<float>{});
        appendElement(t, 1.5e308, t == data ? std::vector<float>{3} : std::vector<float>{});
    }
    vostContainer_addTrack(c.get(), 0, data, vostSymId("data"));
    vostContainer_addTrack(c.get(), 0, times, vostSymId("times"));
    const std::string path = dir.path("span.vost");
    ASSERT_EQ(vostContainer_export(c.get(), -1, -1, path.c_str()), 0);
    ScopedContainer back;
    ASSERT_EQ(vostContainer_import(back.get(), -1, -1, path.c_str(), nullptr, 0), 0);
    for (int t = 0; t < 2; ++t)
    {
        const VostTrackSt* k = vostContainer_getTrackByIndex(back.get(), 0, t);
        ASSERT_EQ(k->size, 2) << t;
        EXPECT_DOUBLE_EQ(k->timeTags[0], -1.5e308) << t;
        EXPECT_DOUBLE_EQ(k->timeTags[1], 0.0) << t;
    }
    EXPECT_FLOAT_EQ(vostTrack_getMatrixElement(vostContainer_getTrackByIndex(back.get(), 0, 0), 1, 0, 0), 2.f);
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
    struct Case
    {
        const char* what;
        std::vector<TableIn> tables;
        int expected;
        std::vector<FrameIn> frames = {};
    } cases[] = {
        {"no version", {TableIn{{{"Vost.Container.NumBuffers", "1"}}}, buffer, track({})}, -8},
        {"zero buffers", {with({{"Vost.Container.NumBuffers", "0"}}), buffer, track({})}, -8},
        {"negative tracks", {with({{"Vost.Container.NumTracks", "-1"}}), buffer, track({})}, -8},
        {"1001 tracks", {with({{"Vost.Container.NumTracks", "1001"}}), buffer, track({})}, -8},
        {"grid beyond tables", {with({{"Vost.Container.NumBuffers", "100000"}, {"Vost.Container.NumTracks", "1000"}}), buffer, track({})}, -8},
        {"negative rows", {with({}), buffer, track({{"Vost.Track.MxRows", "-2"}})}, -8},
        {"negative size", {with({}), buffer, track({{"Vost.Track.MaxSize", "-5"}})}, -8},
        {"huge storage", {with({}), buffer, track({{"Vost.Track.MaxSize", "2000000000"}, {"Vost.Track.MxCols", "1000"}})}, -8},
        {"no track table", {with({}), buffer}, -7},
        {"no rows for its frames' values", {with({}), buffer, shaped("0", "2")}, -8, twoByTwo},
        {"no columns for its frames' values", {with({}), buffer, shaped("2", "0")}, -8, twoByTwo},
        {"neither rows nor columns for its frames' values", {with({}), buffer, shaped("0", "0")}, -8, twoByTwo},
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
        EXPECT_EQ(vostContainer_import(c.get(), -1, -1, path.c_str(), nullptr, 0), k.expected) << k.what;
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
        const int result = vostContainer_import(c.get(), -1, -1, cut.c_str(), nullptr, 0);
        if (result != 0)
            EXPECT_EQ(describe(c.get()), before) << "cut " << n;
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
    EXPECT_EQ(std::system(("test $(ls '" + dir.dir + "' | wc -l) -eq 1").c_str()), 0);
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
            EXPECT_EQ(std::system(("test $(ls '" + dir.dir + "' | wc -l) -eq 1").c_str()), 0);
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
