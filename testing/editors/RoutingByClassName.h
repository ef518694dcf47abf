#pragma once

#include "editors/framework/core/DralRouting.h"

// The container's host-event routing as its class-name tests describe it: a component's
// class name is the run-time type's name ("Outer::Inner"), and each entry point picks its
// row by the first word the name contains. The routing itself asks each component for the
// kind it declares; this is the reference those kinds are checked against.
namespace RoutingByClassName
{
// The demangled name of the component's most-derived class.
juce::String classNameOf(const juce::Component& c);

// A name that contains one of the views' words and not "InspectorToolbar".
bool isDralEditor(const char* className);

// The entry points whose rows differ: press, release, move; the others (drag, wheel,
// double click, enter) only tell a view from the rest.
enum class Entry
{
    press,
    release,
    move,
    other
};

// The row a class name picks at an entry point, given as the kind that has that row there;
// other for the rows that call the component's own handler. A view must be an editor.
DralRouteKind rowByName(Entry entry, const juce::String& name, bool isEditor);
// The row the routing gives a component of that declared kind at that entry point.
DralRouteKind rowByKind(Entry entry, DralRouteKind kind, bool isEditor);
} // namespace RoutingByClassName
