// The opening of a file to read that goes with the writer: a name walked as
// the writer walks it, the program's own descriptors refused, and a stream
// (a FIFO, a device) read whole first so that it can be read again.
#include "filewriter/writer_internal.h"

#include <cerrno>
#include <new>
#include <vector>

#include <fcntl.h>
#include <poll.h>

using namespace filewriter_internal;

namespace
{
// A stream (a FIFO, a device) read whole into a scratch file first, to be
// read again from its start; `fd` is closed.
FILE* read_whole(int fd, std::uint64_t maxStreamBytes, std::string* why)
{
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
} // namespace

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
                *why = S_ISSOCK(f.st.st_mode)              ? "it is a socket"
                       : errno == EACCES || errno == EPERM ? "no right to read it"
                       : errno == ENXIO                    ? no_device(f.st)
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
        return read_whole(fd, maxStreamBytes, why);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
