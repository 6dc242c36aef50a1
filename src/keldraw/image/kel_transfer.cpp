// Transfers between images: rectangle copies, rescaling by area averaging, and conversion
// into this image's format. All three work on the images' own pixels: the repeat state of
// either image plays no part.
//
// CopyRect moves stored pixels between images of one type, clipped to both; it has no flags
// yet (the argument is ignored) and gives 0 when nothing of the rectangle lands on this image.
//
// RescaleImage makes each target pixel the area-weighted mean of the source pixels under it,
// rounded to nearest, exactly (integer weights). Images of one direct type (grey 8-bit as
// levels, 16-, 24-, 32- and 48-bit per stored channel, the extra byte of 32 bits included,
// type 10 in its premultiplied channels, the unused top bit of 5-5-5 dropped) are averaged in their own channels; every other pair
// through blue, green, red bytes, stored as ConvertImage stores colours.
//
// ConvertImage into a one-bit image sets the bit where the source's grey is below
// (fromLevel + toLevel + 1) / 2, whatever the source (so a one-bit source comes out inverted
// under its default palette); the levels play no other part. Into other types, equal formats
// (palette types with equal palettes) are copied and everything else goes through blue,
// green, red: palette types take the nearest entry, grey 8-bit the grey value, 16-bit types
// the channels rounded to their widths, 48-bit each byte widened (v * 257), type 10 with
// alpha 255 (and from type 10 the colour bytes, the pixel over black). There is no
// dithering: any dither argument converts as 0 does.
#include <algorithm>
#include <cstring>

#include "keldraw/image/kel.h"
#include "keldraw/image/palette_p.h"
#include "keldraw/image/pixel_convert_p.h"
#include "keldraw/image/rgb_store_p.h"
#include "keldraw/image/row_span_p.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/platform/palette.h"
#include "keldraw/support/mem.h"
#include "keldraw/support/progress_p.h"

