// The one file writer on its own: its last step against what others put in
// its folder meanwhile, on file systems with and without nameless files and a
// rename that refuses to replace; names the system refuses and every other
// refusal said in words; slow readers; folders open to all (links anywhere in
// the path, another user's file or FIFO); asides no one can name in advance
// and what a killed write leaves; writing in place; the terminal; and a folder
// swapped for a link while root writes into it.
#include "testing/process/child_process.h"
#include "tests/filewriter/writer_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using testproc::become_nobody;
using testproc::drain;
using testproc::in_child;
using testproc::left_out;
using testproc::Nobody;
using testproc::send_as_nobody;
using testproc::text_of;
using namespace writer_fixture;

// Every name in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void make_socket(const std::string& path)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    ::close(s);
}

// What stands at the target's name is looked at again before the rename:
// only a regular file is replaced, and where there was none (or it went),
// nothing made there meanwhile; a new file has one link, and nothing is left
// beside it.
TEST(FileWriter, LastStepReplacesOnlyARegularFileOrNothing)
{
    struct Row
    {
        const char* what;
        bool targetBefore;                               // a regular file stands there when opened
        std::function<void(const Folder&)> meanwhile;    // done between the write and the commit
        bool committed;
        std::function<void(const Folder&)> check;        // what stands there after
        mode_t mode = 0644;                              // the target's before
    };
    const std::string text = "the writer's text\n";
    const Row rows[] = {
        // Its set-user-ID, set-group-ID and sticky bits too.
        {"a regular file of mode 6775, left as it is", true, [](const Folder&) {}, true,
         [&](const Folder& f)
         {
             EXPECT_EQ(text_of(f.file("target")), text);
             EXPECT_EQ(lstat_of(f.file("target")).st_mode & 07777, 06775u);
         },
         06775},
        {"a regular file, left as it is", true, [](const Folder&) {}, true,
         [&](const Folder& f) { EXPECT_EQ(text_of(f.file("target")), text); }},
        {"a regular file put there instead", true,
         [](const Folder& f)
         {
             put(f.file("other"), "other\n");
             ::rename(f.file("other").c_str(), f.file("target").c_str());
         },
         true, [&](const Folder& f) { EXPECT_EQ(text_of(f.file("target")), text); }},
        {"a link put there", true,
         [](const Folder& f)
         {
             put(f.file("elsewhere"), "elsewhere\n");
             ::unlink(f.file("target").c_str());
             ASSERT_EQ(::symlink(f.file("elsewhere").c_str(), f.file("target").c_str()), 0);
         },
         false,
         [](const Folder& f)
         {
             EXPECT_TRUE(S_ISLNK(lstat_of(f.file("target")).st_mode));
             EXPECT_EQ(text_of(f.file("elsewhere")), "elsewhere\n");
         }},
        {"a FIFO put there", true,
         [](const Folder& f)
         {
             ::unlink(f.file("target").c_str());
             ASSERT_EQ(::mkfifo(f.file("target").c_str(), 0644), 0);
         },
         false, [](const Folder& f) { EXPECT_TRUE(S_ISFIFO(lstat_of(f.file("target")).st_mode)); }},
        {"a socket put there", true,
         [](const Folder& f)
         {
             ::unlink(f.file("target").c_str());
             make_socket(f.file("target"));
         },
         false, [](const Folder& f) { EXPECT_TRUE(S_ISSOCK(lstat_of(f.file("target")).st_mode)); }},
        {"the file removed", true, [](const Folder& f) { ::unlink(f.file("target").c_str()); }, true,
         [&](const Folder& f) { EXPECT_EQ(text_of(f.file("target")), text); }},
        {"no file, and none made", false, [](const Folder&) {}, true,
         [&](const Folder& f) { EXPECT_EQ(text_of(f.file("target")), text); }},
        {"no file, and one made there", false, [](const Folder& f) { put(f.file("target"), "made\n"); }, false,
         [](const Folder& f) { EXPECT_EQ(text_of(f.file("target")), "made\n"); }},
    };
    for (const FileSystem& system : FileSystems)
    {
        const AsIfOn on(system);
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.what) + ", " + system.what);
            Folder f;
            if (row.targetBefore)
            {
                put(f.file("target"), "before\n");
                ASSERT_EQ(::chmod(f.file("target").c_str(), row.mode), 0);
            }
            FileWriter writer;
            ASSERT_TRUE(write_text(&writer, f.file("target"), text));
            row.meanwhile(f);
            EXPECT_EQ(writer.commit(), row.committed);
            EXPECT_EQ(writer.why().empty(), row.committed) << writer.why();
            row.check(f);
            if (row.committed)
            {
                EXPECT_EQ(lstat_of(f.file("target")).st_nlink, 1u);
            }
            EXPECT_EQ(asides_in(f.path()), std::vector<std::string>{});
        }
    }
}

// The aside is removed, or renamed, only while it is still the writer's:
// what another put at its name stays.
TEST(FileWriter, OnlyItsOwnAsideIsRemovedOrPutInPlace)
{
    struct Row
    {
        const char* what;
        bool swapAside; // another file put at the aside's name
        bool commit;    // else abandoned
    };
    const Row rows[] = {
        {"abandoned", false, false},
        {"abandoned, its name taken", true, false},
        {"committed, its name taken", true, true},
    };
    // Only a named aside can have its name taken.
    const AsIfOn on(FileSystems[1]);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f;
        put(f.file("target"), "before\n");
        FileWriter writer;
        ASSERT_TRUE(write_text(&writer, f.file("target"), "text\n"));
        const std::vector<std::string> asides = asides_in(f.path());
        ASSERT_EQ(asides.size(), 1u);
        const std::string aside = f.file(asides[0]);
        if (row.swapAside)
        {
            put(f.file("theirs"), "theirs\n");
            ASSERT_EQ(::rename(f.file("theirs").c_str(), aside.c_str()), 0);
        }
        if (row.commit)
            EXPECT_FALSE(writer.commit());
        else
            writer.abandon();
        EXPECT_EQ(text_of(f.file("target")), "before\n");
        if (row.swapAside)
            EXPECT_EQ(text_of(aside), "theirs\n");
        else
            EXPECT_EQ(asides_in(f.path()), std::vector<std::string>{});
    }
}

// A name the system refuses is refused at open, before any text is made.
TEST(FileWriter, NamesTooLongAreRefusedAtOpen)
{
    Folder f;
    struct Row
    {
        const char* what;
        std::string path;
        bool opened;
    };
    std::string deep = f.path();
    while (deep.size() < PATH_MAX)
        deep += "/" + std::string(200, 'd');
    const Row rows[] = {
        {"a name of 255 bytes", f.file(std::string(255, 'n')), true},
        {"a name of 256 bytes", f.file(std::string(256, 'n')), false},
        {"a folder's name of 256 bytes", f.file(std::string(256, 'n') + "/x"), false},
        {"a path of PATH_MAX bytes", deep, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        FileWriter writer;
        EXPECT_EQ(writer.open(row.path.c_str()), row.opened);
        writer.abandon();
        EXPECT_EQ(asides_in(f.path()), std::vector<std::string>{});
    }
}

// Mounts a small file system of the child's own at `where` (a read-only one,
// or one of `size` bytes filled up but for `room`): empty when done.
std::string own_disk(const std::string& where, const char* options, bool readOnly)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) != 0)
        return "no file system of the test's own can be mounted";
    if (readOnly && ::mount(nullptr, where.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return "the test's file system cannot be made read-only";
    return "";
}

// Fills a disk but for about `room` bytes, with a file that may be removed later.
void fill(const std::string& file, std::size_t room)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string chunk(4096, 'f');
    while (::write(fd, chunk.data(), chunk.size()) > 0)
    {
    }
    struct stat st = {};
    ::fstat(fd, &st);
    if (room > 0 && ftruncate(fd, st.st_size > static_cast<off_t>(room) ? st.st_size - static_cast<off_t>(room) : 0) != 0)
        std::perror("ftruncate");
    ::close(fd);
}

