/*
 * Reads view properties from atoms or from text and applies them to an editor, driven by one
 * table. A row ties a key, and sometimes a second word, to a reader for each input form, a setter,
 * and two tags that say what must be refreshed and how the property locks. The readers fill a
 * neutral DralPropertyValue and do not touch the editor. readAtoms hands row and value back to its
 * caller, while applyText calls the setter itself. Both walk the table from the top, so where rows
 * share a key their order decides which one gets the item.
 */
#include "editors/framework/core/DralViewProperties.h"

#include "editors/framework/core/DralEditor.h"

#include <cmath>
#include <cstdint>
#include <limits>

// ---------------------------------------------------------------- typed values

DralPropertyValues::DralPropertyValues(int count, const EditorAtom* atoms)
    : n(atoms != nullptr && count > 0 ? count : 0), values(atoms)
{
}

const EditorAtom& DralPropertyValues::operator[](int i) const
{
    // An index outside the list, negative ones included, yields this shared empty atom, which is
    // why the readers can test a second or fourth value without looking at the size first.
    static const EditorAtom none;
    return i >= 0 && i < n ? values[i] : none;
}

DralPropertyValues DralPropertyValues::from(int first) const
{
    // The result points into the same atoms and copies none, so the array behind it must outlive
    // both lists. Starting at or past the end gives an empty list; first must not be negative.
    return first < n ? DralPropertyValues(n - first, values + first)
                     : DralPropertyValues(0, nullptr);
}

bool DralPropertyValues::isFloat(int i) const
{
    // A NaN or an infinity does not count as a float, so readers that test this refuse such a
    // value before it reaches an editor.
    return (*this)[i].type == EditorAtom::typeNumber && std::isfinite((*this)[i].number);
}

double DralPropertyValues::number(int i) const
{
    // There is no type check for the other atoms: one that is not an integer gives its number
    // field, 0.0 for text made by fromText.
    return isInteger(i) ? static_cast<double>((*this)[i].integer) : (*this)[i].number;
}

float DralPropertyValues::asFloat(int i) const
{
    const double v = number(i);
    const double limit = static_cast<double>(std::numeric_limits<float>::max());
    // Values beyond the float range are held at its limits, because converting them directly is
    // undefined. A NaN fails both comparisons and passes through as NaN.
    return static_cast<float>(v < -limit ? -limit : v > limit ? limit : v);
}

int DralPropertyValues::truncated(int i) const
{
    const double v = std::trunc(number(i));
    // The comparison is negated so that a NaN lands here as well and gives INT32_MIN; without that
    // it would reach the cast below. Values past either end are held at the limit.
    if (!(v > static_cast<double>(INT32_MIN)))
        return INT32_MIN;
    if (!(v < static_cast<double>(INT32_MAX)))
        return INT32_MAX;
    return static_cast<int>(v);
}

juce::Array<int> DralPropertyValues::integers() const
{
    juce::Array<int> list;
    // The integer field is taken whatever the type of the atom, so callers test the first value
    // themselves; a float made by fromNumber contributes 0.
    for (int i = 0; i < n; ++i)
        list.add(values[i].integer);
    return list;
}

// ---------------------------------------------------------------- colours

namespace
{
juce::uint8 lowByte(int v)
{
    // Going through unsigned gives negative numbers a defined result: -1 becomes 255, 256 becomes
    // 0 and 300 becomes 44.
    return static_cast<juce::uint8>(static_cast<unsigned>(v) & 0xffu);
}
} // namespace

bool DralViewProperties::colourByNumbers(const DralPropertyValues& a, int first, juce::Colour* out)
{
    // On refusal *out is left as it was, so a caller's default colour survives.
    if (!a.isNumber(first) || !a.isNumber(first + 1) || !a.isNumber(first + 2))
        return false;
    juce::uint8 rgb[3];
    // The type of the first component sets the scale for the three: integers run from 0 to 255,
    // floats from 0 to 1. After an integer first value, a later 0.5 is truncated to 0.
    const bool integers = a.isInteger(first);
    for (int k = 0; k < 3; ++k)
    {
        const int i = first + k;
        if (integers)
            rgb[k] = lowByte(a.truncated(i));
        else
        {
            // 0.5 becomes 127.5 and then 127. Above 1 the low byte wraps: 1.5 gives 382, which is
            // 126. The range test keeps the cast to int defined, and a value outside it gives 0.
            const double v = std::trunc(a.number(i) * 255.0);
            rgb[k] = lowByte(v > -2e9 && v < 2e9 ? static_cast<int>(v) : 0);
        }
    }
    juce::Colour c(rgb[0], rgb[1], rgb[2]);
    // Alpha counts only as a float; an integer in fourth place is ignored and the colour stays
    // opaque.
    if (a.isFloat(first + 3))
        c = c.withAlpha(juce::jlimit(0.0f, 1.0f, a.asFloat(first + 3)));
    *out = c;
    return true;
}

