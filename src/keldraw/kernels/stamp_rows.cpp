// The kernels of pen lines painted as rows, portable reference: the envelopes of the stamps'
// runs and the mixes of a sequence of coverage lines (MixChannel8, pixel_math_p.h).
#include <algorithm>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/pixel_math_p.h"

namespace kd {
namespace {

template <bool kLow>
void Envelope(const int32_t* a, const int32_t* b, size_t taps, int32_t* out, size_t n) {
  for (size_t j = 0; j < n; ++j) {
    int32_t v = a[j] + b[0];
    for (size_t i = 1; i < taps; ++i) v = kLow ? std::min(v, a[j + i] + b[i]) : std::max(v, a[j + i] + b[i]);
    out[j] = v;
  }
}

void MixSteps8(BYTE* bytes, const BYTE* colour, const BYTE* cov, size_t stride,
               const uint32_t* times, size_t steps, size_t n) {
  for (size_t j = 0; j < steps; ++j, cov += stride)
    for (uint32_t k = 0; k < times[j]; ++k)
      for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(MixChannel8(colour[i], bytes[i], cov[i]));
}

}  // namespace

void FillStampRowKernelsPortable(KernelTable* table) {
  table->envelopeLow = Envelope<true>;
  table->envelopeHigh = Envelope<false>;
  table->mixSteps8 = MixSteps8;
}

}  // namespace kd