// Every refusal and every failure says why, in words; the target stays as it
// was. The stream's error flag fails the commit by itself, whatever the road
// that wrote into it checked.
TEST(FileWriter, EveryRefusalAndFailureSaysWhy)
{
    const bool root = ::geteuid() == 0;
    const std::string text(200000, 't');
    Folder base;
    struct Row
    {
        const char* what;
        bool needsRoot;
        std::function<std::string(const Folder&)> run; // what the write answered, in a child of its own
        std::string answer;
        std::function<void(const Folder&)> check = nullptr;
    };
    const Row rows[] = {
        {"a new file in a missing folder", false,
         [&](const Folder& f) { return written(f.file("no/such/folder/f.txt"), "x\n"); }, "no such folder"},
        {"a dangling link into a missing folder", false,
         [&](const Folder& f)
         {
             ::symlink("gone/f.txt", f.file("link").c_str());
             return written(f.file("link"), "x\n");
         },
         "no such folder"},
        // A folder removed takes no new file, for root too: no right is wanting.
        {"a new file in a working folder removed", false,
         [&](const Folder& f)
         {
             fs::create_directory(f.file("gone"));
             if (::chdir(f.file("gone").c_str()) != 0 || ::rmdir(f.file("gone").c_str()) != 0)
                 return std::string("left out: the working folder cannot be removed");
             return written("new.txt", "x\n") + ", " + written("./new.txt", "x\n");
         },
         "no such folder, no such folder"},
        {"a name part of 256 bytes", false,
         [&](const Folder& f) { return written(f.file(std::string(256, 'n')), "x\n"); },
         "a name part longer than 255 bytes"},
        {"a path of 4096 bytes", false,
         [&](const Folder& f)
         {
             std::string deep = f.path();
             while (deep.size() < PATH_MAX)
                 deep += "/" + std::string(200, 'd');
             return written(deep.substr(0, PATH_MAX), "x\n");
         },
         "a path longer than 4095 bytes"},
        {"a folder", false,
         [&](const Folder& f)
         {
             fs::create_directory(f.file("folder"));
             return written(f.file("folder"), "x\n") + ", " + written(f.file("folder/"), "x\n") + ", " +
                    written(f.file("folder/."), "x\n");
         },
         "it is a folder, it is a folder, it is a folder",
         [](const Folder& f) { EXPECT_TRUE(fs::is_empty(f.file("folder"))); }},
        {"a file as a folder of the path", false,
         [&](const Folder& f)
         {
             put(f.file("file"), "file\n");
             return written(f.file("file/x"), "x\n") + ", " + written(f.file("file/"), "x\n");
         },
         "a part of the path is not a folder, a part of the path is not a folder",
         [](const Folder& f) { EXPECT_EQ(text_of(f.file("file")), "file\n"); }},
        {"a FIFO without a reader", false,
         [&](const Folder& f)
         {
             ::mkfifo(f.file("fifo").c_str(), 0644);
             return written(f.file("fifo"), "x\n");
         },
         "no one reads it"},
        {"a socket", false,
         [&](const Folder& f)
         {
             make_socket(f.file("socket"));
             return written(f.file("socket"), "x\n");
         },
         "it is a socket"},
        {"a new file in a folder of root's, as a user", true,
         [&](const Folder& f)
         {
             ::chmod(f.path().c_str(), 0755);
             const std::string unmade = become_nobody();
             return unmade.empty() ? written(f.file("new.txt"), "x\n") : "left out: " + unmade;
         },
         "no right to write there"},
        {"a file of root's of mode 644, as a user", true,
         [&](const Folder& f)
         {
             put(f.file("roots.txt"), "root's\n", 0, 0644);
             ::chmod(f.path().c_str(), 0777);
             const std::string unmade = become_nobody();
             return unmade.empty() ? written(f.file("roots.txt"), "x\n") : "left out: " + unmade;
         },
         "no right to write there", [](const Folder& f) { EXPECT_EQ(text_of(f.file("roots.txt")), "root's\n"); }},
        {"a read-only file system", true,
         [&](const Folder& f)
         {
             const std::string unmade = own_disk(f.path(), "size=64k", true);
             return unmade.empty() ? written(f.file("new.txt"), "x\n") : "left out: " + unmade;
         },
         "read-only file system"},
        {"a full disk", true,
         [&](const Folder& f)
         {
             const std::string unmade = own_disk(f.path(), "size=128k", false);
             if (!unmade.empty())
                 return "left out: " + unmade;
             put(f.file("old.txt"), "old\n");
             fill(f.file("fill"), 0);
             const std::string answer = written(f.file("old.txt"), text);
             return answer + ", " + text_of(f.file("old.txt"));
         },
         "no room left on the device, old\n"},
        // A road that checks nothing: room made again before the commit, the
        // last part of the text fits, but the text is cut.
        {"a full disk, room made before the commit", true,
         [&](const Folder& f)
         {
             const std::string unmade = own_disk(f.path(), "size=128k", false);
             if (!unmade.empty())
                 return "left out: " + unmade;
             put(f.file("old.txt"), "old\n");
             fill(f.file("fill"), 0);
             FileWriter writer;
             write_text(&writer, f.file("old.txt"), text);
             ::unlink(f.file("fill").c_str());
             const bool committed = writer.commit();
             return std::string(committed ? "committed" : writer.why()) + ", " + text_of(f.file("old.txt"));
         },
         "no room left on the device, old\n"},
        {"the stream's error flag, set by a read", false,
         [&](const Folder& f)
         {
             FileWriter writer;
             write_text(&writer, f.file("new.txt"), "x\n");
             std::fgetc(writer.stream());
             return writer.commit() ? "committed" : writer.why();
         },
         "a write into it failed", [](const Folder& f) { EXPECT_FALSE(fs::exists(f.file("new.txt"))); }},
        // A path through a link is walked part by part by the writer itself.
        {"a file as a folder of a path walked by hand", false,
         [&](const Folder& f)
         {
             fs::create_directory(f.file("dir"));
             put(f.file("dir/a.txt"), "a\n");
             ::symlink("dir", f.file("ln").c_str());
             return written(f.file("ln/a.txt/x"), "x\n") + ", " + written(f.file("ln/a.txt/"), "x\n");
         },
         "a part of the path is not a folder, a part of the path is not a folder",
         [](const Folder& f)
         {
             EXPECT_EQ(text_of(f.file("dir/a.txt")), "a\n");
             EXPECT_EQ(names_in(f.file("dir")), std::vector<std::string>{"a.txt"});
         }},
        // A link found to be one, then swapped for a folder before it is read.
        {"a link swapped for a folder while the path is walked", false,
         [&](const Folder& f)
         {
             fs::create_directory(f.file("dir"));
             ::symlink("dir", f.file("ln").c_str());
             bool swapped = false;
             const AtStep at("link looked at",
                             [&]
                             {
                                 if (swapped)
                                     return;
                                 static_cast<void>(::rename(f.file("ln").c_str(), f.file("old-ln").c_str()));
                                 fs::create_directory(f.file("ln"));
                                 swapped = true;
                             });
             return written(f.file("ln/x.txt"), "x\n");
         },
         "written", [](const Folder& f) { EXPECT_EQ(text_of(f.file("ln/x.txt")), "x\n"); }},
        {"a new name in the process table", false,
         [&](const Folder&) { return written("/proc/morvane-new", "x\n") + ", " + written("/proc/self/morvane-new", "x\n"); },
         "the kernel's process table (/proc) takes no new file, the kernel's process table (/proc) takes no new file"},
        {"a file of the process table", false, [&](const Folder&) { return written("/proc/self/comm", "x\n"); },
         "it is a file of the kernel's process table (/proc)"},
        {"a target another file is mounted on", true,
         [&](const Folder& f)
         {
             put(f.file("target"), "target\n");
             put(f.file("other"), "other\n");
             if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount(f.file("other").c_str(), f.file("target").c_str(), nullptr, MS_BIND, nullptr) != 0)
                 return std::string("left out: no file of the test's own can be mounted");
             const std::string answer = written(f.file("target"), "x\n") + ", " + text_of(f.file("target"));
             ::umount(f.file("target").c_str());
             return answer;
         },
         "a file system is mounted on it, other\n",
         [](const Folder& f) { EXPECT_EQ(text_of(f.file("target")), "target\n"); }},
        // No inode for a new file: the file is not written where it stands either.
        {"a device out of inodes", true,
         [&](const Folder& f)
         {
             const std::string unmade = own_disk(f.path(), "size=1m,nr_inodes=16", false);
             if (!unmade.empty())
                 return "left out: " + unmade;
             put(f.file("old.txt"), "old\n");
             for (int k = 0; k < 32; ++k)
                 put(f.file("n" + std::to_string(k)), "");
             const std::string answer = written(f.file("old.txt"), "new\n");
             return answer + ", " + text_of(f.file("old.txt"));
         },
         "no room left on the device, old\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && !root)
        {
            std::cout << "left out, it needs root: " << row.what << "\n";
            continue;
        }
        Folder f;
        const std::vector<std::string> said = in_child([] { return std::string(); },
                                                       [&] { return std::vector<std::string>{row.run(f)}; });
        std::string answer;
        for (const std::string& line : said)
            answer += (answer.empty() ? "" : "\n") + line;
        if (answer.rfind("left out: ", 0) == 0)
        {
            std::cout << answer << "\n";
            continue;
        }
        EXPECT_EQ(answer, row.answer);
        if (row.check)
            row.check(f);
        for (const auto& entry : fs::recursive_directory_iterator(f.path()))
            EXPECT_EQ(entry.path().filename().string().find(".morvane-"), std::string::npos) << entry.path();
    }
}

