/*
 * Checks the drivers that walk an SDIF file: the callback reader, the simple data-only reader, the
 * query that gathers a tree of counts, and the row-by-row calls beneath them. Input is built piece
 * by piece with Encoder, written to temporary paths and read back. The callbacks share a struct
 * passed as user data, which dictates what they return and logs what arrives. Returned byte counts
 * are compared with sizes worked out from the layout. Some tests watch cost as well as results,
 * through counters of hash probes and allocations.
 */
#include "sdif_test_support.h"

#include <gtest/gtest.h>

namespace
{
// Script and log in one: the result fields decide what the callbacks return, while calls and
// values record what they were given. With the defaults everything is read.
struct Trace
{
    std::vector<std::string> calls;
    int openResult = 1;
    int frameResult = 1;
    int matrixResult = 1;
    // Counts entries in calls, not data callbacks: 4 stops at the data of the first matrix, after
    // open, frame and matrix have been logged. -1 does not match any count.
    int stopAfterData = -1;
    std::vector<float> values;
};

int onOpen(SdifFileSt*, void* data)
{
    auto* t = static_cast<Trace*>(data);
    t->calls.push_back("open");
    return t->openResult;
}
int onFrame(SdifFileSt* file, void* data)
{
    auto* t = static_cast<Trace*>(data);
    t->calls.push_back(std::string("frame ") +
                       SdifSignatureToString(SdifFCurrFrameSignature(file)) + " " +
                       std::to_string(SdifFCurrID(file)));
    return t->frameResult;
}
int onMatrix(SdifFileSt*, int index, void* data)
{
    auto* t = static_cast<Trace*>(data);
    t->calls.push_back("matrix " + std::to_string(index));
    return t->matrixResult;
}
int onData(SdifFileSt* file, int index, void* data)
{
    auto* t = static_cast<Trace*>(data);
    t->calls.push_back("data " + std::to_string(index));
    const SdifMatrixDataSt* m = SdifFCurrMatrixData(file);
    // Rows and columns count from 1, so this is the first value of the matrix.
    t->values.push_back(static_cast<float>(SdifMatrixDataGetValue(m, 1, 1)));
    // The call has been logged above and so counts itself. Returning 0 ends the whole reading, not
    // just this matrix.
    return static_cast<int>(t->calls.size()) == t->stopAfterData ? 0 : 1;
}
void onClose(SdifFileSt*, void* data)
{
    static_cast<Trace*>(data)->calls.push_back("close");
}

size_t readTrace(const char* name, Trace& t)
{
    return SdifReadFile(name, onOpen, onFrame, onMatrix, onData, onClose, &t);
}

// Two frames; the first holds two matrices.
std::string twoFrames()
{
    Encoder e;
    // The frame size leaves out the signature and the size field: 16 for time, stream ID and
    // matrix count, then 24 for each matrix, made of a 16-byte header, a 4-byte value and 4 bytes
    // of padding up to a multiple of 8.
    e.header().frame("1ENV", 16 + 24 + 24, 0.5, 1, 2);
    e.matrix("1ENV", 0x0004, 1, 1).f32(1).zeros(4);
    e.matrix("1GAI", 0x0004, 1, 1).f32(2).zeros(4);
    e.floatFrame("1FQ0", "1FQ0", 1.5, 2, {3});
    return e.bytes;
}
} // namespace

