/*
 * Wraps a container of buffers and tracks with locking, and passes its changes on to a linked list
 * of references. Methods that change the structure do so under the exclusive lock; several call
 * the container's listeners once it is released, and containerCallback, one of those, tells the
 * references unless muted. getTrack hands out retained tracks, which the caller gives back with
 * releaseTrack. Loading an audio file chooses a buffer, fills a new track and puts it in under one
 * exclusive lock. A reference joins the list when it is given a container and leaves it when it is
 * given another or destroyed.
 */
#include "trackdata/owners/ovu_container.h"

#include "trackdata/processing/ovu_lufa_proc.h"
#include "trackdata/core/vost_memory.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <cstring>

// At most 255 characters.
const char* ovuBufferNameOfPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    // Searched in the name only, so a dot in a folder does not cut it: /my.set/kick.01.wav gives
    // kick.01, and /my.set/kick gives kick.
    const char* dot = std::strrchr(name, '.');
    std::size_t length = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    char text[256];
    // Leaves room for the terminator; longer names are cut, not refused.
    length = std::min(length, sizeof text - 1);
    std::memcpy(text, name, length);
    text[length] = '\0';
    return vostSymId(text);
}

namespace
{
// Compares pointers, not text, so it holds only for a stored value that came from vostSymId as
// well.
bool infoSymbolIs(const VostTrackSt* track, const char* key, const char* expected)
{
    const char* value = nullptr;
    return vostTrack_getInfoSymbol(track, vostSymId(key), &value) != 0 && value != nullptr &&
           value == vostSymId(expected);
}
} // namespace

OvuContainer::OvuContainer()
    : container(vostContainer_new()), references(nullptr), muted(false), lufaThread(nullptr)
{
    if (container != nullptr)
        vostContainer_addListener(container, this, &OvuContainer::containerCallback);
}

OvuContainer::~OvuContainer()
{
    // The run writes into this container's track: it ends first.
    delete lufaThread;
    lufaThread = nullptr;
    if (container != nullptr)
    {
        // The listener goes before the container does, so that nothing told during the deletion
        // reaches this half-destroyed object.
        vostContainer_removeListener(container, this);
        vostContainer_delete(container);
    }
}

// The references get 0 whatever the container reported; the details of the change stop here.
// `muted` has been checked by then, so the call is forced.
void OvuContainer::containerCallback(void* object, VostContainerSt*, int, int,
                                     VostContainerListenerSubjectE, int, VostValSt*)
{
    auto* self = static_cast<OvuContainer*>(object);
    if (!self->muted)
        self->callListeners(0, true);
}

void OvuContainer::callListeners(WhatChanged what, bool force)
{
    if (muted && !force)
        return;
    OvuContainerReference* reference = references;
    while (reference != nullptr)
    {
        // Read before the call, so that a reference can take itself off the list from
        // containerChanged.
        OvuContainerReference* following = reference->next;
        reference->containerChanged(what);
        reference = following;
    }
}

// Puts the reference in front, so the latest one added is told first; adding one again moves it to
// the front.
void OvuContainer::addListener(OvuContainerReference* reference)
{
    if (reference == nullptr)
        return;
    // A reference sits in the list once: its one link cannot serve twice.
    removeListener(reference);
    reference->next = references;
    references = reference;
}

// Walks the links rather than the nodes, so the head needs no case of its own. A reference that is
// not in the list changes nothing.
void OvuContainer::removeListener(OvuContainerReference* reference)
{
    OvuContainerReference** link = &references;
    while (*link != nullptr)
    {
        if (*link == reference)
            *link = reference->next;
        else
            link = &(*link)->next;
    }
}

// Takes the shared lock and has to be paired with unlock. The methods that change the structure
// take the exclusive lock themselves, so they are not to be called in between.
VostContainerSt* OvuContainer::lock()
{
    return vostContainer_lockShared(container);
}

void OvuContainer::unlock()
{
    vostContainer_unlock(container);
}

void OvuContainer::clear()
{
    vostContainer_lockExclusive(container);
    vostContainer_clear(container);
    vostContainer_unlock(container);
}

int OvuContainer::insertBuffer(int index, const char* name)
{
    vostContainer_lockExclusive(container);
    const int result = vostContainer_insertBuffer(container, index, vostSymId(name));
    vostContainer_unlock(container);
    return result;
}

