#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the editors that show one lane per column of a track share (the multi-wave and the
// multi-curve editor): the words of their colour modes and layouts, the foremost lane
// stepped by the keys, and their part of the configuration text.
namespace DralLanes
{
// Colour modes, in the order of their words.
enum ColorMode
{
    colorRainbow = 0,
    colorForeground = 1,
    colorPattern = 2,
    colorForeshades = 3,
    colorGradient = 4
};

// The mode that a word names ("rainbow" or "all_colors", "fgcolor" or "fore_color",
// "pattern", "foreshades", "gradient"); false for another word.
bool colorModeOf(const juce::String& word, int* mode);
// The first word of a mode; "fgcolor" for a value that is none.
const char* colorModeWord(int mode);

// "juxtaposed" or "superposed"; false for another word.
bool layoutOf(const juce::String& word, bool* superposed);
const char* layoutWord(bool superposed);

// The foremost lane after a step by direction (-1 or 1) through the shown lanes: all of
// count, or the visible ones in their order. It stops at either end; a foremost index that
// is not shown goes to the first shown lane, none shown to 0.
int steppedForemost(int foremost, int direction, bool allVisible, const juce::Array<int>& visible,
                    int count);

// The lane settings that the configuration text writes when they differ from the defaults.
struct Settings
{
    bool superposed = false;
    float opacity = 1.0f;
    int foremost = 0;
    int colorMode = colorForeground;
    bool drawNames = false;
    bool allVisible = true;
    juce::Array<int> visible;
};
// ", layout superposed, opacity 0.5, foremost 2, colormode rainbow, showcolnames 1,
// visibleindices 0 2": only the settings off their defaults.
juce::String configText(const Settings& settings);
// ", fontsize 12, fontstyle 1": only the ones off their defaults.
juce::String fontConfigText(int fontSize, int fontStyle);
} // namespace DralLanes
