// The box's data model: the last spectrum and the history of spectra as
// tracks of a container, and, in the morvane model, one wavelet filterbank per
// input stream, the filter envelope and the weights.
#pragma once

#include "host/host_api.h"
#include "trackdata/owners/ovu_container.h"
#include "trackdata/owners/ovu_track_reference.h"
#include "wavelet/core/filterbank.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

class SpectrumDataOwner
{
public:
    enum DataOutletIds
    {
        VectorOutlet = 0,
        FilteredOutlet = 1
    };
    // The model's tracks in buffer 0, by index; the panel numbers its views
    // the same way.
    enum TrackIndexes
    {
        VectorTrack = 0,
        HistoryTrack = 1,
        FilterTrack = 2,
        WeightsTrack = 3
    };

    virtual ~SpectrumDataOwner() = default;
    virtual VostContainerSt* getVostContainer() = 0;
    virtual bool reallocDataTracks(unsigned vectorTrackSize, unsigned historySize,
                                   unsigned vectorSize, double frameRate, double offset) = 0;
    virtual bool reallocHistoryTrack(unsigned historySize, unsigned vectorSize, double frameRate,
                                     double offset) = 0;
    virtual void setVectorSize(unsigned size) = 0;
    virtual void setFrameRate(double framesPerSecond) = 0;
    // Whether the model takes this frame rate; a model that refuses it says why. Called
    // without the data lock: a model that measures the rate for its analysis does so
    // without it, so that lists go on meanwhile, and takes the rate with the analysis.
    virtual bool admitsFrameRate(double) { return true; }
    virtual void clear() = 0;
    virtual void inputFrame(float* values, int count) = 0;
};

class SpectrumDataListener
{
public:
    virtual ~SpectrumDataListener() = default;
    virtual void sendData(float* values, int count, SpectrumDataOwner::DataOutletIds id) = 0;
    virtual void setOutputData(float* values, int count, SpectrumDataOwner::DataOutletIds id) = 0;
    // The filtered value. A listener that sends doubles sends it as it is,
    // also past the float range; the others as a float.
    virtual void sendFilteredValue(double value)
    {
        float rounded = static_cast<float>(value);
        sendData(&rounded, 1, SpectrumDataOwner::FilteredOutlet);
    }
    virtual void clearInputVector() = 0;
    virtual void reallocInputVector(unsigned size) = 0;
};

class SpectrumData : public SpectrumDataOwner
{
public:
    explicit SpectrumData(SpectrumDataListener* listener);
    ~SpectrumData() override;
    SpectrumData(const SpectrumData&) = delete;
    SpectrumData& operator=(const SpectrumData&) = delete;

    VostContainerSt* getVostContainer() override { return container.getVostContainer(); }
    OvuContainer* getOvuContainer() { return &container; }
    bool reallocDataTracks(unsigned vectorTrackSize, unsigned historySize, unsigned vectorSize,
                           double frameRate, double offset) override;
    bool reallocHistoryTrack(unsigned historySize, unsigned vectorSize, double frameRate,
                             double offset) override;
    void setVectorSize(unsigned size) override;
    void setFrameRate(double framesPerSecond) override;
    void clear() override;
    void inputFrame(float* values, int count) override;

    void setHistoryTrackMaxSize(int size);
    void setCurrentVectorFromHistory(double time);
    void resetCurrentVector();
    double getVectorTrackEndTime() const;
    void sendData(float* values, int count, DataOutletIds id);
    void setOutputData(float* values, int count, DataOutletIds id);
    void clearDataTracks();
    void postVectorTrackValues() const;
    void postVectorValues(const float* values, int count) const;
    void lock();
    void unlock();

    unsigned getVectorSize() const { return vectorSize; }
    int getHistorySize() const { return historySize; }
    double getFrameRate() const { return frameRate; }
    double getOffset() const { return offset; }
    OvuTrackReference& vectorTrack() { return vector; }
    OvuTrackReference& historyTrack() { return history; }

protected:
    // Both steps of a vector-size change; the morvane model resets its
    // weights in between.
    void changeVectorSize(unsigned size);
    // Sets rate and offset of a resolved track and its view text.
    static void initTrack(OvuTrackReference& track, double rate, double offset, const char* gui);
    void copyHistoryElementToVector(int index);
    // A new spectrum into the vector track and at the front of the history.
    void storeFrame(const float* values, int count);

    OvuContainer container;
    OvuTrackReference vector;
    OvuTrackReference history;
    int vectorTrackSize = 128;
    int historySize = 128;
    double frameRate = 44100.0;
    double offset = 0.0;
    unsigned vectorSize = 1;
    systhread_mutex mutex = nullptr;
    SpectrumDataListener* listener;
};

