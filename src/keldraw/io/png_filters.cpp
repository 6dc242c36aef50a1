// The filters work on eight bytes at a time in 16-bit lanes, through the compiler's generic
// vectors (SSE2 on x86-64, NEON on ARM; plain code elsewhere), with the bytes before the
// first whole pixel, and the tail, one at a time.
#include "keldraw/io/png_filters_p.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kd {
namespace {

typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef int16_t Lanes __attribute__((vector_size(16)));

inline Lanes Load(const BYTE* p) {
  Bytes8 b;
  std::memcpy(&b, p, sizeof b);
  return __builtin_convertvector(b, Lanes);
}

inline void Store(BYTE* p, Lanes v) {
  const Bytes8 b = __builtin_convertvector(v & 0xFF, Bytes8);
  std::memcpy(p, &b, sizeof b);
}

inline Lanes Abs(Lanes v) { return v < 0 ? -v : v; }
inline int Abs(int v) { return std::abs(v); }

// The Paeth predictor of a (left), b (up) and c (up left): whichever is nearest to a + b - c,
// a before b before c on ties. One byte (int) or eight in lanes.
template <class T>
inline T Paeth(T a, T b, T c) {
  const T pa = Abs(b - c), pb = Abs(a - c), pc = Abs(a + b - 2 * c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The prediction of byte i by the filter, from its left (a), upper (b) and upper left (c)
// neighbours.
template <class T>
inline T Predict(int filter, T a, T b, T c) {
  switch (filter) {
    case kFilterSub: return a;
    case kFilterUp: return b;
    case kFilterAverage: return (a + b) >> 1;
    case kFilterPaeth: return Paeth(a, b, c);
    default: return T{};
  }
}

// A filtered byte's magnitude as a signed number.
inline int Magnitude(int residual) {
  const int r = residual & 0xFF;
  return r < 128 ? r : 256 - r;
}

inline Lanes Magnitude(Lanes residual) {
  const Lanes r = residual & 0xFF;
  return r < 128 ? r : 256 - r;
}

size_t Zeros(const BYTE* bytes, size_t n) {
  size_t zeros = 0;
  for (size_t i = 0; i < n; ++i) zeros += bytes[i] == 0;
  return zeros;
}

}  // namespace

size_t FilterRow(int filter, const BYTE* row, const BYTE* up, size_t n, int bpp, BYTE* out) {
  out[0] = static_cast<BYTE>(filter);
  ++out;
  if (filter == kFilterNone) {
    std::memcpy(out, row, n);
    return Zeros(out, n);
  }
  const size_t d = static_cast<size_t>(bpp);
  size_t i = 0;
  for (; i < n && i < d; ++i) out[i] = static_cast<BYTE>(row[i] - Predict<int>(filter, 0, up[i], 0));
  for (; i + 8 <= n; i += 8)
    Store(out + i,
          Load(row + i) - Predict(filter, Load(row + i - d), Load(up + i), Load(up + i - d)));
  for (; i < n; ++i)
    out[i] = static_cast<BYTE>(row[i] - Predict<int>(filter, row[i - d], up[i], up[i - d]));
  return Zeros(out, n);
}

size_t FilterBest(const BYTE* row, const BYTE* up, size_t n, int bpp, BYTE* out) {
  const size_t d = static_cast<size_t>(bpp);
  uint64_t sums[kFilterCount] = {};
  size_t i = 0;
  for (; i < n && i < d; ++i) {
    for (int f = 0; f < kFilterCount; ++f) sums[f] += Magnitude(row[i] - Predict<int>(f, 0, up[i], 0));
  }
  // Lanes gather at most 255 a byte: 128 steps keep them within 16 bits.
  while (i + 8 <= n) {
    Lanes lanes[kFilterCount] = {};
    for (int steps = 0; steps < 128 && i + 8 <= n; ++steps, i += 8) {
      const Lanes x = Load(row + i), a = Load(row + i - d), b = Load(up + i), c = Load(up + i - d);
      for (int f = 0; f < kFilterCount; ++f) lanes[f] += Magnitude(x - Predict(f, a, b, c));
    }
    for (int f = 0; f < kFilterCount; ++f)
      for (int k = 0; k < 8; ++k) sums[f] += static_cast<uint16_t>(lanes[f][k]);
  }
  for (; i < n; ++i) {
    for (int f = 0; f < kFilterCount; ++f)
      sums[f] += Magnitude(row[i] - Predict<int>(f, row[i - d], up[i], up[i - d]));
  }
  int best = kFilterNone;
  for (int f = 1; f < kFilterCount; ++f)
    if (sums[f] < sums[best]) best = f;
  return FilterRow(best, row, up, n, bpp, out);
}

}  // namespace kd
