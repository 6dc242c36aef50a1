#include <array>
#include <cstring>

#include "keldraw/image/kel.h"
#include "keldraw/image/palette_p.h"
#include "keldraw/image/pixel_convert_p.h"
#include "keldraw/kernels/kernel_table_p.h"

namespace kd {

namespace {

// Calls fn(i, index) for the indices of count pixels of a row of one, four or eight bits
// from pixel x: pixel by pixel up to a byte boundary, then a whole byte at a time.
template <int Bits, typename Fn>
inline void ForEachIndex(const BYTE* row, int64_t x, int64_t count, Fn&& fn) {
  constexpr int kPerByte = 8 / Bits;
  constexpr unsigned kMask = (1u << Bits) - 1;
  const auto at = [row](int64_t p) {
    return (row[p / kPerByte] >> ((kPerByte - 1 - p % kPerByte) * Bits)) & kMask;
  };
  int64_t i = 0;
  for (; i < count && (x + i) % kPerByte != 0; ++i) fn(i, at(x + i));
  const BYTE* p = row + (x + i) / kPerByte;
  for (; i + kPerByte <= count; i += kPerByte, ++p) {
    const unsigned byte = *p;
    for (int k = 0; k < kPerByte; ++k) fn(i + k, (byte >> ((kPerByte - 1 - k) * Bits)) & kMask);
  }
  for (; i < count; ++i) fn(i, at(x + i));
}

// Stores count colours three bytes apart, each given by quad(i) as blue, green, red and one
// more byte: all but the last pixel write four bytes at once (the fourth is overwritten by
// the next pixel), the last writes its three alone so nothing behind the line is touched.
template <typename Fn>
inline void StoreBgr(BYTE* out, int64_t count, Fn&& quad) {
  if (count <= 0) return;
  for (int64_t i = 0; i + 1 < count; ++i) {
    const RGBQUAD q = quad(i);
    std::memcpy(out + 3 * i, &q, 4);
  }
  const RGBQUAD q = quad(count - 1);
  std::memcpy(out + 3 * (count - 1), &q, 3);
}

// Blue, green, red of a 16-bit pixel: 5-5-5 when Green6 is false, else 5-6-5.
template <bool Green6>
inline RGBQUAD Split16(const BYTE* p) {
  const unsigned v = p[0] | (p[1] << 8);
  if constexpr (Green6)
    return RGBQUAD{kWiden5[v & 31], kWiden6[(v >> 5) & 63], kWiden5[(v >> 11) & 31], 0};
  else
    return RGBQUAD{kWiden5[v & 31], kWiden5[(v >> 5) & 31], kWiden5[(v >> 10) & 31], 0};
}

template <int Bits>
void IndexedToRgb(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables& t) {
  if (count <= 0) return;
  const RGBQUAD* entries = t.entries;
  // The entries are stored whole; the last pixel gets its three bytes alone.
  ForEachIndex<Bits>(row, x, count - 1, [&](int64_t i, unsigned index) {
    std::memcpy(out + 3 * i, &entries[index], 4);
  });
  ForEachIndex<Bits>(row, int64_t{x} + count - 1, 1, [&](int64_t, unsigned index) {
    std::memcpy(out + 3 * (int64_t{count} - 1), &entries[index], 3);
  });
}

// True when every entry's grey is its own index, as in the default 256 greys.
bool GreyIsIndex(const BYTE* grey) {
  for (int i = 0; i < 256; ++i)
    if (grey[i] != i) return false;
  return true;
}

// Byte b in memory of entry v is 0xFF where bit 7 - b of v is set: one byte of a one-bit row
// spread to its eight pixels in their order.
constexpr std::array<uint64_t, 256> MakeBitSpread() {
  std::array<uint64_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v)
    for (unsigned b = 0; b < 8; ++b) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      const unsigned shift = 8 * (7 - b);
#else
      const unsigned shift = 8 * b;
#endif
      if (v & (0x80u >> b)) table[v] |= uint64_t{0xFF} << shift;
    }
  return table;
}
constexpr std::array<uint64_t, 256> kBitSpread = MakeBitSpread();

// One-bit rows: whole bytes become eight grey bytes at once, the two greys chosen by mask.
void MonoToGrey(const BYTE* row, int64_t x, int64_t count, BYTE* out, const BYTE* grey) {
  int64_t i = 0;
  const auto at = [row](int64_t p) { return (row[p >> 3] >> (7 - (p & 7))) & 1; };
  for (; i < count && ((x + i) & 7) != 0; ++i) out[i] = grey[at(x + i)];
  const uint64_t g0 = grey[0] * 0x0101010101010101ull, g1 = grey[1] * 0x0101010101010101ull;
  const BYTE* p = row + ((x + i) >> 3);
  for (; i + 8 <= count; i += 8, ++p) {
    const uint64_t spread = kBitSpread[*p];
    const uint64_t eight = (g1 & spread) | (g0 & ~spread);
    std::memcpy(out + i, &eight, 8);
  }
  for (; i < count; ++i) out[i] = grey[at(x + i)];
}

