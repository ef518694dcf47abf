#include "testing/editors/FakeCurveRecords.h"
#include "tests/editors_curves/CurveFixture.h"

#include <limits>

// The six break-point shapes of the one-curve editor, on pixels, in both orientations. The
// view is 100 x 100 over the domain 0 .. 100: one pixel per unit along both axes.
namespace
{
const double nanValue = std::numeric_limits<double>::quiet_NaN();
const double infValue = std::numeric_limits<double>::infinity();

class CurveShapes : public CurveFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        CurveFixture::SetUp();
        container.vertical = GetParam();
        container.layout = DralTypes::layout_juxtaposed;
    }

    // The foreground alone, on a transparent image, under the record's lock.
    juce::Image foreground(BpfEditor& e)
    {
        juce::Image image(juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g(image);
        auto* record = e.getInterface();
        record->lock_data(&data, &owner, 0);
        e.paintEditorForeground(g, &data);
        record->unlock_data(&data, &owner);
        return image;
    }

    // Screen pixel of a (time, value) pair.
    juce::Point<int> at(BpfEditor& e, double t, double v) const
    {
        return GetParam() ? juce::Point<int>(e.editorGetX(v), e.editorGetY(t))
                          : juce::Point<int>(e.editorGetX(t), e.editorGetY(v));
    }
    // A pixel moved along the domain axis (dd) and the value axis (dv, towards larger
    // pixel coordinates).
    juce::Point<int> moved(juce::Point<int> p, int dd, int dv) const
    {
        return GetParam() ? p + juce::Point<int>(dv, dd) : p + juce::Point<int>(dd, dv);
    }
    static bool solid(const juce::Image& image, juce::Point<int> p)
    {
        return image.getBounds().contains(p) && image.getPixelAt(p.x, p.y).getAlpha() > 128;
    }
    static bool ink(const juce::Image& image, juce::Point<int> p)
    {
        return image.getBounds().contains(p) && image.getPixelAt(p.x, p.y).getAlpha() > 0;
    }
    // Solid pixels in a row through p along the domain axis (dv 0) or the value axis.
    int solidRun(const juce::Image& image, juce::Point<int> p, bool alongDomain) const
    {
        const bool alongX = alongDomain != GetParam();
        const juce::Point<int> step = alongX ? juce::Point<int>(1, 0) : juce::Point<int>(0, 1);
        if (!solid(image, p))
            return 0;
        int n = 1;
        for (auto q = p + step; solid(image, q); q += step)
            ++n;
        for (auto q = p - step; solid(image, q); q -= step)
            ++n;
        return n;
    }
    static int solidCount(const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt(x, y).getAlpha() > 128;
        return n;
    }
    static int inkIn(const juce::Image& image, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (image.getBounds().contains(x, y) && image.getPixelAt(x, y).getAlpha() > 0)
                    ++n;
        return n;
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Orientation, CurveShapes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p)
                         { return p.param ? "Vertical" : "Horizontal"; });

// Markers: 5-pixel discs and 9-pixel rings at t = 1, 7 and 11 at t = 3; the gap between
// disc and ring stays empty.
TEST_P(CurveShapes, BpfDiscsAndRingsFollowTheThickness)
{
    struct Case
    {
        int thickness, disc;
    };
    for (const Case c : {Case{1, 5}, Case{3, 7}})
    {
        setBpfPoints({{20, 50}, {60, 50}, {90, 50}});
        auto& e = makeBpf(100, 100, 0, 100);
        e.setLineThickness(c.thickness);
        e.setSelection({1}, false);
        const juce::Image image = foreground(e);
        const auto p0 = at(e, 20, 50), p1 = at(e, 60, 50);
        // Across the segment (along the value axis) the disc alone is solid.
        EXPECT_EQ(solidRun(image, p0, false), c.disc) << c.thickness;
        EXPECT_EQ(solidRun(image, p1, false), c.disc) << c.thickness;
        const int d = (c.disc - 1) / 2;
        // The selected point's ring lies 2 pixels outside its disc, the other has none.
        EXPECT_TRUE(ink(image, moved(p1, 0, -d - 2)) || ink(image, moved(p1, 0, -d - 3)));
        EXPECT_FALSE(ink(image, moved(p1, 0, -d - 1))) << c.thickness;
        EXPECT_FALSE(ink(image, moved(p0, 0, -d - 2))) << c.thickness;
        EXPECT_FALSE(e.getPointsCrowded());
    }
}

