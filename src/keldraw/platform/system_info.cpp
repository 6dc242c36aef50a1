#include "keldraw/platform/system_info_p.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>

namespace kd {

bool Cpuid(uint32_t leaf, uint32_t regs[4]) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_count(leaf, 0, &a, &b, &c, &d) == 0) return false;
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
  return true;
}

}  // namespace kd
#endif

namespace {

SYSTEM_INFO ReadSystemInfo() {
  SYSTEM_INFO info{};
  const long page = sysconf(_SC_PAGESIZE);
  info.dwPageSize = page > 0 ? static_cast<DWORD>(page) : 0;
  info.dwAllocationGranularity = info.dwPageSize;
#if defined(__i386__) || defined(__x86_64__)
  info.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  uint32_t regs[4];
  if (kd::Cpuid(1, regs)) {
    // Family in bits 8-11, extended by bits 20-27 when it reads 15; model in bits 4-7,
    // extended by bits 16-19 for families 6 and 15; stepping in bits 0-3.
    uint32_t family = (regs[0] >> 8) & 0xF;
    uint32_t model = (regs[0] >> 4) & 0xF;
    if (family == 15) family += (regs[0] >> 20) & 0xFF;
    if (family == 6 || family >= 15) model |= ((regs[0] >> 16) & 0xF) << 4;
    info.wProcessorLevel = static_cast<WORD>(family);
    info.wProcessorRevision = static_cast<WORD>((model << 8) | (regs[0] & 0xF));
    info.dwProcessorType = family >= 5   ? PROCESSOR_INTEL_PENTIUM
                            : family == 4 ? PROCESSOR_INTEL_486
                                          : PROCESSOR_INTEL_386;
  }
#elif defined(__aarch64__)
  info.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__arm__)
  info.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
#else
  info.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
  return info;
}

}  // namespace

void GetSystemInfo(SYSTEM_INFO* info) {
  // Read once: the answers do not change, and the identification instruction is slow (in a
  // virtual machine it traps to the host).
  static const SYSTEM_INFO cached = ReadSystemInfo();
  if (info != nullptr) *info = cached;
}

DWORD GetVersion() {
  utsname name;
  if (uname(&name) != 0) return 0;
  unsigned major = 0, minor = 0, build = 0;
  if (std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build) < 1) return 0;
  return (major & 0xFF) | ((minor & 0xFF) << 8) | ((build & 0x7FFF) << 16);
}
