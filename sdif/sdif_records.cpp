/*
 * Creates, fills, reads and frees frame records, matrix records and one-row buffers in memory.
 * Values sit in untyped blocks: the cell functions check a 1-based position, turn it into a
 * zero-based element index and let two converters switch on the data type. A frame starts with
 * empty slots sized by its frame type, takes matrices strictly in slot order while its header's
 * count and size grow, and frees them when it is killed. A matrix owns its header or borrows it,
 * as SharedHeader tells, and that decides what is freed with it. Failures are reported through the
 * error macros and mostly come back as null, 0, false or kSdifBadValue.
 */
#include "sdif/sdif_error.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_records.h"
#include "sdif/sdif_types.h"

#include <cmath>
#include <cstring>

namespace
{
// Copies the bytes out instead of casting the pointer, so the block needs no alignment for T and
// no aliasing rule is broken. The index counts elements, not bytes, and nothing here checks it
// against the block's size.
template <typename T>
T load(const void* block, size_t index)
{
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(block) + index * sizeof(T), sizeof v);
    return v;
}

// Counterpart of load. T is named explicitly by the callers because it fixes both the stride and
// the number of bytes written.
template <typename T>
void store(void* block, size_t index, T v)
{
    std::memcpy(static_cast<unsigned char*>(block) + index * sizeof(T), &v, sizeof v);
}

// Truncation toward zero that stays defined for every double.
int64_t truncated(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // The literal rounds to 2^63 as a double, the first value beyond int64_t, so the test has to
    // be >= and not >.
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// Positions are 1-based. The sign test comes first: a negative index cast to unsigned would turn
// into a huge number.
bool inRange(int index, uint32_t count)
{
    return index >= 1 && static_cast<uint32_t>(index) <= count;
}

// Values are stored row after row. In a matrix of 4 columns, row 2, column 3 gives 1 * 4 + 2 = 6.
// The caller must have checked the position, since row 0 would wrap around.
size_t cellIndex(const SdifMatrixHeaderSt* header, int row, int column)
{
    return static_cast<size_t>(row - 1) * header->NbCol + static_cast<size_t>(column - 1);
}

// A matrix can lack its header or its values block, as one fresh from SdifCreateMatrixDataEmpty
// does, so both are tested before the counts are read.
bool validCell(const SdifMatrixDataSt* matrix, int row, int column)
{
    return matrix && matrix->Header && matrix->Data && inRange(row, matrix->Header->NbRow) &&
           inRange(column, matrix->Header->NbCol);
}

// Values block of matrix data or a one-row buffer, grown in whole KiB.
uint64_t roundedBlock(uint64_t bytes)
{
    // The result is strictly larger than the request: 1000 gives 1024, 1024 gives 2048 and 0 gives
    // 1024, so a reallocation is never asked for zero bytes.
    return bytes / 1024 * 1024 + 1024;
}
} // namespace

// The type sets the element width, so the index must be counted in elements of that same type.
// Every integer type handled here has at most 32 bits and converts to a double exactly.
SdifFloat8 SdifValueToFloat8(const void* block, size_t index, SdifDataTypeET type)
{
    switch (type)
    {
    case eSdifFloat8:
        return load<double>(block, index);
    case eSdifInt1:
    case eSdifText:
        return load<int8_t>(block, index);
    case eSdifInt2:
        return load<int16_t>(block, index);
    case eSdifInt4:
        return load<int32_t>(block, index);
    case eSdifUInt1:
        return load<uint8_t>(block, index);
    case eSdifUInt2:
        return load<uint16_t>(block, index);
    case eSdifUInt4:
        return load<uint32_t>(block, index);
    // Float4 is read here, and so is a type that has no case of its own. Callers that must refuse
    // unknown types have to test for them first.
    default:
        return static_cast<double>(load<float>(block, index));
    }
}

