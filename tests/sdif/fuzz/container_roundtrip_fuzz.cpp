// Fuzzes the container file's round trip: the input is a container file.
// When the container reads it, the container written again reads back the
// same (every buffer and track index, name, track, element, time, value and
// label, bit for bit; each element's rows, not the track's: a track whose
// kind differs from its index's first track is read with that one's rows, as
// the reading steps make it, and an element of fewer rows then gives it
// per-element row counts; numbers of the information as numbers: a float
// of a whole value reads back as an int), and any reader of the format
// takes every element, value and label of a track with values, labels or
// time tags from it, times as the frames' seconds give them. The writer may
// refuse it only as more than a file of its size may reserve to read back
// (-9, said).
#include "fuzz_common.h"

#include "sdif/sdif_container.h"
#include "testing/sdif/reference_container_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string bitsOf(const void* p, size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

std::string nameText(const char* name)
{
    return name != nullptr ? std::string("'") + name + "'" : "-";
}

// Everything the container file carries of a container, as text.
std::string containerText(const VostContainerSt* c)
{
    std::string s = std::to_string(c->numBuffers) + " x " + std::to_string(c->numTracks) + "\n";
    for (int t = 0; t < c->numTracks; ++t)
    {
        // Names of the columns the data has; unnamed ones at the end are as
        // none (the writer declares a name for every column of the data).
        const VostTrackSt* first = vostContainer_getTrackByIndex(c, 0, t);
        int named = std::min(vostContainer_getTrackNumMxColNames(c, t),
                             first != nullptr && first->mxData != nullptr ? first->mxCols : 0);
        while (named > 0 && vostContainer_getTrackMxColName(c, t, named - 1) == nullptr)
            --named;
        s += "index " + nameText(vostContainer_getTrackName(c, t)) + " columns";
        for (int k = 0; k < named; ++k)
            s += " " + nameText(vostContainer_getTrackMxColName(c, t, k));
        s += "\n";
    }
    for (int b = 0; b < c->numBuffers; ++b)
    {
        s += "buffer " + nameText(vostContainer_getBufferName(c, b)) +
             testing_sdif::infoText(vostContainer_getBufferInfoTable(const_cast<VostContainerSt*>(c), b)) + "\n";
        for (int t = 0; t < c->numTracks; ++t)
        {
            const VostTrackSt* k = vostContainer_getTrackByIndex(c, b, t);
            if (k == nullptr)
            {
                s += "-\n";
                continue;
            }
            const double offset = vostTrack_getSampleOffset(k);
            s += std::to_string(k->mxCols) + " columns, data " + std::to_string(k->mxData != nullptr) +
                 " nonnum " + std::to_string(k->nonNumType) + " tt " + std::to_string(k->timeTags != nullptr) +
                 " size " + std::to_string(k->size) + " max " + std::to_string(k->maxSize) + " rate " +
                 bitsOf(&k->sampleRate, sizeof(double)) + " offset " + bitsOf(&offset, sizeof(double)) +
                 testing_sdif::infoText(&k->info) + "\n";
            for (int e = 0; e < k->size; ++e)
            {
                const double time = vostTrack_getTime(k, e);
                s += bitsOf(&time, sizeof(double));
                const int rows = k->mxVarRows != nullptr ? std::min(std::max(k->mxVarRows[e], 0), k->mxRows) : k->mxRows;
                if (k->mxData != nullptr)
                    s += " r" + std::to_string(rows);
                if (k->nonNumType == VostNonNumLabel)
                {
                    const char* label = vostTrack_getNonNumericSymbol(k, e);
                    s += " '" + std::string(label != nullptr ? label : "") + "'";
                }
                if (k->mxData != nullptr)
                    s += " " + bitsOf(k->mxData + static_cast<size_t>(e) * static_cast<size_t>(k->mxRows * k->mxCols),
                                      static_cast<size_t>(rows) * static_cast<size_t>(k->mxCols) * sizeof(float));
                s += "\n";
            }
        }
    }
    return s;
}

const std::string& writtenPath()
{
    static const std::string path = sdif_fuzz::scratchPath() + ".out.vost";
    return path;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stdout, "container round trip: %s\n", what.c_str());
    std::fflush(stdout);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sdif_fuzz::start();
    if (!sdif_fuzz::writeScratch(data, size))
        return 0;
    VostContainerSt first{};
    vostContainer_init(&first);
    if (vostContainer_import(&first, -1, -1, sdif_fuzz::scratchPath().c_str(), nullptr, 0) == 0)
    {
        const int written = vostContainer_export(&first, -1, -1, writtenPath().c_str());
        if (written != 0 && written != -9)
            fail("the write of a container read failed with " + std::to_string(written));
        if (written == 0)
        {
            VostContainerSt second{};
            vostContainer_init(&second);
            const int read = vostContainer_import(&second, -1, -1, writtenPath().c_str(), nullptr, 0);
            if (read != 0)
                fail("the file written did not read back: " + std::to_string(read));
            if (containerText(&second) != containerText(&first))
                fail("the container read back differs");
            VostContainerSt any{};
            vostContainer_init(&any);
            testing_sdif::ReferenceReadSt reference;
            const int readByAny = testing_sdif::readContainerFileAsAnyReader(&any, writtenPath(), &reference);
            const std::string difference =
                readByAny == 0 ? testing_sdif::differenceForAnyReader(&first, &any) : "answer " + std::to_string(readByAny);
            if (!difference.empty())
                fail("another reader of the format: " + difference);
            vostContainer_deinit(&any);
            vostContainer_deinit(&second);
        }
        std::remove(writtenPath().c_str());
    }
    vostContainer_deinit(&first);
    return 0;
}
