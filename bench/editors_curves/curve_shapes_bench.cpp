/*
 * Times background repaints of the break-point editors for each drawing shape, and a hit test that
 * finds nothing, beside plain loops that draw or read 10,000 points. CurvesView fills the fake
 * data and container, the editor is then created on pointers into it, sized and given its bounds
 * and shape, and just the repeated call sits in the timed loop. The row's first argument indexes
 * `shapes` and the second is the zoom. The counters and the label carry what the run found, so
 * that a row can be checked as well as timed.
 */
#include "editors/curves/BpfEditor.h"
#include "editors/curves/MultibpfEditor.h"
#include "testing/editors/BenchJuce.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/RecordingListener.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The break-point shapes on 10k points at 600 x 300, against plain line drawing.
namespace
{
constexpr int points = 10000;
constexpr int width = 600, height = 300;
constexpr double domain = 1000.0;
const char* const shapes[] = {"bpf", "lines", "peaks", "steps", "envelope", "envelopebpf"};

// Two sines of amplitudes 0.8 and 0.1 keep every value within -0.9 .. 0.9, inside the view bounds
// of -1 .. 1 that the benchmarks set. `curve` shifts the slow sine by one radian a curve, so the
// curves of one view differ.
double valueAt(int i, int curve)
{
    return std::sin(i * 0.013 + curve) * 0.8 + 0.1 * std::sin(i * 0.37);
}

// The baseline: the same points as plain segments, one drawLine each.
void BM_PlainDrawLines(benchmark::State& state)
{
    ensureJuce();
    juce::Image image(juce::Image::ARGB, width, height, true);
    for (auto _ : state)
    {
        image.clear(image.getBounds());
        juce::Graphics g(image);
        g.setColour(juce::Colours::black);
        float px = 0.0f, py = 0.0f;
        for (int i = 0; i < points; ++i)
        {
            // The cast comes first, so the division is in float: point 5000 falls at x = 300.
            // Neighbours lie 0.06 pixels apart, which puts some 16 points in each pixel column.
            const float x = static_cast<float>(i) * width / points;
            // Maps the value range 1 .. -1 to y = 0 .. 300 downwards, so that 0 falls at 150.
            const float y = static_cast<float>((1.0 - valueAt(i, 0)) * height / 2.0);
            if (i > 0)
                g.drawLine(px, py, x, y);
            px = x;
            py = y;
        }
    }
}
BENCHMARK(BM_PlainDrawLines)->Unit(benchmark::kMicrosecond);

// One view of `curves` curves of 10k points over the domain 0 .. 1000.
struct CurvesView
{
    // The zoom narrows the domain the container shows, not the data: 10,000 points are stored in
    // either case. At zoom 16 the domain ends at 62.5, and with a point every 0.1 that leaves some
    // 625 of them in view.
    explicit CurvesView(int curves, int zoom)
    {
        ensureJuce();
        container.listener = &listener;
        container.layout = DralTypes::layout_juxtaposed;
        container.domainMin = 0.0;
        container.domainMax = domain / zoom;
        for (int i = 0; i < points; ++i)
        {
            data.times.push_back(domain * i / points);
            std::vector<double> frame;
            for (int c = 0; c < curves; ++c)
                frame.push_back(valueAt(i, c));
            // One frame a time, one value a curve: the frame's index is the point, the index
            // within it the curve.
            data.frames.push_back(frame);
        }
    }

