#include "sdif/sdif_container_internal.h"

#include "trackdata/core/vost_container_internal.h"
#include "trackdata/core/vost_track_internal.h"
#include "trackdata/core/vost_util_internal.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const double kLowest = -DBL_MAX;

const char* kindKey(uint32_t stream, SdifSignature frame, SdifSignature matrix)
{
    char key[128];
    char f[5];
    std::memcpy(f, SdifSignatureToString(frame), 4);
    f[4] = '\0';
    if (matrix == 0)
        std::snprintf(key, sizeof key, "%u-%s", stream, f);
    else
        std::snprintf(key, sizeof key, "%u-%s-%s", stream, f, SdifSignatureToString(matrix));
    return vostSymId(key);
}

VostValSt symKey(const char* key)
{
    return vostSymbolVal(key);
}

VostValSt pointerVal(void* p)
{
    VostValSt v{};
    v.type = VostValObject;
    v.value.p = p;
    return v;
}

VostTrackSt* trackOfKey(vostSdifImportData* data, const char* key)
{
    VostValSt value{};
    const VostValSt k = symKey(key);
    if (!vostHash_get(&data->TracksByKey, &k, &value) || value.type != VostValObject)
        return nullptr;
    return static_cast<VostTrackSt*>(value.value.p);
}

// The track a frame or matrix of this kind goes to (the last kind is cached:
// no key text per matrix while the kind does not change).
VostTrackSt* targetTrack(vostSdifImportData* data, uint32_t stream, SdifSignature frame, SdifSignature matrix)
{
    if (data->DestinationTrack != nullptr)
        return data->DestinationTrack;
    if (data->CacheValid && data->CacheStream == stream && data->CacheFrame == frame && data->CacheMatrix == matrix)
        return data->CacheTrack;
    const auto kind = std::make_tuple(stream, frame, matrix);
    auto found = data->Kinds.find(kind);
    if (found == data->Kinds.end())
    {
        const char* key = kindKey(stream, frame, matrix);
        found = data->Kinds.emplace(kind, vostSdifImportData::KindSeen{key, key != nullptr ? trackOfKey(data, key) : nullptr, 0.0})
                    .first;
    }
    data->CacheKey = found->second.Key;
    data->CacheTrack = found->second.Track;
    data->CacheStream = stream;
    data->CacheFrame = frame;
    data->CacheMatrix = matrix;
    data->CacheValid = 1;
    return data->CacheTrack;
}

// Charges bytes to the import's bound; false, the import refused, when the
// bound does not have them.
bool charge(vostSdifImportData* data, uint64_t bytes)
{
    if (vostSdifCharge(&data->StorageUsed, data->StorageBudget, bytes))
        return true;
    vostSdifRefuseTooBig(data);
    return false;
}

// A kind or a name-value table met in the counting pass: its allowance
// joins the bound.
void allow(vostSdifImportData* data)
{
    const uint64_t allowance = vostSdifKindAllowance();
    data->StorageBudget =
        data->StorageBudget > UINT64_MAX - allowance ? UINT64_MAX : data->StorageBudget + allowance;
}

// A kind met for the first time in the counting pass: its allowance, and
// what counting it holds charged.
bool countKind(vostSdifImportData* data)
{
    allow(data);
    return charge(data, kVostSdifCountBytes);
}

// While a pass reads, what the library holds counts against the import's
// bound; what it still holds when the pass ends (the query tree) stays
// charged. A block the bound refused makes the import's answer -7. In the
// counting pass each entry of the file's declarations brings its allowance;
// the import pass reads the same entries again and brings none.
class LibraryHeld
{
public:
    LibraryHeld(vostSdifImportData* import, bool counting)
        : data(import), bound{&import->StorageUsed, &import->StorageBudget, 0, 0, {}, 0},
          before(SdifSetHeldBound(&bound))
    {
        data->LibraryBound = &bound;
        for (int entry = 0; counting && entry < eSdifHeldEntryKinds; ++entry)
            bound.Allowance[entry] = vostSdifEntryAllowance(static_cast<SdifHeldEntryET>(entry));
        // The query tree, made with the record, is the counting pass's: held
        // from its start, and charged with what it grows to.
        if (const SdifQueryTreeSt* tree = counting ? data->Query : nullptr)
            bound.Held = SdifHeldBytesOf(tree) + SdifHeldBytesOf(tree->Nodes) + SdifHeldBytesOf(tree->Index);
    }
    ~LibraryHeld()
    {
        SdifSetHeldBound(before);
        data->LibraryBound = nullptr;
        if (bound.Held > 0)
            data->StorageUsed += static_cast<uint64_t>(bound.Held);
        if (bound.Exhausted)
            vostSdifOutOfMemory(data);
        if (bound.Refused)
            vostSdifRefuseTooBig(data);
    }
    LibraryHeld(const LibraryHeld&) = delete;
    LibraryHeld& operator=(const LibraryHeld&) = delete;

private:
    vostSdifImportData* data;
    SdifHeldBoundSt bound;
    SdifHeldBoundSt* before;
};

// Whether the import has stopped: refused, or the library refused a block
// (what it reads then is missing).
bool stopped(vostSdifImportData* data)
{
    if (data->ErrorCode == 0 && data->LibraryBound != nullptr && data->LibraryBound->Refused)
        vostSdifRefuseTooBig(data);
    vostSdifMemoryRanOut(data);
    return data->ErrorCode != 0;
}

// Room of a kind: n x 1.2 rounded up, or -1 past the int range.
int64_t roomFor(double n)
{
    const double room = std::ceil(n * 1.2);
    return room > static_cast<double>(INT_MAX) ? -1 : static_cast<int64_t>(room);
}

// The import holds a reference on every track it makes until it ends: a
// track it placed may be put out of its cell again (a later table of the
// same name takes that index) while the import still lists it.
void keepCreated(vostSdifImportData* data, VostTrackSt* track)
{
    vostTrack_retain(track);
    data->CreatedTracks.push_back(track);
}

