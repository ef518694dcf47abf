// The path walk: a name followed part by part, each folder opened without
// following a link and each link read and followed here, and what the name
// leads to (one of the program's own descriptors, or a file like any other).
#include "filewriter/writer_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <termios.h>

namespace filewriter_internal
{
namespace
{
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

// Where a walk is: the folder reached, its name as shown, the parts ahead.
struct Walk
{
    std::deque<std::string> parts;
    Fd at;
    std::string shown;
    int links = 0;
};

// What one step of the walk came to.
enum class Step
{
    Next,    // on to the next part
    Arrived, // the last name found, `Found` filled
    Refused  // `Refusal` says why
};

Step refused(Refusal* refusal, int error)
{
    refusal->why = words_for(error);
    return Step::Refused;
}

// From the root or the working folder.
bool start(Walk* w, bool absolute, Refusal* refusal)
{
    w->at.reset(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    w->shown = absolute ? "/" : "";
    if (w->at.get() >= 0)
        return true;
    refusal->why = words_for(errno);
    return false;
}

// A folder reached without a link (most are) is opened at once, where the
// kernel can be asked to follow none. False where the kernel refused the
// path for a reason no link explains.
bool open_folders_at_once(Walk* w, Refusal* refusal)
{
    if (w->parts.size() <= 1)
        return true;
    std::string folder;
    for (std::size_t k = 0; k + 1 < w->parts.size(); ++k)
        folder = joined(folder, w->parts[k]);
    open_how how = {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long opened = fileWriter_seams.openFolders != nullptr
                            ? fileWriter_seams.openFolders(w->at.get(), folder.c_str())
                            : ::syscall(SYS_openat2, w->at.get(), folder.c_str(), &how, sizeof how);
    if (opened >= 0)
    {
        w->at.reset(static_cast<int>(opened));
        w->shown = joined(w->shown, folder);
        w->parts.erase(w->parts.begin(), w->parts.end() - 1);
        return true;
    }
    // A link on the way (the kernel's own guard on links may refuse it
    // first, EACCES), a kernel that cannot, or a part missing or no folder
    // (a lookup that ran beside a rename exchanging a folder and a link has
    // missed both): walked part by part below, where a refusal says what it is.
    if (errno == ELOOP || errno == EACCES || errno == ENOSYS || errno == EINVAL || errno == EPERM ||
        errno == EXDEV || errno == EAGAIN || errno == ENOENT || errno == ENOTDIR)
        return true;
    refusal->why = words_for(errno);
    return false;
}

// A part that must be a folder (or ".", ".."), opened without following a
// link: Next where it was one; else the part is looked at as a name.
Step into_folder(Walk* w, const std::string& part, bool last, bool* notFolder, Refusal* refusal)
{
    *notFolder = false;
    const int next = ::openat(w->at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next >= 0)
    {
        w->at.reset(next);
        w->shown = joined(w->shown, part);
        return last ? refused(refusal, EISDIR) : Step::Next;
    }
    // No folder, or none found (beside a rename that exchanges it): looked
    // at again as a name.
    if (errno != ENOTDIR && errno != ELOOP && errno != ENOENT)
        return refused(refusal, errno);
    *notFolder = true;
    return Step::Next;
}

Step arrive(Walk* w, const std::string& part, const struct stat* st, bool procLink, Found* f)
{
    f->folder.reset(w->at.release());
    f->name = part;
    f->exists = st != nullptr;
    f->procLink = procLink;
    if (st != nullptr)
        f->st = *st;
    return Step::Arrived;
}

// A link of the process table names no path: the kernel follows it, and as
// the last name it is where the walk stops.
Step through_process_table(Walk* w, const std::string& part, bool last, Found* f, Refusal* refusal)
{
    struct stat st = {};
    if (last)
        return ::fstatat(w->at.get(), part.c_str(), &st, 0) != 0 ? refused(refusal, errno)
                                                                 : arrive(w, part, &st, true, f);
    const int next = ::openat(w->at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0)
        return refused(refusal, errno);
    w->at.reset(next);
    w->shown = joined(w->shown, part);
    return Step::Next;
}

// A link read and followed here, where the kernel's guard would follow it.
Step follow_link(Walk* w, const std::string& part, const struct stat& st, Refusal* refusal)
{
    struct stat folder = {};
    if (++w->links > 40 || ::fstat(w->at.get(), &folder) != 0)
        return refused(refusal, ELOOP);
    refusal->why = refused_link(folder, joined(w->shown, part), st);
    if (!refusal->why.empty())
        return Step::Refused;
    if (fileWriter_seams.meanwhile != nullptr)
        fileWriter_seams.meanwhile("link looked at");
    std::vector<char> named(PATH_MAX + 1);
    const ssize_t n = ::readlinkat(w->at.get(), part.c_str(), named.data(), named.size());
    // No link any more: changed since it was looked at, so it is looked at again.
    if (n < 0 && errno == EINVAL)
    {
        w->parts.push_front(part);
        return Step::Next;
    }
    if (n <= 0 || static_cast<std::size_t>(n) >= named.size())
        return refused(refusal, n < 0 ? errno : ENAMETOOLONG);
    const std::string next(named.data(), static_cast<std::size_t>(n));
    push_parts(next, &w->parts);
    if (next[0] == '/' && !start(w, true, refusal))
        return Step::Refused;
    return Step::Next;
}

// One part of the path.
Step step(Walk* w, Found* f, Refusal* refusal)
{
    const std::string part = w->parts.front();
    w->parts.pop_front();
    const bool last = w->parts.empty();
    if (part.size() > NAME_MAX)
        return refused(refusal, ENAMETOOLONG);
    if (part == "." && !last)
        return Step::Next;
    if (!last || part == "." || part == "..")
    {
        bool notFolder = false;
        const Step s = into_folder(w, part, last, &notFolder, refusal);
        if (!notFolder)
            return s;
    }
    if (!last && fileWriter_seams.meanwhile != nullptr)
        fileWriter_seams.meanwhile("no folder");
    struct stat st = {};
    if (::fstatat(w->at.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno != ENOENT || !last ? refused(refusal, errno) : arrive(w, part, nullptr, false, f);
    // A folder now, that could not be opened as one a moment ago: swapped
    // (for a link, and back) while it was walked.
    if (!last && S_ISDIR(st.st_mode))
    {
        refusal->why = "the path changed while it was walked";
        return Step::Refused;
    }
    if (!S_ISLNK(st.st_mode))
        return last ? arrive(w, part, &st, false, f) : refused(refusal, ENOTDIR);
    struct statfs fs = {};
    if (::fstatfs(w->at.get(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC)
        return through_process_table(w, part, last, f, refusal);
    return follow_link(w, part, st, refusal);
}
} // namespace

// Walks `path` part by part from the working folder or the root: each folder
// opened without following a link, each link read and followed here, so that
// the kernel's guard on links holds at every part whatever the machine's
// setting (in a sticky folder others may add to, only a link of the
// follower's or of the folder's owner, and of one name). A link of the
// process table (/proc/self, an open file's /proc/self/fd/N) names no path:
// the kernel follows it, and as the last name it is where the walk stops. The
// last name need not be there yet.
bool walk(const char* path, Found* f, Refusal* refusal)
{
    Walk w;
    push_parts(path, &w.parts);
    if (!start(&w, path[0] == '/', refusal) || !open_folders_at_once(&w, refusal))
        return false;
    while (!w.parts.empty())
    {
        const Step s = step(&w, f, refusal);
        if (s != Step::Next)
            return s == Step::Arrived;
    }
    // Nothing but the folder started from ("", "/").
    refusal->why = words_for(EISDIR);
    return false;
}

std::string process_table_name(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

namespace
{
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
    const std::string self = process_table_name(f.folder.get());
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
} // namespace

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
} // namespace filewriter_internal
