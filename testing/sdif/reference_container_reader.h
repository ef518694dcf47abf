/*
 * Reads a container file through the SDIF library's callbacks and compares the result with the
 * container that was written. readContainerFileAsAnyReader checks the file's head, then passes one
 * ReferenceReadSt through the whole read: `open` builds the tracks from the name-value tables and
 * evens out their kinds, after which `frame` and `matrix` append elements to the track a stream
 * number names. Errors and counts gather in that state and are not reset, so each read needs a
 * fresh one. differenceForAnyReader then walks both containers and answers the first difference as
 * text, bringing names and information to the form the tables can carry before it compares them.
 */
#pragma once
// A container file read the way any reader of the format does: the name-value
// tables describe the container and its tracks, each track's stream carries
// its elements, and nothing else is known. Nothing of the project's own reader
// is used: what it keeps beyond that (exact times, elements a table's size
// makes, escaped names, information written exactly) is not seen here. The
// tests hold every file the writer makes to what this reader takes from it.
//
// Settled as the project's reader settled them before it kept more: a track
// index that buffer 0 lacks takes the kind of the first buffer that has it;
// a frame with no matrix is an element of a label track without time tags
// (its label empty); a matrix whose shape its track cannot take is not
// stored; a track gets per-element row counts only from the values stored.
#include "sdif/sdif.h"
#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_hash.h"
#include "trackdata/core/vost_track.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace testing_sdif
{

// The library hands this to each callback as its `user` pointer. `errorCode` stays 0 until a table
// or track fails, `dataTracks` counts only tracks that a table described, and `matrixInFrame` is
// set to 0 at each frame and counted up by the matrices that follow.
struct ReferenceReadSt
{
    VostContainerSt* container = nullptr;
    const char* fileBaseName = nullptr;
    int errorCode = 0;
    int dataTracks = 0;
    int matrixInFrame = 0;
    bool opened = false;
    // What a reader records and goes on past, in order.
    std::vector<std::string> messages;
};

namespace reference_detail
{
// Takes the text only when all of it is one decimal number that fits an int; "12.0", "12 " and
// "3000000000" are refused. `out` is left as it was on failure, and a null text is simply refused,
// so the answer of `pair` can be passed straight in.
inline bool wholeInt(const char* text, int* out)
{
    if (text == nullptr || *text == '\0')
        return false;
    // strtol reports a number too large for long only through errno, which it never sets back to 0
    // itself.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// Like wholeInt, refuses null, empty and partly read texts and leaves `out` alone then, which lets
// a caller put its default there first. Whatever strtod reads is taken, exponents and "inf" among
// them.
inline bool wholeNumber(const char* text, double* out)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (*end != '\0')
        return false;
    *out = v;
    return true;
}

inline const char* pair(const SdifNameValueTableSt* table, const char* name)
{
    const SdifNameValueSt* p = SdifNameValueTableGetNV(table, name);
    return p != nullptr ? p->Value : nullptr;
}

// The fallback stands for a missing pair and for a value that is not a whole int alike: "2.5"
// gives the fallback, not 2.
inline int pairInt(const SdifNameValueTableSt* table, const char* name, int fallback)
{
    int v = 0;
    return wholeInt(pair(table, name), &v) ? v : fallback;
}

// Names with these prefixes describe the container itself, so they are kept out of the information
// of tracks and buffers, both on reading and on comparing.
inline bool reserved(const char* name)
{
    return std::strncmp(name, "SDIF.", 5) == 0 || std::strncmp(name, "Vost.", 5) == 0;
}

// The order of the tries decides the type: "3" is an int, "2.5" a float, "3000000000" a float
// because it does not fit an int, and anything else, the empty text included, a symbol.
inline VostValSt typed(const char* text)
{
    VostValSt v{};
    int i = 0;
    double d = 0.0;
    if (wholeInt(text, &i))
    {
        v.type = VostValInt;
        v.value.i = i;
    }
    else if (wholeNumber(text, &d))
    {
        v.type = VostValFloat;
        v.value.f = static_cast<float>(d);
    }
    else
    {
        v.type = VostValSymbol;
        v.value.s = vostSymId(text);
    }
    return v;
}

// Calls fn(name, value) for every pair not named SDIF. or Vost., in the
// table's own order.
template <typename Fn> void forEachPair(const SdifNameValueTableSt* table, Fn fn)
{
    SdifHashTableIteratorSt iterator{};
    SdifHashTableIteratorInitLoop(&iterator, table->Pairs);
    while (SdifHashTableIteratorIsNext(&iterator))
    {
        const auto* p = static_cast<const SdifNameValueSt*>(SdifHashTableIteratorGetNext(&iterator));
        if (p == nullptr || p->Name == nullptr || p->Value == nullptr || reserved(p->Name))
            continue;
        // The value is a temporary that lives only for this call, so `fn` must not keep its
        // address.
        fn(vostSymId(p->Name), typed(p->Value));
    }
}

// A number as the tables carry it, as text: a float of a whole value reads
// back as an int.
inline std::string valueText(const VostValSt& v)
{
    char number[32];
    switch (v.type)
    {
    case VostValInt:
    case VostValFloat:
        // Nine significant digits tell any two floats apart. The int 3 and the float 3.0 both give
        // "n3", while the text "3" gives "s3", so numbers and texts never compare equal.
        std::snprintf(number, sizeof number, "n%.9g",
                      v.type == VostValInt ? static_cast<double>(v.value.i) : static_cast<double>(v.value.f));
        return number;
    case VostValSymbol:
    case VostValString:
        return std::string("s") + (v.value.s != nullptr ? v.value.s : "");
    default:
        return "?";
    }
}

// Three digits keep the signature at four characters: track 7 gives M007. Indices repeat from 1000
// on, so 1007 gives M007 too.
inline SdifSignature trackSignature(int j)
{
    char text[8];
    std::snprintf(text, sizeof text, "M%03d", j % 1000);
    return SdifStringToSignature(text);
}

// The column names of a matrix type: each named column by its name, "unnamed"
// as none.
inline void columnNames(VostContainerSt* c, const SdifFileSt* file, int t)
{
    // A track whose matrix type the file does not define keeps its column names untouched.
    const SdifMatrixTypeSt* type = SdifGetMatrixType(file->MatrixTypesTable, trackSignature(t));
    if (type == nullptr)
        return;
    vostContainer_setTrackNumMxColNames(c, t, type->ColumnCount);
    int k = 0;
    for (const SdifListNodeSt* n = type->OwnColumns != nullptr ? type->OwnColumns->First : nullptr; n != nullptr;
         n = n->Next, ++k)
    {
        const auto* column = static_cast<const SdifColumnDefSt*>(n->Data);
        // An unnamed column still counts in `k`, so the names after it stay at their own column.
        const bool unnamed = column == nullptr || column->Name == nullptr || std::strcmp(column->Name, "unnamed") == 0;
        vostContainer_setTrackMxColName(c, t, k, unnamed ? nullptr : vostSymId(column->Name));
    }
}

inline void note(ReferenceReadSt* r, const char* what, double by, int track, int buffer)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s (%g) for track %d of buffer %d", what, by, track, buffer);
    r->messages.push_back(text);
}

// Makes one track from one table. Buffer and track index are checked against the size the
// container's table gave, so that table must have been read before; a bad index leaves a message
// and the read goes on, while a track that cannot be made sets the error that stops it.
inline void readTrackTable(ReferenceReadSt* r, const SdifFileSt* file, const SdifNameValueTableSt* table)
{
    VostContainerSt* c = r->container;
    // INT_MIN stands for "no such pair". A missing track index needs no test of its own, as it
    // falls under the negative ones below.
    const int bi = pairInt(table, "Vost.Track.BufferIndex", INT_MIN);
    const int ti = pairInt(table, "Vost.Track.Index", INT_MIN);
    if (bi == INT_MIN)
    {
        r->messages.push_back("missing buffer index");
        return;
    }
    if (bi < 0 || bi >= c->numBuffers)
    {
        r->messages.push_back("invalid buffer index: " + std::to_string(bi));
        return;
    }
    if (ti < 0 || ti >= c->numTracks)
    {
        r->messages.push_back("invalid track index: " + std::to_string(ti));
        return;
    }
    // The first table for a place wins; a later one for the same buffer and index is passed over
    // without a message.
    if (vostContainer_getTrackByIndex(c, bi, ti) != nullptr)
        return;
    // The kind of a plain track, one value per element, used where neither the table nor buffer 0
    // says otherwise.
    int rows = 1, varRows = 0, cols = 1, timeTags = 0, nonNum = 0;
    // Buffer 0 sets the kind for its index, and only there are time tags, the non-numeric type,
    // the column names and the track's name read from the table. The other buffers start from
    // buffer 0's track if it has been made already.
    if (bi == 0)
    {
        rows = pairInt(table, "Vost.Track.MxRows", 1);
        varRows = pairInt(table, "Vost.Track.MxVarRows", 0);
        cols = pairInt(table, "Vost.Track.MxCols", 1);
        timeTags = pairInt(table, "Vost.Track.TimeTags", 0);
        nonNum = pairInt(table, "Vost.Track.NonNumType", 0);
        columnNames(c, file, ti);
        if (const char* name = pair(table, "Vost.Track.Name"))
            vostContainer_setTrackName(c, ti, vostSymId(name));
    }
    else if (const VostTrackSt* first = vostContainer_getTrackByIndex(c, 0, ti))
    {
        // Variable rows are not taken over from buffer 0: they stay off unless this table asks for
        // them.
        rows = first->mxRows;
        cols = first->mxCols;
        timeTags = first->timeTags != nullptr ? 1 : 0;
        nonNum = first->nonNumType;
    }
    // Both pairs can give the size, and MaxSize wins over Capacity; with neither the track has
    // room for 256 elements.
    int maxSize = pairInt(table, "Vost.Track.Capacity", 256);
    // A table's own rows and columns override those taken from buffer 0. A kind that differs in
    // this way is evened out later by makeConsistent.
    rows = pairInt(table, "Vost.Track.MxRows", rows);
    varRows = pairInt(table, "Vost.Track.MxVarRows", varRows);
    cols = pairInt(table, "Vost.Track.MxCols", cols);
    maxSize = pairInt(table, "Vost.Track.MaxSize", maxSize);
    // In elements per second, kept when the pair is missing or not a number; the period derived
    // from it is in milliseconds, so 1000 gives 1 ms and 250 gives 4 ms.
    double rate = 1000.0;
    wholeNumber(pair(table, "Vost.Track.SampleRate"), &rate);
    VostTrackSt* track = vostTrack_createEmpty(maxSize, rows, cols, nonNum, timeTags, varRows);
    if (track == nullptr)
    {
        r->errorCode = -8;
        return;
    }
    // Set for every track made from a table, whatever the file says; the comparisons leave this
    // key out, since it depends on the path read and not on what was written.
    VostValSt fileName{};
    fileName.type = VostValSymbol;
    fileName.value.s = r->fileBaseName;
    vostTrack_setInfo(track, vostSymId("FileName"), &fileName);
    track->sampleRate = rate;
    track->samplePeriod = 1000.0 / rate;
    _vostContainer_setTrack(c, bi, ti, track);
    forEachPair(table, [&](const char* key, const VostValSt& value) { vostTrack_setInfo(track, key, &value); });
    // Tracks added by makeConsistent are not counted, so a file whose tables describe none can be
    // told apart at the end.
    ++r->dataTracks;
}

// Every track index of the same kind in every buffer.
inline void makeConsistent(ReferenceReadSt* r)
{
    // Needs all tables read, since it takes a missing track for one the file does not describe.
    // Buffer 0 is settled first for each index, because its track is the pattern for all the other
    // buffers.
    VostContainerSt* c = r->container;
    for (int t = 0; t < c->numTracks; ++t)
    {
        VostTrackSt* reference = vostContainer_getTrackByIndex(c, 0, t);
        if (reference == nullptr)
        {
            const VostTrackSt* first = nullptr;
            for (int b = 1; b < c->numBuffers && first == nullptr; ++b)
                first = vostContainer_getTrackByIndex(c, b, t);
            // With no track of this index in any buffer, an empty one of size 0 is made, so that
            // every place of the container holds a track.
            reference = first != nullptr ? vostTrack_cloneEmpty(first) : vostTrack_createEmpty(0, 0, 0, 0, 0, 0);
            if (reference == nullptr)
            {
                r->errorCode = -8;
                continue;
            }
            _vostContainer_setTrack(c, 0, t, reference);
        }
        for (int b = 1; b < c->numBuffers; ++b)
        {
            VostTrackSt* track = vostContainer_getTrackByIndex(c, b, t);
            // A missing track becomes an empty copy of the pattern. One of another kind is rebuilt
            // with the pattern's rows, columns, time tags and non-numeric type, but keeps its own
            // capacity and whether it has per-element row counts. A track that fits is left alone.
            VostTrackSt* copy = nullptr;
            if (track == nullptr)
                copy = vostTrack_cloneEmpty(reference);
            else if (!vostTrack_checkKind(track, reference))
                copy = vostTrack_cloneModified(track, track->maxSize, reference->mxRows, reference->mxCols,
                                               reference->nonNumType, reference->timeTags != nullptr,
                                               track->mxVarRows != nullptr);
            else
                continue;
            if (copy == nullptr)
            {
                r->errorCode = -8;
                continue;
            }
            // The copy takes the place first, then the old track is released, so the container
            // does not point to a released track in between.
            _vostContainer_setTrack(c, b, t, copy);
            vostTrack_release(track);
        }
    }
}

// Runs before any frame is handled, so that frames find their tracks in place. The first table
// must be the container's, because it gives the numbers of buffers and tracks that all later
// tables are checked against. Answers 1 to go on and 0 once an error is set.
inline int open(SdifFileSt* file, void* user)
{
    auto* r = static_cast<ReferenceReadSt*>(user);
    r->opened = true;
    VostContainerSt* c = r->container;
    const SdifListSt* tables = file->NameValues != nullptr ? file->NameValues->Tables : nullptr;
    bool first = true;
    for (const SdifListNodeSt* node = tables != nullptr ? tables->First : nullptr; node != nullptr && r->errorCode == 0;
         node = node->Next)
    {
        const auto* table = static_cast<const SdifNameValueTableSt*>(node->Data);
        if (table == nullptr)
            continue;
        if (first)
        {
            first = false;
            // The version's value is not looked at: its mere presence marks a container file.
            if (pair(table, "Vost.Container.Version") == nullptr)
            {
                r->errorCode = -9;
                break;
            }
            if (_vostContainer_redimension(c, pairInt(table, "Vost.Container.NumBuffers", 1),
                                           pairInt(table, "Vost.Container.NumTracks", 1)) != 0)
                r->errorCode = -8;
            continue;
        }
        // The presence of a whole buffer index tells a buffer's table from a track's; every table
        // without one goes to readTrackTable.
        int b = 0;
        if (wholeInt(pair(table, "Vost.Buffer.Index"), &b))
        {
            // Unlike a bad index in a track's table, this one is passed over without a message.
            if (b < 0 || b >= c->numBuffers)
                continue;
            if (const char* name = pair(table, "Vost.Buffer.Name"))
                vostContainer_setBufferName(c, b, vostSymId(name));
            forEachPair(table, [&](const char* key, const VostValSt& value) { vostContainer_setBufferInfo(c, b, key, &value); });
            continue;
        }
        readTrackTable(r, file, table);
    }
    // Still the first means that the file held no table at all.
    if (first && r->errorCode == 0)
        r->errorCode = -9;
    if (r->errorCode == 0)
        makeConsistent(r);
    return r->errorCode == 0 ? 1 : 0;
}

// A stream number holds the buffer in its ten-thousands and the track in its last three digits:
// 20005 is track 5 of buffer 2. The digit of the thousands is ignored, so 21005 names the same
// track. `b` and `t` are set even where the answer is null.
inline VostTrackSt* streamTrack(const ReferenceReadSt* r, uint32_t stream, int* b, int* t)
{
    *b = static_cast<int>(stream / 10000u);
    *t = static_cast<int>(stream % 1000u);
    if (*b >= r->container->numBuffers || *t >= r->container->numTracks)
        return nullptr;
    return vostContainer_getTrackByIndex(r->container, *b, *t);
}

// In milliseconds. An empty track answers the lowest double, so any ordinary time counts as later
// and callers need no case for the first element.
inline double lastTime(const VostTrackSt* track)
{
    return track->size > 0 ? vostTrack_getTime(track, track->size - 1) : -DBL_MAX;
}

// Called at the start of each frame, before its matrices. It resets the matrix counter for all
// frames, and makes an element itself only for a frame without matrices, since `matrix` is not
// called for those.
inline int frame(SdifFileSt* file, void* user)
{
    auto* r = static_cast<ReferenceReadSt*>(user);
    r->matrixInFrame = 0;
    if (SdifFCurrNbMatrix(file) > 0)
        return 1;
    int b = 0, t = 0;
    VostTrackSt* track = streamTrack(r, SdifFCurrID(file), &b, &t);
    if (track == nullptr)
        return 1;
    // Frames carry seconds, tracks milliseconds.
    const double time = SdifFCurrTime(file) * 1000.0;
    if (track->timeTags != nullptr)
    {
        // A bare time tag must be later than the last one: an equal or earlier one is dropped.
        // Written as a negation, the test drops a time that is not a number too.
        if (track->size > 0 && !(time > lastTime(track)))
            return 1;
        if (vostTrack_append(track, 1) == 1)
        {
            vostTrack_changedSilently(track);
            track->timeTags[track->size - 1] = time;
        }
    }
    else if (track->nonNumType == VostNonNumLabel && vostTrack_append(track, 1) == 1)
    {
        vostTrack_changedSilently(track);
        // Without time tags only the first frame's time is kept, as the start of the track; later
        // elements take their place from the sample rate.
        if (track->size == 1)
            track->sampleOffset = time;
    }
    return 1;
}

// Adds a matrix to its track, as a new element or into the last one, so that the values and the
// label of one frame end up in the same element. Each path answers 1: a matrix that does not fit
// leaves at most a message, and the reading goes on.
inline int matrix(SdifFileSt* file, int, void* user)
{
    auto* r = static_cast<ReferenceReadSt*>(user);
    int b = 0, ti = 0;
    VostTrackSt* track = streamTrack(r, SdifFCurrID(file), &b, &ti);
    if (track == nullptr)
        return 1;
    const bool labels = track->nonNumType == VostNonNumLabel;
    // A track with neither values nor labels takes nothing from matrices; its elements come from
    // `frame`.
    if (track->mxData == nullptr && !labels)
        return 1;
    const bool firstInFrame = r->matrixInFrame++ == 0;
    double t = SdifFCurrTime(file) * 1000.0;
    const double last = lastTime(track);
    // An evenly sampled track starts where its first frame stands. A first frame at 0.5 s on an
    // offset of 0 leaves a message with 500 and moves the offset to 500 ms.
    if (track->size == 0 && track->timeTags == nullptr && t != track->sampleOffset)
    {
        note(r, "sample offset missmatch by", t - track->sampleOffset, ti, b);
        track->sampleOffset = t;
    }
    // Times never run backwards: a frame at 900 ms after an element at 1000 ms is still appended,
    // but at 1000 ms. A frame without matrices would be dropped there instead.
    const double time = std::max(last, t);
    int e = track->size - 1;
    // A later matrix of the same frame joins the last element when that element stands at this
    // time; otherwise, or when the track is still empty, it gets an element of its own.
    const bool appended = firstInFrame || time != last || e < 0;
    if (appended)
    {
        // No room left in the track: the matrix is dropped with a message, and the elements before
        // it stay.
        if (vostTrack_append(track, 1) != 1)
        {
            note(r, "time missmatch", time - last, ti, b);
            return 1;
        }
        vostTrack_changedSilently(track);
        e = track->size - 1;
    }
    const SdifMatrixDataSt* m = SdifFCurrMatrixData(file);
    const SdifMatrixHeaderSt* h = m != nullptr ? m->Header : nullptr;
    if (h == nullptr)
        return 1;
    bool stored = false;
    if (h->DataType == eSdifText && labels)
    {
        // The label's characters are the columns of the matrix. The length is given because the
        // data need not end in a zero byte.
        const std::string text(static_cast<const char*>(m->Data), h->NbCol);
        vostTrack_setLabel(track, e, vostSymId(text.c_str()));
    }
    else if (track->mxData != nullptr && h->NbRow <= static_cast<uint32_t>(track->mxRows) &&
             h->NbCol == static_cast<uint32_t>(track->mxCols))
    {
        // Elements lie one after another at full size, whatever rows they use: in a track of 4 x
        // 2, element 3 starts at float 24. A matrix of fewer rows fills the front of its place.
        SdifCopyMatrixDataToFloat4(m, track->mxData + static_cast<std::ptrdiff_t>(e) * track->mxRows * track->mxCols);
        stored = true;
    }
    else
    {
        char text[160];
        // The numbers are the differences from the track's shape, with their sign: a 5 x 2 matrix
        // for a track of 4 x 2 gives "+1 x +0".
        std::snprintf(text, sizeof text, "matrix dimensions missmatch (%+lld x %+lld) for track %d of buffer %d",
                      static_cast<long long>(h->NbRow) - track->mxRows, static_cast<long long>(h->NbCol) - track->mxCols,
                      ti, b);
        r->messages.push_back(text);
    }
    // Only the matrix that made the element sets its time and row count; one that joined it
    // changes neither. The counts are allocated at the first matrix with fewer rows than the
    // track, before its own is written: 3 rows in a track of 4 store 3. Labels and refused
    // matrices leave them alone.
    if (appended)
    {
        if (track->timeTags != nullptr)
            track->timeTags[e] = time;
        if (stored && static_cast<int>(h->NbRow) != track->mxRows)
            _vostTrack_allocMatrixVarRows(track);
        if (stored && track->mxVarRows != nullptr)
            track->mxVarRows[e] = static_cast<int>(h->NbRow);
    }
    return 1;
}
} // namespace reference_detail

