// The words the box compares by pointer, interned once.
#pragma once

#include "host/host_api.h"

extern symbol* spectrum_s_power;
extern symbol* spectrum_s_gui;
extern symbol* spectrum_s_empty_string;
extern symbol* spectrum_s_vost;
extern symbol* spectrum_s_standard;
extern symbol* spectrum_s_none;
extern symbol* spectrum_s_visible;
extern symbol* spectrum_s_invisible;
extern symbol* spectrum_s_default;
extern symbol* spectrum_s_lines;
extern symbol* spectrum_s_colors;
extern symbol* spectrum_s_bounds;
// The selector of the lists the outlets send.
extern symbol* spectrum_s_list;

// Interns every word of the box once, in a fixed order.
void spectrum_init_symbols();
