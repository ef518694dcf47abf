#pragma once

// One input stream's bank of wavelet band filters. Each call of `update` takes
// one sample; afterwards `outputs` holds the complex output of every band and
// `norms` its squared magnitude. Bands run from the highest frequency (band 0)
// to the lowest, `bands_per_octave` per octave between `frequency_min` and
// `frequency_max`; every band is a copy of one prototype wavelet (Morlet or
// Paul) at its own scale. With optimisation the low bands work at a decimated
// rate on low-passed histories; AGGRESSIVE also computes a band of factor f
// only on every f-th sample.

#include "wavelet/core/attribute.h"
#include "wavelet/core/lowpass_filter.h"
#include "wavelet/core/simd.h"
#include "wavelet/core/stream_memory.h"
#include "wavelet/core/wavelet.h"

#include <boost/any.hpp>

#include <complex>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace wavelet
{

enum Family : unsigned char
{
    MORLET = 0,
    PAUL = 1
};

constexpr Family DEFAULT_FAMILY = MORLET;

template <> inline Family Attribute<Family>::default_limit_max()
{
    return PAUL;
}

// Bounds on what one filterbank may ask for, checked before anything is
// allocated: bands, samples per history (factor x window), and kernel taps
// over all bands. The longest kernel is MAX_WINDOW_SIZE (wavelet.h).
constexpr unsigned long MAX_BANDS = 4096;
constexpr unsigned long MAX_HISTORY_SIZE = 1ul << 24;
constexpr unsigned long MAX_TOTAL_TAPS = 1ul << 25;

class Filterbank : public AttributeHandler
{
public:
    enum Optimisation : unsigned char
    {
        NONE = 0,      // every band at the input rate
        STANDARD = 1,  // decimated bands
        AGGRESSIVE = 2 // decimated bands computed every factor-th sample
    };

    Filterbank(float samplerate, float frequency_min, float frequency_max, float bands_per_octave);
    // A copy takes the attributes and the prototype and starts fresh.
    Filterbank(const Filterbank& other);
    // A move takes the stream as it stands, histories and all, without a
    // second copy of them in memory; the filterbank moved from may only be
    // destroyed.
    Filterbank(Filterbank&& other) noexcept;
    Filterbank& operator=(const Filterbank& other);
    ~Filterbank() override;

    void onAttributeChange(AttributeBase* attribute) override;
    virtual void setAttribute_internal(std::string name, const boost::any& value);
    virtual boost::any getAttribute_internal(std::string name) const;

    // Writes by name; a value of another type than the attribute's gives
    // std::runtime_error "Argument value type does not match Attribute type".
    template <typename T> void setAttribute(std::string name, T value)
    {
        try
        {
            setAttribute_internal(std::move(name), boost::any(value));
        }
        catch (const boost::bad_any_cast&)
        {
            throw std::runtime_error("Argument value type does not match Attribute type");
        }
    }

    // Reads by name; an attribute of another type than T gives
    // std::runtime_error "Return value type does not match Attribute type".
    template <typename T> T getAttribute(std::string name) const
    {
        boost::any value;
        try
        {
            value = getAttribute_internal(std::move(name));
        }
        catch (const boost::bad_any_cast&)
        {
            throw std::runtime_error("Return value type does not match Attribute type");
        }
        const T* result = boost::any_cast<T>(&value);
        if (result == nullptr)
            throw std::runtime_error("Return value type does not match Attribute type");
        return *result;
    }

    // Number of bands.
    std::size_t size() const { return layout->bands.size(); }
    // Advances the bank by one input sample. Allocates nothing.
    void update(float sample) { (this->*step)(sample); }
    // Empties the histories and zeroes the low-pass states; the next sample
    // refills the histories. Outputs and norms stay until then.
    void reset();
    // Puts the stream back where a new filterbank of the same layout starts
    // it: without optimisation histories of zeros (where reset has the next
    // sample fill them with its copies), with it as reset leaves them; zero
    // outputs and norms. Allocates nothing.
    void restart();
    // The delay of each band's kernel centre, in input samples.
    std::vector<int> delaysInSamples() const;
    // Bytes of the state that each stream (each copy) holds of its own: the
    // histories, low-pass states and outputs; the layout is shared.
    std::size_t streamBytes() const;
    std::string info() const;

    // Whether a filterbank of these attributes, over a prototype of the
    // family (its sample rate, delay and shape set), keeps within the size
    // bounds above: throws what building it would, without building it.
    static void checkSizes(const Wavelet& prototype, float frequencyMin, float frequencyMax,
                           float bandsPerOctave, Optimisation optimisation);
    // What streamBytes would give for a filterbank of these attributes, foreseen as
    // checkSizes foresees its sizes: without building it, and throwing as it does.
    // Where asked, also about the bytes of what its copies share (the bands'
    // kernels chiefly), at most what building it takes, and about the samples of
    // its wavelets that building it sums: each band's window and the padding
    // runs on either side of it, what the build's time grows with.
    // And about the steps of its low-pass filters that its first sample (after init
    // or reset) runs one by one (the direct form's: the delta form's settle), what that
    // sample's time grows with.
    static std::size_t plannedStreamBytes(const Wavelet& prototype, float frequencyMin,
                                          float frequencyMax, float bandsPerOctave,
                                          Optimisation optimisation,
                                          std::size_t* sharedBytes = nullptr,
                                          std::uint64_t* waveletSamples = nullptr,
                                          std::uint64_t* fillSteps = nullptr);

    // Bounds on what plannedStreamBytes tells of the plans of every set of values within
    // ranges, and whether some of them may be refused: the sample rate, delay and shape
    // range from `low`'s to `high`'s (the family's frequency of a scale growing with the
    // shape, its e-folding time with the scale; `low` and `high` of one family), the
    // frequencies and the bands per octave between their ends.
    struct PlanBounds
    {
        bool mayRefuse = false;           // some plan within may pass a size limit
        std::uint64_t bands = 0;          // at most
        std::uint64_t waveletSamples = 0; // at most
        std::uint64_t streamBytes = 0;    // at most
        std::uint64_t fillSteps = 0; // run one by one, at most
    };
    // Past `samplesPast` samples of the wavelets the bounds stop: waveletSamples is then
    // more than it, the figures after it not measured.
    static PlanBounds planBoundsOver(const Wavelet& low, const Wavelet& high,
                                     float frequencyMinLow, float frequencyMinHigh,
                                     float frequencyMaxLow, float frequencyMaxHigh,
                                     float bandsPerOctaveLow, float bandsPerOctaveHigh,
                                     Optimisation optimisation,
                                     std::uint64_t samplesPast = UINT64_MAX);

    std::vector<std::complex<double>> outputs;
    std::vector<double> norms;

private:
    friend struct FilterbankProbe; // inspection in tests and benchmarks

    // A history of one decimation factor F holding the newest `capacity`
    // samples. It is kept as phase rings (the samples whose index is the same
    // modulo F) of L = capacity / F samples each. Every sample is written
    // twice in its ring (at p and p + L), so that the newest L samples of a
    // ring are always contiguous. The taps of a band of factor F all lie in
    // the ring that the next sample goes to. Every band of factor F is
    // recomputed on every sample, which reads each ring in turn: a band is a
    // filter spanning F x L input samples, and all of them are kept. AGGRESSIVE
    // reads one ring only (phase `storedPhase`), so only that one is kept.
    struct HistoryShape
    {
        int factor = 1;
        std::size_t capacity = 0;
        std::size_t ringLength = 0; // L
        std::size_t rings = 1;      // rings kept: F, or 1 for AGGRESSIVE
        std::size_t ringStep = 0;   // from one kept ring to the next
        std::size_t storedPhase = 0;
        std::size_t offset = 0;     // first ring in the sample arena
        std::size_t firstBand = 0;  // its bands, [firstBand, endBand)
        std::size_t endBand = 0;
        // Filled from the closed form: its filter's state after all runs of the
        // fill but the last, for a unit input.
        bool settles = false;
        double settled[4] = {};
    };

    // One stream's position in a history: the ring the next sample goes to
    // and its write position.
    struct HistoryState
    {
        std::size_t position = 0; // in the arena: its ring's start + cycle
        std::uint32_t phase = 0;
        std::uint32_t cycle = 0;
        double newest = 0.0; // the last sample written
    };

    // The low-pass filters of four histories side by side, one per lane; a
    // stream's filter states likewise.
    struct LowpassGroup
    {
        double numerator[5][4] = {};
        double denominator[5][4] = {};
    };
    struct LowpassState
    {
        double z[4][4] = {};
    };

    // How a band's kernel is stored: mirrored ones as their first half, the
    // rest whole; short ones in groups of four with zeros after the last tap.
    enum class KernelForm : unsigned char
    {
        SHORT_FOLDED,
        SHORT_FULL,
        FOLDED,
        FULL
    };

    // What one band's update needs, laid out for the loop.
    struct Band
    {
        std::size_t taps = 0;         // N, the window size
        std::size_t kernelOffset = 0; // first stored tap in the kernel arenas
        KernelForm form = KernelForm::FULL;
        // Complex values as (real, imaginary).
        detail::Vec2 middle = {}; // the middle tap of a folded kernel
        detail::Vec2 padBefore = {};
        detail::Vec2 padAfter = {};
        double gain = 1.0;
    };

    // Everything `init` derives from the attributes: never changed once
    // built, so copies of a filterbank share it.
    struct Layout
    {
        std::vector<double> scales;
        std::vector<double> frequencies;
        std::vector<int> decimationFactors;
        std::vector<std::shared_ptr<Wavelet>> filters;
        std::map<int, LowpassFilter> lowpassFilters; // as designed, zero state
        std::vector<HistoryShape> histories;         // ascending factor
        std::size_t firstLowpassed = 0; // histories from here on are low-passed
        // Histories from here on have filters in the delta form; their groups
        // follow those of the direct form, from firstDeltaGroup on.
        std::size_t firstDelta = 0;
        std::size_t firstDeltaGroup = 0;
        std::vector<LowpassGroup> lowpassGroups;
        std::vector<Band> bands;
        std::vector<double> kernelReal; // conjugated kernels, real parts
        std::vector<double> kernelImag; // conjugated kernels, imaginary parts
        std::size_t sampleCount = 0;    // a stream's sample arena
        Optimisation level = NONE;
    };

    // The bands `init` builds: their scales, frequencies, decimation factors
    // (none without optimisation), sample rates and windows.
    struct BandPlan
    {
        std::vector<double> scales;
        std::vector<double> frequencies;
        std::vector<int> factors;
        std::vector<float> rates;
        std::vector<std::size_t> taps;
        std::uint64_t samples = 0; // of the wavelets, summed by their kernels and paddings
    };
    static BandPlan planBands(const Wavelet& prototype, float frequencyMin, float frequencyMax,
                              float bandsPerOctave, Optimisation optimisation);
    // One band of a plan: its factor is 1 without optimisation.
    struct PlannedBand
    {
        double scale = 0.0;
        double frequency = 0.0;
        int factor = 1;
        float rate = 0.0f;
        std::size_t taps = 0;
    };
    // The bands of a plan given to `visit(count, index, band)` one by one, from the
    // highest frequency, refused as planBands refuses them; the samples of their wavelets.
    template <typename Visit>
    static std::uint64_t walkBands(const Wavelet& prototype, float frequencyMin,
                                   float frequencyMax, float bandsPerOctave,
                                   Optimisation optimisation, Visit&& visit);
    template <typename W, typename Visit>
    static std::uint64_t walkBandsWith(const W& prototype, float frequencyMin,
                                       float frequencyMax, float bandsPerOctave,
                                       Optimisation optimisation, Visit& visit);
    // What plannedStreamBytes is asked, but the prototype.
    struct PlanAsked
    {
        float frequencyMin, frequencyMax, bandsPerOctave;
        Optimisation optimisation;
        std::size_t* sharedBytes;
        std::uint64_t* waveletSamples;
        std::uint64_t* fillSteps;
    };
    static std::size_t plannedStreamBytesPortable(const Wavelet& prototype, const PlanAsked& asked);
    static std::size_t plannedStreamBytesAvx2(const Wavelet& prototype, const PlanAsked& asked);
    static std::size_t plannedStreamBytesIn(const Wavelet& prototype, const PlanAsked& asked);
    // What planBoundsOver is asked, but the wavelets.
    struct BoundsAsked
    {
        float frequencyMinLow, frequencyMinHigh, frequencyMaxLow, frequencyMaxHigh;
        float bandsPerOctaveLow, bandsPerOctaveHigh;
        Optimisation optimisation;
        std::uint64_t samplesPast;
    };
    static PlanBounds planBoundsPortable(const Wavelet& low, const Wavelet& high,
                                         const BoundsAsked& asked);
    static PlanBounds planBoundsAvx2(const Wavelet& low, const Wavelet& high,
                                     const BoundsAsked& asked);
    static PlanBounds planBoundsOfFamilies(const Wavelet& low, const Wavelet& high,
                                           const BoundsAsked& asked);
    // planBoundsOver with each band's e-folding time as `Family` gives it; `W` the class
    // of both ends (Wavelet where they are of two families).
    template <typename Family, typename W = Family>
    static PlanBounds planBoundsWith(const W& low, const W& high, const BoundsAsked& asked);
    // The histories of bands of these factors (none: all 1) and windows, in the sample
    // arena; the arena's length.
    static std::size_t shapeHistories(const std::vector<int>& factors,
                                      const std::vector<std::size_t>& windows,
                                      Optimisation optimisation,
                                      std::vector<HistoryShape>& histories);
    // A history's rings from its factor and longest window, placed at `offset` in the
    // arena; the arena's length with it.
    static std::size_t placeHistory(HistoryShape& history, Optimisation optimisation,
                                    std::size_t offset);
    struct HistoryTally;
    // The first low-passed history (the size when none is); the first whose filter
    // runs in the delta form (likewise); the groups of four that hold the
    // low-passed ones, those of each form apart.
    static std::size_t firstLowpassedOf(const std::vector<HistoryShape>& histories);
    static std::size_t firstDeltaOf(const std::vector<HistoryShape>& histories);
    static std::size_t lowpassGroupCount(const std::vector<HistoryShape>& histories);
    // Which low-passed histories the fill settles from the closed form (those whose
    // filters run in the delta form, where they settle); the steps it runs one by one.
    static std::uint64_t planFill(std::vector<HistoryShape>& histories, bool deltaSettles);
    // Whether one low-passed history settles; the steps its fill runs one by one.
    static std::uint64_t planFillOf(HistoryShape& history, bool deltaSettles);
    static bool runsDeltaForm(int factor) { return LowpassFilter::runsDeltaForm(cutoffOf(factor)); }
    // Whether the layouts built settle the delta form's fills: always, but in tests that
    // step them to compare.
    static bool deltaSettles;
    // The low-pass cutoff of a decimation factor: 80 % of the decimated Nyquist frequency.
    static double cutoffOf(int factor) { return 0.8 / static_cast<double>(factor); }

    struct LayoutCache;
    // The attributes a layout is built from.
    std::vector<std::uint64_t> layoutKey() const;

    static void pushSample(const HistoryShape& shape, HistoryState& state, float* arena,
                           double value);
    struct GroupStep;
    struct DeltaGroupStep;
    template <typename Run>
    void pushGroups(double input, std::size_t firstGroup, std::size_t endGroup,
                    std::size_t firstHistory, std::size_t endHistory);
    template <typename Run>
    void fillGroups(double input, std::size_t firstGroup, std::size_t endGroup,
                    std::size_t firstHistory, std::size_t endHistory);
    template <typename Isa> void updateWith(float sample);
    template <typename Isa> void bandsOf(std::size_t h);
    void updatePortable(float sample);
    void updateAvx2(float sample);
    void fill(double input);
    void fillPortable(double input);
    void fillAvx2(double input);
    void fillHistory(std::size_t h, double value);
    // A settling history's filter state and output at the end of its fill, its filter
    // the group's lane.
    // Answers the steps it ran one by one.
    std::uint64_t settle(std::size_t h, const LowpassGroup& group, std::size_t lane,
                         double input, double (&z)[4], double& y) const;
    void pushAll(double input);
    void init();
    // A fresh stream on the current layout.
    void startStream();
    void useLayout(std::shared_ptr<const Layout> next);
    void shareLayout(const Filterbank& other);
    std::shared_ptr<Wavelet> makePrototype(Family kind, float samplerate) const;
    static std::shared_ptr<Wavelet> copyWavelet(Family kind, const Wavelet& source);
    void copyAttributes(const Filterbank& other);

    Attribute<float> frequency_min;
    Attribute<float> frequency_max;
    Attribute<float> bands_per_octave;
    Attribute<Optimisation> optimisation;
    Attribute<Family> family;
    Attribute<bool> rescale;

    std::shared_ptr<Wavelet> prototype;
    std::shared_ptr<const Layout> layout;
    // False after a refused rebuild: the attributes then no longer describe
    // the layout, and a copy builds its own.
    bool layoutCurrent = false;

    // The stream, in the order `update` walks it.
    std::vector<LowpassState> lowpass;   // one per layout low-pass group
    std::vector<HistoryState> histories; // one per layout history
    detail::StreamMemory samples;        // the histories' rings
    bool filled = false;                 // else the next sample fills the histories
    // The low-pass steps the last fill ran, lane by lane: through the histories (a group's
    // run counts once for each lane still running), and settling from a zero or
    // non-finite sample.
    struct FillSteps
    {
        std::uint64_t stepped = 0;
        std::uint64_t settling = 0;
    };
    FillSteps lastFill;
    using Step = void (Filterbank::*)(float);
    static Step bestStep();
    Step step; // update for this processor
};

template <> inline Filterbank::Optimisation Attribute<Filterbank::Optimisation>::default_limit_max()
{
    return Filterbank::AGGRESSIVE;
}

} // namespace wavelet
