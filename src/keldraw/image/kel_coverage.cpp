// PKel's coverage operations: mixing a colour line into a row under a coverage line, and
// changing a coverage line by this image's grey (mask and texture) or its protection (filter).
// The arithmetic lives in the line kernels (kernels/pixel_math_p.h); this file maps spans onto
// the pixel store and picks the kernel of the image type.
#include <algorithm>
#include <cstring>

#include "keldraw/image/kel.h"
#include "keldraw/image/mix_kernel_p.h"
#include "keldraw/image/pixel_convert_p.h"
#include "keldraw/image/row_span_p.h"
#include "keldraw/kernels/kernel_table_p.h"

namespace {

// Pixels a stack chunk holds where a row is converted or re-aligned on the way.
constexpr LONG kChunk = 1024;

// count pixels of bits bits from pixel `from` of a line: in place when they start on a byte,
// else re-aligned into chunk.
const BYTE* AlignedBits(const BYTE* line, int64_t from, LONG count, int32_t bits, BYTE* chunk) {
  const int64_t bit = from * bits;
  if ((bit & 7) == 0) return line + (bit >> 3);
  kd::CopyBits(line, bit, chunk, 0, int64_t{count} * bits);
  return chunk;
}

}  // namespace

int32_t PKel::MixHorLineWithGrayMask(LONG x0, LONG x1, LONG y, const BYTE* colour,
                                     const BYTE* target, const BYTE* coverage) {
  kd::RowSpan span;
  if (colour == nullptr || target == nullptr || coverage == nullptr ||
      !kd::MapRowSpan(*this, x0, x1, y, &span))
    return 0;
  const kd::MixLineFn mix = kd::MixKernelOfType(m_nImageType);
  if (mix == nullptr) return 0;
  BYTE* row = GetRowBits(span.y);
  const int32_t bits = GetBitCount();
  kd::ForEachRowSegment(span, [&](const kd::RowSegment& s) {
    if (bits >= 8) {
      // Straight into the store.
      const int64_t bytes = bits / 8;
      mix(row + s.x * bytes, colour + s.offset * bytes, target + s.offset * bytes,
          coverage + s.offset, static_cast<size_t>(s.count));
    } else {
      // Sub-byte pixels: the kernels want lines that start on a byte, so unaligned pieces are
      // re-aligned through stack chunks (the stored pixels too, and back).
      BYTE dstChunk[kChunk / 2], colourChunk[kChunk / 2], targetChunk[kChunk / 2];
      for (LONG done = 0; done < s.count; done += kChunk) {
        const LONG n = std::min(kChunk, s.count - done);
        const int64_t storeBit = (int64_t{s.x} + done) * bits;
        const bool inPlace = (storeBit & 7) == 0;
        BYTE* dst = inPlace ? row + (storeBit >> 3) : dstChunk;
        if (!inPlace) kd::CopyBits(row, storeBit, dstChunk, 0, int64_t{n} * bits);
        mix(dst, AlignedBits(colour, s.offset + done, n, bits, colourChunk),
            AlignedBits(target, s.offset + done, n, bits, targetChunk), coverage + s.offset + done,
            static_cast<size_t>(n));
        if (!inPlace) kd::CopyBits(dstChunk, 0, row, storeBit, int64_t{n} * bits);
      }
    }
    xInvalidate(RECT{s.x, span.y, s.x + s.count, span.y + 1});
  });
  return 1;
}

