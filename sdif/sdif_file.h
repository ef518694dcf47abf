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
};
