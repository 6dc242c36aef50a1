// The spans of a shaped fill handed to the span primitive in use. Where that is the context's
// own FillBrushHorLine and it would store the brush colour over each span as it is (a solid
// brush of the image's depth, whole-byte pixels, no repeat, no shield, texture or mask), the
// brush's line is copied straight into the stored row and the changed area grows by the span:
// the pixels and the changed area FillBrushHorLine gives, without its per-call set-up (row
// buffers, colour line, pipeline). Any other case calls FillBrushHorLine itself, so a class
// that replaces it sees every span.
#pragma once

#include <cstddef>
#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/raster/row_pipeline_p.h"
#include "keldraw/raster/row_walker_p.h"

namespace kd {

class BrushSpans {
 public:
  explicit BrushSpans(PKelDraw& dc) : m_dc(dc), m_store(dc) { Refresh(); }

  // Looks at the context's selections again; a progress callback may have changed them, so
  // walks call this before each row.
  void Refresh() {
    PBrush* const brush = m_dc.GetBrush();
    const int32_t bits = m_dc.GetBitCount();
    if (!SpansJoinable(m_dc) || bits < 8 || brush->GetBitCount() != bits) {
      m_brush = nullptr;
      return;
    }
    if (brush != m_brush || brush->GetForeColor() != m_colour || bits != m_bits) {
      // A solid brush's line is the same wherever it lies: two periods of it, as bytes.
      brush->GetHorLine(0, static_cast<LONG>(2 * kPeriod * 8 / bits) - 1, 0, m_line);
      m_brush = brush;
      m_colour = brush->GetForeColor();
      m_bits = bits;
    }
  }

  // Paints x0..x1 of row y as FillBrushHorLine does.
  void Paint(LONG x0, LONG x1, LONG y) {
    if (m_brush == nullptr) {
      m_dc.FillBrushHorLine(x0, x1, y);
      return;
    }
    const LONG width = m_dc.GetImageWidth();
    if (x0 > x1 || x0 >= width || x1 < 0 || y < 0 || y >= m_dc.GetImageHeight()) return;
    if (x0 < 0) x0 = 0;
    if (x1 > width - 1) x1 = width - 1;
    BYTE* stored = m_store.Stored(x0, x1, y);
    if (stored == nullptr) {
      m_dc.FillBrushHorLine(x0, x1, y);
      return;
    }
    const size_t bytes =
        static_cast<size_t>(int64_t{x1} - x0 + 1) * static_cast<size_t>(m_bits / 8);
    if (bytes <= kShortSpan) {
      size_t left = bytes;
      for (; left > kPeriod; left -= kPeriod, stored += kPeriod) std::memcpy(stored, m_line, kPeriod);
      CopyRow(stored, m_line, left);
    } else {
      // Two periods from the line, then the span doubles what it holds (whole periods, so
      // the copies line up) until it is full.
      size_t done = sizeof m_line;
      std::memcpy(stored, m_line, done);
      while (done < bytes) {
        const size_t piece = done < bytes - done ? done : bytes - done;
        std::memcpy(stored + done, stored, piece);
        done += piece;
      }
    }
    m_store.Changed(x0, x1, y);
  }

 private:
  // Bytes in which the line of every whole-byte depth repeats (1, 2, 3, 4 and 6 divide it).
  static constexpr size_t kPeriod = 48;
  // Spans up to this many bytes are stored a period at a time, inline; longer ones by copies
  // of what they hold already, as few calls as their length allows.
  static constexpr size_t kShortSpan = 1024;

  PKelDraw& m_dc;
  RowStore m_store;
  PBrush* m_brush = nullptr;  // set while spans are stored directly
  int64_t m_colour = 0;       // the brush colour and depth m_line was made for
  int32_t m_bits = 0;
  BYTE m_line[2 * kPeriod];
};

}  // namespace kd