int OvuContainer::removeBuffer(int index)
{
    vostContainer_lockExclusive(container);
    // An index out of range comes back as the result with nothing removed; the listeners are
    // called all the same.
    int result = index;
    if (index >= 0 && index < container->numBuffers)
        result = vostContainer_removeBuffer(container, index);
    vostContainer_unlock(container);
    // Called after the unlock, so that a listener can take the lock itself. The indices -1 stand
    // in place of a particular buffer and track.
    vostContainer_callListeners(container, VostContainerChanged, -1, -1, 0, nullptr);
    return result;
}

int OvuContainer::removeBuffer(const char* name)
{
    vostContainer_lockExclusive(container);
    int result = vostContainer_getBufferIndexByName(container, vostSymId(name));
    // A name that is not found gives the lookup's negative answer as the result.
    if (result >= 0)
        result = vostContainer_removeBuffer(container, result);
    vostContainer_unlock(container);
    vostContainer_callListeners(container, VostContainerChanged, -1, -1, 0, nullptr);
    return result;
}

int OvuContainer::getNumBuffers() const
{
    return container->numBuffers;
}

int OvuContainer::getNumTracks() const
{
    return container->numTracks;
}

int OvuContainer::getTrackIndexByName(const char* name) const
{
    return name != nullptr ? vostContainer_getTrackIndexByName(container, vostSymId(name)) : -1;
}

int OvuContainer::insertTrack(const char* name, int maxSize, bool timeTagged, bool hasLabels,
                              int columns, int rows, const char** columnNames, bool varRows)
{
    // Created before the lock is taken, so that others do not wait for the allocation.
    VostTrackSt* track = vostTrack_createEmpty(maxSize, rows, columns, hasLabels ? 1 : 0,
                                               timeTagged ? 1 : 0, varRows ? 1 : 0);
    if (track == nullptr)
        return VostCannotCreate;
    vostContainer_lockExclusive(container);
    const int index = vostContainer_addTrack(container, 0, track, vostSymId(name));
    // The container did not take the track, so it is still owned here and has to be deleted.
    if (index < 0)
    {
        vostContainer_unlock(container);
        vostTrack_delete(track);
        return VostCannotCreate;
    }
    if (columns > 0 && columnNames != nullptr)
    {
        // The number of names is set before the names themselves; columnNames must hold at least
        // `columns` entries.
        vostContainer_setTrackNumMxColNames(container, index, columns);
        for (int c = 0; c < columns; ++c)
            vostContainer_setTrackMxColName(container, index, c, vostSymId(columnNames[c]));
    }
    vostContainer_unlock(container);
    vostContainer_callListeners(container, VostContainerChanged, -1, -1, 0, nullptr);
    return index;
}

VostTrackSt* OvuContainer::getTrack(int buffer, int index)
{
    vostContainer_lockShared(container);
    VostTrackSt* track = vostContainer_getTrackByIndex(container, buffer, index);
    // Retained while the lock is still held, so the track cannot be removed between the lookup and
    // the retain.
    if (track != nullptr)
        vostTrack_retain(track);
    vostContainer_unlock(container);
    return track;
}

VostTrackSt* OvuContainer::getTrack(int buffer, const char* name)
{
    return getTrack(buffer, getTrackIndexByName(name));
}

void OvuContainer::releaseTrack(VostTrackSt* track)
{
    if (track != nullptr)
        vostTrack_release(track);
}

// Releases the track that sits at this place now. After a move or replacement that may not be the
// one retained, so a caller who kept the pointer should give that back instead.
void OvuContainer::releaseTrack(int buffer, int index)
{
    releaseTrack(vostContainer_getTrackByIndex(container, buffer, index));
}

int OvuContainer::moveTrack(int from, int to)
{
    vostContainer_lockExclusive(container);
    // Stays -1 when either index is out of range; the listeners are called in that case too.
    int result = -1;
    if (from >= 0 && from < container->numTracks && to >= 0 && to < container->numTracks)
        result = vostContainer_moveTrack(container, from, to);
    vostContainer_unlock(container);
    vostContainer_callListeners(container, VostContainerChanged, -1, -1, 0, nullptr);
    return result;
}

int OvuContainer::removeTrack(int index)
{
    vostContainer_lockExclusive(container);
    int result = index;
    if (index >= 0 && index < container->numTracks)
        result = vostContainer_removeTrack(container, index);
    vostContainer_unlock(container);
    vostContainer_callListeners(container, VostContainerChanged, -1, -1, 0, nullptr);
    return result;
}

