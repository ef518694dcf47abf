#include "wavelet/core/dot_product.h"

#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

typedef float Vec4f __attribute__((vector_size(16)));
typedef int Vec4i __attribute__((vector_size(16)));

#define LOAD_D(p) (*reinterpret_cast<const Vec4Load*>(p))

// Four floats widened to doubles, read forwards from p or backwards from end
// (end[-1], end[-2], end[-3], end[-4]).
struct PortableLoads
{
    __attribute__((always_inline)) static void forward(const float* p, Vec4& out)
    {
        out = __builtin_convertvector(*reinterpret_cast<const Vec4fLoad*>(p), Vec4);
    }
    __attribute__((always_inline)) static void backward(const float* end, Vec4& out)
    {
        const Vec4f v = *reinterpret_cast<const Vec4fLoad*>(end - 4);
        out = __builtin_convertvector(__builtin_shuffle(v, Vec4i{3, 2, 1, 0}), Vec4);
    }
};

template <typename Loads>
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
        Vec4 x0;
        Loads::forward(x + t, x0);
        Vec4 x1;
        Loads::forward(x + t + 4, x1);
        r0 += x0 * LOAD_D(re + t);
        i0 += x0 * LOAD_D(im + t);
        r1 += x1 * LOAD_D(re + t + 4);
        i1 += x1 * LOAD_D(im + t + 4);
    }
    if (t + 4 <= n)
    {
        Vec4 x0;
        Loads::forward(x + t, x0);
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

template <typename Loads>
__attribute__((always_inline)) inline void foldedBody(const float* oldest, const float* end,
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
        Vec4 a0;
        Loads::forward(oldest + t, a0);
        Vec4 a1;
        Loads::forward(oldest + t + 4, a1);
        Vec4 b0;
        Loads::backward(end - t, b0);
        Vec4 b1;
        Loads::backward(end - t - 4, b1);
        r0 += (a0 + b0) * LOAD_D(re + t);
        i0 += (a0 - b0) * LOAD_D(im + t);
        r1 += (a1 + b1) * LOAD_D(re + t + 4);
        i1 += (a1 - b1) * LOAD_D(im + t + 4);
    }
    if (t + 4 <= pairs)
    {
        Vec4 a0;
        Loads::forward(oldest + t, a0);
        Vec4 b0;
        Loads::backward(end - t, b0);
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
        const double v = static_cast<double>(end[-1 - static_cast<std::ptrdiff_t>(t)]);
        a += (u + v) * re[t];
        b += (u - v) * im[t];
    }
    sumRe = a;
    sumIm = b;
}

#undef LOAD_D

void fullGeneric(const float* x, const double* re, const double* im, std::size_t n, double& sumRe,
                 double& sumIm)
{
    fullBody<PortableLoads>(x, re, im, n, sumRe, sumIm);
}

void foldedGeneric(const float* oldest, const float* end, const double* re, const double* im,
                   std::size_t pairs, double& sumRe, double& sumIm)
{
    foldedBody<PortableLoads>(oldest, end, re, im, pairs, sumRe, sumIm);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define WAVELET_HAVE_AVX2 1
// The same loads as single instructions (GCC splits the generic widening).
struct Avx2Loads
{
    __attribute__((target("avx2"))) static void forward(const float* p, Vec4& out)
    {
        out = reinterpret_cast<Vec4>(_mm256_cvtps_pd(_mm_loadu_ps(p)));
    }
    __attribute__((target("avx2"))) static void backward(const float* end, Vec4& out)
    {
        out = reinterpret_cast<Vec4>(_mm256_cvtps_pd(_mm_permute_ps(_mm_loadu_ps(end - 4), 0x1b)));
    }
};

__attribute__((target("avx2"), flatten)) void fullAvx2(const float* x, const double* re, const double* im,
                                              std::size_t n, double& sumRe, double& sumIm)
{
    fullBody<Avx2Loads>(x, re, im, n, sumRe, sumIm);
}

__attribute__((target("avx2"), flatten)) void foldedAvx2(const float* oldest, const float* end,
                                                const double* re, const double* im,
                                                std::size_t pairs, double& sumRe, double& sumIm)
{
    foldedBody<Avx2Loads>(oldest, end, re, im, pairs, sumRe, sumIm);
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
