#pragma once

#include "editors/framework/widgets/ValueRulerLabels.h"
#include "editors/wave/WaveAxes.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The value ruler image beside a view and the value grid across it.
namespace WaveValueRuler
{
// Tick step for a value extent D: one or two times a power of ten (1 when D is not a
// positive finite number).
double tickStep(double D);

struct RulerInput
{
    WaveAxes::ValueAxis axis; // value -> pixel along the ruler
    bool vertical = false;
    int rulerSize = 0;
    int width = 0, height = 0; // the view's size
    double viewMin = -1.0, viewMax = 1.0, viewSpan = 2.0;
    double dataMin = -1.0;
    int frameCount = 0;
    juce::Font font{10.0f, juce::Font::italic};
    juce::Colour background, foreground, edge;
    float opacity = 1.0f;
};

// The labels the ruler writes (ValueRulerLabels) and the stride its major ticks take.
ValueRulerLabels::Layout layoutRuler(const RulerInput& in);

void drawRuler(juce::Graphics& g, const RulerInput& in);

// Grid values from the view minimum upward: trunc(h / e) * e for h = min + e, min + 2e, ...
// below the maximum; bounded by the pixels of the view (extent).
std::vector<double> gridValues(double viewMin, double viewMax, double viewSpan, int extent);
void drawGrid(juce::Graphics& g, const WaveAxes::ValueAxis& axis, double viewMin, double viewMax,
              double viewSpan, int width, int height, juce::Colour colour);
} // namespace WaveValueRuler
