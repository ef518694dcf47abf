/*
 * Gives a test the pieces of a round trip of writing, reading and comparing. writeSdif turns plain
 * structs into a file inside a TempDir, readBytes and writeBytes reach its raw bytes, and
 * listFrames reads it back through the library's callbacks as text. On the container side a
 * ScopedContainer owns the object, setSym, setInt and appendElement fill its tracks, and describe
 * prints it so that firstDifference can name the line where two prints part. SaidLines swaps a
 * global stream of the library, so its effect reaches past the scope's own calls.
 */
#pragma once

// Helpers of the container SDIF tests: temporary files, a small SDIF writer
// over the library, a flat listing of a file's frames, and a deep comparison
// of containers.

#include "sdif/sdif.h"
#include "sdif/sdif_container.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

// What the library writes on its error stream while it lives.
class SaidLines
{
public:
    // The old stream is loaded before the body stores the new one, so the destructor has something
    // to put back. If tmpfile fails, the library's stream is null for that time and text() gives
    // an empty string.
    SaidLines() : file(std::tmpfile()), before(SdifStdErr.load()) { SdifStdErr.store(file); }
    ~SaidLines()
    {
        // The old stream goes back before the file is closed, otherwise the library's global would
        // point at a closed FILE. Nested objects have to end in reverse order, as scopes do, for
        // the first stream to return.
        SdifStdErr.store(before);
        if (file != nullptr)
            std::fclose(file);
    }
    // A copy would close the same FILE a second time.
    SaidLines(const SaidLines&) = delete;
    SaidLines& operator=(const SaidLines&) = delete;
    // May be called more than once: each call reads from the start to the end of the file, so
    // lines written later land behind the earlier ones and the next call returns both.
    std::string text() const
    {
        std::string out;
        if (file == nullptr)
            return out;
        std::fflush(file);
        // Also clears the end-of-file mark that an earlier call of text() left behind.
        std::rewind(file);
        char buffer[256];
        // A short read is kept by its count: 600 bytes arrive as 256, 256 and 88, and the
        // following 0 ends the loop.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            out.append(buffer, n);
        return out;
    }

private:
    FILE* file;
    FILE* before;
};

inline SdifSignature sig(const char* s)
{
    return SdifStringToSignature(s);
}

