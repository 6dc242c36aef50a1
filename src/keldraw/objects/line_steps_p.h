// Closed forms of a line's stepping: where the distance stands after many additions of the
// spacing, and the dash phase after many steps, both exactly as stepping one at a time gives
// them. They let a line skip the stamps that cannot reach a non-repeating image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kd {

// The value of t after `steps` times `t = t + d` in double precision, for t >= 0 and d > 0.
// Within one power-of-two range every addition rounds by the same amount once the first one
// there has set the last bit, so the additions go a range at a time: a few dozen operations
// for any count.
double AdvanceSteps(double t, double d, uint64_t steps);

// The values of t after 0, 1, ..., n - 1 times `t = t + d` (as AdvanceSteps) into out: the
// additions a range at a time, each range's values as t + k (its exact increment), which
// needs no chain of additions.
void StepDistances(double t, double d, size_t n, double* out);

// The number of additions of d to t, counted while t <= limit, that the loop
// `while (t <= limit) t += d` makes; 0 when t > limit already.
uint64_t CountSteps(double t, double d, double limit);

// The dash phase after `steps` steps of `increment` from `phase`, modulo the pattern length.
int32_t PhaseAfter(int32_t phase, int32_t increment, uint64_t steps, int32_t period);

// The first k in [lo, hi) for which the monotone predicate (false, then true) holds; hi when
// it holds nowhere there.
template <typename Predicate>
uint64_t FirstStep(uint64_t lo, uint64_t hi, Predicate holds) {
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (holds(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

}  // namespace kd
