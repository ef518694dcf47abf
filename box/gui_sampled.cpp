// Wave, multiwave and sonogram records: sampled tracks seen as runs of one
// value position per element (waves) or as frames of values (sonogram).

#include "box/gui_adapters_internal.h"
#include "box/gui_interfaces.h"

#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_hash.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

using namespace spectrum_gui;

// Sampled tracks are opened to the GUI in three forms: one column as a wave, all value positions
// as parallel waves, and elements as frames of a sonogram. The wave callbacks turn object and
// column into a SampleRun, a stepped view of the track's own memory, and pass it to helpers that
// clip the range, so edits land directly in the track and are then announced through changed. The
// sonogram callbacks read whole frames as one contiguous run, take the extremes from the painted
// snapshot where they can, and step through time-tagged frames by handle. curveName lies outside
// the unnamed namespace because the bpf records use it as well.
_dralGuiInterfaceWave spectrum_gui_interface_wave{};
_dralGuiInterfaceMultiwave spectrum_gui_interface_multiwave{};
_dral_guiInterfaceSono spectrum_gui_interface_sonogram{};

namespace
{
// Start of a read range: outside the track it starts at 0.
int clampFirst(int first, int size) { return first < 0 || first >= size ? 0 : first; }

// Last index of `count` samples from `first`, count <= 0 meaning to the end.
int lastOrEnd(int first, int count, int size)
{
    if (count <= 0)
        return size - 1;
    // Summed in a wider type, since first + count can exceed an int. From 10, a count of 5 ends at
    // 14, or at 11 in a track of 12 samples.
    return static_cast<int>(std::min<long long>(static_cast<long long>(first) + count - 1, size - 1));
}

// An empty range is reported inside out, with the minimum above the maximum, which sets it apart
// from a range of real values.
void emptyRange(double* secondMin, double* secondMax, double* min, double* max)
{
    *min = *secondMin = largestFloat();
    *max = *secondMax = -largestFloat();
}

void twoMinMax(const SampleRun& run, int first, int last, double* secondMin, double* secondMax,
               double* min, double* max)
{
    if (last < first)
    {
        emptyRange(secondMin, secondMax, min, max);
        return;
    }
    float lo = 0;
    float hi = 0;
    minMaxOf(run, first, last, lo, hi);
    *min = lo;
    *max = hi;
    // A second pass, since the runner-up values can only be told once the extremes themselves are
    // known.
    secondMinMaxOf(run, first, last, lo, hi, *secondMin, *secondMax);
}

// Writes happen only inside the track, whatever the caller's indexes.
void drawLine(const SampleRun& run, int from, int to, double fromValue, double toValue)
{
    // A reversed range draws nothing; a range of one sample takes fromValue.
    const long long count = static_cast<long long>(to) - from;
    if (count < 0)
        return;
    // The slope comes from the whole range before clipping, so a line that starts outside the
    // track enters it at the right height. From -2 to 2 with values 0 to 4 the step is 1, and
    // sample 0 gets 2. Equal ends skip the subtraction, which for two equal infinities would give
    // NaN.
    const double step =
        count != 0 && !(fromValue == toValue) ? (toValue - fromValue) / static_cast<double>(count)
                                              : 0.0;
    const long long i0 = std::max<long long>(0, -static_cast<long long>(from));
    // Both limits count from the line's start, not from the track's: i is a step along the line
    // and from + i the sample.
    const long long i1 = std::min<long long>(count, static_cast<long long>(run.size) - 1 - from);
    for (long long i = i0; i <= i1; ++i)
        run.at(static_cast<int>(from + i)) =
            static_cast<float>(fromValue + static_cast<double>(i) * step);
}

// Both ends are included. The sum is left to the callable, because the wave record adds in double
// and the multiwave record in float.
template <typename Add>
void addToRange(const SampleRun& run, int from, int to, Add add)
{
    const int a = std::max(from, 0);
    const int b = std::min(to, run.size - 1);
    for (int i = a; i <= b; ++i)
        run.at(i) = add(run.at(i));
}

// Sample k takes sample k - n for k = size - 1 down to from; nothing is read
// from outside the track.
void shiftRun(const SampleRun& run, int from, int n)
{
    if (from >= run.size)
        return;
    // Going down, a positive n reads each source before it is overwritten. Shifting 1 2 3 4 5 by 2
    // from 0 gives 1 2 1 2 3: the first two have no source and keep their values.
    for (int k = run.size - 1; k >= std::max(from, 0); --k)
    {
        const long long source = static_cast<long long>(k) - n;
        if (run.contains(source))
            run.at(k) = run.at(static_cast<int>(source));
    }
}

// Removes samples from .. to - 1, moving the rest down and zeroing the tail.
void deleteFromRun(const SampleRun& run, int from, int to)
{
    // The end is excluded here, unlike in drawLine and addToRange. Deleting 1 to 3 from 1 2 3 4 5
    // removes two samples and gives 1 4 5 0 0; the track keeps its size.
    const int a = std::max(from, 0);
    const int b = std::min(to, run.size);
    const int n = b - a;
    if (n <= 0)
        return;
    // Going up, since each source lies above its target and must be read before it is replaced.
    for (int k = a; k < run.size - n; ++k)
        run.at(k) = run.at(k + n);
    for (int k = run.size - n; k < run.size; ++k)
        run.at(k) = 0.0f;
}

void changed(void* object) { vostTrack_changed(trackOf(object)); }

// ---- wave

int waveGetSize(void* object, void*) { return trackOf(object)->size; }

// The pointer leads into the track's own data, not to a copy: the reader must step by the stride,
// and writes through it change the track. This is why the release callback has nothing to do.
void waveGetPtr(void* object, void*, int column, float** values, int* count, int* stride)
{
    const SampleRun run = sampleRun(trackOf(object), column);
    *values = run.base;
    *count = run.size;
    *stride = static_cast<int>(run.stride);
}

void releaseNothing(void*, void*) {}

// An empty track gives 0 for both; a count of 0 or less reads to the end.
void waveGetMinMax(void* object, void*, int column, int first, int count, double* min, double* max)
{
    const SampleRun run = sampleRun(trackOf(object), column);
    if (run.size == 0)
    {
        *min = *max = 0.0;
        return;
    }
    first = clampFirst(first, run.size);
    float lo = 0;
    float hi = 0;
    minMaxOf(run, first, lastOrEnd(first, count, run.size), lo, hi);
    *min = lo;
    *max = hi;
}

void waveGetTwoMinMax(void* object, void*, int column, int first, int count, double* secondMin,
                      double* secondMax, double* min, double* max)
{
    const SampleRun run = sampleRun(trackOf(object), column);
    if (run.size == 0)
    {
        *secondMin = *secondMax = *min = *max = 0.0;
        return;
    }
    first = clampFirst(first, run.size);
    twoMinMax(run, first, lastOrEnd(first, count, run.size), secondMin, secondMax, min, max);
}

void waveInterpolate(void* object, void*, int column, int from, int to, double fromValue,
                     double toValue)
{
    drawLine(sampleRun(trackOf(object), column), from, to, fromValue, toValue);
    changed(object);
}

void waveIncrement(void* object, void*, int column, int from, int to, double delta)
{
    // Added in double and rounded to float once, at the end.
    addToRange(sampleRun(trackOf(object), column), from, to,
               [delta](float v) { return static_cast<float>(static_cast<double>(v) + delta); });
    changed(object);
}

void waveSet(void* object, void*, int column, int index, double value)
{
    const SampleRun run = sampleRun(trackOf(object), column);
    if (run.contains(index))
        run.at(index) = static_cast<float>(value);
    changed(object);
}

void waveShiftData(void* object, void*, int column, int from, int n)
{
    shiftRun(sampleRun(trackOf(object), column), from, n);
    changed(object);
}

// The sample at to itself survives, since deleteFromRun leaves the end out.
void waveDeleteInterval(void* object, void*, int column, int from, int to)
{
    deleteFromRun(sampleRun(trackOf(object), column), from, to);
    changed(object);
}

// ---- multiwave

int multiwaveGetWavesNum(void* object, void*)
{
    return static_cast<int>(valuesPerElement(trackOf(object)));
}

void multiwaveGetMinMax(void* object, void*, int wave, int first, int count, double* min,
                        double* max)
{
    const SampleRun run = sampleRun(trackOf(object), wave);
    if (run.size == 0)
    {
        *min = *max = 0.0;
        return;
    }
    // This record reads count + 1 samples.
    first = clampFirst(first, run.size);
    // From 10, a count of 5 reads samples 10 to 15, and a count of 0 or less reads just sample 10.
    // The wave record would read to the end in that case.
    const long long last =
        std::min<long long>(static_cast<long long>(first) + std::max(count, 0), run.size - 1);
    float lo = 0;
    float hi = 0;
    minMaxOf(run, first, static_cast<int>(last), lo, hi);
    *min = lo;
    *max = hi;
}

void multiwaveGetTwoMinMax(void* object, void*, int wave, int first, int count, double* secondMin,
                           double* secondMax, double* min, double* max)
{
    const SampleRun run = sampleRun(trackOf(object), wave);
    if (run.size == 0)
    {
        *secondMin = *secondMax = *min = *max = 0.0;
        return;
    }
    first = clampFirst(first, run.size);
    // Here the count is exact, and 0 or less means no samples: last falls before first, which
    // twoMinMax reports as an empty range.
    const int last = count <= 0 ? first - 1 : lastOrEnd(first, count, run.size);
    twoMinMax(run, first, last, secondMin, secondMax, min, max);
}

void multiwaveIncrement(void* object, void*, int wave, int from, int to, double delta)
{
    // Narrowed once, so the whole sum runs in float and can differ in the last digit from
    // waveIncrement.
    const float d = static_cast<float>(delta);
    addToRange(sampleRun(trackOf(object), wave), from, to, [d](float v) { return v + d; });
    changed(object);
}

// The same track is passed on under the wave record, so the wave number has to serve as the column
// in the calls that follow.
void multiwaveGetWave(void* object, void*, int wave, void** waveObject,
                      _dral_guiInterface** record, char** caption)
{
    *waveObject = object;
    *record = static_cast<_dral_guiInterface*>(spectrum_get_gui_interface(gensym("wave")));
    // The caller's caption buffer must hold at least 17 bytes.
    if (caption && *caption)
        std::snprintf(*caption, 17, "wave %d", wave);
}

const char* multiwaveGetWaveName(void* object, void*, int wave)
{
    return curveName(trackOf(object), wave, "wave");
}

void multiwaveShiftData(void* object, void*, int from, int n)
{
    const VostTrackSt* track = trackOf(object);
    // A run covers one value position, so each wave is shifted by itself; the change is announced
    // once, after the last.
    for (long long w = 0; w < valuesPerElement(track); ++w)
        shiftRun(sampleRun(track, static_cast<int>(w)), from, n);
    changed(object);
}

void multiwaveDeleteInterval(void* object, void*, int from, int to)
{
    const VostTrackSt* track = trackOf(object);
    // Each wave loses the same interval, which keeps the values of an element together.
    for (long long w = 0; w < valuesPerElement(track); ++w)
        deleteFromRun(sampleRun(track, static_cast<int>(w)), from, to);
    changed(object);
}

// ---- sonogram

int sonoGetLength(void* object, void*) { return trackOf(object)->size; }

int sonoGetSpectrumSize(void* object, void*)
{
    return static_cast<int>(valuesPerElement(trackOf(object)));
}

double sonoGetDuration(void* object, void*) { return framesDuration(trackOf(object)); }

// Frames lie one after another in the track's own memory, so value v of frame f is at f *
// valuesPerFrame + v. The pointer is null for a track without data.
void sonoGetValues(void* object, void*, int* frames, int* valuesPerFrame, float** values)
{
    const VostTrackSt* track = trackOf(object);
    *frames = track->size;
    *valuesPerFrame = static_cast<int>(valuesPerElement(track));
    *values = track->mxData;
}

// The values of frames first .. first + count - 1 (count <= 0: to the last),
// as one contiguous run; empty when the track has no frames or no data.
SampleRun frameValues(const VostTrackSt* track, int first, int count)
{
    SampleRun run;
    const long long values = valuesPerElement(track);
    // Callers recognise this case by a run of size 0 and then report their own defaults.
    if (!track->mxData || track->size <= 0 || values <= 0)
        return run;
    first = clampFirst(first, track->size);
    const int last = lastOrEnd(first, count, track->size);
    // With 4 values per frame, frames 2 to 4 start at offset 8 and cover 12 values.
    run.base = track->mxData + first * values;
    run.size = static_cast<int>((last - first + 1) * values);
    return run;
}

// The extremes of every value of the painted copy, kept as its frames come,
// when the range is the whole track; else null and the range is read.
const ValueExtremes* keptExtremes(const VostTrackSt* track, int first, int count)
{
    const TrackSnapshot* s = spectrumPaintedSnapshot;
    // The range goes through the same clamping as in frameValues, so a first frame outside the
    // track also counts as 0. The kept extremes cover all frames and would be wrong for a part of
    // them.
    if (s == nullptr || clampFirst(first, track->size) != 0 ||
        lastOrEnd(0, count, track->size) != track->size - 1)
        return nullptr;
    // This may be null as well, so callers test the result and otherwise walk the values.
    return s->extremesOf(track);
}

// The four outputs of a walk from the range's first value, from the kept
// extremes: a NaN there stands as the walk's minimum and maximum, with no
// value above or below it.
void fromExtremes(const ValueExtremes& e, float firstValue, double* secondMin, double* secondMax,
                  double* min, double* max)
{
    // Comparisons with NaN are false, so a walk that starts from one never replaces it. Copying
    // that result makes the kept and the walked path agree.
    const bool nan = std::isnan(firstValue);
    *min = static_cast<double>(nan ? firstValue : e.low);
    *max = static_cast<double>(nan ? firstValue : e.high);
    *secondMin = nan ? largestFloat() : static_cast<double>(e.aboveLow);
    *secondMax = nan ? -largestFloat() : static_cast<double>(e.belowHigh);
}

void sonoGetMinMax(void* object, void*, int first, int count, double* min, double* max)
{
    const VostTrackSt* track = trackOf(object);
    const SampleRun run = frameValues(track, first, count);
    // Without frames the range is 0 to 1 rather than 0 to 0 as for waves, so it still has a width.
    if (run.size == 0)
    {
        *min = 0.0;
        *max = 1.0;
        return;
    }
    if (const ValueExtremes* e = keptExtremes(track, first, count))
    {
        // Needed only because fromExtremes fills four outputs; both are dropped.
        double secondMin = 0.0, secondMax = 0.0;
        fromExtremes(*e, run.base[0], &secondMin, &secondMax, min, max);
        return;
    }
    float lo = 0;
    float hi = 0;
    minMaxOf(run, 0, run.size - 1, lo, hi);
    *min = lo;
    *max = hi;
}

void sonoGetTwoMinMax(void* object, void*, int first, int count, double* secondMin,
                      double* secondMax, double* min, double* max)
{
    const VostTrackSt* track = trackOf(object);
    const SampleRun run = frameValues(track, first, count);
    if (run.size == 0)
    {
        *secondMin = *min = 0.0;
        *secondMax = *max = 1.0;
        return;
    }
    if (const ValueExtremes* e = keptExtremes(track, first, count))
    {
        fromExtremes(*e, run.base[0], secondMin, secondMax, min, max);
        return;
    }
    // The run is not empty here, so the inside-out result of twoMinMax cannot occur.
    twoMinMax(run, 0, run.size - 1, secondMin, secondMax, min, max);
}

void sonoGetMeanStddev(void* object, void*, double* mean, double* stddev)
{
    // First 0 with count 0 selects every frame.
    const SampleRun run = frameValues(trackOf(object), 0, 0);
    *mean = *stddev = 0.0;
    if (run.size == 0)
        return;
    double sum = 0.0;
    double squares = 0.0;
    for (int i = 0; i < run.size; ++i)
    {
        const double v = run.base[i];
        sum += v;
        squares += v * v;
    }
    const double n = run.size;
    *mean = sum / n;
    // The mean of the squares less the square of the mean: values 1 and 3 give 5 - 4 = 1. For
    // nearly equal values rounding can push this slightly below 0, so the sign is tested before
    // the root is taken.
    const double variance = squares / n - *mean * *mean;
    *stddev = variance > 0.0 ? std::sqrt(variance) : 0.0;
}

// Only tracks with time tags can be walked frame by frame; the others answer 1 here and get the
// end marker from sonoFrame.
int sonoIsVector(void* object, void*) { return trackOf(object)->timeTags ? 0 : 1; }

// Frame handles carry the frame index; -1 is the end marker (get_null), so the
// first frame's handle is a null pointer and is still a frame.
void* frameHandle(long index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index)); }
long frameIndex(void* handle) { return static_cast<long>(reinterpret_cast<intptr_t>(handle)); }

