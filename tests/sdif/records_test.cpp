/*
 * Exercises the library's in-memory SDIF records: converted values, matrix data, frames, headers,
 * one-row buffers and the file record. Tests build a record, check its sizes and contents, and in
 * many cases go on to bad positions, names, types or sizes. Reports collect in one shared
 * recorder, so the expected codes and texts follow the order of the calls, and recorder::clear()
 * starts a new expectation. Ownership matters at the end: a frame keeps the matrices it accepts,
 * while a shared header stays with the test.
 */
#include "sdif_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(SdifValues, ConversionByDataType)
{
    struct Case
    {
        SdifDataTypeET type;
        double put;
        double read;
    };
    const double huge = 1e30;
    // Integer types drop the fraction, then keep the low bits: 200 becomes 200 - 256 = -56 in a
    // signed byte, and 70000.7 becomes 70000 - 65536 = 4464 in two bytes. NaN gives 0. 1e30
    // exceeds even 64 bits and must read back as -1, all 32 bits set.
    const Case cases[] = {
        {eSdifFloat8, 0.1, 0.1},
        {eSdifFloat4, 0.1, static_cast<double>(0.1f)},
        {0x0FFF, 2.5, 2.5}, // unknown codes hold floats
        {eSdifInt1, 200.0, -56.0},
        {eSdifText, -1.0, -1.0},
        {eSdifInt2, 70000.7, 4464.0},
        {eSdifInt2, -3.9, -3.0},
        {eSdifInt4, 3.9, 3.0},
        {eSdifInt4, 4294967297.0, 1.0},
        {eSdifUInt1, -1.0, 255.0},
        {eSdifUInt2, 65537.0, 1.0},
        {eSdifUInt4, -1.0, 4294967295.0},
        {eSdifUInt4, 4294967296.0 + 7.0, 7.0},
        {eSdifInt4, std::nan(""), 0.0},
        {eSdifInt4, huge, -1.0},
    };
    for (const Case& c : cases)
    {
        alignas(8) unsigned char block[16] = {};
        SdifFloat8ToValue(block, 1, c.type, c.put);
        EXPECT_EQ(SdifValueToFloat8(block, 1, c.type), c.read) << std::hex << c.type << " " << c.put;
    }
}

TEST(SdifMatrixData, ValuesByRowAndColumn)
{
    SdifMatrixDataSt* matrix = SdifCreateMatrixData(sig("1TRC"), eSdifInt2, 2, 3);
    ASSERT_NE(matrix, nullptr);
    // Six two-byte values take 12 bytes. Size adds the 16-byte matrix header and 4 bytes that pad
    // the data to a multiple of 8; AllocSize leaves both out.
    EXPECT_EQ(matrix->Size, 16u + 12u + 4u);
    EXPECT_EQ(matrix->AllocSize, 12u);
    EXPECT_EQ(SdifSizeOfMatrixData(matrix->Header), 12u);
    // Numbers the cells 1 to 6 row by row, so a value tells its place: row 2, column 1 holds (2 -
    // 1) * 3 + 1 = 4.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c)
            SdifMatrixDataPutValue(matrix, r, c, (r - 1) * 3 + c);
    EXPECT_EQ(SdifMatrixDataGetValue(matrix, 2, 1), 4.0);
    EXPECT_EQ(SdifMatrixDataGetValue(matrix, 1, 3), 3.0);
    // 100000 - 65536 = 34464 still exceeds the int16 limit, so the cell reads back as -31072. The
    // wrap is silent: no report is expected.
    SdifMatrixDataPutValue(matrix, 1, 1, 100000.0);
    EXPECT_EQ(SdifMatrixDataGetValue(matrix, 1, 1), static_cast<double>(static_cast<int16_t>(100000 & 0xFFFF)));
    EXPECT_TRUE(recorder::reports().empty());

    struct Bad
    {
        int row;
        int column;
    };
    // A bad position makes the read return kSdifBadValue, but the write still returns the matrix,
    // so the returned pointer does not signal the refusal; the report does.
    for (const Bad& b : {Bad{3, 1}, Bad{0, 1}, Bad{1, 0}, Bad{1, 4}, Bad{-1, 2}})
    {
        recorder::clear();
        EXPECT_EQ(SdifMatrixDataGetValue(matrix, b.row, b.column), kSdifBadValue);
        EXPECT_EQ(SdifMatrixDataPutValue(matrix, b.row, b.column, 9.0), matrix);
        ASSERT_EQ(recorder::codes(), (std::vector<int>{eSdifArrayPosition, eSdifArrayPosition}));
        const std::string at = "row " + std::to_string(b.row) + ", col " + std::to_string(b.column);
        EXPECT_NE(recorder::reports()[0].message.find("SdifMatrixDataGetValue:  " + at), std::string::npos);
        EXPECT_NE(recorder::reports()[1].message.find("SdifMatrixDataPutValue: " + at + " "), std::string::npos);
    }
    EXPECT_EQ(SdifMatrixDataGetValue(matrix, 2, 3), 6.0);
    SdifKillMatrixData(matrix);
    SdifKillMatrixData(nullptr);
}

