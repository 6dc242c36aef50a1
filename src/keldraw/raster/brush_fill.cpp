// Brush fills: FillBrushHorLine, the span primitive of every shaped fill, and FillRect.
// Each row runs the context's row pipeline (row_pipeline_p.h) with the brush's colour line.
#include <algorithm>
#include <cstring>
#include <optional>

#include "keldraw/context/kel_draw.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/objects/brush.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/raster/row_pipeline_p.h"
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

// A brush's colour line, and what it holds between rows. A solid brush's line depends on
// nothing but the brush, so it is filled again only when the brush or its colour changed, or
// the line held is shorter.
struct ColourLine {
  BYTE* line;
  // The solid brush whose line `line` holds, if any: the context's own record when the line
  // lies in its kept block. Read and written field by field (a wide copy of fields just
  // stored one by one would wait for every earlier store to reach memory).
  kd::HeldColourLine* held;

  const BYTE* Fill(PBrush* brush, LONG x0, LONG x1, LONG y) {
    const int64_t n = int64_t{x1} - x0 + 1;
    if (brush->GetPattern() == nullptr) {
      if (held->brush != brush || held->colour != brush->GetForeColor() ||
          held->bits != brush->GetBitCount() || held->pixels < n) {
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
  ScratchRows(PMem& kept, bool& busy, int64_t bytes) : m_busy(busy) {
    if (bytes > UINT32_MAX) return;
    if (busy) {
      m_rows = m_own.emplace().Alloc(GMEM_MOVEABLE, static_cast<size_t>(bytes));
      return;
    }
    if (kept.GetSize() < bytes) {
      m_fresh = true;
      if (kept.Alloc(GMEM_MOVEABLE, static_cast<size_t>(bytes)) == nullptr) return;
    }
    m_rows = kept.GetPointer(0, 0);
    m_holds = busy = true;
  }
  ~ScratchRows() {
    if (m_holds) m_busy = false;
  }
  ScratchRows(const ScratchRows&) = delete;
  ScratchRows& operator=(const ScratchRows&) = delete;
  BYTE* Get() const { return m_rows; }
  // True when the rows are the kept block; AsLeft: as the last call left it.
  bool Kept() const { return m_holds; }
  bool KeptAsLeft() const { return m_holds && !m_fresh; }

 private:
  bool& m_busy;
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
  SpanLines(PMem& kept, bool& busy, kd::HeldColourLine& held, int64_t lineBytes, int64_t n,
            int32_t bits)
      : m_scratch(kept, busy, 2 * lineBytes + n), m_lineBytes(lineBytes), m_bits(bits) {
    BYTE* const base = m_scratch.Get();
    if (base == nullptr) {
      held.brush = nullptr;
      return;
    }
    lines = kd::RowLines{base + lineBytes, base, base + 2 * lineBytes};
    colour = ColourLine{lines.colour, m_scratch.Kept() ? &held : &m_own};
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

// Copies one line of `bytes` bytes into h rows `pitch` bytes apart. The line of a small fill
// is read once, in two pieces that may overlap, and every row takes both pieces: no call and
// no length test a row.
template <size_t kPiece>
void CopyPiecesToRows(BYTE* row, int64_t pitch, int64_t h, const BYTE* line, size_t bytes) {
  BYTE head[kPiece], tail[kPiece];
  std::memcpy(head, line, kPiece);
  std::memcpy(tail, line + bytes - kPiece, kPiece);
  for (; h > 0; --h, row += pitch) {
    std::memcpy(row, head, kPiece);
    std::memcpy(row + bytes - kPiece, tail, kPiece);
  }
}

void CopyLineToRows(BYTE* row, int64_t pitch, int64_t h, const BYTE* line, size_t bytes) {
  if (bytes >= 16 && bytes <= 32) {
    CopyPiecesToRows<16>(row, pitch, h, line, bytes);
  } else if (bytes >= 8 && bytes < 16) {
    CopyPiecesToRows<8>(row, pitch, h, line, bytes);
  } else {
    for (; h > 0; --h, row += pitch) kd::CopyRow(row, line, bytes);
  }
}

// Runs the pipeline on one span with the context's selections of the moment.
void PaintSpan(PKelDraw& dc, kd::RowStore& store, PBrush* brush, LONG x0, LONG x1, LONG y,
               size_t n, const kd::RowLines& lines, ColourLine& colour) {
  kd::PaintRow(store, kd::CoverageSteps::OfBrush(dc), x0, x1, y, n, lines, kd::ColourReadsTarget::kNo,
               [&](BYTE*) { return colour.Fill(brush, x0, x1, y); });
}

// A fill of at least kStreamBytes stores its rows past the caches.
bool Streams(const CRect& area, int32_t bits) {
  return area.Width() * (bits / 8) * area.Height() >= kStreamBytes;
}

// Rows are stored from the bottom one upwards: the next row in memory when rows are stored
// bottom-up.
int64_t RowPitch(const PKelDraw& dc) {
  return dc.IsBottomUp() ? dc.GetLineBytes() : -int64_t{dc.GetLineBytes()};
}

// The context's kept scratch rows and what they hold.
struct ScratchState {
  PMem& rows;
  bool& busy;
  kd::HeldColourLine& held;
};

// FillRect's rows through the scratch lines: a colour line to be made, a pattern, coverage
// steps, a callback, a fill that streams. Kept out of FillRect so that its short path stays
// a small function.
[[gnu::noinline]] int32_t FillRectRows(PKelDraw& dc, CRect area, KdProgressProc progress,
                                       int32_t lo, int32_t hi, ScratchState kept) {
  const int64_t w = area.Width();
  const int32_t bits = dc.GetBitCount();
  const int64_t stride = StrideBytes(w, bits);
  // Rows that take the colour line as it is go straight into the store; large fills stream
  // them past the caches.
  const size_t rowBytes = static_cast<size_t>(w * (bits / 8));
  const bool stream = !dc.IsEnableRepeat() && bits % 8 == 0 && Streams(area, bits);
  const LONG x0 = area.left, x1 = area.right - 1;
  const int64_t pitch = RowPitch(dc);

  // The lines laid out as the span primitive's: either takes the colour line the other held.
  SpanLines scratch(kept.rows, kept.busy, kept.held, stride, w, bits);
  if (!scratch.Ready()) return 0;
  const kd::RowLines& lines = scratch.lines;
  ColourLine& colour = scratch.colour;
  kd::RowStore store(dc);
  const kd::KernelTable& kernels = kd::Kernels();

  // Without a callback nothing can change the selections or the image between rows: when the
  // first row and the last are stored as they are, so is every row between, and the changed
  // area grows once by the whole rectangle, as it would row by row.
  if (progress == nullptr && !stream && dc.GetBrush()->GetPattern() == nullptr &&
      !kd::CoverageSteps::OfBrush(dc).Any()) {
    BYTE* const stored = store.Stored(x0, x1, area.bottom - 1);
    if (stored != nullptr && store.Stored(x0, x1, area.top) != nullptr) {
      const BYTE* const line = colour.Fill(dc.GetBrush(), x0, x1, area.bottom - 1);
      CopyLineToRows(stored, pitch, area.Height(), line, rowBytes);
      store.Changed(x0, x1, area.top, area.bottom - 1);
      return 1;
    }
  }

  kd::Progress report(progress, lo, hi);
  report.Start(area.Height());
  for (int64_t y = static_cast<int64_t>(area.bottom) - 1; y >= area.top; --y) {
    // The selections are read again for every row.
    const LONG row = static_cast<LONG>(y);
    const kd::CoverageSteps steps = kd::CoverageSteps::OfBrush(dc);
    BYTE* const stored = store.Stored(x0, x1, row);
    if (dc.GetBrush() != nullptr && stored != nullptr && steps.OpacityOnly() && bits == 32) {
      // A colour with alpha and nothing else: one colour mixed at one coverage.
      uint32_t pixel;
      std::memcpy(&pixel, colour.Fill(dc.GetBrush(), x0, x1, row), 4);
      kernels.mixUniform32(stored, pixel, 255u - steps.opacity, static_cast<size_t>(w));
      store.Changed(x0, x1, row);
    } else if (dc.GetBrush() != nullptr && stored != nullptr && !steps.Any()) {
      const BYTE* const line = colour.Fill(dc.GetBrush(), x0, x1, row);
      if (stream) {
        kernels.streamCopy(stored, line, rowBytes);
        kernels.streamFence();
      } else {
        kd::CopyRow(stored, line, rowBytes);
      }
      store.Changed(x0, x1, row);
    } else if (dc.GetBrush() != nullptr) {
      PaintSpan(dc, store, dc.GetBrush(), x0, x1, row, static_cast<size_t>(w), lines, colour);
    }
    if (report.Advance()) return 0;
  }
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
  SpanLines scratch(m_oRowScratch, m_bRowScratchBusy, m_oScratchColour, lineBytes, n,
                    GetBitCount());
  if (!scratch.Ready()) return 0;
  kd::RowStore store(*this);
  PaintSpan(*this, store, m_poBrush, x0, x1, y, static_cast<size_t>(n), scratch.lines,
            scratch.colour);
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

  // A solid brush whose colour line the kept block holds already, nothing between the colour
  // and the store, no callback, a fill too small to stream: the rows are copied from that
  // line, and the block is left as the scratch lines would leave it. The rectangle lies
  // inside the image here, so every row is stored in place.
  const int64_t w = area.Width();
  const int32_t bits = GetBitCount();
  const int64_t stride = StrideBytes(w, bits);
  const kd::HeldColourLine& held = m_oScratchColour;
  if (progress == nullptr && !IsEnableRepeat() && bits % 8 == 0 && !Streams(area, bits) &&
      !m_bRowScratchBusy && m_oRowScratch.GetSize() >= 2 * stride + w && held.pixels >= w &&
      held.brush == m_poBrush && held.colour == m_poBrush->GetForeColor() &&
      held.bits == m_poBrush->GetBitCount() && m_poBrush->GetPattern() == nullptr &&
      !kd::CoverageSteps::OfBrush(*this).Any()) {
    BYTE* const stored = GetRowBits(area.bottom - 1);
    const BYTE* const line = m_oRowScratch.GetPointer(0, 0);
    if (stored != nullptr && line != nullptr) {
      CopyLineToRows(stored + int64_t{area.left} * (bits / 8), RowPitch(*this), area.Height(),
                     line, static_cast<size_t>(w * (bits / 8)));
      xInvalidate(RECT{area.left, area.top, area.right, area.bottom});
      ColourLine{nullptr, &m_oScratchColour}.KeepBefore(stride, bits);
      return 1;
    }
  }
  return FillRectRows(*this, area, progress, lo, hi,
                      ScratchState{m_oRowScratch, m_bRowScratchBusy, m_oScratchColour});
}
