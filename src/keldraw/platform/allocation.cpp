#include "keldraw/platform/allocation_p.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "keldraw/platform/fault_injection_p.h"

namespace {
// Atomic: host threads drawing separate contexts allocate at the same time.
std::atomic<int64_t> g_attempts{0};
std::atomic<int64_t> g_failAt{0};  // attempt number that fails, 0 = none
std::atomic<int64_t> g_live{0};
}  // namespace

namespace kd {

void* AllocateBytes(size_t bytes, bool zeroed) {
  int64_t attempt = g_attempts.fetch_add(1, std::memory_order_relaxed) + 1;
  if (g_failAt.load(std::memory_order_relaxed) == attempt &&
      g_failAt.compare_exchange_strong(attempt, 0, std::memory_order_relaxed))
    return nullptr;
  if (bytes == 0) return nullptr;
  constexpr size_t kAlign = 16;
  const size_t rounded = (bytes + kAlign - 1) & ~(kAlign - 1);
  if (rounded < bytes) return nullptr;
  void* block = std::aligned_alloc(kAlign, rounded);
  if (block == nullptr) return nullptr;
  if (zeroed) std::memset(block, 0, rounded);
  g_live.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void FreeBytes(void* block) {
  if (block == nullptr) return;
  g_live.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

}  // namespace kd

namespace kd::test {

void FailAllocationAt(int64_t n) {
  g_failAt.store(n > 0 ? g_attempts.load(std::memory_order_relaxed) + n : 0,
                 std::memory_order_relaxed);
}
int64_t AllocationCount() { return g_attempts.load(std::memory_order_relaxed); }
int64_t LiveAllocations() { return g_live.load(std::memory_order_relaxed); }

}  // namespace kd::test
