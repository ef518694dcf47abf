/*
 * Reads, skips and writes the binary form of SDIF: general header, ASCII chunks, frames, matrices
 * and their padding. Reading goes signature first, then frame header, then for each matrix its
 * header followed by its data, its rows or a skip; each step leaves its result in the SdifFileSt
 * for the next. Sizes claimed by a matrix header are checked against the frame and the file before
 * values are read or memory is taken for them. Writing fills the current headers, sends them out
 * big-endian, and can go back on a seekable stream to correct sizes. Most functions return a byte
 * count, with 0 on failure.
 */
#include "sdif/sdif_check.h"
#include "sdif/sdif_error.h"
#include "sdif/sdif_frame_io.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
const SdifSignature kSignatureSDIF = SdifStringToSignature("SDIF");
const SdifSignature kSignature1NVT = SdifStringToSignature("1NVT");
const SdifSignature kSignature1TYP = SdifStringToSignature("1TYP");
const SdifSignature kSignature1IDS = SdifStringToSignature("1IDS");

// Stream IDs given to the 1TYP and 1IDS frames on writing; a 1NVT frame carries the StreamID of
// its own table instead.
constexpr uint32_t kTypesStreamID = 0xFFFFFFFEu;
constexpr uint32_t kStreamIDsStreamID = 0xFFFFFFFCu;

