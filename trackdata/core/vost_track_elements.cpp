/*
 * Finds, inserts, removes and rewrites the elements of a track, which live in up to four parallel
 * vectors: matrix values, row counts, time tags and items. Lookups turn a time into an index from
 * the sorted tags or, without tags, from sample offset and rate. Structural edits work up to
 * writtenSize and shift the vectors together, while lookups see elements up to size. Edits leave
 * their range in changeStart and changeCount, and where held elements move they tell following
 * copies through vostTrackEdited. Inserts at index 0 can use free slots in front of the vectors
 * instead of shifting.
 */
#include "trackdata/core/vost_track.h"

#include "trackdata/core/vost_memory.h"
#include "trackdata/core/vost_track_internal.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// Floats per element, 12 for a 3 by 4 matrix. The wide type keeps products of an element index and
// this value from overflowing int.
std::ptrdiff_t stride(const VostTrackSt* track)
{
    return static_cast<std::ptrdiff_t>(track->mxRows) * track->mxCols;
}

// The count must not be negative: the cast would turn it into a huge size.
std::size_t bytesOf(std::ptrdiff_t count, std::size_t elementBytes)
{
    return static_cast<std::size_t>(count) * elementBytes;
}

// A null result makes the callers handle the item slots as plain pointers.
const VostNonNumUserTypeSt* userTypeOf(const VostTrackSt* track)
{
    return track->nonNumItems != nullptr ? vostTrackUserType(track->nonNumType) : nullptr;
}

// Takes positions in elements, not slots. The pointers are set to null and what they point to is
// not freed.
void clearItemSlots(VostTrackSt* track, int firstElement, int count)
{
    if (track->nonNumItems == nullptr || count <= 0)
        return;
    const int per = track->nonNumItemsPerElement;
    std::fill(track->nonNumItems + static_cast<std::ptrdiff_t>(firstElement) * per,
              track->nonNumItems + static_cast<std::ptrdiff_t>(firstElement + count) * per,
              nullptr);
}

// Shifts items for an insertion (delta > 0 at `position`) or a removal of the
// -delta elements before `position`, through the user hook when there is one.
void shiftItems(VostTrackSt* track, int position, int delta, int usedEnd)
{
    if (track->nonNumItems == nullptr || delta == 0)
        return;
    const int per = track->nonNumItemsPerElement;
    const VostNonNumUserTypeSt* type = userTypeOf(track);
    if (type != nullptr && type->hooks.shiftItems != nullptr)
    {
        // Hooks count in slots: with 3 items per element, an insertion of 1 element at 2 is passed
        // as position 6 and delta 3. The hook takes over the whole shift, clearing included.
        type->hooks.shiftItems(track->nonNumUserData, track->nonNumItems, position * per,
                               delta * per);
        return;
    }
    void** items = track->nonNumItems;
    if (delta > 0)
    {
        // The tail moves up first and the gap is cleared afterwards; the other way round would
        // wipe items still to be moved.
        std::memmove(items + static_cast<std::ptrdiff_t>(position + delta) * per,
                     items + static_cast<std::ptrdiff_t>(position) * per,
                     bytesOf(static_cast<std::ptrdiff_t>(usedEnd - position) * per, sizeof(void*)));
        clearItemSlots(track, position, delta);
    }
    else
    {
        const int count = -delta;
        // Here position is the end of the removed range. Removing elements 2 and 3 of 6 comes in
        // as position 4 and delta -2: items of 4 and 5 go to 2 and 3, then the slots of 4 and 5
        // are cleared.
        std::memmove(items + static_cast<std::ptrdiff_t>(position - count) * per,
                     items + static_cast<std::ptrdiff_t>(position) * per,
                     bytesOf(static_cast<std::ptrdiff_t>(usedEnd - position) * per, sizeof(void*)));
        clearItemSlots(track, usedEnd - count, count);
    }
}

// Inserts n blank elements at p, the used range ending at e (e + n <= maxSize).
void insertBlank(VostTrackSt* track, int p, int n, int e, double timeOffset)
{
    // With p = 1, n = 2 and e = 4, elements 1 to 3 move to 3 to 5 and 1 and 2 become blank. The
    // same shift is made in the vectors below so that an index keeps meaning the same element in
    // each.
    if (track->mxData != nullptr)
    {
        const std::ptrdiff_t s = stride(track);
        float* data = track->mxData;
        std::memmove(data + (p + n) * s, data + p * s, bytesOf((e - p) * s, sizeof(float)));
        std::fill(data + p * s, data + (p + n) * s, 0.0f);
    }
    if (track->mxVarRows != nullptr)
    {
        int* rows = track->mxVarRows;
        std::memmove(rows + p + n, rows + p, bytesOf(e - p, sizeof(int)));
        std::fill(rows + p, rows + p + n, 0);
    }
    if (track->timeTags != nullptr)
    {
        double* tags = track->timeTags;
        // Blank elements repeat the tag before them, which keeps them in order with the part in
        // front; at the very start there is none and they get 0.
        const double taken = p > 0 ? tags[p - 1] : 0.0;
        std::memmove(tags + p + n, tags + p, bytesOf(e - p, sizeof(double)));
        // The offset goes to the elements that moved, not to the new ones.
        if (timeOffset != 0.0)
            for (int i = p + n; i < e + n; ++i)
                tags[i] += timeOffset;
        std::fill(tags + p, tags + p + n, taken);
    }
    shiftItems(track, p, n, e);
}

// Overwrites slots in place, clipped to maxSize, and leaves both sizes as they are; callers adjust
// those and report the edit.
void blankSegment(VostTrackSt* track, int at, int n)
{
    at = std::max(at, 0);
    n = std::min(n, track->maxSize - at);
    if (n <= 0)
        return;
    if (track->mxData != nullptr)
        std::fill(track->mxData + at * stride(track), track->mxData + (at + n) * stride(track),
                  0.0f);
    if (track->mxVarRows != nullptr)
        std::fill(track->mxVarRows + at, track->mxVarRows + at + n, 0);
    if (track->timeTags != nullptr)
        std::fill(track->timeTags + at, track->timeTags + at + n,
                  at > 0 ? track->timeTags[at - 1] : 0.0);
    if (track->nonNumType != 0)
        vostTrackCopyItems(track, at, nullptr, 0, n);
}

