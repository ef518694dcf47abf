// Fuzzes the view-text parser: tracks hand the box any text in their "gui"
// information. The items must be the text's non-blank comma-separated pieces
// (within the item limit), keyed by their first token, with at most the value
// limit of typed values, one per following token.
#include "box/view_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "view text fuzz: %s\n", what);
        std::abort();
    }
}

bool blank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// The tokens of each non-blank item, split plainly for comparison.
std::vector<std::vector<std::string>> pieces_of(const char* text)
{
    std::vector<std::vector<std::string>> pieces;
    std::vector<std::string> tokens;
    std::string token;
    for (const char* p = text;; ++p)
    {
        const char c = *p;
        if (c == '\0' || c == ',' || blank(c))
        {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        }
        else
            token += c;
        if (c == '\0' || c == ',')
        {
            if (!tokens.empty())
                pieces.push_back(tokens);
            tokens.clear();
        }
        if (c == '\0')
            return pieces;
    }
}

void check_value(const SpectrumViewValue& v, const std::string& token)
{
    switch (v.type)
    {
    case SpectrumViewValue::typeInteger:
        check(v.number == static_cast<double>(v.integer), "an integer's number differs");
        check(v.word == nullptr, "an integer carries a word");
        break;
    case SpectrumViewValue::typeFloat:
        // Only "nan" and "-inf" spellings give numbers that are not finite.
        check(std::isfinite(v.number) || std::isnan(v.number) ||
                  v.number == -HUGE_VAL,
              "a float is +inf");
        check(v.word == nullptr, "a float carries a word");
        break;
    case SpectrumViewValue::typeWord:
        check(v.word != nullptr && v.word == gensym(token.c_str())->name,
              "a word is not its interned token");
        break;
    default:
        check(false, "a value of no type");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The parser reads a C string: it ends at the first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<ViewTextItem> items = view_text_parse(text.c_str());
    const std::vector<std::vector<std::string>> pieces = pieces_of(text.c_str());

    check(items.size() <= static_cast<std::size_t>(VIEW_TEXT_MAX_ITEMS), "too many items");
    const std::size_t expected =
        pieces.size() < static_cast<std::size_t>(VIEW_TEXT_MAX_ITEMS)
            ? pieces.size()
            : static_cast<std::size_t>(VIEW_TEXT_MAX_ITEMS);
    check(items.size() == expected, "not one item per non-blank piece");
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const ViewTextItem& item = items[i];
        const std::vector<std::string>& tokens = pieces[i];
        check(item.key != nullptr && item.key->name[0] != '\0', "an item without a key");
        check(item.key == gensym(tokens[0].c_str()), "a key is not the item's first token");
        check(item.values.size() <= static_cast<std::size_t>(VIEW_TEXT_MAX_VALUES),
              "too many values");
        const std::size_t values = tokens.size() - 1 < static_cast<std::size_t>(VIEW_TEXT_MAX_VALUES)
                                       ? tokens.size() - 1
                                       : static_cast<std::size_t>(VIEW_TEXT_MAX_VALUES);
        check(item.values.size() == values, "not one value per token");
        for (std::size_t v = 0; v < values; ++v)
            check_value(item.values[v], tokens[v + 1]);
    }
    return 0;
}
