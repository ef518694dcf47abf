// View texts: comma-separated items, each a key and its values, such as
// "interface wave, bounds 0. 1., visible 0". They reach the box in a track's
// "gui" information and from the panel, and end in panel view properties or
// in a change of a view's interface.
#pragma once

#include "box/box_framework.h"
#include "box/panel_interface.h"

#include <vector>

constexpr int VIEW_TEXT_MAX_ITEMS = 1024;
constexpr int VIEW_TEXT_MAX_VALUES = 128;
// The panel takes at most this many values of one item.
constexpr int VIEW_TEXT_MAX_PROPERTY_VALUES = 16;

struct ViewTextItem
{
    symbol* key = nullptr;
    std::vector<SpectrumViewValue> values;
};

// The typed value of one token: "3" and "1.0" integers, "2.5", "0." and
// "-inf" floats, anything else an interned word.
SpectrumViewValue view_text_value(const char* token);
// The items of a text, in order; blank items are skipped. A null text has none.
std::vector<ViewTextItem> view_text_parse(const char* text);

// Applies a whole view text to a view of the panel (main thread).
void vectorhistory_set_view_config_from_string(vectorhistorySt* x, int view, symbol* text);
// The deferred form: atoms are the view and the text.
void vectorhistory_set_view_config_from_string_delayed(vectorhistorySt* x, symbol* s, long argc,
                                                       atom* argv);
// Gives view `view` the interface kind when its track can show it, else posts
// "track doesn't support %s interface", the name as box_console_text shows it (main
// thread).
void vectorhistory_change_interface(vectorhistorySt* x, int view, symbol* kind);
// A track's "gui" information changed (any thread): its view text or the
// interface it names reaches the view on the main thread.
void vectorhistory_gui_info_changed(vectorhistorySt* x, VostTrackSt* track, int trackIndex);
// The view texts of the last track scan, each to its view (main thread).
void vectorhistory_apply_view_texts(vectorhistorySt* x);
