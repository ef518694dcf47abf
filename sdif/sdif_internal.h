#pragma once

// Internals shared by the library's units and its tests.

#include "sdif/sdif_file.h"

#include <cstddef>
#include <cstdint>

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
inline void SdifFForgetPosition(SdifFileSt* file)
{
    if (file)
        file->ReadPosition = -1;
}

// Bytes of the current matrix's values and padding as they are on disk.
uint64_t SdifFCurrMatrixDiskBytes(const SdifFileSt* file);

// SdifFClose, with or without error 21 for parts that are missing.
void SdifFClose(SdifFileSt* file, bool reportMissing);
