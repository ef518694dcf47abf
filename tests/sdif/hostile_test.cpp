/*
 * Feeds malformed SDIF byte strings, built in memory, to the library's readers and checks which
 * codes they report, which values still arrive and how large their buffers grow. Two helpers read
 * the same input: readAll through the callback driver, readByRows through the separate header, row
 * and padding calls, and both fill an Outcome. Reports land in one shared recorder, so each helper
 * clears it before reading and copies the codes out afterwards. Many inputs end in a well-formed
 * frame whose value 7 arrives just when the reader got past the bad part in step.
 */
#include "sdif_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace
{
// What one reading left behind, so that readings of the same bytes by different ways can be
// compared with each other.
struct Outcome
{
    size_t bytes = 0;
    std::vector<int> codes;
    std::vector<float> firstValues; // first value of each 1FQ0 matrix read
    // High-water mark in bytes over the matrix data buffer and the row buffer; noteBlocks raises
    // it and never lowers it.
    uint64_t largestBlock = 0;
};

// Samples the buffer sizes while the file is still open, since they are read from its own
// structures.
void noteBlocks(const SdifFileSt* file, Outcome* out)
{
    // The row buffer is counted in granules; the count is widened to 64 bits before the product,
    // so that a huge allocation cannot wrap and look small.
    const uint64_t row =
        uint64_t(static_cast<uint32_t>(file->CurrOneRow->NbGranuleAlloc)) * kSdifOneRowGranule;
    out->largestBlock = std::max({out->largestBlock, uint64_t{file->CurrMtrxData->AllocSize}, row});
}

// Matrix data callback of readAll; data is the Outcome handed to SdifReadFilePath as its last
// argument.
int keepValue(SdifFileSt* file, int, void* data)
{
    auto* out = static_cast<Outcome*>(data);
    noteBlocks(file, out);
    // Other matrices count for the buffer sizes only. Row and column start at 1 here, so 1, 1 is
    // the first value.
    if (SdifFCurrMatrixSignature(file) == sig("1FQ0"))
        out->firstValues.push_back(
            static_cast<float>(SdifMatrixDataGetValue(SdifFCurrMatrixData(file), 1, 1)));
    return 1;
}

// Takes a last sample at the end of the reading, for buffers that grew without a keepValue call
// after it.
void closing(SdifFileSt* file, void* data)
{
    noteBlocks(file, static_cast<Outcome*>(data));
}

Outcome readAll(const char* path)
{
    Outcome out;
    recorder::clear();
    out.bytes = SdifReadFilePath(path, nullptr, nullptr, nullptr, keepValue, closing, &out);
    out.codes = recorder::codes();
    return out;
}

// Every matrix row by row, as a reader without the drivers does it.
Outcome readByRows(const char* path)
{
    // The steps below depend on their order: general header, ASCII chunks, then per frame its
    // header, its matrices and the signature of the next frame.
    Outcome out;
    recorder::clear();
    SdifFileSt* file = SdifFOpenPath(path, eSdifReadFile);
    // The comma operator drops the result of the chunk reader; whether the file has a last error
    // decides if frames are read. A null file stops at the first operand.
    if (file && SdifFReadGeneralHeader(file) &&
        (SdifFReadAllASCIIChunks(file), !SdifFLastError(file)))
    {
        bool go = true;
        // The signature is always read ahead: by the chunk reader for the first frame, by
        // SdifFGetSignature at the loop's end for later ones. Zero means that there is no further
        // frame.
        while (go && file->CurrSignature != 0 && SdifFReadFrameHeader(file))
        {
            // The declared matrix count can be 0xFFFFFFFF, so it is the flag, cleared at the first
            // failed read, that ends this loop in time.
            for (uint32_t m = 0; go && m < SdifFCurrNbMatrix(file); ++m)
            {
                if (!SdifFReadMatrixHeader(file))
                {
                    // Leaving the inner loop alone would go on to the next signature from the
                    // middle of a broken frame; clearing the flag ends the outer loop too.
                    go = false;
                    break;
                }
                // Zero for a type of width 0 or a matrix without columns. Without that test,
                // 0xFFFFFFFF rows of nothing would be looped over one by one.
                const uint64_t rowBytes =
                    uint64_t{SdifFCurrNbCol(file)} * SdifSizeofDataType(file->CurrMtrxDiskType);
                // Rows of no bytes are not read one by one.
                for (uint32_t r = 0; go && rowBytes > 0 && r < SdifFCurrNbRow(file); ++r)
                {
                    go = SdifFReadOneRow(file) != 0;
                    // Just the first row gives a value, to match what keepValue takes from a whole
                    // matrix.
                    if (r == 0 && go && SdifFCurrMatrixSignature(file) == sig("1FQ0"))
                        out.firstValues.push_back(static_cast<float>(SdifFCurrOneRowCol(file, 1)));
                }
                // Only the remainder by 8 is used. One row of three float4 gives 12 bytes,
                // remainder 4, so 4 bytes of padding follow.
                const uint64_t bytes = uint64_t{SdifFCurrNbRow(file)} * SdifFCurrNbCol(file) *
                                       SdifSizeofDataType(file->CurrMtrxDiskType);
                SdifFReadPadding(file, SdifPaddingCalculate(static_cast<size_t>(bytes % 8)));
            }
            // Sampled once per frame, also for the frame in which reading failed.
            noteBlocks(file, &out);
            if (go)
                SdifFGetSignature(file, nullptr);
        }
    }
    // The codes are copied after the close, so reports made while closing are among them.
    SdifFClose(file);
    out.codes = recorder::codes();
    return out;
}

// A name-value chunk whose declared rows and columns need not fit the text. The frame size does
// follow the text: 16 bytes for the rest of the frame header, 16 for the matrix header, then text
// and padding. Eight characters give 32 + 8 + 0 = 40.
std::string nvtChunk(uint32_t rows, uint32_t columns, const std::string& text)
{
    Encoder e;
    const size_t pad = text.size() % 8 ? 8 - text.size() % 8 : 0;
    e.frame("1NVT", static_cast<uint32_t>(32 + text.size() + pad), kSdifASCIIChunkTime,
            kSdifNVTStreamID, 1);
    e.matrix("1NVT", 0x0301, rows, columns).raw(text).zeros(pad);
    return e.bytes;
}

// The well-formed frame put after bad input; its value 7 in firstValues shows that the reader
// found the frame boundary again.
std::string good()
{
    return Encoder().floatFrame("1FQ0", "1FQ0", 9, 0, {7}).bytes;
}

// A frame whose one matrix runs 16 bytes past its end.
std::string matrixPastItsFrame()
{
    // Size 24 covers the 16 bytes left of the frame header and 8 more, while the matrix takes 16
    // bytes of header and 16 of values.
    return Encoder()
        .frame("1FQ0", 24, 0, 0, 1)
        .matrix("1FQ0", 4, 1, 4)
        .f32(1)
        .f32(2)
        .f32(3)
        .f32(4)
        .bytes;
}

// A frame of one matrix of any type, with the declared bytes and padding.
std::string oddTypeFrame(uint32_t type, uint32_t columns)
{
    // The low byte of a type is its width in bytes. Three columns of 0xFF make 765 bytes and 3 of
    // padding; 0x0204 makes 12 and 4; type 0 has no data at all.
    const uint64_t bytes = uint64_t{columns} * (type & 0xFF);
    const uint64_t pad = bytes % 8 ? 8 - bytes % 8 : 0;
    Encoder e;
    e.frame("1TRC", static_cast<uint32_t>(32 + bytes + pad), 0, 0, 1)
        .matrix("1TRC", type, 1, columns);
    // Non-zero filler, so that data bytes cannot pass for the zero padding behind them.
    for (uint64_t i = 0; i < bytes; ++i)
        e.raw(std::string(1, static_cast<char>(0x40 + i % 16)));
    return e.zeros(static_cast<size_t>(pad)).bytes;
}
} // namespace

