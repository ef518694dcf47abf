/*
 * Edits the columns of a container's grid, in which each buffer is a row and each track index a
 * column with its own name and list of matrix column names. New columns are appended and then
 * rotated into place; removed ones are rotated to the end and cut off. A change of size or format
 * builds a modified clone, puts it in the cell and detaches the old track, so callers must go on
 * with the returned pointer. Cells, names, column-name lists and each track's trackIndex have to
 * stay in step.
 */
#include "trackdata/core/vost_container.h"

#include "trackdata/core/vost_container_internal.h"
#include "trackdata/core/vost_memory.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
bool validIndex(const VostContainerSt* container, int index)
{
    return index >= 0 && index < container->numTracks;
}

// Puts `track` in the cell and lets the old one go; listeners are the caller's.
void replaceInCell(VostContainerSt* container, int buffer, int index, VostTrackSt* track)
{
    // Putting a track back into its own cell must stop here, or the last step would detach the
    // track the cell still holds.
    VostTrackSt* old = vostCell(container, buffer, index);
    if (old == track)
        return;
    vostCell(container, buffer, index) = track;
    vostAttachTrack(container, buffer, index, track);
    vostTrack_changedReset(track);
    vostDetachTrack(old);
}

// Gives the other buffers' tracks at `index` the new track's non-numeric type
// and time tagging. False when a clone fails (the rest stay as they are).
bool conformOtherBuffers(VostContainerSt* container, int buffer, int index,
                         const VostTrackSt* track)
{
    // The cell at `buffer` is left to the caller. The other clones keep their own maximum size and
    // matrix shape. After a failure at buffer 2, buffers 0 and 1 may already have the new format.
    for (int b = 0; b < container->numBuffers; ++b)
    {
        VostTrackSt* old = vostCell(container, b, index);
        if (b == buffer || old == nullptr)
            continue;
        VostTrackSt* clone =
            vostTrack_cloneModified(old, old->maxSize, old->mxData != nullptr ? old->mxRows : 0,
                                    old->mxData != nullptr ? old->mxCols : 0, track->nonNumType,
                                    track->timeTags != nullptr, old->mxVarRows != nullptr);
        if (clone == nullptr)
            return false;
        vostCell(container, b, index) = clone;
        vostAttachTrack(container, b, index, clone);
        vostDetachTrack(old);
    }
    return true;
}

// Mode 1 refuses a track of another kind, mode -1 first converts the other buffers to it, and
// other modes replace this cell alone. A failure is reported before the cell is touched, so the
// caller still holds `track` and may delete it.
int replaceTrack(VostContainerSt* container, int buffer, int index, VostTrackSt* track, int mode)
{
    const VostTrackSt* old = vostCell(container, buffer, index);
    const bool sameKind = vostTrack_checkKind(track, old) != 0;
    if (mode == 1 && !sameKind)
        return VostKindsDiffer;
    if (mode == -1 && !sameKind && !conformOtherBuffers(container, buffer, index, track))
        return VostFailed;
    replaceInCell(container, buffer, index, track);
    return 0;
}

// Covers first up to but not including end. Needed after columns move, since each track records
// its own column.
void setTrackIndices(VostContainerSt* container, int first, int end)
{
    for (int b = 0; b < container->numBuffers; ++b)
        for (int t = first; t < end; ++t)
            if (VostTrackSt* track = vostCell(container, b, t))
                track->trackIndex = t;
}

// Moves the column `from` to `to` in every row, in the names and in the
// column-name lists; the columns between move one place towards `from`.
void rotateColumns(VostContainerSt* container, int from, int to)
{
    // With columns A B C D E, moving 4 to 1 gives A E B C D, and moving 1 to 4 gives A C D E B.
    const int low = std::min(from, to), high = std::max(from, to);
    auto rotateRange = [&](auto* first)
    {
        if (from < to)
            std::rotate(first + low, first + low + 1, first + high + 1);
        else
            std::rotate(first + low, first + high, first + high + 1);
    };
    // The cells of one buffer lie next to each other, so a row can be rotated from its first cell
    // as a plain array.
    for (int b = 0; b < container->numBuffers; ++b)
        rotateRange(&vostCell(container, b, 0));
    rotateRange(container->trackNames.items);
    rotateRange(container->trackColNames);
    // Columns outside low..high have not moved and keep their indices.
    setTrackIndices(container, low, high + 1);
}

