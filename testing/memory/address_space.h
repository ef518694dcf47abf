#pragma once
// The address space this process holds, for tests that run under a limit of it.
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace testing_memory
{

// In bytes; 0 where the kernel does not say.
inline double addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::atof(line.c_str() + 7) * 1024.0;
    return 0.0;
}

// Lets the address space of a child process grow by `headroom` bytes from
// now on, as it would in a process just started. A child forked from a test
// program that ran other tests before inherits the room its allocator keeps
// mapped: free blocks of its heap, and the heaps of the arenas its threads
// left, which grow within the space they reserved (no new mapping). A limit
// of the address space sees none of it, and a block of megabytes was given
// there under a limit that refuses it in a new process. So that room is
// taken first, every block of it, while nothing more may be mapped; the
// blocks are never given back (the child ends after its test).
inline void limitAddressSpaceGrowth(double headroom)
{
    // Nothing is mapped meanwhile: the space in use stays as it is.
    const double inUse = addressSpaceInUse();
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(inUse);
    setrlimit(RLIMIT_AS, &limit);
    void* taken = nullptr;
    for (std::size_t size = std::size_t{1} << 30; size >= 2 * sizeof(void*); size /= 2)
        while (void* block = std::malloc(size))
        {
            *static_cast<void**>(block) = taken;
            taken = block;
        }
    limit.rlim_cur = static_cast<rlim_t>(inUse + headroom);
    setrlimit(RLIMIT_AS, &limit);
}

// Lets the address space grow again as far as the system lets it.
inline void liftAddressSpaceLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
}

} // namespace testing_memory
