/*
 * Pins down how the one-curve editor turns its points into a domain length, a start and a value
 * range, and what follows from them: tick steps, grid lines, the range ruler and the zoom. A test
 * fills the fake data with setBpfPoints, has makeBpf build an editor over it, and compares getters
 * or painted pixels with worked values. Points changed later reach the editor through
 * objectChanged or updateLengthAndZoomToKeepDomain. NaN, infinite and huge numbers are mixed in
 * because divisions and loops depend on them.
 */
#include "tests/editors_curves/CurveFixture.h"

#include <cmath>
#include <cstdarg>
#include <limits>

namespace
{
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class CurveRanges : public CurveFixture
{
};

// A record that lists its points (is_vector 0): the list slots walk the fake data.
void* firstPoint(void* o, void* handle, ...)
{
    auto* d = static_cast<FakeData*>(o);
    va_list args;
    va_start(args, handle);
    const int curve = va_arg(args, int);
    double* x = va_arg(args, double*);
    double* y = va_arg(args, double*);
    va_end(args);
    if (d->size() == 0)
        return nullptr;
    *x = d->timeOf(0);
    *y = d->frames[0][static_cast<size_t>(curve)];
    // The frame's address doubles as the cursor: nextPoint gets it back as an argument and derives
    // the index from it.
    return &d->frames[0];
}
void* nextPoint(void* o, void* handle, ...)
{
    auto* d = static_cast<FakeData*>(o);
    va_list args;
    va_start(args, handle);
    const int curve = va_arg(args, int);
    auto* at = static_cast<std::vector<double>*>(va_arg(args, void*));
    double* x = va_arg(args, double*);
    double* y = va_arg(args, double*);
    va_end(args);
    // Pointer subtraction gives the index, so the frames must not be reallocated during a walk.
    // With three frames, the cursor on frame 2 gives 3 and ends the list.
    const auto i = static_cast<size_t>(at - d->frames.data()) + 1;
    if (i >= d->frames.size())
        return nullptr;
    *x = d->timeOf(static_cast<int>(i));
    *y = d->frames[i][static_cast<size_t>(curve)];
    return &d->frames[i];
}
} // namespace

