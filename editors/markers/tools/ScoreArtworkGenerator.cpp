// Writes the score's pictures and notation typeface into a folder (editors/markers/images
// in the checkout): score-artwork-generator <folder>.
#include "editors/markers/ScoreArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: score-artwork-generator <folder>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    if (!folder.isDirectory())
    {
        std::cerr << "not a folder: " << argv[1] << "\n";
        return 2;
    }
    auto write = [&folder](const char* name, const juce::MemoryBlock& bytes)
    {
        const juce::File file = folder.getChildFile(name);
        if (!file.replaceWithData(bytes.getData(), bytes.getSize()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return false;
        }
        return true;
    };
    for (const auto& picture : ScoreArtwork::pictures())
        if (!write(picture.file, ScoreArtwork::encodePng(ScoreArtwork::draw(picture))))
            return 1;
    auto face = ScoreArtwork::makeNotationTypeface();
    return write("notation_typeface.bin", ScoreArtwork::serialiseTypeface(*face)) ? 0 : 1;
}