namespace {

using kd::FieldsOf;
using kd::Fields16;
using kd::IsIndexed;
using kd::NearestEntry;
using kd::StoreRgbRow;

// Whether a type's pixels are stored channels that can be averaged as they are.
bool HasDirectChannels(int32_t type) {
  return type == KD_TYPE_RGB24 || type == KD_TYPE_GRAY8 || type == KD_TYPE_RGB555 ||
         type == KD_TYPE_RGB565 || type == KD_TYPE_RGB32 || type == KD_TYPE_RGB48 ||
         type == KD_TYPE_RGBA32;
}

int32_t ChannelCount(int32_t type) {
  return type == KD_TYPE_GRAY8 ? 1 : type == KD_TYPE_RGB32 || type == KD_TYPE_RGBA32 ? 4 : 3;
}

// The stored channels of n pixels of a direct type, from pixel 0 of a row.
void ReadChannels(int32_t type, const BYTE* row, int64_t n, uint16_t* out) {
  switch (type) {
    case KD_TYPE_RGB555:
    case KD_TYPE_RGB565: {
      const Fields16 f = FieldsOf(type);
      for (int64_t i = 0; i < n; ++i, row += 2, out += 3) {
        const uint32_t v = row[0] | row[1] << 8;
        out[0] = static_cast<uint16_t>(v & 31);
        out[1] = static_cast<uint16_t>((v >> 5) & f.greenMax);
        out[2] = static_cast<uint16_t>((v >> f.redShift) & 31);
      }
      break;
    }
    case KD_TYPE_RGB48:
      for (int64_t i = 0; i < 3 * n; ++i, row += 2)
        out[i] = static_cast<uint16_t>(row[0] | row[1] << 8);
      break;
    default:  // one byte a channel
      for (int64_t i = 0; i < n * ChannelCount(type); ++i) out[i] = row[i];
      break;
  }
}

void WriteChannels(int32_t type, const uint16_t* in, int64_t n, BYTE* row) {
  switch (type) {
    case KD_TYPE_RGB555:
    case KD_TYPE_RGB565: {
      const int redShift = FieldsOf(type).redShift;
      for (int64_t i = 0; i < n; ++i, row += 2, in += 3) {
        const uint32_t v = in[0] | in[1] << 5 | in[2] << redShift;
        row[0] = static_cast<BYTE>(v);
        row[1] = static_cast<BYTE>(v >> 8);
      }
      break;
    }
    case KD_TYPE_RGB48:
      for (int64_t i = 0; i < 3 * n; ++i, row += 2) {
        row[0] = static_cast<BYTE>(in[i]);
        row[1] = static_cast<BYTE>(in[i] >> 8);
      }
      break;
    default:
      for (int64_t i = 0; i < n * ChannelCount(type); ++i) row[i] = static_cast<BYTE>(in[i]);
      break;
  }
}

// The source pixels under one target pixel along one axis, in units where a source pixel is
// `to` long and a target pixel `from` long (from = source size, to = target size): pixels
// first .. last, the end ones weighted by the part they overlap, the others by `to`; the
// weights add up to `from`.
struct Taps {
  int64_t first;
  int64_t last;
  uint64_t firstWeight;
  uint64_t lastWeight;
};

Taps TapsOf(int64_t i, int64_t from, int64_t to) {
  const int64_t start = i * from, end = (i + 1) * from;
  Taps t;
  t.first = start / to;
  t.last = (end - 1) / to;
  t.firstWeight = static_cast<uint64_t>(std::min((t.first + 1) * to, end) - start);
  t.lastWeight = static_cast<uint64_t>(end - std::max(t.last * to, start));
  return t;
}

// One source row of channels, averaged along the row into sums per target pixel (weights of
// TapsOf); C channels a pixel.
template <int C>
void SumAlongRow(const uint16_t* src, const Taps* taps, int64_t n, uint64_t inner, uint64_t* out) {
  for (int64_t x = 0; x < n; ++x, out += C) {
    const Taps& t = taps[x];
    const uint16_t* p = src + t.first * C;
    if (t.first == t.last) {
      for (int c = 0; c < C; ++c) out[c] = t.firstWeight * p[c];
      continue;
    }
    uint64_t middle[C] = {};
    for (int64_t i = t.first + 1; i < t.last; ++i)
      for (int c = 0; c < C; ++c) middle[c] += src[i * C + c];
    const uint16_t* q = src + t.last * C;
    for (int c = 0; c < C; ++c)
      out[c] = t.firstWeight * p[c] + inner * middle[c] + t.lastWeight * q[c];
  }
}

void SumAlongRow(int32_t channels, const uint16_t* src, const Taps* taps, int64_t n, uint64_t inner,
                 uint64_t* out) {
  switch (channels) {
    case 1:
      SumAlongRow<1>(src, taps, n, inner, out);
      break;
    case 4:
      SumAlongRow<4>(src, taps, n, inner, out);
      break;
    default:
      SumAlongRow<3>(src, taps, n, inner, out);
      break;
  }
}

}  // namespace

int32_t PKel::CopyRect(const PKel* src, const POINT* dst, const RECT* srcRect, int32_t) {
  if (src == nullptr || IsEmpty() || src->IsEmpty() || src->m_nImageType != m_nImageType) return 0;
  // The source rectangle clipped to the source, then its target clipped to this image, all in
  // 64 bits: corners may be anywhere in the 32-bit range.
  int64_t sl = 0, st = 0, sr = src->GetImageWidth(), sb = src->GetImageHeight();
  if (srcRect != nullptr)
    sl = srcRect->left, st = srcRect->top, sr = srcRect->right, sb = srcRect->bottom;
  int64_t dl = dst != nullptr ? dst->x : 0, dt = dst != nullptr ? dst->y : 0;
  const auto clipStart = [](int64_t* s, int64_t* d) {
    const int64_t cut = std::max(-*s, -*d);
    if (cut > 0) *s += cut, *d += cut;
  };
  clipStart(&sl, &dl);
  clipStart(&st, &dt);
  const int64_t w =
      std::min(std::min<int64_t>(sr, src->GetImageWidth()) - sl, GetImageWidth() - dl);
  const int64_t h =
      std::min(std::min<int64_t>(sb, src->GetImageHeight()) - st, GetImageHeight() - dt);
  if (w <= 0 || h <= 0) return 0;

  const int32_t bits = GetBitCount();
  // A copy within this image goes through a row buffer, and runs bottom up when it moves
  // rows down, so that no source row is overwritten before it is read.
  PMem block;
  BYTE* buffer = nullptr;
  if (src == this) {
    buffer = block.Alloc(GMEM_MOVEABLE, static_cast<size_t>((w * bits + 7) / 8));
    if (buffer == nullptr) return 0;
  }
  const bool upwards = src == this && dt > st;
  for (int64_t k = 0; k < h; ++k) {
    const int64_t r = upwards ? h - 1 - k : k;
    const BYTE* from = src->GetRowBits(static_cast<LONG>(st + r));
    BYTE* to = GetRowBits(static_cast<LONG>(dt + r));
    if (buffer != nullptr) {
      kd::CopyPixels(from, sl, buffer, 0, w, bits);
      kd::CopyPixels(buffer, 0, to, dl, w, bits);
    } else {
      kd::CopyPixels(from, sl, to, dl, w, bits);
    }
  }
  xInvalidate(RECT{static_cast<LONG>(dl), static_cast<LONG>(dt), static_cast<LONG>(dl + w),
                   static_cast<LONG>(dt + h)});
  return 1;
}

