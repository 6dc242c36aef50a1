// Skipping counted rows: after every skip the position, the values reported and the stop
// are bit for bit those of advancing row by row.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "keldraw/support/row_progress_p.h"

namespace {

std::vector<int32_t> g_values;
int64_t g_stopFrom = INT64_MAX;

int32_t Record(int32_t, int32_t, int32_t current) {
  g_values.push_back(current);
  return current >= g_stopFrom;
}

// Both kinds of progress with their position in view.
template <typename Base>
struct Probe : Base {
  using Base::Base;
  uint32_t PositionBits() const {
    uint32_t bits = 0;
    std::memcpy(&bits, &this->m_position, sizeof bits);
    return bits;
  }
};

struct Run {
  std::vector<int32_t> values;
  std::vector<uint32_t> positions;  // after each block
  bool stopped = false;
};

// Starts over `rows` rows and takes the blocks in turn, row by row or skipped.
Run Take(bool skip, int64_t rows, int32_t lo, int32_t hi, const std::vector<int64_t>& blocks) {
  g_values.clear();
  Run run;
  Probe<kd::RowProgress> p(Record, lo, hi);
  p.Start(rows);
  for (int64_t block : blocks) {
    if (skip) {
      run.stopped = p.Skip(block);
    } else {
      for (int64_t i = 0; i < block && !run.stopped; ++i) run.stopped = p.Advance();
    }
    run.positions.push_back(p.PositionBits());
    if (run.stopped) break;
  }
  if (!run.stopped) p.Finish();
  run.values = g_values;
  return run;
}

struct Case {
  int64_t rows;
  int32_t lo, hi;
  std::vector<int64_t> blocks;
  int64_t stopFrom;
};

void Check(const Case& c) {
  g_stopFrom = c.stopFrom;
  const Run expected = Take(false, c.rows, c.lo, c.hi, c.blocks);
  const Run skipped = Take(true, c.rows, c.lo, c.hi, c.blocks);
  g_stopFrom = INT64_MAX;
  const std::string where = std::to_string(c.rows) + " rows over " + std::to_string(c.lo) +
                            ".." + std::to_string(c.hi);
  EXPECT_EQ(skipped.positions, expected.positions) << where;
  EXPECT_EQ(skipped.values, expected.values) << where;
  EXPECT_EQ(skipped.stopped, expected.stopped) << where;
}

TEST(RowProgress, SkipsAsRowByRow) {
  const Case cases[] = {
      {200000, 0, 100, {199990, 10}, INT64_MAX},
      {1 << 20, 16, 18, {1 << 20}, INT64_MAX},            // a tie that rounds to the even 16
      {1 << 21, 8, 12, {1000, (1 << 21) - 1000}, INT64_MAX},  // ties of one and a half ulps
      {1 << 22, 6, 13, {1 << 22}, INT64_MAX},  // the same ties reached at an odd position
      {1000000, 16777216, 16778216, {1000000}, INT64_MAX},   // the step lost at 2^24
      {300001, -1000000, 1000000, {150000, 1, 150000}, INT64_MAX},  // through zero
      {1000003, -3, 5, {999999, 4}, INT64_MAX},
      {123457, INT32_MIN, INT32_MAX, {100000, 23457}, INT64_MAX},
      {200000, 100, 0, {200000}, INT64_MAX},              // falling: no call
      {300000, 0, 100, {10, 299990}, 50},                 // stopped within a skip
      {100000, 0, INT32_MAX, {100000}, 1 << 30},          // a call every row, then a stop
      {7, 0, 100, {3, 4}, INT64_MAX},
      // Short runs where a sum meets a tie at an odd position or enters a coarser binade.
      {83, -3, 2, {83}, INT64_MAX},
      {753, 0, 7, {219, 534}, INT64_MAX},
      {4, -43869469, -43869460, {4}, INT64_MAX},
      {14, -12079577, -12079569, {14}, INT64_MAX},
      {91, 0, 2, {91}, INT64_MAX},
      {53, 0, 12, {4, 3, 46}, INT64_MAX},
      {91, 0, 0, {91}, INT64_MAX},
  };
  for (const Case& c : cases) Check(c);
}

TEST(RowProgress, SkipsAsRowByRowForRandomRanges) {
  std::mt19937 rng(20261222);
  for (int i = 0; i < 60; ++i) {
    const int magnitude = static_cast<int>(rng() % 31);
    const int32_t lo = static_cast<int32_t>(rng() % (1u << magnitude)) - (1 << magnitude) / 2;
    const int64_t span = static_cast<int64_t>(rng() % (1u << (rng() % 31)));
    const int32_t hi = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, lo + span));
    const int64_t rows = 1 + rng() % 200000;
    std::vector<int64_t> blocks;
    for (int64_t left = rows; left > 0;) {
      const int64_t block = std::min<int64_t>(left, 1 + rng() % 70000);
      blocks.push_back(block);
      left -= block;
    }
    Check({rows, lo, hi, blocks, INT64_MAX});
  }
}

TEST(RowProgress, ManySmallSkipsAcrossBinades) {
  // Skips that end anywhere, also just before the position enters a coarser binade.
  std::mt19937 rng(7);
  const Case ranges[] = {{5000, 0, 100, {}, INT64_MAX},
                         {20000, -7, 3000, {}, INT64_MAX},
                         {3 << 12, 0, 1 << 20, {}, INT64_MAX},
                         {50000, -(1 << 29), 1 << 29, {}, INT64_MAX}};
  for (Case c : ranges) {
    for (int64_t left = c.rows; left > 0;) {
      const int64_t block = std::min<int64_t>(left, 1 + rng() % 9);
      c.blocks.push_back(block);
      left -= block;
    }
    Check(c);
  }
}

}  // namespace
