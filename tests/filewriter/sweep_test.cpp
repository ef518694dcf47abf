// The sweep of the asides killed writes left: only names of the aside's exact
// form; a bounded share of a folder at each write, the next write (of the
// process, and for root of a later process) going on where it stopped; the
// file judged is the one whose name goes, and only a regular file is opened
// to be judged; a left aside of root's taken
// whatever lock or second name another gives it, never a writer's at work;
// and root's mark never carried onto a file that replaces a marked one.
#include "filewriter/sweep_seams.h"
#include "testing/process/child_process.h"
#include "tests/filewriter/writer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sweep_test
{
namespace
{
namespace fs = std::filesystem;
using testproc::become_nobody;
using testproc::in_child;
using testproc::left_out;
using testproc::Nobody;
using testproc::text_of;
using namespace writer_fixture;

constexpr const char* Mark = "trusted.morvane.aside";
constexpr const char* Place = "trusted.morvane.sweep";

// An aside's name of the exact form, from a number.
std::string aside_name(int k)
{
    char name[64];
    const unsigned long long bits = static_cast<unsigned long long>(k) * 0x9e3779b97f4a7c15ull;
    std::snprintf(name, sizeof name, ".morvane-%016llx.part", bits);
    return name;
}

// `count` writes by one new process, each looking at `entries` entries and
// `names` names of the aside's form at most: after each, what `look` says.
std::vector<std::string> writes_by_a_new_process(const std::string& path, int count, std::size_t entries,
                                                 std::size_t names, const std::function<std::string()>& look)
{
    const auto body = [&]
    {
        fileWriter_sweepSeams.entries = entries;
        fileWriter_sweepSeams.names = names;
        std::vector<std::string> said;
        for (int k = 0; k < count; ++k)
            said.push_back(written(path, "later\n") == "written" ? look() : "a write failed");
        return said;
    };
    return in_child([] { return std::string(); }, body);
}

// A process of the user without rights that holds a file open, locked or
// not, until it goes.
class Holder
{
public:
    enum Lock
    {
        WholeFile,   // flock, exclusive
        ReadRange,   // an open file description's lock for reading
        ProcessRead, // a process's lock for reading
        WriteRange   // an open file description's lock for writing (one who may write it)
    };
    Holder(const std::string& path, Lock lock)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0)
        {
            ::alarm(60);
            const int fd = become_nobody().empty() ? ::open(path.c_str(), lock == WriteRange ? O_RDWR : O_RDONLY) : -1;
            struct flock range = {};
            range.l_type = lock == WriteRange ? F_WRLCK : F_RDLCK;
            range.l_whence = SEEK_SET;
            const bool held = fd >= 0 && (lock == WholeFile     ? ::flock(fd, LOCK_EX | LOCK_NB) == 0
                                          : lock == ProcessRead ? ::fcntl(fd, F_SETLK, &range) == 0
                                                                : ::fcntl(fd, F_OFD_SETLK, &range) == 0);
            const char c = held ? 'h' : 'n';
            if (::write(ready[1], &c, 1) != 1)
                ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        pollfd p = {ready[0], POLLIN, 0};
        char c = 0;
        held_ = pid_ > 0 && ::poll(&p, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1 && c == 'h';
        ::close(ready[0]);
    }
    ~Holder()
    {
        if (pid_ > 0)
        {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

} // namespace

// Only a name of the exact form the writer gives its asides (a dot, morvane,
// 16 lower-case hex digits, .part) is ever taken: a file of the writer's own
// user by a name near it is the user's, whoever writes (root, or the user).
TEST(FileWriterSweep, TakesOnlyNamesOfItsExactForm)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to write as root and as the user";
    const Nobody user;
    const struct Name
    {
        const char* name;
        bool taken;
    } names[] = {
        {".morvane-0123456789abcdef.part", true},
        {".morvane-fedcba9876543210.part", true},
        {".morvane-0123456789ABCDEF.part", false},
        {".morvane-ghijklmnopqrstuv.part", false},
        {".morvane-0123456789abcde.part", false},
        {".morvane-0123456789abcdef0.part", false},
        {".morvane-0123456789abcdeg.part", false},
        {".morvane-0123456789abcd f.part", false},
        {".morvane-0123456789abcdef.par", false},
        {".morvane-0123456789abcdef.parts", false},
        {".morvane-0123456789abcdef.part.txt", false},
        {"morvane-0123456789abcdef.part", false},
        {".Morvane-0123456789abcdef.part", false},
        {".morvane--123456789abcdef.part", false},
        {".morvane-+123456789abcdef.part", false},
    };
    const struct Writer
    {
        const char* who;
        bool asUser;
    } writers[] = {{"root", false}, {"the user", true}};
    for (const Writer& writer : writers)
    {
        SCOPED_TRACE(writer.who);
        Folder f;
        const uid_t owner = writer.asUser ? user.uid : 0;
        ASSERT_EQ(::chown(f.path().c_str(), owner, owner), 0);
        for (const Name& n : names)
            ASSERT_TRUE(put(f.file(n.name), "the writer's user's\n", owner, 0600)) << n.name;
        const std::vector<std::string> said =
            in_child([&] { return writer.asUser ? become_nobody() : std::string(); },
                     [&] { return std::vector<std::string>{written(f.file("later"), "later\n")}; });
        if (left_out(said))
            continue;
        EXPECT_EQ(said, std::vector<std::string>{"written"});
        for (const Name& n : names)
            EXPECT_EQ(fs::exists(f.file(n.name)), !n.taken) << n.name;
        // A folder read whole at one write keeps no place to go on from.
        EXPECT_LT(::getxattr(f.path().c_str(), Place, nullptr, 0), 0);
    }
}

// A write looks at no more of the folder than its share: its entries in the
// folder's order up to the number of entries, or of names of the aside's form
// (another user's too), it may look at. A left aside past them stays, for a
// later write.
TEST(FileWriterSweep, AWriteLooksAtItsShareOfTheFolderOnly)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, for another user's names";
    const Nobody user;
    const struct Row
    {
        const char* what;
        std::size_t entries;
        std::size_t names;
    } rows[] = {{"16 entries", 16, 1000}, {"6 names of the aside's form", 1000, 6}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f(01777);
        for (int k = 0; k < 120; ++k)
            ASSERT_TRUE(put(f.file("file-" + std::to_string(k)), "x\n", user.uid, 0644));
        for (int k = 0; k < 30; ++k)
            ASSERT_TRUE(put(f.file(aside_name(1000 + k)), "another's\n", user.uid, 0600));
        std::vector<std::string> left;
        for (int k = 0; k < 40; ++k)
        {
            left.push_back(aside_name(k + 1));
            ASSERT_TRUE(put(f.file(left.back()), "left\n", 0, 0600));
        }
        // The entries the write may look at, in the order the folder gives them.
        std::vector<std::string> share;
        DIR* d = ::opendir(f.path().c_str());
        ASSERT_NE(d, nullptr);
        std::size_t names = 0;
        for (const dirent* e = ::readdir(d); e != nullptr && share.size() < row.entries && names < row.names;
             e = ::readdir(d))
        {
            share.emplace_back(e->d_name);
            names += std::strncmp(e->d_name, ".morvane-", 9) == 0 ? 1 : 0;
        }
        ::closedir(d);
        const std::vector<std::string> said = writes_by_a_new_process(f.file("later"), 1, row.entries, row.names,
                                                                      [] { return std::string("written"); });
        EXPECT_EQ(said, std::vector<std::string>{"written"});
        for (const std::string& name : left)
            EXPECT_EQ(fs::exists(f.file(name)), std::find(share.begin(), share.end(), name) == share.end())
                << name;
        for (int k = 0; k < 30; ++k)
            EXPECT_TRUE(fs::exists(f.file(aside_name(1000 + k))));
    }
}

// Each write looks at a bounded share of the folder (here 16 entries, 4
// names of the aside's form), and the next goes on where it stopped: every
// left aside among many names, others' names of the aside's form too, is
// removed by later writes of the process, or (root) by the first writes of
// later processes, each going on where the last stopped.
TEST(FileWriterSweep, EachWriteTakesItsShareAndTheNextGoesOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, for another user's names";
    const Nobody user;
    constexpr std::size_t Entries = 16;
    constexpr std::size_t Names = 4;
    constexpr int Left = 12;
    const struct Row
    {
        const char* what;
        bool oneProcess; // every write by one process; else each by a new one
    } rows[] = {{"later writes of one process", true}, {"first writes of later processes", false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f(01777);
        for (int k = 0; k < 100; ++k)
            ASSERT_TRUE(put(f.file("file-" + std::to_string(k)), "x\n", user.uid, 0644));
        for (int k = 0; k < 60; ++k)
            ASSERT_TRUE(put(f.file(aside_name(1000 + k)), "another's\n", user.uid, 0600));
        std::vector<std::string> left;
        for (int k = 0; k < Left; ++k)
        {
            left.push_back(aside_name(k + 1));
            ASSERT_TRUE(put(f.file(left.back()), "left\n", 0, 0600));
        }
        const auto left_now = [&]
        {
            int count = 0;
            for (const std::string& name : left)
                count += fs::exists(f.file(name)) ? 1 : 0;
            return count;
        };
        // What each write leaves: how many left asides stand after it.
        constexpr int Writes = 80;
        std::vector<int> after;
        for (int process = 0; process < (row.oneProcess ? 1 : Writes); ++process)
        {
            const std::vector<std::string> said =
                writes_by_a_new_process(f.file("later"), row.oneProcess ? Writes : 1, Entries, Names,
                                        [&] { return std::to_string(left_now()); });
            for (const std::string& count : said)
                after.push_back(count == "a write failed" ? -1 : std::stoi(count));
        }
        ASSERT_EQ(after.size(), static_cast<std::size_t>(Writes));
        // No write took more than its share; the first left most of them.
        int before = Left;
        for (std::size_t k = 0; k < after.size(); ++k)
        {
            EXPECT_LE(after[k], before) << "write " << k;
            EXPECT_GE(after[k], before - static_cast<int>(Names)) << "write " << k;
            before = after[k];
        }
        EXPECT_GE(after[0], Left - static_cast<int>(Names));
        EXPECT_EQ(after.back(), 0);
        // Others' files, by the aside's name or not, all stay.
        EXPECT_EQ(asides_in(f.path()).size(), 60u);
        EXPECT_EQ(text_of(f.file("file-99")), "x\n");
    }
}

// Root's place on a folder is kept only while a round is under way: once a
// process's round of the folder ends (from the folder's head, or from where
// an earlier process stopped, in many steps or in one write whose share
// holds the folder whole), the place is gone, and the round left no aside.
TEST(FileWriterSweep, ARoundThatEndsLeavesNoPlaceOnTheFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, whose place only root can keep";
    constexpr std::size_t Entries = 16;
    const struct Row
    {
        const char* what;
        bool earlierStopped; // a process stopped midway first, leaving its place
        int processes;       // then each of these writes `writes` times
        int writes;
        std::size_t entries; // each write's share (0: the writer's own, the folder whole)
    } rows[] = {
        {"one process's round from the head, in steps", false, 1, 40, Entries},
        {"one process's round from an earlier's place, in steps", true, 1, 40, Entries},
        {"a later process's one write from an earlier's place, the folder in its share", true, 1, 1, 0},
        {"12 processes' one write each from an earlier's place, the folder in each share", true, 12, 1, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f;
        for (int k = 0; k < 120; ++k)
            ASSERT_TRUE(put(f.file("file-" + std::to_string(k)), "x\n", 0, 0644));
        for (int k = 0; k < 8; ++k)
            ASSERT_TRUE(put(f.file(aside_name(k + 1)), "left\n", 0, 0600));
        const auto place = [&]
        { return std::string(::getxattr(f.path().c_str(), Place, nullptr, 0) > 0 ? "a place" : "none"); };
        if (row.earlierStopped)
        {
            ASSERT_EQ(writes_by_a_new_process(f.file("later"), 1, Entries, 1000, place),
                      std::vector<std::string>{"a place"});
        }
        for (int process = 0; process < row.processes; ++process)
        {
            SCOPED_TRACE(process);
            const std::vector<std::string> said =
                writes_by_a_new_process(f.file("later"), row.writes, row.entries, 1000, place);
            ASSERT_EQ(said.size(), static_cast<std::size_t>(row.writes));
            EXPECT_EQ(said.back(), "none");
        }
        EXPECT_EQ(asides_in(f.path()), std::vector<std::string>{});
    }
}

// Where each of root's processes writes once, taking one share of a folder
// larger than a share, each goes on where the last stopped, and the one whose
// share reaches the folder's end removes the place, whichever it is: the
// place is gone once every round of the folder's entries, and the asides
// with it.
TEST(FileWriterSweep, ProcessesOfOneWriteEachRemoveThePlaceAtTheFolderEnd)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, whose place only root can keep";
    constexpr std::size_t Entries = 16;
    Folder f;
    for (int k = 0; k < 120; ++k)
        ASSERT_TRUE(put(f.file("file-" + std::to_string(k)), "x\n", 0, 0644));
    for (int k = 0; k < 8; ++k)
        ASSERT_TRUE(put(f.file(aside_name(k + 1)), "left\n", 0, 0600));
    ASSERT_TRUE(put(f.file("later"), "x\n", 0, 0644));
    // A round: the folder's entries ("." and ".." among them) in shares, and
    // one more where a share ends just before the folder's end.
    const int round = static_cast<int>((131 + Entries - 1) / Entries) + 1;
    const auto place = [&]
    { return std::string(::getxattr(f.path().c_str(), Place, nullptr, 0) > 0 ? "a place" : "none"); };
    std::vector<std::string> after;
    for (int process = 0; process < 3 * round; ++process)
    {
        const std::vector<std::string> said = writes_by_a_new_process(f.file("later"), 1, Entries, 1000, place);
        ASSERT_EQ(said.size(), 1u);
        after.push_back(said[0]);
    }
    int longest = 0;
    int run = 0;
    for (const std::string& said : after)
    {
        run = said == "none" ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, round) << testing::PrintToString(after);
    EXPECT_GE(std::count(after.begin(), after.end(), "none"), 2) << testing::PrintToString(after);
    EXPECT_EQ(asides_in(f.path()), std::vector<std::string>{});
}

// The file judged is the file removed: its owner, mark and lock are read on
// one descriptor, and its name goes only while it still names that file. A
// user who puts a file of theirs at the name of root's left aside (marked, as
// root's aside given the user) between the judgment and the removal loses
// nothing they did not ask to lose: their file stays.
TEST(FileWriterSweep, TheFileJudgedIsTheFileRemoved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to mark an aside";
    const Nobody user;
    const struct Row
    {
        const char* what;
        unsigned flags; // of the rename the user makes
    } rows[] = {{"the names exchanged", RENAME_EXCHANGE}, {"another file renamed over it", 0}};
    static std::string gMarked;
    static std::string gOwn;
    static unsigned gFlags = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f(01777);
        gMarked = aside_name(1);
        gOwn = aside_name(2);
        gFlags = row.flags;
        ASSERT_TRUE(put(f.file(gMarked), "root's aside\n", user.uid, 0644));
        ASSERT_EQ(::setxattr(f.file(gMarked).c_str(), Mark, "", 0, 0), 0);
        ASSERT_TRUE(put(f.file(gOwn), "the user's own\n", user.uid, 0644));
        const std::vector<std::string> said = in_child(
            [] { return std::string(); },
            [&]
            {
                fileWriter_sweepSeams.judged = [](int folder, const char* name)
                {
                    if (gMarked == name)
                        ::renameat2(folder, gOwn.c_str(), folder, gMarked.c_str(), gFlags);
                    gMarked.clear();
                };
                return std::vector<std::string>{written(f.file("later"), "later\n")};
            });
        EXPECT_EQ(said, std::vector<std::string>{"written"});
        // The user's own file stands at the marked aside's name.
        EXPECT_EQ(text_of(f.file(aside_name(1))), "the user's own\n");
    }
}

// Only a regular file is opened to be judged (an open may act on a device): a
// FIFO or device a user puts at a name of the aside's form between root's
// look at it and its opening is never opened, nor removed.
TEST(FileWriterSweep, NothingButARegularFileIsOpened)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a device and another user's names";
    const Nobody user;
    const struct Row
    {
        const char* what;
        mode_t node;
    } rows[] = {{"a FIFO", S_IFIFO | 0666}, {"a device", S_IFCHR | 0666}};
    static std::string gName;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f(01777);
        gName = aside_name(1);
        ASSERT_TRUE(put(f.file(gName), "the user's\n", user.uid, 0644));
        ASSERT_EQ(::mknod(f.file("trap").c_str(), row.node, ::makedev(1, 3)), 0);
        ASSERT_EQ(::chown(f.file("trap").c_str(), user.uid, user.gid), 0);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(watch, f.file("trap").c_str(), IN_OPEN), 0);
        const std::vector<std::string> said = in_child(
            [] { return std::string(); },
            [&]
            {
                fileWriter_sweepSeams.looked = [](int folder, const char* name)
                {
                    if (gName == name)
                        ::renameat(folder, "trap", folder, name);
                };
                return std::vector<std::string>{written(f.file("later"), "later\n")};
            });
        EXPECT_EQ(said, std::vector<std::string>{"written"});
        EXPECT_EQ(lstat_of(f.file(gName)).st_mode & S_IFMT, row.node & S_IFMT);
        alignas(inotify_event) char events[4096];
        EXPECT_LT(::read(watch, events, sizeof events), 0) << "it was opened";
        ::close(watch);
    }
}

