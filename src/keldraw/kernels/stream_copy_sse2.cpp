// Streaming copy with non-temporal 16-byte stores: the head up to a 16-byte boundary of dst
// and the tail behind the last whole block are copied plainly.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "keldraw/kernels/kernel_table_p.h"

namespace kd {
namespace {

void StreamCopy(BYTE* dst, const BYTE* src, size_t bytes) {
  size_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
  if (head > bytes) head = bytes;
  std::memcpy(dst, src, head);
  size_t i = head;
  for (; i + 16 <= bytes; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  }
  std::memcpy(dst + i, src + i, bytes - i);
}

void StreamFence() { _mm_sfence(); }

}  // namespace

void FillStreamKernelsSse2(KernelTable* table) {
  table->streamCopy = StreamCopy;
  table->streamFence = StreamFence;
}

}  // namespace kd
