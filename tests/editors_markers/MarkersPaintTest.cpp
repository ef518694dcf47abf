#include "tests/editors_markers/EditorTestHelpers.h"
#include "tests/editors_markers/MarkersFixture.h"
#include "testing/editors/MalformedText.h"
#include "testing/images/ReferenceImages.h"

#include <cmath>

namespace
{
// Reaches the state that the mouse hooks set during a drag.
class ProbeEditor : public MarkersEditor
{
public:
    using MarkersEditor::MarkersEditor;
    void setMove(int dx, int dy, int markerIndex)
    {
        movingSelection = true;
        moveOffsetX = dx;
        moveOffsetY = dy;
        movingMarkerIndex = markerIndex;
    }
    void setPointer(int x)
    {
        changingPosition = true;
        pointerX = x;
    }
};

// White background, black foreground, views not superposed (opaque backgrounds).
class MarkersPaint : public MarkersFixture
{
protected:
    void SetUp() override
    {
        MarkersFixture::SetUp();
        container.layout = DralTypes::layout_juxtaposed;
    }

    // A colour drawn with `alpha` over white.
    static juce::Colour overWhite(juce::Colour c, float alpha)
    {
        return juce::Colours::white.overlaidWith(c.withAlpha(alpha));
    }

    static bool near(juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs(a.getRed() - b.getRed()) <= tolerance &&
               std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
               std::abs(a.getBlue() - b.getBlue()) <= tolerance;
    }

    static bool isWhite(juce::Colour c) { return near(c, juce::Colours::white); }
    static bool isBlack(juce::Colour c) { return near(c, juce::Colours::black); }

    // Pixels of a rectangle that are not white.
    static int inkIn(const juce::Image& image, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (!isWhite(image.getPixelAt(x, y)))
                    ++n;
        return n;
    }
};

#define EXPECT_COLOUR(image, x, y, colour)                                                         \
    EXPECT_TRUE(near((image).getPixelAt(x, y), colour))                                            \
        << "(" << (x) << ", " << (y) << ") " << (image).getPixelAt(x, y).toString()
} // namespace

TEST_F(MarkersPaint, SolidBodies)
{
    data.add(50.0);
    auto& e = make();
    e.setShape("solid");
    juce::Image image = paintOf(e);
    const int h = e.getHeight();
    // A point marker is one pixel long, from y 4 to h - 4, outlined.
    for (int y = 6; y <= h - 7; ++y)
        ASSERT_FALSE(isWhite(image.getPixelAt(50, y))) << y;
    for (int y : {0, 1, 2, h - 2, h - 1})
        EXPECT_TRUE(isWhite(image.getPixelAt(50, y))) << y;
    for (int x : {47, 53})
        EXPECT_TRUE(isWhite(image.getPixelAt(x, h / 2))) << x;

    // Duration 20 and a positive offset 5: the body runs 10 .. 30, a dashed line at 15.
    data.clear();
    data.add(10.0, 20.0, 5.0);
    e.objectChanged(DralTypes::change_reset);
    image = paintOf(e);
    const juce::Colour fill = overWhite(juce::Colours::black, 0.2f);
    EXPECT_COLOUR(image, 22, 25, fill);
    EXPECT_TRUE(isWhite(image.getPixelAt(35, 25)));
    EXPECT_TRUE(isWhite(image.getPixelAt(7, 25)));
    int dark = 0, light = 0;
    for (int y = 8; y < 40; ++y)
    {
        const juce::Colour c = image.getPixelAt(15, y);
        dark += isBlack(c) ? 1 : 0;
        light += near(c, fill) ? 1 : 0;
    }
    EXPECT_GT(dark, 10);
    EXPECT_GT(light, 10);

    // A negative offset starts the body at 5 and stands a solid line at the marker time.
    data.clear();
    data.add(10.0, 20.0, -5.0);
    e.objectChanged(DralTypes::change_reset);
    image = paintOf(e);
    EXPECT_COLOUR(image, 7, 25, fill);
    EXPECT_LT(image.getPixelAt(10, 25).getBrightness(), fill.getBrightness() - 0.1f);
    EXPECT_TRUE(isWhite(image.getPixelAt(3, 25)));
    expectCleanRecordUse(data);
}

