/*
 * Draws the value ruler beside a scatterplot into an image of its own and checks ticks, decimals
 * and labels. The strip's width comes from the container, the tick positions from the editor's
 * view bounds. The foreground is red on a transparent background, so ticks and labels can be told
 * from empty pixels.
 */
#include "editors/plots/ScatterplotEditor.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakePlotRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class ScatterplotRulerFixture : public ::testing::Test
{
protected:
    // The container and the data are wired up before the editor is created, because the editor
    // receives pointers to them.
    void SetUp() override
    {
        container.listener = &listener;
        data.buffers = {&data};
        editor.reset(createScatterplotEditor(&data, nullptr, fakeScatterplotRecord(), &container,
                                             &listener));
        editor->setSize(100, 100);
        editor->setForegroundColor(juce::Colours::red);
        editor->setBackgroundColor(juce::Colours::transparentBlack);
    }

    juce::Image ruler(int size)
    {
        // The size has to be in the container before drawing, as drawInfoBackground takes no width
        // of its own.
        container.rangeRulerSize = size;
        juce::Image image(juce::Image::ARGB, size, editor->getHeight(), true);
        juce::Graphics g(image);
        editor->drawInfoBackground(g);
        return image;
    }

    FakeContainer container;
    RecordingListener listener;
    FakePlotData data;
    // Declared last and therefore destroyed first, while the container, listener and data it
    // points to still exist.
    std::unique_ptr<ScatterplotEditor> editor;
};

// Accepts shades close to red instead of the exact colour; the alpha test rejects untouched
// pixels.
bool red(const juce::Image& image, int x, int y)
{
    const juce::Colour c = image.getPixelAt(x, y);
    return c.getAlpha() > 0 && c.getRed() > 200 && c.getGreen() < 60;
}

TEST_F(ScatterplotRulerFixture, TickLengthFollowsTheRulerSize)
{
    editor->setViewBounds(0.0, 50.0); // 2 pixels per unit, a tick every 10
    struct Case
    {
        int size, tick;
    };
    // A tick is a fifth of the strip, 35 / 5 = 7, but a narrow strip keeps 3 pixels where 12 / 5
    // would give 2.
    for (const Case c : {Case{12, 3}, Case{35, 7}})
    {
        SCOPED_TRACE(c.size);
        const juce::Image image = ruler(c.size);
        const int y = editor->editorGetY(20.0);
        // Ticks grow leftwards from the right edge, so size - tick is the leftmost red column and
        // the one before it must be clear.
        EXPECT_TRUE(red(image, c.size - c.tick, y));
        EXPECT_TRUE(red(image, c.size - 2, y));
        EXPECT_FALSE(red(image, c.size - c.tick - 1, y));
    }
}

TEST_F(ScatterplotRulerFixture, DecimalsOnlyWhereTheyFit)
{
    EXPECT_EQ(editor->rulerDecimals(1234.5678, 12, 3), 0);
    EXPECT_GT(editor->rulerDecimals(1.25, 200, 3), 0);
    EXPECT_EQ(editor->rulerDecimals(3.0, 200, 3), 0); // no decimals to show
}

TEST_F(ScatterplotRulerFixture, HugeViewValuesEnd)
{
    editor->setViewBounds(1e10, 1e10 + 1);
    ruler(40);
    editor->setViewBounds(-1e300, 1e300);
    ruler(40);
    // Nothing is compared: the test passes when both drawings return instead of looping over
    // countless ticks.
    SUCCEED();
}
TEST_F(ScatterplotRulerFixture, LabelsTooWideForTheStripReadAnEllipsis)
{
    editor->setViewBounds(0.0, 5.0e7);
    const int size = 30;
    const juce::Image image = ruler(size);
    double s = 1.0, m = 0.5;
    int n = 1, k = 1;
    // Fills in the step s and the label interval n, so labels stand at multiples of n * s. The
    // other two values are not used here.
    editor->getRangeValueSteps(&s, &n, &m, &k);
    const juce::Font font(10.0f, juce::Font::plain);
    // These repeat the ruler's own font height and tick length and must change along with it.
    const int fh = 10, tick = size / 5;
    const int width = font.getStringWidth("...");
    int checked = 0;
    for (double t = n * s; t < 5.0e7; t += n * s)
    {
        const int y = editor->editorGetY(t);
        // Labels too close to the top or bottom are skipped, since the ruler may leave them out.
        if (!(y - fh / 2 > fh && y + fh / 2 < editor->getHeight() - fh))
            continue;
        // The same text drawn alone where the ruler puts its label.
        juce::Image expected(juce::Image::ARGB, size, editor->getHeight(), true);
        {
            juce::Graphics g(expected);
            g.setColour(juce::Colours::red);
            g.setFont(font);
            g.drawSingleLineText("...", std::max(0, size - tick - width - 2), y + fh / 2 - 2);
        }
        // Compares every pixel around the label but stops before the tick, which the expected
        // image does not contain.
        for (int py = y - fh; py < y + fh / 2; ++py)
            for (int px = 0; px < size - tick; ++px)
                ASSERT_EQ(image.getPixelAt(px, py), expected.getPixelAt(px, py))
                    << "tick " << t << " at " << px << "," << py;
        ++checked;
    }
    // Guards against a pass in which every tick was skipped and nothing was compared.
    EXPECT_GT(checked, 0);
}
} // namespace
