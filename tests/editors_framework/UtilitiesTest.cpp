/*
 * Pins down what the colour, number, text and time helpers of DralUtilities and DralTypes return,
 * with edge input such as empty text, NaN, infinities and overflowing digits. Tests mostly walk a
 * local table of inputs and expected results, and stream the input into the failure message so
 * that the failing row can be told. Checks are EXPECT, not ASSERT, so one bad row does not hide
 * those after it. The colour rows go through a parameterised suite instead, where each row runs as
 * a test of its own. The tests share no state and can run in any order.
 */
#include "editors/framework/core/DralUtilities.h"
#include "testing/editors/MalformedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
struct ColourCase
{
    const char* text;
    // Laid out as 0xAARRGGBB, so the alpha, the last component in the text, is the top byte here.
    juce::uint32 argb;
    // Index of the space where reading stopped, or -1 when no such position is reported.
    int end;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ColourCase; without it a failing parameter is printed as raw bytes.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseColor : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P(ParseColor, ReadsComponentsAndEndPosition)
{
    const auto& c = GetParam();
    // A value no row expects, so a call that leaves the position unwritten fails too.
    int end = 99;
    const juce::Colour colour = DralUtilities::parseColor(c.text, &end);
    EXPECT_EQ(colour.getARGB(), c.argb) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
}

// Red, green and blue keep only their low byte: 300 - 256 = 44 = 0x2c, and -1 becomes 0xff. Alpha
// is a fraction held to 0..1 and rounded: 0.5 * 255 = 127.5 gives 0x80; NaN gives opaque. Missing
// components stay at 0xff, and a number with no space after it does not count as red or green:
// "128" is white and "10 20" sets red alone. In "1 2 3 1 4 5 6 1" the space after the fourth
// number is at index 7, where a further colour can be read from.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseColor,
    ::testing::Values(
        ColourCase{"255 0 0", 0xffff0000u, -1}, ColourCase{"255 0 0 0.5", 0x80ff0000u, -1},
        ColourCase{"128", 0xffffffffu, -1}, ColourCase{"300 0 0", 0xff2c0000u, -1},
        ColourCase{" 255 0 0", 0xffffffffu, 0}, ColourCase{"10 20", 0xff0affffu, -1},
        ColourCase{"1 2 3 1 4 5 6 1", 0xff010203u, 7}, ColourCase{"x y z", 0xff000000u, -1},
        ColourCase{"-1 0 0", 0xffff0000u, -1}, ColourCase{"0 0 0 nan", 0xff000000u, -1},
        ColourCase{"", 0xffffffffu, -1}, ColourCase{"0 0 0 2", 0xff000000u, -1},
        ColourCase{"0 0 0 -1", 0x00000000u, -1}, ColourCase{"1 2 3 inf", 0xff010203u, -1}));

TEST(AutoBoundsMode, NamesAreExactAndCaseSensitive)
{
    EXPECT_EQ(DralTypes::getAutoBoundsMode("off"), DralTypes::autobounds_off);
    EXPECT_EQ(DralTypes::getAutoBoundsMode("minmax"), DralTypes::autobounds_minmax);
    EXPECT_EQ(DralTypes::getAutoBoundsMode("reminmax"), DralTypes::autobounds_reminmax);
    EXPECT_EQ(DralTypes::getAutoBoundsMode("meanstddev"), DralTypes::autobounds_meanstddev);
    EXPECT_EQ(DralTypes::getAutoBoundsMode("mainminmax"), DralTypes::autobounds_mainminmax);
    // An unknown or empty name gives the same value as "off", so a caller cannot tell a misspelt
    // mode from one switched off.
    EXPECT_EQ(DralTypes::getAutoBoundsMode("MinMax"), DralTypes::autobounds_off);
    EXPECT_EQ(DralTypes::getAutoBoundsMode(""), DralTypes::autobounds_off);
}

