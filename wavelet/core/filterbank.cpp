#include "wavelet/core/filterbank.h"

#include "wavelet/core/dot_product.h"
#include "wavelet/core/simd.h"

#include "wavelet/wavelets/morlet.h"
#include "wavelet/wavelets/paul.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <sstream>
#include <type_traits>
#include <utility>

namespace wavelet
{

namespace
{

using constants::FLOAT_MAX;

[[noreturn]] void refuseSize(unsigned long minimum, unsigned long maximum)
{
    throw std::domain_error(rangeErrorText(std::to_string(minimum), std::to_string(maximum)));
}

// Kernels up to this many taps are stored in groups of four and summed whole
// (the decimated bands' are all about 15 taps); longer mirrored ones folded.
constexpr std::size_t PADDED_TAPS = 32;

detail::Vec2 asPair(std::complex<double> value)
{
    return detail::Vec2{value.real(), value.imag()};
}

Family familyOf(const Wavelet& wavelet)
{
    return dynamic_cast<const PaulWavelet*>(&wavelet) != nullptr ? PAUL : MORLET;
}

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A wavelet's scale2frequency with its numerator taken once, where its family is
// known: the same figures as the call, for the many bands of a plan.
template <typename W> class ScaleToFrequency
{
public:
    explicit ScaleToFrequency(const W& wavelet) : numerator(wavelet.frequencyNumerator()) {}
    double operator()(double scale) const { return numerator / (scale * constants::FOUR_PI); }

private:
    double numerator;
};

template <> class ScaleToFrequency<Wavelet>
{
public:
    explicit ScaleToFrequency(const Wavelet& w) : wavelet(w) {}
    double operator()(double scale) const { return wavelet.scale2frequency(scale); }

private:
    const Wavelet& wavelet;
};

// The scales a band may have over ranges of the values, (lowest, highest), band after
// band from the top: on one grid of band steps, as running products; else from the
// top frequency's scale, between i and i + 2 steps of either number of bands per
// octave.
struct BandScales
{
    std::size_t count = 0;
    bool oneGrid = false;
    double step = 0.0, gridLow = 0.0, gridHigh = 0.0, gridTop = 0.0, above = 0.0,
           aboveTwo = 0.0;
    double perOctaveLow = 0.0, perOctaveHigh = 0.0, topLow = 0.0, topHigh = 0.0,
           bottomHigh = 0.0;
    double i = 0.0;

    void next(double& lowest, double& highest)
    {
        if (oneGrid)
        {
            lowest = std::max(gridLow, above);
            highest = std::min(std::min(gridHigh, gridTop), aboveTwo);
            gridLow *= step;
            gridHigh *= step;
            above *= step;
            aboveTwo *= step;
            return;
        }
        constexpr double margin = 1e-12;
        lowest = topLow * std::pow(2.0, i / perOctaveHigh) * (1.0 - margin);
        highest = std::min(topHigh * std::pow(2.0, (i + 2.0) / perOctaveLow),
                           bottomHigh * std::pow(2.0, 1.0 / perOctaveLow)) *
                  (1.0 + margin);
        i += 1.0;
    }
};

} // namespace

// Layouts built from equal attributes, while any filterbank uses them: a
// layout leaves with its last user (unless a newer one of its key took its
// place meanwhile). Keys hold the attributes' bit patterns, so that NaN
// values compare too.
struct Filterbank::LayoutCache
{
    std::mutex lock;
    std::map<std::vector<std::uint64_t>, std::weak_ptr<const Layout>> layouts;

    static LayoutCache& instance()
    {
        // Never destroyed: filterbanks of static storage may outlive it.
        static LayoutCache* cache = new LayoutCache;
        return *cache;
    }