// Sorts the two bounds and opens up an empty range: (5, 2) becomes 2 to 5, and (3, 3) becomes 3 to
// 4.
void DralViewProperties::orderedBounds(double a, double b, double* lo, double* hi)
{
    *lo = juce::jmin(a, b);
    *hi = a == b ? a + 1.0 : juce::jmax(a, b);
}

// ---------------------------------------------------------------- value forms

namespace
{
using Values = DralPropertyValues;
using Value = DralPropertyValue;
using Form = DralPropertyForm;

// A colour by name (one word, the last value) or by numbers; fallback for a name that is
// no colour.
template <juce::uint32 fallback> Form colour(const Values& a, Value& v)
{
    // Records which of the two forms was used, the distinction that the rows marked
    // Lock::byNumbers depend on.
    v.byNumbers = false;
    // A name has to stand alone: "red" followed by another value is refused, because the number
    // form below needs a number first.
    if (a.size() == 1 && a.isWord(0))
    {
        v.colour = juce::Colours::findColourForName(a[0].text, juce::Colour(fallback));
        return Form::take;
    }
    if (a.size() >= 3 && DralViewProperties::colourByNumbers(a, 0, &v.colour))
    {
        v.byNumbers = true;
        return Form::take;
    }
    return Form::refuse;
}
// The fallbacks are written as ARGB with full alpha, in a form that can serve as a template
// argument.
constexpr juce::uint32 black = 0xff000000u;
constexpr juce::uint32 white = 0xffffffffu;
constexpr juce::uint32 grey = 0xff808080u;

Form word(const Values& a, Value& v)
{
    if (!a.isWord(0))
        return Form::refuse;
    v.word = a[0].text;
    return Form::take;
}

Form integer(const Values& a, Value& v)
{
    if (!a.isInteger(0))
        return Form::refuse;
    v.integer = a.integer(0);
    return Form::take;
}

// An integer that is on when it is 1.
Form onForOne(const Values& a, Value& v)
{
    if (!a.isInteger(0))
        return Form::refuse;
    v.flag = a.integer(0) == 1;
    return Form::take;
}

Form floatNumber(const Values& a, Value& v)
{
    // An integer atom is refused here, so an opacity must be sent as a float; singleNumber takes
    // both.
    if (!a.isFloat(0))
        return Form::refuse;
    v.a = static_cast<double>(a.asFloat(0));
    return Form::take;
}

Form singleNumber(const Values& a, Value& v)
{
    if (!a.isNumber(0))
        return Form::refuse;
    v.a = static_cast<double>(a.asFloat(0));
    return Form::take;
}

// The integer fields of all values when the first is an integer, else none.
Form indexes(const Values& a, Value& v)
{
    // This reader does not refuse: a missing value or a first value that is no integer gives an
    // empty list, which the setters for highlight and selection then receive.
    v.integers = a.isInteger(0) ? a.integers() : juce::Array<int>();
    return Form::take;
}

Form nothing(const Values&, Value&)
{
    // Takes the item whatever follows, for rows where the key and second word say everything.
    return Form::take;
}

Form unchanged(const Values&, Value&)
{
    // The item is recognised but asks for no change, which lets "bounds default" be accepted
    // without a setter.
    return Form::keep;
}

Form words(const Values& a, Value& v)
{
    if (!a.isWord(0))
        return Form::refuse;
    // Values that are not words become empty strings, so the later words keep their positions.
    for (int i = 0; i < a.size(); ++i)
        v.words.add(a.isWord(i) ? a[i].text : juce::String());
    return Form::take;
}

Form visibleIndexes(const Values& a, Value& v)
{
    // The flag stands for "all" and the list for chosen indexes; the setter passes both on, and
    // chooseVisibleIndexes uses the same pair of meanings.
    if (a.isWord(0, "all"))
        v.flag = true;
    else if (a.isInteger(0))
        v.integers = a.integers();
    else
        return Form::refuse;
    return Form::take;
}

Form parameterColumns(const Values& a, Value& v)
{
    if (a.size() == 0)
        return Form::refuse;
    // Builds two lists in step, one entry per column: a word goes in with index -1, an integer
    // with the name "-". The values x and 3 give names x, - and indexes -1, 3. Other atoms are
    // left out of both lists, so their lengths still agree.
    for (int i = 0; i < a.size(); ++i)
    {
        if (a.isWord(i))
        {
            v.words.add(a[i].text);
            v.integers.add(-1);
        }
        else if (a.isInteger(i))
        {
            v.words.add("-");
            v.integers.add(a.integer(i));
        }
    }
    return Form::take;
}

// After "color": a colour by name or by numbers; other forms change nothing, and without
// a value the indexes row reads the item.
Form highlightColour(const Values& a, Value& v)
{
    // Passing sends the search on to the plain "highlight" row, which sees the word "color" where
    // it expects an integer and so yields an empty list.
    if (a.size() == 0)
        return Form::pass;
    return colour<grey>(a, v) == Form::take ? Form::take : Form::keep;
}

Form gradient(const Values& a, Value& v)
{
    // The first colour takes four places, alpha included, so the second starts at index 4. Seven
    // values are enough because the alpha of the second may be missing.
    if (a.size() >= 7 && DralViewProperties::colourByNumbers(a, 0, &v.colour) &&
        DralViewProperties::colourByNumbers(a, 4, &v.second))
        return Form::take;
    return Form::keep;
}

Form exactlyOneInteger(const Values& a, Value& v)
{
    // The count is checked before the type, so a correct integer followed by more values is
    // refused as well.
    return a.size() == 1 ? integer(a, v) : Form::refuse;
}

Form exactlyOneNumber(const Values& a, Value& v)
{
    if (a.size() != 1 || !a.isNumber(0))
        return Form::refuse;
    // Stays in double precision, while the other number readers here mostly narrow to float.
    v.a = a.number(0);
    return Form::take;
}

// A minimum, and with a second number a width: then both bounds.
Form minimum(const Values& a, Value& v)
{
    if (!a.isNumber(0))
        return Form::refuse;
    const double lo = static_cast<double>(a.asFloat(0));
    // The flag tells the setter whether a second number came along. Values 10 and 5 give the
    // bounds 10 to 15; a width of -4 gives 6 to 10, and a width of 0 gives 10 to 11.
    v.flag = a.isNumber(1);
    if (v.flag)
        DralViewProperties::orderedBounds(lo, lo + a.number(1), &v.a, &v.b);
    else
        v.a = lo;
    return Form::take;
}

Form twoNumbers(const Values& a, Value& v)
{
    // Passing instead of refusing leaves "bounds content" and "bounds default" to the rows further
    // down, which a refusal would stop the search from reaching.
    if (!a.isNumber(0) || !a.isNumber(1))
        return Form::pass;
    DralViewProperties::orderedBounds(static_cast<double>(a.asFloat(0)),
                                      static_cast<double>(a.asFloat(1)), &v.a, &v.b);
    return Form::take;
}

Form noValues(const Values& a, Value&)
{
    // "autobounds" without a value fits the bounds to the content; with one it moves on to the row
    // that reads a mode.
    return a.size() == 0 ? Form::take : Form::pass;
}

Form autoBoundsMode(const Values& a, Value& v)
{
    // Unknown words turn into the off mode, while an integer is kept as it came and cast to the
    // enumeration by the setter.
    if (a.isWord(0))
        v.integer = DralTypes::getAutoBoundsMode(a[0].text);
    else if (a.isInteger(0))
        v.integer = a.integer(0);
    else
        return Form::refuse;
    return Form::take;
}

Form centre(const Values& a, Value& v)
{
    if (!a.isNumber(0))
        return Form::refuse;
    v.a = static_cast<double>(a.asFloat(0));
    // The -1 marks a range that was not given: a centre of 5 alone yields 5 and -1. The rows for
    // centre and range have no setter, so the caller has to act on these two fields.
    v.b = a.isNumber(1) ? static_cast<double>(a.asFloat(1)) : -1.0;
    return Form::take;
}

Form range(const Values& a, Value& v)
{
    if (!a.isNumber(0))
        return Form::refuse;
    // Fills the same two fields as centre, with -1 now in the place of the centre: a range of 20
    // yields -1 and 20.
    v.a = -1.0;
    v.b = static_cast<double>(a.asFloat(0));
    return Form::take;
}

Form depth(const Values& a, Value& v)
{
    if (!a.isNumber(0))
        return Form::refuse;
    // Later values keep their places even when they are no numbers: they give the number field of
    // the atom, or 0 when that is not finite.
    for (int i = 0; i < a.size(); ++i)
        v.numbers.add(a.isNumber(i) ? a.number(i) : std::isfinite(a[i].number) ? a[i].number : 0.0);
    return Form::take;
}

Form fontSize(const Values& a, Value& v)
{
    if (!a.isNumber(0))
        return Form::refuse;
    // A fractional size is cut, so 12.9 gives 12; no lower limit is applied here.
    v.integer = a.truncated(0);
    return Form::take;
}

// A style by word (plain, bold, italic, underlined; any other word plain) or by its bits.
Form fontStyle(const Values& a, Value& v)
{
    if (a.isWord(0))
    {
        const juce::String& w = a[0].text;
        // The results are JUCE's style bits, 1 for bold, 2 for italic and 4 for underlined. Words
        // select one style; integers can combine them, so 3 is bold italic.
        v.integer = w == "bold" ? 1 : w == "italic" ? 2 : w == "underlined" ? 4 : 0;
    }
    else if (a.isInteger(0))
        v.integer = a.integer(0) & 7; // the bits the font knows
    else
        return Form::refuse;
    return Form::take;
}

Form headerVisibility(const Values& a, Value& v)
{
    if (a.isWord(0))
    {
        const juce::String& w = a[0].text;
        // The numbers follow header_visibility, and an unknown word shows the whole header.
        v.integer = w == "columns" ? 1 : w == "rows" ? 2 : w == "none" ? 3 : 0;
    }
    else if (a.isInteger(0))
        v.integer = a.integer(0);
    else
        return Form::refuse;
    return Form::take;
}

Form scrollbars(const Values& a, Value& v)
{
    if (!a.isInteger(0))
        return Form::refuse;
    // Nonzero integers switch the bars on, unlike onForOne, where 2 counts as off.
    v.flag = a.integer(0) != 0;
    return Form::take;
}

// "visible" and a word (invisible, visible, any other retractable) or a number; other
// forms change nothing.
Form toolbarVisibility(const Values& a, Value& v)
{
    // The table row has no second word, so "visible" is checked here and the setting is read from
    // the value after it.
    if (!a.isWord(0, "visible") || !(a.isWord(1) || a.isInteger(1)))
        return Form::keep;
    if (a.isWord(1))
        v.integer = a[1].text == "invisible" ? 0 : a[1].text == "visible" ? 1 : 2;
    else
        v.integer = a.integer(1);
    return Form::take;
}

Form visibleInteger(const Values& a, Value& v)
{
    // Passing on anything but an integer lets the "solo" row further down see the item.
    return a.isInteger(0) ? integer(a, v) : Form::pass;
}

Form values(const Values& a, Value& v)
{
    // Without values there is nothing to set, add or delete, so the item is accepted and changes
    // nothing.
    if (a.size() == 0)
        return Form::keep;
    for (int i = 0; i < a.size(); ++i)
        v.atoms.push_back(a[i]);
    return Form::take;
}

// ---------------------------------------------------------------- text forms

// Tokens between consecutive blanks of the values; the trimmed tail is a last token when
// not empty.
juce::StringArray tokens(const juce::String& values)
{
    // Two blanks in a row yield an empty token between them, while blanks at the end yield no
    // extra one: "1  2 " gives "1", "" and "2". An empty token still fills a place; textNumbers
    // reads it as 0.
    juce::StringArray list;
    int from = -1;
    for (;;)
    {
        const int next = values.indexOfChar(from + 1, ' ');
        if (next < 0)
        {
            const juce::String tail = values.substring(from + 1).trim();
            if (tail.isNotEmpty())
                list.add(tail);
            return list;
        }
        list.add(values.substring(from + 1, next).trim());
        from = next;
    }
}

void textColour(const juce::String& t, Value& v)
{
    // The end position is not needed for a single colour. Text has no form for names: one without
    // a blank after its first character comes out white.
    int end = 0;
    v.colour = DralUtilities::parseColor(t, &end);
}

void textWord(const juce::String& t, Value& v)
{
    v.word = t.trim();
}

// The numbers of a text, read in single precision as the editors keep them.
double singlePrecision(const juce::String& t)
{
    return static_cast<double>(static_cast<float>(DralUtilities::readNumber(t)));
}

void textInteger(const juce::String& t, Value& v)
{
    v.integer = DralUtilities::readInteger(t);
}

void textFloat(const juce::String& t, Value& v)
{
    v.a = singlePrecision(t);
}

void textWords(const juce::String& t, Value& v)
{
    v.words = tokens(t);
}

// "min max": the minimum only when a blank follows it, so one number gives (0, 0).
void textBounds(const juce::String& t, Value& v)
{
    // The bounds are cleared first because the early return below leaves them as the result.
    v.a = v.b = 0.0;
    const int b = t.indexOfChar(' ');
    if (b < 0)
        return;
    v.a = singlePrecision(t.substring(0, b));
    // Anything after a second blank is ignored, so "0 1 2" gives 0 and 1.
    const int c = t.indexOfChar(b + 1, ' ');
    v.b = singlePrecision(c < 0 ? t.substring(b + 1) : t.substring(b + 1, c));
}

void textNumbers(const juce::String& t, Value& v)
{
    for (const auto& token : tokens(t))
        v.numbers.add(singlePrecision(token));
}

void textParameterColumns(const juce::String& t, Value& v)
{
    for (const auto& token : tokens(t))
    {
        // The lists are filled in step as parameterColumns does for atoms. A decimal token counts
        // as a column number and is cut at its point: "2.7" gives 2.
        if (DralUtilities::stringIsInt(token) || DralUtilities::stringIsFloat(token))
        {
            v.words.add("-");
            // "-" alone is how the editors write an unmapped column.
            v.integers.add(token == "-" ? -1 : DralUtilities::readInteger(token));
        }
        else
        {
            v.words.add(token);
            v.integers.add(-1);
        }
    }
}

// Two colours of four numbers each: the second starts after the first one's fourth number.
void textGradient(const juce::String& t, Value& v)
{
    // Without this trim a leading blank would make parseColor stop at once and return white.
    const juce::String values = t.trim();
    int end = 0;
    v.colour = DralUtilities::parseColor(values, &end);
    // In "255 0 0 1 0 0 255 1" the first colour ends at the blank at position 9, which leaves "0 0
    // 255 1" for the second. When the first ends without a fourth number and a blank, the tail is
    // empty and the second is white.
    const juce::String tail = end < 0 ? juce::String() : values.substring(end).trim();
    int secondEnd = 0;
    v.second = DralUtilities::parseColor(tail, &secondEnd);
}

void textHeaderVisibility(const juce::String& t, Value& v)
{
    const juce::String w = t.trim();
    // Uses the same words and numbers as headerVisibility, so both input forms agree.
    v.integer = w == "columns" ? 1 : w == "rows" ? 2 : w == "none" ? 3 : 0;
}

// Any word but plain, bold and underlined is italic here.
void textFontStyle(const juce::String& t, Value& v)
{
    const juce::String w = t.trim();
    v.integer = w == "plain" ? 0 : w == "bold" ? 1 : w == "underlined" ? 4 : 2;
}

void textGroup(const juce::String& t, Value& v)
{
    v.word = t.trim();
    // A lone minus is the written form of no group, which is kept as an empty name.
    if (v.word == "-")
        v.word = juce::String();
}

juce::Font::FontStyleFlags style(int bits)
{
    // A plain cast with no check: the atom reader masks its integers to the low three bits, and
    // the text reader produces 0, 1, 2 or 4.
    return static_cast<juce::Font::FontStyleFlags>(bits);
}
} // namespace

