/*
 * Tests what has been read from an SDIF file, reports what does not fit, and keeps a list of time
 * and position pairs. Types are sought in the file's own tables first, then among the predefined
 * ones, from which an entry is derived into the file's table. SdifFTestMatrixHeader ties the
 * matrix tests together: it works on the current matrix header and frame type stored in the file,
 * so both have to be set before it runs, and it leaves the type it found in CurrMtrxType for later
 * steps.
 */
#include "sdif/sdif_check.h"
#include "sdif/sdif_error.h"
#include "sdif/sdif_internal.h"

#include <cstring>

int SdifTestSignature(SdifFileSt* file, int lastChar, SdifSignature signature, const char* place)
{
    // Tested first, since a signature of 0 has no text to show in the second message.
    if (signature == 0)
    {
        SDIF_ERROR(
            file, eSdifBadFormatString,
            "Empty Signature (probably there are two consecutive reserved characters ,;{}: )");
        return 0;
    }
    const bool space = lastChar == ' ' || lastChar == '\t' || lastChar == '\n' ||
                       lastChar == '\r' || lastChar == '\v' || lastChar == '\f';
    // A delimiter or white space as the last character means the signature ended before its four
    // characters were complete, so a ':' or a line feed fails here although some of it was read.
    if (SdifIsAReservedChar(lastChar) || space)
    {
        SDIF_ERRORF(file, eSdifBadFormatString,
                    "%s Invalid character in signature : '%s'. Last char read : '%c' (hex: %x)",
                    place, SdifSignatureToString(signature), lastChar,
                    static_cast<unsigned>(lastChar));
        return 0;
    }
    return 1;
}

int SdifTestCharEnd(SdifFileSt* file, int charRead, int expected, const char* textRead,
                    int mustBeEmpty, const char* place)
{
    // A nonzero mustBeEmpty fails the test even on the right character: reading '{' where '{' is
    // expected passes with 0 and is reported with 1. Callers can thus pass the condition that
    // unwanted text came before it.
    if (charRead == expected && !mustBeEmpty)
        return 1;
    // A null textRead is replaced by an empty text, because passing null for %s is undefined.
    SDIF_ERRORF(file, eSdifSyntaxError,
                "In %s, Attempt to read '%c' (%d): actually read '%s%c' (%d) ", place, expected,
                expected, textRead ? textRead : "", charRead, charRead);
    return 0;
}

SdifMatrixTypeSt* SdifTestMatrixType(SdifFileSt* file, SdifSignature signature)
{
    if (signature == 0)
    {
        SDIF_ERROR(file, eSdifUnDefined, "Empty Signature for Matrix Type");
        return nullptr;
    }
    // After a first success through the predefined types, later calls for the same signature end
    // here, with the entry derived then.
    if (SdifMatrixTypeSt* own = SdifGetMatrixType(file->MatrixTypesTable, signature))
        return own;
    SdifMatrixTypeSt* predefined =
        gSdifPredefinedTypes ? SdifGetMatrixType(gSdifPredefinedTypes->MatrixTypesTable, signature)
                             : nullptr;
    if (predefined)
    {
        SdifMatrixTypeSt* derived = SdifCreateMatrixType(signature, predefined);
        if (derived)
        {
            SdifMatrixTypeSt* stored = SdifPutMatrixType(file->MatrixTypesTable, derived);
            // The table may answer with another entry than the one offered, or with null. In both
            // cases derived was not taken over and is freed here; the caller gets the table's
            // answer, which the table owns.
            if (stored != derived)
                SdifKillMatrixType(derived);
            return stored;
        }
        return nullptr;
    }
    SDIF_ERRORF(file, eSdifUnDefined, "Matrix Type : '%s' (0x%08x)",
                SdifSignatureToString(signature), signature);
    return nullptr;
}

