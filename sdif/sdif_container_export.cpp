/*
 * Writes chosen tracks of a container to an SDIF file. vostContainer_exportSDIF settles the range
 * and hands writeSdif to a guarded writer. writeSdif sorts the tracks into streams and members
 * held in a VostSdifExportSt, turns 1NVT tracks into name-value tables, declares the missing
 * matrix and frame types and numbers the unnumbered streams. Only then does it write the head of
 * the file, and writeExportData merges the elements of the streams into frames ordered by time.
 * The State field is shared by these steps, and the value 1 in it ends the writing.
 */
#include "sdif/sdif_container_internal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <queue>
#include <set>
#include <tuple>
#include <utility>

namespace
{
// Stands in NextTime where no element is left. The end of a member is tested through hasNext and
// the end of a stream through its empty queue, not by comparing with this value.
const double kNoTime = DBL_MAX;
const SdifSignature k1NVT = SdifStringToSignature("1NVT");
// Why a file whose import would find nothing to take is not written.
const char* const kNothingToWrite = "nothing to write: no element and no name-value table";

// Whether the member has an element left to write. Its time says nothing
// of that: an element may stand at the greatest double.
bool hasNext(const VostSdifExportMemberSt* m)
{
    return m->ElementIndex < m->Track->size;
}

// Takes the member to its next element: its time, and its frame's seconds.
void nextElement(VostSdifExportMemberSt* m)
{
    if (!hasNext(m))
    {
        // NextSeconds keeps its last value here, so it may be read only for a member that hasNext
        // accepts; schedule does so by looking only at members in the due queue.
        m->NextTime = kNoTime;
        return;
    }
    // Track times are in milliseconds and frame times in seconds: without a Clock, a time of 1500
    // gives 1.5. With a Clock, the seconds come from it, and NextTime still decides which members
    // share a frame.
    m->NextTime = vostTrack_getTime(m->Track, m->ElementIndex);
    m->NextSeconds = m->Clock != nullptr ? m->Clock->next(m->ElementIndex) : m->NextTime / 1000.0;
}

// Rows in use for element e, held between 0 and mxRows. With mxRows 10, an mxVarRows entry of 12
// gives 10 and one of -1 gives 0; without mxVarRows the full mxRows count.
int elementRows(const VostTrackSt* track, int e)
{
    int rows = track->mxRows;
    if (track->mxVarRows != nullptr)
        rows = std::min(rows, std::max(track->mxVarRows[e], 0));
    return rows;
}

// Gives null for a missing label and for an empty one alike, so that elementMatrices has a single
// case for an element without label text.
const char* labelOf(const VostSdifExportMemberSt* m)
{
    if (!m->WithLabels)
        return nullptr;
    const char* label = vostTrack_getNonNumericSymbol(m->Track, m->ElementIndex);
    return label != nullptr && label[0] != '\0' ? label : nullptr;
}

// One matrix ready for SdifFWriteMatrix. Values is borrowed from the track's data, its label or a
// literal, so it must be used while the track is unchanged and is never freed through this struct.
struct ElementMatrix
{
    SdifSignature Signature;
    SdifDataTypeET Type;
    uint32_t Rows;
    uint32_t Columns;
    const void* Values;
};

// Size of the arrays passed to elementMatrices. Both entries are filled only when a member has
// values and WithLabels set; the empty value matrix requires WithLabels to be off, so it cannot
// meet a label matrix. Raise this if another matrix is added there.
constexpr int kMostMatricesOfAnElement = 2;

// The matrices that the member's current element writes.
int elementMatrices(const VostSdifExportMemberSt* m, ElementMatrix* out)
{
    const VostTrackSt* track = m->Track;
    const int e = m->ElementIndex;
    int n = 0;
    // Elements lie mxRows * mxCols floats apart even when fewer rows are in use: with 4 rows and 2
    // columns, element 3 starts at float 24. The cast comes first so that the product is not
    // computed in int. A member without values that has KeepsKind set gets a matrix of 0 by 0
    // instead.
    if (m->MatrixSignature != 0 && track->mxData != nullptr)
        out[n++] = {m->MatrixSignature, eSdifFloat4, static_cast<uint32_t>(elementRows(track, e)),
                    static_cast<uint32_t>(track->mxCols),
                    track->mxData + static_cast<std::ptrdiff_t>(e) * track->mxRows * track->mxCols};
    else if (m->MatrixSignature != 0 && !m->WithLabels && m->KeepsKind)
        out[n++] = {m->MatrixSignature, eSdifFloat4, 0, 0, ""};
    // Label text is one row with a column per byte and no closing null: "abc" is written as 1 by
    // 3. An element without a label still writes a matrix of 1 by 0 when KeepsKind is set, so it
    // keeps its place among the labelled ones.
    if (const char* label = labelOf(m))
        out[n++] = {k1LAB, eSdifText, 1, static_cast<uint32_t>(std::strlen(label)), label};
    else if (m->WithLabels && m->KeepsKind)
        out[n++] = {k1LAB, eSdifText, 1, 0, ""};
    return n;
}

// Four characters of a symbol information entry, else 0; *usable false when
// the entry is there but not a signature the file can carry.
SdifSignature signatureInfo(const VostTrackSt* track, const char* key, bool* usable)
{
    // The flag is only ever lowered here, so the caller sets it to true first and may pass the
    // same flag for several keys. A missing entry returns 0 and leaves it alone; a text of three
    // or five characters returns 0 and clears it.
    const char* text = nullptr;
    if (!vostTrack_getInfoSymbol(track, vostSymId(key), &text) || text == nullptr)
        return 0;
    const SdifSignature signature = std::strlen(text) == 4 ? SdifStringToSignature(text) : 0;
    if (signature == 0 || !vostSdifSignatureUsable(signature))
    {
        *usable = false;
        return 0;
    }
    return signature;
}

// Copies the four characters into a string of its own, so that two signatures can stand in the
// same message.
std::string fourChars(SdifSignature s)
{
    return std::string(SdifSignatureToString(s), 4);
}
} // namespace

