// Movable global memory blocks: a handle that owns a block, locked to get its address.
// Every block comes from kd::AllocateBytes, so allocation fault injection reaches it.
#pragma once

#include <cstddef>

#include "keldraw/platform/types.h"

// Allocation flags; any other bit is accepted and ignored.
#ifndef GMEM_MOVEABLE
constexpr UINT GMEM_MOVEABLE = 0x0002;
#endif
#ifndef GMEM_ZEROINIT
constexpr UINT GMEM_ZEROINIT = 0x0040;
#endif
// GlobalFlags of a handle that is not a live block.
#ifndef GMEM_INVALID_HANDLE
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;
#endif

// A new block of `bytes` bytes, zeroed with GMEM_ZEROINIT; null for 0 bytes, for a size whose
// bookkeeping would overflow, and when the memory cannot be had.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// The block's address; each call raises the lock count. Null for a null handle.
void* GlobalLock(HGLOBAL block);
// Lowers the lock count; TRUE while the block stays locked, FALSE once it is unlocked.
BOOL GlobalUnlock(HGLOBAL block);
// Frees the block, locked or not, and returns null; a null handle is ignored.
HGLOBAL GlobalFree(HGLOBAL block);
// The handle of the live block whose address (as GlobalLock returns it) is `address`; null
// for any other pointer. Never reads memory outside our own records.
HGLOBAL GlobalHandle(const void* address);
// Bytes in the block as allocated; 0 for a null handle.
size_t GlobalSize(HGLOBAL block);
// Low byte: the lock count (saturating at 255). High byte: the block's kind, 0 for every block
// made here. GMEM_INVALID_HANDLE for a null handle.
UINT GlobalFlags(HGLOBAL block);
