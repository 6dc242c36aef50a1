// Pen lines as spans. A line stamps every twentieth of the pen size, so stamped one after the
// other each pixel is mixed about twenty times. When the stamp's shape is two-valued and the
// colour the same for every stamp, the repeats change nothing. The shield's protection, the
// texture and a mask that is not the context itself are images that do not change as the line
// paints, and each maps no paint (255) to no paint, so a stamp paints pixel x with the same
// filtered coverage F(x) wherever its shape covers x, and leaves x alone elsewhere. Where F is
// 0 or 255 on a row the pixels end as the union of the stamps' rows filtered once and mixed
// once gives them: the colour where a stamp covers x and F(x) is 0, the old value elsewhere.
// A row whose filtered union is not two-valued is stamped row by row in the line's order
// instead; rows are independent of each other, so every pixel is that of stamping.
#include "keldraw/raster/pen_line_spans_p.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/support/mem.h"

namespace kd {

namespace {

int64_t PixelBytes(int64_t n, int32_t bits) { return (n * bits + 7) / 8; }

// The first column and row of a stamp that reaches the image, in image coordinates.
struct Stamp {
  int64_t x0, y0;
};

// The painting run of shape row r, columns [start, end) of the stamp; empty when start == end.
struct Run {
  int32_t start, end;
};

// The shape's rows as single runs of full paint on no paint; false for any other value, or a
// row painted in more than one run.
bool ShapeRuns(const PKel& shape, int64_t s, Run* runs) {
  for (int64_t r = 0; r < s; ++r) {
    const BYTE* row = shape.GetRowBits(static_cast<LONG>(r));
    if (row == nullptr) return false;
    int64_t c = 0;
    while (c < s && row[c] == 255) ++c;
    const int64_t start = c;
    while (c < s && row[c] == 0) ++c;
    const int64_t end = c;
    while (c < s && row[c] == 255) ++c;
    if (c != s) return false;
    runs[r] = Run{static_cast<int32_t>(start), static_cast<int32_t>(end)};
  }
  return true;
}

bool TwoValued(const BYTE* coverage, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (coverage[i] != 0 && coverage[i] != 255) return false;
  return true;
}

// True when the n pixels of the line are all the same; below 8 bits, when its bytes are all
// the same and hold the same pixel throughout.
bool UniformPixels(const BYTE* line, int64_t n, int32_t bits) {
  const int64_t unit = bits >= 8 ? bits / 8 : 1;
  const int64_t bytes = PixelBytes(n, bits);
  for (int64_t i = unit; i < bytes; ++i)
    if (line[i] != line[i % unit]) return false;
  if (bits == 4) return (line[0] >> 4) == (line[0] & 15);
  if (bits == 1) return line[0] == 0 || line[0] == 0xFF;
  return true;
}

class LinePainter {
 public:
  LinePainter(PKelDraw& dc, PPen& pen) : m_dc(dc), m_pen(pen) {}

  // False, with nothing painted, when the union cannot stand for the stamps.
  bool Paint(const POINT* points, size_t count);

 private:
  bool Prepare(size_t count);
  size_t CollectStamps(const POINT* points, size_t count);
  void PaintRow(int64_t y, size_t lo, size_t hi);
  void StampRow(int64_t y, const Stamp& k);