TEST_F(MarkersPaint, SlightLinesBandsAndDashes)
{
    data.add(40.0);
    data.add(20.0, 10.0, -5.0);
    auto& e = make();
    juce::Image image = paintOf(e);
    const int h = e.getHeight();
    // A bare marker is a one-pixel line across the view.
    for (int y = 0; y < h; ++y)
        ASSERT_TRUE(isBlack(image.getPixelAt(40, y))) << y;
    EXPECT_TRUE(isWhite(image.getPixelAt(39, 25)));
    EXPECT_TRUE(isWhite(image.getPixelAt(41, 25)));
    // Duration band 20 .. 29, offset band 15 .. 19, dashes at 15, the line at 20.
    EXPECT_COLOUR(image, 25, 25, overWhite(juce::Colours::black, 0.2f));
    EXPECT_COLOUR(image, 17, 25, overWhite(juce::Colours::black, 0.1f));
    EXPECT_TRUE(isWhite(image.getPixelAt(31, 25)));
    EXPECT_TRUE(isWhite(image.getPixelAt(13, 25)));
    EXPECT_TRUE(isBlack(image.getPixelAt(20, 30)));
    int dashes = 0, gaps = 0;
    for (int y = 0; y < h; ++y)
    {
        const juce::Colour c = image.getPixelAt(15, y);
        dashes += isBlack(c) ? 1 : 0;
        gaps += near(c, overWhite(juce::Colours::black, 0.1f)) ? 1 : 0;
    }
    EXPECT_GT(dashes, h / 3);
    EXPECT_GT(gaps, h / 3);

    // Selected: the bar (39, 0, 3, h) in the selection colour.
    e.setSelection({1}, false);
    image = paintOf(e);
    const juce::Colour selection = overWhite(juce::Colours::black, 0.4f);
    EXPECT_COLOUR(image, 39, 25, selection);
    EXPECT_COLOUR(image, 41, 25, selection);
    EXPECT_TRUE(isBlack(image.getPixelAt(40, 25)));
    EXPECT_TRUE(isWhite(image.getPixelAt(38, 25)));
    EXPECT_TRUE(isWhite(image.getPixelAt(42, 25)));
    expectCleanRecordUse(data);
}

TEST_F(MarkersPaint, ThickLinesWidenTheBar)
{
    data.add(50.0);
    auto& e = make();
    e.setLineThickness(3);
    e.setSelection({0}, false);
    const juce::Image image = paintOf(e);
    const juce::Colour selection = overWhite(juce::Colours::black, 0.4f);
    // Bar (47, 0, 6, h); line three pixels thick.
    for (int x : {49, 50, 51})
        EXPECT_TRUE(isBlack(image.getPixelAt(x, 25))) << x;
    for (int x : {47, 48, 52})
        EXPECT_COLOUR(image, x, 25, selection);
    for (int x : {46, 53})
        EXPECT_TRUE(isWhite(image.getPixelAt(x, 25))) << x;
}