// A track of the kind, its room and what it costs however small charged to
// the read's storage with `extra` bytes held for it meanwhile.
bool chargeTrack(vostSdifImportData* data, int64_t maxSize, int rows, int cols, int nonNum, int timeTagged,
                 int varRows, uint64_t extra)
{
    if (maxSize < 0)
    {
        data->ErrorCode = -7;
        vostSdifRefuse(data, "a kind of it has more elements than a track can hold");
        return false;
    }
    const uint64_t bytes = vostSdifTrackBytes(maxSize, rows, cols, nonNum, timeTagged, varRows, 1);
    return charge(data, bytes > UINT64_MAX - extra ? UINT64_MAX : bytes + extra);
}

// A track charged before, made and kept.
VostTrackSt* makeTrack(vostSdifImportData* data, int64_t maxSize, int rows, int cols, int nonNum, int timeTagged,
                       int varRows)
{
    VostTrackSt* track =
        vostTrackCreateWithRoom(static_cast<int>(maxSize), rows, cols, nonNum, timeTagged, varRows, 1);
    if (track == nullptr)
    {
        if (data->ErrorCode == 0)
            data->ErrorCode = -8;
        return nullptr;
    }
    keepCreated(data, track);
    return track;
}

VostTrackSt* createCounted(vostSdifImportData* data, int64_t maxSize, int rows, int cols, int nonNum,
                           int timeTagged, int varRows, uint64_t extra)
{
    if (!chargeTrack(data, maxSize, rows, cols, nonNum, timeTagged, varRows, extra))
        return nullptr;
    return makeTrack(data, maxSize, rows, cols, nonNum, timeTagged, varRows);
}

void setInfoSym(VostTrackSt* track, const char* key, const char* value)
{
    const VostValSt v = vostSymbolVal(vostSymId(value));
    vostTrack_setInfo(track, vostSymId(key), &v);
}

void setKindInfo(vostSdifImportData* data, VostTrackSt* track, uint32_t stream, SdifSignature frame)
{
    const VostValSt file = vostSymbolVal(data->FileBaseName);
    vostTrack_setInfo(track, vostSymId("FileName"), &file);
    const VostValSt id = vostSdifStreamIdVal(stream);
    vostTrack_setInfo(track, vostSymId("SDIF.StreamId"), &id);
    char f[5] = {};
    std::memcpy(f, SdifSignatureToString(frame), 4);
    setInfoSym(track, "SDIF.FrameSignature", f);
}

void putKind(vostSdifImportData* data, const char* key, VostTrackSt* track, SdifSignature matrix)
{
    const VostValSt k = symKey(key);
    const VostValSt t = pointerVal(track);
    VostValSt s{};
    s.type = VostValObject;
    s.value.p = reinterpret_cast<void*>(static_cast<uintptr_t>(matrix));
    vostHash_insert(&data->TracksByKey, &k, &t);
    vostHash_insert(&data->SignaturesByKey, &k, &s);
}

// The kind's component name as the export writes it, interned (charged
// first), or null.
const char* componentName(vostSdifImportData* data, SdifFileSt* file, SdifSignature frame, SdifSignature matrix)
{
    const SdifFrameTypeSt* type = nullptr;
    if (gSdifPredefinedTypes != nullptr)
        type = SdifGetFrameType(gSdifPredefinedTypes->FrameTypesTable, frame);
    if (type == nullptr)
        type = SdifGetFrameType(file->FrameTypesTable, frame);
    if (type == nullptr)
        return nullptr;
    const SdifComponentSt* component = SdifFrameTypeGetComponent_MtrxS(type, matrix);
    // A component the writers named "unnamed" had no name; a name is kept as
    // the export writes it.
    if (component == nullptr || vostSdifIsUnnamed(component->Name))
        return nullptr;
    const std::string name = vostSdifWritableName(component->Name);
    return charge(data, vostSdifInternedBytes(name.c_str())) ? vostSymId(name.c_str()) : nullptr;
}

// Whether the current frame's time is finite in ms. No track can hold one
// that is not: such a frame is left out, and the rest of the file imported.
bool frameTimeFinite(SdifFileSt* file)
{
    return std::isfinite(SdifFCurrTime(file) * 1000.0);
}

// The time (ms) of a new element of the track at the current frame, the
// shared offset moved so that times never go back within a track. A span
// that the track cannot hold fails the import: leaving the frame out would
// answer success with data missing.
bool elementTime(vostSdifImportData* data, SdifFileSt* file, const VostTrackSt* track, double* time)
{
    const double t = SdifFCurrTime(file) * 1000.0;
    double offset = data->TimeOffset;
    const int n = track->size;
    const double previous = track->timeTags != nullptr && n > 0 ? track->timeTags[n - 1] : -HUGE_VAL;
    if (previous > t + offset)
        offset = previous - t;
    // With offsets far larger than the times, rounding must not take a time
    // back either.
    *time = std::max(t + offset, previous);
    if (track->timeTags == nullptr || vostSdifTimeFits(track, *time))
    {
        data->TimeOffset = offset;
        return true;
    }
    data->State = 1;
    data->Failed = 1;
    vostSdifNote(data->LastMessage, &data->MessageCount,
                 "Vost SDIF error: time %g s of frame %s in stream %u beyond what a track can hold",
                 SdifFCurrTime(file), SdifSignatureToString(SdifFCurrFrameSignature(file)), SdifFCurrID(file));
    return false;
}

int appendOne(VostTrackSt* track)
{
    if (vostTrack_append(track, 1) != 1)
        return -1;
    vostTrack_changedSilently(track);
    return track->size - 1;
}

