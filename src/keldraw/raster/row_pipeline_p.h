// The per-row pipeline every painting operation of a context runs, in one place:
//
//   1. the target line: the span's current pixels,
//   2. the colour line: what is painted (a brush's line, a merged source line, a pen's line),
//   3. the coverage line, one byte a pixel, 0 paints fully and 255 leaves the pixel: the
//      shield's line (or zeros), or a line the caller made (a pen's shape row) that the shield
//      then filters,
//   4. the texture and 5. the mask modify the coverage,
//   6. an optional ink line g (0..255, 255 = full ink; glyph coverage of text) modifies it,
//      by the mask's formula cov = 255 - (255 - cov) * g / 255, and then the opacity (the
//      alpha of a brush's or pen's colour, 255 for none) the same way,
//   7. the mix of the colour into the row under the coverage.
//
// A span of brush colour or a block transfer runs all of it through PaintRow:
//
//   kd::RowStore store(dc);                        // once per operation
//   kd::CoverageSteps steps = kd::CoverageSteps::Of(dc);  // once per row: selections may change
//   kd::PaintRow(store, steps, x0, x1, y, n, lines, kd::ColourReadsTarget::kNo,
//                [&](BYTE* target) -> const BYTE* {
//                  brush->GetHorLine(x0, x1, y, lines.colour);
//                  return lines.colour;
//                });
//
// A pen stamp, whose coverage is its shape row, takes the steps one by one:
//
//   BYTE* target = store.Target(x0, x1, y, targetBuffer);   // stored pixels or the buffer
//   ... the shape row into cov ...
//   kd::FilterCoverage(steps, x0, x1, y, cov, n);  // shield filter, texture, mask, ink
//   store.Mix(x0, x1, y, colour, target, cov);
//
// To paint with an ink line set steps.ink to the row's grey line (n bytes, pixel x0 first)
// before the row is painted. Lines hold the span's pixels from byte 0 in the image's format.
#pragma once

#include <cstddef>
#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/platform/types.h"

namespace kd {

// What a row's coverage passes through after it is started.
struct CoverageSteps {
  PShield* shield = nullptr;
  PTexture* texture = nullptr;
  PKel* mask = nullptr;
  const BYTE* ink = nullptr;  // optional grey line, applied after the mask
  BYTE opacity = 255;         // scales the coverage last; 255 leaves it

  // The context's selected shield, texture and mask; no ink.
  static CoverageSteps Of(const PKelDraw& dc) {
    return CoverageSteps{dc.GetShield(), dc.GetTexture(), dc.GetMask(), nullptr};
  }
  // The same with the alpha of the selected solid brush's or solid pen's colour (rgba.h).
  static CoverageSteps OfBrush(const PKelDraw& dc);
  static CoverageSteps OfPen(const PKelDraw& dc);
  // True when the opacity is all that scales the coverage: every pixel takes 255 - opacity.
  bool OpacityOnly() const {
    return shield == nullptr && texture == nullptr && mask == nullptr && ink == nullptr &&
           opacity != 255;
  }
  // False when the coverage stays all zero from the start: the colour line is stored as is.
  bool Any() const {
    return shield != nullptr || texture != nullptr || mask != nullptr || ink != nullptr ||
           opacity != 255;
  }
};

// Steps 3 to 6 with the coverage started by the shield's GetHorLine, or as n zero bytes.
void BuildCoverage(const CoverageSteps& steps, LONG x0, LONG x1, LONG y, BYTE* cov, size_t n);
// Steps 3 to 6 on a coverage line the caller filled: the shield's FilterHorLine, then the
// texture, the mask and the ink.
void FilterCoverage(const CoverageSteps& steps, LONG x0, LONG x1, LONG y, BYTE* cov, size_t n);

// Copies bytes between buffers that do not overlap; the short runs most rows of small fills
// are (a few dozen bytes) go inline, in pieces that may cover bytes copied already.
inline void CopyRow(BYTE* dst, const BYTE* src, size_t bytes) {
  if (bytes > 64) {
    std::memcpy(dst, src, bytes);
  } else if (bytes >= 16) {
    for (size_t i = 0; i + 16 < bytes; i += 16) std::memcpy(dst + i, src + i, 16);
    std::memcpy(dst + bytes - 16, src + bytes - 16, 16);
  } else if (bytes >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + bytes - 8, src + bytes - 8, 8);
  } else if (bytes >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + bytes - 4, src + bytes - 4, 4);
  } else {
    for (size_t i = 0; i < bytes; ++i) dst[i] = src[i];
  }
}

