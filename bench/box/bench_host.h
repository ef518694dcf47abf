// One deterministic host for a whole benchmark run, with the morvane class,
// and the reference the panel's figures are measured against.
#pragma once

#include "box/morvane.h"
#include "host/runtime.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <chrono>
#include <vector>

inline void start_bench_host()
{
    static bool started = false;
    if (started)
        return;
    host::start(host::Mode::Deterministic);
    host::run_setup_once(morvane_class_setup);
    host::take_console();
    started = true;
}

// The reference of the panel's painting figures: one opaque fillAll of an
// image of the given size, timed in the same run as what is compared to it.
class FillAllReference
{
public:
    FillAllReference(int width, int height)
        : image(juce::Image::ARGB, std::max(width, 1), std::max(height, 1), true,
                juce::SoftwareImageType())
    {
    }

    // Seconds one fillAll takes.
    double time()
    {
        const auto t0 = std::chrono::steady_clock::now();
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colour(74, 79, 77));
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

private:
    juce::Image image;
};

inline double median_of(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
