#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Text measurement of the table's parts, always under the message manager's lock.
namespace TableText
{
inline int width(const juce::Font& font, const juce::String& text)
{
    const juce::MessageManagerLock lock;
    return font.getStringWidth(text);
}
} // namespace TableText