void vostSdifExport_init(VostSdifExportSt* data, int isContainerFile)
{
    // Clearing must come first, since it would wipe the Head and the flag set below. It also
    // leaves both lists empty, which the add functions rely on to recognise the first entry.
    std::memset(data, 0, sizeof *data);
    data->Head = VostSdifRecordHeadSt{kVostSdifRecordTag, VostSdifExportRecord};
    data->IsContainerFile = isContainerFile;
    vostSdifKeepExportNotes(data);
}

void vostSdifExport_deinit(VostSdifExportSt* data)
{
    vostSdifKeepExportNotes(data);
    for (VostSdifExportStreamSt* s = data->Streams; s != nullptr;)
    {
        VostSdifExportStreamSt* next = s->NextStream;
        delete s;
        s = next;
    }
    // Members are freed through the list that runs across all streams, which holds each of them
    // once; the per-stream chain links the same objects and must not be freed as well. The tracks
    // belong to the container and stay.
    for (VostSdifExportMemberSt* m = data->Members; m != nullptr;)
    {
        VostSdifExportMemberSt* next = m->NextMember;
        delete m;
        m = next;
    }
    data->Streams = nullptr;
    data->Members = nullptr;
}

// Appends at the tail, so the list keeps the order in which streams were first met. The stream
// starts without members, and Order takes the count before it is raised: 0 for the first. The
// record owns the entry until deinit.
VostSdifExportStreamSt* vostSdifExport_addStream(VostSdifExportSt* data, int64_t streamID, SdifSignature frame)
{
    auto* s = new VostSdifExportStreamSt{streamID, frame, nullptr, 0, kNoTime, nullptr, data->StreamCount};
    if (data->LastStream != nullptr)
        data->LastStream->NextStream = s;
    else
        data->Streams = s;
    data->LastStream = s;
    ++data->StreamCount;
    return s;
}

