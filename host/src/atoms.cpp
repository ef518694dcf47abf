// Symbols, atoms, parsing and memory.
#include "host/src/internal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

namespace
{

// Turns text into atoms and atoms back into text, over a table of interned symbols and a few
// malloc-based memory calls. The parser splits text into words, tries each unquoted word as a
// number and interns the rest as symbols. The printer runs the same number test the other way,
// quoting a word that would read back as something else, so a change to one side needs its match
// in the other. The symbol table is shared between threads and used under its mutex. Atom arrays
// and text allocated here come from sysmem_newptr and pass to the caller.
struct SymbolTable
{
    std::mutex mutex;
    // Each symbol has its own allocation, so its address stays the same when the table grows and
    // rehashes.
    std::unordered_map<std::string, std::unique_ptr<symbol>> table;
};

SymbolTable& symbols()
{
    static auto* table = new SymbolTable; // lives for the process: symbols are never freed
    return *table;
}

// Succeeds only when the whole text is one number: "12" gives a long, "12." and "1e1" give floats,
// "12a" is refused. On false the atom is left unwritten.
bool parse_number(const std::string& text, atom* a)
{
    if (text.empty())
    {
        return false;
    }
    const bool floating = text.find_first_of(".eE") != std::string::npos;
    // strtoll and strtod skip leading white space, so a word such as " 5", made by escaping the
    // space, would pass as a number without this test.
    const bool lead = std::isdigit(static_cast<unsigned char>(text[0])) ||
                      ((text[0] == '-' || text[0] == '+' || text[0] == '.') && text.size() > 1 &&
                       (std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.'));
    if (!lead)
    {
        return false;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    // The C library sets errno on a range error but does not clear it on success, so an old ERANGE
    // would refuse a good number.
    errno = 0;
    if (!floating)
    {
        const long long value = std::strtoll(begin, &end, 10);
        // An integer too large for long long stays a word instead of being clamped to the limit.
        if (end != begin + text.size() || errno == ERANGE)
        {
            return false;
        }
        atom_setlong(a, value);
        return true;
    }
    // A tiny value such as 1e-310 may set ERANGE too, but it is not zero, so it is kept.
    const double value = std::strtod(begin, &end);
    // Past a double's range either way (1e309, 1e-400) the number would read
    // as another (inf, 0): it stays a word, as written.
    if (end != begin + text.size() || !std::isfinite(value) || (errno == ERANGE && value == 0.0))
    {
        return false;
    }
    atom_setfloat(a, value);
    return true;
}

// Control white space inside a quoted word is written as an escape, so that a
// printed word stays on its line and reads back whole.
constexpr struct
{
    char raw;
    char escape;
} kControlEscapes[] = {{'\n', 'n'}, {'\r', 'r'}, {'\v', 'v'}, {'\f', 'f'}};

char quoted_escape(char c)
{
    for (const auto& e : kControlEscapes)
    {
        if (c == e.escape)
        {
            return e.raw;
        }
    }
    return c;
}

// The byte written as two hex digits at `at` (\xNN inside quotes, as an outlet
// line writes what the console would escape).
bool hex_byte(const std::string& s, std::size_t at, int* byte)
{
    // The size test comes first, so both digits are read inside the string. When this refuses, the
    // parser takes the x as an ordinary escaped character.
    if (at + 2 > s.size() || !std::isxdigit(static_cast<unsigned char>(s[at])) ||
        !std::isxdigit(static_cast<unsigned char>(s[at + 1])))
    {
        return false;
    }
    // Folding to lower case lets one subtraction serve both cases: "4B" gives 4 * 16 + 11 = 75.
    const auto digit = [](char c)
    {
        const int lower = std::tolower(static_cast<unsigned char>(c));
        return std::isdigit(lower) ? lower - '0' : lower - 'a' + 10;
    };
    *byte = digit(s[at]) * 16 + digit(s[at + 1]);
    return true;
}

// A word as the host prints it: as it is, or quoted where it would read otherwise
// (white space, quotes, backslashes, commas, semicolons, a number's look); with
// `console`, quoted too where the console would escape something in it, which is
// written \xNN a byte, as the console writes it.
std::string word_text(const std::string& word, bool console)
{
    bool escape = false;
    for (std::size_t i = 0; console && !escape && i < word.size();)
    {
        const std::size_t length = host::utf8_length(word, i);
        // A length of 0 sets escape, which ends the loop, so the zero step cannot make it spin.
        escape = length == 0 || host::console_escapes(host::utf8_character(word, i, length));
        i += length;
    }
    const bool plain = !escape && !word.empty() &&
                       word.find_first_of(" \t\n\r\v\f\",;\\") == std::string::npos;
    if (plain)
    {
        atom probe{};
        // A word that reads as a number is quoted so that it stays a word.
        if (!parse_number(word, &probe))
        {
            return word;
        }
    }
    std::string quoted = "\"";
    for (std::size_t i = 0; i < word.size();)
    {
        const char c = word[i];
        // These are looked up before the console test, so a line feed is written \n and not \x0A.
        const auto control = std::find_if(std::begin(kControlEscapes), std::end(kControlEscapes),
                                          [c](const auto& e) { return e.raw == c; });
        if (control != std::end(kControlEscapes))
        {
            quoted += '\\';
            quoted += control->escape;
            ++i;
            continue;
        }
        // Without escape the word is copied byte by byte, and multi-byte characters pass through
        // unchanged.
        const std::size_t length = escape ? host::utf8_length(word, i) : 1;
        if (escape && (length == 0 || host::console_escapes(host::utf8_character(word, i, length))))
        {
            // A character of two bytes becomes two \xNN groups, and a length of 0 writes a single
            // byte and moves on. The parser joins the bytes again.
            for (std::size_t end = i + (length == 0 ? 1 : length); i < end; ++i)
            {
                char hex[8];
                // Without the cast, a byte of 80 or above could be sign-extended where char is
                // signed, and print as FFFFFF80.
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(word[i]));
                quoted += hex;
            }
            continue;
        }
        for (std::size_t end = i + length; i < end; ++i)
        {
            if (word[i] == '"' || word[i] == '\\')
            {
                quoted += '\\';
            }
            quoted += word[i];
        }
    }
    return quoted + "\"";
}

} // namespace

extern "C"
{

    // Equal text gives the same pointer, so symbols can be compared by address. Null text counts
    // as empty.
    symbol* gensym(const char* text)
    {
        auto& s = symbols();
        std::lock_guard<std::mutex> lock(s.mutex);
        const std::string key = text ? text : "";
        auto it = s.table.find(key);
        if (it != s.table.end())
        {
            return it->second.get();
        }
        auto record = std::make_unique<symbol>();
        auto inserted = s.table.emplace(key, std::move(record)).first;
        // The name points into the map's own key, not the local one, which dies on return. Map
        // nodes do not move and are not erased, so the pointer stays good.
        inserted->second->name = inserted->first.c_str();
        return inserted->second.get();
    }

    symbol* gensym_tr(const char* text)
    {
        return gensym(text);
    }

    void atom_setlong(atom* a, atom_long n)
    {
        a->type = ARG_LONG;
        a->value.l = n;
    }

    void atom_setfloat(atom* a, double f)
    {
        a->type = ARG_FLOAT;
        a->value.f = f;
    }

    void atom_setsym(atom* a, symbol* s)
    {
        a->type = ARG_SYM;
        a->value.s = s;
    }

    void atom_setobj(atom* a, void* o)
    {
        a->type = ARG_OBJ;
        a->value.o = o;
    }

    atom_long atom_getlong(const atom* a)
    {
        if (!a)
        {
            return 0;
        }
        if (a->type == ARG_LONG)
        {
            return a->value.l;
        }
        if (a->type == ARG_FLOAT)
        {
            // A plain cast of a double outside the integer's range is undefined in C++, so the
            // conversion does not use one directly.
            return host::detail::saturate<atom_long>(a->value.f);
        }
        return 0;
    }

    double atom_getfloat(const atom* a)
    {
        if (!a)
        {
            return 0.0;
        }
        if (a->type == ARG_FLOAT)
        {
            return a->value.f;
        }
        if (a->type == ARG_LONG)
        {
            return static_cast<double>(a->value.l);
        }
        return 0.0;
    }

    // A null atom or one of another type gives the empty symbol, not null.
    symbol* atom_getsym(const atom* a)
    {
        if (a && a->type == ARG_SYM)
        {
            return a->value.s;
        }
        return gensym("");
    }

    void* atom_getobj(const atom* a)
    {
        return a && a->type == ARG_OBJ ? a->value.o : nullptr;
    }

    long atom_gettype(const atom* a)
    {
        return a ? a->type : long{ARG_NOTHING};
    }

    // Atoms gather in a vector and are copied out only at the end, so an early error return leaves
    // the caller's outputs as they were. For example, set 1, "2" gives the symbol set, the long 1,
    // a comma and the symbol 2.
    static long parse_atoms(long* argc, atom** argv, const char* text)
    {
        std::vector<atom> out;
        const std::string s = text ? text : "";
        std::size_t i = 0;
        while (i < s.size())
        {
            const char c = s[i];
            if (std::isspace(static_cast<unsigned char>(c)))
            {
                ++i;
                continue;
            }
            atom a{};
            if (c == ',' || c == ';')
            {
                a.type = c == ',' ? ARG_COMMA : ARG_SEMI;
                out.push_back(a);
                ++i;
                continue;
            }
            std::string word;
            bool quoted = false;
            if (c == '"')
            {
                // The word ends at the closing quote, so "a"b gives two atoms.
                quoted = true;
                ++i;
                bool closed = false;
                while (i < s.size())
                {
                    if (s[i] == '\\' && i + 1 < s.size())
                    {
                        int byte = 0;
                        if (s[i + 1] == 'x' && hex_byte(s, i + 2, &byte))
                        {
                            // No word holds byte 00: it would cut the word short.
                            if (byte == 0)
                            {
                                return HOST_WORD_NUL;
                            }
                            word += static_cast<char>(byte);
                            // Four characters are consumed: the backslash, the x and two digits.
                            i += 4;
                            continue;
                        }
                        word += quoted_escape(s[i + 1]);
                        i += 2;
                        continue;
                    }
                    if (s[i] == '"')
                    {
                        closed = true;
                        ++i;
                        break;
                    }
                    word += s[i++];
                }
                if (!closed)
                {
                    return 1;
                }
            }
            else
            {
                // A quote inside a bare word is an ordinary character, and a backslash keeps a
                // separator in the word: a\,b is one word.
                while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) &&
                       s[i] != ',' && s[i] != ';')
                {
                    if (s[i] == '\\' && i + 1 < s.size())
                    {
                        word += s[i + 1];
                        i += 2;
                        continue;
                    }
                    word += s[i++];
                }
            }
            // Only quotes keep a number's look as a word: "5" is a symbol, but \5 loses its
            // backslash and becomes the long 5.
            if (quoted || !parse_number(word, &a))
            {
                atom_setsym(&a, gensym(word.c_str()));
            }
            out.push_back(a);
        }
        // Text without atoms is a success, with a count of 0 and a null array.
        if (!out.empty())
        {
            auto* atoms =
                static_cast<atom*>(sysmem_newptr(static_cast<long>(out.size() * sizeof(atom))));
            if (!atoms)
            {
                return HOST_NO_MEMORY;
            }
            std::memcpy(atoms, out.data(), out.size() * sizeof(atom));
            *argv = atoms;
            *argc = static_cast<long>(out.size());
        }
        return 0;
    }

