/*
 * Times WaveEditor on one track: building the zoom cache, drawing from a finished cache in each
 * shape, and handling a change followed by a full paint. View sets up samples, record, fake
 * container and editor, and has the cache built before a benchmark begins its loop. Two loops that
 * use no editor give reference times, one for reading the samples and one for drawing lines. Some
 * benchmarks also fail their run when the cache or an image was replaced although the size stayed
 * the same.
 */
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
// A record over a float array that hands out its pointer (the test fake copies per get_ptr).
struct Samples
{
    std::vector<float> values;
};

// The cast is unchecked: floatRecord() may only be paired with an object that is a Samples.
Samples* S(void* o)
{
    return static_cast<Samples*>(o);
}

// Built once and kept until the program ends. The size and pointer are read from the vector at
// each call, so samples appended later are seen without a new record.
_dralGuiInterfaceWave* floatRecord()
{
    static _dralGuiInterfaceWave r = []
    {
        _dralGuiInterfaceWave w{};
        w.name = "wave";
        w.second_name = "wave";
        w.lock_data = [](void*, void*, int) {};
        w.unlock_data = [](void*, void*) {};
        w.get_size = [](void* o, void*) { return static_cast<int>(S(o)->values.size()); };
        // Points straight into the vector, so the pointer is valid only until the vector
        // reallocates.
        w.get_ptr = [](void* o, void*, int, float** data, int* frames, int* stride)
        {
            *data = S(o)->values.data();
            *frames = static_cast<int>(S(o)->values.size());
            *stride = 1;
        };
        w.release_ptr = [](void*, void*) {};
        w.get_min_max_values =
            [](void* o, void*, int, int first, int count, double* min, double* max)
        {
            const auto& v = S(o)->values;
            const int n = static_cast<int>(v.size());
            // A count of zero or less means up to the last sample, and a longer count is cut
            // there: with 1,000 samples, first 900 and count 200 the scan ends at 1,000.
            const int end = count <= 0 ? n : std::min(n, first + count);
            // Both results start from a real sample, so that a range lying wholly above or below
            // zero is not stretched to include it. An empty vector gives 0 and 0; otherwise first
            // must be a valid index.
            float lo = v.empty() ? 0.0f : v[static_cast<size_t>(first)], hi = lo;
            for (int i = first; i < end; ++i)
            {
                lo = std::min(lo, v[static_cast<size_t>(i)]);
                hi = std::max(hi, v[static_cast<size_t>(i)]);
            }
            *min = lo;
            *max = hi;
        };
        return w;
    }();
    return &r;
}

// The seed is fixed, so the same n gives the same samples on each run. Sine and noise together
// stay within -0.75 to 0.75.
std::vector<float> signal(int n)
{
    std::vector<float> v(static_cast<size_t>(n));
    unsigned s = 12345u;
    for (int i = 0; i < n; ++i)
    {
        s = s * 1664525u + 1013904223u;
        const double noise = static_cast<double>(s >> 8) / 16777216.0 - 0.5;
        // Three periods over the track: the same picture at every length.
        v[static_cast<size_t>(i)] =
            static_cast<float>(0.6 * std::sin(6.283185307179586 * 3.0 * i / n) + 0.3 * noise);
    }
    return v;
}

// A 600 x 300 wave view showing the whole track.
struct View
{
    explicit View(int n, int width = 600, int height = 300)
    {
        ensureJuce();
        // The samples are in place before the editor is created, since it receives their address
        // and the record reads the length from them.
        data.values = signal(n);
        container.listener = &listener;
        container.domainMin = 0.0;
        container.domainMax = n;
        container.rangeMax = n;
        editor = std::make_unique<WaveEditor>(&data, nullptr, floatRecord(), &container, &listener);
        container.views.add(editor.get());
        container.viewVisible.add(true);
        editor->setStep(1.0);
        // The size is set before the cache is built, so that the build sees the final width.
        editor->setSize(width, height);
        editor->initZoomCache(true);
        image = juce::Image(juce::Image::ARGB, width, height, true);
    }

