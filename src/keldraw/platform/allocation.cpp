/*
 * Hands out aligned blocks while counting attempts and live blocks, so that a test can fail a
 * chosen attempt and check for leaks.
 */
#include "keldraw/platform/allocation_p.h"

#include <cstdlib>
#include <cstring>

#include "keldraw/platform/fault_injection_p.h"

namespace {
int64_t g_attempts = 0;
int64_t g_failAt = 0;  // attempt number that fails, 0 = none
int64_t g_live = 0;
}  // namespace

namespace kd {

void* AllocateBytes(size_t bytes, bool zeroed) {
  ++g_attempts;
  if (g_failAt != 0 && g_attempts == g_failAt) {
    // Cleared at once, so one request fails and later ones proceed.
    g_failAt = 0;
    return nullptr;
  }
  if (bytes == 0) return nullptr;
  constexpr size_t kAlign = 16;
  // 20 bytes become 32; a size near the maximum wraps to a small one, caught below.
  const size_t rounded = (bytes + kAlign - 1) & ~(kAlign - 1);
  if (rounded < bytes) return nullptr;
  void* block = std::aligned_alloc(kAlign, rounded);
  if (block == nullptr) return nullptr;
  if (zeroed) std::memset(block, 0, rounded);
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
