// Why a target was refused or a write failed, in the writer's words.
#include "filewriter/writer_internal.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <sys/sysmacros.h>

namespace filewriter_internal
{
const char* const SecondLink = "it has another link, which writing it where it stands would change too";
const char* const PutMeanwhile = "another file was put at its name meanwhile";

// Why a call failed, in words.
std::string words_for(int error)
{
    switch (error)
    {
    case ENOENT:
        return "no such folder";
    case EROFS:
        return "read-only file system";
    case ENAMETOOLONG:
        return "a name part longer than 255 bytes";
    case EISDIR:
        return "it is a folder";
    case ENOSPC:
        return "no room left on the device";
    case EDQUOT:
        return "no room left in the disk quota";
    case EACCES:
    case EPERM:
        return "no right to write there";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case ELOOP:
        return "too many links in the path";
    case EFBIG:
        return "larger than the file size limit";
    case EPIPE:
        return "its reader went away";
    case EIO:
        return "an input or output error of the device";
    case EMFILE:
    case ENFILE:
        return "too many files open";
    case ENOMEM:
        return "out of memory";
    case ETXTBSY:
        return "it is a program that is running";
    case EEXIST:
        return "a file was made at its name meanwhile";
    case ENXIO:
        return "no such device";
    default:
        break;
    }
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string no_device(const struct stat& st)
{
    // /dev/tty, the controlling terminal: major 5, minor 0.
    return S_ISCHR(st.st_mode) && st.st_rdev == makedev(5, 0) ? "the program has no terminal"
                                                              : words_for(ENXIO);
}

std::string path_too_long()
{
    return "a path longer than " + std::to_string(PATH_MAX - 1) + " bytes";
}

// A name the system would refuse, said: longer than a path may be, or with a
// part longer than a name may be. Refused before any text is written.
std::string too_long(const char* path)
{
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX)
        return path_too_long();
    std::size_t part = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        part = path[i] == '/' ? 0 : part + 1;
        if (part > NAME_MAX)
            return words_for(ENAMETOOLONG);
    }
    return "";
}

std::string descriptor_text(const Own& own, bool reading)
{
    switch (own.kind)
    {
    case Own::Input:
        return "it is the program's standard input";
    case Own::Output:
        return reading ? "it is the program's own output" : "";
    case Own::Other:
        return "it is descriptor " + std::to_string(own.fd) + " of the program";
    default:
        return "";
    }
}

std::string seconds_text(int milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", milliseconds / 1000.0);
    return text;
}

// Why a write to a peer failed, when it took too little.
std::string stall_text(const Flow& flow)
{
    const std::string limit = seconds_text(FileWriter::stallLimit());
    if (flow.taken == 0)
        return "its reader took nothing for " + limit;
    return "its reader took " + std::to_string(flow.taken) + " of " + std::to_string(flow.total) +
           " bytes, then nothing for " + limit;
}
} // namespace filewriter_internal
