// Matrix, info and summary records: a track's elements, its info entries, or
// one track index across a container's buffers, as tables.

#include "box/gui_adapters_internal.h"

#include "trackdata/core/vost_container.h"

#include <cstdio>

using namespace spectrum_gui;

// Fills three records of callbacks through which a table editor reads and edits a track cell by
// cell, and registers them by name in the install functions at the end. The callbacks keep no
// state between calls: they resolve the object with trackOf and work directly on the track or its
// container. Value getters return a CellKind that tells the caller which output to read. Edits
// made in place are announced with vostTrack_changed, those made through the container with a
// posted notice. The matrix record can also open one element as a view track, which must go back
// through its release callback.
_dralGuiInterfaceMatrix spectrum_gui_interface_matrix{};
_dralGuiInterfaceInfo spectrum_gui_interface_info{};
_dralGuiInterfaceSummary spectrum_gui_interface_summary{};

namespace
{
// Result codes of the get_value callbacks. NumberCell goes with the double output and IntegerCell
// with the int output. TextCell replaces the caller's text pointer with a string the caller does
// not own, while CaptionCell prints into the buffer that pointer already refers to.
enum CellKind
{
    NumberCell = 0,
    IntegerCell = 1,
    TextCell = 2,
    CaptionCell = 3,
    NoCell = 4
};

// Caption buffers the table editor hands in.
constexpr size_t cellCaptionSize = 64;
constexpr size_t objectCaptionSize = 1024;

// Interning is what lets the result outlive the local buffer. The longest int, -2147483648, needs
// 12 bytes with its terminator, so 16 are enough.
const char* internedNumber(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return vostSymId(text);
}

// ---- matrix: one row per element; [time], value columns, [label]

struct MatrixShape
{
    // Must stay declared before values: members are initialized in declaration order, and values
    // is computed from m and n.
    int m, n;        // element rows and columns
    bool time;       // a time column first
    // A 1x4 element gives 4 columns and a 3x1 element gives 3, one per number. A 3x4 element gives
    // a single column, which shows a caption instead of numbers.
    int values;      // value columns
    bool label;      // a label column last

