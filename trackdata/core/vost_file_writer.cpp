#include "trackdata/core/vost_file_writer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace
{
constexpr int DefaultStallLimit = 3000;
std::atomic<int> gStallLimit{DefaultStallLimit};

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a name leads to once its links are followed.
struct Found
{
    std::string path;      // the last name: the file, or a link of the process table to it
    bool exists = false;   // something stands there
    bool procLink = false; // `path` is a link of the process table (an open file of a process)
    struct stat st = {};   // what stands there (through a link of the process table)
};

// The kernel's guard on links, whatever the machine's setting: in a sticky
// folder open to all, a link is followed only when it is the follower's or the
// folder owner's; another user's link there could lead anywhere.
bool may_follow(const std::string& link, const struct stat& st)
{
    struct stat folder = {};
    if (stat(folder_of(link).c_str(), &folder) != 0)
        return false;
    const bool openToAll = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !openToAll || st.st_uid == geteuid() || st.st_uid == folder.st_uid;
}

// Follows the links of `path` to the file they name, which need not be there
// yet. A link of the process table (an open file, as /dev/stdout's) names no
// file to replace: it stops there. False for a loop of links, a link that may
// not be followed, or an open file that is gone.
bool follow(const char* path, Found* f)
{
    std::string p = path;
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat st = {};
        if (lstat(p.c_str(), &st) != 0)
        {
            f->path = p;
            return true;
        }
        const bool link = S_ISLNK(st.st_mode);
        struct statfs fs = {};
        const bool proc = link && statfs(folder_of(p).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
        if (!link || proc)
        {
            f->path = p;
            f->exists = true;
            f->procLink = proc;
            f->st = st;
            return !proc || stat(p.c_str(), &f->st) == 0;
        }
        if (!may_follow(p, st))
            return false;
        std::vector<char> named(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(p.c_str(), named.data(), named.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= named.size())
            return false;
        const std::string next(named.data(), static_cast<std::size_t>(n));
        p = next[0] == '/' ? next : folder_of(p) + "/" + next;
    }
    return false;
}

// The descriptor of this program that a link of the process table is:
// N for /proc/<this process>/fd/N or /proc/<this process>/task/<thread>/fd/N,
// whatever the way there (/dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N);
// else -1. Costs the same whatever the number of descriptors open.
int descriptor_named(const std::string& link)
{
    const std::size_t slash = link.rfind('/');
    const std::string number = slash == std::string::npos ? link : link.substr(slash + 1);
    if (number.empty() || number.size() > 9 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    char* real = realpath(folder_of(link).c_str(), nullptr);
    if (real == nullptr)
        return -1;
    std::vector<std::string> parts;
    for (const char* p = real; *p != '\0';)
    {
        const char* end = std::strchr(p, '/');
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (length > 0)
            parts.emplace_back(p, length);
        p += end != nullptr ? length + 1 : length;
    }
    std::free(real);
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

// Known by what the name is: a descriptor's own name (/proc/self/fd/N), or
// the file standard output or error goes to; standard input by another name
// only where writing it would feed the program's input (a FIFO, a socket; a
// regular file is refused only where it would be written in place).
// Three descriptors are asked, never all of them.
Own own_of(const Found& f)
{
    if (!f.exists)
        return {};
    const int named = f.procLink ? descriptor_named(f.path) : -1;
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

// Makes the aside in `folder`: a new file for its owner alone, whose name is
// its own length whatever the target's. A name that is taken, by a file or a
// link, is never opened. -1 where none can be made (a read-only folder).
int make_aside(const std::string& folder, std::string* aside)
{
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        *aside = folder + "/.morvane-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".part";
        const int fd = ::open(aside->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    aside->clear();
    return -1;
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

// Writes all of `data`. A pipe or socket whose reader has gone fails the
// write as any failure does, and the program lives on, whatever its host does
// with the broken-pipe signal. `stalled` is set when the peer took nothing for
// the stall limit.
bool write_all(int fd, const char* data, std::size_t size, Peer peer, bool* stalled)
{
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigset_t before;
    sigset_t pending;
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
    const bool pendingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    const int limit = VostFileWriter::stallLimit();
    std::size_t done = 0;
    bool failed = false;
    bool broken = false;
    while (done < size && !failed)
    {
        if (peer == Peer::SmallParts)
        {
            pollfd p{fd, POLLOUT, 0};
            const int ready = poll(&p, 1, limit);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                *stalled = true;
            if (ready <= 0)
                break;
        }
        const std::size_t part = peer == Peer::SmallParts ? std::min<std::size_t>(size - done, PIPE_BUF) : size - done;
        const ssize_t n = peer == Peer::Socket ? send(fd, data + done, part, MSG_DONTWAIT | MSG_NOSIGNAL)
                                               : write(fd, data + done, part);
        if (n > 0)
        {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && peer != Peer::File)
        {
            pollfd p{fd, POLLOUT, 0};
            int ready = -1;
            do
                ready = poll(&p, 1, limit);
            while (ready < 0 && errno == EINTR);
            *stalled = ready == 0;
            failed = ready <= 0;
            continue;
        }
        failed = true;
        broken = n < 0 && errno == EPIPE;
    }
    failed = failed || done < size;
    // The signal this write raised goes with its failure.
    const timespec now = {0, 0};
    while (broken && !pendingBefore && sigtimedwait(&brokenPipe, nullptr, &now) < 0 && errno == EINTR)
    {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return !failed;
}

// Room for the text in a regular file written in place, taken before any of
// it is written: a full disk refuses the write and leaves the file as it was.
bool reserve_room(int fd, off_t length)
{
    struct stat st = {};
    if (fstat(fd, &st) != 0)
        return false;
    if (length == 0 || posix_fallocate(fd, 0, length) == 0)
        return true;
    // An emulated reservation may have lengthened the file: it is refused either way.
    struct stat now = {};
    if (fstat(fd, &now) == 0 && now.st_size != st.st_size)
    {
        const int restored = ftruncate(fd, st.st_size);
        static_cast<void>(restored);
    }
    return false;
}

// Copies the whole text file into `to` from its start.
bool copy_text(int text, int to, Peer peer, bool* stalled)
{
    if (lseek(text, 0, SEEK_SET) != 0)
        return false;
    std::vector<char> chunk(1 << 16);
    for (;;)
    {
        const ssize_t n = read(text, chunk.data(), chunk.size());
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || !write_all(to, chunk.data(), static_cast<std::size_t>(n), peer, stalled))
            return false;
    }
}

// Stops a descriptor from being shared with programs started later.
int own_copy(int fd)
{
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}
} // namespace

void VostFileWriter::setStallLimit(int milliseconds)
{
    gStallLimit = milliseconds > 0 ? milliseconds : DefaultStallLimit;
}

int VostFileWriter::stallLimit()
{
    return gStallLimit;
}

VostFileWriter::~VostFileWriter()
{
    discard();
}

void VostFileWriter::discard()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    stream_ = nullptr;
    if (!aside_.empty() && text_ >= 0)
    {
        // Only the file made here: its name may have been taken from it.
        struct stat mine = {};
        struct stat named = {};
        if (fstat(text_, &mine) == 0 && lstat(aside_.c_str(), &named) == 0 && same_file(mine, named))
            unlink(aside_.c_str());
    }
    aside_.clear();
    for (int* fd : {&text_, &place_})
    {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    output_ = -1;
    way_ = Way::None;
}

bool VostFileWriter::open(const char* path)
{
    discard();
    why_.clear();
    bool opened = false;
    try
    {
        opened = openTarget(path);
    }
    catch (const std::bad_alloc&)
    {
        opened = false;
    }
    if (!opened)
        discard();
    return opened;
}

bool VostFileWriter::openTarget(const char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    Found f;
    if (!follow(path, &f))
        return false;
    target_ = f.path;
    exists_ = f.exists;
    known_ = f.st;
    const Own own = own_of(f);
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
        return text_ >= 0;
    }
    if (!f.procLink && (!f.exists || S_ISREG(f.st.st_mode)))
    {
        // A file that may not be written is not replaced either.
        if (f.exists && access(target_.c_str(), W_OK) != 0)
            return false;
        text_ = make_aside(folder_of(target_), &aside_);
        if (text_ >= 0)
        {
            way_ = Way::Replace;
            return true;
        }
    }
    if (f.exists && feeds_input(f.st))
    {
        why_ = descriptor_text({Own::Input, 0}, false);
        return false;
    }
    // Where it stands: a FIFO without a reader is refused rather than waited
    // for, and a name found to be no link is never opened through a link put
    // there since.
    place_ = ::open(target_.c_str(),
                    O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (f.procLink ? 0 : O_NOFOLLOW) |
                        (f.exists ? 0 : O_CREAT | O_EXCL),
                    0666);
    if (place_ < 0)
        return false;
    struct stat opened = {};
    if (fstat(place_, &opened) != 0 || (f.exists && !same_file(opened, f.st)))
        return false;
    known_ = opened;
    way_ = Way::InPlace;
    text_ = make_scratch();
    return text_ >= 0;
}

FILE* VostFileWriter::stream()
{
    if (stream_ == nullptr && text_ >= 0)
    {
        const int copy = own_copy(text_);
        stream_ = copy >= 0 ? fdopen(copy, "wb") : nullptr;
        if (stream_ == nullptr && copy >= 0)
            close(copy);
    }
    return stream_;
}

bool VostFileWriter::commit(bool whole)
{
    bool done = whole && way_ != Way::None;
    if (stream_ != nullptr)
    {
        done = std::fclose(stream_) == 0 && done;
        stream_ = nullptr;
    }
    try
    {
        switch (way_)
        {
        case Way::Replace:
            done = replace(done);
            break;
        case Way::InPlace:
        {
            done = done && writeInPlace(place_, S_ISREG(known_.st_mode), false);
            // A file made here by this write goes with its failure.
            struct stat named = {};
            if (!done && !exists_ && lstat(target_.c_str(), &named) == 0 && same_file(named, known_))
                unlink(target_.c_str());
            break;
        }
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
            bool stalled = false;
            done = done && fd >= 0 && copy_text(text_, fd, peer, &stalled);
            if (stalled)
                why_ = "its reader took nothing for " + seconds_text(stallLimit());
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
    }
    discard();
    return done;
}

bool VostFileWriter::writeInPlace(int place, bool regular, bool socket)
{
    struct stat text = {};
    if (place < 0 || fstat(text_, &text) != 0)
        return false;
    bool stalled = false;
    bool done = (!regular || reserve_room(place, text.st_size)) &&
                copy_text(text_, place, regular ? Peer::File : socket ? Peer::Socket : Peer::Waiting, &stalled) &&
                (!regular || ftruncate(place, text.st_size) == 0);
    if (stalled)
        why_ = "its reader took nothing for " + seconds_text(stallLimit());
    done = close(place) == 0 && done;
    if (place == place_)
        place_ = -1;
    return done;
}

bool VostFileWriter::replace(bool whole)
{
    struct stat mine = {};
    struct stat named = {};
    const bool ours = fstat(text_, &mine) == 0 && lstat(aside_.c_str(), &named) == 0 && same_file(mine, named);
    bool done = whole && ours;
    if (done && exists_ && (mine.st_uid != known_.st_uid || mine.st_gid != known_.st_gid) &&
        fchown(text_, known_.st_uid, known_.st_gid) != 0)
    {
        // An owner this writer cannot give: the text goes into the file where
        // it stands, the same one it looked at.
        if (feeds_input(known_))
        {
            why_ = descriptor_text({Own::Input, 0}, false);
            return false;
        }
        const int place = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened = {};
        const bool same = place >= 0 && fstat(place, &opened) == 0 && same_file(opened, known_);
        if (!same && place >= 0)
            close(place);
        return same && writeInPlace(place, true, false);
    }
    // The target's permissions, or a new file's, given before it takes the name.
    const mode_t mode = exists_ ? known_.st_mode & 07777 : 0666 & ~process_umask();
    done = done && fchmod(text_, mode) == 0;
    // Only a regular file is replaced, or no file at all.
    struct stat now = {};
    const bool there = lstat(target_.c_str(), &now) == 0;
    if (done && !there && errno == ENOENT)
    {
        done = renameat2(AT_FDCWD, aside_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0;
        if (!done && (errno == EINVAL || errno == ENOSYS))
            done = std::rename(aside_.c_str(), target_.c_str()) == 0;
    }
    else
        done = done && there && S_ISREG(now.st_mode) && std::rename(aside_.c_str(), target_.c_str()) == 0;
    if (done)
        aside_.clear();
    return done;
}

FILE* vostFile_openRead(const char* path, std::uint64_t maxStreamBytes, std::string* why)
{
    try
    {
        Found f;
        if (path == nullptr || *path == '\0' || !follow(path, &f) || !f.exists)
            return nullptr;
        const Own own = own_of(f);
        const bool outputFile = own.kind == Own::Output && !f.procLink && S_ISREG(f.st.st_mode);
        if (own.kind != Own::None && !outputFile)
        {
            if (why != nullptr)
                *why = descriptor_text(own, true);
            return nullptr;
        }
        const int fd = ::open(f.path.c_str(),
                              O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (f.procLink ? 0 : O_NOFOLLOW));
        if (fd < 0)
            return nullptr;
        struct stat st = {};
        const int flags = fcntl(fd, F_GETFL);
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        {
            FILE* file = fdopen(fd, "rb");
            if (file == nullptr)
                close(fd);
            return file;
        }
        // A stream is read whole first, to be read again from its start.
        const int text = make_scratch();
        const int limit = VostFileWriter::stallLimit();
        std::vector<char> chunk(1 << 16);
        std::uint64_t total = 0;
        bool done = text >= 0;
        bool stalled = false;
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
                   write_all(text, chunk.data(), static_cast<std::size_t>(n), Peer::File, &stalled);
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