// Runs each input through eight readings and holds them to the same codes, values and memory
// bound.
TEST(SdifHostile, EveryBadInputGetsAClearCode)
{
    startLibrary();
    const std::string h = Encoder().header().bytes;
    // The largest 32-bit count or size a header can declare; read as a signed number it is -1.
    const uint32_t all = 0xFFFFFFFF;
    struct Case
    {
        const char* what;
        std::string bytes;
        // A value of -1 means that no report at all may come. Otherwise the code must be among the
        // reports, and others may stand beside it.
        int code;                  // expected among the reports
        // An empty list also says that a good frame placed after the bad part must not be reached.
        std::vector<float> values; // 1FQ0 values still read in step
        // Read row by row through a pipe, when that differs: a stream without
        // a size delivers the whole rows of a cut matrix before the cut.
        std::optional<std::vector<float>> pipedRows = std::nullopt;
    } cases[] = {
        {"rows = columns = 0xFFFFFFFF",
         h + Encoder().frame("1TRC", 32, 0, 0, 1).matrix("1TRC", 4, all, all).bytes,
         eSdifEof,
         {}},
        {"rows x columns x 4 past 2^32",
         h + Encoder().frame("1TRC", all, 0, 0, 1).matrix("1TRC", 4, 0x10000, 0x10000).bytes +
             good(),
         eSdifEof,
         {}},
        {"rows x columns x 8 of a frame of unknown size",
         h + Encoder().frame("1TRC", all, 0, 0, 1).matrix("1TRC", 8, 4, 0x10000000).bytes,
         eSdifEof,
         {}},
        {"1NVT of rows 0xFFFFFFFF",
         h + nvtChunk(all, 1, std::string("a\t1\n\0\0\0\0", 8)) + good(),
         eSdifEof,
         {}},
        {"1NVT of 2 columns",
         h + nvtChunk(4, 2, std::string("a\t1\nb\t2\n", 8)) + good(),
         eSdifSyntaxError,
         {}},
        {"1NVT matrix count beyond its matrices",
         h + Encoder()
                 .frame("1NVT", all, kSdifASCIIChunkTime, kSdifNVTStreamID, all)
                 .matrix("1NVT", 0x0301, 4, 1)
                 .raw("a\t1\n")
                 .zeros(4)
                 .bytes,
         eSdifEof,
         {}},
        {"1TYP without its zero byte",
         h +
             Encoder()
                 .frame("1TYP", 16 + 16 + 16, kSdifASCIIChunkTime, 0xFFFFFFFE, 1)
                 .matrix("1TYP", 0x0301, 16, 1)
                 .raw("1MTD XMAT {a, b}")
                 .bytes +
             good(),
         -1,
         {7}},
        {"1IDS without its zero byte",
         h +
             Encoder()
                 .frame("1IDS", 16 + 16 + 8, kSdifASCIIChunkTime, 0xFFFFFFFC, 1)
                 .matrix("1IDS", 0x0301, 8, 1)
                 .raw(" 1 a:b;\n")
                 .bytes +
             good(),
         -1,
         {7}},
        {"matrix count 0xFFFFFFFF at the end",
         h + Encoder().frame("1FQ0", all, 0, 0, all).matrix("1FQ0", 4, 1, 1).f32(5).zeros(4).bytes,
         eSdifEof,
         {5}},
        {"frame size 0", h + Encoder().frame("1FQ0", 0, 0, 0, 1).bytes + good(), eSdifEof, {}},
        {"frame size 15", h + Encoder().frame("1FQ0", 15, 0, 0, 1).bytes + good(), eSdifEof, {}},
        {"frame size past the end, its one matrix whole",
         h + Encoder().frame("1FQ0", 1000, 0, 0, 1).matrix("1FQ0", 4, 1, 1).f32(5).zeros(4).bytes,
         -1,
         {5}},
        {"frame size past the end, cut in its second matrix",
         h + Encoder()
                 .frame("1FQ0", 1000, 0, 0, 2)
                 .matrix("1FQ0", 4, 1, 1)
                 .f32(5)
                 .zeros(4)
                 .matrix("1FQ0", 4, 2, 1)
                 .f32(6)
                 .bytes,
         eSdifEof,
         {5},
         std::vector<float>{5, 6}},
        {"frame size past the end, cut in its second matrix header",
         h + Encoder()
                 .frame("1FQ0", 1000, 0, 0, 2)
                 .matrix("1FQ0", 4, 1, 1)
                 .f32(5)
                 .zeros(4)
                 .raw("1FQ0")
                 .bytes,
         eSdifEof,
         {5}},
        {"matrix past its frame", h + matrixPastItsFrame() + good(), eSdifEof, {}},
        {"matrix past its frame after a name-value table read as text from the stream",
         h +
             Encoder()
                 .frame("1NVT", all, kSdifASCIIChunkTime, kSdifNVTStreamID, 0)
                 .raw("{\nkey\tvalue\n}")
                 .bytes +
             matrixPastItsFrame() + good(),
         eSdifEof,
         {}},
        {"header chunk size -1", Encoder().header(3, all).bytes + good(), eSdifBadHeader, {}},
        {"header chunk size 7", Encoder().header(3, 7).bytes + good(), eSdifBadHeader, {}},
        {"header chunk size 2000", Encoder().header(3, 2000).bytes + good(), eSdifEof, {}},
        {"type 0 before a good frame",
         h + oddTypeFrame(0, 3) + good(),
         eSdifTypeDataNotSupported,
         {7}},
        {"type 0xFF before a good frame",
         h + oddTypeFrame(0xFF, 3) + good(),
         eSdifTypeDataNotSupported,
         {7}},
        {"type 0x0108 before a good frame",
         h + oddTypeFrame(0x0108, 3) + good(),
         eSdifTypeDataNotSupported,
         {7}},
        {"type 0 of 0xFFFFFFFF rows",
         h + Encoder().frame("1TRC", 32, 0, 0, 1).matrix("1TRC", 0, all, 2).bytes + good(),
         eSdifEof,
         {}},
        {"type 0x0204 keeps its values", h + oddTypeFrame(0x0204, 3) + good(), -1, {7}},
        {"a signature twice in a frame",
         h +
             Encoder()
                 .frame("1FQ0", 16 + 48, 0, 0, 2)
                 .matrix("1FQ0", 4, 1, 1)
                 .f32(1)
                 .zeros(4)
                 .matrix("1FQ0", 4, 1, 1)
                 .f32(2)
                 .zeros(4)
                 .bytes +
             good(),
         eSdifMtrxUsedYet,
         {1, 2, 7}},
        {"5000-character name-value line",
         h + Encoder()
                 .frame("1NVT", all, kSdifASCIIChunkTime, kSdifNVTStreamID, 0)
                 .raw("{\nkey\t" + std::string(5000, 'v') + "\n}")
                 .bytes,
         eSdifTokenLength,
         {}},
    };
    for (const Case& c : cases)
    {
        TempPath path(c.bytes);
        // Holds back what the library prints to its error stream during this case.
        StdErrCapture quiet;
        // Whole matrices or row by row, from the file or through a pipe
        // (a stream that cannot seek and has no size), bytes taken from the
        // stream's buffer or all through fread: the same outcome.
        std::vector<int> fileCodes[2];
        // The bits of the counter pick the way: bit 0 by rows, bit 1 through a pipe, bit 2 fread
        // alone. Reading 3 is by rows through a pipe with the shortcut, reading 6 whole matrices
        // through a pipe without it.
        for (int reading = 0; reading < 8; ++reading)
        {
            const bool byRows = reading % 2 == 1;
            const bool piped = reading % 4 >= 2;
            const bool shortcut = reading < 4;
            // Lives for one pass of the loop, so it has to be made before the input is opened
            // below.
            const StreamShortcut road(shortcut);
            Outcome out;
            if (piped)
            {
                // A new pipe for each reading, because piped bytes can be taken only once.
                PipedBytes pipe(c.bytes);
                out = byRows ? readByRows(pipe.c_str()) : readAll(pipe.c_str());
            }
            else
                out = byRows ? readByRows(path.c_str()) : readAll(path.c_str());
            const std::string label = std::string(c.what) + (byRows ? " (by rows)" : "") +
                                      (piped ? " (through a pipe)" : "") +
                                      (shortcut ? "" : " (fread alone)");
            if (c.code >= 0)
            {
                // Membership rather than equality: one bad input may lead to further reports.
                EXPECT_NE(std::find(out.codes.begin(), out.codes.end(), c.code), out.codes.end())
                    << label;
            }
            else
            {
                EXPECT_EQ(out.codes, std::vector<int>{}) << label;
            }
            for (int code : out.codes)
                EXPECT_TRUE(code >= 0 && code <= 32) << label;
            // For the frame cut in its second matrix, that matrix declares two rows but holds only
            // the 6. Rows through a pipe give 5 and 6, the other readings only 5.
            EXPECT_EQ(out.firstValues, piped && byRows && c.pipedRows ? *c.pipedRows : c.values)
                << label;
            // One mebibyte at most: counts such as 0xFFFFFFFF in a header must not decide how much
            // is allocated before the bytes are there.
            EXPECT_LE(out.largestBlock, uint64_t{1} << 20) << label;
            // Readings 0 and 1, from the file with the shortcut, set the codes for whole matrices
            // and for rows; the other six are held to them. The two sets are kept apart as the two
            // ways may report differently.
            if (reading < 2)
                fileCodes[byRows] = out.codes;
            else
            {
                EXPECT_EQ(out.codes, fileCodes[byRows]) << label;
            }
        }
    }
}

