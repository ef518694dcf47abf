// What the box asks its panel to show: one value. The box's setters write it (the
// attributes lie over its fields, under their own names), and the panel shows it whole
// against what it shows (SpectrumPanel::show): after a setter, after every rebuild of the
// views and at every refresh, where a window asked before the data is resolved.
#pragma once

#include "host/host_api.h"

#include <cstdint>

// A window of the band axis asked by displaywindow.
struct SpectrumWindowAsk
{
    enum Form : std::int32_t
    {
        // Never asked: the views show what their data gives.
        none = 0,
        // Every band.
        whole,
        // From `start` (when given) to `end` (when given); an end not given stays where the
        // views show it when the window is resolved.
        ends,
        // `start` is the centre, `end` the width (below 0: the width shown).
        center,
        // `end` is the width around the centre shown.
        range
    };
    Form form;
    std::int32_t startGiven;
    std::int32_t endGiven;
    // Each ask is new, also one of the same window: the views show it again, wherever the
    // user moved them since.
    std::uint32_t ask;
    double start;
    double end;

    bool operator==(const SpectrumWindowAsk& o) const;
    bool operator!=(const SpectrumWindowAsk& o) const { return !(*this == o); }
};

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
    SpectrumWindowAsk window;

    bool operator==(const SpectrumDisplay& o) const;
    bool operator!=(const SpectrumDisplay& o) const { return !(*this == o); }
};

// A new box's: the panel shows it as made.
SpectrumDisplay spectrum_display_defaults();
