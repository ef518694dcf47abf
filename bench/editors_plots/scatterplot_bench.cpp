#include "editors/plots/ScatterplotEditor.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakePlotRecords.h"
#include "testing/editors/RecordingListener.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void ensureJuce()
{
    // Kept for the whole run: the benchmarks run on this thread, the message thread.
    static juce::ScopedJuceInitialiser_GUI juce;
}

// A 600x600 scatter plot of `count` nodes spread over the view.
struct PlotView
{
    explicit PlotView(int count)
    {
        ensureJuce();
        container.listener = &listener;
        container.domainMin = 0.0;
        container.domainMax = 600.0;
        container.rangeMax = 600.0;
        data.buffers = {&data};
        juce::Random random(7);
        for (int i = 0; i < count; ++i)
            data.addRow({random.nextDouble() * 600.0, random.nextDouble() * 600.0});
        editor.reset(createScatterplotEditor(&data, nullptr, fakeScatterplotRecord(), &container,
                                             &listener));
        editor->setSize(600, 600);
        editor->setViewBounds(0.0, 600.0);
    }

    FakeContainer container;
    RecordingListener listener;
    FakePlotData data;
    std::unique_ptr<ScatterplotEditor> editor;
};

void BM_DrawModel(benchmark::State& state)
{
    PlotView view(static_cast<int>(state.range(0)));
    juce::Image image(juce::Image::ARGB, 600, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        view.editor->paintEditorForeground(g, &view.data);
    }
}
BENCHMARK(BM_DrawModel)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same ellipses drawn straight from the rows: the floor for drawing the model.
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
}
BENCHMARK(BM_DrawReferenceEllipses)->Arg(100000)->Unit(benchmark::kMillisecond);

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
} // namespace
