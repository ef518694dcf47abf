#pragma once

#include <string>

// A signature of its own for each number below 46,656: X and three
// characters of 36, the one that changes fastest first.
inline std::string numberedSignature(int i)
{
    const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s = "X";
    for (int k = 0; k < 3; ++k, i /= 36)
        s += digits[i % 36];
    return s;
}
