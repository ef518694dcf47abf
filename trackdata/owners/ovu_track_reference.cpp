/*
 * Binds to one track of a container, by index or by name, and offers reading, editing and text
 * file access to it. Binding looks the track up under the container's lock, retains it and
 * registers for its changes, which trackCallback passes on to a linked list of listeners. Edits go
 * to the bound track and mostly end by reporting the change, at once or silently. Operations that
 * may put another track object in the same place, such as reshaping or importing text, look the
 * track up again afterwards. Without a track, edits do nothing and reads return neutral values.
 */
#include "trackdata/owners/ovu_track_reference.h"

#include "trackdata/core/vost_textfile.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// Keeps a large unsigned count from turning negative in the cast: 4294967295 gives INT_MAX, not
// -1.
int clampCount(unsigned count)
{
    return count > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

// Floats per element, so 3 rows of 4 columns give 12. The 0 for a track without matrix data makes
// copyValues and copyFrames skip their work.
int stride(const VostTrackSt* track)
{
    return track->mxData != nullptr ? track->mxRows * track->mxCols : 0;
}

// Checks against size, the committed length, while the insert and append methods find their place
// through writtenSize.
bool inRange(const VostTrackSt* track, int index)
{
    return track != nullptr && index >= 0 && index < track->size;
}
} // namespace

OvuTrackReference::OvuTrackReference()
    : container(nullptr), bufferIndex(-1), trackIndex(-1), trackName(nullptr), track(nullptr),
      listeners(nullptr)
{
}

// Negative indices are not stored, so the -1 of the unbound state remains. Without a container
// nothing is recorded at all.
OvuTrackReference::OvuTrackReference(OvuContainer* c, int buffer, int index) : OvuTrackReference()
{
    if (c == nullptr)
        return;
    container = c;
    if (buffer >= 0)
        bufferIndex = buffer;
    if (index >= 0)
        trackIndex = index;
    resolve();
}

OvuTrackReference::OvuTrackReference(OvuContainer* c, int buffer, const char* name)
    : OvuTrackReference()
{
    if (c == nullptr)
        return;
    container = c;
    if (buffer >= 0)
        bufferIndex = buffer;
    trackName = vostSymId(name);
    resolve();
}

// Delegating first gives the assignment a null track to start from; its release() would otherwise
// read an unset pointer.
OvuTrackReference::OvuTrackReference(const OvuTrackReference& other) : OvuTrackReference()
{
    *this = other;
}

OvuTrackReference& OvuTrackReference::operator=(const OvuTrackReference& other)
{
    if (this == &other)
        return *this;
    // Has to come before the fields are copied, because it resets the indices and the name when a
    // track is held.
    release();
    container = other.container;
    bufferIndex = other.bufferIndex;
    trackName = other.trackName;
    listeners = other.listeners;
    // A reference bound by index only keeps that index.
    trackIndex = trackName == nullptr ? other.trackIndex : -1;
    // The track pointer is not copied: the lookup makes this object retain the track and register
    // as a listener in its own right.
    if (container != nullptr)
        resolve();
    return *this;
}

OvuTrackReference::~OvuTrackReference()
{
    release();
}

// Needs a non-null container, which the callers check. A shared lock is enough, as the lookup
// changes this object and not the container's tracks.
void OvuTrackReference::resolve()
{
    VostContainerSt* c = vostContainer_lockShared(container->getVostContainer());
    updateReference(c);
    vostContainer_unlock(c);
}

// A null container or a negative index keeps the present value, so a call can change the buffer
// alone. If the lookup finds nothing, the track held before is let go and the result is false.
bool OvuTrackReference::refer(OvuContainer* c, int buffer, int index)
{
    if (c != nullptr)
        container = c;
    if (container == nullptr)
        return false;
    if (buffer >= 0)
        bufferIndex = buffer;
    if (index >= 0)
        trackIndex = index;
    resolve();
    return track != nullptr;
}

bool OvuTrackReference::refer(int buffer, int index)
{
    return container != nullptr && refer(nullptr, buffer, index);
}

