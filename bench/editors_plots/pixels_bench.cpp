/*
 * Times redraws and value drags of the pixels editor on a matrix of random values, with the
 * container's vertical flag off and on. PixelsView owns the data, the editor and the image painted
 * into, and paints once on construction so that timing starts after the first paint. The redraw
 * benchmarks report a change to the editor before each paint. The drag benchmark starts a drag,
 * moves and paints in each step, and ends the drag after the loop.
 */
#include "editors/plots/PixelsEditor.h"
#include "testing/editors/BenchJuce.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakePixelsRecord.h"
#include "testing/editors/RecordingListener.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
constexpr int rows = 1024;

// A 600x300 pixels view of a 1,024-row matrix, the whole matrix in view.
struct PixelsView
{
    PixelsView(int columns, bool vertical)
    {
        ensureJuce();
        container.listener = &listener;
        container.vertical = vertical;
        container.domainMin = 0.0;
        container.domainMax = columns;
        container.rangeMax = columns;
        data.resize(rows, columns);
        // The fixed seed gives the same matrix each time for a given size, so runs can be
        // compared.
        juce::Random random(11);
        for (float& v : data.values)
            v = random.nextFloat();
        // The loop writes the values directly, so the bounds are set by hand; nextFloat returns
        // values from 0 up to but not including 1.
        data.minValue = 0.0;
        data.maxValue = 1.0;
        editor.reset(createPixelsEditor(&data, nullptr, fakePixelsRecord(), &container, &listener));
        editor->setSize(600, 300);
        juce::Graphics g(target);
        editor->paint(g);
    }

    // One background redraw and the compose of the view.
    void redraw()
    {
        // Without this call the paint would have no change to react to and would not measure a
        // redraw.
        editor->objectChanged(DralTypes::change_type(5));
        juce::Graphics g(target);
        editor->paint(g);
    }

    FakeContainer container;
    RecordingListener listener;
    FakePixelsData data;
    // The editor is given pointers to the members above, so it is declared after them and
    // destroyed first.
    std::unique_ptr<PixelsEditor> editor;
    juce::Image target{juce::Image::ARGB, 600, 300, true};
};

void BM_PixelsRedraw(benchmark::State& state)
{
    PixelsView view(static_cast<int>(state.range(0)), state.range(1) != 0);
    const juce::ImagePixelData* first = view.editor->getBackgroundImage().getPixelData();
    int reallocations = 0;
    for (auto _ : state)
    {
        view.redraw();
        // Counts iterations whose buffer differs from the one before the loop, not separate moves:
        // one lasting change in the third of ten iterations gives 8.
        if (view.editor->getBackgroundImage().getPixelData() != first)
            ++reallocations;
    }
    state.counters["columns"] = static_cast<double>(state.range(0));
    state.counters["reallocations"] = reallocations;
}
BENCHMARK(BM_PixelsRedraw)
    ->ArgNames({"columns", "vertical"})
    ->ArgsProduct({{1024, 4096, 16384}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// 16,384 against 1,024 columns in one run, redraws interleaved: the goal is a ratio of at
// most 1.5 (the work follows the pixels, not the columns).
void BM_PixelsRedrawWideOverNarrow(benchmark::State& state)
{
    const bool vertical = state.range(0) != 0;
    PixelsView narrow(1024, vertical);
    PixelsView wide(16384, vertical);
    using clock = std::chrono::steady_clock;
    // The braces start both sums at zero; a plain local duration would be uninitialised.
    clock::duration narrowTime{}, wideTime{};
    for (auto _ : state)
    {
        auto t0 = clock::now();
        narrow.redraw();
        // One reading ends the narrow time and starts the wide one, so the two intervals meet
        // without a gap.
        auto t1 = clock::now();
        wide.redraw();
        auto t2 = clock::now();
        narrowTime += t1 - t0;
        wideTime += t2 - t1;
    }
    // Divides total times: 40 ms narrow and 50 ms wide give 1.25. The benchmark's own time covers
    // both redraws together.
    state.counters["ratio"] = std::chrono::duration<double>(wideTime).count() /
                              std::chrono::duration<double>(narrowTime).count();
}
BENCHMARK(BM_PixelsRedrawWideOverNarrow)
    ->ArgName("vertical")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// One drag step: the value changes through the record, then the view is composed with
// the overlay over the cached matrix.
void BM_PixelsDragStep(benchmark::State& state)
{
    const bool vertical = state.range(0) != 0;
    PixelsView view(1024, vertical);
    view.editor->setDepth({0.0, 1000.0});
    view.editor->startDragging(300, 150, 0, 0, false, false);
    // Read after startDragging, so only buffer changes during the steps are counted.
    const juce::ImagePixelData* first = view.editor->getBackgroundImage().getPixelData();
    int reallocations = 0;
    int step = 0;
    for (auto _ : state)
    {
        // The deltas alternate between -1 and 1, so each step differs from the last and a long run
        // does not wander off.
        const int d = (step++ % 2 == 0) ? -1 : 1;
        view.editor->dragSelection(300, 150, d, d, false, false);
        juce::Graphics g(view.target);
        view.editor->paint(g);
        if (view.editor->getBackgroundImage().getPixelData() != first)
            ++reallocations;
    }
    view.editor->endMovingSelection();
    state.counters["reallocations"] = reallocations;
}
BENCHMARK(BM_PixelsDragStep)->ArgName("vertical")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
