// A replaced file's extended attributes (its access ACL among them) given to
// the new file that takes its name, so that what guarded it still does.
#include "filewriter/writer_internal.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <sys/xattr.h>

namespace filewriter_internal
{
namespace
{
// What a call that answers a length put into `buffer`, grown while it is too
// small (another may add to a list meanwhile). -1 and errno on failure.
template <typename Call>
ssize_t grown(std::vector<char>* buffer, Call call)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const ssize_t n = call(buffer->data(), buffer->size());
        if (n >= 0 || errno != ERANGE)
            return n;
        const ssize_t needed = call(nullptr, 0);
        if (needed < 0)
            return needed;
        buffer->resize(static_cast<std::size_t>(needed) + 256);
    }
    errno = ERANGE;
    return -1;
}
int set_attribute(int fd, const char* name, const void* value, std::size_t size)
{
    return fileWriter_seams.setAttribute != nullptr ? fileWriter_seams.setAttribute(fd, name, value, size)
                                                    : ::fsetxattr(fd, name, value, size, 0);
}
} // namespace

// Gives `to` every extended attribute the file `from` (a descriptor of any
// kind, an O_PATH one included) has that the writer can see. Empty when all
// were given, or where there are none or the file system keeps none; else
// why one could not be given.
std::string copy_attributes(int from, int to)
{
    const std::string self = "/proc/self/fd/" + std::to_string(from);
    std::vector<char> names(1024);
    const ssize_t listed =
        grown(&names, [&](char* into, std::size_t size) { return ::listxattr(self.c_str(), into, size); });
    if (listed < 0)
        return errno == ENOTSUP ? "" : "its extended attributes cannot be read: " + words_for(errno);
    std::vector<char> value(256);
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed);)
    {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        // A mark a killed write left on the file it put in place is no part of it.
        if (std::strcmp(name, AsideMark) == 0)
            continue;
        const ssize_t length =
            grown(&value, [&](char* into, std::size_t size) { return ::getxattr(self.c_str(), name, into, size); });
        // Gone since it was listed: nothing to give.
        if (length < 0 && errno == ENODATA)
            continue;
        const int error = length < 0 ? errno
                          : set_attribute(to, name, value.data(), static_cast<std::size_t>(length)) != 0 ? errno
                                                                                                         : 0;
        if (error != 0)
            return std::string("its extended attribute ") + name + " cannot be given to a new file: " +
                   (error == ENOTSUP                      ? "the file system refuses it"
                    : error == EPERM || error == EACCES ? "the writer has no right to give it"
                                                        : words_for(error));
    }
    return "";
}
} // namespace filewriter_internal
