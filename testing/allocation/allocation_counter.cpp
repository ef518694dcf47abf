// The program's global allocation operators, replaced to count what the
// current thread allocates while an allocation::Scope lives. Linked only into
// the test programs that count.

#include "testing/allocation/allocation_counter.h"

#include <cstdlib>
#include <new>

// The replaced operators pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
// All five variables are per thread, so an allocation made by another thread neither moves these
// counts nor uses up the failure set here.
thread_local bool counting = false;
thread_local allocation::Counts current;
thread_local bool failing = false;
// Numbered from 1. The count is raised before it is compared, so the first request is compared as
// 1 and a value of 0 fails none.
thread_local std::size_t failAt = 0;
thread_local std::size_t askedSoFar = 0;

// Whether this allocation is the one to fail.
bool fails()
{
    // The short circuit keeps the count still while no FailOne lives. Equality picks a single
    // request: with failAt 3, requests 1 and 2 pass, 3 fails and 4 passes again.
    return failing && ++askedSoFar == failAt;
}

void* allocate(std::size_t size)
{
    // Tested before counting, so a request made to fail shows in FailOne::asked() but not in a
    // Scope's counts.
    if (fails())
        return nullptr;
    if (counting)
    {
        ++current.allocations;
        if (size > current.largest)
            current.largest = size;
    }
    // malloc(0) may answer null, which operator new would take for exhaustion and throw; asking
    // for one byte avoids that.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (fails())
        return nullptr;
    if (counting)
    {
        ++current.allocations;
        if (size > current.largest)
            current.largest = size;
    }
    void* p = nullptr;
    const auto align = static_cast<std::size_t>(alignment);
    // posix_memalign accepts only powers of two that are multiples of the pointer size, so a
    // smaller alignment is raised: with 8-byte pointers, 4 becomes 8.
    if (posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, size == 0 ? 1 : size) !=
        0)
        return nullptr;
    return p;
}

void release(void* p)
{
    // Deleting null is legal and frees nothing, so it is not counted. A block made before the
    // scope opened does count when it is deleted inside it.
    if (counting && p != nullptr)
        ++current.releases;
    // free takes blocks from malloc and posix_memalign alike, so every delete form can end here.
    std::free(p);
}
} // namespace

void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(p);
}

namespace allocation
{
Scope::Scope()
{
    // Starts from zero, so scopes of one thread must not be nested: an inner one wipes the outer
    // one's counts and stops the counting when it ends.
    current = Counts();
    counting = true;
}
Scope::~Scope()
{
    counting = false;
}
Counts Scope::counts() const
{
    return current;
}

FailOne::FailOne(std::size_t which)
{
    failAt = which;
    askedSoFar = 0;
    failing = true;
}
FailOne::~FailOne()
{
    failing = false;
}
std::size_t FailOne::asked() const
{
    return askedSoFar;
}
bool FailOne::failed() const
{
    // With which = 2 and five requests the answer is true, since 5 >= 2. Zero needs its own test
    // because any count is >= 0.
    return failAt != 0 && askedSoFar >= failAt;
}
} // namespace allocation
