// The file writer against what a second user (a real one, in a child of its
// own) sets up around root's write: a hard link at the target's name in a
// sticky folder, a folder whose default ACL would give them the new file, a
// folder swapped while the path is walked, another user's link where the
// kernel's own guard refuses it first; and what holds without /proc (the
// umask, attributes read through a descriptor), attributes of any length or
// none listed, a reader that stops halfway through a pipe, and a read behind
// a folder the user may not search.
#include "testing/process/child_process.h"
#include "tests/filewriter/writer_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace links_acl_test
{
namespace
{

namespace fs = std::filesystem;
using testproc::become_nobody;
using testproc::in_child;
using testproc::Nobody;
using testproc::send_as_nobody;
using testproc::text_of;
using namespace writer_fixture;

// The writer's asides left anywhere under a folder.
std::vector<std::string> asides_under(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().rfind(".morvane-", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// The umask for a scope.
class Umask
{
public:
    explicit Umask(mode_t mask) : before_(::umask(mask)) {}
    ~Umask() { ::umask(before_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t before_;
};

bool keeps_attributes(const std::string& folder)
{
    const std::string probe = folder + "/.probe";
    put(probe, "", 0, 0, 0600);
    const bool kept =
        ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0 &&
        ::setxattr(probe.c_str(), "system.posix_acl_access",
                   acl_of({{Owner, 6, NoId}, {Group, 0, NoId}, {Others, 0, NoId}}).data(), 28,
                   0) == 0;
    ::unlink(probe.c_str());
    return kept;
}

// In a sticky folder others may add to, a user may give a second name, at the
// very name root is about to write, to a file of root's they may not read
// (the kernel's guard on hard links set to 0), or to one they may read and
// write (set to 1, or 0): a file whose ACL lets them in, one of their group.
// Replaced, its permissions, group and ACL would go to root's new text (the
// user reads it, and in those two cases changes it); written in place, the
// linked file would change. Root writes nothing with a second name there,
// whatever the kernel's setting, and says why; the linked file stays as it
// was, and nothing is left beside it.
TEST(FileWriterLinks, NothingWithASecondNameIsWrittenInAStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to write as root beside another user";
    const Nobody user;
    const uid_t owner = 4242; // the sticky folder's, a third user
    const Umask mask(077);
    struct Row
    {
        const char* what;
        std::string linked; // the file given a second name at the target ("" for none)
        uid_t linkedOwner;
        gid_t linkedGroup;
        mode_t linkedMode;
        bool userAcl;   // its ACL lets the user read and write it
        bool byTheUser; // the user makes the second name (where the kernel lets them)
        bool meanwhile; // made between the write's open and its commit (the target root's already)
        std::string answer; // "{folder}": what the folder is
    };
    const Row rows[] = {
        {"root's file of mode 644, linked at the target", "etc/pub", 0, 0, 0644, false, true, false,
         "it is a file with a second name in {folder}"},
        {"root's file of mode 600 whose ACL lets the user in, linked at the target", "etc/shared",
         0, 0, 0600, true, true, false, "it is a file with a second name in {folder}"},
        {"root's file of mode 660 of the user's group, linked at the target", "etc/groupw", 0,
         user.gid, 0660, false, true, false, "it is a file with a second name in {folder}"},
        {"root's own file there, with a second name of root's", "etc/mine", 0, 0, 0600, false,
         false, false, "it is a file with a second name in {folder}"},
        {"the folder owner's file there, with a second name", "etc/owners", owner, owner, 0644,
         false, false, false, "it is a file with a second name in {folder}"},
        // Root's file of mode 666 of one name at open, given a second one
        // by the user before the commit.
        {"root's file there, given a second name before the commit", "s/out.txt", 0, 0, 0666, false,
         true, true, "it is a file with a second name in {folder}"},
        {"root's file there, of one name", "", 0, 0, 0600, false, false, false, "written"},
    };
    const struct
    {
        mode_t mode;
        gid_t group;
        const char* words;
    } sticky[] = {{01777, owner, "a folder open to all"},
                  {01770, user.gid, "a folder open to its group"}};
    for (const auto& kind : sticky)
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.what) + ", " + kind.words);
            Folder f;
            fs::create_directory(f.file("s"));
            ASSERT_EQ(::chown(f.file("s").c_str(), owner, kind.group), 0);
            ASSERT_EQ(::chmod(f.file("s").c_str(), kind.mode), 0);
            fs::create_directory(f.file("etc"));
            ASSERT_EQ(::chmod(f.file("etc").c_str(), 0755), 0);
            const std::string target = f.file("s/out.txt");
            const std::string linked = row.linked.empty() ? target : f.file(row.linked);
            put(linked, "root's\n", row.linkedOwner, row.linkedGroup, row.linkedMode);
            if (row.userAcl)
            {
                const std::string acl = acl_of({{Owner, 6, NoId},
                                                {User, 6, user.uid},
                                                {Group, 0, NoId},
                                                {Mask, 6, NoId},
                                                {Others, 0, NoId}});
                if (::setxattr(linked.c_str(), "system.posix_acl_access", acl.data(), acl.size(),
                               0) != 0)
                {
                    std::cout << "left out, the file system keeps no ACL: " << row.what << "\n";
                    continue;
                }
            }
            // The second name: the user's where the kernel lets them, else
            // root's, as the user's would be at the guard's setting 0.
            const auto second_name = [&]
            {
                const std::string from = linked;
                const std::string to = row.meanwhile ? f.file("s/mine.txt") : target;
                const std::vector<std::string> said =
                    row.byTheUser
                        ? send_as_nobody(
                              [&]
                              {
                                  return std::vector<std::string>{
                                      ::link(from.c_str(), to.c_str()) == 0 ? "made"
                                                                            : std::strerror(errno)};
                              })
                        : std::vector<std::string>{};
                if (said != std::vector<std::string>{"made"})
                {
                    ASSERT_EQ(::link(from.c_str(), to.c_str()), 0) << std::strerror(errno);
                }
            };
            if (!row.linked.empty() && !row.meanwhile)
                second_name();
            std::string answer = row.answer;
            const std::size_t words = answer.find("{folder}");
            if (words != std::string::npos)
                answer.replace(words, 8, kind.words);
            const struct stat before = lstat_of(linked);
            EXPECT_EQ(written(target, "root's new text\n",
                              row.meanwhile ? std::function<void()>(second_name) : nullptr),
                      answer);
            if (answer == "written")
            {
                EXPECT_EQ(text_of(target), "root's new text\n");
                EXPECT_EQ(lstat_of(target).st_mode & 07777, 0600u);
                EXPECT_EQ(as_the_user(target, O_RDONLY), std::strerror(EACCES));
            }
            else
            {
                // The linked file as it was: its text, its place.
                EXPECT_EQ(text_of(linked), "root's\n");
                EXPECT_EQ(lstat_of(linked).st_ino, before.st_ino);
                EXPECT_EQ(lstat_of(target).st_ino, before.st_ino);
            }
            EXPECT_EQ(asides_under(f.path()), std::vector<std::string>{});
        }
}

// A folder whose default ACL lets the user read and write what is made in it.
// A file replaced there keeps what guarded it and gains nothing: without an
// access ACL before, it has none after (the new file made there took the
// folder's), and one of its own is kept as it was. A new file takes what any
// program's takes there: the folder's default ACL, the umask set aside.
TEST(FileWriterAcl, AReplacementGainsNothingFromTheFoldersDefaultAcl)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to try the files as the user the ACL names";
    const Nobody user;
    const std::string folderDefault = acl_of({{Owner, 7, NoId},
                                              {User, 6, user.uid},
                                              {Group, 5, NoId},
                                              {Mask, 7, NoId},
                                              {Others, 0, NoId}});
    // Its own ACL: the user shut out.
    const std::string ownAcl = acl_of({{Owner, 6, NoId},
                                       {User, 0, user.uid},
                                       {Group, 4, NoId},
                                       {Mask, 4, NoId},
                                       {Others, 0, NoId}});
    struct Row
    {
        const char* what;
        bool old;    // a file of root's of mode 640 stands there
        bool ownAcl; // with its own ACL
    };
    const Row rows[] = {
        {"root's file of mode 640 without an ACL", true, false},
        {"root's file of mode 640 with its own ACL", true, true},
        {"a new file, umask 077", false, false},
    };
    const Umask mask(077);
    for (const FileSystem& system : FileSystems)
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.what) + ", " + system.what);
            Folder f;
            const std::string folder = f.file("shared");
            fs::create_directory(folder);
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
            if (!keeps_attributes(folder) ||
                ::setxattr(folder.c_str(), "system.posix_acl_default", folderDefault.data(),
                           folderDefault.size(), 0) != 0)
            {
                std::cout << "left out, the file system keeps no ACL: " << row.what << "\n";
                continue;
            }
            const std::string file = folder + "/f.txt";
            if (row.old)
            {
                // Made elsewhere and moved in: a file the default ACL never touched.
                put(f.file("f.txt"), "root's\n", 0, 0, 0640);
                if (row.ownAcl)
                {
                    ASSERT_EQ(::setxattr(f.file("f.txt").c_str(), "system.posix_acl_access",
                                         ownAcl.data(), ownAcl.size(), 0),
                              0);
                }
                ASSERT_EQ(::rename(f.file("f.txt").c_str(), file.c_str()), 0);
            }
            // What a program's new file takes there.
            const std::string program = folder + "/program.txt";
            ::close(::open(program.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            const std::vector<std::string> before =
                row.old ? attributes_of(file) : attributes_of(program);
            const mode_t mode =
                row.old ? lstat_of(file).st_mode & 07777 : lstat_of(program).st_mode & 07777;
            const ino_t inode = lstat_of(file).st_ino;
            {
                const AsIfOn on(system);
                EXPECT_EQ(written(file, "root's new text\n"), "written");
            }
            EXPECT_EQ(text_of(file), "root's new text\n");
            EXPECT_NE(lstat_of(file).st_ino, inode);
            EXPECT_EQ(attributes_of(file), before);
            EXPECT_EQ(lstat_of(file).st_mode & 07777, mode);
            EXPECT_EQ(before.size(), row.ownAcl || !row.old ? 1u : 0u);
            // The user reads only what the default ACL gives a program's new file.
            EXPECT_EQ(as_the_user(file, O_RDONLY), row.old ? std::strerror(EACCES) : "read");
            EXPECT_EQ(as_the_user(file, O_WRONLY), row.old ? std::strerror(EACCES) : "written");
            EXPECT_EQ(asides_under(f.path()), std::vector<std::string>{});
        }
}

// A child whose /proc is gone (a mount namespace of its own, /proc unmounted
// there), as in a chroot or a container that does not mount it. Empty when
// made.
std::string without_proc()
{
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::umount2("/proc", MNT_DETACH) != 0)
        return "/proc cannot be unmounted in a namespace of the child's own";
    return ::access("/proc/self/status", F_OK) == 0 ? "/proc is still there" : "";
}

