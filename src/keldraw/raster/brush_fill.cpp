// Brush fills: FillBrushHorLine, the span primitive of every shaped fill, and FillRect.
// Each row runs the same pipeline: the target's pixels, the brush's colour line, a coverage
// line from the shield (or zeros), then the texture and the mask modify the coverage, and
// the image mixes the colour into the row.
#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/kernels/stream_copy_p.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/support/progress_p.h"
#include "keldraw/support/mem.h"

namespace {

// Bytes of a row buffer of n pixels at the given depth, whole 32-bit words, as FillRect
// computes its stride.
int64_t StrideBytes(int64_t n, int32_t bits) { return ((n * bits + 32) / 32) * 4; }

// The depth of the colour lines the brush writes: its tile's or pattern's, else the depth
// its selection bound it to. A context made anew at another depth while the brush stays
// selected no longer matches it, and its row buffers would not hold the brush's lines.
int32_t BrushLineBits(const PBrush& brush) {
  const PKel* pattern = brush.GetPattern();
  return pattern != nullptr ? pattern->GetBitCount() : brush.GetBitCount();
}

// A fill of at least this many bytes stores rows that carry the brush colour alone past the
// caches: it would only evict what the caches hold.
constexpr int64_t kStreamBytes = int64_t{8} << 20;

// Row buffers of one operation and what they hold between rows. A solid brush's colour line
// depends on nothing but the brush, so it is filled again only when the brush or its colour
// changed.
struct RowLines {
  BYTE* target;
  BYTE* colour;
  BYTE* coverage;
  const PBrush* solidBrush = nullptr;  // the solid brush whose line `colour` holds
  int64_t solidColor = 0;
  int32_t solidBits = 0;
  // Whole-byte pixels of a non-repeating image, spans inside it: rows that take the colour
  // line as it is may be streamed straight into the store.
  int32_t streamPixelBytes = 0;
};

// Runs the pipeline on one span; true when the row was streamed into the store, which the
// caller then records as changed.
bool PaintRow(PKelDraw& dc, PBrush* brush, LONG x0, LONG x1, LONG y, size_t n, RowLines& lines) {
  PShield* const shield = dc.GetShield();
  PTexture* const texture = dc.GetTexture();
  PKel* const mask = dc.GetMask();

  if (brush->GetPattern() == nullptr) {
    if (lines.solidBrush != brush || lines.solidColor != brush->GetForeColor() ||
        lines.solidBits != brush->GetBitCount()) {
      brush->GetHorLine(x0, x1, y, lines.colour);
      lines.solidBrush = brush;
      lines.solidColor = brush->GetForeColor();
      lines.solidBits = brush->GetBitCount();
    }
  } else {
    brush->GetHorLine(x0, x1, y, lines.colour);
    lines.solidBrush = nullptr;
  }

  if (shield == nullptr && texture == nullptr && mask == nullptr) {
    // An all-zero coverage line makes the mixer store the colour line as it is, whatever
    // the target holds: store it directly.
    if (lines.streamPixelBytes != 0) {
      const size_t bytes = static_cast<size_t>(lines.streamPixelBytes);
      kd::StreamCopy(dc.GetRowBits(y) + bytes * static_cast<size_t>(x0), lines.colour, bytes * n);
      kd::StreamFence();
      return true;
    }
    dc.PutHorLine(x0, x1, y, lines.colour);
    return false;
  }
  dc.GetHorLine(x0, x1, y, lines.target);
  if (shield != nullptr) {
    shield->GetHorLine(x0, x1, y, lines.coverage);
  } else {
    std::memset(lines.coverage, 0, n);
  }
  if (texture != nullptr) texture->CombineTextureLine(x0, x1, y, lines.coverage);
  if (mask != nullptr) mask->CombineMaskLine(x0, x1, y, lines.coverage);
  dc.MixHorLineWithGrayMask(x0, x1, y, lines.colour, lines.target, lines.coverage);
  return false;
}

}  // namespace

int32_t PKelDraw::FillBrushHorLine(LONG x0, LONG x1, LONG y) {
  if (m_poBrush == nullptr || x0 > x1 || BrushLineBits(*m_poBrush) != GetBitCount()) return 0;
  if (!IsEnableRepeat()) {
    const LONG width = m_bih.biWidth;
    if (x0 >= width || x1 < 0 || y < 0 || y >= GetImageHeight()) return 0;
    if (x0 < 0) x0 = 0;
    if (x1 > width - 1) x1 = width - 1;
  }
  const int64_t n = static_cast<int64_t>(x1) - x0 + 1;
  // One image row, or more when a repeating image is given a longer span.
  int64_t lineBytes = StrideBytes(n, GetBitCount());
  if (lineBytes < GetLineBytes()) lineBytes = GetLineBytes();
  if (lineBytes > UINT32_MAX || n > UINT32_MAX) return 0;

  PMem targetBlock;
  PMem colourBlock;
  PMem coverageBlock;
  RowLines lines;
  lines.target = targetBlock.Alloc(GMEM_MOVEABLE, static_cast<size_t>(lineBytes));
  lines.colour = lines.target != nullptr
                     ? colourBlock.Alloc(GMEM_MOVEABLE, static_cast<size_t>(lineBytes))
                     : nullptr;
  lines.coverage = lines.colour != nullptr
                       ? coverageBlock.Alloc(GMEM_MOVEABLE, static_cast<size_t>(n))
                       : nullptr;
  if (lines.coverage == nullptr) return 0;
  PaintRow(*this, m_poBrush, x0, x1, y, static_cast<size_t>(n), lines);
  return 1;
}

int32_t PKelDraw::FillRect(RECT* rect, KdProgressProc progress, int32_t lo, int32_t hi) {
  if (m_poBrush == nullptr || BrushLineBits(*m_poBrush) != GetBitCount()) return 0;
  CRect area(0, 0, GetImageWidth(), GetImageHeight());
  if (rect != nullptr) {
    const CRect bounds = area;
    area = *rect;
    if (!IsEnableRepeat()) IntersectRect(&area, rect, &bounds);
  }
  if (area.right <= area.left || area.bottom <= area.top) return 0;

  const int64_t w = area.Width();
  const int64_t stride = StrideBytes(w, GetBitCount());
  const int64_t blockBytes = w + 2 * stride;
  if (blockBytes > UINT32_MAX) return 0;
  PMem block;
  BYTE* const base = block.Alloc(GMEM_MOVEABLE, static_cast<size_t>(blockBytes));
  if (base == nullptr) return 0;
  RowLines lines;
  lines.target = base;
  lines.colour = base + stride;
  lines.coverage = base + 2 * stride;
  const int32_t bits = GetBitCount();
  if (!IsEnableRepeat() && bits % 8 == 0 && w * (bits / 8) * area.Height() >= kStreamBytes) {
    lines.streamPixelBytes = bits / 8;
  }

  kd::Progress report(progress, lo, hi);
  report.Start(area.Height());
  for (int64_t y = static_cast<int64_t>(area.bottom) - 1; y >= area.top; --y) {
    // The selections are read again for every row.
    if (m_poBrush != nullptr && PaintRow(*this, m_poBrush, area.left, area.right - 1,
                                         static_cast<LONG>(y), static_cast<size_t>(w), lines)) {
      xInvalidate(RECT{area.left, static_cast<LONG>(y), area.right, static_cast<LONG>(y + 1)});
    }
    if (report.Advance()) return 0;
  }
  report.Finish();
  return 1;
}
