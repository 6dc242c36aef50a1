// The row plan: what holds for the rows of one operation, read from the context when the
// operation starts and again after its progress callback returns (the callback may change
// the selections and the image). Every fast path of the drawing operations is a question to
// the plan, answered in one place; docs/internals.md lists them and what each must keep.
//
//   kd::RowPlan plan(dc, progress);             // once per operation
//   kd::RowStore store(dc, plan);               // rows go the plan's route
//   for (each row) {
//     ... paint the row, asking plan or store.Plan() ...
//     if (report.Advance()) return 0;
//     store.AfterProgress();                    // the plan again, when there is a callback
//   }
//
// The routes a row is stored by:
//   kThroughImage  the image's GetHorLine, MixHorLineWithGrayMask and PutHorLine: any image;
//   kMixInPlace    the pipeline's lines mixed straight in the stored row, whose pixels are the
//                  target line: whole-byte pixels of a non-repeating image;
//   kStoreDirect   as kMixInPlace with nothing that modifies the coverage: the colour (a
//                  brush's line, a pen's colour, a merged source) goes straight into the row.
// Each gives the pixels and the changed area of the one before it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "keldraw/context/kel_draw.h"
#include "keldraw/context/own_primitives.h"
#include "keldraw/image/rgba.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/pixel_math_p.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"
#include "keldraw/platform/types.h"
#include "keldraw/image/image_bands_p.h"
#include "keldraw/threads/bands_p.h"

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

// Whose colour's alpha (rgba.h) is the steps' opacity: nobody's, the selected solid brush's
// or the selected pen's (one of a colour, not of an image).
enum class PaintAlpha : uint8_t { kNone, kBrush, kPen };

enum class StoreRoute : uint8_t { kThroughImage, kMixInPlace, kStoreDirect };

// What an operation hands its rows to, as far as a host may replace it: nothing (the rows are
// the operation's own), the span primitive FillBrushHorLine, or the stamp xDrawPixel.
enum class Hands : uint8_t { kRows, kSpans, kStamps };

namespace test {
// Turns every fast path off, or back on: each plan made afterwards takes the image's own
// row calls, mixes every row, stores no span or stamp itself and keeps no line between
// rows, so that an operation can be compared with itself. Silent.
void DisableFastPaths(bool off);
extern bool g_fastPathsOff;
inline bool FastPathsDisabled() { return g_fastPathsOff; }
}  // namespace test

// The plan holds the facts it read; each answer below is a test of a few of them, made where
// the operation asks (a small call then tests only what its path needs).
class RowPlan {
 public:
  // A fill of at least this many bytes stores rows that carry a colour alone past the caches.
  static constexpr int64_t kStreamBytes = int64_t{8} << 20;
  // What mixing a pixel costs beside storing it, for the work of a split.
  static constexpr int64_t kMixWork = 8;

  explicit RowPlan(PKelDraw& dc, KdProgressProc progress = nullptr)
      : m_dc(&dc), m_callback(progress != nullptr) {
    Read();
  }
  // Looks up whether the span primitive and the stamp are the context's own, for operations
  // that may store spans or stamps themselves (the class of a context never changes).
  RowPlan& WithPrimitives() {
    m_ownSpan = OwnSpanPrimitive(*m_dc);
    m_ownStamp = OwnStampPrimitive(*m_dc);
    return *this;
  }
  // The operation paints the colour of the brush or the pen, whose alpha scales its coverage.
  RowPlan& AlphaOf(PaintAlpha whose) {
    m_alphaOf = whose;
    m_steps.opacity = AlphaOfColour(whose);
    return *this;
  }
  // The pixels the operation stores, w x h: the rows of a large one stream.
  RowPlan& Storing(int64_t w, int64_t h) {
    m_storedWidth = std::min(w, kStreamBytes);
    m_storedHeight = std::min(h, kStreamBytes);
    return *this;
  }
  // To be called after each advance of the progress: reads the context again when the
  // operation has a callback, which may have changed it.
  void AfterProgress() {
    if (m_callback) Read();
  }

  StoreRoute Route() const {
    if (!InPlace()) return StoreRoute::kThroughImage;
    return m_steps.Any() ? StoreRoute::kMixInPlace : StoreRoute::kStoreDirect;
  }
  // The route is kStoreDirect (a test of its own, for the single-pixel stamp).
  bool StoresDirect() const { return InPlace() && !m_steps.Any(); }
  // The shield, texture and mask of the moment.
  const CoverageSteps& Steps() const { return m_steps; }
  bool Callback() const { return m_callback; }
  // A selected brush of one colour whose line has the image's depth.
  bool SolidBrush() const { return m_solidBrush; }

