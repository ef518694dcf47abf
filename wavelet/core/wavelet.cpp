/*
 * Keeps a wavelet's attributes and the kernel sampled from them in step. An attribute write
 * reaches onAttributeChange, which runs init, and init fills the kernel from the family's phi or
 * phi_spectral. The base constructor leaves the kernel empty, because those functions are pure
 * virtual here; a family calls init once its own attribute exists. Access by name ends in
 * out_of_range for an unknown name, and the families rely on that to add names of their own.
 */
#include "wavelet/core/wavelet.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace wavelet
{

namespace
{
using constants::FLOAT_MAX;
constexpr double DOUBLE_MAX = std::numeric_limits<double>::max();
} // namespace

// The default scale is two sample periods: at 250 Hz, 2 / 250 = 0.008 s.
Wavelet::Wavelet(float rate)
    : samplerate(rate, 0.0f, FLOAT_MAX, this),
      scale(2.0 / static_cast<double>(rate), 0.0, DOUBLE_MAX, this),
      window_size(1, 1, MAX_WINDOW_SIZE, this), mode(TEMPORAL, TEMPORAL, SPECTRAL, this),
      delay(1.5f, 0.0f, FLOAT_MAX, this), padding(1.0f, 0.0f, FLOAT_MAX, this), padBefore(0.0),
      padAfter(0.0)
{
}

Wavelet::Wavelet(const Wavelet& other)
    : AttributeHandler(other), kernel(other.kernel), padBefore(0.0), padAfter(0.0)
{
    // Each attribute gets this object as its owner, so that a later write to the copy rebuilds the
    // copy's kernel and not the other's.
    samplerate.copyFrom(other.samplerate, this);
    scale.copyFrom(other.scale, this);
    window_size.copyFrom(other.window_size, this);
    mode.copyFrom(other.mode, this);
    delay.copyFrom(other.delay, this);
    padding.copyFrom(other.padding, this);
}

Wavelet& Wavelet::operator=(const Wavelet& other)
{
    if (this != &other)
        _copy(this, other);
    return *this;
}

Wavelet::~Wavelet() = default;

void Wavelet::_copy(Wavelet* target, const Wavelet& source)
{
    target->samplerate.copyFrom(source.samplerate, target);
    target->scale.copyFrom(source.scale, target);
    target->window_size.copyFrom(source.window_size, target);
    target->mode.copyFrom(source.mode, target);
    target->delay.copyFrom(source.delay, target);
    target->padding.copyFrom(source.padding, target);
    target->kernel = source.kernel;
}

void Wavelet::onAttributeChange(AttributeBase* attribute)
{
    // If init throws, the flag is left as it was.
    init();
    attribute->changed = false;
}

std::string Wavelet::info() const
{
    std::ostringstream out;
    out << "Wavelet:\n"
        << "\tSampling rate: " << samplerate.value << "\n"
        << "\tScale: " << scale.value << "\n"
        << "\tEquivalent Frequency (Hz): " << scale2frequency(scale.value) << "\n"
        << "\tWindow Size: " << window_size.value << "\n";
    return out.str();
}

void Wavelet::init()
{
    using constants::PI;
    const unsigned long n = window_size.value;
    // For an odd n this is the middle sample: n = 5 gives 2, with two samples on either side.
    const auto centre = static_cast<std::int64_t>(n / 2);
    const double rate = static_cast<double>(samplerate.value);
    const double s = scale.value;

    if (mode.value == SPECTRAL)
    {
        kernel.assign(n, std::complex<double>(0.0));
        const auto half = static_cast<std::int32_t>(centre);
        const double bins = static_cast<double>(n);
        // The lower bins get angular frequencies from 0 upwards, scaled by s; the rest, from half
        // on, get negative ones, for which both families return 0. With n = 8, bins 4 to 7 are
        // therefore zero.
        for (std::int32_t i = 0; i < half; ++i)
            kernel[static_cast<std::size_t>(i)] =
                phi_spectral(rate * (static_cast<double>(i) * (2.0 * s * PI)) / bins);
        for (auto j = static_cast<unsigned long>(half); j < n; ++j)
            kernel[j] = phi_spectral(rate * (static_cast<double>(j) * (-2.0 * s * PI)) / bins);
        return;
    }

    // The padding run is refused past the window bound, before anything changes.
    const double run = rate * (eFoldingTime() * static_cast<double>(padding.value));
    // The negated comparison also refuses a NaN. The bound is one above the maximum because the
    // conversion below drops the fraction.
    if (!(run < static_cast<double>(MAX_WINDOW_SIZE) + 1.0))
        throw std::domain_error(rangeErrorText("0", std::to_string(MAX_WINDOW_SIZE)));
    const auto d = static_cast<std::int32_t>(run);

    kernel.assign(n, std::complex<double>(0.0));
    // Samples per unit of eta: at 250 Hz and scale 0.008 it is 2, so the sample 4 places after the
    // centre is taken at eta = 2.
    const double width = rate * s;
    padBefore = 0.0;
    padAfter = 0.0;
    if (d >= 1)
    {
        // Sums the conjugated wavelet over the d samples just before the window, and below over
        // the d just after it. A Morlet at 100 Hz with scale 0.1 and padding 1 has a run of 14.14,
        // so d = 14 and the indices are -14 to -1 and n to n + 13.
        for (std::int64_t i = -d; i <= -1; ++i)
            padBefore += std::conj(phi(static_cast<double>(i - centre) / width));
        const auto last = static_cast<std::int64_t>(n) + d;
        for (auto j = static_cast<std::int64_t>(n); j < last; ++j)
            padAfter += std::conj(phi(static_cast<double>(j - centre) / width));
    }
    for (unsigned long i = 0; i < n; ++i)
        kernel[i] = phi(static_cast<double>(static_cast<std::int64_t>(i) - centre) / width);
}

void Wavelet::setDefaultWindowsize()
{
    // A Morlet at 100 Hz with scale 0.1 and delay 1.5 gives 100 x 0.1414 x 3 = 42.4, cut to 42 and
    // made 43 below.
    const double w = static_cast<double>(samplerate.value) *
                     (eFoldingTime() * (static_cast<double>(delay.value) * 2.0));
    // Refuse (before converting) what the window attribute would refuse anyway.
    if (!(w < static_cast<double>(MAX_WINDOW_SIZE) + 1.0))
        throw std::domain_error(rangeErrorText(detail::limitText(window_size.minimum),
                                               detail::limitText(window_size.maximum)));
    auto size = static_cast<unsigned long>(w);
    if (size < 3)
        size = 3;
    // An odd size puts the centre on a sample with equally many on each side.
    if (size % 2 == 0)
        size += 1;
    window_size.set(size);
}

void Wavelet::setScaleAndDefaultWindowsize(double newScale)
{
    checkLimits(newScale, scale.minimum, scale.maximum);
    // Stored directly and not through set, so no kernel is built for the new scale with the old
    // window size; the window write that follows does the rebuild.
    scale.value = newScale;
    setDefaultWindowsize();
}

void Wavelet::setAttribute_internal(std::string name, const boost::any& value)
{
    // The casts need the exact type held: an int given for "window_size" throws
    // boost::bad_any_cast and is not converted.
    if (name == "samplerate")
        samplerate.set(boost::any_cast<float>(value));
    else if (name == "scale")
        scale.set(boost::any_cast<double>(value));
    else if (name == "window_size")
        window_size.set(boost::any_cast<unsigned long>(value));
    else if (name == "mode")
        mode.set(boost::any_cast<WaveletDomain>(value));
    else if (name == "delay")
        delay.set(boost::any_cast<float>(value));
    else if (name == "padding")
        padding.set(boost::any_cast<float>(value));
    else
        throw std::out_of_range("Unknown attribute name");
}

boost::any Wavelet::getAttribute_internal(std::string name) const
{
    if (name == "samplerate")
        return samplerate.value;
    if (name == "scale")
        return scale.value;
    if (name == "window_size")
        return window_size.value;
    if (name == "mode")
        return mode.value;
    if (name == "delay")
        return delay.value;
    if (name == "padding")
        return padding.value;
    throw std::out_of_range("Unknown attribute name");
}

} // namespace wavelet
