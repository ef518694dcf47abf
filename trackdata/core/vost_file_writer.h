#pragma once

// The one writer of every file the project writes (track text files, the
// box's envelope and weights, SDIF files and container files), and the
// opening of a file to read that goes with it.
//
// A name is followed through its links as the kernel would follow them: in a
// folder open to all with the sticky bit, only a link of the writer's or of
// the folder's owner. What it leads to decides the way of writing:
// - a regular file, or nothing: a new file (the aside) is made beside it for
//   its owner alone, written through the descriptor that made it, given the
//   target's owner and permissions once whole and renamed over the target;
//   a regular file that may not be written is refused;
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
// A write that fails leaves the target as it was. No write waits for ever: a
// pipe, FIFO, socket or terminal that takes nothing for the stall limit fails
// it, as does a reader that goes away.

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/stat.h>

class VostFileWriter
{
public:
    VostFileWriter() = default;
    // An aside not put in place is removed.
    ~VostFileWriter();
    VostFileWriter(const VostFileWriter&) = delete;
    VostFileWriter& operator=(const VostFileWriter&) = delete;

    // Decides where the text goes and makes the file it is written into
    // first. False when the target is refused or nothing can be written
    // there; why() then tells the refusals that say more than that.
    bool open(const char* path);
    // The stream the text is written into (binary, owned); null when none.
    FILE* stream();
    // Puts the text in place when `whole` (the text was made whole); else
    // leaves the target as it was. True when the target now holds the text.
    bool commit(bool whole);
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
    bool replace(bool whole);
    bool writeInPlace(int place, bool regular, bool socket);
    void discard();

    Way way_ = Way::None;
    std::string target_;  // where the links led
    bool exists_ = false; // a file stands there
    struct stat known_ = {}; // what stood there when opened
    std::string aside_;   // the aside's name, beside the target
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
// not follow. Null when refused or unreadable; `why`, when given, then tells
// the refusals that say more than that (as VostFileWriter::why()).
FILE* vostFile_openRead(const char* path, std::uint64_t maxStreamBytes, std::string* why);
