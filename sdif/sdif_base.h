/*
 * Fixes the sizes and codes that SDIF data is described with, and declares the functions that move
 * such values between memory and a stream. A data type code holds its kind in the second byte and
 * its width in the low one, so sizes come straight from the code. The binary readers and writers
 * work on an SdifFileSt, while the text scanners take a bare FILE*. Sizes computed from a header
 * have to stay within kSdifMaxBlockBytes, which SdifMatrixBlockBytes tests without wrapping.
 */
#pragma once

// Binary layout of SDIF: signatures, data types and sizes, padding, byte
// order, typed readers and writers, text scanners and the stream layer.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Only pointers to the file record are used in this header, so the declaration is enough and the
// definition stays out of it.
struct SdifFileSt;

using SdifSignature = uint32_t;
using SdifChar = char;
using SdifInt1 = int8_t;
using SdifUInt1 = uint8_t;
using SdifInt2 = int16_t;
using SdifUInt2 = uint16_t;
using SdifInt4 = int32_t;
using SdifUInt4 = uint32_t;
using SdifFloat4 = float;
using SdifFloat8 = double;

// Data type codes; the low byte is the width of one value.
using SdifDataTypeET = uint32_t;
// Width alone does not tell the kind: 0x0004, 0x0104 and 0x0204 all occupy four bytes but hold a
// float, a signed and an unsigned integer, so compare whole codes.
constexpr SdifDataTypeET eSdifFloat4 = 0x0004;
constexpr SdifDataTypeET eSdifFloat8 = 0x0008;
// The digit in these names counts bytes, not bits: eSdifInt1 goes with SdifInt1, which is int8_t,
// and eSdifInt8 is a 64-bit integer.
constexpr SdifDataTypeET eSdifInt1 = 0x0101;
constexpr SdifDataTypeET eSdifInt2 = 0x0102;
constexpr SdifDataTypeET eSdifInt4 = 0x0104;
constexpr SdifDataTypeET eSdifInt8 = 0x0108;
constexpr SdifDataTypeET eSdifUInt1 = 0x0201;
constexpr SdifDataTypeET eSdifUInt2 = 0x0202;
constexpr SdifDataTypeET eSdifUInt4 = 0x0204;
constexpr SdifDataTypeET eSdifUInt8 = 0x0208;
constexpr SdifDataTypeET eSdifText = 0x0301;

// Open codes of SdiffBinOpen.
enum SdifBinaryModeET : int
{
    // Plain codes to compare for equality, not flags to combine: 3 happens to equal 1 | 2, but 5
    // is standard output, not standard input with writing.
    eSdifBinaryWrite = 1,
    eSdifBinaryRead = 2,
    eSdifBinaryReadWrite = 3,
    eSdifBinaryStdInput = 4,
    eSdifBinaryStdOutput = 5,
    eSdifBinaryStdError = 6
};

// Largest value block the library allocates or accepts from a header.
constexpr uint64_t kSdifMaxBlockBytes = uint64_t{1} << 31;

extern int gSdifMachineType;
extern uint32_t gSdifSignatureVersionMask;

// SdifTestSignature rejects a signature that one of these characters, or white space, cut short.
constexpr const char* kSdifReservedChars = ",;{}:";

// Byte order and signatures
int SdifInitMachineType();
int SdifGetMachineType();
// These take a writable pointer and work in place; where the values are const, as in the writers
// below, the Copy forms with their separate destination fit.
void SdifSwap2(void* values, size_t count);
void SdifSwap4(void* values, size_t count);
void SdifSwap8(void* values, size_t count);
void SdifSwap2Copy(const void* source, void* destination, size_t count);
void SdifSwap4Copy(const void* source, void* destination, size_t count);
void SdifSwap8Copy(const void* source, void* destination, size_t count);
SdifSignature SdifStringToSignature(const char* text);
SdifSignature _SdifStringToSignature(const char* fourBytes);
// The result goes straight into error messages in the callers, which free nothing.
const char* SdifSignatureToString(SdifSignature signature);
int SdifSignatureCmpNoVersion(SdifSignature a, SdifSignature b);
int SdifIsAReservedChar(int c);
// Rewrites the caller's buffer in place. vostSdifNameValueText passes the data of a std::string
// and keeps its length, so the text must not grow.
char* SdifStringToNV(char* text);

// Sizes
inline uint32_t SdifSizeofDataType(SdifDataTypeET type)
{
    // 0x0208 gives 8 and 0x0301 gives 1. Nothing is validated: an undefined code such as 0x0510
    // would give 16, so a code read from a file needs SdifDataTypeKnown first.
    return type & 0xFFu;
}
// SDIF aligns its data on 8-byte boundaries: a block of 12 bytes is followed by 4 of padding, one
// of 16 by none.
size_t SdifPaddingCalculate(size_t bytes);
size_t SdifFPaddingCalculate(FILE* stream, size_t bytes);
// When this answers 0, SdifFTestDataType puts eSdifFloat4 in the matrix header instead.
int SdifDataTypeKnown(SdifDataTypeET type);
int SdifFloat8Equ(SdifFloat8 a, SdifFloat8 b);
uint32_t SdifSizeOfFrameHeader();
// 0 with error 22 when the values would exceed kSdifMaxBlockBytes.
uint32_t SdifSizeOfMatrix(SdifDataTypeET type, uint32_t rows, uint32_t columns);
// rows × columns × width, without overflow; false beyond kSdifMaxBlockBytes.
bool SdifMatrixBlockBytes(SdifDataTypeET type, uint32_t rows, uint32_t columns, uint64_t* bytes);

