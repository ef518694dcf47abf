#include "container_test_support.h"

#include "sdif/sdif_container_internal.h"
#include "testing/sdif/numbered_signature.h"

#include <cinttypes>
#include <functional>

#include <sys/stat.h>

namespace
{
// What both writers put out, as a digest of the bytes.
struct Digest
{
    size_t size;
    uint64_t hash;
    bool operator==(const Digest& o) const { return size == o.size && hash == o.hash; }
};

std::ostream& operator<<(std::ostream& out, const Digest& d)
{
    char text[64];
    std::snprintf(text, sizeof text, "{%zu, 0x%016" PRIx64 "}", d.size, d.hash);
    return out << text;
}

Digest digestOf(const std::string& bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (const char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return {bytes.size(), h};
}

// A time-tagged track of its SDIF identity (an empty text: not set).
VostTrackSt* sdifTrack(int rows, int cols, const char* frame, const char* matrix = "", int stream = -2,
                       int nonNum = 0, int varRows = 0)
{
    VostTrackSt* t = vostTrack_createEmpty(16, rows, cols, nonNum, 1, varRows);
    if (stream >= -1)
        setInt(t, "SDIF.StreamId", stream);
    if (frame[0] != '\0')
        setSym(t, "SDIF.FrameSignature", frame);
    if (matrix[0] != '\0')
        setSym(t, "SDIF.MatrixSignature", matrix);
    return t;
}

void add(VostContainerSt* c, VostTrackSt* t, const char* name = nullptr)
{
    vostContainer_addTrack(c, 0, t, name != nullptr ? vostSymId(name) : nullptr);
}

void setFloat(VostTrackSt* track, const char* key, float value)
{
    VostValSt v{};
    v.type = VostValFloat;
    v.value.f = value;
    vostTrack_setInfo(track, vostSymId(key), &v);
}

// Streams with and without numbers, shared frames, labels, frames without
// matrices, a repeated matrix and a repeated frames-only track (both left
// out), a name-value table and a track of no SDIF identity.
void sharedFrames(VostContainerSt* c)
{
    VostTrackSt* trc = sdifTrack(2, 3, "1TRC", "1TRC", 1);
    appendElement(trc, 0.0, {1, 2, 3, 4, 5, 6});
    appendElement(trc, 10.0, {7, 8, 9, 10, 11, 12});
    appendElement(trc, 25.0, {13, 14, 15, 16, 17, 18});
    add(c, trc, "trc");
    VostTrackSt* gain = sdifTrack(1, 1, "1TRC", "1GAI", 1);
    appendElement(gain, 0.0, {0.5f});
    appendElement(gain, 20.0, {0.25f});
    add(c, gain);
    VostTrackSt* again = sdifTrack(1, 1, "1TRC", "1GAI", 1);
    appendElement(again, 5.0, {9});
    add(c, again);
    VostTrackSt* labels = sdifTrack(0, 0, "1TRC", "1LAB", 1, VostNonNumLabel);
    appendElement(labels, 0.0, {}, -1, "start");
    appendElement(labels, 10.0, {}, -1, "");
    appendElement(labels, 30.0, {}, -1, "end");
    add(c, labels);
    VostTrackSt* marks = sdifTrack(0, 0, "1MRK", "", 7);
    appendElement(marks, 2.0, {});
    appendElement(marks, 2.0, {});
    appendElement(marks, 40.0, {});
    add(c, marks, "marks");
    VostTrackSt* moreMarks = sdifTrack(0, 0, "1MRK", "", 7);
    appendElement(moreMarks, 3.0, {});
    add(c, moreMarks);
    VostTrackSt* fq0 = sdifTrack(1, 4, "1FQ0", "1FQ0");
    appendElement(fq0, 10.0, {100, 0.5f, 0.25f, 1});
    add(c, fq0);
    VostTrackSt* env = sdifTrack(1, 2, "1ENV", "1ENV");
    appendElement(env, 10.0, {3, 4});
    add(c, env);
    VostTrackSt* zero = sdifTrack(1, 1, "1NRG", "1NRG", 0);
    appendElement(zero, 10.0, {8});
    add(c, zero);
    VostTrackSt* nvt = vostTrack_createEmpty(0, 0, 0, 0, 0, 0);
    setSym(nvt, "SDIF.FrameSignature", "1NVT");
    setSym(nvt, "Author", "someone\twith a tab");
    setInt(nvt, "Year", 2015);
    setFloat(nvt, "Rate", 44100.5f);
    setSym(nvt, "Vost.Hidden", "not written");
    add(c, nvt, "table");
    VostTrackSt* plain = vostTrack_createEmpty(4, 1, 1, 0, 1, 0);
    appendElement(plain, 0.0, {1});
    add(c, plain);
}

// Types the file declares: an unknown frame of an unknown matrix with
// column names (some missing, some repeated), and a predefined frame that
// takes a component of its own.
void fileTypes(VostContainerSt* c)
{
    VostTrackSt* x = sdifTrack(1, 4, "XFRM", "XMAT", 3);
    setSym(x, "SDIF.MatrixName", "my matrix");
    appendElement(x, 1.0, {1, 2, 3, 4});
    appendElement(x, 2.0, {5, 6, 7, 8});
    const int index = vostContainer_addTrack(c, 0, x, vostSymId("x"));
    const char* names[] = {"a", nullptr, "a", "b c"};
    vostContainer_setTrackNumMxColNames(c, index, 4);
    for (int k = 0; k < 4; ++k)
        vostContainer_setTrackMxColName(c, index, k, names[k] != nullptr ? vostSymId(names[k]) : nullptr);
    VostTrackSt* trc = sdifTrack(1, 4, "1TRC", "1TRC", 4);
    appendElement(trc, 1.0, {1, 100, 0.5f, 0});
    add(c, trc);
    VostTrackSt* extra = sdifTrack(2, 2, "1TRC", "XEXT", 4);
    setSym(extra, "SDIF.MatrixName", "Extra");
    appendElement(extra, 1.0, {1, 2, 3, 4});
    add(c, extra);
    VostTrackSt* other = sdifTrack(1, 1, "1TRC", "XOTH", 4);
    appendElement(other, 1.5, {7});
    add(c, other);
    // A track without values that names its matrix writes matrices of none.
    VostTrackSt* none = sdifTrack(0, 0, "XFRM", "XNON", 3);
    appendElement(none, 1.0, {});
    add(c, none);
    VostTrackSt* big = sdifTrack(1, 1, "1TRC", "1TRC", 0);
    VostValSt v{};
    v.type = VostValSymbol;
    v.value.s = vostSymId("4000000000");
    vostTrack_setInfo(big, vostSymId("SDIF.StreamId"), &v);
    appendElement(big, 0.5, {3});
    add(c, big);
}

// Row counts per element, equal times within a track, and a sampled track.
void rowsAndTimes(VostContainerSt* c)
{
    VostTrackSt* var = sdifTrack(3, 2, "1HRM", "1HRM", 2, 0, 1);
    appendElement(var, 0.0, {1, 2, 3, 4, 5, 6}, 3);
    appendElement(var, 0.0, {7, 8}, 1);
    appendElement(var, 5.0, {9, 10, 11, 12}, 2);
    appendElement(var, 5.0, {}, 0);
    add(c, var, "var");
    VostTrackSt* sampled = vostTrack_createEmpty(8, 1, 2, 0, 0, 0);
    setInt(sampled, "SDIF.StreamId", 5);
    setSym(sampled, "SDIF.FrameSignature", "1STF");
    setSym(sampled, "SDIF.MatrixSignature", "1STF");
    vostTrack_setSampleRate(sampled, 100.0);
    vostTrack_setSampleOffset(sampled, 3.0);
    for (int e = 0; e < 4; ++e)
        appendElement(sampled, 0.0, {static_cast<float>(e), static_cast<float>(-e)});
    add(c, sampled, "sampled");
    VostTrackSt* empty = sdifTrack(1, 1, "1HRM", "1GAI", 2);
    add(c, empty);
}

// Times in ms that seconds do not carry back (2007, and the double below
// 2008), among times that they do, of a track of values and labels and of a
// track of times alone.
void uncarriedTimes(VostContainerSt* c)
{
    VostTrackSt* values = sdifTrack(1, 2, "1FQ0", "1FQ0", 1, VostNonNumLabel);
    VostTrackSt* times = sdifTrack(0, 0, "1MRK", "", 2);
    for (const double t : {0.0, 2007.0, std::nextafter(2008.0, 0.0), 2008.0, 2008.0, 3000.0})
    {
        appendElement(values, t, {static_cast<float>(t), 1.f}, -1, t == 2008.0 ? "" : "mark");
        appendElement(times, t, {});
    }
    add(c, values, "values");
    add(c, times, "times");
}

// n tracks, each a stream of its own (every third without a number), at
// times that interleave.
void manyStreams(VostContainerSt* c, int n)
{
    for (int i = 0; i < n; ++i)
    {
        VostTrackSt* t = sdifTrack(1, 1, i % 2 == 0 ? "1TRC" : "1FQ0", i % 2 == 0 ? "1TRC" : "1FQ0",
                                   i % 3 == 0 ? -2 : i);
        appendElement(t, (n - i) % 7, {static_cast<float>(i)});
        appendElement(t, 7.0 + i % 5, {static_cast<float>(-i)});
        add(c, t);
    }
}

// n tracks on one stream and frame, each a matrix kind of its own: at one
// time (one frame of n matrices) or each at its own (n frames).
void oneStreamOfManyMatrices(VostContainerSt* c, int n, bool oneTime)
{
    for (int i = 0; i < n; ++i)
    {
        VostTrackSt* t = sdifTrack(1, 2, "XFRM", numberedSignature(i).c_str(), 1);
        if (i % 4 == 1)
            setSym(t, "SDIF.MatrixName", ("part" + std::to_string(i % 8)).c_str());
        appendElement(t, oneTime ? 0.0 : n - i, {static_cast<float>(i), 1});
        add(c, t);
    }
}

// Two buffers of named tracks, with buffer names and information.
void twoBuffers(VostContainerSt* c)
{
    VostTrackSt* a = vostTrack_createEmpty(8, 2, 2, 0, 1, 1);
    appendElement(a, 0.0, {1, 2, 3, 4}, 2);
    appendElement(a, 3.0, {5, 6}, 1);
    const int ia = vostContainer_addTrack(c, 0, a, vostSymId("a"));
    vostContainer_setTrackNumMxColNames(c, ia, 2);
    vostContainer_setTrackMxColName(c, ia, 0, vostSymId("left"));
    VostTrackSt* l = vostTrack_createEmpty(8, 0, 0, VostNonNumLabel, 1, 0);
    appendElement(l, 1.0, {}, -1, "one");
    appendElement(l, 2.0, {}, -1, "");
    setSym(l, "note", "label\ntrack");
    vostContainer_addTrack(c, 0, l, vostSymId("labels"));
    VostTrackSt* s = vostTrack_createEmpty(8, 1, 1, 0, 0, 0);
    appendElement(s, 0.0, {4});
    vostContainer_addTrack(c, 0, s, nullptr);
    vostContainer_setNumBuffers(c, 2);
    vostContainer_setBufferName(c, 0, vostSymId("first"));
    VostValSt gain{};
    gain.type = VostValFloat;
    gain.value.f = 0.5f;
    vostContainer_setBufferInfo(c, 1, vostSymId("gain"), &gain);
    appendElement(vostContainer_getTrackByIndex(c, 1, 0), 7.0, {9, 9, 9, 9}, 2);
}

struct Case
{
    const char* what;
    std::function<void(VostContainerSt*)> make;
    Digest sdif;      // vostContainer_exportSDIF of everything
    Digest container; // vostContainer_export of everything
};
} // namespace

TEST(ContainerSdifExport, FilesStayTheSameByteForByte)
{
    // The digests of what the writers put out before their look-ups were
    // indexed: the same files, byte for byte.
    const Case cases[] = {
        // The container file of 5,200 bytes before any reader took the
        // second of its two marks at 2 ms: that frame a step of a double
        // later, the mark's exact time after the data frames (their types
        // and one frame of 48 bytes); of 5,320 before its table's text with
        // a tab was also written as it is (40 bytes).
        {"shared frames", sharedFrames, {784, 0xc727147fbe5cc750}, {5360, 0x64f1289c7f10e185}},
        {"file types", fileTypes, {592, 0xfe15e2a995dc0696}, {2888, 0xc7f7c249b98caa68}},
        {"rows and times", rowsAndTimes, {496, 0x4a2c78b0f746c67f}, {1872, 0x96e2e1aafa5c9d19}},
        {"300 streams", [](VostContainerSt* c) { manyStreams(c, 300); }, {19408, 0xd16e24dc9aaee85f},
         {144944, 0x48d3c2fbbf3dcf66}},
        {"one frame of 300 matrices", [](VostContainerSt* c) { oneStreamOfManyMatrices(c, 300, true); },
         {23448, 0xc596ecc0ecf9abdf}, {133040, 0x5c95a79e226b82a4}},
        {"300 frames of a matrix each", [](VostContainerSt* c) { oneStreamOfManyMatrices(c, 300, false); },
         {30624, 0x70df3d720e6184c2}, {135296, 0x56dee86b404e949b}},
        // No track of an SDIF identity: no SDIF file. The container file of
        // 2,632 bytes before its text with a line feed was also written as
        // it is.
        {"two buffers", twoBuffers, {0, 0}, {2688, 0x14af43804b28e726}},
        // The container file of 1,568 bytes before its exact times: their
        // types and, after the data frames, one frame of them for each
        // track. The SDIF export's file is as it was.
        {"times seconds do not carry", uncarriedTimes, {448, 0x1866b98407d3e08c}, {1792, 0x1acf9c364e7757cc}},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        ScopedContainer c;
        k.make(c.get());
        const std::string sdif = dir.path("export.sdif"), container = dir.path("container.sdif");
        const int sdifResult = vostContainer_exportSDIF(c.get(), -1, -1, sdif.c_str());
        const Digest written = sdifResult == 0 ? digestOf(readBytes(sdif)) : Digest{0, 0};
        EXPECT_EQ(written, k.sdif) << k.what;
        ASSERT_EQ(vostContainer_export(c.get(), -1, -1, container.c_str()), 0) << k.what;
        EXPECT_EQ(digestOf(readBytes(container)), k.container) << k.what;
    }
}

TEST(ContainerSdifExport, TextValuesAreWrittenWhole)
{
    // Every character of a text of the information, through each writer,
    // reads back: a value cut short would be data lost with success.
    enum Route
    {
        TableTrackExported,    // a name-value-table track, SDIF export
        FileTableReexported,   // a 1NVT of a file, imported and exported
        TrackInfoInContainer,  // a track's information, container file
        BufferInfoInContainer, // a buffer's information, container file
    };
    struct Case
    {
        const char* what;
        Route route;
    };
    const Case routes[] = {{"table track exported", TableTrackExported},
                           {"file table imported and exported", FileTableReexported},
                           {"track information in the container file", TrackInfoInContainer},
                           {"buffer information in the container file", BufferInfoInContainer}};
    for (const size_t length : {size_t{255}, size_t{256}, size_t{1000}, size_t{70000}})
        for (const Case& k : routes)
        {
            std::string text;
            for (size_t i = 0; i < length; ++i)
                text.push_back(static_cast<char>('a' + i % 26));
            const std::string what = std::string(k.what) + ", " + std::to_string(length) + " characters";
            TempDir dir;
            ScopedContainer c;
            const std::string out = dir.path("out.sdif");
            VostTrackSt* data = sdifTrack(1, 1, "1TRC", "1TRC", 0);
            appendElement(data, 0.0, {1});
            add(c.get(), data, "data");
            if (k.route == FileTableReexported)
            {
                const std::string in = dir.path("in.sdif");
                ASSERT_TRUE(writeSdif(in, {{"1TRC", 0, 0.0, {{"1TRC", 1, 1, {1.f}, ""}}}},
                                      {TableIn{{{"Comment", text}}}}))
                    << what;
                ASSERT_EQ(vostContainer_importSDIF(c.get(), -1, -1, in.c_str(), nullptr, nullptr, 0), 0) << what;
            }
            else if (k.route == TableTrackExported || k.route == TrackInfoInContainer)
            {
                VostTrackSt* nvt = vostTrack_createEmpty(0, 0, 0, 0, 0, 0);
                setSym(nvt, "SDIF.FrameSignature", "1NVT");
                setSym(nvt, "Comment", text.c_str());
                add(c.get(), nvt, "table");
            }
            else
            {
                VostValSt v{};
                v.type = VostValSymbol;
                v.value.s = vostSymId(text.c_str());
                vostContainer_setBufferInfo(c.get(), 0, vostSymId("Comment"), &v);
            }
            const bool containerFile = k.route == TrackInfoInContainer || k.route == BufferInfoInContainer;
            ASSERT_EQ(containerFile ? vostContainer_export(c.get(), -1, -1, out.c_str())
                                    : vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()),
                      0)
                << what;
            ScopedContainer back;
            ASSERT_EQ(containerFile ? vostContainer_import(back.get(), -1, -1, out.c_str(), nullptr, 0)
                                    : vostContainer_importSDIF(back.get(), -1, -1, out.c_str(), nullptr, nullptr, 0),
                      0)
                << what;
            const char* read = nullptr;
            if (k.route == BufferInfoInContainer)
                vostContainer_getBufferInfoSymbol(back.get(), vostSymId("Comment"), &read, 0);
            else
                for (int t = 0; t < back->numTracks && read == nullptr; ++t)
                    vostTrack_getInfoSymbol(vostContainer_getTrackByIndex(back.get(), 0, t), vostSymId("Comment"),
                                            &read);
            ASSERT_NE(read, nullptr) << what;
            EXPECT_EQ(std::strlen(read), length) << what;
            EXPECT_EQ(read, text) << what;
        }
}