struct MorvaneSt;

// The values a stream's filterbank is built with and the streams that take one: what a
// setter measures a value by, copied under the data lock and read without it.
struct AnalysisValues
{
    double rate = 200.0;
    float bandsPerOctave = 4.0f;
    float frequencyMin = 0.1f;
    float frequencyMax = 50.0f;
    float omega0 = 5.0f;
    float delay = 1.5f;
    wavelet::Filterbank::Optimisation optimisation = wavelet::Filterbank::STANDARD;
    int streams = 1;
    // Bytes of one stream of the filterbanks built.
    std::size_t builtStreamBytes = 0;

    // Whether both build the same filterbank, whatever the streams.
    bool sameFilterbank(const AnalysisValues& o) const;
    bool operator==(const AnalysisValues& o) const
    {
        return sameFilterbank(o) && streams == o.streams && builtStreamBytes == o.builtStreamBytes;
    }
    bool operator!=(const AnalysisValues& o) const { return !(*this == o); }
};

class WaveletDataContainer : public SpectrumData
{
public:
    static constexpr int MaxBands = 2048;
    // The samples of its wavelets a rebuild may sum (each band's window and the padding
    // on either side of it), whatever the streams: a second or so.
    static constexpr std::uint64_t MaxRebuildSamples = 4194304;
    // The steps of their low-pass filters that the first samples of all the streams
    // (after a rebuild or a reset) may run one by one, a second or so: those of the
    // filters that cannot settle from their closed form (decimation factors up to
    // 1024). A little more than the floats the history bound holds: with every phase of
    // a history kept, each sample is stored twice and filled with two steps, so that no
    // value within the history bound passes this one without aggressive decimation.
    static constexpr std::uint64_t MaxFillSteps = 536870912;
    // What the filterbank histories of all the streams of a box may hold: the
    // longest list at the default analysis values takes some 1.2 GB.
    static constexpr double MaxHistoryBytes = 2e9;
    // The bound the boxes apply, MaxHistoryBytes unless lowered (the fuzzer
    // lowers it, so that a run stays small and still meets refusals); set it
    // before any box runs.
    static double historyBound() { return historyBoundBytes; }
    static void setHistoryBound(double bytes) { historyBoundBytes = bytes; }

    WaveletDataContainer(MorvaneSt* box, SpectrumDataListener* listener);
    ~WaveletDataContainer() override = default;

    bool reallocDataTracks(unsigned vectorTrackSize, unsigned historySize, unsigned vectorSize,
                           double frameRate, double offset) override;
    void setVectorSize(unsigned size) override;
    void setFrameRate(double framesPerSecond) override;
    bool admitsFrameRate(double rate) override;
    void clear() override;
    void inputFrame(float* values, int count) override;

    // The analysis values as they stand, for the streams there are (data lock held).
    AnalysisValues analysisValues() const;

    // Why the streams of `values` holding `perStream` bytes each pass historyBound():
    // "<N> streams would hold <MB> of filterbank history, <MB> each, with <the
    // analysis values> (at most <MB>)"; empty when they keep within it.
    static std::string boundFault(const AnalysisValues& values, std::size_t perStream);
    // The same for history the system has no memory for.
    static std::string memoryFault(const AnalysisValues& values, std::size_t perStream);
    // Why the first samples of the streams of `values`, stepping their filters `steps`
    // times each, pass MaxFillSteps: "its first sample would run <N> steps of its
    // low-pass filters (at most <N>)", or for several streams "the first samples of its
    // <N> streams would run <N> steps of their low-pass filters, <N> each (at most
    // <N>)"; empty when they keep within it.
    static std::string fillFault(const AnalysisValues& values, std::uint64_t steps);
    // The steps each stream's first sample on these values would run one by one, from
    // their plan; 0 where the library refuses them or the system gives no memory to
    // plan them (the rebuild then says so).
    static std::uint64_t plannedFillSteps(const AnalysisValues& values);

    // Room the system gave, mapped as a filterbank's memory is and never touched:
    // held from a value's measure to the rebuild that builds its filterbank there.
    class Room
    {
    public:
        Room() = default;
        ~Room() { release(); }
        Room(Room&& other) noexcept;
        Room& operator=(Room&& other) noexcept;
        Room(const Room&) = delete;
        Room& operator=(const Room&) = delete;
        // False, holding nothing, when the system does not give `bytes`.
        bool take(std::size_t bytes);
        void release() noexcept;

