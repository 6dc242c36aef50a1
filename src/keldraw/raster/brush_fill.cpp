// Brush fills: FillBrushHorLine, the span primitive of every shaped fill, and FillRect.
// Each row runs the context's row pipeline (row_pipeline_p.h) with the brush's colour line.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "keldraw/context/kel_draw.h"
#include "keldraw/context/kept_rows_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/objects/brush.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/raster/row_pipeline_p.h"
#include "keldraw/raster/row_plan_p.h"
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

// A brush's colour line, and what it holds between rows. A solid brush's line depends on
// nothing but the brush, so it is filled again only when the brush or its colour changed, or
// the line held is shorter.
struct ColourLine {
  BYTE* line;
  // The solid brush whose line `line` holds, if any: the context's own record when the line
  // lies in its kept block. Read and written field by field (a wide copy of fields just
  // stored one by one would wait for every earlier store to reach memory).
  kd::HeldColourLine* held;

  // The plan tells whether a line held may serve.
  const BYTE* Fill(const kd::RowPlan& plan, PBrush* brush, LONG x0, LONG x1, LONG y) {
    const int64_t n = int64_t{x1} - x0 + 1;
    if (brush->GetPattern() == nullptr) {
      if (!plan.KeepsSolidLines() || held->brush != brush ||
          held->colour != brush->GetForeColor() || held->bits != brush->GetBitCount() ||
          held->pixels < n) {
        brush->GetHorLine(x0, x1, y, line);
        held->brush = brush;
        held->colour = brush->GetForeColor();
        held->bits = brush->GetBitCount();
        held->pixels = n;
      }
    } else {
      brush->GetHorLine(x0, x1, y, line);
      held->brush = nullptr;
    }
    return line;
  }
  // A target line written from byte `from` of the block on cuts the held line short there.
  void KeepBefore(int64_t from, int32_t bits) {
    if (held->pixels > from * 8 / bits) held->pixels = from * 8 / bits;
  }
};

// The row buffers of one operation: the context's kept block, grown when too small, or, while
// another operation of the same context holds it (a progress callback that paints), a block
// of this call's own. Null when the memory cannot be had.
class ScratchRows {
 public:
  // kept: the context's record, null when it could not be made.
  ScratchRows(kd::KeptRows* kept, int64_t bytes) : m_kept(kept) {
    if (bytes > UINT32_MAX) return;
    if (kept == nullptr || kept->busy) {
      m_rows = m_own.emplace().Alloc(GMEM_MOVEABLE, static_cast<size_t>(bytes));
      return;
    }
    if (kept->block.GetSize() < bytes) {
      m_fresh = true;
      kept->rows = kept->block.Alloc(GMEM_MOVEABLE, static_cast<size_t>(bytes));
      if (kept->rows == nullptr) return;
    }
    m_rows = kept->rows;
    m_holds = kept->busy = true;
  }
  ~ScratchRows() {
    if (m_holds) m_kept->busy = false;
  }
  ScratchRows(const ScratchRows&) = delete;
  ScratchRows& operator=(const ScratchRows&) = delete;
  BYTE* Get() const { return m_rows; }
  // True when the rows are the kept block; AsLeft: as the last call left it.
  bool Kept() const { return m_holds; }
  bool KeptAsLeft() const { return m_holds && !m_fresh; }

 private:
  kd::KeptRows* m_kept;
  std::optional<PMem> m_own;  // made only when needed: most calls take the kept block
  BYTE* m_rows = nullptr;
  bool m_holds = false;
  bool m_fresh = false;  // the kept block was (to be) made anew
};

// The target, colour and coverage lines of one operation, each `lineBytes` long (the colour
// line first, the coverage line of n bytes last), in the row buffers of ScratchRows. A solid
// brush's colour line lying in the kept block is held from call to call in `held`; when the
// operation ends, the line is cut short where the target line written after it begins.
class SpanLines {
 public:
  SpanLines(kd::KeptRows* kept, int64_t lineBytes, int64_t n, int32_t bits)
      : m_scratch(kept, 2 * lineBytes + n), m_lineBytes(lineBytes), m_bits(bits) {
    BYTE* const base = m_scratch.Get();
    if (base == nullptr) {
      if (kept != nullptr && !kept->busy) kept->held.brush = nullptr;
      return;
    }
    lines = kd::RowLines{base + lineBytes, base, base + 2 * lineBytes};
    colour = ColourLine{lines.colour, m_scratch.Kept() ? &kept->held : &m_own};
    if (!m_scratch.KeptAsLeft()) colour.held->brush = nullptr;
  }
  ~SpanLines() {
    if (Ready()) colour.KeepBefore(m_lineBytes, m_bits);
  }
  SpanLines(const SpanLines&) = delete;
  SpanLines& operator=(const SpanLines&) = delete;
  // False when the memory could not be had: the operation paints nothing.
  bool Ready() const { return m_scratch.Get() != nullptr; }

