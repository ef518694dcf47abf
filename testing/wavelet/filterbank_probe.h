#pragma once

// Views into a Filterbank's layout, for tests and benchmarks.

#include "wavelet/core/filterbank.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace wavelet
{

struct FilterbankProbe
{
    static const std::vector<double>& scales(const Filterbank& f) { return f.scales; }
    static const std::vector<double>& frequencies(const Filterbank& f) { return f.frequencies; }
    static const std::vector<int>& decimationFactors(const Filterbank& f)
    {
        return f.decimationFactors;
    }
    static const Wavelet& band(const Filterbank& f, std::size_t i) { return *f.filters[i]; }
    static const Wavelet& prototype(const Filterbank& f) { return *f.prototype; }

    static std::vector<unsigned long> windows(const Filterbank& f)
    {
        std::vector<unsigned long> sizes;
        for (const auto& band : f.filters)
            sizes.push_back(band->window_size.value);
        return sizes;
    }

    // (factor, capacity) of every history, ascending factor.
    static std::vector<std::pair<int, std::size_t>> histories(const Filterbank& f)
    {
        std::vector<std::pair<int, std::size_t>> result;
        for (const auto& history : f.histories)
            result.emplace_back(history.factor, history.capacity);
        return result;
    }

    static std::vector<int> lowpassFactors(const Filterbank& f)
    {
        std::vector<int> factors;
        for (const auto& entry : f.lowpassFilters)
            factors.push_back(entry.first);
        return factors;
    }

    static const LowpassFilter& lowpass(const Filterbank& f, int factor)
    {
        return f.lowpassFilters.at(factor);
    }

    // Bands whose kernel is stored as its first half (mirrored halves).
    static std::size_t foldedBands(const Filterbank& f)
    {
        std::size_t count = 0;
        for (const auto& band : f.bands)
            count += band.folded ? 1 : 0;
        return count;
    }

    static std::uint64_t sampleCounter(const Filterbank& f) { return f.sampleCounter; }
    static void setSampleCounter(Filterbank& f, std::uint64_t value) { f.sampleCounter = value; }

    // Kernel taps one update computes on average: every band's window,
    // divided by its factor when AGGRESSIVE skips it on the other samples.
    static double tapsPerUpdate(const Filterbank& f)
    {
        double taps = 0.0;
        const bool aggressive = f.optimisation.value == Filterbank::AGGRESSIVE;
        for (std::size_t i = 0; i < f.filters.size(); ++i)
        {
            const double window = static_cast<double>(f.filters[i]->window_size.value);
            taps += aggressive ? window / f.decimationFactors[i] : window;
        }
        return taps;
    }
};

} // namespace wavelet
