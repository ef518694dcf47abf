/*
 * Checks how a container hands settings on to its views, and how it reports which settings differ
 * from their defaults. The tests fill a small container with stub views, call the container's
 * setters by view index, and read the outcome back from the stubs. Whether a setter did too much
 * shows in the stubs' dirty image flags and in the log of a probe listener, so flags are cleared
 * and probes attached only after the views are made. Tab labels are judged by comparing painted
 * pictures instead.
 */
#include "tests/editors_framework/ContainerFixture.h"
#include "testing/images/ReferenceImages.h"

namespace container_view_settings_test
{
namespace
{
class ContainerViewSettings : public ContainerFixture
{
protected:
    // Adds no views: each test makes those it needs, and some look at the container while it is
    // empty.
    void SetUp() override
    {
        ContainerFixture::SetUp();
        container->setToolbarVisible(DralTypes::toolbar_invisible);
        container->setSize(200, 120);
    }

    // Clears the flags and the log that creating the views may have left, so that what a test
    // finds later stems from its own calls.
    void makeThree()
    {
        container->createMultiEditor(makeViews(3));
        for (int i = 0; i < 3; ++i)
            stub(i)->clearImageFlags();
        listener.log.clear();
    }

    // One flag per view in index order, so a single comparison shows both which views were marked
    // and which were left alone.
    juce::Array<bool> dirtyFlags()
    {
        juce::Array<bool> flags;
        for (int i = 0; i < container->getNumEditors(); ++i)
            flags.add(stub(i)->isBackgroundImageDirty());
        return flags;
    }
};

TEST_F(ContainerViewSettings, IndexAddressesOneViewClampedOrAllWhenNegative)
{
    makeThree();
    // Only the addressed views change, and only they are redrawn.
    container->setViewForegroundColor(7, juce::Colours::blue);
    // With three views, index 7 is clamped to the last one, index 2.
    EXPECT_EQ(stub(2)->getForegroundColor(), juce::Colours::blue);
    EXPECT_NE(stub(1)->getForegroundColor(), juce::Colours::blue);
    EXPECT_EQ(dirtyFlags(), juce::Array<bool>({false, false, true}));

    container->setViewForegroundColor(-1, juce::Colours::green);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stub(i)->getForegroundColor(), juce::Colours::green) << i;
    // Nothing clears the flags in between, so the third is still set from the first call; the
    // first two are what this call adds.
    EXPECT_EQ(dirtyFlags(), juce::Array<bool>({true, true, true}));

    container->setViewLineThickness(0, 4);
    EXPECT_EQ(stub(0)->getLineThickness(), 4);
    EXPECT_EQ(stub(1)->getLineThickness(), 1);
}

// With no views there is no last index to clamp to, so 0, 3 and -1 must all return without
// reaching for a view.
TEST_F(ContainerViewSettings, SettersOnAnEmptyContainerTouchNothing)
{
    container->setViewForegroundColor(0, juce::Colours::blue);
    container->setViewBounds(3, 1.0, 2.0);
    container->setViewBackgroundColor(-1, juce::Colours::blue);
    container->setViewStep(0, 2.0);
    container->setViewVisible(0, 0);
    EXPECT_EQ(container->getNumEditors(), 0);
}

// Bounds given as 5, 2 are stored as 2 to 5. Equal bounds 3, 3 become 3 to 4, the upper one raised
// by 1, so the range never has zero height. Bounds already in order, such as -1, 8, stay as given.
TEST_F(ContainerViewSettings, ValueBoundsAreOrderedAndWidenedWhenEqual)
{
    makeThree();
    struct Case
    {
        double a, b, lo, hi;
    };
    for (const Case& c : {Case{5, 2, 2, 5}, Case{3, 3, 3, 4}, Case{-1, 8, -1, 8}})
    {
        container->setViewBounds(1, c.a, c.b);
        double lo = 0.0, hi = 0.0;
        stub(1)->getViewBounds(&lo, &hi);
        EXPECT_DOUBLE_EQ(lo, c.lo) << c.a << " " << c.b;
        EXPECT_DOUBLE_EQ(hi, c.hi) << c.a << " " << c.b;
    }
}

TEST_F(ContainerViewSettings, AlignedBoundsShareTheUnion)
{
    // The stubs get their ranges directly, before alignment is on, so that they start out
    // different: 0 to 1 and -2 to 3.
    container->createMultiEditor(makeViews(2));
    stub(0)->setViewBounds(0.0, 1.0);
    stub(1)->setViewBounds(-2.0, 3.0);
    container->setViewBoundsAlignedFlag(1);
    // Names view 0 only, yet view 1 has to follow: the lowest bound is now -10 and the highest is
    // view 1's 3, so both views end at -10 to 3.
    container->setViewMin(0, -10.0);
    for (int i = 0; i < 2; ++i)
    {
        double lo = 0.0, hi = 0.0;
        stub(i)->getViewBounds(&lo, &hi);
        EXPECT_DOUBLE_EQ(lo, -10.0) << i;
        EXPECT_DOUBLE_EQ(hi, 3.0) << i;
    }
    double lo = 0.0, hi = 0.0;
    container->getCurrentMaxViewBounds(&lo, &hi);
    EXPECT_DOUBLE_EQ(lo, -10.0);
    EXPECT_DOUBLE_EQ(hi, 3.0);
}

TEST_F(ContainerViewSettings, ClampedValueSetters)
{
    makeThree();
    // The first entry spells out std::pair and so fixes the element type for the bare braces after
    // it. Opacity is held within 0 to 1.
    for (auto [given, stored] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}})
    {
        container->setViewBuffersOpacity(0, given);
        EXPECT_FLOAT_EQ(stub(0)->getBuffersOpacity(), stored) << given;
    }
    // The record reports four buffers.
    FakeData buffers[4];
    for (auto& b : buffers)
        owner.buffers.push_back(&b);
    // Four buffers make 3 the highest index, so 9 becomes 3; anything below -1 becomes -1, and 2
    // is kept.
    for (auto [given, stored] : {std::pair{9, 3}, {-5, -1}, {2, 2}})
    {
        container->setViewForemostVisibleBuffer(0, given);
        EXPECT_EQ(stub(0)->getForemostVisibleBuffer(), stored) << given;
    }
    // The buffers are locals while owner outlives this function, so the pointers must go before
    // the buffers do.
    owner.buffers.clear();
}

