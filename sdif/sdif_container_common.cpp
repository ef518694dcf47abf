#include "sdif/sdif_container_internal.h"

#include "trackdata/core/vost_memory.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
thread_local uint64_t tVisits = 0;
thread_local uint64_t tStorageFloor = kVostSdifStorageFloor;
thread_local VostSdifExportNotesSt tExportNotes{};
}

VostSdifExportNotesSt vostSdifLastExportNotes()
{
    return tExportNotes;
}

void vostSdifKeepExportNotes(const VostSdifExportSt* data)
{
    tExportNotes.Count = data->MessageCount;
    std::memcpy(tExportNotes.Last, data->LastMessage, sizeof tExportNotes.Last);
}

uint64_t vostSdifVisits()
{
    return tVisits;
}

void vostSdifVisit(uint64_t count)
{
    tVisits += count;
}

void vostSdifStart()
{
    // Before start-up: a report while the types file loads must neither end
    // the process nor reach another user's hook.
    SdifSetExitFunc(nullptr);
    SdifSetErrorFunc(vostSdifErrorHandler);
    SdifSetWarningFunc(vostSdifErrorHandler);
    SdifGenInitCond(nullptr);
}

void vostSdifNote(char* lastMessage, int* count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(lastMessage, kVostSdifMessageSize, format, args);
    va_end(args);
    ++*count;
}