  // Where nothing modifies the coverage, the colour line is stored without a mix (the mix of
  // an all-zero coverage line gives it); off, every row is mixed.
  bool StoresUnmixed() const { return m_fast; }
  // A solid brush's line, made once, serves every span and row after it.
  bool KeepsSolidLines() const { return m_fast; }
  // Every row of a rectangle copied from one solid line at once, the changed area grown
  // once: the direct route, and nothing can change between the rows (no callback) nor do
  // they stream.
  bool RowsAtOnce() const {
    return !m_callback && m_solidBrush && InPlace() && !m_steps.Any() && !Large();
  }
  // A solid brush on 32-bit pixels in place whose colour's alpha is all that scales the
  // coverage: each row is its one pixel mixed at one coverage (the uniform mix kernel).
  bool MixesUniformly() const {
    return InPlace() && m_solidBrush && m_pixelBytes == 4 && m_steps.OpacityOnly();
  }
  // Rows stored directly go past the caches.
  bool Streams() const { return m_fast && Large(); }
  // The span primitive is the context's own, so a fill may count on it painting nothing
  // outside its span (the flood fill's one loop over open pixels).
  bool OwnSpans() const { return m_fast && m_ownSpan; }
  // A shaped fill stores its spans of the solid brush itself on the direct route instead of
  // calling FillBrushHorLine, and may record the changed area once for many spans.
  bool SpansDirect() const {
    return m_ownSpan && m_solidBrush && Route() == StoreRoute::kStoreDirect;
  }
  // Spans of one row that overlap or touch are handed over as one (a solid brush stored as
  // it is, on any depth).
  bool SpansJoin() const { return OwnSpans() && m_solidBrush && !m_steps.Any() && !m_repeat; }
  // An anti-aliased fill's rows of a solid brush are mixed straight from the rasteriser's
  // cells into the stored row by the cell kernels of the image's pixels (kernel_table_p.h),
  // one for each rule: on the direct route with the solid line kept, for the types whose mix
  // is MixChannel8 on every byte (8-bit grey, 24 and 32 bits). Null kernels where not.
  struct CellKernels {
    CellRowFn nonZero = nullptr;
    CellRowFn evenOdd = nullptr;
  };
  CellKernels CellsToPixels() const {
    if (!m_solidBrush || !KeepsSolidLines() || Route() != StoreRoute::kStoreDirect) return {};
    CellPixels kind = kCellPixelKinds;
    switch (m_type) {
      case KD_TYPE_GRAY8: kind = kCellPixels8; break;
      case KD_TYPE_RGB24: kind = kCellPixels24; break;
      case KD_TYPE_RGB32: kind = kCellPixels32; break;
      default: return {};
    }
    return {Kernels().cellRowNonZero[kind], Kernels().cellRowEvenOdd[kind]};
  }
  // A line hands its stamps over in batches, painted as the union of their rows where that
  // gives the stamps' pixels (raster/pen_line_spans.cpp).
  bool StampsBatched() const { return m_fast && m_ownStamp && !m_repeat; }
  // A solid line along a row or a column is painted from its first and last stamps alone,
  // the stamps between following from the step (raster/pen_line_spans.cpp).
  bool AxisLinesAsRows() const { return StampsBatched(); }
  // Any other solid line is painted row by row from its stamps' places on the direct route:
  // each row's full paint from the envelope of the stamps' runs, a soft pen's partly painted
  // pixels mixed by the stamps that reach them, in their order (raster/pen_line_rows.cpp).
  bool LinesAsRows() const { return StampsBatched() && StoresDirect(); }
  // A masked transfer from source merges each row straight from the source's store into the
  // target's: the direct route, pixels of one type on both sides, under an 8-bit mask of the
  // source, which neither repeats nor is the target itself.
  bool MergesDirect(const PKelDraw& source) const {
    const PKel* mask = source.GetMask();
    return Route() == StoreRoute::kStoreDirect && &source != m_dc &&
           source.GetImageType() == m_dc->GetImageType() && !source.IsEnableRepeat() &&
           mask != nullptr && mask->GetBitCount() == 8;
  }
  // A source image's pixels are read where they are stored instead of converted a piece at
  // a time: a non-repeating image of the type the reader takes (the flood fill's 24-bit
  // colour source, a composite's type-10 source).
  static bool ReadsSourceStored(const PKel& src, int32_t type) {
    return !test::FastPathsDisabled() && src.GetImageType() == type && !src.IsEnableRepeat() &&
           !src.IsEmpty();
  }

  // The stored pixels of x0..x1 of row y when the plan's route reaches rows in place and the
  // span lies in the image; else null.
  BYTE* Stored(LONG x0, LONG x1, LONG y) const {
    if (!InPlace() || x0 < 0 || x0 > x1 || x1 >= m_dc->GetImageWidth()) return nullptr;
    BYTE* row = m_dc->GetRowBits(y);
    return row == nullptr ? nullptr : row + int64_t{x0} * m_pixelBytes;
  }
  int32_t PixelBytes() const { return m_pixelBytes; }

