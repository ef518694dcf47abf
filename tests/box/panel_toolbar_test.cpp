/*
 * Exercises a toolbar of two cycling choosers and one toggle, first as bare JUCE components and
 * then inside a painted box. The bare tests build a control, feed it synthetic clicks or direct
 * calls, and compare its selection, listener log, bounds, colours or painted pixels with figures
 * worked out in the test. The last test sends messages to the box, advances the host, paints, and
 * measures text contrast in the resulting image. The expected sizes repeat the controls' own
 * margins and sphere size as numbers, so a change of layout has to be made here too.
 */
#include "box/panel_toolbar.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "tests/box/panel_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace boxtest
{
namespace
{
// Writes each call as "name item index" into a log that several listeners share, so the order
// between listeners shows as well as the count. The log is borrowed and must outlive the listener.
struct Told : FilteringChooserListener
{
    explicit Told(std::vector<std::string>* log, std::string n) : out(log), name(std::move(n)) {}
    void itemChanged(juce::Component*, juce::String item, int index) override
    {
        out->push_back(name + " " + item.toStdString() + " " + std::to_string(index));
    }
    std::vector<std::string>* out;
    std::string name;
};

// The box's class set-up starts JUCE for these.
using Toolbar = BoxTest;
using ToolbarInTheBox = PanelTest;

// Press and release carry the same event at (2, 2), so the release falls where the press did.
void click(juce::Component& c)
{
    const auto e = makeMouseEvent(&c, {2.0f, 2.0f}, {2.0f, 2.0f}, 16);
    c.mouseDown(e);
    c.mouseUp(e);
}
} // namespace

TEST_F(Toolbar, ChooserCyclesAndTellsEachListenerOnce)
{
    std::vector<std::string> log;
    // Declared before the chooser, so both listeners are destroyed after it.
    Told a(&log, "a"), b(&log, "b");
    FilteringChooser chooser({"none", "standard", "aggressive"});
    chooser.addChooserListener(&a);
    chooser.addChooserListener(&b);
    // Adding the same listener again must not double its calls: three clicks give 2 x 3 = 6
    // entries, not 9.
    chooser.addChooserListener(&a);
    for (int i = 0; i < 3; ++i)
        click(chooser);
    // Three clicks on three items go 0, 1, 2 and wrap to 0.
    EXPECT_EQ(chooser.getCurrentItemText(), "none");
    // Stops the test here on a short log, before the fixed indices below would read past its end.
    ASSERT_EQ(log.size(), 6u);
    // From the last of the address-ordered set to the first.
    const std::string last = &a < &b ? "b" : "a";
    const std::string first = &a < &b ? "a" : "b";
    EXPECT_EQ(log[0], last + " standard 1");
    EXPECT_EQ(log[1], first + " standard 1");
    EXPECT_EQ(log[5], first + " none 0");
    EXPECT_FALSE(chooser.isPressed());
}

TEST_F(Toolbar, ChooserSelection)
{
    FilteringChooser two({"power", "magnitude"});
    // An index past the end is cut to the last item, 1; an unknown name then leaves that selection
    // alone.
    two.setCurrentItem(5);
    EXPECT_EQ(two.getCurrentItem(), 1);
    two.setCurrentItemByName("nothing");
    EXPECT_EQ(two.getCurrentItem(), 1);
    two.setCurrentItemByName("power");
    EXPECT_EQ(two.getCurrentItem(), 0);
    two.setSize(10, 12);
    two.changeWidthToFitText();
    // 8 x sqrt(3) / 2 is 6.93, cut to 6, and 6 more makes 12. The width is that plus the current
    // item's text, so the 10 set above has to grow.
    const int arrow = static_cast<int>(8.0f * std::sqrt(3.0f) / 2.0f) + 6;
    EXPECT_EQ(two.getWidth(), arrow + two.chooserFont().getStringWidth("power"));
}

TEST_F(Toolbar, WaveletToolbarLayoutAndColours)
{
    WaveletToolbar bar(nullptr, nullptr);
    bar.setBounds(0, 0, 300, 13);
    FilteringToggleButton* toggle = bar.getFilterButton();
    EXPECT_TRUE(toggle->getToggleState());
    EXPECT_EQ(toggle->getBounds().getRight(), 298);
    EXPECT_EQ(toggle->getY(), 1);
    EXPECT_EQ(toggle->getHeight(), 11);
    EXPECT_EQ(bar.getFirstChooser()->getX(), 2);
    // The second chooser starts exactly at the first one's right edge: both sides are the first
    // one's width plus its left margin of 2.
    EXPECT_EQ(bar.getSecondChooser()->getX(), bar.getFirstChooser()->getWidth() + 2);
    EXPECT_EQ(bar.getFirstChooser()->getItems(), juce::StringArray({"power", "magnitude"}));
    EXPECT_EQ(bar.getSecondChooser()->getItems(),
              juce::StringArray({"none", "standard", "aggressive"}));
    // The toolbar listens to its choosers and refits them.
    const int narrow = bar.getFirstChooser()->getWidth();
    click(*bar.getFirstChooser());
    EXPECT_GT(bar.getFirstChooser()->getWidth(), narrow) << "\"magnitude\" is wider";

    // No control goes by "gain", so the first chooser keeps its black.
    bar.setComponentTextColor("gain", juce::Colours::red);
    EXPECT_EQ(bar.getFirstChooser()->getTextColor(), juce::Colours::black);
    bar.setComponentTextColor("optimisation", juce::Colours::red);
    EXPECT_EQ(bar.getSecondChooser()->getTextColor(), juce::Colours::red);
    bar.setComponentTextColor("filter", juce::Colours::blue);
    EXPECT_EQ(toggle->getTextColor(), juce::Colours::blue);
    // In JUCE, true means the key is used up and isn't offered to the parent components.
    EXPECT_TRUE(bar.keyPressed(juce::KeyPress('a')));
}

TEST_F(Toolbar, ToggleGeometry)
{
    FilteringToggleButton toggle("filter", true);
    toggle.setBounds(0, 0, 80, 30);
    toggle.changeWidthToFitText();
    EXPECT_EQ(toggle.getWidth(), juce::Font(15.0f).getStringWidth("filter") + 24 + 8);
    // 30 px high: a sphere of 0.7 x 16.5 wide at x 4, text from x 21.
    juce::Image image(juce::Image::ARGB, toggle.getWidth(), 30, true);
    {
        juce::Graphics g(image);
        toggle.paintButton(g, false, false);
    }
    // The sphere is 11.55 wide: its middle is probed at x 4 + 5 = 9, and the gap after it at x 4 +
    // 11 + 2 = 17.
    const float d = 0.7f * 16.5f;
    EXPECT_GT(image.getPixelAt(4 + static_cast<int>(d / 2), 15).getAlpha(), 0) << "the dot";
    EXPECT_EQ(image.getPixelAt(4 + static_cast<int>(d) + 2, 15).getAlpha(), 0) << "between";
    bool text = false;
    for (int px = 21; px < toggle.getWidth() && !text; ++px)
        for (int py = 5; py < 25 && !text; ++py)
            text = image.getPixelAt(px, py).getAlpha() > 0;
    EXPECT_TRUE(text);
    // The gap has to be empty over the full height, from just past the sphere's edge at 15.55 up
    // to the text's start.
    for (int px = 17; px < 21; ++px)
        for (int py = 0; py < 30; ++py)
            EXPECT_EQ(image.getPixelAt(px, py).getAlpha(), 0) << px << "," << py;
}

// Every text of the toolbar stands out from the toolbar behind it, on a white box as on
// the default one: the strongest contrast between a painted pixel of the text's area and
// the ground (the area's commonest colour) is at least 3:1.
TEST_F(ToolbarInTheBox, TextsContrastWithTheGround)
{
    auto* bar = dynamic_cast<WaveletToolbar*>(gui->getToolbar());
    ASSERT_NE(bar, nullptr);
    for (const char* background : {"bgcolor 255 255 255", "bgcolor default"})
    {
        ASSERT_TRUE(send(x, background));
        ASSERT_TRUE(send(x, "list 0.5 0.25"));
        h->advance(260);
        h->paint(reinterpret_cast<object*>(x));
        const juce::Image& image = gui->getImage();
        FilteringToggleButton* toggle = bar->getFilterButton();
        // The toggle's text begins after its sphere.
        const int textStart =
            static_cast<int>(1.1f * static_cast<float>(std::min(toggle->getHeight(), 15))) + 5;
        struct Text
        {
            const char* name;
            juce::Component* control;
            juce::Rectangle<int> local;
        };
        const Text texts[] = {
            {"mode", bar->getFirstChooser(), bar->getFirstChooser()->getLocalBounds()},
            {"optimisation", bar->getSecondChooser(), bar->getSecondChooser()->getLocalBounds()},
            {"filter", toggle, toggle->getLocalBounds().withTrimmedLeft(textStart)}};
        for (const auto& [name, control, local] : texts)
        {
            // The controls' own coordinates are turned into the panel's, which are those of the
            // image.
            const juce::Rectangle<int> area = gui->getLocalArea(control, local);
            std::map<juce::uint32, int> counts;
            for (int py = area.getY(); py < area.getBottom(); ++py)
                for (int px = area.getX(); px < area.getRight(); ++px)
                    ++counts[image.getPixelAt(px, py).getARGB()];
            // A control with no area would leave no colours, and the maximum taken below would
            // then be the map's end.
            ASSERT_FALSE(counts.empty());
            const juce::Colour ground(std::max_element(counts.begin(), counts.end(),
                                                       [](const auto& a, const auto& b)
                                                       { return a.second < b.second; })
                                          ->first);
            // 1 is the contrast of a colour with itself, so an area where no text was painted
            // fails the check.
            double best = 1.0;
            for (const auto& [argb, n] : counts)
                best = std::max(best, contrast(ground, juce::Colour(argb)));
            EXPECT_GE(best, 3.0) << background << ": " << name << " " << area.toString() << " on "
                                 << ground.toString();
        }
    }
}

} // namespace boxtest
