/*
 * Tests a single-precision FFT for power-of-two sizes, real and complex in both directions,
 * against a direct double-precision DFT computed here. The comparison tests draw an input, work
 * out the expected floats with reference, run the library through execute and compare within a
 * tolerance that grows with size and signal; other tests use hand-worked spectra, round trips and
 * refused setups. A real spectrum travels as n / 2 complex pairs plus a separate Nyquist float. A
 * setup is built first and then executed, and it keeps the addresses of the scale and the Nyquist
 * float, so both must outlive it.
 */
#include "yxa/yxa_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// The library takes these as plain ints, so the values must stay as they are. The enum is unscoped
// to convert without a cast; 5 serves below as a type the library does not know.
enum Type
{
    RealForward = 1,
    RealInverse = 2,
    ComplexForward = 3,
    ComplexInverse = 4
};

using Cd = std::complex<double>;
using SetupPtr = std::unique_ptr<yxa_fft_setup, decltype(&yxa_fft_setup_delete)>;

// A whole number that a float holds exactly, so untouched memory can be compared with ==. It also
// lies beyond what the random inputs can produce: 1024 values of modulus up to 1.42 sum to less
// than 1500.
constexpr float kSentinel = 12345.0f;
constexpr std::size_t kGuard = 8;
const double kTwoPi = 2.0 * std::acos(-1.0);

bool is_real_type(int type)
{
    return type == RealForward || type == RealInverse;
}

// Input elements per transform of size n: reals for the real forward, pairs otherwise.
std::size_t input_slots(int type, unsigned n)
{
    // The real inverse reads bins 0 to n / 2 - 1. Bin n / 2 comes through the Nyquist pointer, and
    // the upper half follows from conjugate symmetry.
    return type == RealInverse ? n / 2 : n;
}

// Floats in one input element.
std::size_t input_width(int type)
{
    return type == RealForward ? 1 : 2;
}

// Logical output floats.
std::size_t output_floats(int type, unsigned n)
{
    // The size is widened before it is doubled, so the product cannot wrap in unsigned arithmetic.
    return is_real_type(type) ? n : 2 * std::size_t{n};
}

// Sums the definition directly in n^2 steps, with sign -1 for forward and +1 for inverse. Neither
// direction divides by n, so a forward and an inverse pass together multiply by n.
std::vector<Cd> dft(const std::vector<Cd>& x, double sign)
{
    const std::size_t n = x.size();
    std::vector<Cd> out(n);
    for (std::size_t k = 0; k < n; ++k)
    {
        Cd sum = 0.0;
        for (std::size_t j = 0; j < n; ++j)
        {
            // Taking j x k modulo n keeps the angle within one turn, where cos and sin lose least:
            // for n = 1024 and j = k = 1000 the index is 576 instead of 1000000.
            const double angle =
                sign * kTwoPi * static_cast<double>((j * k) % n) / static_cast<double>(n);
            sum += x[j] * Cd(std::cos(angle), std::sin(angle));
        }
        out[k] = sum;
    }
    return out;
}

// For a real forward transform, out holds n / 2 pairs and nyquist the real value of bin n / 2. The
// expected results leave nyquist at 0 for the other types.
struct Result
{
    std::vector<double> out; // logical output floats
    double nyquist = 0.0;
};