// Adds a track index at the end holding the track in `buffer` and empty
// clones of it in the other buffers. On failure the grid is as it was.
bool appendColumn(VostContainerSt* container, int buffer, VostTrackSt* track)
{
    // The caller's track goes in last, after the steps that can fail, so on failure it was never
    // attached and stays with the caller.
    const int buffers = container->numBuffers;
    const int old = container->numTracks;
    if (redimensionContainer(container, buffers, old + 1) != 0)
        return false;
    for (int b = 0; b < buffers; ++b)
    {
        if (b == buffer)
            continue;
        VostTrackSt* clone = vostTrack_cloneEmpty(track);
        if (clone == nullptr)
        {
            // Takes back the clones made so far; cells from b on were not filled yet. Each cell is
            // emptied before the column is dropped, so the shrinking grid holds no pointer to a
            // detached track.
            for (int k = 0; k < b; ++k)
            {
                VostTrackSt* made = vostCell(container, k, old);
                vostCell(container, k, old) = nullptr;
                vostDetachTrack(made);
            }
            redimensionContainer(container, buffers, old);
            return false;
        }
        vostCell(container, b, old) = clone;
        vostAttachTrack(container, b, old, clone);
    }
    vostCell(container, buffer, old) = track;
    vostAttachTrack(container, buffer, old, track);
    return true;
}

// A known name means replacement in that column, with the other buffers converted if the kind
// differs. An unknown or null name means a new column at the end.
int addOrReplaceTrack(VostContainerSt* container, int buffer, int* indexOut, VostTrackSt* track,
                      const char* name)
{
    const int existing = vostContainer_getTrackIndexByName(container, name);
    if (existing >= 0)
    {
        if (vostTrack_checkKind(track, vostCell(container, buffer, existing)) == 0)
            conformOtherBuffers(container, buffer, existing, track);
        replaceInCell(container, buffer, existing, track);
        *indexOut = existing;
        return 0;
    }
    // The old count is the index of the new column, so it is read before the grid grows.
    const int old = container->numTracks;
    if (!appendColumn(container, buffer, track))
        return VostFailed;
    container->trackNames.items[old] = name;
    *indexOut = old;
    return 0;
}

// Writes the clamped buffer back, because the caller passes it on to reshape, which indexes the
// grid without checks. Null means a bad index or an empty cell.
VostTrackSt* cellForShapeChange(VostContainerSt* container, int* buffer, int index)
{
    if (!validIndex(container, index))
        return nullptr;
    *buffer = vostClampBuffer(container, *buffer);
    return vostCell(container, *buffer, index);
}

// Puts a modified clone of the cell's track in its place.
VostTrackSt* reshape(VostContainerSt* container, int buffer, int index, int maxSize, int rows,
                     int cols, int nonNumType, int timeTagged, int varRows, bool conform)
{
    // Without conform only this cell changes, which suits sizes and matrix dimensions. With
    // conform the clone goes through replaceTrack in mode -1, so a new type or time tagging
    // reaches the other buffers as well.
    VostTrackSt* old = vostCell(container, buffer, index);
    VostTrackSt* clone =
        vostTrack_cloneModified(old, maxSize, rows, cols, nonNumType, timeTagged, varRows);
    if (clone == nullptr)
        return nullptr;
    if (!conform)
    {
        replaceInCell(container, buffer, index, clone);
        return clone;
    }
    // A failure here comes before the clone enters the cell, so it belongs to nobody else and can
    // be deleted.
    if (replaceTrack(container, buffer, index, clone, -1) != 0)
    {
        vostTrack_delete(clone);
        return nullptr;
    }
    return clone;
}

// Points into the container's own array, so a rotation or a resize of the columns can leave the
// pointer on another column's list.
VostSymArraySt* colNames(const VostContainerSt* container, int index)
{
    return validIndex(container, index) ? &container->trackColNames[index] : nullptr;
}

} // namespace

