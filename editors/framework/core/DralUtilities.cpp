/*
 * Converts outside bytes to strings, strings to numbers and colours, and numbers back to the text
 * that rulers show. Bytes are checked and repaired first, because the later steps walk JUCE
 * strings. The number readers run std::from_chars over a string's UTF-8 bytes, and parseColor
 * builds on them before handing its four components to DralViewProperties::colourByNumbers. In the
 * other direction getResolvedTimeString derives a count of decimals from a resolution and lets
 * getRoundedValueString write the digits. No state is kept between calls, so results depend on the
 * arguments alone.
 */
#include "editors/framework/core/DralUtilities.h"

#include "editors/framework/core/DralViewProperties.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

DralTypes::autobounds_mode DralTypes::getAutoBoundsMode(const juce::String& name)
{
    if (name == "minmax")
        return autobounds_minmax;
    if (name == "reminmax")
        return autobounds_reminmax;
    if (name == "meanstddev")
        return autobounds_meanstddev;
    if (name == "mainminmax")
        return autobounds_mainminmax;
    return autobounds_off;
}

namespace
{
// The length of the UTF-8 sequence `lead` starts (0 for a byte that starts none) and the
// range of its second byte, which rules out overlong forms, surrogates and code points
// past U+10FFFF.
int sequenceLength(unsigned char lead, unsigned char& low, unsigned char& high)
{
    // This is the plain range of a continuation byte; four lead bytes narrow it below.
    low = 0x80;
    high = 0xbf;
    if (lead < 0x80)
        return 1;
    // Bytes 0x80 to 0xbf can only continue a sequence, and 0xc0 and 0xc1 could only start a
    // two-byte spelling of a code point that fits in one.
    if (lead < 0xc2)
        return 0;
    if (lead < 0xe0)
        return 2;
    if (lead < 0xf0)
    {
        // After 0xe0 a second byte under 0xa0 would spell a code point below U+0800, which fits
        // two bytes; after 0xed one above 0x9f would land in the surrogates from U+D800.
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
        return 3;
    }
    if (lead < 0xf5)
    {
        // After 0xf0 a second byte under 0x90 would stay below U+10000, which fits three bytes;
        // after 0xf4 one above 0x8f would pass U+10FFFF.
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
        return 4;
    }
    return 0;
}

// How many bytes from `at` form a valid sequence; otherwise, as a negative count, the
// bytes of its longest valid start (at least one), which one replacement character takes.
std::ptrdiff_t validSequence(const unsigned char* at, const unsigned char* end)
{
    // The lead byte is read without a bounds check, so at must lie before end.
    unsigned char low = 0, high = 0;
    const int length = sequenceLength(*at, low, high);
    if (length == 0)
        return -1;
    int k = 1;
    for (; k < length && at + k < end; ++k)
    {
        const unsigned char next = at[k];
        // The narrowed range applies to the second byte alone; the third and fourth take the plain
        // continuation range.
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf))
            break;
    }
    // Bytes e2 82 41 give -2: the lead asks for three bytes, 82 fits and 41 does not, so one
    // replacement covers e2 82 and 41 is read next on its own. A sequence cut off by end is
    // counted the same way.
    return k == length ? length : -k;
}
} // namespace

juce::String DralUtilities::textFromUTF8(const char* bytes)
{
    return bytes != nullptr ? textFromUTF8(bytes, std::strlen(bytes)) : juce::String();
}

juce::String DralUtilities::textFromUTF8(const char* bytes, std::size_t size)
{
    if (bytes == nullptr)
        return {};
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = begin + size;
    // The text stops at the first zero byte even when size reaches further.
    if (const void* zero = std::memchr(begin, 0, size))
        end = static_cast<const unsigned char*>(zero);

    // This stays empty until something malformed turns up, so well-formed input needs no
    // intermediate copy.
    std::string repaired;
    const unsigned char* copied = begin; // bytes before this are in `repaired`
    for (const unsigned char* p = begin; p < end;)
    {
        const std::ptrdiff_t n = validSequence(p, end);
        if (n > 0)
        {
            p += n;
            continue;
        }
        // The valid run since the last repair is flushed first, which keeps the output in input
        // order.
        repaired.append(reinterpret_cast<const char*>(copied),
                        static_cast<std::size_t>(p - copied));
        repaired.append("\xef\xbf\xbd"); // U+FFFD
        // Here n is negative and at most -1, so this moves forward by at least one byte and the
        // loop ends.
        p -= n;
        copied = p;
    }
    // Only a repair moves copied, and it moves it past begin, so equality means that nothing was
    // malformed and the original bytes can be used directly.
    if (copied == begin)
        return juce::String(juce::CharPointer_UTF8(bytes),
                            juce::CharPointer_UTF8(reinterpret_cast<const char*>(end)));
    repaired.append(reinterpret_cast<const char*>(copied), static_cast<std::size_t>(end - copied));
    return juce::String(juce::CharPointer_UTF8(repaired.data()),
                        juce::CharPointer_UTF8(repaired.data() + repaired.size()));
}

namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const char* skipBlanks(const char* p)
{
    // The terminating zero is not a blank, so the scan stops at the end of the text.
    while (isBlank(*p))
        ++p;
    return p;
}

// Whether a decimal number the double range cannot hold is too large rather than too
// small: the power of ten of its first significant digit plus its exponent.
bool exceedsDoubleRange(const char* p, const char* end)
{
    // Leading zeros of the integer part do not count as digits: "007" has one, "120" has three.
    long long integerDigits = 0, leadingFractionZeros = 0;
    bool significant = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
    {
        significant = significant || *p != '0';
        if (significant)
            ++integerDigits;
    }
    if (p < end && *p == '.')
        for (++p; p < end && *p >= '0' && *p <= '9' && !significant; ++p)
        {
            significant = *p != '0';
            if (!significant)
                ++leadingFractionZeros;
        }
    long long exponent = 0;
    // Fraction digits after the first significant one cannot change the power of ten, so they are
    // skipped to reach the exponent.
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        // Held small: past a few hundred the answer no longer changes.
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1000000LL);
        if (negative)
            exponent = -exponent;
    }
    // This is the power of ten of the first significant digit: 2 for 123.4, and -2 for 0.05, which
    // has one zero after the point.
    const long long lead = integerDigits > 0 ? integerDigits - 1 : -leadingFractionZeros - 1;
    // The number is already known to lie outside the range, so the sign is enough: "1e400" gives 0
    // + 400 and is too large, "0.001e-400" gives -3 - 400 and is too small.
    return lead + exponent > 0;
}
} // namespace

int DralUtilities::readInteger(const juce::String& text)
{
    const char* p = skipBlanks(text.toRawUTF8());
    const char* end = p + std::strlen(p);
    int value = 0;
    const auto r = std::from_chars(p, end, value);
    // The conversion leaves value untouched on overflow, so the sign in the text picks the limit:
    // "-99999999999" gives the smallest int.
    if (r.ec == std::errc::result_out_of_range)
        return *p == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return r.ec == std::errc() ? value : 0;
}

