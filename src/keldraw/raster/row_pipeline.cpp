// The per-row pipeline shared by the span primitive, the rectangle fill, the block transfer
// and the pen stamp (see row_pipeline_p.h).
#include "keldraw/raster/row_pipeline_p.h"

#include <cstring>

#include "keldraw/image/mix_kernel_p.h"
#include "keldraw/kernels/pixel_math_p.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"

namespace kd {
namespace {

// Steps 4 to 6: texture, mask, ink, opacity.
void ModifyCoverage(const CoverageSteps& steps, LONG x0, LONG x1, LONG y, BYTE* cov,
                    size_t n) {
  if (steps.texture != nullptr) steps.texture->CombineTextureLine(x0, x1, y, cov);
  if (steps.mask != nullptr) steps.mask->CombineMaskLine(x0, x1, y, cov);
  if (steps.ink != nullptr) Kernels().combineLine(cov, steps.ink, n);
  if (steps.opacity != 255) {
    const uint32_t g = steps.opacity;
    for (size_t i = 0; i < n; ++i) cov[i] = static_cast<BYTE>(CombineCoverage(cov[i], g));
  }
}

}  // namespace

void BuildCoverage(const CoverageSteps& steps, LONG x0, LONG x1, LONG y, BYTE* cov, size_t n) {
  if (steps.shield != nullptr) {
    steps.shield->GetHorLine(x0, x1, y, cov);
  } else if (steps.texture == nullptr && steps.mask == nullptr && steps.ink == nullptr) {
    // The opacity alone: the scaled coverage of zero.
    std::memset(cov, 255 - steps.opacity, n);
    return;
  } else {
    std::memset(cov, 0, n);
  }
  ModifyCoverage(steps, x0, x1, y, cov, n);
}

void FilterCoverage(const CoverageSteps& steps, LONG x0, LONG x1, LONG y, BYTE* cov, size_t n) {
  // cov is not cleared here: it already holds the caller's shape, and zeros would paint the whole
  // span.
  if (steps.shield != nullptr) steps.shield->FilterHorLine(x0, x1, y, cov);
  ModifyCoverage(steps, x0, x1, y, cov, n);
}

RowStore::RowStore(PKelDraw& dc, const RowPlan& plan)
    : m_dc(dc), m_plan(plan), m_mix(MixKernelOfType(dc.GetImageType())) {}

void RowStore::AfterProgress() {
  if (!m_plan.Callback()) return;
  m_plan.AfterProgress();
  m_mix = MixKernelOfType(m_dc.GetImageType());
}

BYTE* RowStore::Target(LONG x0, LONG x1, LONG y, BYTE* buffer) const {
  if (BYTE* stored = Stored(x0, x1, y)) return stored;
  m_dc.GetHorLine(x0, x1, y, buffer);
  return buffer;
}

void RowStore::Mix(LONG x0, LONG x1, LONG y, const BYTE* colour, const BYTE* target,
                   const BYTE* cov) {
  BYTE* stored = Stored(x0, x1, y);
  if (stored == nullptr || stored != target) {
    m_dc.MixHorLineWithGrayMask(x0, x1, y, colour, target, cov);
    return;
  }
  m_mix(stored, colour, stored, cov, static_cast<size_t>(int64_t{x1} - x0 + 1));
  Changed(x0, x1, y);
}

void RowStore::Store(LONG x0, LONG x1, LONG y, const BYTE* colour) {
  BYTE* stored = Stored(x0, x1, y);
  if (stored == nullptr) {
    m_dc.PutHorLine(x0, x1, y, colour);
    return;
  }
  CopyRow(stored, colour, static_cast<size_t>((int64_t{x1} - x0 + 1) * m_plan.PixelBytes()));
  Changed(x0, x1, y);
}

namespace test {
// On a line of its own: every plan reads it, and the small calls' stores must not slow it.
alignas(64) bool g_fastPathsOff = false;
void DisableFastPaths(bool off) { g_fastPathsOff = off; }
}  // namespace test

}  // namespace kd