ssize_t lists_none(int, char*, std::size_t)
{
    errno = EOPNOTSUPP;
    return -1;
}

// A kernel before 6.10, which lets only a capable process link a file by its
// descriptor.
int links_by_descriptor_only_if_capable(int, int, const char*)
{
    errno = ENOENT;
    return -1;
}

// Without /proc the umask is learnt (never taken to be 022) and a file's
// attributes are read through a descriptor of the file, so that a file is
// replaced as with /proc: a new file, one with an ACL and attributes (one of
// 2 KB, as a download's origin), one with a second link elsewhere. Where the
// writer may not read the file, it says so: the file is written where it
// stands, or, with a second link, refused. Attributes of any length are kept
// with /proc too, and a file system that lists none is replaced as one whose
// files have none. So on a kernel that links no nameless file by its
// descriptor for this process: without /proc, the new file has a name.
TEST(FileWriterWithoutProc, TheUmaskIsLearntAndAReplacementKeepsTheAttributes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to unmount /proc in a namespace of its own";
    const Nobody user;
    const std::string origin = "https://example.org/" + std::string(2048, 'o');
    struct Row
    {
        const char* what;
        bool asUser;                             // written by the user, in the user's folder
        mode_t umask;                            // the writer's
        std::function<void(const Folder&)> make; // what stands at f.txt before
        std::string answer;
        std::string answerWithoutProc;
        std::string after; // "replaced", "in place" (the same file) or "kept" (refused)
        std::string afterWithoutProc;
        mode_t mode; // f.txt's after
        bool listsNone = false;
    };
    const auto guarded = [&](const Folder& f)
    {
        put(f.file("f.txt"), "old\n", 0, 0, 0640);
        const std::string acl = acl_of({{Owner, 6, NoId},
                                        {User, 0, user.uid},
                                        {Group, 4, NoId},
                                        {Mask, 4, NoId},
                                        {Others, 0, NoId}});
        ::setxattr(f.file("f.txt").c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0);
        ::setxattr(f.file("f.txt").c_str(), "user.note", "kept", 4, 0);
        ::setxattr(f.file("f.txt").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0);
    };
    const auto users_unreadable = [&](const Folder& f, bool secondLink)
    {
        put(f.file("f.txt"), "old\n", user.uid, user.gid, 0200);
        if (secondLink)
        {
            fs::create_directory(f.file("elsewhere"));
            ::link(f.file("f.txt").c_str(), f.file("elsewhere/g.txt").c_str());
        }
    };
    const std::string secondLinkText =
        "it has another link, which writing it where it stands would change too";
    const Row rows[] = {
        {"a new file, umask 077", false, 077, [](const Folder&) {}, "written", "written", "new",
         "new", 0600},
        {"a new file, umask 027", false, 027, [](const Folder&) {}, "written", "written", "new",
         "new", 0640},
        {"a new file, umask 022, as the user", true, 022, [](const Folder&) {}, "written",
         "written", "new", "new", 0644},
        {"a file with an ACL and attributes, one of 2 KB", false, 022, guarded, "written",
         "written", "replaced", "replaced", 0640},
        {"a file with a second link elsewhere", false, 022,
         [](const Folder& f)
         {
             put(f.file("f.txt"), "old\n", 0, 0, 0604);
             fs::create_directory(f.file("elsewhere"));
             ::link(f.file("f.txt").c_str(), f.file("elsewhere/g.txt").c_str());
         },
         "written", "written", "replaced", "replaced", 0604},
        {"the user's file the user may not read", true, 022,
         [&](const Folder& f) { users_unreadable(f, false); }, "written", "written", "replaced",
         "in place", 0200},
        {"the user's file the user may not read, with a second link", true, 022,
         [&](const Folder& f) { users_unreadable(f, true); }, "written",
         "its extended attributes cannot be read: no /proc, and no right to read it, and " +
             secondLinkText,
         "replaced", "kept", 0200},
        {"a file on a file system that lists no attributes", false, 022,
         [](const Folder& f) { put(f.file("f.txt"), "old\n", 0, 0, 0640); }, "written", "written",
         "replaced", "replaced", 0640, true},
    };
    for (const int way : {0, 1, 2})
        for (const FileSystem& system : FileSystems)
            for (const Row& row : rows)
            {
                const bool proc = way == 0;
                const bool linksByDescriptor = way != 2;
                SCOPED_TRACE(std::string(row.what) + ", " + system.what +
                             (proc ? "" : ", without /proc") +
                             (linksByDescriptor ? "" : ", no link by descriptor"));
                Folder f;
                if (!keeps_attributes(f.path()))
                {
                    std::cout << "left out, the file system keeps no attributes: " << row.what
                              << "\n";
                    continue;
                }
                if (row.asUser)
                {
                    ASSERT_EQ(::chown(f.path().c_str(), user.uid, user.gid), 0);
                }
                row.make(f);
                const std::string file = f.file("f.txt");
                const std::vector<std::string> before = attributes_of(file);
                const ino_t inode = lstat_of(file).st_ino;
                const std::vector<std::string> said = in_child(
                    [&]() -> std::string
                    {
                        ::umask(row.umask);
                        const std::string unmade = proc ? "" : without_proc();
                        return !unmade.empty() || !row.asUser ? unmade : become_nobody();
                    },
                    [&]
                    {
                        const AsIfOn on(system);
                        fileWriter_seams.listAttributes = row.listsNone ? lists_none : nullptr;
                        fileWriter_seams.linkByDescriptor =
                            linksByDescriptor ? nullptr : links_by_descriptor_only_if_capable;
                        return std::vector<std::string>{written(file, "new\n")};
                    });
                if (testproc::left_out(said))
                    continue;
                EXPECT_EQ(said,
                          std::vector<std::string>{proc ? row.answer : row.answerWithoutProc});
                const std::string after = proc ? row.after : row.afterWithoutProc;
                const struct stat st = lstat_of(file);
                EXPECT_EQ(text_of(file), after == "kept" ? "old\n" : "new\n");
                if (after == "replaced")
                {
                    EXPECT_NE(st.st_ino, inode);
                }
                else if (after != "new")
                {
                    EXPECT_EQ(st.st_ino, inode);
                }
                EXPECT_EQ(st.st_mode & 07777, row.mode);
                if (after != "new")
                {
                    EXPECT_EQ(attributes_of(file),
                              row.listsNone ? std::vector<std::string>{} : before);
                }
                if (fs::exists(f.file("elsewhere/g.txt")))
                {
                    EXPECT_EQ(text_of(f.file("elsewhere/g.txt")), "old\n");
                }
                EXPECT_EQ(asides_under(f.path()), std::vector<std::string>{});
            }
}