// Tracks that grow at the front (a history whose newest element comes first)
// keep free slots in front of element 0: an insert at index 0 moves the start
// of the vectors back instead of every element up, and the elements move to
// the far end of the reserve only when it is spent. User types keep their
// items through their own hooks, and views borrow their vectors: neither gets
// a reserve.

// Gives every vector `reserve` free slots in front, keeping its contents;
// false (nothing changed) when memory runs out.
bool makeHeadReserve(VostTrackSt* track, int reserve)
{
    const auto total = static_cast<std::size_t>(reserve) + static_cast<std::size_t>(track->maxSize);
    const std::ptrdiff_t widths[4] = {stride(track), 1, 1, vostTrackItemWidth(track)};
    void* vectors[4] = {track->mxData, track->mxVarRows, track->timeTags, track->nonNumItems};
    const std::size_t sizes[4] = {sizeof(float), sizeof(int), sizeof(double), sizeof(void*)};
    void* made[4] = {};
    for (int k = 0; k < 4; ++k)
    {
        // Sizes are checked for overflow first; a count that fails the check leaves made[k] null
        // and is treated like a failed allocation.
        std::size_t count = 0;
        if (vectors[k] == nullptr)
            continue;
        if (vostMem_checkedSize(total, static_cast<std::size_t>(widths[k]), 1, &count))
            made[k] = vostMem_calloc(count, sizes[k]);
        // The track still points at its old vectors here, so giving back the new ones is enough to
        // undo the attempt.
        if (made[k] == nullptr)
        {
            for (void* m : made)
                vostMem_free(m);
            return false;
        }
    }
    // Replacing starts after the last allocation has succeeded, so the vectors cannot end up with
    // different reserves.
    for (int k = 0; k < 4; ++k)
    {
        if (made[k] == nullptr)
            continue;
        const std::size_t front = bytesOf(reserve * widths[k], sizes[k]);
        std::memcpy(static_cast<char*>(made[k]) + front, vectors[k],
                    bytesOf(track->maxSize * widths[k], sizes[k]));
        // A vector pointer does not mark the start of its allocation: the block begins headRoom
        // elements earlier, and that address is what must be freed.
        vostMem_free(static_cast<char*>(vectors[k]) -
                     bytesOf(track->headRoom * widths[k], sizes[k]));
        vectors[k] = static_cast<char*>(made[k]) + front;
    }
    track->mxData = static_cast<float*>(vectors[0]);
    track->mxVarRows = static_cast<int*>(vectors[1]);
    track->timeTags = static_cast<double*>(vectors[2]);
    track->nonNumItems = static_cast<void**>(vectors[3]);
    // headRoom is the number of free slots in front now, headReserve the number set aside in
    // total; a fresh reserve has them equal.
    track->headRoom = reserve;
    track->headReserve = reserve;
    return true;
}

// Moves the start of every vector by `by` elements (negative: back into the
// reserve), moving the first `used` elements along when `keep` is set.
template <typename T> void moveStart(T*& vector, std::ptrdiff_t width, int by, int used, bool keep)
{
    if (vector == nullptr)
        return;
    // The elements may overlap their new place, hence memmove. Without keep, the pointer moves and
    // the contents stay, which gives each element a new index.
    T* start = vector + by * width;
    if (keep)
        std::memmove(start, vector, bytesOf(used * width, sizeof(T)));
    vector = start;
}

// The vectors share one headRoom, so their starts must move together. Callers keep headRoom + by
// between 0 and headReserve, or the starts would leave their blocks.
void moveStarts(VostTrackSt* track, int by, int used, bool keep)
{
    moveStart(track->mxData, stride(track), by, used, keep);
    moveStart(track->mxVarRows, 1, by, used, keep);
    moveStart(track->timeTags, 1, by, used, keep);
    moveStart(track->nonNumItems, vostTrackItemWidth(track), by, used, keep);
    track->headRoom += by;
}

// insertBlank at index 0 through the head reserve; false when the reserve
// cannot take the n elements (nothing changed then).
bool insertBlankAtHead(VostTrackSt* track, int n, double timeOffset)
{
    if (userTypeOf(track) != nullptr || track->ownsVectors == 0)
        return false;
    // The reserve is made on the first insert at the front, so tracks that do not grow there pay
    // nothing for it.
    if (track->headReserve == 0 && !makeHeadReserve(track, vostTrackHeadReserveFor(track->maxSize)))
        return false;
    // More elements than the whole reserve cannot fit even after it is emptied; the caller then
    // shifts in the ordinary way.
    if (n > track->headReserve)
        return false;
    const int used = track->writtenSize;
    if (n > track->headRoom)
    {
        // Spent: the elements go to the far end, the slots after them are emptied.
        moveStarts(track, track->headReserve - track->headRoom, used, true);
        // The slots behind the moved elements can still hold earlier contents and must be blank
        // before they are used again. With a reserve of 8, 1 slot left and 3 to insert, the start
        // first goes up by 7 and then back by 3, leaving 5 free.
        blankSegment(track, used, track->maxSize - used);
    }
    // What was element 0 becomes element n without being copied.
    moveStarts(track, -n, used, false);
    // The uncovered slots may hold values left behind when elements were moved to the far end.
    blankSegment(track, 0, n);
    if (track->timeTags != nullptr && timeOffset != 0.0)
        for (int i = n; i < used + n; ++i)
            track->timeTags[i] += timeOffset;
    return true;
}