    struct Forget
    {
        std::vector<std::uint64_t> key;
        void operator()(const Layout* layout) const
        {
            LayoutCache& cache = instance();
            {
                const std::lock_guard<std::mutex> guard(cache.lock);
                const auto found = cache.layouts.find(key);
                if (found != cache.layouts.end() && found->second.expired())
                    cache.layouts.erase(found);
            }
            delete layout;
        }
    };
};

bool Filterbank::deltaSettles = true;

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
    key.push_back(deltaSettles ? 1 : 0);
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
      rescale(true, false, true, this), step(bestStep())
{
    prototype = makePrototype(family.value, samplerate);
    init();
}

Filterbank::Filterbank(const Filterbank& other)
    : AttributeHandler(other), step(bestStep())
{
    copyAttributes(other);
    prototype = copyWavelet(family.value, *other.prototype);
    shareLayout(other);
}

Filterbank::Filterbank(Filterbank&& other) noexcept
    : AttributeHandler(other), outputs(std::move(other.outputs)), norms(std::move(other.norms)),
      prototype(std::move(other.prototype)), layout(std::move(other.layout)),
      layoutCurrent(other.layoutCurrent), lowpass(std::move(other.lowpass)),
      histories(std::move(other.histories)), samples(std::move(other.samples)),
      filled(other.filled), lastFill(other.lastFill), step(other.step)
{
    copyAttributes(other);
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

// The bands, their decimation and the sizes they would take, checked against
// the bounds before anything is allocated.
template <typename Visit>
__attribute__((always_inline)) inline std::uint64_t Filterbank::walkBands(const Wavelet& prototype, float frequencyMin,
                                    float frequencyMax, float bandsPerOctave,
                                    Optimisation optimisation, Visit&& visit)
{
    // Each band's e-folding time as its wavelet's family gives it at the band's scale.
    // The family's own calls, without their dispatch: a search for the values a refusal
    // names walks many plans.
    if (const auto* paul = dynamic_cast<const PaulWavelet*>(&prototype))
        return walkBandsWith(*paul, frequencyMin, frequencyMax, bandsPerOctave, optimisation,
                             visit);
    return walkBandsWith(dynamic_cast<const MorletWavelet&>(prototype), frequencyMin,
                         frequencyMax, bandsPerOctave, optimisation, visit);
}

template <typename W, typename Visit>
__attribute__((always_inline)) inline std::uint64_t Filterbank::walkBandsWith(const W& prototype, float frequencyMin,
                                        float frequencyMax, float bandsPerOctave,
                                        Optimisation optimisation, Visit& visit)
{
    const float rateFloat = prototype.samplerate.value;
    const double rate = static_cast<double>(rateFloat);
    const double perOctave = static_cast<double>(bandsPerOctave);
    const bool decimated = optimisation != NONE;

    // Band steps, in double so that absurd attributes are refused, not
    // converted out of range.
    const double s0 = 2.0 / rate;
    const double kmin = std::trunc(
        std::log2(prototype.frequency2scale(static_cast<double>(frequencyMax)) / s0) *
        perOctave);
    const double kmax = std::trunc(
        std::log2(prototype.frequency2scale(static_cast<double>(frequencyMin)) / s0) *
        perOctave);
    const double count = kmax - kmin;
    if (!(count >= 0.0 && count <= static_cast<double>(MAX_BANDS)))
        refuseSize(0, MAX_BANDS);
    const auto n = static_cast<std::size_t>(count);

    // The scales of the last plan walked on this thread, kept for the next of the same
    // steps: plans of another minfreq or delay share them.
    struct ScaleMemo
    {
        std::uint64_t key[3] = {};
        std::vector<double> scales;
    };
    thread_local ScaleMemo memo;
    const std::uint64_t key[3] = {bitsOf(kmin), bitsOf(perOctave), bitsOf(s0)};
    if (std::memcmp(key, memo.key, sizeof key) != 0)
    {
        std::memcpy(memo.key, key, sizeof key);
        memo.scales.clear();
    }

    // Sizes foreseen before any kernel or history is allocated.
    const ScaleToFrequency<W> frequencyOf(prototype);
    const double delay = static_cast<double>(prototype.delay.value);
    const double padding = static_cast<double>(prototype.padding.value);
    const double windowLimit = static_cast<double>(MAX_WINDOW_SIZE) + 1.0;
    const float quarterRate = rateFloat * 0.25f;
    double totalTaps = 0.0;
    std::uint64_t samples = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        PlannedBand band;
        if (i == memo.scales.size())
            memo.scales.push_back(
                std::pow(2.0, (kmin + 1.0 + static_cast<double>(i)) / perOctave) * s0);
        band.scale = memo.scales[i];
        band.frequency = frequencyOf(band.scale);
        band.rate = rateFloat;
        double factor = 1.0;
        if (decimated)
        {
            factor = std::trunc(static_cast<double>(quarterRate) / band.frequency);
            if (!(factor >= 1.0)) // also a NaN quotient
                factor = 1.0;
            if (!(factor * 3.0 <= static_cast<double>(MAX_HISTORY_SIZE)))
                refuseSize(1, MAX_HISTORY_SIZE);
            band.factor = static_cast<int>(factor);
            band.rate = static_cast<float>(rate / factor);
        }
        const double bandRate = static_cast<double>(band.rate);
        const double eFolding = W::eFoldingTimeAt(band.scale);
        const double window = bandRate * (eFolding * (delay * 2.0));
        if (!(window < windowLimit))
            refuseSize(1, MAX_WINDOW_SIZE);
        if (!(bandRate * (eFolding * padding) < windowLimit))
            refuseSize(0, MAX_WINDOW_SIZE);
        // Whole and below the window bound: its parity as an integer's.
        auto taps = static_cast<std::uint64_t>(std::max(3.0, std::trunc(window)));
        if (taps % 2 == 0)
            taps += 1;
        if (factor * static_cast<double>(taps) > static_cast<double>(MAX_HISTORY_SIZE))
            refuseSize(1, MAX_HISTORY_SIZE);
        band.taps = static_cast<std::size_t>(taps);
        totalTaps += static_cast<double>(taps);
        // Sampled as Wavelet::init samples it: the window, then (in time) a padding
        // run on each side.
        samples += taps;
        if (prototype.mode.value == Wavelet::TEMPORAL)
        {
            const auto run = static_cast<std::int32_t>(bandRate * (eFolding * padding));
            if (run >= 1)
                samples += 2 * static_cast<std::uint64_t>(run);
        }
        visit(n, i, static_cast<const PlannedBand&>(band));
    }
    if (totalTaps > static_cast<double>(MAX_TOTAL_TAPS))
        refuseSize(0, MAX_TOTAL_TAPS);
    return samples;
}

Filterbank::BandPlan Filterbank::planBands(const Wavelet& prototype, float frequencyMin,
                                           float frequencyMax, float bandsPerOctave,
                                           Optimisation optimisation)
{
    BandPlan plan;
    const bool decimated = optimisation != NONE;
    plan.samples =
        walkBands(prototype, frequencyMin, frequencyMax, bandsPerOctave, optimisation,
                  [&plan, decimated](std::size_t n, std::size_t i, const PlannedBand& band)
                  {
                      if (i == 0)
                      {
                          plan.scales.reserve(n);
                          plan.frequencies.reserve(n);
                          plan.factors.reserve(decimated ? n : 0);
                          plan.rates.reserve(n);
                          plan.taps.reserve(n);
                      }
                      plan.scales.push_back(band.scale);
                      plan.frequencies.push_back(band.frequency);
                      if (decimated)
                          plan.factors.push_back(band.factor);
                      plan.rates.push_back(band.rate);
                      plan.taps.push_back(band.taps);
                  });
    return plan;
}

void Filterbank::checkSizes(const Wavelet& prototype, float frequencyMin, float frequencyMax,
                            float bandsPerOctave, Optimisation optimisation)
{
    walkBands(prototype, frequencyMin, frequencyMax, bandsPerOctave, optimisation,
              [](std::size_t, std::size_t, const PlannedBand&) {});
}

// The histories of bands given one at a time, in order, counted as shapeHistories,
// planFill and lowpassGroupCount would find them, none of them kept: a plan is measured
// many times over as the values a refusal names are searched.
struct Filterbank::HistoryTally
{
    HistoryTally(Optimisation level, bool settle) : optimisation(level), deltaSettle(settle) {}

    Optimisation optimisation;
    bool deltaSettle;
    HistoryShape open;
    bool anyOpen = false;
    bool lowpassed = false; // from the first history of a factor above 1 on
    bool tooLong = false;
    std::size_t sampleCount = 0;
    std::size_t histories = 0;
    std::size_t direct = 0; // low-passed histories before the first in the delta form
    std::size_t delta = 0;  // from it on
    std::uint64_t fillSteps = 0;

    void add(int factor, std::size_t window)
    {
        if (!anyOpen || open.factor != factor)
        {
            close();
            open = HistoryShape{};
            open.factor = factor;
            anyOpen = true;
        }
        open.ringLength = std::max(open.ringLength, window);
        if (open.ringLength * static_cast<std::size_t>(factor) > MAX_HISTORY_SIZE)
            tooLong = true;
    }