  // The work of painting `pixels` pixels by the plan's route, for Split: their bytes, and
  // kMixWork times as much where they are mixed rather than stored.
  int64_t Work(int64_t pixels) const {
    return Route() == StoreRoute::kStoreDirect ? pixels * std::max(m_pixelBytes, 1)
                                               : MixWork(pixels);
  }
  // The work of mixing `pixels` pixels, whatever the route.
  int64_t MixWork(int64_t pixels) const { return pixels * std::max(m_pixelBytes, 1) * kMixWork; }

  // How the operation's `rows` rows (or groups of rows), of `work` bytes in all
  // (threads/bands_p.h), go in bands on the library's threads. One band, the caller's thread
  // alone, when the rows go to a primitive the context's class replaces (a plan made
  // WithPrimitives: it sees its calls on the caller's thread, in their order), when the image
  // is its own mask or the source read (or, for a context, that source's mask), for a context
  // of another depth as the source (a transfer's lines are not filled alike from row to row),
  // and for every reason an image operation
  // stays on the caller's thread (image/image_bands_p.h: a callback, rows of a repeating
  // image that meet, too little work).
  BandSplit Split(int64_t rows, int64_t work, Hands hands = Hands::kRows,
                  const PKel* source = nullptr) const {
    const bool replaced = (hands == Hands::kSpans && !m_ownSpan) ||
                          (hands == Hands::kStamps && !m_ownStamp);
    const PKel* image = m_dc;
    const auto* context = dynamic_cast<const PKelDraw*>(source);
    if (replaced || m_steps.mask == image || (source != nullptr && source == image) ||
        (context != nullptr && (context->GetMask() == image || context->GetBitCount() != m_bits)))
      return BandSplit{};
    return SplitImageRows(*m_dc, rows, work, m_callback);
  }

  // The stored rows of an operation may be asked for ahead of their painting (hints to the
  // processor): where they are reached in place.
  bool HintsAhead() const { return InPlace(); }
  // The alpha of the colour of whose (255 for none, or a brush or pen of an image).
  BYTE AlphaOfColour(PaintAlpha whose) const {
    if (whose == PaintAlpha::kBrush) {
      const PBrush* brush = m_dc->GetBrush();
      if (brush != nullptr && brush->GetStyle() == KD_BRUSH_SOLID)
        return KdAlphaOfColour(brush->GetForeColor());
    } else if (whose == PaintAlpha::kPen) {
      const PPen* pen = m_dc->GetPen();
      if (pen != nullptr && pen->GetColorImage() == nullptr) return KdAlphaOfColour(pen->GetPenColor());
    }
    return 255;
  }
  // An ink's opacity (0..255) scaled by that alpha, for a painter that folds the colour's alpha
  // into its ink instead of a coverage step.
  uint32_t InkOpacity(PaintAlpha whose, int32_t opacity) const {
    return Div255(uint32_t(std::clamp(opacity, 0, 255)) * AlphaOfColour(whose) + 127);
  }

 private:
  // Rows are reached in the pixel store: whole-byte pixels of a non-repeating image.
  bool InPlace() const { return m_fast && !m_repeat && m_bits >= 8; }
  // The operation stores at least kStreamBytes (each side is held at most that, so that the
  // product fits).
  bool Large() const { return m_storedWidth * m_pixelBytes * m_storedHeight >= kStreamBytes; }

  void Read() {
    const PKelDraw& dc = *m_dc;
    m_steps = CoverageSteps::Of(dc);
    m_steps.opacity = AlphaOfColour(m_alphaOf);
    m_fast = !test::FastPathsDisabled();
    m_repeat = dc.IsEnableRepeat() != 0;
    m_bits = dc.GetBitCount();
    m_type = dc.GetImageType();
    m_pixelBytes = m_bits >> 3;
    const PBrush* brush = dc.GetBrush();
    m_solidBrush =
        brush != nullptr && brush->GetPattern() == nullptr && brush->GetBitCount() == m_bits;
  }


  PKelDraw* m_dc;
  CoverageSteps m_steps;
  int64_t m_storedWidth = 0;
  int64_t m_storedHeight = 0;
  int32_t m_bits = 0;
  int32_t m_type = -1;
  int32_t m_pixelBytes = 0;
  bool m_callback;
  bool m_fast = true;
  bool m_repeat = false;
  bool m_solidBrush = false;
  bool m_ownSpan = false;
  bool m_ownStamp = false;
  PaintAlpha m_alphaOf = PaintAlpha::kNone;
};

}  // namespace kd
