#include "tests/editors_curves/CurveFixture.h"

#include <cmath>
#include <random>

namespace
{
class SplineSampling : public CurveFixture
{
protected:
    void SetUp() override
    {
        CurveFixture::SetUp();
        container.domainMax = 100.0;
    }
};

std::vector<float> values(const juce::Array<float>& a)
{
    return {a.begin(), a.end()};
}

bool allFinite(const juce::Array<float>& a)
{
    for (float v : a)
        if (!std::isfinite(v))
            return false;
    return true;
}
} // namespace

TEST_F(SplineSampling, FiveSamplesAlongTwoCurves)
{
    struct Case
    {
        const char* name;
        std::vector<SplinePoint> points;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"straight, handles on the points",
         {{0, 0, 0, 0, 0, 0}, {100, 1, 100, 1, 100, 1}},
         {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"a hump",
         {{0, .2, 25, .2, 0, .2}, {50, .9, 75, .9, 25, .9}, {100, .2, 100, .2, 75, .2}},
         {0.2f, 0.55f, 0.9f, 0.55f, 0.2f}},
    };
    for (const auto& c : cases)
    {
        setSplinePoints(c.points);
        auto& e = makeSpline(100, 110, 0, 1);
        e.setMode("cubic");
        const juce::Array<float> s = e.getSamples(5, false, 0, 100);
        ASSERT_EQ(s.size(), 5) << c.name;
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(s[i], c.expected[static_cast<size_t>(i)], 0.01) << c.name << " " << i;
        container.views.clear();
    }
    EXPECT_EQ(data.unlockedAccesses > 0, true); // the caller holds the data
    EXPECT_EQ(data.badIndexes, 0);
}

// Each sample is the curve's value at the sample's time, where the curve first reaches
// it; 0 where it never does.
TEST_F(SplineSampling, FollowsTheCurveOnCurvesWithLoops)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-0.2, 1.2), spread(-40.0, 40.0);
    for (int round = 0; round < 40; ++round)
    {
        const int count = 2 + static_cast<int>(random() % 12);
        std::vector<SplinePoint> points;
        for (int i = 0; i < count; ++i)
        {
            const double x = 100.0 * i / (count - 1);
            // Handles reaching past the neighbours make the curve loop back.
            points.push_back({x, value(random), x + spread(random), value(random),
                              x + spread(random), value(random)});
        }
        setSplinePoints(points);
        auto& e = makeSpline(137 + round, 90 + round, 0, 1);
        const bool cubic = round % 2 == 0;
        e.setMode(cubic ? "cubiclocked" : "quadratic");
        const auto line = splinePolyline(points, cubic);
        for (int n : {1, 2, 7, 36, 300})
        {
            const double from = round % 3 == 0 ? 100.0 : -5.0;
            const double to = round % 3 == 0 ? 0.0 : 104.0;
            const juce::Array<float> pairs = e.getSamples(n, true, from, to);
            ASSERT_EQ(pairs.size(), 2 * n);
            std::vector<float> ys;
            for (int i = 0; i < n; ++i)
            {
                const double x = pairs[2 * i];
                ys.push_back(pairs[2 * i + 1]);
                double expected = 0.0;
                const bool reached = polylineValueAt(line, x, &expected, 1e-3);
                EXPECT_NEAR(pairs[2 * i + 1], reached ? expected : 0.0, 5e-3)
                    << round << " " << n << " " << i << " at " << x;
            }
            EXPECT_EQ(values(e.getSamples(n, false, from, to)), ys) << round << " " << n;
        }
        container.views.clear();
    }
}

