/*
 * Backs a record of callbacks with an in-memory FakeTable, so that a test can look afterwards at
 * how the record was used. Each slot gets the table as its first argument, so one record can serve
 * several tables, and the counters and the log live in the table. The lock slots move lockDepth,
 * and the cell slots compare it with zero to count accesses made outside a lock. Misuse is counted
 * rather than stopped where that can be done: an unlocked write still takes effect, but a bad
 * index leaves the cells alone.
 */
#include "testing/editors/FakeTableRecords.h"

#include <cstdio>
#include <memory>

namespace
{
FakeTable* T(void* object)
{
    return static_cast<FakeTable*>(object);
}

void note(FakeTable* t, const std::string& entry)
{
    t->log.push_back(entry);
}

// Slots call this before they check their indexes, so a write refused for a bad index still has
// its log entry. get_object and release_object come through here too and count as unlocked writes
// when no lock is held.
void write(FakeTable* t, const std::string& entry)
{
    if (t->lockDepth <= 0)
        ++t->unlockedWrites;
    note(t, entry);
}

// Valid rows run from 0 to rows() - 1: with 3 rows and 2 columns, row 3 or column 2 is refused and
// counted.
bool cellOk(FakeTable* t, int row, int column)
{
    if (row < 0 || row >= t->rows() || column < 0 || column >= t->columns)
    {
        ++t->badIndexes;
        return false;
    }
    return true;
}

// Returns the cell's kind and sets only the output that belongs to it, so a caller must look at
// the result before it reads number, integer or text.
int getValue(void* o, void*, int row, int column, double* number, int* integer, char** text)
{
    FakeTable* t = T(o);
    ++t->getValueCalls;
    if (t->lockDepth <= 0)
        ++t->unlockedReads;
    // The row range is widened before the index check, so a row out of range shows in minRowRead
    // or maxRowRead as well as in badIndexes.
    if (row < t->minRowRead)
        t->minRowRead = row;
    if (row > t->maxRowRead)
        t->maxRowRead = row;
    if (!cellOk(t, row, column))
        return 4;
    // Synthetic numbers need no stored cells: row 2, column 3 gives 2 * 31 + 3 = 65 and so
    // 1000065. The remainder is at most 8999998, which keeps the result at seven digits.
    if (t->syntheticRows >= 0)
    {
        *number = 1000000.0 + static_cast<double>((row * 31 + column) % 8999999);
        return 0;
    }
    const FakeCell& c = t->at(row, column);
    switch (c.kind)
    {
    case 0:
        *number = c.number;
        break;
    case 1:
        *integer = c.integer;
        break;
    // The caller gets a pointer into the cell's own string, which holds only until the cell is
    // changed or removed.
    case 2:
        *text = c.nullText ? nullptr : const_cast<char*>(c.text.c_str());
        break;
    case 3:
        // Unlike kind 2, this writes into the caller's memory: *text must already point to at
        // least 64 bytes, and longer text is cut to 63 characters.
        std::snprintf(*text, 64, "%s", c.text.c_str());
        break;
    default:
        break;
    }
    return c.kind;
}
} // namespace

// Row 2, column 3 gets 23. Values repeat past ten columns, as row 0, column 10 and row 1, column 0
// both get 10. Neither count may be negative, because the casts would make it a huge size.
void FakeTable::fillNumbers(int rowCount, int columnCount)
{
    columns = columnCount;
    cells.assign(static_cast<size_t>(rowCount), std::vector<FakeCell>(static_cast<size_t>(columnCount)));
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columnCount; ++c)
            at(r, c).number = r * 10 + c;
}

// The row is not checked here, so slots call cellOk first. A row shorter than columns is widened
// on access, which lets a test fill cells with uneven rows.
FakeCell& FakeTable::at(int row, int column)
{
    auto& line = cells[static_cast<size_t>(row)];
    if (line.size() < static_cast<size_t>(columns))
        line.resize(static_cast<size_t>(columns));
    return line[static_cast<size_t>(column)];
}

bool FakeTable::has(const std::string& entry) const
{
    for (const auto& e : log)
        if (e == entry)
            return true;
    return false;
}

