// The filterbank against the plain reference (the update algorithm written
// out with circular_buffer<float> histories and complex<double> kernels summed
// in order) on random input, in every optimisation level.

#include "testing/wavelet/filterbank_probe.h"
#include "testing/wavelet/reference_filterbank.h"

#include "wavelet/core/filterbank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace filterbank_reference_test
{
using namespace wavelet;
using Probe = wavelet::FilterbankProbe;

namespace
{

struct Scenario
{
    const char* name;
    float samplerate;
    float frequencyMin;
    float frequencyMax;
    float bandsPerOctave;
    std::function<void(Filterbank&)> configure; // shared wavelet attributes and the like
    std::size_t samples;
    bool unoptimised = true; // also without optimisation
};

struct Case
{
    Scenario setup;
    Filterbank::Optimisation level;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.setup.name << " level " << static_cast<int>(c.level);
}

const char* const LEVEL_NAMES[] = {"none", "standard", "aggressive"};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.setup.name) + "_" + LEVEL_NAMES[info.param.level];
}

class AgainstReference : public ::testing::TestWithParam<Case>
{
};

TEST_P(AgainstReference, SameOutputsAndNorms)
{
    const Case c = GetParam();
    const Scenario& s = c.setup;
    Filterbank bank(s.samplerate, s.frequencyMin, s.frequencyMax, s.bandsPerOctave);
    bank.setAttribute("optimisation", c.level);
    s.configure(bank);
    reference::PlainFilterbank plain(Probe::prototype(bank), s.frequencyMin, s.frequencyMax,
                                     s.bandsPerOctave, c.level, bank.getAttribute<bool>("rescale"));
    ASSERT_EQ(bank.size(), plain.size());
    ASSERT_GT(bank.size(), 0u);
    EXPECT_EQ(Probe::windows(bank),
              [&]
              {
                  std::vector<unsigned long> w;
                  for (const auto& f : plain.filters)
                      w.push_back(f->window_size.value);
                  return w;
              }());
    EXPECT_EQ(Probe::decimationFactors(bank), plain.decimationFactors);

    // Outputs agree within 1e-12 of their magnitude. The exception is a
    // band whose window still holds only the copies of the first sample
    // after init or reset (the first sample, or the first F for a band of
    // factor F): the output is then the small residue of a kernel that sums
    // to almost zero, where every order of summation carries a rounding of
    // the order of 1e-16 of the summed magnitudes; there the difference is
    // held to 1e-14 of those.
    std::mt19937 generator(11);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    double worst = 0.0;
    std::size_t filledAt = 0;
    for (std::size_t k = 0; k < s.samples; ++k)
    {
        if (k == s.samples / 2)
        {
            bank.reset();
            plain.reset();
            filledAt = k;
        }
        const float x = normal(generator);
        bank.update(x);
        plain.update(x);
        const bool filled = filledAt > 0 || c.level != Filterbank::NONE;
        for (std::size_t i = 0; i < bank.size(); ++i)
        {
            const std::size_t factor = plain.decimationFactors.empty()
                                           ? 1
                                           : static_cast<std::size_t>(plain.decimationFactors[i]);
            const bool filling = filled && k - filledAt < factor;
            const double magnitude = std::abs(plain.outputs[i]);
            const double error = std::abs(bank.outputs[i] - plain.outputs[i]);
            const double tolerance = filling ? 1e-14 * plain.termMagnitude(i) : 1e-12 * magnitude;
            ASSERT_LE(error, tolerance) << "band " << i << " sample " << k << ": "
                                        << bank.outputs[i] << " vs " << plain.outputs[i];
            ASSERT_LE(std::abs(bank.norms[i] - plain.norms[i]), 3.0 * tolerance * magnitude);
            if (!filling && magnitude > 0.0)
                worst = std::max(worst, error / magnitude);
        }
    }
    std::ostringstream text;
    text << worst;
    RecordProperty("worst_relative_error", text.str());
}

// An impulse, then silence: while the impulse crosses the bands' windows and
// through the low-pass filters' tails the bank follows the reference. The
// bound is the rounding of the summed terms, as outputs pass through 0.
struct ImpulseCase
{
    const char* name;
    float samplerate;
    float frequencyMin;
    float frequencyMax;
    Filterbank::Optimisation level;
};

void PrintTo(const ImpulseCase& c, std::ostream* os)
{
    *os << c.name << " level " << static_cast<int>(c.level);
}

class ImpulseAgainstReference : public ::testing::TestWithParam<ImpulseCase>
{
};

