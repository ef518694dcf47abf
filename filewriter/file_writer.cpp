#include "filewriter/file_writer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <new>
#include <vector>

#include <dirent.h>
#include <stdio_ext.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

FileWriterSeams fileWriter_seams = {nullptr, nullptr, nullptr};

namespace
{
constexpr int DefaultStallLimit = 3000;
std::atomic<int> gStallLimit{DefaultStallLimit};

constexpr const char* AsidePrefix = ".morvane-";
constexpr const char* AsideSuffix = ".part";
constexpr const char* SecondLink = "it has another link, which writing it where it stands would change too";
constexpr const char* PutMeanwhile = "another file was put at its name meanwhile";

// A descriptor closed when it goes.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A folder anyone may add to, where only a name's owner may take it away
// (/tmp): the kernel's guards on links, files and FIFOs concern such folders.
bool open_to_all(const struct stat& folder)
{
    return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// The writer's, or the folder owner's: what the kernel's guards trust there.
bool trusted_in(const struct stat& folder, uid_t owner)
{
    return !open_to_all(folder) || owner == geteuid() || owner == folder.st_uid;
}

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
    default:
        break;
    }
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// A name the system would refuse, said: longer than a path may be, or with a
// part longer than a name may be. Refused before any text is written.
std::string too_long(const char* path)
{
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX)
        return "a path longer than " + std::to_string(PATH_MAX - 1) + " bytes";
    std::size_t part = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        part = path[i] == '/' ? 0 : part + 1;
        if (part > NAME_MAX)
            return words_for(ENAMETOOLONG);
    }
    return "";
}

// What a name leads to once its links are followed.
struct Found
{
    Fd folder;             // the folder the last name is in
    std::string name;      // the last name
    bool exists = false;   // something stands there
    bool procLink = false; // a link of the process table (an open file of a process)
    struct stat st = {};   // what stands there (through a link of the process table)
};

// Why a walk failed, and whether a link was refused (a reader says that alone).
struct Refusal
{
    std::string why;
    bool link = false;
};

