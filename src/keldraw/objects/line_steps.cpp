#include "keldraw/objects/line_steps_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kd {

namespace {

constexpr uint64_t kMantissaTop = uint64_t{1} << 53;  // 2^53: units of the last place a range holds

// The binary exponent of a positive, normal double: v lies in [2^e, 2^(e+1)).
int Exponent(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return static_cast<int>((bits >> 52) & 0x7FF) - 1023;
}

// 2^e for an exponent of a normal double.
double PowerOfTwo(int e) {
  const uint64_t bits = static_cast<uint64_t>(e + 1023) << 52;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// True when t and the next value lie in one range whose unit u = 2^(e-52) is a normal double.
// Below 2^-970 the unit is not (and below 2^-1022 the values lack the full 53 bits): such
// values are only stepped.
bool Settled(double t, double next) { return t >= 0x1p-970 && Exponent(t) == Exponent(next); }

// The units u that an addition of d adds inside a range once it has settled: d / u rounded
// to nearest, a tie to the even amount.
uint64_t Increment(double d, double unit) {
  const double r = d / unit;  // exact: a division by a power of two
  const double whole = std::floor(r);
  uint64_t increment = static_cast<uint64_t>(whole);
  const double fraction = r - whole;
  if (fraction > 0.5 || (fraction == 0.5 && (increment & 1) != 0)) ++increment;
  return increment;
}

}  // namespace

// Inside the range [2^e, 2^(e+1)) doubles are the multiples of u = 2^(e-52). With t = m u
// there, t + d rounds to (m + r) u with r = d / u rounded to nearest; when r is exactly a half
// the tie goes to the even multiple, so once one addition inside the range has made m even,
// every later one adds the same even amount. Additions are therefore taken one at a time
// until two values share a range, then as many as keep the result below 2^(e+1) at once.
double AdvanceSteps(double t, double d, uint64_t steps) {
  while (steps > 0) {
    const double next = t + d;
    --steps;
    const bool settled = Settled(t, next);
    t = next;
    if (steps == 0 || !settled) continue;
    const double unit = PowerOfTwo(Exponent(t) - 52);
    const uint64_t increment = Increment(d, unit);
    if (increment == 0) return t;  // the additions no longer move t
    const uint64_t m = static_cast<uint64_t>(t / unit);
    const uint64_t jump = std::min((kMantissaTop - 1 - m) / increment, steps);
    t = static_cast<double>(m + jump * increment) * unit;
    steps -= jump;
  }
  return t;
}

void StepDistances(double t, double d, size_t n, double* out) {
  size_t i = 0;
  while (i < n) {
    out[i++] = t;
    if (i == n) return;
    const double next = t + d;
    const bool settled = Settled(t, next);
    t = next;  // the value at i
    if (!settled) continue;
    const double unit = PowerOfTwo(Exponent(t) - 52);
    const uint64_t increment = Increment(d, unit);
    const uint64_t m = static_cast<uint64_t>(t / unit);
    // Values t + k u increment for k up to `room` stay in the range; each is exact.
    const uint64_t room = increment == 0 ? n : (kMantissaTop - 1 - m) / increment;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(room + 1, n - i));
    const double step = static_cast<double>(increment) * unit;
    for (size_t k = 0; k < count; ++k) out[i + k] = t + static_cast<double>(k) * step;
    i += count;
    t = out[i - 1] + d;
  }
}

uint64_t CountSteps(double t, double d, double limit) {
  if (!(t <= limit)) return 0;
  // The count lies near the quotient: the additions' rounding moves t by far less than a
  // step until counts reach many millions. A window around it, widened until it holds the
  // count, then the first count past the limit within it.
  const auto past = [&](uint64_t k) { return AdvanceSteps(t, d, k) > limit; };
  const double estimate = std::min((limit - t) / d, 0x1p62);
  const uint64_t guess = static_cast<uint64_t>(std::max(0.0, estimate)) + 1;
  for (uint64_t margin = 2;; margin *= 16) {
    const uint64_t lo = guess > margin ? guess - margin : 0;
    const uint64_t hi = guess + margin;
    if ((lo == 0 || !past(lo)) && (past(hi) || hi >= (uint64_t{1} << 62)))
      return FirstStep(lo, hi, past);
  }
}

int32_t PhaseAfter(int32_t phase, int32_t increment, uint64_t steps, int32_t period) {
  const uint64_t p = static_cast<uint64_t>(period);
  const uint64_t total = static_cast<uint64_t>(phase) + (steps % p) * static_cast<uint64_t>(increment);
  return static_cast<int32_t>(total % p);
}

}  // namespace kd
