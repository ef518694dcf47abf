// Writes the score's pictures and notation typeface into a folder (editors/markers/images
// in the checkout): score-artwork-generator <folder>.
#include "editors/framework/core/ArtworkGenerator.h"
#include "editors/markers/ScoreArtwork.h"

int main(int argc, char** argv)
{
    return ArtworkGenerator::run(
        argc, argv, "score-artwork-generator",
        [](const juce::File& folder)
        {
            for (const auto& picture : ScoreArtwork::pictures())
                if (!ArtworkGenerator::write(folder, picture.file,
                                             ScoreArtwork::encodePng(ScoreArtwork::draw(picture))))
                    return false;
            auto face = ScoreArtwork::makeNotationTypeface();
            return ArtworkGenerator::write(folder, "notation_typeface.bin",
                                           ScoreArtwork::serialiseTypeface(*face));
        });
}
