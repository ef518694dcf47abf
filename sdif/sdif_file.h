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
    // other than through the library's readers must set it to -1.
    int64_t ReadPosition;
    // The binary stream's buffer when the library gave it one (released
    // after the stream is closed).
    void* ReadBuffer;
    // The last frame type and matrix signature found to have a component.
    const SdifFrameTypeSt* ComponentFrameType;
    SdifSignature ComponentSignature;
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
SdifSignature SdifFCurrSignature(const SdifFileSt* file);
SdifSignature SdifFCleanCurrSignature(SdifFileSt* file);
SdifSignature SdifFCurrFrameSignature(const SdifFileSt* file);
uint32_t SdifFCurrNbMatrix(const SdifFileSt* file);
uint32_t SdifFCurrID(const SdifFileSt* file);
SdifFloat8 SdifFCurrTime(const SdifFileSt* file);
SdifSignature SdifFCurrMatrixSignature(const SdifFileSt* file);
SdifDataTypeET SdifFCurrDataType(const SdifFileSt* file);
uint32_t SdifFCurrNbRow(const SdifFileSt* file);
uint32_t SdifFCurrNbCol(const SdifFileSt* file);
SdifMatrixDataSt* SdifFCurrMatrixData(const SdifFileSt* file);
void* SdifFCurrMatrixDataPointer(const SdifFileSt* file);
SdifOneRowSt* SdifFCurrOneRow(const SdifFileSt* file);
void* SdifFCurrOneRowData(const SdifFileSt* file);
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
SdifSignatureTabSt* SdifFPutInMtrxUsed(SdifFileSt* file, SdifSignature signature);
SdifSignature SdifFIsInMtrxUsed(const SdifFileSt* file, SdifSignature signature);
SdifSignatureTabSt* SdifFReInitMtrxUsed(SdifFileSt* file);
FILE* SdifFGetFILE_SwitchVerbose(SdifFileSt* file, int verbose);

// Setters of the current headers
SdifFrameHeaderSt* SdifFCreateCurrFramH(SdifFileSt* file, SdifSignature signature);
SdifFrameHeaderSt* SdifFSetCurrFrameHeader(SdifFileSt* file, SdifSignature signature, uint32_t size,
                                           uint32_t nbMatrix, uint32_t numID, SdifFloat8 time);
SdifMatrixHeaderSt* SdifFCreateCurrMtrxH(SdifFileSt* file);
SdifMatrixHeaderSt* SdifFSetCurrMatrixHeader(SdifFileSt* file, SdifSignature signature,
                                             SdifDataTypeET type, uint32_t rows, uint32_t columns);
