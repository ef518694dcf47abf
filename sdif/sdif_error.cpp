/*
 * Turns an error code into a counted, stored and printed report. SdifFError is the centre: it
 * looks the code up in a fixed table, raises the file's counter for that level, appends a record
 * to the file's error list if it has one, formats the text and hands it to the warning or error
 * hook. Fatal codes then go on to the exit hook, which by default ends the process. The hooks, the
 * output switch and the stream are process-wide atomics, while lists and counters belong to one
 * file and are changed here without a lock.
 */
#include "sdif/sdif_error.h"
#include "sdif/sdif_file.h"
#include "sdif/sdif_internal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The code itself is the index, so an entry's position must equal its Code: eSdifEof is 4 and sits
// fifth. A code inserted in the middle without renumbering the enum would give later codes the
// wrong level and text. After the first two entries a format takes one string, and those of
// eSdifBadMode and eSdifBadStdFile take an int before it.
const SdifErrorEntrySt gSdifErrMessFormat[kSdifErrorCodeCount] = {
    {eSdifWarningUnknown, eSdifMessage, "Warning unknown"},
    {eSdifNoError, eSdifMessage, "No Error"},
    {eSdifTypeDataNotSupported, eSdifWarning, "Type of data not actualy supported : %s\n"},
    {eSdifBadFormatString, eSdifWarning, "Badly formatted string : '%s'\n"},
    {eSdifEof, eSdifFatal, "End of file : %s\n"},
    {eSdifReDefined, eSdifError, "%s redefined\n"},
    {eSdifUnDefined, eSdifError, "%s undefined\n"},
    {eSdifSyntaxError, eSdifWarning, "Syntax error: %s\n"},
    {eSdifNotATypesFile, eSdifWarning, "%s is not a Types Definitions file\n"},
    {eSdifBadType, eSdifWarning, "Bad Type used : %s\n"},
    {eSdifBadHeader, eSdifError, "Bad Sdif Header : %s\n"},
    {eSdifRecursiveDeclaration, eSdifWarning, "Recursive declaration detected : %s\n"},
    {eSdifUnInterpreted, eSdifWarning, "Attempt to interpret %s failed\n"},
    {eSdifOnlyOneChunkOf, eSdifWarning, "There can be only 0 or 1 '%s' chunk.\n"},
    {eSdifUserDefinedTypeTwice, eSdifWarning, "%s has been completed in this file yet\n"},
    {eSdifBadMode, eSdifError, "Bad mode at sdif file opening (%d), %s\n"},
    {eSdifBadStdFile, eSdifError, "Bad standart file or bad mode (%d), %s\n"},
    {eSdifReadWriteOnSameFile, eSdifError, "Read file and Write file are the same file : %s"},
    {eSdifBadFormatVersion, eSdifError, "Bad Format Version : %s"},
    {eSdifMtrxUsedYet, eSdifWarning, "Matrix has been used in this frame yet : %s\n"},
    {eSdifMtrxNotInFrame, eSdifWarning, "Matrix is not in frames components : %s\n"},
    {eSdifFreeNull, eSdifFatal, "Attempt to free a NULL pointer : '%s'\n"},
    {eSdifAllocationFailed, eSdifFatal, "Attempt to allocate memory : '%s'\n"},
    {eSdifArrayPosition, eSdifFatal, "Attempt to access to a non-existing square in an array : '%s'\n"},
    {eSdifFileNotFound, eSdifWarning, "File not found or permission denied: \"%s\"\n"},
    {eSdifInvalidPreType, eSdifWarning, "Invalid Predefined Type : %s\n"},
    {eSdifAffectationOrder, eSdifWarning, "Affectation must be in order : '%s'\n"},
    {eSdifTypeDefinedYet, eSdifWarning, "Type has been defined yet: '%s'\n"},
    {eSdifDataTypeUnknown, eSdifFatal, "Type of data Not in DataTypeUnion  : '%s'\n"},
    {eSdifNotFound, eSdifWarning, "Not Find : '%s'\n"},
    {eSdifExistYet, eSdifWarning, "Object Exists Yet : '%s'\n"},
    {eSdifWordCut, eSdifWarning, "Word cut read : '%s'\n"},
    {eSdifTokenLength, eSdifFatal, "Token too long : '%s'\n"},
};