TEST(SdifRead, CallbackOrderAndResults)
{
    startLibrary();
    TempPath path(twoFrames());
    const size_t all = path.read().size();
    // The byte count shows how far the reader got. Refusing at open gives 20, the 16-byte general
    // header plus the first frame's signature, which has been read by then. Refusing a frame or a
    // matrix still consumes its bytes, so the full size comes back. Stopping at the first data
    // gives 16 + 4 + 20 + 24 = 64: the rest of the frame header and one matrix with its padding
    // are included. The close callback runs in each case.
    struct Case
    {
        const char* what;
        int open, frame, matrix, stopAfter;
        std::vector<std::string> calls;
        size_t bytes;
    } cases[] = {
        {"all",
         1,
         1,
         1,
         -1,
         {"open", "frame 1ENV 1", "matrix 0", "data 0", "matrix 1", "data 1", "frame 1FQ0 2",
          "matrix 0", "data 0", "close"},
         all},
        {"open says no", 0, 1, 1, -1, {"open", "close"}, 20},
        {"frames skipped", 1, 0, 1, -1, {"open", "frame 1ENV 1", "frame 1FQ0 2", "close"}, all},
        {"matrices skipped",
         1,
         1,
         0,
         -1,
         {"open", "frame 1ENV 1", "matrix 0", "matrix 1", "frame 1FQ0 2", "matrix 0", "close"},
         all},
        {"stop on the first matrix",
         1,
         1,
         1,
         4,
         {"open", "frame 1ENV 1", "matrix 0", "data 0", "close"},
         16 + 4 + 20 + 24},
    };
    for (const Case& c : cases)
    {
        Trace t;
        t.openResult = c.open;
        t.frameResult = c.frame;
        t.matrixResult = c.matrix;
        t.stopAfterData = c.stopAfter;
        EXPECT_EQ(readTrace(path.c_str(), t), c.bytes) << c.what;
        EXPECT_EQ(t.calls, c.calls) << c.what;
    }
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifRead, FileWithoutFramesAndSimpleReader)
{
    startLibrary();
    TempPath empty(Encoder().header().bytes);
    Trace t;
    // No frame follows, so only the general header counts; open and close are called all the same.
    EXPECT_EQ(readTrace(empty.c_str(), t), 16u);
    EXPECT_EQ(t.calls, (std::vector<std::string>{"open", "close"}));

    TempPath path(twoFrames());
    Trace simple;
    EXPECT_EQ(SdifReadSimple(path.c_str(), onData, &simple), path.read().size());
    EXPECT_EQ(simple.values, (std::vector<float>{1, 2, 3}));
}

