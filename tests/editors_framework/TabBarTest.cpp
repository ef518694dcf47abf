/*
 * Checks the tab bar EditorTabbedButtonBar, its buttons and arrows, and the EditorTabbedContainer
 * that pairs such a bar with content components. A FakeContainer stands in as owner: the widgets
 * ask it for view visibility and colour and send it requests, which it logs, while host actions
 * reach a RecordingListener. Tests set a size, add tabs, call the handlers directly and then
 * compare bounds, logs or rendered pixels. Many expected numbers come from the bar's depth, which
 * fixes the shortest tab length, the longest one and the overlap between neighbours.
 */
#include "editors/framework/core/DralUtilities.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"
#include "testing/images/ReferenceImages.h"

#include <gtest/gtest.h>

#include <functional>

namespace tab_bar_test
{
namespace
{
// Raw juce::ModifierKeys flags, with command as a key separate from ctrl, as on macOS.
constexpr int shift = 1, ctrl = 2, alt = 4, command = 8, right = 32;

juce::Image render(juce::Component& c)
{
    // Starts transparent, so pixels the component leaves alone keep an alpha of 0.
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, false);
    return image;
}

// A bar that records what its subclasses would be told.
class RecordingBar : public EditorTabbedButtonBar
{
public:
    using EditorTabbedButtonBar::EditorTabbedButtonBar;
    // Holds selections and popup requests in the order they came in, so a test can also prove that
    // nothing was reported.
    juce::StringArray events;
    void currentTabChanged(int index, const juce::String& name) override
    {
        events.add("current " + juce::String(index) + " " + name);
    }
    void popupMenuClickOnTab(int index, const juce::String& name) override
    {
        events.add("popup " + juce::String(index) + " " + name);
    }
};

class TabBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner.listener = &listener;
        // One flag per tab number, enough for the ten tabs of the largest tests. A view counts as
        // shown unless a test says otherwise.
        owner.viewVisible = {true, true, true, true, true, true, true, true, true, true};
    }
    // Tabs with one-letter names take the shortest length: twice the depth.
    void addTabs(EditorTabbedButtonBar& b, int n)
    {
        // The names run a, b, c and so on, and the index -1 appends, so a name also tells where
        // its tab started out.
        for (int i = 0; i < n; ++i)
            b.addTab(juce::String::charToString(juce::juce_wchar('a' + i)), juce::Colours::white,
                     -1);
    }
    // Asks the buttons themselves, not the bar's first and last numbers, so that it sees what is
    // really on show.
    juce::Array<int> visibleTabs(EditorTabbedButtonBar& b)
    {
        juce::Array<int> shown;
        for (int i = 0; i < b.getNumTabs(); ++i)
            if (b.getTabButton(i)->isVisible())
                shown.add(i);
        return shown;
    }
    juce::MouseEvent event(juce::Component* c, int mods)
    {
        return makeMouseEvent(c, {5.0f, 5.0f}, {5.0f, 5.0f}, mods);
    }

    // The bars are locals of the test bodies and so are gone before this owner and its listener.
    FakeContainer owner;
    RecordingListener listener;
};

TEST_F(TabBar, TabLengthsStayWithinTwoAndSevenDepths)
{
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    EXPECT_EQ(bar.getTabButtonSpaceAroundImage(), 4);
    // The overlap is a third of the depth, rounded down, plus 1: 20 gives 6 + 1 = 7, and a depth
    // of 0 still gives 1.
    const std::pair<int, int> overlaps[] = {{20, 7}, {30, 11}, {2, 1}, {0, 1}};
    for (auto [depth, overlap] : overlaps)
        EXPECT_EQ(bar.getTabButtonOverlap(depth), overlap) << depth;

    bar.addTab("a", juce::Colours::white, -1);
    bar.addTab(juce::String::repeatedString("long name ", 40), juce::Colours::white, -1);
    bar.addTab("   ", juce::Colours::white, -1); // blank but not empty: still a tab
    ASSERT_EQ(bar.getNumTabs(), 3);
    EXPECT_EQ(bar.getTabButton(0)->getBestTabLength(20), 40);
    EXPECT_EQ(bar.getTabButton(1)->getBestTabLength(20), 140);
    EXPECT_EQ(bar.getTabButton(2)->getBestTabLength(20), 40);
    // The raw width before the limits apply: twice the overlap of 7, to which the blank text adds
    // nothing. The best length raises it to 40.
    EXPECT_EQ(bar.getTabButton(0)->getTabButtonBestWidth(0, "   ", 20, *bar.getTabButton(0)), 14);
}

