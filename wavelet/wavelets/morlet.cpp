/*
 * Supplies the Gaussian-windowed carrier, in time and over frequency, that the base class samples
 * into its kernel, and converts between scale and frequency. Both functions read omega0, the
 * sample rate and the scale when called, so a kernel matches the values present when init ran.
 */
#include "wavelet/wavelets/morlet.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace wavelet
{

using namespace constants;

MorletWavelet::MorletWavelet(float rate)
    : Wavelet(rate), omega0(5.0f, 0.0f, std::numeric_limits<float>::max(), this)
{
    init();
}

MorletWavelet::MorletWavelet(const MorletWavelet& other) : Wavelet(other)
{
    omega0.copyFrom(other.omega0, this);
}

MorletWavelet& MorletWavelet::operator=(const MorletWavelet& other)
{
    if (this != &other)
    {
        _copy(this, other);
        omega0.copyFrom(other.omega0, this);
    }
    return *this;
}

MorletWavelet::~MorletWavelet() = default;

std::string MorletWavelet::info() const
{
    std::ostringstream out;
    out << Wavelet::info() << "\tType: Morlet\n"
        << "\tOmega0 (carrier frequency): " << omega0.value << "\n";
    return out.str();
}

double MorletWavelet::scale2frequency(double s) const
{
    // With omega0 = 5 and s = 0.1: (5 + sqrt(27)) / (0.1 x 4 pi) = 8.11 Hz.
    return frequencyNumerator() / (s * FOUR_PI);
}

double MorletWavelet::frequency2scale(double frequency) const
{
    const float w0 = omega0.value;
    // Here the 2 is added in float, in frequencyNumerator in double, so for some omega0 a round
    // trip may differ in the last digits.
    const float w0sq2 = w0 * w0 + 2.0f;
    return (static_cast<double>(w0) + std::sqrt(static_cast<double>(w0sq2))) /
           (frequency * FOUR_PI);
}

std::complex<double> MorletWavelet::phi(double eta) const
{
    const double w0 = static_cast<double>(omega0.value);
    // Divides by the root of the samples per scale, which keeps the kernel's energy about equal
    // from scale to scale.
    const double g = std::sqrt(1.0 / (static_cast<double>(samplerate.value) * scale.value));
    const double envelope = PI_POW_MINUS_QUARTER * g * std::exp(-eta * eta / 2.0);
    // The subtracted constant gives the real part a zero mean; at omega0 = 5 it is only
    // exp(-12.5), about 3.7e-6.
    return {envelope * (std::cos(w0 * eta) - std::exp(-w0 * w0 / 2.0)),
            envelope * std::sin(w0 * eta)};
}

std::complex<double> MorletWavelet::phi_spectral(double w) const
{
    // Written as a negation so that a NaN gives 0 too.
    if (!(w > 0.0))
        return 0.0;
    const double w0 = static_cast<double>(omega0.value);
    return std::sqrt(static_cast<double>(samplerate.value) * (scale.value * TWO_PI)) *
           (std::exp(-(w - w0) * (w - w0) / 2.0) * PI_POW_MINUS_QUARTER);
}

void MorletWavelet::setAttribute_internal(std::string name, const boost::any& value)
{
    try
    {
        // The name is passed as a copy because the handler still needs it. A wrong value type or a
        // refused range is no out_of_range and goes straight to the caller.
        Wavelet::setAttribute_internal(name, value);
    }
    catch (const std::out_of_range& error)
    {
        if (name != "omega0")
            throw std::out_of_range(error.what());
        omega0.set(boost::any_cast<float>(value));
    }
}

boost::any MorletWavelet::getAttribute_internal(std::string name) const
{
    try
    {
        return Wavelet::getAttribute_internal(name);
    }
    catch (const std::out_of_range& error)
    {
        if (name != "omega0")
            throw std::out_of_range(error.what());
        return omega0.value;
    }
}

} // namespace wavelet
