// The filterbank's inner loops: against plain sums, and the processor's
// version (AVX2 where there is one) against the portable one.

#include "wavelet/core/dot_product.h"
#include "wavelet/core/simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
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

// Every form over windows of 1 to 17 taps on every version and on the plain
// loop. Each window and kernel is an allocation of its own exact size, so that
// under AddressSanitizer a read past either end of a window fails; the
// middle sample of an odd mirrored window, which the caller adds, holds NaN
// and must not count. The versions give the same bits, and the plain sums
// within rounding.
enum class Form
{
    FULL,
    FOLDED,
    PADDED,
    PADDED_FOLDED
};

struct Sums
{
    double re;
    double im;
};

Sums runForm(const DotKernels& kernels, Form form, const float* x, std::size_t taps,
             const double* re, const double* im)
{
    Sums s{1.0, 1.0};
    switch (form)
    {
    case Form::FULL:
        kernels.full(x, re, im, taps, s.re, s.im);
        break;
    case Form::PADDED:
        kernels.padded(x, re, im, taps, s.re, s.im);
        break;
    case Form::FOLDED:
        kernels.folded(x, x + taps, re, im, taps / 2, s.re, s.im);
        break;
    case Form::PADDED_FOLDED:
        kernels.paddedFolded(x, x + taps, re, im, taps / 2, s.re, s.im);
        break;
    }
    return s;
}

TEST(DotProduct, EveryFormReadsItsWindowOnly)
{
    const std::pair<Form, const char*> forms[] = {{Form::FULL, "full"},
                                                  {Form::FOLDED, "folded"},
                                                  {Form::PADDED, "padded"},
                                                  {Form::PADDED_FOLDED, "padded folded"}};
    for (const auto& [form, formName] : forms)
        for (std::size_t taps = 1; taps <= 17; ++taps)
        {
            SCOPED_TRACE(std::string(formName) + ", " + std::to_string(taps) + " taps");
            const bool folded = form == Form::FOLDED || form == Form::PADDED_FOLDED;
            const bool padded = form == Form::PADDED || form == Form::PADDED_FOLDED;
            const std::size_t given = folded ? taps / 2 : taps;
            const std::size_t stored = padded ? (given + 3) / 4 * 4 : given;
            const Data d = randomData(taps, static_cast<unsigned>(300 + taps));
            const auto x = std::make_unique<float[]>(taps);
            std::copy(d.x.begin(), d.x.end(), x.get());
            if (folded && taps % 2 == 1)
                x[taps / 2] = std::numeric_limits<float>::quiet_NaN();
            // The given taps as the form stores them: the padded whole kernel
            // with its last group ending with the last tap.
            const auto re = std::make_unique<double[]>(std::max<std::size_t>(stored, 1));
            const auto im = std::make_unique<double[]>(std::max<std::size_t>(stored, 1));
            for (std::size_t t = 0; t < given; ++t)
            {
                const std::size_t at = form == Form::PADDED ? paddedTapIndex(t, taps) : t;
                re[at] = d.re[t];
                im[at] = d.im[t];
            }

            // The plain loop: the whole kernel, taps in order.
            double plainRe = 0.0;
            double plainIm = 0.0;
            double scale = 0.0;
            for (std::size_t t = 0; t < taps; ++t)
            {
                double kr = 0.0;
                double ki = 0.0;
                if (!folded || t < given)
                {
                    kr = d.re[t];
                    ki = d.im[t];
                }
                else if (t >= taps - given)
                {
                    kr = d.re[taps - 1 - t];
                    ki = -d.im[taps - 1 - t];
                }
                else
                    continue; // the middle tap
                const double v = static_cast<double>(x[t]);
                plainRe += v * kr;
                plainIm += v * ki;
                scale += std::abs(v) * (std::abs(kr) + std::abs(ki));
            }

            const Sums portable =
                runForm(portableDotKernels(), form, x.get(), taps, re.get(), im.get());
            const Sums best = runForm(dotKernels(), form, x.get(), taps, re.get(), im.get());
            EXPECT_NEAR(portable.re, plainRe, 1e-14 * scale + 1e-300);
            EXPECT_NEAR(portable.im, plainIm, 1e-14 * scale + 1e-300);
            EXPECT_EQ(std::memcmp(&best, &portable, sizeof best), 0)
                << best.re << " " << best.im << " vs " << portable.re << " " << portable.im;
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
