// Filterbank: layout, attributes by name, processing rules, and the cases
// outside the usual layouts (no bands, refused sizes).

#include "error_text.h"
#include "testing/wavelet/filterbank_probe.h"

#include "wavelet/core/filterbank.h"
#include "wavelet/wavelets/morlet.h"
#include "wavelet/wavelets/paul.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace wavelet;
using Probe = wavelet::FilterbankProbe;

namespace
{

std::vector<float> noise(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> values(count);
    for (auto& v : values)
        v = uniform(generator);
    return values;
}

const std::vector<int> WORKED_DELAYS = {20, 24, 28, 33, 40, 48, 57, 67, 80, 96, 114, 135, 161};

TEST(FilterbankLayout, WorkedExampleWithoutOptimisation)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    ASSERT_EQ(bank.size(), 13u);
    const auto& scales = Probe::scales(bank);
    const auto& frequencies = Probe::frequencies(bank);
    for (std::size_t i = 0; i < 13; ++i)
    {
        EXPECT_NEAR(scales[i], 0.02 * std::pow(2.0, (9.0 + static_cast<double>(i)) / 4.0), 1e-15);
        EXPECT_NEAR(frequencies[i], 0.8113840292960824 / scales[i], 1e-12);
    }
    EXPECT_NEAR(scales.front(), 0.095137, 1e-6);
    EXPECT_NEAR(scales.back(), 0.761093, 1e-6);
    EXPECT_NEAR(frequencies.front(), 8.5286, 1e-4);
    EXPECT_NEAR(frequencies.back(), 1.0661, 1e-4);
    EXPECT_EQ(Probe::windows(bank), (std::vector<unsigned long>{41, 49, 57, 67, 81, 97, 115, 135,
                                                                161, 193, 229, 271, 323}));
    EXPECT_EQ(Probe::histories(bank), (std::vector<std::pair<int, std::size_t>>{{1, 323}}));
    EXPECT_TRUE(Probe::decimationFactors(bank).empty());
    EXPECT_TRUE(Probe::lowpassFactors(bank).empty());
    EXPECT_EQ(bank.delaysInSamples(), WORKED_DELAYS);
    EXPECT_EQ(bank.outputs, std::vector<std::complex<double>>(13));
    EXPECT_EQ(bank.norms, std::vector<double>(13));
    for (std::size_t i = 0; i < 13; ++i)
        EXPECT_EQ(Probe::band(bank, i).samplerate.value, 100.0f);
}

class FilterbankDecimatedLayout : public ::testing::TestWithParam<Filterbank::Optimisation>
{
};

TEST_P(FilterbankDecimatedLayout, WorkedExample)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    bank.setAttribute("optimisation", GetParam());
    ASSERT_EQ(bank.size(), 13u);
    const std::vector<int> factors = {2, 3, 4, 4, 5, 6, 8, 9, 11, 13, 16, 19, 23};
    EXPECT_EQ(Probe::decimationFactors(bank), factors);
    EXPECT_EQ(Probe::windows(bank),
              (std::vector<unsigned long>{21, 15, 15, 17, 17, 15, 15, 15, 15, 15, 15, 15, 15}));
    EXPECT_EQ(Probe::histories(bank), (std::vector<std::pair<int, std::size_t>>{{2, 42},
                                                                                {3, 45},
                                                                                {4, 68},
                                                                                {5, 85},
                                                                                {6, 90},
                                                                                {8, 120},
                                                                                {9, 135},
                                                                                {11, 165},
                                                                                {13, 195},
                                                                                {16, 240},
                                                                                {19, 285},
                                                                                {23, 345}}));
    EXPECT_EQ(Probe::lowpassFactors(bank),
              (std::vector<int>{2, 3, 4, 5, 6, 8, 9, 11, 13, 16, 19, 23}));
    EXPECT_EQ(bank.delaysInSamples(), WORKED_DELAYS);
    // The band of factor 3 runs at the float nearest to 100 / 3.
    EXPECT_EQ(Probe::band(bank, 1).samplerate.value, static_cast<float>(100.0 / 3.0));
    for (std::size_t i = 0; i < 13; ++i)
        EXPECT_EQ(Probe::band(bank, i).samplerate.value, static_cast<float>(100.0 / factors[i]));
    // Fourth-order, 0.05 dB, edge at 80 % of the decimated Nyquist frequency.
    const LowpassFilter& filter = Probe::lowpass(bank, 4);
    EXPECT_EQ(filter.order.value, 4);
    EXPECT_EQ(filter.ripple.value, 0.05);
    EXPECT_EQ(filter.cutoff.value, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Levels, FilterbankDecimatedLayout,
                         ::testing::Values(Filterbank::STANDARD, Filterbank::AGGRESSIVE));

// Morlet kernels mirror their halves exactly and are stored folded; Paul's do
// not (the constant factor (2i)^m carries a rounding) and are stored whole.
// Short kernels (the decimated bands', about 15 taps) are kept in groups of
// four, but for windows too short for them: mirrored ones of three taps and
// whole ones of fewer than four.
TEST(FilterbankLayout, MirroredKernelsAreFolded)
{
    Filterbank bank(200.0f, 0.1f, 50.0f, 4.0f);
    EXPECT_EQ(Probe::foldedBands(bank), bank.size());
    EXPECT_GT(Probe::paddedBands(bank), 0u);
    EXPECT_LT(Probe::paddedBands(bank), 10u);
    bank.setAttribute("optimisation", Filterbank::STANDARD);
    EXPECT_EQ(Probe::foldedBands(bank), bank.size());
    EXPECT_EQ(Probe::paddedBands(bank), bank.size());
    bank.setAttribute("mode", Wavelet::SPECTRAL);
    EXPECT_EQ(Probe::foldedBands(bank), 0u);
    bank.setAttribute("mode", Wavelet::TEMPORAL);
    bank.setAttribute("family", PAUL);
    EXPECT_EQ(Probe::foldedBands(bank), 0u);
    const auto windows = Probe::windows(bank);
    const auto groupable = static_cast<std::size_t>(
        std::count_if(windows.begin(), windows.end(), [](unsigned long n) { return n >= 4; }));
    EXPECT_GT(groupable, 0u);
    EXPECT_LT(groupable, bank.size());
    EXPECT_EQ(Probe::paddedBands(bank), groupable);
    bank.setAttribute("delay", 0.0f);
    EXPECT_EQ(Probe::paddedBands(bank), 0u);
    bank.setAttribute("family", MORLET);
    bank.setAttribute("delay", 0.0f);
    EXPECT_EQ(Probe::foldedBands(bank), bank.size());
    EXPECT_EQ(Probe::paddedBands(bank), 0u);
}