std::string vostSdifMessageLine(const char* message)
{
    // The library's reports end with "--> " and what went wrong, after lines
    // of where it was.
    std::string text = message != nullptr ? message : "";
    const size_t arrow = text.rfind("--> ");
    if (arrow != std::string::npos)
        text.erase(0, arrow + 4);
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

void vostSdifRefuse(vostSdifImportData* data, const char* format, ...)
{
    if (!data->Refusal.empty())
        return;
    char text[kVostSdifMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    data->Refusal = text;
}

void vostSdifRefuseTooBig(vostSdifImportData* data)
{
    data->ErrorCode = -7;
    vostSdifRefuse(data, "it would hold more than the %llu bytes a file of its size may",
                   static_cast<unsigned long long>(data->StorageBudget));
}

namespace
{
// Where the container's lines are said: the library's error stream.
FILE* saidStream()
{
    FILE* stream = SdifStdErr.load();
    return stream != nullptr ? stream : stderr;
}
} // namespace

void vostSdifSayRefused(const vostSdifImportData* data, const char* path)
{
    // One call, so the line is whole however long the path, and one line among other
    // threads'; the refusal is one line already (vostSdifRefuse).
    std::fprintf(saidStream(), "%s error: reading %s: %s: nothing was changed\n",
                 data->IsContainerFile ? "Vost container" : "Vost SDIF", path != nullptr ? path : "",
                 data->Refusal.empty() ? "the file could not be read" : data->Refusal.c_str());
}

void vostSdifSayNotWritten(bool containerFile, const char* path, const char* format, ...)
{
    FILE* stream = saidStream();
    // In parts, without memory of its own (nothing thrown, where nothing
    // catches it), whole however long the path, and one line among other
    // threads' lines: the stream is held while it is written.
    flockfile(stream);
    std::fprintf(stream, "%s error: writing %s: ", containerFile ? "Vost container" : "Vost SDIF",
                 path != nullptr ? path : "");
    va_list args;
    va_start(args, format);
    std::vfprintf(stream, format, args);
    va_end(args);
    std::fputs(": no file was written\n", stream);
    funlockfile(stream);
}

void vostSdifErrorHandler(int code, int level, const char* message, SdifFileSt* file, SdifErrorSt*, const char*,
                          int)
{
    if (level == eSdifWarning || level > eSdifWarning || file == nullptr || message == nullptr)
        return;
    auto* head = static_cast<VostSdifRecordHeadSt*>(SdifFGetUserData(file, 0));
    if (head == nullptr || head->Tag != kVostSdifRecordTag)
        return;
    if (head->Kind == VostSdifImportRecord)
    {
        // Something undefined (a type the file does not declare) is no error.
        if (code == eSdifUnDefined)
            return;
        auto* data = reinterpret_cast<vostSdifImportData*>(head);
        data->State = 1;
        data->Failed = 1;
        // A block the import's bound refused is what the library reports
        // here (an allocation it could not make): the import is refused for
        // its bound, not short of memory.
        if (data->LibraryBound != nullptr && data->LibraryBound->Refused)
            vostSdifRefuseTooBig(data);
        vostSdifRefuse(data, "%s", vostSdifMessageLine(message).c_str());
        vostSdifNote(data->LastMessage, &data->MessageCount, "%s %s: %s",
                     data->IsContainerFile ? "Vost container" : "Vost SDIF", "error", message);
    }
    else if (head->Kind == VostSdifExportRecord)
    {
        auto* data = reinterpret_cast<VostSdifExportSt*>(head);
        data->State = 1;
        vostSdifNote(data->LastMessage, &data->MessageCount, "%s %s: %s",
                     data->IsContainerFile ? "Vost container" : "Vost SDIF", "error", message);
    }
}

void vostSdifOutOfMemory(vostSdifImportData* data)
{
    data->OutOfMemory = 1;
    data->State = 1;
    if (data->ErrorCode == 0)
        data->ErrorCode = data->IsContainerFile ? -8 : -7;
}

bool vostSdifMemoryRanOut(vostSdifImportData* data)
{
    if (!data->OutOfMemory && (vostMem_failures() != data->MemoryFailures ||
                               (data->LibraryBound != nullptr && data->LibraryBound->Exhausted)))
        vostSdifOutOfMemory(data);
    return data->OutOfMemory != 0;
}

void vostSdifSayOutOfMemory(char* lastMessage, int* count, bool containerFile, bool writing, const char* path)
{
    const char* const kind = containerFile ? "Vost container" : "Vost SDIF";
    const char* const doing = writing ? "writing" : "reading";
    const char* const left = writing ? "no file was written" : "nothing was changed";
    if (path == nullptr)
        path = "";
    vostSdifNote(lastMessage, count, "%s error: out of memory %s %s: %s", kind, doing, path, left);
    // The line said is whole however long the path; the note above keeps what fits.
    std::fprintf(saidStream(), "%s error: out of memory %s %s: %s\n", kind, doing, path, left);
}

VostSdifMemoryWatch::VostSdifMemoryWatch()
    : bound{&none, &budget, 0, 0, {}, 0}, before(SdifSetHeldBound(&bound)), failures(vostMem_failures())
{
}

VostSdifMemoryWatch::~VostSdifMemoryWatch()
{
    SdifSetHeldBound(before);
}

bool VostSdifMemoryWatch::ranOut() const
{
    return bound.Exhausted != 0 || vostMem_failures() != failures;
}

void vostSdifImportData_init(vostSdifImportData* data, VostContainerSt* container, int buffer, int trackIndex,
                             const char* path, int isContainerFile, int append)
{
    data->Head = VostSdifRecordHeadSt{kVostSdifRecordTag, VostSdifImportRecord};
    data->State = 0;
    data->IsContainerFile = isContainerFile;
    data->Path = path;
    data->OpenFile = nullptr;
    const char* slash = path != nullptr ? std::strrchr(path, '/') : nullptr;
    data->FileBaseName = vostSymId(slash != nullptr ? slash + 1 : (path != nullptr ? path : ""));
    data->Container = container;
    data->BufferIndex = buffer;
    data->TrackIndex = trackIndex;
    data->NamePrefix = nullptr;
    data->Append = append;
    data->DestinationTrack = nullptr;
    data->ColumnSignature = 0;
    data->TimeOffset = 0.0;
    data->SelectionText = "";
    data->DataTrackCount = 0;
    data->TableTrackCount = 0;
    // Before the record's own tables: a failure making them counts too.
    data->MemoryFailures = vostMem_failures();
    data->Query = SdifCreateQueryTree(2048);
    vostHash_init(&data->MatrixNames, 2);
    vostHash_init(&data->TracksByKey, 2);
    vostHash_init(&data->SignaturesByKey, 2);
    data->ErrorCode = data->Query != nullptr ? 0 : -8;
    data->LastMessage[0] = '\0';
    data->MessageCount = 0;
    data->Failed = 0;
    data->OutOfMemory = 0;
    data->Opened = 0;
    data->StorageBudget = 0;
    data->StorageUsed = 0;
    data->LibraryBound = nullptr;
    data->RoomBudget = 0;
    data->RoomUsed = 0;
    data->CacheStream = 0;
    data->CacheFrame = 0;
    data->CacheMatrix = 0;
    data->CacheKey = nullptr;
    data->CacheTrack = nullptr;
    data->CacheValid = 0;
    data->CacheEmptyFrames = nullptr;
    data->MatrixInFrame = 0;
    data->EmptyFrameCount = 0.0;
    data->FrameElement = -1;
    data->Refusal.clear();
}

void vostSdifImportData_deinit(vostSdifImportData* data)
{
    SdifFreeQueryTree(data->Query);
    data->Query = nullptr;
    vostHash_deinit(&data->MatrixNames);
    vostHash_deinit(&data->TracksByKey);
    vostHash_deinit(&data->SignaturesByKey);
}

void vostSdifClampIndices(const VostContainerSt* container, int* buffer, int* trackIndex)
{
    if (*buffer >= container->numBuffers && container->numBuffers > 0)
        *buffer = container->numBuffers - 1;
    if (*buffer < 0)
        *trackIndex = -1;
    else if (*trackIndex >= container->numTracks && container->numTracks > 0)
        *trackIndex = container->numTracks - 1;
}

void vostSdifRange(int index, int count, int* first, int* end)
{
    if (index < 0)
    {
        *first = 0;
        *end = count;
    }
    else
    {
        *first = std::min(index, count - 1);
        *end = *first + 1;
    }
}

int vostSdifCheckHeader(const char* path, int64_t* fileSize)
{
    if (path == nullptr)
        return -3;
    // Only a regular file: the import opens it again and bounds what it holds by its
    // size, and opening a FIFO or reading a terminal would wait for ever.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -3;
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return -3;
    }
    *fileSize = static_cast<int64_t>(st.st_size);
    unsigned char head[16];
    size_t n = 0;
    while (n < sizeof head)
    {
        const ssize_t got = ::read(fd, head + n, sizeof head - n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        n += static_cast<size_t>(got);
    }
    ::close(fd);
    if (n < sizeof head)
        return -7;
    if (std::memcmp(head, "SDIF", 4) != 0 || head[8] != 0 || head[9] != 0 || head[10] != 0 || head[12] != 0 ||
        head[13] != 0 || head[14] != 0)
        return -4;
    return 0;
}

uint64_t vostSdifStorageBudget(int64_t fileSize)
{
    // Sixteen times the file's bytes: float values from narrower types, time
    // tags and row counts beside small matrices, rows up to the greatest of a
    // kind; and a mebibyte for what a small file costs in any case.
    const uint64_t size = fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0;
    const uint64_t fixed = uint64_t{1} << 20;
    const uint64_t relative = size > (UINT64_MAX - fixed) / 16 ? UINT64_MAX : fixed + 16 * size;
    // Partials whose row count varies from frame to frame give every element
    // the most rows: a small file may need far more than its size says.
    return std::max(relative, tStorageFloor);
}

uint64_t vostSdifStorageFloor()
{
    return tStorageFloor;
}

void vostSdifSetStorageFloor(int64_t bytes)
{
    tStorageFloor = bytes < 0 ? kVostSdifStorageFloor : static_cast<uint64_t>(bytes);
}

uint64_t vostSdifRoomBudget(int64_t fileSize)
{
    const uint64_t scaled = fileSize > 0 ? static_cast<uint64_t>(fileSize) * 16u : 0;
    return std::max(tStorageFloor, scaled);
}

bool vostSdifCharge(uint64_t* used, uint64_t budget, uint64_t bytes)
{
    if (bytes > budget - std::min(budget, *used))
        return false;
    *used += bytes;
    return true;
}

uint64_t vostSdifElementBytes(int rows, int cols, int nonNum, int timeTagged, int varRows)
{
    const uint64_t cells =
        static_cast<uint64_t>(std::max(rows, 0)) * static_cast<uint64_t>(std::max(cols, 0));
    uint64_t bytes = cells * sizeof(float);
    if (timeTagged)
        bytes += sizeof(double);
    if (varRows)
        bytes += sizeof(int);
    if (nonNum)
        bytes += sizeof(void*);
    return std::max<uint64_t>(bytes, 1);
}

uint64_t vostSdifTrackBytes(int64_t maxSize, int rows, int cols, int nonNum, int timeTagged, int varRows,
                            int minimumRoom)
{
    // The record, its information's buckets and four entries, each block with
    // the allocator's own 16 bytes: what a track costs however small.
    constexpr uint64_t record = sizeof(VostTrackSt) + 16 + 7 * sizeof(void*) + 16 + 4 * (sizeof(VostHashEntrySt) + 16);
    const bool anyVector = rows > 0 || cols > 0 || nonNum != 0 || timeTagged != 0;
    if (!anyVector)
        return record;
    const uint64_t n = static_cast<uint64_t>(std::max<int64_t>({maxSize, minimumRoom, 1}));
    const uint64_t perElement = vostSdifElementBytes(rows, cols, nonNum, timeTagged, varRows);
    if (n > (UINT64_MAX - record) / perElement)
        return UINT64_MAX;
    return record + n * perElement;
}

uint64_t vostSdifInternedBytes(const char* text)
{
    // The table's slots: up to four a name while the table grows.
    return SdifBlockBytes(std::strlen(text) + 1) + SdifBlockBytes(sizeof(VostHashEntrySt)) + 4 * sizeof(void*);
}

uint64_t vostSdifKindAllowance()
{
    return kVostSdifCountBytes + kVostSdifTreeBytes + vostSdifTrackBytes(0, 0, 0, 0, 0, 0, 1) + kVostSdifKindBytes +
           vostSdifInternedBytes("fifteen letters");
}

uint64_t vostSdifInfoBytes(const char* name, const char* value)
{
    // The entry with the information table's slots, as for an interned name.
    return SdifBlockBytes(sizeof(VostHashEntrySt)) + 4 * sizeof(void*) + vostSdifInternedBytes(name) +
           (value != nullptr ? vostSdifInternedBytes(value) : 0);
}

uint64_t vostSdifPairCopyBytes(const char* name)
{
    // Its bucket, name and value in the list (twice, as it grows), and a long
    // name's own block.
    const size_t length = std::strlen(name);
    return 2 * (sizeof(uint32_t) + sizeof(std::string) + sizeof(const char*)) +
           (length > 15 ? SdifBlockBytes(length + 1) : 0);
}

uint64_t vostSdifColumnNameBytes(const char* name)
{
    // The list's slot (twice, as it grows), the name interned, and in the set
    // of names taken a node, its slot and a long name's copy.
    const size_t length = std::strlen(name);
    return 2 * sizeof(void*) + vostSdifInternedBytes(name) +
           SdifBlockBytes(sizeof(void*) + sizeof(std::string) + sizeof(size_t)) + 2 * sizeof(void*) +
           (length > 15 ? SdifBlockBytes(length + 1) : 0);
}

uint64_t vostSdifColumnNamesBytes(const SdifMatrixTypeSt* type)
{
    uint64_t bytes = 0;
    for (; type != nullptr; type = type->Predefined)
        for (const SdifListNodeSt* node = type->OwnColumns != nullptr ? type->OwnColumns->First : nullptr;
             node != nullptr; node = node->Next)
            if (const auto* column = static_cast<const SdifColumnDefSt*>(node->Data))
                bytes += vostSdifColumnNameBytes(column->Name);
    return bytes;
}

uint64_t vostSdifEntryAllowance(SdifHeldEntryET entry)
{
    const char* name = "fifteen letters";
    uint64_t bytes = SdifHeldEntryBytes(entry);
    if (entry == eSdifHeldPair)
        bytes += vostSdifInfoBytes(name, name) + vostSdifPairCopyBytes(name);
    else if (entry == eSdifHeldColumn)
        bytes += vostSdifColumnNameBytes(name) + sizeof(const char*);
    return bytes;
}

bool vostSdifParseInt(const char* text, int* out)
{
    if (text == nullptr || *text == '\0')
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return false;
    *out = static_cast<int>(v);
    return true;
}

bool vostSdifParseDouble(const char* text, double* out)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0')
        return false;
    *out = v;
    return true;
}

bool vostSdifStartsWithReserved(const char* name)
{
    return std::strncmp(name, "SDIF.", 5) == 0 || std::strncmp(name, "Vost.", 5) == 0;
}

std::string vostSdifNameValueText(const char* text)
{
    // Tabs and line feeds are written as blanks: kept so from the start.
    std::string out = text != nullptr ? text : "";
    SdifStringToNV(out.data());
    return out;
}

std::string vostSdifEscapeName(const char* name)
{
    std::string out;
    for (const char* p = name; *p != '\0'; ++p)
        switch (*p)
        {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += *p;
        }
    return out;
}

bool vostSdifUnescapeName(const char* text, std::string* name)
{
    name->clear();
    for (const char* p = text; *p != '\0'; ++p)
    {
        if (*p != '\\')
        {
            *name += *p;
            continue;
        }
        ++p;
        if (*p == 't')
            *name += '\t';
        else if (*p == 'n')
            *name += '\n';
        else if (*p == '\\')
            *name += '\\';
        else
            return false;
    }
    return true;
}

VostValSt vostSdifTypedValue(const char* text)
{
    int i = 0;
    double d = 0.0;
    if (vostSdifParseInt(text, &i))
        return vostIntVal(i);
    if (vostSdifParseDouble(text, &d))
        return vostFloatVal(static_cast<float>(d));
    return vostSymbolVal(vostSymId(vostSdifNameValueText(text).c_str()));
}

void copyNvtIntoTrackInfo(SdifNameValueTableSt* table, VostTrackSt* track)
{
    vostSdifForEachPair(table, [&](const char* key, const VostValSt& value) { vostTrack_setInfo(track, key, &value); });
}

bool vostSdifSignatureUsable(SdifSignature signature)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = static_cast<unsigned char>(signature >> shift);
        if (c <= ' ' || c >= 0x7F || SdifIsAReservedChar(static_cast<char>(c)))
            return false;
    }
    return true;
}

