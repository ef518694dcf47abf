#pragma once

// The folder and page-cache state of the files the SDIF benchmarks read.
// They read a file that is in the page cache as a user's file is once it
// has been read from disk. tmpfs (4 KiB pages) and a file just written in
// small pieces (held in 4 KiB pieces) cost the kernel three to four times as
// much to hand out, which would measure the page cache rather than the
// reader. MORVANE_BENCH_DIR overrides the folder.

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace sdif_bench
{
inline bool isTmpfs(const char* folder)
{
    struct statfs info
    {
    };
    constexpr long kTmpfsMagic = 0x01021994;
    return statfs(folder, &info) == 0 && static_cast<long>(info.f_type) == kTmpfsMagic;
}

inline const std::string& folder()
{
    static const std::string chosen = []
    {
        const char* given = std::getenv("MORVANE_BENCH_DIR");
        if (given != nullptr && given[0] != '\0' && access(given, W_OK) == 0)
            return std::string(given);
        const char* candidates[] = {"/var/tmp", "/tmp", "."};
        for (const char* candidate : candidates)
            if (access(candidate, W_OK) == 0 && !isTmpfs(candidate))
                return std::string(candidate);
        return std::string(access("/tmp", W_OK) == 0 ? "/tmp" : ".");
    }();
    return chosen;
}

// Drops a written file's pages and reads it once, so that the page cache
// holds it as read from disk.
inline void settle(const std::string& file)
{
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::vector<char> piece(size_t{1} << 20);
    while (read(fd, piece.data(), piece.size()) > 0)
    {
    }
    close(fd);
}

// A path in that folder, unique to this process.
inline std::string path(const std::string& tag, const char* extension)
{
    return folder() + "/sdif-bench-" + tag + "-" + std::to_string(getpid()) + extension;
}
} // namespace sdif_bench
