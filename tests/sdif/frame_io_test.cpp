/*
 * Checks the SDIF frame, matrix and declaration formats by writing through the library and reading
 * back, and by comparing bytes with those an Encoder builds or a saved file holds. A reader goes
 * in a fixed order: general header, ASCII chunks, then for each frame its header, and for each
 * matrix its header followed by data or rows. The signature is read ahead of the rest into
 * CurrSignature, so the next step depends on the one before leaving the stream at the right byte.
 * Other tests set a bound on the memory a reader may hold and watch what is refused.
 */
#include "sdif_test_support.h"
#include "testing/paths/TestPaths.h"
#include "testing/sdif/numbered_signature.h"
#include "testing/sdif/one_hash_names.h"
#include "testing/sdif/one_slot_numbers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>

namespace
{
// A file written through the library and read back through it.
struct Written
{
    // The path outlives the records opened on it. A writer has to be closed before the bytes are
    // read or the file is opened again, or buffered output may still be missing.
    TempPath path;
    SdifFileSt* open(int mode) const { return SdifFOpenPath(path.c_str(), mode); }
};

// Gives the bytes consumed by header and chunks together, or 0 if the header was refused, in which
// case the chunks are not tried. For a file with frames the count includes the 4 bytes of the
// first frame's signature.
size_t readPrologue(SdifFileSt* file)
{
    const size_t header = SdifFReadGeneralHeader(file);
    return header == 0 ? 0 : header + SdifFReadAllASCIIChunks(file);
}
} // namespace

// The values sit at the limits of each type, so a wrong width or a lost sign changes at least one
// of them. The closing check on the reports covers both the writing and the reading of a case.
TEST(SdifFrames, NineTypesRoundTrip)
{
    startLibrary();
    struct Case
    {
        SdifDataTypeET type;
        std::vector<double> values;
    } cases[] = {
        {eSdifFloat4, {1.0, -2.5, 0.0, 1e30}},
        {eSdifFloat8, {1e-300, -0.0, 3.25, 1e300}},
        {eSdifInt1, {-128, 127, 0, -1}},
        {eSdifInt2, {-32768, 32767, 1, -2}},
        {eSdifInt4, {-2147483648.0, 2147483647.0, 5, -6}},
        {eSdifUInt1, {0, 255, 7, 8}},
        {eSdifUInt2, {0, 65535, 9, 10}},
        {eSdifUInt4, {0, 4294967295.0, 11, 12}},
        {eSdifText, {'a', 'b', 'c', 0}},
    };
    for (const Case& c : cases)
    {
        Written w;
        SdifFileSt* out = w.open(eSdifWriteFile);
        ASSERT_NE(out, nullptr);
        SdifMatrixDataSt* values = SdifCreateMatrixData(sig("1TRC"), c.type, 2, 2);
        // Rows and columns count from 1: i = 0, 1, 2, 3 goes to (1,1), (1,2), (2,1), (2,2).
        for (int i = 0; i < 4; ++i)
            SdifMatrixDataPutValue(values, i / 2 + 1, i % 2 + 1, c.values[static_cast<size_t>(i)]);
        EXPECT_EQ(SdifFWriteGeneralHeader(out), 16u);
        // The size covers the 16-byte matrix header, the data and the padding to a multiple of 8.
        // Four eSdifInt1 values give 16 + 4 + 4 = 24, and the frame's own 24 bytes come on top.
        const uint32_t size = SdifSizeOfMatrix(c.type, 2, 2);
        EXPECT_EQ(SdifFWriteFrameAndOneMatrix(out, sig("1TRC"), 3, 1.5, sig("1TRC"), c.type, 2, 2,
                                              values->Data),
                  24 + size);
        SdifKillMatrixData(values);
        SdifFClose(out);
        EXPECT_EQ(w.path.read().size(), 16 + 24 + size);

        SdifFileSt* in = w.open(eSdifReadFile);
        // The first frame's signature is read with the chunks.
        EXPECT_EQ(readPrologue(in), 20u);
        ASSERT_EQ(in->CurrSignature, sig("1TRC"));
        // A frame header has 24 bytes, but its 4-byte signature was already consumed with the
        // chunks, which leaves 20.
        EXPECT_EQ(SdifFReadFrameHeader(in), 20u);
        EXPECT_EQ(SdifFCurrID(in), 3u);
        EXPECT_EQ(SdifFCurrTime(in), 1.5);
        EXPECT_EQ(SdifFReadMatrixHeader(in), 16u);
        EXPECT_EQ(SdifFReadMatrixData(in), size - 16);
        for (int i = 0; i < 4; ++i)
        {
            const double got = SdifMatrixDataGetValue(in->CurrMtrxData, i / 2 + 1, i % 2 + 1);
            const double want = c.values[static_cast<size_t>(i)];
            // A value such as 1e30 has no exact 4-byte form, so the expected value makes the same
            // trip through float. The other types must come back exactly.
            const double expected =
                c.type == eSdifFloat4 ? static_cast<double>(static_cast<float>(want)) : want;
            EXPECT_EQ(got, expected) << std::hex << c.type;
        }
        // At the end of the file the call answers 4 and leaves CurrSignature at 0, without a
        // report. A signature that was read gives 1 instead, as the skip test further down
        // expects, so callers have to look at CurrSignature.
        EXPECT_EQ(SdifFGetSignature(in, nullptr), 4u);
        EXPECT_EQ(in->CurrSignature, 0u);
        SdifFClose(in);
        EXPECT_TRUE(recorder::reports().empty()) << std::hex << c.type;
    }
}

