#pragma once

#include <cstddef>
#include <mutex>

// Allocation used by the track-data library. Every allocation goes through
// here so that tests can make the n-th one fail and check that failures are
// reported and leave records consistent.
void* vostMem_alloc(std::size_t bytes);
void* vostMem_calloc(std::size_t count, std::size_t bytes);
void* vostMem_realloc(void* block, std::size_t bytes);
void vostMem_free(void* block);

// Allocations this thread asked for and did not get (the system gave none,
// or a test failed them): a caller that must know whether anything it
// called lost data to memory compares the count before and after.
unsigned long vostMem_failures();

// Lets the next `count` allocations succeed and fails every later one;
// a negative count turns failures off. For tests only.
void vostMem_failAfter(long count);
// Lets the next `count` allocations succeed, fails the one after and lets
// every later one succeed: a failure that only the count reports. For tests.
void vostMem_failOnlyAfter(long count);

// The one lock of the process-wide tables: the symbol table, the listener
// free lists and the user-type registry. List messages reach them from the
// scheduler and from the main thread. Never held while calling out.
std::mutex& vostGlobalMutex();

// Element counts multiplied into a byte size; false when it would overflow.
bool vostMem_checkedSize(std::size_t a, std::size_t b, std::size_t c, std::size_t* out);
