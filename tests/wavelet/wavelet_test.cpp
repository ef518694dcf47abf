// Morlet and Paul wavelets: kernels, window sizing, conversions, attributes
// by name.

#include "error_text.h"

#include "wavelet/core/wavelet.h"
#include "wavelet/wavelets/morlet.h"
#include "wavelet/wavelets/paul.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>
#include <string>

using namespace wavelet;

namespace
{

constexpr double PI = 3.141592653589793;

// Compares the real and imaginary parts separately, so the tolerance bounds each part and not the
// modulus of the difference. Both checks are EXPECT, so a miss in one part still lets the other be
// reported.
void expectNear(std::complex<double> actual, std::complex<double> expected, double tolerance)
{
    EXPECT_NEAR(actual.real(), expected.real(), tolerance);
    EXPECT_NEAR(actual.imag(), expected.imag(), tolerance);
}

TEST(Morlet, NewWaveletHasOneKernelEntry)
{
    MorletWavelet w(100.0f);
    EXPECT_EQ(w.samplerate.value, 100.0f);
    EXPECT_DOUBLE_EQ(w.scale.value, 0.02);
    EXPECT_EQ(w.window_size.value, 1ul);
    EXPECT_EQ(w.mode.value, Wavelet::TEMPORAL);
    EXPECT_EQ(w.delay.value, 1.5f);
    EXPECT_EQ(w.padding.value, 1.0f);
    EXPECT_EQ(w.omega0.value, 5.0f);
    ASSERT_EQ(w.kernel.size(), 1u);
    // The middle of the wavelet, eta = 0: pi^-1/4 x sqrt(1 / (100 x 0.02)) x (1 - exp(-omega0^2 /
    // 2)). The last factor, with exp(-12.5) = 3.7e-6, moves the value in the sixth digit, far more
    // than the 1e-15 allowed here.
    EXPECT_NEAR(w.kernel[0].real(), 0.5311239866913325, 1e-15);
    EXPECT_EQ(w.kernel[0].imag(), 0.0);
}

TEST(Morlet, ScaleAndFrequency)
{
    MorletWavelet w(100.0f);
    // The constant is (omega0 + sqrt(2 + omega0^2)) / (4 pi) at omega0 = 5: (5 + 5.19615) /
    // 12.56637 = 0.811384. It holds for the default omega0 only.
    EXPECT_NEAR(w.scale2frequency(0.02), 0.8113840292960824 / 0.02, 1e-12);
    EXPECT_NEAR(w.scale2frequency(0.02), 40.569201464804, 1e-9);
    EXPECT_NEAR(w.scale2frequency(1.0), 0.8113840292960824, 1e-15);
    EXPECT_NEAR(w.frequency2scale(w.scale2frequency(0.3)), 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(w.eFoldingTime(), 0.02 * std::sqrt(2.0));
}

TEST(Morlet, DefaultWindowSizeIsOddAndCentred)
{
    MorletWavelet w(100.0f);
    // The factor 3 in the product is twice the default delay of 1.5. The even 8 is raised to 9 so
    // that one entry sits exactly at the centre.
    w.setDefaultWindowsize(); // 100 x 0.028284 x 3 = 8.49 -> 8 -> 9
    EXPECT_EQ(w.window_size.value, 9ul);
    // Entry i holds phi((i - 4) / 2): 4 is the centre of nine entries and 2 is 100 x 0.02, the
    // scale in samples. The entries therefore run from phi(-2) to phi(2). The size is asserted
    // first because the loop indexes by it.
    ASSERT_EQ(w.kernel.size(), 9u);
    for (int i = 0; i < 9; ++i)
        expectNear(w.kernel[static_cast<std::size_t>(i)], w.phi((i - 4) / 2.0), 1e-15);
    // Real part even, imaginary part odd around the centre.
    EXPECT_EQ(w.kernel[0].real(), w.kernel[8].real());
    EXPECT_EQ(w.kernel[0].imag(), -w.kernel[8].imag());
}

TEST(Morlet, PaddingSumsCoverTheSamplesBeyondTheWindow)
{
    MorletWavelet w(100.0f);
    w.setDefaultWindowsize();
    // d = trunc(100 x 0.028284 x 1.0) = 2 samples on each side.
    const std::complex<double> before =
        std::conj(w.phi((-2 - 4) / 2.0)) + std::conj(w.phi((-1 - 4) / 2.0));
    // The window covers samples 0 to 8, so the run after it is samples 9 and 10, and the one
    // before it is -2 and -1. The sums take the conjugate of phi, while the kernel entries above
    // are phi itself.
    const std::complex<double> after =
        std::conj(w.phi((9 - 4) / 2.0)) + std::conj(w.phi((10 - 4) / 2.0));
    expectNear(w.padBefore, before, 1e-15);
    expectNear(w.padAfter, after, 1e-15);

    // Setting the attribute rebuilds the sums at once. A padding of 0 gives runs of no samples,
    // and an empty sum is exactly 0.
    w.setAttribute("padding", 0.0f);
    EXPECT_EQ(w.padBefore, std::complex<double>(0.0));
    EXPECT_EQ(w.padAfter, std::complex<double>(0.0));
}

TEST(Morlet, WindowBelowThreeBecomesThree)
{
    MorletWavelet w(100.0f);
    // 100 x 0.028284 x 0.2 = 0.57 truncates to 0, which leaves less than one sample on each side
    // of the centre; the size is then held at 3.
    w.setAttribute("delay", 0.1f);
    w.setDefaultWindowsize();
    EXPECT_EQ(w.window_size.value, 3ul);
}

TEST(Morlet, SpectralMode)
{
    MorletWavelet w(100.0f);
    w.setDefaultWindowsize();
    const auto before = w.padBefore;
    // Changing the mode rebuilds the kernel at the window size already set, so the default size
    // has to be chosen before this line for nine entries to come out.
    w.setAttribute("mode", Wavelet::SPECTRAL);
    ASSERT_EQ(w.kernel.size(), 9u);
    // Of nine entries the first 9 / 2 = 4 are filled. Entry i is sampled at scale x angular
    // frequency, so entry 1 is taken at 100 x 2 pi x 0.02 / 9 = 1.396, and entry 0 is zero because
    // phi_spectral(0) is.
    for (int i = 0; i < 4; ++i)
        expectNear(w.kernel[static_cast<std::size_t>(i)],
                   w.phi_spectral(100.0 * (i * (2.0 * 0.02 * PI)) / 9.0), 1e-15);
    for (int j = 4; j < 9; ++j) // negative frequencies
        EXPECT_EQ(w.kernel[static_cast<std::size_t>(j)], std::complex<double>(0.0));
    EXPECT_EQ(w.padBefore, before); // kept
}

TEST(Morlet, SpectralFunction)
{
    MorletWavelet w(100.0f);
    EXPECT_EQ(w.phi_spectral(0.0), std::complex<double>(0.0));
    EXPECT_EQ(w.phi_spectral(-3.0), std::complex<double>(0.0));
    // NaN fails every ordered comparison, so the function has to compute only for arguments found
    // greater than 0; a test that merely returned early for values of 0 or less would let NaN
    // through.
    EXPECT_EQ(w.phi_spectral(std::nan("")), std::complex<double>(0.0));
    // At an argument equal to omega0 the Gaussian is 1, which leaves the normalisation alone:
    // sqrt(4 pi) x pi^-1/4 = 3.5449 x 0.75113 = 2.6627.
    expectNear(w.phi_spectral(5.0), std::sqrt(100.0 * 0.02 * 2.0 * PI) * 0.7511255444649425, 1e-14);
}

TEST(Morlet, AttributesByName)
{
    MorletWavelet w(100.0f);
    w.setAttribute("omega0", 6.0f);
    EXPECT_EQ(boost::any_cast<float>(w.getAttribute_internal("omega0")), 6.0f);
    EXPECT_EQ(boost::any_cast<float>(w.getAttribute_internal("samplerate")), 100.0f);
    EXPECT_EQ(boost::any_cast<double>(w.getAttribute_internal("scale")), w.scale.value);
    EXPECT_EQ(boost::any_cast<unsigned long>(w.getAttribute_internal("window_size")), 1ul);
    EXPECT_EQ(boost::any_cast<Wavelet::WaveletDomain>(w.getAttribute_internal("mode")),
              Wavelet::TEMPORAL);
    EXPECT_EQ(boost::any_cast<float>(w.getAttribute_internal("delay")), 1.5f);
    EXPECT_EQ(boost::any_cast<float>(w.getAttribute_internal("padding")), 1.0f);

    // The value's type must be the attribute's exactly.
    EXPECT_THROW(w.setAttribute("omega0", 6.0), boost::bad_any_cast);
    EXPECT_THROW(w.setAttribute("samplerate", 100), boost::bad_any_cast);
    // The failed write above left the earlier value in place: the cast throws before anything is
    // stored.
    EXPECT_EQ(w.omega0.value, 6.0f);

    // A boost::any is passed on unchanged.
    w.setAttribute<boost::any>("delay", boost::any(2.0f));
    EXPECT_EQ(w.delay.value, 2.0f);

    EXPECT_EQ(messageOf([&] { w.setAttribute("colour", 1.0f); }), "Unknown attribute name");
    EXPECT_THROW(w.setAttribute("colour", 1.0f), std::out_of_range);
    // Names are matched with case, so "Omega0" is unknown although "omega0" exists. Below, "order"
    // is refused because it is an attribute of the Paul wavelet.
    EXPECT_EQ(messageOf([&] { w.getAttribute_internal("Omega0"); }), "Unknown attribute name");
    EXPECT_THROW(w.getAttribute_internal("order"), std::out_of_range);
}

TEST(Morlet, RangeErrors)
{
    // A rate of 0 passes the sample rate's own range, whose upper end is FLT_MAX as the next check
    // shows. The DBL_MAX in this message means that the refusal comes from an attribute held as a
    // double.
    EXPECT_EQ(messageOf([] { MorletWavelet w(0.0f); }), range("0.000000", std::to_string(DBL_MAX)));
    EXPECT_EQ(messageOf([] { MorletWavelet w(-1.0f); }),
              range("0.000000", std::to_string(static_cast<double>(FLT_MAX))));
    MorletWavelet w(100.0f);
    EXPECT_EQ(messageOf([&] { w.setAttribute("omega0", -1.0f); }),
              range("0.000000", std::to_string(static_cast<double>(FLT_MAX))));
    EXPECT_EQ(messageOf([&] { w.setAttribute("mode", static_cast<Wavelet::WaveletDomain>(2)); }),
              range("0", "1"));
    // A scale of 0 is in range; the kernel then holds what the arithmetic gives.
    EXPECT_NO_THROW(w.setAttribute("scale", 0.0));
}

TEST(Morlet, KernelAndPaddingBoundsAreRefusedBeforeAllocating)
{
    MorletWavelet w(100.0f);
    w.setDefaultWindowsize();
    // 1 << 24 is 16777216, the largest window allowed, so this asks for one entry too many. The
    // refused size is not stored and the kernel of nine stays.
    EXPECT_EQ(messageOf([&] { w.setAttribute("window_size", (1ul << 24) + 1); }),
              range("1", "16777216"));
    EXPECT_EQ(w.window_size.value, 9ul);
    EXPECT_EQ(w.kernel.size(), 9u);

    // A scale whose default window is past the bound.
    w.setAttribute("padding", 0.0f);
    // The default window would be 100 x 141421 x 3, about 42 million entries. Padding is set to 0
    // first because this write rebuilds the kernel, and a padding of 1 would sum about 14 million
    // samples on each side.
    w.setAttribute("scale", 1e5);
    EXPECT_EQ(messageOf([&] { w.setDefaultWindowsize(); }), range("1", "16777216"));
    EXPECT_EQ(w.window_size.value, 9ul);

    // Padding runs past the bound are refused by the rebuild.
    MorletWavelet p(100.0f);
    // The run would be about 2.8 thousand million samples. The lower bound named is 0, not 1 as
    // for the window, because a run may be empty. The kernel built before stays in place.
    EXPECT_EQ(messageOf([&] { p.setAttribute("padding", 1e9f); }), range("0", "16777216"));
    EXPECT_EQ(p.kernel.size(), 1u);
}

TEST(Morlet, InfoText)
{
    MorletWavelet w(100.0f);
    EXPECT_EQ(w.info(), "Wavelet:\n"
                        "\tSampling rate: 100\n"
                        "\tScale: 0.02\n"
                        "\tEquivalent Frequency (Hz): 40.5692\n"
                        "\tWindow Size: 1\n"
                        "\tType: Morlet\n"
                        "\tOmega0 (carrier frequency): 5\n");
}

TEST(Morlet, CopiesOwnTheirAttributes)
{
    MorletWavelet source(100.0f);
    source.setAttribute("omega0", 7.0f);
    source.setDefaultWindowsize();
    MorletWavelet copy(source);
    EXPECT_EQ(copy.omega0.value, 7.0f);
    EXPECT_EQ(copy.window_size.value, 9ul);
    EXPECT_EQ(copy.kernel, source.kernel);
    // Each attribute points back to the wavelet it belongs to. A plain memberwise copy would leave
    // these pointers at the source, and a write to the copy would then act on the wrong object.
    EXPECT_EQ(copy.samplerate.owner, &copy);
    EXPECT_EQ(copy.omega0.owner, &copy);
    EXPECT_EQ(copy.window_size.minimum, source.window_size.minimum);
    EXPECT_EQ(copy.window_size.maximum, source.window_size.maximum);

    copy.setAttribute("omega0", 5.0f); // rebuilds the copy only
    EXPECT_NE(copy.kernel, source.kernel);
    EXPECT_EQ(source.omega0.value, 7.0f);

    // Built with another sample rate, so the checks below can only pass if the assignment replaced
    // the values.
    MorletWavelet assigned(50.0f);
    assigned = source;
    EXPECT_EQ(assigned.samplerate.value, 100.0f);
    EXPECT_EQ(assigned.omega0.value, 7.0f);
    EXPECT_EQ(assigned.delay.owner, &assigned);
    EXPECT_EQ(assigned.kernel, source.kernel);
}

TEST(Paul, Functions)
{
    PaulWavelet w(100.0f);
    EXPECT_EQ(w.order.value, 2u);
    ASSERT_EQ(w.kernel.size(), 1u);
    // (2 x order + 1) / (4 pi x scale) with order 2 gives 5 / 0.2513 = 19.894 Hz.
    EXPECT_NEAR(w.scale2frequency(0.02), 5.0 / (4.0 * PI * 0.02), 1e-12);
    EXPECT_NEAR(w.frequency2scale(5.0 / (4.0 * PI * 0.3)), 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(w.eFoldingTime(), 0.02 / std::sqrt(2.0));
    // phi(0) = (2i)^2 x 2! / sqrt(pi x 4!) x g, g = sqrt(1 / (100 x 0.02)).
    expectNear(w.phi(0.0), std::complex<double>(-8.0 / std::sqrt(24.0 * PI) * std::sqrt(0.5), 0.0),
               1e-14);
    // (1 - i)^-3 at eta = 1.
    const std::complex<double> expected = -8.0 / std::sqrt(24.0 * PI) *
                                          std::pow(std::complex<double>(1.0, -1.0), -3.0) *
                                          std::sqrt(0.5);
    // (1 - i)^3 = -2 - 2i, whose inverse is -0.25 + 0.25i. Times -0.6515, the value at 0, this
    // gives 0.1629 - 0.1629i.
    expectNear(w.phi(1.0), expected, 1e-14);
    EXPECT_EQ(w.phi_spectral(0.0), std::complex<double>(0.0));
    EXPECT_EQ(w.phi_spectral(-1.0), std::complex<double>(0.0));
    // 2^m / sqrt(m x (2m - 1)!) x eta^m x exp(-eta) with m = 2 and eta = 1: 4 / sqrt(2 x 6) x
    // 0.36788 = 0.4248.
    expectNear(w.phi_spectral(1.0), 4.0 / std::sqrt(12.0) * std::exp(-1.0), 1e-14);
}

TEST(Paul, Factorial)
{
    PaulWavelet w(100.0f);
    EXPECT_EQ(w.factorial(0), 1u);
    EXPECT_EQ(w.factorial(1), 1u);
    EXPECT_EQ(w.factorial(5), 120u);
    EXPECT_EQ(w.factorial(12), 479001600u);
    EXPECT_EQ(w.factorial(13), 1932053504u); // 6227020800 modulo 2^32
    // The product wraps modulo 2^32. 33! contains 2 exactly 16 + 8 + 4 + 2 + 1 = 31 times, so only
    // the top bit is left; 34! adds one more 2 and gives 0, as does every larger argument.
    EXPECT_EQ(w.factorial(33), 2147483648u);
    EXPECT_EQ(w.factorial(34), 0u);
    EXPECT_EQ(w.factorial(4294967295u), 0u);
}

TEST(Paul, OrderIsWrittenAsAFloatAndTruncated)
{
    PaulWavelet w(100.0f);
    w.setAttribute("order", 3.9f);
    EXPECT_EQ(w.order.value, 3u);
    EXPECT_EQ(boost::any_cast<unsigned int>(w.getAttribute_internal("order")), 3u);
    // 0.5 truncates to 0, below the minimum of 1. The next two values do not fit an unsigned int,
    // so they must be refused as floats: converting such a value is undefined in C++.
    EXPECT_EQ(messageOf([&] { w.setAttribute("order", 0.5f); }), range("1", "4294967295"));
    EXPECT_EQ(messageOf([&] { w.setAttribute("order", -2.0f); }), range("1", "4294967295"));
    EXPECT_EQ(messageOf([&] { w.setAttribute("order", 1e10f); }), range("1", "4294967295"));
    EXPECT_EQ(w.order.value, 3u);
    // An order is read back as an unsigned int but has to be written as a float, so a value from
    // getAttribute_internal cannot be passed straight back.
    EXPECT_THROW(w.setAttribute("order", 3u), boost::bad_any_cast);
    EXPECT_THROW(w.setAttribute("order", 3.0), boost::bad_any_cast);
    EXPECT_THROW(w.setAttribute("omega0", 3.0f), std::out_of_range);
    // Large orders compute without hanging.
    w.setAttribute("order", 1000.0f);
    w.setDefaultWindowsize();
    EXPECT_EQ(w.order.value, 1000u);
}

TEST(Paul, InfoText)
{
    PaulWavelet w(100.0f);
    EXPECT_EQ(w.info(), "Wavelet:\n"
                        "\tSampling rate: 100\n"
                        "\tScale: 0.02\n"
                        "\tEquivalent Frequency (Hz): 19.8944\n"
                        "\tWindow Size: 1\n"
                        "\tType: Paul\n"
                        "\tOrder: 2\n");
}

TEST(Paul, CopiesOwnTheirAttributes)
{
    PaulWavelet source(100.0f);
    source.setAttribute("order", 4.0f);
    PaulWavelet copy(source);
    EXPECT_EQ(copy.order.value, 4u);
    EXPECT_EQ(copy.order.owner, &copy);
    PaulWavelet assigned(10.0f);
    assigned = source;
    EXPECT_EQ(assigned.order.value, 4u);
    EXPECT_EQ(assigned.samplerate.value, 100.0f);
    EXPECT_EQ(assigned.order.owner, &assigned);
}

} // namespace
