// Brush fills: FillBrushHorLine, the span primitive of every shaped fill, and FillRect.
// Each row runs the context's row pipeline (row_pipeline_p.h) with the brush's colour line.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "keldraw/context/kel_draw.h"
#include "keldraw/context/kept_rows_p.h"
#include "keldraw/image/image_bands_p.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/objects/brush.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/raster/brush_spans_p.h"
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

// Copies the solid line into the rows of the area, each `pitch` bytes above the one below
// it from `bottom`, the stored pixels of the area's last row, and records the area; in
// bands where the plan splits them, each recording its own rows. False when the cancel flag
// stopped the bands.
bool CopyLineToArea(PKelDraw& dc, const kd::RowPlan& plan, const CRect& area, BYTE* bottom,
                    int64_t pitch, const BYTE* line) {
  const int64_t h = area.Height();
  const size_t bytes = static_cast<size_t>(int64_t{area.Width()} * plan.PixelBytes());
  const kd::BandSplit split = plan.Split(h, h * static_cast<int64_t>(bytes));
  if (!split.Splits()) {
    kd::CopyRowToRows(bottom, pitch, h, line, bytes);
    kd::RecordChange(dc, area);
    return true;
  }
  return kd::PaintInBands(dc, split, h, [&](int32_t, int64_t first, int64_t end) {
    kd::CopyRowToRows(bottom + first * pitch, pitch, end - first, line, bytes);
    kd::RecordChange(dc, RECT{area.left, static_cast<LONG>(area.bottom - end), area.right,
                              static_cast<LONG>(area.bottom - first)});
  });
}

// One row of a rectangle fill: one colour mixed at its alpha's coverage, or the colour line
// stored as it is on the direct route (large fills stream it past the caches), else the row
// pipeline. True when the row was streamed: the caller fences once after its last such row,
// as a fence a row would wait for every row's stores to drain before the next begins.
bool PaintRectRow(kd::RowStore& store, PBrush* brush, LONG x0, LONG x1, LONG row, size_t w,
                  const kd::RowLines& lines, ColourLine& colour) {
  const kd::RowPlan& now = store.Plan();
  const bool uniform = now.MixesUniformly();
  BYTE* const stored = uniform || now.Route() == kd::StoreRoute::kStoreDirect
                           ? store.Stored(x0, x1, row)
                           : nullptr;
  if (stored == nullptr) {
    PaintSpan(store, brush, x0, x1, row, w, lines, colour);
    return false;
  }
  if (uniform) {
    uint32_t pixel;
    std::memcpy(&pixel, colour.Fill(now, brush, x0, x1, row), 4);
    kd::Kernels().mixUniform32(stored, pixel, 255u - now.Steps().opacity, w);
    store.Changed(x0, x1, row);
    return false;
  }
  const BYTE* const line = colour.Fill(now, brush, x0, x1, row);
  const size_t rowBytes = w * static_cast<size_t>(now.PixelBytes());
  const bool streams = now.Streams();
  if (streams) {
    kd::Kernels().streamCopy(stored, line, rowBytes);
  } else {
    kd::CopyRow(stored, line, rowBytes);
  }
  store.Changed(x0, x1, row);
  return streams;
}

// The rows of a rectangle fill in bands, each slot with lines of its own, made here; the
// bottom row first within each band. Empty when the lines cannot be had (the fill then runs
// on the caller's thread); else whether every band ran.
std::optional<bool> FillRectInBands(PKelDraw& dc, const CRect& area, const kd::RowPlan& plan,
                                    const kd::BandSplit& split, int64_t stride) {
  const int64_t w = area.Width();
  const kd::SlotScratch slots(split, 2 * stride + w);
  if (!slots.Ready()) return std::nullopt;
  PBrush* const brush = dc.GetBrush();
  const LONG x0 = area.left, x1 = area.right - 1;
  return kd::PaintInBands(dc, split, area.Height(), [&](int32_t slot, int64_t first, int64_t end) {
    BYTE* const lineBase = slots.Slot(slot);
    const kd::RowLines lines{lineBase + stride, lineBase, lineBase + 2 * stride};
    kd::HeldColourLine held;
    ColourLine colour{lines.colour, &held};
    kd::RowStore store(dc, plan);
    bool streamed = false;
    for (int64_t i = first; i < end; ++i) {
      streamed |= PaintRectRow(store, brush, x0, x1, static_cast<LONG>(area.bottom - 1 - i),
                               static_cast<size_t>(w), lines, colour);
    }
    // A fence orders its own thread's stores: each band's after its last row, before the
    // band is counted done.
    if (streamed) kd::Kernels().streamFence();
  });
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

  if (!plan.RowsAtOnce()) {
    const kd::BandSplit split = plan.Split(area.Height(), plan.Work(w * area.Height()));
    if (split.Splits()) {
      if (const std::optional<bool> finished = FillRectInBands(dc, area, plan, split, stride))
        return *finished ? 1 : 0;
    }
  }

  // The lines laid out as the span primitive's: either takes the colour line the other held.
  SpanLines scratch(kept, stride, w, bits);
  if (!scratch.Ready()) return 0;
  const kd::RowLines& lines = scratch.lines;
  ColourLine& colour = scratch.colour;
  kd::RowStore store(dc, plan);

  if (plan.RowsAtOnce()) {
    BYTE* const stored = store.Stored(x0, x1, area.bottom - 1);
    if (stored != nullptr && store.Stored(x0, x1, area.top) != nullptr) {
      const BYTE* const line = colour.Fill(plan, dc.GetBrush(), x0, x1, area.bottom - 1);
      return CopyLineToArea(dc, plan, area, stored, RowPitch(dc), line) ? 1 : 0;
    }
  }

  kd::Progress report(progress, lo, hi);
  report.Start(area.Height());
  bool streamed = false;  // rows stored past the caches since the last fence
  for (int64_t y = static_cast<int64_t>(area.bottom) - 1; y >= area.top; --y) {
    PBrush* const brush = dc.GetBrush();
    if (brush != nullptr) {
      streamed |= PaintRectRow(store, brush, x0, x1, static_cast<LONG>(y),
                               static_cast<size_t>(w), lines, colour);
    }
    // Streamed rows are fenced once, before the callback sees them or the fill returns: a
    // fence a row would wait for every row's stores to drain before the next begins.
    if (streamed && store.Plan().Callback()) {
      kd::Kernels().streamFence();
      streamed = false;
    }
    if (report.Advance()) return 0;
    store.AfterProgress();
  }
  if (streamed) kd::Kernels().streamFence();
  report.Finish();
  return 1;
}

}  // namespace

