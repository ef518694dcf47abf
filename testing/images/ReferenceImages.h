#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <string>

// How far a picture may stray from its reference: a pixel differs when one of its colour
// channels is more than `channel` away; the picture matches while at most `pixels` pixels
// differ.
struct ImageTolerance
{
    int channel = 2;
    int pixels = 0;
};

// What differs between two pictures of the same size (pixels compared as opaque RGB).
struct ImageDifference
{
    int pixels = 0;  // pixels beyond the channel tolerance
    int largest = 0; // largest channel difference anywhere
    int firstX = -1; // the first differing pixel, row by row
    int firstY = -1;
};

ImageDifference compareImages(const juce::Image& actual, const juce::Image& reference,
                              int channelTolerance);

// The actual picture dimmed to grey, its differing pixels in red.
juce::Image differenceImage(const juce::Image& actual, const juce::Image& reference,
                            int channelTolerance);

// Pictures compared with committed PNG references. A picture named "box-default" is
// compared with <references>/box-default.png; when it does not match (or the reference is
// missing) the picture and its difference image are written to
// <output>/box-default.png and <output>/box-default-diff.png, and the failure says so.
// With MORVANE_UPDATE_REFERENCES=1 in the environment the picture becomes the reference
// instead (scripts/update-reference-images.sh).
class ReferenceImages
{
public:
    ReferenceImages(std::string referenceFolder, std::string outputFolder);

    ::testing::AssertionResult matches(const juce::Image& picture, const std::string& name,
                                       ImageTolerance tolerance = {}) const;

    static bool updating();

private:
    std::string references;
    std::string output;
};

// Opaque RGB, as the references are stored.
juce::Image opaqueCopy(const juce::Image& picture);
// A PNG file; an invalid image when it cannot be read.
juce::Image readPng(const std::string& path);
// Writes an opaque RGB PNG, making the folder; false when it cannot.
bool writePng(const juce::Image& picture, const std::string& path);
