/*
 * Drives an EditorToolbar without a real editor container: FakeToolbarOwner supplies the settings
 * and pictures that the strip asks for, and synthetic mouse events are passed straight to its
 * handlers. Results are read back from the toolbar's getters, from the owner's and listener's
 * string logs, and from pixels of an image that the strip was painted into. With six tools shown,
 * indices 0 to 5 are tools and interfaces start at 6; without tools the interfaces start at 0. The
 * owner's orientation, position and editor are set before a toolbar is made, and a pointer must
 * enter the strip before its moves count. The list of interface kinds is shared by the whole file
 * and is reset before each test.
 */
#include "editors/framework/widgets/EditorToolbar.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/StubEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace toolbar_test
{
namespace
{
// Raw juce::ModifierKeys bit, passed as a plain number through at() to build the event.
constexpr int command = 8;

// Blue is 255 here and 0 in interfaceColour(), so a tool pixel can't be taken for an interface
// pixel. The red step of 40 keeps the six tools apart: tool 2 gives 80 and tool 5 gives 200. A
// tool number of 7 would already wrap in uint8.
juce::Colour toolColour(int tool)
{
    return juce::Colour(juce::uint8(40 * tool), 0, 255);
}
// The green step of 15 separates the kinds, and the offset of 20 keeps kind 0 from being black.
// The value fits uint8 up to kind 15 (245); from kind 16 on it would wrap and could be mistaken
// for another kind.
juce::Colour interfaceColour(int kind)
{
    return juce::Colour(0, juce::uint8(15 * kind + 20), 0);
}

// One uniform colour, so the middle of an icon keeps its exact value when the picture is scaled to
// the icon's square, and tests can compare pixels for equality.
juce::Image solid(juce::Colour c)
{
    juce::Image image(juce::Image::ARGB, 12, 12, true);
    image.clear(image.getBounds(), c);
    return image;
}

// The editor container as the toolbar sees it, with solid-colour pictures per kind and tool.
class FakeToolbarOwner : public juce::Component, public EditorToolbarOwner
{
public:
    bool vertical = false;
    DralEditor* editor = nullptr;
    DralTypes::position_type position = DralTypes::position_bottom;
    DralTypes::toolbar_visibility visibility = DralTypes::toolbar_visible;
    bool retracted = false;
    DralTypes::tool_name tool = DralTypes::tool_edit;
    DralEditorListener* listener = nullptr;
    juce::StringArray log;
    // Counts calls of resized(), including the one that setSize() causes in SetUp, so tests
    // compare against a count taken beforehand and not against zero.
    int relayouts = 0;
    // These pointers are only compared. The fake calls none of its listeners, so a test that
    // changes the editor or its object has to call containerChanged() itself.
    juce::Array<EditorContainerListener*> listeners;
    // The kind asked for last. It lets a test check how a name maps to a picture without looking
    // at pixels; -1 means that nothing was asked since the reset.
    int lastInterfaceKind = -1;

    juce::Component* getToolbarParent() override { return this; }
    bool isVertical() override { return vertical; }
    DralEditor* getCurrentEditor() override { return editor; }
    void addEditorContainerListener(EditorContainerListener* l) override { listeners.add(l); }
    DralTypes::position_type getToolbarPosition() override { return position; }
    DralTypes::toolbar_visibility getToolbarVisibility() override { return visibility; }
    bool isToolbarRetracted() override { return retracted; }
    // Lays the owner out again after storing the state, so one change of state shows up as one log
    // line and one more relayout.
    void setToolbarRetracted(bool r) override
    {
        retracted = r;
        log.add("setToolbarRetracted " + juce::String(int(r)));
        resized();
    }
    DralTypes::tool_name getCurrentToolName() override { return tool; }
    void setTool(DralTypes::tool_name t) override
    {
        tool = t;
        log.add("setTool " + juce::String(int(t)));
    }
    juce::Image getInterfaceImage(DralTypes::interface_name kind) override
    {
        lastInterfaceKind = kind;
        return solid(interfaceColour(kind));
    }
    juce::Image getToolImage(DralTypes::tool_name t) override { return solid(toolColour(t)); }
    DralEditorListener* getDralListener() override { return listener; }
    void resized() override { ++relayouts; }
};

// A record whose data can be shown as three kinds, each with a long second name.
std::vector<std::pair<const char*, const char*>> kinds = {
    {"wave", "Wave view"}, {"sonogram", "Sonogram view"}, {"fvec-wave", "Vector wave"}};

// Appends to the caller's arrays from *count onwards and advances *count. The pointers handed out
// are string literals, so they stay valid after a test replaces the list.
void possibleKinds(void*, void*, int* count, const char** names, const char** second)
{
    for (const auto& k : kinds)
    {
        // Stops at 256 entries, counting those that were already in the arrays when the call
        // began.
        if (*count >= 256)
            return;
        names[*count] = k.first;
        second[*count] = k.second;
        ++*count;
    }
}

// Copies the "wave" head record before replacing its callback, so the shared record stays as it
// was. The copy is built once and every call returns the same address, while the callback reads
// the current list each time it runs. That is how a test can change the offered kinds under an
// unchanged record.
_dral_guiInterface* waveRecord()
{
    static _dral_guiInterface record = []
    {
        _dral_guiInterface r = *FakeRecords::head("wave");
        r.get_possible_interfaces = possibleKinds;
        return r;
    }();
    return &record;
}

// The editor is declared last because its initializer takes the addresses of the data, listener
// and container above it. Toolbars are locals of the tests, so they are destroyed before the owner
// that holds them as children.
class Toolbar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list outlives a single test and some tests shorten or reorder it, so it is restored
        // here. Otherwise the results would depend on the order in which tests run.
        kinds = {
            {"wave", "Wave view"}, {"sonogram", "Sonogram view"}, {"fvec-wave", "Vector wave"}};
        owner.listener = &listener;
        owner.setSize(300, 200);
        container.listener = &listener;
    }
    std::unique_ptr<EditorToolbar> make(bool showTools, bool withEditor = true)
    {
        // Set before the toolbar is constructed: a new toolbar already reports this editor's
        // interfaces without a containerChanged() call.
        owner.editor = withEditor ? &editor : nullptr;
        auto toolbar = std::make_unique<EditorToolbar>(&owner, showTools);
        // The owner takes no ownership from a raw pointer. The returned unique_ptr decides how
        // long the toolbar lives, and its destruction takes it out of the owner.
        owner.addAndMakeVisible(toolbar.get());
        return toolbar;
    }
    juce::MouseEvent at(juce::Component* c, int x, int y, int mods = 0)
    {
        return makeMouseEvent(c, {float(x), float(y)}, {float(x), float(y)}, mods);
    }
    // The press point comes first here, but makeMouseEvent() takes the current point first. The 16
    // is the left button's bit, and the final true marks the event as a drag.
    juce::MouseEvent drag(juce::Component* c, int fromX, int fromY, int x, int y)
    {
        return makeMouseEvent(c, {float(x), float(y)}, {float(fromX), float(fromY)}, 16, true);
    }
    // The enter event has to come first, as a move on a strip that was not entered is ignored.
    void hover(EditorToolbar& t, int x, int y)
    {
        t.mouseEnter(at(&t, x, y));
        t.mouseMove(at(&t, x, y));
    }
    // Calls paint() directly on a transparent image of the strip's size. Pixel coordinates are
    // therefore local to the strip, and the tooltip, a child of the owner, is not in the picture.
    static juce::Image render(EditorToolbar& t)
    {
        juce::Image image(juce::Image::ARGB, t.getWidth(), t.getHeight(), true);
        juce::Graphics g(image);
        t.paint(g);
        return image;
    }

    FakeToolbarOwner owner;
    RecordingListener listener;
    FakeContainer container;
    FakeData data;
    StubEditor editor{&data, nullptr, waveRecord(), &listener, &container};
};