bool OvuTrackReference::refer(OvuContainer* c, int buffer, const char* name)
{
    if (c != nullptr)
        container = c;
    if (container == nullptr)
        return false;
    if (buffer >= 0)
        bufferIndex = buffer;
    trackName = vostSymId(name);
    // Forces a lookup by the new name; updateReference would otherwise go on using the old index.
    trackIndex = -1;
    resolve();
    return track != nullptr;
}

bool OvuTrackReference::refer(int buffer, const char* name)
{
    return container != nullptr && refer(nullptr, buffer, name);
}

// Container and listeners are kept, so the reference can be bound again with refer(). Without a
// track nothing is reset, not even a name or index whose lookup failed.
void OvuTrackReference::release()
{
    if (track != nullptr)
    {
        // The listener goes first, while the reference still holds the track.
        vostTrack_removeListener(track, this);
        vostTrack_release(track);
        track = nullptr;
        bufferIndex = -1;
        trackIndex = -1;
        trackName = nullptr;
    }
}

// Callers hold the container's lock, shared or exclusive, so the index and the track found by it
// belong together.
void OvuTrackReference::updateReference(VostContainerSt* c)
{
    if (c == nullptr)
        return;
    // The name is consulted only while no index is known. The index found is stored, and later
    // calls go by it.
    if (trackIndex < 0 && trackName != nullptr)
        trackIndex = vostContainer_getTrackIndexByName(c, trackName);
    VostTrackSt* found = vostContainer_getTrackByIndex(c, bufferIndex, trackIndex);
    // Retaining and registering again for the same track would leave one hold too many, since
    // release() undoes just one.
    if (found == track)
        return;
    // The new track is taken before the old one is let go. Both steps are skipped for null, so
    // this also covers a first binding and a lost track.
    if (found != nullptr)
    {
        vostTrack_retain(found);
        vostTrack_addListener(found, this, &OvuTrackReference::trackCallback);
    }
    if (track != nullptr)
    {
        vostTrack_removeListener(track, this);
        vostTrack_release(track);
    }
    track = found;
}

// The changed range is dropped: listeners learn only which reference changed and must read the
// track themselves.
void OvuTrackReference::trackCallback(void* object, VostTrackSt*, int, int, int)
{
    static_cast<OvuTrackReference*>(object)->callListeners();
}

// The link is stored in the listener itself, so a listener can be in the list of only one
// reference at a time. Remove it from the old one before adding it to another.
void OvuTrackReference::addListener(OvuTrackReferenceListener* listener)
{
    if (listener == nullptr)
        return;
    // One link per listener: adding it again only moves it to the head.
    removeListener(listener);
    listener->reference = this;
    listener->next = listeners;
    listeners = listener;
}

void OvuTrackReference::removeListener(OvuTrackReferenceListener* listener)
{
    // Walks the links rather than the listeners, so the head needs no special case: removing B
    // from A, B, C makes A's link point to C. An unknown listener changes nothing.
    OvuTrackReferenceListener** link = &listeners;
    while (*link != nullptr)
    {
        if (*link == listener)
            *link = listener->next;
        else
            link = &(*link)->next;
    }
}

void OvuTrackReference::callListeners()
{
    OvuTrackReferenceListener* listener = listeners;
    while (listener != nullptr)
    {
        // Read before the call, because the listener may remove itself or be destroyed during it.
        OvuTrackReferenceListener* following = listener->next;
        listener->trackReferenceChanged(this);
        listener = following;
    }
}

// Ends an edit; the callers have checked that a track is bound. The silent flag is lifted again
// right after the quiet change, so it does not carry over to later edits.
void OvuTrackReference::commit(bool notify)
{
    if (notify)
    {
        vostTrack_changed(track);
        return;
    }
    // Silent commit, then the recorded change goes out with the size caught up.
    vostTrack_setSilent(track, 1);
    vostTrack_changed(track);
    vostTrack_setSilent(track, 0);
}

void OvuTrackReference::clear(bool clearInfo, bool notify)
{
    if (track == nullptr)
        return;
    vostTrack_clear(track);
    if (clearInfo)
        vostTrack_clearInfo(track);
    commit(notify);
}

