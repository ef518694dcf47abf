#pragma once

// Paul wavelet of integer order m.

#include "wavelet/core/wavelet.h"

namespace wavelet
{

class PaulWavelet final : public Wavelet
{
public:
    explicit PaulWavelet(float samplerate);
    PaulWavelet(const PaulWavelet& other);
    PaulWavelet& operator=(const PaulWavelet& other);
    ~PaulWavelet() override;

    std::string info() const override;
    double scale2frequency(double scale) const override;
    double frequency2scale(double frequency) const override;
    double eFoldingTime() const override { return eFoldingTimeAt(scale.value); }
    // At another scale, as a plan of many bands asks it.
    static double eFoldingTimeAt(double scale) { return scale / constants::SQRT2; }
    // What scale2frequency divides by the scale times 4 pi: a plan of many bands
    // takes it once.
    double frequencyNumerator() const { return 2.0 * static_cast<double>(order.value) + 1.0; }
    std::complex<double> phi(double eta) const override;
    std::complex<double> phi_spectral(double omega) const override;
    // "order" is written from a float, truncated toward zero; read as unsigned int.
    void setAttribute_internal(std::string name, const boost::any& value) override;
    boost::any getAttribute_internal(std::string name) const override;

    // 2 x 3 x ... x n in 32-bit unsigned arithmetic; 1 for n below 2.
    unsigned int factorial(unsigned int n) const;

    Attribute<unsigned int> order;
};

} // namespace wavelet
