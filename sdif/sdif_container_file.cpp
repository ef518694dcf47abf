#include "sdif/sdif_container_internal.h"

#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr int kMaxTracks = 1000;

SdifSignature trackSignature(int j)
{
    char text[8];
    std::snprintf(text, sizeof text, "M%03d", j % 1000);
    return SdifStringToSignature(text);
}

// The reader's bounds on a track: its cells per element, and the room it
// reserves (at least 128 elements, as vostTrack_createEmpty makes).
constexpr uint64_t kMaxCells = uint64_t{1} << 26;

bool readableShape(int rows, int cols)
{
    return rows >= 0 && cols >= 0 && static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) <= kMaxCells;
}

uint64_t readerRoom(int maxSize, int rows, int cols, int nonNum, bool timeTags, bool varRows)
{
    return vostSdifTrackBytes(maxSize, rows, cols, nonNum, timeTags ? 1 : 0, varRows ? 1 : 0, 128);
}

// A track whose elements no frame carries (no values, labels or time tags):
// its table's size makes them.
bool sizedByTable(int rows, int cols, int nonNum, bool timeTags)
{
    return (rows <= 0 || cols <= 0) && nonNum != VostNonNumLabel && !timeTags;
}

// What the reader charges for the elements a table's size makes.
uint64_t sizedElementsBytes(int size, int nonNum)
{
    return static_cast<uint64_t>(std::max(size, 0)) * vostSdifElementBytes(0, 0, nonNum, 0, 0);
}

// The size a track is written with: none for an external-file track (the
// track itself is not touched: others may read it meanwhile).
int writtenSize(const VostTrackSt* track)
{
    int external = 0;
    return vostTrack_getInfoInt(track, vostSymId("ExternalFile"), &external) && external != 0 ? 0 : track->size;
}

// Whether every track of the written range has a shape its reader takes.
bool readableShapes(VostContainerSt* container, int b0, int b1, int t0, int t1)
{
    for (int b = b0; b < b1; ++b)
        for (int t = t0; t < t1; ++t)
            if (const VostTrackSt* track = vostContainer_getTrackByIndex(container, b, t))
                if (!readableShape(track->mxRows, track->mxCols))
                    return false;
    return true;
}

// What reading the written range back reserves: each written track's room
// (and the elements its size makes, for a track whose elements no frame
// carries), and an empty copy of its index's first track for each cell
// without one.
uint64_t roomToReadBack(VostContainerSt* container, int b0, int b1, int t0, int t1)
{
    uint64_t room = 0;
    auto add = [&room](uint64_t bytes) { room = bytes > UINT64_MAX - room ? UINT64_MAX : room + bytes; };
    for (int t = t0; t < t1; ++t)
    {
        const VostTrackSt* reference = nullptr;
        for (int b = b0; b < b1 && reference == nullptr; ++b)
            reference = vostContainer_getTrackByIndex(container, b, t);
        if (reference == nullptr)
            continue;
        for (int b = b0; b < b1; ++b)
        {
            const VostTrackSt* track = vostContainer_getTrackByIndex(container, b, t);
            add(track != nullptr ? readerRoom(track->maxSize, track->mxRows, track->mxCols, track->nonNumType,
                                              track->timeTags != nullptr, true)
                                 : readerRoom(reference->maxSize, reference->mxRows, reference->mxCols,
                                              reference->nonNumType, reference->timeTags != nullptr,
                                              reference->mxVarRows != nullptr));
            if (track != nullptr && sizedByTable(track->mxRows, track->mxCols, track->nonNumType,
                                                 track->timeTags != nullptr))
                add(sizedElementsBytes(writtenSize(track), track->nonNumType));
        }
    }
    return room;
}

// A time-tagged track's elements whose times the frames' seconds do not give
// back: (element, time in ms) pairs, in element order. Empty when every time
// comes back, and for a track that writes no frames.
std::vector<double> exactTimesOf(const VostTrackSt* track)
{
    std::vector<double> rows;
    if (track->timeTags == nullptr)
        return rows;
    VostSdifFrameClock clock(track);
    for (int e = 0, n = writtenSize(track); e < n; ++e)
    {
        clock.next(e);
        if (clock.readBack() != track->timeTags[e])
        {
            rows.push_back(e);
            rows.push_back(track->timeTags[e]);
        }
    }
    return rows;
}

// The frame of the exact element times of track j of buffer i: stream
// 10000 x (buffers + i) + j, where no track is; left out when that passes
// what a stream ID holds or the frame what a frame may.
void writeExactTimes(SdifFileSt* file, VostSdifExportSt* data, int buffers, int i, int j,
                     const std::vector<double>& rows)
{
    const uint64_t stream = uint64_t{10000} * static_cast<uint64_t>(buffers + i) + static_cast<uint64_t>(j);
    const uint64_t count = rows.size() / 2;
    // A frame header, a matrix header and two doubles a row.
    const uint64_t bytes = uint64_t{SdifSizeOfFrameHeader()} + 16 + 16 * count;
    if (stream > UINT32_MAX || bytes > 0xFFFFFFF0u)
    {
        vostSdifNote(data->LastMessage, &data->MessageCount,
                     "leaving out the exact times of track %d of buffer %d: more than a frame holds", j, i);
        return;
    }
    data->State = 3;
    SdifFSetCurrFrameHeader(file, kVostSdifElementTimes, static_cast<uint32_t>(bytes), 1,
                            static_cast<uint32_t>(stream), data->LastSeconds);
    SdifFWriteFrameHeader(file);
    if (data->State == 1)
        return;
    data->State = 4;
    SdifFWriteMatrix(file, kVostSdifElementTimes, eSdifFloat8, static_cast<uint32_t>(count), 2, rows.data());
}

// Information exactly: an entry whose key or text the tables carry changed
// (tabs and line feeds as blanks), or whose key they carry alike another's
// (which they keep one of), is also written as it is, under this prefix and
// its key escaped (\t, \n, \\), its text escaped. Other readers pass it by
// and read the entries as the tables carry them; this one puts the entries
// back in their place.
constexpr const char* kExactInfo = "Vost.Info.";

