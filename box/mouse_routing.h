// The host's modifier bits and key codes as JUCE's, and what the parts of the
// panel are to its mouse routing.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a part of the panel is to the box's mouse routing, declared by the part
// itself: the routing never reads class names. Everything else goes to the
// containers.
enum class SpectrumRouteKind
{
    other,
    chooser,         // gets press and release itself
    toggle,          // the same
    toolbar,         // the panel's toolbar takes the press
    resizer,         // a split bar (it says so to the editors' routing)
    regionContainer, // the frame of the region strip: takes nothing
    region,          // the region strip: takes every event and holds the press
};

class SpectrumRoutable
{
public:
    virtual ~SpectrumRoutable() = default;
    virtual SpectrumRouteKind getSpectrumRouteKind() const = 0;
};

juce::ModifierKeys spectrum_juce_modifiers(long hostModifiers);
// Special host key codes (-54 ... -2) become JUCE's; any other passes unchanged.
long spectrum_juce_key_code(long hostKeyCode);
