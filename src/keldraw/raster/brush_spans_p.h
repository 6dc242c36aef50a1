// The spans of a shaped fill handed to the span primitive in use. Where the plan stores spans
// directly (RowPlan::SpansDirect: the context's own FillBrushHorLine storing a solid brush's
// line as it is), the brush's line is copied straight into the stored row and the changed
// area grows by the row's spans: the pixels and the changed area FillBrushHorLine gives,
// without its per-call set-up (row buffers, colour line, pipeline). Any other case calls
// FillBrushHorLine itself, so a class that replaces it sees every span.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/raster/row_pipeline_p.h"
#include "keldraw/raster/row_plan_p.h"

namespace kd {

class BrushSpans {
 public:
  // The spans of one operation; progress is its callback, if any.
  explicit BrushSpans(PKelDraw& dc, KdProgressProc progress = nullptr)
      : m_dc(dc),
        m_store(dc, RowPlan(dc, progress).WithPrimitives().AlphaOf(PaintAlpha::kBrush)) {
    Prepare();
  }

  const RowPlan& Plan() const { return m_store.Plan(); }
  // The walk's progress may have called back since the last row: with a callback the plan is
  // read again. Walks call this before each row.
  void Replan() {
    if (!Plan().Callback()) return;
    m_store.AfterProgress();
    Prepare();
  }

  // Paints x0..x1 of row y as FillBrushHorLine does.
  void Paint(LONG x0, LONG x1, LONG y) {
    BeginRow(y);
    PaintInRow(x0, x1);
    EndRow();
  }

  // The spans of one row at a time: BeginRow, PaintInRow for each span in order, EndRow.
  // They paint what Paint would span by span; the changed area grows once, by the spans'
  // extent, which the union of their areas is.
  void BeginRow(LONG y) {
    m_y = y;
    m_rowBits = nullptr;
    m_left = 0;
    m_right = -1;
    m_rowInImage = y >= 0 && y < m_dc.GetImageHeight();
    if (m_brush != nullptr && m_rowInImage) m_rowBits = m_store.Stored(0, 0, y);
  }
  void PaintInRow(LONG x0, LONG x1) {
    if (m_brush == nullptr) {
      m_dc.FillBrushHorLine(x0, x1, m_y);
      return;
    }
    const LONG width = m_dc.GetImageWidth();
    if (x0 > x1 || x0 >= width || x1 < 0 || !m_rowInImage) return;
    if (x0 < 0) x0 = 0;
    if (x1 > width - 1) x1 = width - 1;
    if (m_rowBits == nullptr) {
      m_dc.FillBrushHorLine(x0, x1, m_y);
      return;
    }
    StoreSpan(m_rowBits, x0, x1);
    if (m_left > m_right) {
      m_left = x0;
      m_right = x1;
    } else {
      m_left = std::min(m_left, x0);
      m_right = std::max(m_right, x1);
    }
  }
  void EndRow() {
    if (m_left <= m_right) m_store.Changed(m_left, m_right, m_y);
  }

  // For a walk whose spans all lie inside the image and which calls back nothing that could
  // change the selections or look at the changed area until it ends (a flood fill): Paint,
  // with the changed area held back until RecordHeld grows it once by the extent of the
  // spans stored directly, which the union of their areas is. The row address is worked out
  // from the first row's, the image's rows lying a fixed step apart.
  void HoldChanges() {
    m_heldRows = m_brush != nullptr ? m_store.Stored(0, 0, 0) : nullptr;
    if (m_heldRows == nullptr) return;
    const LONG h = m_dc.GetImageHeight();
    m_heldStep = h > 1 ? m_store.Stored(0, 0, 1) - m_heldRows : 0;
  }
  void PaintHeld(LONG x0, LONG x1, LONG y) {
    if (m_heldRows == nullptr) {
      Paint(x0, x1, y);
      return;
    }
    StoreSpan(m_heldRows + y * m_heldStep, x0, x1);
    m_held.left = std::min(m_held.left, x0);
    m_held.right = std::max(m_held.right, x1);
    m_held.top = std::min(m_held.top, y);
    m_held.bottom = std::max(m_held.bottom, y);
  }
  void RecordHeld() {
    if (m_held.left <= m_held.right) {
      m_store.Changed(m_held.left, m_held.right, m_held.top, m_held.bottom);
    }
    m_held = kNothingHeld;
  }

