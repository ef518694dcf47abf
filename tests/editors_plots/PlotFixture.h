/*
 * Prepares a container, a listener and fake rows for each test, and leaves the editor to make(),
 * so that rows added first are present when it is created.
 */
#pragma once

#include "editors/plots/ScatterplotEditor.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakePlotRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"

#include <gtest/gtest.h>

#include <memory>

// A scatter plot over fake rows with one pixel per unit: x 0 .. 100 across, y 0 .. 50 up.
class PlotFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.listener = &listener;
        container.domainMin = 0.0;
        container.domainMax = 100.0;
        container.rangeMax = 100.0;
        data.columnNames = {"x", "y", "w", "h", "a"};
        data.buffers = {&data};
    }

    // A second call destroys the first editor, and references to it with it.
    ScatterplotEditor& make()
    {
        editor.reset(createScatterplotEditor(&data, nullptr, fakeScatterplotRecord(), &container,
                                             &listener));
        editor->setSize(100, 50);
        editor->setViewBounds(0.0, 50.0);
        editor->setForegroundColor(juce::Colours::black);
        container.views.add(editor.get());
        return *editor;
    }

    FakeContainer container;
    RecordingListener listener;
    FakePlotData data;
    // Declared last and so destroyed first, while the container, listener and data it points to
    // still exist.
    std::unique_ptr<ScatterplotEditor> editor;
};
