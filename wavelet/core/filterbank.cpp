#include "wavelet/core/filterbank.h"

#include "wavelet/wavelets/morlet.h"
#include "wavelet/wavelets/paul.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <sstream>
#include <utility>

namespace wavelet
{

namespace
{

constexpr float FLOAT_MAX = std::numeric_limits<float>::max();

[[noreturn]] void refuseSize(unsigned long minimum, unsigned long maximum)
{
    throw std::domain_error(rangeErrorText(std::to_string(minimum), std::to_string(maximum)));
}

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// Layouts built from equal attributes, while any filterbank uses them. Keys
// hold the attributes' bit patterns, so that NaN values compare too.
struct Filterbank::LayoutCache
{
    std::mutex lock;
    std::map<std::vector<std::uint64_t>, std::weak_ptr<const Layout>> layouts;

    static LayoutCache& instance()
    {
        static LayoutCache cache;
        return cache;
    }
};

std::vector<std::uint64_t> Filterbank::layoutKey() const
{
    const Wavelet& p = *prototype;
    double shape = 0.0;
    if (const auto* morlet = dynamic_cast<const MorletWavelet*>(&p))
        shape = static_cast<double>(morlet->omega0.value);
    else if (const auto* paul = dynamic_cast<const PaulWavelet*>(&p))
        shape = static_cast<double>(paul->order.value);
    const double values[] = {static_cast<double>(family.value),
                             static_cast<double>(p.samplerate.value),
                             static_cast<double>(p.mode.value),
                             static_cast<double>(p.delay.value),
                             static_cast<double>(p.padding.value),
                             shape,
                             static_cast<double>(frequency_min.value),
                             static_cast<double>(frequency_max.value),
                             static_cast<double>(bands_per_octave.value),
                             static_cast<double>(optimisation.value),
                             rescale.value ? 1.0 : 0.0};
    std::vector<std::uint64_t> key;
    for (double v : values)
        key.push_back(bitsOf(v));
    return key;
}

// ---------------------------------------------------------------------------
// Construction and copies

Filterbank::Filterbank(float samplerate, float frequencyMin, float frequencyMax,
                       float bandsPerOctave)
    : frequency_min(frequencyMin, 1e-12f, frequencyMax, this),
      frequency_max(frequencyMax, frequencyMin, samplerate * 0.5f, this),
      bands_per_octave(bandsPerOctave, 1.0f, FLOAT_MAX, this),
      optimisation(NONE, NONE, AGGRESSIVE, this), family(DEFAULT_FAMILY, MORLET, PAUL, this),
      rescale(true, false, true, this), dot(&detail::dotKernels())
{
    prototype = makePrototype(family.value, samplerate);
    init();
}

Filterbank::Filterbank(const Filterbank& other)
    : AttributeHandler(other), dot(&detail::dotKernels())
{
    copyAttributes(other);
    prototype = copyWavelet(family.value, *other.prototype);
    shareLayout(other);
}

Filterbank& Filterbank::operator=(const Filterbank& other)
{
    if (this != &other)
    {
        copyAttributes(other);
        prototype = copyWavelet(family.value, *other.prototype);
        shareLayout(other);
    }
    return *this;
}

// Equal attributes build an equal layout, so a copy takes the source's; after
// a refused rebuild the source's attributes no longer match its layout and
// the copy rebuilds (and refuses) as the source did.
void Filterbank::shareLayout(const Filterbank& other)
{
    if (other.layoutCurrent)
        useLayout(other.layout);
    else
        init();
}

Filterbank::~Filterbank() = default;

void Filterbank::copyAttributes(const Filterbank& other)
{
    frequency_min.copyFrom(other.frequency_min, this);
    frequency_max.copyFrom(other.frequency_max, this);
    bands_per_octave.copyFrom(other.bands_per_octave, this);
    optimisation.copyFrom(other.optimisation, this);
    family.copyFrom(other.family, this);
    rescale.copyFrom(other.rescale, this);
}

std::shared_ptr<Wavelet> Filterbank::makePrototype(Family kind, float samplerate) const
{
    switch (kind)
    {
    case MORLET:
        return std::make_shared<MorletWavelet>(samplerate);
    case PAUL:
        return std::make_shared<PaulWavelet>(samplerate);
    }
    throw std::runtime_error("Wavelet not implemented");
}

std::shared_ptr<Wavelet> Filterbank::copyWavelet(Family kind, const Wavelet& source)
{
    switch (kind)
    {
    case MORLET:
        return std::make_shared<MorletWavelet>(dynamic_cast<const MorletWavelet&>(source));
    case PAUL:
        return std::make_shared<PaulWavelet>(dynamic_cast<const PaulWavelet&>(source));
    }
    throw std::runtime_error("Wavelet not implemented");
}

// ---------------------------------------------------------------------------
// Attributes

void Filterbank::onAttributeChange(AttributeBase* attribute)
{
    if (attribute == &family)
        prototype = makePrototype(family.value, prototype->samplerate.value);
    // Each frequency limits the other; the limit follows even if the rebuild
    // below refuses the new layout.
    if (attribute == &frequency_min)
        frequency_max.minimum = frequency_min.value;
    else if (attribute == &frequency_max)
        frequency_min.maximum = frequency_max.value;
    init();
    attribute->changed = false;
}

void Filterbank::setAttribute_internal(std::string name, const boost::any& value)
{
    if (name == "frequency_min")
        frequency_min.set(boost::any_cast<float>(value));
    else if (name == "frequency_max")
        frequency_max.set(boost::any_cast<float>(value));
    else if (name == "bands_per_octave")
        bands_per_octave.set(boost::any_cast<float>(value));
    else if (name == "optimisation")
        optimisation.set(boost::any_cast<Optimisation>(value));
    else if (name == "family")
        family.set(boost::any_cast<Family>(value));
    else if (name == "rescale")
        rescale.set(boost::any_cast<bool>(value));
    else if (name == "scale" || name == "window_size")
        throw std::runtime_error("Attribute " + name +
                                 " does not exist or is not shared among filters.");
    else
    {
        prototype->setAttribute<boost::any>(name, value);
        if (name == "samplerate")
            frequency_max.maximum = boost::any_cast<float>(value) * 0.5f;
        init();
    }
}

boost::any Filterbank::getAttribute_internal(std::string name) const
{
    if (name == "frequency_min")
        return frequency_min.value;
    if (name == "frequency_max")
        return frequency_max.value;
    if (name == "bands_per_octave")
        return bands_per_octave.value;
    if (name == "optimisation")
        return optimisation.value;
    if (name == "family")
        return family.value;
    if (name == "rescale")
        return rescale.value;
    if (name == "scale" || name == "window_size")
        throw std::runtime_error("Attribute " + name +
                                 " does not exist or is not shared among filters.");
    return prototype->getAttribute_internal(name);
}

// ---------------------------------------------------------------------------
// Layout

void Filterbank::init()
{
    layoutCurrent = false;
    LayoutCache& cache = LayoutCache::instance();
    const std::vector<std::uint64_t> key = layoutKey();
    std::shared_ptr<const Layout> known;
    {
        const std::lock_guard<std::mutex> guard(cache.lock);
        const auto found = cache.layouts.find(key);
        if (found != cache.layouts.end())
            known = found->second.lock();
    }
    if (known)
    {
        useLayout(std::move(known));
        return;
    }
    const float rateFloat = prototype->samplerate.value;
    const double rate = static_cast<double>(rateFloat);
    const double perOctave = static_cast<double>(bands_per_octave.value);
    const bool decimated = optimisation.value != NONE;

    // Band steps, in double so that absurd attributes are refused, not
    // converted out of range.
    const double s0 = 2.0 / rate;
    const double kmin = std::trunc(
        std::log2(prototype->frequency2scale(static_cast<double>(frequency_max.value)) / s0) *
        perOctave);
    const double kmax = std::trunc(
        std::log2(prototype->frequency2scale(static_cast<double>(frequency_min.value)) / s0) *
        perOctave);
    const double count = kmax - kmin;
    if (!(count >= 0.0 && count <= static_cast<double>(MAX_BANDS)))
        refuseSize(0, MAX_BANDS);
    const auto n = static_cast<std::size_t>(count);

    std::vector<double> nextScales(n);
    std::vector<double> nextFrequencies(n);
    std::vector<int> nextFactors(decimated ? n : 0);
    std::vector<float> bandRates(n, rateFloat);

    // Sizes foreseen before any kernel or history is allocated. The e-folding
    // time is proportional to the scale in both families.
    const double eFoldingPerScale = prototype->eFoldingTime() / prototype->scale.value;
    const double delay = static_cast<double>(prototype->delay.value);
    const double padding = static_cast<double>(prototype->padding.value);
    const double windowLimit = static_cast<double>(MAX_WINDOW_SIZE) + 1.0;
    const float quarterRate = rateFloat * 0.25f;
    double totalTaps = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        nextScales[i] = std::pow(2.0, (kmin + 1.0 + static_cast<double>(i)) / perOctave) * s0;
        nextFrequencies[i] = prototype->scale2frequency(nextScales[i]);
        double factor = 1.0;
        if (decimated)
        {
            factor = std::trunc(static_cast<double>(quarterRate) / nextFrequencies[i]);
            if (!(factor >= 1.0)) // also a NaN quotient
                factor = 1.0;
            if (!(factor * 3.0 <= static_cast<double>(MAX_HISTORY_SIZE)))
                refuseSize(1, MAX_HISTORY_SIZE);
            nextFactors[i] = static_cast<int>(factor);
            bandRates[i] = static_cast<float>(rate / factor);
        }
        const double bandRate = static_cast<double>(bandRates[i]);
        const double eFolding = nextScales[i] * eFoldingPerScale;
        const double window = bandRate * (eFolding * (delay * 2.0));
        if (!(window < windowLimit))
            refuseSize(1, MAX_WINDOW_SIZE);
        if (!(bandRate * (eFolding * padding) < windowLimit))
            refuseSize(0, MAX_WINDOW_SIZE);
        double taps = std::max(3.0, std::trunc(window));
        if (std::fmod(taps, 2.0) == 0.0)
            taps += 1.0;
        if (factor * taps > static_cast<double>(MAX_HISTORY_SIZE))
            refuseSize(1, MAX_HISTORY_SIZE);
        totalTaps += taps;
    }
    if (totalTaps > static_cast<double>(MAX_TOTAL_TAPS))
        refuseSize(0, MAX_TOTAL_TAPS);

