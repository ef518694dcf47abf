// Fuzz target: atom_setparse reads any text without harm, and the atoms it reads
// print (host::atoms_text) on one line that reads back as the same atoms.
#include "host/runtime.h"
#include "tests/host/fuzz/atoms_read_back.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The parser reads a C string: it ends at the first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<atom> first;
    if (!fuzz::parse(text.c_str(), &first))
    {
        return 0;
    }
    const std::string printed = host::atoms_text(first);
    std::vector<atom> second;
    if (!fuzz::parse(printed.c_str(), &second) || !fuzz::same_atoms(first, second) ||
        !fuzz::one_line(printed) || host::atoms_text(second) != printed)
    {
        std::abort();
    }
    return 0;
}
