// Fuzzes the binary reader: the input after its first byte is an SDIF file.
// Byte 0: bit 0 reads every matrix row by row (else whole matrices through
// SdifReadFile), bit 1 also runs SdifQuery, bit 2 skips every second frame.
// Every input is read twice, bytes taken from the stream's buffer and all
// through fread (the road of other C libraries): both must see the same.
#include "fuzz_common.h"

#include "sdif/sdif_internal.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// What a reading saw: frames, matrices, values, bytes and reported codes.
std::string gTrace;

void note(const void* bytes, size_t n)
{
    gTrace.append(static_cast<const char*>(bytes), n);
}

// Copies the value's own bytes, so equality in the trace is bit for bit: 0.0 and -0.0 differ,
// while two NaNs with the same bits agree.
template <typename T> void note(const T& value)
{
    note(&value, sizeof value);
}

// Only the code enters the trace; the message and the library's line go to checkCode and are not
// compared between the two readings.
void recordCode(int code, int level, const char* message, SdifFileSt* file, SdifErrorSt* last,
                const char* unit, int line)
{
    sdif_fuzz::checkCode(code, level, message, file, last, unit, line);
    gTrace += "code";
    note(code);
}

struct Options
{
    bool skipOdd;
    unsigned frame = 0;
    double sum = 0;
};

void noteFrame(const SdifFileSt* file)
{
    gTrace += "frame";
    note(SdifFCurrFrameSignature(file));
    note(SdifFCurrTime(file));
    note(SdifFCurrID(file));
    note(SdifFCurrNbMatrix(file));
}

int onFrame(SdifFileSt* file, void* data)
{
    auto* o = static_cast<Options*>(data);
    noteFrame(file);
    // With skipOdd, frames 0, 2, 4 give 1 and frames 1, 3, 5 give 0. The frame is noted before
    // this, so a skipped frame's header is still compared.
    return !(o->skipOdd && (o->frame++ % 2 == 1));
}

int onData(SdifFileSt* file, int, void* data)
{
    auto* o = static_cast<Options*>(data);
    const SdifMatrixDataSt* m = SdifFCurrMatrixData(file);
    const uint32_t rows = SdifFCurrNbRow(file);
    const uint32_t columns = SdifFCurrNbCol(file);
    gTrace += "matrix";
    note(SdifFCurrMatrixSignature(file));
    note(SdifFCurrDataType(file));
    note(rows);
    note(columns);
    // Every value of the block must be readable.
    uint64_t bytes = 0;
    if (m && m->Data && rows > 0 && columns > 0)
    {
        o->sum += SdifMatrixDataGetValue(m, static_cast<int>(rows), static_cast<int>(columns));
        if (SdifMatrixBlockBytes(SdifFCurrDataType(file), rows, columns, &bytes))
            note(m->Data, static_cast<size_t>(bytes));
    }
    return 1;
}

void readByRows(const char* path)
{
    SdifFileSt* file = SdifFOpenPath(path, eSdifReadFile);
    if (!file)
        return;
    if (SdifFReadGeneralHeader(file) != 0)
    {
        note(SdifFReadAllASCIIChunks(file));
        bool go = true;
        // Each turn needs a signature already read: the ASCII chunk reading leaves the first one,
        // and SdifFGetSignature at the loop's end fetches the next. Zero means no further frame.
        while (go && file->CurrSignature != 0 && SdifFReadFrameHeader(file) != 0)
        {
            noteFrame(file);
            for (uint32_t m = 0; go && m < SdifFCurrNbMatrix(file); ++m)
            {
                if (SdifFReadMatrixHeader(file) == 0)
                {
                    go = false;
                    break;
                }
                // Widened before multiplying: 536870912 columns of 8 bytes make 4294967296, which
                // 32 bits would wrap to 0.
                const uint64_t rowBytes =
                    uint64_t{SdifFCurrNbCol(file)} * SdifSizeofDataType(file->CurrMtrxDiskType);
                // Without the rowBytes test, a header with no columns but a huge row count would
                // spin through billions of empty rows.
                for (uint32_t r = 0; go && rowBytes > 0 && r < SdifFCurrNbRow(file); ++r)
                {
                    go = SdifFReadOneRow(file) != 0 || rowBytes == 0;
                    const SdifOneRowSt* row = SdifFCurrOneRow(file);
                    if (go && row->NbValues > 0)
                    {
                        SdifFCurrOneRowCol(file, static_cast<int>(row->NbValues));
                        note(row->Data, size_t{row->NbValues} * SdifSizeofDataType(row->DataType));
                    }
                }
                // Padding depends on the size modulo 8 alone: 3 rows of 4 bytes are 12, so 4 is
                // passed on. Even a product that wraps at 64 bits keeps the right remainder.
                const uint64_t bytes = rowBytes * SdifFCurrNbRow(file);
                if (go)
                    note(SdifFReadPadding(file,
                                          SdifPaddingCalculate(static_cast<size_t>(bytes % 8))));
            }
            if (go)
                SdifFGetSignature(file, nullptr);
        }
    }
    SdifFClose(file);
}

// Starts a fresh trace, so the caller must copy the previous one first. Bit 2 acts through onFrame
// and so has no effect on reading by rows.
void readOnce(const char* path, uint8_t how)
{
    gTrace.clear();
    Options options{(how & 4) != 0};
    if (how & 1)
        readByRows(path);
    else
        note(SdifReadFilePath(path, nullptr, onFrame, nullptr, onData, nullptr, &options));
    if (how & 2)
    {
        SdifQueryTreeSt* tree = SdifCreateQueryTree(0);
        note(SdifQueryPath(path, nullptr, tree));
        for (int n = 0; n < tree->NbNodes; ++n)
            note(tree->Nodes[n]);
        SdifFreeQueryTree(tree);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sdif_fuzz::start();
    // The static's initialiser runs once per process, so the hooks are set on the first input
    // only.
    static const bool hooked = []
    {
        SdifSetErrorFunc(recordCode);
        SdifSetWarningFunc(recordCode);
        return true;
    }();
    (void)hooked;
    // The size test comes first because data[0] is read below; a single byte is valid and gives an
    // empty file.
    if (size < 1 || !sdif_fuzz::writeScratch(data + 1, size - 1))
        return 0;
    const char* path = sdif_fuzz::scratchPath().c_str();
    readOnce(path, data[0]);
    const std::string shortcut = gTrace;
    SdifSetStreamShortcut(false);
    readOnce(path, data[0]);
    // The switch outlives this call, so it is put back before the next input's first reading.
    SdifSetStreamShortcut(true);
    if (gTrace != shortcut)
    {
        std::fprintf(stdout, "reading through fread alone differs (%zu and %zu bytes of trace)\n",
                     shortcut.size(), gTrace.size());
        // abort need not flush stdio buffers, so the message could be lost without this.
        std::fflush(stdout);
        std::abort();
    }
    return 0;
}