// In a folder open to all with the sticky bit (as /tmp), a user may put a link
// anywhere in the path of root's write, or put a file or FIFO at its name
// first. Root follows no link there but its own and the folder owner's, at
// any part of the path, and writes no file or FIFO of another user's, whatever
// the kernel's setting; each refusal says why.
TEST(FileWriter, FoldersOpenToAllHoldNoTrapForTheWriter)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make another user's links and files";
    const uid_t user = 65534;
    const uid_t owner = 4242; // the sticky folder's, a third user
    int reader = -1;
    struct Row
    {
        const char* what;
        std::function<std::string(const Folder&)> make; // sets the row up: the path to write
        std::string refusedAt;                           // the link refused, or empty
        std::string answer;                              // else the write's ("{folder}": what the folder is)
        std::function<void(const Folder&)> check;
        std::function<void(const Folder&)> meanwhile = nullptr; // between the write's open and its commit
        const char* refusedAs = "another user's link";           // what the refused link is
    };
    const auto link = [](const Folder& f, const std::string& to, const std::string& name, uid_t by)
    {
        ASSERT_EQ(::symlink(to.c_str(), f.file(name).c_str()), 0);
        ASSERT_EQ(::lchown(f.file(name).c_str(), by, by), 0);
    };
    const auto roots_kept = [](const Folder& f)
    {
        EXPECT_EQ(text_of(f.file("root/f.txt")), "root's\n");
        EXPECT_EQ(names_in(f.file("root")), std::vector<std::string>{"f.txt"});
    };
    const auto roots_written = [](const Folder& f)
    {
        EXPECT_EQ(text_of(f.file("root/f.txt")), "text\n");
        EXPECT_EQ(lstat_of(f.file("root/f.txt")).st_mode & 07777, 0600u);
    };
    const auto through = [](const Folder& f, const std::string& name, const std::string& as)
    { return "it goes through " + f.file(name) + ", " + as + " in {folder}"; };
    // A second name of root's own link or FIFO, made by a user (where the
    // kernel lets anyone link anything).
    const auto second_name = [](const Folder& f, const std::string& of, const std::string& name)
    {
        fs::create_directories(f.file("etc"));
        ASSERT_EQ(::linkat(AT_FDCWD, f.file(of).c_str(), AT_FDCWD, f.file(name).c_str(), 0), 0) << std::strerror(errno);
    };
    const Row rows[] = {
        {"another user's link to a folder, in the middle of the path",
         [&](const Folder& f)
         {
             link(f, f.file("root"), "sticky/x", user);
             return f.file("sticky/x/f.txt");
         },
         "sticky/x", "", roots_kept},
        {"another user's link to a file, the last name",
         [&](const Folder& f)
         {
             link(f, f.file("root/f.txt"), "sticky/y", user);
             return f.file("sticky/y");
         },
         "sticky/y", "", roots_kept},
        {"another user's link, reached through root's own link",
         [&](const Folder& f)
         {
             link(f, "sticky", "mine", 0);
             link(f, "../root", "sticky/x", user);
             return f.file("mine/x/f.txt");
         },
         "sticky/x", "", roots_kept},
        {"another user's relative link to the folder above",
         [&](const Folder& f)
         {
             link(f, "..", "sticky/up", user);
             return f.file("sticky/up/root/f.txt");
         },
         "sticky/up", "", roots_kept},
        {"the folder owner's link, in the middle of the path",
         [&](const Folder& f)
         {
             link(f, f.file("root"), "sticky/x", owner);
             return f.file("sticky/x/f.txt");
         },
         "", "written", roots_written},
        {"root's own link, in the middle of the path",
         [&](const Folder& f)
         {
             link(f, f.file("root"), "sticky/x", 0);
             return f.file("sticky/x/f.txt");
         },
         "", "written", roots_written},
        {"another user's file, made first at the name",
         [&](const Folder& f)
         {
             put(f.file("sticky/t"), "the user's\n", user, 0600);
             return f.file("sticky/t");
         },
         "", "it is another user's file in {folder}",
         [](const Folder& f)
         {
             EXPECT_EQ(text_of(f.file("sticky/t")), "the user's\n");
             EXPECT_EQ(lstat_of(f.file("sticky/t")).st_uid, 65534u);
         }},
        {"another user's FIFO with a reader, made first at the name",
         [&](const Folder& f)
         {
             ::mkfifo(f.file("sticky/p").c_str(), 0666);
             ::chown(f.file("sticky/p").c_str(), user, user);
             reader = ::open(f.file("sticky/p").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             return f.file("sticky/p");
         },
         "", "it is another user's FIFO in {folder}",
         [&](const Folder&) { EXPECT_EQ(drain(reader), ""); }},
        {"the folder owner's file",
         [&](const Folder& f)
         {
             put(f.file("sticky/o"), "the owner's\n", owner, 0644);
             return f.file("sticky/o");
         },
         "", "written",
         [&](const Folder& f)
         {
             EXPECT_EQ(text_of(f.file("sticky/o")), "text\n");
             EXPECT_EQ(lstat_of(f.file("sticky/o")).st_uid, owner);
         }},
        {"a second name of root's link to root's folder, in the middle of the path",
         [&](const Folder& f)
         {
             fs::create_directories(f.file("etc"));
             link(f, f.file("root"), "etc/rl", 0);
             second_name(f, "etc/rl", "sticky/x");
             return f.file("sticky/x/f.txt");
         },
         "sticky/x", "", roots_kept, nullptr, "a link with a second name"},
        {"a second name of root's link to root's file, the last name",
         [&](const Folder& f)
         {
             fs::create_directories(f.file("etc"));
             link(f, f.file("root/f.txt"), "etc/rf", 0);
             second_name(f, "etc/rf", "sticky/y");
             return f.file("sticky/y");
         },
         "sticky/y", "", roots_kept, nullptr, "a link with a second name"},
        {"a second name of root's FIFO with a reader",
         [&](const Folder& f)
         {
             ::mkfifo(f.file("root/q").c_str(), 0600);
             reader = ::open(f.file("root/q").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             second_name(f, "root/q", "sticky/q");
             return f.file("sticky/q");
         },
         "", "it is a FIFO with a second name in {folder}",
         [&](const Folder&) { EXPECT_EQ(drain(reader), ""); }},
        // A third user puts a file of theirs at the name of the folder
        // owner's file while root writes it.
        {"the folder owner's file, a third user's put at its name before the commit",
         [&](const Folder& f)
         {
             put(f.file("sticky/o"), "the owner's\n", owner, 0644);
             return f.file("sticky/o");
         },
         "", "it is another user's file in {folder}",
         [&](const Folder& f)
         {
             EXPECT_EQ(text_of(f.file("sticky/o")), "the user's\n");
             EXPECT_EQ(lstat_of(f.file("sticky/o")).st_uid, user);
         },
         [&](const Folder& f)
         {
             ::unlink(f.file("sticky/o").c_str());
             put(f.file("sticky/o"), "the user's\n", user, 0600);
         }},
        {"root's own file, and a new file",
         [&](const Folder& f)
         {
             put(f.file("sticky/r"), "root's\n", 0, 0600);
             EXPECT_EQ(written(f.file("sticky/new"), "text\n"), "written");
             return f.file("sticky/r");
         },
         "", "written",
         [](const Folder& f)
         {
             EXPECT_EQ(text_of(f.file("sticky/r")), "text\n");
             EXPECT_EQ(text_of(f.file("sticky/new")), "text\n");
         }},
    };
    // Open to all (as /tmp), or to the owner's group (the kernel's guards at
    // their strictest setting concern those too).
    const struct
    {
        mode_t mode;
        const char* words;
    } sticky[] = {{01777, "a folder open to all"}, {01770, "a folder open to its group"}};
    for (const auto& kind : sticky)
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.what) + ", " + kind.words);
            Folder f;
            fs::create_directory(f.file("sticky"));
            ASSERT_EQ(::chown(f.file("sticky").c_str(), owner, owner), 0);
            ASSERT_EQ(::chmod(f.file("sticky").c_str(), kind.mode), 0);
            fs::create_directory(f.file("root"));
            ASSERT_EQ(::chmod(f.file("root").c_str(), 0700), 0);
            put(f.file("root/f.txt"), "root's\n", 0, 0600);
            const std::string path = row.make(f);
            std::string answer = row.refusedAt.empty() ? row.answer : through(f, row.refusedAt, row.refusedAs);
            const std::size_t words = answer.find("{folder}");
            if (words != std::string::npos)
                answer.replace(words, 8, kind.words);
            FileWriter writer;
            std::string said = "written";
            if (!write_text(&writer, path, "text\n"))
                said = writer.why();
            else
            {
                if (row.meanwhile)
                    row.meanwhile(f);
                if (!writer.commit())
                    said = writer.why();
            }
            EXPECT_EQ(said, answer);
            row.check(f);
            if (reader >= 0)
                ::close(reader);
            reader = -1;
            for (const auto& entry : fs::recursive_directory_iterator(f.path()))
                EXPECT_EQ(entry.path().filename().string().find(".morvane-"), std::string::npos) << entry.path();
        }
}

