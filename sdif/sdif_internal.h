#pragma once

// Internals shared by the library's units and its tests.

#include "sdif/sdif_file.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Every allocation of the library goes through here, so that tests can count
// them and make them fail. Counters and failures are per thread.
void* SdifMalloc(size_t bytes);
void* SdifCalloc(size_t count, size_t bytes);
void* SdifRealloc(void* block, size_t bytes);
void SdifFree(void* block);
char* SdifStrDup(const char* text);

struct SdifAllocStatsSt
{
    uint64_t Allocations;
    uint64_t Releases;
};
SdifAllocStatsSt SdifAllocStats();
// The next `count` allocations of this thread succeed, later ones fail;
// negative turns failures off.
void SdifFailAllocationsAfter(long count);

// The bytes of the buffer a reader of a regular file of `fileBytes` reads
// through: no larger than the file needs, in whole pages, at most 256 KiB.
size_t SdifReadBufferBytes(uint64_t fileBytes);

// Entries of a file's declarations that a reader keeps, each of a cost of
// its own however short its names.
enum SdifHeldEntryET : int
{
    eSdifHeldPair,       // a name-value pair
    eSdifHeldStreamID,   // a stream ID
    eSdifHeldMatrixType, // a matrix type declared
    eSdifHeldFrameType,  // a frame type declared
    eSdifHeldColumn,     // a column of a matrix type
    eSdifHeldComponent,  // a component of a frame type
    eSdifHeldEntryKinds
};

// A bound on what the library holds while a reader of this thread works:
// each block it allocates meanwhile counts, as the allocator holds it, and
// each it releases no longer does; a block that would take the bytes held
// beyond what `Used` leaves of `Budget` is refused, as an allocation that
// failed. Both figures belong to the caller, who may charge and grant
// meanwhile: they are read at each allocation. Each entry a reader is about
// to keep adds the allowance of its kind to `Budget` first.
struct SdifHeldBoundSt
{
    const uint64_t* Used;
    uint64_t* Budget;
    // Bytes allocated less bytes released since the bound was set (below 0
    // when blocks from before went).
    int64_t Held;
    // A block was refused.
    int Refused;
    uint64_t Allowance[eSdifHeldEntryKinds];
    // The system gave no block (or a test failed one): a reader stops there
    // as after a refusal.
    int Exhausted;
};
// Sets the calling thread's bound (null for none); returns the one before.
SdifHeldBoundSt* SdifSetHeldBound(SdifHeldBoundSt* bound);
// An entry of that kind is about to be kept: the allowance of the calling
// thread's bound for it joins the bound's budget.
void SdifHeldBoundEntry(SdifHeldEntryET entry);
// Bytes the library holds for an entry of that kind whose names and values
// have up to 15 characters, at most: while the tables and indexes it goes
// into grow (the blocks they leave are held until the new ones are filled).
uint64_t SdifHeldEntryBytes(SdifHeldEntryET entry);
// Whether the calling thread's bound has refused a block: a reader then adds
// no more (a table whose index could not grow would be walked at each
// addition).
int SdifHeldBoundRefused();
// Whether the calling thread's bound has refused a block or seen the system
// give none: what the library would still say on its error stream follows
// from that, and its reader says it once.
int SdifHeldBoundQuiet();
// Bytes the allocator holds for a block of that size.
uint64_t SdifBlockBytes(uint64_t bytes);
// Bytes the allocator holds for a block the library allocated (0 for null),
// as a bound counts it.
int64_t SdifHeldBytesOf(const void* block);
// Bytes a hash table of that key kind holds for an entry (a char key of up to
// 15 characters), at most: its look-up slots while they double, and for int4
// keys its node among the ordered entries.
uint64_t SdifHashEntryBytes(int keyKind);
// Bytes an empty hash table of that size and key kind holds.
uint64_t SdifHashTableBytes(uint32_t bucketCount, int keyKind);

// Entries looked at by the other indexes (a type's columns, a query tree's
// nodes) and by walks where no index is (a type's columns and components),
// counted with the hash tables' (SdifHashProbeCount).
void SdifCountHashProbe();

// The stream's file is neither a pipe nor a socket.
int SdifStreamIsSeekable(FILE* stream);

// A file record over an open stream with the tables, buffers, error list,
// an empty selection on the name (taken as it is) and no time positions.
SdifFileSt* SdifFCreateOnStream(FILE* stream, const char* name, int mode);
// Releases what SdifFCreateOnStream made; the stream stays open.
void SdifFKillOnStream(SdifFileSt* file);