TEST_P(ImpulseAgainstReference, SameOutputs)
{
    const ImpulseCase c = GetParam();
    Filterbank bank(c.samplerate, c.frequencyMin, c.frequencyMax, 4.0f);
    bank.setAttribute("optimisation", c.level);
    reference::PlainFilterbank plain(Probe::prototype(bank), c.frequencyMin, c.frequencyMax, 4.0f,
                                     c.level, true);
    ASSERT_EQ(bank.size(), plain.size());
    std::size_t longest = 0;
    for (const auto& history : Probe::histories(bank))
        longest = std::max(longest, history.second);
    // A band that AGGRESSIVE skips keeps the bound of its last computation.
    std::vector<double> bound(bank.size(), 0.0);
    for (std::size_t k = 0; k < longest + longest / 4 + 10; ++k)
    {
        // Silence first fills the decimated histories.
        const float x = k == 1 ? 1.0f : 0.0f;
        bank.update(x);
        plain.update(x);
        for (std::size_t i = 0; i < bank.size(); ++i)
        {
            const unsigned factor = plain.decimationFactors.empty()
                                        ? 1u
                                        : static_cast<unsigned>(plain.decimationFactors[i]);
            if (c.level != Filterbank::AGGRESSIVE || (plain.sampleCounter - 1) % factor == 0)
                bound[i] = 1e-12 * plain.termMagnitude(i);
            ASSERT_LE(std::abs(bank.outputs[i] - plain.outputs[i]), bound[i])
                << "band " << i << " sample " << k << ": " << bank.outputs[i] << " vs "
                << plain.outputs[i];
        }
    }
}

std::vector<ImpulseCase> impulseCases()
{
    std::vector<ImpulseCase> cases;
    // Without optimisation the box's layout is left to FilterbankImpulse,
    // which asks for exact zeros.
    cases.push_back({"khz", 1000.0f, 20.0f, 200.0f, Filterbank::NONE});
    for (auto level : {Filterbank::STANDARD, Filterbank::AGGRESSIVE})
    {
        cases.push_back({"khz", 1000.0f, 20.0f, 200.0f, level});
        cases.push_back({"box", 200.0f, 0.1f, 50.0f, level});
    }
    return cases;
}

std::string impulseName(const ::testing::TestParamInfo<ImpulseCase>& info)
{
    return std::string(info.param.name) + "_" + LEVEL_NAMES[info.param.level];
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImpulseAgainstReference, ::testing::ValuesIn(impulseCases()),
                         impulseName);

void defaults(Filterbank&) {}

const Scenario SCENARIOS[] = {
    {"worked", 100.0f, 1.0f, 10.0f, 4.0f, defaults, 3000},
    {"box", 200.0f, 0.1f, 50.0f, 4.0f, defaults, 1500},
    {"audio", 8000.0f, 50.0f, 4000.0f, 6.0f, defaults, 1500},
    {"odd_octaves", 1000.0f, 3.0f, 300.0f, 2.5f, defaults, 2000},
    {"morlet_shape", 100.0f, 0.5f, 30.0f, 3.0f,
     [](Filterbank& b)
     {
         b.setAttribute("omega0", 6.5f);
         b.setAttribute("delay", 2.0f);
         b.setAttribute("padding", 0.5f);
         b.setAttribute("rescale", false);
     },
     2000},
    {"paul", 100.0f, 1.0f, 20.0f, 4.0f, [](Filterbank& b) { b.setAttribute("family", PAUL); },
     2000},
    {"paul_order_5", 100.0f, 1.0f, 20.0f, 4.0f,
     [](Filterbank& b)
     {
         b.setAttribute("family", PAUL);
         b.setAttribute("order", 5.0f);
     },
     2000},
    {"spectral", 100.0f, 1.0f, 10.0f, 4.0f,
     [](Filterbank& b) { b.setAttribute("mode", Wavelet::SPECTRAL); }, 1000},
    // Windows of three taps and a few more.
    {"box_delay_0", 200.0f, 0.1f, 50.0f, 4.0f, [](Filterbank& b) { b.setAttribute("delay", 0.0f); },
     3000},
    {"box_omega0_2", 200.0f, 0.1f, 50.0f, 4.0f,
     [](Filterbank& b)
     {
         b.setAttribute("omega0", 2.0f);
         b.setAttribute("delay", 0.25f);
     },
     1500},
    // Factors up to 2500: the lowest bands' filters run in the delta form.
    // (Unoptimised, its windows of 30000 taps sum past the bound's rounding.)
    {"fast", 20000.0f, 2.0f, 100.0f, 4.0f, defaults, 1500, false},
    {"spectral_delay_0", 100.0f, 1.0f, 10.0f, 4.0f,
     [](Filterbank& b)
     {
         b.setAttribute("mode", Wavelet::SPECTRAL);
         b.setAttribute("delay", 0.0f);
     },
     1000},
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const Scenario& s : SCENARIOS)
        for (auto level : {Filterbank::NONE, Filterbank::STANDARD, Filterbank::AGGRESSIVE})
            if (level != Filterbank::NONE || s.unoptimised)
                cases.push_back({s, level});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Setups, AgainstReference, ::testing::ValuesIn(allCases()), caseName);

} // namespace
} // namespace filterbank_reference_test
