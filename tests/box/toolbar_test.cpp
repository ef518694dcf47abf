/*
 * Checks the box's toolbar widgets by driving them directly: choosers, the filter toggle and the
 * bar that holds them. A synthetic press and release steps a chooser, which reports the new item
 * to its listeners; a small listener writes each report into a log shared with its peers, so the
 * order between listeners shows as well. Layout is tested through bounds, and the toggle's drawing
 * by painting into an image and reading pixels back.
 */
#include "box/spectrum_toolbar.h"
#include "tests/box/box_fixture.h"
#include "testing/editors/JuceTestEnvironment.h"

#include <cmath>
#include <string>
#include <vector>

namespace boxtest
{
namespace
{
// Appends to a log it does not own, so the vector has to outlive the listener. An entry reads
// name, item, index, as in "a standard 1".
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

// Calls the handlers itself, with press and release at the same point, so the component needs no
// window.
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
    Told a(&log, "a"), b(&log, "b");
    FilteringChooser chooser({"none", "standard", "aggressive"});
    chooser.addChooserListener(&a);
    chooser.addChooserListener(&b);
    // Adding a second time must not double the reports: three clicks with two listeners give 6
    // entries, not 9.
    chooser.addChooserListener(&a);
    for (int i = 0; i < 3; ++i)
        click(chooser);
    // Three clicks on three items go 0, 1, 2 and back to 0.
    EXPECT_EQ(chooser.getCurrentItemText(), "none");
    // Stops the test here on a short log, since entries up to index 5 are read below.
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
    // An index past the end selects the last item, and an unknown name leaves the selection as it
    // was.
    two.setCurrentItem(5);
    EXPECT_EQ(two.getCurrentItem(), 1);
    two.setCurrentItemByName("nothing");
    EXPECT_EQ(two.getCurrentItem(), 1);
    two.setCurrentItemByName("power");
    EXPECT_EQ(two.getCurrentItem(), 0);
    two.setSize(10, 12);
    two.changeWidthToFitText();
    // 8 * sqrt(3) / 2 is about 6.93, cut to 6, plus 6 gives 12. The text part follows the current
    // item "power", not the wider "magnitude", and the width of 10 set above is replaced.
    const int arrow = static_cast<int>(8.0f * std::sqrt(3.0f) / 2.0f) + 6;
    EXPECT_EQ(two.getWidth(), arrow + two.chooserFont().getStringWidth("power"));
}

TEST_F(Toolbar, WaveletToolbarLayoutAndColours)
{
    WaveletToolbar bar(nullptr, nullptr);
    bar.setBounds(0, 0, 300, 13);
    FilteringToggleButton* toggle = bar.getFilterButton();
    EXPECT_TRUE(toggle->getToggleState());
    // 300 less a margin of 2; vertically, 1 px stays free above and below in the height of 13.
    EXPECT_EQ(toggle->getBounds().getRight(), 298);
    EXPECT_EQ(toggle->getY(), 1);
    EXPECT_EQ(toggle->getHeight(), 11);
    EXPECT_EQ(bar.getFirstChooser()->getX(), 2);
    EXPECT_EQ(bar.getSecondChooser()->getX(), bar.getFirstChooser()->getWidth() + 2);
    EXPECT_EQ(bar.getFirstChooser()->getItems(), juce::StringArray({"power", "magnitude"}));
    EXPECT_EQ(bar.getSecondChooser()->getItems(),
              juce::StringArray({"none", "standard", "aggressive"}));
    // The toolbar listens to its choosers and refits them.
    const int narrow = bar.getFirstChooser()->getWidth();
    click(*bar.getFirstChooser());
    EXPECT_GT(bar.getFirstChooser()->getWidth(), narrow) << "\"magnitude\" is wider";

    // "gain" must leave the first chooser black, while the two names after it each reach their own
    // part.
    bar.setComponentTextColor("gain", juce::Colours::red);
    EXPECT_EQ(bar.getFirstChooser()->getTextColor(), juce::Colours::black);
    bar.setComponentTextColor("optimisation", juce::Colours::red);
    EXPECT_EQ(bar.getSecondChooser()->getTextColor(), juce::Colours::red);
    bar.setComponentTextColor("filter", juce::Colours::blue);
    EXPECT_EQ(toggle->getTextColor(), juce::Colours::blue);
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
    // d is 11.55, so the dot spans x 4 to about 15.5: x 9 falls inside it and x 17 just beyond.
    const float d = 0.7f * 16.5f;
    EXPECT_GT(image.getPixelAt(4 + static_cast<int>(d / 2), 15).getAlpha(), 0) << "the dot";
    EXPECT_EQ(image.getPixelAt(4 + static_cast<int>(d) + 2, 15).getAlpha(), 0) << "between";
    bool text = false;
    for (int px = 21; px < toggle.getWidth() && !text; ++px)
        for (int py = 5; py < 25 && !text; ++py)
            text = image.getPixelAt(px, py).getAlpha() > 0;
    EXPECT_TRUE(text);
    // The columns between dot and text, 17 to 20, must stay transparent over the full height.
    for (int px = 17; px < 21; ++px)
        for (int py = 0; py < 30; ++py)
            EXPECT_EQ(image.getPixelAt(px, py).getAlpha(), 0) << px << "," << py;
}

} // namespace boxtest