// A marker at the very end of the view (its pixel is the far edge) is drawn on the last
// pixel, in both walks and both shapes, while zooming too (when lines are not rounded);
// one beyond the end is not pulled in.
TEST_F(MarkersPaint, MarkerAtTheEndOfTheViewIsDrawnOnTheLastPixel)
{
    struct Case
    {
        double time;
        bool drawn; // on column 99 of a view 0 .. 100, 100 pixels wide
    };
    for (bool zooming : {false, true})
        for (Mode mode : {Mode::index, Mode::list})
            for (const char* shape : {"slight", "solid"})
                for (const Case c :
                     {Case{100.0, true}, Case{100.4, true}, Case{99.0, true}, Case{101.0, false}})
                {
                    container.zooming = zooming;
                    data.clear();
                    data.vector = mode == Mode::index;
                    data.add(40.0);
                    data.add(c.time);
                    container.views.clear();
                    auto& e = make();
                    e.setShape(shape);
                    const juce::Image image = paintOf(e);
                    const auto name = juce::String(modeName(mode)) + " " + shape + " " +
                                      juce::String(c.time) + (zooming ? " zooming" : "");
                    EXPECT_FALSE(isWhite(image.getPixelAt(40, 25))) << name;
                    EXPECT_EQ(!isWhite(image.getPixelAt(99, 25)), c.drawn) << name;
                    EXPECT_TRUE(isWhite(image.getPixelAt(97, 25))) << name;
                    expectCleanRecordUse(data);
                }

    // Vertical: the last row.
    container.zooming = false;
    container.vertical = true;
    data.clear();
    data.vector = true;
    data.add(100.0);
    container.views.clear();
    auto& e = make(nullptr, 50, 100);
    const juce::Image image = paintOf(e);
    EXPECT_TRUE(isBlack(image.getPixelAt(25, 99)));
    EXPECT_TRUE(isWhite(image.getPixelAt(25, 97)));
}

// The range ruler's edge is a whole pixel column (row when vertical) in the dark edge
// colour, with the background untouched beside it.
TEST_F(MarkersPaint, RulerEdgeIsOneWholePixelLine)
{
    for (bool vertical : {false, true})
    {
        container.vertical = vertical;
        container.views.clear();
        auto& e = make();
        e.setBackgroundColor(juce::Colours::white);
        juce::Image image(juce::Image::ARGB, 30, 20, true);
        {
            juce::Graphics g(image);
            e.drawInfoBackground(g);
        }
        const juce::Colour dark = juce::Colours::white.darker(0.2f);
        const juce::Colour ground = image.getPixelAt(10, 10);
        for (int along : {0, 10, 19})
        {
            const int x = vertical ? along : 29, y = vertical ? 19 : along;
            EXPECT_EQ(image.getPixelAt(x, y), dark) << vertical << " " << along;
            const int bx = vertical ? along : 28, by = vertical ? 18 : along;
            EXPECT_EQ(image.getPixelAt(bx, by), ground) << vertical << " " << along;
        }
    }
}

TEST_F(MarkersPaint, VerticalOrientationExchangesTheRectangles)
{
    container.vertical = true;
    data.add(50.0, 10.0);
    auto& e = make(nullptr, 50, 100);
    const juce::Image image = paintOf(e);
    EXPECT_TRUE(isBlack(image.getPixelAt(25, 50)));
    EXPECT_TRUE(isBlack(image.getPixelAt(3, 50)));
    EXPECT_COLOUR(image, 25, 55, overWhite(juce::Colours::black, 0.2f));
    EXPECT_TRUE(isWhite(image.getPixelAt(25, 45)));
    EXPECT_TRUE(isWhite(image.getPixelAt(25, 62)));
    // Solid: the body spans x 4 .. width - 4 along the marker's rows.
    e.setShape("solid");
    e.objectChanged(DralTypes::change_other);
    const juce::Image solid = paintOf(e);
    EXPECT_COLOUR(solid, 25, 55, overWhite(juce::Colours::black, 0.2f));
    EXPECT_TRUE(isWhite(solid.getPixelAt(1, 55)));
    EXPECT_TRUE(isWhite(solid.getPixelAt(48, 55)));
}

TEST_F(MarkersPaint, HighlightIsPlacedByScaleAndClipOrigin)
{
    data.add(50.0);
    auto& e = make();
    e.setHighlightedIndexes({0}, 0);
    ASSERT_TRUE(e.isHighlighted());
    const juce::Colour mark =
        overWhite(juce::Colours::white.overlaidWith(juce::Colours::yellowgreen), 0.8f);
    {
        // The container's picture: scale 2, the view's clip at x 10.
        juce::Image image(juce::Image::ARGB, 300, 100, true);
        image.clear(image.getBounds(), juce::Colours::white);
        juce::Graphics g(image);
        g.reduceClipRegion(10, 0, 200, 100);
        e.drawHighlight(g, 2.0f);
        for (int x = 109; x < 115; ++x)
            EXPECT_COLOUR(image, x, 50, mark);
        EXPECT_TRUE(isWhite(image.getPixelAt(108, 50)));
        EXPECT_TRUE(isWhite(image.getPixelAt(115, 50)));
    }
    // The view's own paint shows it when the container keeps no highlight picture.
    const juce::Image image = paintOf(e);
    EXPECT_COLOUR(image, 49, 25, mark);
    EXPECT_COLOUR(image, 51, 25, mark);
    EXPECT_TRUE(isWhite(image.getPixelAt(53, 25)));
    expectCleanRecordUse(data);
}

