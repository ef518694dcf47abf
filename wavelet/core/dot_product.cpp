#include "wavelet/core/dot_product.h"

namespace wavelet
{
namespace detail
{

namespace
{

// Four doubles; GCC lowers them to the widest vectors the function's target
// has (two SSE2 registers, or one AVX register).
typedef double Vec4 __attribute__((vector_size(32)));
// Unaligned, aliasing views for the loads.
typedef double Vec4Load __attribute__((vector_size(32), aligned(8), may_alias));
typedef float Vec4fLoad __attribute__((vector_size(16), aligned(4), may_alias));

#define LOAD_D(p) (*reinterpret_cast<const Vec4Load*>(p))
#define LOAD_F(p) __builtin_convertvector(*reinterpret_cast<const Vec4fLoad*>(p), Vec4)

__attribute__((always_inline)) inline void fullBody(const float* x, const double* re,
                                                    const double* im, std::size_t n, double& sumRe,
                                                    double& sumIm)
{
    Vec4 r0 = {0.0, 0.0, 0.0, 0.0};
    Vec4 r1 = r0;
    Vec4 i0 = r0;
    Vec4 i1 = r0;
    std::size_t t = 0;
    for (; t + 8 <= n; t += 8)
    {
        const Vec4 x0 = LOAD_F(x + t);
        const Vec4 x1 = LOAD_F(x + t + 4);
        r0 += x0 * LOAD_D(re + t);
        i0 += x0 * LOAD_D(im + t);
        r1 += x1 * LOAD_D(re + t + 4);
        i1 += x1 * LOAD_D(im + t + 4);
    }
    if (t + 4 <= n)
    {
        const Vec4 x0 = LOAD_F(x + t);
        r0 += x0 * LOAD_D(re + t);
        i0 += x0 * LOAD_D(im + t);
        t += 4;
    }
    const Vec4 r = r0 + r1;
    const Vec4 i = i0 + i1;
    double a = (r[0] + r[2]) + (r[1] + r[3]);
    double b = (i[0] + i[2]) + (i[1] + i[3]);
    for (; t < n; ++t)
    {
        const double v = static_cast<double>(x[t]);
        a += v * re[t];
        b += v * im[t];
    }
    sumRe = a;
    sumIm = b;
}

__attribute__((always_inline)) inline void foldedBody(const float* oldest, const float* newest,
                                                      const double* re, const double* im,
                                                      std::size_t pairs, double& sumRe,
                                                      double& sumIm)
{
    Vec4 r0 = {0.0, 0.0, 0.0, 0.0};
    Vec4 r1 = r0;
    Vec4 i0 = r0;
    Vec4 i1 = r0;
    std::size_t t = 0;
    for (; t + 8 <= pairs; t += 8)
    {
        const Vec4 a0 = LOAD_F(oldest + t);
        const Vec4 a1 = LOAD_F(oldest + t + 4);
        const Vec4 b0 = LOAD_F(newest + t);
        const Vec4 b1 = LOAD_F(newest + t + 4);
        r0 += (a0 + b0) * LOAD_D(re + t);
        i0 += (a0 - b0) * LOAD_D(im + t);
        r1 += (a1 + b1) * LOAD_D(re + t + 4);
        i1 += (a1 - b1) * LOAD_D(im + t + 4);
    }
    if (t + 4 <= pairs)
    {
        const Vec4 a0 = LOAD_F(oldest + t);
        const Vec4 b0 = LOAD_F(newest + t);
        r0 += (a0 + b0) * LOAD_D(re + t);
        i0 += (a0 - b0) * LOAD_D(im + t);
        t += 4;
    }
    const Vec4 r = r0 + r1;
    const Vec4 i = i0 + i1;
    double a = (r[0] + r[2]) + (r[1] + r[3]);
    double b = (i[0] + i[2]) + (i[1] + i[3]);
    for (; t < pairs; ++t)
    {
        const double u = static_cast<double>(oldest[t]);
        const double v = static_cast<double>(newest[t]);
        a += (u + v) * re[t];
        b += (u - v) * im[t];
    }
    sumRe = a;
    sumIm = b;
}

#undef LOAD_D
#undef LOAD_F

void fullGeneric(const float* x, const double* re, const double* im, std::size_t n, double& sumRe,
                 double& sumIm)
{
    fullBody(x, re, im, n, sumRe, sumIm);
}

void foldedGeneric(const float* oldest, const float* newest, const double* re, const double* im,
                   std::size_t pairs, double& sumRe, double& sumIm)
{
    foldedBody(oldest, newest, re, im, pairs, sumRe, sumIm);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define WAVELET_HAVE_AVX2 1
__attribute__((target("avx2"))) void fullAvx2(const float* x, const double* re, const double* im,
                                              std::size_t n, double& sumRe, double& sumIm)
{
    fullBody(x, re, im, n, sumRe, sumIm);
}

__attribute__((target("avx2"))) void foldedAvx2(const float* oldest, const float* newest,
                                                const double* re, const double* im,
                                                std::size_t pairs, double& sumRe, double& sumIm)
{
    foldedBody(oldest, newest, re, im, pairs, sumRe, sumIm);
}
#endif

DotKernels choose()
{
#ifdef WAVELET_HAVE_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return {fullAvx2, foldedAvx2};
#endif
    return {fullGeneric, foldedGeneric};
}

} // namespace

const DotKernels& dotKernels()
{
    static const DotKernels kernels = choose();
    return kernels;
}

const DotKernels& portableDotKernels()
{
    static const DotKernels kernels = {fullGeneric, foldedGeneric};
    return kernels;
}

} // namespace detail
} // namespace wavelet