// The name-value tables the import makes tracks of, in file order: all of
// them when one holds a pair, with one track per kind and everything or
// 1NVT selected; none otherwise.
std::vector<SdifNameValueTableSt*> tablesToImport(const vostSdifImportData* data, const SdifFileSt* file)
{
    std::vector<SdifNameValueTableSt*> list;
    if (data->TrackIndex >= 0 || (data->SelectionText[0] != '\0' && std::strcmp(data->SelectionText, "1NVT") != 0))
        return list;
    const SdifListSt* tables = file->NameValues != nullptr ? file->NameValues->Tables : nullptr;
    bool anyPair = false;
    for (const SdifListNodeSt* node = tables != nullptr ? tables->First : nullptr; node != nullptr; node = node->Next)
    {
        // A table the library could not make is a null entry.
        auto* table = static_cast<SdifNameValueTableSt*>(node->Data);
        if (table == nullptr)
            continue;
        list.push_back(table);
        anyPair = anyPair || SdifHashTableGetNbData(table->Pairs) > 0;
    }
    if (!anyPair)
        list.clear();
    return list;
}

// The name of the track of table i of the list: none without a prefix.
// Whole: names cut short could fall together, and a name taken puts the
// track into the index that has it.
std::string tableTrackName(const vostSdifImportData* data, const std::vector<SdifNameValueTableSt*>& list, size_t i)
{
    if (data->NamePrefix == nullptr)
        return "";
    std::string text = std::string(data->NamePrefix) + "-NVT";
    const SdifNameValueSt* tableName = SdifNameValueTableGetNV(list[i], "TableName");
    if (tableName != nullptr && tableName->Value != nullptr)
        text += std::string("-") + tableName->Value;
    else if (i > 0 || i + 1 < list.size())
        text += "-" + std::to_string(i + 1);
    return text;
}

int openCallback(SdifFileSt* file, void* user)
{
    auto* data = static_cast<vostSdifImportData*>(user);
    const int previous = vostSdifOpenFile(file, data);
    if (file->Selection != nullptr)
        SdifReplaceSelection(data->SelectionText, file->Selection);
    if (previous != 2 && previous != 3)
        return 1;
    // What the library refused is missing from its tables.
    if (stopped(data))
        return 0;
    const std::vector<SdifNameValueTableSt*> list = tablesToImport(data, file);
    if (previous == 2)
    {
        // Counting: a table's track has a kind's allowance and costs what a
        // kind's track does, with its place in the list of tables, its name,
        // and for each pair an entry of information and the pair as copied
        // in order.
        for (size_t i = 0; i < list.size(); ++i)
        {
            allow(data);
            uint64_t held = kVostSdifKindBytes + 2 * sizeof(void*) +
                            vostSdifInfoBytes(tableTrackName(data, list, i).c_str(), nullptr);
            SdifHashTableIteratorSt pairs{};
            SdifHashTableIteratorInitLoop(&pairs, list[i]->Pairs);
            while (SdifHashTableIteratorIsNext(&pairs))
            {
                const auto* pair = static_cast<const SdifNameValueSt*>(SdifHashTableIteratorGetNext(&pairs));
                if (pair != nullptr && pair->Name != nullptr && pair->Value != nullptr)
                    held += vostSdifInfoBytes(pair->Name, pair->Value) + vostSdifPairCopyBytes(pair->Name);
            }
            if (!chargeTrack(data, 0, 0, 0, 0, 0, 0, held))
                return 0;
        }
        return 1;
    }
    for (size_t i = 0; i < list.size(); ++i)
    {
        VostTrackSt* track = makeTrack(data, 0, 0, 0, 0, 0, 0);
        if (track == nullptr)
            continue;
        const VostValSt fileName = vostSymbolVal(data->FileBaseName);
        vostTrack_setInfo(track, vostSymId("FileName"), &fileName);
        setInfoSym(track, "SDIF.FrameSignature", "1NVT");
        setInfoSym(track, "SDIF.MatrixSignature", "1NVT");
        copyNvtIntoTrackInfo(list[i], track);
        const std::string name = tableTrackName(data, list, i);
        data->TableTracks.push_back(track);
        data->TableNames.push_back(name.empty() ? nullptr : vostSymId(name.c_str()));
        ++data->TableTrackCount;
    }
    return 1;
}

// The column names of a kind's matrix type, kept while the file is open for
// the track index the kind will have; what they hold, once for the type and
// once for each index, is charged first.
void keepColumnNames(vostSdifImportData* data, SdifFileSt* file, SdifSignature matrix)
{
    auto kept = data->ColumnNames.find(matrix);
    if (kept == data->ColumnNames.end())
    {
        const SdifMatrixTypeSt* type = SdifGetMatrixType(file->MatrixTypesTable, matrix);
        if (type == nullptr || !charge(data, vostSdifColumnNamesBytes(type)))
            return;
        kept = data->ColumnNames.emplace(matrix, vostSdifColumnNamesOf(type)).first;
    }
    const std::vector<const char*>& names = kept->second;
    if (std::any_of(names.begin(), names.end(), [](const char* n) { return n != nullptr; }))
        charge(data, SdifBlockBytes(sizeof(char*) * names.size()));
}

int countFrame(SdifFileSt* file, void* user)
{
    auto* data = static_cast<vostSdifImportData*>(user);
    if (!SdifFCurrFrameIsSelected(file))
        return 0;
    // Kinds the export could not write back are not taken.
    if (!vostSdifDataFrameSignature(SdifFCurrFrameSignature(file)))
    {
        vostSdifNote(data->LastMessage, &data->MessageCount, "skipping frame %s of stream %u: not a data kind",
                     vostSdifSignatureText(SdifFCurrFrameSignature(file)).c_str(), SdifFCurrID(file));
        return 0;
    }
    if (!frameTimeFinite(file))
    {
        vostSdifNote(data->LastMessage, &data->MessageCount,
                     "skipping frame %s of stream %u: time %g s beyond what a track can hold",
                     vostSdifSignatureText(SdifFCurrFrameSignature(file)).c_str(), SdifFCurrID(file),
                     SdifFCurrTime(file));
        return 0;
    }
    if (stopped(data))
        return 0;
    SdifQueryCountFrame(file, data->Query);
    if (SdifFCurrNbMatrix(file) == 0)
    {
        // An element of the track imported into, whatever its kind.
        ++data->EmptyFrameCount;
        // A kind of frames without matrices, each counted once: they land in
        // one track.
        const uint32_t stream = SdifFCurrID(file);
        const SdifSignature frame = SdifFCurrFrameSignature(file);
        if (!data->CacheValid || data->CacheStream != stream || data->CacheFrame != frame || data->CacheMatrix != 0 ||
            data->CacheEmptyFrames == nullptr)
        {
            data->CacheStream = stream;
            data->CacheFrame = frame;
            data->CacheMatrix = 0;
            data->CacheValid = 1;
            const auto placed = data->Kinds.emplace(std::make_tuple(stream, frame, SdifSignature{0}),
                                                    vostSdifImportData::KindSeen{nullptr, nullptr, 0.0});
            if (placed.second)
                countKind(data);
            data->CacheEmptyFrames = &placed.first->second.EmptyFrames;
        }
        ++*data->CacheEmptyFrames;
    }
    return 1;
}

