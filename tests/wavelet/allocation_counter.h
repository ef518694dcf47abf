#pragma once

// Counts the program's allocations through operator new while a counting
// scope is open (the global operators are replaced in
// filterbank_allocation_test.cpp).

#include <cstddef>

namespace allocation
{

struct Counts
{
    std::size_t allocations = 0;
    std::size_t largest = 0; // bytes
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

} // namespace allocation
