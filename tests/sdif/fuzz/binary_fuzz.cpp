// Fuzzes the binary reader: the input after its first byte is an SDIF file.
// Byte 0: bit 0 reads every matrix row by row (else whole matrices through
// SdifReadFile), bit 1 also runs SdifQuery, bit 2 skips every second frame.
#include "fuzz_common.h"

#include <cstdint>

namespace
{
struct Options
{
    bool skipOdd;
    unsigned frame = 0;
    double sum = 0;
};

int onFrame(SdifFileSt*, void* data)
{
    auto* o = static_cast<Options*>(data);
    return !(o->skipOdd && (o->frame++ % 2 == 1));
}

int onData(SdifFileSt* file, int, void* data)
{
    auto* o = static_cast<Options*>(data);
    const SdifMatrixDataSt* m = SdifFCurrMatrixData(file);
    const uint32_t rows = SdifFCurrNbRow(file);
    const uint32_t columns = SdifFCurrNbCol(file);
    // Every value of the block must be readable.
    if (m && m->Data && rows > 0 && columns > 0)
        o->sum += SdifMatrixDataGetValue(m, static_cast<int>(rows), static_cast<int>(columns));
    return 1;
}

void readByRows(const char* path)
{
    SdifFileSt* file = SdifFOpenPath(path, eSdifReadFile);
    if (!file)
        return;
    if (SdifFReadGeneralHeader(file) != 0)
    {
        SdifFReadAllASCIIChunks(file);
        bool go = true;
        while (go && file->CurrSignature != 0 && SdifFReadFrameHeader(file) != 0)
        {
            for (uint32_t m = 0; go && m < SdifFCurrNbMatrix(file); ++m)
            {
                if (SdifFReadMatrixHeader(file) == 0)
                {
                    go = false;
                    break;
                }
                const uint64_t rowBytes =
                    uint64_t{SdifFCurrNbCol(file)} * SdifSizeofDataType(file->CurrMtrxDiskType);
                for (uint32_t r = 0; go && rowBytes > 0 && r < SdifFCurrNbRow(file); ++r)
                {
                    go = SdifFReadOneRow(file) != 0 || rowBytes == 0;
                    if (go && SdifFCurrOneRow(file)->NbValues > 0)
                        SdifFCurrOneRowCol(file, static_cast<int>(SdifFCurrOneRow(file)->NbValues));
                }
                const uint64_t bytes = rowBytes * SdifFCurrNbRow(file);
                if (go)
                    SdifFReadPadding(file, SdifPaddingCalculate(static_cast<size_t>(bytes % 8)));
            }
            if (go)
                SdifFGetSignature(file, nullptr);
        }
    }
    SdifFClose(file);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sdif_fuzz::start();
    if (size < 1 || !sdif_fuzz::writeScratch(data + 1, size - 1))
        return 0;
    const char* path = sdif_fuzz::scratchPath().c_str();
    Options options{(data[0] & 4) != 0};
    if (data[0] & 1)
        readByRows(path);
    else
        SdifReadFilePath(path, nullptr, onFrame, nullptr, onData, nullptr, &options);
    if (data[0] & 2)
    {
        SdifQueryTreeSt* tree = SdifCreateQueryTree(0);
        SdifQueryPath(path, nullptr, tree);
        SdifFreeQueryTree(tree);
    }
    return 0;
}