// What the transform of the first input_size elements (zero padded or cut to
// the slot count), scaled, should give.
Result reference(int type, unsigned n, const std::vector<float>& input, unsigned input_size,
                 double scale, double nyquist_in)
{
    const std::size_t slots = input_slots(type, n);
    // Elements past input_size stay 0 and elements past the slot count are ignored. The input must
    // hold at least this many elements, since the loops below read them without a further check.
    const std::size_t used = std::min<std::size_t>(input_size, slots);
    const std::size_t width = input_width(type);
    Result r;
    if (type == RealForward)
    {
        std::vector<Cd> x(n, 0.0);
        for (std::size_t j = 0; j < used; ++j)
            x[j] = scale * static_cast<double>(input[j]);
        const auto spectrum = dft(x, -1.0);
        for (std::size_t k = 0; k < n / 2; ++k)
        {
            r.out.push_back(spectrum[k].real());
            // Bin 0 of a real signal has no imaginary part, so its slot is exactly 0. The slot is
            // not used to carry the Nyquist value, which goes out separately.
            r.out.push_back(k == 0 ? 0.0 : spectrum[k].imag());
        }
        r.nyquist = spectrum[n / 2].real();
        return r;
    }
    if (type == RealInverse)
    {
        std::vector<Cd> spectrum(n, 0.0);
        for (std::size_t k = 0; k < used; ++k)
            spectrum[k] = scale * Cd(input[2 * k], input[2 * k + 1]);
        // The imaginary part given for bin 0 is dropped, as a real signal has none there. Random
        // inputs do put a value in that slot, so this also checks that the library ignores it.
        spectrum[0] = spectrum[0].real();
        // The Nyquist bin is scaled like the other bins and counts whatever the input size is,
        // even 0.
        spectrum[n / 2] = scale * nyquist_in;
        // Mirrors bins 1 to n / 2 - 1 as conjugates, which makes the inverse real, so taking the
        // real part below loses only rounding. At n = 2 there is nothing to mirror.
        for (std::size_t k = 1; k < n / 2; ++k)
            spectrum[n - k] = std::conj(spectrum[k]);
        for (const Cd& v : dft(spectrum, 1.0))
            r.out.push_back(v.real());
        return r;
    }
    std::vector<Cd> x(n, 0.0);
    for (std::size_t j = 0; j < used; ++j)
        x[j] = scale * Cd(input[width * j], input[width * j + 1]);
    for (const Cd& v : dft(x, type == ComplexForward ? -1.0 : 1.0))
    {
        r.out.push_back(v.real());
        r.out.push_back(v.imag());
    }
    return r;
}

// Float offset of logical output float i in a buffer with the given stride.
std::size_t output_offset(std::size_t i, std::size_t stride)
{
    // Strides count pairs, and the two floats of a pair stay adjacent. With stride 3, float 5 is
    // the second of pair 2 and lies at 2 x 2 x 3 + 1 = 13. The samples of a real inverse are laid
    // out in pairs too.
    return (i / 2) * 2 * stride + (i % 2);
}

// The strides default to 1, so a run written as {type, n} uses contiguous buffers.
struct Transform
{
    int type;
    unsigned n;
    int in_stride = 1;
    int out_stride = 1;
};

// Runs one transform with strided, guarded buffers; fails the test if anything
// outside the output elements changed.
Result execute(const Transform& run, const std::vector<float>& input, unsigned input_size,
               float scale, float nyquist_in = 0.0f)
{
    const std::size_t width = input_width(run.type);
    const std::size_t in_stride = static_cast<std::size_t>(run.in_stride);
    const std::size_t out_stride = static_cast<std::size_t>(run.out_stride);
    const std::size_t elements = input.size() / width;
    // Input strides count elements: single floats for the real forward, pairs otherwise. The gaps
    // hold the sentinel, so a transform that read one would give a visibly wrong result. The
    // minimum of one float keeps a valid address for an empty input.
    std::vector<float> in_buf(std::max<std::size_t>(1, elements * width * in_stride), kSentinel);
    for (std::size_t j = 0; j < elements; ++j)
        for (std::size_t w = 0; w < width; ++w)
            in_buf[j * width * in_stride + w] = input[j * width + w];
    const std::vector<float> in_copy = in_buf;

    const std::size_t logical = output_floats(run.type, run.n);
    // The span ends right after the last output float, with no trailing gap. For 16 complex values
    // at stride 2, float 31 lies at 15 x 2 x 2 + 1 = 61, so the span is 62 floats, with eight
    // guard floats on either side.
    const std::size_t span = output_offset(logical - 1, out_stride) + 1;
    std::vector<float> out_buf(span + 2 * kGuard, kSentinel);
    float* out = out_buf.data() + kGuard;
    float nyquist = nyquist_in;

    yxa_fft_setup* raw = nullptr;
    const int ok =
        is_real_type(run.type)
            ? yxa_fft_real_setup_new_stride(&raw, run.type, &scale, in_buf.data(), run.in_stride,
                                            input_size, out, run.out_stride, run.n, &nyquist)
            : yxa_fft_setup_new_stride(&raw, run.type, &scale, in_buf.data(), run.in_stride,
                                       input_size, out, run.out_stride, run.n);
    // The setup is owned before the first possible return, so it is released on every path from
    // here.
    SetupPtr setup(raw, yxa_fft_setup_delete);
    Result r;
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the function leaves by hand before it would execute a null setup.
    EXPECT_EQ(ok, 1);
    if (!ok)
        return r;
    yxa_fft_execute(out, in_buf.data(), input_size, setup.get());

    // Marks the floats the transform may write. The rest of the buffer, which is both guards and
    // the gaps between strided pairs, must still hold the sentinel.
    std::vector<bool> written(out_buf.size(), false);
    for (std::size_t i = 0; i < logical; ++i)
    {
        const std::size_t at = output_offset(i, out_stride);
        written[kGuard + at] = true;
        r.out.push_back(static_cast<double>(out[at]));
    }
    for (std::size_t i = 0; i < out_buf.size(); ++i)
    {
        if (!written[i])
        {
            EXPECT_EQ(out_buf[i], kSentinel) << "write outside the output elements at " << i;
        }
    }
    EXPECT_EQ(in_buf, in_copy) << "input changed";
    if (run.type == RealInverse)
    {
        // For a real inverse the Nyquist float is an input, so it has to come back bit for bit.
        EXPECT_EQ(nyquist, nyquist_in) << "Nyquist input changed";
    }
    r.nyquist = static_cast<double>(nyquist);
    return r;
}