// Builds a big-endian value by shifts, so the host's byte order does not matter: 00 00 01 10 gives
// 272. Each byte is widened to uint32_t first, as shifting a promoted int by 24 could reach its
// sign bit.
uint32_t load32(const unsigned char* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

void store32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// The high word comes first on disk. The bits are copied with memcpy because reading them through
// a cast pointer would break the aliasing rules.
double loadDouble(const unsigned char* p)
{
    const uint64_t bits = uint64_t{load32(p)} << 32 | load32(p + 4);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void storeDouble(unsigned char* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    store32(p, static_cast<uint32_t>(bits >> 32));
    store32(p + 4, static_cast<uint32_t>(bits));
}

// A header's bytes: where the stream's buffer holds them all, read in place
// there; else read into `spare`. Null when they cannot all be read.
template <size_t N> const unsigned char* readHeader(SdifFileSt* file, unsigned char (&spare)[N])
{
    // The result may point into the stream's own buffer, so callers must decode it before the next
    // operation on the stream.
    FILE* stream = file->Stream;
    if (stream && SdifStreamBuffered(stream) >= N)
    {
        // SdifStreamTake is given the stream alone, so the record's ReadPosition has to be moved
        // here or later bounds checks would work from an old place.
        SdifFAdvance(file, N);
        return SdifStreamTake(stream, N);
    }
    return Sdiffread(spare, 1, N, file) == N ? spare : nullptr;
}

FILE* diagnostics()
{
    FILE* stream = SdifStdErr.load();
    return stream ? stream : stderr;
}

// Quiet once a bounded reader of this thread has stopped: what follows a
// block refused or not given is said once, by that reader's caller.
void notice(const char* text)
{
    if (!SdifHeldBoundQuiet())
        std::fprintf(diagnostics(), "*Sdif* %s\n", text);
}

// rows × columns × width without overflow; false beyond 64 bits.
bool cellBytes(uint32_t rows, uint32_t columns, uint32_t width, uint64_t* bytes)
{
    // A multiplication that overflows, not a division: this runs per matrix.
    uint64_t product = 0;
    // The product of two 32-bit counts always fits 64 bits, so just the step by width can
    // overflow. Three rows of 2 columns at 4 bytes give 24.
    if (__builtin_mul_overflow(uint64_t{rows} * columns, uint64_t{width}, &product))
        return false;
    *bytes = product;
    return true;
}

// Uses the type as it stood on disk, not the header's, which may have become float4. Stepping by
// the header's width would lose the place in the file.
uint32_t diskWidth(const SdifFileSt* file)
{
    return SdifSizeofDataType(file->CurrMtrxDiskType);
}

// Value bytes of the current matrix as on disk, and its padding.
bool matrixDiskBytes(const SdifFileSt* file, uint64_t* values, uint64_t* padding)
{
    // Values are padded to a multiple of 8: 12 bytes take 4 more, 16 take none. On false the
    // outputs may be untouched, which is why callers start them at zero.
    const SdifMatrixHeaderSt* h = file->CurrMtrxH;
    if (!h || !cellBytes(h->NbRow, h->NbCol, diskWidth(file), values))
        return false;
    *padding = *values % 8 == 0 ? 0 : 8 - *values % 8;
    return true;
}

// Measured rarely: kept out of the checks that run per matrix.
__attribute__((noinline)) int64_t fileSize(SdifFileSt* file)
{
    // A failed measurement keeps the last size seen, which is -1 if there never was one.
    struct stat info;
    if (file->Stream && fstat(fileno(file->Stream), &info) == 0)
        file->KnownFileSize = info.st_size;
    return file->KnownFileSize;
}

// The position of the binary stream: the one the readers keep, else taken
// from the stream (and kept from then on); -1 when it has none.
int64_t readPosition(SdifFileSt* file)
{
    // A stream that cannot seek is never asked; its count, or -1, is returned as kept.
    if (file->ReadPosition < 0 && file->Stream && file->Seekable)
        file->ReadPosition = ftello(file->Stream);
    return file->ReadPosition;
}

// Whether `bytes` more can come from the frame being read (when its size is
// known) and the file (its size; 2 GiB on streams that cannot be measured).
bool fits(SdifFileSt* file, uint64_t bytes)
{
    // Nothing to read always fits, wherever the stream stands, so empty matrices pass even at the
    // very end of a file.
    if (bytes == 0)
        return true;
    const int64_t at = readPosition(file);
    if (at < 0)
        return bytes <= kSdifMaxBlockBytes;
    const auto position = static_cast<uint64_t>(at);
    const SdifFrameHeaderSt* frame = file->CurrFramH;
    if (frame && frame->Size != kSdifUnknownSize && file->ChunkStartPos >= 0)
    {
        // A frame's size counts from after its signature and size field, hence the 8. A frame at
        // 100 with size 48 ends at 156; after its 24-byte header the position is 124 and 32 bytes
        // remain. The position is compared with the end first because the unsigned subtraction
        // would otherwise wrap.
        const uint64_t end = static_cast<uint64_t>(file->ChunkStartPos) + 8 + frame->Size;
        if (position > end || bytes > end - position)
            return false;
    }
    if (!file->Seekable)
        return bytes <= kSdifMaxBlockBytes;
    // The file is measured again just when the size last seen looks too small. This lets a file
    // that has grown be read on, while the usual check costs no system call.
    if (file->KnownFileSize < 0 || position + bytes > static_cast<uint64_t>(file->KnownFileSize))
        fileSize(file);
    // Compared by subtraction, so a huge claim cannot overflow and pass. An unmeasurable size
    // counts as 0 and refuses the bytes.
    const auto size = static_cast<uint64_t>(file->KnownFileSize < 0 ? 0 : file->KnownFileSize);
    return position <= size && bytes <= size - position;
}

// Skips up to this many bytes read and drop them.
constexpr uint64_t kSkipByReading = 8 * 1024;

// Cells of a type that takes no bytes on disk still take memory as float4.
constexpr uint64_t kMaxWidthlessCells = 16384;

// Reports a matrix that does not fit; false.
__attribute__((noinline)) bool matrixBeyond(SdifFileSt* file, const char* place)
{
    const SdifMatrixHeaderSt* h = file->CurrMtrxH;
    SDIF_ERRORF(file, eSdifEof,
                "%s: matrix %s of %u rows, %u columns, type 0x%04x beyond its frame or the file",
                place, SdifSignatureToString(h ? h->Signature : 0), h ? h->NbRow : 0,
                h ? h->NbCol : 0, file->CurrMtrxDiskType);
    return false;
}

bool matrixFits(SdifFileSt* file, const char* place)
{
    uint64_t values = 0;
    uint64_t padding = 0;
    const SdifMatrixHeaderSt* h = file->CurrMtrxH;
    // Cells of zero width add up to zero bytes and would pass any bounds check, however many are
    // claimed, so their number is limited separately. 16384 of them still need 64 KiB as float4.
    const bool widthless =
        h && diskWidth(file) == 0 && uint64_t{h->NbRow} * h->NbCol > kMaxWidthlessCells;
    // The order matters: the sizes must be known, and their sum must not wrap, before the sum is
    // compared with what is left.
    if (!widthless && matrixDiskBytes(file, &values, &padding) && values <= UINT64_MAX - padding &&
        fits(file, values + padding))
        return true;
    return matrixBeyond(file, place);
}

// The current matrix found to fit, as it is now.
void rememberFitted(SdifFileSt* file)
{
    const SdifMatrixHeaderSt* h = file->CurrMtrxH;
    // Called right after matrixFits succeeds, so the header exists, and the position noted is that
    // of the first value byte.
    file->FittedMatrix = {file->ReadPosition,
                          file->ChunkStartPos,
                          file->CurrFramH ? file->CurrFramH->Size : 0,
                          h->NbRow,
                          h->NbCol,
                          file->CurrMtrxDiskType};
}

// Whether the current matrix is the one found to fit, unmoved: matrixFits
// would find the same.
bool stillFitted(const SdifFileSt* file)
{
    const SdifMatrixHeaderSt* h = file->CurrMtrxH;
    const auto& f = file->FittedMatrix;
    // Reading even one row moves ReadPosition and so brings back the full check. A forgotten
    // position is -1 and cannot match either, as the remembered one must be at least 0. Streams
    // that cannot seek always take the full check.
    return f.Position >= 0 && f.Position == file->ReadPosition && file->Seekable &&
           f.FrameStart == file->ChunkStartPos && file->CurrFramH &&
           f.FrameSize == file->CurrFramH->Size && h && f.Rows == h->NbRow &&
           f.Columns == h->NbCol && f.DiskType == file->CurrMtrxDiskType;
}

// Tries to take the values in one go with SdifFTakeValues, and falls back to the reader for the
// type when that declines. The result counts values, not bytes, so callers multiply by a width;
// less than `count` means the stream ran out or failed.
size_t readTyped(SdifFileSt* file, SdifDataTypeET type, void* block, size_t count)
{
    if (SdifDataTypeSupported(type) &&
        SdifFTakeValues(file, block, SdifSizeofDataType(type), count))
        return count;
    switch (type)
    {
    case eSdifFloat8:
        return SdiffReadFloat8(static_cast<SdifFloat8*>(block), count, file);
    case eSdifInt1:
        return SdiffReadInt1(static_cast<SdifInt1*>(block), count, file);
    case eSdifInt2:
        return SdiffReadInt2(static_cast<SdifInt2*>(block), count, file);
    case eSdifInt4:
        return SdiffReadInt4(static_cast<SdifInt4*>(block), count, file);
    case eSdifUInt1:
        return SdiffReadUInt1(static_cast<SdifUInt1*>(block), count, file);
    case eSdifUInt2:
        return SdiffReadUInt2(static_cast<SdifUInt2*>(block), count, file);
    case eSdifUInt4:
        return SdiffReadUInt4(static_cast<SdifUInt4*>(block), count, file);
    case eSdifText:
        return SdiffReadChar(static_cast<SdifChar*>(block), count, file);
    default:
        // Types without a case are read as float4, so the block must have 4 bytes for each value.
        return SdiffReadFloat4(static_cast<SdifFloat4*>(block), count, file);
    }
}

// Counts values like readTyped. Its callers refuse unsupported types beforehand, since the default
// case would take their block for float4.
size_t writeTyped(SdifFileSt* file, SdifDataTypeET type, const void* block, size_t count)
{
    switch (type)
    {
    case eSdifFloat8:
        return SdiffWriteFloat8(static_cast<const SdifFloat8*>(block), count, file);
    case eSdifInt1:
        return SdiffWriteInt1(static_cast<const SdifInt1*>(block), count, file);
    case eSdifInt2:
        return SdiffWriteInt2(static_cast<const SdifInt2*>(block), count, file);
    case eSdifInt4:
        return SdiffWriteInt4(static_cast<const SdifInt4*>(block), count, file);
    case eSdifUInt1:
        return SdiffWriteUInt1(static_cast<const SdifUInt1*>(block), count, file);
    case eSdifUInt2:
        return SdiffWriteUInt2(static_cast<const SdifUInt2*>(block), count, file);
    case eSdifUInt4:
        return SdiffWriteUInt4(static_cast<const SdifUInt4*>(block), count, file);
    case eSdifText:
        return SdiffWriteChar(static_cast<const SdifChar*>(block), count, file);
    default:
        return SdiffWriteFloat4(static_cast<const SdifFloat4*>(block), count, file);
    }
}

// Values of a type that cannot be read: four-byte ones as float4, others
// as zeros; the declared bytes are consumed either way. The bytes consumed.
uint64_t readUnsupported(SdifFileSt* file, void* block, size_t count, const char* place)
{
    SDIF_ERRORF(file, eSdifTypeDataNotSupported, "%s 0x%04x, then Float4 used", place,
                file->CurrMtrxDiskType);
    // Only the width is known of such a type. At 4 bytes the values can pass through the float4
    // reader, which also keeps the stream in step.
    const uint32_t width = diskWidth(file);
    if (width == 4)
        return uint64_t{readTyped(file, eSdifFloat4, block, count)} * 4;
    // Memory is laid out as float4 whatever the width on disk. Ten cells of 8 bytes clear 40 bytes
    // in the block and drop 80 from the stream.
    std::memset(block, 0, count * sizeof(SdifFloat4));
    const uint64_t bytes = uint64_t{count} * width;
    const uint64_t dropped = SdifFReadAndIgnore(file, bytes);
    if (dropped < bytes)
        SDIF_ERRORF(file, eSdifEof, "Sdiffread %lld", static_cast<long long>(ftello(file->Stream)));
    return dropped;
}

// The frame's remaining matrices skipped; false when one could not be.
bool skipFrame(SdifFileSt* file, size_t* bytes)
{
    const SdifFrameHeaderSt* h = file->CurrFramH;
    *bytes = 0;
    if (!h)
        return false;
    if (h->Size != kSdifUnknownSize)
    {
        if (h->Size < 16)
        {
            SDIF_ERRORF(file, eSdifEof, "Frame %s of size %u", SdifSignatureToString(h->Signature),
                        h->Size);
            return false;
        }
        // The size includes the 16 header bytes that follow the size field: time, stream ID and
        // matrix count. A size of 48 leaves 32 to skip. This holds when the header has just been
        // read and no matrix of the frame has been touched.
        const uint64_t want = h->Size - 16u;
        *bytes = SdifFSkip(file, want);
        if (*bytes < want)
        {
            SDIF_ERRORF(file, eSdifEof, "Skip  FrameData %s ID:%u T:%g\n",
                        SdifSignatureToString(h->Signature), h->NumID, h->Time);
            return false;
        }
        return true;
    }
    // Without a known size the end of the frame can be found only by walking its matrices, each
    // header giving the length of its data.
    for (uint32_t i = 0; i < h->NbMatrix; ++i)
    {
        const size_t header = SdifFReadMatrixHeader(file);
        uint64_t values = 0;
        uint64_t padding = 0;
        const bool sized = header != 0 && matrixDiskBytes(file, &values, &padding);
        const size_t skipped = sized ? SdifFSkipMatrixData(file) : 0;
        // The bytes skipped are compared with the bytes needed rather than with 0, because an
        // empty matrix rightly skips none.
        if (header == 0 || skipped < values + padding)
        {
            SDIF_ERRORF(file, eSdifEof, "Skip Matrix %d in FrameData %s ID:%u T:%g\n",
                        static_cast<int>(i), SdifSignatureToString(h->Signature), h->NumID,
                        h->Time);
            return false;
        }
        *bytes += header + skipped;
    }
    return true;
}

// One ASCII chunk whose signature was read: its bytes after the signature.
size_t readASCIIChunk(SdifFileSt* file, SdifSignature kind)
{
    // The ASCII chunks are laid out as frames, so the frame header reader does the first part; the
    // signature must already be in CurrSignature.
    const size_t header = SdifFReadFrameHeader(file);
    if (header == 0)
        return 0;
    file->CurrChunkSize = file->CurrFramH->Size;
    size_t bytes = header;
    // With at least one matrix the text is held in that matrix; with none it follows the header
    // directly and the parsers read it from the stream. The name-value reader is called the same
    // way for both.
    if (file->CurrFramH->NbMatrix >= 1)
    {
        if (kind == kSignature1NVT)
            bytes += SdifFGetNameValueLCurrNVT(file, 's');
        else if (SdifStringSt* text = SdifStringNew())
        {
            const size_t read = SdifFReadTextMatrix(file, text);
            bytes += read;
            // Nothing is parsed unless the whole text matrix arrived, so a cut-off text adds no
            // types or stream IDs.
            if (read > 0)
            {
                if (kind == kSignature1IDS)
                    SdifFGetAllStreamIDfromSdifString(file, text);
                else
                    SdifFGetAllTypefromSdifString(file, text);
            }
            SdifStringFree(text);
        }
    }
    else if (kind == kSignature1NVT)
        bytes += SdifFGetNameValueLCurrNVT(file, 's');
    else if (kind == kSignature1IDS)
        bytes += SdifFGetAllStreamID(file, 's');
    else
        bytes += SdifFGetAllType(file, 's');
    // Text may have been read from the stream itself.
    SdifFForgetPosition(file);
    const uint32_t size = file->CurrFramH->Size;
    // `bytes` leaves out the signature but includes the 4-byte size field, which the size itself
    // does not count. A size of 48 therefore matches 52 bytes: 20 of header and 32 of matrix.
    if (size != kSdifUnknownSize && bytes != uint64_t{size} + 4)
    {
        char text[128];
        std::snprintf(text, sizeof text, "erreur size %s: lu: %lu  Attendu: %lu\n",
                      SdifSignatureToString(kind), static_cast<unsigned long>(bytes - 4),
                      static_cast<unsigned long>(size));
        notice(text);
        // Matrices beyond the one read stay unread: skip to the chunk's end.
        if (bytes < uint64_t{size} + 4)
            bytes += SdifFSkip(file, uint64_t{size} + 4 - bytes);
    }
    return bytes;
}

size_t writeStringFrame(SdifFileSt* file, SdifSignature signature, uint32_t streamID,
                        SdifStringSt* text)
{
    // The same signature names the frame and its matrix. This function owns `text` from the call
    // on and frees it whether or not the writing succeeds.
    const size_t bytes = SdifFWriteTextFrameSdifString(file, signature, streamID,
                                                       kSdifASCIIChunkTime, signature, text);
    SdifStringFree(text);
    return bytes;
}
} // namespace

// UINT64_MAX means that there is no current matrix or that its size does not fit 64 bits, so
// callers must test for it before adding to the result.
uint64_t SdifFCurrMatrixDiskBytes(const SdifFileSt* file)
{
    uint64_t values = 0;
    uint64_t padding = 0;
    return matrixDiskBytes(file, &values, &padding) && values <= UINT64_MAX - padding
               ? values + padding
               : UINT64_MAX;
}

// ---------------------------------------------------------------------------
// Reading

size_t SdifFGetSignature(SdifFileSt* file, size_t* byteCounter)
{
    // The signature of nearly every frame is in the stream's buffer.
    if (file->Stream && SdifStreamBuffered(file->Stream) >= 4)
    {
        unsigned char spare[4];
        // Four bytes are known to be buffered, so readHeader cannot return null here and `spare`
        // stays unused.
        file->CurrSignature = load32(readHeader(file, spare));
        if (byteCounter)
            *byteCounter += 4;
        return 1;
    }
    return static_cast<size_t>(SdiffReadSignature(&file->CurrSignature, file, byteCounter));
}

size_t SdifFReadGeneralHeader(SdifFileSt* file)
{
    // The stream may have been moved before this call, so both the position and the file size are
    // taken afresh.
    SdifFForgetPosition(file);
    const auto start = static_cast<off_t>(readPosition(file));
    file->ChunkStartPos = start;
    file->KnownFileSize = -1;
    SdiffReadSignature(&file->CurrSignature, file, nullptr);
    if (file->CurrSignature != kSignatureSDIF)
    {
        SDIF_ERRORF(file, eSdifBadHeader, "%s not correctly read", "SDIF");
        return 0;
    }
    unsigned char spare[12];
    const unsigned char* bytes = readHeader(file, spare);
    if (!bytes)
        return 0;
    // Kept as a signed number: a claim of 0x80000000 or more turns negative and is refused by the
    // test below.
    file->CurrChunkSize = static_cast<int32_t>(load32(bytes));
    file->FormatVersion = load32(bytes + 4);
    file->TypeDefVersion = load32(bytes + 8);
    if (file->CurrChunkSize < 8)
    {
        SDIF_ERRORF(file, eSdifBadHeader, "chunk size %lld of %s",
                    static_cast<long long>(file->CurrChunkSize), "SDIF");
        return 0;
    }
    // The whole rest of the header chunk, so that reading stays in step.
    const auto rest = static_cast<uint64_t>(file->CurrChunkSize - 8);
    if (rest > 0 && SdifFSkip(file, rest) < rest)
        return 0;
    // Only version 3 is accepted. The 16 covers signature, size and versions, not the rest skipped
    // above; for another version the fields stay set although 0 is returned.
    if (file->FormatVersion == 3)
        return 16;
    if (file->FormatVersion > 3)
        SDIF_ERRORF(file, eSdifBadFormatVersion,
                    "file is in a newer SDIF format version (%d) than the library (%d)",
                    static_cast<int>(file->FormatVersion), 3);
    else
        SDIF_ERRORF(file, eSdifBadFormatVersion,
                    "File is in an old SDIF format version (%d).  The library (version %d) is not "
                    "backwards compatible.",
                    static_cast<int>(file->FormatVersion), 3);
    return 0;
}

size_t SdifFReadAllASCIIChunks(SdifFileSt* file)
{
    size_t bytes = 0;
    for (;;)
    {
        // The loop normally ends on a signature that is none of the three. That signature stays in
        // CurrSignature for SdifFReadFrameHeader, and its 4 bytes are already in the count.
        if (SdifFGetSignature(file, &bytes) != 1)
            break;
        size_t chunk = 0;
        if (file->CurrSignature == kSignature1IDS)
            chunk = SdifFReadAllStreamID(file);
        else if (file->CurrSignature == kSignature1TYP)
            chunk = SdifFReadAllType(file);
        else if (file->CurrSignature == kSignature1NVT)
        {
            // Made before the chunk is read, so that each 1NVT chunk starts a table of its own.
            SdifNameValuesLNewTable(file->NameValues, kSdifNVTStreamID);
            chunk = SdifFReadNameValueLCurrNVT(file);
        }
        else
            break;
        if (chunk == 0)
        {
            // A chunk that could not be read leaves nothing to go on with.
            file->CurrSignature = 0;
            break;
        }
        bytes += chunk;
    }
    return bytes;
}

size_t SdifFReadAllStreamID(SdifFileSt* file)
{
    return readASCIIChunk(file, kSignature1IDS);
}

size_t SdifFReadAllType(SdifFileSt* file)
{
    return readASCIIChunk(file, kSignature1TYP);
}

size_t SdifFReadNameValueLCurrNVT(SdifFileSt* file)
{
    return readASCIIChunk(file, kSignature1NVT);
}

size_t SdifFReadOneFrameType(SdifFileSt* file)
{
    return SdifFGetOneFrameType(file, 's');
}

size_t SdifFReadOneMatrixType(SdifFileSt* file)
{
    return SdifFGetOneMatrixType(file, 's');
}

size_t SdifFReadChunkSize(SdifFileSt* file)
{
    unsigned char spare[4];
    const unsigned char* bytes = readHeader(file, spare);
    if (!bytes)
        return 0;
    file->CurrChunkSize = static_cast<int32_t>(load32(bytes));
    return 4;
}

size_t SdifFReadFrameHeader(SdifFileSt* file)
{
    // The signature has been read by now, so the frame began 4 bytes back: at 104 the start is
    // 100. With no known position the start becomes -1, and fits then leaves out the check against
    // the frame's end.
    const auto at = static_cast<off_t>(readPosition(file));
    file->ChunkStartPos = at >= 4 ? at - 4 : -1;
    SdifFrameHeaderSt* h = file->CurrFramH;
    // One header record is reused from frame to frame, so a caller who wants to keep its values
    // must copy them before the next read.
    if (h)
        h->Signature = file->CurrSignature;
    else if (!(h = SdifFCreateCurrFramH(file, file->CurrSignature)))
        return 0;
    // One read per header.
    unsigned char spare[20];
    const unsigned char* bytes = readHeader(file, spare);
    if (!bytes)
        return 0;
    // The 20 bytes are size, time, stream ID and matrix count at offsets 0, 4, 12 and 16.
    h->Size = load32(bytes);
    h->Time = loadDouble(bytes + 4);
    h->NumID = load32(bytes + 12);
    h->NbMatrix = load32(bytes + 16);
    // A known size below the header's own cannot be. One beyond the file is
    // a truncated frame: its matrices are read while they are whole.
    if (h->Size != kSdifUnknownSize && h->Size < 16)
    {
        SDIF_ERRORF(file, eSdifEof, "Frame %s of size %u", SdifSignatureToString(h->Signature),
                    h->Size);
        return 0;
    }
    // A type found stays in the file's table: frames of the same signature
    // as the last need no look-up.
    if (!file->CurrFramType || file->CurrFramType->Signature != h->Signature)
        file->CurrFramType = SdifTestFrameType(file, h->Signature);
    // The signatures collected belong to one frame, so the set is emptied before the matrices of
    // the new one arrive.
    SdifFReInitMtrxUsed(file);
    // Counts what was read here; the 4 bytes of the signature were counted by whoever read it.
    return 20;
}

size_t SdifFReadMatrixHeader(SdifFileSt* file)
{
    SdifMatrixHeaderSt* h = file->CurrMtrxH ? file->CurrMtrxH : SdifFCreateCurrMtrxH(file);
    if (!h)
        return 0;
    // Inside a frame, running out of bytes is a truncated file.
    unsigned char spare[16];
    const unsigned char* bytes = readHeader(file, spare);
    if (!bytes)
    {
        // A zero signature keeps the previous matrix's name from being taken for a matrix that was
        // never read.
        h->Signature = 0;
        return 0;
    }
    // Field by field: one wide store would hold up the narrow reads that follow.
    h->Signature = load32(bytes);
    h->DataType = load32(bytes + 4);
    h->NbRow = load32(bytes + 8);
    h->NbCol = load32(bytes + 12);
    // Must come before SdifFTestMatrixHeader, which may change the header's type to float4. The
    // disk type is what later tells how many bytes the values really take.
    file->CurrMtrxDiskType = h->DataType;
    SdifFTestMatrixHeader(file);
    if (!matrixFits(file, "SdifFReadMatrixHeader"))
    {
        // With no values in the row buffer, a later SdifFReadOneRow returns 0 instead of reading a
        // row of the refused matrix.
        SdifReInitOneRow(file->CurrOneRow, h->DataType, 0);
        return 0;
    }
    rememberFitted(file);
    // The row buffer always follows the header (its type may have become
    // float4); an empty matrix does not need its columns.
    uint64_t rowBytes = 0;
    // A matrix with no rows passes matrixFits whatever its column count, so the row is checked on
    // its own here. If it would not fit in what is left, the buffer gets no columns; the header
    // itself is still accepted.
    const bool rowFits = cellBytes(1, h->NbCol, SdifSizeofDataType(h->DataType), &rowBytes) &&
                         rowBytes <= kSdifMaxBlockBytes && (h->NbRow > 0 || fits(file, rowBytes));
    if (!SdifReInitOneRow(file->CurrOneRow, h->DataType, rowFits ? h->NbCol : 0))
        return 0;
    return 16;
}

size_t SdifFReadMatrixData(SdifFileSt* file)
{
    SdifMatrixHeaderSt* h = file->CurrMtrxH;
    // Straight after SdifFReadMatrixHeader the earlier check still stands and is not repeated. If
    // anything has moved since, the matrix is checked again.
    if (!h || (!stillFitted(file) && !matrixFits(file, "SdifFReadMatrixData")))
        return 0;
    uint64_t values = 0;
    uint64_t padding = 0;
    matrixDiskBytes(file, &values, &padding);
    uint64_t memory = 0;
    // Size in memory and size on disk can differ, as a type read as float4 takes 4 bytes a value
    // here. The memory size is verified before the block is prepared and before the count is
    // narrowed to size_t.
    if (!SdifMatrixBlockBytes(h->DataType, h->NbRow, h->NbCol, &memory))
    {
        SDIF_ERRORF(file, eSdifEof,
                    "SdifFReadMatrixData: %u rows, %u columns beyond what can be held", h->NbRow,
                    h->NbCol);
        return 0;
    }
    if (!SdifMatrixDataUpdateHeader(file->CurrMtrxData, h))
    {
        SDIF_ERROR(file, eSdifAllocationFailed, "not enough memory for Matrix Data header update");
        return 0;
    }
    const size_t count = static_cast<size_t>(uint64_t{h->NbRow} * h->NbCol);
    uint64_t read = 0;
    if (count == 0)
        read = 0;
    else if (SdifDataTypeSupported(file->CurrMtrxDiskType))
        read = uint64_t{readTyped(file, h->DataType, file->CurrMtrxData->Data, count)} *
               diskWidth(file);
    else
        read = readUnsupported(file, file->CurrMtrxData->Data, count, "SdifFReadMatrixData");
    if (read < values)
        return 0;
    const size_t pad = padding == 0 ? 0 : SdifFReadPadding(file, static_cast<size_t>(padding));
    if (pad < padding)
        return 0;
    // An empty matrix also gives 0 here, so callers who must tell it from a failure have to look
    // at the header's rows and columns.
    return static_cast<size_t>(read + pad);
}

size_t SdifFReadOneRow(SdifFileSt* file)
{
    SdifOneRowSt* row = file->CurrOneRow;
    // The length was set by SdifFReadMatrixHeader, whose check covered the whole matrix; nothing
    // is checked again per row. Call this at most NbRow times, then read the padding separately.
    const size_t count = row->NbValues;
    if (count == 0)
        return 0;
    if (SdifDataTypeSupported(file->CurrMtrxDiskType))
    {
        const size_t got = readTyped(file, row->DataType, row->Data, count);
        return got < count ? 0 : got * SdifSizeofDataType(row->DataType);
    }
    // The row buffer may hold float4 while the file has another width, so success is judged by the
    // disk bytes consumed.
    const uint64_t want = uint64_t{count} * diskWidth(file);
    const uint64_t read = readUnsupported(file, row->Data, count, "OneRow");
    return read < want ? 0 : static_cast<size_t>(read);
}

size_t SdifFReadPadding(SdifFileSt* file, size_t bytes)
{
    unsigned char padding[1024];
    // One call reads at most 1024 bytes, the size of the local buffer; a larger request comes back
    // short. Matrix padding is at most 7.
    const size_t n = std::min(bytes, sizeof padding);
    return n == 0 ? 0 : Sdiffread(padding, 1, n, file);
}

size_t SdifFReadUndeterminatedPadding(SdifFileSt* file)
{
    size_t count = 0;
    int c;
    while ((c = std::getc(file->Stream)) == ' ')
        ++count;
    if (c != EOF)
        std::ungetc(c, file->Stream);
    // The character that ended the run was put back, so the position moves by the spaces alone:
    // three spaces and a letter advance it by 3.
    SdifFAdvance(file, count);
    return count;
}

size_t SdifFReadTextMatrixData(SdifFileSt* file, SdifStringSt* string)
{
    uint64_t values = 0;
    uint64_t padding = 0;
    if (!file->CurrMtrxH || !matrixFits(file, "SdifFReadTextMatrixData") ||
        !matrixDiskBytes(file, &values, &padding))
        return 0;
    if (values == 0)
        return 0;
    // The whole matrix, whatever its columns, and a zero byte after it.
    auto* block = static_cast<char*>(SdifCalloc(static_cast<size_t>(values) + 1, 1));
    if (!block)
    {
        SDIF_ERROR(file, eSdifAllocationFailed, "text matrix");
        return 0;
    }
    const size_t got = Sdiffread(block, 1, static_cast<size_t>(values), file);
    // The string is extended only when all the bytes arrived, so a short read leaves it as it was.
    // The padding is left for the caller.
    if (got == values)
        SdifStringAppendBytes(string, block, values);
    SdifFree(block);
    return got == values ? got : 0;
}

size_t SdifFReadTextMatrix(SdifFileSt* file, SdifStringSt* string)
{
    const size_t header = SdifFReadMatrixHeader(file);
    if (header == 0)
        return 0;
    uint64_t values = 0;
    uint64_t padding = 0;
    matrixDiskBytes(file, &values, &padding);
    const size_t data = SdifFReadTextMatrixData(file, string);
    // Compared with the expected size because 0 is the right answer for an empty text matrix and a
    // failure for a filled one.
    if (data < values)
        return 0;
    const size_t pad = SdifFReadPadding(file, static_cast<size_t>(padding));
    if (pad < padding)
        return 0;
    return header + data + pad;
}

size_t SdifFReadAndIgnore(SdifFileSt* file, uint64_t bytes)
{
    unsigned char piece[1024];
    uint64_t done = 0;
    while (file->Stream && done < bytes)
    {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof piece, bytes - done));
        // Limited to the bytes still wanted, so what follows them stays in the buffer for the next
        // reader.
        const size_t buffered = std::min<uint64_t>(SdifStreamBuffered(file->Stream), bytes - done);
        if (buffered > 0)
        {
            // Bytes the stream's buffer holds are passed over, not copied.
            SdifStreamTake(file->Stream, buffered);
            SdifFAdvance(file, buffered);
            done += buffered;
            continue;
        }
        // Reached only when the buffer is empty. Nothing read means end of file or an error; the
        // loop then stops and the short count tells the caller.
        const size_t got = SdifStreamFread(piece, 1, want, file->Stream);
        SdifFAdvance(file, got);
        done += got;
        if (got == 0)
            break;
    }
    return static_cast<size_t>(done);
}