TEST(SdifMatrixData, ValuesByColumnName)
{
    CodedTypes types;
    SdifMatrixDataSt* matrix = SdifCreateMatrixData(sig("1FOF"), eSdifFloat4, 2, 7);
    // Tex is the fourth column of 1FOF, so a value written by name must turn up at column index 4.
    SdifMatrixDataColNamePutValue(types.matrices, matrix, 2, "Tex", 0.5);
    EXPECT_EQ(SdifMatrixDataGetValue(matrix, 2, 4), 0.5);
    EXPECT_EQ(SdifMatrixDataColNameGetValue(types.matrices, matrix, 2, "Tex"), 0.5);
    EXPECT_TRUE(recorder::reports().empty());
    EXPECT_EQ(SdifMatrixDataColNameGetValue(types.matrices, matrix, 1, "Nope"), kSdifBadValue);
    SdifMatrixDataColNamePutValue(types.matrices, matrix, 1, "Nope", 1.0);
    // Changing the signature leaves the data alone but breaks the lookup of the matrix type, which
    // precedes that of the column: the third report names 1XXX although Tex was asked for.
    matrix->Header->Signature = sig("1XXX");
    EXPECT_EQ(SdifMatrixDataColNameGetValue(types.matrices, matrix, 1, "Tex"), kSdifBadValue);
    EXPECT_EQ(reportTexts(), (std::vector<std::string>{"--> Not Find : ''Nope' of '1FOF' matrix type'\n\n",
                                               "--> Not Find : ''Nope' of '1FOF' matrix type'\n\n",
                                               "--> Not Find : ''1XXX' Matrix type'\n\n"}));
    SdifKillMatrixData(matrix);
}

TEST(SdifMatrixData, CopyToFloat4)
{
    struct Case
    {
        SdifDataTypeET type;
        double stored;
        float copied;
    };
    // The values expose a wrong signedness: byte 200 read as signed would give -56. 4000000000 is
    // past the int32 limit, yet exact in a float because it is a multiple of 256.
    const Case cases[] = {{eSdifUInt1, 200, 200.0f}, {eSdifInt1, -56, -56.0f}, {eSdifText, -56, -56.0f},
                          {eSdifFloat8, 0.25, 0.25f}, {eSdifUInt4, 4000000000.0, 4000000000.0f},
                          {eSdifInt2, -300, -300.0f}, {eSdifFloat4, 1.5, 1.5f}};
    for (const Case& c : cases)
    {
        SdifMatrixDataSt* matrix = SdifCreateMatrixData(sig("1ABC"), c.type, 1, 2);
        SdifMatrixDataPutValue(matrix, 1, 2, c.stored);
        float out[2] = {9, 9};
        EXPECT_EQ(SdifCopyMatrixDataToFloat4(matrix, out), 1);
        // Column 1 was never written, so the 0 that replaces the 9 shows that new matrix data
        // starts zeroed.
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], c.copied) << std::hex << c.type;
        SdifKillMatrixData(matrix);
    }
    // The copy has no conversion for eight-byte integers: it returns 0, reports the type and
    // leaves the caller's 9 in place.
    SdifMatrixDataSt* int8 = SdifCreateMatrixData(sig("1ABC"), eSdifInt8, 1, 1);
    float out = 9;
    StdErrCapture quiet;
    EXPECT_EQ(SdifCopyMatrixDataToFloat4(int8, &out), 0);
    EXPECT_EQ(out, 9.0f);
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifDataTypeUnknown});
    SdifKillMatrixData(int8);
}