// ---------------------------------------------------------------- setters

// The setters that reach an editor's own fields, as its container does.
struct DralViewPropertyAccess
{
    static bool show(DralEditor& e, const Value& v)
    {
        const bool shown = v.integer != 0;
        // Placeholder and layout are refreshed only on a real change, and the flag is stored
        // beforehand so that both calls run with the new state. The result is true either way.
        if (shown != e.visible)
        {
            e.visible = shown;
            e.setPlaceholder(shown);
            e.resized();
        }
        return true;
    }

    static bool highlightColour(DralEditor& e, const Value& v)
    {
        // Stores the colour and nothing more; the refresh is left to whoever acts on the row's
        // change tag.
        e.highlightColor = v.colour;
        return true;
    }
};

namespace
{
using Change = DralViewChange;
using Lock = DralPropertyLock;
using E = DralEditor;

// In the order they are tried; the box handles its "config" key before them.
const DralViewProperty table[] = {
    {"fgcolor", nullptr, colour<black>, textColour,
     [](E& e, const Value& v) { return e.setForegroundColor(v.colour), true; }, Change::rebuild,
     Lock::never},
    {"bgcolor", nullptr, colour<white>, textColour,
     [](E& e, const Value& v) { return e.setBackgroundColor(v.colour), true; }, Change::background,
     Lock::byNumbers},
    {"colormode", nullptr, words, textWords,
     [](E& e, const Value& v) { return e.setColorMode(v.words), true; }, Change::rebuild,
     Lock::never},
    {"opacity", nullptr, floatNumber, textFloat,
     [](E& e, const Value& v) { return e.setViewOpacity(static_cast<float>(v.a)), true; },
     Change::redraw, Lock::always},
    {"layout", nullptr, word, textWord,
     [](E& e, const Value& v) { return e.setViewLayout(v.word), true; }, Change::redraw,
     Lock::always},
    {"foremost", nullptr, integer, nullptr,
     [](E& e, const Value& v) { return e.setViewForemost(v.integer), true; }, Change::redraw,
     Lock::always},
    {"visibleindices", nullptr, visibleIndexes, nullptr,
     [](E& e, const Value& v) { return e.setVisibleIndexes(v.flag, v.integers), true; },
     Change::redraw, Lock::always},
    {"paramcols", nullptr, parameterColumns, textParameterColumns,
     [](E& e, const Value& v) { return e.setParameterColumnNames(v.words, v.integers), true; },
     Change::dataAndHighlight, Lock::always},
    {"highlight", "color", highlightColour, nullptr, DralViewPropertyAccess::highlightColour,
     Change::highlightColour, Lock::never},
    {"highlight", nullptr, indexes, nullptr,
     [](E& e, const Value& v) { return e.setHighlightedIndexes(v.integers, 0), true; },
     Change::highlight, Lock::always},
    {"colorgradient", nullptr, gradient, textGradient,
     [](E& e, const Value& v) { return e.setColorGradientBounds(v.colour, v.second), true; },
     Change::redraw, Lock::never},
    {"selection", nullptr, indexes, nullptr,
     [](E& e, const Value& v) { return e.setSelection(v.integers, false), true; }, Change::redraw,
     Lock::always},
    {"shape", nullptr, word, textWord, [](E& e, const Value& v) { return e.setShape(v.word); },
     Change::dataIfChanged, Lock::always},
    {"mode", nullptr, word, nullptr, [](E& e, const Value& v) { return e.setMode(v.word); },
     Change::dataIfChanged, Lock::always},
    {"thickness", nullptr, exactlyOneInteger, nullptr,
     [](E& e, const Value& v) { return e.setLineThickness(v.integer), true; }, Change::redraw,
     Lock::always},
    {"pointdiam", nullptr, exactlyOneNumber, nullptr,
     [](E& e, const Value& v) { return e.setPointDiameter(v.a), true; }, Change::redraw,
     Lock::always},
    {"min", nullptr, minimum, nullptr,
     [](E& e, const Value& v)
     {
         // The minimum reader set this flag when a width followed, and both bounds are filled in
         // that case; otherwise b holds nothing of use.
         if (v.flag)
             e.setViewBounds(v.a, v.b);
         else
             e.setViewMin(v.a);
         return true;
     },
     Change::valueBounds, Lock::always},
    {"max", nullptr, singleNumber, nullptr,
     [](E& e, const Value& v) { return e.setViewMax(v.a), true; }, Change::valueBounds,
     Lock::always},
    {"bounds", nullptr, twoNumbers, textBounds,
     [](E& e, const Value& v) { return e.setViewBounds(v.a, v.b), true; }, Change::valueBounds,
     Lock::always},
    {"bounds", "content", nothing, nullptr,
     [](E& e, const Value&) { return e.setViewBoundsToContent(), true; }, Change::valueBounds,
     Lock::always},
    {"bounds", "default", unchanged, nullptr, nullptr, Change::none, Lock::never},
    {"autobounds", nullptr, noValues, nullptr,
     [](E& e, const Value&) { return e.setViewBoundsToContent(), true; }, Change::valueBounds,
     Lock::never},
    {"autobounds", nullptr, autoBoundsMode, textInteger,
     [](E& e, const Value& v)
     { return e.setViewAutoBounds(static_cast<DralTypes::autobounds_mode>(v.integer)), true; },
     Change::everyView, Lock::always},
    {"center", nullptr, centre, nullptr, nullptr, Change::centre, Lock::always},
    {"range", nullptr, range, nullptr, nullptr, Change::centre, Lock::always},
    {"depth", nullptr, depth, textNumbers,
     [](E& e, const Value& v) { return e.setDepth(v.numbers), true; }, Change::rebuild,
     Lock::always},
    {"showmean", nullptr, onForOne, nullptr,
     [](E& e, const Value& v) { return e.setDrawMean(v.flag), true; }, Change::redraw,
     Lock::always},
    {"showdomain", nullptr, onForOne, nullptr,
     [](E& e, const Value& v) { return e.setDrawViewDomainBounds(v.flag), true; }, Change::redraw,
     Lock::always},
    {"showcolnames", nullptr, onForOne, nullptr,
     [](E& e, const Value& v) { return e.setDrawNames(v.flag), true; }, Change::redraw,
     Lock::always},
    {"fontsize", nullptr, fontSize, nullptr,
     [](E& e, const Value& v) { return e.setFontSize(v.integer), true; }, Change::redraw,
     Lock::always},
    {"fontstyle", nullptr, fontStyle, nullptr,
     [](E& e, const Value& v) { return e.setFontStyle(style(v.integer)), true; }, Change::rebuild,
     Lock::always},
    {"header", "visible", headerVisibility, textHeaderVisibility,
     [](E& e, const Value& v)
     { return e.setHeaderVisible(static_cast<DralTypes::header_visibility>(v.integer)), true; },
     Change::rebuild, Lock::always},
    {"header", "fontstyle", fontStyle, textFontStyle,
     [](E& e, const Value& v) { return e.setHeaderFontStyle(style(v.integer)), true; },
     Change::rebuild, Lock::always},
    {"header", "bgcolor", colour<grey>, textColour,
     [](E& e, const Value& v) { return e.setHeaderBackgroundColor(v.colour), true; },
     Change::rebuild, Lock::never},
    {"header", "fgcolor", colour<black>, textColour,
     [](E& e, const Value& v) { return e.setHeaderForegroundColor(v.colour), true; },
     Change::rebuild, Lock::byNumbers},
    {"header", "bordercolor", colour<grey>, textColour,
     [](E& e, const Value& v) { return e.setHeaderBorderColor(v.colour), true; }, Change::rebuild,
     Lock::never},
    {"grid", "visible", integer, nullptr,
     [](E& e, const Value& v) { return e.setGridVisible(v.integer == 1), true; }, Change::rebuild,
     Lock::always},
    {"grid", "color", colour<grey>, textColour,
     [](E& e, const Value& v) { return e.setGridColor(v.colour), true; }, Change::rebuild,
     Lock::never},
    {"scrollbars", "visible", scrollbars, nullptr,
     [](E& e, const Value& v) { return e.setScrollbarsVisible(v.flag), true; }, Change::none,
     Lock::always},
    {"toolbar", nullptr, toolbarVisibility, nullptr,
     [](E& e, const Value& v)
     { return e.setToolbarVisible(static_cast<DralTypes::toolbar_visibility>(v.integer)), true; },
     Change::none, Lock::always},
    {"visible", nullptr, visibleInteger, textInteger, DralViewPropertyAccess::show,
     Change::visibility, Lock::always},
    {"visible", "solo", nothing, nullptr, nullptr, Change::solo, Lock::always},
    {"hidenotforemost", nullptr, integer, nullptr,
     [](E& e, const Value& v) { return e.setHideWhenNotForemost(v.integer != 0), true; },
     Change::foremostOnly, Lock::always},
    {"set", nullptr, values, nullptr,
     [](E& e, const Value& v)
     {
         // The editor works on a copy that lives for this call alone, so what it writes there does
         // not reach the parsed value, and the pointer is void once the call returns.
         std::vector<EditorAtom> own = v.atoms;
         return e.setViewValues(static_cast<int>(own.size()), own.data()), true;
     },
     Change::rebuild, Lock::never},
    {"add", nullptr, values, nullptr,
     [](E& e, const Value& v)
     {
         std::vector<EditorAtom> own = v.atoms;
         return e.addViewValues(static_cast<int>(own.size()), own.data()), true;
     },
     Change::rebuild, Lock::never},
    {"delete", nullptr, values, nullptr,
     [](E& e, const Value& v)
     {
         std::vector<EditorAtom> own = v.atoms;
         return e.deleteViewValues(static_cast<int>(own.size()), own.data()), true;
     },
     Change::rebuild, Lock::never},
    {"allbuffersvisible", nullptr, nullptr, textInteger,
     [](E& e, const Value& v) { return e.setAllBuffersVisible(v.integer != 0), true; },
     Change::none, Lock::never},
    {"domainalign", nullptr, nullptr, textGroup,
     [](E& e, const Value& v)
     {
         // An unchanged group is not set again, and the false reports that nothing happened, in
         // the same sense as the results of the shape and mode setters.
         if (v.word == e.getDomainAlignGroup())
             return false;
         e.setDomainAlignGroup(v.word);
         return true;
     },
     Change::none, Lock::never},
};
} // namespace

