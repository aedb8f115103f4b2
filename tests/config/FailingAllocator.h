// Allocation failures on demand for the configuration tests. Every record allocation of the
// readers uses the non-throwing operator new; FailingAllocator.cpp replaces those forms, so a
// program that links it runs as a program of its own.
#pragma once

#include <cstddef>

namespace failing_alloc {

// Makes the non-throwing allocation with this 0-based number fail, counting from now.
void FailAllocation(int number);

// Makes every non-throwing allocation of exactly this many bytes fail; 0 ends it.
void FailAllocationsOfSize(std::size_t size);

// Ends both kinds of failure.
void Disarm();

// Ends both kinds of failure at the end of its scope.
struct DisarmAtExit {
    DisarmAtExit() = default;
    DisarmAtExit(const DisarmAtExit&) = delete;
    DisarmAtExit& operator=(const DisarmAtExit&) = delete;
    ~DisarmAtExit() { Disarm(); }
};

}  // namespace failing_alloc
