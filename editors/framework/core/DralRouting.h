#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a component is to the host-event routing of a container. The routing asks the
// component under the pointer what it is instead of reading its class name: a class keeps
// its events when it is renamed, and the framework names none of the families' classes.
enum class DralRouteKind
{
    other,       // its own handlers; every component that declares nothing
    view,        // an editor whose events go to the current tool
    toolbar,     // the container's toolbar, entered and left by the container
    viewToolbar, // a toolbar inside a view: its own handlers, a press on it counts as one on the
                 // view
    rowsToolbar, // a table's rows toolbar: entered once, then left to itself
    textField,   // a text field or a part of one, remembered while hovered
    resizerBar,  // a split bar, remembered while hovered
    tabButton,   // a tab: a press clicks it, without a mouse event
    deleteTabButton, // a tab's close cross
    tabArrowButton,  // a tab bar's scroll arrow, held while pressed
};

// Implemented by each component that the routing treats otherwise than by its own handlers.
class DralRoutable
{
public:
    virtual ~DralRoutable() = default;
    virtual DralRouteKind getRouteKind() const = 0;
};

// The kind a component declares; other for one that declares none (or for none at all).
inline DralRouteKind dralRouteKindOf(const juce::Component* c)
{
    const auto* routable = dynamic_cast<const DralRoutable*>(c);
    return routable != nullptr ? routable->getRouteKind() : DralRouteKind::other;
}