TEST(FilterbankLayout, BackToNoOptimisation)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    bank.setAttribute("optimisation", Filterbank::STANDARD);
    bank.setAttribute("optimisation", Filterbank::NONE);
    EXPECT_TRUE(Probe::decimationFactors(bank).empty());
    EXPECT_EQ(Probe::histories(bank), (std::vector<std::pair<int, std::size_t>>{{1, 323}}));
    EXPECT_TRUE(Probe::lowpassFactors(bank).empty());
}

TEST(FilterbankLayout, FactorOneBandsShareTheRawHistory)
{
    Filterbank bank(100.0f, 1.0f, 40.0f, 4.0f);
    bank.setAttribute("optimisation", Filterbank::STANDARD);
    const auto& factors = Probe::decimationFactors(bank);
    ASSERT_FALSE(factors.empty());
    EXPECT_EQ(factors.front(), 1);
    EXPECT_EQ(Probe::histories(bank).front().first, 1);
    EXPECT_EQ(Probe::lowpassFactors(bank).front(), 2);
}

TEST(FilterbankAttributes, ConstructionRanges)
{
    EXPECT_EQ(messageOf([] { Filterbank bank(100.0f, 20.0f, 10.0f, 4.0f); }),
              range("0.000000", "10.000000"));
    EXPECT_EQ(messageOf([] { Filterbank bank(100.0f, 1.0f, 60.0f, 4.0f); }),
              range("1.000000", "50.000000"));
    EXPECT_EQ(messageOf([] { Filterbank bank(100.0f, 1.0f, 10.0f, 0.5f); }),
              range("1.000000", std::to_string(static_cast<double>(FLT_MAX))));
    EXPECT_NO_THROW(Filterbank(100.0f, 1.0f, 50.0f, 1.0f)); // limits accepted
}

TEST(FilterbankAttributes, DefaultsAndReads)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    EXPECT_EQ(bank.getAttribute<float>("frequency_min"), 1.0f);
    EXPECT_EQ(bank.getAttribute<float>("frequency_max"), 10.0f);
    EXPECT_EQ(bank.getAttribute<float>("bands_per_octave"), 4.0f);
    EXPECT_EQ(bank.getAttribute<Filterbank::Optimisation>("optimisation"), Filterbank::NONE);
    EXPECT_EQ(bank.getAttribute<Family>("family"), DEFAULT_FAMILY);
    EXPECT_EQ(DEFAULT_FAMILY, MORLET);
    EXPECT_TRUE(bank.getAttribute<bool>("rescale"));
    EXPECT_EQ(bank.getAttribute<float>("samplerate"), 100.0f);
    EXPECT_EQ(bank.getAttribute<float>("omega0"), 5.0f);
    EXPECT_EQ(bank.getAttribute<float>("delay"), 1.5f);
    EXPECT_EQ(bank.getAttribute<float>("padding"), 1.0f);
    EXPECT_EQ(bank.getAttribute<Wavelet::WaveletDomain>("mode"), Wavelet::TEMPORAL);
}

TEST(FilterbankAttributes, RefusedNamesAndTypes)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    EXPECT_EQ(messageOf([&] { bank.setAttribute("scale", 0.5f); }),
              "Attribute scale does not exist or is not shared among filters.");
    EXPECT_THROW(bank.setAttribute("scale", 0.5f), std::runtime_error);
    EXPECT_EQ(messageOf([&] { bank.getAttribute<float>("window_size"); }),
              "Attribute window_size does not exist or is not shared among filters.");
    EXPECT_EQ(messageOf([&] { bank.setAttribute("window_size", 3.0f); }),
              "Attribute window_size does not exist or is not shared among filters.");
    EXPECT_EQ(messageOf([&] { bank.getAttribute<float>("scale"); }),
              "Attribute scale does not exist or is not shared among filters.");

    EXPECT_EQ(messageOf([&] { bank.setAttribute("frequency_min", 2.0); }),
              "Argument value type does not match Attribute type");
    EXPECT_THROW(bank.setAttribute_internal("frequency_min", boost::any(2.0)), boost::bad_any_cast);
    EXPECT_EQ(messageOf([&] { bank.setAttribute("omega0", 6.0); }),
              "Argument value type does not match Attribute type");
    EXPECT_EQ(messageOf([&] { bank.getAttribute<float>("optimisation"); }),
              "Return value type does not match Attribute type");
    EXPECT_EQ(messageOf([&] { bank.getAttribute<double>("omega0"); }),
              "Return value type does not match Attribute type");
    EXPECT_EQ(bank.getAttribute<float>("frequency_min"), 1.0f);

    EXPECT_EQ(messageOf([&] { bank.setAttribute("gain", 1.0f); }), "Unknown attribute name");
    EXPECT_THROW(bank.setAttribute("gain", 1.0f), std::out_of_range);
    EXPECT_THROW(bank.getAttribute<float>("gain"), std::out_of_range);
    EXPECT_THROW(bank.setAttribute("order", 3.0f), std::out_of_range); // Morlet has none
}