TEST_F(MarkersPaint, TextRowsSitInTheirBoxes)
{
    data.add(20.0, 0.0, 0.0, -1.0, 7.0, "Hello");
    auto& e = make();
    const juce::Image image = paintOf(e);
    const int fh = static_cast<int>(e.getMarkersFont().getHeight());
    const int labelWidth = e.getMarkerTextWidth("Hello");
    // Label in (22, 1, tw + 2, fh); the cue2 row directly under it.
    EXPECT_GT(inkIn(image, {22, 1, labelWidth + 2, fh}), 5);
    EXPECT_GT(inkIn(image, {22, 1 + fh, e.getMarkerTextWidth("7") + 2, fh}), 2);
    EXPECT_EQ(inkIn(image, {22, 1 + 2 * fh + 2, 40, 10}), 0);
    // The solid index walk starts its rows at 5.
    e.setShape("solid");
    e.objectChanged(DralTypes::change_other);
    const juce::Image solid = paintOf(e);
    EXPECT_EQ(inkIn(solid, {23, 0, labelWidth, 4}), 0);
    EXPECT_GT(inkIn(solid, {22, 5, labelWidth + 2, fh}), 5);
}

TEST_F(MarkersPaint, OutsideTextsAreReadAsCheckedUtf8)
{
    // A labelled point marker: no duration, offset or cues.
    const std::vector<double> values{0.0, 0.0, -1.0, -1.0, 0.0};
    const auto paintLabel = [&](const std::string& label)
    {
        data.clear();
        data.insert(20.0, values, label);
        container.views.clear();
        return paintOf(make(nullptr, 200, 50));
    };
    for (const MalformedText& c : malformedTexts())
    {
        SCOPED_TRACE(c.what);
        owner.defaultConfig = "domainalign " + c.bytes;
        const juce::Image label = paintLabel(c.bytes);
        EXPECT_EQ(editor->getDomainAlignGroup(), c.text) << "configuration text";
        // The label looks as the text it reads as.
        EXPECT_EQ(compareImages(label, paintLabel(c.text.toStdString()), 0).pixels, 0) << "label";
    }
    container.views.clear();
    editor.reset();
}

TEST_F(MarkersPaint, OverlappingLabelsGetOpaqueBoxes)
{
    data.add(20.0, 0.0, 0.0, -1.0, -1.0, "AAAAAAAA");
    data.add(23.0, 0.0, 0.0, -1.0, -1.0, "B");
    auto& e = make();
    const int fh = static_cast<int>(e.getMarkersFont().getHeight());
    const int bw = e.getMarkerTextWidth("B");
    const int aw = e.getMarkerTextWidth("AAAAAAAA");
    ASSERT_GT(20 + aw + 2, 23 + bw + 5 + 3);
    const juce::Image image = paintOf(e);
    // Beyond the second label's box, up to the first label's end, the row is blanked.
    EXPECT_EQ(inkIn(image, {23 + bw + 5, 1, 20 + aw + 2 - (23 + bw + 5), fh}), 0);
    // Selected, the box takes the contrast colour.
    e.setSelection({1}, false);
    const juce::Image selected = paintOf(e);
    EXPECT_GT(inkIn(selected, {24, 1, bw + 4, fh}), (bw + 4) * fh / 2);
}