// Links the new member into two lists: one of the whole record, which owns it, and one of its
// stream, whose order becomes the order of matrices within a frame. The stream must already belong
// to the same record.
VostSdifExportMemberSt* vostSdifExport_addMember(VostSdifExportSt* data, VostSdifExportStreamSt* stream,
                                                 SdifSignature matrix, const char* name, int withLabels,
                                                 VostTrackSt* track)
{
    auto* m = new VostSdifExportMemberSt{stream, matrix, name, withLabels, track, 0, kNoTime, nullptr, nullptr};
    if (data->LastMember != nullptr)
        data->LastMember->NextMember = m;
    else
        data->Members = m;
    data->LastMember = m;
    ++data->MemberCount;
    if (stream->LastInStream != nullptr)
        stream->LastInStream->NextInStream = m;
    else
        stream->FirstMember = m;
    stream->LastInStream = m;
    ++stream->StreamMemberCount;
    return m;
}

// Merges the streams through a heap that holds at most one entry per stream, for its next frame.
// Each round takes the earliest stream, writes one frame with its members due at that time,
// advances them and schedules the stream again. If one member has times 0 and 10 and another only
// 0, the first frame carries both and the second the first member alone.
void writeExportData(SdifFileSt* file, VostSdifExportSt* data)
{
    // Streams by the seconds of their next frame, then its time, then their
    // order; within a stream its members by their next time, then their
    // order in the stream: each frame takes its members in stream order
    // without walking the others. The frames' seconds never go back.
    using Entry = std::pair<double, int>;
    using Queue = std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>>;
    using Next = std::tuple<double, double, int>;
    using Streams = std::priority_queue<Next, std::vector<Next>, std::greater<Next>>;
    struct Stream
    {
        VostSdifExportStreamSt* entry;
        std::vector<VostSdifExportMemberSt*> members;
        Queue due;
    };
    std::vector<Stream> streams;
    Streams heap;
    // Must run after each change to a stream's due queue is complete and while the stream has no
    // entry in the heap, or the heap would hold a stale or second one. A stream with nothing due
    // is not pushed, which is how the main loop comes to its end.
    auto schedule = [&heap](Stream& stream)
    {
        VostSdifExportStreamSt* s = stream.entry;
        s->NextTime = stream.due.empty() ? kNoTime : stream.due.top().first;
        if (!stream.due.empty())
            heap.push(Next{stream.members[static_cast<size_t>(stream.due.top().second)]->NextSeconds, s->NextTime,
                           s->Order});
    };
    for (VostSdifExportStreamSt* s = data->Streams; s != nullptr; s = s->NextStream)
    {
        // Order becomes the position in the streams vector, because the main loop uses the third
        // part of a heap entry as an index into it.
        s->Order = static_cast<int>(streams.size());
        streams.push_back(Stream{s, {}, {}});
        // This reference holds only until the next push_back, which may move the elements. The
        // main loop can keep its reference longer, as the vector no longer grows there.
        Stream& stream = streams.back();
        for (VostSdifExportMemberSt* m = s->FirstMember; m != nullptr; m = m->NextInStream)
        {
            m->ElementIndex = 0;
            nextElement(m);
            if (hasNext(m))
                stream.due.push(Entry{m->NextTime, static_cast<int>(stream.members.size())});
            stream.members.push_back(m);
        }
        schedule(stream);
    }
    std::vector<int> due;
    while (!heap.empty() && data->State != 1)
    {
        Stream& stream = streams[static_cast<size_t>(std::get<2>(heap.top()))];
        VostSdifExportStreamSt* s = stream.entry;
        const double seconds = std::get<0>(heap.top());
        heap.pop();
        const double t = s->NextTime;
        // Entries with equal times leave the queue by their index, so this list ends up in stream
        // order without sorting.
        due.clear();
        vostSdifVisit();
        // The first member due at least, whatever its time: one not equal
        // to itself (NaN) is never left due for ever.
        do
        {
            vostSdifVisit();
            due.push_back(stream.due.top().second);
            stream.due.pop();
        } while (!stream.due.empty() && stream.due.top().first == t);
        // The frame header comes before the matrices and states their size and number, so both are
        // worked out in a first pass. The second pass calls elementMatrices again with
        // ElementIndex unchanged and so gets the same matrices.
        uint64_t bytes = 0;
        uint32_t count = 0;
        for (const int k : due)
        {
            ElementMatrix matrices[kMostMatricesOfAnElement];
            const int n = elementMatrices(stream.members[static_cast<size_t>(k)], matrices);
            for (int i = 0; i < n; ++i)
                bytes += SdifSizeOfMatrix(matrices[i].Type, matrices[i].Rows, matrices[i].Columns);
            count += static_cast<uint32_t>(n);
        }
        bytes += SdifSizeOfFrameHeader();
        // The sum is kept in 64 bits so that a frame too large shows here instead of wrapping
        // round when it is cast to 32 bits for the header.
        if (bytes > 0xFFFFFFF0u)
        {
            SDIF_ERROR(file, eSdifArrayPosition, "frame too large");
            break;
        }
        data->State = 3;
        // A member with signature 0 adds no matrix, so a frame made of such members alone has a
        // count of 0 and carries just its time.
        SdifFSetCurrFrameHeader(file, s->FrameSignature, static_cast<uint32_t>(bytes), count,
                                static_cast<uint32_t>(s->StreamID), seconds);
        SdifFWriteFrameHeader(file);
        if (data->State == 1)
            break;
        data->LastSeconds = seconds;
        for (const int k : due)
        {
            VostSdifExportMemberSt* m = stream.members[static_cast<size_t>(k)];
            data->State = 4;
            ElementMatrix matrices[kMostMatricesOfAnElement];
            const int n = elementMatrices(m, matrices);
            for (int i = 0; i < n; ++i)
                SdifFWriteMatrix(file, matrices[i].Signature, matrices[i].Type, matrices[i].Rows, matrices[i].Columns,
                                 matrices[i].Values);
            // Leaves only the loop over the members; the condition of the outer loop then sees the
            // same State and ends the writing.
            if (data->State == 1)
                break;
            // The index moves on only after the matrices are written. The member goes back into
            // the queue under the same k, which keeps its place in the stream order.
            ++m->ElementIndex;
            nextElement(m);
            if (hasNext(m))
                stream.due.push(Entry{m->NextTime, k});
        }
        schedule(stream);
    }
}