    void close()
    {
        if (!anyOpen)
            return;
        anyOpen = false;
        sampleCount = placeHistory(open, optimisation, sampleCount);
        ++histories;
        lowpassed = lowpassed || open.factor >= 2;
        if (!lowpassed)
            return;
        fillSteps += planFillOf(open, deltaSettle);
        if (delta > 0 || runsDeltaForm(open.factor))
            ++delta;
        else
            ++direct;
    }
};

// A search for the values a refusal names plans hundreds of times: where the processor
// has AVX2, in its instructions (a truncation one instruction: the same figures).
std::size_t Filterbank::plannedStreamBytes(const Wavelet& prototype, float frequencyMin,
                                           float frequencyMax, float bandsPerOctave,
                                           Optimisation optimisation, std::size_t* sharedBytes,
                                           std::uint64_t* waveletSamples, std::uint64_t* fillSteps)
{
    const PlanAsked asked{frequencyMin, frequencyMax, bandsPerOctave, optimisation,
                          sharedBytes,  waveletSamples, fillSteps};
    return detail::hasAvx2() ? plannedStreamBytesAvx2(prototype, asked)
                             : plannedStreamBytesPortable(prototype, asked);
}

__attribute__((noinline)) std::size_t
Filterbank::plannedStreamBytesPortable(const Wavelet& prototype, const PlanAsked& asked)
{
    return plannedStreamBytesIn(prototype, asked);
}

#ifdef WAVELET_HAVE_AVX2
__attribute__((target("avx2"), noinline)) std::size_t
Filterbank::plannedStreamBytesAvx2(const Wavelet& prototype, const PlanAsked& asked)
{
    return plannedStreamBytesIn(prototype, asked);
}
#else
std::size_t Filterbank::plannedStreamBytesAvx2(const Wavelet& prototype, const PlanAsked& asked)
{
    return plannedStreamBytesPortable(prototype, asked);
}
#endif

__attribute__((always_inline)) inline std::size_t
Filterbank::plannedStreamBytesIn(const Wavelet& prototype, const PlanAsked& asked)
{
    const float frequencyMin = asked.frequencyMin;
    const float frequencyMax = asked.frequencyMax;
    const float bandsPerOctave = asked.bandsPerOctave;
    const Optimisation optimisation = asked.optimisation;
    std::size_t* const sharedBytes = asked.sharedBytes;
    std::uint64_t* const waveletSamples = asked.waveletSamples;
    std::uint64_t* const fillSteps = asked.fillSteps;
    HistoryTally tally(optimisation, deltaSettles);
    std::size_t n = 0;
    std::size_t taps = 0;
    const std::uint64_t samples =
        walkBands(prototype, frequencyMin, frequencyMax, bandsPerOctave, optimisation,
                  [&](std::size_t count, std::size_t, const PlannedBand& band)
                  {
                      n = count;
                      taps += band.taps + 3;
                      tally.add(band.factor, band.taps);
                  });
    tally.close();
    if (tally.tooLong)
        refuseSize(1, MAX_HISTORY_SIZE);
    if (waveletSamples != nullptr)
        *waveletSamples = samples;
    if (fillSteps != nullptr)
        *fillSteps = tally.fillSteps;
    if (sharedBytes != nullptr)
    {
        // Each tap sampled in its band's wavelet and stored again, conjugated, in
        // the kernel arenas (short kernels padded to groups of four); each band its
        // wavelet and its row of the layout.
        *sharedBytes = taps * (sizeof(std::complex<double>) + 2 * sizeof(double)) +
                       n * (sizeof(MorletWavelet) + sizeof(PaulWavelet) + sizeof(Band) +
                            2 * sizeof(double) + sizeof(int) + sizeof(std::shared_ptr<Wavelet>));
    }
    const std::size_t groups = (tally.direct + 3) / 4 + (tally.delta + 3) / 4;
    return tally.sampleCount * sizeof(float) + tally.histories * sizeof(HistoryState) +
           groups * sizeof(LowpassState) +
           n * (sizeof(std::complex<double>) + sizeof(double));
}

template <typename Family, typename W>
__attribute__((always_inline)) inline Filterbank::PlanBounds
Filterbank::planBoundsWith(const W& low, const W& high, const BoundsAsked& asked)
{
    const float frequencyMinLow = asked.frequencyMinLow;
    const float frequencyMinHigh = asked.frequencyMinHigh;
    const float frequencyMaxLow = asked.frequencyMaxLow;
    const float frequencyMaxHigh = asked.frequencyMaxHigh;
    const float bandsPerOctaveLow = asked.bandsPerOctaveLow;
    const float bandsPerOctaveHigh = asked.bandsPerOctaveHigh;
    const Optimisation optimisation = asked.optimisation;
    const std::uint64_t samplesPast = asked.samplesPast;
    PlanBounds bounds;
    // A minimum frequency above a maximum leaves no band, which the plan refuses.
    if (!(frequencyMinHigh <= frequencyMaxLow))
    {
        bounds.mayRefuse = true;
        return bounds;
    }
    const bool decimated = optimisation != NONE;
    const double rateLow = static_cast<double>(low.samplerate.value);
    const double rateHigh = static_cast<double>(high.samplerate.value);
    const double s0Low = 2.0 / rateHigh;
    const double s0High = 2.0 / rateLow;
    // The scales of the frequencies' ends: the lowest from the highest frequency and the
    // smallest shape.
    const double topScaleLow = low.frequency2scale(static_cast<double>(frequencyMaxHigh));
    const double topScaleHigh = high.frequency2scale(static_cast<double>(frequencyMaxLow));
    const double bottomScaleHigh = high.frequency2scale(static_cast<double>(frequencyMinLow));

    // Each band that may be there, by its scales (lowest, highest), band by band.
    BandScales scales;
    if (bandsPerOctaveLow == bandsPerOctaveHigh)
    {
        // One grid of band steps: the i-th band from the top is band kmin + 1 + i, kmin
        // between its ends; there are kmax - kmin, which is at most the octaves between
        // the frequencies' scales (whatever moves both) in band steps, and one more.
        const double perOctave = static_cast<double>(bandsPerOctaveLow);
        const double kminLow = std::trunc(std::log2(topScaleLow / s0High) * perOctave);
        const double kminHigh = std::trunc(std::log2(topScaleHigh / s0Low) * perOctave);
        const double kmaxHigh = std::trunc(std::log2(bottomScaleHigh / s0Low) * perOctave);
        double octaves = 0.0;
        for (const Wavelet* w : {static_cast<const Wavelet*>(&low),
                                 static_cast<const Wavelet*>(&high)})
            octaves = std::max(
                octaves, std::log2(w->frequency2scale(static_cast<double>(frequencyMinLow)) /
                                   w->frequency2scale(static_cast<double>(frequencyMaxHigh))));
        const double most =
            std::min(kmaxHigh - kminLow, std::floor(octaves * perOctave * (1.0 + 1e-12)) + 1.0);
        if (!(most >= 0.0 && most <= static_cast<double>(MAX_BANDS)))
        {
            bounds.mayRefuse = true;
            return bounds;
        }
        // Band i's scale also lies between i and i + 2 band steps above the top
        // frequency's, whatever moves kmin with the scale of a step (the frame rate):
        // the narrower of the two, with a margin for the rounding of each way there.
        // (The steps as running products, whose rounding stays far within the margin.)
        constexpr double margin = 1e-11;
        scales.oneGrid = true;
        scales.count = static_cast<std::size_t>(most);
        scales.step = std::pow(2.0, 1.0 / perOctave);
        scales.gridLow = std::pow(2.0, (kminLow + 1.0) / perOctave) * s0Low * (1.0 - margin);
        scales.gridHigh = std::pow(2.0, (kminHigh + 1.0) / perOctave) * s0High * (1.0 + margin);
        scales.gridTop = std::pow(2.0, kmaxHigh / perOctave) * s0High * (1.0 + margin);
        scales.above = topScaleLow * (1.0 - margin);
        scales.aboveTwo = topScaleHigh * scales.step * scales.step * (1.0 + margin);
    }
    else
    {
        // The i-th band from the top lies between i and i + 2 band steps above the top
        // frequency's scale (the steps' truncation), whatever the bands per octave; a
        // margin for the rounding of each way there.
        const double low_ = static_cast<double>(bandsPerOctaveLow);
        const double high_ = static_cast<double>(bandsPerOctaveHigh);
        const double octaves = std::log2(bottomScaleHigh / topScaleLow);
        const double most = std::floor(std::max(0.0, octaves) * high_) + 2.0;
        if (!(low_ >= 1.0 && most <= static_cast<double>(MAX_BANDS)))
        {
            bounds.mayRefuse = true;
            return bounds;
        }
        scales.count = static_cast<std::size_t>(most);
        scales.perOctaveLow = low_;
        scales.perOctaveHigh = high_;
        scales.topLow = topScaleLow;
        scales.topHigh = topScaleHigh;
        scales.bottomHigh = bottomScaleHigh;
    }
    bounds.bands = scales.count;

    const double delay = static_cast<double>(high.delay.value);
    const double padding = static_cast<double>(high.padding.value);
    const double windowLimit = static_cast<double>(MAX_WINDOW_SIZE) + 1.0;
    const float quarterLow = low.samplerate.value * 0.25f;
    const float quarterHigh = high.samplerate.value * 0.25f;
    const ScaleToFrequency<W> lowFrequency(low);
    const ScaleToFrequency<W> highFrequency(high);
    // A run of bands of one fixed factor shares a history; the others have one each, of
    // their highest factor.
    struct Shape
    {
        double factorLow;
        double factorHigh;
        double length;
    };
    thread_local std::vector<Shape> shapes;
    shapes.clear();
    double taps = 0.0;
    double samples = 0.0;
    for (std::size_t i = 0; i < scales.count; ++i)
    {
        double scaleLow = 0.0;
        double scaleHigh = 0.0;
        scales.next(scaleLow, scaleHigh);
        double factorLow = 1.0;
        double factorHigh = 1.0;
        if (decimated)
        {
            factorLow = std::max(1.0, std::trunc(static_cast<double>(quarterLow) /
                                                 highFrequency(scaleLow)));
            factorHigh =
                std::trunc(static_cast<double>(quarterHigh) / lowFrequency(scaleHigh));
            if (!(factorHigh >= 1.0))
                factorHigh = 1.0;
            if (!(factorHigh * 3.0 <= static_cast<double>(MAX_HISTORY_SIZE)))
            {
                bounds.mayRefuse = true;
                return bounds;
            }
        }
        const double bandRate =
            decimated ? static_cast<double>(static_cast<float>(rateHigh / factorLow)) : rateHigh;
        const double eFolding = Family::eFoldingTimeAt(scaleHigh);
        const double window = bandRate * (eFolding * (delay * 2.0));
        const double run = bandRate * (eFolding * padding);
        if (!(window < windowLimit) || !(run < windowLimit))
        {
            bounds.mayRefuse = true;
            return bounds;
        }
        // Whole and below the window bound: its parity as an integer's.
        auto wholeTaps = static_cast<std::uint64_t>(std::max(3.0, std::trunc(window)));
        if (wholeTaps % 2 == 0)
            wholeTaps += 1;
        const auto bandTaps = static_cast<double>(wholeTaps);
        if (factorHigh * bandTaps > static_cast<double>(MAX_HISTORY_SIZE))
        {
            bounds.mayRefuse = true;
            return bounds;
        }
        taps += bandTaps;
        samples += bandTaps;
        if (high.mode.value == Wavelet::TEMPORAL && run >= 1.0)
            samples += 2.0 * std::trunc(run);
        if (samples > static_cast<double>(samplesPast))
        {
            bounds.waveletSamples = static_cast<std::uint64_t>(samples);
            return bounds;
        }
        const bool fixed = factorLow == factorHigh;
        Shape* last = shapes.empty() ? nullptr : &shapes.back();
        if (fixed && last != nullptr && last->factorLow == last->factorHigh &&
            last->factorHigh == factorHigh)
            last->length = std::max(last->length, bandTaps);
        else
            shapes.push_back({factorLow, factorHigh, bandTaps});
    }
    if (taps > static_cast<double>(MAX_TOTAL_TAPS))
    {
        bounds.mayRefuse = true;
        return bounds;
    }
    bounds.waveletSamples = static_cast<std::uint64_t>(samples);

    // A factor not fixed may be of either form, and steps at most as the direct form's
    // highest factor does (or as its own, where the delta form steps too).
    const double largestDirect = std::floor(0.8 / LowpassFilter::LOWEST_DIRECT_CUTOFF);
    double floats = 0.0;
    double steps = 0.0;
    std::size_t direct = 0;
    std::size_t delta = 0;
    std::size_t either = 0;
    for (const Shape& shape : shapes)
    {
        if (shape.length * shape.factorHigh > static_cast<double>(MAX_HISTORY_SIZE))
        {
            bounds.mayRefuse = true;
            return bounds;
        }
        const double rings = optimisation == STANDARD ? shape.factorHigh : 1.0;
        floats += 2.0 * rings * shape.length;
        if (shape.factorHigh < 2.0)
            continue;
        const bool mayStep = shape.factorLow <= largestDirect;
        const bool maySettle = shape.factorHigh > largestDirect;
        if (!deltaSettles)
            steps += 2.0 * shape.factorHigh * shape.length;
        else if (mayStep)
            steps += 2.0 * std::min(shape.factorHigh, largestDirect) * shape.length;
        if (mayStep && maySettle)
            ++either;
        else if (mayStep)
            ++direct;
        else
            ++delta;
    }
    bounds.fillSteps = static_cast<std::uint64_t>(steps);
    const std::size_t groups = (direct + either + 3) / 4 + (delta + either + 3) / 4;
    bounds.streamBytes = static_cast<std::uint64_t>(floats) * sizeof(float) +
                         shapes.size() * sizeof(HistoryState) + groups * sizeof(LowpassState) +
                         scales.count * (sizeof(std::complex<double>) + sizeof(double));
    return bounds;
}

// Every plan within the ranges, band by band: the bands that may be there, each with the
// scales it may have, and the most each of its figures may come to. One end of a value
// is taken where the figure grows with it: the window with the band's rate (with the
// frame rate, against its factor) and its e-folding time (with its scale), the factor
// with the frame rate and against the frequency (the scale's under the shape). A band
// whose factor is not fixed within the ranges is given a history of its own: sharing
// one only takes the longest window.
Filterbank::PlanBounds Filterbank::planBoundsOver(const Wavelet& low, const Wavelet& high,
                                                  float frequencyMinLow, float frequencyMinHigh,
                                                  float frequencyMaxLow, float frequencyMaxHigh,
                                                  float bandsPerOctaveLow,
                                                  float bandsPerOctaveHigh,
                                                  Optimisation optimisation,
                                                  std::uint64_t samplesPast)
{
    // A search measures many ranges of many bands each: where the processor has AVX2, in
    // its instructions (a truncation one instruction: the same figures).
    const BoundsAsked asked{frequencyMinLow,   frequencyMinHigh,   frequencyMaxLow,
                            frequencyMaxHigh,  bandsPerOctaveLow,  bandsPerOctaveHigh,
                            optimisation,      samplesPast};
    return detail::hasAvx2() ? planBoundsAvx2(low, high, asked)
                             : planBoundsPortable(low, high, asked);
}

__attribute__((noinline)) Filterbank::PlanBounds
Filterbank::planBoundsPortable(const Wavelet& low, const Wavelet& high, const BoundsAsked& asked)
{
    return planBoundsOfFamilies(low, high, asked);
}

#ifdef WAVELET_HAVE_AVX2
__attribute__((target("avx2"), noinline)) Filterbank::PlanBounds
Filterbank::planBoundsAvx2(const Wavelet& low, const Wavelet& high, const BoundsAsked& asked)
{
    return planBoundsOfFamilies(low, high, asked);
}
#else
Filterbank::PlanBounds Filterbank::planBoundsAvx2(const Wavelet& low, const Wavelet& high,
                                                  const BoundsAsked& asked)
{
    return planBoundsPortable(low, high, asked);
}
#endif

// The family's own calls, without their dispatch, where both ends are of one.
__attribute__((always_inline)) inline Filterbank::PlanBounds
Filterbank::planBoundsOfFamilies(const Wavelet& low, const Wavelet& high, const BoundsAsked& asked)
{
    const auto* morletLow = dynamic_cast<const MorletWavelet*>(&low);
    const auto* morletHigh = dynamic_cast<const MorletWavelet*>(&high);
    if (morletLow != nullptr && morletHigh != nullptr)
        return planBoundsWith<MorletWavelet>(*morletLow, *morletHigh, asked);
    const auto* paulLow = dynamic_cast<const PaulWavelet*>(&low);
    const auto* paulHigh = dynamic_cast<const PaulWavelet*>(&high);
    if (paulLow != nullptr && paulHigh != nullptr)
        return planBoundsWith<PaulWavelet>(*paulLow, *paulHigh, asked);
    // Ends of two families: each band's e-folding time as the high end's family gives it.
    if (familyOf(high) == PAUL)
        return planBoundsWith<PaulWavelet, Wavelet>(low, high, asked);
    return planBoundsWith<MorletWavelet, Wavelet>(low, high, asked);
}

std::size_t Filterbank::shapeHistories(const std::vector<int>& factors,
                                       const std::vector<std::size_t>& windows,
                                       Optimisation optimisation,
                                       std::vector<HistoryShape>& histories)
{
    histories.clear();
    for (std::size_t i = 0; i < windows.size(); ++i)
    {
        const int factor = factors.empty() ? 1 : factors[i];
        if (histories.empty() || histories.back().factor != factor)
        {
            histories.emplace_back();
            histories.back().factor = factor;
            histories.back().firstBand = i;
        }
        HistoryShape& history = histories.back();
        history.endBand = i + 1;
        history.ringLength = std::max(history.ringLength, windows[i]);
        if (history.ringLength * static_cast<std::size_t>(factor) > MAX_HISTORY_SIZE)
            refuseSize(1, MAX_HISTORY_SIZE);
    }
    std::size_t sampleCount = 0;
    for (HistoryShape& history : histories)
        sampleCount = placeHistory(history, optimisation, sampleCount);
    return sampleCount;
}

std::size_t Filterbank::placeHistory(HistoryShape& history, Optimisation optimisation,
                                     std::size_t offset)
{
    const auto factor = static_cast<std::size_t>(history.factor);
    history.capacity = history.ringLength * factor;
    history.rings = optimisation == AGGRESSIVE ? 1 : factor;
    history.ringStep = history.rings > 1 ? 2 * history.ringLength : 0;
    history.storedPhase = 1 % factor;
    history.offset = offset;
    return offset + 2 * history.rings * history.ringLength;
}

std::size_t Filterbank::firstLowpassedOf(const std::vector<HistoryShape>& histories)
{
    for (std::size_t h = 0; h < histories.size(); ++h)
        if (histories[h].factor >= 2)
            return h;
    return histories.size();
}

std::size_t Filterbank::firstDeltaOf(const std::vector<HistoryShape>& histories)
{
    for (std::size_t h = firstLowpassedOf(histories); h < histories.size(); ++h)
        if (runsDeltaForm(histories[h].factor))
            return h;
    return histories.size();
}

// A filter in the direct form has to step: rounded to its coefficients it never
// settles, and its rounding drifts far from its closed form (1e-5 of the output
// near the lowest direct cutoff). One in the delta form settles, and its closed
// form agrees with its steps to their rounding, in time that does not grow with its
// history: decimated by many thousands, its steps would run to billions.
std::uint64_t Filterbank::planFill(std::vector<HistoryShape>& histories, bool deltaSettle)
{
    std::uint64_t steps = 0;
    for (std::size_t h = firstLowpassedOf(histories); h < histories.size(); ++h)
        steps += planFillOf(histories[h], deltaSettle);
    return steps;
}

std::uint64_t Filterbank::planFillOf(HistoryShape& history, bool deltaSettle)
{
    history.settles = deltaSettle && runsDeltaForm(history.factor);
    return history.settles ? 0 : 2 * static_cast<std::uint64_t>(history.capacity);
}

std::size_t Filterbank::lowpassGroupCount(const std::vector<HistoryShape>& histories)
{
    const std::size_t delta = firstDeltaOf(histories);
    return (delta - firstLowpassedOf(histories) + 3) / 4 + (histories.size() - delta + 3) / 4;
}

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
    BandPlan plan = planBands(*prototype, frequency_min.value, frequency_max.value,
                              bands_per_octave.value, optimisation.value);
    const std::size_t n = plan.scales.size();
    const bool decimated = optimisation.value != NONE;
    std::vector<double>& nextScales = plan.scales;
    std::vector<double>& nextFrequencies = plan.frequencies;
    std::vector<int>& nextFactors = plan.factors;
    const std::vector<float>& bandRates = plan.rates;

