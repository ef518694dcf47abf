#pragma once

// Shared between the SDIF import, the SDIF export and the container file.

#include "sdif/sdif.h"
#include "sdif/sdif_container.h"
#include "sdif/sdif_internal.h"
#include "filewriter/file_writer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Hooks are process-wide while user data is per file: every record attached
// as user data slot 0 starts with this head, so one hook can tell them apart
// (and ignore files of other users).
constexpr uint32_t kVostSdifRecordTag = 0x56534446u;
enum VostSdifRecordKindE : int
{
    VostSdifImportRecord = 1,
    VostSdifExportRecord = 2
};
struct VostSdifRecordHeadSt
{
    uint32_t Tag;
    int Kind;
};

constexpr int kVostSdifMessageSize = 1024;

// The signature of the matrix that holds an element's label.
inline const SdifSignature k1LAB = SdifStringToSignature("1LAB");

struct vostSdifImportData
{
    VostSdifRecordHeadSt Head;
    int State;
    int IsContainerFile;
    const char* Path;
    SdifFileSt* OpenFile;
    const char* FileBaseName;
    VostContainerSt* Container;
    int BufferIndex;
    int TrackIndex;
    const char* NamePrefix;
    int Append;
    VostTrackSt* DestinationTrack;
    SdifSignature ColumnSignature;
    double TimeOffset;
    const char* SelectionText;
    int DataTrackCount;
    int TableTrackCount;
    SdifQueryTreeSt* Query;
    VostHashSt MatrixNames;
    VostHashSt TracksByKey;
    VostHashSt SignaturesByKey;
    int ErrorCode;
    char LastMessage[kVostSdifMessageSize];
    int MessageCount;

    // An error report arrived (the pass is void).
    int Failed;
    // Memory the system did not give (or a test failed) stopped the read:
    // the answer is a failure, said in one line.
    int OutOfMemory;
    // The track-data library's failed allocations of this thread when the
    // read began (vostMem_failures).
    unsigned long MemoryFailures;
    // The open callback ran in the current pass.
    int Opened;
    // What the elements read may hold, which follows the file, and what
    // they hold so far.
    uint64_t StorageBudget;
    uint64_t StorageUsed;
    // The bound on what the library holds while a pass of the SDIF import
    // reads (null between passes).
    SdifHeldBoundSt* LibraryBound;
    // Room a container file's tables reserve (not filled unless elements
    // come), and what was reserved so far.
    uint64_t RoomBudget;
    uint64_t RoomUsed;
    // Tracks made from name-value tables, with their names, added on success.
    std::vector<VostTrackSt*> TableTracks;
    std::vector<const char*> TableNames;
    // Every data track made (released when the import fails).
    std::vector<VostTrackSt*> CreatedTracks;
    // Column names of the file's matrix types (null: unnamed), kept as the
    // counting pass meets their kinds (the container file: at close).
    std::map<SdifSignature, std::vector<const char*>> ColumnNames;
    // Kinds seen: (stream, frame, matrix) to key and track, so that no key
    // text is made per matrix; for a kind of frames without matrices, how
    // many the counting pass met.
    struct KindSeen
    {
        const char* Key;
        VostTrackSt* Track;
        double EmptyFrames;
    };
    std::map<std::tuple<uint32_t, SdifSignature, SdifSignature>, KindSeen> Kinds;
    // The counting pass: the count of the kind of frames without matrices
    // last met.
    double* CacheEmptyFrames;
    // Last kind seen: its key and track.
    uint32_t CacheStream;
    SdifSignature CacheFrame;
    SdifSignature CacheMatrix;
    const char* CacheKey;
    VostTrackSt* CacheTrack;
    int CacheValid;
    int MatrixInFrame;
    // The SDIF import's counting pass: the selected frames without matrices.
    double EmptyFrameCount;
    // The container file: the element the current frame's matrices go into
    // (-1 until one is appended).
    int FrameElement;
    // The container file: each cell's size as its table gives it (-1 for a
    // cell without a table, -2 once a frame of its exact times was met), by
    // buffer x tracks + track.
    std::vector<int> TableSizes;
    // Why the read was refused, for the one line that says so (the first
    // reason met; empty while none).
    std::string Refusal;
};

