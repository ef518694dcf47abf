/*
 * Stores tracks in a grid with one row per buffer and one column per track, held row after row in
 * a single array, so track t of buffer b sits at b * numTracks + t. Beside the grid run arrays
 * sized by buffer (names, info tables) or by track (names, column name lists), and
 * redimensionContainer keeps them all in step. Tracks are reference counted: attaching retains,
 * detaching releases, and re-dimensioning merely moves pointers, so tracks must be detached before
 * their cells are dropped. Listeners form a linked list per container, with spent nodes recycled
 * through one free list shared by all containers.
 */
#include "trackdata/core/vost_container.h"

#include "trackdata/core/vost_container_internal.h"
#include "trackdata/core/vost_memory.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// Shared by every container, so it is read and changed only under vostGlobalMutex.
VostContainerListenerSt* containerListenersFreeList = nullptr;

// The room an array of `allocated` entries grows to for `needed`: at least
// twice what it had, so that adding entries one at a time copies each a few
// times in all (a fixed step copies the whole array every few entries).
// Counts stay within INT_MAX / 2 (the grid's limit).
long long grownRoom(long long allocated, long long needed)
{
    // With room for 8, needing 9 gives 16. With room for 0, needing 3 gives 3, since doubling zero
    // gets nowhere.
    return std::max(needed, std::min(allocated * 2, static_cast<long long>(INT_MAX / 2)));
}

void pushFreeNodes(VostContainerListenerSt* first)
{
    if (first == nullptr)
        return;
    // The tail is found before the lock is taken, so the mutex is held just for the splice and not
    // for a walk of unknown length.
    VostContainerListenerSt* last = first;
    while (last->next != nullptr)
        last = last->next;
    std::lock_guard<std::mutex> lock(vostGlobalMutex());
    last->next = containerListenersFreeList;
    containerListenersFreeList = first;
}

// Grows an array to room for at least `needed` entries (grownRoom), the new
// ones zeroed; false, the array unchanged, when memory runs out. In place
// where the allocator can: what it held is neither copied nor touched anew.
template <typename T> bool growArray(T** items, int32_t* allocated, long long needed)
{
    // Also covers a need of zero, so an empty array keeps its null pointer and nothing is
    // allocated.
    if (needed <= *allocated)
        return true;
    const long long room = grownRoom(*allocated, needed);
    auto* grown = static_cast<T*>(vostMem_realloc(*items, static_cast<std::size_t>(room) * sizeof(T)));
    if (grown == nullptr)
        return false;
    // Readers rely on the zeroes: a pointer slot reads as null and a column name list as empty
    // with no storage, which deinit counts on when it frees every allocated list.
    std::memset(static_cast<void*>(grown + *allocated), 0, static_cast<std::size_t>(room - *allocated) * sizeof(T));
    *items = grown;
    *allocated = static_cast<int32_t>(room);
    return true;
}

bool growSymArray(VostSymArraySt* array, int n)
{
    return growArray(&array->items, &array->allocated, n);
}

bool growHashArray(VostContainerSt* container, int n)
{
    return growArray(&container->bufferInfo, &container->bufferInfoAllocated, n);
}

VostHashSt* newInfoTable()
{
    auto* table = static_cast<VostHashSt*>(vostMem_calloc(1, sizeof(VostHashSt)));
    if (table == nullptr)
        return nullptr;
    if (vostHash_init(table, 1) == 0)
    {
        vostMem_free(table);
        return nullptr;
    }
    return table;
}

void deleteInfoTable(VostHashSt* table)
{
    if (table == nullptr)
        return;
    vostHash_deinit(table);
    vostMem_free(table);
}

// Clears the half-open range from first up to end, clipped to the grid's capacity. An empty or
// reversed range does nothing, so callers pass computed spans unchecked.
void zeroCells(VostContainerSt* container, long long first, long long end)
{
    end = std::min<long long>(end, container->gridCapacity);
    if (end > first)
        std::fill(container->tracks + first, container->tracks + end, nullptr);
}
} // namespace

// ---- internal growth

