/*
 * Measures how the markers editor's cost depends on the length of its track, for full redraws,
 * paints with nothing changed, hit tests and paints during a drag. MarkersView wires fake records
 * to an editor whose view spans 50 index units whatever the count, so time that grows with the
 * count comes from markers out of view. The redraw and cache benchmarks share run(), which
 * compares pixel addresses to see whether the background image is reused. The other two drive the
 * view directly, the drag one after selecting markers and starting a drag.
 */
#include "editors/markers/MarkersEditor.h"
#include "testing/editors/BenchJuce.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeMarkersRecords.h"
#include "testing/editors/RecordingListener.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// A 600x300 index-mode markers view with 50 labelled markers in view and the rest of
// `count` before and after it.
struct MarkersView
{
    MarkersView(int count, const char* shape)
    {
        ensureJuce();
        container.listener = &listener;
        container.layout = DralTypes::layout_juxtaposed;
        for (int i = 0; i < count; ++i)
            data.add(i, (i % 3) * 0.5, i % 5 == 0 ? -0.4 : 0.0, i % 4 == 0 ? 1.0 : -1.0, -1.0,
                     "marker");
        // Centres the view on the middle index: 100 markers give 25 to 75, 10,000 give 4975 to
        // 5025. A count below 50 would make the start negative and leave part of the view empty.
        const double start = count / 2 - 25;
        container.domainMin = start;
        container.domainMax = start + 50.0;
        container.rangeMax = 50.0;
        owner.buffers.push_back(&data);
        editor.reset(
            createMarkersEditor(&data, &owner, FakeMarkersRecords::full(), &container, &listener));
        editor->setSize(600, 300);
        editor->setShape(shape);
    }

    FakeContainer container;
    RecordingListener listener;
    FakeMarkersData data;
    FakeMarkersOwner owner;
    // Declared after the objects whose addresses it is given, so it is destroyed before them.
    std::unique_ptr<MarkersEditor> editor;
    juce::Image target{juce::Image::ARGB, 600, 300, true};
};

void run(benchmark::State& state, const char* shape, bool redraw)
{
    MarkersView view(static_cast<int>(state.range(0)), shape);
    juce::Graphics g(view.target);
    // Painting once here keeps the cost of the first paint out of the timing and precedes reading
    // the background's address.
    view.editor->paint(g);
    const juce::ImagePixelData* first = view.editor->getBackgroundImage().getPixelData();
    int reallocations = 0;
    for (auto _ : state)
    {
        if (redraw)
            view.editor->objectChanged(DralTypes::change_other);
        view.editor->paint(g);
        // The comparison is with the address from before the loop, so one lasting move to a new
        // buffer is counted again in each later iteration.
        if (view.editor->getBackgroundImage().getPixelData() != first)
            ++reallocations;
    }
    state.counters["markers"] = static_cast<double>(state.range(0));
    state.counters["reallocations"] = reallocations;
}

void BM_MarkersRedrawSlight(benchmark::State& state)
{
    run(state, "slight", true);
}
void BM_MarkersRedrawSolid(benchmark::State& state)
{
    run(state, "solid", true);
}
void BM_MarkersPaintFromCacheSlight(benchmark::State& state)
{
    run(state, "slight", false);
}
void BM_MarkersPaintFromCacheSolid(benchmark::State& state)
{
    run(state, "solid", false);
}
// Hit test at the middle of the view: a bisection, so the track's length barely counts.
void BM_MarkersGetIndexAt(benchmark::State& state)
{
    MarkersView view(static_cast<int>(state.range(0)), "solid");
    int pixel = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(view.editor->markersGetIndexAt(&view.data, 100 + pixel));
        // 37 and 400 share no factor, so x visits each pixel from 100 to 499 before repeating, in
        // the order 100, 137, 174 and so on.
        pixel = (pixel + 37) % 400;
    }
    state.counters["markers"] = static_cast<double>(state.range(0));
}

// A paint while 5 selected markers are dragged: the background stays cached.
void BM_MarkersPaintDuringDrag(benchmark::State& state)
{
    MarkersView view(static_cast<int>(state.range(0)), "solid");
    juce::Graphics g(view.target);
    // For 10,000 markers this is 4990, so the selected markers 4990 to 4994 lie inside the view
    // that starts at 4975.
    const int first = static_cast<int>(state.range(0)) / 2 - 10;
    for (int i = first; i < first + 5; ++i)
        view.editor->markerIndexSelect(i);
    view.editor->startDragging(view.editor->editorGetX(first) + 1, 5, 0, 0, false, false);
    view.editor->paint(g);
    int step = 0;
    for (auto _ : state)
    {
        view.editor->dragSelection(0, 0, 5 + step, 0, false, false);
        view.editor->paint(g);
        // The horizontal offset runs from 5 to 24 and starts over, so successive frames differ
        // while the drag stays short.
        step = (step + 1) % 20;
    }
    state.counters["markers"] = static_cast<double>(state.range(0));
    state.counters["dirty"] = view.editor->isBackgroundImageDirty() ? 1.0 : 0.0;
}
} // namespace

BENCHMARK(BM_MarkersGetIndexAt)->Arg(100)->Arg(10000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MarkersPaintDuringDrag)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkersRedrawSlight)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkersRedrawSolid)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkersPaintFromCacheSlight)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkersPaintFromCacheSolid)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
