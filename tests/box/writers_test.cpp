// Every file writer of the project against every target a user, or a
// neighbour set against the write, may put at a name: the box's writefilter
// and writeweights, both SDIF exports, the track-data text export and the
// host program's pictures all go through one writer. Each case runs in a
// child of its own, as root and as a user without rights, with a /dev of its
// own where the machine allows.
#include "tests/box/box_fixture.h"
#include "tests/box/child_process.h"

#include "host/png_writer.h"

#include "sdif/sdif_container.h"
#include "trackdata/core/vost_container.h"
#include "filewriter/file_writer.h"
#include "trackdata/core/vost_textfile.h"
#include "trackdata/core/vost_track.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace boxtest
{
namespace writers_test
{
namespace
{

namespace fs = std::filesystem;

// How long a peer may take nothing in these cases: none of them has a peer
// that takes its time, only ones that take nothing at all. The rows whose
// reader never reads wait it out in each of the 24 cases, so it is short.
constexpr int StallLimit = 100;
constexpr const char* StallText = "its reader took nothing for 0.1 s";

// What a writer answered.
struct Answer
{
    bool written = false;
    std::string why;   // what the writer said after the file's name
    std::string shown; // the whole answer, for reports
};

struct Writer
{
    const char* name;
    bool box; // a box message
    std::function<Answer(const std::string& path)> write;
    std::string reference = {}; // what it writes into a new file
};

// One case: a writer, a target, a user.
struct WriterCase
{
    const Writer* writer = nullptr;
    std::string folder; // the case's own, the writer's
    bool root = false;  // the writer is root
    bool ownDev = false; // /dev is the case's own
    uid_t uid = 0;      // the writer's
    uid_t other = 0;    // another user than the writer
    std::chrono::steady_clock::duration took{};
    std::vector<std::string> wrong;

    std::string path(const std::string& name) const { return folder + "/" + name; }
    void expect(bool holds, const std::string& what)
    {
        if (!holds)
            wrong.push_back(what);
    }
    // The answer of a refusal: nothing written, and every writer says `why`
    // after its own text.
    void refused(const Answer& a, const std::string& why)
    {
        expect(!a.written, "refused");
        expect(a.why == why, "says \"" + why + "\", not \"" + a.why + "\"");
    }
    void wrote(const Answer& a) { expect(a.written, "written"); }
};

// A target's setting: the name written, and what to do once written.
struct Setting
{
    std::string name;
    std::function<void()> after;
};

struct Target
{
    const char* what;
    // Made as root before the writer takes its rights (another user's file);
    // left out without root. May be null.
    std::function<void(WriterCase&)> prepare;
    // Made as the writer.
    std::function<Setting(WriterCase&)> make;
    std::function<void(WriterCase&, const std::string& name, const Answer&)> check;
};

struct stat stat_of(const std::string& p)
{
    struct stat st = {};
    if (::lstat(p.c_str(), &st) != 0)
        st.st_mode = 0;
    return st;
}

void write_file(const std::string& p, const std::string& text, mode_t mode)
{
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd >= 0)
    {
        const ssize_t n = ::write(fd, text.data(), text.size());
        static_cast<void>(n);
        ::fchmod(fd, mode);
        ::close(fd);
    }
}

mode_t mode_of(const std::string& p)
{
    return stat_of(p).st_mode & 07777;
}

std::string octal(mode_t mode)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

// Standard output or input sent to `fd` until the writer has written.
Setting redirect(int standard, int fd, const std::string& name, std::function<void()> after = nullptr)
{
    const int saved = ::dup(standard);
    ::dup2(fd, standard);
    return {name, [standard, saved, after]
            {
                ::dup2(saved, standard);
                ::close(saved);
                if (after)
                    after();
            }};
}

// A pipe of one page, all but a few bytes of it full, that no one reads:
// the write end, and the read end in `reader`.
int full_pipe(int* reader)
{
    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0)
        return -1;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const long page = ::sysconf(_SC_PAGESIZE);
    ::fcntl(fds[0], F_SETPIPE_SZ, static_cast<int>(page));
    const std::string filler(static_cast<std::size_t>(page) - 40, 'f');
    const ssize_t n = ::write(fds[1], filler.data(), filler.size());
    static_cast<void>(n);
    *reader = fds[0];
    return fds[1];
}

// The files seen beside the target while a write was cut by the file size
// limit: the signal comes in the middle of the write, while the aside stands
// there.
struct Seen
{
    char folder[512];
    char target[256];
    dev_t device; // the folder's
    int count;
    mode_t modes[16];
    uid_t owners[16];
};
Seen gSeen;

void seen(const struct stat& st)
{
    if (gSeen.count < 16)
    {
        gSeen.modes[gSeen.count] = st.st_mode & 07777;
        gSeen.owners[gSeen.count] = st.st_uid;
        ++gSeen.count;
    }
}

void look_beside_target(int)
{
    // The interrupted write reads errno after the handler returns.
    const int saved = errno;
    struct Restore
    {
        int value;
        ~Restore() { errno = value; }
    } restore{saved};
    const int dir = ::open(gSeen.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    alignas(8) char entries[4096];
    const long n = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
    for (long at = 0; at < n;)
    {
        struct Entry
        {
            ino64_t ino;
            off64_t off;
            unsigned short length;
            unsigned char type;
            char name[1];
        };
        const auto* e = reinterpret_cast<const Entry*>(entries + at);
        struct stat st = {};
        const bool dots = std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0;
        if (!dots && std::strcmp(e->name, gSeen.target) != 0 && ::fstatat(dir, e->name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            seen(st);
        at += e->length;
    }
    ::close(dir);
    // A file without a name yet, on the folder's file system, held by the writer.
    for (int fd = 3; fd < 1024; ++fd)
    {
        struct stat st = {};
        if (fd != dir && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0 && st.st_dev == gSeen.device)
            seen(st);
    }
}

// Cuts every write past 16 bytes and looks beside the target, alone in its
// folder, when it does.
void watch_asides(const std::string& folder, const std::string& target)
{
    std::snprintf(gSeen.folder, sizeof gSeen.folder, "%s", folder.c_str());
    std::snprintf(gSeen.target, sizeof gSeen.target, "%s", target.c_str());
    struct stat st = {};
    ::stat(folder.c_str(), &st);
    gSeen.device = st.st_dev;
    gSeen.count = 0;
    struct sigaction look = {};
    look.sa_handler = look_beside_target;
    ::sigaction(SIGXFSZ, &look, nullptr);
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void check_asides(WriterCase& c)
{
    c.expect(gSeen.count > 0, "a file seen beside the target while written");
    for (int i = 0; i < gSeen.count; ++i)
    {
        c.expect((gSeen.modes[i] & 077) == 0, "the aside for its owner alone, not " + octal(gSeen.modes[i]));
        c.expect(gSeen.owners[i] == c.uid, "the aside the writer's");
    }
}

// Root replaces the file standard input reads (it may add to any folder and
// give any owner), and the program reads on in the old text; a user, who
// could only write it where it stands, is refused.
void check_input_file(WriterCase& c, const std::string& name, const Answer& a, int input, const std::string& old)
{
    std::string read(old.size() + 64, '\0');
    const ssize_t n = ::pread(input, read.data(), read.size(), 0);
    read.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    c.expect(read == old, "the program's input reads the old text");
    if (c.root)
    {
        c.wrote(a);
        c.expect(text_of(name) == c.writer->reference, "the text");
    }
    else
    {
        c.refused(a, "it is the program's standard input");
        c.expect(text_of(name) == old, "the file kept");
    }
}

// A /dev of the case's own, with the names the rows use: a writer that
// replaced /dev/stdout would harm no more than the case. Empty when made.
std::string own_dev()
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/dev", "tmpfs", 0, "mode=755") != 0)
        return "no /dev of the case's own can be mounted";
    const char* links[][2] = {{"stdin", "/proc/self/fd/0"},
                              {"stdout", "/proc/self/fd/1"},
                              {"stderr", "/proc/self/fd/2"},
                              {"fd", "/proc/self/fd"}};
    for (const auto& l : links)
        if (::symlink(l[1], (std::string("/dev/") + l[0]).c_str()) != 0)
            return "no links in the case's /dev";
    // Devices where the machine lets them be made; no row needs them.
    const std::pair<const char*, unsigned> nodes[] = {{"null", 3}, {"zero", 5}, {"full", 7}, {"urandom", 9}};
    for (const auto& node : nodes)
    {
        const std::string name = std::string("/dev/") + node.first;
        if (::mknod(name.c_str(), S_IFCHR | 0666, ::makedev(1, node.second)) == 0)
            ::chmod(name.c_str(), 0666);
    }
    return "";
}

// What a call said on standard error (where the libraries say why a write
// failed), through a pipe: a file size limit set for the write stops no pipe.
std::string said_on_error(const std::function<void()>& call)
{
    std::fflush(stderr);
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        call();
        return "";
    }
    const int saved = ::dup(2);
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    call();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    const std::string said = drain(fds[0]);
    ::close(fds[0]);
    return said;
}

// What follows "TEXT: " on its line, or nothing.
std::string why_after(const std::string& said, const std::string& text)
{
    const std::string mark = text + ": ";
    const std::size_t at = said.find(mark);
    if (at == std::string::npos)
        return "";
    const std::size_t from = at + mark.size();
    const std::size_t end = said.find('\n', from);
    return said.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A sticky folder open to all, of a third user's.
void sticky_folder(const std::string& path)
{
    fs::create_directory(path);
    ::chown(path.c_str(), 4242, 4242);
    ::chmod(path.c_str(), 01777);
}

// A folder's default ACL in the kernel's form: its owner's rights, another
// user's read and write, the group's read, no one else's.
std::string default_acl_letting_in(uid_t user)
{
    std::string acl;
    const auto add = [&](std::uint32_t value, int bytes)
    {
        for (int k = 0; k < bytes; ++k)
            acl += static_cast<char>((value >> (8 * k)) & 0xff);
    };
    add(2, 4);
    const std::uint32_t entries[][3] = {{0x01, 7, 0xffffffffu}, {0x02, 6, user}, {0x04, 5, 0xffffffffu},
                                        {0x10, 7, 0xffffffffu}, {0x20, 0, 0xffffffffu}};
    for (const auto& e : entries)
    {
        add(e[0], 2);
        add(e[1], 2);
        add(e[2], 4);
    }
    return acl;
}

// A file's access ACL, or "none".
std::string access_acl_of(const std::string& p)
{
    char value[1024];
    const ssize_t n = ::lgetxattr(p.c_str(), "system.posix_acl_access", value, sizeof value);
    return n >= 0 ? std::string(value, static_cast<std::size_t>(n)) : "none";
}

class OneWriter : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        folder = fs::temp_directory_path() / ("one_writer_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        host::add_search_folder(folder.string());
        x = make();
        // An envelope of a few points.
        for (int i = 1; i < 8; ++i)
        {
            const float point[5] = {0.5f, 0.2f, 0.5f, 0.2f, 0.5f};
            morvane_data(x)->filterTrack().insert(100.0 * i, point, 5, nullptr);
        }
        console();
        container = vostContainer_new();
        VostTrackSt* track = vostTrack_createEmpty(16, 2, 3, 0, 1, 0);
        for (int e = 0; e < 6; ++e)
        {
            vostTrack_append(track, 1);
            vostTrack_changedSilently(track);
            track->timeTags[e] = 10.0 * e;
            for (int k = 0; k < 6; ++k)
                vostTrack_setMatrixElement(track, e, k / 3, k % 3, static_cast<float>(e + k) / 4.0f);
        }
        VostValSt stream{};
        stream.type = VostValInt;
        stream.value.i = 1;
        vostTrack_setInfo(track, vostSymId("SDIF.StreamId"), &stream);
        VostValSt signature{};
        signature.type = VostValSymbol;
        signature.value.s = vostSymId("1TRC");
        vostTrack_setInfo(track, vostSymId("SDIF.FrameSignature"), &signature);
        vostTrack_setInfo(track, vostSymId("SDIF.MatrixSignature"), &signature);
        vostContainer_addTrack(container, 0, track, vostSymId("partials"));
    }
    void TearDown() override
    {
        vostContainer_delete(container);
        BoxTest::TearDown();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    Answer box_answer(const std::string& failure, const std::string& path)
    {
        const std::vector<std::string> said = console();
        Answer a;
        a.written = said.empty();
        for (const std::string& line : said)
            a.shown += line + " ";
        const std::string prefix = "morvane: error: " + failure + path;
        if (said.size() == 1 && said[0].rfind(prefix, 0) == 0)
        {
            const std::string rest = said[0].substr(prefix.size());
            a.why = rest.rfind(": ", 0) == 0 ? rest.substr(2) : rest;
        }
        else if (!said.empty())
            a.why = "(another text)";
        return a;
    }

    std::vector<Writer> writers()
    {
        // A library's export answers a code, and says why on standard error.
        const auto result = [](const std::function<int()>& call, int good, const std::string& p)
        {
            Answer a;
            int r = 0;
            const std::string said = said_on_error([&] { r = call(); });
            a.written = r == good;
            a.why = why_after(said, "cannot write " + p);
            a.shown = "result " + std::to_string(r) + (said.empty() ? "" : ", " + one_line(said));
            return a;
        };
        std::vector<Writer> w = {
            {"writefilter", true,
             [this](const std::string& p)
             {
                 send(x, "writefilter \"" + p + "\"");
                 return box_answer("cannot write filter config to file ", p);
             }},
            {"writeweights", true,
             [this](const std::string& p)
             {
                 send(x, "writeweights \"" + p + "\"");
                 return box_answer("cannot write filter weights to file ", p);
             }},
            {"the SDIF export", false,
             [this, result](const std::string& p)
             { return result([&] { return vostContainer_exportSDIF(container, -1, -1, p.c_str()); }, 0, p); }},
            {"the container file", false,
             [this, result](const std::string& p)
             { return result([&] { return vostContainer_export(container, -1, -1, p.c_str()); }, 0, p); }},
            {"the text export", false,
             [this, result](const std::string& p) {
                 return result([&] { return vostContainer_exportPlainText(container, 0, 0, p.c_str(), 0.001); }, 6,
                               p);
             }},
            // The host program's :snapshot and its default job's picture.
            {"the snapshot", false,
             [](const std::string& p)
             {
                 host::Canvas picture;
                 picture.width = 24;
                 picture.height = 16;
                 for (std::uint32_t i = 0; i < 24 * 16; ++i)
                     picture.pixels.push_back(0xFF000000u | (i * 2654435761u >> 8));
                 Answer a;
                 a.written = host::write_png(picture, p, &a.shown);
                 a.why = a.shown.rfind("cannot open ", 0) == 0 ? why_after(a.shown, "cannot open " + p)
                                                               : why_after(a.shown, "cannot write " + p);
                 return a;
             }},
        };
        for (Writer& each : w)
        {
            const std::string p = (folder / (std::string("reference-") + each.name)).string();
            EXPECT_TRUE(each.write(p).written) << each.name;
            each.reference = text_of(p);
            EXPECT_GT(each.reference.size(), 100u) << each.name;
        }
        return w;
    }

    // Runs one case in a child of its own: what did not hold, or why it was left out.
    std::vector<std::string> run(const Writer& w, const Target& t, const std::string& folderName, bool asNobody)
    {
        WriterCase c;
        c.writer = &w;
        c.folder = (folder / folderName).string();
        const Nobody nobody;
        const bool root = ::geteuid() == 0;
        return in_child(
            [&]() -> std::string
            {
                fs::create_directory(c.folder);
                c.root = root && !asNobody;
                c.uid = asNobody ? nobody.uid : ::geteuid();
                c.other = c.uid == 0 ? nobody.uid : 0;
                if (root)
                {
                    const std::string unmade = own_dev();
                    c.ownDev = unmade.empty();
                }
                if (t.prepare)
                {
                    if (!root)
                        return "it needs root to be made";
                    t.prepare(c);
                }
                if (::chown(c.folder.c_str(), c.uid, asNobody ? nobody.gid : ::getegid()) != 0)
                    return "the case's folder cannot be given to its writer";
                FileWriter::setStallLimit(StallLimit);
                return asNobody ? become_nobody() : "";
            },
            [&]() -> std::vector<std::string>
            {
                const Setting s = t.make(c);
                if (s.name.rfind("/dev/", 0) == 0 && root && !c.ownDev)
                    return {"left out: no /dev of the case's own, and /dev is the machine's"};
                const auto start = std::chrono::steady_clock::now();
                const Answer a = w.write(s.name);
                c.took = std::chrono::steady_clock::now() - start;
                if (s.after)
                    s.after();
                t.check(c, s.name, a);
                for (std::string& line : c.wrong)
                    line = "did not hold: " + line + " (" + a.shown + ")";
                return c.wrong;
            },
            30);
    }

    fs::path folder;
    MorvaneSt* x = nullptr;
    VostContainerSt* container = nullptr;
};

TEST_F(OneWriter, EveryWriterAgainstEveryHostileTarget)
{
    const std::vector<Writer> all = writers();
    const std::string old = "an older file\n";
    // Rows that hold the state the setting left for the check.
    int reader = -1;
    int peer = -1;
    std::string received;
    bool aclKept = false; // the case's file system keeps a default ACL

    const Target targets[] = {
        {"a new file, umask 022", nullptr,
         [&](WriterCase& c)
         {
             ::umask(022);
             return Setting{c.path("new.txt"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(text_of(name) == c.writer->reference, "the text");
             c.expect(mode_of(name) == 0644, "mode 0644, not " + octal(mode_of(name)));
         }},
        {"a new file, umask 002", nullptr,
         [&](WriterCase& c)
         {
             ::umask(002);
             return Setting{c.path("new.txt"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(text_of(name) == c.writer->reference, "the text");
             c.expect(mode_of(name) == 0664, "mode 0664, not " + octal(mode_of(name)));
         }},
        {"a file of mode 600, umask 002", nullptr,
         [&](WriterCase& c)
         {
             ::umask(002);
             write_file(c.path("mine.txt"), old, 0600);
             return Setting{c.path("mine.txt"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(text_of(name) == c.writer->reference, "the text");
             c.expect(mode_of(name) == 0600, "mode 0600, not " + octal(mode_of(name)));
             c.expect(stat_of(name).st_uid == c.uid, "the writer's");
         }},
        // The text written, the file keeps its owner; as a user, one whose
        // owner cannot be given to a new file is written where it stands.
        {"a file of another user",
         [&](WriterCase& c)
         {
             write_file(c.path("theirs.txt"), old, 0666);
             ::chown(c.path("theirs.txt").c_str(), c.other, c.other);
         },
         [&](WriterCase& c) { return Setting{c.path("theirs.txt"), nullptr}; },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(text_of(name) == c.writer->reference, "the text");
             c.expect(stat_of(name).st_uid == c.other && stat_of(name).st_gid == c.other, "its owner kept");
             c.expect(mode_of(name) == 0666, "mode 0666, not " + octal(mode_of(name)));
         }},
        {"a link to a file", nullptr,
         [&](WriterCase& c)
         {
             write_file(c.path("linked.txt"), old, 0640);
             ::symlink("linked.txt", c.path("link.txt").c_str());
             return Setting{c.path("link.txt"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(S_ISLNK(stat_of(name).st_mode), "the link kept");
             c.expect(text_of(c.path("linked.txt")) == c.writer->reference, "the text through the link");
             c.expect(mode_of(c.path("linked.txt")) == 0640, "mode 0640");
         }},
        {"a dangling link", nullptr,
         [&](WriterCase& c)
         {
             ::umask(022);
             ::symlink("made.txt", c.path("dangling.txt").c_str());
             return Setting{c.path("dangling.txt"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(S_ISLNK(stat_of(name).st_mode), "the link kept");
             c.expect(text_of(c.path("made.txt")) == c.writer->reference, "the file made where it leads");
             c.expect(mode_of(c.path("made.txt")) == 0644, "mode 0644");
         }},
        // Another user's link in a sticky folder open to all (not the folder
        // owner's) is not followed: it could lead anywhere.
        {"another user's link in a sticky folder open to all",
         [&](WriterCase& c)
         {
             const std::string sticky = c.path("sticky");
             fs::create_directory(sticky);
             write_file(sticky + "/roots.txt", old, 0666);
             ::symlink("roots.txt", (sticky + "/link.txt").c_str());
             ::lchown((sticky + "/link.txt").c_str(), c.other, c.other);
             // A third user's folder.
             ::chown(sticky.c_str(), 4242, 4242);
             ::chmod(sticky.c_str(), 01777);
         },
         [&](WriterCase& c) { return Setting{c.path("sticky/link.txt"), nullptr}; },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.refused(a, "it goes through " + name + ", another user's link in a folder open to all");
             c.expect(S_ISLNK(stat_of(name).st_mode), "the link kept");
             c.expect(text_of(c.path("sticky/roots.txt")) == old, "the file it leads to kept");
         }},
        {"a directory", nullptr,
         [&](WriterCase& c)
         {
             fs::create_directory(c.path("folder"));
             return Setting{c.path("folder"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.refused(a, "it is a folder");
             c.expect(S_ISDIR(stat_of(name).st_mode) && fs::is_empty(name), "the folder kept, empty");
         }},
        {"a FIFO with a reader", nullptr,
         [&](WriterCase& c)
         {
             ::mkfifo(c.path("fifo").c_str(), 0644);
             reader = ::open(c.path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
             return Setting{c.path("fifo"), [&] { received = drain(reader); }};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(S_ISFIFO(stat_of(name).st_mode), "the FIFO kept");
             c.expect(received == c.writer->reference, "the text read from the FIFO");
         }},
        // Refused at once: no one would ever read it.
        {"a FIFO without a reader", nullptr,
         [&](WriterCase& c)
         {
             FileWriter::setStallLimit(20000);
             ::mkfifo(c.path("lonely").c_str(), 0644);
             return Setting{c.path("lonely"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.refused(a, "no one reads it");
             c.expect(S_ISFIFO(stat_of(name).st_mode), "the FIFO kept");
             c.expect(c.took < std::chrono::seconds(10), "refused without waiting");
         }},
        {"a FIFO whose reader takes nothing", nullptr,
         [&](WriterCase& c)
         {
             ::mkfifo(c.path("stuck").c_str(), 0644);
             reader = ::open(c.path("stuck").c_str(), O_RDONLY | O_NONBLOCK);
             const long page = ::sysconf(_SC_PAGESIZE);
             ::fcntl(reader, F_SETPIPE_SZ, static_cast<int>(page));
             const int filler = ::open(c.path("stuck").c_str(), O_WRONLY | O_NONBLOCK);
             const std::string text(static_cast<std::size_t>(page) - 40, 'f');
             const ssize_t n = ::write(filler, text.data(), text.size());
             static_cast<void>(n);
             ::close(filler);
             return Setting{c.path("stuck"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.refused(a, StallText);
             c.expect(S_ISFIFO(stat_of(name).st_mode), "the FIFO kept");
         }},
        {"a socket", nullptr,
         [&](WriterCase& c)
         {
             peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", c.path("socket").c_str());
             ::bind(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address);
             ::listen(peer, 1);
             return Setting{c.path("socket"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.refused(a, "it is a socket");
             c.expect(S_ISSOCK(stat_of(name).st_mode), "the socket kept");
         }},
        // The program's input, as when a host program reads its script from it.
        {"/dev/stdin, a regular file", nullptr,
         [&](WriterCase& c)
         {
             write_file(c.path("script.txt"), old, 0644);
             return redirect(0, ::open(c.path("script.txt").c_str(), O_RDONLY), "/dev/stdin");
         },
         [&](WriterCase& c, const std::string&, const Answer& a)
         {
             c.refused(a, "it is the program's standard input");
             c.expect(text_of(c.path("script.txt")) == old, "the script kept");
             c.expect(!c.ownDev || S_ISLNK(stat_of("/dev/stdin").st_mode), "/dev/stdin kept");
         }},
        {"/proc/self/fd/0, a regular file", nullptr,
         [&](WriterCase& c)
         {
             write_file(c.path("script.txt"), old, 0644);
             return redirect(0, ::open(c.path("script.txt").c_str(), O_RDONLY), "/proc/self/fd/0");
         },
         [&](WriterCase& c, const std::string&, const Answer& a)
         {
             c.refused(a, "it is the program's standard input");
             c.expect(text_of(c.path("script.txt")) == old, "the script kept");
         }},
        // The file standard input reads, by its own name: replaced, the
        // program reads on in the file it opened; written where it stands
        // (no aside can be made, or given its owner), the text would be what
        // the program reads next.
        {"the file standard input reads, in a read-only folder", nullptr,
         [&](WriterCase& c)
         {
             fs::create_directory(c.path("ro"));
             write_file(c.path("ro/script.txt"), old, 0644);
             ::chmod(c.path("ro").c_str(), 0555);
             peer = ::open(c.path("ro/script.txt").c_str(), O_RDONLY | O_CLOEXEC);
             return redirect(0, peer, c.path("ro/script.txt"));
         },
         [&](WriterCase& c, const std::string& name, const Answer& a) { check_input_file(c, name, a, peer, old); }},
        {"the file standard input reads, another user's",
         [&](WriterCase& c)
         {
             write_file(c.path("theirs.txt"), old, 0666);
             ::chown(c.path("theirs.txt").c_str(), c.other, c.other);
         },
         [&](WriterCase& c)
         {
             peer = ::open(c.path("theirs.txt").c_str(), O_RDONLY | O_CLOEXEC);
             return redirect(0, peer, c.path("theirs.txt"));
         },
         [&](WriterCase& c, const std::string& name, const Answer& a) { check_input_file(c, name, a, peer, old); }},
        // Through a link of the case's own, as /dev/stdin is one.
        {"a link to standard input, a pipe the program holds both ends of", nullptr,
         [&](WriterCase& c)
         {
             int fds[2];
             ::pipe2(fds, O_NONBLOCK);
             reader = fds[0];
             peer = fds[1];
             ::symlink("/proc/self/fd/0", c.path("stdin").c_str());
             return redirect(0, fds[0], c.path("stdin"), [&] { received = drain(reader); });
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.refused(a, "it is the program's standard input");
             c.expect(received.empty(), "nothing fed to the program's input");
             c.expect(S_ISLNK(stat_of(name).st_mode), "the link kept");
         }},
        // A socket the program holds from its start, as the host program does.
        {"/proc/self/fd/N of a socket the program holds", nullptr,
         [&](WriterCase&)
         {
             int pair[2];
             ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
             peer = pair[0];
             reader = pair[1];
             ::fcntl(reader, F_SETFL, O_NONBLOCK);
             return Setting{"/proc/self/fd/" + std::to_string(peer), [&] { received = drain(reader); }};
         },
         [&](WriterCase& c, const std::string&, const Answer& a)
         {
             c.refused(a, "it is descriptor " + std::to_string(peer) + " of the program");
             c.expect(received.empty(), "nothing sent to the socket");
         }},
        {"/dev/fd/N of a pipe the program writes", nullptr,
         [&](WriterCase&)
         {
             int fds[2];
             ::pipe2(fds, O_NONBLOCK);
             reader = fds[0];
             peer = fds[1];
             return Setting{"/dev/fd/" + std::to_string(peer), [&] { received = drain(reader); }};
         },
         [&](WriterCase& c, const std::string&, const Answer& a)
         {
             c.refused(a, "it is descriptor " + std::to_string(peer) + " of the program");
             c.expect(received.empty(), "nothing written into the pipe");
         }},
        {"/proc/thread-self/fd/N of a file the program holds open", nullptr,
         [&](WriterCase& c)
         {
             write_file(c.path("held.txt"), old, 0644);
             peer = ::open(c.path("held.txt").c_str(), O_RDWR | O_CLOEXEC);
             return Setting{"/proc/thread-self/fd/" + std::to_string(peer), nullptr};
         },
         [&](WriterCase& c, const std::string&, const Answer& a)
         {
             c.refused(a, "it is descriptor " + std::to_string(peer) + " of the program");
             c.expect(text_of(c.path("held.txt")) == old, "the file kept");
         }},
        // Another thread's name for the same descriptor.
        {"/proc/PID/task/TID/fd/N of a pipe, another thread's name", nullptr,
         [&](WriterCase&)
         {
             int fds[2];
             ::pipe2(fds, O_NONBLOCK);
             reader = fds[0];
             peer = fds[1];
             auto waiting = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
             auto tid = std::make_shared<long>(0);
             auto done = std::make_shared<bool>(false);
             auto other = std::make_shared<std::thread>(
                 [waiting, tid, done]
                 {
                     std::unique_lock<std::mutex> lock(waiting->first);
                     *tid = ::syscall(SYS_gettid);
                     waiting->second.notify_all();
                     waiting->second.wait_for(lock, std::chrono::seconds(20), [done] { return *done; });
                 });
             {
                 std::unique_lock<std::mutex> lock(waiting->first);
                 waiting->second.wait_for(lock, std::chrono::seconds(20), [tid] { return *tid != 0; });
             }
             return Setting{"/proc/" + std::to_string(::getpid()) + "/task/" + std::to_string(*tid) + "/fd/" +
                                std::to_string(peer),
                            [&, waiting, done, other]
                            {
                                {
                                    std::lock_guard<std::mutex> lock(waiting->first);
                                    *done = true;
                                }
                                waiting->second.notify_all();
                                other->join();
                                received = drain(reader);
                            }};
         },
         [&](WriterCase& c, const std::string&, const Answer& a)
         {
             c.refused(a, "it is descriptor " + std::to_string(peer) + " of the program");
             c.expect(received.empty(), "nothing written into the pipe");
         }},
        // The program's own output: written at its place.
        {"/dev/stdout, a pipe", nullptr,
         [&](WriterCase&)
         {
             int fds[2];
             ::pipe(fds);
             ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
             reader = fds[0];
             const Setting s = redirect(1, fds[1], "/dev/stdout", [&] { received = drain(reader); });
             ::close(fds[1]);
             return s;
         },
         [&](WriterCase& c, const std::string&, const Answer& a)
         {
             c.wrote(a);
             c.expect(received == c.writer->reference, "the text in the pipe");
             c.expect(!c.ownDev || S_ISLNK(stat_of("/dev/stdout").st_mode), "/dev/stdout kept");
         }},
        {"a link to standard output, a pipe that takes nothing", nullptr,
         [&](WriterCase& c)
         {
             const int full = full_pipe(&reader);
             ::symlink("/proc/self/fd/1", c.path("stdout").c_str());
             const Setting s = redirect(1, full, c.path("stdout"));
             ::close(full);
             return s;
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.refused(a, StallText);
             c.expect(S_ISLNK(stat_of(name).st_mode), "the link kept");
         }},
        {"a name of 250 characters", nullptr,
         [&](WriterCase& c) { return Setting{c.path(std::string(246, 'n') + ".txt"), nullptr}; },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(text_of(name) == c.writer->reference, "the text");
         }},
        // Refused at open, before any text is made: the exports answer
        // "cannot open", not a failed write.
        {"a name of 256 characters", nullptr,
         [&](WriterCase& c) { return Setting{c.path(std::string(252, 'n') + ".txt"), nullptr}; },
         [&](WriterCase& c, const std::string&, const Answer& a)
         {
             c.refused(a, "a name part longer than 255 bytes");
             c.expect(c.writer->box || a.shown.rfind("result -3", 0) == 0 || std::string(c.writer->name) == "the snapshot",
                      "answers -3");
         }},
        {"a new file in a read-only folder", nullptr,
         [&](WriterCase& c)
         {
             fs::create_directory(c.path("ro"));
             ::chmod(c.path("ro").c_str(), 0555);
             return Setting{c.path("ro/new.txt"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             // Root may add to it.
             if (c.root)
                 c.expect(a.written && text_of(name) == c.writer->reference, "written by root");
             else
             {
                 c.refused(a, "no right to write there");
                 c.expect(fs::is_empty(c.path("ro")), "nothing made there");
             }
         }},
        {"a writable file in a read-only folder", nullptr,
         [&](WriterCase& c)
         {
             fs::create_directory(c.path("ro"));
             write_file(c.path("ro/f.txt"), std::string(1000, 'o') + "\n", 0644);
             ::chmod(c.path("ro").c_str(), 0555);
             return Setting{c.path("ro/f.txt"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(text_of(name) == c.writer->reference, "the text, no tail of the longer old one");
             c.expect(mode_of(name) == 0644, "mode 0644");
         }},
        // The aside seen in the middle of a write that the file size limit
        // cuts: never readable or writable by others, as in a group's shared
        // folder, and the target stays as it was.
        {"the aside while written, umask 002, a file of mode 664", nullptr,
         [&](WriterCase& c)
         {
             ::umask(002);
             write_file(c.path("shared.txt"), old, 0664);
             watch_asides(c.folder, "shared.txt");
             return Setting{c.path("shared.txt"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.refused(a, "larger than the file size limit");
             check_asides(c);
             c.expect(text_of(name) == old && mode_of(name) == 0664, "the file kept");
         }},
        {"the aside while written, umask 022, a new file", nullptr,
         [&](WriterCase& c)
         {
             ::umask(022);
             watch_asides(c.folder, "new.txt");
             return Setting{c.path("new.txt"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.refused(a, "larger than the file size limit");
             check_asides(c);
             c.expect(!fs::exists(name), "no file made");
         }},
        // A user's link anywhere in the path, in a sticky folder open to all
        // (a third user's), is not followed: the writer's own folder beyond
        // it stays as it was.
        {"another user's link to a folder, in the middle of the path, in a sticky folder open to all",
         [&](WriterCase& c)
         {
             sticky_folder(c.path("sticky"));
             fs::create_directory(c.path("mine"));
             write_file(c.path("mine/f.txt"), old, 0644);
             ::chown(c.path("mine/f.txt").c_str(), c.uid, c.uid);
             ::chown(c.path("mine").c_str(), c.uid, c.uid);
             ::symlink(c.path("mine").c_str(), c.path("sticky/x").c_str());
             ::lchown(c.path("sticky/x").c_str(), c.other, c.other);
         },
         [&](WriterCase& c) { return Setting{c.path("sticky/x/f.txt"), nullptr}; },
         [&](WriterCase& c, const std::string&, const Answer& a)
         {
             c.refused(a, "it goes through " + c.path("sticky/x") + ", another user's link in a folder open to all");
             c.expect(text_of(c.path("mine/f.txt")) == old, "the file beyond the link kept");
         }},
        // A file or FIFO another user made first at the name, in a sticky
        // folder open to all, is refused: the kernel's guard refuses it to a
        // plain open, at the settings that have it.
        {"another user's file, made first in a sticky folder open to all",
         [&](WriterCase& c)
         {
             sticky_folder(c.path("sticky"));
             write_file(c.path("sticky/t"), old, 0600);
             ::chown(c.path("sticky/t").c_str(), c.other, c.other);
         },
         [&](WriterCase& c) { return Setting{c.path("sticky/t"), nullptr}; },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.refused(a, "it is another user's file in a folder open to all");
             // Root's file of mode 600 stays unread by the user.
             c.expect((!c.root || text_of(name) == old) && stat_of(name).st_uid == c.other && mode_of(name) == 0600,
                      "the other user's file kept");
         }},
        {"another user's FIFO with a reader, made first in a sticky folder open to all",
         [&](WriterCase& c)
         {
             sticky_folder(c.path("sticky"));
             ::mkfifo(c.path("sticky/p").c_str(), 0666);
             ::chown(c.path("sticky/p").c_str(), c.other, c.other);
             ::chmod(c.path("sticky/p").c_str(), 0666);
         },
         [&](WriterCase& c)
         {
             reader = ::open(c.path("sticky/p").c_str(), O_RDONLY | O_NONBLOCK);
             return Setting{c.path("sticky/p"), [&] { received = drain(reader); }};
         },
         [&](WriterCase& c, const std::string&, const Answer& a)
         {
             c.refused(a, "it is another user's FIFO in a folder open to all");
             c.expect(received.empty(), "nothing written into the FIFO");
         }},
        // Written where it stands only without a second link: that would
        // change too. Root, who may add to the folder, replaces the one name.
        {"a file with a second link, in a folder that takes no new name",
         [&](WriterCase& c)
         {
             fs::create_directory(c.path("ro"));
             fs::create_directory(c.path("other"));
             write_file(c.path("ro/f.txt"), old, 0644);
             ::link(c.path("ro/f.txt").c_str(), c.path("other/g.txt").c_str());
             ::chown(c.path("ro/f.txt").c_str(), c.uid, c.uid);
             ::chown(c.path("ro").c_str(), c.uid, c.uid);
             ::chmod(c.path("ro").c_str(), 0555);
         },
         [&](WriterCase& c) { return Setting{c.path("ro/f.txt"), nullptr}; },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             if (c.root)
             {
                 c.wrote(a);
                 c.expect(text_of(name) == c.writer->reference, "the text");
             }
             else
             {
                 c.refused(a, "it has another link, which writing it where it stands would change too");
                 c.expect(text_of(name) == old, "the file kept");
             }
             c.expect(text_of(c.path("other/g.txt")) == old, "the other link's file kept");
         }},
        // Anyone may give a file there a second name: its permissions,
        // group and ACL would go to the new text.
        {"the writer's file with a second name, in a sticky folder open to all",
         [&](WriterCase& c)
         {
             sticky_folder(c.path("sticky"));
             fs::create_directory(c.path("elsewhere"));
             write_file(c.path("sticky/t"), old, 0644);
             ::chown(c.path("sticky/t").c_str(), c.uid, c.uid);
             ::link(c.path("sticky/t").c_str(), c.path("elsewhere/t").c_str());
         },
         [&](WriterCase& c) { return Setting{c.path("sticky/t"), nullptr}; },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.refused(a, "it is a file with a second name in a folder open to all");
             c.expect(text_of(name) == old && text_of(c.path("elsewhere/t")) == old, "both names' file kept");
         }},
        // A replacement gains nothing of the folder's default ACL; a new file
        // takes it, as a program's does.
        {"a file of mode 640 without an ACL, in a folder whose default ACL lets another user in", nullptr,
         [&](WriterCase& c)
         {
             fs::create_directory(c.path("acl"));
             write_file(c.path("f.txt"), old, 0640);
             ::rename(c.path("f.txt").c_str(), c.path("acl/f.txt").c_str());
             const std::string acl = default_acl_letting_in(c.other);
             aclKept = ::setxattr(c.path("acl").c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) == 0;
             return Setting{c.path("acl/f.txt"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(text_of(name) == c.writer->reference, "the text");
             c.expect(mode_of(name) == 0640, "mode 0640, not " + octal(mode_of(name)));
             c.expect(!aclKept || access_acl_of(name) == "none", "no access ACL");
         }},
        {"a new file, umask 077, in a folder whose default ACL lets another user in", nullptr,
         [&](WriterCase& c)
         {
             ::umask(077);
             fs::create_directory(c.path("acl"));
             const std::string acl = default_acl_letting_in(c.other);
             aclKept = ::setxattr(c.path("acl").c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) == 0;
             ::close(::open(c.path("acl/program.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
             return Setting{c.path("acl/new.txt"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(text_of(name) == c.writer->reference, "the text");
             const std::string program = c.path("acl/program.txt");
             c.expect(mode_of(name) == mode_of(program),
                      "a program's mode " + octal(mode_of(program)) + ", not " + octal(mode_of(name)));
             c.expect(access_acl_of(name) == access_acl_of(program), "a program's ACL");
             c.expect(!aclKept || access_acl_of(name) != "none", "an access ACL");
         }},
        {"a new file in a missing folder", nullptr,
         [&](WriterCase& c) { return Setting{c.path("no/such/folder/f.txt"), nullptr}; },
         [&](WriterCase& c, const std::string&, const Answer& a)
         {
             c.refused(a, "no such folder");
             c.expect(!fs::exists(c.path("no")), "no folder made");
         }},
        // Every path the system takes (the box's messages too).
        {"a path of about 3,000 bytes", nullptr,
         [&](WriterCase& c)
         {
             std::string deep = c.folder;
             while (deep.size() < 2800)
                 deep += "/" + std::string(200, 'd');
             fs::create_directories(deep);
             return Setting{deep + "/" + std::string(200, 'f'), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(name.size() > 3000 && text_of(name) == c.writer->reference, "the text");
         }},
        {"a file of mode 6775, umask 022", nullptr,
         [&](WriterCase& c)
         {
             ::umask(022);
             write_file(c.path("special"), old, 06775);
             return Setting{c.path("special"), nullptr};
         },
         [&](WriterCase& c, const std::string& name, const Answer& a)
         {
             c.wrote(a);
             c.expect(text_of(name) == c.writer->reference, "the text");
             c.expect(mode_of(name) == 06775, "mode 6775, not " + octal(mode_of(name)));
         }},
    };

    const bool root = ::geteuid() == 0;
    for (const bool asNobody : {false, true})
    {
        if (asNobody && !root)
            continue;
        int row = 0;
        for (const Target& t : targets)
        {
            ++row;
            int column = 0;
            for (const Writer& w : all)
            {
                ++column;
                SCOPED_TRACE(std::string(w.name) + " against " + t.what + (asNobody ? ", as a user" : ""));
                const std::vector<std::string> said =
                    run(w, t, std::to_string(asNobody) + "-" + std::to_string(row) + "-" + std::to_string(column),
                        asNobody);
                if (left_out(said))
                    continue;
                for (const std::string& line : said)
                    ADD_FAILURE() << line;
            }
        }
    }
    // Nothing was left beside the targets.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".morvane-"), std::string::npos) << entry.path();
}

} // namespace
} // namespace writers_test
} // namespace boxtest
