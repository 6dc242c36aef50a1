// The kernels of pen lines painted as rows: the portable stamp points, envelopes, mixing steps
// and coverage by count against their rules, and every SIMD level against the portable one
// over lengths around the vector widths, on buffers of exactly what the contract lets a kernel
// read, with sentinels behind what it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/pixel_math_p.h"
#include "keldraw/kernels/stamp_rows_p.h"
#include "kernels/level_test_support.h"

namespace {

using kdtest::BiasedBytes;
using kdtest::kMaxLength;
using kdtest::kSentinel;
using kdtest::kSentinels;
using kdtest::kSimdLevels;
using kdtest::LevelGuard;

constexpr int32_t kEmpty = 1 << 29;  // what the line painter puts where no stamp stands

// Values as the painter has them: columns near the image, and the marks of rows without
// stamps either way.
std::vector<int32_t> Columns(std::mt19937& rng, size_t n) {
  std::vector<int32_t> v(n);
  for (int32_t& x : v) {
    const uint32_t pick = rng() % 10;
    x = pick == 0 ? kEmpty : pick == 1 ? -kEmpty : int32_t(rng() % 5000) - 100;
  }
  return v;
}

struct Envelopes {
  std::vector<int32_t> low, high;
};

Envelopes RunEnvelopes(const std::vector<int32_t>& a, const std::vector<int32_t>& b, size_t n) {
  Envelopes e{std::vector<int32_t>(n + kSentinels, 0x5A5A5A5A),
              std::vector<int32_t>(n + kSentinels, 0x5A5A5A5A)};
  kd::Kernels().envelopeLow(a.data(), b.data(), b.size(), e.low.data(), n);
  kd::Kernels().envelopeHigh(a.data(), b.data(), b.size(), e.high.data(), n);
  return e;
}

TEST(StampRowKernels, EnvelopesAreTheirRuleAtEveryLevel) {
  LevelGuard guard;
  std::mt19937 rng(17);
  for (const size_t taps : {size_t{1}, size_t{2}, size_t{7}, size_t{9}, size_t{31}, size_t{40}}) {
    for (size_t n = 0; n <= kMaxLength; ++n) {
      // Exactly the values a kernel may read.
      const std::vector<int32_t> a = Columns(rng, n + taps - 1);
      std::vector<int32_t> b(taps);
      for (int32_t& v : b) v = rng() % 3 == 0 ? kEmpty : int32_t(rng() % 40);
      kd::test::ResetKernelLevel();
      const Envelopes want = RunEnvelopes(a, b, n);
      for (size_t j = 0; j < n; ++j) {
        int32_t low = a[j] + b[0], high = low;
        for (size_t i = 1; i < taps; ++i) {
          low = std::min(low, a[j + i] + b[i]);
          high = std::max(high, a[j + i] + b[i]);
        }
        ASSERT_EQ(want.low[j], low) << taps << " taps, " << n << " rows, at " << j;
        ASSERT_EQ(want.high[j], high) << taps << " taps, " << n << " rows, at " << j;
      }
      for (size_t j = n; j < n + kSentinels; ++j) ASSERT_EQ(want.low[j], 0x5A5A5A5A);
      for (const kd::KernelLevel level : kSimdLevels) {
        if (!kd::test::ForceKernelLevel(level)) continue;
        const Envelopes got = RunEnvelopes(a, b, n);
        ASSERT_EQ(got.low, want.low) << "level " << int(level) << ", " << taps << " taps, " << n;
        ASSERT_EQ(got.high, want.high) << "level " << int(level) << ", " << taps << " taps, " << n;
      }
    }
  }
}

std::vector<POINT> RunStampPoints(const kd::StampLine& line, const std::vector<double>& t) {
  std::vector<POINT> out(t.size() + kSentinels, POINT{0x5A5A5A5A, -0x5A5A5A5A});
  kd::Kernels().stampPoints(line, t.data(), t.size(), out.data());
  return out;
}

bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// Lines of every direction, from points near the origin and near both ends of the 32-bit
// range (where a point a hair beyond it is held at the extreme), at distances that land on
// halves exactly and at random ones.
TEST(StampRowKernels, StampPointsAreTheRoundedPlacesAtEveryLevel) {
  LevelGuard guard;
  std::mt19937 rng(29);
  const double kEnds[] = {0.0, 3.0, -7.0, 2147483000.0, -2147483000.0};
  for (size_t n = 0; n <= kMaxLength; ++n) {
    const double cx = kEnds[rng() % 5], cy = kEnds[rng() % 5];
    const double dx = double(int32_t(rng() % 20001) - 10000) * (rng() % 4 == 0 ? 1e6 : 1.0);
    const double dy = double(int32_t(rng() % 20001) - 10000);
    const double len = std::max(std::hypot(dx, dy), 1.0);
    const kd::StampLine line{dx, dy, len, cx, cy};
    const double spacing = rng() % 2 == 0 ? 0.5 : 0.1 + (rng() % 1000) / 100.0;
    std::vector<double> t(n);  // exactly the distances a kernel may read
    for (size_t i = 0; i < n; ++i) t[i] = spacing * double(i);
    kd::test::ResetKernelLevel();
    const std::vector<POINT> want = RunStampPoints(line, t);
    for (size_t i = 0; i < n; ++i) {
      const POINT rule{kd::RoundStampCoordinate(dx * t[i] / len + cx),
                       kd::RoundStampCoordinate(dy * t[i] / len + cy)};
      ASSERT_TRUE(want[i] == rule) << n << " points, at " << i;
    }
    for (size_t i = n; i < want.size(); ++i) ASSERT_TRUE((want[i] == POINT{0x5A5A5A5A, -0x5A5A5A5A}));
    for (const kd::KernelLevel level : kSimdLevels) {
      if (!kd::test::ForceKernelLevel(level)) continue;
      const std::vector<POINT> got = RunStampPoints(line, t);
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(got[i] == want[i]) << "level " << int(level) << ", " << n << " points, at " << i;
    }
  }
}

TEST(StampRowKernels, StampCoordinatesRoundHalvesAwayFromZeroAndHoldTheRange) {
  const struct {
    double v;
    LONG want;
  } cases[] = {{0.5, 1},   {-0.5, -1}, {1.49, 1},          {-1.49, -1},         {2.5, 3},
               {-0.0, 0},  {4e9, 2147483647}, {-4e9, -2147483647 - 1}, {2147483647.4, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(kd::RoundStampCoordinate(c.v), c.want) << c.v;
}

std::vector<BYTE> RunCoverageByCount(const std::vector<uint16_t>& counts, uint16_t times, BYTE value) {
  std::vector<BYTE> out(counts.size() + kSentinels, kSentinel);
  kd::Kernels().coverageByCount(out.data(), counts.data(), times, value, counts.size());
  return out;
}

// Counts around the times asked, 0 and the largest count among them, on buffers of exactly the
// counts a kernel may read.
TEST(StampRowKernels, CoverageByCountIsItsRuleAtEveryLevel) {
  LevelGuard guard;
  std::mt19937 rng(31);
  for (size_t n = 0; n <= kMaxLength; ++n) {
    for (const uint16_t times : {uint16_t{1}, uint16_t{2}, uint16_t{7}, uint16_t{65535}}) {
      std::vector<uint16_t> counts(n);
      for (uint16_t& c : counts) {
        const uint32_t pick = rng() % 4;
        c = pick == 0 ? 0 : pick == 1 ? 65535 : uint16_t(times - 1 + rng() % 3);
      }
      const BYTE value = BYTE(rng());
      kd::test::ResetKernelLevel();
      const std::vector<BYTE> want = RunCoverageByCount(counts, times, value);
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(want[i], counts[i] >= times ? value : 255) << n << " at " << i;
      for (size_t i = n; i < want.size(); ++i) ASSERT_EQ(want[i], kSentinel);
      for (const kd::KernelLevel level : kSimdLevels) {
        if (!kd::test::ForceKernelLevel(level)) continue;
        ASSERT_EQ(RunCoverageByCount(counts, times, value), want)
            << "level " << int(level) << ", " << n << " columns, times " << times;
      }
    }
  }
}

size_t RoundUp16(size_t n) { return (n + 15) / 16 * 16; }

struct Steps {
  std::vector<BYTE> colour, cov;
  std::vector<uint32_t> times;
  size_t stride;
};

std::vector<BYTE> Mix(const std::vector<BYTE>& start, const Steps& s) {
  std::vector<BYTE> bytes(start);
  bytes.resize(start.size() + kSentinels, kSentinel);
  kd::Kernels().mixSteps8(bytes.data(), s.colour.data(), s.cov.data(), s.stride, s.times.data(),
                          s.times.size(), start.size());
  return bytes;
}

TEST(StampRowKernels, MixStepsAreTheMixesInTurnAtEveryLevel) {
  LevelGuard guard;
  std::mt19937 rng(23);
  for (size_t n = 0; n <= kMaxLength; ++n) {
    for (size_t steps = 0; steps <= 5; ++steps) {
      Steps s;
      s.stride = RoundUp16(n) + 16 * (rng() % 2);
      s.colour = BiasedBytes(rng, n);
      s.cov = BiasedBytes(rng, s.stride * steps);  // exactly the lines a kernel may read
      for (size_t j = 0; j < steps; ++j) s.times.push_back(rng() % 4);
      const std::vector<BYTE> start = BiasedBytes(rng, n);
      kd::test::ResetKernelLevel();
      const std::vector<BYTE> want = Mix(start, s);
      std::vector<BYTE> rule(start);
      for (size_t j = 0; j < steps; ++j)
        for (uint32_t k = 0; k < s.times[j]; ++k)
          for (size_t i = 0; i < n; ++i)
            rule[i] = BYTE((s.colour[i] * (255 - s.cov[j * s.stride + i]) +
                            rule[i] * s.cov[j * s.stride + i] + 127) / 255);
      ASSERT_EQ(std::vector<BYTE>(want.begin(), want.begin() + long(n)), rule) << n << " " << steps;
      for (size_t i = n; i < want.size(); ++i) ASSERT_EQ(want[i], kSentinel);
      for (const kd::KernelLevel level : kSimdLevels) {
        if (!kd::test::ForceKernelLevel(level)) continue;
        ASSERT_EQ(Mix(start, s), want) << "level " << int(level) << ", " << n << " bytes, "
                                       << steps << " steps";
      }
    }
  }
}

}  // namespace
