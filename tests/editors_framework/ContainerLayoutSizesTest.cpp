#include "editors/framework/container/ContainerLayout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace container_layout_sizes_test
{
namespace
{
using R = juce::Rectangle<int>;

ContainerLayout::Sizes bare(int w, int h, bool vertical)
{
    ContainerLayout::Sizes s;
    s.width = w;
    s.height = h;
    s.vertical = vertical;
    return s;
}

struct StripCase
{
    const char* name;
    ContainerLayout::Sizes sizes;
    R chooser, toolbar, rangeRuler, scrollbar, domainRuler, views, buffersSummary, buffersInfo;
};

std::vector<StripCase> stripCases()
{
    std::vector<StripCase> cases;

    // 200 x 100: a toolbar of 30 below, a scroll bar of 10 above it.
    ContainerLayout::Sizes a = bare(200, 100, false);
    a.toolbarShown = true;
    a.toolbarSide = DralTypes::position_bottom;
    a.toolbarExtent = 30;
    a.scrollbarVisible = true;
    a.scrollbarSize = 10;
    a.chooserSize = 15;
    cases.push_back({"toolbar and scroll bar", a, R(0, 85, 200, 15), R(0, 70, 200, 30),
                     R(0, 0, 0, 100), R(0, 60, 200, 10), R(0, 0, 200, 0), R(0, 0, 200, 60),
                     R(0, 0, 200, 100), R(0, 0, 200, 99)});

    // 300 x 200: toolbar on top, chooser on the left, range ruler, domain ruler on top.
    ContainerLayout::Sizes b = bare(300, 200, false);
    b.toolbarShown = true;
    b.toolbarSide = DralTypes::position_top;
    b.toolbarExtent = 30;
    b.chooserShown = true;
    b.chooserSide = DralTypes::position_left;
    b.chooserSize = 15;
    b.rangeRulerVisible = true;
    b.rangeRulerSize = 35;
    b.scrollbarVisible = true;
    b.scrollbarSize = 10;
    b.domainRulerVisible = true;
    b.domainRulerOnTop = true;
    b.domainRulerSize = 15;
    cases.push_back({"every strip, chooser left", b, R(0, 0, 15, 200), R(50, 0, 250, 30),
                     R(15, 0, 35, 200), R(50, 190, 250, 10), R(50, 30, 250, 15),
                     R(50, 45, 250, 145), R(15, 0, 285, 200), R(15, 0, 285, 199)});

    // Vertical, 100 x 300: the box is 300 x 100 and each rectangle turns a quarter.
    ContainerLayout::Sizes c = bare(100, 300, true);
    c.toolbarShown = true;
    c.toolbarSide = DralTypes::position_right;
    c.toolbarExtent = 20;
    c.chooserShown = true;
    c.chooserSide = DralTypes::position_bottom;
    c.chooserSize = 12;
    c.scrollbarVisible = true;
    c.scrollbarSize = 10;
    c.domainRulerVisible = true;
    c.domainRulerOnTop = false;
    c.domainRulerSize = 15;
    cases.push_back({"vertical, toolbar right, chooser and ruler below", c, R(0, 0, 12, 300),
                     R(12, 280, 88, 20), R(12, 0, 88, 0), R(12, 0, 10, 280), R(22, 0, 15, 280),
                     R(37, 0, 63, 280), R(12, 0, 88, 300), R(12, 0, 88, 300)});

    // A hidden toolbar and chooser take no room whatever their sides.
    ContainerLayout::Sizes d = bare(200, 100, false);
    d.toolbarSide = DralTypes::position_left;
    d.toolbarExtent = 30;
    d.chooserSide = DralTypes::position_top;
    d.chooserSize = 15;
    d.domainRulerVisible = true;
    d.domainRulerOnTop = false;
    d.domainRulerSize = 15;
    cases.push_back({"hidden toolbar and chooser, ruler below", d, R(0, 0, 200, 15),
                     R(0, 0, 30, 100), R(0, 0, 0, 100), R(0, 100, 200, 0), R(0, 85, 200, 15),
                     R(0, 0, 200, 85), R(0, 0, 200, 100), R(0, 0, 200, 99)});
    return cases;
}

TEST(ContainerLayoutSizes, StripsAroundTheViews)
{
    for (const StripCase& c : stripCases())
    {
        const ContainerLayout box(c.sizes);
        EXPECT_EQ(box.chooser(), c.chooser) << c.name;
        EXPECT_EQ(box.toolbar(), c.toolbar) << c.name;
        EXPECT_EQ(box.rangeRuler(), c.rangeRuler) << c.name;
        EXPECT_EQ(box.domainScrollbar(), c.scrollbar) << c.name;
        EXPECT_EQ(box.domainRuler(), c.domainRuler) << c.name;
        EXPECT_EQ(box.views(), c.views) << c.name;
        EXPECT_EQ(box.buffersSummary(), c.buffersSummary) << c.name;
        EXPECT_EQ(box.buffersInfo(), c.buffersInfo) << c.name;
    }
}

// The views' insets are where views() lies in the container, whatever turns it.
TEST(ContainerLayoutSizes, ViewInsetsPlaceTheViews)
{
    for (const StripCase& c : stripCases())
    {
        const ContainerLayout box(c.sizes);
        EXPECT_EQ(box.viewInsets().subtractedFrom(R(0, 0, c.sizes.width, c.sizes.height)),
                  box.views())
            << c.name;
    }
}

// Padding leaves its margins blank: every part is where the same layout of the inner size
// puts it, moved by the padding, and the views' insets do not count it.
TEST(ContainerLayoutSizes, PaddingMovesEveryPartInside)
{
    for (const StripCase& c : stripCases())
    {
        ContainerLayout::Sizes padded = c.sizes;
        padded.width += 7 + 11;
        padded.height += 3 + 5;
        padded.padding = juce::BorderSize<int>(3, 7, 5, 11);
        const ContainerLayout inner(c.sizes), box(padded);
        const juce::Point<int> by(7, 3);
        EXPECT_EQ(box.chooser(), inner.chooser() + by) << c.name;
        EXPECT_EQ(box.toolbar(), inner.toolbar() + by) << c.name;
        EXPECT_EQ(box.rangeRuler(), inner.rangeRuler() + by) << c.name;
        EXPECT_EQ(box.domainScrollbar(), inner.domainScrollbar() + by) << c.name;
        EXPECT_EQ(box.domainRuler(), inner.domainRuler() + by) << c.name;
        EXPECT_EQ(box.views(), inner.views() + by) << c.name;
        EXPECT_TRUE(box.viewInsets() == inner.viewInsets()) << c.name;
    }
}

struct ColumnCase
{
    const char* name;
    std::vector<ContainerLayout::ColumnMember> members;
    // Left and right padding of each.
    std::vector<std::pair<int, int>> paddings;
};

std::vector<ColumnCase> columnCases()
{
    using B = juce::BorderSize<int>;
    return {
        {"nothing beside either",
         {{R(0, 0, 640, 100), B()}, {R(0, 106, 640, 100), B()}},
         {{0, 0}, {0, 0}}},
        {"a ruler left above, a ruler and tabs right below",
         {{R(0, 0, 640, 100), B(0, 35, 0, 0)}, {R(0, 106, 640, 100), B(35, 0, 0, 35)}},
         {{0, 35}, {35, 0}}},
        {"the wider inset of one side wins",
         {{R(0, 0, 640, 100), B(0, 35, 0, 0)}, {R(0, 106, 640, 100), B(0, 30, 0, 0)}},
         {{0, 0}, {5, 0}}},
        {"edges compared in the parent",
         {{R(0, 0, 640, 100), B(0, 35, 0, 0)}, {R(10, 106, 620, 100), B(0, 0, 0, 15)}},
         {{0, 25}, {25, 0}}},
        {"an empty member takes no part",
         {{R(0, 0, 640, 100), B(0, 35, 0, 0)}, {R(0, 106, 640, 0), B(0, 0, 0, 15)}},
         {{0, 0}, {0, 0}}},
        {"views that cannot share a width keep their edges",
         {{R(0, 0, 50, 10), B(0, 40, 0, 0)}, {R(0, 20, 50, 10), B(0, 0, 0, 40)}},
         {{0, 0}, {0, 0}}},
    };
}

TEST(ContainerLayoutSizes, ColumnPaddingsShareTheNarrowestEdges)
{
    for (const ColumnCase& c : columnCases())
    {
        const std::vector<juce::BorderSize<int>> p = ContainerLayout::columnPaddings(c.members);
        ASSERT_EQ(p.size(), c.paddings.size()) << c.name;
        for (size_t i = 0; i < p.size(); ++i)
        {
            EXPECT_EQ(p[i].getLeft(), c.paddings[i].first) << c.name << ", member " << i;
            EXPECT_EQ(p[i].getRight(), c.paddings[i].second) << c.name << ", member " << i;
            EXPECT_EQ(p[i].getTopAndBottom(), 0) << c.name << ", member " << i;
        }
    }
}

// Two containers one above the other, their views edge on edge: the spectrum's above (its
// value ruler on the left, its tool bar below, tabs and a time ruler on top), the history's
// turned below it (its tool bar on the left, its tabs and time ruler on the right, its value
// ruler on top). The parts beside the views give way to the width the views share.
struct ColumnPartsCase
{
    const char* name;
    int width;
    bool historyShown;
    // Per member: tool bar, tabs, domain ruler and range ruler shown; padding left, right.
    struct Shows
    {
        bool toolbar;
        int tabs, domainRuler, rangeRuler;
        int padLeft, padRight;
    } spectrum, history;
};

ContainerLayout::Sizes everyPart(int w, int h, bool vertical)
{
    ContainerLayout::Sizes s = bare(w, h, vertical);
    s.toolbarShown = true;
    s.toolbarGivesWay = true;
    s.toolbarSide = DralTypes::position_bottom;
    s.toolbarExtent = 30;
    s.tabsShown = true;
    s.tabsSize = 20;
    s.domainRulerVisible = true;
    s.domainRulerSize = vertical ? 35 : 10;
    s.rangeRulerVisible = true;
    s.rangeRulerSize = 35;
    return s;
}

// Where the views of a column stand in the parent, laid out at their places.
std::vector<R> columnViews(const std::vector<ContainerLayout::ColumnSizes>& members,
                           const std::vector<ContainerLayout::Place>& places)
{
    std::vector<R> views;
    for (std::size_t i = 0; i < places.size(); ++i)
    {
        ContainerLayout::Sizes z = members[i].sizes;
        z.padding = places[i].padding;
        const ContainerLayout box(z, places[i].margins);
        views.push_back(box.contentInsets().subtractedFrom(
                            R(0, 0, z.width, z.height).withTrimmedLeft(z.padding.getLeft())
                                .withTrimmedRight(z.padding.getRight())) +
                        members[i].bounds.getPosition());
    }
    return views;
}

TEST(ContainerLayoutSizes, ColumnPartsGiveWayToTheSharedWidth)
{
    const ColumnPartsCase cases[] = {
        // Room for every part: the history's tool bar (30) pads to the spectrum's ruler (35).
        {"wide enough for all", 158, true, {true, 20, 10, 35, 0, 55}, {true, 20, 35, 35, 5, 0}},
        // 118 - 35 - 55 leaves 28 beside the history's tool bar: it gives way, then its tabs,
        // which ask the 35 of the time ruler that comes in before them; the time ruler stays,
        // the views keep 35 and the 13 left stay blank on the right, where the tabs come.
        {"the history's tool bar and tabs give way", 118, true, {true, 20, 10, 35, 0, 48},
         {false, 0, 35, 35, 35, 13}},
        // 98: every part beside the history gives way; the views keep the 35 its time ruler
        // will ask, 28 blank on its side.
        {"every part beside the history gives way", 98, true, {true, 20, 10, 35, 0, 28},
         {false, 0, 0, 35, 35, 28}},
        // 40: the spectrum's tool bar has no length left for an icon; its value ruler goes last,
        // its room (5 past the 35 it asks of the views) blank on the left.
        {"the value ruler gives way last", 40, true, {false, 20, 10, 0, 5, 0},
         {false, 0, 0, 35, 5, 0}},
        // The history hidden: each keeps what it keeps alone.
        {"a member with no height takes no part", 98, false, {true, 20, 10, 35, 0, 0},
         {false, 20, 35, 0, 0, 0}},
    };
    for (const ColumnPartsCase& c : cases)
    {
        const std::vector<ContainerLayout::ColumnSizes> members{
            {everyPart(c.width, 165, false), R(0, 15, c.width, 165)},
            {everyPart(c.width, c.historyShown ? 165 : 0, true),
             R(0, 186, c.width, c.historyShown ? 165 : 0)}};
        const std::vector<ContainerLayout::Place> places = ContainerLayout::column(members);
        ASSERT_EQ(places.size(), 2u) << c.name;
        const ColumnPartsCase::Shows* expected[] = {&c.spectrum, &c.history};
        for (std::size_t i = 0; i < places.size(); ++i)
        {
            const ContainerLayout::Margins& m = places[i].margins;
            const ColumnPartsCase::Shows& e = *expected[i];
            const std::string where = std::string(c.name) + ", member " + std::to_string(i);
            EXPECT_EQ(m.toolbarShown, e.toolbar) << where;
            EXPECT_EQ(m.tabs, e.tabs) << where;
            EXPECT_EQ(m.dTop + m.dBottom, e.domainRuler) << where;
            EXPECT_EQ(m.rr, e.rangeRuler) << where;
            EXPECT_EQ(places[i].padding.getLeft(), e.padLeft) << where;
            EXPECT_EQ(places[i].padding.getRight(), e.padRight) << where;
        }
        // Laid out with their places, the views that show share their edges.
        if (!c.historyShown)
            continue;
        const std::vector<R> views = columnViews(members, places);
        EXPECT_EQ(views[0].getX(), views[1].getX()) << c.name;
        EXPECT_EQ(views[0].getRight(), views[1].getRight()) << c.name;
    }
}

// Widening a column never narrows its views: a part beside them comes in only where they keep
// the width they had a pixel narrower, the room it will take left blank on its side until it
// does. Every member lays the column out alike, whichever asks first; the views share their
// edges; a column alone (one container) follows the same rule.
TEST(ContainerLayoutSizes, WideningNeverNarrowsTheViews)
{
    // Low, the history's tool bar has no length for an icon: it gives way whatever the
    // width, and no room is kept for it.
    for (const auto& [history, height] : {std::pair{true, 165}, std::pair{false, 165}, std::pair{true, 25}})
    {
        int before = 0;
        for (int width = 24; width <= 320; ++width)
        {
            std::vector<ContainerLayout::ColumnSizes> members{
                {everyPart(width, height, false), R(0, 15, width, height)}};
            if (history)
                members.push_back({everyPart(width, height, true), R(0, 186, width, height)});
            const std::vector<ContainerLayout::Place> places = ContainerLayout::column(members);
            const std::string name = std::to_string(width) + "x" + std::to_string(height) +
                                     (history ? " with" : " without") + " the history";
            if (history)
            {
                const std::vector<ContainerLayout::Place> turned =
                    ContainerLayout::column({members[1], members[0]});
                EXPECT_TRUE(turned[0] == places[1] && turned[1] == places[0])
                    << name << ": the history lays the column out otherwise";
            }
            const std::vector<R> views = columnViews(members, places);
            for (const R& v : views)
            {
                EXPECT_EQ(v.getX(), views[0].getX()) << name;
                EXPECT_EQ(v.getRight(), views[0].getRight()) << name;
            }
            EXPECT_GE(views[0].getWidth(), before) << name;
            before = views[0].getWidth();
            // The room kept blank is less than the widest part to come: the views keep all
            // but the parts beside them (35 + 30 + 20 + 35) and that.
            EXPECT_GE(views[0].getWidth(), width - (history ? 120 : 35) - 35) << name;
        }
    }
}

TEST(ContainerLayoutSizes, MarginsCountOnlyWhatShows)
{
    ContainerLayout::Sizes s = bare(300, 200, false);
    s.toolbarShown = true;
    s.toolbarSide = DralTypes::position_left;
    s.toolbarExtent = 5;
    s.chooserShown = false;
    s.chooserSide = DralTypes::position_left;
    s.chooserSize = 15;
    s.rangeRulerSize = 35;
    s.domainRulerVisible = true;
    s.domainRulerOnTop = false;
    s.domainRulerSize = 15;
    const ContainerLayout::Margins m = ContainerLayout::marginsOf(s);
    EXPECT_EQ(m.rr, 0);
    EXPECT_EQ(m.sb, 0);
    EXPECT_EQ(m.dTop, 0);
    EXPECT_EQ(m.dBottom, 15);
    for (int side = 0; side < 4; ++side)
    {
        EXPECT_EQ(m.I(side), 0) << side;
        EXPECT_EQ(m.Tb(side), side == DralTypes::position_left ? 5 : 0) << side;
    }
}

// A tool bar that stays open is left out where the views would keep less room across it
// than it takes; a retractable one, or one that does not give way, keeps its place.
TEST(ContainerLayoutSizes, ToolbarGivesWayToTheViews)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool vertical;
        DralTypes::position_type side;
        bool givesWay;
        int extent;
        bool ruler;
        bool shown;
    };
    const Case cases[] = {
        {"room for both", 300, 70, false, DralTypes::position_bottom, true, 28, true, true},
        {"views keep exactly the bar's extent", 300, 66, false, DralTypes::position_bottom, true,
         28, true, true},
        {"views keep less than the bar", 300, 65, false, DralTypes::position_bottom, true, 28,
         true, false},
        {"a short box's bar over nothing", 300, 25, false, DralTypes::position_top, true, 28,
         false, false},
        {"does not give way", 300, 25, false, DralTypes::position_top, false, 28, false, true},
        {"retracted", 300, 25, false, DralTypes::position_bottom, true, 5, false, true},
        {"a side bar counts the width", 50, 300, false, DralTypes::position_left, true, 28, true,
         false},
        {"vertical, a side bar across the height", 300, 50, true, DralTypes::position_left, true,
         28, false, false},
        {"vertical, room across", 300, 60, true, DralTypes::position_left, true, 28, false, true},
        {"too short along for one icon", 20, 300, false, DralTypes::position_bottom, true, 28,
         false, false},
        {"vertical, too short along for one icon", 300, 20, true, DralTypes::position_bottom,
         true, 28, false, false},
        {"vertical, exactly the bar's room across", 300, 56, true, DralTypes::position_left, true,
         28, false, true},
        {"vertical, a pixel less across", 300, 55, true, DralTypes::position_left, true, 28, false,
         false},
    };
    for (const Case& c : cases)
    {
        ContainerLayout::Sizes s = bare(c.width, c.height, c.vertical);
        s.toolbarShown = true;
        s.toolbarSide = c.side;
        s.toolbarExtent = c.extent;
        s.toolbarGivesWay = c.givesWay;
        s.domainRulerVisible = c.ruler;
        s.domainRulerSize = 10;
        EXPECT_EQ(ContainerLayout::marginsOf(s).toolbarShown, c.shown) << c.name;
    }
}

