/*
 * Runs a program in a child process, gathers what it writes until it ends or a deadline passes,
 * and gives tests the means to check the files around it. Both runners build the argument array,
 * fork, wire the child's descriptors and call execv, while the parent reads the pipes to their end
 * before it collects the exit status. A ProgramResult starts as status -1, signal 0 and changes
 * only once the child's end is known, so a failed setup and a timeout look alike.
 */
#include "tests/box/host_program.h"

#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace boxtest
{
namespace
{
// The program's name and arguments as execv takes them (pointing into the strings).
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& arguments)
{
    // The strings must outlive the array; execv does not write to them, which makes the const_cast
    // sound.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// In the child: the soft limit of its address space alone, so that it can be lifted from
// outside; a child that cannot set it ends with 124.
void limitAddressSpace(unsigned long long bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    // Only the soft limit changes: run_with_memory_back later raises it to the hard one, which
    // needs no privilege. Asking for more than the hard limit fails.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        ::_exit(124);
}
} // namespace

// The child reports its own setup failures as exit statuses: 124 address space, 125 input file,
// 126 folder, 127 execv. They arrive in r.status just as if the program had returned them.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& errFile, const std::string& folder, const std::string& inFile,
                          unsigned seconds, unsigned long long addressSpace)
{
    ProgramResult r;
    std::vector<char*> argv = argvOf(program, arguments);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return r;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // The folder is entered first, so relative paths for the error file, the input file and
        // the program are all resolved inside it.
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::dup2(pipeFds[1], 1);
        std::FILE* err = std::fopen(errFile.c_str(), "w");
        if (err != nullptr)
            ::dup2(::fileno(err), 2);
        if (!inFile.empty())
        {
            const int in = ::open(inFile.c_str(), O_RDONLY);
            if (in < 0 || ::dup2(in, 0) != 0)
                ::_exit(125);
        }
        ::close(pipeFds[0]);
        // Set last, so the child's own setup runs without the limit; execv carries it over to the
        // program.
        if (addressSpace != 0)
        {
            limitAddressSpace(addressSpace);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool ended = false;
    bool closed = false;
    int status = 0;
    // Output is drained before the child is waited for: a program that fills the pipe would block
    // in its write and never exit. The short poll timeouts let the deadline be checked regularly.
    while (!ended && std::chrono::steady_clock::now() < until)
    {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (!closed && ::poll(&p, 1, 100) > 0)
        {
            char buffer[65536];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0)
                r.out.append(buffer, static_cast<std::size_t>(n));
            // A read of 0 means that every write end is closed, which is why the parent closed its
            // own copy after the fork.
            closed = n <= 0;
        }
        if (closed)
        {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                ::poll(nullptr, 0, 10);
        }
    }
    // SIGKILL cannot be caught, so the blocking wait returns and leaves no zombie. Output read so
    // far stays in r.out.
    if (!ended)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ::close(pipeFds[0]);
        return r;
    }
    ::close(pipeFds[0]);
    // An exit with 3 gives status 3, signal 0; a death by SIGKILL gives status -1, signal 9.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

