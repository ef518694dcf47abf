#pragma once

#include "trackdata/core/vost_hash.h"

struct VostContainerSt;
struct VostTrackSt;

// Bits of a track's change record, passed to every track listener.
enum VostTrackChangeFlags
{
    VostTrackElementsChanged = 0x1,
    VostTrackElementsAppended = 0x2,
    VostTrackElementsInserted = 0x4,
    VostTrackElementsRemoved = 0x8,
    VostTrackInfoChanged = 0x1000,
    VostTrackSamplePropertiesChanged = 0x2000
};

typedef void (*VostTrackListenerCallback)(void* object, VostTrackSt* track, int bufferIndex,
                                          int trackIndex, int changeFlags);

struct VostTrackListenerSt
{
    void* object;
    VostTrackListenerCallback callback;
    VostTrackListenerSt* next;
};

// Built-in non-numeric types; registered user types start at 257.
enum VostNonNumTypeE
{
    VostNonNumNone = 0,
    VostNonNumLabel = 1
};

// Smallest sample rate (one sample a day) and sample period.
constexpr double vostTrackMinSampleRate = 1.1574074074e-5;
constexpr double vostTrackMinSamplePeriod = 9.31322575e-7;

struct VostTrackSt
{
    int mxRows;
    int mxCols;
    float* mxData;
    int* mxVarRows;
    int nonNumType;
    void** nonNumItems;
    int nonNumItemsPerElement;
    double* timeTags;
    double sampleRate;
    double samplePeriod;
    double sampleOffset;
    int maxSize;
    int size;
    VostHashSt info;
    int labelTableEnabled;
    VostHashSt labelTable;
    void* nonNumUserData;
    VostTrackListenerSt* listeners;
    int silent;
    int changeFlags;
    int writtenSize;
    int changeStart;
    int changeCount;
    const char* changedInfo;
    int refCount;
    VostContainerSt* container;
    int bufferIndex;
    int trackIndex;
    // Free element slots in front of element 0 of every vector, for tracks
    // that grow at the front; `headReserve` of them were allocated (0 until
    // the first insert at index 0). Only vectors the track allocated itself
    // (`ownsVectors`) get a reserve: a view may borrow another track's.
    int headRoom;
    int headReserve;
    int ownsVectors;
    // What copies that follow the track (VostTrackCopySt) go by: a number no
    // other track had, the elements inserted at the front so far, and a count
    // of every other change of the elements (writes that move or rewrite
    // them, and notifications that tell of writes in place).
    unsigned long long serial;
    int frontInserts;
    int edits;
};

// Hooks of a registered non-numeric user type, in slot order.
struct VostNonNumUserTypeHooksSt
{
    void (*initUserData)(void** userDataAddress, VostTrackSt* track);
    void (*freeUserData)(void* userData);
    void (*copyUserData)(void* destination, void* source);
    void* unused;
    void (*message)(void* userData, void* p1, int n, void* p2);
    void (*initItems)(void* userData, void** items, int count);
    void (*freeItems)(void* userData, void** items, int count);
    void (*shiftItems)(void* userData, void** items, int position, int delta);
    void (*moveItems)(void* userData, void** items, int to, int from, int count);
    void (*copyItems)(void* destinationUserData, void** destinationItems, int destinationPosition,
                      void* sourceUserData, void** sourceItems, int sourcePosition, int count);
    void (*itemToText)(void* userData, void* item, char* buffer, int bufferSize);
    void (*itemFromText)(void* userData, void** item, const char* text);
};

struct VostNonNumUserTypeSt
{
    const char* name;
    VostNonNumUserTypeHooksSt hooks;
};

// Life cycle. The non-numeric argument packs the type (low 16 bits) and the
// items per element (bits 16-30, 0 meaning 1).
VostTrackSt* vostTrack_create();
VostTrackSt* vostTrack_createEmpty(int maxSize, int mxRows, int mxCols, int nonNumType,
                                   int timeTagged, int varRows);
void vostTrack_delete(VostTrackSt* track);
void vostTrack_retain(VostTrackSt* track);
void vostTrack_release(VostTrackSt* track);
VostTrackSt* vostTrack_clone(const VostTrackSt* source);
VostTrackSt* vostTrack_cloneModified(const VostTrackSt* source, int maxSize, int mxRows, int mxCols,
                                     int nonNumType, int timeTagged, int varRows);
