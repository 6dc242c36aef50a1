// The per-row kernels, gathered in one table of function pointers. The table starts with the
// portable kernels and takes the SSE2 and AVX2 ones where the processor has them; row code
// calls through Kernels() and never looks at processor features itself.
//
// Lines hold n pixels from byte 0 (one- and four-bit lines from bit 7 of byte 0); a coverage
// line holds one byte a pixel. Kernels touch exactly the n pixels given, nothing behind them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/platform/types.h"

// The SIMD kernels exist on x86-64 builds that do not ask for portable kernels only. A
// WebAssembly build with SIMD and SSE2 has the SSE2 kernels (emscripten carries the SSE2
// intrinsics onto WebAssembly SIMD) and no AVX2 ones.
#if !defined(KD_NO_SIMD) && (defined(__x86_64__) || defined(_M_X64))
#define KD_KERNELS_SSE2 1
#define KD_KERNELS_AVX2 1
#elif !defined(KD_NO_SIMD) && defined(__wasm_simd128__) && defined(__SSE2__)
#define KD_KERNELS_SSE2 1
#endif

namespace kd {

// Mixes a colour line over a target line by a coverage line into dst. Per pixel with coverage
// m: m = 255 leaves dst as it is; otherwise dst takes the mix of colour and target (the
// formulas are in pixel_math_p.h). dst may be the target line itself; it overlaps neither line
// otherwise.
using MixLineFn = void (*)(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov,
                           size_t n);
// Changes a coverage line in place by a grey line (one byte a pixel) or a bit row.
using CoverageLineFn = void (*)(BYTE* cov, const BYTE* grey, size_t n);
// Converts n pixels of src into dst.
using ConvertLineFn = void (*)(BYTE* dst, const BYTE* src, size_t n);
// Merges a line of pixels S (in place, `out`) over a background line B under an 8-bit mask m
// per pixel: m = 0 takes B, m = 255 keeps S (masked_merge_p.h has the formulas).
using MergeLineFn = void (*)(BYTE* out, const BYTE* background, const BYTE* mask, size_t n);
// The same merge with the roles of the lines turned: the background B in place (`dst`) takes
// the source S over it, giving the bytes the merge above gives.
using MergeOverLineFn = void (*)(BYTE* dst, const BYTE* source, const BYTE* mask, size_t n);
// Mixes one 32-bit pixel value (blue in the low byte) into n stored pixels at one coverage m,
// byte by byte as MixChannel8: the row mixer's result under a line of m.
using MixUniformFn = void (*)(BYTE* dst, uint32_t colour, uint32_t m, size_t n);
// Composites n premultiplied blue, green, red, alpha pixels of src onto dst by one operator
// under a coverage line (null: full paint), as composite_math_p.h gives them.
using CompositeLineFn = void (*)(BYTE* dst, const BYTE* src, const BYTE* cov, size_t n);
// The operators of the composite kernels, in the order of the public KD_OP_ constants.
enum CompositeOp : int {
  kOpSrcOver,
  kOpSrc,
  kOpDstOver,
  kOpSrcIn,
  kOpSrcOut,
  kOpDstIn,
  kOpDstOut,
  kOpXor,
  kOpPlus,
  kOpMultiply,
  kOpScreen,
  kOpOverlay,
  kOpDarken,
  kOpLighten,
  kOpColorDodge,
  kOpColorBurn,
  kOpHardLight,
  kOpSoftLight,
  kOpDifference,
  kOpExclusion,
  kCompositeOps
};
// A row of a gradient: its parameter t at each pixel centre, extended, looked up in a table
// of premultiplied colours (gradient_line_p.h).
struct GradientRow;
using GradientLineFn = void (*)(uint32_t* out, const GradientRow& row, size_t n);
enum GradientKind : int { kGradientLinear, kGradientRadial, kGradientConic, kGradientKinds };
// The colour test of the flood fill over pixels of three bytes: byte j of a run of sixteen
// pixels (48 bytes) lies in range when (byte - low[j]) mod 256 <= width[j], so the three pairs
// of a pixel's bytes repeat along the arrays.
struct ColourRanges {
  BYTE low[48];
  BYTE width[48];
};
// Sets bit i % 64 of match[i / 64] when all three bytes of pixel i of the n pixels from p
// lie in range, clears it when not; (n + 63) / 64 words are written, their bits from n on
// clear. Reads the 3 n bytes and nothing else.
using MatchRangeFn = void (*)(const BYTE* p, size_t n, const ColourRanges& ranges,
                              uint64_t* match);
// Copies bytes into memory that will not be read again soon; the stores may bypass the
// caches. StreamFenceFn orders them before what follows: call it once after the copies.
using StreamCopyFn = void (*)(BYTE* dst, const BYTE* src, size_t bytes);
using StreamFenceFn = void (*)();
// Sums n area cells of the anti-aliased rasteriser from carry (cell_coverage_p.h has the
// formulas), writes each pixel's ink (0..opacity) into ink and zeroes the cells; returns the
// running sum after the last cell. n is a multiple of 16.
using CellsToInkFn = int32_t (*)(int32_t* cells, BYTE* ink, size_t n, int32_t carry,
                                 uint32_t opacity);
// One colour mixed into a row of stored pixels straight from its area cells (cell_coverage_p.h
// has the formulas): of the row's `count` cells (a multiple of 16) only the chunks of 16 whose
// bits are set (`words` words, chunk k at bit k % 64 of word k / 64) and the first cell after
// each run of them hold anything but zeros (cell_runs_p.h). Each of the first `width` <= count
// stored pixels takes the ink g = InkOfArea(area, opacity) of the running sum of the cells up
// to it as the ink step and the mix would give it, every byte MixChannel8(colour, stored,
// 255 - g); a pixel without ink keeps its bytes. Every cell and bit is left zero. Returns the
// pixels from the first to the last with ink. Touches the width pixels, the cells and the bits
// only.
struct CellPaint {
  BYTE colour[64];    // sixteen pixels of the colour, as stored (the first 16 kBytes bytes)
  const BYTE* line;   // `width` pixels of it, for long stretches of full ink
  uint32_t opacity;
};
struct InkedPixels {
  size_t first;  // the first pixel with ink
  size_t end;    // one past the last; 0 when none has ink
};
using CellRowFn = InkedPixels (*)(int32_t* cells, size_t count, uint64_t* bits, size_t words,
                                  BYTE* stored, size_t width, const CellPaint& paint);
// The cell kernels' pixel kinds: bytes of one 8-bit channel each.
enum CellPixels : int { kCellPixels8, kCellPixels24, kCellPixels32, kCellPixelKinds };

// The envelopes of the rows a line's stamps paint (raster/pen_line_rows.cpp): for j < n,
// out[j] = min over i < taps of (a[j + i] + b[i]) (the low envelope; the high one takes the
// max). Reads a[0 .. n + taps - 1) and b[0 .. taps), taps >= 1; the sums fit 32 bits.
using EnvelopeFn = void (*)(const int32_t* a, const int32_t* b, size_t taps, int32_t* out,
                            size_t n);
// Mixes `steps` coverage lines in turn into n bytes of 8-bit channels, line j times[j] times:
// bytes[i] = MixChannel8(colour[i], bytes[i], cov[j * stride + i]). A line holds a coverage
// byte for every byte of the pixels (a pixel's coverage over each of its channels); each may
// be read up to n rounded up to 16 bytes. Writes the n bytes alone.
using MixStepsFn = void (*)(BYTE* bytes, const BYTE* colour, const BYTE* cov, size_t stride,
                            const uint32_t* times, size_t steps, size_t n);

// The coverage of one shape value over the columns its stamps reach (raster/pen_line_spans.cpp):
// out[i] = counts[i] >= times ? value : 255 for i < n, times >= 1: the value where at least
// `times` stamps stand, else nothing. Reads counts[0 .. n), writes out[0 .. n) alone.
using CoverageByCountFn = void (*)(BYTE* out, const uint16_t* counts, uint16_t times, BYTE value,
                                   size_t n);

// The points of a line's stamps at n distances t: (RoundStampCoordinate(dx t / len + cx),
// RoundStampCoordinate(dy t / len + cy)) of the line (stamp_rows_p.h), len above 0.
struct StampLine;
using StampPointsFn = void (*)(const StampLine& line, const double* t, size_t n, POINT* out);

struct KernelTable {
  MixLineFn mixLine8;     // one 8-bit channel (grey)
  MixLineFn mixLine24;    // three 8-bit channels
  MixLineFn mixLine32;    // four 8-bit channels
  MixLineFn mixLine48;    // three 16-bit channels
  MixLineFn mixLine555;   // 16-bit 5-5-5, per field; bit 15 from the picked pixel
  MixLineFn mixLine565;   // 16-bit 5-6-5, per field
  MixLineFn pickLine8;    // 8-bit indices: the colour's where m < 128, else the target's
  MixLineFn pickLine4;    // 4-bit indices, high nibble first
  MixLineFn pickLine1;    // bits, most significant first
  CoverageLineFn combineLine;     // cov = 255 - (255 - cov) * g / 255
  CoverageLineFn filterLine;      // cov = max(cov, g)
  CoverageLineFn filterLineBits;  // cov = 255 where the bit is set
  ConvertLineFn greyLine24;  // blue, green, red bytes to grey: (77 R + 150 G + 29 B) >> 8
  ConvertLineFn greyLine32;  // blue, green, red, extra bytes to grey, the same way
  // The packed paths of grey and 24-bit merges at this level (every level has them), and the
  // merges the row code calls: those where the processor probe's packed-integer flag allows,
  // else the portable one-pixel path (the same bytes either way).
  MergeLineFn mergeEight8;
  MergeLineFn mergeEight24;
  MergeLineFn mergeLine8;
  MergeLineFn mergeLine24;
  MergeLineFn mergeLine32;  // 32-bit pixels: B whole at 0, else a zero fourth byte below 255
  MergeLineFn mergeLine16;  // 16-bit pixels, fields of bits 0-4, 5-10, 11-15
  MergeLineFn mergeLine48;  // three 16-bit channels
  MergeOverLineFn mergeOverEight8;  // the same seven, B in place
  MergeOverLineFn mergeOverEight24;
  MergeOverLineFn mergeOverLine8;
  MergeOverLineFn mergeOverLine24;
  MergeOverLineFn mergeOverLine32;
  MergeOverLineFn mergeOverLine16;
  MergeOverLineFn mergeOverLine48;
  // Type 10: all four bytes blended (the 32-bit merge without its fourth-byte rule).
  MergeLineFn mergeLineRgba;
  MergeOverLineFn mergeOverLineRgba;
  MatchRangeFn matchRange;
  StreamCopyFn streamCopy;
  StreamFenceFn streamFence;
  // By operator; [op][0] onto type 10, [op][1] onto an opaque target (alpha 255, its fourth
  // byte kept).
  CompositeLineFn composite[kCompositeOps][2];
  MixUniformFn mixUniform32;
  GradientLineFn gradientLine[kGradientKinds];
  CellsToInkFn cellsNonZero;  // the non-zero rule
  CellsToInkFn cellsEvenOdd;  // the even-odd rule
  // Cells to 8-bit grey, 24- and 32-bit pixels, by CellPixels: under the non-zero rule and
  // under the even-odd rule.
  CellRowFn cellRowNonZero[kCellPixelKinds];
  CellRowFn cellRowEvenOdd[kCellPixelKinds];

