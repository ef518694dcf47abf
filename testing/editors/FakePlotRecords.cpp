/*
 * Serves a scatterplot record from in-memory rows, labels and connections, and logs what its
 * callers do. The data slots enter through reading, which counts the call by slot name and notes a
 * missing lock, then check rows and columns before they touch anything. Getters write an output
 * only when they have a value for it, so callers must set defaults first. set_value and set_values
 * change the rows as well as logging the write, while remove_connections and relink_connection
 * only log it. All state sits in the FakePlotData passed in, so one record serves many objects.
 */
#include "testing/editors/FakePlotRecords.h"

#include <algorithm>
#include <limits>

namespace
{
FakePlotData& data(void* object) { return *static_cast<FakePlotData*>(object); }

// Entry point of the reading and the writing slots alike. The slot text is the key that callsOf
// looks up, so it must match the record's member name. A call outside a lock is counted and still
// served.
FakePlotData& reading(void* object, const char* slot)
{
    FakePlotData& d = data(object);
    ++d.calls[slot];
    if (d.lockDepth <= 0)
        ++d.unlockedReads;
    return d;
}

bool rowOk(FakePlotData& d, int row)
{
    if (row >= 0 && row < d.numPoints())
        return true;
    ++d.badRows;
    return false;
}

// Writes the cell into out when the column is a real one; other columns leave out.
void cell(FakePlotData& d, int row, int column, double* out)
{
    // A negative row turns into a huge size_t and fails the size test. The row's own length is
    // tested too, because rows need not be as long as columnNames.
    if (column >= 0 && static_cast<size_t>(row) < d.rows.size()
        && static_cast<size_t>(column) < d.rows[static_cast<size_t>(row)].size())
        *out = d.rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// Tells a usable write column from an unmapped one. Real columns are 0 and up and special ones -2
// to -6, so -3 passes, while -1 (not found) and -7 are counted as bad. A real column past the end
// of the row also passes here; the callers test the length before they store.
bool writable(FakePlotData& d, int column)
{
    const bool ok = column >= 0 || (column <= -2 && column >= -6);
    if (!ok)
        ++d.badWriteColumns;
    return ok;
}

void lockData(void* o, void*, int exclusive)
{
    data(o).lock(exclusive);
}

void unlockData(void* o, void*)
{
    data(o).unlock();
}

int numBuffers(void* o, void*) { return static_cast<int>(data(o).buffers.size()); }

void* getBuffer(void* o, void*, int index)
{
    FakePlotData& d = data(o);
    return index >= 0 && index < static_cast<int>(d.buffers.size())
               ? d.buffers[static_cast<size_t>(index)]
               : nullptr;
}

// The buffer queries bypass reading, so they are neither counted as calls nor expected to hold the
// lock.
int bufferIndex(void* o, void*) { return data(o).bufferIndex; }

int numPoints(void* o, void*) { return reading(o, "get_num_points").numPoints(); }
int numColumns(void* o, void*)
{
    return static_cast<int>(reading(o, "get_num_columns").columnNames.size());
}
int numLinks(void* o, void*) { return reading(o, "get_num_links").numLinks; }

// Special names win over real columns of the same name, and a null name, meaning an unused
// argument, gives -1.
int lookUp(FakePlotData& d, const char* name)
{
    if (name == nullptr)
        return -1;
    const auto special = d.specialColumns.find(name);
    if (special != d.specialColumns.end())
        return special->second;
    return d.column(name);
}

// Resolves up to twenty names in one call. An output whose name is unknown is left as the caller
// set it, so callers must initialise the indexes.
void columnIndexes(void* o, void*, const char* n1, const char* n2, const char* n3,
                   const char* n4, const char* n5, const char* n6, const char* n7,
                   const char* n8, const char* n9, const char* n10, const char* n11,
                   const char* n12, const char* n13, const char* n14, const char* n15,
                   const char* n16, const char* n17, const char* n18, const char* n19,
                   const char* n20, int* i1, int* i2, int* i3, int* i4, int* i5, int* i6,
                   int* i7, int* i8, int* i9, int* i10, int* i11, int* i12, int* i13, int* i14,
                   int* i15, int* i16, int* i17, int* i18, int* i19, int* i20)
{
    FakePlotData& d = reading(o, "get_column_indexes");
    const char* names[] = {n1,  n2,  n3,  n4,  n5,  n6,  n7,  n8,  n9,  n10,
                           n11, n12, n13, n14, n15, n16, n17, n18, n19, n20};
    int* out[] = {i1,  i2,  i3,  i4,  i5,  i6,  i7,  i8,  i9,  i10,
                  i11, i12, i13, i14, i15, i16, i17, i18, i19, i20};
    for (size_t k = 0; k < 20; ++k)
    {
        const int index = lookUp(d, names[k]);
        // Only -1 means not found; special indexes such as -2 are negative too and must reach the
        // caller.
        if (index != -1)
            *out[k] = index;
    }
}

// Like get_column_indexes, but over the linked view's connection columns and without special
// names. A negative view leaves the outputs alone; otherwise the view number makes no difference,
// as there is one linked view.
void connectionColumnIndexes(void* o, void*, int view, const char* n1, const char* n2,
                             const char* n3, const char* n4, const char* n5, const char* n6,
                             int* i1, int* i2, int* i3, int* i4, int* i5, int* i6)
{
    FakePlotData& d = reading(o, "get_connection_column_indexes");
    if (view < 0)
        return;
    const char* names[] = {n1, n2, n3, n4, n5, n6};
    int* out[] = {i1, i2, i3, i4, i5, i6};
    for (size_t k = 0; k < 6; ++k)
    {
        const auto it = std::find(d.connectionColumnNames.begin(), d.connectionColumnNames.end(),
                                  std::string(names[k] != nullptr ? names[k] : ""));
        if (it != d.connectionColumnNames.end())
            *out[k] = static_cast<int>(it - d.connectionColumnNames.begin());
    }
}

void pointGeometry(void* o, void*, int row, double* x, double* y, double* w, double* h,
                   double* a, double* t, int xc, int yc, int wc, int hc, int ac, int tc)
{
    FakePlotData& d = reading(o, "get_point_geometry");
    // A bad row leaves all outputs untouched, as does an unmapped column for its own output.
    if (!rowOk(d, row))
        return;
    cell(d, row, xc, x);
    cell(d, row, yc, y);
    cell(d, row, wc, w);
    cell(d, row, hc, h);
    cell(d, row, ac, a);
    cell(d, row, tc, t);
}

void pointColors(void* o, void*, int row, double* ec, double* eo, double* fc, double* fo,
                 int ecc, int eoc, int fcc, int foc)
{
    FakePlotData& d = reading(o, "get_point_colors");
    if (!rowOk(d, row))
        return;
    cell(d, row, ecc, ec);
    cell(d, row, eoc, eo);
    cell(d, row, fcc, fc);
    cell(d, row, foc, fo);
}

// Finds connection j of a row, or null. A bad row and a bad j both add to badRows; a valid row
// that has no connection list gives null without being counted.
const FakePlotConnection* connectionAt(FakePlotData& d, int row, int j)
{
    if (!rowOk(d, row) || static_cast<size_t>(row) >= d.connections.size())
        return nullptr;
    const auto& list = d.connections[static_cast<size_t>(row)];
    if (j < 0 || static_cast<size_t>(j) >= list.size())
    {
        ++d.badRows;
        return nullptr;
    }
    return &list[static_cast<size_t>(j)];
}

int numConnections(void* o, void*, int view, int row)
{
    FakePlotData& d = reading(o, "get_num_connections");
    // The order matters: a negative view answers 0 before the row is checked, so it never adds to
    // badRows.
    if (view < 0 || !rowOk(d, row) || static_cast<size_t>(row) >= d.connections.size())
        return 0;
    return static_cast<int>(d.connections[static_cast<size_t>(row)].size());
}

void getConnection(void* o, void*, int, int row, int j, int* target, double* style,
                   double* thickness, double* colour, double* opacity, double* headSize,
                   double* weight, int sc, int tc, int cc, int oc, int hc, int wc)
{
    FakePlotData& d = reading(o, "get_connection");
    const FakePlotConnection* c = connectionAt(d, row, j);
    if (c == nullptr)
        return;
    *target = c->target;
    // Indexes the connection's own values, not the point's row. A missing value leaves the
    // caller's default in place.
    auto value = [c](int column, double* out) {
        if (column >= 0 && static_cast<size_t>(column) < c->values.size())
            *out = c->values[static_cast<size_t>(column)];
    };
    value(sc, style);
    value(tc, thickness);
    value(cc, colour);
    value(oc, opacity);
    value(hc, headSize);
    value(wc, weight);
}

void pointLabel(void* o, void*, int, int row, char** text, double* xo, double* yo, double* pos,
                double* colour, double* opacity, double* size, double* style, int textc,
                int xoc, int yoc, int posc, int cc, int oc, int sc, int stc)
{
    FakePlotData& d = reading(o, "get_point_label");
    if (!rowOk(d, row))
        return;
    // Hands out a pointer into the stored label, not a copy. It goes stale once that label is
    // changed or the labels vector is reallocated or erased from.
    if (textc >= 0 && static_cast<size_t>(row) < d.labels.size())
        *text = d.labels[static_cast<size_t>(row)].data();
    cell(d, row, xoc, xo);
    cell(d, row, yoc, yo);
    cell(d, row, posc, pos);
    cell(d, row, cc, colour);
    cell(d, row, oc, opacity);
    cell(d, row, sc, size);
    cell(d, row, stc, style);
}

void removePoints(void* o, void*, int count, int* rowList, int buffer)
{
    FakePlotData& d = reading(o, "remove_points");
    // A negative count is taken as an empty list.
    std::vector<int> removed(rowList, rowList + std::max(0, count));
    // Logged before the sort below, so removedRows keeps the order the caller gave.
    d.removedRows.push_back(removed);
    d.removedBuffers.push_back(buffer);
    std::sort(removed.begin(), removed.end());
    // Erasing from the highest row down keeps the lower indexes valid. For rows 1 and 3, row 3
    // goes first and row 1 is still row 1; the other way round, old row 3 would have moved to 2.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        if (rowOk(d, *it))
        {
            d.rows.erase(d.rows.begin() + *it);
            // Labels and connections may be shorter than rows, so each is tested before its entry
            // is erased with the row.
            if (static_cast<size_t>(*it) < d.labels.size())
                d.labels.erase(d.labels.begin() + *it);
            if (static_cast<size_t>(*it) < d.connections.size())
                d.connections.erase(d.connections.begin() + *it);
        }
}

void removeConnections(void* o, void*, int source, int target, int buffer)
{
    FakePlotData& d = reading(o, "remove_connections");
    // Logged only; the stored connections stay as they are. The source goes in the row field and
    // the target in the column field.
    d.writes.push_back({"remove_connections", source, buffer, target, 0.0});
}

void setValues(void* o, void*, int row, int buffer, int xc, int yc, double x, double y)
{
    FakePlotData& d = reading(o, "set_values");
    // All checks come before the first write, so a bad column or row leaves no half-done edit.
    // They stop at the first failure, so one call adds at most one to the misuse counts.
    if (!writable(d, xc) || !writable(d, yc) || !rowOk(d, row))
        return;
    d.writes.push_back({"set_values", row, buffer, xc, x});
    d.writes.push_back({"set_values", row, buffer, yc, y});
    // Special columns have no cell in the rows, so a write to them shows up only in the log.
    if (xc >= 0 && static_cast<size_t>(xc) < d.rows[static_cast<size_t>(row)].size())
        d.rows[static_cast<size_t>(row)][static_cast<size_t>(xc)] = x;
    if (yc >= 0 && static_cast<size_t>(yc) < d.rows[static_cast<size_t>(row)].size())
        d.rows[static_cast<size_t>(row)][static_cast<size_t>(yc)] = y;
}

void setValue(void* o, void*, int row, int buffer, int column, double value)
{
    FakePlotData& d = reading(o, "set_value");
    if (!writable(d, column) || !rowOk(d, row))
        return;
    d.writes.push_back({"set_value", row, buffer, column, value});
    if (column >= 0 && static_cast<size_t>(column) < d.rows[static_cast<size_t>(row)].size())
        d.rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = value;
}

// Appends a full-width row with zeros in the columns not given: with three columns, xc 0, yc 1 and
// the point (3, 4), the new row is 3, 4, 0. It makes no entry in writes; the new row and the call
// count are its trace.
void addPoint(void* o, void*, int xc, int yc, double x, double y)
{
    FakePlotData& d = reading(o, "add_point");
    if (!writable(d, xc) || !writable(d, yc))
        return;
    std::vector<double> values(d.columnNames.size(), 0.0);
    if (xc >= 0 && static_cast<size_t>(xc) < values.size())
        values[static_cast<size_t>(xc)] = x;
    if (yc >= 0 && static_cast<size_t>(yc) < values.size())
        values[static_cast<size_t>(yc)] = y;
    d.addRow(values);
}

void columnMinMax(void* o, void*, int, double* min, double* max, int column)
{
    FakePlotData& d = reading(o, "get_column_min_max");
    if (column < 0 || d.rows.empty())
        return;
    // Starting from the extreme values lets the first cell found replace both. Rows too short to
    // hold the column are skipped.
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    for (const auto& row : d.rows)
        if (static_cast<size_t>(column) < row.size())
        {
            lo = std::min(lo, row[static_cast<size_t>(column)]);
            hi = std::max(hi, row[static_cast<size_t>(column)]);
        }
    *min = lo;
    *max = hi;
}

// Finds the rows with the smallest and largest value, then reads the size column from those same
// two rows. If any row lacks the value column, it returns with no output written.
void bounds(void* o, void*, double* min, double* max, double* sizeAtMin, double* sizeAtMax, int,
            int valueColumn, int sizeColumn)
{
    FakePlotData& d = reading(o, "get_bounds");
    if (valueColumn < 0 || d.rows.empty())
        return;
    size_t lo = 0, hi = 0;
    const auto v = static_cast<size_t>(valueColumn);
    for (size_t r = 0; r < d.rows.size(); ++r)
    {
        if (v >= d.rows[r].size())
            return;
        // Strict comparisons keep the first row on a tie: for values 4, 1, 1, 7, lo is row 1 and
        // hi is row 3.
        if (d.rows[r][v] < d.rows[lo][v])
            lo = r;
        if (d.rows[r][v] > d.rows[hi][v])
            hi = r;
    }
    *min = d.rows[lo][v];
    *max = d.rows[hi][v];
    cell(d, static_cast<int>(lo), sizeColumn, sizeAtMin);
    cell(d, static_cast<int>(hi), sizeColumn, sizeAtMax);
}

void relink(void* o, void*, int source, int target)
{
    FakePlotData& d = reading(o, "relink_connection");
    // Logs the new link without changing the connections; the -1 fills the buffer field, as this
    // slot is given no buffer.
    d.writes.push_back({"relink_connection", source, -1, target, 0.0});
}

int viewIndex(void* o, void*, const char* name)
{
    // Uses data rather than reading, so the call is counted but asking for a view outside a lock
    // is not noted.
    FakePlotData& d = data(o);
    ++d.calls["get_view_index"];
    const auto it = d.views.find(name != nullptr ? name : "");
    return it != d.views.end() ? it->second : -1;
}
} // namespace

int FakePlotData::column(const std::string& name) const
{
    const auto it = std::find(columnNames.begin(), columnNames.end(), name);
    return it != columnNames.end() ? static_cast<int>(it - columnNames.begin()) : -1;
}

int FakePlotData::callsOf(const std::string& slot) const
{
    // find instead of operator[] leaves the map unchanged, so asking about a slot that was not
    // called adds no entry.
    const auto it = calls.find(slot);
    return it != calls.end() ? it->second : 0;
}

void FakePlotData::addRow(std::vector<double> values, const std::string& label)
{
    // Rows, labels and connections are parallel lists indexed by row, so each new row adds an
    // entry to all three, even if empty.
    rows.push_back(std::move(values));
    labels.push_back(label);
    connections.emplace_back();
}

_dral_guiInterfaceScatterplot* fakeScatterplotRecord()
{
    // Built once and shared by all callers, so a slot changed through the returned pointer stays
    // changed for later users.
    static _dral_guiInterfaceScatterplot record = [] {
        _dral_guiInterfaceScatterplot r{};
        r.name = "scatterplot";
        r.lock_data = lockData;
        r.unlock_data = unlockData;
        r.get_num_buffers = numBuffers;
        r.get_buffer = getBuffer;
        r.get_buffer_index = bufferIndex;
        r.get_num_points = numPoints;
        r.get_num_columns = numColumns;
        r.get_num_links = numLinks;
        r.get_column_indexes = columnIndexes;
        r.get_connection_column_indexes = connectionColumnIndexes;
        r.get_point_geometry = pointGeometry;
        r.get_point_colors = pointColors;
        r.get_num_connections = numConnections;
        r.get_connection = getConnection;
        r.get_point_label = pointLabel;
        r.remove_points = removePoints;
        r.remove_connections = removeConnections;
        r.set_values = setValues;
        r.set_value = setValue;
        r.add_point = addPoint;
        r.get_column_min_max = columnMinMax;
        r.get_bounds = bounds;
        r.relink_connection = relink;
        r.get_view_index = viewIndex;
        return r;
    }();
    return &record;
}