class TempDir
{
public:
    TempDir()
    {
        // mkdtemp replaces the six X in place, so this has to be a writable array and not a
        // pointer to a literal. The result points into the array, which is why it is copied into
        // dir.
        char pattern[] = "/tmp/sdifcontainerXXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made != nullptr ? made : "/tmp";
    }
    ~TempDir()
    {
        const std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Five folders of 250 bytes each inside it: a path of some 1,300 bytes,
    // longer than a message buffer of 1024. Empty when one cannot be made.
    std::string deepFolder() const
    {
        std::string folder = dir;
        for (int k = 0; k < 5; ++k)
        {
            // Each name stays below the usual limit of 255 bytes for one name, so the length has
            // to come from nesting. Five times 251 bytes with the slash add 1,255 to dir. mkdir
            // makes one level at a time, hence a call for each step.
            folder += "/" + std::string(250, static_cast<char>('a' + k));
            if (mkdir(folder.c_str(), 0700) != 0)
                return {};
        }
        return folder;
    }
    // Its entries, hidden ones too (a writer's aside is hidden).
    int entries() const
    {
        int n = 0;
        if (DIR* d = opendir(dir.c_str()))
        {
            // readdir also yields "." and "..", which are left out. A subfolder counts as one
            // entry whatever it holds, and a directory that cannot be opened gives 0 like an empty
            // one.
            while (const dirent* e = readdir(d))
                n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 ? 1 : 0;
            closedir(d);
        }
        return n;
    }
    std::string dir;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The length comes from the string, so zero bytes are written too,
// and the stream closes the file on return.
inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One matrix of a frame to write: float4 values, a text, or float8 values.
struct MatrixIn
{
    const char* signature;
    uint32_t rows;
    uint32_t cols;
    // Used when doubles and text are both empty. Must hold at least rows * cols numbers, because
    // the library is given only the pointer.
    std::vector<float> values;
    // When this is used, rows and cols are ignored: "abc" is written as a matrix of 1x3 without a
    // closing zero.
    std::string text;
    // Wins over text and values when it is not empty. The default lets an initialiser list stop at
    // text.
    std::vector<double> doubles = {};
};

// Size and matrix count are no fields here, since writeSdif derives both from the matrices.
struct FrameIn
{
    const char* signature;
    uint32_t stream;
    double time;
    std::vector<MatrixIn> matrices;
};

struct TableIn
{
    std::vector<std::pair<std::string, std::string>> pairs;
};

// An ASCII chunk of declarations ("1TYP" or "1IDS") written as it is given.
struct ChunkIn
{
    const char* signature;
    std::string text;
};

// Returns false when the file cannot be opened. Tables have to be in file->NameValues before the
// ASCII chunks are written, and the given chunks follow those and precede the frames.
inline bool writeSdif(const std::string& path, const std::vector<FrameIn>& frames, const std::vector<TableIn>& tables = {},
                      const std::vector<ChunkIn>& chunks = {})
{
    SdifGenInitCond(nullptr);
    SdifFileSt* file = SdifFOpenPath(path.c_str(), eSdifWriteFile);
    if (file == nullptr)
        return false;
    for (const TableIn& t : tables)
    {
        // The new table becomes the current one, which is where the pairs below are put.
        SdifNameValuesLNewTable(file->NameValues, kSdifNVTStreamID);
        for (const auto& p : t.pairs)
            SdifNameValuesLPutCurrNVT(file->NameValues, p.first.c_str(), p.second.c_str());
    }
    SdifFWriteGeneralHeader(file);
    SdifFWriteAllASCIIChunks(file);
    // The length counts the closing zero of the text (size + 1), unlike a text matrix below.
    // "1IDS" gets its own stream number and any other signature shares the second one.
    for (const ChunkIn& chunk : chunks)
        SdifFWriteTextFrame(file, sig(chunk.signature),
                            std::strcmp(chunk.signature, "1IDS") == 0 ? 0xFFFFFFFCu : 0xFFFFFFFEu, 0.0,
                            sig(chunk.signature), chunk.text.c_str(), static_cast<uint32_t>(chunk.text.size() + 1));
    for (const FrameIn& f : frames)
    {
        // The frame header states the size of the whole frame and is written first, so the sizes
        // of the matrices are summed before any of them is written.
        uint32_t size = SdifSizeOfFrameHeader();
        for (const MatrixIn& m : f.matrices)
            size += !m.doubles.empty() ? SdifSizeOfMatrix(eSdifFloat8, m.rows, m.cols)
                    : m.text.empty()   ? SdifSizeOfMatrix(eSdifFloat4, m.rows, m.cols)
                                       : SdifSizeOfMatrix(eSdifText, 1, static_cast<uint32_t>(m.text.size()));
        SdifFSetCurrFrameHeader(file, sig(f.signature), size, static_cast<uint32_t>(f.matrices.size()), f.stream,
                                f.time);
        SdifFWriteFrameHeader(file);
        // The choice must match the one in the sum above, doubles before text before values, or
        // the stated size would not fit the data.
        for (const MatrixIn& m : f.matrices)
            if (!m.doubles.empty())
                SdifFWriteMatrix(file, sig(m.signature), eSdifFloat8, m.rows, m.cols, m.doubles.data());
            else if (m.text.empty())
                SdifFWriteMatrix(file, sig(m.signature), eSdifFloat4, m.rows, m.cols, m.values.data());
            else
                SdifFWriteMatrix(file, sig(m.signature), eSdifText, 1, static_cast<uint32_t>(m.text.size()),
                                 m.text.data());
    }
    SdifFClose(file);
    return true;
}

// Every frame and matrix of a file as text lines, for comparisons.
inline std::string listFrames(const std::string& path)
{
    std::ostringstream out;
    // The callbacks are plain function pointers, so the lambdas capture nothing and get the output
    // stream through the user pointer.
    auto frame = [](SdifFileSt* file, void* user) -> int
    {
        auto& o = *static_cast<std::ostringstream*>(user);
        o << "F " << SdifSignatureToString(SdifFCurrFrameSignature(file)) << " id " << SdifFCurrID(file) << " t "
          << SdifFCurrTime(file) << " n " << SdifFCurrNbMatrix(file) << "\n";
        return 1;
    };
    auto matrix = [](SdifFileSt* file, int, void* user) -> int
    {
        auto& o = *static_cast<std::ostringstream*>(user);
        const SdifMatrixDataSt* m = SdifFCurrMatrixData(file);
        const SdifMatrixHeaderSt* h = m->Header;
        o << "  M " << SdifSignatureToString(h->Signature) << " " << h->NbRow << "x" << h->NbCol << ":";
        // Text data is taken by length, rows times columns, and not up to a zero: "abc" prints as
        // 1x3: 'abc'. Numbers are asked for by row and column counted from 1.
        if (h->DataType == eSdifText)
            o << " '" << std::string(static_cast<const char*>(m->Data), h->NbRow * h->NbCol) << "'";
        else
            for (uint32_t r = 1; r <= h->NbRow; ++r)
                for (uint32_t c = 1; c <= h->NbCol; ++c)
                    o << " " << SdifMatrixDataGetValue(m, static_cast<int>(r), static_cast<int>(c));
        o << "\n";
        return 1;
    };
    // The result is not looked at, so a file that cannot be read gives just the lines gathered
    // until then.
    SdifReadFilePath(path.c_str(), nullptr, frame, nullptr, matrix, nullptr, &out);
    return out.str();
}

// The leading letter keeps types apart: the integer 1 is "i1", the float 1 is "f1.000000" and the
// text 1 is "s1". Symbols and strings share the "s" and compare equal, and floats show six
// decimals.
inline std::string valText(const VostValSt& v)
{
    switch (v.type)
    {
    case VostValInt:
        return "i" + std::to_string(v.value.i);
    case VostValFloat:
        return "f" + std::to_string(v.value.f);
    case VostValSymbol:
    case VostValString:
        return std::string("s") + (v.value.s != nullptr ? v.value.s : "");
    default:
        return "?";
    }
}

// Everything a user sees of a container, as text: equal texts, equal
// containers. Without the room, tracks that hold the same are equal whatever
// room they were made with (an import gives each kind room for what it
// counted).
inline std::string describe(const VostContainerSt* c, bool withFileName = true, bool withRoom = true)
{
    std::ostringstream o;
    // 17 digits tell any two different doubles apart. Info values are not affected, as valText
    // formats them itself.
    o.precision(17);
    o << "buffers " << c->numBuffers << " tracks " << c->numTracks << "\n";
    for (int t = 0; t < c->numTracks; ++t)
    {
        const char* name = vostContainer_getTrackName(c, t);
        o << "index " << t << " '" << (name != nullptr ? name : "<none>") << "' cols";
        for (int k = 0; k < vostContainer_getTrackNumMxColNames(c, t); ++k)
        {
            const char* col = vostContainer_getTrackMxColName(c, t, k);
            o << " " << (col != nullptr ? col : "<none>");
        }
        o << "\n";
    }
    for (int b = 0; b < c->numBuffers; ++b)
    {
        const char* name = vostContainer_getBufferName(c, b);
        o << "buffer " << b << " '" << (name != nullptr ? name : "<none>") << "'";
        // Entries appear in the order in which the table yields them, without sorting. Keys are
        // read as strings.
        if (const VostHashSt* info = vostContainer_getBufferInfoTable(c, b))
            for (const VostHashEntrySt* e = vostHash_first(info); e != nullptr; e = vostHash_next(info, e))
                o << " " << e->key.value.s << "=" << valText(e->value);
        o << "\n";
        for (int t = 0; t < c->numTracks; ++t)
        {
            const VostTrackSt* k = vostContainer_getTrackByIndex(c, b, t);
            if (k == nullptr)
            {
                o << " <no track>\n";
                continue;
            }
            // Pointers are printed as present or absent (1 or 0), since addresses would differ
            // between equal containers.
            o << " track " << t << " rows " << k->mxRows << " cols " << k->mxCols << " data " << (k->mxData != nullptr)
              << " var " << (k->mxVarRows != nullptr) << " nonnum " << k->nonNumType << " tt "
              << (k->timeTags != nullptr) << " size " << k->size;
            if (withRoom)
                o << " max " << k->maxSize;
            o << " rate " << k->sampleRate << " offset " << vostTrack_getSampleOffset(k) << "\n  info";
            for (const VostHashEntrySt* e = vostHash_first(&k->info); e != nullptr; e = vostHash_next(&k->info, e))
            {
                // Lets two containers that came from different paths compare equal.
                if (!withFileName && std::strcmp(e->key.value.s, "FileName") == 0)
                    continue;
                o << " " << e->key.value.s << "=" << valText(e->value);
            }
            o << "\n";
            for (int e = 0; e < k->size; ++e)
            {
                o << "  e" << e << " t " << vostTrack_getTime(k, e);
                if (k->mxVarRows != nullptr)
                    o << " r " << k->mxVarRows[e];
                if (k->nonNumType == VostNonNumLabel)
                {
                    const char* label = vostTrack_getNonNumericSymbol(k, e);
                    o << " '" << (label != nullptr ? label : "") << "'";
                }
                if (k->mxData != nullptr)
                {
                    // With variable rows only the element's own rows are printed, capped at
                    // mxRows: of 10 rows, 3 prints 3, 12 prints 10 and 0 prints none. What lies in
                    // the unused rows does not count as a difference.
                    const int rows = k->mxVarRows != nullptr ? std::min(k->mxVarRows[e], k->mxRows) : k->mxRows;
                    for (int r = 0; r < rows; ++r)
                        for (int col = 0; col < k->mxCols; ++col)
                            o << " " << vostTrack_getMatrixElement(k, e, r, col);
                }
                o << "\n";
            }
        }
    }
    return o.str();
}

// Where two descriptions part ("" when equal): the line's number and both
// lines, short where the descriptions of large containers are not.
inline std::string firstDifference(const std::string& read, const std::string& written)
{
    std::istringstream a(read), b(written);
    std::string x, y;
    for (int line = 1;; ++line)
    {
        const bool moreA = static_cast<bool>(std::getline(a, x)), moreB = static_cast<bool>(std::getline(b, y));
        if (!moreA && !moreB)
            return "";
        if (!moreA || !moreB || x != y)
            return "line " + std::to_string(line) + ": read '" + (moreA ? x : "<end>") + "', written '" +
                   (moreB ? y : "<end>") + "'";
    }
}

// A container of its own, released at the end of the test.
struct ScopedContainer
{
    ScopedContainer() { vostContainer_init(&c); }
    ~ScopedContainer() { vostContainer_deinit(&c); }
    // A copy would release the same content twice.
    ScopedContainer(const ScopedContainer&) = delete;
    ScopedContainer& operator=(const ScopedContainer&) = delete;
    VostContainerSt* operator->() { return &c; }
    VostContainerSt* get() { return &c; }
    VostContainerSt c{};
};

// Key and value both go through vostSymId, so describe shows the entry with the "s" of a symbol.
inline void setSym(VostTrackSt* track, const char* key, const char* value)
{
    VostValSt v{};
    v.type = VostValSymbol;
    v.value.s = vostSymId(value);
    vostTrack_setInfo(track, vostSymId(key), &v);
}

inline void setInt(VostTrackSt* track, const char* key, int value)
{
    VostValSt v{};
    v.type = VostValInt;
    v.value.i = value;
    vostTrack_setInfo(track, vostSymId(key), &v);
}

// Has to stay a void function because of ASSERT_EQ, and a failed append leaves only this helper,
// not the calling test.
inline void appendElement(VostTrackSt* track, double time, const std::vector<float>& values, int rows = -1,
                          const char* label = nullptr)
{
    ASSERT_EQ(vostTrack_append(track, 1), 1);
    vostTrack_changedSilently(track);
    // The append has already raised size, so the new element is the last one.
    const int e = track->size - 1;
    if (track->timeTags != nullptr)
        track->timeTags[e] = time;
    // Values fill the matrix row by row: with 2 columns, value 3 goes to row 1, column 1. mxCols
    // must not be 0 unless values is empty.
    for (size_t i = 0; i < values.size(); ++i)
        vostTrack_setMatrixElement(track, e, static_cast<int>(i) / track->mxCols, static_cast<int>(i) % track->mxCols,
                                   values[i]);
    // The default of -1 leaves the row count as the append made it, while 0 is a real count.
    // Tracks without variable rows ignore it.
    if (rows >= 0 && track->mxVarRows != nullptr)
        track->mxVarRows[e] = rows;
    if (label != nullptr)
        vostTrack_setLabel(track, e, vostSymId(label));
}
