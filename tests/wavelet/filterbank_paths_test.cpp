// The filterbank's instruction-set paths (portable, and AVX2 where the
// processor has it) give identical results, and the vector loops never let a
// sample outside a band's window reach its output, whatever the window's size.

#include "testing/wavelet/filterbank_probe.h"

#include "wavelet/core/filterbank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace wavelet;
using Probe = wavelet::FilterbankProbe;

namespace
{

struct PathCase
{
    const char* name;
    float samplerate;
    float frequencyMin;
    float frequencyMax;
    float bandsPerOctave;
    Filterbank::Optimisation level;
    std::function<void(Filterbank&)> configure;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

std::vector<PathCase> pathCases()
{
    const auto none = [](Filterbank&) {};
    const auto paul = [](Filterbank& b) { b.setAttribute("family", PAUL); };
    const auto spectral = [](Filterbank& b) { b.setAttribute("mode", Wavelet::SPECTRAL); };
    // Windows of a few taps: their vector loads must stay inside the window,
    // also where it starts or ends the sample arena.
    const auto shortWindows = [](float delay, float omega0)
    {
        return [delay, omega0](Filterbank& b)
        {
            b.setAttribute("delay", delay);
            b.setAttribute("omega0", omega0);
        };
    };
    std::vector<PathCase> cases;
    for (auto level : {Filterbank::NONE, Filterbank::STANDARD, Filterbank::AGGRESSIVE})
    {
        cases.push_back({"box", 200.0f, 0.1f, 50.0f, 4.0f, level, none});
        cases.push_back({"paul", 1000.0f, 5.0f, 400.0f, 5.0f, level, paul});
        cases.push_back({"spectral", 1000.0f, 10.0f, 300.0f, 3.0f, level, spectral});
        cases.push_back(
            {"box_delay_0", 200.0f, 0.1f, 50.0f, 4.0f, level, shortWindows(0.0f, 5.0f)});
        cases.push_back(
            {"box_delay_0_1", 200.0f, 0.1f, 50.0f, 4.0f, level, shortWindows(0.1f, 5.0f)});
        cases.push_back(
            {"box_omega0_1", 200.0f, 0.1f, 50.0f, 4.0f, level, shortWindows(0.25f, 1.0f)});
        cases.push_back(
            {"box_omega0_2", 200.0f, 0.1f, 50.0f, 4.0f, level, shortWindows(0.3f, 2.0f)});
        cases.push_back({"spectral_delay_0", 1000.0f, 10.0f, 300.0f, 3.0f, level,
                         [](Filterbank& b)
                         {
                             b.setAttribute("mode", Wavelet::SPECTRAL);
                             b.setAttribute("delay", 0.0f);
                         }});
    }
    return cases;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class FilterbankPaths : public ::testing::TestWithParam<PathCase>
{
};

// Every path on the same input, with a reset, an infinite burst and a quiet
// stretch: outputs and norms bit for bit equal to the portable path's.
TEST_P(FilterbankPaths, IdenticalToThePortableLoops)
{
    const PathCase c = GetParam();
    Filterbank portable(c.samplerate, c.frequencyMin, c.frequencyMax, c.bandsPerOctave);
    portable.setAttribute("optimisation", c.level);
    c.configure(portable);
    Filterbank best(portable);
    // Without AVX2 both run the portable loops, whose reads are checked all
    // the same under the sanitizers.
    Probe::usePortableLoops(portable);

    std::mt19937 generator(5);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (std::size_t k = 0; k < 3000; ++k)
    {
        float x = normal(generator);
        if (k == 1200)
            for (Filterbank* bank : {&portable, &best})
                bank->reset();
        if (k >= 2000 && k < 2003)
            x = std::numeric_limits<float>::infinity();
        if (k >= 2500)
            x = 0.0f;
        portable.update(x);
        best.update(x);
        for (std::size_t i = 0; i < portable.size(); ++i)
            ASSERT_TRUE(sameBits(best.outputs[i].real(), portable.outputs[i].real()) &&
                        sameBits(best.outputs[i].imag(), portable.outputs[i].imag()) &&
                        sameBits(best.norms[i], portable.norms[i]))
                << "band " << i << " sample " << k << ": " << best.outputs[i] << " vs "
                << portable.outputs[i];
    }
}

std::string pathName(const ::testing::TestParamInfo<PathCase>& param)
{
    static const char* const LEVELS[] = {"none", "standard", "aggressive"};
    return std::string(param.param.name) + "_" + LEVELS[param.param.level];
}

INSTANTIATE_TEST_SUITE_P(Layouts, FilterbankPaths, ::testing::ValuesIn(pathCases()), pathName);

// Without optimisation all bands read one raw history. A NaN sample spoils a
// band's output exactly while it lies in the band's window, on every path:
// the loops of short kernels load samples in groups of four and must mask
// those beyond their taps, for mirrored kernels (Morlet) and whole ones
// (Paul) alike.
class FilterbankWindows : public ::testing::TestWithParam<Family>
{
};

TEST_P(FilterbankWindows, SamplesOutsideTheWindowNeverCount)
{
    Filterbank first(1000.0f, 20.0f, 400.0f, 3.0f);
    first.setAttribute("family", GetParam());
    std::vector<Filterbank> banks(2, first);
    Probe::usePortableLoops(banks[0]);
    const auto windows = Probe::windows(first);
    ASSERT_GT(Probe::paddedBands(first), 0u);
    ASSERT_LT(Probe::paddedBands(first), first.size());

    std::mt19937 generator(9);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (std::size_t k = 0; k < windows.back(); ++k)
    {
        const float x = uniform(generator);
        for (auto& bank : banks)
            bank.update(x);
    }
    // The NaN, then k more samples: band i's window holds it while k < N_i;
    // it stays in the history until k reaches the longest window.
    for (std::size_t k = 0; k < windows.back() + 4; ++k)
    {
        const float x = k == 0 ? std::numeric_limits<float>::quiet_NaN() : uniform(generator);
        for (auto& bank : banks)
        {
            bank.update(x);
            for (std::size_t i = 0; i < bank.size(); ++i)
                ASSERT_EQ(std::isnan(bank.outputs[i].real()), k < windows[i])
                    << "band " << i << " (" << windows[i] << " taps), " << k << " samples after";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FilterbankWindows, ::testing::Values(MORLET, PAUL));

} // namespace