// A left aside of root's is removed, whatever lock another user holds on it
// or second name they give it; a lock only a writer at work holds keeps it:
// the aside of a writer stopped midway stays while it lives, and the write
// goes on, even where the aside is the user's (root writing the user's file)
// and the user holds it locked for writing too.
TEST(FileWriterSweep, ALockOrASecondNameKeepsNoLeftAsideOfRoots)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to leave root's asides in a folder open to all";
    const Nobody user;
    const struct Row
    {
        const char* what;
        bool usersFile;   // root writes the user's file: the aside is the user's
        mode_t mode;      // the file's, and so its aside's
        bool writerLives; // the writer is stopped, not killed
        int lock;         // the user's lock on the aside (-1: none)
        bool secondName;  // the aside given a second name
        bool taken;
    } rows[] = {
        {"root's file, the user holds its aside locked whole", false, 0644, false, Holder::WholeFile, false, true},
        {"root's file, the user holds its aside locked for reading", false, 0644, false, Holder::ReadRange, false,
         true},
        {"root's file, the user's process holds a lock on it", false, 0644, false, Holder::ProcessRead, false, true},
        {"root's file open to all, the user holds its aside locked for writing", false, 0666, false,
         Holder::WriteRange, false, true},
        {"root's file, its aside given a second name", false, 0644, false, -1, true, true},
        {"the user's file, the user holds its aside locked for writing", true, 0644, false, Holder::WriteRange, false,
         true},
        {"the user's file, the user holds its aside locked whole", true, 0644, false, Holder::WholeFile, false, true},
        // A writer at work holds its aside: no one else can lock it meanwhile.
        {"a writer at work on root's file", false, 0644, true, -1, false, false},
        {"a writer at work on root's file open to all", false, 0666, true, -1, false, false},
        {"a writer at work on the user's file", true, 0644, true, -1, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Open to all; of the user's where root writes the user's file (no
        // other user's file is written in a folder open to all).
        Folder f(01777);
        ASSERT_EQ(::chown(f.path().c_str(), row.usersFile ? user.uid : 0, 0), 0);
        const std::string target = f.file("out.txt");
        ASSERT_TRUE(put(target, "before\n", row.usersFile ? user.uid : 0, row.mode));
        StoppedWriter writer(target, "root's text\n", "aside named");
        ASSERT_TRUE(writer.stopped());
        const std::vector<std::string> named = asides_in(f.path());
        ASSERT_EQ(named.size(), 1u);
        const std::string aside = f.file(named[0]);
        if (!row.writerLives)
            writer.kill();
        if (row.secondName)
        {
            ASSERT_EQ(::link(aside.c_str(), f.file("second").c_str()), 0);
        }
        std::unique_ptr<Holder> holder;
        if (row.lock >= 0)
        {
            holder = std::make_unique<Holder>(aside, static_cast<Holder::Lock>(row.lock));
            ASSERT_TRUE(holder->held());
        }
        EXPECT_EQ(written_by_a_new_process(f.file("later"), "later\n"), "written");
        EXPECT_EQ(fs::exists(aside), !row.taken);
        if (row.secondName)
        {
            EXPECT_EQ(text_of(f.file("second")), "root's text\n");
        }
        holder.reset();
        if (row.writerLives)
        {
            EXPECT_EQ(writer.goOn(), "written");
            EXPECT_EQ(text_of(target), "root's text\n");
        }
        else
            EXPECT_EQ(text_of(target), "before\n");
    }
}

// An aside is held locked from its making, so that once it has a name (a
// nameless one named just before it takes the target's name; a named one
// from the start) another process's first write into the folder leaves it:
// the stopped write goes on and puts its text in place.
TEST(FileWriterSweep, AnAsideOfAWriterAtWorkIsNeverSwept)
{
    const struct Row
    {
        const char* what;
        bool nameless;
        const char* step;
    } rows[] = {
        {"a nameless aside, named", true, "aside named"},
        {"a named aside, made", false, "aside made"},
        {"a named aside, about to take the target's name", false, "aside named"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f;
        ASSERT_TRUE(put(f.file("target"), "before\n", ::geteuid(), 0644));
        StoppedWriter writer(f.file("target"), "the writer's text\n", row.step,
                             row.nameless ? FileSystems[0] : FileSystems[1]);
        ASSERT_TRUE(writer.stopped());
        ASSERT_EQ(asides_in(f.path()).size(), 1u);
        EXPECT_EQ(written_by_a_new_process(f.file("later"), "later\n"), "written");
        EXPECT_EQ(asides_in(f.path()).size(), 1u);
        EXPECT_EQ(writer.goOn(), "written");
        EXPECT_EQ(text_of(f.file("target")), "the writer's text\n");
        EXPECT_EQ(asides_in(f.path()), std::vector<std::string>{});
    }
}

// Root's mark on an aside (one the user will own, or may write) goes once
// the aside is in place; a mark left on a file (a write killed between the
// rename and the mark's removal) is never given to the file that replaces
// it, while its other attributes are.
TEST(FileWriterSweep, NoMarkIsLeftOnAFileOrCarriedToItsReplacement)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to mark a file";
    const Nobody user;
    const struct Row
    {
        const char* what;
        uid_t owner;
        mode_t mode;
        bool strayMark;
    } rows[] = {
        {"the user's file", user.uid, 0644, false},
        {"root's file open to all to write", 0, 0666, false},
        {"root's file left with a mark", 0, 0644, true},
        {"the user's file left with a mark", user.uid, 0600, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f;
        const std::string target = f.file("target");
        ASSERT_TRUE(put(target, "before\n", row.owner, row.mode));
        ASSERT_EQ(::setxattr(target.c_str(), "user.kept", "yes", 3, 0), 0);
        if (row.strayMark)
        {
            ASSERT_EQ(::setxattr(target.c_str(), Mark, "1 1", 3, 0), 0);
        }
        EXPECT_EQ(written(target, "after\n"), "written");
        EXPECT_EQ(text_of(target), "after\n");
        char value[16] = {};
        EXPECT_EQ(::getxattr(target.c_str(), "user.kept", value, sizeof value), 3);
        EXPECT_LT(::getxattr(target.c_str(), Mark, nullptr, 0), 0);
    }
}

// Writes from many threads into one folder share its round: each write is
// whole, and the round, once ended, left no aside behind.
TEST(FileWriterSweep, ThreadsWritingIntoOneFolderShareItsRound)
{
    Folder f;
    for (int k = 0; k < 40; ++k)
        ASSERT_TRUE(put(f.file("file-" + std::to_string(k)), "x\n", ::geteuid(), 0644));
    for (int k = 0; k < 8; ++k)
        ASSERT_TRUE(put(f.file(aside_name(k + 1)), "left\n", ::geteuid(), 0600));
    const std::vector<std::string> said = in_child(
        [] { return std::string(); },
        [&]
        {
            fileWriter_sweepSeams.entries = 4;
            fileWriter_sweepSeams.names = 1;
            std::atomic<int> failed{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
                threads.emplace_back(
                    [&, t]
                    {
                        for (int k = 0; k < 10; ++k)
                            if (written(f.file("thread-" + std::to_string(t)), "text\n") != "written")
                                ++failed;
                    });
            for (std::thread& thread : threads)
                thread.join();
            // The round ends within as many more writes as its steps.
            for (int k = 0; k < 60; ++k)
                if (written(f.file("thread-0"), "text\n") != "written")
                    ++failed;
            return std::vector<std::string>{std::to_string(failed.load())};
        });
    EXPECT_EQ(said, std::vector<std::string>{"0"});
    EXPECT_EQ(asides_in(f.path()), std::vector<std::string>{});
}
} // namespace sweep_test
