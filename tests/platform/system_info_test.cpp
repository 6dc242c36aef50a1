#include <gtest/gtest.h>

#include <unistd.h>

#include "keldraw/platform/system_info_p.h"

namespace {

TEST(SystemInfo, PageSizeAndGranularityAreTheSystemsPage) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(info.dwAllocationGranularity, info.dwPageSize);
}

TEST(SystemInfo, VersionIsOfTheNtFamilyWithTheKernelsMajor) {
  const DWORD version = GetVersion();
  EXPECT_EQ(version & 0x80000000u, 0u);
  EXPECT_GE(version & 0xFF, 2u);  // every kernel this builds on is 2.x or later
}

#if defined(__x86_64__)
TEST(SystemInfo, X86FamilyIsReportedFromTheIdentificationInstruction) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  // Every 64-bit x86 processor is of family 6 or later (15 and up with the extension).
  EXPECT_GE(info.wProcessorLevel, 6);
  EXPECT_EQ(info.dwProcessorType, PROCESSOR_INTEL_PENTIUM);

  uint32_t regs[4];
  ASSERT_TRUE(kd::Cpuid(0, regs));
  EXPECT_GE(regs[0], 1u);  // highest leaf
  ASSERT_TRUE(kd::Cpuid(1, regs));
  EXPECT_NE(regs[3] & 0x800000u, 0u);  // the packed-integer feature is part of x86-64
  const uint32_t base = (regs[0] >> 8) & 0xF;
  EXPECT_EQ(base == 15 ? base + ((regs[0] >> 20) & 0xFF) : base, info.wProcessorLevel);
  ASSERT_TRUE(kd::Cpuid(0x80000000u, regs));
  EXPECT_FALSE(kd::Cpuid(regs[0] + 1, regs));  // beyond the highest extended leaf
  EXPECT_EQ(regs[0] | regs[1] | regs[2] | regs[3], 0u);
}
#elif !defined(__i386__)
TEST(SystemInfo, OtherProcessorsAreNotX86) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_NE(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(info.wProcessorLevel, 0);
}
#endif

}  // namespace
