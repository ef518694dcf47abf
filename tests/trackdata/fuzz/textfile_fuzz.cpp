// Fuzzes the plain-text track reader through the importer, into a fresh track
// and into a cell of a filled container. A failed import must leave the
// container as it was; a successful one must export a file that reads back to
// the same values (to the six digits the writer keeps).
//
// Input: three bytes of options, then the file.
//   byte 0: bit 0 into a filled container, bit 1 append, bits 2-3 buffer index
//           (-1, 0, 1, 5), bits 4-5 track index (-1, 0, 1, 9), bit 6 time
//           scale 1000 (else 1), bit 7 a duration column (offset from byte 2)
//   byte 1: shape of the container's track and of the description: bit 0 time
//           tags, bit 1 labels, bit 2 variable rows, bits 3-4 rows, bits 5-7 columns
//   byte 2: bit 0 a description, bit 1 a second buffer, bits 2-3 the duration
//           column offset (-2, -1, 1, 2), bits 4-7 the description's capacity
#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_textfile.h"
#include "trackdata/core/vost_track.h"
#include "trackdata/core/vost_track_description.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
void check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "textfile fuzz: %s\n", what);
        std::abort();
    }
}

std::string scratchPath(const char* what)
{
    static const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/morvane-textfile-fuzz-" + std::to_string(getpid()) + "-" + what + ".txt";
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "cannot write the scratch file");
    if (size > 0)
        check(std::fwrite(data, 1, size, f) == size, "cannot write the scratch file");
    check(std::fclose(f) == 0, "cannot write the scratch file");
}

template <typename T> void append(std::string& out, const T* p, long long count)
{
    if (p != nullptr && count > 0)
        out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(count) * sizeof(T));
}

template <typename T> void append(std::string& out, T value)
{
    append(out, &value, 1);
}

// Everything about a container that an import could change.
std::string snapshot(const VostContainerSt* c)
{
    std::string out;
    append(out, c->numBuffers);
    append(out, c->numTracks);
    for (int t = 0; t < c->numTracks; ++t)
        append(out, vostContainer_getTrackName(c, t));
    for (int b = 0; b < c->numBuffers; ++b)
    {
        append(out, vostContainer_getBufferName(c, b));
        for (int t = 0; t < c->numTracks; ++t)
        {
            const VostTrackSt* k = vostContainer_getTrackByIndex(c, b, t);
            append(out, k != nullptr);
            if (k == nullptr)
                continue;
            const int n = k->size;
            const int rows = k->mxData != nullptr ? k->mxRows : 0;
            const int cols = k->mxData != nullptr ? k->mxCols : 0;
            for (int v : {n, k->writtenSize, k->maxSize, rows, cols, k->nonNumType,
                          k->nonNumItemsPerElement, k->info.count})
                append(out, v);
            append(out, k->sampleRate);
            append(out, k->sampleOffset);
            append(out, vostTrack_getEndTime(k));
            append(out, k->mxData, static_cast<long long>(n) * rows * cols);
            append(out, k->mxVarRows, n);
            append(out, k->timeTags, n);
            append(out, k->nonNumItems, static_cast<long long>(n) * k->nonNumItemsPerElement);
        }
    }
    return out;
}

struct Shape
{
    int rows, cols, nonNumType, timeTagged, varRows;
};

Shape shapeOf(uint8_t bits)
{
    return {(bits >> 3) & 3, (bits >> 5) & 7,
            (bits & 2) != 0 ? static_cast<int>(VostNonNumLabel) : static_cast<int>(VostNonNumNone),
            bits & 1, (bits >> 2) & 1};
}