TEST(ContainerSdifExport, EachTrackAndFrameCostsAFewVisits)
{
    // Finding a track's stream, checking its matrix against the stream's,
    // numbering streams and gathering each frame's members cost a few visits
    // of stream entries and members, however many came before.
    constexpr int n = 5000;
    struct Case
    {
        const char* what;
        std::function<void(VostContainerSt*)> make;
        size_t frames;
    };
    const Case cases[] = {
        {"one-frame streams, half of them without a number",
         [](VostContainerSt* c)
         {
             for (int i = 0; i < n; ++i)
             {
                 const std::string own = numberedSignature(i);
                 VostTrackSt* t = i % 2 == 0 ? sdifTrack(1, 1, "1TRC", "1TRC", i / 2)
                                             : sdifTrack(1, 1, own.c_str(), own.c_str());
                 appendElement(t, i, {1});
                 add(c, t);
             }
         },
         n},
        {"one frame of a matrix of each track", [](VostContainerSt* c) { oneStreamOfManyMatrices(c, n, true); }, 1},
        {"a frame of a matrix for each track", [](VostContainerSt* c) { oneStreamOfManyMatrices(c, n, false); }, n},
    };
    for (const Case& k : cases)
    {
        TempDir dir;
        ScopedContainer c;
        k.make(c.get());
        const std::string out = dir.path("out.sdif");
        const uint64_t before = vostSdifVisits();
        ASSERT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, out.c_str()), 0) << k.what;
        EXPECT_LE(vostSdifVisits() - before, uint64_t{8} * n) << k.what;
        std::istringstream frames(listFrames(out));
        size_t written = 0;
        for (std::string line; std::getline(frames, line);)
            written += line.compare(0, 2, "F ") == 0 ? 1u : 0u;
        EXPECT_EQ(written, k.frames) << k.what;
    }
}