int countMatrix(SdifFileSt* file, int index, void* user)
{
    auto* data = static_cast<vostSdifImportData*>(user);
    if (stopped(data))
        return 0;
    const SdifMatrixHeaderSt* header = file->CurrMtrxH;
    if (header->NbRow == 0 || header->NbCol == 0)
    {
        // A matrix of no cells holds nothing: counted as 0 x 0, its other
        // dimension makes no storage (nor its element's rows).
        const int node = GetSigIndex(data->Query, header->Signature, data->Query->CurrentNode, -1);
        if (node >= 0)
        {
            SdifQueryTreeNodeSt& n = data->Query->Nodes[node];
            ++n.Count;
            n.RowsMin = std::min(n.RowsMin, 0.0);
            n.RowsMax = std::max(n.RowsMax, 0.0);
            n.ColsMin = std::min(n.ColsMin, 0.0);
            n.ColsMax = std::max(n.ColsMax, 0.0);
        }
    }
    else
        SdifQueryCountMatrix(file, index, data->Query);
    const SdifFrameHeaderSt* frame = file->CurrFramH;
    const SdifSignature matrix = file->CurrMtrxH->Signature;
    if (data->CacheValid && data->CacheStream == frame->NumID && data->CacheFrame == frame->Signature &&
        data->CacheMatrix == matrix)
        return 0;
    const auto kind = std::make_tuple(frame->NumID, frame->Signature, matrix);
    const bool seen = data->Kinds.count(kind) != 0;
    data->CacheStream = frame->NumID;
    data->CacheFrame = frame->Signature;
    data->CacheMatrix = matrix;
    data->CacheValid = 1;
    data->CacheEmptyFrames = nullptr;
    if (seen || !countKind(data))
        return 0;
    const char* key = kindKey(frame->NumID, frame->Signature, matrix);
    data->Kinds.emplace(kind, vostSdifImportData::KindSeen{key, nullptr, 0.0});
    if (key == nullptr)
        return 0;
    const VostValSt k = symKey(key);
    VostValSt known{};
    if (vostHash_get(&data->MatrixNames, &k, &known))
        return 0;
    VostValSt value{};
    if (!vostSdifSignatureUsable(matrix))
        vostSdifNote(data->LastMessage, &data->MessageCount, "skipping matrix %s in frame %s of stream %u",
                     vostSdifSignatureText(matrix).c_str(), vostSdifSignatureText(frame->Signature).c_str(),
                     frame->NumID);
    else if (SdifFCurrMatrixIsSelected(file))
    {
        const char* name = componentName(data, file, frame->Signature, matrix);
        value = name != nullptr ? vostSymbolVal(name) : vostIntVal(0);
        keepColumnNames(data, file, matrix);
    }
    vostHash_insert(&data->MatrixNames, &k, &value);
    return 0;
}

int frameCallback(SdifFileSt* file, void* user)
{
    auto* data = static_cast<vostSdifImportData*>(user);
    if (data->State == 0 || data->State == 1)
        return 1;
    data->State = 5;
    data->MatrixInFrame = 0;
    // Left out, as the counting pass noted.
    if (!vostSdifDataFrameSignature(SdifFCurrFrameSignature(file)) || !frameTimeFinite(file))
        return 0;
    if (SdifFCurrNbMatrix(file) > 0)
        return 1;
    VostTrackSt* track = targetTrack(data, SdifFCurrID(file), SdifFCurrFrameSignature(file), 0);
    double t = 0.0;
    if (track == nullptr || !elementTime(data, file, track, &t))
        return 1;
    const int e = appendOne(track);
    if (e >= 0 && track->timeTags != nullptr)
        track->timeTags[e] = t;
    return 1;
}

// A label is interned: what that holds is charged first.
void storeLabel(vostSdifImportData* data, VostTrackSt* track, int e, const SdifMatrixDataSt* m)
{
    const SdifMatrixHeaderSt* h = m->Header;
    const uint64_t cells = static_cast<uint64_t>(h->NbRow) * h->NbCol;
    const uint64_t take = std::min<uint64_t>(h->NbCol, cells);
    const char* chars = static_cast<const char*>(m->Data);
    if (chars == nullptr || take == 0)
        return;
    const size_t length = strnlen(chars, static_cast<size_t>(take));
    if (length == 0)
        return;
    std::string label(chars, length);
    if (charge(data, vostSdifInternedBytes(label.c_str())))
        vostTrack_setLabel(track, e, vostSymId(label.c_str()));
}

