// Bpf, multibpf and spline records: time-tagged tracks seen as points, one
// element a point, its time the element's time tag.

#include "box/gui_adapters_internal.h"

#include <cstdio>

using namespace spectrum_gui;

// Time-tagged tracks are offered to curve editors as points, with an element's time tag as the
// time and one of its values as the height. Three tables do this: one curve, several curves over
// the same points, and a curve with control points. The first two find a value through curveOffset
// and the third through splineValue; both end in valueAt, which gives null for what the track does
// not hold. Insertions go through insertBlankPoint, which sets only the time and leaves values and
// the change notice to its caller. The curves of an element share its time tag, so moving or
// removing a point affects them together.
_dral_guiInterfaceBpf spectrum_gui_interface_bpf{};
_dral_guiInterfaceMultibpf spectrum_gui_interface_multibpf{};
_dral_guiInterfaceSpline spectrum_gui_interface_spline{};

namespace
{
// Appended points are written before the track's visible size catches up.
bool isPoint(const VostTrackSt* t, int index)
{
    return t->mxData && index >= 0 && index < std::max(t->size, t->writtenSize);
}

// Offset of curve c's value inside an element: column c of a one-row
// element, row c (column 0) of a taller one. -1 when the element has none.
long long curveOffset(const VostTrackSt* t, int curve)
{
    if (curve < 0)
        return -1;
    // In a one-row element curve 2 is at offset 2; in an element of 3 rows and 2 columns it is at
    // 2 * 2 = 4, the start of row 2. Curve 3 would be at 6, past the 6 values, and gives -1.
    const long long offset = t->mxRows > 1 ? static_cast<long long>(curve) * t->mxCols : curve;
    return offset < valuesPerElement(t) ? offset : -1;
}

// The offset may be the -1 from curveOffset: it is refused here, so callers test only the returned
// pointer.
float* valueAt(const VostTrackSt* t, int index, long long offset)
{
    if (!isPoint(t, index) || offset < 0 || offset >= valuesPerElement(t))
        return nullptr;
    return t->mxData + index * valuesPerElement(t) + offset;
}

void getPoint(void* object, void*, int curve, int index, double* time, double* value)
{
    const VostTrackSt* t = trackOf(object);
    *time = isPoint(t, index) && t->timeTags ? t->timeTags[index] : 0.0;
    const float* v = valueAt(t, index, curveOffset(t, curve));
    *value = v ? static_cast<double>(*v) : 0.0;
}

void setPoint(void* object, void*, int curve, int index, double time, double value)
{
    VostTrackSt* t = trackOf(object);
    if (isPoint(t, index))
    {
        // The time is set even if the curve has no value here, and the points are not sorted
        // again: the caller has to keep the time between those of the neighbours.
        vostTrack_setTimeTag(t, index, time);
        if (float* v = valueAt(t, index, curveOffset(t, curve)))
            *v = static_cast<float>(value);
    }
    vostTrack_changed(t);
}

int getSize(void* object, void*) { return trackOf(object)->size; }
int isVector(void*, void*) { return 1; }

// Inserts a blank point after the last point at or before `time`; returns
// its index, -1 when the track is full (nothing inserted).
int insertBlankPoint(VostTrackSt* t, double time, int& index)
{
    // The index is set before room is known, so on failure the caller still holds the place the
    // point would have taken.
    index = vostTrack_getCurrentIndex(t, -1, time) + 1;
    if (vostTrack_insert(t, index, 1, 0.0) <= 0)
        return -1;
    vostTrack_setTimeTag(t, index, time);
    return index;
}

// Only the named curve gets a value; other values of the new element stay as the insertion left
// them. The multibpf version fills them in.
int bpfInsertPoint(void* object, void*, int curve, double time, double value)
{
    VostTrackSt* t = trackOf(object);
    int index = 0;
    // With a full track the intended index is returned, but nothing is written and no change is
    // announced.
    if (insertBlankPoint(t, time, index) < 0)
        return index;
    if (float* v = valueAt(t, index, curveOffset(t, curve)))
        *v = static_cast<float>(value);
    vostTrack_changed(t);
    return index;
}

// A change is announced only if something was removed.
int removePoints(VostTrackSt* t, int index, int count)
{
    const int removed = vostTrack_remove(t, index, count, 0.0);
    if (removed <= 0)
        return removed;
    return vostTrack_changed(t);
}

// Shared by the three records: removing elements takes the values of every curve and the control
// points with them.
void bpfRemovePoints(void* object, void*, int index, int count)
{
    removePoints(trackOf(object), index, count);
}

// ---- multibpf

int multibpfGetBpfNum(void* object, void*)
{
    return static_cast<int>(valuesPerElement(trackOf(object)));
}

// Adding a point on one curve must not bend the others, yet they share the element, so each of
// them gets the value its line already had at that time.
int multibpfInsertPoint(void* object, void*, int curve, double time, double value)
{
    VostTrackSt* t = trackOf(object);
    // Taken before the insertion, which may change the size. An index below it means that a point
    // stood there and now follows the new one.
    const int sizeBefore = t->size;
    int index = 0;
    if (insertBlankPoint(t, time, index) < 0)
        return index;
    const int before = index - 1;
    const int after = index + 1;
    const bool between = before >= 0 && index < sizeBefore;
    const int curves = static_cast<int>(valuesPerElement(t));
    for (int j = 0; j < curves; ++j)
    {
        float* v = valueAt(t, index, curveOffset(t, j));
        // Reached for curve numbers beyond the rows of a taller element, where curveOffset gives
        // -1.
        if (!v)
            continue;
        // A negative curve sets them all. At either end of the track there is no pair of
        // neighbours to draw a line between, so all curves take the new value there too.
        if (curve < 0 || j == curve || !between)
        {
            *v = static_cast<float>(value);
            continue;
        }
        // The other curves follow the straight line between the neighbours.
        const float a = *valueAt(t, before, curveOffset(t, j));
        // Read without a null test: the offset of curve j was already found to fit when v was, and
        // both neighbours exist when between holds.
        const float b = *valueAt(t, after, curveOffset(t, j));
        const float t1 = static_cast<float>(t->timeTags[before]);
        const float t2 = static_cast<float>(t->timeTags[after]);
        // Neighbours at times 1 and 3 with values 10 and 20 give 10 + 10 * 0.5 / 2 = 12.5 at time
        // 1.5. The span is taken in float, so times that differ only beyond float precision also
        // count as equal.
        const float span = t2 - t1;
        // Neighbours at one time leave no line to follow: take the earlier.
        *v = span != 0.0f ? static_cast<float>(static_cast<double>(a) +
                                                static_cast<double>(b - a) *
                                                    (time - static_cast<double>(t1)) /
                                                    static_cast<double>(span))
                          : a;
    }
    vostTrack_changed(t);
    return index;
}

// The same track is handed out under the bpf record, not a copy, so edits made there reach this
// track. The caller must go on passing the curve number.
void multibpfGetBpf(void* object, void*, int curve, void** bpfObject, _dral_guiInterface** record,
                    char** caption)
{
    *bpfObject = object;
    *record = static_cast<_dral_guiInterface*>(spectrum_get_gui_interface(gensym("bpf")));
    // The caption buffer has to hold at least 16 bytes; longer text is cut off.
    if (caption && *caption)
        std::snprintf(*caption, 16, "bpf %d", curve);
}

const char* multibpfGetBpfName(void* object, void*, int curve)
{
    return curveName(trackOf(object), curve, "bpf");
}

void multibpfGetMinMax(void* object, void*, int curve, double* min, double* max)
{
    const VostTrackSt* t = trackOf(object);
    const SampleRun run = sampleRun(t, curve >= 0 && curve < t->mxCols ? curve : -1);
    // No samples means no extremes, so both are reported as 0.
    if (run.size == 0)
    {
        *min = *max = 0.0;
        return;
    }
    float lo = 0;
    float hi = 0;
    minMaxOf(run, 0, run.size - 1, lo, hi);
    *min = lo;
    *max = hi;
}

// ---- spline: value, first control point (x, y), second control point (x, y)
// at offsets 0 to 4 from the curve's value; the second one only where the
// element's shape holds it.

enum SplineSlot
{
    // Each y slot directly follows its x slot; splineGet and splineSet rely on this when they use
    // slotX + 1.
    PointValue = 0,
    FirstX = 1,
    FirstY = 2,
    SecondX = 3,
    SecondY = 4
};

bool shapeHolds(const VostTrackSt* t, int slot)
{
    // The point's value and the first control point are not tested here; valueAt still refuses
    // them if they lie outside the element.
    if (slot < SecondX)
        return true;
    // For a one-row element, 5 columns hold slots 3 and 4, while 3 columns hold neither.
    const int extent = t->mxRows > 1 ? t->mxRows : t->mxCols;
    return extent > slot;
}

float* splineValue(const VostTrackSt* t, int curve, int index, int slot)
{
    if (curve < 0 || !shapeHolds(t, slot))
        return nullptr;
    // In a taller element the curve picks the row: with 5 columns, FirstX of curve 1 is at 1 * 5 +
    // 1 = 6. In a one-row element the curve picks only the column of the value, and the control
    // points stay at columns 1 to 4.
    const long long row = t->mxRows > 1 ? static_cast<long long>(curve) * t->mxCols : 0;
    const long long column = slot == PointValue ? (t->mxRows > 1 ? 0 : curve) : slot;
    return valueAt(t, index, row + column);
}

// A coordinate the element does not hold reads as -1.
void splineGet(void* object, int curve, int index, int slotX, double* x, double* y)
{
    const VostTrackSt* t = trackOf(object);
    const float* vx = splineValue(t, curve, index, slotX);
    const float* vy = splineValue(t, curve, index, slotX + 1);
    *x = vx ? static_cast<double>(*vx) : -1.0;
    *y = vy ? static_cast<double>(*vy) : -1.0;
}

void splineSet(void* object, int curve, int index, int slotX, double x, double y)
{
    VostTrackSt* t = trackOf(object);
    if (float* vx = splineValue(t, curve, index, slotX))
    {
        *vx = static_cast<float>(x);
        // Tested separately, because an element can end between the two coordinates.
        if (float* vy = splineValue(t, curve, index, slotX + 1))
            *vy = static_cast<float>(y);
    }
    vostTrack_changed(t);
}

void splineGetPoint(void* object, void*, int curve, int index, double* time, double* value)
{
    const VostTrackSt* t = trackOf(object);
    *time = isPoint(t, index) && t->timeTags ? t->timeTags[index] : 0.0;
    const float* v = splineValue(t, curve, index, PointValue);
    *value = v ? static_cast<double>(*v) : 0.0;
}

void splineGetFirst(void* object, void*, int curve, int index, double* x, double* y)
{
    splineGet(object, curve, index, FirstX, x, y);
}

void splineGetSecond(void* object, void*, int curve, int index, double* x, double* y)
{
    splineGet(object, curve, index, SecondX, x, y);
}

void splineSetFirst(void* object, void*, int curve, int index, double x, double y)
{
    splineSet(object, curve, index, FirstX, x, y);
}

void splineSetSecond(void* object, void*, int curve, int index, double x, double y)
{
    splineSet(object, curve, index, SecondX, x, y);
}

// Differs from setPoint only in where the value lies: splineValue applies the spline layout.
void splineSetPoint(void* object, void*, int curve, int index, double time, double value)
{
    VostTrackSt* t = trackOf(object);
    if (isPoint(t, index))
    {
        vostTrack_setTimeTag(t, index, time);
        if (float* v = splineValue(t, curve, index, PointValue))
            *v = static_cast<float>(value);
    }
    vostTrack_changed(t);
}

int splineInsertPoint(void* object, void*, int curve, double time, double value)
{
    VostTrackSt* t = trackOf(object);
    int index = 0;
    if (insertBlankPoint(t, time, index) < 0)
        return index;
    // Where rows vary, the new element needs its own row count to be seen as holding a value.
    if (t->mxVarRows)
        t->mxVarRows[index] = 1;
    if (float* v = splineValue(t, curve, index, PointValue))
        *v = static_cast<float>(value);
    vostTrack_changed(t);
    return index;
}
} // namespace

