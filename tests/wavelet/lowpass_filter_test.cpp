// Chebyshev type I low-pass filter: design, gain, refusals, filtering.

#include "wavelet/core/lowpass_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace wavelet;

namespace
{

TEST(LowpassFilter, CoefficientsOfTheReferenceDesign)
{
    LowpassFilter f(0.4, 4, 0.05);
    const std::vector<double> b = {0.05837862917, 0.2335145167, 0.350271775, 0.2335145167,
                                   0.05837862917};
    const std::vector<double> a = {1.0, -0.6628307159, 0.8297695937, -0.3103358108, 0.08284737576};
    ASSERT_EQ(f.numerator.size(), 5u);
    ASSERT_EQ(f.denominator.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(f.numerator[i], b[i], 1e-10) << i;
        EXPECT_NEAR(f.denominator[i], a[i], 1e-10) << i;
    }
    EXPECT_EQ(f.denominator[0], 1.0);
    EXPECT_EQ(f.state, std::vector<double>(4, 0.0));
}

struct GainCase
{
    int order;
    double ripple;
    double cutoff;
    double gain;
};

void PrintTo(const GainCase& c, std::ostream* os)
{
    *os << "order " << c.order << ", ripple " << c.ripple << ", cutoff " << c.cutoff;
}

class LowpassGain : public ::testing::TestWithParam<GainCase>
{
};

TEST_P(LowpassGain, GainAtZeroFrequency)
{
    const GainCase c = GetParam();
    LowpassFilter f(c.cutoff, c.order, c.ripple);
    double b = 0.0;
    double a = 0.0;
    for (double v : f.numerator)
        b += v;
    for (double v : f.denominator)
        a += v;
    EXPECT_NEAR(b / a, c.gain, 1e-9);
}

const double EVEN_GAIN = std::pow(10.0, -0.05 / 20.0); // 0.99426 for 0.05 dB

INSTANTIATE_TEST_SUITE_P(
    Orders, LowpassGain,
    ::testing::Values(GainCase{1, 0.05, 0.3, 1.0}, GainCase{2, 0.05, 0.3, EVEN_GAIN},
                      GainCase{3, 0.05, 0.5, 1.0}, GainCase{4, 0.05, 0.4, EVEN_GAIN},
                      GainCase{4, 0.05, 0.8 / 23.0, EVEN_GAIN}, GainCase{5, 1.0, 0.2, 1.0},
                      GainCase{6, 1.0, 0.6, std::pow(10.0, -1.0 / 20.0)}));

// The filterbank's filters, cutoff 0.8 / factor, up to the box's highest
// decimation (1.29 million at 200 frames a second, minfreq 0.00003869). A
// constant settles at the design's gain at zero frequency: within 1e-4 (50
// times below the ripple) where the filter runs on the transfer function's
// coefficients, whose rounding costs up to 3e-5 at factor 1024; within 1e-9
// past it. Rounded coefficients put the settled value 0.6 % off at factor
// 5000 and make the filter unstable from about 28000.
struct SettledCase
{
    double factor;
    double tolerance;
};

void PrintTo(const SettledCase& c, std::ostream* os)
{
    *os << "factor " << c.factor;
}

class LowpassSettles : public ::testing::TestWithParam<SettledCase>
{
};

TEST_P(LowpassSettles, AtTheDesignGainForEveryFactor)
{
    const SettledCase c = GetParam();
    LowpassFilter f(0.8 / c.factor, 4, 0.05);
    // The slowest pole decays by e within about 1.3 x factor samples.
    const auto steps = static_cast<long>(30.0 * c.factor) + 100;
    double y = 0.0;
    for (long n = 0; n < steps; ++n)
    {
        y = f.filter(0.5);
        ASSERT_TRUE(std::isfinite(y)) << "step " << n;
    }
    EXPECT_NEAR(y / 0.5, EVEN_GAIN, c.tolerance * EVEN_GAIN);
}

INSTANTIATE_TEST_SUITE_P(Factors, LowpassSettles,
                         ::testing::Values(SettledCase{2, 1e-9}, SettledCase{23, 1e-9},
                                           SettledCase{446, 1e-4}, SettledCase{1024, 1e-4},
                                           SettledCase{1025, 1e-9}, SettledCase{5000, 1e-9},
                                           SettledCase{30000, 1e-9}, SettledCase{1e6, 1e-9},
                                           SettledCase{1292323, 1e-9}));

// A form's coefficients give the design's response: within the ripple band
// [gain at zero frequency, 1] up to the cutoff, at its foot at the cutoff, and
// about 36 dB down at three times it. The direct form is asked where it runs,
// the delta form at every cutoff.
TEST(LowpassFilter, EachFormKeepsTheDesignResponse)
{
    // The magnitude response of a polynomial ratio in powers of u.
    auto response = [](const std::vector<double>& top, const std::vector<double>& bottom,
                       std::complex<double> u)
    {
        std::complex<double> t = 0.0;
        std::complex<double> b = 0.0;
        for (std::size_t k = 0; k < top.size(); ++k)
        {
            t = t * u + top[k];
            b = b * u + bottom[k];
        }
        return std::abs(t / b);
    };
    const double pi = 3.141592653589793;
    for (const double cutoff : {0.4, 0.8 / 23.0, 0.8 / 1024.0, 0.8 / 5000.0, 0.8 / 1e6})
    {
        SCOPED_TRACE(cutoff);
        LowpassFilter f(cutoff, 4, 0.05);
        EXPECT_EQ(f.deltaForm, LowpassFilter::runsDeltaForm(cutoff));
        for (const bool delta : {false, true})
        {
            if (!delta && f.deltaForm)
                continue;
            SCOPED_TRACE(delta ? "delta" : "direct");
            auto at = [&](double w)
            {
                const std::complex<double> z = std::polar(1.0, w * pi);
                return delta ? response(f.deltaNumerator, f.deltaDenominator, z - 1.0)
                             : response(f.numerator, f.denominator, z);
            };
            const double tolerance = delta ? 1e-9 : 1e-4;
            for (int k = 0; k <= 20; ++k)
            {
                const double g = at(cutoff * k / 20.0);
                EXPECT_GE(g, EVEN_GAIN - tolerance) << k;
                EXPECT_LE(g, 1.0 + tolerance) << k;
            }
            EXPECT_NEAR(at(cutoff), EVEN_GAIN, tolerance);
            if (3.0 * cutoff < 1.0)
            {
                EXPECT_LT(at(3.0 * cutoff), 0.02);
            }
        }
    }
}

TEST(LowpassFilter, EvenGainValue)
{
    EXPECT_NEAR(EVEN_GAIN, 0.99426, 1e-5);
}

TEST(LowpassFilter, CutoffLimits)
{
    EXPECT_NO_THROW(LowpassFilter(1.0, 4, 0.05));
    LowpassFilter f;
    EXPECT_EQ(f.cutoff.value, 1.0);
    EXPECT_EQ(f.order.value, 4);
    EXPECT_EQ(f.ripple.value, 0.05);
    try
    {
        f.cutoff.set(1.5);
        FAIL() << "a cutoff above 1 passed";
    }
    catch (const std::domain_error& error)
    {
        EXPECT_STREQ(error.what(), "Attribute value out of range. Range: [0.000000 ; 1.000000]");
    }
    EXPECT_EQ(f.cutoff.value, 1.0);
    try
    {
        LowpassFilter bad(0.5, 0, 0.05);
        FAIL() << "order 0 passed";
    }
    catch (const std::domain_error& error)
    {
        EXPECT_STREQ(error.what(), "Attribute value out of range. Range: [1 ; 2147483647]");
    }
}

TEST(LowpassFilter, ZeroCutoffIsRefusedByTheDesign)
{
    try
    {
        LowpassFilter bad(0.0, 4, 0.05);
        FAIL() << "cutoff 0 passed";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Cutoff must be between 0 and 1");
    }

    LowpassFilter f(0.4, 4, 0.05);
    f.filter(1.0);
    const auto numerator = f.numerator;
    const auto denominator = f.denominator;
    const auto state = f.state;
    try
    {
        f.cutoff.set(0.0);
        FAIL() << "cutoff 0 passed";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Cutoff must be between 0 and 1");
    }
    EXPECT_EQ(f.cutoff.value, 0.0); // stored
    EXPECT_TRUE(f.cutoff.changed);  // not cleared
    EXPECT_EQ(f.numerator, numerator);
    EXPECT_EQ(f.denominator, denominator);
    EXPECT_EQ(f.state, state);
}

TEST(LowpassFilter, RedesignZeroesTheState)
{
    LowpassFilter f(0.4, 4, 0.05);
    for (int i = 0; i < 10; ++i)
        f.filter(1.0);
    f.cutoff.set(0.2);
    EXPECT_FALSE(f.cutoff.changed);
    EXPECT_EQ(f.state, std::vector<double>(4, 0.0));
    EXPECT_EQ(f.filter(0.75), f.numerator[0] * 0.75);
}

TEST(LowpassFilter, FiltersLikeTheDifferenceEquation)
{
    for (int order : {1, 3, 4, 5})
    {
        LowpassFilter f(0.3, order, 0.5);
        const auto& b = f.numerator;
        const auto& a = f.denominator;
        std::mt19937 generator(7);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        std::vector<double> x;
        std::vector<double> y;
        for (int n = 0; n < 200; ++n)
        {
            x.push_back(uniform(generator));
            double expected = 0.0;
            for (int k = 0; k <= order && k <= n; ++k)
                expected += b[static_cast<std::size_t>(k)] * x[static_cast<std::size_t>(n - k)];
            for (int k = 1; k <= order && k <= n; ++k)
                expected -= a[static_cast<std::size_t>(k)] * y[static_cast<std::size_t>(n - k)];
            y.push_back(expected);
            EXPECT_NEAR(f.filter(x.back()), expected, 1e-12) << "order " << order << " n " << n;
        }
    }
}

// A copy, made or assigned mid-stream, takes the design, the form it runs in
// and the state: it filters on as the filter copied does, in the delta form of
// a low cutoff too (whose state means nothing to the direct form).
TEST(LowpassFilter, CopiesFilter)
{
    for (const double cutoff : {0.25, 0.8 / 5000.0})
    {
        SCOPED_TRACE(cutoff);
        LowpassFilter f(cutoff, 4, 0.05);
        EXPECT_EQ(f.deltaForm, LowpassFilter::runsDeltaForm(cutoff));
        for (int n = 0; n < 50; ++n)
            f.filter(n % 7 == 0 ? 1.0 : -0.25);
        LowpassFilter copy(f);
        LowpassFilter assigned;
        assigned = f;
        for (const LowpassFilter* c : {&copy, &assigned})
        {
            EXPECT_EQ(c->cutoff.owner, c);
            EXPECT_EQ(c->cutoff.value, cutoff);
            EXPECT_EQ(c->numerator, f.numerator);
            EXPECT_EQ(c->denominator, f.denominator);
            EXPECT_EQ(c->deltaForm, f.deltaForm);
        }
        for (int n = 0; n < 200; ++n)
        {
            const double x = std::sin(0.3 * n);
            const double y = f.filter(x);
            ASSERT_EQ(copy.filter(x), y) << n;
            ASSERT_EQ(assigned.filter(x), y) << n;
        }
    }
}

TEST(LowpassFilter, PolynomialHelpers)
{
    LowpassFilter f;
    LowpassFilter::ComplexVector result;
    f.convolve({1.0, 2.0}, {1.0, 3.0, 1.0}, result);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0], std::complex<double>(1.0));
    EXPECT_EQ(result[1], std::complex<double>(5.0));
    EXPECT_EQ(result[2], std::complex<double>(7.0));
    EXPECT_EQ(result[3], std::complex<double>(2.0));
    f.poly({1.0, 2.0}, result); // (x - 1)(x - 2)
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], std::complex<double>(1.0));
    EXPECT_EQ(result[1], std::complex<double>(-3.0));
    EXPECT_EQ(result[2], std::complex<double>(2.0));

    LowpassFilter::ComplexVector poles;
    const double gain = f.cheby1ap(2, 1.0, poles);
    EXPECT_EQ(poles.size(), 2u);
    LowpassFilter::ComplexVector shifted = poles;
    EXPECT_NEAR(f._zpklp2lp(shifted, gain, 2.0), gain * 4.0, 1e-15);
    EXPECT_EQ(shifted[0], poles[0] * 2.0);
}

} // namespace
