/*
 * Moves numbers, signatures and text between memory and streams. Binary values lie on disk with
 * the most significant byte first, so little-endian hosts reverse them: reads swap from the
 * stream's buffer or in place after fread, writes swap through a staging block. Reads move the
 * record's kept position on, and writes make it be forgotten. A short transfer of values is
 * reported as eSdifEof and shows in the returned count. The scanners in the second half work on
 * plain streams and convert text instead.
 */
#include "sdif/sdif_base.h"
#include "sdif/sdif_error.h"
#include "sdif/sdif_file.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_scan.h"

#include <algorithm>
#include <cctype>
#include <cstring>

std::atomic<bool> gSdifStreamShortcut{true};

namespace
{
// Writers convert through a staging block of this size.
constexpr size_t kStagingBytes = 4096;
// Readers swap in pieces that stay in cache.
constexpr size_t kReadPieceBytes = 64 * 1024;

using SwapCopyFn = void (*)(const void*, void*, size_t);

// Lets the functions below accept a null record: they transfer nothing and report it if values
// were asked for.
FILE* streamOf(const SdifFileSt* file)
{
    return file ? file->Stream : nullptr;
}

// Gives -1 without a stream, and also where ftello cannot tell the position, as on a pipe.
long positionOf(FILE* stream)
{
    return stream ? static_cast<long>(ftello(stream)) : -1L;
}

// A file record and its streams are used by one thread at a time: reads
// need not take the stream's lock. Values the stream's buffer holds are
// swapped from there into place in one pass.
size_t readSwapped(void* values, size_t width, size_t count, SdifFileSt* file, SwapCopyFn swap)
{
    FILE* stream = streamOf(file);
    auto* bytes = static_cast<unsigned char*>(values);
    // All or nothing: on success the kept position has already moved on; on failure no byte was
    // taken and the loop starts from the same place.
    if (stream && SdifFTakeValues(file, bytes, width, count))
        return count;
    // Counted in values, not bytes: 8192 values of width 8 to a piece.
    const size_t piece = kReadPieceBytes / width;
    size_t done = 0;
    while (stream && done < count)
    {
        const size_t want = std::min(piece, count - done);
        const size_t got = SdifStreamFread(bytes + done * width, width, want, stream);
        // Source and destination are the same, so a swap function passed here must work in place.
        // Only the values actually read are swapped.
        swap(bytes + done * width, bytes + done * width, got);
        SdifFAdvance(file, got * width);
        done += got;
        // A short piece means the end of the file or an error, so no further read is tried.
        if (got < want)
            break;
    }
    // Reported once for the whole request, and also when there was no stream to read from.
    if (done < count)
        SDIF_ERRORF(file, eSdifEof, "Sdiffread %ld", positionOf(stream));
    return done;
}

size_t writeSwapped(const void* values, size_t width, size_t count, SdifFileSt* file,
                    SwapCopyFn swapCopy)
{
    FILE* stream = streamOf(file);
    // Writing moves the stream, so a position counted from reads would no longer hold.
    SdifFForgetPosition(file);
    const auto* bytes = static_cast<const unsigned char*>(values);
    // The caller's values are const and must stay in host order, so they are swapped here and not
    // in place.
    alignas(8) unsigned char staging[kStagingBytes];
    const size_t chunk = kStagingBytes / width;
    size_t written = 0;
    // `done` counts the values tried and `written` those the stream accepted, so after a short
    // chunk the two differ. With width 8, 1000 values go out as 512 and then 488.
    for (size_t done = 0; stream && done < count;)
    {
        const size_t n = std::min(chunk, count - done);
        swapCopy(bytes + done * width, staging, n);
        const size_t put = std::fwrite(staging, width, n, stream);
        written += put;
        done += n;
        // A short chunk is reported; the next one is still written.
        if (put < n)
            SDIF_ERRORF(file, eSdifEof, "Sdiffwrite %ld", positionOf(stream));
    }
    // The loop did not run at all without a stream, so its own report was not made.
    if (!stream && count > 0)
        SDIF_ERRORF(file, eSdifEof, "Sdiffwrite %ld", -1L);
    return written;
}

// The host's byte order is settled at compile time: big-endian hosts already hold values as the
// disk does and read them unchanged.
size_t readNative(void* values, size_t width, size_t count, SdifFileSt* file, SwapCopyFn swap)
{
    if constexpr (kSdifLittleEndianHost)
        return readSwapped(values, width, count, file, swap);
    else
        return Sdiffread(values, width, count, file);
}

size_t writeNative(const void* values, size_t width, size_t count, SdifFileSt* file,
                   SwapCopyFn swapCopy)
{
    if constexpr (kSdifLittleEndianHost)
        return writeSwapped(values, width, count, file, swapCopy);
    else
        return Sdiffwrite(values, width, count, file);
}

using sdif_scan::isSpace;
} // namespace