TEST(SdifHostile, UnsupportedFourByteTypeReadsAsFloat4)
{
    startLibrary();
    // Four-byte values of an unknown type are taken as float4.
    Encoder e;
    // The 24 bytes after the frame header's 16 are the matrix header, 4 bytes of value and 4 of
    // padding. Type 0x0304 has width 4 in its low byte.
    e.header().frame("1FQ0", 16 + 24, 0, 0, 1).matrix("1FQ0", 0x0304, 1, 1).f32(2.5f).zeros(4);
    TempPath path(e.bytes);
    const Outcome out = readAll(path.c_str());
    EXPECT_EQ(out.firstValues, std::vector<float>{2.5f});
    // Once from the header's test, once from the reader.
    EXPECT_EQ(out.codes, (std::vector<int>{eSdifTypeDataNotSupported, eSdifTypeDataNotSupported}));
}

namespace
{
// Counts the frames the driver reaches; returning 1 lets it go on into the frame.
int countFrame(SdifFileSt*, void* data)
{
    ++*static_cast<int*>(data);
    return 1;
}

// Returning 0 declines the matrix values, so the driver has to get past them by the size it
// computed from the header.
int skipMatrix(SdifFileSt*, int, void*)
{
    return 0;
}
} // namespace

// Rows x columns x width that wrap around 64 bits to 0 bytes: a header that
// cannot be, refused, not a matrix of no values after which reading goes on.
TEST(SdifHostile, MatrixSizePastSixtyFourBitsIsRefusedNotEmpty)
{
    startLibrary();
    // Each product is exactly 2^64: 2^31 x 2^31 x 4 in the first and last case, 2^31 x 2^30 x 8 in
    // the second. In 64 bits that leaves 0.
    struct Case
    {
        uint32_t type;
        uint32_t rows;
        uint32_t columns;
    } cases[] = {{0x0004, 0x80000000u, 0x80000000u},
                 {0x0008, 0x80000000u, 0x40000000u},
                 {0x0104, 0x80000000u, 0x80000000u}};
    for (const Case& c : cases)
    {
        const std::string label =
            std::to_string(c.type) + " " + std::to_string(c.rows) + "x" + std::to_string(c.columns);
        // The frame size 32 has room for the two headers only, so a reader that took the matrix
        // for empty would land exactly on the good frame.
        const std::string bytes =
            Encoder().header().bytes +
            Encoder().frame("1TRC", 32, 0, 0, 1).matrix("1TRC", c.type, c.rows, c.columns).bytes +
            good();
        TempPath path(bytes);
        // Its values skipped: reading stops there.
        recorder::clear();
        int frames = 0;
        SdifReadFilePath(path.c_str(), nullptr, countFrame, skipMatrix, nullptr, nullptr, &frames);
        // A count of 2 would mean that the matrix was taken for empty and the good frame read
        // after it.
        EXPECT_EQ(frames, 1) << label;
        EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifEof}) << label;
        // The header alone is refused.
        SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifReadFile);
        ASSERT_NE(file, nullptr);
        SdifFReadGeneralHeader(file);
        SdifFReadAllASCIIChunks(file);
        // The frame header has 24 bytes on disk; its 4-byte signature was already consumed by the
        // chunk reader, which leaves 20.
        ASSERT_EQ(SdifFReadFrameHeader(file), 20u) << label;
        EXPECT_EQ(SdifFReadMatrixHeader(file), 0u) << label;
        // The size saturates at the largest 64-bit number instead of wrapping to 0, so it cannot
        // be mistaken for that of an empty matrix.
        EXPECT_EQ(SdifFCurrMatrixDiskBytes(file), UINT64_MAX) << label;
        SdifFClose(file);
    }
}