// Checks the length formula 6T - 25 + nP + 6, and that isOverflowing() changes exactly at that
// length. For the thin strip, T = 20 and P = 15 give 120 - 25 + 45 + 6 = 146.
TEST_F(Toolbar, NeededLengthFollowsThicknessToolsAndInterfaces)
{
    // A vertical container swaps the meaning of the positions: its top strip runs downwards and
    // its right strip runs across, the reverse of a horizontal container. The sizes in the table
    // follow that.
    struct Case
    {
        bool verticalContainer;
        DralTypes::position_type position;
        int w, h;
        bool tools;
        int needed;
    };
    // T = 30 (P = 25) and three interfaces: 6T - 25 + 3P + 6 = 236; without tools 3 + 75 + 6.
    const Case cases[] = {
        {false, DralTypes::position_bottom, 300, 30, true, 236},
        {false, DralTypes::position_top, 300, 30, false, 84},
        {false, DralTypes::position_left, 30, 300, true, 236},
        {true, DralTypes::position_top, 30, 300, true, 236},
        {true, DralTypes::position_right, 300, 30, true, 236},
        {false, DralTypes::position_bottom, 300, 20, true, 6 * 20 - 25 + 3 * 15 + 6},
    };
    for (const auto& c : cases)
    {
        owner.vertical = c.verticalContainer;
        owner.position = c.position;
        auto t = make(c.tools);
        t->setSize(c.w, c.h);
        EXPECT_EQ(t->getToolsLength(), c.needed) << c.position << " " << c.tools;
        EXPECT_FALSE(t->isOverflowing());
        const bool vertical = c.w < c.h;
        // Only the length changes and the thickness stays, so the needed length stays the same
        // too. For the first case 235 x 30 overflows and 236 x 30 fits.
        t->setSize(vertical ? c.w : c.needed - 1, vertical ? c.needed - 1 : c.h);
        EXPECT_TRUE(t->isOverflowing()) << c.position << " " << c.tools;
        t->setSize(vertical ? c.w : c.needed, vertical ? c.needed : c.h);
        EXPECT_FALSE(t->isOverflowing()) << c.position << " " << c.tools;
    }
}

// The tooltip is a child of the toolbar's parent, which lets it lie outside the narrow strip. The
// toolbar still owns it: resetting the toolbar must leave the owner without any child.
TEST_F(Toolbar, RegistersWithTheContainerAndOwnsAHiddenTooltip)
{
    auto t = make(true);
    EXPECT_TRUE(owner.listeners.contains(t.get()));
    EditorTooltip* tip = t->getTooltipComponent();
    EXPECT_EQ(tip->getParentComponent(), &owner);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_TRUE(tip->isAlwaysOnTop());
    EXPECT_EQ(t->getInterfaceCount(), 3);
    EXPECT_EQ(t->getSecondName(1), "Sonogram view");
    t.reset();
    EXPECT_EQ(owner.getNumChildComponents(), 0);
}