TEST(SdifRead, SelectionsPickFramesAndMatrices)
{
    startLibrary();
    TempPath path(twoFrames());
    // Each selection picks by one thing: #2 by stream, /1GAI by matrix signature, @1-2 by time,
    // which takes in 1.5 but not 0.5, and 1ENV by frame signature, so both matrices of that frame
    // come through.
    struct Case
    {
        std::string selection;
        std::vector<float> values;
    } cases[] = {
        {"::#2", {3}}, {"::/1GAI", {2}}, {"::@1-2", {3}}, {"::1ENV", {1, 2}}, {"", {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        Trace t;
        SdifReadSimple((path.path() + c.selection).c_str(), onData, &t);
        EXPECT_EQ(t.values, c.values) << c.selection;
    }
    // An exact path takes the text after "::" as part of the name.
    Trace t;
    // No file has that longer name, so the result is 0.
    EXPECT_EQ(SdifReadSimplePath((path.path() + "::#2").c_str(), onData, &t), 0u);
    // A null callback counts as consent: the reading goes on and reaches the end of the file.
    EXPECT_EQ(SdifReadFilePath(path.c_str(), nullptr, nullptr, nullptr, onData, nullptr, &t),
              path.read().size());
}

TEST(SdifRead, EmptyMatrixNotSelectedDoesNotEndTheReading)
{
    // Three frames, each an empty 1GAI matrix before a 1ENV value; 1GAI is
    // left out by the selection or by the matrix callback.
    startLibrary();
    // With zero rows, zero columns or both there are no values, so the matrix is a bare 16-byte
    // header with neither data nor padding behind it.
    struct Shape
    {
        uint32_t rows;
        uint32_t columns;
        uint32_t type;
    } shapes[] = {{0, 4, 0x0004}, {3, 0, 0x0008}, {0, 0, 0x0301}, {0, 2, 0x0108}};
    for (const Shape& shape : shapes)
        for (bool unknownSize : {false, true})
        {
            Encoder e;
            e.header();
            for (int f = 0; f < 3; ++f)
            {
                // The known size adds 16 for the rest of the frame header, 16 for the bare 1GAI
                // header and 24 for the 1ENV matrix. When it is unknown, the end of the frame
                // follows only from going through its matrices.
                e.frame("1ENV", unknownSize ? 0xFFFFFFFFu : 16 + 16 + 24, f, 1, 2);
                e.matrix("1GAI", shape.type, shape.rows, shape.columns);
                e.matrix("1ENV", 0x0004, 1, 1).f32(static_cast<float>(f + 1)).zeros(4);
            }
            TempPath path(e.bytes);
            const std::string label = std::to_string(shape.rows) + "x" + std::to_string(shape.columns) +
                                      (unknownSize ? " of a frame of unknown size" : "");
            Trace selected;
            EXPECT_EQ(SdifReadSimple((path.path() + "::/1ENV").c_str(), onData, &selected), e.bytes.size())
                << label;
            EXPECT_EQ(selected.values, (std::vector<float>{1, 2, 3})) << label;
            Trace skipped;
            // Refuses by callback what the selection above left out, so both ways of skipping meet
            // the empty matrix.
            auto skipGain = [](SdifFileSt* file, int, void*)
            { return SdifFCurrMatrixSignature(file) == sig("1GAI") ? 0 : 1; };
            EXPECT_EQ(SdifReadFilePath(path.c_str(), nullptr, nullptr, skipGain, onData, nullptr, &skipped),
                      e.bytes.size())
                << label;
            EXPECT_EQ(skipped.values, (std::vector<float>{1, 2, 3})) << label;
            SdifQueryTreeSt* tree = SdifCreateQueryTree(0);
            EXPECT_EQ(SdifQuery((path.path() + "::/1ENV").c_str(), nullptr, tree), e.bytes.size()) << label;
            // One node for the frames and one for the selected matrix; the 1GAI left out gets
            // none.
            ASSERT_EQ(tree->NbNodes, 2) << label;
            EXPECT_EQ(tree->Nodes[1].Count, 3) << label;
            SdifFreeQueryTree(tree);
        }
}

// The tree keeps one node for each distinct signature, parent and stream. A frame node has parent
// -1 and its stream ID; a matrix node has the index of its frame node as parent and stream -1.
// Nodes are numbered in order of first sight, so stream 0 gives nodes 0 and 1, and stream 1 gives
// nodes 2 and 3.
TEST(SdifRead, QueryCountsStreamsFramesAndMatrices)
{
    startLibrary();
    Encoder e;
    e.header();
    for (int i = 0; i < 10; ++i)
        e.floatFrame("1FQ0", "1FQ0", i, 0, {1, 2, 3, 4});
    for (int i = 0; i < 5; ++i)
        e.floatFrame("1FQ0", "1FQ0", 10 + i, 1, {1, 2, 3, 4});
    TempPath path(e.bytes);
    SdifQueryTreeSt* tree = SdifCreateQueryTree(0);
    EXPECT_EQ(SdifQuery(path.c_str(), nullptr, tree), e.bytes.size());
    ASSERT_EQ(tree->NbNodes, 4);
    EXPECT_EQ(tree->NbMatrixNodes, 2);
    // The tree was created with a capacity of 0, which stands for this default.
    EXPECT_EQ(tree->NodeCapacity, 1024);
    const int parents[] = {-1, 0, -1, 2};
    const int counts[] = {10, 10, 5, 5};
    const int streams[] = {0, -1, 1, -1};
    for (int i = 0; i < 4; ++i)
    {
        const SdifQueryTreeNodeSt& n = tree->Nodes[i];
        EXPECT_EQ(n.Signature, sig("1FQ0"));
        EXPECT_EQ(n.Parent, parents[i]);
        EXPECT_EQ(n.Count, counts[i]);
        EXPECT_EQ(n.StreamID, streams[i]);
    }
    EXPECT_EQ(tree->Nodes[1].RowsMin, 1);
    EXPECT_EQ(tree->Nodes[1].RowsMax, 1);
    EXPECT_EQ(tree->Nodes[3].ColsMin, 4);
    EXPECT_EQ(tree->Nodes[3].ColsMax, 4);
    // Stream 0 covers times 0 to 9 and stream 1 goes on from 10 to 14; the range of the tree spans
    // both.
    EXPECT_EQ(tree->Nodes[0].TimeMax, 9);
    EXPECT_EQ(tree->StartTime, 0);
    EXPECT_EQ(tree->EndTime, 14);
    // An emptied tree can be filled again: numbering restarts at 0, a repeated key returns its
    // node, and another parent and stream make a new one.
    SdifInitQueryTree(tree);
    EXPECT_EQ(tree->NbNodes, 0);
    EXPECT_EQ(GetSigIndex(tree, sig("1PIC"), -1, 5), 0);
    EXPECT_EQ(GetSigIndex(tree, sig("1PIC"), -1, 5), 0);
    EXPECT_EQ(GetSigIndex(tree, sig("1PIC"), 0, -1), 1);
    SdifFreeQueryTree(tree);
}

// Node numbers must hold while the tree grows, so the second round looks up what the first one
// added and expects the same indexes.
TEST(SdifRead, ManyStreamsKeepNodeOrder)
{
    SdifQueryTreeSt* tree = SdifCreateQueryTree(16);
    for (int round = 0; round < 2; ++round)
        for (int s = 0; s < 5000; ++s)
            EXPECT_EQ(GetSigIndex(tree, sig("1TRC"), -1, s), s);
    EXPECT_EQ(tree->NbNodes, 5000);
    // Room grows by 1024 at a time: 16 + 4 * 1024 = 4112 is too little for 5000 nodes, and one
    // more step gives 5136.
    EXPECT_EQ(tree->NodeCapacity, 16 + 5 * 1024);
    SdifFreeQueryTree(tree);
}

namespace
{
// The slot of 8,192 that a fixed hash of a query node's key gave.
uint32_t fixedSlot(SdifSignature signature, int parent, int streamID)
{
    // Multiplication binds before the exclusive or, so each further field is mixed into a state
    // that is already multiplied. A parent or stream of -1 enters as 0xFFFFFFFF.
    uint64_t h = signature;
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(parent);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(streamID);
    h *= 0x9E3779B97F4A7C15ull;
    // The upper half of the product depends on more of the input bits than the lower half; the
    // mask keeps 13 of them.
    return static_cast<uint32_t>(h >> 32) & 8191u;
}

// The first `count` values from 1 upward whose key falls into one fixed slot,
// as a file can be made to hold them (a search of some 8,192 values each).
template <typename Slot> std::vector<uint32_t> oneFixedSlot(uint32_t count, Slot slot)
{
    std::vector<uint32_t> out;
    // Zero sets the slot but is not among the results. For stream numbers it is also the key of
    // node 0 in the test below, so that node shares the slot with the rest.
    const uint32_t target = slot(0);
    for (uint32_t v = 1; out.size() < count; ++v)
        if (slot(v) == target)
            out.push_back(v);
    return out;
}
} // namespace

TEST(SdifRead, QueryNodesOfChosenKeysCostAFewProbesEach)
{
    // Stream numbers and matrix signatures are the file's to choose: nodes
    // whose keys a fixed hash sends to one slot are still found in a few steps.
    constexpr uint32_t n = 4000;
    struct Case
    {
        const char* what;
        std::vector<uint32_t> keys;
        bool streams;
    };
    // Numbers apart only above the bits of any slot mask the tree takes
    // (2^14 slots for these nodes): a slot taken from the numbers as they are
    // would be the same for all.
    const auto apartAboveTheMask = []
    {
        std::vector<uint32_t> keys;
        // The values run up to 4000 << 18, which still fits a positive int. Their low 18 bits are
        // zero, so a mask of 14 bits leaves 0 for each of them.
        for (uint32_t i = 1; i <= n; ++i)
            keys.push_back(i << 18);
        return keys;
    };
    const Case cases[] = {
        {"frames of chosen stream numbers",
         oneFixedSlot(n, [](uint32_t v) { return fixedSlot(sig("1TRC"), -1, static_cast<int>(v)); }), true},
        {"matrices of chosen signatures in one frame",
         oneFixedSlot(n, [](uint32_t v) { return fixedSlot(v, 0, -1); }), false},
        {"frames of stream numbers apart only above the slot mask", apartAboveTheMask(), true},
        {"matrices of signatures apart only above the slot mask", apartAboveTheMask(), false},
    };
    for (const Case& c : cases)
    {
        SdifQueryTreeSt* tree = SdifCreateQueryTree(0);
        // Node 0 has to come first: the matrix cases name it as their parent, and because of it
        // key i gets index i + 1.
        ASSERT_EQ(GetSigIndex(tree, sig("1TRC"), -1, 0), 0);
        // The probe counter runs on across trees, so only the difference from here on is judged.
        const uint64_t before = SdifHashProbeCount();
        // The first round adds the nodes and the second finds them again, so both ways through the
        // hash are counted.
        for (int round = 0; round < 2; ++round)
            for (uint32_t i = 0; i < n; ++i)
            {
                const uint32_t k = c.keys[i];
                const int node = c.streams ? GetSigIndex(tree, sig("1TRC"), -1, static_cast<int>(k))
                                           : GetSigIndex(tree, k, 0, -1);
                ASSERT_EQ(node, static_cast<int>(i) + 1) << c.what;
            }
        // The two rounds make 8,000 lookups, so this allows 8 probes for each, 64,000 in all. With
        // the keys in one slot, the first round alone would need about 4000 * 4000 / 2, or 8
        // million.
        EXPECT_LE(SdifHashProbeCount() - before, uint64_t{16} * n) << c.what;
        EXPECT_EQ(tree->NbNodes, static_cast<int>(n) + 1) << c.what;
        SdifFreeQueryTree(tree);
    }
}

TEST(SdifRead, NameDefinedTwiceFailsEveryDriver)
{
    startLibrary();
    Encoder e;
    e.header().frame("1NVT", 16 + 16 + 16, kSdifASCIIChunkTime, kSdifNVTStreamID, 1);
    // The length 9 takes in the terminating zero of the literal, which a plain conversion to
    // string would drop. Seven more zeros fill it up to 16, the last part of the frame size above.
    e.matrix("1NVT", 0x0301, 9, 1).raw(std::string("a\t1\na\t2\n", 9)).zeros(7);
    e.floatFrame("1FQ0", "1FQ0", 0, 0, {1});
    TempPath path(e.bytes);
    Trace t;
    EXPECT_EQ(readTrace(path.c_str(), t), 0u);
    // The name tables are read before the open callback, so a failure there means that neither
    // open nor close is called.
    EXPECT_TRUE(t.calls.empty());
    EXPECT_EQ(SdifReadSimple(path.c_str(), onData, &t), 0u);
    SdifQueryTreeSt* tree = SdifCreateQueryTree(4);
    EXPECT_EQ(SdifQuery(path.c_str(), nullptr, tree), 0u);
    SdifFreeQueryTree(tree);
    // One report for each of the three drivers, collected before the missing file below is tried.
    EXPECT_EQ(recorder::codes(),
              (std::vector<int>{eSdifReDefined, eSdifReDefined, eSdifReDefined}));
    EXPECT_EQ(SdifReadSimple("/nonexistent/file.sdif", onData, &t), 0u);
}

TEST(SdifRead, EndAtFrameBoundaryIsCleanTruncationIsNot)
{
    startLibrary();
    const std::string whole = twoFrames();
    TempPath clean(whole);
    Trace t;
    EXPECT_EQ(readTrace(clean.c_str(), t), whole.size());
    EXPECT_TRUE(recorder::reports().empty());
    // Cut in the second frame's header, matrix header, values and padding.
    const size_t second = 16 + 72;
    // The second frame starts at 88 and has 24 bytes of frame header, 16 of matrix header, 4 of
    // value and 4 of padding. So 24 + 18 cuts the value in half, and 24 + 21 leaves one byte of
    // the padding.
    for (size_t cut : {second + 10, second + 24 + 8, second + 24 + 18, second + 24 + 21})
    {
        recorder::clear();
        TempPath path(whole.substr(0, cut));
        Trace cutTrace;
        readTrace(path.c_str(), cutTrace);
        EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifEof}) << cut;
        // A reading broken off by an error still ends with the close callback.
        EXPECT_EQ(cutTrace.calls.back(), "close");
    }
}

