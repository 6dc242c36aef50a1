// Spans of ink into the row pipeline, as the row plan routes them. Where rows of one colour
// are stored directly, nothing modifies the coverage, so the pipeline's coverage is the ink's
// complement, 255 - g (what the ink step makes of an all-zero coverage line): the stored row
// is mixed by that straight away, and wholly inked pixels take the colour line as it is.
// Anything else goes through PaintRow with the ink as its ink line.
#include "keldraw/vector/ink_painter_p.h"

#include <algorithm>
#include <cstring>

#include "keldraw/objects/brush.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/vector/cell_row_p.h"

namespace kd::vec {
namespace {

// The ink's complement, 255 - g, a byte's bits flipped: the pipeline's coverage of a span
// without shield, texture or mask.
void Complement(BYTE* cov, const InkSpan& s, size_t n) {
  if (s.ink == nullptr) {
    std::memset(cov, 255 - s.level, n);
    return;
  }
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t v;
    std::memcpy(&v, s.ink + k, 8);
    v = ~v;
    std::memcpy(cov + k, &v, 8);
  }
  for (; k < n; ++k) cov[k] = BYTE(~s.ink[k]);
}
}  // namespace

InkPainter::InkPainter(PKelDraw& dc, const PixelWindow& window)
    : m_dc(dc), m_window(window), m_store(dc) {}

int64_t InkPainter::LineBytes() const {
  const int64_t pixels = m_window.width;
  return 2 * (((pixels * m_dc.GetBitCount() + 32) / 32) * 4) + 2 * pixels;
}

bool InkPainter::Prepare() {
  BYTE* base = m_block.Alloc(GMEM_MOVEABLE, size_t(LineBytes()));
  return base != nullptr && Lay(base);
}

bool InkPainter::Lay(BYTE* base) {
  PBrush* brush = m_dc.GetBrush();
  const PKel* pattern = brush->GetPattern();
  if ((pattern != nullptr ? pattern->GetBitCount() : brush->GetBitCount()) != m_dc.GetBitCount())
    return false;
  const int64_t pixels = m_window.width;
  const size_t stride = size_t(((pixels * m_dc.GetBitCount() + 32) / 32) * 4);
  m_lines = RowLines{base, base + stride, base + 2 * stride};
  m_pInk = base + 2 * stride + size_t(pixels);
  m_bSolid = m_store.Plan().SolidBrush() && m_store.Plan().KeepsSolidLines();
  if (m_bSolid) brush->GetHorLine(0, LONG(pixels - 1), 0, m_lines.colour);
  m_cells = m_store.Plan().CellsToPixels();
  if (m_cells.nonZero != nullptr) {
    const size_t pixelBytes = size_t(m_store.Plan().PixelBytes());
    std::memcpy(m_paint.colour, m_lines.colour, pixelBytes);
    for (size_t done = pixelBytes; done < sizeof(m_paint.colour); done *= 2)
      std::memcpy(m_paint.colour + done, m_paint.colour, std::min(done, sizeof(m_paint.colour) - done));
    m_paint.line = m_lines.colour;
    // The direct route reaches every pixel of the window: it lies on the image.
    const LONG left = LONG(m_window.left), top = LONG(m_window.top);
    m_pOrigin = m_store.Stored(left, LONG(left + m_window.width - 1), top);
    m_lPitch = m_dc.IsBottomUp() ? -int64_t{m_dc.GetLineBytes()} : int64_t{m_dc.GetLineBytes()};
    if (m_pOrigin == nullptr) m_cells = {};
  }
  return true;
}

void InkPainter::HintFirstRows() {
  if (!m_store.Plan().HintsAhead()) return;
  constexpr int32_t kRows = 8;   // the rows the rasteriser's hints do not reach in time
  constexpr int64_t kLines = 8;  // lines a row at the most
  const int64_t bytes = std::min(int64_t{m_window.width} * m_store.Plan().PixelBytes(), 64 * kLines);
  const LONG left = LONG(m_window.left), right = LONG(m_window.left + m_window.width - 1);
  for (int32_t r = 0; r < std::min(kRows, m_window.height); ++r) {
    const BYTE* row = m_store.Stored(left, right, LONG(m_window.top + r));
    if (row == nullptr) return;
    for (int64_t at = 0; at < bytes; at += 64) __builtin_prefetch(row + at, 1, 3);
  }
}

void InkPainter::Ahead(int32_t row, const uint64_t* bits, size_t words) {
  if (!m_store.Plan().HintsAhead()) return;
  size_t first = 0, last = words;
  while (first < words && bits[first] == 0) ++first;
  if (first == words) return;
  while (bits[last - 1] == 0) --last;
  const int64_t x0 = int64_t(first * 64 + size_t(__builtin_ctzll(bits[first]))) << kChunkShift;
  const int64_t x1 = std::min(int64_t(last * 64 - size_t(__builtin_clzll(bits[last - 1]))) << kChunkShift,
                              int64_t{m_window.width});
  if (x0 >= x1) return;
  const int64_t bytesPerPixel = m_store.Plan().PixelBytes();
  const BYTE* stored = nullptr;
  if (m_pOrigin != nullptr) {
    stored = m_pOrigin + row * m_lPitch + x0 * bytesPerPixel;
  } else {
    const LONG y = LONG(m_window.top + row);
    stored = m_store.Stored(LONG(m_window.left + x0), LONG(m_window.left + x1 - 1), y);
    if (stored == nullptr) return;
  }
  // The first and the last lines are enough: the processor follows a stream on its own once
  // it has begun. A long row asks for the first and last lines of each run too.
  constexpr int64_t kLines = 4, kLongRow = 16 * 64;
  const int64_t bytes = (x1 - x0) * bytesPerPixel;
  const int64_t head = std::min(bytes, 64 * kLines);
  for (int64_t at = 0; at < head; at += 64) __builtin_prefetch(stored + at, 1, 3);
  for (int64_t at = std::max(bytes - 64 * kLines, head); at < bytes; at += 64)
    __builtin_prefetch(stored + at, 1, 3);
  __builtin_prefetch(stored + bytes - 1, 1, 3);
  if (bytes < kLongRow) return;
  VisitRuns(bits, words, [&](size_t k0, size_t k1) {
    const int64_t from = (int64_t(k0 << kChunkShift) - x0) * bytesPerPixel;
    const int64_t to = std::min((int64_t(k1 << kChunkShift) - x0) * bytesPerPixel, bytes);
    const int64_t runHead = std::min(to, from + 64 * kLines);
    for (int64_t at = from; at < runHead; at += 64) __builtin_prefetch(stored + at, 1, 3);
    for (int64_t at = std::max(to - 64 * kLines, runHead); at < to; at += 64)
      __builtin_prefetch(stored + at, 1, 3);
  });
}