    // Without matrix data m and n are both 0, so values is 0 and just the time and label columns
    // can remain.
    explicit MatrixShape(const VostTrackSt* t)
        : m(t->mxData ? t->mxRows : 0), n(t->mxData ? t->mxCols : 0), time(t->timeTags != nullptr),
          values(m <= 1 || n <= 1 ? m * n : 1), label(t->nonNumType != 0)
    {
    }
    bool isMatrix() const { return m >= 2 && n >= 2; }
    int columns() const { return values + (time ? 1 : 0) + (label ? 1 : 0); }
    // Value column of a table column, -1 for the time or label column.
    int valueColumn(int col) const
    {
        // With a time column, 3 values and a label, table columns 1 to 3 map to values 0 to 2.
        // Column 0 gives -1 and column 4 gives 3, which is past the last value, so both return -1.
        const int v = col - (time ? 1 : 0);
        return v >= 0 && v < values ? v : -1;
    }
    bool isTime(int col) const { return time && col == 0; }
    bool isLabel(int col) const { return label && col == values + (time ? 1 : 0); }
};

// Accepts rows up to the larger of the two sizes, which can be more than the size that
// matrixGetRows reports. The other matrix callbacks use it as their guard before indexing the
// per-element arrays.
bool isElement(const VostTrackSt* t, int row)
{
    return row >= 0 && row < std::max(t->size, t->writtenSize);
}

// The row must already have passed isElement, because mxVarRows is indexed unchecked. Capping at m
// keeps a stored count from reaching past the element's slot.
int elementRows(const VostTrackSt* t, int row)
{
    const int m = t->mxData ? t->mxRows : 0;
    return t->mxVarRows ? std::min(t->mxVarRows[row], m) : m;
}

// Where value column v of an element lives: down a column vector, along
// anything else. Null outside the element's own rows.
float* matrixValue(const VostTrackSt* t, int row, int v)
{
    const MatrixShape shape(t);
    if (!isElement(t, row) || v < 0 || v >= std::max(shape.values, 1) || !t->mxData)
        return nullptr;
    // For a 3x1 element v = 2 becomes row 2, column 0; for a 1x4 element it becomes row 0, column
    // 2. A full matrix only lets v = 0 through, which is its first value.
    const int r = shape.n == 1 ? v : 0;
    const int c = shape.n == 1 ? 0 : v;
    // An element may hold fewer rows than the matrix. If a 3x1 element has a count of 2, v = 2
    // yields null, which matrixGetValue shows as 0.0 and matrixSetFloat leaves unwritten.
    if (r >= elementRows(t, row) || c >= shape.n)
        return nullptr;
    // Elements are spaced by the full matrix size, not by their own row count, so a short element
    // still occupies a whole slot.
    return t->mxData + row * valuesPerElement(t) + r * shape.n + c;
}

void matrixGetConfig(void* object, void*, int* numeric, int* rowBase)
{
    const VostTrackSt* t = trackOf(object);
    // The table counts as purely numeric only if there is no label column and no matrix captions,
    // since both of those cells carry text.
    const MatrixShape shape(t);
    *numeric = t->nonNumType == 0 && (shape.m < 2 || shape.n < 2) ? 1 : 0;
    *rowBase = 0;
}

int matrixGetRows(void* object, void*) { return trackOf(object)->size; }
int matrixGetCols(void* object, void*) { return MatrixShape(trackOf(object)).columns(); }

// Tests the time column, then the label column, and treats what is left as a value column. The
// shape is rebuilt on each call, so a change of dimensions or time tags shows up at the next read.
int matrixGetValue(void* object, void*, int row, int col, double* number, int*, char** text)
{
    const VostTrackSt* t = trackOf(object);
    const MatrixShape shape(t);
    if (!isElement(t, row))
        return NoCell;
    if (shape.isTime(col))
    {
        *number = t->timeTags[row];
        return NumberCell;
    }
    if (shape.isLabel(col))
    {
        const char* label = vostTrack_getNonNumericSymbol(t, row);
        *text = const_cast<char*>(label ? label : "");
        return TextCell;
    }
    const int v = shape.valueColumn(col);
    if (v < 0)
        return NoCell;
    // Columns come before rows in this caption: a full 3x4 element reads "[matrix 4 3]", and one
    // whose own count is 1 reads "[vector 4 1]". The caller's buffer must hold at least
    // cellCaptionSize bytes.
    if (shape.isMatrix())
    {
        const int rows = elementRows(t, row);
        if (text && *text)
            std::snprintf(*text, cellCaptionSize, "[%s %d %d]", rows == 1 ? "vector" : "matrix",
                          shape.n, rows);
        return CaptionCell;
    }
    const float* value = matrixValue(t, row, v);
    *number = value ? static_cast<double>(*value) : 0.0;
    return NumberCell;
}

// Shared by float and integer edits. A row that is no element, or a label column without symbol
// storage, returns early and announces nothing.
void matrixSetFloat(void* object, void*, int row, int col, double value)
{
    VostTrackSt* t = trackOf(object);
    const MatrixShape shape(t);
    if (!isElement(t, row))
        return;
    if (shape.isTime(col))
    {
        vostTrack_setTimeTag(t, row, value);
    }
    else if (shape.isLabel(col))
    {
        if (!vostTrack_hasNonNumericSymbol(t))
            return;
        char text[256];
        // Labels are symbols, so a number typed into the label column is stored as its text. The
        // format keeps six significant digits: 0.5 becomes "0.5" and 1234567 becomes
        // "1.23457e+06".
        std::snprintf(text, sizeof text, "%g", value);
        vostTrack_setNonNumericSymbol(t, row, vostSymId(text));
    }
    else if (float* v = matrixValue(t, row, shape.valueColumn(col)))
    {
        *v = static_cast<float>(value);
    }
    vostTrack_changed(t);
}

// Every int fits a double exactly, so passing through the float setter loses nothing on the way
// there.
void matrixSetInt(void* object, void* handle, int row, int col, int value)
{
    matrixSetFloat(object, handle, row, col, value);
}

void matrixSetString(void* object, void*, int row, int col, const char* text)
{
    VostTrackSt* t = trackOf(object);
    // Text is accepted in the label column alone; time and value cells take numbers through
    // matrixSetFloat.
    if (!isElement(t, row) || !MatrixShape(t).isLabel(col) || !vostTrack_hasNonNumericSymbol(t))
        return;
    vostTrack_setNonNumericSymbol(t, row, vostSymId(text ? text : ""));
    vostTrack_changed(t);
}

// The key under which a view remembers its outer track. matrixGetObject writes the entry and
// matrixReleaseObject reads it, so both must use the same symbol.
const char* outerTrackKey() { return vostSymId("outerTrack"); }

// A row vector over one element of the outer track, sharing its storage.
void matrixGetObject(void* object, void*, int row, int, void** viewObject, void** record,
                     char** caption)
{
    VostTrackSt* outer = trackOf(object);
    *viewObject = nullptr;
    *record = nullptr;
    // The outputs are already null here, so a bad row, missing data or a failed creation leaves
    // the caller with no object to release.
    if (!isElement(outer, row) || !outer->mxData)
        return;
    const MatrixShape shape(outer);
    const int rows = elementRows(outer, row);
    VostTrackSt* view = vostTrack_create();
    if (!view)
        return;
    // This reference belongs to the caller of get_object and is dropped at the end of
    // matrixReleaseObject.
    vostTrack_retain(view);
    // The element's rows become the view's elements. A 3x4 element turns into 3 elements of one
    // row and 4 columns, so its numbers get value columns of their own instead of a caption.
    view->mxRows = 1;
    view->mxCols = shape.n;
    view->mxData = outer->mxData + row * valuesPerElement(outer);
    // The outer track's writes change these values: nothing may follow the view.
    view->serial = 0;
    // Uses the element's own row count, so unused rows of a short element stay out of the view.
    view->maxSize = view->size = view->writtenSize = rows;
    view->sampleRate = 0.0;
    view->samplePeriod = 0.0;
    // With the container and track index copied, matrixGetColumnName can look up the container's
    // column names for the view too.
    view->container = outer->container;
    view->bufferIndex = outer->bufferIndex;
    view->trackIndex = outer->trackIndex;
    // The view points into the outer track's storage, so it holds a reference on that track. The
    // info entry set below carries the pointer to the place where the reference is given up.
    vostTrack_retain(outer);
    VostValSt value{};
    value.type = VostValObject;
    value.value.p = outer;
    vostTrack_setInfo(view, outerTrackKey(), &value);
    vostTrack_changedReset(view);
    *viewObject = view;
    *record = spectrum_get_gui_interface(gensym("matrix"));
    if (caption && *caption)
    {
        // Rows come before columns in this caption, the reverse of the cell caption in
        // matrixGetValue.
        const char* kind = rows == 1 || shape.n == 1 ? "vector" : "matrix";
        if (outer->timeTags)
            std::snprintf(*caption, objectCaptionSize, "[%s %d %d] at time %g (index %d)", kind,
                          rows, shape.n, outer->timeTags[row], row);
        else
            std::snprintf(*caption, objectCaptionSize, "[%s %d %d] at index %d", kind, rows,
                          shape.n, row);
    }
}

// Counterpart of matrixGetObject, to be called once for each view it handed out. It drops the
// reference on the outer track, detaches the borrowed data and then drops the view.
void matrixReleaseObject(void*, void*, void* viewObject)
{
    VostTrackSt* view = trackOf(viewObject);
    if (!view)
        return;
    // The entry lives in the view's info, so it has to be read before the view is released. The
    // type check prevents another kind of value from being taken for a track pointer.
    VostValSt outer{};
    if (vostTrack_getInfo(view, outerTrackKey(), &outer) && outer.type == VostValObject)
        vostTrack_release(static_cast<VostTrackSt*>(outer.value.p));
    // The data is borrowed: the view must not free it.
    view->mxData = nullptr;
    view->mxRows = view->mxCols = 0;
    view->maxSize = view->size = view->writtenSize = 0;
    vostTrack_release(view);
}

// Names follow the same column order as matrixGetValue. Names built in a local buffer are interned
// before they are returned, because the buffer ends with the call.
const char* matrixGetColumnName(void* object, void*, int col)
{
    const VostTrackSt* t = trackOf(object);
    const MatrixShape shape(t);
    if (shape.isTime(col))
        return vostSymId("[time]");
    if (shape.isLabel(col))
    {
        const char* name = vostNonNumUserType_getName(t->nonNumType);
        char text[300];
        std::snprintf(text, sizeof text, "[%s]", name ? name : "?");
        return vostSymId(text);
    }
    const int v = shape.valueColumn(col);
    if (v < 0)
        return vostSymId("");
    // Answers null when the track belongs to no container, which makes the callers below fall back
    // to a generic name.
    auto containerName = [&](int column) -> const char* {
        if (!t->container || t->trackIndex < 0)
            return nullptr;
        return vostContainer_getTrackMxColName(t->container, t->trackIndex, column);
    };
    if (shape.m == 1 && shape.n == 1)
    {
        const char* name = containerName(0);
        return name ? name : vostSymId("[scalar]");
    }
    // Only the first column is spelled out, so a 3x1 track gets the headings "row: 0", "1" and
    // "2".
    if (shape.n == 1 && shape.m >= 2)
        return v == 0 ? vostSymId("row: 0") : internedNumber(v);
    // Container names win column by column. Unnamed columns use their index, with "col: 0" for the
    // first.
    if (shape.m == 1 && shape.n >= 2)
    {
        if (const char* name = containerName(v))
            return name;
        return v == 0 ? vostSymId("col: 0") : internedNumber(v);
    }
    char text[64];
    // A star marks tracks whose elements have their own row counts: 3x4 data reads "[matrix 4 3]",
    // or "[matrix 4 3*]" with variable rows.
    if (shape.isMatrix())
        std::snprintf(text, sizeof text, "[matrix %d %d%s]", shape.n, shape.m,
                      t->mxVarRows ? "*" : "");
    else
        std::snprintf(text, sizeof text, "[vector %d %d]", shape.n, shape.m);
    return vostSymId(text);
}

void matrixGetToolbarConfig(void*, void*, int* show, int* append)
{
    *show = 1;
    *append = 0;
}

int matrixInsertRow(void* object, void*, int row)
{
    VostTrackSt* t = trackOf(object);
    // Taken before the insertion, so that an appended row can still be located at the old end of
    // the data.
    const int written = t->writtenSize;
    if (vostTrack_insert(t, row, 1, 0.0) <= 0)
        return 0;
    // A row that is negative or past the written data means append. With 5 written elements, row 2
    // gives i = 2, while -1 and 9 both give 5.
    const int i = row < 0 || row >= written ? written : row;
    // The new element repeats its predecessor's time, so tags that were in ascending order stay
    // so; at the front it gets 0.
    if (t->timeTags)
        t->timeTags[i] = i > 0 ? t->timeTags[i - 1] : 0.0;
    if (t->mxData && t->mxVarRows)
        t->mxVarRows[i] = 1;
    // Gives the new element an empty label rather than leaving its item unset by this code.
    if (t->nonNumType == VostNonNumLabel && t->nonNumItems)
        vostTrack_setNonNumericSymbol(t, i, vostSymId(""));
    vostTrack_changed(t);
    return 1;
}

void matrixRemoveRow(void* object, void*, int row)
{
    VostTrackSt* t = trackOf(object);
    if (isElement(t, row) && vostTrack_remove(t, row, 1, 0.0) > 0)
        vostTrack_changed(t);
}

// ---- info: key and value of each info entry

const char* infoDefaultConfig(void*, void*)
{
    return "bgcolor 182 200 218, header bgcolor 169 188 211, header bordercolor 134 154 185, "
           "header visible columns, grid color 126 166 183, header fontstyle bold";
}

void infoGetConfig(void*, void*, int* numeric, int* rowBase) { *numeric = *rowBase = 0; }
int infoGetRows(void* object, void*) { return trackOf(object)->info.count; }
int twoColumns(void*, void*) { return 2; }

// Column 0 is the key and any other column is the value. The value's stored type selects the
// output, and types without a table form, such as the track object a matrix view keeps, give
// NoCell.
int infoGetValue(void* object, void*, int row, int col, double* number, int* integer, char** text)
{
    const char* key = nullptr;
    VostValSt value{};
    if (vostTrack_getInfoAtIndex(trackOf(object), row, &key, &value) == 0)
        return NoCell;
    if (col == 0)
    {
        *text = const_cast<char*>(key ? key : "");
        return TextCell;
    }
    switch (value.type)
    {
    case VostValInt:
        *integer = value.value.i;
        return IntegerCell;
    case VostValFloat:
        *number = static_cast<double>(value.value.f);
        return NumberCell;
    case VostValSymbol:
        *text = const_cast<char*>(value.value.s ? value.value.s : "");
        return TextCell;
    default:
        return NoCell;
    }
}

// Announces a change only if the entry was really set, so a failed edit causes no redraw.
void infoSetValue(VostTrackSt* t, int row, const char* key, const VostValSt& value)
{
    if (vostTrack_setInfoAtIndex(t, row, key, &value))
        vostTrack_changed(t);
}

void infoSetFloat(void* object, void*, int row, int col, double value)
{
    // A number cannot be a key, so numeric edits of column 0 are ignored.
    if (col != 1)
        return;
    VostValSt v{};
    v.type = VostValFloat;
    v.value.f = static_cast<float>(value);
    infoSetValue(trackOf(object), row, nullptr, v);
}

void infoSetInt(void* object, void* handle, int row, int col, int value)
{
    // Integers take the float path too, so an edited entry is stored as VostValFloat and
    // infoGetValue then reports it as NumberCell.
    infoSetFloat(object, handle, row, col, value);
}

void infoSetString(void* object, void*, int row, int col, const char* text)
{
    VostTrackSt* t = trackOf(object);
    const char* key = nullptr;
    VostValSt value{};
    // Reads the entry first, both to reject a missing row and because a rename has to pass the
    // current value back along with the new key.
    if (vostTrack_getInfoAtIndex(t, row, &key, &value) == 0)
        return;
    const char* symbol = vostSymId(text ? text : "");
    if (col == 0)
    {
        infoSetValue(t, row, symbol, value);
        return;
    }
    VostValSt v{};
    v.type = VostValSymbol;
    v.value.s = symbol;
    infoSetValue(t, row, nullptr, v);
}

const char* infoGetColumnName(void*, void*, int col)
{
    return col == 0 ? "Info Key" : col == 1 ? "Info Value" : "";
}

void infoGetToolbarConfig(void*, void*, int* show, int* append) { *show = *append = 1; }

// The requested position is not used. The entry starts with a placeholder key and value, which the
// user then edits through infoSetString.
int infoInsertRow(void* object, void*, int)
{
    VostTrackSt* t = trackOf(object);
    VostValSt v{};
    v.type = VostValSymbol;
    v.value.s = vostSymId("<undefined>");
    vostTrack_setInfo(t, vostSymId("<undefined>"), &v);
    vostTrack_changed(t);
    return 1;
}

void infoRemoveRow(void* object, void*, int row)
{
    VostTrackSt* t = trackOf(object);
    // Passing null for both key and value is the removal request; infoSetValue always passes a
    // value.
    if (vostTrack_setInfoAtIndex(t, row, nullptr, nullptr))
        vostTrack_changed(t);
}

// ---- summary: the view's track index in every buffer

const char* summaryDefaultConfig(void*, void*) { return "bgcolor 227 227 227"; }

void summaryGetConfig(void*, void*, int* numeric, int* rowBase)
{
    *numeric = 0;
    *rowBase = 1;
}

VostContainerSt* summaryContainer(void* object, void* handle)
{
    // A container handed in as the handle takes precedence over the one the track belongs to.
    return handle ? static_cast<VostContainerSt*>(handle) : trackOf(object)->container;
}

int summaryGetRows(void* object, void* handle)
{
    const VostContainerSt* c = summaryContainer(object, handle);
    return c ? c->numBuffers : 0;
}

int eightColumns(void*, void*) { return 8; }

// Table rows are buffer indexes, while the track index is fixed by the viewed object. Null covers
// a missing container, an unset index and a row outside the buffers, so callers need a single
// test.
VostTrackSt* summaryTrack(void* object, void* handle, int row)
{
    const VostContainerSt* c = summaryContainer(object, handle);
    const int index = trackOf(object)->trackIndex;
    if (!c || index < 0 || row < 0 || row >= c->numBuffers)
        return nullptr;
    return vostContainer_getTrackByIndex(c, row, index);
}

int summaryGetValue(void* object, void* handle, int row, int col, double* number, int* integer,
                    char** text)
{
    const VostTrackSt* t = summaryTrack(object, handle, row);
    if (!t)
        return NoCell;
    switch (col)
    {
    case 0:
    {
        const char* name = vostContainer_getBufferName(summaryContainer(object, handle), row);
        *text = const_cast<char*>(name ? name : "");
        return TextCell;
    }
    case 1: *integer = t->maxSize; return IntegerCell;
    case 2: *integer = t->size; return IntegerCell;
    case 3: *integer = t->mxCols; return IntegerCell;
    case 4: *integer = t->mxRows; return IntegerCell;
    case 5: *number = t->sampleRate; return NumberCell;
    case 6: *number = t->samplePeriod; return NumberCell;
    case 7: *number = t->sampleOffset; return NumberCell;
    default: return NumberCell;
    }
}

int truncated(double value)
{
    // Clamps before the cast, because converting an out-of-range double to int is undefined. 3.9
    // gives 3 and 3e9 gives 2147483647.
    return static_cast<int>(std::max(std::min(value, 2147483647.0), -2147483648.0));
}

void summarySetFloat(void* object, void* handle, int row, int col, double value)
{
    VostTrackSt* t = summaryTrack(object, handle, row);
    // NaN is the one value that differs from itself. It has to be stopped here, since the clamp in
    // truncated would let it through to the cast.
    if (!t || value != value)
        return;
    VostContainerSt* c = summaryContainer(object, handle);
    const int index = trackOf(object)->trackIndex;
    switch (col)
    {
    case 1:
        vostContainer_setTrackMaxSize(c, row, index, truncated(value));
        break;
    case 3:
        // The dimensions are set as a pair, so the one not being edited is read from the current
        // track. After this call t may no longer be the container's track and must not be used.
        vostContainer_setTrackMxDimensions(c, row, index, t->mxRows, truncated(value));
        break;
    case 4:
        vostContainer_setTrackMxDimensions(c, row, index, truncated(value), t->mxCols);
        break;
    // Size and sample properties are changed on the track itself, so these cases announce it
    // directly and return before the container notice.
    case 2: vostTrack_setSize(t, truncated(value)); vostTrack_changed(t); return;
    case 5: vostTrack_setSampleRate(t, value); vostTrack_changed(t); return;
    case 6: vostTrack_setSamplePeriod(t, value); vostTrack_changed(t); return;
    case 7: vostTrack_setSampleOffset(t, value); vostTrack_changed(t); return;
    default: return;
    }
    // The track was replaced by a modified copy: listeners rebuild later.
    spectrum_post_container_notice(c, row, index, VostContainerTrackPropertiesChanged);
}

void summarySetInt(void* object, void* handle, int row, int col, int value)
{
    summarySetFloat(object, handle, row, col, value);
}

void summarySetString(void* object, void* handle, int row, int col, const char* text)
{
    VostContainerSt* c = summaryContainer(object, handle);
    if (col != 0 || !c || row < 0 || row >= c->numBuffers)
        return;
    vostContainer_setBufferName(c, row, vostSymId(text ? text : ""));
    // The name belongs to the buffer and not to one track, hence -1 as the track index.
    spectrum_post_container_notice(c, row, -1, VostContainerBufferRenamed);
}

const char* summaryGetColumnName(void*, void*, int col)
{
    static const char* const names[] = {"max size",    "size",          "matrix columns",
                                        "matrix rows", "sample rate",   "sample period",
                                        "sample offset"};
    if (col == 0)
        return gensym("buffername")->name;
    // The array leaves out the buffer name, so column 1 reads names[0] and column 7 reads
    // names[6].
    return col >= 1 && col <= 7 ? names[col - 1] : "";
}

void summaryGetToolbarConfig(void*, void*, int* show, int* append) { *show = *append = 0; }
} // namespace

