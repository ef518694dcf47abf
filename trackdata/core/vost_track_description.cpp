/*
 * Keeps the wanted properties of a track together with a note of which of them have been asked
 * for. Unset values hold a sentinel (-1 or -DBL_MAX), and the getters turn that into a return
 * value of 0 while still marking the property as asked. vostTrack_createFromDescription reads the
 * fields directly, marks those it uses and builds a track from them. Afterwards
 * vostTrackDescription_check tells whether a property that was set has gone unread. A description
 * must pass through init before the other calls, since reset, copy and append work on the name
 * table and hash made there.
 */
#include "trackdata/core/vost_track_description.h"

#include "trackdata/core/vost_memory.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace
{
const int colNamesStep = 32;

// Leaves the info hash and the column names alone, so init and reset deal with those themselves.
// Clearing asked here makes a reused description start with nothing marked as read.
void unsetProperties(VostTrackDescriptionSt* desc)
{
    desc->maxSize = -1;
    desc->size = -1;
    desc->mxRows = -1;
    desc->mxCols = -1;
    desc->mxVarRows = -1;
    desc->nonNumType = -1;
    desc->timeTagged = -1;
    desc->sampleRate = -DBL_MAX;
    desc->sampleOffset = -DBL_MAX;
    desc->endTime = -DBL_MAX;
    desc->property12 = -1;
    desc->property13 = -1;
    desc->trackName = nullptr;
    std::memset(desc->asked, 0, sizeof desc->asked);
}

// True as soon as either dimension is positive: 0 rows by 5 columns counts as a matrix, while -1
// by -1 (both unset) does not.
bool hasMatrix(const VostTrackDescriptionSt* desc)
{
    return desc->mxRows > 0 || (desc->mxRows <= 0 && desc->mxCols > 0);
}

// Small matrix tracks are raised to 128 elements: 10 becomes 128 and 200 stays 200. Without a
// matrix the size passes through, so 0 stays 0.
int effectiveMaxSize(const VostTrackDescriptionSt* desc, int maxSize)
{
    return maxSize < 128 && hasMatrix(desc) ? 128 : maxSize;
}

void mark(VostTrackDescriptionSt* desc, int n)
{
    desc->asked[n] = 1;
}
} // namespace

int vostTrackDescription_init(VostTrackDescriptionSt* desc)
{
    unsetProperties(desc);
    desc->mxColNamesCount = 0;
    // A failed allocation is recorded as capacity 0, so the first append goes through its growth
    // branch instead of writing to a null table.
    desc->mxColNames = static_cast<const char**>(vostMem_calloc(colNamesStep, sizeof(const char*)));
    desc->mxColNamesCapacity = desc->mxColNames != nullptr ? colNamesStep : 0;
    return vostHash_init(&desc->info, 1);
}

void vostTrackDescription_reset(VostTrackDescriptionSt* desc)
{
    unsetProperties(desc);
    vostHash_clear(&desc->info);
    // The name table keeps its storage for reuse; just the pointers in it are dropped.
    if (desc->mxColNames != nullptr)
        std::fill(desc->mxColNames, desc->mxColNames + desc->mxColNamesCapacity, nullptr);
    desc->mxColNamesCount = 0;
}

void vostTrackDescription_deinit(VostTrackDescriptionSt* desc)
{
    // Frees the table but not the strings in it: names are stored as the pointers given, and their
    // owner must keep them alive while the description is in use.
    vostMem_free(desc->mxColNames);
    desc->mxColNames = nullptr;
    desc->mxColNamesCapacity = 0;
    desc->mxColNamesCount = 0;
    vostHash_deinit(&desc->info);
}

void vostTrackDescription_copy(VostTrackDescriptionSt* dest, const VostTrackDescriptionSt* source)
{
    // Without this check a self-copy would lose its column names, because the count is set to 0
    // before the source's names are walked.
    if (dest == source)
        return;
    dest->maxSize = source->maxSize;
    dest->size = source->size;
    dest->mxRows = source->mxRows;
    dest->mxCols = source->mxCols;
    dest->mxVarRows = source->mxVarRows;
    dest->nonNumType = source->nonNumType;
    dest->timeTagged = source->timeTagged;
    dest->sampleRate = source->sampleRate;
    dest->sampleOffset = source->sampleOffset;
    dest->endTime = source->endTime;
    dest->property12 = source->property12;
    dest->property13 = source->property13;
    dest->trackName = source->trackName;
    vostHash_copy(&dest->info, &source->info);
    dest->mxColNamesCount = 0;
    // Names go through append so that the destination's own table grows as needed. The strings
    // themselves are shared by both descriptions.
    for (int i = 0; i < source->mxColNamesCount; ++i)
        vostTrackDescription_appendMxColName(dest, source->mxColNames[i]);
    std::memcpy(dest->asked, source->asked, sizeof dest->asked);
}

