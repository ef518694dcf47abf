/*
 * Tells a track's listeners what has changed, and reads and writes its info table, labels and
 * other non-numeric items. Info changes and flagged notifications add to a change record; a
 * notification hands its flags to the listeners, then brings size and writtenSize together. Before
 * the record is cleared, its flags decide whether `edits` goes up, which is how a copy following
 * the track learns to take the elements whole. Labels can also be found through a hash table from
 * label to index, which is rebuilt from the items and is not kept up by a notification.
 */
#include "trackdata/core/vost_track.h"

#include "trackdata/core/vost_track_internal.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// A notification tells of the writes since the last one. Inserts, removals
// and appends count for copies as they are made, and the information and
// sample properties are fields that copies take every time; any other record,
// or none, tells of elements written in place (through the vectors, a matrix
// element, a tag or a label), which copies take whole.
void countWritesInPlace(VostTrackSt* track)
{
    constexpr int counted = VostTrackElementsInserted | VostTrackElementsRemoved |
                            VostTrackElementsAppended | VostTrackInfoChanged |
                            VostTrackSamplePropertiesChanged;
    // A record of VostTrackElementsInserted alone leaves `edits` as it is; with
    // VostTrackElementsChanged added it goes up by one.
    if (track->changeFlags == 0 || (track->changeFlags & ~counted) != 0)
        vostTrackEdited(track);
}

// With size 10 and writtenSize 12, both become 12; taking the larger keeps a notification from
// shortening the track.
void bringCountsTogether(VostTrackSt* track)
{
    const int n = std::max(track->size, track->writtenSize);
    track->size = n;
    track->writtenSize = n;
}

// Calls the listeners when the track sits in a container and is not silent;
// true when any was called.
bool callListeners(VostTrackSt* track)
{
    if (track->silent != 0 || track->bufferIndex < 0 || track->trackIndex < 0 ||
        track->listeners == nullptr)
        return false;
    VostTrackListenerSt* node = track->listeners;
    while (node != nullptr)
    {
        // Read before the callback, which may unlink or free its own node.
        VostTrackListenerSt* next = node->next;
        if (node->callback != nullptr)
            node->callback(node->object, track, track->bufferIndex, track->trackIndex,
                           track->changeFlags);
        node = next;
    }
    return true;
}

const char* labelAt(const VostTrackSt* track, int i)
{
    // The index is widened before the multiplication, so the product is not bound to the int
    // range.
    return static_cast<const char*>(
        track->nonNumItems[static_cast<std::ptrdiff_t>(i) * track->nonNumItemsPerElement]);
}

bool emptyLabel(const char* label)
{
    return label == nullptr || label[0] == '\0';
}

} // namespace

void vostTrackClearChangeRecord(VostTrackSt* track)
{
    track->changeFlags = 0;
    track->changedInfo = nullptr;
    track->changeStart = 0;
    track->changeCount = 0;
}

// The sign of an entry tells whether its label is unique: nonnegative for a label met once,
// negative from the second occurrence on. Labels a, b, a give b the entry 1, and a first 0, then
// -2. NULL and empty labels get no entry, and elements past `size` are not looked at.
void vostTrackRebuildLabelTable(VostTrackSt* track)
{
    vostHash_clear(&track->labelTable);
    if (!vostTrackIsLabel(track))
        return;
    for (int i = 0; i < track->size; ++i)
    {
        const char* label = labelAt(track, i);
        if (emptyLabel(label))
            continue;
        const VostValSt key = vostSymbolVal(label);
        VostValSt found;
        if (vostHash_get(&track->labelTable, &key, &found) == 0)
        {
            const VostValSt value = vostIntVal(i);
            vostHash_insert(&track->labelTable, &key, &value);
        }
        else if (found.value.i >= 0)
        {
            const VostValSt value = vostIntVal(i == 0 ? INT_MIN : -i);
            vostHash_insert(&track->labelTable, &key, &value);
        }
    }
}

// ---- notification

int vostTrack_changed(VostTrackSt* track)
{
    const int oldSize = track->size;
    // Reads changeFlags, so it has to come before the record is cleared.
    countWritesInPlace(track);
    // A record that reached no listener, as on a silent track or one outside a container, is kept
    // and joins the next one. The counts are joined only afterwards, so callbacks can still see
    // them differ.
    if (callListeners(track))
        vostTrackClearChangeRecord(track);
    bringCountsTogether(track);
    return oldSize;
}

int vostTrack_changedWithFlag(VostTrackSt* track, int flags)
{
    track->changeFlags |= flags;
    return vostTrack_changed(track);
}

