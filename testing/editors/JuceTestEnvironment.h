#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// JUCE's message manager for headless tests; the test thread is the message thread.
class JuceTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

// Mouse events built as the host routing builds them (15-argument form).
inline juce::MouseEvent makeMouseEvent(juce::Component* target, juce::Point<float> position,
                                       juce::Point<float> downPosition, int rawModifiers,
                                       bool dragged = false, int clicks = 1)
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, position, juce::ModifierKeys(rawModifiers), 1.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, target, target, now, downPosition, now, clicks, dragged);
}