// A round trip cannot see a mistake that writer and reader share, so here the bytes are compared
// with an independent encoding. The 48 bytes are 24 of frame header, 16 of matrix header, 4 of
// data and 4 of padding.
TEST(SdifFrames, OneByOneFloat4FrameLayout)
{
    startLibrary();
    Written w;
    SdifFileSt* out = w.open(eSdifWriteFile);
    const float one = 1.0f;
    SdifFWriteGeneralHeader(out);
    EXPECT_EQ(SdifFWriteFrameAndOneMatrix(out, sig("1FQ0"), 0, 0.25, sig("1FQ0"), eSdifFloat4, 1, 1,
                                          &one),
              48u);
    SdifFClose(out);
    EXPECT_EQ(w.path.read(), Encoder().header().floatFrame("1FQ0", "1FQ0", 0.25, 0, {1.0f}).bytes);
}

// A refused header answers 0 and reports one code; an accepted one answers 16 even when its chunk
// is longer. The chunk size counts what follows the size field: 8 covers the two words of a plain
// header, so a size of 2000 needs 1992 more bytes.
TEST(SdifFrames, GeneralHeaderCases)
{
    startLibrary();
    struct Case
    {
        const char* what;
        std::string bytes;
        size_t result;
        std::vector<int> codes;
        // Null where only the code matters and the wording of the report is not checked.
        const char* text;
    } cases[] = {
        {"plain", Encoder().header().bytes, 16, {}, nullptr},
        {"old version",
         Encoder().header(2).bytes,
         0,
         {eSdifBadFormatVersion},
         "File is in an old SDIF format version (2)."},
        {"new version",
         Encoder().header(4).bytes,
         0,
         {eSdifBadFormatVersion},
         "newer SDIF format version (4) than the library (3)"},
        {"not SDIF",
         Encoder().sig("SDIX").u32(8).u32(3).u32(1).bytes,
         0,
         {eSdifBadHeader},
         "SDIF not correctly read"},
        {"chunk size 7", Encoder().header(3, 7).bytes, 0, {eSdifBadHeader}, nullptr},
        {"chunk size -1", Encoder().header(3, 0xFFFFFFFF).bytes, 0, {eSdifBadHeader}, nullptr},
        {"chunk size 2000, bytes there",
         Encoder().header(3, 2000).zeros(1992).floatFrame("1FQ0", "1FQ0", 0, 0, {1}).bytes,
         16,
         {},
         nullptr},
        {"chunk size 2000, bytes missing",
         Encoder().header(3, 2000).zeros(100).bytes,
         0,
         {eSdifEof},
         nullptr},
        {"cut in the header", Encoder().header().bytes.substr(0, 10), 0, {eSdifEof}, nullptr},
    };
    for (const Case& c : cases)
    {
        recorder::clear();
        TempPath path(c.bytes);
        SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifReadFile);
        EXPECT_EQ(SdifFReadGeneralHeader(file), c.result) << c.what;
        std::vector<int> codes = recorder::codes();
        EXPECT_EQ(codes, c.codes) << c.what;
        if (c.text)
        {
            EXPECT_NE(reportTexts().at(0).find(c.text), std::string::npos) << c.what;
        }
        // Only an accepted header leaves the stream at a known place, so reading goes on only
        // then. The plain case is exactly 16 bytes long and has no frame behind it, hence the
        // expected signature 0.
        if (c.result != 0)
        {
            SdifFReadAllASCIIChunks(file);
            // In step: the frame after a long header is found.
            EXPECT_EQ(file->CurrSignature, c.bytes.size() > 16 ? sig("1FQ0") : 0u) << c.what;
        }
        SdifFClose(file);
    }
}

TEST(SdifFrames, NameValueChunkLayoutAndReadBack)
{
    startLibrary();
    Written w;
    SdifFileSt* out = w.open(eSdifWriteFile);
    SdifNameValuesLNewTable(out->NameValues, kSdifNVTStreamID);
    SdifNameValuesLPutCurrNVT(out->NameValues, "a", "1");
    SdifNameValuesLPutCurrNVT(out->NameValues, "b", "2");
    SdifFWriteGeneralHeader(out);
    // 24 bytes of frame header, 16 of matrix header, 9 of text and 7 of padding make 56.
    EXPECT_EQ(SdifFWriteAllASCIIChunks(out), 56u);
    SdifFClose(out);
    const std::string bytes = w.path.read();
    ASSERT_EQ(bytes.size(), 16u + 56u);
    // The frame's size leaves out the signature and the size field themselves: 56 - 8 = 48.
    EXPECT_EQ(bytes.substr(16, 8), Encoder().sig("1NVT").u32(48).bytes);
    // The matrix header starts at 16 + 24 = 40. The text is stored as 9 rows of one column: 8
    // characters and the closing null, which is why the strings below are built with an explicit
    // length of 9.
    EXPECT_EQ(bytes.substr(40, 16), Encoder().matrix("1NVT", 0x0301, 9, 1).bytes);
    const std::string text = bytes.substr(56, 9);
    // Both orders are accepted, since this test is about the layout and not about the order in
    // which the table hands out its pairs.
    EXPECT_TRUE(text == std::string("a\t1\nb\t2\n", 9) || text == std::string("b\t2\na\t1\n", 9));

    SdifFileSt* in = w.open(eSdifReadFile);
    // 16 for the general header, 4 for the signature 1NVT, and 52 for its size field and the 48
    // bytes behind it. Reaching the end of the file adds nothing.
    EXPECT_EQ(readPrologue(in), 16u + 4 + 52);
    EXPECT_EQ(in->CurrSignature, 0u);
    ASSERT_NE(SdifNameValuesLGet(in->NameValues, "b"), nullptr);
    EXPECT_STREQ(SdifNameValuesLGet(in->NameValues, "b")->Value, "2");
    EXPECT_EQ(SdifNameValueTableGetStreamID(in->NameValues->Current), kSdifNVTStreamID);
    SdifFClose(in);
    EXPECT_TRUE(recorder::reports().empty());
}