TEST(NumberText, IntAndFloatRecognition)
{
    struct Case
    {
        const char* text;
        bool isInt, isFloat;
    };
    // The answers fit a check of characters, not of a whole number: the first must be a digit or a
    // minus, the rest digits, with points allowed for a float. So "-" and "1.2.3" pass while ".5",
    // "+1" and "1e5" do not. Text that passes may still not be a number.
    const Case cases[] = {{"-", true, true},    {"", false, false},    {"3.", false, true},
                          {"12", true, true},   {"-7", true, true},    {"1.2.3", false, true},
                          {"+1", false, false}, {"1e5", false, false}, {"a1", false, false},
                          {".5", false, false}, {"-.5", false, true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(DralUtilities::stringIsInt(c.text), c.isInt) << c.text;
        EXPECT_EQ(DralUtilities::stringIsFloat(c.text), c.isFloat) << c.text;
    }
}

TEST(TimeStep, NiceStepsPerUnit)
{
    struct Case
    {
        // Both span and step are in milliseconds whatever the unit; the unit decides where the
        // step is round.
        double span;
        DralTypes::time_unit_type unit;
        double step;
    };
    // A span of 3000 ms is 3 s, and its step of 0.2 s comes back as 200. The limits are inclusive:
    // 10 still takes steps of 1, while 11 goes on to 2. An empty or negative span falls back to
    // one whole unit, so the step is never zero in these rows.
    const Case cases[] = {
        {3000.0, DralTypes::time_seconds, 1000.0 * 0.2},
        {7.0, DralTypes::time_milliseconds, 1.0},
        {10.0, DralTypes::time_milliseconds, 1.0},
        {11.0, DralTypes::time_milliseconds, 2.0},
        {0.0, DralTypes::time_milliseconds, 1.0},
        {0.0, DralTypes::time_seconds, 1000.0},
        {0.0, DralTypes::time_minutes, 60000.0},
        {-5.0, DralTypes::time_none, 1.0},
        {100.0, DralTypes::time_milliseconds, 10.0},
        {400.0, DralTypes::time_milliseconds, 20.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DralUtilities::findBestTimeStepWithUnit(c.span, c.unit), c.step) << c.span;
    // The sub-unit constant is the single-precision tenth.
    EXPECT_EQ(DralUtilities::findBestTimeStepWithUnit(0.5, DralTypes::time_milliseconds),
              static_cast<double>(0.1f));
    // NaN takes the same fallback as an empty span, one second. It compares false with everything,
    // so a search that relies on comparisons needs this case to end well.
    EXPECT_EQ(DralUtilities::findBestTimeStepWithUnit(std::nan(""), DralTypes::time_seconds),
              1000.0);
}

TEST(TimeStep, EndsForExtremeSpans)
{
    // Scaling a step up or down to such spans must come to an end, so returning at all is part of
    // the test. The bounds are loose on purpose: infinity may come back as infinity, and the tiny
    // step may underflow to zero.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(std::isnan(DralUtilities::findBestTimeStepWithUnit(inf, DralTypes::time_none)));
    EXPECT_GT(DralUtilities::findBestTimeStepWithUnit(1e300, DralTypes::time_none), 1e298);
    const double tiny = DralUtilities::findBestTimeStepWithUnit(1e-300, DralTypes::time_none);
    EXPECT_LE(tiny, 1e-299);
}

TEST(TimeText, FormatsPerUnit)
{
    struct Case
    {
        double t;
        DralTypes::time_unit_type unit;
        // -1 leaves the decimals uncut; the whole minute written with 3 decimals shows that zeros
        // are not added.
        int decimals;
        const char* text;
    };
    // Minutes are split into minutes, seconds and milliseconds, and a part that is zero is left
    // out: 61050 ms is "1:01:050", but 60500 ms is "1:500". The width tells the parts apart, two
    // digits for seconds and three for milliseconds, so the padding in "1:005" must stay.
    const Case cases[] = {
        {90000.0, DralTypes::time_minutes, 0, "1:30"},
        {120000.0, DralTypes::time_minutes, 0, "2"},
        {60000.0, DralTypes::time_minutes, 3, "1"},
        {61000.0, DralTypes::time_minutes, 0, "1:01"},
        {61050.0, DralTypes::time_minutes, 0, "1:01:050"},
        {60500.0, DralTypes::time_minutes, 0, "1:500"},
        {60005.0, DralTypes::time_minutes, 0, "1:005"},
        {1500.0, DralTypes::time_seconds, -1, "1.5"},
        {1500.0, DralTypes::time_milliseconds, 2, "1500"},
        {12.345, DralTypes::time_milliseconds, -1, "12.345"},
        {12.345, DralTypes::time_none, 1, "12.3"},
        // Large values keep their exponent.
        {1.2e6, DralTypes::time_milliseconds, -1, "1.2e+06"},
        {1.2e9, DralTypes::time_seconds, 0, "1.2e+06"},
        // Minutes beyond 32 bits are still counted.
        {6e14, DralTypes::time_minutes, 0, "10000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DralUtilities::getFormattedTimeString(c.t, c.unit, c.decimals),
                  juce::String(c.text))
            << c.t;
}

TEST(TimeText, NonFiniteMinutesSaturate)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(DralUtilities::getFormattedTimeString(std::nan(""), DralTypes::time_minutes, 0), "0");
    // The minutes and the milliseconds saturate separately. The largest 64-bit count,
    // 9223372036854775807, leaves 55807 when divided by 60000, hence the 55 seconds and 807
    // milliseconds behind a minute count that is itself at the limit.
    EXPECT_EQ(DralUtilities::getFormattedTimeString(inf, DralTypes::time_minutes, 0),
              juce::String(std::numeric_limits<juce::int64>::max()) + ":55:807");
    EXPECT_EQ(DralUtilities::getFormattedTimeString(-inf, DralTypes::time_minutes, 0),
              juce::String(std::numeric_limits<juce::int64>::min()));
}

// A ruler's bound is written with the digits its pixels tell apart, rounded to them: no
// rounding residue, no digits past what a pixel spans.
TEST(TimeText, ResolvedToAPixelsSpan)
{
    struct Case
    {
        double t;
        DralTypes::time_unit_type unit;
        // In milliseconds like the time, not in the unit written.
        double resolution;
        const char* text;
    };
    // The resolution sets the decimals, then the value is rounded and trailing zeros go: 0.58 asks
    // one, so 54.5846 reads "54.6". In seconds the resolution is converted too: 10 ms is 0.01 s,
    // two decimals, so 1.2345 s reads "1.23". A negative value that rounds to zero loses its sign.
    // The decimals are limited here: 1e-12 alone would ask twelve, yet 2.5e-9 reads "0".
    const Case cases[] = {
        {54.5846, DralTypes::time_milliseconds, 0.58, "54.6"},
        {54.5846, DralTypes::time_milliseconds, 5.0, "55"},
        {11.8712, DralTypes::time_milliseconds, 0.04, "11.87"},
        {175.0, DralTypes::time_milliseconds, 0.58, "175"},
        {-3.46945e-18, DralTypes::time_milliseconds, 0.58, "0"},
        {-0.01, DralTypes::time_milliseconds, 0.58, "0"},
        {0.0162, DralTypes::time_milliseconds, 0.04, "0.02"},
        {1234.5, DralTypes::time_seconds, 10.0, "1.23"},
        {2.5e-9, DralTypes::time_milliseconds, 1e-12, "0"},
        {12.0, DralTypes::time_milliseconds, 0.0, "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DralUtilities::getResolvedTimeString(c.t, c.unit, c.resolution), juce::String(c.text))
            << c.t << " at " << c.resolution;
}

// The decimals a resolution asks: a step in single precision a rounding error short of or past
// a power of ten asks that power's.
TEST(DecimalsFor, TellApartValuesAResolutionApart)
{
    struct Case
    {
        double resolution;
        int decimals;
    };
    const double tenth = static_cast<double>(0.1f), hundredth = tenth * tenth;
    // 0.58 needs one decimal and 0.04 two, the first power of ten not above the resolution. The
    // tolerance for rounding errors is narrow: 0.0999999 is a millionth short of a tenth and
    // already asks two. Zero, negative, NaN and infinite resolutions ask none.
    const Case cases[] = {{0.58, 1},      {0.04, 2},  {5.0, 0},       {1.0, 0},
                          {tenth, 1},     {0.1, 1},   {hundredth, 2}, {0.0999999, 2},
                          {1e-12, 12},    {0.0, 0},   {-1.0, 0},      {std::nan(""), 0},
                          {HUGE_VAL, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DralUtilities::getDecimalsFor(c.resolution), c.decimals) << c.resolution;
}

TEST(DecimalText, CutsWithoutRounding)
{
    struct Case
    {
        const char* text;
        int decimals;
        // Whether zeros at the end of the decimals are removed after the cut.
        bool drop;
        const char* result;
    };
    // Works on the text alone, so nothing is rounded or padded. "12.0001" cut to three decimals is
    // "12.000"; dropping its zeros leaves the point standing, "12.", whereas asking for 0 decimals
    // takes the point away as well.
    const Case cases[] = {
        {"3.14159", 2, false, "3.14"},
        {"3.10", 2, true, "3.1"},
        {"3.14159", 0, false, "3"},
        {"42", 3, true, "42"},
        {"42", -1, false, "42"},
        {"12.0001", 3, true, "12."},
        {"3.1", 4, false, "3.1"},
        // Exponent forms are never cut: the digits before the exponent carry the value.
        {"1.2e+06", 0, false, "1.2e+06"},
        {"1.25e-07", 1, true, "1.25e-07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DralUtilities::formatDecimalString(c.text, c.decimals, c.drop),
                  juce::String(c.result))
            << c.text;
}

TEST(DecimalDigits, CountsSignificantDecimals)
{
    struct Case
    {
        double value;
        int digits;
    };
    // The count is limited: 0.123456 has six decimals but gives 4. A value whose text has an
    // exponent, such as 1.2e6, gives 0.
    const Case cases[] = {{2.25, 2},  {5.0, 0},   {0.123456, 4}, {7.5, 1},
                          {-2.25, 3}, {1.2e6, 0}, {3.001, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(DralUtilities::getNumOfDigits(c.value), c.digits) << c.value;
    EXPECT_GE(DralUtilities::getNumOfDigits(std::nan("")), 0);
}

bool isValidUtf8(const juce::String& s)
{
    // The pointer belongs to the string and is good only while that string lives unchanged. The
    // byte count comes from strlen, as length() counts characters.
    const char* raw = s.toRawUTF8();
    return juce::CharPointer_UTF8::isValidString(raw, static_cast<int>(std::strlen(raw)));
}

TEST(TextFromUTF8, MalformedSequencesAreReplaced)
{
    for (const MalformedText& c : malformedTexts())
    {
        SCOPED_TRACE(c.what);
        const juce::String read = DralUtilities::textFromUTF8(c.c_str());
        EXPECT_TRUE(isValidUtf8(read));
        EXPECT_EQ(read, c.text);
        // A replacement must count as one character, so the lengths are compared as well as the
        // texts.
        EXPECT_EQ(read.length(), c.text.length());
        // With a size the text ends there or at a zero byte, whichever comes first.
        EXPECT_EQ(DralUtilities::textFromUTF8(c.bytes.data(), c.bytes.size()), c.text);
    }
    struct Sized
    {
        std::string bytes;
        // Bytes the reader may look at, which can be fewer than the string holds.
        std::size_t size;
        const char* text;
    };
    using namespace std::string_literals;
    // A sequence cut by the size is as malformed as one cut by a zero byte.
    for (const Sized& c :
         {Sized{"\xe2\x82\xac"s, 2, "\xef\xbf\xbd"}, Sized{"\xe2\x82\xac"s, 3, "\xe2\x82\xac"},
          Sized{"ab\xfa"s, 2, "ab"}, Sized{"ab"s, 0, ""}})
        EXPECT_EQ(DralUtilities::textFromUTF8(c.bytes.data(), c.size),
                  juce::String(juce::CharPointer_UTF8(c.text)))
            << c.bytes << " " << c.size;
    // A null pointer reads as empty text, even when a size is given with it.
    EXPECT_EQ(DralUtilities::textFromUTF8(nullptr), juce::String());
    EXPECT_EQ(DralUtilities::textFromUTF8(nullptr, 4), juce::String());
}

TEST(NumberReading, RangeErrorsSaturateWhereJuceWouldOverflow)
{
    const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    struct IntegerCase
    {
        const char* text;
        int value;
    };
    // Leading spaces are skipped and reading stops at the first character that is not a digit. A
    // plus sign is not accepted, unlike in readNumber below. 4294967297 is 2^32 + 1, which would
    // wrap to 1 in 32 bits, so the limit has to be applied while the digits are read or in a wider
    // type.
    for (const IntegerCase& c :
         {IntegerCase{"12", 12}, IntegerCase{"  -7x", -7}, IntegerCase{"12.9", 12},
          IntegerCase{"+5", 0}, IntegerCase{"-", 0}, IntegerCase{"", 0}, IntegerCase{"abc", 0},
          IntegerCase{"2147483647", most}, IntegerCase{"2147483648", most},
          IntegerCase{"-2147483648", least}, IntegerCase{"-99999999999999999999", least},
          IntegerCase{"4294967297", most}})
        EXPECT_EQ(DralUtilities::readInteger(c.text), c.value) << c.text;

    const double inf = std::numeric_limits<double>::infinity();
    const std::string hundredsOfDigits(400, '9');
    struct NumberCase
    {
        std::string text;
        double value;
    };
    // Range is judged on digits and exponent together: 400 nines are infinite alone, but with
    // "e-400" they come to 1. An exponent of 3000000000 would wrap to -1294967296 in 32 bits and
    // turn infinity into zero. Text that goes wrong midway keeps what was read, so "1e" is 1 and
    // "0x10" is 0.
    for (const NumberCase& c :
         {NumberCase{"2.5e3", 2500.0}, NumberCase{" -.5", -0.5}, NumberCase{"+4", 4.0},
          NumberCase{"1e", 1.0}, NumberCase{"7 8", 7.0}, NumberCase{"--5", 0.0},
          NumberCase{"x1", 0.0}, NumberCase{"0x10", 0.0}, NumberCase{"-inf", -inf},
          NumberCase{"1e32147483648", inf}, NumberCase{"-1e32147483648", -inf},
          NumberCase{"1e3000000000", inf}, NumberCase{"1e-32147483648", 0.0},
          NumberCase{"-1e-3000000000", 0.0}, NumberCase{"1e400", inf},
          NumberCase{hundredsOfDigits, inf}, NumberCase{"0." + hundredsOfDigits + "e-400", 0.0},
          NumberCase{hundredsOfDigits + "e-400", 1.0},
          // Exponents past what a 64-bit integer holds: 20 digits, and 2^64 - 1, which
          // taken whole would wrap to -1.
          NumberCase{"1e99999999999999999999", inf}, NumberCase{"1e-99999999999999999999", 0.0},
          NumberCase{"1e18446744073709551615", inf}, NumberCase{"1e-18446744073709551615", 0.0}})
        EXPECT_EQ(DralUtilities::readNumber(juce::String(c.text)), c.value) << c.text;
    EXPECT_TRUE(std::isnan(DralUtilities::readNumber("nan")));
    // Underflow keeps the sign. This needs signbit, because -0.0 == 0.0 and an equality check
    // would pass either way.
    EXPECT_TRUE(std::signbit(DralUtilities::readNumber("-1e-400")));
}

TEST(Saturate, ConversionsStayDefined)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so the limits
    // must be checked before the cast.
    EXPECT_EQ(DralUtilities::saturateToInt(std::nan("")), 0);
    EXPECT_EQ(DralUtilities::saturateToInt(inf), std::numeric_limits<int>::max());
    EXPECT_EQ(DralUtilities::saturateToInt(-inf), std::numeric_limits<int>::min());
    EXPECT_EQ(DralUtilities::saturateToInt(-2.7), -2);
    EXPECT_EQ(DralUtilities::roundPixel(2.4), 2);
    // Fits adding a half and then truncating towards zero: -0.7 + 0.5 = -0.2 gives 0, where
    // rounding to the nearest would give -1.
    EXPECT_EQ(DralUtilities::roundPixel(-0.7), 0);
    EXPECT_EQ(DralUtilities::saturateToInt64(1e30), std::numeric_limits<juce::int64>::max());
}
} // namespace
