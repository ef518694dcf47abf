// Checks shared by the host's fuzz targets: atoms read back as printed.
#pragma once

#include "host/host_api.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace fuzz
{

// atom_setparse into a vector; false (and nothing allocated) when it refuses the text.
inline bool parse(const char* text, std::vector<atom>* out)
{
    long argc = 0;
    atom* argv = nullptr;
    const long result = atom_setparse(&argc, &argv, text);
    if (result != 0)
    {
        if (argc != 0 || argv != nullptr)
        {
            std::abort();
        }
        return false;
    }
    out->assign(argv, argv + argc);
    sysmem_freeptr(argv);
    return true;
}

// A float that is exactly a 32-bit float prints in that type's short form, which
// reads back as the same 32-bit float.
inline bool same_float(double sent, double read)
{
    if (sent == read)
    {
        return true;
    }
    const bool single = std::fabs(sent) <= static_cast<double>(std::numeric_limits<float>::max()) &&
                        static_cast<double>(static_cast<float>(sent)) == sent;
    return single && std::fabs(read) <= static_cast<double>(std::numeric_limits<float>::max()) &&
           static_cast<float>(read) == static_cast<float>(sent);
}

inline bool same_atom(const atom& a, const atom& b)
{
    if (a.type != b.type)
    {
        return false;
    }
    switch (a.type)
    {
    case ARG_LONG:
        return a.value.l == b.value.l;
    case ARG_FLOAT:
        return same_float(a.value.f, b.value.f);
    case ARG_SYM:
        return a.value.s == b.value.s;
    default:
        return true;
    }
}

inline bool same_atoms(const std::vector<atom>& a, const std::vector<atom>& b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (!same_atom(a[i], b[i]))
        {
            return false;
        }
    }
    return true;
}

// Printed atoms never break a line.
inline bool one_line(const std::string& text)
{
    return text.find_first_of("\n\r\v\f") == std::string::npos;
}

} // namespace fuzz