// A track of three elements with values, times and labels.
void fill(VostContainerSt* c, const Shape& s, bool secondBuffer)
{
    VostTrackSt* t =
        vostTrack_createEmpty(8, s.rows, s.cols, s.nonNumType, s.timeTagged, s.varRows);
    check(t != nullptr, "cannot make the container's track");
    check(vostContainer_addTrack(c, 0, t, vostSymId("kept")) == 0, "cannot add the track");
    vostTrack_append(t, 3);
    for (int i = 0; i < 3; ++i)
    {
        if (t->timeTags != nullptr)
            vostTrack_setTimeTag(t, i, 100.0 * (i + 1));
        for (int r = 0; r < s.rows; ++r)
            for (int col = 0; col < s.cols; ++col)
                vostTrack_setMatrixElement(t, i, r, col, static_cast<float>(i * 10 + r + col));
        if (t->mxVarRows != nullptr)
            t->mxVarRows[i] = i % (s.rows + 1);
        if (s.nonNumType == VostNonNumLabel && i != 1)
            vostTrack_setLabel(t, i, vostSymId(i == 0 ? "first" : "third"));
    }
    vostTrack_changedSilently(t);
    if (secondBuffer)
        check(vostContainer_appendBuffer(c, nullptr) == 1, "cannot add a buffer");
}

int clampIndex(int index, int count)
{
    return index < 0 ? 0 : (index >= count ? count - 1 : index);
}

int valuesWritten(const VostTrackSt* t, int i)
{
    const int rows = t->mxData != nullptr ? t->mxRows : 0;
    const int cols = t->mxData != nullptr ? t->mxCols : 0;
    if (t->mxVarRows == nullptr)
        return rows * cols;
    const int r = t->mxVarRows[i] < 0 ? 0 : (t->mxVarRows[i] > rows ? rows : t->mxVarRows[i]);
    return r * cols;
}

// Whether element i's line holds any token (else the writer writes no line, or
// an empty one, which the reader skips).
bool writesTokens(const VostTrackSt* t, int i)
{
    if (t->timeTags != nullptr || valuesWritten(t, i) > 0)
        return true;
    if (t->nonNumType != VostNonNumLabel)
        return false;
    const char* label = vostTrack_getNonNumericSymbol(t, i);
    return label != nullptr && label[0] != '\0';
}

// Equal to the six significant digits the writer keeps.
bool sameWritten(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    // Below the smallest normal float the reader's float has fewer digits.
    return std::fabs(a - b) <= std::fabs(a) * 1e-5 + 1e-38;
}

// Look-ups at the track's own times, between them and beyond them, with every kind of
// hint, answer indexes inside the track: times from a file may span more than the
// largest double, or be no numbers at all.
void checkLookups(const VostTrackSt* t)
{
    const int n = t->size;
    if (t->timeTags == nullptr || n <= 0)
        return;
    std::vector<double> times = {-HUGE_VAL, HUGE_VAL, std::nan(""), -DBL_MAX, DBL_MAX, 0.0};
    const int step = n > 64 ? n / 64 : 1;
    for (int i = 0; i < n; i += step)
    {
        times.push_back(t->timeTags[i]);
        if (i + 1 < n)
            times.push_back(t->timeTags[i] * 0.5 + t->timeTags[i + 1] * 0.5);
    }
    for (double time : times)
        for (int hint : {-1, 0, n - 1, n})
        {
            const int current = vostTrack_getCurrentIndex(t, hint, time);
            check(current >= VostNotFound && current < n, "current index outside the track");
            const int next = vostTrack_getNextIndex(t, hint, time);
            check(next >= 0 && next <= n, "next index outside the track");
            const int nearest = vostTrack_getNearestIndex(t, hint, time);
            check(nearest >= 0 && nearest < n, "nearest index outside the track");
            double fraction = 0.0;
            const int inter = vostTrack_getInterIndex(t, hint, &fraction, time);
            check(inter >= 0 && inter < n, "inter index outside the track");
        }
}