int setSymArraySize(VostSymArraySt* array, int n)
{
    n = std::max(n, 0);
    if (!growSymArray(array, n))
        return 0;
    // Shrinking leaves old pointers in place past the count, so growing has to clear them. Going
    // from 3 to 1 and back to 3 nulls entries 1 and 2 here, and the old values do not reappear.
    if (n > array->count)
        std::fill(array->items + array->count, array->items + n, nullptr);
    array->count = n;
    return 1;
}

// Makes room without changing trackColNamesCount; the caller sets that.
int assureSymArrayArrayMaxSize(VostContainerSt* container, int n)
{
    return growArray(&container->trackColNames, &container->trackColNamesAllocated, n) ? 1 : 0;
}

// Does not free info tables. A caller that shrinks must delete the tables past n first, or their
// pointers are lost.
int setHashArraySize(VostContainerSt* container, int n)
{
    n = std::max(n, 0);
    if (!growHashArray(container, n))
        return 0;
    if (n > container->bufferInfoCount)
        std::fill(container->bufferInfo + container->bufferInfoCount, container->bufferInfo + n,
                  nullptr);
    container->bufferInfoCount = n;
    return 1;
}

// The name and info arrays are made large enough even when the grid already
// is, so that the later steps of a re-dimensioning cannot fail.
int assureContainerMaxSize(VostContainerSt* container, int a, int b)
{
    const long long cells = static_cast<long long>(a) * b;
    // The signs are tested separately because two negative sizes give a positive product. The
    // product is computed in 64 bits, so it cannot wrap before it is compared.
    if (a < 0 || b < 0 || cells > INT_MAX / 2)
        return 0;
    if (!growSymArray(&container->bufferNames, a) || !growHashArray(container, a) ||
        !growSymArray(&container->trackNames, b) || assureSymArrayArrayMaxSize(container, b) == 0)
        return 0;
    return growArray(&container->tracks, &container->gridCapacity, cells) ? 1 : 0;
}

// Changes the grid to a buffers by b tracks and returns 0, or VostFailed with the dimensions and
// contents as they were. Everything that can fail comes before the first cell is moved.
int redimensionContainer(VostContainerSt* container, int a, int b)
{
    if (assureContainerMaxSize(container, a, b) == 0)
        return VostFailed;
    const int oldBuffers = container->numBuffers;
    const int c = container->numTracks;
    // New info tables are made first, so that a failure changes nothing.
    VostHashSt* fresh[64];
    // Up to 64 new tables are collected on the stack; a larger number needs a temporary heap
    // array, which every later exit has to free.
    VostHashSt** created = fresh;
    const int newTables = std::max(a - oldBuffers, 0);
    if (newTables > 64)
    {
        created = static_cast<VostHashSt**>(
            vostMem_calloc(static_cast<std::size_t>(newTables), sizeof(VostHashSt*)));
        if (created == nullptr)
            return VostFailed;
    }
    for (int k = 0; k < newTables; ++k)
    {
        created[k] = newInfoTable();
        if (created[k] == nullptr)
        {
            for (int j = 0; j < k; ++j)
                deleteInfoTable(created[j]);
            if (created != fresh)
                vostMem_free(created);
            return VostFailed;
        }
    }

    VostTrackSt** grid = container->tracks;
    const long long oldArea = static_cast<long long>(oldBuffers) * c;
    const int kept = std::min(a, oldBuffers);
    // With an unchanged track count each row already starts where it should, so no cell has to
    // move.
    if (b != c && oldArea > 0)
    {
        // Dropped rows are cleared first, while the old width c still tells where they lie.
        if (a < oldBuffers)
            zeroCells(container, static_cast<long long>(a) * c, oldArea);
        if (b > c)
        {
            // Widening moves the last row first. From 2 to 3 tracks with 3 rows, row 2 goes from
            // cells 4-5 to 6-7, then row 1 from 2-3 to 3-4. The other order would overwrite cell 4
            // before row 2 was read. A row can overlap its own target, hence memmove.
            for (int r = kept - 1; r >= 1; --r)
            {
                std::memmove(grid + static_cast<std::ptrdiff_t>(r) * b,
                             grid + static_cast<std::ptrdiff_t>(r) * c,
                             static_cast<std::size_t>(c) * sizeof(VostTrackSt*));
                zeroCells(container, static_cast<long long>(r) * b + c,
                          static_cast<long long>(r) * b + b);
            }
            // Row 0 stays in place and only gains empty cells at its end.
            zeroCells(container, c, b);
        }
        else
        {
            // Narrowing moves the first row first, as targets now lie below their sources. From 3
            // to 2 tracks with 3 rows, row 1 goes from cells 3-4 to 2-3 and row 2 from 6-7 to 4-5,
            // after which cells 6 to 8 are cleared.
            for (int r = 1; r < kept; ++r)
                std::memmove(grid + static_cast<std::ptrdiff_t>(r) * b,
                             grid + static_cast<std::ptrdiff_t>(r) * c,
                             static_cast<std::size_t>(b) * sizeof(VostTrackSt*));
            zeroCells(container, static_cast<long long>(b) * kept,
                      static_cast<long long>(c) * kept);
        }
    }
    // Cells past the new area hold nothing.
    zeroCells(container, static_cast<long long>(a) * b,
              std::max(oldArea, static_cast<long long>(a) * b));

    // These results are not tested because assureContainerMaxSize has already made the room.
    setSymArraySize(&container->bufferNames, a);
    setSymArraySize(&container->trackNames, b);
    // A column that comes back into use starts with no names but keeps its list's storage for
    // reuse.
    for (int t = container->trackColNamesCount; t < b; ++t)
        container->trackColNames[t].count = 0;
    container->trackColNamesCount = b;

    // Tables of dropped buffers are deleted while bufferInfoCount still covers them.
    for (int k = a; k < oldBuffers && k < container->bufferInfoCount; ++k)
    {
        deleteInfoTable(container->bufferInfo[k]);
        container->bufferInfo[k] = nullptr;
    }
    setHashArraySize(container, a);
    for (int k = 0; k < newTables; ++k)
        container->bufferInfo[oldBuffers + k] = created[k];
    if (created != fresh)
        vostMem_free(created);

    container->numBuffers = a;
    container->numTracks = b;
    return 0;
}