  kd::RowLines lines{};
  ColourLine colour{};

 private:
  ScratchRows m_scratch;
  kd::HeldColourLine m_own;  // the colour line's record when it is not the kept block's
  int64_t m_lineBytes;
  int32_t m_bits;
};

// Runs the pipeline on one span with the selections of the store's plan.
void PaintSpan(kd::RowStore& store, PBrush* brush, LONG x0, LONG x1, LONG y, size_t n,
               const kd::RowLines& lines, ColourLine& colour) {
  kd::PaintRow(store, store.Plan().Steps(), x0, x1, y, n, lines, kd::ColourReadsTarget::kNo,
               [&](BYTE*) { return colour.Fill(store.Plan(), brush, x0, x1, y); });
}

// The context's kept rows, made on its first fill; null when they cannot be had (each call
// then takes rows of its own).
kd::KeptRows* KeptRowsOf(kd::KeptRows*& kept) {
  if (kept == nullptr) kept = new (std::nothrow) kd::KeptRows;
  return kept;
}

// Rows are stored from the bottom one upwards: the next row in memory when rows are stored
// bottom-up.
int64_t RowPitch(const PKelDraw& dc) {
  return dc.IsBottomUp() ? dc.GetLineBytes() : -int64_t{dc.GetLineBytes()};
}

// FillRect's rows through the scratch lines: a colour line to be made, a pattern, coverage
// steps, a callback, a fill that streams. Kept out of FillRect so that its short path stays
// a small function.
[[gnu::noinline]] int32_t FillRectRows(PKelDraw& dc, CRect area, KdProgressProc progress,
                                       int32_t lo, int32_t hi, kd::KeptRows* kept) {
  const int64_t w = area.Width();
  const kd::RowPlan plan =
      kd::RowPlan(dc, progress).AlphaOf(kd::PaintAlpha::kBrush).Storing(w, area.Height());
  const int32_t bits = dc.GetBitCount();
  const int64_t stride = StrideBytes(w, bits);
  const LONG x0 = area.left, x1 = area.right - 1;
  const int64_t pitch = RowPitch(dc);

  // The lines laid out as the span primitive's: either takes the colour line the other held.
  SpanLines scratch(kept, stride, w, bits);
  if (!scratch.Ready()) return 0;
  const kd::RowLines& lines = scratch.lines;
  ColourLine& colour = scratch.colour;
  kd::RowStore store(dc, plan);
  const kd::KernelTable& kernels = kd::Kernels();

  if (plan.RowsAtOnce()) {
    BYTE* const stored = store.Stored(x0, x1, area.bottom - 1);
    if (stored != nullptr && store.Stored(x0, x1, area.top) != nullptr) {
      const BYTE* const line = colour.Fill(plan, dc.GetBrush(), x0, x1, area.bottom - 1);
      kd::CopyRowToRows(stored, pitch, area.Height(), line,
                        static_cast<size_t>(w * plan.PixelBytes()));
      store.Changed(x0, x1, area.top, area.bottom - 1);
      return 1;
    }
  }

  kd::Progress report(progress, lo, hi);
  report.Start(area.Height());
  bool streamed = false;  // rows stored past the caches since the last fence
  for (int64_t y = static_cast<int64_t>(area.bottom) - 1; y >= area.top; --y) {
    const LONG row = static_cast<LONG>(y);
    PBrush* const brush = dc.GetBrush();
    const kd::RowPlan& now = store.Plan();
    const bool uniform = now.MixesUniformly();
    BYTE* const stored = uniform || now.Route() == kd::StoreRoute::kStoreDirect
                             ? store.Stored(x0, x1, row)
                             : nullptr;
    if (brush != nullptr && stored != nullptr && uniform) {
      // One colour mixed at one coverage, its alpha's.
      uint32_t pixel;
      std::memcpy(&pixel, colour.Fill(now, brush, x0, x1, row), 4);
      kernels.mixUniform32(stored, pixel, 255u - now.Steps().opacity, static_cast<size_t>(w));
      store.Changed(x0, x1, row);
    } else if (brush != nullptr && stored != nullptr) {
      // The colour line stored as it is; large fills stream it past the caches.
      const BYTE* const line = colour.Fill(now, brush, x0, x1, row);
      const size_t rowBytes = static_cast<size_t>(w * now.PixelBytes());
      if (now.Streams()) {
        kernels.streamCopy(stored, line, rowBytes);
        streamed = true;
      } else {
        kd::CopyRow(stored, line, rowBytes);
      }
      store.Changed(x0, x1, row);
    } else if (brush != nullptr) {
      PaintSpan(store, brush, x0, x1, row, static_cast<size_t>(w), lines, colour);
    }
    // Streamed rows are fenced once, before the callback sees them or the fill returns: a
    // fence a row would wait for every row's stores to drain before the next begins.
    if (streamed && now.Callback()) {
      kernels.streamFence();
      streamed = false;
    }
    if (report.Advance()) return 0;
    store.AfterProgress();
  }
  if (streamed) kernels.streamFence();
  report.Finish();
  return 1;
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

  // The three lines share one block the context keeps; it grows when a longer span comes.
  // Its first line keeps a solid brush's colour line from span to span.
  SpanLines scratch(KeptRowsOf(m_pKeptRows), lineBytes, n, GetBitCount());
  if (!scratch.Ready()) return 0;
  kd::RowStore store(*this, kd::RowPlan(*this).AlphaOf(kd::PaintAlpha::kBrush));
  PaintSpan(store, m_poBrush, x0, x1, y, static_cast<size_t>(n), scratch.lines, scratch.colour);
  return 1;
}

