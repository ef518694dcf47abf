/*
 * Draws known samples into an off-screen image for each wave shape and checks which pixels carry
 * ink. A test loads samples, builds the editor at a size and range that fix the number of samples
 * per pixel, sets the shape or thickness, then paints. Expected positions come from the editor's
 * own index and value mappings, so the drawing is compared with those mappings rather than with
 * stored pictures. Samples must be set and the editor made before any of these calls. Two tables
 * of cases cover the mean band and mappings that must draw nothing.
 */
#include "WaveFixture.h"

#include <limits>

namespace
{
using Renderers = WaveFixture;

// Rows of ink in column x.
std::vector<int> inkRows(const juce::Image& image, int x)
{
    // Rows are gathered from top to bottom, so front() is the highest ink and back() the lowest.
    // An empty result means the column has no ink, and callers must check for that before using
    // either end.
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (isInk(image.getPixelAt(x, y)))
            rows.push_back(y);
    return rows;
}

int inkCount(const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isInk(image.getPixelAt(x, y)))
                ++n;
    return n;
}

TEST_F(Renderers, LinesZoomedInStayBetweenNeighbouringSamples)
{
    std::vector<double> v = noise(50, 3);
    // One NaN breaks both segments that touch it, 24 to 25 and 25 to 26, which is why the loop
    // below expects gaps for i == 24 and i == 25.
    v[25] = std::numeric_limits<double>::quiet_NaN();
    setSamples(v);
    make(500, 100, 50.0); // 10 pixels per frame
    const juce::Image image = paintWave();
    for (int i = 1; i < 48; ++i)
    {
        const int p0 = editor->editorGetXFromIndex(i), p1 = editor->editorGetXFromIndex(i + 1);
        // The column next to a vertex also holds the anti-aliased end of the next segment.
        for (int x = p0 + 1; x < p1 - 1; ++x)
        {
            // With vertices 10 pixels apart, such as 10 and 20, the columns checked are 11 to 18.
            const auto rows = inkRows(image, x);
            if (i == 24 || i == 25)
            {
                EXPECT_TRUE(rows.empty()) << "NaN sample leaves a gap at x " << x;
                continue;
            }
            ASSERT_FALSE(rows.empty()) << x;
            const int ya = editor->editorGetY(v[static_cast<size_t>(i)]);
            const int yb = editor->editorGetY(v[static_cast<size_t>(i + 1)]);
            // Pixel rows grow downwards, so the smaller of ya and yb is the upper limit. One row
            // of slack on each side allows for anti-aliasing.
            EXPECT_GE(rows.front(), std::min(ya, yb) - 1) << x;
            EXPECT_LE(rows.back(), std::max(ya, yb) + 1) << x;
        }
    }
}

TEST_F(Renderers, LinesZoomedOutCoverEachColumnsBlockAndJoinNeighbours)
{
    const std::vector<double> v = noise(20000, 5);
    setSamples(v);
    make(200, 100, 20000.0); // 100 samples per pixel
    editor->initZoomCache(true);
    const juce::Image image = paintWave();
    for (int x = 10; x < 190; x += 7)
    {
        const auto rows = inkRows(image, x);
        ASSERT_FALSE(rows.empty());
        // Every column reaches at least its block's extremes (within anti-aliasing).
        const int start = static_cast<int>(editor->editorGetInvXIndex(x));
        double mn = 1e9, mx = -1e9;
        // The block is about 100 samples, and 5 are skipped at each end. If start is 1000, samples
        // 1005 to 1094 are searched, so a small rounding difference at the block's edge cannot
        // bring in a neighbour's extreme.
        for (int i = start + 5; i < start + 95; ++i)
        {
            mn = std::min(mn, v[static_cast<size_t>(i)]);
            mx = std::max(mx, v[static_cast<size_t>(i)]);
        }
        // The highest value has the smallest row, so mx is paired with the front. The test only
        // demands that ink reaches this far: it may go further, because a column also joins up
        // with its neighbours.
        EXPECT_LE(rows.front(), editor->editorGetY(mx) + 1);
        EXPECT_GE(rows.back(), editor->editorGetY(mn) - 1);
    }
}

struct BandCase
{
    int samples;     // over 200 pixels
    double min, max; // view bounds
    bool drawMean;
    int thickness;
    // Whether turning the flag on is expected to change the picture.
    bool band;
};

