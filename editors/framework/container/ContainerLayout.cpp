#include "editors/framework/container/ContainerLayout.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

ContainerLayout::ContainerLayout(const Sizes& sizes) : ContainerLayout(sizes, marginsOf(sizes)) {}

ContainerLayout::ContainerLayout(const Sizes& sizes, const Margins& margins)
    : s(sizes), m(margins), iw(std::max(0, sizes.width - sizes.padding.getLeftAndRight())),
      ih(std::max(0, sizes.height - sizes.padding.getTopAndBottom())), bw(sizes.vertical ? ih : iw),
      bh(sizes.vertical ? iw : ih)
{
    left = m.rr + m.Tb(2) + m.I(2);
    right = m.Tb(3) + m.I(3);
    bottom = m.Tb(1) + m.I(1);
    top = m.Tb(0) + m.I(0);
    cx = left;
    cy = top + m.dTop;
    cw = bw - left - right;
    ch = bh - cy - bottom - m.sb - m.dBottom;
}

bool ContainerLayout::Margins::operator==(const Margins& o) const
{
    auto fields = [](const Margins& a)
    {
        return std::tie(a.T, a.toolbarShown, a.chooserShown, a.rr, a.sb, a.dTop, a.dBottom, a.tabs,
                        a.tabsOnTop, a.toolbarSide, a.chooserSide, a.chooserSize);
    };
    return fields(*this) == fields(o);
}

namespace
{
using Sizes = ContainerLayout::Sizes;
using Margins = ContainerLayout::Margins;

bool takesHeight(DralTypes::position_type p)
{
    return p == DralTypes::position_top || p == DralTypes::position_bottom;
}

// A container of a column while its parts give way: what it shows, and its views' room.
struct Giving
{
    const Sizes* s;
    juce::Rectangle<int> bounds;
    Margins m;
    // The horizontal box inside the padding.
    int bw, bh;

    Giving(const Sizes& sizes, juce::Rectangle<int> where) : s(&sizes), bounds(where), m()
    {
        m.T = sizes.toolbarExtent;
        m.toolbarShown = sizes.toolbarShown;
        m.chooserShown = sizes.chooserShown;
        m.rr = sizes.rangeRulerVisible ? sizes.rangeRulerSize : 0;
        m.sb = sizes.scrollbarVisible ? sizes.scrollbarSize : 0;
        m.dTop = sizes.domainRulerVisible && sizes.domainRulerOnTop ? sizes.domainRulerSize : 0;
        m.dBottom = sizes.domainRulerVisible && !sizes.domainRulerOnTop ? sizes.domainRulerSize : 0;
        m.tabs = sizes.tabsShown ? std::max(0, sizes.tabsSize) : 0;
        m.tabsOnTop = sizes.tabsOnTop;
        m.toolbarSide = sizes.toolbarSide;
        m.chooserSide = sizes.chooserSide;
        m.chooserSize = sizes.chooserSize;
        const int iw = std::max(0, sizes.width - sizes.padding.getLeftAndRight());
        const int ih = std::max(0, sizes.height - sizes.padding.getTopAndBottom());
        bw = sizes.vertical ? ih : iw;
        bh = sizes.vertical ? iw : ih;
    }

    // The views' room down the box (across the top and bottom strips) and along its width
    // (across the side strips), for what shows.
    int down() const
    {
        return bh - m.Tb(0) - m.Tb(1) - m.I(0) - m.I(1) - m.dTop - m.dBottom - m.sb -
               (m.tabsOnTop ? m.tabs : 0);
    }
    int along() const
    {
        return bw - m.Tb(2) - m.Tb(3) - m.I(2) - m.I(3) - m.rr - (m.tabsOnTop ? 0 : m.tabs);
    }
    int ownRoom(bool acrossHeight) const { return acrossHeight ? down() : along(); }
    // A part that takes the box's height in a vertical container, or its width in a
    // horizontal one, stands beside the views across the column.
    bool acrossColumn(bool acrossHeight) const { return acrossHeight == s->vertical; }
    // The length an open tool bar has for its icons.
    int barLength() const
    {
        return takesHeight(m.toolbarSide) ? bw - m.rr - m.I(2) - m.I(3) : bh - m.I(0) - m.I(1);
    }
    // Where its views' left and right edges stand in the parent.
    std::pair<int, int> edges() const
    {
        const juce::BorderSize<int> in = ContainerLayout(*s, m).contentInsets();
        return {bounds.getX() + s->padding.getLeft() + in.getLeft(),
                bounds.getRight() - s->padding.getRight() - in.getRight()};
    }
};

// A container side a part beside the views stands on: left or right in the parent.
enum class Side
{
    across,
    left,
    right
};

class Column
{
public:
    explicit Column(const std::vector<ContainerLayout::ColumnSizes>& members)
    {
        g.reserve(members.size());
        for (const ContainerLayout::ColumnSizes& c : members)
            g.emplace_back(c.sizes, c.bounds);
    }

