/*
 * Times an editor container with stub views: a full redraw after a data change, a render with
 * nothing changed, a zoom step, and a mouse move beside the bare hit test. Panel builds the
 * component tree, paints it once and keeps one image to paint into, so that each benchmark starts
 * from a tree already drawn. The stub views and the listener log their calls, and loops that cause
 * many calls empty those logs as they go.
 */
#include "editors/framework/container/EditorContainer.h"
#include "testing/editors/BenchJuce.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/StubEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// A 600x300 panel holding one container with juxtaposed stub views, painted as the box
// paints it: the whole tree into one image kept across frames.
struct Panel
{
    // The order matters: the panel has its size before the container takes its bounds from it, and
    // the container exists before the views, which are given a pointer to it.
    explicit Panel(int views)
    {
        ensureJuce();
        panel.setSize(600, 300);
        container = std::make_unique<EditorContainer>(&listener);
        panel.addAndMakeVisible(*container);
        container->setBounds(panel.getLocalBounds());
        container->setRangeRulerVisible(true);
        container->setDomainRulerVisible(true);
        container->setLayout(DralTypes::layout_juxtaposed, {});
        juce::Array<DralEditor*> list;
        for (int i = 0; i < views; ++i)
        {
            auto* view = new StubWaveEditor(&data, &owner, FakeRecords::head("bpf"), &listener,
                                            container.get());
            // The views all show the one `data`, so its address is the key under which each holds
            // its extent.
            view->extents[&data] = StubEditor::Extent{1000.0, 0.0, 0.0, 1.0};
            list.add(view);
        }
        container->createMultiEditor(list);
        render();
    }

    // addAndMakeVisible does not pass ownership to the panel. The container goes here, while the
    // panel, the listener and the data its views point to still stand.
    ~Panel() { container.reset(); }

    void render()
    {
        juce::Graphics g(frame);
        // Paints the panel and its children straight into the image, so no window is needed.
        panel.paintEntireComponent(g, false);
    }

    // The doubles record every call; keep their logs from growing across iterations.
    void forgetCalls()
    {
        // clearQuick keeps the allocated storage, so the logs do not have to allocate again in the
        // next iteration. The cast below holds because the constructor adds nothing but stub
        // views.
        listener.log.clearQuick();
        for (DralEditor* view : container->getEditors())
            static_cast<StubEditor*>(view)->calls.clearQuick();
    }

    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    juce::Component panel;
    std::unique_ptr<EditorContainer> container;
    juce::Image frame{juce::Image::ARGB, 600, 300, true};
};

void BM_RenderAfterDataChange(benchmark::State& state)
{
    Panel p(static_cast<int>(state.range(0)));
    int shown = 0;
    // The panel is on no desktop, so isShowing is false here and the height decides: a view counts
    // once the layout has given it some.
    for (DralEditor* view : p.container->getEditors())
        shown += view->isShowing() || view->getHeight() > 0 ? 1 : 0;
    state.counters["views_laid_out"] = shown;
    for (auto _ : state)
    {
        p.container->objectChanged(-1, DralTypes::change_other);
        p.container->containerRefresh(-1, true, true); // every view and ruler image redrawn
        p.render();
        p.forgetCalls();
    }
}
BENCHMARK(BM_RenderAfterDataChange)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_RenderFromCache(benchmark::State& state)
{
    Panel p(static_cast<int>(state.range(0)));
    for (auto _ : state)
        p.render();
}
BENCHMARK(BM_RenderFromCache)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_ZoomStepAndRender(benchmark::State& state)
{
    Panel p(static_cast<int>(state.range(0)));
    int step = 1;
    for (auto _ : state)
    {
        p.container->incrementXZoom(step);
        // Steps in and out in turn, so the zoom does not run to a limit where a step would change
        // nothing.
        step = -step;
        p.render();
        p.forgetCalls();
    }
}
BENCHMARK(BM_ZoomStepAndRender)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_RoutedMouseMove(benchmark::State& state)
{
    Panel p(4);
    p.container->setTool(DralTypes::tool_region);
    const juce::ModifierKeys none;
    int x = 100;
    for (auto _ : state)
    {
        // Across the bands of the views, so that views are entered and left.
        benchmark::DoNotOptimize(p.container->setMouseMove(x, (x * 7) % 280, none));
        // x runs 100, 103 .. 592 and starts over, while y moves 21 pixels a step and wraps at 280:
        // 140, 161 and so on. Both stay within the 600 x 300 panel.
        x = x < 590 ? x + 3 : 100;
        p.forgetCalls();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoutedMouseMove);

// The reference for the routed move: the hit test alone, over the same points.
void BM_HitTestAlone(benchmark::State& state)
{
    Panel p(4);
    int x = 100;
    for (auto _ : state)
    {
        // The start, step and wrap of x match BM_RoutedMouseMove; a change to one must be made in
        // both, or their difference no longer gives the cost of routing.
        benchmark::DoNotOptimize(p.container->getComponentAt(x, (x * 7) % 280));
        x = x < 590 ? x + 3 : 100;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTestAlone);
} // namespace
