#include "FailingAllocator.h"

#include <new>

namespace {

// Number of allocations still to succeed before one fails; negative: none fails by its number.
int g_allocationsBeforeFailure = -1;
// Size in bytes of the allocations that fail; 0: none fails by its size.
std::size_t g_failingSize = 0;

void* Allocate(std::size_t size, bool array) noexcept
{
    if (g_failingSize != 0 && size == g_failingSize)
        return nullptr;
    if (g_allocationsBeforeFailure == 0) {
        g_allocationsBeforeFailure = -1;
        return nullptr;
    }
    if (g_allocationsBeforeFailure > 0)
        --g_allocationsBeforeFailure;
    try {
        return array ? ::operator new[](size) : ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, true); }

namespace failing_alloc {

void FailAllocation(int number) { g_allocationsBeforeFailure = number; }

void FailAllocationsOfSize(std::size_t size) { g_failingSize = size; }

void Disarm()
{
    g_allocationsBeforeFailure = -1;
    g_failingSize = 0;
}

}  // namespace failing_alloc
