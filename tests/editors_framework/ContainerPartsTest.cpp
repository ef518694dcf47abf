// The parts around a container's views as one value: each setter writes its part, and the
// container lays itself out once for a part that takes room, with its views drawing their
// whole picture at their new size; a part shown already changes nothing.
#include "tests/editors_framework/ContainerFixture.h"

#include <functional>
#include <ostream>

namespace
{

// Counts its layouts.
class CountingContainer : public EditorContainer
{
public:
    using EditorContainer::EditorContainer;
    // Counts the call before handing it to the base class, which still does the real layout, so
    // getters read afterwards see a container arranged as usual.
    void resized() override
    {
        ++layouts;
        EditorContainer::resized();
    }
    int layouts = 0;
};

// One row of the table below. A row with movesLayout true expects exactly one layout and every
// view waiting to redraw; a row with false changes only what is drawn or stored and expects no
// layout.
struct PartCase
{
    // Ends up in the name of the test through PrintTo, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    std::function<void(EditorContainer&)> set;
    // What the container shows of it afterwards.
    std::function<bool(const EditorContainer&)> shown;
    bool movesLayout;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PartCase. Without it the parameter would be printed as raw bytes, which make no valid test name.
void PrintTo(const PartCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each row must ask for something a new container does not show yet, or the expected layout would
// not come. Rows do not build on each other, since each test gets its own container. The rulers
// start hidden, so the rows for their sizes read the stored value rather than a component's
// bounds, and still expect a layout.
const PartCase partCases[] = {
    {"ToolbarRetractable",
     [](EditorContainer& c) { c.setToolbarVisible(DralTypes::toolbar_retractable); },
     [](const EditorContainer& c) { return c.isToolbarRetracted(); }, true},
    {"ToolbarHidden", [](EditorContainer& c) { c.setToolbarVisible(DralTypes::toolbar_invisible); },
     [](const EditorContainer& c) { return c.getToolbar()->getParentComponent() == nullptr; },
     true},
    {"ToolbarRetracted", [](EditorContainer& c) { c.setToolbarRetracted(true); },
     [](const EditorContainer& c) { return c.isToolbarRetracted(); }, true},
    {"ToolbarOnTop", [](EditorContainer& c) { c.setToolbarPosition(DralTypes::position_top); },
     [](const EditorContainer& c) { return c.getToolbar()->getY() == 0; }, true},
    {"ToolbarSize", [](EditorContainer& c) { c.setToolbarSize(20); },
     [](const EditorContainer& c) { return c.getToolbar()->getHeight() == 20; }, true},
    {"RangeRuler", [](EditorContainer& c) { c.setRangeRulerVisible(true); },
     [](const EditorContainer& c) { return c.getRangeRuler()->getParentComponent() == &c; }, true},
    {"RangeRulerSize", [](EditorContainer& c) { c.setRangeRulerSize(40); },
     [](const EditorContainer& c) { return c.getParts().rangeRulerSize == 40; }, true},
    {"RangeRulerGrid", [](EditorContainer& c) { c.setRangeRulerGridVisible(true); },
     [](const EditorContainer& c) { return c.getParts().rangeRulerGridVisible; }, false},
    {"DomainRuler", [](EditorContainer& c) { c.setDomainRulerVisible(true); },
     [](const EditorContainer& c)
     {
         // Being a child makes the ruler visible; being a listener lets it hear of the container's
         // changes. Both have to hold.
         return c.getDomainRuler()->getParentComponent() == &c &&
                c.getContainerListeners().contains(c.getDomainRuler());
     },
     true},
    {"DomainRulerBelow", [](EditorContainer& c) { c.setDomainRulerPosition(false); },
     [](const EditorContainer& c) { return !c.getParts().domainRulerOnTop; }, true},
    {"DomainRulerSize", [](EditorContainer& c) { c.setDomainRulerSize(20); },
     [](const EditorContainer& c) { return c.getDomainRulerSize() == 20; }, true},
    {"DomainRulerGrid", [](EditorContainer& c) { c.setDomainRulerGridVisible(true); },
     [](const EditorContainer& c) { return c.getParts().domainRulerGridVisible; }, false},
    {"DomainRulerUnit",
     [](EditorContainer& c) { c.setDomainRulerTimeUnit(DralTypes::time_seconds); },
     [](const EditorContainer& c)
     { return c.getParts().domainRulerTimeUnit == DralTypes::time_seconds; },
     false},
    {"ScrollbarHidden", [](EditorContainer& c) { c.setDomainScrollbarVisible(false); },
     [](const EditorContainer& c)
     { return c.getDomainScrollbar()->getParentComponent() == nullptr; },
     true},
    {"ScrollbarSize", [](EditorContainer& c) { c.setDomainScrollbarSize(14); },
     [](const EditorContainer& c) { return c.getDomainScrollbar()->getHeight() == 14; }, true},
    {"TabsHidden", [](EditorContainer& c) { c.setTabsVisible(false); },
     [](const EditorContainer& c) { return c.getTabbedContainer()->getTabBarDepth() == 0; }, true},
    {"TabsSize", [](EditorContainer& c) { c.setTabsSize(25); },
     [](const EditorContainer& c) { return c.getTabbedContainer()->getTabBarDepth() == 25; }, true},
    {"TabsSide", [](EditorContainer& c) { c.setTabsPosition(false); },
     [](const EditorContainer& c) { return !c.getTabsPosition(); }, true},
    {"Vertical", [](EditorContainer& c) { c.setOrientation(DralTypes::orientation_vertical); },
     [](const EditorContainer& c)
     { return c.getParts().orientation == DralTypes::orientation_vertical; },
     true},
};

class PartCase_ : public ContainerFixture, public ::testing::WithParamInterface<PartCase>
{
protected:
    // Does not run the base SetUp: it puts a counting container in place instead. Settling comes
    // last, because sizing the container and adding views may lay it out and ask for redraws.
    void SetUp() override
    {
        counting = new CountingContainer(&listener);
        container.reset(counting);
        container->setSize(300, 200);
        container->createMultiEditor(makeViews(2));
        settle();
    }

    // Nothing asked of the views since, no layout counted.
    void settle()
    {
        for (DralEditor* view : container->getEditors())
            view->setRedrawPending(false);
        counting->layouts = 0;
    }

    // False as soon as one view has no redraw pending; with no views at all it would be true, so
    // the fixture adds two.
    bool everyViewDrawsAnew() const
    {
        for (DralEditor* view : container->getEditors())
            if (!view->isRedrawPending())
                return false;
        return true;
    }

    // Points at the object that container owns, typed so that the count can be read. It dangles
    // once container is reset to another one.
    CountingContainer* counting = nullptr;
};

} // namespace

TEST_P(PartCase_, ShownWithOneLayoutWhenItTakesRoom)
{
    const PartCase& c = GetParam();
    c.set(*container);
    EXPECT_TRUE(c.shown(*container));
    // The count is read straight after the setter, so the layout has to happen within the call.
    // ToolbarSize must give 1, RangeRulerGrid 0.
    EXPECT_EQ(counting->layouts, c.movesLayout ? 1 : 0);
    // Laid out for good: the views draw at their new size, not their old pictures stretched.
    EXPECT_EQ(everyViewDrawsAnew(), c.movesLayout);
}

TEST_P(PartCase_, ShownAgainChangesNothing)
{
    const PartCase& c = GetParam();
    c.set(*container);
    // Forgets the layout and redraws of the first call, so that what is counted below comes from
    // the second call alone.
    settle();
    c.set(*container);
    EXPECT_TRUE(c.shown(*container));
    // Zero here for parts that take room too: the setter has to compare with the present value
    // before laying out.
    EXPECT_EQ(counting->layouts, 0);
    EXPECT_FALSE(everyViewDrawsAnew());
}

INSTANTIATE_TEST_SUITE_P(Parts, PartCase_, ::testing::ValuesIn(partCases),
                         ::testing::PrintToStringParamName());

// A value of several parts is shown with one layout; a new container shows the defaults.
TEST_F(ContainerFixture, ContainerPartsShownWholeWithOneLayout)
{
    auto* counting = new CountingContainer(&listener);
    container.reset(counting);
    EXPECT_TRUE(container->getParts() == ContainerParts::defaults());
    container->setSize(300, 200);
    container->createMultiEditor(makeViews(2));
    counting->layouts = 0;
    // A copy: the edits below reach the container only through showParts. Set one by one, these
    // five parts would cost five layouts, as each has a row with movesLayout true above.
    ContainerParts p = container->getParts();
    p.rangeRulerVisible = true;
    p.domainRulerVisible = true;
    p.domainScrollbarVisible = false;
    p.tabsVisible = false;
    p.toolbarVisibility = DralTypes::toolbar_retractable;
    container->showParts(p);
    EXPECT_EQ(counting->layouts, 1);
    EXPECT_TRUE(container->getParts() != ContainerParts::defaults());
    // The bounds checked next fill the 300 by 200 container: 35 + 265 = 300 across and 15 + 180 +
    // 5 = 200 down, so the hidden scroll bar and tabs keep no room.
    EXPECT_TRUE(container->isToolbarRetracted()) << "a tool bar set retractable starts collapsed";
    // The views' area: beside the range ruler, under the domain ruler, above the 5-pixel
    // handle.
    EXPECT_EQ(container->getTabbedContainer()->getBounds(), juce::Rectangle<int>(35, 15, 265, 180));
}
