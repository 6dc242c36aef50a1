// Dashes: the pieces of a flattened line that a dash pattern keeps, handed to the outline
// builder as open stretches with their caps.
//
// Lengths are measured along the flattened line, and a dash ends exactly where the pattern
// says, across corners (which keep their joins) and curves. A dash of no length is a dot
// (with round or square caps), a gap of no length joins its neighbours into one dash, and on a
// closed line the last dash runs on into the first when the pattern is on at both ends. Parts
// of the line outside the visible box are stepped over without walking their dashes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/vector/flatten_p.h"
#include "keldraw/vector/stroke_outline_p.h"

namespace kd::vec {

class DashPattern {
 public:
  // lengths: count finite, non-negative lengths of dashes and gaps in turn, of a positive
  // total; an odd count repeats once more to make the pattern even. offset: how far into the
  // pattern the line starts (any finite value; negative values count back).
  DashPattern(const double* lengths, size_t count, double offset);

  // True when no gap has a length (or there are no lengths): the pattern draws the line
  // whole, and nothing else of it may be asked.
  bool solid() const { return m_bSolid; }

  struct State {
    size_t index;  // entry of the pattern; even entries are dashes
    double left;   // of its length still to come
  };
  State start() const { return m_oStart; }
  double Length(size_t index) const { return m_pLengths[index % m_nCount]; }
  void Next(State* state) const;
  // Steps over a distance without stopping at the entries it passes; how many it passed (at
  // most the entries of the pattern and one more, after whole periods).
  size_t Advance(State* state, double distance) const;

 private:
  const double* m_pLengths;
  size_t m_nCount;
  size_t m_nEntries;  // even
  double m_dPeriod;
  bool m_bSolid;
  State m_oStart;
};

// The most dashes and gaps one stroke may pass through, walked or stepped over, so that a
// pattern far finer than the line is long, or one of very many entries, cannot make the walk
// run for long.
constexpr size_t kMaxDashEntries = size_t{1} << 22;

// Dashes the line into the builder. Parts of the line outside `visible` (the image grown by
// the farthest a cap or join reaches; null: none) are stepped over. False
// when the walk passed kMaxDashEntries entries of the pattern in all.
class Dasher {
 public:
  Dasher(const DashPattern& pattern, const CullBox* visible, OutlineBuilder& out)
      : m_oPattern(pattern), m_pVisible(visible), m_oOut(out) {}
  bool Add(const FlatLine& line);

 private:
  struct Walk;
  const DashPattern& m_oPattern;
  const CullBox* m_pVisible;
  OutlineBuilder& m_oOut;
  size_t m_nEntries = 0;
};

}  // namespace kd::vec
