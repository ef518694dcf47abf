// The filterbank's inner loops: against plain sums, and the processor's
// version against the portable one.

#include "wavelet/core/dot_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace wavelet::detail;

namespace
{

struct Data
{
    std::vector<float> x;
    std::vector<double> re;
    std::vector<double> im;
};

Data randomData(std::size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Data d;
    for (std::size_t t = 0; t < n; ++t)
    {
        d.x.push_back(static_cast<float>(normal(generator)));
        d.re.push_back(normal(generator));
        d.im.push_back(normal(generator));
    }
    return d;
}

TEST(DotProduct, FullMatchesThePlainSum)
{
    for (const DotKernels* kernels : {&dotKernels(), &portableDotKernels()})
        for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 41u, 323u, 1000u})
        {
            const Data d = randomData(n, static_cast<unsigned>(n));
            double re = 0.0;
            double im = 0.0;
            double scale = 0.0;
            for (std::size_t t = 0; t < n; ++t)
            {
                re += static_cast<double>(d.x[t]) * d.re[t];
                im += static_cast<double>(d.x[t]) * d.im[t];
                scale +=
                    std::abs(static_cast<double>(d.x[t])) * (std::abs(d.re[t]) + std::abs(d.im[t]));
            }
            double sumRe = 1.0;
            double sumIm = 1.0;
            kernels->full(d.x.data(), d.re.data(), d.im.data(), n, sumRe, sumIm);
            EXPECT_NEAR(sumRe, re, 1e-15 * scale + 1e-300) << n;
            EXPECT_NEAR(sumIm, im, 1e-15 * scale + 1e-300) << n;
        }
}

TEST(DotProduct, FoldedMatchesTheMirroredKernel)
{
    for (const DotKernels* kernels : {&dotKernels(), &portableDotKernels()})
        for (std::size_t pairs : {0u, 1u, 3u, 4u, 7u, 8u, 9u, 20u, 161u})
        {
            const std::size_t n = 2 * pairs; // the caller adds an odd window's middle tap
            const Data d = randomData(n, static_cast<unsigned>(100 + pairs));
            double re = 0.0;
            double im = 0.0;
            double scale = 0.0;
            for (std::size_t t = 0; t < n; ++t)
            {
                const bool second = t >= pairs;
                const std::size_t k = second ? n - 1 - t : t;
                re += static_cast<double>(d.x[t]) * d.re[k];
                im += static_cast<double>(d.x[t]) * (second ? -d.im[k] : d.im[k]);
                scale +=
                    std::abs(static_cast<double>(d.x[t])) * (std::abs(d.re[k]) + std::abs(d.im[k]));
            }
            double sumRe = 1.0;
            double sumIm = 1.0;
            kernels->folded(d.x.data(), d.x.data() + n, d.re.data(), d.im.data(), pairs, sumRe,
                            sumIm);
            EXPECT_NEAR(sumRe, re, 1e-15 * scale + 1e-300) << pairs;
            EXPECT_NEAR(sumIm, im, 1e-15 * scale + 1e-300) << pairs;
        }
}

// A short kernel stored in groups of four, zero after its last tap: the loads
// of the last group run up to three samples past the window, which hold NaN
// here and must not count. Both versions give the same bits.
TEST(DotProduct, PaddedIgnoresWhatLiesPastTheWindow)
{
    for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 13u, 15u, 16u, 17u, 25u, 32u})
    {
        Data d = randomData(n, static_cast<unsigned>(200 + n));
        const std::size_t stored = (n + 3) / 4 * 4;
        d.re.resize(stored, 0.0);
        d.im.resize(stored, 0.0);
        d.x.resize(n + 3, std::numeric_limits<float>::quiet_NaN());
        double re = 0.0;
        double im = 0.0;
        double scale = 0.0;
        for (std::size_t t = 0; t < n; ++t)
        {
            re += static_cast<double>(d.x[t]) * d.re[t];
            im += static_cast<double>(d.x[t]) * d.im[t];
            scale += std::abs(static_cast<double>(d.x[t])) * (std::abs(d.re[t]) + std::abs(d.im[t]));
        }
        double a[2];
        double b[2];
        dotKernels().padded(d.x.data(), d.re.data(), d.im.data(), n, a[0], a[1]);
        portableDotKernels().padded(d.x.data(), d.re.data(), d.im.data(), n, b[0], b[1]);
        EXPECT_NEAR(a[0], re, 1e-15 * scale + 1e-300) << n;
        EXPECT_NEAR(a[1], im, 1e-15 * scale + 1e-300) << n;
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << n;
    }
}

// Both versions add in the same order: a machine with AVX2 computes the same
// outputs as one without.
TEST(DotProduct, VersionsAgreeExactly)
{
    const Data d = randomData(1001, 5);
    for (std::size_t n : {3u, 13u, 64u, 1001u})
    {
        double a[2];
        double b[2];
        dotKernels().full(d.x.data(), d.re.data(), d.im.data(), n, a[0], a[1]);
        portableDotKernels().full(d.x.data(), d.re.data(), d.im.data(), n, b[0], b[1]);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
        dotKernels().folded(d.x.data(), d.x.data() + n, d.re.data(), d.im.data(), n / 2, a[0],
                            a[1]);
        portableDotKernels().folded(d.x.data(), d.x.data() + n, d.re.data(), d.im.data(), n / 2,
                                    b[0], b[1]);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
    }
}

} // namespace
