/*
 * Implements slots of the curve records as plain functions working on a FakeData that arrives as
 * an untyped object pointer. The spline slots pass through a shared bounds check before they touch
 * a frame, and the two point iterations share one stepping function. A call without a lock is
 * counted but still served, while a bad index is counted and refused, so a test reads the outcome
 * from the counters in the data. Records handed out as listed variants are private copies kept in
 * static storage.
 */
#include "testing/editors/FakeCurveRecords.h"

#include "testing/editors/FakeRecords.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace
{
constexpr int frameSize = 5;

FakeData* D(void* object)
{
    return static_cast<FakeData*>(object);
}

// Counts the call; true when the frame exists and holds `count` elements from `element`.
bool frameOk(void* object, int frame, int element, int count = 2)
{
    FakeData* d = D(object);
    if (d == nullptr)
        return false;
    if (d->lockDepth <= 0)
        ++d->unlockedAccesses;
    // The last element needed must exist too: with five elements, a pair starting at 3 ends at 5
    // and passes, while one starting at 4 would need 6 and is refused.
    if (frame < 0 || frame >= d->size() || element < 0 ||
        element + count > static_cast<int>(d->frames[static_cast<size_t>(frame)].size()))
    {
        ++d->badIndexes;
        return false;
    }
    return true;
}

double& at(void* object, int frame, int element)
{
    return D(object)->frames[static_cast<size_t>(frame)][static_cast<size_t>(element)];
}

// Fills an empty time list with the frame indexes, so three frames get 0, 1, 2. Callers run it
// before they write or insert a single time, because that needs an entry for each frame. A list
// that already has times is left alone.
void ensureTimes(FakeData* d)
{
    if (d->times.empty())
        for (int i = 0; i < d->size(); ++i)
            d->times.push_back(i);
}

void getPoint(void* o, void*, int onset, int index, double* x, double* y)
{
    if (!frameOk(o, index, onset, 1))
        return;
    *x = D(o)->timeOf(index);
    *y = at(o, index, onset);
}

// Changes time and value in place and does not reorder the frames. insertPoint searches the times
// as a sorted list, so the caller has to keep x between the neighbouring times.
void setPoint(void* o, void*, int onset, int index, double x, double y)
{
    if (!frameOk(o, index, onset, 1))
        return;
    FakeData* d = D(o);
    ensureTimes(d);
    d->times[static_cast<size_t>(index)] = x;
    at(o, index, onset) = y;
    ++d->writes;
}

// The element is a template argument because a slot is a bare function pointer and has nowhere
// else to carry it; each instantiation serves one control point.
template <int Element> void getControl(void* o, void*, int, int index, double* x, double* y)
{
    if (!frameOk(o, index, Element))
        return;
    *x = at(o, index, Element);
    *y = at(o, index, Element + 1);
}

template <int Element> void setControl(void* o, void*, int, int index, double x, double y)
{
    if (!frameOk(o, index, Element))
        return;
    at(o, index, Element) = x;
    at(o, index, Element + 1) = y;
    ++D(o)->writes;
}

int insertPoint(void* o, void*, int onset, double x, double y)
{
    FakeData* d = D(o);
    if (d == nullptr)
        return -1;
    if (d->lockDepth <= 0)
        ++d->unlockedAccesses;
    if (onset < 0 || onset >= frameSize)
    {
        ++d->badIndexes;
        return -1;
    }
    // Checked before ensureTimes, so a refused insertion leaves times and frames as they were.
    if (d->capacity >= 0 && d->size() >= d->capacity)
        return -1;
    ensureTimes(d);
    // upper_bound places the new point after those with the same time: with times 0, 1, 2 and x =
    // 1 the result is 2.
    const auto where = std::upper_bound(d->times.begin(), d->times.end(), x) - d->times.begin();
    std::vector<double> frame(frameSize, 0.0);
    frame[static_cast<size_t>(onset)] = y;
    // Times and frames are inserted at the same place, since both are addressed by the same index.
    d->times.insert(d->times.begin() + where, x);
    d->frames.insert(d->frames.begin() + where, frame);
    ++d->writes;
    return static_cast<int>(where);
}

// The point iteration: a handle is the index of its point plus one.
void* pointHandle(void* o, int curve, int index, double* x, double* y)
{
    // The step that finds the end counts as well, so walking three points to the null handle adds
    // four.
    ++FakeCurveRecords::listSteps;
    FakeData* d = D(o);
    if (d == nullptr || index >= d->size())
        return nullptr;
    if (d->lockDepth <= 0)
        ++d->unlockedAccesses;
    if (curve < 0 || curve >= d->columns())
    {
        ++d->badIndexes;
        return nullptr;
    }
    *x = d->timeOf(index);
    *y = at(o, index, curve);
    // The added one keeps the handle of point 0 from being null, which would read as the end of
    // the list.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(index) + 1);
}

void* firstPoint(void* o, void* handle, ...)
{
    va_list args;
    va_start(args, handle);
    // Variadic arguments carry no types, so they must be read in exactly the order and types the
    // caller passes: curve, x, y.
    const int curve = va_arg(args, int);
    double* x = va_arg(args, double*);
    double* y = va_arg(args, double*);
    va_end(args);
    return pointHandle(o, curve, 0, x, y);
}

void* nextPoint(void* o, void* owner, ...)
{
    va_list args;
    va_start(args, owner);
    const int curve = va_arg(args, int);
    void* handle = va_arg(args, void*);
    double* x = va_arg(args, double*);
    double* y = va_arg(args, double*);
    va_end(args);
    // No addition is needed to move on: the handle of point 0 is 1, which is already the index of
    // the following point.
    const auto index = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
    return pointHandle(o, curve, index, x, y);
}

int notVector(void*, void*)
{
    return 0;
}

// Takes ownership of the record. The list holds pointers, so records handed out earlier keep their
// address when it grows.
template <typename T> T* keepRecord(T* record)
{
    static std::vector<std::unique_ptr<T>> records;
    records.emplace_back(record);
    return record;
}
} // namespace

