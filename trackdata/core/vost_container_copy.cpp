/*
 * Copies tracks between containers and moves the content of one container into another. Copies
 * work on clones and leave the source alone; transfers move the pointers themselves, so a source
 * cell is set to NULL when its track goes to the target, and the emptied source is deinitialised
 * at the end. The signs of buffer and index, together with the insert flag, choose the kind of
 * transfer. Column names and info tables have to be taken over before the source is emptied, as
 * that discards what it still holds.
 */
#include "trackdata/core/vost_container.h"

#include "trackdata/core/vost_container_internal.h"
#include "trackdata/core/vost_memory.h"

#include <algorithm>
#include <cstring>

namespace
{
// Puts a track into a cell, taking over the reference its old cell held.
void placeTrack(VostContainerSt* container, int buffer, int index, VostTrackSt* track)
{
    // The former occupant is overwritten without being released, so callers that replace a track
    // read the old pointer first and detach it afterwards.
    vostCell(container, buffer, index) = track;
    if (track == nullptr)
        return;
    track->container = container;
    track->bufferIndex = buffer;
    track->trackIndex = index;
}

bool sameKind(const VostTrackSt* a, const VostTrackSt* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return vostTrack_checkKind(a, b) != 0;
}

// Compares row 0 of both grids only; the other rows are taken to follow it. Two empty cells count
// as equal, an empty and a filled one as different.
bool kindsDiffer(const VostContainerSt* a, const VostContainerSt* b)
{
    if (a->numTracks != b->numTracks)
        return true;
    for (int t = 0; t < a->numTracks; ++t)
        if (!sameKind(vostContainer_getTrackByIndex(a, 0, t),
                      vostContainer_getTrackByIndex(b, 0, t)))
            return true;
    return false;
}

void freeInfoTable(VostHashSt* table)
{
    if (table == nullptr)
        return;
    vostHash_deinit(table);
    vostMem_free(table);
}

void copyColNames(VostContainerSt* target, int targetIndex, const VostContainerSt* source,
                  int sourceIndex)
{
    if (sourceIndex >= source->trackColNamesCount)
        return;
    const VostSymArraySt& names = source->trackColNames[sourceIndex];
    vostContainer_setTrackMxColNames(target, targetIndex, names.items, names.count);
}

// What is left of a source whose tracks moved out: no grid, zero counts. Its
// listeners stay for whoever deinitialises it.
void emptySource(VostContainerSt* source)
{
    // Taken off so that deinit runs with no listeners in the record, and put back afterwards.
    VostContainerListenerSt* listeners = source->listeners;
    source->listeners = nullptr;
    vostContainer_deinit(source);
    source->listeners = listeners;
}

int transferContainer(VostContainerSt* target, VostContainerSt* source)
{
    // The target's rows go even when the source turns out to have none, so transferring an empty
    // source empties the target.
    setNumBuffers(target, 0);
    if (source->numBuffers <= 0)
        return 0;
    VostContainerListenerSt* listeners = target->listeners;
    target->listeners = nullptr;
    vostContainer_deinit(target);
    VostContainerListenerSt* sourceListeners = source->listeners;
    // The record can be taken over bytewise because grid, names and info tables are all reached by
    // pointer and keep their addresses. Zeroing the source afterwards leaves it without a second
    // claim on that memory.
    std::memcpy(static_cast<void*>(target), source, sizeof *target);
    target->listeners = listeners;
    std::memset(static_cast<void*>(source), 0, sizeof *source);
    source->listeners = sourceListeners;
    // Widened before multiplying so that the product cannot overflow 32 bits. The tracks' row and
    // column numbers still hold after the move; only their container pointer has to change.
    const long long area = static_cast<long long>(target->numBuffers) * target->numTracks;
    for (long long k = 0; k < area; ++k)
        if (VostTrackSt* track = target->tracks[k])
            track->container = target;
    return 0;
}

int transferInsertBuffers(VostContainerSt* target, VostContainerSt* source)
{
    if (source->numTracks <= 0)
        return 0;
    if (target->numBuffers <= 0 || target->numTracks <= 0)
        return transferContainer(target, source);
    // Rows are joined only if both grids agree column by column, since a column is shared by all
    // buffers. The test comes before the target grows, so a refusal changes nothing.
    if (kindsDiffer(target, source))
        return VostKindsDiffer;
    const int old = target->numBuffers;
    const int tracks = target->numTracks;
    // With 2 target rows and 3 source rows the grid grows to 5, and source row 0 lands in row 2.
    if (redimensionContainer(target, old + source->numBuffers, tracks) != 0)
        return VostFailed;
    for (int r = 0; r < source->numBuffers; ++r)
    {
        for (int c = 0; c < tracks; ++c)
        {
            placeTrack(target, old + r, c, vostCell(source, r, c));
            vostCell(source, r, c) = nullptr;
        }
        target->bufferNames.items[old + r] = source->bufferNames.items[r];
        // The source table replaces the one standing in the new row. Setting the source entry to
        // NULL keeps the later deinit from reaching the moved table.
        if (r < source->bufferInfoCount && source->bufferInfo[r] != nullptr)
        {
            freeInfoTable(target->bufferInfo[old + r]);
            target->bufferInfo[old + r] = source->bufferInfo[r];
            source->bufferInfo[r] = nullptr;
        }
    }
    emptySource(source);
    return 0;
}

int transferInsertOrReplaceTracks(VostContainerSt* target, VostContainerSt* source, bool matchNames)
{
    if (source->numTracks <= 0)
        return 0;
    if (target->numBuffers <= 0 || target->numTracks <= 0)
        return transferContainer(target, source);
    const int buffers = target->numBuffers;
    // Adding columns needs the same number of rows on both sides, because each source row
    // continues the target row of the same index.
    if (buffers != source->numBuffers)
        return VostKindsDiffer;
    // One shared name is enough to switch to matching by name. With target tracks pitch and energy
    // and source tracks energy and voicing, energy is replaced in place and voicing becomes column
    // 2; with no shared name the source columns are appended as a block.
    bool match = false;
    if (matchNames)
        for (int c = 0; c < source->numTracks && !match; ++c)
            match = vostContainer_getTrackIndexByName(target, source->trackNames.items[c]) >= 0;

    if (match)
    {
        for (int c = 0; c < source->numTracks; ++c)
        {
            const char* name = source->trackNames.items[c];
            int index = vostContainer_getTrackIndexByName(target, name);
            if (index >= 0)
            {
                for (int r = 0; r < buffers; ++r)
                {
                    VostTrackSt* old = vostCell(target, r, index);
                    placeTrack(target, r, index, vostCell(source, r, c));
                    vostCell(source, r, c) = nullptr;
                    vostDetachTrack(old);
                }
                continue;
            }
            index = target->numTracks;
            if (redimensionContainer(target, buffers, index + 1) != 0)
                return VostFailed;
            for (int r = 0; r < buffers; ++r)
            {
                placeTrack(target, r, index, vostCell(source, r, c));
                vostCell(source, r, c) = nullptr;
            }
            target->trackNames.items[index] = name;
            copyColNames(target, index, source, c);
        }
    }
    else
    {
        const int old = target->numTracks;
        if (redimensionContainer(target, buffers, old + source->numTracks) != 0)
            return VostFailed;
        for (int c = 0; c < source->numTracks; ++c)
        {
            for (int r = 0; r < buffers; ++r)
            {
                placeTrack(target, r, old + c, vostCell(source, r, c));
                vostCell(source, r, c) = nullptr;
            }
            const char* name = source->trackNames.items[c];
            // The lookup also sees columns named in earlier passes, so a name repeated within the
            // source goes to the first of them only.
            if (vostContainer_getTrackIndexByName(target, name) < 0)
                target->trackNames.items[old + c] = name;
            copyColNames(target, old + c, source, c);
        }
    }
    emptySource(source);
    return 0;
}

int mergeBuffer(VostContainerSt* target, VostContainerSt* source, int buffer)
{
    // A buffer past the end puts the tracks in the last row: with 2 target rows, buffer 5 gives b
    // = 1. A target without rows gives -1 and is refused. The source's name and info table are
    // taken over only if the row asked for exists.
    const int b = std::min(buffer, target->numBuffers - 1);
    if (b < 0 || source->numBuffers <= 0)
        return VostBadArguments;
    for (int c = 0; c < source->numTracks; ++c)
    {
        VostTrackSt* track = vostCell(source, 0, c);
        if (track == nullptr)
            continue;
        vostCell(source, 0, c) = nullptr;
        const int index = vostContainer_addTrack(target, b, track, source->trackNames.items[c]);
        // The cell's reference moved with the track; addTrack took one more.
        vostTrack_release(track);
        if (index < 0)
            return VostFailed;
        copyColNames(target, index, source, c);
    }
    if (buffer < target->numBuffers)
    {
        if (source->bufferInfoCount > 0 && source->bufferInfo[0] != nullptr)
        {
            freeInfoTable(target->bufferInfo[buffer]);
            target->bufferInfo[buffer] = source->bufferInfo[0];
            source->bufferInfo[0] = nullptr;
        }
        target->bufferNames.items[buffer] = source->bufferNames.items[0];
    }
    emptySource(source);
    return 0;
}

// The range must lie within the source's tracks, since names are indexed directly by t. A track
// that is missing, or cannot be cloned or added, is skipped, so the result may be less than count.
int copyClones(VostContainerSt* target, const VostContainerSt* source, int buffer, int first,
               int count, bool segment, double time, double duration)
{
    int copied = 0;
    for (int t = first; t < first + count; ++t)
    {
        const VostTrackSt* track = vostContainer_getTrackByIndex(source, buffer, t);
        if (track == nullptr)
            continue;
        VostTrackSt* clone =
            segment ? vostTrack_cloneSegment(track, time, duration) : vostTrack_clone(track);
        if (clone == nullptr)
            continue;
        if (vostContainer_addTrack(target, 0, clone, source->trackNames.items[t]) < 0)
        {
            // A clone the target did not take has no other owner, so it is deleted here.
            vostTrack_delete(clone);
            continue;
        }
        ++copied;
    }
    return copied;
}
} // namespace