// Stores the matrix into element e; the rows stored, or -1 when nothing was.
int storeValues(VostTrackSt* track, int e, const SdifMatrixDataSt* m)
{
    const SdifMatrixHeaderSt* h = m->Header;
    const int rows = static_cast<int>(std::min<uint32_t>(h->NbRow, INT_MAX));
    const int cols = static_cast<int>(std::min<uint32_t>(h->NbCol, INT_MAX));
    if (track->mxData == nullptr || h->DataType == eSdifText)
        return -1;
    // No cells: an element of no rows, as it was counted.
    if (rows == 0 || cols == 0)
        return 0;
    const int storedRows = std::min(rows, track->mxRows);
    if (track->mxRows >= rows && track->mxCols == cols)
    {
        SdifCopyMatrixDataToFloat4(m, track->mxData + static_cast<std::ptrdiff_t>(e) * track->mxRows * track->mxCols);
        return storedRows;
    }
    const int storedCols = std::min(cols, track->mxCols);
    for (int c = 0; c < storedCols; ++c)
        for (int r = 0; r < storedRows; ++r)
            vostTrack_setMatrixElement(track, e, r, c, static_cast<float>(SdifMatrixDataGetValue(m, r + 1, c + 1)));
    return storedRows;
}

int matrixDataCallback(SdifFileSt* file, int, void* user)
{
    auto* data = static_cast<vostSdifImportData*>(user);
    if (data->State < 2)
        return 0;
    data->State = 7;
    if (!vostSdifSignatureUsable(SdifFCurrMatrixSignature(file)))
        return 1;
    VostTrackSt* track =
        targetTrack(data, SdifFCurrID(file), SdifFCurrFrameSignature(file), SdifFCurrMatrixSignature(file));
    double t = 0.0;
    if (track == nullptr)
        return 1;
    if (!elementTime(data, file, track, &t))
        return 0;
    const int e = appendOne(track);
    if (e < 0)
        return 1;
    const SdifMatrixDataSt* m = SdifFCurrMatrixData(file);
    if (m != nullptr && m->Header != nullptr)
    {
        if (m->Header->DataType == eSdifText && track->nonNumType == VostNonNumLabel)
            storeLabel(data, track, e, m);
        else
        {
            const int rows = storeValues(track, e, m);
            if (rows >= 0 && track->mxVarRows != nullptr)
                track->mxVarRows[e] = rows;
        }
    }
    if (track->timeTags != nullptr)
        track->timeTags[e] = t;
    vostTrack_changedSilently(track);
    return data->ErrorCode == 0 ? 1 : 0;
}

// A track to place, where and under what name, and the column names its
// index gets: all of it known before the container changes.
struct Placement
{
    VostTrackSt* track;
    const char* name;
    // The index it goes to: a new one at the end, or the one of its name.
    int index;
    bool replaces;
    // The first placing into an index the container had: what it held is
    // kept to be put back.
    bool keeps;
    const std::vector<const char*>* columns;
};

// What a failed placing puts back: the indices added, the buffer appended,
// the tracks and column names of the indices replaced.
struct Undo
{
    int tracks = 0;
    // Indices the placing adds.
    int adding = 0;
    int appendedBuffer = -1;
    struct Replaced
    {
        int index;
        VostTrackSt* track;
        std::vector<const char*> columns;
    };
    // Each held until the placing ends.
    std::vector<Replaced> replaced;

    Undo() = default;
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;
    ~Undo()
    {
        for (const Replaced& r : replaced)
            if (r.track != nullptr)
                vostTrack_release(r.track);
    }
};

const std::vector<const char*>* columnsOf(const vostSdifImportData* data, SdifSignature signature)
{
    const auto found = data->ColumnNames.find(signature);
    return signature != 0 && found != data->ColumnNames.end() ? &found->second : nullptr;
}

// The tracks in the order they are placed, tables first, each index found by
// name as the container would (a name taken puts the track into that index).
// Made whole, or an exception, before anything is placed.
std::vector<Placement> plan(vostSdifImportData* data, const VostContainerSt* container, int buffer, Undo* undo)
{
    std::vector<Placement> list;
    list.reserve(data->TableTracks.size() + static_cast<size_t>(std::max(data->TracksByKey.count, 0)));
    std::unordered_map<const char*, int> indexOfName;
    for (int t = 0; t < container->numTracks; ++t)
        if (const char* name = container->trackNames.items[t])
            indexOfName.emplace(name, t);
    vostSdifVisit(static_cast<uint64_t>(container->numTracks));
    int next = container->numTracks;
    std::unordered_set<int> kept;
    auto add = [&](VostTrackSt* track, const char* name, const std::vector<const char*>* columns)
    {
        vostSdifVisit();
        const auto named = name != nullptr ? indexOfName.find(name) : indexOfName.end();
        const bool replaces = named != indexOfName.end();
        const int index = replaces ? named->second : next++;
        if (!replaces && name != nullptr)
            indexOfName.emplace(name, index);
        const bool keeps = replaces && index < container->numTracks && kept.insert(index).second;
        if (keeps)
        {
            const VostSymArraySt& names = container->trackColNames[index];
            undo->replaced.push_back(
                Undo::Replaced{index, nullptr, std::vector<const char*>(names.items, names.items + names.count)});
            if (VostTrackSt* old = vostContainer_getTrackByIndex(container, buffer, index))
            {
                vostTrack_retain(old);
                undo->replaced.back().track = old;
            }
        }
        list.push_back(Placement{track, name, index, replaces, keeps, columns});
    };
    for (size_t i = 0; i < data->TableTracks.size(); ++i)
        add(data->TableTracks[i], data->TableNames[i], nullptr);
    // A frame-only key that shares a kind's track comes after the kind's own
    // key: the track is placed once, by its own key.
    std::unordered_set<const VostTrackSt*> placed;
    for (const VostHashEntrySt* e = vostHash_first(&data->TracksByKey); e != nullptr;
         e = vostHash_next(&data->TracksByKey, e))
    {
        auto* track = static_cast<VostTrackSt*>(e->value.value.p);
        if (track == nullptr || !placed.insert(track).second)
            continue;
        const char* name = nullptr;
        if (data->NamePrefix != nullptr)
        {
            if (data->DataTrackCount + data->TableTrackCount >= 2)
                name = vostSymId((std::string(data->NamePrefix) + "-" + e->key.value.s).c_str());
            else
                name = data->NamePrefix;
        }
        VostValSt signature{};
        const std::vector<const char*>* columns = nullptr;
        if (vostHash_get(&data->SignaturesByKey, &e->key, &signature))
            columns = columnsOf(data, static_cast<SdifSignature>(reinterpret_cast<uintptr_t>(signature.value.p)));
        add(track, name, columns);
    }
    undo->adding = next - container->numTracks;
    return list;
}

