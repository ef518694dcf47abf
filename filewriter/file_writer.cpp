#include "filewriter/file_writer.h"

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
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <termios.h>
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

// The terminal standard input reads, by any name: its own (/dev/pts/N, the
// same device) or /dev/tty where it is the controlling terminal. Read, it
// would take the program's next input lines.
bool reads_terminal(const struct stat& st)
{
    struct stat input = {};
    if (!S_ISCHR(st.st_mode) || fstat(0, &input) != 0 || !S_ISCHR(input.st_mode) || !isatty(0))
        return false;
    return st.st_rdev == input.st_rdev || (st.st_rdev == makedev(5, 0) && tcgetsid(0) >= 0);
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

// Makes the aside in the folder: a new file for its owner alone, whose name is
// its own length whatever the target's. A name that is taken, by a file or a
// link, is never opened. -1 where none can be made (a read-only folder).
int make_aside(int folder, std::string* aside)
{
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        *aside = ".morvane-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".part";
        const int fd = ::openat(folder, aside->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    aside->clear();
    return -1;
}

// A name the system would refuse: longer than a path may be, or with a part
// longer than a name may be. Refused before any text is written.
bool too_long(const char* path)
{
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX)
        return true;
    std::size_t part = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        part = path[i] == '/' ? 0 : part + 1;
        if (part > NAME_MAX)
            return true;
    }
    return false;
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

// Looks at what the peer took since the last look: what it took is progress.
void look(int fd, Flow* flow)
{
    const long long now = queued(fd);
    if (now >= 0 && flow->queue >= 0 && now < flow->queue)
    {
        flow->taken += static_cast<std::uint64_t>(flow->queue - now);
        flow->since = std::chrono::steady_clock::now();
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

// Writes all of `data`. A pipe or socket whose reader has gone fails the
// write as any failure does, and the program lives on, whatever its host does
// with the broken-pipe signal. A peer that took nothing for the stall limit
// fails it, `flow->stalled` set.
bool write_all(int fd, const char* data, std::size_t size, Peer peer, Flow* flow)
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
        const std::size_t part = peer == Peer::SmallParts ? std::min<std::size_t>(size - done, PIPE_BUF) : size - done;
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
            continue;
        }
        failed = true;
        broken = n < 0 && errno == EPIPE;
    }
    failed = failed || done < size;
    if (flow->stalled)
    {
        // What it took in all, from what waits in it still.
        const long long left = queued(fd);
        if (left >= 0 && static_cast<std::uint64_t>(left) <= flow->written)
            flow->taken = std::max(flow->taken, flow->written - static_cast<std::uint64_t>(left));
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
bool copy_text(int text, int to, Peer peer, Flow* flow)
{
    struct stat st = {};
    if (fstat(text, &st) != 0 || lseek(text, 0, SEEK_SET) != 0)
        return false;
    flow->total = static_cast<std::uint64_t>(st.st_size);
    flow->since = std::chrono::steady_clock::now();
    std::vector<char> chunk(1 << 16);
    for (;;)
    {
        const ssize_t n = read(text, chunk.data(), chunk.size());
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || !write_all(to, chunk.data(), static_cast<std::size_t>(n), peer, flow))
            return false;
    }
}

// Stops a descriptor from being shared with programs started later.
int own_copy(int fd)
{
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}
} // namespace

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

void FileWriter::abandon()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    stream_ = nullptr;
    if (folder_ >= 0)
    {
        // Only what was made here: the aside, or the target made for a write
        // in place. Another may have taken its name since.
        struct stat named = {};
        if (!aside_.empty() && fstatat(folder_, aside_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            same_file(mine_, named))
            unlinkat(folder_, aside_.c_str(), 0);
        if (way_ == Way::InPlace && !exists_ && fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            same_file(known_, named))
            unlinkat(folder_, name_.c_str(), 0);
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
    }
    if (!opened)
        abandon();
    return opened;
}