// Last element whose tag is at or before time, for tags[0] <= time < tags[size - 1].
int walkTags(const VostTrackSt* track, int hint, double time, bool round)
{
    const double* tags = track->timeTags;
    const int last = track->size - 1;
    // A hint close to the answer makes the walk short, which suits callers that pass their
    // previous index.
    int j = hint;
    if (hint < 0 || hint > last)
    {
        // Assumes evenly spread tags: for time 250 in tags from 0 to 1000 with last = 10 the guess
        // is 2.5, giving 2, or 3 with rounding. Rounding affects the starting point, not the
        // result.
        double guess = (time - tags[0]) * last / (tags[last] - tags[0]);
        if (round)
            guess += 0.5;
        // Tags spanning more than the largest double (or not numbers) give no
        // proportion: bisect, between the first and the one before the last.
        if (!std::isfinite(guess))
            return static_cast<int>(std::upper_bound(tags + 1, tags + last, time) - tags) - 1;
        guess = std::min(std::max(guess, 0.0), static_cast<double>(last));
        j = static_cast<int>(guess);
    }
    // Back past later tags, then forward to the last tag not after time, so among equal tags the
    // last one is found. As time lies before the final tag, the result is below last and callers
    // may read tags[j + 1].
    while (j > 0 && tags[j] > time)
        --j;
    while (j < last && tags[j + 1] <= time)
        ++j;
    return j;
}

double sampledPosition(const VostTrackSt* track, double time)
{
    // Divided rather than multiplied by 0.001 so that sample times map exactly.
    return (time - track->sampleOffset) * track->sampleRate / 1000.0;
}

// Sample index by rounding, for blank space and time intervals; saturated.
int roundedSample(const VostTrackSt* track, double time)
{
    return vostSaturatedInt(sampledPosition(track, time) + 0.5);
}

// Copies the pointers, so both places then refer to the same objects. memmove allows ranges of one
// track to overlap, as vostTrack_move needs.
void copyItemsRaw(VostTrackSt* dest, int destSlot, const VostTrackSt* source, int sourceSlot,
                  int count)
{
    std::memmove(dest->nonNumItems + destSlot, source->nonNumItems + sourceSlot,
                 bytesOf(count, sizeof(void*)));
}
} // namespace

void vostTrackCopyItems(VostTrackSt* dest, int destIndex, const VostTrackSt* source,
                        int sourceIndex, int n)
{
    if (dest->nonNumItems == nullptr || dest->nonNumType == 0 || n <= 0)
        return;
    // Items of a different type are not converted; the destination is left as it was.
    if (source != nullptr &&
        (source->nonNumType != dest->nonNumType || source->nonNumItems == nullptr))
        return;
    const int dper = dest->nonNumItemsPerElement;
    const VostNonNumUserTypeSt* type = vostTrackUserType(dest->nonNumType);
    if (source == nullptr)
    {
        if (type != nullptr)
        {
            // A user type without this hook keeps its slots untouched, since nulling them here
            // would bypass the type.
            if (type->hooks.copyItems != nullptr)
                type->hooks.copyItems(dest->nonNumUserData, dest->nonNumItems, destIndex * dper,
                                      nullptr, nullptr, 0, n * dper);
        }
        else
            clearItemSlots(dest, destIndex, n);
        return;
    }
    const int sper = source->nonNumItemsPerElement;
    if (type != nullptr)
    {
        if (type->hooks.copyItems == nullptr)
            return;
        // Equal widths allow the whole run in one call; otherwise the elements begin at different
        // slot multiples and must go one by one.
        if (dper == sper)
        {
            type->hooks.copyItems(dest->nonNumUserData, dest->nonNumItems, destIndex * dper,
                                  source->nonNumUserData, source->nonNumItems, sourceIndex * sper,
                                  n * dper);
            return;
        }
        const int common = std::min(dper, sper);
        for (int k = 0; k < n; ++k)
        {
            type->hooks.copyItems(dest->nonNumUserData, dest->nonNumItems, (destIndex + k) * dper,
                                  source->nonNumUserData, source->nonNumItems,
                                  (sourceIndex + k) * sper, common);
            // The destination's surplus slots are emptied: with 4 slots against 2, two are copied
            // and two cleared. In the opposite case the source's extra items are left out.
            if (dper > sper)
                type->hooks.copyItems(dest->nonNumUserData, dest->nonNumItems,
                                      (destIndex + k) * dper + common, nullptr, nullptr, 0,
                                      dper - common);
        }
        return;
    }
    if (dper == sper)
    {
        copyItemsRaw(dest, destIndex * dper, source, sourceIndex * sper, n * dper);
        return;
    }
    const int common = std::min(dper, sper);
    for (int k = 0; k < n; ++k)
    {
        copyItemsRaw(dest, (destIndex + k) * dper, source, (sourceIndex + k) * sper, common);
        // Nothing is filled when the destination is the narrower one, because common then equals
        // its width.
        std::fill(dest->nonNumItems + (destIndex + k) * dper + common,
                  dest->nonNumItems + (destIndex + k + 1) * dper, nullptr);
    }
}

