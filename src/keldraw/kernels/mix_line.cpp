// Line mixing, portable reference.
#include <cstring>

#include "keldraw/kernels/line_kernels_p.h"
#include "keldraw/kernels/pixel_math_p.h"

namespace kd {
namespace {

inline uint32_t Load16(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline void Store16(BYTE* p, uint32_t v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}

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

void MixLine48(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixRuns<6>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, uint32_t m) {
    for (size_t k = 0; k < 6; k += 2) Store16(d + k, MixChannel16(Load16(c + k), Load16(t + k), m));
  });
}

// A 16-bit pixel with fields of the given widths from bit 0 (blue) upwards.
template <int kBlue, int kGreen, int kRed>
void MixLine16(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixRuns<2>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, uint32_t m) {
    const uint32_t cv = Load16(c);
    const uint32_t tv = Load16(t);
    constexpr int kShifts[3] = {0, kBlue, kBlue + kGreen};
    constexpr int kWidths[3] = {kBlue, kGreen, kRed};
    constexpr uint32_t kFields = (1u << (kBlue + kGreen + kRed)) - 1;
    uint32_t out = (PicksColour(m) ? cv : tv) & ~kFields;
    for (int f = 0; f < 3; ++f) {
      const uint32_t mask = (1u << kWidths[f]) - 1;
      out |= MixChannel8((cv >> kShifts[f]) & mask, (tv >> kShifts[f]) & mask, m) << kShifts[f];
    }
    Store16(d, out);
  });
}

void PickLine8(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  MixRuns<1>(dst, colour, target, cov, n, [](BYTE* d, const BYTE* c, const BYTE* t, uint32_t m) {
    *d = PicksColour(m) ? *c : *t;
  });
}

// Sub-byte pixels: pixel i sits in byte i / kPerByte at the bits picked by its mask.
template <int kBits>
void PickLineBits(BYTE* dst, const BYTE* colour, const BYTE* target, const BYTE* cov, size_t n) {
  constexpr size_t kPerByte = 8 / kBits;
  constexpr uint32_t kFirst = ((1u << kBits) - 1) << (8 - kBits);
  for (size_t i = 0; i < n; ++i) {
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
}  // namespace portable

void FillMixKernelsPortable(KernelTable* table) {
  table->mixLine8 = portable::MixLine8;
  table->mixLine24 = portable::MixLine24;
  table->mixLine32 = portable::MixLine32;
  table->mixLine48 = MixLine48;
  table->mixLine555 = MixLine16<5, 5, 5>;
  table->mixLine565 = MixLine16<5, 6, 5>;
  table->pickLine8 = PickLine8;
  table->pickLine4 = PickLineBits<4>;
  table->pickLine1 = PickLineBits<1>;
}

}  // namespace kd