// Typed binary writers and readers: values (bytes for one-byte kinds) moved.
size_t Sdiffwrite(const void* buffer, size_t size, size_t count, SdifFileSt* file);
size_t Sdiffread(void* buffer, size_t size, size_t count, SdifFileSt* file);
size_t SdiffwriteLittleEndian2(const void* values, size_t count, SdifFileSt* file);
size_t SdiffwriteLittleEndian4(const void* values, size_t count, SdifFileSt* file);
size_t SdiffwriteLittleEndian8(const void* values, size_t count, SdifFileSt* file);
size_t SdiffreadLittleEndian2(void* values, size_t count, SdifFileSt* file);
size_t SdiffreadLittleEndian4(void* values, size_t count, SdifFileSt* file);
size_t SdiffreadLittleEndian8(void* values, size_t count, SdifFileSt* file);

size_t SdiffWriteChar(const SdifChar* values, size_t count, SdifFileSt* file);
size_t SdiffWriteInt1(const SdifInt1* values, size_t count, SdifFileSt* file);
size_t SdiffWriteUInt1(const SdifUInt1* values, size_t count, SdifFileSt* file);
size_t SdiffWriteInt2(const SdifInt2* values, size_t count, SdifFileSt* file);
size_t SdiffWriteUInt2(const SdifUInt2* values, size_t count, SdifFileSt* file);
size_t SdiffWriteInt4(const SdifInt4* values, size_t count, SdifFileSt* file);
size_t SdiffWriteUInt4(const SdifUInt4* values, size_t count, SdifFileSt* file);
size_t SdiffWriteFloat4(const SdifFloat4* values, size_t count, SdifFileSt* file);
size_t SdiffWriteFloat8(const SdifFloat8* values, size_t count, SdifFileSt* file);
size_t SdiffReadChar(SdifChar* values, size_t count, SdifFileSt* file);
size_t SdiffReadInt1(SdifInt1* values, size_t count, SdifFileSt* file);
size_t SdiffReadUInt1(SdifUInt1* values, size_t count, SdifFileSt* file);
size_t SdiffReadInt2(SdifInt2* values, size_t count, SdifFileSt* file);
size_t SdiffReadUInt2(SdifUInt2* values, size_t count, SdifFileSt* file);
size_t SdiffReadInt4(SdifInt4* values, size_t count, SdifFileSt* file);
size_t SdiffReadUInt4(SdifUInt4* values, size_t count, SdifFileSt* file);
size_t SdiffReadFloat4(SdifFloat4* values, size_t count, SdifFileSt* file);
size_t SdiffReadFloat8(SdifFloat8* values, size_t count, SdifFileSt* file);

size_t SdiffWriteSignature(SdifSignature signature, SdifFileSt* file);
size_t SdiffWriteString(const char* text, SdifFileSt* file);
// 1 and the counter + 4 when a signature was read; else 0 stored and 4.
int SdiffReadSignature(SdifSignature* signature, SdifFileSt* file, size_t* byteCounter);

// Number scanners of the text form: the number of values converted.
size_t SdiffScanChar(FILE* stream, SdifChar* values, size_t count);
size_t SdiffScanInt1(FILE* stream, SdifInt1* values, size_t count);
size_t SdiffScanInt2(FILE* stream, SdifInt2* values, size_t count);
size_t SdiffScanInt4(FILE* stream, SdifInt4* values, size_t count);
size_t SdiffScanUInt1(FILE* stream, SdifUInt1* values, size_t count);
size_t SdiffScanUInt2(FILE* stream, SdifUInt2* values, size_t count);
size_t SdiffScanUInt4(FILE* stream, SdifUInt4* values, size_t count);
size_t SdiffScanFloat4(FILE* stream, SdifFloat4* values, size_t count);
size_t SdiffScanFloat8(FILE* stream, SdifFloat8* values, size_t count);

// Word, string and signature scanners over a stream.
int SdiffReadSpace(FILE* stream);
int SdiffGetWordUntil(FILE* stream, char* buffer, size_t capacity, size_t* byteCounter, const char* delimiters);
int SdiffGetStringUntil(FILE* stream, char* buffer, size_t capacity, size_t* byteCounter, const char* delimiters);
int SdiffGetStringWeakUntil(FILE* stream, char* buffer, size_t capacity, size_t* byteCounter,
                            const char* delimiters);
int SdiffGetString(FILE* stream, char* buffer, size_t capacity, size_t* byteCounter);
int SdiffGetSignature(FILE* stream, SdifSignature* signature, size_t* byteCounter);
int SdifSkipASCIIUntil(FILE* stream, size_t* byteCounter, const char* delimiters);

// Stream layer and strings.
FILE* SdiffBinOpen(const char* name, int code);
int SdiffBinClose(FILE* stream);
void SdifSetStdIOBinary();
char* SdifCreateStrNCpy(const char* text, size_t size);
void SdifKillStr(char* text);
char* SdifStrNCpy(char* destination, const char* source, size_t size);
int SdifStrNCmp(const char* a, const char* b, size_t size);
int SdifStrCmp(const char* a, const char* b);
size_t SdifStrLen(const char* text);
int SdifStrEq(const char* a, const char* b);