TEST(FilterbankAttributes, OptimisationOutOfRangeKeepsTheOldValue)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    bank.setAttribute("optimisation", Filterbank::STANDARD);
    EXPECT_EQ(
        messageOf([&]
                  { bank.setAttribute("optimisation", static_cast<Filterbank::Optimisation>(3)); }),
        range("0", "2"));
    EXPECT_EQ(bank.getAttribute<Filterbank::Optimisation>("optimisation"), Filterbank::STANDARD);
    EXPECT_EQ(messageOf([&] { bank.setAttribute("family", static_cast<Family>(2)); }),
              range("0", "1"));
}

TEST(FilterbankAttributes, SamplerateRaisesTheHighestFrequency)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    EXPECT_EQ(messageOf([&] { bank.setAttribute("frequency_max", 60.0f); }),
              range("1.000000", "50.000000"));
    EXPECT_EQ(bank.getAttribute<float>("frequency_max"), 10.0f);
    bank.setAttribute("samplerate", 200.0f);
    EXPECT_EQ(bank.getAttribute<float>("samplerate"), 200.0f);
    EXPECT_NO_THROW(bank.setAttribute("frequency_max", 100.0f));
    EXPECT_EQ(messageOf([&] { bank.setAttribute("frequency_max", 101.0f); }),
              range("1.000000", "100.000000"));
    // The bands follow the new rate.
    EXPECT_EQ(Probe::band(bank, 0).samplerate.value, 200.0f);
    EXPECT_THROW(bank.setAttribute("samplerate", 200.0), std::runtime_error);
}

TEST(FilterbankAttributes, FrequenciesLimitEachOther)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    bank.setAttribute("frequency_min", 2.0f);
    EXPECT_EQ(messageOf([&] { bank.setAttribute("frequency_max", 1.5f); }),
              range("2.000000", "50.000000"));
    bank.setAttribute("frequency_max", 8.0f);
    EXPECT_EQ(messageOf([&] { bank.setAttribute("frequency_min", 9.0f); }),
              range("0.000000", "8.000000"));
    EXPECT_EQ(bank.getAttribute<float>("frequency_min"), 2.0f);
    EXPECT_EQ(bank.getAttribute<float>("frequency_max"), 8.0f);
}

TEST(FilterbankAttributes, WritesRebuildTheBands)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    bank.setAttribute("bands_per_octave", 8.0f);
    EXPECT_EQ(bank.size(), 26u);
    EXPECT_EQ(bank.outputs.size(), 26u);
    EXPECT_EQ(bank.norms.size(), 26u);
    bank.setAttribute("omega0", 6.0f);
    EXPECT_EQ(dynamic_cast<const MorletWavelet&>(Probe::band(bank, 0)).omega0.value, 6.0f);
    bank.setAttribute("delay", 3.0f);
    EXPECT_EQ(Probe::band(bank, 0).delay.value, 3.0f);
    EXPECT_GT(Probe::windows(bank).front(), 41ul);
    bank.setAttribute("padding", 0.5f);
    EXPECT_EQ(Probe::band(bank, 0).padding.value, 0.5f);
    bank.update(1.0f);
    bank.setAttribute("rescale", false);
    EXPECT_EQ(bank.outputs, std::vector<std::complex<double>>(26));
}

TEST(FilterbankAttributes, FamilySwitchResetsTheSharedAttributes)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    bank.setAttribute("omega0", 6.0f);
    bank.setAttribute("delay", 2.0f);
    bank.setAttribute("padding", 0.5f);
    bank.setAttribute("samplerate", 80.0f);
    bank.setAttribute("family", PAUL);
    EXPECT_EQ(bank.getAttribute<Family>("family"), PAUL);
    EXPECT_EQ(bank.getAttribute<float>("samplerate"), 80.0f); // kept
    EXPECT_EQ(bank.getAttribute<float>("delay"), 1.5f);
    EXPECT_EQ(boost::any_cast<unsigned int>(bank.getAttribute_internal("order")), 2u);
    EXPECT_THROW(bank.getAttribute<float>("omega0"), std::out_of_range);
    EXPECT_NE(dynamic_cast<const PaulWavelet*>(&Probe::band(bank, 0)), nullptr);

    // Paul's order is given as a float and truncated.
    bank.setAttribute("order", 3.7f);
    EXPECT_EQ(boost::any_cast<unsigned int>(bank.getAttribute_internal("order")), 3u);
    EXPECT_EQ(messageOf([&] { bank.getAttribute<float>("order"); }),
              "Return value type does not match Attribute type");
    EXPECT_EQ(messageOf([&] { bank.setAttribute("order", 0.9f); }), range("1", "4294967295"));
    EXPECT_EQ(messageOf([&] { bank.setAttribute("order", 3u); }),
              "Argument value type does not match Attribute type");

    bank.setAttribute("family", MORLET);
    EXPECT_EQ(bank.getAttribute<float>("omega0"), 5.0f);
    EXPECT_EQ(bank.getAttribute<float>("delay"), 1.5f);
    EXPECT_EQ(bank.getAttribute<float>("padding"), 1.0f);
    EXPECT_EQ(bank.getAttribute<float>("samplerate"), 80.0f);
}

TEST(FilterbankAttributes, InfoText)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    const std::string prototype = Probe::prototype(bank).info();
    EXPECT_EQ(bank.info(), "Wavelet Filter:\n"
                           "\tFrequency Range: 1 10\n"
                           "\tBands per Octave: 4\n"
                           "\tOptimisation: 0\n" +
                               prototype);
    EXPECT_EQ(prototype.rfind("Wavelet:\n\tSampling rate: 100\n", 0), 0u);
    bank.setAttribute("optimisation", Filterbank::AGGRESSIVE);
    EXPECT_NE(bank.info().find("\tOptimisation: 2\n"), std::string::npos);
}

