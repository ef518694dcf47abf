// Script lines as the script fuzz targets run them. The limits keep one run
// small for the fuzzer; they are not limits of the host or of a box.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace fuzz
{

// Views of at most this side: a canvas is allocated per view.
constexpr double kLargestSide = 64;

inline std::vector<std::string> words_of(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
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
