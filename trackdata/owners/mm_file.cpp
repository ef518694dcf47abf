/*
 * Turns names and dialog answers into full paths in the caller's buffer, and takes paths apart.
 * Absolute names are copied as they are; others go through the host's search path or its default
 * path, and a dialog's answer passes through answered and fullPathOf. A path found this way is
 * written by copyPath, whole or not at all, and refusals go through failed, which sets errno. The
 * functions at the end work on the text of a path alone.
 */
#include "trackdata/owners/mm_file.h"

#include <cerrno>
#include <cstring>

namespace
{
// NULL with errno set.
char* failed(int error)
{
    errno = error;
    return nullptr;
}

// Copies with a terminator, or refuses when the text does not fit.
char* copyPath(const char* text, char* buffer, long size)
{
    if (text == nullptr || buffer == nullptr || size <= 0)
        return failed(EINVAL);
    const std::size_t length = std::strlen(text);
    // Equality is refused too, because of the terminator: a size of 8 takes at most 7 characters.
    if (length >= static_cast<std::size_t>(size))
        return failed(ENAMETOOLONG);
    std::memcpy(buffer, text, length + 1);
    return buffer;
}

// What a path function of the host answered, as errno.
int errorOf(short result, int otherwise)
{
    return result == HOST_PATH_TOO_LONG ? ENAMETOOLONG : otherwise;
}

// The dialogs' answer as a full path in the caller's buffer.
char* fullPathOf(short pathId, const char* fileName, char* buffer, long size)
{
    char full[HOST_PATH_CHARS];
    full[0] = '\0';
    const short result = path_topotentialname(pathId, fileName, full, 0);
    if (result != 0)
    {
        // The name chosen stands for the path in a refusal.
        copyPath(fileName, buffer, size);
        // Comes after the copy, which may set errno itself.
        return failed(errorOf(result, ENOENT));
    }
    full[sizeof full - 1] = '\0';
    return copyPath(full, buffer, size);
}

// A dialog's answer: its path, or why there is none.
char* answered(short result, const char* fileName, short pathId, char* buffer, long size)
{
    // Tested first, since any other nonzero answer is taken for a cancel.
    if (result == HOST_PATH_TOO_LONG)
    {
        copyPath(fileName, buffer, size);
        return failed(ENAMETOOLONG);
    }
    if (result != 0)
        return failed(ECANCELED);
    return fullPathOf(pathId, fileName, buffer, size);
}
} // namespace

// Both /a and the host's Name:/a count as absolute; NULL does not.
int mmFile_pathIsAbsolute(const char* path)
{
    if (path == nullptr)
        return 0;
    return path[0] == '/' || std::strstr(path, ":/") != nullptr ? 1 : 0;
}

char* mmFile_findInMaxPath(const char* name, char* buffer, long size)
{
    if (name == nullptr || buffer == nullptr)
        return failed(EINVAL);
    if (mmFile_pathIsAbsolute(name) != 0)
        return copyPath(name, buffer, size);
    // The search gets a writable copy, and the name is read back from it afterwards. A name too
    // long for it is refused before any search.
    char searched[HOST_FILENAME_CHARS];
    if (copyPath(name, searched, sizeof searched) == nullptr)
        return nullptr;
    short pathId = 0;
    fourcc type = 0;
    const short found = locatefile_extended(searched, &pathId, &type, nullptr, 0);
    if (found != 0)
        return failed(errorOf(found, ENOENT));
    char full[HOST_PATH_CHARS];
    full[0] = '\0';
    const short result = path_topathname(pathId, searched, full);
    if (result != 0)
        return failed(errorOf(result, ENOENT));
    full[sizeof full - 1] = '\0';
    return copyPath(full, buffer, size);
}

char* mmFile_extendNameWithMaxPath(const char* name, char* buffer, long size)
{
    if (name == nullptr || buffer == nullptr)
        return failed(EINVAL);
    if (mmFile_pathIsAbsolute(name) != 0)
        return copyPath(name, buffer, size);
    // Joined to the default path without a search, unlike in mmFile_findInMaxPath.
    return fullPathOf(path_getdefault(), name, buffer, size);
}

char* mmFile_getPathFromOpenPanel(char* buffer, long size)
{
    // The prompt has to be set before the dialog opens.
    open_promptset("Import Data File");
    char fileName[HOST_FILENAME_CHARS] = "";
    short pathId = 0;
    fourcc type = 0;
    const short result = open_dialog(fileName, &pathId, &type, nullptr, 0);
    fileName[sizeof fileName - 1] = '\0';
    return answered(result, fileName, pathId, buffer, size);
}

char* mmFile_getPathFromSavePanel(char* buffer, long size)
{
    open_promptset("Export Data File");
    char fileName[HOST_FILENAME_CHARS] = "";
    short pathId = 0;
    const short result = saveas_dialog(fileName, &pathId, nullptr);
    fileName[sizeof fileName - 1] = '\0';
    return answered(result, fileName, pathId, buffer, size);
}

char* mmFile_fixMacosxVolume(char** pathPointer, std::size_t size)
{
    if (pathPointer == nullptr || *pathPointer == nullptr)
        return nullptr;
    char* path = *pathPointer;
    const std::size_t length = strnlen(path, size);
    // There is no terminator within the buffer, so the text cannot be moved as a string.
    if (length >= size)
        return nullptr;
    const char* colon = static_cast<const char*>(std::memchr(path, ':', length));
    // Only Name:/rest, with a name free of '/', is the host's volume form.
    if (colon == nullptr || colon == path || colon[1] != '/' ||
        std::memchr(path, '/', static_cast<std::size_t>(colon - path)) != nullptr)
        return nullptr;
    static const char prefix[] = "/Volumes/";
    const std::size_t prefixLength = sizeof prefix - 1;
    const std::size_t nameLength = static_cast<std::size_t>(colon - path);
    // The colon goes, the prefix comes: eight bytes longer.
    if (length + prefixLength - 1 >= size)
        return nullptr;
    // The tail moves first, with its terminator, as the name or prefix could overwrite it. For
    // Disk:/a.wav, 7 bytes move from offset 5 to 13, Disk moves to 9 and the prefix goes to 0. The
    // result, /Volumes/Disk/a.wav, has 19 characters and needs a size of at least 20.
    std::memmove(path + prefixLength + nameLength, colon + 1, length - nameLength);
    std::memmove(path + prefixLength, path, nameLength);
    std::memcpy(path, prefix, prefixLength);
    return path;
}

// The last dot counts and is left out: x.tar.gz gives gz. No dot, or nothing after it, gives NULL.
symbol* mmFile_getExtension(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr || dot[1] == '\0')
        return nullptr;
    return gensym(dot + 1);
}

// The host names the separator for this path. A path without one, such as a bare file name, gives
// NULL, and so does a path that ends in one.
symbol* mmFile_getFileName(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* separator = std::strrchr(path, path_getseparator(path));
    if (separator == nullptr || separator[1] == '\0')
        return nullptr;
    return gensym(separator + 1);
}
