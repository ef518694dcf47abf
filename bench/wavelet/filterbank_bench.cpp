// Cost of Filterbank::update per stream (one call = one sample of one stream)
// and kernel taps per nanosecond, for the three optimisation levels, against
// the plain reference filterbank (circular_buffer<float> history times
// complex<double> kernel, summed in order) in the same binary.
//
// Configurations: the box's (200 Hz, 0.1 to 50 Hz, 4 bands per octave) and
// audio (44100 Hz, 20 to 20000 Hz, 12 bands per octave).

#include "testing/wavelet/filterbank_probe.h"
#include "testing/wavelet/reference_filterbank.h"

#include "wavelet/core/filterbank.h"
#include "wavelet/wavelets/morlet.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

using wavelet::Filterbank;

struct Config
{
    float samplerate;
    float frequencyMin;
    float frequencyMax;
    float bandsPerOctave;
};

const Config BOX{200.0f, 0.1f, 50.0f, 4.0f};
const Config AUDIO{44100.0f, 20.0f, 20000.0f, 12.0f};

std::vector<float> noise(std::size_t count)
{
    std::mt19937 generator(1234);
    std::uniform_real_distribution<float> distribution(-1.0f, 1.0f);
    std::vector<float> values(count);
    for (auto& v : values)
        v = distribution(generator);
    return values;
}

// One update per iteration, cycling through a block of noise. Counters:
// bands; taps, the kernel taps one update computes (on average, for
// AGGRESSIVE); tap_rate, taps per second (its G prefix reads as taps per ns).
// The time column is the time of one update of one stream.
void setCounters(benchmark::State& state, double taps, std::size_t bands)
{
    state.counters["bands"] = static_cast<double>(bands);
    state.counters["taps"] = taps;
    state.counters["tap_rate"] =
        benchmark::Counter(taps * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void fast(benchmark::State& state, Config config, Filterbank::Optimisation level)
{
    Filterbank bank(config.samplerate, config.frequencyMin, config.frequencyMax,
                    config.bandsPerOctave);
    bank.setAttribute("optimisation", level);
    const auto input = noise(4096);
    std::size_t k = 0;
    for (const float x : input) // settle and fill the histories
        bank.update(x);
    for (auto _ : state)
    {
        bank.update(input[k]);
        k = (k + 1) & 4095;
        benchmark::DoNotOptimize(bank.outputs.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, wavelet::FilterbankProbe::tapsPerUpdate(bank), bank.size());
}

void plain(benchmark::State& state, Config config, Filterbank::Optimisation level)
{
    const wavelet::MorletWavelet prototype(config.samplerate);
    reference::PlainFilterbank bank(prototype, config.frequencyMin, config.frequencyMax,
                                    config.bandsPerOctave, level, true);
    const auto input = noise(4096);
    std::size_t k = 0;
    for (const float x : input)
        bank.update(x);
    for (auto _ : state)
    {
        bank.update(input[k]);
        k = (k + 1) & 4095;
        benchmark::DoNotOptimize(bank.outputs.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, bank.tapsPerUpdate(), bank.size());
}

} // namespace

BENCHMARK_CAPTURE(fast, box_none, BOX, Filterbank::NONE);
BENCHMARK_CAPTURE(plain, box_none, BOX, Filterbank::NONE);
BENCHMARK_CAPTURE(fast, box_standard, BOX, Filterbank::STANDARD);
BENCHMARK_CAPTURE(plain, box_standard, BOX, Filterbank::STANDARD);
BENCHMARK_CAPTURE(fast, box_aggressive, BOX, Filterbank::AGGRESSIVE);
BENCHMARK_CAPTURE(plain, box_aggressive, BOX, Filterbank::AGGRESSIVE);
BENCHMARK_CAPTURE(fast, audio_none, AUDIO, Filterbank::NONE);
BENCHMARK_CAPTURE(plain, audio_none, AUDIO, Filterbank::NONE);
BENCHMARK_CAPTURE(fast, audio_standard, AUDIO, Filterbank::STANDARD);
BENCHMARK_CAPTURE(plain, audio_standard, AUDIO, Filterbank::STANDARD);
BENCHMARK_CAPTURE(fast, audio_aggressive, AUDIO, Filterbank::AGGRESSIVE);
BENCHMARK_CAPTURE(plain, audio_aggressive, AUDIO, Filterbank::AGGRESSIVE);