bool FileWriter::openTarget(const char* path)
{
    if (path == nullptr || *path == '\0' || too_long(path))
        return false;
    Found f;
    if (!follow(path, &f) || too_long(f.path.c_str()))
        return false;
    if (!f.procLink)
    {
        // The folder is opened once, and what stands at the name is learnt
        // there: every later step goes through this descriptor.
        const std::size_t slash = f.path.rfind('/');
        name_ = slash == std::string::npos ? f.path : f.path.substr(slash + 1);
        if (name_.empty() || name_ == "." || name_ == "..")
            return false;
        folder_ = ::open(folder_of(f.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0)
            return false;
        struct stat st = {};
        f.exists = fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!f.exists && errno != ENOENT)
            return false;
        if (!f.exists)
            st = {};
        f.st = st;
        // A link put there since the name was followed is not followed.
        if (f.exists && S_ISLNK(f.st.st_mode))
            return false;
    }
    target_ = f.path;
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
        return text_ >= 0;
    }
    if (!f.procLink && (!f.exists || S_ISREG(f.st.st_mode)))
    {
        // A file that may not be written is not replaced either.
        if (f.exists && faccessat(folder_, name_.c_str(), W_OK, 0) != 0)
            return false;
        text_ = make_aside(folder_, &aside_);
        if (text_ >= 0)
        {
            way_ = Way::Replace;
            return fstat(text_, &mine_) == 0;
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
    const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (f.exists ? 0 : O_CREAT | O_EXCL);
    place_ = f.procLink ? ::open(target_.c_str(), flags, 0666)
                        : ::openat(folder_, name_.c_str(), flags | O_NOFOLLOW, 0666);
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

FILE* FileWriter::stream()
{
    if (stream_ == nullptr && text_ >= 0)
    {
        const int copy = own_copy(text_);
        stream_ = copy >= 0 ? fdopen(copy, "wb") : nullptr;
        if (stream_ == nullptr && copy >= 0)
            close(copy);
        // One seek, and the C library keeps the position itself: else every
        // ftello asks the kernel (an SDIF export asks it at every frame).
        if (stream_ != nullptr && fseeko(stream_, 0, SEEK_SET) != 0)
        {
            std::fclose(stream_);
            stream_ = nullptr;
        }
    }
    return stream_;
}

bool FileWriter::commit()
{
    bool done = way_ != Way::None;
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
            done = done && replace();
            break;
        case Way::InPlace:
            done = done && writeInPlace(place_, S_ISREG(known_.st_mode), S_ISSOCK(known_.st_mode));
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
            done = done && fd >= 0 && copy_text(text_, fd, peer, &flow);
            if (flow.stalled)
                why_ = stall_text(flow);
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
    // What is in place stays there.
    if (done)
        way_ = Way::None;
    abandon();
    return done;
}

bool FileWriter::writeInPlace(int place, bool regular, bool socket)
{
    struct stat text = {};
    Flow flow;
    bool done = place >= 0 && fstat(text_, &text) == 0 && (!regular || reserve_room(place, text.st_size)) &&
                copy_text(text_, place, regular ? Peer::File : socket ? Peer::Socket : Peer::Waiting, &flow) &&
                (!regular || ftruncate(place, text.st_size) == 0);
    if (flow.stalled)
        why_ = stall_text(flow);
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
    if (fstatat(folder_, aside_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(mine_, named))
        return false;
    if (exists_ && (mine_.st_uid != known_.st_uid || mine_.st_gid != known_.st_gid) &&
        fchown(text_, known_.st_uid, known_.st_gid) != 0)
    {
        // An owner this writer cannot give: the text goes into the file where
        // it stands, the same one it looked at.
        if (feeds_input(known_))
        {
            why_ = descriptor_text({Own::Input, 0}, false);
            return false;
        }
        const int place = ::openat(folder_, name_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened = {};
        const bool same = place >= 0 && fstat(place, &opened) == 0 && same_file(opened, known_);
        if (!same && place >= 0)
            close(place);
        return same && writeInPlace(place, true, false);
    }
    // The target's permissions, or a new file's, given before it takes the name.
    const mode_t mode = exists_ ? known_.st_mode & 07777 : 0666 & ~process_umask();
    if (fchmod(text_, mode) != 0)
        return false;
    // Only a regular file is replaced, or no file at all: never a link, FIFO
    // or socket put at the name meanwhile, nor a file made where none was.
    struct stat now = {};
    bool done = false;
    if (exists_ && fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0)
        done = S_ISREG(now.st_mode) && renameat(folder_, aside_.c_str(), folder_, name_.c_str()) == 0;
    else if (!exists_ || errno == ENOENT)
    {
        done = renameat2(folder_, aside_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE) == 0;
        if (!done && (errno == EINVAL || errno == ENOSYS))
        {
            // A file system that cannot rename so: a second name refuses a
            // name taken meanwhile just as well.
            done = linkat(folder_, aside_.c_str(), folder_, name_.c_str(), 0) == 0;
            if (done)
                unlinkat(folder_, aside_.c_str(), 0);
        }
    }
    if (done)
        aside_.clear();
    return done;
}

FILE* fileWriter_openRead(const char* path, std::uint64_t maxStreamBytes, std::string* why)
{
    try
    {
        Found f;
        if (path == nullptr || *path == '\0' || !follow(path, &f) || !f.exists)
            return nullptr;
        const Own own = own_of(f, true);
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
        const int limit = FileWriter::stallLimit();
        std::vector<char> chunk(1 << 16);
        std::uint64_t total = 0;
        bool done = text >= 0;
        bool stalled = false;
        Flow scratch;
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
                   write_all(text, chunk.data(), static_cast<std::size_t>(n), Peer::File, &scratch);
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