void* sonoGetNull(void*, void*) { return frameHandle(-1); }

// Writes the outputs of frame k of a time-tagged track; the end marker when
// the track has no time tags or k is not a frame.
void* sonoFrame(const VostTrackSt* track, long k, double* time, double* zero, int* valuesPerFrame,
                int* one, float** values)
{
    // The outputs are not written in this case, so a caller must compare the handle with the end
    // marker before it reads them.
    if (!track->timeTags || k < 0 || k >= track->size)
        return frameHandle(-1);
    *time = track->timeTags[k];
    // May be null, because sonoGetFirst has no such output to pass.
    if (zero)
        *zero = 0.0;
    *valuesPerFrame = static_cast<int>(valuesPerElement(track));
    *one = 1;
    *values = track->mxData ? track->mxData + k * valuesPerElement(track) : nullptr;
    return frameHandle(k);
}

void* sonoGetFirst(void* object, void*, double* time, int* valuesPerFrame, int* one,
                   float** values)
{
    return sonoFrame(trackOf(object), 0, time, nullptr, valuesPerFrame, one, values);
}

void* sonoGetByTime(void* object, void*, double* time, double* zero, int* valuesPerFrame, int* one,
                    double t, float** values)
{
    const VostTrackSt* track = trackOf(object);
    if (!track->timeTags || track->size <= 0)
        return frameHandle(-1);
    // A time before the first frame makes the lookup negative; it is raised to 0, so the first
    // frame is returned.
    const int k = std::max(0, vostTrack_getCurrentIndex(track, -1, t));
    return sonoFrame(track, k, time, zero, valuesPerFrame, one, values);
}