    // Band wavelets.
    std::vector<std::shared_ptr<Wavelet>> nextFilters(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        auto band = copyWavelet(family.value, *prototype);
        if (decimated)
            band->samplerate.set(bandRates[i]);
        band->scale.set(nextScales[i]);
        band->setDefaultWindowsize();
        nextFilters[i] = std::move(band);
    }

    // Histories: one per factor, ascending, holding the longest factor x
    // window of its bands (without optimisation: the last band's window, the
    // longest); the exact sizes are checked again now that the windows are
    // known.
    auto next = std::make_shared<Layout>();
    std::vector<HistoryShape>& nextHistories = next->histories;
    std::vector<Band>& nextBands = next->bands;
    nextBands.resize(n);
    std::size_t tapCount = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const int factor = decimated ? nextFactors[i] : 1;
        const std::size_t taps = nextFilters[i]->window_size.value;
        if (nextHistories.empty() || nextHistories.back().factor != factor)
        {
            nextHistories.emplace_back();
            nextHistories.back().factor = factor;
        }
        HistoryShape& history = nextHistories.back();
        history.ringLength = std::max(history.ringLength, taps);
        if (history.ringLength * static_cast<std::size_t>(factor) > MAX_HISTORY_SIZE)
            refuseSize(1, MAX_HISTORY_SIZE);