double DralUtilities::readNumber(const juce::String& text)
{
    const char* p = skipBlanks(text.toRawUTF8());
    // The sign is taken off here because from_chars accepts no plus; what follows is read as a
    // magnitude and negated at the end.
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // One sign only: the standard reader would take a second minus.
    if (*p == '-' || *p == '+')
        return 0.0;
    const char* end = p + std::strlen(p);
    double value = 0.0;
    // from_chars also accepts "inf" and "nan", so a caller has to expect an infinity or a NaN.
    const auto r = std::from_chars(p, end, value);
    if (r.ec == std::errc::result_out_of_range)
        value = exceedsDoubleRange(p, r.ptr) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (r.ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

double DralUtilities::luminance(juce::Colour c)
{
    // Undoes the sRGB transfer curve for one channel, since the weights below apply to linear
    // light. The weights add up to 1, so white gives 1 and black 0; alpha plays no part.
    auto linear = [](juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) +
           0.0722 * linear(c.getBlue());
}

double DralUtilities::contrastRatio(juce::Colour a, juce::Colour b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The larger luminance goes on top, so the order of the arguments does not matter. The 0.05
    // keeps the divisor above 0: black on white is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

juce::Colour DralUtilities::parseColor(const juce::String& text, int* endPosition)
{
    // Up to four numbers between single blanks, read leniently: the missing components are
    // 255 and the missing alpha 1; a text without a blank after its first character is white.
    EditorAtom numbers[4] = {EditorAtom::fromInteger(255), EditorAtom::fromInteger(255),
                             EditorAtom::fromInteger(255), EditorAtom::fromNumber(1.0)};
    // This ends up as the position of the blank after the fourth number, or -1 when the text stops
    // sooner; a leading blank gives 0. textGradient uses it to find its second colour: "255 0 0 1
    // 0 0 255 1" gives 9.
    int end = -1;
    const int b1 = text.indexOfChar(' ');
    if (b1 <= 0)
        end = b1;
    else
    {
        numbers[0] = EditorAtom::fromInteger(readInteger(text.substring(0, b1)));
        const int b2 = text.indexOfChar(b1 + 1, ' ');
        if (b2 >= 0)
        {
            numbers[1] = EditorAtom::fromInteger(readInteger(text.substring(b1 + 1, b2)));
            const int b3 = text.indexOfChar(b2 + 1, ' ');
            numbers[2] = EditorAtom::fromInteger(
                readInteger(b3 < 0 ? text.substring(b2 + 1) : text.substring(b2 + 1, b3)));
            if (b3 >= 0)
            {
                const int b4 = text.indexOfChar(b3 + 1, ' ');
                const float alpha = static_cast<float>(
                    readNumber(b4 < 0 ? text.substring(b3 + 1) : text.substring(b3 + 1, b4)));
                // A NaN alpha is no alpha; others are held inside 0 ... 1 as the colour would.
                numbers[3] = EditorAtom::fromNumber(
                    std::isnan(alpha) ? 1.0 : static_cast<double>(juce::jlimit(0.0f, 1.0f, alpha)));
                end = b4;
            }
        }
    }
    juce::Colour result = juce::Colours::white;
    // The components arrive as integer atoms and are taken by their low byte, so 256 becomes 0 and
    // is not held at 255.
    DralViewProperties::colourByNumbers(DralPropertyValues(4, numbers), 0, &result);
    if (endPosition != nullptr)
        *endPosition = end;
    return result;
}

namespace
{
// A digit or minus sign, then digits (and points, when allowed).
bool isNumberText(const juce::String& text, bool pointsAllowed)
{
    if (text.isEmpty())
        return false;
    auto p = text.getCharPointer();
    const auto first = *p;
    if (!(juce::CharacterFunctions::isDigit(first) || first == '-'))
        return false;
    // No digit is required after a minus, so "-" alone passes; textParameterColumns counts on that
    // for its unmapped columns.
    for (++p; !p.isEmpty(); ++p)
        if (!(juce::CharacterFunctions::isDigit(*p) || (pointsAllowed && *p == '.')))
            return false;
    return true;
}
} // namespace

bool DralUtilities::stringIsInt(const juce::String& text)
{
    return isNumberText(text, false);
}

bool DralUtilities::stringIsFloat(const juce::String& text)
{
    return isNumberText(text, true);
}

double DralUtilities::findBestTimeStepWithUnit(double spanMs, DralTypes::time_unit_type unit)
{
    double u = 1.0;
    if (unit == DralTypes::time_seconds)
        u = 1000.0;
    else if (unit == DralTypes::time_minutes)
        u = 60000.0;
    const double x = spanMs / u;
    // Written as a negation so that a NaN span ends here too, along with zero and negative ones;
    // the step is then one unit.
    if (!(x > 0.0))
        return u;
    if (x > 1.0)
    {
        // Finds the largest power of ten below x and divides it by 5 when fewer than five steps
        // would fit. A span of 35000 ms in seconds gives x = 35 and s = 10; 3.5 steps are too few,
        // so s becomes 2 and the result is 2000 ms. With x = 70 the step stays 10.
        double s = 10.0;
        // Ends for an infinite span too: inf / inf is NaN, not greater than 1.
        while (x / s > 1.0)
            s *= 10.0;
        s /= 10.0;
        if (x / s < 5.0)
            s /= 5.0;
        return s * u;
    }
    const double tenth = static_cast<double>(0.1f);
    // Spans of at most one unit take the first power of a tenth that fits: 0.03 s passes 0.1 and
    // stops near 0.01, a step of about 10 ms.
    double s = tenth;
    // Ends once s underflows to 0: x / 0 is infinite.
    while (x / s < 1.0)
        s *= tenth;
    return s * u;
}

int DralUtilities::saturateToInt(double v)
{
    // A NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int DralUtilities::clampToInt(int64_t v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int64_t DralUtilities::saturateToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    // 2^63 is exactly representable; anything at or above it would overflow.
    if (v >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

juce::String DralUtilities::getFormattedTimeString(double timeMs, DralTypes::time_unit_type unit,
                                                   int decimals)
{
    if (unit == DralTypes::time_minutes)
    {
        // In minutes 61005 ms becomes "1:01:005": one minute, then 1005 ms left, split into 1 and
        // 5 and padded to two and three figures. Parts that are zero are left out, so 120000 ms is
        // "2".
        const int64_t minutes = saturateToInt64(timeMs / 60000.0);
        const int64_t rest = saturateToInt64(timeMs) % 60000;
        const int64_t seconds = rest / 1000;
        const int64_t millis = rest % 1000;
        juce::String text(minutes);
        if (seconds > 0)
            text << (seconds < 10 ? ":0" : ":") << juce::String(seconds);
        if (millis > 0)
            text << (millis < 10 ? ":00" : (millis < 100 ? ":0" : ":")) << juce::String(millis);
        return text;
    }
    const double value = unit == DralTypes::time_seconds ? timeMs / 1000.0 : timeMs;
    // A negative count asks for as many decimals as the value itself shows; the digits are then
    // cut, not rounded.
    if (decimals < 0)
        decimals = getNumOfDigits(value);
    return formatDecimalString(juce::String(value), decimals, false);
}

juce::String DralUtilities::getResolvedTimeString(double timeMs, DralTypes::time_unit_type unit,
                                                  double resolutionMs)
{
    if (unit == DralTypes::time_minutes || !std::isfinite(timeMs))
        return getFormattedTimeString(timeMs, unit, -1);
    const double scale = unit == DralTypes::time_seconds ? 1000.0 : 1.0;
    constexpr int mostDecimals = 6;
    // Value and resolution are both divided by the scale, so the decimals are counted in the unit
    // that is shown.
    const juce::String text = getRoundedValueString(
        timeMs / scale, juce::jmin(mostDecimals, getDecimalsFor(resolutionMs / scale)));
    // Past what a double holds whole.
    return text.isEmpty() ? getFormattedTimeString(timeMs, unit, 0) : text;
}

int DralUtilities::getDecimalsFor(double resolution)
{
    if (!(resolution > 0.0 && std::isfinite(resolution)))
        return 0;
    // A step a rounding error short of a power of ten (0.1 in single precision) asks no
    // decimal more than the power.
    const double digits = std::ceil(-std::log10(resolution) - 1e-9);
    return static_cast<int>(juce::jlimit(0.0, 400.0, digits));
}

juce::String DralUtilities::getRoundedValueString(double value, int decimals)
{
    // An empty string is the signal for "cannot be written"; getResolvedTimeString tests for it
    // and falls back to the default form.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return {};
    decimals = juce::jmax(0, decimals);
    const double step = std::pow(10.0, -decimals);
    double rounded = std::round(value / step) * step;
    // With very many decimals the step underflows to 0, and the product of an infinite quotient
    // and 0 is NaN.
    if (!std::isfinite(rounded))
        return {};
    // A residue that rounds to none is 0, not "-0".
    if (rounded == 0.0)
        rounded = 0.0;
    // Whole numbers in all their figures (JUCE's default form cuts them to six).
    if (decimals == 0)
        return juce::String(static_cast<juce::int64>(rounded));
    juce::String text(rounded, decimals);
    // Decimals are above 0 here, so the zeros being dropped follow the point; whole numbers such
    // as 100 have returned already and keep theirs.
    while (text.endsWithChar('0'))
        text = text.dropLastCharacters(1);
    if (text.endsWithChar('.'))
        text = text.dropLastCharacters(1);
    return text == "-0" ? juce::String("0") : text;
}

juce::String DralUtilities::formatDecimalString(const juce::String& text, int decimals,
                                                bool dropTrailingZeros)
{
    const int d = text.indexOfChar('.');
    if (d < 0)
        return text;
    // Cutting the digits of an exponent form would change its value ("1.2e+06" to "1").
    if (text.containsAnyOf("eE"))
        return text;
    // Digits are cut and not rounded: "54.58" with one decimal is "54.5".
    if (decimals <= 0)
        return text.substring(0, d);
    juce::String result = text.substring(0, d + 1 + decimals);
    if (dropTrailingZeros)
        while (result.length() > d + 1 && result.getLastCharacter() == '0')
            result = result.dropLastCharacters(1);
    return result;
}

int DralUtilities::getNumOfDigits(double value)
{
    const double fraction = value - std::trunc(value);
    const juce::String t(fraction);
    const int n = t.length();
    // Looks at no character past the sixth, which holds the answer to 4 at most. For 2.25 the
    // fraction "0.25" has its last nonzero figure at index 3, so the result is 2.
    const int firstChecked = juce::jmin(n, 6) - 1;
    for (int i = firstChecked; i >= 2; --i)
        if (t[i] != '0')
            return i - 1;
    return 0;
}

void DralUtilities::chooseVisibleIndexes(juce::Array<int>& current, bool all,
                                         const juce::Array<int>& list, int count)
{
    if (all)
    {
        current.clearQuick();
        for (int i = 0; i < count; ++i)
            current.add(i);
        return;
    }
    // The choice is gathered apart from current, so current survives a list that names no valid
    // index, and list may even be the same array.
    juce::Array<int> chosen;
    for (int i : list)
        if (i >= 0 && i < count)
            chosen.addIfNotAlreadyThere(i);
    if (!chosen.isEmpty())
        current = chosen;
}

juce::String DralUtilities::indexesToString(const juce::Array<int>& indexes)
{
    juce::StringArray words;
    for (int i : indexes)
        words.add(juce::String(i));
    return words.joinIntoString(" ");
}