bool vostSdifDataFrameSignature(SdifSignature signature)
{
    static const SdifSignature chunks[] = {SdifStringToSignature("1NVT"), SdifStringToSignature("1TYP"),
                                           SdifStringToSignature("1IDS")};
    return vostSdifSignatureUsable(signature) && std::find(std::begin(chunks), std::end(chunks), signature) ==
                                                     std::end(chunks);
}

std::string vostSdifSignatureText(SdifSignature signature)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = static_cast<unsigned char>(signature >> shift);
        char part[8];
        if (c > ' ' && c < 0x7F)
            std::snprintf(part, sizeof part, "%c", c);
        else
            std::snprintf(part, sizeof part, "\\x%02X", c);
        text += part;
    }
    return text;
}

VostValSt vostSdifStreamIdVal(uint32_t stream)
{
    if (stream <= static_cast<uint32_t>(INT_MAX))
        return vostIntVal(static_cast<int>(stream));
    return vostSymbolVal(vostSymId(std::to_string(stream).c_str()));
}

int64_t vostSdifTrackStream(const VostTrackSt* track)
{
    const char* key = vostSymId("SDIF.StreamId");
    int value = 0;
    if (vostTrack_getInfoInt(track, key, &value))
        return std::max(value, -1);
    const char* text = nullptr;
    if (!vostTrack_getInfoSymbol(track, key, &text) || text == nullptr || *text < '0' || *text > '9')
        return -1;
    errno = 0;
    char* end = nullptr;
    const unsigned long long stream = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || stream > UINT32_MAX)
        return -1;
    return static_cast<int64_t>(stream);
}

