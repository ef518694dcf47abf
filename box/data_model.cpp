#include "box/data_model.h"

#include "box/box_limits.h"
#include "wavelet/wavelets/morlet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include <sys/mman.h>

namespace
{
const char* const VectorGui = "interface wave, autobounds 1";
const char* const HistoryGui = "interface sonogram, autobounds 1";
const char* const FilterGui =
    "interface spline, bounds 0. 1., shape enveloperect, mode cubiclocked, pointdiam 7";
const char* const WeightsGui = "interface wave, bounds 0. 1., visible 0, shape step";
const float EnvelopeStart[5] = {1.0f, 0.1f, 1.0f, 0.1f, 1.0f};
constexpr int EnvelopeValues = 5;
} // namespace

SpectrumData::SpectrumData(SpectrumDataListener* dataListener)
    : vector(&container, 0, "vector"), history(&container, 0, "history"), listener(dataListener)
{
    container.muteListeners(true);
    systhread_mutex_new(&mutex, 0);
    container.insertTrack("vector", vectorTrackSize, false, false, static_cast<int>(vectorSize), 1,
                          nullptr, false);
    container.insertTrack("history", historySize, false, false, static_cast<int>(vectorSize), 1,
                          nullptr, false);
    vector.refer(&container, 0, "vector");
    history.refer(&container, 0, "history");
    initTrack(vector, frameRate, offset, VectorGui);
    initTrack(history, frameRate, offset, HistoryGui);
    SpectrumData::setVectorSize(1);
}

SpectrumData::~SpectrumData()
{
    if (mutex != nullptr)
        systhread_mutex_free(mutex);
}

void SpectrumData::initTrack(OvuTrackReference& track, double rate, double trackOffset,
                             const char* gui)
{
    if (track.getTrack() == nullptr)
        return;
    track.setSampleRate(rate, true);
    track.setSampleOffset(trackOffset, true);
    track.setTrackInfo("gui", gui, true);
}

bool SpectrumData::reallocDataTracks(unsigned vectorTrackSizeIn, unsigned historySizeIn,
                                     unsigned vectorSizeIn, double rate, double offsetIn)
{
    if (!vector.setMaxSizeAndMxDimensions(static_cast<int>(vectorSizeIn), 1, 1, true))
        return false;
    if (!history.setMaxSizeAndMxDimensions(static_cast<int>(historySizeIn), 1,
                                           static_cast<int>(vectorSizeIn), true))
        return false;
    vectorTrackSize = static_cast<int>(vectorTrackSizeIn);
    historySize = static_cast<int>(historySizeIn);
    vectorSize = vectorSizeIn;
    frameRate = rate;
    offset = offsetIn;
    for (OvuTrackReference* t : {&vector, &history})
    {
        t->setSampleRate(rate, true);
        t->setSampleOffset(offsetIn, true);
    }
    return true;
}

bool SpectrumData::reallocHistoryTrack(unsigned historySizeIn, unsigned vectorSizeIn, double rate,
                                       double offsetIn)
{
    if (!history.setMaxSizeAndMxDimensions(static_cast<int>(historySizeIn), 1,
                                           static_cast<int>(vectorSizeIn), true))
        return false;
    historySize = static_cast<int>(historySizeIn);
    vectorSize = vectorSizeIn;
    frameRate = rate;
    offset = offsetIn;
    history.setSampleRate(rate, true);
    history.setSampleOffset(offsetIn, true);
    return true;
}

void SpectrumData::setVectorSize(unsigned size)
{
    if (size == vectorSize)
        return;
    changeVectorSize(size);
}

void SpectrumData::changeVectorSize(unsigned size)
{
    vectorSize = size;
    listener->clearInputVector();
    if (vector.getTrack() != nullptr && history.getTrack() != nullptr)
    {
        vector.clear(false, true);
        history.clear(false, true);
    }
    listener->reallocInputVector(size);
    reallocDataTracks(static_cast<unsigned>(vectorTrackSize), static_cast<unsigned>(historySize),
                      size, frameRate, offset);
}

void SpectrumData::setFrameRate(double framesPerSecond)
{
    if (framesPerSecond == frameRate)
        return;
    frameRate = framesPerSecond;
    vector.setSampleRate(framesPerSecond, true);
    history.setSampleRate(framesPerSecond, true);
}

void SpectrumData::clear()
{
    vector.clear(false, true);
    history.clear(false, true);
}