// Reads the container file at `path` into `container` (made empty by the
// caller): 0, -4 not an SDIF file, -7 no track described, -8 a table or a
// track could not be made, -9 not a container file.
inline int readContainerFileAsAnyReader(VostContainerSt* container, const std::string& path, ReferenceReadSt* read)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return -4;
    unsigned char head[16] = {};
    const size_t got = std::fread(head, 1, sizeof head, in);
    std::fclose(in);
    // After the signature and a length come two four-byte numbers, high byte first. Both must be
    // below 256, so their upper three bytes are zero, as in the 3 and the 1 that SdifBytes writes.
    if (got < sizeof head || std::memcmp(head, "SDIF", 4) != 0 || head[8] != 0 || head[9] != 0 || head[10] != 0 ||
        head[12] != 0 || head[13] != 0 || head[14] != 0)
        return -4;
    // The library must be set up before its first use; this does it only if it has not been done
    // yet.
    SdifGenInitCond(nullptr);
    read->container = container;
    const size_t slash = path.rfind('/');
    // Set before the read, because readTrackTable gives this name to each track it makes. A path
    // without a slash is taken whole.
    read->fileBaseName = vostSymId(path.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    SdifReadFilePath(path.c_str(), reference_detail::open, reference_detail::frame, nullptr, reference_detail::matrix,
                     nullptr, read);
    if (read->errorCode != 0)
        return read->errorCode == -9 ? -8 : read->errorCode;
    return read->dataTracks > 0 ? 0 : -7;
}