// Indexed by SdifErrorLevelET, so the strings must stay in the enum's order.
const char* const gSdifErrorLevel[kSdifErrorLevelCount] = {"Fatal Error", "Error", "Warning", "Remark", "Message"};

// A hook may be null, and SdifFError then skips the call. The report is still counted, and with a
// null exit hook the program runs on after a fatal one.
std::atomic<SdifExitFuncT> gSdifExitFunc{SdifExit};
std::atomic<SdifExceptionFuncT> gSdifErrorFunc{SdifDefaultErrorFunc};
std::atomic<SdifExceptionFuncT> gSdifWarningFunc{SdifDefaultWarningFunc};
std::atomic<int> gSdifErrorOutputEnabled{1};
std::atomic<FILE*> SdifStdErr{nullptr};

namespace
{
// Codes outside the table are reported as an unknown warning.
const SdifErrorEntrySt& entryOf(int code)
{
    // The code comes straight from the caller, so both bounds matter: 33 or -1 yields entry 0,
    // whose level is eSdifMessage, and such a report bypasses the hooks.
    if (code < 0 || code >= kSdifErrorCodeCount)
        return gSdifErrMessFormat[eSdifWarningUnknown];
    return gSdifErrMessFormat[code];
}

FILE* errorStream()
{
    // Loaded once, so that the null test and the use see the same pointer even if another thread
    // changes the stream in between.
    FILE* stream = SdifStdErr.load();
    return stream ? stream : stderr;
}

void writeMessage(const char* message)
{
    // The switch silences the default hooks and message-level reports. A custom hook is still
    // called.
    if (!gSdifErrorOutputEnabled.load())
        return;
    FILE* stream = errorStream();
    std::fputs(message, stream);
    // The stream may be a buffered file; flushing gets the text out even if the program dies soon
    // after.
    std::fflush(stream);
}

void killErrorEntry(void* error)
{
    // A report whose record could not be made left a null element.
    if (error)
        SdifKillError(static_cast<SdifErrorSt*>(error));
}
} // namespace

void SdifSetExitFunc(SdifExitFuncT func)
{
    gSdifExitFunc.store(func);
}

void SdifExit()
{
    // Runs the atexit handlers and static destructors and does not return.
    std::exit(1);
}

void SdifSetErrorFunc(SdifExceptionFuncT func)
{
    gSdifErrorFunc.store(func);
}

void SdifSetWarningFunc(SdifExceptionFuncT func)
{
    gSdifWarningFunc.store(func);
}

void SdifDefaultErrorFunc(int, int, const char* message, SdifFileSt*, SdifErrorSt*, const char*, int)
{
    writeMessage(message);
}

void SdifDefaultWarningFunc(int, int, const char* message, SdifFileSt*, SdifErrorSt*, const char*, int)
{
    writeMessage(message);
}

void SdifEnableErrorOutput()
{
    gSdifErrorOutputEnabled.store(1);
}

