#pragma once

#include "trackdata/core/vost_track.h"

#include <algorithm>
#include <cstddef>

// Shared between the track source files; not part of the interface.

// vostTrack_createEmpty with room for at least `minimumRoom` elements (1 at
// the least) where that gives 128: for a reader that knows how many elements
// will come, and must not hold room for many more than its input makes.
VostTrackSt* vostTrackCreateWithRoom(int maxSize, int mxRows, int mxCols, int nonNumType, int timeTagged,
                                     int varRows, int minimumRoom);

// The registered user type of a non-numeric type, or NULL.
const VostNonNumUserTypeSt* vostTrackUserType(int nonNumType);

inline bool vostTrackHasItems(const VostTrackSt* track)
{
    return track->nonNumItems != nullptr;
}

inline bool vostTrackIsLabel(const VostTrackSt* track)
{
    return track->nonNumType == VostNonNumLabel && track->nonNumItems != nullptr;
}

// Items of `n` elements copied between tracks of the same nonzero type; with
// no source the destination's items are cleared.
void vostTrackCopyItems(VostTrackSt* dest, int destIndex, const VostTrackSt* source,
                        int sourceIndex, int n);

// Copies n elements of source from `from` to dest at `at`, cut to what fits.
void vostTrackCopySegment(VostTrackSt* dest, int at, const VostTrackSt* source, int from, int n,
                          double timeOffset);

// End time as clones and segments take it.
double vostTrackSetupEndTime(const VostTrackSt* track);

void vostTrackRebuildLabelTable(VostTrackSt* track);

// Clears a track's change record.
void vostTrackClearChangeRecord(VostTrackSt* track);

// Start of the allocation of a track vector whose element 0 lies
// `track->headRoom` elements of `width` entries in.
template <typename T>
T* vostTrackVectorBase(const VostTrackSt* track, T* vector, std::ptrdiff_t width)
{
    return vector != nullptr ? vector - track->headRoom * width : nullptr;
}

// Free element slots kept in front of element 0 by a track that grows at the
// front, and by a copy that follows one.
inline int vostTrackHeadReserveFor(int maxSize)
{
    return std::max(maxSize / 4, 16);
}

// Counts a change of the elements that copies following the track take whole
// (VostTrackCopySt); the counts wrap.
inline void vostTrackEdited(VostTrackSt* track)
{
    track->edits = static_cast<int>(static_cast<unsigned>(track->edits) + 1u);
}

// Counts elements inserted in front of the others, which copies following the
// track take as they come.
inline void vostTrackInsertedInFront(VostTrackSt* track, int n)
{
    track->frontInserts =
        static_cast<int>(static_cast<unsigned>(track->frontInserts) + static_cast<unsigned>(n));
}

// Entries per element of the items vector.
inline std::ptrdiff_t vostTrackItemWidth(const VostTrackSt* track)
{
    return track->nonNumItemsPerElement;
}