int OvuTrackReference::setSize(int size, bool notify)
{
    if (track == nullptr)
        return 0;
    const int result = vostTrack_setSize(track, size);
    commit(notify);
    return result;
}

// Shared body of the three capacity and shape setters: which is 0 for the capacity, 1 for the
// matrix dimensions, and 2 for both. Arguments that do not belong to the chosen case are ignored.
// The result says that a track was bound, not what the container answered.
bool OvuTrackReference::reshape(int maxSize, int rows, int columns, bool notify, int which)
{
    if (track == nullptr || container == nullptr)
        return false;
    VostContainerSt* c = vostContainer_lockExclusive(container->getVostContainer());
    if (which == 0)
        vostContainer_setTrackMaxSize(c, bufferIndex, trackIndex, maxSize);
    else if (which == 1)
        vostContainer_setTrackMxDimensions(c, bufferIndex, trackIndex, rows, columns);
    else
        vostContainer_setTrackMaxSizeAndMxDimensions(c, bufferIndex, trackIndex, maxSize, rows,
                                                     columns);
    // Done under the same lock, so a track object that was exchanged by the call is picked up
    // before others can change the container.
    updateReference(c);
    vostContainer_unlock(c);
    // Called after unlocking, so listeners do not run under the exclusive lock.
    if (notify)
        vostContainer_callListeners(c, VostContainerChanged, bufferIndex, trackIndex, 0, nullptr);
    return true;
}

bool OvuTrackReference::setMaxSize(int maxSize, bool notify)
{
    return reshape(maxSize, 0, 0, notify, 0);
}

bool OvuTrackReference::setMxDimensions(int rows, int columns, bool notify)
{
    return reshape(0, rows, columns, notify, 1);
}

bool OvuTrackReference::setMaxSizeAndMxDimensions(int maxSize, int rows, int columns, bool notify)
{
    return reshape(maxSize, rows, columns, notify, 2);
}

void OvuTrackReference::setSampleRate(double rate, bool notify)
{
    if (track == nullptr)
        return;
    vostTrack_setSampleRate(track, rate);
    commit(notify);
}

void OvuTrackReference::setSamplePeriod(double period, bool notify)
{
    if (track == nullptr)
        return;
    vostTrack_setSamplePeriod(track, period);
    commit(notify);
}

void OvuTrackReference::setSampleOffset(double offset, bool notify)
{
    if (track == nullptr)
        return;
    vostTrack_setSampleOffset(track, offset);
    commit(notify);
}

void OvuTrackReference::setTrackInfo(const char* key, int value, bool notify)
{
    if (track == nullptr)
        return;
    const VostValSt v = vostIntVal(value);
    vostTrack_setInfo(track, vostSymId(key), &v);
    commit(notify);
}

void OvuTrackReference::setTrackInfo(const char* key, double value, bool notify)
{
    if (track == nullptr)
        return;
    // Stored in single precision, so large or fine values are rounded: 16777217 becomes 16777216.
    const VostValSt v = vostFloatVal(static_cast<float>(value));
    vostTrack_setInfo(track, vostSymId(key), &v);
    commit(notify);
}

void OvuTrackReference::setTrackInfo(const char* key, const char* text, bool notify)
{
    if (track == nullptr)
        return;
    const VostValSt v = vostSymbolVal(vostSymId(text));
    // A text that interns to null is passed as no value, not as a value holding a null symbol.
    vostTrack_setInfo(track, vostSymId(key), v.value.s != nullptr ? &v : nullptr);
    commit(notify);
}

void OvuTrackReference::setMxData(int index, const float* values, int count)
{
    if (!inRange(track, index) || track->mxData == nullptr || values == nullptr || count <= 0)
        return;
    // Floats from the element to the end of the track, in 64 bits so the product cannot overflow.
    // With 4 floats per element, size 10 and index 8 there is room for 8, and a count of 20 is cut
    // to that.
    const long long room = static_cast<long long>(stride(track)) * (track->size - index);
    const long long n = std::min<long long>(count, room);
    std::memcpy(track->mxData + static_cast<std::ptrdiff_t>(index) * stride(track), values,
                static_cast<std::size_t>(n) * sizeof(float));
    vostTrack_changedElements(track, index, static_cast<int>(n));
}

