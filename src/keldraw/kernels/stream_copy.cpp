// Streaming copy, portable: a plain copy, nothing to order.
#include <cstring>

#include "keldraw/kernels/kernel_table_p.h"

namespace kd {
namespace {

void StreamCopy(BYTE* dst, const BYTE* src, size_t bytes) { std::memcpy(dst, src, bytes); }
void StreamFence() {}

}  // namespace

void FillStreamKernelsPortable(KernelTable* table) {
  table->streamCopy = StreamCopy;
  table->streamFence = StreamFence;
}

}  // namespace kd