int32_t PKel::RescaleImage(const PKel* src, KdProgressProc progress, int32_t lo, int32_t hi) {
  if (src == nullptr || IsEmpty() || src->IsEmpty()) return 0;
  if (src == this) return 1;  // an image scaled to its own size is itself
  const int64_t sw = src->GetImageWidth(), sh = src->GetImageHeight();
  const int64_t dw = GetImageWidth(), dh = GetImageHeight();
  // Direct types of the same kind are averaged in their stored channels; everything else
  // through the pixels' blue, green, red bytes.
  const bool direct = src->m_nImageType == m_nImageType && HasDirectChannels(m_nImageType);
  const int32_t channels = direct ? ChannelCount(m_nImageType) : 3;
  const size_t srcChannels = static_cast<size_t>(sw * channels);
  const size_t dstChannels = static_cast<size_t>(dw * channels);
  const size_t bgrBytes = direct ? 0 : static_cast<size_t>(std::max(sw, dw) * 3);

  // One block, widest items first: the running sums of the target row and the sums of the
  // last source row read, the target's column taps, a source row and a target row of
  // channels, and (through colour) one colour row.
  const size_t sumBytes = 2 * sizeof(uint64_t) * dstChannels;
  const size_t tapBytes = sizeof(Taps) * static_cast<size_t>(dw);
  const size_t channelBytes = sizeof(uint16_t) * (srcChannels + dstChannels);
  PMem block;
  BYTE* scratch = block.Alloc(GMEM_MOVEABLE, sumBytes + tapBytes + channelBytes + bgrBytes);
  if (scratch == nullptr) return 0;
  uint64_t* acc = reinterpret_cast<uint64_t*>(scratch);
  uint64_t* rowSums = acc + dstChannels;
  Taps* taps = reinterpret_cast<Taps*>(scratch + sumBytes);
  uint16_t* srcRow = reinterpret_cast<uint16_t*>(scratch + sumBytes + tapBytes);
  uint16_t* out = srcRow + srcChannels;
  BYTE* bgr = scratch + sumBytes + tapBytes + channelBytes;
  const bool indexed = !direct && IsIndexed(m_nImageType);
  NearestEntry nearest(indexed ? GetPalette() : nullptr);
  if (indexed && !nearest.Valid()) return 0;
  for (int64_t x = 0; x < dw; ++x) taps[x] = TapsOf(x, sw, dw);

  const kd::PaletteTables tables{src->m_aPalette, src->m_abyPaletteGrey};
  const kd::ConvertRow toRgb = kd::RgbConverter(src->m_nImageType);
  const uint64_t total = static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh);
  int64_t loaded = -1;  // the source row whose sums rowSums holds
  kd::Progress report(progress, lo, hi);
  report.Start(dh);
  for (int64_t y = 0; y < dh; ++y) {
    const Taps rows = TapsOf(y, sh, dh);
    std::fill(acc, acc + dstChannels, uint64_t{0});
    for (int64_t j = rows.first; j <= rows.last; ++j) {
      if (j != loaded) {
        const BYTE* row = src->GetRowBits(static_cast<LONG>(j));
        if (direct) {
          ReadChannels(m_nImageType, row, sw, srcRow);
        } else {
          toRgb(row, 0, static_cast<LONG>(sw), bgr, tables);
          for (size_t i = 0; i < srcChannels; ++i) srcRow[i] = bgr[i];
        }
        SumAlongRow(channels, srcRow, taps, dw, static_cast<uint64_t>(dw), rowSums);
        loaded = j;
      }
      const uint64_t weight = j == rows.first  ? rows.firstWeight
                              : j == rows.last ? rows.lastWeight
                                               : static_cast<uint64_t>(dh);
      for (size_t i = 0; i < dstChannels; ++i) acc[i] += weight * rowSums[i];
    }
    // The area-weighted mean, rounded to nearest.
    for (size_t i = 0; i < dstChannels; ++i)
      out[i] = static_cast<uint16_t>((acc[i] + total / 2) / total);
    BYTE* target = GetRowBits(static_cast<LONG>(y));
    if (direct) {
      WriteChannels(m_nImageType, out, dw, target);
    } else {
      for (size_t i = 0; i < dstChannels; ++i) bgr[i] = static_cast<BYTE>(out[i]);
      StoreRgbRow(m_nImageType, bgr, dw, target, &nearest);
    }
    if (report.Advance()) {
      xInvalidate(RECT{0, 0, static_cast<LONG>(dw), static_cast<LONG>(y + 1)});
      return 0;
    }
  }
  report.Finish();
  xInvalidate(RECT{0, 0, static_cast<LONG>(dw), static_cast<LONG>(dh)});
  return 1;
}