SdifFrameTypeSt* SdifTestFrameType(SdifFileSt* file, SdifSignature signature)
{
    if (SdifFrameTypeSt* own = SdifGetFrameType(file->FrameTypesTable, signature))
        return own;
    // Same path as for matrix types: the caller receives an entry of this file's table, not the
    // shared predefined one. gSdifPredefinedTypes may be null, and then only the file's own types
    // count.
    SdifFrameTypeSt* predefined =
        gSdifPredefinedTypes ? SdifGetFrameType(gSdifPredefinedTypes->FrameTypesTable, signature)
                             : nullptr;
    if (predefined)
    {
        SdifFrameTypeSt* derived = SdifCreateFrameType(signature, predefined);
        if (derived)
        {
            SdifFrameTypeSt* stored = SdifPutFrameType(file->FrameTypesTable, derived);
            if (stored != derived)
                SdifKillFrameType(derived);
            return stored;
        }
        return nullptr;
    }
    SDIF_ERRORF(file, eSdifUnDefined, "Frame Type '%s' (0x%08x)", SdifSignatureToString(signature),
                signature);
    return nullptr;
}

int SdifTestMatrixTypeModifMode(SdifFileSt* file, const SdifMatrixTypeSt* type)
{
    // Needs a non-null type. One that is no longer modifiable is reported as defined twice, and
    // the 0 tells the caller to leave it as it is.
    if (type->Modifiable)
        return 1;
    SDIF_ERRORF(file, eSdifUserDefinedTypeTwice, "Matrix Type '%s' ",
                SdifSignatureToString(type->Signature));
    return 0;
}

int SdifTestFrameTypeModifMode(SdifFileSt* file, const SdifFrameTypeSt* type)
{
    if (type->Modifiable)
        return 1;
    SDIF_ERRORF(file, eSdifUserDefinedTypeTwice, "Frame Type '%s' ",
                SdifSignatureToString(type->Signature));
    return 0;
}

SdifComponentSt* SdifTestComponent(SdifFileSt* file, const SdifFrameTypeSt* type, const char* name)
{
    // A failed look-up is reported and still returned as null, so callers have to test the result.
    SdifComponentSt* component = SdifFrameTypeGetComponent(type, name);
    if (!component)
        SDIF_ERRORF(file, eSdifUnDefined, "In Frame Type '%s', Component : %s",
                    SdifSignatureToString(type->Signature), name ? name : "");
    return component;
}

SdifColumnDefSt* SdifTestColumnDef(SdifFileSt* file, const SdifMatrixTypeSt* type, const char* name)
{
    SdifColumnDefSt* column = SdifMatrixTypeGetColumnDef(type, name);
    if (!column)
        SDIF_ERRORF(file, eSdifUnDefined, "In Matrix Type '%s', Column : %s",
                    SdifSignatureToString(type->Signature), name ? name : "");
    return column;
}

int SdifFTestDataType(SdifFileSt* file)
{
    SdifMatrixHeaderSt* h = file->CurrMtrxH;
    if (!h)
        return 0;
    if (SdifDataTypeKnown(h->DataType))
        return 1;
    // Reported before the overwrite, so the message shows the code as read. With 0x0510 the header
    // then holds 0x0004 and values count four bytes each, yet the answer is 0 because the file's
    // own type was refused.
    SDIF_ERRORF(file, eSdifTypeDataNotSupported, " 0x%04x, then Float4 used", h->DataType);
    h->DataType = eSdifFloat4;
    return 0;
}

int SdifFTestMatrixWithFrameHeader(SdifFileSt* file)
{
    const SdifSignature signature = file->CurrMtrxH->Signature;
    // Asked before the signature is recorded below; afterwards every matrix would look like a
    // repeat.
    const bool seen = SdifFIsInMtrxUsed(file, signature) != 0;
    if (!seen)
        SdifFPutInMtrxUsed(file, signature);
    // A component found stays in its type: the same frame type and matrix
    // signature as the last need no look-up.
    const bool known = file->CurrFramType && file->ComponentFrameType == file->CurrFramType &&
                       file->ComponentSignature == signature;
    if (!known && SdifFrameTypeGetComponent_MtrxS(file->CurrFramType, signature))
    {
        file->ComponentFrameType = file->CurrFramType;
        file->ComponentSignature = signature;
    }
    else if (!known)
    {
        // Reported, but the answer stays 1, so this alone does not fail the header test. Nothing
        // is remembered in the Component fields, and the next such matrix is looked up again.
        SDIF_ERROR(file, eSdifMtrxNotInFrame, SdifSignatureToString(signature));
        return 1;
    }
    // The remembered component spares the look-up, not this test: a second matrix of the same
    // signature finds known and seen both true and gets 0.
    if (seen)
    {
        SDIF_ERROR(file, eSdifMtrxUsedYet, SdifSignatureToString(signature));
        return 0;
    }
    return 1;
}

