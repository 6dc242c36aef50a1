// Copies into memory that will not be read again soon: large fills store their rows past the
// caches (no line is read in only to be overwritten), where the build has streaming stores.
#pragma once

#include <cstddef>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/platform/types.h"

namespace kd {

// Copies bytes from src to dst (not overlapping); the stores may bypass the caches.
void StreamCopy(BYTE* dst, const BYTE* src, size_t bytes);
// Orders the streamed stores before everything that follows; call once after the copies.
void StreamFence();

#if KD_KERNELS_X86
void StreamCopySse2(BYTE* dst, const BYTE* src, size_t bytes);
void StreamFenceSse2();
#endif

}  // namespace kd
