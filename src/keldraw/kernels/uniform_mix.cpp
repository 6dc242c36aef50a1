// One colour mixed in at one coverage, portable reference: MixChannel8 on every byte.
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/pixel_math_p.h"

namespace kd {
namespace {

void MixUniform32(BYTE* dst, uint32_t colour, uint32_t m, size_t n) {
  if (m == 255) return;
  for (size_t i = 0; i < 4 * n; ++i)
    dst[i] = static_cast<BYTE>(MixChannel8((colour >> (8 * (i % 4))) & 0xFF, dst[i], m));
}

}  // namespace

void FillUniformKernelsPortable(KernelTable* table) { table->mixUniform32 = MixUniform32; }

}  // namespace kd
