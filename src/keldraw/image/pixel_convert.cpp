#include "keldraw/image/pixel_convert_p.h"

#include <cstring>

#include "keldraw/image/kel.h"
#include "keldraw/image/palette_p.h"

namespace kd {

namespace {

// The index of pixel x of a row of one, four or eight bits.
template <int Bits>
inline unsigned IndexAt(const BYTE* row, int64_t x) {
  if constexpr (Bits == 8) {
    return row[x];
  } else {
    constexpr int kPerByte = 8 / Bits;
    const int shift = (kPerByte - 1 - static_cast<int>(x % kPerByte)) * Bits;
    return (row[x / kPerByte] >> shift) & ((1u << Bits) - 1);
  }
}

// Blue, green, red of a 16-bit pixel: 5-5-5 when Green6 is false, else 5-6-5.
template <bool Green6>
inline void Split16(const BYTE* p, BYTE* bgr) {
  const unsigned v = p[0] | (p[1] << 8);
  bgr[0] = kWiden5[v & 31];
  if constexpr (Green6) {
    bgr[1] = kWiden6[(v >> 5) & 63];
    bgr[2] = kWiden5[(v >> 11) & 31];
  } else {
    bgr[1] = kWiden5[(v >> 5) & 31];
    bgr[2] = kWiden5[(v >> 10) & 31];
  }
}

template <int Bits>
void IndexedToRgb(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables& t) {
  for (LONG i = 0; i < count; ++i, out += 3) {
    const RGBQUAD& q = t.entries[IndexAt<Bits>(row, int64_t{x} + i)];
    out[0] = q.rgbBlue;
    out[1] = q.rgbGreen;
    out[2] = q.rgbRed;
  }
}

template <int Bits>
void IndexedToGrey(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables& t) {
  for (LONG i = 0; i < count; ++i) out[i] = t.grey[IndexAt<Bits>(row, int64_t{x} + i)];
}

void Rgb24ToRgb(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  std::memcpy(out, row + 3 * int64_t{x}, static_cast<size_t>(count) * 3);
}

void Rgb24ToGrey(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  const BYTE* p = row + 3 * int64_t{x};
  for (LONG i = 0; i < count; ++i, p += 3) out[i] = GreyOf(p[2], p[1], p[0]);
}

template <bool Green6>
void Rgb16ToRgb(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  const BYTE* p = row + 2 * int64_t{x};
  for (LONG i = 0; i < count; ++i, p += 2, out += 3) Split16<Green6>(p, out);
}

template <bool Green6>
void Rgb16ToGrey(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  const BYTE* p = row + 2 * int64_t{x};
  for (LONG i = 0; i < count; ++i, p += 2) {
    BYTE bgr[3];
    Split16<Green6>(p, bgr);
    out[i] = GreyOf(bgr[2], bgr[1], bgr[0]);
  }
}

// 32-bit pixels are blue, green, red and an extra byte; 48-bit pixels three little-endian
// 16-bit channels, of which the high bytes (offsets 1, 3, 5) are kept.
template <int Stride, int First, int Step>
void WideToRgb(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  const BYTE* p = row + Stride * int64_t{x} + First;
  for (LONG i = 0; i < count; ++i, p += Stride, out += 3) {
    out[0] = p[0];
    out[1] = p[Step];
    out[2] = p[2 * Step];
  }
}

template <int Stride, int First, int Step>
void WideToGrey(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  const BYTE* p = row + Stride * int64_t{x} + First;
  for (LONG i = 0; i < count; ++i, p += Stride) out[i] = GreyOf(p[2 * Step], p[Step], p[0]);
}

const ConvertRow kToRgb[KD_TYPE_COUNT] = {
    IndexedToRgb<1>, Rgb24ToRgb,         IndexedToRgb<4>,  IndexedToRgb<8>,
    IndexedToRgb<4>, IndexedToRgb<8>,    Rgb16ToRgb<false>, Rgb16ToRgb<true>,
    WideToRgb<4, 0, 1>, WideToRgb<6, 1, 2>,
};

const ConvertRow kToGrey[KD_TYPE_COUNT] = {
    IndexedToGrey<1>, Rgb24ToGrey,          IndexedToGrey<4>,   IndexedToGrey<8>,
    IndexedToGrey<4>, IndexedToGrey<8>,     Rgb16ToGrey<false>, Rgb16ToGrey<true>,
    WideToGrey<4, 0, 1>, WideToGrey<6, 1, 2>,
};

}  // namespace

ConvertRow RgbConverter(int32_t type) {
  return type >= 0 && type < KD_TYPE_COUNT ? kToRgb[type] : nullptr;
}

ConvertRow GreyConverter(int32_t type) {
  return type >= 0 && type < KD_TYPE_COUNT ? kToGrey[type] : nullptr;
}

}  // namespace kd
