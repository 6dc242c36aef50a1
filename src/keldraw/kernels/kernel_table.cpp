// The kernel table: portable kernels first, then whatever the processor allows on top.
#include "keldraw/kernels/kernel_table_p.h"

#include "keldraw/kernels/masked_merge_p.h"
#include "keldraw/kernels/processor_probe_p.h"

namespace kd {
namespace {

// The eight-pixel merges where the flag allows them.
void ChooseMerges(KernelTable* table) {
  // Only a flag of exactly 1 selects the packed paths; any other value takes the portable ones.
  // The mergeEight entries are read here, so they must be filled before this runs.
  const bool eight = g_bPackedIntegers == 1;
  table->mergeLine8 = eight ? table->mergeEight8 : portable::MergeLine8;
  table->mergeLine24 = eight ? table->mergeEight24 : portable::MergeLine24;
  table->mergeOverLine8 = eight ? table->mergeOverEight8 : portable::MergeOverLine8;
  table->mergeOverLine24 = eight ? table->mergeOverEight24 : portable::MergeOverLine24;
}

// Each filler overwrites the entries it provides, so the calls run from the lowest level up and an
// entry keeps the last kernel written. At kSse2, for example, greyLine32 is replaced while
// greyLine24 stays portable; at kAvx2 both are replaced.
KernelTable Build(KernelLevel level) {
  KernelTable table{};
  FillMixKernelsPortable(&table);
  FillCoverageKernelsPortable(&table);
  FillGreyKernelsPortable(&table);
  FillMergeKernelsPortable(&table);
  FillStreamKernelsPortable(&table);
  FillCompositeKernelsPortable(&table);
  FillGradientKernelsPortable(&table);
  FillUniformKernelsPortable(&table);
  FillMatchKernelsPortable(&table);
  FillCellKernelsPortable(&table);
  FillCellPixelKernelsPortable(&table);
  FillStampRowKernelsPortable(&table);
#if KD_KERNELS_SSE2
  // The AVX2 level passes through here too: the stream and match kernels have no AVX2 filler and
  // keep their SSE2 versions.
  if (level >= KernelLevel::kSse2) {
    FillMixKernelsSse2(&table);
    FillCoverageKernelsSse2(&table);
    FillGreyKernelsSse2(&table);
    FillMergeKernelsSse2(&table);
    FillStreamKernelsSse2(&table);
    FillMatchKernelsSse2(&table);
    FillCellKernelsSse2(&table);
    FillCellPixelKernelsSse2(&table);
    FillStampRowKernelsSse2(&table);
  }
#endif
#if KD_KERNELS_AVX2
  if (level >= KernelLevel::kAvx2) {
    FillMixKernelsAvx2(&table);
    FillCoverageKernelsAvx2(&table);
    FillGreyKernelsAvx2(&table);
    FillMergeKernelsAvx2(&table);
    FillCompositeKernelsAvx2(&table);
    FillGradientKernelsAvx2(&table);
    FillUniformKernelsAvx2(&table);
    FillCellKernelsAvx2(&table);
    FillCellPixelKernelsAvx2(&table);
    FillStampRowKernelsAvx2(&table);
  }
#endif
#if !KD_KERNELS_SSE2
  (void)level;
#endif
  // Comes last because it copies pointers: a filler run after it could change mergeEight8 and
  // leave mergeLine8 on the older kernel.
  ChooseMerges(&table);
  return table;
}

// Built on the first call and changed in place afterwards, so references handed out by Kernels()
// stay valid and see the new pointers.
KernelTable& Table() {
  static KernelTable table = Build(BestKernelLevel());
  return table;
}

}  // namespace

KernelLevel BestKernelLevel() {
#if KD_KERNELS_AVX2
  static const KernelLevel best = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return KernelLevel::kAvx2;
    return KernelLevel::kSse2;  // the x86-64 baseline
  }();
  return best;
#elif KD_KERNELS_SSE2
  return KernelLevel::kSse2;  // WebAssembly SIMD, which the module requires
#else
  return KernelLevel::kPortable;
#endif
}

const KernelTable& Kernels() { return Table(); }

void ChooseMergeLines() { ChooseMerges(&Table()); }

namespace test {

bool ForceKernelLevel(KernelLevel level) {
  // Relies on the enumerators rising with capability; a refused level leaves the table untouched.
  if (level > BestKernelLevel()) return false;
  Table() = Build(level);
  return true;
}

void ResetKernelLevel() { Table() = Build(BestKernelLevel()); }

}  // namespace test
}  // namespace kd
