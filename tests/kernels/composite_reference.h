// The compositing operators evaluated directly in floating point, the reference the kernels
// and KdComposite are held to (within one level).
#pragma once

#include <algorithm>
#include <cmath>

#include "keldraw/kernels/kernel_table_p.h"

namespace kdtest {

// The W3C compositing formulas in double on premultiplied channels 0..1: s, d the source and
// target values, sa, da their alphas; k = 3 is the alpha channel.
inline double Blend(int op, double cb, double cs) {
  switch (op) {
    case kd::kOpMultiply: return cb * cs;
    case kd::kOpScreen: return cb + cs - cb * cs;
    case kd::kOpOverlay: return cb <= 0.5 ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
    case kd::kOpDarken: return std::min(cb, cs);
    case kd::kOpLighten: return std::max(cb, cs);
    case kd::kOpColorDodge: return cb == 0 ? 0 : cs >= 1 ? 1 : std::min(1.0, cb / (1 - cs));
    case kd::kOpColorBurn: return cb >= 1 ? 1 : cs == 0 ? 0 : 1 - std::min(1.0, (1 - cb) / cs);
    case kd::kOpHardLight: return cs <= 0.5 ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
    case kd::kOpSoftLight: {
      if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
      const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
      return cb + (2 * cs - 1) * (d - cb);
    }
    case kd::kOpDifference: return std::fabs(cb - cs);
    default: return cb + cs - 2 * cb * cs;  // exclusion
  }
}

inline double Reference(int op, double s, double d, double sa, double da, bool alpha) {
  switch (op) {
    case kd::kOpSrcOver: return s + d * (1 - sa);
    case kd::kOpSrc: return s;
    case kd::kOpDstOver: return d + s * (1 - da);
    case kd::kOpSrcIn: return s * da;
    case kd::kOpSrcOut: return s * (1 - da);
    case kd::kOpDstIn: return d * sa;
    case kd::kOpDstOut: return d * (1 - sa);
    case kd::kOpXor: return s * (1 - da) + d * (1 - sa);
    case kd::kOpPlus: return std::min(1.0, s + d);
    default: {
      if (alpha) return sa + da - sa * da;
      const double cs = sa > 0 ? s / sa : 0, cb = da > 0 ? d / da : 0;
      return s * (1 - da) + d * (1 - sa) + sa * da * Blend(op, cb, cs);
    }
  }
}

}  // namespace kdtest
