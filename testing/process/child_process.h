// Running part of a test in a child process, as the user without rights or
// under settings the test process must not keep (limits, descriptors, a
// mount of its own).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testproc
{

// The whole of a file, or of what a descriptor holds now (without waiting).
std::string text_of(const std::string& path);
std::string drain(int fd);

// A socket bound at `path` that no one listens on (closed once bound); false when none
// could be made there.
bool make_socket(const std::string& path);

// A user without rights, the one a test drops to.
struct Nobody
{
    uid_t uid = 65534;
    gid_t gid = 65534;
    Nobody();
};

// Runs `body` in a child process once `prepare` has made its setting (an empty
// answer; else why the machine cannot make it, which the child answers as
// "left out: ..."), and answers the lines the child gave. The child ends
// within `seconds` whatever it meets; the wait for it is bounded too.
std::vector<std::string> in_child(const std::function<std::string()>& prepare,
                                  const std::function<std::vector<std::string>()>& body, unsigned seconds = 60);

// Drops the child to the user without rights, as a process that user started
// (its /proc/self its own); empty when done.
std::string become_nobody();

// Runs `sendIt` in a child process that runs as the user without rights, and
// answers the lines it gave.
std::vector<std::string> send_as_nobody(const std::function<std::vector<std::string>()>& sendIt);

// A file's text on one line, its line ends shown.
std::string one_line(std::string text);

// Whether a child said that the machine cannot make a row's setting (and says it).
bool left_out(const std::vector<std::string>& said);

} // namespace testproc
