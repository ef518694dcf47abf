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

// A file record over an open stream with the tables, buffers and error list
// of a new file (no selection, no time positions). The name must outlive it.
SdifFileSt* SdifFCreateOnStream(FILE* stream, const char* name, int mode);
// Releases what SdifFCreateOnStream made; the stream stays open.
void SdifFKillOnStream(SdifFileSt* file);

// Node blocks and trash of threads that ended; released when the library
// stops, since lists made on those threads may still hold their nodes.
void SdifFreeOrphanedListNodes();
// Blocks kept for ended threads (for tests).
int SdifOrphanedListNodeBlocks();
