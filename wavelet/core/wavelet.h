#pragma once

// The analysing wavelet at one scale and sample rate, and its sampled kernel.
// `Wavelet` owns the attributes every family shares; the families
// (`MorletWavelet`, `PaulWavelet`) provide the mathematical functions.
// Units: sample rate in Hz, scale and e-folding time in seconds, window size in
// samples, delay and padding in e-folding times.

#include "wavelet/core/attribute.h"

#include <boost/any.hpp>

#include <complex>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace wavelet
{

// The longest kernel (and the longest padding run) a wavelet accepts, in
// samples: longer ones would take gigabytes and seconds per rebuild.
constexpr unsigned long MAX_WINDOW_SIZE = 1ul << 24;

class Wavelet : public AttributeHandler
{
public:
    enum WaveletDomain : unsigned char
    {
        TEMPORAL = 0, // kernel sampled from phi over time
        SPECTRAL = 1  // kernel sampled from phi_spectral over frequency bins
    };

    explicit Wavelet(float samplerate);
    Wavelet(const Wavelet& other);
    Wavelet& operator=(const Wavelet& other);
    ~Wavelet() override;

    // Any accepted write rebuilds kernel and padding sums.
    void onAttributeChange(AttributeBase* attribute) override;
    virtual std::string info() const;
    virtual double scale2frequency(double scale) const = 0;
    virtual double frequency2scale(double frequency) const = 0;
    virtual double eFoldingTime() const = 0;
    virtual std::complex<double> phi(double eta) const = 0;
    virtual std::complex<double> phi_spectral(double omega) const = 0;
    virtual void init();
    virtual void setAttribute_internal(std::string name, const boost::any& value);
    virtual boost::any getAttribute_internal(std::string name) const;

    // Wraps the value (a boost::any is passed on as it is) and writes it by name.
    template <typename T> void setAttribute(std::string name, T value)
    {
        if constexpr (std::is_same_v<T, boost::any>)
            setAttribute_internal(std::move(name), value);
        else
            setAttribute_internal(std::move(name), boost::any(value));
    }

    // Sizes the window from the e-folding time: 2 x delay e-folding times, at
    // least 3 samples, odd; written through "window_size".
    void setDefaultWindowsize();
    // Writes the scale (refused out of range, as a write) and sizes the window
    // for it: the kernel and its padding are built once, for both.
    void setScaleAndDefaultWindowsize(double newScale);

    // The base part of the families' assignments: attributes (owners pointing
    // at `target`) and kernel.
    static void _copy(Wavelet* target, const Wavelet& source);

    Attribute<float> samplerate;
    Attribute<double> scale;
    Attribute<unsigned long> window_size;
    Attribute<WaveletDomain> mode;
    Attribute<float> delay;
    Attribute<float> padding;

    std::vector<std::complex<double>> kernel;
    std::complex<double> padBefore;
    std::complex<double> padAfter;
};

template <> inline Wavelet::WaveletDomain Attribute<Wavelet::WaveletDomain>::default_limit_max()
{
    return Wavelet::SPECTRAL;
}

namespace constants
{
constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
constexpr double FOUR_PI = 12.566370614359172;
constexpr double PI_POW_MINUS_QUARTER = 0.7511255444649425;
constexpr double SQRT2 = 1.4142135623730951;
constexpr float FLOAT_MAX = std::numeric_limits<float>::max();
} // namespace constants

} // namespace wavelet