    // Band wavelets.
    std::vector<std::shared_ptr<Wavelet>> nextFilters(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        auto band = copyWavelet(family.value, *prototype);
        if (decimated)
            band->samplerate.set(bandRates[i]);
        // One build of the band's kernel: its padding runs may be long.
        band->setScaleAndDefaultWindowsize(nextScales[i]);
        nextFilters[i] = std::move(band);
    }

    // Histories: one per factor, ascending, holding the longest factor x
    // window of its bands (without optimisation: the last band's window, the
    // longest); the exact sizes are checked again now that the windows are
    // known.
    const std::shared_ptr<Layout> next(new Layout, LayoutCache::Forget{key});
    std::vector<HistoryShape>& nextHistories = next->histories;
    std::vector<std::size_t> windows(n);
    for (std::size_t i = 0; i < n; ++i)
        windows[i] = nextFilters[i]->window_size.value;
    const std::size_t sampleCount =
        shapeHistories(nextFactors, windows, optimisation.value, nextHistories);
    planFill(nextHistories, deltaSettles);
    std::vector<Band>& nextBands = next->bands;
    nextBands.resize(n);
    std::size_t tapCount = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const int factor = decimated ? nextFactors[i] : 1;
        Band& band = nextBands[i];
        band.taps = windows[i];
        band.padBefore = asPair(nextFilters[i]->padBefore);
        band.padAfter = asPair(nextFilters[i]->padAfter);
        // Divided by the square root of the scale when rescaling, multiplied
        // by the square root of the factor.
        const double rootFactor = std::sqrt(static_cast<double>(factor));
        band.gain = rescale.value ? rootFactor / std::sqrt(nextScales[i]) : rootFactor;
        tapCount += windows[i];
    }
    if (tapCount > MAX_TOTAL_TAPS)
        refuseSize(0, MAX_TOTAL_TAPS);

    // Conjugated kernels: mirrored ones as their first half (which also
    // keeps the residue of a window of equal samples exact); short ones in
    // groups of four, but for those too short for the padded loops.
    std::size_t kernelSize = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto& kernel = nextFilters[i]->kernel;
        Band& band = nextBands[i];
        const std::size_t taps = kernel.size();
        band.kernelOffset = kernelSize;
        bool mirrored = true;
        for (std::size_t t = 0; t < taps / 2 && mirrored; ++t)
            mirrored = kernel[taps - 1 - t].real() == kernel[t].real() &&
                       kernel[taps - 1 - t].imag() == -kernel[t].imag();
        const std::size_t stored = mirrored ? taps / 2 : taps;
        const bool short_ =
            taps <= PADDED_TAPS && (mirrored ? stored >= detail::PADDED_FOLDED_MIN_PAIRS
                                             : taps >= detail::PADDED_MIN_TAPS);
        if (mirrored)
            band.form = short_ ? KernelForm::SHORT_FOLDED : KernelForm::FOLDED;
        else
            band.form = short_ ? KernelForm::SHORT_FULL : KernelForm::FULL;
        kernelSize += short_ ? (stored + 3) & ~std::size_t{3} : stored;
        if (mirrored && taps % 2 == 1)
            band.middle = asPair(std::conj(kernel[taps / 2]));
    }
    next->kernelReal.assign(kernelSize, 0.0);
    next->kernelImag.assign(kernelSize, 0.0);
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto& kernel = nextFilters[i]->kernel;
        const Band& band = nextBands[i];
        const bool folded =
            band.form == KernelForm::FOLDED || band.form == KernelForm::SHORT_FOLDED;
        const std::size_t stored = folded ? kernel.size() / 2 : kernel.size();
        for (std::size_t t = 0; t < stored; ++t)
        {
            const std::size_t at =
                band.form == KernelForm::SHORT_FULL ? detail::paddedTapIndex(t, stored) : t;
            next->kernelReal[band.kernelOffset + at] = kernel[t].real();
            next->kernelImag[band.kernelOffset + at] = -kernel[t].imag();
        }
    }

    // Fourth-order filters, four side by side; the streams run them on
    // states of their own. Unused lanes have zero coefficients. The filters
    // of the highest factors run in the delta form, in groups of their own.
    next->firstLowpassed = firstLowpassedOf(nextHistories);
    next->firstDelta = firstDeltaOf(nextHistories);
    next->firstDeltaGroup = (next->firstDelta - next->firstLowpassed + 3) / 4;
    next->lowpassGroups.resize(lowpassGroupCount(nextHistories));
    for (std::size_t h = next->firstLowpassed; h < nextHistories.size(); ++h)
    {
        const int factor = nextHistories[h].factor;
        auto placed = next->lowpassFilters.emplace(std::piecewise_construct,
                                                   std::forward_as_tuple(factor),
                                                   std::forward_as_tuple(1.0, 4, 0.05));
        LowpassFilter& filter = placed.first->second;
        filter.cutoff.set(cutoffOf(factor));
        const bool delta = h >= next->firstDelta;
        const std::size_t lane = h - (delta ? next->firstDelta : next->firstLowpassed);
        LowpassGroup& group =
            next->lowpassGroups[(delta ? next->firstDeltaGroup : 0) + lane / 4];
        const std::vector<double>& b = delta ? filter.deltaNumerator : filter.numerator;
        const std::vector<double>& a = delta ? filter.deltaDenominator : filter.denominator;
        for (std::size_t k = 0; k < 5; ++k)
        {
            group.numerator[k][lane % 4] = b[k];
            group.denominator[k][lane % 4] = a[k];
        }
        HistoryShape& shape = nextHistories[h];
        if (shape.settles)
            LowpassFilter::deltaRestState4(b.data(), a.data(),
                                           2 * std::uint64_t{shape.capacity} - 1, shape.settled);
    }

    next->scales = std::move(nextScales);
    next->frequencies = std::move(nextFrequencies);
    next->decimationFactors = std::move(nextFactors);
    next->filters = std::move(nextFilters);
    next->sampleCount = sampleCount;
    next->level = optimisation.value;
    {
        const std::lock_guard<std::mutex> guard(cache.lock);
        cache.layouts[key] = next;
    }
    useLayout(next);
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
    std::vector<LowpassState> nextLowpass(l.lowpassGroups.size());
    std::vector<HistoryState> nextHistories(l.histories.size());
    // The inner loops read inside the bands' windows only: no margin.
    detail::StreamMemory nextSamples(l.sampleCount);
    std::vector<std::complex<double>> nextOutputs(l.bands.size());
    std::vector<double> nextNorms(l.bands.size());
    lowpass.swap(nextLowpass);
    histories.swap(nextHistories);
    samples = std::move(nextSamples);
    outputs.swap(nextOutputs);
    norms.swap(nextNorms);
    restart();
}