// Returns 1 on success, or 0 with the target cleared after a failed resize or info copy. The
// target is cleared before the source is read, so the two must be different containers. A track
// whose clone fails becomes an empty cell and does not change the result.
int vostContainer_copy(VostContainerSt* target, const VostContainerSt* source)
{
    vostContainer_clear(target);
    if (redimensionContainer(target, source->numBuffers, source->numTracks) != 0)
    {
        vostContainer_clear(target);
        return 0;
    }
    for (int b = 0; b < source->numBuffers; ++b)
    {
        for (int t = 0; t < source->numTracks; ++t)
        {
            const VostTrackSt* track = vostContainer_getTrackByIndex(source, b, t);
            VostTrackSt* clone = track != nullptr ? vostTrack_clone(track) : nullptr;
            vostCell(target, b, t) = clone;
            vostAttachTrack(target, b, t, clone);
        }
        target->bufferNames.items[b] = source->bufferNames.items[b];
        const VostHashSt* info = vostContainer_getBufferInfoTable(source, b);
        if (info != nullptr && target->bufferInfo[b] != nullptr &&
            vostHash_copy(target->bufferInfo[b], info) != 0)
        {
            vostContainer_clear(target);
            return 0;
        }
    }
    for (int t = 0; t < source->numTracks; ++t)
    {
        target->trackNames.items[t] = source->trackNames.items[t];
        copyColNames(target, t, source, t);
    }
    return 1;
}

