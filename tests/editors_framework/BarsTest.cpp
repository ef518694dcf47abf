/*
 * Drives two bars with hand-built mouse events, then reads either the calls logged by a fake owner
 * or a single painted pixel. The resizer bar tests follow a press, drag, release and leave, since
 * the bar carries its active state from one event to the next. The close-box test sends presses to
 * an inner bar and looks for the close call on its parent editor.
 */
#include "editors/framework/widgets/EditorInnerBar.h"
#include "editors/framework/widgets/EditorResizerBar.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/StubEditor.h"

#include <gtest/gtest.h>

namespace
{
// Calls paint directly on a transparent image, so a result of 0 means paint put no colour on that
// pixel. The inner scope ends the Graphics before the pixel is read.
juce::uint32 paintedPixel(juce::Component& c, int x, int y)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        juce::Graphics g(image);
        c.paint(g);
    }
    return image.getPixelAt(x, y).getARGB();
}

class SplitBar : public ::testing::Test
{
protected:
    void SetUp() override { bar.setSize(4, 40); }
    juce::MouseEvent at(int x, int y, int downX, int downY)
    {
        return makeMouseEvent(&bar, {float(x), float(y)}, {float(downX), float(downY)}, 16,
                              x != downX || y != downY);
    }
    FakeContainer owner;
    juce::Component a, b;
    EditorResizerBar bar{&owner, &a, &b, true};
};

TEST_F(SplitBar, DragsReportAbsolutePositionsFromThePress)
{
    owner.barPosition = 120;
    bar.mouseDown(at(1, 5, 1, 5));
    bar.mouseDrag(at(6, 5, 1, 5));
    // Both drags count from the press at x 1: 120 + 5 = 125, then 120 + 8 = 128, not a further
    // step added to 125.
    bar.mouseDrag(at(9, 30, 1, 5));
    EXPECT_EQ(owner.log, juce::StringArray({"setBarPosition 125", "setBarPosition 128"}));
    bar.setOrientation(false);
    owner.clearLog();
    bar.mouseDown(at(1, 5, 1, 5));
    // With the orientation flipped, y counts instead of x: 120 + (30 - 5) = 145.
    bar.mouseDrag(at(9, 30, 1, 5));
    EXPECT_TRUE(owner.has("setBarPosition 145"));
}

TEST_F(SplitBar, StaysActiveAfterReleaseUntilTheMouseLeaves)
{
    const juce::uint32 active = 0x190000ffu;
    EXPECT_NE(paintedPixel(bar, 2, 20), active);
    bar.mouseEnter(at(1, 1, 1, 1));
    EXPECT_TRUE(
        owner.has("cursorChanged " + juce::String(int(juce::MouseCursor::LeftRightResizeCursor))));
    bar.mouseDown(at(1, 1, 1, 1));
    bar.mouseUp(at(1, 1, 1, 1));
    EXPECT_TRUE(owner.has("endResizing"));
    EXPECT_TRUE(bar.isActive());
    EXPECT_EQ(paintedPixel(bar, 2, 20), active);
    bar.mouseExit(at(1, 1, 1, 1));
    EXPECT_FALSE(bar.isActive());
    EXPECT_EQ(paintedPixel(bar, 2, 20), 0u);
    bar.mouseDoubleClick(at(1, 1, 1, 1));
    EXPECT_TRUE(owner.has("resizerDoubleClicked"));
}

TEST_F(SplitBar, HighlightOffLeavesBarUnfilledButBevelled)
{
    bar.setHighlight(false);
    bar.mouseDown(at(1, 1, 1, 1));
    bar.mouseDrag(at(3, 1, 1, 1));
    // Column 2 lies between the bevelled columns 0 and 3, so it shows the fill alone.
    EXPECT_EQ(paintedPixel(bar, 2, 20), 0u);
    EXPECT_NE(paintedPixel(bar, 0, 20), 0u);
    EXPECT_NE(paintedPixel(bar, 3, 20), 0u);

    bar.setColor(false, juce::Colours::red);
    const juce::Colour fill(paintedPixel(bar, 2, 20));
    EXPECT_EQ(fill.getAlpha(), 0xcc); // alpha 0.8 while active
    EXPECT_GE(fill.getRed(), 0xf0);
    EXPECT_EQ(fill.getGreen(), 0);
}

TEST(InnerBar, OnlyTheCloseBoxCloses)
{
    FakeContainer container;
    FakeData data;
    StubEditor parent(&data, nullptr, FakeRecords::matrix(), nullptr, &container);
    StubEditor inner(&data, nullptr, FakeRecords::bpf(), nullptr, &container);
    EditorInnerBar bar(&parent, &inner);
    bar.setSize(100, 20);
    struct Case
    {
        int x, y;
        bool closes;
    };
    // The box takes x 84 to 96 and y 4 to 16, both ends included; each miss lies one pixel outside
    // one edge.
    const Case cases[] = {{90, 10, true},  {84, 4, true},  {96, 16, true}, {83, 10, false},
                          {97, 10, false}, {90, 3, false}, {90, 17, false}};
    for (const auto& c : cases)
    {
        parent.calls.clear();
        bar.mouseDown(makeMouseEvent(&bar, {float(c.x), float(c.y)}, {float(c.x), float(c.y)}, 16));
        EXPECT_EQ(parent.calls.contains("closeInnerEditor"), c.closes) << c.x << "," << c.y;
    }
    EXPECT_EQ(paintedPixel(bar, 40, 5), juce::Colours::lightgrey.getARGB());
}
} // namespace
