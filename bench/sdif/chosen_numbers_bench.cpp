// Stream numbers a fixed hash would send to one slot against the plain
// numbers 0 to n - 1 put in the same order (each chosen number's rank among
// them), as a 1IDS table of n entries: the library's writer
// storing them and writing the file, reading that file, and importing it
// into a container. Reported as the ratio of the chosen numbers' time to the
// plain numbers', both measured in the same run: about 1 when finding an
// entry does not depend on the numbers a file holds.

#include "bench/sdif/bench_folder.h"
#include "sdif/sdif.h"
#include "sdif/sdif_container.h"
#include "sdif/sdif_frame_io.h"
#include "testing/bench/growth_ratio.h"
#include "testing/sdif/one_slot_numbers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
enum Work
{
    Write,
    Read,
    Import
};

struct Numbers
{
    std::vector<uint32_t> keys;
    std::string path;
};

// The n numbers of one kind (chosen or plain) and the file the writer makes
// of them, made once per run.
Numbers& numbersOf(bool chosen, uint32_t n)
{
    static Numbers made[2];
    Numbers& numbers = made[chosen ? 1 : 0];
    if (numbers.keys.size() == n)
        return numbers;
    numbers.keys = one_slot::numbers(n);
    if (!chosen)
    {
        std::vector<uint32_t> sorted = numbers.keys;
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t& key : numbers.keys)
            key = static_cast<uint32_t>(std::lower_bound(sorted.begin(), sorted.end(), key) - sorted.begin());
    }
    numbers.path = sdif_bench::path(chosen ? "chosen-ids" : "plain-ids", ".sdif");
    return numbers;
}

double writeSeconds(const Numbers& numbers)
{
    SdifGenInitCond(nullptr);
    SdifSetExitFunc(nullptr);
    const growth::Stopwatch watch;
    SdifFileSt* file = SdifFOpenPath(numbers.path.c_str(), eSdifWriteFile);
    for (const uint32_t key : numbers.keys)
        SdifStreamIDTablePutSID(file->StreamIDsTable, key, "source", "tree");
    SdifFWriteGeneralHeader(file);
    SdifFWriteAllASCIIChunks(file);
    const float value = 1.f;
    SdifFWriteFrameAndOneMatrix(file, SdifStringToSignature("1TRC"), 1, 0.0, SdifStringToSignature("1TRC"),
                                eSdifFloat4, 1, 1, &value);
    SdifFClose(file);
    return watch.seconds();
}

double readSeconds(const Numbers& numbers)
{
    const growth::Stopwatch watch;
    SdifReadFilePath(numbers.path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return watch.seconds();
}

double importSeconds(const Numbers& numbers)
{
    VostContainerSt c{};
    vostContainer_init(&c);
    const growth::Stopwatch watch;
    const int result = vostContainer_importSDIF(&c, -1, -1, numbers.path.c_str(), nullptr, nullptr, 0);
    const double took = watch.seconds();
    vostContainer_deinit(&c);
    if (result != 0)
        std::fprintf(stderr, "import failed: %d\n", result);
    return took;
}

double run(Work work, const Numbers& numbers)
{
    return work == Write ? writeSeconds(numbers) : work == Read ? readSeconds(numbers) : importSeconds(numbers);
}

// Argument: the number of entries.
void BM_ChosenStreamNumbers(benchmark::State& state, Work work)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    Numbers& plain = numbersOf(false, n);
    Numbers& chosen = numbersOf(true, n);
    for (Numbers* numbers : {&plain, &chosen})
    {
        writeSeconds(*numbers);
        sdif_bench::settle(numbers->path);
    }
    double plainTotal = 0.0, chosenTotal = 0.0;
    for (auto _ : state)
    {
        const double plainTime = run(work, plain);
        const double chosenTime = run(work, chosen);
        state.SetIterationTime(plainTime + chosenTime);
        plainTotal += plainTime;
        chosenTotal += chosenTime;
    }
    for (Numbers* numbers : {&plain, &chosen})
        std::remove(numbers->path.c_str());
    const double iterations = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = 1000.0 * plainTotal / iterations;
    state.counters["chosen_ms"] = 1000.0 * chosenTotal / iterations;
    state.counters["ratio"] = plainTotal > 0 ? chosenTotal / plainTotal : 0.0;
}
} // namespace

BENCHMARK_CAPTURE(BM_ChosenStreamNumbers, Write, Write)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChosenStreamNumbers, Read, Read)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChosenStreamNumbers, Import, Import)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