void vostTrackCopySegment(VostTrackSt* dest, int at, const VostTrackSt* source, int from, int n,
                          double timeOffset)
{
    if (at < 0 || from < 0)
        return;
    // Reads are limited by the source's size and writes by the destination's capacity: from 8 in a
    // source of 10, a request for 5 copies 2.
    n = std::min(n, source->size - from);
    n = std::min(n, dest->maxSize - at);
    if (n < 1)
        return;
    if (dest->mxData != nullptr && source->mxData != nullptr)
    {
        if (dest->mxRows == source->mxRows && dest->mxCols == source->mxCols)
            std::memmove(dest->mxData + at * stride(dest), source->mxData + from * stride(source),
                         bytesOf(n * stride(dest), sizeof(float)));
        else
        {
            // Kinds match but row counts may not: copy what both hold.
            const int rows = std::min(dest->mxRows, source->mxRows);
            const int cols = std::min(dest->mxCols, source->mxCols);
            for (int k = 0; k < n; ++k)
            {
                // Rows of different length start at different offsets, so they are copied singly.
                // Zeroing first leaves the cells the source does not have at 0.
                float* d = dest->mxData + (at + k) * stride(dest);
                const float* s = source->mxData + (from + k) * stride(source);
                std::fill(d, d + stride(dest), 0.0f);
                for (int r = 0; r < rows; ++r)
                    std::copy(s + r * source->mxCols, s + r * source->mxCols + cols,
                              d + r * dest->mxCols);
            }
        }
    }
    if (dest->mxVarRows != nullptr && source->mxVarRows != nullptr)
        for (int k = 0; k < n; ++k)
            dest->mxVarRows[at + k] = std::min(source->mxVarRows[from + k], dest->mxRows);
    if (dest->timeTags != nullptr && source->timeTags != nullptr)
    {
        std::memmove(dest->timeTags + at, source->timeTags + from, bytesOf(n, sizeof(double)));
        if (timeOffset != 0.0)
            for (int k = 0; k < n; ++k)
                dest->timeTags[at + k] += timeOffset;
    }
    vostTrackCopyItems(dest, at, source, from, n);
    vostTrackEdited(dest);
    // Writing inside the existing range leaves the sizes alone; writing past the end extends both,
    // so the elements are visible to lookups at once.
    dest->size = std::max(dest->size, at + n);
    dest->writtenSize = std::max(dest->writtenSize, at + n);
}

// ---- times and indices

double vostTrack_getStartTime(const VostTrackSt* track)
{
    // A tagged track's sampleOffset holds its end time, so it cannot serve as the start when there
    // are no elements.
    if (track->timeTags != nullptr)
        return track->size > 0 ? track->timeTags[0] : 0.0;
    return track->sampleOffset;
}

double vostTrack_getEndTime(const VostTrackSt* track)
{
    return vostTrackSetupEndTime(track);
}

double vostTrack_getTime(const VostTrackSt* track, int i)
{
    // No range check here: on a tagged track i must lie within its storage. Without tags it is
    // plain arithmetic: period 20, offset 100 and i = 3 give 160.
    if (track->timeTags != nullptr)
        return track->timeTags[i];
    return i * track->samplePeriod + track->sampleOffset;
}

double vostTrack_getTimeTag(const VostTrackSt* track, int i)
{
    return track->timeTags[i];
}

int vostTrack_getCurrentIndex(const VostTrackSt* track, int hint, double time)
{
    const int size = track->size;
    if (size <= 0)
        return VostNotFound;
    if (track->timeTags != nullptr)
    {
        const double* tags = track->timeTags;
        // The negated test sends NaN the same way as a time before the first element.
        if (!(time >= tags[0]))
            return VostNotFound;
        // Settled here because walkTags requires a time before the last tag.
        if (time >= tags[size - 1])
            return size - 1;
        return walkTags(track, hint, time, false);
    }
    if (!(time >= track->sampleOffset))
        return VostNotFound;
    const double x = sampledPosition(track, time);
    // Tested before the conversion to int, so a far-off time ends at the last element instead of
    // overflowing. In range, 2.5 gives 2.
    if (!(x < size - 1))
        return size - 1;
    return static_cast<int>(std::floor(x));
}

int vostTrack_getNextIndex(const VostTrackSt* track, int hint, double time)
{
    const int size = track->size;
    if (size <= 0)
        return 0;
    if (track->timeTags != nullptr)
    {
        const double* tags = track->timeTags;
        if (!(time > tags[0]))
            return 0;
        // A time equal to the last tag also gives size, meaning past the end.
        if (time >= tags[size - 1])
            return size;
        int j = walkTags(track, hint, time, false);
        // walkTags stops at the last of equal tags, while the first one is wanted here. For tags
        // 0, 10, 10, 20 and time 10 it gives 2, and the loop goes back to 1.
        if (tags[j] < time)
            return j + 1;
        while (j > 0 && tags[j - 1] >= time)
            --j;
        return j;
    }
    if (!(time > track->sampleOffset))
        return 0;
    const double x = sampledPosition(track, time);
    if (!(x < size))
        return size;
    // A time exactly on a sample gives that sample, one in between the sample after it: 2 stays 2
    // and 2.5 gives 3.
    return static_cast<int>(std::ceil(x));
}

int vostTrack_getNearestIndex(const VostTrackSt* track, int hint, double time)
{
    const int size = track->size;
    // With no elements the hint comes back unchanged, so the result is no proof of a valid index.
    if (size <= 0)
        return hint;
    if (track->timeTags != nullptr)
    {
        const double* tags = track->timeTags;
        if (!(time > tags[0]))
            return 0;
        if (time >= tags[size - 1])
            return size - 1;
        const int j = walkTags(track, hint, time, true);
        // A tie goes to the later element: time 5 between tags 0 and 10 gives the second one.
        return tags[j + 1] - time <= time - tags[j] ? j + 1 : j;
    }
    if (!(time > track->sampleOffset))
        return 0;
    // Adding a half and rounding down makes ties go upwards, matching the tagged case.
    const double x = sampledPosition(track, time) + 0.5;
    if (!(x < size - 1))
        return size - 1;
    return static_cast<int>(std::floor(x));
}