// ---------------------------------------------------------------- lookups

bool DralViewProperties::isBoxKey(const juce::String& key)
{
    // Rows without an atom reader, such as "domainalign", exist for text alone and do not count. A
    // match says that the key is known, not that its values will be accepted.
    for (const DralViewProperty& row : table)
        if (row.fromAtoms != nullptr && key == row.key)
            return true;
    return false;
}

juce::StringArray DralViewProperties::boxKeys()
{
    juce::StringArray keys;
    for (const DralViewProperty& row : table)
        if (row.fromAtoms != nullptr)
            keys.addIfNotAlreadyThere(row.key);
    return keys;
}

const DralViewProperty* DralViewProperties::readAtoms(const juce::String& key,
                                                      const DralPropertyValues& values,
                                                      DralPropertyValue& value,
                                                      DralPropertyForm& form)
{
    // This stays the answer, with a null row, when nothing matches the key and its second word.
    form = DralPropertyForm::refuse;
    const DralViewProperty* found = nullptr;
    for (const DralViewProperty& row : table)
    {
        if (row.fromAtoms == nullptr || key != row.key)
            continue;
        // A row with a second word applies only when the first value is that word, so "header"
        // followed by an unknown word finds no row.
        if (row.second != nullptr && !values.isWord(0, row.second))
            continue;
        found = &row;
        // Starts each attempt with a fresh value, so nothing a passing reader stored leaks into
        // the next one.
        value = DralPropertyValue();
        // The second word has done its work in choosing the row and is dropped, so readers see the
        // real values from index 0.
        form = row.fromAtoms(row.second != nullptr ? values.from(1) : values, value);
        // A pass moves on to the next row that fits. For "bounds content" the two-number row
        // passes, and the row with the second word "content" then takes it. Any other answer ends
        // the search, a refusal included.
        if (form != DralPropertyForm::pass)
            return found;
    }
    // Callers do not see a pass: when no later row took the item it counts as refused. The
    // returned row is then the last one tried, which tells an unreadable value from an unknown
    // key.
    if (form == DralPropertyForm::pass)
        form = DralPropertyForm::refuse;
    return found;
}

