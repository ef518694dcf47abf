#pragma once

// Views into a Filterbank's layout, for tests and benchmarks.

#include "wavelet/core/filterbank.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace wavelet
{

struct FilterbankProbe
{
    static const std::vector<double>& scales(const Filterbank& f) { return f.layout->scales; }
    static const std::vector<double>& frequencies(const Filterbank& f) { return f.layout->frequencies; }
    static const std::vector<int>& decimationFactors(const Filterbank& f)
    {
        return f.layout->decimationFactors;
    }
    static const Wavelet& band(const Filterbank& f, std::size_t i) { return *f.layout->filters[i]; }
    static const Wavelet& prototype(const Filterbank& f) { return *f.prototype; }

    static std::vector<unsigned long> windows(const Filterbank& f)
    {
        std::vector<unsigned long> sizes;
        for (const auto& band : f.layout->filters)
            sizes.push_back(band->window_size.value);
        return sizes;
    }

    // (factor, capacity) of every history, ascending factor.
    static std::vector<std::pair<int, std::size_t>> histories(const Filterbank& f)
    {
        std::vector<std::pair<int, std::size_t>> result;
        for (const auto& history : f.layout->histories)
            result.emplace_back(history.factor, history.capacity);
        return result;
    }

    // The factors of the histories whose fill settles from the closed form.
    static std::vector<int> settlingFactors(const Filterbank& f)
    {
        std::vector<int> factors;
        for (const auto& history : f.layout->histories)
            if (history.settles)
                factors.push_back(history.factor);
        return factors;
    }

    // Whether the layouts built from now on settle the delta form's fills (their cache
    // keeps them apart); the old answer is given back.
    static bool setDeltaSettles(bool settles)
    {
        const bool old = Filterbank::deltaSettles;
        Filterbank::deltaSettles = settles;
        return old;
    }

    // A filter's state, each lane of its group: (z0, z1, z2, z3) of history h.
    static std::vector<double> lowpassState(const Filterbank& f, std::size_t h)
    {
        const auto& l = *f.layout;
        const bool delta = h >= l.firstDelta;
        const std::size_t lane = h - (delta ? l.firstDelta : l.firstLowpassed);
        const std::size_t group = (delta ? l.firstDeltaGroup : 0) + lane / 4;
        std::vector<double> z;
        for (std::size_t k = 0; k < 4; ++k)
            z.push_back(f.lowpass[group].z[k][lane % 4]);
        return z;
    }

    // The low-pass steps the last fill ran, lane by lane: through the histories, and
    // settling from a zero or non-finite sample.
    static std::pair<std::uint64_t, std::uint64_t> fillSteps(const Filterbank& f)
    {
        return {f.lastFill.stepped, f.lastFill.settling};
    }

    // The newest sample of history h, as its filter gave it.
    static double newest(const Filterbank& f, std::size_t h) { return f.histories[h].newest; }

    static std::vector<int> lowpassFactors(const Filterbank& f)
    {
        std::vector<int> factors;
        for (const auto& entry : f.layout->lowpassFilters)
            factors.push_back(entry.first);
        return factors;
    }

    static const LowpassFilter& lowpass(const Filterbank& f, int factor)
    {
        return f.layout->lowpassFilters.at(factor);
    }

    // Bands whose kernel is stored as its first half (mirrored halves).
    static std::size_t foldedBands(const Filterbank& f)
    {
        return countForm(f, {Filterbank::KernelForm::FOLDED, Filterbank::KernelForm::SHORT_FOLDED});
    }
    // Bands whose short kernel is stored in groups of four (pairs of) taps.
    static std::size_t paddedBands(const Filterbank& f)
    {
        return countForm(f, {Filterbank::KernelForm::SHORT_FULL,
                             Filterbank::KernelForm::SHORT_FOLDED});
    }
    static std::size_t countForm(const Filterbank& f,
                                 std::initializer_list<Filterbank::KernelForm> forms)
    {
        std::size_t count = 0;
        for (const auto& band : f.layout->bands)
            for (const auto form : forms)
                count += band.form == form ? 1 : 0;
        return count;
    }

    // Whether two filterbanks use one kernel set.
    static bool shareKernels(const Filterbank& a, const Filterbank& b)
    {
        return a.layout == b.layout;
    }

    // Runs the portable inner loops instead of the processor's best.
    static void usePortableLoops(Filterbank& f) { f.step = &Filterbank::updatePortable; }

    // Bytes of one stream's histories.
    static std::size_t samples(const Filterbank& f) { return f.samples.size() * sizeof(float); }

    // Bytes one stream keeps of its own, and bytes of the layout it shares.
    static std::size_t streamBytes(const Filterbank& f)
    {
        return sizeof(Filterbank) + f.lowpass.capacity() * sizeof(f.lowpass[0]) +
               f.histories.capacity() * sizeof(f.histories[0]) +
               f.samples.size() * sizeof(float) +
               f.outputs.capacity() * sizeof(f.outputs[0]) +
               f.norms.capacity() * sizeof(double);
    }
    static std::size_t layoutBytes(const Filterbank& f)
    {
        const auto& l = *f.layout;
        std::size_t bytes = sizeof(l) + (l.scales.capacity() + l.frequencies.capacity() +
                                         l.kernelReal.capacity() + l.kernelImag.capacity()) *
                                            sizeof(double) +
                            l.decimationFactors.capacity() * sizeof(int) +
                            l.histories.capacity() * sizeof(l.histories[0]) +
                            l.lowpassGroups.capacity() * sizeof(l.lowpassGroups[0]) +
                            l.bands.capacity() * sizeof(l.bands[0]);
        for (const auto& band : l.filters)
            bytes += sizeof(*band) + 64 + band->kernel.capacity() * sizeof(band->kernel[0]);
        for (const auto& entry : l.lowpassFilters)
            bytes += sizeof(entry) + 48 +
                     (entry.second.numerator.capacity() + entry.second.denominator.capacity() +
                      entry.second.state.capacity()) *
                         sizeof(double);
        return bytes;
    }

    // Kernel taps one update computes on average: every band's window,
    // divided by its factor when AGGRESSIVE skips it on the other samples.
    static double tapsPerUpdate(const Filterbank& f)
    {
        double taps = 0.0;
        const auto& layout = *f.layout;
        const bool aggressive = layout.level == Filterbank::AGGRESSIVE;
        for (std::size_t i = 0; i < layout.filters.size(); ++i)
        {
            const double window = static_cast<double>(layout.filters[i]->window_size.value);
            taps += aggressive ? window / layout.decimationFactors[i] : window;
        }
        return taps;
    }
};

} // namespace wavelet
