// OvuContainer's SDIF and container-file operations, kept with the SDIF code
// so that the track data library does not depend on it.

#include "sdif/sdif_container.h"
#include "trackdata/owners/ovu_container.h"

namespace
{
// Chooses the import call in loadInto and how a negative buffer index is treated there.
enum class FileKind
{
    Sdif,
    Vost
};

// Expects the caller to hold the exclusive lock. Returns 0 or InvalidFile and sets bufferOut and
// trackOut only on success. With 3 buffers, index 3 appends one for both kinds, while -1 appends
// one for Sdif and is passed on unchanged for Vost. The selection is used only for Sdif, insert
// only for Vost.
int loadInto(VostContainerSt* container, FileKind kind, const char* path, int buffer, const char* trackName,
             const char* selection, bool insert, int* bufferOut, int* trackOut)
{
    // A new buffer named after the file; removed again when the load fails.
    const bool appendBuffer =
        kind == FileKind::Sdif ? buffer < 0 || buffer >= container->numBuffers : buffer >= container->numBuffers;
    // Stays -1 when an existing buffer is the target, so that a failed load does not remove it.
    int appended = -1;
    if (appendBuffer)
    {
        appended = vostContainer_appendBuffer(container, ovuBufferNameOfPath(path));
        if (appended < 0)
            return OvuContainer::InvalidFile;
        buffer = appended;
    }
    const int trackIndex = trackName != nullptr ? vostContainer_getTrackIndexByName(container, vostSymId(trackName)) : -1;
    VostTrackDescriptionSt description;
    vostTrackDescription_init(&description);
    description.trackName = vostSymId(kind == FileKind::Sdif ? "SDIF" : "Vost");
    const int result =
        kind == FileKind::Sdif
            ? vostContainer_importSDIF(container, buffer, trackIndex, path, selection, &description, 0)
            : vostContainer_import(container, buffer, trackIndex, path, &description, insert ? 1 : 0);
    // Done before the result is looked at, so success and failure both release the description.
    vostTrackDescription_deinit(&description);
    if (result != 0)
    {
        if (appended >= 0 && appended < container->numBuffers)
            vostContainer_removeBuffer(container, appended);
        return OvuContainer::InvalidFile;
    }
    *bufferOut = buffer;
    *trackOut = trackIndex;
    return 0;
}
} // namespace

// Listeners are called on success only, and after the unlock, so they do not run under the
// exclusive lock. They get the buffer actually used, which can differ from the argument when one
// was appended, and track -1 when no name was given.
int OvuContainer::loadSdifFile(const char* path, int buffer, const char* trackName, const char* selection)
{
    if (path == nullptr || container == nullptr)
        return GenericFileError;
    int b = -1, t = -1;
    vostContainer_lockExclusive(container);
    const int result = loadInto(container, FileKind::Sdif, path, buffer, trackName, selection, false, &b, &t);
    vostContainer_unlock(container);
    if (result == 0)
        vostContainer_callListeners(container, VostContainerChanged, b, t, 0, nullptr);
    return result;
}

// Keeps the same order of lock, load, unlock and notify as loadSdifFile.
int OvuContainer::loadVostFile(const char* path, int buffer, const char* trackName, bool insert)
{
    if (path == nullptr || container == nullptr)
        return GenericFileError;
    int b = -1, t = -1;
    vostContainer_lockExclusive(container);
    const int result = loadInto(container, FileKind::Vost, path, buffer, trackName, nullptr, insert, &b, &t);
    vostContainer_unlock(container);
    if (result == 0)
        vostContainer_callListeners(container, VostContainerChanged, b, t, 0, nullptr);
    return result;
}

// Holds the lock shared, where the loads need it exclusive to add data to the container.
int OvuContainer::exportSDIFile(const char* path, int buffer, int index)
{
    vostContainer_lockShared(container);
    const int result = vostContainer_exportSDIF(container, buffer, index, path);
    vostContainer_unlock(container);
    return result;
}

int OvuContainer::exportFile(const char* path, int buffer, int index)
{
    vostContainer_lockShared(container);
    const int result = vostContainer_export(container, buffer, index, path);
    vostContainer_unlock(container);
    return result;
}
