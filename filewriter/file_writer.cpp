// The writer's verbs: open decides the way a write takes, commit puts the
// text in place by that way, abandon leaves the target as it was.
#include "filewriter/writer_internal.h"

#include <atomic>
#include <cerrno>
#include <new>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <stdio_ext.h>

FileWriterSeams fileWriter_seams = {};

using namespace filewriter_internal;

namespace
{
std::atomic<int> gStallLimit{DefaultStallLimit};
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
    // A write into the stream that failed is why, if nothing else is; what
    // the stream still holds is not written.
    if (text_.stream != nullptr)
    {
        const bool failed = std::ferror(text_.stream) != 0;
        __fpurge(text_.stream);
        std::fclose(text_.stream);
        text_.stream = nullptr;
        try
        {
            if (failed && why_.empty())
                why_ = text_.failed != 0 ? words_for(text_.failed) : "a write into it failed";
        }
        catch (const std::bad_alloc&)
        {
            why_ = "out of memory";
        }
    }
    if (target_.folder >= 0 && !aside_.name.empty())
    {
        // Only the aside made here: another may have taken its name since.
        struct stat named = {};
        if (fstatat(target_.folder, aside_.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            same_file(aside_.made, named))
            unlinkat(target_.folder, aside_.name.c_str(), 0);
    }
    aside_.name.clear();
    aside_.nameless = false;
    aside_.marked = false;
    aside_.newAclGiven = false;
    aside_.newAcl.clear();
    // The program's own descriptor is the program's to close.
    if (way_.kind == Way::Output)
        way_.place = -1;
    for (int* fd : {&text_.fd, &way_.place, &target_.held, &target_.folder})
    {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    way_.kind = Way::None;
    text_.at = 0;
    text_.failed = 0;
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
    Target& t = target_;
    t.name = f.name;
    t.exists = f.exists;
    t.known = f.st;
    if (fileWriter_seams.meanwhile != nullptr)
        fileWriter_seams.meanwhile("target looked at");
    const Own own = own_of(f, false);
    if (own.kind == Own::Input || own.kind == Own::Other)
    {
        why_ = descriptor_text(own, false);
        return false;
    }
    if (own.kind == Own::Output)
    {
        way_.kind = Way::Output;
        way_.place = own.fd;
        text_.fd = make_scratch();
        if (text_.fd < 0)
            why_ = "the temporary folder: " + words_for(errno);
        return text_.fd >= 0;
    }
    t.folder = f.folder.release();
    if (fstat(t.folder, &t.folderStat) != 0)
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
        // A file or FIFO another put in a folder others may add to could be
        // a trap set for this writer: the kernel's guard refuses it to a
        // plain open.
        why_ = f.exists ? refused_node(t.folderStat, f.st) : "";
        if (!why_.empty())
            return false;
    }
    bool inPlace = true;
    if (!f.procLink && (!f.exists || S_ISREG(f.st.st_mode)) && !openAside(&inPlace))
        return false;
    if (!inPlace)
        return true;
    return openInPlace(f.procLink, f.st);
}

// A regular file, or nothing: the aside it is written into. False where the
// target is refused; `*inPlace` where it is to be written where it stands
// (its folder takes no new name).
bool FileWriter::openAside(bool* inPlace)
{
    Target& t = target_;
    *inPlace = false;
    // A file that may not be written is not replaced either; one gone since
    // it was looked at leaves the name free, as for a new file.
    if (t.exists && faccessat(t.folder, t.name.c_str(), W_OK, 0) != 0)
    {
        if (errno != ENOENT)
        {
            why_ = words_for(errno);
            return false;
        }
        t.exists = false;
    }
    int error = 0;
    text_.fd = makeAside(&error);
    if (text_.fd >= 0)
    {
        way_.kind = Way::Replace;
        return holdTarget();
    }
    struct statfs fs = {};
    if (fstatfs(t.folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC)
    {
        why_ = t.exists ? "it is a file of the kernel's process table (/proc)"
                        : "the kernel's process table (/proc) takes no new file";
        return false;
    }
    // A folder removed (a working folder removed, or the folder meanwhile)
    // takes no new file, for root too: said so, not as a right wanting.
    struct stat folder = {};
    if (fstat(t.folder, &folder) == 0 && folder.st_nlink == 0)
        error = ENOENT;
    // Written where it stands only where the folder takes no new name,
    // and never through a second link.
    if (!t.exists || (error != EACCES && error != EPERM))
    {
        why_ = error == EEXIST ? "no name for a new file beside it is free" : words_for(error);
        return false;
    }
    if (t.known.st_nlink > 1)
    {
        why_ = SecondLink;
        return false;
    }
    *inPlace = true;
    return true;
}

std::string fileWriter_refusedName(const char* path)
{
    try
    {
        return path == nullptr || *path == '\0' ? "no name given" : too_long(path);
    }
    catch (const std::bad_alloc&)
    {
        return "out of memory";
    }
}

std::string fileWriter_pathTooLong()
{
    return path_too_long();
}

// The file at the target's name held, the one looked at: its attributes go
// to the aside, whatever is put at the name meanwhile.
bool FileWriter::holdTarget()
{
    Target& t = target_;
    if (!t.exists)
        return true;
    t.held = ::openat(t.folder, t.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st = {};
    if (t.held >= 0 && fstat(t.held, &st) == 0 && same_file(st, t.known))
        return true;
    why_ = t.held >= 0 || errno == ENOENT ? PutMeanwhile : words_for(errno);
    return false;
}

bool FileWriter::commit()
{
    bool done = way_.kind != Way::None;
    try
    {
        if (!done && why_.empty())
            why_ = "nothing was opened to write";
        done = closeStream() && done;
        switch (way_.kind)
        {
        case Way::Replace:
            done = done && replace();
            break;
        case Way::InPlace:
            done = done && writeInPlace(way_.place, target_.known);
            break;
        case Way::Output:
            done = done && writeOutput();
            break;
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
        way_.kind = Way::None;
        way_.place = -1;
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

// The program's own output, written at its place.
bool FileWriter::writeOutput()
{
    const int output = way_.place;
    struct stat st = {};
    if (fstat(output, &st) != 0)
        return false;
    int fd = -1;
    Peer peer = Peer::File;
    if (S_ISREG(st.st_mode))
        fd = own_copy(output); // at its place among what the program wrote
    else if (S_ISSOCK(st.st_mode))
    {
        fd = own_copy(output);
        peer = Peer::Socket;
    }
    else
    {
        // A description of its own, that waits for no one; else the shared
        // one, in parts that fit the room there is.
        const std::string name = process_table_name(output);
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
            fd = own_copy(output);
            peer = Peer::SmallParts;
        }
    }
    Flow flow;
    int error = 0;
    if (fd < 0)
        error = errno;
    bool done = fd >= 0 && copy_text(text_.fd, fd, peer, S_ISFIFO(st.st_mode), &flow, &error);
    if (flow.stalled)
        why_ = stall_text(flow);
    else if (error != 0 && why_.empty())
        why_ = words_for(error);
    if (fd >= 0)
        done = close(fd) == 0 && done;
    return done;
}