// Where the rows of one operation are read and mixed. Whole-byte pixels of a non-repeating
// image are mixed in the stored row itself (the stored pixels are the target line, no copy);
// anything else goes through the image's GetHorLine and MixHorLineWithGrayMask. Both give the
// same pixels and the same changed area.
class RowStore {
 public:
  explicit RowStore(PKelDraw& dc);

  // The target line of x0..x1 of row y: the stored pixels when this span is mixed in place,
  // else `buffer` filled by the image's GetHorLine.
  BYTE* Target(LONG x0, LONG x1, LONG y, BYTE* buffer) const;
  // Mixes the colour line over the target line (as Target gave it) into row y under cov.
  void Mix(LONG x0, LONG x1, LONG y, const BYTE* colour, const BYTE* target, const BYTE* cov);
  // Stores the colour line as it is: what the mix does under an all-zero coverage line.
  void Store(LONG x0, LONG x1, LONG y, const BYTE* colour);

  // For a caller that writes stored pixels itself: the first stored pixel of x0..x1 of row y
  // when the span is mixed in place, else null; then Changed records what it wrote.
  BYTE* Stored(LONG x0, LONG x1, LONG y) const { return InPlace(x0, x1, y); }
  void Changed(LONG x0, LONG x1, LONG y) { m_dc.xInvalidate(RECT{x0, y, x1 + 1, y + 1}); }
  // Mixes n pixels of colour into the stored pixels Stored gave, under cov; the caller
  // records the change.
  void MixStored(BYTE* stored, const BYTE* colour, const BYTE* cov, size_t n) const {
    m_mix(stored, colour, stored, cov, n);
  }
  // The same for rows y0..y1 at once.
  void Changed(LONG x0, LONG x1, LONG y0, LONG y1) {
    m_dc.xInvalidate(RECT{x0, y0, x1 + 1, y1 + 1});
  }

 private:
  // Inline, as Changed: small fills call both on every row. The image is checked again each
  // time: a progress callback may have changed it.
  BYTE* InPlace(LONG x0, LONG x1, LONG y) const {
    if (m_mix == nullptr || m_dc.IsEnableRepeat() || m_dc.GetBitCount() != m_bits || x0 < 0 ||
        x0 > x1 || x1 >= m_dc.GetImageWidth())
      return nullptr;
    BYTE* row = m_dc.GetRowBits(y);
    return row == nullptr ? nullptr : row + int64_t{x0} * (m_bits / 8);
  }

  PKelDraw& m_dc;
  MixLineFn m_mix;  // set when rows may be mixed in place
  int32_t m_bits;   // the depth m_mix was chosen for
};

// The buffers of one row: target and colour lines in the image's pixel format, coverage n
// bytes.
struct RowLines {
  BYTE* target;
  BYTE* colour;
  BYTE* coverage;
};

// Whether the colour step reads the target line (a block transfer merges its source over it).
enum class ColourReadsTarget : bool { kNo = false, kYes = true };

// The whole pipeline on span x0..x1 (n pixels) of row y. colourStep(target) makes the colour
// line and returns it; target is null when the step does not read it and nothing else needs
// it (no coverage step: the colour line is stored as it is).
template <typename ColourStep>
void PaintRow(RowStore& store, const CoverageSteps& steps, LONG x0, LONG x1, LONG y, size_t n,
              const RowLines& lines, ColourReadsTarget reads, ColourStep&& colourStep) {
  const bool mixes = steps.Any();
  BYTE* const target =
      mixes || reads == ColourReadsTarget::kYes ? store.Target(x0, x1, y, lines.target) : nullptr;
  const BYTE* colour = colourStep(target);
  if (!mixes) {
    store.Store(x0, x1, y, colour);
    return;
  }
  BuildCoverage(steps, x0, x1, y, lines.coverage, n);
  store.Mix(x0, x1, y, colour, target, lines.coverage);
}

}  // namespace kd
