// The runs of marked chunks of a row of area cells (cell_coverage_p.h): one bit a chunk of
// kChunkCells cells, set where an edge touched the chunk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kd {

constexpr int32_t kChunkShift = 4;  // 16 cells a chunk
constexpr int32_t kChunkCells = 1 << kChunkShift;

// Calls run(k0, k1) for each run of marked chunks k0 .. k1 - 1 of a row, left to right, and
// with kClear clears the row's bits. A word at a time: the runs within it found by the lowest
// bit set and the lowest clear above it.
template <bool kClear, class Bits, class Run>
[[gnu::always_inline]] inline void WalkRuns(Bits* bits, size_t words, Run&& run) {
  bool open = false;  // a run goes on from the words before
  size_t start = 0;
  for (size_t w = 0; w < words; ++w) {
    uint64_t v = bits[w];
    if (v == 0 && !open) continue;
    if constexpr (kClear) bits[w] = 0;
    const size_t base = w * 64;
    for (;;) {
      if (!open) {
        if (v == 0) break;
        start = base + size_t(__builtin_ctzll(v));
        open = true;
      }
      const uint64_t clear = ~v & (~uint64_t{0} << ((start > base ? start - base : 0) & 63));
      if (clear == 0) break;  // the run goes on into the next word
      const size_t end = size_t(__builtin_ctzll(clear));
      run(start, base + end);
      open = false;
      v &= ~uint64_t{0} << end;  // end < 64: clear has a bit set
    }
  }
  if (open) run(start, words * 64);
}

template <class Run>
[[gnu::always_inline]] inline void TakeRuns(uint64_t* bits, size_t words, Run&& run) {
  WalkRuns<true>(bits, words, run);
}
template <class Run>
[[gnu::always_inline]] inline void VisitRuns(const uint64_t* bits, size_t words, Run&& run) {
  WalkRuns<false>(bits, words, run);
}

// Adds the first cell after the run of marked chunks ending at chunk k1 (not marked) to the
// running sum, and zeroes it: the one cell outside the marked chunks an edge may touch.
inline int32_t FoldCellAfter(int32_t* cells, size_t count, size_t k1, int32_t sum) {
  const size_t c = k1 << kChunkShift;
  if (c >= count) return sum;
  sum = int32_t(uint32_t(sum) + uint32_t(cells[c]));
  cells[c] = 0;
  return sum;
}

}  // namespace kd