TEST_F(TabBar, TabsNeedingSlightlyMoreRoomAreSqueezedAndMoreGetArrows)
{
    // Three shortest tabs of depth 20: e = 7 + 8 = 15, total = 15 + 3 * (40 - 15) = 90.
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    addTabs(bar, 3);
    bar.setBounds(0, 0, 86, 20); // 90 / 86: about 105 %
    EXPECT_EQ(bar.getIncrementArrow(), nullptr);
    EXPECT_EQ(bar.getDecrementArrow(), nullptr);
    // Lengths and steps shrink by the same factor, 86 / 90. The effective overlap e stays 15, so
    // the tabs start 38 - 15 = 23 pixels apart. The pixel overlap of a button is not scaled
    // either.
    const int squeezed = int(40 * (86.0 / 90.0)); // 38
    EXPECT_EQ(bar.getTabButton(0)->getBounds(), juce::Rectangle<int>(0, 0, squeezed, 20));
    EXPECT_EQ(bar.getTabButton(1)->getBounds(), juce::Rectangle<int>(23, 0, squeezed, 20));
    EXPECT_EQ(bar.getTabButton(2)->getBounds(), juce::Rectangle<int>(46, 0, squeezed, 20));
    EXPECT_EQ(bar.getTabButton(0)->getOverlapPixels(), 7);

    // The limit for squeezing lies somewhere between these two widths; past it the tabs keep their
    // length and the arrows appear.
    bar.setBounds(0, 0, 78, 20); // about 115 %
    ASSERT_NE(bar.getIncrementArrow(), nullptr);
    ASSERT_NE(bar.getDecrementArrow(), nullptr);
    EXPECT_EQ(bar.getIncrementArrow()->getBounds(), juce::Rectangle<int>(70, 0, 10, 10));
    EXPECT_EQ(bar.getDecrementArrow()->getBounds(), juce::Rectangle<int>(0, 0, 10, 10));
    EXPECT_EQ(bar.getIncrementArrow()->getName(), "incrTabs");
    EXPECT_EQ(bar.getDecrementArrow()->getName(), "decrTabs");

    // With enough room the arrows are removed again, and a pointer to one taken earlier must not
    // be used any more. The tabs are back to 40 long and 40 - 15 = 25 apart.
    bar.setBounds(0, 0, 200, 20);
    EXPECT_EQ(bar.getIncrementArrow(), nullptr);
    EXPECT_EQ(bar.getTabButton(1)->getBounds(), juce::Rectangle<int>(25, 0, 40, 20));
}

TEST_F(TabBar, ArrowsSitAtTheEndsOfEachSide)
{
    struct Case
    {
        EditorTabbedButtonBar::Orientation o;
        juce::Point<int> increment, decrement;
    };
    // Bars of 100 x 20 (horizontal) or 20 x 100 (vertical), centres of the arrows.
    const Case cases[] = {{EditorTabbedButtonBar::TabsAtTop, {97, 5}, {5, 5}},
                          {EditorTabbedButtonBar::TabsAtBottom, {97, 5}, {5, 5}},
                          {EditorTabbedButtonBar::TabsAtRight, {17, 96}, {17, 5}},
                          {EditorTabbedButtonBar::TabsAtLeft, {5, 96}, {5, 5}}};
    for (const auto& c : cases)
    {
        RecordingBar bar(&owner, c.o);
        // Six tabs need 15 + 6 * 25 = 165 pixels, far more than the 100 given, so the arrows must
        // appear on each side.
        addTabs(bar, 6);
        if (bar.isHorizontal())
            bar.setBounds(0, 0, 100, 20);
        else
            bar.setBounds(0, 0, 20, 100);
        ASSERT_NE(bar.getIncrementArrow(), nullptr) << int(c.o);
        EXPECT_EQ(bar.getIncrementArrow()->getBounds().getCentre(), c.increment) << int(c.o);
        EXPECT_EQ(bar.getDecrementArrow()->getBounds().getCentre(), c.decrement) << int(c.o);
    }
}

TEST_F(TabBar, ArrowsScrollTheVisibleTabs)
{
    // Six tabs of 40 in a bar of 100: room 97, four tabs fit when filling forward.
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    addTabs(bar, 6);
    bar.setBounds(0, 0, 100, 20);
    EXPECT_EQ(visibleTabs(bar), juce::Array<int>({0, 1, 2, 3}));
    EXPECT_EQ(bar.getVisibleTabCount(), 4);

    // The click makes the first hidden tab, number 4, the last one shown; the bar then fills
    // towards the front as far as there is room, which drops tabs 0 and 1.
    bar.buttonClicked(bar.getIncrementArrow()); // ends at tab 4, filling backward
    EXPECT_FALSE(bar.isFillingForward());
    EXPECT_EQ(visibleTabs(bar), juce::Array<int>({2, 3, 4}));
    // A scrolled range starts at the bar's edge again, whatever the number of its first tab.
    EXPECT_EQ(bar.getTabButton(2)->getX(), 0);

    bar.buttonClicked(bar.getIncrementArrow());
    EXPECT_EQ(visibleTabs(bar), juce::Array<int>({3, 4, 5}));
    bar.buttonClicked(bar.getIncrementArrow()); // already at the last tab
    EXPECT_EQ(visibleTabs(bar), juce::Array<int>({3, 4, 5}));

    bar.buttonClicked(bar.getDecrementArrow()); // starts at tab 2, filling forward
    EXPECT_TRUE(bar.isFillingForward());
    EXPECT_EQ(visibleTabs(bar), juce::Array<int>({2, 3, 4, 5}));
}

TEST_F(TabBar, ScrolledRangeFollowsRemovals)
{
    // A bar of 50 shows two tabs; scroll to the end, then remove tabs from the front.
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    addTabs(bar, 10);
    bar.setBounds(0, 0, 50, 20);
    // More clicks than the way to the last tab needs; the surplus ones change nothing.
    for (int i = 0; i < 9; ++i)
        bar.buttonClicked(bar.getIncrementArrow());
    // One step back switches to filling forward, so the range is now held by its first tab, number
    // 8, which the removals below will soon make too large.
    bar.buttonClicked(bar.getDecrementArrow());
    EXPECT_EQ(visibleTabs(bar), juce::Array<int>({8, 9}));
    while (bar.getNumTabs() > 2)
    {
        // Taking the front tab lowers the numbers of those behind it, so the bar must pull its
        // range back with them or it would point past the end and show nothing.
        bar.removeTab(0);
        EXPECT_FALSE(visibleTabs(bar).isEmpty()) << bar.getNumTabs();
        EXPECT_LT(bar.getLastVisibleTab(), bar.getNumTabs());
    }
}