// Writes the bytes as they are. The result counts items of `size` bytes, not bytes.
size_t Sdiffwrite(const void* buffer, size_t size, size_t count, SdifFileSt* file)
{
    FILE* stream = streamOf(file);
    SdifFForgetPosition(file);
    const size_t put = stream ? std::fwrite(buffer, size, count, stream) : 0;
    if (put < count)
        SDIF_ERRORF(file, eSdifEof, "Sdiffwrite %ld", positionOf(stream));
    return put;
}

size_t Sdiffread(void* buffer, size_t size, size_t count, SdifFileSt* file)
{
    FILE* stream = streamOf(file);
    size_t got = 0;
    size_t bytes = 0;
    // A size of 0 must go to fread, which returns 0: zero bytes would count as buffered and
    // `count` items be claimed as read. A product that overflows goes there too.
    if (stream && size != 0 && !__builtin_mul_overflow(size, count, &bytes) &&
        SdifStreamBuffered(stream) >= bytes)
    {
        std::memcpy(buffer, SdifStreamTake(stream, bytes), bytes);
        got = count;
    }
    else if (stream)
        got = SdifStreamFread(buffer, size, count, stream);
    // Counts whole items only, which is what `got` holds.
    SdifFAdvance(file, got * size);
    if (got < count)
        SDIF_ERRORF(file, eSdifEof, "Sdiffread %ld", positionOf(stream));
    return got;
}

// This and the five calls after it reverse bytes whatever the host, while the typed calls further
// down do so only on little-endian hosts. There, 0x0102 lies in memory as 02 01 and is written as
// 01 02.
size_t SdiffwriteLittleEndian2(const void* values, size_t count, SdifFileSt* file)
{
    return writeSwapped(values, 2, count, file, SdifSwap2Copy);
}
size_t SdiffwriteLittleEndian4(const void* values, size_t count, SdifFileSt* file)
{
    return writeSwapped(values, 4, count, file, SdifSwap4Copy);
}
size_t SdiffwriteLittleEndian8(const void* values, size_t count, SdifFileSt* file)
{
    return writeSwapped(values, 8, count, file, SdifSwap8Copy);
}
// The values are reversed on the way in, so on a little-endian host they arrive in host order.
size_t SdiffreadLittleEndian2(void* values, size_t count, SdifFileSt* file)
{
    return readSwapped(values, 2, count, file, SdifSwap2Copy);
}
size_t SdiffreadLittleEndian4(void* values, size_t count, SdifFileSt* file)
{
    return readSwapped(values, 4, count, file, SdifSwap4Copy);
}
size_t SdiffreadLittleEndian8(void* values, size_t count, SdifFileSt* file)
{
    return readSwapped(values, 8, count, file, SdifSwap8Copy);
}

// Single bytes have no order to reverse, so the one-byte types go straight through.
size_t SdiffWriteChar(const SdifChar* values, size_t count, SdifFileSt* file)
{
    return Sdiffwrite(values, 1, count, file);
}
size_t SdiffWriteInt1(const SdifInt1* values, size_t count, SdifFileSt* file)
{
    return Sdiffwrite(values, 1, count, file);
}
size_t SdiffWriteUInt1(const SdifUInt1* values, size_t count, SdifFileSt* file)
{
    return Sdiffwrite(values, 1, count, file);
}
// Reversal works on the bytes alone, so signed and unsigned types of one width share a swap
// function.
size_t SdiffWriteInt2(const SdifInt2* values, size_t count, SdifFileSt* file)
{
    return writeNative(values, 2, count, file, SdifSwap2Copy);
}
size_t SdiffWriteUInt2(const SdifUInt2* values, size_t count, SdifFileSt* file)
{
    return writeNative(values, 2, count, file, SdifSwap2Copy);
}
size_t SdiffWriteInt4(const SdifInt4* values, size_t count, SdifFileSt* file)
{
    return writeNative(values, 4, count, file, SdifSwap4Copy);
}
size_t SdiffWriteUInt4(const SdifUInt4* values, size_t count, SdifFileSt* file)
{
    return writeNative(values, 4, count, file, SdifSwap4Copy);
}
// Floating-point values travel as their bit patterns, reversed like integers of the same width and
// never converted.
size_t SdiffWriteFloat4(const SdifFloat4* values, size_t count, SdifFileSt* file)
{
    return writeNative(values, 4, count, file, SdifSwap4Copy);
}
size_t SdiffWriteFloat8(const SdifFloat8* values, size_t count, SdifFileSt* file)
{
    return writeNative(values, 8, count, file, SdifSwap8Copy);
}

