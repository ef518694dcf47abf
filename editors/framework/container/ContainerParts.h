// The parts an editor container shows around its views, as one value: its tool bar, index
// chooser, range and domain rulers, domain scroll bar, tabs and orientation. The container
// holds one and lays itself out from it; EditorContainer::showParts shows another.
#pragma once

#include "editors/framework/core/DralTypes.h"
#include "editors/framework/core/FieldRows.h"

struct ContainerParts
{
    DralTypes::toolbar_visibility toolbarVisibility;
    // The tool bar collapsed to its 5-pixel handle: after visibility 2 until the pointer
    // opens it, never after visibility 1.
    bool toolbarRetractable;
    DralTypes::position_type toolbarPosition;
    int toolbarSize;
    bool indexChooserVisible;
    DralTypes::position_type indexChooserPosition;
    int indexChooserSize;
    DralTypes::indexchooser_shape indexChooserShape;
    bool rangeRulerVisible;
    int rangeRulerSize;
    bool rangeRulerGridVisible;
    bool domainRulerVisible;
    bool domainRulerOnTop;
    int domainRulerSize;
    bool domainRulerGridVisible;
    DralTypes::time_unit_type domainRulerTimeUnit;
    bool domainScrollbarVisible;
    int domainScrollbarSize;
    bool tabsVisible;
    int tabsSize;
    // The side of the tab bar.
    bool tabsPosition;
    DralTypes::orientation_type orientation;

    // The fields, written once: name, member, a new container's value, whether a change
    // moves the layout.
    static const auto& rows()
    {
        using P = ContainerParts;
        using FieldRows::row;
        static const auto table = std::make_tuple(
            row("toolbar visibility", &P::toolbarVisibility, DralTypes::toolbar_visible, true),
            row("toolbar retracted", &P::toolbarRetractable, false, true),
            row("toolbar position", &P::toolbarPosition, DralTypes::position_bottom, true),
            row("toolbar size", &P::toolbarSize, 30, true),
            row("index chooser visible", &P::indexChooserVisible, false, true),
            row("index chooser position", &P::indexChooserPosition, DralTypes::position_bottom,
                true),
            row("index chooser size", &P::indexChooserSize, 15, true),
            row("index chooser shape", &P::indexChooserShape, DralTypes::indexchooser_cells, true),
            row("range ruler visible", &P::rangeRulerVisible, false, true),
            row("range ruler size", &P::rangeRulerSize, 35, true),
            row("range ruler grid", &P::rangeRulerGridVisible, false, false),
            row("domain ruler visible", &P::domainRulerVisible, false, true),
            row("domain ruler on top", &P::domainRulerOnTop, true, true),
            row("domain ruler size", &P::domainRulerSize, 15, true),
            row("domain ruler grid", &P::domainRulerGridVisible, false, false),
            row("domain ruler time unit", &P::domainRulerTimeUnit, DralTypes::time_milliseconds,
                false),
            row("domain scroll bar visible", &P::domainScrollbarVisible, true, true),
            row("domain scroll bar size", &P::domainScrollbarSize, 10, true),
            row("tabs visible", &P::tabsVisible, true, true),
            row("tabs size", &P::tabsSize, 20, true),
            row("tabs position", &P::tabsPosition, true, true),
            row("orientation", &P::orientation, DralTypes::orientation_horizontal, true));
        return table;
    }

    // A new container's.
    static ContainerParts defaults()
    {
        ContainerParts p{};
        FieldRows::setDefaults(rows(), p);
        return p;
    }

    bool operator==(const ContainerParts& o) const { return FieldRows::equal(rows(), *this, o); }
    bool operator!=(const ContainerParts& o) const { return !(*this == o); }

    // Whether a difference of two values holds a member's row.
    template <typename T> static bool changed(const FieldRows::RowSet& d, T ContainerParts::*member)
    {
        return FieldRows::holds(rows(), d, member);
    }
};
