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

} // namespace allocation
