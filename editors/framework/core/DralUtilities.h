#pragma once

#include "editors/framework/core/DralTypes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// Stateless text and number helpers shared by the parser, the rulers and the editors.
class DralUtilities
{
public:
    DralUtilities() = delete;

    // Bytes from outside (files, tracks, messages, view texts) as text: read as UTF-8 up to
    // the first zero byte (or `size`), each malformed sequence replaced by U+FFFD. JUCE
    // walks its strings trusting every lead byte, so nothing unchecked may reach one.
    static juce::String textFromUTF8(const char* bytes);
    static juce::String textFromUTF8(const char* bytes, std::size_t size);
    // Numbers in outside text, read as JUCE's string readers do (leading blanks skipped,
    // what follows the number ignored, 0 when there is none), but by the standard
    // library's range-checked conversions: an integer beyond the int range is held at its
    // limit, a float beyond the double range is infinite, one below it 0.
    static int readInteger(const juce::String& text);
    static double readNumber(const juce::String& text);

    static juce::Colour parseColor(const juce::String& text, int* endPosition);
    // Relative luminance of an sRGB colour, and the contrast ratio of two (1 to 21), as
    // legibility is reckoned.
    static double luminance(juce::Colour c);
    static double contrastRatio(juce::Colour a, juce::Colour b);
    static bool stringIsInt(const juce::String& text);
    static bool stringIsFloat(const juce::String& text);
    static double findBestTimeStepWithUnit(double spanMs, DralTypes::time_unit_type unit);
    static juce::String getFormattedTimeString(double timeMs, DralTypes::time_unit_type unit,
                                               int decimals);
    static juce::String formatDecimalString(const juce::String& text, int decimals,
                                            bool dropTrailingZeros);
    // A time written with the digits that a step of `resolutionMs` tells apart (a ruler's
    // span of one pixel), rounded to them: 54.5846 with a resolution of 0.58 is "54.6", a
    // residue of -3.4e-18 is "0".
    static juce::String getResolvedTimeString(double timeMs, DralTypes::time_unit_type unit,
                                              double resolutionMs);
    // The decimals that tell apart values `resolution` apart: 0.58 asks 1, 0.04 asks 2, 5
    // none; none for a resolution that is not a positive number.
    static int getDecimalsFor(double resolution);
    // A value rounded to that many decimals, without trailing zeros or point: the form of
    // every number a ruler writes ("-0.004" to 2 decimals is "0"). Empty where it cannot be
    // written whole that way: not finite, or 1e15 and beyond.
    static juce::String getRoundedValueString(double value, int decimals);
    static int getNumOfDigits(double value);

    // Float-to-int conversions that stay defined for NaN, infinities and huge values.
    static int saturateToInt(double v);
    static int64_t saturateToInt64(double v);
    // Tested after narrowing to single precision, as the editors keep values.
    static bool finiteAsFloat(double v) { return std::isfinite(static_cast<float>(v)); }
    // Truncated toward zero; 0 where it does not fit in an int, NaN included.
    static int truncateOrZero(double v)
    {
        return v > -2147483648.0 && v < 2147483648.0 ? static_cast<int>(v) : 0;
    }
    // A 64-bit sum of pixels (one of them possibly saturated) brought back into int.
    static int clampToInt(int64_t v);
    // (int)(v + 0.5), saturated: the pixel rounding of the rulers and editors.
    static int roundPixel(double v) { return saturateToInt(v + 0.5); }
    // Pixel coordinates handed to JUCE stay within this: its edge tables and
    // rectangles take a few million pixels, not the whole int range.
    static constexpr int pixelLimit = 1 << 22;
    static int limitPixel(int64_t v)
    {
        return static_cast<int>(v < -pixelLimit ? -pixelLimit : (v > pixelLimit ? pixelLimit : v));
    }

    // The visible lanes of a multi-lane editor: every index below `count` when
    // `all`, else the listed ones below `count`, once each, in order. A list
    // naming none keeps `current`.
    static void chooseVisibleIndexes(juce::Array<int>& current, bool all,
                                     const juce::Array<int>& list, int count);
    // "0 2 5": the indexes as the view text writes them.
    static juce::String indexesToString(const juce::Array<int>& indexes);
};