// Records the track's place and takes one reference for the container. The cell itself is written
// by the caller.
void vostAttachTrack(VostContainerSt* container, int buffer, int trackIndex, VostTrackSt* track)
{
    if (track == nullptr)
        return;
    track->container = container;
    track->bufferIndex = buffer;
    track->trackIndex = trackIndex;
    vostTrack_retain(track);
}

void vostDetachTrack(VostTrackSt* track)
{
    if (track == nullptr)
        return;
    // The back pointers are reset before the release, because the track may be gone once the
    // container's reference is given up.
    track->container = nullptr;
    track->bufferIndex = -1;
    track->trackIndex = -1;
    vostTrack_release(track);
}

void vostReleaseAllTracks(VostContainerSt* container)
{
    const long long area = static_cast<long long>(container->numBuffers) * container->numTracks;
    for (long long k = 0; k < area && k < container->gridCapacity; ++k)
    {
        VostTrackSt* track = container->tracks[k];
        // The cell is emptied before the detach, so the grid never points at a track already
        // released.
        container->tracks[k] = nullptr;
        vostDetachTrack(track);
    }
}

// Leaves the buffers, their names and their info tables as they are. Storage is kept as well; only
// the counts drop to zero.
void vostRemoveAllTracks(VostContainerSt* container)
{
    vostReleaseAllTracks(container);
    for (int t = 0; t < container->trackColNamesAllocated; ++t)
        container->trackColNames[t].count = 0;
    container->trackColNamesCount = 0;
    container->trackNames.count = 0;
    container->numTracks = 0;
}

