#pragma once

// Names that the unseeded 32-bit FNV-1a text hash sends to one value, as a
// file can be made to hold them: 2^levels names of 4 x levels letters and
// digits, each the choice of one of two blocks at every level. At each level
// two blocks that take the hash state to one value are found by a birthday
// search over blocks of four characters.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace one_hash
{
inline uint32_t fnv1a(uint32_t h, const std::string& text)
{
    for (const char c : text)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

inline std::vector<std::string> names(int levels)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    auto block = [](uint32_t k)
    {
        std::string b(4, ' ');
        for (char& c : b)
        {
            c = alphabet[k % 62];
            k /= 62;
        }
        return b;
    };
    uint32_t state = 2166136261u;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int level = 0; level < levels; ++level)
    {
        std::unordered_map<uint32_t, uint32_t> seen;
        // Blocks taken in a scattered order, so that each level finds others.
        for (uint32_t k = 0;; ++k)
        {
            const uint32_t index = (k * 2654435761u + static_cast<uint32_t>(level) * 40503u) % 14776336u;
            const std::string b = block(index);
            const uint32_t h = fnv1a(state, b);
            const auto found = seen.emplace(h, index);
            if (!found.second && found.first->second != index)
            {
                pairs.emplace_back(block(found.first->second), b);
                state = h;
                break;
            }
        }
    }
    std::vector<std::string> out;
    out.reserve(size_t{1} << levels);
    for (uint32_t i = 0; i < (uint32_t{1} << levels); ++i)
    {
        std::string name;
        for (int level = 0; level < levels; ++level)
            name += (i >> level & 1) != 0 ? pairs[static_cast<size_t>(level)].second
                                          : pairs[static_cast<size_t>(level)].first;
        out.push_back(name);
    }
    return out;
}
} // namespace one_hash
