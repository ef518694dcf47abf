// The stream a text is written into: the writer's own, so that a write that
// fails keeps its reason, and its place kept here (an SDIF export asks it at
// every frame; the kernel is never asked).
#include "filewriter/writer_internal.h"

#include <cerrno>
#include <new>

#include <stdio_ext.h>

using namespace filewriter_internal;

struct FileWriterStream
{
    static ssize_t write(void* cookie, const char* data, size_t size)
    {
        auto* t = &static_cast<FileWriter*>(cookie)->text_;
        std::size_t done = 0;
        while (done < size)
        {
            const ssize_t n = ::write(t->fd, data + done, size - done);
            if (n > 0)
            {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (t->failed == 0)
                t->failed = n < 0 ? errno : ENOSPC;
            break;
        }
        t->at += static_cast<off_t>(done);
        return static_cast<ssize_t>(done);
    }
    static int seek(void* cookie, off64_t* offset, int whence)
    {
        auto* t = &static_cast<FileWriter*>(cookie)->text_;
        off_t to = 0;
        if (whence == SEEK_SET)
            to = *offset;
        else if (whence == SEEK_CUR)
            to = t->at + *offset;
        else
        {
            to = lseek(t->fd, *offset, SEEK_END);
            if (to < 0)
                return -1;
            t->at = to;
        }
        if (to != t->at)
        {
            if (lseek(t->fd, to, SEEK_SET) != to)
                return -1;
            t->at = to;
        }
        *offset = to;
        return 0;
    }
    static int close(void*) { return 0; }
};

FILE* FileWriter::stream()
{
    if (text_.stream == nullptr && text_.fd >= 0)
    {
        const cookie_io_functions_t calls = {nullptr, FileWriterStream::write, FileWriterStream::seek,
                                             FileWriterStream::close};
        // Large parts to the system at once, and no memory cleared for nothing.
        constexpr std::size_t Buffer = 1 << 16;
        if (text_.buffer == nullptr)
            text_.buffer.reset(new (std::nothrow) char[Buffer]);
        text_.stream = text_.buffer != nullptr ? fopencookie(this, "wb", calls) : nullptr;
        if (text_.stream != nullptr && setvbuf(text_.stream, text_.buffer.get(), _IOFBF, Buffer) != 0)
        {
            std::fclose(text_.stream);
            text_.stream = nullptr;
        }
        // A short text: no memory asked for it.
        if (text_.stream == nullptr && why_.empty())
            why_ = "out of memory";
    }
    return text_.stream;
}

bool FileWriter::closeStream()
{
    if (text_.stream == nullptr)
        return true;
    bool done = std::ferror(text_.stream) == 0;
    done = std::fflush(text_.stream) == 0 && done;
    std::fclose(text_.stream);
    text_.stream = nullptr;
    if (!done && why_.empty())
        why_ = text_.failed != 0 ? words_for(text_.failed) : "a write into it failed";
    return done;
}
