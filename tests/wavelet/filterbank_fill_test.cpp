// The first sample after init or reset fills every decimated history with its
// filter's output after two runs for each sample of history. A filter in the delta
// form settles from its closed form instead of stepping: the same state as the steps
// to their rounding, at a cost that no longer grows with the history. Only the direct
// form's filters step.

#include "testing/wavelet/filterbank_probe.h"

#include "wavelet/core/filterbank.h"
#include "wavelet/core/lowpass_filter.h"
#include "wavelet/wavelets/morlet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace filterbank_fill_test
{
using namespace wavelet;
using Probe = wavelet::FilterbankProbe;

namespace
{

// While it lives, the layouts built step the delta form's fills too, as they would
// without their closed form.
class Stepping
{
public:
    Stepping() : old(Probe::setDeltaSettles(false)) {}
    ~Stepping() { Probe::setDeltaSettles(old); }
    Stepping(const Stepping&) = delete;
    Stepping& operator=(const Stepping&) = delete;

private:
    bool old;
};

// A bank whose low bands are decimated past 1024 (their filters run in the delta
// form), with histories short enough to step through quickly.
Filterbank deltaBank(Filterbank::Optimisation level, float delay = 1.5f)
{
    Filterbank bank(44100.0f, 20.0f, 20.0f, 4.0f);
    bank.setAttribute("optimisation", level);
    bank.setAttribute("delay", delay);
    bank.setAttribute("frequency_min", 1.0f);
    return bank;
}

std::vector<int> deltaFactors(const Filterbank& bank)
{
    std::vector<int> factors;
    for (const auto& history : Probe::histories(bank))
        if (history.first >= 2 && LowpassFilter::runsDeltaForm(0.8 / history.first))
            factors.push_back(history.first);
    return factors;
}

// The index of each history, ascending factor, with its factor.
std::size_t historyOf(const Filterbank& bank, int factor)
{
    const auto histories = Probe::histories(bank);
    for (std::size_t h = 0; h < histories.size(); ++h)
        if (histories[h].first == factor)
            return h;
    return histories.size();
}

std::vector<float> noise(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal(0.2f, 1.0f);
    std::vector<float> values(count);
    for (auto& v : values)
        v = normal(generator);
    return values;
}

bool sameBits(const std::vector<std::complex<double>>& a,
              const std::vector<std::complex<double>>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

} // namespace

// The closed form against the steps themselves, from a few steps to a history's
// fill and past the filter's settling, for filters of low and very low cutoffs.
TEST(LowpassClosedForm, AgreesWithTheSteps)
{
    for (const int factor : {1025, 3000, 100000, 1000000})
        for (const std::uint64_t steps : {1ull, 2ull, 3ull, 1000ull, 13ull * 1025, 4000000ull})
        {
            SCOPED_TRACE("factor " + std::to_string(factor) + ", " + std::to_string(steps) +
                         " steps");
            LowpassFilter filter(1.0, 4, 0.05);
            filter.cutoff.set(0.8 / factor);
            ASSERT_TRUE(filter.deltaForm);
            const double* d = filter.deltaNumerator.data();
            const double* c = filter.deltaDenominator.data();
            double stepped[4] = {};
            for (std::uint64_t r = 0; r < steps; ++r)
                LowpassFilter::deltaStep4(d, c, stepped, 1.0);
            double closed[4];
            LowpassFilter::deltaRestState4(d, c, steps, closed);
            // The steps round at every one of them; a handful agree all but exactly.
            const double tolerance = steps <= 3 ? 1e-15 : 1e-10;
            for (int k = 0; k < 4; ++k)
                EXPECT_LE(std::fabs(closed[k] - stepped[k]), tolerance * std::fabs(stepped[k]))
                    << "state " << k << ": " << closed[k] << " against " << stepped[k];
        }
}

// Every history in the delta form settles, and none in the direct form: the filter
// states the first sample leaves, and each output from then on, agree with a bank that
// stepped, to the steps' rounding; on both instruction-set paths, after the first
// sample and after a reset.
TEST(FilterbankFill, SettlingAgreesWithStepping)
{
    // A short delay leaves windows of three taps: a fill of six runs a sample of
    // history, before the filters settle, where each run still moves the state.
    for (const float delay : {1.5f, 0.2f})
        for (const auto level : {Filterbank::STANDARD, Filterbank::AGGRESSIVE})
            for (const bool portable : {false, true})
            {
                SCOPED_TRACE(
                    std::string(level == Filterbank::STANDARD ? "standard" : "aggressive") +
                    (portable ? ", portable" : ", best") + ", delay " + std::to_string(delay));
                Filterbank stepping = [&]
                {
                    const Stepping steps;
                    return deltaBank(level, delay);
                }();
                Filterbank settling = deltaBank(level, delay);
                if (portable)
                {
                    Probe::usePortableLoops(stepping);
                    Probe::usePortableLoops(settling);
                }
                const std::vector<int> delta = deltaFactors(settling);
                ASSERT_GE(delta.size(), 4u);
                EXPECT_EQ(Probe::settlingFactors(stepping), std::vector<int>{});
                EXPECT_EQ(Probe::settlingFactors(settling), delta);

                const std::vector<float> input = noise(3000, 7);
                for (std::size_t k = 0; k < input.size(); ++k)
                {
                    if (k == 1500)
                    {
                        stepping.reset();
                        settling.reset();
                    }
                    stepping.update(input[k]);
                    settling.update(input[k]);
                    if (k == 0 || k == 1500)
                        for (const int factor : delta)
                        {
                            const std::size_t h = historyOf(settling, factor);
                            const auto a = Probe::lowpassState(stepping, h);
                            const auto b = Probe::lowpassState(settling, h);
                            for (std::size_t i = 0; i < 4; ++i)
                                ASSERT_LE(std::fabs(a[i] - b[i]), 1e-10 * std::fabs(a[i]))
                                    << "factor " << factor << " state " << i << " sample " << k;
                        }
                    for (std::size_t i = 0; i < stepping.size(); ++i)
                    {
                        // A sample of history may round to the neighbouring float.
                        const double scale = std::abs(stepping.outputs[i]) + 1e-6;
                        ASSERT_LE(std::abs(stepping.outputs[i] - settling.outputs[i]), 1e-6 * scale)
                            << "band " << i << " sample " << k;
                    }
                }
            }
}

// A zero or non-finite first sample (the sign of a zero, the NaN of an infinity less
// an infinity) is not scaled into the closed form: those fills give the bits the
// steps give, the samples that fill the histories, the outputs and the filter states,
// and a later reset with a finite sample settles as a new bank does.
TEST(FilterbankFill, ZeroAndNonFiniteSamplesGiveTheStepsBits)
{
    const float inputs[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (const float x : inputs)
    {
        SCOPED_TRACE(x);
        Filterbank stepping = [&]
        {
            const Stepping steps;
            return deltaBank(Filterbank::AGGRESSIVE);
        }();
        Filterbank settling = deltaBank(Filterbank::AGGRESSIVE);
        Filterbank fresh(settling);
        stepping.update(x);
        settling.update(x);
        EXPECT_TRUE(sameBits(stepping.outputs, settling.outputs));
        for (const int factor : deltaFactors(settling))
        {
            const std::size_t h = historyOf(settling, factor);
            const auto a = Probe::lowpassState(stepping, h);
            const auto b = Probe::lowpassState(settling, h);
            EXPECT_EQ(std::memcmp(a.data(), b.data(), 4 * sizeof(double)), 0) << factor;
            // What fills the history: the closed form would give infinity for NaN, -0 for 0.
            const double filledStepping = Probe::newest(stepping, h);
            const double filledSettling = Probe::newest(settling, h);
            EXPECT_EQ(std::memcmp(&filledStepping, &filledSettling, sizeof(double)), 0)
                << factor << ": " << filledStepping << " against " << filledSettling;
        }
        settling.reset();
        for (const float y : noise(200, 3))
        {
            settling.update(y);
            fresh.update(y);
            ASSERT_TRUE(sameBits(settling.outputs, fresh.outputs));
        }
    }
}

// The plan's steps are the direct form's, two for each sample of their histories; the
// delta form's settle whatever their histories hold (some 11.7 billion steps, eight
// seconds, at 243 bands an octave decimated by thousands). A bank that steps them
// plans them too.
TEST(FilterbankFill, OnlyTheDirectFormSteps)
{
    struct Case
    {
        const char* name;
        float rate, minimum, maximum, perOctave, delay;
        Filterbank::Optimisation level;
    };
    const Case cases[] = {
        {"defaults", 200.0f, 0.1f, 50.0f, 4.0f, 1.5f, Filterbank::STANDARD},
        {"audio rate", 44100.0f, 0.1f, 50.0f, 24.0f, 1.5f, Filterbank::AGGRESSIVE},
        {"bands by the hundred", 516900.0f, 0.1f, 34.2746f, 243.0f, 1.5f, Filterbank::AGGRESSIVE},
        {"long windows", 200.0f, 0.1f, 50.0f, 8.0f, 3000.0f, Filterbank::AGGRESSIVE},
    };
    for (const Case& c : cases)
        for (const bool settles : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (settles ? "" : ", stepping"));
            const bool old = Probe::setDeltaSettles(settles);
            Filterbank bank(c.rate, c.maximum, c.maximum, 1.0f);
            bank.setAttribute("optimisation", c.level);
            bank.setAttribute("delay", c.delay);
            bank.setAttribute("bands_per_octave", c.perOctave);
            bank.setAttribute("frequency_min", c.minimum);
            std::uint64_t planned = 0;
            Filterbank::plannedStreamBytes(Probe::prototype(bank), c.minimum, c.maximum,
                                           c.perOctave, c.level, nullptr, nullptr, &planned);
            Probe::setDeltaSettles(old);
            std::vector<int> delta;
            std::uint64_t direct = 0;
            std::uint64_t all = 0;
            for (const auto& history : Probe::histories(bank))
            {
                if (history.first < 2)
                    continue;
                all += 2 * history.second;
                if (LowpassFilter::runsDeltaForm(0.8 / history.first))
                    delta.push_back(history.first);
                else
                    direct += 2 * history.second;
            }
            EXPECT_EQ(Probe::settlingFactors(bank), settles ? delta : std::vector<int>{});
            EXPECT_EQ(planned, settles ? direct : all);
        }
}

// The fill runs the steps its plan counts and no more: two for each sample of history
// whose filter is in the direct form, lane by lane, and none of a history that settles
// from the closed form (stepped anyway before its state is overwritten, the outputs
// would be the same and the first list take seconds again); after a reset too. A bank
// that steps the delta form runs those as well.
TEST(FilterbankFill, RunsTheStepsItsPlanCounts)
{
    struct Case
    {
        const char* name;
        float rate, minimum, maximum, perOctave, delay;
        Filterbank::Optimisation level;
    };
    const Case cases[] = {
        {"defaults", 200.0f, 0.1f, 50.0f, 4.0f, 1.5f, Filterbank::STANDARD},
        {"both forms", 44100.0f, 1.0f, 20.0f, 4.0f, 1.5f, Filterbank::AGGRESSIVE},
        {"both forms, every ring", 44100.0f, 1.0f, 20.0f, 4.0f, 1.5f, Filterbank::STANDARD},
        {"the delta form alone", 44100.0f, 1.0f, 10.0f, 4.0f, 1.5f, Filterbank::AGGRESSIVE},
        {"long windows", 200.0f, 0.1f, 50.0f, 8.0f, 300.0f, Filterbank::AGGRESSIVE},
    };
    bool mixed = false; // a bank with histories of both forms
    for (const Case& c : cases)
        for (const bool settles : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (settles ? "" : ", stepping"));
            const bool old = Probe::setDeltaSettles(settles);
            Filterbank bank(c.rate, c.maximum, c.maximum, 1.0f);
            bank.setAttribute("optimisation", c.level);
            bank.setAttribute("delay", c.delay);
            bank.setAttribute("bands_per_octave", c.perOctave);
            bank.setAttribute("frequency_min", c.minimum);
            std::uint64_t planned = 0;
            Filterbank::plannedStreamBytes(Probe::prototype(bank), c.minimum, c.maximum,
                                           c.perOctave, c.level, nullptr, nullptr, &planned);
            Probe::setDeltaSettles(old);
            std::uint64_t direct = 0;
            std::uint64_t delta = 0;
            for (const auto& history : Probe::histories(bank))
                if (history.first >= 2)
                    (LowpassFilter::runsDeltaForm(0.8 / history.first) ? delta : direct) +=
                        2 * history.second;
            ASSERT_EQ(planned, settles ? direct : direct + delta);
            mixed = mixed || (direct > 0 && delta > 0);
            for (const float first : {0.5f, -3.0f})
            {
                bank.reset();
                bank.update(first);
                EXPECT_EQ(Probe::fillSteps(bank).first, planned) << first;
                EXPECT_EQ(Probe::fillSteps(bank).second, 0u) << first;
            }
        }
    EXPECT_TRUE(mixed);
}

// A zero or non-finite first sample steps a settling history's filter only until its
// state repeats itself, a handful of steps, never through its history: at 243 bands an
// octave decimated by thousands those would run some 11.7 billion steps (159 s). A small
// bank first, so that a fill that steps on fails quickly.
TEST(FilterbankFill, ZeroAndNonFiniteSamplesSettleInAFewSteps)
{
    struct Case
    {
        const char* name;
        float rate, minimum, maximum, perOctave;
    };
    const Case cases[] = {
        {"a short history", 44100.0f, 1.0f, 20.0f, 4.0f},
        {"bands by the hundred", 516900.0f, 0.1f, 34.2746f, 243.0f},
    };
    const float inputs[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Filterbank bank(c.rate, c.maximum, c.maximum, 1.0f);
        bank.setAttribute("optimisation", Filterbank::AGGRESSIVE);
        bank.setAttribute("bands_per_octave", c.perOctave);
        bank.setAttribute("frequency_min", c.minimum);
        const std::uint64_t settling = Probe::settlingFactors(bank).size();
        ASSERT_GT(settling, 0u);
        for (const float x : inputs)
        {
            SCOPED_TRACE(x);
            bank.reset();
            bank.update(x);
            const std::uint64_t steps = Probe::fillSteps(bank).second;
            EXPECT_GE(steps, settling);
            ASSERT_LE(steps, 4 * settling);
        }
    }
}

} // namespace filterbank_fill_test