TEST(FilterbankCopies, StartFreshWithTheSameAttributes)
{
    Filterbank source(100.0f, 1.0f, 10.0f, 4.0f);
    source.setAttribute("optimisation", Filterbank::STANDARD);
    source.setAttribute("omega0", 6.0f);
    for (float x : noise(50, 1))
        source.update(x);

    Filterbank copy(source);
    EXPECT_EQ(copy.size(), source.size());
    EXPECT_EQ(copy.getAttribute<float>("omega0"), 6.0f);
    EXPECT_EQ(copy.getAttribute<Filterbank::Optimisation>("optimisation"), Filterbank::STANDARD);
    EXPECT_EQ(Probe::windows(copy), Probe::windows(source));
    EXPECT_EQ(copy.outputs, std::vector<std::complex<double>>(source.size()));

    // The copy owns its attributes.
    copy.setAttribute("bands_per_octave", 2.0f);
    EXPECT_EQ(source.getAttribute<float>("bands_per_octave"), 4.0f);
    EXPECT_EQ(source.size(), 13u);

    Filterbank assigned(200.0f, 5.0f, 20.0f, 1.0f);
    assigned = source;
    EXPECT_EQ(assigned.size(), 13u);
    EXPECT_EQ(assigned.getAttribute<float>("samplerate"), 100.0f);
    EXPECT_EQ(assigned.getAttribute<float>("omega0"), 6.0f);
    assigned.setAttribute("frequency_min", 2.0f);
    EXPECT_EQ(source.getAttribute<float>("frequency_min"), 1.0f);

    // A vector of filterbanks grows by copying, as the box does.
    std::vector<Filterbank> banks(3, source);
    banks.push_back(source);
    for (auto& bank : banks)
        bank.update(0.5f);
    EXPECT_EQ(banks[3].outputs, banks[0].outputs);
}

// Copies share the kernel set of their source until a write rebuilds one of
// them, and stay independent streams: each gives exactly the outputs of a
// filterbank built separately from the same attributes and fed the same
// input.
class FilterbankSharing : public ::testing::TestWithParam<Filterbank::Optimisation>
{
};

TEST_P(FilterbankSharing, CopiesShareKernelsAndStayIndependent)
{
    const auto build = [](Filterbank::Optimisation level, float omega0)
    {
        Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
        bank.setAttribute("optimisation", level);
        bank.setAttribute("omega0", omega0);
        return bank;
    };
    Filterbank source = build(GetParam(), 5.0f);
    for (float x : noise(30, 7))
        source.update(x);
    std::vector<Filterbank> copies(3, source);
    Filterbank assigned(200.0f, 5.0f, 20.0f, 1.0f);
    assigned = source;
    for (const Filterbank* copy : {&copies[0], &copies[1], &copies[2], &assigned})
        EXPECT_TRUE(Probe::shareKernels(source, *copy));
    copies[1].setAttribute("omega0", 6.0f);
    EXPECT_FALSE(Probe::shareKernels(source, copies[1]));
    EXPECT_TRUE(Probe::shareKernels(source, copies[2]));

    // Every bank on its own input, one reset half way; the independent
    // equivalents start where the copies did (fresh).
    Filterbank* banks[] = {&copies[0], &copies[1], &copies[2], &assigned};
    std::vector<Filterbank> alone = {build(GetParam(), 5.0f), build(GetParam(), 6.0f),
                                     build(GetParam(), 5.0f), build(GetParam(), 5.0f)};
    // Filterbanks built from equal attributes share one kernel set too.
    EXPECT_TRUE(Probe::shareKernels(source, alone[0]));
    EXPECT_TRUE(Probe::shareKernels(copies[1], alone[1]));
    std::vector<std::vector<float>> inputs;
    for (unsigned b = 0; b < 4; ++b)
        inputs.push_back(noise(300, 20 + b));
    for (std::size_t k = 0; k < 300; ++k)
        for (std::size_t b = 0; b < 4; ++b)
        {
            if (b == 2 && k == 150)
            {
                banks[b]->reset();
                alone[b].reset();
            }
            banks[b]->update(inputs[b][k]);
            alone[b].update(inputs[b][k]);
            ASSERT_EQ(banks[b]->outputs, alone[b].outputs) << "bank " << b << " sample " << k;
            ASSERT_EQ(banks[b]->norms, alone[b].norms) << "bank " << b << " sample " << k;
        }
}

INSTANTIATE_TEST_SUITE_P(Levels, FilterbankSharing,
                         ::testing::Values(Filterbank::NONE, Filterbank::STANDARD,
                                           Filterbank::AGGRESSIVE));

// Streams take their sample memory from regions that every filterbank
// shares, and give it back with the last stream of a region. Memory that
// served other streams serves a new one as if new: without optimisation its
// history starts full of zeros.
TEST(FilterbankStreams, MemoryGoesBackAndServesAgainAsNew)
{
    const std::size_t mapped = detail::StreamMemory::mappedBytes();
    {
        Filterbank decimated(200.0f, 0.1f, 50.0f, 4.0f);
        decimated.setAttribute("optimisation", Filterbank::STANDARD);
        std::vector<Filterbank> used(128, decimated);
        // Less what the current and the spare region had free.
        EXPECT_GE(detail::StreamMemory::mappedBytes() + 2 * detail::StreamMemory::REGION_BYTES,
                  mapped + 128 * Probe::samples(decimated));
        const auto input = noise(500, 41);
        for (float x : input)
            for (Filterbank& bank : used)
                bank.update(x + 2.0f);
    }
    // What stays: the region the next streams are cut from and one spare.
    EXPECT_LE(detail::StreamMemory::mappedBytes(),
              mapped + 2 * detail::StreamMemory::REGION_BYTES);

    const Filterbank plain(200.0f, 0.1f, 50.0f, 4.0f);
    std::vector<Filterbank> fresh(64, plain);
    for (Filterbank& bank : fresh)
    {
        bank.update(0.0f);
        for (std::size_t i = 0; i < bank.size(); ++i)
            ASSERT_EQ(bank.outputs[i], std::complex<double>()) << "band " << i;
    }
}