// The view's size and its value bounds play no part in what a sample is: a view too low to
// draw in, one the curve leaves above and below, each sample the curve's value at its time,
// which lies within one pixel of the even spacing from `from` to `to`.
TEST_F(SplineSampling, TheViewsHeightAndValueBoundsPlayNoPart)
{
    // Near the bottom, a steep rise to above the top of the narrowest bounds, and down.
    const std::vector<SplinePoint> points{{0, .02, 10, .02, 0, .02},
                                          {40, .03, 41, .03, 30, .03},
                                          {45, .95, 60, .95, 44, .95},
                                          {90, .5, 90, .5, 80, .5}};
    setSplinePoints(points);
    const auto line = splinePolyline(points, true);
    struct View
    {
        int width, height;
        double lo, hi;
    };
    const View views[] = {{40, 12, 0, 1},   {100, 8, 0, 1},     {300, 200, 0, 1},
                          {1000, 700, 0, 1}, {300, 200, .4, .6}, {300, 200, -5, 5}};
    for (const View& v : views)
    {
        const std::string name = std::to_string(v.width) + "x" + std::to_string(v.height) + " " +
                                 std::to_string(v.lo) + ".." + std::to_string(v.hi);
        auto& e = makeSpline(v.width, v.height, v.lo, v.hi);
        e.setMode("cubic");
        constexpr int n = 11;
        const juce::Array<float> pairs = e.getSamples(n, true, 0, 100);
        ASSERT_EQ(pairs.size(), 2 * n);
        const double pixel = 100.0 / v.width;
        for (int i = 0; i < n; ++i)
        {
            const double x = pairs[2 * i];
            EXPECT_NEAR(x, 10.0 * i, pixel + 1e-6) << name << " " << i;
            double expected = 0.0;
            const bool reached = polylineValueAt(line, x, &expected, 1e-6);
            EXPECT_EQ(reached, x <= 90.0) << name << " " << i;
            EXPECT_NEAR(pairs[2 * i + 1], reached ? expected : 0.0, 1e-3) << name << " " << i;
        }
        container.views.clear();
    }
}

