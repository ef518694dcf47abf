#pragma once

// The one writer of every file the project writes (track text files, the
// box's envelope and weights, SDIF files and container files), and the
// opening of a file to read that goes with it.
//
// A name is followed through its links as the kernel would follow them: in a
// folder open to all with the sticky bit, only a link of the writer's or of
// the folder's owner. The folder it leads to is opened once, and every later
// step is taken through that descriptor, so a folder swapped for a link
// meanwhile cannot send the write elsewhere. What stands at the name there
// decides the way of writing:
// - a regular file, or nothing: a new file (the aside) is made beside it for
//   its owner alone, written through the descriptor that made it, given the
//   target's owner and permissions once whole and renamed over the target,
//   if a regular file or nothing still stands there (never over a file made
//   there meanwhile); a regular file that may not be written is refused;
// - the program's standard output or standard error, by any name
//   (/dev/stdout, /proc/self/fd/2, the name of the file it goes to): written
//   at its place, as the program's own output;
// - the program's standard input or another of its descriptors (a
//   /proc/self/fd/N or /dev/fd/N name): refused, with a text; so is the
//   regular file standard input reads, where it would be written in place
//   (replaced, the program reads on in the file it opened);
// - anything else (a FIFO with a reader, a device, a regular file beside
//   which no aside can be made): written where it stands, from a text made
//   first in the temporary folder.
// A name too long for the system is refused before any text is written. A
// write that fails leaves the target as it was. No write waits for ever: a
// pipe, FIFO, socket or terminal whose reader takes nothing for the stall
// limit fails it, as does a reader that goes away; one that keeps taking,
// however slowly, is waited for.

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/stat.h>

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
    // there; why() then tells the refusals that say more than that.
    bool open(const char* path);
    // The stream the text is written into (binary, owned); null when none.
    FILE* stream();
    // Puts the text in place (it was made whole). True when the target now
    // holds the text; else the target is as it was.
    bool commit();
    // Leaves the target as it was: the aside (only while it is still the one
    // made here) or the file made for the text goes.
    void abandon();
    // Why the target was refused or the write failed, when that is more than
    // a failure of the file system: the program's own input, another of its
    // descriptors, a peer that took nothing. Empty otherwise.
    const std::string& why() const { return why_; }

    // How long a pipe, FIFO, socket or terminal may take nothing (or, read,
    // give nothing) before the write or read fails, in milliseconds. Tests
    // shorten it; 0 or less puts back the default.
    static void setStallLimit(int milliseconds);
    static int stallLimit();

private:
    enum class Way
    {
        None,
        Replace, // an aside renamed over the target
        InPlace, // the target opened where it stands, written from the scratch file
        Output   // the program's own output, written through its descriptor
    };
    bool openTarget(const char* path);
    bool replace();
    bool writeInPlace(int place, bool regular, bool socket);

    Way way_ = Way::None;
    std::string target_;  // where the links led
    int folder_ = -1;     // the target's folder, opened once
    std::string name_;    // the target's name in that folder
    bool exists_ = false; // a file stands there
    struct stat known_ = {}; // what stood there when opened
    std::string aside_;   // the aside's name in the folder
    struct stat mine_ = {}; // the aside made here
    int text_ = -1;       // the aside or the scratch file: where the text goes first
    int place_ = -1;      // the target opened in place
    int output_ = -1;     // the program's own descriptor written
    FILE* stream_ = nullptr;
    std::string why_;
};

// Opens a file to read from its start (and to read again after a rewind): a
// regular file as it is; a FIFO, device or socket first copied whole into a
// scratch file, at most `maxStreamBytes` of it, failing when it gives nothing
// for the stall limit. The program's own descriptors (its input, its output,
// any /proc/self/fd/N) are refused, and so are links the kernel's guard would
// not follow; so is the terminal standard input reads, by any name. Null when
// refused or unreadable; `why`, when given, then tells the refusals that say
// more than that (as FileWriter::why()).
FILE* fileWriter_openRead(const char* path, std::uint64_t maxStreamBytes, std::string* why);