TEST_F(TabBar, ATabLongerThanTheRoomIsStillShown)
{
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    addTabs(bar, 2);
    // The text runs to 200 characters and is cut to the longest length, seven times the depth of
    // 20.
    bar.addTab(juce::String::repeatedString("wide ", 40), juce::Colours::white, -1);
    bar.setBounds(0, 0, 100, 20); // the wide tab alone needs 140
    bar.buttonClicked(bar.getIncrementArrow());
    bar.buttonClicked(bar.getIncrementArrow());
    EXPECT_EQ(bar.getLastVisibleTab(), 2);
    // A range may never become empty: the tab wanted is shown by itself even though 140 pixels do
    // not fit.
    EXPECT_EQ(visibleTabs(bar), juce::Array<int>({2}));
    // Two clicks would lead from tab 2 to tab 0; the third checks that the bar stops there.
    bar.buttonClicked(bar.getDecrementArrow());
    bar.buttonClicked(bar.getDecrementArrow());
    bar.buttonClicked(bar.getDecrementArrow());
    EXPECT_EQ(bar.getFirstVisibleTab(), 0);
    EXPECT_TRUE(visibleTabs(bar).contains(0));
}

TEST_F(TabBar, HeldArrowRepeatsAfter500msThenEvery140ms)
{
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    // Ten tabs leave enough hidden ones for the four scrolls below, each of which has to move the
    // range by one.
    addTabs(bar, 10);
    bar.setBounds(0, 0, 100, 20);
    TabBarArrowButton* arrow = bar.getIncrementArrow();
    ASSERT_NE(arrow, nullptr);
    const int last = bar.getLastVisibleTab();

    arrow->setMousePressed(true); // scrolls at once
    EXPECT_TRUE(arrow->isMousePressed());
    EXPECT_EQ(bar.getLastVisibleTab(), last + 1);
    EXPECT_EQ(listener.count("doAction refresh"), 1);
    ASSERT_NE(arrow->getRepeatTimer(), nullptr);
    EXPECT_TRUE(arrow->getRepeatTimer()->isTimerRunning());
    EXPECT_EQ(arrow->getRepeatTimer()->getTimerInterval(), 500);

    for (int repeat = 1; repeat <= 3; ++repeat)
    {
        // Calls the timer's callback by hand, so the test does not wait for real time. The first
        // repeat also shortens the interval from 500 to 140.
        arrow->scrollButtonTimerCallback();
        EXPECT_EQ(bar.getLastVisibleTab(), last + 1 + repeat);
        EXPECT_EQ(arrow->getRepeatTimer()->getTimerInterval(), 140);
    }
    // One refresh for the press and one for each of the three repeats.
    EXPECT_EQ(listener.count("doAction refresh"), 4);

    arrow->setMousePressed(false);
    EXPECT_FALSE(arrow->isMousePressed());
    // The release stops the timer but keeps it, and it does not scroll once more.
    EXPECT_FALSE(arrow->getRepeatTimer()->isTimerRunning());
    EXPECT_EQ(bar.getLastVisibleTab(), last + 4);
}

// A host that drops every tab when asked to refresh: the arrow goes away in its own click.
class ClearingListener : public RecordingListener
{
public:
    // Stays null until the bar is complete, so that earlier refreshes clear nothing.
    EditorTabbedButtonBar* bar = nullptr;
    void doAction(juce::String action) override
    {
        RecordingListener::doAction(action);
        if (bar != nullptr)
            bar->clearTabs();
    }
};

TEST_F(TabBar, ArrowDeletedByItsOwnRepeatStopsQuietly)
{
    ClearingListener clearing;
    // Must replace the fixture's listener before the bar is made and the press refers to it.
    owner.listener = &clearing;
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    addTabs(bar, 10);
    bar.setBounds(0, 0, 100, 20);
    ASSERT_NE(bar.getIncrementArrow(), nullptr);
    clearing.bar = &bar;
    // The press scrolls, the scroll asks the host for a refresh, and the host clears the tabs and
    // with them this arrow, all before setMousePressed returns. After the scroll the arrow
    // therefore has to check that it still exists before it touches its own members or starts the
    // timer.
    bar.getIncrementArrow()->setMousePressed(true);
    EXPECT_EQ(bar.getIncrementArrow(), nullptr);
    EXPECT_EQ(bar.getNumTabs(), 0);
}

