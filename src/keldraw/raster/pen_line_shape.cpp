/*
 * Decides whether a pen can be painted as runs of one colour, and prepares the data for it.
 * LineShape accepts the pen's shape image, ShapeRuns turns each of its rows into column ranges,
 * and FillPenColour spreads the pen's colour along a line. ShapeRuns relies on the s by s, one
 * byte a pixel layout that LineShape checks.
 */
#include "keldraw/raster/pen_line_shape_p.h"

#include <algorithm>
#include <cstring>

#include "keldraw/raster/pen_stamp_row_p.h"

namespace kd {

namespace {

// True when the n pixels of the line are all the same; below 8 bits, when its bytes are all
// the same and hold the same pixel throughout.
bool UniformPixels(const BYTE* line, int64_t n, int32_t bits) {
  const int64_t unit = bits >= 8 ? bits / 8 : 1;
  const int64_t bytes = PixelBytes(n, bits);
  // Each byte is held against the same channel of the first pixel: at 24 bits, byte 7 against byte
  // 1.
  for (int64_t i = unit; i < bytes; ++i)
    if (line[i] != line[i % unit]) return false;
  // Equal bytes can still hold two different pixels: 0x33 passes, 0x34 does not.
  if (bits == 4) return (line[0] >> 4) == (line[0] & 15);
  if (bits == 1) return line[0] == 0 || line[0] == 0xFF;
  return true;
}

}  // namespace

bool ShapeRuns(const PKel& shape, int64_t s, Run* runs, bool* twoValued) {
  *twoValued = true;
  for (int64_t r = 0; r < s; ++r) {
    const BYTE* row = shape.GetRowBits(static_cast<LONG>(r));
    if (row == nullptr) return false;
    int64_t zeroStart = -1, zeroEnd = -1, paintStart = -1, paintEnd = -1;
    for (int64_t c = 0; c < s; ++c) {
      if (row[c] == 255) continue;
      if (paintStart < 0) paintStart = c;
      // Columns of 255 between painted ones stay inside the range: paint at 2 and 5 gives [2, 6).
      paintEnd = c + 1;
      if (row[c] != 0) {
        *twoValued = false;
        continue;
      }
      // Zeros at columns 3, 4 and 6 fail here: zeroEnd is 5 when c is 6.
      if (zeroEnd >= 0 && zeroEnd != c) return false;  // a second run of full paint
      if (zeroStart < 0) zeroStart = c;
      zeroEnd = c + 1;
    }
    if (zeroStart < 0) zeroStart = zeroEnd = 0;
    if (paintStart < 0) paintStart = paintEnd = 0;
    runs[r] = Run{static_cast<int32_t>(zeroStart), static_cast<int32_t>(zeroEnd),
                  static_cast<int32_t>(paintStart), static_cast<int32_t>(paintEnd)};
  }
  return true;
}

const PKel* LineShape(const PKelDraw& dc, const PPen& pen) {
  const PKel* shape = pen.GetShapeImage();
  const int64_t s = pen.GetPenSize();
  const int32_t bits = dc.GetBitCount();
  if (pen.GetColorImage() != nullptr || shape == nullptr || s <= 0 ||
      shape->GetImageType() != KD_TYPE_GRAY8 || shape->IsEnableRepeat() ||
      shape->GetImageWidth() != s || shape->GetImageHeight() != s || pen.GetBitCount() != bits ||
      static_cast<int64_t>(pen.GetColorLineBytes()) < PixelBytes(s, bits) + 1)
    return nullptr;
  return shape;
}

bool FillPenColour(PPen& pen, int32_t bits, BYTE* line, int64_t bytes) {
  const int64_t s = pen.GetPenSize();
  const BYTE* colour = pen.GetHorLine(0, static_cast<LONG>(s - 1), 0);
  if (colour == nullptr || !UniformPixels(colour, s, bits)) return false;
  // One pixel, then the filled part doubled until the line is full.
  const int64_t unit = bits >= 8 ? bits / 8 : 1;
  std::memcpy(line, colour, static_cast<size_t>(std::min(unit, bytes)));
  // The filled part stays whole pixels, so the copies keep in step: 3 bytes grow to 6, 12, then 16
  // of 16.
  for (int64_t filled = unit; filled < bytes; filled *= 2)
    std::memcpy(line + filled, line, static_cast<size_t>(std::min(filled, bytes - filled)));
  return true;
}

}  // namespace kd