TEST(SdifRead, NoAllocationPerFrame)
{
    startLibrary();
    // Counts what the library allocates for one simple read and one query of a file with this many
    // frames. Encoding and writing the file come before the first counter reading and stay out of
    // it.
    auto allocationsFor = [](int frames)
    {
        Encoder e;
        e.header();
        // The frames use three streams whatever their number, so the query tree has the same six
        // nodes for 100 frames as for 1000 and cannot make the counts differ.
        for (int i = 0; i < frames; ++i)
            e.floatFrame("1TRC", "1TRC", i, static_cast<uint32_t>(i % 3), {1, 2, 3});
        TempPath path(e.bytes);
        Trace t;
        const uint64_t before = SdifAllocStats().Allocations;
        SdifReadSimplePath(path.c_str(), onData, &t);
        SdifQueryTreeSt* tree = SdifCreateQueryTree(0);
        SdifQueryPath(path.c_str(), nullptr, tree);
        SdifFreeQueryTree(tree);
        EXPECT_EQ(t.values.size(), static_cast<size_t>(frames));
        return SdifAllocStats().Allocations - before;
    };
    EXPECT_EQ(allocationsFor(100), allocationsFor(1000));
}

namespace
{
// Frames of many shapes and value types, long enough that the stream's buffer
// is refilled inside frame headers, matrix headers, values and padding; every
// 50th is longer than a skip read through the buffer.
struct MixedFrames
{
    struct Matrix
    {
        uint32_t type;
        uint32_t rows;
        uint32_t columns;
    };
    std::string bytes;
    std::vector<Matrix> matrices; // one per frame; rows 0 for a frame without matrix