void* sonoGetNext(void* object, void*, void* frame, double* time, double* zero,
                  int* valuesPerFrame, int* one, float** values)
{
    const VostTrackSt* track = trackOf(object);
    const long index = frameIndex(frame);
    // The frame after the last one is the end marker. Passing the end marker itself, -1, leads on
    // to frame 0.
    if (index + 1 >= track->size)
        return frameHandle(-1);
    return sonoFrame(track, index + 1, time, zero, valuesPerFrame, one, values);
}

void* sonoGetPrev(void* object, void*, void* frame, double* time, double* zero,
                  int* valuesPerFrame, int* one, float** values)
{
    const VostTrackSt* track = trackOf(object);
    const long index = frameIndex(frame);
    // An index equal to the size is accepted, so stepping back from just past the end reaches the
    // last frame: with 5 frames, 5 leads to 4. Frame 0 and the end marker have nothing before
    // them.
    if (index <= 0 || index > track->size)
        return frameHandle(-1);
    return sonoFrame(track, index - 1, time, zero, valuesPerFrame, one, values);
}

} // namespace

// A name stored in the container wins; otherwise one is made from prefix and number, such as "wave
// 2". A track outside a container has no stored names to ask for.
const char* spectrum_gui::curveName(const VostTrackSt* track, int n, const char* prefix)
{
    if (track->container && track->trackIndex >= 0)
    {
        const char* name = vostContainer_getTrackMxColName(track->container, track->trackIndex, n);
        if (name)
            return name;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%s %d", prefix, n);
    // Returned as a symbol, since the local array is gone once the function returns.
    return vostSymId(text);
}

void spectrum_gui_wave_install()
{
    auto& r = spectrum_gui_interface_wave;
    fillHead(r, "wave");
    r.get_size = waveGetSize;
    r.get_ptr = waveGetPtr;
    r.release_ptr = releaseNothing;
    r.get_min_max_values = waveGetMinMax;
    r.get_two_min_max = waveGetTwoMinMax;
    r.interpolate = waveInterpolate;
    r.increment = waveIncrement;
    r.set = waveSet;
    r.shift_data = waveShiftData;
    r.delete_interval = waveDeleteInterval;
    spectrum_set_gui_interface(gensym("wave"), &r);
}

// The callbacks taken over from the wave record get the wave number as their column. The extremes
// have their own versions because they treat the count differently, and shifting and deleting
// because they act on all waves at once.
void spectrum_gui_multiwave_install()
{
    auto& r = spectrum_gui_interface_multiwave;
    fillHead(r, "multiwave");
    r.get_waves_num = multiwaveGetWavesNum;
    r.get_size = waveGetSize;
    r.get_ptr = waveGetPtr;
    r.release_ptr = releaseNothing;
    r.get_min_max_values = multiwaveGetMinMax;
    r.get_two_min_max_values = multiwaveGetTwoMinMax;
    r.interpolate = waveInterpolate;
    r.increment = multiwaveIncrement;
    r.get_wave = multiwaveGetWave;
    r.get_wave_name = multiwaveGetWaveName;
    r.set = waveSet;
    r.shift_data = multiwaveShiftData;
    r.delete_interval = multiwaveDeleteInterval;
    spectrum_set_gui_interface(gensym("multiwave"), &r);
}

// The values are handed out as a pointer into the track, so releasing them does nothing, as for
// waves.
void spectrum_gui_sonogram_install()
{
    auto& r = spectrum_gui_interface_sonogram;
    fillHead(r, "sonogram");
    r.get_length = sonoGetLength;
    r.get_spectrum_size = sonoGetSpectrumSize;
    r.get_duration = sonoGetDuration;
    r.get_values = sonoGetValues;
    r.release_values = releaseNothing;
    r.get_min_max = sonoGetMinMax;
    r.get_two_min_max = sonoGetTwoMinMax;
    r.get_mean_stddev = sonoGetMeanStddev;
    r.is_vector = sonoIsVector;
    r.get_first = sonoGetFirst;
    r.get_by_time = sonoGetByTime;
    r.get_next = sonoGetNext;
    r.get_prev = sonoGetPrev;
    r.get_null = sonoGetNull;
    spectrum_set_gui_interface(gensym("sonogram"), &r);
}