std::vector<float> random_input(int type, unsigned n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    // The buffer holds exactly the slots of one transform of size n. The seed is passed in, so a
    // failing case can be run again with the same values.
    std::vector<float> v(input_slots(type, n) * input_width(type));
    for (float& x : v)
        x = dist(gen);
    return v;
}

double tolerance(unsigned n, const Result& expected)
{
    double energy = expected.nyquist * expected.nyquist;
    for (double v : expected.out)
        energy += v * v;
    // Rounding error grows with the number of stages and with the size of the signal, so the bound
    // follows log2(n) and the root of the summed squares. The 1 added to the energy keeps it above
    // zero for an all-zero result: with n = 64 it is then 7e-6.
    return 1e-6 * (static_cast<double>(yxa_ilog2(n)) + 1.0) * std::sqrt(energy + 1.0);
}

void expect_near(const Result& got, const Result& want, double tol, int type)
{
    // The sizes must agree before the loop indexes got by the length of want. A failed ASSERT
    // leaves only this function; the calling test goes on to its next case.
    ASSERT_EQ(got.out.size(), want.out.size());
    for (std::size_t i = 0; i < want.out.size(); ++i)
        EXPECT_NEAR(got.out[i], want.out[i], tol) << "float " << i;
    // Only the real forward transform produces a Nyquist value. For the real inverse, got holds
    // the input value while want holds 0.
    if (type == RealForward)
    {
        EXPECT_NEAR(got.nyquist, want.nyquist, tol) << "Nyquist";
    }
}

