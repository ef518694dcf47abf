/*
 * Creates, copies and frees tracks, keeps their listener lists, and holds the registry of
 * non-numeric user types. Creation goes through vostTrackCreateWithRoom, which makes a bare record
 * and lets initVectors allocate what the kind calls for; deletion undoes both. Clones allocate a
 * track of the wanted kind, copy elements, then call copySetup, in that order, since the label
 * table is set up for elements already in place. The global mutex guards the free list of listener
 * nodes and registration, while type lookups read without it. Reference counts and a track's own
 * lists have no lock here, so callers must keep threads apart.
 */
#include "trackdata/core/vost_track.h"

#include "trackdata/core/vost_memory.h"
#include "trackdata/core/vost_track_internal.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// Slots are written once under the global mutex, then published by the count.
VostNonNumUserTypeSt nonNumUserTypes[256];
// Starts at 1 because slot 0 stays unused: ids are 256 plus the slot, so the first registered type
// gets 257.
std::atomic<int> numNonNumUserTypes{1};

// Nodes dropped by tracks, kept for reuse by any track; guarded by the global mutex.
VostTrackListenerSt* listenersFreeList = nullptr;

// Serials of the tracks made so far: copies tell tracks apart by them, also
// one made where a freed one lay.
std::atomic<unsigned long long> madeTracks{0};

// Goes by the item vector rather than the type field, so a track that holds no items gives a clone
// without an item vector.
int packedTypeOf(const VostTrackSt* track)
{
    return track->nonNumItems != nullptr ? (track->nonNumType & 0xffff) : 0;
}

// Clears the items-per-element bits, so that initVectors settles on one item per element.
int packedTypeWithoutItems(int nonNumType)
{
    return nonNumType & 0xffff;
}

// Leaves the record without vectors but keeps mxRows, mxCols and maxSize, which callers reset
// themselves if the record lives on.
void deinitVectors(VostTrackSt* track)
{
    // Null for plain and label tracks, which therefore run no hooks.
    if (const VostNonNumUserTypeSt* type = vostTrackUserType(track->nonNumType))
    {
        // Items go before the user data, because freeItems is handed that user data.
        if (type->hooks.freeItems != nullptr && track->nonNumItems != nullptr)
            type->hooks.freeItems(track->nonNumUserData, track->nonNumItems,
                                  track->nonNumItemsPerElement * track->maxSize);
        if (type->hooks.freeUserData != nullptr)
            type->hooks.freeUserData(track->nonNumUserData);
    }
    // Element 0 may lie behind free head slots, so the allocated address is worked out from the
    // entries per element. This needs the dimensions and headRoom still intact, hence the resets
    // come last.
    vostMem_free(vostTrackVectorBase(track, track->mxData,
                                     static_cast<std::ptrdiff_t>(track->mxRows) * track->mxCols));
    vostMem_free(vostTrackVectorBase(track, track->mxVarRows, 1));
    vostMem_free(vostTrackVectorBase(track, track->timeTags, 1));
    vostMem_free(vostTrackVectorBase(track, track->nonNumItems, vostTrackItemWidth(track)));
    track->mxData = nullptr;
    track->mxVarRows = nullptr;
    track->timeTags = nullptr;
    track->nonNumItems = nullptr;
    track->nonNumUserData = nullptr;
    track->headRoom = 0;
    track->headReserve = 0;
    track->ownsVectors = 0;
}

