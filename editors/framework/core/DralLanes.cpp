/*
 * Translates colour mode and layout words to and from their values, steps the foremost lane, and
 * writes lane and font settings as text. The functions keep no state between calls. configText
 * takes its words from colorModeWord and layoutWord, so colorModeOf and layoutOf can read them
 * back.
 */
#include "editors/framework/core/DralLanes.h"

#include "editors/framework/core/DralUtilities.h"

namespace DralLanes
{
namespace
{
// Row i holds the words of ColorMode value i, so a new mode needs its row at the enum's position
// and a higher colorModeCount. The first word is the one written out; nullptr fills a missing
// second word.
const char* const colorModeWords[][2] = {{"rainbow", "all_colors"},
                                         {"fgcolor", "fore_color"},
                                         {"pattern", nullptr},
                                         {"foreshades", nullptr},
                                         {"gradient", nullptr}};
constexpr int colorModeCount = 5;
} // namespace

bool colorModeOf(const juce::String& word, int* mode)
{
    for (int i = 0; i < colorModeCount; ++i)
        for (const char* w : colorModeWords[i])
            if (w != nullptr && word == w)
            {
                *mode = i;
                return true;
            }
    // The output is left untouched here, so a caller's previous mode survives an unknown word.
    return false;
}

const char* colorModeWord(int mode)
{
    return mode >= 0 && mode < colorModeCount ? colorModeWords[mode][0] : "fgcolor";
}

bool layoutOf(const juce::String& word, bool* superposed)
{
    if (word != "juxtaposed" && word != "superposed")
        return false;
    *superposed = word == "superposed";
    return true;
}

const char* layoutWord(bool superposed)
{
    return superposed ? "superposed" : "juxtaposed";
}

int steppedForemost(int foremost, int direction, bool allVisible, const juce::Array<int>& visible,
                    int count)
{
    // The inner max keeps the range valid for count 0, which gives 0.
    if (allVisible)
        return juce::jlimit(0, std::max(0, count - 1), foremost + direction);
    if (visible.isEmpty())
        return 0;
    const int p = visible.indexOf(foremost);
    // With visible {0, 2, 5}, foremost 2 and direction 1, p is 1 and the result is 5; a further
    // step stays at 5.
    return p < 0 ? visible.getFirst() : visible[juce::jlimit(0, visible.size() - 1, p + direction)];
}

juce::String configText(const Settings& s)
{
    // Each piece brings its own leading comma, so the result can be appended to a text as it is,
    // and all defaults give an empty string.
    juce::String text;
    if (s.superposed)
        text << ", layout " << layoutWord(true);
    if (s.opacity != 1.0f)
        text << ", opacity " << juce::String(s.opacity);
    if (s.foremost != 0)
        text << ", foremost " << s.foremost;
    if (s.colorMode != colorForeground)
        text << ", colormode " << colorModeWord(s.colorMode);
    if (s.drawNames)
        text << ", showcolnames 1";
    if (!s.allVisible)
        text << ", visibleindices " << DralUtilities::indexesToString(s.visible);
    return text;
}

juce::String fontConfigText(int fontSize, int fontStyle)
{
    juce::String text;
    // 10 and 0 are the defaults assumed here; a default changed elsewhere has to change here too,
    // or a needed setting is left out.
    if (fontSize != 10)
        text << ", fontsize " << fontSize;
    if (fontStyle != 0)
        text << ", fontstyle " << fontStyle;
    return text;
}
} // namespace DralLanes