// Clears the committed elements only, not the spare capacity behind them, and reports no change
// itself.
void OvuTrackReference::zeroMxData()
{
    if (track == nullptr || track->mxData == nullptr || track->size <= 0)
        return;
    std::fill(track->mxData,
              track->mxData + static_cast<std::ptrdiff_t>(stride(track)) * track->size, 0.0f);
}

void OvuTrackReference::setMxVal(int index, int column, int row, float value)
{
    if (!inRange(track, index) || track->mxData == nullptr || column < 0 ||
        column >= track->mxCols || row < 0 || row >= track->mxRows)
        return;
    // Values lie row by row within an element. With 2 rows of 3 columns, index 4, row 1 and column
    // 2 give 4 * 6 + 1 * 3 + 2 = 29.
    track->mxData[static_cast<std::ptrdiff_t>(index) * stride(track) + row * track->mxCols +
                  column] = value;
    vostTrack_changedElements(track, index, 1);
}

// The time is stored as given. Unlike append(), this does not compare it with the neighbour, so
// keeping the tags in order is up to the caller.
void OvuTrackReference::setTimeTag(int index, double time)
{
    if (!inRange(track, index) || track->timeTags == nullptr)
        return;
    track->timeTags[index] = time;
    vostTrack_changedElements(track, index, 1);
}

void OvuTrackReference::setLabel(int index, const char* text)
{
    if (!inRange(track, index) || track->nonNumType != VostNonNumLabel)
        return;
    vostTrack_setLabel(track, index, vostSymId(text));
    vostTrack_changedElements(track, index, 1);
}

// Tells where inserted elements begin: an index outside the elements written before means the end.
// With 5 written, index 2 stays 2, while -1 and 9 both give 5.
int OvuTrackReference::elementPosition(int index, int writtenBefore) const
{
    return index < 0 || index >= writtenBefore ? writtenBefore : index;
}

// Fills one whole element, which must already exist. Surplus values are cut off and missing ones
// become 0, so nothing old remains: with 4 floats per element, 3 values are followed by one zero
// and 6 values lose two. Null values clear the element.
void OvuTrackReference::copyValues(int element, const float* values, unsigned count)
{
    const int n = stride(track);
    if (n <= 0)
        return;
    float* destination = track->mxData + static_cast<std::ptrdiff_t>(element) * n;
    const int copied = values != nullptr ? std::min(clampCount(count), n) : 0;
    if (copied > 0)
        std::memcpy(destination, values, static_cast<std::size_t>(copied) * sizeof(float));
    std::fill(destination + copied, destination + n, 0.0f);
}

// Frames that fill their elements exactly lie as one block, like the values.
void OvuTrackReference::copyFrames(int element, int count, const float* values, unsigned frameSize)
{
    const int n = stride(track);
    if (count <= 0 || n <= 0)
        return;
    if (values != nullptr && frameSize == static_cast<unsigned>(n))
    {
        std::memcpy(track->mxData + static_cast<std::ptrdiff_t>(element) * n, values,
                    static_cast<std::size_t>(count) * static_cast<std::size_t>(n) * sizeof(float));
        return;
    }
    // Source and destination advance by different steps. With frames of 2 values and elements of
    // 3, the second frame is read at offset 2, written at offset 3 and padded with one zero. Null
    // is passed on without adding an offset to it.
    for (int k = 0; k < count; ++k)
        copyValues(element + k,
                   values != nullptr ? values + static_cast<std::size_t>(k) * frameSize : nullptr,
                   frameSize);
}

