// The mazes the flood-fill benchmarks and tests fill: a recursive backtracker on a grid of
// cells c pixels wide on a pitch of 2c, starting at cell 0, neighbours tried as +x, -x, +y,
// -y, each choice drawn from `random` (any generator with Below(n) giving 0 .. n - 1).
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// One byte a pixel of a side x side square, 1 where the maze is open: cells x cells cells,
// the first one's top left pixel at (border, border).
template <typename Random>
std::vector<uint8_t> CarveMaze(int32_t side, int32_t cells, int32_t c, int32_t border,
                               Random& random) {
  std::vector<uint8_t> open(size_t(side) * size_t(side), 0);
  const auto carve = [&](int32_t px, int32_t py) {
    for (int32_t y = border + py; y < border + py + c; ++y)
      std::memset(&open[size_t(y) * size_t(side) + size_t(border + px)], 1, size_t(c));
  };
  std::vector<uint8_t> seen(size_t(cells) * size_t(cells), 0);
  std::vector<std::pair<int32_t, int32_t>> path{{0, 0}};
  seen[0] = 1;
  carve(0, 0);
  const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  while (!path.empty()) {
    const auto [cx, cy] = path.back();
    std::pair<int32_t, int32_t> next[4];
    int32_t count = 0;
    for (const auto& s : steps) {
      const int32_t nx = cx + s[0], ny = cy + s[1];
      if (nx >= 0 && ny >= 0 && nx < cells && ny < cells &&
          !seen[size_t(ny) * size_t(cells) + size_t(nx)])
        next[count++] = {nx, ny};
    }
    if (count == 0) {
      path.pop_back();
      continue;
    }
    const auto [nx, ny] = next[random.Below(count)];
    seen[size_t(ny) * size_t(cells) + size_t(nx)] = 1;
    carve(c * (cx + nx), c * (cy + ny));  // the wall between the two cells
    carve(2 * c * nx, 2 * c * ny);
    path.push_back({nx, ny});
  }
  return open;
}

// A standard engine's numbers as CarveMaze draws them: engine() % n.
template <typename Engine>
struct ModuloRandom {
  Engine& engine;
  uint32_t Below(int32_t n) { return engine() % uint32_t(n); }
};

// The benchmarks' maze: as many cells as fit the square, no border.
template <typename Random>
std::vector<uint8_t> CarveMaze(int32_t side, int32_t c, Random& random) {
  return CarveMaze(side, side / (2 * c), c, 0, random);
}
