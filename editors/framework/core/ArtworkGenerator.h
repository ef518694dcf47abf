#pragma once

// The frame of a program that draws pictures into a folder of the checkout, whose files
// the build embeds: <program> <folder>.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

namespace ArtworkGenerator
{
// Writes the bytes as the named file of the folder; says so on stderr when it cannot.
inline bool write(const juce::File& folder, const char* name, const juce::MemoryBlock& bytes)
{
    const juce::File file = folder.getChildFile(name);
    if (file.replaceWithData(bytes.getData(), bytes.getSize()))
        return true;
    std::cerr << "cannot write " << file.getFullPathName() << "\n";
    return false;
}

// Starts JUCE and runs draw on the folder named by the one argument: the exit code.
inline int run(int argc, char** argv, const char* program,
               const std::function<bool(const juce::File& folder)>& draw)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << program << " <folder>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    if (!folder.isDirectory())
    {
        std::cerr << "not a folder: " << argv[1] << "\n";
        return 2;
    }
    return draw(folder) ? 0 : 1;
}
} // namespace ArtworkGenerator