// Allocates the vectors a kind needs and returns the capacity, or VostFailed with everything taken
// back. A kind without vectors gets capacity 0; any other gets at least minimumRoom elements.
int initVectors(VostTrackSt* track, int maxSize, int mxRows, int mxCols, int nonNumType,
                int timeTagged, int varRows, int minimumRoom)
{
    const bool anyVector = mxRows > 0 || mxCols > 0 || nonNumType != 0 || timeTagged != 0;
    maxSize = anyVector ? std::max(maxSize, minimumRoom) : 0;
    const auto elements = static_cast<std::size_t>(maxSize);
    std::size_t bytes = 0;
    bool failed = false;

    if (mxRows > 0 && mxCols > 0)
    {
        // Despite its name, `bytes` counts entries here: 128 elements of 1 x 3 give 384 floats.
        // The INT32_MAX limit keeps every entry index within an int.
        failed = !vostMem_checkedSize(elements, static_cast<std::size_t>(mxRows),
                                      static_cast<std::size_t>(mxCols), &bytes) ||
                 bytes > static_cast<std::size_t>(INT32_MAX);
        if (!failed)
            track->mxData = static_cast<float*>(vostMem_calloc(bytes, sizeof(float)));
        failed = failed || track->mxData == nullptr;
        if (!failed)
        {
            track->mxRows = mxRows;
            track->mxCols = mxCols;
        }
        if (!failed && varRows != 0)
        {
            track->mxVarRows = static_cast<int*>(vostMem_calloc(elements, sizeof(int)));
            failed = track->mxVarRows == nullptr;
        }
    }
    if (!failed && timeTagged != 0)
    {
        track->timeTags = static_cast<double*>(vostMem_calloc(elements, sizeof(double)));
        failed = track->timeTags == nullptr;
    }
    if (!failed && nonNumType != 0)
    {
        // The argument 0x30101 gives 3 items per element and type 0x101, which is 257. Only the
        // type part is stored in the track.
        int perElement = (nonNumType >> 16) & 0x7fff;
        if (perElement == 0)
            perElement = 1;
        failed = !vostMem_checkedSize(elements, static_cast<std::size_t>(perElement), 1, &bytes) ||
                 bytes > static_cast<std::size_t>(INT32_MAX);
        if (!failed)
            track->nonNumItems = static_cast<void**>(vostMem_calloc(bytes, sizeof(void*)));
        failed = failed || track->nonNumItems == nullptr;
        if (!failed)
        {
            // These fields are set before the hooks run, since initUserData receives the track and
            // may read them.
            track->nonNumItemsPerElement = perElement;
            track->nonNumType = nonNumType & 0xffff;
            track->maxSize = maxSize;
            if (const VostNonNumUserTypeSt* type = vostTrackUserType(track->nonNumType))
            {
                if (type->hooks.initUserData != nullptr)
                    type->hooks.initUserData(&track->nonNumUserData, track);
                // Comes after initUserData, as it is passed the user data made there. Nothing can
                // fail after the hooks, so the failure path never has to undo them.
                if (type->hooks.initItems != nullptr)
                    type->hooks.initItems(track->nonNumUserData, track->nonNumItems,
                                          perElement * maxSize);
            }
        }
    }
    if (failed)
    {
        // With the type at 0, deinitVectors calls no free hooks for user data and items that were
        // never initialised.
        track->nonNumType = 0;
        deinitVectors(track);
        track->mxRows = 0;
        track->mxCols = 0;
        track->maxSize = 0;
        return VostFailed;
    }
    track->maxSize = maxSize;
    track->ownsVectors = 1;
    return maxSize;
}