    // Follows from the position alone, so a reader can check a value without a copy of what was
    // written. The range 0 to 99 fits the narrowest type used, one byte, and is exact in a float.
    static int value(size_t frame, uint32_t row, uint32_t column)
    {
        return static_cast<int>((frame * 7 + row * 3 + column) % 100);
    }

    MixedFrames()
    {
        const uint32_t types[] = {0x0004, 0x0008, 0x0102, 0x0104, 0x0201};
        Encoder e;
        e.header();
        // Runs until 700 KiB are reached, so the number of frames is a result; readers take it
        // from the size of matrices.
        for (size_t f = 0; e.bytes.size() < (size_t{700} << 10); ++f)
        {
            // A frame without matrix still gets an entry, because the time of a frame serves as
            // its index into matrices.
            if (f % 11 == 10)
            {
                e.frame("1TRC", 16, static_cast<double>(f), 0, 0);
                matrices.push_back({0x0004, 0, 0});
                continue;
            }
            // Type and columns move in step, rows run through 1 to 9. Frame 2, for example, has
            // type 0x0102 and 3 by 3 values of 2 bytes: 18 bytes of data, 6 of padding and a frame
            // size of 32 + 18 + 6 = 56. The long matrix holds 1200 * 8 = 9600 bytes.
            const Matrix m = f % 50 == 49 ? Matrix{0x0008, 1200, 1}
                                          : Matrix{types[f % 5], static_cast<uint32_t>(1 + f % 9),
                                                   static_cast<uint32_t>(1 + f % 5)};
            // The low byte of the type is the width of one value in bytes.
            const uint32_t width = m.type & 0xFF;
            const size_t data = size_t{m.rows} * m.columns * width;
            const size_t pad = data % 8 ? 8 - data % 8 : 0;
            e.frame("1TRC", static_cast<uint32_t>(32 + data + pad), static_cast<double>(f), 1, 1);
            e.matrix("1TRC", m.type, m.rows, m.columns);
            for (uint32_t r = 0; r < m.rows; ++r)
                for (uint32_t c = 0; c < m.columns; ++c)
                {
                    const int v = value(f, r, c);
                    if (m.type == 0x0004)
                        e.f32(static_cast<float>(v));
                    else if (m.type == 0x0008)
                        e.f64(v);
                    else
                        e.raw(bigEndian(static_cast<uint64_t>(v), static_cast<int>(width)));
                }
            e.zeros(pad);
            matrices.push_back(m);
        }
        bytes = e.bytes;
    }
};

// State of one pass over the mixed frames. Faults are collected as text and not asserted in the
// callbacks, so a single comparison at the end shows them together.
struct MixedRead
{
    const MixedFrames* frames = nullptr;
    bool skipOdd = false;
    bool skipOddFrames = false;
    size_t frame = 0;
    size_t checked = 0;
    std::vector<std::string> faults;
};

int nextMixedFrame(SdifFileSt* file, void* data)
{
    auto* read = static_cast<MixedRead*>(data);
    // The time was written as the number of the frame, so its shape is found again even after
    // frames have been skipped.
    read->frame = static_cast<size_t>(SdifFCurrTime(file));
    return read->skipOddFrames && read->frame % 2 == 1 ? 0 : 1;
}

int mixedMatrix(SdifFileSt*, int, void* data)
{
    auto* read = static_cast<MixedRead*>(data);
    return read->skipOdd && read->frame % 2 == 1 ? 0 : 1;
}

// Every value as written, and the kept position where the stream is.
int checkMixedValues(SdifFileSt* file, int, void* data)
{
    auto* read = static_cast<MixedRead*>(data);
    const MixedFrames::Matrix& m = read->frames->matrices[read->frame];
    if (file->ReadPosition != ftello(file->Stream))
        read->faults.push_back("position at frame " + std::to_string(read->frame));
    for (uint32_t r = 0; r < m.rows; ++r)
        for (uint32_t c = 0; c < m.columns; ++c, ++read->checked)
            if (SdifMatrixDataGetValue(SdifFCurrMatrixData(file), static_cast<int>(r + 1),
                                       static_cast<int>(c + 1)) !=
                MixedFrames::value(read->frame, r, c))
                read->faults.push_back("value in frame " + std::to_string(read->frame));
    return 1;
}
} // namespace