// Name-value tables, types and stream IDs written in the binary form and in
// the text form read back to the same tables.
TEST(SdifFrames, ASCIIChunksBinaryAndTextAgree)
{
    startLibrary();
    Written binary;
    TempPath text;
    SdifFileSt* out = binary.open(eSdifWriteFile);
    SdifNameValuesLNewTable(out->NameValues, kSdifNVTStreamID);
    SdifNameValuesLPutCurrNVT(out->NameValues, "Author", "me");
    SdifMatrixTypeSt* mt = SdifCreateMatrixType(sig("XMAT"), nullptr);
    SdifMatrixTypeInsertTailColumnDef(mt, "Left");
    SdifMatrixTypeInsertTailColumnDef(mt, "Right");
    SdifPutMatrixType(out->MatrixTypesTable, mt);
    SdifFrameTypeSt* ft = SdifCreateFrameType(sig("XFRA"), nullptr);
    SdifFrameTypePutComponent(ft, sig("XMAT"), "Pair");
    SdifPutFrameType(out->FrameTypesTable, ft);
    SdifStreamIDTablePutSID(out->StreamIDsTable, 3, "Sine", "a:b c");
    SdifFWriteGeneralHeader(out);
    SdifFWriteAllASCIIChunks(out);
    // The text file is attached to the same record, so both forms are written from the very same
    // tables. The section names are put in by hand, as the SdifFPut calls write only the contents.
    ASSERT_EQ(SdifFOpenText(out, text.c_str(), eSdifWriteFile), out);
    std::fputs("SDIF\n\n1NVT\n", out->TextFile);
    SdifFPutNameValueLCurrNVT(out);
    std::fputs("\n\n1TYP\n", out->TextFile);
    SdifFPutAllType(out);
    std::fputs("\n\n1IDS\n", out->TextFile);
    SdifFPutAllStreamID(out);
    std::fputs("\n\nENDC\nENDF\n", out->TextFile);
    // Both files have to be closed before they are read below, or the end of the text could still
    // sit in a buffer.
    SdifFClose(out);

    SdifFileSt* fromBinary = binary.open(eSdifReadFile);
    readPrologue(fromBinary);
    SdifFileSt* fromText = SdifFOpen("text", eSdifPredefinedTypes);
    SdifFOpenText(fromText, text.c_str(), eSdifReadFile);
    EXPECT_GT(SdifFScanGeneralHeader(fromText), 0u);
    SdifFScanAllASCIIChunks(fromText);
    // "ENDC" before the end is reported.
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifSyntaxError});
    // One set of checks runs over both records, so the two forms are held to the same names,
    // columns, components and stream IDs.
    for (SdifFileSt* f : {fromBinary, fromText})
    {
        ASSERT_NE(SdifNameValuesLGet(f->NameValues, "Author"), nullptr);
        EXPECT_STREQ(SdifNameValuesLGet(f->NameValues, "Author")->Value, "me");
        const SdifMatrixTypeSt* m = SdifFGetMatrixType(f, sig("XMAT"));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->ColumnCount, 2);
        EXPECT_STREQ(SdifMatrixTypeGetColumnName(m, 2), "Right");
        const SdifFrameTypeSt* fr = SdifFGetFrameType(f, sig("XFRA"));
        ASSERT_NE(fr, nullptr);
        ASSERT_NE(SdifFrameTypeGetComponent(fr, "Pair"), nullptr);
        const SdifStreamIDSt* id = SdifStreamIDTableGetSID(f->StreamIDsTable, 3);
        ASSERT_NE(id, nullptr);
        EXPECT_STREQ(id->Source, "Sine");
        EXPECT_STREQ(id->TreeWay, "a:b c");
    }
    SdifFClose(fromBinary);
    SdifFClose(fromText);
}