size_t SdifFSkip(SdifFileSt* file, uint64_t bytes)
{
    if (!file->Stream || bytes == 0)
        return 0;
    uint64_t done = 0;
    // A position of -1 rules out seeking, either because the stream cannot or because it could not
    // tell its place; the bytes are then read and dropped.
    const int64_t at = file->Seekable ? readPosition(file) : -1;
    // A short way is read through the stream's buffer: a seek would cost a
    // system call and the buffer.
    bool dropped = at < 0 || bytes <= kSkipByReading;
    if (!dropped)
    {
        // Seeking past the end would succeed: measure first.
        const auto position = static_cast<uint64_t>(at);
        uint64_t size = file->KnownFileSize < 0 ? 0 : static_cast<uint64_t>(file->KnownFileSize);
        if (position + bytes > size)
        {
            const int64_t measured = fileSize(file);
            size = measured < 0 ? 0 : static_cast<uint64_t>(measured);
        }
        // The seek stops at the end of the file. From 90000 in a file of 100000, a skip of 20000
        // moves 10000, and the shortfall is reported below as it would be after reading.
        const uint64_t step = position >= size ? 0 : std::min(bytes, size - position);
        if (fseeko(file->Stream, static_cast<off_t>(step), SEEK_CUR) == 0)
        {
            done = step;
            SdifFAdvance(file, step);
        }
        else if (errno == ESPIPE)
        {
            SdifFForgetPosition(file);
            dropped = true;
        }
        else
        {
            SdifFForgetPosition(file);
            return 0;
        }
    }
    if (dropped)
        done = SdifFReadAndIgnore(file, bytes);
    // A shortfall is reported here for both ways of skipping; callers compare the result with what
    // they asked for.
    if (done < bytes)
        SDIF_ERRORF(file, eSdifEof, "SdifFSkip %llu of %llu bytes",
                    static_cast<unsigned long long>(done), static_cast<unsigned long long>(bytes));
    return static_cast<size_t>(done);
}

