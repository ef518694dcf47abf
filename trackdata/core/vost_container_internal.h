#pragma once

#include "trackdata/core/vost_container.h"

#include <cstddef>

// Shared between the container source files; not part of the interface.
int redimensionContainer(VostContainerSt* container, int numBuffers, int numTracks);
int setNumBuffers(VostContainerSt* container, int n);
int assureContainerMaxSize(VostContainerSt* container, int numBuffers, int numTracks);
int setHashArraySize(VostContainerSt* container, int n);
int setSymArraySize(VostSymArraySt* array, int n);
int assureSymArrayArrayMaxSize(VostContainerSt* container, int n);

inline VostTrackSt*& vostCell(VostContainerSt* container, int buffer, int trackIndex)
{
    return container
        ->tracks[static_cast<std::ptrdiff_t>(buffer) * container->numTracks + trackIndex];
}

// Rows and columns of a track's matrix; none while it has no data.
inline int rowsOf(const VostTrackSt* track)
{
    return track->mxData != nullptr ? track->mxRows : 0;
}

inline int colsOf(const VostTrackSt* track)
{
    return track->mxData != nullptr ? track->mxCols : 0;
}

inline int vostClampBuffer(const VostContainerSt* container, int buffer)
{
    if (buffer < 0)
        return 0;
    return buffer >= container->numBuffers ? container->numBuffers - 1 : buffer;
}

void vostAttachTrack(VostContainerSt* container, int buffer, int trackIndex, VostTrackSt* track);
void vostDetachTrack(VostTrackSt* track);
// Detaches and releases every track of the grid and empties its cells.
void vostReleaseAllTracks(VostContainerSt* container);
// Releases every track and forgets the track names and columns; the buffers stay.
void vostRemoveAllTracks(VostContainerSt* container);
