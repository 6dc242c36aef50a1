// Streaming copies: the SSE2 form where the build has it, else a plain copy.
#include "keldraw/kernels/stream_copy_p.h"

#include <cstring>

namespace kd {

void StreamCopy(BYTE* dst, const BYTE* src, size_t bytes) {
#if KD_KERNELS_X86
  StreamCopySse2(dst, src, bytes);
#else
  std::memcpy(dst, src, bytes);
#endif
}

void StreamFence() {
#if KD_KERNELS_X86
  StreamFenceSse2();
#endif
}

}  // namespace kd
