// The shield's per-row condition passes. Each pass is a plain loop over three-byte pixels
// that builds eight match bits at a time and ORs the byte into the bit row; the predicate is
// inlined, so there is no call or branch per pixel beyond the comparison itself.
#include "keldraw/kernels/shield_conditions_p.h"

#include <algorithm>
#include <cstring>

namespace kd {
namespace {

// Sets bit 7 - k % 8 of byte k / 8 for every pixel k < n with match(k) != 0.
template <typename Match>
inline void AccumulateBits(size_t n, BYTE* bits, Match match) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    unsigned byte = 0;
    for (unsigned j = 0; j < 8; ++j) byte |= static_cast<unsigned>(match(k + j)) << (7 - j);
    bits[k >> 3] |= static_cast<BYTE>(byte);
  }
  if (k < n) {
    unsigned byte = 0;
    for (unsigned j = 0; k + j < n; ++j) byte |= static_cast<unsigned>(match(k + j)) << (7 - j);
    bits[k >> 3] |= static_cast<BYTE>(byte);
  }
}

constexpr size_t kBlock = 64;

// The hue/lightness of kBlock pixels given as planes. Masks of all ones or zeros stand for
// the branches (red is tested first, then green), so the loop becomes vector code. The
// hue's division 60 h' / d is done in single precision and truncated, which is exact:
// 60 |h'| and d are small integers, and a quotient that is not whole lies at least 1/255
// from the next integer, far beyond the rounding error of one float division.
void HueLightBlock(const int32_t* __restrict b, const int32_t* __restrict g,
                   const int32_t* __restrict r, int32_t* __restrict hue,
                   int32_t* __restrict light) {
  for (size_t i = 0; i < kBlock; ++i) {
    const int32_t mx = std::max(r[i], std::max(g[i], b[i]));
    const int32_t mn = std::min(r[i], std::min(g[i], b[i]));
    const int32_t d = mx - mn;
    const int32_t redMax = -static_cast<int32_t>(r[i] == mx);
    const int32_t greenMax = -static_cast<int32_t>(g[i] == mx) & ~redMax;
    const int32_t blueMax = ~(redMax | greenMax);
    const int32_t hp = (redMax & (g[i] - b[i])) | (greenMax & (b[i] - r[i] + 2 * d)) |
                       (blueMax & (r[i] - g[i] + 4 * d));
    const int32_t negative = hp >> 31;
    const int32_t a = ((hp ^ negative) - negative) * 60;
    const float quotient = static_cast<float>(a) / static_cast<float>(d + (d == 0));
    const int32_t q = static_cast<int32_t>(quotient);
    // A negative quotient -q becomes 360 - q, except that -0 stays 0.
    const int32_t h = (negative & ((360 - q) & -static_cast<int32_t>(q != 0))) | (~negative & q);
    const int32_t grey = -static_cast<int32_t>(d == 0);
    hue[i] = (grey & kShieldGreyHue) | (~grey & h);
    light[i] = (mx + mn) >> 1;
  }
}

}  // namespace

int32_t ShieldHue(BYTE b, BYTE g, BYTE r) {
  BYTE pixel[3] = {b, g, r};
  ShieldToHueLight(pixel, 1);
  return pixel[0] | (pixel[1] << 8);
}

void ShieldMatchColor(const BYTE* bgr, size_t n, uint32_t key, BYTE* bits) {
  key &= 0xFFFFFF;
  AccumulateBits(n, bits, [&](size_t k) {
    uint32_t px;
    std::memcpy(&px, bgr + 3 * k, 4);
    return (px & 0xFFFFFF) == key;
  });
}

void ShieldMatchRange(const BYTE* bgr, size_t n, const BYTE lo[3], const BYTE hi[3], BYTE* bits) {
  // v in [lo, hi] as one unsigned comparison: v - lo <= hi - lo.
  const unsigned l0 = lo[0], l1 = lo[1], l2 = lo[2];
  const unsigned w0 = hi[0] - l0, w1 = hi[1] - l1, w2 = hi[2] - l2;
  AccumulateBits(n, bits, [&](size_t k) {
    const BYTE* p = bgr + 3 * k;
    return (static_cast<unsigned>(p[0] - l0) <= w0) & (static_cast<unsigned>(p[1] - l1) <= w1) &
           (static_cast<unsigned>(p[2] - l2) <= w2);
  });
}

void ShieldToHueLight(BYTE* row, size_t n) {
  // Blocks of a fixed pixel count: spread into planes, converted, packed back.
  int32_t b[kBlock], g[kBlock], r[kBlock], hue[kBlock], light[kBlock];
  for (size_t k = 0; k < n; k += kBlock) {
    const size_t count = n - k < kBlock ? n - k : kBlock;
    BYTE* p = row + 3 * k;
    for (size_t i = 0; i < count; ++i) {
      b[i] = p[3 * i];
      g[i] = p[3 * i + 1];
      r[i] = p[3 * i + 2];
    }
    for (size_t i = count; i < kBlock; ++i) b[i] = g[i] = r[i] = 0;
    HueLightBlock(b, g, r, hue, light);
    for (size_t i = 0; i < count; ++i) {
      p[3 * i] = static_cast<BYTE>(hue[i]);
      p[3 * i + 1] = static_cast<BYTE>(hue[i] >> 8);
      p[3 * i + 2] = static_cast<BYTE>(light[i]);
    }
  }
}

void ShieldMatchHue(const BYTE* hl, size_t n, const BYTE match[361], BYTE* bits) {
  AccumulateBits(n, bits, [&](size_t k) {
    const BYTE* p = hl + 3 * k;
    return match[p[0] | (p[1] << 8)] != 0;
  });
}

void ShieldMatchLightness(const BYTE* hl, size_t n, BYTE lo, BYTE hi, BYTE* bits) {
  const unsigned l = lo, w = static_cast<unsigned>(hi - lo);
  AccumulateBits(n, bits, [&](size_t k) { return static_cast<unsigned>(hl[3 * k + 2] - l) <= w; });
}

}  // namespace kd
