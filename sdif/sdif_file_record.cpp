#include "sdif/sdif_file.h"
#include "sdif/sdif_internal.h"

SdifFileSt* SdifFCreateOnStream(FILE* stream, const char* name, int mode)
{
    auto* file = static_cast<SdifFileSt*>(SdifCalloc(1, sizeof(SdifFileSt)));
    if (!file)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "SdifFile");
        return nullptr;
    }
    file->Name = name ? name : "";
    file->Mode = mode;
    file->Seekable = stream ? SdifStreamIsSeekable(stream) : 0;
    file->FormatVersion = 3;
    file->TypeDefVersion = 1;
    file->Stream = stream;
    file->NameValues = SdifCreateNameValuesL(kSdifNameValueBuckets);
    file->MatrixTypesTable = SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillMatrixTypeEntry);
    file->FrameTypesTable = SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillFrameTypeEntry);
    file->StreamIDsTable = SdifCreateStreamIDTable(1);
    file->MtrxUsed = SdifCreateSignatureTab(16);
    file->CurrOneRow = SdifCreateOneRow(eSdifFloat4, 1);
    file->CurrMtrxData = SdifCreateMatrixDataEmpty();
    file->Errors = SdifCreateErrorL(file);
    if (!file->NameValues || !file->MatrixTypesTable || !file->FrameTypesTable || !file->StreamIDsTable ||
        !file->MtrxUsed || !file->CurrOneRow || !file->CurrMtrxData || !file->Errors)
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
    if (file->NameValues)
        SdifKillNameValuesL(file->NameValues);
    if (file->MatrixTypesTable)
        SdifKillHashTable(file->MatrixTypesTable);
    if (file->FrameTypesTable)
        SdifKillHashTable(file->FrameTypesTable);
    if (file->StreamIDsTable)
        SdifKillStreamIDTable(file->StreamIDsTable);
    if (file->CurrOneRow)
        SdifKillOneRow(file->CurrOneRow);
    SdifKillMatrixData(file->CurrMtrxData);
    if (file->Errors)
        SdifKillErrorL(file->Errors);
    if (file->CurrFramH)
        SdifKillFrameHeader(file->CurrFramH);
    if (file->CurrMtrxH)
        SdifKillMatrixHeader(file->CurrMtrxH);
    if (file->MtrxUsed)
        SdifKillSignatureTab(file->MtrxUsed);
    SdifFree(file->TextFileName);
    SdifFree(file);
}
