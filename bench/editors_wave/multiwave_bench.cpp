/*
 * Times how long MultiwaveEditor takes to build its zoom cache and to draw from it, with
 * WaveEditor measured on the same kind of samples as the reference, and reports what the cache
 * holds in memory. planar() makes the samples, a record of function pointers tells an editor how
 * to reach them, and Host joins samples, record, fake container and editor into one view that
 * render() draws into an image. Each benchmark creates its samples before its Host, because the
 * editor is given their address and the Host has to be destroyed first.
 */
#include "editors/wave/MultiwaveEditor.h"
#include "editors/wave/WaveEditor.h"
#include "testing/editors/BenchJuce.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/RecordingListener.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Waves over float blocks handed out by pointer: planar (each wave its own block, or every
// wave the same block when shared) or interleaved (frame by frame, stride W).
struct MultiSamples
{
    std::vector<float> values;
    int waves = 1;
    // Samples per wave, not the length of values: 16 waves of 1,000,000 samples in their own
    // blocks make 16,000,000 floats.
    int n = 0;
    bool interleaved = false;
    bool shared = false;
};

// The cast is unchecked, so a record from this file may only be paired with an object that is a
// MultiSamples.
MultiSamples* M(void* o)
{
    return static_cast<MultiSamples*>(o);
}

// The record is built once, on the first call, and stays valid until the program ends, so editors
// may keep the pointer. Its lambdas capture nothing, which is what lets them convert to plain
// function pointers. Entries not assigned here stay zero from the w{} initialisation.
_dralGuiInterfaceMultiwave* multiRecord()
{
    static _dralGuiInterfaceMultiwave r = []
    {
        _dralGuiInterfaceMultiwave w{};
        w.name = "multiwave";
        w.second_name = "multiwave";
        // Locking does nothing, since the samples stay unchanged while an editor reads them.
        w.lock_data = [](void*, void*, int) {};
        w.unlock_data = [](void*, void*) {};
        w.get_waves_num = [](void* o, void*) { return M(o)->waves; };
        w.get_size = [](void* o, void*) { return M(o)->n; };
        // Hands out a pointer into values itself, with no copy, so it holds only as long as the
        // vector is not resized. The reader finds sample i of the wave at data[i * stride].
        w.get_ptr = [](void* o, void*, int wave, float** data, int* frames, int* stride)
        {
            MultiSamples* s = M(o);
            *frames = s->n;
            // Interleaved, wave 2 of 4 starts at value 2 with stride 4 and so reads values 2, 6,
            // 10. Planar, wave 3 of waves with 1,000,000 samples starts at value 3,000,000 with
            // stride 1. Shared, the start is 0 for each wave. The offset is computed as ptrdiff_t
            // because wave * n may pass the range of int.
            if (s->interleaved)
            {
                *data = s->values.data() + wave;
                *stride = s->waves;
            }
            else
            {
                *data = s->values.data() +
                        (s->shared ? 0 : static_cast<std::ptrdiff_t>(wave) * s->n);
                *stride = 1;
            }
        };
        // get_ptr allocates nothing, so there is nothing to give back.
        w.release_ptr = [](void*, void*) {};
        return w;
    }();
    return &r;
}

_dralGuiInterfaceWave* singleRecord()
{
    static _dralGuiInterfaceWave r = []
    {
        _dralGuiInterfaceWave w{};
        w.name = "wave";
        w.second_name = "wave";
        w.lock_data = [](void*, void*, int) {};
        w.unlock_data = [](void*, void*) {};
        w.get_size = [](void* o, void*) { return M(o)->n; };
        // Ignores the wave index and reads the first block with stride 1, which fits the one-wave
        // data that the WaveEditor benchmarks here pass in.
        w.get_ptr = [](void* o, void*, int, float** data, int* frames, int* stride)
        {
            *data = M(o)->values.data();
            *frames = M(o)->n;
            *stride = 1;
        };
        w.release_ptr = [](void*, void*) {};
        return w;
    }();
    return &r;
}

