// A replaced file's extended attributes (its access ACL among them) given to
// the new file that takes its name, so that what guarded it still does, and
// nothing more: a new file made in a folder with a default ACL has that ACL,
// which the old file may not have had.
#include "filewriter/writer_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/xattr.h>

namespace filewriter_internal
{
namespace
{
constexpr const char* AccessAcl = "system.posix_acl_access";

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

// The attributes of the held file (a descriptor of any kind, an O_PATH one
// included), read through its name in the process table, or where there is
// none (a chroot, a container without /proc) through a descriptor that lists
// them: the same file opened to read.
class Source
{
public:
    explicit Source(int held) : held_(held), self_(process_table_name(held)) {}

    ssize_t list(char* into, std::size_t size) const
    {
        if (fileWriter_seams.listAttributes != nullptr)
            return fileWriter_seams.listAttributes(held_, into, size);
        return read_.get() >= 0 ? ::flistxattr(read_.get(), into, size) : ::listxattr(self_.c_str(), into, size);
    }
    ssize_t get(const char* name, char* into, std::size_t size) const
    {
        return read_.get() >= 0 ? ::fgetxattr(read_.get(), name, into, size)
                                : ::getxattr(self_.c_str(), name, into, size);
    }
    // Without /proc: the file at the name opened to read, where it is the one
    // held. Empty when it is; else why it cannot be read.
    std::string openToRead(int folder, const char* name)
    {
        read_.reset(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (read_.get() < 0)
            return errno == EACCES || errno == EPERM ? "no /proc, and no right to read it" : words_for(errno);
        struct stat opened = {};
        struct stat held = {};
        if (::fstat(read_.get(), &opened) != 0 || ::fstat(held_, &held) != 0)
            return words_for(errno);
        return same_file(opened, held) ? "" : PutMeanwhile;
    }

private:
    int held_;
    std::string self_;
    Fd read_;
};
} // namespace

// Gives `to` every extended attribute the file `held` (at `name` in
// `folder`) has that the writer can see, and no access ACL where it has none.
// Empty when all were given, or where there are none or the file system keeps
// none; else why one could not be given or read.
std::string copy_attributes(int held, int folder, const char* name, int to)
{
    Source from(held);
    std::vector<char> names(1024);
    ssize_t listed = grown(&names, [&](char* into, std::size_t size) { return from.list(into, size); });
    if (listed < 0 && errno == ENOENT)
    {
        const std::string unread = from.openToRead(folder, name);
        if (!unread.empty())
            return "its extended attributes cannot be read: " + unread;
        listed = grown(&names, [&](char* into, std::size_t size) { return from.list(into, size); });
    }
    if (listed < 0 && errno != ENOTSUP)
        return "its extended attributes cannot be read: " + words_for(errno);
    bool acl = false;
    std::vector<char> value(256);
    for (std::size_t at = 0; at < static_cast<std::size_t>(std::max<ssize_t>(listed, 0));)
    {
        const char* attribute = names.data() + at;
        at += std::strlen(attribute) + 1;
        // A mark a killed write left on the file it put in place is no part of it.
        if (std::strcmp(attribute, AsideMark) == 0)
            continue;
        const ssize_t length = grown(
            &value, [&](char* into, std::size_t size) { return from.get(attribute, into, size); });
        // Gone since it was listed: nothing to give.
        if (length < 0 && errno == ENODATA)
            continue;
        acl = acl || std::strcmp(attribute, AccessAcl) == 0;
        const int error = length < 0 ? errno
                          : set_attribute(to, attribute, value.data(), static_cast<std::size_t>(length)) != 0 ? errno
                                                                                                              : 0;
        if (error != 0)
            return std::string("its extended attribute ") + attribute + " cannot be given to a new file: " +
                   (error == ENOTSUP                      ? "the file system refuses it"
                    : error == EPERM || error == EACCES ? "the writer has no right to give it"
                                                        : words_for(error));
    }
    const int error = acl ? 0 : give_access_acl(to, "");
    return error == 0 ? "" : "the folder's default ACL cannot be taken from a new file: " + words_for(error);
}

// A file's access ACL, in the kernel's form: empty where it has none (or the
// file system keeps none). False and errno where it cannot be read.
bool read_access_acl(int fd, std::string* acl)
{
    std::vector<char> value(256);
    const ssize_t length =
        grown(&value, [&](char* into, std::size_t size) { return ::fgetxattr(fd, AccessAcl, into, size); });
    if (length < 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    acl->assign(value.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    return true;
}

// Gives a file the access ACL `acl`, or takes its own away where `acl` is
// empty. 0, or why not.
int give_access_acl(int fd, const std::string& acl)
{
    if (!acl.empty())
        return set_attribute(fd, AccessAcl, acl.data(), acl.size()) == 0 ? 0 : errno;
    return ::fremovexattr(fd, AccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP ? 0 : errno;
}
} // namespace filewriter_internal