TEST(SdifMatrixData, BlocksGrowInWholeKibibytes)
{
    SdifMatrixDataSt* matrix = SdifCreateMatrixDataEmpty();
    // The block grows to the next kibibyte above the request, so exactly 1024 gets 2048. 2000 then
    // fits without growth, and 2049 moves on to 3072.
    EXPECT_EQ(SdifMatrixDataRealloc(matrix, 1024), 1);
    EXPECT_EQ(matrix->AllocSize, 2048u);
    EXPECT_EQ(SdifMatrixDataRealloc(matrix, 2000), 1);
    EXPECT_EQ(matrix->AllocSize, 2048u);
    EXPECT_EQ(SdifMatrixDataRealloc(matrix, 2049), 1);
    EXPECT_EQ(matrix->AllocSize, 3072u);

    // A header shared with the owner of the matrix data.
    SdifMatrixHeaderSt* header = SdifCreateMatrixHeader(sig("1TRC"), eSdifFloat8, 100, 4);
    // 100 rows of four eight-byte values need 3200 bytes, more than the 3072 at hand, so taking
    // the header also grows the block to 4096.
    EXPECT_EQ(SdifMatrixDataUpdateHeader(matrix, header), 1);
    EXPECT_EQ(matrix->Header, header);
    EXPECT_EQ(matrix->SharedHeader, 1);
    EXPECT_EQ(matrix->AllocSize, 4096u);
    EXPECT_EQ(matrix->Size, 16u + 3200u);
    SdifMatrixDataPutValue(matrix, 100, 4, 2.5);
    EXPECT_EQ(SdifMatrixDataGetValue(matrix, 100, 4), 2.5);

    // Sizes past 2 GiB, also those that wrap in 32 bits, allocate nothing.
    const uint32_t before = matrix->AllocSize;
    void* data = matrix->Data;
    const uint64_t allocations = SdifAllocStats().Allocations;
    EXPECT_EQ(SdifMatrixDataRealloc(matrix, (uint64_t{1} << 31) + 1), 0);
    // The matrix holds this same header, so the new counts are visible to it before the call
    // checks them. At eight bytes a value the size nears 2 to the power 67, past even 64 bits.
    header->NbRow = 0xFFFFFFFF;
    header->NbCol = 0xFFFFFFFF;
    EXPECT_EQ(SdifMatrixDataUpdateHeader(matrix, header), 0);
    header->NbRow = 0x10000;
    header->NbCol = 0x10001; // 32 bits would wrap to 0x80000 bytes
    header->DataType = eSdifFloat8;
    EXPECT_EQ(SdifMatrixDataUpdateHeader(matrix, header), 0);
    // 0x40000000 * 2 * 4 is 2 to the power 33, which would wrap to 0 in 32 bits.
    EXPECT_EQ(SdifCreateMatrixData(sig("1TRC"), eSdifFloat4, 0x40000000, 2), nullptr);
    EXPECT_EQ(SdifCreateMatrixData(sig("1TRC"), eSdifFloat8, 0xFFFFFFFF, 0xFFFFFFFF), nullptr);
    EXPECT_EQ(SdifAllocStats().Allocations, allocations);
    EXPECT_EQ(matrix->AllocSize, before);
    EXPECT_EQ(matrix->Data, data);
    EXPECT_EQ(recorder::codes(), std::vector<int>(5, eSdifAllocationFailed));

    // A failed growth drops the block.
    recorder::clear();
    {
        FailAllocations fail(0);
        EXPECT_EQ(SdifMatrixDataRealloc(matrix, 10000), 0);
    }
    EXPECT_EQ(matrix->Data, nullptr);
    EXPECT_EQ(matrix->AllocSize, 0u);
    EXPECT_NE(recorder::reports().at(0).message.find("MatrixData reallocation from 4096 to 10240 returned"),
              std::string::npos);
    // The shared header still claims 0x10000 rows, so row 1, column 1 is in range; it is the
    // missing block that makes the read fail.
    EXPECT_EQ(SdifMatrixDataGetValue(matrix, 1, 1), kSdifBadValue);
    SdifKillMatrixData(matrix);
    SdifKillMatrixHeader(header);
}

