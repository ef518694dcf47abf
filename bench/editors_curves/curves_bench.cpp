/*
 * Times the curve editors at sampling a spline, testing a click that hits nothing and repainting
 * after a change, with a plain baseline for the sampling and the hit tests. SplineView builds a
 * repeatable random curve and an editor set up over it; the break-point hit test builds its own
 * fakes and shares `fillHitPoints` with its baseline. Data and editor are made before the timed
 * loop, so their cost stays out of the figures. An editor call and its baseline work on the same
 * data, and their ratio says more than either time alone.
 */
#include "editors/curves/BpfEditor.h"
#include "editors/curves/SplineEditor.h"
#include "testing/editors/BenchJuce.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/SplineSamplingReference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{
// A 600x300 spline view over a random looping curve of `points` points in a domain of
// 0 .. 1000, values 0 .. 1, as the box's filter view (cubiclocked, enveloperect).
struct SplineView
{
    // The data is filled before the editor is created on it, and the size, bounds, mode and shape
    // are set before a benchmark makes its first timed call.
    explicit SplineView(int points, int width = 600, int height = 300)
    {
        ensureJuce();
        container.listener = &listener;
        container.domainMin = 0.0;
        container.domainMax = 1000.0;
        // A fixed seed gives the same curve on each run, so that the timings of two runs compare.
        std::mt19937 random(11);
        std::uniform_real_distribution<double> value(0.05, 0.95), spread(-0.8, 0.8);
        // Spreads the points from 0 to 1000 inclusive: 2 points give a gap of 1000, 101 would give
        // 10. The max keeps a single point from dividing by zero.
        const double gap = 1000.0 / std::max(1, points - 1);
        for (int i = 0; i < points; ++i)
        {
            const double x = gap * i;
            data.times.push_back(x);
            // The two x values lie up to 0.8 of a gap to either side of the point's own time, so
            // those of neighbouring points can pass each other: with a gap of 10, the point at 20
            // may have one at 28 and the point at 30 one at 22. Elements of a braced list are
            // evaluated left to right, which keeps the order of the random draws fixed.
            data.frames.push_back({value(random), x + gap * spread(random), value(random),
                                   x + gap * spread(random), value(random)});
        }
        editor.reset(createSplineEditor(&data, &owner, FakeRecords::spline(), &container,
                                        &listener));
        editor->setSize(width, height);
        editor->setViewBounds(0.0, 1.0);
        editor->setMode("cubiclocked");
        editor->setShape("enveloperect");
        editor->setPointDiameter(7.0);
    }

    FakeContainer container;
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    // Declared last and so destroyed first, while the data, owner, container and listener it was
    // given still stand.
    std::unique_ptr<SplineEditor> editor;
};

// ---------------------------------------------------------------- sampling