// Integer types drop the fraction and then keep only the low bits, so large values wrap instead of
// saturating. Storing 300.7 as Int1 truncates to 300 (0x12C) and keeps 0x2C, which reads back as
// 44.
void SdifFloat8ToValue(void* block, size_t index, SdifDataTypeET type, SdifFloat8 value)
{
    // Going through a signed 64-bit value lets signed and unsigned types of one width share a
    // case, as their bit patterns agree: -1 becomes 0xFF in one byte, read back as -1 for Int1 and
    // 255 for UInt1.
    const auto bits = static_cast<uint64_t>(truncated(value));
    switch (type)
    {
    case eSdifFloat8:
        store<double>(block, index, value);
        break;
    case eSdifInt1:
    case eSdifText:
    case eSdifUInt1:
        store<uint8_t>(block, index, static_cast<uint8_t>(bits & 0xFFu));
        break;
    case eSdifInt2:
    case eSdifUInt2:
        store<uint16_t>(block, index, static_cast<uint16_t>(bits & 0xFFFFu));
        break;
    case eSdifInt4:
    case eSdifUInt4:
        store<uint32_t>(block, index, static_cast<uint32_t>(bits & 0xFFFFFFFFu));
        break;
    default:
        store<float>(block, index, static_cast<float>(value));
        break;
    }
}

// ---------------------------------------------------------------------------
// Frame records

SdifFrameHeaderSt* SdifCreateFrameHeader(SdifSignature signature, uint32_t size, uint32_t nbMatrix, uint32_t numID,
                                         SdifFloat8 time)
{
    auto* header = static_cast<SdifFrameHeaderSt*>(SdifMalloc(sizeof(SdifFrameHeaderSt)));
    if (!header)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "FrameHeader allocation");
        return nullptr;
    }
    *header = SdifFrameHeaderSt{signature, size, nbMatrix, numID, time};
    return header;
}

// Starts at size 16 with no matrices, the same state SdifCreateFrameData gives its own header.
SdifFrameHeaderSt* SdifCreateFrameHeaderEmpty(SdifSignature signature)
{
    return SdifCreateFrameHeader(signature, 16, 0, 0, 0.0);
}

void SdifKillFrameHeader(SdifFrameHeaderSt* header)
{
    if (!header)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "FrameHeader free");
        return;
    }
    SdifFree(header);
}

// Needs the frame type to be known already, because its component count fixes how many matrices
// the frame can ever take.
SdifFrameDataSt* SdifCreateFrameData(const SdifHashTableSt* frameTypes, SdifSignature signature, uint32_t numID,
                                     SdifFloat8 time)
{
    const SdifFrameTypeSt* type = SdifGetFrameType(frameTypes, signature);
    if (!type)
    {
        SDIF_ERRORF(nullptr, eSdifNotFound, "Frame Type '%s'", SdifSignatureToString(signature));
        return nullptr;
    }
    // A negative count would become a huge unsigned number of slots.
    const auto slots = static_cast<uint32_t>(type->ComponentCount < 0 ? 0 : type->ComponentCount);
    auto* frame = static_cast<SdifFrameDataSt*>(SdifMalloc(sizeof(SdifFrameDataSt)));
    // Each allocation is tried only if the one before succeeded, so a null header below stands for
    // a failure at any of the three steps. Slots must start out null because SdifKillFrameData
    // visits them all, filled or not.
    auto* matrices = frame ? static_cast<SdifMatrixDataSt**>(SdifCalloc(slots, sizeof(SdifMatrixDataSt*))) : nullptr;
    SdifFrameHeaderSt* header = matrices ? SdifCreateFrameHeader(signature, 16, 0, numID, time) : nullptr;
    if (!header)
    {
        SdifFree(matrices);
        SdifFree(frame);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "FrameData allocation");
        return nullptr;
    }
    frame->Header = header;
    frame->Matrix_s = matrices;
    frame->SlotCount = slots;
    return frame;
}