// A new stream and a restarted one are one state: the filterbank's own start.
void Filterbank::restart()
{
    const Layout& l = *layout;
    std::fill(lowpass.begin(), lowpass.end(), LowpassState{});
    for (std::size_t h = 0; h < histories.size(); ++h)
    {
        histories[h] = HistoryState{};
        histories[h].position = l.histories[h].offset;
    }
    // Without optimisation the history starts full of zeros; with it, empty:
    // the first sample fills it whole, so a new stream's memory is first
    // touched then.
    if (l.level == NONE)
        std::fill_n(samples.data(), samples.size(), 0.0f);
    std::fill(outputs.begin(), outputs.end(), std::complex<double>());
    std::fill(norms.begin(), norms.end(), 0.0);
    filled = l.level == NONE;
}

// ---------------------------------------------------------------------------
// Processing

// The next sample refills the histories and restarts their rings and phase
// counts (fill). The low-pass states go back to zero first: the refill runs
// through them, and a non-finite sample would otherwise leave them NaN for
// good.
void Filterbank::reset()
{
    std::fill(lowpass.begin(), lowpass.end(), LowpassState{});
    filled = false;
}

// One sample into a history's ring, which then moves on by one phase.
__attribute__((always_inline)) inline void Filterbank::pushSample(const HistoryShape& shape,
                                                                  HistoryState& state,
                                                                  float* arena, double value)
{
    const auto v = static_cast<float>(value);
    const std::size_t length = shape.ringLength;
    if (shape.rings > 1 || state.phase == shape.storedPhase)
    {
        arena[state.position] = v;
        arena[state.position + length] = v;
    }
    state.newest = value;
    if (state.phase + 1 == static_cast<std::uint32_t>(shape.factor))
    {
        state.phase = 0;
        state.cycle = state.cycle + 1 == length ? 0 : state.cycle + 1;
        state.position = shape.offset + state.cycle;
    }
    else
    {
        ++state.phase;
        state.position += shape.ringStep;
    }
    // With all rings kept, the bands read the next sample's ring on the next
    // sample; with many streams it has left the cache since it was read F
    // samples ago, so it is fetched now, while the other streams run.
    if (shape.rings > 1)
    {
        const bool wraps = state.phase + 1 == static_cast<std::uint32_t>(shape.factor);
        const float* next =
            arena + (wraps ? shape.offset + (state.cycle + 1 == length ? 0 : state.cycle + 1)
                           : state.position + shape.ringStep);
        __builtin_prefetch(next);
        __builtin_prefetch(next + length - 1);
    }
}