namespace {

// The grey table of the default 256 greys: every index its own level.
struct IdentityGreys {
  BYTE levels[256];
  constexpr IdentityGreys() : levels() {
    for (int i = 0; i < 256; ++i) levels[i] = static_cast<BYTE>(i);
  }
};
constexpr IdentityGreys kIdentityGreys{};

// A span longer than a small repeating image: the line of one period (grey bytes, or a bit row
// when bits is 1), repeated into a chunk of whole periods, serves every step of the span, so
// that a tiny tile costs a few kernel calls a row rather than one a period. fill(line, s) puts
// segment s of the span's first period into line from the segment's place in the span. False
// for any other span, which then goes segment by segment.
template <typename Fill>
bool CoverageOverPeriods(const kd::RowSpan& span, int32_t bits, BYTE* coverage,
                         kd::CoverageLineFn kernel, Fill fill) {
  const int64_t period = span.width;
  if (span.count <= period || period > kChunk / 2) return false;
  BYTE line[kChunk];
  const int64_t chunk = kChunk / period * period;
  kd::ForEachRowSegment(kd::FirstPeriod(span), [&](const kd::RowSegment& s) { fill(line, s); });
  kd::RepeatPeriod(line, 0, chunk, period, bits);
  for (int64_t done = 0; done < span.count; done += chunk)
    kernel(coverage + span.offset + done, line,
           static_cast<size_t>(std::min(chunk, span.count - done)));
  return true;
}

// Runs a coverage kernel over the mapped span with this image's grey: the stored bytes of an
// 8-bit image whose indices are their own grey, else the image's row converter chunk by chunk.
int32_t CoverageByGrey(const PKel& image, const BYTE* paletteGrey, const RGBQUAD* palette,
                       int32_t type, LONG x0, LONG x1, LONG y, BYTE* coverage,
                       kd::CoverageLineFn kernel) {
  kd::RowSpan span;
  const kd::ConvertRow convert = kd::GreyConverter(type);
  if (coverage == nullptr || convert == nullptr || !kd::MapRowSpan(image, x0, x1, y, &span))
    return 0;
  const BYTE* row = image.GetRowBits(span.y);
  const bool direct = type == KD_TYPE_GRAY8 &&
                      std::memcmp(paletteGrey, kIdentityGreys.levels, 256) == 0;
  const kd::PaletteTables tables{palette, paletteGrey};
  if (CoverageOverPeriods(span, 8, coverage, kernel, [&](BYTE* line, const kd::RowSegment& s) {
        convert(row, s.x, s.count, line + (s.offset - span.offset), tables);
      }))
    return 1;
  kd::ForEachRowSegment(span, [&](const kd::RowSegment& s) {
    if (direct) {
      kernel(coverage + s.offset, row + s.x, static_cast<size_t>(s.count));
      return;
    }
    BYTE grey[kChunk];
    for (LONG done = 0; done < s.count; done += kChunk) {
      const LONG n = std::min(kChunk, s.count - done);
      convert(row, s.x + done, n, grey, tables);
      kernel(coverage + s.offset + done, grey, static_cast<size_t>(n));
    }
  });
  return 1;
}

}  // namespace

int32_t PKel::CombineMaskLine(LONG x0, LONG x1, LONG y, BYTE* coverage) const {
  return CoverageByGrey(*this, m_abyPaletteGrey, m_aPalette, m_nImageType, x0, x1, y, coverage,
                        kd::Kernels().combineLine);
}

int32_t PKel::FilterHorLine(LONG x0, LONG x1, LONG y, BYTE* coverage) const {
  if (m_nImageType != KD_TYPE_MONO)
    return CoverageByGrey(*this, m_abyPaletteGrey, m_aPalette, m_nImageType, x0, x1, y, coverage,
                          kd::Kernels().filterLine);
  // One bit: a set bit protects fully, whatever the palette says.
  kd::RowSpan span;
  if (coverage == nullptr || !kd::MapRowSpan(*this, x0, x1, y, &span)) return 0;
  const BYTE* row = GetRowBits(span.y);
  const kd::CoverageLineFn filter = kd::Kernels().filterLineBits;
  if (CoverageOverPeriods(span, 1, coverage, filter, [&](BYTE* line, const kd::RowSegment& s) {
        kd::CopyPixels(row, s.x, line, s.offset - span.offset, s.count, 1);
      }))
    return 1;
  kd::ForEachRowSegment(span, [&](const kd::RowSegment& s) {
    BYTE chunk[kChunk / 8];
    for (LONG done = 0; done < s.count; done += kChunk) {
      const LONG n = std::min(kChunk, s.count - done);
      filter(coverage + s.offset + done, AlignedBits(row, int64_t{s.x} + done, n, 1, chunk),
             static_cast<size_t>(n));
    }
  });
  return 1;
}