// A file removed between the write's open and its commit, where its
// replacement would fall back on writing it where it stands (without /proc,
// its attributes are read through the file opened then; a user's new file
// cannot take another user's owner), is refused as gone meanwhile, not "no
// such folder": the folder is there. Nothing is left at its name or beside it.
TEST(FileWriterWithoutProc, AFileRemovedBeforeItsCommitIsSaidGone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to unmount /proc in a namespace of its own";
    const Nobody user;
    const uid_t third = 4242;
    const struct Row
    {
        const char* what;
        bool proc;
        bool asUser; // the user writes a third user's file in the user's folder
    } rows[] = {
        {"root's file, without /proc", false, false},
        {"a third user's file written by the user, with /proc", true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f;
        if (row.asUser)
        {
            ASSERT_EQ(::chown(f.path().c_str(), user.uid, user.gid), 0);
        }
        const std::string file = f.file("f.txt");
        put(file, "old\n", row.asUser ? third : 0, row.asUser ? third : 0,
            row.asUser ? 0666 : 0644);
        const std::vector<std::string> said = in_child(
            [&]() -> std::string
            {
                const std::string unmade = row.proc ? "" : without_proc();
                return !unmade.empty() || !row.asUser ? unmade : become_nobody();
            },
            [&] {
                return std::vector<std::string>{
                    written(file, "new\n", [&] { ::unlink(file.c_str()); })};
            });
        if (testproc::left_out(said))
            continue;
        EXPECT_EQ(said, std::vector<std::string>{"another file was put at its name meanwhile"});
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(asides_under(f.path()), std::vector<std::string>{});
    }
}

// Whether a nameless file can be named later is asked before anything is
// written: with /proc it can, and without /proc only where the kernel lets
// the process link a file by its descriptor; elsewhere the text goes into a
// named aside from the start. A write killed on either road, midway or once
// its aside has a name, leaves nothing beside the target once the next write
// (by a process in the same setting) is done.
TEST(FileWriterWithoutProc, TheRoadTakenAndAKilledWriteOnEither)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to unmount /proc in a namespace of its own";
    const struct Row
    {
        const char* what;
        bool proc;
        bool linksByDescriptor;
        bool named; // the road: a named aside from the start
    } rows[] = {
        {"with /proc, a link by descriptor", true, true, false},
        {"with /proc, no link by descriptor", true, false, false},
        {"without /proc, a link by descriptor", false, true, false},
        {"without /proc, no link by descriptor", false, false, true},
    };
    const struct
    {
        const char* what;
        const char* step;
    } kills[] = {{"half written", nullptr}, {"its aside named", "aside named"}};
    const std::string text(1 << 20, 'k');
    for (const Row& row : rows)
        for (const auto& kill : kills)
        {
            SCOPED_TRACE(std::string(row.what) + ", killed " + kill.what);
            Folder f;
            const std::string target = f.file("target");
            ASSERT_TRUE(put(target, "before\n", 0, 0644));
            const auto setting = [&]
            {
                fileWriter_seams.linkByDescriptor =
                    row.linksByDescriptor ? nullptr : links_by_descriptor_only_if_capable;
                return row.proc ? std::string() : without_proc();
            };
            StoppedWriter writer(target, text, kill.step, FileSystems[0], setting);
            if (!writer.unmade().empty())
            {
                std::cout << "left out: " << writer.unmade() << "\n";
                continue;
            }
            ASSERT_TRUE(writer.stopped());
            EXPECT_EQ(asides_in(f.path()).size(), row.named || kill.step != nullptr ? 1u : 0u);
            writer.kill();
            EXPECT_EQ(text_of(target), "before\n");
            const std::vector<std::string> said =
                in_child(setting, [&] { return std::vector<std::string>{written(target, "after\n")}; });
            if (testproc::left_out(said))
                continue;
            EXPECT_EQ(said, std::vector<std::string>{"written"});
            EXPECT_EQ(text_of(target), "after\n");
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(f.path()))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{"target"});
        }
}

