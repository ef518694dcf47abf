#pragma once

// Digital Chebyshev type I low-pass filter, designed from its cutoff (fraction
// of the Nyquist frequency), order and pass-band ripple (dB) through the
// zero-pole-gain route, and run one sample at a time in transposed direct
// form II: on the transfer function's coefficients, or, for cutoffs too low
// for those, on the same design written in powers of z - 1.

#include "wavelet/core/attribute.h"

#include <complex>
#include <cstdint>
#include <vector>

namespace wavelet
{

class LowpassFilter : public AttributeHandler
{
public:
    using ComplexVector = std::vector<std::complex<double>>;

    // Below this cutoff the transfer function's coefficients, rounded to
    // double, no longer hold the design: its poles crowd within 8e-4 of 1,
    // and the lower the cutoff, the further the rounding moves them. At order
    // 4 the gain at zero frequency is up to 3e-5 off near this cutoff, 0.6 %
    // off at a fifth of it, and from about 0.8 / 28000 a pole leaves the unit
    // circle. Below it the filter runs in the delta form: its coefficients
    // are those of the design in powers of z - 1, which hold each pole's
    // distance from 1 in full precision, and its state sums the steps.
    static constexpr double LOWEST_DIRECT_CUTOFF = 0.8 / 1024.0;
    static bool runsDeltaForm(double cutoff) { return cutoff < LOWEST_DIRECT_CUTOFF; }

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

    // One step of a fourth-order filter in the delta form, from its delta
    // coefficients and a state of four values: each state value is a sum,
    // which takes the step it would have been replaced by in the direct form.
    static double deltaStep4(const double* d, const double* c, double* v, double x)
    {
        const double y = d[0] * x + v[0];
        v[0] = v[0] + (d[1] * x + v[1] - c[1] * y);
        v[1] = v[1] + (d[2] * x + v[2] - c[2] * y);
        v[2] = v[2] + (d[3] * x + v[3] - c[3] * y);
        v[3] = v[3] + (d[4] * x - c[4] * y);
        return y;
    }

    // The state of a fourth-order filter in the delta form (deltaStep4's) after
    // `steps` steps of a unit input from rest, from its closed form: the sums of
    // the powers of its step matrix, formed by doubling in extended precision and
    // held as their difference from the identity, so that poles next to 1 keep
    // their distance from it. It agrees with the steps run one by one to their
    // rounding, at a cost that grows with the logarithm of the steps.
    static void deltaRestState4(const double* d, const double* c, std::uint64_t steps, double* v);

    // One step of the filter.
    double filter(double x)
    {
        const std::size_t n = state.size();
        double* z = state.data();
        if (deltaForm)
        {
            const double* d = deltaNumerator.data();
            const double* c = deltaDenominator.data();
            if (n == 4)
                return deltaStep4(d, c, z, x);
            const double y = d[0] * x + z[0];
            for (std::size_t i = 0; i + 1 < n; ++i)
                z[i] = z[i] + (d[i + 1] * x + z[i + 1] - c[i + 1] * y);
            z[n - 1] = z[n - 1] + (d[n] * x - c[n] * y);
            return y;
        }
        const double* b = numerator.data();
        const double* a = denominator.data();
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
    // The delta coefficients from the analog poles (before the bilinear
    // transform) and the digital gain: a pole p lies at 2 s / (4 - s) from
    // 1, formed without the cancellation of p - 1; each zero -1 at -2.
    void zpk2delta(const ComplexVector& analogPoles, double gain);
    // The real parts of the polynomials of the zeros (times the gain) and of the poles.
    void expand(const ComplexVector& zeros, const ComplexVector& poles, double gain,
                std::vector<double>& top, std::vector<double>& bottom);
    void poly(ComplexVector roots, ComplexVector& coefficients);
    void convolve(ComplexVector a, ComplexVector b, ComplexVector& result);

    Attribute<double> cutoff;
    Attribute<int> order;
    Attribute<double> ripple;

    std::vector<double> numerator;
    std::vector<double> denominator;
    std::vector<double> state;
    // The design in powers of z - 1 (order + 1 values each, the first of the
    // denominator 1), and whether `filter` runs on them.
    std::vector<double> deltaNumerator;
    std::vector<double> deltaDenominator;
    bool deltaForm = false;
};

} // namespace wavelet
