// The JUCE library links and renders off-screen without a display.
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

TEST(JuceLibrary, PaintsIntoAnImageHeadless)
{
    juce::Image image(juce::Image::ARGB, 16, 8, true);
    {
        // The scope ends the drawing context before pixels are read.
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff102030));
        g.setColour(juce::Colours::white);
        g.fillRect(4, 2, 3, 3);
    }
    EXPECT_EQ(image.getPixelAt(0, 0).getARGB(), 0xff102030u);
    // The rectangle covers x 4 to 6 and y 2 to 4, so (5, 3) is white and (8, 3) background.
    EXPECT_EQ(image.getPixelAt(5, 3).getARGB(), 0xffffffffu);
    EXPECT_EQ(image.getPixelAt(8, 3).getARGB(), 0xff102030u);
}