// A copy of a filterbank whose last rebuild was refused builds from the
// stored attributes, as the source would: it refuses too.
TEST(FilterbankCopies, CopyAfterARefusedRebuildRefusesToo)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    const std::string refused = messageOf([&] { bank.setAttribute("frequency_min", 1e-9f); });
    EXPECT_EQ(refused, range("1", "16777216"));
    EXPECT_EQ(messageOf([&] { Filterbank copy(bank); }), refused);
    Filterbank assigned(100.0f, 1.0f, 10.0f, 4.0f);
    EXPECT_EQ(messageOf([&] { assigned = bank; }), refused);
    bank.setAttribute("frequency_min", 1.0f);
    const Filterbank copy(bank);
    EXPECT_TRUE(Probe::shareKernels(bank, copy));
}

// Norms are the squared magnitudes of the outputs after every update.
class FilterbankNorms : public ::testing::TestWithParam<Filterbank::Optimisation>
{
};

TEST_P(FilterbankNorms, EqualSquaredMagnitudes)
{
    Filterbank bank(100.0f, 1.0f, 40.0f, 4.0f);
    bank.setAttribute("optimisation", GetParam());
    for (float x : noise(400, 2))
    {
        bank.update(x);
        for (std::size_t i = 0; i < bank.size(); ++i)
        {
            const double re = bank.outputs[i].real();
            const double im = bank.outputs[i].imag();
            EXPECT_EQ(bank.norms[i], re * re + im * im);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FilterbankNorms,
                         ::testing::Values(Filterbank::NONE, Filterbank::STANDARD,
                                           Filterbank::AGGRESSIVE));

TEST(FilterbankNorms, InfiniteOutputHasInfiniteNorm)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    bank.update(std::numeric_limits<float>::infinity());
    bool any = false;
    for (std::size_t i = 0; i < bank.size(); ++i)
        if (std::isinf(bank.outputs[i].real()) || std::isinf(bank.outputs[i].imag()))
        {
            any = true;
            EXPECT_EQ(bank.norms[i], std::numeric_limits<double>::infinity());
        }
    EXPECT_TRUE(any);
}

// The first outputs after construction come from a history of zeros; after
// reset the first sample fills the history.
TEST(FilterbankProcessing, ResetFillsWithTheFirstSample)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    bank.update(0.5f);
    const auto fromZeros = bank.outputs;
    for (int k = 0; k < 400; ++k)
        bank.update(0.5f);
    const auto steady = bank.outputs;
    EXPECT_NE(fromZeros, steady);

    bank.reset();
    EXPECT_EQ(bank.outputs, steady); // reset leaves the outputs
    bank.update(0.5f);
    for (std::size_t i = 0; i < bank.size(); ++i)
        EXPECT_NEAR(std::abs(bank.outputs[i] - steady[i]), 0.0,
                    1e-12 * std::abs(steady[i]) + 1e-300)
            << i;
}

// After reset or restart a bank holds nothing of what it took before, not
// even of an infinite or NaN sample that has gone through its low-pass
// filters: from the next sample on it gives the bits of a new bank of the
// same attributes (after a reset on both instruction-set paths). A restarted
// bank is a new one: without optimisation both start from histories of
// zeros, and both hold zero outputs until their first sample. A reset one,
// without optimisation, fills its history from its first sample: its match
// is a new bank, reset.
struct StartAgain
{
    Filterbank::Optimisation level;
    bool restart; // else reset
};

void PrintTo(const StartAgain& r, std::ostream* os)
{
    *os << (r.restart ? "restart" : "reset") << " at level " << static_cast<int>(r.level);
}

class FilterbankReset : public ::testing::TestWithParam<StartAgain>
{
};

