// The filter envelope and the weights in plain-text track files.
#include "tests/box/box_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace boxtest
{
namespace
{

namespace fs = std::filesystem;

class FilterFiles : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        folder = fs::temp_directory_path() / ("box_files_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        host::add_search_folder(folder.string());
        x = make();
        data = morvane_data(x);
        const float point[5] = {0.5f, 0.2f, 0.5f, 0.2f, 0.5f};
        data->filterTrack().insert(100.0, point, 5, nullptr);
        console();
    }
    void TearDown() override
    {
        BoxTest::TearDown();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    // The numbers of each line of a file.
    static std::vector<std::vector<double>> numbers(const std::string& p)
    {
        std::ifstream in(p);
        std::vector<std::vector<double>> out;
        std::string line;
        while (std::getline(in, line))
        {
            std::istringstream words(line);
            std::vector<double> row;
            double v = 0.0;
            while (words >> v)
                row.push_back(v);
            out.push_back(row);
        }
        return out;
    }
    static void write(const std::string& p, const std::string& text)
    {
        std::ofstream out(p);
        out << text;
    }
    std::vector<double> envelopeTimes() const
    {
        std::vector<double> t;
        for (int i = 0; i < data->filterTrack().getSize(); ++i)
            t.push_back(data->filterTrack().getTime(i));
        return t;
    }

    fs::path folder;
    MorvaneSt* x = nullptr;
    WaveletDataContainer* data = nullptr;
};

TEST_F(FilterFiles, EnvelopeRoundTripInSeconds)
{
    const std::string file = path("env.txt");
    ASSERT_TRUE(send(x, "writefilter " + file));
    EXPECT_TRUE(console().empty());
    const auto rows = numbers(file);
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<double> first = {0.0, 1.0, 0.1, 1.0, 0.1, 1.0};
    const std::vector<double> second = {0.1, 0.5, 0.2, 0.5, 0.2, 0.5};
    for (std::size_t k = 0; k < 6; ++k)
    {
        EXPECT_NEAR(rows[0][k], first[k], 1e-6);
        EXPECT_NEAR(rows[1][k], second[k], 1e-6);
    }

    ASSERT_TRUE(send(x, "clear"));
    ASSERT_EQ(data->filterTrack().getSize(), 1);
    ASSERT_TRUE(send(x, "readfilter " + file));
    EXPECT_TRUE(console().empty());
    const auto times = envelopeTimes();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0], 0.0);
    EXPECT_NEAR(times[1], 100.0, 1e-4);
    EXPECT_FLOAT_EQ(data->filterTrack().getMxData(1)[1], 0.2f);
}

TEST_F(FilterFiles, WeightsFileHasOneValuePerLine)
{
    const std::string file = path("w.txt");
    ASSERT_TRUE(send(x, "writeweights " + file));
    EXPECT_TRUE(console().empty());
    const auto rows = numbers(file);
    ASSERT_EQ(rows.size(), 18u);
    for (const auto& row : rows)
        EXPECT_EQ(row, std::vector<double>{0.0});
}

TEST_F(FilterFiles, WritingIsRefusedWhileFilteringIsOff)
{
    x->vh.guiListener->setFilterActive(false);
    ASSERT_TRUE(send(x, "writefilter " + path("a.txt")));
    ASSERT_TRUE(send(x, "writeweights " + path("b.txt")));
    EXPECT_EQ(console(), (std::vector<std::string>{
                             "morvane: error: Can't write weights, filtering is off!",
                             "morvane: error: Can't write filter weights, filtering is off!"}));
    EXPECT_FALSE(fs::exists(path("a.txt")));
    EXPECT_FALSE(fs::exists(path("b.txt")));
    // Reading works either way.
    write(path("c.txt"), "0 1 0 1 0 1\n");
    ASSERT_TRUE(send(x, "readfilter " + path("c.txt")));
    EXPECT_TRUE(console().empty());
}

