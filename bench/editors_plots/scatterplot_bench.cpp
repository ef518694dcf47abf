#include "editors/plots/ScatterplotEditor.h"
#include "testing/editors/BenchJuce.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakePlotRecords.h"
#include "testing/editors/RecordingListener.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace
{
// A 600x600 scatter plot of `count` nodes spread over the view.
struct PlotView
{
    enum Kind
    {
        plain,  // one size, shape and colour pair
        linked, // each row r connects to row r + 1 (the last one to itself)
        mapped  // sizes, colours and fill opacity from columns: many node looks
    };

    explicit PlotView(int count, Kind kind = plain)
    {
        ensureJuce();
        container.listener = &listener;
        container.domainMin = 0.0;
        container.domainMax = 600.0;
        container.rangeMax = 600.0;
        data.buffers = {&data};
        if (kind == mapped)
            data.columnNames = {"x", "y", "size", "fill", "edge", "opacity"};
        juce::Random random(7);
        for (int i = 0; i < count; ++i)
        {
            std::vector<double> row{random.nextDouble() * 600.0, random.nextDouble() * 600.0};
            if (kind == mapped)
                row.insert(row.end(), {2.0 + 10.0 * random.nextDouble(), random.nextDouble(),
                                       random.nextDouble(), 0.3 + 0.7 * random.nextDouble()});
            data.addRow(row);
        }
        if (kind == linked)
        {
            data.numLinks = 1;
            for (int i = 0; i < count; ++i)
                data.connections[static_cast<size_t>(i)] = {{std::min(i + 1, count - 1), {}}};
        }
        editor.reset(createScatterplotEditor(&data, nullptr, fakeScatterplotRecord(), &container,
                                             &listener));
        editor->setSize(600, 600);
        editor->setViewBounds(0.0, 600.0);
        if (kind == linked)
            editor->setLinkedViewIndex(0);
        if (kind == mapped)
        {
            // Pixel sizes 2 .. 12 straight from the column, hues and opacity from theirs.
            editor->setParameterColumn("fixedwidth", 2, "");
            editor->setParameterColumn("fixedheight", 2, "");
            editor->setParameterColumn("fillcolor", 3, "");
            editor->setParameterColumn("edgecolor", 4, "");
            editor->setParameterColumn("fillopacity", 5, "");
        }
    }

    FakeContainer container;
    RecordingListener listener;
    FakePlotData data;
    std::unique_ptr<ScatterplotEditor> editor;
};

// A full redraw of the model; per node, so that the figures of several counts show how
// the cost grows.
void redrawModel(benchmark::State& state, PlotView::Kind kind)
{
    PlotView view(static_cast<int>(state.range(0)), kind);
    juce::Image image(juce::Image::ARGB, 600, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        view.editor->paintEditorForeground(g, &view.data);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DrawModel(benchmark::State& state) { redrawModel(state, PlotView::plain); }
BENCHMARK(BM_DrawModel)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// The same ellipses drawn straight from the rows: what the model's drawing is measured
// against.
void BM_DrawReferenceEllipses(benchmark::State& state)
{
    PlotView view(static_cast<int>(state.range(0)));
    juce::Image image(juce::Image::ARGB, 600, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        for (const auto& row : view.data.rows)
        {
            const juce::Rectangle<float> box(static_cast<float>(row[0]) - 2.0f,
                                             static_cast<float>(600.0 - row[1]) - 2.0f, 4.0f, 4.0f);
            g.setColour(juce::Colours::black);
            g.fillEllipse(box);
            g.drawEllipse(box, 1.0f);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawReferenceEllipses)->Arg(100000)->Unit(benchmark::kMillisecond);

// Nodes of many sizes, colours and opacities.
void BM_DrawModelMapped(benchmark::State& state) { redrawModel(state, PlotView::mapped); }
BENCHMARK(BM_DrawModelMapped)->Arg(100000)->Unit(benchmark::kMillisecond);

// Those nodes drawn straight from the model with their own sizes and colours.
void BM_DrawReferenceEllipsesMapped(benchmark::State& state)
{
    PlotView view(static_cast<int>(state.range(0)), PlotView::mapped);
    juce::Image image(juce::Image::ARGB, 600, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        for (const auto* node : view.editor->getOwnModel().nodes)
        {
            const auto size = static_cast<float>(node->width);
            const juce::Rectangle<float> box(static_cast<float>(node->x) - size / 2.0f,
                                             static_cast<float>(600.0 - node->y) - size / 2.0f,
                                             size, size);
            g.setColour(node->fillColour);
            g.fillEllipse(box);
            g.setColour(node->edgeColour);
            g.drawEllipse(box, 1.0f);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawReferenceEllipsesMapped)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NodeHitTest(benchmark::State& state)
{
    PlotView view(static_cast<int>(state.range(0)));
    int x = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(view.editor->scatterplotGetNodeAt(x % 600, 300));
        ++x;
    }
}
BENCHMARK(BM_NodeHitTest)->Arg(100000);

// Every node's path tested: what the box check saves.
void BM_NodeHitTestEveryPath(benchmark::State& state)
{
    PlotView view(static_cast<int>(state.range(0)));
    int x = 0;
    for (auto _ : state)
    {
        const juce::Point<float> point(static_cast<float>(x % 600), 300.0f);
        const ScatterplotEditor::Node* hit = nullptr;
        for (const auto* node : view.editor->getOwnModel().nodes)
        {
            juce::Path path;
            path.addEllipse(static_cast<float>(node->x) - 2.0f,
                            static_cast<float>(600.0 - node->y) - 2.0f, 4.0f, 4.0f);
            if (path.contains(point, 1.0f))
                hit = node;
        }
        benchmark::DoNotOptimize(hit);
        ++x;
    }
}
BENCHMARK(BM_NodeHitTestEveryPath)->Arg(100000)->Unit(benchmark::kMillisecond);

// Connections alone, reported per connection: the cost of one must not grow with their
// number (row lookups stay constant-time).
void BM_DrawConnections(benchmark::State& state)
{
    PlotView view(static_cast<int>(state.range(0)), PlotView::linked);
    const scatterplot::BufferModel& model = view.editor->getOwnModel();
    if (model.connections.size() != state.range(0))
        state.SkipWithError("connections missing");
    juce::Image image(juce::Image::ARGB, 600, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        for (const auto* connection : model.connections)
            view.editor->drawScatterplotPointLine(g, connection, model);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawConnections)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One drawing tick (a point written, appended to the model, the view told): its cost must
// not depend on the number of nodes already there. Each round of ticks starts again from
// `count` rows, so the model keeps its size.
void BM_DrawingTick(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    constexpr int ticksPerRound = 200;
    PlotView view(count);
    view.editor->addToLocation(300, 300, false); // tool interval above 0: the drawing flag is on
    if (!view.editor->isDrawing())
        state.SkipWithError("not drawing");
    for (auto _ : state)
    {
        state.PauseTiming();
        view.data.rows.resize(static_cast<size_t>(count));
        view.data.labels.resize(static_cast<size_t>(count));
        view.data.connections.resize(static_cast<size_t>(count));
        view.editor->objectChanged(DralTypes::change_type(5));
        view.listener.log.clear();
        state.ResumeTiming();
        for (int k = 0; k < ticksPerRound; ++k)
        {
            view.editor->dragWithCommand(100 + k, 300, 0, 0); // the timer runs: no restart
            view.editor->drawingTimerCallback();
        }
    }
    state.SetItemsProcessed(state.iterations() * ticksPerRound);
}
BENCHMARK(BM_DrawingTick)->Arg(1000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMicrosecond);

// An ordinary paint composes the cached images; the reference draws those two images.
void BM_PaintFromCache(benchmark::State& state)
{
    PlotView view(static_cast<int>(state.range(0)));
    juce::Image frame(juce::Image::ARGB, 600, 600, true);
    {
        juce::Graphics g(frame);
        view.editor->paint(g);
    }
    const void* pixels = view.editor->getBackgroundImage().getPixelData();
    for (auto _ : state)
    {
        juce::Graphics g(frame);
        view.editor->paint(g);
    }
    if (view.editor->getBackgroundImage().getPixelData() != pixels)
        state.SkipWithError("the background image was reallocated");
}
BENCHMARK(BM_PaintFromCache)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PaintTwoImagesReference(benchmark::State& state)
{
    PlotView view(static_cast<int>(state.range(0)));
    juce::Image frame(juce::Image::ARGB, 600, 600, true);
    {
        juce::Graphics g(frame);
        view.editor->paint(g);
    }
    const juce::Image opacity = view.editor->getOpacityImage();
    const juce::Image background = view.editor->getBackgroundImage();
    for (auto _ : state)
    {
        juce::Graphics g(frame);
        g.drawImageAt(opacity, 0, 0);
        g.drawImageAt(background, 0, 0);
    }
}
BENCHMARK(BM_PaintTwoImagesReference)->Arg(100000)->Unit(benchmark::kMicrosecond);
} // namespace