int vostContainer_copyTracks(VostContainerSt* target, const VostContainerSt* source, int buffer,
                             int first, int count)
{
    if (buffer < 0 || buffer >= source->numBuffers)
        return 0;
    vostContainer_removeAllTracks(target);
    if (source->numTracks <= 0)
        return 0;
    // The start is clamped into the grid and the count cut to what follows it: of 5 tracks, first
    // = 3 and count = 10 give a count of 2, so tracks 3 and 4 are copied.
    first = std::min(std::max(first, 0), source->numTracks - 1);
    count = std::min(count, source->numTracks - first);
    return copyClones(target, source, buffer, first, count, false, 0.0, 0.0);
}

int vostContainer_copyBufferSegment(VostContainerSt* target, const VostContainerSt* source,
                                    int buffer, double time, double duration)
{
    // A source without tracks leaves the target as it was, because this test comes before the
    // removal.
    if (buffer < 0 || buffer >= source->numBuffers || source->numTracks <= 0)
        return 0;
    vostContainer_removeAllTracks(target);
    return copyClones(target, source, buffer, 0, source->numTracks, true, time, duration);
}

int vostContainer_copyTrackSegment(VostContainerSt* target, const VostContainerSt* source,
                                   int buffer, int index, double time, double duration)
{
    if (buffer < 0 || buffer >= source->numBuffers)
        return 0;
    vostContainer_removeAllTracks(target);
    if (source->numTracks <= 0)
        return 0;
    index = std::min(std::max(index, 0), source->numTracks - 1);
    return copyClones(target, source, buffer, index, 1, true, time, duration) > 0 ? 1 : 0;
}

// With insert 0, buffer and index both non-negative replace one cell, buffer alone merges tracks
// into that row, and neither takes over the whole container. With insert set, buffer alone appends
// rows, index alone appends columns, and neither lets the content decide. The remaining
// combinations return VostBadArguments.
int _vostContainer_transfer(VostContainerSt* target, VostContainerSt* source, int buffer, int index,
                            int insert)
{
    if (target == nullptr || source == nullptr || target == source)
        return VostBadArguments;
    if (insert == 0)
    {
        if (buffer >= 0 && index >= 0)
        {
            VostTrackSt* track =
                source->numBuffers > 0 && source->numTracks > 0 ? vostCell(source, 0, 0) : nullptr;
            // The refusals come before the source cell is cleared, so a rejected call leaves both
            // containers as they were.
            if (track == nullptr || buffer >= target->numBuffers || index >= target->numTracks)
                return VostBadArguments;
            vostCell(source, 0, 0) = nullptr;
            VostTrackSt* old = vostCell(target, buffer, index);
            placeTrack(target, buffer, index, track);
            vostDetachTrack(old);
            emptySource(source);
            return 0;
        }
        if (buffer >= 0)
            return mergeBuffer(target, source, buffer);
        if (index < 0)
            return transferContainer(target, source);
        return VostBadArguments;
    }
    if (buffer >= 0 && index < 0)
        return transferInsertBuffers(target, source);
    if (buffer < 0 && index >= 0)
        return transferInsertOrReplaceTracks(target, source, false);
    if (buffer >= 0 && index >= 0)
        return VostBadArguments;
    // Equal kinds mean the source holds further buffers of the same tracks, so its rows are added.
    // Differing kinds mean it brings other tracks, so its columns are added or replace those of
    // the same name.
    if (target->numTracks > 0 && kindsDiffer(target, source))
        return transferInsertOrReplaceTracks(target, source, true);
    return transferInsertBuffers(target, source);
}
