/*
 * Holds the low-level helpers an SDIF reader or writer builds on: byte-order reversal, packing of
 * four-character signatures into integers, padding and matrix size arithmetic, and thin wrappers
 * over C streams and strings. The swap functions all funnel into swapValues, which picks a vector
 * or a scalar loop by what the processor supports. Matrix sizes pass through one overflow-checked
 * routine before header and padding are added. Most functions keep no state; the exceptions are
 * the machine type and version mask globals and the rotating text slots behind
 * SdifSignatureToString.
 */
#include "sdif/sdif_base.h"
#include "sdif/sdif_error.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_list.h"

#include <sys/stat.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cmath>
#include <cstring>

// Values are always stored big-endian; the byte order of this host is known
// when the library is compiled, so the machine type is right before start.
int gSdifMachineType = 4;
uint32_t gSdifSignatureVersionMask = 0xFFFFFF00u;

// Calling this is optional, since both globals already start with these values; a call also puts
// back a mask that was changed.
int SdifInitMachineType()
{
    gSdifMachineType = 4;
    gSdifSignatureVersionMask = 0xFFFFFF00u;
    return gSdifMachineType;
}

int SdifGetMachineType()
{
    return 4;
}

namespace
{
// T must be an unsigned type of 2, 4 or 8 bytes: every size other than 2 and 4 takes the 64-bit
// branch.
template <typename T>
T reversed(T v)
{
    if constexpr (sizeof(T) == 2)
        return __builtin_bswap16(v);
    else if constexpr (sizeof(T) == 4)
        return __builtin_bswap32(v);
    else
        return __builtin_bswap64(v);
}

// Scalar reversal of count values from `in` to `out` (which may be equal).
template <typename T>
void swapScalar(const unsigned char* in, unsigned char* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Going through a local with memcpy permits unaligned addresses, and reading the whole
        // value before writing permits in == out.
        T v;
        std::memcpy(&v, in + i * sizeof(T), sizeof v);
        v = reversed(v);
        std::memcpy(out + i * sizeof(T), &v, sizeof v);
    }
}

#if defined(__x86_64__)
// Sixteen bytes at a time with one byte shuffle, where the processor has it.
template <typename T>
__attribute__((target("ssse3"))) void swapShuffled(const unsigned char* in, unsigned char* out, size_t count)
{
    constexpr size_t perVector = 16 / sizeof(T);
    __m128i order;
    if constexpr (sizeof(T) == 2)
        order = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    else if constexpr (sizeof(T) == 4)
        order = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    else
        order = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    size_t i = 0;
    // Whole vectors first, then the scalar loop takes the rest: ten 4-byte values give vectors at
    // i = 0 and 4, and the last two are swapped singly.
    for (; i + perVector <= count; i += perVector)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * sizeof(T)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * sizeof(T)), _mm_shuffle_epi8(v, order));
    }
    swapScalar<T>(in + i * sizeof(T), out + i * sizeof(T), count - i);
}

// A swap made by another static initializer before this one runs sees false and takes the scalar
// loop, with the same result.
const bool kHasShuffle = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

template <typename T>
void swapValues(const void* source, void* destination, size_t count)
{
    const auto* in = static_cast<const unsigned char*>(source);
    auto* out = static_cast<unsigned char*>(destination);
#if defined(__x86_64__)
    // This test must guard the call: swapShuffled is compiled for SSSE3 and would hit an illegal
    // instruction on a processor without it.
    if (kHasShuffle)
        return swapShuffled<T>(in, out, count);
#endif
    swapScalar<T>(in, out, count);
}

template <typename T>
void swapInPlace(void* values, size_t count)
{
    swapValues<T>(values, values, count);
}

template <typename T>
void swapCopy(const void* source, void* destination, size_t count)
{
    swapValues<T>(source, destination, count);
}
} // namespace