        Band& band = nextBands[i];
        band.history = nextHistories.size() - 1;
        band.taps = taps;
        band.padBefore = nextFilters[i]->padBefore;
        band.padAfter = nextFilters[i]->padAfter;
        // Divided by the square root of the scale when rescaling, multiplied
        // by the square root of the factor.
        const double rootFactor = std::sqrt(static_cast<double>(factor));
        band.gain = rescale.value ? rootFactor / std::sqrt(nextScales[i]) : rootFactor;
        tapCount += taps;
    }
    if (tapCount > MAX_TOTAL_TAPS)
        refuseSize(0, MAX_TOTAL_TAPS);

    std::size_t sampleCount = 0;
    for (HistoryShape& history : nextHistories)
    {
        history.capacity = history.ringLength * static_cast<std::size_t>(history.factor);
        history.offset = sampleCount;
        sampleCount += 2 * history.capacity;
    }

    // Conjugated kernels; a mirrored one keeps its first half.
    std::size_t kernelSize = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto& kernel = nextFilters[i]->kernel;
        Band& band = nextBands[i];
        const std::size_t taps = kernel.size();
        band.folded = true;
        for (std::size_t t = 0; t < taps / 2 && band.folded; ++t)
            band.folded = kernel[taps - 1 - t].real() == kernel[t].real() &&
                          kernel[taps - 1 - t].imag() == -kernel[t].imag();
        band.kernelOffset = kernelSize;
        kernelSize += band.folded ? taps / 2 : taps;
        if (band.folded && taps % 2 == 1)
            band.middle = std::conj(kernel[taps / 2]);
    }
    next->kernelReal.resize(kernelSize);
    next->kernelImag.resize(kernelSize);
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto& kernel = nextFilters[i]->kernel;
        const Band& band = nextBands[i];
        const std::size_t stored = band.folded ? kernel.size() / 2 : kernel.size();
        for (std::size_t t = 0; t < stored; ++t)
        {
            next->kernelReal[band.kernelOffset + t] = kernel[t].real();
            next->kernelImag[band.kernelOffset + t] = -kernel[t].imag();
        }
    }

    // Fourth-order filters; the streams run them on states of their own.
    for (HistoryShape& history : nextHistories)
    {
        if (history.factor < 2)
            continue;
        auto placed = next->lowpassFilters.emplace(std::piecewise_construct,
                                                   std::forward_as_tuple(history.factor),
                                                   std::forward_as_tuple(1.0, 4, 0.05));
        LowpassFilter& filter = placed.first->second;
        filter.cutoff.set(0.8 / static_cast<double>(history.factor));
        history.lowpassed = true;
        std::copy_n(filter.numerator.begin(), 5, history.numerator);
        std::copy_n(filter.denominator.begin(), 5, history.denominator);
    }

    next->scales = std::move(nextScales);
    next->frequencies = std::move(nextFrequencies);
    next->decimationFactors = std::move(nextFactors);
    next->filters = std::move(nextFilters);
    next->sampleCount = sampleCount;
    next->level = optimisation.value;
    {
        const std::lock_guard<std::mutex> guard(cache.lock);
        for (auto entry = cache.layouts.begin(); entry != cache.layouts.end();)
            entry = entry->second.expired() ? cache.layouts.erase(entry) : std::next(entry);
        cache.layouts[key] = next;
    }
    useLayout(std::move(next));
}

