#pragma once

#include "editors/wave/WaveAxes.h"

#include <juce_graphics/juce_graphics.h>

// Renderers of one sampled signal. They draw, in view coordinates, the samples that fall in
// the visible part of the domain: sample by sample when a sample covers about a pixel or
// more, pixel column by pixel column from block statistics otherwise. The editors feed them
// their samples, axes and a block source (the zoom cache); the multi-lane editors call
// them once per lane with the lane's own value axis and thresholds.
namespace WaveRender
{
// Minimum, maximum and root mean square of a block of samples.
class BlockSource
{
public:
    virtual ~BlockSource() = default;
    virtual void blockStats(double samplesPerPixel, int start, int count, double* min, double* max,
                            double* mean) = 0;
};

struct Input
{
    const float* samples = nullptr;
    int count = 0;
    int stride = 1;
    WaveAxes::IndexAxis domain;
    WaveAxes::ValueAxis values;
    int width = 0, height = 0;
    int thickness = 1;
    juce::Colour foreground{juce::Colours::black};
    BlockSource* blocks = nullptr;
    // The walk rules of the multi-lane views: K in single precision, points, peaks and zero
    // peaks unaligned with their own margins, sample loops stopping before last, and their
    // own closing blocks.
    bool laneRules = false;

    bool vertical() const { return values.vertical; }
    float sample(int i) const { return samples[static_cast<std::ptrdiff_t>(i) * stride]; }
    // Whether anything can be drawn: samples and finite maps.
    bool drawable() const
    {
        return samples != nullptr && count > 0 && domain.usable() && values.usable();
    }
};

// Thresholds and decorations of the lines shape.
struct LinesStyle
{
    double thickAbove = 10.0; // T: at most this many samples per pixel, thick lines
    double bandAbove = 10.0;  // M: the mean band needs more samples per pixel than this
    bool drawMean = true;
    juce::Colour meanFill, meanOutline;
    bool trailingPiece = true; // the stub after the last segment (single wave, horizontal)
};

// The selection band from the pixel of start to that of end + 1 across the whole view, or,
// for an empty selection, the paste cursor's line when it is not negative.
void drawSelection(juce::Graphics& g, const WaveAxes::IndexAxis& axis, bool vertical, int across,
                   int start, int end, int pasteCursor, juce::Colour contrast);

void drawLines(juce::Graphics& g, const Input& in, const LinesStyle& style);
void drawPoints(juce::Graphics& g, const Input& in);
void drawPeaks(juce::Graphics& g, const Input& in);
void drawZeroPeaks(juce::Graphics& g, const Input& in);
void drawEnvelope(juce::Graphics& g, const Input& in);
} // namespace WaveRender