TEST(SdifFrameData, MatricesGoInOrder)
{
    CodedTypes types;
    SdifFrameDataSt* frame = SdifCreateFrameData(types.frames, sig("1FOB"), 3, 0.5);
    ASSERT_NE(frame, nullptr);
    // The 16 bytes are the time (8), the ID (4) and the matrix count (4); the signature and the
    // size field itself are not counted.
    EXPECT_EQ(frame->Header->Size, 16u);
    EXPECT_EQ(frame->Header->NbMatrix, 0u);
    EXPECT_EQ(frame->SlotCount, 3u);
    SdifMatrixDataSt* fq0 = SdifCreateMatrixData(sig("1FQ0"), eSdifFloat4, 1, 3);
    SdifMatrixDataSt* fof = SdifCreateMatrixData(sig("1FOF"), eSdifFloat4, 2, 7);
    SdifMatrixDataSt* cha = SdifCreateMatrixData(sig("1CHA"), eSdifFloat4, 2, 4);

    // Slots fill in order without gaps: the position must be NbMatrix + 1. Slot 2 of an empty
    // frame is refused, and fof stays with the caller, who offers it again below.
    EXPECT_EQ(SdifFrameDataPutNthMatrixData(frame, 2, fof), nullptr);
    ASSERT_EQ(recorder::codes(), std::vector<int>{eSdifAffectationOrder});
    EXPECT_NE(recorder::reports()[0].message.find("in FrameData '1FOB' ID:3 T:0.5 with Last:0 YourNth:2"),
              std::string::npos);
    EXPECT_EQ(frame->Header->NbMatrix, 0u);
    EXPECT_EQ(SdifFrameDataPutNthMatrixData(frame, 1, fq0), frame);
    EXPECT_EQ(SdifFrameDataPutNthMatrixData(frame, 2, fof), frame);
    EXPECT_EQ(frame->Header->Size, 16u + fq0->Size + fof->Size);
    EXPECT_EQ(SdifFrameDataGetNthMatrixData(frame, 2), fof);
    EXPECT_EQ(SdifFrameDataGetNthMatrixData(frame, 3), nullptr);
    EXPECT_EQ(SdifFrameDataGetNthMatrixData(frame, 0), nullptr);
    EXPECT_EQ(SdifFrameDataGetComponentMatrixData(types.frames, frame, "Formants"), fof);
    EXPECT_EQ(SdifFrameDataGetComponentMatrixData(types.frames, frame, "FormantsChannels"), nullptr);

    recorder::clear();
    // PitchModeHit is the component for 1FQ0, so a 1CHA matrix is refused and the report names
    // both signatures. cha remains usable and goes into its own component later.
    EXPECT_EQ(SdifFrameDataPutComponentMatrixData(types.frames, frame, "PitchModeHit", cha), nullptr);
    EXPECT_EQ(SdifFrameDataPutComponentMatrixData(types.frames, frame, "Nope", cha), nullptr);
    EXPECT_EQ(SdifFrameDataGetComponentMatrixData(types.frames, frame, "Nope"), nullptr);
    EXPECT_EQ(reportTexts(), (std::vector<std::string>{
                         "--> Affectation must be in order : 'F:1FOB ID:3 T:0.5\n   '1CHA' is not matrix type of "
                         "PitchModeHit\n   '1FQ0' waiting'\n\n",
                         "--> Not Find : ''Nope' not a component of '1FOB' Frame Type'\n\n",
                         "--> Not Find : ''Nope' is not a component of '1FOB' Frame Type'\n\n"}));
    EXPECT_EQ(SdifFrameDataPutComponentMatrixData(types.frames, frame, "FormantsChannels", cha), frame);
    EXPECT_EQ(frame->Header->NbMatrix, 3u);
    // Past the frame type's slots nothing is written.
    SdifMatrixDataSt* extra = SdifCreateMatrixData(sig("1GAI"), eSdifFloat4, 1, 1);
    recorder::clear();
    // Position 4 is next in order after three matrices, but the frame type has three slots. The
    // refused matrix is killed by the test, while the accepted ones are left to the frame.
    EXPECT_EQ(SdifFrameDataPutNthMatrixData(frame, 4, extra), nullptr);
    EXPECT_EQ(recorder::codes(), std::vector<int>{eSdifAffectationOrder});
    SdifKillMatrixData(extra);
    SdifKillFrameData(types.frames, frame);

    recorder::clear();
    EXPECT_EQ(SdifCreateFrameData(types.frames, sig("1XYZ"), 0, 0), nullptr);
    SdifKillFrameData(types.frames, nullptr);
    EXPECT_EQ(reportTexts(), (std::vector<std::string>{"--> Not Find : 'Frame Type '1XYZ''\n\n",
                                               "--> Attempt to free a NULL pointer : 'FrameData free'\n\n"}));
}