TEST_F(ContainerViewSettings, UnchangedStepOrShapeRefreshesNothing)
{
    makeThree();
    ProbeContainerListener probe;
    juce::StringArray log;
    probe.attach(*container, log);
    container->setViewStep(1, 1.0); // the default step
    container->setViewShape(-1, "lines");
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(dirtyFlags(), juce::Array<bool>({false, false, false}));
    // The counterpart of the empty log above: a real change does reach the probe, which shows that
    // it was attached.
    container->setViewStep(1, 2.0);
    EXPECT_FALSE(log.isEmpty());
}

// Two kinds of visibility are involved: isViewVisible is the view's own setting, isVisible is
// JUCE's flag on the component. In the juxtaposed layout hiding a view must clear the component's
// flag as well.
TEST_F(ContainerViewSettings, HidingAJuxtaposedViewHidesItsComponent)
{
    container->setUsePlaceholders(false);
    container->createMultiEditor(makeViews(2));
    container->setViewVisible(1, 0);
    EXPECT_FALSE(stub(1)->isViewVisible());
    EXPECT_TRUE(container->isViewVisible(0));

    // Shows view 1 again before the layout changes, so that view 0 is the only one hidden
    // afterwards.
    container->setViewVisible(1, 1);
    container->setLayout(DralTypes::layout_juxtaposed, {});
    container->setViewVisible(0, 0);
    EXPECT_FALSE(stub(0)->isVisible());
    EXPECT_TRUE(stub(1)->isVisible());
    container->setViewVisible(-1, 1);
    EXPECT_TRUE(stub(0)->isVisible());
    EXPECT_TRUE(stub(0)->isViewVisible());
}

// A tab's label shows its view's colour, struck through while the view is hidden: after each
// change the container's picture is the one painted from nothing.
TEST_F(ContainerViewSettings, TabLabelsFollowTheirViews)
{
    makeThree();
    container->setSize(300, 120);
    EditorTabbedContainer* tabs = container->getTabbedContainer();
    ASSERT_NE(tabs, nullptr);
    // Without a visible tab bar the pictures would hold no labels, and comparing them would say
    // nothing about labels.
    ASSERT_TRUE(tabs->getTabbedButtonBar().isVisible());
    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };
    // The order matters, as each change starts from the state the last one left and must alter the
    // picture: "all shown" would change nothing if "all hidden" did not come before it.
    const Change changes[] = {
        {"one hidden", [&] { container->setViewVisible(1, 0); }},
        {"shown again", [&] { container->setViewVisible(1, 1); }},
        {"all hidden", [&] { container->setViewVisible(-1, 0); }},
        {"all shown", [&] { container->setViewVisible(-1, 1); }},
        {"solo", [&] { container->setSoloView(2); }},
        {"a colour", [&] { container->setViewForegroundColor(0, juce::Colours::red); }},
        {"every colour", [&] { container->setViewForegroundColor(-1, juce::Colours::blue); }},
    };
    juce::Image before = picture();
    for (const Change& c : changes)
    {
        c.apply();
        const juce::Image now = picture();
        // Two comparisons with no tolerance: the picture must differ from the one before, so the
        // change had an effect, and must equal a full repaint, so no outdated area was left
        // behind.
        EXPECT_GT(compareImages(now, before, 0).pixels, 0) << c.name << ": nothing changed";
        const ImageDifference d = compareImages(now, pictureFromNothing(), 0);
        EXPECT_EQ(d.pixels, 0) << c.name << ", the first at " << d.firstX << ", " << d.firstY;
        before = now;
    }
}