// Frees the matrices along with the frame, so a caller must not kill a matrix it has put here, nor
// put one matrix into two frames.
void SdifKillFrameData(const SdifHashTableSt*, SdifFrameDataSt* frame)
{
    if (!frame)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "FrameData free");
        return;
    }
    if (frame->Matrix_s)
    {
        // Runs over the slot count kept at creation and not NbMatrix; empty slots are passed as
        // null, which SdifKillMatrixData accepts quietly.
        for (uint32_t i = 0; i < frame->SlotCount; ++i)
            SdifKillMatrixData(frame->Matrix_s[i]);
        SdifFree(frame->Matrix_s);
    }
    else
        SDIF_ERROR(nullptr, eSdifFreeNull, "FrameData->Matrix_s free");
    if (frame->Header)
        SdifKillFrameHeader(frame->Header);
    else
        SDIF_ERROR(nullptr, eSdifFreeNull, "FrameHeader free");
    SdifFree(frame);
}

// On success the frame takes over the matrix, which must not be null; on a refusal the frame is
// unchanged and the caller still owns it. With two matrices present only n = 3 is accepted, and
// only if the type has a third slot.
SdifFrameDataSt* SdifFrameDataPutNthMatrixData(SdifFrameDataSt* frame, uint32_t n, SdifMatrixDataSt* matrix)
{
    SdifFrameHeaderSt* h = frame->Header;
    // Only the next free slot, and only within the frame type's slots.
    if (n != h->NbMatrix + 1 || n > frame->SlotCount)
    {
        SDIF_ERRORF(nullptr, eSdifAffectationOrder, "in FrameData '%s' ID:%u T:%g with Last:%d YourNth:%d",
                    SdifSignatureToString(h->Signature), h->NumID, h->Time, static_cast<int>(h->NbMatrix),
                    static_cast<int>(n));
        return nullptr;
    }
    frame->Matrix_s[n - 1] = matrix;
    h->NbMatrix = n;
    // The size is taken as it stands now: a header size of 16 and a matrix of 40 bytes make 56. A
    // matrix resized after this point does not update the frame.
    h->Size += matrix->Size;
    return frame;
}

// Bounded by the matrices put so far, not by the slots, so a slot still waiting gives null without
// an error report.
SdifMatrixDataSt* SdifFrameDataGetNthMatrixData(const SdifFrameDataSt* frame, uint32_t n)
{
    if (n == 0 || n > frame->Header->NbMatrix)
        return nullptr;
    return frame->Matrix_s[n - 1];
}

namespace
{
// The named component of the frame's type, or null after a report in the
// put or get wording.
const SdifComponentSt* componentOf(const SdifHashTableSt* frameTypes, const SdifFrameDataSt* frame,
                                   const char* componentName, bool forPut)
{
    const SdifSignature signature = frame->Header->Signature;
    const SdifFrameTypeSt* type = SdifGetFrameType(frameTypes, signature);
    if (!type)
    {
        if (forPut)
            SDIF_ERRORF(nullptr, eSdifNotFound, "Frame Type '%s'", SdifSignatureToString(signature));
        else
            SDIF_ERRORF(nullptr, eSdifNotFound, "'%s' Frame Type", SdifSignatureToString(signature));
        return nullptr;
    }
    const SdifComponentSt* component = SdifFrameTypeGetComponent(type, componentName);
    if (!component)
    {
        // A null name is shown as empty text, because %s needs a real string.
        const char* name = componentName ? componentName : "";
        if (forPut)
            SDIF_ERRORF(nullptr, eSdifNotFound, "'%s' not a component of '%s' Frame Type", name,
                        SdifSignatureToString(signature));
        else
            SDIF_ERRORF(nullptr, eSdifNotFound, "'%s' is not a component of '%s' Frame Type", name,
                        SdifSignatureToString(signature));
    }
    return component;
}
} // namespace

