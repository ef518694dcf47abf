// What the file writer's tests share: a folder of their own, files of an
// owner and mode, whole writes (by this process or a new one), the asides
// left, the file systems the writer meets (its seams), a step of the writer
// to act at, a writer stopped at a step in a child, ACLs in the kernel's form
// and a file's extended attributes.
#pragma once

#include "filewriter/file_writer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace writer_fixture
{

// A folder of the test's own, of `mode`, removed with all it holds.
class Folder
{
public:
    explicit Folder(mode_t mode = 0755);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A file of `text`; false where it cannot be made (a test may fill a disk).
bool put(const std::string& path, const std::string& text);
// One of an owner (and group) and mode: false, and the test failed, where it
// cannot be made so.
bool put(const std::string& path, const std::string& text, uid_t owner, mode_t mode);
bool put(const std::string& path, const std::string& text, uid_t owner, gid_t group, mode_t mode);

// What stands at a name, not followed (a zero mode where nothing does).
struct stat lstat_of(const std::string& path);

// The names of the aside's form in a folder (left asides, or names like
// them), sorted.
std::vector<std::string> asides_in(const std::string& folder);

// Opens the writer on `path` and writes `text` into its stream.
bool write_text(FileWriter* writer, const std::string& path, const std::string& text);
// A whole write: "written", or why not. `meanwhile` acts between the text's
// writing and the commit.
std::string written(const std::string& path, const std::string& text,
                    const std::function<void()>& meanwhile = nullptr);
// The same by a new process (its first write).
std::string written_by_a_new_process(const std::string& path, const std::string& text);

// The file systems the writer meets: with nameless files (the machine's), and
// without them, with and without a rename that refuses to replace.
struct FileSystem
{
    const char* what;
    bool nameless;
    bool noReplace;
};
extern const FileSystem FileSystems[3];

// Stands in for a file system while it lives.
class AsIfOn
{
public:
    explicit AsIfOn(const FileSystem& system);
    ~AsIfOn();
    AsIfOn(const AsIfOn&) = delete;
    AsIfOn& operator=(const AsIfOn&) = delete;
};

// Acts each time the writer comes to its step `step` while it lives
// (fileWriter_seams.meanwhile).
class AtStep
{
public:
    AtStep(const char* step, std::function<void()> act);
    ~AtStep();
    AtStep(const AtStep&) = delete;
    AtStep& operator=(const AtStep&) = delete;
};

// A writer of `text` to `target` in a child process, on `system`, stopped
// while it lives at the writer's step `step`, or (null) once it has written
// half the text; told to go on, it commits and says how that went. Every
// wait is bounded. `prepare`, where given, makes the child's setting first
// (an empty answer; else why the machine cannot make it, which unmade() then
// says, and the writer never starts).
class StoppedWriter
{
public:
    StoppedWriter(const std::string& target, const std::string& text, const char* step,
                  const FileSystem& system = FileSystems[0],
                  const std::function<std::string()>& prepare = nullptr);
    ~StoppedWriter();
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;

    bool stopped() const { return stopped_; }
    const std::string& unmade() const { return unmade_; }
    // Lets it go on: what it said.
    std::string goOn();
    // Killed, and gone (its pid no one's).
    void kill();

private:
    void reap();

    pid_t pid_ = -1;
    int goOn_ = -1;
    int said_ = -1;
    bool stopped_ = false;
    std::string unmade_;
};

// What the user without rights gets opening a file with `flags`: "read",
// "written", or the system's error.
std::string as_the_user(const std::string& path, int flags);

// An ACL in the kernel's form (access or default): entries of a tag, rights
// and an id (none for the owner's, group's, mask's and everyone's).
struct AclEntry
{
    std::uint16_t tag;
    std::uint16_t rights;
    std::uint32_t id;
};
constexpr std::uint16_t Owner = 0x01, User = 0x02, Group = 0x04, Mask = 0x10, Others = 0x20;
constexpr std::uint32_t NoId = 0xffffffffu;
std::string acl_of(const std::vector<AclEntry>& entries);

// A file's extended attributes, each as "name=value", sorted.
std::vector<std::string> attributes_of(const std::string& path);

} // namespace writer_fixture