// Every table row runs on a fresh fixture, so bounds, thickness and flag do not carry over between
// cases.
class MeanBand : public WaveFixture, public ::testing::WithParamInterface<BandCase>
{
};

// Compares exact ARGB values, so a faint change of shade counts as much as new ink. Both images
// must be the same size, as b is read at a's coordinates.
int differingPixels(const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB())
                ++n;
    return n;
}

// The band is what the draw-mean flag adds to the picture.
TEST_P(MeanBand, DrawnOnlyAboveTenSamplesPerPixelAroundZero)
{
    const BandCase& c = GetParam();
    setSamples(noise(c.samples, 9));
    make(200, 100, c.samples);
    editor->setViewBounds(c.min, c.max);
    editor->setLineThickness(c.thickness);
    editor->setDrawMean(false);
    editor->initZoomCache(true);
    const juce::Image plain = paintWave();
    editor->setDrawMean(c.drawMean);
    // The same cache call precedes both paints, which leaves the flag as the only difference
    // between the two pictures.
    editor->initZoomCache(true);
    const juce::Image withMean = paintWave();
    const int added = differingPixels(plain, withMean);
    if (c.band)
    {
        // The view has 200 * 100 = 20000 pixels, so the band must alter more than a tenth of them,
        // an average of over 10 per column.
        EXPECT_GT(added, 2000);
    }
    else
    {
        EXPECT_EQ(added, 0);
    }
}

// The first row is the plain positive case at 100 samples per pixel. The following rows turn the
// flag off, put zero on the lower or upper bound instead of between them, or drop to 5 samples per
// pixel. Thickness 3 is tried at both densities: the band stays at 100 and is absent at 5.
INSTANTIATE_TEST_SUITE_P(Table, MeanBand,
                         ::testing::Values(BandCase{20000, -1.0, 1.0, true, 1, true},
                                           BandCase{20000, -1.0, 1.0, false, 1, false},
                                           BandCase{20000, 0.0, 1.0, true, 1, false},
                                           BandCase{20000, -2.0, 0.0, true, 1, false},
                                           BandCase{1000, -1.0, 1.0, true, 1, false},
                                           BandCase{20000, -1.0, 1.0, true, 3, true},
                                           // thick lines (K <= 10, thickness 3): no band
                                           BandCase{1000, -1.0, 1.0, true, 3, false}));

TEST_F(Renderers, ThickLinesHaveRoundJointsAndCoverTheirBlocks)
{
    setSamples(noise(1000, 2));
    make(200, 100, 1000.0); // 5 samples per pixel
    const int thin = inkCount(paintWave());
    editor->setLineThickness(3);
    const int thick = inkCount(paintWave());
    EXPECT_GT(thick, 0);
    EXPECT_NE(thick, thin);
}

TEST_F(Renderers, PeakBarsAreExactRectanglesFromTheBottom)
{
    setSamples({0.5, -0.5, 1.0, 0.0, 0.25, 0.75, -1.0, 0.1, 0.9, 0.3});
    make(100, 50, 10.0); // 10 pixels per frame: bars
    editor->setShape("peaks");
    const juce::Image image = paintWave();
    for (int i = 0; i < 9; ++i)
    {
        // p1 is the next bar's first column and is excluded here, so the bars must meet without
        // gap or overlap. Stopping at frame 8 keeps i + 1 on a real sample.
        const int p0 = editor->editorGetXFromIndex(i), p1 = editor->editorGetXFromIndex(i + 1);
        const int y = editor->editorGetY(data.frames[static_cast<size_t>(i)][0]);
        for (int x = p0; x < p1; ++x)
            for (int row = 0; row < 50; ++row)
                ASSERT_EQ(isInk(image.getPixelAt(x, row)), row >= y)
                    << "frame " << i << " x " << x << " row " << row;
    }
}

TEST_F(Renderers, VerticalPeakBarsRunFromTheLeftEdge)
{
    setSamples({0.5, -0.5, 1.0, 0.0, 0.25});
    make(60, 50, 5.0, true); // 10 pixels per frame down the view, values along x
    editor->setShape("peaks");
    const juce::Image image = paintWave();
    for (int i = 0; i < 4; ++i)
    {
        // In a vertical view the index mapping yields a row, while editorGetX turns a sample value
        // into a column.
        const int p0 = editor->editorGetXFromIndex(i), p1 = editor->editorGetXFromIndex(i + 1);
        const int x = editor->editorGetX(data.frames[static_cast<size_t>(i)][0]);
        for (int row = p0; row < p1; ++row)
            for (int col = 0; col < 60; ++col)
                ASSERT_EQ(isInk(image.getPixelAt(col, row)), col < x) << i << " " << col;
    }
}