// On failure the previous layout and stream stay.
void Filterbank::useLayout(std::shared_ptr<const Layout> next)
{
    std::shared_ptr<const Layout> previous = std::move(layout);
    layout = std::move(next);
    try
    {
        startStream();
    }
    catch (...)
    {
        layout = std::move(previous);
        throw;
    }
    layoutCurrent = true;
}

void Filterbank::startStream()
{
    const Layout& l = *layout;
    std::vector<HistoryState> nextHistories(l.histories.size());
    // Without optimisation the history starts full of zeros; with it, empty.
    for (HistoryState& history : nextHistories)
        history.filled = l.level == NONE;
    std::vector<float> nextSamples(l.sampleCount, 0.0f);
    std::vector<std::complex<double>> nextOutputs(l.bands.size());
    std::vector<double> nextNorms(l.bands.size());
    histories.swap(nextHistories);
    samples.swap(nextSamples);
    outputs.swap(nextOutputs);
    norms.swap(nextNorms);
}

// ---------------------------------------------------------------------------
// Processing

void Filterbank::reset()
{
    for (HistoryState& history : histories)
    {
        history.filled = false;
        history.tick = 0;
    }
}

inline void Filterbank::pushSample(const HistoryShape& shape, HistoryState& state, double value)
{
    const std::size_t length = shape.ringLength;
    const auto v = static_cast<float>(value);
    if (!state.filled)
    {
        std::fill(samples.begin() + static_cast<std::ptrdiff_t>(shape.offset),
                  samples.begin() + static_cast<std::ptrdiff_t>(shape.offset + 2 * shape.capacity),
                  v);
        state.phase = 0;
        state.cycle = 0;
        state.filled = true;
    }
    float* ring = samples.data() + shape.offset + state.phase * 2 * length;
    ring[state.cycle] = v;
    ring[state.cycle + length] = v;
    if (++state.phase == static_cast<std::size_t>(shape.factor))
    {
        state.phase = 0;
        if (++state.cycle == length)
            state.cycle = 0;
    }
    state.newest = value;
}