// Element copy into a fresh clone.
void copyVectors(VostTrackSt* dest, const VostTrackSt* source, int limit)
{
    // The limit counts apart from the capacity, which may have been rounded up: cloning 200
    // elements with maxSize 10 allocates room for 128 but copies 10.
    int n = std::min(std::min(limit, source->size), dest->maxSize);
    if (n <= 0)
    {
        dest->size = 0;
        dest->writtenSize = 0;
        return;
    }
    if (dest->mxData != nullptr && source->mxData != nullptr)
    {
        const int dr = dest->mxRows, dc = dest->mxCols, sr = source->mxRows, sc = source->mxCols;
        if (dr == sr && dc == sc)
            std::memcpy(dest->mxData, source->mxData,
                        static_cast<std::size_t>(n) * static_cast<std::size_t>(dr * dc) *
                            sizeof(float));
        else
        {
            // Only the corner both shapes share is copied and the rest is zero. From 2 x 3 to 3 x
            // 2, the first two columns of two rows survive and the third row is zeros. Rows are
            // copied one by one because their strides differ.
            const int rows = std::min(dr, sr), cols = std::min(dc, sc);
            for (int i = 0; i < n; ++i)
            {
                float* d = dest->mxData + static_cast<std::ptrdiff_t>(i) * dr * dc;
                const float* s = source->mxData + static_cast<std::ptrdiff_t>(i) * sr * sc;
                std::fill(d, d + dr * dc, 0.0f);
                for (int r = 0; r < rows; ++r)
                    std::copy(s + r * sc, s + r * sc + cols, d + r * dc);
            }
        }
    }
    // Row counts are cut to what the new shape can hold; a source without counts has every element
    // use all rows.
    if (dest->mxVarRows != nullptr)
        for (int i = 0; i < n; ++i)
            dest->mxVarRows[i] = source->mxVarRows != nullptr
                                     ? std::min(source->mxVarRows[i], dest->mxRows)
                                     : dest->mxRows;
    // A source without tags gets them computed: period 10 and offset 5 give 5, 15, 25.
    if (dest->timeTags != nullptr)
        for (int i = 0; i < n; ++i)
            dest->timeTags[i] = source->timeTags != nullptr
                                    ? source->timeTags[i]
                                    : i * source->samplePeriod + source->sampleOffset;
    if (dest->nonNumItems != nullptr && dest->nonNumType != 0)
    {
        // The slots are prepared before the copy: the type's shiftItems hook is told of n items'
        // worth of room at position 0, or without a hook the slots are set to null.
        const VostNonNumUserTypeSt* type = vostTrackUserType(dest->nonNumType);
        if (type != nullptr && type->hooks.shiftItems != nullptr)
            type->hooks.shiftItems(dest->nonNumUserData, dest->nonNumItems, 0,
                                   n * dest->nonNumItemsPerElement);
        else
            std::fill(dest->nonNumItems, dest->nonNumItems + n * dest->nonNumItemsPerElement,
                      nullptr);
        vostTrackCopyItems(dest, 0, source, 0, n);
    }
    dest->size = n;
    dest->writtenSize = n;
}

// Copies all that is not elements: sampling, info, label table setting and user data.
void copySetup(VostTrackSt* dest, const VostTrackSt* source)
{
    const double endTime = vostTrackSetupEndTime(source);
    // The floor keeps the division below finite: a rate of 0 becomes the minimum, a period of
    // about 86,400,000 ms, one day.
    dest->sampleRate = std::max(source->sampleRate, vostTrackMinSampleRate);
    dest->samplePeriod = 1000.0 / dest->sampleRate;
    dest->changeFlags |= VostTrackSamplePropertiesChanged;
    // A tagged track keeps its end time in sampleOffset, so the field can't simply be copied
    // between kinds: tagged to untagged starts at 0.
    if (dest->timeTags != nullptr)
        dest->sampleOffset = endTime;
    else
        dest->sampleOffset = source->timeTags == nullptr ? source->sampleOffset : 0.0;
    vostHash_copy(&dest->info, &source->info);
    if (vostTrackIsLabel(dest) && dest->labelTableEnabled != source->labelTableEnabled)
    {
        dest->labelTableEnabled = source->labelTableEnabled;
        if (dest->labelTableEnabled != 0)
            vostTrackRebuildLabelTable(dest);
        else
            vostHash_clear(&dest->labelTable);
    }
    // User data is copied only between tracks of the same type, and by the type's own hook, since
    // its layout is known to the type alone.
    if (dest->nonNumType == source->nonNumType && source->nonNumUserData != nullptr)
        if (const VostNonNumUserTypeSt* type = vostTrackUserType(dest->nonNumType))
            if (type->hooks.copyUserData != nullptr)
                type->hooks.copyUserData(dest->nonNumUserData, source->nonNumUserData);
}

VostTrackSt* createOfKind(const VostTrackSt* source, int maxSize)
{
    return vostTrack_createEmpty(maxSize, source->mxData != nullptr ? source->mxRows : 0,
                                 source->mxData != nullptr ? source->mxCols : 0,
                                 packedTypeOf(source), source->timeTags != nullptr,
                                 source->mxVarRows != nullptr);
}