ProgramResult run_with_memory_back(const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const std::string& folder, unsigned long long addressSpace,
                                   const std::string& first, const std::string& marker,
                                   const std::string& second, std::string* err, unsigned seconds)
{
    ProgramResult r;
    err->clear();
    std::vector<char*> argv = argvOf(program, arguments);
    // The script goes through a socket, which a program that ended early does not turn
    // into a signal for the writer.
    int script[2];
    int outFds[2];
    int errFds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, script) != 0)
        return r;
    if (::pipe(outFds) != 0 || ::pipe(errFds) != 0)
        return r;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::dup2(script[1], 0);
        ::dup2(outFds[1], 1);
        ::dup2(errFds[1], 2);
        for (const int fd : {script[0], script[1], outFds[0], outFds[1], errFds[0], errFds[1]})
            ::close(fd);
        // Unlike in run_program, 0 is not "no limit" here: it is set as a limit of zero bytes.
        limitAddressSpace(addressSpace);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(script[1]);
    ::close(outFds[1]);
    ::close(errFds[1]);
    auto send = [&](const std::string& text)
    {
        // One call may take only part of the text, so the rest is sent from where it stopped.
        for (std::size_t at = 0; at < text.size();)
        {
            const ssize_t n = ::send(script[0], text.data() + at, text.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            at += static_cast<std::size_t>(n);
        }
    };
    std::size_t lines = 0;
    for (const char c : first)
        lines += c == '\n' ? 1 : 0;
    const std::string reported = "line " + std::to_string(lines + 1) + ": ";
    send(first + marker + "\n");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // `back` makes the end of the script happen once. The reply is sought in all of *err, at the
    // start of a line, so one split over two reads is still found.
    bool outClosed = false, errClosed = false, back = false;
    // The first part's end is seen in what the program says, line by line, as it says it.
    auto markerSeen = [&]
    { return err->find("\n" + reported) != std::string::npos || err->rfind(reported, 0) == 0; };
    while ((!outClosed || !errClosed) && std::chrono::steady_clock::now() < until)
    {
        // poll skips negative descriptors, so a closed stream no longer wakes the loop. Reading
        // both streams together keeps either pipe from filling up and blocking the program.
        pollfd p[2] = {{outClosed ? -1 : outFds[0], POLLIN, 0},
                       {errClosed ? -1 : errFds[0], POLLIN, 0}};
        if (::poll(p, 2, 100) <= 0)
            continue;
        char buffer[65536];
        for (int i = 0; i < 2; ++i)
        {
            if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            const ssize_t n = ::read(i == 0 ? outFds[0] : errFds[0], buffer, sizeof buffer);
            std::string& into = i == 0 ? r.out : *err;
            if (n > 0)
                into.append(buffer, static_cast<std::size_t>(n));
            (i == 0 ? outClosed : errClosed) = n <= 0;
        }
        if (!back && markerSeen())
        {
            back = true;
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            // These are the parent's own limits; the child inherited the same hard limit through
            // fork. The lift comes before `second` is sent, so none of its lines runs under the
            // low limit.
            limit.rlim_cur = limit.rlim_max;
            if (::prlimit(pid, RLIMIT_AS, &limit, nullptr) != 0)
                err->append("run_with_memory_back: the limit could not be lifted\n");
            send(second);
            ::shutdown(script[0], SHUT_WR);
        }
        // A program that ended before its first part did has nothing more to read.
        if (!back && errClosed)
        {
            back = true;
            ::shutdown(script[0], SHUT_WR);
        }
    }
    ::close(script[0]);
    ::close(outFds[0]);
    ::close(errFds[0]);
    // The wait shares the deadline of the reading; if that used it up, the program is killed at
    // once.
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < until)
    {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            ::poll(nullptr, 0, 10);
    }
    if (!ended)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return r;
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

std::string slurp(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::string s;
    if (f == nullptr)
        return s;
    char buffer[4096];
    std::size_t n = 0;
    // fread gives 0 at the end and on an error alike, so a failed read returns what came before
    // it.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        s.append(buffer, n);
    std::fclose(f);
    return s;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    // "a\n\nb\n" gives "a", "" and "b": empty lines are kept, and the last line end adds none.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::array<int, 4> Picture::at(unsigned x, unsigned y) const
{
    // Rows are packed without padding: at width 10, pixel (3, 2) starts at (2 * 10 + 3) * 4 = 92.
    // Widening y first keeps the product from wrapping in 32 bits. The caller keeps x and y inside
    // the picture.
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4u];
    return {p[0], p[1], p[2], p[3]};
}

bool read_picture(const std::string& path, Picture* picture, std::string* why)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        *why = path + ": " + image.message;
        return false;
    }
    // The format must be set before the size is taken, which depends on it: 100 by 50 pixels in
    // RGBA need 20000 bytes.
    image.format = PNG_FORMAT_RGBA;
    picture->rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr))
    {
        *why = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // Set only on success; after a failed finish, rgba is already resized while these keep their
    // old values.
    picture->width = image.width;
    picture->height = image.height;
    return true;
}

ScratchFolder::ScratchFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side apart. Two objects of one name in
    // the same process share a folder, and the second empties it.
    path_ = (fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))).string();
    std::error_code ec;
    // A missing folder is no error here, whereas failing to create the new one throws.
    fs::remove_all(path_, ec);
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    // With an error code, a failed removal is dropped instead of thrown out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string page_envelope(const ScratchFolder& folder, const std::string& name)
{
    // The path is returned even when the file cannot be opened, so the caller learns of that only
    // on reading it.
    const std::string path = folder.file(name);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return path;
    std::fputs("0. 1. 7.92712 1. 0.1 1.\n"
               "0.0158542 0.160584 23.7813 0.160584 7.92712 0.160584\n"
               "0.109444 0.306569 156.238 0.306569 62.6489 0.306569\n",
               f);
    std::fclose(f);
    return path;
}

} // namespace boxtest
