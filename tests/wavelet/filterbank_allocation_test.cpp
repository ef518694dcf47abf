// The filterbank's update allocates nothing, and refused layouts are refused
// before their kernels or histories are allocated. The global allocation
// operators of this test program are replaced to count.

#include "testing/allocation/allocation_counter.h"

#include "wavelet/core/filterbank.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{

using wavelet::Filterbank;

struct Setting
{
    const char* name;
    float samplerate;
    float frequencyMin;
    float frequencyMax;
    float bandsPerOctave;
    Filterbank::Optimisation level;
};

void PrintTo(const Setting& c, std::ostream* os) { *os << c.name; }

class UpdateAllocations : public ::testing::TestWithParam<Setting>
{
};

TEST_P(UpdateAllocations, NoneInSteadyStateNorAfterResetOrRestart)
{
    const Setting s = GetParam();
    Filterbank bank(s.samplerate, s.frequencyMin, s.frequencyMax, s.bandsPerOctave);
    bank.setAttribute("optimisation", s.level);
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> input(3000);
    for (auto& v : input)
        v = uniform(generator);

    allocation::Scope scope;
    for (float x : input)
        bank.update(x);
    bank.reset();
    for (float x : input)
        bank.update(x);
    // The samples after a restart run as those after a reset: the first ones tell.
    bank.restart();
    for (std::size_t k = 0; k < 100; ++k)
        bank.update(input[k]);
    EXPECT_EQ(scope.counts().allocations, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UpdateAllocations,
    ::testing::Values(Setting{"box_none", 200.0f, 0.1f, 50.0f, 4.0f, Filterbank::NONE},
                      Setting{"box_standard", 200.0f, 0.1f, 50.0f, 4.0f, Filterbank::STANDARD},
                      Setting{"box_aggressive", 200.0f, 0.1f, 50.0f, 4.0f, Filterbank::AGGRESSIVE},
                      Setting{"audio_standard", 44100.0f, 20.0f, 20000.0f, 12.0f,
                              Filterbank::STANDARD},
                      Setting{"no_bands", 100.0f, 10.0f, 10.0f, 4.0f, Filterbank::STANDARD}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UpdateAllocations, CountingSeesAllocations)
{
    allocation::Scope scope;
    auto* v = new std::vector<double>(1000);
    delete v;
    EXPECT_EQ(scope.counts().allocations, 2u);
    EXPECT_EQ(scope.counts().largest, 8000u);
}

// Filterbanks of layouts never built before, copied, run, reset and gone,
// leave nothing allocated behind: their layouts leave the cache with them and
// their streams' memory goes back (a fuzzer takes what a run leaves for a
// leak, and runs it again to look).
TEST(UpdateAllocations, FilterbanksGoneLeaveNothingBehind)
{
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    Filterbank(200.0f, 0.1f, 50.0f, 4.0f).update(0.5f); // the caches made once
    for (const auto level : {Filterbank::NONE, Filterbank::STANDARD, Filterbank::AGGRESSIVE})
    {
        allocation::Scope scope;
        {
            // 0.1 to 37 Hz: a range no other test builds.
            Filterbank first(200.0f, 0.1f, 37.0f + static_cast<float>(level), 4.0f);
            first.setAttribute("optimisation", level);
            first.setAttribute("omega0", 6.0f);
            std::vector<Filterbank> banks(40, first);
            for (int k = 0; k < 300; ++k)
                for (Filterbank& bank : banks)
                    bank.update(uniform(generator));
            banks.front().reset();
            banks.front().update(0.5f);
        }
        const allocation::Counts counts = scope.counts();
        EXPECT_GT(counts.allocations, 0u);
        EXPECT_EQ(counts.releases, counts.allocations) << "level " << static_cast<int>(level);
    }
}

// Layouts past the bounds are refused while nothing large has been allocated.
struct Refusal
{
    const char* name;
    float samplerate;
    float frequencyMin;
    float frequencyMax;
    float bandsPerOctave;
    const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class RefusedBeforeAllocating : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(RefusedBeforeAllocating, Construction)
{
    const Refusal r = GetParam();
    allocation::Scope scope;
    try
    {
        Filterbank bank(r.samplerate, r.frequencyMin, r.frequencyMax, r.bandsPerOctave);
        FAIL() << "accepted";
    }
    catch (const std::domain_error& error)
    {
        EXPECT_STREQ(error.what(), r.message);
    }
    EXPECT_LT(scope.counts().largest, 1u << 20);
}

INSTANTIATE_TEST_SUITE_P(Bounds, RefusedBeforeAllocating,
                         ::testing::Values(
                             // A kernel of 3.4e8 samples.
                             Refusal{"kernel", 100.0f, 1e-6f, 10.0f, 4.0f,
                                     "Attribute value out of range. Range: [1 ; 16777216]"},
                             // The lowest frequency allowed: 44 octaves of kernels.
                             Refusal{"lowest_frequency", 100.0f, 1e-12f, 10.0f, 1.0f,
                                     "Attribute value out of range. Range: [1 ; 16777216]"},
                             // A million bands per octave.
                             Refusal{"bands", 100.0f, 1.0f, 10.0f, 1e6f,
                                     "Attribute value out of range. Range: [0 ; 4096]"},
                             // The largest bands per octave: band steps beyond any integer.
                             Refusal{"largest_bands_per_octave", 100.0f, 1.0f, 10.0f, 3.4e38f,
                                     "Attribute value out of range. Range: [0 ; 4096]"},
                             // 3000 bands whose kernels add up to 9e7 taps.
                             Refusal{"total_taps", 44100.0f, 0.5f, 20000.0f, 200.0f,
                                     "Attribute value out of range. Range: [0 ; 33554432]"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(RefusedBeforeAllocating, DecimatedHistory)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    bank.setAttribute("optimisation", Filterbank::STANDARD);
    allocation::Scope scope;
    try
    {
        bank.setAttribute("frequency_min", 1e-6f); // factor 2e7 x window
        FAIL() << "accepted";
    }
    catch (const std::domain_error& error)
    {
        EXPECT_STREQ(error.what(), "Attribute value out of range. Range: [1 ; 16777216]");
    }
    EXPECT_LT(scope.counts().largest, 1u << 20);
    // The old layout goes on working.
    EXPECT_EQ(bank.size(), 13u);
    bank.update(1.0f);
    EXPECT_EQ(bank.outputs.size(), 13u);
}

} // namespace