TEST_P(CurveShapes, LinesDrawNoMarkersButThickJointsAndEndCaps)
{
    setBpfPoints({{20, 50}, {60, 50}, {90, 50}});
    auto& e = makeBpf(100, 100, 0, 100);
    e.setShape("lines");
    juce::Image image = foreground(e);
    EXPECT_LE(solidRun(image, at(e, 60, 50), false), 1);
    // One point alone in "lines" draws nothing at t = 1.
    setBpfPoints({{50, 50}});
    e.objectChanged(DralTypes::change_other);
    image = foreground(e);
    EXPECT_EQ(solidCount(image), 0);

    setBpfPoints({{20, 50}, {60, 50}});
    e.setLineThickness(5);
    image = foreground(e);
    // The end cap of diameter 5 reaches 2 pixels past the last point along the domain.
    EXPECT_TRUE(solid(image, moved(at(e, 60, 50), 2, 0)));
    EXPECT_FALSE(ink(image, moved(at(e, 60, 50), 4, 0)));
}

TEST_P(CurveShapes, CrowdedPointsLoseTheirMarkers)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 50; ++i)
        points.push_back({i * 2.0, 50.0});
    setBpfPoints(points);
    auto& e = makeBpf(100, 100, 0, 100);
    e.setSelection({10}, false);
    const juce::Image image = foreground(e);
    EXPECT_TRUE(e.getPointsCrowded()); // 4 > 100 / 50
    EXPECT_LE(solidRun(image, at(e, 20, 50), false), 2);
    EXPECT_FALSE(ink(image, moved(at(e, 20, 50), 0, -4)));
}

// Many points on one column of the domain axis: one bar from the largest value to the
// smallest, between the segments into and out of the column.
TEST_P(CurveShapes, RunsOnOnePixelColumnBecomeOneBar)
{
    std::vector<std::pair<double, double>> points{{10, 50}};
    for (int i = 0; i < 10; ++i)
        points.push_back({40.0 + i * 0.01, i % 2 == 0 ? 20.0 : 80.0});
    points.push_back({90, 50});
    setBpfPoints(points);
    auto& e = makeBpf(100, 100, 0, 100);
    e.setShape("lines");
    const juce::Image image = foreground(e);
    // The bar spans 20 .. 80 on the column of time 40.
    for (double v : {25.0, 50.0, 75.0})
        EXPECT_TRUE(solid(image, at(e, 40, v))) << v;
    EXPECT_FALSE(ink(image, at(e, 40, 90)));
    EXPECT_FALSE(ink(image, at(e, 40, 10)));
}

TEST_P(CurveShapes, PeaksAreSticksFromZeroWithMarksOnePixelLarger)
{
    setBpfPoints({{20, 30}, {60, -20}});
    auto& e = makeBpf(100, 100, -50, 50);
    e.setShape("peaks");
    e.setSelection({0}, false);
    const juce::Image image = foreground(e);
    // Stick of point 1: one pixel wide, from the zero line down to -20.
    EXPECT_TRUE(solid(image, at(e, 60, -10)));
    EXPECT_FALSE(ink(image, moved(at(e, 60, -10), 1, 0)));
    EXPECT_FALSE(ink(image, moved(at(e, 60, -10), -1, 0)));
    EXPECT_FALSE(ink(image, at(e, 60, 10)));
    // The selected stick's mark: 3 pixels across, one pixel past the value.
    EXPECT_TRUE(solid(image, moved(at(e, 20, 15), 1, 0)));
    EXPECT_TRUE(solid(image, moved(at(e, 20, 15), -1, 0)));
    EXPECT_FALSE(ink(image, moved(at(e, 20, 15), 2, 0)));
    // The stick covers the pixels from the zero line up to the value's pixel (excluded
    // when values grow towards larger coordinates); the mark one more.
    const auto top = at(e, 20, 30);
    EXPECT_TRUE(ink(image, GetParam() ? top : moved(top, 0, -1)));
    EXPECT_FALSE(ink(image, moved(top, 0, GetParam() ? 2 : -3)));
}

