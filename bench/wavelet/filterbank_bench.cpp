// Cost of Filterbank::update per stream (one call = one sample of one stream)
// and kernel taps per nanosecond, for the three optimisation levels, with and
// without the AVX2 inner loops, against the plain reference filterbank
// (circular_buffer<float> history times complex<double> kernel, summed in
// order) and, without optimisation, a plain loop, in the same binary; and the
// cost per update of many streams of one layout, with each stream's memory.
//
// Configurations: the box's (200 Hz, 0.1 to 50 Hz, 4 bands per octave) and
// audio (44100 Hz, 20 to 20000 Hz, 12 bands per octave).

#include "testing/wavelet/filterbank_probe.h"
#include "testing/wavelet/reference_filterbank.h"

#include "wavelet/core/filterbank.h"
#include "wavelet/wavelets/morlet.h"

#include <benchmark/benchmark.h>

#include <complex>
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

// `portable`: the inner loops any x86-64 runs, instead of the AVX2 ones.
void fast(benchmark::State& state, Config config, Filterbank::Optimisation level, bool portable)
{
    Filterbank bank(config.samplerate, config.frequencyMin, config.frequencyMax,
                    config.bandsPerOctave);
    bank.setAttribute("optimisation", level);
    if (portable)
        wavelet::FilterbankProbe::usePortableLoops(bank);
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

// The plain loop the unoptimised filterbank is measured against: one float
// ring of the longest window, every band's complex<double> kernel over its
// window, taps in order.
void plainLoop(benchmark::State& state, Config config)
{
    const Filterbank bank(config.samplerate, config.frequencyMin, config.frequencyMax,
                          config.bandsPerOctave);
    std::vector<std::vector<std::complex<double>>> kernels;
    for (std::size_t i = 0; i < bank.size(); ++i)
    {
        kernels.push_back(wavelet::FilterbankProbe::band(bank, i).kernel);
        for (auto& tap : kernels.back())
            tap = std::conj(tap);
    }
    const std::size_t capacity = kernels.back().size();
    std::vector<float> ring(capacity, 0.0f);
    std::vector<std::complex<double>> outputs(kernels.size());
    const auto input = noise(4096);
    std::size_t k = 0;
    std::size_t next = 0; // where the next sample goes; the oldest sample
    for (auto _ : state)
    {
        ring[next] = input[k];
        next = next + 1 == capacity ? 0 : next + 1;
        k = (k + 1) & 4095;
        for (std::size_t i = 0; i < kernels.size(); ++i)
        {
            const auto& kernel = kernels[i];
            std::size_t j = next + capacity - kernel.size();
            if (j >= capacity)
                j -= capacity;
            std::complex<double> acc = 0.0;
            for (const auto& tap : kernel)
            {
                acc += static_cast<double>(ring[j]) * tap;
                if (++j == capacity)
                    j = 0;
            }
            outputs[i] = acc;
        }
        benchmark::DoNotOptimize(outputs.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, wavelet::FilterbankProbe::tapsPerUpdate(bank), bank.size());
}

// Many streams of one layout, made by copying as the box does, each updated
// once per iteration (one list). per_update is the time of one stream's
// update; bytes_per_stream the stream's own memory after the first copy.
void streams(benchmark::State& state, Config config, Filterbank::Optimisation level)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    Filterbank first(config.samplerate, config.frequencyMin, config.frequencyMax,
                     config.bandsPerOctave);
    first.setAttribute("optimisation", level);
    std::vector<Filterbank> banks(count, first);
    const auto input = noise(4096);
    std::size_t k = 0;
    for (std::size_t settle = 0; settle < 512; ++settle, k = (k + 1) & 4095)
        for (std::size_t s = 0; s < count; ++s)
            banks[s].update(input[(k + 61 * s) & 4095]);
    for (auto _ : state)
    {
        for (std::size_t s = 0; s < count; ++s)
        {
            banks[s].update(input[(k + 61 * s) & 4095]);
            benchmark::DoNotOptimize(banks[s].outputs.data());
        }
        k = (k + 1) & 4095;
        benchmark::ClobberMemory();
    }
    state.counters["per_update"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["stream_bytes"] =
        static_cast<double>(wavelet::FilterbankProbe::streamBytes(banks.front()));
    state.counters["shared_bytes"] =
        static_cast<double>(wavelet::FilterbankProbe::layoutBytes(banks.front()));
}

} // namespace

BENCHMARK_CAPTURE(fast, box_none, BOX, Filterbank::NONE, false);
BENCHMARK_CAPTURE(fast, box_none_portable, BOX, Filterbank::NONE, true);
BENCHMARK_CAPTURE(plain, box_none, BOX, Filterbank::NONE);
BENCHMARK_CAPTURE(plainLoop, box_none, BOX);
BENCHMARK_CAPTURE(fast, box_standard, BOX, Filterbank::STANDARD, false);
BENCHMARK_CAPTURE(fast, box_standard_portable, BOX, Filterbank::STANDARD, true);
BENCHMARK_CAPTURE(plain, box_standard, BOX, Filterbank::STANDARD);
BENCHMARK_CAPTURE(fast, box_aggressive, BOX, Filterbank::AGGRESSIVE, false);
BENCHMARK_CAPTURE(fast, box_aggressive_portable, BOX, Filterbank::AGGRESSIVE, true);
BENCHMARK_CAPTURE(plain, box_aggressive, BOX, Filterbank::AGGRESSIVE);
BENCHMARK_CAPTURE(fast, audio_none, AUDIO, Filterbank::NONE, false);
BENCHMARK_CAPTURE(fast, audio_none_portable, AUDIO, Filterbank::NONE, true);
BENCHMARK_CAPTURE(plain, audio_none, AUDIO, Filterbank::NONE);
BENCHMARK_CAPTURE(plainLoop, audio_none, AUDIO);
BENCHMARK_CAPTURE(fast, audio_standard, AUDIO, Filterbank::STANDARD, false);
BENCHMARK_CAPTURE(fast, audio_standard_portable, AUDIO, Filterbank::STANDARD, true);
BENCHMARK_CAPTURE(plain, audio_standard, AUDIO, Filterbank::STANDARD);
BENCHMARK_CAPTURE(fast, audio_aggressive, AUDIO, Filterbank::AGGRESSIVE, false);
BENCHMARK_CAPTURE(fast, audio_aggressive_portable, AUDIO, Filterbank::AGGRESSIVE, true);
BENCHMARK_CAPTURE(plain, audio_aggressive, AUDIO, Filterbank::AGGRESSIVE);

// Streams: 1, 8, 64 and 256 (64 for the unoptimised audio layout, whose
// 256 streams would take a second per list).
BENCHMARK_CAPTURE(streams, box_standard, BOX, Filterbank::STANDARD)->Arg(1)->Arg(8)->Arg(64)->Arg(256);
BENCHMARK_CAPTURE(streams, box_none, BOX, Filterbank::NONE)->Arg(1)->Arg(8)->Arg(64)->Arg(256);
BENCHMARK_CAPTURE(streams, box_aggressive, BOX, Filterbank::AGGRESSIVE)->Arg(1)->Arg(8)->Arg(64)->Arg(256);
BENCHMARK_CAPTURE(streams, audio_standard, AUDIO, Filterbank::STANDARD)->Arg(1)->Arg(8)->Arg(64)->Arg(256);
BENCHMARK_CAPTURE(streams, audio_none, AUDIO, Filterbank::NONE)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK_CAPTURE(streams, audio_aggressive, AUDIO, Filterbank::AGGRESSIVE)->Arg(1)->Arg(8)->Arg(64)->Arg(256);
