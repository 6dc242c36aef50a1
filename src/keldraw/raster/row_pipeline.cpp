// The per-row pipeline shared by the span primitive, the rectangle fill, the block transfer
// and the pen stamp (see row_pipeline_p.h).
#include "keldraw/raster/row_pipeline_p.h"

#include <cstring>

#include "keldraw/image/mix_kernel_p.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"

namespace kd {
namespace {

// Steps 4 to 6: texture, mask, ink.
void ModifyCoverage(const CoverageSteps& steps, LONG x0, LONG x1, LONG y, BYTE* cov,
                    size_t n) {
  if (steps.texture != nullptr) steps.texture->CombineTextureLine(x0, x1, y, cov);
  if (steps.mask != nullptr) steps.mask->CombineMaskLine(x0, x1, y, cov);
  if (steps.ink != nullptr) Kernels().combineLine(cov, steps.ink, n);
}

}  // namespace

void BuildCoverage(const CoverageSteps& steps, LONG x0, LONG x1, LONG y, BYTE* cov, size_t n) {
  if (steps.shield != nullptr) {
    steps.shield->GetHorLine(x0, x1, y, cov);
  } else {
    std::memset(cov, 0, n);
  }
  ModifyCoverage(steps, x0, x1, y, cov, n);
}

void FilterCoverage(const CoverageSteps& steps, LONG x0, LONG x1, LONG y, BYTE* cov, size_t n) {
  if (steps.shield != nullptr) steps.shield->FilterHorLine(x0, x1, y, cov);
  ModifyCoverage(steps, x0, x1, y, cov, n);
}

RowStore::RowStore(PKelDraw& dc)
    : m_dc(dc),
      m_mix(!dc.IsEnableRepeat() && dc.GetBitCount() >= 8 ? MixKernelOfType(dc.GetImageType())
                                                          : nullptr),
      m_bits(dc.GetBitCount()) {}

BYTE* RowStore::InPlace(LONG x0, LONG x1, LONG y) const {
  // The image is checked again on every row: a progress callback may have changed it.
  if (m_mix == nullptr || m_dc.IsEnableRepeat() || m_dc.GetBitCount() != m_bits || x0 < 0 ||
      x0 > x1 || x1 >= m_dc.GetImageWidth())
    return nullptr;
  BYTE* row = m_dc.GetRowBits(y);
  return row == nullptr ? nullptr : row + int64_t{x0} * (m_bits / 8);
}

BYTE* RowStore::Target(LONG x0, LONG x1, LONG y, BYTE* buffer) const {
  if (BYTE* stored = InPlace(x0, x1, y)) return stored;
  m_dc.GetHorLine(x0, x1, y, buffer);
  return buffer;
}

void RowStore::Mix(LONG x0, LONG x1, LONG y, const BYTE* colour, const BYTE* target,
                   const BYTE* cov) {
  BYTE* stored = InPlace(x0, x1, y);
  if (stored == nullptr || stored != target) {
    m_dc.MixHorLineWithGrayMask(x0, x1, y, colour, target, cov);
    return;
  }
  m_mix(stored, colour, stored, cov, static_cast<size_t>(int64_t{x1} - x0 + 1));
  m_dc.xInvalidate(RECT{x0, y, x1 + 1, y + 1});
}

void RowStore::Changed(LONG x0, LONG x1, LONG y) { m_dc.xInvalidate(RECT{x0, y, x1 + 1, y + 1}); }

void RowStore::Store(LONG x0, LONG x1, LONG y, const BYTE* colour) {
  BYTE* stored = InPlace(x0, x1, y);
  if (stored == nullptr) {
    m_dc.PutHorLine(x0, x1, y, colour);
    return;
  }
  CopyRow(stored, colour, static_cast<size_t>((int64_t{x1} - x0 + 1) * (m_bits / 8)));
  m_dc.xInvalidate(RECT{x0, y, x1 + 1, y + 1});
}

}  // namespace kd