int vostTrack_getInterIndex(const VostTrackSt* track, int hint, double* fractionOut, double time)
{
    const int size = track->size;
    double fraction = 0.0;
    int index;
    if (track->timeTags != nullptr)
    {
        // Returns before fractionOut is written, so the caller's value stays.
        if (size <= 0)
            return hint;
        const double* tags = track->timeTags;
        if (!(time > tags[0]))
            index = 0;
        else if (time >= tags[size - 1])
            index = size - 1;
        else
        {
            index = walkTags(track, hint, time, true);
            // Neighbours more than the largest double apart: the same ratio of halves.
            const double span = tags[index + 1] - tags[index];
            // How far time lies towards the next element: 125 between tags 100 and 200 gives 0.25.
            // The span cannot be 0, because tags[index] <= time < tags[index + 1].
            fraction = std::isfinite(span) ? (time - tags[index]) / span
                                           : (time * 0.5 - tags[index] * 0.5) /
                                                 (tags[index + 1] * 0.5 - tags[index] * 0.5);
        }
    }
    else
    {
        const double x = std::floor(sampledPosition(track, time));
        // Before the first sample, and from the last one on, the fraction stays 0, so no neighbour
        // outside the track is needed for interpolation.
        if (!(x >= 0.0))
            index = 0;
        else if (x >= size - 1)
            index = size - 1;
        else
        {
            index = static_cast<int>(x);
            fraction = sampledPosition(track, time) - x;
        }
    }
    if (fractionOut != nullptr)
        *fractionOut = fraction;
    return index;
}

int vostTrack_checkIndex(const VostTrackSt* track, int i)
{
    if (track->size <= 0)
        return VostNotFound;
    // Negative indices count from the end: with 5 elements -1 means 4, while -6 is still negative
    // after this and is not found.
    if (i < 0)
        i += track->size;
    return i >= 0 && i < track->size ? i : VostNotFound;
}

int vostTrack_clipIndex(const VostTrackSt* track, int i)
{
    if (track->size <= 0)
        return VostNotFound;
    if (i < 0)
        i += track->size;
    // Unlike vostTrack_checkIndex, positions outside are pulled to the nearest end: with 5
    // elements -6 gives 0 and 9 gives 4.
    return std::min(std::max(i, 0), track->size - 1);
}

// ---- sample properties

void vostTrack_setSampleRate(VostTrackSt* track, double rate)
{
    // The comparison is false for NaN, which therefore ends up as the minimum rate as well. The
    // period follows from the stored rate, not the requested one: a rate of 50 gives 20.
    track->sampleRate = rate >= vostTrackMinSampleRate ? rate : vostTrackMinSampleRate;
    track->samplePeriod = 1000.0 / track->sampleRate;
    track->changeFlags |= VostTrackSamplePropertiesChanged;
}

void vostTrack_setSamplePeriod(VostTrackSt* track, double period)
{
    // Mirror of vostTrack_setSampleRate, with the limit applied to the period and the rate derived
    // from it.
    track->samplePeriod = period >= vostTrackMinSamplePeriod ? period : vostTrackMinSamplePeriod;
    track->sampleRate = 1000.0 / track->samplePeriod;
    track->changeFlags |= VostTrackSamplePropertiesChanged;
}

void vostTrack_setSampleOffset(VostTrackSt* track, double offset)
{
    // In a tagged track this field belongs to vostTrack_setEndTime, and an offset written here
    // would replace the end time.
    if (track->timeTags != nullptr)
        return;
    track->sampleOffset = offset;
    track->changeFlags |= VostTrackSamplePropertiesChanged;
}

void vostTrack_setEndTime(VostTrackSt* track, double time)
{
    if (track->timeTags == nullptr)
        return;
    // Stored in sampleOffset, which has no other use once elements carry their own times.
    track->sampleOffset = time;
    track->changeFlags |= VostTrackSamplePropertiesChanged;
}

double vostTrack_getSampleRate(const VostTrackSt* track)
{
    return track->sampleRate;
}

double vostTrack_getSamplePeriod(const VostTrackSt* track)
{
    return track->samplePeriod;
}

double vostTrack_getSampleOffset(const VostTrackSt* track)
{
    // Keeps the end time of a tagged track from being read as an offset.
    return track->timeTags != nullptr ? 0.0 : track->sampleOffset;
}

// ---- element writes

int vostTrack_append(VostTrackSt* track, int n)
{
    // A request beyond the capacity is cut, so callers must use the returned number: 5 more on a
    // track with 8 of 10 written adds 2.
    const int room = track->maxSize - track->writtenSize;
    if (n > room)
        n = room;
    if (n <= 0)
        return 0;
    insertBlank(track, track->writtenSize, n, track->writtenSize, 0.0);
    // Into an empty track, the elements come in front of none.
    if (track->writtenSize == 0)
        vostTrackInsertedInFront(track, n);
    else
        vostTrackEdited(track);
    track->changeFlags |= VostTrackElementsAppended;
    // Taken before writtenSize grows, so it names the first new element.
    track->changeStart = track->writtenSize;
    track->changeCount = n;
    // size is not raised here: the new elements count as written but lookups do not see them yet.
    track->writtenSize += n;
    return n;
}

int vostTrack_insert(VostTrackSt* track, int index, int n, double timeOffset)
{
    // An index outside the written elements, such as -1, turns into an append, with the append's
    // treatment of size.
    if (index < 0 || index >= track->writtenSize)
        return vostTrack_append(track, n);
    const int room = track->maxSize - track->writtenSize;
    if (n > room)
        n = room;
    if (n <= 0)
        return 0;
    // The reserve is tried for index 0 alone. When it declines it has not shifted any elements, so
    // the ordinary insertion can go ahead.
    if (index != 0 || !insertBlankAtHead(track, n, timeOffset))
        insertBlank(track, index, n, track->writtenSize, timeOffset);
    // Copies take elements inserted at the front as they come; an insert
    // elsewhere, or one that shifts the later tags, moves what they hold.
    if (index == 0 && (timeOffset == 0.0 || track->timeTags == nullptr))
        vostTrackInsertedInFront(track, n);
    else
        vostTrackEdited(track);
    track->changeFlags |= VostTrackElementsInserted;
    track->changeStart = index;
    track->changeCount = n;
    track->writtenSize += n;
    // In contrast to an append, the inserted elements are visible at once, along with earlier
    // appended ones that were not.
    track->size = track->writtenSize;
    return n;
}