    private:
        void* block = nullptr;
        std::size_t size = 0;
    };
    // The room a stream's filterbank on some values takes, measured from its plan; the
    // next rebuild builds the filterbank in it while the model holds those values.
    struct Measured
    {
        Room room;
        std::size_t streamBytes = 0;
    };
    // Measures a stream's filterbank on `values` from its plan, without building it
    // (its kernels may take seconds to sample: the rebuild does it), and takes the
    // room it needs; why not, when the system has no memory for it (`planned` bytes,
    // where its plan does not say) and for a copy of it for each other stream (a
    // refusal of the library is left to the rebuild to say). Touches no model: it runs
    // without the data lock, so that lists go on while a value is measured.
    static std::string measure(const AnalysisValues& values, std::size_t planned, Measured* into);
    // The room measured last, given up (data lock held) to be freed without the lock
    // before another is measured: the two would need room at once.
    Room giveUpMeasured();
    // Takes `next`, measured by `measured`, when the model still holds `from` (the
    // values `next` was measured against); false, and nothing changed, when a list
    // changed them meanwhile (data lock held).
    bool takeValues(const AnalysisValues& from, const AnalysisValues& next, Measured&& measured);
    // Whether the system gives the memory that the filterbanks of the streams of
    // `values` take, beside those built: measured, and let go at once.
    static bool templateFits(const AnalysisValues& values);
    // What the system would give now, up to `most` bytes: mapped as the
    // filterbanks' memory is, never touched, and given back at once.
    static std::size_t memoryGiven(std::size_t most);
    // Whether a list of `streams` elements keeps within historyBound(); else
    // it is refused on the console. Reads the figures kept, allocates nothing.
    bool admitStreams(long streams);

    // Rebuilds the filterbanks for count input streams from the model's
    // values; answers the number of bands. Those there were stay until the new
    // ones are built, where both together keep within historyBound(); past it
    // they go first, and a rebuild the system has no memory for builds them
    // again, afresh (or leaves no filterbank, where it cannot). Of the values
    // built, no second set is built beside those there are where no frame went
    // through them since, nor where the system has no memory for it: they are
    // copied for the streams they lack and start afresh.
    int initFilterBank(int count);
    // Tests only, null in the box: where set, runs where a rebuild has let the
    // filterbanks there were go, before it builds the new ones.
    static void (*lettingGo)(MorvaneSt* box);
    // Every stream as a new box starts it: the next list runs as the first
    // list of a new box of the same values and length runs.
    void resetFilterBanks();

    // Whether a frame has gone through the filterbanks since the box was made.
    bool hasRun() const { return ran; }
    // Whether a list of this many elements rebuilds though the box has as many streams:
    // their rebuild found no memory for the values taken, and the filterbanks kept
    // (built with other values) run meanwhile.
    bool rebuildOwed(long streams) const { return streams == owedStreams; }
    // Whether a rebuild is owed for some length of list.
    bool anyRebuildOwed() const { return owedStreams > 0; }
    int getInputSize() const { return inputSize; }
    void setInputSize(int size) { inputSize = size; }
    int getMode() const { return mode; }
    void setMode(int m) { mode = m; }
    wavelet::Filterbank::Optimisation getOptimisation() const { return optimisation; }
    void setOptimisation(wavelet::Filterbank::Optimisation o) { optimisation = o; }
    bool isFilterActive() const { return filterActive; }
    void setFilterActive(bool active) { filterActive = active; }

    // Whether the analysis values count more than MaxBands bands (the count
    // in *bands); false where they make no sense to count.
    static bool tooManyBands(const AnalysisValues& values, double* bands);

    // Analysis values taken by the next rebuild.
    float bandsPerOctave = 4.0f;
    float frequencyMin = 0.1f;
    float frequencyMax = 50.0f;
    float omega0 = 5.0f;
    float delay = 1.5f;

    std::vector<float>& getWeights() { return weights; }
    const std::vector<wavelet::Filterbank>& getFilterBanks() const { return filterbanks; }
    std::vector<wavelet::Filterbank>& getFilterBanks() { return filterbanks; }
    OvuTrackReference& filterTrack() { return filter; }
    OvuTrackReference& weightsTrack() { return weightsRef; }

    // Empties the envelope to its one starting point. The weights stay as
    // they are: the reset is no edit of the envelope.
    void resetEnvelope();
    // Whether the envelope is its one starting point and every weight 1: what a new
    // number of bands leaves (data lock held).
    bool envelopeAtStart() const;
    // Whether the envelope's changes now told are those of its reset.
    bool resettingEnvelope() const { return envelopeResetting; }
    // Replaces the envelope by these points of five values each; false (and
    // nothing changed) when they do not fit the track.
    bool replaceEnvelope(const std::vector<double>& times, const std::vector<float>& values);