void BM_SplineGetSamples(benchmark::State& state)
{
    SplineView view(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(view.editor->getSamples(n, false, 0.0, 1000.0));
    state.counters["points"] = static_cast<double>(state.range(0));
    state.counters["samples"] = n;
}

// The baseline: the per-sample walk of the whole flattened path.
void BM_SplineGetSamplesPerSampleWalk(benchmark::State& state)
{
    SplineView view(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(state.range(1));
    // Takes the same editor, sample count and range as BM_SplineGetSamples, so that rows with
    // equal arguments compare directly.
    for (auto _ : state)
        benchmark::DoNotOptimize(referenceSplineSamples(*view.editor, FakeRecords::spline(),
                                                        true, n, false, 0.0, 1000.0));
    state.counters["points"] = static_cast<double>(state.range(0));
    state.counters["samples"] = n;
}

void samplingArgs(benchmark::internal::Benchmark* b)
{
    // Points and samples vary independently, twelve rows in all, which shows whether the time
    // grows with the one, the other or their product.
    for (int points : {2, 10, 100, 1000})
        for (int samples : {36, 256, 1024})
            b->Args({points, samples});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_SplineGetSamples)->Apply(samplingArgs);
BENCHMARK(BM_SplineGetSamplesPerSampleWalk)->Apply(samplingArgs);

// ---------------------------------------------------------------- hit tests

constexpr int hitPoints = 10000;

// One sine value a frame, at times 0 .. 999.9. Its amplitude of 1 fills the bounds of -1 .. 1 that
// BM_BpfGetPointAt sets.
void fillHitPoints(FakeData& data)
{
    for (int i = 0; i < hitPoints; ++i)
    {
        data.times.push_back(i * 0.1);
        data.frames.push_back({std::sin(i * 0.01)});
    }
}

// A miss above the view: every point is tested.
void BM_BpfGetPointAt(benchmark::State& state)
{
    ensureJuce();
    FakeContainer container;
    RecordingListener listener;
    container.listener = &listener;
    FakeData data;
    FakeOwner owner;
    fillHitPoints(data);
    auto* record = FakeRecords::bpf();
    std::unique_ptr<BpfEditor> e(createBpfEditor(&data, &owner, record, &container, &listener));
    e->setSize(600, 300);
    e->setViewBounds(-1.0, 1.0);
    // The lock is held across the whole loop, here and in BM_BpfPlainRead, so neither figure
    // includes taking it.
    record->lock_data(&data, &owner, 0);
    double x = 0, y = 0;
    int found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = e->bpfGetPointAt(300, -20, &x, &y));
    state.counters["index"] = found;
    record->unlock_data(&data, &owner);
}

// The baseline: a plain loop reading the same values through the record.
void BM_BpfPlainRead(benchmark::State& state)
{
    FakeData data;
    FakeOwner owner;
    fillHitPoints(data);
    auto* record = FakeRecords::bpf();
    record->lock_data(&data, &owner, 0);
    for (auto _ : state)
    {
        double sum = 0.0;
        const int n = record->get_size(&data, &owner);
        for (int i = 0; i < n; ++i)
        {
            double x = 0, y = 0;
            record->get_point(&data, &owner, 0, i, &x, &y);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
    record->unlock_data(&data, &owner);
}

void BM_SplineClickOnData(benchmark::State& state)
{
    SplineView view(hitPoints);
    view.editor->setMode("cubic"); // second control points are tested too
    bool found = false;
    // The click lies 20 pixels above the view's top edge, and the `found` counter shows whether it
    // missed as meant. No lock is taken here around the call.
    for (auto _ : state)
        benchmark::DoNotOptimize(found = view.editor->clickOnData(300, -20));
    state.counters["found"] = found ? 1 : 0;
}

// The baseline: the points and both control points read through the record.
void BM_SplinePlainRead(benchmark::State& state)
{
    SplineView view(hitPoints);
    auto* record = FakeRecords::spline();
    void* o = &view.data;
    void* h = &view.owner;
    for (auto _ : state)
    {
        // Locked and released in each pass, unlike in BM_BpfPlainRead, so this baseline includes
        // the cost of the lock.
        record->lock_data(o, h, 0);
        double sum = 0.0;
        const int n = record->get_size(o, h);
        for (int i = 0; i < n; ++i)
        {
            double x = 0, y = 0;
            record->get_first_control_point(o, h, 0, i, &x, &y);
            sum += x + y;
            record->get_second_control_point(o, h, 0, i, &x, &y);
            sum += x + y;
            record->get_point(o, h, 0, i, &x, &y);
            sum += x + y;
        }
        record->unlock_data(o, h);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_BpfGetPointAt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BpfPlainRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplineClickOnData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplinePlainRead)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- repaint

// A full repaint of the view after a data change, into one image kept across frames.
void BM_SplineRepaint(benchmark::State& state)
{
    SplineView view(static_cast<int>(state.range(0)));
    juce::Image frame(juce::Image::ARGB, 600, 300, true);
    {
        // A first paint outside the timing, so that the background image is there before its
        // address is noted.
        juce::Graphics g(frame);
        view.editor->paint(g);
    }
    // A one-pixel window is enough to get the address of the image's first pixel. The same address
    // after the loop sets `same_image` to 1.
    const juce::Image::BitmapData first(view.editor->getBackgroundImage(), 0, 0, 1, 1);
    const auto* pixels = first.data;
    for (auto _ : state)
    {
        // The change is announced before each paint; without it the loop would time repeated
        // paints of unchanged data.
        view.editor->objectChanged(DralTypes::change_other);
        juce::Graphics g(frame);
        view.editor->paint(g);
    }
    const juce::Image::BitmapData last(view.editor->getBackgroundImage(), 0, 0, 1, 1);
    state.counters["same_image"] = pixels == last.data ? 1 : 0;
}

BENCHMARK(BM_SplineRepaint)->Arg(7)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace
