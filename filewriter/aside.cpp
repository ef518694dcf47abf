// The aside: the new file a regular file's text is written into, beside the
// target, and given the target's owner, mode and attributes and then its
// name once whole.
#include "filewriter/writer_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>

using namespace filewriter_internal;

namespace
{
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

int link_by_descriptor(int fd, int folder, const char* name)
{
    if (fileWriter_seams.linkByDescriptor != nullptr)
        return fileWriter_seams.linkByDescriptor(fd, folder, name);
    return ::linkat(fd, "", folder, name, AT_EMPTY_PATH);
}

// Gives a nameless file a name in a folder; fails as linkat does (EEXIST
// where the name is taken: never replaces).
int link_nameless(int fd, int folder, const char* name)
{
    if (link_by_descriptor(fd, folder, name) == 0)
        return 0;
    // Without the right to link by descriptor, through its name in the process table.
    if (errno != ENOENT && errno != EPERM)
        return -1;
    return ::linkat(AT_FDCWD, process_table_name(fd).c_str(), folder, name, AT_SYMLINK_FOLLOW);
}

// Whether a nameless file can be given a name here, asked before anything is
// written into it: a link to "." is refused as a name taken where the kernel
// lets this process link by descriptor (before 6.10, only a capable one), and
// otherwise the process table must hold the file's name (no /proc: none).
bool nameable(int fd, int folder)
{
    if (link_by_descriptor(fd, folder, ".") != 0 && errno == EEXIST)
        return true;
    struct stat named = {};
    return fstatat(AT_FDCWD, process_table_name(fd).c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
}
} // namespace

int filewriter_internal::open_nameless(int folder, int flags, mode_t mode)
{
    return fileWriter_seams.openNameless != nullptr ? fileWriter_seams.openNameless(folder, flags, mode)
                                                    : ::openat(folder, ".", O_TMPFILE | flags, mode);
}

// Makes the aside in the folder, for its owner alone: a file without a name
// where the file system has them, else one under a random name (a name that
// is taken, by a file or a link, is never opened). Either is held locked
// while this writer lives, so that a later write knows one a killed write
// left. Where nothing stands at the target's name, what a program's new file
// takes there is learnt too. -1 and `*error` where none can be made.
int FileWriter::makeAside(int* error)
{
    const int folder = target_.folder;
    sweep_step(folder, target_.folderStat);
    const int flags = O_RDWR | O_CLOEXEC;
    // A new file's: made as a program makes one, the kernel gives it the
    // umask or the folder's default ACL; nameless, no one else can open it
    // before it is its owner's alone.
    const mode_t mode = target_.exists ? 0600 : 0666;
    int fd = open_nameless(folder, flags, mode);
    // A nameless file that could not be given a name would be written for
    // nothing: a named aside then.
    if (fd >= 0 && !nameable(fd, folder))
    {
        ::close(fd);
        fd = -1;
        errno = EOPNOTSUPP;
    }
    if (fd >= 0)
    {
        aside_.nameless = true;
        // Held from the start, so that no sweep takes it once it has a name.
        hold_aside(fd);
        if (fstat(fd, &aside_.made) == 0 && (target_.exists || fchmod(fd, 0600) == 0))
        {
            aside_.newMode = aside_.made.st_mode & 07777;
            return fd;
        }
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
    // A named aside is its owner's alone from the start: a new file's mode
    // and ACL are learnt from another.
    if (!target_.exists && !lookAtANewFile(error))
        return -1;
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const std::string name = random_aside_name();
        if (name.empty())
        {
            *error = errno;
            return -1;
        }
        fd = ::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | flags, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
        {
            *error = errno;
            return -1;
        }
        // Locked, and still at its name: a later write's sweep took none of it.
        struct stat named = {};
        if (hold_aside(fd) && fstat(fd, &aside_.made) == 0 &&
            fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(aside_.made, named))
        {
            aside_.name = name;
            aside_.nameless = false;
            if (fileWriter_seams.meanwhile != nullptr)
                fileWriter_seams.meanwhile("aside made");
            return fd;
        }
        ::close(fd);
    }
    *error = EEXIST;
    return -1;
}

// What a program's new file takes in the folder (the umask, or the folder's
// default ACL), as the kernel gives it to a file made for the purpose under a
// random name and removed at once: no process's umask is read or changed.
bool FileWriter::lookAtANewFile(int* error)
{
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const std::string name = random_aside_name();
        if (name.empty())
            break;
        const int folder = target_.folder;
        Fd made(::openat(folder, name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDONLY | O_CLOEXEC, 0666));
        if (made.get() < 0 && errno == EEXIST)
            continue;
        struct stat st = {};
        struct stat named = {};
        const bool looked = made.get() >= 0 && fstat(made.get(), &st) == 0 &&
                            read_access_acl(made.get(), &aside_.newAcl);
        const int failed = errno;
        if (made.get() >= 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            same_file(named, st))
            unlinkat(folder, name.c_str(), 0);
        if (!looked)
        {
            *error = failed;
            return false;
        }
        aside_.newMode = st.st_mode & 07777;
        aside_.newAclGiven = true;
        return true;
    }
    *error = errno;
    return false;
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
        if (link_nameless(text_.fd, target_.folder, name.c_str()) == 0)
        {
            aside_.name = name;
            aside_.nameless = false;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    why_ = errno == EEXIST ? "no name for a new file beside it is free" : words_for(errno);
    return false;
}

bool FileWriter::replace()
{
    const Target& t = target_;
    // Only the aside made here is put in place: its name may have been taken from it.
    struct stat named = {};
    if (!aside_.nameless && (fstatat(t.folder, aside_.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                             !same_file(aside_.made, named)))
    {
        why_ = "the new file made beside it was taken away meanwhile";
        return false;
    }
    // The target's permissions, or a new file's, given before it takes the name.
    const mode_t mode = t.exists ? t.known.st_mode & 07777 : aside_.newMode;
    // Root's aside that another will own, or may write (and so lock), is
    // marked root's, with its writer, for a sweep to know it should a kill
    // leave it with a name. Where no mark can be set (a file system without
    // such attributes, root of a user namespace), one given another owner and
    // left so is that user's to every eye, and no sweep takes it.
    if (aside_.made.st_uid == 0 && (!aside_.nameless || t.exists) &&
        ((t.exists && t.known.st_uid != 0) || (mode & 022) != 0))
    {
        const std::string mark = aside_mark();
        aside_.marked = ::fsetxattr(text_.fd, AsideMark, mark.data(), mark.size(), 0) == 0;
    }
    if (t.exists && (aside_.made.st_uid != t.known.st_uid || aside_.made.st_gid != t.known.st_gid))
    {
        if (fchown(text_.fd, t.known.st_uid, t.known.st_gid) != 0)
            return replaceWhereItStands("");
    }
    // Its extended attributes (its ACL among them) once it has its owner, who
    // may be the only one allowed to hold some; one that cannot be given
    // would leave the new file open wider than the old.
    if (t.held >= 0)
    {
        const std::string refused = copy_attributes(t.held, t.folder, t.name.c_str(), text_.fd);
        // Not held over the rename: the old file goes with its last name, as
        // any file replaced (held open, it would wait as an orphan to go).
        ::close(target_.held);
        target_.held = -1;
        if (!refused.empty())
            return replaceWhereItStands(refused);
    }
    else if (aside_.newAclGiven)
    {
        const int error = give_access_acl(text_.fd, aside_.newAcl);
        if (error != 0)
        {
            why_ = "a new file's ACL cannot be given to it: " + words_for(error);
            return false;
        }
    }
    if (fchmod(text_.fd, mode) != 0)
    {
        why_ = words_for(errno);
        return false;
    }
    // Only a regular file is replaced, or no file at all: never a link, FIFO
    // or socket put at the name meanwhile, nor a file made where none was.
    struct stat now = {};
    if (t.exists && fstatat(t.folder, t.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0)
    {
        why_ = S_ISREG(now.st_mode) ? refused_node(t.folderStat, now)
                                    : "something other than a file was put at its name meanwhile";
        return why_.empty() ? putOver() : false;
    }
    if (t.exists && errno != ENOENT)
    {
        why_ = words_for(errno);
        return false;
    }
    // Gone meanwhile: made anew.
    return putNew();
}

// An owner or attribute this writer cannot give a new file (`whyNot`, empty
// for an owner): the text goes into the file where it stands, the same one it
// looked at, if no other name leads to it.
bool FileWriter::replaceWhereItStands(const std::string& whyNot)
{
    const Target& t = target_;
    const std::string first = whyNot.empty() ? "" : whyNot + ", and ";
    if (feeds_input(t.known))
    {
        why_ = first + descriptor_text({Own::Input, 0}, false);
        return false;
    }
    const int place = ::openat(t.folder, t.name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (place < 0)
    {
        // Gone since it was looked at: what stopped its replacement no
        // longer matters, the folder is there.
        why_ = errno == ENOENT ? PutMeanwhile : first + words_for(errno);
        return false;
    }
    struct stat opened = {};
    if (fstat(place, &opened) != 0 || !same_file(opened, t.known))
        why_ = PutMeanwhile;
    else if (!S_ISREG(opened.st_mode) || opened.st_nlink > 1)
        why_ = first + SecondLink;
    else
        return writeInPlace(place, opened);
    close(place);
    return false;
}

// The aside renamed over the file at the target's name.
bool FileWriter::putOver()
{
    if (aside_.nameless && !nameAside())
        return false;
    if (fileWriter_seams.meanwhile != nullptr)
        fileWriter_seams.meanwhile("aside named");
    if (renameat(target_.folder, aside_.name.c_str(), target_.folder, target_.name.c_str()) != 0)
    {
        why_ = errno == EBUSY ? "a file system is mounted on it" : words_for(errno);
        return false;
    }
    aside_.name.clear();
    unmark();
    return true;
}

// The aside given the target's name where none is: never over a file made
// there meanwhile.
bool FileWriter::putNew()
{
    const int folder = target_.folder;
    const char* name = target_.name.c_str();
    int put = -1;
    if (aside_.nameless)
        put = link_nameless(text_.fd, folder, name);
    else
    {
        put = fileWriter_seams.renameNoReplace != nullptr
                  ? fileWriter_seams.renameNoReplace(folder, aside_.name.c_str(), name)
                  : renameat2(folder, aside_.name.c_str(), folder, name, RENAME_NOREPLACE);
        if (put != 0 && (errno == EINVAL || errno == ENOSYS))
        {
            // A file system that cannot rename so: a second name refuses a
            // name taken meanwhile just as well, and the first then goes.
            put = linkat(folder, aside_.name.c_str(), folder, name, 0);
            if (put == 0)
                unlinkat(folder, aside_.name.c_str(), 0);
        }
    }
    if (put != 0)
    {
        why_ = words_for(errno);
        return false;
    }
    aside_.name.clear();
    unmark();
    return true;
}

// The file in place is no aside any more.
void FileWriter::unmark()
{
    if (aside_.marked)
        ::fremovexattr(text_.fd, AsideMark);
    aside_.marked = false;
}