// The component's number in the frame type is its slot, so components have to be put in that
// order: offering number 2 to an empty frame is refused even when its signature matches.
SdifFrameDataSt* SdifFrameDataPutComponentMatrixData(const SdifHashTableSt* frameTypes, SdifFrameDataSt* frame,
                                                     const char* componentName, SdifMatrixDataSt* matrix)
{
    const SdifComponentSt* component = componentOf(frameTypes, frame, componentName, true);
    if (!component)
        return nullptr;
    if (!matrix->Header || matrix->Header->Signature != component->MatrixSignature)
    {
        const SdifFrameHeaderSt* h = frame->Header;
        // Three signature texts are in use at once in this report, so it relies on
        // SdifSignatureToString keeping earlier results intact across the later calls.
        const char* frameText = SdifSignatureToString(h->Signature);
        const char* matrixText = SdifSignatureToString(matrix->Header ? matrix->Header->Signature : 0);
        SDIF_ERRORF(nullptr, eSdifAffectationOrder, "F:%s ID:%u T:%g\n   '%s' is not matrix type of %s\n   '%s' waiting",
                    frameText, h->NumID, h->Time, matrixText, componentName,
                    SdifSignatureToString(component->MatrixSignature));
        return nullptr;
    }
    return SdifFrameDataPutNthMatrixData(frame, static_cast<uint32_t>(component->Number), matrix);
}

SdifMatrixDataSt* SdifFrameDataGetComponentMatrixData(const SdifHashTableSt* frameTypes, const SdifFrameDataSt* frame,
                                                      const char* componentName)
{
    const SdifComponentSt* component = componentOf(frameTypes, frame, componentName, false);
    // Numbers count from 1. The test precedes the cast to unsigned, where a negative number would
    // look like a large slot.
    if (!component || component->Number < 1)
        return nullptr;
    return SdifFrameDataGetNthMatrixData(frame, static_cast<uint32_t>(component->Number));
}

// ---------------------------------------------------------------------------
// Matrix records

SdifMatrixHeaderSt* SdifCreateMatrixHeader(SdifSignature signature, SdifDataTypeET type, uint32_t rows,
                                           uint32_t columns)
{
    auto* header = static_cast<SdifMatrixHeaderSt*>(SdifMalloc(sizeof(SdifMatrixHeaderSt)));
    if (!header)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "MatrixHeader allocation");
        return nullptr;
    }
    *header = SdifMatrixHeaderSt{signature, type, rows, columns};
    return header;
}

SdifMatrixHeaderSt* SdifCreateMatrixHeaderEmpty()
{
    return SdifCreateMatrixHeader(0, eSdifFloat4, 0, 0);
}

void SdifKillMatrixHeader(SdifMatrixHeaderSt* header)
{
    if (!header)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "MatrixHeader free");
        return;
    }
    SdifFree(header);
}

// Bytes of the values alone, without header or padding. The counts are widened before the
// multiplication: 65536 rows by 65536 columns would give 0 in 32 bits.
uint64_t SdifSizeOfMatrixData(const SdifMatrixHeaderSt* header)
{
    return uint64_t{header->NbRow} * uint64_t{header->NbCol} * SdifSizeofDataType(header->DataType);
}

// Zeroed fields mean no header, no block and AllocSize 0, the state from which
// SdifMatrixDataUpdateHeader can attach a header and allocate the first block.
SdifMatrixDataSt* SdifCreateMatrixDataEmpty()
{
    auto* matrix = static_cast<SdifMatrixDataSt*>(SdifCalloc(1, sizeof(SdifMatrixDataSt)));
    if (!matrix)
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "MatrixData allocation");
    return matrix;
}