void SdifSwap2(void* values, size_t count)
{
    swapInPlace<uint16_t>(values, count);
}
void SdifSwap4(void* values, size_t count)
{
    swapInPlace<uint32_t>(values, count);
}
void SdifSwap8(void* values, size_t count)
{
    swapInPlace<uint64_t>(values, count);
}
void SdifSwap2Copy(const void* source, void* destination, size_t count)
{
    swapCopy<uint16_t>(source, destination, count);
}
void SdifSwap4Copy(const void* source, void* destination, size_t count)
{
    swapCopy<uint32_t>(source, destination, count);
}
void SdifSwap8Copy(const void* source, void* destination, size_t count)
{
    swapCopy<uint64_t>(source, destination, count);
}

// Shorter text leaves the low bytes zero: "AB" becomes 0x41420000.
SdifSignature SdifStringToSignature(const char* text)
{
    SdifSignature signature = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0)
            break;
        signature |= static_cast<SdifSignature>(c) << (24 - 8 * i);
    }
    return signature;
}

// Reads exactly four bytes and does not stop at a zero, so the input needs no terminator but must
// be four bytes long.
SdifSignature _SdifStringToSignature(const char* fourBytes)
{
    SdifSignature signature = 0;
    for (int i = 0; i < 4; ++i)
        signature |= static_cast<SdifSignature>(static_cast<unsigned char>(fourBytes[i])) << (24 - 8 * i);
    return signature;
}

const char* SdifSignatureToString(SdifSignature signature)
{
    static thread_local char fallback[5];
    SdifGlobalsSt* globals = GetSdifGlobals();
    char* slot = fallback;
    if (globals)
    {
        // Eight slots are used in turn, so a returned text lasts until the eighth call after it;
        // this lets several signatures appear in one printf. Without globals there is a single
        // slot per thread, overwritten by each call.
        slot = globals->SignatureTexts[globals->SignatureIndex];
        globals->SignatureIndex = (globals->SignatureIndex + 1) % 8;
    }
    for (int i = 0; i < 4; ++i)
        slot[i] = static_cast<char>((signature >> (24 - 8 * i)) & 0xFF);
    slot[4] = '\0';
    return slot;
}

// Nonzero means the signatures match, the opposite sense to strcmp.
int SdifSignatureCmpNoVersion(SdifSignature a, SdifSignature b)
{
    return (a & gSdifSignatureVersionMask) == (b & gSdifSignatureVersionMask);
}

int SdifIsAReservedChar(int c)
{
    // strchr also finds the terminating zero, so 0 has to be excluded first.
    return c != 0 && std::strchr(kSdifReservedChars, c) != nullptr;
}

char* SdifStringToNV(char* text)
{
    for (char* p = text; *p; ++p)
        if (*p == '\t' || *p == '\n')
            *p = ' ';
    return text;
}

size_t SdifPaddingCalculate(size_t bytes)
{
    const size_t rest = bytes % 8;
    // 13 bytes leave a rest of 5 and need 3 more; a multiple of 8 needs none.
    return rest == 0 ? 0 : 8 - rest;
}

size_t SdifFPaddingCalculate(FILE*, size_t bytes)
{
    return SdifPaddingCalculate(bytes);
}

int SdifDataTypeKnown(SdifDataTypeET type)
{
    switch (type)
    {
    case eSdifFloat4:
    case eSdifFloat8:
    case eSdifInt1:
    case eSdifInt2:
    case eSdifInt4:
    case eSdifUInt1:
    case eSdifUInt2:
    case eSdifUInt4:
    case eSdifText:
        return 1;
    case eSdifInt8:
    case eSdifUInt8:
    {
        FILE* stream = SdifStdErr.load();
        std::fprintf(stream ? stream : stderr, "*Sdif* %s\n", "standard datatypes Int8, UInt8 not yet handled");
        return 0;
    }
    default:
        return 0;
    }
}