void SpectrumData::storeFrame(const float* values, int count)
{
    // Each track's listeners hear of a frame once: the vector is rewritten in
    // place, the history drops its oldest spectrum when full as it takes the
    // newest.
    const unsigned n = count > 0 ? static_cast<unsigned>(count) : 0u;
    vector.rewriteSampledFrames(values, 1, n);
    history.pushSampledFrame(values, n, historySize);
}

void SpectrumData::inputFrame(float* values, int count)
{
    storeFrame(values, count);
    sendData(values, count, VectorOutlet);
}

void SpectrumData::setHistoryTrackMaxSize(int size)
{
    if (size == historySize)
        return;
    reallocHistoryTrack(static_cast<unsigned>(size), vectorSize, frameRate, offset);
}

void SpectrumData::copyHistoryElementToVector(int index)
{
    const float* values = history.getMxData(index);
    if (values == nullptr)
        return;
    vector.rewriteSampledFrames(values, 1, static_cast<unsigned>(history.getMxCols()));
}

void SpectrumData::setCurrentVectorFromHistory(double time)
{
    const int index = history.getCurrentIndex(time, -1);
    if (index >= 0 && index < history.getSize())
        copyHistoryElementToVector(index);
}

void SpectrumData::resetCurrentVector()
{
    if (history.getSize() > 0)
        copyHistoryElementToVector(0);
}

double SpectrumData::getVectorTrackEndTime() const
{
    return vector.getTrack() != nullptr ? vector.getEndTime() : 0.0;
}

void SpectrumData::sendData(float* values, int count, DataOutletIds id)
{
    listener->sendData(values, count, id);
}

void SpectrumData::setOutputData(float* values, int count, DataOutletIds id)
{
    listener->setOutputData(values, count, id);
}

void SpectrumData::clearDataTracks()
{
    if (vector.getTrack() == nullptr || history.getTrack() == nullptr)
        return;
    vector.clear(false, true);
    history.clear(false, true);
}

void SpectrumData::postVectorValues(const float* values, int count) const
{
    char text[4096];
    std::size_t used = 0;
    text[0] = '\0';
    for (int i = 0; i < count; ++i)
    {
        char item[64];
        const int n = std::snprintf(item, sizeof item, "%f ", static_cast<double>(values[i]));
        if (n < 0 || used + static_cast<std::size_t>(n) >= sizeof text)
            break;
        std::memcpy(text + used, item, static_cast<std::size_t>(n) + 1);
        used += static_cast<std::size_t>(n);
    }
    object_post(nullptr, "size %d data : %s ////////////", count, text);
}

void SpectrumData::postVectorTrackValues() const
{
    const int size = vector.getSize();
    std::vector<float> values(static_cast<std::size_t>(size > 0 ? size : 0));
    for (int i = 0; i < size; ++i)
    {
        const float* v = vector.getMxData(i);
        values[static_cast<std::size_t>(i)] = v != nullptr ? v[0] : 0.0f;
    }
    postVectorValues(values.data(), size);
}

void SpectrumData::lock()
{
    systhread_mutex_lock(mutex);
}

void SpectrumData::unlock()
{
    systhread_mutex_unlock(mutex);
}

WaveletDataContainer::WaveletDataContainer(MorvaneSt* owner, SpectrumDataListener* dataListener)
    : SpectrumData(dataListener), box(owner), filter(&container, 0, "filter"),
      weightsRef(&container, 0, "weigths")
{
    frameRate = 200.0;
    container.insertTrack("filter", vectorTrackSize, true, false, EnvelopeValues, 1, nullptr,
                          false);
    container.insertTrack("weigths", vectorTrackSize, false, false, static_cast<int>(vectorSize),
                          1, nullptr, false);
    filter.refer(&container, 0, "filter");
    weightsRef.refer(&container, 0, "weigths");
    initTrack(filter, frameRate, offset, FilterGui);
    initTrack(weightsRef, frameRate, offset, WeightsGui);
    WaveletDataContainer::setVectorSize(static_cast<unsigned>(initFilterBank(1)));
}

bool WaveletDataContainer::reallocDataTracks(unsigned vectorTrackSizeIn, unsigned historySizeIn,
                                             unsigned vectorSizeIn, double rate, double offsetIn)
{
    if (!SpectrumData::reallocDataTracks(vectorTrackSizeIn, historySizeIn, vectorSizeIn, rate,
                                         offsetIn))
        return false;
    const int capacity = static_cast<int>(vectorSizeIn);
    if (!filter.setMaxSizeAndMxDimensions(capacity, EnvelopeValues, 1, true))
        return false;
    if (!weightsRef.setMaxSizeAndMxDimensions(capacity, 1, 1, true))
        return false;
    for (OvuTrackReference* t : {&filter, &weightsRef})
    {
        t->setSampleRate(rate, true);
        t->setSampleOffset(offsetIn, true);
    }
    resetEnvelope();
    resetWeightsTrack();
    return true;
}