namespace kd {

// The span FillBrushHorLine paints of x0..x1 of row y, and the bytes each of its target and
// colour lines takes; false when it paints nothing.
bool BrushSpanOf(const PKelDraw& dc, LONG* x0, LONG* x1, LONG y, int64_t* lineBytes) {
  const PBrush* brush = dc.GetBrush();
  if (brush == nullptr || *x0 > *x1 || BrushLineBits(*brush) != dc.GetBitCount()) return false;
  if (!dc.IsEnableRepeat()) {
    const LONG width = dc.GetBitmapInfoHeader()->biWidth;
    if (*x0 >= width || *x1 < 0 || y < 0 || y >= dc.GetImageHeight()) return false;
    if (*x0 < 0) *x0 = 0;
    if (*x1 > width - 1) *x1 = width - 1;
  }
  const int64_t n = static_cast<int64_t>(*x1) - *x0 + 1;
  // One image row, or more when a repeating image is given a longer span.
  *lineBytes = std::max<int64_t>(StrideBytes(n, dc.GetBitCount()), dc.GetLineBytes());
  return *lineBytes <= UINT32_MAX && n <= UINT32_MAX;
}

int32_t FillBrushSpanInBand(PKelDraw& dc, BandSpanLines& band, LONG x0, LONG x1, LONG y) {
  int64_t lineBytes = 0;
  if (!BrushSpanOf(dc, &x0, &x1, y, &lineBytes)) return 0;
  const int64_t n = int64_t{x1} - x0 + 1;
  if (n > band.pixels) return 0;  // the fill sized the lines for its longest span
  RowStore store(dc, RowPlan(dc).AlphaOf(PaintAlpha::kBrush));
  ColourLine colour{band.lines.colour, &band.held};
  PaintSpan(store, dc.GetBrush(), x0, x1, y, static_cast<size_t>(n), band.lines, colour);
  return 1;
}

bool BandSpanBlock::Make(const PKelDraw& dc, int32_t slots, int64_t pixels) {
  const int64_t lineBytes =
      std::max<int64_t>(StrideBytes(pixels, dc.GetBitCount()), dc.GetLineBytes());
  const int64_t slotBytes = 2 * lineBytes + pixels;
  const int64_t headBytes = int64_t{slots} * static_cast<int64_t>(sizeof(BandSpanLines));
  if (pixels > UINT32_MAX || headBytes + slotBytes * slots > UINT32_MAX) return false;
  BYTE* const base =
      m_block.Alloc(GMEM_MOVEABLE, static_cast<size_t>(headBytes + slotBytes * slots));
  if (base == nullptr) return false;
  m_slots = reinterpret_cast<BandSpanLines*>(base);
  for (int32_t s = 0; s < slots; ++s) {
    BYTE* const lines = base + headBytes + s * slotBytes;
    new (m_slots + s)
        BandSpanLines{RowLines{lines + lineBytes, lines, lines + 2 * lineBytes}, pixels, {}};
  }
  return true;
}

}  // namespace kd

int32_t PKelDraw::FillBrushHorLine(LONG x0, LONG x1, LONG y) {
  int64_t lineBytes = 0;
  if (!kd::BrushSpanOf(*this, &x0, &x1, y, &lineBytes)) return 0;
  const int64_t n = static_cast<int64_t>(x1) - x0 + 1;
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
      const bool finished = CopyLineToArea(*this, plan, area, stored, RowPitch(*this), line);
      ColourLine{nullptr, &kept->held}.KeepBefore(stride, bits);
      return finished ? 1 : 0;
    }
  }
  return FillRectRows(*this, area, progress, lo, hi, KeptRowsOf(m_pKeptRows));
}