int SdifFloat8Equ(SdifFloat8 a, SdifFloat8 b)
{
    // The tolerance is absolute, 2^-23, whatever the magnitude of the values; a NaN equals
    // nothing.
    return std::fabs(a - b) < 1.1920928955078125e-7;
}

uint32_t SdifSizeOfFrameHeader()
{
    return 16;
}

bool SdifMatrixBlockBytes(SdifDataTypeET type, uint32_t rows, uint32_t columns, uint64_t* bytes)
{
    // At most 2^32 · 2^32 · 255 would overflow 64 bits.
    const uint64_t cells = uint64_t{rows} * uint64_t{columns};
    uint64_t total = 0;
    // The product of two 32-bit counts always fits 64 bits, so only the multiplication by the
    // element size needs the overflow check. On failure *bytes is left untouched.
    if (__builtin_mul_overflow(cells, uint64_t{SdifSizeofDataType(type)}, &total) || total > kSdifMaxBlockBytes)
        return false;
    *bytes = total;
    return true;
}

uint32_t SdifSizeOfMatrix(SdifDataTypeET type, uint32_t rows, uint32_t columns)
{
    uint64_t bytes = 0;
    if (!SdifMatrixBlockBytes(type, rows, columns, &bytes))
    {
        SDIF_ERRORF(nullptr, eSdifAllocationFailed, "Matrix of %u rows and %u columns of type 0x%04x", rows, columns,
                    type);
        // Zero can only mean failure, because even an empty matrix counts its 16-byte header.
        return 0;
    }
    // A 60-byte block makes 76 with the header, then 4 bytes of padding bring it to 80.
    const uint64_t size = 16 + bytes;
    return static_cast<uint32_t>(size + SdifPaddingCalculate(static_cast<size_t>(size)));
}

// ---------------------------------------------------------------------------
// Stream layer and strings

FILE* SdiffBinOpen(const char* name, int code)
{
    switch (code)
    {
    case eSdifBinaryWrite:
        return std::fopen(name, "wb");
    case eSdifBinaryRead:
        return std::fopen(name, "rb");
    case eSdifBinaryReadWrite:
        // Needs an existing file and keeps its contents, whereas "wb" creates or truncates.
        return std::fopen(name, "rb+");
    case eSdifBinaryStdInput:
        // The standard streams ignore the name and belong to the whole process; passing one to
        // SdiffBinClose closes it for everyone.
        return stdin;
    case eSdifBinaryStdOutput:
        return stdout;
    case eSdifBinaryStdError:
        return stderr;
    default:
        return nullptr;
    }
}

int SdiffBinClose(FILE* stream)
{
    return stream ? std::fclose(stream) : EOF;
}

void SdifSetStdIOBinary() {}

int SdifStreamIsSeekable(FILE* stream)
{
    struct stat info;
    if (!stream || fstat(fileno(stream), &info) != 0)
        return 0;
    return !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

char* SdifCreateStrNCpy(const char* text, size_t size)
{
    // The size must count the terminator: "abc" with size 4 ends in a zero, with size 3 it does
    // not. Size 0 still yields an empty string, and null text a zero-filled buffer. The caller
    // releases the result with SdifKillStr.
    char* copy = static_cast<char*>(SdifCalloc(size == 0 ? 1 : size, 1));
    if (!copy)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, text);
        return nullptr;
    }
    if (text)
        std::strncpy(copy, text, size);
    return copy;
}

void SdifKillStr(char* text)
{
    // Unlike free, a null pointer is reported as an error.
    if (!text)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "String free");
        return;
    }
    SdifFree(text);
}

char* SdifStrNCpy(char* destination, const char* source, size_t size)
{
    // No terminator is written when the source has size or more characters; a shorter one is
    // padded with zeros.
    return std::strncpy(destination, source, size);
}

int SdifStrNCmp(const char* a, const char* b, size_t size)
{
    return std::strncmp(a, b, size);
}

int SdifStrCmp(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

size_t SdifStrLen(const char* text)
{
    return std::strlen(text);
}

int SdifStrEq(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}