TEST(ContainerSdifExport, TracksOfNoElementWriteNoFile)
{
    // A time-tagged track without elements was written as a file of no frame
    // (answer 0), whose import found nothing to take (-7). Tracks that write
    // no frame and no name-value table write no file: -7, the target as it
    // was, said in one line (it was said in none). Beside a track of
    // elements, the empty one is left out of the file.
    struct Case
    {
        const char* what;
        std::function<void(VostContainerSt*)> make;
        int expected;
        int imported; // tracks the file imports as
    };
    const Case cases[] = {
        {"a track of values without elements", [](VostContainerSt* c) { add(c, sdifTrack(1, 2, "1TRC", "1TRC", 1)); },
         -7, 0},
        {"tracks of labels and of times without elements",
         [](VostContainerSt* c)
         {
             add(c, sdifTrack(0, 0, "1MRK", "1LAB", 1, VostNonNumLabel));
             add(c, sdifTrack(0, 0, "1MRK", "", 2));
         },
         -7, 0},
        {"a track without elements beside one with an element",
         [](VostContainerSt* c)
         {
             add(c, sdifTrack(1, 2, "1TRC", "1TRC", 1));
             VostTrackSt* other = sdifTrack(1, 1, "1FQ0", "1FQ0", 2);
             appendElement(other, 5.0, {3.f});
             add(c, other);
         },
         0, 1},
        {"a container of no track", [](VostContainerSt*) {}, -7, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        TempDir dir;
        ScopedContainer c;
        k.make(c.get());
        const std::string path = dir.path("empty.sdif");
        writeBytes(path, "kept");
        const SaidLines said;
        ASSERT_EQ(vostContainer_exportSDIF(c.get(), -1, -1, path.c_str()), k.expected);
        const std::string nothing = "Vost SDIF error: writing " + path +
                                    ": nothing to write: no element and no name-value table: no file was written\n";
        EXPECT_EQ(said.text(), k.expected != 0 ? nothing : "");
        if (k.expected != 0)
        {
            EXPECT_EQ(readBytes(path), "kept");
            EXPECT_EQ(dir.entries(), 1);
            continue;
        }
        ScopedContainer back;
        ASSERT_EQ(vostContainer_importSDIF(back.get(), -1, -1, path.c_str(), nullptr, nullptr, 0), 0);
        EXPECT_EQ(back->numTracks, k.imported);
    }
}

TEST(ContainerSdifExport, ARefusalIsSaidWholeUnderALongPath)
{
    // The writers' refusals were formatted into 1024 bytes: under a path of
    // some 1,300 the reason and "no file was written" were cut off.
    TempDir dir;
    const std::string folder = dir.deepFolder();
    ASSERT_FALSE(folder.empty());
    ScopedContainer c;
    VostTrackSt* track = sdifTrack(1, 1, "1FQ0", "1FQ0", 1);
    appendElement(track, 5.0, {1.f});
    appendElement(track, 3.0, {2.f});
    add(c.get(), track);
    struct Writer
    {
        const char* name;
        std::function<int(const char*)> write;
        const char* said;
    };
    const Writer writers[] = {
        {"the SDIF export", [&c](const char* p) { return vostContainer_exportSDIF(c.get(), -1, -1, p); }, "Vost SDIF"},
        {"the container file", [&c](const char* p) { return vostContainer_export(c.get(), -1, -1, p); },
         "Vost container"},
    };
    for (const Writer& w : writers)
    {
        SCOPED_TRACE(w.name);
        const std::string path = folder + "/back.sdif";
        const SaidLines said;
        EXPECT_EQ(w.write(path.c_str()), -9);
        EXPECT_EQ(said.text(), std::string(w.said) + " error: writing " + path +
                                   ": track 0 of buffer 0 has an element at 3 ms after one at 5 ms: its times go "
                                   "back: no file was written\n");
        EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
}