void spectrum_gui_bpf_install()
{
    auto& r = spectrum_gui_interface_bpf;
    fillHead(r, "bpf");
    r.get_size = getSize;
    r.get_point = getPoint;
    r.is_vector = isVector;
    r.insert_point = bpfInsertPoint;
    r.set_point = setPoint;
    r.remove_points = bpfRemovePoints;
    spectrum_set_gui_interface(gensym("bpf"), &r);
}

// Size, reading, setting and removal are the bpf callbacks; insertion differs because it has to
// fill in the other curves.
void spectrum_gui_multibpf_install()
{
    auto& r = spectrum_gui_interface_multibpf;
    fillHead(r, "multibpf");
    r.get_bpf_num = multibpfGetBpfNum;
    r.get_size = getSize;
    r.get_point = getPoint;
    r.is_vector = isVector;
    r.insert_point = multibpfInsertPoint;
    r.set_point = setPoint;
    r.remove_points = bpfRemovePoints;
    r.get_bpf = multibpfGetBpf;
    r.get_bpf_name = multibpfGetBpfName;
    r.get_min_max_values = multibpfGetMinMax;
    spectrum_set_gui_interface(gensym("multibpf"), &r);
}

// Size and removal work on whole elements and are shared; whatever touches a value goes through
// the spline layout.
void spectrum_gui_spline_install()
{
    auto& r = spectrum_gui_interface_spline;
    fillHead(r, "spline");
    r.get_size = getSize;
    r.get_point = splineGetPoint;
    r.get_first_control_point = splineGetFirst;
    r.get_second_control_point = splineGetSecond;
    r.insert_point = splineInsertPoint;
    r.set_point = splineSetPoint;
    r.set_first_control_point = splineSetFirst;
    r.set_second_control_point = splineSetSecond;
    r.remove_points = bpfRemovePoints;
    spectrum_set_gui_interface(gensym("spline"), &r);
}
