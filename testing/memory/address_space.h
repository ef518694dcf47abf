#pragma once
// The address space this process holds, for tests that run under a limit of it.
#include <cstdlib>
#include <fstream>
#include <string>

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

} // namespace testing_memory