size_t SdiffReadChar(SdifChar* values, size_t count, SdifFileSt* file)
{
    return Sdiffread(values, 1, count, file);
}
size_t SdiffReadInt1(SdifInt1* values, size_t count, SdifFileSt* file)
{
    return Sdiffread(values, 1, count, file);
}
size_t SdiffReadUInt1(SdifUInt1* values, size_t count, SdifFileSt* file)
{
    return Sdiffread(values, 1, count, file);
}
// The mirror of the typed writes: a value written by its counterpart reads back the same on hosts
// of either byte order.
size_t SdiffReadInt2(SdifInt2* values, size_t count, SdifFileSt* file)
{
    return readNative(values, 2, count, file, SdifSwap2Copy);
}
size_t SdiffReadUInt2(SdifUInt2* values, size_t count, SdifFileSt* file)
{
    return readNative(values, 2, count, file, SdifSwap2Copy);
}
size_t SdiffReadInt4(SdifInt4* values, size_t count, SdifFileSt* file)
{
    return readNative(values, 4, count, file, SdifSwap4Copy);
}
size_t SdiffReadUInt4(SdifUInt4* values, size_t count, SdifFileSt* file)
{
    return readNative(values, 4, count, file, SdifSwap4Copy);
}
size_t SdiffReadFloat4(SdifFloat4* values, size_t count, SdifFileSt* file)
{
    return readNative(values, 4, count, file, SdifSwap4Copy);
}
size_t SdiffReadFloat8(SdifFloat8* values, size_t count, SdifFileSt* file)
{
    return readNative(values, 8, count, file, SdifSwap8Copy);
}

size_t SdiffWriteSignature(SdifSignature signature, SdifFileSt* file)
{
    // Shifts put the most significant byte first on any host, so no swap is needed: 0x41424344 is
    // written as 41 42 43 44.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(signature >> 24), static_cast<unsigned char>(signature >> 16),
        static_cast<unsigned char>(signature >> 8), static_cast<unsigned char>(signature)};
    // Written as one item of four bytes, so success returns 1, not 4.
    return Sdiffwrite(bytes, 4, 1, file);
}

// Writes no terminating zero byte, so a reader needs another way to find the end. Returns the
// number of characters written.
size_t SdiffWriteString(const char* text, SdifFileSt* file)
{
    return Sdiffwrite(text, 1, std::strlen(text), file);
}

// Returns 1 on success. At the end of the file it returns eSdifEof with the signature set to 0 and
// reports nothing, so a caller can use it to end its loop.
int SdiffReadSignature(SdifSignature* signature, SdifFileSt* file, size_t* byteCounter)
{
    FILE* stream = streamOf(file);
    char bytes[4];
    // Fewer than four bytes left is the end of the file, not an error.
    const size_t got = stream ? SdifStreamRead(stream, bytes, 4) : 0;
    // A partial read has moved the stream too, so the kept position follows it even when no
    // signature results.
    SdifFAdvance(file, got);
    if (got < 4)
    {
        *signature = 0;
        return eSdifEof;
    }
    *signature = _SdifStringToSignature(bytes);
    // Unlike the kept position, the caller's counter moves only for a complete signature.
    if (byteCounter)
        *byteCounter += 4;
    return 1;
}

// ---------------------------------------------------------------------------
// Number scanners

namespace
{
// Runs `scan` for one value after another and stops at the first that fails; the values from there
// on are not counted.
template <typename T, typename Scan>
size_t scanValues(FILE* stream, T* values, size_t count, Scan scan)
{
    size_t converted = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const int result = scan(stream, &values[i]);
        // fscanf gives 0 for text that does not match and a negative EOF at the end; adding the
        // latter as a size_t would wreck the count.
        if (result <= 0)
            break;
        converted += static_cast<size_t>(result);
    }
    return converted;
}
} // namespace

size_t SdiffScanChar(FILE* stream, SdifChar* values, size_t count)
{
    return scanValues(stream, values, count,
                      [](FILE* s, SdifChar* value)
                      {
                          // Filled with zeros, so a token of one character yields a zero byte,
                          // since the value is taken from the second character: 'a' in quotes
                          // gives a.
                          char token[8] = {};
                          const int result = std::fscanf(s, "%7s", token);
                          if (result <= 0)
                              return result;
                          // Looks at the character after the token to tell a complete one from one
                          // cut off at seven.
                          int c = std::getc(s);
                          if (c != EOF && !isSpace(c))
                          {
                              // Only seven characters fit: drop the rest of the token.
                              while ((c = std::getc(s)) != EOF && !isSpace(c))
                              {
                              }
                              SDIF_ERROR(nullptr, eSdifTokenLength, token);
                          }
                          // The character that ended the token goes back, so the next scanner
                          // finds it.
                          if (c != EOF)
                              std::ungetc(c, s);
                          *value = token[1];
                          return result;
                      });
}