void WaveletDataContainer::setVectorSize(unsigned size)
{
    if (size == vectorSize)
        return;
    weights.assign(size, 1.0f);
    changeVectorSize(size);
}

void WaveletDataContainer::setFrameRate(double framesPerSecond)
{
    if (framesPerSecond == frameRate)
        return;
    SpectrumData::setFrameRate(framesPerSecond);
    filter.setSampleRate(framesPerSecond, true);
    weightsRef.setSampleRate(framesPerSecond, true);
}

void WaveletDataContainer::resetEnvelope()
{
    // The weights stay as the last edit gave them, and no longer follow the axis.
    envelopeFollowed.store(false, std::memory_order_relaxed);
    envelopeResetting = true;
    filter.clear(false, true);
    filter.insert(0.0, EnvelopeStart, EnvelopeValues, nullptr);
    envelopeResetting = false;
}

bool WaveletDataContainer::envelopeAtStart() const
{
    if (std::any_of(weights.begin(), weights.end(), [](float w) { return w != 1.0f; }))
        return false;
    if (filter.getTrack() == nullptr)
        return true;
    if (filter.getSize() != 1 || filter.getTime(0) != 0.0)
        return false;
    const float* point = filter.getMxData(0);
    return point != nullptr && std::equal(EnvelopeStart, EnvelopeStart + EnvelopeValues, point);
}

void WaveletDataContainer::resetWeightsTrack()
{
    weightsRef.clear(false, true);
    weightsRef.setSize(static_cast<int>(vectorSize / 2), true);
    weightsRef.zeroMxData();
}

void WaveletDataContainer::clear()
{
    SpectrumData::clear();
    resetEnvelope();
    resetWeightsTrack();
}

bool WaveletDataContainer::replaceEnvelope(const std::vector<double>& times,
                                           const std::vector<float>& values)
{
    if (filter.getTrack() == nullptr || times.size() > static_cast<std::size_t>(filter.getMaxSize()) ||
        values.size() != times.size() * EnvelopeValues)
        return false;
    filter.clear(false, true);
    for (std::size_t i = 0; i < times.size(); ++i)
        filter.insert(times[i], values.data() + i * EnvelopeValues, EnvelopeValues, nullptr);
    return true;
}

bool WaveletDataContainer::envelopeAxis(double* end, bool* ofData) const
{
    // The bands as they stand once a change being told is complete: its listeners hear of
    // it before the track's size takes it in. Before any, those the filterbanks give.
    const VostTrackSt* t = vector.getTrack();
    if (t == nullptr)
        return false;
    const int held = std::max(t->size, t->writtenSize);
    const long bands = held > 0 ? held : static_cast<long>(vectorSize);
    if (bands < 1)
        return false;
    *end = static_cast<double>(bands - 1) * t->samplePeriod + t->sampleOffset;
    if (ofData != nullptr)
        *ofData = held > 0;
    return true;
}

bool WaveletDataContainer::envelopeAxisMoved()
{
    double end = 0.0;
    if (!envelopeFollowed.load(std::memory_order_relaxed) || envelopeStepAsked ||
        !envelopeAxis(&end) || end == envelopeSampledEnd)
        return false;
    envelopeStepAsked = true;
    return true;
}

void WaveletDataContainer::envelopeSampledOn(double end, bool ofData)
{
    // Sampled before the data, the envelope is sampled again once the data
    // gives the axis its view.
    envelopeSampledEnd = ofData ? end : std::numeric_limits<double>::quiet_NaN();
    envelopeStepAsked = false;
}

double WaveletDataContainer::historyBoundBytes = WaveletDataContainer::MaxHistoryBytes;

bool AnalysisValues::sameFilterbank(const AnalysisValues& o) const
{
    return rate == o.rate && bandsPerOctave == o.bandsPerOctave &&
           frequencyMin == o.frequencyMin && frequencyMax == o.frequencyMax &&
           omega0 == o.omega0 && delay == o.delay && optimisation == o.optimisation;
}

