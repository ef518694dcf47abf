// Script lines as the script fuzz targets run them. The limits keep one run
// small for the fuzzer; they are not limits of the host or of a box.
#pragma once

#include "host/runtime.h"

#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace fuzz
{

// Views of at most this side: a canvas is allocated per view.
constexpr double kLargestSide = 64;

// The words of a line as the script runner reads them (quotes keep a word
// whole; numbers as the host prints them); split at white space when the
// quotes do not balance, as the runner then refuses the line.
inline std::vector<std::string> words_of(const std::string& line)
{
    std::vector<std::string> words;
    long argc = 0;
    atom* argv = nullptr;
    if (atom_setparse(&argc, &argv, line.c_str()) == 0)
    {
        for (long i = 0; i < argc; ++i)
        {
            words.push_back(argv[i].type == ARG_SYM ? std::string(argv[i].value.s->name)
                                                    : host::atom_text(argv[i]));
        }
        sysmem_freeptr(argv);
        return words;
    }
    std::istringstream in(line);
    std::string w;
    while (in >> w)
    {
        words.push_back(w);
    }
    return words;
}

// Whether the word is no number, or a number not above kLargestSide.
inline bool small(const std::string& word)
{
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' ? !(v > kLargestSide) : true;
}

// Whether the width and height at words[first] and words[first + 1], those
// that are there, are small.
inline bool small_view(const std::vector<std::string>& words, std::size_t first)
{
    for (std::size_t i = first; i < words.size() && i < first + 2; ++i)
    {
        if (!small(words[i]))
        {
            return false;
        }
    }
    return true;
}

} // namespace fuzz
