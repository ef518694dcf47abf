#pragma once

// How the score's pictures and notation typeface are made. score-artwork-generator writes
// them into images/; the build embeds those files (morvane_add_images): name.png gives
// DralEditorData::name_png and name_pngSize, the typeface notation_typeface_bin.
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace ScoreArtwork
{
enum class Sign
{
    treble,
    bass,
    flat,
    sharp
};

struct Picture
{
    const char* file; // name under images/
    Sign sign;
    bool horizontal; // drawn for a horizontal pitch axis (a vertical container)
    int width;
    int height;
};

// The eight pictures: each sign for both pitch axes.
const std::vector<Picture>& pictures();
// The sign's outline in a box of the vertical-axis picture's size.
juce::Path signPath(Sign sign);
// The picture drawn from its path: black on transparent, RGBA.
juce::Image draw(const Picture& picture);
juce::MemoryBlock encodePng(const juce::Image& image);
// The notation typeface: the four signs and a note head as glyphs, serialised.
std::unique_ptr<juce::CustomTypeface> makeNotationTypeface();
juce::MemoryBlock serialiseTypeface(juce::CustomTypeface& typeface);
} // namespace ScoreArtwork
