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
        container.rangeRulerSize = size;
        juce::Image image(juce::Image::ARGB, size, editor->getHeight(), true);
        juce::Graphics g(image);
        editor->drawInfoBackground(g);
        return image;
    }

    FakeContainer container;
    RecordingListener listener;
    FakePlotData data;
    std::unique_ptr<ScatterplotEditor> editor;
};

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
    for (const Case c : {Case{12, 3}, Case{35, 7}})
    {
        SCOPED_TRACE(c.size);
        const juce::Image image = ruler(c.size);
        const int y = editor->editorGetY(20.0);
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
    SUCCEED();
}
} // namespace
