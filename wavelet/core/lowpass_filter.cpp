/*
 * Turns cutoff, order and ripple into the coefficients that `filter` runs on. The constructor from
 * values and attribute changes go through `init`, which calls `cheby1` and then zeroes the state;
 * copies take over the finished design instead. `cheby1` builds the analog poles, scales them to
 * the cutoff, maps them to the z plane and expands the result twice, directly and in powers of z -
 * 1. Both forms share one state vector, so coefficients, state and `deltaForm` must change
 * together.
 */
#include "wavelet/core/lowpass_filter.h"
#include "wavelet/core/wavelet.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace wavelet
{

namespace
{
using constants::PI;
// Twice the bilinear transform's sampling rate (2 fs, fs = 2): the delta form is right only
// with the transfer function's own value.
constexpr double fs2 = 4.0;
} // namespace

LowpassFilter::LowpassFilter(double cutoffValue, int orderValue, double rippleValue)
    : cutoff(cutoffValue, 0.0, 1.0, this),
      order(orderValue, 1, std::numeric_limits<int>::max(), this),
      ripple(rippleValue, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(),
             this)
{
    init();
}

// The design and state are copied rather than recomputed, so the copy goes on mid-signal with the
// outputs the source would give.
LowpassFilter::LowpassFilter(const LowpassFilter& other)
    : AttributeHandler(other), numerator(other.numerator), denominator(other.denominator),
      state(other.state), deltaNumerator(other.deltaNumerator),
      deltaDenominator(other.deltaDenominator), deltaForm(other.deltaForm)
{
    cutoff.copyFrom(other.cutoff, this);
    order.copyFrom(other.order, this);
    ripple.copyFrom(other.ripple, this);
}

LowpassFilter& LowpassFilter::operator=(const LowpassFilter& other)
{
    if (this != &other)
    {
        cutoff.copyFrom(other.cutoff, this);
        order.copyFrom(other.order, this);
        ripple.copyFrom(other.ripple, this);
        // Taken after the attributes, so that the source's coefficients and running state are what
        // stands at the end.
        numerator = other.numerator;
        denominator = other.denominator;
        state = other.state;
        deltaNumerator = other.deltaNumerator;
        deltaDenominator = other.deltaDenominator;
        deltaForm = other.deltaForm;
    }
    return *this;
}

LowpassFilter::~LowpassFilter() = default;

void LowpassFilter::onAttributeChange(AttributeBase* attribute)
{
    // A rejected cutoff throws out of here before any coefficient or state is touched, and leaves
    // `changed` as it was.
    init();
    attribute->changed = false;
}

void LowpassFilter::init()
{
    cheby1(order.value, ripple.value, cutoff.value);
    // One value per order: `filter` takes the order from this length and reads one coefficient
    // more than that.
    state.assign(static_cast<std::size_t>(order.value), 0.0);
}

// One step is v' = (I + M) v + g x, with y = d0 x + v0: row k of M holds -c[k+1]
// in column 0 and 1 in column k + 1, and g[k] = d[k+1] - c[k+1] d0. From rest,
// the state after m steps is s(m) = sum of (I + M)^j g for j < m. With
// E(m) = (I + M)^m - I: s(2m) = 2 s(m) + E(m) s(m), E(2m) = 2 E(m) + E(m)^2;
// s(m + 1) = s(m) + M s(m) + g, E(m + 1) = E(m) + M + M E(m).
void LowpassFilter::deltaRestState4(const double* d, const double* c, std::uint64_t steps,
                                    double* v)
{
    using Wide = long double;
    constexpr int N = 4;
    // c[0] is never read; it is taken to be 1, as in deltaStep4.
    Wide g[N];
    for (int k = 0; k < N; ++k)
        g[k] = static_cast<Wide>(d[k + 1]) - static_cast<Wide>(c[k + 1]) * static_cast<Wide>(d[0]);
    // M times a column: row k is -c[k+1] times its first entry plus its entry k + 1.
    auto timesM = [c](const Wide* column, Wide* out)
    {
        for (int k = 0; k < N; ++k)
            out[k] = -static_cast<Wide>(c[k + 1]) * column[0] + (k + 1 < N ? column[k + 1] : 0.0L);
    };
    Wide e[N][N] = {};
    Wide s[N] = {};
    // Zero steps leave `top` at -1: the loop below is skipped and the rest state, all zeros, is
    // returned.
    int top = 63;
    while (top >= 0 && ((steps >> top) & 1u) == 0)
        --top;
    // Reads the bits of `steps` from the highest down, doubling m at each and adding one where the
    // bit is set: for 5 (binary 101), m goes 0, 1, 2, 5.
    for (int bit = top; bit >= 0; --bit)
    {
        Wide es[N];
        Wide ee[N][N];
        for (int i = 0; i < N; ++i)
        {
            Wide sum = 0.0L;
            for (int k = 0; k < N; ++k)
                sum += e[i][k] * s[k];
            es[i] = sum;
            for (int j = 0; j < N; ++j)
            {
                Wide p = 0.0L;
                for (int k = 0; k < N; ++k)
                    p += e[i][k] * e[k][j];
                ee[i][j] = p;
            }
        }
        // Updated only once both products are complete, since they need the old E and s
        // throughout.
        for (int i = 0; i < N; ++i)
        {
            s[i] = 2.0L * s[i] + es[i];
            for (int j = 0; j < N; ++j)
                e[i][j] = 2.0L * e[i][j] + ee[i][j];
        }
        if (((steps >> bit) & 1u) != 0)
        {
            Wide ms[N];
            timesM(s, ms);
            for (int i = 0; i < N; ++i)
                s[i] += ms[i] + g[i];
            // M E column by column, then E + M + M E.
            for (int j = 0; j < N; ++j)
            {
                Wide column[N];
                Wide product[N];
                for (int k = 0; k < N; ++k)
                    column[k] = e[k][j];
                timesM(column, product);
                for (int i = 0; i < N; ++i)
                    e[i][j] += product[i];
            }
            // M is added after the products: added earlier, it would enter M E as well.
            for (int i = 0; i < N; ++i)
            {
                e[i][0] -= static_cast<Wide>(c[i + 1]);
                if (i + 1 < N)
                    e[i][i + 1] += 1.0L;
            }
        }
    }
    for (int k = 0; k < N; ++k)
        v[k] = static_cast<double>(s[k]);
}

void LowpassFilter::cheby1(int n, double rp, double wn)
{
    // Written as a negation so that NaN is rejected too.
    if (!(wn > 0.0 && wn <= 1.0))
        throw std::invalid_argument("Cutoff must be between 0 and 1");

    ComplexVector poles;
    double gain = cheby1ap(n, rp, poles);

    // Pre-warping and low-pass frequency shift.
    const double w = std::tan(wn * PI * 0.5) * 4.0;
    for (auto& p : poles)
        p *= w;
    // Scaling n poles by w divides the gain at zero frequency by w^n; this restores it.
    gain *= std::pow(w, static_cast<double>(poles.size()));
    // Kept because _zpkbilinear overwrites `poles` in place, while zpk2delta needs the analog
    // ones.
    const ComplexVector analogPoles = poles;

    ComplexVector zeros;
    gain = _zpkbilinear(zeros, poles, gain);
    zpk2tf(zeros, poles, gain);
    zpk2delta(analogPoles, gain);
    deltaForm = runsDeltaForm(wn);
}

double LowpassFilter::cheby1ap(int n, double rp, ComplexVector& poles)
{
    // The ripple in dB as a deviation: 0.05 dB gives sqrt(1.01158 - 1), about 0.108.
    const double eps = std::sqrt(std::pow(10.0, 0.1 * rp) - 1.0);
    const double nd = static_cast<double>(n);
    const double mu = std::asinh(1.0 / eps) / nd;
    poles.assign(static_cast<std::size_t>(n), std::complex<double>(0.0));
    std::complex<double> product(1.0);
    for (int m = 0; m < n; ++m)
    {
        // For n = 4 the angles are -3, -1, 1 and 3 times PI / 8. They stay inside a quarter turn
        // either way, so the cosine is positive and -s lies in the left half plane, which makes
        // the filter stable.
        const double theta = PI * static_cast<double>(2 * m - n + 1) / (2.0 * nd);
        const std::complex<double> s(std::sinh(mu) * std::cos(theta),
                                     std::cosh(mu) * std::sin(theta));
        poles[static_cast<std::size_t>(m)] = -s;
        product *= s; // the negated pole
    }
    // The poles are conjugate pairs, plus a real one for odd n, so the product is real up to
    // rounding. Used as gain, it makes the response at zero frequency 1.
    double gain = product.real();
    // At even order, zero frequency sits at the bottom of the ripple; dividing keeps the peaks at
    // 1.
    if (n % 2 == 0)
        gain /= std::sqrt(1.0 + eps * eps);
    return gain;
}

double LowpassFilter::_zpklp2lp(ComplexVector& poles, double gain, double w)
{
    for (auto& p : poles)
        p *= w;
    return gain * std::pow(w, static_cast<double>(poles.size()));
}

double LowpassFilter::_zpkbilinear(ComplexVector& zeros, ComplexVector& poles, double gain)
{
    // Formed from the analog poles, hence before the loop that replaces them.
    std::complex<double> product(1.0);
    for (const auto& p : poles)
        product *= fs2 - p;
    gain *= (1.0 / product).real();
    for (auto& p : poles)
        p = (fs2 + p) / (fs2 - p);
    // The analog design has no finite zeros; its n zeros at infinity map to -1, which gives
    // numerator and denominator the same length.
    zeros.assign(poles.size(), std::complex<double>(-1.0));
    return gain;
}

void LowpassFilter::zpk2tf(ComplexVector& zeros, ComplexVector& poles, double gain)
{
    expand(zeros, poles, gain, numerator, denominator);
}

void LowpassFilter::zpk2delta(const ComplexVector& analogPoles, double gain)
{
    ComplexVector fromOne;
    for (const auto& s : analogPoles)
        fromOne.push_back(2.0 * s / (fs2 - s));
    // Shifting the variable to z - 1 leaves the leading coefficient alone, so the same gain serves
    // both forms.
    expand(ComplexVector(analogPoles.size(), std::complex<double>(-2.0)), fromOne, gain,
           deltaNumerator, deltaDenominator);
}

void LowpassFilter::expand(const ComplexVector& zeros, const ComplexVector& poles, double gain,
                           std::vector<double>& top, std::vector<double>& bottom)
{
    ComplexVector b;
    ComplexVector a;
    poly(zeros, b);
    poly(poles, a);
    top.resize(b.size());
    for (std::size_t i = 0; i < b.size(); ++i)
        top[i] = b[i].real() * gain;
    // The denominator takes no gain: its first coefficient stays 1, which the filter steps rely
    // on.
    bottom.resize(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        bottom[i] = a[i].real();
}

// Multiplies out the factors (z - r), highest power first: two roots at -1 give 1, 2, 1, and no
// roots give 1.
void LowpassFilter::poly(ComplexVector roots, ComplexVector& coefficients)
{
    coefficients.assign(1, std::complex<double>(1.0));
    for (const auto& r : roots)
    {
        ComplexVector result;
        convolve(coefficients, ComplexVector{std::complex<double>(1.0), -r}, result);
        coefficients.swap(result);
    }
}

void LowpassFilter::convolve(ComplexVector a, ComplexVector b, ComplexVector& result)
{
    // Also keeps the length below from wrapping around when both inputs are empty.
    if (a.empty() || b.empty())
    {
        result.clear();
        return;
    }
    result.assign(a.size() + b.size() - 1, std::complex<double>(0.0));
    for (std::size_t i = 0; i < result.size(); ++i)
        for (std::size_t j = 0; j < a.size(); ++j)
            if (i >= j && i - j < b.size())
                result[i] += a[j] * b[i - j];
}

} // namespace wavelet