int SdifFTestMatrixHeader(SdifFileSt* file)
{
    if (!file->CurrMtrxH)
        return 0;
    // A type found stays in the file's table: no look-up for the same
    // signature as the last.
    if (!file->CurrMtrxType || file->CurrMtrxType->Signature != file->CurrMtrxH->Signature)
        file->CurrMtrxType = SdifTestMatrixType(file, file->CurrMtrxH->Signature);
    // Without a current frame type the frame test is skipped, and the matrix type and data type
    // alone decide.
    int result = file->CurrMtrxType ? 1 : 0;
    if (result && file->CurrFramType && !SdifFTestMatrixWithFrameHeader(file))
        result = 0;
    // The data type is always checked: an unsupported one must not be used
    // for the values even when the signature failed.
    return SdifFTestDataType(file) && result;
}

int SdifFTestNotEmptyMatrix(SdifFileSt* file)
{
    const SdifMatrixHeaderSt* h = file->CurrMtrxH;
    // Either count is enough: 0 rows by 5 columns answers 1, 0 by 0 answers 0, and so does a
    // missing header.
    return h && (h->NbRow != 0 || h->NbCol != 0) ? 1 : 0;
}

int SdifFTestNbColumns(SdifFileSt*)
{
    return 1;
}

// ---------------------------------------------------------------------------
// Time positions

SdifTimePositionSt* SdifCreateTimePosition(off_t position, SdifFloat8 time)
{
    auto* entry = static_cast<SdifTimePositionSt*>(SdifMalloc(sizeof(SdifTimePositionSt)));
    if (!entry)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "Create TimePosition");
        return nullptr;
    }
    entry->Time = time;
    entry->Position = position;
    return entry;
}

void SdifKillTimePosition(void* timePosition)
{
    if (!timePosition)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "Kill TimePosition");
        return;
    }
    SdifFree(timePosition);
}

namespace
{
// SdifKillTimePosition reports a null argument as an error, so the list is given this wrapper
// instead.
void killTimePositionEntry(void* entry)
{
    // An entry that could not be made left a null element.
    if (entry)
        SdifKillTimePosition(entry);
}
} // namespace

SdifTimePositionLSt* SdifCreateTimePositionL()
{
    auto* list = static_cast<SdifTimePositionLSt*>(SdifMalloc(sizeof(SdifTimePositionLSt)));
    SdifListSt* entries = list ? SdifCreateList(killTimePositionEntry) : nullptr;
    // One test covers both failures: entries is also null when the record itself could not be
    // allocated.
    if (!entries)
    {
        SdifFree(list);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "TimePositionL allocation");
        return nullptr;
    }
    list->TimePosList = entries;
    return list;
}

void SdifKillTimePositionL(SdifTimePositionLSt* list)
{
    if (!list)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "TimePositionL free");
        return;
    }
    // The entries go first, since the pointer to them lies in the record freed next.
    SdifKillList(list->TimePosList);
    SdifFree(list);
}

SdifTimePositionLSt* SdifTimePositionLPutTail(SdifTimePositionLSt* list, off_t position,
                                              SdifFloat8 time)
{
    // If the entry cannot be allocated, a null element is appended and list is returned all the
    // same, so the tail may be null afterwards.
    SdifListPutTail(list->TimePosList, SdifCreateTimePosition(position, time));
    return list;
}

SdifTimePositionSt* SdifTimePositionLGetTail(const SdifTimePositionLSt* list)
{
    return static_cast<SdifTimePositionSt*>(SdifListGetTail(list->TimePosList));
}