AnalysisValues WaveletDataContainer::analysisValues() const
{
    AnalysisValues v;
    v.rate = frameRate;
    v.bandsPerOctave = bandsPerOctave;
    v.frequencyMin = frequencyMin;
    v.frequencyMax = frequencyMax;
    v.omega0 = omega0;
    v.delay = delay;
    v.optimisation = optimisation;
    v.streams = std::max(1, inputSize);
    v.builtStreamBytes = builtStreamBytes;
    return v;
}

bool WaveletDataContainer::tooManyBands(const AnalysisValues& v, double* bands)
{
    if (!(v.frequencyMin > 0.0f && v.frequencyMax > v.frequencyMin && v.bandsPerOctave >= 1.0f))
        return false;
    *bands = std::floor(static_cast<double>(v.bandsPerOctave) *
                        std::log2(static_cast<double>(v.frequencyMax) /
                                  static_cast<double>(v.frequencyMin))) +
             1.0;
    return !(*bands <= static_cast<double>(MaxBands));
}

void WaveletDataContainer::makeTemplate(std::optional<wavelet::Filterbank>& into,
                                        const AnalysisValues& v)
{
    // Each attribute set builds again: from no band (both frequencies at the
    // top) to the whole, so that no step asks for more than the analysis does.
    into.emplace(static_cast<float>(v.rate), v.frequencyMax, v.frequencyMax, v.bandsPerOctave);
    wavelet::Filterbank& prototype = *into;
    prototype.setAttribute<wavelet::Filterbank::Optimisation>("optimisation", v.optimisation);
    prototype.setAttribute<float>("omega0", v.omega0);
    prototype.setAttribute<float>("delay", v.delay);
    prototype.setAttribute<float>("frequency_min", v.frequencyMin);
}

std::string WaveletDataContainer::holdText(const AnalysisValues& v, std::size_t perStream,
                                           double most)
{
    // What each stream would hold and the values it grows with, so that the user sees
    // which to lower, or that fewer streams would do.
    const long streams = v.streams;
    // A figure with the decimals it takes to show it, so that a small stream reads as
    // what it holds, not as nothing.
    auto shown = [](double megabytes, int decimals)
    {
        while (decimals < 6 && megabytes > 0.0 &&
               std::round(megabytes * std::pow(10.0, decimals)) == 0.0)
            ++decimals;
        return megabytes > 0.0 ? decimals : 0;
    };
    char each[40] = "";
    const double eachMegabytes = static_cast<double>(perStream) / 1e6;
    if (streams != 1)
        std::snprintf(each, sizeof each, ", %.*f MB each,", shown(eachMegabytes, 1), eachMegabytes);
    static const char* const levels[] = {"none", "standard", "aggressive"};
    const int level = static_cast<int>(v.optimisation);
    const std::string values =
        "framerate " + box_number(v.rate) + ", bandsperoctave " + box_number(v.bandsPerOctave, 7) +
        ", minfreq " + box_number(v.frequencyMin, 7) + ", maxfreq " +
        box_number(v.frequencyMax, 7) + ", omega0 " + box_number(v.omega0, 7) + ", delay " +
        box_number(v.delay, 7) + ", optimisation " +
        (level >= 0 && level <= 2 ? levels[level] : "standard");
    // Past a bound, with the decimals it takes to read as more than it.
    const double total = static_cast<double>(perStream) * static_cast<double>(streams) / 1e6;
    int decimals = shown(total, 0);
    while (most > 0.0 && decimals < 6 &&
           std::round(total * std::pow(10.0, decimals)) <= most / 1e6 * std::pow(10.0, decimals))
        ++decimals;
    char text[512];
    std::snprintf(text, sizeof text, "%ld stream%s would hold %.*f MB of filterbank history%s with %s",
                  streams, streams == 1 ? "" : "s", decimals, total, each, values.c_str());
    return text;
}

std::string WaveletDataContainer::boundFault(const AnalysisValues& v, std::size_t perStream)
{
    if (static_cast<double>(perStream) * static_cast<double>(v.streams) <= historyBoundBytes)
        return {};
    return holdText(v, perStream, historyBoundBytes) + " (at most " +
           box_number(historyBoundBytes / 1e6) + " MB)";
}

std::string WaveletDataContainer::memoryFault(const AnalysisValues& v, std::size_t perStream)
{
    return holdText(v, perStream) + ", more than the system can give";
}