TEST(SdifRead, FramesAcrossTheStreamBufferReadWholeByRowsAndSkipped)
{
    startLibrary();
    const MixedFrames frames;
    TempPath path(frames.bytes);
    size_t cells = 0;
    for (const MixedFrames::Matrix& m : frames.matrices)
        cells += size_t{m.rows} * m.columns;

    struct Case
    {
        std::string name;
        bool byRows;
        bool skipOdd;
        bool skipOddFrames;
    };
    std::vector<Case> cases;
    // Bytes taken from the stream's buffer, or all through fread.
    for (const bool shortcut : {true, false})
        for (const Case& c : {Case{"whole", false, false, false}, Case{"rows", true, false, false},
                              Case{"every second matrix skipped", false, true, false},
                              Case{"every second frame skipped", false, false, true}})
            cases.push_back({c.name + (shortcut ? "" : " (fread alone)"), c.byRows, c.skipOdd,
                             c.skipOddFrames});
    for (size_t k = 0; k < cases.size(); ++k)
    {
        const Case& c = cases[k];
        // The list holds four readings with the shortcut and then the same four without it, so the
        // first half of the indexes switches it on. New cases must keep the two halves equal and
        // in that order.
        const StreamShortcut road(k < cases.size() / 2);
        recorder::clear();
        MixedRead read;
        read.frames = &frames;
        read.skipOdd = c.skipOdd;
        read.skipOddFrames = c.skipOddFrames;
        if (!c.byRows)
        {
            EXPECT_EQ(SdifReadFilePath(path.c_str(), nullptr, nextMixedFrame, mixedMatrix,
                                       checkMixedValues, nullptr, &read),
                      frames.bytes.size())
                << c.name;
        }
        else
        {
            SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifReadFile);
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(SdifFReadGeneralHeader(file), 16u);
            SdifFReadAllASCIIChunks(file);
            // The signature of the coming frame is read ahead, first by the ASCII chunk reader and
            // then at the end of each turn; 0 means that no frame follows.
            while (file->CurrSignature != 0 && SdifFReadFrameHeader(file) != 0)
            {
                read.frame = static_cast<size_t>(SdifFCurrTime(file));
                const MixedFrames::Matrix& m = frames.matrices[read.frame];
                if (SdifFCurrNbMatrix(file) == 1 && SdifFReadMatrixHeader(file) != 0)
                {
                    // Only one row is current at a time, so its values are compared before the
                    // next one is read.
                    for (uint32_t r = 0; r < m.rows && SdifFReadOneRow(file) != 0; ++r)
                        for (uint32_t col = 0; col < m.columns; ++col, ++read.checked)
                            if (SdifFCurrOneRowCol(file, static_cast<int>(col + 1)) !=
                                MixedFrames::value(read.frame, r, col))
                                read.faults.push_back("row value in frame " +
                                                      std::to_string(read.frame));
                    // Reading by rows stops at the last value. The padding is the caller's to
                    // take, or the next signature would be read from inside it; 18 bytes of data,
                    // for instance, leave 6.
                    const size_t data = size_t{m.rows} * m.columns * (m.type & 0xFF);
                    SdifFReadPadding(file, data % 8 ? 8 - data % 8 : 0);
                }
                // Checked before the next signature is read, so a difference belongs to this
                // frame, its padding included.
                if (file->ReadPosition != ftello(file->Stream))
                    read.faults.push_back("position after frame " + std::to_string(read.frame));
                SdifFGetSignature(file, nullptr);
            }
            // The number of the last frame plus one equals the count written, which shows that the
            // loop did not end early.
            EXPECT_EQ(read.frame + 1, frames.matrices.size()) << c.name;
            SdifFClose(file);
        }
        EXPECT_EQ(read.faults, std::vector<std::string>{}) << c.name;
        EXPECT_EQ(recorder::codes(), std::vector<int>{}) << c.name;
        // A skipping case must check fewer values than were written, or its callback refused
        // nothing; the other cases must check each one.
        if (c.skipOdd || c.skipOddFrames)
            EXPECT_LT(read.checked, cells) << c.name;
        else
            EXPECT_EQ(read.checked, cells) << c.name;
    }
}