int OvuTrackReference::insert(double time, const float* values, unsigned count, const char* label)
{
    if (track == nullptr)
        return 0;
    // The place right after the element current at that time; a result of -1 gives 0, the front.
    const int index = vostTrack_getCurrentIndex(track, -1, time) + 1;
    // Read before the insertion, which changes writtenSize; elementPosition needs the old value.
    const int before = track->writtenSize;
    if (vostTrack_insert(track, index, 1, 0.0) == 0)
        return 0;
    const int at = elementPosition(index, before);
    if (track->timeTags != nullptr)
        vostTrack_setTimeTag(track, at, time);
    copyValues(at, values, count);
    if (label != nullptr && track->nonNumType == VostNonNumLabel)
        vostTrack_setLabel(track, at, vostSymId(label));
    // Reported once, after time, values and label are in place, so listeners do not meet a
    // half-filled element.
    vostTrack_changed(track);
    return 1;
}

int OvuTrackReference::append(double time, const float* values, unsigned count, const char* label)
{
    if (track == nullptr || vostTrack_append(track, 1) == 0)
        return 0;
    // The append has already counted the new element, so it is the last one written.
    const int at = track->writtenSize - 1;
    if (track->timeTags != nullptr)
    {
        // Keeps the tags ascending: after a tag of 20, an element appended with time 15 is stored
        // with 20.
        if (at > 0 && time < track->timeTags[at - 1])
            time = track->timeTags[at - 1];
        vostTrack_setTimeTag(track, at, time);
    }
    copyValues(at, values, count);
    if (label != nullptr && track->nonNumType == VostNonNumLabel)
        vostTrack_setLabel(track, at, vostSymId(label));
    vostTrack_changed(track);
    return 1;
}

// Returns 1 once frames went in, however many, whereas appendSampledFrames returns their number.
int OvuTrackReference::insertSampledFrames(int index, const float* values, unsigned frameSize,
                                           unsigned count)
{
    if (track == nullptr)
        return 0;
    const int before = track->writtenSize;
    const int n = vostTrack_insert(track, index, clampCount(count), 0.0);
    if (n <= 0)
        return 0;
    // Copies n frames, the number the track reported as inserted, which need not be the count
    // asked for.
    copyFrames(elementPosition(index, before), n, values, frameSize);
    vostTrack_changed(track);
    return 1;
}

int OvuTrackReference::appendSampledFrames(const float* values, unsigned frameSize, unsigned count)
{
    if (track == nullptr)
        return 0;
    // The frames go to the end (index -1), so the old written size is the position of the first
    // one.
    const int at = track->writtenSize;
    const int n = vostTrack_insert(track, -1, clampCount(count), 0.0);
    copyFrames(at, n, values, frameSize);
    vostTrack_changed(track);
    return n;
}

int OvuTrackReference::appendSampledFrameRepeat(const float* values, unsigned frameSize,
                                                unsigned count)
{
    if (track == nullptr)
        return 0;
    const int at = track->writtenSize;
    const int n = vostTrack_insert(track, -1, clampCount(count), 0.0);
    // The source pointer stays put, so the same frame fills all n new elements.
    for (int k = 0; k < n; ++k)
        copyValues(at + k, values, frameSize);
    vostTrack_changed(track);
    return n;
}

int OvuTrackReference::rewriteSampledFrames(const float* values, unsigned frameSize,
                                            unsigned count)
{
    if (track == nullptr)
        return 0;
    // The frames are written from element 0 on, in place of what was there, and only as many as
    // the rewrite granted.
    const int n = vostTrack_rewrite(track, clampCount(count));
    copyFrames(0, n, values, frameSize);
    vostTrack_changed(track);
    return n;
}

// Keeps the newest frame first. With a limit of 3 and the frames a, b, c, pushing d drops c and
// leaves d, a, b. At most one frame is dropped per call, so a track already longer than the limit
// keeps its length.
int OvuTrackReference::pushSampledFrame(const float* values, unsigned frameSize, int limit)
{
    if (track == nullptr)
        return 0;
    // The removal only fills the change record; the insert's commit tells both.
    const bool full = track->size > 0 && track->size >= limit;
    if (full)
        vostTrack_remove(track, track->size - 1, 1, 0.0);
    const int inserted = vostTrack_insert(track, 0, 1, 0.0);
    if (inserted > 0)
        copyFrames(0, 1, values, frameSize);
    // A removal is reported even if the insertion after it failed, because the track has still
    // changed.
    if (inserted > 0 || full)
        vostTrack_changed(track);
    return inserted > 0 ? 1 : 0;
}

