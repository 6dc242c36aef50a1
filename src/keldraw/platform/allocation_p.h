// Every allocation of pixel stores and memory blocks goes through these two functions, so
// that a test can make any one of them fail (fault_injection_p.h).
#pragma once

#include <cstddef>

namespace kd {

// Zeroed or not, 16-byte aligned (blocks of 4 MiB and more on a 2 MiB page, with huge pages
// asked for); null when the size is 0 or the memory cannot be had.
void* AllocateBytes(size_t bytes, bool zeroed);
void FreeBytes(void* block);

}  // namespace kd