// Writes n samples of three sine periods plus noise, starting at index from; the vector must
// already be large enough. The same seed gives the same samples, so runs can be compared.
void fill(std::vector<float>& v, size_t from, int n, unsigned seed)
{
    unsigned s = seed;
    for (int i = 0; i < n; ++i)
    {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on.
        s = s * 1664525u + 1013904223u;
        // The shift keeps the upper 24 bits, and dividing by 2^24 gives a value from 0 up to but
        // not including 1, so noise lies between -0.5 and 0.5. With the factors below, no sample
        // goes beyond 0.6 + 0.15 = 0.75 in size.
        const double noise = static_cast<double>(s >> 8) / 16777216.0 - 0.5;
        v[from + static_cast<size_t>(i)] =
            static_cast<float>(0.6 * std::sin(6.283185307179586 * 3.0 * i / n) + 0.3 * noise);
    }
}

MultiSamples planar(int waves, int n, bool shared)
{
    MultiSamples m;
    m.waves = waves;
    m.n = n;
    m.shared = shared;
    // Sharing one block keeps large cases in memory: 64 waves of 10,000,000 floats would take 2.56
    // GB, one block takes 40 MB. The editor still sees 64 waves through get_waves_num.
    const int blocks = shared ? 1 : waves;
    m.values.resize(static_cast<size_t>(blocks) * static_cast<size_t>(n));
    // Each block has its own seed, so the waves share the sine but differ in their noise.
    for (int b = 0; b < blocks; ++b)
        fill(m.values, static_cast<size_t>(b) * static_cast<size_t>(n), n, 17u + static_cast<unsigned>(b));
    return m;
}

// Owns everything one editor needs to draw without a window. The editor is declared after the
// container and listener whose addresses it receives, so it is destroyed before them. Those
// addresses also mean that a Host must not move once it is built.
template <typename Editor> struct Host
{
    FakeContainer container;
    RecordingListener listener;
    std::unique_ptr<Editor> editor;
    juce::Image image;

    template <typename Record>
    Host(MultiSamples& data, Record* record, int n, int width, int height)
    {
        ensureJuce();
        container.listener = &listener;
        container.domainMin = 0.0;
        // The visible domain equals the full range, so the whole track lies in the view: 1,000,000
        // samples over 600 px are about 1,667 samples per pixel.
        container.domainMax = n;
        container.rangeMax = n;
        editor = std::make_unique<Editor>(&data, nullptr, record, &container, &listener);
        container.views.add(editor.get());
        container.viewVisible.add(true);
        editor->setStep(1.0);
        editor->setSize(width, height);
        image = juce::Image(juce::Image::ARGB, width, height, true);
    }
    void render(void* data)
    {
        // Clearing first gives each pass the same white ground; the clear is part of the measured
        // time.
        image.clear(image.getBounds(), juce::Colours::white);
        juce::Graphics g(image);
        editor->paintEditorForeground(g, data);
    }
};

// ---------------------------------------------------------------- cache build

// W waves of n samples, view 600 px: items are (wave, sample) pairs. Compare per item with
// BM_CacheBuild/1000000 of the single-wave editor.
void BM_MultiwaveCacheBuild(benchmark::State& state)
{
    const int W = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    MultiSamples data = planar(W, n, false);
    data.interleaved = false;
    Host<MultiwaveEditor> host(data, multiRecord(), n, 600, 300);
    for (auto _ : state)
        host.editor->initZoomCache(false, false);
    // Read after the loop, so the counters describe the last build and cost no measured time.
    const auto& cache = host.editor->getZoomCache();
    state.counters["levels"] = cache.levelCount();
    state.counters["f"] = cache.plan.factor;
    state.counters["MB"] = static_cast<double>(cache.memoryBytes()) / 1048576.0;
    // The product is formed in 64 bits: at 16,000,000 items per iteration an int would overflow at
    // the 135th.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(W) * n);
}
BENCHMARK(BM_MultiwaveCacheBuild)->Args({16, 1000000})->Unit(benchmark::kMillisecond);

// The single-wave build over one of those waves, per sample.
void BM_SingleWaveCacheBuildOfOneWave(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MultiSamples data = planar(1, n, false);
    Host<WaveEditor> host(data, singleRecord(), n, 600, 300);
    for (auto _ : state)
        host.editor->initZoomCache(false);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SingleWaveCacheBuildOfOneWave)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Cache memory at W waves of n samples, 600 px; then after a 1200 px view and back to 600.