// Returns the column that received the track, which is an existing one if the name was already in
// use.
int vostContainer_addTrack(VostContainerSt* container, int buffer, VostTrackSt* track,
                           const char* name)
{
    if (track == nullptr)
        return VostFailed;
    int index = -1;
    if (addOrReplaceTrack(container, vostClampBuffer(container, buffer), &index, track, name) != 0)
        return VostFailed;
    return index;
}

int vostContainer_insertTrack(VostContainerSt* container, int buffer, int index, VostTrackSt* track,
                              const char* name)
{
    if (track == nullptr)
        return VostFailed;
    buffer = vostClampBuffer(container, buffer);
    // Unlike vostContainer_addTrack, a name in use does not cause a replacement: the column is
    // still inserted, but without a name.
    if (name != nullptr && vostContainer_getTrackIndexByName(container, name) >= 0)
        name = nullptr;
    const int old = container->numTracks;
    // With 4 tracks, index 2 stays 2, while -1 or 7 appends at 4.
    const int position = old > 0 && index >= 0 && index <= old ? index : old;
    // The new column is filled at the end, then rotated into place.
    if (!appendColumn(container, buffer, track))
        return VostFailed;
    vostTrack_changedReset(track);
    container->trackNames.items[old] = name;
    // Starts the column with no matrix column names, whatever the slot held before.
    container->trackColNames[old].count = 0;
    // With A B C and the new X at 3, position 1 gives A X B C.
    if (position != old)
        rotateColumns(container, old, position);
    return position;
}

int vostContainer_replaceTrack(VostContainerSt* container, int buffer, int index,
                               VostTrackSt* track, int mode)
{
    if (!validIndex(container, index) || track == nullptr)
        return VostFailed;
    buffer = vostClampBuffer(container, buffer);
    // Both failure codes of the helper come out as -1, so the caller cannot tell differing kinds
    // from a failed clone.
    return replaceTrack(container, buffer, index, track, mode) == 0 ? index : -1;
}

// An invalid `to` stands for the last column, whereas an invalid `from` fails. The return value is
// where the track ended up.
int vostContainer_moveTrack(VostContainerSt* container, int from, int to)
{
    if (!validIndex(container, from))
        return VostFailed;
    if (!validIndex(container, to))
        to = container->numTracks - 1;
    if (from != to)
        rotateColumns(container, from, to);
    return to;
}

int vostContainer_removeTrack(VostContainerSt* container, int index)
{
    return vostContainer_removeTracks(container, index, 1);
}

// Each rotation brings the next doomed column to `first`, so the same call is repeated. For A B C
// D E with first 1 and count 2, the order becomes A C D E B, then A D E B C, and the last two are
// cut.
int vostContainer_removeTracks(VostContainerSt* container, int first, int count)
{
    if (!validIndex(container, first))
        return VostFailed;
    const int tracks = container->numTracks;
    // Runs past the end are shortened: 5 tracks, first 3 and count 9 remove 2. A count of zero or
    // less fails.
    count = std::min(count, tracks - first);
    if (count <= 0)
        return VostFailed;
    // The removed columns go to the end, then the grid drops them.
    for (int k = 0; k < count; ++k)
        rotateColumns(container, first, tracks - 1);
    // The cells are emptied before the grid shrinks, so no pointer to a detached track stays in
    // them.
    for (int b = 0; b < container->numBuffers; ++b)
        for (int t = tracks - count; t < tracks; ++t)
        {
            VostTrackSt* track = vostCell(container, b, t);
            vostCell(container, b, t) = nullptr;
            vostDetachTrack(track);
        }
    // Clears the slots past the new end, so a column appended later does not take over an old name
    // or list.
    for (int t = tracks - count; t < tracks; ++t)
    {
        container->trackColNames[t].count = 0;
        container->trackNames.items[t] = nullptr;
    }
    redimensionContainer(container, container->numBuffers, tracks - count);
    return first;
}

int vostContainer_removeAllTracks(VostContainerSt* container)
{
    vostRemoveAllTracks(container);
    return 1;
}

