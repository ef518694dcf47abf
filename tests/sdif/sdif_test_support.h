#pragma once

#include "sdif/sdif.h"
#include "sdif/sdif_internal.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// One report as the error or warning hook received it.
struct Report
{
    int code;
    int level;
    std::string message;
    SdifFileSt* file;
    bool hadLastError;
    int lastErrorCode;
    std::string lastErrorText;
    std::string sourceUnit;
    int sourceLine;
    bool viaWarningHook;
};

// The test environment installs recording error and warning hooks and a
// null exit hook; every test starts with an empty record.
namespace recorder
{
void clear();
std::vector<Report> reports();
std::vector<int> codes();
void recordingHook(int code, int level, const char* message, SdifFileSt* file, SdifErrorSt* last,
                   const char* unit, int line);
void recordingWarningHook(int code, int level, const char* message, SdifFileSt* file,
                          SdifErrorSt* last, const char* unit, int line);
void installHooks();
} // namespace recorder

// What is left in a stream from its position on.
inline std::string readRest(FILE* stream)
{
    std::string out;
    int c;
    while ((c = std::getc(stream)) != EOF)
        out.push_back(static_cast<char>(c));
    return out;
}

// The coded types in a pair of tables, as a predefined-types record holds them.
struct CodedTypes
{
    CodedTypes()
        : matrices(
              SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillMatrixTypeEntry)),
          frames(SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillFrameTypeEntry))
    {
        SdifCreatePredefinedTypes(matrices, frames);
    }
    ~CodedTypes()
    {
        SdifKillHashTable(matrices);
        SdifKillHashTable(frames);
    }
    CodedTypes(const CodedTypes&) = delete;
    CodedTypes& operator=(const CodedTypes&) = delete;
    SdifMatrixTypeSt* matrix(const char* s) const
    {
        return SdifGetMatrixType(matrices, SdifStringToSignature(s));
    }
    SdifFrameTypeSt* frame(const char* s) const
    {
        return SdifGetFrameType(frames, SdifStringToSignature(s));
    }
    SdifHashTableSt* matrices;
    SdifHashTableSt* frames;
};

// The message part of each recorded report.
inline std::vector<std::string> reportTexts()
{
    std::vector<std::string> texts;
    for (const Report& r : recorder::reports())
        texts.push_back(r.message.substr(r.message.find("--> ")));
    return texts;
}

// A temporary stream and a file record over it.
class TempFile
{
public:
    explicit TempFile(int mode = eSdifReadWriteFile, const char* name = "test.sdif")
        : stream_(std::tmpfile()), file_(SdifFCreateOnStream(stream_, name, mode))
    {
    }
    ~TempFile()
    {
        SdifFKillOnStream(file_);
        if (stream_)
            std::fclose(stream_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    SdifFileSt* file() const { return file_; }
    FILE* stream() const { return stream_; }

    void putBytes(const std::string& bytes)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), stream_);
        std::fflush(stream_);
        std::rewind(stream_);
    }
    std::string bytes() const
    {
        std::fflush(stream_);
        const long at = std::ftell(stream_);
        std::rewind(stream_);
        std::string out;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stream_)) > 0)
            out.append(buffer, n);
        std::fseek(stream_, at, SEEK_SET);
        return out;
    }

private:
    FILE* stream_;
    SdifFileSt* file_;
};

// A text stream holding the given text, for the scanners.
class TextStream
{
public:
    explicit TextStream(const std::string& text) : stream_(std::tmpfile())
    {
        std::fwrite(text.data(), 1, text.size(), stream_);
        std::rewind(stream_);
    }
    ~TextStream() { std::fclose(stream_); }
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    FILE* get() const { return stream_; }
    std::string rest() const { return readRest(stream_); }

private:
    FILE* stream_;
};

// Points the library's diagnostics stream at a temporary file.
class StdErrCapture
{
public:
    StdErrCapture() : stream_(std::tmpfile()), previous_(SdifStdErr.load())
    {
        SdifStdErr = stream_;
    }
    ~StdErrCapture()
    {
        SdifStdErr = previous_;
        std::fclose(stream_);
    }
    StdErrCapture(const StdErrCapture&) = delete;
    StdErrCapture& operator=(const StdErrCapture&) = delete;
    std::string text() const
    {
        std::fflush(stream_);
        std::rewind(stream_);
        return readRest(stream_);
    }

private:
    FILE* stream_;
    FILE* previous_;
};

