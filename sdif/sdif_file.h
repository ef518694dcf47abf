#pragma once

// The SDIF file record: streams, the file's tables, the current headers and
// buffers, and its error list.

#include "sdif/sdif_base.h"
#include "sdif/sdif_error.h"
#include "sdif/sdif_nvt.h"
#include "sdif/sdif_records.h"
#include "sdif/sdif_types.h"

#include <sys/types.h>

struct SdifSelectionSt;
struct SdifTimePositionLSt;

enum SdifFileModeET : int
{
    eSdifWriteFile = 1,
    eSdifReadFile = 2,
    eSdifReadWriteFile = 3,
    eSdifPredefinedTypes = 4
};

constexpr int kSdifMaxUserData = 10;

struct SdifFileSt
{
    const char* Name;
    int Mode;
    int Seekable;
    uint32_t FormatVersion;
    uint32_t TypeDefVersion;
    SdifNameValuesLSt* NameValues;
    SdifHashTableSt* MatrixTypesTable;
    SdifHashTableSt* FrameTypesTable;
    SdifStreamIDTableSt* StreamIDsTable;
    SdifTimePositionLSt* TimePositions;
    SdifSelectionSt* Selection;
    FILE* Stream;
    SdifSignature CurrSignature;
    SdifFrameHeaderSt* CurrFramH;
    SdifMatrixHeaderSt* CurrMtrxH;
    SdifFrameTypeSt* CurrFramType;
    SdifMatrixTypeSt* CurrMtrxType;
    SdifSignatureTabSt* MtrxUsed;
    SdifOneRowSt* CurrOneRow;
    SdifMatrixDataSt* CurrMtrxData;
    int64_t CurrChunkSize;
    off_t ChunkStartPos;
    off_t CachedPos;
    int16_t TypeChunkSeen;
    int16_t StreamIDChunkSeen;
    char* TextFileName;
    FILE* TextFile;
    uint32_t ErrorCounts[kSdifErrorLevelCount];
    SdifErrorLSt* Errors;
    int UserDataCount;
    void* UserData[kSdifMaxUserData];
    // The reader's own state: the file size last seen (bounds what headers
    // may claim) and the data type of the current matrix as it is on disk
    // (the header's may have been turned into float4).
    int64_t KnownFileSize;
    SdifDataTypeET CurrMtrxDiskType;
    // Position of the binary stream as the library's readers moved it, -1
    // when not known (taken again from the stream). Bounds checks use it
    // instead of asking the stream per frame and matrix; reading the stream
    // other than through the library's readers must forget it
    // (SdifFForgetPosition). A stream that cannot seek cannot tell it: there
    // it counts from the start of reading, and again from 0 once forgotten.
    int64_t ReadPosition;
    // The binary stream's buffer when the library gave it one (released
    // after the stream is closed).
    void* ReadBuffer;
    // The last frame type and matrix signature found to have a component.
    const SdifFrameTypeSt* ComponentFrameType;
    SdifSignature ComponentSignature;
    // The matrix last found to fit its frame and the file, as it was then:
    // its values need no second check while nothing of it has moved.
    struct
    {
        int64_t Position;
        int64_t FrameStart;
        uint32_t FrameSize;
        uint32_t Rows;
        uint32_t Columns;
        SdifDataTypeET DiskType;
    } FittedMatrix;
};

// Opening and closing
SdifFileSt* SdifFOpen(const char* name, int mode);
// Opens exactly the named file: no selection, no standard-stream names.
SdifFileSt* SdifFOpenPath(const char* path, int mode);
SdifFileSt* SdifFOpenText(SdifFileSt* file, const char* name, int mode);
void SdifFClose(SdifFileSt* file);

// Global start and stop
void SdifGenInit(const char* typesFile);
void SdifGenInitCond(const char* typesFile);
void SdifGenKill();
int SdifIsInitialised();
extern SdifFileSt* gSdifPredefinedTypes;
void SdifFLoadPredefinedTypes(SdifFileSt* file, const char* typesFile);
void SdifTakeCodedPredefinedTypesfromString(SdifFileSt* file);
void SdifTakeCodedPredefinedTypes(SdifFileSt* file);
void SdifPrintVersion();
// The built-in type declarations.
extern const char* const gSdifPredefinedTypesText;

// Accessors of the current state
// (the plain field reads inline: callbacks make them for every matrix)
inline SdifSignature SdifFCurrSignature(const SdifFileSt* file)
{
    return file->CurrSignature;
}

inline SdifSignature SdifFCurrFrameSignature(const SdifFileSt* file)
{
    return file->CurrFramH ? file->CurrFramH->Signature : 0;
}

inline uint32_t SdifFCurrNbMatrix(const SdifFileSt* file)
{
    return file->CurrFramH ? file->CurrFramH->NbMatrix : 0;
}

