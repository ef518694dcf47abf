#pragma once

// Morlet wavelet: a complex carrier of angular frequency omega0 under a
// Gaussian, minus its admissibility term.

#include "wavelet/core/wavelet.h"

namespace wavelet
{

class MorletWavelet : public Wavelet
{
public:
    explicit MorletWavelet(float samplerate);
    MorletWavelet(const MorletWavelet& other);
    MorletWavelet& operator=(const MorletWavelet& other);
    ~MorletWavelet() override;

    std::string info() const override;
    double scale2frequency(double scale) const override;
    double frequency2scale(double frequency) const override;
    double eFoldingTime() const override;
    std::complex<double> phi(double eta) const override;
    std::complex<double> phi_spectral(double omega) const override;
    void setAttribute_internal(std::string name, const boost::any& value) override;
    boost::any getAttribute_internal(std::string name) const override;

    Attribute<float> omega0;
};

} // namespace wavelet
