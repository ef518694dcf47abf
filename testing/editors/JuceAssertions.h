#pragma once

// JUCE's debug assertions made visible to a test. In a debug build (JUCE_DEBUG,
// as CMake's Debug configuration gives JUCE and the project alike) a failed
// jassert logs "JUCE Assertion failure in <file>:<line>" through DBG, which
// writes to std::cerr; outside a debugger nothing else happens. While a watch
// lives, std::cerr goes into it and those lines are kept. In a release build
// jassert is compiled out and a watch sees nothing.

#include <juce_core/juce_core.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

class JuceAssertionWatch
{
public:
    JuceAssertionWatch() : previous(std::cerr.rdbuf(text.rdbuf())) {}
    ~JuceAssertionWatch() { std::cerr.rdbuf(previous); }
    JuceAssertionWatch(const JuceAssertionWatch&) = delete;
    JuceAssertionWatch& operator=(const JuceAssertionWatch&) = delete;

    // The assertions logged so far ("JUCE Assertion failure in juce_X.cpp:123").
    std::vector<std::string> failures() const
    {
        std::vector<std::string> found;
        std::istringstream lines(text.str());
        for (std::string line; std::getline(lines, line);)
            if (line.find("JUCE Assertion failure") != std::string::npos)
                found.push_back(line);
        return found;
    }

    static constexpr bool active()
    {
#if JUCE_DEBUG
        return true;
#else
        return false;
#endif
    }

private:
    std::ostringstream text;
    std::streambuf* previous;
};