int OvuTrackReference::remove(unsigned index, unsigned count, bool notify)
{
    if (track == nullptr)
        return 0;
    const int result = vostTrack_remove(track, clampCount(index), clampCount(count), 0.0);
    commit(notify);
    return result;
}

void OvuTrackReference::changed()
{
    if (track != nullptr)
        vostTrack_changed(track);
}

void OvuTrackReference::enableLabelTable(bool enable)
{
    if (track != nullptr)
        vostTrack_enableLabelTable(track, enable ? 1 : 0);
}

int OvuTrackReference::getSize() const
{
    return track != nullptr ? track->size : 0;
}

int OvuTrackReference::getMaxSize() const
{
    return track != nullptr ? track->maxSize : 0;
}

int OvuTrackReference::getMxCols() const
{
    return track != nullptr ? track->mxCols : 0;
}

int OvuTrackReference::getMxRows() const
{
    return track != nullptr ? track->mxRows : 0;
}

double OvuTrackReference::getSampleRate() const
{
    return track != nullptr ? vostTrack_getSampleRate(track) : 0.0;
}

double OvuTrackReference::getSamplePeriod() const
{
    return track != nullptr ? vostTrack_getSamplePeriod(track) : 0.0;
}

double OvuTrackReference::getSampleOffset() const
{
    return track != nullptr ? vostTrack_getSampleOffset(track) : 0.0;
}

double OvuTrackReference::getEndTime() const
{
    return track != nullptr ? vostTrack_getEndTime(track) : 0.0;
}

// Points into the track's own storage, at the element's first value. Fetch it again after a change
// of capacity or shape or a new binding, as the storage may then be another.
float* OvuTrackReference::getMxData(int index) const
{
    if (!inRange(track, index) || track->mxData == nullptr)
        return nullptr;
    return track->mxData + static_cast<std::ptrdiff_t>(index) * stride(track);
}

double* OvuTrackReference::getTimeTags(int index) const
{
    if (!inRange(track, index) || track->timeTags == nullptr)
        return nullptr;
    return track->timeTags + index;
}

// Checks only that non-numeric items exist, not that they are labels; getLabel() does check the
// type.
void** OvuTrackReference::getLabels(int index) const
{
    if (!inRange(track, index) || track->nonNumItems == nullptr)
        return nullptr;
    return track->nonNumItems + index;
}

// Returns 0 for a position outside the track, which cannot be told from a stored 0.
float OvuTrackReference::getMxVal(int index, int column, int row) const
{
    if (!inRange(track, index) || track->mxData == nullptr || column < 0 ||
        column >= track->mxCols || row < 0 || row >= track->mxRows)
        return 0.0f;
    return track
        ->mxData[static_cast<std::ptrdiff_t>(index) * stride(track) + row * track->mxCols + column];
}

double OvuTrackReference::getTime(int index) const
{
    return track != nullptr ? vostTrack_getTime(track, index) : 0.0;
}

const char* OvuTrackReference::getLabel(int index) const
{
    if (!inRange(track, index) || track->nonNumType != VostNonNumLabel)
        return nullptr;
    return vostTrack_getNonNumericSymbol(track, index);
}

// The hint comes second here but before the time in the track function. insert() passes -1 for it.
int OvuTrackReference::getCurrentIndex(double time, int hint) const
{
    return track != nullptr ? vostTrack_getCurrentIndex(track, hint, time) : -1;
}

int OvuTrackReference::getNextIndex(double time, int hint) const
{
    return track != nullptr ? vostTrack_getNextIndex(track, hint, time) : -1;
}

int OvuTrackReference::getNearestIndex(double time, int hint) const
{
    return track != nullptr ? vostTrack_getNearestIndex(track, hint, time) : -1;
}