// Four fourth-order filters side by side (the arithmetic of
// LowpassFilter::step4 in each lane), stepped on states of their own, held
// by the caller.
struct Filterbank::GroupStep
{
    explicit GroupStep(const LowpassGroup& c)
        : b0(WAVELET_LOAD_D(c.numerator[0])), b1(WAVELET_LOAD_D(c.numerator[1])),
          b2(WAVELET_LOAD_D(c.numerator[2])), b3(WAVELET_LOAD_D(c.numerator[3])),
          b4(WAVELET_LOAD_D(c.numerator[4])), a1(WAVELET_LOAD_D(c.denominator[1])),
          a2(WAVELET_LOAD_D(c.denominator[2])), a3(WAVELET_LOAD_D(c.denominator[3])),
          a4(WAVELET_LOAD_D(c.denominator[4]))
    {
    }

    __attribute__((always_inline)) void operator()(detail::Vec4 (&z)[4], const detail::Vec4& x,
                                                   detail::Vec4& y) const
    {
        y = b0 * x + z[0];
        z[0] = b1 * x + z[1] - a1 * y;
        z[1] = b2 * x + z[2] - a2 * y;
        z[2] = b3 * x + z[3] - a3 * y;
        z[3] = b4 * x - a4 * y;
    }

    static void load(const LowpassState& s, detail::Vec4 (&z)[4])
    {
        for (std::size_t k = 0; k < 4; ++k)
            z[k] = WAVELET_LOAD_D(s.z[k]);
    }
    static void store(const detail::Vec4 (&z)[4], LowpassState& s)
    {
        for (std::size_t k = 0; k < 4; ++k)
            *reinterpret_cast<detail::Vec4Load*>(s.z[k]) = z[k];
    }