std::uint64_t WaveletDataContainer::plannedFillSteps(const AnalysisValues& v)
{
    std::uint64_t steps = 0;
    try
    {
        wavelet::Filterbank::plannedStreamBytes(morvane_plan_prototype(v.rate, v.omega0, v.delay),
                                                v.frequencyMin, v.frequencyMax, v.bandsPerOctave,
                                                v.optimisation, nullptr, nullptr, &steps);
    }
    catch (const std::exception&)
    {
        // Refused by the library, or no memory to plan: the rebuild says which.
        return 0;
    }
    return steps;
}

std::string WaveletDataContainer::fillFault(const AnalysisValues& v, std::uint64_t steps)
{
    const auto streams = static_cast<std::uint64_t>(std::max(1, v.streams));
    // Past the bound in all whatever the streams: at most 4096 of at most 2^64 / 4096.
    if (steps <= MaxFillSteps / streams)
        return {};
    const std::string most = " (at most " + std::to_string(MaxFillSteps) + ")";
    if (streams == 1)
        return "its first sample would run " + std::to_string(steps) +
               " steps of its low-pass filters" + most;
    return "the first samples of its " + std::to_string(streams) + " streams would run " +
           box_number(static_cast<double>(steps) * static_cast<double>(streams)) +
           " steps of their low-pass filters, " + std::to_string(steps) + " each" + most;
}

namespace
{
// What a stream's filterbank on these values holds of its own and shares with
// its copies, from its plan; false where the library refuses them.
bool planned_bytes(const AnalysisValues& v, std::size_t* stream, std::size_t* shared)
{
    try
    {
        *stream = wavelet::Filterbank::plannedStreamBytes(
            morvane_plan_prototype(v.rate, v.omega0, v.delay), v.frequencyMin, v.frequencyMax,
            v.bandsPerOctave, v.optimisation, shared);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        throw;
    }
    catch (const std::exception&)
    {
        return false;
    }
}
} // namespace

WaveletDataContainer::Room::Room(Room&& other) noexcept : block(other.block), size(other.size)
{
    other.block = nullptr;
    other.size = 0;
}

WaveletDataContainer::Room& WaveletDataContainer::Room::operator=(Room&& other) noexcept
{
    if (this != &other)
    {
        release();
        block = other.block;
        size = other.size;
        other.block = nullptr;
        other.size = 0;
    }
    return *this;
}

bool WaveletDataContainer::Room::take(std::size_t bytes)
{
    release();
    if (bytes == 0)
        return true;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    block = mapped;
    size = bytes;
    return true;
}

void WaveletDataContainer::Room::release() noexcept
{
    if (block != nullptr)
        munmap(block, size);
    block = nullptr;
    size = 0;
}

std::string WaveletDataContainer::measure(const AnalysisValues& v, std::size_t planned,
                                          Measured* into)
{
    into->room.release();
    // Values the library refuses make the rebuild keep copies of the filterbanks built.
    into->streamBytes = v.builtStreamBytes;
    double bands = 0.0;
    if (tooManyBands(v, &bands))
        return {};
    std::size_t stream = planned;
    try
    {
        std::size_t shared = 0;
        if (!planned_bytes(v, &stream, &shared))
            return {};
        // The stream's memory takes up to a large page more, to align its block.
        if (!into->room.take(stream + shared + wavelet::detail::StreamMemory::LARGE_PAGE) ||
            !othersFit(stream, v.streams))
            throw std::bad_alloc();
        into->streamBytes = stream;
    }
    catch (const std::bad_alloc&)
    {
        into->room.release();
        into->streamBytes = v.builtStreamBytes;
        return memoryFault(v, stream);
    }
    return {};
}

WaveletDataContainer::Room WaveletDataContainer::giveUpMeasured()
{
    return std::move(measured);
}

bool WaveletDataContainer::takeValues(const AnalysisValues& from, const AnalysisValues& next,
                                      Measured&& m)
{
    if (analysisValues() != from)
        return false;
    bandsPerOctave = next.bandsPerOctave;
    frequencyMin = next.frequencyMin;
    frequencyMax = next.frequencyMax;
    omega0 = next.omega0;
    delay = next.delay;
    optimisation = next.optimisation;
    setFrameRate(next.rate);
    measured = std::move(m.room);
    pendingStreamBytes = m.streamBytes;
    return true;
}

