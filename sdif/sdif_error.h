#pragma once

// Error reporting of the SDIF library: one table of codes with levels and
// message formats, per-file error lists and counters, and replaceable hooks.

#include "sdif/sdif_list.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

struct SdifFileSt;

enum SdifErrorTagET : int
{
    eSdifWarningUnknown = 0,
    eSdifNoError = 1,
    eSdifTypeDataNotSupported = 2,
    eSdifBadFormatString = 3,
    eSdifEof = 4,
    eSdifReDefined = 5,
    eSdifUnDefined = 6,
    eSdifSyntaxError = 7,
    eSdifNotATypesFile = 8,
    eSdifBadType = 9,
    eSdifBadHeader = 10,
    eSdifRecursiveDeclaration = 11,
    eSdifUnInterpreted = 12,
    eSdifOnlyOneChunkOf = 13,
    eSdifUserDefinedTypeTwice = 14,
    eSdifBadMode = 15,
    eSdifBadStdFile = 16,
    eSdifReadWriteOnSameFile = 17,
    eSdifBadFormatVersion = 18,
    eSdifMtrxUsedYet = 19,
    eSdifMtrxNotInFrame = 20,
    eSdifFreeNull = 21,
    eSdifAllocationFailed = 22,
    eSdifArrayPosition = 23,
    eSdifFileNotFound = 24,
    eSdifInvalidPreType = 25,
    eSdifAffectationOrder = 26,
    eSdifTypeDefinedYet = 27,
    eSdifDataTypeUnknown = 28,
    eSdifNotFound = 29,
    eSdifExistYet = 30,
    eSdifWordCut = 31,
    eSdifTokenLength = 32
};

constexpr int kSdifErrorCodeCount = 33;

enum SdifErrorLevelET : int
{
    eSdifFatal = 0,
    eSdifError = 1,
    eSdifWarning = 2,
    eSdifRemark = 3,
    eSdifMessage = 4
};

constexpr int kSdifErrorLevelCount = 5;

struct SdifErrorEntrySt
{
    int Code;
    int Level;
    const char* Format;
};

extern const SdifErrorEntrySt gSdifErrMessFormat[kSdifErrorCodeCount];
extern const char* const gSdifErrorLevel[kSdifErrorLevelCount];

// One report kept for a file.
struct SdifErrorSt
{
    int Code;
    int Level;
    char* Text;
};

struct SdifErrorLSt
{
    SdifListSt* ErrorList;
    SdifFileSt* File;
};

// Reports are kept up to this many, then the newest replaces the one kept
// after them; the counters still count every report.
constexpr uint32_t kSdifMaxKeptErrors = 1000;

using SdifExitFuncT = void (*)();
using SdifExceptionFuncT = void (*)(int code, int level, const char* message, SdifFileSt* file,
                                    SdifErrorSt* lastError, const char* sourceUnit, int sourceLine);

// Imports on several threads install hooks, so the settings are atomics.
extern std::atomic<SdifExitFuncT> gSdifExitFunc;
extern std::atomic<SdifExceptionFuncT> gSdifErrorFunc;
extern std::atomic<SdifExceptionFuncT> gSdifWarningFunc;
extern std::atomic<int> gSdifErrorOutputEnabled;
// The library's diagnostics stream; standard error while it is null.
extern std::atomic<FILE*> SdifStdErr;

void SdifSetExitFunc(SdifExitFuncT func);
void SdifExit();
void SdifSetErrorFunc(SdifExceptionFuncT func);
void SdifSetWarningFunc(SdifExceptionFuncT func);
void SdifDefaultErrorFunc(int code, int level, const char* message, SdifFileSt* file, SdifErrorSt* lastError,
                          const char* sourceUnit, int sourceLine);
void SdifDefaultWarningFunc(int code, int level, const char* message, SdifFileSt* file, SdifErrorSt* lastError,
                            const char* sourceUnit, int sourceLine);
void SdifEnableErrorOutput();
void SdifDisableErrorOutput();

uint32_t SdifFError(SdifFileSt* file, int code, const char* text, const char* sourceUnit, int sourceLine);
char* SdifFsPrintError(char* buffer, size_t size, SdifFileSt* file, int code, const char* text,
                       const char* sourceUnit, int sourceLine);

SdifErrorSt* SdifCreateError(int code, int level, const char* text);
void SdifKillError(SdifErrorSt* error);
SdifErrorLSt* SdifCreateErrorL(SdifFileSt* file);
void SdifKillErrorL(SdifErrorLSt* errorL);
uint32_t SdifInsertTailError(SdifErrorLSt* errorL, uint32_t* counts, int code, const char* text);
SdifErrorSt* SdifLastError(const SdifErrorLSt* errorL);
int SdifLastErrorTag(const SdifErrorLSt* errorL);
SdifErrorSt* SdifFLastError(const SdifFileSt* file);
int SdifFLastErrorTag(const SdifFileSt* file);
uint32_t SdifFNumErrors(const SdifFileSt* file, int upToLevel);

// A report formatted like printf.
uint32_t SdifFErrorF(SdifFileSt* file, int code, const char* sourceUnit, int sourceLine, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// The reporting unit's name and line travel with every report.
#if defined(__FILE_NAME__)
#define SDIF_SOURCE_UNIT __FILE_NAME__
#else
#define SDIF_SOURCE_UNIT __FILE__
#endif
#define SDIF_ERROR(file, code, text) SdifFError((file), (code), (text), SDIF_SOURCE_UNIT, __LINE__)
#define SDIF_ERRORF(file, code, ...) SdifFErrorF((file), (code), SDIF_SOURCE_UNIT, __LINE__, __VA_ARGS__)
