#include "box/box_juce.h"

#include "editors/framework/core/DralUtilities.h"
#include "host/host_api.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// JUCE's own dispatcher of one system message; the public loop sleeps 1 ms
// when the queue is empty, which would stall the host's main loop.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Enough to drain a turn's worth of timers and async updates; the next turn
// serves the rest.
constexpr int MaxMessagesPerTurn = 256;
} // namespace

void morvane_juce_idle(void*)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    for (int i = 0; i < MaxMessagesPerTurn; ++i)
    {
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            break;
    }
}

void morvane_juce_setup()
{
    juce::initialiseJuce_GUI();
    idle_routine_install(reinterpret_cast<method>(morvane_juce_idle), nullptr);
}

void morvane_juce_quit()
{
    idle_routine_remove(reinterpret_cast<method>(morvane_juce_idle), nullptr);
    juce::shutdownJuce_GUI();
}

bool morvane_colour_for_name(const char* name, SpectrumColour* colour)
{
    if (name == nullptr || colour == nullptr)
        return false;
    // An unknown name answers the fallback; two fallbacks tell it apart.
    const juce::String text = DralUtilities::textFromUTF8(name);
    const juce::Colour a = juce::Colours::findColourForName(text, juce::Colour(0x01020304u));
    const juce::Colour b = juce::Colours::findColourForName(text, juce::Colour(0x05060708u));
    if (a != b)
        return false;
    colour->red = static_cast<double>(a.getFloatRed());
    colour->green = static_cast<double>(a.getFloatGreen());
    colour->blue = static_cast<double>(a.getFloatBlue());
    colour->alpha = static_cast<double>(a.getFloatAlpha());
    return true;
}
