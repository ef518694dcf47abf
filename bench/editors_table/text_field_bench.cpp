/*
 * Times typing, caret moves and painting in a small text field holding texts of different lengths,
 * with and without spaces, and checks how the cost grows. Each benchmark builds a Field and leaves
 * its text length unchanged after every iteration, so all iterations do comparable work.
 * GoalReporter collects CPU times by run name, and main compares a long text with a short one once
 * all benchmarks have run.
 */
#include "editors/table/EditorTextField.h"
#include "testing/editors/BenchJuce.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace
{
// With words set, each sixth character is a space, so the text starts "abcde ghijk mnopq". Without
// it the letters form one unbroken run. Both give exactly `length` characters.
juce::String makeText(int length, bool words)
{
    juce::String s;
    for (int i = 0; i < length; ++i)
        s << ((words && i % 6 == 5) ? " " : juce::String::charToString(
                                                static_cast<juce::juce_wchar>('a' + i % 26)));
    return s;
}

struct Field
{
    Field(int length, bool words)
    {
        ensureJuce();
        field.setBounds(0, 0, 91, 20);
        field.setVisible(true);
        field.setText(makeText(length, words), false);
    }
    EditorTextField field{nullptr, {}};
};

// Type one character and take it back, so the text keeps its length.
void BM_TypeAtMiddle(benchmark::State& state)
{
    Field f(static_cast<int>(state.range(0)), state.range(1) != 0);
    // Computed once, which holds because each iteration removes the character it typed: at length
    // 100 the caret goes 50, 51, 50.
    const int middle = f.field.getTotalNumChars() / 2;
    for (auto _ : state)
    {
        f.field.setCaretPosition(middle);
        f.field.keyPressed(juce::KeyPress('x', 0, 'x'));
        f.field.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    }
}

void BM_TypeAtEnd(benchmark::State& state)
{
    Field f(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
    {
        // The length is asked for in each iteration, so that call is part of the measured time,
        // unlike in the middle case.
        f.field.setCaretPosition(f.field.getTotalNumChars());
        f.field.keyPressed(juce::KeyPress('x', 0, 'x'));
        f.field.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    }
}

void BM_CaretMove(benchmark::State& state)
{
    Field f(static_cast<int>(state.range(0)), state.range(1) != 0);
    const int middle = f.field.getTotalNumChars() / 2;
    // Set once, since a left and a right move bring the caret back to where it was.
    f.field.setCaretPosition(middle);
    for (auto _ : state)
    {
        f.field.keyPressed(juce::KeyPress(juce::KeyPress::leftKey));
        f.field.keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    }
}

void BM_Paint(benchmark::State& state)
{
    Field f(static_cast<int>(state.range(0)), state.range(1) != 0);
    // The same 91 by 20 pixels as the field's bounds, so the whole field is drawn.
    juce::Image image(juce::Image::ARGB, 91, 20, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        f.field.paintEntireComponent(g, false);
    }
}

// The order {length, words} becomes the run name, as in BM_Paint/100/1, and must match the name
// built in main.
void sizes(benchmark::internal::Benchmark* b)
{
    for (int words : {1, 0})
        for (int length : {100, 1000, 10000})
            b->Args({length, words});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_TypeAtMiddle)->Apply(sizes);
BENCHMARK(BM_TypeAtEnd)->Apply(sizes);
BENCHMARK(BM_CaretMove)->Apply(sizes);
BENCHMARK(BM_Paint)->Apply(sizes);

class GoalReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Mean and deviation entries are dropped. Single repetitions are stored first and then
        // replaced by their median, which arrives later under the same name.
        for (const auto& r : runs)
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median")
                times[r.run_name.str()] = r.GetAdjustedCPUTime();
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
    auto name = [](const char* bench, int length, int words)
    { return std::string(bench) + "/" + std::to_string(length) + "/" + std::to_string(words); };
    // Returns true when either run is absent, so a filtered run misses no goal. Otherwise the
    // large time may be at most `limit` times the small one: 20 and 180 give 9.00, within a limit
    // of 12.
    auto ratio = [&](const char* bench, int small, int large, int words, double limit)
    {
        const auto a = reporter.times.find(name(bench, small, words));
        const auto b = reporter.times.find(name(bench, large, words));
        if (a == reporter.times.end() || b == reporter.times.end())
            return true;
        char text[160];
        // The limit prints without decimals, so a fractional one would show rounded while the
        // check still used its exact value.
        std::snprintf(text, sizeof(text), "%s words=%d: %d / %d chars = %.2f (<= %.0f)", bench,
                      words, large, small, b->second / a->second, limit);
        return check(b->second <= limit * a->second, text);
    };
    bool all = true;
    // Ten times the text may cost up to 12 times as much: growth in step with the length passes,
    // growth with its square would come near 100.
    for (const char* bench : {"BM_TypeAtMiddle", "BM_TypeAtEnd", "BM_CaretMove"})
        for (int words : {1, 0})
            all = ratio(bench, 1000, 10000, words, 12.0) && all;
    // Here the text is 100 times longer, yet painting may cost only 3 times as much with spaces
    // and 10 times without, far below growth in step with the length.
    all = ratio("BM_Paint", 100, 10000, 1, 3.0) && all;
    all = ratio("BM_Paint", 100, 10000, 0, 10.0) && all;
    std::printf(all ? "all goals met\n" : "some goals missed\n");
    benchmark::Shutdown();
    return 0;
}