TEST(SdifFrameData, Headers)
{
    SdifFrameHeaderSt* empty = SdifCreateFrameHeaderEmpty(sig("1TRC"));
    EXPECT_EQ(empty->Signature, sig("1TRC"));
    EXPECT_EQ(empty->Size, 16u);
    EXPECT_EQ(empty->NbMatrix, 0u);
    EXPECT_EQ(empty->NumID, 0u);
    EXPECT_EQ(empty->Time, 0.0);
    SdifKillFrameHeader(empty);
    SdifMatrixHeaderSt* matrix = SdifCreateMatrixHeaderEmpty();
    EXPECT_EQ(matrix->Signature, 0u);
    EXPECT_EQ(matrix->DataType, eSdifFloat4);
    EXPECT_EQ(matrix->NbRow, 0u);
    SdifKillMatrixHeader(matrix);
    SdifKillFrameHeader(nullptr);
    SdifKillMatrixHeader(nullptr);
    {
        FailAllocations fail(0);
        EXPECT_EQ(SdifCreateFrameHeaderEmpty(1), nullptr);
        EXPECT_EQ(SdifCreateMatrixHeaderEmpty(), nullptr);
        EXPECT_EQ(SdifCreateMatrixData(1, eSdifFloat4, 1, 1), nullptr);
    }
    // The 21s come from killing two null headers, the 22s from the three creations without memory.
    // Matrix data that cannot be allocated adds a single report.
    EXPECT_EQ(recorder::codes(), (std::vector<int>{21, 21, 22, 22, 22}));
}