// The views come first: each part shows only where the views keep, across it, at least as
// much room as it takes; the tool bar gives way first, then the tabs, the scroll bar, the
// domain ruler and the range ruler last. Read: rr, sb, domain ruler, tabs.
TEST(ContainerLayoutSizes, PartsGiveWayToTheViews)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool vertical;
        bool tabsOnTop;
        int rr, sb, d, tabs;
    };
    const Case cases[] = {
        {"room for all", 300, 200, false, true, 35, 10, 15, 20},
        // 46 - 10 - 15 - 20 leaves 1: the tabs go, then 21 for the rest.
        {"tabs give way", 300, 46, false, true, 35, 10, 15, 0},
        // 30 - 10 - 15 = 5 without tabs: the scroll bar goes, then 15 for the ruler.
        {"scroll bar gives way", 300, 30, false, true, 35, 0, 15, 0},
        {"domain ruler gives way", 300, 20, false, true, 35, 0, 0, 0},
        {"range ruler gives way along a narrow box", 60, 200, false, true, 0, 10, 15, 20},
        {"tabs on the left count the width", 60, 200, false, false, 0, 10, 15, 0},
        // Turned: the range ruler takes the container's height.
        {"vertical, the range ruler gives way", 300, 46, true, true, 0, 10, 15, 20},
        {"vertical, room", 300, 80, true, true, 35, 10, 15, 20},
    };
    for (const Case& c : cases)
    {
        ContainerLayout::Sizes s = bare(c.width, c.height, c.vertical);
        s.rangeRulerVisible = true;
        s.rangeRulerSize = 35;
        s.scrollbarVisible = true;
        s.scrollbarSize = 10;
        s.domainRulerVisible = true;
        s.domainRulerSize = 15;
        s.tabsShown = true;
        s.tabsOnTop = c.tabsOnTop;
        s.tabsSize = 20;
        const ContainerLayout::Margins m = ContainerLayout::marginsOf(s);
        EXPECT_EQ(m.rr, c.rr) << c.name;
        EXPECT_EQ(m.sb, c.sb) << c.name;
        EXPECT_EQ(m.dTop + m.dBottom, c.d) << c.name;
        EXPECT_EQ(m.tabs, c.tabs) << c.name;
    }
}

