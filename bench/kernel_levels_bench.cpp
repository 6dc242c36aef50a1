// Short rows through the line kernels at each level (0 portable, 1 SSE2, 2 AVX2): every length
// from 1 to `longest` pixels once an iteration: up to 11 the rows a pen stamp mixes, up to 31
// the tails of longer rows too. Coverage of every value, a quarter of it 0 and a quarter 255.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "keldraw/kernels/kernel_table_p.h"

namespace {

using kd::KernelTable;

constexpr size_t kLongest = 31;

struct Lines {
  std::vector<BYTE> dst, colour, target, cov;
  Lines() : dst(4 * kLongest), colour(4 * kLongest), target(4 * kLongest), cov(kLongest) {
    std::mt19937 rng(31);
    for (std::vector<BYTE>* v : {&dst, &colour, &target}) {
      for (BYTE& b : *v) b = BYTE(rng());
    }
    for (BYTE& m : cov) {
      const uint32_t r = rng();
      m = r % 4 == 0 ? 0 : r % 4 == 1 ? 255 : BYTE(r >> 8);
    }
  }
};

// range(0): the level; range(1): 0 the mix of 24-bit pixels, 1 of 32-bit, 2 of grey,
// 3 the masked merge of 24-bit pixels, 4 of 32-bit pixels; range(2): the longest row.
void ShortRows(benchmark::State& state) {
  const auto level = static_cast<kd::KernelLevel>(state.range(0));
  if (!kd::test::ForceKernelLevel(level)) {
    state.SkipWithError("level not available");
    return;
  }
  const KernelTable& k = kd::Kernels();
  Lines l;
  const int64_t kind = state.range(1);
  const size_t longest = static_cast<size_t>(state.range(2));
  for (auto _ : state) {
    for (size_t n = 1; n <= longest; ++n) {
      switch (kind) {
        case 0: k.mixLine24(l.dst.data(), l.colour.data(), l.target.data(), l.cov.data(), n); break;
        case 1: k.mixLine32(l.dst.data(), l.colour.data(), l.target.data(), l.cov.data(), n); break;
        case 2: k.mixLine8(l.dst.data(), l.colour.data(), l.target.data(), l.cov.data(), n); break;
        case 3: k.mergeEight24(l.dst.data(), l.colour.data(), l.cov.data(), n); break;
        default: k.mergeLine32(l.dst.data(), l.colour.data(), l.cov.data(), n); break;
      }
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(longest));
  kd::test::ResetKernelLevel();
}
BENCHMARK(ShortRows)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4}, {11, kLongest}})
    ->ArgNames({"level", "kind", "longest"});

}  // namespace