TEST(SdifOneRow, GranulesAndValues)
{
    SdifOneRowSt* row = SdifCreateOneRow(eSdifFloat4, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->NbValues, 0u);
    // Granules fill to the last byte, unlike matrix blocks: 256 float4 values are 1024 bytes and
    // keep one granule, while 300 float8 values are 2400 bytes and need three.
    EXPECT_EQ(SdifReInitOneRow(row, eSdifFloat4, 256), row);
    EXPECT_EQ(row->NbGranuleAlloc, 1);
    EXPECT_EQ(SdifReInitOneRow(row, eSdifFloat8, 300), row);
    EXPECT_EQ(row->NbGranuleAlloc, 3);
    EXPECT_EQ(row->DataType, eSdifFloat8);
    EXPECT_EQ(row->NbValues, 300u);
    SdifOneRowPutValue(row, 300, -2.5);
    EXPECT_EQ(SdifOneRowGetValue(row, 300), -2.5);
    EXPECT_TRUE(recorder::reports().empty());

    EXPECT_EQ(SdifOneRowGetValue(row, 301), kSdifBadValue);
    SdifOneRowPutValue(row, 0, 1.0);
    EXPECT_EQ(reportTexts(), (std::vector<std::string>{
                         "--> Attempt to access to a non-existing square in an array : 'OneRow Get Value Col : 301 '\n\n",
                         "--> Attempt to access to a non-existing square in an array : 'OneRow Put Value Col : 0 '\n\n"}));

    // Sizes past 2 GiB are refused and the buffer stays as it was.
    recorder::clear();
    const uint64_t allocations = SdifAllocStats().Allocations;
    EXPECT_EQ(SdifReInitOneRow(row, eSdifFloat8, 0xFFFFFFFF), nullptr);
    // 0x20000001 * 8 is 2 to the power 32 plus 8; in 32 bits it would wrap to 8 and seem to fit
    // the present buffer.
    EXPECT_EQ(SdifReInitOneRow(row, eSdifFloat8, 0x20000001), nullptr);
    EXPECT_EQ(SdifAllocStats().Allocations, allocations);
    EXPECT_EQ(row->NbValues, 300u);
    EXPECT_EQ(row->NbGranuleAlloc, 3);
    EXPECT_EQ(recorder::codes(), (std::vector<int>{22, 22}));

    CodedTypes types;
    SdifMatrixTypeSt* fof = SdifGetMatrixType(types.matrices, sig("1FOF"));
    // The same row is set up again for fewer values of another type. BandWidth is column 3 of
    // 1FOF, and int4 storage cuts 42.9 to 42.
    SdifReInitOneRow(row, eSdifInt4, 7);
    SdifOneRowPutValue(row, 3, 42.9);
    EXPECT_EQ(SdifOneRowGetValueColName(row, fof, "BandWidth"), 42.0);
    SdifKillOneRow(row);

    recorder::clear();
    StdErrCapture quiet;
    // Creation fails for three reasons, each with its own text: no granules, a type a row cannot
    // hold, and a size of about two tebibytes.
    EXPECT_EQ(SdifCreateOneRow(eSdifFloat4, 0), nullptr);
    EXPECT_EQ(SdifCreateOneRow(eSdifInt8, 1), nullptr);
    EXPECT_EQ(SdifCreateOneRow(eSdifFloat4, 0x7FFFFFFF), nullptr);
    SdifKillOneRow(nullptr);
    EXPECT_EQ(reportTexts(), (std::vector<std::string>{
                         "--> Attempt to allocate memory : 'NbGranuleAlloc of OneRow <= 0. You must protect it at "
                         "upper level.'\n\n",
                         "--> Type of data Not in DataTypeUnion  : 'Data of a OneRow : 0x108'\n\n",
                         "--> Attempt to allocate memory : 'OneRow->Data allocation'\n\n",
                         "--> Attempt to free a NULL pointer : 'OneRow free'\n\n"}));
}

TEST(SdifFileRecord, MadeOverAStream)
{
    TempFile temp(eSdifReadFile, "made.sdif");
    SdifFileSt* file = temp.file();
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->Name, "made.sdif");
    EXPECT_EQ(file->Mode, eSdifReadFile);
    EXPECT_EQ(file->Seekable, 1);
    EXPECT_EQ(file->FormatVersion, 3u);
    EXPECT_EQ(file->TypeDefVersion, 1u);
    EXPECT_EQ(file->MatrixTypesTable->BucketCount, 127u);
    EXPECT_EQ(file->NameValues->PairBuckets, 31);
    EXPECT_EQ(file->StreamIDsTable->Entries->BucketCount, 1u);
    EXPECT_EQ(file->MtrxUsed->Capacity, 16u);
    EXPECT_EQ(file->CurrOneRow->DataType, eSdifFloat4);
    EXPECT_EQ(file->CurrOneRow->NbGranuleAlloc, 1);
    EXPECT_EQ(file->CurrMtrxData->Header, nullptr);
    EXPECT_EQ(file->CurrMtrxData->Data, nullptr);
    EXPECT_EQ(file->Errors->File, file);
    {
        // The first five allocations succeed, so creation breaks off with the record partly built.
        // It must return null and leave the stream open, because temp still uses and closes it.
        FailAllocations fail(5);
        EXPECT_EQ(SdifFCreateOnStream(temp.stream(), "x", eSdifReadFile), nullptr);
    }
    EXPECT_FALSE(recorder::reports().empty());
}
