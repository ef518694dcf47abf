#include "editors/framework/widgets/EditorDomainRuler.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"
#include "testing/images/WrittenText.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
class DomainRuler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner.listener = &listener;
        owner.domainMin = 0.0;
        owner.domainMax = 1000.0;
        ruler.reset(createEditorDomainRuler(&owner));
        ruler->setSize(1000, 20);
    }

    juce::MouseEvent at(int x, int y, int downX, int downY, int mods = 16)
    {
        return makeMouseEvent(ruler.get(), {float(x), float(y)}, {float(downX), float(downY)}, mods,
                              true);
    }

    // Columns holding a dash in the given row of the offscreen.
    int dashColumns(int row)
    {
        const auto& image = ruler->getOffscreen();
        const juce::Colour bg = image.getPixelAt(0, row);
        int n = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, row) != bg)
                ++n;
        return n;
    }

    FakeContainer owner;
    RecordingListener listener;
    std::unique_ptr<EditorDomainRuler> ruler;
};

TEST_F(DomainRuler, LabelsEveryStepWhenTheyFit)
{
    EXPECT_DOUBLE_EQ(ruler->getStep(), 100.0);
    ruler->setTimeUnitVisible(false);
    const auto& labels = ruler->getDrawnLabels();
    // 0 sits at x 0 and is not drawn; 100 .. 900 are.
    ASSERT_EQ(labels.size(), 9);
    EXPECT_EQ(labels[0].first, "100");
    EXPECT_EQ(labels[0].second, 100);
    EXPECT_EQ(labels[8].second, 900);
    // Bottom ruler: sub-ticks of 4 px (thinner than 20 px) in the second row.
    EXPECT_GE(dashColumns(2), 90);
}

// A vertical ruler writes its labels level beside its ticks, each centred on its time, and
// its unit whole at the top; a label an end would cut is left out.
TEST_F(DomainRuler, VerticalRulerWritesLevel)
{
    for (bool onTop : {true, false})
    {
        owner.vertical = true;
        owner.rulerOnTop = onTop;
        ruler->setSize(35, 300);
        ruler->containerChanged();
        const juce::Image& image = ruler->getOffscreen();
        const auto& labels = ruler->getDrawnLabels();
        // Steps of 100 ms, 30 px apart; 0 at the top edge is left out.
        ASSERT_EQ(labels.size(), 9) << onTop;
        EXPECT_EQ(labels[0].first, "100");
        for (const auto& [text, pixel] : labels)
        {
            const auto at =
                findWritten(image, image.getBounds(), text, juce::Font(10.0f, juce::Font::italic));
            ASSERT_TRUE(at.has_value()) << text << " is not written level";
            EXPECT_NEAR(at->getCentreY(), pixel, 2.0) << text;
            EXPECT_TRUE(image.getBounds().contains(*at)) << text;
        }
        const auto unit =
            findWritten(image, image.getBounds(), "ms", juce::Font(8.0f, juce::Font::italic));
        ASSERT_TRUE(unit.has_value()) << onTop;
        EXPECT_GE(unit->getY(), 0);
    }
}

TEST_F(DomainRuler, LabelSpacingGrowsWithNarrowSteps)
{
    // Ten steps over the ruler; narrower rulers put labels further apart in steps, never
    // closer than the label needs.
    int previousSpacing = 1;
    for (int width : {1000, 400, 200, 120, 80})
    {
        ruler->setSize(width, 20);
        const auto& labels = ruler->getDrawnLabels();
        ASSERT_GE(labels.size(), 1) << width;
        if (labels.size() < 2)
            continue;
        const int spacing = (labels[1].first.getIntValue() - labels[0].first.getIntValue()) / 100;
        EXPECT_TRUE(spacing == 1 || spacing == 2 || spacing == 4 || spacing == 6) << width;
        EXPECT_GE(spacing, previousSpacing) << width;
        EXPECT_GT(labels[1].second - labels[0].second, 0);
        previousSpacing = spacing;
    }
    EXPECT_GT(previousSpacing, 1);
}

// Along either side; a vertical ruler's level labels too, where a time has no pixel (an
// empty domain) and nothing may be written.
TEST_F(DomainRuler, DegenerateDomainsUseUnitStep)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[][2] = {{5.0, 5.0}, {0.0, 0.0}, {0.0, inf}, {-inf, 0.0}, {0.0, 1e300}};
    for (bool vertical : {false, true})
        for (const auto& c : cases)
        {
            owner.vertical = vertical;
            owner.domainMin = c[0];
            owner.domainMax = c[1];
            owner.zoom = 3.0;
            if (vertical)
                ruler->setSize(35, 11);
            else
                ruler->setSize(999, 20);
            ruler->containerChanged();
            EXPECT_DOUBLE_EQ(ruler->getStep(), 1.0) << c[1];
            EXPECT_FLOAT_EQ(ruler->getCachedZoom(), 1.0f);
            EXPECT_FLOAT_EQ(ruler->getCachedTransposition(), 0.0f);
            const int along = vertical ? ruler->getHeight() : ruler->getWidth();
            for (const auto& [text, pixel] : ruler->getDrawnLabels())
            {
                EXPECT_GE(pixel, 0) << text << " at " << c[0] << ".." << c[1];
                EXPECT_LE(pixel, along) << text << " at " << c[0] << ".." << c[1];
            }
        }
}

