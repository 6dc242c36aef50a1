// Line mixing, portable reference.
#include <cstring>

#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/pixel_math_p.h"

namespace kd {
namespace {

// Kind of eight coverage bytes: 0 mixed, 1 all 0, 2 all 255.
inline int WordKind(const BYTE* cov) {
  uint64_t word;
  std::memcpy(&word, cov, 8);
  return word == 0 ? 1 : word == ~uint64_t{0} ? 2 : 0;
}

// Walks the coverage line eight bytes at a time: a run of words all 0 is one copy of the
// colour, a run all 255 is skipped; Pixel(dst, colour, target, m) mixes one pixel of kBytes
// bytes elsewhere (m = 255 is skipped there too).
template <size_t kBytes, class Pixel>
inline void MixRuns(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n,
                    Pixel pixel) {
  size_t i = 0;
  while (i < n) {
    const int kind = i + 8 <= n ? WordKind(cov + i) : 0;
    if (kind != 0) {
      size_t end = i + 8;
      while (end + 8 <= n && WordKind(cov + end) == kind) end += 8;
      if (kind == 1) std::memmove(dst + i * kBytes, colour + i * kBytes, (end - i) * kBytes);
      i = end;
      continue;
    }
    const size_t end = i + 8 <= n ? i + 8 : n;
    for (; i < end; ++i) {
      const uint32_t m = cov[i];
      if (m == 255) continue;
      pixel(dst + i * kBytes, colour + i * kBytes, target + i * kBytes, m);
    }
  }
}

template <size_t kChannels>
void MixBytes(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixRuns<kChannels>(dst, colour, target, cov, n,
                     [](BYTE* d, const BYTE* c, const BYTE* t, uint32_t m) {
                       for (size_t k = 0; k < kChannels; ++k) d[k] = BYTE(MixChannel8(c[k], t[k], m));
                     });
}

// A 16-bit pixel with fields of the given widths from bit 0 (blue) upwards.
template <int kBlue, int kGreen, int kRed>
void MixLine16(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixRuns<2>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, uint32_t m) {
    const uint32_t cv = Load16(c);
    const uint32_t tv = Load16(t);
    constexpr uint32_t kFields = (1u << (kBlue + kGreen + kRed)) - 1;
    // One field of width bits from bit shift, mixed and put back in its place.
    const auto field = [&](int shift, int bits) {
      const uint32_t mask = (1u << bits) - 1;
      return MixChannel8((cv >> shift) & mask, (tv >> shift) & mask, m) << shift;
    };
    Store16(d, ((PicksColour(m) ? cv : tv) & ~kFields) | field(0, kBlue) |
                   field(kBlue, kGreen) | field(kBlue + kGreen, kRed));
  });
}

// Palette and one-bit pixels are picked eight at a time, without a branch a pixel. The eight
// coverage bytes, read as one little-endian word, give two byte masks (0xFF a byte): the
// pixels that take the colour (m < 128: the byte's top bit is clear) and the pixels left as
// they are (m = 255: the byte of the complement is zero). Each pixel's bits then become
//   keep ? dst : (colour ? colour line : target line)
// bitwise. Pixels after the last group of eight go one at a time.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "groups are read as little-endian words");

struct PickMasks {
  uint64_t colour;
  uint64_t keep;
};

inline PickMasks PickMasksOf(const BYTE* cov) {
  constexpr uint64_t kHigh = 0x8080808080808080ull, kLow = 0x7F7F7F7F7F7F7F7Full;
  uint64_t m;
  std::memcpy(&m, cov, 8);
  const uint64_t complement = ~m;
  // Top bit of a byte set where it is not zero: no carry leaves a byte, so bytes stay apart.
  const uint64_t notKept = (((complement & kLow) + kLow) | complement) & kHigh;
  return {((complement & kHigh) >> 7) * 0xFF, ((~notKept & kHigh) >> 7) * 0xFF};
}

