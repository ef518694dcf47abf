#pragma once

#include "editors/framework/core/DralTypes.h"
#include "testing/editors/EditorTestInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

// The selection of an editor that addresses elements by index or by event handle, as
// element positions in selection order.
template <class Editor, class Data>
std::vector<int> selectionPositions(const Editor& e, bool byIndex, const Data& data)
{
    std::vector<int> out;
    if (byIndex)
        for (int i : e.getSelectedIndexes())
            out.push_back(i);
    else
        for (void* h : e.getSelectedEvents())
            out.push_back(data.positionOf(h));
    return out;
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
