// Fuzzes the text parsers. Byte 0 picks the parser for the rest:
//   0: type declarations from a text string, 1: stream IDs from a text
//   string, 2: name-value text (with its length), 3: a text file through the
//   scanners (header, chunks, then frames, matrices and rows), 4: a selection
//   text, 5: the stream parsers of the older binary layout.
#include "fuzz_common.h"

#include <cstdint>
#include <string>

namespace
{
SdifFileSt* target()
{
    SdifFileSt* file = SdifFOpen("fuzz", eSdifPredefinedTypes);
    if (file)
        SdifNameValuesLNewTable(file->NameValues, kSdifNVTStreamID);
    return file;
}

void stringParsers(int which, const std::string& text)
{
    SdifFileSt* file = target();
    SdifStringSt* string = SdifStringNew();
    if (file && string && SdifStringAppendBytes(string, text.data(), text.size()))
    {
        if (which == 0)
            SdifFGetAllTypefromSdifString(file, string);
        else if (which == 1)
            SdifFGetAllStreamIDfromSdifString(file, string);
        else
            SdifFNameValueLCurrNVTfromString(file, text.data(), text.size());
        // What was read must write back.
        SdifStringSt* out = SdifStringNew();
        if (out)
        {
            SdifFAllMatrixTypeToSdifString(file, out);
            SdifFAllFrameTypeToSdifString(file, out);
            SdifFAllStreamIDToSdifString(file, out);
            SdifFNameValueLCurrNVTtoSdifString(file, out);
            SdifStringFree(out);
        }
    }
    SdifStringFree(string);
    SdifFClose(file);
}

void textFile()
{
    SdifFileSt* file = target();
    if (file && SdifFOpenText(file, sdif_fuzz::scratchPath().c_str(), eSdifReadFile))
    {
        if (SdifFScanGeneralHeader(file) != 0)
            SdifFScanAllASCIIChunks(file);
        // A few frames of matrices of rows in the text layout.
        for (int frame = 0; frame < 8; ++frame)
        {
            size_t counter = 0;
            if (SdiffGetSignature(file->TextFile, &file->CurrSignature, &counter) == eSdifEof)
                break;
            SdifFScanFrameHeader(file);
            for (uint32_t m = 0; m < SdifFCurrNbMatrix(file) && m < 8; ++m)
            {
                if (SdifFScanMatrixHeader(file) == 0)
                    break;
                for (uint32_t r = 0; r < SdifFCurrNbRow(file) && r < 64; ++r)
                    if (SdifFScanOneRow(file) == 0)
                        break;
            }
        }
    }
    SdifFClose(file);
}

void selection(const std::string& text)
{
    SdifSelectionSt* s = SdifCreateSelection();
    if (!s)
        return;
    SdifGetFilenameAndSelection(text.c_str(), s);
    SdifFrameHeaderSt h{SdifStringToSignature("1TRC"), 16, 1, 3, 0.5};
    SdifFrameIsSelected(&h, s);
    SdifSelectTestIntMask(&s->rowmask, 7);
    SdifFreeSelection(s);
}

void olderLayout(int verbose)
{
    SdifFileSt* file = target();
    if (file)
    {
        file->Stream = std::fopen(sdif_fuzz::scratchPath().c_str(), "rb");
        if (file->Stream)
        {
            SdifFGetAllType(file, verbose);
            SdifFGetAllStreamID(file, verbose);
            SdifFGetNameValueLCurrNVT(file, verbose);
        }
    }
    SdifFClose(file);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sdif_fuzz::start();
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 6)
    {
    case 0:
    case 1:
    case 2:
        stringParsers(data[0] % 6, text);
        break;
    case 3:
        if (sdif_fuzz::writeScratch(data + 1, size - 1))
            textFile();
        break;
    case 4:
        selection(text);
        break;
    default:
        if (sdif_fuzz::writeScratch(data + 1, size - 1))
            olderLayout('s');
        break;
    }
    return 0;
}
