// A build without JUCE (the sanitizer builds): no GUI side to start or serve,
// and no colour names.
#include "box/box_juce.h"

void morvane_juce_setup() {}
void morvane_juce_quit() {}
void morvane_juce_idle(void*) {}

bool morvane_room_to_draw(int, int, bool)
{
    return true;
}

bool morvane_colour_for_name(const char*, SpectrumColour*)
{
    return false;
}