// The signed scanners use the i conversions, which take the base from the prefix: 0x10 reads as 16
// and 010 as 8.
size_t SdiffScanInt1(FILE* stream, SdifInt1* values, size_t count)
{
    return scanValues(stream, values, count,
                      [](FILE* s, SdifInt1* v) { return std::fscanf(s, "%hhi", v); });
}
size_t SdiffScanInt2(FILE* stream, SdifInt2* values, size_t count)
{
    return scanValues(stream, values, count,
                      [](FILE* s, SdifInt2* v) { return std::fscanf(s, "%hi", v); });
}
size_t SdiffScanInt4(FILE* stream, SdifInt4* values, size_t count)
{
    return scanValues(stream, values, count,
                      [](FILE* s, SdifInt4* v) { return std::fscanf(s, "%i", v); });
}
// The unsigned scanners read decimal only: 010 gives 10, and 0x10 gives 0 and leaves x10 in the
// stream, where the next conversion stops.
size_t SdiffScanUInt1(FILE* stream, SdifUInt1* values, size_t count)
{
    return scanValues(stream, values, count,
                      [](FILE* s, SdifUInt1* v) { return std::fscanf(s, "%hhu", v); });
}
size_t SdiffScanUInt2(FILE* stream, SdifUInt2* values, size_t count)
{
    return scanValues(stream, values, count,
                      [](FILE* s, SdifUInt2* v) { return std::fscanf(s, "%hu", v); });
}
size_t SdiffScanUInt4(FILE* stream, SdifUInt4* values, size_t count)
{
    return scanValues(stream, values, count,
                      [](FILE* s, SdifUInt4* v) { return std::fscanf(s, "%u", v); });
}
// The conversion must match the pointer's type: %f stores a float, while the next scanner needs
// %lf for a double.
size_t SdiffScanFloat4(FILE* stream, SdifFloat4* values, size_t count)
{
    return scanValues(stream, values, count,
                      [](FILE* s, SdifFloat4* v) { return std::fscanf(s, "%f", v); });
}
size_t SdiffScanFloat8(FILE* stream, SdifFloat8* values, size_t count)
{
    return scanValues(stream, values, count,
                      [](FILE* s, SdifFloat8* v) { return std::fscanf(s, "%lf", v); });
}

// ---------------------------------------------------------------------------
// Word, string and signature scanners

int SdiffReadSpace(FILE* stream)
{
    int count = 0;
    int c;
    while ((c = std::getc(stream)) != EOF && isSpace(c))
        ++count;
    // Reaching the end is reported, yet the spaces skipped so far are still returned.
    if (c == EOF)
    {
        SDIF_ERROR(nullptr, eSdifEof, "SdiffReadSpace");
        return count;
    }
    // The first character that is not a space belongs to the next token, so it is put back and not
    // counted.
    if (std::ungetc(c, stream) == EOF)
        SDIF_ERRORF(nullptr, eSdifEof, "ungetc failed : (%d,%c) ", c, c);
    return count;
}

int SdiffGetWordUntil(FILE* stream, char* buffer, size_t capacity, size_t* byteCounter,
                      const char* delimiters)
{
    // Pairs the stream with the caller's counter for the shared scanners; it is made anew for each
    // call, so only the stream and the counter carry over between calls.
    sdif_scan::StreamChars in{stream, byteCounter};
    return sdif_scan::getWordUntil(in, buffer, capacity, delimiters);
}

int SdiffGetStringUntil(FILE* stream, char* buffer, size_t capacity, size_t* byteCounter,
                        const char* delimiters)
{
    const int spaces = SdiffReadSpace(stream);
    // SdiffReadSpace takes no counter, so the leading spaces are added here; the word's own bytes
    // are left to the scanner below.
    if (byteCounter)
        *byteCounter += static_cast<size_t>(spaces);
    return SdiffGetWordUntil(stream, buffer, capacity, byteCounter, delimiters);
}

int SdiffGetStringWeakUntil(FILE* stream, char* buffer, size_t capacity, size_t* byteCounter,
                            const char* delimiters)
{
    sdif_scan::StreamChars in{stream, byteCounter};
    return sdif_scan::getStringWeakUntil(in, buffer, capacity, delimiters);
}

int SdiffGetString(FILE* stream, char* buffer, size_t capacity, size_t* byteCounter)
{
    sdif_scan::StreamChars in{stream, byteCounter};
    return sdif_scan::getString(in, buffer, capacity);
}

int SdiffGetSignature(FILE* stream, SdifSignature* signature, size_t* byteCounter)
{
    sdif_scan::StreamChars in{stream, byteCounter};
    return sdif_scan::getSignature(in, signature, false);
}

int SdifSkipASCIIUntil(FILE* stream, size_t* byteCounter, const char* delimiters)
{
    sdif_scan::StreamChars in{stream, byteCounter};
    return sdif_scan::skipASCIIUntil(in, delimiters);
}
