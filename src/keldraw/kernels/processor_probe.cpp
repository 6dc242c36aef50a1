#include "keldraw/kernels/processor_probe_p.h"

#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/platform/object.h"

namespace kd {

int32_t g_bPackedIntegers = 0;

int32_t ProbePackedIntegers(DWORD version, const SYSTEM_INFO& info, uint32_t (*readFeatures)()) {
  constexpr uint32_t kMmx = 0x800000;  // EDX bit 23 of identification function 1
  const DWORD major = version & 0xFF;
  if (info.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_INTEL) return 0;
  if (version < 0x80000000u) {
    if (info.wProcessorLevel < 5) return 0;
  } else if (major < 4 || info.dwProcessorType < PROCESSOR_INTEL_PENTIUM) {
    return 0;
  }
  if (readFeatures == nullptr) return 0;
  return (readFeatures() & kMmx) != 0 ? 1 : 0;
}

}  // namespace kd

namespace kd::test {

int32_t ForcePackedIntegers(int32_t value) {
  const int32_t previous = g_bPackedIntegers;
  g_bPackedIntegers = value != 0 ? 1 : 0;
  ChooseMergeLines();
  return previous;
}

}  // namespace kd::test

namespace {

#if defined(__i386__) || defined(__x86_64__)
uint32_t ReadFeatures() {
  uint32_t regs[4];
  kd::Cpuid(1, regs);
  return regs[3];
}
constexpr uint32_t (*kReadFeatures)() = &ReadFeatures;
#else
// No identification instruction outside the x86 family.
constexpr uint32_t (*kReadFeatures)() = nullptr;
#endif

// The probe runs in the constructor of this process-wide object, while the library loads and
// before any of its operations can be called.
class ProcessorProbe : public CObject {
 public:
  ProcessorProbe() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    kd::g_bPackedIntegers = kd::ProbePackedIntegers(GetVersion(), info, kReadFeatures);
    kd::ChooseMergeLines();
  }
  ~ProcessorProbe() override = default;
};

const ProcessorProbe g_probe;

}  // namespace
