// Running part of a test in a child process.
#include "testing/process/child_process.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testproc
{

// A file that cannot be opened gives an empty text, the same answer as an empty file.
std::string text_of(const std::string& p)
{
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string drain(int fd)
{
    std::string text;
    char chunk[4096];
    // Zero (the end) and -1 (any error) both stop the loop, so a non-blocking descriptor ends it
    // with EAGAIN once it is empty, while a blocking one is read until its writers close.
    for (ssize_t n = 0; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

bool make_socket(const std::string& path)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // Closing the descriptor does not remove the name bind made in the file system: the path stays
    // there, and a later connect to it is refused.
    const bool bound = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return bound;
}

Nobody::Nobody()
{
    // Without such an entry in the user database the defaults of the struct, 65534 for both, stay.
    if (const passwd* p = ::getpwnam("nobody"))
    {
        uid = p->pw_uid;
        gid = p->pw_gid;
    }
}

std::vector<std::string> in_child(const std::function<std::string()>& prepare,
                                  const std::function<std::vector<std::string>()>& body, unsigned seconds)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {"no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        ::alarm(seconds);
        // The alarm is set before this, so it bounds `prepare` as well as `body`: SIGALRM ends a
        // child that hangs in either.
        const std::string unmade = prepare();
        std::string text;
        if (!unmade.empty())
            text = "left out: " + unmade + "\n";
        else
            for (const std::string& line : body())
                text += line + "\n";
        // A text larger than the pipe holds blocks here until the parent reads. The child leaves
        // by _exit, so output buffers copied from the test process are not flushed a second time.
        const bool whole = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(whole ? 0 : 4);
    }
    ::close(fds[1]);
    std::string text;
    // Thirty seconds past the child's own alarm, for a child that blocked or outlived it; such a
    // one is killed below.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 30);
    int status = -1;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < until)
    {
        // Reading and waiting take turns: a parent that only waited would never see the end of a
        // child blocked on a full pipe.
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
    // What the child wrote between the last read and its end is still in the pipe.
    for (ssize_t n = 1; n > 0;)
    {
        char chunk[4096];
        n = ::read(fds[0], chunk, sizeof chunk);
        if (n > 0)
            text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // The status is the raw one of waitpid: a child that could not write its whole text exits with
    // 4 and shows as "status 1024" (4 x 256).
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"the child did not end well: " +
                (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                     : "status " + std::to_string(status))};
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string become_nobody()
{
    const Nobody nobody;
    // The user goes last: once it is dropped, the process has no right left to change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0)
        return "cannot become nobody";
    // As a process started by that user: its own /proc/self is its own.
    ::prctl(PR_SET_DUMPABLE, 1);
    return "";
}

std::vector<std::string> send_as_nobody(const std::function<std::vector<std::string>()>& sendIt)
{
    return in_child(become_nobody, sendIt);
}

std::string one_line(std::string text)
{
    // Steps over the two characters just put in, a backslash and an n.
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
        text.replace(at, 1, "\\n");
    return text;
}

bool left_out(const std::vector<std::string>& said)
{
    if (said.size() != 1 || said[0].rfind("left out: ", 0) != 0)
        return false;
    std::cout << said[0] << "\n";
    return true;
}

} // namespace testproc
