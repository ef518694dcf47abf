/*
 * Manages the rows of a container: adding, inserting, moving, copying and removing buffers, and
 * their names and info tables. The grid is resized only at its end, and a rotation carries a row
 * to or from that place, taking cells, name and info table together. Insertion therefore grows
 * first and rotates afterwards, while removal rotates first and shrinks last. Info entries are
 * reached through one bounds-checked table lookup, and the typed getters build on the generic one.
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
int nameOwner(const VostContainerSt* container, const char* name)
{
    return vostContainer_getBufferIndexByName(container, name);
}

// Rotates one row of the grid, its name and its info table from `from` to
// `to`, the rows in between moving one place towards `from`.
void rotateBuffers(VostContainerSt* container, int from, int to)
{
    const int tracks = container->numTracks;
    VostTrackSt** grid = container->tracks;
    const int low = std::min(from, to), high = std::max(from, to);
    // A stride of numTracks moves whole rows of the grid; a stride of 1 moves single names and
    // tables. For from = 1, to = 3 and 2 tracks, the range is cells 2 to 7, and rotating it at
    // cell 4 leaves the old rows in the order 2, 3, 1.
    auto rotateRange = [&](auto* first, int stride)
    {
        auto* begin = first + static_cast<std::ptrdiff_t>(low) * stride;
        auto* end = first + static_cast<std::ptrdiff_t>(high + 1) * stride;
        if (from < to)
            std::rotate(begin, begin + stride, end);
        else
            std::rotate(begin, end - stride, end);
    };
    if (tracks > 0)
        rotateRange(grid, tracks);
    rotateRange(container->bufferNames.items, 1);
    rotateRange(container->bufferInfo, 1);
    // The tracks still carry their old row numbers, so those in the touched range are renumbered;
    // their column does not change.
    for (int b = low; b <= high; ++b)
        for (int t = 0; t < tracks; ++t)
            if (VostTrackSt* track = vostCell(container, b, t))
                track->bufferIndex = b;
}

// Returns NULL for an index outside either count, and may also return a NULL entry, so a caller
// that uses the table itself tests the result.
VostHashSt* infoTableAt(const VostContainerSt* container, int index)
{
    if (index < 0 || index >= container->bufferInfoCount || index >= container->numBuffers)
        return nullptr;
    return container->bufferInfo[index];
}

} // namespace

int vostContainer_appendBuffer(VostContainerSt* container, const char* name)
{
    const int old = container->numBuffers;
    if (setNumBuffers(container, old + 1) != old + 1)
        return VostFailed;
    // A name already in use is not an error: the row has been added by now and is just not given
    // the name, so a caller that depends on it must read it back.
    if (name != nullptr && nameOwner(container, name) < 0)
        container->bufferNames.items[old] = name;
    return old;
}

// An index outside the present rows appends. With 3 buffers, inserting at 1 makes row 3 from the
// tracks of row 0, then rotates it to 1, so old rows 1 and 2 become 2 and 3. A name already in use
// is dropped.
int vostContainer_insertBuffer(VostContainerSt* container, int index, const char* name)
{
    if (name != nullptr && nameOwner(container, name) >= 0)
        name = nullptr;
    const int tracks = container->numTracks;
    if (tracks <= 0)
        return VostFailed;
    const int old = container->numBuffers;
    if (redimensionContainer(container, old + 1, tracks) != 0)
        return VostFailed;
    const int position = index >= 0 && index < old ? index : old;
    // The new row is made at the end, then rotated into place.
    const int sourceRow = position > 0 ? position - 1 : 0;
    // Cloning the neighbour gives the new row matching tracks column by column; where the
    // neighbour has an empty cell, the new row has one too.
    for (int t = 0; t < tracks; ++t)
    {
        VostTrackSt* source = vostCell(container, sourceRow, t);
        if (source == nullptr)
            continue;
        VostTrackSt* clone = vostTrack_cloneEmpty(source);
        if (clone == nullptr)
        {
            // Undo: take out and detach the clones stored so far, then drop the row. Cells are
            // emptied first so that the shrink finds no pointer to a detached track.
            for (int k = 0; k < t; ++k)
            {
                VostTrackSt* made = vostCell(container, old, k);
                vostCell(container, old, k) = nullptr;
                vostDetachTrack(made);
            }
            redimensionContainer(container, old, tracks);
            return VostFailed;
        }
        vostCell(container, old, t) = clone;
        vostAttachTrack(container, old, t, clone);
    }
    container->bufferNames.items[old] = name;
    if (position != old)
        rotateBuffers(container, old, position);
    return position;
}

int vostContainer_moveBuffer(VostContainerSt* container, int from, int to)
{
    const int n = container->numBuffers;
    if (n <= 0)
        return VostFailed;
    if (from < 0 || from >= n)
        from = n - 1;
    if (to < 0 || to >= n)
        to = n - 1;
    if (from != to)
        rotateBuffers(container, from, to);
    return from;
}

int vostContainer_copyBuffer(VostContainerSt* container, int from, int to)
{
    const int n = container->numBuffers;
    const int tracks = container->numTracks;
    if (tracks <= 0 || n <= 0)
        return VostFailed;
    if (from < 0 || from >= n)
        from = n - 1;
    if (to < 0 || to >= n)
        to = n - 1;
    if (from == to)
        return from;
    int copied = 0;
    for (int t = 0; t < tracks; ++t)
    {
        VostTrackSt* clone = vostTrack_clone(vostCell(container, from, t));
        if (clone == nullptr)
            continue;
        // The clone exists before the old track is given up, so a cell that yields no clone keeps
        // its former track. The row can then hold a mix of copied and former tracks.
        VostTrackSt* old = vostCell(container, to, t);
        vostCell(container, to, t) = clone;
        vostAttachTrack(container, to, t, clone);
        vostDetachTrack(old);
        ++copied;
    }
    return copied > 0 ? from : -1;
}

int vostContainer_removeBuffer(VostContainerSt* container, int index)
{
    const int n = container->numBuffers;
    if (n < 2)
    {
        // The only buffer is not shrunk away to zero rows; the whole container is cleared, which
        // also covers one that has no buffers.
        vostContainer_clear(container);
        return 0;
    }
    if (index < 0 || index >= n)
        index = n - 1;
    // Moving the doomed row to the end closes the gap and keeps the order: removing 1 of 4 leaves
    // old rows 0, 2, 3 as 0, 1, 2. The resize then drops just the final row, whose name and table
    // travelled with it.
    rotateBuffers(container, index, n - 1);
    const int tracks = container->numTracks;
    for (int t = 0; t < tracks; ++t)
    {
        VostTrackSt* track = vostCell(container, n - 1, t);
        vostCell(container, n - 1, t) = nullptr;
        vostDetachTrack(track);
    }
    redimensionContainer(container, n - 1, tracks);
    return index;
}

int vostContainer_setBufferName(VostContainerSt* container, int index, const char* name)
{
    if (index < 0 || index >= container->numBuffers)
        return VostFailed;
    const int owner = nameOwner(container, name);
    // Giving a buffer the name it already has succeeds. NULL finds no owner and so clears the
    // name.
    if (owner == index)
        return index;
    if (owner >= 0)
        return VostFailed;
    container->bufferNames.items[index] = name;
    return index;
}

const char* vostContainer_getBufferName(const VostContainerSt* container, int index)
{
    if (index < 0 || index >= container->bufferNames.count)
        return nullptr;
    return container->bufferNames.items[index];
}

int vostContainer_getBufferIndexByName(const VostContainerSt* container, const char* name)
{
    if (name == nullptr)
        return VostNotFound;
    for (int b = 0; b < container->bufferNames.count; ++b)
        if (container->bufferNames.items[b] == name)
            return b;
    return VostNotFound;
}

// Reuses row 0 only while the container has no tracks and that row has no name. A container
// without buffers also yields 0, and no row is created here.
int vostContainer_getOnlyOrAppendBuffer(VostContainerSt* container)
{
    if (container->numBuffers <= 1 && container->numTracks == 0 &&
        vostContainer_getBufferName(container, 0) == nullptr)
        return 0;
    return vostContainer_appendBuffer(container, nullptr);
}

// Lets tracks of different names gather in one unnamed buffer. If buffer 0 has a track called
// pitch, a request for energy gives 0, while a second request for pitch appends a buffer so that
// the two do not meet in one row.
int vostContainer_getOnlyOrAppendBufferWithTrackName(VostContainerSt* container,
                                                     const char* trackName)
{
    if (container->numBuffers <= 1 && vostContainer_getBufferName(container, 0) == nullptr &&
        (container->numTracks == 0 || vostContainer_getTrackIndexByName(container, trackName) < 0))
        return 0;
    return vostContainer_appendBuffer(container, nullptr);
}

double vostContainer_getBufferDuration(const VostContainerSt* container)
{
    // Only row 0 is examined, as its cells are the first numTracks of the grid. Starting at 0.0
    // gives the result for a row without tracks and keeps it from being negative.
    double duration = 0.0;
    for (int t = 0; t < container->numTracks; ++t)
        if (const VostTrackSt* track = container->tracks[t])
            duration = std::max(duration, vostTrack_getEndTime(track));
    return duration;
}

int vostBufferDescription_init(VostBufferDescriptionSt* description)
{
    description->unused = -1;
    description->name = nullptr;
    return vostHash_init(&description->info, 1);
}

void vostBufferDescription_reset(VostBufferDescriptionSt* description)
{
    vostHash_clear(&description->info);
    description->unused = -1;
    description->name = nullptr;
}

void vostBufferDescription_deinit(VostBufferDescriptionSt* description)
{
    vostHash_deinit(&description->info);
}

void vostContainer_setBufferFromDescription(VostContainerSt* container, int index,
                                            const VostBufferDescriptionSt* description)
{
    if (description == nullptr)
        return;
    if (index >= 0 && index < container->numBuffers && description->name != nullptr &&
        nameOwner(container, description->name) < 0)
        container->bufferNames.items[index] = description->name;
    if (description->info.count > 0)
        vostHash_insertFromHash(vostContainer_getBufferInfoTable(container, index),
                                &description->info);
}

// The index goes through vostClampBuffer first, whereas the other info functions here take it as
// given and find no table when it is out of range.
VostHashSt* vostContainer_getBufferInfoTable(const VostContainerSt* container, int index)
{
    return infoTableAt(container, vostClampBuffer(container, index));
}

void vostContainer_clearBufferInfo(VostContainerSt* container, int index)
{
    vostHash_clear(infoTableAt(container, index));
}

void vostContainer_setBufferInfo(VostContainerSt* container, int index, const char* key,
                                 const VostValSt* value)
{
    VostHashSt* table = infoTableAt(container, index);
    if (table == nullptr)
        return;
    const VostValSt k = vostSymbolVal(key);
    if (value != nullptr)
        vostHash_insert(table, &k, value);
    else
        vostHash_remove(table, &k);
}

void vostContainer_setBufferInfoAtIndex(VostContainerSt* container, int index, int entryIndex,
                                        const char* key, const VostValSt* value)
{
    VostHashSt* table = infoTableAt(container, index);
    VostValSt k;
    // Reading the entry's key first both shows that entryIndex exists and supplies the key when
    // the caller gives none.
    if (table == nullptr || vostHash_getByIndex(table, entryIndex, &k, nullptr) == 0)
        return;
    if (key != nullptr)
        k = vostSymbolVal(key);
    if (value != nullptr)
        vostHash_setAtIndex(table, entryIndex, &k, value);
    else
        vostHash_remove(table, &k);
}

int vostContainer_getBufferInfo(const VostContainerSt* container, const char* key,
                                VostValSt* valueOut, int index)
{
    const VostHashSt* table = infoTableAt(container, index);
    if (table == nullptr)
        return 0;
    const VostValSt k = vostSymbolVal(key);
    return vostHash_get(table, &k, valueOut);
}

int vostContainer_getBufferInfoAtIndex(const VostContainerSt* container, int entryIndex,
                                       const char** keyOut, VostValSt* valueOut, int index)
{
    const VostHashSt* table = infoTableAt(container, index);
    return table != nullptr ? vostInfoEntryAt(table, entryIndex, keyOut, valueOut) : 0;
}

int vostContainer_getBufferInfoInt(const VostContainerSt* container, const char* key, int* intOut,
                                   int index)
{
    VostValSt v;
    if (vostContainer_getBufferInfo(container, key, &v, index) == 0)
        return 0;
    return vostValToInt(v, intOut) ? 1 : 0;
}

int vostContainer_getBufferInfoFloat(const VostContainerSt* container, const char* key,
                                     double* doubleOut, int index)
{
    VostValSt v;
    if (vostContainer_getBufferInfo(container, key, &v, index) == 0)
        return 0;
    return vostValToDouble(v, doubleOut) ? 1 : 0;
}

int vostContainer_getBufferInfoSymbol(const VostContainerSt* container, const char* key,
                                      const char** symbolOut, int index)
{
    VostValSt v;
    // No conversion is tried: a number under this key is reported like a missing key. The type is
    // tested second because v is uninitialised until the lookup succeeds.
    if (vostContainer_getBufferInfo(container, key, &v, index) == 0 || v.type != VostValSymbol)
        return 0;
    *symbolOut = v.value.s;
    return 1;
}