TEST_F(FilterFiles, RelativeNamesUseTheSearchPath)
{
    ASSERT_TRUE(send(x, "writefilter rel.txt"));
    EXPECT_TRUE(console().empty());
    EXPECT_TRUE(fs::exists(path("rel.txt")));
    ASSERT_TRUE(send(x, "clear"));
    ASSERT_TRUE(send(x, "readfilter rel.txt"));
    EXPECT_TRUE(console().empty());
    EXPECT_EQ(envelopeTimes().size(), 2u);
}

// Every failed read says so and keeps the envelope and the weights.
TEST_F(FilterFiles, FailedReadsKeepEnvelopeAndWeights)
{
    struct Case
    {
        const char* name;
        const char* content; // nullptr: no file
    };
    const Case cases[] = {
        {"missing.txt", nullptr},
        {"four.txt", "0 1 0.1 1 0.1\n1 1 0.1 1 0.1\n"},
        {"seven.txt", "0 1 0.1 1 0.1 1 9\n"},
        {"ragged.txt", "0 1 0.1 1 0.1 1\n1 1 0.1\n"},
        {"empty.txt", ""},
        {"words.txt", "a b c d e f\n"},
    };
    std::vector<float>& weights = data->getWeights();
    weights[3] = 0.25f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.content != nullptr)
            write(path(c.name), c.content);
        ASSERT_TRUE(send(x, std::string("readfilter ") + c.name));
        const auto lines = console();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("morvane: error: cannot load filer config from file ", 0), 0u)
            << lines[0];
        EXPECT_EQ(envelopeTimes(), (std::vector<double>{0.0, 100.0}));
        EXPECT_FLOAT_EQ(weights[3], 0.25f);
    }
}

// An envelope holds as many points as its track: 128, or one per band where
// there are more bands.
TEST_F(FilterFiles, AnEnvelopeHoldsAsManyPointsAsItsTrack)
{
    ASSERT_EQ(data->getVectorSize(), 36u);
    ASSERT_EQ(data->filterTrack().getMaxSize(), 128);
    for (int points : {40, 128, 129})
    {
        SCOPED_TRACE(points);
        std::string text;
        for (int i = 0; i < points; ++i)
            text += std::to_string(0.001 * i) + " 0.5 0.1 0.5 0.1 0.5\n";
        write(path("many.txt"), text);
        ASSERT_TRUE(send(x, "readfilter " + path("many.txt")));
        if (points <= 128)
        {
            EXPECT_TRUE(console().empty());
            EXPECT_EQ(envelopeTimes().size(), static_cast<std::size_t>(points));
        }
        else
        {
            EXPECT_EQ(console(), std::vector<std::string>{
                                     "morvane: error: cannot load filer config from file " +
                                     path("many.txt")});
            EXPECT_EQ(envelopeTimes().size(), 128u);
        }
    }
    // 16 bands to the octave: more than 128 bands, and as many points.
    ASSERT_TRUE(send(x, "bandsperoctave 16"));
    ASSERT_TRUE(send(x, "mode magnitude"));
    ASSERT_GT(data->getVectorSize(), 128u);
    EXPECT_EQ(data->filterTrack().getMaxSize(), static_cast<int>(data->getVectorSize()));
}

TEST_F(FilterFiles, OverlongPathsAreReported)
{
    const std::string name(3000, 'a');
    ASSERT_TRUE(send(x, "writefilter " + name));
    ASSERT_TRUE(send(x, "readfilter " + name));
    const auto lines = console();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "morvane: error: cannot write filter config to file " + name);
    EXPECT_EQ(lines[1], "morvane: error: cannot load filer config from file " + name);
    EXPECT_EQ(envelopeTimes().size(), 2u);
}

