/*
 * Paints curve editors into images and checks single pixels or counts of inked ones, so what is
 * tested is the drawing itself and not the state behind it. Most cases use a 100 by 100 view where
 * one pixel is one unit, which lets expected positions be worked out from the point data. A loop
 * that builds several editors clears the container's views before the next round replaces the
 * editor. Colours are compared with a tolerance, since blended lines rarely hit an exact value.
 * One case needs no view and tests the fitting of coordinate text to a given width.
 */
#include "testing/editors/JuceAssertions.h"
#include "tests/editors_curves/CurveFixture.h"

#include <cmath>
#include <limits>

namespace
{
class CurvePaint : public CurveFixture
{
protected:
    void SetUp() override
    {
        // The base sets up the listener and the 0 .. 100 domain first; a test may still change
        // background or layout before it builds its editor.
        CurveFixture::SetUp();
        container.background = juce::Colour(0xff606060);
        container.layout = DralTypes::layout_juxtaposed;
    }

    // The pixels of a rectangle that carry ink (alpha above zero).
    static int inkIn(const juce::Image& image, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (image.getPixelAt(x, y).getAlpha() > 0)
                    ++n;
        return n;
    }
};

// Compares the red, green and blue channels one by one and ignores alpha, so a fully transparent
// pixel can still count as near. Tests of transparency read the alpha directly.
bool near(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST_F(CurvePaint, ZeroLineBandAndPasteCursor)
{
    setBpfPoints({{10, 10}, {90, -10}});
    // Values -50 .. 50 over 100 rows put 0 at row 50. The curve runs from row 40 to row 60, so the
    // samples on row 20 meet neither it nor the zero line.
    auto& e = makeBpf(100, 100, -50, 50);
    const juce::Colour bg = container.background;
    juce::Image image = paintOf(e);
    const int zero = e.editorGetY(0.0);
    EXPECT_EQ(zero, 50);
    // The background's light line at value 0, under the foreground's darker zero line.
    EXPECT_FALSE(near(image.getPixelAt(30, zero), bg));
    EXPECT_TRUE(near(image.getPixelAt(30, zero - 3), bg));

    e.setSelectionBounds(20, 20); // columns 20 .. 40
    image = paintOf(e);
    // The expected band is the background moved 30 percent towards its contrast with black.
    const juce::Colour band = bg.interpolatedWith(juce::Colour::contrasting(bg, juce::Colours::black), 0.3f);
    EXPECT_TRUE(near(image.getPixelAt(30, 20), band, 4)) << image.getPixelAt(30, 20).toString();
    EXPECT_TRUE(near(image.getPixelAt(45, 20), bg));
    EXPECT_TRUE(near(image.getPixelAt(15, 20), bg));

    // An empty interval shows the paste cursor instead; the hidden value shows nothing.
    e.editorDeselectAll();
    // A width of 0 is the empty interval: a cursor one column wide at 70, with column 71 already
    // background.
    e.setSelectionBounds(70, 0);
    image = paintOf(e);
    EXPECT_FALSE(near(image.getPixelAt(70, 20), bg));
    EXPECT_TRUE(near(image.getPixelAt(71, 20), bg));
    e.setSelectionBounds(CurveEditor::hiddenPasteCursor, 0);
    image = paintOf(e);
    // The hidden cursor also reads back as an empty rectangle, not as the special value that was
    // set.
    EXPECT_EQ(e.getSelectionBounds(), juce::Rectangle<double>());
    for (int x = 0; x < 100; ++x)
        ASSERT_TRUE(near(image.getPixelAt(x, 20), bg)) << x;
}

// A selection far wider than the view (the domain narrowed to almost nothing
// inside it, or ends at +-1e300) fills the part of the view it covers, and hands
// JUCE only rectangles it takes (a debug build would log an assertion).
TEST_F(CurvePaint, FarSelectionBandsFillTheirPartOfTheView)
{
    struct Case
    {
        const char* name;
        bool vertical;
        double domainMin, domainMax, start, width;
        int from, to; // domain pixels inside the band
    };
    // In the narrow cases 100 pixels span 0.000001, so the band's ends at 20 and 40 lie about 1e9
    // pixels to either side of the view. The far end cases start at the middle, pixel 50, and are
    // sampled from 51 to stay off the edge.
    const Case cases[] = {
        {"narrow domain inside", false, 30.0, 30.000001, 20.0, 20.0, 0, 100},
        {"narrow domain inside, vertical", true, 30.0, 30.000001, 20.0, 20.0, 0, 100},
        {"both ends far", false, 0.0, 100.0, -1e300, 2e300, 0, 100},
        {"far end", false, 0.0, 100.0, 50.0, 1e300, 51, 100},
        {"far end, vertical", true, 0.0, 100.0, 50.0, 1e300, 51, 100},
    };
    setBpfPoints({{10, 10}, {90, -10}});
    const juce::Colour bg = container.background;
    const juce::Colour band =
        bg.interpolatedWith(juce::Colour::contrasting(bg, juce::Colours::black), 0.3f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        container.vertical = c.vertical;
        auto& e = makeBpf(100, 100, -50, 50);
        container.domainMin = c.domainMin;
        container.domainMax = c.domainMax;
        e.setSelectionBounds(c.start, c.width);
        // Starts watching only now, so the failures collected are those raised while painting.
        JuceAssertionWatch watch;
        const juce::Image image = paintOf(e);
        for (int p = c.from; p < c.to; p += 7)
        {
            // Position 5 across the domain is close to one end of the -50 .. 50 values, well away
            // from the curve and the zero line, so only the band can colour it.
            const juce::Colour at = c.vertical ? image.getPixelAt(5, p) : image.getPixelAt(p, 5);
            EXPECT_TRUE(near(at, band, 4)) << p << " " << at.toString();
        }
        const std::vector<std::string> failures = watch.failures();
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(failures.empty()) << failures.front();
        // The next round's makeBpf destroys this editor, so the list must not keep its pointer.
        container.views.clear();
    }
}

TEST_F(CurvePaint, SuperposedViewsBehindTheForemostAreTransparent)
{
    container.layout = DralTypes::layout_superposed;
    setBpfPoints({{10, 10}});
    auto& e = makeBpf(100, 100, -50, 50);
    const juce::Image image = paintOf(e);
    // Row 20 is value 30, where neither the curve nor the zero line passes, so it must stay fully
    // transparent for views behind it to show through.
    EXPECT_EQ(image.getPixelAt(30, 20).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(30, 50).getAlpha(), 0); // the zero line
}

TEST_F(CurvePaint, NanAndInfinityLabelsAreInk)
{
    setBpfPoints({{10, 10}});
    auto& e = makeBpf(100, 100);
    struct Case
    {
        double value;
        bool rotated;
        juce::Rectangle<int> inked; // where the label may lie
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {nan, false, {45, 38, 30, 14}},
        {-inf, false, {43, 38, 30, 14}},
        {1e300, false, {45, 38, 30, 14}}, // infinite as a float
        {nan, true, {50, 45, 12, 30}},
        {-inf, true, {50, 43, 12, 30}},
    };
    for (const auto& c : cases)
    {
        // The image starts out fully transparent, so every pixel with alpha comes from the label.
        // The inner block ends the graphics context before the pixels are read.
        juce::Image image(juce::Image::ARGB, 100, 100, true);
        {
            juce::Graphics g(image);
            g.setColour(juce::Colours::black);
            e.drawNanOrInfText(g, c.value, 50, 50, c.rotated);
        }
        const int total = inkIn(image, image.getBounds());
        EXPECT_GT(total, 5) << c.value << " " << c.rotated;
        // Equal counts mean that no ink lies outside the allowed rectangle; the check before it
        // rules out a label that draws nothing.
        EXPECT_EQ(inkIn(image, c.inked), total) << c.value << " " << c.rotated;
    }
}

TEST_F(CurvePaint, SplineHandlesMarkersAndEnvelope)
{
    container.background = juce::Colours::white;
    // Point 0 at pixel (20, 50) with its first handle straight above at (20, 20).
    setSplinePoints({{20, 50, 20, 80, 20, 50}, {80, 50, 80, 50, 80, 50}});
    auto& e = makeSpline(100, 100, 0, 100);
    e.setShape("splinerect");
    e.setPointDiameter(7);
    juce::Image image = paintOf(e);
    const juce::Colour white = juce::Colours::white;
    // A 7-pixel square handle: columns 17 .. 23 on row 18 (outside the line to it).
    EXPECT_FALSE(near(image.getPixelAt(17, 18), white));
    EXPECT_FALSE(near(image.getPixelAt(23, 18), white));
    EXPECT_TRUE(near(image.getPixelAt(16, 18), white));
    EXPECT_TRUE(near(image.getPixelAt(24, 18), white));
    // A 7-pixel point marker around (80, 50).
    EXPECT_FALSE(near(image.getPixelAt(80, 47), white));
    EXPECT_TRUE(near(image.getPixelAt(80, 45), white));

    e.setShape("spline"); // a 5-pixel circle
    e.objectChanged(DralTypes::change_other);
    image = paintOf(e);
    // Row 18 is 2 above the handle's centre, within a radius of 2.5, while column 17 is 3 to the
    // left and now stays white, unlike with the square.
    EXPECT_FALSE(near(image.getPixelAt(20, 18), white));
    EXPECT_TRUE(near(image.getPixelAt(17, 18), white));

    // Envelope shapes fill down to the bottom edge.
    e.setShape("envelope");
    e.objectChanged(DralTypes::change_other);
    image = paintOf(e);
    // A cubic through these handles has value 61.25 at time 50, about row 39. Row 90 lies below it
    // and is filled, row 30 lies above it, and column 90 is past the last point at 80.
    EXPECT_FALSE(near(image.getPixelAt(50, 90), white));
    EXPECT_TRUE(near(image.getPixelAt(50, 30), white, 10));
    EXPECT_TRUE(near(image.getPixelAt(90, 90), white));
}

TEST_F(CurvePaint, CrowdedPointsDropTheirMarkers)
{
    std::vector<SplinePoint> points;
    for (int i = 0; i < 100; ++i)
        points.push_back({i * 2.0, 50, i * 2.0, 50, i * 2.0, 50});
    setSplinePoints(points);
    // 200 units over 200 pixels put the 100 points just 2 pixels apart. The second set leaves 100
    // pixels between its two points.
    container.domainMax = 200;
    auto& e = makeSpline(200, 100, 0, 100);
    paintOf(e);
    EXPECT_TRUE(e.getPointsCrowded());
    setSplinePoints({{0, 50, 0, 50, 0, 50}, {100, 50, 100, 50, 100, 50}});
    // setSplinePoints writes only to the data, so the editor has to be told before the next paint.
    e.objectChanged(DralTypes::change_other);
    paintOf(e);
    EXPECT_FALSE(e.getPointsCrowded());
}

TEST_F(CurvePaint, CoordinateTextOnlyInHorizontalContainers)
{
    for (bool vertical : {false, true})
    {
        container.vertical = vertical;
        container.background = juce::Colours::white;
        // Time 95 and value 95 put the point at column 95, row 5 when the domain runs across, and
        // at column 95, row 95 when it runs down. Either way it is clear of the text area counted
        // below.
        setBpfPoints({{95, 95}});
        auto& e = makeBpf(100, 100, 0, 100);
        e.startDragging(vertical ? 95 : 95, vertical ? 95 : 5, 0, 0, false, false);
        ASSERT_TRUE(e.isMovingSelection()) << vertical;
        const juce::Image image = paintOf(e);
        int ink = 0;
        for (int y = 2; y < 12; ++y)
            for (int x = 3; x < 60; ++x)
                if (!near(image.getPixelAt(x, y), juce::Colours::white, 10))
                    ++ink;
        // One check covers both rounds: ink is required when horizontal and forbidden when
        // vertical.
        EXPECT_EQ(ink > 0, !vertical) << vertical;
        e.endMovingSelection();
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

// The readout of the point under the pointer as the room beside the view's corner label
// allows: whole where it fits, else in fewer figures, never fewer than a pixel of the view
// tells apart, never cut ("37.33333 - 0.1…"); nothing where not even that fits.
TEST(CurveReadout, WrittenInWhatFits)
{
    const juce::Font font(10.0f, juce::Font::italic);
    auto width = [&font](const char* text)
    {
        const juce::MessageManagerLock lock;
        // Rounded up, so a room equal to a text's own width is never smaller than the text. That
        // makes width(text) the tightest room that fits and width(text) - 1 the first that does
        // not.
        return static_cast<int>(std::ceil(font.getStringWidthFloat(text)));
    };
    // tSpan and vSpan are what one pixel covers in time and value; they set how far rounding may
    // go.
    struct Case
    {
        double t, v, tSpan, vSpan;
        int room;
        const char* text;
    };
    // With a value pixel of 0.09, "0.2" is only 0.018 off and allowed. In the -5.25 case a time
    // pixel is 0.2: "-5.3" is 0.05 off, but "-5" would be 0.25 off, so one decimal stays, while
    // 1234.5678 may become 1235 because its pixel is 10.
    const Case cases[] = {
        {37.333333, 0.18181818, 1.38, 0.09, 200, "37.33333 - 0.1818182"},
        // Fewer figures: the most decimals that fit, none fewer than a pixel needs.
        {37.333333, 0.18181818, 1.38, 0.09, width("37.33 - 0.18"), "37.33 - 0.18"},
        {37.333333, 0.18181818, 1.38, 0.09, width("37 - 0.2"), "37 - 0.2"},
        {37.333333, 0.18181818, 1.38, 0.09, width("37 - 0.2") - 1, ""},
        // A pixel of 0.01: "0.2" would be 0.018 off the value, two pixels.
        {37.333333, 0.18181818, 1.38, 0.01, width("37 - 0.18"), "37 - 0.18"},
        {37.333333, 0.18181818, 1.38, 0.01, width("37 - 0.18") - 1, ""},
        {-5.25, 1234.5678, 0.2, 10.0, width("-5.3 - 1235"), "-5.3 - 1235"},
        {0.0, 0.0, 1.0, 1.0, 0, ""},
    };
    for (const Case& c : cases)
    {
        const juce::String text = CurveEditor::fittedCoordinates(c.t, c.v, c.tSpan, c.vSpan, font, c.room);
        EXPECT_EQ(text, juce::String(c.text)) << c.t << " - " << c.v << " in " << c.room;
        // Checked apart from the wording, so an empty result also has to fit, even in a room of 0.
        EXPECT_LE(width(text.toRawUTF8()), c.room);
    }
}

TEST_F(CurvePaint, ControlPointDragPreviewMirrorsInCubicLocked)
{
    container.background = juce::Colours::white;
    for (const auto& [mode, mirrored] : {std::pair{"cubiclocked", true}, std::pair{"cubic", false}})
    {
        // The middle point is at (50, 50) with handles 10 units to its right and left. All values
        // are 50, so the undragged curve is flat on row 50 and far from the sampled pixels.
        setSplinePoints({{10, 50, 20, 50, 0, 50}, {50, 50, 60, 50, 40, 50}, {90, 50, 100, 50, 80, 50}});
        auto& e = makeSpline(100, 100, 0, 100);
        e.setMode(mode);
        paintOf(e);
        e.startDragging(60, 50, 0, 0, false, false);
        ASSERT_TRUE(e.isControlPointGrabbed());
        // Moves the grabbed handle 20 rows up, from (60, 50) to (60, 30). Mirrored through the
        // point at (50, 50) the other handle goes to (40, 70); in plain cubic mode it stays at
        // (40, 50).
        e.dragSelection(60, 50, 0, -20, false, false);
        const juce::Image image = paintOf(e);
        EXPECT_FALSE(near(image.getPixelAt(60, 30), juce::Colours::white, 10)) << mode;
        EXPECT_EQ(!near(image.getPixelAt(40, 70), juce::Colours::white, 10), mirrored) << mode;
        // Ends the drag before the editor is dropped from the views and replaced in the next
        // round.
        e.endMovingSelection();
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

TEST_F(CurvePaint, RangeRulerLabelsTheViewAndIsEmptyWithoutPoints)
{
    container.background = juce::Colours::white;
    container.rangeRulerVisible = true;
    setBpfPoints({{10, 10}, {20, 90}});
    auto& e = makeBpf(100, 200, 0, 100);
    e.createAndDrawRangeRulerBackground();
    const juce::Image& ruler = e.getRangeRulerImage();
    ASSERT_EQ(ruler.getWidth(), 35);
    ASSERT_EQ(ruler.getHeight(), 200);
    int dark = 0;
    // Only columns 0 .. 24 of the 35 are searched, and only pixels darker than half brightness
    // count.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 25; ++x)
            if (ruler.getPixelAt(x, y).getBrightness() < 0.5f)
                ++dark;
    EXPECT_GT(dark, 50); // the value labels

    setBpfPoints({});
    e.objectChanged(DralTypes::change_reset);
    e.createAndDrawRangeRulerBackground();
    // Comparing samples with the corner pixel asks for one even colour without fixing which colour
    // that is.
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 35; x += 3)
            ASSERT_EQ(ruler.getPixelAt(x, y), e.getRangeRulerImage().getPixelAt(0, 0));
    expectCleanRecordUse(data);
}

TEST_F(CurvePaint, EndPointsShowOnlyTheirInnerHandles)
{
    container.background = juce::Colours::white;
    const juce::Colour white = juce::Colours::white;
    // A single point is first and last: its marker, no handle.
    setSplinePoints({{50, 50, 70, 20, 30, 80}});
    auto& e = makeSpline(100, 100, 0, 100);
    e.setMode("cubic");
    juce::Image image = paintOf(e);
    EXPECT_FALSE(near(image.getPixelAt(50, 50), white));
    EXPECT_TRUE(near(image.getPixelAt(70, 80), white));
    EXPECT_TRUE(near(image.getPixelAt(30, 20), white));
    // Two points: the first shows its first handle only, the last its second only.
    setSplinePoints({{20, 50, 30, 90, 10, 10}, {80, 50, 90, 90, 70, 10}});
    e.objectChanged(DralTypes::change_other);
    image = paintOf(e);
    EXPECT_FALSE(near(image.getPixelAt(30, 10), white, 10));
    EXPECT_TRUE(near(image.getPixelAt(10, 90), white, 10));
    EXPECT_FALSE(near(image.getPixelAt(70, 90), white, 10));
    EXPECT_TRUE(near(image.getPixelAt(90, 10), white, 10));
    expectCleanRecordUse(data);
}
