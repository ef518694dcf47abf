// Runs the headless host program and reads the pictures it writes.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace boxtest
{

struct ProgramResult
{
    int status = -1; // the exit status; -1 when the program did not exit
    int signal = 0;  // the signal that ended it, if one did
    std::string out; // its standard output
};

// Runs a program without a shell (arguments are passed as they are), in
// `folder` when one is given, its standard error written to errFile and its
// standard input read from inFile when one is given, its address space held to
// `addressSpace` bytes when that is not 0. A program still running after
// `seconds` is ended (status -1, no signal).
ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& errFile, const std::string& folder = {},
                          const std::string& inFile = {}, unsigned seconds = 600,
                          unsigned long long addressSpace = 0);

// Runs the program on a script read from its standard input in two parts: `first` under
// a limit of its address space of `addressSpace` bytes, and `second` once the limit is
// lifted from outside, as memory another program let go of comes back. The limit is lifted
// once the program has run the first part: when it refuses the line that follows it,
// `marker`, a line it always refuses ("line N: ..." on standard error). Its standard error
// is in `err`. A program still running after `seconds` is ended (status -1, no signal).
ProgramResult run_with_memory_back(const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const std::string& folder, unsigned long long addressSpace,
                                   const std::string& first, const std::string& marker,
                                   const std::string& second, std::string* err,
                                   unsigned seconds = 600);

// The whole file; empty when it cannot be read.
std::string slurp(const std::string& path);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// A PNG file as 8-bit RGBA.
struct Picture
{
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgba;

    std::array<int, 4> at(unsigned x, unsigned y) const;
};

// False (and *why set) when the file is not a readable PNG.
bool read_picture(const std::string& path, Picture* picture, std::string* why);

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder
{
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The page's example envelope (three points), written in a file of the folder: its path.
std::string page_envelope(const ScratchFolder& folder, const std::string& name = "page.txt");

} // namespace boxtest