    // The editors get pointers to these members, so a benchmark declares its view before its
    // editor: the editor is then destroyed first.
    FakeContainer container;
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
};

// A background repaint of the one-curve editor: shape, zoom (1: every point visible,
// 16: a sixteenth of the domain).
void BM_BpfRepaint(benchmark::State& state)
{
    CurvesView view(1, static_cast<int>(state.range(1)));
    std::unique_ptr<BpfEditor> e(createBpfEditor(&view.data, &view.owner, FakeRecords::bpf(),
                                                 &view.container, &view.listener));
    e->setSize(width, height);
    e->setViewBounds(-1.0, 1.0);
    e->setShape(shapes[state.range(0)]);
    for (auto _ : state)
        e->updateBackgroundOffscreens();
    state.SetLabel(shapes[state.range(0)]);
}

// The shared body of the one-curve and eight-curve rows; `curves` is a parameter because both row
// arguments are taken by shape and zoom.
void MultibpfRepaint(benchmark::State& state, int curves)
{
    CurvesView view(curves, static_cast<int>(state.range(1)));
    std::unique_ptr<MultibpfEditor> e(createMultibpfEditor(
        &view.data, &view.owner, FakeRecords::multibpf(), &view.container, &view.listener));
    e->setSize(width, height);
    e->setViewBounds(-1.0, 1.0);
    e->setShape(shapes[state.range(0)]);
    e->updateBackgroundOffscreens();
    // Comparing two juce::Image objects compares the pixel data they share, not the pixels. This
    // copy also keeps the first lane's pixels alive through the loop, so a lane made later could
    // not pass for it.
    const juce::Image lane = e->getLaneImage();
    for (auto _ : state)
        e->updateBackgroundOffscreens();
    // No lane image is made per frame at a fixed size.
    state.counters["same_lane_image"] = lane == e->getLaneImage() ? 1 : 0;
    state.SetLabel(shapes[state.range(0)]);
}

void BM_MultibpfRepaint1(benchmark::State& state)
{
    MultibpfRepaint(state, 1);
}

void BM_MultibpfRepaint8(benchmark::State& state)
{
    MultibpfRepaint(state, 8);
}

void shapeArgs(benchmark::internal::Benchmark* b)
{
    // Twelve rows, six shapes at each zoom. The bound of 6 must match the length of `shapes`,
    // which the benchmarks index without a check.
    for (int zoom : {1, 16})
        for (int s = 0; s < 6; ++s)
            b->Args({s, zoom});
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_BpfRepaint)->Apply(shapeArgs);
BENCHMARK(BM_MultibpfRepaint1)->Apply(shapeArgs);
BENCHMARK(BM_MultibpfRepaint8)->Apply(shapeArgs);

// A miss on 8 superposed curves: every point of every curve is tested.
void BM_MultibpfHitTest(benchmark::State& state)
{
    CurvesView view(8, 1);
    std::unique_ptr<MultibpfEditor> e(createMultibpfEditor(
        &view.data, &view.owner, FakeRecords::multibpf(), &view.container, &view.listener));
    e->setSize(width, height);
    e->setViewBounds(-1.0, 1.0);
    e->setViewLayout("superposed");
    auto* record = FakeRecords::multibpf();
    // Locked once around the whole loop, so the figure holds no locking; the plain read below does
    // the same and the two compare.
    record->lock_data(&view.data, &view.owner, 0);
    int found = -1;
    double x = 0.0, y = 0.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            found = e->multibpfGetPointAt(&view.data, -1, 300, -20, nullptr, &x, &y));
    record->unlock_data(&view.data, &view.owner);
    state.counters["index"] = found;
}

// The baseline: a plain loop reading the same values through the record.
void BM_MultibpfPlainRead(benchmark::State& state)
{
    CurvesView view(8, 1);
    auto* record = FakeRecords::multibpf();
    record->lock_data(&view.data, &view.owner, 0);
    for (auto _ : state)
    {
        // The sum uses both coordinates of all 80,000 points and goes to DoNotOptimize, without
        // which the compiler could drop the reads.
        double sum = 0.0;
        const int curves = record->get_bpf_num(&view.data, &view.owner);
        const int n = record->get_size(&view.data, &view.owner);
        for (int c = 0; c < curves; ++c)
            for (int i = 0; i < n; ++i)
            {
                double x = 0.0, y = 0.0;
                record->get_point(&view.data, &view.owner, c, i, &x, &y);
                sum += x + y;
            }
        benchmark::DoNotOptimize(sum);
    }
    record->unlock_data(&view.data, &view.owner);
}
BENCHMARK(BM_MultibpfHitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MultibpfPlainRead)->Unit(benchmark::kMicrosecond);
} // namespace