void vostSdifPutInt(SdifNameValuesLSt* list, const char* name, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    SdifNameValuesLPutCurrNVT(list, name, text);
}

void vostSdifPutNumber(SdifNameValuesLSt* list, const char* name, double value)
{
    SdifNameValuesLPutCurrNVT(list, name, vostSdifNumberText(value).c_str());
}

// Gives the text of an info entry, or false when the entry is not to be written: a key that is no
// symbol, is null or starts with the reserved prefix, or a value of another type. On false the
// text is left as it was.
bool vostSdifInfoText(const VostValSt* key, const VostValSt* value, std::string* text)
{
    if (key->type != VostValSymbol || key->value.s == nullptr || vostSdifStartsWithReserved(key->value.s))
        return false;
    if (value->type == VostValSymbol || value->type == VostValString)
        *text = value->value.s != nullptr ? value->value.s : "";
    else if (value->type == VostValFloat)
    {
        char number[40];
        const float f = value->value.f;
        // Takes the fewest digits that read back as the same float: 0.25 fails with one digit and
        // gives "0.25" with two. Nine digits are enough for every finite float. NaN never equals
        // itself, so it needs its own test to stop.
        for (int precision = 1; precision <= 9; ++precision)
        {
            std::snprintf(number, sizeof number, "%.*g", precision, static_cast<double>(f));
            if (std::strtof(number, nullptr) == f || std::isnan(f))
                break;
        }
        *text = number;
    }
    else if (value->type == VostValInt)
        *text = std::to_string(value->value.i);
    else
        return false;
    return true;
}

// Adds one entry to the current table of the list, so a table must have been started before the
// walk. A skipped entry returns 1 just as a written one does.
int copyInfoTableIntoNvtCallback(VostHashSt*, VostValSt* key, VostValSt* value, void* user)
{
    auto* list = static_cast<SdifNameValuesLSt*>(user);
    std::string text;
    if (!vostSdifInfoText(key, value, &text))
        return 1;
    // Every key as the symbol values' keys: tabs and line feeds as blanks.
    const std::string written = vostSdifNameValueText(key->value.s);
    // Text from symbols and strings can hold characters that would break up the table, so it goes
    // through the translating call; the numbers formatted above contain none.
    if (value->type == VostValSymbol || value->type == VostValString)
        SdifNameValuesLPutCurrNVTTranslate(list, written.c_str(), text.c_str());
    else
        SdifNameValuesLPutCurrNVT(list, written.c_str(), text.c_str());
    return 1;
}