int vostTrack_insertBlankSpace(VostTrackSt* track, double time, double duration)
{
    if (track->size <= 0)
        return 0;
    if (track->timeTags != nullptr)
    {
        const int size = track->size;
        // Tagged tracks get no new elements: the later tags are pushed back by duration, which
        // opens the gap, and the result is 0. For a time past the end the last element is the one
        // moved.
        int first = vostTrack_getNextIndex(track, -1, time);
        first = std::min(first, size - 1);
        for (int i = first; i < size; ++i)
            track->timeTags[i] += duration;
        vostTrackEdited(track);
        return 0;
    }
    const int p = roundedSample(track, time);
    // Both ends are rounded and then subtracted, so the blank part begins and ends on whole
    // samples. The wide type is needed because two saturated ints may differ by more than an int
    // holds.
    const long long end = roundedSample(track, time + duration);
    long long n = end - p;
    // A gap that does not fit is shortened to one less than the free slots: with 10 free, 9 are
    // inserted.
    if (track->writtenSize + n > track->maxSize)
        n = track->maxSize - track->writtenSize - 1;
    if (n <= 0)
        return 0;
    const bool appended = p < 0 || p >= track->writtenSize;
    const int oldWritten = track->writtenSize;
    // Positions before the first or after the last written sample become an append through index
    // -1.
    const int inserted = vostTrack_insert(track, appended ? -1 : p, static_cast<int>(n), 0.0);
    track->changeFlags |= VostTrackElementsInserted;
    // An append reports where the elements went, never a position outside them.
    track->changeStart = appended ? oldWritten : p;
    track->changeCount = inserted;
    track->writtenSize = oldWritten + inserted;
    return inserted;
}

int vostTrack_remove(VostTrackSt* track, int index, int count, double timeOffset)
{
    const int w = track->writtenSize;
    // A count running past the end removes through the end.
    if (static_cast<long long>(index) + count > w)
        count = static_cast<int>(static_cast<long long>(w) - index);
    if (count < 1)
        return 0;
    index = std::min(std::max(index, 0), w);
    count = std::min(count, w - index);
    if (count < 1)
        return 0;
    // With w = 8, index 2 and count 3, elements 5 to 7 move down to 2 to 4, and slots 5 to 7 are
    // freed.
    const int end = index + count;
    const int tail = w - end;
    if (track->mxData != nullptr)
    {
        const std::ptrdiff_t s = stride(track);
        std::memmove(track->mxData + index * s, track->mxData + end * s,
                     bytesOf(tail * s, sizeof(float)));
        // Matrix slots past the written end are zeroed so that they do not keep values of removed
        // elements.
        std::fill(track->mxData + (w - count) * s, track->mxData + w * s, 0.0f);
    }
    if (track->mxVarRows != nullptr)
    {
        std::memmove(track->mxVarRows + index, track->mxVarRows + end, bytesOf(tail, sizeof(int)));
        std::fill(track->mxVarRows + w - count, track->mxVarRows + w, 0);
    }
    if (track->timeTags != nullptr)
    {
        std::memmove(track->timeTags + index, track->timeTags + end, bytesOf(tail, sizeof(double)));
        if (timeOffset != 0.0)
            for (int i = index; i < index + tail; ++i)
                track->timeTags[i] += timeOffset;
    }
    // Passes the end of the removed range, as shiftItems expects for a negative delta.
    shiftItems(track, end, -count, w);
    // Copies drop elements at the end as they go; a removal before the end
    // moves what they hold.
    if (tail > 0)
        vostTrackEdited(track);
    track->changeFlags |= VostTrackElementsRemoved;
    track->changeStart = index;
    track->changeCount = count;
    track->writtenSize = w - count;
    track->size = w - count;
    // Done after both sizes are set, so the table is rebuilt for the shortened track.
    if (track->labelTableEnabled != 0)
        vostTrackRebuildLabelTable(track);
    return count;
}

int vostTrack_removeTimeInterval(VostTrackSt* track, double time, double duration)
{
    const int size = track->size;
    if (size <= 0)
        return 0;
    const double end = time + duration;
    int first, last;
    if (track->timeTags != nullptr)
    {
        first = std::min(vostTrack_getNextIndex(track, -1, time), size - 1);
        last = std::min(vostTrack_getNextIndex(track, -1, end), size - 1);
    }
    else
    {
        const int top = std::max(track->writtenSize - 1, 0);
        first = std::min(std::max(roundedSample(track, time), 0), top);
        last = std::min(std::max(roundedSample(track, end), 0), top);
    }
    // At least one element goes, even when both ends fall on the same index. The later tags move
    // forward by the removed duration.
    return vostTrack_remove(track, first, last > first ? last - first : 1, -duration);
}

int vostTrack_removeRepeatedTimes(VostTrackSt* track)
{
    if (track->timeTags == nullptr || track->writtenSize < 2)
        return 0;
    int removed = 0;
    int i = 1;
    // The end is read again on every pass because writtenSize shrinks inside the loop.
    while (i < track->writtenSize)
    {
        const double previous = track->timeTags[i - 1];
        if (track->timeTags[i] != previous)
        {
            ++i;
            continue;
        }
        int runEnd = i + 1;
        while (runEnd < track->writtenSize && track->timeTags[runEnd] == previous)
            ++runEnd;
        // The first of a run stays. For tags 0, 5, 5, 5, 9 this removes two elements at index 2; i
        // is not advanced, because 9 has moved into that place and is compared next.
        removed += vostTrack_remove(track, i, runEnd - i, 0.0);
    }
    if (removed > 0)
    {
        // Several runs may have been removed, which one range cannot describe, so the range of the
        // last removal is replaced by an empty one.
        track->changeFlags |= VostTrackElementsChanged;
        track->changeStart = 0;
        track->changeCount = 0;
    }
    return removed;
}