// Gives a matrix that owns its header and has its values zeroed. Whatever was allocated before a
// failing step is released before returning null.
SdifMatrixDataSt* SdifCreateMatrixData(SdifSignature signature, SdifDataTypeET type, uint32_t rows, uint32_t columns)
{
    uint64_t bytes = 0;
    // The size is checked before anything is allocated, so a refusal has nothing to undo and the
    // narrowing casts below work on an accepted size.
    if (!SdifMatrixBlockBytes(type, rows, columns, &bytes))
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "MatrixData->Data allocation");
        return nullptr;
    }
    SdifMatrixDataSt* matrix = SdifCreateMatrixDataEmpty();
    if (!matrix)
        return nullptr;
    matrix->Header = SdifCreateMatrixHeader(signature, type, rows, columns);
    if (!matrix->Header)
    {
        SdifFree(matrix);
        return nullptr;
    }
    matrix->Data = SdifCalloc(static_cast<size_t>(bytes), 1);
    if (!matrix->Data)
    {
        SdifKillMatrixHeader(matrix->Header);
        SdifFree(matrix);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "MatrixData->Data allocation");
        return nullptr;
    }
    matrix->SharedHeader = 0;
    matrix->AllocSize = static_cast<uint32_t>(bytes);
    // Size covers header and padding, while AllocSize is only the room for values. A 3 by 3 Float4
    // matrix has 36 bytes of values; 16 + 36 = 52 is padded to the next multiple of 8, 56.
    matrix->Size = SdifSizeOfMatrix(type, rows, columns);
    return matrix;
}

// Null is accepted without a report, unlike in the other kill functions, because frames pass their
// empty slots here.
void SdifKillMatrixData(SdifMatrixDataSt* matrix)
{
    if (!matrix)
        return;
    SdifFree(matrix->Data);
    // A header attached by SdifMatrixDataUpdateHeader is marked shared and belongs to someone
    // else; freeing it here would leave its owner with a dangling pointer.
    if (!matrix->SharedHeader && matrix->Header)
        SdifKillMatrixHeader(matrix->Header);
    SdifFree(matrix);
}

// Grows the block and never shrinks it, so one matrix can be reused for many reads. Returns 1 when
// the room is there. Old values survive growth, but the added bytes are not cleared, and Header
// and Size are left to the caller.
int SdifMatrixDataRealloc(SdifMatrixDataSt* matrix, uint64_t bytes)
{
    if (matrix->AllocSize >= bytes)
        return 1;
    // A refused size leaves the old block in place, whereas a failed reallocation below gives it
    // up.
    if (bytes > kSdifMaxBlockBytes)
    {
        SDIF_ERRORF(nullptr, eSdifAllocationFailed, "MatrixData reallocation from %u to %llu refused",
                    matrix->AllocSize, static_cast<unsigned long long>(bytes));
        return 0;
    }
    const uint64_t size = roundedBlock(bytes);
    void* grown = SdifRealloc(matrix->Data, static_cast<size_t>(size));
    if (!grown)
    {
        SDIF_ERRORF(nullptr, eSdifAllocationFailed, "MatrixData reallocation from %u to %llu returned %p",
                    matrix->AllocSize, static_cast<unsigned long long>(size), grown);
        // A failed reallocation leaves the old block allocated, so it is released here. Pointer
        // and AllocSize are reset together: a stale AllocSize would let a later call return 1 with
        // no block behind it.
        SdifFree(matrix->Data);
        matrix->Data = nullptr;
        matrix->AllocSize = 0;
        return 0;
    }
    matrix->Data = grown;
    matrix->AllocSize = static_cast<uint32_t>(size);
    return 1;
}

int SdifMatrixDataHeaderTooLarge()
{
    SDIF_ERROR(nullptr, eSdifAllocationFailed, "MatrixData->Data allocation");
    return 0;
}

SdifFloat8 SdifMatrixDataGetValue(const SdifMatrixDataSt* matrix, int row, int column)
{
    if (!validCell(matrix, row, column))
    {
        SDIF_ERRORF(nullptr, eSdifArrayPosition, "SdifMatrixDataGetValue:  row %d, col %d", row, column);
        return kSdifBadValue;
    }
    return SdifValueToFloat8(matrix->Data, cellIndex(matrix->Header, row, column), matrix->Header->DataType);
}