namespace
{
// Declarations a file can hold, as the library's tables put them, with the
// file the writer made of them before.
struct Declarations
{
    const char* file;
    void (*fill)(SdifFileSt*);
};
// Each fill function must give the same tables in every run, as the saved files are compared byte
// by byte. Changing a count, a name or the order of the puts here makes the saved file no longer
// match.
const Declarations kDeclarations[] = {
    {"stream_ids.sdif",
     [](SdifFileSt* f)
     {
         // Scattered numbers, then numbers a fixed hash sends to one slot,
         // both put out of order.
         for (uint32_t i = 0; i < 500; ++i)
         {
             // The multiplication wraps at 32 bits, and the shift binds tighter than the exclusive
             // or: i = 1 gives 2654435761 ^ 128 = 2654435633.
             const uint32_t id = i * 2654435761u ^ i << 7;
             SdifStreamIDTablePutSID(f->StreamIDsTable, id, ("src" + std::to_string(i)).c_str(), "a:b");
         }
         const std::vector<uint32_t> chosen = one_slot::numbers(256);
         // The test compares before it decrements, so the body sees 255 down to 0 and the unsigned
         // index stops there without wrapping into another round.
         for (size_t i = chosen.size(); i-- > 0;)
             SdifStreamIDTablePutSID(f->StreamIDsTable, chosen[i], "chosen", std::to_string(i).c_str());
     }},
    {"types.sdif",
     [](SdifFileSt* f)
     {
         // Signatures over every bucket of the type tables, put out of order,
         // and frame types whose components come out of order.
         constexpr int matrices = 400;
         for (int k = 0; k < matrices; ++k)
         {
             // 7919 and 400 have no common factor, so each number from 0 to 399 comes up exactly
             // once, out of order: 0, 319, 238 and so on. With a common factor some types would be
             // put twice and others left out.
             const int i = k * 7919 % matrices;
             SdifMatrixTypeSt* m = SdifCreateMatrixType(sig(numberedSignature(i).c_str()), nullptr);
             for (int c = 0; c <= i % 3; ++c)
                 SdifMatrixTypeInsertTailColumnDef(m, ("col" + std::to_string(c)).c_str());
             SdifPutMatrixType(f->MatrixTypesTable, m);
         }
         for (int k = 0; k < 200; ++k)
         {
             const int i = k * 131 % 200;
             // Counting from 1000 keeps the frame signatures apart from the matrix types, which
             // use the numbers 0 to 399.
             SdifFrameTypeSt* frame = SdifCreateFrameType(sig(numberedSignature(1000 + i).c_str()), nullptr);
             for (int c = 0; c <= i % 5; ++c)
             {
                 // For i = 4 the five components are 148, 249, 350, 51 and 152: the remainder
                 // wraps at 400, which breaks the rising order and keeps each one a matrix type
                 // declared above.
                 const int component = (i * 37 + c * 101) % matrices;
                 SdifFrameTypePutComponent(frame, sig(numberedSignature(component).c_str()),
                                           ("part" + std::to_string(c)).c_str());
             }
             SdifPutFrameType(f->FrameTypesTable, frame);
         }
     }},
    {"wide_types.sdif",
     [](SdifFileSt* f)
     {
         // One matrix type of many columns and one frame type of as many
         // components.
         constexpr int n = 3000;
         SdifMatrixTypeSt* wide = SdifCreateMatrixType(sig("XWID"), nullptr);
         for (int c = 0; c < n; ++c)
         {
             SdifMatrixTypeInsertTailColumnDef(wide, ("column" + std::to_string(c)).c_str());
             // Each component of the wide frame type refers to one of these matrix types, so all n
             // of them are declared too.
             SdifMatrixTypeSt* m = SdifCreateMatrixType(sig(numberedSignature(c).c_str()), nullptr);
             SdifMatrixTypeInsertTailColumnDef(m, "value");
             SdifPutMatrixType(f->MatrixTypesTable, m);
         }
         SdifPutMatrixType(f->MatrixTypesTable, wide);
         SdifFrameTypeSt* frame = SdifCreateFrameType(sig("XFRM"), nullptr);
         for (int c = 0; c < n; ++c)
             SdifFrameTypePutComponent(frame, sig(numberedSignature(c).c_str()), ("part" + std::to_string(c)).c_str());
         SdifPutFrameType(f->FrameTypesTable, frame);
     }},
    {"name_values.sdif",
     [](SdifFileSt* f)
     {
         const std::vector<std::string> oneHash = one_hash::names(6);
         for (int t = 0; t < 3; ++t)
         {
             // The new table becomes the current one and takes the puts that follow. Each round
             // therefore fills a table of its own, although the names are the same in all three.
             SdifNameValuesLNewTable(f->NameValues, kSdifNVTStreamID);
             for (int k = 0; k < 150; ++k)
             {
                 const int i = k * 61 % 150;
                 // The value tells the table as well as the name: name33 in the third table holds
                 // 2033, so an entry that landed in the wrong table would change the bytes.
                 SdifNameValuesLPutCurrNVT(f->NameValues, ("name" + std::to_string(i)).c_str(),
                                           std::to_string(t * 1000 + i).c_str());
             }
             for (const std::string& name : oneHash)
                 SdifNameValuesLPutCurrNVT(f->NameValues, name.c_str(), "one hash");
         }
     }},
};

// A file of the declarations, through the library's writer.
void writeDeclarations(const Written& w, const Declarations& d)
{
    // The tables must be filled before the chunks are written, since the writer takes the
    // declarations from them at that moment.
    SdifFileSt* out = w.open(eSdifWriteFile);
    d.fill(out);
    SdifFWriteGeneralHeader(out);
    SdifFWriteAllASCIIChunks(out);
    SdifFClose(out);
}
} // namespace

// Type declarations, name-value tables and stream IDs are written in the
// order their tables hand them out: whatever finds an entry within its table,
// the bytes a writer makes of the same tables stay those saved here.
TEST(SdifFrames, WrittenDeclarationsKeepTheirBytes)
{
    startLibrary();
    for (const Declarations& d : kDeclarations)
    {
        Written w;
        writeDeclarations(w, d);
        const std::string saved = std::string(MORVANE_SDIF_WRITTEN) + "/" + d.file;
        FILE* expected = std::fopen(saved.c_str(), "rb");
        ASSERT_NE(expected, nullptr) << saved;
        const std::string bytes = readRest(expected);
        std::fclose(expected);
        const std::string written = w.path.read();
        // Guards against a comparison of two files that are both nearly empty, which would agree
        // without testing anything.
        EXPECT_GT(written.size(), 1000u) << d.file;
        EXPECT_TRUE(written == bytes) << d.file << ": " << written.size() << " bytes written against "
                                      << bytes.size() << " saved in " << saved;
    }
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifFrames, DeclarationsReadUnderABoundStopThere)
{
    // What a reader's tables hold (pairs, tables, types, columns,
    // components, stream IDs) stops at the bound a caller sets: blocks beyond
    // it are refused as allocations that failed, and what was read goes
    // whole with the file.
    startLibrary();
    const StdErrCapture quiet;
    for (const Declarations& d : kDeclarations)
    {
        Written w;
        writeDeclarations(w, d);
        const uint64_t none = 0;
        // Reads the file's declarations with the given budget and returns the bound as it stands
        // after the close. whileOpen gets what was held just before it. The returned copy still
        // points at this call's budget, which is gone by then, so callers may use only its
        // counters.
        auto read = [&](uint64_t budget, uint64_t* whileOpen)
        {
            SdifHeldBoundSt bound{&none, &budget, 0, 0, {}, 0};
            // The library keeps a pointer to this local bound, so the previous one has to be put
            // back before the function returns. The close comes first, so that what it frees is
            // still counted in Held.
            SdifHeldBoundSt* before = SdifSetHeldBound(&bound);
            SdifFileSt* in = w.open(eSdifReadFile);
            readPrologue(in);
            *whileOpen = static_cast<uint64_t>(std::max<int64_t>(bound.Held, 0));
            SdifFClose(in);
            SdifSetHeldBound(before);
            return bound;
        };
        uint64_t whole = 0;
        uint64_t probes = SdifHashProbeCount();
        // The first read has no effective limit. It measures what the whole file needs and how
        // many probes it takes, and both serve as the yardstick for the limited reads.
        const SdifHeldBoundSt unbounded = read(UINT64_MAX, &whole);
        probes = SdifHashProbeCount() - probes;
        ASSERT_EQ(unbounded.Refused, 0) << d.file;
        ASSERT_GT(whole, uint64_t{50000}) << d.file;
        // A tenth, a half and nine tenths of the need make the refusal fall early, midway and late
        // in the tables. As whole is above 50000, even the smallest budget is 5000 bytes or more.
        for (const uint64_t part : {whole / 10, whole / 2, whole - whole / 10})
        {
            recorder::clear();
            uint64_t held = 0;
            const uint64_t before = SdifHashProbeCount();
            const SdifHeldBoundSt bound = read(part, &held);
            EXPECT_EQ(bound.Refused, 1) << d.file << " " << part;
            EXPECT_LE(held, part) << d.file;
            // What is refused is not looked for entry by entry afterwards.
            EXPECT_LE(SdifHashProbeCount() - before, probes) << d.file << " " << part;
            // What stays is no more than the list nodes' stock kept unbounded.
            EXPECT_LE(bound.Held, std::max<int64_t>(unbounded.Held, 0)) << d.file << " " << part;
        }
    }
}