    // The weights follow the edits of the envelope on the band axis: an edit made before
    // the data is sampled on the bands the filterbanks give, so that the first list is
    // weighted, and a new axis (the first data, a new frame rate) samples the envelope
    // again, until a reset of the envelope.
    void envelopeEdited() { envelopeFollowed.store(true, std::memory_order_relaxed); }
    bool envelopeFollows() const { return envelopeFollowed.load(std::memory_order_relaxed); }
    // The end of the band axis: the spectrum's, or before it holds a band, the one the
    // filterbanks would give it (`ofData` false); false without a band (data lock held).
    bool envelopeAxis(double* end, bool* ofData = nullptr) const;
    // Whether the axis moved away from the one the weights were last sampled on while they
    // follow the envelope: true once, until the envelope step ran (data lock held; reads
    // the figures kept, allocates nothing).
    bool envelopeAxisMoved();
    // The envelope step ran on this axis (data lock held).
    void envelopeSampledOn(double end, bool ofData);

private:
    // Builds the filterbanks of `values` for their streams on one template; false,
    // with why in *failure (the figures alone in *figures where the system had no
    // memory for them).
    bool rebuild(const AnalysisValues& values, std::string* failure, std::string* figures);
    // Builds `values`' filterbanks for `streams` streams into `into`, one template
    // and copies of it; throws what the library or the system refuses.
    static void buildBanks(const AnalysisValues& values, std::size_t streams,
                           std::vector<wavelet::Filterbank>& into);
    // After a failed rebuild, the filterbanks there were for `wanted` streams where the
    // bound and the memory allow, else for the streams they had: those kept (fewer of
    // them, or copies of one for the streams they lack; a refusal of the library goes
    // after *failure), or those let go built again from `was` (else none; where
    // `sameAsFailed`, the rebuild was refused the memory for the same filterbanks).
    // Answers why they are not for every stream (their figures), empty where they are.
    std::string keepFor(std::size_t wanted, std::string* failure);
    // The filterbanks there are for `wanted` streams, where they hold the values asked:
    // copies (which start afresh) for the streams they lack, and all of them started
    // afresh as `reset` starts them where they ran. False, the streams as they were,
    // where the system has no memory for the copies (why in *kept) or the library
    // refuses them (its words after *failure, where given).
    bool startAfresh(std::size_t wanted, std::string* kept, std::string* failure);
    std::string buildAgain(const AnalysisValues& was, std::size_t wanted, bool sameAsFailed);
    void resetWeightsTrack();
    // A filterbank on these values; throws what the library refuses. Built in place:
    // a copy would hold a second stream's history.
    static void makeTemplate(std::optional<wavelet::Filterbank>& into, const AnalysisValues& values);
    // Whether the system gives the room for a copy of a filterbank of `perStream`
    // bytes for each of `streams` streams but one.
    static bool othersFit(std::size_t perStream, int streams);
    // "<N> stream(s) would hold <MB> of filterbank history[, <MB> each,] with <values>";
    // the MB with the decimals that set them apart from `most` bytes where they pass it.
    static std::string holdText(const AnalysisValues& values, std::size_t perStream,
                                double most = 0.0);

    int inputSize = 1;
    // The owning box, only as the source of its console lines.
    MorvaneSt* box;
    OvuTrackReference filter;
    OvuTrackReference weightsRef;
    int mode = 0;
    wavelet::Filterbank::Optimisation optimisation = wavelet::Filterbank::STANDARD;
    std::vector<float> weights;
    std::vector<wavelet::Filterbank> filterbanks;
    std::vector<float> frame;
    bool filterActive = true;
    // The box runs from its first frame on: before it, the first list builds the filterbanks
    // with the analysis values as they then stand, whatever order they came in; after it a
    // value waits for the next rebuild (a new list length, mode or optimisation).
    bool ran = false;
    // Whether a frame went through the filterbanks since they were built or started
    // afresh: before it they are what a rebuild of their values would build.
    bool ranSinceBuilt = false;
    // Only while resetEnvelope runs: the envelope's changes told then are its reset's, which
    // give no weights (an edit is the only source of weights).
    bool envelopeResetting = false;
    // Written by edits of the envelope on the thread that makes them.
    std::atomic<bool> envelopeFollowed{false};
    bool envelopeStepAsked = false;
    double envelopeSampledEnd = std::numeric_limits<double>::quiet_NaN();
    // Bytes of one stream's histories: of the filterbanks built, and with the
    // analysis values that the next rebuild takes.
    std::size_t builtStreamBytes = 0;
    std::size_t pendingStreamBytes = 0;
    // The streams of the last rebuild where the system had no memory for the values taken
    // and the filterbanks kept hold others; 0 where none is owed.
    int owedStreams = 0;
    // The values the filterbanks built were built with (at their frame rate), and
    // their streams: what a rebuild that let them go builds again.
    AnalysisValues built;
    Room measured;
    static double historyBoundBytes;
};