// Takes a whole chain, or null. The walk to its end happens before the lock, which then covers
// just the splice.
void pushFreeNodes(VostTrackListenerSt* first)
{
    if (first == nullptr)
        return;
    VostTrackListenerSt* last = first;
    while (last->next != nullptr)
        last = last->next;
    std::lock_guard<std::mutex> lock(vostGlobalMutex());
    last->next = listenersFreeList;
    listenersFreeList = first;
}

// First index whose tag is at or after `time` (binary search; tags ascend).
int firstTagAtOrAfter(const VostTrackSt* track, double time)
{
    // Among equal tags the first one counts; when every tag is earlier the result is `size`, one
    // past the last element.
    const double* begin = track->timeTags;
    return static_cast<int>(std::lower_bound(begin, begin + track->size, time) - begin);
}

// Among equal tags the last one counts, and -1 means that all tags are later. For tags 10, 20, 20,
// 30 and time 20 this gives 2, while firstTagAtOrAfter gives 1.
int lastTagAtOrBefore(const VostTrackSt* track, double time)
{
    const double* begin = track->timeTags;
    return static_cast<int>(std::upper_bound(begin, begin + track->size, time) - begin) - 1;
}
} // namespace

// Gives null for built-in and unregistered ids. The acquire load pairs with the release store in
// registration, so a slot below the count is seen fully written without taking the mutex; slots
// are not rewritten, so the pointer stays valid.
const VostNonNumUserTypeSt* vostTrackUserType(int nonNumType)
{
    if (nonNumType < 257)
        return nullptr;
    const int slot = nonNumType - 256;
    if (slot >= numNonNumUserTypes.load(std::memory_order_acquire))
        return nullptr;
    return &nonNumUserTypes[slot];
}

// Time of the last element, but for a tagged track never before sampleOffset. An empty untagged
// track ends one period before its offset: with period 10 and offset 0, at -10.
double vostTrackSetupEndTime(const VostTrackSt* track)
{
    if (track->timeTags != nullptr)
        return track->size > 0 ? std::max(track->sampleOffset, track->timeTags[track->size - 1])
                               : track->sampleOffset;
    return (track->size - 1) * track->samplePeriod + track->sampleOffset;
}

VostTrackSt* vostTrack_create()
{
    auto* track = static_cast<VostTrackSt*>(vostMem_calloc(1, sizeof(VostTrackSt)));
    if (track == nullptr)
        return nullptr;
    // The record is zeroed, so only fields whose start value is not 0 are set. The reference count
    // stays 0, and -1 is used for the indices because 0 would be a valid one.
    track->nonNumItemsPerElement = 1;
    track->sampleRate = 1000.0;
    track->samplePeriod = 1.0;
    track->bufferIndex = -1;
    track->trackIndex = -1;
    // Serials begin at 1, so 0 is never handed out. Relaxed order is enough, as only uniqueness
    // matters.
    track->serial = madeTracks.fetch_add(1, std::memory_order_relaxed) + 1;
    if (vostHash_init(&track->info, 1) == 0)
    {
        vostMem_free(track);
        return nullptr;
    }
    // Most tracks never keep a label table: its buckets come with its first label.
    vostHash_initEmpty(&track->labelTable, 2);
    return track;
}

// Gives any track with vectors room for at least 128 elements: a maxSize of 10 becomes 128, 1000
// stays.
VostTrackSt* vostTrack_createEmpty(int maxSize, int mxRows, int mxCols, int nonNumType,
                                   int timeTagged, int varRows)
{
    return vostTrackCreateWithRoom(maxSize, mxRows, mxCols, nonNumType, timeTagged, varRows, 128);
}

VostTrackSt* vostTrackCreateWithRoom(int maxSize, int mxRows, int mxCols, int nonNumType, int timeTagged,
                                     int varRows, int minimumRoom)
{
    VostTrackSt* track = vostTrack_create();
    if (track == nullptr)
        return nullptr;
    // At least one element is asked for, because an allocation of zero entries could return null
    // and pass for a failure.
    if (initVectors(track, maxSize, mxRows, mxCols, nonNumType, timeTagged, varRows, std::max(minimumRoom, 1)) < 0)
    {
        vostTrack_delete(track);
        return nullptr;
    }
    return track;
}

