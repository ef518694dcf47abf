#pragma once

// Counts the program's allocations through operator new while a counting
// scope is open. Linking the library morvane_allocation_counter replaces the
// program's global allocation operators.

#include <cstddef>

namespace allocation
{

struct Counts
{
    std::size_t allocations = 0;
    std::size_t releases = 0; // deletes of what was allocated
    std::size_t largest = 0;  // bytes
};

// Counts what the current thread allocates while it lives.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Counts counts() const;
};

// Fails one allocation of the current thread while it lives, as the system would fail
// it: operator new throws std::bad_alloc and its nothrow forms answer null. The
// allocation failed is the one numbered `which` (from 1) among those the thread asks for
// meanwhile; 0 fails none. Every allocation asked is counted.
class FailOne
{
public:
    explicit FailOne(std::size_t which);
    ~FailOne();
    FailOne(const FailOne&) = delete;
    FailOne& operator=(const FailOne&) = delete;
    // The allocations asked for so far, and whether the one to fail was among them.
    std::size_t asked() const;
    bool failed() const;
};

} // namespace allocation
