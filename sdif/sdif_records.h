#pragma once

// Frame and matrix records: headers, frame data, matrix data with its values
// block, and the one-row buffer.

#include "sdif/sdif_base.h"
#include "sdif/sdif_list.h"

struct SdifFrameHeaderSt
{
    SdifSignature Signature;
    uint32_t Size;
    uint32_t NbMatrix;
    uint32_t NumID;
    SdifFloat8 Time;
};

struct SdifMatrixHeaderSt
{
    SdifSignature Signature;
    SdifDataTypeET DataType;
    uint32_t NbRow;
    uint32_t NbCol;
};

struct SdifMatrixDataSt
{
    SdifMatrixHeaderSt* Header;
    int SharedHeader;
    uint32_t Size;
    void* Data;
    uint32_t AllocSize;
};

struct SdifFrameDataSt
{
    SdifFrameHeaderSt* Header;
    SdifMatrixDataSt** Matrix_s;
    // Slots in Matrix_s, the frame type's component count at creation.
    uint32_t SlotCount;
};

struct SdifOneRowSt
{
    SdifDataTypeET DataType;
    uint32_t NbValues;
    void* Data;
    int NbGranuleAlloc;
};

constexpr uint32_t kSdifOneRowGranule = 1024;
// Returned by the value getters on a bad row, column or type.
constexpr double kSdifBadValue = 4294967295.0;

SdifFrameHeaderSt* SdifCreateFrameHeader(SdifSignature signature, uint32_t size, uint32_t nbMatrix, uint32_t numID,
                                         SdifFloat8 time);
SdifFrameHeaderSt* SdifCreateFrameHeaderEmpty(SdifSignature signature);
void SdifKillFrameHeader(SdifFrameHeaderSt* header);

SdifFrameDataSt* SdifCreateFrameData(const SdifHashTableSt* frameTypes, SdifSignature signature, uint32_t numID,
                                     SdifFloat8 time);
void SdifKillFrameData(const SdifHashTableSt* frameTypes, SdifFrameDataSt* frame);
SdifFrameDataSt* SdifFrameDataPutNthMatrixData(SdifFrameDataSt* frame, uint32_t n, SdifMatrixDataSt* matrix);
SdifMatrixDataSt* SdifFrameDataGetNthMatrixData(const SdifFrameDataSt* frame, uint32_t n);
SdifFrameDataSt* SdifFrameDataPutComponentMatrixData(const SdifHashTableSt* frameTypes, SdifFrameDataSt* frame,
                                                     const char* componentName, SdifMatrixDataSt* matrix);
SdifMatrixDataSt* SdifFrameDataGetComponentMatrixData(const SdifHashTableSt* frameTypes, const SdifFrameDataSt* frame,
                                                      const char* componentName);

SdifMatrixHeaderSt* SdifCreateMatrixHeader(SdifSignature signature, SdifDataTypeET type, uint32_t rows,
                                           uint32_t columns);
SdifMatrixHeaderSt* SdifCreateMatrixHeaderEmpty();
void SdifKillMatrixHeader(SdifMatrixHeaderSt* header);

SdifMatrixDataSt* SdifCreateMatrixData(SdifSignature signature, SdifDataTypeET type, uint32_t rows, uint32_t columns);
// A matrix data without header and values, as a file record starts with.
SdifMatrixDataSt* SdifCreateMatrixDataEmpty();
void SdifKillMatrixData(SdifMatrixDataSt* matrix);
int SdifMatrixDataRealloc(SdifMatrixDataSt* matrix, uint64_t bytes);
// Reports error 22 for a header whose values cannot be held; 0.
int SdifMatrixDataHeaderTooLarge();
// Done for every matrix read: inline.
inline int SdifMatrixDataUpdateHeader(SdifMatrixDataSt* matrix, SdifMatrixHeaderSt* header)
{
    uint64_t bytes = 0;
    if (!SdifMatrixBlockBytes(header->DataType, header->NbRow, header->NbCol, &bytes))
        return SdifMatrixDataHeaderTooLarge();
    if (matrix->AllocSize < bytes && !SdifMatrixDataRealloc(matrix, bytes))
        return 0;
    if (matrix->Header && !matrix->SharedHeader && matrix->Header != header)
        SdifKillMatrixHeader(matrix->Header);
    matrix->Header = header;
    matrix->SharedHeader = 1;
    // SdifSizeOfMatrix of a block already measured.
    const uint64_t size = 16 + bytes;
    matrix->Size = static_cast<uint32_t>(size + (size % 8 == 0 ? 0 : 8 - size % 8));
    return 1;
}

uint64_t SdifSizeOfMatrixData(const SdifMatrixHeaderSt* header);
SdifFloat8 SdifMatrixDataGetValue(const SdifMatrixDataSt* matrix, int row, int column);
SdifMatrixDataSt* SdifMatrixDataPutValue(SdifMatrixDataSt* matrix, int row, int column, SdifFloat8 value);
struct SdifMatrixTypeSt;
SdifFloat8 SdifMatrixDataColNameGetValue(const SdifHashTableSt* matrixTypes, const SdifMatrixDataSt* matrix, int row,
                                         const char* columnName);
SdifMatrixDataSt* SdifMatrixDataColNamePutValue(const SdifHashTableSt* matrixTypes, SdifMatrixDataSt* matrix,
                                                int row, const char* columnName, SdifFloat8 value);
int SdifCopyMatrixDataToFloat4(const SdifMatrixDataSt* matrix, SdifFloat4* destination);

SdifOneRowSt* SdifCreateOneRow(SdifDataTypeET type, int granules);
// Grows a row's block to hold `bytes`; false after error 22.
bool SdifOneRowGrow(SdifOneRowSt* row, uint64_t bytes);
// Done for every matrix header read: inline while the block is large enough.
inline SdifOneRowSt* SdifReInitOneRow(SdifOneRowSt* row, SdifDataTypeET type, uint32_t nbValues)
{
    const uint64_t bytes = uint64_t{nbValues} * SdifSizeofDataType(type);
    const uint64_t held = uint64_t{static_cast<uint32_t>(row->NbGranuleAlloc)} * kSdifOneRowGranule;
    if (held < bytes && !SdifOneRowGrow(row, bytes))
        return nullptr;
    row->DataType = type;
    row->NbValues = nbValues;
    return row;
}
void SdifKillOneRow(SdifOneRowSt* row);
SdifFloat8 SdifOneRowGetValue(const SdifOneRowSt* row, int column);
SdifOneRowSt* SdifOneRowPutValue(SdifOneRowSt* row, int column, SdifFloat8 value);
SdifFloat8 SdifOneRowGetValueColName(const SdifOneRowSt* row, const SdifMatrixTypeSt* type, const char* columnName);

// Value conversion shared by matrix data and one-row buffers: a stored value
// as a double, and a double stored as the type keeps it.
SdifFloat8 SdifValueToFloat8(const void* block, size_t index, SdifDataTypeET type);
void SdifFloat8ToValue(void* block, size_t index, SdifDataTypeET type, SdifFloat8 value);