TEST(SdifRead, MatrixChangedAfterItsHeaderIsCheckedAgainBeforeItsValues)
{
    startLibrary();
    Encoder e;
    e.header()
        .floatFrame("1TRC", "1TRC", 0, 1, {1, 2, 3, 4})
        .floatFrame("1TRC", "1TRC", 1, 1, {5, 6, 7, 8});
    TempPath path(e.bytes);
    for (const uint32_t rows : {1u, 2u})
    {
        recorder::clear();
        SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifReadFile);
        ASSERT_NE(file, nullptr);
        SdifFReadGeneralHeader(file);
        SdifFReadAllASCIIChunks(file);
        // 20 and not 24, because the chunk reader has already taken the frame's signature.
        ASSERT_EQ(SdifFReadFrameHeader(file), 20u);
        ASSERT_EQ(SdifFReadMatrixHeader(file), 16u);
        // A second row would run into the next frame.
        file->CurrMtrxH->NbRow = rows;
        // One row is what was written, 4 floats or 16 bytes without padding. Two rows would claim
        // 32 bytes where the frame has 16 left, so nothing is read and eSdifEof is reported.
        EXPECT_EQ(SdifFReadMatrixData(file), rows == 1 ? 16u : 0u) << rows;
        EXPECT_EQ(recorder::codes(), rows == 1 ? std::vector<int>{} : std::vector<int>{eSdifEof})
            << rows;
        SdifFClose(file);
    }
}