size_t SdifFSkipMatrixData(SdifFileSt* file)
{
    uint64_t values = 0;
    uint64_t padding = 0;
    // Checked in full each time, without the remembered fit. An empty matrix gives 0 just as a
    // refused one does, which is why skipFrame works out the expected size itself.
    if (!matrixFits(file, "SdifFSkipMatrixData") || !matrixDiskBytes(file, &values, &padding))
        return 0;
    return SdifFSkip(file, values + padding);
}

size_t SdifFSkipOneRow(SdifFileSt* file)
{
    uint64_t bytes = 0;
    // Measured with the disk width, since the row buffer may have another type: 3 columns of 8
    // bytes skip 24. Padding after the last row is not included.
    if (!file->CurrMtrxH || !cellBytes(1, file->CurrMtrxH->NbCol, diskWidth(file), &bytes))
        return 0;
    return SdifFSkip(file, bytes);
}

size_t SdifFSkipMatrix(SdifFileSt* file)
{
    const size_t header = SdifFReadMatrixHeader(file);
    if (header == 0)
        return 0;
    return header + SdifFSkipMatrixData(file);
}

size_t SdifFSkipFrameData(SdifFileSt* file)
{
    size_t bytes = 0;
    // A partial skip is reported as 0, not as the bytes passed. A frame of size 16 holds no
    // matrices and gives 0 as well.
    return skipFrame(file, &bytes) ? bytes : 0;
}