// Matches by prefix, so "set_float 1" also counts "set_float 10 0"; end the prefix with a space to
// pick a single row.
int FakeTable::count(const std::string& prefix) const
{
    int n = 0;
    for (const auto& e : log)
        if (e.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

// Resets the record of use but keeps the cells, the released list and the current lock depth.
void FakeTable::clearLog()
{
    log.clear();
    unlockedWrites = unlockedReads = badIndexes = 0;
    getValueCalls = 0;
    // Starting values that the first read replaces on both sides; with no read, the minimum stays
    // above the maximum.
    minRowRead = 1 << 30;
    maxRowRead = -1;
    // A lock still held during the clear counts towards the new maximum.
    maxLockDepth = lockDepth;
}

_dralGuiInterfaceMatrix* FakeTableRecords::record(const char* name)
{
    // Holding the records by pointer keeps their addresses fixed when the vector grows.
    static std::vector<std::unique_ptr<_dralGuiInterfaceMatrix>> kept;
    auto r = std::make_unique<_dralGuiInterfaceMatrix>();
    r->name = name;
    r->second_name = name;
    r->lock_data = [](void* o, void*, int exclusive)
    {
        FakeTable* t = T(o);
        ++t->lockDepth;
        if (t->lockDepth > t->maxLockDepth)
            t->maxLockDepth = t->lockDepth;
        if (t->logLocks)
            note(t, "lock " + std::to_string(t->lockDepth) + (exclusive != 0 ? " exclusive" : ""));
    };
    // An unlock without a lock takes the depth to -1, so the next lock only brings it back to 0
    // and accesses under it count as unlocked.
    r->unlock_data = [](void* o, void*)
    {
        FakeTable* t = T(o);
        --t->lockDepth;
        if (t->logLocks)
            note(t, "unlock " + std::to_string(t->lockDepth));
    };
    r->get_default_config = [](void* o, void*) -> const char* { return T(o)->defaultConfig.c_str(); };
    r->get_matrix_config = [](void* o, void*, int* numeric, int* base)
    {
        *numeric = T(o)->numericCells;
        *base = T(o)->rowNumberBase;
    };
    r->get_rows = [](void* o, void*) { return T(o)->rows(); };
    r->get_cols = [](void* o, void*) { return T(o)->columns; };
    r->get_value = getValue;
    r->set_float = [](void* o, void*, int row, int column, double v)
    {
        FakeTable* t = T(o);
        write(t, "set_float " + std::to_string(row) + " " + std::to_string(column));
        if (cellOk(t, row, column))
            t->at(row, column) = FakeCell{0, v, 0, {}, false};
    };
    r->set_int = [](void* o, void*, int row, int column, int v)
    {
        FakeTable* t = T(o);
        write(t, "set_int " + std::to_string(row) + " " + std::to_string(column));
        if (cellOk(t, row, column))
            t->at(row, column) = FakeCell{1, 0.0, v, {}, false};
    };
    // A null text is stored as an empty string with nullText false, so reading the cell back gives
    // a non-null pointer.
    r->set_string = [](void* o, void*, int row, int column, const char* text)
    {
        FakeTable* t = T(o);
        write(t, "set_string " + std::to_string(row) + " " + std::to_string(column));
        if (cellOk(t, row, column))
            t->at(row, column) = FakeCell{2, 0.0, 0, text != nullptr ? text : "", false};
    };
    // On a bad index the three outputs stay as the caller set them. *caption must point to at
    // least 1024 bytes.
    r->get_object = [](void* o, void*, int row, int column, void** object, void** record,
                       char** caption)
    {
        FakeTable* t = T(o);
        write(t, "get_object " + std::to_string(row) + " " + std::to_string(column));
        if (!cellOk(t, row, column))
            return;
        *object = t->cellObject;
        *record = t->cellRecord;
        std::snprintf(*caption, 1024, "%s", t->caption.c_str());
    };
    r->release_object = [](void* o, void*, void* object)
    {
        FakeTable* t = T(o);
        write(t, "release_object");
        t->released.push_back(object);
    };
    // The limit is the size of columnNames, not columns: a column without a name answers null and
    // is not counted as a bad index.
    r->get_column_name = [](void* o, void*, int column) -> const char*
    {
        FakeTable* t = T(o);
        if (t->lockDepth <= 0)
            ++t->unlockedReads;
        if (column < 0 || column >= static_cast<int>(t->columnNames.size()) ||
            !t->columnNames[static_cast<size_t>(column)].has_value())
            return nullptr;
        return t->columnNames[static_cast<size_t>(column)]->c_str();
    };
    r->get_toolbar_config = [](void* o, void*, int* available, int* append)
    {
        *available = T(o)->toolbarAvailable;
        *append = T(o)->appendNewRows;
    };
    // A row equal to rows() appends. Returns 1 on success and 0 on refusal; a refusal asked for
    // through insertFails is not counted as a bad index.
    r->insert_row = [](void* o, void*, int row) -> int
    {
        FakeTable* t = T(o);
        write(t, "insert_row " + std::to_string(row));
        if (t->insertFails || row < 0 || row > t->rows())
        {
            if (!t->insertFails)
                ++t->badIndexes;
            return 0;
        }
        t->cells.insert(t->cells.begin() + row, std::vector<FakeCell>(static_cast<size_t>(t->columns)));
        return 1;
    };
    r->remove_row = [](void* o, void*, int row)
    {
        FakeTable* t = T(o);
        write(t, "remove_row " + std::to_string(row));
        if (row < 0 || row >= t->rows())
        {
            ++t->badIndexes;
            return;
        }
        t->cells.erase(t->cells.begin() + row);
    };
    kept.push_back(std::move(r));
    return kept.back().get();
}
