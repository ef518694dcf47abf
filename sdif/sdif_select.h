/*
 * Declares the selection data and the calls that parse, edit, test and print it. A selection keeps
 * each criterion as a list of elements, plus masks that turn the int lists into direct lookups.
 * Readers go through the inline tests at the end, which treat a null selection or an empty list as
 * "everything selected". Setting up comes first: create, initialise, parse, then test, and free at
 * the end.
 */
#pragma once

// Selections carried by file names after "::": streams, frame and matrix
// signatures, columns, rows and times, with masks for streams, rows, columns.

#include "sdif/sdif_base.h"
#include "sdif/sdif_list.h"
#include "sdif/sdif_records.h"

#include <cstdio>

struct SdifFileSt;

// The numbers matter: they index SdifSelectSeparators, SdifParseSelection relies on sst_stream to
// sst_time being one unbroken run, and 0 doubles as "no range" in rangekind. sst_num is both the
// table size and the answer for "no symbol found".
enum SdifSelectTokens : int
{
    sst_specsep = 0,
    sst_stream = 1,
    sst_frame = 2,
    sst_matrix = 3,
    sst_column = 4,
    sst_row = 5,
    sst_time = 6,
    sst_list = 7,
    sst_range = 8,
    sst_delta = 9,
    sst_num = 10
};

// Nothing records which member is in use; the list an element sits in decides it, so read only the
// member that was written.
union SdifSelectValueT
{
    int integer;
    double real;
    SdifSignature signature;
    const char* string;
};

struct SdifSelectElementSt
{
    SdifSelectValueT value;
    SdifSelectValueT range;
    // 0 for a single value, sst_range when range is the other end, sst_delta when range is the
    // reach to both sides of value.
    int rangekind;
};

// Holds either a raw element or, when normalised, the low end in value and the high end in range.
struct SdifSelectIntRangeSt
{
    int value;
    int range;
    int rangekind;
};

struct SdifSelectRealRangeSt
{
    double value;
    double range;
    int rangekind;
};

struct SdifSelectIntMaskSt
{
    // How many different numbers are marked, not how many elements the list had.
    uint32_t marked;
    // Highest valid index of marks, which has top + 1 entries.
    uint32_t top;
    int* marks;
    // The answer for numbers that marks does not cover: 1 while there is no list, 0 once a mask
    // has been built from one.
    int others;
};

struct SdifSelectionSt
{
    char* filename;
    // Points into filename and is not a block of its own.
    char* basename;
    SdifListSt* stream;
    SdifListSt* frame;
    SdifListSt* matrix;
    SdifListSt* column;
    SdifListSt* row;
    SdifListSt* time;
    // Derived from the lists above; a change to a list does not reach them by itself.
    SdifSelectIntMaskSt streammask;
    SdifSelectIntMaskSt rowmask;
    SdifSelectIntMaskSt colmask;
};

// Stream, row and column numbers of a selection text lie in 0 … this.
constexpr int kSdifSelectMaxIndex = 1000000;

extern const char* const SdifSelectSeparators[sst_num];
extern char sdifSelectSeparatorChars[sst_num + 1];

void SdifInitSelect();
const char* SdifBaseName(const char* path);
const char* SdifSelectFindSelection(const char* filename);
SdifSelectionSt* SdifCreateSelection();
int SdifInitSelection(SdifSelectionSt* selection, const char* name, size_t length);
char* SdifGetFilenameAndSelection(const char* name, SdifSelectionSt* selection);
int SdifParseSelection(SdifSelectionSt* selection, const char* text);
void SdifReplaceSelection(const char* text, SdifSelectionSt* selection);
int SdifInitSelectionLists(SdifSelectionSt* selection);
int SdifFreeSelectionLists(SdifSelectionSt* selection);
int SdifFreeSelection(SdifSelectionSt* selection);
int SdifParseSignatureList(SdifListSt* list, const char* text);
void SdifPrintSelection(FILE* out, const SdifSelectionSt* selection, int options);