// ---------------------------------------------------------------------------
// Writing

size_t SdifFWriteGeneralHeader(SdifFileSt* file)
{
    const off_t at = file->Stream ? ftello(file->Stream) : -1;
    file->ChunkStartPos = at < 0 ? 0 : at;
    unsigned char bytes[16];
    store32(bytes, kSignatureSDIF);
    // The chunk size leaves out the signature and the size field, so it covers just the two
    // version numbers.
    store32(bytes + 4, 8);
    store32(bytes + 8, file->FormatVersion);
    store32(bytes + 12, file->TypeDefVersion);
    file->CurrChunkSize = 16;
    return Sdiffwrite(bytes, 1, sizeof bytes, file);
}

size_t SdifFWriteChunkHeader(SdifFileSt* file, SdifSignature signature, int32_t size)
{
    unsigned char bytes[8];
    store32(bytes, signature);
    // The bit pattern is kept, so a size of -1 goes out as FF FF FF FF.
    store32(bytes + 4, static_cast<uint32_t>(size));
    return Sdiffwrite(bytes, 1, sizeof bytes, file);
}

size_t SdifFWriteFrameHeader(SdifFileSt* file)
{
    const SdifFrameHeaderSt* h = file->CurrFramH;
    if (!h)
        return 0;
    const off_t at = file->Stream ? ftello(file->Stream) : -1;
    // Taken before the header is written, because SdifUpdateFrameHeader finds the fields to
    // correct by counting from here. It is -1 when the stream cannot tell its position.
    file->ChunkStartPos = at;
    unsigned char bytes[24];
    // Size lands at offset 4 and matrix count at 20; SdifUpdateFrameHeader relies on both, so a
    // change of layout must be made in both places.
    store32(bytes, h->Signature);
    store32(bytes + 4, h->Size);
    storeDouble(bytes + 8, h->Time);
    store32(bytes + 16, h->NumID);
    store32(bytes + 20, h->NbMatrix);
    return Sdiffwrite(bytes, 1, sizeof bytes, file);
}

