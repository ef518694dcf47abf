#pragma once

#include "editors/framework/core/DralTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A component's paint into a fresh transparent picture of its size.
inline juce::Image paintOf(juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.paint(g);
    return image;
}

// A key as the host routing delivers it: command as the raw bit the editors read.
inline juce::KeyPress key(int code, bool command = false, bool shift = false, bool alt = false,
                          juce::juce_wchar character = 0)
{
    int raw = 0;
    if (command)
        raw |= DralModifiers::commandBit;
    if (shift)
        raw |= juce::ModifierKeys::shiftModifier;
    if (alt)
        raw |= juce::ModifierKeys::altModifier;
    return juce::KeyPress(code, juce::ModifierKeys(raw), character);
}