// Node blocks and trash of threads that ended; released when the library
// stops, since lists made on those threads may still hold their nodes.
void SdifFreeOrphanedListNodes();
// Blocks kept for ended threads (for tests).
int SdifOrphanedListNodeBlocks();

#include <string>
// The types file that the library start loads: "SDIFTYPES" or
// "SdifTypes.STYP" as found, else empty (built-in types).
std::string SdifChooseTypesFile();

// The kept read position moves on by bytes read or skipped; forgotten when
// the stream moves otherwise.
inline void SdifFAdvance(SdifFileSt* file, uint64_t bytes)
{
    if (file && file->ReadPosition >= 0)
        file->ReadPosition += static_cast<int64_t>(bytes);
}
// Where the kept position starts: asked of the stream (-1) when it can seek;
// else counted from here (0), since such a stream cannot tell it.
inline void SdifFStartPosition(SdifFileSt* file)
{
    if (file)
        file->ReadPosition = file->Stream && !file->Seekable ? 0 : -1;
}
inline void SdifFForgetPosition(SdifFileSt* file)
{
    if (!file)
        return;
    SdifFStartPosition(file);
    // Counting starts again: the frame begun before is not compared with it.
    if (file->Stream && !file->Seekable)
        file->ChunkStartPos = -1;
}

// Whether readers take bytes straight from the stream's buffer where the C
// library lets them (below). On by default; off, every read goes through
// fread, the road of every other C library, so that road is run here too.
extern std::atomic<bool> gSdifStreamShortcut;
inline void SdifSetStreamShortcut(bool on)
{
    gSdifStreamShortcut.store(on, std::memory_order_relaxed);
}

// Bytes that the stream's buffer holds unread. A frame's headers and values
// are taken straight from there, as the C library's own getc_unlocked takes
// a byte (the buffer pointers are glibc's public FILE fields); the stream
// stays where fread would leave it. 0 elsewhere: every read goes to fread.
inline size_t SdifStreamBuffered(const FILE* stream)
{
#if defined(__GLIBC__)
    if (gSdifStreamShortcut.load(std::memory_order_relaxed))
        return static_cast<size_t>(stream->_IO_read_end - stream->_IO_read_ptr);
#endif
    (void)stream;
    return 0;
}

// fread, without the stream's lock where the C library offers that (a file
// record and its streams are used by one thread at a time).
inline size_t SdifStreamFread(void* to, size_t size, size_t count, FILE* stream)
{
#if defined(__GLIBC__)
    return fread_unlocked(to, size, count, stream);
#else
    return std::fread(to, size, count, stream);
#endif
}

// The next `bytes` buffered bytes, which the caller has made sure are there;
// the stream moves past them.
inline const unsigned char* SdifStreamTake(FILE* stream, size_t bytes)
{
#if defined(__GLIBC__)
    const auto* at = reinterpret_cast<const unsigned char*>(stream->_IO_read_ptr);
    stream->_IO_read_ptr += bytes;
    return at;
#else
    (void)stream;
    (void)bytes;
    return nullptr;
#endif
}

// Up to `bytes` bytes of the stream into `to`; the bytes read.
inline size_t SdifStreamRead(FILE* stream, void* to, size_t bytes)
{
    if (SdifStreamBuffered(stream) >= bytes)
    {
        std::memcpy(to, SdifStreamTake(stream, bytes), bytes);
        return bytes;
    }
    return SdifStreamFread(to, 1, bytes, stream);
}

constexpr bool kSdifLittleEndianHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// `count` values of `width` bytes (1, 2, 4 or 8) taken from the stream's
// buffer when it holds them all, byte-reversed into `to` on little-endian
// hosts, and the kept position moved on; false, nothing taken, otherwise.
inline bool SdifFTakeValues(SdifFileSt* file, void* to, size_t width, size_t count)
{
    FILE* stream = file->Stream;
    size_t bytes = 0;
    if (!stream || __builtin_mul_overflow(count, width, &bytes) ||
        SdifStreamBuffered(stream) < bytes)
        return false;
    const unsigned char* from = SdifStreamTake(stream, bytes);
    if (width == 1 || !kSdifLittleEndianHost)
        std::memcpy(to, from, bytes);
    else if (width == 2)
        SdifSwap2Copy(from, to, count);
    else if (width == 4)
        SdifSwap4Copy(from, to, count);
    else
        SdifSwap8Copy(from, to, count);
    SdifFAdvance(file, bytes);
    return true;
}

// Bytes of the current matrix's values and padding as they are on disk.
uint64_t SdifFCurrMatrixDiskBytes(const SdifFileSt* file);

// SdifFClose, with or without error 21 for parts that are missing.
void SdifFClose(SdifFileSt* file, bool reportMissing);