// A pipe or FIFO of the writer's own is given pieces that fit the room it
// has, less what pages partly read and partly written keep from it: a piece
// larger than its true room would be taken in part, and a reader that stops
// there would hold half a line. The reader here takes 5,000 bytes of a full
// pipe, then nothing.
TEST(FileWriterPipes, AReaderThatStopsNeverHoldsHalfALine)
{
    Folder f;
    const std::string fifo = f.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 65536), 65536);
    std::string text;
    for (int line = 0; line < 20000; ++line)
        text += std::string(99, static_cast<char>('a' + line % 26)) + "\n";
    FileWriter::setStallLimit(300);
    std::string said;
    std::thread writer([&] { said = written(fifo, text); });
    // Full, and no longer filled.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int held = 0;
    for (int last = -1; std::chrono::steady_clock::now() < until; last = held)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::ioctl(reader, FIONREAD, &held);
        if (held == last && held > 60000)
            break;
    }
    std::string got(5000, '\0');
    ASSERT_EQ(::read(reader, got.data(), got.size()), 5000);
    writer.join();
    FileWriter::setStallLimit(0);
    got += testproc::drain(reader);
    ::close(reader);
    EXPECT_EQ(said.rfind("its reader took ", 0), 0u) << said;
    ASSERT_GT(got.size(), 5000u);
    EXPECT_EQ(got.back(), '\n');
    EXPECT_EQ(text.compare(0, got.size(), got), 0);
}

