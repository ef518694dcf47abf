#pragma once

#include "editors/framework/core/DralTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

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

// Atoms as text: symbols as they are, ints as "i", floats as "%g".
inline std::string text(const std::vector<EditorAtom>& atoms)
{
    std::string s;
    for (const auto& a : atoms)
    {
        if (!s.empty())
            s += " ";
        if (a.type == EditorAtom::typeText)
            s += a.text.toStdString();
        else if (a.type == EditorAtom::typeInteger)
            s += std::to_string(a.integer);
        else if (a.type == EditorAtom::typeNumber)
            s += juce::String(a.number).toStdString();
        else
            s += "?";
    }
    return s;
}