// Big-endian bytes written independently of the library.
inline std::string bigEndian(uint64_t value, int width)
{
    std::string out;
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

inline uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

inline uint64_t bitsOf(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}

inline SdifSignature sig(const char* text)
{
    return SdifStringToSignature(text);
}

// Turns allocation failures on for a scope.
class FailAllocations
{
public:
    explicit FailAllocations(long after) { SdifFailAllocationsAfter(after); }
    ~FailAllocations() { SdifFailAllocationsAfter(-1); }
    FailAllocations(const FailAllocations&) = delete;
    FailAllocations& operator=(const FailAllocations&) = delete;
};

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <thread>

// SDIF bytes built independently of the library's writers.
struct Encoder
{
    std::string bytes;

    Encoder& sig(const char* s)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(s[i]);
        return *this;
    }
    Encoder& u32(uint64_t v)
    {
        bytes += bigEndian(v & 0xFFFFFFFFu, 4);
        return *this;
    }
    Encoder& f64(double v)
    {
        bytes += bigEndian(bitsOf(v), 8);
        return *this;
    }
    Encoder& f32(float v)
    {
        bytes += bigEndian(bitsOf(v), 4);
        return *this;
    }
    Encoder& raw(const std::string& s)
    {
        bytes += s;
        return *this;
    }
    Encoder& zeros(size_t n)
    {
        bytes.append(n, '\0');
        return *this;
    }
    Encoder& header(uint32_t version = 3, uint32_t size = 8)
    {
        sig("SDIF").u32(size).u32(version).u32(1);
        return *this;
    }
    Encoder& frame(const char* s, uint32_t size, double time, uint32_t id, uint32_t matrices)
    {
        sig(s).u32(size).f64(time).u32(id).u32(matrices);
        return *this;
    }
    Encoder& matrix(const char* s, uint32_t type, uint32_t rows, uint32_t columns)
    {
        sig(s).u32(type).u32(rows).u32(columns);
        return *this;
    }
    // A frame of one float4 matrix with the given values (one row).
    Encoder& floatFrame(const char* f, const char* m, double time, uint32_t id,
                        const std::vector<float>& values)
    {
        const size_t data = values.size() * 4;
        const size_t pad = data % 8 ? 8 - data % 8 : 0;
        frame(f, static_cast<uint32_t>(16 + 16 + data + pad), time, id, 1);
        matrix(m, 0x0004, 1, static_cast<uint32_t>(values.size()));
        for (float v : values)
            f32(v);
        return zeros(pad);
    }
};

// A file of the given bytes under a temporary path, removed afterwards.
class TempPath
{
public:
    TempPath()
    {
        char name[] = "/tmp/sdif-test-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path_ = name;
    }
    explicit TempPath(const std::string& bytes) : TempPath() { write(bytes); }
    ~TempPath() { std::remove(path_.c_str()); }
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;

    void write(const std::string& bytes) const
    {
        FILE* f = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string read() const
    {
        FILE* f = std::fopen(path_.c_str(), "rb");
        std::string out = f ? readRest(f) : "";
        if (f)
            std::fclose(f);
        return out;
    }
    const char* c_str() const { return path_.c_str(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// For a scope, readers take bytes straight from the stream's buffer or not
// (the road of C libraries without that shortcut).
class StreamShortcut
{
public:
    explicit StreamShortcut(bool on) { SdifSetStreamShortcut(on); }
    ~StreamShortcut() { SdifSetStreamShortcut(true); }
    StreamShortcut(const StreamShortcut&) = delete;
    StreamShortcut& operator=(const StreamShortcut&) = delete;
};

// Bytes fed through a pipe by a thread of their own: a stream that cannot
// seek, opened by its name ("/dev/fd/<n>") as a file would be.
class PipedBytes
{
public:
    explicit PipedBytes(const std::string& bytes)
    {
        if (pipe(fds_) != 0)
            return;
        name_ = "/dev/fd/" + std::to_string(fds_[0]);
        writer_ = std::thread(
            [fd = fds_[1], bytes]
            {
                // A reader that stops early must not end the process.
                sigset_t pipeSignal;
                sigemptyset(&pipeSignal);
                sigaddset(&pipeSignal, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
                for (size_t done = 0; done < bytes.size();)
                {
                    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                    if (n <= 0)
                        break;
                    done += static_cast<size_t>(n);
                }
                close(fd);
            });
    }
    ~PipedBytes()
    {
        // What the reader left unread is dropped: the writer ends.
        if (fds_[0] >= 0)
            close(fds_[0]);
        if (writer_.joinable())
            writer_.join();
    }
    PipedBytes(const PipedBytes&) = delete;
    PipedBytes& operator=(const PipedBytes&) = delete;
    const char* c_str() const { return name_.c_str(); }

private:
    int fds_[2] = {-1, -1};
    std::string name_;
    std::thread writer_;
};

// Tests of files need the predefined types.
inline void startLibrary()
{
    SdifGenInitCond(nullptr);
}
