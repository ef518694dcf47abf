/*
 * Gives file-writer tests their scratch folders, their files and ways to read back owners, modes,
 * ACL bytes and extended attributes. Writes go through FileWriter and come back as a string,
 * either "written" or the reason for failing, so a test can compare one value. AsIfOn and AtStep
 * steer the writer through the global fileWriter_seams, to imitate a poorer file system or to act
 * in the middle of a write. StoppedWriter combines these in a forked child that halts at a chosen
 * point and then waits to be killed or told to go on.
 */
#include "tests/filewriter/writer_fixture.h"

#include "testing/process/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace writer_fixture
{
namespace fs = std::filesystem;

Folder::Folder(mode_t mode)
{
    // The process id keeps test processes running at once apart, and the counter keeps apart the
    // folders of one process. The mode is set by a separate chmod because the umask would trim one
    // given at creation.
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("morvane-fw-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
    ::chmod(path_.c_str(), mode);
}

Folder::~Folder()
{
    // With an error code, remove_all reports a failed removal here instead of throwing out of a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

bool put(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a full disk may show only now; the state is tested afterwards
    // for that reason.
    out.close();
    return !out.fail();
}

bool put(const std::string& path, const std::string& text, uid_t owner, mode_t mode)
{
    return put(path, text, owner, owner, mode);
}

bool put(const std::string& path, const std::string& text, uid_t owner, gid_t group, mode_t mode)
{
    // The owner is changed before the mode, since chown may clear set-user-ID and set-group-ID
    // bits that chmod has just set.
    if (!put(path, text) || ::chown(path.c_str(), owner, group) != 0 ||
        ::chmod(path.c_str(), mode) != 0)
    {
        ADD_FAILURE() << "cannot make " << path
                      << " of its owner and mode: " << std::strerror(errno);
        return false;
    }
    return true;
}

// Describes a symbolic link itself, not its target. A mode of 0 stands for failure: no existing
// file has it, because the file type bits are never all zero.
struct stat lstat_of(const std::string& path)
{
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0)
        st.st_mode = 0;
    return st;
}

std::vector<std::string> asides_in(const std::string& folder)
{
    std::vector<std::string> found;
    if (DIR* d = ::opendir(folder.c_str()))
    {
        while (const dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, ".morvane-", 9) == 0)
                found.emplace_back(e->d_name);
        ::closedir(d);
    }
    // readdir promises no order, so sorting makes the list comparable. A folder that cannot be
    // opened gives an empty list.
    std::sort(found.begin(), found.end());
    return found;
}

// True means the stream took all the bytes; they may still sit in its buffer until a flush or
// commit.
bool write_text(FileWriter* writer, const std::string& path, const std::string& text)
{
    FILE* stream = writer->open(path.c_str()) ? writer->stream() : nullptr;
    return stream != nullptr && std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// The callback runs after the text is handed over and before commit, and is skipped if the writing
// failed. The reason is read after abandon().
std::string written(const std::string& path, const std::string& text,
                    const std::function<void()>& meanwhile)
{
    FileWriter writer;
    bool done = write_text(&writer, path, text);
    if (done && meanwhile)
        meanwhile();
    done = done && writer.commit();
    if (!done)
        writer.abandon();
    return done ? "written" : writer.why().empty() ? "(nothing said)" : writer.why();
}

std::string written_by_a_new_process(const std::string& path, const std::string& text)
{
    const std::vector<std::string> said =
        testproc::in_child([] { return std::string(); },
                           [&] { return std::vector<std::string>{written(path, text)}; });
    return said.size() == 1 ? said[0] : "(the child said nothing)";
}

// Each entry takes away one more ability than the one before, so a loop over them covers every
// fallback in turn.
const FileSystem FileSystems[3] = {
    {"nameless files", true, true},
    {"named asides", false, true},
    {"named asides, no rename that refuses to replace", false, false},
};

namespace
{
// Fails as open does with O_TMPFILE on a file system that lacks support for it.
int no_nameless(int, int, mode_t)
{
    errno = EOPNOTSUPP;
    return -1;
}

// Fails as renameat2 does where the file system does not know the flag.
int no_rename_that_refuses(int, const char*, const char*)
{
    errno = EINVAL;
    return -1;
}

// The step AtStep acts at, and what it does there.
std::string gStep;
std::function<void()> gAct;

void act_at_step(const char* step)
{
    if (gAct && gStep == step)
        gAct();
}

// A stopped writer's pipes, in its child: it says it stopped, then waits to
// be told to go on.
int gStopped = -1;
int gGoOn = -1;

void stop_here()
{
    char c = 'w';
    if (::write(gStopped, &c, 1) != 1 || ::read(gGoOn, &c, 1) != 1)
        ::_exit(3);
}
} // namespace

AsIfOn::AsIfOn(const FileSystem& system)
{
    fileWriter_seams.openNameless = system.nameless ? nullptr : no_nameless;
    fileWriter_seams.renameNoReplace = system.noReplace ? nullptr : no_rename_that_refuses;
}

// Resets to null rather than to earlier values, so an inner AsIfOn would also end the effect of an
// outer one.
AsIfOn::~AsIfOn()
{
    fileWriter_seams.openNameless = nullptr;
    fileWriter_seams.renameNoReplace = nullptr;
}

AtStep::AtStep(const char* step, std::function<void()> act)
{
    gStep = step;
    gAct = std::move(act);
    fileWriter_seams.meanwhile = act_at_step;
}

AtStep::~AtStep()
{
    fileWriter_seams.meanwhile = nullptr;
    gAct = nullptr;
    gStep.clear();
}

StoppedWriter::StoppedWriter(const std::string& target, const std::string& text, const char* step,
                             const FileSystem& system, const std::function<std::string()>& prepare)
{
    int stopped[2];
    int goOn[2];
    int said[2];
    if (::pipe(stopped) != 0 || ::pipe(goOn) != 0 || ::pipe(said) != 0)
        return;
    // A separate process can be killed outright, with no destructor or cleanup run. The seams and
    // globals set in the child change only its own copy of memory.
    pid_ = ::fork();
    if (pid_ == 0)
    {
        ::alarm(30);
        gStopped = stopped[1];
        gGoOn = goOn[0];
        // A non-empty string means the setting could not be made. It goes out on the answer pipe,
        // and the child exits without reporting a stop.
        const std::string unmade = prepare ? prepare() : std::string();
        if (!unmade.empty())
            ::_exit(::write(said[1], unmade.data(), unmade.size()) == static_cast<ssize_t>(unmade.size()) ? 0 : 1);
        const AsIfOn on(system);
        std::string answer;
        if (step == nullptr)
        {
            FileWriter writer;
            // With no step named, the stop falls inside the text: for 5 bytes, 2 are written and
            // flushed out of the stdio buffer, and the other 3 follow after the go-ahead.
            const std::size_t half = text.size() / 2;
            bool done = write_text(&writer, target, text.substr(0, half)) &&
                        std::fflush(writer.stream()) == 0;
            stop_here();
            done = done &&
                   std::fwrite(text.data() + half, 1, text.size() - half, writer.stream()) ==
                       text.size() - half &&
                   writer.commit();
            answer = done ? "written" : writer.why();
        }
        else
        {
            const AtStep at(step, stop_here);
            answer = written(target, text);
        }
        const ssize_t n = ::write(said[1], answer.data(), answer.size());
        ::_exit(n == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    ::close(stopped[1]);
    ::close(goOn[0]);
    ::close(said[1]);
    goOn_ = goOn[1];
    said_ = said[0];
    pollfd p = {stopped[0], POLLIN, 0};
    char c = 0;
    // The parent has closed its own write end, so a child that exits early makes poll return at
    // once and read give 0, not a 10-second wait.
    stopped_ = pid_ > 0 && ::poll(&p, 1, 10000) == 1 && ::read(stopped[0], &c, 1) == 1;
    ::close(stopped[0]);
    if (!stopped_ && pid_ > 0)
    {
        // Not stopped: gone, or stuck. Why its setting could not be made, if it said.
        kill();
        // The child is dead by now, so its end of the pipe is closed; bytes it had already sent
        // can still be read.
        unmade_ = testproc::drain(said_);
    }
}

StoppedWriter::~StoppedWriter()
{
    kill();
    ::close(goOn_);
    ::close(said_);
}

std::string StoppedWriter::goOn()
{
    char c = 'g';
    if (!stopped_ || ::write(goOn_, &c, 1) != 1)
        return "(not stopped)";
    std::string answer;
    char buffer[512];
    pollfd p = {said_, POLLIN, 0};
    while (::poll(&p, 1, 10000) == 1)
    {
        const ssize_t n = ::read(said_, buffer, sizeof buffer);
        // Zero is end of file: the child has sent its whole answer and exited. Reaping comes after
        // reading, so the child cannot be left blocked on a full pipe while it is waited for.
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    reap();
    return answer;
}

void StoppedWriter::kill()
{
    // The guard matters because kill with -1 would signal every process it may reach.
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
    reap();
}

void StoppedWriter::reap()
{
    if (pid_ > 0)
        ::waitpid(pid_, nullptr, 0);
    // Makes later calls do nothing, so the destructor cannot signal an unrelated process that got
    // the same id.
    pid_ = -1;
}

std::string as_the_user(const std::string& path, int flags)
{
    const std::vector<std::string> said = testproc::send_as_nobody(
        [&]
        {
            const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
            // Only the open is tried; "written" means that write access was granted, and no byte
            // is changed.
            const std::string answer = fd < 0                            ? std::strerror(errno)
                                       : (flags & O_ACCMODE) == O_RDONLY ? "read"
                                                                         : "written";
            if (fd >= 0)
                ::close(fd);
            return std::vector<std::string>{answer};
        });
    return said.size() == 1 ? said[0] : "(the child said nothing)";
}

std::string acl_of(const std::vector<AclEntry>& entries)
{
    std::string acl;
    // Appends the lowest byte first, whatever the machine's order: 2 in 4 bytes becomes 02 00 00
    // 00. Each entry takes 8 bytes, so three entries give 4 + 24 = 28.
    const auto add = [&](std::uint32_t value, int bytes)
    {
        for (int k = 0; k < bytes; ++k)
            acl += static_cast<char>((value >> (8 * k)) & 0xff);
    };
    add(2, 4); // the form's version
    for (const AclEntry& e : entries)
    {
        add(e.tag, 2);
        add(e.rights, 2);
        add(e.id, 4);
    }
    return acl;
}

std::vector<std::string> attributes_of(const std::string& path)
{
    std::vector<std::string> found;
    std::vector<char> names(65536);
    const ssize_t n = ::llistxattr(path.c_str(), names.data(), names.size());
    // The names lie end to end, each closed by a zero byte, so "user.a" moves the position by 7. A
    // failed listing returns -1 and the loop never starts.
    for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1)
    {
        std::vector<char> value(65536);
        const ssize_t length =
            ::lgetxattr(path.c_str(), names.data() + at, value.data(), value.size());
        // An empty value and one that cannot be read both come out as "name=".
        found.push_back(
            std::string(names.data() + at) + "=" +
            std::string(value.data(), length > 0 ? static_cast<std::size_t>(length) : 0));
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace writer_fixture