void SdifKillSelectElement(void* element);
void SdifSelectAddInt(SdifListSt* list, int value);
void SdifSelectAddReal(SdifListSt* list, double value);
void SdifSelectAddSignature(SdifListSt* list, SdifSignature value);
void SdifSelectAddString(SdifListSt* list, const char* value);
void SdifSelectAddIntRange(SdifListSt* list, int value, int rangekind, int range);
void SdifSelectAddRealRange(SdifListSt* list, double value, int rangekind, double range);
void SdifSelectAddSignatureRange(SdifListSt* list, SdifSignature value, int rangekind,
                                 SdifSignature range);
void SdifSelectAddStringRange(SdifListSt* list, const char* value, int rangekind,
                              const char* range);
SdifListSt* SdifSelectAppendList(SdifListSt* list, SdifListSt* second);
int SdifSelectGetFirstInt(SdifListSt* list, int defaultValue);
double SdifSelectGetFirstReal(SdifListSt* list, double defaultValue);
SdifSignature SdifSelectGetFirstSignature(SdifListSt* list, SdifSignature defaultValue);
const char* SdifSelectGetFirstString(SdifListSt* list, const char* defaultValue);
SdifSignature SdifSelectGetNextSignature(SdifListSt* list);
const char* SdifSelectGetNextString(SdifListSt* list);
int SdifSelectGetNextIntRange(SdifListSt* list, SdifSelectIntRangeSt* range, int normalise);
int SdifSelectGetNextRealRange(SdifListSt* list, SdifSelectRealRangeSt* range, int normalise);
void SdifSelectGetIntMask(SdifListSt* list, SdifSelectIntMaskSt* mask);
void SdifInitIntMask(SdifSelectIntMaskSt* mask);

int SdifSelectTestIntRange(const SdifSelectElementSt* element, uint32_t number);
int SdifSelectTestRealRange(const SdifSelectElementSt* element, double number);
int SdifSelectTestInt(SdifListSt* list, uint32_t number);
int SdifSelectTestReal(SdifListSt* list, double number);
int SdifSelectTestString(SdifListSt* list, const char* text);

// The tests that the readers make for every frame and matrix, inline.
inline int SdifSelectTestSignature(SdifListSt* list, SdifSignature signature)
{
    if (!list || !list->First)
        return 1;
    // Compares value only, as the parser allows no ranges for signatures.
    for (const SdifListNodeSt* n = list->First; n; n = n->Next)
        if (static_cast<const SdifSelectElementSt*>(n->Data)->value.signature == signature)
            return 1;
    return 0;
}

inline int SdifSelectTestIntMask(const SdifSelectIntMaskSt* mask, uint32_t number)
{
    // The check against top has to come before the lookup, since number comes from the data and
    // may lie beyond the array. With marks for 1 to 3, number 2 gives 1, 0 gives 0, and 9 falls to
    // others.
    if (mask->marked != 0 && mask->marks && number <= mask->top)
        return mask->marks[number];
    return mask->others;
}

inline int SdifFrameIsSelected(const SdifFrameHeaderSt* header, SdifSelectionSt* selection)
{
    if (!selection)
        return 1;
    // A NumID of 0xFFFFFFFF passes whatever streams are selected; other ids have to pass the mask.
    if (header->NumID != 0xFFFFFFFFu &&
        !SdifSelectTestIntMask(&selection->streammask, header->NumID))
        return 0;
    // An empty time list is settled here without a call. Stream, time and signature must all
    // agree, and the first refusal ends the test.
    if (selection->time && selection->time->First &&
        !SdifSelectTestReal(selection->time, header->Time))
        return 0;
    return SdifSelectTestSignature(selection->frame, header->Signature);
}

inline int SdifMatrixIsSelected(const SdifMatrixHeaderSt* header, SdifSelectionSt* selection)
{
    return selection ? SdifSelectTestSignature(selection->matrix, header->Signature) : 1;
}

int SdifFCurrFrameIsSelected(SdifFileSt* file);
int SdifFCurrMatrixIsSelected(SdifFileSt* file);
uint32_t SdifFNumStreamsSelected(const SdifFileSt* file);
uint32_t SdifFNumRowsSelected(const SdifFileSt* file);
uint32_t SdifFNumColumnsSelected(const SdifFileSt* file);
int SdifFRowIsSelected(const SdifFileSt* file, uint32_t row);
int SdifFColumnIsSelected(const SdifFileSt* file, uint32_t column);
