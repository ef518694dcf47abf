/*
 * Builds and tears down an SDIF file record around a stream that the caller has already opened.
 * SdifFCreateOnStream makes each table, buffer and list in turn and checks them together at the
 * end; if one is missing it hands the half-built record to SdifFKillOnStream and returns null.
 * SdifFKillOnStream works for finished and partial records alike, and in both cases the stream
 * remains the caller's to close.
 */
#include "sdif/sdif_check.h"
#include "sdif/sdif_file.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_select.h"

#include <cstring>

SdifFileSt* SdifFCreateOnStream(FILE* stream, const char* name, int mode)
{
    auto* file = static_cast<SdifFileSt*>(SdifCalloc(1, sizeof(SdifFileSt)));
    if (!file)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "SdifFile");
        return nullptr;
    }
    file->Mode = mode;
    // Zeroed memory would read as a real size and a real position, so -1 marks the file as not yet
    // measured and no matrix as found to fit.
    file->KnownFileSize = -1;
    file->FittedMatrix.Position = -1;
    file->Seekable = stream ? SdifStreamIsSeekable(stream) : 0;
    file->FormatVersion = 3;
    file->TypeDefVersion = 1;
    file->Stream = stream;
    SdifFStartPosition(file);
    file->NameValues = SdifCreateNameValuesL(kSdifNameValueBuckets);
    file->MatrixTypesTable =
        SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillMatrixTypeEntry);
    file->FrameTypesTable =
        SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillFrameTypeEntry);
    file->StreamIDsTable = SdifCreateStreamIDTable(1);
    file->MtrxUsed = SdifCreateSignatureTab(16);
    file->CurrOneRow = SdifCreateOneRow(eSdifFloat4, 1);
    file->CurrMtrxData = SdifCreateMatrixDataEmpty();
    file->Errors = SdifCreateErrorL(file);
    file->TimePositions = SdifCreateTimePositionL();
    file->Selection = SdifCreateSelection();
    if (file->Selection)
        SdifInitSelection(file->Selection, name ? name : "", name ? std::strlen(name) : 0);
    // Name borrows the selection's string, so it must not be freed or used once Selection is gone.
    file->Name = file->Selection && file->Selection->filename ? file->Selection->filename : "";
    if (!file->NameValues || !file->MatrixTypesTable || !file->FrameTypesTable ||
        !file->StreamIDsTable || !file->MtrxUsed || !file->CurrOneRow || !file->CurrMtrxData ||
        !file->Errors || !file->TimePositions || !file->Selection || !file->Selection->filename)
    {
        SdifFKillOnStream(file);
        return nullptr;
    }
    return file;
}

void SdifFKillOnStream(SdifFileSt* file)
{
    if (!file)
        return;
    // The caller's stream stays open; parts never made are no error here.
    file->Stream = nullptr;
    SdifErrorLSt* errors = file->Errors;
    file->Errors = nullptr;
    SdifFClose(file, false);
    if (errors)
        SdifKillErrorL(errors);
}