    // The views come first: a part shows only where its view keeps, across it, at least as
    // much room as it takes. One kind of part after the other gives way, in every member in
    // turn: the tool bar, the tabs, the index chooser, the scroll bar, the domain ruler and
    // the range ruler last. A part beside the views of the column also asks of them the room
    // of every such part that gives way after it, so that widening the column never narrows
    // its views: the parts beside them come in in the order they give way in reverse, each
    // where the views keep, with it, what they kept before it.
    void giveWay()
    {
        std::vector<Slot> slots;
        for (std::size_t i = 0; i < g.size(); ++i)
            slots.push_back(toolbarSlot(i));
        for (std::size_t i = 0; i < g.size(); ++i)
            slots.push_back(tabsSlot(i));
        for (std::size_t i = 0; i < g.size(); ++i)
            slots.push_back(chooserSlot(i));
        for (std::size_t i = 0; i < g.size(); ++i)
            slots.push_back(scrollbarSlot(i));
        for (std::size_t i = 0; i < g.size(); ++i)
            slots.push_back(domainRulerSlot(i));
        for (std::size_t i = 0; i < g.size(); ++i)
            slots.push_back(rangeRulerSlot(i));
        // What each part beside the views asks: its size, or that of a part beside them that
        // gives way after it, the larger.
        int later = 0;
        for (auto s = slots.rbegin(); s != slots.rend(); ++s)
            if (s->beside && s->shown() && !g[s->member].bounds.isEmpty())
            {
                later = std::max(later, s->size);
                s->asks = later;
            }
        for (Slot& s : slots)
        {
            if (!s.shown())
                continue;
            const Giving& x = g[s.member];
            const int room = this->room(s.member, s.acrossHeight);
            const int asks = s.beside && !x.bounds.isEmpty() ? s.asks : s.size;
            if (room < asks)
            {
                s.hide();
                // Widening brings it in: its room is kept for it.
                if (s.beside && !x.bounds.isEmpty())
                    next = s;
            }
            else if (s.alsoGivesWay && s.alsoGivesWay())
                s.hide();
        }
    }

    // The room the views keep past what the next part beside them to come in asks: left
    // blank on its side until it comes in whole, so that the views never narrow.
    struct Blank
    {
        int pixels = 0;
        bool left = false;
    };
    Blank blank() const
    {
        if (!next.hide)
            return {};
        const int shared = sharedWidth();
        return {std::max(0, shared - next.asks), next.side == Side::left};
    }

    const std::vector<Giving>& members() const { return g; }

private:
    // A part of a member that may give way.
    struct Slot
    {
        std::size_t member = 0;
        int size = 0;
        // Across the box's height (else its width), as the member's room is measured.
        bool acrossHeight = false;
        // Beside the views of the column, on that side of its member.
        bool beside = false;
        Side side = Side::across;
        int asks = 0;
        std::function<bool()> shown;
        std::function<void()> hide;
        std::function<bool()> alsoGivesWay;
    };

    // A box side's place in the member: a vertical container's box top stands on its right,
    // its box bottom on its left; a horizontal one's box sides are its own.
    Side sideOf(std::size_t i, DralTypes::position_type p) const
    {
        if (g[i].s->vertical)
            return p == DralTypes::position_top      ? Side::right
                   : p == DralTypes::position_bottom ? Side::left
                                                     : Side::across;
        return p == DralTypes::position_left    ? Side::left
               : p == DralTypes::position_right ? Side::right
                                                : Side::across;
    }

    Slot slot(std::size_t i, int size, bool acrossHeight, DralTypes::position_type side) const
    {
        Slot s;
        s.member = i;
        s.size = size;
        s.acrossHeight = acrossHeight;
        s.beside = g[i].acrossColumn(acrossHeight);
        s.side = s.beside ? sideOf(i, side) : Side::across;
        return s;
    }