VostTrackSt* vostTrack_cloneEmpty(const VostTrackSt* source);
VostTrackSt* vostTrack_cloneSegment(const VostTrackSt* source, double startTime, double duration);
int vostTrack_checkKind(const VostTrackSt* a, const VostTrackSt* b);

// A copy that follows a track, for readers that must not read the track while
// another thread writes it. Each update, taken while nothing writes the
// source, copies what changed since the last one: the elements inserted at
// the front (the rest move back, those past the end are dropped), or
// everything after any other change, another track or a first update.
// Elements written in place are seen through the notification that follows
// the writes (vostTrack_changed and its kin), except the ones just inserted
// at the front: one notification should not tell both. The record holds the
// source's fields with the copy's own vectors; nothing can free, grow or
// notify through it. Its vectors keep free element slots in front of element
// 0 for the front inserts, and grow to the largest track followed, so that
// steady updates allocate nothing.
struct VostTrackCopySt
{
    VostTrackSt track;
    const VostTrackSt* source; // followed by the last update, not owned; NULL before
    // Matrix data, row counts, time tags and items, and the entries each holds.
    void* vectors[4];
    unsigned long long entries[4];
    int capacity; // elements the vectors hold, the free slots included
    int room;     // free slots in front of element 0
    // Slots from here on have been written (memory the system has handed
    // over), and `room` as the last room making found it.
    int touched;
    int roomMade;
};

void vostTrackCopy_init(VostTrackCopySt* copy);
void vostTrackCopy_free(VostTrackCopySt* copy);
// Follows the source (the caller keeps writers out meanwhile): 1 when only
// the elements inserted at the front were copied, 0 when the whole track was,
// VostFailed (the copy then shows no elements) when memory ran out.
int vostTrackCopy_update(VostTrackCopySt* copy, const VostTrackSt* source);
// Moves the elements back to the far end of the free slots when few are
// left, so that the updates that follow find room in front of them, and
// writes ahead into the free slots that the next updates will fill (twice
// what the last ones did, and some megabytes at least), so that the system
// hands their memory over now rather than during an update. It touches only the copy: call it while the
// source may be written, not while the copy is read.
void vostTrackCopy_makeRoom(VostTrackCopySt* copy);
// Follows a source through writes that the thread that made them handed over, without
// reading the source: the copy followed it up to the writes before these, and the source's
// fields but its counts stand. `data` holds the matrix data of `count` elements, newest
// first: those the source gained at the front (`front` 1; the others moved back, those
// past `size` dropped) or all it holds (`front` 0; `count` is `size`). `size`,
// `frontInserts` and `edits` are the source's counts after the writes. For sources of
// matrix data alone (no rows per element, time tags or items). More front inserts than
// free slots in front move the elements that stay back first (vostTrackCopy_makeRoom
// keeps that off the steady road). 1 when the copy took them; 0, and the copy is as it
// was, when it cannot: another kind of source, more elements than it holds.
int vostTrackCopy_takeWrites(VostTrackCopySt* copy, const float* data, int count, int front,
                             int size, int frontInserts, int edits);

// Times and indices (read `size`; times in ms).
double vostTrack_getStartTime(const VostTrackSt* track);
double vostTrack_getEndTime(const VostTrackSt* track);
double vostTrack_getTime(const VostTrackSt* track, int i);
double vostTrack_getTimeTag(const VostTrackSt* track, int i);
int vostTrack_getCurrentIndex(const VostTrackSt* track, int hint, double time);
int vostTrack_getNextIndex(const VostTrackSt* track, int hint, double time);
int vostTrack_getNearestIndex(const VostTrackSt* track, int hint, double time);
int vostTrack_getInterIndex(const VostTrackSt* track, int hint, double* fractionOut, double time);
int vostTrack_checkIndex(const VostTrackSt* track, int i);
int vostTrack_clipIndex(const VostTrackSt* track, int i);

// Sample properties.
void vostTrack_setSampleRate(VostTrackSt* track, double rate);
void vostTrack_setSamplePeriod(VostTrackSt* track, double period);
void vostTrack_setSampleOffset(VostTrackSt* track, double offset);
void vostTrack_setEndTime(VostTrackSt* track, double time);
double vostTrack_getSampleRate(const VostTrackSt* track);
double vostTrack_getSamplePeriod(const VostTrackSt* track);
double vostTrack_getSampleOffset(const VostTrackSt* track);

