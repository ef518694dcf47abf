// What the box needs of JUCE outside its panel: the GUI side started on the
// host's main thread, its message queue served from the host's main loop, and
// colour names.
#pragma once

#include "box/panel_interface.h"

#include <cstddef>

// Starts JUCE's GUI side on the calling thread (the host's main thread) and
// installs the idle routine that serves JUCE's pending messages.
void morvane_juce_setup();
// Removes the idle routine and shuts JUCE down (the host quits).
void morvane_juce_quit();
// Serves every message pending in JUCE's queue, without waiting for more.
void morvane_juce_idle(void* unused);
// Whether the system gives the memory that JUCE may take inside a paint, a layout or the
// making of an editor in a panel of that size (edge tables, glyphs, typefaces and its own
// cached pictures), and that of `picturePixels` pixels of the views' pictures made anew
// before JUCE draws: JUCE leaves what it had no memory for empty and draws into it anyway.
// Probed, not touched, and given back at once.
bool morvane_room_to_draw(int width, int height, std::size_t picturePixels = 0);
// Tests only, null in the box: where set and answering true, the system gives no room to
// draw a panel of that size.
extern bool (*morvane_room_refused)(int width, int height);
// A colour name as JUCE knows it; false for an unknown name.
bool morvane_colour_for_name(const char* name, SpectrumColour* colour);
