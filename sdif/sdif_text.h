/*
 * Declares how the text of ASCII chunks moves between memory, the open file and its tables. A
 * SdifStringSt collects text by appends and gives it back through a read position held in the same
 * object, so that position is shared by the scanners and parsers called on it in turn. Names,
 * stream IDs and types can be written to a string or to the stream, and parsed from a string, from
 * the stream or from a text file. Functions that handle a whole table reach it through SdifFileSt,
 * while the writers of one entry are handed that entry.
 */
#pragma once

// The text of ASCII chunks: the growable text string, its scanners, writers
// into strings and into the text stream, and the parsers of strings, streams
// and text files.

#include "sdif/sdif_file.h"

#include <cstdint>

// Length and Capacity serve appending and ReadPos serves reading, so a string can be filled first
// and then scanned from the same object. It comes from SdifStringNew and is given back with
// SdifStringFree.
struct SdifStringSt
{
    char* Text;
    uint64_t Capacity;
    uint64_t Length;
    // An int, while Capacity and Length are unsigned 64-bit: comparing it with them mixes sign and
    // width and needs a deliberate conversion.
    int ReadPos;
};

SdifStringSt* SdifStringNew();
// No length is passed, so the text must end in a zero byte. For bytes that may lack one, use
// SdifStringAppendBytes.
int SdifStringAppend(SdifStringSt* string, const char* text);
// Appends at most `length` bytes, up to the first zero byte among them.
int SdifStringAppendBytes(SdifStringSt* string, const char* bytes, uint64_t length);
int SdifStringGetC(SdifStringSt* string);
int SdifStringUngetC(SdifStringSt* string);
// Takes the string as const: asking for the end does not move the read position.
int SdifStringIsEOS(const SdifStringSt* string);
void SdifStringFree(SdifStringSt* string);

// Scanners over a text string.
int SdiffReadSpacefromSdifString(SdifStringSt* string);
// The capacity is all that tells the scanner how much room the caller's buffer has, so it must be
// the true size of that buffer.
int SdiffGetWordUntilfromSdifString(SdifStringSt* string, char* buffer, size_t capacity,
                                    const char* delimiters);
int SdiffGetStringUntilfromSdifString(SdifStringSt* string, char* buffer, size_t capacity,
                                      const char* delimiters);
int SdiffGetStringWeakUntilfromSdifString(SdifStringSt* string, char* buffer, size_t capacity,
                                          const char* delimiters);
int SdiffGetSignaturefromSdifString(SdifStringSt* string, SdifSignature* signature);
int SdifSkipASCIIUntilfromSdifString(SdifStringSt* string, const char* delimiters);

// Writers into a text string: 1 when every append succeeded.
int SdifFNameValueLCurrNVTtoSdifString(SdifFileSt* file, SdifStringSt* string);
// Takes the string first and the entry second, the reverse of the component and type writers
// below.
int SdifFOneStreamIDToSdifString(SdifStringSt* string, const SdifStreamIDSt* entry);
int SdifFAllStreamIDToSdifString(SdifFileSt* file, SdifStringSt* string);
int SdifFOneComponentToSdifString(const SdifComponentSt* component, SdifStringSt* string);
int SdifFOneFrameTypeToSdifString(const SdifFrameTypeSt* type, SdifStringSt* string);
int SdifFAllFrameTypeToSdifString(SdifFileSt* file, SdifStringSt* string);
int SdifFOneMatrixTypeToSdifString(const SdifMatrixTypeSt* type, SdifStringSt* string);
int SdifFAllMatrixTypeToSdifString(SdifFileSt* file, SdifStringSt* string);

// Writers into the text stream: characters written.
size_t SdifFPutSignature(SdifFileSt* file, SdifSignature signature);
size_t SdifFPutOneNameValue(SdifFileSt* file, const SdifNameValueSt* pair);
size_t SdifFPutNameValueLCurrNVT(SdifFileSt* file);
size_t SdifFPutOneStreamID(SdifFileSt* file, const SdifStreamIDSt* entry);
size_t SdifFPutAllStreamID(SdifFileSt* file);
size_t SdifFPutOneComponent(SdifFileSt* file, const SdifComponentSt* component);
size_t SdifFPutOneFrameType(SdifFileSt* file, const SdifFrameTypeSt* type);
size_t SdifFPutAllFrameType(SdifFileSt* file);
size_t SdifFPutOneMatrixType(SdifFileSt* file, const SdifMatrixTypeSt* type);
size_t SdifFPutAllMatrixType(SdifFileSt* file);
size_t SdifFPutAllType(SdifFileSt* file);
size_t SdifFWriteOneMatrixType(SdifFileSt* file, const SdifMatrixTypeSt* type);

// Parsers of a text string.
int SdifFNameValueLCurrNVTfromString(SdifFileSt* file, const char* text);
// Here the extent of the text is given by length; the overload above has only the pointer to go
// by.
int SdifFNameValueLCurrNVTfromString(SdifFileSt* file, const char* text, size_t length);
size_t SdifFGetAllTypefromSdifString(SdifFileSt* file, SdifStringSt* string);
size_t SdifFGetOneFrameTypefromSdifString(SdifFileSt* file, SdifStringSt* string);
size_t SdifFGetOneMatrixTypefromSdifString(SdifFileSt* file, SdifStringSt* string);
// Results come back through matrixSignature and name. No size accompanies name, so the caller's
// buffer must be as large as the parser expects.
int SdifFGetOneComponentfromSdifString(SdifFileSt* file, SdifStringSt* string,
                                       SdifSignature* matrixSignature, char* name);
size_t SdifFGetAllStreamIDfromSdifString(SdifFileSt* file, SdifStringSt* string);
int SdifFGetOneStreamIDfromSdifString(SdifFileSt* file, SdifStringSt* string);

// Parsers of the binary ('s') or text ('t') stream.
size_t SdifFGetNameValueLCurrNVT(SdifFileSt* file, int verbose);
// Besides its int result it takes a counter by pointer, where the parsers of whole sections return
// a size_t.
int SdifFGetOneNameValue(SdifFileSt* file, int verbose, size_t* counter);
size_t SdifFGetAllType(SdifFileSt* file, int verbose);
size_t SdifFGetOneFrameType(SdifFileSt* file, int verbose);
size_t SdifFGetOneMatrixType(SdifFileSt* file, int verbose);
int SdifFGetOneComponent(SdifFileSt* file, int verbose, SdifSignature* matrixSignature, char* name,
                         size_t* counter);
size_t SdifFGetAllStreamID(SdifFileSt* file, int verbose);
int SdifFGetOneStreamID(SdifFileSt* file, int verbose, size_t* counter);

// Text files.
size_t SdifFScanGeneralHeader(SdifFileSt* file);
size_t SdifFScanAllASCIIChunks(SdifFileSt* file);
size_t SdifFScanNameValueLCurrNVT(SdifFileSt* file);
size_t SdifFScanAllStreamID(SdifFileSt* file);
size_t SdifFScanAllType(SdifFileSt* file);
size_t SdifFScanFrameType(SdifFileSt* file);
size_t SdifFScanMatrixType(SdifFileSt* file);
size_t SdifFScanFrameHeader(SdifFileSt* file);
size_t SdifFScanMatrixHeader(SdifFileSt* file);
size_t SdifFScanOneRow(SdifFileSt* file);

// Longest component or column name and longest name-value line.
constexpr size_t kSdifMaxNameLength = 1024;