// What the last export of this thread recorded (its record's message count
// and last message), for tests: the record goes with the call.
struct VostSdifExportNotesSt
{
    int Count;
    char Last[kVostSdifMessageSize];
};
VostSdifExportNotesSt vostSdifLastExportNotes();

// Query nodes, table entries, tracks, stream entries and members this
// thread's imports and exports have visited so far: what reading into tracks
// and writing from them cost beside the reading and writing, for tests.
uint64_t vostSdifVisits();
void vostSdifVisit(uint64_t count = 1);

// Installs the null exit hook and our hook, then starts the library.
void vostSdifStart();
void vostSdifErrorHandler(int code, int level, const char* message, SdifFileSt* file, SdifErrorSt* lastError,
                          const char* sourceUnit, int sourceLine);

// Memory the system did not give: the read stops (the answer -7, for the
// container file -8), and nothing more is read or made.
void vostSdifOutOfMemory(vostSdifImportData* data);
// Whether memory ran out since the read began: a block the library or the
// track-data library was not given, or an exception caught. Marks it.
bool vostSdifMemoryRanOut(vostSdifImportData* data);
// The one line that says why a read or a write failed for memory, on the
// library's error stream; also kept as the record's last message.
void vostSdifSayOutOfMemory(char* lastMessage, int* count, bool containerFile, bool writing, const char* path);

// Watches, while it lives, for memory the system does not give to this
// thread: blocks of the library (whose readers then stop, and whose notices
// that follow are not printed), of the track-data library, and what a caller
// caught. For the writers and the container file's reader, whose data the
// import's bound does not hold.
class VostSdifMemoryWatch
{
public:
    VostSdifMemoryWatch();
    ~VostSdifMemoryWatch();
    VostSdifMemoryWatch(const VostSdifMemoryWatch&) = delete;
    VostSdifMemoryWatch& operator=(const VostSdifMemoryWatch&) = delete;
    bool ranOut() const;
    void exhausted() { bound.Exhausted = 1; }

private:
    uint64_t none = 0;
    uint64_t budget = UINT64_MAX;
    SdifHeldBoundSt bound;
    SdifHeldBoundSt* before;
    unsigned long failures;
};

// A reader's callback run so that no exception crosses the library: one
// (memory the system did not give) stops the read with `Stop`.
template <int (*Body)(SdifFileSt*, void*), int Stop> int vostSdifGuarded(SdifFileSt* file, void* user)
{
    try
    {
        return Body(file, user);
    }
    catch (...)
    {
        vostSdifOutOfMemory(static_cast<vostSdifImportData*>(user));
        return Stop;
    }
}
template <int (*Body)(SdifFileSt*, int, void*), int Stop>
int vostSdifGuarded(SdifFileSt* file, int index, void* user)
{
    try
    {
        return Body(file, index, user);
    }
    catch (...)
    {
        vostSdifOutOfMemory(static_cast<vostSdifImportData*>(user));
        return Stop;
    }
}