    detail::Vec4 b0, b1, b2, b3, b4, a1, a2, a3, a4;
};

// Four filters in the delta form (LowpassFilter::deltaStep4 in each lane):
// the coefficients stand in powers of z - 1, and each state value sums its steps.
struct Filterbank::DeltaGroupStep : GroupStep
{
    using GroupStep::GroupStep;

    __attribute__((always_inline)) void operator()(detail::Vec4 (&v)[4], const detail::Vec4& x,
                                                   detail::Vec4& y) const
    {
        y = b0 * x + v[0];
        v[0] = v[0] + (b1 * x + v[1] - a1 * y);
        v[1] = v[1] + (b2 * x + v[2] - a2 * y);
        v[2] = v[2] + (b3 * x + v[3] - a3 * y);
        v[3] = v[3] + (b4 * x - a4 * y);
    }
};

// The filters of groups [firstGroup, endGroup), which low-pass histories
// [firstHistory, endHistory), run four side by side, and three groups of four
// at once (each run waits on the one before, so the processor overlaps the
// groups' runs); a lane that has had its runs keeps the state they left.
template <typename Run>
__attribute__((always_inline)) inline void
Filterbank::fillGroups(double input, std::size_t firstGroup, std::size_t endGroup,
                       std::size_t firstHistory, std::size_t endHistory)
{
    const Layout& l = *layout;
    constexpr std::size_t TOGETHER = 3;
    const detail::Vec4 x = {input, input, input, input};
    for (std::size_t first = firstGroup; first < endGroup; first += TOGETHER)
    {
        const std::size_t count = std::min(TOGETHER, endGroup - first);
        const std::size_t firstOfThese = firstHistory + 4 * (first - firstGroup);
        // Each lane's last run, in the order they come.
        struct End
        {
            std::size_t runs, group, lane;
        };
        End ends[4 * TOGETHER];
        std::size_t endCount = 0;
        std::size_t left[TOGETHER] = {};
        for (std::size_t b = 0; b < count; ++b)
        {
            const std::size_t h = firstOfThese + 4 * b;
            const std::size_t lanes = std::min<std::size_t>(4, endHistory - h);
            for (std::size_t lane = 0; lane < lanes; ++lane)
            {
                if (l.histories[h + lane].settles)
                    continue;
                // Insertion in order (no allocation: a sort could take a buffer).
                const End e{2 * l.histories[h + lane].capacity, b, lane};
                std::size_t at = endCount++;
                for (; at > 0 && ends[at - 1].runs > e.runs; --at)
                    ends[at] = ends[at - 1];
                ends[at] = e;
                ++left[b];
            }
        }
        const Run only(l.lowpassGroups[first]);
        const Run runs[TOGETHER] = {only, count > 1 ? Run(l.lowpassGroups[first + 1]) : only,
                                    count > 2 ? Run(l.lowpassGroups[first + 2]) : only};
        detail::Vec4 z[TOGETHER][4] = {};
        detail::Vec4 y[TOGETHER] = {};
        LowpassState kept[TOGETHER];
        for (std::size_t b = 0; b < count; ++b)
        {
            kept[b] = lowpass[first + b];
            Run::load(kept[b], z[b]);
        }
        std::size_t done = 0;
        for (std::size_t e = 0; e < endCount; ++e)
        {
            const End& end = ends[e];
            const std::size_t from = done;
            // The groups with lanes still running, all of them to this end.
            if (count == TOGETHER && left[0] > 0 && left[1] > 0 && left[2] > 0)
                for (; done < end.runs; ++done)
                {
                    runs[0](z[0], x, y[0]);
                    runs[1](z[1], x, y[1]);
                    runs[2](z[2], x, y[2]);
                }
            else
                for (; done < end.runs; ++done)
                    for (std::size_t b = 0; b < count; ++b)
                        if (left[b] > 0)
                            runs[b](z[b], x, y[b]);
            lastFill.stepped += (done - from) * (left[0] + left[1] + left[2]);
            const std::size_t b = end.group;
            for (std::size_t k = 0; k < 4; ++k)
                kept[b].z[k][end.lane] = z[b][k][end.lane];
            --left[b];
            fillHistory(firstOfThese + 4 * b + end.lane,
                        static_cast<double>(static_cast<float>(y[b][end.lane])));
        }
        for (std::size_t b = 0; b < count; ++b)
        {
            const std::size_t h = firstOfThese + 4 * b;
            const std::size_t lanes = std::min<std::size_t>(4, endHistory - h);
            for (std::size_t lane = 0; lane < lanes; ++lane)
            {
                if (!l.histories[h + lane].settles)
                    continue;
                double state[4];
                double out = 0.0;
                lastFill.settling +=
                    settle(h + lane, l.lowpassGroups[first + b], lane, input, state, out);
                for (std::size_t k = 0; k < 4; ++k)
                    kept[b].z[k][lane] = state[k];
                fillHistory(h + lane, static_cast<double>(static_cast<float>(out)));
            }
            lowpass[first + b] = kept[b];
        }
    }
}

// The first sample after init (with optimisation) or reset fills every
// history with copies of its first value: the raw sample, or the filter's
// output after 2 x capacity runs on it.
__attribute__((always_inline)) inline void Filterbank::fill(double input)
{
    const Layout& l = *layout;
    lastFill = FillSteps{};
    for (std::size_t h = 0; h < l.firstLowpassed && h < l.histories.size(); ++h)
        fillHistory(h, input);
    fillGroups<GroupStep>(input, 0, l.firstDeltaGroup, l.firstLowpassed, l.firstDelta);
    fillGroups<DeltaGroupStep>(input, l.firstDeltaGroup, l.lowpassGroups.size(), l.firstDelta,
                               l.histories.size());
    filled = true;
}

// The filters' runs are most of a fill: four lanes in one instruction where
// the processor has them. Kept out of the update loops, which run on.
__attribute__((noinline)) void Filterbank::fillPortable(double input)
{
    fill(input);
}

#ifdef WAVELET_HAVE_AVX2
__attribute__((target("avx2"), noinline)) void Filterbank::fillAvx2(double input)
{
    fill(input);
}
#else
void Filterbank::fillAvx2(double input)
{
    fill(input);
}
#endif

// The fill runs from rest. The closed form gives the state that all runs but the
// last leave for a unit input: scaled to the input, it is theirs for this one to
// their rounding (for a zero or non-finite input, as the sign of a zero or the NaN
// the runs give, it need not be); the last run then gives the output as a step
// would. Those inputs step instead, only until the state repeats itself: from
// there on each run gives the same output.
std::uint64_t Filterbank::settle(std::size_t h, const LowpassGroup& group, std::size_t lane,
                                 double input, double (&z)[4], double& y) const
{
    const HistoryShape& shape = layout->histories[h];
    double d[5];
    double c[5];
    for (std::size_t k = 0; k < 5; ++k)
    {
        d[k] = group.numerator[k][lane];
        c[k] = group.denominator[k][lane];
    }
    if (std::isfinite(input) && input != 0.0)
    {
        for (std::size_t k = 0; k < 4; ++k)
            z[k] = shape.settled[k] * input;
        y = LowpassFilter::deltaStep4(d, c, z, input);
        return 0;
    }
    std::fill(std::begin(z), std::end(z), 0.0);
    y = 0.0;
    const std::uint64_t runs = 2 * std::uint64_t{shape.capacity};
    std::uint64_t r = 0;
    while (r < runs)
    {
        double before[4];
        std::memcpy(before, z, sizeof before);
        y = LowpassFilter::deltaStep4(d, c, z, input);
        ++r;
        if (std::memcmp(before, z, sizeof before) == 0)
            break;
    }
    return r;
}