TEST_P(CurveShapes, StepsFillBarsToTheFarEdge)
{
    setBpfPoints({{10, 20}, {40, -10}, {41, -30}, {70, 30}});
    auto& e = makeBpf(100, 100, -50, 50);
    e.setShape("steps");
    e.setSelection({1, 3}, false);
    const juce::Image image = foreground(e);
    // Step 0: from time 10 to 40, between 20 and the zero line.
    EXPECT_TRUE(solid(image, at(e, 25, 10)));
    EXPECT_FALSE(ink(image, at(e, 25, 30)));
    EXPECT_FALSE(ink(image, at(e, 25, -5)));
    // Step 1 is one pixel wide: a line without the selection mark, even though selected.
    EXPECT_TRUE(solid(image, at(e, 40, -5)));
    EXPECT_FALSE(ink(image, at(e, 40, -12)));
    // The last step runs to the far edge, its mark one pixel larger at its start.
    EXPECT_TRUE(solid(image, at(e, 99, 15)));
    EXPECT_TRUE(ink(image, moved(at(e, 70, 15), -1, 0)));
    EXPECT_FALSE(ink(image, moved(at(e, 70, 15), -3, 0)));
}

TEST_P(CurveShapes, DenseStepColumnsReachTheZeroLine)
{
    // Six points on one column, then a last point.
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 6; ++i)
        points.push_back({30.0 + i * 0.01, 10.0 + i * 5.0});
    points.push_back({80, -20});
    setBpfPoints(points);
    auto& e = makeBpf(100, 100, -50, 50);
    e.setShape("steps");
    const juce::Image image = foreground(e);
    // The column from the highest value (35) down to the zero line.
    EXPECT_TRUE(solid(image, at(e, 30, 34)));
    EXPECT_TRUE(solid(image, at(e, 30, 2)));
    EXPECT_FALSE(ink(image, at(e, 30, 40)));
}

TEST_P(CurveShapes, EnvelopeFillsTowardsTheLowEdge)
{
    setBpfPoints({{20, 50}, {60, 50}});
    auto& e = makeBpf(100, 100, 0, 100);
    e.setShape("envelope");
    const juce::Image image = foreground(e);
    // Below the curve (left of it when vertical) filled, above it empty.
    EXPECT_TRUE(solid(image, at(e, 40, 10)));
    EXPECT_TRUE(solid(image, at(e, 40, 1)));
    EXPECT_FALSE(ink(image, at(e, 40, 80)));
    EXPECT_FALSE(ink(image, at(e, 80, 10)));
    // "envelope" draws no point, "envelopebpf" does.
    EXPECT_FALSE(ink(image, moved(at(e, 60, 50), 0, GetParam() ? 2 : -2)));
    e.setShape("envelopebpf");
    EXPECT_TRUE(ink(foreground(e), moved(at(e, 60, 50), 0, GetParam() ? 2 : -2)));
}