// Cuts the range to the track; it replaces an earlier range, while the flags add up. With size 10,
// start 8 and count 5 become 8 and 2, and start 12 and count 3 become 9 and 1. A negative start
// becomes 0 without shortening count.
int vostTrack_changedElements(VostTrackSt* track, int start, int count)
{
    const int size = track->size;
    if (start < 0)
        start = 0;
    else if (start > size)
        start = size > 0 ? size - 1 : 0;
    // Summed as long long because start + count can pass INT_MAX.
    if (static_cast<long long>(start) + count > size)
        count = size - start;
    track->changeFlags |= VostTrackElementsChanged;
    track->changeStart = start;
    track->changeCount = count;
    return vostTrack_changed(track);
}

// Settles writes without telling anyone: edits are still counted, but the record is dropped, so
// listeners do not hear of it later either.
int vostTrack_changedSilently(VostTrackSt* track)
{
    const int oldSize = track->size;
    countWritesInPlace(track);
    bringCountsTogether(track);
    vostTrackClearChangeRecord(track);
    return oldSize;
}

// Clears the flags alone; the changed key and range stay, and size and writtenSize are not joined.
void vostTrack_changedReset(VostTrackSt* track)
{
    countWritesInPlace(track);
    track->changeFlags = 0;
}

const char* vostTrack_getChangedInfo(const VostTrackSt* track)
{
    return track->changedInfo;
}

void vostTrack_setSilent(VostTrackSt* track, int silent)
{
    const bool wasSilent = track->silent != 0;
    track->silent = silent != 0;
    // Only lifting a silence that was set goes on, to send the gathered changes as one
    // notification. Unlike in vostTrack_changed, the record is then cleared even when no listener
    // was called.
    if (silent != 0 || !wasSilent)
        return;
    countWritesInPlace(track);
    callListeners(track);
    bringCountsTogether(track);
    vostTrackClearChangeRecord(track);
}

// ---- info

int vostTrack_setInfo(VostTrackSt* track, const char* key, const VostValSt* value)
{
    // The pointer is kept as given, here and in changedInfo, so the string must live at least
    // until the record is cleared.
    const VostValSt k = vostSymbolVal(key);
    const int result = value != nullptr ? vostHash_insert(&track->info, &k, value)
                                        : vostHash_remove(&track->info, &k);
    // Recorded whatever the result. Of several keys changed before a notification, changedInfo
    // names the last.
    track->changeFlags |= VostTrackInfoChanged;
    track->changedInfo = key;
    return result;
}

int vostTrack_setInfoAtIndex(VostTrackSt* track, int n, const char* key, const VostValSt* value)
{
    VostValSt k;
    if (vostHash_getByIndex(&track->info, n, &k, nullptr) == 0)
        return 0;
    // A NULL key keeps the entry's own key, which need not be a symbol; changedInfo is then NULL.
    if (key != nullptr)
        k = vostSymbolVal(key);
    int result;
    if (value != nullptr)
    {
        result = vostHash_setAtIndex(&track->info, n, &k, value);
        track->changedInfo = k.type == VostValSymbol ? k.value.s : nullptr;
    }
    else
    {
        result = vostHash_remove(&track->info, &k);
        track->changedInfo = nullptr;
    }
    track->changeFlags |= VostTrackInfoChanged;
    return result;
}

int vostTrack_getInfo(const VostTrackSt* track, const char* key, VostValSt* valueOut)
{
    const VostValSt k = vostSymbolVal(key);
    return vostHash_get(&track->info, &k, valueOut);
}

int vostTrack_getInfoAtIndex(const VostTrackSt* track, int n, const char** keyOut,
                             VostValSt* valueOut)
{
    return vostInfoEntryAt(&track->info, n, keyOut, valueOut);
}

int vostTrack_getInfoInt(const VostTrackSt* track, const char* key, int* intOut)
{
    VostValSt v;
    if (vostTrack_getInfo(track, key, &v) == 0)
        return 0;
    // A float 2.9 gives 2; a symbol gives 0 and leaves *intOut alone.
    return vostValToInt(v, intOut) ? 1 : 0;
}

int vostTrack_getInfoFloat(const VostTrackSt* track, const char* key, double* doubleOut)
{
    VostValSt v;
    if (vostTrack_getInfo(track, key, &v) == 0)
        return 0;
    return vostValToDouble(v, doubleOut) ? 1 : 0;
}

int vostTrack_getInfoSymbol(const VostTrackSt* track, const char* key, const char** symbolOut)
{
    VostValSt v;
    if (vostTrack_getInfo(track, key, &v) == 0 || v.type != VostValSymbol)
        return 0;
    *symbolOut = v.value.s;
    return 1;
}

// Like vostTrack_clearInfo, this leaves the change record alone; to have listeners told, pass
// VostTrackInfoChanged to vostTrack_changedWithFlag.
void vostTrack_copyInfo(VostTrackSt* destination, const VostTrackSt* source)
{
    vostHash_copy(&destination->info, &source->info);
}

void vostTrack_clearInfo(VostTrackSt* track)
{
    vostHash_clear(&track->info);
}

// ---- labels and non-numeric items