// Returns the matrix even when the position is refused, so the result does not tell whether the
// value was stored; only the error report does.
SdifMatrixDataSt* SdifMatrixDataPutValue(SdifMatrixDataSt* matrix, int row, int column, SdifFloat8 value)
{
    if (!validCell(matrix, row, column))
    {
        SDIF_ERRORF(nullptr, eSdifArrayPosition, "SdifMatrixDataPutValue: row %d, col %d ", row, column);
        return matrix;
    }
    SdifFloat8ToValue(matrix->Data, cellIndex(matrix->Header, row, column), matrix->Header->DataType, value);
    return matrix;
}

namespace
{
// Column number of a name in the matrix's type, 0 after a report.
int columnOfName(const SdifHashTableSt* matrixTypes, const SdifMatrixDataSt* matrix, const char* columnName)
{
    // Without a matrix or header the lookup runs with signature 0, so a missing record ends in the
    // same not-found report as an unknown type.
    const SdifSignature signature = matrix && matrix->Header ? matrix->Header->Signature : 0;
    const SdifMatrixTypeSt* type = SdifGetMatrixType(matrixTypes, signature);
    if (!type)
    {
        SDIF_ERRORF(nullptr, eSdifNotFound, "'%s' Matrix type", SdifSignatureToString(signature));
        return 0;
    }
    const int column = SdifMatrixTypeGetNumColumnDef(type, columnName);
    if (column == 0)
        SDIF_ERRORF(nullptr, eSdifNotFound, "'%s' of '%s' matrix type", columnName ? columnName : "",
                    SdifSignatureToString(signature));
    return column;
}
} // namespace

SdifFloat8 SdifMatrixDataColNameGetValue(const SdifHashTableSt* matrixTypes, const SdifMatrixDataSt* matrix, int row,
                                         const char* columnName)
{
    const int column = columnOfName(matrixTypes, matrix, columnName);
    // Stopping at column 0 avoids a second report, about a bad position, after columnOfName has
    // already reported the name.
    return column == 0 ? kSdifBadValue : SdifMatrixDataGetValue(matrix, row, column);
}

SdifMatrixDataSt* SdifMatrixDataColNamePutValue(const SdifHashTableSt* matrixTypes, SdifMatrixDataSt* matrix, int row,
                                                const char* columnName, SdifFloat8 value)
{
    const int column = columnOfName(matrixTypes, matrix, columnName);
    return column == 0 ? matrix : SdifMatrixDataPutValue(matrix, row, column, value);
}

// The destination must have room for rows times columns floats and is filled row after row.
// Returns 0 only for a missing header or unknown type.
int SdifCopyMatrixDataToFloat4(const SdifMatrixDataSt* matrix, SdifFloat4* destination)
{
    const SdifMatrixHeaderSt* h = matrix->Header;
    const SdifDataTypeET type = h ? h->DataType : 0;
    // The type has to be tested here because SdifValueToFloat8 would read an unknown one as
    // Float4.
    if (!h || !SdifDataTypeKnown(type))
    {
        SDIF_ERROR(nullptr, eSdifDataTypeUnknown, "SdifCopyMatrixDataToFloat4 source");
        return 0;
    }
    const size_t count = static_cast<size_t>(h->NbRow) * h->NbCol;
    // An empty matrix may have no block at all; that counts as success and leaves the destination
    // untouched.
    if (count == 0 || !matrix->Data)
        return 1;
    // Float4 values already have the destination's layout; other types go through a double one by
    // one, which can round large Int4 or Float8 values.
    if (type == eSdifFloat4)
        std::memcpy(destination, matrix->Data, count * sizeof(float));
    else
        for (size_t i = 0; i < count; ++i)
            destination[i] = static_cast<float>(SdifValueToFloat8(matrix->Data, i, type));
    return 1;
}

// ---------------------------------------------------------------------------
// One-row buffers

