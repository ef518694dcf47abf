// What a part of the panel is to the box's mouse routing, declared by the part
// itself: the routing never reads class names. The parts take this without the
// routing's own header.
#pragma once

// Everything that is none of these goes to the containers.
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
