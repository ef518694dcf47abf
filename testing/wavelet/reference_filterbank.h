#pragma once

// The plain filterbank: the layout and update algorithm written out directly,
// with boost::circular_buffer<float> histories and std::complex<double>
// kernels summed in order. Tests check the library's filterbank against it;
// the benchmark measures it as the baseline.

#include "wavelet/core/filterbank.h"
#include "wavelet/core/lowpass_filter.h"
#include "wavelet/wavelets/morlet.h"
#include "wavelet/wavelets/paul.h"

#include <boost/circular_buffer.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace reference
{

using wavelet::Filterbank;

inline std::shared_ptr<wavelet::Wavelet> cloneWavelet(const wavelet::Wavelet& source)
{
    if (auto morlet = dynamic_cast<const wavelet::MorletWavelet*>(&source))
        return std::make_shared<wavelet::MorletWavelet>(*morlet);
    if (auto paul = dynamic_cast<const wavelet::PaulWavelet*>(&source))
        return std::make_shared<wavelet::PaulWavelet>(*paul);
    throw std::runtime_error("Wavelet not implemented");
}

class PlainFilterbank
{
public:
    // `prototype` carries the shared wavelet attributes (family, rate, omega0
    // or order, delay, padding); the rest are the filterbank's own.
    PlainFilterbank(const wavelet::Wavelet& prototypeWavelet, float frequencyMin,
                    float frequencyMax, float bandsPerOctave, Filterbank::Optimisation level,
                    bool rescaleBands)
        : prototype(cloneWavelet(prototypeWavelet)), fmin(frequencyMin), fmax(frequencyMax),
          bpo(bandsPerOctave), optimisation(level), rescale(rescaleBands)
    {
        init();
    }

    void init()
    {
        const float sr = prototype->samplerate.value;
        const double s0 = 2.0 / static_cast<double>(sr);
        const int kmin =
            static_cast<int>(std::log2(prototype->frequency2scale(static_cast<double>(fmax)) / s0) *
                             static_cast<double>(bpo));
        const int kmax =
            static_cast<int>(std::log2(prototype->frequency2scale(static_cast<double>(fmin)) / s0) *
                             static_cast<double>(bpo));
        const int n = kmax - kmin;
        const auto count = static_cast<std::size_t>(n);
        scales.assign(count, 0.0);
        frequencies.assign(count, 0.0);
        for (std::size_t i = 0; i < count; ++i)
        {
            scales[i] = std::pow(2.0, static_cast<double>(kmin + 1 + static_cast<int>(i)) /
                                          static_cast<double>(bpo)) *
                        s0;
            frequencies[i] = prototype->scale2frequency(scales[i]);
        }
        decimationFactors.clear();
        if (optimisation != Filterbank::NONE)
        {
            const double q = static_cast<double>(sr * 0.25f);
            for (std::size_t i = 0; i < count; ++i)
            {
                int factor = static_cast<int>(q / frequencies[i]);
                decimationFactors.push_back(factor < 1 ? 1 : factor);
            }
        }
        filters.clear();
        for (std::size_t i = 0; i < count; ++i)
        {
            auto band = cloneWavelet(*prototype);
            if (optimisation != Filterbank::NONE)
                band->samplerate.set(static_cast<float>(static_cast<double>(sr) /
                                                        static_cast<double>(decimationFactors[i])));
            band->scale.set(scales[i]);
            band->setDefaultWindowsize();
            filters.push_back(band);
        }
        histories.clear();
        lowpassFilters.clear();
        if (optimisation != Filterbank::NONE)
        {
            for (std::size_t i = 0; i < count; ++i)
            {
                const int f = decimationFactors[i];
                auto& history = histories[f];
                history.resize(static_cast<std::size_t>(f) * filters[i]->window_size.value);
                history.clear();
                if (f >= 2 && lowpassFilters.find(f) == lowpassFilters.end())
                {
                    auto& filter = lowpassFilters[f];
                    filter.cutoff.set(0.8 / static_cast<double>(f));
                }
            }
        }
        else if (count > 0)
        {
            histories[1].resize(filters.back()->window_size.value, 0.0f);
        }
        sampleCounter = 0;
        outputs.assign(count, std::complex<double>(0.0));
        norms.assign(count, 0.0);
    }

    void reset()
    {
        for (auto& entry : histories)
            entry.second.clear();
        for (auto& entry : lowpassFilters)
            std::fill(entry.second.state.begin(), entry.second.state.end(), 0.0);
        sampleCounter = 0;
    }

    void update(float sample)
    {
        auto next = histories.begin();
        if (next != histories.end() && next->first == 1)
        {
            auto& history = next->second;
            if (!history.empty())
                history.push_back(sample);
            else
                for (std::size_t k = 0; k + 1 < 2 * history.capacity(); ++k)
                    history.push_back(sample);
            ++next;
        }
        if (optimisation != Filterbank::NONE)
        {
            for (auto& entry : lowpassFilters)
            {
                auto& history = (next++)->second;
                auto& filter = entry.second;
                double y = filter.filter(static_cast<double>(sample));
                if (!history.empty())
                    history.push_back(static_cast<float>(y));
                else
                {
                    for (std::size_t k = 0; k + 1 < 2 * history.capacity(); ++k)
                        y = filter.filter(static_cast<double>(sample));
                    for (std::size_t k = 0; k + 1 < 2 * history.capacity(); ++k)
                        history.push_back(static_cast<float>(y));
                }
            }
        }

        auto current = histories.begin();
        int previous = 1;
        for (std::size_t i = 0; i < filters.size(); ++i)
        {
            int factor = 1;
            if (optimisation != Filterbank::NONE)
            {
                factor = decimationFactors[i];
                if (factor != previous && i > 0)
                    ++current;
                previous = factor;
                if (optimisation == Filterbank::AGGRESSIVE &&
                    sampleCounter % static_cast<unsigned>(factor) != 0)
                    continue;
            }
            const auto& history = current->second;
            const std::size_t n = history.size();
            const auto F = static_cast<std::size_t>(factor);
            const wavelet::Wavelet& band = *filters[i];
            const std::size_t N = band.window_size.value;
            std::complex<double> acc =
                static_cast<double>(history[oldestTap(n, N * F)]) * band.padBefore;
            if (n >= N * F)
                for (std::size_t t = 0; t < N; ++t)
                    acc +=
                        static_cast<double>(history[n - N * F + t * F]) * std::conj(band.kernel[t]);
            acc += static_cast<double>(history[n - 1]) * band.padAfter;
            if (rescale)
                acc /= std::sqrt(scales[i]);
            acc *= std::sqrt(static_cast<double>(factor));
            outputs[i] = acc;
            const double re = acc.real();
            const double im = acc.imag();
            norms[i] = (std::isinf(re) || std::isinf(im)) ? std::numeric_limits<double>::infinity()
                                                          : re * re + im * im;
        }
        ++sampleCounter;
    }

    std::size_t size() const { return filters.size(); }

    // The padding before a band's window takes the band's own oldest tap,
    // H[n - N x F], or H[0] while the history holds fewer samples.
    static std::size_t oldestTap(std::size_t held, std::size_t span)
    {
        return held >= span ? held - span : 0;
    }

    // The sum of the magnitudes of the terms that made band i's last output
    // (scaled as the output), read from the histories as they are now: the
    // size of the rounding any order of summation can carry.
    double termMagnitude(std::size_t i) const
    {
        auto current = histories.begin();
        const int factor = decimationFactors.empty() ? 1 : decimationFactors[i];
        while (current->first != factor)
            ++current;
        const auto& history = current->second;
        const std::size_t n = history.size();
        const auto F = static_cast<std::size_t>(factor);
        const wavelet::Wavelet& band = *filters[i];
        const std::size_t N = band.window_size.value;
        double sum = std::abs(static_cast<double>(history[oldestTap(n, N * F)])) *
                         std::abs(band.padBefore) +
                     std::abs(static_cast<double>(history[n - 1])) * std::abs(band.padAfter);
        for (std::size_t t = 0; t < N; ++t)
            sum += std::abs(static_cast<double>(history[n - N * F + t * F])) *
                   std::abs(band.kernel[t]);
        if (rescale)
            sum /= std::sqrt(scales[i]);
        return sum * std::sqrt(static_cast<double>(factor));
    }

    double tapsPerUpdate() const
    {
        double taps = 0.0;
        for (std::size_t i = 0; i < filters.size(); ++i)
        {
            const double window = static_cast<double>(filters[i]->window_size.value);
            taps += optimisation == Filterbank::AGGRESSIVE ? window / decimationFactors[i] : window;
        }
        return taps;
    }

    std::shared_ptr<wavelet::Wavelet> prototype;
    float fmin;
    float fmax;
    float bpo;
    Filterbank::Optimisation optimisation;
    bool rescale;

    std::vector<double> scales;
    std::vector<double> frequencies;
    std::vector<int> decimationFactors;
    std::vector<std::shared_ptr<wavelet::Wavelet>> filters;
    std::map<int, boost::circular_buffer<float>> histories;
    std::map<int, wavelet::LowpassFilter> lowpassFilters;
    unsigned sampleCounter = 0;
    std::vector<std::complex<double>> outputs;
    std::vector<double> norms;
};

} // namespace reference
