/*
 * Describes a grid of tracks in which a row is a buffer and a column is a track index, plus the
 * operations that grow, reorder, copy and merge such grids. A name and an info table belong to a
 * whole row, while a track name and a list of column names belong to a whole column and so hold
 * for that track in each buffer. Tracks point back to their container, row and column, so code
 * that moves a cell must bring those fields along. An importer fills a buffer description first
 * and then applies it to a row.
 */
#pragma once

#include "trackdata/core/vost_track.h"

// Growable array of symbols; a NULL entry means no name.
struct VostSymArraySt
{
    // Names are matched by comparing pointers, so a name has to be the shared symbol for its text;
    // an equal string at another address is not found. The pointer itself is stored, so the text
    // must outlive the container.
    const char** items;
    int32_t allocated;
    // Bound for reading: lookups test an index against this, not against the allocated size.
    int32_t count;
};

// What changed, passed to container listeners with a buffer and a track index
// (-1: none in particular).
enum VostContainerListenerSubjectE
{
    VostContainerChanged = 0,
    VostContainerSubjectUnused1 = 1,
    VostContainerSubjectUnused2 = 2,
    VostContainerTrackPropertiesChanged = 3,
    VostContainerTrackRenamed = 4,
    VostContainerStructureChanged5 = 5,
    VostContainerStructureChanged6 = 6,
    VostContainerCleared = 7,
    VostContainerBufferRemoved = 8,
    VostContainerBufferRenamed = 9
};

struct VostContainerSt;

typedef void (*VostContainerListenerCallback)(void* object, VostContainerSt* container,
                                              int bufferIndex, int trackIndex,
                                              VostContainerListenerSubjectE subject, int i,
                                              VostValSt* value);

// Node of a singly linked list. Removal takes just the object, so that pointer is what identifies
// a listener; the callback is not part of the match.
struct VostContainerListenerSt
{
    void* object;
    VostContainerListenerCallback callback;
    VostContainerListenerSt* next;
};

// Grid of buffers by track indices; cell (b, t) is tracks[b * numTracks + t].
struct VostContainerSt
{
    // Row-major, so a row is numTracks neighbouring pointers: with numTracks = 3, cell (2, 1) is
    // tracks[2 * 3 + 1] = tracks[7]. A change of numTracks therefore shifts the cells of each row
    // after the first. A cell may be NULL; a filled one holds a reference to its track.
    VostTrackSt** tracks;
    // One entry per row. Appending, inserting and renaming keep a name from being given to a
    // second buffer; lookup returns the first match.
    VostSymArraySt bufferNames;
    VostSymArraySt trackNames;
    // One list per column, indexed by track index. The outer array may be shorter than numTracks:
    // a track at or past trackColNamesCount has no column names.
    VostSymArraySt* trackColNames;
    int32_t trackColNamesAllocated;
    int32_t trackColNamesCount;
    int32_t numBuffers;
    int32_t numTracks;
    int32_t gridCapacity;
    VostContainerListenerSt* listeners;
    // Tables are held by pointer because a table must not change address: its list sentinels live
    // in the table record. Reordering rows or handing a table to another container then moves just
    // the pointer. An entry may be NULL.
    VostHashSt** bufferInfo;
    int32_t bufferInfoAllocated;
    // Checked together with numBuffers before an entry is read, since the two counts need not
    // agree.
    int32_t bufferInfoCount;
};

// What an importer collects for a buffer before it is set. Holds a hash table
// whose list sentinels live in the record: pass it by pointer only.
struct VostBufferDescriptionSt
{
    VostHashSt info;
    int32_t unused;
    // NULL leaves the buffer's present name as it is. The pointer is handed on to the container,
    // so it must be a symbol too.
    const char* name;
};

// Record, grid and listeners.
VostContainerSt* vostContainer_new();
void vostContainer_init(VostContainerSt* container);
// Leaves the record itself allocated: a transfer deinitialises a container and then writes new
// content into the same memory.
void vostContainer_deinit(VostContainerSt* container);
void vostContainer_delete(VostContainerSt* container);
int _vostContainer_redimension(VostContainerSt* container, int numBuffers, int numTracks);
int vostContainer_setNumBuffers(VostContainerSt* container, int n);
int vostContainer_clear(VostContainerSt* container);
int _vostContainer_setTrack(VostContainerSt* container, int buffer, int trackIndex,
                            VostTrackSt* track);
