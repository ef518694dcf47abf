#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// Where a picture writes a text level (not turned) in that font inside an area: the box of
// its ink at the place where most pixels of that box stand from the area's commonest
// colour by the text's share of it, within a quarter of the text's ink, written on an
// opaque ground or on a transparent one; none where more than a sixteenth of them miss
// (a line may cross the text here and there).
std::optional<juce::Rectangle<int>> findWritten(const juce::Image& image, juce::Rectangle<int> area,
                                                const juce::String& text, const juce::Font& font);