void putInformation(SdifNameValuesLSt* nvt, VostHashSt* info)
{
    // Entries by the key the tables carry.
    std::map<std::string, int> carried;
    std::string text;
    for (const VostHashEntrySt* e = vostHash_first(info); e != nullptr; e = vostHash_next(info, e))
        if (vostSdifInfoText(&e->key, &e->value, &text))
            ++carried[vostSdifNameValueText(e->key.value.s)];
    for (const VostHashEntrySt* e = vostHash_first(info); e != nullptr; e = vostHash_next(info, e))
    {
        VostValSt key = e->key, value = e->value;
        copyInfoTableIntoNvtCallback(info, &key, &value, nvt);
        if (!vostSdifInfoText(&key, &value, &text))
            continue;
        const std::string carriedKey = vostSdifNameValueText(key.value.s);
        const bool isText = value.type == VostValSymbol || value.type == VostValString;
        if (carried[carriedKey] > 1 || carriedKey != key.value.s ||
            (isText && vostSdifNameValueText(text.c_str()) != text))
            SdifNameValuesLPutCurrNVT(nvt, (std::string(kExactInfo) + vostSdifEscapeName(key.value.s)).c_str(),
                                      vostSdifEscapeName(text.c_str()).c_str());
    }
}

// A name as the tables carry it (tabs and line feeds as blanks) and, when
// that changes it, as it is, escaped (\t, \n, \\) under a key of its own
// that other readers pass by.
void putName(SdifNameValuesLSt* nvt, const char* key, const char* escapedKey, const char* name)
{
    SdifNameValuesLPutCurrNVTTranslate(nvt, key, name);
    if (std::strpbrk(name, "\t\n") != nullptr)
        SdifNameValuesLPutCurrNVT(nvt, escapedKey, vostSdifEscapeName(name).c_str());
}
} // namespace

namespace
{
int writeContainer(VostContainerSt* container, int b0, int b1, int t0, int t1, const char* path,
                   VostSdifOutputSt& out, VostSdifExportSt& data, const VostSdifMemoryWatch& watch)
{
    SdifFileSt* file = out.File;
    SdifNameValuesLSt* nvt = file->NameValues;
    // A file its own reader would refuse is not written: a track of more
    // values an element than it takes, before anything is (or a type of as
    // many columns made).
    if (!readableShapes(container, b0, b1, t0, t1))
    {
        vostSdifSayNotWritten(true, path, "a track has more than %llu values an element, more than the reader takes",
                              static_cast<unsigned long long>(kMaxCells));
        vostSdifCloseOutput(&out, false);
        vostSdifExport_deinit(&data);
        return -9;
    }
    // Nor one of elements its reader would leave out: at times no track can
    // hold, or going back.
    for (int b = b0; b < b1; ++b)
        for (int t = t0; t < t1; ++t)
        {
            const VostTrackSt* track = vostContainer_getTrackByIndex(container, b, t);
            // Only elements frames carry: the others are made from the table's size.
            if (track == nullptr || (track->mxData == nullptr && track->nonNumType != VostNonNumLabel &&
                                     track->timeTags == nullptr))
                continue;
            const std::string why = vostSdifTimesRefusal(track, writtenSize(track), true);
            if (why.empty())
                continue;
            vostSdifSayNotWritten(true, path, "track %d of buffer %d %s", t, b, why.c_str());
            vostSdifCloseOutput(&out, false);
            vostSdifExport_deinit(&data);
            return -9;
        }

    // Each time-tagged track's elements whose times its frames' seconds do
    // not give back, with their times: written after the data frames.
    std::map<std::pair<int, int>, std::vector<double>> exactTimes;
    for (int b = b0; b < b1; ++b)
        for (int t = t0; t < t1; ++t)
            if (const VostTrackSt* track = vostContainer_getTrackByIndex(container, b, t))
            {
                std::vector<double> rows = exactTimesOf(track);
                if (!rows.empty())
                    exactTimes.emplace(std::make_pair(b - b0, t - t0), std::move(rows));
            }
    if (!exactTimes.empty())
    {
        SdifMatrixTypeSt* type =
            vostSdifPut(file->MatrixTypesTable, vostSdifMade(SdifCreateMatrixType(kVostSdifElementTimes, nullptr)));
        SdifMatrixTypeInsertTailColumnDef(type, "element");
        SdifMatrixTypeInsertTailColumnDef(type, "ms");
        SdifFrameTypeSt* frame =
            vostSdifPut(file->FrameTypesTable, vostSdifMade(SdifCreateFrameType(kVostSdifElementTimes, nullptr)));
        SdifFrameTypePutComponent(frame, kVostSdifElementTimes, "ExactTimes");
    }
    std::vector<std::unique_ptr<VostSdifFrameClock>> clocks;

    SdifNameValuesLNewTable(nvt, kSdifNVTStreamID);
    SdifNameValuesLPutCurrNVT(nvt, "Vost.Container.Version", "1.5");
    vostSdifPutInt(nvt, "Vost.Container.NumBuffers", b1 - b0);
    vostSdifPutInt(nvt, "Vost.Container.NumTracks", t1 - t0);
    for (int b = b0; b < b1; ++b)
    {
        const int i = b - b0;
        SdifNameValuesLNewTable(nvt, kSdifNVTStreamID);
        vostSdifPutInt(nvt, "Vost.Buffer.Index", i);
        if (const char* name = vostContainer_getBufferName(container, b))
            putName(nvt, "Vost.Buffer.Name", "Vost.Buffer.EscapedName", name);
        if (VostHashSt* info = vostContainer_getBufferInfoTable(container, b))
            putInformation(nvt, info);
        ++data.TableCount;
        for (int t = t0; t < t1; ++t)
        {
            const int j = t - t0;
            VostTrackSt* track = vostContainer_getTrackByIndex(container, b, t);
            // A cell without a track is left out; the reader fills it.
            if (track == nullptr)
                continue;
            const SdifSignature signature = trackSignature(j);
            const bool labels = track->nonNumType == VostNonNumLabel;
            const bool hasData = track->mxData != nullptr;
            const int size = writtenSize(track);
            if (b == b0 && SdifGetFrameType(file->FrameTypesTable, signature) == nullptr)
            {
                SdifFrameTypeSt* frame =
                    vostSdifPut(file->FrameTypesTable, vostSdifMade(SdifCreateFrameType(signature, nullptr)));
                char text[64];
                if (hasData)
                {
                    SdifMatrixTypeSt* matrix =
                        vostSdifPut(file->MatrixTypesTable, vostSdifMade(SdifCreateMatrixType(signature, nullptr)));
                    VostSdifNameSet names;
                    for (int c = 0; c < track->mxCols; ++c)
                        SdifMatrixTypeInsertTailColumnDef(
                            matrix, names.take(vostContainer_getTrackMxColName(container, t, c)).c_str());
                    std::snprintf(text, sizeof text, "Track-%d-MatrixData", j);
                    SdifFrameTypePutComponent(frame, signature, text);
                }
                if (labels)
                {
                    std::snprintf(text, sizeof text, "Track-%d-Labels", j);
                    SdifFrameTypePutComponent(frame, k1LAB, text);
                }
            }
            // Time-tagged tracks without values still keep their times (empty frames).
            if (size > 0 && (hasData || labels || track->timeTags != nullptr))
            {
                VostSdifExportStreamSt* s = vostSdifExport_addStream(&data, j + 10000 * i, signature);
                clocks.push_back(std::make_unique<VostSdifFrameClock>(track));
                vostSdifExport_addMember(&data, s, hasData ? signature : 0, nullptr, labels ? 1 : 0, track)->Clock =
                    clocks.back().get();
                ++data.MemberCount;
            }
            SdifNameValuesLNewTable(nvt, kSdifNVTStreamID);
            if (b == b0)
            {
                if (const char* name = vostContainer_getTrackName(container, t))
                    putName(nvt, "Vost.Track.Name", "Vost.Track.EscapedName", name);
                vostSdifPutInt(nvt, "Vost.Track.TimeTags", track->timeTags != nullptr ? 1 : 0);
                vostSdifPutInt(nvt, "Vost.Track.NonNumType", track->nonNumType);
            }
            vostSdifPutInt(nvt, "Vost.Track.BufferIndex", i);
            vostSdifPutInt(nvt, "Vost.Track.Index", j);
            vostSdifPutInt(nvt, "Vost.Track.MxRows", track->mxRows);
            vostSdifPutInt(nvt, "Vost.Track.MxVarRows", track->mxVarRows != nullptr ? 1 : 0);
            vostSdifPutInt(nvt, "Vost.Track.MxCols", track->mxCols);
            vostSdifPutInt(nvt, "Vost.Track.MaxSize", track->maxSize);
            vostSdifPutInt(nvt, "Vost.Track.Size", size);
            vostSdifPutNumber(nvt, "Vost.Track.SampleRate", track->sampleRate);
            vostSdifPutNumber(nvt, "Vost.Track.SampleOffset", vostTrack_getSampleOffset(track));
            vostSdifPutNumber(nvt, "Vost.Track.EndTime", vostTrack_getEndTime(track));
            putInformation(nvt, &track->info);
            ++data.TableCount;
        }
    }
    if (data.MemberCount + data.TableCount <= 0)
    {
        vostSdifCloseOutput(&out, false);
        vostSdifExport_deinit(&data);
        return -7;
    }
    data.State = 2;
    SdifFWriteGeneralHeader(file);
    SdifFWriteAllASCIIChunks(file);
    int result = 0;
    if (data.State == 1)
        result = -9;
    else
    {
        writeExportData(file, &data);
        for (auto k = exactTimes.begin(); k != exactTimes.end() && data.State != 1; ++k)
            writeExactTimes(file, &data, b1 - b0, k->first.first, k->first.second, k->second);
        if (data.State == 1)
            result = -9;
    }
    // What memory did not hold is missing from the file: the target stays.
    if (watch.ranOut())
        result = -9;
    // Nor one that reading back would reserve more for than its size lets.
    if (result == 0)
    {
        // Its size as written (unknown on a stream that cannot tell it).
        const off_t written = ftello(file->Stream);
        const uint64_t room = roomToReadBack(container, b0, b1, t0, t1);
        const uint64_t budget = vostSdifRoomBudget(written > 0 ? static_cast<int64_t>(written) : 0);
        if (room > budget)
        {
            result = -9;
            vostSdifSayNotWritten(true, path,
                                  "its tracks would need %llu bytes to read back, more than the %llu a file of its "
                                  "size may",
                                  static_cast<unsigned long long>(room), static_cast<unsigned long long>(budget));
        }
    }
    if (!vostSdifCloseOutput(&out, result == 0) && result == 0)
        result = -9;
    vostSdifExport_deinit(&data);
    return result;
}
} // namespace

