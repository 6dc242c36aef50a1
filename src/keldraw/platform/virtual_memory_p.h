// Virtual memory regions: page-aligned, zero-filled, committed read-write as a whole. A region
// is one allocation from kd::AllocateBytes, so allocation fault injection reaches it.
#pragma once

#include <cstddef>

#include "keldraw/platform/types.h"

#ifndef MEM_COMMIT
constexpr DWORD MEM_COMMIT = 0x00001000;
#endif
#ifndef MEM_RESERVE
constexpr DWORD MEM_RESERVE = 0x00002000;
#endif
#ifndef MEM_RELEASE
constexpr DWORD MEM_RELEASE = 0x00008000;
#endif
#ifndef MEM_FREE
constexpr DWORD MEM_FREE = 0x00010000;
#endif
#ifndef PAGE_READWRITE
constexpr DWORD PAGE_READWRITE = 0x04;
#endif

// What VirtualQuery reports about the region holding an address.
struct MEMORY_BASIC_INFORMATION {
  void* BaseAddress;     // the page holding the address
  void* AllocationBase;  // the start of the region
  size_t RegionSize;     // bytes from BaseAddress to the end of the region
  DWORD State;           // MEM_COMMIT: every page of a region is committed
  DWORD Protect;         // PAGE_READWRITE
};

// With a null address: a new region of `bytes` bytes rounded up to whole pages, committed
// read-write (type must hold MEM_COMMIT, protection must be PAGE_READWRITE). With an
// address inside a live region: commits the pages over [address, address + bytes), which
// must lie in that region, and returns the first of them. Null on any other request.
void* VirtualAlloc(void* address, size_t bytes, DWORD type, DWORD protection);
// Releases the region starting at `address` (bytes 0, type MEM_RELEASE); FALSE otherwise.
BOOL VirtualFree(void* address, size_t bytes, DWORD type);
// Describes the live region holding `address` and returns sizeof(*info); 0 when the address
// lies in none of our regions (nothing is written then).
size_t VirtualQuery(const void* address, MEMORY_BASIC_INFORMATION* info, size_t length);