// Returns the number of buffers in effect afterwards, so a failed growth shows as the old number.
// Zero or less resets the container to one buffer without tracks.
int setNumBuffers(VostContainerSt* container, int n)
{
    if (n <= 0)
    {
        vostRemoveAllTracks(container);
        for (int k = 0; k < container->bufferInfoCount; ++k)
        {
            deleteInfoTable(container->bufferInfo[k]);
            container->bufferInfo[k] = nullptr;
        }
        setHashArraySize(container, 1);
        container->bufferInfo[0] = newInfoTable();
        setSymArraySize(&container->bufferNames, 1);
        container->bufferNames.items[0] = nullptr;
        container->numBuffers = 1;
        n = 1;
    }
    const int old = container->numBuffers;
    if (n == old)
        return n;
    if (n > old)
    {
        if (redimensionContainer(container, n, container->numTracks) != 0)
            return old;
        const int tracks = container->numTracks;
        for (int i = old; i < n; ++i)
            for (int t = 0; t < tracks; ++t)
            {
                // Each new buffer gets empty clones of the last old buffer's tracks, and null
                // cells stay null. Going from 2 to 4 buffers with 3 tracks fills cells 6 to 11
                // from cells 3 to 5.
                VostTrackSt* source = vostCell(container, old - 1, t);
                if (source == nullptr)
                    continue;
                VostTrackSt* clone = vostTrack_cloneEmpty(source);
                if (clone == nullptr)
                {
                    // Undoes the partial growth: clones made so far are detached, cells not yet
                    // reached are null and are skipped, and the grid then returns to its old size.
                    for (long long k = static_cast<long long>(old) * tracks;
                         k < static_cast<long long>(n) * tracks; ++k)
                    {
                        VostTrackSt* made = container->tracks[k];
                        container->tracks[k] = nullptr;
                        vostDetachTrack(made);
                    }
                    redimensionContainer(container, old, tracks);
                    return old;
                }
                vostCell(container, i, t) = clone;
                vostAttachTrack(container, i, t, clone);
            }
        return n;
    }
    const int tracks = container->numTracks;
    // The dropped rows are one unbroken run at the end of the grid: going from 4 to 1 buffers with
    // 3 tracks detaches cells 3 to 11. This must precede the re-dimensioning, which would clear
    // the pointers without releasing the tracks.
    for (long long k = static_cast<long long>(n) * tracks; k < static_cast<long long>(old) * tracks;
         ++k)
    {
        VostTrackSt* track = container->tracks[k];
        container->tracks[k] = nullptr;
        vostDetachTrack(track);
    }
    redimensionContainer(container, n, tracks);
    return n;
}

// ---- record

VostContainerSt* vostContainer_new()
{
    auto* container = static_cast<VostContainerSt*>(vostMem_calloc(1, sizeof(VostContainerSt)));
    if (container == nullptr)
        return nullptr;
    vostContainer_init(container);
    // vostContainer_init returns no status, so success is judged by the first buffer's info table,
    // which is stored only after all allocations have succeeded.
    if (container->bufferInfo == nullptr || container->bufferInfo[0] == nullptr)
    {
        vostContainer_delete(container);
        return nullptr;
    }
    return container;
}

// Overwrites the record without freeing anything, so it is meant for raw memory or a record
// already deinitialised. The result has one buffer and no tracks.
void vostContainer_init(VostContainerSt* container)
{
    std::memset(container, 0, sizeof *container);
    redimensionContainer(container, 1, 0);
}

// Frees what the record holds but not the record itself. Tracks are released first, since finding
// them needs the grid and both dimensions.
void vostContainer_deinit(VostContainerSt* container)
{
    vostReleaseAllTracks(container);
    container->numTracks = 0;
    container->bufferNames.count = 0;
    container->trackNames.count = 0;
    pushFreeNodes(container->listeners);
    container->listeners = nullptr;
    vostMem_free(container->tracks);
    container->tracks = nullptr;
    container->gridCapacity = 0;
    vostMem_free(container->bufferNames.items);
    vostMem_free(container->trackNames.items);
    container->bufferNames = VostSymArraySt{};
    container->trackNames = VostSymArraySt{};
    // Runs to the allocated count, not the used one, because columns dropped earlier still own
    // their storage.
    for (int t = 0; t < container->trackColNamesAllocated; ++t)
        vostMem_free(container->trackColNames[t].items);
    vostMem_free(container->trackColNames);
    container->trackColNames = nullptr;
    container->trackColNamesAllocated = 0;
    container->trackColNamesCount = 0;
    for (int k = 0; k < container->bufferInfoCount; ++k)
        deleteInfoTable(container->bufferInfo[k]);
    vostMem_free(container->bufferInfo);
    container->bufferInfo = nullptr;
    container->bufferInfoAllocated = 0;
    container->bufferInfoCount = 0;
    container->numBuffers = 0;
}

