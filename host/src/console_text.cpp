#include "host/console_text.h"

#include <cstdio>

namespace host
{

std::size_t utf8_length(const std::string& text, std::size_t at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
    {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return 0;
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

char32_t utf8_character(const std::string& text, std::size_t at, std::size_t length)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (length <= 1)
        return c;
    // The lead byte's bits below its length mark, then six bits a byte.
    char32_t character = c & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i)
        character = (character << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
    return character;
}

bool console_escapes(char32_t c)
{
    // C0, DEL and C1: a terminal acts on them (U+009B is its CSI, as ESC [ is).
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    // Below the soft hyphen every other character shows (the common case, ASCII).
    if (c < 0xAD)
        return false;
    // Line and paragraph separators break a line where the text has none.
    if (c == 0x2028 || c == 0x2029)
        return true;
    // Marks, embeddings, overrides and isolates of the bidirectional algorithm:
    // they show the characters after them in another order than written.
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069))
        return true;
    // Characters that show nothing (Unicode's default ignorable ones, and the
    // interlinear annotation marks): two names that differ by one would print
    // alike. Joiners, fillers, variation selectors, tags and the like.
    struct Range
    {
        char32_t first, last;
    };
    static constexpr Range Invisible[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200D},   {0x2060, 0x2065},   {0x206A, 0x206F},
        {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
        {0xFFF0, 0xFFFB},   {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const Range& r : Invisible)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

std::string console_text(const std::string& text, std::size_t longest)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size() && i < longest)
    {
        const std::size_t length = utf8_length(text, i);
        if (length == 0 || console_escapes(utf8_character(text, i, length)))
        {
            // A byte that starts no character, or each byte of the character.
            for (std::size_t end = i + (length == 0 ? 1 : length); i < end; ++i)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X",
                              static_cast<unsigned char>(text[i]));
                out += escaped;
            }
        }
        else
        {
            out.append(text, i, length);
            i += length;
        }
    }
    return i < text.size() ? out + "..." : out;
}

} // namespace host
