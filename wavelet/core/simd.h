#pragma once

// Vector building blocks of the filterbank's inner loops, written once and
// instantiated for two instruction sets: `PortableIsa` (any x86-64, or any
// processor GCC targets) and `Avx2Isa`. The bodies are templates that are
// inlined into functions compiled for the one or the other; both add in the
// same order and never contract a multiply and an add, so their results are
// identical.

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define WAVELET_HAVE_AVX2 1
#endif

namespace wavelet
{
namespace detail
{

// Four doubles; GCC lowers them to the widest vectors the function's target
// has (two SSE2 registers, or one AVX register).
typedef double Vec4 __attribute__((vector_size(32)));
// Unaligned, aliasing views for the loads.
typedef double Vec4Load __attribute__((vector_size(32), aligned(8), may_alias));
typedef float Vec4fLoad __attribute__((vector_size(16), aligned(4), may_alias));
typedef float Vec4f __attribute__((vector_size(16)));
// A complex value as (real, imaginary).
typedef double Vec2 __attribute__((vector_size(16)));
typedef std::int32_t Vec4i __attribute__((vector_size(16)));

#define WAVELET_LOAD_D(p) (*reinterpret_cast<const ::wavelet::detail::Vec4Load*>(p))

// The lanes in reverse order (clang has no __builtin_shuffle; the fuzz builds use it).
template <typename V> __attribute__((always_inline)) inline V reversed4(const V& v)
{
#if defined(__clang__)
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
#else
    return __builtin_shuffle(v, Vec4i{3, 2, 1, 0});
#endif
}

// Lanes kept by the last group of a window of `rem` (1 to 4) samples: its
// first lanes, or, for a group that ends with the window, its last ones.
alignas(16) inline constexpr std::int32_t TAIL_MASKS[5][4] = {
    {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}, {-1, -1, -1, -1}};
alignas(16) inline constexpr std::int32_t END_MASKS[5][4] = {
    {0, 0, 0, 0}, {0, 0, 0, -1}, {0, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};

__attribute__((always_inline)) inline double sumLanes(const Vec4& v)
{
    return (v[0] + v[2]) + (v[1] + v[3]);
}

// Four floats widened to doubles, read forwards from p or backwards from end
// (end[-1], end[-2], end[-3], end[-4]); the masked loads zero the lanes
// outside `mask` before widening, so that samples past the taps never reach a
// sum (they read all four lanes: the caller keeps them inside the window).
// sumPair gives (sumLanes(r), sumLanes(i)).
struct PortableIsa
{
    __attribute__((always_inline)) static void sumPair(const Vec4& r, const Vec4& i, Vec2& out)
    {
        out = Vec2{sumLanes(r), sumLanes(i)};
    }
    __attribute__((always_inline)) static void forward(const float* p, Vec4& out)
    {
        out = __builtin_convertvector(*reinterpret_cast<const Vec4fLoad*>(p), Vec4);
    }
    __attribute__((always_inline)) static void backward(const float* end, Vec4& out)
    {
        const Vec4f v = *reinterpret_cast<const Vec4fLoad*>(end - 4);
        out = __builtin_convertvector(reversed4(v), Vec4);
    }
    __attribute__((always_inline)) static void masked(const float* p, const std::int32_t* mask,
                                                      Vec4& out)
    {
        Vec4i bits;
        __builtin_memcpy(&bits, p, sizeof bits);
        Vec4i keep;
        __builtin_memcpy(&keep, mask, sizeof keep);
        out = __builtin_convertvector((Vec4f)(bits & keep), Vec4);
    }
    __attribute__((always_inline)) static void maskedBackward(const float* end,
                                                              const std::int32_t* mask, Vec4& out)
    {
        Vec4i bits;
        __builtin_memcpy(&bits, end - 4, sizeof bits);
        Vec4i keep;
        __builtin_memcpy(&keep, mask, sizeof keep);
        const Vec4i reversed = reversed4(bits);
        out = __builtin_convertvector((Vec4f)(reversed & keep), Vec4);
    }
};

#ifdef WAVELET_HAVE_AVX2
// The same as single instructions (GCC splits the generic widening).
struct Avx2Isa
{
    __attribute__((target("avx2"))) static void sumPair(const Vec4& r, const Vec4& i, Vec2& out)
    {
        const __m256d rv = reinterpret_cast<__m256d>(r);
        const __m256d iv = reinterpret_cast<__m256d>(i);
        const __m128d rh = _mm_add_pd(_mm256_castpd256_pd128(rv), _mm256_extractf128_pd(rv, 1));
        const __m128d ih = _mm_add_pd(_mm256_castpd256_pd128(iv), _mm256_extractf128_pd(iv, 1));
        out = reinterpret_cast<Vec2>(_mm_hadd_pd(rh, ih));
    }
    __attribute__((target("avx2"))) static void forward(const float* p, Vec4& out)
    {
        out = reinterpret_cast<Vec4>(_mm256_cvtps_pd(_mm_loadu_ps(p)));
    }
    __attribute__((target("avx2"))) static void backward(const float* end, Vec4& out)
    {
        out = reinterpret_cast<Vec4>(_mm256_cvtps_pd(_mm_permute_ps(_mm_loadu_ps(end - 4), 0x1b)));
    }
    __attribute__((target("avx2"))) static void masked(const float* p, const std::int32_t* mask,
                                                       Vec4& out)
    {
        const __m128 keep = _mm_load_ps(reinterpret_cast<const float*>(mask));
        const __m128 kept = _mm_and_ps(_mm_loadu_ps(p), keep);
        out = reinterpret_cast<Vec4>(_mm256_cvtps_pd(kept));
    }
    __attribute__((target("avx2"))) static void maskedBackward(const float* end,
                                                               const std::int32_t* mask, Vec4& out)
    {
        const __m128 keep = _mm_load_ps(reinterpret_cast<const float*>(mask));
        const __m128 kept = _mm_and_ps(_mm_permute_ps(_mm_loadu_ps(end - 4), 0x1b), keep);
        out = reinterpret_cast<Vec4>(_mm256_cvtps_pd(kept));
    }
};
#endif

// sum over t < n of x[t] * (re[t], im[t]).
template <typename Isa>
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
        Isa::forward(x + t, x0);
        Vec4 x1;
        Isa::forward(x + t + 4, x1);
        r0 += x0 * WAVELET_LOAD_D(re + t);
        i0 += x0 * WAVELET_LOAD_D(im + t);
        r1 += x1 * WAVELET_LOAD_D(re + t + 4);
        i1 += x1 * WAVELET_LOAD_D(im + t + 4);
    }
    if (t + 4 <= n)
    {
        Vec4 x0;
        Isa::forward(x + t, x0);
        r0 += x0 * WAVELET_LOAD_D(re + t);
        i0 += x0 * WAVELET_LOAD_D(im + t);
        t += 4;
    }
    double a = sumLanes(r0 + r1);
    double b = sumLanes(i0 + i1);
    for (; t < n; ++t)
    {
        const double v = static_cast<double>(x[t]);
        a += v * re[t];
        b += v * im[t];
    }
    sumRe = a;
    sumIm = b;
}

// A kernel whose second half mirrors the first, given by its first `pairs`
// taps, over a window from `oldest` to `end` (one past the newest sample).
template <typename Isa>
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
        Isa::forward(oldest + t, a0);
        Vec4 a1;
        Isa::forward(oldest + t + 4, a1);
        Vec4 b0;
        Isa::backward(end - t, b0);
        Vec4 b1;
        Isa::backward(end - t - 4, b1);
        r0 += (a0 + b0) * WAVELET_LOAD_D(re + t);
        i0 += (a0 - b0) * WAVELET_LOAD_D(im + t);
        r1 += (a1 + b1) * WAVELET_LOAD_D(re + t + 4);
        i1 += (a1 - b1) * WAVELET_LOAD_D(im + t + 4);
    }
    if (t + 4 <= pairs)
    {
        Vec4 a0;
        Isa::forward(oldest + t, a0);
        Vec4 b0;
        Isa::backward(end - t, b0);
        r0 += (a0 + b0) * WAVELET_LOAD_D(re + t);
        i0 += (a0 - b0) * WAVELET_LOAD_D(im + t);
        t += 4;
    }
    double a = sumLanes(r0 + r1);
    double b = sumLanes(i0 + i1);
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