    // Draws the foreground alone onto a freshly cleared image, without the rest of what paint()
    // does.
    void renderWave()
    {
        image.clear(image.getBounds(), juce::Colours::white);
        juce::Graphics g(image);
        editor->paintEditorForeground(g, &data);
    }

    // The editor is declared after the data, container and listener it points to, so it is
    // destroyed before them. Those pointers also tie a View to its address: it must not be moved.
    Samples data;
    FakeContainer container;
    RecordingListener listener;
    std::unique_ptr<WaveEditor> editor;
    juce::Image image;
};

// Call it after the timed loop: it reports the plan as the cache stands at that moment, next to
// the times it explains.
void reportCache(benchmark::State& state, WaveEditor& editor)
{
    const auto& plan = editor.getZoomCache().plan;
    state.counters["levels"] = plan.levelCount;
    state.counters["f"] = plan.factor;
    state.counters["K0"] = plan.K[0];
    state.counters["finestK"] = plan.finest;
}

// ---------------------------------------------------------------- cache build

void BM_CacheBuild(benchmark::State& state)
{
    View view(static_cast<int>(state.range(0)));
    // The constructor of View has already built the cache once, so the loop times rebuilding it at
    // an unchanged size.
    for (auto _ : state)
        view.editor->initZoomCache(false);
    reportCache(state, *view.editor);
    // Counted in samples, so the rate can be set directly against BM_PlainMinMaxSquaresPass at the
    // same length.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CacheBuild)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The floor for a build: one pass of min, max and sum of squares over the same floats.
void BM_PlainMinMaxSquaresPass(benchmark::State& state)
{
    const std::vector<float> v = signal(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        float lo = v[0], hi = v[0];
        // The sum is a double because the track is long: 10,000,000 samples with a mean square
        // near 0.19 add up to about 1.9 million, where neighbouring floats are 0.125 apart and
        // each new term would be badly rounded.
        double sum = 0.0;
        for (float x : v)
        {
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
            sum += static_cast<double>(x) * static_cast<double>(x);
        }
        // Without these the results would be unused and the compiler could drop the whole pass.
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainMinMaxSquaresPass)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- re-render from a valid cache

// The yardstick: 600 one-pixel drawLine segments on the same image.
void BM_Reference600DrawLines(benchmark::State& state)
{
    ensureJuce();
    juce::Image image(juce::Image::ARGB, 600, 300, true);
    // 600 segments need 601 points, since the last one ends at v[600]. Samples within 0.75 of zero
    // map to heights between 0 and 300, so the lines stay inside the image.
    const std::vector<float> v = signal(601);
    for (auto _ : state)
    {
        // renderWave() clears its image too, so both times include the same clear.
        image.clear(image.getBounds(), juce::Colours::white);
        juce::Graphics g(image);
        g.setColour(juce::Colours::black);
        for (int x = 0; x < 600; ++x)
            g.drawLine(static_cast<float>(x), 150.0f + 200.0f * v[static_cast<size_t>(x)],
                       static_cast<float>(x + 1), 150.0f + 200.0f * v[static_cast<size_t>(x + 1)]);
    }
}
BENCHMARK(BM_Reference600DrawLines)->Unit(benchmark::kMillisecond);

// Draws the lines shape from a finished cache, with the mean off or on (second argument). The two
// lengths differ by a factor of 100 in the same 600 px, which shows whether drawing time follows
// the width of the view or the length of the track.
void BM_LinesRender(benchmark::State& state)
{
    View view(static_cast<int>(state.range(0)));
    view.editor->setDrawMean(state.range(1) != 0);
    view.editor->initZoomCache(true);
    // Taken after the last build outside the loop; from here on, drawing alone must not replace
    // the cells.
    const void* cells = view.editor->getZoomCache().store.cells(0);
    // The copy shares its pixels with view.image, and the comparison after the loop is of that
    // storage, not of colours.
    const juce::Image image = view.image;
    for (auto _ : state)
        view.renderWave();
    if (view.editor->getZoomCache().store.cells(0) != cells || !(view.image == image))
        state.SkipWithError("cache or image reallocated at a fixed size");
    reportCache(state, *view.editor);
}
BENCHMARK(BM_LinesRender)
    ->Args({100000, 0})
    ->Args({10000000, 0})
    ->Args({100000, 1})
    ->Args({10000000, 1})
    ->Unit(benchmark::kMillisecond);

// Draws one shape per run, picked by the second argument as an index into shapes; the label puts
// its name in the report.
void BM_ShapeRender(benchmark::State& state)
{
    static const char* const shapes[] = {"lines", "points", "peaks", "zeropeaks", "envelope"};
    View view(static_cast<int>(state.range(0)));
    view.editor->setShape(shapes[state.range(1)]);
    view.editor->initZoomCache(true);
    for (auto _ : state)
        view.renderWave();
    state.SetLabel(shapes[state.range(1)]);
}
// At 1,000,000 samples a pixel stands for about 1,667 of them, at 1,000 for fewer than two, so
// both dense and sparse drawing are timed. Lines appear here only at 1,000, since BM_LinesRender
// times them on long tracks.
BENCHMARK(BM_ShapeRender)
    ->ArgsProduct({{1000000}, {1, 2, 3, 4}})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({1000, 3})
    ->Args({1000, 4})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- a frame of the box

// One appended frame: the editor hears of it, then the whole view is painted again.
void BM_AppendAndPaint(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    View view(n);
    // Room for more than the 4,000 samples that can be appended before the reset below, so
    // push_back never reallocates: its copying would spoil the times, and the pointers handed out
    // by get_ptr would dangle.
    view.data.values.reserve(static_cast<size_t>(n) + 4096);
    juce::Image frame(juce::Image::ARGB, 600, 300, true);
    {
        // A first paint outside the loop, so that the background image exists before it is
        // remembered for the check at the end.
        juce::Graphics g(frame);
        view.editor->paint(g);
    }
    const juce::Image background = view.editor->getBackgroundImage();
    int appended = 0;
    for (auto _ : state)
    {
        view.data.values.push_back(0.25f);
        // The sample is stored before the editor hears of it, because the record reads the vector.
        // The position is that of the new sample: n for the first one, n + 1 for the next.
        view.editor->objectChanged(DralTypes::change_appended, n + appended, 1);
        ++appended;
        juce::Graphics g(frame);
        view.editor->paint(g);
        if (appended == 4000)
        {
            // Going back to n samples bounds the growth, so a long run measures the same length as
            // a short one. Shrinking keeps the reserved capacity, and the pause leaves the reset
            // out of the time.
            state.PauseTiming();
            view.data.values.resize(static_cast<size_t>(n));
            appended = 0;
            state.ResumeTiming();
        }
    }
    if (!(view.editor->getBackgroundImage() == background))
        state.SkipWithError("background image reallocated at a fixed size");
    reportCache(state, *view.editor);
}
BENCHMARK(BM_AppendAndPaint)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A full change at the same size: length, cache and range again, then the paint.
void BM_FullChangeAndPaint(benchmark::State& state)
{
    View view(static_cast<int>(state.range(0)));
    juce::Image frame(juce::Image::ARGB, 600, 300, true);
    for (auto _ : state)
    {
        // No position is given, unlike in BM_AppendAndPaint at the same length, so the two times
        // show what knowing the changed part saves.
        view.editor->objectChanged(DralTypes::change_other);
        juce::Graphics g(frame);
        view.editor->paint(g);
    }
}
BENCHMARK(BM_FullChangeAndPaint)->Arg(1000000)->Unit(benchmark::kMillisecond);
} // namespace