struct BandCase
{
    const char* name;
    ContainerLayout::Sizes sizes;
    ContainerLayout::Views views;
    std::vector<ContainerLayout::Band> bands;
};

ContainerLayout::Views viewsOf(DralTypes::layout_type layout, std::vector<bool> group,
                               int superposed, bool tabs, juce::Array<float> shares, int gap)
{
    ContainerLayout::Views v;
    v.layout = layout;
    v.juxtaposedGroup = std::move(group);
    v.superposed = superposed;
    v.hasTabs = tabs;
    v.shares = std::move(shares);
    v.gap = gap;
    return v;
}

// Bands written in the box; the container's rectangles are checked apart.
ContainerLayout::Band band(int view, R box, bool splits)
{
    return {view, box, box, splits};
}

std::vector<BandCase> bandCases()
{
    const auto flat = bare(200, 100, false);
    return {
        {"superposed: the tab area", flat,
         viewsOf(DralTypes::layout_superposed, {false, false}, 0, true, {}, 2),
         {band(-1, R(0, 0, 200, 100), false)}},
        {"superposed without tabs", flat,
         viewsOf(DralTypes::layout_superposed, {false}, 0, false, {}, 2), {}},
        {"juxtaposed: an empty share keeps its place", flat,
         viewsOf(DralTypes::layout_juxtaposed, {false, false, false}, 0, false,
                 {0.5f, 0.0f, 0.3f}, 2),
         {band(0, R(0, 0, 200, 50), true), band(1, R(0, 52, 200, 0), true),
          band(2, R(0, 52, 200, 30), true)}},
        {"mixed juxtaposed: tabs first, then the group", flat,
         viewsOf(DralTypes::layout_mixed_juxtaposed, {false, true, true}, 1, true,
                 {0.25f, 0.25f, 0.5f}, 2),
         {band(-1, R(0, 0, 200, 25), true), band(1, R(0, 27, 200, 25), true),
          band(2, R(0, 54, 200, 50), true)}},
        {"mixed juxtaposed with no group: the tabs fill", flat,
         viewsOf(DralTypes::layout_mixed_juxtaposed, {false, false}, 2, true, {1.0f}, 2),
         {band(-1, R(0, 0, 200, 100), true)}},
        {"mixed juxtaposed without tabs: the group takes the first shares", flat,
         viewsOf(DralTypes::layout_mixed_juxtaposed, {false, true, true}, 1, false,
                 {0.25f, 0.25f, 0.5f}, 0),
         {band(1, R(0, 0, 200, 25), true), band(2, R(0, 25, 200, 25), true)}},
        {"mixed superposed: the group over the tabs", flat,
         viewsOf(DralTypes::layout_mixed_superposed, {false, true, true}, 1, true,
                 {0.4f, 0.6f}, 0),
         {band(-1, R(0, 0, 200, 100), false), band(1, R(0, 0, 200, 40), true),
          band(2, R(0, 40, 200, 60), true)}},
    };
}

