#pragma once

#include "editors/framework/tools/EditorTool.h"
#include "editors/plots/PixelsEditor.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakePixelsRecord.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/RecordUseCheck.h"

#include <gtest/gtest.h>

#include <memory>

// A pixels view over a fake matrix; the container's domain is the matrix's columns, so a
// view as wide as the columns times k shows each column k pixels wide.
class PixelsFixture : public ::testing::Test
{
protected:
    static constexpr int shiftKey = 1, leftButton = 16;

    void SetUp() override { container.listener = &listener; }

    PixelsEditor& make(int rows, int columns, int width, int height)
    {
        data.resize(rows, columns);
        container.domainMin = 0.0;
        container.domainMax = columns;
        container.rangeMax = columns;
        container.zoom = 1.0;
        editor.reset(createPixelsEditor(&data, nullptr, fakePixelsRecord(), &container, &listener));
        editor->setSize(width, height);
        container.views.add(editor.get());
        return *editor;
    }

    // Grey levels equal to the value: black background, white foreground, depth 0 .. 255.
    void greyScale()
    {
        editor->setColorMode(juce::StringArray("fgcolor"));
        editor->setBackgroundColor(juce::Colours::black);
        editor->setForegroundColor(juce::Colours::white);
        editor->setDepth({0.0, 255.0});
    }

    // The cached matrix picture after a paint.
    const juce::Image& matrixImage()
    {
        paintView();
        return editor->getBackgroundImage();
    }

    juce::Image paintView()
    {
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g(image);
        editor->paint(g);
        return image;
    }

    // The edit tool, driven as the host drives it.
    void press(int x, int y, int mods = leftButton)
    {
        tool->mouseDown(makeMouseEvent(editor.get(), pt(x, y), pt(x, y), mods));
        down = pt(x, y);
    }
    void drag(int x, int y, int mods = leftButton)
    {
        tool->mouseDrag(makeMouseEvent(editor.get(), pt(x, y), down, mods, true));
    }
    void release(int x, int y)
    {
        tool->mouseUp(makeMouseEvent(editor.get(), pt(x, y), down, leftButton, true));
    }
    static juce::Point<float> pt(int x, int y)
    {
        return {static_cast<float>(x), static_cast<float>(y)};
    }

    FakeContainer container;
    RecordingListener listener;
    FakePixelsData data;
    std::unique_ptr<EditorTool> tool{createEditTool(&container, &container)};
    std::unique_ptr<PixelsEditor> editor;
    juce::Point<float> down;
};