size_t SdifFWriteMatrixHeader(SdifFileSt* file)
{
    const SdifMatrixHeaderSt* h = file->CurrMtrxH;
    if (!h)
        return 0;
    unsigned char bytes[16];
    store32(bytes, h->Signature);
    store32(bytes + 4, h->DataType);
    store32(bytes + 8, h->NbRow);
    store32(bytes + 12, h->NbCol);
    return Sdiffwrite(bytes, 1, sizeof bytes, file);
}

size_t SdifFWriteMatrixData(SdifFileSt* file, const void* values)
{
    // `values` must hold NbRow × NbCol values of the header's type. The padding is not written
    // here; a caller who goes piece by piece adds it with SdifFWritePadding after the last value.
    const SdifMatrixHeaderSt* h = file->CurrMtrxH;
    if (!h)
        return 0;
    uint64_t bytes = 0;
    if (!SdifDataTypeSupported(h->DataType))
    {
        SDIF_ERRORF(file, eSdifTypeDataNotSupported, "SdifFWriteMatrixData 0x%04x, not written",
                    h->DataType);
        return 0;
    }
    // Checked before the count is narrowed to size_t, so a product too large to hold cannot shrink
    // into a small, wrong one.
    if (!SdifMatrixBlockBytes(h->DataType, h->NbRow, h->NbCol, &bytes))
    {
        SDIF_ERRORF(file, eSdifAllocationFailed, "SdifFWriteMatrixData: %u rows, %u columns",
                    h->NbRow, h->NbCol);
        return 0;
    }
    const size_t count = static_cast<size_t>(uint64_t{h->NbRow} * h->NbCol);
    return writeTyped(file, h->DataType, values, count) * SdifSizeofDataType(h->DataType);
}

