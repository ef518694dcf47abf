#pragma once

// JUCE's debug assertions made visible to a test. In a debug build (JUCE_DEBUG,
// as CMake's Debug configuration gives JUCE and the project alike) a failed
// jassert logs "JUCE Assertion failure in <file>:<line>" through DBG, which
// writes to std::cerr; outside a debugger nothing else happens. The first watch
// puts a tee in front of std::cerr's buffer for the rest of the program:
// everything written still reaches the old buffer, and the assertion lines are
// kept under a lock, since any thread may assert. A watch answers the lines kept
// since it was made. In a release build jassert is compiled out and a watch
// sees nothing.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

class JuceAssertionWatch
{
public:
    JuceAssertionWatch() : first(tee().count()) {}
    JuceAssertionWatch(const JuceAssertionWatch&) = delete;
    JuceAssertionWatch& operator=(const JuceAssertionWatch&) = delete;

    // The assertions logged since the watch was made ("JUCE Assertion failure in
    // juce_X.cpp:123").
    std::vector<std::string> failures() const { return tee().since(first); }

    static constexpr bool active()
    {
#if JUCE_DEBUG
        return true;
#else
        return false;
#endif
    }

private:
    class Tee : public std::streambuf
    {
    public:
        // Installed once and never taken out: std::cerr may be written until the
        // program's very end, so the tee is never destroyed either.
        Tee() : previous(std::cerr.rdbuf(this)) {}

        std::size_t count()
        {
            const std::lock_guard<std::mutex> lock(mutex);
            return kept.size();
        }
        std::vector<std::string> since(std::size_t first)
        {
            const std::lock_guard<std::mutex> lock(mutex);
            return {kept.begin() + static_cast<std::ptrdiff_t>(std::min(first, kept.size())),
                    kept.end()};
        }

    protected:
        // No put area: every write comes here, whole or a character at a time.
        std::streamsize xsputn(const char* text, std::streamsize n) override
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (std::streamsize i = 0; i < n; ++i)
                take(text[i]);
            return previous != nullptr ? previous->sputn(text, n) : n;
        }
        int_type overflow(int_type c) override
        {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            const std::lock_guard<std::mutex> lock(mutex);
            take(traits_type::to_char_type(c));
            return previous != nullptr ? previous->sputc(traits_type::to_char_type(c)) : c;
        }
        int sync() override { return previous != nullptr ? previous->pubsync() : 0; }

    private:
        void take(char c)
        {
            if (c != '\n')
            {
                line += c;
                return;
            }
            if (line.find("JUCE Assertion failure") != std::string::npos)
                kept.push_back(line);
            line.clear();
        }

        std::streambuf* previous;
        std::mutex mutex;
        std::string line;
        std::vector<std::string> kept;
    };

    static Tee& tee()
    {
        static Tee* const installed = new Tee();
        return *installed;
    }

    std::size_t first;
};