    Slot toolbarSlot(std::size_t i)
    {
        Giving& x = g[i];
        Margins& m = x.m;
        Slot s = slot(i, m.T, takesHeight(m.toolbarSide), m.toolbarSide);
        s.shown = [&x] { return x.m.toolbarShown && x.s->toolbarGivesWay; };
        s.hide = [&x] { x.m.toolbarShown = false; };
        // An open tool bar gives way too where it cannot show one whole icon along its length.
        s.alsoGivesWay = [&x] { return x.barLength() < x.m.T; };
        return s;
    }

    Slot tabsSlot(std::size_t i)
    {
        Giving& x = g[i];
        Slot s = slot(i, x.m.tabs, x.m.tabsOnTop,
                      x.m.tabsOnTop ? DralTypes::position_top : DralTypes::position_left);
        s.shown = [&x] { return x.m.tabs > 0; };
        s.hide = [&x] { x.m.tabs = 0; };
        return s;
    }

    Slot chooserSlot(std::size_t i)
    {
        Giving& x = g[i];
        Slot s = slot(i, x.m.chooserSize, takesHeight(x.m.chooserSide), x.m.chooserSide);
        s.shown = [&x]
        { return x.m.chooserShown && x.m.chooserSide <= DralTypes::position_right; };
        s.hide = [&x] { x.m.chooserShown = false; };
        return s;
    }

    Slot scrollbarSlot(std::size_t i)
    {
        Giving& x = g[i];
        Slot s = slot(i, x.m.sb, true, DralTypes::position_bottom);
        s.shown = [&x] { return x.m.sb > 0; };
        s.hide = [&x] { x.m.sb = 0; };
        return s;
    }

    Slot domainRulerSlot(std::size_t i)
    {
        Giving& x = g[i];
        Slot s = slot(i, x.m.dTop + x.m.dBottom, true,
                      x.m.dTop > 0 ? DralTypes::position_top : DralTypes::position_bottom);
        s.shown = [&x] { return x.m.dTop + x.m.dBottom > 0; };
        s.hide = [&x] { x.m.dTop = x.m.dBottom = 0; };
        return s;
    }

    Slot rangeRulerSlot(std::size_t i)
    {
        Giving& x = g[i];
        Slot s = slot(i, x.m.rr, false, DralTypes::position_left);
        s.shown = [&x] { return x.m.rr > 0; };
        s.hide = [&x] { x.m.rr = 0; };
        return s;
    }

    // The width the views of the members with bounds share.
    int sharedWidth() const
    {
        int left = std::numeric_limits<int>::min(), right = std::numeric_limits<int>::max();
        for (const Giving& other : g)
        {
            if (other.bounds.isEmpty())
                continue;
            const auto [l, r] = other.edges();
            left = std::max(left, l);
            right = std::min(right, r);
        }
        return right - left;
    }

    // Across a part beside the views, the width the views of the column share; across the
    // others, the member's own room.
    int room(std::size_t i, bool acrossHeight) const
    {
        const Giving& x = g[i];
        if (!x.acrossColumn(acrossHeight) || x.bounds.isEmpty())
            return x.ownRoom(acrossHeight);
        return sharedWidth();
    }

    std::vector<Giving> g;
    // The last part beside the views to give way: the next to come in.
    Slot next;
};
} // namespace

ContainerLayout::Margins ContainerLayout::marginsOf(const Sizes& sizes)
{
    return column({{sizes, {0, 0, sizes.width, sizes.height}}}).front().margins;
}

std::vector<ContainerLayout::Place>
ContainerLayout::column(const std::vector<ColumnSizes>& members)
{
    Column c(members);
    c.giveWay();
    std::vector<ColumnMember> edges;
    for (const Giving& x : c.members())
        edges.push_back({x.bounds, ContainerLayout(*x.s, x.m).contentInsets()});
    std::vector<juce::BorderSize<int>> paddings = columnPaddings(edges);
    const Column::Blank blank = c.blank();
    for (std::size_t i = 0; i < paddings.size() && blank.pixels > 0; ++i)
    {
        if (edges[i].bounds.isEmpty())
            continue;
        juce::BorderSize<int>& p = paddings[i];
        if (blank.left)
            p.setLeft(p.getLeft() + blank.pixels);
        else
            p.setRight(p.getRight() + blank.pixels);
    }
    std::vector<Place> out;
    for (std::size_t i = 0; i < c.members().size(); ++i)
        out.push_back({c.members()[i].m, paddings[i]});
    return out;
}

