// Allocation fault injection for the library's own tests (not installed).
#pragma once

#include <cstdint>

namespace kd::test {

// Makes the n-th allocation from now (1 = the next one) fail; 0 switches failure off.
void FailAllocationAt(int64_t n);
// Allocations attempted since the process started, failed ones included.
int64_t AllocationCount();
// Blocks handed out and not yet freed: a leak check for out-of-memory paths.
int64_t LiveAllocations();

}  // namespace kd::test
