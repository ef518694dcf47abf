// Console texts that quote bytes given from outside (a word, a name, a path):
// the one escape the host and its plug-ins share.
#pragma once

#include <cstddef>
#include <string>

namespace host
{

// A text as the console shows it: UTF-8 on one line, each control character and
// each byte that is no UTF-8 written \xNN ("\xE9t\xE9" for the bytes E9 74 E9,
// "été" for the same word in UTF-8); past `longest` bytes cut between two
// characters, "..." after it.
std::string console_text(const std::string& text, std::size_t longest = std::string::npos);

} // namespace host