  // Pen lines painted as rows (stamp_rows*.cpp).
  EnvelopeFn envelopeLow;     // min
  EnvelopeFn envelopeHigh;    // max
  MixStepsFn mixSteps8;
  StampPointsFn stampPoints;
  CoverageByCountFn coverageByCount;
};

enum class KernelLevel : int { kPortable = 0, kSse2 = 1, kAvx2 = 2 };

// The table in use.
const KernelTable& Kernels();
// The highest level this build and processor offer.
KernelLevel BestKernelLevel();

// The kernels of each family and level, one a file. The portable ones fill every entry, the
// SIMD levels overwrite what they provide.
void FillMixKernelsPortable(KernelTable* table);
void FillCoverageKernelsPortable(KernelTable* table);
void FillGreyKernelsPortable(KernelTable* table);
void FillMergeKernelsPortable(KernelTable* table);
void FillStreamKernelsPortable(KernelTable* table);
void FillCompositeKernelsPortable(KernelTable* table);
void FillGradientKernelsPortable(KernelTable* table);
void FillUniformKernelsPortable(KernelTable* table);
void FillMatchKernelsPortable(KernelTable* table);
void FillCellKernelsPortable(KernelTable* table);
void FillCellPixelKernelsPortable(KernelTable* table);
void FillStampRowKernelsPortable(KernelTable* table);
#if KD_KERNELS_SSE2
void FillMixKernelsSse2(KernelTable* table);
void FillCoverageKernelsSse2(KernelTable* table);
void FillGreyKernelsSse2(KernelTable* table);
void FillMergeKernelsSse2(KernelTable* table);
void FillStreamKernelsSse2(KernelTable* table);
void FillMatchKernelsSse2(KernelTable* table);
void FillCellKernelsSse2(KernelTable* table);
void FillCellPixelKernelsSse2(KernelTable* table);
void FillStampRowKernelsSse2(KernelTable* table);
#endif
#if KD_KERNELS_AVX2
void FillMixKernelsAvx2(KernelTable* table);
void FillCoverageKernelsAvx2(KernelTable* table);
void FillGreyKernelsAvx2(KernelTable* table);
void FillMergeKernelsAvx2(KernelTable* table);
void FillCompositeKernelsAvx2(KernelTable* table);
void FillGradientKernelsAvx2(KernelTable* table);
void FillUniformKernelsAvx2(KernelTable* table);
void FillCellKernelsAvx2(KernelTable* table);
void FillCellPixelKernelsAvx2(KernelTable* table);
void FillStampRowKernelsAvx2(KernelTable* table);
#endif

// Takes the grey and 24-bit merges by the packed-integer flag anew: the probe calls it once it
// has set the flag, and the flag's test hook whenever it changes it.
void ChooseMergeLines();

namespace test {
// Rebuilds the table at the given level, so that one binary can run every path. False (and
// nothing changed) when the build or the processor lacks that level. Silent.
bool ForceKernelLevel(KernelLevel level);
// Back to the best level.
void ResetKernelLevel();
}  // namespace test

}  // namespace kd