TEST(ContainerLayoutSizes, BandsOfEachLayout)
{
    for (const BandCase& c : bandCases())
    {
        const ContainerLayout box(c.sizes);
        const std::vector<ContainerLayout::Band> got = box.bands(c.views);
        ASSERT_EQ(got.size(), c.bands.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].view, c.bands[i].view) << c.name << " band " << i;
            EXPECT_EQ(got[i].box, c.bands[i].box) << c.name << " band " << i;
            EXPECT_EQ(got[i].bounds, c.bands[i].bounds) << c.name << " band " << i;
            EXPECT_EQ(got[i].splits, c.bands[i].splits) << c.name << " band " << i;
        }
    }
}

TEST(ContainerLayoutSizes, VerticalBandsAndSplitBarsTurnAQuarter)
{
    const ContainerLayout flat(bare(200, 100, false));
    const auto flatBands = flat.bands(
        viewsOf(DralTypes::layout_juxtaposed, {false, false}, 0, false, {0.5f, 0.5f}, 2));
    ASSERT_EQ(flatBands.size(), 2u);
    EXPECT_EQ(flat.splitBarBelow(flatBands[0], 2), R(0, 50, 200, 2));

    // 100 x 300 vertical: the box is 300 x 100; (x, y, w, h) lands at (100 - (y + h), x, h, w).
    ContainerLayout::Sizes s = bare(100, 300, true);
    s.rangeRulerVisible = true;
    s.rangeRulerSize = 35;
    const ContainerLayout turned(s);
    const auto bands = turned.bands(
        viewsOf(DralTypes::layout_juxtaposed, {false, false}, 0, false, {0.5f, 0.5f}, 2));
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].box, R(35, 0, 265, 50));
    EXPECT_EQ(bands[0].bounds, R(50, 35, 50, 265));
    EXPECT_EQ(bands[1].bounds, R(-2, 35, 50, 265));
    EXPECT_EQ(turned.splitBarBelow(bands[0], 2), R(48, 35, 2, 265));
    EXPECT_EQ(turned.rangeRuler(), R(0, 0, 100, 35));
}