const BYTE* InkPainter::Colour(LONG x0, LONG x1, LONG y) {
  if (!m_bSolid) m_dc.GetBrush()->GetHorLine(x0, x1, y, m_lines.colour);
  return m_lines.colour;
}

// Groups of kGroup pixels wholly inked are stored as the colour and groups without ink are
// left, so that only the groups an edge passes through are read and mixed; neighbouring
// groups of a kind are done in one go.
void InkPainter::PaintStoredInk(BYTE* stored, const BYTE* ink, size_t n, size_t bytesPerPixel) {
  constexpr size_t kGroup = 16;
  enum Kind { kNone, kWhole, kMixed };
  auto kindAt = [&](size_t i) {
    if (i + kGroup > n) return kMixed;
    uint64_t a, b;
    std::memcpy(&a, ink + i, 8);
    std::memcpy(&b, ink + i + 8, 8);
    if ((a & b) == ~uint64_t{0}) return kWhole;
    return (a | b) == 0 ? kNone : kMixed;
  };
  for (size_t i = 0; i < n;) {
    const Kind kind = kindAt(i);
    size_t end = std::min(n, i + kGroup);
    while (end < n && kind != kMixed && kindAt(end) == kind) end += kGroup;
    while (end < n && kind == kMixed && kindAt(end) == kMixed) end = std::min(n, end + kGroup);
    BYTE* at = stored + i * bytesPerPixel;
    if (kind == kWhole) {
      CopyRow(at, m_lines.colour, (end - i) * bytesPerPixel);
    } else if (kind == kMixed) {
      Complement(m_lines.coverage, InkSpan{0, 0, ink + i, 0}, end - i);
      m_store.MixStored(at, m_lines.colour, m_lines.coverage, end - i);
    }
    i = end;
  }
}

// The row's cells go through the cell kernel, which paints the whole row; its change is
// recorded once, from its first pixel with ink to its last.
void InkPainter::Cells(int32_t row, const RowCells& c) {
  const CellRowFn kernel = c.evenOdd ? m_cells.evenOdd : m_cells.nonZero;
  m_paint.opacity = c.opacity;
  const InkedPixels inked = kernel(c.cells, c.count, c.bits, c.words, m_pOrigin + row * m_lPitch,
                                   size_t(m_window.width), m_paint);
  const LONG left = LONG(m_window.left);
  if (inked.end > 0)
    m_store.Changed(LONG(left + int64_t(inked.first)), LONG(left + int64_t(inked.end) - 1),
                    LONG(m_window.top + row));
}

void InkPainter::Row(int32_t row, const InkSpan* spans, size_t count) {
  const LONG y = LONG(m_window.top + row);
  const RowPlan& plan = m_store.Plan();
  // One colour mixed straight into the stored row: its pixels found once, its change
  // recorded once.
  const LONG first = LONG(m_window.left + spans[0].x0);
  const LONG last = LONG(m_window.left + spans[count - 1].x1 - 1);
  BYTE* stored = m_bSolid && plan.Route() == StoreRoute::kStoreDirect
                     ? m_store.Stored(first, last, y)
                     : nullptr;
  if (stored != nullptr) {
    const size_t bytesPerPixel = size_t(plan.PixelBytes());
    for (size_t i = 0; i < count; ++i) {
      const InkSpan& s = spans[i];
      const size_t n = size_t(s.x1 - s.x0);
      BYTE* at = stored + size_t(s.x0 - spans[0].x0) * bytesPerPixel;
      if (s.ink == nullptr && s.level == 255) {
        CopyRow(at, m_lines.colour, n * bytesPerPixel);
      } else if (s.ink == nullptr) {
        Complement(m_lines.coverage, s, n);
        m_store.MixStored(at, m_lines.colour, m_lines.coverage, n);
      } else {
        PaintStoredInk(at, s.ink, n, bytesPerPixel);
      }
    }
    m_store.Changed(first, last, y);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const InkSpan& s = spans[i];
    const LONG x0 = LONG(m_window.left + s.x0), x1 = LONG(m_window.left + s.x1 - 1);
    const size_t n = size_t(s.x1 - s.x0);
    CoverageSteps steps = plan.Steps();
    if (s.ink != nullptr) {
      steps.ink = s.ink;
    } else if (s.level != 255) {
      std::memset(m_pInk, s.level, n);
      steps.ink = m_pInk;
    }
    PaintRow(m_store, steps, x0, x1, y, n, m_lines, ColourReadsTarget::kNo,
             [&](BYTE*) { return Colour(x0, x1, y); });
  }
}

}  // namespace kd::vec