// The expected points are icon middles, 12 pixels into a 24-pixel square. Left to right, tool 2
// starts at 3 + 50 = 53, so its middle is 65, and interface 0 starts at 161, so its middle is 173.
// Right to left, tool 2 starts at 273 - 50 = 223 and its middle is 235.
TEST_F(Toolbar, IconsAreLaidOutFromTheStartOrFromTheRight)
{
    struct Case
    {
        bool verticalContainer;
        DralTypes::position_type position;
        juce::Rectangle<int> bounds;
        juce::Point<int> tool2, interface0, separator;
    };
    // T = 30: squares of 24 at pitch 25. Left to right: tools at 3 + 25k, separator at
    // 6T - 25 = 155, interfaces at 161 + 25k. Right to left (300 wide): tools at 273 - 25k,
    // separator at 273 - 125 - 4 = 144, interfaces at 144 - 29 - 25k.
    const Case cases[] = {
        {false, DralTypes::position_bottom, {0, 170, 300, 30}, {65, 15}, {173, 15}, {155, 15}},
        {false, DralTypes::position_left, {0, 0, 30, 300}, {15, 65}, {15, 173}, {15, 155}},
        {true, DralTypes::position_top, {0, 0, 30, 300}, {15, 65}, {15, 173}, {15, 155}},
        {true, DralTypes::position_left, {0, 0, 300, 30}, {235, 15}, {127, 15}, {144, 15}},
    };
    for (const auto& c : cases)
    {
        owner.vertical = c.verticalContainer;
        owner.position = c.position;
        // Makes tool 5 the current one, so that tool 2 is drawn without a highlight and its pixel
        // can be compared exactly.
        owner.tool = DralTypes::tool_lock;
        auto t = make(true);
        t->setBounds(c.bounds);
        // The data is shown as "wave" (interface 0, highlighted); interface 1 is plain.
        const juce::Image image = render(*t);
        EXPECT_EQ(image.getPixelAt(c.tool2.x, c.tool2.y), toolColour(2)) << c.position;
        // The middle of interface 1, one pitch of 25 further on. The test relies on top and bottom
        // being numbered below 2. A vertical container at the left gives true == false, so the
        // strip runs across from the right and the step is -25: 127 - 25 = 102.
        const juce::Point<int> next =
            c.interface0 + (c.verticalContainer == (c.position < 2)
                                ? juce::Point<int>(0, 25)
                                : juce::Point<int>(c.verticalContainer ? -25 : 25, 0));
        EXPECT_EQ(image.getPixelAt(next.x, next.y), interfaceColour(DralTypes::sonogram))
            << c.position;
        EXPECT_NE(image.getPixelAt(c.interface0.x, c.interface0.y),
                  interfaceColour(DralTypes::wave)); // under the highlight
        EXPECT_EQ(image.getPixelAt(c.separator.x, c.separator.y), juce::Colours::grey)
            << c.position;
        // The bounds reported for an icon must agree with the place where it was just seen
        // painted.
        EXPECT_EQ(t->getIconBounds(2).getCentre(), c.tool2 + juce::Point<int>(0, 0)) << c.position;
    }
}

// The first pixel checked lies in the middle of tool 2 when the strip is open. Finding the
// background there shows that the icons are left out, not just moved.
TEST_F(Toolbar, RetractedStripShowsOnlyItsBackground)
{
    auto t = make(true);
    t->setBounds(0, 170, 300, 30);
    owner.retracted = true;
    t->setToolbarBackgroundColor(juce::Colours::red);
    const juce::Image image = render(*t);
    EXPECT_EQ(image.getPixelAt(65, 15), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(0, 15), juce::Colours::grey); // the border
}

// With no interfaces the length is 180 - 25 + 0 + 6 = 161. The current index is still 6, the place
// of the first interface, although no icon stands there.
TEST_F(Toolbar, WithoutEditorOnlyToolsAndSeparator)
{
    auto t = make(true, false);
    t->setBounds(0, 170, 300, 30);
    EXPECT_EQ(t->getInterfaceCount(), 0);
    EXPECT_EQ(t->getCurrentInterfaceIndex(), 6);
    EXPECT_EQ(t->getToolsLength(), 161);
    const juce::Image image = render(*t);
    // x = 173 is where interface 0 would have its middle, and x = 280 lies beyond all icons. Equal
    // colours mean that index 6 draws neither a picture nor a highlight.
    EXPECT_EQ(image.getPixelAt(173, 15), image.getPixelAt(280, 15)); // no icon, no highlight
    EXPECT_EQ(image.getPixelAt(65, 15), toolColour(2));
}

// A name may match by its ending, as "my-bpf" and "fvec-wave" do, but containing another name is
// not enough. "multibpf" has a picture of its own, and "buffersummary" gets the matrix picture and
// not the summary one. Unknown, empty and null names fall back to matrix.
TEST_F(Toolbar, InterfaceNamesPickTheirPictures)
{
    auto t = make(true);
    const std::pair<const char*, int> cases[] = {{"multibpf", DralTypes::multibpf},
                                                 {"bpf", DralTypes::bpf},
                                                 {"my-bpf", DralTypes::bpf},
                                                 {"markers", DralTypes::markers},
                                                 {"matrix", DralTypes::matrix},
                                                 {"multiwave", DralTypes::multiwave},
                                                 {"score", DralTypes::score},
                                                 {"sonogram", DralTypes::sonogram},
                                                 {"pixels", DralTypes::pixels},
                                                 {"traces", DralTypes::traces},
                                                 {"wave", DralTypes::wave},
                                                 {"fvec-wave", DralTypes::wave},
                                                 {"summary", DralTypes::summary},
                                                 {"buffersummary", DralTypes::matrix},
                                                 {"spline", DralTypes::spline},
                                                 {"info", DralTypes::info},
                                                 {"scatterplot", DralTypes::scatterplot},
                                                 {"unknown", DralTypes::matrix},
                                                 {"", DralTypes::matrix}};
    for (const auto& [name, kind] : cases)
    {
        // Cleared before each lookup, so that a lookup which asks for no picture can't pass on the
        // kind left by the name before it.
        owner.lastInterfaceKind = -1;
        t->getImageForInterface(name);
        EXPECT_EQ(owner.lastInterfaceKind, kind) << name;
    }
    t->getImageForInterface(nullptr);
    EXPECT_EQ(owner.lastInterfaceKind, DralTypes::matrix);
}