// Names stay unique: one held by another column is refused, and setting a column's own name again
// succeeds. A null name has no owner, so it clears the name, and several columns may be unnamed.
int vostContainer_setTrackName(VostContainerSt* container, int index, const char* name)
{
    if (!validIndex(container, index))
        return VostFailed;
    const int owner = vostContainer_getTrackIndexByName(container, name);
    if (owner == index)
        return index;
    if (owner >= 0)
        return VostFailed;
    container->trackNames.items[index] = name;
    return index;
}

const char* vostContainer_getTrackName(const VostContainerSt* container, int index)
{
    return validIndex(container, index) ? container->trackNames.items[index] : nullptr;
}

// Compares pointers, not text, so equal strings at different addresses do not match; callers must
// pass the same pointer that was stored. Null is refused up front, or it would match the first
// unnamed column.
int vostContainer_getTrackIndexByName(const VostContainerSt* container, const char* name)
{
    if (name == nullptr)
        return VostNotFound;
    for (int t = 0; t < container->numTracks; ++t)
        if (container->trackNames.items[t] == name)
            return t;
    return VostNotFound;
}

VostTrackSt* vostContainer_getTrackByName(const VostContainerSt* container, int buffer,
                                          const char* name)
{
    const int index = vostContainer_getTrackIndexByName(container, name);
    return index >= 0 ? vostContainer_getTrackByIndex(container, buffer, index) : nullptr;
}

// The first numTracks cells are the row of buffer 0, so only that buffer's tracks are compared.
// The lowest matching index wins.
int vostContainer_getTrackIndexOfSameKind(const VostContainerSt* container,
                                          const VostTrackSt* track)
{
    if (track == nullptr)
        return VostNotFound;
    for (int t = 0; t < container->numTracks; ++t)
        if (vostTrack_checkKind(track, container->tracks[t]) != 0)
            return t;
    return VostNotFound;
}

// A given name decides alone: if it is unknown, there is no fallback to the kind. Without a name,
// only unnamed columns are candidates, so a named track is not picked by its kind.
int vostContainer_getTrackIndexOfSameNameOrKind(const VostContainerSt* container,
                                                const VostTrackSt* track, const char* name)
{
    if (name != nullptr)
        return vostContainer_getTrackIndexByName(container, name);
    if (track == nullptr)
        return VostNotFound;
    for (int t = 0; t < container->numTracks; ++t)
        if (container->trackNames.items[t] == nullptr &&
            vostTrack_checkKind(track, container->tracks[t]) != 0)
            return t;
    return VostNotFound;
}

int vostContainer_setTrackNumMxColNames(VostContainerSt* container, int index, int n)
{
    VostSymArraySt* names = colNames(container, index);
    if (names == nullptr)
        return 0;
    return setSymArraySize(names, n);
}

// Does not extend the list; the column must lie below the count set beforehand. The pointer is
// stored as given, so the string must outlive its use here.
int vostContainer_setTrackMxColName(VostContainerSt* container, int index, int column,
                                    const char* name)
{
    VostSymArraySt* names = colNames(container, index);
    if (names == nullptr || column < 0 || column >= names->count)
        return 0;
    names->items[column] = name;
    return 1;
}

// Resizes the list first and gives up if that returns 0. A null `names` leaves a list of empty
// entries; otherwise it must hold as many entries as the resized list.
int vostContainer_setTrackMxColNames(VostContainerSt* container, int index, const char** names,
                                     int n)
{
    VostSymArraySt* list = colNames(container, index);
    if (list == nullptr || setSymArraySize(list, n) == 0)
        return 0;
    for (int k = 0; k < list->count; ++k)
        list->items[k] = names != nullptr ? names[k] : nullptr;
    return 1;
}

// Values that are not symbols become null entries rather than being skipped, so positions still
// match: symbol, number, symbol gives name, null, name.
int vostContainer_setTrackMxColNamesFromVals(VostContainerSt* container, int index,
                                             const VostValSt* values, int n)
{
    VostSymArraySt* list = colNames(container, index);
    if (list == nullptr || setSymArraySize(list, n) == 0)
        return 0;
    for (int k = 0; k < list->count; ++k)
        list->items[k] =
            values != nullptr && values[k].type == VostValSymbol ? values[k].value.s : nullptr;
    return 1;
}

int vostContainer_getTrackNumMxColNames(const VostContainerSt* container, int index)
{
    const VostSymArraySt* names = colNames(container, index);
    return names != nullptr ? names->count : 0;
}