int vostTrackDescription_appendMxColName(VostTrackDescriptionSt* desc, const char* name)
{
    if (desc->mxColNamesCount >= desc->mxColNamesCapacity)
    {
        // Grows by a fixed step: the 33rd name takes the table from 32 to 64 slots. Growth may
        // move the table, so a pointer obtained earlier from vostTrackDescription_getPtr must be
        // fetched again.
        const int capacity = desc->mxColNamesCapacity + colNamesStep;
        auto* grown = static_cast<const char**>(vostMem_realloc(
            desc->mxColNames, static_cast<std::size_t>(capacity) * sizeof(const char*)));
        // The names already stored stay; only this one is dropped.
        if (grown == nullptr)
            return 0;
        std::fill(grown + desc->mxColNamesCount, grown + capacity, nullptr);
        desc->mxColNames = grown;
        desc->mxColNamesCapacity = capacity;
    }
    desc->mxColNames[desc->mxColNamesCount] = name;
    // The result is the new number of names, which is why 0 can stand for failure.
    return ++desc->mxColNamesCount;
}

void vostTrackDescription_resetMxColNames(VostTrackDescriptionSt* desc)
{
    // Old pointers stay in the slots behind the count and are overwritten by later appends.
    desc->mxColNamesCount = 0;
}

int vostTrackDescription_getInt(VostTrackDescriptionSt* desc, int n, int* intOut)
{
    if (desc == nullptr)
        return 0;
    int value;
    switch (n)
    {
    case VostPropMaxSize:
        // An unset size stays unset even when a matrix is described; the minimum of 128 applies to
        // sizes that were given.
        value = desc->maxSize < 0 ? -1 : effectiveMaxSize(desc, desc->maxSize);
        break;
    case VostPropSize:
        value = desc->size;
        break;
    case VostPropMxRows:
        // One dimension alone describes a vector: 0 rows with 5 columns reads as 1 row, and
        // likewise for columns below.
        value = desc->mxRows == 0 && desc->mxCols > 0 ? 1 : desc->mxRows;
        break;
    case VostPropMxCols:
        value = desc->mxCols == 0 && desc->mxRows > 0 ? 1 : desc->mxCols;
        break;
    case VostPropMxVarRows:
        value = desc->mxVarRows;
        break;
    case VostPropTimeTagged:
        value = desc->timeTagged;
        break;
    case VostPropNonNumType:
        // Handled apart from the other integers because negative types other than -1 are valid
        // values here, which the shared test below would reject.
        mark(desc, n);
        if (desc->nonNumType == -1)
            return 0;
        *intOut = desc->nonNumType;
        return 1;
    case VostPropInt13:
        value = desc->property13;
        break;
    default:
        return 0;
    }
    // Marked before the value is tested, so asking for an unset property counts as asking.
    mark(desc, n);
    if (value < 0)
        return 0;
    *intOut = value;
    return 1;
}

int vostTrackDescription_getFloat(VostTrackDescriptionSt* desc, int n, double* doubleOut)
{
    if (desc == nullptr)
        return 0;
    double value;
    switch (n)
    {
    case VostPropSampleRate:
        value = desc->sampleRate;
        break;
    case VostPropSampleOffset:
        value = desc->sampleOffset;
        break;
    case VostPropEndTime:
        value = desc->endTime;
        break;
    default:
        return 0;
    }
    mark(desc, n);
    // Written as a negated comparison so that NaN is treated as unset too.
    if (!(value > -DBL_MAX))
        return 0;
    *doubleOut = value;
    return 1;
}

int vostTrackDescription_getPtr(VostTrackDescriptionSt* desc, int n, void** ptrOut)
{
    if (desc == nullptr)
        return 0;
    switch (n)
    {
    case VostPropInfo:
        // The address of the hash is handed out even when it is empty; the return value is its
        // entry count, so 0 then means no entries rather than no pointer.
        mark(desc, n);
        *ptrOut = &desc->info;
        return desc->info.count > 0 ? desc->info.count : 0;
    case VostPropTrackName:
        mark(desc, n);
        if (desc->trackName == nullptr)
            return 0;
        *ptrOut = const_cast<char*>(desc->trackName);
        return 1;
    case VostPropMxColNames:
        mark(desc, n);
        if (desc->mxColNamesCount <= 0)
            return 0;
        *ptrOut = static_cast<void*>(desc->mxColNames);
        return desc->mxColNamesCount;
    default:
        return 0;
    }
}

