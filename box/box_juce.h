// What the box needs of JUCE outside its panel: the GUI side started on the
// host's main thread, its message queue served from the host's main loop, and
// colour names.
#pragma once

#include "box/panel_interface.h"

// Starts JUCE's GUI side on the calling thread (the host's main thread) and
// installs the idle routine that serves JUCE's pending messages.
void morvane_juce_setup();
// Removes the idle routine and shuts JUCE down (the host quits).
void morvane_juce_quit();
// Serves every message pending in JUCE's queue, without waiting for more.
void morvane_juce_idle(void* unused);
// Whether the system gives the memory that JUCE may take inside a paint or a layout of
// a panel of that size (edge tables, glyphs, typefaces and its own cached pictures), and,
// with picturesAnew, that of the views' pictures made again at their size before JUCE
// draws: JUCE leaves what it had no memory for empty and draws into it anyway. Probed,
// not touched, and given back at once.
bool morvane_room_to_draw(int width, int height, bool picturesAnew = false);
// A colour name as JUCE knows it; false for an unknown name.
bool morvane_colour_for_name(const char* name, SpectrumColour* colour);