void spectrum_gui_matrix_install()
{
    auto& r = spectrum_gui_interface_matrix;
    fillHead(r, "matrix");
    r.get_matrix_config = matrixGetConfig;
    r.get_rows = matrixGetRows;
    r.get_cols = matrixGetCols;
    r.get_value = matrixGetValue;
    r.set_float = matrixSetFloat;
    r.set_int = matrixSetInt;
    r.set_string = matrixSetString;
    r.get_object = matrixGetObject;
    r.release_object = matrixReleaseObject;
    r.get_column_name = matrixGetColumnName;
    r.get_toolbar_config = matrixGetToolbarConfig;
    r.insert_row = matrixInsertRow;
    r.remove_row = matrixRemoveRow;
    // Registration comes last, once the callbacks are in place. matrixGetObject looks up this same
    // symbol to supply the record for its views.
    spectrum_set_gui_interface(gensym("matrix"), &r);
}

void spectrum_gui_info_install()
{
    auto& r = spectrum_gui_interface_info;
    fillHead(r, "info");
    r.get_default_config = infoDefaultConfig;
    r.get_matrix_config = infoGetConfig;
    r.get_rows = infoGetRows;
    r.get_cols = twoColumns;
    r.get_value = infoGetValue;
    r.set_float = infoSetFloat;
    r.set_int = infoSetInt;
    r.set_string = infoSetString;
    r.get_column_name = infoGetColumnName;
    r.get_toolbar_config = infoGetToolbarConfig;
    r.insert_row = infoInsertRow;
    r.remove_row = infoRemoveRow;
    spectrum_set_gui_interface(gensym("info"), &r);
}

void spectrum_gui_summary_install()
{
    auto& r = spectrum_gui_interface_summary;
    fillHead(r, "summary");
    r.get_default_config = summaryDefaultConfig;
    r.get_matrix_config = summaryGetConfig;
    r.get_rows = summaryGetRows;
    r.get_cols = eightColumns;
    r.get_value = summaryGetValue;
    r.set_float = summarySetFloat;
    r.set_int = summarySetInt;
    r.set_string = summarySetString;
    r.get_column_name = summaryGetColumnName;
    r.get_toolbar_config = summaryGetToolbarConfig;
    spectrum_set_gui_interface(gensym("summary"), &r);
}
