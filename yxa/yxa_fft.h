#pragma once

// Radix-2 FFTs on single-precision data. A setup is made once for a type, a
// size and the buffers, then executed any number of times.
//
// Types: 1 real forward, 2 real inverse, 3 complex forward, 4 complex inverse.
// Complex data are pairs of floats, real part first. Sizes count elements:
// real samples for the real types (n), complex values for the complex types.
// The real forward leaves X[0] .. X[n/2 - 1] (n/2 pairs) in the output and
// X[n/2] in *nyquist; the real inverse takes those and gives n samples.
// Inverses are not normalised: forward then inverse multiplies by n.
//
// Strides count elements of the buffer: floats for real input, pairs for
// complex data. In the real types the output stride counts pairs: samples
// 2k and 2k + 1 sit in the pair at k x stride, like the spectrum values.

struct yxa_fft_setup
{
    float* output;
    int output_stride;
    unsigned int fft_size;
    const float* input;
    int input_stride;
    unsigned int input_size;
    unsigned int log2_size;
    int type;
    float* nyquist;
    const float* scale;
    float* cos_table;
    float* sin_table;
    unsigned int* bit_reverse;
};

// The output size must be a power of two of at least 2: the transform works in
// the caller's buffer and never rounds it up. All return 1 on success and 0 on
// failure, leaving *setup null.
int yxa_fft_setup_new(yxa_fft_setup** setup, int type, const float* scale, const float* input,
                      unsigned int input_size, float* output, unsigned int output_size);
int yxa_fft_real_setup_new(yxa_fft_setup** setup, int type, const float* scale, const float* input,
                           unsigned int input_size, float* output, unsigned int output_size,
                           float* nyquist);
int yxa_fft_setup_new_stride(yxa_fft_setup** setup, int type, const float* scale,
                             const float* input, int input_stride, unsigned int input_size,
                             float* output, int output_stride, unsigned int output_size);
int yxa_fft_real_setup_new_stride(yxa_fft_setup** setup, int type, const float* scale,
                                  const float* input, int input_stride, unsigned int input_size,
                                  float* output, int output_stride, unsigned int output_size,
                                  float* nyquist);

// Builds the sine, cosine and bit-reverse tables for setup->fft_size and
// setup->log2_size; returns 0, with nothing left allocated, when memory fails.
int tables_new(yxa_fft_setup* setup);

void yxa_fft_setup_delete(yxa_fft_setup* setup);

void yxa_fft_execute(float* output, const float* input, unsigned int input_size,
                     yxa_fft_setup* setup);
void yxa_fft_real_execute(float* output, const float* input, unsigned int input_size,
                          yxa_fft_setup* setup, float* nyquist);

// 0 below 2, otherwise floor(log2 a).
unsigned int yxa_ilog2(unsigned int a);
// Smallest power of two not below a, at least 2; 0 when none fits.
unsigned int yxa_inextpow2(unsigned int a);
int yxa_imax(int a, int b);
int yxa_imin(int a, int b);