const char* vostContainer_getTrackMxColName(const VostContainerSt* container, int index, int column)
{
    const VostSymArraySt* names = colNames(container, index);
    if (names == nullptr || column < 0 || column >= names->count)
        return nullptr;
    return names->items[column];
}

// Compares pointers as the track lookup does, but null is not refused here: it finds the first
// column without a name.
int vostContainer_getTrackMxColIndexByName(const VostContainerSt* container, int index,
                                           const char* name)
{
    const VostSymArraySt* names = colNames(container, index);
    if (names == nullptr)
        return VostNotFound;
    for (int k = 0; k < names->count; ++k)
        if (names->items[k] == name)
            return k;
    return VostNotFound;
}

VostTrackSt* vostContainer_cropTrack(VostContainerSt* container, int buffer, int index,
                                     double factor)
{
    const VostTrackSt* t = cellForShapeChange(container, &buffer, index);
    if (t == nullptr)
        return nullptr;
    return reshape(container, buffer, index, vostSaturatedInt(t->size * factor + 0.5), rowsOf(t),
                   colsOf(t), t->nonNumType, t->timeTags != nullptr, t->mxVarRows != nullptr,
                   false);
}

// Clones even when maxSize is unchanged, so a caller that wants to keep its pointer must compare
// sizes first.
VostTrackSt* vostContainer_setTrackMaxSize(VostContainerSt* container, int buffer, int index,
                                           int maxSize)
{
    const VostTrackSt* t = cellForShapeChange(container, &buffer, index);
    if (t == nullptr)
        return nullptr;
    return reshape(container, buffer, index, maxSize, rowsOf(t), colsOf(t), t->nonNumType,
                   t->timeTags != nullptr, t->mxVarRows != nullptr, false);
}

VostTrackSt* vostContainer_setTrackMxDimensions(VostContainerSt* container, int buffer, int index,
                                                int rows, int cols)
{
    VostTrackSt* t = cellForShapeChange(container, &buffer, index);
    if (t == nullptr)
        return nullptr;
    // A negative value keeps the current dimension, which counts as 0 while the track has no
    // matrix data. If nothing changes, the same track comes back and old pointers stay good.
    rows = rows < 0 ? rowsOf(t) : rows;
    cols = cols < 0 ? colsOf(t) : cols;
    if (rows == rowsOf(t) && cols == colsOf(t))
        return t;
    return reshape(container, buffer, index, t->maxSize, rows, cols, t->nonNumType,
                   t->timeTags != nullptr, t->mxVarRows != nullptr, false);
}

VostTrackSt* vostContainer_setTrackMaxSizeAndMxDimensions(VostContainerSt* container, int buffer,
                                                          int index, int maxSize, int rows,
                                                          int cols)
{
    VostTrackSt* t = cellForShapeChange(container, &buffer, index);
    if (t == nullptr)
        return nullptr;
    // Only the dimensions treat negative values as "keep"; maxSize is used as given.
    rows = rows < 0 ? rowsOf(t) : rows;
    cols = cols < 0 ? colsOf(t) : cols;
    if (maxSize == t->maxSize && rows == rowsOf(t) && cols == colsOf(t))
        return t;
    return reshape(container, buffer, index, maxSize, rows, cols, t->nonNumType,
                   t->timeTags != nullptr, t->mxVarRows != nullptr, false);
}

VostTrackSt* vostContainer_setTrackMxVarRows(VostContainerSt* container, int buffer, int index,
                                             int varRows)
{
    VostTrackSt* t = cellForShapeChange(container, &buffer, index);
    if (t == nullptr)
        return nullptr;
    // Compared as yes or no, so 1 and 2 mean the same and cause no needless clone.
    if ((varRows != 0) == (t->mxVarRows != nullptr))
        return t;
    return reshape(container, buffer, index, t->maxSize, rowsOf(t), colsOf(t), t->nonNumType,
                   t->timeTags != nullptr, varRows != 0, true);
}

