// The sweep of the asides that killed writes left. A process goes round each
// folder it writes into once, in steps: each write looks at a bounded number
// of the folder's entries, and of names of the aside's form among them, and
// the next write goes on where it stopped. So a write costs about the same
// however many names its folder holds (another user's hundred thousand names
// of the aside's form included), and a left aside is still removed by later
// writes. Root leaves where it stopped on the folder, in an attribute only
// root can set, for a later process to go on from there; the step that
// reaches the folder's end removes it, whichever process takes it (each of
// many processes may take one step only).
#include "filewriter/sweep_seams.h"
#include "filewriter/writer_internal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/xattr.h>

FileWriterSweepSeams fileWriter_sweepSeams = {};

namespace filewriter_internal
{
namespace
{
// A write's share of the round: a few hundred microseconds of reading, and
// of looking at names of the aside's form (each opened, for root).
constexpr std::size_t EntriesPerWrite = 1024;
constexpr std::size_t NamesPerWrite = 256;

// Where root's round of a folder stopped, for a later process to go on from:
// only root can set it, or read it.
constexpr const char* SweepMark = "trusted.morvane.sweep";

// A process's round of a folder: from where it began (where the last process
// stopped, or the folder's head) to its end, then from the head back there.
struct Round
{
    off_t start = 0;      // where it began, and ends
    off_t at = 0;         // where the next step begins
    off_t stored = 0;     // the place the folder's attribute holds, as far as known
    bool wrapped = false; // past the folder's end, on from its head
    bool done = false;
    bool busy = false; // a step is under way: another thread's write takes none
};

// The rounds of this process, by the folder's device and inode (a child
// process made by fork begins its own); forgotten all at once when there are
// many (those folders are then gone round again).
std::mutex gRoundsLock;
std::map<std::pair<dev_t, ino_t>, Round> gRounds;
std::atomic<bool> gForked{false};
constexpr std::size_t MostFoldersKept = 4096;

std::size_t entries_per_write()
{
    return fileWriter_sweepSeams.entries != 0 ? fileWriter_sweepSeams.entries : EntriesPerWrite;
}

std::size_t names_per_write()
{
    return fileWriter_sweepSeams.names != 0 ? fileWriter_sweepSeams.names : NamesPerWrite;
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

// The pid namespace of this process, by its inode; 0 where unknown.
ino_t pid_space()
{
    struct stat st = {};
    return ::stat("/proc/self/ns/pid", &st) == 0 ? st.st_ino : 0;
}

// Root's mark on an aside: the marking writer's process where known.
struct Mark
{
    pid_t writer = 0;
    ino_t space = 0;
};

bool read_mark(int fd, Mark* mark)
{
    char value[64] = {};
    const ssize_t length = ::fgetxattr(fd, AsideMark, value, sizeof value - 1);
    if (length < 0)
        return errno == ERANGE; // a mark of another make
    char* end = nullptr;
    const long long writer = std::strtoll(value, &end, 10);
    if (end != value && *end == ' ' && writer > 0)
    {
        mark->writer = static_cast<pid_t>(writer);
        mark->space = static_cast<ino_t>(std::strtoull(end + 1, nullptr, 10));
    }
    return true;
}

// The writer that marked it is gone: its process is no more, by the pid of
// the same pid namespace (one in another, or unknown, is not judged).
bool writer_gone(const Mark& mark)
{
    if (mark.writer <= 0 || mark.space == 0 || mark.space != pid_space())
        return false;
    return ::kill(mark.writer, 0) != 0 && errno == ESRCH;
}

// No writer at work holds it. A writer holds its aside locked for writing, a
// lock only one who may write the file can take (another user who can only
// read it cannot keep it from the sweep with a lock of theirs). Where the
// file system keeps no such locks, by the whole-file lock writers hold too.
bool unheld(int fd)
{
    struct flock whole = {};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// The regular file at `name` opened to read, and `*st` what it is; -1 where
// none is. It is looked at through a descriptor that opens nothing, then
// opened again through the process table, which opens that very file,
// whatever was put at the name since: an open may act on a device, and a FIFO
// or device put at the name meanwhile is never opened. Without /proc, by the
// name again, where it is still that file (a node put there in that instant
// would be opened).
int open_regular(int folder, const char* name, struct stat* st)
{
    const Fd path(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (path.get() < 0 || ::fstat(path.get(), st) != 0 || !S_ISREG(st->st_mode))
        return -1;
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(process_table_name(path.get()).c_str(), flags);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    fd = ::openat(folder, name, flags | O_NOFOLLOW);
    struct stat opened = {};
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || !same_file(opened, *st)))
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the file at `name` where it is an aside a killed write left: a
// regular file of this writer's user's, or (for root) root's aside given
// another owner, by root's mark; judged on the one descriptor it opened,
// owner, mark and lock alike; that no writer at work holds (or whose marked
// writer is gone). Its name goes only while it still names that file; any
// other names it has stay.
void take_if_left(int folder, const char* name)
{
    const uid_t self = geteuid();
    // Another user's file is opened only by root, for its mark: a user's
    // sweep looks by the name first.
    struct stat seen = {};
    if (self != 0 && (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
                      seen.st_uid != self))
        return;
    if (fileWriter_sweepSeams.looked != nullptr)
        fileWriter_sweepSeams.looked(folder, name);
    struct stat st = {};
    const Fd held(open_regular(folder, name, &st));
    if (held.get() < 0)
        return;
    Mark mark;
    bool marked = false;
    if (st.st_uid != self)
    {
        if (self != 0 || !read_mark(held.get(), &mark))
            return;
        marked = true;
    }
    // Held: by its writer at work, or by one who may write it. Taken only
    // where root's mark names a writer that is gone.
    if (!unheld(held.get()) && (self != 0 || (!marked && !read_mark(held.get(), &mark)) || !writer_gone(mark)))
        return;
    if (fileWriter_sweepSeams.judged != nullptr)
        fileWriter_sweepSeams.judged(folder, name);
    // Between this look and the unlink, the name can come to name another
    // file only by the hand of one who may remove names there anyway: in a
    // sticky folder the aside's name is removed, renamed over or exchanged
    // only by the aside's owner (or the folder's), and a file then put at it
    // is one its own owner put there; in a folder without the sticky bit,
    // whoever may write it may remove any name in it. So the unlink removes
    // nothing another could not have removed, or did not offer.
    struct stat named = {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(named, st))
        ::unlinkat(folder, name, 0);
}

// Where a later process goes on from: the folder's attribute, or its head.
off_t stored_place(int listed)
{
    char value[32] = {};
    if (::fgetxattr(listed, SweepMark, value, sizeof value - 1) <= 0)
        return 0;
    char* end = nullptr;
    const long long at = std::strtoll(value, &end, 10);
    return *end == '\0' && at > 0 ? static_cast<off_t>(at) : 0;
}

void store_place(int listed, Round* round)
{
    if (round->at == round->stored)
        return;
    const std::string value = std::to_string(static_cast<long long>(round->at));
    const int stored = round->at == 0 ? ::fremovexattr(listed, SweepMark)
                                      : ::fsetxattr(listed, SweepMark, value.data(), value.size(), 0);
    if (stored == 0 || round->at == 0)
        round->stored = round->at;
}

// One write's step of the round: at most its share of entries and names,
// from where the last step stopped.
void step(int listed, int folder, Round* round)
{
    if (::lseek(listed, round->at, SEEK_SET) < 0)
    {
        // A place the folder no longer takes: on from its head.
        round->at = 0;
        round->wrapped = true;
        if (::lseek(listed, 0, SEEK_SET) < 0)
        {
            round->done = true;
            return;
        }
    }
    const std::size_t mostEntries = entries_per_write();
    const std::size_t mostNames = names_per_write();
    std::size_t entries = 0;
    std::size_t names = 0;
    alignas(dirent64) char buffer[16384];
    while (entries < mostEntries && names < mostNames)
    {
        const ssize_t got = ::getdents64(listed, buffer, sizeof buffer);
        if (got < 0)
        {
            round->done = true;
            return;
        }
        if (got == 0)
        {
            // The folder's end: the round root's processes share ends here,
            // whichever process gets here, and its place goes with this step.
            // The process's own round goes on from the head, back to where it
            // began, at its later writes.
            round->at = 0;
            round->done = round->wrapped || round->start == 0;
            round->wrapped = true;
            return;
        }
        for (ssize_t at = 0; at < got && entries < mostEntries && names < mostNames;)
        {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            ++entries;
            if (is_aside_name(e->d_name))
            {
                ++names;
                take_if_left(folder, e->d_name);
            }
            round->at = e->d_off;
            if (round->wrapped && e->d_off == round->start)
            {
                // Back where it began: the round is whole, and a later
                // process begins its own from the head.
                round->at = 0;
                round->done = true;
                return;
            }
        }
    }
}
} // namespace

// Takes this write's step of the process's round of the folder, removing the
// asides writes killed midway left there: only an aside of this writer's
// (by its exact name, and made by the writer), that no writer at work holds.
void sweep_step(int folder, const struct stat& seen)
{
    static const bool told = pthread_atfork(nullptr, nullptr, [] { gForked = true; }) == 0;
    static_cast<void>(told);
    const std::pair<dev_t, ino_t> key(seen.st_dev, seen.st_ino);
    Round round;
    bool first = false;
    {
        const std::lock_guard<std::mutex> hold(gRoundsLock);
        if (gRounds.size() >= MostFoldersKept || gForked.exchange(false))
            gRounds.clear();
        const auto found = gRounds.try_emplace(key);
        Round& kept = found.first->second;
        if (kept.done || kept.busy)
            return;
        kept.busy = true;
        round = kept;
        first = found.second;
    }
    const Fd listed(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listed.get() < 0)
        round.done = true;
    else
    {
        const bool root = geteuid() == 0;
        if (first && root)
        {
            round.start = round.at = round.stored = stored_place(listed.get());
            round.wrapped = round.start == 0;
        }
        step(listed.get(), folder, &round);
        if (root)
            store_place(listed.get(), &round);
    }
    round.busy = false;
    const std::lock_guard<std::mutex> hold(gRoundsLock);
    gRounds[key] = round;
}

// A new aside held while its writer lives: locked for writing (see unheld),
// and locked whole as the sweeps of earlier makes of the writer look for.
bool hold_aside(int fd)
{
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_OFD_SETLK, &whole) == 0 || (errno != EAGAIN && errno != EACCES);
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && locked;
}

// Root's mark's value: the marking process, for a sweep to know it gone.
std::string aside_mark()
{
    return std::to_string(getpid()) + " " + std::to_string(pid_space());
}
} // namespace filewriter_internal