void vostTrack_setLabel(VostTrackSt* track, int i, const char* label)
{
    // The bound is writtenSize, so elements written but not yet announced can be labelled.
    if (!vostTrackIsLabel(track) || i < 0 || i >= track->writtenSize)
        return;
    track->nonNumItems[static_cast<std::ptrdiff_t>(i) * track->nonNumItemsPerElement] =
        const_cast<char*>(label);
    // Each call walks the whole track, up to size; a label set beyond that enters the table at a
    // later rebuild.
    if (track->labelTableEnabled != 0)
        vostTrackRebuildLabelTable(track);
}

int vostTrack_enableLabelTable(VostTrackSt* track, int enable)
{
    if (!vostTrackIsLabel(track))
        return enable != 0;
    // Asking for the state already set does not refresh the table; vostTrack_updateLabelTable
    // does.
    if ((track->labelTableEnabled != 0) != (enable != 0))
    {
        track->labelTableEnabled = enable != 0;
        if (enable != 0)
            vostTrackRebuildLabelTable(track);
        else
            vostHash_clear(&track->labelTable);
    }
    return enable != 0;
}

void vostTrack_updateLabelTable(VostTrackSt* track)
{
    if (track->labelTableEnabled != 0 && vostTrackIsLabel(track))
        vostTrackRebuildLabelTable(track);
}

int vostTrack_getIndexByLabel(const VostTrackSt* track, const char* label, int* uniqueOut)
{
    if (!vostTrackIsLabel(track) || emptyLabel(label) || track->labelTableEnabled == 0)
        return VostNotFound;
    const VostValSt key = vostSymbolVal(label);
    VostValSt found;
    if (vostHash_get(&track->labelTable, &key, &found) == 0)
        return VostNotFound;
    const int v = found.value.i;
    // Written only when the label is found: an entry 5 gives index 5 and unique 1, an entry -2
    // gives index 2 and unique 0.
    if (uniqueOut != nullptr)
        *uniqueOut = v >= 0 ? 1 : 0;
    if (v >= 0)
        return v;
    return v == INT_MIN ? 0 : -v;
}

const char* vostTrack_getNonNumericSymbol(const VostTrackSt* track, int i)
{
    if (track->size <= 0 || track->nonNumItems == nullptr)
        return nullptr;
    // With size 4, index 9 reads element 3 and index -1 reads element 0.
    i = std::min(std::max(i, 0), track->size - 1);
    if (vostTrackIsLabel(track))
        return labelAt(track, i);
    const VostNonNumUserTypeSt* type = vostTrackUserType(track->nonNumType);
    if (type == nullptr || type->hooks.itemToText == nullptr)
        return nullptr;
    // Zeroed so that a hook that writes nothing leaves an empty text.
    char buffer[256] = {};
    type->hooks.itemToText(
        track->nonNumUserData,
        track->nonNumItems[static_cast<std::ptrdiff_t>(i) * track->nonNumItemsPerElement], buffer,
        static_cast<int>(sizeof buffer));
    buffer[sizeof buffer - 1] = '\0';
    // The buffer ends with this call, so its text is handed out as a symbol.
    return vostSymId(buffer);
}

void vostTrack_setNonNumericSymbol(VostTrackSt* track, int i, const char* symbol)
{
    if (track->writtenSize <= 0 || track->nonNumItems == nullptr)
        return;
    i = std::min(std::max(i, 0), track->writtenSize - 1);
    if (vostTrackIsLabel(track))
    {
        vostTrack_setLabel(track, i, symbol);
        return;
    }
    const VostNonNumUserTypeSt* type = vostTrackUserType(track->nonNumType);
    // The hook gets the address of the slot, so it can put another item there.
    if (type != nullptr && type->hooks.itemFromText != nullptr)
        type->hooks.itemFromText(
            track->nonNumUserData,
            &track->nonNumItems[static_cast<std::ptrdiff_t>(i) * track->nonNumItemsPerElement],
            symbol);
}

// A user type needs both hooks, as text must go both ways; a label track counts even before it has
// items.
int vostTrack_hasNonNumericSymbol(const VostTrackSt* track)
{
    if (track->nonNumType == VostNonNumLabel)
        return 1;
    const VostNonNumUserTypeSt* type = vostTrackUserType(track->nonNumType);
    return type != nullptr && type->hooks.itemToText != nullptr &&
                   type->hooks.itemFromText != nullptr
               ? 1
               : 0;
}

void* vostTrack_getNonNumericUserData(const VostTrackSt* track)
{
    return track->nonNumUserData;
}

void vostTrack_sendNonNumericMessage(VostTrackSt* track, void* ignored, void* p1, int n, void* p2)
{
    (void)ignored;
    const VostNonNumUserTypeSt* type = vostTrackUserType(track->nonNumType);
    if (type != nullptr && type->hooks.message != nullptr)
        type->hooks.message(track->nonNumUserData, p1, n, p2);
}
