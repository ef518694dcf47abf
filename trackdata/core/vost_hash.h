#pragma once

#include "trackdata/core/vost_result.h"

#include <cstddef>
#include <cstdint>

// Tagged value: key and value of every hash table, info table and container
// listener value.
enum VostValTypeE
{
    VostValNone = 0,
    VostValInt = 1,
    VostValFloat = 2,
    VostValSymbol = 4,
    VostValString = 5,
    VostValObject = 6
};

union VostValUn
{
    int32_t i;
    float f;
    const char* s; // symbol id or string
    void* p;       // object
};

struct VostValSt
{
    int32_t type;
    VostValUn value;
};

struct VostHashEntrySt
{
    VostValSt key;
    VostValSt value;
    VostHashEntrySt* chainNext;
    VostHashEntrySt* listNext;
    VostHashEntrySt* listPrev;
};

// Chained hash table that also keeps its entries in insertion order. The list
// sentinels live inside the record: never copy a table by value.
struct VostHashSt
{
    uint32_t size;
    int32_t count;
    int32_t threshold;
    VostHashEntrySt** buckets;
    VostHashEntrySt head;
    VostHashEntrySt tail;
    // The entry a read by index reached last and its place (none: NULL), so
    // that reads of entries near each other walk from there, not from the
    // head. Reads by index move it: they must not overlap on two threads.
    mutable VostHashEntrySt* cursor;
    mutable int32_t cursorIndex;
};

// Returns 1, or 0 when the bucket array cannot be allocated.
int vostHash_init(VostHashSt* table, int sizeClass);
// The same table whose bucket array is made by its first insertion (which
// fails as an entry that cannot be allocated does): for tables that most
// owners never fill.
void vostHash_initEmpty(VostHashSt* table, int sizeClass);
void vostHash_clear(VostHashSt* table);
void vostHash_deinit(VostHashSt* table);

// 1: an existing entry got the value; 0: a new entry was added;
// -1: the entry could not be allocated (nothing stored).
int vostHash_insert(VostHashSt* table, const VostValSt* key, const VostValSt* value);
int vostHash_get(const VostHashSt* table, const VostValSt* key, VostValSt* valueOut);
int vostHash_getByIndex(const VostHashSt* table, int n, VostValSt* keyOut, VostValSt* valueOut);
// Steps along the entry lists that this thread's reads and edits by index
// have taken so far: what finding entries by index costs, for tests.
uint64_t vostHash_indexSteps();
int vostHash_setAtIndex(VostHashSt* table, int n, const VostValSt* key, const VostValSt* value);
int vostHash_remove(VostHashSt* table, const VostValSt* key);
int vostHash_removeValue(VostHashSt* table, const VostValSt* value);

// The entries in insertion order, one step each:
// for (const VostHashEntrySt* e = vostHash_first(t); e != nullptr; e = vostHash_next(t, e)).
// The table must not change during the walk.
const VostHashEntrySt* vostHash_first(const VostHashSt* table);
const VostHashEntrySt* vostHash_next(const VostHashSt* table, const VostHashEntrySt* entry);

typedef int (*VostHashApplyFn)(VostHashSt* table, VostValSt* key, VostValSt* value, void* userData);
void vostHash_apply(VostHashSt* table, VostHashApplyFn fn, void* userData);

// 0, or -1 when an entry could not be allocated (the entries before it are in).
int vostHash_copy(VostHashSt* dst, const VostHashSt* src);
int vostHash_insertFromHash(VostHashSt* dst, const VostHashSt* src);

// Counts; -1 when an entry of `out` could not be allocated.
int vostHash_intersect(const VostHashSt* a, const VostHashSt* b, VostHashSt* out);
int vostHash_match(const VostHashSt* a, const VostHashSt* b, VostHashSt* out);
int vostHash_mismatch(const VostHashSt* a, const VostHashSt* b, VostHashSt* out);

// Values equal under the key rules (same type code required).
int vostVal_equal(const VostValSt* a, const VostValSt* b);

// Hash of a text, its bytes up to its zero byte and at most `length`, under a
// key drawn once per process: names that a file chooses cannot be made to
// fall into one chain of any table.
uint64_t vostHash_text(const char* text, std::size_t length);
// The same hash of `length` bytes taken as they are (numbers a file chooses,
// such as stream numbers and signatures).
uint64_t vostHash_bytes(const void* bytes, std::size_t length);

// Interned copy of a NUL-terminated string; equal strings give the same
// pointer for the life of the process. NULL when memory runs out or for a
// NULL string.
const char* vostSymId(const char* string);
