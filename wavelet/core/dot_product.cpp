/*
 * Instantiates the shared loop templates of simd.h once per instruction set and hands them out as
 * tables of function pointers. hasAvx2() probes the processor, choose() picks a matching set, and
 * dotKernels() keeps that choice for the life of the process. Calls through the padded entries
 * first compare the kernel's size with a minimum and drop to the plain loops below it.
 */
#include "wavelet/core/dot_product.h"

#include "wavelet/core/simd.h"

namespace wavelet
{
namespace detail
{

namespace
{

void fullGeneric(const float* x, const double* re, const double* im, std::size_t n, double& sumRe,
                 double& sumIm)
{
    fullBody<PortableIsa>(x, re, im, n, sumRe, sumIm);
}

void foldedGeneric(const float* oldest, const float* end, const double* re, const double* im,
                   std::size_t pairs, double& sumRe, double& sumIm)
{
    foldedBody<PortableIsa>(oldest, end, re, im, pairs, sumRe, sumIm);
}

// The filterbank gives windows too short for the padded loops to fullBody
// and foldedBody when it lays out its kernels; here their sizes decide.
template <typename Isa>
__attribute__((always_inline)) inline void paddedSums(const float* x, const double* re,
                                                      const double* im, std::size_t n,
                                                      double& sumRe, double& sumIm)
{
    // n counts the kernel's own taps, without the zeros stored around them.
    if (n < PADDED_MIN_TAPS)
    {
        // Three taps, for instance, are stored as 0, t0, t1, t2, so the first sits at index 1.
        // Skipping the leading zeros lines re and im up with x[0] again.
        const std::size_t first = paddedTapIndex(0, n);
        fullBody<Isa>(x, re + first, im + first, n, sumRe, sumIm);
        return;
    }
    Vec2 sums;
    paddedBody<Isa>(x, re, im, n, sums);
    sumRe = sums[0];
    sumIm = sums[1];
}

void paddedGeneric(const float* x, const double* re, const double* im, std::size_t n,
                   double& sumRe, double& sumIm)
{
    paddedSums<PortableIsa>(x, re, im, n, sumRe, sumIm);
}

template <typename Isa>
__attribute__((always_inline)) inline void paddedFoldedSums(const float* oldest, const float* end,
                                                            const double* re, const double* im,
                                                            std::size_t pairs, double& sumRe,
                                                            double& sumIm)
{
    // The limit is in pairs, not taps: a window of 9 samples has 4.
    if (pairs < PADDED_FOLDED_MIN_PAIRS)
    {
        // No offset is needed here, since the zeros of a folded kernel come after its last pair
        // and foldedBody stops at `pairs`.
        foldedBody<Isa>(oldest, end, re, im, pairs, sumRe, sumIm);
        return;
    }
    Vec2 sums;
    paddedFoldedBody<Isa>(oldest, end, re, im, pairs, sums);
    sumRe = sums[0];
    sumIm = sums[1];
}

void paddedFoldedGeneric(const float* oldest, const float* end, const double* re,
                         const double* im, std::size_t pairs, double& sumRe, double& sumIm)
{
    paddedFoldedSums<PortableIsa>(oldest, end, re, im, pairs, sumRe, sumIm);
}

#ifdef WAVELET_HAVE_AVX2
// flatten pulls the templated body into this function, so that it is compiled with AVX2 enabled.
// Adding fma to the target would let the compiler fuse multiply and add, which rounds once instead
// of twice, and the sums could then differ from the portable ones.
__attribute__((target("avx2"), flatten)) void fullAvx2(const float* x, const double* re,
                                                       const double* im, std::size_t n,
                                                       double& sumRe, double& sumIm)
{
    fullBody<Avx2Isa>(x, re, im, n, sumRe, sumIm);
}

__attribute__((target("avx2"), flatten)) void foldedAvx2(const float* oldest, const float* end,
                                                         const double* re, const double* im,
                                                         std::size_t pairs, double& sumRe,
                                                         double& sumIm)
{
    foldedBody<Avx2Isa>(oldest, end, re, im, pairs, sumRe, sumIm);
}

__attribute__((target("avx2"), flatten)) void paddedAvx2(const float* x, const double* re,
                                                         const double* im, std::size_t n,
                                                         double& sumRe, double& sumIm)
{
    paddedSums<Avx2Isa>(x, re, im, n, sumRe, sumIm);
}

__attribute__((target("avx2"), flatten)) void paddedFoldedAvx2(const float* oldest,
                                                               const float* end, const double* re,
                                                               const double* im, std::size_t pairs,
                                                               double& sumRe, double& sumIm)
{
    paddedFoldedSums<Avx2Isa>(oldest, end, re, im, pairs, sumRe, sumIm);
}
#endif

// The initialisers follow the field order of DotKernels. full and padded share one signature, as
// do folded and paddedFolded, so swapping them would still compile.
DotKernels choose()
{
#ifdef WAVELET_HAVE_AVX2
    if (hasAvx2())
        return {fullAvx2, foldedAvx2, paddedAvx2, paddedFoldedAvx2};
#endif
    return {fullGeneric, foldedGeneric, paddedGeneric, paddedFoldedGeneric};
}

} // namespace

bool hasAvx2()
{
#ifdef WAVELET_HAVE_AVX2
    static const bool present = []
    {
        // Needed before __builtin_cpu_supports when the first call comes from a static
        // constructor.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return present;
#else
    return false;
#endif
}

const DotKernels& dotKernels()
{
    // Initialised once, even when several threads make the first call together.
    static const DotKernels kernels = choose();
    return kernels;
}

// Ignores what the processor offers, so both sets can be run on one machine and compared.
const DotKernels& portableDotKernels()
{
    static const DotKernels kernels = {fullGeneric, foldedGeneric, paddedGeneric,
                                       paddedFoldedGeneric};
    return kernels;
}

} // namespace detail
} // namespace wavelet