TEST(YxaIntegers, Log2AndNextPowerOfTwo)
{
    struct Case
    {
        unsigned a, ilog2, nextpow2;
    };
    // The logarithm rounds down and gives 0 for 0. The next power of two is at least 2, keeps
    // exact powers from 2 up, and returns 0 when the answer would be 2^32, which 32 bits cannot
    // hold.
    const Case cases[] = {
        {0, 0, 2},           {1, 0, 2},        {2, 1, 2},        {3, 1, 4},
        {5, 2, 8},           {1024, 10, 1024}, {1025, 10, 2048}, {0x80000000u, 31, 0x80000000u},
        {0xffffffffu, 31, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(yxa_ilog2(c.a), c.ilog2) << c.a;
        EXPECT_EQ(yxa_inextpow2(c.a), c.nextpow2) << c.a;
    }
}

TEST(YxaIntegers, MaxAndMinAreSigned)
{
    struct Case
    {
        int a, b, max, min;
    };
    // The pair -3 and 2 tells signed from unsigned comparison: read as unsigned, -3 would be the
    // larger.
    const Case cases[] = {{1, 2, 2, 1}, {-3, 2, 2, -3}, {-1, -7, -1, -7}, {4, 4, 4, 4}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(yxa_imax(c.a, c.b), c.max);
        EXPECT_EQ(yxa_imin(c.a, c.b), c.min);
    }
}

TEST(YxaTables, SetupFieldsAndTables)
{
    for (unsigned n : {2u, 4u, 8u, 1024u})
    {
        SCOPED_TRACE(n);
        float scale = 1.0f;
        float nyquist = 0.0f;
        std::vector<float> out(2 * n);
        yxa_fft_setup* raw = nullptr;
        // An input size of 3 differs from each transform size in the list, so the check on
        // input_size cannot pass by picking up fft_size instead.
        ASSERT_EQ(yxa_fft_real_setup_new(&raw, RealForward, &scale, out.data(), 3, out.data(), n,
                                         &nyquist),
                  1);
        SetupPtr s(raw, yxa_fft_setup_delete);
        EXPECT_EQ(s->fft_size, n);
        EXPECT_EQ(s->log2_size, yxa_ilog2(n));
        EXPECT_EQ(s->input_size, 3u);
        EXPECT_EQ(s->input_stride, 1);
        EXPECT_EQ(s->output_stride, 1);
        // The setup keeps the addresses and not the values, which is why later changes to either
        // variable reach the next execution.
        EXPECT_EQ(s->nyquist, &nyquist);
        EXPECT_EQ(s->scale, &scale);
        // The sine table runs a quarter period past a full turn, because cos(x) = sin(x + pi / 2):
        // cosine entry i can be sine entry i + n / 4, and i goes up to n. For n = 1024 the last
        // index is 1280.
        for (unsigned i = 0; i <= 5 * n / 4; ++i)
            EXPECT_NEAR(s->sin_table[i], std::sin(kTwoPi * i / n), 1e-5) << "sin " << i;
        // Includes n = 2, where the quarter-period offset is no whole entry.
        for (unsigned i = 0; i <= n; ++i)
            EXPECT_NEAR(s->cos_table[i], std::cos(kTwoPi * i / n), 1e-5) << "cos " << i;
        for (unsigned j = 0; j < n; ++j)
        {
            // Builds the reversed index bit by bit over log2_size bits: for n = 8, index 3 (011)
            // becomes 6 (110).
            unsigned r = 0;
            for (unsigned b = 0; b < s->log2_size; ++b)
                if (j & (1u << b))
                    r |= 1u << (s->log2_size - 1 - b);
            EXPECT_EQ(s->bit_reverse[j], r) << j;
        }
    }
}

TEST(YxaSetup, ComplexSetupHasNoNyquist)
{
    float scale = 1.0f;
    std::vector<float> buf(16);
    yxa_fft_setup* raw = nullptr;
    ASSERT_EQ(yxa_fft_setup_new(&raw, ComplexForward, &scale, buf.data(), 8, buf.data(), 8), 1);
    SetupPtr s(raw, yxa_fft_setup_delete);
    EXPECT_EQ(s->nyquist, nullptr);
    EXPECT_EQ(s->type, ComplexForward);
}

// Rounding the size up used to make the transform run past the caller's buffer.
TEST(YxaSetup, RefusesOutputSizesThatAreNoPowerOfTwo)
{
    float scale = 1.0f;
    float nyquist = 0.0f;
    std::vector<float> buf(64);
    float* b = buf.data();
    // A size of 1 is refused although it is a power of two, as the smallest transform has two
    // points. The last two sizes have no next power of two within 32 bits.
    for (unsigned size : {0u, 1u, 3u, 5u, 6u, 12u, 1000u, 1025u, 0x80000001u, 0xffffffffu})
    {
        for (int type : {RealForward, RealInverse, ComplexForward, ComplexInverse})
        {
            SCOPED_TRACE("size " + std::to_string(size) + " type " + std::to_string(type));
            yxa_fft_setup dummy{};
            // The pointer starts at a real object, so finding it null afterwards proves that the
            // refused call cleared it. It is set again before each call for the same reason.
            yxa_fft_setup* s = &dummy;
            EXPECT_EQ(yxa_fft_setup_new(&s, type, &scale, b, 4, b, size), 0);
            EXPECT_EQ(s, nullptr);
            s = &dummy;
            EXPECT_EQ(yxa_fft_real_setup_new(&s, type, &scale, b, 4, b, size, &nyquist), 0);
            EXPECT_EQ(s, nullptr);
            s = &dummy;
            EXPECT_EQ(yxa_fft_setup_new_stride(&s, type, &scale, b, 1, 4, b, 1, size), 0);
            EXPECT_EQ(s, nullptr);
            s = &dummy;
            EXPECT_EQ(
                yxa_fft_real_setup_new_stride(&s, type, &scale, b, 1, 4, b, 1, size, &nyquist), 0);
            EXPECT_EQ(s, nullptr);
        }
    }
}

TEST(YxaExecute, WritesOnlyInsideTheOutputBuffer)
{
    for (int type : {RealForward, RealInverse, ComplexForward, ComplexInverse})
        for (unsigned n : {2u, 4u, 16u, 256u})
        {
            SCOPED_TRACE("type " + std::to_string(type) + " n " + std::to_string(n));
            const auto input = random_input(type, n, n);
            // The result is dropped on purpose: the checks wanted here are the guard, gap and
            // unchanged-input checks inside execute.
            execute({type, n}, input, static_cast<unsigned>(input_slots(type, n)), 1.0f, 0.25f);
        }
}

TEST(YxaExecute, KnownComplexSpectra)
{
    struct Case
    {
        const char* name;
        int type;
        std::vector<float> input;
        std::vector<double> expected;
    };
    const std::vector<double> ones8 = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    const std::vector<double> dc8 = {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // An impulse spreads evenly over the bins and a constant gathers its sum of 8 in bin 0. At
    // size 2 the only factors are 1 and -1, so both directions agree: (1 + 2i) + (3 + 5i) = 4 +
    // 7i, and the difference is -2 - 3i.
    const Case cases[] = {
        {"impulse", ComplexForward, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ones8},
        {"constant", ComplexForward, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, dc8},
        {"inverse impulse",
         ComplexInverse,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         ones8},
        {"size 2 forward", ComplexForward, {1, 2, 3, 5}, {4, 7, -2, -3}},
        {"size 2 inverse", ComplexInverse, {1, 2, 3, 5}, {4, 7, -2, -3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const unsigned n = static_cast<unsigned>(c.input.size() / 2);
        const Result r = execute({c.type, n}, c.input, n, 1.0f);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(r.out[i], c.expected[i], 1e-5) << i;
    }
}

TEST(YxaExecute, KnownRealSpectra)
{
    struct Case
    {
        const char* name;
        std::vector<float> input;
        std::vector<double> slots;
        double nyquist;
    };
    // The alternating signal lies wholly in bin n / 2, so its slots are zero and the 8 appears
    // only as the Nyquist value. For {3, 5} the sum 8 goes to bin 0 and the difference -2 to
    // Nyquist.
    const Case cases[] = {
        {"constant", {1, 1, 1, 1, 1, 1, 1, 1}, {8, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"alternating", {1, -1, 1, -1, 1, -1, 1, -1}, {0, 0, 0, 0, 0, 0, 0, 0}, 8},
        {"size 2", {3, 5}, {8, 0}, -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const unsigned n = static_cast<unsigned>(c.input.size());
        // The Nyquist float starts at 99, so the constant case, which expects 0, passes only if
        // the transform wrote it.
        const Result r = execute({RealForward, n}, c.input, n, 1.0f, 99.0f);
        for (std::size_t i = 0; i < c.slots.size(); ++i)
            EXPECT_NEAR(r.out[i], c.slots[i], 1e-5) << i;
        EXPECT_NEAR(r.nyquist, c.nyquist, 1e-5);
    }
}

TEST(YxaExecute, MatchesDirectDft)
{
    for (int type : {RealForward, RealInverse, ComplexForward, ComplexInverse})
        for (unsigned n = 2; n <= 1024; n *= 2)
        {
            SCOPED_TRACE("type " + std::to_string(type) + " n " + std::to_string(n));
            const auto input = random_input(type, n, 7 * n + static_cast<unsigned>(type));
            const unsigned size = static_cast<unsigned>(input_slots(type, n));
            // The Nyquist argument matters only to the real inverse, which reads it. A real
            // forward run starts from the same value and must overwrite it.
            const Result want = reference(type, n, input, size, 1.0, -0.375);
            const Result got = execute({type, n}, input, size, 1.0f, -0.375f);
            expect_near(got, want, tolerance(n, want), type);
        }
}

TEST(YxaExecute, ZeroPadsShortInputAndCutsLongInput)
{
    for (int type : {RealForward, RealInverse, ComplexForward, ComplexInverse})
        for (unsigned n : {2u, 8u, 64u})
        {
            const unsigned slots = static_cast<unsigned>(input_slots(type, n));
            // Long input carries twice the slots; short sizes leave slots to pad.
            const auto input = random_input(type, 2 * n, n + 3);
            // Covers empty, half, one short, one over and double. For the real inverse at n = 2
            // there is one slot, so the first three sizes are all 0 and only the Nyquist value of
            // 0.5 contributes.
            for (unsigned size : {0u, slots / 2, slots - 1, slots + 1, 2 * slots})
            {
                SCOPED_TRACE("type " + std::to_string(type) + " n " + std::to_string(n) +
                             " input size " + std::to_string(size));
                const Result want = reference(type, n, input, size, 1.0, 0.5);
                const Result got = execute({type, n}, input, size, 1.0f, 0.5f);
                expect_near(got, want, tolerance(n, want), type);
            }
        }
}

TEST(YxaExecute, ScaleAppliesToInputAndNyquist)
{
    for (int type : {RealForward, RealInverse, ComplexForward, ComplexInverse})
        for (float scale : {1.0f, 0.5f})
        {
            SCOPED_TRACE("type " + std::to_string(type) + " scale " + std::to_string(scale));
            const unsigned n = 16;
            const auto input = random_input(type, n, 11);
            const unsigned size = static_cast<unsigned>(input_slots(type, n));
            const Result unscaled = reference(type, n, input, size, 1.0, 3.0);
            const Result got = execute({type, n}, input, size, scale, 3.0f);
            // The transform is linear, so scaling the input equals scaling the output. For the
            // real inverse this holds only if the Nyquist input is scaled with the bins.
            Result want = unscaled;
            for (double& v : want.out)
                v *= static_cast<double>(scale);
            want.nyquist *= static_cast<double>(scale);
            expect_near(got, want, tolerance(n, want), type);
        }
}

TEST(YxaExecute, RealInverseHalvesNyquistWithHalfScale)
{
    // Only the Nyquist value is non-zero: x[j] = d (-1)^j, times n.
    const unsigned n = 8;
    const std::vector<float> spectrum(n, 0.0f);
    for (float scale : {1.0f, 0.5f})
    {
        // Bin n / 2 is its own mirror image and counts once: 2 gives samples of +2 and -2, not 4,
        // and +1 and -1 at scale 0.5.
        const Result r = execute({RealInverse, n}, spectrum, n / 2, scale, 2.0f);
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_NEAR(r.out[j], (j % 2 ? -2.0 : 2.0) * static_cast<double>(scale), 1e-5) << j;
    }
}

TEST(YxaExecute, ScaleIsReadAtEveryExecution)
{
    float scale = 1.0f;
    std::vector<float> in = {1, 2, 3, 4};
    std::vector<float> out(4);
    float nyquist = 0.0f;
    yxa_fft_setup* raw = nullptr;
    ASSERT_EQ(
        yxa_fft_real_setup_new(&raw, RealForward, &scale, in.data(), 4, out.data(), 4, &nyquist),
        1);
    SetupPtr s(raw, yxa_fft_setup_delete);
    yxa_fft_execute(out.data(), in.data(), 4, s.get());
    EXPECT_FLOAT_EQ(out[0], 10.0f);
    // The setup holds the address of scale, so the change takes effect without a new setup: bin 0
    // goes from 1 + 2 + 3 + 4 = 10 to 2.5.
    scale = 0.25f;
    yxa_fft_execute(out.data(), in.data(), 4, s.get());
    EXPECT_FLOAT_EQ(out[0], 2.5f);
}

TEST(YxaExecute, RoundTripRestoresInput)
{
    struct Pair
    {
        int forward, inverse;
    };
    for (Pair p : {Pair{RealForward, RealInverse}, Pair{ComplexForward, ComplexInverse}})
        for (unsigned n : {2u, 4u, 32u, 1024u})
        {
            SCOPED_TRACE("type " + std::to_string(p.forward) + " n " + std::to_string(n));
            const unsigned floats = is_real_type(p.forward) ? n : 2 * n;
            const auto input = random_input(p.forward, n, n + 1);
            // Forward and inverse in the same buffer, as callers do.
            std::vector<float> buf = input;
            float unit = 1.0f;
            float inverse_scale = 1.0f;
            // Shared by both setups: the forward pass writes the Nyquist value here and the
            // inverse reads it from here. With separate variables the real round trip would lose
            // bin n / 2.
            float nyquist = 0.0f;
            yxa_fft_setup* fw = nullptr;
            yxa_fft_setup* iv = nullptr;
            ASSERT_EQ(yxa_fft_real_setup_new(&fw, p.forward, &unit, buf.data(), n, buf.data(), n,
                                             &nyquist),
                      1);
            SetupPtr fws(fw, yxa_fft_setup_delete);
            // The real inverse takes its size in pairs, half the number of reals that the forward
            // pass took.
            const unsigned inv_size = is_real_type(p.forward) ? n / 2 : n;
            ASSERT_EQ(yxa_fft_real_setup_new(&iv, p.inverse, &inverse_scale, buf.data(), inv_size,
                                             buf.data(), n, &nyquist),
                      1);
            SetupPtr ivs(iv, yxa_fft_setup_delete);
            const double tol = 2e-6 * (yxa_ilog2(n) + 1);

            for (float scale : {1.0f, 1.0f / static_cast<float>(n)})
            {
                // Each pass overwrites the buffer in place, so the input has to be restored before
                // the next scale. The new inverse scale reaches the existing setup through its
                // stored address.
                buf = input;
                inverse_scale = scale;
                yxa_fft_execute(buf.data(), buf.data(), n, fw);
                yxa_fft_execute(buf.data(), buf.data(), inv_size, iv);
                // The two unnormalised passes multiply by n, and a scale of 1 / n on the inverse
                // cancels that. The tolerance is multiplied by the same gain, so the relative
                // bound stays equal.
                const double gain = scale == 1.0f ? n : 1.0;
                for (unsigned i = 0; i < floats; ++i)
                    EXPECT_NEAR(buf[i], gain * static_cast<double>(input[i]), tol * gain) << i;
            }
        }
}

TEST(YxaExecute, StridedForms)
{
    // Strides appear on the input alone, on the output alone and on both, and the last run joins
    // both with the smallest size. The gap checks in execute apply to each of them.
    const Transform runs[] = {
        {ComplexForward, 16, 3, 1}, {ComplexForward, 16, 1, 2}, {ComplexInverse, 32, 2, 3},
        {RealForward, 16, 3, 1},    {RealForward, 32, 1, 2},    {RealInverse, 16, 2, 1},
        {RealInverse, 32, 1, 3},    {RealForward, 2, 2, 2},
    };
    for (const Transform& run : runs)
    {
        SCOPED_TRACE("type " + std::to_string(run.type) + " n " + std::to_string(run.n) +
                     " strides " + std::to_string(run.in_stride) + "," +
                     std::to_string(run.out_stride));
        const auto input = random_input(run.type, run.n, run.n * 5);
        const unsigned size = static_cast<unsigned>(input_slots(run.type, run.n));
        const Result want = reference(run.type, run.n, input, size, 0.5, 1.5);
        const Result got = execute(run, input, size, 0.5f, 1.5f);
        expect_near(got, want, tolerance(run.n, want), run.type);
    }
}

TEST(YxaExecute, ExecutionTakesNewBuffersAndNyquist)
{
    float scale = 1.0f;
    float first_nyquist = 0.0f;
    float second_nyquist = 0.0f;
    std::vector<float> a = {1, 1, 1, 1};
    std::vector<float> b = {1, -1, 1, -1, 7, 7};
    std::vector<float> out_a(4, 0.0f);
    std::vector<float> out_b(4, 0.0f);
    yxa_fft_setup* raw = nullptr;
    ASSERT_EQ(yxa_fft_real_setup_new(&raw, RealForward, &scale, a.data(), 4, out_a.data(), 4,
                                     &first_nyquist),
              1);
    SetupPtr s(raw, yxa_fft_setup_delete);
    // Replaces the input, its size, the output and the Nyquist address given at setup. Six samples
    // go into four slots, so the two sevens must be cut; the other four alternate and sum to 4 at
    // Nyquist and 0 in bin 0.
    yxa_fft_real_execute(out_b.data(), b.data(), 6, s.get(), &second_nyquist);
    EXPECT_EQ(s->input_size, 6u);
    EXPECT_EQ(s->output, out_b.data());
    // The first output and Nyquist float stay as they were, since only the places named in the
    // execution are written.
    EXPECT_EQ(out_a, std::vector<float>(4, 0.0f));
    EXPECT_EQ(first_nyquist, 0.0f);
    EXPECT_NEAR(second_nyquist, 4.0f, 1e-6);
    EXPECT_NEAR(out_b[0], 0.0f, 1e-6);
}

TEST(YxaExecute, UnknownTypeLeavesOutputAlone)
{
    float scale = 1.0f;
    std::vector<float> in = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<float> out(8, kSentinel);
    yxa_fft_setup* raw = nullptr;
    // The setup checks the size and not the type, so creation succeeds; it is the execution that
    // does nothing for an unknown type.
    ASSERT_EQ(yxa_fft_setup_new(&raw, 5, &scale, in.data(), 4, out.data(), 4), 1);
    SetupPtr s(raw, yxa_fft_setup_delete);
    yxa_fft_execute(out.data(), in.data(), 4, s.get());
    EXPECT_EQ(out, std::vector<float>(8, kSentinel));
}

// A real type built by the complex setups has no Nyquist location.
TEST(YxaExecute, RealTypesWithoutNyquistLocation)
{
    float scale = 1.0f;
    std::vector<float> in = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<float> out(8);
    yxa_fft_setup* raw = nullptr;
    ASSERT_EQ(yxa_fft_setup_new(&raw, RealForward, &scale, in.data(), 8, out.data(), 8), 1);
    SetupPtr fw(raw, yxa_fft_setup_delete);
    yxa_fft_execute(out.data(), in.data(), 8, fw.get());
    // 1 + 2 + ... + 8 = 36 in bin 0. The Nyquist value has nowhere to go and is left out, and it
    // must not turn up in the imaginary slot of bin 0.
    EXPECT_NEAR(out[0], 36.0f, 1e-5);
    EXPECT_EQ(out[1], 0.0f);

    // The first setup already belongs to fw, so raw can be used again without losing it.
    ASSERT_EQ(yxa_fft_setup_new(&raw, RealInverse, &scale, in.data(), 4, out.data(), 8), 1);
    SetupPtr iv(raw, yxa_fft_setup_delete);
    // An absent Nyquist location counts as a value of 0 for the inverse, so the expected result is
    // computed with 0.
    const Result want = reference(RealInverse, 8, in, 4, 1.0, 0.0);
    yxa_fft_execute(out.data(), in.data(), 4, iv.get());
    for (std::size_t j = 0; j < 8; ++j)
        EXPECT_NEAR(out[j], want.out[j], 1e-4) << j;
}

// Every call that takes a setup ignores a null one: nothing is written and
// the program carries on.
TEST(YxaSetup, NullSetupIsIgnored)
{
    const std::vector<float> in = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<float> out(8, kSentinel);
    float nyquist = kSentinel;
    yxa_fft_execute(out.data(), in.data(), 4, nullptr);
    yxa_fft_real_execute(out.data(), in.data(), 8, nullptr, &nyquist);
    EXPECT_EQ(out, std::vector<float>(8, kSentinel));
    EXPECT_EQ(nyquist, kSentinel);
    // The call runs in a child process that must reach exit(0); a crash inside the delete would
    // end it another way and fail the test. The empty pattern accepts whatever is printed to
    // stderr.
    EXPECT_EXIT(
        {
            yxa_fft_setup_delete(nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