int vostContainer_export(VostContainerSt* container, int buffer, int trackIndex, const char* path)
{
    if (container == nullptr || container->numBuffers <= 0)
        return -7;
    int b0 = 0, b1 = 0, t0 = 0, t1 = 0;
    vostSdifRange(buffer, container->numBuffers, &b0, &b1);
    if (container->numTracks > 0)
        vostSdifRange(trackIndex, container->numTracks, &t0, &t1);
    t1 = std::min(t1, t0 + kMaxTracks);
    return vostSdifWriteGuarded(true, path,
                                [&](VostSdifOutputSt& out, VostSdifExportSt& data, const VostSdifMemoryWatch& watch)
                                { return writeContainer(container, b0, b1, t0, t1, path, out, data, watch); });
}

// ---------------------------------------------------------------------------
// Reading

namespace
{
const char* pairValue(const SdifNameValueTableSt* table, const char* name)
{
    const SdifNameValueSt* pair = SdifNameValueTableGetNV(table, name);
    return pair != nullptr ? pair->Value : nullptr;
}

int pairInt(const SdifNameValueTableSt* table, const char* name, int fallback)
{
    int v = 0;
    return vostSdifParseInt(pairValue(table, name), &v) ? v : fallback;
}

bool isBufferTable(const SdifNameValueTableSt* table)
{
    int v = 0;
    return vostSdifParseInt(pairValue(table, "Vost.Buffer.Index"), &v);
}

// A name as it was written: the escaped one when it is the name the tables
// carry, else the name as they carry it.
const char* nameOf(const SdifNameValueTableSt* table, const char* name, const char* escapedKey)
{
    std::string exact;
    const char* escaped = pairValue(table, escapedKey);
    if (escaped != nullptr && vostSdifUnescapeName(escaped, &exact) &&
        vostSdifNameValueText(exact.c_str()) == name)
        return vostSymId(exact.c_str());
    return vostSymId(name);
}

// Calls fn(interned key, value) for each entry of information a table
// holds: the pairs as vostSdifForEachPair gives them, those of entries also
// written exactly in their place as they were. The exact entries of a key
// the tables carry are taken when the table carries it with the text of
// one of them; else (a table another program changed) the pair as carried.
// Each entry given is a visit.
template <typename Fn> void forEachInformation(const SdifNameValueTableSt* table, Fn fn)
{
    struct Exact
    {
        std::string key;
        std::string text;
    };
    // The exact entries of a key the tables carry, given once: a table may
    // carry it many times (names of line feeds from another program).
    struct OfKey
    {
        std::vector<Exact> entries;
        bool judged = false;
        bool taken = false;
    };
    std::map<std::string, OfKey> exact;
    const size_t prefix = std::strlen(kExactInfo);
    SdifHashTableIteratorSt iterator{};
    SdifHashTableIteratorInitLoop(&iterator, table->Pairs);
    while (SdifHashTableIteratorIsNext(&iterator))
    {
        const auto* pair = static_cast<const SdifNameValueSt*>(SdifHashTableIteratorGetNext(&iterator));
        if (pair == nullptr || pair->Name == nullptr || pair->Value == nullptr ||
            std::strncmp(pair->Name, kExactInfo, prefix) != 0)
            continue;
        Exact entry;
        if (vostSdifUnescapeName(pair->Name + prefix, &entry.key) && !vostSdifStartsWithReserved(entry.key.c_str()) &&
            vostSdifUnescapeName(pair->Value, &entry.text))
            exact[vostSdifNameValueText(entry.key.c_str())].entries.push_back(std::move(entry));
    }
    // At a key's first pair: its exact entries given, when the table
    // carries it with the text of one of them.
    auto judge = [&](const char* key, OfKey* of)
    {
        of->judged = true;
        const SdifNameValueSt* carried = SdifNameValueTableGetNV(table, key);
        of->taken = carried != nullptr && carried->Value != nullptr &&
                    std::any_of(of->entries.begin(), of->entries.end(), [&](const Exact& e)
                                { return vostSdifNameValueText(e.text.c_str()) == carried->Value; });
        if (!of->taken)
            return;
        for (const Exact& e : of->entries)
        {
            vostSdifVisit();
            // A text of tabs or line feeds is no number.
            const VostValSt typed = std::strpbrk(e.text.c_str(), "\t\n") != nullptr
                                        ? vostSymbolVal(vostSymId(e.text.c_str()))
                                        : vostSdifTypedValue(e.text.c_str());
            fn(vostSymId(e.key.c_str()), typed);
        }
    };
    vostSdifForEachPair(table,
                        [&](const char* key, const VostValSt& value)
                        {
                            const auto found = exact.find(key);
                            if (found != exact.end() && !found->second.judged)
                                judge(key, &found->second);
                            if (found == exact.end() || !found->second.taken)
                            {
                                vostSdifVisit();
                                fn(key, value);
                            }
                        });
}

// The room the tables reserve passed what the file may.
void refuseRoom(vostSdifImportData* data)
{
    vostSdifRefuse(data, "its tracks would need more than the %llu bytes a file of its size may reserve",
                   static_cast<unsigned long long>(data->RoomBudget));
}

// Room reserved for a track of this kind.
bool reserve(vostSdifImportData* data, const VostTrackSt* kind, int maxSize)
{
    if (vostSdifCharge(&data->RoomUsed, data->RoomBudget,
                       vostSdifTrackBytes(maxSize, kind->mxRows, kind->mxCols, kind->nonNumType,
                                          kind->timeTags != nullptr, kind->mxVarRows != nullptr, 128)))
        return true;
    refuseRoom(data);
    return false;
}

// An element about to be appended, of its track's shape, against what the
// file holds; false, the read failed, when the file does not hold that much.
bool takeElement(vostSdifImportData* data, const VostTrackSt* track)
{
    if (vostSdifCharge(&data->StorageUsed, data->StorageBudget,
                       vostSdifElementBytes(track->mxData != nullptr ? track->mxRows : 0,
                                            track->mxData != nullptr ? track->mxCols : 0,
                                            track->nonNumType, track->timeTags != nullptr,
                                            track->mxVarRows != nullptr)))
        return true;
    data->ErrorCode = -8;
    data->State = 1;
    vostSdifNote(data->LastMessage, &data->MessageCount,
                 "Vost container error: the frames make elements of more than the file holds");
    vostSdifRefuse(data, "its frames make elements of more than the %llu bytes a file of its size may hold",
                   static_cast<unsigned long long>(data->StorageBudget));
    return false;
}

// The lowest buffer holding a track of each index so far (INT_MAX for none).
using LowestBuffers = std::vector<int>;

void readTrackTable(vostSdifImportData* data, SdifFileSt* file, const SdifNameValueTableSt* table,
                    LowestBuffers* lowest)
{
    VostContainerSt* c = data->Container;
    const int bi = pairInt(table, "Vost.Track.BufferIndex", INT_MIN);
    const int ti = pairInt(table, "Vost.Track.Index", INT_MIN);
    if (bi == INT_MIN)
    {
        vostSdifNote(data->LastMessage, &data->MessageCount, "missing buffer index");
        return;
    }
    if (bi < 0 || bi >= c->numBuffers)
    {
        vostSdifNote(data->LastMessage, &data->MessageCount, "invalid buffer index: %d", bi);
        return;
    }
    if (ti < 0 || ti >= c->numTracks)
    {
        vostSdifNote(data->LastMessage, &data->MessageCount, "invalid track index: %d", ti);
        return;
    }
    if (vostContainer_getTrackByIndex(c, bi, ti) != nullptr)
        return;
    int rows = 1, varRows = 0, cols = 1, timeTags = 0, nonNum = 0;
    if (bi == 0)
    {
        rows = pairInt(table, "Vost.Track.MxRows", 1);
        varRows = pairInt(table, "Vost.Track.MxVarRows", 0);
        cols = pairInt(table, "Vost.Track.MxCols", 1);
        timeTags = pairInt(table, "Vost.Track.TimeTags", 0);
        nonNum = pairInt(table, "Vost.Track.NonNumType", 0);
        if (const char* name = pairValue(table, "Vost.Track.Name"))
            c->trackNames.items[ti] = nameOf(table, name, "Vost.Track.EscapedName");
        const auto found = data->ColumnNames.find(trackSignature(ti));
        if (found != data->ColumnNames.end())
            vostSdifSetColumnNames(c, ti, found->second);
    }
    else
    {
        // The kind of the first buffer's track of this index when there is one.
        const int first = (*lowest)[static_cast<size_t>(ti)];
        VostTrackSt* kind = first < bi ? vostContainer_getTrackByIndex(c, first, ti) : nullptr;
        if (kind != nullptr)
        {
            rows = kind->mxRows;
            cols = kind->mxCols;
            timeTags = kind->timeTags != nullptr ? 1 : 0;
            nonNum = kind->nonNumType;
        }
        else
        {
            rows = pairInt(table, "Vost.Track.MxRows", 1);
            cols = pairInt(table, "Vost.Track.MxCols", 1);
            timeTags = pairInt(table, "Vost.Track.TimeTags", 0);
            nonNum = pairInt(table, "Vost.Track.NonNumType", 0);
        }
    }
    int maxSize = pairInt(table, "Vost.Track.Capacity", 256);
    rows = pairInt(table, "Vost.Track.MxRows", rows);
    varRows = pairInt(table, "Vost.Track.MxVarRows", varRows);
    cols = pairInt(table, "Vost.Track.MxCols", cols);
    maxSize = pairInt(table, "Vost.Track.MaxSize", maxSize);
    const int size = pairInt(table, "Vost.Track.Size", 0);
    double rate = 1000.0;
    double value = 0.0;
    if (vostSdifParseDouble(pairValue(table, "Vost.Track.SampleRate"), &value) && std::isfinite(value) && value > 0)
        rate = value;
    const bool knownType =
        nonNum == VostNonNumNone || nonNum == VostNonNumLabel || vostNonNumUserType_getName(nonNum) != nullptr;
    if (maxSize < 0 || size < 0 || !knownType || !readableShape(rows, cols))
    {
        data->ErrorCode = -8;
        if (!readableShape(rows, cols))
            vostSdifRefuse(data, "track %d of buffer %d has %d x %d values an element, more than %llu", ti, bi, rows,
                           cols, static_cast<unsigned long long>(kMaxCells));
        else
            vostSdifRefuse(data, "the table of track %d of buffer %d describes no track (size %d of %d, type %d)", ti,
                           bi, size, maxSize, nonNum);
        return;
    }
    // Elements no frame carries are made from the table's size, room made for them.
    const bool sized = sizedByTable(rows, cols, nonNum, timeTags != 0);
    const uint64_t room = readerRoom(maxSize, rows, cols, nonNum, timeTags, true);
    const uint64_t elements = sized ? sizedElementsBytes(size, nonNum) : 0;
    if (!vostSdifCharge(&data->RoomUsed, data->RoomBudget, room > UINT64_MAX - elements ? UINT64_MAX : room + elements))
    {
        data->ErrorCode = -8;
        refuseRoom(data);
        return;
    }
    VostTrackSt* track = vostTrack_createEmpty(maxSize, sized && maxSize > 0 && rows <= 0 && cols <= 0 ? 1 : rows,
                                               cols, nonNum, timeTags, varRows);
    if (track == nullptr)
    {
        data->ErrorCode = -8;
        return;
    }
    if (sized && vostTrack_append(track, std::min(size, track->maxSize)) > 0)
        vostTrack_changedSilently(track);
    const VostValSt fileName = vostSymbolVal(data->FileBaseName);
    vostTrack_setInfo(track, vostSymId("FileName"), &fileName);
    track->sampleRate = rate;
    track->samplePeriod = 1000.0 / rate;
    if (!timeTags && vostSdifParseDouble(pairValue(table, "Vost.Track.SampleOffset"), &value) && std::isfinite(value))
        track->sampleOffset = value;
    _vostContainer_setTrack(c, bi, ti, track);
    data->TableSizes[static_cast<size_t>(bi) * static_cast<size_t>(c->numTracks) + static_cast<size_t>(ti)] = size;
    int& lowestOfIndex = (*lowest)[static_cast<size_t>(ti)];
    lowestOfIndex = std::min(lowestOfIndex, bi);
    forEachInformation(table, [&](const char* key, const VostValSt& entry) { vostTrack_setInfo(track, key, &entry); });
    ++data->DataTrackCount;
    (void)file;
}

void makeConsistent(vostSdifImportData* data)
{
    VostContainerSt* c = data->Container;
    for (int t = 0; t < c->numTracks; ++t)
    {
        VostTrackSt* reference = vostContainer_getTrackByIndex(c, 0, t);
        if (reference == nullptr)
        {
            VostTrackSt* first = nullptr;
            for (int b = 1; b < c->numBuffers && first == nullptr; ++b)
                first = vostContainer_getTrackByIndex(c, b, t);
            // Buffer 0 takes the kind of the first buffer having the index.
            reference = first != nullptr ? vostTrack_cloneEmpty(first) : vostTrack_createEmpty(0, 0, 0, 0, 0, 0);
            if (reference == nullptr || (first != nullptr && !reserve(data, first, first->maxSize)))
            {
                vostTrack_delete(reference);
                data->ErrorCode = -8;
                continue;
            }
            _vostContainer_setTrack(c, 0, t, reference);
        }
        for (int b = 1; b < c->numBuffers; ++b)
        {
            VostTrackSt* track = vostContainer_getTrackByIndex(c, b, t);
            VostTrackSt* copy = nullptr;
            if (track == nullptr)
            {
                if (!reserve(data, reference, reference->maxSize))
                {
                    data->ErrorCode = -8;
                    continue;
                }
                copy = vostTrack_cloneEmpty(reference);
            }
            else if (!vostTrack_checkKind(track, reference))
                copy = vostTrack_cloneModified(track, track->maxSize, reference->mxRows, reference->mxCols,
                                               reference->nonNumType, reference->timeTags != nullptr,
                                               track->mxVarRows != nullptr);
            else
                continue;
            if (copy == nullptr)
            {
                data->ErrorCode = -8;
                continue;
            }
            _vostContainer_setTrack(c, b, t, copy);
            vostTrack_release(track);
        }
    }
}

int vostOpenCallback(SdifFileSt* file, void* user)
{
    auto* data = static_cast<vostSdifImportData*>(user);
    const int previous = vostSdifOpenFile(file, data);
    if (previous == 3)
    {
        VostContainerSt* c = data->Container;
        SdifListSt* tables = file->NameValues != nullptr ? file->NameValues->Tables : nullptr;
        const uint32_t tableCount = tables != nullptr ? tables->Count : 0;
        // The file's matrix types: column names of each track index.
        for (int j = 0; j < kMaxTracks; ++j)
            if (const SdifMatrixTypeSt* type = SdifGetMatrixType(file->MatrixTypesTable, trackSignature(j)))
                data->ColumnNames[trackSignature(j)] = vostSdifColumnNamesOf(type);
        bool first = true;
        LowestBuffers lowest;
        for (SdifListNodeSt* node = tables != nullptr ? tables->First : nullptr;
             node != nullptr && data->ErrorCode == 0; node = node->Next)
        {
            const auto* table = static_cast<const SdifNameValueTableSt*>(node->Data);
            if (first)
            {
                first = false;
                if (SdifNameValueTableGetNV(table, "Vost.Container.Version") == nullptr)
                {
                    data->ErrorCode = -9;
                    vostSdifRefuse(data, "not a container file (its first table has no Vost.Container.Version)");
                    break;
                }
                const int buffers = pairInt(table, "Vost.Container.NumBuffers", 1);
                const int tracks = pairInt(table, "Vost.Container.NumTracks", 1);
                // Every cell has a table in a written file.
                if (buffers < 1 || tracks < 1 || tracks > kMaxTracks ||
                    static_cast<int64_t>(buffers) * tracks > static_cast<int64_t>(tableCount))
                {
                    data->ErrorCode = -8;
                    vostSdifRefuse(data, "its container table gives %d buffers of %d tracks, which its %u tables cannot describe",
                                   buffers, tracks, tableCount);
                    break;
                }
                if (_vostContainer_redimension(c, buffers, tracks) != 0)
                {
                    data->ErrorCode = -8;
                    break;
                }
                lowest.assign(static_cast<size_t>(tracks), INT_MAX);
                data->TableSizes.assign(static_cast<size_t>(buffers) * static_cast<size_t>(tracks), -1);
                continue;
            }
            if (isBufferTable(table))
            {
                const int b = pairInt(table, "Vost.Buffer.Index", -1);
                if (b < 0 || b >= c->numBuffers)
                    continue;
                if (const char* name = pairValue(table, "Vost.Buffer.Name"))
                    vostContainer_setBufferName(c, b, nameOf(table, name, "Vost.Buffer.EscapedName"));
                forEachInformation(table, [&](const char* key, const VostValSt& value)
                                   { vostContainer_setBufferInfo(c, b, key, &value); });
                continue;
            }
            vostSdifVisit();
            readTrackTable(data, file, table, &lowest);
        }
        if (first && data->ErrorCode == 0)
        {
            data->ErrorCode = -9;
            vostSdifRefuse(data, "not a container file (it has no name-value table)");
        }
        if (data->ErrorCode == 0)
            makeConsistent(data);
    }
    if (previous != 1 && data->ErrorCode == 0)
        return 1;
    data->State = 1;
    return 0;
}

VostTrackSt* streamTrack(vostSdifImportData* data, uint32_t stream, int* buffer, int* index)
{
    *buffer = static_cast<int>(stream / 10000u);
    *index = static_cast<int>(stream % 10000u);
    if (*buffer >= data->Container->numBuffers || *index >= data->Container->numTracks)
        return nullptr;
    return vostContainer_getTrackByIndex(data->Container, *buffer, *index);
}

double lastTime(const VostTrackSt* track)
{
    return track->size > 0 ? vostTrack_getTime(track, track->size - 1) : -DBL_MAX;
}

// A track without time tags takes its offset from its table; its first
// frame moves it only when written for another time.
void checkSampleOffset(vostSdifImportData* data, SdifFileSt* file, VostTrackSt* track, double time, int ti, int b,
                       bool noted)
{
    if (track->size != 0 || track->timeTags != nullptr || vostSdifMsWrittenAs(track->sampleOffset, SdifFCurrTime(file)))
        return;
    if (noted)
        vostSdifNote(data->LastMessage, &data->MessageCount,
                     "sample offset missmatch (by %g) for track %d of buffer %d", time - track->sampleOffset, ti, b);
    track->sampleOffset = time;
}

// Whether a track without time tags can take one more element: its time,
// from its index, is finite. A frame that would give it one that is not is
// left out (no writer of this format wrote it).
bool sampleFits(vostSdifImportData* data, SdifFileSt* file, const VostTrackSt* track)
{
    if (track->timeTags != nullptr || std::isfinite(vostTrack_getTime(track, track->size)))
        return true;
    vostSdifNote(data->LastMessage, &data->MessageCount,
                 "skipping frame of stream %u: time %g s beyond what a track can hold", SdifFCurrID(file),
                 SdifFCurrTime(file));
    return false;
}

int vostFrameCallback(SdifFileSt* file, void* user)
{
    auto* data = static_cast<vostSdifImportData*>(user);
    if (data->State == 0 || data->State == 1)
        return 1;
    data->State = 5;
    data->MatrixInFrame = 0;
    data->FrameElement = -1;
    if (SdifFCurrNbMatrix(file) > 0)
        return 1;
    int b = 0, t = 0;
    VostTrackSt* track = streamTrack(data, SdifFCurrID(file), &b, &t);
    const double time = SdifFCurrTime(file) * 1000.0;
    if (track == nullptr)
        return 1;
    if (!vostSdifTimeFits(track, time))
    {
        vostSdifNote(data->LastMessage, &data->MessageCount,
                     "skipping frame of stream %u: time %g s beyond what a track can hold", SdifFCurrID(file),
                     SdifFCurrTime(file));
        return 1;
    }
    if (track->timeTags != nullptr)
    {
        // Equal times are elements of their own; a time before the last is
        // none the writer wrote.
        if (track->size > 0 && time < lastTime(track))
            return 1;
        if (!takeElement(data, track))
            return 0;
        if (vostTrack_append(track, 1) == 1)
        {
            vostTrack_changedSilently(track);
            track->timeTags[track->size - 1] = time;
        }
    }
    else if (track->nonNumType == VostNonNumLabel)
    {
        // An element whose label is empty.
        checkSampleOffset(data, file, track, time, t, b, false);
        if (!sampleFits(data, file, track))
            return 1;
        if (!takeElement(data, track))
            return 0;
        if (vostTrack_append(track, 1) == 1)
            vostTrack_changedSilently(track);
    }
    return 1;
}

// An element's exact time, where the frame's seconds would not give it back:
// taken when it is one the frame's seconds were written for and keeps the
// track's times in order.
void takeExactTime(vostSdifImportData* data, SdifFileSt* file, VostTrackSt* track, int e, int ti, int b)
{
    const SdifMatrixDataSt* m = SdifFCurrMatrixData(file);
    const SdifMatrixHeaderSt* h = m != nullptr ? m->Header : nullptr;
    const double time = h != nullptr && h->NbRow == 1 && h->NbCol == 1 && h->DataType != eSdifText
                            ? SdifMatrixDataGetValue(m, 1, 1)
                            : std::numeric_limits<double>::quiet_NaN();
    const double previous = e > 0 ? track->timeTags[e - 1] : -HUGE_VAL;
    if (vostSdifMsWrittenAs(time, SdifFCurrTime(file)) && time >= previous && vostSdifTimeFits(track, time))
        track->timeTags[e] = time;
    else
        vostSdifNote(data->LastMessage, &data->MessageCount,
                     "ignoring a time not of its frame for track %d of buffer %d", ti, b);
}

// A cell's table size once a frame of its exact times was met.
constexpr int kTimesTaken = -2;

// The exact element times of a track, from the frame written after its
// elements in a stream of no track: taken when the track holds as many
// elements as its table says were written, the rows name its elements in
// order, and the times keep its times in order and within a span it can
// hold; else passed by, the times as the frames gave them.
void takeElementTimes(vostSdifImportData* data, SdifFileSt* file)
{
    const VostContainerSt* c = data->Container;
    const uint32_t stream = SdifFCurrID(file);
    const int64_t b = static_cast<int64_t>(stream / 10000u) - c->numBuffers;
    const int ti = static_cast<int>(stream % 10000u);
    if (b < 0 || b >= c->numBuffers || ti >= c->numTracks)
        return;
    VostTrackSt* track = vostContainer_getTrackByIndex(c, static_cast<int>(b), ti);
    const SdifMatrixDataSt* m = SdifFCurrMatrixData(file);
    const SdifMatrixHeaderSt* h = m != nullptr ? m->Header : nullptr;
    const size_t cell = static_cast<size_t>(b) * static_cast<size_t>(c->numTracks) + static_cast<size_t>(ti);
    const char* why = nullptr;
    // Taken once: a file of many such frames for one long track would
    // otherwise take time growing with their product.
    if (cell < data->TableSizes.size() && data->TableSizes[cell] == kTimesTaken)
        why = "the track's exact times came before";
    else if (track == nullptr || track->timeTags == nullptr)
        why = "the track has no time tags";
    else if (cell >= data->TableSizes.size() || track->size != data->TableSizes[cell])
        why = "the track does not hold the elements written";
    else if (h == nullptr || h->NbCol != 2 || h->DataType == eSdifText)
        why = "not a matrix of (element, time) rows";
    if (cell < data->TableSizes.size())
        data->TableSizes[cell] = kTimesTaken;
    std::vector<double> times;
    if (why == nullptr)
    {
        times.assign(track->timeTags, track->timeTags + track->size);
        double previous = -1.0;
        for (uint32_t r = 1; r <= h->NbRow && why == nullptr; ++r)
        {
            const double e = SdifMatrixDataGetValue(m, static_cast<int>(r), 1);
            const double ms = SdifMatrixDataGetValue(m, static_cast<int>(r), 2);
            if (!(e > previous) || e != std::floor(e) || e >= track->size || !std::isfinite(ms))
                why = "its rows do not name the track's elements in order";
            else
                times[static_cast<size_t>(e)] = ms;
            previous = e;
        }
    }
    if (why == nullptr && (!std::is_sorted(times.begin(), times.end()) ||
                           (!times.empty() && !std::isfinite(times.back() - times.front()))))
        why = "they would not keep the track's times in order";
    if (why != nullptr)
    {
        vostSdifNote(data->LastMessage, &data->MessageCount, "ignoring the exact times of track %d of buffer %lld: %s",
                     ti, static_cast<long long>(b), why);
        return;
    }
    std::copy(times.begin(), times.end(), track->timeTags);
}

int vostMatrixDataCallback(SdifFileSt* file, int, void* user)
{
    auto* data = static_cast<vostSdifImportData*>(user);
    if (data->State < 2)
        return 0;
    int b = 0, ti = 0;
    VostTrackSt* track = streamTrack(data, SdifFCurrID(file), &b, &ti);
    if (track == nullptr)
    {
        if (b >= data->Container->numBuffers && SdifFCurrMatrixSignature(file) == kVostSdifElementTimes)
            takeElementTimes(data, file);
        return 1;
    }
    data->State = 7;
    const bool labels = track->nonNumType == VostNonNumLabel;
    const SdifMatrixHeaderSt* h = file->CurrMtrxH;
    const bool exactTime = h != nullptr && h->Signature == kVostSdifExactTime;
    if (exactTime && track->timeTags == nullptr)
        return 1;
    if (track->mxData == nullptr && !labels && !exactTime)
    {
        // Values its table gives no room for: the table cannot describe the
        // track, and the read fails rather than drop them.
        if (h == nullptr || uint64_t{h->NbRow} * h->NbCol == 0)
            return 1;
        vostSdifNote(data->LastMessage, &data->MessageCount,
                     "matrix dimensions missmatch (%+lld x %+lld) for track %d of buffer %d",
                     static_cast<long long>(h->NbRow) - track->mxRows,
                     static_cast<long long>(h->NbCol) - track->mxCols, ti, b);
        vostSdifRefuse(data, "a matrix of %u x %u in track %d of buffer %d, whose table gives it no values", h->NbRow,
                       h->NbCol, ti, b);
        data->ErrorCode = -8;
        data->State = 1;
        return 0;
    }
    double t = SdifFCurrTime(file) * 1000.0;
    ++data->MatrixInFrame;
    const double last = lastTime(track);
    if (!std::isfinite(t) || !vostSdifTimeFits(track, std::max(last, t)))
    {
        vostSdifNote(data->LastMessage, &data->MessageCount,
                     "skipping frame of stream %u: time %g s beyond what a track can hold", SdifFCurrID(file),
                     SdifFCurrTime(file));
        return 1;
    }
    checkSampleOffset(data, file, track, t, ti, b, true);
    // The matrices of a frame go into one element, the one its first
    // matrix appends: whatever ms -> s -> ms made of its time.
    int e = data->FrameElement;
    if (e < 0)
    {
        const double time = std::max(last, t);
        if (!sampleFits(data, file, track))
            return 1;
        if (!takeElement(data, track))
            return 0;
        if (vostTrack_append(track, 1) != 1)
        {
            vostSdifNote(data->LastMessage, &data->MessageCount, "time missmatch (%g) for track %d of buffer %d",
                         time - last, ti, b);
            return 1;
        }
        vostTrack_changedSilently(track);
        e = data->FrameElement = track->size - 1;
        if (track->timeTags != nullptr)
            track->timeTags[e] = time;
    }
    if (exactTime)
    {
        takeExactTime(data, file, track, e, ti, b);
        return 1;
    }
    const SdifMatrixDataSt* m = SdifFCurrMatrixData(file);
    if (m == nullptr || m->Header == nullptr)
        return 1;
    h = m->Header;
    if (h->DataType == eSdifText && labels)
    {
        const uint64_t take = std::min<uint64_t>(h->NbCol, static_cast<uint64_t>(h->NbRow) * h->NbCol);
        const char* chars = static_cast<const char*>(m->Data);
        const size_t length = chars != nullptr ? strnlen(chars, static_cast<size_t>(take)) : 0;
        vostTrack_setLabel(track, e, length > 0 ? vostSymId(std::string(chars, length).c_str()) : nullptr);
    }
    else if (track->mxData != nullptr && h->DataType != eSdifText && h->NbRow <= static_cast<uint32_t>(track->mxRows) &&
             h->NbCol == static_cast<uint32_t>(track->mxCols))
    {
        SdifCopyMatrixDataToFloat4(m, track->mxData + static_cast<std::ptrdiff_t>(e) * track->mxRows * track->mxCols);
        const int rows = std::min(static_cast<int>(h->NbRow), track->mxRows);
        if (rows != track->mxRows && track->mxVarRows == nullptr)
            _vostTrack_allocMatrixVarRows(track);
        if (track->mxVarRows != nullptr)
            track->mxVarRows[e] = rows;
    }
    else
        vostSdifNote(data->LastMessage, &data->MessageCount,
                     "matrix dimensions missmatch (%+lld x %+lld) for track %d of buffer %d",
                     static_cast<long long>(h->NbRow) - track->mxRows, static_cast<long long>(h->NbCol) - track->mxCols,
                     ti, b);
    return 1;
}

void releaseContainer(VostContainerSt* c)
{
    vostContainer_deinit(c);
}

int readContainer(vostSdifImportData& data, VostContainerSt* container, VostContainerSt* temporary, int buffer,
                  int trackIndex, int insert, int64_t fileSize, const VostSdifMemoryWatch& watch)
{
    data.StorageBudget = vostSdifStorageBudget(fileSize);
    data.RoomBudget = vostSdifRoomBudget(fileSize);
    data.State = 3;
    if (data.ErrorCode == 0)
        SdifReadFilePath(data.Path, vostSdifGuarded<vostOpenCallback, 0>, vostSdifGuarded<vostFrameCallback, 0>,
                         nullptr, vostSdifGuarded<vostMatrixDataCallback, 0>, nullptr, &data);
    // The temporary container holds what was read: it moves only when whole.
    if (watch.ranOut())
        vostSdifOutOfMemory(&data);
    if (!data.Opened)
        vostSdifRefuse(&data, "its header or declarations could not be read");
    if (data.ErrorCode != 0 || data.Failed || !data.Opened)
        return -8;
    if (data.DataTrackCount == 0)
        return -7;
    const int moved = _vostContainer_transfer(container, temporary, buffer, trackIndex, insert);
    if (moved == -1)
        vostSdifRefuse(&data, "its tracks could not be moved into the container");
    return moved == -1 ? -8 : moved == -4 ? -6 : 0;
}
} // namespace

