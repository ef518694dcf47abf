#pragma once

// What the library's errors say, for the tests that check their text.

#include <exception>
#include <string>

// The message `f` throws; empty when it throws nothing.
template <typename F> std::string messageOf(F f)
{
    try
    {
        f();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "";
}

// The text of an out-of-range attribute value, spelled out here rather than
// taken from the library.
inline std::string range(const std::string& minimum, const std::string& maximum)
{
    return "Attribute value out of range. Range: [" + minimum + " ; " + maximum + "]";
}
