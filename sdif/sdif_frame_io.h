/*
 * Declares the calls that read, skip and write a file's headers, declarations, frames and
 * matrices, all working on the file record passed first, so successive calls depend on the state
 * that record carries. The ASCII chunk time is the lowest finite double, so no finite frame time
 * sorts before it. Most calls return a size_t, while the two update calls at the end return an
 * int.
 */
#pragma once

// Whole files in the binary form: general header, ASCII chunks, frames and
// matrices, read and written through the file record.

#include "sdif/sdif_file.h"

// Only pointers to it appear here, so the forward declaration is enough.
struct SdifStringSt;

// Time of the ASCII chunk frames.
constexpr double kSdifASCIIChunkTime = -1.7976931348623157e308;
// All 32 bits set, the largest uint32_t; passed as a signed 32-bit size it becomes -1.
constexpr uint32_t kSdifUnknownSize = 0xFFFFFFFFu;

// Reading
size_t SdifFGetSignature(SdifFileSt* file, size_t* byteCounter);
size_t SdifFReadGeneralHeader(SdifFileSt* file);
size_t SdifFReadAllASCIIChunks(SdifFileSt* file);
size_t SdifFReadAllStreamID(SdifFileSt* file);
size_t SdifFReadAllType(SdifFileSt* file);
size_t SdifFReadNameValueLCurrNVT(SdifFileSt* file);
size_t SdifFReadOneFrameType(SdifFileSt* file);
size_t SdifFReadOneMatrixType(SdifFileSt* file);
size_t SdifFReadChunkSize(SdifFileSt* file);
size_t SdifFReadFrameHeader(SdifFileSt* file);
size_t SdifFReadMatrixHeader(SdifFileSt* file);
size_t SdifFReadMatrixData(SdifFileSt* file);
size_t SdifFReadOneRow(SdifFileSt* file);
// The caller supplies the number of padding bytes here, while the next call takes none.
size_t SdifFReadPadding(SdifFileSt* file, size_t bytes);
size_t SdifFReadUndeterminatedPadding(SdifFileSt* file);
size_t SdifFReadTextMatrix(SdifFileSt* file, SdifStringSt* string);
size_t SdifFReadTextMatrixData(SdifFileSt* file, SdifStringSt* string);
// The count is 64 bits wide, so a span beyond 4 GiB can be passed even where size_t has 32 bits.
size_t SdifFReadAndIgnore(SdifFileSt* file, uint64_t bytes);
size_t SdifFSkip(SdifFileSt* file, uint64_t bytes);
size_t SdifFSkipMatrixData(SdifFileSt* file);
size_t SdifFSkipOneRow(SdifFileSt* file);
size_t SdifFSkipMatrix(SdifFileSt* file);
size_t SdifFSkipFrameData(SdifFileSt* file);

// Writing
size_t SdifFWriteGeneralHeader(SdifFileSt* file);
size_t SdifFWriteAllASCIIChunks(SdifFileSt* file);
size_t SdifFWriteAllNameValueNVT(SdifFileSt* file);
size_t SdifFWriteNameValueLCurrNVT(SdifFileSt* file);
size_t SdifFWriteAllType(SdifFileSt* file);
size_t SdifFWriteAllStreamID(SdifFileSt* file);
// The size is signed here but unsigned in SdifUpdateChunkSize, so mind the conversion when one
// value goes to both.
size_t SdifFWriteChunkHeader(SdifFileSt* file, SdifSignature signature, int32_t size);
size_t SdifFWriteFrameHeader(SdifFileSt* file);
size_t SdifFWriteMatrixHeader(SdifFileSt* file);
// The pointer is untyped and no type or dimensions come with it, unlike SdifFWriteMatrix, whose
// caller states all three.
size_t SdifFWriteMatrixData(SdifFileSt* file, const void* values);
size_t SdifFWriteOneRow(SdifFileSt* file);
size_t SdifFWritePadding(SdifFileSt* file, size_t bytes);
size_t SdifFWriteMatrix(SdifFileSt* file, SdifSignature signature, SdifDataTypeET type,
                        uint32_t rows, uint32_t columns, const void* values);
// Returns a uint32_t, not the size_t of the other frame writers.
uint32_t SdifFWriteFrameAndOneMatrix(SdifFileSt* file, SdifSignature frameSignature, uint32_t numID,
                                     SdifFloat8 time, SdifSignature matrixSignature,
                                     SdifDataTypeET type, uint32_t rows, uint32_t columns,
                                     const void* values);
// The text's length is given separately, in 32 bits; the next call takes a string record in place
// of both.
size_t SdifFWriteTextFrame(SdifFileSt* file, SdifSignature frameSignature, uint32_t numID,
                           SdifFloat8 time, SdifSignature matrixSignature, const char* text,
                           uint32_t length);
size_t SdifFWriteTextFrameSdifString(SdifFileSt* file, SdifSignature frameSignature, uint32_t numID,
                                     SdifFloat8 time, SdifSignature matrixSignature,
                                     SdifStringSt* string);
size_t SdifFWriteTextMatrix(SdifFileSt* file, SdifSignature signature, uint32_t rows,
                            const char* text);
int SdifUpdateFrameHeader(SdifFileSt* file, uint32_t size, uint32_t nbMatrix);
int SdifUpdateChunkSize(SdifFileSt* file, uint32_t size);