namespace
{
// Names and values of 15 characters, the longest an entry's allowance pays
// for, each its own.
std::string fifteen(const char* head, int i)
{
    // The number is padded on the left with dashes: fifteen("name", 42) is "name", nine dashes and
    // "42". Head and digits together must not pass 15 characters, or the unsigned count of dashes
    // would wrap to a huge value; "column" with five digits makes 11.
    std::string number = std::to_string(i);
    return head + std::string(15 - std::strlen(head) - number.size(), '-') + number;
}

// The highest index is 19999, so numbers have at most five digits. The count is large enough for
// the entries to outweigh the fixed 16 KiB of slack in the budget below.
constexpr int kEntries = 20000;

// A file of kEntries entries of one kind (types with a column or a
// component, components with a matrix type each, whose allowances the bound
// also has).
struct EntriesOfAKind
{
    SdifHeldEntryET entry;
    void (*fill)(SdifFileSt*);
};
const EntriesOfAKind kEntriesOfAKind[] = {
    {eSdifHeldPair,
     [](SdifFileSt* f)
     {
         SdifNameValuesLNewTable(f->NameValues, kSdifNVTStreamID);
         for (int i = 0; i < kEntries; ++i)
             SdifNameValuesLPutCurrNVT(f->NameValues, fifteen("name", i).c_str(), fifteen("value", i).c_str());
     }},
    {eSdifHeldStreamID,
     [](SdifFileSt* f)
     {
         for (int i = 0; i < kEntries; ++i)
             SdifStreamIDTablePutSID(f->StreamIDsTable, static_cast<uint32_t>(i), fifteen("source", i).c_str(),
                                     fifteen("tree", i).c_str());
     }},
    {eSdifHeldMatrixType,
     [](SdifFileSt* f)
     {
         // Types of one column (a type of none is not written).
         for (int i = 0; i < kEntries; ++i)
         {
             SdifMatrixTypeSt* type = SdifCreateMatrixType(sig(numberedSignature(i).c_str()), nullptr);
             SdifMatrixTypeInsertTailColumnDef(type, "v");
             SdifPutMatrixType(f->MatrixTypesTable, type);
         }
     }},
    {eSdifHeldFrameType,
     [](SdifFileSt* f)
     {
         for (int i = 0; i < kEntries; ++i)
         {
             SdifFrameTypeSt* type = SdifCreateFrameType(sig(numberedSignature(i).c_str()), nullptr);
             // All the frame types name the same component, so the file brings no matrix type
             // declarations beside the entries being measured.
             SdifFrameTypePutComponent(type, sig("1TRC"), "p");
             SdifPutFrameType(f->FrameTypesTable, type);
         }
     }},
    {eSdifHeldColumn,
     [](SdifFileSt* f)
     {
         // All the entries go into one type here, so nearly all of what the reader holds is
         // columns and not type records.
         SdifMatrixTypeSt* type = SdifCreateMatrixType(sig("XCOL"), nullptr);
         for (int i = 0; i < kEntries; ++i)
             SdifMatrixTypeInsertTailColumnDef(type, fifteen("column", i).c_str());
         SdifPutMatrixType(f->MatrixTypesTable, type);
     }},
    {eSdifHeldComponent,
     [](SdifFileSt* f)
     {
         SdifFrameTypeSt* frame = SdifCreateFrameType(sig("XFRM"), nullptr);
         for (int i = 0; i < kEntries; ++i)
         {
             SdifMatrixTypeSt* type = SdifCreateMatrixType(sig(numberedSignature(i).c_str()), nullptr);
             SdifMatrixTypeInsertTailColumnDef(type, "v");
             SdifPutMatrixType(f->MatrixTypesTable, type);
             SdifFrameTypePutComponent(frame, sig(numberedSignature(i).c_str()), fifteen("part", i).c_str());
         }
         SdifPutFrameType(f->FrameTypesTable, frame);
     }},
};
} // namespace

