#pragma once

// What both SDIF fuzz targets share: the library started once with hooks
// that check every reported code, a null exit hook, quiet diagnostics, and
// a scratch file per process.

#include "sdif/sdif.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace sdif_fuzz
{
inline void checkCode(int code, int, const char*, SdifFileSt*, SdifErrorSt*, const char*, int)
{
    if (code < 0 || code > 32)
    {
        std::fprintf(stderr, "sdif fuzz: reported code %d\n", code);
        std::abort();
    }
}

inline void start()
{
    static const bool started = []
    {
        // The library's own messages go nowhere; the sanitizers write to the
        // descriptor, not through this stream.
        FILE* sink = std::fopen("/dev/null", "w");
        if (sink)
        {
            SdifStdErr.store(sink);
            stderr = sink;
        }
        SdifSetErrorFunc(checkCode);
        SdifSetWarningFunc(checkCode);
        SdifSetExitFunc(nullptr);
        SdifGenInitCond("");
        return true;
    }();
    (void)started;
}

inline const std::string& scratchPath()
{
    static const std::string path =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/sdif-fuzz-" +
        std::to_string(getpid()) + ".bin";
    return path;
}

inline bool writeScratch(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(scratchPath().c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}
} // namespace sdif_fuzz
