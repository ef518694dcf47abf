// The host's modifier bits and key codes as JUCE's.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

juce::ModifierKeys spectrum_juce_modifiers(long hostModifiers);
// Special host key codes (-54 ... -2) become JUCE's; any other passes unchanged.
long spectrum_juce_key_code(long hostKeyCode);