size_t SdifFWriteOneRow(SdifFileSt* file)
{
    const SdifOneRowSt* row = file->CurrOneRow;
    if (!SdifDataTypeSupported(row->DataType))
    {
        SDIF_ERRORF(file, eSdifTypeDataNotSupported, "OneRow 0x%04x, not written", row->DataType);
        return 0;
    }
    // Writes the row in the buffer's own type and length, which must agree with the matrix header
    // already written, since nothing here compares them.
    return writeTyped(file, row->DataType, row->Data, row->NbValues) *
           SdifSizeofDataType(row->DataType);
}

size_t SdifFWritePadding(SdifFileSt* file, size_t bytes)
{
    static const unsigned char zeros[1024] = {};
    // At most 1024 bytes go out in one call, the length of the zero block.
    const size_t n = std::min(bytes, sizeof zeros);
    return n == 0 ? 0 : Sdiffwrite(zeros, 1, n, file);
}

size_t SdifFWriteMatrix(SdifFileSt* file, SdifSignature signature, SdifDataTypeET type,
                        uint32_t rows, uint32_t columns, const void* values)
{
    uint64_t bytes = 0;
    // Type and size are settled before anything is written, so a refused matrix leaves no header
    // on the stream without its values.
    if (!SdifDataTypeSupported(type))
    {
        SDIF_ERRORF(file, eSdifTypeDataNotSupported, "SdifFWriteMatrix 0x%04x, not written", type);
        return 0;
    }
    if (!SdifMatrixBlockBytes(type, rows, columns, &bytes))
    {
        SDIF_ERRORF(file, eSdifAllocationFailed, "SdifFWriteMatrix: %u rows, %u columns", rows,
                    columns);
        return 0;
    }
    if (!SdifFSetCurrMatrixHeader(file, signature, type, rows, columns))
        return 0;
    size_t written = SdifFWriteMatrixHeader(file);
    written += SdifFWriteMatrixData(file, values);
    // The header's 16 bytes are already a multiple of 8, so the values alone decide the padding.
    // With 12 value bytes the matrix comes to 28 and needs 4 more, which is what matrixDiskBytes
    // expects on reading.
    written += SdifFWritePadding(file, SdifPaddingCalculate(static_cast<size_t>(16 + bytes)));
    return written;
}

uint32_t SdifFWriteFrameAndOneMatrix(SdifFileSt* file, SdifSignature frameSignature, uint32_t numID,
                                     SdifFloat8 time, SdifSignature matrixSignature,
                                     SdifDataTypeET type, uint32_t rows, uint32_t columns,
                                     const void* values)
{
    if (!SdifDataTypeSupported(type))
    {
        SDIF_ERRORF(file, eSdifTypeDataNotSupported,
                    "SdifFWriteFrameAndOneMatrix 0x%04x, not written", type);
        return 0;
    }
    // The matrix is sized first so that the frame header carries its final size and needs no
    // correction later; streams that cannot seek can therefore take it. A size of 0 means that
    // nothing is written.
    const uint32_t matrixSize = SdifSizeOfMatrix(type, rows, columns);
    if (matrixSize == 0)
        return 0;
    if (!SdifFSetCurrFrameHeader(file, frameSignature, SdifSizeOfFrameHeader() + matrixSize, 1,
                                 numID, time))
        return 0;
    const size_t written = SdifFWriteFrameHeader(file) +
                           SdifFWriteMatrix(file, matrixSignature, type, rows, columns, values);
    return static_cast<uint32_t>(written);
}

size_t SdifFWriteTextMatrix(SdifFileSt* file, SdifSignature signature, uint32_t rows,
                            const char* text)
{
    // Text is stored as one column with a row for each byte, so `text` must have at least `rows`
    // bytes, counting a closing zero if one is wanted.
    if (!SdifFSetCurrMatrixHeader(file, signature, eSdifText, rows, 1))
        return 0;
    size_t written = SdifFWriteMatrixHeader(file);
    written += SdiffWriteChar(text, rows, file);
    written += SdifFWritePadding(file, SdifPaddingCalculate(16 + size_t{rows}));
    return written;
}