void push_parts(const std::string& path, std::deque<std::string>* parts)
{
    std::deque<std::string> ahead;
    for (std::size_t at = 0; at < path.size();)
    {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        if (end > at)
            ahead.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    // A name that ends with a slash names a folder.
    if (!path.empty() && path.back() == '/')
        ahead.push_back(".");
    parts->insert(parts->begin(), ahead.begin(), ahead.end());
}

std::string joined(const std::string& shown, const std::string& part)
{
    return shown.empty() || shown.back() == '/' ? shown + part : shown + "/" + part;
}

// Walks `path` part by part from the working folder or the root: each folder
// opened without following a link, each link read and followed here, so that
// the kernel's guard on links holds at every part whatever the machine's
// setting (in a sticky folder open to all, only a link of the follower's or of
// the folder's owner). A link of the process table (/proc/self, an open file's
// /proc/self/fd/N) names no path: the kernel follows it, and as the last name
// it is where the walk stops. The last name need not be there yet.
bool walk(const char* path, Found* f, Refusal* refusal)
{
    std::deque<std::string> parts;
    push_parts(path, &parts);
    const bool absolute = path[0] == '/';
    Fd at(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string shown = absolute ? "/" : "";
    if (at.get() < 0)
    {
        refusal->why = words_for(errno);
        return false;
    }
    // A folder reached without a link (most are) is opened at once, where the
    // kernel can be asked to follow none.
    if (parts.size() > 1)
    {
        std::string folder;
        for (std::size_t k = 0; k + 1 < parts.size(); ++k)
            folder = joined(folder, parts[k]);
        open_how how = {};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long opened = ::syscall(SYS_openat2, at.get(), folder.c_str(), &how, sizeof how);
        if (opened >= 0)
        {
            at.reset(static_cast<int>(opened));
            shown = joined(shown, folder);
            parts.erase(parts.begin(), parts.end() - 1);
        }
        else if (errno != ELOOP && errno != ENOSYS && errno != EINVAL && errno != EPERM && errno != EXDEV &&
                 errno != EAGAIN)
        {
            refusal->why = words_for(errno);
            return false;
        }
    }
    int links = 0;
    while (!parts.empty())
    {
        const std::string part = parts.front();
        parts.pop_front();
        const bool last = parts.empty();
        if (part.size() > NAME_MAX)
        {
            refusal->why = words_for(ENAMETOOLONG);
            return false;
        }
        if (part == "." && !last)
            continue;
        if (!last || part == "." || part == "..")
        {
            const int next = ::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next >= 0)
            {
                at.reset(next);
                shown = joined(shown, part);
                if (last)
                {
                    refusal->why = words_for(EISDIR);
                    return false;
                }
                continue;
            }
            if (errno != ENOTDIR && errno != ELOOP)
            {
                refusal->why = words_for(errno);
                return false;
            }
        }
        struct stat st = {};
        if (::fstatat(at.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT || !last)
            {
                refusal->why = words_for(errno);
                return false;
            }
            f->folder.reset(at.release());
            f->name = part;
            return true;
        }
        if (!S_ISLNK(st.st_mode))
        {
            if (!last)
            {
                refusal->why = words_for(ENOTDIR);
                return false;
            }
            f->folder.reset(at.release());
            f->name = part;
            f->exists = true;
            f->st = st;
            return true;
        }
        struct statfs fs = {};
        if (::fstatfs(at.get(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC)
        {
            if (last)
            {
                if (::fstatat(at.get(), part.c_str(), &st, 0) != 0)
                {
                    refusal->why = words_for(errno);
                    return false;
                }
                f->folder.reset(at.release());
                f->name = part;
                f->exists = true;
                f->procLink = true;
                f->st = st;
                return true;
            }
            const int next = ::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (next < 0)
            {
                refusal->why = words_for(errno);
                return false;
            }
            at.reset(next);
            shown = joined(shown, part);
            continue;
        }
        struct stat folder = {};
        if (++links > 40 || ::fstat(at.get(), &folder) != 0)
        {
            refusal->why = words_for(ELOOP);
            return false;
        }
        if (!trusted_in(folder, st.st_uid))
        {
            refusal->why = "it goes through " + joined(shown, part) + ", another user's link in a folder open to all";
            refusal->link = true;
            return false;
        }
        std::vector<char> named(PATH_MAX + 1);
        const ssize_t n = ::readlinkat(at.get(), part.c_str(), named.data(), named.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= named.size())
        {
            refusal->why = words_for(n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        const std::string next(named.data(), static_cast<std::size_t>(n));
        push_parts(next, &parts);
        if (next[0] == '/')
        {
            at.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            shown = "/";
            if (at.get() < 0)
            {
                refusal->why = words_for(errno);
                return false;
            }
        }
    }
    // Nothing but the folder started from ("", "/").
    refusal->why = words_for(EISDIR);
    return false;
}

// The descriptor of this program that a link of the process table is:
// N for /proc/<this process>/fd/N or /proc/<this process>/task/<thread>/fd/N,
// whatever the way there (/dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N);
// else -1. Costs the same whatever the number of descriptors open.
int descriptor_named(const Found& f)
{
    const std::string& number = f.name;
    if (number.empty() || number.size() > 9 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    std::vector<char> real(PATH_MAX + 1);
    const std::string self = "/proc/self/fd/" + std::to_string(f.folder.get());
    const ssize_t length = ::readlink(self.c_str(), real.data(), real.size() - 1);
    if (length <= 0)
        return -1;
    std::deque<std::string> parts;
    push_parts(std::string(real.data(), static_cast<std::size_t>(length)), &parts);
    const std::size_t n = parts.size();
    const std::string pid = std::to_string(getpid());
    const bool ours = n >= 2 && parts[n - 1] == "fd" &&
                      (parts[n - 2] == pid || (n >= 4 && parts[n - 3] == "task" && parts[n - 4] == pid));
    return ours ? std::atoi(number.c_str()) : -1;
}

bool open_for_writing(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

bool is_descriptor_of(const struct stat& st, int fd)
{
    struct stat s = {};
    return fstat(fd, &s) == 0 && same_file(s, st);
}

// Whose a found file is: one of the program's own descriptors or no one's.
struct Own
{
    enum Kind
    {
        None,
        Input,  // its standard input
        Output, // its standard output or error, open for writing
        Other   // another of its descriptors
    } kind = None;
    int fd = -1;
};

// The terminal standard input reads, by any name: its own (/dev/pts/N, the
// same device) or /dev/tty where standard input is the session's controlling
// terminal. Read, it would take the program's next input lines.
bool reads_terminal(const struct stat& st)
{
    struct stat input = {};
    if (!S_ISCHR(st.st_mode) || fstat(0, &input) != 0 || !S_ISCHR(input.st_mode) || !isatty(0))
        return false;
    if (st.st_rdev == input.st_rdev)
        return true;
    const pid_t session = tcgetsid(0);
    return st.st_rdev == makedev(5, 0) && session >= 0 && session == getsid(0);
}

// Known by what the name is: a descriptor's own name (/proc/self/fd/N), or
// the file standard output or error goes to; standard input by another name
// only where writing it would feed the program's input (a FIFO, a socket; a
// regular file is refused only where it would be written in place).
// Three descriptors are asked, never all of them.
Own own_of(const Found& f, bool reading)
{
    if (!f.exists)
        return {};
    const int named = f.procLink ? descriptor_named(f) : -1;
    if (named == 0)
        return {Own::Input, 0};
    if ((named == 1 || named == 2) && open_for_writing(named) && is_descriptor_of(f.st, named))
        return {Own::Output, named};
    for (const int out : {1, 2})
        if (open_for_writing(out) && is_descriptor_of(f.st, out))
            return {Own::Output, out};
    if (named > 0)
        return {Own::Other, named};
    if (!S_ISREG(f.st.st_mode) && !S_ISCHR(f.st.st_mode) && is_descriptor_of(f.st, 0))
        return {Own::Input, 0};
    if (reading && reads_terminal(f.st))
        return {Own::Input, 0};
    return {};
}

// Standard input reads this regular file: written where it stands, the text
// would be what the program reads next (a script read from it). Replacing it
// is harmless: the program goes on reading the file it opened.
bool feeds_input(const struct stat& st)
{
    const int flags = fcntl(0, F_GETFL);
    return S_ISREG(st.st_mode) && flags >= 0 && (flags & O_ACCMODE) != O_WRONLY && is_descriptor_of(st, 0);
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

// The mask new files are made with, read without changing it (another
// thread may be making a file meanwhile).
mode_t process_umask()
{
    if (FILE* status = std::fopen("/proc/self/status", "re"))
    {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    return 022;
}

// A name for an aside that no one can know in advance: 64 bits of the
// kernel's random source. Empty where the source gives none.
std::string random_aside_name()
{
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
        return "";
    char name[64];
    std::snprintf(name, sizeof name, "%s%016llx%s", AsidePrefix, static_cast<unsigned long long>(bits), AsideSuffix);
    return name;
}

// Removes the asides that writes killed midway left in a folder: a regular
// file of one link, by the aside's name, the writer's (or, for root, any
// but another user's in a folder open to all), that no process holds (every
// writer holds its aside locked while it lives).
void remove_left_asides(int folder, const struct stat& folderStat)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* d = fdopendir(listed);
    if (d == nullptr)
    {
        ::close(listed);
        return;
    }
    const std::size_t prefix = std::strlen(AsidePrefix);
    const std::size_t suffix = std::strlen(AsideSuffix);
    while (const dirent* e = readdir(d))
    {
        const std::size_t length = std::strlen(e->d_name);
        if (length <= prefix + suffix || std::strncmp(e->d_name, AsidePrefix, prefix) != 0 ||
            std::strcmp(e->d_name + length - suffix, AsideSuffix) != 0)
            continue;
        struct stat st = {};
        if (::fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            !(st.st_uid == geteuid() || (geteuid() == 0 && trusted_in(folderStat, st.st_uid))))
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

// Gives a nameless file a name in a folder; fails as linkat does (EEXIST
// where the name is taken: never replaces).
int link_nameless(int fd, int folder, const char* name)
{
    if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0)
        return 0;
    // Without the right to link by descriptor, through its name in the process table.
    if (errno != ENOENT && errno != EPERM)
        return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW);
}

// A file of the temporary folder that a text is made in first; nameless once
// made, known by its descriptor alone. -1 when none can be made.
int make_scratch()
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    std::string name = ((ec ? std::filesystem::path("/tmp") : folder) / "morvane-XXXXXX").string();
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

// How a descriptor is written.
enum class Peer
{
    File,      // a regular file: no peer to wait for
    Waiting,   // non-blocking: waits for room, no longer than the stall limit
    Socket,    // a socket: each send without waiting, then waits as above
    SmallParts // a blocking pipe shared with others: parts that fit its room once it has some
};

// What a peer has taken of a text. Progress is counted in bytes the peer
// took, not in room it made: a pipe counts as writable only once a whole page
// of it is free, which a slow reader may take minutes to free.
struct Flow
{
    std::uint64_t total = 0;   // the text's length
    std::uint64_t written = 0; // given to the descriptor
    std::uint64_t taken = 0;   // of which the peer took, as far as seen
    long long queue = -1;      // what waited in it at the last look, -1 unknown
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now(); // last progress
    bool stalled = false;      // the peer took nothing for the stall limit
};

// Bytes given to a descriptor that its peer has not taken yet; -1 where the
// system does not say (a FIFO or pipe: what it holds; a socket or terminal:
// what waits to be sent).
long long queued(int fd)
{
    struct stat st = {};
    int n = 0;
    if (fstat(fd, &st) != 0)
        return -1;
    const unsigned long request = S_ISFIFO(st.st_mode) ? FIONREAD : TIOCOUTQ;
    return ioctl(fd, request, &n) == 0 && n >= 0 ? n : -1;
}

// Looks at what the peer took since the last look: anything it took is
// progress. Of the text it took what was given less what waits: what waited
// before the text (earlier output) is none of it.
void look(int fd, Flow* flow)
{
    const long long now = queued(fd);
    if (now >= 0)
    {
        if (flow->queue >= 0 && now < flow->queue)
            flow->since = std::chrono::steady_clock::now();
        if (flow->written > static_cast<std::uint64_t>(now))
            flow->taken = std::max(flow->taken, flow->written - static_cast<std::uint64_t>(now));
    }
    flow->queue = now;
}

// Waits until `fd` has room for more, looking at what its peer takes
// meanwhile. False when the peer took nothing for the stall limit (`stalled`
// set) or the wait failed.
bool wait_for_room(int fd, Flow* flow)
{
    const int limit = FileWriter::stallLimit();
    const int interval = std::max(1, std::min(50, limit / 10));
    for (;;)
    {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - flow->since)
                                .count();
        if (waited >= limit)
        {
            flow->stalled = true;
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(limit - waited, interval)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0)
            return true;
        look(fd, flow);
    }
}

// The next part of `data` to give a peer: a pipe shared with others takes no
// more than its atomic size at once; given whole lines (`lines`), a pipe takes
// them in parts of that size that end at a line's end where one does, each
// given whole or not at all, so a text cut there ends at a line's end.
std::size_t next_part(const char* data, std::size_t left, Peer peer, bool lines)
{
    if (!lines && peer != Peer::SmallParts)
        return left;
    const std::size_t part = std::min<std::size_t>(left, PIPE_BUF);
    if (!lines || part == left)
        return part;
    const void* end = memrchr(data, '\n', part);
    return end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1 : part;
}

// Writes all of `data`. A pipe or socket whose reader has gone fails the
// write as any failure does, and the program lives on, whatever its host does
// with the broken-pipe signal. A peer that took nothing for the stall limit
// fails it, `flow->stalled` set. `*error` is the failure's, 0 for a stall.
bool write_all(int fd, const char* data, std::size_t size, Peer peer, bool lines, Flow* flow, int* error)
{
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigset_t before;
    sigset_t pending;
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
    const bool pendingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    std::size_t done = 0;
    bool failed = false;
    bool broken = false;
    while (done < size && !failed)
    {
        if (peer == Peer::SmallParts && !wait_for_room(fd, flow))
            break;
        const std::size_t part = next_part(data + done, size - done, peer, lines);
        const ssize_t n = peer == Peer::Socket ? send(fd, data + done, part, MSG_DONTWAIT | MSG_NOSIGNAL)
                                               : write(fd, data + done, part);
        if (n > 0)
        {
            done += static_cast<std::size_t>(n);
            if (peer != Peer::File)
            {
                // Room made is progress too; what waits now is the next baseline.
                flow->written += static_cast<std::uint64_t>(n);
                flow->since = std::chrono::steady_clock::now();
                flow->queue = queued(fd);
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && peer != Peer::File)
        {
            failed = !wait_for_room(fd, flow);
            if (failed && !flow->stalled)
                *error = errno;
            continue;
        }
        failed = true;
        *error = n < 0 ? errno : ENOSPC;
        broken = n < 0 && errno == EPIPE;
    }
    failed = failed || done < size;
    if (flow->stalled)
    {
        // What it took of the text in all, from what waits in it still.
        flow->queue = -1;
        look(fd, flow);
        flow->taken = std::min(flow->taken, flow->written);
    }
    // The signal this write raised goes with its failure.
    const timespec now = {0, 0};
    while (broken && !pendingBefore && sigtimedwait(&brokenPipe, nullptr, &now) < 0 && errno == EINTR)
    {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return !failed;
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

// Room for the text in a regular file written in place, taken before any of
// it is written: a full disk refuses the write and leaves the file as it was.
int reserve_room(int fd, off_t length)
{
    struct stat st = {};
    if (fstat(fd, &st) != 0)
        return errno;
    const int error = length == 0 ? 0 : posix_fallocate(fd, 0, length);
    if (error == 0)
        return 0;
    // An emulated reservation may have lengthened the file: it is refused either way.
    struct stat now = {};
    if (fstat(fd, &now) == 0 && now.st_size != st.st_size)
    {
        const int restored = ftruncate(fd, st.st_size);
        static_cast<void>(restored);
    }
    return error;
}

// Copies the whole text file into `to` from its start; given whole lines
// (`lines`), a line is never split between two reads of the text.
bool copy_text(int text, int to, Peer peer, bool lines, Flow* flow, int* error)
{
    struct stat st = {};
    if (fstat(text, &st) != 0 || lseek(text, 0, SEEK_SET) != 0)
    {
        *error = errno;
        return false;
    }
    flow->total = static_cast<std::uint64_t>(st.st_size);
    flow->since = std::chrono::steady_clock::now();
    std::vector<char> chunk(1 << 16);
    std::size_t held = 0; // the head of a line, from the last read
    for (;;)
    {
        const ssize_t n = read(text, chunk.data() + held, chunk.size() - held);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            *error = errno;
            return false;
        }
        if (n == 0)
            return held == 0 || write_all(to, chunk.data(), held, peer, lines, flow, error);
        const std::size_t have = held + static_cast<std::size_t>(n);
        std::size_t give = have;
        if (lines)
        {
            const void* end = memrchr(chunk.data(), '\n', have);
            if (end != nullptr)
                give = static_cast<std::size_t>(static_cast<const char*>(end) - chunk.data()) + 1;
        }
        if (!write_all(to, chunk.data(), give, peer, lines, flow, error))
            return false;
        held = have - give;
        std::memmove(chunk.data(), chunk.data() + give, held);
    }
}

// Stops a descriptor from being shared with programs started later.
int own_copy(int fd)
{
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}
} // namespace

// The stream a text is written into: the writer's own, so that a write that
// fails keeps its reason, and its place kept here (an SDIF export asks it at
// every frame; the kernel is never asked).
struct FileWriterStream
{
    static ssize_t write(void* cookie, const char* data, size_t size)
    {
        auto* w = static_cast<FileWriter*>(cookie);
        std::size_t done = 0;
        while (done < size)
        {
            const ssize_t n = ::write(w->text_, data + done, size - done);
            if (n > 0)
            {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (w->failed_ == 0)
                w->failed_ = n < 0 ? errno : ENOSPC;
            break;
        }
        w->at_ += static_cast<off_t>(done);
        return static_cast<ssize_t>(done);
    }
    static int seek(void* cookie, off64_t* offset, int whence)
    {
        auto* w = static_cast<FileWriter*>(cookie);
        off_t to = 0;
        if (whence == SEEK_SET)
            to = *offset;
        else if (whence == SEEK_CUR)
            to = w->at_ + *offset;
        else
        {
            to = lseek(w->text_, *offset, SEEK_END);
            if (to < 0)
                return -1;
            w->at_ = to;
        }
        if (to != w->at_)
        {
            if (lseek(w->text_, to, SEEK_SET) != to)
                return -1;
            w->at_ = to;
        }
        *offset = to;
        return 0;
    }
    static int close(void*) { return 0; }
};

void FileWriter::setStallLimit(int milliseconds)
{
    gStallLimit = milliseconds > 0 ? milliseconds : DefaultStallLimit;
}

int FileWriter::stallLimit()
{
    return gStallLimit;
}

FileWriter::~FileWriter()
{
    abandon();
}

bool FileWriter::closeStream()
{
    if (stream_ == nullptr)
        return true;
    bool done = std::ferror(stream_) == 0;
    done = std::fflush(stream_) == 0 && done;
    std::fclose(stream_);
    stream_ = nullptr;
    if (!done && why_.empty())
        why_ = failed_ != 0 ? words_for(failed_) : "a write into it failed";
    return done;
}

void FileWriter::abandon()
{
    // A write into the stream that failed is why, if nothing else is; what
    // the stream still holds is not written.
    if (stream_ != nullptr)
    {
        const bool failed = std::ferror(stream_) != 0;
        __fpurge(stream_);
        std::fclose(stream_);
        stream_ = nullptr;
        try
        {
            if (failed && why_.empty())
                why_ = failed_ != 0 ? words_for(failed_) : "a write into it failed";
        }
        catch (const std::bad_alloc&)
        {
            why_ = "out of memory";
        }
    }
    if (folder_ >= 0 && !aside_.empty())
    {
        // Only the aside made here: another may have taken its name since.
        struct stat named = {};
        if (fstatat(folder_, aside_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(mine_, named))
            unlinkat(folder_, aside_.c_str(), 0);
    }
    aside_.clear();
    for (int* fd : {&text_, &place_, &folder_})
    {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    output_ = -1;
    way_ = Way::None;
    nameless_ = false;
    at_ = 0;
    failed_ = 0;
}

bool FileWriter::open(const char* path)
{
    abandon();
    why_.clear();
    bool opened = false;
    try
    {
        opened = openTarget(path);
    }
    catch (const std::bad_alloc&)
    {
        opened = false;
        why_ = "out of memory";
    }
    if (!opened)
        abandon();
    return opened;
}

bool FileWriter::openTarget(const char* path)
{
    if (path == nullptr || *path == '\0')
    {
        why_ = "no name given";
        return false;
    }
    why_ = too_long(path);
    if (!why_.empty())
        return false;
    Found f;
    Refusal refusal;
    if (!walk(path, &f, &refusal))
    {
        why_ = refusal.why;
        return false;
    }
    name_ = f.name;
    exists_ = f.exists;
    known_ = f.st;
    const Own own = own_of(f, false);
    if (own.kind == Own::Input || own.kind == Own::Other)
    {
        why_ = descriptor_text(own, false);
        return false;
    }
    if (own.kind == Own::Output)
    {
        way_ = Way::Output;
        output_ = own.fd;
        text_ = make_scratch();
        if (text_ < 0)
            why_ = "the temporary folder: " + words_for(errno);
        return text_ >= 0;
    }
    folder_ = f.folder.release();
    if (fstat(folder_, &folderStat_) != 0)
    {
        why_ = words_for(errno);
        return false;
    }
    if (!f.procLink)
    {
        if (f.exists && S_ISDIR(f.st.st_mode))
        {
            why_ = words_for(EISDIR);
            return false;
        }
        // A file or FIFO another put in a folder open to all could be a trap
        // set for this writer: the kernel's guard refuses it to a plain open.
        if (f.exists && (S_ISREG(f.st.st_mode) || S_ISFIFO(f.st.st_mode)) && !trusted_in(folderStat_, f.st.st_uid))
        {
            why_ = std::string("it is another user's ") + (S_ISREG(f.st.st_mode) ? "file" : "FIFO") +
                   " in a folder open to all";
            return false;
        }
    }
    if (!f.procLink && (!f.exists || S_ISREG(f.st.st_mode)))
    {
        // A file that may not be written is not replaced either.
        if (f.exists && faccessat(folder_, name_.c_str(), W_OK, 0) != 0)
        {
            why_ = words_for(errno);
            return false;
        }
        int error = 0;
        text_ = makeAside(&error);
        if (text_ >= 0)
        {
            way_ = Way::Replace;
            return true;
        }
        // Written where it stands only where the folder takes no new name,
        // and never through a second link.
        if (!f.exists || (error != EACCES && error != EPERM))
        {
            why_ = error == EEXIST ? "no name for a new file beside it is free" : words_for(error);
            return false;
        }
        if (f.st.st_nlink > 1)
        {
            why_ = SecondLink;
            return false;
        }
    }
    if (f.exists && feeds_input(f.st))
    {
        why_ = descriptor_text({Own::Input, 0}, false);
        return false;
    }
    if (S_ISSOCK(f.st.st_mode))
    {
        why_ = "it is a socket";
        return false;
    }
    if (fileWriter_seams.meanwhile != nullptr)
        fileWriter_seams.meanwhile("open in place");
    // Where it stands: a FIFO without a reader is refused rather than waited
    // for, and a name found to be no link is never opened through a link put
    // there since.
    const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (f.procLink ? 0 : O_NOFOLLOW);
    place_ = ::openat(folder_, name_.c_str(), flags);
    if (place_ < 0)
    {
        const int error = errno;
        why_ = error != ENXIO          ? words_for(error)
               : S_ISFIFO(f.st.st_mode) ? "no one reads it"
                                        : "no such device";
        return false;
    }
    struct stat opened = {};
    if (fstat(place_, &opened) != 0 || !same_file(opened, f.st))
    {
        why_ = PutMeanwhile;
        return false;
    }
    if (S_ISREG(opened.st_mode) && opened.st_nlink > 1)
    {
        why_ = SecondLink;
        return false;
    }
    known_ = opened;
    way_ = Way::InPlace;
    text_ = make_scratch();
    if (text_ < 0)
        why_ = "the temporary folder: " + words_for(errno);
    return text_ >= 0;
}

// Makes the aside in the folder, for its owner alone: a file without a name
// where the file system has them, else one under a random name (a name that
// is taken, by a file or a link, is never opened). Either is held locked
// while this writer lives, so that a later write knows one a killed write
// left. -1 and `*error` where none can be made.
int FileWriter::makeAside(int* error)
{
    const int flags = O_RDWR | O_CLOEXEC;
    int fd = fileWriter_seams.openNameless != nullptr ? fileWriter_seams.openNameless(folder_, flags, 0600)
                                                       : ::openat(folder_, ".", O_TMPFILE | flags, 0600);
    if (fd >= 0)
    {
        nameless_ = true;
        ::flock(fd, LOCK_EX | LOCK_NB);
        if (fstat(fd, &mine_) == 0)
            return fd;
        *error = errno;
        ::close(fd);
        return -1;
    }
    // No nameless files here (EOPNOTSUPP), or a kernel that knows none (EISDIR).
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    {
        *error = errno;
        return -1;
    }
    remove_left_asides(folder_, folderStat_);
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const std::string name = random_aside_name();
        if (name.empty())
        {
            *error = errno;
            return -1;
        }
        fd = ::openat(folder_, name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | flags, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
        {
            *error = errno;
            return -1;
        }
        // Locked, and still at its name: a later write's sweep took none of it.
        struct stat named = {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &mine_) == 0 &&
            fstatat(folder_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(mine_, named))
        {
            aside_ = name;
            nameless_ = false;
            if (fileWriter_seams.meanwhile != nullptr)
                fileWriter_seams.meanwhile("aside made");
            return fd;
        }
        ::close(fd);
    }
    *error = EEXIST;
    return -1;
}

// Gives the nameless aside a random name of its own, to be renamed over the
// target (no call puts a nameless file over a name).
bool FileWriter::nameAside()
{
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const std::string name = random_aside_name();
        if (name.empty())
            break;
        if (link_nameless(text_, folder_, name.c_str()) == 0)
        {
            aside_ = name;
            nameless_ = false;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    why_ = errno == EEXIST ? "no name for a new file beside it is free" : words_for(errno);
    return false;
}

FILE* FileWriter::stream()
{
    if (stream_ == nullptr && text_ >= 0)
    {
        const cookie_io_functions_t calls = {nullptr, FileWriterStream::write, FileWriterStream::seek,
                                             FileWriterStream::close};
        // Large parts to the system at once, and no memory cleared for nothing.
        constexpr std::size_t Buffer = 1 << 16;
        if (buffer_ == nullptr)
            buffer_.reset(new (std::nothrow) char[Buffer]);
        stream_ = buffer_ != nullptr ? fopencookie(this, "wb", calls) : nullptr;
        if (stream_ != nullptr && setvbuf(stream_, buffer_.get(), _IOFBF, Buffer) != 0)
        {
            std::fclose(stream_);
            stream_ = nullptr;
        }
        // A short text: no memory asked for it.
        if (stream_ == nullptr && why_.empty())
            why_ = "out of memory";
    }
    return stream_;
}

bool FileWriter::commit()
{
    bool done = way_ != Way::None;
    try
    {
        if (!done && why_.empty())
            why_ = "nothing was opened to write";
        done = closeStream() && done;
        switch (way_)
        {
        case Way::Replace:
            done = done && replace();
            break;
        case Way::InPlace:
            done = done && writeInPlace(place_, known_);
            break;
        case Way::Output:
        {
            struct stat st = {};
            done = done && fstat(output_, &st) == 0;
            int fd = -1;
            Peer peer = Peer::File;
            if (done && S_ISREG(st.st_mode))
                fd = own_copy(output_); // at its place among what the program wrote
            else if (done && S_ISSOCK(st.st_mode))
            {
                fd = own_copy(output_);
                peer = Peer::Socket;
            }
            else if (done)
            {
                // A description of its own, that waits for no one; else the
                // shared one, in parts that fit the room there is.
                const std::string name = "/proc/self/fd/" + std::to_string(output_);
                fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                struct stat opened = {};
                if (fd >= 0 && (fstat(fd, &opened) != 0 || !same_file(opened, st)))
                {
                    close(fd);
                    fd = -1;
                }
                peer = Peer::Waiting;
                if (fd < 0 && errno != ENXIO)
                {
                    fd = own_copy(output_);
                    peer = Peer::SmallParts;
                }
            }
            Flow flow;
            int error = 0;
            if (done && fd < 0)
                error = errno;
            done = done && fd >= 0 && copy_text(text_, fd, peer, S_ISFIFO(st.st_mode), &flow, &error);
            if (flow.stalled)
                why_ = stall_text(flow);
            else if (error != 0 && why_.empty())
                why_ = words_for(error);
            if (fd >= 0)
                done = close(fd) == 0 && done;
            break;
        }
        case Way::None:
            break;
        }
    }
    catch (const std::bad_alloc&)
    {
        done = false;
        why_ = "out of memory";
    }
    // What is in place stays there.
    if (done)
    {
        way_ = Way::None;
        why_.clear();
    }
    else if (why_.empty())
    {
        try
        {
            why_ = words_for(EIO);
        }
        catch (const std::bad_alloc&)
        {
            why_ = "out of memory";
        }
    }
    abandon();
    return done;
}

bool FileWriter::writeInPlace(int place, const struct stat& target)
{
    const bool regular = S_ISREG(target.st_mode);
    const Peer peer = regular ? Peer::File : S_ISSOCK(target.st_mode) ? Peer::Socket : Peer::Waiting;
    struct stat text = {};
    Flow flow;
    int error = 0;
    bool done = place >= 0 && fstat(text_, &text) == 0;
    if (done && regular)
    {
        error = reserve_room(place, text.st_size);
        done = error == 0;
    }
    done = done && copy_text(text_, place, peer, S_ISFIFO(target.st_mode), &flow, &error);
    if (done && regular && ftruncate(place, text.st_size) != 0)
    {
        error = errno;
        done = false;
    }
    if (flow.stalled)
        why_ = stall_text(flow);
    else if (!done && why_.empty())
        why_ = words_for(error != 0 ? error : errno);
    if (place >= 0)
        done = close(place) == 0 && done;
    if (place == place_)
        place_ = -1;
    return done;
}

bool FileWriter::replace()
{
    // Only the aside made here is put in place: its name may have been taken from it.
    struct stat named = {};
    if (!nameless_ &&
        (fstatat(folder_, aside_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(mine_, named)))
    {
        why_ = "the new file made beside it was taken away meanwhile";
        return false;
    }
    if (exists_ && (mine_.st_uid != known_.st_uid || mine_.st_gid != known_.st_gid) &&
        fchown(text_, known_.st_uid, known_.st_gid) != 0)
    {
        // An owner this writer cannot give: the text goes into the file where
        // it stands, the same one it looked at, if no other name leads to it.
        if (feeds_input(known_))
        {
            why_ = descriptor_text({Own::Input, 0}, false);
            return false;
        }
        const int place = ::openat(folder_, name_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (place < 0)
        {
            why_ = words_for(errno);
            return false;
        }
        struct stat opened = {};
        if (fstat(place, &opened) != 0 || !same_file(opened, known_))
            why_ = PutMeanwhile;
        else if (!S_ISREG(opened.st_mode) || opened.st_nlink > 1)
            why_ = SecondLink;
        else
            return writeInPlace(place, opened);
        close(place);
        return false;
    }
    // The target's permissions, or a new file's, given before it takes the name.
    const mode_t mode = exists_ ? known_.st_mode & 07777 : 0666 & ~process_umask();
    if (fchmod(text_, mode) != 0)
    {
        why_ = words_for(errno);
        return false;
    }
    // Only a regular file is replaced, or no file at all: never a link, FIFO
    // or socket put at the name meanwhile, nor a file made where none was.
    struct stat now = {};
    if (exists_ && fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0)
    {
        if (!S_ISREG(now.st_mode))
            why_ = "something other than a file was put at its name meanwhile";
        else if (!trusted_in(folderStat_, now.st_uid))
            why_ = "it is another user's file in a folder open to all";
        else
            return putOver();
        return false;
    }
    if (exists_ && errno != ENOENT)
    {
        why_ = words_for(errno);
        return false;
    }
    // Gone meanwhile: made anew.
    return putNew();
}

// The aside renamed over the file at the target's name.
bool FileWriter::putOver()
{
    if (nameless_ && !nameAside())
        return false;
    if (renameat(folder_, aside_.c_str(), folder_, name_.c_str()) != 0)
    {
        why_ = words_for(errno);
        return false;
    }
    aside_.clear();
    return true;
}

// The aside given the target's name where none is: never over a file made
// there meanwhile.
bool FileWriter::putNew()
{
    int put = -1;
    if (nameless_)
        put = link_nameless(text_, folder_, name_.c_str());
    else
    {
        put = fileWriter_seams.renameNoReplace != nullptr
                  ? fileWriter_seams.renameNoReplace(folder_, aside_.c_str(), name_.c_str())
                  : renameat2(folder_, aside_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE);
        if (put != 0 && (errno == EINVAL || errno == ENOSYS))
        {
            // A file system that cannot rename so: a second name refuses a
            // name taken meanwhile just as well, and the first then goes.
            put = linkat(folder_, aside_.c_str(), folder_, name_.c_str(), 0);
            if (put == 0)
                unlinkat(folder_, aside_.c_str(), 0);
        }
    }
    if (put != 0)
    {
        why_ = words_for(errno);
        return false;
    }
    aside_.clear();
    return true;
}

FILE* fileWriter_openRead(const char* path, std::uint64_t maxStreamBytes, std::string* why)
{
    try
    {
        Found f;
        Refusal refusal;
        if (path == nullptr || *path == '\0')
        {
            if (why != nullptr)
                *why = "no name given";
            return nullptr;
        }
        if (!walk(path, &f, &refusal))
        {
            // A folder of the path it may not go through: no right to read what is there.
            if (why != nullptr)
                *why = refusal.why == words_for(EACCES) ? "no right to read it" : refusal.why;
            return nullptr;
        }
        if (!f.exists)
        {
            if (why != nullptr)
                *why = "no such file";
            return nullptr;
        }
        const Own own = own_of(f, true);
        const bool outputFile = own.kind == Own::Output && !f.procLink && S_ISREG(f.st.st_mode);
        if (own.kind != Own::None && !outputFile)
        {
            if (why != nullptr)
                *why = descriptor_text(own, true);
            return nullptr;
        }
        const int fd = ::openat(f.folder.get(), f.name.c_str(),
                                O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (f.procLink ? 0 : O_NOFOLLOW));
        if (fd < 0)
        {
            if (why != nullptr)
                *why = S_ISSOCK(f.st.st_mode)          ? "it is a socket"
                       : errno == EACCES || errno == EPERM ? "no right to read it"
                                                           : words_for(errno);
            return nullptr;
        }
        struct stat st = {};
        const int flags = fcntl(fd, F_GETFL);
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        {
            FILE* file = fdopen(fd, "rb");
            if (file == nullptr)
                close(fd);
            return file;
        }
        if (S_ISDIR(st.st_mode))
        {
            close(fd);
            if (why != nullptr)
                *why = words_for(EISDIR);
            return nullptr;
        }
        // A stream is read whole first, to be read again from its start.
        const int text = make_scratch();
        const int limit = FileWriter::stallLimit();
        std::vector<char> chunk(1 << 16);
        std::uint64_t total = 0;
        bool done = text >= 0;
        bool stalled = false;
        Flow scratch;
        int error = 0;
        while (done)
        {
            const ssize_t n = read(fd, chunk.data(), chunk.size());
            if (n == 0)
                break;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
            {
                pollfd p{fd, POLLIN, 0};
                int ready = -1;
                do
                    ready = poll(&p, 1, limit);
                while (ready < 0 && errno == EINTR);
                stalled = ready == 0;
                done = ready > 0;
                continue;
            }
            total += n > 0 ? static_cast<std::uint64_t>(n) : 0;
            done = n > 0 && total <= maxStreamBytes &&
                   write_all(text, chunk.data(), static_cast<std::size_t>(n), Peer::File, false, &scratch, &error);
            if (total > maxStreamBytes && why != nullptr)
                *why = "it gives more than " + std::to_string(maxStreamBytes) + " bytes";
        }
        close(fd);
        if (stalled && why != nullptr)
            *why = "nothing came from it for " + seconds_text(limit);
        FILE* file = done && lseek(text, 0, SEEK_SET) == 0 ? fdopen(text, "rb") : nullptr;
        if (file == nullptr && text >= 0)
            close(text);
        return file;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
