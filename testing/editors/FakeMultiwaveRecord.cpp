/*
 * Builds a multi-wave record on top of the single-wave fake. Range queries are computed here from
 * the frames of the FakeData, while edits are written to a shared text log and then forwarded to
 * the single-wave slots. A frame is one sample and its elements are the waves, so a wave is a
 * column. The record is created on first use and shared by later callers.
 */
#include "testing/editors/FakeMultiwaveRecord.h"

#include "testing/editors/FakeRecords.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
FakeData* D(void* object)
{
    return static_cast<FakeData*>(object);
}

// The single-wave fake whose checked editing slots do the work.
_dralGuiInterfaceWave* waveRecord()
{
    static _dralGuiInterfaceWave* const r = FakeRecords::wave();
    return r;
}

// Counts the access; true when the wave exists.
bool waveOk(FakeData* d, int wave)
{
    if (d == nullptr)
        return false;
    // A missing lock is counted, but the access still goes ahead.
    if (d->lockDepth <= 0)
        ++d->unlockedAccesses;
    if (wave < 0 || wave >= d->columns())
    {
        ++d->badIndexes;
        return false;
    }
    return true;
}

float value(FakeData* d, int frame, int wave)
{
    return static_cast<float>(d->frames[static_cast<size_t>(frame)][static_cast<size_t>(wave)]);
}

// first .. bound inclusive, cut to the samples that exist; false when nothing is left.
bool clampRange(FakeData* d, int* first, int* bound)
{
    *first = std::max(*first, 0);
    *bound = std::min(*bound, d->size() - 1);
    // With ten samples, -3 .. 20 becomes 0 .. 9. Empty data gives a bound of -1 and so answers
    // false.
    return *first <= *bound;
}

void minMax(void* o, void*, int wave, int first, int bound, double* min, double* max)
{
    FakeData* d = D(o);
    *min = *max = 0.0;
    // A bad wave or an empty range answers the zeros set above.
    if (!waveOk(d, wave) || !clampRange(d, &first, &bound))
        return;
    // NaN samples are skipped; a range of NaN only answers NaN, NaN.
    *min = *max = std::nan("");
    for (int i = first; i <= bound; ++i)
    {
        const double v = value(d, i, wave);
        if (std::isnan(v))
            continue;
        // The NaN test lets the first real sample replace the starting NaN, as comparisons with
        // NaN are false.
        if (std::isnan(*min) || v < *min)
            *min = v;
        if (std::isnan(*max) || v > *max)
            *max = v;
    }
}

// Finds the extremes and the nearest distinct values inside them. Samples 1, 3, 5, 9 give min 1,
// second min 3, second max 5 and max 9.
void twoMinMax(void* o, void*, int wave, int first, int bound, double* secondMin,
               double* secondMax, double* min, double* max)
{
    FakeData* d = D(o);
    *secondMin = *secondMax = *min = *max = 0.0;
    if (!waveOk(d, wave) || !clampRange(d, &first, &bound))
        return;
    // Must run before the loop, which compares with both extremes. It checks the wave again, so
    // one unlocked call counts twice.
    minMax(o, nullptr, wave, first, bound, min, max);
    *secondMin = FLT_MAX;
    *secondMax = -FLT_MAX;
    for (int i = first; i <= bound; ++i)
    {
        const double v = value(d, i, wave);
        if (*min < v && v < *secondMin)
            *secondMin = v;
        if (*secondMax < v && v < *max)
            *secondMax = v;
    }
    // Nothing replaced the start value when the samples are all equal, so the second minimum falls
    // back to the minimum: a wave of 2s answers 2 four times.
    if (*secondMin == static_cast<double>(FLT_MAX))
        *secondMin = *min;
    if (*secondMax == -static_cast<double>(FLT_MAX))
        *secondMax = *max;
}

// Logs the arguments before forwarding them, so a call shows up even if the wave slot refuses it.
void interpolate(void* o, void* h, int wave, int from, int to, double a, double b)
{
    FakeMultiwaveRecord::calls().add("interpolate " + juce::String(wave) + " " +
                                     juce::String(from) + " " + juce::String(to) + " " +
                                     juce::String(a) + " " + juce::String(b));
    waveRecord()->interpolate(o, h, wave, from, to, a, b);
}

void increment(void* o, void* h, int wave, int from, int to, double delta)
{
    FakeMultiwaveRecord::calls().add("increment " + juce::String(wave) + " " + juce::String(from) +
                                     " " + juce::String(to) + " " + juce::String(delta));
    waveRecord()->increment(o, h, wave, from, to, delta);
}

// Removes samples from .. to - 1 of every wave; the freed tail is cleared.
void deleteInterval(void* o, void* h, int from, int to)
{
    FakeMultiwaveRecord::calls().add("delete_interval " + juce::String(from) + " " +
                                     juce::String(to));
    FakeData* d = D(o);
    if (d == nullptr)
        return;
    // Samples are shared by all waves, so the same range is removed from each to keep them
    // aligned.
    for (int w = 0; w < d->columns(); ++w)
        waveRecord()->delete_interval(o, h, w, from, to);
}

// A wave is answered as the whole data object plus the single-wave record; the caller picks the
// column by index. A bad wave leaves object and record null.
void getWave(void* o, void*, int wave, void** object, _dral_guiInterface** record, char** title)
{
    FakeMultiwaveRecord::calls().add("get_wave " + juce::String(wave));
    *object = nullptr;
    *record = nullptr;
    if (!waveOk(D(o), wave))
        return;
    *object = o;
    *record = waveRecord();
    if (title != nullptr && *title != nullptr)
        std::snprintf(*title, 256, "wave %d", wave);
}

const char* waveName(void* o, void*, int wave)
{
    static std::vector<std::string> names;
    if (!waveOk(D(o), wave))
        return "";
    while (static_cast<int>(names.size()) <= wave)
        names.push_back("w" + std::to_string(names.size()));
    return names[static_cast<size_t>(wave)].c_str();
}
} // namespace

// One log for the whole program, returned by reference so that a test can clear it before it
// starts.
juce::StringArray& FakeMultiwaveRecord::calls()
{
    static juce::StringArray log;
    return log;
}

_dralGuiInterfaceMultiwave* FakeMultiwaveRecord::record()
{
    static std::unique_ptr<_dralGuiInterfaceMultiwave> r;
    if (r == nullptr)
    {
        // Works on a copy, so the slots replaced below stay unchanged in the record from
        // FakeRecords, and the others keep its behaviour.
        r = std::make_unique<_dralGuiInterfaceMultiwave>(*FakeRecords::multiwave());
        r->get_min_max_values = minMax;
        r->get_two_min_max_values = twoMinMax;
        r->interpolate = interpolate;
        r->increment = increment;
        r->delete_interval = deleteInterval;
        r->get_wave = getWave;
        r->get_wave_name = waveName;
    }
    return r.get();
}