// Puts the column names; false when the index could not take them.
bool nameColumns(VostContainerSt* container, int index, const std::vector<const char*>* columns)
{
    return columns == nullptr || vostSdifSetColumnNames(container, index, *columns);
}

// Places every track; false, everything placed taken back, when the
// container could not take one.
bool placeAll(VostContainerSt* container, int buffer, const std::vector<Placement>& list, Undo* undo)
{
    undo->tracks = container->numTracks;
    // The grid, the names and the column lists take the new indices first.
    if (assureContainerMaxSize(container, container->numBuffers, container->numTracks + undo->adding) == 0)
        return false;
    for (const Placement& p : list)
    {
        const int index = vostContainer_addTrack(container, buffer, p.track, p.replaces ? p.name : nullptr);
        if (index != p.index)
            return false;
        if (!p.replaces && p.name != nullptr)
            container->trackNames.items[index] = p.name;
        if (!nameColumns(container, index, p.columns))
            return false;
    }
    return true;
}

// Takes back what placeAll placed, and the buffer appended for it.
void takeBack(VostContainerSt* container, int buffer, Undo* undo)
{
    for (const Undo::Replaced& back : undo->replaced)
    {
        if (back.track != nullptr)
            vostContainer_replaceTrack(container, buffer, back.index, back.track, 0);
        // The list keeps its room: the names it had fit.
        VostSymArraySt& names = container->trackColNames[back.index];
        const int n = std::min(names.allocated, static_cast<int>(back.columns.size()));
        std::copy(back.columns.begin(), back.columns.begin() + n, names.items);
        names.count = n;
    }
    const int added = container->numTracks;
    for (int b = 0; b < container->numBuffers; ++b)
        for (int t = undo->tracks; t < added; ++t)
        {
            VostTrackSt* track = vostCell(container, b, t);
            vostCell(container, b, t) = nullptr;
            vostDetachTrack(track);
        }
    for (int t = undo->tracks; t < added; ++t)
    {
        container->trackNames.items[t] = nullptr;
        container->trackColNames[t].count = 0;
    }
    if (added > undo->tracks)
        redimensionContainer(container, container->numBuffers, undo->tracks);
    if (undo->appendedBuffer >= 0)
        vostContainer_removeBuffer(container, undo->appendedBuffer);
}

// Tracks never placed go; those in the container stay there.
void releaseCreated(vostSdifImportData* data)
{
    for (VostTrackSt* track : data->CreatedTracks)
        vostTrack_release(track);
    data->CreatedTracks.clear();
    data->TableTracks.clear();
}