    long atom_setparse(long* argc, atom** argv, const char* text)
    {
        if (!argc || !argv)
        {
            return 1;
        }
        *argc = 0;
        *argv = nullptr;
        // Strings and the vector may throw when memory runs out; the catch turns that into an
        // answer code for callers of this C interface.
        try
        {
            return parse_atoms(argc, argv, text);
        }
        catch (const std::bad_alloc&)
        {
            return HOST_NO_MEMORY;
        }
    }

    // With *text null, a buffer is allocated and *textsize set to its size with the ending zero:
    // "1 2" gives 4. Otherwise *textsize must hold the capacity of the caller's buffer; longer
    // text is cut to fit and the answer is still 0.
    long atom_gettext(long argc, const atom* argv, long* textsize, char** text, long /*flags*/)
    {
        if (!textsize || !text || argc < 0 || (argc > 0 && !argv))
        {
            return 1;
        }
        const std::string written =
            host::atoms_text(std::vector<atom>(argv, argv + argc));
        if (!*text)
        {
            *text = static_cast<char*>(sysmem_newptr(static_cast<long>(written.size() + 1)));
            if (!*text)
            {
                return 1;
            }
            *textsize = static_cast<long>(written.size() + 1);
        }
        strncpy_zero(*text, written.c_str(), *textsize);
        return 0;
    }