int32_t PKel::ConvertImage(const PKel* src, int32_t fromLevel, int32_t toLevel, int32_t,
                           KdProgressProc progress, int32_t lo, int32_t hi) {
  if (src == nullptr || IsEmpty() || src->IsEmpty() || src->GetImageWidth() != GetImageWidth() ||
      src->GetImageHeight() != GetImageHeight())
    return 0;
  const int64_t w = GetImageWidth(), h = GetImageHeight();
  const int32_t type = m_nImageType;
  // How each row goes: grey against the threshold into a one-bit image, a plain copy between
  // equal formats (palette types with equal palettes), else through blue, green, red.
  const bool threshold = type == KD_TYPE_MONO;
  const bool copy = !threshold && src->m_nImageType == type &&
                    (m_nPaletteSize == 0 ||
                     (src->m_nPaletteSize == m_nPaletteSize &&
                      std::memcmp(src->m_aPalette, m_aPalette,
                                  sizeof(RGBQUAD) * static_cast<size_t>(m_nPaletteSize)) == 0));
  PMem block;
  BYTE* line = copy ? nullptr : block.Alloc(GMEM_MOVEABLE, static_cast<size_t>(w * 3));
  if (!copy && line == nullptr) return 0;
  const bool indexed = !threshold && !copy && IsIndexed(type);
  NearestEntry nearest(indexed ? GetPalette() : nullptr);
  if (indexed && !nearest.Valid()) return 0;

  const kd::PaletteTables tables{src->m_aPalette, src->m_abyPaletteGrey};
  const int64_t limit = (int64_t{fromLevel} + toLevel + 1) / 2;  // grey below it sets the bit
  kd::Progress report(progress, lo, hi);
  report.Start(h);
  for (int64_t y = 0; y < h; ++y) {
    const BYTE* from = src->GetRowBits(static_cast<LONG>(y));
    BYTE* to = GetRowBits(static_cast<LONG>(y));
    if (copy) {
      std::memmove(to, from, static_cast<size_t>(m_lLineBytes));
    } else if (threshold) {
      kd::GreyConverter(src->m_nImageType)(from, 0, static_cast<LONG>(w), line, tables);
      for (int64_t x = 0; x < w; x += 8) {
        BYTE byte = 0;
        for (int64_t k = x; k < std::min(x + 8, w); ++k)
          byte |= static_cast<BYTE>((line[k] < limit ? 0x80 : 0) >> (k - x));
        to[x / 8] = byte;
      }
    } else {
      kd::RgbConverter(src->m_nImageType)(from, 0, static_cast<LONG>(w), line, tables);
      StoreRgbRow(type, line, w, to, &nearest);
    }
    if (report.Advance()) {
      xInvalidate(RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(y + 1)});
      return 0;
    }
  }
  report.Finish();
  xInvalidate(RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)});
  return 1;
}