// (x, y, w, h) of the W' = H, H' = W box lands at (W - (y + h), x, h, w), W inside the
// padding.
juce::Rectangle<int> ContainerLayout::toContainer(int x, int y, int w, int h) const
{
    const juce::Point<int> origin(s.padding.getLeft(), s.padding.getTop());
    if (!s.vertical)
        return juce::Rectangle<int>(x, y, w, h) + origin;
    return juce::Rectangle<int>(iw - (y + h), x, h, w) + origin;
}

juce::Rectangle<int> ContainerLayout::chooser() const
{
    const int size = s.chooserSize;
    switch (s.chooserSide)
    {
    case DralTypes::position_top:
        return toContainer(0, 0, bw, size);
    case DralTypes::position_bottom:
        return toContainer(0, bh - size, bw, size);
    case DralTypes::position_left:
        return toContainer(0, 0, size, bh);
    case DralTypes::position_right:
        return toContainer(bw - size, 0, size, bh);
    default:
        return {};
    }
}

juce::Rectangle<int> ContainerLayout::buffersSummary() const
{
    return toContainer(m.I(2), m.I(0), bw - m.I(2) - m.I(3), bh - m.I(0) - m.I(1));
}

juce::Rectangle<int> ContainerLayout::buffersInfo() const
{
    return toContainer(m.I(2), m.I(0), bw - m.I(2) - m.I(3),
                       bh - m.I(0) - m.I(1) - (s.vertical ? 0 : 1));
}

juce::Rectangle<int> ContainerLayout::toolbar() const
{
    switch (s.toolbarSide)
    {
    case DralTypes::position_top:
        return toContainer(m.rr + m.I(2), m.I(0), bw - m.rr - m.I(2) - m.I(3), m.T);
    case DralTypes::position_bottom:
        return toContainer(m.rr + m.I(2), bh - m.T - m.I(1), bw - m.rr - m.I(2) - m.I(3), m.T);
    case DralTypes::position_left:
        return toContainer(m.I(2), m.I(0), m.T, bh - m.I(0) - m.I(1));
    case DralTypes::position_right:
    default:
        return toContainer(bw - m.T - m.I(3), m.I(0), m.T, bh - m.I(0) - m.I(1));
    }
}

juce::Rectangle<int> ContainerLayout::rangeRuler() const
{
    return toContainer(m.Tb(2) + m.I(2), m.I(0), s.rangeRulerSize, bh - m.I(0) - m.I(1));
}

juce::Rectangle<int> ContainerLayout::domainScrollbar() const
{
    return toContainer(left, bh - bottom - s.scrollbarSize, cw, s.scrollbarSize);
}

juce::Rectangle<int> ContainerLayout::domainRuler() const
{
    if (s.domainRulerOnTop)
        return toContainer(left, top, cw, s.domainRulerSize);
    return toContainer(left, bh - bottom - m.sb - s.domainRulerSize, cw, s.domainRulerSize);
}

juce::Rectangle<int> ContainerLayout::views() const
{
    return toContainer(cx, cy, cw, ch);
}

juce::BorderSize<int> ContainerLayout::turned(int boxTop, int boxLeft, int boxBottom,
                                              int boxRight) const
{
    if (!s.vertical)
        return {boxTop, boxLeft, boxBottom, boxRight};
    // Turned: the box's bottom comes to the left, its top to the right.
    return {boxLeft, boxBottom, boxRight, boxTop};
}

juce::BorderSize<int> ContainerLayout::viewInsets() const
{
    // In the box: cx from the left, cy from the top, the rest to the right and the bottom.
    return turned(cy, cx, bh - cy - ch, bw - cx - cw);
}

juce::BorderSize<int> ContainerLayout::contentInsets() const
{
    // The tab bar stands on the box's top, else on its left.
    return turned(cy + (m.tabsOnTop ? m.tabs : 0), cx + (m.tabsOnTop ? 0 : m.tabs), bh - cy - ch,
                  bw - cx - cw);
}