// Counting walk: one track per kind, or the sizes of the one destination.
void createTracks(vostSdifImportData* data, int buffer)
{
    SdifQueryTreeSt* tree = data->Query;
    // The matrix nodes of each frame node, in node order.
    std::vector<std::vector<int>> children(static_cast<size_t>(std::max(tree->NbNodes, 0)));
    for (int m = 0; m < tree->NbNodes; ++m)
    {
        vostSdifVisit();
        const int parent = tree->Nodes[m].Parent;
        if (parent >= 0 && parent < m)
            children[static_cast<size_t>(parent)].push_back(m);
    }
    double total = 0.0;
    double rowsMin = DBL_MAX, rowsMax = 0.0, colsMax = 0.0;
    bool anyMatrix = false;
    for (int f = 0; f < tree->NbNodes; ++f)
    {
        const SdifQueryTreeNodeSt& frame = tree->Nodes[f];
        if (frame.Parent != -1)
            continue;
        const auto stream = static_cast<uint32_t>(frame.StreamID);
        if (frame.MatrixCountMax > 0)
        {
            VostTrackSt* lastKind = nullptr;
            // The stream's frames without matrices land in its last selected
            // kind's track: room for them there alone. The kind's key when
            // selected, else null.
            auto selected = [&](const SdifQueryTreeNodeSt& node, VostValSt* known) -> const char*
            {
                const char* key = kindKey(stream, frame.Signature, node.Signature);
                const VostValSt k = symKey(key);
                return key != nullptr && vostHash_get(&data->MatrixNames, &k, known) && known->type != VostValNone
                           ? key
                           : nullptr;
            };
            const std::vector<int>& kinds = children[static_cast<size_t>(f)];
            int last = -1;
            for (auto m = kinds.rbegin(); m != kinds.rend() && last < 0 && frame.MatrixCountMin == 0; ++m)
            {
                VostValSt known{};
                if (selected(tree->Nodes[*m], &known) != nullptr)
                    last = *m;
            }
            const auto empty = data->Kinds.find(std::make_tuple(stream, frame.Signature, SdifSignature{0}));
            const double emptyFrames = empty != data->Kinds.end() ? empty->second.EmptyFrames : 0.0;
            for (const int m : kinds)
            {
                const SdifQueryTreeNodeSt& node = tree->Nodes[m];
                vostSdifVisit();
                VostValSt known{};
                const char* key = selected(node, &known);
                if (key == nullptr)
                    continue;
                if (data->TrackIndex >= 0)
                {
                    if (data->ColumnSignature == 0)
                        data->ColumnSignature = node.Signature;
                    total += node.Count;
                    rowsMin = std::min(rowsMin, node.RowsMin);
                    rowsMax = std::max(rowsMax, node.RowsMax);
                    colsMax = std::max(colsMax, node.ColsMax);
                    anyMatrix = true;
                    continue;
                }
                const bool labels = node.Signature == SdifStringToSignature("1LAB");
                const double n = node.Count + (m == last ? emptyFrames : 0.0);
                const int rows = labels ? 0 : vostSaturatedInt(node.RowsMax);
                const int cols = labels ? 0 : vostSaturatedInt(node.ColsMax);
                const int varRows = !labels && node.RowsMin != node.RowsMax ? 1 : 0;
                VostTrackSt* track =
                    createCounted(data, roomFor(n), rows, cols, labels ? 1 : 0, 1, varRows, kVostSdifKindBytes);
                if (track == nullptr)
                    break;
                setKindInfo(data, track, stream, frame.Signature);
                char ms[5] = {};
                std::memcpy(ms, SdifSignatureToString(node.Signature), 4);
                setInfoSym(track, "SDIF.MatrixSignature", ms);
                if (known.type == VostValSymbol)
                    vostTrack_setInfo(track, vostSymId("SDIF.MatrixName"), &known);
                putKind(data, key, track, node.Signature);
                lastKind = track;
                ++data->DataTrackCount;
            }
            // Empty frames of the stream land in its last kind's track. Put
            // after the kinds' own keys, so that the track is placed (named,
            // its columns named) by its own key.
            if (frame.MatrixCountMin == 0 && lastKind != nullptr)
                putKind(data, kindKey(stream, frame.Signature, 0), lastKind, 0);
        }
        else if (data->TrackIndex >= 0)
            continue; // its frames are among the empty frames, counted below
        else
        {
            VostTrackSt* track = createCounted(data, roomFor(frame.Count), 0, 0, 0, 1, 1, kVostSdifKindBytes);
            if (track == nullptr)
                break;
            setKindInfo(data, track, stream, frame.Signature);
            putKind(data, kindKey(stream, frame.Signature, 0), track, 0);
            ++data->DataTrackCount;
        }
        if (data->ErrorCode != 0 || vostSdifMemoryRanOut(data))
            break;
    }
    if (data->TrackIndex < 0 || data->ErrorCode != 0)
        return;
    VostTrackSt* current = vostContainer_getTrackByIndex(data->Container, buffer, data->TrackIndex);
    if (current == nullptr)
        return;
    // Every selected matrix and every empty frame is an element.
    total += data->EmptyFrameCount;
    const int64_t room = roomFor(total);
    VostTrackSt* track = nullptr;
    if (room < 0)
    {
        data->ErrorCode = -7;
        vostSdifRefuse(data, "it has more frames and matrices than a track can hold");
        return;
    }
    // What the import makes for this file is charged: a copy of the track of
    // the shape it will have, holding what it keeps and the file's elements.
    // Its room beyond them (a fifth more, and vostTrack_createEmpty's least
    // of 128 elements) holds nothing until the track is written to: the
    // system gives those pages only then. A wide track's room was charged as
    // if the file filled it: one frame of 64 bytes appended to a track of
    // 1 x 1,000,000 was refused as 512 MB.
    const int64_t elements = static_cast<int64_t>(total);
    auto fits = [&](int64_t kept, int rows, int cols, int nonNum, int timeTagged, int varRows)
    { return charge(data, vostSdifTrackBytes(kept + elements, rows, cols, nonNum, timeTagged, varRows, 1)); };
    // Reshaped into a copy: the destination changes only when the read succeeds.
    if (data->Append)
    {
        // The rest of an appended-to track's shape is the track's own.
        const int64_t maxSize = room + current->size;
        if (maxSize > INT_MAX)
        {
            data->ErrorCode = -7;
            vostSdifRefuse(data, "the track appended to cannot hold %lld elements more",
                           static_cast<long long>(room));
            return;
        }
        if (!fits(current->size, current->mxRows, current->mxCols, current->nonNumType, current->timeTags != nullptr,
                  current->mxVarRows != nullptr))
            return;
        track = vostTrack_cloneModified(current, static_cast<int>(maxSize), current->mxRows, current->mxCols,
                                        current->nonNumType, current->timeTags != nullptr,
                                        current->mxVarRows != nullptr);
        data->TimeOffset = vostTrack_getEndTime(current);
    }
    else
    {
        // The shape the file's matrices make.
        const int rows = vostSaturatedInt(rowsMax), cols = vostSaturatedInt(colsMax);
        const int varRows = !anyMatrix || rowsMin != rowsMax ? 1 : 0;
        if (!fits(0, rows, cols, 0, 1, varRows))
            return;
        track = vostTrack_cloneModified(current, static_cast<int>(room), rows, cols, 0, 1, varRows);
        if (track != nullptr)
        {
            vostTrack_clear(track);
            vostTrack_changedSilently(track);
        }
        data->TimeOffset = 0.0;
    }
    if (track == nullptr)
    {
        data->ErrorCode = -8;
        return;
    }
    keepCreated(data, track);
    data->DestinationTrack = track;
    ++data->DataTrackCount;
}