const SdifSignature kVostSdifExactTime = SdifStringToSignature("XTIM");
const SdifSignature kVostSdifElementTimes = SdifStringToSignature("XETM");

namespace
{
// Steps of a double the frame clock takes at most: a time's seconds x 1000
// move past or back under a given time within a few.
constexpr int kClockSteps = 64;

// The least seconds from s on whose ms are later than `than` and finite; s
// when none is near (at the greatest double no later ms is finite).
double secondsLaterThan(double s, double than)
{
    double t = s;
    for (int step = 0; step < kClockSteps; ++step, t = std::nextafter(t, HUGE_VAL))
        if (t * 1000.0 > than && std::isfinite(t * 1000.0))
            return t;
    return s;
}

// The greatest seconds from s down whose ms are not later than `limit`; s
// when none is near.
double secondsNotLaterThan(double s, double limit)
{
    double t = s;
    for (int step = 0; step < kClockSteps; ++step, t = std::nextafter(t, -HUGE_VAL))
        if (t * 1000.0 <= limit)
            return t;
    return s;
}
} // namespace

VostSdifFrameClock::VostSdifFrameClock(const VostTrackSt* of)
    : track(of), period(1000.0 / of->sampleRate)
{
}

double VostSdifFrameClock::next(int e)
{
    const double time = vostTrack_getTime(track, e);
    double s = time / 1000.0;
    // Near the greatest double a time's seconds may give back more ms than
    // a double holds: the seconds below, whose ms are finite.
    if (std::isfinite(time) && !std::isfinite(s * 1000.0))
        s = secondsNotLaterThan(s, DBL_MAX);
    const char* label = track->nonNumType == VostNonNumLabel ? vostTrack_getNonNumericSymbol(track, e) : nullptr;
    const bool labelled = label != nullptr && label[0] != '\0';
    if (track->timeTags != nullptr)
    {
        // A frame without a matrix.
        if (track->mxData == nullptr && !labelled && e > 0 && !(s * 1000.0 > read))
            s = secondsLaterThan(std::max(s, read / 1000.0), read);
        if (track->mxData == nullptr)
        {
            // Elements of the same time after it may take frames without a
            // matrix, each later still: where no later ms are finite (within
            // a few hundred steps of a double below the greatest), this one's
            // frame goes down as far as they need.
            int run = 0;
            while (!std::isfinite(s * 1000.0 * (1.0 + 1e-13)) && run < kClockSteps && e + run + 1 < track->size &&
                   track->timeTags[e + run + 1] == time)
                ++run;
            double up = s;
            for (; run > 0; --run)
            {
                const double later = secondsLaterThan(up, up * 1000.0);
                if (!(later * 1000.0 > up * 1000.0))
                    break;
                up = later;
            }
            for (; run > 0; --run)
            {
                const double down = secondsNotLaterThan(s, std::nextafter(s * 1000.0, -HUGE_VAL));
                if (!(down * 1000.0 < s * 1000.0) || (e > 0 && !(down * 1000.0 > read)))
                    break;
                s = down;
            }
        }
        wasTaken = e == 0 || track->mxData != nullptr || labelled || s * 1000.0 > read;
        read = e == 0 ? s * 1000.0 : std::max(read, s * 1000.0);
    }
    else if (e == 0)
        // The first frame's time is the reader's sample offset.
        offset = s * 1000.0;
    else if (track->mxData != nullptr && labelled)
    {
        // The label matrix after the values.
        const double limit = e * period + offset;
        if (s * 1000.0 > limit)
            s = secondsNotLaterThan(std::min(s, limit / 1000.0), limit);
    }
    return s;
}

