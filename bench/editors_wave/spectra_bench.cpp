#include "editors/wave/SonogramEditor.h"
#include "editors/wave/TracesEditor.h"
#include "testing/editors/BenchJuce.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeSpectra.h"
#include "testing/editors/RecordingListener.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace
{
float pseudoRandom(unsigned& s)
{
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
}

// The box's history view: 36 bands x 1024 frames in a vertical 600 x 300 view (3.4 frames
// per pixel), rainbow.
struct History
{
    FakeContainer container;
    RecordingListener listener;
    FakeSpectra data;
    std::unique_ptr<SonogramEditor> editor;
    juce::Image image{juce::Image::ARGB, 600, 300, true};
    unsigned seed = 1;

    History()
    {
        ensureJuce();
        data.rows = 1;
        data.columns = 36;
        data.fill(1024, [this](int, int, int) { return static_cast<double>(pseudoRandom(seed)); });
        container.vertical = true;
        container.layout = DralTypes::layout_juxtaposed;
        container.domainMax = container.rangeMax = 1024.0;
        editor = std::make_unique<SonogramEditor>(&data, nullptr, FakeSpectraRecords::sono(),
                                                  &container, &listener);
        container.views.add(editor.get());
        editor->setSize(600, 300);
        editor->setViewAutoBounds(DralTypes::autobounds_minmax);
    }
    void paintData()
    {
        juce::Graphics g(image);
        data.lockDepth++;
        editor->paintEditorForeground(g, &data);
        data.lockDepth--;
    }
    // A new spectrum at the head, the oldest dropped.
    void insertAtHead()
    {
        std::memmove(data.values.data() + 36, data.values.data(),
                     (data.values.size() - 36) * sizeof(float));
        for (int b = 0; b < 36; ++b)
            data.values[static_cast<size_t>(b)] = pseudoRandom(seed);
    }
};

// Every frame coloured anew: bin by bin (0), or into cached lines (1; a new depth each time
// makes every line stale).
void BM_SonogramFullRedraw(benchmark::State& state)
{
    History h;
    const bool cached = state.range(0) != 0;
    h.editor->setRowCacheEnabled(cached);
    bool flip = false;
    for (auto _ : state)
    {
        if (cached)
            h.editor->setDepth({0.0, (flip = !flip) ? 1.0 : 1.01});
        h.paintData();
    }
}
BENCHMARK(BM_SonogramFullRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A new spectrum drawn into a picture of the sonogram alone (the cached lines laid on a
// canvas that is then drawn).
void BM_SonogramInsertAtHead(benchmark::State& state)
{
    History h;
    h.paintData();
    for (auto _ : state)
    {
        h.insertAtHead();
        h.editor->objectChanged(DralTypes::change_other);
        h.paintData();
    }
}
BENCHMARK(BM_SonogramInsertAtHead)->Unit(benchmark::kMicrosecond);

// What the box does for each new spectrum: the change, then the paint of the component,
// whose background picture takes the lines directly. 0: bin by bin; 1: cached lines; 2: no
// new spectrum, the cached pictures only (the part of a paint that no drawing avoids).
void BM_SonogramPaint(benchmark::State& state)
{
    History h;
    h.editor->setRowCacheEnabled(state.range(0) != 0);
    juce::Graphics first(h.image);
    h.editor->paint(first);
    for (auto _ : state)
    {
        if (state.range(0) != 2)
        {
            h.insertAtHead();
            h.editor->objectChanged(DralTypes::change_other);
        }
        juce::Graphics g(h.image);
        h.editor->paint(g);
    }
}
BENCHMARK(BM_SonogramPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// 1e5 frames of 32 traces (value, colour, thickness) in a 1000 pixel view at about two
// frames per pixel: state.range(0) is the frames shown, per mille of the view width.
void BM_TracesDense(benchmark::State& state)
{
    ensureJuce();
    FakeContainer container;
    RecordingListener listener;
    FakeSpectra data;
    unsigned seed = 7;
    data.rows = 32;
    data.columns = 3;
    data.columnNames = {"value", "color", "thickness"};
    data.fill(100000, [&seed](int, int r, int c)
              {
                  const double noise = static_cast<double>(pseudoRandom(seed));
                  return c == 0 ? r + noise : (c == 1 ? noise : 0.2);
              });
    container.layout = DralTypes::layout_juxtaposed;
    container.domainMax = container.rangeMax = 100000.0;
    const double shown = static_cast<double>(state.range(0));
    container.zoom = 100000.0 / shown;
    container.domainMax = shown;
    TracesEditor editor(&data, nullptr, FakeSpectraRecords::traces(), &container, &listener);
    editor.setSize(1000, 300);
    editor.setViewBounds(-1.0, 33.0);
    juce::Image image(juce::Image::ARGB, 1000, 300, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        data.lockDepth++;
        editor.paintEditorForeground(g, &data);
        data.lockDepth--;
    }
}
BENCHMARK(BM_TracesDense)->Arg(1990)->Arg(2000)->Unit(benchmark::kMillisecond);
} // namespace