// A message of the library as one line: what went wrong, without where.
std::string vostSdifMessageLine(const char* message);
// The first reason a read is refused, kept for the line that says it.
void vostSdifRefuse(vostSdifImportData* data, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The SDIF import refused (-7) as what it would hold passes its bound.
void vostSdifRefuseTooBig(vostSdifImportData* data);
// The one line that says why a read was refused ("<reader> error: reading
// <path>: <reason>: nothing was changed"), on the library's error stream.
void vostSdifSayRefused(const vostSdifImportData* data, const char* path);

// The one line that says why a writer refused to write ("<writer> error:
// writing <path>: <reason>: no file was written"), on the library's error
// stream.
void vostSdifSayNotWritten(bool containerFile, const char* path, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Adds a formatted message to a record's message text and count.
void vostSdifNote(char* lastMessage, int* count, const char* format, ...) __attribute__((format(printf, 3, 4)));

void vostSdifImportData_init(vostSdifImportData* data, VostContainerSt* container, int buffer, int trackIndex,
                             const char* path, int isContainerFile, int append);
void vostSdifImportData_deinit(vostSdifImportData* data);

// The range a writer covers: all for a negative index, else that one (the
// last when beyond).
void vostSdifRange(int index, int count, int* first, int* end);
// Clamps the indices as both readers do (a negative buffer stays negative).
void vostSdifClampIndices(const VostContainerSt* container, int* buffer, int* trackIndex);
// 0, or -3 cannot open, -7 shorter than 16 bytes, -4 not SDIF. The size out.
int vostSdifCheckHeader(const char* path, int64_t* fileSize);
// What the data of a read may hold: 1 MiB + 16 x the file's size, and never
// less than the floor (vostSdifStorageFloor). The SDIF import adds an
// allowance for each kind of data and each name-value table it meets
// (vostSdifKindAllowance) and for each entry of the file's declarations the
// library keeps (vostSdifEntryAllowance).
uint64_t vostSdifStorageBudget(int64_t fileSize);
// What any read may hold, whatever the file's size: 256 MiB.
constexpr uint64_t kVostSdifStorageFloor = uint64_t{256} << 20;
uint64_t vostSdifStorageFloor();
// For tests of the bound relative to the file: the floor of this thread's
// reads, and of what its container file writes may reserve to read back
// (kVostSdifStorageFloor again for a negative value).
void vostSdifSetStorageFloor(int64_t bytes);
// What a container file's tables may reserve: 16 x the file's size, and
// never less than the floor (256 MiB).
uint64_t vostSdifRoomBudget(int64_t fileSize);
// Adds bytes to what is used, when the budget has them; false otherwise.
bool vostSdifCharge(uint64_t* used, uint64_t budget, uint64_t bytes);
// Bytes an element of a track of this kind holds.
uint64_t vostSdifElementBytes(int rows, int cols, int nonNum, int timeTagged, int varRows);
// Bytes a track of this kind holds at its maximum size: its record with a
// few entries of information, and its vectors (room for at least
// `minimumRoom` elements when it has any: 128 for vostTrack_createEmpty).
uint64_t vostSdifTrackBytes(int64_t maxSize, int rows, int cols, int nonNum, int timeTagged, int varRows,
                            int minimumRoom);
// What the SDIF import holds for a kind of data while it counts the file,
// beside the library's query tree: the kind's entry in the map of kinds and
// in the table of matrix names, its key interned, and the count walk's list
// of matrix nodes.
constexpr uint64_t kVostSdifCountBytes = 320;
// The query tree's share of a kind (a frame and a matrix node, their slots
// of the index, the room the tree grows into), which the library's bound
// charges as the tree grows.
constexpr uint64_t kVostSdifTreeBytes = 256;
// What a kind's track holds beside its record and elements once made and
// placed: its entries in the tables of tracks and signatures, the import's
// lists, its cells of the container, its name interned.
constexpr uint64_t kVostSdifKindBytes = 576;
// What each kind of data and each name-value table adds to the SDIF import's
// bound: all that the smallest track of it costs, with counting and placing
// it and its matrix's component name interned (when of up to 15 characters).
// The fixed part of every kind is thus paid for by its own allowance, and
// the file's 16 times its size is left for what the kinds hold.
uint64_t vostSdifKindAllowance();
// Bytes a name interned takes (vostSymId): its copy, its entry and slots of
// the process's table.
uint64_t vostSdifInternedBytes(const char* text);
// Bytes an entry of a track's information takes, its name and a text value
// interned.
uint64_t vostSdifInfoBytes(const char* name, const char* value);
// Bytes a pair of that name takes while the pairs are put in order
// (vostSdifForEachPair).
uint64_t vostSdifPairCopyBytes(const char* name);
// Bytes that keeping the column names of a matrix type takes (interned, in a
// list by number, made writable through a set of the names taken), and one
// column of that name.
uint64_t vostSdifColumnNamesBytes(const SdifMatrixTypeSt* type);
uint64_t vostSdifColumnNameBytes(const char* name);
// What each entry of that kind in the file's declarations adds to the SDIF
// import's bound: what the library holds of it (SdifHeldEntryBytes) and what
// the import makes of it, its names of up to 15 characters: a pair's entry
// of information and its copy while the pairs are put in order, a column's
// name kept for its type and in one track index. Longer names are paid from
// the file's share.
uint64_t vostSdifEntryAllowance(SdifHeldEntryET entry);

void copyNvtIntoTrackInfo(SdifNameValueTableSt* table, VostTrackSt* track);
// Calls fn(interned name, typed value) for each pair not named "SDIF." or
// "Vost.", the name as the export writes it.
template <typename Fn> void vostSdifForEachPair(const SdifNameValueTableSt* table, Fn fn);
// Four printable characters, none of them white space or reserved (",;{}:"):
// what the type text can carry and read back.
bool vostSdifSignatureUsable(SdifSignature signature);
// A data kind: usable, and not the signature of an ASCII chunk.
bool vostSdifDataFrameSignature(SdifSignature signature);
// A signature for messages: its characters, others as \xNN.
std::string vostSdifSignatureText(SdifSignature signature);
// The value of "SDIF.StreamId" for a stream: an int, or past the int range
// its decimal text (stream IDs are unsigned 32-bit).
VostValSt vostSdifStreamIdVal(uint32_t stream);
// The stream of a track's "SDIF.StreamId": 0 to 2^32 - 1, or -1 when absent
// (ints below -1 count as absent).
int64_t vostSdifTrackStream(const VostTrackSt* track);

// Element times are ms, frame times seconds: about one time in seventy does
// not come back from the seconds the writers put for it (ms / 1000, then
// x 1000), as two neighbouring times share its seconds.
// Whether a time in ms is the one a frame of these seconds was written for.
bool vostSdifMsWrittenAs(double ms, double seconds);
// The matrix of an element's exact time (one float8 in ms) that container
// files of an earlier writer put beside the element's other matrices where
// its time would not come back from the frame's seconds: still read.
extern const SdifSignature kVostSdifExactTime;
// The container file's exact element times: after all the data frames, one
// frame of this signature for each track whose element times the frames'
// seconds do not give back, holding one matrix of that signature, a row
// (element index, time in ms) of float8 for each such element. Its stream,
// 10000 x (buffers written + buffer position) + track position, is no
// track's: any other reader passes it by.
extern const SdifSignature kVostSdifElementTimes;

// The seconds the container file writes each element's frame at, such that
// a reader that knows only the frames takes every element: an element's
// time is its frame's seconds x 1000, never before the element before; a
// frame without a matrix makes an element of a time-tagged track only when
// later than that one; the matrices of a frame make one element only while
// their time is not later than the element's (a label after the values of
// a track without time tags, whose element times its sample rate gives).
// Where the frame of T / 1000 seconds would lose an element it is moved by
// the fewest steps of a double that keep it.
class VostSdifFrameClock
{
public:
    explicit VostSdifFrameClock(const VostTrackSt* track);
    // The seconds of element e's frame: elements in order, each once.
    double next(int e);
    // The time such a reader gives the element last passed to next(), on
    // a time-tagged track.
    double readBack() const { return read; }
    // Whether such a reader takes that element: not when its frame, without
    // a matrix, could not be made later than the element before (elements
    // of one time, more than a few, near the greatest double).
    bool taken() const { return wasTaken; }

private:
    const VostTrackSt* track;
    double read = -1.7976931348623157e308;
    bool wasTaken = true;
    double offset = 0.0;
    double period;
};

// Why the first `count` elements of a track cannot be written so that
// their reader takes them all back (the container file's, or the SDIF
// import's), or "" when they can: an element at a time no track can hold
// (not finite, NaN among them), times or their frames' seconds spanning
// more than the greatest double, times going back (for the container file
// on a time-tagged track), and for the container file an element its frames
// cannot keep apart from the one before for any reader. The writers refuse
// such a track rather than leave elements out or give them other times.
std::string vostSdifTimesRefusal(const VostTrackSt* track, int count, bool containerFile);
// The shortest text of a number that reads back as the same double ("1", "1.0000001").
std::string vostSdifNumberText(double value);

// Whether a track can take an element at this time (ms): the time is finite
// and so is the track's span with it (tags never go back within a track).
bool vostSdifTimeFits(const VostTrackSt* track, double time);
// What both open callbacks do first; the state before.
int vostSdifOpenFile(SdifFileSt* file, vostSdifImportData* data);
// A name or value text as the export writes it: tabs and line feeds as blanks.
std::string vostSdifNameValueText(const char* text);
// A name with tabs, line feeds and backslashes written as \t, \n and \\,
// and back; false for a text that is no such escape.
std::string vostSdifEscapeName(const char* name);
bool vostSdifUnescapeName(const char* text, std::string* name);
// The value of a name-value text as the track information types it.
VostValSt vostSdifTypedValue(const char* text);
// Whole text as an int or a double; false otherwise.
bool vostSdifParseInt(const char* text, int* out);
bool vostSdifParseDouble(const char* text, double* out);
bool vostSdifStartsWithReserved(const char* name);

// "unnamed" and "unnamed_<n>" are what the writers put for a missing name.
bool vostSdifIsUnnamed(const char* name);
// Column names of a file matrix type (null for "unnamed", "unnamed_2", ...).
std::vector<const char*> vostSdifColumnNamesOf(const SdifMatrixTypeSt* type);
// False when the index could not take them (its names as they were).
bool vostSdifSetColumnNames(VostContainerSt* container, int trackIndex, const std::vector<const char*>& names);

// A name as type declarations can carry it: reserved characters, white
// space and control characters become '_', a missing name "unnamed".
std::string vostSdifWritableName(const char* name);

// Names written into type declarations: writable names, repeats get "_2",
// "_3", missing names "unnamed", "unnamed_2".
class VostSdifNameSet
{
public:
    std::string take(const char* name);

private:
    std::unordered_set<std::string> used;
    // Next suffix to try per base name: each is tried at most once.
    std::unordered_map<std::string, int> next;
};

// Export record.
struct VostSdifExportMemberSt;
struct VostSdifExportStreamSt
{
    // 0 to 2^32 - 1, or -1 until assigned.
    int64_t StreamID;
    SdifSignature FrameSignature;
    VostSdifExportMemberSt* FirstMember;
    int StreamMemberCount;
    double NextTime;
    VostSdifExportStreamSt* NextStream;
    int Order;
    // Its last member: members are appended at the end they keep.
    VostSdifExportMemberSt* LastInStream = nullptr;
};

struct VostSdifExportMemberSt
{
    VostSdifExportStreamSt* Stream;
    SdifSignature MatrixSignature;
    const char* MatrixName;
    int WithLabels;
    VostTrackSt* Track;
    int ElementIndex;
    double NextTime;
    VostSdifExportMemberSt* NextInStream;
    VostSdifExportMemberSt* NextMember;
    // An element without values (an empty label, a track of no matrix data)
    // still writes its matrix, of none, so that it reads back into its own
    // kind rather than as a frame without matrices of its stream.
    int KeepsKind = 0;
    // The container file: the seconds of each element's frame (none: the
    // element's time / 1000), and those of its next element.
    VostSdifFrameClock* Clock = nullptr;
    double NextSeconds = 0.0;
};

struct VostSdifExportSt
{
    VostSdifRecordHeadSt Head;
    int State;
    int IsContainerFile;
    SdifFileSt* OpenFile;
    VostSdifExportStreamSt* Streams;
    int StreamCount;
    VostSdifExportMemberSt* Members;
    int MemberCount;
    int TableCount;
    char LastMessage[kVostSdifMessageSize];
    int MessageCount;
    VostSdifExportStreamSt* LastStream;
    VostSdifExportMemberSt* LastMember;
    // The seconds of the last frame written (writeExportData).
    double LastSeconds;
};

void vostSdifExport_init(VostSdifExportSt* data, int isContainerFile);
// Releases the entries; what the record recorded stays for
// vostSdifLastExportNotes.
void vostSdifExport_deinit(VostSdifExportSt* data);
void vostSdifKeepExportNotes(const VostSdifExportSt* data);
VostSdifExportStreamSt* vostSdifExport_addStream(VostSdifExportSt* data, int64_t streamID, SdifSignature frame);
VostSdifExportMemberSt* vostSdifExport_addMember(VostSdifExportSt* data, VostSdifExportStreamSt* stream,
                                                 SdifSignature matrix, const char* name, int withLabels,
                                                 VostTrackSt* track);
void writeExportData(SdifFileSt* file, VostSdifExportSt* data);
int copyInfoTableIntoNvtCallback(VostHashSt* table, VostValSt* key, VostValSt* value, void* list);
// The text an information entry is written with, as it is (a text value's
// tabs and line feeds kept); false for an entry not written (a key that is
// no name or is reserved, a value of another type).
bool vostSdifInfoText(const VostValSt* key, const VostValSt* value, std::string* text);
// Puts a number as the shortest text that reads back to the same value.
void vostSdifPutNumber(SdifNameValuesLSt* list, const char* name, double value);
void vostSdifPutInt(SdifNameValuesLSt* list, const char* name, int value);

// Starts an export: the library, the temporary file, the export record as
// the file's user data. False when no file can be made (-3).
struct VostSdifOutputSt;
bool vostSdifBeginExport(VostSdifOutputSt* out, VostSdifExportSt* data, const char* path, int isContainerFile);

// A record the library made for a writer, or memory the system did not give
// (thrown, to the writer's guard).
template <typename T> T* vostSdifMade(T* made)
{
    if (made == nullptr)
        throw std::bad_alloc();
    return made;
}

// A type made for a writer, put into the file's table (which owns it from
// then on); one the table could not take is released, and memory the system
// did not give thrown.
inline SdifMatrixTypeSt* vostSdifPut(SdifHashTableSt* table, SdifMatrixTypeSt* type)
{
    if (SdifPutMatrixType(table, type) != type)
    {
        SdifKillMatrixType(type);
        throw std::bad_alloc();
    }
    return type;
}
inline SdifFrameTypeSt* vostSdifPut(SdifHashTableSt* table, SdifFrameTypeSt* type)
{
    if (SdifPutFrameType(table, type) != type)
    {
        SdifKillFrameType(type);
        throw std::bad_alloc();
    }
    return type;
}

// Runs an export's writing, begun as vostSdifBeginExport begins it, so that
// no exception leaves it and memory the system does not give fails it (-9,
// the target as it was, said in one line): write(out, data, watch) closes
// the output and releases the record itself, answering 0, -7 or -9.
template <typename Write> int vostSdifWriteGuarded(bool containerFile, const char* path, Write write);

// The file an export writes, through the one file writer: a regular file is
// replaced only once the whole file is written, anything else written where
// it stands (filewriter/file_writer.h).
struct VostSdifOutputSt
{
    FileWriter Writer;
    SdifFileSt* File = nullptr;
    const char* Path = nullptr; // as given, for the messages
    bool ContainerFile = false;
};
// False when the target is refused or nothing can be written there (-3).
bool vostSdifOpenOutput(VostSdifOutputSt* out, const char* path);
// Puts the file in place on success, else leaves the target as it was.
// False when the last writes or putting it in place failed. Why the writer
// refused the target or failed is said in one line on the library's
// diagnostics stream.
bool vostSdifCloseOutput(VostSdifOutputSt* out, bool success);

template <typename Fn> void vostSdifForEachPair(const SdifNameValueTableSt* table, Fn fn)
{
    struct Pair
    {
        uint32_t Bucket;
        std::string Name;
        const char* Value;
    };
    std::vector<Pair> pairs;
    SdifHashTableIteratorSt iterator{};
    SdifHashTableIteratorInitLoop(&iterator, table->Pairs);
    while (SdifHashTableIteratorIsNext(&iterator))
    {
        const auto* pair = static_cast<const SdifNameValueSt*>(SdifHashTableIteratorGetNext(&iterator));
        if (pair == nullptr || pair->Name == nullptr || vostSdifStartsWithReserved(pair->Name))
            continue;
        std::string name = vostSdifNameValueText(pair->Name);
        const uint32_t bucket =
            SdifHashChar(name.c_str(), static_cast<uint32_t>(name.size() + 1), table->Pairs->BucketCount);
        pairs.push_back(Pair{bucket, std::move(name), pair->Value});
    }
    // In the order the names as written read back in: by their buckets, the
    // table's order kept within one (the table's own order when no name
    // holds a tab or a line feed).
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.Bucket < b.Bucket; });
    for (const Pair& pair : pairs)
        fn(vostSymId(pair.Name.c_str()), vostSdifTypedValue(pair.Value));
}

template <typename Write> int vostSdifWriteGuarded(bool containerFile, const char* path, Write write)
{
    VostSdifMemoryWatch watch;
    VostSdifOutputSt out{};
    VostSdifExportSt data{};
    int result = -9;
    try
    {
        if (vostSdifBeginExport(&out, &data, path, containerFile ? 1 : 0))
            result = write(out, data, watch);
        else if (!watch.ranOut())
            return -3;
    }
    catch (...)
    {
        watch.exhausted();
        // Still open: the record was made with it.
        if (out.File != nullptr)
        {
            vostSdifCloseOutput(&out, false);
            vostSdifExport_deinit(&data);
        }
    }
    if (watch.ranOut())
    {
        char message[kVostSdifMessageSize] = "";
        int count = 0;
        vostSdifSayOutOfMemory(message, &count, containerFile, true, path);
        return -9;
    }
    return result;
}
