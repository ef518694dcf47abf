// The one file writer on its own: its last step against what others put in
// its folder meanwhile, names the system refuses, slow readers, and a folder
// swapped for a link while root writes into it.
#include "filewriter/file_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class Folder
{
public:
    Folder()
    {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("morvane-fw-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

std::string text_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct stat lstat_of(const std::string& path)
{
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0)
        st.st_mode = 0;
    return st;
}

// The writer's asides left in a folder.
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
    return found;
}

// Opens the writer on `path` and writes `text` into its stream.
bool write_text(FileWriter* writer, const std::string& path, const std::string& text)
{
    FILE* stream = writer->open(path.c_str()) ? writer->stream() : nullptr;
    return stream != nullptr && std::fwrite(text.data(), 1, text.size(), stream) == text.size();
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
// only a regular file is replaced, and where there was none, nothing made
// there meanwhile.
TEST(FileWriter, LastStepReplacesOnlyARegularFileOrNothing)
{
    struct Row
    {
        const char* what;
        bool targetBefore;                               // a regular file stands there when opened
        std::function<void(const Folder&)> meanwhile;    // done between the write and the commit
        bool committed;
        std::function<void(const Folder&)> check;        // what stands there after
    };
    const std::string text = "the writer's text\n";
    const Row rows[] = {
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
        {"no file, and none made", false, [](const Folder&) {}, true,
         [&](const Folder& f) { EXPECT_EQ(text_of(f.file("target")), text); }},
        {"no file, and one made there", false, [](const Folder& f) { put(f.file("target"), "made\n"); }, false,
         [](const Folder& f) { EXPECT_EQ(text_of(f.file("target")), "made\n"); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f;
        if (row.targetBefore)
            put(f.file("target"), "before\n");
        FileWriter writer;
        ASSERT_TRUE(write_text(&writer, f.file("target"), text));
        row.meanwhile(f);
        EXPECT_EQ(writer.commit(), row.committed);
        row.check(f);
        EXPECT_EQ(asides_in(f.path()), std::vector<std::string>{});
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

// A reader that takes a byte at a time, and one that takes a few bytes and
// stops, through a FIFO and through the program's standard output.
class SlowReader : public ::testing::Test
{
protected:
    void SetUp() override { FileWriter::setStallLimit(200); }
    void TearDown() override { FileWriter::setStallLimit(0); }
};

// Reads `fd` a byte every quarter of a millisecond (a page takes longer than
// the stall limit); after `most` bytes (when not 0) it
// stops reading. Ends at the end of file, when told or after `seconds`.
std::string read_slowly(int fd, std::size_t most, const std::atomic<bool>& stop, int seconds)
{
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end && !stop)
    {
        if (most != 0 && got.size() >= most)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        // A FIFO reads as ended until its writer opens it.
        if (n == 0 && !got.empty())
            break;
        if (n == 1)
            got += c;
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return got;
}

TEST_F(SlowReader, IsWaitedForWhileItTakesAndNamedWhenItStops)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // A pipe of one page: room comes back only once the reader took it whole.
    std::string text(static_cast<std::size_t>(page) + 64, 'x');
    for (std::size_t i = 0; i < text.size(); i += 61)
        text[i] = '\n';
    struct Row
    {
        const char* what;
        bool standardOutput; // else a FIFO
        std::size_t most;    // the reader stops after this many bytes (0: never)
    };
    const Row rows[] = {
        {"a FIFO, a byte at a time", false, 0},
        {"standard output, a byte at a time", true, 0},
        {"a FIFO, 10 bytes then nothing", false, 10},
        {"standard output, 10 bytes then nothing", true, 10},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Folder f;
        int fds[2] = {-1, -1};
        std::string target;
        if (row.standardOutput)
        {
            ASSERT_EQ(::pipe(fds), 0);
            target = "/dev/stdout";
        }
        else
        {
            target = f.file("fifo");
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
            fds[0] = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(fds[0], 0);
        }
        ::fcntl(fds[0], F_SETPIPE_SZ, static_cast<int>(page));
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) & ~O_NONBLOCK);
        std::string got;
        std::atomic<bool> stop{false};
        bool done = false;
        std::string why;
        {
            // The write runs in a child (its standard output the pipe, for those
            // rows), which says how it went.
            int answer[2];
            ASSERT_EQ(::pipe(answer), 0);
            const pid_t child = ::fork();
            if (child == 0)
            {
                ::alarm(30);
                if (row.standardOutput)
                {
                    ::dup2(fds[1], 1);
                    ::close(fds[1]);
                }
                ::close(fds[0]);
                ::close(answer[0]);
                FileWriter writer;
                const bool ok = write_text(&writer, target, text) && writer.commit();
                const std::string said = (ok ? "1" : "0") + writer.why();
                const ssize_t n = ::write(answer[1], said.data(), said.size());
                ::_exit(n == static_cast<ssize_t>(said.size()) ? 0 : 1);
            }
            if (fds[1] >= 0)
                ::close(fds[1]);
            ::close(answer[1]);
            std::thread reader([&] { got = read_slowly(fds[0], row.most, stop, 30); });
            std::string said;
            char chunk[256];
            for (ssize_t n = 0; (n = ::read(answer[0], chunk, sizeof chunk)) > 0;)
                said.append(chunk, static_cast<std::size_t>(n));
            ::close(answer[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            done = said.substr(0, 1) == "1";
            why = said.empty() ? "" : said.substr(1);
            stop = row.most != 0;
            reader.join();
        }
        ::close(fds[0]);
        if (row.most == 0)
        {
            EXPECT_TRUE(done) << why;
            EXPECT_TRUE(got == text) << got.size() << " of " << text.size() << " bytes received";
            EXPECT_EQ(why, "");
        }
        else
        {
            EXPECT_FALSE(done);
            EXPECT_EQ(why, "its reader took 10 of " + std::to_string(text.size()) + " bytes, then nothing for 0.2 s");
        }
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
