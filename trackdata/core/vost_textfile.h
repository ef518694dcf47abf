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
};

// Opens a file to read (fileWriter_openRead: the program's own descriptors are
// refused; a FIFO or device is read whole first, at most
// vostTextFileMaxStream bytes of it, and fails when it gives nothing for a
// few seconds).
int vostTextFile_openRead(const char* path, VostTextFileSt** readerOut, int durationColumnOffset,
                          double timeScale);
// The same; `why`, when given, tells a refusal that says more than that the
// file cannot be opened.
int vostTextFile_openReadSaying(const char* path, VostTextFileSt** readerOut, int durationColumnOffset,
                                double timeScale, std::string* why);
int vostTextFile_readLine(VostTextFileSt* reader, double* timeOut, float* values, int* countInOut,
                          const char** labelOut);
int textfile_read(VostTextFileSt* reader, VostValSt* tokenOut, int* separatorOut);
void vostTextFile_close(VostTextFileSt* reader);
int vostTextFile_getDimensions(const VostTextFileSt* reader, int* linesOut, int* columnsOut);
void vostTextFile_getTiming(const VostTextFileSt* reader, double* firstTimeOut,
                            double* meanPeriodOut, double* varianceOut);
int vostTextFile_hasLabels(const VostTextFileSt* reader);

int vostContainer_importPlainText(VostContainerSt* container, int bufferIndex, int trackIndex,
                                  const char* path, int durationColumnOffset,
                                  VostTrackDescriptionSt* description, double timeScale,
                                  int append);
// Writes one track through the one file writer (filewriter/file_writer.h): a
// regular file is replaced only once the whole text is written, anything else
// written where it stands; a write that fails leaves the file as it was (-3
// the target refused or nothing can be made there, -6 the write failed).
int vostContainer_exportPlainText(VostContainerSt* container, int bufferIndex, int trackIndex,
                                  const char* path, double timeScale);
// The same text written into an open stream, at its place, and flushed; the
// stream stays open.
int vostContainer_exportPlainTextToStream(VostContainerSt* container, int bufferIndex,
                                          int trackIndex, FILE* file, double timeScale);