// Tells whether a property is set without marking it, which lets check call it freely. Info and
// column names give their counts, the others 0 or 1.
int vostTrackDescription_getSize(const VostTrackDescriptionSt* desc, int n)
{
    if (desc == nullptr)
        return 0;
    switch (n)
    {
    case VostPropMaxSize:
        return desc->maxSize >= 0;
    case VostPropSize:
        return desc->size >= 0;
    case VostPropMxRows:
        return desc->mxRows >= 0;
    case VostPropMxCols:
        return desc->mxCols >= 0;
    case VostPropMxVarRows:
        return desc->mxVarRows >= 0;
    case VostPropTimeTagged:
        return desc->timeTagged >= 0;
    case VostPropSampleRate:
        return desc->sampleRate > -DBL_MAX;
    case VostPropSampleOffset:
        return desc->sampleOffset > -DBL_MAX;
    case VostPropEndTime:
        return desc->endTime > -DBL_MAX;
    case VostPropNonNumType:
        return desc->nonNumType != -1;
    case VostPropInfo:
        return desc->info.count;
    case VostPropInt12:
        return desc->property12 > 0;
    case VostPropInt13:
        return desc->property13 >= 0;
    case VostPropTrackName:
        return desc->trackName != nullptr;
    case VostPropMxColNames:
        return desc->mxColNamesCount;
    default:
        return 0;
    }
}

int vostTrackDescription_check(const VostTrackDescriptionSt* desc, int n)
{
    // The range test also protects the index into asked.
    if (desc == nullptr || n < VostPropMaxSize || n > VostPropMxColNames)
        return 0;
    // Gives 1 when nothing was overlooked: the property was asked for or was not set. A 0 for a
    // valid number means a set value nobody has read.
    return desc->asked[n] != 0 || vostTrackDescription_getSize(desc, n) == 0 ? 1 : 0;
}

VostTrackSt* vostTrack_createFromDescription(VostTrackDescriptionSt* desc)
{
    if (desc == nullptr)
        return vostTrack_createEmpty(0, 1, 1, 0, 0, 0);
    // Marked before the track is made, so these count as asked even if creation fails. Track name
    // and column names are not used here and stay unmarked unless a getter reads them.
    for (int n : {VostPropMaxSize, VostPropMxRows, VostPropMxCols, VostPropMxVarRows,
                  VostPropTimeTagged, VostPropNonNumType})
        mark(desc, n);
    const int maxSize = effectiveMaxSize(desc, std::max(desc->maxSize, 0));
    // Unset dimensions become 1, and an explicit 0 becomes 1 when the other one is positive. So -1
    // by 5 and 0 by 5 both give 1 by 5, while 0 by 0 stays without a matrix.
    int rows = desc->mxRows < 0 ? 1 : desc->mxRows;
    if (desc->mxRows == 0 && desc->mxCols > 0)
        rows = 1;
    int cols = desc->mxCols < 0 ? 1 : desc->mxCols;
    if (desc->mxCols == 0 && desc->mxRows > 0)
        cols = 1;
    const int nonNumType = desc->nonNumType == -1 ? 0 : desc->nonNumType;
    const int timeTagged = desc->timeTagged < 0 ? 0 : desc->timeTagged;
    const int varRows = desc->mxVarRows < 0 ? 0 : desc->mxVarRows;
    VostTrackSt* track =
        vostTrack_createEmpty(maxSize, rows, cols, nonNumType, timeTagged, varRows);
    if (track == nullptr)
        return nullptr;
    mark(desc, VostPropSize);
    if (desc->size >= 0)
        vostTrack_setSize(track, desc->size);
    mark(desc, VostPropSampleRate);
    if (desc->sampleRate > -DBL_MAX)
        vostTrack_setSampleRate(track, desc->sampleRate);
    mark(desc, VostPropSampleOffset);
    // Offset and end time share one field of the track, so which of the two applies depends on
    // whether the track has time tags.
    if (desc->sampleOffset > -DBL_MAX && track->timeTags == nullptr)
        vostTrack_setSampleOffset(track, desc->sampleOffset);
    mark(desc, VostPropEndTime);
    if (desc->endTime > -DBL_MAX && track->timeTags != nullptr)
        vostTrack_setEndTime(track, desc->endTime);
    mark(desc, VostPropInfo);
    if (desc->info.count > 0 && vostHash_insertFromHash(&track->info, &desc->info) < 0)
    {
        // The half-filled track is not handed out when its info cannot be copied.
        vostTrack_delete(track);
        return nullptr;
    }
    // Setting the size above recorded a change range; a new track starts with an empty one.
    track->changeStart = 0;
    track->changeCount = 0;
    return track;
}
