// Writes the toolbar's pictures into a folder (editors/framework/widgets/images in the
// checkout): toolbar-artwork-generator <folder>.
#include "editors/framework/core/ArtworkGenerator.h"
#include "editors/framework/widgets/ToolbarArtwork.h"

// The lambda's result tells the shared runner whether the whole set was written.
int main(int argc, char** argv)
{
    return ArtworkGenerator::run(
        argc, argv, "toolbar-artwork-generator",
        [](const juce::File& folder)
        {
            // The first picture that cannot be encoded or written ends the run: those before it
            // stay in the folder.
            for (const auto& picture : ToolbarArtwork::pictures())
            {
                // Each PNG is complete in memory before its file is written.
                juce::MemoryOutputStream png;
                if (!juce::PNGImageFormat().writeImageToStream(ToolbarArtwork::draw(picture),
                                                               png) ||
                    !ArtworkGenerator::write(folder, picture.file, png.getMemoryBlock()))
                    return false;
            }
            return true;
        });
}