// Checks both sides of each boundary. Positions 0 and 27 belong to tool 0 and 28 to tool 1; 153
// and 161 lie in the gap and give -1; 162 is the first pixel of interface 0. Past the last icon,
// from 237 on, the answer is -1 again. Without tools the interfaces begin at 10.
TEST_F(Toolbar, HitTestSkipsTheSeparatorGap)
{
    struct Case
    {
        bool tools;
        bool rightToLeft;
        int along;
        int index;
    };
    // P = 25, three interfaces.
    const Case cases[] = {
        {true, false, 0, 0},    {true, false, 27, 0},   {true, false, 28, 1},
        {true, false, 152, 5},  {true, false, 153, -1}, {true, false, 161, -1},
        {true, false, 162, 6},  {true, false, 186, 7},  {true, false, 236, 8},
        {true, false, 237, -1}, {false, false, 9, -1},  {false, false, 10, 0},
        {false, false, 34, 1},  {false, false, 84, 2},  {false, false, 85, -1},
        {true, true, 28, 1},    {true, true, 162, 6},   {true, true, 153, -1},
    };
    for (const auto& c : cases)
    {
        owner.vertical = c.rightToLeft;
        owner.position = c.rightToLeft ? DralTypes::position_right : DralTypes::position_bottom;
        auto t = make(c.tools);
        t->setSize(300, 30);
        // A strip filled from the right is measured from its right end: 28 along is x = 272 and
        // must give the same index as x = 28 does on a strip filled from the left.
        const int x = c.rightToLeft ? 300 - c.along : c.along;
        EXPECT_EQ(t->getImageSelectedIndex(x, 15), c.index) << c.along << " " << c.tools;
    }
}

// The tooltip follows the hovered icon. With the tools shown, an interface is named by its second
// name, such as "Sonogram view"; without them its first name, "sonogram", is used.
TEST_F(Toolbar, HoveringNamesTheIconAndLeavingHidesTheTooltip)
{
    auto t = make(true);
    t->setBounds(0, 170, 300, 30);
    const char* const names[] = {"edit", "draw", "scrollzoom", "cursor", "region", "lock"};
    for (int k = 0; k < 6; ++k)
    {
        hover(*t, 15 + 25 * k, 15);
        EXPECT_EQ(t->getHoveredIndex(), k);
        EXPECT_EQ(t->getTooltip(), names[k]);
        EXPECT_TRUE(t->getTooltipComponent()->isVisible());
        EXPECT_EQ(t->getTooltipComponent()->getText(), names[k]);
    }
    // Interface 1 covers x = 186 to 209, so 190 and 191 both lie on it. The first move changes the
    // hovered icon and asks for a redraw, while the second stays on it and must not.
    t->mouseMove(at(t.get(), 190, 15));
    EXPECT_EQ(t->getTooltip(), "Sonogram view");
    EXPECT_TRUE(t->needsRedraw);
    t->mouseMove(at(t.get(), 191, 15));
    EXPECT_FALSE(t->needsRedraw);       // same icon
    t->mouseMove(at(t.get(), 157, 15)); // separator gap
    EXPECT_EQ(t->getHoveredIndex(), -1);
    EXPECT_FALSE(t->getTooltipComponent()->isVisible());

    t->mouseMove(at(t.get(), 15, 15));
    // Leaving also empties the tooltip's text, where moving into the gap is only checked to hide
    // it. After this the strip counts as not entered, which the next move depends on.
    t->mouseExit(at(t.get(), 15, -10));
    EXPECT_FALSE(t->isMouseOver());
    EXPECT_EQ(t->getHoveredIndex(), -1);
    EXPECT_FALSE(t->getTooltipComponent()->isVisible());
    EXPECT_EQ(t->getTooltipComponent()->getText(), "");
    t->mouseMove(at(t.get(), 40, 15)); // not entered again: ignored
    EXPECT_EQ(t->getHoveredIndex(), -1);

    auto plain = make(false);
    plain->setBounds(0, 170, 300, 30);
    // Without tools x = 40 falls on index 1, as interface 0 ends at 33 and interface 1 starts at
    // 34.
    hover(*plain, 40, 15);
    EXPECT_EQ(plain->getTooltip(), "sonogram");
}

