#pragma once

// Morlet wavelet: a complex carrier of angular frequency omega0 under a
// Gaussian, minus its admissibility term.

#include "wavelet/core/wavelet.h"

#include <cmath>

namespace wavelet
{

class MorletWavelet final : public Wavelet
{
public:
    explicit MorletWavelet(float samplerate);
    MorletWavelet(const MorletWavelet& other);
    MorletWavelet& operator=(const MorletWavelet& other);
    ~MorletWavelet() override;

    std::string info() const override;
    double scale2frequency(double scale) const override;
    double frequency2scale(double frequency) const override;
    double eFoldingTime() const override { return eFoldingTimeAt(scale.value); }
    // At another scale, as a plan of many bands asks it.
    static double eFoldingTimeAt(double scale) { return scale * constants::SQRT2; }
    // What scale2frequency divides by the scale times 4 pi: a plan of many bands
    // takes it once.
    double frequencyNumerator() const
    {
        const float w0 = omega0.value;
        const float w0sq = w0 * w0;
        return static_cast<double>(w0) + std::sqrt(static_cast<double>(w0sq) + 2.0);
    }
    std::complex<double> phi(double eta) const override;
    std::complex<double> phi_spectral(double omega) const override;
    void setAttribute_internal(std::string name, const boost::any& value) override;
    boost::any getAttribute_internal(std::string name) const override;

    Attribute<float> omega0;
};

} // namespace wavelet
