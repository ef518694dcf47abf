/*
 * Times the matrix editor for full redraws, repaints with nothing changed and single scroll steps,
 * then checks the results against fixed goals. TableView supplies an editor scrolled to the
 * middle, and run() prepares each frame according to its Mode and paints it. GoalReporter stores
 * CPU times and buffer checks under the run names while still printing the usual console output.
 * After all runs, main rebuilds those names to find the figures, so the registered names, the
 * argument order and the lookup strings must agree.
 */
#include "editors/table/MatrixEditor.h"
#include "testing/editors/BenchJuce.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeTableRecords.h"
#include "testing/editors/RecordingListener.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace
{
// A 600x300 matrix view of 36 columns over computed cells, scrolled to the middle.
struct TableView
{
    TableView(int rows, bool selectAll)
    {
        ensureJuce();
        table.syntheticRows = rows;
        table.columns = 36;
        table.logLocks = false;
        container.listener = &listener;
        editor = std::make_unique<MatrixEditor>(&table, &handle, FakeTableRecords::record("matrix"),
                                                &container, &listener);
        editor->setBounds(0, 0, 600, 300);
        ViewScrollBar* bar = editor->getVerticalScrollBar();
        // Halves the furthest start position: a limit end of 1000 with 20 visible gives 490,
        // leaving rows on both sides so a scroll step can move either way.
        bar->setCurrentRangeStart((bar->getLimitEnd() - bar->getCurrentRangeSize()) * 0.5);
        if (selectAll)
            editor->editorSelectAll();
        // Painted last, after scrolling and selecting, so the first timed frame does not pay for
        // that setup.
        frame();
    }

    // Sets the colour it already has, so the picture stays the same and only the setter's side
    // effect matters. If the setter came to ignore equal values, the full redraw benchmark would
    // time cached paints.
    void markDirty() { editor->setGridColor(editor->getGridColor()); }

    void frame()
    {
        juce::Graphics g(target);
        editor->getDisplay()->paintEntireComponent(g, false);
    }

    // Returns the address only as an identity to compare; callers must not read through it, since
    // the BitmapData that gave access ends here.
    const void* cachePixels()
    {
        juce::Image::BitmapData data(const_cast<juce::Image&>(editor->getBackgroundImage()),
                                     juce::Image::BitmapData::readOnly);
        return data.data;
    }

    FakeTable table;
    int handle = 0;
    FakeContainer container;
    RecordingListener listener;
    std::unique_ptr<MatrixEditor> editor;
    juce::Image target{juce::Image::ARGB, 600, 300, true};
};

enum Mode
{
    fullRedraw,
    fromCache,
    scrollStep
};

// The mode fromCache prepares nothing, so its frames follow one another with no change between
// them.
void run(benchmark::State& state, Mode mode)
{
    TableView view(static_cast<int>(state.range(0)), state.range(1) != 0);
    const void* pixels = view.cachePixels();
    bool kept = true;
    int direction = 1;
    for (auto _ : state)
    {
        if (mode == fullRedraw)
            view.markDirty();
        else if (mode == scrollStep)
        {
            // Steps go forward and back in turn, so the view stays near the middle however many
            // iterations run.
            view.editor->getVerticalScrollBar()->moveScrollbarInSteps(direction);
            direction = -direction;
        }
        view.frame();
        // Once false, this stays false, and the short circuit skips further address checks. The
        // check is part of the timed work in all three modes.
        kept = kept && view.cachePixels() == pixels;
    }
    state.counters["pixelsKept"] = kept ? 1.0 : 0.0;
}

void BM_TableFullRedraw(benchmark::State& state)
{
    run(state, fullRedraw);
}
void BM_TableRepaintFromCache(benchmark::State& state)
{
    run(state, fromCache);
}
void BM_TableScrollStep(benchmark::State& state)
{
    run(state, scrollStep);
}

// Registers eight runs per benchmark, named like BM_TableScrollStep/1000/0. Argument names, a
// fixed iteration count or a minimum time would add text to the run name, and main would no longer
// find it.
void sizes(benchmark::internal::Benchmark* b)
{
    for (int selected : {0, 1})
        for (int rows : {1000, 10000, 100000, 1000000})
            b->Args({rows, selected});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_TableFullRedraw)->Apply(sizes);
BENCHMARK(BM_TableRepaintFromCache)->Apply(sizes);
BENCHMARK(BM_TableScrollStep)->Apply(sizes);

// Keeps every run's time to check the goals against each other at the end.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    std::map<std::string, double> kept;
    // Single repetitions pass the filter too, but the median is reported after them under the same
    // run name and overwrites their time.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& r : runs)
        {
            // With repetitions only the medians count.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            const std::string key = r.run_name.str();
            // CPU time: the machine is shared, wall time is noisy.
            times[key] = r.GetAdjustedCPUTime();
            auto it = r.counters.find("pixelsKept");
            // Keeps the lowest value seen, so one repetition that lost its buffer marks the run
            // even if the others kept theirs: 1, 0, 1 gives 0.
            if (it != r.counters.end())
                kept[key] = std::min(kept.count(key) != 0 ? kept[key] : 1.0, it->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

bool check(bool ok, const std::string& text)
{
    std::printf("%s  %s\n", ok ? "goal met   " : "goal MISSED", text.c_str());
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto name = [](const char* bench, int rows, int selected)
    { return std::string(bench) + "/" + std::to_string(rows) + "/" + std::to_string(selected); };
    bool all = true;
    for (const char* bench : {"BM_TableFullRedraw", "BM_TableRepaintFromCache", "BM_TableScrollStep"})
        for (int selected : {0, 1})
        {
            const auto small = reporter.times.find(name(bench, 1000, selected));
            const auto large = reporter.times.find(name(bench, 1000000, selected));
            // A command-line filter may have left out either run; the goal is then skipped and
            // does not count as missed.
            if (small == reporter.times.end() || large == reporter.times.end())
                continue;
            // Both times use the same unit, so it cancels out: 105 against 100 gives 1.05 and
            // passes, 120 gives 1.2 and misses.
            const double ratio = large->second / small->second;
            char text[160];
            std::snprintf(text, sizeof(text), "%s selected=%d: 1M rows / 1k rows = %.3f (<= 1.1)",
                          bench, selected, ratio);
            // check() stands to the left of && so that it still prints its line after an earlier
            // goal was missed.
            all = check(ratio <= 1.1, text) && all;
        }
    for (int rows : {1000, 10000, 100000, 1000000})
        for (int selected : {0, 1})
        {
            const auto full = reporter.times.find(name("BM_TableFullRedraw", rows, selected));
            const auto cached = reporter.times.find(name("BM_TableRepaintFromCache", rows, selected));
            if (full == reporter.times.end() || cached == reporter.times.end())
                continue;
            char text[160];
            std::snprintf(text, sizeof(text), "rows=%d selected=%d: cache / full = %.3f (<= 0.5)",
                          rows, selected, cached->second / full->second);
            all = check(cached->second <= 0.5 * full->second, text) && all;
        }
    // Only failures print here. The counter is exactly 1 when the buffer was kept, so the exact
    // comparison holds.
    for (const auto& entry : reporter.kept)
        if (entry.second != 1.0)
            all = check(false, entry.first + ": cached image reallocated") && all;
    std::printf(all ? "all goals met\n" : "some goals missed\n");
    benchmark::Shutdown();
    return 0;
}