// The tooltip lies on the inner side of the strip: above a bottom strip, below a top one and to
// the left of a right one. In a vertical container its text is turned, so width and height change
// places.
TEST_F(Toolbar, TooltipSitsBesideTheHoveredIcon)
{
    struct Case
    {
        bool verticalContainer;
        DralTypes::position_type position;
        juce::Rectangle<int> strip;
        juce::Point<int> mouse;
    };
    const Case cases[] = {
        {false, DralTypes::position_bottom, {0, 170, 300, 30}, {65, 15}},
        {false, DralTypes::position_top, {0, 0, 300, 30}, {65, 15}},
        {false, DralTypes::position_right, {270, 0, 30, 200}, {15, 65}},
        {true, DralTypes::position_bottom, {270, 0, 30, 200}, {15, 65}},
    };
    for (const auto& c : cases)
    {
        owner.vertical = c.verticalContainer;
        owner.position = c.position;
        auto t = make(true);
        t->setBounds(c.strip);
        hover(*t, c.mouse.x, c.mouse.y); // icon 2, "scrollzoom"
        const EditorTooltip* tip = t->getTooltipComponent();
        // Measured with the tooltip's own font, because the width of a text depends on the fonts
        // of the machine that runs the test.
        const int tw = tip->getFont().getStringWidth("scrollzoom");
        const int fh = int(tip->getFont().getHeight());
        // Start of icon 2 along the strip: 3 + 2 * 25 = 53. Where the tooltip is centred, half the
        // difference between the text width and the 24-pixel icon is taken off: a text 60 wide
        // would start at 53 - 18 = 35.
        const int along = 25 * 2 + 3;
        const int X = c.strip.getX(), Y = c.strip.getY(), W = c.strip.getWidth();
        juce::Rectangle<int> expected;
        if (!c.verticalContainer && c.position == DralTypes::position_bottom)
            expected = {X + along - (tw - 24) / 2, Y - 2 - fh, tw + 4, fh + 2};
        else if (!c.verticalContainer && c.position == DralTypes::position_top)
            expected = {X + along - (tw - 24) / 2, Y + 30 + 2, tw + 4, fh + 2};
        else if (!c.verticalContainer)
            expected = {X - 3 - tw, along, tw + 4, fh + 2};
        else
            expected = {X + W + 2, along - (tw - 24) / 2, fh + 2, tw + 4};
        EXPECT_EQ(tip->getBounds(), expected) << c.position;
        EXPECT_EQ(tip->isVertical(), c.verticalContainer);
    }
}

// A press on a tool goes to the owner as setTool() and to the listener as a property. A press on
// an interface asks the listener for a change, giving the new name first and the name now shown
// second.
TEST_F(Toolbar, PressingAToolOrAnInterfaceSwitchesIt)
{
    auto t = make(true);
    t->setBounds(0, 170, 300, 30);
    hover(*t, 90, 15); // tool 3
    t->mouseDown(at(t.get(), 90, 15, command));
    EXPECT_TRUE(owner.log.isEmpty()); // command presses select nothing
    t->mouseDown(at(t.get(), 90, 15));
    EXPECT_EQ(owner.log, juce::StringArray({"setTool 3"}));
    EXPECT_TRUE(listener.has("outputProperty -1 tool"));

    t->mouseMove(at(t.get(), 190, 15)); // interface 1
    t->mouseDown(at(t.get(), 190, 15));
    EXPECT_TRUE(listener.has("changeEditorInterface sonogram wave"));

    // Only the listener's log is cleared. The owner's log keeps its single "setTool 3", so a size
    // of 1 at the end shows that neither the interface press nor the gap press selected a tool.
    listener.log.clear();
    t->mouseMove(at(t.get(), 157, 15)); // the gap
    t->mouseDown(at(t.get(), 157, 15));
    EXPECT_TRUE(listener.log.isEmpty());
    EXPECT_EQ(owner.log.size(), 1);
}

TEST_F(Toolbar, CurrentInterfaceAndToolAreHighlighted)
{
    auto t = make(true);
    t->setBounds(0, 170, 300, 30);
    EXPECT_EQ(t->getCurrentInterfaceIndex(), 6); // "wave" is the first name
    kinds = {{"sonogram", "s"}, {"wave", "w"}};
    // The container's address serves only as an object different from data, which makes
    // containerChanged() read the list again. "wave" is now second in it, so the current index is
    // 6 + 1 = 7.
    editor.replaceObject(&container, waveRecord()); // new data object: list read again
    t->containerChanged();
    EXPECT_EQ(t->getInterfaceCount(), 2);
    EXPECT_EQ(t->getCurrentInterfaceIndex(), 7);

    kinds = {{"bpf", "b"}, {"matrix", "m"}}; // "wave" missing: the first icon
    // Going back to data is again a change of object, so the list is read once more. "wave" is no
    // longer offered, and the index falls back to 6.
    editor.replaceObject(&data, waveRecord());
    t->containerChanged();
    EXPECT_EQ(t->getCurrentInterfaceIndex(), 6);

    const juce::Image image = render(*t);
    // The owner's current tool is edit, index 0, so its pixel must differ from the plain colour
    // while tool 1 stays plain. In the same way interface 0 is highlighted at x = 173 and
    // interface 1 is plain at x = 198.
    const juce::Colour currentTool = image.getPixelAt(15, 15);
    EXPECT_NE(currentTool, toolColour(0));
    EXPECT_EQ(image.getPixelAt(40, 15), toolColour(1));
    EXPECT_NE(image.getPixelAt(173, 15), interfaceColour(DralTypes::bpf));
    EXPECT_EQ(image.getPixelAt(198, 15), interfaceColour(DralTypes::matrix));
}