void SdifDisableErrorOutput()
{
    gSdifErrorOutputEnabled.store(0);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Builds the parts in separate bounded buffers and joins them at the end, so an over-long file
// name cuts one part short and leaves the others intact. Together they come to at most 3151
// characters, which fits the 4096 bytes SdifFError passes. The source unit and line are accepted
// but not printed.
char* SdifFsPrintError(char* buffer, size_t size, SdifFileSt* file, int code, const char* text, const char*, int)
{
    if (!text)
        text = "";
    const SdifErrorEntrySt& entry = entryOf(code);
    char head[512] = {};
    char position[80] = {};
    char textFile[512] = {};
    char frame[512] = {};
    char matrix[512] = {};
    char message[1024] = {};

    std::snprintf(head, sizeof head, "*Sdif* %s %d:\n  SdifFile: %s", gSdifErrorLevel[entry.Level], code,
                  file ? (file->Name ? file->Name : "") : "(no sdiffile)");
    if (file)
    {
        // If the live offset cannot be had, as on a pipe, the value last kept in CachedPos is
        // printed.
        if (file->Stream)
        {
            const off_t at = ftello(file->Stream);
            if (at >= 0)
                file->CachedPos = at;
        }
        const auto at = static_cast<unsigned long long>(file->CachedPos);
        // Position zero is left out. Byte 400 prints as 400, 0x0190 and 0000620: decimal,
        // hexadecimal and octal.
        if (at != 0)
            std::snprintf(position, sizeof position, " (byte:%6llu=0x%04llx=0%06llo)", at, at, at);
        if (file->TextFile)
            std::snprintf(textFile, sizeof textFile, ", TextFile: %s\n",
                          file->TextFileName ? file->TextFileName : "");
        else
            std::snprintf(textFile, sizeof textFile, "\n");
        if (const SdifFrameHeaderSt* h = file->CurrFramH)
            std::snprintf(frame, sizeof frame, "  FramH : %s   Size: 0x%04x   NbMatrix: %u   NumID: %u   Time: %g\n",
                          SdifSignatureToString(h->Signature), h->Size, h->NbMatrix, h->NumID, h->Time);
        if (const SdifMatrixHeaderSt* h = file->CurrMtrxH; h && h->Signature != 0)
            std::snprintf(matrix, sizeof matrix, "  MtrxH :   %s   DataWidth: %04x   Rows: %d   Columns: %d\n",
                          SdifSignatureToString(h->Signature), h->DataType, static_cast<int>(h->NbRow),
                          static_cast<int>(h->NbCol));
    }
    // These two formats begin with an integer, so the mode has to precede the text; the general
    // branch would pass a pointer where an int is expected. Without a file the mode shows as -1.
    if (code == eSdifBadMode || code == eSdifBadStdFile)
        std::snprintf(message, sizeof message, entry.Format, file ? file->Mode : -1, text);
    else if (entry.Code == eSdifWarningUnknown || entry.Code == eSdifNoError)
        std::snprintf(message, sizeof message, "%s", entry.Format);
    else
        std::snprintf(message, sizeof message, entry.Format, text);

    if (size > 0)
        std::snprintf(buffer, size, "%s%s%s%s%s--> %s\n", head, position, textFile, frame, matrix, message);
    return buffer;
}
#pragma GCC diagnostic pop

// Returns the new count for the code's level, or 0 without a file. Counting and storing come
// before the hooks, so a hook that queries the file already sees this report. Control returns even
// after a fatal code if the exit hook is null or returns, so callers need their own failure path.
uint32_t SdifFError(SdifFileSt* file, int code, const char* text, const char* sourceUnit, int sourceLine)
{
    const SdifErrorEntrySt& entry = entryOf(code);
    uint32_t count = 0;
    SdifErrorSt* last = nullptr;
    if (file)
    {
        if (file->Errors)
        {
            // The insertion raises the counter itself; the branch without a list has to do it
            // directly.
            count = SdifInsertTailError(file->Errors, file->ErrorCounts, code, text);
            // The list still owns this record and may free it on a later report once it is full,
            // so a hook should not keep the pointer.
            last = SdifLastError(file->Errors);
        }
        else
            count = ++file->ErrorCounts[entry.Level];
    }

    char message[4096];
    SdifFsPrintError(message, sizeof message, file, code, text, sourceUnit, sourceLine);

    switch (entry.Level)
    {
    case eSdifWarning:
        if (SdifExceptionFuncT hook = gSdifWarningFunc.load())
            hook(code, entry.Level, message, file, last, sourceUnit, sourceLine);
        break;
    case eSdifFatal:
    case eSdifError:
        if (SdifExceptionFuncT hook = gSdifErrorFunc.load())
            hook(code, entry.Level, message, file, last, sourceUnit, sourceLine);
        // The error hook has run by now, so the message is out before the process ends.
        if (entry.Level == eSdifFatal)
            if (SdifExitFuncT exitHook = gSdifExitFunc.load())
                exitHook();
        break;
    default:
        writeMessage(message);
        break;
    }
    return count;
}

// Text beyond 2047 characters is cut. The local buffer can go away afterwards because a stored
// record holds its own duplicate.
uint32_t SdifFErrorF(SdifFileSt* file, int code, const char* sourceUnit, int sourceLine, const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return SdifFError(file, code, text, sourceUnit, sourceLine);
}

SdifErrorSt* SdifCreateError(int code, int level, const char* text)
{
    auto* error = static_cast<SdifErrorSt*>(SdifMalloc(sizeof(SdifErrorSt)));
    if (!error)
    {
        // Reported without a file on purpose: with one, SdifFError would try to store a record and
        // come back here while memory is still short.
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "Error allocation");
        return nullptr;
    }
    error->Code = code;
    error->Level = level;
    error->Text = text ? SdifStrDup(text) : nullptr;
    return error;
}