TEST_F(TabBar, AddRemoveAndSelectKeepTheCurrentTabConsistent)
{
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    bar.setBounds(0, 0, 400, 20);
    // An empty name adds nothing: no tab, no selection and no report.
    bar.addTab("", juce::Colours::red, -1);
    EXPECT_EQ(bar.getNumTabs(), 0);
    EXPECT_EQ(bar.getCurrentTabIndex(), -1);
    EXPECT_TRUE(bar.events.isEmpty());

    // The first real tab becomes current by itself and is reported.
    bar.addTab("b", juce::Colours::blue, -1);
    EXPECT_EQ(bar.events, juce::StringArray({"current 0 b"}));
    bar.addTab("a", juce::Colours::red, 0); // inserted in front: "b" moves to 1
    // An index past the end appends.
    bar.addTab("c", juce::Colours::green, 99);
    EXPECT_EQ(bar.getTabNames(), juce::StringArray({"a", "b", "c"}));
    // Buttons carry their own index, which has to be renumbered after an insertion in front of
    // them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar.getTabButton(i)->getIndex(), i);
    EXPECT_EQ(bar.getCurrentTabIndex(), 0); // the number stays: it now names "a"
    EXPECT_EQ(bar.getTabBackgroundColour(1), juce::Colours::blue);
    EXPECT_EQ(bar.getTabBackgroundColour(3), juce::Colours::transparentBlack);
    EXPECT_EQ(bar.getTabBackgroundColour(-1), juce::Colours::transparentBlack);

    bar.events.clear();
    // Selecting switches the toggle state of the old and the new button and reports once; the
    // repeated call below must add no second entry.
    bar.setCurrentTabIndex(2, true);
    EXPECT_TRUE(bar.getTabButton(2)->getToggleState());
    EXPECT_FALSE(bar.getTabButton(0)->getToggleState());
    bar.setCurrentTabIndex(2, true); // unchanged: nothing
    EXPECT_EQ(bar.events, juce::StringArray({"current 2 c"}));

    bar.removeTab(2); // the current last tab: the new last one becomes current
    EXPECT_EQ(bar.getCurrentTabIndex(), 1);
    EXPECT_EQ(bar.events[1], "current 1 b");
    bar.removeTab(0); // an earlier tab: the number 1 is out of range now, so 0
    EXPECT_EQ(bar.getCurrentTabIndex(), 0);
    bar.removeTab(5); // out of range: nothing
    EXPECT_EQ(bar.getNumTabs(), 1);
    bar.removeTab(0);
    EXPECT_EQ(bar.getCurrentTabIndex(), -1);
    // The last removal leaves no selection, reported as -1 with an empty name, hence the space at
    // the end.
    EXPECT_EQ(bar.events.strings.getLast(), "current -1 ");

    bar.addTab("x", juce::Colours::red, -1);
    bar.addTab("y", juce::Colours::red, -1);
    // An index with no tab behind it clears the selection instead of being limited to the last
    // tab.
    bar.setCurrentTabIndex(7, true);
    EXPECT_EQ(bar.getCurrentTabIndex(), -1);
    bar.setTabName(1, "z");
    EXPECT_EQ(bar.getTabButton(1)->getButtonText(), "z");
    bar.clearTabs();
    EXPECT_EQ(bar.getNumTabs(), 0);
    EXPECT_EQ(bar.getTabButton(0), nullptr);
    // The component behind the front tab belongs to the bar and not to a tab, so it outlives
    // clearTabs.
    EXPECT_NE(bar.getBehindFrontComponent(), nullptr);
}

TEST_F(TabBar, RemovingAnEarlierTabKeepsTheNumberWithoutReport)
{
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    bar.setBounds(0, 0, 400, 20);
    addTabs(bar, 4);
    // The current tab is "c" here. The removal moves "d" to number 2, and since the bar remembers
    // a number and not a tab, "d" becomes current without a change to report.
    bar.setCurrentTabIndex(2, true);
    bar.events.clear();
    bar.removeTab(0);
    EXPECT_EQ(bar.getCurrentTabIndex(), 2);
    EXPECT_EQ(bar.getCurrentTabName(), "d");
    EXPECT_TRUE(bar.events.isEmpty());
    // The toggle state belongs to the button, so it is checked once refresh has matched the
    // buttons to the current number.
    bar.refresh();
    EXPECT_TRUE(bar.getTabButton(2)->getToggleState());
}

TEST_F(TabBar, ClicksFollowTheModifierKeys)
{
    struct Case
    {
        int mods;
        bool viewVisible;
        juce::StringArray ownerLog;
        juce::StringArray barEvents;
    };
    // The popup keys are looked at first: ctrl wins even with command held. Command then flips the
    // view's visibility, with or without alt, and alt without command shows the view solo. What
    // remains, shift included, is a plain selection.
    const Case cases[] = {
        {ctrl, true, {}, {"popup 1 b"}},
        {right, true, {}, {"popup 1 b"}},
        {command | ctrl, true, {}, {"popup 1 b"}},
        {command, true, {"setViewVisible 1 0", "outputViewAtoms 1 visible 0"}, {}},
        {command, false, {"setViewVisible 1 1", "outputViewAtoms 1 visible 1"}, {}},
        {command | alt, true, {"setViewVisible 1 0", "outputViewAtoms 1 visible 0"}, {}},
        {alt, true, {"setSoloView 1", "outputViewAtoms 1 visible solo"}, {}},
        {shift, true, {}, {"current 1 b"}},
        {0, true, {}, {"current 1 b"}},
    };
    for (const auto& c : cases)
    {
        RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
        bar.setBounds(0, 0, 400, 20);
        addTabs(bar, 2);
        owner.viewVisible.set(1, c.viewVisible);
        // Adding the tabs has already left reports, which must not be mixed with those of the
        // click.
        owner.clearLog();
        bar.events.clear();
        // Tab 0 is current, so a plain click on tab 1 is a real change and gets reported.
        bar.getTabButton(1)->clicked(juce::ModifierKeys(c.mods));
        EXPECT_EQ(owner.log, c.ownerLog) << c.mods;
        EXPECT_EQ(bar.events, c.barEvents) << c.mods;
    }
}

