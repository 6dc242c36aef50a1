// The compositing operators on premultiplied blue, green, red, alpha bytes: the arithmetic
// every level (portable, AVX2) reproduces bit for bit.
//
// With s, d the source and target channels and sa, da their alphas (0..255), each operator
// gives a premultiplied result r; the coverage c = 255 - m of a coverage byte m then mixes
// it over the target as the row mixer does: out = (r c + d (255 - c) + 127) / 255.
//
//   source-over       r = s + round(d (255 - sa) / 255)
//   source            r = s
//   destination-over  r = d + round(s (255 - da) / 255)
//   source-in         r = round(s da / 255)
//   source-out        r = round(s (255 - da) / 255)
//   destination-in    r = round(d sa / 255)
//   destination-out   r = round(d (255 - sa) / 255)
//   xor               r = round((s (255 - da) + d (255 - sa)) / 255)
//   plus              r = min(255, s + d)
// the separable blend modes, by the W3C compositing formula
//   255 r = s (255 - da) + d (255 - sa) + sa da B(d / da, s / sa)     (colour, rounded)
//   ra    = sa + da - round(sa da / 255)                               (alpha)
// whose last term X = sa da B is exact in integers for
//   multiply X = s d            screen     X = s da + d sa - s d
//   darken   X = min(s da, d sa)   lighten X = max(s da, d sa)
//   difference X = |s da - d sa|   exclusion X = s da + d sa - 2 s d
//   overlay  X = 2 s d where 2 d <= da, else sa da - 2 (da - d)(sa - s)
//   hard light: overlay with the roles of s and d turned
// and is evaluated in floating point for colour dodge, colour burn and soft light.
//
// Inputs are made valid first: a colour byte above its alpha counts as the alpha. Every sum
// is then at most 255 * 255, so 16-bit lanes hold it. Source-over, whose sum cannot pass it,
// takes the bytes as they are and stops at 255. "round" is to nearest (no halves occur: 255
// is odd). On an opaque target (no alpha of its own) da is 255 and the target's fourth byte
// stays as it was.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/pixel_math_p.h"

namespace kd {
// Each file keeps its own copy: the AVX2 files build these with other instructions, and no
// copy may stand in for another.
namespace {

// x / 255 rounded to nearest, for 0 <= x <= 65408.
constexpr uint32_t Round255(uint32_t x) { return Div255(x + 127); }
constexpr uint32_t Mul255(uint32_t a, uint32_t b) { return Round255(a * b); }

// The W3C blend functions on straight colours 0..1 that need floating point.
inline double ColorDodge(double cb, double cs) {
  if (cb == 0) return 0;
  if (cs >= 1) return 1;
  return std::min(1.0, cb / (1 - cs));
}
inline double ColorBurn(double cb, double cs) {
  if (cb >= 1) return 1;
  if (cs == 0) return 0;
  return 1 - std::min(1.0, (1 - cb) / cs);
}
inline double SoftLight(double cb, double cs) {
  if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
  const double dcb = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
  return cb + (2 * cs - 1) * (dcb - cb);
}

// The blend term X = sa da B of a mode for one colour channel (s <= sa, d <= da).
template <int kOp>
inline uint32_t BlendTerm(uint32_t s, uint32_t d, uint32_t sa, uint32_t da) {
  const uint32_t sda = s * da, dsa = d * sa;
  switch (kOp) {
    case kOpMultiply: return s * d;
    case kOpScreen: return sda + dsa - s * d;
    case kOpDarken: return std::min(sda, dsa);
    case kOpLighten: return std::max(sda, dsa);
    case kOpDifference: return sda > dsa ? sda - dsa : dsa - sda;
    case kOpExclusion: return sda + dsa - 2 * s * d;
    case kOpOverlay:
      return 2 * d <= da ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
    case kOpHardLight:
      return 2 * s <= sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s);
    default: {
      if (sa == 0 || da == 0) return 0;
      const double cs = s / double(sa), cb = d / double(da);
      const double b = kOp == kOpColorDodge  ? ColorDodge(cb, cs)
                       : kOp == kOpColorBurn ? ColorBurn(cb, cs)
                                             : SoftLight(cb, cs);
      return static_cast<uint32_t>(std::lround(b * double(sa * da)));
    }
  }
}

// The operator's result for one channel k of a pixel: s, d its bytes, sa, da the alphas;
// alpha tells the alpha channel (k = 3) from the colour ones.
template <int kOp>
inline uint32_t OperatorChannel(uint32_t s, uint32_t d, uint32_t sa, uint32_t da, bool alpha) {
  switch (kOp) {
    case kOpSrcOver: return std::min(255u, s + Mul255(d, 255 - sa));
    case kOpSrc: return s;
    case kOpDstOver: return std::min(255u, d + Mul255(s, 255 - da));
    case kOpSrcIn: return Mul255(s, da);
    case kOpSrcOut: return Mul255(s, 255 - da);
    case kOpDstIn: return Mul255(d, sa);
    case kOpDstOut: return Mul255(d, 255 - sa);
    case kOpXor: return Round255(s * (255 - da) + d * (255 - sa));
    case kOpPlus: return std::min(255u, s + d);
    default:
      if (alpha) return sa + da - Mul255(sa, da);
      return std::min(255u, Round255(s * (255 - da) + d * (255 - sa) + BlendTerm<kOp>(s, d, sa, da)));
  }
}

// One pixel of an operator into dst (4 bytes) under coverage byte m (0 paints fully). An
// opaque target takes its alpha as 255 and keeps its fourth byte.
template <int kOp, bool kOpaque>
inline void CompositePixel(uint8_t* dst, const uint8_t* src, uint32_t m) {
  constexpr bool kValidated = kOp != kOpSrcOver;
  const uint32_t sa = src[3], da = kOpaque ? 255 : dst[3];
  uint32_t out[4];
  for (int k = 0; k < 4; ++k) {
    const bool alpha = k == 3;
    const uint32_t s = alpha || !kValidated ? src[k] : std::min<uint32_t>(src[k], sa);
    const uint32_t d = alpha ? da : !kValidated ? dst[k] : std::min<uint32_t>(dst[k], da);
    out[k] = MixChannel8(OperatorChannel<kOp>(s, d, sa, da, alpha), d, m);
  }
  for (int k = 0; k < (kOpaque ? 3 : 4); ++k) dst[k] = static_cast<uint8_t>(out[k]);
}

}  // namespace
}  // namespace kd
