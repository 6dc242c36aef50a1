/*
 * Tests a last-in, first-out stack of points kept in one block that grows in steps of 16384 bytes.
 * Push enlarges the block when it is full and Pop only lowers the count. Failed or refused growth
 * must leave count, capacity and block as they were, while a stack that got no memory at first
 * tries again on the next Push.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/support/point_stack.h"

namespace {

// The capacity is in bytes, the count in points of 8 bytes each.
struct Stack : PPointStack {
  using PPointStack::m_lCapacity;
  using PPointStack::m_lCount;
  using PPointStack::m_pPoints;
};

TEST(PointStack, GrowsIn16KStepsAndPopsInReverse) {
  const int64_t live = kd::test::LiveAllocations();
  {
    Stack stack;
    EXPECT_EQ(stack.m_lCapacity, 16384u);
    for (int i = 0; i < 2048; ++i) ASSERT_TRUE(stack.Push(i, 2 * i));
    EXPECT_EQ(stack.m_lCapacity, 16384u);
    // 2048 points of 8 bytes fill 16384 bytes exactly, so this one forces the second step.
    ASSERT_TRUE(stack.Push(2048, 4096));
    EXPECT_EQ(stack.m_lCapacity, 32768u);
    EXPECT_EQ(kd::test::LiveAllocations(), live + 1);  // the old block went back
    for (int i = 2048; i >= 0; --i) {
      POINT p;
      ASSERT_TRUE(stack.Pop(&p));
      ASSERT_EQ(p.x, i);
      ASSERT_EQ(p.y, 2 * i);
    }
    POINT untouched{-1, -2};
    EXPECT_FALSE(stack.Pop(&untouched));
    EXPECT_EQ(untouched.x, -1);
    EXPECT_EQ(untouched.y, -2);
    EXPECT_EQ(stack.m_lCapacity, 32768u);  // never shrinks
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(PointStack, FailedGrowthLeavesTheStackAsItWas) {
  const int64_t live = kd::test::LiveAllocations();
  {
    Stack stack;
    for (int i = 0; i < 2048; ++i) ASSERT_TRUE(stack.Push(i, i));
    const POINT* block = stack.m_pPoints;
    kd::test::FailAllocationAt(1);
    EXPECT_FALSE(stack.Push(-5, -5));
    EXPECT_EQ(stack.m_lCount, 2048u);
    EXPECT_EQ(stack.m_lCapacity, 16384u);
    // The same address shows that the old block was neither freed nor replaced.
    EXPECT_EQ(stack.m_pPoints, block);
    POINT p;
    ASSERT_TRUE(stack.Pop(&p));
    EXPECT_EQ(p.x, 2047);
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(PointStack, ANewStackWithoutMemoryGetsItOnTheFirstPush) {
  const int64_t live = kd::test::LiveAllocations();
  {
    kd::test::FailAllocationAt(1);
    Stack stack;
    EXPECT_EQ(stack.m_lCapacity, 0u);
    POINT p;
    EXPECT_FALSE(stack.Pop(&p));
    // With capacity zero this Push takes the ordinary growth path, which now succeeds.
    ASSERT_TRUE(stack.Push(3, 4));
    EXPECT_EQ(stack.m_lCapacity, 16384u);
    ASSERT_TRUE(stack.Pop(&p));
    EXPECT_EQ(p.y, 4);
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

// A stack whose byte count would pass 32 bits refuses to grow instead of wrapping.
TEST(PointStack, ByteCountNeverWraps) {
  Stack stack;
  const DWORD saved = stack.m_lCount;
  // UINT32_MAX / 8 is 536870911; one point more would need 536870912 * 8 = 2^32 bytes, which is 0
  // in 32 bits and would look as if it fitted.
  stack.m_lCount = UINT32_MAX / 8;  // claims more points than the block holds: no Push
  const int64_t attempts = kd::test::AllocationCount();
  EXPECT_FALSE(stack.Push(0, 0));
  EXPECT_EQ(kd::test::AllocationCount(), attempts);
  EXPECT_EQ(stack.m_lCount, UINT32_MAX / 8);
  // Puts the true count back so that the stack is consistent again when it is destroyed.
  stack.m_lCount = saved;
}

}  // namespace
