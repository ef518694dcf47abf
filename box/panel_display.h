// What the box asks its panel to show: one value. The box's setters write it (the
// attributes lie over its fields, under their own names), and the panel shows it whole
// against what it shows (SpectrumPanel::show): after a setter, after every rebuild of the
// views and at every refresh, where parts asked before the data are shown on it.
#pragma once

#include "editors/framework/core/FieldRows.h"
#include "host/host_api.h"

#include <cstdint>

// Zeroed memory of a box record holds it as its fields stand; spectrum_display_defaults()
// gives a new box's.
struct SpectrumDisplay
{
    // framerate: the views' frame period is its inverse.
    double frameRate;
    // bgcolor, vectorcolor: red, green, blue and alpha in 0 ... 1.
    double background[4];
    double vector[4];
    // shape, historymode (interned words).
    symbol* shape;
    symbol* historyMode;
    // autobounds: how the spectrum's value axis follows its data.
    atom_long autobounds;
    // historyvisible, toolbar, scrollbar: the panel's parts.
    atom_long historyVisible;
    atom_long toolbar;
    atom_long strip;
    // editorPercSize: the spectrum's share of the height; below 0 an even split.
    float split;
    // tabs_visible, toolbar_visible, domainruler_visible, rangeruler_visible: the parts
    // around the views (-1: not set).
    atom_long tabs;
    atom_long viewToolbars;
    atom_long domainRuler;
    atom_long rangeRuler;
    // The analysis the toolbar names, and filtering on or off.
    symbol* modeShown;
    symbol* optimisationShown;
    bool filter;

    // The fields, written once: the box's name of each (its attribute's, or its message's),
    // its member, a new box's value, and whether a change of it lays the panel out anew (the
    // parts around the views lay out their containers only).
    static const auto& rows()
    {
        using D = SpectrumDisplay;
        using FieldRows::row;
        static const auto table = std::make_tuple(
            row("framerate", &D::frameRate, 44100.0, false),
            row("bgcolor", &D::background, {74.0 / 255.0, 79.0 / 255.0, 77.0 / 255.0, 1.0}, false),
            row("vectorcolor", &D::vector, {205.0 / 255.0, 229.0 / 255.0, 232.0 / 255.0, 1.0},
                false),
            row("shape", &D::shape, gensym("lines"), false),
            row("historymode", &D::historyMode, gensym("colors"), false),
            row("autobounds", &D::autobounds, 1, false),
            row("historyvisible", &D::historyVisible, 1, true),
            row("toolbar", &D::toolbar, 1, true), row("scrollbar", &D::strip, 1, true),
            row("editorPercSize", &D::split, -1.0f, true), row("tabs_visible", &D::tabs, -1, false),
            row("toolbar_visible", &D::viewToolbars, -1, false),
            row("domainruler_visible", &D::domainRuler, 0, false),
            row("rangeruler_visible", &D::rangeRuler, 0, false),
            row("mode", &D::modeShown, gensym("power"), false),
            row("optimisation", &D::optimisationShown, gensym("standard"), false),
            row("filter", &D::filter, true, false));
        return table;
    }
    using Rows = FieldRows::RowSet;

    // The rows of the fields where two values differ.
    static Rows difference(const SpectrumDisplay& a, const SpectrumDisplay& b)
    {
        return FieldRows::difference(rows(), a, b);
    }
    template <typename T> static bool holds(const Rows& d, T SpectrumDisplay::*member)
    {
        return FieldRows::holds(rows(), d, member);
    }
    // The row of a member.
    template <typename T> static const char* nameOf(T SpectrumDisplay::*member)
    {
        const char* name = nullptr;
        FieldRows::forEach(rows(),
                           [&](const auto& r, std::size_t)
                           {
                               if constexpr (std::is_same_v<std::decay_t<decltype(r.member)>,
                                                            T SpectrumDisplay::*>)
                                   if (r.member == member)
                                       name = r.name;
                           });
        return name;
    }
    template <typename T> static bool movesLayout(T SpectrumDisplay::*member)
    {
        return holds(FieldRows::moving(rows()), member);
    }

    bool operator==(const SpectrumDisplay& o) const { return FieldRows::equal(rows(), *this, o); }
    bool operator!=(const SpectrumDisplay& o) const { return !(*this == o); }
};

// A new box's: the panel shows it as made.
SpectrumDisplay spectrum_display_defaults();