std::size_t WaveletDataContainer::memoryGiven(std::size_t most)
{
    // In blocks, halved where the system refuses one, down to a megabyte.
    constexpr int MostBlocks = 64;
    void* blocks[MostBlocks];
    std::size_t sizes[MostBlocks];
    int count = 0;
    std::size_t given = 0;
    for (std::size_t size = most; given < most && count < MostBlocks;)
    {
        const std::size_t ask = std::min(size, most - given);
        void* block = mmap(nullptr, ask, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
        {
            if (ask <= (std::size_t{1} << 20))
                break;
            size = ask / 2;
            continue;
        }
        blocks[count] = block;
        sizes[count++] = ask;
        given += ask;
    }
    for (int i = 0; i < count; ++i)
        munmap(blocks[i], sizes[i]);
    return given;
}

bool WaveletDataContainer::othersFit(std::size_t perStream, int streams)
{
    // A rebuild for the streams there are holds the template and a copy of it for each
    // other stream, besides the filterbanks built.
    const auto others = static_cast<std::size_t>(std::max(1, streams) - 1);
    return others == 0 || memoryGiven(others * perStream) >= others * perStream;
}

bool WaveletDataContainer::templateFits(const AnalysisValues& v)
{
    Measured trial;
    return measure(v, 0, &trial).empty();
}

bool WaveletDataContainer::admitsFrameRate(double rate)
{
    return morvane_admit_analysis(box, *this, "framerate", rate, box_given_number(rate));
}

bool WaveletDataContainer::admitStreams(long streams)
{
    // Measured by what the rebuild this list brings would hold: the filterbanks
    // built before are gone once it is done.
    AnalysisValues v = analysisValues();
    v.streams = static_cast<int>(streams);
    std::string fault = boundFault(v, pendingStreamBytes);
    if (fault.empty())
        fault = fillFault(v, plannedFillSteps(v));
    if (fault.empty())
        return true;
    char what[64];
    std::snprintf(what, sizeof what, "list of %ld elements refused: ", streams);
    box_error(box, what + fault);
    return false;
}

void (*WaveletDataContainer::lettingGo)(MorvaneSt* box) = nullptr;

void WaveletDataContainer::buildBanks(const AnalysisValues& v, std::size_t streams,
                                      std::vector<wavelet::Filterbank>& into)
{
    // Every value goes to one template; the filterbanks are copies of it, so none is
    // left half set. The template is the first of them: the build holds no stream
    // beyond those it makes.
    std::optional<wavelet::Filterbank> first;
    makeTemplate(first, v);
    into.reserve(streams);
    into.push_back(std::move(*first));
    first.reset();
    while (into.size() < streams)
        into.push_back(into.front());
}

bool WaveletDataContainer::rebuild(const AnalysisValues& v, std::string* failure,
                                   std::string* figures)
{
    // Counted before anything is built: the library would allocate first.
    double bands = 0.0;
    if (tooManyBands(v, &bands))
    {
        char text[96];
        std::snprintf(text, sizeof text, "analysis of %.0f bands refused (at most %d)", bands,
                      MaxBands);
        *failure = text;
        return false;
    }
    std::vector<wavelet::Filterbank> next;
    try
    {
        // Built in the room a value measured held, given back first.
        measured.release();
        buildBanks(v, static_cast<std::size_t>(v.streams), next);
        filterbanks.swap(next);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // A template the system had no room for is only part built: what the values
        // hold a stream is the figure they were measured by, or where none was (a box
        // made without the memory for its first filterbank), the one their plan gives,
        // which later lists are measured by as well.
        std::size_t perStream = !next.empty() ? next.front().streamBytes() : pendingStreamBytes;
        if (next.empty() && pendingStreamBytes == 0)
        {
            std::size_t shared = 0;
            try
            {
                if (!planned_bytes(v, &perStream, &shared))
                    perStream = 0;
            }
            catch (const std::bad_alloc&)
            {
                perStream = 0;
            }
            pendingStreamBytes = perStream;
        }
        *figures = memoryFault(v, perStream);
        *failure = "filterbanks not rebuilt: " + *figures;
        return false;
    }
    catch (const std::exception& e)
    {
        *failure = e.what();
        return false;
    }
}

std::string WaveletDataContainer::keepFor(std::size_t wanted, std::string* failure)
{
    // A copy of one of them for each stream they lack, where the bound and the memory
    // allow (the list was measured by the new ones); else they stay as they were, and
    // the caller keeps their streams: a stream without a filterbank would be averaged
    // in as a silent one.
    const std::size_t had = filterbanks.size();
    const std::size_t perStream = filterbanks.front().streamBytes();
    AnalysisValues asked = built;
    asked.streams = static_cast<int>(wanted);
    if (wanted > had &&
        static_cast<double>(perStream) * static_cast<double>(wanted) > historyBoundBytes)
        return boundFault(asked, perStream);
    std::string kept;
    try
    {
        if (had > wanted)
            filterbanks.erase(filterbanks.begin() + static_cast<std::ptrdiff_t>(wanted),
                              filterbanks.end());
        filterbanks.reserve(wanted);
        while (filterbanks.size() < wanted)
            filterbanks.push_back(filterbanks.front());
    }
    catch (const std::bad_alloc&)
    {
        kept = memoryFault(asked, perStream);
    }
    catch (const std::exception& e)
    {
        *failure += std::string("; ") + e.what();
    }
    if (filterbanks.size() > had && filterbanks.size() < wanted)
        filterbanks.erase(filterbanks.begin() + static_cast<std::ptrdiff_t>(had), filterbanks.end());
    return kept;
}

bool WaveletDataContainer::startAfresh(std::size_t wanted, std::string* kept, std::string* failure)
{
    std::string refused;
    *kept = keepFor(wanted, &refused);
    if (failure != nullptr)
        *failure += refused;
    if (!kept->empty() || !refused.empty() || filterbanks.size() != wanted)
        return false;
    // As `reset` starts them: as on a new box of their values.
    if (ranSinceBuilt)
        resetFilterBanks();
    // The room a value held for a rebuild: none is built.
    measured.release();
    return true;
}

std::string WaveletDataContainer::buildAgain(const AnalysisValues& was, std::size_t wanted,
                                             bool sameAsFailed)
{
    // With the values they were built with, for the streams asked where the bound and
    // the memory allow; else for the streams they had, where those are fewer than asked
    // (more would not fit where these did not).
    auto build = [this, &was](std::size_t streams)
    {
        AnalysisValues asked = was;
        asked.streams = static_cast<int>(streams);
        std::vector<wavelet::Filterbank> again;
        try
        {
            buildBanks(asked, streams, again);
            filterbanks.swap(again);
            return std::string();
        }
        catch (const std::bad_alloc&)
        {
            return memoryFault(asked, was.builtStreamBytes);
        }
        catch (const std::exception& e)
        {
            return std::string(e.what());
        }
    };
    AnalysisValues asked = was;
    asked.streams = static_cast<int>(wanted);
    std::string kept = boundFault(asked, was.builtStreamBytes);
    // The same filterbanks for as many streams were refused that memory just now.
    if (kept.empty() && sameAsFailed)
        kept = memoryFault(asked, was.builtStreamBytes);
    if (kept.empty())
        kept = build(wanted);
    const auto had = static_cast<std::size_t>(was.streams);
    if (!kept.empty() && had < wanted)
        build(had);
    return kept;
}

int WaveletDataContainer::initFilterBank(int count)
{
    if (count < 1)
        count = 1;
    const auto wanted = static_cast<std::size_t>(count);
    const std::size_t had = filterbanks.size();
    const AnalysisValues was = built;
    AnalysisValues asked = analysisValues();
    asked.streams = count;
    // Filterbanks of the values asked that no frame went through since they were built
    // are those the rebuild would build: no second set of them beside them (a first list
    // or a mode change on a box that has not run). Where the system has no memory for
    // their copies, the rebuild is tried, and says so.
    const bool sameValues = had > 0 && was.sameFilterbank(asked);
    std::string failure;
    std::string figures;
    std::string kept;
    bool rebuilt = sameValues && !ranSinceBuilt && startAfresh(wanted, &kept, nullptr);
    kept.clear();
    // Those there were stay until the new ones are built, so that a rebuild the system
    // has no memory for leaves them running; but the histories of both together keep
    // within the bound: past it, those there were go first.
    const bool letGo = !rebuilt && had > 0 &&
                       static_cast<double>(builtStreamBytes) * static_cast<double>(had) +
                               static_cast<double>(pendingStreamBytes) * static_cast<double>(count) >
                           historyBoundBytes;
    if (letGo)
    {
        filterbanks.clear();
        if (lettingGo != nullptr)
            lettingGo(box);
    }
    if (!rebuilt)
        rebuilt = rebuild(asked, &failure, &figures);
    // Of the values built, the system had no memory for a second set beside them: those
    // there are, started afresh and copied for the streams they lack, are what it would
    // have built. A copy of one of them starts afresh, and so does each of them: no stream
    // goes on with the history of another, nor with its own from before the rebuild.
    if (!rebuilt && had > 0 && !letGo && sameValues && !figures.empty())
    {
        rebuilt = startAfresh(wanted, &kept, &failure);
        if (rebuilt)
        {
            failure.clear();
            figures.clear();
        }
    }
    else if (!rebuilt && had > 0)
        kept = letGo ? buildAgain(was, wanted, sameValues && !figures.empty())
                     : keepFor(wanted, &failure);
    // One text for the list: why it was not rebuilt and why the filterbanks there were are
    // not kept for every stream either, named with their own values, or once where both
    // figures are the same; then what the streams are left with, where that is not what
    // they had.
    if (!kept.empty())
        failure = kept == figures ? "filterbanks not rebuilt nor kept for every stream: " + figures
                                  : failure + "; filterbanks not kept for every stream: " + kept;
    if (filterbanks.empty())
    {
        builtStreamBytes = 0;
        built.streams = 0;
        built.builtStreamBytes = 0;
        if (!failure.empty())
        {
            failure += "; no stream has a filterbank: each list is refused until one is built";
            // Said once as the box is made: the rebuilds of its default mode and
            // optimisation, which follow at once, find the same.
            box_error(box, failure);
        }
        return static_cast<int>(vectorSize);
    }
    if (letGo && !rebuilt)
        failure += "; those there were, let go first to keep within the bound, start afresh";
    const wavelet::Filterbank& first = filterbanks.front();
    builtStreamBytes = first.streamBytes();
    // Values the library refused are dropped for those the filterbanks hold. Values the
    // system had no memory for stay the box's, and lists are measured by them: the
    // filterbanks kept run until a list of this length builds them.
    if (rebuilt || figures.empty())
    {
        bandsPerOctave = first.getAttribute<float>("bands_per_octave");
        frequencyMin = first.getAttribute<float>("frequency_min");
        frequencyMax = first.getAttribute<float>("frequency_max");
        omega0 = first.getAttribute<float>("omega0");
        delay = first.getAttribute<float>("delay");
        optimisation = first.getAttribute<wavelet::Filterbank::Optimisation>("optimisation");
        pendingStreamBytes = builtStreamBytes;
    }
    if (rebuilt)
        built = analysisValues();
    // Built, or built again with the values they had: none has run yet.
    if (rebuilt || letGo)
        ranSinceBuilt = false;
    built.streams = static_cast<int>(filterbanks.size());
    built.builtStreamBytes = builtStreamBytes;
    owedStreams = rebuilt || figures.empty() || built.sameFilterbank(analysisValues()) ? 0 : count;
    if (!failure.empty())
        object_error(box, "%s", failure.c_str());
    return static_cast<int>(first.size());
}

void WaveletDataContainer::resetFilterBanks()
{
    for (wavelet::Filterbank& f : filterbanks)
        f.restart();
}

void WaveletDataContainer::inputFrame(float* values, int count)
{
    const std::size_t bands = filterbanks.empty() ? 0 : filterbanks.front().size();
    frame.assign(bands, 0.0f);
    const int streams = std::min(count, static_cast<int>(filterbanks.size()));
    const double divisor = static_cast<double>(count);
    ran = ran || streams > 0;
    ranSinceBuilt = ranSinceBuilt || streams > 0;
    for (int i = 0; i < streams; ++i)
    {
        wavelet::Filterbank& f = filterbanks[static_cast<std::size_t>(i)];
        f.update(values[i]);
        const std::size_t n = std::min(bands, f.size());
        if (mode == 0)
        {
            for (std::size_t k = 0; k < n; ++k)
                frame[k] = static_cast<float>(static_cast<double>(frame[k]) + f.norms[k] / divisor);
        }
        else if (mode == 1)
        {
            for (std::size_t k = 0; k < n; ++k)
                frame[k] =
                    static_cast<float>(static_cast<double>(frame[k]) + f.outputs[k].real() / divisor);
        }
    }
    float* spectrum = frame.data();
    const int size = static_cast<int>(bands);
    storeFrame(spectrum, size);
    if (filterActive)
    {
        // Finite bands and weights (at most 1) sum far within a double's
        // range, though maybe past a float's: such a sum goes out as it is,
        // any other as a float, as the bands go.
        double sum = 0.0;
        const std::size_t n = std::min(bands, weights.size());
        for (std::size_t k = 0; k < n; ++k)
        {
            const float s = frame[k];
            const float w = weights[k];
            if (std::isfinite(s) && std::isfinite(w))
                sum += static_cast<double>(s) * static_cast<double>(w);
        }
        const auto rounded = static_cast<float>(sum);
        listener->sendFilteredValue(std::isfinite(rounded) ? static_cast<double>(rounded) : sum);
    }
    sendData(spectrum, size, VectorOutlet);
}
