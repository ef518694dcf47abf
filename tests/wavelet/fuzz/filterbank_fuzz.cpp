// Fuzzes the filterbank over its analysis attributes and input: builds one
// bank per stream on each instruction-set path, runs lists of samples with
// spikes through them, and checks that the paths give the same bits (NaN
// alike), that every norm belongs to its output, and that after a reset a
// bank gives the bits of a new one. Under the sanitizers every read of a
// band's window is checked too.
//
// Input: twelve bytes of attributes, then the samples (two bytes each, one
// per stream and list):
//   byte 0: optimisation (modulo 3)
//   bytes 1-2: sample rate, 1 to 50000 on a log scale
//   bytes 3-4: frequency_max, a fraction of half the rate
//   bytes 5-6: frequency_min, 0 to 11 octaves below frequency_max, at most
//              2000 times below the rate
//   byte 7: bands per octave, 1 to 16
//   byte 8: delay, 0 to 3, most values small (0 itself at 0)
//   byte 9: omega0 (Morlet), 0 to 10, or order (Paul), 1 to 10
//   byte 10: streams, 1 to 8 (fewer where their memory would pass the bound below)
//   byte 11: bit 0 spectral kernels, bit 1 Paul, bit 2 a reset half way,
//            bits 3-7 lists of silence after the samples (x 64)
// A sample whose high byte is 0x7f is a spike (infinite, NaN, huge, tiny);
// the others are the 16-bit value over 32768.
#include "testing/wavelet/filterbank_probe.h"

#include "wavelet/core/filterbank.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

namespace
{

using wavelet::Filterbank;
using Probe = wavelet::FilterbankProbe;

// Limits that keep every run well within the fuzzer's time, instrumented and
// on a busy machine; not limits of the library. Kernel taps computed per
// input, over all banks (long windows get fewer lists) ...
constexpr double kMostTaps = 2e6;
// ... and stream memory over all banks (three a stream at most): first
// touching the histories is most of what a large layout costs, so such a
// layout gets fewer streams.
constexpr double kMostStreamBytes = 16e6;
// The lowest frequency at most this many times below the rate, which keeps
// the longest kernel in the tens of thousands of taps and its build quick.
constexpr double kMostRateOverMin = 2000.0;

void check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "filterbank fuzz: %s\n", what);
        std::abort();
    }
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    unsigned byte() { return at < size ? data[at++] : 0u; }
    unsigned word() { return byte() | byte() << 8; }
    bool done() const { return at >= size; }
};

float sample(unsigned bits)
{
    if ((bits >> 8) == 0x7f)
    {
        static const float spikes[] = {std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN(),
                                       1e30f,
                                       -FLT_MAX,
                                       FLT_MAX,
                                       std::numeric_limits<float>::denorm_min(),
                                       -1e-40f};
        return spikes[bits % 8];
    }
    return static_cast<float>(static_cast<std::int16_t>(bits)) / 32768.0f;
}

// The same bits, or NaN both: which NaN an operation with two of them gives
// depends on the order of its operands, which a compiler may swap.
bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Outputs and norms of two banks, bit for bit.
void checkSame(const Filterbank& a, const Filterbank& b, const char* what)
{
    check(a.size() == b.size(), what);
    for (std::size_t i = 0; i < a.size(); ++i)
        check(same(a.outputs[i].real(), b.outputs[i].real()) &&
                  same(a.outputs[i].imag(), b.outputs[i].imag()) && same(a.norms[i], b.norms[i]),
              what);
}

// A norm is the squared magnitude of its output: infinite with an infinite
// part, NaN with a NaN part and no infinite one, else finite or overflowing.
void checkNorms(const Filterbank& bank)
{
    check(bank.outputs.size() == bank.size() && bank.norms.size() == bank.size(),
          "outputs or norms of another size");
    for (std::size_t i = 0; i < bank.size(); ++i)
    {
        const double re = bank.outputs[i].real();
        const double im = bank.outputs[i].imag();
        const double norm = bank.norms[i];
        if (std::isinf(re) || std::isinf(im))
            check(norm == std::numeric_limits<double>::infinity(), "no infinite norm");
        else if (std::isnan(re) || std::isnan(im))
            check(std::isnan(norm), "no NaN norm");
        else
            check(norm >= 0.0, "a negative or NaN norm of a finite output");
    }
}

} // namespace

