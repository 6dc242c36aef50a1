// Gradient rows, portable reference (gradient_line_p.h).
#include <cmath>

#include "keldraw/kernels/gradient_line_p.h"

namespace kd {
namespace {

void LinearLine(uint32_t* out, const GradientRow& g, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Worked out from i afresh, not by adding dx each time, so rounding errors do not build up
    // along the row.
    const float t = g.x + float(int32_t(i)) * g.dx;
    out[i] = g.table[TableIndex(t, g.extend)];
  }
}

void RadialLine(uint32_t* out, const GradientRow& g, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const float fi = float(int32_t(i));
    float t;
    const bool ok = RadialT(g, g.x + fi * g.dx, g.y + fi * g.dy, &t);
    // Where RadialT fails, the pixel is 0 and t is not read.
    out[i] = ok ? g.table[TableIndex(t, g.extend)] : 0;
  }
}

// Conic rows have no vector form: the angle is the C library's.
void ConicLine(uint32_t* out, const GradientRow& g, size_t n) {
  constexpr float kTurn = 6.28318530717958647692f;
  for (size_t i = 0; i < n; ++i) {
    const float fi = float(int32_t(i));
    // atan2 over a full turn gives -0.5 to 0.5, so g.angle is in turns too: 0.25 less an angle of
    // 0.5 is -0.25, which repeating wraps to 0.75.
    const float turns = std::atan2(g.y + fi * g.dy, g.x + fi * g.dx) / kTurn - g.angle;
    out[i] = g.table[TableIndex(turns, kExtendRepeat)];
  }
}

}  // namespace

// Runs before the AVX2 filler, which replaces the linear and radial entries and leaves the conic
// one.
void FillGradientKernelsPortable(KernelTable* table) {
  table->gradientLine[kGradientLinear] = LinearLine;
  table->gradientLine[kGradientRadial] = RadialLine;
  table->gradientLine[kGradientConic] = ConicLine;
}

}  // namespace kd
