#pragma once

#include "editors/wave/MultiwaveEditor.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeMultiwaveRecord.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/RecordingListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// One multi-wave editor over fake data (each column a wave) in a fake container whose
// domain puts sample i at pixel i * pixelsPerSample (step 1, offset 0).
class MultiwaveFixture : public ::testing::Test
{
protected:
    FakeContainer container;
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    std::unique_ptr<MultiwaveEditor> editor;

    void SetUp() override
    {
        container.listener = &listener;
        FakeMultiwaveRecord::calls().clear();
    }

    // waves[w][i]: sample i of wave w; all waves as long as the first.
    void setWaves(const std::vector<std::vector<double>>& waves)
    {
        data.frames.clear();
        const size_t n = waves.empty() ? 0 : waves[0].size();
        for (size_t i = 0; i < n; ++i)
        {
            std::vector<double> frame;
            for (const auto& w : waves)
                frame.push_back(w[i]);
            data.frames.push_back(frame);
        }
    }
    void setConstantWaves(int waves, int n, double value)
    {
        setWaves(std::vector<std::vector<double>>(static_cast<size_t>(waves),
                                                  std::vector<double>(static_cast<size_t>(n), value)));
    }

    MultiwaveEditor& make(int w, int h, double range, bool vertical = false)
    {
        container.vertical = vertical;
        container.domainMin = 0.0;
        container.domainMax = range;
        container.rangeMax = range;
        container.zoom = 1.0;
        editor = std::make_unique<MultiwaveEditor>(&data, &owner, FakeMultiwaveRecord::record(),
                                                   &container, &listener);
        container.views.clear();
        container.views.add(editor.get());
        container.viewVisible.add(true);
        editor->setStep(1.0);
        editor->setSize(w, h);
        return *editor;
    }

    // The lanes alone, on an opaque background, inside the data lock as the base paints.
    juce::Image paintLanes(juce::Colour background = juce::Colours::white)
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

inline bool inked(const juce::Image& image, int x, int y,
                  juce::Colour background = juce::Colours::white)
{
    return image.getPixelAt(x, y).getARGB() != background.getARGB();
}