int32_t PKelDraw::FillRect(RECT* rect, KdProgressProc progress, int32_t lo, int32_t hi) {
  if (m_poBrush == nullptr || BrushLineBits(*m_poBrush) != GetBitCount()) return 0;
  CRect area(0, 0, GetImageWidth(), GetImageHeight());
  if (rect != nullptr) {
    // Field by field: a rectangle its caller has just stored is then forwarded from those
    // stores, where one wide load would wait for every store before it to reach memory.
    const LONG left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
    if (IsEnableRepeat()) {
      area = CRect(left, top, right, bottom);
    } else {
      // The intersection with the image; an empty one paints nothing either way.
      area = CRect(std::max<LONG>(left, 0), std::max<LONG>(top, 0),
                   std::min<LONG>(right, area.right), std::min<LONG>(bottom, area.bottom));
    }
  }
  if (area.right <= area.left || area.bottom <= area.top) return 0;

  // Every row at once, copied from the solid line the kept block holds already, where the
  // plan allows it (a colour with alpha is a coverage step, which rules it out): the block is
  // then left as the scratch lines would leave it. The rectangle lies inside the image here,
  // so every row is stored in place. (The plan is made where it is asked, and the rows
  // function makes its own: values held across the checks would be spilled, and the spills
  // would wait behind the stores of the last fill's rows.)
  const int64_t w = area.Width();
  const int32_t bits = GetBitCount();
  const int64_t stride = StrideBytes(w, bits);
  kd::KeptRows* const kept = m_pKeptRows;
  if (kept != nullptr && !kept->busy && kept->block.GetSize() >= 2 * stride + w &&
      kept->held.pixels >= w && kept->held.brush == m_poBrush &&
      kept->held.colour == m_poBrush->GetForeColor() &&
      kept->held.bits == m_poBrush->GetBitCount()) {
    const kd::RowPlan plan =
        kd::RowPlan(*this, progress).AlphaOf(kd::PaintAlpha::kBrush).Storing(w, area.Height());
    BYTE* const stored =
        plan.RowsAtOnce() ? plan.Stored(area.left, area.right - 1, area.bottom - 1) : nullptr;
    const BYTE* const line = kept->rows;
    if (stored != nullptr) {
      kd::CopyRowToRows(stored, RowPitch(*this), area.Height(), line,
                        static_cast<size_t>(w * plan.PixelBytes()));
      xInvalidate(RECT{area.left, area.top, area.right, area.bottom});
      ColourLine{nullptr, &kept->held}.KeepBefore(stride, bits);
      return 1;
    }
  }
  return FillRectRows(*this, area, progress, lo, hi, KeptRowsOf(m_pKeptRows));
}