std::vector<juce::BorderSize<int>>
ContainerLayout::columnPaddings(const std::vector<ColumnMember>& members)
{
    std::vector<juce::BorderSize<int>> out(members.size());
    bool any = false;
    int left = 0, right = 0;
    for (const ColumnMember& c : members)
    {
        if (c.bounds.isEmpty())
            continue;
        const int l = c.bounds.getX() + c.insets.getLeft();
        const int r = c.bounds.getRight() - c.insets.getRight();
        left = any ? std::max(left, l) : l;
        right = any ? std::min(right, r) : r;
        any = true;
    }
    // Views that could not share any width keep their own edges.
    if (!any || right <= left)
        return out;
    for (size_t i = 0; i < members.size(); ++i)
    {
        const ColumnMember& c = members[i];
        if (c.bounds.isEmpty())
            continue;
        out[i].setLeft(left - (c.bounds.getX() + c.insets.getLeft()));
        out[i].setRight(c.bounds.getRight() - c.insets.getRight() - right);
    }
    return out;
}

std::vector<ContainerLayout::Band> ContainerLayout::bands(const Views& v) const
{
    std::vector<Band> out;
    const int n = static_cast<int>(v.juxtaposedGroup.size());
    auto f = [&v](int k)
    { return k >= 0 && k < v.shares.size() ? double(v.shares[k]) : 0.0; };
    auto add = [&](int view, int x, int y, int w, int h, bool splits)
    { out.push_back({view, toContainer(x, y, w, h), {x, y, w, h}, splits}); };
    // The juxtaposed group's views in bands k (from y down) up to the limit.
    auto stackJuxtaposed = [&](int k, double y, int limit)
    {
        for (int i = 0; i < n; ++i)
        {
            if (!v.juxtaposedGroup[static_cast<size_t>(i)] || k >= limit)
                continue;
            const int band = static_cast<int>(f(k) * bh);
            add(i, cx, static_cast<int>(y), cw, band, true);
            y += band + v.gap;
            ++k;
        }
    };

    switch (v.layout)
    {
    case DralTypes::layout_superposed:
        if (v.hasTabs)
            add(-1, cx, cy, cw, ch, false);
        break;
    case DralTypes::layout_juxtaposed:
    {
        double y = cy;
        for (int i = 0; i < n; ++i)
        {
            const double band = f(i) * bh;
            add(i, cx, static_cast<int>(y), cw, static_cast<int>(band), true);
            if (band > 0.0)
                y += band + v.gap;
        }
        break;
    }
    case DralTypes::layout_mixed_juxtaposed:
    {
        const int j = n - v.superposed;
        int k = 0;
        double y = cy;
        if (j == 0)
        {
            if (v.hasTabs)
                add(-1, cx, cy, cw, ch, true);
        }
        else if (v.superposed > 0 && v.hasTabs)
        {
            add(-1, cx, cy, cw, static_cast<int>(f(0) * bh), true);
            y = cy + f(0) * bh + v.gap;
            k = 1;
        }
        stackJuxtaposed(k, y, j + (v.superposed > 0 ? 1 : 0));
        break;
    }
    case DralTypes::layout_mixed_superposed:
        if (v.hasTabs)
            add(-1, cx, cy, cw, ch, false);
        stackJuxtaposed(0, 0.0, n - v.superposed);
        break;
    default:
        break;
    }
    return out;
}

juce::Rectangle<int> ContainerLayout::splitBarBelow(const Band& band, int gap) const
{
    return toContainer(cx, band.box.getBottom(), cw, gap);
}