    // The size includes the ending zero: "hello" into 4 bytes gives "hel". Unlike strncpy, it
    // terminates whenever size is positive and does not pad the rest.
    void strncpy_zero(char* dst, const char* src, long size)
    {
        if (!dst || size <= 0)
        {
            return;
        }
        if (!src)
        {
            dst[0] = '\0';
            return;
        }
        const std::size_t limit = static_cast<std::size_t>(size) - 1;
        std::size_t n = 0;
        while (n < limit && src[n] != '\0')
        {
            dst[n] = src[n];
            ++n;
        }
        dst[n] = '\0';
    }

    void* sysmem_newptr(long size)
    {
        // malloc(0) may answer null, so asking for at least one byte makes null mean failure
        // alone.
        return std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1);
    }

    void* sysmem_newptrclear(long size)
    {
        return std::calloc(size > 0 ? static_cast<std::size_t>(size) : 1, 1);
    }

    void* sysmem_resizeptr(void* p, long size)
    {
        // On failure realloc answers null and the old block stays allocated, so a caller must keep
        // the old pointer until the result is checked.
        return std::realloc(p, size > 0 ? static_cast<std::size_t>(size) : 1);
    }

    void sysmem_freeptr(void* p)
    {
        std::free(p);
    }
}

namespace host
{

std::string atom_text(const atom& a)
{
    switch (a.type)
    {
    case ARG_LONG:
        return std::to_string(a.value.l);
    case ARG_FLOAT:
    {
        char buffer[64];
        // The range test must come before the cast to float, which is undefined for finite values
        // beyond float's range. A float 0.1 widened to double prints as 0.1, not
        // 0.10000000149011612.
        const double v = a.value.f;
        std::to_chars_result r{};
        // Values that came from 32-bit floats print in their short form.
        if (std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()) &&
            static_cast<double>(static_cast<float>(v)) == v)
        {
            r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v));
        }
        else
        {
            r = std::to_chars(buffer, buffer + sizeof buffer, v);
        }
        std::string text(buffer, r.ptr);
        // to_chars writes 5.0 as "5", which would read back as a long, so it becomes "5.". The n
        // in the search leaves inf and nan without a point.
        if (text.find_first_of(".eEn") == std::string::npos)
        {
            text += '.';
        }
        return text;
    }
    case ARG_SYM:
        return word_text(a.value.s ? a.value.s->name : "", false);
    case ARG_COMMA:
        return ",";
    case ARG_SEMI:
        return ";";
    case ARG_OBJ:
        return "<object>";
    default:
        return "<nothing>";
    }
}

std::string atoms_text(const std::vector<atom>& atoms)
{
    std::string text;
    for (const atom& a : atoms)
    {
        // Commas and semicolons attach to what precedes them: set, 1, comma, 2 prints as "set 1,
        // 2".
        if (!text.empty() && a.type != ARG_COMMA && a.type != ARG_SEMI)
        {
            text += ' ';
        }
        text += atom_text(a);
    }
    return text;
}

} // namespace host

namespace host::detail
{

std::string console_word_text(const std::string& word)
{
    return word_text(word, true);
}

} // namespace host::detail