// Frees the track whatever its reference count; listeners are dropped without being called.
void vostTrack_delete(VostTrackSt* track)
{
    if (track == nullptr)
        return;
    pushFreeNodes(track->listeners);
    track->listeners = nullptr;
    deinitVectors(track);
    vostHash_deinit(&track->info);
    vostHash_deinit(&track->labelTable);
    vostMem_free(track);
}

void vostTrack_retain(VostTrackSt* track)
{
    if (track != nullptr)
        ++track->refCount;
}

// Deletes when the count falls to exactly 0. Tracks start at 0, so each release needs an earlier
// retain; a track never retained is freed with vostTrack_delete.
void vostTrack_release(VostTrackSt* track)
{
    if (track == nullptr)
        return;
    if (--track->refCount == 0)
        vostTrack_delete(track);
}

// The clone has its own serial and starts with no listeners, container or references.
VostTrackSt* vostTrack_clone(const VostTrackSt* source)
{
    if (source == nullptr)
        return nullptr;
    VostTrackSt* track = createOfKind(source, source->maxSize);
    if (track == nullptr)
        return nullptr;
    copyVectors(track, source, source->maxSize);
    copySetup(track, source);
    return track;
}

VostTrackSt* vostTrack_cloneModified(const VostTrackSt* source, int maxSize, int mxRows, int mxCols,
                                     int nonNumType, int timeTagged, int varRows)
{
    if (source == nullptr)
        return nullptr;
    VostTrackSt* track = vostTrack_createEmpty(
        maxSize, mxRows, mxCols, packedTypeWithoutItems(nonNumType), timeTagged, varRows);
    if (track == nullptr)
        return nullptr;
    copyVectors(track, source, maxSize);
    copySetup(track, source);
    return track;
}

VostTrackSt* vostTrack_cloneEmpty(const VostTrackSt* source)
{
    if (source == nullptr)
        return nullptr;
    VostTrackSt* track = createOfKind(source, source->maxSize);
    if (track == nullptr)
        return nullptr;
    copySetup(track, source);
    return track;
}

// -DBL_MAX as start means the track's start, DBL_MAX as duration means up to its end.
VostTrackSt* vostTrack_cloneSegment(const VostTrackSt* source, double startTime, double duration)
{
    if (source == nullptr)
        return nullptr;
    const double start = startTime == -DBL_MAX ? vostTrack_getStartTime(source) : startTime;
    const double stop = duration == DBL_MAX ? vostTrackSetupEndTime(source) : start + duration;
    const int size = source->size;
    int first = 0, last = -1;
    double timeOffset = 0.0;
    if (size > 0 && source->timeTags != nullptr)
    {
        // Both ends are inclusive. When no tag lies in the interval, `last` falls below `first`
        // and the clone is empty. The offset makes times count from the segment's start.
        first = firstTagAtOrAfter(source, start);
        last = lastTagAtOrBefore(source, stop);
        timeOffset = -start;
    }
    else if (size > 0)
    {
        const double rate = source->sampleRate;
        // Without tags, the range widens to the samples around the interval: at 100 Hz from offset
        // 0, start 25 and duration 30 give 2.5 and 5.5, hence elements 2 to 6. Values beyond the
        // track and NaN are sorted out before the casts, since converting them to int would be
        // undefined.
        const double x = (start - source->sampleOffset) * rate / 1000.0;
        if (start < source->sampleOffset || std::isnan(x))
            first = 0;
        else if (x >= size - 1)
            first = size - 1;
        else
            first = static_cast<int>(std::floor(x));
        const double y = std::ceil((stop - source->sampleOffset) * rate / 1000.0);
        if (stop <= source->sampleOffset || std::isnan(y))
            last = 0;
        else if (y >= size)
            last = size - 1;
        else
            last = static_cast<int>(y);
    }
    const int count = last >= first ? last - first + 1 : 0;
    VostTrackSt* track = createOfKind(source, count);
    if (track == nullptr)
        return nullptr;
    if (count > 0)
        vostTrackCopySegment(track, 0, source, first, count, timeOffset);
    copySetup(track, source);
    return track;
}