namespace
{

// Gives null both when the predefined types are not loaded and when they lack the signature;
// callers treat the two alike and declare a type in the file.
SdifFrameTypeSt* predefinedFrameType(SdifSignature s)
{
    return gSdifPredefinedTypes != nullptr ? SdifGetFrameType(gSdifPredefinedTypes->FrameTypesTable, s) : nullptr;
}

SdifMatrixTypeSt* predefinedMatrixType(SdifSignature s)
{
    return gSdifPredefinedTypes != nullptr ? SdifGetMatrixType(gSdifPredefinedTypes->MatrixTypesTable, s) : nullptr;
}
} // namespace

namespace
{
// Takes half-open ranges of buffers and tracks. Returns 0 when the file is written and closed, -7
// when there is nothing to write and -9 when a track's times are refused or the writing fails.
// Each way out closes the output and then releases the record, so a new early return must do both.
int writeSdif(VostContainerSt* container, int b0, int b1, int t0, int t1, VostSdifOutputSt& out,
              VostSdifExportSt& data, const VostSdifMemoryWatch& watch)
{
    SdifFileSt* file = out.File;
    // Each stream entry by its number and frame, with the matrix signatures
    // of its members (0 for its frames-only member).
    struct StreamIndex
    {
        VostSdifExportStreamSt* entry;
        std::set<SdifSignature> matrices;
    };
    std::map<std::pair<int64_t, SdifSignature>, StreamIndex> streams;
    // Why the file is not written: the first member whose elements the
    // import could not take back all (empty while none).
    std::string refusal;
    // Keeps the first refusal and ignores later ones. One refused track is enough to keep the
    // whole file from being written, but the loop goes on, so notes on the remaining tracks are
    // still made.
    auto checkTimes = [&refusal](const VostTrackSt* track, int b, int t)
    {
        if (!refusal.empty())
            return;
        const std::string why = vostSdifTimesRefusal(track, track->size, false);
        if (!why.empty())
            refusal = "track " + std::to_string(t) + " of buffer " + std::to_string(b) + " " + why;
    };
    for (int b = b0; b < b1; ++b)
        for (int t = t0; t < t1; ++t)
        {
            VostTrackSt* track = vostContainer_getTrackByIndex(container, b, t);
            if (track == nullptr)
                continue;
            const int64_t stream = vostSdifTrackStream(track);
            bool usable = true;
            const SdifSignature frame = signatureInfo(track, "SDIF.FrameSignature", &usable);
            SdifSignature matrix = signatureInfo(track, "SDIF.MatrixSignature", &usable);
            if (!usable || (frame != 0 && frame != k1NVT && !vostSdifDataFrameSignature(frame)))
            {
                vostSdifNote(data.LastMessage, &data.MessageCount,
                             "leaving out track %d of buffer %d: its SDIF signatures cannot be written", t, b);
                continue;
            }
            const char* matrixName = nullptr;
            vostTrack_getInfoSymbol(track, vostSymId("SDIF.MatrixName"), &matrixName);
            // The track's info entries become a table of their own and its elements are not
            // written. TableCount lets a file that holds only such tables pass the check for
            // nothing to write.
            if (frame == k1NVT)
            {
                SdifNameValuesLNewTable(file->NameValues, kSdifNVTStreamID);
                vostHash_apply(&track->info, copyInfoTableIntoNvtCallback, file->NameValues);
                ++data.TableCount;
                continue;
            }
            const bool labels = track->nonNumType == VostNonNumLabel;
            if (frame == 0)
                continue;
            if (track->mxData == nullptr && !labels && track->timeTags == nullptr)
            {
                vostSdifNote(data.LastMessage, &data.MessageCount,
                             "leaving out track %d of buffer %d: it has no times, values or labels", t, b);
                continue;
            }
            vostSdifVisit();
            // Tracks with the same stream number and frame signature share one entry, also across
            // buffers. Unnumbered tracks have -1 here, so those with the same frame signature end
            // up in one stream too. A new map entry starts with a null pointer, which the next
            // test uses.
            StreamIndex& index = streams[{stream, frame}];
            if (index.entry == nullptr)
                index.entry = vostSdifExport_addStream(&data, stream, frame);
            VostSdifExportStreamSt* s = index.entry;
            // A track without values that names its matrix writes matrices of
            // none: its elements read back into its own kind.
            const bool withoutValues = matrix != 0 && matrix != k1LAB && track->mxData == nullptr && !labels;
            // The matrix signature falls back to that of the frame. This has to follow
            // withoutValues, which depends on whether the track itself named a matrix.
            if (matrix == 0)
                matrix = frame;
            // A 1LAB matrix needs labels, another one needs values or the withoutValues case. What
            // fails this, such as a track with labels but no values under another signature, can
            // still give frames without matrices if it has time tags.
            const bool isMatrixMember = matrix == k1LAB ? labels : track->mxData != nullptr || withoutValues;
            if (isMatrixMember)
            {
                // A matrix signature may occur once per stream entry, so the first track in buffer
                // and then track order wins and later ones are left out with a note.
                if (!index.matrices.insert(matrix).second)
                {
                    vostSdifNote(data.LastMessage, &data.MessageCount,
                                 "ignoring repeated occurance of matrix %s in frame %s of stream %lld",
                                 fourChars(matrix).c_str(), fourChars(frame).c_str(), static_cast<long long>(stream));
                    continue;
                }
                const int withLabels = matrix == k1LAB && labels ? 1 : 0;
                vostSdifExport_addMember(&data, s, matrix, matrixName, withLabels, track)->KeepsKind = 1;
                checkTimes(track, b, t);
                // A matrix type is declared only if neither the predefined types nor the file know
                // it. The first track to use the signature therefore settles the columns.
                if (predefinedMatrixType(matrix) == nullptr && SdifGetMatrixType(file->MatrixTypesTable, matrix) == nullptr)
                {
                    SdifMatrixTypeSt* type =
                        vostSdifPut(file->MatrixTypesTable, vostSdifMade(SdifCreateMatrixType(matrix, nullptr)));
                    VostSdifNameSet names;
                    // Without values: the columns its index names, at least one (a
                    // type of none is not declared, and its frame could not name it).
                    const int columns = track->mxData != nullptr
                                            ? track->mxCols
                                            : std::max(1, vostContainer_getTrackNumMxColNames(container, t));
                    for (int c = 0; c < columns; ++c)
                        SdifMatrixTypeInsertTailColumnDef(type,
                                                          names.take(vostContainer_getTrackMxColName(container, t, c)).c_str());
                }
            }
            else
            {
                if (track->timeTags == nullptr)
                {
                    vostSdifNote(data.LastMessage, &data.MessageCount,
                                 "leaving out track %d of buffer %d: without time tags, it has nothing its matrix "
                                 "signature %s carries",
                                 t, b, fourChars(matrix).c_str());
                    continue;
                }
                // Signature 0 marks the frames-only member. It cannot clash with a real matrix,
                // since matrix was replaced by the nonzero frame signature when it was 0. A stream
                // holds at most one such member.
                if (!index.matrices.insert(0).second)
                {
                    vostSdifNote(data.LastMessage, &data.MessageCount,
                                 "ignoring repeated emtpy frame %s in stream %lld", fourChars(frame).c_str(),
                                 static_cast<long long>(stream));
                    continue;
                }
                vostSdifExport_addMember(&data, s, 0, nullptr, 0, track);
                checkTimes(track, b, t);
            }
        }
    if (!refusal.empty())
    {
        vostSdifCloseOutput(&out, false);
        vostSdifExport_deinit(&data);
        vostSdifSayNotWritten(false, out.Path, "%s", refusal.c_str());
        return -9;
    }
    // Members of no element write no frame: a file of none, whose import
    // finds nothing to take, is not written.
    bool anyElement = false;
    for (const VostSdifExportMemberSt* m = data.Members; m != nullptr && !anyElement; m = m->NextMember)
        anyElement = m->Track->size > 0;
    if (!anyElement && data.TableCount == 0)
    {
        vostSdifCloseOutput(&out, false);
        vostSdifExport_deinit(&data);
        vostSdifSayNotWritten(false, out.Path, "%s", kNothingToWrite);
        return -7;
    }
    // Streams without a number take the smallest that none holds at that
    // moment: the numbers taken only grow, so the search goes on from the
    // last one given.
    std::set<int64_t> taken;
    for (const VostSdifExportStreamSt* s = data.Streams; s != nullptr; s = s->NextStream)
        taken.insert(s->StreamID);
    // With streams 0 and 2 taken and two unnumbered ones, the first gets 1 and the second 3. The
    // -1 of unnumbered streams is in the set as well but does no harm, as the search starts at 0.
    int64_t nextFree = 0;
    for (VostSdifExportStreamSt* s = data.Streams; s != nullptr; s = s->NextStream)
    {
        // The file's own type comes before the predefined one. Once a type is derived below, the
        // lookup uses it, so components added for earlier members are found.
        SdifFrameTypeSt* type = SdifGetFrameType(file->FrameTypesTable, s->FrameSignature);
        SdifFrameTypeSt* predefined = type == nullptr ? predefinedFrameType(s->FrameSignature) : nullptr;
        if (type == nullptr && predefined == nullptr)
        {
            type = vostSdifPut(file->FrameTypesTable, vostSdifMade(SdifCreateFrameType(s->FrameSignature, nullptr)));
        }
        VostSdifNameSet names;
        for (const VostSdifExportMemberSt* m = s->FirstMember; m != nullptr; m = m->NextInStream)
        {
            if (m->MatrixSignature == 0)
                continue;
            const SdifFrameTypeSt* lookup = type != nullptr ? type : predefined;
            if (SdifFrameTypeGetComponent_MtrxS(lookup, m->MatrixSignature) != nullptr)
                continue;
            if (type == nullptr)
            {
                // A predefined type stays as it is: components go to a file type derived from it.
                type = vostSdifPut(file->FrameTypesTable,
                                   vostSdifMade(SdifCreateFrameType(s->FrameSignature, predefined)));
            }
            SdifFrameTypePutComponent(type, m->MatrixSignature, names.take(m->MatrixName).c_str());
        }
        if (s->StreamID == -1)
        {
            while (taken.count(nextFree) != 0)
            {
                vostSdifVisit();
                ++nextFree;
            }
            s->StreamID = nextFree;
            taken.insert(nextFree);
        }
    }
    // State is 2 for the head of the file, 3 for a frame header and 4 for matrices. The ASCII
    // chunks hold the tables and type declarations, so these must be complete by now, and they
    // must precede the frames that use them.
    data.State = 2;
    SdifFWriteGeneralHeader(file);
    SdifFWriteAllASCIIChunks(file);
    if (data.State != 1)
        writeExportData(file, &data);
    // What memory did not hold is missing from the file: the target stays.
    const bool written = data.State != 1 && !watch.ranOut();
    // The outcome must be known before closing, because the output is told whether to keep what
    // was written. A close that fails turns the result into -9 as well.
    const bool closed = vostSdifCloseOutput(&out, written);
    vostSdifExport_deinit(&data);
    return written && closed ? 0 : -9;
}
} // namespace

// Checks for an empty container before an output is opened. The lambda captures the ranges by
// reference, so it has to run before this function returns.
int vostContainer_exportSDIF(VostContainerSt* container, int buffer, int trackIndex, const char* path)
{
    if (container == nullptr || container->numTracks <= 0 || container->numBuffers <= 0)
    {
        vostSdifSayNotWritten(false, path, "%s", kNothingToWrite);
        return -7;
    }
    int b0 = 0, b1 = 0, t0 = 0, t1 = 0;
    vostSdifRange(buffer, container->numBuffers, &b0, &b1);
    vostSdifRange(trackIndex, container->numTracks, &t0, &t1);
    return vostSdifWriteGuarded(false, path,
                                [&](VostSdifOutputSt& out, VostSdifExportSt& data, const VostSdifMemoryWatch& watch)
                                { return writeSdif(container, b0, b1, t0, t1, out, data, watch); });
}