// One bit of each byte of a byte mask, byte 0 in bit 7: the order of the pixels of a one-bit
// row. The multiply moves bit 8k to bit 63 - k, and no two of its partial products meet.
inline uint32_t GatherBits(uint64_t byteMask) {
  return static_cast<uint32_t>(((byteMask & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
}

// The nibble masks of eight four-bit pixels from their bits (pixel 0 in bit 7), as the four
// bytes holding the pixels read as a little-endian word: pixel 0 is the high nibble of byte 0.
struct NibbleMasks {
  uint32_t masks[256];
  constexpr NibbleMasks() : masks() {
    for (uint32_t bits = 0; bits < 256; ++bits)
      for (uint32_t k = 0; k < 8; ++k)
        if ((bits & (0x80u >> k)) != 0) masks[bits] |= 0xFu << (8 * (k / 2) + ((k & 1) != 0 ? 0 : 4));
  }
};
constexpr NibbleMasks kNibbleMasks{};

template <typename T>
inline T Pick(T d, T c, T t, T colour, T keep) {
  return (d & keep) | (~keep & ((c & colour) | (t & ~colour)));
}

template <typename T>
inline T LoadWord(const BYTE* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <typename T>
inline void StoreWord(BYTE* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}

// Walks the groups of eight pixels of a picked line (kGroupBytes bytes a group): a run of
// groups with coverage all 0 is one copy of the colour, a run all 255 is skipped, any other
// group goes to group(i, masks). Returns the first pixel after the last whole group.
template <size_t kGroupBytes, class Group>
inline size_t PickGroups(BYTE* dst, const BYTE* colour, const BYTE* cov, size_t n, Group group) {
  size_t i = 0;
  while (i + 8 <= n) {
    const int kind = WordKind(cov + i);
    if (kind == 0) {
      group(i, PickMasksOf(cov + i));
      i += 8;
      continue;
    }
    size_t end = i + 8;
    while (end + 8 <= n && WordKind(cov + end) == kind) end += 8;
    if (kind == 1)
      std::memmove(dst + i / 8 * kGroupBytes, colour + i / 8 * kGroupBytes,
                   (end - i) / 8 * kGroupBytes);
    i = end;
  }
  return i;
}

void PickLine8(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  size_t i = PickGroups<8>(dst, colour, cov, n, [&](size_t at, const PickMasks& m) {
    StoreWord(dst + at, Pick(LoadWord<uint64_t>(dst + at), LoadWord<uint64_t>(colour + at),
                             LoadWord<uint64_t>(target + at), m.colour, m.keep));
  });
  for (; i < n; ++i)
    if (cov[i] != 255) dst[i] = PicksColour(cov[i]) ? colour[i] : target[i];
}

// Sub-byte pixels: pixel i sits in byte i / kPerByte at the bits picked by its mask. A group
// of eight pixels is one byte of one-bit pixels, or four bytes of four-bit ones.
template <int kBits>
void PickLineBits(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  constexpr size_t kPerByte = 8 / kBits;
  constexpr uint32_t kFirst = ((1u << kBits) - 1) << (8 - kBits);
  size_t i = PickGroups<kBits>(dst, colour, cov, n, [&](size_t first, const PickMasks& m) {
    const uint32_t pick = GatherBits(m.colour), keep = GatherBits(m.keep);
    const size_t at = first / kPerByte;
    if constexpr (kBits == 1) {
      dst[at] = static_cast<BYTE>(Pick<uint32_t>(dst[at], colour[at], target[at], pick, keep));
    } else {
      StoreWord(dst + at, Pick(LoadWord<uint32_t>(dst + at), LoadWord<uint32_t>(colour + at),
                               LoadWord<uint32_t>(target + at), kNibbleMasks.masks[pick],
                               kNibbleMasks.masks[keep]));
    }
  });
  for (; i < n; ++i) {
    const uint32_t m = cov[i];
    if (m == 255) continue;
    const size_t byte = i / kPerByte;
    const BYTE mask = BYTE(kFirst >> (kBits * (i % kPerByte)));
    const BYTE from = PicksColour(m) ? colour[byte] : target[byte];
    dst[byte] = BYTE((dst[byte] & ~mask) | (from & mask));
  }
}

}  // namespace

namespace portable {
void MixLine8(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixBytes<1>(dst, colour, target, cov, n);
}
void MixLine24(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixBytes<3>(dst, colour, target, cov, n);
}
void MixLine32(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixBytes<4>(dst, colour, target, cov, n);
}
void MixLine48(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixRuns<6>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, uint32_t m) {
    for (size_t k = 0; k < 6; k += 2) Store16(d + k, MixChannel16(Load16(c + k), Load16(t + k), m));
  });
}

void MixLine555(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixLine16<5, 5, 5>(dst, colour, target, cov, n);
}
void MixLine565(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixLine16<5, 6, 5>(dst, colour, target, cov, n);
}
}  // namespace portable

void FillMixKernelsPortable(KernelTable* table) {
  table->mixLine8 = portable::MixLine8;
  table->mixLine24 = portable::MixLine24;
  table->mixLine32 = portable::MixLine32;
  table->mixLine48 = portable::MixLine48;
  table->mixLine555 = portable::MixLine555;
  table->mixLine565 = portable::MixLine565;
  table->pickLine8 = PickLine8;
  table->pickLine4 = PickLineBits<4>;
  table->pickLine1 = PickLineBits<1>;
}

}  // namespace kd