TEST(SdifHeldBound, ABlockThatGrowsIsChargedAtItsNewSizeWhileTheOldIsHeld)
{
    // A block that grows may be copied: until then the old one and the new
    // one are both held, so the new one is charged whole beside the old.
    // Shrinking is never refused; a block refused stays as it was.
    struct Case
    {
        const char* what;
        size_t from;
        size_t to;
        // Counted beside what is already held. In the second case growing from 100000 to 150000
        // adds only 50000, which 100000 would cover, yet the charge is the full 150000 and is
        // refused.
        uint64_t room; // beside the first block
        bool given;
    };
    const Case cases[] = {
        {"grown, both fitting", 100000, 150000, 160000, true},
        {"grown, the new size fitting beside the old but not the growth alone", 100000, 150000, 100000, false},
        {"grown by a little, less room than the new size", 100000, 100100, 60000, false},
        {"shrunk, with no room", 100000, 50000, 0, true},
    };
    for (const Case& c : cases)
    {
        const uint64_t none = 0;
        // Unlimited while the first block is made, then lowered. The bound holds a pointer to this
        // variable, so the new limit counts from the next call on.
        uint64_t budget = UINT64_MAX;
        SdifHeldBoundSt bound{&none, &budget, 0, 0, {}, 0};
        SdifHeldBoundSt* before = SdifSetHeldBound(&bound);
        auto* block = static_cast<unsigned char*>(SdifMalloc(c.from));
        ASSERT_NE(block, nullptr) << c.what;
        std::memset(block, 7, c.from);
        // Starts from the amount recorded as held and not from c.from, so the room is exact even
        // if a block is charged at more than the size asked for.
        budget = static_cast<uint64_t>(bound.Held) + c.room;
        void* grown = SdifRealloc(block, c.to);
        SdifSetHeldBound(before);
        EXPECT_EQ(grown != nullptr, c.given) << c.what;
        EXPECT_EQ(bound.Refused != 0, !c.given) << c.what;
        if (grown == nullptr)
        {
            // The old block must still be readable to its last byte after a refusal.
            EXPECT_EQ(block[c.from - 1], 7) << c.what;
            // After a refusal the caller still owns the old block. After a success the old pointer
            // is no longer valid and only the new one may be freed.
            SdifFree(block);
        }
        else
            SdifFree(grown);
    }
}

TEST(SdifFrames, EachDeclaredEntryBringsWhatTheLibraryHoldsOfIt)
{
    // A reader under a bound adds to it, for each entry of the declarations
    // it keeps, the allowance of the entry's kind. With SdifHeldEntryBytes
    // of each kind, a file of entries of 15 characters reads whole from a
    // bound that leaves beside them only the file's record (its read buffer
    // as large as the file brings) and its text read (twice, as it is
    // copied); with half of them it is refused: those are the entries' bytes,
    // and not much more.
    startLibrary();
    const StdErrCapture quiet;
    // Reads a file under a bound and tells whether anything was refused. part counts in halves: 2
    // gives each entry its full allowance, 1 half of it and 0 none. heldAfter is taken while the
    // file is still open, since the close gives the memory back.
    auto read = [](const Written& w, uint64_t budget, uint64_t part, uint64_t* heldAfter)
    {
        const uint64_t none = 0;
        SdifHeldBoundSt bound{&none, &budget, 0, 0, {}, 0};
        for (int entry = 0; entry < eSdifHeldEntryKinds; ++entry)
            bound.Allowance[entry] = SdifHeldEntryBytes(static_cast<SdifHeldEntryET>(entry)) * part / 2;
        SdifHeldBoundSt* before = SdifSetHeldBound(&bound);
        SdifFileSt* in = w.open(eSdifReadFile);
        readPrologue(in);
        *heldAfter = static_cast<uint64_t>(std::max<int64_t>(bound.Held, 0));
        SdifFClose(in);
        SdifSetHeldBound(before);
        return bound.Refused != 0;
    };
    Written empty;
    SdifFileSt* out = empty.open(eSdifWriteFile);
    SdifFWriteGeneralHeader(out);
    SdifFClose(out);
    // Measured on a file with nothing but the general header and then freed of that file's read
    // buffer, so that the buffer for each larger file can be added by its own size.
    uint64_t record = 0;
    ASSERT_FALSE(read(empty, UINT64_MAX, 0, &record));
    record -= SdifReadBufferBytes(empty.path.read().size());
    for (const EntriesOfAKind& k : kEntriesOfAKind)
    {
        Written w;
        out = w.open(eSdifWriteFile);
        k.fill(out);
        SdifFWriteGeneralHeader(out);
        SdifFWriteAllASCIIChunks(out);
        SdifFClose(out);
        const uint64_t size = w.path.read().size();
        // The fixed part of the budget: the record, the read buffer, the text twice and 16 KiB of
        // slack. It has no share for the entries, so these must be paid for by their allowances.
        const uint64_t base = record + SdifReadBufferBytes(size) + 2 * size + (uint64_t{16} << 10);
        uint64_t held = 0;
        EXPECT_FALSE(read(w, base, 2, &held)) << "entries of kind " << k.entry;
        // A read that stopped early for another reason would also pass without a refusal. Holding
        // more than half the allowance for all 20000 entries shows that they were really kept.
        EXPECT_GT(held, SdifHeldEntryBytes(k.entry) / 2 * kEntries) << k.entry;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // (The sanitizers' allocators hold blocks of other sizes.)
        EXPECT_TRUE(read(w, base, 1, &held)) << "entries of kind " << k.entry << ", half their allowance";
#endif
    }
}

