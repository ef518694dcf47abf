#include "trackdata/owners/mm_file.h"

#include <cstring>

namespace
{
// Copies with a terminator, or refuses when the text does not fit.
char* copyPath(const char* text, char* buffer, long size)
{
    if (text == nullptr || buffer == nullptr || size <= 0)
        return nullptr;
    const std::size_t length = std::strlen(text);
    if (length >= static_cast<std::size_t>(size))
        return nullptr;
    std::memcpy(buffer, text, length + 1);
    return buffer;
}

// The dialogs' answer as a full path in the caller's buffer.
char* fullPathOf(short pathId, const char* fileName, char* buffer, long size)
{
    char full[HOST_PATH_CHARS];
    full[0] = '\0';
    if (path_topotentialname(pathId, fileName, full, 0) != 0)
        return nullptr;
    full[sizeof full - 1] = '\0';
    return copyPath(full, buffer, size);
}
} // namespace

int mmFile_pathIsAbsolute(const char* path)
{
    if (path == nullptr)
        return 0;
    return path[0] == '/' || std::strstr(path, ":/") != nullptr ? 1 : 0;
}

char* mmFile_findInMaxPath(const char* name, char* buffer, long size)
{
    if (name == nullptr || buffer == nullptr)
        return nullptr;
    if (mmFile_pathIsAbsolute(name) != 0)
        return copyPath(name, buffer, size);
    char searched[HOST_FILENAME_CHARS];
    if (copyPath(name, searched, sizeof searched) == nullptr)
        return nullptr;
    short pathId = 0;
    fourcc type = 0;
    if (locatefile_extended(searched, &pathId, &type, nullptr, 0) != 0)
        return nullptr;
    char full[HOST_PATH_CHARS];
    full[0] = '\0';
    if (path_topathname(pathId, searched, full) != 0)
        return nullptr;
    full[sizeof full - 1] = '\0';
    return copyPath(full, buffer, size);
}

char* mmFile_extendNameWithMaxPath(const char* name, char* buffer, long size)
{
    if (name == nullptr || buffer == nullptr)
        return nullptr;
    if (mmFile_pathIsAbsolute(name) != 0)
        return copyPath(name, buffer, size);
    return fullPathOf(path_getdefault(), name, buffer, size);
}

char* mmFile_getPathFromOpenPanel(char* buffer, long size)
{
    open_promptset("Import Data File");
    char fileName[HOST_FILENAME_CHARS] = "";
    short pathId = 0;
    fourcc type = 0;
    if (open_dialog(fileName, &pathId, &type, nullptr, 0) != 0)
        return nullptr;
    fileName[sizeof fileName - 1] = '\0';
    return fullPathOf(pathId, fileName, buffer, size);
}

char* mmFile_getPathFromSavePanel(char* buffer, long size)
{
    open_promptset("Export Data File");
    char fileName[HOST_FILENAME_CHARS] = "";
    short pathId = 0;
    if (saveas_dialog(fileName, &pathId, nullptr) != 0)
        return nullptr;
    fileName[sizeof fileName - 1] = '\0';
    return fullPathOf(pathId, fileName, buffer, size);
}

char* mmFile_fixMacosxVolume(char** pathPointer, std::size_t size)
{
    if (pathPointer == nullptr || *pathPointer == nullptr)
        return nullptr;
    char* path = *pathPointer;
    const std::size_t length = strnlen(path, size);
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
    std::memmove(path + prefixLength + nameLength, colon + 1, length - nameLength);
    std::memmove(path + prefixLength, path, nameLength);
    std::memcpy(path, prefix, prefixLength);
    return path;
}

symbol* mmFile_getExtension(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr || dot[1] == '\0')
        return nullptr;
    return gensym(dot + 1);
}

symbol* mmFile_getFileName(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* separator = std::strrchr(path, path_getseparator(path));
    if (separator == nullptr || separator[1] == '\0')
        return nullptr;
    return gensym(separator + 1);
}