// A name as the format's tables carry it: tabs and line feeds as blanks.
inline std::string asTablesCarry(const char* name)
{
    // A missing name gets a text of its own, so it differs from an empty one.
    std::string text = name != nullptr ? name : "<none>";
    std::replace(text.begin(), text.end(), '\t', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Information as text, its entries sorted (the tables keep no order):
// keys and texts as they are.
inline std::string infoText(const VostHashSt* info)
{
    std::vector<std::string> entries;
    // Keys are taken to be symbols that are not null here, unlike in infoAsTablesCarry, which
    // checks them. A single entry gain of 3 comes out as " gain=n3".
    for (const VostHashEntrySt* e = info != nullptr ? vostHash_first(info) : nullptr; e != nullptr;
         e = vostHash_next(info, e))
        if (std::strcmp(e->key.value.s, "FileName") != 0)
            entries.push_back(std::string(e->key.value.s) + "=" + reference_detail::valueText(e->value));
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const std::string& entry : entries)
        out += " " + entry;
    return out;
}

// Information as the tables carry it, and as text: keys and texts with tabs
// and line feeds as blanks, of keys alike then the first written, a text
// typed as a reader types it; entries not written (reserved keys, values
// neither numbers nor texts) left out.
inline std::string infoAsTablesCarry(const VostHashSt* info)
{
    std::vector<std::string> keys, entries;
    for (const VostHashEntrySt* e = info != nullptr ? vostHash_first(info) : nullptr; e != nullptr;
         e = vostHash_next(info, e))
    {
        const char* key = e->key.value.s;
        const VostValSt& value = e->value;
        if (e->key.type != VostValSymbol || key == nullptr || std::strcmp(key, "FileName") == 0 ||
            reference_detail::reserved(key) ||
            (value.type != VostValInt && value.type != VostValFloat && value.type != VostValSymbol &&
             value.type != VostValString))
            continue;
        const std::string carried = asTablesCarry(key);
        // Two keys that differ only in a tab and a blank become one in the tables; the one met
        // first in the hash's order is kept.
        if (std::find(keys.begin(), keys.end(), carried) != keys.end())
            continue;
        keys.push_back(carried);
        const bool text = value.type == VostValSymbol || value.type == VostValString;
        const std::string carriedText = asTablesCarry(text && value.value.s != nullptr ? value.value.s : "");
        // A text goes through the same typing as on reading, so the text "12" gives "n12" and
        // matches the int it is read back as. Numbers need no such step.
        entries.push_back(carried + "=" +
                          reference_detail::valueText(text ? reference_detail::typed(carriedText.c_str()) : value));
    }
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const std::string& entry : entries)
        out += " " + entry;
    return out;
}

