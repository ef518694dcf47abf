// Copies that follow a track: what changed since the last update, or the whole.
#include "trackdata/core/vost_track.h"

#include "trackdata/core/vost_memory.h"
#include "trackdata/core/vost_result.h"
#include "trackdata/core/vost_track_internal.h"

#include <algorithm>
#include <cstring>

namespace
{
// The four vectors in the copy's order: matrix data, row counts, time tags, items.
constexpr int Vectors = 4;
constexpr std::size_t entryBytes[Vectors] = {sizeof(float), sizeof(int), sizeof(double),
                                             sizeof(void*)};
// The most memory the system may hand over on one first write: a huge page
// (2 MB here) is zeroed whole then, a millisecond on a busy machine.
constexpr std::size_t HandedOverAtOnce = std::size_t{4} << 20;

struct TrackVectors
{
    const void* at[Vectors];
};

TrackVectors vectorsOf(const VostTrackSt& t)
{
    return {{t.mxData, t.mxVarRows, t.timeTags, t.nonNumItems}};
}

// Entries per element of a vector.
std::size_t widthOf(const VostTrackSt& t, int vector)
{
    if (vector == 0)
        return static_cast<std::size_t>(std::max(t.mxRows, 0)) *
               static_cast<std::size_t>(std::max(t.mxCols, 0));
    if (vector == 3)
        return static_cast<std::size_t>(std::max(t.nonNumItemsPerElement, 0));
    return 1;
}

std::size_t bytesOf(const VostTrackSt& t, int vector, int elements)
{
    return static_cast<std::size_t>(std::max(elements, 0)) * widthOf(t, vector) *
           entryBytes[vector];
}

char* slotOf(const VostTrackCopySt* copy, const VostTrackSt& layout, int vector, int element)
{
    return static_cast<char*>(copy->vectors[vector]) + bytesOf(layout, vector, element);
}

// A copy goes on from its last update when the source is the same track, of
// the same layout, and nothing but front inserts and drops at the end
// changed its elements since.
bool followsOn(const VostTrackCopySt* copy, const VostTrackSt* source)
{
    const VostTrackSt& last = copy->track;
    if (copy->source != source || source->serial == 0 || last.serial != source->serial ||
        source->ownsVectors == 0 || last.edits != source->edits ||
        last.maxSize != source->maxSize || last.mxRows != source->mxRows ||
        last.mxCols != source->mxCols ||
        last.nonNumItemsPerElement != source->nonNumItemsPerElement)
        return false;
    const TrackVectors a = vectorsOf(last), b = vectorsOf(*source);
    for (int k = 0; k < Vectors; ++k)
        if ((a.at[k] == nullptr) != (b.at[k] == nullptr))
            return false;
    return true;
}

// Storage for the source's layout with `reserve` free slots in front. A
// vector that must grow is allocated anew (what it held is dropped).
bool reserveFor(VostTrackCopySt* copy, const VostTrackSt* source, int reserve)
{
    const std::size_t elements =
        static_cast<std::size_t>(std::max(source->maxSize, 0)) + static_cast<std::size_t>(reserve);
    const TrackVectors from = vectorsOf(*source);
    for (int k = 0; k < Vectors; ++k)
    {
        std::size_t bytes = 0;
        if (from.at[k] == nullptr)
            continue;
        if (!vostMem_checkedSize(elements, widthOf(*source, k), entryBytes[k], &bytes))
            return false;
        const std::size_t entries = bytes / entryBytes[k];
        if (entries <= copy->entries[k])
            continue;
        vostMem_free(copy->vectors[k]);
        copy->vectors[k] = vostMem_alloc(bytes);
        copy->entries[k] = copy->vectors[k] != nullptr ? entries : 0;
        if (copy->vectors[k] == nullptr)
            return false;
    }
    copy->capacity = static_cast<int>(elements);
    return true;
}

// The source's elements [0, n) into the copy's slots from `room` on.
void copyElements(VostTrackCopySt* copy, const VostTrackSt* source, int n)
{
    const TrackVectors from = vectorsOf(*source);
    for (int k = 0; k < Vectors; ++k)
        if (from.at[k] != nullptr && n > 0)
            std::memcpy(slotOf(copy, *source, k, copy->room), from.at[k], bytesOf(*source, k, n));
}

// The copy's record reads its own vectors from `room` on (none when empty).
void pointAtRoom(VostTrackCopySt* copy, bool withElements)
{
    VostTrackSt& t = copy->track;
    const TrackVectors had = vectorsOf(t);
    void* at[Vectors] = {};
    for (int k = 0; k < Vectors; ++k)
        if (withElements && had.at[k] != nullptr)
            at[k] = slotOf(copy, t, k, copy->room);
    t.mxData = static_cast<float*>(at[0]);
    t.mxVarRows = static_cast<int*>(at[1]);
    t.timeTags = static_cast<double*>(at[2]);
    t.nonNumItems = static_cast<void**>(at[3]);
}

// Every field of the source, as it stands (a field added to the record is
// copied with the rest); then the copy's own vectors, and nothing through
// which the copy could free, grow or notify.
void takeRecord(VostTrackCopySt* copy, const VostTrackSt* source, bool withElements)
{
    std::memcpy(&copy->track, source, sizeof(VostTrackSt));
    VostTrackSt& t = copy->track;
    pointAtRoom(copy, withElements);
    if (!withElements)
        t.size = t.writtenSize = 0;
    t.headRoom = 0;
    t.headReserve = 0;
    t.ownsVectors = 0;
    t.listeners = nullptr;
    t.silent = 1;
    copy->source = withElements ? source : nullptr;
}
} // namespace