// The kernel's guard on links (fs.protected_symlinks 1) refuses another
// user's link at the end of the folders opened at once before the writer's
// own walk sees it: the walk is then made part by part, and the refusal
// says what the link is, not "no right to write there". A seam stands in for
// the guard: the machine's setting is no test's to change.
int guarded_open_folders(int at, const char* path)
{
    open_how how = {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long opened = ::syscall(SYS_openat2, at, path, &how, sizeof how);
    if (opened < 0 && errno == ELOOP)
        errno = EACCES;
    return static_cast<int>(opened);
}

// A lookup of the folders at once that ran beside a rename exchanging a
// folder and a link of the path, and found neither (as the kernel's may).
int missed_in_an_exchange(int, const char*)
{
    errno = ENOENT;
    return -1;
}

// What the walk meets says what happened: another user's link where the
// kernel's guard refuses it first; a name the lookup of the folders at once
// missed beside a rename (no "no such folder": it is there); a folder swapped for a link and back
// while the path is walked; a file removed once looked at (no "no such folder": the name is free);
// a read behind a folder the user may not search.
TEST(FileWriterWalk, EachRefusalSaysWhatHappened)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make another user's link and read as a user";
    const Nobody user;
    Folder f;
    fs::create_directory(f.file("sticky"));
    ASSERT_EQ(::chmod(f.file("sticky").c_str(), 01777), 0);
    fs::create_directory(f.file("root"));
    put(f.file("root/f.txt"), "root's\n", 0, 0, 0644);
    ASSERT_EQ(::symlink(f.file("root").c_str(), f.file("sticky/x").c_str()), 0);
    ASSERT_EQ(::lchown(f.file("sticky/x").c_str(), user.uid, user.gid), 0);
    {
        fileWriter_seams.openFolders = guarded_open_folders;
        const std::string answer = written(f.file("sticky/x/f.txt"), "text\n");
        fileWriter_seams.openFolders = nullptr;
        EXPECT_EQ(answer, "it goes through " + f.file("sticky/x") +
                              ", another user's link in a folder open to all");
        EXPECT_EQ(text_of(f.file("root/f.txt")), "root's\n");
    }
    // The folders looked up at once, a name missed: looked at again part by
    // part, the folder is there.
    {
        fileWriter_seams.openFolders = missed_in_an_exchange;
        const std::string answer = written(f.file("root/new.txt"), "text\n");
        fileWriter_seams.openFolders = nullptr;
        EXPECT_EQ(answer, "written");
        EXPECT_EQ(text_of(f.file("root/new.txt")), "text\n");
    }
    // Root's own link to a folder, exchanged with another folder just after
    // it was found not to be one.
    fs::create_directory(f.file("d"));
    fs::create_directory(f.file("e"));
    ASSERT_EQ(::symlink("d", f.file("x").c_str()), 0);
    {
        bool swapped = false;
        std::string answer;
        {
            const AtStep at("no folder",
                            [&]
                            {
                                if (!swapped)
                                    swapped = ::syscall(SYS_renameat2, AT_FDCWD,
                                                        f.file("x").c_str(), AT_FDCWD,
                                                        f.file("e").c_str(), RENAME_EXCHANGE) == 0;
                            });
            answer = written(f.file("x/out.txt"), "text\n");
        }
        EXPECT_TRUE(swapped);
        EXPECT_EQ(answer, "the path changed while it was walked");
        EXPECT_TRUE(fs::is_empty(f.file("d")));
        EXPECT_TRUE(fs::is_empty(f.file("x")));
    }
    // A folder of the path not found, then found: the path changed meanwhile
    // (as when a lookup ran beside a rename exchanging it).
    {
        std::string answer;
        {
            const AtStep at("no folder", [&] { fs::create_directory(f.file("later")); });
            answer = written(f.file("later/x.txt"), "text\n");
        }
        EXPECT_EQ(answer, "the path changed while it was walked");
        EXPECT_TRUE(fs::is_directory(f.file("later")) && fs::is_empty(f.file("later")));
    }
    // A file removed once it was looked at: the name is free, and the text
    // goes there as a new file's.
    {
        put(f.file("gone.txt"), "root's\n", 0, 0, 0600);
        std::string answer;
        {
            const AtStep at("target looked at", [&] { ::unlink(f.file("gone.txt").c_str()); });
            answer = written(f.file("gone.txt"), "text\n");
        }
        EXPECT_EQ(answer, "written");
        EXPECT_EQ(text_of(f.file("gone.txt")), "text\n");
    }
    // A folder of root's the user may not search, a file behind it (and one
    // a folder further), and a file the user may not read.
    fs::create_directories(f.file("closed/deeper"));
    put(f.file("closed/f.txt"), "root's\n", 0, 0, 0644);
    put(f.file("closed/deeper/f.txt"), "root's\n", 0, 0, 0644);
    ASSERT_EQ(::chmod(f.file("closed").c_str(), 0700), 0);
    put(f.file("unreadable.txt"), "root's\n", 0, 0, 0600);
    const std::vector<std::string> said = send_as_nobody(
        [&]
        {
            std::vector<std::string> answers;
            for (const char* name : {"closed/f.txt", "closed/deeper/f.txt", "unreadable.txt"})
            {
                std::string why;
                FILE* read = fileWriter_openRead(f.file(name).c_str(), 1 << 20, &why);
                answers.push_back(std::string(name) + ": " + (read != nullptr ? "read" : why));
                if (read != nullptr)
                    std::fclose(read);
            }
            return answers;
        });
    EXPECT_EQ(said, (std::vector<std::string>{"closed/f.txt: no right to read it",
                                              "closed/deeper/f.txt: no right to read it",
                                              "unreadable.txt: no right to read it"}));
}

} // namespace
} // namespace links_acl_test