ContainerLayout::Shares ContainerLayout::juxtaposedShares(const ShareInputs& in,
                                                         const juce::Array<float>& sizes,
                                                         Shares current) const
{
    const bool mixed = in.layout == DralTypes::layout_mixed_juxtaposed ||
                       in.layout == DralTypes::layout_mixed_superposed;
    const int n = static_cast<int>(in.viewVisible.size());
    const int superposed = in.superposed;
    auto visible = [&in](int i) { return static_cast<bool>(in.viewVisible[static_cast<size_t>(i)]); };
    auto grouped = [&in](int i)
    { return static_cast<bool>(in.juxtaposedGroup[static_cast<size_t>(i)]); };
    int visibleViews = 0, visibleGrouped = 0;
    for (int i = 0; i < n; ++i)
    {
        if (visible(i))
            ++visibleViews;
        if (grouped(i) && in.componentVisible[static_cast<size_t>(i)])
            ++visibleGrouped;
    }

    const int hidden = !mixed ? n - visibleViews : n - superposed - visibleGrouped;

    Shares out = std::move(current);
    if (iw < 1 || ih < 1)
    {
        out.requested = sizes;
        return out;
    }

    const double length = s.vertical ? iw : ih;
    const double placeholder = in.placeholder;
    double available = length - in.gap * static_cast<double>(in.splitBars) - hidden * placeholder;
    if (in.toolbarReserved && (s.toolbarSide == DralTypes::position_top ||
                               s.toolbarSide == DralTypes::position_bottom))
        available -= s.toolbarExtent;
    // The parts that show: those that gave way take nothing.
    if (m.chooserShown &&
        (s.chooserSide == DralTypes::position_top || s.chooserSide == DralTypes::position_bottom))
        available -= s.chooserSize;
    available -= m.dTop + m.dBottom + m.sb;

    const double p = placeholder / length;
    const double tabsInset =
        in.layout == DralTypes::layout_mixed_superposed && in.tabsVisible && in.tabsOnTop
            ? in.tabsSize
            : 0;
    const bool tabMember = in.layout == DralTypes::layout_mixed_juxtaposed && superposed > 0;

    auto equalShares = [&]
    {
        out.shares.clear();
        if (!mixed)
        {
            const double share = visibleViews > 0 ? (available / visibleViews) / length : 0.0;
            for (int i = 0; i < n; ++i)
                out.shares.add(static_cast<float>(visible(i) ? share : p));
            return;
        }
        const int members = visibleGrouped + (tabMember ? 1 : 0);
        const double share = members > 0 ? ((available - tabsInset) / members) / length : 0.0;
        if (tabMember)
            out.shares.add(static_cast<float>(share));
        for (int i = 0; i < n; ++i)
            if (grouped(i))
                out.shares.add(static_cast<float>(visible(i) ? share : p));
    };

    const int given = sizes.size();
    const bool fromRequest = !out.requested.isEmpty();
    bool proportional = false;
    if (!mixed && given >= n)
        proportional = true;
    else if (mixed && given > 0)
        proportional = true;
    else if (fromRequest)
        proportional = true;
    else if (!out.shares.isEmpty())
        return out;

    if (!proportional)
    {
        equalShares();
        return out;
    }

    const juce::Array<float> weights = fromRequest ? out.requested : sizes;
    if (fromRequest)
        out.requested.clear();
    auto weight = [&weights](int i) { return i < weights.size() ? double(weights[i]) : 0.0; };

    if (!mixed)
    {
        double total = 0.0;
        for (int i = 0; i < n; ++i)
            if (visible(i) && i < given)
                total += static_cast<double>(sizes[i]);
        // Weights that add up to nothing give no proportion: share equally instead.
        if (!(total > 0.0) && !(total < 0.0))
        {
            equalShares();
            return out;
        }
        out.shares.clear();
        for (int j = 0; j < n; ++j)
            out.shares.add(
                static_cast<float>(visible(j) ? weight(j) * (available / length) / total : p));
        return out;
    }

    const int members = (n - superposed) + (tabMember ? 1 : 0);
    const double fraction = (available - tabsInset) / length;
    const bool allTake = fromRequest || given >= members;
    const double tabWeight = tabMember ? weight(0) : 0.0;
    int next = tabMember ? 1 : 0;

    // Weight taken by each juxtaposed view, in view order (taken flag, weight).
    std::vector<std::pair<bool, double>> taken;
    double total = tabWeight;
    int takenCount = tabMember ? 1 : 0;
    for (int i = 0; i < n; ++i)
    {
        if (!grouped(i))
            continue;
        std::pair<bool, double> entry{false, 0.0};
        if (allTake ? takenCount < members : visible(i) && next < weights.size())
        {
            entry = {true, weight(next++)};
            ++takenCount;
            if (visible(i))
                total += entry.second;
        }
        taken.push_back(entry);
    }
    if (!(total > 0.0) && !(total < 0.0))
    {
        equalShares();
        return out;
    }

    out.shares.clear();
    if (tabMember)
        out.shares.add(static_cast<float>(tabWeight * fraction / total));
    int entries = tabMember ? 1 : 0;
    size_t k = 0;
    for (int i = 0; i < n; ++i)
    {
        if (!grouped(i))
            continue;
        if (allTake && entries >= members)
            break;
        const auto& entry = taken[k++];
        const bool sized = visible(i) && entry.first;
        out.shares.add(static_cast<float>(sized ? entry.second * fraction / total : p));
        ++entries;
    }
    return out;
}
