/*
 * Declares the tests a reader runs on signatures, delimiters and types before using them, and a
 * list that pairs times with file positions and owns its entries.
 */
#pragma once

// Consistency tests of what is read (signatures, delimiters, types, matrices
// within their frame) and the time-position list of a file.

#include "sdif/sdif_file.h"

struct SdifTimePositionSt
{
    SdifFloat8 Time;
    // An off_t, the type that ftello and fseeko use for stream offsets.
    off_t Position;
};

struct SdifTimePositionLSt
{
    // Holds SdifTimePositionSt pointers and frees them when killed, so a pointer obtained from
    // SdifTimePositionLGetTail must not outlive the list.
    SdifListSt* TimePosList;
};

int SdifTestSignature(SdifFileSt* file, int lastChar, SdifSignature signature, const char* place);
int SdifTestCharEnd(SdifFileSt* file, int charRead, int expected, const char* textRead,
                    int mustBeEmpty, const char* place);
SdifMatrixTypeSt* SdifTestMatrixType(SdifFileSt* file, SdifSignature signature);
SdifFrameTypeSt* SdifTestFrameType(SdifFileSt* file, SdifSignature signature);
int SdifTestMatrixTypeModifMode(SdifFileSt* file, const SdifMatrixTypeSt* type);
int SdifTestFrameTypeModifMode(SdifFileSt* file, const SdifFrameTypeSt* type);
SdifComponentSt* SdifTestComponent(SdifFileSt* file, const SdifFrameTypeSt* type, const char* name);
SdifColumnDefSt* SdifTestColumnDef(SdifFileSt* file, const SdifMatrixTypeSt* type,
                                   const char* name);
// Runs the next two tests itself; the frame one reads CurrMtrxH unchecked, so call it directly
// only with a header set.
int SdifFTestMatrixHeader(SdifFileSt* file);
int SdifFTestMatrixWithFrameHeader(SdifFileSt* file);
int SdifFTestDataType(SdifFileSt* file);
int SdifFTestNotEmptyMatrix(SdifFileSt* file);
int SdifFTestNbColumns(SdifFileSt* file);

SdifTimePositionSt* SdifCreateTimePosition(off_t position, SdifFloat8 time);
// Takes void* because the list's entries are untyped.
void SdifKillTimePosition(void* timePosition);
SdifTimePositionLSt* SdifCreateTimePositionL();
void SdifKillTimePositionL(SdifTimePositionLSt* list);
SdifTimePositionLSt* SdifTimePositionLPutTail(SdifTimePositionLSt* list, off_t position,
                                              SdifFloat8 time);
SdifTimePositionSt* SdifTimePositionLGetTail(const SdifTimePositionLSt* list);