int vostTrack_move(VostTrackSt* track, int to, int from, int count, double timeOffset)
{
    const int w = track->writtenSize;
    // Both the source and the destination must end within the written elements, so a move does not
    // change the length of the track.
    count = std::min(count, w - to);
    count = std::min(count, w - from);
    if (count < 1)
        return 0;
    if (to < 0 || from < 0 || to == from)
        return count;
    vostTrackEdited(track);
    // Source elements outside the destination range are cleared afterwards.
    const int clearFirst = from < to ? from : std::max(from, to + count);
    // Moving 3 elements from 2 to 4 fills 4 to 6 and clears 2 and 3; from 4 to 2 it fills 2 to 4
    // and clears 5 and 6.
    const int clearEnd = from < to ? std::min(from + count, to) : from + count;
    if (track->mxData != nullptr)
    {
        const std::ptrdiff_t s = stride(track);
        std::memmove(track->mxData + to * s, track->mxData + from * s,
                     bytesOf(count * s, sizeof(float)));
        if (clearEnd > clearFirst)
            std::fill(track->mxData + clearFirst * s, track->mxData + clearEnd * s, 0.0f);
    }
    if (track->mxVarRows != nullptr)
    {
        std::memmove(track->mxVarRows + to, track->mxVarRows + from, bytesOf(count, sizeof(int)));
        if (clearEnd > clearFirst)
            std::fill(track->mxVarRows + clearFirst, track->mxVarRows + clearEnd, 0);
    }
    if (track->timeTags != nullptr)
    {
        double* tags = track->timeTags;
        // The neighbours just outside the destination bound the shifted tags. These values are
        // read before the move, since tags[from - 1] can lie in the destination and be
        // overwritten.
        const double low = to > 0 ? tags[to - 1] : -DBL_MAX;
        const double high = to + count < w ? tags[to + count] : DBL_MAX;
        const double sourceTag = from > 0 ? tags[from - 1] : 0.0;
        std::memmove(tags + to, tags + from, bytesOf(count, sizeof(double)));
        if (timeOffset != 0.0)
        {
            // Clamping keeps the order: with bounds 10 and 20, a tag of 18 moved by 5 becomes 20.
            for (int k = to; k < to + count; ++k)
                tags[k] = std::min(std::max(tags[k] + timeOffset, low), high);
            for (int k = clearFirst; k < clearEnd; ++k)
                tags[k] = sourceTag;
        }
    }
    if (track->nonNumItems != nullptr)
    {
        const int per = track->nonNumItemsPerElement;
        const VostNonNumUserTypeSt* type = userTypeOf(track);
        // A hook receives the whole move and nothing is cleared here afterwards; without one,
        // pointers are moved and the vacated slots emptied.
        if (type != nullptr && type->hooks.moveItems != nullptr)
            type->hooks.moveItems(track->nonNumUserData, track->nonNumItems, to * per, from * per,
                                  count * per);
        else
        {
            copyItemsRaw(track, to * per, track, from * per, count * per);
            if (clearEnd > clearFirst)
                clearItemSlots(track, clearFirst, clearEnd - clearFirst);
        }
    }
    return count;
}

int vostTrack_setSize(VostTrackSt* track, int n)
{
    const int target = n < 0 ? 0 : std::min(n, track->maxSize);
    const int w = track->writtenSize;
    if (track->nonNumItems != nullptr && target != w)
    {
        const VostNonNumUserTypeSt* type = userTypeOf(track);
        if (type != nullptr && type->hooks.shiftItems != nullptr)
            type->hooks.shiftItems(track->nonNumUserData, track->nonNumItems,
                                   w * track->nonNumItemsPerElement,
                                   (target - w) * track->nonNumItemsPerElement);
        else
            clearItemSlots(track, std::min(target, w), std::abs(target - w));
    }
    if (target < w)
    {
        // No edit is reported for shrinking, because following copies can drop elements at the end
        // themselves.
        track->changeFlags |= VostTrackElementsRemoved;
        track->changeStart = target;
        track->changeCount = w - target;
    }
    else
    {
        // Growing exposes slots whose matrix values, row counts and tags are not touched here, so
        // copies cannot rely on what they hold for them.
        if (target > w)
            vostTrackEdited(track);
        track->changeFlags |= VostTrackElementsAppended;
        track->changeStart = w;
        track->changeCount = target - w;
    }
    track->writtenSize = target;
    track->size = target;
    // Labels can go out of date when elements disappear; growing leaves the table alone.
    if (target < w && track->labelTableEnabled != 0)
        vostTrackRebuildLabelTable(track);
    return target;
}

int vostTrack_clear(VostTrackSt* track)
{
    const int w = track->writtenSize;
    if (track->nonNumItems != nullptr && w > 0)
    {
        const VostNonNumUserTypeSt* type = userTypeOf(track);
        if (type != nullptr && type->hooks.shiftItems != nullptr)
            type->hooks.shiftItems(track->nonNumUserData, track->nonNumItems,
                                   w * track->nonNumItemsPerElement,
                                   -w * track->nonNumItemsPerElement);
        else
            clearItemSlots(track, 0, w);
    }
    // Like shrinking, this counts as dropping from the end, so no edit is reported. Matrix values
    // stay in memory, and a later append blanks the slots it takes.
    track->changeFlags |= VostTrackElementsRemoved;
    track->changeStart = 0;
    track->changeCount = w;
    track->writtenSize = 0;
    track->size = 0;
    if (track->labelTableEnabled != 0)
        vostHash_clear(&track->labelTable);
    return w;
}