std::string vostSdifNumberText(double value)
{
    char text[40];
    for (int precision = 1; precision <= 17; ++precision)
    {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value || std::isnan(value))
            break;
    }
    return text;
}

std::string vostSdifTimesRefusal(const VostTrackSt* track, int count, bool containerFile)
{
    // The reader takes the elements in order, at the times their frames give:
    // the SDIF import every track's (it makes every track time-tagged, and
    // moves a time that goes back and every later one), the container file's
    // a time-tagged track's until the exact times come (one without takes
    // its times from its sample rate).
    const bool byFrames = !containerFile || track->timeTags != nullptr;
    VostSdifFrameClock clock(track);
    double least = 0.0, most = 0.0, leastRead = 0.0, mostRead = 0.0, previous = 0.0;
    // Each time in the figures that read back as it: in six figures a time
    // could be said to go back from itself.
    const auto ms = [](double t) { return vostSdifNumberText(t) + " ms"; };
    for (int e = 0; e < count; ++e)
    {
        const double time = vostTrack_getTime(track, e);
        const double seconds = containerFile ? clock.next(e) : time / 1000.0;
        const double read = containerFile && track->timeTags != nullptr ? clock.readBack() : seconds * 1000.0;
        if (!std::isfinite(time) || !std::isfinite(read))
        {
            return "has an element at " + ms(time) + ", a time no track can hold";
        }
        if (byFrames && e > 0 && time < previous)
        {
            return "has an element at " + ms(time) + " after one at " + ms(previous) + ": its times go back";
        }
        if (containerFile && !clock.taken())
        {
            return "has more elements at " + ms(time) + " than frames so near the greatest double can keep apart";
        }
        previous = time;
        least = e == 0 ? time : std::min(least, time);
        most = e == 0 ? time : std::max(most, time);
        leastRead = e == 0 ? read : std::min(leastRead, read);
        mostRead = e == 0 ? read : std::max(mostRead, read);
        if (byFrames && (!std::isfinite(most - least) || !std::isfinite(mostRead - leastRead)))
        {
            return "spans " + vostSdifNumberText(least) + " to " + ms(most) + ", more than a track can hold";
        }
    }
    return "";
}

