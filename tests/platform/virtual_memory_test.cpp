/*
 * The tests cover page-based regions: allocation rounds up to whole pages, queries report from the
 * page holding an address to the region's end, and release needs the exact start. Sizes are
 * derived from Page(), so the expectations hold for whatever page size the system reports.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/platform/system_info_p.h"
#include "keldraw/platform/virtual_memory_p.h"

namespace {

size_t Page() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

TEST(VirtualMemory, RegionIsWholeZeroedPagesAndQueryDescribesIt) {
  const size_t page = Page();
  // One byte over a page takes a second page: with 4096-byte pages, 4097 becomes 8192.
  auto* base = static_cast<BYTE*>(VirtualAlloc(nullptr, page + 1, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % page, 0u);
  for (size_t i = 0; i < 2 * page; ++i) ASSERT_EQ(base[i], 0) << i;  // rounded up, all usable

  struct Case {
    size_t offset;
    size_t pageOffset;
  };
  // The offsets are the first and last byte of each page. An address in the second page reports
  // that page as its base and only one page as the remaining size, while AllocationBase stays at
  // the region's start.
  for (const Case& c : {Case{0, 0}, Case{page - 1, 0}, Case{page, page}, Case{2 * page - 1, page}}) {
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_EQ(VirtualQuery(base + c.offset, &info, sizeof(info)), sizeof(info)) << c.offset;
    EXPECT_EQ(info.BaseAddress, base + c.pageOffset);
    EXPECT_EQ(info.AllocationBase, base);
    EXPECT_EQ(info.RegionSize, 2 * page - c.pageOffset);
    EXPECT_EQ(info.State, MEM_COMMIT);
    EXPECT_EQ(info.Protect, PAGE_READWRITE);
  }
  MEMORY_BASIC_INFORMATION info{};
  EXPECT_EQ(VirtualQuery(base + 2 * page, &info, sizeof(info)), 0u);  // one past the end
  EXPECT_EQ(VirtualQuery(base, &info, sizeof(info) - 1), 0u);         // record too short

  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_EQ(VirtualQuery(base, &info, sizeof(info)), 0u);
}

TEST(VirtualMemory, CommitInsideARegionGivesItsPage) {
  const size_t page = Page();
  auto* base = static_cast<BYTE*>(VirtualAlloc(nullptr, 3 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  // Committing inside an existing region allocates nothing new and returns the start of the page
  // that holds the address.
  EXPECT_EQ(VirtualAlloc(base + page + 5, 1, MEM_COMMIT, PAGE_READWRITE), base + page);
  EXPECT_EQ(VirtualAlloc(base + 2 * page, page, MEM_COMMIT, PAGE_READWRITE), base + 2 * page);
  // The last page has room for exactly one page, so one byte more would leave the region and is
  // refused.
  EXPECT_EQ(VirtualAlloc(base + 2 * page, page + 1, MEM_COMMIT, PAGE_READWRITE), nullptr);
  int onStack = 0;
  EXPECT_EQ(VirtualAlloc(&onStack, 1, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST(VirtualMemory, RefusedRequestsLeakNothing) {
  const int64_t live = kd::test::LiveAllocations();
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
  // Rounding this size up to whole pages would wrap around, so it must be refused first.
  EXPECT_EQ(VirtualAlloc(nullptr, SIZE_MAX, MEM_COMMIT, PAGE_READWRITE), nullptr);
  // Reserving without committing is refused, as is a protection other than PAGE_READWRITE on the
  // next line.
  EXPECT_EQ(VirtualAlloc(nullptr, 16, MEM_RESERVE, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 16, MEM_COMMIT, 0x02), nullptr);
  // The injected failure is used up by the next request, so the allocation after it succeeds
  // without a reset.
  kd::test::FailAllocationAt(1);
  EXPECT_EQ(VirtualAlloc(nullptr, 16, MEM_COMMIT, PAGE_READWRITE), nullptr);

  auto* base = static_cast<BYTE*>(VirtualAlloc(nullptr, 16, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  EXPECT_FALSE(VirtualFree(base + 1, 0, MEM_RELEASE));  // only the region's start releases it
  // A release must pass size 0, even when the address is right. The region survives both refusals
  // and can still be released.
  EXPECT_FALSE(VirtualFree(base, 16, MEM_RELEASE));
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));  // released once only
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

}  // namespace
