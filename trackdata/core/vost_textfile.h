#pragma once

#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_track_description.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Longest token the reader accepts; a longer one makes the file invalid.
constexpr int vostTextFileMaxToken = 1023;
// Most of a FIFO or device the reader takes; a stream that gives more is refused.
constexpr std::uint64_t vostTextFileMaxStream = std::uint64_t{64} << 20;

// Result codes of the reader, the importer and the exporter.
enum VostTextFileResultE
{
    VostTextFileCannotOpen = -3,
    VostTextFileBinary = -4,
    VostTextFileTokenTooLong = -5, // reader and importer
    VostTextFileBadIndex = -5,     // exporter
    VostTextFileWriteFailed = -6,
    VostTextFileNoData = -7,
    VostTextFileNoTrack = -8
};

// Whitespace after a token, weakest first; only LF ends a line.
enum VostTextFileSeparatorE
{
    VostTextFileSepNone = 0,
    VostTextFileSepSpace = 1,
    VostTextFileSepCR = 2,
    VostTextFileSepTab = 3,
    VostTextFileSepLF = 4
};

// Reader of a plain-text track file; owns its buffer, not the path.
struct VostTextFileSt
{
    const char* path;
    FILE* file;
    char buffer[512];
    int bufferLength;
    int bufferPosition;
    int numLines;
    int numColumns;
    int timeColumn;
    int labelColumn;
    int durationColumnOffset;
    int irregular;
    double appendTimeOffset;
    double timeScale;
    double firstTime;
    double meanPeriod;
    double periodVariance;
    int tokenTooLong; // set when a token did not fit; the file is refused
    int atEnd;
    char token[vostTextFileMaxToken + 1];
    // Line ends read so far (LF, CR LF, a lone CR), for the line of the file a token
    // stands on as a reader of the file counts it; and what a character unread gives back.
    long long lineFeeds;
    long long lineFeedsBefore;
    int afterCR;
    int afterCRBefore;
    long long tokenLine; // of the last token read, counted from 1
    // The line of the first NUL byte read (0: none): past the first 512 bytes
    // one separates tokens, which a reader of one kind of file may refuse.
    long long nulLine;
    // The error of a read of the file that failed (0: none).
    int readError;
};

// A line as vostTextFile_readLine reads it, and what its values leave out, so
// that a caller that refuses the line can say why.
struct VostTextFileLineSt
{
    int tokens = 0;         // 0 only at the end of the file
    // The lines of the file as an editor shows them (a lone CR ends one too), from 1,
    // that its first and its last token stand on.
    long long fileLine = 0;
    long long lastLine = 0;
    std::string odd;        // its first token that is not a finite number, as read
    int oddColumn = -1;     // where that token stands on the line, from 0
    long long oddLine = 0;  // and the line of the file it stands on
    bool oddNumber = false; // whether it is a number, one past a float's range
};

// Opens a file to read (fileWriter_openRead: the program's own descriptors are
// refused; a FIFO or device is read whole first, at most
// vostTextFileMaxStream bytes of it, and fails when it gives nothing for a
// few seconds).
int vostTextFile_openRead(const char* path, VostTextFileSt** readerOut, int durationColumnOffset,
                          double timeScale);
// The same; `why`, when given, tells a refusal that says more than that the
// file cannot be opened, and why a file is not text (-4) or holds a token too
// long (-5), on which line.
int vostTextFile_openReadSaying(const char* path, VostTextFileSt** readerOut,
                                int durationColumnOffset, double timeScale, std::string* why);
int vostTextFile_readLine(VostTextFileSt* reader, double* timeOut, float* values, int* countInOut,
                          const char** labelOut);
// The same line, and what it held in `line`. The file ends where `tokens` is
// 0, as the importer reads it: a last line without LF is a line.
int vostTextFile_readLineSaying(VostTextFileSt* reader, double* timeOut, float* values,
                                int* countInOut, const char** labelOut, VostTextFileLineSt* line);
// Whether the scan found a line ended by LF and a column: the importer takes
// nothing from a file without (-7).
int vostTextFile_holdsData(const VostTextFileSt* reader);
int textfile_read(VostTextFileSt* reader, VostValSt* tokenOut, int* separatorOut);
void vostTextFile_close(VostTextFileSt* reader);
int vostTextFile_getDimensions(const VostTextFileSt* reader, int* linesOut, int* columnsOut);
void vostTextFile_getTiming(const VostTextFileSt* reader, double* firstTimeOut,
                            double* meanPeriodOut, double* varianceOut);
int vostTextFile_hasLabels(const VostTextFileSt* reader);

// A failed import changes nothing; one that failed for memory the system did
// not give says so in one line of standard error.
int vostContainer_importPlainText(VostContainerSt* container, int bufferIndex, int trackIndex,
                                  const char* path, int durationColumnOffset,
                                  VostTrackDescriptionSt* description, double timeScale,
                                  int append);
// Writes one track through the one file writer (filewriter/file_writer.h): a
// regular file is replaced only once the whole text is written, anything else
// written where it stands; a write that fails leaves the file as it was (-3
// the target refused or nothing can be made there, -6 the write failed; why
// the writer refused or failed is said on one line of standard error).
int vostContainer_exportPlainText(VostContainerSt* container, int bufferIndex, int trackIndex,
                                  const char* path, double timeScale);
// How the exporter writes a number: with six significant digits (the format's
// own, "%#g"; a NaN "nan" whatever its sign, the word the reader takes), or with the digits a 32-bit float needs to read back as itself
// (its shortest such form, at most 9, always with a point: "0.1", "1.", "1.e+10");
// a time then in the figures that read back as the same time at the reciprocal
// scale: a float's where they do, else 10 to 17, which the reader reads as a double.
enum VostTextFileDigitsE
{
    VostTextFileSixDigits = 0,
    VostTextFileFloatDigits = 1
};

// The same text written into an open stream, at its place, and flushed; the
// stream stays open.
int vostContainer_exportPlainTextToStream(VostContainerSt* container, int bufferIndex,
                                          int trackIndex, FILE* file, double timeScale,
                                          VostTextFileDigitsE digits = VostTextFileSixDigits);
