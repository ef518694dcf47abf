#pragma once

// The one writer of every file the project writes (track text files, the
// box's envelope and weights, SDIF files and container files, the host's
// pictures), and the opening of a file to read that goes with it.
//
// The calling sequence
// --------------------
//
// A road that writes a file does this, and nothing else with the target:
//
// - `open(path)` decides where the text goes and makes the file it is
//   written into first. False: the target is refused or nothing can be
//   written there; `why()` says why, and the road says so (its own text, then
//   ": " and the reason) and stops.
// - `stream()` is the stream the text is written into (binary, owned by the
//   writer: never closed by the road). Null where no memory is left.
// - `commit()` once the text is whole: true when the target now holds it;
//   else the target is as it was and `why()` says why. A write into the
//   stream that failed fails the commit, whether or not the road checked it.
// - `abandon()` instead of the commit where the road gave up midway (a track
//   it could not write, a picture library's error): the target stays as it
//   was, and `why()` says what failed in the stream, if anything did. The
//   writer's end abandons what was not committed.
// - `why()` after any of them: the reason in the writer's words, one line.
//
//     FileWriter writer;
//     FILE* file = writer.open(path) ? writer.stream() : nullptr;
//     if (file == nullptr || !write_the_text(file)) { writer.abandon(); say(writer.why()); }
//     else if (!writer.commit()) say(writer.why());
//
// What it does
// ------------
//
// A name is walked part by part, each folder opened without following a
// link and each link read and followed here, as the kernel's guard on links
// would follow it whatever the machine's setting: in a sticky folder others
// may add to (open to all, or to its group), only a link of the writer's or
// of the folder's owner, and of one name, at every part of the path. The
// folder it leads to is held open, and every later step is taken through that
// descriptor, so a folder swapped for a link meanwhile cannot send the write
// elsewhere. In such a folder a file or FIFO that is neither the writer's nor
// the folder owner's is refused, and so is a file or FIFO with a second name
// (its other name may be anyone's way to what it holds). What stands at the
// name decides the way of writing:
// - a regular file, or nothing: a new file (the aside) is made in the folder
//   without a name (or, where the file system cannot, or where the process
//   could not name it later: no /proc, and no link by descriptor, under a name
//   drawn from the kernel's random source), for its owner alone, written
//   through the descriptor that made it, given the target's owner, permissions
//   and extended attributes (its ACL among them, and no ACL where it had none)
//   once whole and only then given the target's name, replacing a regular file
//   that stands there (never a file made there meanwhile). Where nothing stood,
//   the new file takes what any program's takes there (the umask, or the
//   folder's default ACL), as the kernel gives it to a file made as a program
//   makes one. An attribute no new file takes (or, without /proc, one that
//   cannot be read): written where it stands, as below, or refused. A killed
//   write leaves nothing, or, killed while the aside has a name (one made under
//   a name, or between its naming and its rename), an aside that later writes
//   into the folder remove: each looks at a bounded share of the folder, going
//   on where the last stopped, once round the folder a process (root's next
//   process goes on where the last stopped, and the write whose share reaches
//   the folder's end, whichever process's, removes that place), so a later
//   process's first write into a folder of few names removes it. A regular
//   file that may not be written is refused;
// - a regular file in a folder that takes no new name (or whose owner the
//   writer cannot give a new file): written where it stands, unless it has
//   another link, which would change too. The room for the text is taken
//   first (a full disk refuses the write, the file as it was), then the text
//   is copied over the old and the file cut to its length: a write killed
//   (or failing) during the copy leaves the file cut, the head of the new
//   text, then what stood there (the old text, then zeros up to the new
//   text's length);
// - the program's standard output or standard error, by any name
//   (/dev/stdout, /proc/self/fd/2, the name of the file it goes to): written
//   at its place, as the program's own output;
// - the program's standard input or another of its descriptors (a
//   /proc/self/fd/N or /dev/fd/N name): refused, with a text; so is the
//   regular file standard input reads, where it would be written in place
//   (replaced, the program reads on in the file it opened);
// - anything else (a FIFO with a reader, a device): written where it stands,
//   from a text made first in the temporary folder.
// A name too long for the system is refused before any text is written. A
// write that fails leaves a regular file as it was (but for one written where
// it stands and cut midway, above), and every refusal and failure says why in
// words. No write waits for ever: a pipe, FIFO, socket or
// terminal whose reader takes nothing for the stall limit fails it, as does a
// reader that goes away; one that keeps taking, however slowly, is waited
// for. A pipe or FIFO is given whole lines, as many as fit the room it has
// (one shared with the program's other output: as fit its atomic writes), so
// a text cut there ends at a line's end; what its reader took is looked at
// only while a write waits.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

class FileWriter
{
public:
    FileWriter() = default;
    // Abandons what was not committed.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Decides where the text goes and makes the file it is written into
    // first. False when the target is refused or nothing can be written
    // there; why() then says why.
    bool open(const char* path);
    // The stream the text is written into (binary, owned); null when none.
    FILE* stream();
    // Puts the text in place (it was made whole). True when the target now
    // holds the text; else the target is as it was (a file written where it
    // stands: cut, where the copy failed midway), and why() says why (a write
    // into the stream that failed fails the commit).
    bool commit();
    // Leaves the target as it was: the aside (only while it is still the one
    // made here) or the file made for the text goes. Where a write into the
    // stream had failed, why() then says why.
    void abandon();
    // Why the target was refused or the write failed, in words ("no such
    // folder", "no right to write there", "its reader took nothing for 3 s",
    // ...). Empty after a success.
    const std::string& why() const { return why_; }