TEST_F(MarkersPaint, BandPasteCursorAndRunningMove)
{
    data.add(50.0);
    auto& e = make();
    e.setSelectionBounds(20.0, 10.0);
    juce::Image image = paintOf(e);
    EXPECT_FALSE(isWhite(image.getPixelAt(25, 25)));
    EXPECT_TRUE(isWhite(image.getPixelAt(35, 25)));
    e.editorDeselectAll();
    e.setSelectionBounds(70.0, 0.0);
    image = paintOf(e);
    EXPECT_FALSE(isWhite(image.getPixelAt(70, 25)));
    EXPECT_TRUE(isWhite(image.getPixelAt(72, 25)));
    e.hidePasteCursor();
    image = paintOf(e);
    EXPECT_TRUE(isWhite(image.getPixelAt(70, 25)));

    // A move of 10 pixels: the slight picture at 60, the landing time as text.
    ProbeEditor probe(&data, &owner, FakeMarkersRecords::full(), &container, &listener);
    probe.setSize(100, 50);
    probe.setSelection({0}, false);
    probe.setMove(10, 0, 0);
    EXPECT_EQ(probe.getDraggingCoordinatesString(), "60");
    image = paintOf(probe);
    EXPECT_FALSE(isWhite(image.getPixelAt(60, 30)));
    EXPECT_GT(inkIn(image, {2, 2, 40, 10}), 3);
    // The solid shape draws nothing without an offset.
    probe.setShape("solid");
    probe.setMove(0, 0, 0);
    juce::Image still(juce::Image::ARGB, 100, 50, true);
    still.clear(still.getBounds(), juce::Colours::white);
    {
        juce::Graphics g(still);
        probe.markersDrawSolidSelection(g);
    }
    EXPECT_EQ(inkIn(still, still.getBounds()), 0);
    expectCleanRecordUse(data);
}

TEST_F(MarkersPaint, CoordinatesAreWrittenWithSevenDigits)
{
    ProbeEditor probe(&data, &owner, FakeMarkersRecords::full(), &container, &listener);
    probe.setSize(100, 50);
    setDomain(0.0, 150.0);
    probe.setPointer(1);
    EXPECT_EQ(probe.getMovingCoordinatesString(), "1.5");
    setDomain(0.0, 100.0 / 3.0);
    EXPECT_EQ(probe.getMovingCoordinatesString(), "0.3333333");
}

TEST_F(MarkersPaint, RedrawReadsOnlyTheVisibleMarkers)
{
    // 10,000 labelled markers, 50 of them in the view 5000 .. 5050.
    for (int i = 0; i < 10000; ++i)
        data.add(i, 0.0, 0.0, -1.0, -1.0, "m");
    setDomain(5000.0, 5050.0);
    auto& e = make(nullptr, 600, 300);
    data.clearCounts();
    e.objectChanged(DralTypes::change_other);
    paintOf(e);
    const int reads = data.reads();
    // Two bisections (about 2 x 14 reads) and the markers drawn (52 or so).
    EXPECT_LT(reads, 150);
    EXPECT_GT(data.callsOf("get_by_index"), 49);
    expectCleanRecordUse(data);
}

TEST_F(MarkersPaint, AllBuffersDrawingStaysWithinEachBuffersMarkers)
{
    FakeMarkersData small;
    small.add(10.0);
    for (int i = 0; i < 40; ++i)
        data.add(i * 2.0);
    owner.buffers.push_back(&small);
    auto& e = make();
    e.setAllBuffersVisible(true);
    paintOf(e);
    EXPECT_EQ(small.badIndexes, 0);
    EXPECT_GT(small.callsOf("get_by_index"), 0);
    expectCleanRecordUse(data);
}

TEST_F(MarkersPaint, ListModeDrawsTheSameMarkers)
{
    data.vector = false;
    data.add(40.0);
    data.add(20.0, 10.0, -5.0);
    auto& e = make();
    const juce::Image image = paintOf(e);
    EXPECT_TRUE(isBlack(image.getPixelAt(40, 10)));
    EXPECT_TRUE(isBlack(image.getPixelAt(20, 30)));
    EXPECT_COLOUR(image, 25, 25, overWhite(juce::Colours::black, 0.2f));
    EXPECT_EQ(data.callsOf("get_by_index"), 0);
    expectCleanRecordUse(data);
}