TEST_F(SplineSampling, CountsEndsAndOutsideTheCurve)
{
    setSplinePoints({{20, .5, 20, .5, 20, .5}, {60, .5, 60, .5, 60, .5}});
    auto& e = makeSpline(100, 110, 0, 1);
    EXPECT_TRUE(e.getSamples(0, false, 0, 100).isEmpty());
    EXPECT_TRUE(e.getSamples(-3, true, 0, 100).isEmpty());
    EXPECT_EQ(values(e.getSamples(1, false, 40, 100)), std::vector<float>{0.5f});
    // Left of the first point and right of the last: misses, x the pixel's position.
    EXPECT_EQ(values(e.getSamples(3, true, 0, 100)),
              (std::vector<float>{0.0f, 0.0f, 50.0f, 0.5f, 100.0f, 0.0f}));
    // The two-argument form samples from the first point to the last.
    EXPECT_EQ(values(e.getSamples(3, false)), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    // A curve in the bottom 10 pixels, and one above the view, sample as they lie.
    setSplinePoints({{0, .05, 0, .05, 0, .05}, {100, .05, 100, .05, 100, .05}});
    EXPECT_EQ(values(e.getSamples(2, false, 0, 100)), (std::vector<float>{0.05f, 0.05f}));
    setSplinePoints({{0, 3, 0, 3, 0, 3}, {100, 3, 100, 3, 100, 3}});
    EXPECT_EQ(values(e.getSamples(2, false, 0, 100)), (std::vector<float>{3.0f, 3.0f}));
    // A column holding an end of the curve samples that end, wherever the pixel falls.
    container.domainMin = -0.3;
    setSplinePoints({{0, .2, 0, .2, 0, .2}, {100, .7, 100, .7, 100, .7}});
    const juce::Array<float> ends = e.getSamples(2, true, 0, 100);
    EXPECT_EQ(values(ends), (std::vector<float>{0.0f, 0.2f, 100.0f, 0.7f}));
    container.domainMin = 0.0;
}

TEST_F(SplineSampling, NeverNanOrInfinite)
{
    struct Case
    {
        const char* name;
        int width, height;
        double lo, hi;
        double domainMin, domainMax;
        std::vector<SplinePoint> points;
        bool curve; // every sample the curve's value at the even positions 0, 30, 60, 90
    };
    const std::vector<SplinePoint> curve{{0, .2, 30, .8, 0, .2}, {100, .6, 100, .6, 70, .9}};
    const Case cases[] = {
        {"height below 11", 100, 10, 0, 1, 0, 100, curve, true},
        {"no width", 0, 110, 0, 1, 0, 100, curve, true},
        {"zero value range", 100, 110, .5, .5, 0, 100, curve, true},
        {"zero domain range", 100, 110, 0, 1, 50, 50, curve, true},
        {"one point", 100, 110, 0, 1, 0, 100, {{50, .5, 50, .5, 50, .5}}, false},
        {"flat", 100, 110, 0, 1, 0, 100,
         {{0, .5, 0, .5, 0, .5}, {100, .5, 100, .5, 100, .5}}, false},
        {"huge positions", 100, 110, 0, 1, 0, 100,
         {{-1e300, 1e300, 1e300, -1e300, 0, 0}, {1e300, -1e300, 0, 1e300, -1e300, 0}}, false},
        {"positions past a double's range", 100, 110, 0, 1, 0, 100,
         {{-1e308, 1e308, 1.7e308, -1e308, 0, 0}, {1e308, -1e308, 0, 1e308, -1.7e308, 0}},
         false},
        {"not a number", 100, 110, 0, 1, 0, 100,
         {{0, NAN, 10, .5, 0, .5}, {NAN, .5, 100, .5, 90, INFINITY}, {100, .5, 100, .5, 90, .5}},
         false},
    };
    const auto line = splinePolyline(curve, true);
    for (const auto& c : cases)
    {
        setSplinePoints(c.points);
        container.domainMin = c.domainMin;
        container.domainMax = c.domainMax;
        auto& e = makeSpline(c.width, c.height, c.lo, c.hi);
        e.setMode("cubic");
        const juce::Array<float> plain = e.getSamples(4, false, 0, 90);
        const juce::Array<float> pairs = e.getSamples(4, true, 0, 90);
        EXPECT_TRUE(allFinite(plain)) << c.name;
        EXPECT_TRUE(allFinite(pairs)) << c.name;
        ASSERT_EQ(pairs.size(), 8) << c.name;
        if (c.curve)
        {
            for (int i = 0; i < 4; ++i)
            {
                double expected = 0.0;
                ASSERT_TRUE(polylineValueAt(line, 30.0 * i, &expected, 1e-9));
                EXPECT_NEAR(plain[i], expected, 1e-3) << c.name << " " << i;
                EXPECT_EQ(pairs[2 * i], static_cast<float>(30.0 * i)) << c.name;
            }
        }
        else if (c.points.size() == 1 || juce::String(c.name) == "flat")
        {
            for (float v : plain)
                EXPECT_EQ(v, plain[0]) << c.name;
        }
        container.views.clear();
    }
    // Ends of the sampling that are not numbers.
    setSplinePoints(curve);
    container.domainMin = 0.0;
    container.domainMax = 100.0;
    auto& e = makeSpline(100, 110, 0, 1);
    for (double end : {double(NAN), double(INFINITY), -1e308})
        for (bool invX : {false, true})
            EXPECT_TRUE(allFinite(e.getSamples(4, invX, end, -end))) << end << " " << invX;
}

TEST_F(SplineSampling, VerticalContainersSampleAlongTheirRows)
{
    container.vertical = true;
    // Domain top to bottom over 100 rows, values 0 .. 1 left to right over 110 columns.
    setSplinePoints({{0, 0, 0, 0, 0, 0}, {100, 1, 100, 1, 100, 1}});
    auto& e = makeSpline(110, 100, 0, 1);
    e.setMode("cubic");
    const juce::Array<float> s = e.getSamples(5, true, 0, 100);
    ASSERT_EQ(s.size(), 10);
    const float expected[] = {0, 0, 25, .25f, 50, .5f, 75, .75f, 100, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(s[i], expected[i], 0.01) << i;
    // The columns at the low-value edge are sampled as any others.
    setSplinePoints({{0, .02, 0, .02, 0, .02}, {100, .02, 100, .02, 100, .02}});
    EXPECT_EQ(values(e.getSamples(2, false, 0, 100)), (std::vector<float>{0.02f, 0.02f}));
}