  PKelDraw& m_dc;
  PPen& m_pen;
  PMem m_mem;
  int64_t m_s = 0, m_w = 0, m_h = 0;
  int32_t m_bits = 0;
  Run* m_runs = nullptr;
  Stamp* m_stamps = nullptr;
  BYTE* m_coverage = nullptr;  // one image row
  BYTE* m_colour = nullptr;    // one image row of the pen's colour
  BYTE* m_target = nullptr;    // the pen's target line: one image row
};

bool LinePainter::Prepare(size_t count) {
  const PKel* shape = m_pen.GetShapeImage();
  m_s = m_pen.GetPenSize();
  m_w = m_dc.GetImageWidth();
  m_h = m_dc.GetImageHeight();
  m_bits = m_dc.GetBitCount();
  m_target = m_pen.GetPenBuffer1();
  // A solid pen whose buffers were bound at this depth, and a mask that is not the image.
  if (m_pen.GetColorImage() != nullptr || shape == nullptr || m_s <= 0 || m_w <= 0 ||
      shape->GetImageType() != KD_TYPE_GRAY8 || shape->IsEnableRepeat() ||
      shape->GetImageWidth() != m_s || shape->GetImageHeight() != m_s ||
      m_pen.GetBitCount() != m_bits || m_target == nullptr || m_pen.GetPenBuffer2() == nullptr ||
      static_cast<int64_t>(m_pen.GetPenBuffer1Bytes()) < PixelBytes(m_w, m_bits) + 1 ||
      static_cast<int64_t>(m_pen.GetColorLineBytes()) < PixelBytes(m_s, m_bits) + 1 ||
      m_dc.GetMask() == static_cast<PKel*>(&m_dc))
    return false;
  const int64_t colourBytes = PixelBytes(m_w, m_bits) + 8;
  const int64_t bytes = static_cast<int64_t>(sizeof(Run)) * m_s +
                        static_cast<int64_t>(sizeof(Stamp)) * static_cast<int64_t>(count) +
                        m_w + colourBytes + 16;
  BYTE* block = m_mem.Alloc(GMEM_MOVEABLE, static_cast<size_t>(bytes));
  if (block == nullptr) return false;
  m_runs = reinterpret_cast<Run*>(block);
  m_stamps = reinterpret_cast<Stamp*>(block + sizeof(Run) * m_s);
  m_coverage = block + sizeof(Run) * m_s + sizeof(Stamp) * count;
  m_colour = m_coverage + m_w;
  if (!ShapeRuns(*shape, m_s, m_runs)) return false;
  // The colour the stamps mix is the pen's colour line as its selection filled it, which
  // must give every pixel alike: a 4-bit colour above 15 fills alternating nibbles.
  const BYTE* line = m_pen.GetHorLine(0, static_cast<LONG>(m_s - 1), 0);
  if (line == nullptr || !UniformPixels(line, m_s, m_bits)) return false;
  const int64_t unit = m_bits >= 8 ? m_bits / 8 : 1;
  for (int64_t i = 0; i < colourBytes; i += unit)
    std::memcpy(m_colour + i, line, static_cast<size_t>(std::min(unit, colourBytes - i)));
  return true;
}

// The stamps that reach the image, as the stamp places them.
size_t LinePainter::CollectStamps(const POINT* points, size_t count) {
  const bool eighths = m_dc.IsEnableAntiAlias() != 0;
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    int64_t x = points[i].x, y = points[i].y;
    if (eighths) {
      x /= 8;
      y /= 8;
    }
    const Stamp k{x - m_s / 2, y - m_s / 2};
    if (k.x0 + m_s <= 0 || k.x0 >= m_w || k.y0 + m_s <= 0 || k.y0 >= m_h) continue;
    m_stamps[n++] = k;
  }
  return n;
}

bool LinePainter::Paint(const POINT* points, size_t count) {
  if (!Prepare(count)) return false;
  const size_t n = CollectStamps(points, count);
  if (n == 0) return true;
  const bool down = m_stamps[n - 1].y0 >= m_stamps[0].y0;
  for (size_t i = 1; i < n; ++i)
    if (down ? m_stamps[i].y0 < m_stamps[i - 1].y0 : m_stamps[i].y0 > m_stamps[i - 1].y0)
      return false;
  // Rows in the line's direction; the stamps that cover row y are a window [lo, hi) of the
  // line, as the stamps' rows are monotone.
  const int64_t first = down ? std::max<int64_t>(0, m_stamps[0].y0)
                             : std::min<int64_t>(m_h - 1, m_stamps[0].y0 + m_s - 1);
  const int64_t last = down ? std::min<int64_t>(m_h - 1, m_stamps[n - 1].y0 + m_s - 1)
                            : std::max<int64_t>(0, m_stamps[n - 1].y0);
  const int64_t step = down ? 1 : -1;
  size_t lo = 0, hi = 0;
  for (int64_t y = first; down ? y <= last : y >= last; y += step) {
    if (down) {
      while (hi < n && m_stamps[hi].y0 <= y) ++hi;
      while (lo < hi && m_stamps[lo].y0 + m_s <= y) ++lo;
    } else {
      while (hi < n && m_stamps[hi].y0 + m_s > y) ++hi;
      while (lo < hi && m_stamps[lo].y0 > y) ++lo;
    }
    if (lo < hi) PaintRow(y, lo, hi);
  }
  return true;
}

void LinePainter::PaintRow(int64_t y, size_t lo, size_t hi) {
  // The row's extent over the stamps that cover it.
  int64_t xa = m_w, xb = -1;
  for (size_t i = lo; i < hi; ++i) {
    const Stamp& k = m_stamps[i];
    xa = std::min(xa, std::max<int64_t>(k.x0, 0));
    xb = std::max(xb, std::min(k.x0 + m_s - 1, m_w - 1));
  }
  if (xa > xb) return;
  const int64_t n = xb - xa + 1;
  std::memset(m_coverage, 255, static_cast<size_t>(n));
  // Runs of consecutive stamps mostly overlap: they are joined before they are written. A
  // stamp at the place of the one before it adds nothing to the union.
  int64_t runStart = 0, runEnd = 0;
  for (size_t i = lo; i < hi; ++i) {
    const Stamp& k = m_stamps[i];
    if (i > lo && k.x0 == m_stamps[i - 1].x0 && k.y0 == m_stamps[i - 1].y0) continue;
    const Run& run = m_runs[y - k.y0];
    const int64_t a = std::max(k.x0 + run.start, xa), b = std::min(k.x0 + run.end, xb + 1);
    if (a >= b) continue;
    if (runEnd > runStart && a >= runStart && a <= runEnd) {
      runEnd = std::max(runEnd, b);
      continue;
    }
    if (runEnd > runStart)
      std::memset(m_coverage + (runStart - xa), 0, static_cast<size_t>(runEnd - runStart));
    runStart = a;
    runEnd = b;
  }
  if (runEnd > runStart)
    std::memset(m_coverage + (runStart - xa), 0, static_cast<size_t>(runEnd - runStart));

  const LONG lx0 = static_cast<LONG>(xa), lx1 = static_cast<LONG>(xb), ly = static_cast<LONG>(y);
  PShield* shield = m_dc.GetShield();
  PTexture* texture = m_dc.GetTexture();
  PKel* mask = m_dc.GetMask();
  if (shield != nullptr) shield->FilterHorLine(lx0, lx1, ly, m_coverage);
  if (texture != nullptr) texture->CombineTextureLine(lx0, lx1, ly, m_coverage);
  if (mask != nullptr) mask->CombineMaskLine(lx0, lx1, ly, m_coverage);
  if ((shield != nullptr || texture != nullptr || mask != nullptr) && !TwoValued(m_coverage, n)) {
    for (size_t i = lo; i < hi; ++i) StampRow(y, m_stamps[i]);
    return;
  }
  m_dc.GetHorLine(lx0, lx1, ly, m_target);
  m_dc.MixHorLineWithGrayMask(lx0, lx1, ly, m_colour, m_target, m_coverage);
}

// Row y of one stamp, as the stamp paints it.
void LinePainter::StampRow(int64_t y, const Stamp& k) {
  const LONG c0 = static_cast<LONG>(std::max<int64_t>(0, -k.x0));
  const LONG c1 = static_cast<LONG>(std::min(m_s - 1, m_w - k.x0 - 1));
  const LONG r = static_cast<LONG>(y - k.y0);
  const LONG lx0 = static_cast<LONG>(k.x0 + c0), lx1 = static_cast<LONG>(k.x0 + c1);
  const LONG ly = static_cast<LONG>(y);
  BYTE* coverage = m_pen.GetPenBuffer2();
  if (m_pen.GetShapeLine(c0, c1, r, coverage) == 0) return;
  m_dc.GetHorLine(lx0, lx1, ly, m_target);
  const BYTE* colour = m_pen.GetHorLine(c0, c1, r);
  if (m_dc.GetShield() != nullptr) m_dc.GetShield()->FilterHorLine(lx0, lx1, ly, coverage);
  if (m_dc.GetTexture() != nullptr) m_dc.GetTexture()->CombineTextureLine(lx0, lx1, ly, coverage);
  if (m_dc.GetMask() != nullptr) m_dc.GetMask()->CombineMaskLine(lx0, lx1, ly, coverage);
  m_dc.MixHorLineWithGrayMask(lx0, lx1, ly, colour, m_target, coverage);
}

}  // namespace

void DrawLineStamps(PKelDraw& dc, const POINT* points, size_t count) {
  PPen* pen = dc.GetPen();
  if (pen != nullptr && count > 1 && LinePainter(dc, *pen).Paint(points, count)) return;
  for (size_t i = 0; i < count; ++i) dc.DrawPixel(points[i].x, points[i].y);
}

}  // namespace kd