const char* OvuContainer::getTrackName(int index) const
{
    if (index < 0 || index >= container->numTracks)
        return nullptr;
    return vostContainer_getTrackName(container, index);
}

const char* OvuContainer::getBufferName(int index) const
{
    if (index < 0 || index >= container->numBuffers)
        return nullptr;
    return vostContainer_getBufferName(container, index);
}

// Takes no lock of its own, like the getters below; a caller who needs several answers to agree
// holds lock() around them. A missing buffer or track counts as size 0.
int OvuContainer::getTrackSize(int buffer, int index) const
{
    if (buffer < 0 || buffer >= container->numBuffers)
        return 0;
    const VostTrackSt* track = vostContainer_getTrackByIndex(container, buffer, index);
    return track != nullptr ? track->size : 0;
}

int OvuContainer::getTrackCapacity(int buffer, int index) const
{
    if (buffer < 0 || buffer >= container->numBuffers)
        return 0;
    const VostTrackSt* track = vostContainer_getTrackByIndex(container, buffer, index);
    return track != nullptr ? track->maxSize : 0;
}

double OvuContainer::getTrackEndTime(int buffer, int index) const
{
    if (buffer < 0 || buffer >= container->numBuffers)
        return 0.0;
    const VostTrackSt* track = vostContainer_getTrackByIndex(container, buffer, index);
    return track != nullptr ? vostTrack_getEndTime(track) : 0.0;
}

// Entries per element: 4 rows of 3 columns give 12, and a missing track gives 0.
int OvuContainer::getTrackMxSize(int buffer, int index) const
{
    const VostTrackSt* track = vostContainer_getTrackByIndex(container, buffer, index);
    return track != nullptr ? track->mxRows * track->mxCols : 0;
}

const char* OvuContainer::getTrackMxColName(int index, int column) const
{
    return vostContainer_getTrackMxColName(container, index, column);
}

const char* OvuContainer::getTrackFileName(int buffer, int index) const
{
    const VostTrackSt* track = vostContainer_getTrackByIndex(container, buffer, index);
    const char* name = nullptr;
    // loadAudioFile stores this entry; a track without it gives NULL.
    if (track == nullptr || vostTrack_getInfoSymbol(track, vostSymId("FileName"), &name) == 0)
        return nullptr;
    return name;
}

// Returns the first track of buffer 0 that meets every criterion given. A streamId of -1 or a NULL
// signature is no criterion, so with all three left open the first track present is returned. A
// track that lacks a property fails the test for it.
int OvuContainer::getTrackIndexBySdifSelection(int streamId, const char* frameSignature,
                                               const char* matrixSignature) const
{
    for (int t = 0; t < container->numTracks; ++t)
    {
        const VostTrackSt* track = vostContainer_getTrackByIndex(container, 0, t);
        if (track == nullptr)
            continue;
        if (streamId != -1)
        {
            int id = 0;
            if (vostTrack_getInfoInt(track, vostSymId("SDIF.StreamId"), &id) == 0 || id != streamId)
                continue;
        }
        if (frameSignature != nullptr &&
            !infoSymbolIs(track, "SDIF.FrameSignature", frameSignature))
            continue;
        if (matrixSignature != nullptr &&
            !infoSymbolIs(track, "SDIF.MatrixSignature", matrixSignature))
            continue;
        return t;
    }
    return VostNotFound;
}

