// Fuzzes the container readers: the input after its first byte is the file.
// Byte 0: bits 0-1 the reader (0 SDIF import, one track per kind; 1 SDIF
// import into track 0; 2 container file; 3 container file into buffer 0),
// bit 2 append. Every read goes into a container holding one track; a read
// that fails must leave it exactly as it was.
#include "fuzz_common.h"

#include "sdif/sdif_container.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// What a user sees of a container, enough to tell a change.
std::string snapshot(const VostContainerSt* c)
{
    std::string s = std::to_string(c->numBuffers) + "x" + std::to_string(c->numTracks);
    for (int b = 0; b < c->numBuffers; ++b)
        for (int t = 0; t < c->numTracks; ++t)
        {
            const VostTrackSt* k = vostContainer_getTrackByIndex(c, b, t);
            if (k == nullptr)
            {
                s += "|-";
                continue;
            }
            s += "|" + std::to_string(k->size) + "," + std::to_string(k->maxSize) + "," + std::to_string(k->mxRows) +
                 "," + std::to_string(k->mxCols);
            const size_t cells = static_cast<size_t>(k->size) * static_cast<size_t>(k->mxRows * k->mxCols);
            if (k->mxData != nullptr && cells > 0)
                s.append(reinterpret_cast<const char*>(k->mxData), cells * sizeof(float));
            if (k->timeTags != nullptr && k->size > 0)
                s.append(reinterpret_cast<const char*>(k->timeTags), static_cast<size_t>(k->size) * sizeof(double));
        }
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sdif_fuzz::start();
    if (size < 1)
        return 0;
    const int mode = data[0] & 3;
    const int append = (data[0] >> 2) & 1;
    if (!sdif_fuzz::writeScratch(data + 1, size - 1))
        return 0;
    const char* path = sdif_fuzz::scratchPath().c_str();
    VostContainerSt c{};
    vostContainer_init(&c);
    VostTrackSt* track = vostTrack_createEmpty(4, 1, 2, 0, 1, 0);
    vostContainer_addTrack(&c, 0, track, vostSymId("mine"));
    if (vostTrack_append(track, 1) == 1)
    {
        vostTrack_changedSilently(track);
        track->timeTags[0] = 1.0;
        vostTrack_setMatrixElement(track, 0, 0, 1, 2.f);
    }
    const std::string before = snapshot(&c);
    int result = 0;
    switch (mode)
    {
    case 0:
        result = vostContainer_importSDIF(&c, -1, -1, path, nullptr, nullptr, append);
        break;
    case 1:
        result = vostContainer_importSDIF(&c, 0, 0, path, nullptr, nullptr, append);
        break;
    case 2:
        result = vostContainer_import(&c, -1, -1, path, nullptr, append);
        break;
    default:
        result = vostContainer_import(&c, 0, -1, path, nullptr, append);
        break;
    }
    if (result != 0 && snapshot(&c) != before)
    {
        std::fprintf(stdout, "container fuzz: failed read %d changed the container\n", result);
        std::abort();
    }
    vostContainer_deinit(&c);
    return 0;
}