void Filterbank::update(float sample)
{
    const Layout& l = *layout;
    const double input = static_cast<double>(sample);
    const std::size_t historyCount = l.histories.size();

    // The new sample into every history: raw under factor 1, low-passed under
    // the others. An empty history is filled with copies of its first value
    // (for a filtered one, the filter's output after 2 x capacity runs).
    for (std::size_t h = 0; h < historyCount; ++h)
    {
        const HistoryShape& shape = l.histories[h];
        HistoryState& state = histories[h];
        if (!shape.lowpassed)
        {
            pushSample(shape, state, input);
            continue;
        }
        double y = LowpassFilter::step4(shape.numerator, shape.denominator, state.lowpass, input);
        if (!state.filled)
            for (std::size_t k = 1; k < 2 * shape.capacity; ++k)
                y = LowpassFilter::step4(shape.numerator, shape.denominator, state.lowpass, input);
        pushSample(shape, state, static_cast<double>(static_cast<float>(y)));
    }

    const bool aggressive = l.level == AGGRESSIVE;
    const std::size_t n = l.bands.size();
    const float* arena = samples.data();
    for (std::size_t i = 0; i < n; ++i)
    {
        const Band& band = l.bands[i];
        const HistoryShape& shape = l.histories[band.history];
        const HistoryState& state = histories[band.history];
        if (aggressive && state.tick != 0)
            continue;
        // The ring of the next sample: its newest `taps` samples are the
        // band's window.
        const std::size_t length = shape.ringLength;
        const float* window =
            arena + shape.offset + state.phase * 2 * length + state.cycle + (length - band.taps);
        const double* re = l.kernelReal.data() + band.kernelOffset;
        const double* im = l.kernelImag.data() + band.kernelOffset;
        double sumRe = 0.0;
        double sumIm = 0.0;
        if (band.folded)
        {
            const std::size_t pairs = band.taps / 2;
            dot->folded(window, window + band.taps, re, im, pairs, sumRe, sumIm);
            if (band.taps % 2 == 1)
            {
                const double middle = static_cast<double>(window[pairs]);
                sumRe += middle * band.middle.real();
                sumIm += middle * band.middle.imag();
            }
        }
        else
            dot->full(window, re, im, band.taps, sumRe, sumIm);

        // The padding before the window takes the band's own oldest tap; the
        // history's oldest sample lies outside a shorter band's window.
        std::complex<double> acc = static_cast<double>(window[0]) * band.padBefore;
        acc += std::complex<double>(sumRe, sumIm);
        acc += state.newest * band.padAfter;
        acc *= band.gain;
        outputs[i] = acc;
        const double a = acc.real();
        const double b = acc.imag();
        norms[i] = (std::isinf(a) || std::isinf(b)) ? std::numeric_limits<double>::infinity()
                                                    : a * a + b * b;
    }

    for (std::size_t h = 0; h < historyCount; ++h)
        if (++histories[h].tick == static_cast<unsigned int>(l.histories[h].factor))
            histories[h].tick = 0;
}

// ---------------------------------------------------------------------------
// Queries

std::vector<int> Filterbank::delaysInSamples() const
{
    std::vector<int> delays;
    delays.reserve(layout->filters.size());
    const double rate = static_cast<double>(prototype->samplerate.value);
    for (const auto& band : layout->filters)
        delays.push_back(static_cast<int>(
            rate * (static_cast<double>(band->delay.value) * band->eFoldingTime())));
    return delays;
}

std::string Filterbank::info() const
{
    std::ostringstream out;
    out << "Wavelet Filter:\n"
        << "\tFrequency Range: " << frequency_min.value << " " << frequency_max.value << "\n"
        << "\tBands per Octave: " << bands_per_octave.value << "\n"
        << "\tOptimisation: " << static_cast<int>(optimisation.value) << "\n";
    if (!layout->filters.empty())
        out << prototype->info();
    return out.str();
}

} // namespace wavelet