int OvuTrackReference::getIndexByLabel(const char* text) const
{
    return track != nullptr ? vostTrack_getIndexByLabel(track, vostSymId(text), nullptr) : -1;
}

// Any nonzero answer becomes 1. Without a track, *value is left untouched, so test the result
// before using it.
int OvuTrackReference::getTrackInfoInt(const char* key, int* value) const
{
    return track != nullptr && vostTrack_getInfoInt(track, vostSymId(key), value) != 0 ? 1 : 0;
}

int OvuTrackReference::getTrackInfoFloat(const char* key, double* value) const
{
    return track != nullptr && vostTrack_getInfoFloat(track, vostSymId(key), value) != 0 ? 1 : 0;
}

int OvuTrackReference::getTrackInfoString(const char* key, const char** text) const
{
    return track != nullptr && vostTrack_getInfoSymbol(track, vostSymId(key), text) != 0 ? 1 : 0;
}

// Translates the codes of the text import into OvuContainer::FileError values: -3 is looked up at
// position 6 and gives -4, CannotOpenFile. Codes outside the table pass unchanged.
int OvuTrackReference::mapReadResult(int code)
{
    static const int table[] = {-6, -2, -6, -6, -5, -5, -4, -3, -1}; // -9 .. -1
    return code >= -9 && code <= -1 ? table[code + 9] : code;
}

// Differs from the table for reading, so the two cannot be swapped: -5 gives GenericFileError here
// but InvalidFile there. The extra last entry keeps 0 as success.
int OvuTrackReference::mapWriteResult(int code)
{
    static const int table[] = {-6, -2, -6, -1, -1, -5, -4, -3, -1, 0}; // -9 .. 0
    return code >= -9 && code <= 0 ? table[code + 9] : code;
}

int OvuTrackReference::readTextFile(const char* path, double timeScale, int durationColumnOffset,
                                    bool append)
{
    if (track == nullptr)
        return 0;
    if (path == nullptr)
        return OvuContainer::InvalidPath;
    VostContainerSt* c = track->container;
    if (c == nullptr)
        return OvuContainer::GenericFileError;
    // Exclusive, because the import changes the track; the lookup afterwards needs only a shared
    // lock.
    vostContainer_lockExclusive(c);
    int result = vostContainer_importPlainText(
        c, bufferIndex, trackIndex, path, durationColumnOffset, nullptr, timeScale, append ? 1 : 0);
    vostContainer_unlock(c);
    // Results outside -9 to -1 are not errors. The import may have put another track object in
    // place, so the reference is looked up again before the label table is updated.
    if (result < -9 || result > -1)
    {
        vostContainer_lockShared(c);
        updateReference(c);
        vostContainer_unlock(c);
        // The lookup may have found nothing and left the reference without a track.
        if (track != nullptr)
            vostTrack_updateLabelTable(track);
    }
    else
        result = mapReadResult(result);
    // Also reached after a failed import, so the change is reported in that case too.
    if (track != nullptr)
        vostTrack_changed(track);
    return result;
}

int OvuTrackReference::writeTextFile(const char* path, double timeScale)
{
    return writeText(path, nullptr, timeScale, VostTextFileSixDigits);
}

int OvuTrackReference::writeTextStream(FILE* file, double timeScale, VostTextFileDigitsE digits)
{
    return writeText(nullptr, file, timeScale, digits);
}

// A stream takes precedence over a path. The digits setting reaches only the stream export; the
// export by path takes none.
int OvuTrackReference::writeText(const char* path, FILE* file, double timeScale,
                                 VostTextFileDigitsE digits)
{
    if (track == nullptr || track->container == nullptr)
        return OvuContainer::GenericFileError;
    // Exporting only reads the track, so other readers may share the lock.
    VostContainerSt* c = vostContainer_lockShared(track->container);
    const int result =
        file != nullptr
            ? vostContainer_exportPlainTextToStream(c, bufferIndex, trackIndex, file, timeScale, digits)
                        : vostContainer_exportPlainText(c, bufferIndex, trackIndex, path, timeScale);
    vostContainer_unlock(c);
    return mapWriteResult(result);
}