template <int Bits>
void IndexedToGrey(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables& t) {
  const BYTE* grey = t.grey;
  if constexpr (Bits == 1) {
    MonoToGrey(row, x, count, out, grey);
    return;
  }
  // Eight-bit indices that are their own grey are copied; the check pays on long rows only.
  if (Bits == 8 && count >= 256 && GreyIsIndex(grey)) {
    std::memcpy(out, row + x, static_cast<size_t>(count));
    return;
  }
  ForEachIndex<Bits>(row, x, count, [&](int64_t i, unsigned index) { out[i] = grey[index]; });
}

void Rgb24ToRgb(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  std::memcpy(out, row + 3 * int64_t{x}, static_cast<size_t>(count) * 3);
}

// Blue, green, red bytes with or without an extra byte: the grey line kernels.
void Rgb24ToGrey(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  Kernels().greyLine24(out, row + 3 * int64_t{x}, static_cast<size_t>(count));
}

void Rgb32ToGrey(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  Kernels().greyLine32(out, row + 4 * int64_t{x}, static_cast<size_t>(count));
}

template <bool Green6>
void Rgb16ToRgb(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  const BYTE* p = row + 2 * int64_t{x};
  StoreBgr(out, count, [p](int64_t i) { return Split16<Green6>(p + 2 * i); });
}

// A channel's share of the grey value, 77, 150 or 29 times its widened value.
template <int N>
constexpr std::array<uint16_t, (1 << N)> GreyShare(int weight) {
  std::array<uint16_t, (1 << N)> t{};
  const auto widened = WidenTable<N>();
  for (size_t v = 0; v < t.size(); ++v) t[v] = static_cast<uint16_t>(weight * widened[v]);
  return t;
}
constexpr auto kRed5Grey = GreyShare<5>(77);
constexpr auto kGreen5Grey = GreyShare<5>(150);
constexpr auto kGreen6Grey = GreyShare<6>(150);
constexpr auto kBlue5Grey = GreyShare<5>(29);

template <bool Green6>
void Rgb16ToGrey(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  const BYTE* p = row + 2 * int64_t{x};
  for (LONG i = 0; i < count; ++i, p += 2) {
    const unsigned v = p[0] | (p[1] << 8);
    const unsigned green = Green6 ? kGreen6Grey[(v >> 5) & 63] : kGreen5Grey[(v >> 5) & 31];
    const unsigned red = kRed5Grey[(v >> (Green6 ? 11 : 10)) & 31];
    out[i] = static_cast<BYTE>((red + green + kBlue5Grey[v & 31]) >> 8);
  }
}

// 32-bit pixels are blue, green, red and an extra byte; 48-bit pixels three little-endian
// 16-bit channels, of which the high bytes (offsets 1, 3, 5) are kept.
template <int Stride, int First, int Step>
void WideToRgb(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  const BYTE* p = row + Stride * int64_t{x} + First;
  StoreBgr(out, count, [p](int64_t i) {
    const BYTE* q = p + Stride * i;
    return RGBQUAD{q[0], q[Step], q[2 * Step], 0};
  });
}

void Rgb48ToGrey(const BYTE* row, LONG x, LONG count, BYTE* out, const PaletteTables&) {
  const BYTE* p = row + 6 * int64_t{x};
  for (LONG i = 0; i < count; ++i, p += 6) out[i] = GreyOf(p[5], p[3], p[1]);
}

// Type 10 converts as type 8: its premultiplied colour bytes are the pixel over black.
const ConvertRow kToRgb[KD_TYPE_COUNT] = {
    IndexedToRgb<1>,    Rgb24ToRgb,         IndexedToRgb<4>,    IndexedToRgb<8>,
    IndexedToRgb<4>,    IndexedToRgb<8>,    Rgb16ToRgb<false>,  Rgb16ToRgb<true>,
    WideToRgb<4, 0, 1>, WideToRgb<6, 1, 2>, WideToRgb<4, 0, 1>,
};

const ConvertRow kToGrey[KD_TYPE_COUNT] = {
    IndexedToGrey<1>, Rgb24ToGrey,     IndexedToGrey<4>,   IndexedToGrey<8>,
    IndexedToGrey<4>, IndexedToGrey<8>, Rgb16ToGrey<false>, Rgb16ToGrey<true>,
    Rgb32ToGrey,      Rgb48ToGrey,     Rgb32ToGrey,
};

}  // namespace

ConvertRow RgbConverter(int32_t type) {
  return type >= 0 && type < KD_TYPE_COUNT ? kToRgb[type] : nullptr;
}

ConvertRow GreyConverter(int32_t type) {
  return type >= 0 && type < KD_TYPE_COUNT ? kToGrey[type] : nullptr;
}

}  // namespace kd
