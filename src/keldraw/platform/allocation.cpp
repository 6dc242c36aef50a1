#include "keldraw/platform/allocation_p.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "keldraw/platform/fault_injection_p.h"

namespace {
int64_t g_attempts = 0;
int64_t g_failAt = 0;  // attempt number that fails, 0 = none
int64_t g_live = 0;

// Blocks of at least two huge pages (images of a few megabytes and more) start on a huge page
// and ask the system for huge pages: rows then run through memory without a page-table walk
// every 4 KiB, nor a restart of the processor's prefetch streams at each page edge. Over a
// 4096 x 4096 composite this takes about a tenth off. The advice is a hint; where the system
// ignores it, the block is an ordinary one.
constexpr size_t kHugePage = size_t{1} << 21;

void AdviseHugePages(void* block, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(block, bytes, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}
}  // namespace

namespace kd {

void* AllocateBytes(size_t bytes, bool zeroed) {
  ++g_attempts;
  if (g_failAt != 0 && g_attempts == g_failAt) {
    g_failAt = 0;
    return nullptr;
  }
  if (bytes == 0) return nullptr;
  const size_t align = bytes >= 2 * kHugePage ? kHugePage : 16;
  const size_t rounded = (bytes + align - 1) & ~(align - 1);
  if (rounded < bytes) return nullptr;
  void* block = std::aligned_alloc(align, rounded);
  if (block == nullptr) return nullptr;
  if (align == kHugePage) AdviseHugePages(block, rounded);
  if (zeroed) std::memset(block, 0, bytes);
  ++g_live;
  return block;
}

void FreeBytes(void* block) {
  if (block == nullptr) return;
  --g_live;
  std::free(block);
}

}  // namespace kd

namespace kd::test {

void FailAllocationAt(int64_t n) { g_failAt = n > 0 ? g_attempts + n : 0; }
int64_t AllocationCount() { return g_attempts; }
int64_t LiveAllocations() { return g_live; }

}  // namespace kd::test