void BM_MultiwaveCacheMemory(benchmark::State& state)
{
    const int W = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    MultiSamples data = planar(W, n, true);
    Host<MultiwaveEditor> host(data, multiRecord(), n, 600, 300);
    host.editor->initZoomCache(false, false);
    // Taken before the loop widens the view, so that the two memory counters show whether the
    // cache keeps what the wider view needed.
    const double atStart = static_cast<double>(host.editor->getZoomCache().memoryBytes());
    for (auto _ : state)
    {
        host.editor->setSize(1200, 300);
        host.editor->initZoomCache(false, false);
        host.editor->setSize(600, 300);
        host.editor->initZoomCache(false, false);
    }
    state.counters["MB_600px"] = atStart / 1048576.0;
    state.counters["MB_after_1200_then_600"] =
        static_cast<double>(host.editor->getZoomCache().memoryBytes()) / 1048576.0;
    state.counters["levels"] = host.editor->getZoomCache().levelCount();
}
// One iteration is enough, since the result is the memory counters and not the time.
BENCHMARK(BM_MultiwaveCacheMemory)->Args({64, 10000000})->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- re-render from a valid cache

// 16 juxtaposed lines lanes in 600 x 300 (every wave the same block, so 1e7 samples fit).
void BM_MultiwaveLinesRender(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MultiSamples data = planar(16, n, true);
    Host<MultiwaveEditor> host(data, multiRecord(), n, 600, 300);
    host.editor->initZoomCache(true, false);
    // One render before the loop, so that whatever the first drawing has to allocate exists before
    // the references below are taken.
    host.render(&data);
    const void* cells = host.editor->getZoomCache().store.cells(0);
    // A copied juce::Image shares its pixels, and == compares that shared storage, not the
    // colours. Holding the copies keeps the old pixels alive, so a replaced image cannot compare
    // equal by chance.
    const juce::Image lane = host.editor->getLaneImage();
    const juce::Image image = host.image;
    for (auto _ : state)
        host.render(&data);
    if (host.editor->getZoomCache().store.cells(0) != cells ||
        !(host.editor->getLaneImage() == lane) || !(host.image == image))
        state.SkipWithError("cache or image reallocated at a fixed size");
    state.counters["levels"] = host.editor->getZoomCache().levelCount();
}
BENCHMARK(BM_MultiwaveLinesRender)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The yardstick: 16 wave editors of one lane's size (600 x 18), each over the same block.
void BM_SixteenWaveEditorsRender(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MultiSamples data = planar(1, n, true);
    // Held by pointer because each editor knows the address of its Host's container and listener;
    // a growing vector would otherwise move them.
    std::vector<std::unique_ptr<Host<WaveEditor>>> hosts;
    for (int i = 0; i < 16; ++i)
    {
        // 300 / 16 is integer division and gives 18, so the sixteen views cover 288 of the 300
        // rows.
        hosts.push_back(std::make_unique<Host<WaveEditor>>(data, singleRecord(), n, 600, 300 / 16));
        hosts.back()->editor->initZoomCache(true);
    }
    // One iteration draws all sixteen views, which makes it comparable with one render of the
    // sixteen-lane editor.
    for (auto _ : state)
        for (auto& h : hosts)
            h->render(&data);
}
BENCHMARK(BM_SixteenWaveEditorsRender)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The other shapes, juxtaposed, 16 waves of 1e6 samples.
void BM_MultiwaveShapeRender(benchmark::State& state)
{
    static const char* const shapes[] = {"lines", "points", "peaks", "zeropeaks", "envelope"};
    const int n = 1000000;
    MultiSamples data = planar(16, n, true);
    Host<MultiwaveEditor> host(data, multiRecord(), n, 600, 300);
    host.editor->setShape(shapes[state.range(0)]);
    // Runs after setShape and outside the loop, so that the loop holds drawing alone.
    host.editor->initZoomCache(true, false);
    for (auto _ : state)
        host.render(&data);
    state.SetLabel(shapes[state.range(0)]);
}
// DenseRange includes both ends, so 0 to 4 covers the five entries of shapes; a new shape needs a
// larger upper end.
BENCHMARK(BM_MultiwaveShapeRender)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
} // namespace
