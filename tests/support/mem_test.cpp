/*
 * Tests the memory block classes through sizes, bytes, lock counts and the number of live
 * allocations. Blocks enter an object by Alloc or Attach and leave it by Free, Detach or the
 * destructor, and the tests follow who owns them at each step. Most tests record the live count
 * first and compare it after the objects are gone, which is why those objects sit in an inner
 * scope or are deleted by hand. Injected allocation failures show that a failed call keeps the
 * former state. The last test checks the runtime class records and their base chain.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/platform/virtual_memory_p.h"
#include "keldraw/support/mem.h"
#include "keldraw/support/point_array.h"
#include "keldraw/support/point_stack.h"

namespace {

// Exposes what the tests look at behind the interface.
template <class Base>
struct Open : Base {
  using Base::m_hMem;
  using Base::m_pData;
  // The hook is reached through this-> because Base is a template parameter, and names from such a
  // base are not found by plain lookup.
  BOOL Fault(void* address) { return this->xOnAccessFault(address); }
};

// Sets the mirror's source pointer directly, without taking ownership: the source in the test is a
// local object that must outlive the mirror's faults.
struct OpenMirror : PMirrorMem {
  void SetSource(PMem* source) { m_poSource = source; }
  BOOL Fault(void* address) { return xOnAccessFault(address); }
  BYTE* Data() { return m_pData; }
};

// Byte i becomes i * 7 + 1 cut to 8 bits: 1, 8, 15 and so on. As 7 is odd, no value repeats within
// 256 bytes, so bytes copied from a wrong offset show up.
void Fill(BYTE* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<BYTE>(i * 7 + 1);
}

TEST(Mem, AllocatesALockedBlockAndTheDestructorFreesIt) {
  const int64_t live = kd::test::LiveAllocations();
  {
    Open<PMem> mem;
    EXPECT_EQ(mem.GetSize(), 0u);
    BYTE* p = mem.Alloc(GMEM_MOVEABLE, 300);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mem.GetSize(), 300u);
    EXPECT_EQ(GlobalHandle(p), mem.m_hMem);
    // The low byte of GlobalFlags is the lock count of the block.
    EXPECT_EQ(GlobalFlags(mem.m_hMem) & 0xFF, 1u);  // locked once, for the object's life
    std::memset(p, 0x5A, 300);
    // A second Alloc gives the first block back instead of losing it.
    ASSERT_NE(mem.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 50), nullptr);
    // One block more than at the start, although Alloc ran twice on the same object.
    EXPECT_EQ(kd::test::LiveAllocations(), live + 1);
    for (DWORD i = 0; i < 50; ++i) ASSERT_EQ(mem.GetPointer(i, 1)[0], 0) << i;
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(Mem, FailedAllocLeavesAnEmptyObjectAndLeaksNothing) {
  const int64_t live = kd::test::LiveAllocations();
  // Both classes are driven and deleted through PMem*, so the calls must reach the derived class's
  // own allocation and release.
  for (PMem* mem : {static_cast<PMem*>(new PMem), static_cast<PMem*>(new PVirtualMem)}) {
    // Arms the next allocation to fail, once; later allocations succeed again.
    kd::test::FailAllocationAt(1);
    EXPECT_EQ(mem->Alloc(GMEM_MOVEABLE, 64), nullptr);
    EXPECT_EQ(mem->GetSize(), 0u);
    EXPECT_EQ(mem->GetPointer(0, 1), nullptr);
    // Sizes a 32-bit count cannot hold are refused before anything is allocated.
    const int64_t attempts = kd::test::AllocationCount();
    EXPECT_EQ(mem->Alloc(GMEM_MOVEABLE, size_t{UINT32_MAX} + 1), nullptr);
    EXPECT_EQ(mem->Alloc(GMEM_MOVEABLE, static_cast<size_t>(-1)), nullptr);
    EXPECT_EQ(mem->ReAlloc(size_t{UINT32_MAX} + 1), FALSE);
    // The number of attempts is compared, not the live count, since a failed attempt would leave
    // the live count unchanged as well.
    EXPECT_EQ(kd::test::AllocationCount(), attempts);
    delete mem;
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

// One call of Write on a fresh zeroed block, with its expected result and the number of bytes it
// may change.
struct WriteCase {
  DWORD offset, length;
  BOOL result;
  DWORD written;  // bytes changed from the offset on
};

TEST(Mem, WriteIsCutToTheBlock) {
  constexpr DWORD kSize = 16;
  // At offset 14 of 16, a length of 10 is cut to 2. A length of 0 inside the block succeeds, while
  // an offset of 16 leaves no byte and fails. In the last case 15 + UINT32_MAX wraps to 14 in 32
  // bits, so a bounds check on that sum would let the full length through.
  const WriteCase cases[] = {
      {0, kSize, TRUE, kSize},      {kSize - 2, 10, TRUE, 2}, {5, 0, TRUE, 0},
      {kSize, 10, FALSE, 0},        {kSize + 3, 1, FALSE, 0}, {kSize - 1, UINT32_MAX, TRUE, 1},
  };
  BYTE source[kSize + 16];
  std::memset(source, 0xEE, sizeof(source));
  for (const WriteCase& c : cases) {
    PMem mem;
    BYTE* p = mem.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kSize);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mem.Write(c.offset, c.length, source), c.result) << c.offset << "," << c.length;
    // Looks at the whole block, so a write that starts early or runs past the cut is caught too.
    for (DWORD i = 0; i < kSize; ++i) {
      const bool inside = i >= c.offset && i < c.offset + c.written;
      ASSERT_EQ(p[i], inside ? 0xEE : 0) << c.offset << "," << c.length << " byte " << i;
    }
  }
  PMem empty;
  EXPECT_FALSE(empty.Write(0, 1, source));
  PMem mem;
  ASSERT_NE(mem.Alloc(GMEM_MOVEABLE, kSize), nullptr);
  EXPECT_FALSE(mem.Write(0, 1, nullptr));
}

TEST(Mem, CopyTakesOnlyBytesTheSourceHas) {
  PMem source, target;
  BYTE* s = source.Alloc(GMEM_MOVEABLE, 8);
  BYTE* t = target.Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(t, nullptr);
  Fill(s, 8);
  // The arguments are target offset 4, source offset 6 and length 100. Source bytes 6 and 7 land
  // in target bytes 4 and 5, and the neighbours 3 and 6 stay zero.
  EXPECT_TRUE(target.Copy(&source, 4, 6, 100));  // two source bytes remain from offset 6
  EXPECT_EQ(t[3], 0);
  EXPECT_EQ(t[4], s[6]);
  EXPECT_EQ(t[5], s[7]);
  EXPECT_EQ(t[6], 0);
  // Offset 8 is the end of the 8-byte source, so there is nothing to take and the call fails.
  EXPECT_FALSE(target.Copy(&source, 0, 8, 1));
  EXPECT_FALSE(target.Copy(nullptr, 0, 0, 1));
  // Within one block the ranges may overlap.
  Fill(t, 16);
  // Moves bytes 0 to 7 up by one. Byte 8 must receive the old byte 7, which is 7 * 7 + 1 = 50; a
  // plain forward byte loop would have spread the first byte, 1, over the whole range.
  EXPECT_TRUE(target.Copy(&target, 1, 0, 8));
  EXPECT_EQ(t[1], 1);
  EXPECT_EQ(t[8], 50);
}

TEST(Mem, ReAllocKeepsTheLeadingBytesAndKeepsTheOldBlockOnFailure) {
  const int64_t live = kd::test::LiveAllocations();
  for (bool isVirtual : {false, true}) {
    PMem* mem = isVirtual ? new PVirtualMem : new PMem;
    BYTE* p = mem->Alloc(GMEM_MOVEABLE, 64);
    ASSERT_NE(p, nullptr);
    Fill(p, 64);
    std::vector<BYTE> before(p, p + 64);

    // A failed resize must leave size, address and contents alone, so pointers handed out earlier
    // stay usable.
    kd::test::FailAllocationAt(1);
    EXPECT_FALSE(mem->ReAlloc(128));
    EXPECT_EQ(mem->GetSize(), 64u);
    EXPECT_EQ(mem->GetPointer(0, 64), p);
    EXPECT_EQ(std::memcmp(p, before.data(), 64), 0);

    ASSERT_TRUE(mem->ReAlloc(10));
    EXPECT_EQ(mem->GetSize(), 10u);
    EXPECT_EQ(std::memcmp(mem->GetPointer(0, 10), before.data(), 10), 0);
    // Only 10 bytes are compared after growing, because the shrink before it gave up the rest.
    ASSERT_TRUE(mem->ReAlloc(200));
    EXPECT_EQ(std::memcmp(mem->GetPointer(0, 10), before.data(), 10), 0);
    // However often the block was resized, the object holds exactly one.
    EXPECT_EQ(kd::test::LiveAllocations(), live + 1) << isVirtual;
    delete mem;
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(Mem, SetSizeNeverExceedsTheBlock) {
  PMem mem;
  ASSERT_NE(mem.Alloc(GMEM_MOVEABLE, 40), nullptr);
  mem.SetSize(12);
  EXPECT_EQ(mem.GetSize(), 12u);
  EXPECT_EQ(mem.GetPointer(12, 1), nullptr);
  // The limit is the block's real size, not the size last set: after 12, asking for 1000 brings
  // back the full 40.
  mem.SetSize(1000);
  EXPECT_EQ(mem.GetSize(), 40u);
  PMem empty;
  empty.SetSize(10);
  EXPECT_EQ(empty.GetSize(), 0u);
}

TEST(Mem, AttachAndDetachHandOverGlobalBlocks) {
  const int64_t live = kd::test::LiveAllocations();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 24);
  HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(other, nullptr);
  {
    Open<PMem> mem;
    EXPECT_FALSE(mem.Attach(static_cast<HGLOBAL>(nullptr)));
    // From here the object owns the block and holds one lock on it.
    ASSERT_TRUE(mem.Attach(block));
    EXPECT_EQ(mem.GetSize(), 24u);
    EXPECT_EQ(GlobalFlags(block) & 0xFF, 1u);
    BYTE* data = mem.m_pData;
    EXPECT_TRUE(mem.Attach(block));  // held already: nothing changes
    EXPECT_EQ(GlobalFlags(block) & 0xFF, 1u);
    EXPECT_EQ(mem.m_pData, data);
    // A different block is refused while one is held; the caller still owns the refused one.
    EXPECT_FALSE(mem.Attach(other));

    // Detach drops the lock and hands ownership to the caller, who must free the block. A second
    // Detach has nothing to give and returns null.
    EXPECT_EQ(mem.Detach(), block);
    EXPECT_EQ(GlobalFlags(block), 0u);
    EXPECT_EQ(mem.GetSize(), 0u);
    EXPECT_EQ(mem.Detach(), nullptr);

    // From the locked address of a block, through its handle.
    void* locked = GlobalLock(other);
    int onStack = 0;
    // An address that belongs to no global block has no handle, so the object stays empty and can
    // take the next one.
    EXPECT_FALSE(mem.Attach(static_cast<void*>(&onStack)));
    ASSERT_TRUE(mem.Attach(locked));
    EXPECT_EQ(mem.m_hMem, other);
    EXPECT_EQ(mem.GetSize(), 8u);
  }  // the attached block is freed with the object
  // The detached block outlived the object, as its handle can still be found from its address.
  EXPECT_EQ(GlobalHandle(GlobalLock(block)), block);
  GlobalFree(block);
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(VirtualMem, WorksThroughTheVirtualInterface) {
  const int64_t live = kd::test::LiveAllocations();
  PMem* mem = new PVirtualMem;
  BYTE* p = mem->Alloc(0, 5000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GlobalHandle(p), nullptr);  // not a global block
  MEMORY_BASIC_INFORMATION info;
  // The last of the 5000 bytes must lie in the same allocation that starts at p.
  EXPECT_EQ(VirtualQuery(p + 4999, &info, sizeof(info)), sizeof(info));
  EXPECT_EQ(info.AllocationBase, p);
  std::memset(p, 1, 5000);
  mem->Free();
  EXPECT_EQ(mem->GetSize(), 0u);
  EXPECT_EQ(VirtualQuery(p, &info, sizeof(info)), 0u);
  // After Free the object is empty but can allocate again; this second block is left for the
  // destructor.
  ASSERT_NE(mem->Alloc(0, 10), nullptr);
  delete mem;
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(VirtualMem, AttachAdoptsRegionsAndCopiesGlobalBlocks) {
  const int64_t live = kd::test::LiveAllocations();
  const DWORD page = PMem::GetPageSize();
  {
    // A pointer inside a region: the object holds the bytes from there to the region's end.
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    Open<PVirtualMem> mem;
    int onStack = 0;
    EXPECT_FALSE(mem.Attach(static_cast<void*>(&onStack)));
    ASSERT_TRUE(mem.Attach(static_cast<void*>(region + 100)));
    // With pages of 4096 bytes this would be 8192 - 100 = 8092.
    EXPECT_EQ(mem.GetSize(), 2 * page - 100);
    EXPECT_FALSE(mem.Attach(static_cast<void*>(region)));  // a block is held
    // Null here does not mean failure: the object has let go of the region, and the test releases
    // it itself at the end.
    EXPECT_EQ(mem.Detach(), nullptr);                        // not a global block
    EXPECT_EQ(mem.GetSize(), 0u);

    // A global block's address: Detach hands its handle back.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 32);
    ASSERT_NE(block, nullptr);
    void* locked = GlobalLock(block);
    ASSERT_TRUE(mem.Attach(locked));
    EXPECT_EQ(mem.GetSize(), 32u);
    EXPECT_EQ(mem.Detach(), block);
    GlobalFree(block);

    // A global handle: its bytes move into new virtual memory and the block is freed.
    block = GlobalAlloc(GMEM_MOVEABLE, 32);
    ASSERT_NE(block, nullptr);
    Fill(static_cast<BYTE*>(GlobalLock(block)), 32);
    // Unlocked before the handle is passed on, so that the block is handed over with a lock count
    // of zero.
    GlobalUnlock(block);
    kd::test::FailAllocationAt(1);
    EXPECT_FALSE(mem.Attach(block));  // no virtual memory: the block stays as it is
    EXPECT_EQ(GlobalSize(block), 32u);
    ASSERT_TRUE(mem.Attach(block));
    // The data now has no global handle, which shows that it was copied and not adopted in place.
    EXPECT_EQ(GlobalHandle(mem.m_pData), nullptr);
    BYTE expected[32];
    Fill(expected, 32);
    EXPECT_EQ(std::memcmp(mem.m_pData, expected, 32), 0);
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
  }
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(VirtualMem, FreeReleasesAnAdoptedRegionFromItsStart) {
  const int64_t live = kd::test::LiveAllocations();
  auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, 64, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(region, nullptr);
  {
    PVirtualMem mem;
    // The object holds region + 8, but VirtualFree with MEM_RELEASE accepts only the base address
    // of a region, so the destructor has to find the start first.
    ASSERT_TRUE(mem.Attach(static_cast<void*>(region + 8)));
  }
  MEMORY_BASIC_INFORMATION info;
  EXPECT_EQ(VirtualQuery(region, &info, sizeof(info)), 0u);
  EXPECT_EQ(kd::test::LiveAllocations(), live);
}

TEST(VirtualMem, AccessFaultHooks) {
  Open<PMem> plain;
  BYTE* p = plain.Alloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(plain.Fault(p));  // a global block has nothing to commit

  Open<PVirtualMem> virt;
  BYTE* v = virt.Alloc(0, 16);
  ASSERT_NE(v, nullptr);
  // The last byte of the block still belongs to the object, so its fault is accepted.
  EXPECT_TRUE(virt.Fault(v + 15));

  // A mirror takes the page's bytes from its source; addresses outside it are not its own.
  PMem source;
  BYTE* s = source.Alloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(s, nullptr);
  Fill(s, 16);
  OpenMirror mirror;
  ASSERT_NE(mirror.Alloc(0, 16), nullptr);
  mirror.SetSource(&source);
  EXPECT_FALSE(mirror.Fault(s));
  EXPECT_TRUE(mirror.Fault(mirror.Data() + 3));
  // The fault was at byte 3, yet all 16 bytes match: the copy starts at the beginning of the page,
  // not at the faulting address.
  EXPECT_EQ(std::memcmp(mirror.Data(), s, 16), 0);
}

TEST(Mem, BlockSizeFromAnAddress) {
  PMem global;
  PVirtualMem virt;
  BYTE* g = global.Alloc(GMEM_MOVEABLE, 77);
  BYTE* v = virt.Alloc(0, 100);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(v, nullptr);
  const DWORD page = PMem::GetPageSize();
  EXPECT_GT(page, 0u);
  // A power of two has a single bit set, so ANDing it with itself minus one gives zero.
  EXPECT_EQ(page & (page - 1), 0u);
  EXPECT_EQ(PMem::GetBlockSize(g), 77u);
  EXPECT_EQ(PMem::GetBlockSize(v), page);  // a region is whole pages
  // From an inner address the size counts only what is left: ten bytes less than the page.
  EXPECT_EQ(PMem::GetBlockSize(v + 10), page - 10);
  int onStack = 0;
  EXPECT_EQ(PMem::GetBlockSize(&onStack), 0u);
  EXPECT_EQ(PMem::GetBlockSize(nullptr), 0u);
}

// The expected name and direct base of one runtime class record.
struct RecordCase {
  CRuntimeClass* record;
  const char* name;
  CRuntimeClass* base;
};

TEST(SupportClasses, RuntimeRecords) {
  const RecordCase cases[] = {
      {&PMem::classPMem, "PMem", &CObject::classCObject},
      {&PVirtualMem::classPVirtualMem, "PVirtualMem", &PMem::classPMem},
      {&PMirrorMem::classPMirrorMem, "PMirrorMem", &PVirtualMem::classPVirtualMem},
      {&PMemMapFile::classPMemMapFile, "PMemMapFile", &PVirtualMem::classPVirtualMem},
      {&PPointArray::classPPointArray, "PPointArray", &CObject::classCObject},
      {&PPointStack::classPPointStack, "PPointStack", &CObject::classCObject},
  };
  for (const RecordCase& c : cases) {
    EXPECT_STREQ(c.record->m_lpszClassName, c.name);
    EXPECT_EQ(c.record->m_wSchema, 0xFFFFu) << c.name;
    // A null creator means the class cannot be created from its record, only recognised by it.
    EXPECT_EQ(c.record->m_pfnCreateObject, nullptr) << c.name;
    ASSERT_NE(c.record->m_pfnGetBaseClass, nullptr) << c.name;
    EXPECT_EQ(c.record->m_pfnGetBaseClass(), c.base) << c.name;
  }
  PMirrorMem mirror;
  EXPECT_EQ(mirror.GetRuntimeClass(), &PMirrorMem::classPMirrorMem);
  // IsKindOf follows the base links from PMirrorMem over PVirtualMem to PMem.
  EXPECT_TRUE(mirror.IsKindOf(&PMem::classPMem));
  PPointArray array;
  EXPECT_FALSE(array.IsKindOf(&PMem::classPMem));
}

}  // namespace