TEST_F(FilterFiles, DialogsAnswerWithoutAName)
{
    const std::string file = path("chosen.txt");
    host::set_save_dialog_answer(file);
    ASSERT_TRUE(send(x, "writefilter"));
    EXPECT_EQ(host::last_dialog_prompt(), "Export Data File");
    EXPECT_TRUE(fs::exists(file));
    ASSERT_TRUE(send(x, "clear"));
    host::set_open_dialog_answer(file);
    ASSERT_TRUE(send(x, "readfilter"));
    EXPECT_EQ(host::last_dialog_prompt(), "Import Data File");
    EXPECT_EQ(envelopeTimes().size(), 2u);
    // Cancelled dialogs are silent and change nothing.
    host::set_save_dialog_answer(std::nullopt);
    host::set_open_dialog_answer(std::nullopt);
    ASSERT_TRUE(send(x, "writeweights"));
    ASSERT_TRUE(send(x, "readfilter"));
    EXPECT_TRUE(console().empty());
    EXPECT_EQ(envelopeTimes().size(), 2u);
}

TEST_F(FilterFiles, UnwritableFileIsReported)
{
    const std::string file = path("no/such/folder/f.txt");
    ASSERT_TRUE(send(x, "writefilter " + file));
    EXPECT_EQ(console(),
              std::vector<std::string>{"morvane: error: cannot write filter config to file " + file});
    // The host's volume form becomes a POSIX path before the file is opened.
    ASSERT_TRUE(send(x, "writefilter \"Nowhere Disk:/f.txt\""));
    EXPECT_EQ(console(), std::vector<std::string>{
                             "morvane: error: cannot write filter config to file /Volumes/Nowhere Disk/f.txt"});
}