// The library's caches are made once, before the fuzzer counts what each run
// allocates and frees: a run that leaves something is run again, to look for
// a leak.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Filterbank(100.0f, 1.0f, 10.0f, 4.0f).update(0.5f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, size};
    const auto level = static_cast<Filterbank::Optimisation>(in.byte() % 3);
    const double rate = std::pow(10.0, 4.7 * in.word() / 65535.0);
    const double fmax = rate * 0.5 * (in.word() / 65535.0);
    const double octaves = 11.0 * in.word() / 65535.0;
    const double fmin =
        std::min(fmax, std::max(fmax * std::pow(2.0, -octaves), rate / kMostRateOverMin));
    const float bandsPerOctave = 1.0f + 15.0f * static_cast<float>(in.byte()) / 255.0f;
    const double d = in.byte() / 255.0;
    const auto delay = static_cast<float>(3.0 * d * d);
    const unsigned shape = in.byte();
    std::size_t streams = 1 + in.byte() % 8;
    const unsigned flags = in.byte();
    const bool spectral = (flags & 1u) != 0;
    const bool paul = (flags & 2u) != 0;
    const bool resetHalfWay = (flags & 4u) != 0;
    const std::size_t silence = 64 * (flags >> 3);

    std::vector<std::vector<float>> lists;
    while (!in.done())
    {
        std::vector<float> list(streams, 0.0f);
        for (float& x : list)
            x = sample(in.word());
        lists.push_back(list);
    }
    lists.resize(lists.size() + silence, std::vector<float>(streams, 0.0f));

    std::vector<Filterbank> best;
    try
    {
        // Refusals (ranges, sizes) are answers, not failures.
        Filterbank first(static_cast<float>(rate), static_cast<float>(fmin),
                         static_cast<float>(fmax), bandsPerOctave);
        first.setAttribute("optimisation", level);
        if (paul)
            first.setAttribute("family", wavelet::PAUL);
        if (spectral)
            first.setAttribute("mode", wavelet::Wavelet::SPECTRAL);
        first.setAttribute("delay", delay);
        if (paul)
            first.setAttribute("order", 1u + shape % 10u);
        else
            first.setAttribute("omega0", static_cast<float>(shape / 25.5));
        const double perStream = 3.0 * static_cast<double>(first.streamBytes()) + 1.0;
        streams = std::min(streams, std::max<std::size_t>(
                                        1, static_cast<std::size_t>(kMostStreamBytes / perStream)));
        best.assign(streams, first);
    }
    catch (const std::exception&)
    {
        return 0;
    }
    std::vector<Filterbank> portable = best;
    for (Filterbank& bank : portable)
        Probe::usePortableLoops(bank);
    std::vector<Filterbank> fresh;

    // Two paths, and after a reset a third bank per stream.
    const double perList =
        Probe::tapsPerUpdate(best.front()) * static_cast<double>(streams) * 3.0 + 1.0;
    const auto most = static_cast<std::size_t>(kMostTaps / perList);
    if (lists.size() > most)
        lists.resize(most);

    for (std::size_t n = 0; n < lists.size(); ++n)
    {
        if (resetHalfWay && n == lists.size() / 2)
        {
            for (std::size_t s = 0; s < streams; ++s)
            {
                best[s].reset();
                portable[s].reset();
            }
            // Without optimisation a new bank starts from zeros, a reset one
            // from its first sample: the match is a new bank, reset.
            fresh.assign(streams, best.front());
            if (level == Filterbank::NONE)
                for (Filterbank& bank : fresh)
                    bank.reset();
        }
        for (std::size_t s = 0; s < streams; ++s)
        {
            const float x = lists[n][s];
            best[s].update(x);
            portable[s].update(x);
            checkNorms(best[s]);
            checkSame(best[s], portable[s], "the paths differ");
            if (!fresh.empty())
            {
                fresh[s].update(x);
                checkSame(best[s], fresh[s], "a reset bank differs from a new one");
            }
        }
    }
    return 0;
}