TEST_F(TabBar, HiddenViewLabelIsStruckThrough)
{
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    bar.setBounds(0, 0, 400, 20);
    // A dot leaves almost no ink, so a dark pixel at the tested place can come from the strike
    // line alone.
    bar.addTab(".", juce::Colours::white, -1);
    EditorTabBarButton* tab = bar.getTabButton(0);
    tab->setSize(80, 20);
    // Face (4, 4, 72, 16); text area 6 px in from each end; strike line at y = 4 + 8.
    const juce::Colour visible = render(*tab).getPixelAt(12, 12);
    EXPECT_EQ(visible, juce::Colours::white);
    owner.viewVisible.set(0, false);
    const juce::Colour hidden = render(*tab).getPixelAt(12, 12);
    EXPECT_LT(hidden.getBrightness(), 0.9f);
    // Two pixels lower the tab is still white: a thin line is drawn, the label is not covered.
    EXPECT_EQ(render(*tab).getPixelAt(12, 14), juce::Colours::white);

    owner.vertical = true; // the line runs across a vertical container's tab
    const juce::Image across = render(*tab);
    EXPECT_EQ(across.getPixelAt(12, 12), juce::Colours::white);
    // Now the line runs from top to bottom through the middle of the face, x = 4 + 72 / 2 = 40.
    EXPECT_LT(across.getPixelAt(40, 6).getBrightness(), 0.9f);
}

// A label that hardly stands out from its tab as drawn (a contrast below 4.5 at the
// label's opacity of 0.8) is written in black or white, whichever stands out more; one
// that stands out keeps its view's colour.
TEST_F(TabBar, FaintLabelsGiveWayToBlackOrWhite)
{
    // The number in a name is the contrast as drawn, with the opacity applied. For grey 0x66 = 102
    // on white the drawn value is 102 * 0.8 + 255 * 0.2, about 133, with a contrast near 3.7, so
    // black takes over. At full opacity the same grey would reach about 5.7 and be kept.
    struct Case
    {
        const char* name;
        juce::Colour tab;
        juce::Colour view;
        juce::Colour drawn;
    };
    const juce::Colour white = juce::Colours::white, black = juce::Colours::black;
    const Case cases[] = {
        {"grey on white, 3.7", white, juce::Colour(0xff666666), black},
        {"grey on white, 5.0", white, juce::Colour(0xff4c4c4c), juce::Colour(0xff4c4c4c)},
        {"grey on black, 3.6", black, juce::Colour(0xff808080), white},
        {"light grey on black, 6.3", black, juce::Colour(0xffb0b0b0), juce::Colour(0xffb0b0b0)},
        {"translucent red on white", white, juce::Colours::red.withAlpha(0.3f), black},
        {"the tab's own blue", juce::Colour(0xff3050a0), juce::Colour(0xff3050a0), white},
    };
    for (const Case& c : cases)
    {
        RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
        bar.setBounds(0, 0, 400, 40);
        bar.addTab("HH", c.tab, -1);
        EditorTabBarButton* tab = bar.getTabButton(0);
        // A large tab gives letters with stems wide enough to cover whole pixels, which the search
        // below relies on.
        tab->setSize(120, 40);
        owner.viewForeground = c.view;
        const juce::Image image = render(*tab);
        // The label's inkiest pixel, in the middle of the face: a stem of a letter, wholly
        // covered.
        const juce::Rectangle<int> middle(30, 10, 60, 24);
        const juce::Colour ground = c.tab.withAlpha(1.0f);
        juce::Colour inkiest = ground;
        // A colour has a contrast of 1 with itself, the lowest there is, so any pixel that differs
        // visibly can take the lead.
        double strongest = 1.0;
        for (int y = middle.getY(); y < middle.getBottom(); ++y)
            for (int x = middle.getX(); x < middle.getRight(); ++x)
            {
                const juce::Colour p = image.getPixelAt(x, y);
                const double r = DralUtilities::contrastRatio(ground, p);
                if (r > strongest)
                {
                    strongest = r;
                    inkiest = p;
                }
            }
        // What the chosen colour looks like once painted at the label's opacity: black on white
        // leaves 255 * 0.2 = 51 in each channel. The tolerance of 3 allows for rounding while
        // blending.
        const juce::Colour expected = ground.overlaidWith(c.drawn.withMultipliedAlpha(0.8f));
        EXPECT_NEAR(inkiest.getRed(), expected.getRed(), 3) << c.name;
        EXPECT_NEAR(inkiest.getGreen(), expected.getGreen(), 3) << c.name;
        EXPECT_NEAR(inkiest.getBlue(), expected.getBlue(), 3) << c.name;
        EXPECT_GE(strongest, 4.5) << c.name;
    }
}

// Told that its views changed, the bar draws again when a label's view changed colour or
// visibility since the label was drawn: its picture is then the one drawn from nothing.
TEST_F(TabBar, LabelsFollowTheirViewsWhenTold)
{
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    bar.setBounds(0, 0, 300, 24);
    addTabs(bar, 3);
    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };
    // The changes build on one another: each is compared with the picture left by the one before,
    // so their order matters.
    const Change changes[] = {
        {"a view hidden", [&] { owner.viewVisible.set(1, false); }},
        {"shown again", [&] { owner.viewVisible.set(1, true); }},
        {"a colour", [&] { owner.viewForeground = juce::Colours::darkblue; }},
    };
    // Its kept picture is the one a parent paints.
    juce::Component parent;
    parent.setSize(bar.getWidth(), bar.getHeight());
    // The bar has to be painted through a parent, because rendering it directly would go round the
    // picture it keeps.
    parent.addAndMakeVisible(bar);
    juce::Image before = render(parent);
    for (const Change& c : changes)
    {
        c.apply();
        // This call alone has to make the bar give up its kept picture; nothing else here asks for
        // a repaint.
        bar.viewsChanged();
        const juce::Image now = render(parent);
        EXPECT_GT(compareImages(now, before, 0).pixels, 0) << c.name << ": the labels stay";
        ASSERT_NE(bar.getCachedComponentImage(), nullptr);
        // Throwing the kept picture away forces a full drawing. If it matches what viewsChanged
        // produced, no stale part was left behind.
        bar.getCachedComponentImage()->invalidateAll();
        EXPECT_EQ(compareImages(now, render(parent), 0).pixels, 0) << c.name;
        before = now;
    }
    parent.removeChildComponent(&bar);
}