ContainerLayout::ShareInputs sharesOf(DralTypes::layout_type layout, std::vector<bool> visible,
                                      std::vector<bool> group, int superposed, int splitBars)
{
    ContainerLayout::ShareInputs in;
    in.layout = layout;
    in.viewVisible = visible;
    in.componentVisible = std::move(visible);
    in.juxtaposedGroup = std::move(group);
    in.superposed = superposed;
    in.placeholder = 10.0;
    in.splitBars = splitBars;
    in.gap = 2;
    return in;
}

struct ShareCase
{
    const char* name;
    ContainerLayout::Sizes sizes;
    ContainerLayout::ShareInputs in;
    juce::Array<float> asked;
    ContainerLayout::Shares current, out;
};

std::vector<ShareCase> shareCases()
{
    const auto flat = bare(200, 100, false);
    auto withToolbar = flat;
    withToolbar.toolbarShown = true;
    withToolbar.toolbarSide = DralTypes::position_bottom;
    withToolbar.toolbarExtent = 30;
    auto reserved = sharesOf(DralTypes::layout_juxtaposed, {true, true}, {false, false}, 0, 1);
    reserved.toolbarReserved = true;
    auto tabsOnTop = sharesOf(DralTypes::layout_mixed_superposed, {true, true}, {false, true}, 1, 0);
    tabsOnTop.tabsVisible = true;
    tabsOnTop.tabsSize = 20;
    const auto three = sharesOf(DralTypes::layout_juxtaposed, {true, true, true},
                                {false, false, false}, 0, 2);
    return {
        {"no size yet: the request waits", bare(0, 100, false), three, {1.0f, 2.0f},
         {{0.5f}, {}}, {{0.5f}, {1.0f, 2.0f}}},
        {"equal shares less the split bars", flat, three, {}, {}, {{0.32f, 0.32f, 0.32f}, {}}},
        {"a hidden view keeps a placeholder", flat,
         sharesOf(DralTypes::layout_juxtaposed, {true, false, true}, {false, false, false}, 0, 2),
         {},
         {},
         {{0.43f, 0.1f, 0.43f}, {}}},
        {"current shares stay when none are asked for", flat, three, {}, {{0.2f, 0.3f, 0.5f}, {}},
         {{0.2f, 0.3f, 0.5f}, {}}},
        {"weights, less the toolbar", withToolbar, reserved, {1.0f, 3.0f}, {},
         {{static_cast<float>(1.0 * (68.0 / 100.0) / 4.0),
           static_cast<float>(3.0 * (68.0 / 100.0) / 4.0)},
          {}}},
        {"weights adding to nothing share equally", flat, three, {1.0f, -1.0f, 0.0f}, {},
         {{0.32f, 0.32f, 0.32f}, {}}},
        {"a waiting request is used up", flat, three, {1.0f, 1.0f, 2.0f},
         {{}, {1.0f, 1.0f, 2.0f}}, {{0.24f, 0.24f, 0.48f}, {}}},
        {"mixed juxtaposed: the tabs take the first weight", flat,
         sharesOf(DralTypes::layout_mixed_juxtaposed, {true, true, true}, {false, true, true}, 1,
                  2),
         {2.0f, 1.0f, 1.0f},
         {},
         {{0.48f, 0.24f, 0.24f}, {}}},
        {"mixed superposed: tabs on top take their height", flat, tabsOnTop, {}, {},
         {{0.8f}, {}}},
    };
}

TEST(ContainerLayoutSizes, JuxtaposedShares)
{
    for (const ShareCase& c : shareCases())
    {
        const ContainerLayout box(c.sizes);
        const ContainerLayout::Shares got = box.juxtaposedShares(c.in, c.asked, c.current);
        ASSERT_EQ(got.shares.size(), c.out.shares.size()) << c.name;
        for (int i = 0; i < got.shares.size(); ++i)
            EXPECT_FLOAT_EQ(got.shares[i], c.out.shares[i]) << c.name << " share " << i;
        EXPECT_EQ(got.requested, c.out.requested) << c.name;
    }
}
} // namespace
} // namespace container_layout_sizes_test
