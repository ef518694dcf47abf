// A build without JUCE (the sanitizer builds): no GUI side to start or serve,
// and no colour names.
#include "box/box_juce.h"

void morvane_juce_setup() {}
void morvane_juce_quit() {}
void morvane_juce_idle(void*) {}

bool (*morvane_room_refused)(int, int) = nullptr;

bool morvane_room_to_draw(int width, int height, std::size_t)
{
    return morvane_room_refused == nullptr || !morvane_room_refused(width, height);
}

bool morvane_colour_for_name(const char*, SpectrumColour*)
{
    return false;
}