// mxRows is left out on purpose of the comparison's result: tracks that differ only in their row
// maximum count as the same kind.
int vostTrack_checkKind(const VostTrackSt* a, const VostTrackSt* b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    return (a->mxData != nullptr) == (b->mxData != nullptr) &&
           (a->timeTags != nullptr) == (b->timeTags != nullptr) && a->nonNumType == b->nonNumType &&
           a->mxCols == b->mxCols && (a->mxVarRows != nullptr) == (b->mxVarRows != nullptr);
}

VostTrackListenerSt* vostTrack_addListener(VostTrackSt* track, void* object,
                                           VostTrackListenerCallback callback)
{
    if (track == nullptr)
        return nullptr;
    VostTrackListenerSt* node = nullptr;
    {
        // The lock covers the shared free list alone; allocation and the track's own list stay
        // outside it.
        std::lock_guard<std::mutex> lock(vostGlobalMutex());
        if (listenersFreeList != nullptr)
        {
            node = listenersFreeList;
            listenersFreeList = node->next;
        }
    }
    if (node == nullptr)
        node = static_cast<VostTrackListenerSt*>(vostMem_alloc(sizeof(VostTrackListenerSt)));
    if (node == nullptr)
        return nullptr;
    // A reused node still holds its old values, so every field is set. New nodes go to the head,
    // and an object added twice gets two nodes.
    node->object = object;
    node->callback = callback;
    node->next = track->listeners;
    track->listeners = node;
    return node;
}

void vostTrack_removeListener(VostTrackSt* track, void* object)
{
    if (track == nullptr)
        return;
    // The unlinked nodes go to the free list rather than to the allocator, and an empty chain is
    // accepted.
    pushFreeNodes(vostUnlinkListenerNodes(&track->listeners, object));
}

int vostTrack_containsListener(const VostTrackSt* track, void* object)
{
    if (track == nullptr)
        return 0;
    for (const VostTrackListenerSt* node = track->listeners; node != nullptr; node = node->next)
        if (node->object == object)
            return 1;
    return 0;
}

// Returns the new id, 257 for the first type and 511 for the last. Names are not checked for
// duplicates.
int vostNonNumUserType_register(const char* name, const void* hooks, int hooksSize)
{
    const char* symbol = vostSymId(name);
    std::lock_guard<std::mutex> lock(vostGlobalMutex());
    const int used = numNonNumUserTypes.load(std::memory_order_relaxed);
    // With all slots taken the answer is 256, an id for which vostTrackUserType gives null.
    if (used > 255)
        return 256;
    VostNonNumUserTypeSt& slot = nonNumUserTypes[used];
    std::memset(&slot, 0, sizeof slot);
    slot.name = symbol;
    // A shorter hook table leaves the remaining hooks null, which the callers here test for; a
    // longer one is cut.
    if (hooks != nullptr && hooksSize > 0)
        std::memcpy(&slot.hooks, hooks,
                    std::min(static_cast<std::size_t>(hooksSize), sizeof slot.hooks));
    // Must come after the slot is filled, since readers trust every slot below the count.
    numNonNumUserTypes.store(used + 1, std::memory_order_release);
    return 256 + used;
}

const char* vostNonNumUserType_getName(int id)
{
    if (id == 0)
        return vostSymId("none");
    if (id == 1)
        return vostSymId("label");
    const VostNonNumUserTypeSt* type = vostTrackUserType(id);
    return type != nullptr ? type->name : nullptr;
}

// Compares text, so the name need not be a symbol. The built-in names win over registered ones,
// and of two equal names the lower id is found.
int vostNonNumUserType_getId(const char* name)
{
    if (name == nullptr)
        return VostNotFound;
    if (std::strcmp(name, "none") == 0)
        return 0;
    if (std::strcmp(name, "label") == 0)
        return 1;
    const int used = numNonNumUserTypes.load(std::memory_order_acquire);
    for (int slot = 1; slot < used; ++slot)
        if (nonNumUserTypes[slot].name != nullptr &&
            std::strcmp(nonNumUserTypes[slot].name, name) == 0)
            return 256 + slot;
    return VostNotFound;
}