TEST_F(ContainerViewSettings, AlignGroupChangesOnlyWhenDifferent)
{
    makeThree();
    ProbeContainerListener probe;
    juce::StringArray log;
    probe.attach(*container, log);
    // The views are already in group "time", so setting it on all of them must notify nobody.
    container->setViewDomainAlignGroup(-1, "time");
    EXPECT_TRUE(log.isEmpty());
    container->setViewDomainAlignGroup(2, "other");
    EXPECT_EQ(stub(2)->getDomainAlignGroup(), "other");
    EXPECT_FALSE(log.isEmpty());
}

TEST_F(ContainerViewSettings, AutoBoundsListenerIsAddedOnce)
{
    makeThree();
    container->setViewAutoBounds(-1, DralTypes::autobounds_minmax, &listener);
    // View 1 already got this listener from the call for all views; a second entry would have it
    // notified twice for one change.
    container->setViewAutoBounds(1, DralTypes::autobounds_minmax, &listener);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(stub(i)->autoboundsSet, DralTypes::autobounds_minmax);
        EXPECT_EQ(stub(i)->getAutoBoundsListeners().size(), 1) << i;
    }
}

// A lone view has no tab name. An index past the end gives an empty name rather than that of the
// last view, unlike the setters, which clamp.
TEST_F(ContainerViewSettings, TabNameNeedsMoreThanOneView)
{
    container->createMultiEditor({makeView("alpha")});
    EXPECT_EQ(container->getTabName(0), "");
    container->appendEditor(makeView("beta"), true);
    EXPECT_EQ(container->getTabName(1), "beta");
    EXPECT_EQ(container->getTabName(5), "");
}

TEST_F(ContainerViewSettings, MixedLayoutsFreeViewsOfNoGroup)
{
    for (auto layout : {DralTypes::layout_mixed_juxtaposed, DralTypes::layout_mixed_superposed})
    {
        container = std::make_unique<EditorContainer>(&listener);
        container->setSize(200, 120);
        // The layout is set before the views are made, because createMultiEditor sorts them by
        // group as it takes them in.
        container->setLayout(layout, {});
        bool freed = false;
        StubEditor* odd = makeView("odd", 1000.0, "elsewhere");
        // The flag lives outside the view, so the deletion can be checked without touching odd,
        // which must not be used after createMultiEditor.
        odd->destroyedFlag = &freed;
        container->createMultiEditor({makeView("s"), odd, makeView("j", 1000.0, "juxtaposed")});
        EXPECT_TRUE(freed) << int(layout);
        EXPECT_EQ(container->getNumEditors(), 2) << int(layout);
    }
}

// ---------------------------------------------------------------- changed-property reports

TEST_F(ContainerViewSettings, ReportsListOnlySettingsOffTheirDefaults)
{
    // Empty although the fixture has resized the container and hidden its tool bar: neither shows
    // up in these four reports.
    EXPECT_TRUE(container->getChangedContainerProperties().isEmpty());
    EXPECT_TRUE(container->getChangedDomainScrollbarProperties().isEmpty());
    EXPECT_TRUE(container->getChangedTabsProperties().isEmpty());
    EXPECT_TRUE(container->getChangedRulerProperties().isEmpty());

    container->setDomainRulerSize(20);
    container->setDomainRulerPosition(false);
    // The names come in a fixed order, not in that of the calls: the size was set first but is
    // listed after the position, and "visible", set last, leads the next list.
    EXPECT_EQ(container->getChangedRulerProperties(), juce::StringArray({"position", "size"}));
    container->setDomainRulerForegroundColor(juce::Colours::red);
    container->setDomainRulerVisible(true);
    EXPECT_EQ(container->getChangedRulerProperties(),
              juce::StringArray({"visible", "position", "size", "fgcolor"}));

    container->setTabsSize(25);
    EXPECT_EQ(container->getChangedTabsProperties(), juce::StringArray({"size"}));
    container->setDomainScrollbarVisible(false);
    container->setDomainScrollbarColor(false, juce::Colours::red);
    EXPECT_EQ(container->getChangedDomainScrollbarProperties(),
              juce::StringArray({"visible", "color"}));

    // Two views are needed for 1 to be a valid foremost index.
    container->createMultiEditor(makeViews(2));
    container->setLayout(DralTypes::layout_juxtaposed, {});
    container->setForemost(1);
    EXPECT_EQ(container->getChangedContainerProperties(),
              juce::StringArray({"layout", "foremost"}));
}

// Queries do not clamp as the setters do: index 5 of two views gives false or black, not the last
// view's value, and -1 does not stand for all views but gives false.
TEST_F(ContainerViewSettings, QueriesOutsideTheViewsAnswerDefaults)
{
    container->createMultiEditor(makeViews(2));
    EXPECT_FALSE(container->isViewVisible(5));
    EXPECT_EQ(container->getViewForegroundColor(5), juce::Colours::black);
    EXPECT_FALSE(container->isViewVisible(-1));
}
} // namespace
} // namespace container_view_settings_test