VostTrackSt* vostContainer_getTrackByIndex(const VostContainerSt* container, int buffer,
                                           int trackIndex);
VostContainerListenerSt* vostContainer_addListener(VostContainerSt* container, void* object,
                                                   VostContainerListenerCallback callback);
void vostContainer_removeListener(VostContainerSt* container, void* object);
void vostContainer_callListeners(VostContainerSt* container, VostContainerListenerSubjectE subject,
                                 int buffer, int trackIndex, int i, VostValSt* value);

// Lock functions; they take no lock yet, but callers bracket their accesses
// with them so that one can be put behind them.
VostContainerSt* vostContainer_lockExclusive(VostContainerSt* container);
VostContainerSt* vostContainer_lockShared(VostContainerSt* container);
VostContainerSt* vostContainer_lockTry(VostContainerSt* container);
void vostContainer_unlock(VostContainerSt* container);

// Buffers.
int vostContainer_appendBuffer(VostContainerSt* container, const char* name);
// Needs at least one track column and returns VostFailed otherwise. The new row gets empty clones
// of a neighbouring row's tracks instead of empty cells.
int vostContainer_insertBuffer(VostContainerSt* container, int index, const char* name);
// Returns the index moved from, after correction, not the destination. A negative or too large
// index on either side means the last buffer.
int vostContainer_moveBuffer(VostContainerSt* container, int from, int to);
// Copies tracks only; the receiving row keeps its name and info table. Returns the source index,
// or -1 when no track could be cloned.
int vostContainer_copyBuffer(VostContainerSt* container, int from, int to);
// An out-of-range index removes the last buffer. Returns the index that was removed, which now
// belongs to the following buffer unless the last one went. With fewer than two buffers the
// container is cleared instead.
int vostContainer_removeBuffer(VostContainerSt* container, int index);
int vostContainer_setBufferName(VostContainerSt* container, int index, const char* name);
const char* vostContainer_getBufferName(const VostContainerSt* container, int index);
int vostContainer_getBufferIndexByName(const VostContainerSt* container, const char* name);
int vostContainer_getOnlyOrAppendBuffer(VostContainerSt* container);
int vostContainer_getOnlyOrAppendBufferWithTrackName(VostContainerSt* container,
                                                     const char* trackName);
double vostContainer_getBufferDuration(const VostContainerSt* container);

// Run init once, reset between uses and deinit at the end. Reset clears the table but expects it
// to be initialised, so it cannot stand in for init on raw memory.
int vostBufferDescription_init(VostBufferDescriptionSt* description);
void vostBufferDescription_reset(VostBufferDescriptionSt* description);
void vostBufferDescription_deinit(VostBufferDescriptionSt* description);
void vostContainer_setBufferFromDescription(VostContainerSt* container, int index,
                                            const VostBufferDescriptionSt* description);

// Buffer info tables: the buffer index is the last argument of the getters and
// the second of the setters.
VostHashSt* vostContainer_getBufferInfoTable(const VostContainerSt* container, int index);
void vostContainer_clearBufferInfo(VostContainerSt* container, int index);
void vostContainer_setBufferInfo(VostContainerSt* container, int index, const char* key,
                                 const VostValSt* value);
void vostContainer_setBufferInfoAtIndex(VostContainerSt* container, int index, int entryIndex,
                                        const char* key, const VostValSt* value);
int vostContainer_getBufferInfo(const VostContainerSt* container, const char* key,
                                VostValSt* valueOut, int index);
int vostContainer_getBufferInfoAtIndex(const VostContainerSt* container, int entryIndex,
                                       const char** keyOut, VostValSt* valueOut, int index);
int vostContainer_getBufferInfoInt(const VostContainerSt* container, const char* key, int* intOut,
                                   int index);
int vostContainer_getBufferInfoFloat(const VostContainerSt* container, const char* key,
                                     double* doubleOut, int index);
int vostContainer_getBufferInfoSymbol(const VostContainerSt* container, const char* key,
                                      const char** symbolOut, int index);

// Tracks.
int vostContainer_addTrack(VostContainerSt* container, int buffer, VostTrackSt* track,
                           const char* name);
int vostContainer_insertTrack(VostContainerSt* container, int buffer, int index, VostTrackSt* track,
                              const char* name);
int vostContainer_replaceTrack(VostContainerSt* container, int buffer, int index,
                               VostTrackSt* track, int mode);
