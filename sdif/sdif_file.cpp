/*
 * Opens, closes and positions SDIF files, and starts and stops the library. An open creates the
 * file object, splits a selection off the name unless the path is exact, and attaches a stream;
 * SdifFClose releases all of it and also cleans up after failed opens. The start runs under a
 * mutex and fills one shared file object with the predefined types, taken from a types file or
 * from the built-in text. The remaining functions read or change the current state of one file,
 * and those that move its stream or hand it out first call SdifFForgetPosition.
 */
#include "sdif/sdif_check.h"
#include "sdif/sdif_error.h"
#include "sdif/sdif_file.h"
#include "sdif/sdif_frame_io.h"
#include "sdif/sdif_internal.h"
#include "sdif/sdif_select.h"
#include "sdif/sdif_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

// Owned by the start and stop code, which replaces it under gStartMutex. It is null before the
// first start and after SdifGenKill.
SdifFileSt* gSdifPredefinedTypes = nullptr;

namespace
{
// Atomic because SdifGenInitCond and SdifIsInitialised read it without taking the mutex.
std::atomic<int> gSdifInitialised{0};
// Start and stop: the first use may come from two threads at once.
std::mutex gStartMutex;

// The standard stream a name stands for; None means an ordinary path.
enum class StdName
{
    None,
    In,
    Out,
    Err
};

// An empty name or "-" follows the mode: standard input for eSdifReadFile, standard output for the
// others. The spelled-out names ignore the mode, and openStream decides whether the pair makes
// sense.
StdName classify(const char* name, int mode)
{
    if (name[0] == '\0' || std::strcmp(name, "-") == 0)
        return mode == eSdifReadFile ? StdName::In : StdName::Out;
    if (std::strcmp(name, "stdin") == 0)
        return StdName::In;
    if (std::strcmp(name, "stdout") == 0)
        return StdName::Out;
    if (std::strcmp(name, "stderr") == 0)
        return StdName::Err;
    return StdName::None;
}

// The upper limit for read buffers, 262144 bytes, which is also the size used when a stream's
// length is unknown.
constexpr size_t kReadBufferBytes = 256 * 1024;

// The read buffer for a stream: a regular file's follows its size (many files are a
// few kilobytes, and a box or a test may open hundreds).
size_t readBufferBytes(FILE* stream)
{
    struct stat st
    {
    };
    // A pipe or device has no meaningful size to go by, so it gets the full buffer.
    if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return kReadBufferBytes;
    return SdifReadBufferBytes(static_cast<uint64_t>(st.st_size));
}

// Standard streams belong to the process, so closeStream must leave them open for other users.
bool isStdStream(const FILE* stream)
{
    return stream == stdin || stream == stdout || stream == stderr;
}

// The binary stream for a mode, or null after error 15 or 16.
FILE* openStream(SdifFileSt* file, const char* name, int mode, bool exactPath)
{
    // An exact path skips the special names, which makes it possible to open a real file called
    // "-" or "stdin".
    const StdName std = exactPath ? StdName::None : classify(name, mode);
    switch (mode)
    {
    case eSdifWriteFile:
        if (std == StdName::None)
            return SdiffBinOpen(name, eSdifBinaryWrite);
        if (std == StdName::Out)
            return stdout;
        break;
    case eSdifReadFile:
        if (std == StdName::None)
        {
            // Frames are small: a larger buffer than the stream's own saves
            // a system call every few of them.
            FILE* stream = SdiffBinOpen(name, eSdifBinaryRead);
            // The size is asked for before any read, because setvbuf has to come before other
            // operations on the stream.
            const size_t bytes = stream ? readBufferBytes(stream) : 0;
            // The file object owns the buffer. It must outlive the stream, which keeps using it
            // until closed.
            file->ReadBuffer = stream ? SdifMalloc(bytes) : nullptr;
            if (file->ReadBuffer &&
                std::setvbuf(stream, static_cast<char*>(file->ReadBuffer), _IOFBF, bytes) != 0)
            {
                // Without the larger buffer the stream still works with its own, so neither a
                // failed allocation nor a refused setvbuf fails the open.
                SdifFree(file->ReadBuffer);
                file->ReadBuffer = nullptr;
            }
            return stream;
        }
        if (std == StdName::In)
            return stdin;
        break;
    case eSdifReadWriteFile:
        if (std == StdName::None)
            return SdiffBinOpen(name, eSdifBinaryReadWrite);
        break;
    default:
        SDIF_ERROR(file, eSdifBadMode, "this mode doesn't exist");
        return nullptr;
    }
    // Reached when a standard name does not fit the mode: "stdout" for reading, "stdin" or
    // "stderr" for writing, or one of the three for read-write.
    SDIF_ERROR(file, eSdifBadStdFile, file->Name);
    return nullptr;
}

// Common path of SdifFOpen and SdifFOpenPath. The file object is created first, with no stream, so
// that the later steps can report errors on it. On failure it is closed and null is returned, and
// the caller has nothing to release. A null name is treated as empty.
SdifFileSt* openFile(const char* name, int mode, bool exactPath)
{
    if (!name)
        name = "";
    SdifFileSt* file = SdifFCreateOnStream(nullptr, name, mode);
    if (!file)
        return nullptr;
    if (!exactPath)
    {
        // The name splits into the file name and its selection.
        SdifFreeSelection(file->Selection);
        // The selection made at creation is replaced by a fresh one, which
        // SdifGetFilenameAndSelection then fills from the full name.
        file->Selection = SdifCreateSelection();
        if (!file->Selection)
        {
            SdifFClose(file);
            return nullptr;
        }
        SdifGetFilenameAndSelection(name, file->Selection);
    }
    // Name borrows the selection's string rather than copying it, so replacing or freeing the
    // selection means Name must be renewed or no longer used.
    file->Name = file->Selection->filename ? file->Selection->filename : "";
    // Predefined types are read as text through SdifFOpenText or from memory, so this mode needs
    // no binary stream.
    if (mode == eSdifPredefinedTypes)
        return file;
    file->Stream = openStream(file, file->Name, mode, exactPath);
    if (!file->Stream)
    {
        // The report shows the name as the caller gave it, selection included. It must come before
        // the close, because it reads the file object. A bad mode or standard name has already
        // been reported by openStream, so those cases give two reports.
        SDIF_ERROR(file, eSdifFileNotFound, name);
        SdifFClose(file);
        return nullptr;
    }
    file->Seekable = SdifStreamIsSeekable(file->Stream);
    SdifFStartPosition(file);
    // One real seek lets the C library know the offset, so that the many
    // position queries of the readers need no system call.
    if (file->Seekable)
        fseeko(file->Stream, 0, SEEK_CUR);
    return file;
}

// Lets parts of different types share one null check: each caller passes a lambda without captures
// that casts the pointer back to its real type.
void killIf(void* part, void (*kill)(void*), const char* name, bool reportMissing)
{
    if (part)
        kill(part);
    else if (reportMissing)
        SDIF_ERROR(nullptr, eSdifFreeNull, name);
}

void closeStream(FILE* stream)
{
    if (stream && !isStdStream(stream))
        SdiffBinClose(stream);
}

// Requires a regular file, so a directory of the same name does not count.
bool fileExists(const std::string& name)
{
    struct stat info;
    return !name.empty() && stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Goes directly to the diagnostics stream, past the hooks and the switch set by
// SdifDisableErrorOutput.
void writeNotice(const char* text)
{
    FILE* stream = SdifStdErr.load();
    std::fprintf(stream ? stream : stderr, "*Sdif* %s\n", text);
}

// Does the whole start, or a restart. The caller must hold gStartMutex, which is not recursive, so
// nothing called from here may enter SdifGenInit, SdifGenKill or a SdifGenInitCond that has to
// wait.
void startLocked(const char* typesFile)
{
    // On a restart the earlier types are closed first; otherwise the new pointer would overwrite
    // the old one and leak it.
    if (gSdifPredefinedTypes)
    {
        SdifFClose(gSdifPredefinedTypes);
        gSdifPredefinedTypes = nullptr;
    }
    SdifCreateThreadKeys();
    // A stream the program has already chosen is kept.
    if (!SdifStdErr.load())
        SdifStdErr.store(stderr);
    SdifInitMachineType();
    SdifSetStdIOBinary();
    SdifInitListNodeStock(kSdifListNodeBlockSize);
    SdifInitSelect();
    // "Predefined" is just a label, since this mode opens no stream.
    gSdifPredefinedTypes = SdifFOpen("Predefined", eSdifPredefinedTypes);
    if (gSdifPredefinedTypes)
    {
        if (typesFile && typesFile[0] != '\0')
            SdifFLoadPredefinedTypes(gSdifPredefinedTypes, typesFile);
        else
        {
            // Without memory for the name, the built-in types: nothing thrown
            // leaves the start.
            std::string chosen;
            // SdifChooseTypesFile builds strings and may throw. The name then stays empty, which
            // selects the built-in text.
            try
            {
                chosen = SdifChooseTypesFile();
            }
            catch (...)
            {
            }
            SdifFLoadPredefinedTypes(gSdifPredefinedTypes, chosen.c_str());
        }
    }
    // Set last: SdifGenInitCond on other threads takes it as "ready".
    gSdifInitialised.store(1);
}
} // namespace

// Rounds up to whole 4096-byte pages, with one more page when the size is an exact multiple: 0
// gives 4096, 4096 gives 8192 and 5000 gives 8192. Below the limit the buffer is therefore larger
// than the file and can hold it whole. From 262144 bytes on the limit applies.
size_t SdifReadBufferBytes(uint64_t fileBytes)
{
    constexpr uint64_t page = 4096;
    if (fileBytes >= kReadBufferBytes)
        return kReadBufferBytes;
    return static_cast<size_t>((fileBytes / page + 1) * page);
}

// ---------------------------------------------------------------------------
// Opening and closing

SdifFileSt* SdifFOpen(const char* name, int mode)
{
    return openFile(name, mode, false);
}

// Takes the path literally, with neither a selection nor a standard stream name recognised in it.
SdifFileSt* SdifFOpenPath(const char* path, int mode)
{
    return openFile(path, mode, true);
}

// Attaches a text stream to an existing file object and returns that object, or null after a
// report. Unlike classify, this knows the three spelled-out names but gives "-" and the empty name
// no special meaning. TextFileName is replaced before the open is tried, so it names the requested
// file even after a failure.
SdifFileSt* SdifFOpenText(SdifFileSt* file, const char* name, int mode)
{
    if (!name)
        name = "";
    SdifFree(file->TextFileName);
    file->TextFileName = SdifStrDup(name);
    const bool isStdin = std::strcmp(name, "stdin") == 0;
    const bool isStdout = std::strcmp(name, "stdout") == 0;
    const bool isStderr = std::strcmp(name, "stderr") == 0;
    switch (mode)
    {
    case eSdifWriteFile:
        if (isStdout || isStderr)
        {
            file->TextFile = isStdout ? stdout : stderr;
            return file;
        }
        if (isStdin)
        {
            SDIF_ERROR(file, eSdifBadStdFile, name);
            return nullptr;
        }
        file->TextFile = std::fopen(name, "w");
        if (!file->TextFile)
        {
            SDIF_ERROR(file, eSdifAllocationFailed, name);
            return nullptr;
        }
        return file;
    case eSdifReadFile:
    // A types file is opened just like a text file for reading.
    case eSdifPredefinedTypes:
        if (isStdin)
        {
            file->TextFile = stdin;
            return file;
        }
        if (isStdout || isStderr)
        {
            SDIF_ERROR(file, eSdifBadStdFile, name);
            return nullptr;
        }
        file->TextFile = std::fopen(name, "r");
        if (!file->TextFile)
        {
            SDIF_ERROR(file, eSdifFileNotFound, name);
            return nullptr;
        }
        return file;
    default:
        SDIF_ERROR(file, eSdifBadMode, "this mode doesn't exist or isn't appropriated");
        return nullptr;
    }
}

void SdifFClose(SdifFileSt* file)
{
    SdifFClose(file, true);
}

// Releases the parts, then the streams, then the object itself; null is ignored. With
// reportMissing set, an absent part passed to killIf raises eSdifFreeNull. That code is fatal and
// ends the process under the default exit hook, so an incompletely built file should be closed
// with false.
void SdifFClose(SdifFileSt* file, bool reportMissing)
{
    if (!file)
        return;
    killIf(
        file->NameValues, [](void* p) { SdifKillNameValuesL(static_cast<SdifNameValuesLSt*>(p)); },
        "SdifFile->NameValues", reportMissing);
    killIf(
        file->MatrixTypesTable,
        [](void* p) { SdifKillHashTable(static_cast<SdifHashTableSt*>(p)); },
        "SdifFile->MatrixTypesTable", reportMissing);
    killIf(
        file->FrameTypesTable, [](void* p) { SdifKillHashTable(static_cast<SdifHashTableSt*>(p)); },
        "SdifFile->FrameTypesTable", reportMissing);
    killIf(
        file->StreamIDsTable,
        [](void* p) { SdifKillStreamIDTable(static_cast<SdifStreamIDTableSt*>(p)); },
        "SdifFile->StreamIDsTable", reportMissing);
    killIf(
        file->TimePositions,
        [](void* p) { SdifKillTimePositionL(static_cast<SdifTimePositionLSt*>(p)); },
        "SdifFile->TimePositions", reportMissing);
    killIf(
        file->Selection, [](void* p) { SdifFreeSelection(static_cast<SdifSelectionSt*>(p)); },
        "SdifFile->Selection", reportMissing);
    killIf(
        file->CurrOneRow, [](void* p) { SdifKillOneRow(static_cast<SdifOneRowSt*>(p)); },
        "SdifFile->CurrOneRow", reportMissing);
    killIf(
        file->CurrMtrxData, [](void* p) { SdifKillMatrixData(static_cast<SdifMatrixDataSt*>(p)); },
        "SdifFile->CurrMtrxData", reportMissing);
    // The error list goes last but one: the reports above still reach it.
    SdifErrorLSt* errors = file->Errors;
    // From here a report on this file would still raise its counters but no longer touch the list,
    // which is freed near the end.
    file->Errors = nullptr;
    // These headers and the signature table may legitimately be absent, as the headers are created
    // on first use, so a missing one is not reported.
    if (file->CurrFramH)
        SdifKillFrameHeader(file->CurrFramH);
    if (file->CurrMtrxH)
        SdifKillMatrixHeader(file->CurrMtrxH);
    if (file->MtrxUsed)
        SdifKillSignatureTab(file->MtrxUsed);
    SdifFree(file->TextFileName);
    closeStream(file->Stream);
    // Must follow the closing of the stream: fclose may still touch the buffer given to setvbuf.
    SdifFree(file->ReadBuffer);
    closeStream(file->TextFile);
    killIf(
        errors, [](void* p) { SdifKillErrorL(static_cast<SdifErrorLSt*>(p)); }, "SdifFile->Errors",
        reportMissing);
    SdifFree(file);
}

// ---------------------------------------------------------------------------
// Start and stop

std::string SdifChooseTypesFile()
{
    // The environment variable supplies a path or, if unset, the default name does. The base name
    // is tried first against the working directory, so with SDIFTYPES=/opt/types/My.STYP a local
    // My.STYP wins. Otherwise the variable's value is returned unchecked, and a wrong path shows
    // up when SdifFLoadPredefinedTypes opens it. An empty result means the built-in types.
    const char* variable = std::getenv("SDIFTYPES");
    const std::string name = variable ? variable : "SdifTypes.STYP";
    const std::string last = SdifBaseName(name.c_str());
    if (fileExists(last))
        return last;
    if (variable)
        return name;
    if (fileExists("SdifTypes.STYP"))
        return "SdifTypes.STYP";
    return "";
}

// Starts unconditionally. A second call closes the current predefined types and loads them anew,
// so pointers into the old tables become invalid.
void SdifGenInit(const char* typesFile)
{
    std::lock_guard<std::mutex> lock(gStartMutex);
    startLocked(typesFile);
}

// Cheap to call repeatedly: once the library is started, it returns after one atomic load. The
// typesFile of such later calls is ignored.
void SdifGenInitCond(const char* typesFile)
{
    if (gSdifInitialised.load())
        return;
    std::lock_guard<std::mutex> lock(gStartMutex);
    // Checked again under the mutex, since another thread may have finished the start while this
    // one waited.
    if (!gSdifInitialised.load())
        startLocked(typesFile);
}

// Does nothing unless started, so a second call is harmless. The flag is cleared while the mutex
// is still held, so a start waiting on it sees the finished stop and begins from scratch.
void SdifGenKill()
{
    std::lock_guard<std::mutex> lock(gStartMutex);
    if (!gSdifInitialised.load())
        return;
    SdifFClose(gSdifPredefinedTypes);
    gSdifPredefinedTypes = nullptr;
    SdifDrainListNodeStock();
    SdifFreeOrphanedListNodes();
    gSdifInitialised.store(0);
}

int SdifIsInitialised()
{
    return gSdifInitialised.load();
}

// A types file that opens is the sole source: the built-in text does not fill in what it lacks.
// The text is the fallback for an empty name or a file that cannot be opened, the latter after a
// notice.
void SdifFLoadPredefinedTypes(SdifFileSt* file, const char* typesFile)
{
    if (typesFile && typesFile[0] != '\0')
    {
        if (SdifFOpenText(file, typesFile, eSdifPredefinedTypes))
        {
            // The general header stands before the chunks in the text, so the two scans must run
            // in this order.
            SdifFScanGeneralHeader(file);
            SdifFScanAllASCIIChunks(file);
            return;
        }
        writeNotice("Load Coded Predefinied Types, it can be incomplete (file not found)\n");
    }
    SdifTakeCodedPredefinedTypesfromString(file);
}

// Parses gSdifPredefinedTypesText through a temporary string object that is freed afterwards.
// Without memory for that object the type tables stay as they were.
void SdifTakeCodedPredefinedTypesfromString(SdifFileSt* file)
{
    SdifStringSt* text = SdifStringNew();
    if (!text)
        return;
    if (!SdifStringAppend(text, gSdifPredefinedTypesText))
        std::fprintf(stderr, "CANNOT APPEND THE TYPE DEFINITION STRING !!!! \n");
    SdifFGetAllTypefromSdifString(file, text);
    SdifStringFree(text);
}

// Fills the tables through SdifCreatePredefinedTypes instead of parsing the built-in text.
void SdifTakeCodedPredefinedTypes(SdifFileSt* file)
{
    SdifCreatePredefinedTypes(file->MatrixTypesTable, file->FrameTypesTable);
}

// Stores stderr as the diagnostics stream if none is set, so that it can also be called before the
// library is started.
void SdifPrintVersion()
{
    if (!SdifStdErr.load())
        SdifStdErr.store(stderr);
    FILE* stream = SdifStdErr.load();
    std::fprintf(stream, "SDIF Library\n");
    std::fprintf(stream, "Format version : %d\n", 3);
    std::fprintf(stream, "Release: %s, %s\n", "morvane 1.0", __DATE__);
}

// ---------------------------------------------------------------------------
// Accessors

SdifSignature SdifFCleanCurrSignature(SdifFileSt* file)
{
    file->CurrSignature = 0;
    return 0;
}

SdifFloat8 SdifFCurrOneRowCol(const SdifFileSt* file, int column)
{
    return SdifOneRowGetValue(file->CurrOneRow, column);
}

SdifFloat8 SdifFCurrOneRowColName(const SdifFileSt* file, const SdifMatrixTypeSt* type,
                                  const char* columnName)
{
    return SdifOneRowGetValueColName(file->CurrOneRow, type, columnName);
}

SdifOneRowSt* SdifFSetCurrOneRowCol(SdifFileSt* file, int column, SdifFloat8 value)
{
    return SdifOneRowPutValue(file->CurrOneRow, column, value);
}

// Overwrites the whole current row. The row's own width and type set the byte count, so four
// columns of eight-byte values read 32 bytes from the caller, who must supply at least that many
// in the row's type.
SdifOneRowSt* SdifFSetCurrOneRow(SdifFileSt* file, const void* values)
{
    SdifOneRowSt* row = file->CurrOneRow;
    std::memcpy(row->Data, values, size_t{row->NbValues} * SdifSizeofDataType(row->DataType));
    return row;
}

SdifHashTableSt* SdifFGetMatrixTypesTable(const SdifFileSt* file)
{
    return file->MatrixTypesTable;
}

SdifHashTableSt* SdifFGetFrameTypesTable(const SdifFileSt* file)
{
    return file->FrameTypesTable;
}

SdifNameValuesLSt* SdifFNameValueList(const SdifFileSt* file)
{
    return file->NameValues;
}

SdifStreamIDTableSt* SdifFStreamIDTable(const SdifFileSt* file)
{
    return file->StreamIDsTable;
}

// Counts the name-value tables, not the pairs inside them.
int SdifFNameValueNum(const SdifFileSt* file)
{
    return static_cast<int>(SdifListGetNbData(file->NameValues->Tables));
}

SdifMatrixTypeSt* SdifFGetMatrixType(const SdifFileSt* file, SdifSignature signature)
{
    return SdifGetMatrixType(file->MatrixTypesTable, signature);
}

SdifFrameTypeSt* SdifFGetFrameType(const SdifFileSt* file, SdifSignature signature)
{
    return SdifGetFrameType(file->FrameTypesTable, signature);
}

// Returns 0 on success and -1 without a stream or when the offset cannot be told; in those cases
// the caller's position is left unchanged.
int SdifFGetPos(SdifFileSt* file, off_t* position)
{
    const off_t at = file->Stream ? ftello(file->Stream) : -1;
    if (at < 0)
        return -1;
    *position = at;
    return 0;
}

// Returns 0 on success and -1 on failure, unlike SdifFRewind. The remembered position is dropped
// before the seek, as it no longer describes the stream afterwards.
int SdifFSetPos(SdifFileSt* file, const off_t* position)
{
    SdifFForgetPosition(file);
    return file->Stream ? fseeko(file->Stream, *position, SEEK_SET) : -1;
}

// Returns 1 on success and 0 on failure.
int SdifFRewind(SdifFileSt* file)
{
    SdifFForgetPosition(file);
    return file->Stream && fseeko(file->Stream, 0, SEEK_SET) == 0 ? 1 : 0;
}

// Cuts the file at the current position and returns 1, or 0 on failure.
int SdifFTruncate(SdifFileSt* file)
{
    // Buffered output has to reach the descriptor before the cut; flushed later, it could write
    // past the new end and lengthen the file again.
    if (!file->Stream || std::fflush(file->Stream) != 0)
        return 0;
    const off_t at = ftello(file->Stream);
    return at >= 0 && ftruncate(fileno(file->Stream), at) == 0 ? 1 : 0;
}

// Returns the new number of pointers, so the index for SdifFGetUserData is the result minus one:
// the first call returns 1 and its pointer is at 0. A full table is a fatal report, and 0 is
// returned only if the exit hook lets the program continue. The pointers stay the caller's;
// SdifFClose does not free them.
int SdifFAddUserData(SdifFileSt* file, void* data)
{
    if (file->UserDataCount >= kSdifMaxUserData)
    {
        SDIF_ERROR(file, eSdifArrayPosition, "SdifFAddUserData: no room for an eleventh pointer");
        return 0;
    }
    file->UserData[file->UserDataCount++] = data;
    return file->UserDataCount;
}

// An index outside the stored range gives null, the same result as for a stored null pointer.
void* SdifFGetUserData(const SdifFileSt* file, int index)
{
    if (index < 0 || index >= file->UserDataCount)
        return nullptr;
    return file->UserData[index];
}

// Picks the stream by letter: 's' for the binary one, 't' for the text one. Another letter prints
// a debug note and gives null. The stream still belongs to the file, so the caller must not close
// it.
FILE* SdifFGetFILE_SwitchVerbose(SdifFileSt* file, int verbose)
{
    if (verbose == 's')
    {
        // Whoever reads or moves the stream now leaves the readers' count behind.
        SdifFForgetPosition(file);
        return file->Stream;
    }
    if (verbose == 't')
        return file->TextFile;
    FILE* stream = SdifStdErr.load();
    if (!stream)
        stream = stderr;
    char text[80];
    std::snprintf(text, sizeof text, "*Sdif* %c not a verbose ('t': text; 's':SdifFile)\n",
                  verbose);
    std::fprintf(stream, "*Sdif Debug* %s, %d:\n", SDIF_SOURCE_UNIT, __LINE__);
    std::fprintf(stream, "%s\n", text);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Setters of the current headers

SdifFrameHeaderSt* SdifFCreateCurrFramH(SdifFileSt* file, SdifSignature signature)
{
    // An existing header is reused and just its signature changes; size, matrix count, ID and time
    // keep their earlier values until SdifFSetCurrFrameHeader writes them.
    if (!file->CurrFramH)
        file->CurrFramH = SdifCreateFrameHeaderEmpty(signature);
    else
        file->CurrFramH->Signature = signature;
    return file->CurrFramH;
}

// Replaces all five fields of the current header, creating it on first use. Returns null if it
// could not be created.
SdifFrameHeaderSt* SdifFSetCurrFrameHeader(SdifFileSt* file, SdifSignature signature, uint32_t size,
                                           uint32_t nbMatrix, uint32_t numID, SdifFloat8 time)
{
    SdifFrameHeaderSt* h = SdifFCreateCurrFramH(file, signature);
    if (h)
        *h = SdifFrameHeaderSt{signature, size, nbMatrix, numID, time};
    return h;
}

// Creates the header once and afterwards returns the same object, so its earlier contents remain
// until the caller changes them.
SdifMatrixHeaderSt* SdifFCreateCurrMtrxH(SdifFileSt* file)
{
    if (!file->CurrMtrxH)
        file->CurrMtrxH = SdifCreateMatrixHeaderEmpty();
    return file->CurrMtrxH;
}

SdifMatrixHeaderSt* SdifFSetCurrMatrixHeader(SdifFileSt* file, SdifSignature signature,
                                             SdifDataTypeET type, uint32_t rows, uint32_t columns)
{
    // The header, the disk type and the row must agree on one data type, so they are set together.
    // If the header cannot be made, the other two are left as they were.
    SdifMatrixHeaderSt* h = SdifFCreateCurrMtrxH(file);
    if (!h)
        return nullptr;
    *h = SdifMatrixHeaderSt{signature, type, rows, columns};
    file->CurrMtrxDiskType = type;
    // The row takes the new type and width too, because SdifFSetCurrOneRow sizes its copy from the
    // row and not from the header.
    SdifReInitOneRow(file->CurrOneRow, type, columns);
    return h;
}

// ---------------------------------------------------------------------------
// Built-in type declarations

const char* const gSdifPredefinedTypesText =
    "\n"
    "1MTD 1NVT {NVTText}\n"
    "1MTD 1TYP {TYPText}\n"
    "1MTD 1IDS {IDSText}\n"
    "1FTD 1NVT { 1NVT NameValueTable; }\n"
    "1FTD 1TYP { 1TYP TypeDefinitions; }\n"
    "1FTD 1IDS { 1IDS StreamInfo; }\n"
    "\n"
    "1MTD 1GAI {Gain}\n"
    "1FTD 1GAI { 1GAI Gain; }\n"
    "\n"
    "1MTD IWIN {WindowIdentifier, WindowSize}\n"
    "1MTD 1WIN {Samples}\n"
    "1FTD 1WIN { IWIN WindowInfo; 1WIN Window; }\n"
    "\n"
    "1MTD 1CHA {Channel1, Channel2}\n"
    "1MTD 1FQ0 {Frequency, Confidence, Score, RealAmplitude}\n"
    "1FTD 1FQ0 { 1FQ0 FundamentalFrequencyEstimate; }\n"
    "\n"
    "1MTD 1PIC {Frequency, Amplitude, Phase, Confidence}\n"
    "1MTD 1TRC {Index, Frequency, Amplitude, Phase}\n"
    "1MTD 1HRM {Index, Frequency, Amplitude, Phase}\n"
    "1FTD 1PIC { 1PIC PickedPeaks; }\n"
    "1FTD 1TRC { 1TRC SinusoidalTracks; }\n"
    "1FTD 1HRM { 1HRM HarmonicPartials; }\n"
    "\n"
    "1MTD 1HRE {MeanDeltaFrequency, Harmonicity, WeightedHarmonicity}\n"
    "1FTD 1HRE { 1HRE HarmonicityEstimate; }\n"
    "\n"
    "1MTD IENV {HighestBinFrequency, ScaleType, BreakFrequency}\n"
    "1MTD 1ENV {Env}\n"
    "1FTD 1ENV { IENV SpectralEnvelopeInfo; 1ENV SpectralEnvelope; 1GAI Gain; }\n"
    "\n"
    "1MTD ITFC {SamplingRate, Order}\n"
    "1MTD 1CEC {CepstralCoefficients}\n"
    "1FTD 1CEC { 1CEC CepstralCoefs; }\n"
    "\n"
    "1MTD 1ARA {AutoRegressiveCoefficients}\n"
    "1MTD 1ARK {ReflectionCoefficients}\n"
    "1MTD 1ARR {AutoCorrelationCoefficients}\n"
    "1FTD 1ARA { 1GAI Gain; 1ARA ARACoefs; }\n"
    "1FTD 1ARK { 1GAI Gain; 1ARK ARKCoefs; }\n"
    "1FTD 1ARR { 1ARR ARRCoefs; }\n"
    "\n"
    "1MTD 1FOF {Frequency, Amplitude, BandWidth, Tex, DebAtt, Atten, Phase}\n"
    "1MTD 2RES {Frequency, Amplitude, DecayRate, Phase}\n"
    "1MTD 1RES {Frequency, Amplitude, BandWidth, Saliance, Correction}\n"
    "1MTD 1DIS {Distribution, Amplitude}\n"
    "1FTD 1NOI { 1DIS NoiseDistribution; }\n"
    "1FTD 1FOB { 1FQ0 FundamentalFrequencyEstimate; 1FOF Formants; 1CHA Channels; }\n"
    "1FTD 1REB { 1RES Filters; 1CHA Channels; }\n"
    "\n"
    "1MTD ISTF {DFTPeriod, WindowDuration, FFTSize}\n"
    "1MTD 1STF {Real, Imaginary}\n"
    "1FTD ISTF { ISTF FourierTransformInfo; }\n"
    "1FTD 1STF { ISTF FourierTransformInfo; 1STF FourierTransform; 1WIN Window; }\n"
    "\n"
    "1MTD INRG {Scale, NormalisationFactor}\n"
    "1MTD 1NRG {Energy}\n"
    "1FTD 1NRG { INRG ScaleAndFactor; 1NRG Energy; IWIN WindowInfo; 1WIN Window; }\n"
    "\n"
    "1MTD 1BND {LowerFrequencyLimit, UpperFrequencyLimit}\n"
    "1FTD 1BND { 1BND Bands; }\n"
    "\n"
    "1MTD ITDS {SamplingRate}\n"
    "1MTD 1TDS {Sample}\n"
    "1MTD 1PEM {Identifier, Parameter1, Parameter2, Parameter3}\n"
    "1MTD ITMR {Index, Frequency, Amplitude, Phase}\n"
    "1MTD ITMI {Index}\n"
    "1MTD 1BEG {Id}\n"
    "1MTD 1END {Id}\n"
    "1MTD 1SEG {Confidence}\n"
    "1FTD 1SEG { 1SEG Segmentation; }\n"
    "\n"
    "1MTD 1LAB {Chars}\n"
    "1FTD 1MRK { 1BEG SegmentStart; 1END SegmentEnd; 1SEG Segmentation; 1LAB Label; 1PEM "
    "PeriodMarker; ITMR TransientMarkerRepresentation; ITMI TransientMarkerIdentifier; }\n"
    "\n"
    "1MTD 1VUN {VoicingCoefficient}\n"
    "1MTD 1VUF {CuttingFrequency}\n"
    "1FTD 1VUV { 1VUN VoicedUnvoicedNorm; 1VUF VoicedUnvoicedFreq; }\n"
    "\n"
    "1MTD 1MID {Status, Data1, Data2}\n"
    "1MTD 1SYX {Data}\n"
    "1FTD 1MID { 1MID MIDIEvent; 1SYX MIDISystemExclusive; }\n"
    "\n"
    "1MTD EMPM {Value, Index}\n"
    "1MTD EMJR {Record}\n"
    "1FTD EFPM { EMPM Tableau; EMJR EndRecording; }\n";