// Frees the record with its text. Null is a fatal report here, which is why killErrorEntry filters
// it out first.
void SdifKillError(SdifErrorSt* error)
{
    if (!error)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "Error free");
        return;
    }
    SdifFree(error->Text);
    SdifFree(error);
}

// The list receives killErrorEntry to dispose of its records. File is a back reference that
// SdifKillErrorL leaves alone.
SdifErrorLSt* SdifCreateErrorL(SdifFileSt* file)
{
    auto* errorL = static_cast<SdifErrorLSt*>(SdifMalloc(sizeof(SdifErrorLSt)));
    if (!errorL)
    {
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "ErrorL allocation");
        return nullptr;
    }
    errorL->ErrorList = SdifCreateList(killErrorEntry);
    if (!errorL->ErrorList)
    {
        // Freed before the report, since a fatal report may not return.
        SdifFree(errorL);
        SDIF_ERROR(nullptr, eSdifAllocationFailed, "ErrorL allocation");
        return nullptr;
    }
    errorL->File = file;
    return errorL;
}

void SdifKillErrorL(SdifErrorLSt* errorL)
{
    if (!errorL)
    {
        SDIF_ERROR(nullptr, eSdifFreeNull, "ErrorL free");
        return;
    }
    SdifKillList(errorL->ErrorList);
    SdifFree(errorL);
}

// Counts first, so the number is right even when the record cannot be made. With a limit of 1000
// the test lets the list grow to 1001 elements: 1000 that stay, and a last one that later reports
// overwrite. The counts array needs kSdifErrorLevelCount slots.
uint32_t SdifInsertTailError(SdifErrorLSt* errorL, uint32_t* counts, int code, const char* text)
{
    const SdifErrorEntrySt& entry = entryOf(code);
    const uint32_t count = ++counts[entry.Level];
    SdifErrorSt* error = SdifCreateError(code, entry.Level, text);
    SdifListSt* list = errorL->ErrorList;
    if (list->Count <= kSdifMaxKeptErrors)
    {
        // A record the list did not take has no other owner, so it is freed here.
        if (!SdifListPutTail(list, error) && error)
            SdifKillError(error);
    }
    else
    {
        // Beyond the kept reports only the newest one is held.
        killErrorEntry(list->Last->Data);
        // This may store null when SdifCreateError failed; readers of the tail have to allow for
        // it.
        list->Last->Data = error;
    }
    return count;
}

SdifErrorSt* SdifLastError(const SdifErrorLSt* errorL)
{
    if (!errorL || !errorL->ErrorList)
        return nullptr;
    return static_cast<SdifErrorSt*>(SdifListGetTail(errorL->ErrorList));
}

// An empty list gives eSdifNoError, which is 1 and not 0, so the result cannot be tested as a
// truth value.
int SdifLastErrorTag(const SdifErrorLSt* errorL)
{
    const SdifErrorSt* error = SdifLastError(errorL);
    return error ? error->Code : eSdifNoError;
}

SdifErrorSt* SdifFLastError(const SdifFileSt* file)
{
    return SdifLastError(file->Errors);
}

int SdifFLastErrorTag(const SdifFileSt* file)
{
    return SdifLastErrorTag(file->Errors);
}

// Lower levels are graver, so eSdifWarning (2) sums fatal errors, errors and warnings. The
// counters are used rather than the list, which drops reports once full. A level outside 0 to 4
// gives 0.
uint32_t SdifFNumErrors(const SdifFileSt* file, int upToLevel)
{
    if (upToLevel < 0 || upToLevel >= kSdifErrorLevelCount)
        return 0;
    uint32_t sum = 0;
    for (int level = 0; level <= upToLevel; ++level)
        sum += file->ErrorCounts[level];
    return sum;
}