TEST_F(TabBar, FrontTabIsFilledWithItsViewColour)
{
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    bar.setBounds(0, 0, 400, 20);
    bar.addTab("a", juce::Colours::red, -1);
    bar.addTab("b", juce::Colours::blue, -1);
    // The first tab added is the current one and therefore in front.
    EditorTabBarButton* front = bar.getTabButton(0);
    EditorTabBarButton* back = bar.getTabButton(1);
    front->setSize(80, 20);
    back->setSize(80, 20);
    EXPECT_EQ(render(*front).getPixelAt(15, 18), juce::Colours::red);
    // 0.9 * 255 = 229.5, so the alpha is compared with 230 and may be off by 1.
    const juce::Colour behind = render(*back).getPixelAt(15, 18);
    EXPECT_NEAR(behind.getAlpha(), 230, 1);                   // alpha 0.9 behind the front tab
    EXPECT_EQ(render(*front).getPixelAt(1, 1).getAlpha(), 0); // outside the face
}

TEST_F(TabBar, DeleteCrossOnlyWhileCommandAndAltAreHeld)
{
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    bar.setBounds(0, 0, 400, 20);
    addTabs(bar, 2);
    EditorTabBarButton* tab = bar.getTabButton(1);
    tab->setSize(40, 20);
    DeleteTabButton* cross = tab->getDeleteCross();

    struct Step
    {
        const char* what;
        int mods;
        bool shown;
    };
    // The steps act on one tab in turn, each from the state the last one left. Both keys are
    // needed and an extra shift does no harm; moving without them hides the cross, and leaving
    // hides it even while they are held.
    const Step steps[] = {{"enter", command, false},
                          {"move", command | alt, true},
                          {"move", command | alt | shift, true},
                          {"move", command, false},
                          {"move", alt, false},
                          {"move", command | alt, true},
                          {"exit", command | alt, false},
                          {"enter", command | alt, true}};
    for (const auto& s : steps)
    {
        const juce::MouseEvent e = event(tab, s.mods);
        if (juce::String(s.what) == "enter")
            tab->mouseEnter(e);
        else if (juce::String(s.what) == "move")
            tab->mouseMove(e);
        else
            tab->mouseExit(e);
        EXPECT_EQ(tab->isDeleteCrossVisible(), s.shown) << s.what << " " << s.mods;
        // A hidden cross is taken out of the tab altogether, so it cannot catch mouse events
        // there.
        EXPECT_EQ(cross->getParentComponent() == tab, s.shown) << s.what << " " << s.mods;
    }
    // Centred on (20, 12), the middle of the face, which starts 4 pixels below the top of the tab.
    EXPECT_EQ(cross->getBounds(), juce::Rectangle<int>(14, 6, 12, 12));

    cross->mouseEnter(event(cross, command | alt));
    EXPECT_TRUE(cross->isHovered());
    // The press asks the owner to remove the tab. The fake owner just logs this, so the tab can
    // still be used below.
    cross->mouseDown(event(cross, command | alt));
    EXPECT_TRUE(owner.has("removeTab 1"));
    // Over the cross the tab gets no mouse moves of its own, so the cross has to watch the keys
    // and hide itself through the tab.
    cross->mouseMove(event(cross, command)); // keys released over the cross
    EXPECT_FALSE(tab->isDeleteCrossVisible());
}

TEST_F(TabBar, DeleteCrossPlacementFollowsTheSide)
{
    struct Case
    {
        bool ownerVertical;
        EditorTabbedButtonBar::Orientation o;
        juce::Rectangle<int> cross;
    };
    // A tab of 20 x 40 across a vertical bar, 40 x 20 along a horizontal one.
    const Case cases[] = {{true, EditorTabbedButtonBar::TabsAtRight, {1, 14, 12, 12}},
                          {false, EditorTabbedButtonBar::TabsAtLeft, {6, 14, 12, 12}},
                          {true, EditorTabbedButtonBar::TabsAtTop, {14, 6, 12, 12}}};
    // Along the tab the cross is centred, 14 + 6 = 20 of 40. Across it, it sits towards the
    // content: at x = 1 for tabs on the right, at x = 6 for tabs on the left and at y = 6 for tabs
    // on top.
    for (const auto& c : cases)
    {
        owner.vertical = c.ownerVertical;
        RecordingBar bar(&owner, c.o);
        bar.addTab("a", juce::Colours::white, -1);
        EditorTabBarButton* tab = bar.getTabButton(0);
        if (bar.isHorizontal())
            tab->setSize(40, 20);
        else
            tab->setSize(20, 40);
        EXPECT_EQ(tab->getDeleteCross()->getBounds(), c.cross) << int(c.o);
    }
}