int refuse_the_acl(int fd, const char* name, const void* value, std::size_t size)
{
    if (std::strcmp(name, "system.posix_acl_access") == 0)
    {
        errno = ENOTSUP;
        return -1;
    }
    return ::fsetxattr(fd, name, value, size, 0);
}

// A replaced file keeps what guards it: a file of root's of mode 640 whose
// ACL shuts a member of its group out, with an attribute of its own, comes
// back with both, on every file system; where its ACL cannot be given to a new
// file, the file is written where it stands (it keeps them) or, with a second
// link, refused with the reason. A file without them is written as before.
TEST(FileWriter, AReplacedFileKeepsItsAttributesAndItsAcl)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give a file to a group and try it as the user shut out";
    const Nobody member; // of the file's group, shut out by its ACL
    const std::string acl =
        acl_of({{Owner, 6, NoId}, {User, 0, member.uid}, {Group, 4, NoId}, {Mask, 4, NoId}, {Others, 0, NoId}});
    struct Row
    {
        const char* what;
        FileSystem system;
        bool guarded;          // the file has the ACL and the attribute
        bool refuseTheAcl;     // a file system that gives no new file the ACL
        bool secondLink;       // another name leads to the file
        std::string answer;
        bool replaced;         // a new file took the name (else the file is the same)
    };
    const Row rows[] = {
        {"an ACL and an attribute, nameless files", FileSystems[0], true, false, false, "written", true},
        {"an ACL and an attribute, named asides", FileSystems[1], true, false, false, "written", true},
        {"an ACL and an attribute, named asides, no rename that refuses to replace", FileSystems[2], true, false,
         false, "written", true},
        {"neither", FileSystems[0], false, false, false, "written", true},
        {"an ACL no new file takes, one link", FileSystems[0], true, true, false, "written", false},
        {"an ACL no new file takes, a second link", FileSystems[0], true, true, true,
         "its extended attribute system.posix_acl_access cannot be given to a new file: the file system refuses "
         "it, and it has another link, which writing it where it stands would change too",
         false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f;
        const std::string file = f.file("root.txt");
        put(file, "root's\n", 0, 0640);
        ASSERT_EQ(::chown(file.c_str(), 0, member.gid), 0);
        if (row.guarded)
        {
            if (::setxattr(file.c_str(), "user.note", "kept", 4, 0) != 0 ||
                ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
            {
                std::cout << "left out, the file system keeps no attribute: " << row.what << "\n";
                continue;
            }
        }
        if (row.secondLink)
        {
            ASSERT_EQ(::link(file.c_str(), f.file("other.txt").c_str()), 0);
        }
        const std::vector<std::string> before = attributes_of(file);
        const ino_t inode = lstat_of(file).st_ino;
        std::string answer;
        {
            const AsIfOn on(row.system);
            fileWriter_seams.setAttribute = row.refuseTheAcl ? refuse_the_acl : nullptr;
            answer = written(file, "root's new text\n");
            fileWriter_seams.setAttribute = nullptr;
        }
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(text_of(file), answer == "written" ? "root's new text\n" : "root's\n");
        EXPECT_EQ(attributes_of(file), before);
        EXPECT_EQ(before.size(), row.guarded ? 2u : 0u);
        EXPECT_EQ(lstat_of(file).st_ino != inode, row.replaced);
        EXPECT_EQ(lstat_of(file).st_mode & 07777, 0640u);
        EXPECT_EQ(lstat_of(file).st_gid, member.gid);
        // The member of the group reads it only where no ACL shuts them out.
        EXPECT_EQ(as_the_user(file, O_RDONLY), row.guarded ? std::strerror(EACCES) : "read");
        EXPECT_TRUE(asides_in(f.path()).empty());
    }
}

// Takes every name of an aside that an earlier writer of this process would
// use next in `folder` (as a user who sees the process's number could), where
// its names can be learnt; else those of a first write.
void take_the_next_aside_names(const std::string& folder)
{
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(watch, folder.c_str(), IN_CREATE);
    written(folder + "/first.txt", "first\n");
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    ::close(watch);
    const std::string made = ".morvane-" + std::to_string(::getpid()) + "-";
    unsigned long next = 0;
    for (ssize_t at = 0; at < n;)
    {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        const std::string name = e->len > 0 ? e->name : "";
        if (name.rfind(made, 0) == 0)
            next = std::stoul(name.substr(made.size())) + 1;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
    for (unsigned long k = next; k < next + 64; ++k)
        put(folder + "/" + made + std::to_string(k) + ".part", "taken\n");
}

// Writing where the file stands: only where its folder takes no new name (or
// the writer cannot give a new file the target's owner), never because names
// beside it are taken, never through another link of the file, and never over
// a file put at the name meanwhile.
TEST(FileWriter, InPlaceOnlyWhereNoNewNameIsTakenAndNeverThroughASecondLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to write as root and as a user into each other's files";
    const Nobody nobody;
    struct Row
    {
        const char* what;
        std::function<void(const Folder&)> make;        // as root
        bool asUser;                                    // the write made as the user without rights
        std::function<std::string(const Folder&)> write; // in the child: what it answered
        std::string answer;
        std::function<void(const Folder&)> check;
    };
    // The user's folder; a file of root's of mode 600 in a folder of root's.
    const auto prepare = [&](const Folder& f)
    {
        fs::create_directory(f.file("root"));
        ASSERT_EQ(::chmod(f.file("root").c_str(), 0700), 0);
        put(f.file("root/secret"), "root's secret\n", 0, 0600);
        fs::create_directory(f.file("home"));
        ASSERT_EQ(::chown(f.file("home").c_str(), nobody.uid, nobody.gid), 0);
    };
    const Row rows[] = {
        // A user's file that is a second link of root's file (made before,
        // or where the kernel allows it): the names beside it taken, root
        // still replaces the link only.
        {"a hard link to root's file, every next aside name taken", [&](const Folder& f)
         {
             prepare(f);
             ASSERT_EQ(::link(f.file("root/secret").c_str(), f.file("home/link.txt").c_str()), 0);
         },
         false,
         [](const Folder& f)
         {
             take_the_next_aside_names(f.file("home"));
             return written(f.file("home/link.txt"), "root's text\n");
         },
         "written",
         [](const Folder& f)
         {
             EXPECT_EQ(text_of(f.file("root/secret")), "root's secret\n");
             EXPECT_EQ(text_of(f.file("home/link.txt")), "root's text\n");
             EXPECT_EQ(lstat_of(f.file("root/secret")).st_nlink, 1u);
         }},
        {"a file with a second link, in a folder that takes no new name", [&](const Folder& f)
         {
             prepare(f);
             put(f.file("home/f.txt"), "the user's\n", nobody.uid, 0644);
             fs::create_directory(f.file("other"));
             ASSERT_EQ(::link(f.file("home/f.txt").c_str(), f.file("other/g.txt").c_str()), 0);
             ASSERT_EQ(::chmod(f.file("home").c_str(), 0555), 0);
         },
         true, [](const Folder& f) { return written(f.file("home/f.txt"), "text\n"); },
         "it has another link, which writing it where it stands would change too",
         [](const Folder& f)
         {
             EXPECT_EQ(text_of(f.file("home/f.txt")), "the user's\n");
             EXPECT_EQ(text_of(f.file("other/g.txt")), "the user's\n");
         }},
        {"a file of one link, in a folder that takes no new name", [&](const Folder& f)
         {
             prepare(f);
             put(f.file("home/f.txt"), std::string(1000, 'o') + "\n", nobody.uid, 0644);
             ASSERT_EQ(::chmod(f.file("home").c_str(), 0555), 0);
         },
         true, [](const Folder& f) { return written(f.file("home/f.txt"), "text\n"); }, "written",
         [](const Folder& f) { EXPECT_EQ(text_of(f.file("home/f.txt")), "text\n"); }},
        // Root's file in the user's folder, written by the user where it
        // stands: another file put at its name before the commit is not
        // written.
        {"root's file, another put at its name before the commit", [&](const Folder& f)
         {
             prepare(f);
             put(f.file("home/t.txt"), "root's t\n", 0, 0666);
             put(f.file("home/u.txt"), "root's u\n", 0, 0666);
         },
         true,
         [](const Folder& f)
         {
             FileWriter writer;
             write_text(&writer, f.file("home/t.txt"), "text\n");
             ::rename(f.file("home/u.txt").c_str(), f.file("home/t.txt").c_str());
             return writer.commit() ? "written" : writer.why();
         },
         "another file was put at its name meanwhile",
         [](const Folder& f) { EXPECT_EQ(text_of(f.file("home/t.txt")), "root's u\n"); }},
        {"root's file, left as it was", [&](const Folder& f)
         {
             prepare(f);
             put(f.file("home/t.txt"), "root's t\n", 0, 0666);
         },
         true, [](const Folder& f) { return written(f.file("home/t.txt"), "text\n"); }, "written",
         [](const Folder& f)
         {
             EXPECT_EQ(text_of(f.file("home/t.txt")), "text\n");
             EXPECT_EQ(lstat_of(f.file("home/t.txt")).st_uid, 0u);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f;
        row.make(f);
        const std::vector<std::string> said = in_child(
            [&] { return row.asUser ? become_nobody() : std::string(); },
            [&] { return std::vector<std::string>{row.write(f)}; });
        if (left_out(said))
            continue;
        EXPECT_EQ(said, std::vector<std::string>{row.answer});
        row.check(f);
    }
}

// A write killed midway leaves its target as it was and nothing beside it,
// or, killed while its aside has a name (on a file system without nameless
// files, or between the aside's naming and its rename over the target), an
// aside that the first write of a later process into the folder removes, but
// never the aside of a writer still at work.
TEST(FileWriter, AKilledWriteLeavesNothingBehind)
{
    const std::string text(4 << 20, 'k');
    const struct
    {
        const char* what;
        const char* step;
    } kills[] = {{"half written", nullptr}, {"its aside named", "aside named"}};
    for (const FileSystem& system : FileSystems)
        for (const auto& kill : kills)
        {
            SCOPED_TRACE(std::string(system.what) + ", killed " + kill.what);
            const AsIfOn on(system);
            Folder f;
            put(f.file("target"), "before\n");
            StoppedWriter writer(f.file("target"), text, kill.step, system);
            ASSERT_TRUE(writer.stopped());
            // Another writer at work in the same folder meanwhile keeps its aside.
            FileWriter busy;
            ASSERT_TRUE(write_text(&busy, f.file("busy"), "busy\n"));
            writer.kill();
            if (system.nameless && kill.step == nullptr)
            {
                EXPECT_EQ(asides_in(f.path()), std::vector<std::string>{});
            }
            EXPECT_EQ(written_by_a_new_process(f.file("later"), "later\n"), "written");
            EXPECT_TRUE(busy.commit()) << busy.why();
            EXPECT_EQ(names_in(f.path()), (std::vector<std::string>{"busy", "later", "target"}));
            EXPECT_EQ(text_of(f.file("target")), "before\n");
            EXPECT_EQ(text_of(f.file("busy")), "busy\n");
        }
}

// A text written where its target stands (here a device) is made first in a
// file of the temporary folder, nameless from the start where the file system
// makes such files: a kill leaves nothing there. Elsewhere the file has a name
// until it is open, and a kill in that instant leaves it, empty and its
// owner's alone (the page says so; nothing sweeps the temporary folder).
TEST(FileWriter, AKilledWriteLeavesNoScratchFileWhereFilesCanBeNameless)
{
    for (const FileSystem& system : {FileSystems[0], FileSystems[1]})
    {
        SCOPED_TRACE(system.what);
        Folder temporary;
        StoppedWriter writer("/dev/null", "text\n", "scratch made", system,
                             [&]
                             {
                                 return ::setenv("TMPDIR", temporary.path().c_str(), 1) == 0
                                            ? std::string()
                                            : std::string("no TMPDIR: ") + std::strerror(errno);
                             });
        ASSERT_EQ(writer.unmade(), "");
        ASSERT_TRUE(writer.stopped());
        writer.kill();
        const std::vector<std::string> left = names_in(temporary.path());
        if (system.nameless)
        {
            EXPECT_EQ(left, std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind("morvane-", 0), 0u) << left[0];
        const struct stat st = lstat_of(temporary.file(left[0]));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
}

// The sweep takes only what the writer made: a file by an aside's name, of
// the writer's user, or (for root) root's aside given another user, whose
// mark only root can make; never another user's file by that name, nor a
// name of another form. An aside given a second name loses the aside's name
// (the other stays).
TEST(FileWriter, TheSweepTakesOnlyTheWritersOwnAsides)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to leave files of another user's";
    const Nobody user;
    Folder f;
    ASSERT_EQ(::chmod(f.path().c_str(), 0755), 0);
    struct Row
    {
        const char* name;
        uid_t owner;
        bool marked;
        bool secondLink;
        bool taken;
    };
    const Row rows[] = {
        {".morvane-1111111111111111.part", 0, false, false, true},
        {".morvane-2222222222222222.part", user.uid, true, false, true},
        {".morvane-0123456789abcdef.part", user.uid, false, false, false},
        {".morvane-note.part", 0, false, false, false},
        {".morvane-3333333333333333.part", 0, false, true, true},
    };
    for (const Row& row : rows)
    {
        put(f.file(row.name), "left\n", row.owner, 0600);
        if (row.marked)
        {
            ASSERT_EQ(::setxattr(f.file(row.name).c_str(), "trusted.morvane.aside", "", 0, 0), 0);
        }
        if (row.secondLink)
        {
            ASSERT_EQ(::link(f.file(row.name).c_str(), f.file("second").c_str()), 0);
        }
    }
    // Root's write of the user's file, killed between its aside's naming and
    // its rename: the aside left is the user's, marked root's.
    put(f.file("users.txt"), "the user's\n", user.uid, 0644);
    StoppedWriter writer(f.file("users.txt"), "root's text\n", "aside named");
    ASSERT_TRUE(writer.stopped());
    writer.kill();
    std::vector<std::string> left;
    for (const std::string& name : asides_in(f.path()))
        if (lstat_of(f.file(name)).st_uid == user.uid && name != rows[1].name && name != rows[2].name)
            left.push_back(name);
    ASSERT_EQ(left.size(), 1u);

    EXPECT_EQ(written_by_a_new_process(f.file("later"), "later\n"), "written");
    for (const Row& row : rows)
        EXPECT_EQ(fs::exists(f.file(row.name)), !row.taken) << row.name;
    EXPECT_FALSE(fs::exists(f.file(left[0])));
    EXPECT_EQ(text_of(f.file("second")), "left\n");
    EXPECT_EQ(text_of(f.file("users.txt")), "the user's\n");
    // A whole write leaves no mark on the file it put in place.
    EXPECT_EQ(written(f.file("users.txt"), "root's text\n"), "written");
    EXPECT_EQ(attributes_of(f.file("users.txt")), std::vector<std::string>{});
}

// A FIFO or device looked at, then swapped for another node before it is
// opened to be written where it stands, is refused: the node opened is the
// one looked at.
TEST(FileWriter, ANodeSwappedBeforeItIsOpenedIsRefused)
{
    const bool root = ::geteuid() == 0;
    int first = -1;
    int second = -1;
    struct Row
    {
        const char* what;
        bool needsRoot;
        std::function<void(const Folder&)> make;
        std::function<void(const Folder&)> swap;
        std::function<void(const Folder&)> check;
    };
    const auto fifo = [](const std::string& name, int* reader)
    {
        ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
        *reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    };
    const Row rows[] = {
        {"a FIFO swapped for another FIFO", false, [&](const Folder& f) { fifo(f.file("target"), &first); },
         [&](const Folder& f)
         {
             fifo(f.file("other"), &second);
             ::rename(f.file("other").c_str(), f.file("target").c_str());
         },
         [&](const Folder&) { EXPECT_EQ(drain(second), ""); }},
        {"a FIFO swapped for a regular file", false, [&](const Folder& f) { fifo(f.file("target"), &first); },
         [&](const Folder& f)
         {
             put(f.file("other"), "other\n");
             ::rename(f.file("other").c_str(), f.file("target").c_str());
         },
         [&](const Folder& f)
         {
             ASSERT_TRUE(S_ISREG(lstat_of(f.file("target")).st_mode));
             EXPECT_EQ(text_of(f.file("target")), "other\n");
         }},
        {"a device swapped for a FIFO", true,
         [&](const Folder& f) { ASSERT_EQ(::mknod(f.file("target").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0); },
         [&](const Folder& f)
         {
             fifo(f.file("other"), &second);
             ::rename(f.file("other").c_str(), f.file("target").c_str());
         },
         [&](const Folder&) { EXPECT_EQ(drain(second), ""); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && !root)
            continue;
        Folder f;
        row.make(f);
        {
            const AtStep at("open in place", [&] { row.swap(f); });
            EXPECT_EQ(written(f.file("target"), "text\n"), "another file was put at its name meanwhile");
        }
        row.check(f);
        for (int* fd : {&first, &second})
        {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }
}

// A reader that takes the text slowly, and one that takes a few bytes and
// stops, through a FIFO and through the program's standard output. The stall
// limit is far past any pause a busy machine gives a reader that keeps
// taking, and a slow reader's text takes half as long again as the limit.
constexpr int SlowLimit = 2000;

class SlowReader : public ::testing::Test
{
protected:
    void SetUp() override { FileWriter::setStallLimit(SlowLimit); }
    void TearDown() override { FileWriter::setStallLimit(0); }
};

// Reads `fd` until its end: `text` bytes in 15 reads or so, a tenth of the
// stall limit apart (the whole taking half as long again as the limit). With
// `most` (when not 0) it takes that many bytes at once, then nothing, and
// `stopped` tells when. Ends at the end of file, when told or after `seconds`.
std::string read_slowly(int fd, std::size_t text, std::size_t most, const std::atomic<bool>& stop,
                        int seconds, std::chrono::steady_clock::time_point* stopped = nullptr)
{
    std::string got;
    const std::size_t share = std::max<std::size_t>(1, text / 15);
    const auto pause = std::chrono::milliseconds(SlowLimit / 10);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char chunk[4096];
    while (std::chrono::steady_clock::now() < end && !stop)
    {
        if (most != 0 && got.size() >= most)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const std::size_t wanted = std::min(sizeof chunk, most != 0 ? most - got.size() : share);
        const ssize_t n = ::read(fd, chunk, wanted);
        // A FIFO reads as ended until its writer opens it.
        if (n == 0 && !got.empty())
            break;
        if (n > 0)
            got.append(chunk, static_cast<std::size_t>(n));
        if (n > 0 && stopped != nullptr && got.size() == most)
            *stopped = std::chrono::steady_clock::now();
        if (most == 0 || n <= 0)
            std::this_thread::sleep_for(n > 0 ? pause : std::chrono::milliseconds(1));
    }
    return got;
}

TEST_F(SlowReader, IsWaitedForWhileItTakesAndNamedWhenItStops)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // Lines of 61 bytes.
    const auto lines = [](std::size_t size)
    {
        std::string text(size, 'x');
        for (std::size_t i = 60; i < text.size(); i += 61)
            text[i] = '\n';
        text.back() = '\n';
        return text;
    };
    std::string earlier;
    for (int i = 0; i < 50; ++i)
        earlier += "earlier output of the program, a line of its own: " + std::to_string(100 + i) + "\n";
    struct Row
    {
        const char* what;
        bool standardOutput;      // else a FIFO
        std::size_t most;         // the reader stops after this many bytes (0: never)
        std::size_t textSize;     // the text's
        bool onePage = true;      // the pipe holds one page (else the system's size)
        std::string before = {};  // waiting in the pipe before the text
        bool asUser = false;      // the writer a user, standard output a pipe of root's
        int limit = SlowLimit;    // the stall limit, in milliseconds
    };
    const Row rows[] = {
        // The writer waits for the whole first page to be taken.
        {"a FIFO, slowly", false, 0, static_cast<std::size_t>(page) + 64},
        {"standard output, slowly", true, 0, static_cast<std::size_t>(page) + 64},
        {"a FIFO, 10 bytes then nothing", false, 10, static_cast<std::size_t>(page) + 64},
        {"standard output, 10 bytes then nothing", true, 10, static_cast<std::size_t>(page) + 64},
        // What the reader took of the earlier output is none of the text; the
        // text given before the stop ends at a line's end.
        {"standard output, the earlier output and 10 bytes, then nothing", true, earlier.size() + 10,
         static_cast<std::size_t>(page) * 40, false, earlier},
        // Standard output that cannot be opened again by its /proc name: the
        // program's own description, in parts that fit its room.
        {"standard output of root's, as a user, slowly", true, 0, static_cast<std::size_t>(page) * 3, true, "",
         true},
        {"standard output of root's, as a user, a page then nothing", true, static_cast<std::size_t>(page),
         static_cast<std::size_t>(page) * 40, false, "", true},
        // The stop is told within the limit and a look's time: within half the
        // limit again, here two seconds, far past what a busy machine takes to
        // tell it, and far short of a second limit.
        {"a FIFO, 10 bytes then nothing, the stop told in time", false, 10, static_cast<std::size_t>(page) + 64,
         true, "", false, 2 * SlowLimit},
    };
    const auto limitText = [](int limit)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g s", limit / 1000.0);
        return std::string(text);
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.asUser && ::geteuid() != 0)
            continue;
        const std::string text = lines(row.textSize);
        Folder f;
        int fds[2] = {-1, -1};
        std::string target;
        if (row.standardOutput)
        {
            ASSERT_EQ(::pipe(fds), 0);
            target = "/proc/self/fd/1";
        }
        else
        {
            target = f.file("fifo");
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
            fds[0] = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(fds[0], 0);
        }
        if (row.onePage)
            ::fcntl(fds[0], F_SETPIPE_SZ, static_cast<int>(page));
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) & ~O_NONBLOCK);
        if (!row.before.empty())
        {
            ASSERT_EQ(::write(fds[1], row.before.data(), row.before.size()), static_cast<ssize_t>(row.before.size()));
        }
        std::string got;
        std::atomic<bool> stop{false};
        bool done = false;
        std::string why;
        auto stopped = std::chrono::steady_clock::now();
        auto told = stopped;
        {
            // The write runs in a child (its standard output the pipe, for those
            // rows), which says how it went.
            int answer[2];
            ASSERT_EQ(::pipe(answer), 0);
            const pid_t child = ::fork();
            if (child == 0)
            {
                ::alarm(120);
                if (row.standardOutput)
                {
                    ::dup2(fds[1], 1);
                    ::close(fds[1]);
                }
                ::close(fds[0]);
                ::close(answer[0]);
                if (row.asUser && !become_nobody().empty())
                    ::_exit(2);
                FileWriter::setStallLimit(row.limit);
                FileWriter writer;
                const bool ok = write_text(&writer, target, text) && writer.commit();
                const std::string said = (ok ? "1" : "0") + writer.why();
                const ssize_t n = ::write(answer[1], said.data(), said.size());
                ::_exit(n == static_cast<ssize_t>(said.size()) ? 0 : 1);
            }
            if (fds[1] >= 0)
                ::close(fds[1]);
            ::close(answer[1]);
            std::thread reader(
                [&] { got = read_slowly(fds[0], row.before.size() + text.size(), row.most, stop, 120, &stopped); });
            std::string said;
            char chunk[256];
            for (ssize_t n = 0; (n = ::read(answer[0], chunk, sizeof chunk)) > 0;)
                said.append(chunk, static_cast<std::size_t>(n));
            told = std::chrono::steady_clock::now();
            ::close(answer[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            done = said.substr(0, 1) == "1";
            why = said.empty() ? "" : said.substr(1);
            stop = row.most != 0;
            reader.join();
        }
        // What the pipe still holds: the rest of what was given.
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        const std::string given = got + drain(fds[0]);
        ::close(fds[0]);
        if (row.most == 0)
        {
            EXPECT_TRUE(done) << why;
            EXPECT_TRUE(got == row.before + text) << got.size() << " of " << text.size() << " bytes received";
            EXPECT_EQ(why, "");
        }
        else
        {
            EXPECT_FALSE(done);
            const std::size_t taken = row.most - row.before.size();
            EXPECT_EQ(why, "its reader took " + std::to_string(taken) + " of " + std::to_string(text.size()) +
                               " bytes, then nothing for " + limitText(row.limit));
            // The next output of the program begins a line.
            ASSERT_GT(given.size(), row.before.size());
            EXPECT_EQ(given.back(), '\n');
            EXPECT_EQ(given.substr(0, row.before.size()), row.before);
            EXPECT_EQ(text.compare(0, given.size() - row.before.size(), given, row.before.size()), 0);
            if (row.limit != SlowLimit)
            {
                const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(told - stopped).count();
                EXPECT_LT(late, row.limit * 3 / 2) << "the stop told " << late << " ms after the last byte taken";
            }
        }
    }
}

// The terminal standard input reads is refused to a read (it would take the
// program's next lines), but written as any terminal; /dev/tty is that
// terminal only where standard input is the session's own terminal.
TEST(FileWriter, TheTerminalOfStandardInputIsRefusedOnlyToAReadOfIt)
{
    struct Row
    {
        const char* what;
        bool inputIsTheSessions; // else standard input another terminal
        bool read;               // else written
        const char* answer;      // no std::string: GCC 12 (-O3, TSan) took it for uninitialized
    };
    const Row rows[] = {
        {"/dev/tty written, standard input that terminal", true, false, "written hello"},
        {"/dev/tty read, standard input that terminal", true, true, "it is the program's standard input"},
        {"/dev/tty read, standard input another terminal", false, true, "read line"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::vector<std::string> said = in_child(
            [] { return std::string(); },
            [&]() -> std::vector<std::string>
            {
                // A session of its own, a terminal that is its own, another beside it.
                int masters[2] = {-1, -1};
                int slaves[2] = {-1, -1};
                if (::setsid() < 0)
                    return {"left out: no session of its own"};
                for (int k = 0; k < 2; ++k)
                {
                    masters[k] = ::posix_openpt(O_RDWR | O_NOCTTY);
                    if (masters[k] < 0 || ::grantpt(masters[k]) != 0 || ::unlockpt(masters[k]) != 0)
                        return {"left out: no terminal can be made"};
                    slaves[k] = ::open(::ptsname(masters[k]), O_RDWR | O_NOCTTY);
                    if (slaves[k] < 0)
                        return {"left out: no terminal can be opened"};
                }
                if (::ioctl(slaves[0], TIOCSCTTY, 0) != 0)
                    return {"left out: the terminal cannot be the session's"};
                ::dup2(slaves[row.inputIsTheSessions ? 0 : 1], 0);
                if (row.read)
                {
                    // A line, then the end of the input.
                    const std::string typed = "line\n\x04";
                    if (::write(masters[0], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
                        return {"the terminal took nothing"};
                    std::string why;
                    FILE* file = fileWriter_openRead("/dev/tty", 1000, &why);
                    if (file == nullptr)
                        return {why};
                    char line[64] = "";
                    const char* got = std::fgets(line, sizeof line, file);
                    std::fclose(file);
                    return {std::string("read ") + (got != nullptr ? std::string(line, std::strcspn(line, "\r\n")) : "")};
                }
                const std::string answer = written("/dev/tty", "hello\n");
                ::fcntl(masters[0], F_SETFL, O_NONBLOCK);
                const std::string shown = drain(masters[0]);
                return {answer + " " + shown.substr(0, shown.find_first_of("\r\n"))};
            },
            20);
        if (left_out(said))
            continue;
        EXPECT_EQ(said, std::vector<std::string>{row.answer});
    }
}

// Root writes into a folder of a user who swaps it, again and again, for a
// link to a folder of root's. Every write lands in the folder it opened, with
// the owner and mode of what stood there; none leaves an aside.
TEST(FileWriter, FolderSwappedForALinkNeverSendsTheWriteElsewhere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to write into another user's folder";
    const uid_t user = 65534;
    const gid_t group = 65534;
    Folder base;
    const std::string home = base.file("home");   // the user's, where the swap is made
    const std::string rootFolder = base.file("root");
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((home + "/proj").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(rootFolder.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(rootFolder.c_str(), (home + "/link").c_str()), 0);
    put(home + "/proj/secret", "the user's\n");
    put(rootFolder + "/secret", "root's\n");
    ASSERT_EQ(::chmod((home + "/proj/secret").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((rootFolder + "/secret").c_str(), 0600), 0);
    for (const std::string& p : {home, home + "/proj", home + "/proj/secret"})
        ASSERT_EQ(::chown(p.c_str(), user, group), 0);
    ASSERT_EQ(::lchown((home + "/link").c_str(), user, group), 0);

    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0)
    {
        ::alarm(60);
        if (::setgid(group) != 0 || ::setuid(user) != 0)
            ::_exit(1);
        const int folder = ::open(home.c_str(), O_PATH | O_DIRECTORY);
        for (;;)
            ::renameat2(folder, "proj", folder, "link", RENAME_EXCHANGE);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int writes = 0;
    int committed = 0;
    while (std::chrono::steady_clock::now() < end && writes < 4000)
    {
        FileWriter writer;
        const std::string text = "root's text " + std::to_string(writes++) + "\n";
        if (write_text(&writer, home + "/proj/secret", text) && writer.commit())
            ++committed;
    }
    ::kill(swapper, SIGKILL);
    int status = 0;
    ::waitpid(swapper, &status, 0);
    EXPECT_GT(committed, 0);

    // Each folder holds its file and nothing else, with the owner and mode
    // it had: a write never gives one folder's owner to the other's file.
    std::string user_folder = home + "/proj";
    if (S_ISLNK(lstat_of(user_folder).st_mode))
        user_folder = home + "/link";
    struct Expect
    {
        std::string folder;
        uid_t uid;
        mode_t mode;
        std::string before;
    };
    for (const Expect& e : {Expect{rootFolder, 0, 0600, "root's\n"}, Expect{user_folder, user, 0666, "the user's\n"}})
    {
        SCOPED_TRACE(e.folder);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(e.folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"secret"});
        const struct stat st = lstat_of(e.folder + "/secret");
        EXPECT_EQ(st.st_uid, e.uid);
        EXPECT_EQ(st.st_mode & 07777, e.mode);
        const std::string now = text_of(e.folder + "/secret");
        EXPECT_TRUE(now == e.before || now.rfind("root's text ", 0) == 0) << now;
    }
}

} // namespace
