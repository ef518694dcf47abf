// Console texts that quote bytes given from outside (a word, a name, a path):
// the one escape the host and its plug-ins share.
#pragma once

#include <cstddef>
#include <string>

namespace host
{

// A text as the console shows it: UTF-8 on one line, and written \xNN, a byte
// each, what a terminal would act on or show otherwise than as written: each
// byte that is no UTF-8 ("\xE9t\xE9" for the bytes E9 74 E9, "été" for the same
// word in UTF-8), each control character (C0, DEL and C1: ESC is "\x1B", U+009B
// "\xC2\x9B"), the line and paragraph separators U+2028 and U+2029, the marks
// and controls that turn the direction of text (U+061C, U+200E, U+200F, U+202A
// to U+202E, U+2066 to U+2069: U+202E is "\xE2\x80\xAE"), and the characters
// that show nothing (Unicode's default ignorable ones and the interlinear
// annotation marks: U+200B is "\xE2\x80\x8B"), so that names that differ by one
// print otherwise. Past `longest` bytes it is cut between two characters, "..."
// after it.
std::string console_text(const std::string& text, std::size_t longest = std::string::npos);

// The length of the UTF-8 character that starts at `at`, or 0 where the byte
// there starts none (a byte that continues one, an overlong form, a surrogate,
// past U+10FFFF, or one cut short).
std::size_t utf8_length(const std::string& text, std::size_t at);

// The character of the `length` bytes at `at` (a length utf8_length gave).
char32_t utf8_character(const std::string& text, std::size_t at, std::size_t length);

// Whether the console writes the character as its bytes' \xNN.
bool console_escapes(char32_t character);

} // namespace host