// Exports the cell's track and reads the file back into an empty track of its shape.
void checkRoundTrip(VostContainerSt* c, int buffer, int index)
{
    const VostTrackSt* a = vostContainer_getTrackByIndex(c, buffer, index);
    VostContainerSt* target = vostContainer_new();
    check(target != nullptr, "cannot make a container");
    VostTrackSt* empty = vostTrack_cloneEmpty(a);
    check(empty != nullptr, "cannot clone the track");
    vostContainer_addTrack(target, 0, empty, nullptr);

    const std::string path = scratchPath("export");
    const int written = vostContainer_exportPlainText(c, buffer, index, path.c_str(), 1.0);
    check(written == (a->size > 0 ? a->size : VostTextFileNoData), "export result");
    int expected = 0;
    for (int i = 0; i < a->size; ++i)
        expected += writesTokens(a, i) ? 1 : 0;
    const int read = vostContainer_importPlainText(target, 0, 0, path.c_str(), 0, nullptr, 1.0, 1);
    if (expected == 0)
    {
        check(read == VostTextFileNoData, "a file without lines must read as no data");
    }
    else
    {
        check(read == expected, "the export must read back to as many elements");
        const VostTrackSt* b = vostContainer_getTrackByIndex(target, 0, 0);
        int j = 0;
        for (int i = 0; i < a->size; ++i)
        {
            if (!writesTokens(a, i))
                continue;
            const int n = valuesWritten(a, i);
            if (b->mxVarRows != nullptr)
                check(valuesWritten(b, j) == n, "row count read back");
            const float* va = a->mxData + static_cast<long long>(i) * a->mxRows * a->mxCols;
            const float* vb = b->mxData + static_cast<long long>(j) * b->mxRows * b->mxCols;
            for (int v = 0; v < n; ++v)
                check(sameWritten(static_cast<double>(va[v]), static_cast<double>(vb[v])),
                      "value read back");
            if (a->timeTags != nullptr && std::fabs(a->timeTags[i]) < 3e38)
                check(sameWritten(a->timeTags[i], b->timeTags[j]), "time read back");
            ++j;
        }
    }
    vostContainer_delete(target);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t shapeBits = data[1];
    const uint8_t more = data[2];
    const bool filled = (mode & 1) != 0;
    const int append = (mode >> 1) & 1;
    static const int buffers[] = {-1, 0, 1, 5};
    static const int tracks[] = {-1, 0, 1, 9};
    static const int offsets[] = {-2, -1, 1, 2};
    const int bufferIndex = filled ? buffers[(mode >> 2) & 3] : -1;
    const int trackIndex = filled ? tracks[(mode >> 4) & 3] : -1;
    const double timeScale = (mode & 0x40) != 0 ? 1000.0 : 1.0;
    const int durationOffset = (mode & 0x80) != 0 ? offsets[(more >> 2) & 3] : 0;
    const Shape shape = shapeOf(shapeBits);

    const std::string path = scratchPath("input");
    writeFile(path, data + 3, size - 3);

    VostContainerSt* c = vostContainer_new();
    check(c != nullptr, "cannot make a container");
    if (filled)
        fill(c, shape, (more & 2) != 0);
    VostTrackDescriptionSt description;
    const bool described = (more & 1) != 0;
    if (described)
    {
        vostTrackDescription_init(&description);
        description.maxSize = (more >> 4) & 15;
        description.mxRows = shape.rows;
        description.mxCols = shape.cols;
        description.nonNumType = shape.nonNumType;
        description.timeTagged = shape.timeTagged;
        description.mxVarRows = shape.varRows;
    }

    const std::string before = snapshot(c);
    const int buffersBefore = c->numBuffers;
    const int result =
        vostContainer_importPlainText(c, bufferIndex, trackIndex, path.c_str(), durationOffset,
                                      described ? &description : nullptr, timeScale, append);
    if (result < 0)
        check(snapshot(c) == before, "a failed import changed the container");
    else
    {
        int buffer = 0;
        if (bufferIndex >= 0)
            buffer = clampIndex(bufferIndex, c->numBuffers);
        else if (append != 0 && c->numBuffers > buffersBefore)
            buffer = c->numBuffers - 1;
        const int index = trackIndex >= 0 ? trackIndex : c->numTracks - 1;
        const VostTrackSt* t = vostContainer_getTrackByIndex(c, buffer, index);
        check(t != nullptr, "the imported track is missing");
        check(result <= t->size, "more elements read than the track holds");
        checkLookups(t);
        checkRoundTrip(c, buffer, index);
    }

    if (described)
        vostTrackDescription_deinit(&description);
    vostContainer_delete(c);
    return 0;
}