bool vostSdifMsWrittenAs(double ms, double seconds)
{
    return ms / 1000.0 == seconds;
}

bool vostSdifTimeFits(const VostTrackSt* track, double time)
{
    if (!std::isfinite(time))
        return false;
    const double first = track->timeTags != nullptr && track->size > 0 ? track->timeTags[0] : time;
    return std::isfinite(time - first);
}

int vostSdifOpenFile(SdifFileSt* file, vostSdifImportData* data)
{
    const int previous = data->State;
    data->State = 4;
    data->Opened = 1;
    data->OpenFile = file;
    if (SdifFGetUserData(file, 0) == nullptr)
        SdifFAddUserData(file, data);
    return previous;
}

bool vostSdifBeginExport(VostSdifOutputSt* out, VostSdifExportSt* data, const char* path, int isContainerFile)
{
    vostSdifStart();
    out->Path = path;
    out->ContainerFile = isContainerFile != 0;
    if (!vostSdifOpenOutput(out, path))
        return false;
    vostSdifExport_init(data, isContainerFile);
    data->OpenFile = out->File;
    out->File->TextFile = stdout;
    SdifFAddUserData(out->File, data);
    return true;
}

// "unnamed" and "unnamed_<n>" are what the writers put for a missing name.
bool vostSdifIsUnnamed(const char* name)
{
    if (name == nullptr || *name == '\0')
        return true;
    if (std::strncmp(name, "unnamed", 7) != 0)
        return false;
    if (name[7] == '\0')
        return true;
    if (name[7] != '_' || name[8] == '\0')
        return false;
    for (const char* p = name + 8; *p != '\0'; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

std::vector<const char*> vostSdifColumnNamesOf(const SdifMatrixTypeSt* type)
{
    // The predefined type's columns come first; one walk of each list.
    std::vector<const char*> names =
        type->Predefined != nullptr ? vostSdifColumnNamesOf(type->Predefined) : std::vector<const char*>{};
    // Kept as the export writes them, so that they read back the same.
    VostSdifNameSet writable;
    for (const char* name : names)
        if (name != nullptr)
            writable.take(name);
    for (const SdifListNodeSt* node = type->OwnColumns != nullptr ? type->OwnColumns->First : nullptr; node != nullptr;
         node = node->Next)
    {
        const auto* column = static_cast<const SdifColumnDefSt*>(node->Data);
        if (column != nullptr)
            names.push_back(vostSdifIsUnnamed(column->Name) ? nullptr
                                                            : vostSymId(writable.take(column->Name).c_str()));
    }
    return names;
}

bool vostSdifSetColumnNames(VostContainerSt* container, int trackIndex, const std::vector<const char*>& names)
{
    // Only unnamed columns: the index keeps no names.
    if (std::all_of(names.begin(), names.end(), [](const char* n) { return n == nullptr; }))
        return true;
    if (vostContainer_setTrackNumMxColNames(container, trackIndex, static_cast<int>(names.size())) == 0)
        return false;
    for (size_t c = 0; c < names.size(); ++c)
        vostContainer_setTrackMxColName(container, trackIndex, static_cast<int>(c), names[c]);
    return true;
}

std::string vostSdifWritableName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return "unnamed";
    std::string base;
    for (const char* p = name; *p != '\0'; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool bad = c <= ' ' || c == 0x7F || std::strchr(",;{}:[]", c) != nullptr;
        base.push_back(bad ? '_' : static_cast<char>(c));
    }
    return base;
}

std::string VostSdifNameSet::take(const char* name)
{
    const std::string base = vostSdifWritableName(name);
    std::string out = base;
    if (used.count(out) != 0)
    {
        int& k = next.emplace(base, 2).first->second;
        do
            out = base + "_" + std::to_string(k++);
        while (used.count(out) != 0);
    }
    used.insert(out);
    return out;
}

namespace
{
// Why the file writer refused the target or failed, when it says.
void sayWriterFailure(const VostSdifOutputSt* out)
{
    if (out->Writer.why().empty())
        return;
    std::fprintf(saidStream(), "%s error: cannot write %s: %s\n",
                 out->ContainerFile ? "Vost container" : "Vost SDIF", out->Path != nullptr ? out->Path : "",
                 out->Writer.why().c_str());
}
} // namespace

bool vostSdifOpenOutput(VostSdifOutputSt* out, const char* path)
{
    out->File = nullptr;
    FILE* stream = out->Writer.open(path) ? out->Writer.stream() : nullptr;
    if (stream == nullptr)
    {
        sayWriterFailure(out);
        return false;
    }
    out->File = SdifFCreateOnStream(stream, path, eSdifWriteFile);
    if (out->File == nullptr)
    {
        out->Writer.abandon();
        return false;
    }
    return true;
}

bool vostSdifCloseOutput(VostSdifOutputSt* out, bool success)
{
    if (out->File == nullptr)
        return false;
    FILE* stream = out->File->Stream;
    if (stream != nullptr && (std::fflush(stream) != 0 || std::ferror(stream) != 0))
        success = false;
    // The writer's stream stays open: the writer closes it.
    SdifFKillOnStream(out->File);
    out->File = nullptr;
    if (!success)
    {
        out->Writer.abandon();
        sayWriterFailure(out);
        return false;
    }
    if (out->Writer.commit())
        return true;
    sayWriterFailure(out);
    return false;
}