// The toolbar keeps the list it has read. Shortening the list to one entry goes unnoticed while
// editor and object stay the same, so the count is still 3. Detaching the editor empties it, and
// attaching the same editor again reads the shortened list.
TEST_F(Toolbar, ContainerChangesReadTheListOnlyForAnotherEditorOrObject)
{
    auto t = make(true);
    kinds.resize(1);
    t->containerChanged(); // same editor, same object
    EXPECT_EQ(t->getInterfaceCount(), 3);
    owner.editor = nullptr;
    t->containerChanged();
    EXPECT_EQ(t->getInterfaceCount(), 0);
    EXPECT_EQ(t->getCurrentEditor(), nullptr);
    owner.editor = &editor;
    t->containerChanged();
    EXPECT_EQ(t->getInterfaceCount(), 1);
}

// Dragging works only on a strip shorter than its needed length. The offset is worked out from the
// distance to the press point, not from the previous drag event, and is then moved to a stop: 0,
// -27, -52 and so on, which is -(2 + 25k) from icon 1 on.
TEST_F(Toolbar, OnlyAnOverflowingStripScrollsByDragging)
{
    auto t = make(true);
    t->setBounds(0, 170, 300, 30); // needs 236: fits
    hover(*t, 15, 15);
    t->mouseDown(at(t.get(), 15, 15, command));
    EXPECT_FALSE(t->isDragging());

    t->setBounds(0, 170, 200, 30); // overflowing by 36
    hover(*t, 15, 15);
    t->mouseDown(at(t.get(), 100, 15, command));
    EXPECT_TRUE(t->isDragging());
    // It stops where an icon begins a pixel inside its start (tool k at 3 + 25k unscrolled),
    // the nearest to the pointer's distance.
    t->mouseDrag(drag(t.get(), 100, 15, 80, 15));
    // The pointer moved by -20, which is 7 away from the stop at -27 and 20 away from 0, so the
    // strip goes to -27.
    EXPECT_EQ(t->getScrollOffset(), -27);
    t->mouseDrag(drag(t.get(), 100, 15, 90, 15));
    // Now the distance from the press is only -10: 10 away from 0 and 17 away from -27, so the
    // strip goes back.
    EXPECT_EQ(t->getScrollOffset(), 0);
    // As far as the last icon stands whole 3 pixels from the end (-(236 - 200 + 2)), and to
    // the stop past that.
    t->mouseDrag(drag(t.get(), 100, 15, 0, 15));
    // The distance of -100 is first limited to -(36 + 2) = -38. That is not a stop, so the next
    // one beyond it, -52, is taken.
    EXPECT_EQ(t->getScrollOffset(), -52);
    t->mouseDrag(drag(t.get(), 100, 15, 190, 15));
    EXPECT_EQ(t->getScrollOffset(), 0);
    t->mouseDrag(drag(t.get(), 100, 15, 30, 15));
    t->mouseUp(at(t.get(), 30, 15));
    EXPECT_FALSE(t->isDragging());
    t->mouseDrag(drag(t.get(), 100, 15, 190, 15)); // not pressed: ignored
    EXPECT_EQ(t->getScrollOffset(), -52);

    // Scrolled, the icons and the hit test move together.
    EXPECT_EQ(t->getImageSelectedIndex(t->getIconBounds(7).getCentreX(), 15), 7);
    // Laid out at another length, the scroll stays within what the icons overflow there.
    t->setBounds(0, 170, 199, 30);
    // One pixel shorter overflows by 37, so the limit is -39 and the stop past it is still -52.
    EXPECT_EQ(t->getScrollOffset(), -52);
    t->setBounds(0, 170, 230, 30);
    EXPECT_EQ(t->getScrollOffset(), -27); // the stop past -(236 - 230 + 2)
    // At 300 the strip fits, so nothing is scrolled. The offset that the drag set is kept aside,
    // though, and must come back at the old length.
    t->setBounds(0, 170, 300, 30);
    EXPECT_EQ(t->getScrollOffset(), 0);
    // Given its length back, whether it was narrowed or fitted meanwhile, it shows the scroll
    // the drag set again.
    t->setBounds(0, 170, 200, 30);
    EXPECT_EQ(t->getScrollOffset(), -52);
    t->setBounds(0, 170, 230, 30);
    t->setBounds(0, 170, 200, 30);
    EXPECT_EQ(t->getScrollOffset(), -52);
}

// A drag that scrolls the strip draws its icons where they now stand, whether the strip is
// painted while the drag goes on or only once it is released.
TEST_F(Toolbar, ScrolledStripDrawsItsIconsWhereTheyStand)
{
    owner.tool = DralTypes::tool_lock; // the tools but the lock plain
    for (const bool paintWhileDragging : {true, false})
    {
        SCOPED_TRACE(paintWhileDragging ? "painted while dragging" : "painted after the release");
        auto t = make(true);
        t->setBounds(0, 170, 200, 30); // overflowing by 36
        // Paints the strip once before it is scrolled, so that anything kept from this picture
        // would show up in the pixel checks after the drag.
        render(*t);
        hover(*t, 100, 15);
        t->mouseDown(at(t.get(), 100, 15, command));
        // The distances from the press are -20, -60 and -100. They lead to the stops -27, -52 and
        // -52.
        for (const int to : {80, 40, 0})
        {
            t->mouseDrag(drag(t.get(), 100, 15, to, 15));
            if (paintWhileDragging)
                render(*t);
        }
        t->mouseUp(at(t.get(), 0, 15));
        ASSERT_EQ(t->getScrollOffset(), -52);
        const juce::Image image = render(*t);
        // The tools in view: the second one begins a pixel inside the start.
        for (int tool = 2; tool <= 4; ++tool)
        {
            // At -52 tool 2 starts at 53 - 52 = 1, so its middle is at x = 13, and tools 3 and 4
            // follow at 38 and 63. The current tool, 5, is left out of the loop because its
            // highlight changes its colour.
            const juce::Point<int> c = t->getIconBounds(tool).getCentre();
            EXPECT_EQ(image.getPixelAt(c.x, c.y), toolColour(tool)) << "tool " << tool;
        }
        const juce::Point<int> sonogram = t->getIconBounds(7).getCentre();
        ASSERT_TRUE(image.getBounds().contains(sonogram));
        EXPECT_EQ(image.getPixelAt(sonogram.x, sonogram.y), interfaceColour(DralTypes::sonogram));
    }
}

