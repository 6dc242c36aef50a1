/*
 * Checks how the packed-integer flag is decided and what it switches. The decision is run on
 * made-up versions and system records, with a fake feature reader that counts its calls. The flag
 * set at load is then compared with what this machine reports, and last it is forced both ways to
 * see the kernel table's entries follow.
 */
#include <gtest/gtest.h>

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/masked_merge_p.h"
#include "keldraw/kernels/processor_probe_p.h"

namespace {

int g_reads = 0;
uint32_t g_features = 0;
uint32_t FakeFeatures() {
  ++g_reads;
  return g_features;
}

constexpr DWORD kNt = 0x23F00206;   // high bit clear
constexpr DWORD k9x4 = 0xC0000A04;  // high bit set, major 4
constexpr DWORD k9x3 = 0xC0000A03;  // high bit set, major 3
// Bit 23, the MMX bit of the feature word.
constexpr uint32_t kMmx = 0x800000;

TEST(ProcessorProbe, DecidesFromVersionSystemAndFeatureWord) {
  struct Case {
    DWORD version;
    WORD architecture, level;
    DWORD type;
    uint32_t features;
    int32_t flag;
    bool reads;  // whether the identification instruction runs
  };
  // A case ruled out by version, architecture, level or type must not run the reader at all. ~kMmx
  // sets every other bit, so a mere nonzero test of the word would fail here.
  const Case cases[] = {
      {kNt, PROCESSOR_ARCHITECTURE_INTEL, 6, 586, kMmx, 1, true},
      {kNt, PROCESSOR_ARCHITECTURE_INTEL, 5, 0, kMmx | 1, 1, true},  // NT looks at the level only
      {kNt, PROCESSOR_ARCHITECTURE_INTEL, 6, 586, ~kMmx, 0, true},
      {kNt, PROCESSOR_ARCHITECTURE_INTEL, 4, 586, kMmx, 0, false},
      {k9x4, PROCESSOR_ARCHITECTURE_INTEL, 0, 586, kMmx, 1, true},  // 9x looks at the type only
      {k9x4, PROCESSOR_ARCHITECTURE_INTEL, 6, 486, kMmx, 0, false},
      {k9x3, PROCESSOR_ARCHITECTURE_INTEL, 6, 586, kMmx, 0, false},
      {kNt, PROCESSOR_ARCHITECTURE_ARM64, 6, 586, kMmx, 0, false},
      {kNt, PROCESSOR_ARCHITECTURE_ARM, 6, 586, kMmx, 0, false},
      {kNt, PROCESSOR_ARCHITECTURE_UNKNOWN, 6, 586, kMmx, 0, false},
  };
  for (const Case& c : cases) {
    SYSTEM_INFO info{};
    info.wProcessorArchitecture = c.architecture;
    info.wProcessorLevel = c.level;
    info.dwProcessorType = c.type;
    g_features = c.features;
    g_reads = 0;
    EXPECT_EQ(kd::ProbePackedIntegers(c.version, info, &FakeFeatures), c.flag)
        << std::hex << c.version << " arch " << c.architecture << " level " << c.level;
    EXPECT_EQ(g_reads, c.reads ? 1 : 0) << std::hex << c.version << " arch " << c.architecture;
  }
  // Zeroed, the architecture reads as PROCESSOR_ARCHITECTURE_INTEL, which is 0; with level 6 only
  // the null reader is left to make the answer 0.
  SYSTEM_INFO x86{};
  x86.wProcessorLevel = 6;
  EXPECT_EQ(kd::ProbePackedIntegers(kNt, x86, nullptr), 0);
}

TEST(ProcessorProbe, FlagIsSetAtLoadFromThisMachine) {
#if defined(__i386__) || defined(__x86_64__)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  uint32_t regs[4];
  ASSERT_TRUE(kd::Cpuid(1, regs));
  // CPUID leaf 1 returns these feature bits in EDX, held in regs[3].
  const int32_t expected = info.wProcessorLevel >= 5 && (regs[3] & kMmx) != 0 ? 1 : 0;
#else
  const int32_t expected = 0;
#endif
  EXPECT_EQ(kd::g_bPackedIntegers, expected);
}

// The flag chooses the grey and 24-bit merges of the kernel table.
TEST(ProcessorProbe, TestHookForcesEitherPath) {
  // Held by reference, so the entries read below show each change of the flag.
  const kd::KernelTable& k = kd::Kernels();
  const int32_t loaded = kd::test::ForcePackedIntegers(0);
  EXPECT_EQ(kd::g_bPackedIntegers, 0);
  EXPECT_EQ(k.mergeLine24, &kd::portable::MergeLine24);
  EXPECT_EQ(k.mergeOverLine8, &kd::portable::MergeOverLine8);
  // Any nonzero value is stored as 1, and the call returns the setting it replaced, here 0.
  EXPECT_EQ(kd::test::ForcePackedIntegers(7), 0);
  EXPECT_EQ(kd::g_bPackedIntegers, 1);
  EXPECT_EQ(k.mergeLine24, k.mergeEight24);
  EXPECT_EQ(k.mergeOverLine8, k.mergeOverEight8);
  EXPECT_EQ(kd::test::ForcePackedIntegers(loaded), 1);
  EXPECT_EQ(kd::g_bPackedIntegers, loaded);
}

}  // namespace