int vostContainer_moveTrack(VostContainerSt* container, int from, int to);
int vostContainer_removeTrack(VostContainerSt* container, int index);
int vostContainer_removeTracks(VostContainerSt* container, int first, int count);
int vostContainer_removeAllTracks(VostContainerSt* container);

int vostContainer_setTrackName(VostContainerSt* container, int index, const char* name);
const char* vostContainer_getTrackName(const VostContainerSt* container, int index);
int vostContainer_getTrackIndexByName(const VostContainerSt* container, const char* name);
VostTrackSt* vostContainer_getTrackByName(const VostContainerSt* container, int buffer,
                                          const char* name);
int vostContainer_getTrackIndexOfSameKind(const VostContainerSt* container,
                                          const VostTrackSt* track);
int vostContainer_getTrackIndexOfSameNameOrKind(const VostContainerSt* container,
                                                const VostTrackSt* track, const char* name);

int vostContainer_setTrackNumMxColNames(VostContainerSt* container, int index, int n);
int vostContainer_setTrackMxColName(VostContainerSt* container, int index, int column,
                                    const char* name);
int vostContainer_setTrackMxColNames(VostContainerSt* container, int index, const char** names,
                                     int n);
int vostContainer_setTrackMxColNamesFromVals(VostContainerSt* container, int index,
                                             const VostValSt* values, int n);
int vostContainer_getTrackNumMxColNames(const VostContainerSt* container, int index);
const char* vostContainer_getTrackMxColName(const VostContainerSt* container, int index,
                                            int column);
int vostContainer_getTrackMxColIndexByName(const VostContainerSt* container, int index,
                                           const char* name);

// Shape changes put a modified clone in the cell; look the track up again.
VostTrackSt* vostContainer_cropTrack(VostContainerSt* container, int buffer, int index,
                                     double factor);
VostTrackSt* vostContainer_setTrackMaxSize(VostContainerSt* container, int buffer, int index,
                                           int maxSize);
VostTrackSt* vostContainer_setTrackMxDimensions(VostContainerSt* container, int buffer, int index,
                                                int rows, int cols);
VostTrackSt* vostContainer_setTrackMaxSizeAndMxDimensions(VostContainerSt* container, int buffer,
                                                          int index, int maxSize, int rows,
                                                          int cols);
VostTrackSt* vostContainer_setTrackMxVarRows(VostContainerSt* container, int buffer, int index,
                                             int varRows);
VostTrackSt* vostContainer_setTrackNonNumType(VostContainerSt* container, int buffer, int index,
                                              int nonNumType);
VostTrackSt* vostContainer_setTrackTimeTagged(VostContainerSt* container, int buffer, int index,
                                              int timeTagged);
VostTrackSt* vostContainer_modifyTrack(VostContainerSt* container, int buffer, int index,
                                       int maxSize, int rows, int cols, int nonNumType,
                                       int timeTagged, int varRows);
VostTrackSt* vostContainer_insertBlankToTrack(VostContainerSt* container, int buffer, int index,
                                              double time, double duration);

// Copies, segments and transfer between containers; the target receives.
int vostContainer_copy(VostContainerSt* target, const VostContainerSt* source);
// The target's present tracks are removed first, and the copies go into its buffer 0 whichever
// source buffer was read. Returns the number of tracks copied.
int vostContainer_copyTracks(VostContainerSt* target, const VostContainerSt* source, int buffer,
                             int first, int count);
int vostContainer_copyBufferSegment(VostContainerSt* target, const VostContainerSt* source,
                                    int buffer, double time, double duration);
int vostContainer_copyTrackSegment(VostContainerSt* target, const VostContainerSt* source,
                                   int buffer, int index, double time, double duration);
// Replace the span [time, time + duration] of target tracks by the span
// [sourceTime, sourceTime + sourceDuration] of source tracks.
int vostContainer_pasteBufferSegment(VostContainerSt* target, int buffer,
                                     const VostContainerSt* source, int sourceBuffer, double time,
                                     double duration, double sourceTime, double sourceDuration);
int vostContainer_pasteTrackSegment(VostContainerSt* target, int buffer, int index,
                                    const VostTrackSt* sourceTrack, int durationFlag, double time,
                                    double duration, double sourceTime, double sourceDuration);
// Moves the source's tracks into the target; the source must then only be
// deinitialised. 0, -1 memory, -2 arguments, -4 the containers do not fit.
int _vostContainer_transfer(VostContainerSt* target, VostContainerSt* source, int buffer, int index,
                            int insert);