int OvuContainer::loadAudioFile(OvuAudioFileLoader* loader, const char* path, int buffer,
                                const char* trackName)
{
    if (loader == nullptr)
        return CannotOpenFile;
    int frames = 0;
    int channels = 0;
    double rate = 1.0;
    if (!loader->openFile(path, &frames, &channels, &rate))
        return CannotOpenFile;

    // Held through the reading of the file, so that the buffer index chosen here still holds when
    // the track goes in.
    vostContainer_lockExclusive(container);
    const char* filePath = loader->getFilePath();
    const char* bufferName = ovuBufferNameOfPath(filePath);
    const int named = vostContainer_getBufferIndexByName(container, bufferName);
    // A buffer already named after the file wins over the index asked for. Otherwise, with tracks
    // present, a valid index is kept and any other becomes numBuffers: 7 with 3 buffers becomes 3,
    // which is appended below. Without tracks, buffer 0 is used.
    if (bufferName != nullptr && named >= 0)
        buffer = named;
    else if (container->numTracks > 0)
        buffer = buffer >= 0 && buffer < container->numBuffers ? buffer : container->numBuffers;
    else
        buffer = 0;

    // One element per frame, with the channels as rows of a single column; readFrames fills this
    // matrix directly.
    VostTrackSt* track = vostTrack_createEmpty(frames, channels, 1, 0, 0, 0);
    if (track == nullptr || track->mxData == nullptr)
    {
        vostTrack_delete(track);
        loader->closeFile();
        vostContainer_unlock(container);
        return FileSizeOutOfMemory;
    }
    vostTrack_setSampleRate(track, rate);
    const VostValSt fileName = vostSymbolVal(vostSymId(filePath));
    if (fileName.value.s != nullptr)
        vostTrack_setInfo(track, vostSymId("FileName"), &fileName);
    const int n = loader->readFrames(track->mxData, frames, channels);
    // The file is closed before the result is looked at, so that both outcomes leave it closed.
    loader->closeFile();
    if (n <= 0)
    {
        vostTrack_delete(track);
        vostContainer_unlock(container);
        return NoData;
    }
    // The loader may give fewer frames than it announced: 900 of 1000 make a size of 900, with a
    // capacity asked for 1000.
    vostTrack_setSize(track, std::min(n, frames));
    // Drops the record left by the setup, so that a later notification does not report it as a
    // change.
    vostTrack_changedSilently(track);

    // The new buffer gets no name yet; it is named only once the track is in.
    if (buffer >= container->numBuffers)
        buffer = vostContainer_appendBuffer(container, nullptr);
    const int namedTrack = getTrackIndexByName(trackName);
    int index;
    if (buffer < 0)
        index = -1;
    else if (namedTrack >= 0)
        index = vostContainer_replaceTrack(container, buffer, namedTrack, track, 0);
    else
        index = vostContainer_addTrack(container, buffer, track, vostSymId(trackName));
    // Also reached when no buffer could be appended; the track then still belongs to this
    // function.
    if (index < 0)
    {
        vostTrack_delete(track);
        vostContainer_unlock(container);
        return GenericFileError;
    }
    // Given only when no buffer has the name, so that lookups by name stay unambiguous.
    if (bufferName != nullptr && vostContainer_getBufferIndexByName(container, bufferName) < 0)
        vostContainer_setBufferName(container, buffer, bufferName);
    vostContainer_unlock(container);
    // Unlike the other methods, this one tells which buffer and track changed.
    vostContainer_callListeners(container, VostContainerChanged, buffer, index, 0, nullptr);
    return std::min(n, frames);
}

const char* OvuContainer::FileErrorStr(FileError code)
{
    return FileErrorStr(static_cast<int>(code));
}

// Takes the codes loadAudioFile returns in place of a frame count; any other number, a frame count
// included, gives the default text.
const char* OvuContainer::FileErrorStr(int code)
{
    switch (code)
    {
    case GenericFileError:
        return "Generic file error";
    case FileSizeOutOfMemory:
        return "File size out of memory";
    case InvalidPath:
        return "Invalid path";
    case CannotOpenFile:
        return "Cannot open file";
    case InvalidFile:
        return "Invalid file";
    case NoData:
        return "No data";
    case NoAudioTrack:
        return "No audio track";
    default:
        return "Unknown error";
    }
}

// Registers during construction of the base, so a call that comes before a derived class is built
// reaches the empty containerChanged below.
OvuContainerReference::OvuContainerReference(OvuContainer* c) : container(c), next(nullptr)
{
    if (container != nullptr)
        container->addListener(this);
}

// Calls into the container, which must therefore still exist; before an OvuContainer is deleted,
// its references have to be destroyed or given another container.
OvuContainerReference::~OvuContainerReference()
{
    if (container != nullptr)
        container->removeListener(this);
    container = nullptr;
}

// Does nothing, so a derived class overrides it only if it wants to hear of changes.
void OvuContainerReference::containerChanged(OvuContainer::WhatChanged) {}

void OvuContainerReference::setContainer(OvuContainer* c)
{
    // The old list is left first because the reference has a single `next`, which the new list
    // takes over. Setting the same container again moves the reference to the front of its list.
    if (container != nullptr)
        container->removeListener(this);
    container = c;
    if (container != nullptr)
        container->addListener(this);
}