TEST(SdifFrames, HeaderUpdateOnFileAndPipe)
{
    startLibrary();
    Written w;
    SdifFileSt* out = w.open(eSdifWriteFile);
    SdifFWriteGeneralHeader(out);
    // Size and matrix count are written as 0 at first and filled in once the matrix is out, the
    // way a writer works that does not know them beforehand.
    SdifFSetCurrFrameHeader(out, sig("1FQ0"), 0, 0, 0, 0.0);
    SdifFWriteFrameHeader(out);
    const float v = 2.0f;
    SdifFWriteMatrix(out, sig("1FQ0"), eSdifFloat4, 1, 1, &v);
    // 40 is what follows the size field: 16 bytes of time, ID and count, 16 of matrix header, 4 of
    // data and 4 of padding.
    EXPECT_EQ(SdifUpdateFrameHeader(out, 40, 1), 0);
    const float after = 3.0f;
    // The update goes back in the stream to change the header. This second frame shows that
    // writing then continues at the end and not in the middle of the first frame.
    SdifFWriteFrameAndOneMatrix(out, sig("1FQ0"), 0, 1.0, sig("1FQ0"), eSdifFloat4, 1, 1, &after);
    SdifFClose(out);
    EXPECT_EQ(w.path.read(), Encoder()
                                 .header()
                                 .floatFrame("1FQ0", "1FQ0", 0, 0, {2})
                                 .floatFrame("1FQ0", "1FQ0", 1, 0, {3})
                                 .bytes);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The read end stays open while the file is opened and written: without a reader the open
    // could wait, and flushing would raise SIGPIPE. The few bytes written fit in the pipe, so
    // nobody has to read them.
    const std::string name = "/dev/fd/" + std::to_string(fds[1]);
    SdifFileSt* piped = SdifFOpenPath(name.c_str(), eSdifWriteFile);
    ASSERT_NE(piped, nullptr);
    SdifFSetCurrFrameHeader(piped, sig("1FQ0"), 0, 0, 0, 0.0);
    SdifFWriteFrameHeader(piped);
    StdErrCapture capture;
    EXPECT_EQ(SdifUpdateFrameHeader(piped, 40, 1), -1);
    EXPECT_EQ(capture.text(), "*Sdif* SdifUpdateFrameHeader: Can't update non-seekable stream\n\n");
    EXPECT_EQ(SdifUpdateChunkSize(piped, 40), -1);
    SdifFClose(piped);
    // Closed only after SdifFClose, which may still flush the frame header into the pipe.
    close(fds[0]);
    close(fds[1]);
}

TEST(SdifFrames, UnknownSizeFrameIsSkippedMatrixByMatrix)
{
    startLibrary();
    Encoder e;
    // A size of 0xFFFFFFFF means that the length is not known, so the skip cannot jump over the
    // frame and has to rely on the count of 2 matrices and their headers.
    e.header().frame("1TRC", 0xFFFFFFFF, 0.0, 1, 2);
    e.matrix("1TRC", 0x0004, 1, 3).f32(1).f32(2).f32(3).zeros(4);
    e.matrix("1PIC", 0x0008, 1, 1).f64(5);
    e.floatFrame("1FQ0", "1FQ0", 1, 1, {4});
    TempPath path(e.bytes);
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifReadFile);
    readPrologue(file);
    SdifFReadFrameHeader(file);
    // The first matrix takes 16 + 12 of data + 4 of padding, the second 16 + 8 with no padding: 56
    // bytes in all. The frame header is not counted, as it was read before.
    EXPECT_EQ(SdifFSkipFrameData(file), 16u + 16 + 16 + 8);
    SdifFGetSignature(file, nullptr);
    // Finding the next frame's signature shows that the padding was skipped as well; 4 bytes too
    // few would land on zeros.
    EXPECT_EQ(file->CurrSignature, sig("1FQ0"));
    SdifFClose(file);
}

TEST(SdifFrames, UndeterminatedPaddingAndIgnore)
{
    TempFile temp;
    temp.putBytes("   x");
    EXPECT_EQ(SdifFReadUndeterminatedPadding(temp.file()), 3u);
    // The byte that ends the padding must still be there for the next read.
    EXPECT_EQ(std::getc(temp.stream()), 'x');
    std::rewind(temp.stream());
    // 100 bytes are asked for and 4 exist, the three blanks and the x, so the count is what was
    // really read.
    EXPECT_EQ(SdifFReadAndIgnore(temp.file(), 100), 4u);
}

TEST(SdifFrames, WritersRefuseUnsupportedTypes)
{
    startLibrary();
    for (SdifDataTypeET type : {eSdifInt8, eSdifUInt8, SdifDataTypeET{0}, SdifDataTypeET{0xFF}})
    {
        recorder::clear();
        TempFile temp(eSdifWriteFile);
        const double values[4] = {};
        EXPECT_EQ(SdifFWriteMatrix(temp.file(), sig("1TRC"), type, 1, 2, values), 0u);
        EXPECT_EQ(SdifFWriteFrameAndOneMatrix(temp.file(), sig("1TRC"), 0, 0, sig("1TRC"), type, 1,
                                              2, values),
                  0u);
        // The type is tested before the first byte goes out. If the frame header were written
        // ahead of the test, a refused matrix would leave a broken frame in the file.
        EXPECT_EQ(temp.bytes(), "");
        EXPECT_EQ(recorder::codes(),
                  (std::vector<int>{eSdifTypeDataNotSupported, eSdifTypeDataNotSupported}));
    }
}

TEST(SdifFrames, RowsReadOneByOne)
{
    startLibrary();
    Encoder e;
    // 16 bytes for the rest of the frame header, 16 for the matrix header and 24 for two rows of
    // three 4-byte values. 24 is a multiple of 8, so the padding read at the end is 0.
    e.header().frame("1TRC", 16 + 16 + 24, 0.0, 1, 1);
    e.matrix("1TRC", 0x0004, 2, 3).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
    TempPath path(e.bytes);
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifReadFile);
    readPrologue(file);
    SdifFReadFrameHeader(file);
    SdifFReadMatrixHeader(file);
    EXPECT_EQ(SdifFReadOneRow(file), 12u);
    EXPECT_EQ(SdifFCurrOneRowCol(file, 3), 3.0);
    EXPECT_EQ(SdifFReadOneRow(file), 12u);
    // The buffer holds one row at a time: after the second read column 1 is 4.0, the first value
    // of row two, and the first row is gone.
    EXPECT_EQ(SdifFCurrOneRowCol(file, 1), 4.0);
    EXPECT_EQ(SdifFReadPadding(file, 0), 0u);
    EXPECT_EQ(SdifFGetSignature(file, nullptr), 4u);
    SdifFClose(file);
    EXPECT_TRUE(recorder::reports().empty());
}