SdifOneRowSt* SdifCreateOneRow(SdifDataTypeET type, int granules)
{
    if (granules <= 0)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed,
                   "NbGranuleAlloc of OneRow <= 0. You must protect it at upper level.");
        return nullptr;
    }
    if (!SdifDataTypeKnown(type))
    {
        SDIF_ERRORF(nullptr, eSdifDataTypeUnknown, "Data of a OneRow : 0x%x", type);
        return nullptr;
    }
    // The count is known to be positive here, so the cast keeps its value. Two granules give 2048
    // bytes.
    const uint64_t bytes = uint64_t{static_cast<uint32_t>(granules)} * kSdifOneRowGranule;
    if (bytes > kSdifMaxBlockBytes)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "OneRow->Data allocation");
        return nullptr;
    }
    auto* row = static_cast<SdifOneRowSt*>(SdifMalloc(sizeof(SdifOneRowSt)));
    if (!row)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "OneRow allocation");
        return nullptr;
    }
    row->Data = SdifCalloc(static_cast<size_t>(bytes), 1);
    if (!row->Data)
    {
        SdifFree(row);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "OneRow->Data allocation");
        return nullptr;
    }
    row->DataType = type;
    // With no values yet, the getter and setter refuse every column until SdifReInitOneRow sets
    // the type and count.
    row->NbValues = 0;
    row->NbGranuleAlloc = granules;
    return row;
}

// On failure the row keeps its old block and granule count and stays usable, unlike a matrix after
// a failed reallocation. Type and value count are set afterwards by SdifReInitOneRow.
bool SdifOneRowGrow(SdifOneRowSt* row, uint64_t bytes)
{
    if (bytes > kSdifMaxBlockBytes)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "OneRow->Data RE-allocation");
        return false;
    }
    const uint64_t size = roundedBlock(bytes);
    void* grown = SdifRealloc(row->Data, static_cast<size_t>(size));
    if (!grown)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "OneRow->Data RE-allocation");
        return false;
    }
    row->Data = grown;
    // The rounded size is a multiple of 1024, the granule size, so the division is exact: 3000
    // bytes round to 3072 and give 3. SdifReInitOneRow works out the room from this count.
    row->NbGranuleAlloc = static_cast<int>(size / kSdifOneRowGranule);
    return true;
}

void SdifKillOneRow(SdifOneRowSt* row)
{
    if (!row)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "OneRow free");
        return;
    }
    if (row->Data)
        SdifFree(row->Data);
    else
        SDIF_ERROR(nullptr, eSdifFreeNull, "OneRow->Data free");
    SdifFree(row);
}

// The limit is the current number of values, not the allocated room, so leftovers of an earlier,
// longer row cannot be read.
SdifFloat8 SdifOneRowGetValue(const SdifOneRowSt* row, int column)
{
    if (!inRange(column, row->NbValues))
    {
        SDIF_ERRORF(nullptr, eSdifArrayPosition, "OneRow Get Value Col : %d ", column);
        return kSdifBadValue;
    }
    return SdifValueToFloat8(row->Data, static_cast<size_t>(column - 1), row->DataType);
}

// As with matrices, the row comes back even when the column is refused and nothing is stored.
SdifOneRowSt* SdifOneRowPutValue(SdifOneRowSt* row, int column, SdifFloat8 value)
{
    if (!inRange(column, row->NbValues))
    {
        SDIF_ERRORF(nullptr, eSdifArrayPosition, "OneRow Put Value Col : %d ", column);
        return row;
    }
    SdifFloat8ToValue(row->Data, static_cast<size_t>(column - 1), row->DataType, value);
    return row;
}

// An unknown name gives column 0, which SdifOneRowGetValue refuses, so the report speaks of a bad
// column and not of the name.
SdifFloat8 SdifOneRowGetValueColName(const SdifOneRowSt* row, const SdifMatrixTypeSt* type, const char* columnName)
{
    return SdifOneRowGetValue(row, SdifMatrixTypeGetNumColumnDef(type, columnName));
}