int FakeCurveRecords::listSteps = 0;

void FakeCurveRecords::fillMultibpfSlots(_dral_guiInterfaceMultibpf& r)
{
    r.get_bpf = [](void* o, void*, int curve, void** object, _dral_guiInterface** record,
                   char** title)
    {
        FakeData* d = D(o);
        if (d != nullptr && d->lockDepth <= 0)
            ++d->unlockedAccesses;
        *object = o;
        *record = FakeRecords::bpf();
        if (title != nullptr && *title != nullptr)
            std::snprintf(*title, 1024, "bpf %d", curve);
    };
}

// Each call builds a new copy, so replacing the slots does not alter the record that FakeRecords
// answers.
_dral_guiInterfaceBpf* FakeCurveRecords::listedBpf()
{
    auto* r = keepRecord(new _dral_guiInterfaceBpf(*FakeRecords::bpf()));
    r->is_vector = notVector;
    r->get_first_point = firstPoint;
    r->get_next_point = nextPoint;
    return r;
}

_dral_guiInterfaceMultibpf* FakeCurveRecords::listedMultibpf()
{
    auto* r = keepRecord(new _dral_guiInterfaceMultibpf(*FakeRecords::multibpf()));
    r->is_vector = notVector;
    r->get_first_point = firstPoint;
    r->get_next_point = nextPoint;
    return r;
}

void FakeCurveRecords::fillSplineSlots(_dral_guiInterfaceSpline& r)
{
    // Sizes and removals work on whole frames, as for the other fake records.
    const _dral_guiInterfaceBpf* frames = FakeRecords::bpf();
    r.get_size = frames->get_size;
    r.get_point = getPoint;
    r.get_first_control_point = getControl<1>;
    r.get_second_control_point = getControl<3>;
    r.insert_point = insertPoint;
    r.set_point = setPoint;
    r.set_first_control_point = setControl<1>;
    r.set_second_control_point = setControl<3>;
    r.remove_points = frames->remove_points;
}
