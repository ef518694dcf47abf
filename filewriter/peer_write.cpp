// Writing a text made first in a file of its own to where it goes: a regular
// file, or a peer that takes it (a pipe, FIFO, socket or terminal), waited for
// while it takes and given up once it takes nothing for the stall limit.
#include "filewriter/writer_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>

namespace filewriter_internal
{
// A file of the temporary folder that a text is made in first, known by its
// descriptor alone. -1 (and errno) when none can be made.
int make_scratch()
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    const std::string at = (ec ? std::filesystem::path("/tmp") : folder).string();
    // Nameless from the start where the file system makes such files: a kill
    // at any time leaves nothing in the temporary folder.
    const int held = ::open(at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (held >= 0)
    {
        const int fd = open_nameless(held, O_RDWR | O_CLOEXEC, 0600);
        ::close(held);
        if (fd >= 0)
        {
            if (fileWriter_seams.meanwhile != nullptr)
                fileWriter_seams.meanwhile("scratch made");
            return fd;
        }
    }
    // Elsewhere it has a name until it is open: a kill in that instant leaves
    // it there, empty and its owner's alone.
    std::string name = at + "/morvane-XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
    {
        if (fileWriter_seams.meanwhile != nullptr)
            fileWriter_seams.meanwhile("scratch made");
        unlink(name.c_str());
    }
    return fd;
}

// Stops a descriptor from being shared with programs started later.
int own_copy(int fd)
{
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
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

namespace
{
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

// Cut where a line ends, where one does within `part`.
std::size_t at_line_end(const char* data, std::size_t part, std::size_t left)
{
    if (part >= left)
        return left;
    const void* end = memrchr(data, '\n', part);
    return end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1 : part;
}

// What a pipe of the writer's own takes now without waiting: its size less
// what it holds, less two pages (a page partly read and one partly written
// hold less than a page each). Asked only once what it was known to take is
// given.
std::size_t pipe_room(int fd, Flow* flow)
{
    if (flow->capacity < 0)
    {
        const int size = fcntl(fd, F_GETPIPE_SZ);
        flow->capacity = size > 0 ? size : 0;
    }
    int held = 0;
    if (flow->capacity == 0 || ioctl(fd, FIONREAD, &held) != 0 || held < 0)
        return 0;
    const long long slack = 2 * 4096;
    const long long room = flow->capacity - held - slack;
    return room > 0 ? static_cast<std::size_t>(room) : 0;
}

// A reader is woken once a write is whole: parts of half a pipe of the
// system's size let it take one while the next is written.
constexpr std::size_t LargestPart = 32 << 10;

// The next part of `data` to give a peer. A pipe shared with others takes no
// more than its atomic size at once. Given whole lines (`lines`), a pipe of
// the writer's own takes parts that end at a line's end where one does, each
// taken whole or not at all, so a text cut there ends at a line's end: as
// much as it has room for (up to LargestPart), or (with little room) its
// atomic size.
std::size_t next_part(const char* data, std::size_t left, Peer peer, bool lines, int fd, Flow* flow)
{
    if (!lines && peer != Peer::SmallParts)
        return left;
    if (!lines || peer != Peer::Waiting)
    {
        const std::size_t part = std::min<std::size_t>(left, PIPE_BUF);
        return lines ? at_line_end(data, part, left) : part;
    }
    if (flow->room < std::min<std::size_t>(left, 2 * PIPE_BUF))
        flow->room = pipe_room(fd, flow);
    const std::size_t part = std::min({left, LargestPart, std::max<std::size_t>(flow->room, PIPE_BUF)});
    return at_line_end(data, part, left);
}
} // namespace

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
        const std::size_t part = next_part(data + done, size - done, peer, lines, fd, flow);
        const ssize_t n = peer == Peer::Socket ? send(fd, data + done, part, MSG_DONTWAIT | MSG_NOSIGNAL)
                                               : write(fd, data + done, part);
        if (n > 0)
        {
            done += static_cast<std::size_t>(n);
            if (peer != Peer::File)
            {
                // Room made is progress too; what waits is looked at only
                // once a write has to wait.
                flow->written += static_cast<std::uint64_t>(n);
                flow->since = std::chrono::steady_clock::now();
                flow->queue = -1;
                flow->room -= std::min(flow->room, static_cast<std::size_t>(n));
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && peer != Peer::File)
        {
            flow->room = 0;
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
} // namespace filewriter_internal
