// The sweep of the asides that killed writes left: a folder is read once a
// process, at the first write of the process into it, so that a write costs
// the same however many files its folder holds.
#include "filewriter/writer_internal.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/xattr.h>

namespace filewriter_internal
{
namespace
{
// Folders read by this process, by device and inode (a child process made by
// fork reads them again); forgotten all at once when there are many (they are
// then read again, once each).
std::mutex gSweptLock;
std::set<std::pair<dev_t, ino_t>> gSwept;
std::atomic<bool> gForked{false};
constexpr std::size_t MostFoldersKept = 4096;

bool first_look_at(const struct stat& folder)
{
    static const bool told = pthread_atfork(nullptr, nullptr, [] { gForked = true; }) == 0;
    static_cast<void>(told);
    const std::lock_guard<std::mutex> hold(gSweptLock);
    if (gSwept.size() >= MostFoldersKept || gForked.exchange(false))
        gSwept.clear();
    return gSwept.emplace(folder.st_dev, folder.st_ino).second;
}

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// A name this writer gives an aside: its prefix, 16 hex digits, its suffix.
bool is_aside_name(const char* name)
{
    const std::size_t prefix = std::strlen(AsidePrefix);
    const std::size_t suffix = std::strlen(AsideSuffix);
    if (std::strlen(name) != prefix + 16 + suffix || std::strncmp(name, AsidePrefix, prefix) != 0 ||
        std::strcmp(name + prefix + 16, AsideSuffix) != 0)
        return false;
    for (std::size_t i = prefix; i < prefix + 16; ++i)
        if (!is_hex(name[i]))
            return false;
    return true;
}

// Made by this writer: a regular file of one link, of the writer's user or
// (for root, whose aside may have been given another owner) marked as root's
// aside, a mark only root can make.
bool made_by_the_writer(int folder, const char* name, const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1)
        return false;
    if (st.st_uid == geteuid())
        return true;
    if (geteuid() != 0)
        return false;
    const std::string self = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    return ::lgetxattr(self.c_str(), AsideMark, nullptr, 0) >= 0;
}
} // namespace

// Removes the asides writes killed midway left in a folder, the first time
// this process writes there: an aside of this writer's (by its name, and
// made by the writer), that no process holds (every writer holds its aside
// locked while it lives).
void sweep_once(int folder, const struct stat& seen)
{
    if (!first_look_at(seen))
        return;
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* d = fdopendir(listed);
    if (d == nullptr)
    {
        ::close(listed);
        return;
    }
    while (const dirent* e = readdir(d))
    {
        struct stat st = {};
        if (!is_aside_name(e->d_name) || ::fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !made_by_the_writer(folder, e->d_name, st))
            continue;
        Fd held(::openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened = {};
        struct stat named = {};
        if (held.get() >= 0 && ::fstat(held.get(), &opened) == 0 && same_file(opened, st) &&
            ::flock(held.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(named, st))
            ::unlinkat(folder, e->d_name, 0);
    }
    closedir(d);
}
} // namespace filewriter_internal
