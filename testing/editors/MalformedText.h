#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// Malformed UTF-8 as files, tracks and messages may bring it, and the text it must become.
// Past each zero byte lies more text, which a reader trusting the lead bytes walks into
// (a lead byte at the end makes JUCE step over the terminator), so that such a read shows.
struct MalformedText
{
    const char* what;
    std::string bytes; // up to the zero byte: what the reader is given
    juce::String text; // what it must read

    const char* c_str() const { return bytes.c_str(); }
};

inline const std::vector<MalformedText>& malformedTexts()
{
    using namespace std::string_literals;
    const juce::String r = juce::String::charToString(0xfffd);
    static const std::vector<MalformedText> cases = {
        {"a lead byte at the end", "ab\xfa\0overrun"s, "ab" + r},
        {"a cut four-byte sequence", "x\xf0\x9f\x8e\0overrun"s, "x" + r},
        {"an overlong slash", "\xc0\xaf.\0overrun"s, r + r + "."},
        {"an overlong three-byte slash", "\xe0\x80\xaf.\0overrun"s, r + r + r + "."},
        {"an overlong four-byte slash", "\xf0\x80\x80\xaf.\0overrun"s, r + r + r + r + "."},
        {"a surrogate half", "\xed\xa0\x80z\0overrun"s, r + r + r + "z"},
        {"a lone continuation byte", "\x80q\0overrun"s, r + "q"},
        {"past U+10FFFF", "\xf4\x90\x80\x80\0overrun"s, r + r + r + r},
        {"valid text", "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\0overrun"s,
         juce::String(juce::CharPointer_UTF8("\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e"))},
    };
    return cases;
}