    // How long a pipe, FIFO, socket or terminal may take nothing (or, read,
    // give nothing) before the write or read fails, in milliseconds. Tests
    // shorten it; 0 or less puts back the default.
    static void setStallLimit(int milliseconds);
    static int stallLimit();

private:
    friend struct FileWriterStream;
    // The way a write takes, decided at open.
    struct Way
    {
        enum Kind
        {
            None,
            Replace, // an aside given the target's name
            InPlace, // the target opened where it stands, written from the scratch file
            Output   // the program's own output, written through its descriptor
        } kind = None;
        // Where it stands: the target opened (InPlace, the writer's), or the
        // program's own descriptor (Output, not the writer's).
        int place = -1;
    };
    // The target's folder, opened once, and what stood at its name.
    struct Target
    {
        int folder = -1;
        struct stat folderStat = {};
        std::string name;
        bool exists = false;     // a file stands there
        struct stat known = {};  // what stood there when opened
        int held = -1;           // that file, held to give its attributes to the aside
    };
    // The new file that takes the target's name (Replace).
    struct Aside
    {
        bool nameless = false;   // it has no name yet
        std::string name;        // its name in the folder, once it has one
        struct stat made = {};   // the file made here
        bool marked = false;     // marked root's, given another owner
        // Where nothing stood: a program's new file's mode there, and (named
        // asides, which are made for their owner alone) its access ACL.
        mode_t newMode = 0;
        bool newAclGiven = false; // the aside is to take newAcl (none where empty)
        std::string newAcl;
    };
    // Where the text goes first (the aside or a scratch file), and the
    // stream that writes it.
    struct Text
    {
        int fd = -1;
        FILE* stream = nullptr;
        std::unique_ptr<char[]> buffer; // the stream's
        off_t at = 0;                   // the stream's place in the text
        int failed = 0;                 // the error of the stream's first failed write
    };

    bool openTarget(const char* path);
    bool openAside(bool* inPlace);
    bool holdTarget();
    bool openInPlace(bool procLink, const struct stat& found);
    int makeAside(int* error);
    bool lookAtANewFile(int* error);
    bool nameAside();
    bool replace();
    bool replaceWhereItStands(const std::string& whyNot);
    bool putOver();
    bool putNew();
    void unmark();
    bool writeInPlace(int place, const struct stat& st);
    bool writeOutput();
    bool closeStream();

    Way way_;
    Target target_;
    Aside aside_;
    Text text_;
    std::string why_;
};

// Why the writer refuses a name before it looks at any folder (a path or a
// name part longer than the system takes, or no name), as why() would say;
// empty where it does not. For a road that cannot hold the name to open it.
std::string fileWriter_refusedName(const char* path);
// The refusal of a path longer than the system takes ("a path longer than 4095
// bytes"), for a road that learns it only from the name and its folder together.
std::string fileWriter_pathTooLong();

// Opens a file to read from its start (and to read again after a rewind): a
// regular file as it is; a FIFO or device first copied whole into a scratch
// file, at most `maxStreamBytes` of it, failing when it gives nothing for the
// stall limit; a socket is refused. The program's own descriptors (its input,
// its output, any /proc/self/fd/N) are refused, and so are links the kernel's
// guard would not follow; so is the terminal standard input reads, by any
// name. Null when refused or unreadable; `why`, when given, then tells why
// where it can (a folder, a socket, no right to read it, a name part too long,
// the refusals above), in the words of FileWriter::why().
FILE* fileWriter_openRead(const char* path, std::uint64_t maxStreamBytes, std::string* why);

// Seams for tests: each null in the program, where the system's own call is
// made. A test stands in for a file system that has no nameless files
// (openNameless answering EOPNOTSUPP) or no rename that refuses to replace
// (renameNoReplace answering EINVAL) or that refuses an extended attribute
// (setAttribute) or lists none (listAttributes), for the kernel's guard on
// links (openFolders), or acts between a look at the target and the step that
// relies on it (meanwhile, given the step's name: "target looked at" once the
// path is walked, "open in place", "aside made" once a named aside is made and
// looked at, "aside named" once it has the name it is renamed from over the
// target, "link looked at" before a link of the path is read, "no folder"
// once a part of the path could not be opened as a folder, before it is
// looked at, or "scratch made" once the temporary folder's file that a text
// is made in first is open, before a named one loses its name).
struct FileWriterSeams
{
    int (*openNameless)(int folder, int flags, mode_t mode);
    int (*renameNoReplace)(int folder, const char* from, const char* to);
    void (*meanwhile)(const char* step);
    // Gives a new file an extended attribute (a file system that refuses one
    // answers ENOTSUP).
    int (*setAttribute)(int fd, const char* name, const void* value, std::size_t size);
    // Lists the extended attributes of the file held at the target's name (a
    // descriptor of any kind), as flistxattr (a file system that keeps none
    // answers ENOTSUP).
    ssize_t (*listAttributes)(int held, char* names, std::size_t size);
    // Opens the folders of a path at once, following no link, as openat2
    // does (where the kernel's guard on links refuses the link the path ends
    // at, EACCES).
    int (*openFolders)(int at, const char* path);
    // Links a nameless file by its descriptor, as linkat with AT_EMPTY_PATH
    // (a kernel that lets only a capable process do so answers ENOENT).
    int (*linkByDescriptor)(int fd, int folder, const char* name);
};
extern FileWriterSeams fileWriter_seams;