// The fewest taps paddedBody takes: its last group loads the window's last
// four samples (fullBody takes shorter windows).
constexpr std::size_t PADDED_MIN_TAPS = 4;

// Where tap t of a kernel of n taps lies in paddedBody's groups of four: the
// last group ends with the last tap, zeros before its own taps.
inline std::size_t paddedTapIndex(std::size_t t, std::size_t n)
{
    const std::size_t last = (n - 1) & ~std::size_t{3};
    return t < last ? t : t + 4 - (n - last);
}

// A short kernel of n taps (at least PADDED_MIN_TAPS) stored as ceil(n / 4)
// groups of four (paddedTapIndex). The last group loads the window's last four
// samples and masks out those the group before has counted: every load stays
// inside the window.
template <typename Isa>
__attribute__((always_inline)) inline void paddedBody(const float* x, const double* re,
                                                      const double* im, std::size_t n, Vec2& sums)
{
    Vec4 r = {0.0, 0.0, 0.0, 0.0};
    Vec4 i = r;
    const std::size_t last = (n - 1) & ~std::size_t{3};
    for (std::size_t t = 0; t < last; t += 4)
    {
        Vec4 v;
        Isa::forward(x + t, v);
        r += v * WAVELET_LOAD_D(re + t);
        i += v * WAVELET_LOAD_D(im + t);
    }
    Vec4 v;
    Isa::masked(x + n - 4, END_MASKS[n - last], v);
    r += v * WAVELET_LOAD_D(re + last);
    i += v * WAVELET_LOAD_D(im + last);
    Isa::sumPair(r, i, sums);
}