inline uint32_t SdifFCurrID(const SdifFileSt* file)
{
    return file->CurrFramH ? file->CurrFramH->NumID : 0;
}

inline SdifFloat8 SdifFCurrTime(const SdifFileSt* file)
{
    return file->CurrFramH ? file->CurrFramH->Time : 0.0;
}

inline SdifSignature SdifFCurrMatrixSignature(const SdifFileSt* file)
{
    return file->CurrMtrxH ? file->CurrMtrxH->Signature : 0;
}

inline SdifDataTypeET SdifFCurrDataType(const SdifFileSt* file)
{
    return file->CurrMtrxH ? file->CurrMtrxH->DataType : 0;
}

inline uint32_t SdifFCurrNbRow(const SdifFileSt* file)
{
    return file->CurrMtrxH ? file->CurrMtrxH->NbRow : 0;
}

inline uint32_t SdifFCurrNbCol(const SdifFileSt* file)
{
    return file->CurrMtrxH ? file->CurrMtrxH->NbCol : 0;
}

inline SdifMatrixDataSt* SdifFCurrMatrixData(const SdifFileSt* file)
{
    return file->CurrMtrxData;
}

inline void* SdifFCurrMatrixDataPointer(const SdifFileSt* file)
{
    return file->CurrMtrxData ? file->CurrMtrxData->Data : nullptr;
}

inline SdifOneRowSt* SdifFCurrOneRow(const SdifFileSt* file)
{
    return file->CurrOneRow;
}

inline void* SdifFCurrOneRowData(const SdifFileSt* file)
{
    return file->CurrOneRow ? file->CurrOneRow->Data : nullptr;
}

SdifSignature SdifFCleanCurrSignature(SdifFileSt* file);
SdifFloat8 SdifFCurrOneRowCol(const SdifFileSt* file, int column);
SdifFloat8 SdifFCurrOneRowColName(const SdifFileSt* file, const SdifMatrixTypeSt* type,
                                  const char* columnName);
SdifOneRowSt* SdifFSetCurrOneRowCol(SdifFileSt* file, int column, SdifFloat8 value);
SdifOneRowSt* SdifFSetCurrOneRow(SdifFileSt* file, const void* values);
SdifHashTableSt* SdifFGetMatrixTypesTable(const SdifFileSt* file);
SdifHashTableSt* SdifFGetFrameTypesTable(const SdifFileSt* file);
SdifNameValuesLSt* SdifFNameValueList(const SdifFileSt* file);
SdifStreamIDTableSt* SdifFStreamIDTable(const SdifFileSt* file);
int SdifFNameValueNum(const SdifFileSt* file);
SdifMatrixTypeSt* SdifFGetMatrixType(const SdifFileSt* file, SdifSignature signature);
SdifFrameTypeSt* SdifFGetFrameType(const SdifFileSt* file, SdifSignature signature);
int SdifFGetPos(SdifFileSt* file, off_t* position);
int SdifFSetPos(SdifFileSt* file, const off_t* position);
int SdifFRewind(SdifFileSt* file);
int SdifFTruncate(SdifFileSt* file);
// The count after adding; an eleventh pointer is refused (error 23, 0).
int SdifFAddUserData(SdifFileSt* file, void* data);
void* SdifFGetUserData(const SdifFileSt* file, int index);
// The matrix signatures of the current frame, kept for every matrix read: inline.
inline SdifSignatureTabSt* SdifFPutInMtrxUsed(SdifFileSt* file, SdifSignature signature)
{
    return SdifAddToSignatureTab(file->MtrxUsed, signature);
}

inline SdifSignature SdifFIsInMtrxUsed(const SdifFileSt* file, SdifSignature signature)
{
    return SdifIsInSignatureTab(file->MtrxUsed, signature);
}

inline SdifSignatureTabSt* SdifFReInitMtrxUsed(SdifFileSt* file)
{
    // The table grows as matrices come: a frame's count is not trusted.
    SdifSignatureTabSt* used = file->MtrxUsed;
    used->Count = 0;
    return used;
}
FILE* SdifFGetFILE_SwitchVerbose(SdifFileSt* file, int verbose);

// Setters of the current headers
SdifFrameHeaderSt* SdifFCreateCurrFramH(SdifFileSt* file, SdifSignature signature);
SdifFrameHeaderSt* SdifFSetCurrFrameHeader(SdifFileSt* file, SdifSignature signature, uint32_t size,
                                           uint32_t nbMatrix, uint32_t numID, SdifFloat8 time);
SdifMatrixHeaderSt* SdifFCreateCurrMtrxH(SdifFileSt* file);
SdifMatrixHeaderSt* SdifFSetCurrMatrixHeader(SdifFileSt* file, SdifSignature signature,
                                             SdifDataTypeET type, uint32_t rows, uint32_t columns);
