/*
 * Composites one span at a time onto a context, in three stages: coverage, kernel, store. Paint
 * works on the stored row itself where the context gives a pointer to it, else on a copy fetched
 * and put back; contexts not of 32 bits a pixel go through PaintConverted. These routes share the
 * buffers Reserve cuts from one block, so Paint needs a successful Reserve and spans no wider than
 * its n.
 */
#include "keldraw/paint/paint_rows_p.h"

#include "keldraw/image/alpha_rows_p.h"
#include "keldraw/platform/global_memory_p.h"

namespace kd {

PaintRows::PaintRows(PKelDraw& dc, int32_t op, BYTE opacity)
    : m_dc(dc),
      m_store(dc),
      m_steps(CoverageSteps::Of(dc)),
      m_type(dc.GetImageType()),
      m_kernel(Kernels().composite[op][m_type == KD_TYPE_RGBA32 ? 0 : 1]) {
  m_steps.opacity = opacity;
  // The constructor cannot report failure, so Reserve tests whether this lookup is valid.
  if (IsIndexed(m_type)) m_nearest.emplace(dc.GetPalette());
}

bool PaintRows::Reserve(int64_t n) {
  if (n <= 0 || n > KD_MAX_IMAGE_SIDE || (m_nearest && !m_nearest->Valid())) return false;
  // Rows of the context's own format take at most 6 bytes a pixel, and a byte to spare.
  const int64_t own = 6 * n + 8;
  // The slices below follow the order of this sum: 25n + 16 bytes in all, 2516 for n = 100.
  BYTE* base = m_block.Alloc(GMEM_MOVEABLE, static_cast<size_t>(4 * n + 4 * n + n + n + 3 * n + 2 * own));
  if (base == nullptr) return false;
  m_source = base;
  m_work = m_source + 4 * n;
  m_cov = m_work + 4 * n;
  m_pick = m_cov + n;
  m_bgr = m_pick + n;
  m_target = m_bgr + 3 * n;
  m_colour = m_target + own;
  return true;
}

BYTE* PaintRows::OpaqueStore(LONG x0, LONG x1, LONG y) const {
  return m_type == KD_TYPE_RGBA32 && !m_steps.Any() ? m_store.Stored(x0, x1, y) : nullptr;
}

void PaintRows::Paint(LONG x0, LONG x1, LONG y, const BYTE* source, const BYTE* ink) {
  const size_t n = static_cast<size_t>(int64_t{x1} - x0 + 1);
  // Set on every call, null included, so that no earlier span's ink carries over.
  m_steps.ink = ink;
  const BYTE* cov = nullptr;
  if (m_steps.Any()) {
    BuildCoverage(m_steps, x0, x1, y, m_cov, n);
    cov = m_cov;
  }
  if (m_dc.GetBitCount() != 32) {
    PaintConverted(x0, x1, y, source, cov, n);
    return;
  }
  if (BYTE* stored = m_store.Stored(x0, x1, y)) {
    m_kernel(stored, source, cov, n);
    m_store.Changed(x0, x1, y);
    return;
  }
  m_dc.GetHorLine(x0, x1, y, m_work);
  m_kernel(m_work, source, cov, n);
  m_dc.PutHorLine(x0, x1, y, m_work);
}

void PaintRows::PaintConverted(LONG x0, LONG x1, LONG y, const BYTE* source, const BYTE* cov,
                               size_t n) {
  m_dc.GetHorLine(x0, x1, y, m_target);
  m_dc.Get24bitHorLine(x0, x1, y, m_bgr);
  OpaqueRow(m_bgr, n, m_work);
  m_kernel(m_work, source, cov, n);
  // Alpha is dropped here. Coverage counts downwards: 255 leaves a pixel, while 254 still stores
  // its blended colour.
  for (size_t i = 0; i < n; ++i) {
    m_bgr[3 * i] = m_work[4 * i];
    m_bgr[3 * i + 1] = m_work[4 * i + 1];
    m_bgr[3 * i + 2] = m_work[4 * i + 2];
    // A pixel the coverage leaves is stored back as it was, not through its colour.
    m_pick[i] = cov != nullptr && cov[i] == 255 ? 255 : 0;
  }
  StoreRgbRow(m_type, m_bgr, static_cast<int64_t>(n), m_colour, m_nearest ? &*m_nearest : nullptr);
  m_dc.MixHorLineWithGrayMask(x0, x1, y, m_colour, m_target, m_pick);
}

}  // namespace kd
