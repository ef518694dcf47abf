/*
 * Implements four wave-editing callbacks over the frames of a FakeData, each working on one
 * column. They pass their range through rangeOk, which counts unlocked accesses and bad indexes,
 * before they touch a sample. Edits that go through add one to writes. The meaning of the range
 * differs: interpolate and increment include the frame at to, deleteInterval stops before it, and
 * twoMinMax takes a count.
 */
#include "testing/editors/FakeWaveRecord.h"

#include "testing/editors/FakeRecords.h"

#include <algorithm>
#include <cfloat>

namespace
{
FakeData* D(void* object)
{
    return static_cast<FakeData*>(object);
}

// Counts the access; true when the column exists and from .. to lies within first .. last.
bool rangeOk(FakeData* d, int column, int from, int to, int last)
{
    if (d == nullptr)
        return false;
    if (d->lockDepth <= 0)
        ++d->unlockedAccesses;
    // An empty range with from equal to to passes. Callers whose end is exclusive give size as
    // last, the others size - 1.
    if (column < 0 || column >= d->columns() || from < 0 || to > last || from > to)
    {
        ++d->badIndexes;
        return false;
    }
    return true;
}

double& sample(FakeData* d, int frame, int column)
{
    return d->frames[static_cast<size_t>(frame)][static_cast<size_t>(column)];
}

// The round trip through float drops the extra precision, so 0.1 is stored as about 0.100000001.
double asFloat(double v)
{
    return static_cast<double>(static_cast<float>(v));
}

// Finds the extremes and the nearest distinct values inside them: 1, 3, 5, 7 gives 1 and 3, 7 and
// 5. If all samples are equal, the second values stay at FLT_MAX and -FLT_MAX. A count of zero or
// less reads to the end.
void twoMinMax(void* o, void*, int column, int first, int count, double* secondMin,
               double* secondMax, double* min, double* max)
{
    FakeData* d = D(o);
    *secondMin = *secondMax = *min = *max = 0.0;
    if (d == nullptr || d->size() == 0)
        return;
    const int end = count <= 0 ? d->size() : first + count;
    if (!rangeOk(d, column, first, std::min(end, d->size()), d->size()))
        return;
    *min = *secondMin = FLT_MAX;
    *max = *secondMax = -FLT_MAX;
    for (int i = first; i < std::min(end, d->size()); ++i)
    {
        const float v = static_cast<float>(sample(d, i, column));
        *min = std::min(*min, static_cast<double>(v));
        *max = std::max(*max, static_cast<double>(v));
    }
    // This needs a second pass, since the comparisons rely on the final minimum and maximum.
    for (int i = first; i < std::min(end, d->size()); ++i)
    {
        const double v = static_cast<float>(sample(d, i, column));
        if (*min < v && v < *secondMin)
            *secondMin = v;
        if (*secondMax < v && v < *max)
            *secondMax = v;
    }
}

void interpolate(void* o, void*, int column, int from, int to, double fromValue, double toValue)
{
    FakeData* d = D(o);
    if (d != nullptr && to < from)
    {
        ++d->writes; // changed, nothing written
        return;
    }
    if (!rangeOk(d, column, from, to, d != nullptr ? d->size() - 1 : 0))
        return;
    const int count = to - from;
    // A single frame or equal end values give step 0, which also avoids dividing by zero. Frames 2
    // to 6 from 0 to 8 have count 4 and step 2, so they get 0, 2, 4, 6, 8.
    const double step = count != 0 && !(fromValue == toValue) ? (toValue - fromValue) / count : 0.0;
    for (int i = 0; i <= count; ++i)
        sample(d, from + i, column) = asFloat(fromValue + i * step);
    ++d->writes;
}

void increment(void* o, void*, int column, int from, int to, double delta)
{
    FakeData* d = D(o);
    if (!rangeOk(d, column, from, to, d != nullptr ? d->size() - 1 : 0))
        return;
    for (int i = from; i <= to; ++i)
        sample(d, i, column) = asFloat(sample(d, i, column) + delta);
    ++d->writes;
}

// Closes the gap in one column and keeps the frame count. With 6 frames, from 1 and to 3, frames 1
// to 3 take the samples of 3 to 5, and frames 4 and 5 become zero.
void deleteInterval(void* o, void*, int column, int from, int to)
{
    FakeData* d = D(o);
    if (!rangeOk(d, column, from, to, d != nullptr ? d->size() : 0))
        return;
    const int n = to - from;
    const int size = d->size();
    for (int k = from; k < size - n; ++k)
        sample(d, k, column) = sample(d, k + n, column);
    for (int k = std::max(0, size - n); k < size; ++k)
        sample(d, k, column) = 0.0;
    ++d->writes;
}
} // namespace

// Sets these four slots and leaves the rest of the record as it was.
void FakeWaveRecord::fillEditSlots(_dralGuiInterfaceWave& record)
{
    record.get_two_min_max = twoMinMax;
    record.interpolate = interpolate;
    record.increment = increment;
    record.delete_interval = deleteInterval;
}