void vostContainer_delete(VostContainerSt* container)
{
    if (container == nullptr)
        return;
    vostContainer_deinit(container);
    vostMem_free(container);
}

int _vostContainer_redimension(VostContainerSt* container, int numBuffers, int numTracks)
{
    return redimensionContainer(container, numBuffers, numTracks);
}

int vostContainer_setNumBuffers(VostContainerSt* container, int n)
{
    return setNumBuffers(container, n);
}

int vostContainer_clear(VostContainerSt* container)
{
    setNumBuffers(container, 0);
    return 1;
}

// Never grows the grid; a position outside it is refused. A track already in the cell is
// overwritten without being detached, so the caller must deal with it beforehand. A null track
// empties the cell.
int _vostContainer_setTrack(VostContainerSt* container, int buffer, int trackIndex,
                            VostTrackSt* track)
{
    if (buffer < 0 || trackIndex < 0 || buffer >= container->numBuffers ||
        trackIndex >= container->numTracks)
        return VostBadArguments;
    vostCell(container, buffer, trackIndex) = track;
    vostAttachTrack(container, buffer, trackIndex, track);
    return 0;
}

VostTrackSt* vostContainer_getTrackByIndex(const VostContainerSt* container, int buffer,
                                           int trackIndex)
{
    // A bad track index gives null, whereas the buffer index goes through vostClampBuffer. With no
    // buffers there is no row to read, so that case is ruled out first.
    if (trackIndex < 0 || trackIndex >= container->numTracks || container->numBuffers <= 0)
        return nullptr;
    buffer = vostClampBuffer(container, buffer);
    return container
        ->tracks[static_cast<std::ptrdiff_t>(buffer) * container->numTracks + trackIndex];
}

VostContainerListenerSt* vostContainer_addListener(VostContainerSt* container, void* object,
                                                   VostContainerListenerCallback callback)
{
    VostContainerListenerSt* node = nullptr;
    {
        // The lock covers the shared free list alone; the container's own list is changed without
        // it.
        std::lock_guard<std::mutex> lock(vostGlobalMutex());
        if (containerListenersFreeList != nullptr)
        {
            node = containerListenersFreeList;
            containerListenersFreeList = node->next;
        }
    }
    if (node == nullptr)
        node =
            static_cast<VostContainerListenerSt*>(vostMem_alloc(sizeof(VostContainerListenerSt)));
    if (node == nullptr)
        return nullptr;
    // Every field is set because a recycled node still carries its former values. The node goes to
    // the head of the list, so the newest listener is called first.
    node->object = object;
    node->callback = callback;
    node->next = container->listeners;
    container->listeners = node;
    return node;
}

void vostContainer_removeListener(VostContainerSt* container, void* object)
{
    pushFreeNodes(vostUnlinkListenerNodes(&container->listeners, object));
}

void vostContainer_callListeners(VostContainerSt* container, VostContainerListenerSubjectE subject,
                                 int buffer, int trackIndex, int i, VostValSt* value)
{
    VostContainerListenerSt* node = container->listeners;
    while (node != nullptr)
    {
        // The successor is read before the call, since a callback may remove its own listener, and
        // pushFreeNodes then relinks that node into the free list.
        VostContainerListenerSt* next = node->next;
        if (node->callback != nullptr)
            node->callback(node->object, container, buffer, trackIndex, subject, i, value);
        node = next;
    }
}

// Takes no lock and just returns its argument, as do the shared and try variants, so these calls
// give no exclusion between threads.
VostContainerSt* vostContainer_lockExclusive(VostContainerSt* container)
{
    return container;
}

VostContainerSt* vostContainer_lockShared(VostContainerSt* container)
{
    return container;
}

VostContainerSt* vostContainer_lockTry(VostContainerSt* container)
{
    return container;
}

void vostContainer_unlock(VostContainerSt* container)
{
    (void)container;
}
