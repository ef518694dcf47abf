#pragma once

// Digital Chebyshev type I low-pass filter, designed from its cutoff (fraction
// of the Nyquist frequency), order and pass-band ripple (dB) through the
// zero-pole-gain route, and run one sample at a time in transposed direct
// form II.

#include "wavelet/core/attribute.h"

#include <complex>
#include <vector>

namespace wavelet
{

class LowpassFilter : public AttributeHandler
{
public:
    using ComplexVector = std::vector<std::complex<double>>;

    explicit LowpassFilter(double cutoff = 1.0, int order = 4, double ripple = 0.05);
    LowpassFilter(const LowpassFilter& other);
    LowpassFilter& operator=(const LowpassFilter& other);
    ~LowpassFilter() override;

    // Redesigns and zeroes the state, then clears the flag.
    void onAttributeChange(AttributeBase* attribute) override;
    // Redesigns and zeroes the state.
    void init();

    // One step of a fourth-order filter (the filterbank's) from its
    // coefficients and a state of four values.
    static double step4(const double* b, const double* a, double* z, double x)
    {
        const double y = b[0] * x + z[0];
        z[0] = b[1] * x + z[1] - a[1] * y;
        z[1] = b[2] * x + z[2] - a[2] * y;
        z[2] = b[3] * x + z[3] - a[3] * y;
        z[3] = b[4] * x - a[4] * y;
        return y;
    }

    // One step of the filter.
    double filter(double x)
    {
        const std::size_t n = state.size();
        const double* b = numerator.data();
        const double* a = denominator.data();
        double* z = state.data();
        if (n == 4)
            return step4(b, a, z, x);
        const double y = b[0] * x + z[0];
        for (std::size_t i = 0; i + 1 < n; ++i)
            z[i] = b[i + 1] * x + z[i + 1] - a[i + 1] * y;
        z[n - 1] = b[n] * x - a[n] * y;
        return y;
    }

    void cheby1(int order, double ripple, double cutoff);
    double cheby1ap(int order, double ripple, ComplexVector& poles);
    double _zpklp2lp(ComplexVector& poles, double gain, double w);
    double _zpkbilinear(ComplexVector& zeros, ComplexVector& poles, double gain);
    void zpk2tf(ComplexVector& zeros, ComplexVector& poles, double gain);
    void poly(ComplexVector roots, ComplexVector& coefficients);
    void convolve(ComplexVector a, ComplexVector b, ComplexVector& result);

    Attribute<double> cutoff;
    Attribute<int> order;
    Attribute<double> ripple;

    std::vector<double> numerator;
    std::vector<double> denominator;
    std::vector<double> state;
};

} // namespace wavelet
