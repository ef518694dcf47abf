/*
 * Supplies the Paul functions, in time and over frequency, that the base class samples into its
 * kernel, and converts between scale and frequency. The order sets both the shape and the
 * normalisation, which rests on factorials in 32-bit arithmetic. Access by name tries the shared
 * attributes first and comes to "order" only when the base throws out_of_range.
 */
#include "wavelet/wavelets/paul.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace wavelet
{

using namespace constants;

PaulWavelet::PaulWavelet(float rate)
    : Wavelet(rate), order(2u, 1u, std::numeric_limits<unsigned int>::max(), this)
{
    init();
}

PaulWavelet::PaulWavelet(const PaulWavelet& other) : Wavelet(other)
{
    order.copyFrom(other.order, this);
}

PaulWavelet& PaulWavelet::operator=(const PaulWavelet& other)
{
    if (this != &other)
    {
        _copy(this, other);
        order.copyFrom(other.order, this);
    }
    return *this;
}

PaulWavelet::~PaulWavelet() = default;

std::string PaulWavelet::info() const
{
    std::ostringstream out;
    out << Wavelet::info() << "\tType: Paul\n"
        << "\tOrder: " << order.value << "\n";
    return out.str();
}

unsigned int PaulWavelet::factorial(unsigned int n) const
{
    // From 34 on the product holds 2^32 among its factors: it wraps to 0.
    if (n >= 34)
        return 0;
    unsigned int product = 1;
    // Exact up to n = 12 (479001600); beyond that the product is kept modulo 2^32, so 13 gives
    // 1932053504.
    for (unsigned int k = 2; k <= n; ++k)
        product *= k;
    return product;
}

double PaulWavelet::scale2frequency(double s) const
{
    // With order 2 and s = 0.1: 5 / (0.1 x 4 pi) = 3.98 Hz.
    return frequencyNumerator() / (s * FOUR_PI);
}

double PaulWavelet::frequency2scale(double frequency) const
{
    return (2.0 * static_cast<double>(order.value) + 1.0) / (frequency * FOUR_PI);
}

std::complex<double> PaulWavelet::phi(double eta) const
{
    const unsigned int m = order.value;
    const double md = static_cast<double>(m);
    const double g = std::sqrt(1.0 / (static_cast<double>(samplerate.value) * scale.value));
    // The logarithm of 2i, so that exp(m x log2i) is (2i)^m. For order 2 the numerator is -4 x 2!
    // = -8 and the denominator sqrt(pi x 4!) = 8.68.
    const std::complex<double> log2i(std::log(2.0), PI / 2.0);
    const std::complex<double> numerator = std::exp(md * log2i) * static_cast<double>(factorial(m));
    const double denominator = std::sqrt(PI * static_cast<double>(factorial(2u * m)));
    // This is (1 - i eta)^-(m + 1). The real part of the base is 1, so the logarithm stays clear
    // of its branch cut for every finite eta. At order 2 and eta = 1 the magnitude is 2^-1.5 =
    // 0.354.
    const std::complex<double> decay =
        std::exp(-(md + 1.0) * std::log(std::complex<double>(1.0, -eta)));
    return numerator / denominator * decay * g;
}

std::complex<double> PaulWavelet::phi_spectral(double w) const
{
    if (w <= 0.0)
        return 0.0;
    const unsigned int m = order.value;
    const double md = static_cast<double>(m);
    // For order 2 this is 2 x 3! = 12, a leading factor of 4 / sqrt(12) = 1.155. The curve w^m
    // exp(-w) peaks at w = m.
    const unsigned int norm = m * factorial(2u * m - 1u);
    return std::pow(2.0, md) / std::sqrt(static_cast<double>(norm)) * std::pow(w, md) *
           std::exp(-w);
}

void PaulWavelet::setAttribute_internal(std::string name, const boost::any& value)
{
    try
    {
        Wavelet::setAttribute_internal(name, value);
    }
    catch (const std::out_of_range& error)
    {
        if (name != "order")
            throw std::out_of_range(error.what());
        // The value must hold a float, or the cast throws; 2.9 becomes 2, and 0.5 becomes 0, which
        // the minimum of 1 refuses.
        const double truncated = std::trunc(static_cast<double>(boost::any_cast<float>(value)));
        // Checked before the conversion, since converting a double outside the range of unsigned
        // int is undefined. A NaN fails both comparisons and is refused.
        if (!(truncated >= static_cast<double>(order.minimum) &&
              truncated <= static_cast<double>(order.maximum)))
            throw std::domain_error(
                rangeErrorText(detail::limitText(order.minimum), detail::limitText(order.maximum)));
        order.set(static_cast<unsigned int>(truncated));
    }
}

boost::any PaulWavelet::getAttribute_internal(std::string name) const
{
    try
    {
        return Wavelet::getAttribute_internal(name);
    }
    catch (const std::out_of_range& error)
    {
        if (name != "order")
            throw std::out_of_range(error.what());
        return order.value;
    }
}

} // namespace wavelet