// History h full of copies of the value, the value its newest sample.
void Filterbank::fillHistory(std::size_t h, double value)
{
    const HistoryShape& shape = layout->histories[h];
    HistoryState& history = histories[h];
    float* arena = samples.data();
    float* ring = arena + shape.offset;
    std::fill(ring, ring + 2 * shape.rings * shape.ringLength, static_cast<float>(value));
    history.phase = 0;
    history.cycle = 0;
    history.position = shape.offset;
    pushSample(shape, history, arena, value);
}

namespace
{

double nonFiniteNorm(double a, double b)
{
    return std::isinf(a) || std::isinf(b) ? std::numeric_limits<double>::infinity()
                                          : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

// The outputs of history h's bands, after its newest sample.
template <typename Isa> __attribute__((always_inline)) inline void Filterbank::bandsOf(std::size_t h)
{
    const Layout& l = *layout;
    const float* arena = samples.data();
    const double* kernelReal = l.kernelReal.data();
    const double* kernelImag = l.kernelImag.data();
    const HistoryShape& shape = l.histories[h];
    const HistoryState& state = histories[h];
    // AGGRESSIVE computes a band of factor F on every F-th sample counted
    // from init or reset: when the next sample's phase is 1 modulo F.
    if (l.level == AGGRESSIVE && state.phase != shape.storedPhase)
        return;
    // The ring of the next sample: its newest samples are the windows.
    const float* end = arena + state.position + shape.ringLength;
    const double newest = state.newest;
    for (std::size_t i = shape.firstBand; i < shape.endBand; ++i)
    {
        const Band& band = l.bands[i];
        const float* window = end - band.taps;
        const double* re = kernelReal + band.kernelOffset;
        const double* im = kernelImag + band.kernelOffset;
        detail::Vec2 sums = {0.0, 0.0};
        switch (band.form)
        {
        case KernelForm::SHORT_FOLDED:
        case KernelForm::FOLDED:
        {
            const std::size_t pairs = band.taps / 2;
            if (band.form == KernelForm::SHORT_FOLDED)
                detail::paddedFoldedBody<Isa>(window, end, re, im, pairs, sums);
            else
            {
                double sumRe = 0.0;
                double sumIm = 0.0;
                detail::foldedBody<Isa>(window, end, re, im, pairs, sumRe, sumIm);
                sums = detail::Vec2{sumRe, sumIm};
            }
            if (band.taps % 2 == 1)
                sums += static_cast<double>(window[pairs]) * band.middle;
            break;
        }
        case KernelForm::SHORT_FULL:
            detail::paddedBody<Isa>(window, re, im, band.taps, sums);
            break;
        case KernelForm::FULL:
        {
            double sumRe = 0.0;
            double sumIm = 0.0;
            detail::fullBody<Isa>(window, re, im, band.taps, sumRe, sumIm);
            sums = detail::Vec2{sumRe, sumIm};
            break;
        }
        }

        // The padding before the window takes the band's own oldest tap;
        // the history's oldest sample lies outside a shorter band's window.
        // Real and imaginary parts side by side, each as its own sum.
        detail::Vec2 acc = static_cast<double>(window[0]) * band.padBefore;
        acc += sums;
        acc += newest * band.padAfter;
        acc *= band.gain;
        outputs[i] = std::complex<double>(acc[0], acc[1]);
        const detail::Vec2 squares = acc * acc;
        const double norm = squares[0] + squares[1];
        // An infinite part with a NaN one gives a NaN sum.
        norms[i] = norm == norm ? norm : nonFiniteNorm(acc[0], acc[1]);
    }
}

template <typename Isa> __attribute__((always_inline)) inline void Filterbank::updateWith(float sample)
{
    const double input = static_cast<double>(sample);
    const std::size_t historyCount = layout->histories.size();

    // The new sample into every history, raw under factor 1, low-passed under
    // the others (the filters four at a time); then the bands. (Computing
    // each history's bands right after its push measured slower.)
    if (!filled)
    {
        if constexpr (std::is_same<Isa, detail::Avx2Isa>::value)
            fillAvx2(input);
        else
            fillPortable(input);
    }
    else
        pushAll(input);
    for (std::size_t h = 0; h < historyCount; ++h)
        bandsOf<Isa>(h);
}

__attribute__((always_inline)) inline void Filterbank::pushAll(double input)
{
    const Layout& l = *layout;
    if (l.firstLowpassed > 0)
        pushSample(l.histories[0], histories[0], samples.data(), input);
    pushGroups<GroupStep>(input, 0, l.firstDeltaGroup, l.firstLowpassed, l.firstDelta);
    pushGroups<DeltaGroupStep>(input, l.firstDeltaGroup, l.lowpassGroups.size(), l.firstDelta,
                               l.histories.size());
}

// The filters of groups [firstGroup, endGroup) one step on, and their outputs into
// histories [firstHistory, endHistory).
template <typename Run>
__attribute__((always_inline)) inline void
Filterbank::pushGroups(double input, std::size_t firstGroup, std::size_t endGroup,
                       std::size_t firstHistory, std::size_t endHistory)
{
    using detail::Vec4;
    const Layout& l = *layout;
    float* arena = samples.data();
    const Vec4 x = {input, input, input, input};
    for (std::size_t g = firstGroup; g < endGroup; ++g)
    {
        const Run run(l.lowpassGroups[g]);
        Vec4 z[4];
        Run::load(lowpass[g], z);
        Vec4 y;
        run(z, x, y);
        Run::store(z, lowpass[g]);
        const std::size_t first = firstHistory + 4 * (g - firstGroup);
        const std::size_t lanes = std::min<std::size_t>(4, endHistory - first);
        for (std::size_t k = 0; k < lanes; ++k)
            pushSample(l.histories[first + k], histories[first + k], arena,
                       static_cast<double>(static_cast<float>(y[k])));
    }
}

void Filterbank::updatePortable(float sample)
{
    updateWith<detail::PortableIsa>(sample);
}

#ifdef WAVELET_HAVE_AVX2
__attribute__((target("avx2"), flatten)) void Filterbank::updateAvx2(float sample)
{
    updateWith<detail::Avx2Isa>(sample);
}
#else
void Filterbank::updateAvx2(float sample)
{
    updatePortable(sample);
}
#endif

Filterbank::Step Filterbank::bestStep()
{
    return detail::hasAvx2() ? &Filterbank::updateAvx2 : &Filterbank::updatePortable;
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

std::size_t Filterbank::streamBytes() const
{
    return samples.size() * sizeof(float) + histories.size() * sizeof(HistoryState) +
           lowpass.size() * sizeof(LowpassState) +
           outputs.size() * sizeof(std::complex<double>) + norms.size() * sizeof(double);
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
