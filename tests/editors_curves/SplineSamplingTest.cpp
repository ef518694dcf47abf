#include "tests/editors_curves/CurveFixture.h"
#include "testing/editors/SplineSamplingReference.h"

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

TEST_F(SplineSampling, EqualsThePerSampleWalkOnCurvesWithLoops)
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
        for (int n : {1, 2, 7, 36, 300})
            for (bool invX : {false, true})
            {
                const double from = round % 3 == 0 ? 100.0 : -5.0;
                const double to = round % 3 == 0 ? 0.0 : 104.0;
                const auto expected =
                    referenceSplineSamples(e, FakeRecords::spline(), cubic, n, invX, from, to);
                EXPECT_EQ(values(e.getSamples(n, invX, from, to)), values(expected))
                    << round << " " << n << " " << invX;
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
    // A curve at the bottom 10 pixels samples as 0.
    setSplinePoints({{0, .05, 0, .05, 0, .05}, {100, .05, 100, .05, 100, .05}});
    EXPECT_EQ(values(e.getSamples(2, false, 0, 100)), (std::vector<float>{0.0f, 0.0f}));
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
        bool zeros; // every value 0 (misses)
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
    };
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
        if (c.zeros)
        {
            EXPECT_EQ(values(plain), std::vector<float>(4, 0.0f)) << c.name;
            // x runs linearly from `from` to `to`.
            EXPECT_EQ(pairs[0], 0.0f) << c.name;
            EXPECT_EQ(pairs[2], 30.0f) << c.name;
            EXPECT_EQ(pairs[6], 90.0f) << c.name;
        }
        else if (c.points.size() == 1 || juce::String(c.name) == "flat")
        {
            for (float v : plain)
                EXPECT_EQ(v, plain[0]) << c.name;
        }
        container.views.clear();
    }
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
    for (int i = 2; i < 10; ++i)
        EXPECT_NEAR(s[i], expected[i], 0.01) << i;
    // The 10 columns at the low-value edge are not sampled.
    EXPECT_EQ(s[1], 0.0f);
}