TEST_F(TabBar, HitTestIgnoresTheSlantedCorners)
{
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    bar.setBounds(0, 0, 400, 20);
    addTabs(bar, 1);
    EditorTabBarButton* tab = bar.getTabButton(0);
    tab->setBounds(0, 0, 60, 20);
    // Set by hand, since the button is sized here without the bar's layout. The slanted ends
    // depend on it: x = 5 misses the shape high up and hits it near the foot, where it is wider.
    tab->setOverlapPixels(7);
    EXPECT_TRUE(tab->hitTest(30, 10));
    EXPECT_TRUE(tab->hitTest(30, 19)); // the content side is part of the face
    EXPECT_FALSE(tab->hitTest(30, 1)); // above the face
    EXPECT_FALSE(tab->hitTest(5, 5));  // outside the slanted left edge
    EXPECT_TRUE(tab->hitTest(5, 18));  // inside the shape near its foot
}

TEST_F(TabBar, AddTabButtonOnlyWhenTheHostCanAppendViews)
{
    {
        RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
        EXPECT_EQ(bar.getAddTabButton(), nullptr);
    }
    // Must be set before the bar is made: the question is asked in the constructor, as the first
    // bar without a button shows.
    listener.canAppend = true;
    RecordingBar bar(&owner, EditorTabbedButtonBar::TabsAtTop);
    juce::DrawableButton* add = bar.getAddTabButton();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->getName(), "tabs");
    EXPECT_TRUE(add->isAlwaysOnTop());
    addTabs(bar, 2);
    bar.setBounds(0, 0, 200, 30); // depth 30: e = 19; tabs of 60 end at p = 82
    EXPECT_TRUE(add->isVisible());
    // With e = 11 + 8 = 19 each tab advances by 60 - 19 = 41, so two end at 82. Across the bar the
    // button is centred: (30 - 20) / 2 = 5.
    EXPECT_EQ(add->getBounds(), juce::Rectangle<int>(82 + 9, 5, 20, 20));
    bar.setBounds(0, 0, 200, 12); // a thin bar: the button is as thick as the bar
    EXPECT_EQ(add->getHeight(), 12);

    bar.buttonClicked(add);
    EXPECT_TRUE(owner.has("appendNewTab"));

    // Ten tabs do not fit into 100 pixels. The button belongs behind the last tab and is hidden
    // while that one is out of sight.
    addTabs(bar, 8);
    bar.setBounds(0, 0, 100, 20);
    EXPECT_FALSE(add->isVisible()); // scrolled short of the last tab
}

// ---------------------------------------------------------------- tabbed container

class TabbedContainer : public TabBar
{
protected:
    struct Content : juce::Component
    {
    };
    // Built together with the fixture, so before SetUp gives the owner its listener, and destroyed
    // before the owner it points to.
    EditorTabbedContainer tc{&owner, EditorTabbedButtonBar::TabsAtTop};
};

TEST_F(TabbedContainer, EmptyNameRecordsTheContentButAddsNoTab)
{
    // Locals like these die before tc does, so the container must cope with content that vanishes
    // while still registered.
    Content a, b;
    tc.addTab("", juce::Colours::red, &a, false, -1);
    EXPECT_EQ(tc.getNumTabs(), 0);
    EXPECT_EQ(tc.getNumContentComponents(), 1);
    EXPECT_EQ(tc.getTabContentComponent(0), &a);
    EXPECT_EQ(tc.getIndexOfTabContentComponent(&a), -1); // no tab shows it
    EXPECT_EQ(tc.getCurrentTabIndex(), -1);

    // The next tab is number 0 on the bar but its content is entry 1.
    tc.addTab("b", juce::Colours::blue, &b, false, -1);
    EXPECT_EQ(tc.getNumTabs(), 1);
    EXPECT_EQ(tc.getTabContentComponent(1), &b);
    // Tab 0 was selected when "b" was added, and the selected number picks the content entry with
    // the same number, which is a.
    EXPECT_TRUE(tc.isSelected(&a));
}

TEST_F(TabbedContainer, TabChangesShowTheContentThenTellTheOwner)
{
    Content a, b;
    tc.setBounds(0, 0, 200, 100);
    tc.addTab("a", juce::Colours::red, &a, false, -1);
    tc.addTab("b", juce::Colours::blue, &b, false, -1);
    EXPECT_TRUE(tc.isSelected(&a));
    EXPECT_EQ(a.getParentComponent(), &tc);
    // Adding the first tab already selects it, and the owner hears of that too.
    EXPECT_TRUE(owner.has("currentTabChanged 0"));

    owner.clearLog();
    tc.setCurrentTabIndex(1);
    EXPECT_EQ(owner.log, juce::StringArray({"currentTabChanged 1"}));
    EXPECT_TRUE(tc.isSelected(&b));
    EXPECT_FALSE(a.isVisible());
    // The old content is removed from the container as well as hidden; a later selection has to
    // add it again.
    EXPECT_EQ(a.getParentComponent(), nullptr);
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(tc.getCurrentTabName(), "b");
    // Default depth 30 and outline 1: the side next to the bar has no outline, so the height is
    // 100 - 30 - 1 = 69 and the width 200 - 2 = 198.
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(1, 30, 198, 69));
}

