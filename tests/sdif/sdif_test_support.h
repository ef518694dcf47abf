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
void recordingWarningHook(int code, int level, const char* message, SdifFileSt* file, SdifErrorSt* last,
                          const char* unit, int line);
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
        : matrices(SdifCreateHashTable(kSdifTypeTableBuckets, eSdifHashInt4, SdifKillMatrixTypeEntry)),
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
    SdifMatrixTypeSt* matrix(const char* s) const { return SdifGetMatrixType(matrices, SdifStringToSignature(s)); }
    SdifFrameTypeSt* frame(const char* s) const { return SdifGetFrameType(frames, SdifStringToSignature(s)); }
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
    StdErrCapture() : stream_(std::tmpfile()), previous_(SdifStdErr.load()) { SdifStdErr = stream_; }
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