TEST_F(DomainRuler, HugeDomainsStillEnd)
{
    const double cases[][2] = {{1e30, 1e30 + 1e16}, {1e17, 1e17 + 4096.0}, {-1e38, 1e38}};
    for (const auto& c : cases)
    {
        owner.domainMin = c[0];
        owner.domainMax = c[1];
        ruler->setSize(500, 20);
        EXPECT_LE(ruler->getDrawnLabels().size(), 504);
    }
}

TEST_F(DomainRuler, UnitNoneDrawsNoUnitLabel)
{
    ruler->setDomainRulerTimeUnit(DralTypes::time_none);
    const juce::Image withNone = ruler->getOffscreen().createCopy();
    ruler->setTimeUnitVisible(false);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(withNone.getPixelAt(x, y), ruler->getOffscreen().getPixelAt(x, y));
}

TEST_F(DomainRuler, FirstDragWithEqualMotionZooms)
{
    owner.zoom = 2.0;
    ruler->mouseDown(at(500, 10, 500, 10));
    EXPECT_TRUE(listener.has("doAction unboundMouseDrag"));
    ruler->mouseDrag(at(503, 13, 500, 10));
    EXPECT_TRUE(owner.has("setZooming 1 0"));
    // Dragging down on a bottom ruler zooms out.
    EXPECT_TRUE(owner.has("incrementXZoomFixedPoint -3 500"));
    // A motion of 6 px along switches to scrolling.
    ruler->mouseDrag(at(493, 13, 500, 10));
    EXPECT_TRUE(owner.has("setZooming 0 0"));
    ruler->mouseUp(at(493, 13, 500, 10));
    EXPECT_TRUE(listener.has("doAction infiniteMouseDrag"));
}

// Zooming out stops at the whole extent: from it a drag does nothing, and a step past it
// shows the whole extent.
TEST_F(DomainRuler, ZoomingOutStopsAtTheWholeExtent)
{
    ruler->mouseDown(at(500, 10, 500, 10));
    ruler->mouseDrag(at(500, 13, 500, 10));
    EXPECT_FALSE(owner.has("incrementXZoomFixedPoint -3 500")) << owner.log.joinIntoString("|");
    ruler->mouseUp(at(500, 13, 500, 10));
    owner.zoom = 1.001;
    ruler->mouseDown(at(500, 10, 500, 10));
    ruler->mouseDrag(at(500, 13, 500, 10));
    EXPECT_TRUE(owner.has("incrementXZoomFixedPoint -3 500"));
    ruler->mouseUp(at(500, 13, 500, 10));
}

TEST_F(DomainRuler, ScrollClampsAndShiftMovesTenfold)
{
    owner.domainMin = 100.0;
    owner.domainMax = 600.0; // 2 px per ms... 1000 px over 500 ms
    owner.rangeMax = 1000.0;
    owner.zoom = 2.0;
    ruler->setSize(1000, 20);
    ruler->mouseDown(at(500, 10, 500, 10));
    ruler->mouseDrag(at(480, 10, 500, 10));
    EXPECT_TRUE(owner.has("setDomainBounds 110 610")) << owner.log.joinIntoString("|");
    ruler->mouseUp(at(480, 10, 500, 10));

    owner.clearLog();
    ruler->mouseDown(at(500, 10, 500, 10));
    ruler->mouseDrag(at(480, 10, 500, 10, 16 | 1));
    EXPECT_TRUE(owner.has("setDomainBounds 210 710")) << owner.log.joinIntoString("|");
    ruler->mouseUp(at(480, 10, 500, 10));

    // Scrolling back past the start stops at the start.
    owner.clearLog();
    ruler->mouseDown(at(500, 10, 500, 10));
    ruler->mouseDrag(at(1000, 10, 500, 10));
    EXPECT_TRUE(owner.has("setDomainBounds 0 500")) << owner.log.joinIntoString("|");
}

TEST_F(DomainRuler, UnchangedOwnerOnlyRepaints)
{
    const juce::Image before = ruler->getOffscreen();
    ruler->containerChanged();
    EXPECT_TRUE(before.getPixelData() == ruler->getOffscreen().getPixelData());
    owner.zoom = 2.0;
    ruler->containerChanged();
    EXPECT_FLOAT_EQ(ruler->getCachedZoom(), 2.0f);
}

// The bounds a ruler shows follow the domain, also when the window lands on a new extent
// with the zoom, offset and extent it had when the ruler last drew (a shorter spectrum:
// first the extent, then the window).
TEST_F(DomainRuler, BoundsFollowTheDomainAtAnUnchangedZoom)
{
    auto boundsRuler = [this]
    {
        std::unique_ptr<EditorDomainRuler> r(createEditorDomainRuler(&owner));
        r->setShowJustBounds(true);
        r->setSize(1000, 20);
        return r;
    };
    owner.domainMax = owner.rangeMax = 35.0;
    const std::unique_ptr<EditorDomainRuler> bounds = boundsRuler();
    owner.rangeMax = 34.0;
    bounds->containerChanged();
    const juce::Image stale = bounds->getOffscreen().createCopy();
    owner.domainMax = 34.0;
    bounds->containerChanged();
    const juce::Image now = bounds->getOffscreen().createCopy();
    auto differ = [](const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(differ(stale, now)) << "the ruler still shows 35";
    EXPECT_FALSE(differ(boundsRuler()->getOffscreen(), now));
}
} // namespace