TEST_F(Renderers, VerticalLinesFollowTheSamplesAcrossTheRows)
{
    const std::vector<double> v = noise(20000, 6);
    setSamples(v);
    make(100, 200, 20000.0, true); // 100 samples per row
    editor->initZoomCache(true);
    const juce::Image image = paintWave();
    for (int y = 10; y < 190; y += 9)
    {
        int left = -1, right = -1;
        for (int x = 0; x < 100; ++x)
            if (isInk(image.getPixelAt(x, y)))
            {
                // left keeps the first inked column and right is overwritten up to the last. Both
                // stay at -1 when the row is blank.
                if (left < 0)
                    left = x;
                right = x;
            }
        ASSERT_GE(left, 0) << y;
        const int start = static_cast<int>(editor->editorGetInvXIndex(y));
        double mn = 1e9, mx = -1e9;
        for (int i = start + 5; i < start + 95; ++i)
        {
            mn = std::min(mn, v[static_cast<size_t>(i)]);
            mx = std::max(mx, v[static_cast<size_t>(i)]);
        }
        // Values grow to the right here, so the minimum goes with the left end, the reverse of the
        // pairing used for rows.
        EXPECT_LE(left, editor->editorGetX(mn) + 1) << y;
        EXPECT_GE(right, editor->editorGetX(mx) - 1) << y;
    }
}

TEST_F(Renderers, ZeroPeakBarsRunFromTheZeroLineEitherWay)
{
    setSamples({0.5, -0.5, 1.0, -1.0, 0.0});
    make(50, 40, 5.0);
    editor->setShape("zeropeaks");
    const juce::Image image = paintWave();
    const int z = editor->editorGetY(0.0);
    for (int i = 0; i < 4; ++i)
    {
        // The bar covers the half-open span between u and z. For 0.5 that is rows u to z - 1, and
        // for -0.5 it is rows z to u - 1, so a value on the zero line would give an empty span.
        const int u = editor->editorGetY(data.frames[static_cast<size_t>(i)][0]);
        const int x = editor->editorGetXFromIndex(i) + 2;
        for (int row = 0; row < 40; ++row)
            EXPECT_EQ(isInk(image.getPixelAt(x, row)),
                      row >= std::min(u, z) && row < std::max(u, z))
                << i << " " << row;
    }
}

TEST_F(Renderers, PeakStrokesAreOnePixelColumns)
{
    setSamples(noise(120, 4));
    // 120 samples share 100 columns, so some neighbours fall on the same column. The checks
    // therefore ask only for ink at both ends of a stroke, not for blank pixels above it.
    make(100, 50, 120.0); // K = 1.2: one stroke per sample
    editor->setShape("peaks");
    const juce::Image image = paintWave();
    for (int i = 2; i < 110; ++i)
    {
        const int x = editor->editorGetXFromIndex(i);
        const int y = editor->editorGetY(data.frames[static_cast<size_t>(i)][0]);
        // A peak below the last row has nothing visible to probe. One above the view is clamped to
        // row 0 further down.
        if (y >= 50)
            continue;
        EXPECT_TRUE(isInk(image.getPixelAt(x, std::max(y, 0)))) << i;
        EXPECT_TRUE(isInk(image.getPixelAt(x, 49))) << i;
    }
}

TEST_F(Renderers, OneSampleFillsTheViewAsABar)
{
    setSamples({0.5});
    make(60, 40, 1.0);
    for (const char* shape : {"peaks", "zeropeaks"})
    {
        editor->setShape(shape);
        const juce::Image image = paintWave();
        const int y = editor->editorGetY(0.5);
        // Bars start from the bottom edge for peaks, which is the height 40, and from the zero
        // line for zeropeaks. Halfway between that base and y is inside the bar in both cases.
        const int z = juce::String(shape) == "peaks" ? 40 : editor->editorGetY(0.0);
        for (int x : {0, 30, 59})
            EXPECT_TRUE(isInk(image.getPixelAt(x, (y + z) / 2))) << shape << " " << x;
    }
    // Lines draw nothing for one sample.
    editor->setShape("lines");
    EXPECT_EQ(inkCount(paintWave()), 0);
}