// Element writes; they fill the change record and call no listener.
int vostTrack_append(VostTrackSt* track, int n);
int vostTrack_insert(VostTrackSt* track, int index, int n, double timeOffset);
int vostTrack_insertBlankSpace(VostTrackSt* track, double time, double duration);
int vostTrack_remove(VostTrackSt* track, int index, int count, double timeOffset);
int vostTrack_removeTimeInterval(VostTrackSt* track, double time, double duration);
int vostTrack_removeRepeatedTimes(VostTrackSt* track);
int vostTrack_move(VostTrackSt* track, int to, int from, int count, double timeOffset);
int vostTrack_setSize(VostTrackSt* track, int n);
int vostTrack_clear(VostTrackSt* track);
// Empties the track and appends n elements in one write: the change record
// of vostTrack_clear then vostTrack_append (removed and appended, the range
// 0 to n), so one notification tells both. Elements that stay keep their
// values for the writer to overwrite in place.
int vostTrack_rewrite(VostTrackSt* track, int n);
void vostTrack_setTimeTag(VostTrackSt* track, int i, double time);
int vostTrack_setSegment(VostTrackSt* track, int at, int count, const VostTrackSt* source,
                         double timeOffset);

// Matrix access; no range checks (per-sample path).
float* vostTrack_setMatrixElement(VostTrackSt* track, int i, int row, int col, float value);
float vostTrack_getMatrixElement(const VostTrackSt* track, int i, int row, int col);
int* vostTrack_assureMatrixRows(VostTrackSt* track, int i, int rows, int clear);
void _vostTrack_allocMatrixVarRows(VostTrackSt* track);

// Listeners.
VostTrackListenerSt* vostTrack_addListener(VostTrackSt* track, void* object,
                                           VostTrackListenerCallback callback);
void vostTrack_removeListener(VostTrackSt* track, void* object);
int vostTrack_containsListener(const VostTrackSt* track, void* object);

// Notification; each returns `size` as it was before the counts met.
int vostTrack_changed(VostTrackSt* track);
int vostTrack_changedWithFlag(VostTrackSt* track, int flags);
int vostTrack_changedElements(VostTrackSt* track, int start, int count);
int vostTrack_changedSilently(VostTrackSt* track);
void vostTrack_changedReset(VostTrackSt* track);
const char* vostTrack_getChangedInfo(const VostTrackSt* track);
void vostTrack_setSilent(VostTrackSt* track, int silent);

// Info table; keys are symbol ids.
int vostTrack_setInfo(VostTrackSt* track, const char* key, const VostValSt* value);
int vostTrack_setInfoAtIndex(VostTrackSt* track, int n, const char* key, const VostValSt* value);
int vostTrack_getInfo(const VostTrackSt* track, const char* key, VostValSt* valueOut);
int vostTrack_getInfoAtIndex(const VostTrackSt* track, int n, const char** keyOut,
                             VostValSt* valueOut);
int vostTrack_getInfoInt(const VostTrackSt* track, const char* key, int* intOut);
int vostTrack_getInfoFloat(const VostTrackSt* track, const char* key, double* doubleOut);
int vostTrack_getInfoSymbol(const VostTrackSt* track, const char* key, const char** symbolOut);
void vostTrack_copyInfo(VostTrackSt* destination, const VostTrackSt* source);
void vostTrack_clearInfo(VostTrackSt* track);

// Labels and non-numeric items.
void vostTrack_setLabel(VostTrackSt* track, int i, const char* label);
int vostTrack_enableLabelTable(VostTrackSt* track, int enable);
void vostTrack_updateLabelTable(VostTrackSt* track);
int vostTrack_getIndexByLabel(const VostTrackSt* track, const char* label, int* uniqueOut);
const char* vostTrack_getNonNumericSymbol(const VostTrackSt* track, int i);
void vostTrack_setNonNumericSymbol(VostTrackSt* track, int i, const char* symbol);
int vostTrack_hasNonNumericSymbol(const VostTrackSt* track);
void* vostTrack_getNonNumericUserData(const VostTrackSt* track);
void vostTrack_sendNonNumericMessage(VostTrackSt* track, void* ignored, void* p1, int n, void* p2);

// Registry of non-numeric user types (255 at most, ids 257 to 511).
int vostNonNumUserType_register(const char* name, const void* hooks, int hooksSize);
const char* vostNonNumUserType_getName(int id);
int vostNonNumUserType_getId(const char* name);
