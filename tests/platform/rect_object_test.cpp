/*
 * Checks rectangle arithmetic, the root of the runtime class chain, and the byte allocator with
 * its fault injection. The rectangle and class tests work on local values alone. The allocation
 * tests go through counters that outlive a single call, so they compare live counts as differences
 * and free each block they obtain.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "keldraw/platform/allocation_p.h"
#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/platform/object.h"
#include "keldraw/platform/rect.h"

namespace {

struct IntersectCase {
  RECT a, b, expected;
  BOOL nonEmpty;
};

TEST(Rect, IntersectTable) {
  const IntersectCase cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, TRUE},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, FALSE},   // touching edges share nothing
      {{0, 0, 10, 10}, {20, 20, 10, 10}, {0, 0, 0, 0}, FALSE},  // inverted operand
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {-3, -4, 5, 6}, {-3, -4, 5, 6}, TRUE},
  };
  for (const auto& c : cases) {
    // Starts non-zero, so the empty cases prove that IntersectRect writes zeros rather than
    // leaving the output alone.
    RECT out{1, 2, 3, 4};
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.nonEmpty);
    EXPECT_EQ(CRect(out), c.expected);
  }
}

TEST(Rect, NormalizeAndExtentsIn64Bits) {
  CRect r(10, 20, 0, 5);
  r.NormalizeRect();
  EXPECT_EQ(r, CRect(0, 5, 10, 20));
  CRect huge(INT32_MIN, 0, INT32_MAX, 1);
  // INT32_MAX - INT32_MIN is 4294967295, which a 32-bit signed width could not hold.
  EXPECT_EQ(huge.Width(), int64_t{UINT32_MAX});
  EXPECT_TRUE(IsRectEmpty(nullptr));
}

TEST(RuntimeClass, CObjectIsItsOwnRoot) {
  // Declares no class record of its own, so the inherited one must answer with CObject's name.
  struct Plain : CObject {};
  Plain p;
  EXPECT_STREQ(p.GetRuntimeClass()->m_lpszClassName, "CObject");
  EXPECT_EQ(p.GetRuntimeClass()->m_wSchema, 0xFFFFu);
  EXPECT_TRUE(p.IsKindOf(&CObject::classCObject));
  EXPECT_FALSE(p.IsKindOf(nullptr));
}

TEST(FaultInjection, FailsExactlyTheNthAllocation) {
  // Counting starts here: the first request succeeds, the second returns null, and the third
  // succeeds again without a reset.
  kd::test::FailAllocationAt(2);
  void* first = kd::AllocateBytes(16, false);
  void* second = kd::AllocateBytes(16, false);
  void* third = kd::AllocateBytes(16, true);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(third)[15], 0);
  // Taken while two blocks are held; the failed request has nothing to free, hence the drop of 2.
  const int64_t live = kd::test::LiveAllocations();
  kd::FreeBytes(first);
  kd::FreeBytes(third);
  EXPECT_EQ(kd::test::LiveAllocations(), live - 2);
}

// Small blocks are 16-byte aligned; blocks of 4 MiB and more start on a 2 MiB page, and a
// zeroed one is zero to its last byte, whatever its size is rounded to.
TEST(Allocation, AlignsBlocksBySizeAndZeroesThemWhole) {
  constexpr size_t kHuge = size_t{1} << 21;
  // The sizes straddle the 4 MiB threshold: 4194303 bytes need only 16-byte alignment, 4194304
  // need 2 MiB.
  for (size_t bytes : {size_t{1}, size_t{17}, 2 * kHuge - 1, 2 * kHuge, 2 * kHuge + 3}) {
    auto* block = static_cast<unsigned char*>(kd::AllocateBytes(bytes, true));
    ASSERT_NE(block, nullptr) << bytes;
    const size_t align = bytes >= 2 * kHuge ? kHuge : 16;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % align, 0u) << bytes;
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[bytes - 1], 0);
    // Dirties the last byte, so a later block reusing this memory must really be zeroed to pass.
    block[bytes - 1] = 1;
    kd::FreeBytes(block);
  }
}

}  // namespace