// A write that is refused or fails leaves no file, and a file that was there
// stays as it was; one that succeeds replaces the file whole, keeping its
// permissions, and writes through a link to its target.
TEST_F(FilterFiles, OnlyAWholeWriteReplacesAFile)
{
    const std::string old = "an older file\n";
    // No band: nothing to write.
    ASSERT_TRUE(send(x, "minfreq 50"));
    ASSERT_TRUE(send(x, "list 1"));
    ASSERT_EQ(data->getVectorSize(), 0u);
    write(path("kept.txt"), old);
    for (const char* name : {"new.txt", "kept.txt"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(send(x, std::string("writeweights ") + path(name)));
        EXPECT_EQ(console(), std::vector<std::string>{
                                 "morvane: error: cannot write filter weights to file " + path(name)});
    }
    EXPECT_FALSE(fs::exists(path("new.txt")));
    std::ifstream kept(path("kept.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), old);

    // A whole write over a file and through a link.
    write(path("mine.txt"), old);
    fs::permissions(path("mine.txt"), fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read);
    fs::create_symlink(path("mine.txt"), path("link.txt"));
    for (const char* name : {"mine.txt", "link.txt"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(send(x, std::string("writefilter ") + path(name)));
        EXPECT_TRUE(console().empty());
        // The envelope's one starting point (the band count changed).
        EXPECT_EQ(numbers(path("mine.txt")), (std::vector<std::vector<double>>{{0, 1, 0.1, 1, 0.1, 1}}));
        EXPECT_TRUE(fs::is_symlink(path("link.txt")));
        EXPECT_EQ(fs::status(path("mine.txt")).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    // Nothing was left beside them.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.txt", "link.txt", "mine.txt"}));
}

// The whole of a file, or of what a descriptor holds now (without waiting).
std::string text_of(const std::string& p)
{
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string drain(int fd)
{
    std::string text;
    char chunk[4096];
    for (ssize_t n = 0; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

// A user without rights, the one a test drops to.
struct Nobody
{
    uid_t uid = 65534;
    gid_t gid = 65534;
    Nobody()
    {
        if (const passwd* p = ::getpwnam("nobody"))
        {
            uid = p->pw_uid;
            gid = p->pw_gid;
        }
    }
};

// Sends a message to the box in a child process that runs as the user
// without rights, and answers the console lines it posted. The child ends
// within a minute whatever it meets; the wait for it is bounded too.
std::vector<std::string> send_as_nobody(const std::function<std::vector<std::string>()>& sendIt)
{
    const Nobody nobody;
    int fds[2];
    if (::pipe(fds) != 0)
        return {"no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        ::alarm(60);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0)
            ::_exit(3);
        std::string text;
        for (const std::string& line : sendIt())
            text += line + "\n";
        const bool whole = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(whole ? 0 : 4);
    }
    ::close(fds[1]);
    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int status = -1;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < until)
    {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) > 0)
        {
            char chunk[4096];
            const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
            if (n > 0)
                text.append(chunk, static_cast<std::size_t>(n));
        }
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"the child did not write as nobody: status " + std::to_string(status)};
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What stands at a file's name: the writes replace only a regular file (or
// make a missing one) with a whole new file beside it, and write the rest
// where it stands. As root and, where rights matter, as a user without them.
TEST_F(FilterFiles, WritesKeepWhatStandsAtTheTarget)
{
    const std::string reference = path("reference.txt");
    ASSERT_TRUE(send(x, "writefilter " + reference));
    ASSERT_TRUE(console().empty());
    const std::string envelope = text_of(reference);
    ASSERT_FALSE(envelope.empty());
    const std::string old = "an older file\n";
    const Nobody nobody;
    const bool root = ::geteuid() == 0;
    const auto failed = [](const std::string& p)
    { return std::vector<std::string>{"morvane: error: cannot write filter config to file " + p}; };
    const auto mode_of = [](const std::string& p)
    {
        struct stat st = {};
        ::lstat(p.c_str(), &st);
        return st;
    };
    // A folder of the user without rights, with a file in it.
    const auto users = [&](const std::string& name, const std::string& file, uid_t owner,
                           mode_t fileMode, mode_t folderMode)
    {
        fs::create_directory(path(name));
        write(path(name + "/" + file), old);
        EXPECT_EQ(::chown(path(name + "/" + file).c_str(), owner, owner == 0 ? 0 : nobody.gid), 0);
        EXPECT_EQ(::chmod(path(name + "/" + file).c_str(), fileMode), 0);
        EXPECT_EQ(::chown(path(name).c_str(), nobody.uid, nobody.gid), 0);
        EXPECT_EQ(::chmod(path(name).c_str(), folderMode), 0);
        return path(name + "/" + file);
    };
    int fifoReader = -1;
    std::string written; // what a stream written in place received

    struct Target
    {
        const char* what;
        bool asNobody;                          // written by the user without rights
        bool needsRoot;                         // made as root (another owner, a device)
        std::function<std::string()> make;      // sets the target up: the name to write
        std::function<std::vector<std::string>(const std::string& message)> send; // or null
        std::function<void(const std::string& name, const std::vector<std::string>& said)> check;
    };
    const Target targets[] = {
        {"a FIFO with a reader", false, false,
         [&]
         {
             EXPECT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
             fifoReader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
             return path("fifo");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(S_ISFIFO(mode_of(name).st_mode));
             EXPECT_EQ(drain(fifoReader), envelope);
             ::close(fifoReader);
         }},
        // Refused, not waited for: no one would ever read it.
        {"a FIFO without a reader", false, false,
         [&]
         {
             EXPECT_EQ(::mkfifo(path("lonely").c_str(), 0644), 0);
             return path("lonely");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_EQ(said, failed(name));
             EXPECT_TRUE(S_ISFIFO(mode_of(name).st_mode));
         }},
        {"a device (the null device)", false, true,
         [&]
         {
             EXPECT_EQ(::mknod(path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
             return path("null");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(S_ISCHR(mode_of(name).st_mode));
         }},
        // Standard output sent to a file: the weights go after the lines before
        // them, and the lines after them follow.
        {"/dev/stdout, a regular file", false, false,
         [&]
         {
             write(path("out.txt"), "");
             return std::string("/dev/stdout");
         },
         [&](const std::string& message)
         {
             std::fflush(stdout);
             const int saved = ::dup(1);
             const int out = ::open(path("out.txt").c_str(), O_WRONLY | O_TRUNC);
             ::dup2(out, 1);
             ::close(out);
             EXPECT_EQ(::write(1, "before\n", 7), 7);
             send(x, message);
             EXPECT_EQ(::write(1, "after\n", 6), 6);
             ::dup2(saved, 1);
             ::close(saved);
             return console();
         },
         [&](const std::string&, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
             EXPECT_EQ(text_of(path("out.txt")), "before\n" + envelope + "after\n");
         }},
        // Standard output sent to a pipe, through a link of the test's own as
        // /dev/stdout is one: a writer that replaced the link would harm no more
        // than the test's folder.
        {"a link to standard output, a pipe", false, false,
         [&]
         {
             fs::create_symlink("/proc/self/fd/1", path("stdout"));
             return path("stdout");
         },
         [&](const std::string& message)
         {
             std::fflush(stdout);
             int fds[2];
             EXPECT_EQ(::pipe2(fds, O_NONBLOCK), 0);
             const int saved = ::dup(1);
             ::dup2(fds[1], 1);
             ::close(fds[1]);
             send(x, message);
             ::dup2(saved, 1);
             ::close(saved);
             written = drain(fds[0]);
             ::close(fds[0]);
             return console();
         },
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(fs::is_symlink(name));
             EXPECT_EQ(written, envelope);
         }},
        {"a dangling link", false, false,
         [&]
         {
             fs::create_symlink("made.txt", path("dangling.txt"));
             return path("dangling.txt");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(fs::is_symlink(name));
             EXPECT_EQ(text_of(path("made.txt")), envelope);
         }},
        {"a link to a file", false, false,
         [&]
         {
             write(path("linked.txt"), old);
             fs::permissions(path("linked.txt"), fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read);
             fs::create_symlink("linked.txt", path("link.txt"));
             return path("link.txt");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_TRUE(fs::is_symlink(name));
             EXPECT_EQ(text_of(path("linked.txt")), envelope);
             EXPECT_EQ(mode_of(path("linked.txt")).st_mode & 07777, 0640u);
         }},
        {"a name of 250 characters", false, false,
         [&] { return path(std::string(246, 'n') + ".txt"); }, nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_EQ(text_of(name), envelope);
         }},
        {"a file of another owner", false, true,
         [&]
         {
             write(path("theirs.txt"), old);
             EXPECT_EQ(::chown(path("theirs.txt").c_str(), nobody.uid, nobody.gid), 0);
             return path("theirs.txt");
         },
         nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_EQ(text_of(name), envelope);
             EXPECT_EQ(mode_of(name).st_uid, nobody.uid);
             EXPECT_EQ(mode_of(name).st_gid, nobody.gid);
         }},
        {"a writable file in a read-only folder, as a user", true, true,
         [&] { return users("ro", "f.txt", nobody.uid, 0644, 0555); }, nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_EQ(text_of(name), envelope);
         }},
        {"a file of another owner, as a user", true, true,
         [&] { return users("mine", "roots.txt", 0, 0666, 0755); }, nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_TRUE(said.empty());
             EXPECT_EQ(text_of(name), envelope);
             EXPECT_EQ(mode_of(name).st_uid, 0u);
         }},
        // The check that keeps it, where a new file beside it could be made.
        {"a read-only file, as a user", true, true,
         [&] { return users("rw", "kept.txt", nobody.uid, 0444, 0755); }, nullptr,
         [&](const std::string& name, const std::vector<std::string>& said)
         {
             EXPECT_EQ(said, failed(name));
             EXPECT_EQ(text_of(name), old);
             EXPECT_EQ(mode_of(name).st_mode & 07777, 0444u);
         }},
    };
    for (const Target& t : targets)
    {
        SCOPED_TRACE(t.what);
        if (t.needsRoot && !root)
        {
            std::cout << "left out, it needs root to be made: " << t.what << "\n";
            continue;
        }
        const std::string name = t.make();
        const std::string message = "writefilter " + name;
        std::vector<std::string> said;
        if (t.send)
            said = t.send(message);
        else if (t.asNobody && root)
            said = send_as_nobody(
                [&]
                {
                    send(x, message);
                    return console();
                });
        else
        {
            send(x, message);
            said = console();
        }
        t.check(name, said);
    }
    // Nothing was left beside them.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

} // namespace
} // namespace boxtest
