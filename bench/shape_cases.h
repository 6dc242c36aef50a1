// The shaped-fill cases that keldraw is timed on beside other raster libraries: 4096 x 4096
// 24-bit images, spiky stars, mazes, and the random numbers that place and colour them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "keldraw/image/kel.h"
#include "maze_cells.h"

namespace shape_cases {

constexpr LONG kSide = 4096;

// xorshift64*, the generator every case draws from.
class Random {
 public:
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ULL;
  }
  int32_t Below(int32_t n) { return static_cast<int32_t>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// n vertices alternating between radius 2040 and 1020 about the centre, vertex i at angle
// 2 pi i / n - pi / 2.
inline std::vector<POINT> SpikyStar(int32_t n) {
  std::vector<POINT> points;
  for (int32_t i = 0; i < n; ++i) {
    const double r = i % 2 == 0 ? 2040.0 : 1020.0;
    const double a = 2.0 * M_PI * i / n - M_PI / 2.0;
    points.push_back(POINT{static_cast<LONG>(std::lround(2048.0 + r * std::cos(a))),
                           static_cast<LONG>(std::lround(2048.0 + r * std::sin(a)))});
  }
  return points;
}

// A recursive-backtracker maze on a grid of cells c pixels wide on a pitch of 2c, starting
// at cell 0, neighbours tried as +x, -x, +y, -y; corridors (100, 150, 200) and walls
// (20, 20, 20), each channel moved by -8 .. 8. A corridor of 0 gives the corridor colour
// alone, unmoved. `image` is a 24-bit image of kSide x kSide.
inline void DrawMaze(PKel& image, int32_t c) {
  Random random;
  const std::vector<uint8_t> open =
      c > 0 ? CarveMaze(kSide, c, random) : std::vector<uint8_t>(size_t(kSide) * kSide, 1);
  for (LONG y = 0; y < kSide; ++y) {
    BYTE* row = image.GetRowBits(y);
    for (LONG x = 0; x < kSide; ++x) {
      const bool corridor = open[size_t(y) * kSide + x] != 0;
      const int32_t rgb[3] = {corridor ? 100 : 20, corridor ? 150 : 20, corridor ? 200 : 20};
      for (int k = 0; k < 3; ++k) {
        row[3 * x + 2 - k] = static_cast<BYTE>(c == 0 ? rgb[k] : rgb[k] + random.Below(17) - 8);
      }
    }
  }
}

}  // namespace shape_cases