void vostTrackCopy_init(VostTrackCopySt* copy)
{
    std::memset(copy, 0, sizeof(VostTrackCopySt));
}

void vostTrackCopy_free(VostTrackCopySt* copy)
{
    for (void* vector : copy->vectors)
        vostMem_free(vector);
    vostTrackCopy_init(copy);
}

int vostTrackCopy_update(VostTrackCopySt* copy, const VostTrackSt* source)
{
    if (followsOn(copy, source))
    {
        // The elements inserted at the front since are new; the others moved
        // back by as many, and the end dropped what no longer fits.
        const unsigned inserted = static_cast<unsigned>(source->frontInserts) -
                                  static_cast<unsigned>(copy->track.frontInserts);
        const long long kept = copy->track.size;
        if (inserted <= static_cast<unsigned>(copy->room) && source->size <= kept + inserted)
        {
            copy->room -= static_cast<int>(inserted);
            copyElements(copy, source, std::min(static_cast<int>(inserted), source->size));
            takeRecord(copy, source, true);
            return 1;
        }
    }
    const int reserve = vostTrackHeadReserveFor(source->maxSize);
    if (!reserveFor(copy, source, reserve))
    {
        takeRecord(copy, source, false);
        return VostFailed;
    }
    copy->room = reserve;
    copy->touched = reserve;
    copy->roomMade = reserve;
    copyElements(copy, source, std::min(std::max(source->size, 0), source->maxSize));
    takeRecord(copy, source, true);
    return 0;
}

void vostTrackCopy_makeRoom(VostTrackCopySt* copy)
{
    const VostTrackSt& t = copy->track;
    if (copy->source == nullptr)
        return;
    const int reserve = vostTrackHeadReserveFor(t.maxSize);
    const int size = std::max(t.size, 0);
    const int inserted = std::max(copy->roomMade - copy->room, 0);
    const TrackVectors had = vectorsOf(t);
    if (copy->room < reserve / 2 && copy->capacity >= reserve + size)
    {
        for (int k = 0; k < Vectors; ++k)
            if (had.at[k] != nullptr)
                std::memmove(slotOf(copy, t, k, reserve), had.at[k], bytesOf(t, k, size));
        copy->room = reserve;
        pointAtRoom(copy, true);
    }
    // Far enough that the next updates meet no block of memory the system has
    // not handed over yet, whatever the block (huge pages are some megabytes).
    long long lead = std::max(2 * inserted, 64);
    for (int k = 0; k < Vectors; ++k)
        if (had.at[k] != nullptr && bytesOf(t, k, 1) > 0)
            lead = std::max<long long>(
                lead, static_cast<long long>((HandedOverAtOnce + bytesOf(t, k, 1) - 1) /
                                             bytesOf(t, k, 1)));
    const int ahead = static_cast<int>(std::max<long long>(copy->room - lead, 0));
    // Free slots only: inserts copied since room was last made lie in slots written ahead
    // then.
    const int freeEnd = std::min(copy->touched, copy->room);
    if (ahead < freeEnd)
    {
        for (int k = 0; k < Vectors; ++k)
            if (had.at[k] != nullptr)
                std::memset(slotOf(copy, t, k, ahead), 0, bytesOf(t, k, freeEnd - ahead));
        copy->touched = ahead;
    }
    copy->roomMade = copy->room;
}

int vostTrackCopy_takeWrites(VostTrackCopySt* copy, const float* data, int count, int front,
                             int size, int frontInserts, int edits)
{
    VostTrackSt& t = copy->track;
    const std::size_t width = widthOf(t, 0);
    if (copy->source == nullptr || t.mxData == nullptr || t.mxVarRows != nullptr ||
        t.timeTags != nullptr || t.nonNumItems != nullptr || width == 0 || count < 0 ||
        size < 0 || size > t.maxSize || (count > 0 && data == nullptr))
        return 0;
    if (front != 0)
    {
        // What stays moves back by the new ones and ends at the new size.
        if (count > size || size > t.size + count)
            return 0;
        if (count > copy->room)
        {
            // More new ones than free slots in front (a small track written whole at
            // once): what stays moves to the end of the storage, every free slot in front.
            const int kept = size - count;
            const int room = copy->capacity - kept;
            if (room < count)
                return 0;
            std::memmove(slotOf(copy, t, 0, room), t.mxData, bytesOf(t, 0, kept));
            copy->room = room;
            copy->roomMade = room;
            copy->touched = std::min(copy->touched, room - count);
        }
        copy->room -= count;
    }
    else if (count != size || static_cast<long long>(copy->room) + count > copy->capacity)
        return 0;
    pointAtRoom(copy, true);
    if (count > 0)
        std::memcpy(t.mxData, data, bytesOf(t, 0, count));
    t.size = size;
    t.writtenSize = size;
    t.frontInserts = frontInserts;
    t.edits = edits;
    return 1;
}