 private:
  // Spans are stored directly where the plan says so, with the brush's line made anew when the
  // brush, its colour or the depth changed.
  void Prepare() {
    PBrush* const brush = m_dc.GetBrush();
    const int32_t bits = m_dc.GetBitCount();
    if (!Plan().SpansDirect()) {
      m_brush = nullptr;
      return;
    }
    if (brush != m_brush || brush->GetForeColor() != m_colour || bits != m_bits) {
      // A solid brush's line is the same wherever it lies: two periods of it, as bytes.
      brush->GetHorLine(0, static_cast<LONG>(2 * kPeriod * 8 / bits) - 1, 0, m_line);
      m_longBytes = 0;
      m_brush = brush;
      m_colour = brush->GetForeColor();
      m_bits = bits;
      m_pixelBytes = static_cast<size_t>(bits / 8);
    }
  }

  // Bytes in which the line of every whole-byte depth repeats (1, 2, 3, 4 and 6 divide it).
  static constexpr size_t kPeriod = 48;
  // Spans up to this many bytes are stored in pieces, inline; longer ones by copies of the
  // long line, which holds a row of 4096 24-bit pixels.
  static constexpr size_t kShortSpan = 1024;
  static constexpr size_t kLongLine = 256 * kPeriod;

  // Stores the brush's line over pixels x0..x1 (within the image) of a stored row.
  void StoreSpan(BYTE* row, LONG x0, LONG x1) {
    Fill(row + static_cast<size_t>(x0) * m_pixelBytes,
         static_cast<size_t>(int64_t{x1} - x0 + 1) * m_pixelBytes);
  }

  // Stores the brush's line over `bytes` bytes from dst, which begins at a pixel of the
  // line's phase 0. Short spans take whole periods of the line and then the last two periods
  // or less of it in pieces (kd::CopyShort); long ones take copies of a longer line, made when
  // first needed, one copy a span where it is long enough: the fewer and larger the copies,
  // the faster the memory takes them. (Copying a span from its own first bytes would wait for
  // stores still on their way to memory.)
  void Fill(BYTE* dst, size_t bytes) {
    if (bytes > kShortSpan) {
      // The long line grows, by whole periods, to what the longest span so far needs.
      if (m_longBytes == 0) {
        std::memcpy(m_longLine, m_line, sizeof m_line);
        m_longBytes = sizeof m_line;
      }
      while (m_longBytes < bytes && m_longBytes < kLongLine) {
        const size_t piece = std::min(m_longBytes, kLongLine - m_longBytes);
        std::memcpy(m_longLine + m_longBytes, m_longLine, piece);
        m_longBytes += piece;
      }
      for (size_t done = 0; done < bytes; done += m_longBytes) {
        std::memcpy(dst + done, m_longLine, std::min(m_longBytes, bytes - done));
      }
      return;
    }
    size_t i = 0;
    for (; bytes - i > sizeof m_line; i += kPeriod) std::memcpy(dst + i, m_line, kPeriod);
    CopyShort(dst + i, m_line, bytes - i);
  }

  PKelDraw& m_dc;
  RowStore m_store;
  PBrush* m_brush = nullptr;  // set while spans are stored directly
  int64_t m_colour = 0;       // the brush colour and depth m_line was made for
  int32_t m_bits = 0;
  size_t m_pixelBytes = 0;  // of a pixel at m_bits
  BYTE m_line[2 * kPeriod];
  size_t m_longBytes = 0;  // the bytes of m_longLine that hold m_line's colour
  BYTE m_longLine[kLongLine];
  // The row being painted: its stored pixels when spans are stored directly, and the
  // extent of the spans stored so far (empty while m_left > m_right).
  LONG m_y = 0;
  bool m_rowInImage = false;
  BYTE* m_rowBits = nullptr;
  LONG m_left = 0;
  LONG m_right = -1;
  // The spans painted by PaintHeld: the first row's stored pixels, the step to the next
  // row, and the extent of the spans not yet recorded (left, top, right, bottom inclusive;
  // empty while left > right).
  BYTE* m_heldRows = nullptr;
  ptrdiff_t m_heldStep = 0;
  static constexpr RECT kNothingHeld{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  RECT m_held = kNothingHeld;
};

}  // namespace kd
