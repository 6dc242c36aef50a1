// The kernels of pen lines painted as rows, portable reference: the stamps' points
// (RoundStampCoordinate, stamp_rows_p.h), the envelopes of their runs, the mixes of a
// sequence of coverage lines (MixChannel8, pixel_math_p.h) and the coverage of a shape value
// by the count of stamps at each column.
#include <algorithm>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/pixel_math_p.h"
#include "keldraw/kernels/stamp_rows_p.h"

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

void StampPoints(const StampLine& line, const double* t, size_t n, POINT* out) {
  for (size_t i = 0; i < n; ++i)
    out[i] = POINT{RoundStampCoordinate(line.dx * t[i] / line.len + line.cx),
                   RoundStampCoordinate(line.dy * t[i] / line.len + line.cy)};
}

void CoverageByCount(BYTE* out, const uint16_t* counts, uint16_t times, BYTE value, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = counts[i] >= times ? value : 255;
}

}  // namespace

void FillStampRowKernelsPortable(KernelTable* table) {
  table->envelopeLow = Envelope<true>;
  table->envelopeHigh = Envelope<false>;
  table->mixSteps8 = MixSteps8;
  table->stampPoints = StampPoints;
  table->coverageByCount = CoverageByCount;
}

}  // namespace kd