// Goes through the conforming path, since the tracks of one column are to share their type across
// buffers.
VostTrackSt* vostContainer_setTrackNonNumType(VostContainerSt* container, int buffer, int index,
                                              int nonNumType)
{
    VostTrackSt* t = cellForShapeChange(container, &buffer, index);
    if (t == nullptr)
        return nullptr;
    if (nonNumType == t->nonNumType)
        return t;
    return reshape(container, buffer, index, t->maxSize, rowsOf(t), colsOf(t), nonNumType,
                   t->timeTags != nullptr, t->mxVarRows != nullptr, true);
}

VostTrackSt* vostContainer_setTrackTimeTagged(VostContainerSt* container, int buffer, int index,
                                              int timeTagged)
{
    VostTrackSt* t = cellForShapeChange(container, &buffer, index);
    if (t == nullptr)
        return nullptr;
    // Presence of the timeTags array is what marks a track as time-tagged, so that is compared
    // with the flag.
    if ((timeTagged != 0) == (t->timeTags != nullptr))
        return t;
    return reshape(container, buffer, index, t->maxSize, rowsOf(t), colsOf(t), t->nonNumType,
                   timeTagged != 0, t->mxVarRows != nullptr, true);
}

// Sets the whole format with one clone instead of one for each property. Negative rows or cols are
// not replaced by the current values here, and the other buffers are converted if the kind
// changes.
VostTrackSt* vostContainer_modifyTrack(VostContainerSt* container, int buffer, int index,
                                       int maxSize, int rows, int cols, int nonNumType,
                                       int timeTagged, int varRows)
{
    VostTrackSt* t = cellForShapeChange(container, &buffer, index);
    if (t == nullptr)
        return nullptr;
    if (maxSize == t->maxSize && rows == rowsOf(t) && cols == colsOf(t) &&
        nonNumType == t->nonNumType && (timeTagged != 0) == (t->timeTags != nullptr) &&
        (varRows != 0) == (t->mxVarRows != nullptr))
        return t;
    return reshape(container, buffer, index, maxSize, rows, cols, nonNumType, timeTagged != 0,
                   varRows != 0, true);
}

// A time-tagged track gets its later tags moved and no new elements; a sampled one gets elements
// inserted. The returned track may be a bigger clone.
VostTrackSt* vostContainer_insertBlankToTrack(VostContainerSt* container, int buffer, int index,
                                              double time, double duration)
{
    VostTrackSt* t = cellForShapeChange(container, &buffer, index);
    if (t == nullptr)
        return nullptr;
    if (t->timeTags != nullptr)
    {
        // An empty track has no tag to move, and the limit size - 1 below would be -1.
        if (t->size <= 0)
            return t;
        const int first = std::min(vostTrack_getNextIndex(t, -1, time), t->size - 1);
        // With tags 10, 20, 30, first = 1 and duration 5, the tags become 10, 25, 35, so their
        // order holds for a positive duration.
        for (int i = first; i < t->size; ++i)
            t->timeTags[i] += duration;
        return t;
    }
    const double rate = t->sampleRate;
    // Start and end are rounded separately and then subtracted, so the blank ends at the element
    // nearest its true end. At rate 100 with offset 0, time 15 and duration 20 give 2 and 4, hence
    // 2 elements.
    const long long start = vostSaturatedInt((time - t->sampleOffset) * rate / 1000.0 + 0.5);
    const long long end =
        vostSaturatedInt((time + duration - t->sampleOffset) * rate / 1000.0 + 0.5);
    const long long count = end - start;
    // Written as a subtraction from INT_MAX, this keeps writtenSize plus count within int for the
    // casts below. A blank too short to cover an element leaves the track as it is.
    if (count <= 0 || count > INT_MAX - t->writtenSize)
        return t;
    if (t->writtenSize + count > t->maxSize)
    {
        // Grows to just the size needed. The old track is detached by this, so t has to switch to
        // the clone before the insertion.
        VostTrackSt* bigger = reshape(
            container, buffer, index, t->writtenSize + static_cast<int>(count), rowsOf(t),
            colsOf(t), t->nonNumType, t->timeTags != nullptr, t->mxVarRows != nullptr, false);
        if (bigger == nullptr)
            return nullptr;
        t = bigger;
    }
    vostTrack_insert(t, static_cast<int>(start), static_cast<int>(count), 0.0);
    return t;
}