// The last icon, "fvec-wave" (interface 2), ends 235 pixels along the strip (T = 30): a
// strip of that length shows it on its last pixel; one pixel shorter cuts it, and an icon cut
// by the far end is left out.
TEST_F(Toolbar, IconEndingOnTheLastPixelIsShown)
{
    struct Case
    {
        const char* name;
        bool verticalContainer;
        DralTypes::position_type position;
        bool alongY;
        juce::Point<int> towardsTheEnd; // from an icon's middle to three pixels short of its end
    };
    const Case cases[] = {
        {"left to right", false, DralTypes::position_bottom, false, {9, 0}},
        {"top to bottom", false, DralTypes::position_left, true, {0, 9}},
        {"right to left", true, DralTypes::position_left, false, {-9, 0}},
    };
    for (const Case& c : cases)
        for (const int length : {235, 234})
        {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " long");
            owner.vertical = c.verticalContainer;
            owner.position = c.position;
            auto t = make(true);
            // 235 is one pixel below the needed 236, so the strip already counts as overflowing,
            // yet its last icon still fits whole. That makes it the boundary case for drawing.
            t->setBounds(0, 0, c.alongY ? 30 : length, c.alongY ? length : 30);
            const juce::Rectangle<int> icon = t->getIconBounds(8);
            const juce::Rectangle<int> strip = t->getLocalBounds();
            // Checks the geometry before the pixels. Filled from the right, the last icon starts
            // at x = 0 when the strip is 235 long and at x = -1 when it is 234 long.
            ASSERT_EQ(strip.contains(icon), length == 235) << icon.toString();
            const juce::Image image = render(*t);
            // Its middle, and a point near its far end (an edge pixel may blend with the
            // ground).
            for (const juce::Point<int> p : {icon.getCentre(), icon.getCentre() + c.towardsTheEnd})
                EXPECT_EQ(image.getPixelAt(p.x, p.y) == interfaceColour(DralTypes::wave),
                          length == 235)
                    << "at " << p.toString();
        }
}

// Dragged any distance, the strip shows whole icons only: none is cut at its start (the
// far end leaves out the icon it cuts), no icon's colour shows before the first whole one,
// and the farthest drag brings the last icon in whole. Each way the strip can lie, with the
// tools and without.
TEST_F(Toolbar, DraggedStripStopsWhereItsIconsAreWhole)
{
    struct Case
    {
        const char* name;
        bool verticalContainer;
        DralTypes::position_type position;
        bool alongY;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"left to right", false, DralTypes::position_bottom, false, false},
        {"top to bottom", false, DralTypes::position_left, true, false},
        {"right to left", true, DralTypes::position_left, false, true},
    };
    // Where an icon of the strip's pictures shows (the ground and the separator are grey).
    auto iconColour = [](juce::Colour c)
    { return c.getRed() != c.getGreen() || c.getGreen() != c.getBlue(); };
    for (const Case& c : cases)
        for (const bool tools : {true, false})
        {
            owner.vertical = c.verticalContainer;
            owner.position = c.position;
            auto t = make(tools);
            // Both lengths are well below what is needed at this thickness: 150 against 236 with
            // the tools, and 60 against 84 without.
            const int length = tools ? 150 : 60;
            t->setBounds(0, 0, c.alongY ? 30 : length, c.alongY ? length : 30);
            ASSERT_TRUE(t->isOverflowing()) << c.name;
            const int icons = (tools ? 6 : 0) + t->getInterfaceCount();
            const int pressAt = length / 2;
            // Later icons come into view when the pointer moves towards the start of the strip: to
            // lower coordinates normally, and to higher ones when the strip is filled from the
            // right.
            const int sign = c.rightToLeft ? 1 : -1;
            bool lastWhole = false;
            // Each pass is a whole press, drag and release on the same toolbar. It begins from the
            // scroll that the pass before left, so the distances are tried from many starting
            // offsets.
            for (int distance = 0; distance <= t->getToolsLength(); ++distance)
            {
                const std::string name = std::string(c.name) + (tools ? ", tools" : "") +
                                         ", dragged " + std::to_string(distance) + " from " +
                                         std::to_string(t->getScrollOffset());
                const int to = pressAt + sign * distance;
                t->mouseDown(c.alongY ? at(t.get(), 15, pressAt, command)
                                      : at(t.get(), pressAt, 15, command));
                t->mouseDrag(c.alongY ? drag(t.get(), 15, pressAt, 15, to)
                                      : drag(t.get(), pressAt, 15, to, 15));
                t->mouseUp(c.alongY ? at(t.get(), 15, to) : at(t.get(), to, 15));
                const juce::Rectangle<int> strip = t->getLocalBounds();
                // How far along from the start an icon's near and far sides stand.
                auto along = [&](juce::Rectangle<int> r)
                {
                    if (c.rightToLeft)
                        return std::make_pair(length - r.getRight(), length - r.getX());
                    return c.alongY ? std::make_pair(r.getY(), r.getBottom())
                                    : std::make_pair(r.getX(), r.getRight());
                };
                // If no icon is whole, the entire length is scanned for colour below.
                int firstWhole = length;
                for (int i = 0; i < icons; ++i)
                {
                    const auto [near, far] = along(t->getIconBounds(i));
                    // An icon either ends at or before the start of the strip, or begins at or
                    // after it. Anything between the two would be cut.
                    EXPECT_TRUE(far <= 0 || near >= 0)
                        << name << ": icon " << i << " cut at the start "
                        << t->getIconBounds(i).toString();
                    if (near >= 0 && far <= length)
                        firstWhole = std::min(firstWhole, near);
                }
                const auto [lastNear, lastFar] = along(t->getIconBounds(icons - 1));
                lastWhole = lastWhole || (lastNear >= 0 && lastFar <= length);
                const juce::Image image = render(*t);
                // Looks at the strip's middle line between its edge pixel and the first whole
                // icon. Unscrolled, that icon starts at 3 and pixels 1 and 2 are checked; at a
                // scroll stop it starts at 1 and nothing is left to check.
                for (int a = 1; a < firstWhole; ++a)
                {
                    // The last pixel is length - 1, so filled from the right the position a along
                    // the strip is x = length - 1 - a.
                    const int px = c.rightToLeft ? length - 1 - a : c.alongY ? 15 : a;
                    const int py = c.alongY ? a : 15;
                    ASSERT_TRUE(strip.contains(px, py));
                    EXPECT_FALSE(iconColour(image.getPixelAt(px, py)))
                        << name << ": an icon's part before the first whole icon, at " << a;
                }
            }
            // Gathered over all distances, since one pass in which the last icon is whole is
            // enough.
            EXPECT_TRUE(lastWhole)
                << c.name << (tools ? ", tools" : "") << ": the last icon never whole";
        }
}

