#pragma once

// Numbers that a fixed multiplicative hash (key x 2654435769, its upper half
// folded onto its lower) sends to one slot of every table of up to 65,536
// slots, as a file can be made to hold them as stream numbers or
// signatures: the keys whose product has two equal halves.

#include <cstdint>
#include <vector>

namespace one_slot
{
inline std::vector<uint32_t> numbers(uint32_t count)
{
    // The inverse of 2654435769 modulo 2^32, by Newton's steps.
    const uint32_t factor = 2654435769u;
    uint32_t inverse = factor;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - factor * inverse;
    std::vector<uint32_t> out;
    out.reserve(count);
    for (uint32_t half = 0; half < count && half <= 0xFFFFu; ++half)
        out.push_back((half << 16 | half) * inverse);
    return out;
}
} // namespace one_slot
