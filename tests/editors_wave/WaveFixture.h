#pragma once

#include "editors/wave/WaveEditor.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/RecordingListener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// A container whose value grid can be shown.
struct WaveTestContainer : FakeContainer
{
    bool grid = false;
    bool isRangeRulerGridVisible() override { return grid; }
};

// One wave editor over fake data in a fake container. The domain is set so that frame i
// lies at pixel i * pixelsPerFrame (step 1, offset 0).
class WaveFixture : public ::testing::Test
{
protected:
    WaveTestContainer container;
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    std::unique_ptr<WaveEditor> editor;

    void SetUp() override { container.listener = &listener; }

    void setSamples(const std::vector<double>& values)
    {
        data.frames.clear();
        for (double v : values)
            data.frames.push_back({v});
    }

    // Makes the editor (w x h) over the current samples, the whole domain [0, range] shown.
    WaveEditor& make(int w, int h, double range, bool vertical = false)
    {
        container.vertical = vertical;
        container.domainMin = 0.0;
        container.domainMax = range;
        container.rangeMax = range;
        container.zoom = 1.0;
        editor =
            std::make_unique<WaveEditor>(&data, &owner, FakeRecords::wave(), &container, &listener);
        container.views.clear();
        container.views.add(editor.get());
        container.viewVisible.add(true);
        editor->setStep(1.0);
        editor->setSize(w, h);
        return *editor;
    }

    // The whole editor painted as the container paints it.
    juce::Image paintAll()
    {
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g(image);
        editor->paint(g);
        return image;
    }

    // Only the wave, in the foreground colour, on an opaque background.
    juce::Image paintWave(juce::Colour background = juce::Colours::white)
    {
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        image.clear(image.getBounds(), background);
        juce::Graphics g(image);
        data.lockDepth++;
        editor->paintEditorForeground(g, &data);
        data.lockDepth--;
        return image;
    }
};

inline bool isInk(juce::Colour c, juce::Colour background = juce::Colours::white)
{
    return c.getARGB() != background.getARGB();
}

inline std::vector<double> noise(int n, unsigned seed = 1)
{
    std::vector<double> v(static_cast<size_t>(n));
    unsigned s = seed;
    for (auto& x : v)
    {
        s = s * 1664525u + 1013904223u;
        x = static_cast<double>(s >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    }
    return v;
}