// Values that cannot be placed are labelled on the middle line; the segments run there.
TEST_P(CurveShapes, NonFiniteValuesAreLabelledOnTheMiddleLine)
{
    struct Case
    {
        const char* shape;
        double value;
    };
    // The label's ink lies beside the middle line near the point's time, where nothing
    // else is drawn (the other point sits on the middle line too).
    const juce::Rectangle<int> label =
        GetParam() ? juce::Rectangle<int>(53, 8, 12, 40) : juce::Rectangle<int>(10, 36, 40, 11);
    for (const Case c : {Case{"bpf", nanValue}, Case{"peaks", -infValue}, Case{"steps", nanValue},
                         Case{"envelope", infValue}, Case{"bpf", 50.0}})
    {
        setBpfPoints({{20, c.value}, {60, 50}});
        auto& e = makeBpf(100, 100, 0, 100);
        e.setShape(c.shape);
        const juce::Image image = foreground(e);
        if (std::isfinite(c.value))
            EXPECT_EQ(inkIn(image, label), 0);
        else
            EXPECT_GT(inkIn(image, label), 10) << c.shape;
    }
    // A NaN time: the point before keeps its disc, no segment touches the NaN point.
    setBpfPoints({{20, 50}, {nanValue, 50}, {60, 50}, {90, 50}});
    auto& e = makeBpf(100, 100, 0, 100);
    const juce::Image image = foreground(e);
    EXPECT_EQ(solidRun(image, at(e, 20, 50), false), 5);
    EXPECT_FALSE(ink(image, at(e, 40, 50)));
    EXPECT_TRUE(ink(image, at(e, 75, 50)));
}

// The point-list painters draw what the index painters draw for sparse data.
TEST_P(CurveShapes, PointListVariantsDrawTheSamePicture)
{
    for (const char* shape : {"bpf", "lines", "peaks", "steps", "envelopebpf"})
    {
        setBpfPoints({{5, 20}, {30, 70}, {55, 40}, {80, 90}});
        auto& byIndex = makeBpf(100, 100, 0, 100);
        byIndex.setShape(shape);
        const juce::Image a = foreground(byIndex);
        FakeCurveRecords::listSteps = 0;
        auto& listed = makeBpf(100, 100, 0, 100, FakeCurveRecords::listedBpf());
        listed.setShape(shape);
        const juce::Image b = foreground(listed);
        EXPECT_GT(FakeCurveRecords::listSteps, 3) << shape;
        int differences = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                differences +=
                    (a.getPixelAt(x, y).getAlpha() > 128) != (b.getPixelAt(x, y).getAlpha() > 128);
        // The envelope's point list draws no fill.
        if (juce::String(shape) == "envelopebpf")
            EXPECT_GT(differences, 100) << shape;
        else
            EXPECT_EQ(differences, 0) << shape;
        expectCleanRecordUse(data);
    }
}

// While a selection is dragged the frame previews it at the moved place.
TEST_P(CurveShapes, MovingPreviewsShowTheDraggedPoints)
{
    for (const char* shape : {"bpf", "peaks", "steps"})
    {
        setBpfPoints({{20, 30}, {50, 30}, {80, 30}});
        auto& e = makeBpf(100, 100, 0, 100);
        container.background = juce::Colours::white;
        e.setBackgroundColor(juce::Colours::white);
        e.setShape(shape);
        // Beside the moved point (steps: inside its moved bar), off the paste cursor.
        const bool steps = juce::String(shape) == "steps";
        const auto beside = steps ? at(e, 60, 40) : moved(at(e, 50, 50), 1, 0);
        auto paintNow = [&e]
        {
            juce::Image image(juce::Image::ARGB, 100, 100, true);
            juce::Graphics g(image);
            e.paint(g);
            return image;
        };
        EXPECT_EQ(paintNow().getPixelAt(beside.x, beside.y), juce::Colours::white) << shape;
        // Grabbed on the point (steps: inside its bar).
        const auto p = steps ? at(e, 55, 20) : at(e, 50, 30);
        e.startDragging(p.x, p.y, 0, 0, false, false);
        ASSERT_TRUE(e.isMovingSelection()) << shape;
        // Up 20 pixels towards larger values.
        GetParam() ? e.dragSelection(p.x, p.y, 20, 0, false, false)
                   : e.dragSelection(p.x, p.y, 0, -20, false, false);
        EXPECT_NE(paintNow().getPixelAt(beside.x, beside.y), juce::Colours::white) << shape;
        e.endMovingSelection();
        EXPECT_DOUBLE_EQ(valueAt(1), 50.0) << shape;
        expectCleanRecordUse(data);
    }
}