int vostTrack_rewrite(VostTrackSt* track, int n)
{
    // Time tags, row counts and items of the old elements mean nothing for
    // the new ones: such tracks are emptied and grown as usual.
    if (track->timeTags != nullptr || track->mxVarRows != nullptr || track->nonNumItems != nullptr)
    {
        vostTrack_clear(track);
        return vostTrack_append(track, n);
    }
    n = std::min(std::max(n, 0), track->maxSize);
    const int w = track->writtenSize;
    // Slots that were already written keep their old values for the caller to overwrite; just the
    // ones beyond them are zeroed. From 100 to 120 elements, 100 to 119 are cleared.
    if (n > w && track->mxData != nullptr)
        std::fill(track->mxData + w * stride(track), track->mxData + n * stride(track), 0.0f);
    // Elements are replaced in place, which a following copy could not notice from the sizes.
    vostTrackEdited(track);
    track->changeFlags |= VostTrackElementsRemoved;
    if (n > 0)
        track->changeFlags |= VostTrackElementsAppended;
    // The appended range, or the removed one when nothing follows it.
    track->changeStart = 0;
    track->changeCount = n > 0 ? n : w;
    // As after emptying and appending, the elements are written but not yet visible to lookups.
    track->size = 0;
    track->writtenSize = n;
    return n;
}

void vostTrack_setTimeTag(VostTrackSt* track, int i, double time)
{
    if (track->timeTags == nullptr || i < 0 || i >= track->maxSize)
        return;
    if (i > 0)
        time = std::max(time, track->timeTags[i - 1]);
    if (i < track->size - 1)
        time = std::min(time, track->timeTags[i + 1]);
    // sampleOffset is the end time here; a tag beyond it makes that end invalid, so it is reset to
    // 0.
    if (time > track->sampleOffset)
        track->sampleOffset = 0.0;
    track->timeTags[i] = time;
}

int vostTrack_setSegment(VostTrackSt* track, int at, int count, const VostTrackSt* source,
                         double timeOffset)
{
    // Tracks of different kinds leave the destination untouched, yet count is returned as given.
    if (source == nullptr || vostTrack_checkKind(track, source) == 0)
        return count;
    if (source->timeTags != nullptr)
    {
        // An element tagged exactly 0 is copied too, also when it is the last.
        const int size = source->size;
        const double* tags = source->timeTags;
        // Copying starts at the first element not before time 0: tags -20, -10, 0, 10 give start
        // 2.
        const int start = static_cast<int>(std::lower_bound(tags, tags + size, 0.0) - tags);
        count = std::min(count, size - start);
        if (count < 1)
            return 0;
        vostTrackCopySegment(track, at, source, start, count, timeOffset);
        return count;
    }
    if (count < 1)
        return 0;
    const double s0 =
        std::floor((-source->sampleOffset - timeOffset) * source->sampleRate / 1000.0 + 0.5);
    // Bounded before the conversion, because casting a double outside the integer's range is
    // undefined; NaN starts at 0.
    long long s = std::isnan(s0) ? 0 : static_cast<long long>(std::min(std::max(s0, -1e15), 1e15));
    if (s < 0)
    {
        // The part before the source begins is blanked. With s = -3 and count 8, three blanks are
        // written and 5 elements are copied from index 0.
        const int blanks = static_cast<int>(std::min<long long>(-s, count));
        blankSegment(track, at, blanks);
        vostTrackEdited(track);
        at += blanks;
        count -= blanks;
        s = 0;
    }
    if (source->size < s + count)
    {
        // The part after the source ends is blanked too: 4 available of 6 wanted leaves 2 blanks
        // behind them. The returned count covers the copied elements, not the blanks.
        const int available = static_cast<int>(std::max<long long>(source->size - s, 0));
        blankSegment(track, at + available, count - available);
        vostTrackEdited(track);
        count = available;
    }
    if (count > 0)
        vostTrackCopySegment(track, at, source, static_cast<int>(s), count, 0.0);
    return count;
}

// ---- matrix access

float* vostTrack_setMatrixElement(VostTrackSt* track, int i, int row, int col, float value)
{
    if (track->mxData == nullptr)
        return nullptr;
    // Row by row within an element: for 3 by 4 matrices, i = 2, row 1, column 3 is 24 + 4 + 3 =
    // 31. The indices are not checked, so the caller must keep them in range.
    float* cell = track->mxData + i * stride(track) + row * track->mxCols + col;
    *cell = value;
    return cell;
}

float vostTrack_getMatrixElement(const VostTrackSt* track, int i, int row, int col)
{
    // Unlike the setter it does not test for missing matrix data, so the track must have some.
    return track->mxData[i * stride(track) + row * track->mxCols + col];
}

int* vostTrack_assureMatrixRows(VostTrackSt* track, int i, int rows, int clear)
{
    if (track->mxVarRows == nullptr)
        return nullptr;
    const int old = track->mxVarRows[i];
    // The count is raised but not lowered, so asking for fewer rows than present changes nothing.
    // The caller keeps rows within mxRows.
    if (old < rows)
    {
        // The rows being added may hold old values; a caller about to write them can skip the
        // clearing.
        if (clear != 0)
        {
            float* element = track->mxData + i * stride(track);
            std::fill(element + old * track->mxCols, element + rows * track->mxCols, 0.0f);
        }
        track->mxVarRows[i] = rows;
    }
    // Returns the row counts of the whole track, not the one for element i.
    return track->mxVarRows;
}

void _vostTrack_allocMatrixVarRows(VostTrackSt* track)
{
    if (track->mxVarRows != nullptr || track->maxSize <= 0)
        return;
    // Made as large as the other vectors, head reserve included.
    auto* rows = static_cast<int*>(vostMem_calloc(static_cast<std::size_t>(track->headReserve) +
                                                      static_cast<std::size_t>(track->maxSize),
                                                  sizeof(int)));
    // On failure the track stays without row counts, which can be seen from mxVarRows still being
    // null.
    if (rows == nullptr)
        return;
    // The pointer starts headRoom slots into the block, like the other vectors; moving the starts
    // and freeing the block both count on that distance.
    rows += track->headRoom;
    // Existing elements were made with full matrices, so they begin with the full row count.
    std::fill(rows, rows + track->maxSize, track->mxRows);
    track->mxVarRows = rows;
}