size_t SdifFWriteTextFrame(SdifFileSt* file, SdifSignature frameSignature, uint32_t numID,
                           SdifFloat8 time, SdifSignature matrixSignature, const char* text,
                           uint32_t length)
{
    const uint32_t matrixSize = SdifSizeOfMatrix(eSdifText, length, 1);
    if (matrixSize == 0 ||
        !SdifFSetCurrFrameHeader(file, frameSignature, SdifSizeOfFrameHeader() + matrixSize, 1,
                                 numID, time))
        return 0;
    // Written in a statement of its own, so that the frame header is sure to reach the stream
    // ahead of the matrix.
    const size_t header = SdifFWriteFrameHeader(file);
    return header + SdifFWriteTextMatrix(file, matrixSignature, length, text);
}

size_t SdifFWriteTextFrameSdifString(SdifFileSt* file, SdifSignature frameSignature, uint32_t numID,
                                     SdifFloat8 time, SdifSignature matrixSignature,
                                     SdifStringSt* string)
{
    // The text and its terminating zero byte.
    if (string->Length + 1 > UINT32_MAX)
        return 0;
    return SdifFWriteTextFrame(file, frameSignature, numID, time, matrixSignature, string->Text,
                               static_cast<uint32_t>(string->Length + 1));
}

size_t SdifFWriteNameValueLCurrNVT(SdifFileSt* file)
{
    const SdifNameValueTableSt* table = file->NameValues ? file->NameValues->Current : nullptr;
    SdifStringSt* text = table ? SdifStringNew() : nullptr;
    if (!text)
        return 0;
    SdifFNameValueLCurrNVTtoSdifString(file, text);
    // `text` is freed by this call, so it must not be touched afterwards.
    return writeStringFrame(file, kSignature1NVT, table->StreamID, text);
}

size_t SdifFWriteAllNameValueNVT(SdifFileSt* file)
{
    size_t bytes = 0;
    for (const SdifListNodeSt* n = file->NameValues->Tables->First; n; n = n->Next)
    {
        if (!n->Data)
            continue;
        // SdifFWriteNameValueLCurrNVT writes the current table, so each one is made current in
        // turn. Afterwards the last table written remains current, not the one that was so before.
        file->NameValues->Current = static_cast<SdifNameValueTableSt*>(n->Data);
        bytes += SdifFWriteNameValueLCurrNVT(file);
    }
    return bytes;
}

size_t SdifFWriteAllType(SdifFileSt* file)
{
    SdifStringSt* text = SdifStringNew();
    if (!text)
        return 0;
    // Matrix and frame types go into one text and so into a single 1TYP frame, matrix types first.
    SdifFAllMatrixTypeToSdifString(file, text);
    SdifFAllFrameTypeToSdifString(file, text);
    return writeStringFrame(file, kSignature1TYP, kTypesStreamID, text);
}

size_t SdifFWriteAllStreamID(SdifFileSt* file)
{
    SdifStringSt* text = SdifStringNew();
    if (!text)
        return 0;
    SdifFAllStreamIDToSdifString(file, text);
    return writeStringFrame(file, kSignature1IDS, kStreamIDsStreamID, text);
}

size_t SdifFWriteAllASCIIChunks(SdifFileSt* file)
{
    size_t bytes = 0;
    // Each chunk is written only if it has something to say, in the order 1NVT, 1TYP, 1IDS. One
    // user type of either kind is enough to write the types, and a result of 0 can simply mean
    // that there was nothing to write.
    if (SdifListGetNbData(file->NameValues->Tables) >= 1)
        bytes += SdifFWriteAllNameValueNVT(file);
    if (SdifExistUserMatrixType(file->MatrixTypesTable) ||
        SdifExistUserFrameType(file->FrameTypesTable))
        bytes += SdifFWriteAllType(file);
    if (SdifStreamIDTableGetNbData(file->StreamIDsTable) > 0)
        bytes += SdifFWriteAllStreamID(file);
    return bytes;
}

namespace
{
// Rewrites 32-bit fields of the chunk begun last and comes back.
int rewriteFields(SdifFileSt* file, const uint32_t* values, const int* offsets, int count,
                  const char* posError, const char* setError)
{
    // Returns 0 for success and -1 for failure, unlike the byte counts used elsewhere here.
    off_t at = 0;
    if (SdifFGetPos(file, &at) != 0)
    {
        notice(posError);
        return -1;
    }
    // The place to come back to, normally the end of what has been written. Without the return,
    // the next write would land on top of the chunk.
    file->CachedPos = at;
    for (int i = 0; i < count; ++i)
    {
        // Offsets count from the chunk's signature. For a chunk begun at 100, offsets 4 and 20
        // rewrite the bytes at 104 and 120.
        const off_t field = file->ChunkStartPos + offsets[i];
        unsigned char bytes[4];
        store32(bytes, values[i]);
        if (SdifFSetPos(file, &field) != 0 ||
            Sdiffwrite(bytes, 1, sizeof bytes, file) != sizeof bytes)
        {
            // The position is restored even on failure so that writing can go on in the right
            // place. Fields rewritten before the failure keep their new values.
            SdifFSetPos(file, &file->CachedPos);
            notice(setError);
            return -1;
        }
    }
    if (SdifFSetPos(file, &file->CachedPos) != 0)
    {
        notice(setError);
        return -1;
    }
    return 0;
}
} // namespace

int SdifUpdateFrameHeader(SdifFileSt* file, uint32_t size, uint32_t nbMatrix)
{
    if (!file->Seekable)
    {
        notice("SdifUpdateFrameHeader: Can't update non-seekable stream\n");
        return -1;
    }
    // `size` follows the rule used on reading: it leaves out the first 8 bytes of the frame, so a
    // frame of 56 bytes is given as 48. Call this before another header is written, as that moves
    // ChunkStartPos to the new chunk.
    const uint32_t values[] = {size, nbMatrix};
    const int offsets[] = {4, 20};
    return rewriteFields(file, values, offsets, 2, "SdifUpdateFrameHeader, SdifFGetPos error\n",
                         "SdifUpdateFrameHeader, SdifFSetPos error\n");
}

int SdifUpdateChunkSize(SdifFileSt* file, uint32_t size)
{
    // Fails without a notice on a stream that cannot seek, unlike SdifUpdateFrameHeader, so the
    // caller must look at the result.
    if (!file->Seekable)
        return -1;
    const uint32_t values[] = {size};
    const int offsets[] = {4};
    return rewriteFields(file, values, offsets, 1, "SdifUpdateChunkSize, SdifFGetPos erreur\n",
                         "SdifUpdateChunkSize, SdifFSetPos erreur\n");
}