TEST_F(CurveRanges, DomainExtentAndValueRange)
{
    struct Case
    {
        std::vector<std::pair<double, double>> points;
        double length, start, min, max;
    };
    // Length is the last finite time, not a difference: times -3 and 8 give length 8 and start -3.
    // Start stays 0 when the times are positive, and a flat curve at 2 gets the range 2 .. 3.
    const Case cases[] = {
        {{{5, 1}, {10, 2}, {20, 3}}, 20, 0, 1, 3},
        {{{-3, 1}, {8, 1}}, 8, -3, 1, 2},
        {{{0, 2}, {1, 2}, {2, 2}}, 2, 0, 2, 3},
        {{{0, 5}}, 1, 0, 5, 6},
        {{}, 1, 0, 0, 1},
        {{{1, 2e8}, {2, 3e8}}, 2, 0, 1e8, 3e8},
        {{{qnan, 1}, {4, 1}, {9, -1}, {inf, 1}}, 9, 0, -1, 1},
        // Nothing finite to fit: the extent and range of an empty curve.
        {{{qnan, qnan}, {inf, qnan}}, 1, 0, 0, 1},
        {{{1, qnan}, {2, qnan}}, 2, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        setBpfPoints(c.points);
        auto& e = makeBpf();
        EXPECT_EQ(e.getDomainLength(), c.length) << c.points.size();
        EXPECT_EQ(e.getDomainStart(), c.start) << c.points.size();
        EXPECT_EQ(e.getDataMin(), c.min) << c.points.size();
        EXPECT_EQ(e.getDataMax(), c.max) << c.points.size();
        container.views.clear();
    }
    expectCleanRecordUse(data);
}

TEST_F(CurveRanges, PointListsAreWalked)
{
    static _dral_guiInterfaceBpf record;
    record = *FakeRecords::bpf();
    record.is_vector = [](void*, void*) { return 0; };
    record.get_first_point = firstPoint;
    record.get_next_point = nextPoint;
    setBpfPoints({{-2, 4}, {3, -6}, {7, 1}});
    auto& e = makeBpf(100, 100, 0, 1, &record);
    // The four results come from different points: start and maximum from the first, minimum from
    // the second, length from the third. A walk that stops early fails here.
    EXPECT_EQ(e.getDomainStart(), -2.0);
    EXPECT_EQ(e.getDomainLength(), 7.0);
    EXPECT_EQ(e.getDataMin(), -6.0);
    EXPECT_EQ(e.getDataMax(), 4.0);
}

TEST_F(CurveRanges, TickSteps)
{
    setBpfPoints({{0, 0}, {10, 1}});
    auto& e = makeBpf(100, 200);
    struct Case
    {
        double lo, hi;
        double step;
    };
    // The float 0.1 widened to double is about 1.5e-9 off the literal 0.1, more than
    // EXPECT_DOUBLE_EQ tolerates.
    const double tenth = static_cast<double>(0.1f);
    // The steps cut a finite range into 5 to 20 parts: 0 .. 7 by 1 gives 7, -5 .. 20 by 2 gives
    // 12.5. An empty or NaN range falls back to step 1.
    const Case cases[] = {{-1, 1, tenth},      {0, 3, 0.2},   {0, 7, 1},  {0, 12, 2},
                          {0, 100, 10},        {-5, 20, 2},   {0, 0.05, tenth * tenth},
                          {3, 3, 1},           {0, qnan, 1}};
    for (const auto& c : cases)
    {
        e.setViewBounds(c.lo, c.hi);
        double step = 0, sub = 0;
        int every = 0, parts = 0;
        e.getRangeValueSteps(&step, &every, &sub, &parts);
        EXPECT_DOUBLE_EQ(step, c.step) << c.lo << " " << c.hi;
    }
    // Labels every 2 steps when one step is 6 pixels tall, every 5 (a round stride, 50)
    // when it is 2.
    for (const auto& [height, every] : {std::pair{60, 2}, std::pair{20, 5}, std::pair{100, 1}})
    {
        e.setSize(100, height);
        e.setViewBounds(0, 100);
        double step = 0, sub = 0;
        int labelEvery = 0, parts = 0;
        e.getRangeValueSteps(&step, &labelEvery, &sub, &parts);
        EXPECT_EQ(labelEvery, every) << height;
    }
}

TEST_F(CurveRanges, GridLinesFallOnWholeSteps)
{
    container.background = juce::Colours::white;
    container.grid = true;
    container.layout = DralTypes::layout_juxtaposed;
    setBpfPoints({{0, 0}, {10, 1}});
    // The range 2.55 over 255 pixels makes one pixel 0.01. The lower bound -1.05 is no multiple of
    // the step 0.2, so lines counted from the bound would land on -0.85 or -0.65 and miss the
    // expected rows.
    auto& e = makeBpf(100, 255, -1.05, 1.5);
    juce::Image image(juce::Image::ARGB, 100, 255, true);
    {
        juce::Graphics g(image);
        e.paintEditorBackground(g);
    }
    const juce::Colour grid = juce::Colours::white.contrasting(0.2f);
    for (double v : {-0.8, -0.6, -0.4, 0.4, 1.4})
        EXPECT_EQ(image.getPixelAt(30, e.editorGetY(v)).toString(), grid.toString()) << v;
    for (double v : {-1.0, -0.7, 0.5})
        EXPECT_EQ(image.getPixelAt(30, e.editorGetY(v)), juce::Colours::white) << v;
}

TEST_F(CurveRanges, RulerAndGridLoopsEndWhereValuesStopAdvancing)
{
    container.grid = true;
    container.rangeRulerVisible = true;
    setBpfPoints({{0, 0}, {10, 1}});
    // Doubles near 1e17 lie 16 apart, so adding a step below 8 returns the same value. A loop that
    // just waits to pass the upper bound would not end.
    auto& e = makeBpf(100, 100, 1e17, 1e17 + 64);
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    juce::Graphics g(image);
    e.paintEditorBackground(g);
    e.createAndDrawRangeRulerBackground();
    EXPECT_TRUE(e.getRangeRulerImage().isValid());
    // A data minimum far below the view: the ruler skips to the view at once.
    e.setViewBounds(0, 1);
    // Walking from -1e15 up to the view in steps below 1 would take more than 1e15 rounds.
    setBpfPoints({{0, -1e15}, {10, 1}});
    e.setViewAutoBounds(DralTypes::autobounds_off);
    e.objectChanged(DralTypes::change_other);
    e.createAndDrawRangeRulerBackground();
    EXPECT_TRUE(e.getRangeRulerImage().isValid());
}

TEST_F(CurveRanges, ZoomKeepingFollowsTheLastPointAndSkipsBadZooms)
{
    setBpfPoints({{10, 0}, {50, 1}});
    auto& e = makeBpf(100, 100, 0, 1);
    ASSERT_EQ(e.getDomainLength(), 50.0);
    container.rangeMax = 50.0;
    // Writes the fake data directly, so the editor still holds length 50 until the update below.
    data.times[1] = 80.0;
    e.updateLengthAndZoomToKeepDomain();
    EXPECT_EQ(e.getDomainLength(), 80.0);
    EXPECT_EQ(container.rangeMax, 80.0); // this view defined the range
    EXPECT_DOUBLE_EQ(container.zoom, 0.8); // keeps the last point at pixel 80
    EXPECT_TRUE(container.has("updateContainer 0 1"));

    struct Case
    {
        int width;
        double rangeMax;
    };
    // A width of 0 or an infinite range gives no usable zoom. The 7.0 set below must survive,
    // while the container is still told to update.
    for (const auto& c : {Case{0, 100.0}, Case{100, inf}})
    {
        e.setSize(c.width, 100);
        container.rangeMax = c.rangeMax;
        container.zoom = 7.0;
        // Without this the entry logged by an earlier update would satisfy the check below.
        container.clearLog();
        data.times[1] = 90.0;
        e.updateLengthAndZoomToKeepDomain();
        EXPECT_EQ(container.zoom, 7.0) << c.width;
        EXPECT_TRUE(container.has("updateContainer 0 1"));
    }
    expectCleanRecordUse(data);
}
