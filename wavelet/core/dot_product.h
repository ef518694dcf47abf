#pragma once

// The filterbank's inner loops: one band's window of float samples against
// its conjugated kernel, kept as separate arrays of real and imaginary parts
// (doubles). Each runs with several independent partial sums in vector
// registers; an AVX2 version is chosen at run time where the processor has it.
// Both versions add in the same order, so their results are identical. The
// filterbank inlines the same bodies (simd.h) into its own update.

#include <cstddef>

namespace wavelet
{
namespace detail
{

// sum over t < n of x[t] * (re[t], im[t]).
using FullDot = void (*)(const float* x, const double* re, const double* im, std::size_t n,
                         double& sumRe, double& sumIm);

// A kernel whose second half mirrors the first (re[n-1-t] = re[t],
// im[n-1-t] = -im[t]), given by its first `pairs` taps, over a window from
// `oldest` to `end` (one past the newest sample). Sums
// re[t] * (oldest[t] + end[-1-t]) and im[t] * (oldest[t] - end[-1-t]) for
// t < pairs; the middle tap of an odd window is left to the caller.
using FoldedDot = void (*)(const float* oldest, const float* end, const double* re,
                           const double* im, std::size_t pairs, double& sumRe, double& sumIm);

// A short kernel of n taps stored in ceil(n / 4) groups of four, the last
// group ending with the last tap, zeros before its own taps (paddedTapIndex
// in simd.h).
using PaddedDot = void (*)(const float* x, const double* re, const double* im, std::size_t n,
                           double& sumRe, double& sumIm);

// FoldedDot's sum over a short mirrored kernel whose first `pairs` taps are
// stored in groups of four, zero after the last.
using PaddedFoldedDot = FoldedDot;

// Every one reads the samples of its window only, whatever its size: a
// window may begin or end an allocation.
struct DotKernels
{
    FullDot full;
    FoldedDot folded;
    PaddedDot padded;
    PaddedFoldedDot paddedFolded;
};

// Whether this processor runs the AVX2 versions.
bool hasAvx2();

// The best versions for this processor.
const DotKernels& dotKernels();
// The versions for any x86-64 (or other) processor.
const DotKernels& portableDotKernels();

} // namespace detail
} // namespace wavelet
