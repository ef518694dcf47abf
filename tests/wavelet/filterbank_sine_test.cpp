// A sine lights up the band at its frequency: after the transient, the band
// of largest norm is the one whose frequency is nearest the sine's (nearest
// on the octave scale the bands are laid out on). Sines at band centres and
// a quarter band step either side, across the range, for both families and
// every optimisation level.

#include "testing/wavelet/filterbank_probe.h"

#include "wavelet/core/filterbank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace filterbank_sine_test
{
using namespace wavelet;
using Probe = wavelet::FilterbankProbe;

namespace
{

struct Layout
{
    const char* name;
    float samplerate;
    float frequencyMin;
    float frequencyMax;
    std::size_t stride; // sines at every stride-th band
};

const Layout LAYOUTS[] = {{"khz", 1000.0f, 20.0f, 200.0f, 1}, {"box", 200.0f, 0.1f, 50.0f, 2}};

struct Case
{
    Layout layout;
    Family kind;
    Filterbank::Optimisation level;
    // How many bands the winner may lie from the nearest: Paul's short
    // kernels (under one period of the band's frequency, five taps in the
    // decimated bands) do not keep the order of neighbouring bands.
    std::size_t slack;
};

std::string nameOf(const Case& c)
{
    static const char* const levels[] = {"none", "standard", "aggressive"};
    return std::string(c.layout.name) + (c.kind == MORLET ? "_morlet_" : "_paul_") +
           levels[c.level];
}

void PrintTo(const Case& c, std::ostream* os) { *os << nameOf(c); }

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return nameOf(info.param); }

class SineLightsItsBand : public ::testing::TestWithParam<Case>
{
};

std::size_t nearestBand(const std::vector<double>& frequencies, double f)
{
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < frequencies.size(); ++i)
        if (std::abs(std::log(frequencies[i] / f)) < std::abs(std::log(frequencies[nearest] / f)))
            nearest = i;
    return nearest;
}

TEST_P(SineLightsItsBand, LargestNormInTheNearestBand)
{
    const Case c = GetParam();
    const Layout& l = c.layout;
    Filterbank layout(l.samplerate, l.frequencyMin, l.frequencyMax, 4.0f);
    layout.setAttribute("family", c.kind);
    layout.setAttribute("optimisation", c.level);
    const auto frequencies = Probe::frequencies(layout);
    const auto windows = Probe::windows(layout);
    const auto factors = Probe::decimationFactors(layout);
    const std::size_t n = layout.size();
    ASSERT_GT(n, 4u);
    const double step = std::pow(2.0, 1.0 / 4.0);
    const double offsets[] = {1.0 / std::sqrt(std::sqrt(step)), 1.0, std::sqrt(std::sqrt(step))};

    for (std::size_t centre = 0; centre < n; centre += l.stride)
    {
        const double f = frequencies[centre] * offsets[(centre / l.stride) % 3];
        const std::size_t nearest = nearestBand(frequencies, f);
        // The transient: the longest history span among the bands around f,
        // with room for the low-pass filters to settle; then four periods.
        std::size_t settle = 0;
        for (std::size_t i = nearest > 2 ? nearest - 2 : 0; i < std::min(n, nearest + 3); ++i)
        {
            const std::size_t factor = factors.empty() ? 1 : static_cast<std::size_t>(factors[i]);
            settle = std::max(settle, factor * (windows[i] + 64));
        }
        const auto periods = static_cast<std::size_t>(4.0 * static_cast<double>(l.samplerate) / f) + 1;

        Filterbank bank(layout);
        std::vector<double> energy(n, 0.0);
        for (std::size_t k = 0; k < settle + periods; ++k)
        {
            const double t = static_cast<double>(k) / static_cast<double>(l.samplerate);
            bank.update(static_cast<float>(std::sin(2.0 * constants::PI * f * t)));
            if (k >= settle)
                for (std::size_t i = 0; i < n; ++i)
                    energy[i] += bank.norms[i];
        }
        const auto largest = static_cast<std::size_t>(
            std::max_element(energy.begin(), energy.end()) - energy.begin());
        const std::size_t distance = largest > nearest ? largest - nearest : nearest - largest;
        EXPECT_LE(distance, c.slack) << f << " Hz: largest norm in band " << largest << " ("
                                     << frequencies[largest] << " Hz), nearest band " << nearest
                                     << " (" << frequencies[nearest] << " Hz)";
    }
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const Layout& l : LAYOUTS)
        for (auto level : {Filterbank::NONE, Filterbank::STANDARD, Filterbank::AGGRESSIVE})
        {
            cases.push_back({l, MORLET, level, 0});
            cases.push_back({l, PAUL, level, level == Filterbank::NONE ? 1u : 2u});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, SineLightsItsBand, ::testing::ValuesIn(allCases()), caseName);

} // namespace
} // namespace filterbank_sine_test
