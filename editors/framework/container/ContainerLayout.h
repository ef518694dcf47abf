// Where the parts of an editor container go, from sizes alone: the strips around the views
// (index chooser, toolbar, range ruler, domain scroll bar and ruler), the chooser's buffers
// editor, the views' area and the bands of juxtaposed views with the split bars between them.
// Everything is worked out in a horizontal box; a vertical container's rectangles are turned
// a quarter. Sizes in, rectangles out: the container applies them.
#pragma once

#include "editors/framework/core/DralTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class ContainerLayout
{
public:
    // The container's size and what it shows around its views.
    struct Sizes
    {
        int width = 0, height = 0;
        bool vertical = false;
        bool toolbarShown = false;
        DralTypes::position_type toolbarSide = DralTypes::position_bottom;
        int toolbarExtent = 0;
        // A tool bar that stays open gives way where the views would keep less room than
        // it takes: each part has its own room, or is left out.
        bool toolbarGivesWay = false;
        bool chooserShown = false;
        DralTypes::position_type chooserSide = DralTypes::position_bottom;
        int chooserSize = 0;
        bool rangeRulerVisible = false;
        int rangeRulerSize = 0;
        bool scrollbarVisible = false;
        int scrollbarSize = 0;
        bool domainRulerVisible = false;
        bool domainRulerOnTop = true;
        int domainRulerSize = 0;
        // The tab bar inside the views' area: on the box's top, else on its left.
        bool tabsShown = false;
        bool tabsOnTop = true;
        int tabsSize = 0;
        // Left blank around everything, in the container's coordinates.
        juce::BorderSize<int> padding;
    };

    // Extents of the strips around the views, shared by the layout and the cursor painting.
    // The views come first: a part shows only where the views keep, across it, at least as
    // much room as it takes; the others give way, the tool bar first, then the tabs, the
    // index chooser, the scroll bar, the domain ruler and the range ruler last.
    struct Margins
    {
        int T;
        bool toolbarShown, chooserShown;
        int rr, sb, dTop, dBottom;
        // The tab bar's depth (0 when none shows) and its side in the box.
        int tabs;
        bool tabsOnTop;
        DralTypes::position_type toolbarSide, chooserSide;
        int chooserSize;
        // The index chooser's and the toolbar's extent on side p (a position_type).
        int I(int p) const { return chooserShown && chooserSide == p ? chooserSize : 0; }
        int Tb(int p) const { return toolbarShown && toolbarSide == p ? T : 0; }
        bool operator==(const Margins& o) const;
        bool operator!=(const Margins& o) const { return !(*this == o); }
    };

    // One band of the views: a view by index, or the tab area (view -1).
    struct Band
    {
        int view;
        juce::Rectangle<int> bounds;
        // The same in the horizontal box.
        juce::Rectangle<int> box;
        // A split bar below it may follow it.
        bool splits;
    };

    // The views of a container as the bands need them.
    struct Views
    {
        DralTypes::layout_type layout = DralTypes::layout_superposed;
        // Per view: a member of the juxtaposed group of a mixed layout.
        std::vector<bool> juxtaposedGroup;
        int superposed = 0;
        bool hasTabs = false;
        // Shares of the box's height, in band order.
        juce::Array<float> shares;
        // Between bands when split bars show.
        int gap = 0;
    };

    // What the juxtaposed views' shares of the length are worked out from, per view and for
    // the parts that take room along the length.
    struct ShareInputs
    {
        DralTypes::layout_type layout = DralTypes::layout_juxtaposed;
        std::vector<bool> viewVisible;
        std::vector<bool> componentVisible;
        std::vector<bool> juxtaposedGroup;
        int superposed = 0;
        double placeholder = 0.0;
        int splitBars = 0;
        int gap = 0;
        // Unless invisible, the toolbar takes room on the top or bottom side.
        bool toolbarReserved = false;
        bool tabsVisible = false, tabsOnTop = true;
        int tabsSize = 0;
    };
    // The shares and a request kept until the container has a size.
    struct Shares
    {
        juce::Array<float> shares, requested;
    };

    explicit ContainerLayout(const Sizes& sizes);
    // With the parts that show already decided (by the column the container stands in).
    ContainerLayout(const Sizes& sizes, const Margins& margins);

    static Margins marginsOf(const Sizes& sizes);
    const Margins& margins() const { return m; }

    // Rectangles in the container's coordinates, for the strips shown.
    juce::Rectangle<int> chooser() const;
    juce::Rectangle<int> buffersSummary() const;
    juce::Rectangle<int> buffersInfo() const;
    juce::Rectangle<int> toolbar() const;
    juce::Rectangle<int> rangeRuler() const;
    juce::Rectangle<int> domainScrollbar() const;
    juce::Rectangle<int> domainRuler() const;
    // The area of the views (the tab area of a superposed layout).
    juce::Rectangle<int> views() const;
    // How far the views' area lies from the edges inside the padding, in the container's
    // coordinates.
    juce::BorderSize<int> viewInsets() const;
    // The same less the tab bar where it shows inside the views' area: where the views stand.
    juce::BorderSize<int> contentInsets() const;

    // Containers one above another in a column, each with its bounds in their parent and its
    // views' insets: the padding each needs so that all views share the same left and right
    // edges (those of the narrowest), the column's width kept. An entry with empty bounds
    // takes no part and gets none.
    struct ColumnMember
    {
        juce::Rectangle<int> bounds;
        juce::BorderSize<int> insets;
    };
    static std::vector<juce::BorderSize<int>>
    columnPaddings(const std::vector<ColumnMember>& members);

    // A container of such a column: its sizes (no padding) and its bounds in the parent.
    struct ColumnSizes
    {
        Sizes sizes;
        juce::Rectangle<int> bounds;
    };
    // Where a member shows its parts, and the padding that puts its views' edges on the
    // column's.
    struct Place
    {
        Margins margins;
        juce::BorderSize<int> padding;
        bool operator==(const Place& o) const { return margins == o.margins && padding == o.padding; }
        bool operator!=(const Place& o) const { return !(*this == o); }
    };
    // The members' parts give way as one container's do, the parts beside the views (across
    // the column) against the width the views of all the members share: views that stand
    // edge on edge keep what the narrowest keeps, and the parts that cannot stand beside it
    // give way rather than the edges. Members with empty bounds keep their own rule.
    static std::vector<Place> column(const std::vector<ColumnSizes>& members);

    // The bands of the views, in the container's coordinates.
    std::vector<Band> bands(const Views& views) const;
    // The split bar under a band.
    juce::Rectangle<int> splitBarBelow(const Band& band, int gap) const;

    // The shares after sizes (weights, possibly none) are asked for, from the current ones.
    Shares juxtaposedShares(const ShareInputs& in, const juce::Array<float>& sizes,
                            Shares current) const;

    // A box rectangle turned into the container's coordinates.
    juce::Rectangle<int> toContainer(int x, int y, int w, int h) const;

private:
    // Box insets (top, left, bottom, right) as the container's.
    juce::BorderSize<int> turned(int top, int left, int bottom, int right) const;

    Sizes s;
    Margins m;
    // Inside the padding.
    int iw, ih;
    // The horizontal box.
    int bw, bh;
    // The views' area in the box.
    int cx, cy, cw, ch;
    int left, right, top, bottom;
};