TEST_F(TabbedContainer, RemovalDeletesOnlyMarkedContent)
{
    tc.setBounds(0, 0, 200, 100);
    auto* owned = new Content;
    // Turns null when the component is deleted, which lets the test see the deletion without
    // touching freed memory.
    juce::Component::SafePointer<juce::Component> ownedWatch(owned);
    Content kept;
    tc.addTab("owned", juce::Colours::red, owned, true, -1);
    tc.addTab("kept", juce::Colours::blue, &kept, false, -1);
    // The fourth argument of addTab is kept as a property on the content itself; removal reads it
    // to decide about deleting.
    EXPECT_TRUE(bool(owned->getProperties()["deleteByTabComp_"]));
    EXPECT_FALSE(bool(kept.getProperties()["deleteByTabComp_"]));

    tc.removeTab(0); // the shown content is deleted, the kept one stays
    EXPECT_EQ(ownedWatch.getComponent(), nullptr);
    EXPECT_EQ(tc.getNumTabs(), 1);
    EXPECT_EQ(tc.getTabContentComponent(0), &kept);

    // This content lives on the stack, so the container must let go of it without deleting it.
    tc.removeTab(0);
    EXPECT_EQ(tc.getNumContentComponents(), 0);
    EXPECT_EQ(tc.getCurrentContentComponent(), nullptr);

    auto* later = new Content;
    juce::Component::SafePointer<juce::Component> laterWatch(later);
    tc.addTab("later", juce::Colours::red, later, true, -1);
    // Clearing follows the same ownership rule as removing a single tab.
    tc.clearTabs();
    EXPECT_EQ(laterWatch.getComponent(), nullptr);
    EXPECT_EQ(tc.getNumTabs(), 0);
}

TEST_F(TabbedContainer, ContentDeletedByItsOwnerIsForgotten)
{
    tc.setBounds(0, 0, 200, 100);
    auto view = std::make_unique<Content>();
    tc.addTab("v", juce::Colours::red, view.get(), false, -1);
    EXPECT_TRUE(tc.isSelected(view.get()));
    // The container holds the content by a weak reference. The tab and its entry remain, but the
    // entry now reads as null.
    view.reset();
    EXPECT_EQ(tc.getCurrentContentComponent(), nullptr);
    EXPECT_EQ(tc.getTabContentComponent(0), nullptr);
    // Laying out and refreshing must get past the empty entry; reaching the end without a crash is
    // the check.
    tc.refresh();
    tc.resized();
}

TEST_F(TabbedContainer, BarAndContentFollowTheSide)
{
    struct Case
    {
        EditorTabbedButtonBar::Orientation o;
        juce::Rectangle<int> bar, content;
    };
    // 200 x 100, depth 20, outline 1, indent 2.
    const Case cases[] = {
        {EditorTabbedButtonBar::TabsAtTop, {0, 0, 200, 20}, {3, 22, 194, 75}},
        {EditorTabbedButtonBar::TabsAtBottom, {0, 80, 200, 20}, {3, 3, 194, 75}},
        {EditorTabbedButtonBar::TabsAtLeft, {0, 0, 20, 100}, {22, 3, 175, 94}},
        {EditorTabbedButtonBar::TabsAtRight, {180, 0, 20, 100}, {3, 3, 175, 94}},
    };
    Content c;
    tc.addTab("c", juce::Colours::red, &c, false, -1);
    tc.setTabBarDepth(20);
    tc.setIndent(2);
    tc.setOutline(juce::Colours::grey, 1);
    tc.setBounds(0, 0, 200, 100);
    // Content keeps outline plus indent, 3 pixels, from the free sides but just the indent from
    // the bar. With tabs on top it starts at y = 20 + 2 = 22 and is 100 - 22 - 3 = 75 high. The
    // same container is turned from side to side, so nothing of the previous layout may remain.
    for (const auto& k : cases)
    {
        tc.setOrientation(k.o);
        EXPECT_EQ(tc.getOrientation(), k.o);
        EXPECT_EQ(tc.getTabbedButtonBar().getBounds(), k.bar) << int(k.o);
        EXPECT_EQ(c.getBounds(), k.content) << int(k.o);
    }
}

TEST_F(TabbedContainer, PaintFillsWithTheFrontTabColourAndFramesIt)
{
    tc.setBounds(0, 0, 100, 60);
    tc.setTabBarDepth(20);
    Content c;
    tc.addTab("c", juce::Colours::red, &c, false, -1);
    juce::Image image(juce::Image::ARGB, 100, 60, true);
    {
        // The context ends with its block, so the drawing is finished before pixels are read.
        // Calling paint directly leaves out the child components.
        juce::Graphics g(image);
        tc.paint(g);
    }
    EXPECT_EQ(image.getPixelAt(50, 40), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(50, 19), juce::Colours::grey); // frame, 1 px into the bar
    EXPECT_EQ(image.getPixelAt(0, 40), juce::Colours::grey);
    EXPECT_EQ(image.getPixelAt(50, 10).getAlpha(), 0); // the bar's own area
}

TEST_F(TabbedContainer, BackgroundChangesRecolourTabsAndDropTheFrame)
{
    Content a, b;
    tc.addTab("a", juce::Colours::red, &a, false, -1);
    tc.addTab("b", juce::Colours::red, &b, false, -1);
    owner.clearLog();
    // A valid index recolours that tab alone, sets the outline's thickness to 0 and its colour to
    // the new one.
    tc.backgroundChanged(1, juce::Colours::green);
    EXPECT_EQ(owner.log, juce::StringArray({"setOpacity 0 0.5"}));
    EXPECT_EQ(tc.getTabBackgroundColour(0), juce::Colours::red);
    EXPECT_EQ(tc.getTabBackgroundColour(1), juce::Colours::green);
    EXPECT_EQ(tc.getOutlineThickness(), 0);
    EXPECT_EQ(tc.getOutlineColour(), juce::Colours::green);

    // The index -1 stands for the whole container, so both tabs take the colour.
    tc.backgroundChanged(-1, juce::Colours::yellow);
    EXPECT_EQ(tc.getTabBackgroundColour(0), juce::Colours::yellow);
    EXPECT_EQ(tc.getTabBackgroundColour(1), juce::Colours::yellow);
}
} // namespace
} // namespace tab_bar_test
