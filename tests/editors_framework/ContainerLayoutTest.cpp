/*
 * Checks how an editor container places its parts and keeps its view list, tabs, split bars and
 * foremost index in step while views are added, replaced, removed or laid out anew. The fixtures
 * start from the container, listener, data and owner that ContainerFixture supplies; tests drive
 * the container through its public calls and then read back bounds, names, parents or the
 * listener's log. Expected pixels follow from the default sizes checked in the first test: 10 for
 * the scroll bar, 35 and 15 for the rulers, 20 for tabs, 30 for the toolbar and 2 for a split bar.
 * The last part covers how a record name leads to a factory and what is reported when it leads to
 * none.
 */
#include "editors/framework/widgets/EditorRangeRuler.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "tests/editors_framework/ContainerFixture.h"

namespace container_layout_test
{
namespace
{
using Layout = DralTypes::layout_type;

// Adds nothing to ContainerFixture; GoogleTest takes the suite name from the fixture type, so
// these tests get a name of their own.
class ContainerLayout : public ContainerFixture
{
};

TEST_F(ContainerLayout, NewContainerHasDefaultWidgetsAndSizes)
{
    // The sizes below are the basis of the pixel arithmetic in later tests, so changing a default
    // means recomputing those rectangles as well.
    EXPECT_FALSE(container->hasEditors());
    EXPECT_EQ(container->getDomainScrollbarSize(), 10);
    EXPECT_EQ(container->getRangeRulerSize(), 35);
    EXPECT_EQ(container->getDomainRulerSize(), 15);
    EXPECT_EQ(container->getTabsSize(), 20);
    EXPECT_EQ(container->getToolbarSize(), 30);
    EXPECT_EQ(container->getSplitSize(), 2);
    EXPECT_DOUBLE_EQ(container->getToolInterval(), 200.0);
    EXPECT_EQ(container->getCurrentToolName(), DralTypes::tool_edit);
    // The current tool is itself the listener that receives the mouse events, so both getters must
    // give the same object.
    EXPECT_EQ(container->getCurrentToolListener(), container->getCurrentTool());
    EXPECT_EQ(container->getCurrentTool()->getName(), "edit");

    // Shown: scroll bar and toolbar; hidden: both rulers.
    ASSERT_NE(container->getDomainScrollbar(), nullptr);
    EXPECT_EQ(container->getDomainScrollbar()->getParentComponent(), container.get());
    ASSERT_NE(container->getToolbar(), nullptr);
    EXPECT_EQ(container->getToolbar()->getParentComponent(), container.get());
    EXPECT_EQ(container->getRangeRuler()->getParentComponent(), nullptr);
    EXPECT_EQ(container->getDomainRuler()->getParentComponent(), nullptr);
    EXPECT_FALSE(container->isIndexChooserVisible());
    // Being hidden and being a listener are separate matters: the range ruler is registered from
    // the start although it has no parent yet, while the domain ruler is not.
    EXPECT_FALSE(container->getContainerListeners().contains(container->getDomainRuler()));
    EXPECT_TRUE(container->getContainerListeners().contains(container->getRangeRuler()));

    // With no views there is nothing to measure, so the domain is the empty span 0 to 0, while the
    // range maximum and the zoom start at 1. The cursor time of -1 lies outside that domain.
    EXPECT_DOUBLE_EQ(container->getRangeMax(), 1.0);
    EXPECT_DOUBLE_EQ(container->getDomainMin(), 0.0);
    EXPECT_DOUBLE_EQ(container->getDomainMax(), 0.0);
    EXPECT_DOUBLE_EQ(container->getZoom(), 1.0);
    EXPECT_DOUBLE_EQ(container->getCursorTime(), -1.0);
    EXPECT_EQ(container->getCursorColorDark(), juce::Colours::red.darker(0.6f));
}

TEST_F(ContainerLayout, SetToolSwapsTheMouseListenerOfEveryView)
{
    container->createMultiEditor(makeViews(2));
    ProbeContainerListener probe;
    juce::StringArray log;
    probe.attach(*container, log);

    // Edit is already the current tool, so choosing it again must notify nobody.
    container->setTool(DralTypes::tool_edit);
    EXPECT_TRUE(log.isEmpty());

    container->setTool(DralTypes::tool_draw);
    // One entry although the container holds two views: the probe hears of a change of tool once,
    // not once per view.
    EXPECT_EQ(log.size(), 1);
    EXPECT_EQ(container->getCurrentTool()->getName(), "draw");

    // A number cast to the enum without a named tool for it must still leave a usable tool, and
    // the container settles on edit.
    container->setTool(static_cast<DralTypes::tool_name>(7));
    EXPECT_EQ(container->getCurrentTool()->getName(), "edit");
}

// The widgets of a 300 x 200 container with range ruler, domain ruler on top and scroll bar.
TEST_F(ContainerLayout, PartsAreLaidOutInBothOrientations)
{
    struct Case
    {
        DralTypes::orientation_type orientation;
        juce::Rectangle<int> tabs, domainRuler, scrollbar, rangeRuler;
    };
    // Horizontal: the range ruler takes 35 pixels on the left, so the rest starts at x 35 and is
    // 265 wide, and the tabs get 200 - 15 - 10 = 175 in height. Vertical turns this round: the
    // range ruler takes 35 pixels at the top, leaving 165, and the tabs get 300 - 10 - 15 = 275 in
    // width between the scroll bar on the left and the domain ruler on the right.
    const Case cases[] = {
        {DralTypes::orientation_horizontal,
         {35, 15, 265, 175},
         {35, 0, 265, 15},
         {35, 190, 265, 10},
         {0, 0, 35, 200}},
        {DralTypes::orientation_vertical,
         {10, 35, 275, 165},
         {285, 35, 15, 165},
         {0, 35, 10, 165},
         {0, 0, 300, 35}},
    };
    for (const Case& c : cases)
    {
        // GoogleTest has already run SetUp() once for this test; running it again for each case
        // gives a container with default settings, so the second orientation inherits nothing from
        // the first.
        SetUp();
        container->setToolbarVisible(DralTypes::toolbar_invisible);
        container->setRangeRulerVisible(true);
        container->setDomainRulerVisible(true);
        container->setOrientation(c.orientation);
        container->createMultiEditor(makeViews(1));
        container->setSize(300, 200);

        EXPECT_EQ(container->getTabbedContainer()->getBounds(), c.tabs);
        EXPECT_EQ(container->getDomainRuler()->getBounds(), c.domainRuler);
        EXPECT_EQ(container->getDomainScrollbar()->getBounds(), c.scrollbar);
        EXPECT_EQ(container->getRangeRuler()->getBounds(), c.rangeRuler);
    }
}

// Two containers one above another keep their views edge to edge: each leaves blank what
// the other's parts take beside its views, follows at once when a part of either shows or
// goes, and keeps its own edges once the other is gone.
TEST_F(ContainerLayout, AlignedContainersKeepTheirViewsEdgeToEdge)
{
    // Declared before the lower container so that it is destroyed after it. A JUCE parent does not
    // own its children: the upper container belongs to the fixture and is merely detached when
    // this parent goes.
    juce::Component parent;
    auto below = std::make_unique<EditorContainer>(&listener);
    below->setOrientation(DralTypes::orientation_vertical);
    auto* lowerView =
        new StubEditor(&data, &owner, FakeRecords::head("bpf"), &listener, below.get());
    lowerView->extents[&data] = StubEditor::Extent{1000.0, 0.0, 0.0, 1.0};
    below->createMultiEditor({lowerView});
    container->createMultiEditor(makeViews(1));
    for (EditorContainer* c : {container.get(), below.get()})
    {
        c->setToolbarVisible(DralTypes::toolbar_invisible);
        c->setDomainScrollbarVisible(false);
        c->setTabsVisible(false);
        parent.addAndMakeVisible(c);
    }
    container->setBounds(0, 0, 300, 100);
    below->setBounds(0, 106, 300, 100);
    // Called once and on the upper container only, yet the steps below expect the lower one to
    // follow as well, so the link must work in both directions.
    container->alignViewsWith(below.get());
    auto edges = [&](EditorContainer& c)
    {
        DralEditor* v = c.getEditor(0);
        // The views lie at different depths in two containers, so their bounds are converted to
        // the common parent's coordinates; otherwise the x values could not be compared.
        const juce::Rectangle<int> r = parent.getLocalArea(v, v->getLocalBounds());
        return juce::Range<int>(r.getX(), r.getRight());
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
        juce::Range<int> views;
    };
    // The steps build on one another, so their order matters. From 0 to 300, the upper range ruler
    // moves the left edge to 35, the lower time ruler moves the right edge to 300 - 15 = 285 and
    // the lower tabs move it to 285 - 20 = 265. Hiding the range ruler gives the left edge back,
    // and at width 400 the right edge is 400 - 35 = 365.
    const Step steps[] = {
        {"nothing beside", [] {}, {0, 300}},
        {"a range ruler left of the upper views",
         [&] { container->setRangeRulerVisible(true); },
         {35, 300}},
        {"a time ruler right of the lower views",
         [&] { below->setDomainRulerVisible(true); },
         {35, 285}},
        {"tabs right of the lower views", [&] { below->setTabsVisible(true); }, {35, 265}},
        {"the upper range ruler gone", [&] { container->setRangeRulerVisible(false); }, {0, 265}},
        {"a new width",
         [&]
         {
             container->setBounds(0, 0, 400, 100);
             below->setBounds(0, 106, 400, 100);
         },
         {0, 365}},
    };
    for (const Step& step : steps)
    {
        // Nothing asks for a layout between the change and the checks, so a setter called on one
        // container has to move the views of both by itself.
        step.change();
        EXPECT_EQ(edges(*container), step.views) << step.what;
        EXPECT_EQ(edges(*below), step.views) << step.what;
    }
    // The lower range ruler, above its views, runs along them and the time ruler only.
    container->setRangeRulerVisible(true);
    below->setRangeRulerVisible(true);
    // The x of 35 is the strip left blank to match the upper range ruler; a width of 365 from
    // there reaches the container's right edge at 400.
    EXPECT_EQ(below->getRangeRuler()->getBounds(), juce::Rectangle<int>(35, 0, 365, 35));
    // The upper container still has its alignment set when its partner is destroyed, so the layout
    // that follows must not use the old pointer. Its own range ruler keeps the left edge at 35,
    // and the right edge goes from 365 back to 400.
    below.reset();
    container->resized();
    EXPECT_EQ(edges(*container), juce::Range<int>(35, 400));
}

TEST_F(ContainerLayout, RetractableToolbarTakesFivePixels)
{
    container->setSize(300, 200);
    // The size stays 300 x 200 from here on, so each setter must lay the toolbar out again by
    // itself. At the bottom its y is 200 less its thickness: 195 when retractable, 170 when
    // visible. On the left the 30 pixels become its width and it spans the full height.
    container->setToolbarVisible(DralTypes::toolbar_retractable);
    EXPECT_EQ(container->getToolbar()->getBounds(), juce::Rectangle<int>(0, 195, 300, 5));
    container->setToolbarVisible(DralTypes::toolbar_visible);
    EXPECT_EQ(container->getToolbar()->getBounds(), juce::Rectangle<int>(0, 170, 300, 30));
    container->setToolbarPosition(DralTypes::position_left);
    EXPECT_EQ(container->getToolbar()->getBounds(), juce::Rectangle<int>(0, 0, 30, 200));
}

// ---------------------------------------------------------------- juxtaposed sizes

class JuxtaposedSizes : public ContainerFixture
{
protected:
    // The toolbar is hidden so that only the scroll bar and the split bars take length from the
    // views. The layout is chosen before the views are created, and the size of 100 x 300 comes
    // last, so the views are stacked along 300 pixels.
    void SetUp() override
    {
        ContainerFixture::SetUp();
        container->setToolbarVisible(DralTypes::toolbar_invisible);
        container->setLayout(DralTypes::layout_juxtaposed, {});
        container->createMultiEditor(makeViews(3));
        container->setSize(100, 300);
    }
    // The share of view i as a fraction of the container's whole length, not of the length left
    // for views, so the shares add up to less than 1.
    float size(int i) { return container->getJuxtaposedSizes()[i]; }
};

TEST_F(JuxtaposedSizes, EqualSharesLeaveRoomForBarsAndScrollbar)
{
    ASSERT_EQ(container->getNumSplitBars(), 2);
    ASSERT_EQ(container->getJuxtaposedSizes().size(), 3);
    // Two bars of 2 pixels and the scroll bar of 10 leave 300 - 4 - 10 = 286 pixels, about 95.33
    // for each view. In whole pixels the first bar starts at 95 and the second view at 95 + 2 =
    // 97.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(size(i), 286.0f / 3.0f / 300.0f);
    // Stacked from the top, 2 pixels apart.
    EXPECT_EQ(container->getEditor(0)->getY(), 0);
    EXPECT_EQ(container->getEditor(1)->getY(), 97);
    EXPECT_EQ(container->getSplitBar(0)->getBounds(), juce::Rectangle<int>(0, 95, 100, 2));
}

TEST_F(JuxtaposedSizes, HiddenViewKeepsAPlaceholderStrip)
{
    // A hidden view stays in the list and keeps its entry among the sizes, so indices do not
    // shift. Its strip of 10 pixels comes off first, and the two others share 286 - 10 = 276,
    // which is 138 each.
    container->setViewVisible(1, 0);
    ASSERT_EQ(container->getJuxtaposedSizes().size(), 3);
    EXPECT_FLOAT_EQ(size(0), 138.0f / 300.0f);
    EXPECT_FLOAT_EQ(size(1), 10.0f / 300.0f);
    EXPECT_FLOAT_EQ(size(2), 138.0f / 300.0f);
    EXPECT_EQ(container->getEditor(1)->getHeight(), 10);
}

TEST_F(JuxtaposedSizes, WeightsShareTheAvailableLength)
{
    struct Case
    {
        juce::Array<float> weights;
        float expected[3];
    };
    // The length open to the views as a fraction of the whole. Weights are divided by their sum,
    // so 1, 3, 0 gives a quarter, three quarters and nothing: 71.5, 214.5 and 0 pixels.
    const float a = 286.0f / 300.0f;
    const Case cases[] = {
        {{1.0f, 3.0f, 0.0f}, {a / 4.0f, a * 3.0f / 4.0f, 0.0f}},
        {{2.0f, 1.0f, 1.0f}, {a / 2.0f, a / 4.0f, a / 4.0f}},
        // Weights adding up to zero fall back to equal shares.
        {{0.0f, 0.0f, 0.0f}, {a / 3.0f, a / 3.0f, a / 3.0f}},
    };
    for (const Case& c : cases)
    {
        container->setSplit(c.weights);
        // Stops the test on a wrong count, before size(i) could index past the end.
        ASSERT_EQ(container->getJuxtaposedSizes().size(), 3);
        for (int i = 0; i < 3; ++i)
        {
            // Dividing by a weight sum of zero would give a value that is not finite; this check
            // names that failure apart from a merely wrong share.
            EXPECT_TRUE(std::isfinite(size(i)));
            EXPECT_NEAR(size(i), c.expected[i], 1e-6);
        }
    }
}

TEST_F(JuxtaposedSizes, SizesRequestedWithoutAreaWaitForTheNextLayout)
{
    // Without any length, weights cannot be turned into sizes, so they must be held as a request.
    // The next layout with an area uses them up and empties the request; the weight 2 out of 4
    // then gives half of 286, that is 143 pixels.
    container->setSize(0, 0);
    container->setSplit({1.0f, 1.0f, 2.0f});
    EXPECT_EQ(container->getRequestedJuxtaposedSizes().size(), 3);
    container->setSize(100, 300);
    EXPECT_TRUE(container->getRequestedJuxtaposedSizes().isEmpty());
    EXPECT_NEAR(size(2), 286.0f / 300.0f / 2.0f, 1e-6);
}

TEST_F(JuxtaposedSizes, DraggedBarStopsTenPixelsShortAndReportsSplit)
{
    EditorResizerBar* bar = container->getSplitBar(0);
    // Position 5 would leave the first view 5 pixels high; it is held at 10, and the bar sits
    // directly below it at y 10.
    container->setBarPosition(bar, 5);
    EXPECT_EQ(container->getEditor(0)->getHeight(), 10);
    EXPECT_EQ(bar->getY(), 10);
    // The split is read from the listener after the drag is ended, so the values sent are the
    // limited ones: 10, not the 5 asked for. The message has four atoms, the word followed by
    // three more for the three views, and the first of those is an integer.
    container->endResizing(bar);
    ASSERT_FALSE(listener.atoms.empty());
    const auto& atoms = listener.atoms.back();
    ASSERT_EQ(atoms.size(), 4u);
    EXPECT_EQ(atoms[0].text, "split");
    EXPECT_EQ(atoms[1].integer, 10);
    EXPECT_EQ(atoms[1].type, EditorAtom::typeInteger);
}

TEST_F(JuxtaposedSizes, SoloViewLeavesOthersAsPlaceholders)
{
    container->setSoloView(1);
    EXPECT_FALSE(container->isViewVisible(0));
    EXPECT_TRUE(container->isViewVisible(1));
    EXPECT_FALSE(container->isViewVisible(2));
    EXPECT_FLOAT_EQ(size(0), 10.0f / 300.0f);
    // From 300 pixels come off 4 for two bars, 10 for the scroll bar and 20 for two placeholders,
    // which leaves 266 for the solo view. The bars stay even though only one view is visible.
    EXPECT_FLOAT_EQ(size(1), (300.0f - 4.0f - 10.0f - 20.0f) / 300.0f);
}

// ---------------------------------------------------------------- the four layouts

// Tab names in tab order and the views in view order, as "a b c".
juce::String viewNames(EditorContainer& c)
{
    // Read from the container's own list and not from the tabs, so that comparing it with
    // tabNames() shows whether the two orders agree.
    juce::StringArray names;
    for (DralEditor* view : c.getEditors())
        names.add(view->getViewName());
    return names.joinIntoString(" ");
}

TEST_F(ContainerLayout, SuperposedTabsFollowTheViews)
{
    container->setSize(300, 200);
    container->createMultiEditor({makeView("a"), makeView("b")});
    EXPECT_EQ(tabNames().joinIntoString(" "), "a b");
    EXPECT_EQ(container->getTabbedContainer()->getCurrentTabIndex(), 0);

    container->appendEditor(makeView("c"), true);
    // Inserting at 1 pushes b and c back by one, and the new view becomes foremost, so the index
    // and the selected tab both move to x.
    container->insertEditor(1, makeView("x"));
    EXPECT_EQ(viewNames(*container), "a x b c");
    EXPECT_EQ(tabNames().joinIntoString(" "), "a x b c");
    EXPECT_EQ(container->getForemost(), 1);
    EXPECT_TRUE(container->getTabbedContainer()->isSelected(container->getEditor(1)));

    DralEditor* old = container->getEditor(2);
    container->replaceEditor(2, old, makeView("y"));
    // The container gives up the old view but does not delete it, so the caller has to, and only
    // after the call. The same holds for removeEditor() below. Replacing a view that is not
    // foremost leaves the foremost index where it was.
    delete old;
    EXPECT_EQ(tabNames().joinIntoString(" "), "a x y c");
    EXPECT_EQ(container->getForemost(), 1);

    DralEditor* removed = container->getEditor(0);
    container->removeEditor(removed, true);
    delete removed;
    EXPECT_EQ(viewNames(*container), "x y c");
    EXPECT_EQ(tabNames().joinIntoString(" "), "x y c");

    // Choosing a tab makes its view foremost.
    container->getTabbedContainer()->setCurrentTabIndex(2);
    EXPECT_EQ(container->getForemost(), 2);
    EXPECT_TRUE(listener.has("viewIndexChanged 2"));
}

// The tabbed container object stays alive here, without tabs and without a parent, whereas
// clearEditors() makes its getter return null. Code that uses the getter has to cope with both
// states.
TEST_F(ContainerLayout, RemovingTheOnlySuperposedViewTakesTheTabsAway)
{
    container->createMultiEditor({makeView("a")});
    DralEditor* view = container->getEditor(0);
    container->removeEditor(view, true);
    delete view;
    EXPECT_EQ(container->getTabbedContainer()->getParentComponent(), nullptr);
    EXPECT_EQ(container->getTabbedContainer()->getNumTabs(), 0);
}

TEST_F(ContainerLayout, JuxtaposedViewsAreChildrenWithBarsBetween)
{
    container->setToolbarVisible(DralTypes::toolbar_invisible);
    container->setLayout(DralTypes::layout_juxtaposed, {});
    container->setSize(100, 300);
    container->createMultiEditor({makeView("a"), makeView("b")});
    // Null and an existing but detached tabbed container are both accepted; what matters is that
    // no tabs are shown in this layout.
    if (auto* tabs = container->getTabbedContainer())
    {
        EXPECT_EQ(tabs->getParentComponent(), nullptr);
    }
    EXPECT_EQ(container->getNumSplitBars(), 1);

    container->appendEditor(makeView("c"), true);
    container->insertEditor(0, makeView("x"));
    EXPECT_EQ(viewNames(*container), "x a b c");
    // There is one bar fewer than there are views: 4 views need 3 bars, and after the removal
    // below 3 views need 2. Replacing a view swaps it in place and leaves the count alone.
    EXPECT_EQ(container->getNumSplitBars(), 3);
    for (DralEditor* view : container->getEditors())
        EXPECT_EQ(view->getParentComponent(), container.get());

    DralEditor* old = container->getEditor(1);
    container->replaceEditor(1, old, makeView("y"));
    delete old;
    EXPECT_EQ(container->getEditor(1)->getParentComponent(), container.get());

    DralEditor* removed = container->getEditor(3);
    container->removeEditor(removed, true);
    delete removed;
    EXPECT_EQ(viewNames(*container), "x y b");
    EXPECT_EQ(container->getNumSplitBars(), 2);
}

TEST_F(ContainerLayout, MixedJuxtaposedPutsTabsFirstInTheRow)
{
    container->setToolbarVisible(DralTypes::toolbar_invisible);
    container->setLayout(DralTypes::layout_mixed_juxtaposed, {});
    container->setSize(100, 300);
    container->createMultiEditor(
        {makeView("j1", 1000.0, "juxtaposed"), makeView("s1"), makeView("s2")});
    // Superposed views come first in the view list.
    EXPECT_EQ(viewNames(*container), "s1 s2 j1");
    EXPECT_EQ(tabNames().joinIntoString(" "), "s1 s2");
    EXPECT_EQ(container->getNumSplitBars(), 1);
    EXPECT_EQ(container->getSplitBar(0)->getFirst(), container->getTabbedContainer());
    // The row holds two things, the tabs as a whole and j1, so two superposed views take a single
    // size between them. Adding j2 therefore adds a bar, while s3 only adds a tab.
    EXPECT_EQ(container->getJuxtaposedSizes().size(), 2);

    container->appendEditor(makeView("j2", 1000.0, "juxtaposed"), true);
    container->insertEditor(1, makeView("s3"));
    EXPECT_EQ(tabNames().joinIntoString(" "), "s1 s3 s2");
    EXPECT_EQ(container->getNumSplitBars(), 2);

    DralEditor* old = container->getEditor(0);
    container->replaceEditor(0, old, makeView("j3", 1000.0, "juxtaposed"));
    delete old;
    EXPECT_EQ(tabNames().joinIntoString(" "), "s3 s2");
    EXPECT_EQ(container->getEditor(0)->getParentComponent(), container.get());

    // The juxtaposed j3 kept index 0 when it replaced s1, so index 1 is now s3. Superposed views
    // come first after creation, but a replacement can break that order, so an index alone does
    // not tell the kind of a view.
    DralEditor* removed = container->getEditor(1);
    container->removeEditor(removed, true);
    delete removed;
    EXPECT_EQ(tabNames().joinIntoString(" "), "s2");
}

TEST_F(ContainerLayout, MixedSuperposedGroupsJuxtaposedViewsInOneTab)
{
    container->setLayout(DralTypes::layout_mixed_superposed, {});
    container->setSize(100, 300);
    container->createMultiEditor({makeView("s1"), makeView("j1", 1000.0, "juxtaposed"),
                                  makeView("j2", 1000.0, "juxtaposed")});
    EXPECT_EQ(tabNames().joinIntoString(" "), "s1 [juxtaposed]");
    juce::Component* group = container->getJuxtaposedGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(container->getEditor(1)->getParentComponent(), group);
    // One bar after the tabs, one between the two juxtaposed views, both in the group.
    EXPECT_EQ(container->getNumSplitBars(), 2);
    EXPECT_EQ(container->getSplitBar(1)->getFirst(), container->getEditor(1));
    EXPECT_EQ(container->getSplitBar(1)->getParentComponent(), group);

    // A new superposed view's tab goes before the group's tab.
    container->appendEditor(makeView("s2"), true);
    EXPECT_EQ(tabNames().joinIntoString(" "), "s1 s2 [juxtaposed]");

    // The appended s2 went to the end of the view list, s1 j1 j2 s2, although its tab stands
    // before the group's. Indices 2 and 1 are therefore the juxtaposed views; taking the higher
    // one first keeps the lower index valid.
    for (int i : {2, 1})
    {
        DralEditor* removed = container->getEditor(i);
        container->removeEditor(removed, true);
        delete removed;
    }
    // No juxtaposed view left: the group's tab goes.
    EXPECT_EQ(tabNames().joinIntoString(" "), "s1 s2");
}

TEST_F(ContainerLayout, MixedSuperposedInsertAndReplaceKeepTheGroupTabLast)
{
    container->setLayout(DralTypes::layout_mixed_superposed, {});
    container->setSize(100, 300);
    container->createMultiEditor({makeView("s1"), makeView("j1", 1000.0, "juxtaposed"),
                                  makeView("j2", 1000.0, "juxtaposed")});
    // A superposed insert becomes foremost at its index in the view list. Tab and view indices
    // agree for the superposed views as long as these come first; the group has one tab however
    // many views it holds.
    container->insertEditor(1, makeView("s2"));
    EXPECT_EQ(viewNames(*container), "s1 s2 j1 j2");
    EXPECT_EQ(tabNames().joinIntoString(" "), "s1 s2 [juxtaposed]");
    EXPECT_EQ(container->getForemost(), 1);
    container->insertEditor(2, makeView("j3", 1000.0, "juxtaposed"));
    EXPECT_EQ(container->getEditor(2)->getParentComponent(), container->getJuxtaposedGroup());
    EXPECT_EQ(tabNames().joinIntoString(" "), "s1 s2 [juxtaposed]");

    // A superposed view in a juxtaposed one's place gets a tab after the superposed before it.
    DralEditor* old = container->getEditor(2);
    container->replaceEditor(2, old, makeView("s3"));
    delete old;
    EXPECT_EQ(tabNames().joinIntoString(" "), "s1 s2 s3 [juxtaposed]");
    EXPECT_EQ(container->getForemost(), 2);

    // A superposed view replacing another takes its tab.
    old = container->getEditor(0);
    container->replaceEditor(0, old, makeView("s4"));
    delete old;
    EXPECT_EQ(tabNames().joinIntoString(" "), "s4 s2 s3 [juxtaposed]");
    EXPECT_EQ(container->getForemost(), 0);

    // A juxtaposed view replacing a superposed one joins the group.
    old = container->getEditor(1);
    // The list becomes s4 j4 s3 j1 j2: j4 keeps index 1 of the view it replaces but loses the tab,
    // so s3 is at index 2 in the list and at index 1 among the tabs.
    container->replaceEditor(1, old, makeView("j4", 1000.0, "juxtaposed"));
    delete old;
    EXPECT_EQ(tabNames().joinIntoString(" "), "s4 s3 [juxtaposed]");
    EXPECT_EQ(container->getEditor(1)->getParentComponent(), container->getJuxtaposedGroup());
}

TEST_F(ContainerLayout, JuxtaposedViewInsertedIntoAClearedMixedSuperposedGetsTheGroupTab)
{
    container->setLayout(DralTypes::layout_mixed_superposed, {});
    // Clearing also takes the tabbed container away, so the insert that follows must build the
    // tabs and the group anew before it can place the view.
    container->clearEditors(false);
    EXPECT_EQ(container->getTabbedContainer(), nullptr);
    container->insertEditor(0, makeView("j1", 1000.0, "juxtaposed"));
    EXPECT_EQ(tabNames().joinIntoString(" "), "[juxtaposed]");
    EXPECT_EQ(container->getEditor(0)->getParentComponent(), container->getJuxtaposedGroup());
}

TEST_F(ContainerLayout, OnlySuperposedViewsAddNoGroupTabUntilRelayout)
{
    container->setLayout(DralTypes::layout_mixed_superposed, {});
    container->createMultiEditor({makeView("a"), makeView("b")});
    EXPECT_EQ(tabNames().joinIntoString(" "), "a b");
    // Laying out explicitly adds the group's tab even with no juxtaposed view to put in it, unlike
    // createMultiEditor(), which adds it only when there is one.
    container->setMixedSuperposedLayout({});
    EXPECT_EQ(tabNames().joinIntoString(" "), "a b [juxtaposed]");
}

TEST_F(ContainerLayout, ChangingLayoutRebuildsTabsAndBars)
{
    container->setSize(100, 300);
    container->createMultiEditor(makeViews(3));
    container->setLayout(DralTypes::layout_juxtaposed, {});
    // The tabbed container goes with the superposed layout and comes back with it, so a pointer to
    // it must not be kept across setLayout(). The three views survive both changes, in the same
    // order.
    EXPECT_EQ(container->getTabbedContainer(), nullptr);
    EXPECT_EQ(container->getNumSplitBars(), 2);
    container->setLayout(DralTypes::layout_superposed, {});
    EXPECT_EQ(tabNames().joinIntoString(" "), "v0 v1 v2");
    EXPECT_EQ(container->getNumSplitBars(), 0);
}

TEST_F(ContainerLayout, ClearingKeepsTheOneViewAsked)
{
    container->createMultiEditor(makeViews(3));
    DralEditor* second = container->getEditor(1);
    container->clearEditorsExceptedIndex(1, false);
    ASSERT_EQ(container->getNumEditors(), 1);
    // Compared by pointer: the view that stays is the same object, now at index 0 instead of 1,
    // and not a new one made from its data.
    EXPECT_EQ(container->getEditor(0), second);

    container->clearEditors(true);
    EXPECT_FALSE(container->hasEditors());
    EXPECT_EQ(container->getTabbedContainer(), nullptr);
}

TEST_F(ContainerLayout, ViewNamesRenameTheirTabs)
{
    container->createMultiEditor(makeViews(2));
    container->changeViewName(1, "renamed");
    EXPECT_EQ(tabNames()[1], "renamed");
    EXPECT_EQ(container->getEditor(1)->getViewName(), "renamed");
    // Only indices 0 and 1 exist, so a name for view 5 must be dropped without touching the tabs.
    container->setViewName(5, "ignored");
    EXPECT_EQ(tabNames().joinIntoString(" "), "v0 renamed");
}

// ---------------------------------------------------------------- mended faults

TEST_F(ContainerLayout, StaleForemostIndexNamesNoView)
{
    container->setSize(300, 200);
    container->createMultiEditor(makeViews(3));
    container->setForemost(2);
    ASSERT_EQ(container->getForemost(), 2);
    container->clearEditors(true);
    // The foremost index was 2 when the list was emptied. It must be checked against the list
    // before use, so that no view gives null here and alignEditors() reports that it did nothing.
    EXPECT_EQ(container->getCurrentEditor(), nullptr);
    EXPECT_FALSE(container->alignEditors(false));

    // A single view appended after the clear is aligned, not a view past the end.
    container->appendEditor(makeView("a", 500.0), true);
    EXPECT_DOUBLE_EQ(container->getRangeMax(), 500.0);
    EXPECT_EQ(container->getCurrentEditor(), container->getEditor(0));
}

TEST_F(ContainerLayout, TabChangeToNoTabKeepsAViewIndex)
{
    container->createMultiEditor(makeViews(2));
    // JUCE uses -1 as the tab index when no tab is current. It must not be stored as the foremost
    // index, which is used to look up a view, so 0 stays in place.
    container->currentTabChanged(-1);
    EXPECT_EQ(container->getForemost(), 0);
    EXPECT_NE(container->getCurrentEditor(), nullptr);
    container->objectChanged(-1, DralTypes::change_other);
    // The range is read only if alignEditors() returns false. Either outcome is accepted: the
    // views were aligned now, or the range already had the 1000 of their data.
    EXPECT_TRUE(container->alignEditors(true) || container->getRangeMax() == 1000.0);
}

TEST_F(ContainerLayout, ReplaceAtNegativeIndexFreesTheNewView)
{
    container->createMultiEditor(makeViews(2));
    bool destroyed = false;
    StubEditor* fresh = makeView("fresh");
    fresh->destroyedFlag = &destroyed;
    // The container takes charge of the new view even when it cannot place it, so the caller must
    // not use or delete it after this call. The view named as the old one stays where it is.
    container->replaceEditor(-1, container->getEditor(0), fresh);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(viewNames(*container), "v0 v1");
    EXPECT_EQ(tabNames().joinIntoString(" "), "v0 v1");
}

// ---------------------------------------------------------------- editor creation

DralEditor* recordingFactory(void* object, void* handle, _dral_guiInterface* record,
                             DralContainer* c, DralEditorListener* l)
{
    // The factory receives the container before the listener, while the constructor takes them the
    // other way round. The entry added to the calls marks the view as made here and not directly
    // by a test.
    auto* view = new StubEditor(object, handle, record, l, c);
    view->calls.add("made by factory");
    return view;
}

class EditorCreation : public ContainerFixture
{
protected:
    void SetUp() override
    {
        ContainerFixture::SetUp();
        // The factory table is shared by the whole program and not held by the container, so what
        // is added here must be removed in TearDown() or it would reach other tests. The kind
        // sonogram is left out on purpose, as a later test needs a kind without a factory.
        for (const char* kind : {"wave", "multiwave", "matrix", "bpf"})
            EditorFactoryTable::add(kind, recordingFactory);
    }
    void TearDown() override
    {
        for (const char* kind : {"wave", "multiwave", "matrix", "bpf"})
            EditorFactoryTable::remove(kind);
        ContainerFixture::TearDown();
    }
};

TEST_F(EditorCreation, KindNamesPickTheirFactory)
{
    struct Case
    {
        const char* name;
        const char* kind;
    };
    // A name need not equal its kind: fvec leads to wave and bigmatrix to matrix. Since
    // a-multiwave also contains wave, multiwave has to win over wave. Case counts, so Wave is not
    // taken for wave. The lookup does not depend on registration: sonogram is a kind although this
    // fixture adds no factory for it.
    const Case cases[] = {
        {"wave", "wave"},
        {"fvec", "wave"},
        {"fvec-wave", "wave"},
        {"multiwave", "multiwave"},
        {"a-multiwave", "multiwave"},
        {"matrix", "matrix"},
        {"bigmatrix", "matrix"},
        {"bpf", "bpf"},
        {"Wave", ""},
        {"BPF", ""},
        {"sonogram", "sonogram"},
        {"unknown", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorFactoryTable::kindOfRecordName(c.name), c.kind) << c.name;
}

TEST_F(EditorCreation, FactoryGetsTheArgumentsAndTheContainer)
{
    _dral_guiInterface* record = FakeRecords::head("wave");
    // Held in a unique_ptr because createEditor() leaves ownership with the caller; the view is
    // not in the container's list, so nothing else would delete it.
    std::unique_ptr<DralEditor> view(container->createEditor(&data, &owner, record));
    ASSERT_NE(view, nullptr);
    auto* made = static_cast<StubEditor*>(view.get());
    EXPECT_TRUE(made->calls.contains("made by factory"));
    EXPECT_EQ(made->getDataObject(), &data);
    EXPECT_EQ(made->getDataHandle(), &owner);
    EXPECT_EQ(made->getInterface(), record);
    EXPECT_EQ(made->getContainer(), container.get());
    EXPECT_EQ(made->getListener(), &listener);
    // The new editor is not taken into the container.
    EXPECT_FALSE(container->hasEditors());
}

TEST_F(EditorCreation, UnsupportedKindsGiveNullWithOrWithoutMessage)
{
    // The log entry is the name of the listener call followed by its text. The text is matched as
    // spelled here, so any change to the wording in the container must be made here too.
    const juce::String message =
        "postError DralEditor error: this object doesen't support given gui interface";
    // The count tells the cases apart: a null record and a kind without a factory each add one
    // message, while a name that yields no kind returns null and leaves the count at 2.
    EXPECT_EQ(container->createEditor(&data, &owner, nullptr), nullptr);
    EXPECT_EQ(listener.count("postError"), 1);
    EXPECT_TRUE(listener.has(message));

    // A known kind whose editor family is not linked in.
    EXPECT_EQ(container->createEditor(&data, &owner, FakeRecords::head("sonogram")), nullptr);
    EXPECT_EQ(listener.count("postError"), 2);

    // A name that differs only in case: null, silently.
    EXPECT_EQ(container->createEditor(&data, &owner, FakeRecords::head("Wave")), nullptr);
    EXPECT_EQ(listener.count("postError"), 2);
}
} // namespace
} // namespace container_layout_test
