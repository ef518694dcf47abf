/*
 * Computes power-of-two Fourier transforms of real or complex floats, working in the output
 * buffer. A setup holds the sizes, strides and tables; executing it stores the call's buffers in
 * it, copies the input to the output and transforms it there, with an extra pass for real data.
 * Since each execution writes to the setup, one setup must not be run by two threads at once. The
 * scale is kept as a pointer and read at each run, so it has to outlive the setup's use. Neither
 * direction divides by the size: forward then inverse returns the input times n unless the scales
 * make up for it.
 */
#include "yxa/yxa_fft.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace
{

using Index = std::ptrdiff_t;

// Complex element k of a buffer whose elements are `stride` pairs apart.
inline float* pair_at(float* data, Index k, Index stride)
{
    // Two floats to a pair: element 3 at stride 2 starts at float 12.
    return data + 2 * k * stride;
}

inline const float* pair_at(const float* data, Index k, Index stride)
{
    return data + 2 * k * stride;
}

inline bool is_pow2_size(unsigned int a)
{
    // Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 = 0, but 6 & 5 = 4. Size
    // 1 is refused as well.
    return a >= 2 && (a & (a - 1)) == 0;
}

// Decimation in time of `count` pairs. The twiddle index m x n / (2h) refers to
// the tables of the full size n; the real types pass count = n / 2 and read the
// bit-reverse table at even indices.
void complex_core(float* data, Index stride, unsigned int count, const yxa_fft_setup& setup,
                  unsigned int reverse_step, bool inverse)
{
    const unsigned int n = setup.fft_size;
    for (unsigned int j = 0; j < count; ++j)
    {
        // Doubling j adds a zero low bit that the reversal moves to the top, so the table for 16
        // also serves 8 elements: entry 2 holds 4, which is 1 reversed in three bits.
        const unsigned int r = setup.bit_reverse[j * reverse_step];
        // Each pair is swapped only from its lower index; swapping again from the upper one would
        // undo it.
        if (j < r)
        {
            float* a = pair_at(data, static_cast<Index>(j), stride);
            float* b = pair_at(data, static_cast<Index>(r), stride);
            const float re = a[0];
            const float im = a[1];
            a[0] = b[0];
            a[1] = b[1];
            b[0] = re;
            b[1] = im;
        }
    }
    // Each pass joins neighbouring transforms of h elements into one of 2h. The passes count on
    // the bit-reversed order made above.
    for (unsigned int h = 1; h < count; h <<= 1)
    {
        // Turns m into an index of the full table: with n = 16 and h = 4 the step is 2, so m = 1
        // stands for an eighth of a turn.
        const unsigned int twiddle_step = n / (2 * h);
        for (unsigned int m = 0; m < h; ++m)
        {
            const float c = setup.cos_table[m * twiddle_step];
            // The forward transform turns by negative angles, the inverse by positive ones.
            const float s =
                inverse ? setup.sin_table[m * twiddle_step] : -setup.sin_table[m * twiddle_step];
            for (unsigned int j = m; j < count; j += 2 * h)
            {
                float* a = pair_at(data, static_cast<Index>(j), stride);
                float* b = pair_at(data, static_cast<Index>(j + h), stride);
                // The product is held apart because b is overwritten next, and b is written before
                // a because it needs the old a.
                const float tr = c * b[0] - s * b[1];
                const float ti = c * b[1] + s * b[0];
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
}

float* real_sample_at(float* data, unsigned int j, Index stride)
{
    // Even samples become real parts and odd ones imaginary parts, so sample 5 is the imaginary
    // part of element 2. The stride separates pairs, not single samples.
    return pair_at(data, static_cast<Index>(j / 2), stride) + (j & 1u);
}

void load_real(const yxa_fft_setup& setup, float scale)
{
    const unsigned int n = setup.fft_size;
    // Input beyond the transform size is ignored; a shorter input is filled up with zeros below.
    const unsigned int m = setup.input_size < n ? setup.input_size : n;
    const Index in_stride = setup.input_stride;
    const Index out_stride = setup.output_stride;
    for (unsigned int j = 0; j < m; ++j)
    {
        // The input stride counts single floats here, but pairs in load_complex.
        float v = setup.input[static_cast<Index>(j) * in_stride];
        if (scale != 1.0f)
            v *= scale;
        *real_sample_at(setup.output, j, out_stride) = v;
    }
    for (unsigned int j = m; j < n; ++j)
        *real_sample_at(setup.output, j, out_stride) = 0.0f;
}

void load_complex(const yxa_fft_setup& setup, unsigned int slots, float scale)
{
    const unsigned int m = setup.input_size < slots ? setup.input_size : slots;
    const Index in_stride = setup.input_stride;
    const Index out_stride = setup.output_stride;
    for (unsigned int j = 0; j < m; ++j)
    {
        const float* src = pair_at(setup.input, static_cast<Index>(j), in_stride);
        float* dst = pair_at(setup.output, static_cast<Index>(j), out_stride);
        // Both parts are read before either is written, so an element may be its own destination.
        float re = src[0];
        float im = src[1];
        if (scale != 1.0f)
        {
            re *= scale;
            im *= scale;
        }
        dst[0] = re;
        dst[1] = im;
    }
    for (unsigned int j = m; j < slots; ++j)
    {
        float* dst = pair_at(setup.output, static_cast<Index>(j), out_stride);
        dst[0] = 0.0f;
        dst[1] = 0.0f;
    }
}

void real_forward(const yxa_fft_setup& setup, float scale)
{
    const unsigned int n = setup.fft_size;
    const Index stride = setup.output_stride;
    float* out = setup.output;
    load_real(setup, scale);
    // The n real samples are transformed as n / 2 complex ones, half the work; the rest of the
    // function separates the spectra of the even and odd samples and joins them into that of the
    // whole.
    complex_core(out, stride, n / 2, setup, 2, false);

    float* z0 = pair_at(out, 0, stride);
    // Element 0 holds the sum of the even samples and the sum of the odd ones. For 1, 2, 3, 4
    // these are 4 and 6, giving 10 at frequency zero and -2 at Nyquist.
    const float re0 = z0[0];
    const float im0 = z0[1];
    z0[0] = re0 + im0;
    z0[1] = re0 - im0;
    // Bins l and n / 2 - l are worked out together in place, as each needs the old values of both.
    // a and b are the even samples' bin, d and e the odd samples', and u and v the latter after
    // its twiddle.
    for (unsigned int l = 1; l < n / 4; ++l)
    {
        float* zl = pair_at(out, static_cast<Index>(l), stride);
        float* zq = pair_at(out, static_cast<Index>(n / 2 - l), stride);
        const float c = setup.cos_table[l];
        const float s = setup.sin_table[l];
        const float a = (zl[0] + zq[0]) * 0.5f;
        const float b = (zl[1] - zq[1]) * 0.5f;
        const float d = (zl[1] + zq[1]) * 0.5f;
        const float e = (zq[0] - zl[0]) * 0.5f;
        const float u = d * c + e * s;
        const float v = e * c - d * s;
        zl[0] = a + u;
        zl[1] = b + v;
        zq[0] = a - u;
        zq[1] = v - b;
    }
    if (n >= 4)
    {
        // Bin n / 4 is its own partner, so the loop leaves it out; there the formula reduces to a
        // conjugate.
        float* quarter = pair_at(out, static_cast<Index>(n / 4), stride);
        quarter[1] = -quarter[1];
    }
    // The complex setups leave no place for the Nyquist value.
    if (setup.nyquist)
        *setup.nyquist = z0[1];
    // This slot carried the Nyquist value until now; the zero-frequency bin of real data has no
    // imaginary part.
    z0[1] = 0.0f;
}

void real_inverse(const yxa_fft_setup& setup, float scale)
{
    const unsigned int n = setup.fft_size;
    const Index stride = setup.output_stride;
    float* out = setup.output;
    load_complex(setup, n / 2, scale);

    // Without a Nyquist value the bin counts as zero. It lies outside the loaded pairs, so it is
    // scaled separately.
    float nyquist = setup.nyquist ? *setup.nyquist : 0.0f;
    if (scale != 1.0f)
        nyquist *= scale;
    float* z0 = pair_at(out, 0, stride);
    // Only the real part of bin 0 is used; its imaginary part is overwritten.
    const float dc = z0[0];
    z0[0] = dc + nyquist;
    z0[1] = dc - nyquist;
    // Undoes the separation in real_forward, again two bins at a time, but without the halving.
    // That factor of 2 and the n / 2 from the half-size transform make up the total gain of n.
    for (unsigned int l = 1; l < n / 4; ++l)
    {
        float* zl = pair_at(out, static_cast<Index>(l), stride);
        float* zq = pair_at(out, static_cast<Index>(n / 2 - l), stride);
        const float c = setup.cos_table[l];
        const float s = setup.sin_table[l];
        const float f = zl[0];
        const float g = zl[1];
        const float o = zq[0];
        const float big_f = zq[1];
        const float g2 = (g + big_f) * c + (f - o) * s;
        const float r = (f - o) * c - (g + big_f) * s;
        zl[0] = f + o - g2;
        zl[1] = (g - big_f) + r;
        zq[0] = f + o + g2;
        zq[1] = r - (g - big_f);
    }
    if (n >= 4)
    {
        float* quarter = pair_at(out, static_cast<Index>(n / 4), stride);
        // Doubled to match the other bins, which are not halved either.
        quarter[0] = 2.0f * quarter[0];
        quarter[1] = -2.0f * quarter[1];
    }
    complex_core(out, stride, n / 2, setup, 2, true);
}

void run(const yxa_fft_setup& setup)
{
    // An unknown type leaves the output as it was, and the scale is not read.
    if (setup.type < 1 || setup.type > 4)
        return;
    const float scale = *setup.scale;
    switch (setup.type)
    {
    case 1:
        real_forward(setup, scale);
        break;
    case 2:
        real_inverse(setup, scale);
        break;
    // Types 3 and 4 are the complex transforms, forward and inverse, and use the bit-reverse table
    // at every index.
    default:
        load_complex(setup, setup.fft_size, scale);
        complex_core(setup.output, setup.output_stride, setup.fft_size, setup, 1, setup.type == 4);
        break;
    }
}

int setup_new(yxa_fft_setup** out, int type, const float* scale, const float* input,
              int input_stride, unsigned int input_size, float* output, int output_stride,
              unsigned int output_size, float* nyquist)
{
    if (!out)
        return 0;
    *out = nullptr;
    // Rounding the size up would make the transform write past the caller's buffer.
    if (!is_pow2_size(output_size))
        return 0;
    auto* setup = static_cast<yxa_fft_setup*>(std::calloc(1, sizeof(yxa_fft_setup)));
    if (!setup)
        return 0;
    setup->output = output;
    setup->output_stride = output_stride;
    setup->fft_size = yxa_inextpow2(output_size);
    setup->input = input;
    setup->input_stride = input_stride;
    setup->input_size = input_size;
    // The size and its logarithm must be set before tables_new, which reads both.
    setup->log2_size = yxa_ilog2(setup->fft_size);
    setup->type = type;
    setup->nyquist = nyquist;
    // Only the pointer is kept, so a scale changed by the caller takes effect at the next run.
    setup->scale = scale;
    if (!tables_new(setup))
    {
        std::free(setup);
        return 0;
    }
    *out = setup;
    return 1;
}

} // namespace

int tables_new(yxa_fft_setup* setup)
{
    const unsigned int n = setup->fft_size;
    // One and a quarter periods of sine, so that the cosines can be read from the same table a
    // quarter period on. For n = 8 that is 11 entries, with the cosines starting at entry 2. The
    // product is taken in size_t, since 5n may not fit 32 bits.
    const std::size_t sin_count = 5 * static_cast<std::size_t>(n) / 4 + 1;
    // Below 4 a quarter period is not a whole table step, so the cosines
    // get entries of their own after the sines.
    const std::size_t cos_count = n < 4 ? static_cast<std::size_t>(n) + 1 : 0;
    auto* sines = static_cast<float*>(std::malloc((sin_count + cos_count) * sizeof(float)));
    if (!sines)
        return 0;
    auto* reverse = static_cast<unsigned int*>(std::malloc(n * sizeof(unsigned int)));
    if (!reverse)
    {
        // The setup has no table pointers yet, so its owner has only the structure itself left to
        // free.
        std::free(sines);
        return 0;
    }

    const auto step = static_cast<float>(2.0 * 3.14159265358979323846 / static_cast<double>(n));
    for (std::size_t i = 0; i < sin_count; ++i)
        sines[i] = std::sin(static_cast<float>(i) * step);
    if (cos_count > 0)
    {
        for (std::size_t i = 0; i < cos_count; ++i)
            sines[sin_count + i] = std::cos(static_cast<float>(i) * step);
        setup->cos_table = sines + sin_count;
    }
    else
    {
        setup->cos_table = sines + n / 4;
    }
    setup->sin_table = sines;

    const unsigned int bits = setup->log2_size;
    for (unsigned int j = 0; j < n; ++j)
    {
        unsigned int r = 0;
        // Bit b moves to place bits - 1 - b: for n = 8, 3 (011) becomes 6 (110).
        for (unsigned int b = 0; b < bits; ++b)
            r |= ((j >> b) & 1u) << (bits - 1 - b);
        reverse[j] = r;
    }
    setup->bit_reverse = reverse;
    return 1;
}

int yxa_fft_setup_new(yxa_fft_setup** setup, int type, const float* scale, const float* input,
                      unsigned int input_size, float* output, unsigned int output_size)
{
    return setup_new(setup, type, scale, input, 1, input_size, output, 1, output_size, nullptr);
}

int yxa_fft_real_setup_new(yxa_fft_setup** setup, int type, const float* scale, const float* input,
                           unsigned int input_size, float* output, unsigned int output_size,
                           float* nyquist)
{
    return setup_new(setup, type, scale, input, 1, input_size, output, 1, output_size, nyquist);
}

int yxa_fft_setup_new_stride(yxa_fft_setup** setup, int type, const float* scale,
                             const float* input, int input_stride, unsigned int input_size,
                             float* output, int output_stride, unsigned int output_size)
{
    return setup_new(setup, type, scale, input, input_stride, input_size, output, output_stride,
                     output_size, nullptr);
}

int yxa_fft_real_setup_new_stride(yxa_fft_setup** setup, int type, const float* scale,
                                  const float* input, int input_stride, unsigned int input_size,
                                  float* output, int output_stride, unsigned int output_size,
                                  float* nyquist)
{
    return setup_new(setup, type, scale, input, input_stride, input_size, output, output_stride,
                     output_size, nyquist);
}

void yxa_fft_setup_delete(yxa_fft_setup* setup)
{
    if (!setup)
        return;
    // The cosines lie in the same allocation as the sines and must not be freed on their own. The
    // buffers and the scale stay the caller's.
    std::free(setup->sin_table);
    std::free(setup->bit_reverse);
    std::free(setup);
}

void yxa_fft_execute(float* output, const float* input, unsigned int input_size,
                     yxa_fft_setup* setup)
{
    if (!setup)
        return;
    // These replace the buffers given when the setup was made; type, size and strides remain, so
    // the new buffers must fit them.
    setup->output = output;
    setup->input = input;
    setup->input_size = input_size;
    run(*setup);
}

void yxa_fft_real_execute(float* output, const float* input, unsigned int input_size,
                          yxa_fft_setup* setup, float* nyquist)
{
    if (!setup)
        return;
    // Stored before the run, which reads or writes it. A null here also replaces the pointer given
    // at setup.
    setup->nyquist = nyquist;
    yxa_fft_execute(output, input, input_size, setup);
}

unsigned int yxa_ilog2(unsigned int a)
{
    unsigned int result = 0;
    // Rounds down: 9 gives 3, and both 0 and 1 give 0.
    while (a >= 2)
    {
        a >>= 1;
        ++result;
    }
    return result;
}

unsigned int yxa_inextpow2(unsigned int a)
{
    // The smallest result is 2, also for 0 and 1; 5 gives 8.
    unsigned int p = 2;
    while (p < a)
    {
        // Another doubling would wrap to 0 and the loop would never end, so a size above 2^31
        // returns 0.
        if (p > (~0u >> 1))
            return 0;
        p <<= 1;
    }
    return p;
}

int yxa_imax(int a, int b)
{
    return a > b ? a : b;
}

int yxa_imin(int a, int b)
{
    return a < b ? a : b;
}