TEST(SdifFrames, SkipPastTheEndIsShort)
{
    startLibrary();
    TempPath path(std::string(10, 'x'));
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifReadFile);
    ASSERT_EQ(file->Seekable, 1);
    EXPECT_EQ(SdifFSkip(file, 4), 4u);
    // Only 6 of the 10 bytes are left after the first skip. Seeking alone would accept a place
    // past the end, so the result has to be held against the real length.
    EXPECT_EQ(SdifFSkip(file, 100), 6u);
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifEof});
    EXPECT_EQ(std::ftell(file->Stream), 10);
    SdifFClose(file);
}

// Skips read through the stream's buffer (up to 8 KiB) and longer ones, which
// seek where the stream can: the bytes after them are the right ones, the kept
// position is the stream's, and a skip past the end reports the cut.
TEST(SdifFrames, ShortAndLongSkipsInFilesAndPipes)
{
    startLibrary();
    std::string bytes(30000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 23);
    struct Case
    {
        uint64_t skip;
        // The first signature takes 4 of the 30000 bytes, so at most 29996 can be skipped. 29996
        // reaches the end exactly and reports nothing, 29997 is cut by one byte and does report,
        // and the last case does not fit in 32 bits.
        uint64_t skipped;
    } cases[] = {{5000, 5000},   {8192, 8192},   {20000, 20000}, {29992, 29992},
                 {29996, 29996}, {29997, 29996}, {40000, 29996}, {uint64_t{1} << 40, 29996}};
    for (const Case& c : cases)
        for (int piped = 0; piped < 2; ++piped)
        {
            const std::string label = std::to_string(c.skip) + (piped ? " through a pipe" : "");
            TempPath path(bytes);
            PipedBytes pipe(bytes);
            recorder::clear();
            SdifFileSt* file = SdifFOpenPath(piped ? pipe.c_str() : path.c_str(), eSdifReadFile);
            ASSERT_NE(file, nullptr) << label;
            ASSERT_EQ(file->Seekable, piped ? 0 : 1) << label;
            ASSERT_EQ(SdifFGetSignature(file, nullptr), 1u) << label;
            EXPECT_EQ(SdifFSkip(file, c.skip), c.skipped) << label;
            // A skip of 5000 leaves the stream at byte 5004. As 5004 % 23 is 13, the signature
            // read there is "nopq".
            const uint64_t at = 4 + c.skipped;
            EXPECT_EQ(recorder::codes(),
                      c.skipped < c.skip ? std::vector<int>{eSdifEof} : std::vector<int>{})
                << label;
            if (!piped)
            {
                // ReadPosition is the library's own record of where the stream stands. It has to
                // be moved by both ways of skipping, or later reads would go by a stale place.
                EXPECT_EQ(file->ReadPosition, ftello(file->Stream)) << label;
                EXPECT_EQ(ftello(file->Stream), static_cast<off_t>(at)) << label;
            }
            // Four whole bytes are needed for a signature: after 29992 the last four are read,
            // after 29996 nothing is left to compare.
            if (at + 4 <= bytes.size())
            {
                EXPECT_EQ(SdifFGetSignature(file, nullptr), 1u) << label;
                EXPECT_EQ(file->CurrSignature,
                          _SdifStringToSignature(bytes.data() + static_cast<size_t>(at)))
                    << label;
            }
            SdifFClose(file);
        }
}

// The row buffer follows every header, also one that fails its test.
TEST(SdifFrames, RowBufferFollowsEveryMatrixHeader)
{
    startLibrary();
    Encoder e;
    // 16 for the rest of the frame header, 24 for the first matrix with its padding, and 16 + 1200
    // for the second, whose single row has 300 values of 4 bytes.
    e.header().frame("1FQ0", 16 + 24 + 16 + 1200, 0, 0, 2);
    e.matrix("1FQ0", 4, 1, 1).f32(1).zeros(4);
    e.matrix("1FQ0", 4, 1, 300);
    for (int i = 0; i < 300; ++i)
        e.f32(static_cast<float>(i));
    TempPath path(e.bytes);
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifReadFile);
    readPrologue(file);
    SdifFReadFrameHeader(file);
    SdifFReadMatrixHeader(file);
    SdifFReadOneRow(file);
    SdifFReadPadding(file, 4);
    EXPECT_EQ(SdifFReadMatrixHeader(file), 16u);
    // Two matrices of one signature in a frame are reported, yet the header is still read whole
    // and answers 16, so the caller can go on to its data.
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifMtrxUsedYet});
    // The first matrix needed room for one value only. If the buffer kept that shape after the
    // failed test, the next row of 300 would not fit.
    EXPECT_EQ(SdifFCurrOneRow(file)->NbValues, 300u);
    EXPECT_EQ(SdifFReadOneRow(file), 1200u);
    EXPECT_EQ(SdifFCurrOneRowCol(file, 300), 299.0);
    SdifFClose(file);
}

TEST(SdifFrames, MatrixSignaturesTableIsNotSizedFromTheCount)
{
    startLibrary();
    Encoder e;
    // Both the size and the matrix count are 0xFFFFFFFF, although no matrix follows. The count is
    // only a claim in the file, so the table starts at 16 places whatever it says.
    e.header().frame("1FQ0", 0xFFFFFFFF, 0, 0, 0xFFFFFFFF);
    TempPath path(e.bytes);
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifReadFile);
    readPrologue(file);
    EXPECT_EQ(SdifFReadFrameHeader(file), 20u);
    EXPECT_EQ(file->MtrxUsed->Capacity, 16u);
    // 40 entries are more than the first 16 places, so the table has to grow while keeping what it
    // holds. i + 1 avoids 0, which stands for no signature.
    for (uint32_t i = 0; i < 40; ++i)
        SdifFPutInMtrxUsed(file, i + 1);
    EXPECT_EQ(file->MtrxUsed->Count, 40u);
    EXPECT_EQ(SdifFIsInMtrxUsed(file, 40), 40u);
    SdifFClose(file);
}