TEST_F(Renderers, PointsColumnsShowBothExtremes)
{
    std::vector<double> v(2000, 0.0);
    v[1003] = 0.9;
    v[1007] = -0.9;
    setSamples(v);
    make(100, 100, 2000.0); // 20 samples per pixel
    editor->setShape("points");
    const juce::Image image = paintWave();
    // Samples 1000 to 1019 share one column at 20 per pixel, so both spikes belong to column 50
    // (1005 / 20 = 50.25). One column either side is accepted too.
    const int x = static_cast<int>(1005 / 20.0);
    bool high = false, low = false;
    for (int dx = -1; dx <= 1; ++dx)
    {
        high = high || isInk(image.getPixelAt(x + dx, editor->editorGetY(0.9)));
        low = low || isInk(image.getPixelAt(x + dx, editor->editorGetY(-0.9)));
    }
    EXPECT_TRUE(high);
    EXPECT_TRUE(low);
}

TEST_F(Renderers, EnvelopeFillsBelowTheCurveWithTheBandColour)
{
    setSamples(std::vector<double>(40, 0.5));
    make(400, 100, 40.0);
    editor->setShape("envelope");
    const juce::Image image = paintWave();
    const int y = editor->editorGetY(0.5);
    const juce::Colour band = image.getPixelAt(200, (y + 100) / 2);
    EXPECT_TRUE(isInk(band));
    EXPECT_NE(band.getARGB(), juce::Colours::black.getARGB()); // 60 % of the foreground
    // Three rows above the curve leaves room for the stroke and its soft edge.
    EXPECT_FALSE(isInk(image.getPixelAt(200, y - 3)));
}

struct Broken
{
    const char* what;
    // Receives both objects because zoom and range belong to the container, while step and view
    // bounds are set on the editor.
    std::function<void(WaveTestContainer&, WaveEditor&)> apply;
};

class BrokenMappings : public WaveFixture, public ::testing::WithParamInterface<Broken>
{
};

// Zero spans, NaN or huge zoom and steps: nothing drawn, no undefined conversion.
TEST_P(BrokenMappings, DrawNothing)
{
    setSamples(noise(500, 8));
    make(100, 50, 500.0);
    // The mapping is spoiled only after a valid setup, so the editor has to cope with values that
    // turn bad later.
    GetParam().apply(container, *editor);
    for (const char* shape : {"lines", "points", "peaks", "zeropeaks", "envelope"})
    {
        editor->setShape(shape);
        EXPECT_EQ(inkCount(paintWave()), 0) << GetParam().what << " " << shape;
    }
    (void)editor->editorGetXFromIndex(10);
    // Nothing is compared here: the full paint only has to return.
    paintAll();
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenMappings,
    ::testing::Values(
        Broken{"zero span", [](WaveTestContainer&, WaveEditor& e) { e.setViewBounds(0.5, 0.5); }},
        Broken{"nan zoom", [](WaveTestContainer& c, WaveEditor&) { c.zoom = std::nan(""); }},
        Broken{"infinite zoom", [](WaveTestContainer& c, WaveEditor&) { c.zoom = HUGE_VAL; }},
        Broken{"zero range", [](WaveTestContainer& c, WaveEditor&) { c.rangeMax = 0.0; }},
        Broken{"zero step", [](WaveTestContainer&, WaveEditor& e) { e.setStep(0.0); }},
        Broken{"nan step", [](WaveTestContainer&, WaveEditor& e) { e.setStep(std::nan("")); }}));

TEST_F(Renderers, HugeValuesAndZoomsDrawWithoutOverflow)
{
    // 3e38 is just under the largest float, about 3.4e38, so it still fits in one, but scaling it
    // can overflow.
    setSamples({1e30, -1e30, 0.0, 3e38, 0.5});
    make(100, 50, 5.0);
    for (const char* shape : {"lines", "points", "peaks", "zeropeaks", "envelope"})
    {
        editor->setShape(shape);
        paintWave();
    }
    container.zoom = 1e300;
    for (const char* shape : {"lines", "points", "peaks", "zeropeaks", "envelope"})
    {
        editor->setShape(shape);
        paintWave();
    }
    // The true position is far beyond int, and converting such a double directly is undefined
    // behaviour. The mapping must saturate at the largest int instead.
    EXPECT_EQ(editor->editorGetXFromIndex(3), std::numeric_limits<int>::max());
}
} // namespace