void DralViewProperties::applyText(DralEditor& editor, const juce::String& item)
{
    if (item.isEmpty())
        return;
    // An item needs a key, a blank and a value part; a key alone or a leading blank is ignored
    // without notice.
    const int blank = item.indexOfChar(' ');
    if (blank <= 0)
        return;
    const juce::String key = item.substring(0, blank).trim();
    const juce::String rest = item.substring(blank + 1);
    // The word after the key and the values after it, for the rows one word selects.
    const int next = rest.indexOfChar(' ');
    const juce::String second = (next < 0 ? rest : rest.substring(0, next)).trim();
    const juce::String afterSecond = next < 0 ? juce::String() : rest.substring(next + 1);
    for (const DralViewProperty& row : table)
    {
        // The first row with a text reader that fits wins and ends the search, because text
        // readers have no way to pass. The text-reading rows for one key must therefore differ in
        // their second word.
        if (row.fromText == nullptr || key != row.key)
            continue;
        if (row.second != nullptr && second != row.second)
            continue;
        DralPropertyValue value;
        row.fromText(row.second != nullptr ? afterSecond : rest, value);
        // The setter is called without a null test, so a row that has a text reader must have a
        // setter too. Its result and the row's change tag are not used here, which leaves
        // refreshing to the caller.
        row.set(editor, value);
        return;
    }
}