// Whether a reader that knows only the format's tables and streams can make
// the elements of the track: they come from frames only when the track has
// values, labels or time tags.
inline bool framesCarryElements(const VostTrackSt* track)
{
    return track->mxData != nullptr || track->nonNumType == VostNonNumLabel || track->timeTags != nullptr;
}

// Where what any reader of the format read from a file differs from the
// container written ("" when it holds every track, element, value and
// label): names as the tables carry them, times as the frames' seconds give
// them (within a few parts in 10^12).
inline std::string differenceForAnyReader(const VostContainerSt* written, const VostContainerSt* read)
{
    // Checks go from the outside in: sizes, names, buffers, then each track's kind, information
    // and elements. The order matters, as each check relies on those before it: indices need equal
    // sizes, and the loop over elements needs equal counts.
    std::ostringstream o;
    // Seventeen digits show any two different doubles as different texts, so a small error in time
    // can be seen in the message.
    o.precision(17);
    if (read->numBuffers != written->numBuffers || read->numTracks != written->numTracks)
    {
        o << "buffers " << read->numBuffers << " x " << read->numTracks << ", written " << written->numBuffers
          << " x " << written->numTracks;
        return o.str();
    }
    for (int t = 0; t < written->numTracks; ++t)
        if (asTablesCarry(vostContainer_getTrackName(read, t)) != asTablesCarry(vostContainer_getTrackName(written, t)))
            return "name of index " + std::to_string(t) + ": '" + asTablesCarry(vostContainer_getTrackName(read, t)) + "'";
    for (int b = 0; b < written->numBuffers; ++b)
    {
        if (asTablesCarry(vostContainer_getBufferName(read, b)) != asTablesCarry(vostContainer_getBufferName(written, b)))
            return "name of buffer " + std::to_string(b);
        if (infoAsTablesCarry(vostContainer_getBufferInfoTable(read, b)) !=
            infoAsTablesCarry(vostContainer_getBufferInfoTable(const_cast<VostContainerSt*>(written), b)))
            return "information of buffer " + std::to_string(b);
        for (int t = 0; t < written->numTracks; ++t)
        {
            const VostTrackSt* w = vostContainer_getTrackByIndex(written, b, t);
            const VostTrackSt* r = vostContainer_getTrackByIndex(read, b, t);
            // The stream is reused, so the text of the track before must go before this one's
            // prefix is written.
            o.str("");
            o << "track " << t << " of buffer " << b << ": ";
            if (w == nullptr || r == nullptr)
                return o.str() + (r == nullptr ? "none read" : "none written");
            // Rows as each element has them: a track whose kind differs from
            // its index's first track is read with that one's rows, and an
            // element of fewer rows gives it per-element row counts.
            const bool sameRows = r->mxRows == w->mxRows && (r->mxVarRows == nullptr) == (w->mxVarRows == nullptr);
            // Differing rows are let through only for tracks with values outside buffer 0; there
            // the rows of each element are compared below. Capacity counts only where frames carry
            // elements, while columns, rate and the presence of values and time tags must match
            // for every track.
            if ((!sameRows && (b == 0 || w->mxData == nullptr)) || r->mxCols != w->mxCols ||
                (r->mxData == nullptr) != (w->mxData == nullptr) || r->nonNumType != w->nonNumType ||
                (r->timeTags == nullptr) != (w->timeTags == nullptr) ||
                (r->maxSize != w->maxSize && framesCarryElements(w)) || r->sampleRate != w->sampleRate)
            {
                auto kind = [](const VostTrackSt* k)
                {
                    std::ostringstream text;
                    text << k->mxRows << " x " << k->mxCols << " data " << (k->mxData != nullptr) << " var "
                         << (k->mxVarRows != nullptr) << " nonnum " << k->nonNumType << " tt "
                         << (k->timeTags != nullptr) << " max " << k->maxSize << " rate " << k->sampleRate;
                    return text.str();
                };
                return o.str() + kind(r) + ", written " + kind(w);
            }
            if (infoAsTablesCarry(&r->info) != infoAsTablesCarry(&w->info))
                return o.str() + "information" + infoAsTablesCarry(&r->info);
            // The elements of such a track leave nothing in the file's frames, so their number
            // cannot be compared.
            if (!framesCarryElements(w))
                continue;
            if (r->size != w->size)
            {
                o << r->size << " elements, written " << w->size;
                return o.str();
            }
            for (int e = 0; e < w->size; ++e)
            {
                const double rt = vostTrack_getTime(r, e), wt = vostTrack_getTime(w, e);
                // The tolerance grows with the time: 4e-6 ms at 1,000,000 ms, and never below
                // 4e-12 ms. It covers the rounding between seconds and milliseconds. The negated
                // form makes a time that is not a number count as a difference.
                if (!(std::fabs(rt - wt) <= 4e-12 * std::max(1.0, std::fabs(wt))))
                {
                    o << "element " << e << " at " << rt << ", written at " << wt;
                    return o.str();
                }
                // A stored count above the track's rows is cut to them, so the comparison of
                // values stays inside the element.
                auto rowsOf = [e](const VostTrackSt* k)
                { return k->mxVarRows != nullptr ? std::min(k->mxVarRows[e], k->mxRows) : k->mxRows; };
                const int rows = rowsOf(w);
                if (w->mxData != nullptr && rowsOf(r) != rows)
                {
                    o << "element " << e << " of " << rowsOf(r) << " rows, written " << rows;
                    return o.str();
                }
                const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(w->mxCols);
                // Each side uses its own row count to find the element, as the two may differ:
                // element 2 starts at float 12 in a track of 3 x 2 and at 16 in one of 4 x 2. Only
                // the rows in use are compared, and by their bytes, so equal NaNs match while 0
                // and -0 do not.
                if (w->mxData != nullptr && cells > 0 &&
                    std::memcmp(r->mxData + static_cast<std::ptrdiff_t>(e) * r->mxRows * r->mxCols,
                                w->mxData + static_cast<std::ptrdiff_t>(e) * w->mxRows * w->mxCols,
                                cells * sizeof(float)) != 0)
                {
                    o << "values of element " << e;
                    return o.str();
                }
                if (w->nonNumType == VostNonNumLabel)
                {
                    const char* rl = vostTrack_getNonNumericSymbol(r, e);
                    const char* wl = vostTrack_getNonNumericSymbol(w, e);
                    // A missing label and an empty one count as the same.
                    if (std::string(rl != nullptr ? rl : "") != std::string(wl != nullptr ? wl : ""))
                    {
                        o << "label of element " << e << " '" << (rl != nullptr ? rl : "") << "', written '"
                          << (wl != nullptr ? wl : "") << "'";
                        return o.str();
                    }
                }
            }
        }
    }
    return "";
}

} // namespace testing_sdif