TEST_P(FilterbankReset, GivesWhatANewBankGives)
{
    const StartAgain how = GetParam();
    // Restart has no loop of either path of its own: the update loops after it are
    // those after a reset.
    const std::vector<bool> paths =
        how.restart ? std::vector<bool>{false} : std::vector<bool>{false, true};
    for (const bool portable : paths)
    {
        SCOPED_TRACE(portable ? "portable" : "best");
        Filterbank used(200.0f, 0.1f, 50.0f, 4.0f);
        used.setAttribute("optimisation", how.level);
        Filterbank fresh(used);
        if (portable)
        {
            Probe::usePortableLoops(used);
            Probe::usePortableLoops(fresh);
        }
        for (float x : noise(300, 31))
            used.update(x);
        used.update(std::numeric_limits<float>::infinity());
        used.update(std::numeric_limits<float>::quiet_NaN());
        for (float x : noise(300, 32))
            used.update(x);
        ASSERT_TRUE(std::any_of(used.norms.begin(), used.norms.end(),
                                [](double n) { return std::isnan(n); }))
            << "the NaN is in the histories or filters";

        if (how.restart)
        {
            used.restart();
            EXPECT_EQ(used.outputs, fresh.outputs);
            EXPECT_EQ(used.norms, fresh.norms);
        }
        else
        {
            used.reset();
            if (how.level == Filterbank::NONE)
                fresh.reset();
        }
        const auto input = noise(3000, 33);
        for (std::size_t k = 0; k < input.size(); ++k)
        {
            used.update(input[k]);
            fresh.update(input[k]);
            for (std::size_t i = 0; i < used.size(); ++i)
            {
                ASSERT_TRUE(std::isfinite(used.norms[i])) << "band " << i << " sample " << k;
                ASSERT_EQ(used.outputs[i], fresh.outputs[i]) << "band " << i << " sample " << k;
                ASSERT_EQ(used.norms[i], fresh.norms[i]) << "band " << i << " sample " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, FilterbankReset,
    ::testing::Values(StartAgain{Filterbank::NONE, false}, StartAgain{Filterbank::STANDARD, false},
                      StartAgain{Filterbank::AGGRESSIVE, false}, StartAgain{Filterbank::NONE, true},
                      StartAgain{Filterbank::STANDARD, true}, StartAgain{Filterbank::AGGRESSIVE, true}));

// High frame rates decimate the low bands by tens of thousands or more, and
// their low-pass filters' poles come within 1e-5 of 1. From the first sample
// (which fills every history through the filters) and after a reset, every
// band stays finite and within what its taps can make of the input: the
// low-passed samples never pass twice the input's peak.
struct HighRateCase
{
    float rate;
    float frequencyMin;
    float frequencyMax;
    Filterbank::Optimisation level;
};

void PrintTo(const HighRateCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << c.frequencyMin << " to " << c.frequencyMax << " Hz, level "
        << static_cast<int>(c.level);
}

class FilterbankHighRates : public ::testing::TestWithParam<HighRateCase>
{
};

TEST_P(FilterbankHighRates, BandsStayWithinTheirTaps)
{
    const HighRateCase c = GetParam();
    // Without a band until decimated: the undecimated kernels of the low bands
    // take long to build.
    Filterbank bank(c.rate, c.frequencyMax, c.frequencyMax, 4.0f);
    bank.setAttribute("optimisation", c.level);
    bank.setAttribute("frequency_min", c.frequencyMin);
    ASSERT_GT(bank.size(), 0u);
    const auto& factors = Probe::decimationFactors(bank);
    const auto& scales = Probe::scales(bank);
    // What band i can give for samples of magnitude 1.
    std::vector<double> reach(bank.size());
    for (std::size_t i = 0; i < bank.size(); ++i)
    {
        const Wavelet& band = Probe::band(bank, i);
        double taps = std::abs(band.padBefore) + std::abs(band.padAfter);
        for (const auto& tap : band.kernel)
            taps += std::abs(tap);
        const double factor = factors.empty() ? 1.0 : static_cast<double>(factors[i]);
        reach[i] = taps * std::sqrt(factor) / std::sqrt(scales[i]);
    }
    const double peak = 0.75; // of the input below
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
            bank.reset();
        for (int k = 0; k < 64; ++k)
        {
            bank.update(0.25f + 0.5f * static_cast<float>(std::sin(0.01 * k)));
            for (std::size_t i = 0; i < bank.size(); ++i)
            {
                ASSERT_TRUE(std::isfinite(bank.norms[i]))
                    << "band " << i << " sample " << k << " round " << round;
                ASSERT_LE(std::abs(bank.outputs[i]), 2.0 * peak * reach[i])
                    << "band " << i << " sample " << k << " round " << round;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FilterbankHighRates,
    ::testing::Values(HighRateCase{15000.0f, 0.1f, 0.2f, Filterbank::STANDARD},
                      HighRateCase{15000.0f, 0.1f, 0.2f, Filterbank::AGGRESSIVE},
                      HighRateCase{15000.0f, 1.0f, 50.0f, Filterbank::NONE},
                      HighRateCase{20000.0f, 0.1f, 0.2f, Filterbank::STANDARD},
                      HighRateCase{20000.0f, 0.1f, 0.2f, Filterbank::AGGRESSIVE},
                      HighRateCase{20000.0f, 1.0f, 50.0f, Filterbank::NONE},
                      HighRateCase{100000.0f, 0.5f, 1.0f, Filterbank::STANDARD},
                      HighRateCase{100000.0f, 0.5f, 1.0f, Filterbank::AGGRESSIVE},
                      HighRateCase{100000.0f, 20.0f, 50.0f, Filterbank::NONE},
                      HighRateCase{1000000.0f, 4.0f, 8.0f, Filterbank::STANDARD},
                      HighRateCase{1000000.0f, 4.0f, 8.0f, Filterbank::AGGRESSIVE},
                      HighRateCase{1000000.0f, 1000.0f, 4000.0f, Filterbank::NONE}));

TEST(FilterbankProcessing, DecimatedHistoriesFillWithTheSettledFilterOutput)
{
    for (auto level : {Filterbank::STANDARD, Filterbank::AGGRESSIVE})
    {
        Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
        bank.setAttribute("optimisation", level);
        bank.update(0.5f); // the first sample fills every history
        const auto first = bank.outputs;
        for (int k = 0; k < 2000; ++k)
            bank.update(0.5f);
        for (std::size_t i = 0; i < bank.size(); ++i)
            EXPECT_NEAR(std::abs(first[i] - bank.outputs[i]), 0.0, 1e-9) << i;
    }
}

// AGGRESSIVE counts from the last init, reset or restart: construction, a
// copy, an assignment and every accepted write rebuild and start the count
// again, as do reset and restart. 65 samples before each restart leave the old count off the
// factor.
TEST(FilterbankProcessing, AggressiveComputesEveryFactorthSample)
{
    using Restart = std::function<void(std::unique_ptr<Filterbank>&)>;
    const std::pair<const char*, Restart> restarts[] = {
        {"construction", [](std::unique_ptr<Filterbank>&) {}},
        {"reset", [](std::unique_ptr<Filterbank>& bank) { bank->reset(); }},
        {"restart", [](std::unique_ptr<Filterbank>& bank) { bank->restart(); }},
        {"write", [](std::unique_ptr<Filterbank>& bank) { bank->setAttribute("rescale", false); }},
        {"copy", [](std::unique_ptr<Filterbank>& bank)
         { bank = std::make_unique<Filterbank>(*bank); }},
        {"assignment",
         [](std::unique_ptr<Filterbank>& bank)
         {
             auto other = std::make_unique<Filterbank>(200.0f, 5.0f, 20.0f, 1.0f);
             *other = *bank;
             bank = std::move(other);
         }},
    };
    auto bank = std::make_unique<Filterbank>(100.0f, 1.0f, 10.0f, 4.0f);
    bank->setAttribute("optimisation", Filterbank::AGGRESSIVE);
    const std::size_t band = 2; // factor 4
    const auto input = noise(64, 5);
    for (const auto& restart : restarts)
    {
        SCOPED_TRACE(restart.first);
        restart.second(bank);
        ASSERT_EQ(Probe::decimationFactors(*bank)[band], 4);
        std::complex<double> previous = bank->outputs[band];
        for (std::size_t k = 0; k < input.size(); ++k)
        {
            bank->update(input[k]);
            if (k % 4 == 0)
                EXPECT_NE(bank->outputs[band], previous) << "sample " << k;
            else
                EXPECT_EQ(bank->outputs[band], previous) << "sample " << k;
            previous = bank->outputs[band];
        }
        bank->update(0.25f);
    }
}

TEST(FilterbankProcessing, RescaleDividesByTheSquareRootOfTheScale)
{
    Filterbank scaled(100.0f, 1.0f, 10.0f, 4.0f);
    Filterbank plain(scaled);
    plain.setAttribute("rescale", false);
    for (float x : noise(200, 6))
    {
        scaled.update(x);
        plain.update(x);
    }
    for (std::size_t i = 0; i < scaled.size(); ++i)
    {
        const auto expected = plain.outputs[i] / std::sqrt(Probe::scales(plain)[i]);
        EXPECT_NEAR(std::abs(scaled.outputs[i] - expected), 0.0, 1e-12 * std::abs(expected));
    }
}

// An impulse into a bank without optimisation, where all bands share one
// history sized for the longest window: once the impulse has left a band's
// own window, that band's output is exactly 0. Reading the padding before the
// window from the shared history's oldest sample made every shorter band
// answer a second time when the impulse left the longest window.
struct ImpulseCase
{
    const char* name;
    float samplerate;
    float frequencyMin;
    float frequencyMax;
    Family kind;
};

void PrintTo(const ImpulseCase& c, std::ostream* os) { *os << c.name; }

class FilterbankImpulse : public ::testing::TestWithParam<ImpulseCase>
{
};

TEST_P(FilterbankImpulse, BandsFallSilentOnceTheImpulseLeavesTheirWindow)
{
    const ImpulseCase c = GetParam();
    Filterbank bank(c.samplerate, c.frequencyMin, c.frequencyMax, 4.0f);
    bank.setAttribute("family", c.kind);
    ASSERT_EQ(bank.getAttribute<float>("padding"), 1.0f);
    const auto windows = Probe::windows(bank);
    ASSERT_FALSE(windows.empty());
    std::vector<double> peak(bank.size(), 0.0);
    std::vector<double> echo(bank.size(), 0.0);
    std::vector<std::size_t> echoAt(bank.size(), 0);
    for (std::size_t k = 0; k < 2 * windows.back() + 10; ++k)
    {
        bank.update(k == 0 ? 1.0f : 0.0f);
        for (std::size_t i = 0; i < bank.size(); ++i)
        {
            const double magnitude = std::abs(bank.outputs[i]);
            if (k < windows[i])
                peak[i] = std::max(peak[i], magnitude);
            else if (magnitude > echo[i])
            {
                echo[i] = magnitude;
                echoAt[i] = k;
            }
        }
    }
    for (std::size_t i = 0; i < bank.size(); ++i)
    {
        EXPECT_GT(peak[i], 0.0) << "band " << i;
        EXPECT_EQ(echo[i], 0.0) << "band " << i << " (window " << windows[i] << "): "
                                << 100.0 * echo[i] / peak[i] << " % of its peak at sample "
                                << echoAt[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FilterbankImpulse,
    ::testing::Values(ImpulseCase{"khz_morlet", 1000.0f, 20.0f, 200.0f, MORLET},
                      ImpulseCase{"khz_paul", 1000.0f, 20.0f, 200.0f, PAUL},
                      ImpulseCase{"box_morlet", 200.0f, 0.1f, 50.0f, MORLET},
                      ImpulseCase{"box_paul", 200.0f, 0.1f, 50.0f, PAUL}),
    [](const auto& p) { return std::string(p.param.name); });

// A layout without bands (the frequencies within one band step) has nothing
// to read: construction, attributes, updates, reset and queries all work.
class FilterbankWithoutBands : public ::testing::TestWithParam<Filterbank::Optimisation>
{
};

TEST_P(FilterbankWithoutBands, IsSafe)
{
    Filterbank bank(100.0f, 10.0f, 10.0f, 4.0f);
    bank.setAttribute("optimisation", GetParam());
    EXPECT_EQ(bank.size(), 0u);
    EXPECT_TRUE(bank.outputs.empty());
    EXPECT_TRUE(bank.norms.empty());
    EXPECT_TRUE(bank.delaysInSamples().empty());
    EXPECT_TRUE(Probe::histories(bank).empty());
    for (int k = 0; k < 10; ++k)
        bank.update(1.0f);
    bank.reset();
    bank.update(1.0f);
    EXPECT_EQ(bank.info(), "Wavelet Filter:\n"
                           "\tFrequency Range: 10 10\n"
                           "\tBands per Octave: 4\n"
                           "\tOptimisation: " +
                               std::to_string(static_cast<int>(GetParam())) + "\n");
    Filterbank copy(bank);
    EXPECT_EQ(copy.size(), 0u);
    // Widening the range brings bands back.
    bank.setAttribute("frequency_min", 1.0f);
    EXPECT_EQ(bank.size(), 13u);
}

INSTANTIATE_TEST_SUITE_P(Levels, FilterbankWithoutBands,
                         ::testing::Values(Filterbank::NONE, Filterbank::STANDARD,
                                           Filterbank::AGGRESSIVE));

// A write refused by the rebuild keeps the value (as every write that the
// owner's reaction refuses) and the working layout.
TEST(FilterbankBounds, RefusedRebuildKeepsTheLayout)
{
    Filterbank bank(100.0f, 1.0f, 10.0f, 4.0f);
    bank.update(0.5f);
    EXPECT_EQ(messageOf([&] { bank.setAttribute("frequency_min", 1e-9f); }),
              range("1", "16777216"));
    EXPECT_EQ(bank.getAttribute<float>("frequency_min"), 1e-9f);
    EXPECT_EQ(bank.size(), 13u);
    EXPECT_EQ(Probe::windows(bank).back(), 323ul);
    bank.update(0.5f);
    EXPECT_EQ(bank.outputs.size(), 13u);
    bank.setAttribute("frequency_min", 1.0f);
    EXPECT_EQ(bank.size(), 13u);

    EXPECT_EQ(messageOf([&] { bank.setAttribute("bands_per_octave", 1e5f); }), range("0", "4096"));
    EXPECT_EQ(bank.size(), 13u);

    // A sample rate of 0 leaves no sensible band step.
    EXPECT_EQ(messageOf([&] { bank.setAttribute("samplerate", 0.0f); }), range("0", "4096"));
    bank.update(0.5f);
}

// The size check answers what building a filterbank of the same attributes
// would, without building it: nothing, or the same refusal; the bytes a stream
// would hold are the ones a built filterbank's stream holds, and the samples of
// the wavelets it would sum are those its bands' kernels and paddings were summed
// from (the window, and the run of padding e-folding times on either side).
TEST(FilterbankBounds, SizeCheckAgreesWithBuilding)
{
    struct Case
    {
        float rate, minimum, maximum, perOctave, omega0, delay;
        Filterbank::Optimisation optimisation;
        std::string refusal;
    };
    const Case cases[] = {
        {200.0f, 0.1f, 50.0f, 4.0f, 5.0f, 1.5f, Filterbank::STANDARD, ""},
        {200.0f, 0.1f, 50.0f, 4.0f, 5.0f, 1.5f, Filterbank::NONE, ""},
        {100.0f, 1e-9f, 10.0f, 4.0f, 5.0f, 1.5f, Filterbank::NONE, range("1", "16777216")},
        {100.0f, 1.0f, 10.0f, 1e5f, 5.0f, 1.5f, Filterbank::NONE, range("0", "4096")},
        {200.0f, 0.1f, 50.0f, 64.0f, 5.0f, 100.0f, Filterbank::NONE, range("0", "33554432")},
        {200.0f, 0.1f, 50.0f, 64.0f, 5.0f, 100.0f, Filterbank::AGGRESSIVE, ""},
        {1e6f, 0.1f, 50.0f, 4.0f, 5.0f, 1.5f, Filterbank::STANDARD, range("1", "16777216")},
        {44100.0f, 20.0f, 20000.0f, 12.0f, 5.0f, 1.5f, Filterbank::STANDARD, ""},
        {44100.0f, 20.0f, 20000.0f, 12.0f, 5.0f, 1.5f, Filterbank::AGGRESSIVE, ""},
        {1000.0f, 0.5f, 400.0f, 24.0f, 7.0f, 3.0f, Filterbank::STANDARD, ""},
        {200.0f, 0.0001f, 50.0f, 1.0f, 5.0f, 0.2f, Filterbank::AGGRESSIVE, ""},
        {200.0f, 50.0f, 50.0f, 4.0f, 5.0f, 1.5f, Filterbank::STANDARD, ""},
        // Long paddings beside windows of three taps.
        {200.0f, 0.1f, 50.0f, 4.0f, 30000.0f, 0.0f, Filterbank::STANDARD, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.minimum) + " " +
                     std::to_string(c.perOctave) + " " + std::to_string(c.delay) + " " +
                     std::to_string(static_cast<int>(c.optimisation)));
        MorletWavelet prototype(c.rate);
        prototype.setAttribute("omega0", c.omega0);
        prototype.setAttribute("delay", c.delay);
        EXPECT_EQ(messageOf(
                      [&] {
                          Filterbank::checkSizes(prototype, c.minimum, c.maximum, c.perOctave,
                                                 c.optimisation);
                      }),
                  c.refusal);
        std::size_t planned = 0;
        std::uint64_t sampled = 0;
        EXPECT_EQ(messageOf(
                      [&]
                      {
                          planned = Filterbank::plannedStreamBytes(prototype, c.minimum, c.maximum,
                                                                   c.perOctave, c.optimisation,
                                                                   nullptr, &sampled);
                      }),
                  c.refusal);
        // Built from no band up, so that only the whole can be refused.
        std::size_t held = 0;
        std::uint64_t summed = 0;
        const std::string built = messageOf(
            [&]
            {
                Filterbank bank(c.rate, c.maximum, c.maximum, c.perOctave);
                bank.setAttribute("optimisation", c.optimisation);
                bank.setAttribute("omega0", c.omega0);
                bank.setAttribute("delay", c.delay);
                bank.setAttribute("frequency_min", c.minimum);
                held = bank.streamBytes();
                for (std::size_t i = 0; i < bank.size(); ++i)
                {
                    const Wavelet& band = Probe::band(bank, i);
                    const auto run = static_cast<std::int32_t>(
                        static_cast<double>(band.samplerate.value) *
                        (band.eFoldingTime() * static_cast<double>(band.padding.value)));
                    summed +=
                        band.kernel.size() + (run >= 1 ? 2 * static_cast<std::uint64_t>(run) : 0);
                }
            });
        EXPECT_EQ(built, c.refusal);
        EXPECT_EQ(planned, held);
        EXPECT_EQ(sampled, summed);
    }
}

} // namespace