int vostContainer_import(VostContainerSt* container, int buffer, int trackIndex, const char* path, void*,
                         int insert)
{
    if (container == nullptr)
        return -8;
    int64_t fileSize = 0;
    if (vostSdifCheckHeader(path, &fileSize) != 0)
        return -4;
    vostSdifStart();
    VostContainerSt temporary{};
    vostContainer_init(&temporary);
    vostSdifClampIndices(container, &buffer, &trackIndex);
    int result = -8;
    bool ranOut = false;
    {
        VostSdifMemoryWatch watch;
        try
        {
            vostSdifImportData data;
            vostSdifImportData_init(&data, &temporary, buffer, trackIndex, path, 1, insert);
            try
            {
                result = readContainer(data, container, &temporary, buffer, trackIndex, insert, fileSize, watch);
            }
            catch (...)
            {
                vostSdifImportData_deinit(&data);
                throw;
            }
            ranOut = data.OutOfMemory != 0 || (result != 0 && watch.ranOut());
            if (result == -8 && !ranOut)
                vostSdifSayRefused(&data, path);
            vostSdifImportData_deinit(&data);
        }
        catch (...)
        {
            watch.exhausted();
            result = -8;
        }
        ranOut = ranOut || (result != 0 && watch.ranOut());
    }
    releaseContainer(&temporary);
    if (ranOut)
    {
        char message[kVostSdifMessageSize] = "";
        int count = 0;
        vostSdifSayOutOfMemory(message, &count, true, false, path);
        return -8;
    }
    return result;
}