// Moves everything read into the container; false, the container as it
// was, when that failed.
bool commit(vostSdifImportData* data, int buffer)
{
    VostContainerSt* container = data->Container;
    if (data->DestinationTrack != nullptr)
    {
        const std::vector<const char*>* columns = columnsOf(data, data->ColumnSignature);
        VostTrackSt* before = vostContainer_getTrackByIndex(container, buffer, data->TrackIndex);
        if (before != nullptr)
            vostTrack_retain(before);
        std::vector<const char*> namesBefore;
        const VostSymArraySt& names = container->trackColNames[data->TrackIndex];
        namesBefore.assign(names.items, names.items + names.count);
        bool done = vostContainer_replaceTrack(container, buffer, data->TrackIndex, data->DestinationTrack, -1) >= 0;
        // A failure only the count tells (an entry of information, a name) is a failed placing too.
        if (done && (!nameColumns(container, data->TrackIndex, columns) || vostSdifMemoryRanOut(data)))
        {
            if (before != nullptr)
                vostContainer_replaceTrack(container, buffer, data->TrackIndex, before, 0);
            VostSymArraySt& back = container->trackColNames[data->TrackIndex];
            const int n = std::min(back.count, static_cast<int>(namesBefore.size()));
            std::copy(namesBefore.begin(), namesBefore.begin() + n, back.items);
            back.count = n;
            done = false;
        }
        if (before != nullptr)
            vostTrack_release(before);
        if (done)
            vostTrack_changed(data->DestinationTrack);
        return done;
    }
    if (buffer < 0 && !data->Append)
    {
        // The container's content is replaced: the tracks are placed into a
        // fresh one, which then takes its place whole.
        VostContainerSt fresh{};
        vostContainer_init(&fresh);
        bool done = false;
        try
        {
            Undo undo;
            const std::vector<Placement> list = plan(data, &fresh, 0, &undo);
            data->BufferIndex = 0;
            done = fresh.numBuffers == 1 && placeAll(&fresh, 0, list, &undo) && !vostSdifMemoryRanOut(data) &&
                   _vostContainer_transfer(container, &fresh, -1, -1, 0) == 0;
        }
        catch (...)
        {
            vostContainer_deinit(&fresh);
            throw;
        }
        vostContainer_deinit(&fresh);
        return done;
    }
    Undo undo;
    undo.tracks = container->numTracks;
    if (buffer < 0)
    {
        const int buffers = container->numBuffers;
        buffer = vostContainer_getOnlyOrAppendBuffer(container);
        if (buffer < 0)
            return false;
        if (container->numBuffers > buffers)
            undo.appendedBuffer = buffer;
    }
    data->BufferIndex = buffer;
    std::vector<Placement> list;
    try
    {
        list = plan(data, container, buffer, &undo);
    }
    catch (...)
    {
        takeBack(container, buffer, &undo);
        throw;
    }
    // A failure only the count tells (an entry of information, a name) is a failed placing too.
    const bool done = placeAll(container, buffer, list, &undo) && !vostSdifMemoryRanOut(data);
    if (!done)
        takeBack(container, buffer, &undo);
    return done;
}

// The import's record, released however the import ends.
struct ImportRecord
{
    vostSdifImportData data;
    ImportRecord(VostContainerSt* container, int trackIndex, const char* path, int append)
    {
        vostSdifImportData_init(&data, container, -1, trackIndex, path, 0, append);
    }
    ~ImportRecord()
    {
        releaseCreated(&data);
        vostSdifImportData_deinit(&data);
    }
    ImportRecord(const ImportRecord&) = delete;
    ImportRecord& operator=(const ImportRecord&) = delete;
};

int importSdif(vostSdifImportData& data, int buffer, const char* path, const char* selection,
               VostTrackDescriptionSt* description, int64_t fileSize)
{
    data.StorageBudget = vostSdifStorageBudget(fileSize);
    if (selection != nullptr)
        data.SelectionText = selection;
    void* prefix = nullptr;
    if (description != nullptr && vostTrackDescription_getPtr(description, 14, &prefix) && prefix != nullptr)
        data.NamePrefix = static_cast<const char*>(prefix);

    bool readFailed = false;
    if (data.ErrorCode == 0 && !vostSdifMemoryRanOut(&data))
    {
        data.State = 2;
        {
            const LibraryHeld held(&data, true);
            SdifReadFilePath(path, vostSdifGuarded<openCallback, 0>, vostSdifGuarded<countFrame, 0>,
                             vostSdifGuarded<countMatrix, 0>, nullptr, nullptr, &data);
        }
        vostSdifMemoryRanOut(&data);
        // A refusal answers "too big" whatever the read came to.
        if (data.ErrorCode == 0 && (data.Failed || !data.Opened))
            readFailed = true;
        if (!data.Opened)
            vostSdifRefuse(&data, "its header or declarations could not be read");
    }
    if (data.ErrorCode == 0 && !readFailed)
    {
        createTracks(&data, buffer);
        vostSdifMemoryRanOut(&data);
    }
    data.CacheValid = 0;
    data.CacheEmptyFrames = nullptr;
    data.Kinds.clear();
    if (readFailed)
        return -8;
    if (data.ErrorCode != 0 || data.DataTrackCount + data.TableTrackCount == 0)
        return -7;
    data.State = 3;
    data.Opened = 0;
    {
        const LibraryHeld held(&data, false);
        SdifReadFilePath(path, vostSdifGuarded<openCallback, 0>, vostSdifGuarded<frameCallback, 0>, nullptr,
                         vostSdifGuarded<matrixDataCallback, 0>, nullptr, &data);
    }
    vostSdifMemoryRanOut(&data);
    if (data.ErrorCode == -7)
        return -7;
    if (data.Failed || !data.Opened)
        return -8;
    if (data.ErrorCode != 0)
        return -7;
    if (commit(&data, buffer))
        return 0;
    return vostSdifMemoryRanOut(&data) ? -7 : -8;
}
} // namespace

int vostContainer_importSDIF(VostContainerSt* container, int buffer, int trackIndex, const char* path,
                             const char* selection, VostTrackDescriptionSt* description, int append)
{
    if (container == nullptr)
        return -8;
    vostSdifClampIndices(container, &buffer, &trackIndex);
    vostSdifStart();
    int64_t fileSize = 0;
    const int header = vostSdifCheckHeader(path, &fileSize);
    if (header != 0)
        return header;
    char message[kVostSdifMessageSize] = "";
    int messages = 0;
    {
        // Beside the passes' bound, for what the record and the tracks take.
        const VostSdifMemoryWatch watch;
        try
        {
            ImportRecord record(container, trackIndex, path, append);
            const int result = importSdif(record.data, buffer, path, selection, description, fileSize);
            if (!record.data.OutOfMemory && (result == 0 || !watch.ranOut()))
            {
                // Too big or unreadable, said; nothing to import is no failure.
                if (result != 0 && !record.data.Refusal.empty())
                    vostSdifSayRefused(&record.data, path);
                return result;
            }
        }
        catch (...)
        {
            // Memory the system did not give, past the reads' callbacks.
        }
    }
    vostSdifSayOutOfMemory(message, &messages, false, false, path);
    return -7;
}
