/*
 * The tests exercise the movable memory blocks behind HGLOBAL handles: locking, zeroing, finding a
 * handle from an address, and refusal. A block is reached by locking its handle, and the lock
 * count shows in GlobalFlags. LiveAllocations is compared before and after to show that freed or
 * refused blocks leave nothing allocated.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/platform/global_memory_p.h"

namespace {

TEST(GlobalMemory, LockCountAndFlagsFollowLockAndUnlock) {
  const int64_t live = kd::test::LiveAllocations();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 100u);
  EXPECT_EQ(GlobalFlags(block), 0u);
  void* first = GlobalLock(block);
  void* second = GlobalLock(block);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);  // the block does not move while it is locked
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
  EXPECT_EQ(GlobalFlags(block), 2u);  // high byte 0: the kind of every block made here
  // The result tells whether the block is still locked: the first unlock takes the count from 2 to
  // 1 and gives true, the second reaches 0 and gives false.
  EXPECT_TRUE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block));  // unlocking an unlocked block changes nothing
  EXPECT_EQ(GlobalFlags(block), 0u);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(GlobalMemory, ZeroInitClearsRecycledMemory) {
  // Dirty a block and free it, so that the next one of the same size likely reuses it.
  HGLOBAL dirty = GlobalAlloc(GMEM_MOVEABLE, 4096);
  ASSERT_NE(dirty, nullptr);
  std::memset(GlobalLock(dirty), 0xAB, 4096);
  // The block is freed while still locked, so an outstanding lock does not prevent freeing.
  GlobalFree(dirty);
  HGLOBAL clean = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096);
  ASSERT_NE(clean, nullptr);
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(clean));
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(bytes[i], 0) << i;
  GlobalFree(clean);
}

TEST(GlobalMemory, HandleIsFoundOnlyFromTheBlocksOwnAddress) {
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 64);
  HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 64);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  auto* pa = static_cast<BYTE*>(GlobalLock(a));
  auto* pb = static_cast<BYTE*>(GlobalLock(b));
  EXPECT_EQ(GlobalHandle(pa), a);
  EXPECT_EQ(GlobalHandle(pb), b);
  int onStack = 0;
  EXPECT_EQ(GlobalHandle(pa + 1), nullptr);
  EXPECT_EQ(GlobalHandle(&onStack), nullptr);
  EXPECT_EQ(GlobalHandle(nullptr), nullptr);
  GlobalFree(a);
  EXPECT_EQ(GlobalHandle(pa), nullptr);  // a freed block is forgotten
  EXPECT_EQ(GlobalHandle(pb), b);
  GlobalFree(b);
}

TEST(GlobalMemory, RefusedSizesGiveNullAndLeakNothing) {
  const int64_t live = kd::test::LiveAllocations();
  // The two huge sizes would wrap around if more than 8 bytes were added to them, so they must be
  // refused and not turned into a tiny block.
  for (size_t bytes : {size_t{0}, SIZE_MAX, SIZE_MAX - 8}) {
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, bytes), nullptr) << bytes;
  }
  // The request itself is valid here. Only the injected failure makes it return null.
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16), nullptr);
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(GlobalMemory, NullHandleIsHarmless) {
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_FALSE(GlobalUnlock(nullptr));
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  EXPECT_EQ(GlobalFlags(nullptr), GMEM_INVALID_HANDLE);
}

}  // namespace
