// Opening a file to read: a regular file as it is; a FIFO or device read
// whole first, so that it reads again from its start, within a bound and
// without waiting for ever.
#include "test_files.h"

#include "filewriter/file_writer.h"
#include "testing/process/child_process.h"
#include "trackdata/core/vost_textfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string read_whole(FILE* file)
{
    std::string text;
    char chunk[4096];
    for (std::size_t n = 0; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, n);
    return text;
}

TEST(FileReader, StreamsAreReadWholeWithinTheirBound)
{
    TempDir dir;
    const std::string text = "0 1 0.1 1 0.1 1\n0.5 0.25 0.1 0.25 0.1 0.25\n";
    std::vector<int> readers; // held until the end, as the FIFOs' readers
    // A FIFO that was given the text by a writer who left.
    const auto given = [&](const std::string& name)
    {
        ::mkfifo(name.c_str(), 0600);
        readers.push_back(::open(name.c_str(), O_RDONLY | O_NONBLOCK));
        const int writer = ::open(name.c_str(), O_WRONLY | O_NONBLOCK);
        EXPECT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(writer);
        return name;
    };
    struct Row
    {
        const char* what;
        std::function<std::string()> make; // the name to read
        std::uint64_t bound;
        bool opened;          // a file comes back, holding the same over a rewind
        const char* why;      // what is said
        bool holdsText = true; // what comes back is `text`, else nothing
    };
    const Row rows[] = {
        {"a regular file", [&] { return dir.write("plain.txt", text); }, 16, true, ""},
        {"a FIFO whose writer gave the text and left", [&] { return given(dir.file("given")); }, 1000, true, ""},
        {"a FIFO that gives more than the bound", [&] { return given(dir.file("long")); }, 10, false,
         "it gives more than 10 bytes"},
        {"a device that gives for ever", [] { return std::string("/dev/zero"); }, 100000, false,
         "it gives more than 100000 bytes"},
        // Nothing, at once: no one would ever write it.
        {"a FIFO without a writer", [&]
         {
             const std::string name = dir.file("lonely");
             ::mkfifo(name.c_str(), 0600);
             return name;
         },
         1000, true, "", false},
        // Each refusal says why, as a write's does.
        {"a folder", [&] { return dir.folder(); }, 1000, false, "it is a folder"},
        {"a socket", [&]
         {
             EXPECT_TRUE(testproc::make_socket(dir.file("socket")));
             return dir.file("socket");
         },
         1000, false, "it is a socket"},
        {"no file of that name", [&] { return dir.file("none.txt"); }, 1000, false, "no such file"},
        {"no folder of that name", [&] { return dir.file("none/f.txt"); }, 1000, false,
         "no such folder"},
        {"a name part of 256 bytes", [&] { return dir.file(std::string(256, 'n')); }, 1000, false,
         "a name part longer than 255 bytes"},
        {"an empty name", [] { return std::string(); }, 1000, false, "no name given"},
    };
    FileWriter::setStallLimit(20000);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string name = row.make();
        std::string why;
        const auto start = std::chrono::steady_clock::now();
        FILE* file = fileWriter_openRead(name.c_str(), row.bound, &why);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(file != nullptr, row.opened);
        EXPECT_EQ(why, row.why);
        if (file == nullptr)
            continue;
        const std::string expected = row.holdsText ? text : "";
        EXPECT_EQ(read_whole(file), expected);
        std::rewind(file);
        EXPECT_EQ(read_whole(file), expected);
        std::fclose(file);
    }
    FileWriter::setStallLimit(0);
    EXPECT_EQ(FileWriter::stallLimit(), 3000);
    for (const int fd : readers)
        ::close(fd);
}

// A FIFO whose writer gives nothing: refused after the stall limit, saying so.
TEST(FileReader, AWriterThatGivesNothingFailsTheRead)
{
    TempDir dir;
    const std::string name = dir.file("silent");
    ::mkfifo(name.c_str(), 0600);
    const int reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(name.c_str(), O_WRONLY | O_NONBLOCK);
    FileWriter::setStallLimit(200);
    std::string why;
    FILE* file = fileWriter_openRead(name.c_str(), 1000, &why);
    FileWriter::setStallLimit(0);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(why, "nothing came from it for 0.2 s");
    ::close(writer);
    ::close(reader);
}

} // namespace

namespace
{

// The track reader's own bound on a stream: a device that gives for ever is
// refused at 64 MiB, long before the temporary folder fills. The read runs in
// a child whose files may not grow past twice the bound, so that a bound set
// too high fails here at once rather than filling the disk.
TEST(FileReader, TheTrackReaderBoundsAnEndlessStream)
{
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::close(answer[0]);
        ::alarm(60);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlim_t twice = rlim_t{128} << 20;
        const rlimit most = {twice, twice};
        ::setrlimit(RLIMIT_FSIZE, &most);
        VostTextFileSt* reader = nullptr;
        std::string why;
        const int result = vostTextFile_openReadSaying("/dev/zero", &reader, 0, 1.0, &why);
        const std::string said = std::to_string(result) + " " + why;
        const ssize_t n = ::write(answer[1], said.data(), said.size());
        ::_exit(n == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(answer[1]);
    std::string said;
    char chunk[256];
    for (ssize_t n = 0; (n = ::read(answer[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, static_cast<std::size_t>(n));
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(said, std::to_string(VostTextFileCannotOpen) + " it gives more than 67108864 bytes");
}

} // namespace
