#pragma once

// What the writer's own files share: the path walk, the folder rules, the
// aside, writing to a peer and the reasons. Not for callers: file_writer.h is.

#include "filewriter/file_writer.h"

#include <chrono>
#include <deque>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace filewriter_internal
{
constexpr int DefaultStallLimit = 3000;

// A descriptor closed when it goes.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

inline bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// --- reasons.cpp: why, in words.
extern const char* const SecondLink;
extern const char* const PutMeanwhile;
std::string words_for(int error);
// Why a device at the name opens to nothing (ENXIO): the terminal of a program
// without one, or a device with nothing behind it.
std::string no_device(const struct stat& st);
std::string too_long(const char* path);
std::string path_too_long();
std::string seconds_text(int milliseconds);

// --- folder_rules.cpp: what the kernel's guards trust in a sticky folder.
std::string refused_link(const struct stat& folder, const std::string& shown, const struct stat& link);
std::string refused_node(const struct stat& folder, const struct stat& node);

// --- path_walk.cpp: what a name leads to once its links are followed.
struct Found
{
    Fd folder;             // the folder the last name is in
    std::string name;      // the last name
    bool exists = false;   // something stands there
    bool procLink = false; // a link of the process table (an open file of a process)
    struct stat st = {};   // what stands there (through a link of the process table)
};

// Why a walk failed.
struct Refusal
{
    std::string why;
};

bool walk(const char* path, Found* f, Refusal* refusal);
// A descriptor of this process by its name in the process table
// (/proc/self/fd/N): a name that leads to the file itself, where /proc is.
std::string process_table_name(int fd);

// Whose a found file is: one of the program's own descriptors or no one's.
struct Own
{
    enum Kind
    {
        None,
        Input,  // its standard input
        Output, // its standard output or error, open for writing
        Other   // another of its descriptors
    } kind = None;
    int fd = -1;
};

Own own_of(const Found& f, bool reading);
bool feeds_input(const struct stat& st);
std::string descriptor_text(const Own& own, bool reading);

// --- attributes.cpp: a replaced file's attributes, given to the new one.
std::string copy_attributes(int held, int folder, const char* name, int to);
bool read_access_acl(int fd, std::string* acl);
int give_access_acl(int fd, const std::string& acl);

// --- sweep.cpp: the asides killed writes left.
constexpr const char* AsidePrefix = ".morvane-";
constexpr const char* AsideSuffix = ".part";
// Root's mark on an aside another will own or may write: a sweep takes such
// an aside as root's own, and once its writer is gone whatever lock another
// holds on it. Only root can make it; its value is aside_mark().
constexpr const char* AsideMark = "trusted.morvane.aside";
std::string aside_mark();
bool hold_aside(int fd);
void sweep_step(int folder, const struct stat& seen);

// --- peer_write.cpp: writing a text to a file or to a peer that takes it.
// How a descriptor is written.
enum class Peer
{
    File,      // a regular file: no peer to wait for
    Waiting,   // non-blocking: waits for room, no longer than the stall limit
    Socket,    // a socket: each send without waiting, then waits as above
    SmallParts // a blocking pipe shared with others: parts that fit its room once it has some
};

// What a peer has taken of a text. Progress is counted in bytes the peer
// took, not in room it made: a pipe counts as writable only once a whole page
// of it is free, which a slow reader may take minutes to free.
struct Flow
{
    std::uint64_t total = 0;   // the text's length
    std::uint64_t written = 0; // given to the descriptor
    std::uint64_t taken = 0;   // of which the peer took, as far as seen
    long long queue = -1;      // what waited in it at the last look, -1 unknown
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now(); // last progress
    bool stalled = false;      // the peer took nothing for the stall limit
    long long capacity = -1;   // a pipe's size, -1 not asked yet, 0 unknown
    std::size_t room = 0;      // what a pipe takes now without waiting, as far as known
};

// A file without a name in the folder (the writer's seam where a test sets
// one); -1 and errno where the file system makes none.
int open_nameless(int folder, int flags, mode_t mode);
int make_scratch();
int own_copy(int fd);
int reserve_room(int fd, off_t length);
bool write_all(int fd, const char* data, std::size_t size, Peer peer, bool lines, Flow* flow, int* error);
bool copy_text(int text, int to, Peer peer, bool lines, Flow* flow, int* error);
std::string stall_text(const Flow& flow);
} // namespace filewriter_internal