// The fewest pairs paddedFoldedBody takes: with one, its loads of four would
// leave a window of two or three samples (foldedBody takes those).
constexpr std::size_t PADDED_FOLDED_MIN_PAIRS = 2;

// A short mirrored kernel given by its first `pairs` taps (at least
// PADDED_FOLDED_MIN_PAIRS), stored in groups of four with zeros after the
// last: the folded sum of foldedBody without its scalar tail (the middle tap
// of an odd window is left to the caller). The last group's loads reach up to
// three samples past either half, which stay inside the window, and mask them
// out.
template <typename Isa>
__attribute__((always_inline)) inline void paddedFoldedBody(const float* oldest, const float* end,
                                                            const double* re, const double* im,
                                                            std::size_t pairs, Vec2& sums)
{
    Vec4 r = {0.0, 0.0, 0.0, 0.0};
    Vec4 i = r;
    const std::size_t last = (pairs - 1) & ~std::size_t{3};
    for (std::size_t t = 0; t < last; t += 4)
    {
        Vec4 a;
        Isa::forward(oldest + t, a);
        Vec4 b;
        Isa::backward(end - t, b);
        r += (a + b) * WAVELET_LOAD_D(re + t);
        i += (a - b) * WAVELET_LOAD_D(im + t);
    }
    Vec4 a;
    Isa::masked(oldest + last, TAIL_MASKS[pairs - last], a);
    Vec4 b;
    Isa::maskedBackward(end - last, TAIL_MASKS[pairs - last], b);
    r += (a + b) * WAVELET_LOAD_D(re + last);
    i += (a - b) * WAVELET_LOAD_D(im + last);
    Isa::sumPair(r, i, sums);
}

} // namespace detail
} // namespace wavelet
