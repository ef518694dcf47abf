#pragma once

#include "trackdata/core/vost_track.h"

#include <cstddef>

// Shared between the track source files; not part of the interface.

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

// Entries per element of the items vector.
inline std::ptrdiff_t vostTrackItemWidth(const VostTrackSt* track)
{
    return track->nonNumItemsPerElement;
}