// Mirrors the left-to-right case with the sign reversed: offsets are positive, and dragging left
// from the unscrolled state does nothing. The press here has no command modifier, so a plain press
// can scroll too.
TEST_F(Toolbar, RightToLeftStripScrollsTheOtherWay)
{
    owner.vertical = true;
    owner.position = DralTypes::position_left;
    auto t = make(true);
    t->setBounds(0, 0, 200, 30);
    ASSERT_TRUE(t->isOverflowing());
    hover(*t, 100, 15);
    t->mouseDown(at(t.get(), 100, 15));
    t->mouseDrag(drag(t.get(), 100, 15, 90, 15));
    EXPECT_EQ(t->getScrollOffset(), 0);
    t->mouseDrag(drag(t.get(), 100, 15, 190, 15));
    EXPECT_EQ(t->getScrollOffset(), 52);
    // Unscrolled, icon 8 starts at 200 - 235 = -35. With 52 added it starts at 17 and its middle,
    // x = 29, must be found by the hit test.
    EXPECT_EQ(t->getImageSelectedIndex(t->getIconBounds(8).getCentreX(), 15), 8);
    t->mouseUp(at(t.get(), 190, 15));
    // Laid out at other lengths and given its own back, it shows the scroll the drag set
    // again, as the left-to-right strip does.
    const struct
    {
        // 230 overflows by 6 and needs only the first stop, 27, and 300 fits. Each return to 200
        // must bring back 52, whichever length came before.
        int length, scroll;
    } lengths[] = {{230, 27}, {300, 0}, {200, 52}, {230, 27}, {200, 52}};
    for (const auto& l : lengths)
    {
        t->setBounds(0, 0, l.length, 30);
        EXPECT_EQ(t->getScrollOffset(), l.scroll) << "at " << l.length;
    }
}

// A retractable strip is opened by the pointer entering and closed by it leaving, each with
// exactly one relayout of the owner. A strip that is set to be visible leaves the owner alone.
TEST_F(Toolbar, RetractableStripOpensOnEnterAndClosesOnExit)
{
    owner.visibility = DralTypes::toolbar_retractable;
    owner.retracted = true;
    auto t = make(true);
    t->setBounds(0, 195, 300, 30);
    // Taken after the set-up, which has already caused a relayout by sizing the owner.
    const int before = owner.relayouts;
    t->mouseEnter(at(t.get(), 10, 2));
    EXPECT_FALSE(owner.retracted);
    EXPECT_TRUE(t->needsRedraw);
    EXPECT_EQ(owner.relayouts, before + 1);
    t->mouseExit(at(t.get(), 10, -5));
    EXPECT_TRUE(owner.retracted);
    EXPECT_TRUE(t->needsRedraw);
    EXPECT_EQ(owner.relayouts, before + 2);

    owner.visibility = DralTypes::toolbar_visible;
    owner.log.clear();
    t->mouseEnter(at(t.get(), 10, 2));
    EXPECT_FALSE(t->needsRedraw);
    EXPECT_TRUE(owner.log.isEmpty());
}

TEST_F(Toolbar, TooltipPaintsOnItsBackground)
{
    EditorTooltip tip;
    tip.setText("edit");
    tip.setSize(40, 20);
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    {
        // The inner block ends the Graphics before the image is read, so that all drawing has
        // reached the pixels.
        juce::Graphics g(image);
        tip.paint(g);
    }
    EXPECT_EQ(image.getPixelAt(39, 19), juce::Colours::black);
}
} // namespace
} // namespace toolbar_test
